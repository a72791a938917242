// Session, sign-in, sign-out, appearance and the Google connection hand-off of the sandbox,
// and its fault switch.
//
// Sign-in: GET /api/mobile/start?challenge=C shows the staff of Halvorn Digital; choosing one
// redirects to quill-plaza://auth?code=K. POST /api/mobile/exchange
// {code, verifier} answers {cookie:{value}, user:{name}} once per code, when
// base64url(SHA-256(verifier)) equals the challenge.
#include "core/registry.h"
#include "routes/google_connections.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

namespace {

// What is remembered between choosing a person and exchanging the code: who was chosen, the
// challenge the verifier must match, and the end of validity in milliseconds since the epoch. The
// default of 0 counts as expired.
struct PendingCode {
    QString userID;
    QString challenge;
    qint64 expiresAtMs = 0;
};

// Sign-ins and Google connections under way, by one-time code and by ticket. This lives in memory
// alone, so a restart drops them, while finished sessions come back from the sessions file.
struct SignInState {
    QHash<QString, PendingCode> codes;
    struct GoogleTicket {
        QString service;  // "mail" or "calendar"
        QString userID;   // who asked for the connection
    };
    QHash<QString, GoogleTicket> googleTickets;
};

// Fills the buffer in 32-bit words, so bytes must be a multiple of 4 or the tail stays
// uninitialized. The text is base64url without padding: 24 bytes give 32 characters, 32 bytes give
// 43.
QString randomToken(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data()) + bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool hasControlCharacters(const QByteArray& value) {
    for (const char ch : value) {
        // Plain char may be signed; without the cast, a UTF-8 byte such as 0xC3 would be negative
        // and count as a control character.
        const auto c = static_cast<unsigned char>(ch);
        // This covers CR and LF, which would end a header line early and let a value add headers
        // of its own.
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// The fault switch changes what every client of this sandbox gets: only the holder of the
// state's token may use it, so a web page (a cross-origin text/plain POST) cannot.
std::optional<PlazaHttpResponse> faultSwitchDenied(const PlazaSandboxState& st, const PlazaHttpRequest& req) {
    const QByteArray given = req.header("x-sandbox-token");
    // An empty token in the state closes the switch for everybody, even for a request that sends
    // an empty header.
    if (st.faultToken.isEmpty() || given.size() != st.faultToken.size() || given != st.faultToken)
        return PlazaHttpResponse::error(403, QStringLiteral("The fault switch needs the sandbox's token."));
    return std::nullopt;
}

// The S256 challenge of PKCE. A SHA-256 digest is 32 bytes, so the result has 43 characters, the
// length the start and choose routes ask of a challenge.
QString challengeFor(const QString& verifier) {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The signed-in sessions, kept in the state folder so a restarted sandbox still knows them
// (a client that quits and starts again restores its session from the keyring).
QString sessionsFile(const PlazaSandboxState& state) {
    // Without a state folder there is no path, and sessions last as long as the process.
    return state.stateDir.isEmpty() ? QString() : state.stateDir + QStringLiteral("/sessions.json");
}

// Reads {cookie: {user, csrf}} into the two tables of the state. A missing file or one that is not
// valid JSON adds no sessions and is not an error.
void loadSessions(PlazaSandboxState& state) {
    QFile f(sessionsFile(state));
    if (state.stateDir.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QJsonObject s = it->toObject();
        const QString user = s.value("user").toString();
        // An entry without a user could not be tied to anybody, so it is skipped.
        if (user.isEmpty()) continue;
        state.sessions.insert(it.key().toLatin1(), user);
        // Both tables use the cookie as their key, so they have to be filled and cleared together.
        state.csrf.insert(it.key().toLatin1(), s.value("csrf").toString().toLatin1());
    }
}

// Writes the complete session table each time, so call it after every change to sessions or csrf.
// If the file cannot be opened, the sessions still work until the process ends.
void saveSessions(const PlazaSandboxState& state) {
    if (state.stateDir.isEmpty()) return;
    QJsonObject all;
    for (auto it = state.sessions.begin(); it != state.sessions.end(); ++it)
        all.insert(QString::fromLatin1(it.key()),
                   QJsonObject{{"user", it.value()}, {"csrf", QString::fromLatin1(state.csrf.value(it.key()))}});
    QDir().mkpath(state.stateDir);
    // The content goes to a temporary file that replaces the real one at commit(), so an
    // interrupted write leaves the previous sessions intact.
    QSaveFile f(sessionsFile(state));
    if (!f.open(QIODevice::WriteOnly)) return;
    // The file holds cookies that sign their bearer in, so access is narrowed to its owner before
    // anything is written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    f.commit();
}

// Checks the exact length as well as the alphabet. Padding with "=" is not accepted, which matches
// what randomToken() and challengeFor() produce.
bool isBase64Url(const QString& text, int length) {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));
    return text.size() == length && re.match(text).hasMatch();
}

// Returns an empty object when nobody has the id; callers test isEmpty() for that.
QJsonObject findUser(const PlazaSandboxState& state, const QString& id) {
    for (const QJsonValue& v : state.file(QStringLiteral("users")).toArray())
        if (v.toObject().value("id").toString() == id) return v.toObject();
    return {};
}

// Runs change on a copy of the user, then puts the copy back into the array and the array into the
// state. With an unknown id, change is not called and the list is stored unaltered.
void updateUser(PlazaSandboxState& state, const QString& id, const std::function<void(QJsonObject&)>& change) {
    QJsonArray users = state.data.value("users").toArray();
    for (qsizetype i = 0; i < users.size(); ++i) {
        QJsonObject u = users[i].toObject();
        if (u.value("id").toString() != id) continue;
        change(u);
        users[i] = u;
    }
    state.data.insert("users", users);
}

QJsonObject sessionJson(const QJsonObject& user, const QString& csrf) {
    QJsonObject s{{"id", user.value("id")},       {"name", user.value("name")},   {"email", user.value("email")},
                  {"csrf", csrf},                 {"apps", user.value("apps")},   {"role", user.value("role")},
                  {"owner", user.value("owner")}, {"books_owner", user.value("books_owner")}};
    // Appearance choices are sent just when the user has them, so a client can tell "not chosen"
    // from a chosen value.
    for (const char* key : {"background", "accent", "text_size"})
        if (user.contains(key)) s.insert(key, user.value(key));
    return s;
}

// Encodes characters with a meaning in a query, so a value cannot start a new parameter: "a&b"
// becomes "a%26b".
QByteArray enc(const QString& s) { return QUrl::toPercentEncoding(s); }

// The title is escaped here, but bodyHtml goes in as it is, so callers must escape every value
// they put into it. Both are filled in by one arg() call, so a "%1" inside the body is not
// replaced again.
PlazaHttpResponse signInPage(const QString& title, const QString& bodyHtml) {
    const QString html = QStringLiteral(
                             "<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>"
                             "<style>body{font-family:sans-serif;max-width:36em;margin:3em auto;color:#222}"
                             "a.user{display:block;padding:.6em .8em;margin:.3em 0;border:1px solid #ccd;border-radius:6px;"
                             "text-decoration:none;color:#123}a.user:hover{background:#eef3ff}small{color:#667}</style>"
                             "</head><body><h1>%1</h1>%2</body></html>")
                             .arg(title.toHtmlEscaped(), bodyHtml);
    return PlazaHttpResponse::raw(200, "text/html; charset=utf-8", html.toUtf8());
}

}  // namespace

PLAZA_SANDBOX_ROUTES(session) {
    // The handlers share this object by holding the pointer, which keeps it alive after this
    // function returns.
    auto signIn = std::make_shared<SignInState>();
    PlazaSandboxState* st = &state;
    // Restores earlier sessions before the routes are added, so a client's old cookie works from
    // the first request.
    loadSessions(state);
    PlazaHttpServer* srv = &server;

    server.route("GET", "/api/session", [st](const PlazaHttpRequest& req) {
        if (auto denied = st->checkAuth(req)) return *denied;
        const QByteArray cookie = req.cookie("plaza_session");
        const QJsonObject user = findUser(*st, st->userFor(req));
        // A valid session can outlive its user record; once the person is gone from the staff, the
        // client is told to sign in again.
        if (user.isEmpty()) return PlazaHttpResponse::error(401, QStringLiteral("Sign in to continue."));
        return PlazaHttpResponse::json(sessionJson(user, QString::fromUtf8(st->csrf.value(cookie))));
    });

    server.route("GET", "/api/mobile/start", [st](const PlazaHttpRequest& req) {
        const QString challenge = req.queryValue(QStringLiteral("challenge"));
        // A challenge of another shape could never match a verifier later, so the sign-in stops
        // here with a page a person can read.
        if (!isBase64Url(challenge, 43))
            return signInPage(QStringLiteral("Sign-in link expired"), QStringLiteral("<p>Start the sign-in again from Quill Plaza.</p>"));
        QString list;
        for (const QJsonValue& v : st->file(QStringLiteral("users")).toArray()) {
            const QJsonObject u = v.toObject();
            // The values are percent-encoded for the query here, then the whole address is
            // HTML-escaped for the attribute below, which turns "&" into "&amp;".
            QString href = QStringLiteral("/api/mobile/choose?user=") + QString::fromLatin1(enc(u.value("id").toString())) +
                           QStringLiteral("&challenge=") + QString::fromLatin1(enc(challenge));
            list += QStringLiteral("<a class=\"user\" href=\"%1\"><b>%2</b><br><small>%3 · %4</small></a>")
                        .arg(href.toHtmlEscaped(), u.value("name").toString().toHtmlEscaped(),
                             u.value("email").toString().toHtmlEscaped(), u.value("title").toString().toHtmlEscaped());
        }
        // Cancelling goes back to the app through its own URL scheme, with the message to show in
        // the error parameter.
        const QString cancel =
            QStringLiteral("quill-plaza://auth?error=") + QString::fromLatin1(enc(QStringLiteral("Sign-in was cancelled.")));
        return signInPage(QStringLiteral("Sign in to Halvorn Digital"),
                    QStringLiteral("<p>Local sandbox: choose whom to sign in as.</p>") + list +
                        QStringLiteral("<p><a href=\"%1\">Cancel</a></p>").arg(cancel.toHtmlEscaped()));
    });

    server.route("GET", "/api/mobile/choose", [st, signIn](const PlazaHttpRequest& req) {
        const QString userID = req.queryValue(QStringLiteral("user"));
        const QString challenge = req.queryValue(QStringLiteral("challenge"));
        // Both values come back from the browser in the link, so they are checked again and not
        // taken over from the start page.
        if (findUser(*st, userID).isEmpty() || !isBase64Url(challenge, 43))
            return signInPage(QStringLiteral("Sign-in link expired"), QStringLiteral("<p>Start the sign-in again from Quill Plaza.</p>"));
        // A user record without "active" counts as switched on.
        if (!findUser(*st, userID).value("active").toBool(true))
            return signInPage(QStringLiteral("Account switched off"),
                        QStringLiteral("<p>This Plaza account is switched off. Ask the business owner to switch it on.</p>"));
        const QString code = randomToken(24);
        // The code is valid for five minutes, 300000 ms from now. The challenge is kept with it,
        // so the exchange can check that the same client started the sign-in.
        signIn->codes.insert(code, {userID, challenge, QDateTime::currentMSecsSinceEpoch() + 5 * 60 * 1000});
        return PlazaHttpResponse::redirect(302, "quill-plaza://auth?code=" + enc(code));
    });

    server.route("POST", "/api/mobile/exchange", [st, signIn](const PlazaHttpRequest& req) {
        const QJsonObject body = req.json();
        const QString code = body.value("code").toString();
        const QString verifier = body.value("verifier").toString();
        const auto it = signIn->codes.constFind(code);
        if (code.isEmpty() || it == signIn->codes.constEnd())
            return PlazaHttpResponse::error(400, QStringLiteral("Sign-in expired. Start again."));
        // A copy, because removing the entry on the next line makes the iterator invalid.
        const PendingCode pending = *it;
        signIn->codes.remove(code);  // one use, right or wrong
        // An expired code, a badly formed verifier and a wrong one get the same answer as an
        // unknown code, so the reply does not tell which check failed. The verifier has to be
        // exactly 64 characters.
        if (pending.expiresAtMs < QDateTime::currentMSecsSinceEpoch() || !isBase64Url(verifier, 64) ||
            challengeFor(verifier) != pending.challenge)
            return PlazaHttpResponse::error(400, QStringLiteral("Sign-in expired. Start again."));
        const QJsonObject user = findUser(*st, pending.userID);
        // The cookie is new for each sign-in, so one person can have several sessions side by
        // side, each with its own csrf value.
        const QByteArray cookie = randomToken(32).toLatin1();
        st->sessions.insert(cookie, pending.userID);
        st->csrf.insert(cookie, randomToken(24).toLatin1());
        // Saved before the reply goes out, so a cookie the client has received is already on disk
        // for the next start.
        saveSessions(*st);
        return PlazaHttpResponse::json(QJsonObject{{"cookie", QJsonObject{{"value", QString::fromLatin1(cookie)}}},
                                                   {"user", QJsonObject{{"name", user.value("name")}}}});
    });

    server.route("POST", "/api/logout", [st](const PlazaHttpRequest& req) {
        if (auto denied = st->checkAuth(req)) return *denied;
        const QByteArray cookie = req.cookie("plaza_session");
        // Ends this session alone; the same person's other sessions stay signed in. Saving
        // afterwards keeps a restart from bringing the removed one back.
        st->sessions.remove(cookie);
        st->csrf.remove(cookie);
        saveSessions(*st);
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });

    server.route("POST", "/api/appearance", [st](const PlazaHttpRequest& req) {
        if (auto denied = st->checkAuth(req)) return *denied;
        const QString userID = st->userFor(req);
        const QJsonObject body = req.json();
        static const QStringList backgrounds{"auto", "sky", "night", "slate"};
        static const QStringList accents{"blue", "purple", "pink", "red", "orange", "green", "graphite"};
        static const QStringList sizes{"standard", "large", "larger"};
        // Every field is checked before any is written, so a request with one bad value changes
        // nothing. A field that is absent is skipped here and left as it is below.
        if (body.contains("background") && !backgrounds.contains(body.value("background").toString()))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose a listed background."));
        if (body.contains("accent") && !accents.contains(body.value("accent").toString()))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose a listed accent colour."));
        if (body.contains("text_size") && !sizes.contains(body.value("text_size").toString()))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose a listed text size."));
        updateUser(*st, userID, [&](QJsonObject& u) {
            if (body.contains("background")) u.insert("background", body.value("background"));
            // With only_if_unset an existing accent is kept: a user with "red" who sends "blue"
            // and the flag stays on "red". Without the flag it becomes "blue".
            if (body.contains("accent") && !(body.value("only_if_unset").toBool() && u.contains("accent")))
                u.insert("accent", body.value("accent"));
            if (body.contains("text_size")) u.insert("text_size", body.value("text_size"));
        });
        // Read again after the update, so the reply shows what is stored, which may differ from
        // the request when only_if_unset held back the accent.
        const QJsonObject u = findUser(*st, userID);
        // A background that was never chosen is reported as "auto", while an unset accent or text
        // size is left out.
        QJsonObject saved{{"background", u.value("background").toString(QStringLiteral("auto"))}};
        if (u.contains("accent")) saved.insert("accent", u.value("accent"));
        if (u.contains("text_size")) saved.insert("text_size", u.value("text_size"));
        return PlazaHttpResponse::json(saved);
    });

    // Google connection: a one-time start address, and a page that confirms the connection.
    server.route("POST", "/api/native/google/issue", [st, srv, signIn](const PlazaHttpRequest& req) {
        if (auto denied = st->checkAuth(req)) return *denied;
        const QString service = req.json().value("service").toString();
        if (service != QLatin1String("mail") && service != QLatin1String("calendar"))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose mail or calendar."));
        const QString ticket = randomToken(24);
        // The ticket remembers who asked, because the start page does no session check and learns
        // the user from the ticket alone.
        signIn->googleTickets.insert(ticket, {service, st->userFor(req)});
        return PlazaHttpResponse::json(QJsonObject{
            {"url", srv->baseUrl() + QStringLiteral("api/native/google/start?ticket=") + ticket}, {"expiresIn", 300}});
    });
    // "Allow" connects the service for the user who asked for the ticket.
    server.route("GET", "/api/native/google/start", [st, signIn](const PlazaHttpRequest& req) {
        const QString ticket = req.queryValue(QStringLiteral("ticket"));
        // An unknown or used ticket yields a default entry with an empty service, which the test
        // below treats as expired.
        const SignInState::GoogleTicket held = signIn->googleTickets.value(ticket);
        const QString service = held.service;
        if (service.isEmpty())
            return signInPage(QStringLiteral("Link expired"), QStringLiteral("<p>Start the connection again from Quill Plaza.</p>"));
        // The first visit just shows the page and keeps the ticket, so reloading it works.
        // Following "Allow" returns here with confirm=1 and uses the ticket up, so a second click
        // gets the expired page.
        if (req.queryValue(QStringLiteral("confirm")) == QLatin1String("1")) {
            signIn->googleTickets.remove(ticket);
            // The connection is stored as "gmail" for the service the client calls "mail";
            // "calendar" keeps its name. The redirect reports the client's own name for it.
            sandbox::google::setConnected(*st, held.userID,
                                          service == QLatin1String("mail") ? QStringLiteral("gmail") : QStringLiteral("calendar"), true);
            return PlazaHttpResponse::redirect(302, "quill-plaza://google-connected?service=" + enc(service));
        }
        const QString label = service == QLatin1String("mail") ? QStringLiteral("Gmail") : QStringLiteral("Google Calendar");
        return signInPage(QStringLiteral("Connect ") + label,
                    QStringLiteral("<p><a class=\"user\" href=\"?ticket=%1&amp;confirm=1\">Allow Quill Plaza to use %2</a></p>"
                                   "<p><a href=\"quill-plaza://google-connected?error=%3\">Cancel</a></p>")
                        .arg(ticket, label.toHtmlEscaped(), QString::fromLatin1(enc(QStringLiteral("Google connection was cancelled.")))));
    });

    // Fault switch: the next reply is the one given. Only for the test or the sandbox's owner
    // (the X-Sandbox-Token header, see PlazaSandboxState::faultToken); header values with
    // control characters are refused.
    // {"status": 502, "content_type": "text/html", "body": "<html>", "location": "...", "delay_ms": 0,
    //  "drop": false, "count": 1, "method": "POST", "path": "/api/accounting/journal"}
    // ("method" and "path", where given, aim it at those requests alone.)
    // Or, with "after_route": the next `count` requests matching "method" and the path prefix
    // "path" run their route (the write happens), then lose the answer:
    // {"after_route": "drop" | "502" | "unreadable" | "503", "method": "POST", "path": "/api/payments", "count": 1}
    // ("503" answers with the service's error body and a message, as a handler that timed out
    // upstream after doing the work.)
    server.route("POST", "/__sandbox/fault", [srv, st](const PlazaHttpRequest& req) {
        if (auto denied = faultSwitchDenied(*st, req)) return *denied;
        const QJsonObject f = req.json();
        // The two forms do not mix: with after_route present, the fields of a ready-made reply,
        // such as status and body, are not read.
        if (f.contains("after_route")) {
            const QString after = f.value("after_route").toString();
            const QByteArray method = f.value("method").toString("*").toUtf8();
            const QByteArray path = f.value("path").toString().toUtf8();
            // Stays empty for an unknown name, which the check below turns into a 400.
            std::optional<PlazaLostReply> how;
            if (after == QLatin1String("drop")) how = PlazaLostReply::drop;
            else if (after == QLatin1String("502")) how = PlazaLostReply::badGateway;
            else if (after == QLatin1String("unreadable")) how = PlazaLostReply::unreadable;
            else if (after == QLatin1String("503")) how = PlazaLostReply::failedWithMessage;
            // The path is required in this form, since an empty one does not start with "/".
            // Method defaults to "*" when it is not given.
            if (!how || !path.startsWith('/') || hasControlCharacters(method) || hasControlCharacters(path))
                return PlazaHttpResponse::error(
                    400, QStringLiteral("after_route is drop, 502, 503 or unreadable, and path is a path prefix starting with /."));
            // Out-of-range counts are pulled into 1 to 100 without an error: 0 becomes 1 and 500
            // becomes 100. The reply's queued field tells the number used.
            const int count = std::clamp(f.value("count").toInt(1), 1, 100);
            srv->loseReplies(method, path, *how, count);
            return PlazaHttpResponse::json(QJsonObject{{"ok", true}, {"queued", count}});
        }
        const QByteArray contentType = f.value("content_type").toString().toUtf8();
        const QByteArray location = f.value("location").toString().toUtf8();
        // Checked before the reply is built, because both texts become header values in it.
        if (hasControlCharacters(contentType) || hasControlCharacters(location))
            return PlazaHttpResponse::error(400, QStringLiteral("Header values may not hold control characters."));
        // Without a status the reply is a 500, so an empty JSON object is enough to make the next
        // request fail.
        PlazaHttpResponse r = PlazaHttpResponse::raw(int(f.value("status").toInt(500)), contentType,
                                                     f.value("body").toString().toUtf8());
        if (f.contains("location")) r.withHeader("Location", location);
        // The delay is held between 0 and 600000 ms, ten minutes at most.
        r.delayMs = std::clamp(f.value("delay_ms").toInt(0), 0, 600000);
        r.dropConnection = f.value("drop").toBool(false);
        const int count = std::clamp(f.value("count").toInt(1), 1, 100);
        // With "path" (and "method"), only the requests it names get the reply; the others keep
        // their routes' answers.
        const QByteArray method = f.value("method").toString("*").toUtf8();
        const QByteArray path = f.value("path").toString().toUtf8();
        // Here the path is optional, so it is checked just when it was sent; an empty path that
        // was sent is refused.
        if (f.contains("path") && (!path.startsWith('/') || hasControlCharacters(method) || hasControlCharacters(path)))
            return PlazaHttpResponse::error(400, QStringLiteral("path is a path prefix starting with /."));
        // One queue entry is added per reply, so a count of 3 queues three copies of the same
        // answer.
        for (int i = 0; i < count; ++i) {
            if (f.contains("path")) srv->pushFault(r, method, path);
            else srv->pushFault(r);
        }
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}, {"queued", count}});
    });
    // Clearing needs the token too, so another client cannot remove faults that a test has queued.
    server.route("DELETE", "/__sandbox/fault", [srv, st](const PlazaHttpRequest& req) {
        if (auto denied = faultSwitchDenied(*st, req)) return *denied;
        srv->clearFaults();
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
}
