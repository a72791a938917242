// Where the calls page sends its links: calls to the phone application (else the default
// "tel" handler), text links and meeting pages to the desktop's default handler.
#pragma once

#include <QString>
#include <QUrl>

class PlazaUrlOpener;
class PlazaAppOpener;

class NativeCallsLinks {
public:
    // Null openers: the desktop's own.
    explicit NativeCallsLinks(PlazaUrlOpener* urls = nullptr, PlazaAppOpener* apps = nullptr);
    // Rings the phone through the phone application; nothing without a number character.
    void call(const QString& phone) const;
    // The "sms" link of the phone with the default handler; nothing without a link. False when
    // no application took the link.
    bool text(const QString& phone) const;
    // The video meeting service's new-meeting page.
    void newMeeting() const;
    void open(const QUrl& url) const;

    // Tests: every calls page made afterwards uses these openers.
    static void setTestOpeners(PlazaUrlOpener* urls, PlazaAppOpener* apps);

private:
    PlazaUrlOpener* m_urls;
    PlazaAppOpener* m_apps;
};
