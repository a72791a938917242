#include "books/books_rules.h"

#include "records/text_rules.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

namespace {

constexpr qint64 kMaxCents = PlazaBooksDocumentDraft::maxCents;

// Digits "0"-"9" only to an integer; nothing on overflow or any other character.
std::optional<qint64> digitsValue(QStringView digits) {
    if (digits.isEmpty()) return std::nullopt;
    qint64 v = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        if (__builtin_mul_overflow(v, qint64(10), &v) || __builtin_add_overflow(v, qint64(c.unicode() - u'0'), &v))
            return std::nullopt;
    }
    return v;
}

// A decimal text "<digits>[.<digits>]" scaled by 10^scale, exact: the fraction digits past
// `scale` must be zeros. Nothing for any other text or an overflow.
std::optional<qint64> scaled(QStringView text, int scale) {
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() || (point >= 0 && fraction.isEmpty())) return std::nullopt;
    while (fraction.size() > scale) {
        if (fraction.back() != u'0') return std::nullopt;
        fraction.chop(1);
    }
    const auto w = digitsValue(whole);
    if (!w) return std::nullopt;
    qint64 f = 0;
    if (!fraction.isEmpty()) {
        const auto fv = digitsValue(fraction);
        if (!fv) return std::nullopt;
        f = *fv;
    }
    for (qsizetype i = fraction.size(); i < scale; ++i) f *= 10;
    qint64 factor = 1;
    for (int i = 0; i < scale; ++i) factor *= 10;
    qint64 out = 0;
    if (__builtin_mul_overflow(*w, factor, &out) || __builtin_add_overflow(out, f, &out)) return std::nullopt;
    return out;
}

bool matchesWhole(const QRegularExpression& re, const QString& text) { return re.match(text).hasMatch(); }

const QRegularExpression kQuantity(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(?:\\.[0-9]{1,3})?")));
const QRegularExpression kUnitPrice(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(?:\\.[0-9]{1,2})?")));
const QRegularExpression kTypedAmount(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(?:\\.[0-9]+)?")));
const QRegularExpression kDay(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
// A statement amount after "$" and blanks are gone: commas only between groups of three.
const QRegularExpression kBankAmount(QRegularExpression::anchoredPattern(
    QStringLiteral("-?(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\\.[0-9]{1,2})?")));
const QRegularExpression kSlashYear(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}")));
const QRegularExpression kSlashPart(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,2}")));

}  // namespace

// ---- Lines -------------------------------------------------------------------------------

PlazaBooksLineDraft PlazaBooksLineDraft::fresh(const QString& accountID) {
    return PlazaBooksLineDraft{QUuid::createUuid().toString(QUuid::WithoutBraces), {}, QStringLiteral("1"), {},
                               accountID};
}

std::optional<PlazaBooksLinePosting> PlazaBooksLineDraft::posting(const QSet<QString>& allowedAccountIDs) const {
    const QString desc = description.trimmed();
    const QString qty = quantity.trimmed();
    const QString price = unitPriceUSD.trimmed();
    const qsizetype length = plazaGraphemeCount(desc);
    if (length < 1 || length > 500) return std::nullopt;
    if (!allowedAccountIDs.contains(accountID)) return std::nullopt;
    if (!matchesWhole(kQuantity, qty)) return std::nullopt;
    const auto thousandths = scaled(qty, 3);
    if (!thousandths || *thousandths <= 0 || *thousandths > 10'000'000) return std::nullopt;
    if (!matchesWhole(kUnitPrice, price)) return std::nullopt;
    const auto unit = scaled(price, 2);
    if (!unit || *unit <= 0 || *unit > kMaxCents) return std::nullopt;
    // At most 10^7 × 10^11: fits a qint64 with room to spare.
    const qint64 amount = (*thousandths * *unit + 500) / 1000;
    if (amount < 1 || amount > kMaxCents) return std::nullopt;
    return PlazaBooksLinePosting{desc, qty, *unit, accountID, amount};
}

std::optional<PlazaBooksDocumentDraft> PlazaBooksDocumentDraft::validate(const QList<PlazaBooksLineDraft>& drafts,
                                                                         const QSet<QString>& allowedAccountIDs) {
    if (drafts.isEmpty() || drafts.size() > maxLines) return std::nullopt;
    PlazaBooksDocumentDraft out;
    out.postings.reserve(drafts.size());
    for (const PlazaBooksLineDraft& d : drafts) {
        auto p = d.posting(allowedAccountIDs);
        if (!p || p->amountCents > maxCents - out.totalCents) return std::nullopt;
        out.totalCents += p->amountCents;
        out.postings.append(std::move(*p));
    }
    return out;
}

// ---- Typed values ------------------------------------------------------------------------

std::optional<qint64> PlazaBooksValues::cents(const QString& typed) {
    const QString t = typed.trimmed();
    if (!matchesWhole(kTypedAmount, t)) return std::nullopt;
    return scaled(t, 2);
}

std::optional<qint64> PlazaBooksValues::signedCents(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.startsWith(u'-')) {
        const auto v = cents(t.mid(1));
        if (!v || t.mid(1).trimmed() != t.mid(1)) return std::nullopt;
        return -*v;
    }
    return cents(t);
}

bool PlazaBooksValues::validBookDate(const QString& typed) {
    if (!matchesWhole(kDay, typed)) return false;
    const QDate d = QDate::fromString(typed, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() && d.toString(QStringLiteral("yyyy-MM-dd")) == typed;
}

QString PlazaBooksValues::today(const QDateTime& now) {
    return now.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString PlazaBooksValues::yearStart(const QDateTime& now) {
    return now.toUTC().date().toString(QStringLiteral("yyyy")) + QStringLiteral("-01-01");
}

QString PlazaBooksValues::dollarsText(qint64 cents) {
    const bool negative = cents < 0;
    // The magnitude of the smallest qint64 does not fit; no amount of the books comes near.
    const quint64 m = negative ? quint64(0) - quint64(cents) : quint64(cents);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(m / 100) + u'.' +
           QStringLiteral("%1").arg(m % 100, 2, 10, QLatin1Char('0'));
}

// ---- Bank statement reader ---------------------------------------------------------------

QString PlazaBankCSV::fileRefusedMessage() { return QStringLiteral("Choose a UTF-8 CSV under 900 KB."); }

namespace {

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
    if (!PlazaBooksValues::validBookDate(text)) refuseRow(row, " has an invalid date.");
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
    const QStringView magnitude = negative ? QStringView(t).mid(1) : QStringView(t);
    const auto c = scaled(magnitude, 2);
    if (!c || *c == 0 || *c > kMaxCents) refuseRow(row, " needs a nonzero amount within the bank limit.");
    return negative ? -*c : *c;
}

}  // namespace

QList<PlazaBankCSV::Row> PlazaBankCSV::parse(const QString& text) {
    // Fields and rows in one pass; CR LF and lone CR end a line as LF does. Plain runs of a
    // field are copied at once. Past the most rows a file may hold, rows are only counted: the
    // rest of the text is still read for its quoting.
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
    for (qsizetype i = 0; i < n; ++i) {
        if (quoted) {
            const QChar c = s[i];
            if (c == u'"') {
                if (i + 1 < n && s[i + 1] == u'"') {
                    if (keep()) field.append(u'"');
                    content = true;
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == u'\r') {
                if (i + 1 < n && s[i + 1] == u'\n') ++i;
                if (keep()) field.append(u'\n');
            } else {
                // The quoted run up to the next quote or CR, found with the string search.
                const QStringView rest(s + i, n - i);
                qsizetype j = rest.indexOf(u'"');
                j = j < 0 ? n : i + j;
                const qsizetype cr = QStringView(s + i, j - i).indexOf(u'\r');
                if (cr >= 0) j = i + cr;
                if (j == i) j = i + 1;
                if (keep()) field.append(s + i, j - i);
                for (qsizetype k = i; !content && k < j; ++k) content = !s[k].isSpace();
                i = j - 1;
            }
            continue;
        }
        qsizetype j = i;
        while (j < n) {
            const char16_t c = s[j].unicode();
            if (c == u',' || c == u'\n' || c == u'\r' || c == u'"') break;
            ++j;
        }
        if (j > i) {
            if (keep()) field.append(s + i, j - i);
            for (qsizetype k = i; !content && k < j; ++k) content = !s[k].isSpace();
            i = j;
            if (i == n) break;
        }
        switch (s[i].unicode()) {
        case u'"': quoted = true; break;
        case u',': endField(); break;
        case u'\r':
            if (i + 1 < n && s[i + 1] == u'\n') ++i;
            endRow();
            break;
        default: endRow(); break;  // LF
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
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList& r = rows.at(i);
        const qsizetype number = i + 1;
        auto cell = [&r](qsizetype col) { return col >= 0 && col < r.size() ? r.at(col) : QString(); };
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
