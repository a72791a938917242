/*
 * Sends calls, texts and web links to two openers picked once, at construction: test openers
 * first, then those passed in, then desktop ones made on first use and shared.
 */
#include "calls/calls_links.h"

#include "crm/dialer.h"
#include "platform/app_opener.h"
#include "platform/url_opener.h"

namespace {
PlazaUrlOpener* g_testUrls = nullptr;
PlazaAppOpener* g_testApps = nullptr;

PlazaUrlOpener& desktopUrls() {
    static PlazaDesktopUrlOpener opener;
    return opener;
}
PlazaAppOpener& desktopApps() {
    static PlazaDesktopAppOpener opener;
    return opener;
}
}  // namespace

NativeCallsLinks::NativeCallsLinks(PlazaUrlOpener* urls, PlazaAppOpener* apps)
    : m_urls(g_testUrls ? g_testUrls : urls ? urls : &desktopUrls()),
      m_apps(g_testApps ? g_testApps : apps ? apps : &desktopApps()) {}

// The pointers are kept, not owned, so they must outlive each object built while they are set;
// null restores the normal choice.
void NativeCallsLinks::setTestOpeners(PlazaUrlOpener* urls, PlazaAppOpener* apps) {
    g_testUrls = urls;
    g_testApps = apps;
}

void NativeCallsLinks::call(const QString& phone) const { NativeDialer::call(phone, *m_urls, *m_apps); }

bool NativeCallsLinks::text(const QString& phone) const {
    // Nothing to send counts as success, so the caller shows no missing-application message.
    if (!NativeDialer::hasNumber(phone)) return true;
    if (auto link = NativeDialer::url(QStringLiteral("sms"), phone)) return m_urls->open(*link);
    return true;
}

void NativeCallsLinks::newMeeting() const { m_urls->open(NativeDialer::meetURL()); }

void NativeCallsLinks::open(const QUrl& url) const { m_urls->open(url); }
