// Opens a link with one named desktop application (by its desktop entry id, such as
// "justcall.desktop") when it is installed. The dialer uses it to hand calls to the phone
// application; everything else opens links through PlazaUrlOpener.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class PlazaAppOpener {
public:
    virtual ~PlazaAppOpener() = default;
    virtual bool isInstalled(const QString& desktopID) const = 0;
    // True when the application was started with the link.
    virtual bool openWith(const QString& desktopID, const QUrl& url) = 0;
};

// The XDG implementation: finds the desktop entry in the applications folders and starts its
// Exec line with the link in place of its %u/%U/%f/%F field code.
class PlazaDesktopAppOpener : public PlazaAppOpener {
public:
    bool isInstalled(const QString& desktopID) const override;
    bool openWith(const QString& desktopID, const QUrl& url) override;
    // The program and arguments of an Exec line with `url` put in; empty when the line is unusable.
    static QStringList command(const QString& exec, const QUrl& url);
};

class FakeAppOpener : public PlazaAppOpener {
public:
    bool isInstalled(const QString& desktopID) const override { return installed.contains(desktopID); }
    bool openWith(const QString& desktopID, const QUrl& url) override {
        opened.append({desktopID, url});
        return true;
    }
    QStringList installed;
    QList<QPair<QString, QUrl>> opened;
};
