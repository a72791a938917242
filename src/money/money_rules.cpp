/*
 * Provides the arithmetic and reading rules that amounts and days pass through, and the refund
 * state of payments. plazaAddCents and plazaAbsCents stop at the ends of the 64-bit range instead
 * of wrapping, and the sums here and in the month table are built on them. Typed amounts and
 * stored days are read strictly: input that does not fit the form is refused, not repaired.
 * PlazaPaymentRefundState gathers the requests per payment when it is made, and its pill,
 * remaining amount and refund permission are all worked out from those two sums.
 */
#include "money/money_rules.h"

#include "money/money_home.h"
#include "money/money_text.h"
#include "platform/desktop_seams.h"
#include "records/service_time.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <limits>

qint64 plazaAddCents(qint64 a, qint64 b) {
    qint64 sum = 0;
    // A sum can only overflow when both operands have the same sign, so the sign of b alone tells
    // which end was passed.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

qint64 plazaAbsCents(qint64 cents) {
    // The lowest value has no positive counterpart in 64 bits, so it becomes the highest one. The
    // result is therefore never negative, and callers may negate it freely.
    if (cents == std::numeric_limits<qint64>::min()) return std::numeric_limits<qint64>::max();
    return cents < 0 ? -cents : cents;
}

// ---- typed dollars ---------------------------------------------------------------------------

PlazaMoneyInput::Read PlazaMoneyInput::read(const QString& typed, bool allowZero) {
    auto refuse = [](const char* why) { return Read{std::nullopt, QString::fromUtf8(why)}; };
    // Blanks around the amount (spaces, tabs, line feeds) and one leading "$" go.
    qsizetype from = 0, to = typed.size();
    // Other kinds of blank, such as a no-break space, are not trimmed and are refused by the digit
    // check below.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    while (from < to && blank(typed[from])) ++from;
    while (to > from && blank(typed[to - 1])) --to;
    QString text = typed.mid(from, to - from);
    if (text.startsWith(u'$')) {
        // Only one sign is taken, with any blanks after it: "$ 1,250" reads, while "$$5" fails the
        // digit check. A lone "$" leaves nothing and counts as empty.
        text.remove(0, 1);
        while (!text.isEmpty() && blank(text.front())) text.remove(0, 1);
    }
    if (text.isEmpty()) return refuse("Enter an amount.");
    if (text.startsWith(u'-') || text.startsWith(u'\u2212')) return refuse("Enter the amount without a minus sign.");
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)?(?:\\.[0-9]*)?")));
    static const QRegularExpression digitsAndMarks(QRegularExpression::anchoredPattern(QStringLiteral("[0-9.,]+")));
    // The checks run from general to particular so that each failure gets its own message. "12a"
    // stops here, "1.2.3" at the count of points, and "12,50" at the shape, which wants three
    // digits after each comma.
    if (!digitsAndMarks.match(text).hasMatch()) return refuse("Enter the amount in digits, as in 1,250.00.");
    if (text.count(u'.') > 1) return refuse("Enter one decimal point at most.");
    if (!shape.match(text).hasMatch()) return refuse("Use commas only between groups of three digits, as in 1,250.00.");
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0 && text.size() - dot - 1 > 2) return refuse("Enter at most two decimals (cents).");
    QString cleaned = text;
    cleaned.remove(u',');
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:[0-9]{1,10}(?:\\.[0-9]{0,2})?|\\.[0-9]{1,2})")));
    // After the checks above, only a lone point or more than ten whole digits can still fail, and
    // the two get different messages.
    if (!pattern.match(cleaned).hasMatch())
        return cleaned == QStringLiteral(".") ? refuse("Enter the amount in digits, as in 1,250.00.")
                                              : refuse("Enter an amount below $10,000,000,000.");
    // Exact: whole dollars and up to two decimals, read digit by digit.
    const qsizetype point = cleaned.indexOf(u'.');
    // "1,250.5" gives whole "1250" and fraction "5", padded to "50", so the value is 1250 * 100 +
    // 50 = 125050. No floating point is involved, and the largest input, 9999999999.99, is far
    // inside the 64-bit range. For ".5" the whole part is empty and adds nothing.
    const QString whole = point < 0 ? cleaned : cleaned.left(point);
    QString fraction = point < 0 ? QString() : cleaned.mid(point + 1);
    while (fraction.size() < 2) fraction.append(u'0');
    qint64 value = 0;
    for (const QChar c : whole) value = value * 10 + (c.unicode() - u'0');
    value = value * 100 + (fraction[0].unicode() - u'0') * 10 + (fraction[1].unicode() - u'0');
    if (value < 0) return refuse("Enter a smaller amount.");
    if (value == 0 && !allowZero) return refuse("Enter an amount above $0.00.");
    return Read{value, {}};
}

QString PlazaMoneyInput::text(qint64 cents) {
    const bool negative = cents < 0;
    // Negating as unsigned also gives the right magnitude for the lowest value, where a signed
    // negation would overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    // The cents are padded to two digits: -5 becomes "-0.05", not "-0.5". There is no "$" and no
    // comma, and read does not take the minus back.
    QString text = QString::number(magnitude / 100) + u'.' + QString::number(magnitude % 100).rightJustified(2, u'0');
    return negative ? u'-' + text : text;
}

// ---- days --------------------------------------------------------------------------------

QDate PlazaLedgerDates::day(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    // The pattern fixes the width and allows plain digits only; the date check that follows
    // refuses days that do not exist, such as "2024-02-30".
    if (!pattern.match(text).hasMatch()) return {};
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || date.toString(QStringLiteral("yyyy-MM-dd")) != text) return {};
    return date;
}

bool PlazaLedgerDates::isDay(const QString& text) { return day(text).isValid(); }

std::optional<QDateTime> PlazaLedgerDates::checkTime(const QString& text) { return plazaReadServiceTime(text); }

// A check that is missing or does not read is not called stale, and neither is one that lies ahead
// of now.
bool PlazaLedgerDates::isStale(const std::optional<QString>& checkedAt, const QDateTime& now) {
    if (!checkedAt) return false;
    const std::optional<QDateTime> checked = checkTime(*checkedAt);
    if (!checked) return false;
    // The limit is 129600 seconds, or 36 hours, in milliseconds; a check exactly that old is not
    // yet stale.
    return checked->msecsTo(now) > qint64(129600) * 1000;
}

// The money screens' one "today" of this machine (the service's day, where loaded, wins).
QString PlazaLedgerDates::localDay(const PlazaClock* clock) { return PlazaMoneyHome::todayString(clock); }

QString PlazaLedgerDates::niceDate(const QString& stored) {
    // Only the first ten characters are read, so a full timestamp works too. When they are no day,
    // the whole stored text is returned.
    const QDate date = day(stored.left(10));
    if (!date.isValid()) return stored;
    return plazaAbbreviatedDay(date);
}

// ---- month totals ------------------------------------------------------------------------

PlazaPaymentTotals::Received PlazaPaymentTotals::receivedInMonth(const QList<PlazaPayment>& payments,
                                                                  const QString& today) {
    const QStringView month = QStringView(today).left(7);
    Received received;
    for (const PlazaPayment& p : payments) {
        // The month first: most payments are of other months, and each text read is a fetch
        // from memory of its own over a long ledger.
        if (QStringView(p.paid_on).left(7) != month || p.status != QLatin1String("Paid") || p.isRefundLine()) continue;
        // Counts only what is "Paid" now: a payment with status "Refunded" is left out altogether,
        // while scheduleLines lists it as a credit and a debit.
        received.total = plazaAddCents(received.total, p.amount);
        ++received.count;
    }
    return received;
}

// ---- filter ------------------------------------------------------------------------------

QString plazaPaymentFilterText(PlazaPaymentFilter filter) {
    switch (filter) {
    case PlazaPaymentFilter::all: return QStringLiteral("All");
    case PlazaPaymentFilter::paid: return QStringLiteral("Paid");
    case PlazaPaymentFilter::pending: return QStringLiteral("Pending");
    case PlazaPaymentFilter::refunded: return QStringLiteral("Refunded");
    }
    return {};
}

std::optional<PlazaPaymentFilter> plazaPaymentFilterFromText(const QString& text) {
    for (PlazaPaymentFilter f : plazaPaymentFilters())
        if (plazaPaymentFilterText(f) == text) return f;
    return std::nullopt;
}

const QList<PlazaPaymentFilter>& plazaPaymentFilters() {
    // plazaPaymentFilterFromText searches this list, so a new filter must be added here as well as
    // to the switch.
    static const QList<PlazaPaymentFilter> all{PlazaPaymentFilter::all, PlazaPaymentFilter::paid,
                                               PlazaPaymentFilter::pending, PlazaPaymentFilter::refunded};
    return all;
}

// ---- refund bookkeeping ------------------------------------------------------------------

PlazaPaymentRefundState::PlazaPaymentRefundState(const QList<PlazaRefundRequest>& requests) {
    for (const PlazaRefundRequest& r : requests) add(r.payment_id, r.amount, r.status);
}

PlazaPaymentRefundState::PlazaPaymentRefundState(const QList<Request>& requests) {
    for (const Request& r : requests) add(r.paymentID, r.amount, r.status);
}

void PlazaPaymentRefundState::add(const QString& paymentID, qint64 amount, const QString& status) {
    // Requests for one payment add up, so 2000 and 3000 waiting make 5000. A request in any other
    // status counts in neither sum.
    if (status == QLatin1String("Requested")) m_waiting[paymentID] = plazaAddCents(m_waiting.value(paymentID, 0), amount);
    else if (status == QLatin1String("Refunded"))
        m_refunded[paymentID] = plazaAddCents(m_refunded.value(paymentID, 0), amount);
}

qint64 PlazaPaymentRefundState::leftToRefund(const QString& id, qint64 amount) const {
    // Money still waiting counts as taken: of 10000 with 3000 refunded and 2000 requested, 5000 is
    // left. The result can be negative when more was taken than paid.
    const qint64 taken = plazaAddCents(refunded(id), waiting(id));
    // This one value cannot be negated, so the highest amount stands in for its opposite.
    if (taken == std::numeric_limits<qint64>::min()) return plazaAddCents(amount, std::numeric_limits<qint64>::max());
    return plazaAddCents(amount, -taken);
}

PlazaMoneyPill PlazaPaymentRefundState::pill(const QString& id, const QString& status, qint64 amount) const {
    // The order of the tests matters: a waiting request hides every other state, even a refund
    // already made in part.
    if (waiting(id) > 0) return {QStringLiteral("Refund requested"), PlazaPillTone::warn};
    const bool paid = status == QLatin1String("Paid");
    const qint64 done = refunded(id);
    // Asking for done above zero keeps a paid amount of 0 from showing as refunded. With 10000
    // paid, 10000 refunded reads "Refunded" and 4000 reads "Partly refunded".
    if (paid && done > 0 && done >= amount) return {QStringLiteral("Refunded"), PlazaPillTone::neutral};
    if (paid && done > 0) return {QStringLiteral("Partly refunded"), PlazaPillTone::good};
    if (paid) return {status, PlazaPillTone::good};
    if (status == QLatin1String("Pending")) return {status, PlazaPillTone::info};
    return {status, PlazaPillTone::neutral};
}

bool PlazaPaymentRefundState::canRefund(const QString& id, const QString& status, qint64 amount) const {
    // One waiting request blocks another even when money is left, so a payment has to be settled
    // before the next refund. Refund lines are told by their id and cannot be refunded themselves.
    return status == QLatin1String("Paid") && waiting(id) == 0 && !PlazaPayment::isRefundLineID(id) &&
           leftToRefund(id, amount) > 0;
}
