/*
 * Converts the build settings from UTF-8 constants into Qt values on each call, without caching.
 */
#include "screenkit/deployment.h"

#include "plaza_config.h"

QUrl PlazaDeployment::meetingURL() {
    // In strict mode a malformed address gives an invalid QUrl instead of a corrected one, and
    // meetingHost() is then empty.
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

QList<PlazaHostedWebsite> PlazaHostedWebsites::parse(const QStringList& rows) {
    QList<PlazaHostedWebsite> out;
    for (const QString& row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        // A row needs exactly two bars, even when the editor host is left empty.
        if (parts.size() != 3) continue;
        PlazaHostedWebsite site{parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed()};
        if (site.name.isEmpty() || site.host.isEmpty()) continue;
        // "Shop|shop|" gets "shop" as its editor host too.
        if (site.editorHost.isEmpty()) site.editorHost = site.host;
        out.push_back(site);
    }
    return out;
}

QList<PlazaHostedWebsite> PlazaHostedWebsites::configured() {
    // Commas part the rows before bars part the fields, so a name can contain neither.
    return parse(QString::fromUtf8(PlazaConfig::hostedWebsites).split(QLatin1Char(','), Qt::SkipEmptyParts));
}
