// What a mail link may carry when it leaves the client: no parameter that would attach a file
// ("attach", "attachment" and the like, percent-encoded names too), so a link cannot send local
// files away behind the user's back. Header-only (Qt Core), for the mail reader's link checks
// and the desktop's URL opener alike.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// `url` without its attaching parameters when it is a mail link; any other link as it is.
inline QUrl plazaWithoutMailAttachments(const QUrl& url) {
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
