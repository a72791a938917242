// The desktop services the client uses, each behind a small interface so tests can use
// fakes (see platform/fakes.h) and the Linux implementations stay in one place.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <optional>

// Secret storage (the Secret Service keyring on Linux).
class PlazaKeyring {
public:
    enum class Result { ok, notFound, failed };
    virtual ~PlazaKeyring() = default;
    // None when there is no item or the keyring does not answer.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) = 0;
    // The same, telling a missing item (notFound) from a keyring that did not answer (failed).
    struct Read {
        Result result = Result::failed;
        std::optional<QByteArray> data;
    };
    virtual QCoro::Task<Read> readItem(QString service, QString account) {
        std::optional<QByteArray> data = co_await read(std::move(service), std::move(account));
        co_return Read{data ? Result::ok : Result::failed, std::move(data)};
    }
    virtual QCoro::Task<Result> write(QString service, QString account, QByteArray data) = 0;
    // Deleting a missing item is not an error.
    virtual QCoro::Task<Result> remove(QString service, QString account) = 0;
};

// Opens a link in the default browser or handler (http(s), mailto:, tel:, file folders).
class PlazaUrlOpener {
public:
    virtual ~PlazaUrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

// Desktop notifications.
class PlazaNotifier {
public:
    struct Note {
        QString title;
        QString body;
        QString identifier;  // lets a later note replace an earlier one of the same key
    };
    virtual ~PlazaNotifier() = default;
    virtual void requestPermission() {}
    virtual void notify(const Note& note) = 0;
};

// The unread count on the application's taskbar entry. An empty label clears it.
class PlazaBadge {
public:
    virtual ~PlazaBadge() = default;
    virtual void setLabel(const QString& label) = 0;
    virtual QString label() const = 0;
};

// "Open at Login": the XDG autostart entry.
class PlazaAutostart {
public:
    virtual ~PlazaAutostart() = default;
    virtual bool isEnabled() const = 0;
    virtual bool setEnabled(bool enabled) = 0;
    // Why the last setEnabled() failed, in words for the user; empty after a success.
    virtual QString lastError() const { return {}; }
};

// One running client per user session. A second launch hands its quill-plaza:// address
// (or a plain "raise the window" request) to the first one and exits.
class PlazaSingleInstance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True when this process is the primary one and now listens for hand-offs.
    virtual bool becomePrimary() = 0;
    // Sends the address (may be empty: "show yourself") to the primary instance.
    virtual bool handOff(const QString& address) = 0;

    // How a launch goes on: as the primary client, done after handing its address to the
    // running one, or stopped because the running one did not take it (in time). A second
    // full client is never started beside a running one.
    enum class Launch { primary, handedOff, unanswered };
    Launch claim(const QString& address) {
        if (becomePrimary()) return Launch::primary;
        return handOff(address) ? Launch::handedOff : Launch::unanswered;
    }
signals:
    void addressReceived(const QString& address);
    void activationRequested();
};

// Everything the client needs from the desktop, owned by the application.
struct PlazaPlatform {
    PlazaKeyring& keyring;
    PlazaUrlOpener& urls;
    PlazaNotifier& notifier;
    PlazaBadge& badge;
    PlazaAutostart& autostart;
};
