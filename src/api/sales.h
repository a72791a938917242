// Sales lead operations, CRM contact deletion and the client search of the client pickers.
#pragma once

#include "api/plaza_api.h"
#include "records/crm_contacts.h"
#include "records/sales.h"

// GET /api/sales/leads?list=<list>&q=<query>&offset=<n> (all three keys always present).
QCoro::Task<PlazaSalesLeads> salesLeads(PlazaAPI& api, QString list, QString query, qint64 offset);
// GET /api/sales/leads/<id>.
QCoro::Task<PlazaSalesLeadDetail> salesLead(PlazaAPI& api, QString id);
// POST /api/sales/leads/<id>/call {recipient}.
QCoro::Task<PlazaSalesCallStarted> startSalesCall(PlazaAPI& api, QString id, QString recipient);
// POST /api/sales/leads/<id>/outcome {outcome, notes[, callback_at][, call_id]}; `callback_at`
// goes only with the outcome "callback".
QCoro::Task<PlazaSalesOutcome> recordSalesOutcome(PlazaAPI& api, QString id, QString outcome, QString notes,
                                                  std::optional<QString> callbackAt, std::optional<QString> callID);
// GET /api/sales/config.
QCoro::Task<PlazaSalesConfig> salesConfig(PlazaAPI& api);
// DELETE /api/rir360/contacts/<id>.
QCoro::Task<void> deleteCRMContact(PlazaAPI& api, QString id);
// GET /api/clients?q=<text>: the hits (the reply is a JSON array).
QCoro::Task<QList<PlazaClientSearchHit>> clientSearch(PlazaAPI& api, QString text);
