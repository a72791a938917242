#include "screenkit/deployment.h"

#include "plaza_config.h"

QUrl PlazaDeployment::meetingURL() {
    return QUrl(QString::fromUtf8(PlazaConfig::meetingURL), QUrl::StrictMode);
}

QString PlazaDeployment::meetingHost() { return meetingURL().host().toLower(); }

QUrl PlazaDeployment::webmailURL() {
    return QUrl(QString::fromUtf8(PlazaConfig::webmailURL), QUrl::StrictMode);
}

QUrl PlazaDeployment::mercuryURL() {
    return QUrl(QString::fromUtf8(PlazaConfig::mercuryURL), QUrl::StrictMode);
}

QString PlazaDeployment::phoneDesktopID() { return QString::fromUtf8(PlazaConfig::phoneDesktopID); }
