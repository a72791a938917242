// The tests' loopback HTTPS server: a PlazaHttpServer on a free port of 127.0.0.1 with a
// throwaway certificate authority (made once per build tree).
#pragma once

#include "core/httpd.h"
#include "core/registry.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

class PlazaLoopbackServer : public PlazaHttpServer {
public:
    PlazaLoopbackServer();
    // The CA the client must trust for this server.
    const QSslCertificate& ca() const { return m_cert.ca; }
    QString caFile() const { return m_cert.caFile; }
    // Installs the sandbox's own route sets with its data (sandbox/data).
    // `stateDir`: where the sandbox keeps what outlives a restart (none: memory only).
    PlazaSandboxState& installSandbox(const QString& stateDir = {});

private:
    PlazaTestCertificate m_cert;
    std::unique_ptr<PlazaSandboxState> m_state;
};

// Runs the event loop until `done()` holds or `ms` milliseconds have passed; whether it holds.
template <class F> bool waitUntil(F done, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs a coroutine to completion inside a nested event loop and returns its value
// (rethrowing what it threw).
// (QCoro::waitFor alone never returns when the task throws, so the failure is caught inside
// the waited coroutine and rethrown here.)
template <class T> T runTask(QCoro::Task<T>&& task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& err) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (...) {
                err = std::current_exception();
            }
        }(std::move(task), error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& err, std::optional<T>& out) -> QCoro::Task<void> {
            try {
                out.emplace(co_await std::move(t));
            } catch (...) {
                err = std::current_exception();
            }
        }(std::move(task), error, value));
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}
