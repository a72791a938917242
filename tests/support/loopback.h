// The tests' loopback HTTPS server: a PlazaHttpServer on a free port of 127.0.0.1 with a
// throwaway certificate authority (made once per build tree).
#pragma once

#include "core/httpd.h"
#include "core/registry.h"

#include <QCoroTask>
#include <memory>

class PlazaLoopbackServer : public PlazaHttpServer {
public:
    PlazaLoopbackServer();
    // The CA the client must trust for this server.
    const QSslCertificate& ca() const { return m_cert.ca; }
    QString caFile() const { return m_cert.caFile; }
    // Installs the sandbox's own route sets with its data (sandbox/data).
    PlazaSandboxState& installSandbox();

private:
    PlazaTestCertificate m_cert;
    std::unique_ptr<PlazaSandboxState> m_state;
};

// Runs a coroutine to completion inside a nested event loop and returns its value
// (rethrowing what it threw).
template <class T> T runTask(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
