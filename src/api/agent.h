// Quill agent operations: ask, resume a blocked request, rename, remove, and the two lists.
#pragma once

#include "api/plaza_api.h"
#include "api/quill_run.h"
#include "records/agent.h"

// POST /api/agent-requests. `page` is sent only when given and not empty.
QCoro::Task<void> askAgent(PlazaAPI& api, QString content, std::optional<QString> page, PlazaQuillRun run);
// POST /api/agent-requests/<id>/resume.
QCoro::Task<void> resumeAgentRequest(PlazaAPI& api, QString id, QString decision, QString reconciliation);
// PATCH /api/agent-requests/<id>.
QCoro::Task<void> renameAgentRequest(PlazaAPI& api, QString id, QString title);
// DELETE /api/agent-requests/<id>.
QCoro::Task<void> removeAgentRequest(PlazaAPI& api, QString id);

// GET /api/agent-requests: the user's conversation with the agent.
QCoro::Task<PlazaAgentConversation> agentConversation(PlazaAPI& api);
// GET /api/agent-requests/blocked: the reviewer's list.
QCoro::Task<PlazaBlockedAgentRequests> blockedAgentRequests(PlazaAPI& api);
