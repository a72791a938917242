/*
 * Turns the Work tab's state into its other forms and back: the nested configuration object, the
 * flat stored JSON, the list of changes and the filter chips. Reading a configuration is lenient,
 * since an unusable value leaves the default in place, while decoding the stored form is strict
 * and gives nothing when one key fails. Sets are sorted on the way out, so the written form
 * depends only on their members. The chips carry the keys that removeChip tests, so the two must
 * change together.
 */
#include "support/support_view_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>

namespace {

bool inTable(const QList<PlazaSupportOption>& table, const QString& id) {
    return std::any_of(table.begin(), table.end(), [&](const PlazaSupportOption& o) { return o.id == id; });
}

QSet<QString> setOf(const std::optional<QList<QString>>& list) {
    return list ? QSet<QString>(list->begin(), list->end()) : QSet<QString>{};
}

// QSet iterates in no fixed order, so without this sort two equal sets could give differently
// ordered arrays and equal states could encode to different bytes.
QStringList sortedList(const QSet<QString>& set) {
    QStringList out(set.begin(), set.end());
    std::sort(out.begin(), out.end());  // UTF-16 order: the service's ascending string order
    return out;
}

QJsonArray arrayOf(const QSet<QString>& set) { return QJsonArray::fromStringList(sortedList(set)); }

// Code-point order, as the chips want it.
QStringList codePointSorted(const QSet<QString>& set) {
    QStringList out(set.begin(), set.end());
    // Code-point order differs from QString's own order once surrogate pairs are involved. U+1F600
    // begins with the UTF-16 unit D83D and would sort before U+FF5E, but as a code point it is the
    // larger one and comes after it.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return out;
}

// All or nothing: one element that is not a string rejects the whole array, and a missing key
// arrives as an undefined value, which is no array either. An empty array is a valid, empty set.
std::optional<QSet<QString>> decodeSet(const QJsonValue& v) {
    if (!v.isArray()) return std::nullopt;
    QSet<QString> out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString()) return std::nullopt;
        out.insert(e.toString());
    }
    return out;
}

}  // namespace

// The tables are function-local statics, built on the first call, so callers may keep the
// reference. States and saved views hold the ids, so fromConfig drops stored uses of an id that is
// renamed here.
const QList<PlazaSupportOption>& PlazaSupportViewState::layouts() {
    static const QList<PlazaSupportOption> t{{"list", "List"}, {"board", "Board"}, {"calendar", "Calendar"}, {"me", "Me"}};
    return t;
}
const QList<PlazaSupportOption>& PlazaSupportViewState::groups() {
    static const QList<PlazaSupportOption> t{{"status", "Status"},     {"client", "Client"}, {"assignee", "Assignee"},
                                             {"priority", "Priority"}, {"due", "Due date"},  {"none", "No grouping"}};
    return t;
}
const QList<PlazaSupportOption>& PlazaSupportViewState::sorts() {
    static const QList<PlazaSupportOption> t{{"due", "Due date"},
                                             {"priority", "Priority"},
                                             {"updated", "Recently updated"},
                                             {"title", "Name"},
                                             {"manual", "Manual order"}};
    return t;
}
const QList<PlazaSupportOption>& PlazaSupportViewState::dueFilters() {
    static const QList<PlazaSupportOption> t{
        {"late", "Late"}, {"today", "Due today"}, {"week", "Due in the next 7 days"}, {"none", "No due date"}};
    return t;
}

QString PlazaSupportViewState::labelOf(const QList<PlazaSupportOption>& table, const QString& id) {
    for (const PlazaSupportOption& o : table)
        if (o.id == id) return o.label;
    return id;
}

// Starts from the default state and overwrites only what the configuration gives in a usable form.
// The ids for due, layout, group and sort are checked against their tables, so a layout "grid"
// leaves "list" in place. The five sets are taken as they come.
PlazaSupportViewState PlazaSupportViewState::fromConfig(const std::optional<PlazaSupportViewConfig>& config) {
    PlazaSupportViewState s;
    if (!config) return s;
    s.query = config->q.value_or(QString());
    if (const auto& f = config->filters) {
        s.statuses = setOf(f->status);
        s.assignees = setOf(f->assignees);
        s.clients = setOf(f->clients);
        s.priorities = setOf(f->priority);
        s.tags = setOf(f->tags);
        // An empty due id is in no table either, so a configuration written by payload() without a
        // due filter reads back as no filter.
        if (f->due && inTable(dueFilters(), *f->due)) s.due = *f->due;
    }
    if (config->layout && inTable(layouts(), *config->layout)) s.layout = *config->layout;
    if (config->group && inTable(groups(), *config->group)) s.group = *config->group;
    if (config->sort && inTable(sorts(), *config->sort)) s.sort = *config->sort;
    s.showDone = config->show_done.value_or(false);
    s.showSubtasks = config->show_subtasks.value_or(false);
    s.onlyMe = config->me.value_or(false);
    return s;
}

// The keys differ from those of storedJSON ("q" for "query", "priority" for "priorities",
// "show_done" for "showDone"), and the sets and the due filter are nested under "filters", so the
// two objects cannot stand in for each other.
QJsonObject PlazaSupportViewState::payload() const {
    const QJsonObject filters{{"status", arrayOf(statuses)}, {"assignees", arrayOf(assignees)},
                              {"clients", arrayOf(clients)}, {"priority", arrayOf(priorities)},
                              {"tags", arrayOf(tags)},       {"due", due}};
    return QJsonObject{{"q", query},
                       {"layout", layout},
                       {"group", group},
                       {"sort", sort},
                       {"show_done", showDone},
                       {"show_subtasks", showSubtasks},
                       {"me", onlyMe},
                       {"filters", filters}};
}

// Flat, with one key per field. decodeStored asks for the same spellings and gives up when one is
// missing, so a key renamed here alone, or newly required there, makes states stored earlier
// undecodable.
QJsonObject PlazaSupportViewState::storedJSON() const {
    return QJsonObject{{"query", query},         {"statuses", arrayOf(statuses)},     {"assignees", arrayOf(assignees)},
                       {"clients", arrayOf(clients)}, {"priorities", arrayOf(priorities)}, {"tags", arrayOf(tags)},
                       {"due", due},             {"layout", layout},                  {"group", group},
                       {"sort", sort},           {"showDone", showDone},              {"showSubtasks", showSubtasks},
                       {"onlyMe", onlyMe}};
}

// QJsonObject keeps its keys sorted and the sets are written as sorted arrays, so equal states
// give equal bytes.
QByteArray PlazaSupportViewState::encoded() const { return QJsonDocument(storedJSON()).toJson(QJsonDocument::Compact); }

// Fills a local state and returns it only when each key has passed, so a caller gets no half-read
// one. The || chain stops at the first failure. The JSON kind has to fit: a number under "query"
// or the string "true" under "showDone" is refused.
std::optional<PlazaSupportViewState> PlazaSupportViewState::decodeStored(const QJsonObject& o) {
    PlazaSupportViewState s;
    const auto text = [&](const char* key, QString& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) return false;
        out = v.toString();
        return true;
    };
    const auto flag = [&](const char* key, bool& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool()) return false;
        out = v.toBool();
        return true;
    };
    const auto set = [&](const char* key, QSet<QString>& out) {
        const auto v = decodeSet(o.value(QLatin1String(key)));
        if (!v) return false;
        out = *v;
        return true;
    };
    if (!text("query", s.query) || !set("statuses", s.statuses) || !set("assignees", s.assignees) ||
        !set("clients", s.clients) || !set("priorities", s.priorities) || !set("tags", s.tags) || !text("due", s.due) ||
        !text("layout", s.layout) || !text("group", s.group) || !text("sort", s.sort) || !flag("showDone", s.showDone) ||
        !flag("showSubtasks", s.showSubtasks) || !flag("onlyMe", s.onlyMe))
        return std::nullopt;
    return s;
}

std::optional<PlazaSupportViewState> PlazaSupportViewState::decodeStored(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return decodeStored(doc.object());
}

// Differences in the five sets, the due filter and the only-me switch fold into one name: two more
// statuses and onlyMe turned on report "filters" once.
QStringList PlazaSupportViewState::changes(const PlazaSupportViewState& from) const {
    QStringList out;
    if (query != from.query) out << QStringLiteral("search");
    if (statuses != from.statuses || assignees != from.assignees || clients != from.clients ||
        priorities != from.priorities || tags != from.tags || due != from.due || onlyMe != from.onlyMe)
        out << QStringLiteral("filters");
    if (layout != from.layout) out << QStringLiteral("layout");
    if (group != from.group) out << QStringLiteral("grouping");
    if (sort != from.sort) out << QStringLiteral("sort");
    if (showDone != from.showDone) out << QStringLiteral("completed tasks");
    if (showSubtasks != from.showSubtasks) out << QStringLiteral("subtasks");
    return out;
}

// Two statuses, one tag, a due filter and onlyMe make 2 + 1 + 1 + 1 = 5. The search text is not
// counted.
int PlazaSupportViewState::filterCount() const {
    return int(statuses.size() + assignees.size() + clients.size() + priorities.size() + tags.size()) +
           (due.isEmpty() ? 0 : 1) + (onlyMe ? 1 : 0);
}

bool PlazaSupportViewState::hasFilters() const { return filterCount() > 0 || !query.trimmed().isEmpty(); }

// The keys are those PlazaSupportFilterChips::of writes, with "status" and "priority" in the
// singular, unlike the names set() takes. A "me" chip is not tested by name; it reaches the last
// branch.
void PlazaSupportViewState::removeChip(const PlazaSupportFilterChip& chip) {
    if (chip.key == QLatin1String("status")) statuses.remove(chip.value);
    else if (chip.key == QLatin1String("clients")) clients.remove(chip.value);
    else if (chip.key == QLatin1String("assignees")) assignees.remove(chip.value);
    else if (chip.key == QLatin1String("priority")) priorities.remove(chip.value);
    else if (chip.key == QLatin1String("tags")) tags.remove(chip.value);
    else if (chip.key == QLatin1String("due")) due.clear();
    else onlyMe = false;
}

void PlazaSupportViewState::clearFilters() {
    statuses.clear();
    assignees.clear();
    clients.clear();
    priorities.clear();
    tags.clear();
    due.clear();
    onlyMe = false;
}

// The pointer leads into this very state, so it is valid only while the state lives, and an edit
// through it sends no signal. In the model, storing and recomputing happen when a state goes
// through setViewState.
QSet<QString>* PlazaSupportViewState::set(const QString& field) {
    if (field == QLatin1String("statuses")) return &statuses;
    if (field == QLatin1String("assignees")) return &assignees;
    if (field == QLatin1String("clients")) return &clients;
    if (field == QLatin1String("priorities")) return &priorities;
    if (field == QLatin1String("tags")) return &tags;
    return nullptr;
}

// The chips come from the state alone and the board only supplies labels, so a value the board
// does not know still gets a chip and can be removed.
QList<PlazaSupportFilterChip> PlazaSupportFilterChips::of(const PlazaSupportViewState& state,
                                                          const PlazaSupportBoard& board, const QString& meID) {
    QList<PlazaSupportFilterChip> out;
    for (const QString& v : codePointSorted(state.statuses)) out.append({QStringLiteral("status"), v, v});
    for (const QString& v : codePointSorted(state.clients)) {
        QString label = QStringLiteral("Internal");
        for (const PlazaSupportClient& c : board.clients)
            if (c.key == v) {
                label = c.name;
                break;
            }
        out.append({QStringLiteral("clients"), v, label});
    }
    for (const QString& v : codePointSorted(state.assignees)) {
        QString label;
        if (v == QLatin1String("none")) {
            label = QStringLiteral("Unassigned");
        } else if (v == meID) {
            label = QStringLiteral("Me");
        } else {
            label = QStringLiteral("Someone");
            // value_or returns a temporary list, which the range-for keeps alive for the whole
            // loop; a board without users leaves "Someone".
            for (const PlazaPerson& p : board.users.value_or(QList<PlazaPerson>{}))
                if (p.id == v) {
                    label = p.name;
                    break;
                }
        }
        out.append({QStringLiteral("assignees"), v, label});
    }
    for (const QString& v : codePointSorted(state.priorities))
        out.append({QStringLiteral("priority"), v, v + QStringLiteral(" priority")});
    for (const QString& v : codePointSorted(state.tags)) out.append({QStringLiteral("tags"), v, v});
    if (!state.due.isEmpty())
        out.append({QStringLiteral("due"), state.due, PlazaSupportViewState::labelOf(PlazaSupportViewState::dueFilters(), state.due)});
    if (state.onlyMe) out.append({QStringLiteral("me"), QStringLiteral("me"), QStringLiteral("Assigned to me")});
    return out;
}
