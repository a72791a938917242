// The Books rules that belong to no view: itemized document lines, typed dollar amounts and
// typed days turned into exact values. Pure functions: they read their arguments and change
// nothing; a failed rule gives nothing (or false). The bank statement reader is
// books/bank_statement.h.
//
// Amounts are integer cents in qint64 throughout; nothing here uses binary floating point.
#pragma once

#include "api/books.h"
#include "books/bank_statement.h"
#include "money/money_rules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class QDateTime;

// One itemized line of a bill or a customer invoice as the owner typed it.
struct PlazaBooksLineDraft;

// One validated line ready to send.
struct PlazaBooksLinePosting {
    QString description;   // trimmed
    QString quantity;      // trimmed, otherwise exactly as typed ("2.50" stays "2.50")
    qint64 unitPriceCents = 0;
    QString accountID;     // unchanged
    qint64 amountCents = 0;  // quantity × unit price, to the nearest cent (a half cent rounds up)
    bool operator==(const PlazaBooksLinePosting&) const = default;
};

struct PlazaBooksLineDraft {
    QString id;  // the line's identity in lists (a new random id per line); never sent
    QString description;
    QString quantity;
    QString unitPriceUSD;
    QString accountID;
    bool operator==(const PlazaBooksLineDraft&) const = default;

    // A new line: a fresh id, quantity "1", the given account.
    static PlazaBooksLineDraft fresh(const QString& accountID);
    // The posting, or nothing when the line breaks a rule: description of 1 to 500
    // characters (graphemes) after trimming; account in `allowedAccountIDs`; quantity
    // [0-9]+(.[0-9]{1,3})? above 0 and at most 10,000; a unit price that reads as a money field
    // does (PlazaMoneyInput) from 1 cent to 100,000,000,000 cents; amount from 1 cent to
    // 100,000,000,000 cents.
    std::optional<PlazaBooksLinePosting> posting(const QSet<QString>& allowedAccountIDs) const;
};

// A validated itemized document: one posting per draft, in order, and their total.
struct PlazaBooksDocumentDraft {
    QList<PlazaBooksLinePosting> postings;
    qint64 totalCents = 0;
    bool operator==(const PlazaBooksDocumentDraft&) const = default;

    static constexpr int maxLines = 50;
    static constexpr qint64 maxCents = 100'000'000'000;
    // Nothing for no drafts, more than 50, any invalid draft, or a total above the limit.
    static std::optional<PlazaBooksDocumentDraft> validate(const QList<PlazaBooksLineDraft>& drafts,
                                                           const QSet<QString>& allowedAccountIDs);
};

// Typed values of the Books desk.
struct PlazaBooksValues {
    // Typed dollars to cents by the one rule of every money field (PlazaMoneyInput::read):
    // blanks around it and one "$" allowed, commas only between groups of three, at most two
    // decimals, never rounded. Zero allowed, never negative.
    static std::optional<qint64> cents(const QString& typed);
    // The same with a leading minus sign ("-" or "−") allowed right before the amount
    // ("-12.50" gives -1250, "- 5" nothing).
    static std::optional<qint64> signedCents(const QString& typed);
    // The reading with the line that tells the owner why a text is refused (empty when read):
    // `allowZero` false refuses zero with its own line; `allowSign` reads a leading minus.
    static PlazaMoneyInput::Read readAmount(const QString& typed, bool allowZero = false, bool allowSign = false);
    // Whether the text, untrimmed, is a real day written "YYYY-MM-DD".
    static bool validBookDate(const QString& typed);
    // The UTC calendar day of `now` as "YYYY-MM-DD": the Books desk's today.
    static QString today(const QDateTime& now);
    // The year of the Books desk's today: "YYYY-01-01" is the start of the year-to-date range.
    static QString yearStart(const QDateTime& now);
    // Cents written as dollars with exactly two decimals and a point ("123.45", "-0.05"), the
    // text a settlement sheet opens with.
    static QString dollarsText(qint64 cents);
};
