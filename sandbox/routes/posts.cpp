// Sandbox: client posts waiting for review.
#include "ops_records_util.h"

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

namespace {
// Post ids are unique per client only: the client key and the id name one post.
qsizetype postIndex(const QJsonArray& posts, const QJsonObject& in) {
    // A linear scan that gives the first match, or -1 for the callers to turn into a not-found
    // reply.
    for (qsizetype i = 0; i < posts.size(); ++i) {
        const QJsonObject p = posts.at(i).toObject();
        // Both keys are compared as JSON values, type included, so a stored id of 7 does not match
        // a post_id sent as the text "7".
        if (p.value("id") == in.value("post_id") && p.value("client_key") == in.value("client_key")) return i;
    }
    return -1;
}
}  // namespace

PLAZA_SANDBOX_ROUTES(posts) {
    server.route("GET", "/api/posts", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Only an approver may act on a post.
        QJsonObject feed = fileObject(state, "posts");
        // Starts as false, so a caller who is not in the users list, or has a role other than
        // admin, gets the read-only view.
        bool approver = false;
        for (const QJsonValue& u : state.file(QStringLiteral("users")).toArray())
            if (u.toObject().value("id").toString() == state.userFor(req))
                approver = u.toObject().value("role").toString() == QLatin1String("admin");
        // For these callers every post in the reply is marked as not actionable. The change stays
        // in the local copy of the feed, because this route never calls putFile, so the stored
        // can_act values that decide() reads are untouched.
        if (!approver) {
            QJsonArray posts = feed.value("posts").toArray();
            for (qsizetype i = 0; i < posts.size(); ++i) {
                QJsonObject p = posts.at(i).toObject();
                p.insert("can_act", false);
                // posts.at(i) gave a copy, so the edited object has to be put back into the array,
                // and the array back into the feed below.
                posts.replace(i, p);
            }
            feed.insert("posts", posts);
            feed.insert("can_approve", false);
        }
        return PlazaHttpResponse::json(feed);
    });
    server.route("POST", "/api/posts/opened", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject feed = fileObject(state, "posts");
        QJsonArray posts = feed.value("posts").toArray();
        const QJsonObject in = req.json();
        const qsizetype i = postIndex(posts, in);
        if (i < 0) return notFound(QStringLiteral("This post"));
        QJsonObject p = posts.at(i).toObject();
        // This stored flag is what decide() looks for before it lets an approval through.
        p.insert("opened", true);
        posts.replace(i, p);
        feed.insert("posts", posts);
        putFile(state, "posts", feed);
        return PlazaHttpResponse::json(QJsonObject{{"opened", true}});
    });
    // Both decision routes share these steps. Each check returns before the first putFile, so a
    // refused decision leaves the posts and the board as they were.
    auto decide = [&state](const PlazaHttpRequest& req, bool approve) {
        QJsonObject feed = fileObject(state, "posts");
        QJsonArray posts = feed.value("posts").toArray();
        const QJsonObject in = req.json();
        const qsizetype i = postIndex(posts, in);
        if (i < 0) return notFound(QStringLiteral("This post"));
        const QJsonObject p = posts.at(i).toObject();
        if (!p.value("can_act").toBool()) return PlazaHttpResponse::error(403, QStringLiteral("You cannot act on this post."));
        // Approval needs the stored opened flag, set by the opened route. Sending back does not
        // need it, but needs a note that holds more than spaces.
        if (approve && !p.value("opened").toBool())
            return PlazaHttpResponse::error(409, QStringLiteral("Read the post before approving it."));
        if (!approve && in.value("note").toString().trimmed().isEmpty())
            return PlazaHttpResponse::error(400, QStringLiteral("Tell Quill what to change."));
        // The post leaves the queue either way. p was copied out above, so its id, client and
        // title can still be used after the removal.
        posts.removeAt(i);
        feed.insert("posts", posts);
        putFile(state, "posts", feed);
        // The board's waiting posts follow the decision.
        QJsonObject support = fileObject(state, "support");
        QJsonObject b = support.value("board").toObject();
        QJsonArray waiting = b.value("posts").toArray();
        for (qsizetype w = 0; w < waiting.size(); ++w) {
            const QJsonObject bp = waiting.at(w).toObject();
            // A board entry that has a client_key is matched by that key alone, even if the client
            // names are equal. An entry without one falls back to the client name.
            const bool sameClient = bp.contains("client_key") ? bp.value("client_key") == p.value("client_key")
                                                              : bp.value("client") == p.value("client");
            if (bp.value("id") == p.value("id") && sameClient) {
                // Removal shifts the later entries down, so the loop stops here instead of going
                // on with a stale index. At most one board entry goes for each decision.
                waiting.removeAt(w);
                break;
            }
        }
        // Each level is a copy, so the list goes back into the board, the board into support, and
        // support into the state.
        b.insert("posts", waiting);
        support.insert("board", b);
        putFile(state, "support", support);
        return PlazaHttpResponse::json(
            QJsonObject{{"status", approve ? "approved" : "sent back"}, {"title", p.value("title")}});
    };
    // decide is captured by value, so the handler owns a copy that outlives the local variable.
    server.route("POST", "/api/posts/approve", [&state, decide](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return decide(req, true);
    });
    server.route("POST", "/api/posts/send-back", [&state, decide](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return decide(req, false);
    });
}

}  // namespace sandbox_ops
