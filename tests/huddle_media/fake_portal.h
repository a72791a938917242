// A stand-in for the desktop portal's ScreenCast interface on the session bus, on a connection of
// its own under a test bus name. Like the real portal it answers each request with a
// Request::Response signal on the path made from the caller's unique name and handle token, and
// it sends that answer before the method's own reply, so a client that subscribes late misses it.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <unistd.h>

struct FakePortalSize {
    int width = 0, height = 0;
};
Q_DECLARE_METATYPE(FakePortalSize)
inline QDBusArgument& operator<<(QDBusArgument& a, const FakePortalSize& s) {
    a.beginStructure();
    a << s.width << s.height;
    a.endStructure();
    return a;
}
inline const QDBusArgument& operator>>(const QDBusArgument& a, FakePortalSize& s) {
    a.beginStructure();
    a >> s.width >> s.height;
    a.endStructure();
    return a;
}

struct FakePortalStream {
    uint node = 0;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakePortalStream)
inline QDBusArgument& operator<<(QDBusArgument& a, const FakePortalStream& s) {
    a.beginStructure();
    a << s.node << s.properties;
    a.endStructure();
    return a;
}
inline const QDBusArgument& operator>>(const QDBusArgument& a, FakePortalStream& s) {
    a.beginStructure();
    a >> s.node >> s.properties;
    a.endStructure();
    return a;
}

// Session.Close and Request.Close on any session or request path: recorded, answered empty.
class FakePortalCloser : public QDBusVirtualObject {
public:
    QStringList* closed = nullptr;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Close")) return false;
        closed->append(message.interface() + QLatin1Char(' ') + message.path());
        connection.send(message.createReply());
        return true;
    }
};

class FakeScreenCastPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint AvailableSourceTypes READ availableSourceTypes)
    Q_PROPERTY(uint AvailableCursorModes READ availableCursorModes)
    Q_PROPERTY(uint version READ version)

public:
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

    uint sourceTypes = 1 | 2 | 4;
    uint cursorModes = 1 | 2 | 4;
    // The user's answer to the dialog at Start: 0 shares, 1 cancels, 2 fails; -1 keeps it open.
    int startResponse = 0;
    QList<FakePortalStream> streams;

    QStringList calls;            // method names in order
    QVariantMap selectOptions;    // options of the last SelectSources
    QString startParent;
    QString session;              // the last session's path
    QString pendingRequest;       // the request of a dialog kept open
    QStringList closed;           // "<interface> <path>" of every Close
    int pipe[2] = {-1, -1};       // the "PipeWire remote": the client gets the read end

    explicit FakeScreenCastPortal(const QString& busName)
        : m_name(QStringLiteral("fake-portal-") + busName),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name)),
          m_service(busName) {
        qDBusRegisterMetaType<FakePortalSize>();
        qDBusRegisterMetaType<FakePortalStream>();
        qDBusRegisterMetaType<QList<FakePortalStream>>();
        streams = {{42, {{QStringLiteral("size"), QVariant::fromValue(FakePortalSize{1920, 1080})},
                         {QStringLiteral("source_type"), 1u}}}};
        m_closer.closed = &closed;
        if (::pipe(pipe) != 0) pipe[0] = pipe[1] = -1;
        m_ok = m_bus.isConnected() &&
               m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
               m_bus.registerVirtualObject(kPath + QStringLiteral("/session"), &m_closer, QDBusConnection::SubPath) &&
               m_bus.registerVirtualObject(kPath + QStringLiteral("/request"), &m_closer, QDBusConnection::SubPath) &&
               m_bus.registerService(busName);
    }
    ~FakeScreenCastPortal() override {
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(kPath, QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(m_name);
        for (int fd : pipe)
            if (fd >= 0) ::close(fd);
    }
    bool ok() const { return m_ok; }

    uint availableSourceTypes() const { return sourceTypes; }
    uint availableCursorModes() const { return cursorModes; }
    uint version() const { return 4; }

    // The desktop ends the session (the user pressed its "stop sharing").
    void closeSession() {
        QDBusMessage closedSignal =
            QDBusMessage::createSignal(session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
        closedSignal << QVariantMap();
        m_bus.send(closedSignal);
    }
    // Answers the dialog kept open.
    void answer(uint response, const QVariantMap& results = {}) { respond(pendingRequest, response, results); }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options) {
        calls.append(QStringLiteral("CreateSession"));
        session = kPath + QStringLiteral("/session/") + callerPart() + QLatin1Char('/') +
                  options.value(QStringLiteral("session_handle_token")).toString();
        return respond(requestOf(options), 0, {{QStringLiteral("session_handle"), session}});
    }
    QDBusObjectPath SelectSources(const QDBusObjectPath& handle, const QVariantMap& options) {
        calls.append(QStringLiteral("SelectSources"));
        selectOptions = options;
        return respond(requestOf(options), handle.path() == session ? 0 : 2, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath& handle, const QString& parent, const QVariantMap& options) {
        calls.append(QStringLiteral("Start"));
        startParent = parent;
        const QString path = requestOf(options);
        if (startResponse < 0 || handle.path() != session) {
            pendingRequest = path;
            return QDBusObjectPath(path);
        }
        QVariantMap results;
        if (startResponse == 0) results.insert(QStringLiteral("streams"), QVariant::fromValue(streams));
        return respond(path, uint(startResponse), results);
    }
    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath& handle, const QVariantMap&) {
        calls.append(QStringLiteral("OpenPipeWireRemote"));
        if (handle.path() != session) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not this caller's session"));
            return {};
        }
        return QDBusUnixFileDescriptor(pipe[0]);
    }

private:
    // The caller's unique name as the request and session paths carry it: ":1.42" -> "1_42".
    QString callerPart() const { return message().service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')); }
    QString requestOf(const QVariantMap& options) const {
        return kPath + QStringLiteral("/request/") + callerPart() + QLatin1Char('/') +
               options.value(QStringLiteral("handle_token")).toString();
    }
    QDBusObjectPath respond(const QString& path, uint response, const QVariantMap& results) {
        QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        m_bus.send(signal);
        return QDBusObjectPath(path);
    }

    QString m_name;
    QDBusConnection m_bus;
    QString m_service;
    FakePortalCloser m_closer;
    bool m_ok = false;
};
