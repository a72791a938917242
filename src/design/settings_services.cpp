#include "design/settings_services.h"

#include "api/errors.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

PlazaAlertPermission PlazaAlertPermission::desktop() {
    PlazaAlertPermission permission;
    permission.status = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface() &&
            bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value())
            return PlazaAlertStatus::authorized;
        return PlazaAlertStatus::denied;
    };
    // The freedesktop notification service has no permission prompt.
    permission.request = [] {};
    return permission;
}

namespace plaza::settings {

Failure classify(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        if (e.kind() == PlazaAPIError::Kind::signedOut) return {Failure::Kind::signedOut, {}};
        return {Failure::Kind::failed, e.description()};
    } catch (const PlazaNetworkError& e) {
        if (e.isCancellation()) return {Failure::Kind::cancelled, {}};
        return {Failure::Kind::failed, e.description()};
    } catch (const PlazaCancelled&) {
        return {Failure::Kind::cancelled, {}};
    } catch (const NativeAuthError& e) {
        return {Failure::Kind::failed, e.description()};
    } catch (...) {
        return {Failure::Kind::failed, QStringLiteral("Something went wrong. Try again.")};
    }
}

}  // namespace plaza::settings
