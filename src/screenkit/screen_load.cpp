/*
 * Tracks one load at a time through a state, a generation number and a cancellation handle.
 * begin() retires the previous run and hands out a new generation; drive() awaits the task and
 * passes the outcome to finish() or failWith(), which ignore outdated generations. State changes
 * go through setState(), which signals only real differences.
 */
#include "screenkit/screen_load.h"

#include "api/errors.h"

PlazaLoad::PlazaLoad(std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_signedOut(std::move(signedOut)) {}

PlazaLoad::~PlazaLoad() {
    // A screen closing ends its loads.
    if (m_current) m_current->cancel();
}

void PlazaLoad::reload() {
    if (m_reloader) m_reloader();
}

void PlazaLoad::refresh() {
    if (!isLoading()) reload();
}

PlazaCancellation* PlazaLoad::cancellation() {
    // Repeated calls before a run share one handle; begin() then takes it over, and the next call
    // creates a fresh one.
    if (!m_next) m_next = new PlazaCancellation(this);
    return m_next;
}

quint64 PlazaLoad::begin() {
    if (m_current) {
        m_current->cancel();
        m_current->deleteLater();
    }
    m_current = m_next ? m_next.data() : new PlazaCancellation(this);
    m_next = nullptr;
    setState(State::loading);
    return ++m_generation;
}

void PlazaLoad::cancel() {
    // Raised before the request is cancelled, so a task that resumes during the cancellation
    // already counts as outdated.
    ++m_generation;
    if (m_current) m_current->cancel();
    // A cancelled first load ends idle, while a cancelled reload after a success ends loaded.
    if (m_state == State::loading) setState(m_loaded ? State::loaded : State::idle);
}

void PlazaLoad::fail(const QString& text) {
    ++m_generation;
    if (m_current) m_current->cancel();
    setState(State::failed, text);
}

void PlazaLoad::finish(quint64 generation) {
    if (!current(generation)) return;
    m_loaded = true;
    setState(State::loaded);
}

void PlazaLoad::failWith(quint64 generation, const std::exception_ptr& error) {
    if (!current(generation)) return;
    if (isCancellation(error)) {
        setState(m_loaded ? State::loaded : State::idle);
        return;
    }
    bool lostSession = false;
    try {
        // The type behind an exception_ptr can only be examined by throwing it again.
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        lostSession = e.kind() == PlazaAPIError::Kind::signedOut;
    } catch (...) {
    }
    if (lostSession) {
        // The state leaves loading before the handler runs, so the handler never finds the load
        // still busy.
        setState(m_loaded ? State::loaded : State::idle);
        if (m_signedOut) m_signedOut();
        return;
    }
    setState(State::failed, describe(error));
}

QString PlazaLoad::describe(const std::exception_ptr& error) {
    try {
        return errorDescription(error);
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

void PlazaLoad::setState(State state, const QString& text) {
    // Failing twice with different texts still signals, because the text is compared as well.
    if (m_state == state && m_errorText == text) return;
    m_state = state;
    m_errorText = text;
    emit stateChanged();
}

QCoro::Task<void> PlazaLoad::drive(QPointer<PlazaLoad> self, QCoro::Task<void> task, quint64 generation,
                                   std::function<void()> onValue) {
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // The load may have been destroyed or restarted during the wait, and then onValue must not
    // run: its captures may be gone too.
    if (!self || !self->current(generation)) co_return;
    if (!error) {
        try {
            onValue();
        } catch (...) {
            error = std::current_exception();
        }
    }
    // onValue may itself have destroyed the load, so the pointer is tested again. If it started
    // another run instead, the generation check in finish() or failWith() discards this one.
    if (!self) co_return;
    if (error) self->failWith(generation, error);
    else self->finish(generation);
}
