// Sandbox: the mail and calendar RPC endpoint and the mail status. Data: mail.json
// {status, accounts, sections, threads, files}; calendar procedures are answered by calendar.cpp.
#include "routes/route_helpers.h"

namespace {

const QString kFile = QStringLiteral("mail");
constexpr int kPageSize = 2;

QJsonObject card(const QJsonObject& thread) {
    const QJsonArray messages = thread.value("messages").toArray();
    const QJsonObject last = messages.last().toObject();
    bool unread = false, attachments = false;
    for (const QJsonValue& m : messages) {
        unread = unread || m.toObject().value("unread").toBool();
        attachments = attachments || !m.toObject().value("attachments").toArray().isEmpty();
    }
    return QJsonObject{{"id", thread.value("id")}, {"from", messages.first().toObject().value("from")},
                       {"subject", thread.value("subject")}, {"snippet", last.value("snippet")},
                       {"lastMs", last.value("date")}, {"count", messages.size()}, {"unread", unread},
                       {"starred", thread.value("starred")}, {"pinned", thread.value("pinned")},
                       {"hasAttachments", attachments}, {"category", thread.value("category")}};
}

// Threads grouped into the configured sections, newest first, paged by `kPageSize` cards with
// a numeric cursor.
QJsonObject inbox(const QJsonObject& d, const QString& view, const QString& query, const QString& cursor) {
    QList<QJsonObject> threads;
    for (const QJsonValue& t : d.value("threads").toArray()) {
        const QJsonObject o = t.toObject();
        if (view == QLatin1String("starred") && !o.value("starred").toBool()) continue;
        if (!query.isEmpty()) {
            bool hit = o.value("subject").toString().contains(query, Qt::CaseInsensitive);
            for (const QJsonValue& m : o.value("messages").toArray())
                hit = hit || m.toObject().value("text").toString().contains(query, Qt::CaseInsensitive);
            if (!hit) continue;
        }
        threads.append(o);
    }
    std::stable_sort(threads.begin(), threads.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return card(a).value("lastMs").toInteger() > card(b).value("lastMs").toInteger();
    });
    const int start = cursor.toInt();
    const QList<QJsonObject> page = threads.mid(start, kPageSize);
    QJsonArray sections;
    for (const QJsonValue& sv : d.value("sections").toArray()) {
        const QJsonObject s = sv.toObject();
        const QString filter = s.value("filter").toString();
        QJsonArray cards;
        for (const QJsonObject& t : page) {
            const bool pinned = t.value("pinned").toBool();
            if ((filter == QLatin1String("pinned") && pinned) ||
                (filter != QLatin1String("pinned") && !pinned && t.value("category").toString() == filter))
                cards.append(card(t));
        }
        if (!cards.isEmpty()) sections.append(QJsonObject{{"id", s.value("id")}, {"title", s.value("title")}, {"threads", cards}});
    }
    QJsonObject out{{"sections", sections}};
    if (start + kPageSize < threads.size()) out.insert("nextCursor", QString::number(start + kPageSize));
    return out;
}

PlazaHttpResponse mailRPC(PlazaSandboxState& state, const QString& method, const QJsonObject& params) {
    QJsonObject d = sandbox::object(state, kFile);
    if (method == QLatin1String("mail.inbox"))
        return PlazaHttpResponse::json(inbox(d, params.value("view").toString(), {}, params.value("cursor").toString()));
    if (method == QLatin1String("mail.search"))
        return PlazaHttpResponse::json(inbox(d, {}, params.value("q").toString().trimmed(), {}));
    if (method == QLatin1String("mail.thread")) {
        const QJsonArray threads = d.value("threads").toArray();
        const qsizetype i = sandbox::indexOf(threads, params.value("threadId").toString());
        if (i < 0) return PlazaHttpResponse::error(404, QStringLiteral("This conversation is gone."));
        const QJsonObject t = threads[i].toObject();
        return PlazaHttpResponse::json(QJsonObject{{"thread", QJsonObject{{"id", t.value("id")}, {"subject", t.value("subject")},
                                                                          {"messages", t.value("messages")},
                                                                          {"readOnly", false}}}});
    }
    if (method == QLatin1String("mail.accounts"))
        return PlazaHttpResponse::json(QJsonObject{{"accounts", d.value("accounts")}});
    if (method == QLatin1String("mail.attachment")) {
        const QJsonObject f = d.value("files").toObject().value(params.value("attachmentId").toString()).toObject();
        if (f.isEmpty()) return PlazaHttpResponse::error(404, QStringLiteral("This attachment is gone."));
        const QByteArray bytes = QByteArray::fromBase64(f.value("dataBase64").toString().toLatin1());
        return PlazaHttpResponse::json(QJsonObject{{"name", f.value("name")}, {"size", bytes.size()},
                                                   {"dataBase64", f.value("dataBase64")}});
    }
    if (method == QLatin1String("mail.send")) {
        const QJsonArray to = params.value("to").toArray();
        if (to.isEmpty()) return PlazaHttpResponse::error(400, QStringLiteral("Add at least one recipient."));
        const QString key = params.value("idempotencyKey").toString();
        QJsonObject sends = d.value("sends").toObject();
        if (!key.isEmpty() && sends.contains(key)) return PlazaHttpResponse::json(sends.value(key));
        const QJsonObject queued{{"queued", true}, {"sendId", sandbox::newId(QStringLiteral("send-"))},
                                 {"sendsAtMs", QDateTime::currentMSecsSinceEpoch() + 10000}};
        sends.insert(key.isEmpty() ? queued.value("sendId").toString() : key, queued);
        d.insert("sends", sends);
        sandbox::store(state, kFile, d);
        return PlazaHttpResponse::json(queued);
    }
    if (method == QLatin1String("mail.cancelSend")) {
        QJsonObject sends = d.value("sends").toObject();
        bool cancelled = false;
        for (auto it = sends.begin(); it != sends.end(); ++it) {
            const QJsonObject q = it.value().toObject();
            if (q.value("sendId").toString() == params.value("sendId").toString() &&
                q.value("sendsAtMs").toInteger() > QDateTime::currentMSecsSinceEpoch() && q.value("queued").toBool()) {
                QJsonObject c = q;
                c.insert("queued", false);
                it.value() = c;
                cancelled = true;
            }
        }
        d.insert("sends", sends);
        sandbox::store(state, kFile, d);
        return PlazaHttpResponse::json(QJsonObject{{"cancelled", cancelled}});
    }
    return PlazaHttpResponse::error(400, QStringLiteral("Unknown mail method."));
}

}  // namespace

PLAZA_SANDBOX_ROUTES(mail) {
    using namespace sandbox;

    server.route("GET", "/api/plaza-mail/status", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(object(state, kFile).value("status"));
    });

    server.route("POST", "/api/plaza-mail/rpc", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject body = req.json();
        const QString method = body.value("method").toString();
        const QJsonObject params = body.value("params").toObject();
        if (method.startsWith(QLatin1String("calendar."))) return calendarRPC(state, method, params);
        return mailRPC(state, method, params);
    });
}
