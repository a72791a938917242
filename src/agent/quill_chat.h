// The rules of the agent transcript: which requests are noise, where a fresh chat thread
// starts, which requests belong to an agent page, and the thread, recent chats and
// plain-text transcript that the agent page shows. Pure functions; nothing talks to the
// service.
#pragma once

#include "records/agent.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace PlazaQuillChat {

// Test pings, bridge checks and the agent's own canary replies.
bool isNoise(const PlazaAgentRequest& request);

// The start of a fresh thread: `now` as ISO 8601 text when the group is the general chat
// ("chat") and no history is asked for; none otherwise.
std::optional<QString> cutoff(const std::optional<QString>& groupKey, bool showHistory, const QDateTime& now);

// Whether a request belongs to an agent page (none: the chat thread, which also holds
// requests stored with the page "Chat").
bool belongs(const PlazaAgentRequest& request, const std::optional<QString>& page);

// The window of the agent page's visible thread.
struct Thread {
    std::optional<QString> since;          // start of the thread; none shows the page's whole history
    std::optional<QSet<QString>> known;    // ids that existed when the thread started
    bool operator==(const Thread&) const = default;
};

// A thread starting at `since`, remembering the requests loaded now (when both are given).
Thread startThread(const std::optional<QString>& since, const std::optional<PlazaAgentConversation>& conversation);

// Whether a request was created at or after `since` (by instant when both parse, else by text).
bool createdSince(const QString& createdAt, const QString& since);

// The visible thread of a page: its requests without noise, inside the window, in list order.
QList<PlazaAgentRequest> shown(const QList<PlazaAgentRequest>& requests, const std::optional<QString>& page,
                               const Thread& thread);

// The recent chats: every page's requests without noise and without the agent's own, the
// last twelve in list order.
QList<PlazaAgentRequest> recent(const QList<PlazaAgentRequest>& requests);
inline constexpr int kRecentLimit = 12;
// A recent chat's menu label: the first 60 characters of its content, else of its reply.
QString recentLabel(const PlazaAgentRequest& request);

// What the composer keeps once a request is accepted: `draft` (what it holds now) less `sent`
// (what it held when the request went). Typed on after it, the rest stays; changed otherwise,
// the whole of it stays.
QString afterSent(const QString& draft, const QString& sent);

// "You: …" and "Quill: …" blocks, a blank line apart.
QString transcript(const QList<PlazaAgentRequest>& shown);

}  // namespace PlazaQuillChat
