// Sandbox: the team of Halvorn Digital and its account operations, over the one staff record
// (users.json) that the session reads too; the grantable areas come from team_areas.json.
//
// Only the business owner may read the overview or change anyone's account; nobody changes
// the owner's account or their own here. A role change or a switch-off ends that person's
// sign-ins (a switched-off person is also refused at every request, see checkAuth).
#include "routes/route_helpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// The flag is read from the staff record on each call, so nothing about ownership is kept in the
// session. A record without the flag counts as not the owner, because toBool() of a missing value
// is false.
bool isOwner(const PlazaSandboxState& state, const QString& user) {
    return sandbox::member(state, user).value("owner").toBool();
}

// Two loops because team_areas.json nests its keys: a list of groups, each with its own items. An
// item without "owner_only" counts as grantable. The write routes below use this list to keep such
// keys out of a new grant.
QStringList ownerOnlyKeys(const PlazaSandboxState& state) {
    QStringList out;
    for (const QJsonValue& g : sandbox::object(state, QStringLiteral("team_areas")).value("areas").toArray())
        for (const QJsonValue& i : g.toObject().value("items").toArray())
            if (i.toObject().value("owner_only").toBool()) out << i.toObject().value("key").toString();
    return out;
}

// Every area an administrator may open: all keys but the owner-only ones.
QJsonArray adminApps(const PlazaSandboxState& state) {
    // Fetched once before the loops, since each call walks the whole area list again. The result
    // keeps the order of team_areas.json: keys a, b and c with b owner only give a, c.
    const QStringList ownerOnly = ownerOnlyKeys(state);
    QJsonArray out;
    for (const QJsonValue& g : sandbox::object(state, QStringLiteral("team_areas")).value("areas").toArray())
        for (const QJsonValue& i : g.toObject().value("items").toArray()) {
            const QString key = i.toObject().value("key").toString();
            if (!ownerOnly.contains(key)) out.append(key);
        }
    return out;
}

// Sessions map a cookie to a user id, so one person can have several. `except` leaves out one
// cookie, normally the caller's own: three sign-ins with one of them excepted count as 2.
int liveSignIns(const PlazaSandboxState& state, const QString& user, const QByteArray& except = {}) {
    int n = 0;
    for (auto it = state.sessions.begin(); it != state.sessions.end(); ++it)
        if (it.value() == user && it.key() != except) ++n;
    return n;
}

void endSignIns(PlazaSandboxState& state, const QString& user, const QByteArray& except = {}) {
    // keys() gives a separate list, so removing from the map inside the loop does not disturb the
    // iteration.
    for (const QByteArray& cookie : state.sessions.keys()) {
        if (cookie != except && state.sessions.value(cookie) == user) {
            state.sessions.remove(cookie);
            // The csrf entry has the same cookie as its key and must go with the session, or it
            // would stay behind with no sign-in to belong to.
            state.csrf.remove(cookie);
        }
    }
}

// Builds one row of the owner's list from the stored record and the live sessions. "online" is
// worked out here: a stored false with one live session gives true, while a switched-off person is
// shown offline whatever the other two say. A record without "active" counts as active.
QJsonObject overviewMember(const PlazaSandboxState& state, const QJsonObject& u) {
    const QString id = u.value("id").toString();
    const bool live = liveSignIns(state, id) > 0;
    return QJsonObject{{"id", id},
                       {"name", u.value("name")},
                       {"email", u.value("email")},
                       {"role", u.value("role")},
                       {"owner", u.value("owner").toBool()},
                       {"active", u.value("active").toBool(true)},
                       {"online", u.value("active").toBool(true) && (u.value("online").toBool() || live)},
                       {"signed_in", live},
                       {"apps", u.value("apps").toArray()},
                       {"custom_access", u.value("custom_access").toBool()}};
}

PlazaHttpResponse ownerOnly(const QString& message) { return PlazaHttpResponse::error(403, message); }

bool validEmail(const QString& email) {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+")));
    return email.size() <= 254 && re.match(email).hasMatch();
}

// Joins two 64-bit numbers from the system's random source, written in base 36. Each has at most
// 13 digits and is not padded, so the length varies up to 26 characters; do not rely on a fixed
// one.
QByteArray randomCookie() {
    return QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
           QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}

}  // namespace

PLAZA_SANDBOX_ROUTES(team) {
    using namespace sandbox;

    // Two other sign-ins of the owner (a phone and a laptop) for "Sign out other devices".
    for (int i = 0; i < 2; ++i) {
        // Runs once when the routes are registered, not per request. The same cookie goes into
        // both maps, as endSignIns() expects, and these two sessions count in "other_sessions" and
        // "signed_in" until they are ended.
        const QByteArray cookie = "seed-" + randomCookie();
        state.sessions.insert(cookie, QStringLiteral("u-1"));
        state.csrf.insert(cookie, randomCookie());
    }

    // The short list for anyone signed in: it leaves out the areas and the owner flag. "online" is
    // the stored flag alone here, so it can differ from the overview, which also counts live
    // sessions.
    server.route("GET", "/api/team", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray out;
        for (const QJsonValue& v : staff(state)) {
            const QJsonObject u = v.toObject();
            out.append(QJsonObject{{"id", u.value("id")},         {"name", u.value("name")},
                                   {"email", u.value("email")},   {"role", u.value("role")},
                                   {"active", u.value("active").toBool(true)}, {"online", u.value("online").toBool()}});
        }
        return PlazaHttpResponse::json(out);
    });

    server.route("GET", "/api/team/me", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString user = state.userFor(req);
        const QJsonObject u = member(state, user);
        // A session can name a user who has no staff record; that is answered like a missing
        // sign-in instead of with empty fields.
        if (u.isEmpty()) return PlazaHttpResponse::error(401, QStringLiteral("Sign in to continue."));
        // The request's own cookie is left out of "other_sessions". An owner signed in once, with
        // both seeded sessions still there, gets 2.
        return PlazaHttpResponse::json(QJsonObject{{"id", user},
                                                   {"name", u.value("name")},
                                                   {"email", u.value("email")},
                                                   {"role", u.value("role")},
                                                   {"owner", u.value("owner").toBool()},
                                                   {"apps", u.value("apps").toArray()},
                                                   {"other_sessions", liveSignIns(state, user, req.cookie("plaza_session"))}});
    });

    server.route("GET", "/api/team/overview", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        if (!isOwner(state, state.userFor(req))) return ownerOnly(QStringLiteral("Only the business owner can see the team list."));
        QJsonArray members;
        for (const QJsonValue& v : staff(state)) members.append(overviewMember(state, v.toObject()));
        // The areas go out as stored, owner-only items included, so the client can tell them apart
        // by their "owner_only" flag.
        const QJsonObject areas = object(state, QStringLiteral("team_areas"));
        return PlazaHttpResponse::json(QJsonObject{
            {"members", members}, {"areas", areas.value("areas")}, {"default_apps", areas.value("default_apps")}});
    });

    server.route("POST", "/api/team", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        if (!isOwner(state, state.userFor(req))) return ownerOnly(QStringLiteral("Only the business owner can add people."));
        const QJsonObject body = req.json();
        const QString name = body.value("name").toString().trimmed();
        // Lower-cased before it is checked and stored. The duplicate test below still ignores
        // case, because addresses already in the record may be written otherwise.
        const QString email = body.value("email").toString().trimmed().toLower();
        const QString role = body.value("role").toString();
        if (name.isEmpty() || !validEmail(email))
            return PlazaHttpResponse::error(400, QStringLiteral("Enter a name and a work email address."));
        if (role != QLatin1String("member") && role != QLatin1String("admin"))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose Member or Administrator."));
        QJsonArray users = staff(state);
        // Switched-off people are compared too, so their address stays taken.
        for (const QJsonValue& v : users)
            if (v.toObject().value("email").toString().compare(email, Qt::CaseInsensitive) == 0)
                return PlazaHttpResponse::error(409, QStringLiteral("Someone with that email is already on the team."));
        QJsonArray apps;
        if (role == QLatin1String("member")) {
            const QStringList ownerOnlyList = ownerOnlyKeys(state);
            // Entries that are not text and owner-only keys are dropped without an error, unlike
            // the access route, which refuses them. The test for an empty list comes after this
            // filter, so a request with nothing but owner-only keys gets the 400.
            for (const QJsonValue& k : body.value("apps").toArray())
                if (k.isString() && !ownerOnlyList.contains(k.toString())) apps.append(k);
            if (apps.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Choose at least one area."));
        } else {
            // An administrator's areas are not chosen: "apps" in the request is ignored and the
            // full grantable list is stored.
            apps = adminApps(state);
        }
        // With four people on record the id begins with "u-5", followed by what newId() gives for
        // the prefix "-".
        const QString id = QStringLiteral("u-%1").arg(users.size() + 1) + newId(QStringLiteral("-"));
        // A new person starts active and offline. "custom_access" is true only for a member, whose
        // areas were picked by hand.
        users.append(QJsonObject{{"id", id},          {"name", name},       {"email", email},        {"role", role},
                                 {"owner", false},     {"books_owner", false}, {"title", QString()}, {"apps", apps},
                                 {"active", true},     {"online", false},     {"custom_access", role == QLatin1String("member")}});
        storeStaff(state, users);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });

    server.route("PATCH", "/api/team/me", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString name = req.json().value("name").toString().trimmed();
        if (name.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Enter your name."));
        QJsonArray users = staff(state);
        const qsizetype i = indexOf(users, state.userFor(req));
        if (i < 0) return PlazaHttpResponse::error(401, QStringLiteral("Sign in to continue."));
        // Qt's JSON values are copies: changing `u` alone changes nothing. It has to go back into
        // the array, and the array into the store, in that order.
        QJsonObject u = users[i].toObject();
        u.insert("name", name);
        users[i] = u;
        storeStaff(state, users);
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}, {"name", name}});
    });

    server.route("DELETE", "/api/team/me/sessions", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QByteArray mine = req.cookie("plaza_session");
        const QString user = state.userFor(req);
        // Counted before the sessions are ended, since afterwards the answer would be 0. Both
        // calls take the same exception, so the number reported is the number removed and the
        // caller stays signed in.
        const int ended = liveSignIns(state, user, mine);
        endSignIns(state, user, mine);
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}, {"signed_out", ended}});
    });

    // Checks shared by the writes on another member: the owner, a member that exists, not the
    // owner's account and not one's own. Gives the member's index or the refusal.
    auto target = [&state](const PlazaHttpRequest& req, qsizetype& index) -> std::optional<PlazaHttpResponse> {
        // The owner test comes first, so anyone else gets a 403 whether or not the id exists.
        // `index` may be used only when nullopt comes back; after a refusal it can be -1 or point
        // at a protected account.
        const QString user = state.userFor(req);
        if (!isOwner(state, user)) return ownerOnly(QStringLiteral("Only the business owner can change team accounts."));
        const QString id = req.params.value(0);
        index = indexOf(staff(state), id);
        if (index < 0) return notFound();
        if (staff(state)[index].toObject().value("owner").toBool())
            return ownerOnly(QStringLiteral("The owner account cannot be changed here."));
        if (id == user) return ownerOnly(QStringLiteral("Change your own account under My account."));
        return std::nullopt;
    };

    // `target` is captured by value because the local variable is gone by the time a request
    // arrives. `state` is held by reference and must outlive the server's routes.
    server.route("PATCH", "/api/team/:id/access", [&state, target](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        qsizetype i = -1;
        if (auto refused = target(req, i)) return *refused;
        QJsonArray users = staff(state);
        QJsonObject u = users[i].toObject();
        const QJsonValue apps = req.json().value("apps");
        // A body without "apps" gives an undefined value, which is neither array nor null, so it
        // is refused. Only an explicit null resets the areas; a forgotten field cannot.
        if (!apps.isArray() && !apps.isNull()) return PlazaHttpResponse::error(400, QStringLiteral("Send a list of areas."));
        const QStringList ownerOnlyList = ownerOnlyKeys(state);
        // For null the list is empty and the loop does nothing. The whole list is checked before
        // anything is written, so one bad key leaves the member's areas as they were.
        for (const QJsonValue& k : apps.toArray()) {
            if (!k.isString()) return PlazaHttpResponse::error(400, QStringLiteral("Send a list of areas."));
            // Owner-only areas the member already holds may stay; none is newly granted.
            if (ownerOnlyList.contains(k.toString()) && !u.value("apps").toArray().contains(k))
                return PlazaHttpResponse::error(403, QStringLiteral("Books and Payroll remain owner only."));
        }
        // null: back to the team's default areas.
        u.insert("apps", apps.isArray() ? apps.toArray()
                                        : object(state, QStringLiteral("team_areas")).value("default_apps").toArray());
        // An empty list is still a custom choice: it stores no areas with true here, whereas null
        // stores the defaults with false.
        u.insert("custom_access", apps.isArray());
        users[i] = u;
        storeStaff(state, users);
        return PlazaHttpResponse::json(QJsonObject{{"apps", u.value("apps")}, {"custom_access", apps.isArray()}});
    });

    server.route("PATCH", "/api/team/:id", [&state, target](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        qsizetype i = -1;
        if (auto refused = target(req, i)) return *refused;
        const QJsonObject body = req.json();
        const QString name = body.value("name").toString().trimmed();
        const QString role = body.value("role").toString();
        if (name.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Enter a name."));
        if (role != QLatin1String("member") && role != QLatin1String("admin"))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose Member or Administrator."));
        // Must be a real boolean. A missing field would otherwise read as false and switch the
        // person off.
        if (!body.value("active").isBool()) return PlazaHttpResponse::error(400, QStringLiteral("Say whether the account is active."));
        const bool active = body.value("active").toBool();
        QJsonArray users = staff(state);
        QJsonObject u = users[i].toObject();
        // Worked out before the inserts below, while `u` still holds the old values. True for a
        // role change in either direction and for active to inactive; a new name alone, or
        // switching someone back on in the same role, leaves it false.
        const bool ends = u.value("role").toString() != role || (u.value("active").toBool(true) && !active);
        u.insert("name", name);
        // Only a promotion replaces the areas. An administrator who stays one keeps the present
        // list, and so does one who becomes a member. This must come before the new role is
        // inserted, because it compares with the old one.
        if (role == QLatin1String("admin") && u.value("role").toString() != role) u.insert("apps", adminApps(state));
        u.insert("role", role);
        u.insert("active", active);
        if (!active) u.insert("online", false);
        users[i] = u;
        storeStaff(state, users);
        // No cookie is excepted, so every session of this person goes. The new role and state are
        // stored first, so a later sign-in meets the updated record.
        if (ends) endSignIns(state, u.value("id").toString());
        return ok();
    });
}
