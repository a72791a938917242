// Opens links with the desktop's default handler (xdg-open through QDesktopServices).
#pragma once

#include "platform/platform.h"

class PlazaDesktopUrlOpener : public PlazaUrlOpener {
public:
    // Only these kinds of links leave the client: web pages, mail, phone and text links, local
    // files and folders, and 1Password links (the support board's saved access links). Anything
    // else (other applications' schemes, script links) is refused.
    static bool isAllowed(const QUrl& url);
    // The link as it leaves the client: a mail link loses any parameter that would attach a
    // file ("attach", "attachment" and the like), so a link cannot send local files away
    // behind the user's back. Other links are returned as they are.
    static QUrl withoutAttachments(const QUrl& url);
    // Whether the desktop names an application for links of this scheme (xdg-mime's default
    // handler); true when that cannot be asked. Web pages and files always have one.
    static bool hasHandler(const QString& scheme);
    // False when the link is refused or no application takes links of its kind.
    bool open(const QUrl& url) override;
};
