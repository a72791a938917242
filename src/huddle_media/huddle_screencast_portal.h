// Screen sharing through the desktop portal (org.freedesktop.portal.ScreenCast), the way a
// Wayland session lets an application capture the screen: the desktop asks the user what to
// share, and hands back a PipeWire remote and the node of the chosen stream.
//
// The flow: CreateSession, SelectSources (a monitor or a window, one of them, the pointer drawn
// into the picture where the desktop offers it), Start (the desktop's own dialog), then
// OpenPipeWireRemote. Each of the first three is answered later by a Request::Response signal on
// a request object whose path follows from this connection's unique name and the handle token;
// it is subscribed before the call is made, so an early answer is not missed.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>

class QDBusMessage;

class HuddleScreenCastPortal : public QObject {
    Q_OBJECT
public:
    static QString defaultService() { return QStringLiteral("org.freedesktop.portal.Desktop"); }

    // `service`: the bus name the portal is reached at (a test runs its own).
    explicit HuddleScreenCastPortal(QDBusConnection bus = QDBusConnection::sessionBus(), QString service = defaultService(),
                                    QObject* parent = nullptr);
    // Ends the session (without calling a pending `done`).
    ~HuddleScreenCastPortal() override;

    // `done(error)`: exactly once, on the main thread, error empty when a stream is ready (see
    // fd() and nodeId()). May be called before start() returns. `parentWindow` is the portal's
    // parent window handle ("x11:<id>", "wayland:<handle>" or empty).
    using Done = std::function<void(QString error)>;
    void start(const QString& parentWindow, Done done);

    // The PipeWire remote (owned here, open until close()) and the chosen stream; -1 and 0
    // until start() succeeded.
    int fd() const { return m_fd.isValid() ? m_fd.fileDescriptor() : -1; }
    quint32 nodeId() const { return m_nodeId; }
    // The stream's size as the desktop reports it; empty when it does not.
    QSize streamSize() const { return m_size; }
    bool active() const { return m_fd.isValid(); }

    // Ends the session and closes the remote. A start still waiting for the user ends with an
    // error. Does nothing when nothing runs.
    void close();

    // The object path of a request with `token` from a connection whose unique name is `sender`.
    static QString requestPath(const QString& sender, const QString& token);

signals:
    // The desktop ended a running session on its own (the user stopped sharing there).
    void closed();

private slots:
    void onResponse(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);

private:
    using Next = std::function<void(const QVariantMap& results)>;
    void readProperties();
    void createSession();
    void selectSources();
    void startStream();
    void openRemote();
    // Calls a ScreenCast method answered through a request object; `next` gets the results of a
    // successful answer.
    void request(const QString& method, QVariantList args, QVariantMap options, Next next);
    void finish(const QString& error);
    void fail(const QString& error);
    void watchRequest(const QString& path);
    void unwatchRequest();
    void endSession(bool tellPortal);
    QString newToken();

    QDBusConnection m_bus;
    QString m_service;
    QString m_parentWindow;
    Done m_done;
    quint64 m_generation = 0;
    QString m_requestPath;  // the request whose answer is awaited
    Next m_next;
    QString m_session;      // the session's object path once created
    uint m_sourceTypes = 0;
    uint m_cursorModes = 0;
    QDBusUnixFileDescriptor m_fd;
    quint32 m_nodeId = 0;
    QSize m_size;
};
