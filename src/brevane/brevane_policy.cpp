/*
 * Turns the configured host and start address into the addresses the web view uses, and sorts a
 * navigation or new-window request into load, open outside or refuse.
 */
#include "brevane/brevane_policy.h"

#include "plaza_config.h"

#include <QUrlQuery>

BrevaneAddresses BrevaneAddresses::configured() {
    return from(QString::fromUtf8(PlazaConfig::brevaneHost), QUrl(QString::fromUtf8(PlazaConfig::brevaneURL)));
}

BrevaneAddresses BrevaneAddresses::from(const QString& host, const QUrl& start) {
    BrevaneAddresses a;
    a.host = QUrl(QStringLiteral("https://") + host).host(QUrl::FullyEncoded);  // normalised like QUrl::host()
    a.home = start;
    // Resolving swaps the last path segment: a start path of /app/ gives /app/workspace, while
    // /app gives /workspace.
    a.workspace = start.resolved(QUrl(QStringLiteral("workspace")));
    return a;
}

QUrl brevaneSignedInURL(const QUrl& workspace, const QString& code) {
    QUrl url = workspace;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("plaza_code"), code);
    url.setQuery(query);
    return url;
}

bool brevaneMayOpenOutside(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();  // QUrl keeps schemes lower-case
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"tel";
}

BrevaneNavigation brevaneNavigationDecision(const QUrl& url, bool isLinkClick, const QString& brevaneHost) {
    if (url.isEmpty() || !isLinkClick) return BrevaneNavigation::load;
    const bool web = url.scheme() == u"https" || url.scheme() == u"http";
    // An exact match, so a subdomain counts as another host. Both sides must be in the encoded
    // form, which is why BrevaneAddresses::from() normalises the configured host.
    if (web && url.host(QUrl::FullyEncoded) == brevaneHost) return BrevaneNavigation::load;
    return brevaneMayOpenOutside(url) ? BrevaneNavigation::openOutside : BrevaneNavigation::refuse;
}

BrevaneNavigation brevaneNewWindowDecision(const QUrl& url) {
    return brevaneMayOpenOutside(url) ? BrevaneNavigation::openOutside : BrevaneNavigation::refuse;
}
