#include "api/team.h"

#include "api/verbs.h"

namespace {

// Reads the session again after a rename (the shell's own session refresh).
QCoro::Task<void> refreshAfterRename(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/session");
    PlazaSession session = co_await api.request<PlazaSession>(path, plaza::verb::get);
    api.setSession(std::move(session));
}

}  // namespace

QCoro::Task<PlazaCreatedID> createTeamMember(PlazaAPI& api, QString name, QString email, QString role,
                                             QList<QString> apps) {
    const bool member = role == QLatin1String("member");
    if (!member && role != QLatin1String("admin")) throw PlazaAPIError::invalidResponse();
    QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("email"), email}, {QStringLiteral("role"), role}};
    if (member) body.insert(QStringLiteral("apps"), QJsonArray::fromStringList(apps));
    const QString path = QStringLiteral("/api/team");
    co_return co_await api.request<PlazaCreatedID>(path, plaza::verb::post, body);
}

QCoro::Task<void> renameMyAccount(PlazaAPI& api, QString name) {
    const QString path = QStringLiteral("/api/team/me");
    const QJsonObject body{{QStringLiteral("name"), name}};
    const PlazaAccountNameChanged changed = co_await api.request<PlazaAccountNameChanged>(path, plaza::verb::patch, body);
    try {
        co_await refreshAfterRename(api);
    } catch (const PlazaAPIError& e) {
        if (e.kind() == PlazaAPIError::Kind::signedOut) throw;
        // The rename stands; show the saved name until the next session read.
        if (std::optional<PlazaSession> session = api.session()) {
            session->name = changed.name;
            api.setSession(std::move(session));
        }
    } catch (const PlazaNetworkError& e) {
        if (e.isCancellation()) throw;
        if (std::optional<PlazaSession> session = api.session()) {
            session->name = changed.name;
            api.setSession(std::move(session));
        }
    }
}

QCoro::Task<void> updateTeamAccess(PlazaAPI& api, QString id, std::optional<QList<QString>> apps) {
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
