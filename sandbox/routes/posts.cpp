// Sandbox: client posts waiting for review.
#include "ops_records_util.h"

using namespace sandbox_ops;

PLAZA_SANDBOX_ROUTES(posts) {
    server.route("GET", "/api/posts", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return PlazaHttpResponse::json(fileObject(state, "posts"));
    });
    server.route("POST", "/api/posts/opened", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject feed = fileObject(state, "posts");
        QJsonArray posts = feed.value("posts").toArray();
        const QJsonObject in = req.json();
        const qsizetype i = indexOf(posts, in.value("post_id").toString());
        if (i < 0 || posts.at(i).toObject().value("client_key") != in.value("client_key"))
            return notFound(QStringLiteral("This post"));
        QJsonObject p = posts.at(i).toObject();
        p.insert("opened", true);
        posts.replace(i, p);
        feed.insert("posts", posts);
        putFile(state, "posts", feed);
        return PlazaHttpResponse::json(QJsonObject{{"opened", true}});
    });
    auto decide = [&state](const PlazaHttpRequest& req, bool approve) {
        QJsonObject feed = fileObject(state, "posts");
        QJsonArray posts = feed.value("posts").toArray();
        const QJsonObject in = req.json();
        const qsizetype i = indexOf(posts, in.value("post_id").toString());
        if (i < 0 || posts.at(i).toObject().value("client_key") != in.value("client_key"))
            return notFound(QStringLiteral("This post"));
        const QJsonObject p = posts.at(i).toObject();
        if (!p.value("can_act").toBool()) return PlazaHttpResponse::error(403, QStringLiteral("You cannot act on this post."));
        posts.removeAt(i);
        feed.insert("posts", posts);
        putFile(state, "posts", feed);
        return PlazaHttpResponse::json(
            QJsonObject{{"status", approve ? "approved" : "sent back"}, {"title", p.value("title")}});
    };
    server.route("POST", "/api/posts/approve", [&state, decide](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return decide(req, true);
    });
    server.route("POST", "/api/posts/send-back", [&state, decide](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        return decide(req, false);
    });
}
