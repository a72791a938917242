/*
 * Works out what the invoice form proposes and checks: its days, income account, total and next
 * number. Days are read strictly and written in the same form, so a computed due day can be read
 * back. Input that can't be used is skipped or handed back, never raised as an error.
 */
#include "books/invoice_form.h"

#include <QRegularExpression>
#include <limits>

QTimeZone PlazaInvoiceForm::zone() { return QTimeZone(QByteArrayLiteral("America/New_York")); }

QString PlazaInvoiceForm::today(const QDateTime& instant) {
    return instant.toTimeZone(zone()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDate> PlazaInvoiceForm::readDay(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    // The pattern rejects other spellings, and the date check rejects days that don't exist:
    // "2025-02-30" has the right shape but gives none.
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() || d.toString(QStringLiteral("yyyy-MM-dd")) != text) return std::nullopt;
    return d;
}

QString PlazaInvoiceForm::dueDate(const QString& issued, qint64 days) {
    const std::optional<QDate> d = readDay(issued);
    if (!d) return issued;
    // Month ends carry over: 2025-01-31 plus 30 days is 2025-03-02. The year limits keep the
    // result at four digits, as readDay() requires.
    const QDate due = d->addDays(days);
    if (!due.isValid() || due.year() < 1 || due.year() > 9999) return issued;
    return due.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<PlazaBooksAccount> PlazaInvoiceForm::incomeAccount(const QList<PlazaBooksAccount>& accounts) {
    const PlazaBooksAccount* first = nullptr;
    for (const PlazaBooksAccount& a : accounts) {
        if (a.type != QLatin1String("Income")) continue;
        if (!first) first = &a;
        const QString name = a.name.toLower();
        if (name.contains(QLatin1String("service")) || name.contains(QLatin1String("sales"))) return a;
    }
    if (first) return *first;
    return std::nullopt;
}

qint64 PlazaInvoiceForm::runningTotal(const QList<PlazaBooksLineDraft>& lines, const QSet<QString>& allowedAccountIDs) {
    qint64 total = 0;
    for (const PlazaBooksLineDraft& line : lines) {
        const std::optional<PlazaBooksLinePosting> p = line.posting(allowedAccountIDs);
        // A half-typed line has no posting yet and is left out, so the total keeps following the
        // finished lines.
        if (!p) continue;
        if (__builtin_add_overflow(total, p->amountCents, &total)) return std::numeric_limits<qint64>::max();
    }
    return total;
}

namespace {
// The decimal text one above `digits` (digits 0-9 only), carrying as far as it must.
QString plusOne(QString digits) {
    // Trailing nines turn to 0 until a smaller digit takes the carry: "1099" becomes "1100". When
    // all are nines a new digit goes in front: "999" becomes "1000".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    return QStringLiteral("1") + digits;
}
}  // namespace

QString PlazaInvoiceForm::nextNumber(const QList<std::optional<QString>>& numbers) {
    static const QRegularExpression trailing(QStringLiteral("[0-9]+$"));
    bool found = false;
    qint64 bestValue = 0;
    QString bestPrefix;
    qsizetype bestWidth = 0;
    for (const std::optional<QString>& number : numbers) {
        if (!number) continue;
        const QString text = number->trimmed();
        if (text.isEmpty()) continue;
        const QRegularExpressionMatch m = trailing.match(text);
        if (!m.hasMatch()) continue;
        bool ok = false;
        const qint64 value = m.captured(0).toLongLong(&ok, 10);
        // A digit run too large for 64 bits is passed over.
        if (!ok) continue;
        // On equal values the first one stays, and with it its prefix and width.
        if (!found || value > bestValue) {
            found = true;
            bestValue = value;
            bestPrefix = text.left(m.capturedStart(0));
            bestWidth = m.capturedLength(0);
        }
    }
    if (!found) return QStringLiteral("1001");
    // The next value as text: the largest 64-bit number still has a next one.
    const QString next = plusOne(QString::number(bestValue));
    // Zeros fill up to the old width: "A-007" gives "8", padded to "A-008". A longer result is
    // never cut: "A-999" gives "A-1000".
    return bestPrefix + QString(std::max<qsizetype>(0, bestWidth - next.size()), u'0') + next;
}
