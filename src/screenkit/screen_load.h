// The load helper every screen model uses: the state of one load (idle, loading, loaded,
// failed with its text), reload(), and run(task, onValue), which takes care of what each
// screen would otherwise write by hand:
//   - the owner guard: a reply that arrives after the model went away is dropped;
//   - the generation: a reply of a run replaced by a newer run (reload, new query) is dropped;
//   - cancellations (PlazaCancelled, a cancelled request) are dropped silently;
//   - a lost session calls the signed-out handler (and the load goes back to idle);
//   - any other failure becomes the load's error text (failed).
// A model owns one PlazaLoad per independent load (the list, the open detail...). Main thread
// only. Tasks are never awaited by the caller: run() catches everything itself.
//
//     m_rows.setReloader([this] {
//         m_rows.run(roomsOf(m_api, m_rows.cancellation()), [this](QList<PlazaRoom> rooms) {
//             m_list.setRows(std::move(rooms));
//         });
//     });
//     m_rows.reload();
#pragma once

#include "api/cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

class PlazaLoad : public QObject {
    Q_OBJECT
public:
    enum class State { idle, loading, loaded, failed };
    Q_ENUM(State)

    explicit PlazaLoad(std::function<void()> signedOut = {}, QObject* parent = nullptr);
    ~PlazaLoad() override;

    State state() const { return m_state; }
    bool isLoading() const { return m_state == State::loading; }
    bool hasLoaded() const { return m_loaded; }  // at least one run has succeeded
    // The failure's text while failed; empty otherwise.
    const QString& errorText() const { return m_errorText; }

    void setSignedOutHandler(std::function<void()> handler) { m_signedOut = std::move(handler); }
    // What reload() runs (the model's load routine).
    void setReloader(std::function<void()> reloader) { m_reloader = std::move(reloader); }
    // Runs the reloader; without one, does nothing.
    void reload();
    // A round of a refresh loop: reloads unless a run is in flight, so a service slower than
    // the loop's period still finishes its answer (a newer run would cancel it).
    void refresh();

    // The cancellation handle for the run about to start: give it to the request, then call
    // run(). A newer run, cancel() and the load's end cancel it.
    PlazaCancellation* cancellation();

    // Starts a run of `task`; when it succeeds and is still the newest run, `onValue` gets the
    // value (nothing for a task of void) and the load is loaded. A throwing onValue fails the
    // load with its error's text.
    template <class T, class F> void run(QCoro::Task<T>&& task, F&& onValue) {
        const quint64 generation = begin();
        if constexpr (std::is_void_v<T>) {
            drive(QPointer<PlazaLoad>(this), std::move(task), generation, std::function<void()>(std::forward<F>(onValue)));
        } else {
            drive(QPointer<PlazaLoad>(this), std::move(task), generation,
                  std::function<void(T)>(std::forward<F>(onValue)));
        }
    }
    template <class T> void run(QCoro::Task<T>&& task) {
        if constexpr (std::is_void_v<T>) run(std::move(task), [] {});
        else run(std::move(task), [](T) {});
    }

    // Drops the run in flight (its reply will change nothing) and cancels its request. The
    // state goes back to what it was before the run (loaded or idle).
    void cancel();
    // Marks the load failed with a text of the model's own (a check before sending).
    void fail(const QString& text);

    // How a failure is shown: the shared texts of the API client.
    static QString describe(const std::exception_ptr& error);

signals:
    void stateChanged();

private:
    quint64 begin();
    bool current(quint64 generation) const { return generation == m_generation; }
    void finish(quint64 generation);
    void failWith(quint64 generation, const std::exception_ptr& error);
    void setState(State state, const QString& text = {});

    template <class T>
    static QCoro::Task<void> drive(QPointer<PlazaLoad> self, QCoro::Task<T> task, quint64 generation,
                                   std::function<void(T)> onValue) {
        std::exception_ptr error;
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        if (!self || !self->current(generation)) co_return;
        if (!error) {
            try {
                onValue(std::move(*value));
            } catch (...) {
                error = std::current_exception();
            }
        }
        if (!self) co_return;
        if (error) self->failWith(generation, error);
        else self->finish(generation);
    }
    static QCoro::Task<void> drive(QPointer<PlazaLoad> self, QCoro::Task<void> task, quint64 generation,
                                   std::function<void()> onValue);

    State m_state = State::idle;
    bool m_loaded = false;
    QString m_errorText;
    quint64 m_generation = 0;
    std::function<void()> m_signedOut;
    std::function<void()> m_reloader;
    QPointer<PlazaCancellation> m_current;
    QPointer<PlazaCancellation> m_next;
};
