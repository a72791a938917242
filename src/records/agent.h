// The Quill agent's requests: the user's conversation, the reviewer's blocked list, and the
// acknowledgements of asking and resuming.
#pragma once

#include "records/decode.h"

struct PlazaAgentRequest {
    QString id;
    QString content;
    QString status;
    std::optional<QString> reply;
    QString created_at;
    std::optional<QString> origin;
    std::optional<QString> page;
    std::optional<QString> title;
    PLAZA_FIELDS(PlazaAgentRequest, id, content, status, reply, created_at, origin, page, title)
    bool operator==(const PlazaAgentRequest&) const = default;
    const QString& listID() const { return id; }

    // The label in the sidebar's recent list: title, else content, else reply.
    QString recentLabel() const {
        if (title && !title->isEmpty()) return *title;
        if (!content.isEmpty()) return content;
        if (reply) return *reply;
        return {};
    }
};

struct PlazaAgentConversation {
    bool configured = false;
    bool online = false;
    QList<PlazaAgentRequest> requests;
    PLAZA_FIELDS(PlazaAgentConversation, configured, online, requests)
    bool operator==(const PlazaAgentConversation&) const = default;
};

struct PlazaBlockedAgentRequest {
    QString id;
    QString content;
    std::optional<QString> origin;
    std::optional<QString> page;
    QString created_at;
    std::optional<qint64> attempt;
    std::optional<QString> requester;
    PLAZA_FIELDS(PlazaBlockedAgentRequest, id, content, origin, page, created_at, attempt, requester)
    bool operator==(const PlazaBlockedAgentRequest&) const = default;
    const QString& listID() const { return id; }
};
PLAZA_HASHABLE(PlazaBlockedAgentRequest)

struct PlazaBlockedAgentRequests {
    QList<PlazaBlockedAgentRequest> requests;
    PLAZA_FIELDS(PlazaBlockedAgentRequests, requests)
};

// Acknowledgement of a new request.
struct PlazaAgentAccepted {
    QString id;
    PLAZA_FIELDS(PlazaAgentAccepted, id)
};

// Acknowledgement of a resumed request.
struct PlazaAgentResumed {
    QString id;
    QString status;
    PLAZA_FIELDS(PlazaAgentResumed, id, status)
};

PLAZA_EXTERN_DECODERS(PlazaAgentRequest, PlazaAgentConversation, PlazaBlockedAgentRequest, PlazaBlockedAgentRequests, PlazaAgentAccepted, PlazaAgentResumed)
