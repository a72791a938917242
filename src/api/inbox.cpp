/*
 * Carries out the inbox calls: each builds a path and, with one exception, lets PlazaAPI::request
 * send it and decode the reply into a record. Several return just the one field or list the caller
 * needs from that record. The exception is inboxAction, which checks its word against
 * plazaInboxActions, sends through PlazaAPI::send and tests only that the reply is JSON. Reads
 * that take a PlazaCancellation pass it on to the request.
 */
#include "api/inbox.h"

#include "api/verbs.h"
#include "records/common.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QString threadPath(const QString& id) { return QStringLiteral("/api/inbox/") + PlazaAPI::urlPiece(id); }
}  // namespace

const QStringList& plazaInboxActions() {
    // Built on the first call and shared afterwards, so the returned reference stays valid between
    // calls.
    static const QStringList actions{QStringLiteral("assign"),  QStringLiteral("clear"), QStringLiteral("snooze"),
                                     QStringLiteral("discard"), QStringLiteral("draft"), QStringLiteral("note"),
                                     QStringLiteral("link")};
    return actions;
}

QCoro::Task<PlazaInboxList> inbox(PlazaAPI& api, QString scope, QString view, QString kind, PlazaCancellation* cancel) {
    const QString path = QStringLiteral("/api/inbox?scope=") + PlazaAPI::urlPiece(scope) + QStringLiteral("&view=") +
                         PlazaAPI::urlPiece(view) + QStringLiteral("&kind=") + PlazaAPI::urlPiece(kind);
    co_return co_await api.request<PlazaInboxList>(path, plaza::verb::get, std::nullopt, false, cancel);
}

QCoro::Task<PlazaInboxThread> inboxThread(PlazaAPI& api, QString id, PlazaCancellation* cancel) {
    const QString path = threadPath(id);
    co_return co_await api.request<PlazaInboxThread>(path, plaza::verb::get, std::nullopt, false, cancel);
}

QCoro::Task<void> inboxAction(PlazaAPI& api, QString id, QString action, QJsonObject body) {
    // The word is put into the path unescaped, so this exact match also keeps something like
    // "assign/x" from forming another path. As this is a coroutine, the caller sees the error when
    // it awaits the task.
    if (!plazaInboxActions().contains(action)) throw PlazaAPIError::invalidResponse();
    const QString path = threadPath(id) + u'/' + action;
    const QByteArray reply = co_await api.send(path, plaza::verb::post, body);
    // Any well-formed JSON reply will do; its content is not used.
    QJsonParseError parsed{};
    QJsonDocument::fromJson(reply, &parsed);
    // An empty reply is not valid JSON and fails here too. The action has been sent by now, and
    // plazaMayHaveHappened answers true for this error.
    if (parsed.error != QJsonParseError::NoError) throw PlazaAPIError::invalidResponse();
}

QCoro::Task<QString> inboxAssist(PlazaAPI& api, QString id, QString draft) {
    const QString path = threadPath(id) + QStringLiteral("/assist");
    const QJsonObject body{{QStringLiteral("draft"), draft}};
    const PlazaInboxAssist reply = co_await api.request<PlazaInboxAssist>(path, plaza::verb::post, body);
    co_return reply.draft;
}

QCoro::Task<QList<PlazaBoardSummary>> editableBoards(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/bootstrap");
    const PlazaBoardList list = co_await api.request<PlazaBoardList>(path, plaza::verb::get);
    QList<PlazaBoardSummary> out;
    // The comparison is exact and case-sensitive, so a board with any other access word is left
    // out. When none qualifies the result is an empty list, not an error.
    for (const PlazaBoardSummary& b : list.boards)
        if (b.access == QStringLiteral("editor")) out.append(b);
    co_return out;
}

QCoro::Task<QString> inboxCreateCustomer(PlazaAPI& api, QString id, QString boardID, QString name) {
    const QString path = threadPath(id) + QStringLiteral("/create-customer");
    const QJsonObject body{{QStringLiteral("board_id"), boardID}, {QStringLiteral("name"), name}};
    const PlazaInboxCustomer reply = co_await api.request<PlazaInboxCustomer>(path, plaza::verb::post, body);
    co_return reply.client_id;
}

QCoro::Task<QString> newInboxConversation(PlazaAPI& api, QString clientID, QString customer, QString kind) {
    const QString path = QStringLiteral("/api/inbox/new");
    const QJsonObject body{{QStringLiteral("kind"), kind}, {QStringLiteral("client_id"), clientID},
                           {QStringLiteral("customer_address"), customer}};
    const PlazaInboxCreated reply = co_await api.request<PlazaInboxCreated>(path, plaza::verb::post, body);
    co_return reply.id;
}

QCoro::Task<PlazaMessageDelivery> deliverMessage(PlazaAPI& api, QString messageID, bool send) {
    const QString path = QStringLiteral("/api/messages/") + PlazaAPI::urlPiece(messageID) +
                         (send ? QStringLiteral("/send") : QStringLiteral("/delivery-status"));
    // `send` picks the path above and the body here. The two choices must agree, or a mere status
    // check would carry the confirmation.
    const QJsonObject body = send ? QJsonObject{{QStringLiteral("confirm"), true}} : QJsonObject{};
    co_return co_await api.request<PlazaMessageDelivery>(path, plaza::verb::post, body);
}

QCoro::Task<QList<PlazaInboxNotification>> inboxNotifications(PlazaAPI& api, PlazaCancellation* cancel) {
    const QString path = QStringLiteral("/api/inbox/notifications");
    co_return co_await api.request<QList<PlazaInboxNotification>>(path, plaza::verb::get, std::nullopt, false, cancel);
}

QCoro::Task<void> dismissInboxNotification(PlazaAPI& api, QString entryID) {
    // The same path serves the feed and its dismissals; only the verb and the body tell them
    // apart.
    const QString path = QStringLiteral("/api/inbox/notifications");
    const QJsonObject body{{QStringLiteral("entry_id"), entryID}};
    co_await api.request<PlazaOK>(path, plaza::verb::post, body);
}
