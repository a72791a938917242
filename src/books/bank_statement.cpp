#include "books/bank_statement.h"

#include "books/books_numbers.h"

#include "records/text_rules.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

using plaza::books::digitsValue;
using plaza::books::matchesWhole;

// "<digits>[.<one or two digits>]" as cents, exact; nothing on overflow.
std::optional<qint64> centsOf(QStringView text) {
    const qsizetype point = text.indexOf(u'.');
    const auto whole = digitsValue(point < 0 ? text : text.left(point));
    if (!whole) return std::nullopt;
    qint64 fraction = 0;
    if (point >= 0) {
        QString digits = text.mid(point + 1).toString();
        while (digits.size() < 2) digits.append(u'0');
        const auto f = digitsValue(digits);
        if (!f) return std::nullopt;
        fraction = *f;
    }
    qint64 out = 0;
    if (__builtin_mul_overflow(*whole, qint64(100), &out) || __builtin_add_overflow(out, fraction, &out)) return std::nullopt;
    return out;
}


const QRegularExpression kDay(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
// A statement amount after "$" and blanks are gone: commas only between groups of three.
const QRegularExpression kBankAmount(QRegularExpression::anchoredPattern(
    QStringLiteral("-?(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\\.[0-9]{1,2})?")));
const QRegularExpression kSlashYear(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}")));
const QRegularExpression kSlashPart(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,2}")));

[[noreturn]] void refuse(const QString& message) { throw PlazaBankCSV::ParseError{message}; }
[[noreturn]] void refuseRow(qsizetype n, const char* tail) {
    refuse(QStringLiteral("Row ") + QString::number(n) + QLatin1String(tail));
}

// Month/day/year with a four-digit year becomes year-month-day; other texts stay as typed.
QString normalizedDate(const QString& cell, qsizetype row) {
    QString text = cell;
    const QStringList pieces = cell.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() == 3) {
        if (!matchesWhole(kSlashPart, pieces[0]) || !matchesWhole(kSlashPart, pieces[1]) ||
            !matchesWhole(kSlashYear, pieces[2]))
            refuseRow(row, " has an invalid date.");
        text = pieces[2] + u'-' + pieces[0].rightJustified(2, u'0') + u'-' + pieces[1].rightJustified(2, u'0');
    }
    if (!PlazaBankCSV::isDay(text)) refuseRow(row, " has an invalid date.");
    return text;
}

qint64 statementCents(const QString& cell, qsizetype row) {
    QString t = cell.trimmed();
    t.remove(u'$');
    t.remove(u' ');
    if (t.size() >= 2 && t.startsWith(u'(') && t.endsWith(u')')) t = u'-' + t.mid(1, t.size() - 2);
    if (!matchesWhole(kBankAmount, t)) refuseRow(row, " has an invalid amount.");
    t.remove(u',');
    const bool negative = t.startsWith(u'-');
    const auto c = centsOf(negative ? QStringView(t).mid(1) : QStringView(t));
    if (!c || *c == 0 || *c > PlazaBankCSV::maxCents) refuseRow(row, " needs a nonzero amount within the bank limit.");
    return negative ? -*c : *c;
}

bool isBlank(QChar c) { return c.isSpace(); }

}  // namespace

QString PlazaBankCSV::fileRefusedMessage() { return QStringLiteral("Choose a UTF-8 CSV under 900 KB."); }

bool PlazaBankCSV::isDay(const QString& text) {
    if (!matchesWhole(kDay, text)) return false;
    // Four, two and two ASCII digits: a day when the calendar has it.
    const QStringView t(text);
    return QDate(t.first(4).toInt(), t.sliced(5, 2).toInt(), t.sliced(8, 2).toInt()).isValid();
}

QList<PlazaBankCSV::Row> PlazaBankCSV::parse(const QString& text) {
    // Fields and rows in one pass; CR LF and lone CR end a line as LF does (inside quotes they
    // become one LF). A run of ordinary characters is found by one forward scan that stops at
    // the first character with a meaning (comma, quote, line end) and copied at once, so no
    // character is looked at twice. Past the most rows a file may hold, rows are only counted:
    // the rest of the text is still read for its quoting.
    QList<QStringList> rows;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool content = false;  // the row has a character other than white space
    bool storing = true;
    qsizetype retained = 0;
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    // After the header, only the columns the reader uses are copied (others stay empty).
    QList<bool> wanted;
    auto keep = [&] {
        return storing && (wanted.isEmpty() || (fields.size() < wanted.size() && wanted.at(fields.size())));
    };
    auto endField = [&] {
        if (storing) fields.append(field);
        field.clear();
    };
    auto endRow = [&] {
        endField();
        if (content) {
            ++retained;
            if (storing) rows.append(fields);
            if (retained > maxRows + 1) storing = false;
            if (retained == 1) {
                wanted.resize(fields.size());
                for (const char* name : {"date", "description", "amount", "reference"}) {
                    qsizetype col = -1;
                    for (qsizetype k = 0; k < fields.size() && col < 0; ++k) {
                        QString h = fields.at(k);
                        h.remove(QChar(0xFEFF));
                        if (h.trimmed().toLower() == QLatin1String(name)) col = k;
                    }
                    if (col >= 0) wanted[col] = true;
                }
            }
        }
        fields.clear();
        content = false;
    };
    // Copies s[from, to) into the field when it is kept, and notes whether it has content.
    auto take = [&](qsizetype from, qsizetype to) {
        if (keep()) field.append(s + from, to - from);
        for (qsizetype k = from; !content && k < to; ++k) content = !isBlank(s[k]);
    };
    qsizetype i = 0;
    qsizetype nextQuote = -1;  // where the next quote at or after i is, once looked for
    while (i < n) {
        if (quoted) {
            // The next quote (found once, and again only once passed), then any CR before it: two
            // vectorised searches, as a long quoted field (a notes column) can be most of a
            // statement; each character is still looked at a bounded number of times.
            if (nextQuote < i) {
                const qsizetype at = QStringView(s + i, n - i).indexOf(u'"');
                nextQuote = at < 0 ? n : i + at;
            }
            const qsizetype cr = QStringView(s + i, nextQuote - i).indexOf(u'\r');
            const qsizetype j = cr < 0 ? nextQuote : i + cr;
            if (j > i) take(i, j);
            if (j == n) break;
            if (s[j] == u'\r') {
                if (keep()) field.append(u'\n');
                i = j + 1 < n && s[j + 1] == u'\n' ? j + 2 : j + 1;
            } else if (j + 1 < n && s[j + 1] == u'"') {
                if (keep()) field.append(u'"');
                content = true;
                i = j + 2;
            } else {
                quoted = false;
                i = j + 1;
            }
            continue;
        }
        qsizetype j = i;
        while (j < n) {
            const char16_t c = s[j].unicode();
            if (c == u',' || c == u'\n' || c == u'\r' || c == u'"') break;
            ++j;
        }
        if (j > i) take(i, j);
        if (j == n) break;
        switch (s[j].unicode()) {
        case u'"': quoted = true; i = j + 1; break;
        case u',': endField(); i = j + 1; break;
        case u'\r':
            endRow();
            i = j + 1 < n && s[j + 1] == u'\n' ? j + 2 : j + 1;
            break;
        default:  // LF
            endRow();
            i = j + 1;
            break;
        }
    }
    if (quoted) refuse(QStringLiteral("The CSV has an unclosed quoted field."));
    endRow();
    if (retained == 0) refuse(QStringLiteral("The CSV is empty."));

    QStringList header = rows.first();
    for (QString& h : header) {
        h.remove(QChar(0xFEFF));
        h = h.trimmed().toLower();
    }
    const qsizetype dateCol = header.indexOf(QStringLiteral("date"));
    const qsizetype descCol = header.indexOf(QStringLiteral("description"));
    const qsizetype amountCol = header.indexOf(QStringLiteral("amount"));
    if (dateCol < 0 || descCol < 0 || amountCol < 0)
        refuse(QStringLiteral("Bank CSV needs Date, Description, and Amount columns. Reference is optional."));
    const qsizetype dataRows = retained - 1;
    if (dataRows < 1 || dataRows > maxRows) refuse(QStringLiteral("Choose a CSV with 1\u2013500 transactions."));
    const qsizetype refCol = header.indexOf(QStringLiteral("reference"));

    QList<Row> out;
    out.reserve(dataRows);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        const qsizetype number = r + 1;
        auto cell = [&row](qsizetype col) { return col >= 0 && col < row.size() ? row.at(col) : QString(); };
        const QString date = normalizedDate(cell(dateCol).trimmed(), number);
        const QString description = cell(descCol).trimmed();
        const QString reference = cell(refCol).trimmed();
        // Never more user-perceived characters than code units: count only past the limit.
        const bool longDescription = description.size() > 500 && plazaGraphemeCount(description) > 500;
        const bool longReference = reference.size() > 120 && plazaGraphemeCount(reference) > 120;
        if (description.isEmpty() || longDescription || longReference)
            refuseRow(number, " needs a description and a short reference.");
        const qint64 amount = statementCents(cell(amountCol), number);
        out.append(Row{date, description, amount, reference});
    }
    return out;
}

QList<PlazaBankCSV::Row> PlazaBankCSV::parseFile(const QByteArray& bytes) {
    if (bytes.size() > maxFileBytes) refuse(fileRefusedMessage());
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) refuse(fileRefusedMessage());
    return parse(text);
}
