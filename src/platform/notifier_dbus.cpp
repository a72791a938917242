/*
 * Sends notes to the notification server without blocking. The first note triggers one
 * capabilities query and waits in a queue; its answer settles whether bodies are escaped and
 * releases the queue, after which notes go straight to send(). Server ids from the replies are
 * kept by identifier, so a later note can replace an earlier one.
 */
#include "platform/notifier_dbus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

PlazaDBusNotifier::PlazaDBusNotifier(QObject* parent) : QObject(parent) {}

PlazaDBusNotifier::PlazaDBusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

QDBusConnection& PlazaDBusNotifier::bus() {
    if (!m_bus) m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

void PlazaDBusNotifier::notify(const Note& note) {
    if (!bus().isConnected()) return;
    if (m_markup == Markup::yes || m_markup == Markup::no) {
        send(note);
        return;
    }
    // Queued before the state check, so notes that arrive while the query is running are kept and
    // go out in order.
    m_waiting.append(note);
    if (m_markup == Markup::asking) return;
    // Servers that understand markup would read "<" and "&" of message text as markup; ask
    // once which kind this one is, so text is escaped exactly when it must be.
    m_markup = Markup::asking;
    const QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                             QLatin1String(service), QStringLiteral("GetCapabilities"));
    // The watcher is a child of this object, which is also the connection's context, so no reply
    // reaches a destroyed notifier.
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            // No server: forget the notes, ask again next time.
            m_markup = Markup::unknown;
            m_waiting.clear();
            return;
        }
        // Must be settled before the queue is sent, because send() reads it to choose the
        // escaping.
        m_markup = reply.value().contains(QStringLiteral("body-markup")) ? Markup::yes : Markup::no;
        const QList<Note> waiting = std::exchange(m_waiting, {});
        for (const Note& n : waiting) send(n);
    });
}

void PlazaDBusNotifier::send(const Note& note) {
    const QString body = m_markup == Markup::yes ? note.body.toHtmlEscaped() : note.body;
    // Zero asks the server for a new notification. If it answered 7 for an identifier, the next
    // note with that identifier passes 7 and takes its place.
    const uint replaces = note.identifier.isEmpty() ? 0u : m_ids.value(note.identifier, 0u);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quill-plaza"));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                                       QLatin1String(service), QStringLiteral("Notify"));
    // Order and types must match the Notify signature, hence the explicit qint32; -1 leaves the
    // display time to the server.
    call << QStringLiteral("Quill Plaza") << replaces << QStringLiteral("quill-plaza") << note.title << body
         << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
    const QString identifier = note.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) return;
        // Stored after each success, as the server may answer with a different id than the one
        // passed.
        if (!identifier.isEmpty()) m_ids.insert(identifier, reply.value());
        emit delivered(identifier, reply.value());
    });
}
