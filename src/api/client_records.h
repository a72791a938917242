// The client record's own writes (contacts, tasks, logged events, message drafts), the proposal
// build and the start of a market scan.
//
// Ids in paths go through PlazaAPI::urlPiece; an empty client or contact id fails with
// PlazaAPIError::server before anything is sent. Bodies carry the strings as given (the
// screens trim what their rules say).
#pragma once

#include "api/plaza_api.h"
#include "records/common.h"
#include "records/market.h"
#include "records/proposals.h"

#include <QJsonObject>
#include <optional>

// POST /api/rir360/clients/<id>/contacts {name, title, email, phone}.
QCoro::Task<PlazaCreatedID> addCRMContact(PlazaAPI& api, QString clientID, QString name, QString title, QString email,
                                          QString phone);
// PATCH /api/rir360/contacts/<id> {name, title, email, phone, is_primary}.
QCoro::Task<void> updateCRMContact(PlazaAPI& api, QString contactID, QString name, QString title, QString email,
                                   QString phone, bool primary);
// POST /api/rir360/clients/<id>/tasks {name, due_date, assignee}.
QCoro::Task<PlazaCreatedID> createClientTask(PlazaAPI& api, QString clientID, QString name, QString dueDate,
                                             QString assignee);
// POST /api/rir360/clients/<id>/events {kind, title, body, at}.
QCoro::Task<PlazaCreatedID> addClientEvent(PlazaAPI& api, QString clientID, QString kind, QString title, QString body,
                                           QString at);
// A message draft stored for review.
struct PlazaClientDraft {
    QString channel;  // "email" or "text"
    QString subject;
    QString body;
    QString recipient;
    std::optional<QString> suggestion;  // sent when present, even empty
    std::optional<QString> threadID;    // sent only when not empty
};
// POST /api/rir360/clients/<id>/drafts {channel, subject, body, recipient[, suggestion][, thread_id]}.
QCoro::Task<void> saveClientDraft(PlazaAPI& api, QString clientID, PlazaClientDraft draft);
QJsonObject clientDraftBody(const PlazaClientDraft& draft);

// POST /api/proposals/build with the builder's body, unchanged.
QCoro::Task<PlazaProposalBuilt> buildProposal(PlazaAPI& api, QJsonObject body);

// POST /api/market-scan {mode, business, city, website, service}.
QCoro::Task<PlazaMarketScanStarted> startMarketScan(PlazaAPI& api, QString mode, QString business, QString city,
                                                    QString website, QString service);
