/*
 * Turns team and account calls into one JSON request each through PlazaAPI::request, whose
 * template argument names the record the reply becomes. The functions keep no state of their own;
 * failures reach the awaiting caller as exceptions. Renaming one's own account is the exception in
 * shape: it goes on to refresh the session held by the PlazaAPI object, and patches that session
 * by hand when the refresh fails.
 */
#include "api/team.h"

#include "api/verbs.h"

namespace {

// After an accepted rename whose session read failed: the published session shows the saved
// name until the next read.
void applySavedName(PlazaAPI& api, const QString& name) {
    // With no session there is nothing to rename and nothing is published. The edit is made on a
    // local value, so it takes effect only through setSession.
    if (std::optional<PlazaSession> session = api.session()) {
        session->name = name;
        api.setSession(std::move(session));
    }
}

}  // namespace

QCoro::Task<PlazaCreatedID> createTeamMember(PlazaAPI& api, QString name, QString email, QString role,
                                             QList<QString> apps) {
    const bool member = role == QLatin1String("member");
    // The comparison is exact: "Admin" or an empty role throws here, before any request is built.
    if (!member && role != QLatin1String("admin")) throw PlazaAPIError::invalidResponse();
    QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("email"), email}, {QStringLiteral("role"), role}};
    // A member with no apps still sends an empty array; for an admin the apps argument is dropped.
    if (member) body.insert(QStringLiteral("apps"), QJsonArray::fromStringList(apps));
    const QString path = QStringLiteral("/api/team");
    co_return co_await api.request<PlazaCreatedID>(path, plaza::verb::post, body);
}

QCoro::Task<void> renameMyAccount(PlazaAPI& api, QString name) {
    const QString path = QStringLiteral("/api/team/me");
    const QJsonObject body{{QStringLiteral("name"), name}};
    // A failure here leaves before the try block, so the session stays as it was. The fallbacks
    // below use the name from this reply, not the argument.
    const PlazaAccountNameChanged changed = co_await api.request<PlazaAccountNameChanged>(path, plaza::verb::patch, body);
    // The rename is done once the service has accepted it. A failing session read must not
    // report it as failed (a retry would rename again); only a lost session or a cancellation
    // still ends the call with that failure.
    try {
        co_await api.refreshSession();
    } catch (const PlazaAPIError& e) {
        if (e.kind() == PlazaAPIError::Kind::signedOut) throw;
        applySavedName(api, changed.name);
    } catch (const PlazaNetworkError& e) {
        if (e.isCancellation()) throw;
        applySavedName(api, changed.name);
    } catch (const NativeAuthError&) {
        applySavedName(api, changed.name);
    }
}

QCoro::Task<void> updateTeamAccess(PlazaAPI& api, QString id, std::optional<QList<QString>> apps) {
    // Three inputs stay distinct on the wire: no list gives null, an empty list gives [], and a
    // filled list gives its strings. The key itself is always sent.
    const QJsonValue value = apps ? QJsonValue(QJsonArray::fromStringList(*apps)) : QJsonValue(QJsonValue::Null);
    const QString path = QStringLiteral("/api/team/") + PlazaAPI::urlPiece(id) + QStringLiteral("/access");
    const QJsonObject body{{QStringLiteral("apps"), value}};
    co_await api.request<PlazaTeamAccessChanged>(path, plaza::verb::patch, body);
}

QCoro::Task<QList<PlazaTeammate>> teammates(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/team");
    co_return co_await api.request<QList<PlazaTeammate>>(path, plaza::verb::get);
}

QCoro::Task<PlazaSessionsEnded> endOtherSessions(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/team/me/sessions");
    co_return co_await api.request<PlazaSessionsEnded>(path, plaza::verb::del, QJsonObject());
}

QCoro::Task<PlazaAccount> myAccount(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/team/me");
    co_return co_await api.request<PlazaAccount>(path, plaza::verb::get);
}

QCoro::Task<PlazaTeamOverview> teamOverview(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/team/overview");
    co_return co_await api.request<PlazaTeamOverview>(path, plaza::verb::get);
}

QCoro::Task<void> updateTeamMember(PlazaAPI& api, QString id, QString name, QString role, bool active) {
    const QString path = QStringLiteral("/api/team/") + PlazaAPI::urlPiece(id);
    // All three fields go out on every call, so a caller changing one must pass the present values
    // of the others.
    const QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("role"), role}, {QStringLiteral("active"), active}};
    co_await api.request<PlazaOK>(path, plaza::verb::patch, body);
}
