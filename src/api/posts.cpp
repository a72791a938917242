/*
 * Loads the feed of posts and sends the user's reactions to one post, each as a single JSON
 * request through PlazaAPI.
 */
#include "api/posts.h"

QCoro::Task<PlazaPostsFeed> postsFeed(PlazaAPI& api) {
    co_return co_await api.request<PlazaPostsFeed>(QStringLiteral("/api/posts"));
}

QCoro::Task<void> markPostRead(PlazaAPI& api, PlazaReviewPost post) {
    // A post is named by client key and post id together, here and in decidePost, so both must
    // come from the same feed entry.
    const QJsonObject payload = QJsonObject{{QStringLiteral("client_key"), post.client_key}, {QStringLiteral("post_id"), post.id}};
    co_await api.request<PlazaPostRead>(
        QStringLiteral("/api/posts/opened"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<PlazaPostDecision> decidePost(PlazaAPI& api, PlazaReviewPost post, bool approve, QString note) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("client_key"), post.client_key},
                    {QStringLiteral("post_id"), post.id},
                    {QStringLiteral("note"), note}};
    co_return co_await api.request<PlazaPostDecision>(
        approve ? QStringLiteral("/api/posts/approve") : QStringLiteral("/api/posts/send-back"), QByteArrayLiteral("POST"),
        payload);
}
