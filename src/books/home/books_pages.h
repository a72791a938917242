// The bookkeeping pages' shaping rules: month keys and ends, the monthly profit summary, the
// chart bars, the Mercury note, the invoice rows, the merged transactions with their search,
// the expense rows and groups, and the chart of accounts. Pure functions over the service's
// records: no request, no clock, no state, no failure. Money is integer cents (sums saturate at
// the 64-bit limits); texts sort by code point (never by locale) with the id as tie-break.
#pragma once

#include "records/books.h"
#include "records/mercury.h"
#include "records/payments.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

struct PlazaBooksPages {
    PlazaBooksPages() = delete;

    enum class Source { books, payments, mercury, none };
    static QString sourceText(Source source);  // "Books", "Payments", "Mercury", "No data"
    static std::optional<Source> sourceFromText(const QString& text);

    enum class Page { dashboard, transactions, invoices, expenses, chartOfAccounts, reports };
    static const QList<Page>& pages();
    static QString pageText(Page page);  // "Dashboard" … "Chart of Accounts", "Reports"
    static std::optional<Page> pageFromText(const QString& text);

    struct MonthSummary {
        QString month;
        qint64 income = 0;
        qint64 expenses = 0;
        Source incomeSource = Source::none;
        Source expenseSource = Source::none;
        bool operator==(const MonthSummary&) const = default;
        const QString& listID() const { return month; }
    };

    struct ChartBar {
        QString month;
        QString label;
        QString kind;  // "Money in" or "Money out"
        qint64 cents = 0;
        bool operator==(const ChartBar&) const = default;
        QString id() const { return month + kind; }
    };

    struct Totals {
        qint64 income = 0;
        qint64 expenses = 0;
        qint64 net() const;
        bool operator==(const Totals&) const = default;
    };

    struct Transaction {
        enum class Direction { moneyIn, moneyOut, journal };
        QString id;  // "entry-", "payment-" or "mercury-" and the record's id
        QString date;
        QString title;
        QString detail;
        qint64 cents = 0;
        Direction direction = Direction::journal;
        Source source = Source::books;
        QString status;
        bool operator==(const Transaction&) const = default;
        const QString& listID() const { return id; }
    };

    struct InvoiceRow {
        QString id;  // "open-", "paid-" or "books-" and the record's id
        QString title;
        QString customer;
        QString date;
        qint64 amount = 0;
        qint64 remaining = 0;
        bool open = false;
        QString status;
        Source source = Source::payments;
        bool operator==(const InvoiceRow&) const = default;
        const QString& listID() const { return id; }
    };

    struct ExpenseRow {
        QString id;
        QString date;
        QString title;
        QString account;
        qint64 cents = 0;
        bool operator==(const ExpenseRow&) const = default;
        const QString& listID() const { return id; }
    };

    struct Group {
        QString label;
        qint64 count = 0;
        qint64 cents = 0;
        bool operator==(const Group&) const = default;
        const QString& listID() const { return label; }
    };

    struct UnpaidBills {
        qint64 count = 0;
        qint64 cents = 0;
        bool operator==(const UnpaidBills&) const = default;
    };

    struct AccountSection {
        QString type;
        QList<PlazaBooksAccount> accounts;
        bool operator==(const AccountSection&) const = default;
    };

    static const QStringList& accountTypes();  // Asset, Liability, Equity, Income, Expense

    // ---- months ----
    // `count` month keys ending with the month of `dayOrMonth`, oldest first; none when the
    // text is no month or count is below 1.
    static QStringList months(const QString& dayOrMonth, int count);
    static QString monthEnd(const QString& month);
    static QString shortMonth(const QString& month);

    // ---- figures ----
    static QList<MonthSummary> summaries(const QStringList& months, const QHash<QString, PlazaBooksReport>& reports,
                                         const QList<PlazaPayment>& payments);
    static QList<MonthSummary> mercurySummaries(const QStringList& months, const QList<PlazaMercuryMonth>& mercury);
    static Totals total(const QList<MonthSummary>& summaries);
    static QList<ChartBar> chartBars(const QList<MonthSummary>& summaries);
    static QString mercuryNote(qint64 accounts, qint64 uncategorized);
    static UnpaidBills unpaidBills(const QList<PlazaBooksBill>& bills);

    // ---- rows ----
    static QList<InvoiceRow> invoices(const QList<PlazaOpenInvoice>& open, const QList<PlazaPayment>& payments,
                                      const QList<PlazaBooksInvoice>& books);
    // "bill_payment" → "Bill payment"; none or empty → "Manual entry".
    static QString sourceLabel(const std::optional<QString>& sourceType);
    static QList<Transaction> transactions(const QList<PlazaBooksEntry>& entries, const QList<PlazaPayment>& payments);
    static QList<Transaction> mercuryTransactions(const QList<PlazaMercuryTransaction>& transactions);
    // The Mercury rows followed by the others, newest day first, then the greater id; stable.
    static QList<Transaction> merged(QList<Transaction> mercury, const QList<Transaction>& others);
    static QList<Transaction> filter(const QList<Transaction>& rows, const QString& query, std::optional<Source> source);
    static QList<ExpenseRow> expenses(const QList<PlazaBooksRegisterEntry>& entries);
    static QList<Group> expensesByAccount(const QList<ExpenseRow>& rows);
    static QList<Group> entryGroups(const QList<PlazaBooksEntry>& entries);
    static QList<Group> mercuryGroups(const QList<PlazaMercuryCategory>& categories);
    static QList<AccountSection> chartOfAccounts(const QList<PlazaBooksAccount>& accounts);
    static QString accountGroupTitle(const QString& type);
    // The balance on the side the account's type grows on ("Asset" and "Expense": debits).
    static qint64 accountBalance(const PlazaBooksAccount& account);

    // ---- helpers ----
    // The first ten characters (the whole text when shorter).
    static QString day(const QString& text);
    // Code point order (UTF-16 order differs above U+D7FF).
    static int compareCodePoints(const QString& a, const QString& b);
    static qint64 addCents(qint64 a, qint64 b);
    static qint64 absCents(qint64 cents);
};
