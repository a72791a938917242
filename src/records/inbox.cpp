/*
 * Builds conversation rows, whole conversations and their entries from JSON, and derives an
 * entry's heading, its draft state and a conversation's reply address. Each reader first takes the
 * value as an object, then fills a fresh record key by key through the tolerant helpers. Reading a
 * conversation also reads its nested entries, and each entry its attachments. The derived texts
 * are computed from the stored fields on every call, so they depend on the fallbacks chosen while
 * reading.
 */
#include "records/inbox.h"

#include "records/tolerant.h"

// Named at each use rather than imported, so that compiled in one batch with the strict record
// files, none of them sees the tolerant readers.
namespace tolerant = plaza::tolerant;

PlazaInboxThreadSummary PlazaInboxThreadSummary::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaInboxThreadSummary s;
    s.id = tolerant::requiredID(o);
    // The assignment replaces the member's default, so the fallback is repeated here and has to
    // stay equal to the one in the header.
    s.kind = tolerant::text(o, QLatin1StringView("kind"), QStringLiteral("Text"));
    s.client_id = tolerant::optionalText(o, QLatin1StringView("client_id"));
    s.customer_address = tolerant::text(o, QLatin1StringView("customer_address"));
    s.owner_name = tolerant::optionalText(o, QLatin1StringView("owner_name"));
    s.client_name = tolerant::optionalText(o, QLatin1StringView("client_name"));
    s.preview = tolerant::text(o, QLatin1StringView("preview"));
    s.preview_draft = tolerant::flag(o, QLatin1StringView("preview_draft"));
    // The inner read supplies the fallback: a row with only "updated_at" gets that value as its
    // last message time.
    s.last_message_at = tolerant::text(o, QLatin1StringView("last_message_at"), tolerant::text(o, QLatin1StringView("updated_at")));
    s.unreplied = tolerant::flag(o, QLatin1StringView("unreplied"));
    return s;
}

PlazaInboxEntry PlazaInboxEntry::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaInboxEntry e;
    e.id = tolerant::requiredID(o);
    // An entry without a direction counts as inbound, so it gets a "Customer" heading and is never
    // a draft.
    e.direction = tolerant::text(o, QLatin1StringView("direction"), QStringLiteral("inbound"));
    e.body = tolerant::text(o, QLatin1StringView("body"));
    e.author_name = tolerant::optionalText(o, QLatin1StringView("author_name"));
    e.message_id = tolerant::optionalText(o, QLatin1StringView("message_id"));
    e.provider_key = tolerant::optionalText(o, QLatin1StringView("provider_key"));
    e.status = tolerant::optionalText(o, QLatin1StringView("status"));
    e.created_at = tolerant::text(o, QLatin1StringView("created_at"));
    e.mentions = tolerant::list<QString>(o, QLatin1StringView("mentions"));
    e.attachments = tolerant::list<PlazaInboxAttachment>(o, QLatin1StringView("attachments"));
    e.can_discard = tolerant::flag(o, QLatin1StringView("can_discard"));
    return e;
}

// An absent status compares unequal to the text, so an outbound entry without one is not a draft.
bool PlazaInboxEntry::isDraft() const {
    return direction == QLatin1String("outbound") && status == QStringLiteral("Draft");
}

// Any direction other than "note" or "outbound" ends in the customer branch. Only an absent author
// name is replaced; one that is present but empty stays empty after the dot.
QString PlazaInboxEntry::heading(const QString& customer) const {
    const QString dot = QStringLiteral(" \u00B7 ");
    if (direction == QLatin1String("note")) return QStringLiteral("Internal note") + dot + author_name.value_or(QStringLiteral("Teammate"));
    if (direction == QLatin1String("outbound")) return QStringLiteral("Reply") + dot + author_name.value_or(QStringLiteral("Teammate"));
    return QStringLiteral("Customer") + dot + author_name.value_or(customer);
}

PlazaInboxThread PlazaInboxThread::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaInboxThread t;
    t.id = tolerant::requiredID(o);
    t.kind = tolerant::text(o, QLatin1StringView("kind"), QStringLiteral("Text"));
    t.client_id = tolerant::optionalText(o, QLatin1StringView("client_id"));
    t.customer_address = tolerant::text(o, QLatin1StringView("customer_address"));
    t.business_address = tolerant::text(o, QLatin1StringView("business_address"));
    t.owner_id = tolerant::optionalText(o, QLatin1StringView("owner_id"));
    t.snoozed_until = tolerant::optionalText(o, QLatin1StringView("snoozed_until"));
    // The placeholder is stored in the field itself, whereas a list row keeps a missing client
    // name absent.
    t.client_name = tolerant::text(o, QLatin1StringView("client_name"), QStringLiteral("Unmatched customer"));
    t.entries = tolerant::list<PlazaInboxEntry>(o, QLatin1StringView("entries"));
    t.can_edit = tolerant::flag(o, QLatin1StringView("can_edit"));
    t.can_send = tolerant::flag(o, QLatin1StringView("can_send"));
    t.ai_configured = tolerant::flag(o, QLatin1StringView("ai_configured"));
    t.sending_address = tolerant::optionalText(o, QLatin1StringView("sending_address"));
    t.assignees = tolerant::list<PlazaInboxPerson>(o, QLatin1StringView("assignees"));
    t.mention_targets = tolerant::list<PlazaInboxPerson>(o, QLatin1StringView("mention_targets"));
    return t;
}

// Both tests matter: with an empty sending address and business address "b", the result is "b",
// not an empty sender.
QString PlazaInboxThread::fromAddress() const {
    return sending_address && !sending_address->isEmpty() ? *sending_address : business_address;
}
