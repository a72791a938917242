// Desktop notifications through org.freedesktop.Notifications on the session bus. Every call
// is asynchronous and nothing fails when there is no bus or no notification server.
#pragma once

#include "platform/platform.h"

#include <QDBusConnection>
#include <QHash>
#include <optional>

class PlazaDBusNotifier : public QObject, public PlazaNotifier {
    Q_OBJECT
public:
    // Uses the session bus, connected on first use.
    explicit PlazaDBusNotifier(QObject* parent = nullptr);
    // Uses the given connection (tests pass a private or a disconnected one).
    explicit PlazaDBusNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    void notify(const Note& note) override;

    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

signals:
    // The server accepted a note (its server id); for tests and diagnostics of the caller.
    void delivered(const QString& identifier, uint serverId);

private:
    QDBusConnection& bus();
    void send(const Note& note);

    std::optional<QDBusConnection> m_bus;
    QHash<QString, uint> m_ids;       // note identifier -> server id, so a newer note replaces it
    enum class Markup { unknown, asking, yes, no } m_markup = Markup::unknown;
    QList<Note> m_waiting;            // notes sent once the server's capabilities are known
};
