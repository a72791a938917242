// Opens links with the desktop's default handler (xdg-open through QDesktopServices).
#pragma once

#include "platform/platform.h"

class PlazaDesktopUrlOpener : public PlazaUrlOpener {
public:
    // Only these kinds of links leave the client: web pages, mail, phone and text links, and
    // local files and folders. Anything else (other applications' schemes, script links) is
    // refused.
    static bool isAllowed(const QUrl& url);
    bool open(const QUrl& url) override;
};
