// The rules of the embedded Brevane workspace that need no web engine: its addresses, the
// signed-in start address, and which navigations stay inside the web view.
#pragma once

#include <QString>
#include <QUrl>

// The Brevane workspace's host and its two pages.
struct BrevaneAddresses {
    QString host;    // links to this host (over http or https) stay inside the web view
    QUrl home;       // the start page, where a user signs in by hand
    QUrl workspace;  // the page a handoff code signs the user in to

    // From the deployment settings: home is the configured start address, workspace is
    // "workspace" next to it.
    static BrevaneAddresses configured();
    // Home `start`, workspace "workspace" resolved against it, host `host`.
    static BrevaneAddresses from(const QString& host, const QUrl& start);
};

// The workspace page with the one query item plaza_code=<code>, any query it had replaced.
QUrl brevaneSignedInURL(const QUrl& workspace, const QString& code);

enum class BrevaneNavigation {
    load,         // let the web view load it
    openOutside,  // hand it to the desktop (default browser or handler) and load nothing
    refuse,       // load nothing and open nothing
};

// Whether a link may leave the application: only http, https, mailto and tel. file:, custom
// schemes, javascript: and the like are refused.
bool brevaneMayOpenOutside(const QUrl& url);

// A navigation in the web view. Only link clicks are judged: a click to the Brevane host over
// http(s) loads; any other link goes to the desktop if its scheme may leave, else is refused.
// Form submissions, script navigations, redirects, reloads and history steps load.
BrevaneNavigation brevaneNavigationDecision(const QUrl& url, bool isLinkClick, const QString& brevaneHost);

// A request for a new window: never opened inside the application.
BrevaneNavigation brevaneNewWindowDecision(const QUrl& url);
