// Desktop notifications for new team-chat messages while the client is in the background.
// The root view's unread refresh decides which rooms grew and calls changed() for each.
#pragma once

#include <QString>

class PlazaNotifier;

namespace PlazaNotifications {
// Posts "New message in <room>" with the unread count when the count is positive and the
// application is not the active one. Every note has a fresh identifier, so notes of one room
// pile up instead of replacing each other. Never fails; a refused note is simply not shown.
void changed(PlazaNotifier& notifier, const QString& room, qint64 unread);
// The same with the application's active state given (tests, callers that know it).
void changed(PlazaNotifier& notifier, const QString& room, qint64 unread, bool applicationActive);

// "1 unread message", "3 unread messages".
QString unreadBody(qint64 unread);
}  // namespace PlazaNotifications
