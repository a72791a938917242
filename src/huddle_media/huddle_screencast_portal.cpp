/*
 * Drives the desktop's ScreenCast portal over D-Bus, step by step, until a PipeWire descriptor and
 * node are ready or an error text is. Each answer starts the next step: read the properties,
 * create a session, select sources, start the stream, open the remote. The three middle steps are
 * answered by a Response signal and share one request path and one continuation, so only one of
 * them can be pending. A generation number, raised whenever a session is ended, makes late replies
 * to an earlier run fall away.
 */
#include "huddle_media/huddle_screencast_portal.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// Source types and cursor modes of the ScreenCast interface.
constexpr uint kMonitor = 1, kWindow = 2;
constexpr uint kCursorEmbedded = 2;

QString dbusFailure(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return QStringLiteral("this desktop offers no screen sharing (no desktop portal for it is running)");
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return QStringLiteral("the desktop portal did not answer");
    default:
        return QStringLiteral("the desktop portal reported an error: ") + error.message();
    }
}

// The fallback covers a missing or non-numeric value. A 0 that the portal did send stays 0.
uint toUInt(const QVariant& v, uint fallback = 0) {
    bool ok = false;
    const uint n = v.toUInt(&ok);
    return ok ? n : fallback;
}

// Whether a value inside a{sv} is a structure or array of exactly this D-Bus type: those arrive
// as a QDBusArgument still to be read (plain values come as themselves).
bool hasSignature(const QVariant& v, QLatin1String signature) {
    return v.userType() == qMetaTypeId<QDBusArgument>() && v.value<QDBusArgument>().currentSignature() == signature;
}

bool validObjectPath(const QString& path) {
    // QDBusObjectPath drops a malformed path and becomes empty, so the comparison fails for text
    // that is no object path.
    return !path.isEmpty() && QDBusObjectPath(path).path() == path;
}

}  // namespace

HuddleScreenCastPortal::HuddleScreenCastPortal(QDBusConnection bus, QString service, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_service(std::move(service)) {}

HuddleScreenCastPortal::~HuddleScreenCastPortal() {
    // Dropping the callback first keeps close() from calling into the owner during destruction,
    // while the portal is still told to end the session.
    m_done = {};
    close();
}

// Works out where the portal will put its request object, so the signal can be watched before the
// call. Sender ":1.42" with token "plaza_1_0000abcd" gives
// "/org/freedesktop/portal/desktop/request/1_42/plaza_1_0000abcd".
QString HuddleScreenCastPortal::requestPath(const QString& sender, const QString& token) {
    QString name = sender;
    if (name.startsWith(QLatin1Char(':'))) name.remove(0, 1);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPath + QStringLiteral("/request/") + name + QLatin1Char('/') + token;
}

QString HuddleScreenCastPortal::newToken() {
    static quint64 counter = 0;
    // The counter keeps tokens distinct within the process. Only letters, digits and underscores
    // appear, as the token becomes part of an object path.
    return QStringLiteral("plaza_%1_%2").arg(++counter).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

void HuddleScreenCastPortal::start(const QString& parentWindow, Done done) {
    // Must come before the new callback is stored: a start still under way gets its own callback
    // called with an error here.
    close();
    m_done = std::move(done);
    m_parentWindow = parentWindow;
    // Without a bus name no request path can be built. The callback then runs before start()
    // returns.
    if (!m_bus.isConnected() || m_bus.baseService().isEmpty())
        return fail(QStringLiteral("there is no desktop session bus to reach the desktop portal"));
    readProperties();
}

// The interface's version, source types and cursor modes; a portal without them still shares
// monitors and windows with its default cursor.
void HuddleScreenCastPortal::readProperties() {
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call.setArguments({kScreenCast});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation) return;
        const QDBusPendingReply<QVariantMap> reply = *watcher;
        if (reply.isError()) return fail(dbusFailure(reply.error()));
        const QVariantMap props = reply.value();
        // Without this property both kinds are assumed (1 | 2 = 3). Without the next one the modes
        // are 0, and selectSources() then sends no cursor mode.
        m_sourceTypes = toUInt(props.value(QStringLiteral("AvailableSourceTypes")), kMonitor | kWindow);
        m_cursorModes = toUInt(props.value(QStringLiteral("AvailableCursorModes")));
        createSession();
    });
}

void HuddleScreenCastPortal::createSession() {
    const QVariantMap options{{QStringLiteral("session_handle_token"), newToken()}};
    request(QStringLiteral("CreateSession"), {}, options, [this](const QVariantMap& results) {
        // The handle comes as a string (an object path in some versions).
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        const QString path =
            handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
        if (!validObjectPath(path)) return fail(QStringLiteral("the desktop portal opened no sharing session"));
        m_session = path;
        // Watched from here on, so a session the desktop ends during the remaining steps is
        // noticed too.
        m_bus.connect(m_service, m_session, kSession, QStringLiteral("Closed"), this, SLOT(onSessionClosed(QDBusMessage)));
        selectSources();
    });
}

void HuddleScreenCastPortal::selectSources() {
    // Keeps only the two kinds handled here: 7 becomes 3, while 4 becomes 0 and falls back to
    // monitors.
    uint types = m_sourceTypes & (kMonitor | kWindow);
    if (types == 0) types = kMonitor;
    QVariantMap options{{QStringLiteral("types"), types}, {QStringLiteral("multiple"), false}};
    if (m_cursorModes & kCursorEmbedded) options.insert(QStringLiteral("cursor_mode"), kCursorEmbedded);
    request(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(m_session))}, options,
            [this](const QVariantMap&) { startStream(); });
}

void HuddleScreenCastPortal::startStream() {
    // The session must have its sources selected by now. The parent window goes along as text, and
    // request() adds the empty options as the last argument.
    request(QStringLiteral("Start"), {QVariant::fromValue(QDBusObjectPath(m_session)), m_parentWindow}, {},
            [this](const QVariantMap& results) {
                // streams: a(ua{sv}), one per chosen source; the first is shared.
                bool found = false;
                const QVariant list = results.value(QStringLiteral("streams"));
                if (hasSignature(list, QLatin1String("a(ua{sv})"))) {
                    // Const matters: on a const QDBusArgument the begin and end calls read, on a
                    // non-const one they write.
                    const QDBusArgument streams = list.value<QDBusArgument>();
                    streams.beginArray();
                    while (!streams.atEnd()) {
                        uint node = 0;
                        QVariantMap props;
                        streams.beginStructure();
                        streams >> node >> props;
                        streams.endStructure();
                        // Later entries are still read in full, which moves the argument on to the
                        // end of the array, but their values are dropped.
                        if (found) continue;
                        found = true;
                        m_nodeId = node;
                        const QVariant sizeValue = props.value(QStringLiteral("size"));
                        if (hasSignature(sizeValue, QLatin1String("(ii)"))) {
                            const QDBusArgument size = sizeValue.value<QDBusArgument>();
                            int w = 0, h = 0;
                            size.beginStructure();
                            size >> w >> h;
                            size.endStructure();
                            // A missing, zero or negative size leaves m_size as endSession() reset
                            // it, and the stream is still used.
                            if (w > 0 && h > 0) m_size = QSize(w, h);
                        }
                    }
                    streams.endArray();
                }
                if (!found) return fail(QStringLiteral("the desktop portal gave no screen or window to share"));
                openRemote();
            });
}

void HuddleScreenCastPortal::openRemote() {
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, kPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap()});
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation) return;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
        if (reply.isError()) return fail(dbusFailure(reply.error()));
        if (!reply.value().isValid()) return fail(QStringLiteral("the desktop portal opened no screen stream"));
        // Holding this object keeps the descriptor open. endSession() replaces it, which closes
        // the descriptor unless another copy exists.
        m_fd = reply.value();
        // An empty error means success. The callback is used up here, so a later end of the
        // session is reported by closed() instead.
        finish({});
    });
}

// Makes one portal call whose real result comes later, as a signal on a request object. `next`
// runs with the results only if the answer is 0; every other outcome goes to fail().
void HuddleScreenCastPortal::request(const QString& method, QVariantList args, QVariantMap options, Next next) {
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before the call: the answer may come before the call's own reply.
    watchRequest(requestPath(m_bus.baseService(), token));
    m_next = std::move(next);
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, kPath, kScreenCast, method);
    args.append(options);
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 generation = m_generation;
    // The signal may have been handled before this reply arrives. The path is then empty or
    // belongs to the next step's request, and the reply must not disturb that.
    const QString expected = m_requestPath;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation, expected] {
        watcher->deleteLater();
        if (generation != m_generation || m_requestPath != expected) return;
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) return fail(dbusFailure(reply.error()));
        // A portal older than the path rule names its own request object: follow it.
        const QString handle = reply.value().path();
        if (validObjectPath(handle) && handle != m_requestPath) watchRequest(handle);
    });
}

void HuddleScreenCastPortal::watchRequest(const QString& path) {
    // The old subscription goes first, as m_requestPath is the only record of what to disconnect.
    unwatchRequest();
    m_requestPath = path;
    m_bus.connect(m_service, path, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
}

void HuddleScreenCastPortal::unwatchRequest() {
    if (m_requestPath.isEmpty()) return;
    m_bus.disconnect(m_service, m_requestPath, kRequest, QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
    m_requestPath.clear();
}

void HuddleScreenCastPortal::onResponse(const QDBusMessage& message) {
    // Drops an answer for a request that has since been replaced or withdrawn.
    if (m_requestPath.isEmpty() || message.path() != m_requestPath) return;
    const QVariantList args = message.arguments();
    if (args.size() < 2 || !args.at(0).canConvert<uint>()) return fail(QStringLiteral("the desktop portal gave an unreadable answer"));
    const uint response = args.at(0).toUInt();
    const QVariantMap results = args.at(1).canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(args.at(1)) : args.at(1).toMap();
    // The path and the continuation are cleared before `next` runs, because `next` usually makes a
    // new request that sets both again. It also keeps fail() from sending Close to a request
    // already answered.
    unwatchRequest();
    Next next = std::exchange(m_next, {});
    if (response == 1) return fail(QStringLiteral("the choice of what to share was cancelled"));
    if (response != 0) return fail(QStringLiteral("the desktop did not allow sharing the screen"));
    if (next) next(results);
}

void HuddleScreenCastPortal::onSessionClosed(const QDBusMessage& message) {
    if (m_session.isEmpty() || message.path() != m_session) return;
    // Both states are read before endSession() wipes them. The portal is not told, since it closed
    // the session itself.
    const bool running = active();
    const bool starting = static_cast<bool>(m_done);
    endSession(false);
    // During a start the callback gets the news; once the stream runs, the closed() signal does.
    if (starting) return finish(QStringLiteral("the desktop ended the sharing session"));
    if (running) emit closed();
}

void HuddleScreenCastPortal::fail(const QString& error) {
    // Cleaned up before the callback runs, so the callback may call start() again without its new
    // session being torn down.
    endSession(true);
    finish(error);
}

void HuddleScreenCastPortal::finish(const QString& error) {
    // Emptied before the call, so it runs at most once and a callback that starts again can store
    // a new one.
    if (Done done = std::exchange(m_done, {})) done(error);
}

void HuddleScreenCastPortal::endSession(bool tellPortal) {
    // Replies still on their way carry the old number and are ignored when they come.
    ++m_generation;
    m_next = {};
    if (!m_requestPath.isEmpty()) {
        // A dialog still open on the desktop is withdrawn.
        if (tellPortal)
            m_bus.asyncCall(QDBusMessage::createMethodCall(m_service, m_requestPath, kRequest, QStringLiteral("Close")));
        unwatchRequest();
    }
    if (!m_session.isEmpty()) {
        // Disconnected before Close is sent, so ending the session from this side does not come
        // back as closed().
        m_bus.disconnect(m_service, m_session, kSession, QStringLiteral("Closed"), this, SLOT(onSessionClosed(QDBusMessage)));
        if (tellPortal) m_bus.asyncCall(QDBusMessage::createMethodCall(m_service, m_session, kSession, QStringLiteral("Close")));
        m_session.clear();
    }
    m_fd = QDBusUnixFileDescriptor();
    m_nodeId = 0;
    m_size = QSize();
}

// May be called at any time, also with nothing open. It emits no closed(); only a start still
// under way hears of it, through its callback.
void HuddleScreenCastPortal::close() {
    const bool starting = static_cast<bool>(m_done);
    endSession(true);
    if (starting) finish(QStringLiteral("sharing was stopped before it started"));
}
