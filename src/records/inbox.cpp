#include "records/inbox.h"

#include "records/tolerant.h"

using namespace plaza::tolerant;

PlazaInboxThreadSummary PlazaInboxThreadSummary::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaInboxThreadSummary s;
    s.id = requiredID(o);
    s.kind = text(o, QLatin1StringView("kind"), QStringLiteral("Text"));
    s.client_id = optionalText(o, QLatin1StringView("client_id"));
    s.customer_address = text(o, QLatin1StringView("customer_address"));
    s.owner_name = optionalText(o, QLatin1StringView("owner_name"));
    s.client_name = optionalText(o, QLatin1StringView("client_name"));
    s.preview = text(o, QLatin1StringView("preview"));
    s.preview_draft = flag(o, QLatin1StringView("preview_draft"));
    s.last_message_at = text(o, QLatin1StringView("last_message_at"), text(o, QLatin1StringView("updated_at")));
    s.unreplied = flag(o, QLatin1StringView("unreplied"));
    return s;
}

PlazaInboxEntry PlazaInboxEntry::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaInboxEntry e;
    e.id = requiredID(o);
    e.direction = text(o, QLatin1StringView("direction"), QStringLiteral("inbound"));
    e.body = text(o, QLatin1StringView("body"));
    e.author_name = optionalText(o, QLatin1StringView("author_name"));
    e.message_id = optionalText(o, QLatin1StringView("message_id"));
    e.provider_key = optionalText(o, QLatin1StringView("provider_key"));
    e.status = optionalText(o, QLatin1StringView("status"));
    e.created_at = text(o, QLatin1StringView("created_at"));
    e.mentions = list<QString>(o, QLatin1StringView("mentions"));
    e.attachments = list<PlazaInboxAttachment>(o, QLatin1StringView("attachments"));
    e.can_discard = flag(o, QLatin1StringView("can_discard"));
    return e;
}

bool PlazaInboxEntry::isDraft() const {
    return direction == QLatin1String("outbound") && status == QStringLiteral("Draft");
}

QString PlazaInboxEntry::heading(const QString& customer) const {
    const QString dot = QStringLiteral(" \u00B7 ");
    if (direction == QLatin1String("note")) return QStringLiteral("Internal note") + dot + author_name.value_or(QStringLiteral("Teammate"));
    if (direction == QLatin1String("outbound")) return QStringLiteral("Reply") + dot + author_name.value_or(QStringLiteral("Teammate"));
    return QStringLiteral("Customer") + dot + author_name.value_or(customer);
}

PlazaInboxThread PlazaInboxThread::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaInboxThread t;
    t.id = requiredID(o);
    t.kind = text(o, QLatin1StringView("kind"), QStringLiteral("Text"));
    t.client_id = optionalText(o, QLatin1StringView("client_id"));
    t.customer_address = text(o, QLatin1StringView("customer_address"));
    t.business_address = text(o, QLatin1StringView("business_address"));
    t.owner_id = optionalText(o, QLatin1StringView("owner_id"));
    t.snoozed_until = optionalText(o, QLatin1StringView("snoozed_until"));
    t.client_name = text(o, QLatin1StringView("client_name"), QStringLiteral("Unmatched customer"));
    t.entries = list<PlazaInboxEntry>(o, QLatin1StringView("entries"));
    t.can_edit = flag(o, QLatin1StringView("can_edit"));
    t.can_send = flag(o, QLatin1StringView("can_send"));
    t.ai_configured = flag(o, QLatin1StringView("ai_configured"));
    t.sending_address = optionalText(o, QLatin1StringView("sending_address"));
    t.assignees = list<PlazaInboxPerson>(o, QLatin1StringView("assignees"));
    t.mention_targets = list<PlazaInboxPerson>(o, QLatin1StringView("mention_targets"));
    return t;
}

QString PlazaInboxThread::fromAddress() const {
    return sending_address && !sending_address->isEmpty() ? *sending_address : business_address;
}
