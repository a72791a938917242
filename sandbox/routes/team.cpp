// Sandbox: the team list of Halvorn Digital and its account operations. Data: team.json.
#include "routes/route_helpers.h"

namespace {
const QString kFile = QStringLiteral("team");

bool isAdmin(const PlazaSandboxState& state, const QString& user) {
    return sandbox::member(state, user).value("role").toString() == QLatin1String("admin");
}
}  // namespace

PLAZA_SANDBOX_ROUTES(team) {
    using namespace sandbox;

    server.route("GET", "/api/team", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray out;
        for (const QJsonValue& m : object(state, kFile).value("members").toArray()) {
            QJsonObject o = m.toObject();
            o.remove("apps");
            out.append(o);
        }
        return PlazaHttpResponse::json(out);
    });

    server.route("POST", "/api/team", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        if (!isAdmin(state, state.userFor(req))) return PlazaHttpResponse::error(403, QStringLiteral("Only admins can add people."));
        const QJsonObject body = req.json();
        const QString name = body.value("name").toString().trimmed();
        const QString email = body.value("email").toString().trimmed();
        if (name.isEmpty() || !email.contains('@'))
            return PlazaHttpResponse::error(400, QStringLiteral("Enter a name and an email address."));
        QJsonObject d = object(state, kFile);
        QJsonArray members = d.value("members").toArray();
        if (indexOf(members, email, QStringLiteral("email")) >= 0)
            return PlazaHttpResponse::error(409, QStringLiteral("Someone with that email is already on the team."));
        const QString id = QStringLiteral("u-%1").arg(members.size() + 1) + newId(QStringLiteral("-"));
        QJsonObject m{{"id", id}, {"name", name}, {"email", email}, {"role", body.value("role")}, {"active", true}, {"online", false}};
        if (body.contains("apps")) m.insert("apps", body.value("apps"));
        members.append(m);
        d.insert("members", members);
        store(state, kFile, d);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });

    server.route("PATCH", "/api/team/me", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString name = req.json().value("name").toString().trimmed();
        if (name.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Enter your name."));
        QJsonObject d = object(state, kFile);
        QJsonArray members = d.value("members").toArray();
        const qsizetype i = indexOf(members, state.userFor(req));
        if (i >= 0) {
            QJsonObject m = members[i].toObject();
            m.insert("name", name);
            members[i] = m;
            d.insert("members", members);
            store(state, kFile, d);
        }
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}, {"name", name}});
    });

    server.route("DELETE", "/api/team/me/sessions", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QByteArray mine = req.cookie("plaza_session");
        const QString user = state.userFor(req);
        int ended = 0;
        for (const QByteArray& cookie : state.sessions.keys()) {
            if (cookie != mine && state.sessions.value(cookie) == user) {
                state.sessions.remove(cookie);
                state.csrf.remove(cookie);
                ++ended;
            }
        }
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}, {"signed_out", ended}});
    });

    server.route("PATCH", "/api/team/:id/access", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        if (!isAdmin(state, state.userFor(req))) return PlazaHttpResponse::error(403, QStringLiteral("Only admins can change access."));
        QJsonObject d = object(state, kFile);
        QJsonArray members = d.value("members").toArray();
        const qsizetype i = indexOf(members, req.params.value(0));
        if (i < 0) return notFound();
        QJsonObject m = members[i].toObject();
        const QJsonValue apps = req.json().value("apps");
        if (apps.isArray()) m.insert("apps", apps);
        else m.remove("apps");
        members[i] = m;
        d.insert("members", members);
        store(state, kFile, d);
        static const QJsonArray everything{"Home", "Chat", "Mail", "Calendar", "Clients", "Books", "Payroll", "Support"};
        return PlazaHttpResponse::json(QJsonObject{{"apps", apps.isArray() ? apps.toArray() : everything},
                                                   {"custom_access", apps.isArray()}});
    });
}
