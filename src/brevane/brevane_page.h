// The web page of the embedded Brevane workspace: keeps the user on the Brevane host, hands
// other links and new windows to the desktop, and runs in its own persistent profile.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QWebEnginePage>

class PlazaUrlOpener;
class QWebEngineCertificateError;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;

class BrevaneWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // `brevaneHost`: the host whose links stay inside. `trustedCAs`: extra certificate
    // authorities accepted for that host only (empty: the system store alone decides).
    BrevaneWebPage(QWebEngineProfile* profile, QString brevaneHost, PlazaUrlOpener& urls,
                   QList<QSslCertificate> trustedCAs, QObject* parent = nullptr);

    // The profile every Brevane page shares: made on first use, its cookies and storage kept
    // under the application's data folder, so a Brevane sign-in survives restarts.
    static QWebEngineProfile* sharedProfile();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // New windows are handled by onNewWindow(); none is ever made inside the application.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    void onNewWindow(QWebEngineNewWindowRequest& request);
    void onCertificateError(const QWebEngineCertificateError& error);
    void openOutside(const QUrl& url);

    QString m_host;
    PlazaUrlOpener& m_urls;
    QList<QSslCertificate> m_trustedCAs;
};
