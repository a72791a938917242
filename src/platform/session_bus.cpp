#include "platform/session_bus.h"

#include <QDBusConnection>
#include <QThreadPool>

void plazaConnectSessionBusAhead() {
    // The connection Qt keeps for the session bus is made once, whichever thread asks first;
    // a later caller waits for the one under way. The pool is drained when the application ends.
    QThreadPool::globalInstance()->start([] { (void)QDBusConnection::sessionBus(); });
}
