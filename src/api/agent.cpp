/*
 * Wraps the agent-request endpoints as coroutines that build a path and, for the writes, a body,
 * then wait for a typed reply from `PlazaAPI::request`. The two reads return that reply, while the
 * writes drop it and tell the caller only that they completed. Arguments are taken by value
 * because a coroutine can outlive the caller's variables; `api` is a reference and must live until
 * the task ends.
 */
#include "api/agent.h"

#include "api/verbs.h"

namespace {

// The rename and remove replies carry the request's id, which nothing reads.
struct AgentRequestTouched {
    QString id;
    PLAZA_FIELDS(AgentRequestTouched, id)
};

QString requestPath(const QString& id) { return QStringLiteral("/api/agent-requests/") + PlazaAPI::urlPiece(id); }

}  // namespace

QCoro::Task<void> askAgent(PlazaAPI& api, QString content, std::optional<QString> page, PlazaQuillRun run) {
    QJsonObject body{{QStringLiteral("content"), content}, {QStringLiteral("attachments"), QJsonArray()}};
    // Kept in one named object, since the loop's two iterators must come from the same one.
    const QJsonObject runBody = run.body();
    // Inserting replaces an existing key, so a run field named `content` would win over the value
    // above, and `page`, added last, over a run field of that name.
    for (auto it = runBody.begin(); it != runBody.end(); ++it) body.insert(it.key(), it.value());
    if (page && !page->isEmpty()) body.insert(QStringLiteral("page"), *page);
    const QString path = QStringLiteral("/api/agent-requests");
    co_await api.request<PlazaAgentAccepted>(path, plaza::verb::post, body);
}

QCoro::Task<void> resumeAgentRequest(PlazaAPI& api, QString id, QString decision, QString reconciliation) {
    const QString path = requestPath(id) + QStringLiteral("/resume");
    const QJsonObject body{{QStringLiteral("decision"), decision}, {QStringLiteral("reconciliation"), reconciliation}};
    co_await api.request<PlazaAgentResumed>(path, plaza::verb::post, body);
}

QCoro::Task<void> renameAgentRequest(PlazaAPI& api, QString id, QString title) {
    const QString path = requestPath(id);
    const QJsonObject body{{QStringLiteral("title"), title}};
    co_await api.request<AgentRequestTouched>(path, plaza::verb::patch, body);
}

QCoro::Task<void> removeAgentRequest(PlazaAPI& api, QString id) {
    const QString path = requestPath(id);
    co_await api.request<AgentRequestTouched>(path, plaza::verb::del, QJsonObject());
}

QCoro::Task<PlazaAgentConversation> agentConversation(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/agent-requests");
    co_return co_await api.request<PlazaAgentConversation>(path, plaza::verb::get);
}

QCoro::Task<PlazaBlockedAgentRequests> blockedAgentRequests(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/agent-requests/blocked");
    co_return co_await api.request<PlazaBlockedAgentRequests>(path, plaza::verb::get);
}
