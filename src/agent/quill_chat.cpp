/*
 * Filters a conversation's requests for display and leaves the given list unchanged. cutoff yields
 * the start text that startThread takes, along with the conversation loaded at that moment. The
 * resulting Thread then goes to shown, which joins the page, noise and window tests. recent
 * applies the noise test with no page or window, and transcript turns an already filtered list
 * into text.
 */
#include "agent/quill_chat.h"
#include "records/service_time.h"

#include "agent/quill_time.h"

#include "records/text_rules.h"

namespace PlazaQuillChat {

namespace {
bool isQuillOrigin(const std::optional<QString>& origin) { return origin && *origin == QLatin1String("quill"); }
}  // namespace

bool isNoise(const PlazaAgentRequest& request) {
    const QString text = request.content.trimmed().toLower();
    if (text == QLatin1String("test") || text == QLatin1String("testing") || text == QLatin1String("ping")) return true;
    if (text.startsWith(QLatin1String("plaza bridge check"))) return true;
    // Replies are searched only for the agent's own requests, so a user's question whose answer
    // mentions a canary stays visible.
    if (isQuillOrigin(request.origin)) {
        const QString reply = request.reply.value_or(QString()).toLower();
        for (const QString& mark : {QStringLiteral("canary"), QStringLiteral("bridge ok"), QStringLiteral("didn't finish"),
                                    QStringLiteral("didn\u2019t finish")})
            if (reply.contains(mark)) return true;
    }
    return false;
}

std::optional<QString> cutoff(const std::optional<QString>& groupKey, bool showHistory, const QDateTime& now) {
    if (groupKey && *groupKey == QLatin1String("chat") && !showHistory) return NativeQuillTime::format(now);
    return std::nullopt;
}

bool belongs(const PlazaAgentRequest& request, const std::optional<QString>& page) {
    if (request.page && !request.page->isEmpty()) return page ? *request.page == *page : *request.page == QLatin1String("Chat");
    // A request with no page, or an empty one, belongs to the chat thread alone.
    return !page;
}

Thread startThread(const std::optional<QString>& since, const std::optional<PlazaAgentConversation>& conversation) {
    Thread t;
    t.since = since;
    if (since && conversation) {
        QSet<QString> ids;
        for (const auto& r : conversation->requests) ids.insert(r.id);
        // An empty set is not the same as none: it records that nothing existed at the start.
        t.known = ids;
    }
    return t;
}

bool createdSince(const QString& createdAt, const QString& since) {
    const auto a = plazaReadServiceTime(createdAt), b = plazaReadServiceTime(since);
    if (a && b) return *a >= *b;
    return !(createdAt < since);
}

QList<PlazaAgentRequest> shown(const QList<PlazaAgentRequest>& requests, const std::optional<QString>& page,
                               const Thread& thread) {
    QList<PlazaAgentRequest> out;
    for (const auto& r : requests) {
        if (!belongs(r, page) || isNoise(r)) continue;
        // An id missing from known is inside whatever its created_at says, so a service clock
        // running behind this one cannot hide a new request. A known id, or a thread without known
        // ids, is judged by time.
        if (thread.since) {
            bool inside;
            if (thread.known && thread.known->isEmpty()) inside = true;
            else if (thread.known && !thread.known->contains(r.id)) inside = true;
            else inside = createdSince(r.created_at, *thread.since);
            if (!inside) continue;
        }
        out.push_back(r);
    }
    return out;
}

QList<PlazaAgentRequest> recent(const QList<PlazaAgentRequest>& requests) {
    QList<PlazaAgentRequest> kept;
    for (const auto& r : requests)
        if (!isNoise(r) && !isQuillOrigin(r.origin)) kept.push_back(r);
    // With 15 kept, mid(3) drops the first three and leaves twelve.
    if (kept.size() > kRecentLimit) kept = kept.mid(kept.size() - kRecentLimit);
    return kept;
}


QString recentLabel(const PlazaAgentRequest& request) {
    const QString source = !request.content.isEmpty() ? request.content : request.reply.value_or(QString());
    return plazaFirstGraphemes(source, 60);
}

QString afterSent(const QString& draft, const QString& sent) {
    // A draft of "Hi", a line break and "more", with "Hi" sent, leaves "more"; an unchanged draft
    // leaves an empty string.
    if (!draft.startsWith(sent)) return draft;
    QString rest = draft.mid(sent.size());
    // The break or spaces that parted the sent text from what came after it go with it.
    qsizetype lead = 0;
    while (lead < rest.size() && rest.at(lead).isSpace()) ++lead;
    rest.remove(0, lead);
    return rest;
}

QString transcript(const QList<PlazaAgentRequest>& shown) {
    QStringList blocks;
    for (const auto& r : shown) {
        QStringList lines;
        if (!isQuillOrigin(r.origin)) lines << QStringLiteral("You: ") + r.content;
        if (r.reply) lines << QStringLiteral("Quill: ") + *r.reply;
        blocks << lines.join(QLatin1Char('\n'));
    }
    return blocks.join(QStringLiteral("\n\n"));
}

}  // namespace PlazaQuillChat
