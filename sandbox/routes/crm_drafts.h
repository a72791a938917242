// The sandbox's CRM message drafts (waiting for review on a client's activity): sending one.
// POST /api/messages/<id>/send serves both the customer conversations' reply drafts and these;
// the conversations' route hands a message it does not hold to sendDraft.
#pragma once

#include "core/registry.h"

#include <optional>

namespace sandbox::crm_drafts {

// Sends the client draft with this message id (it leaves review; the outbox keeps what went
// out); none when no client's activity holds it.
std::optional<PlazaHttpResponse> sendDraft(PlazaSandboxState& state, const PlazaHttpRequest& req, const QString& messageID);

}  // namespace sandbox::crm_drafts
