// Customer conversation operations: the list, one conversation, its actions, the agent's reply
// draft, customer boards, creating a customer or a conversation, sending and checking a reply,
// and the alert feed.
#pragma once

#include "api/plaza_api.h"
#include "records/inbox.h"

// The action words the conversation actions accept.
const QStringList& plazaInboxActions();

// GET /api/inbox?scope=&view=&kind=, each value encoded.
QCoro::Task<PlazaInboxList> inbox(PlazaAPI& api, QString scope, QString view, QString kind, PlazaCancellation* cancel = nullptr);
// GET /api/inbox/<id>.
QCoro::Task<PlazaInboxThread> inboxThread(PlazaAPI& api, QString id, PlazaCancellation* cancel = nullptr);
// POST /api/inbox/<id>/<action> with the body; an action word outside the list fails with
// invalidResponse before anything is sent. The reply's content is ignored.
QCoro::Task<void> inboxAction(PlazaAPI& api, QString id, QString action, QJsonObject body);
// POST /api/inbox/<id>/assist {draft}: the agent's reply draft.
QCoro::Task<QString> inboxAssist(PlazaAPI& api, QString id, QString draft);
// GET /api/bootstrap: the boards whose access is exactly "editor", in reply order.
QCoro::Task<QList<PlazaBoardSummary>> editableBoards(PlazaAPI& api);
// POST /api/inbox/<id>/create-customer {board_id, name}: the new customer record's id.
QCoro::Task<QString> inboxCreateCustomer(PlazaAPI& api, QString id, QString boardID, QString name);
// POST /api/inbox/new {kind, client_id, customer_address}: the new conversation's id.
QCoro::Task<QString> newInboxConversation(PlazaAPI& api, QString clientID, QString customer, QString kind);
// POST /api/messages/<id>/send {confirm: true}, or /delivery-status {} without `send`.
QCoro::Task<PlazaMessageDelivery> deliverMessage(PlazaAPI& api, QString messageID, bool send);
// GET /api/inbox/notifications: the alert feed.
QCoro::Task<QList<PlazaInboxNotification>> inboxNotifications(PlazaAPI& api, PlazaCancellation* cancel = nullptr);
// POST /api/inbox/notifications {entry_id}.
QCoro::Task<void> dismissInboxNotification(PlazaAPI& api, QString entryID);
