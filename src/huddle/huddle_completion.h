// HuddleCompletion<T>: a one-shot result a coroutine awaits, settled from a callback on the main
// thread (the media back end's completions, timers, a leave). The first settle wins; later ones
// are ignored. The waiting coroutine resumes from the event loop, never inside the settling call.
#pragma once

#include "huddle/huddle_media.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

template <class T> class HuddleCompletion {
public:
    void resolve(T value) const {
        if (m_s->done) return;
        m_s->done = true;
        m_s->value.emplace(std::move(value));
        wake();
    }
    void fail(std::exception_ptr error) const {
        if (m_s->done) return;
        m_s->done = true;
        m_s->error = std::move(error);
        wake();
    }
    bool settled() const { return m_s->done; }

    bool await_ready() const noexcept { return m_s->done; }
    void await_suspend(std::coroutine_handle<> h) const noexcept { m_s->waiter = h; }
    T await_resume() const {
        if (m_s->error) std::rethrow_exception(m_s->error);
        return std::move(*m_s->value);
    }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    void wake() const {
        if (!m_s->waiter) return;
        const std::coroutine_handle<> h = std::exchange(m_s->waiter, {});
        QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    std::shared_ptr<State> m_s = std::make_shared<State>();
};

// A failed step of a peer connection (creating or setting a description).
class HuddleMediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Awaitable forms of the description steps; they throw HuddleMediaError on failure.
inline QCoro::Task<QString> huddleCreateDescription(QPointer<HuddlePeerConnection> pc, bool offer) {
    if (!pc) throw HuddleMediaError("closed");
    HuddleCompletion<std::pair<QString, QString>> done;
    pc->createDescription(offer, [done](QString sdp, QString error) { done.resolve({sdp, error}); });
    const auto [sdp, error] = co_await done;
    if (!error.isEmpty() || sdp.isEmpty()) throw HuddleMediaError(error.isEmpty() ? "no description" : error.toStdString());
    co_return sdp;
}

inline QCoro::Task<void> huddleSetDescription(QPointer<HuddlePeerConnection> pc, bool local, bool offer, QString sdp) {
    if (!pc) throw HuddleMediaError("closed");
    HuddleCompletion<QString> done;
    auto cb = [done](QString error) { done.resolve(error); };
    if (local) pc->setLocalDescription(offer, sdp, cb);
    else pc->setRemoteDescription(offer, sdp, cb);
    const QString error = co_await done;
    if (!error.isEmpty()) throw HuddleMediaError(error.toStdString());
}
inline QCoro::Task<void> huddleSetLocal(QPointer<HuddlePeerConnection> pc, bool offer, QString sdp) {
    return huddleSetDescription(std::move(pc), true, offer, std::move(sdp));
}
inline QCoro::Task<void> huddleSetRemote(QPointer<HuddlePeerConnection> pc, bool offer, QString sdp) {
    return huddleSetDescription(std::move(pc), false, offer, std::move(sdp));
}
