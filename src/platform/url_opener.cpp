#include "platform/url_opener.h"

#include "platform/mail_link.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

bool PlazaDesktopUrlOpener::isAllowed(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("file")) return url.isLocalFile();
    // Saved access links of the support board open in the password manager.
    if (scheme == QLatin1String("onepassword")) return true;
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") || scheme == QLatin1String("sms");
}

QUrl PlazaDesktopUrlOpener::withoutAttachments(const QUrl& url) { return plazaWithoutMailAttachments(url); }

bool PlazaDesktopUrlOpener::hasHandler(const QString& scheme) {
    const QString s = scheme.toLower();
    if (s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("file")) return true;
    // The desktop opens other links (sms:, tel:, mailto:) through whatever it has set for them;
    // with nothing set the link goes nowhere, and the screen must say so.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return true;
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + s});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    if (query.exitStatus() != QProcess::NormalExit) return true;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool PlazaDesktopUrlOpener::open(const QUrl& url) {
    if (!isAllowed(url)) return false;
    if (!hasHandler(url.scheme())) return false;
    return QDesktopServices::openUrl(withoutAttachments(url));
}
