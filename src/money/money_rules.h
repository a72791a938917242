// The payment desk's money rules: typed dollars to cents and back, real days, stale balance
// checks, the money a month received, the history filter and the refund bookkeeping of each
// payment. All pure: no request, no state, no failure (bad input gives nothing or false).
#pragma once

#include "design/tones.h"
#include "records/payments.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class PlazaClock;

struct PlazaMoneyInput {
    // A typed amount read: its cents, or the line that tells the user why it was refused.
    struct Read {
        std::optional<qint64> cents;
        QString problem;  // empty when read
    };
    // Typed dollars to cents, the one rule of every money field: blanks around it and one
    // leading "$" are allowed; then 1–10 digits, where commas may only separate groups of three
    // ("1,250" but not "1,25" or "1,00"), with an optional point and up to two decimals (or a
    // point and one or two decimals). Never rounded. Above zero, or at least zero when allowed.
    static Read read(const QString& typed, bool allowZero = false);
    static std::optional<qint64> cents(const QString& typed, bool allowZero = false) { return read(typed, allowZero).cents; }
    // Cents as plain typed-dollar text: "-" for a negative amount, whole dollars without
    // grouping, ".", two digits of cents (1050 gives 10.50).
    static QString text(qint64 cents);
};

struct PlazaLedgerDates {
    // A real "YYYY-MM-DD" day that survives a read and write unchanged.
    static bool isDay(const QString& text);
    // The day of such a text; invalid otherwise.
    static QDate day(const QString& text);
    // A balance check more than 36 hours before `now`; none or an unreadable time is not stale.
    static bool isStale(const std::optional<QString>& checkedAt, const QDateTime& now);
    // A service check time (ISO 8601 with "Z" or an offset, optional fractional seconds) in
    // UTC; none when it does not read.
    static std::optional<QDateTime> checkTime(const QString& text);
    // Today's day in the user's time zone, from the clock (none: the system clock).
    static QString localDay(const PlazaClock* clock = nullptr);
    // A stored day or timestamp shown by its day in the locale's abbreviated form; the text
    // unchanged when its first ten characters are not a day.
    static QString niceDate(const QString& stored);
};

struct PlazaPaymentTotals {
    struct Received {
        qint64 total = 0;
        int count = 0;
        bool operator==(const Received&) const = default;
    };
    // The "Paid" payments whose paid_on lies in today's month. The ledger's refund lines are
    // money out and never count as received, whatever their status.
    static Received receivedInMonth(const QList<PlazaPayment>& payments, const QString& today);
};

// The payment history's filter; raw values are the texts shown.
enum class PlazaPaymentFilter { all, paid, pending, refunded };
QString plazaPaymentFilterText(PlazaPaymentFilter filter);
std::optional<PlazaPaymentFilter> plazaPaymentFilterFromText(const QString& text);
const QList<PlazaPaymentFilter>& plazaPaymentFilters();

// A status pill's text and tone.
struct PlazaMoneyPill {
    QString text;
    PlazaPillTone tone = PlazaPillTone::neutral;
    bool operator==(const PlazaMoneyPill&) const = default;
};

// What each payment has waiting for the owner's decision and what is already refunded.
class PlazaPaymentRefundState {
public:
    struct Request {
        QString paymentID;
        qint64 amount = 0;
        QString status;
    };
    PlazaPaymentRefundState() = default;
    explicit PlazaPaymentRefundState(const QList<PlazaRefundRequest>& requests);
    explicit PlazaPaymentRefundState(const QList<Request>& requests);

    qint64 waiting(const QString& paymentID) const { return m_waiting.value(paymentID, 0); }
    qint64 refunded(const QString& paymentID) const { return m_refunded.value(paymentID, 0); }
    // The amount less what is refunded and what waits (waiting money counts as taken).
    qint64 leftToRefund(const QString& id, qint64 amount) const;
    qint64 leftToRefund(const PlazaPayment& payment) const { return leftToRefund(payment.id, payment.amount); }
    PlazaMoneyPill pill(const QString& id, const QString& status, qint64 amount) const;
    // "Paid", nothing waiting, not a refund line, and something left to refund.
    bool canRefund(const QString& id, const QString& status, qint64 amount) const;
    bool canRefund(const PlazaPayment& payment) const { return canRefund(payment.id, payment.status, payment.amount); }

private:
    void add(const QString& paymentID, qint64 amount, const QString& status);
    QHash<QString, qint64> m_waiting;
    QHash<QString, qint64> m_refunded;
};

// Cents arithmetic that stays inside 64 bits (amounts near the limits saturate).
qint64 plazaAddCents(qint64 a, qint64 b);
qint64 plazaAbsCents(qint64 cents);
