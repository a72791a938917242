/*
 * The constructor gets the certificate and starts listening, and throws if either fails, so a
 * server that exists is already reachable. The sandbox's data and routes come only with
 * installSandbox, whose state the server owns.
 */
#include "support/loopback.h"
#include "core/build_paths.h"

#include <stdexcept>

PlazaLoopbackServer::PlazaLoopbackServer() {
    const auto cert = PlazaTestCertificate::ensure(plazaTestCertDir());
    if (!cert) throw std::runtime_error("could not make the test certificate (is openssl installed?)");
    m_cert = *cert;
    if (!listenTls(m_cert.cert, m_cert.key)) throw std::runtime_error("could not listen on loopback");
}

PlazaSandboxState& PlazaLoopbackServer::installSandbox(const QString& stateDir) {
    m_state = std::make_unique<PlazaSandboxState>();
    m_state->stateDir = stateDir;
    PlazaSandboxRegistry::loadData(*m_state, plazaSandboxDataDir());
    PlazaSandboxRegistry::installAll(*this, *m_state);
    return *m_state;
}
