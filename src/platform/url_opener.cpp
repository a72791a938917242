#include "platform/url_opener.h"

#include <QDesktopServices>

bool PlazaDesktopUrlOpener::isAllowed(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("file")) return url.isLocalFile();
    return scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") || scheme == QLatin1String("sms");
}

QUrl PlazaDesktopUrlOpener::withoutAttachments(const QUrl& url) {
    if (url.scheme().toLower() != QLatin1String("mailto") || !url.hasQuery()) return url;
    const QString query = url.query(QUrl::FullyEncoded);
    QStringList kept;
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const QString key = QUrl::fromPercentEncoding(item.section(QLatin1Char('='), 0, 0).toLatin1()).trimmed().toLower();
        if (key.startsWith(QLatin1String("attach"))) continue;
        kept.append(item);
    }
    QUrl out = url;
    out.setQuery(kept.isEmpty() ? QString() : kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return out;
}

bool PlazaDesktopUrlOpener::open(const QUrl& url) {
    if (!isAllowed(url)) return false;
    return QDesktopServices::openUrl(withoutAttachments(url));
}
