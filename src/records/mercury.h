// Mercury records: the service's read-only link to the company's Mercury bank accounts and
// Mercury Books. Money is integer cents (US dollars); months are "YYYY-MM" keys.
#pragma once

#include "records/decode.h"

// The connection status (read, connect and disconnect all answer with it).
struct PlazaMercuryStatus {
    bool connected = false;
    std::optional<QString> connected_at;
    std::optional<QString> legal_name;
    PLAZA_FIELDS(PlazaMercuryStatus, connected, connected_at, legal_name)
    bool operator==(const PlazaMercuryStatus&) const = default;
};

struct PlazaMercuryAccount {
    QString name;
    QString kind;
    qint64 balance = 0;
    PLAZA_FIELDS(PlazaMercuryAccount, name, kind, balance)
    bool operator==(const PlazaMercuryAccount&) const = default;
};

// Money in and out of one month of the summary's window.
struct PlazaMercuryMonth {
    QString month;
    qint64 money_in = 0;
    qint64 money_out = 0;
    PLAZA_FIELDS(PlazaMercuryMonth, month, money_in, money_out)
    bool operator==(const PlazaMercuryMonth&) const = default;
};

// Money grouped by one Mercury Books category.
struct PlazaMercuryCategory {
    QString category;
    qint64 amount = 0;
    qint64 count = 0;
    PLAZA_FIELDS(PlazaMercuryCategory, category, amount, count)
    bool operator==(const PlazaMercuryCategory&) const = default;
};

// One Mercury transaction; `amount` is signed (negative: money out).
struct PlazaMercuryTransaction {
    QString id;
    QString date;  // begins with its day
    qint64 amount = 0;
    QString name;
    QString category;
    QString status;  // "pending" until Mercury settles it
    QString account;
    bool has_receipt = false;
    QString link;
    PLAZA_FIELDS(PlazaMercuryTransaction, id, date, amount, name, category, status, account, has_receipt, link)
    bool operator==(const PlazaMercuryTransaction&) const = default;
};

// GET /api/accounting/mercury/summary
struct PlazaMercurySummary {
    struct ThisMonth {
        qint64 money_in = 0;
        qint64 money_out = 0;
        qint64 net = 0;
        PLAZA_FIELDS(ThisMonth, money_in, money_out, net)
        bool operator==(const ThisMonth&) const = default;
    };

    qint64 balance = 0;
    qint64 available = 0;
    QList<PlazaMercuryAccount> accounts;
    QList<PlazaMercuryMonth> months;
    ThisMonth this_month;
    QList<PlazaMercuryCategory> spend_by_category;
    QList<PlazaMercuryCategory> income_by_category;
    qint64 uncategorized = 0;
    QList<PlazaMercuryTransaction> transactions;
    std::optional<QString> checked_at;
    PLAZA_FIELDS(PlazaMercurySummary, balance, available, accounts, months, this_month, spend_by_category,
                 income_by_category, uncategorized, transactions, checked_at)
    bool operator==(const PlazaMercurySummary&) const = default;
};

PLAZA_EXTERN_DECODERS(PlazaMercuryStatus, PlazaMercuryAccount, PlazaMercuryMonth, PlazaMercuryCategory, PlazaMercuryTransaction, PlazaMercurySummary::ThisMonth, PlazaMercurySummary)
