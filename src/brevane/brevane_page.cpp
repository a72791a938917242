/*
 * Decides what the Brevane web page may load, what goes to the external opener and which
 * certificate errors are accepted. Navigations and new-window requests go through the policy
 * functions, and an openOutside answer ends in the opener passed to the constructor. Certificate
 * errors take a slower path: the error is deferred while a separate TLS connection checks the
 * host, and the result of that check settles it. The shared profile keeps cookies, storage and
 * cache on disk.
 */
#include "brevane/brevane_page.h"

#include "brevane/brevane_policy.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>

BrevaneWebPage::BrevaneWebPage(QWebEngineProfile* profile, QString brevaneHost, PlazaUrlOpener& urls,
                               QList<QSslCertificate> trustedCAs, QObject* parent)
    : QWebEnginePage(profile, parent), m_host(std::move(brevaneHost)), m_urls(urls),
      m_trustedCAs(std::move(trustedCAs)) {
    connect(this, &QWebEnginePage::newWindowRequested, this, &BrevaneWebPage::onNewWindow);
    connect(this, &QWebEnginePage::certificateError, this, &BrevaneWebPage::onCertificateError);
}

QWebEngineProfile* BrevaneWebPage::sharedProfile() {
    static QPointer<QWebEngineProfile> profile;
    // The QPointer turns null when the application destroys the profile, so a later call builds a
    // new one instead of returning a dangling pointer.
    if (!profile) {
        // Owned by the application, so it outlives every page made from it.
        profile = new QWebEngineProfile(QStringLiteral("brevane"), QCoreApplication::instance());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        profile->setPersistentStoragePath(QDir(data).filePath(QStringLiteral("brevane")));
        profile->setCachePath(QDir(cache).filePath(QStringLiteral("brevane")));
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    }
    return profile;
}

bool BrevaneWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool) {
    // Returning false cancels the navigation in this page, so a URL handed to the opener leaves
    // the current page in place.
    switch (brevaneNavigationDecision(url, type == NavigationTypeLinkClicked, m_host)) {
    case BrevaneNavigation::load: return true;
    case BrevaneNavigation::openOutside: openOutside(url); return false;
    case BrevaneNavigation::refuse: return false;
    }
    return false;
}

void BrevaneWebPage::onNewWindow(QWebEngineNewWindowRequest& request) {
    // The request is left unanswered, so no page is made for it.
    if (brevaneNewWindowDecision(request.requestedUrl()) == BrevaneNavigation::openOutside)
        openOutside(request.requestedUrl());
}

void BrevaneWebPage::openOutside(const QUrl& url) { m_urls.open(url); }

// A certificate the web engine does not trust is accepted only for the Brevane host, and only
// when a connection of our own to that host, trusting the configured authorities alone and
// checking the host name, meets that very certificate. Everything else is refused.
void BrevaneWebPage::onCertificateError(const QWebEngineCertificateError& error) {
    QWebEngineCertificateError pending = error;
    const QUrl url = error.url();
    const QList<QSslCertificate> chain = error.certificateChain();
    // The host is compared in its encoded ASCII form, so m_host has to be in that form too. With
    // no configured authorities every error is rejected here and no connection is made.
    if (m_trustedCAs.isEmpty() || !pending.isOverridable() || chain.isEmpty() || url.scheme() != u"https" ||
        url.host(QUrl::FullyEncoded) != m_host) {
        pending.rejectCertificate();
        return;
    }
    // Keeps the error undecided after this handler returns, because the probe answers later.
    pending.defer();
    auto* probe = new QSslSocket(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(m_trustedCAs);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    probe->setSslConfiguration(config);
    // Each connection below holds its own copy of finish, so the flag is shared to let only the
    // first outcome count. It is set before abort(), whose signals could otherwise re-enter.
    auto answered = std::make_shared<bool>(false);
    auto finish = [probe, pending, answered](bool accept) mutable {
        if (*answered) return;
        *answered = true;
        if (accept)
            pending.acceptCertificate();
        else
            pending.rejectCertificate();
        probe->abort();
        // finish can run inside one of the probe's own signals, so deletion waits for the event
        // loop.
        probe->deleteLater();
    };
    const QSslCertificate leaf = chain.first();
    connect(probe, &QSslSocket::encrypted, probe, [probe, leaf, finish]() mutable {
        finish(probe->peerCertificate() == leaf);
    });
    connect(probe, &QSslSocket::errorOccurred, probe, [finish](QAbstractSocket::SocketError) mutable { finish(false); });
    connect(probe, &QSslSocket::sslErrors, probe, [finish](const QList<QSslError>&) mutable { finish(false); });
    QTimer::singleShot(15000, probe, [finish]() mutable { finish(false); });
    // A URL without a port is probed on 443, while one ending in :8443 is probed on 8443.
    probe->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}
