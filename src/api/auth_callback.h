// Reading the quill-plaza:// addresses a waiting sign-in or Google connection is handed.
//
// Any web page can open such an address, so none of them ends a flow by itself: a sign-in ends
// only once the service takes the code it carries, a Google connection only once the service
// reports the service connected. Everything else is text from the browser, shown beside the
// waiting prompt while the wait goes on.
#pragma once

#include <QString>
#include <QUrl>

// What a callback address tells a waiting sign-in.
struct PlazaSignInCallback {
    // A code to exchange; empty when the address carries none (then `browserText` says why).
    QString code;
    // The text to show as the browser's: the page's error (one plain line, cut to a sentence or
    // two) or the client's own sentence for an address of another kind.
    QString browserText;
};
// quill-plaza://auth with an "error" that has a value: that text ("Google sign-in did not finish.
// Try again." when nothing readable is left of it). Otherwise the first "code", when it is a
// code as the service issues it (printable ASCII without spaces, at most 2048 characters);
// without one "Sign-in expired. Start again.". Another address: "Sign-in returned an unexpected
// address.".
PlazaSignInCallback plazaReadSignInCallback(const QUrl& url);

// What a callback address tells a waiting Google connection of `service` ("mail" or "calendar").
struct PlazaGoogleCallback {
    // The address says `service` was connected (the service is then asked whether it was).
    bool confirms = false;
    // Otherwise the text to show as the browser's.
    QString browserText;
};
// quill-plaza://google-connected with an "error" that has a value: that text ("Google connection
// did not finish. Try again." when nothing readable is left). Otherwise it confirms when its first
// "service" item is `service`, else "Google connection was not confirmed. Try again.". Another
// address: "Google returned an unexpected address.".
PlazaGoogleCallback plazaReadGoogleCallback(const QUrl& url, const QString& service);

// Text a callback carries, as it is shown: plain, on one line, at most 200 characters (then cut
// with "…"); control and format characters become spaces.
QString plazaCallbackText(const QString& text);
