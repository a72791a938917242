#include "platform/url_opener.h"

#include "platform/mail_link.h"

#include <QDesktopServices>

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

bool PlazaDesktopUrlOpener::open(const QUrl& url) {
    if (!isAllowed(url)) return false;
    return QDesktopServices::openUrl(withoutAttachments(url));
}
