#include "app/message_notifications.h"

#include "platform/platform.h"

#include <QGuiApplication>
#include <QUuid>

QString PlazaNotifications::unreadBody(qint64 unread) {
    if (unread == 1) return QStringLiteral("1 unread message");
    return QString::number(unread) + QStringLiteral(" unread messages");
}

void PlazaNotifications::changed(PlazaNotifier& notifier, const QString& room, qint64 unread) {
    changed(notifier, room, unread, QGuiApplication::applicationState() == Qt::ApplicationActive);
}

void PlazaNotifications::changed(PlazaNotifier& notifier, const QString& room, qint64 unread, bool applicationActive) {
    if (unread <= 0 || applicationActive) return;
    PlazaNotifier::Note note;
    // The room name is the service's text; the notifier shows title and body as plain text.
    note.title = QStringLiteral("New message in ") + room;
    note.body = unreadBody(unread);
    note.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        notifier.notify(note);
    } catch (...) {
        // A note that cannot be shown is dropped: nothing is shown, logged or retried.
    }
}
