/*
 * Answers whether desktop alerts can be shown, sorts a thrown error into the outcomes a settings
 * pane distinguishes, and describes an appearance choice as a write that can be held while its
 * result is unknown. Nothing here keeps state: the alert status is read from the session bus at
 * every call, and the other functions depend only on their arguments.
 */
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
    // The one reading of "it may have happened": a lost or unreadable answer, any 5xx.
    if (plazaMayHaveHappened(error)) return {Failure::Kind::unclear, errorDescription(error)};
    // Rethrowing is the way to get at the type behind an exception_ptr. The unclear case has to be
    // settled first, or such an error would end below as plainly failed. Signed out and cancelled
    // carry no text, so a caller that needs a message must supply its own.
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

QString appearanceList() { return QStringLiteral("account.appearance"); }

PlazaWrite appearanceWrite(const QString& account, const QString& field, const QString& value) {
    QString what;
    // Any field other than these two is worded as the text size.
    if (field == QLatin1String("background")) what = QStringLiteral("appearance");
    else if (field == QLatin1String("accent")) what = QStringLiteral("accent colour");
    else what = QStringLiteral("text size");
    PlazaWrite w;
    // The value is part of the key, so two choices for one field are separate writes:
    // ".../accent/a" and ".../accent/b" do not collide.
    w.key = QStringLiteral("account.appearance/") + account + u'/' + field + u'/' + value;
    w.shows = PlazaWrite::Shows::set;
    w.list = appearanceList();
    w.record = account;
    w.match = QJsonObject{{field, value}};
    w.notice = QStringLiteral("Your ") + what + QStringLiteral(" may have been saved: Plaza's answer was lost. It shows here "
                                                                "once your account has been read again.");
    w.missed = QStringLiteral("Your ") + what + QStringLiteral(" was not saved. Choose it again.");
    return w;
}

}  // namespace plaza::settings
