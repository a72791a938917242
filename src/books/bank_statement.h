// The bank statement reader: the whole text of a statement file to its rows, all or none.
// Columns Date, Description, Amount and an optional Reference, found by name in the header.
//
// One pass over the text: every character is looked at a fixed number of times, whatever the
// quoting, so the time grows with the size of the file and nothing else. It reads nothing but
// its argument and needs no event loop, so it runs on a worker thread (and in the fuzzer).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One validated statement row: the day "YYYY-MM-DD", the description and reference trimmed, the
// signed amount in cents.
struct PlazaBankStatementRow {
    QString date;
    QString description;
    qint64 amount = 0;
    QString reference;
    bool operator==(const PlazaBankStatementRow&) const = default;
};

struct PlazaBankCSV {
    using Row = PlazaBankStatementRow;

    // The reader's one error; `message` is the text shown to the owner.
    struct ParseError {
        QString message;
    };

    // The most a statement file may hold; the caller reads at most one byte more.
    static constexpr qint64 maxFileBytes = 900'000;
    static constexpr int maxRows = 500;
    // The largest amount of one row, in cents ($1,000,000,000.00).
    static constexpr qint64 maxCents = 100'000'000'000;
    static QString fileRefusedMessage();  // "Choose a UTF-8 CSV under 900 KB."

    // The rows in file order; throws ParseError. Slash days need a four-digit year
    // (M/D/YYYY); an amount's commas must separate groups of three digits.
    static QList<Row> parse(const QString& text);
    // Bytes of a statement file to rows: refuses more than maxFileBytes or text that is not
    // UTF-8 with fileRefusedMessage(); otherwise parse(). Throws ParseError.
    static QList<Row> parseFile(const QByteArray& bytes);

    // Whether the text, untrimmed, is a real day written "YYYY-MM-DD".
    static bool isDay(const QString& text);
};
