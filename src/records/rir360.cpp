/*
 * Turns a list filter into request items, merges timeline pages, looks up health labels and
 * decodes timeline events key by key. queryItems() builds on config(), which drops unused fields
 * and leaves the key order to QMap, so equal filters give equal item lists. The methods here
 * return new values and leave the filter, meta or timeline they are called on as it was.
 */
#include "records/rir360.h"

#include <QSet>
#include "records/text_rules.h"

namespace {

// Every Unicode white-space or line-break character at either end.
QString trimmedAll(const QString& text) {
    // For " a b " the loops stop at start 1 and end 4, so mid(1, 3) gives "a b"; a text of blanks
    // alone ends with start == end and gives an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace()) ++start;
    while (end > start && text.at(end - 1).isSpace()) --end;
    return text.mid(start, end - start);
}


}  // namespace

QMap<QString, PlazaRIR360Filter::Value> PlazaRIR360Filter::config() const {
    QMap<QString, Value> out;
    if (!stages.isEmpty()) out.insert(QStringLiteral("stage"), stages);
    if (!temperatures.isEmpty()) out.insert(QStringLiteral("temperature"), temperatures);
    if (!health.isEmpty()) out.insert(QStringLiteral("health"), health);
    if (!owner.isEmpty()) out.insert(QStringLiteral("owner"), owner);
    if (!tag.isEmpty()) out.insert(QStringLiteral("tag"), tag);
    if (!lastContact.isEmpty()) out.insert(QStringLiteral("last_contact"), lastContact);
    if (!sort.isEmpty()) out.insert(QStringLiteral("sort"), sort);
    // Trimmed before the emptiness test, so a query of blanks adds no "q", and leading blanks do
    // not count toward the 120.
    const QString q = trimmedAll(query);
    if (!q.isEmpty()) out.insert(QStringLiteral("q"), plazaFirstGraphemes(q, 120));
    return out;
}

QList<QPair<QString, QString>> PlazaRIR360Filter::queryItems() const {
    // QMap keeps its keys in ascending order; the keys are ASCII, so this is plain text order.
    QList<QPair<QString, QString>> items;
    // Held in one named map, because both iterators of the loop must belong to the same living
    // object.
    const auto c = config();
    for (auto it = c.constBegin(); it != c.constEnd(); ++it) {
        // Stages "a" and "b" become the single item ("stage", "a,b"); an empty list never gets
        // here, since config() skips it.
        if (const auto* list = std::get_if<QStringList>(&it.value()))
            items.append({it.key(), list->join(QLatin1Char(','))});
        else
            items.append({it.key(), std::get<QString>(it.value())});
    }
    return items;
}

std::optional<QString> PlazaRIR360Meta::healthLabel(const QString& key) const {
    if (!health) return std::nullopt;
    for (const Keyed& k : *health)
        if (k.key == key) return k.label;
    return std::nullopt;
}

PlazaRIR360Timeline::Event PlazaRIR360Timeline::Event::fromJson(const QJsonValue& v) {
    using plaza::decode::field;
    const QJsonObject o = plaza::decode::object(v);
    Event e;
    field(o, QLatin1StringView("id"), e.id);
    field(o, QLatin1StringView("kind"), e.kind);
    field(o, QLatin1StringView("at"), e.at);
    field(o, QLatin1StringView("title"), e.title);
    field(o, QLatin1StringView("body"), e.body);
    field(o, QLatin1StringView("actor"), e.actor);
    field(o, QLatin1StringView("message_id"), e.message_id);
    field(o, QLatin1StringView("draft"), e.draft);
    field(o, QLatin1StringView("recipient"), e.recipient);
    field(o, QLatin1StringView("file_id"), e.file_id);
    field(o, QLatin1StringView("upcoming"), e.upcoming);
    field(o, QLatin1StringView("signed"), e.signed_);
    field(o, QLatin1StringView("missed"), e.missed);
    field(o, QLatin1StringView("thread_id"), e.thread_id);
    field(o, QLatin1StringView("subject"), e.subject);
    field(o, QLatin1StringView("replyable"), e.replyable);
    return e;
}

PlazaRIR360Timeline PlazaRIR360Timeline::appending(const PlazaRIR360Timeline& page) const {
    // Events a, b followed by a page b, c give a, b, c: the b already held stays in its place and
    // the page's copy is dropped.
    QSet<QString> shown;
    shown.reserve(events.size());
    for (const Event& e : events) shown.insert(e.id);
    PlazaRIR360Timeline out;
    out.events = events;
    for (const Event& e : page.events)
        if (!shown.contains(e.id)) out.events.append(e);
    // Taken from the page even if all its events were already held; keeping the old cursors would
    // request the same page again.
    out.more = page.more;
    out.next_before = page.next_before;
    out.next_before_id = page.next_before_id;
    out.counts = counts;
    return out;
}
