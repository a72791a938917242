/*
 * Holds what the payments home page shows and loads it from three requests. load() stores the
 * replies in the public fields and emits changed(); months, schedule lines, totals and the
 * terminal text are then worked out from those fields on each call. A generation number lets a
 * newer load take over from an older one that is still waiting. After each wait the code checks
 * that the model still exists before touching it.
 */
#include "payments/money_home_model.h"

#include "api/errors.h"
#include "api/payments.h"
#include "api/plaza_api.h"
#include "payments/payments_writes.h"

#include <QPointer>

namespace {
// Turns a thrown error into a value, so one failed request does not end load() before the other
// replies are handled. Exactly one half of the pair is filled.
template <class T> QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> attempt(QCoro::Task<T> task) {
    std::pair<std::optional<T>, std::exception_ptr> out;
    try {
        out.first.emplace(co_await std::move(task));
    } catch (...) {
        out.second = std::current_exception();
    }
    co_return out;
}
}  // namespace

PlazaMoneyHomeModel::PlazaMoneyHomeModel(PlazaAPI& api, std::function<void()> signedOut, const PlazaClock* clock,
                                         QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)), m_clock(clock) {}

// The day that came with a reply is preferred to the local clock, so the page follows the
// service's day once something has loaded.
QString PlazaMoneyHomeModel::today() const {
    if (terminal) return terminal->today;
    if (schedules) return schedules->today;
    return PlazaMoneyHome::todayString(m_clock);
}

QStringList PlazaMoneyHomeModel::months() const {
    return PlazaMoneyHome::months(ledger.value_or(QList<PlazaPayment>{}),
                                  schedules ? schedules->plans : QList<PlazaPaymentSchedule>{}, today());
}

QList<PlazaMoneyHome::ScheduleLine> PlazaMoneyHomeModel::lines() const {
    return PlazaMoneyHome::scheduleLines(ledger.value_or(QList<PlazaPayment>{}),
                                         schedules ? schedules->plans : QList<PlazaPaymentSchedule>{}, month);
}

PlazaMoneyHome::Totals PlazaMoneyHomeModel::totals() const { return PlazaMoneyHome::totals(lines()); }

QString PlazaMoneyHomeModel::terminalLine() const {
    if (!terminal) return QStringLiteral("Take payments and see what comes in and goes out each month.");
    QString mode = terminal->mode.toLower();
    bool start = true;
    // Capitalises the first letter of each word: "TEST mode" becomes "test mode", then "Test
    // Mode". A word that starts with a digit stays lower case.
    for (QChar& c : mode) {
        if (start && c.isLetter()) c = c.toUpper();
        start = c.isSpace();
    }
    return terminal->provider + QStringLiteral(" \u00B7 ") + mode + QStringLiteral(" \u00B7 card charging ") +
           (terminal->can_charge ? QStringLiteral("on") : QStringLiteral("off"));
}

void PlazaMoneyHomeModel::selectMonth(const QString& m) {
    if (month == m) return;
    month = m;
    emit monthChanged();
}

QCoro::Task<void> PlazaMoneyHomeModel::load() {
    QPointer<PlazaMoneyHomeModel> self(this);
    // If load 2 starts while load 1 waits, the number becomes 2 and load 1 stores nothing more. It
    // also leaves `loading` set, for load 2 to clear.
    const quint64 generation = ++m_generation;
    loading = true;
    error.clear();
    emit changed();
    // The three requests run at once; their replies are stored in the order status, payments,
    // schedules, and only while this is the newest load. Whichever load they belong to, the
    // holds of the desk's writes are told what the payments and the plans show.
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    // Taken before the requests are made and passed on with both replies.
    const quint64 stamp = holds->readStarted();
    auto statusTask = attempt(terminalStatus(m_api));
    auto paymentsTask = attempt(paymentHistory(m_api));
    auto schedulesTask = attempt(paymentSchedules(m_api));
    // `self` is tested first, because m_generation cannot be read once the model is deleted.
    const auto current = [&] { return self && self->m_generation == generation; };
    std::exception_ptr failure;
    auto status = co_await std::move(statusTask);
    if (current()) {
        // A failed status is not reported as an error: the terminal is cleared and terminalLine()
        // falls back to its general sentence.
        if (status.first) self->terminal = *status.first;
        else self->terminal.reset();
        emit self->changed();
    }
    auto pays = co_await std::move(paymentsTask);
    if (pays.first && holds) plaza::payments::readHistory(*holds, stamp, *pays.first);
    if (current()) {
        // On failure the earlier ledger stays in place.
        if (pays.first) self->ledger = *pays.first;
        else failure = pays.second;
    }
    auto plans = co_await std::move(schedulesTask);
    if (plans.first && holds) plaza::payments::readSchedules(*holds, stamp, *plans.first);
    // The first failure is the one shown, and plans that arrive after failed payments are not
    // stored.
    if (current() && !failure) {
        if (plans.first) self->schedules = *plans.first;
        else failure = plans.second;
    }
    if (!current()) co_return;
    if (failure) {
        if (PlazaAPIError::isSignedOut(failure)) {
            if (self->m_signedOut) self->m_signedOut();
            // The callback may have deleted the model or started another load, so the check is
            // repeated before going on.
            if (!current()) co_return;
        } else {
            try {
                self->error = errorDescription(failure);
            } catch (...) {
                self->error = QStringLiteral("Something went wrong. Try again.");
            }
        }
    }
    const QStringList offered = self->months();
    // Runs after the replies are stored, as they decide which months are offered. A chosen month
    // is kept while it is still among them; otherwise today's month is selected.
    if (self->month.isEmpty() || !offered.contains(self->month)) self->month = PlazaMoneyHome::monthKey(self->today());
    self->loading = false;
    emit self->changed();
}
