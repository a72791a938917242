/*
 * Turns a list of support tasks into the positions to show, then into labelled groups of them. The
 * index owns the tasks, and its results are positions in that list, so nothing may reorder it
 * after construction. visible() tests each task with one Matcher, drops subtasks that may not
 * stand as rows, and walks order() to put the survivors in sequence; groups() keeps the sequence
 * it is given, while meSections() starts from the due order itself. Orders, search texts, the id
 * lookup and title keys are made on first use inside const methods without a lock, so one index
 * serves one thread at a time. The free functions at the end build a temporary index and copy the
 * tasks out.
 */
#include "support/support_task_query.h"

#include <QDate>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <map>
#include <vector>

namespace PlazaSupportTaskQuery {

namespace {

// Compared exactly, case included, so a status spelled "done" counts as open.
const QString kDone = QStringLiteral("Done");

// A parent id that is present but empty counts as no parent, so such a task is treated as
// top-level.
bool isSubtask(const PlazaSupportTask& t) { return t.parent_id && !t.parent_id->isEmpty(); }

bool assignedTo(const PlazaSupportTask& t, const QString& id) { return t.assignees && t.assignees->contains(id); }

// A missing list and an empty list mean the same here.
bool hasNoAssignee(const PlazaSupportTask& t) { return !t.assignees || t.assignees->isEmpty(); }

// Spaces and tabs at either end (line breaks stay).
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

// One piece of a day text as a decimal whole number: digits 0-9 only, an optional plus sign.
std::optional<qint64> readNumber(QStringView piece) {
    if (piece.startsWith(u'+')) piece = piece.mid(1);
    // Twelve digits at most keep the multiplication below far inside qint64. The length is taken
    // after the plus sign is removed, so a lone "+" is rejected as empty.
    if (piece.isEmpty() || piece.size() > 12) return std::nullopt;
    qint64 value = 0;
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The filters of a view state, combined with "and": a task must pass each filter that is set,
// while an empty filter lets it through. Within one list filter, a single fitting value is enough.
struct Matcher {
    // Held by reference, so the view state must outlive the Matcher.
    const PlazaSupportViewState& state;
    QString today;
    QString week;
    QString meID;
    QString query;  // trimmed

    // The week's end is computed once here, so testing many tasks does not repeat the date
    // arithmetic.
    Matcher(const PlazaSupportViewState& s, const QString& t, const QString& me)
        : state(s), today(t), week(addDays(t, 7)), meID(me), query(s.query.trimmed()) {}

    // searchText is the task's prepared search text; with null the text is put together on the
    // spot. Both must join the same fields in the same way, or matches() and
    // PlazaSupportTaskIndex::visible() would disagree on a search.
    bool operator()(const PlazaSupportTask& t, const QString* searchText = nullptr) const {
        // Choosing "Done" in the status filter shows finished tasks even while showDone is off.
        if (!state.showDone && t.status == kDone && !state.statuses.contains(kDone)) return false;
        if (!state.statuses.isEmpty() && !state.statuses.contains(t.status)) return false;
        if (!state.clients.isEmpty() && !state.clients.contains(t.client_key)) return false;
        if (!state.assignees.isEmpty()) {
            bool fits = false;
            for (const QString& a : state.assignees) {
                // "none" stands among the ids as a choice of its own and fits tasks without an
                // assignee, so "none" plus one id gives the unassigned tasks and that person's.
                if (a == QLatin1String("none") ? hasNoAssignee(t) : assignedTo(t, a)) {
                    fits = true;
                    break;
                }
            }
            if (!fits) return false;
        }
        if (!state.priorities.isEmpty() && !state.priorities.contains(t.priority)) return false;
        if (!state.tags.isEmpty()) {
            bool shared = false;
            for (const QString& tag : t.tags.value_or(QList<QString>{}))
                if (state.tags.contains(tag)) {
                    shared = true;
                    break;
                }
            if (!shared) return false;
        }
        if (state.onlyMe && !assignedTo(t, meID)) return false;
        // Days are compared as texts, which gives calendar order for zero-padded YYYY-MM-DD. An
        // empty text would sort before any day, hence the isEmpty() checks in the range filters.
        const QString& d = t.due_date;
        if (state.due == QLatin1String("late")) {
            if (d.isEmpty() || !(d < today) || t.status == kDone) return false;
        } else if (state.due == QLatin1String("today")) {
            if (d != today) return false;
        } else if (state.due == QLatin1String("week")) {
            // Both ends are included: with today 2024-03-05 the week runs to 2024-03-12, so a task
            // due on the 12th passes and one due on the 13th does not. A due filter with an
            // unknown name excludes nothing.
            if (d.isEmpty() || d < today || d > week) return false;
        } else if (state.due == QLatin1String("none")) {
            if (!d.isEmpty()) return false;
        }
        if (!query.isEmpty()) {
            if (searchText) return searchText->contains(query, Qt::CaseInsensitive);
            const QString text = t.title + u' ' + t.description + u' ' + t.client;
            if (!text.contains(query, Qt::CaseInsensitive)) return false;
        }
        return true;
    }
};

}  // namespace

QString addDays(const QString& day, qint64 days) {
    QList<qint64> numbers;
    // Empty and non-numeric pieces are skipped, so "2024--3-5" still gives three numbers.
    // "2024-03-05T10" gives two, because "05T10" is not a number, and comes back unchanged.
    for (const QStringView piece : QStringView(day).split(u'-', Qt::SkipEmptyParts))
        if (const auto n = readNumber(piece)) numbers.append(*n);
    if (numbers.size() != 3) return day;
    const qint64 year = numbers.at(0), month = numbers.at(1), dayOfMonth = numbers.at(2);
    // These limits come before the casts to int below and keep the carried date within what QDate
    // handles.
    if (year < 1 || year > 9999 || month > 12 * 10000 || dayOfMonth > 4000000) return day;
    // Lenient: months past 12 carry into later years, days past the month's end into later
    // months, day 0 is the last day of the month before.
    const QDate start = QDate(int(year), 1, 1).addMonths(int(month) - 1);
    // Counting from the first of the month makes the carry work: "2024-02-30" is 1 February plus
    // 29 days, 2024-03-01, and "2023-14-01" becomes 2024-02-01.
    const QDate date = start.isValid() ? start.addDays(dayOfMonth - 1) : QDate();
    if (!date.isValid()) return day;
    const QDate moved = date.addDays(days);
    // The year is checked again after the move, since the result has to fit four digits to keep
    // comparing correctly as text.
    if (!moved.isValid() || moved.year() < 1 || moved.year() > 9999) return day;
    return QString::asprintf("%04d-%02d-%02d", moved.year(), moved.month(), moved.day());
}

// The result has to stay within 0 to 3, because order() packs it beside the day as day * 4 + rank.
int priorityRank(const QString& priority) {
    if (priority == QLatin1String("Urgent")) return 0;
    if (priority == QLatin1String("High")) return 1;
    if (priority == QLatin1String("Low")) return 3;
    return 2;
}

// The tests depend on their order: tomorrow also lies within the week, so it must be asked for
// first. The day equal to `week` still belongs to "week".
QString dueBucket(const PlazaSupportTask& t, const QString& today, const QString& tomorrow, const QString& week) {
    const QString& d = t.due_date;
    if (d.isEmpty()) return QStringLiteral("none");
    if (d == today) return QStringLiteral("today");
    if (d < today) return t.status == kDone ? QStringLiteral("later") : QStringLiteral("late");
    if (d == tomorrow) return QStringLiteral("tomorrow");
    if (d <= week) return QStringLiteral("week");
    return QStringLiteral("later");
}

// Builds a Matcher for a single task; PlazaSupportTaskIndex::visible() shares one across the whole
// list.
bool matches(const PlazaSupportTask& task, const PlazaSupportViewState& state, const QString& today,
             const QString& meID) {
    return Matcher(state, today, meID)(task);
}

}  // namespace PlazaSupportTaskQuery

using namespace PlazaSupportTaskQuery;

// The orders made so far and the title keys they needed. It is defined here so that the header
// needs only its name.
struct PlazaSupportTaskIndex::Orders {
    // The collation key of each task's title, made the first time an order needs it: only for
    // the tasks whose own sort keys tie with another's.
    std::vector<std::optional<QCollatorSortKey>> titleKeys;
    std::map<QString, QList<int>> bySort;  // node-based: references stay valid
};

// Only the collator is set up here; the search texts, ids and orders wait for their first use.
PlazaSupportTaskIndex::PlazaSupportTaskIndex(QList<PlazaSupportTask> tasks, const QLocale& locale)
    // The C locale compares code points, which ignores the numeric mode: its users get the
    // English standard order, so "Item 2" still comes before "Item 10".
    : m_tasks(std::move(tasks)),
      m_collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale),
      m_orders(std::make_unique<Orders>()) {
    // Both modes must be set before any sort key is made, since a key carries the rules in force
    // when it was made. With case ignored, "Report" and "report" tie and the id decides.
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int PlazaSupportTaskIndex::indexOf(const QString& id) const {
    if (m_byID.isEmpty() && !m_tasks.isEmpty()) {
        m_byID.reserve(m_tasks.size());
        // Filled from the back because insert() replaces an earlier entry: for the ids a, b, a the
        // entry for "a" is first 2 and ends as 0, the first place.
        for (int i = int(m_tasks.size()) - 1; i >= 0; --i) m_byID.insert(m_tasks.at(i).id, i);
    }
    return m_byID.value(id, -1);
}

// The first call prepares the texts of all tasks, so later searches only scan them. `i` must be a
// valid position.
const QString& PlazaSupportTaskIndex::searchText(int i) const {
    if (m_search.isEmpty() && !m_tasks.isEmpty()) {
        m_search.reserve(m_tasks.size());
        for (const PlazaSupportTask& t : m_tasks) m_search.append(t.title + u' ' + t.description + u' ' + t.client);
    }
    return m_search.at(i);
}

// Defined here, where Orders is complete, because the unique_ptr needs the full type to delete it.
PlazaSupportTaskIndex::~PlazaSupportTaskIndex() = default;

namespace {

// The collation keys of the titles ordered so far, for one collator's locale: a board read again
// (after every write, on every return to the board) holds mostly the same titles, so each title's
// key is made once. The last board's titles and keys by place are looked at first (a board read
// again mostly lists its tasks in the same order), then every title known. Per thread, as a
// collator is; emptied when it grows past a few boards.
struct KnownTitleKeys {
    QString locale;
    QHash<QString, QCollatorSortKey> keys;
    // lastTitles and lastKeys describe the same places and are replaced together. A key is empty
    // where the last board did not need that title's key.
    QList<QString> lastTitles;
    std::vector<std::optional<QCollatorSortKey>> lastKeys;
};
// Reaching this count empties the whole map before the next insert, so it never holds more entries
// than this.
constexpr qsizetype kMaxKnownTitleKeys = 60000;

KnownTitleKeys& knownTitleKeys(const QCollator& collator) {
    thread_local KnownTitleKeys known;
    const QString locale = collator.locale().bcp47Name();
    // Keys made under different locales cannot be compared with each other, so a change of locale
    // discards everything, the last board included. The locale alone is enough to tell collators
    // apart because the index constructor gives them all the same modes.
    if (known.locale != locale) {
        known = KnownTitleKeys{};
        known.locale = locale;
    }
    return known;
}

}  // namespace

// Afterwards each position in `tasks` has its key, which compareTitles() relies on. Keys from an
// earlier order of this index are kept.
void PlazaSupportTaskIndex::makeTitleKeys(const std::vector<int>& tasks) const {
    auto& keys = m_orders->titleKeys;
    const size_t n = size_t(m_tasks.size());
    if (keys.empty()) keys.resize(n);
    // Marks by position let the loop below run in board order, matching the last board's lists
    // place by place.
    std::vector<char> wanted(n, 0);
    bool any = false;
    for (const int t : tasks)
        if (!keys[size_t(t)]) {
            wanted[size_t(t)] = 1;
            any = true;
        }
    if (!any) return;
    KnownTitleKeys& known = knownTitleKeys(m_collator);
    const size_t last = std::min(n, size_t(known.lastTitles.size()));
    for (size_t i = 0; i < n; ++i) {
        if (!wanted[i]) continue;
        const QString& title = m_tasks.at(qsizetype(i)).title;
        // The title must be equal as well as the place, since a task may have been inserted, moved
        // or renamed since the last board.
        if (i < last && known.lastKeys[i] && known.lastTitles.at(qsizetype(i)) == title) {
            keys[i] = known.lastKeys[i];
            continue;
        }
        auto it = known.keys.constFind(title);
        if (it == known.keys.constEnd()) {
            // Clearing invalidates iterators, but `it` is assigned anew by the insert that
            // follows.
            if (known.keys.size() >= kMaxKnownTitleKeys) known.keys.clear();
            it = known.keys.insert(title, m_collator.sortKey(title));
        }
        // A copy, so that clearing the shared map later leaves this index's keys intact.
        keys[i].emplace(*it);
    }
    // This board's, for the next one.
    known.lastTitles.clear();
    known.lastTitles.reserve(qsizetype(n));
    for (const PlazaSupportTask& t : m_tasks) known.lastTitles.append(t.title);
    // Stored after the loop, which still reads the previous board's lists. With no key missing,
    // the early return above leaves the last board as it was.
    known.lastKeys = keys;
}

// Both keys must exist already, as they are dereferenced unchecked; order() makes them for the
// tied tasks before it compares.
int PlazaSupportTaskIndex::compareTitles(int a, int b) const {
    const auto& keys = m_orders->titleKeys;
    return keys[size_t(a)]->compare(*keys[size_t(b)]);
}

// The order covers all tasks whatever the filters, so a changed search or filter needs no new
// sort. The returned reference lives as long as the index.
const QList<int>& PlazaSupportTaskIndex::order(const QString& sortID) const {
    static const QStringList known{"due", "priority", "updated", "title", "manual"};
    // Unknown ids are mapped to "due" before the lookup, so they share its cached order.
    const QString sort = known.contains(sortID) ? sortID : QStringLiteral("due");
    if (const auto it = m_orders->bySort.find(sort); it != m_orders->bySort.end()) return it->second;
    const int n = size();
    enum class Kind { due, priority, updated, title, manual };
    const Kind kind = sort == QLatin1String("priority") ? Kind::priority
                      : sort == QLatin1String("updated") ? Kind::updated
                      : sort == QLatin1String("title")   ? Kind::title
                      : sort == QLatin1String("manual")  ? Kind::manual
                                                         : Kind::due;
    // The sort's own key as a few plain values per task, so the comparison stays cheap.
    struct Key {
        int rank = 2;
        int day = -1;  // the due key as yyyymmdd when it is a well-formed day, else -1
        double number = 0;
        QString text;  // due key, updated_at or the lower-cased title
    };
    // Well-formed days compare as numbers exactly as their texts compare; any other text falls
    // back to the text comparison, so the order stays the plain text order of the due keys.
    const auto dayNumber = [](const QString& d) {
        // Only the shape is checked, not the calendar: "2024-13-45" gives 20241345, which still
        // orders just as its text does.
        if (d.size() != 10 || d.at(4) != u'-' || d.at(7) != u'-') return -1;
        int v = 0;
        for (int i = 0; i < 10; ++i) {
            if (i == 4 || i == 7) continue;
            const char16_t c = d.at(i).unicode();
            if (c < u'0' || c > u'9') return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    QList<int> out(n);
    for (int i = 0; i < n; ++i) out[i] = i;
    // When every due key is a well-formed day (or none), the due and priority keys fold into one
    // number that orders exactly as they do; else the keys are compared one by one.
    bool folded = kind == Kind::due || kind == Kind::priority;
    std::vector<qint64> fold;
    if (folded) {
        fold.resize(size_t(n));
        for (int i = 0; i < n && folded; ++i) {
            const PlazaSupportTask& t = m_tasks.at(i);
            // The number for a missing day lies above those of real dates, so undated tasks come
            // after dated ones.
            const qint64 day = t.due_date.isEmpty() ? 99999999 : dayNumber(t.due_date);
            const int rank = priorityRank(t.priority);
            // One irregular day switches the whole list to the Key comparison, as folded and
            // unfolded values cannot be mixed. For due, 2024-03-05 with High gives 20240305 * 4 +
            // 1 = 80961221, still below Urgent on the 6th at 80961224. For priority the same task
            // gives 100000000 + 20240305 = 120240305, so the rank outweighs the day.
            if (day < 0) folded = false;
            else fold[size_t(i)] = kind == Kind::due ? day * 4 + rank : qint64(rank) * 100000000 + day;
        }
    }
    std::vector<Key> k;
    // The updated, title and manual sorts always come this way; due and priority do so only when
    // folding failed.
    if (!folded) {
        k.resize(size_t(n));
        static const QString noDate = QStringLiteral("9999");
        for (int i = 0; i < n; ++i) {
            const PlazaSupportTask& t = m_tasks.at(i);
            Key& key = k[size_t(i)];
            key.rank = priorityRank(t.priority);
            switch (kind) {
            case Kind::updated: key.text = t.updated_at.value_or(QString()); break;
            case Kind::title: key.text = t.title.toLower(); break;
            // A task without a position counts as 0 and ties with tasks placed at 0.
            case Kind::manual: key.number = t.position.value_or(0); break;
            case Kind::priority:
            case Kind::due:
                // "9999" is not ten characters long, so its day number is -1 and it is compared as
                // text, after a day such as 2024-03-05.
                key.text = t.due_date.isEmpty() ? noDate : t.due_date;
                key.day = dayNumber(key.text);
                break;
            }
        }
    }
    const auto compareDue = [](const Key& x, const Key& y) {
        if (x.day >= 0 && y.day >= 0) return x.day == y.day ? 0 : (x.day < y.day ? -1 : 1);
        return x.text.compare(y.text);
    };
    // The sort's own keys: ascending puts a first, descending puts b first.
    const auto primary = [&](int a, int b) -> int {
        if (folded) {
            const qint64 x = fold[size_t(a)], y = fold[size_t(b)];
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        const Key& x = k[size_t(a)];
        const Key& y = k[size_t(b)];
        switch (kind) {
        case Kind::priority:
            if (x.rank != y.rank) return x.rank < y.rank ? -1 : 1;
            return compareDue(x, y);
        case Kind::updated: return -x.text.compare(y.text);  // later first, none last
        case Kind::title: return x.text.compare(y.text);
        case Kind::manual: return x.number < y.number ? -1 : (y.number < x.number ? 1 : 0);
        case Kind::due: break;
        }
        if (const int c = compareDue(x, y)) return c;
        return x.rank == y.rank ? 0 : (x.rank < y.rank ? -1 : 1);
    };
    // First by the sort's own keys (a stable sort), then each run of tasks whose keys tie by
    // title and id: the same order one sort by all three gives, while only the tasks that tie
    // need their titles' collation keys.
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return primary(a, b) < 0; });
    std::vector<std::pair<int, int>> runs;  // [first, last) in `out`
    std::vector<int> tied;
    // After the sort, equal keys stand next to each other, so comparing with the run's first task
    // is enough. Keys 5, 5, 7, 8, 8 give the runs [0, 2) and [3, 5), and the task with 7 needs no
    // title key.
    for (int first = 0; first < n;) {
        int last = first + 1;
        while (last < n && primary(out[first], out[last]) == 0) ++last;
        if (last - first > 1) {
            runs.emplace_back(first, last);
            for (int i = first; i < last; ++i) tied.push_back(out[i]);
        }
        first = last;
    }
    // Must come before the tie-breaking sorts, which read these keys without checking them.
    makeTitleKeys(tied);
    const auto tieBreak = [this](int a, int b) {
        if (const int c = compareTitles(a, b)) return c < 0;
        return m_tasks.at(a).id < m_tasks.at(b).id;
    };
    // Tasks that agree in title and id as well keep their board order, because both sorts are
    // stable.
    for (const auto& [first, last] : runs) std::stable_sort(out.begin() + first, out.begin() + last, tieBreak);
    return m_orders->bySort.emplace(sort, std::move(out)).first->second;
}

// Filters first, then settles which subtasks may stand as rows, and last puts the remaining tasks
// in order.
QList<int> PlazaSupportTaskIndex::visible(const PlazaSupportViewState& state, const QString& today,
                                          const QString& meID) const {
    const Matcher match(state, today, meID);
    const bool searching = !match.query.isEmpty();
    const int n = size();
    // Indexed by place in the task list, not by row, so a parent's flag can be looked up through
    // indexOf().
    std::vector<char> kept(size_t(n), 0);
    bool anySubtask = false;
    for (int i = 0; i < n; ++i) {
        const PlazaSupportTask& t = m_tasks.at(i);
        // The search texts are prepared only when there is something to search for.
        if (!match(t, searching ? &searchText(i) : nullptr)) continue;
        kept[size_t(i)] = 1;
        anySubtask |= isSubtask(t);
    }
    if (anySubtask) {
        // Searching, filtering by person and the Me layout can bring up subtasks even while
        // showSubtasks is off, since a hit would otherwise stay hidden.
        const bool subtasksMay = state.showSubtasks || !trimSpacesAndTabs(state.query).isEmpty() ||
                                 !state.assignees.isEmpty() || state.onlyMe || state.layout == QLatin1String("me");
        // A kept subtask is a row when subtasks may be rows and either they are shown, or its
        // parent is not a top-level row itself (it did not match, or it is not on the board).
        const auto parentListed = [&](const PlazaSupportTask& t) {
            // A parent that is itself a subtask does not count, even if it was kept.
            const int p = indexOf(*t.parent_id);
            return p >= 0 && kept[size_t(p)] && !isSubtask(m_tasks.at(p));
        };
        for (int i = 0; i < n; ++i) {
            if (!kept[size_t(i)]) continue;
            const PlazaSupportTask& t = m_tasks.at(i);
            if (!isSubtask(t)) continue;
            // With showSubtasks off and a search that finds both parent and subtask, only the
            // parent is a row; if it finds the subtask alone, the subtask is. Clearing flags
            // during the loop is harmless to later tests, because parentListed() relies only on
            // flags of top-level tasks, which this loop does not change.
            if (!subtasksMay || (!state.showSubtasks && parentListed(t))) kept[size_t(i)] = 0;
        }
    }
    QList<int> rows;
    rows.reserve(n);
    for (const int i : order(state.sort))
        if (kept[size_t(i)]) rows.append(i);
    return rows;
}

// Rows keep their given order within a group, so the caller passes them sorted. Each row goes into
// exactly one group.
QList<IndexGroup> PlazaSupportTaskIndex::groups(const QList<int>& rows, const QString& group,
                                                const PlazaSupportBoard& board, const QString& today,
                                                const QString& meID) const {
    QList<IndexGroup> out;
    const bool keyed = group == QLatin1String("status") || group == QLatin1String("priority") ||
                       group == QLatin1String("client") || group == QLatin1String("assignee") ||
                       group == QLatin1String("due");
    // An unknown or empty grouping gives a single group, or none at all when there are no rows.
    if (!keyed) {
        if (!rows.isEmpty()) out.append({QStringLiteral("all"), QStringLiteral("All tasks"), rows});
        return out;
    }
    const QString tomorrow = addDays(today, 1);
    const QString week = addDays(today, 7);
    const auto keyOf = [&](const PlazaSupportTask& t) -> QString {
        if (group == QLatin1String("status")) return t.status;
        if (group == QLatin1String("priority")) return t.priority;
        if (group == QLatin1String("client")) return t.client_key;
        // A task with several assignees is listed under the first alone; one without any gets the
        // empty key.
        if (group == QLatin1String("assignee"))
            return (t.assignees && !t.assignees->isEmpty()) ? t.assignees->first() : QString();
        return dueBucket(t, today, tomorrow, week);
    };
    // The board's own sequence, or the fixed one for due, comes first. Clients and assignees start
    // empty and are sorted further down.
    QStringList order;
    if (group == QLatin1String("status")) order = board.statuses;
    else if (group == QLatin1String("priority")) order = board.priorities;
    else if (group == QLatin1String("due")) order = {"late", "today", "tomorrow", "week", "later", "none"};
    // Keys in first-met order with their rows; the last key is tried first (rows come sorted,
    // so runs of one key are common), then the few others.
    QStringList seen;
    QList<QList<int>> seenRows;
    int last = -1;
    for (const int i : rows) {
        const QString key = keyOf(m_tasks.at(i));
        if (last < 0 || seen.at(last) != key) {
            last = int(seen.indexOf(key));
            if (last < 0) {
                seen.append(key);
                seenRows.append(QList<int>());
                last = int(seen.size()) - 1;
                // A status or priority that the board does not list still gets its group, after
                // the listed ones, so no row is lost.
                if (!order.contains(key)) order.append(key);
            }
        }
        seenRows[last].append(i);
    }
    QHash<QString, QList<int>> byKey;
    for (int k = 0; k < int(seen.size()); ++k) byKey.insert(seen.at(k), seenRows.at(k));
    const auto labelOf = [&](const QString& key) -> QString {
        if (group == QLatin1String("status")) return key;
        if (group == QLatin1String("priority")) return key + QStringLiteral(" priority");
        // A key that matches no client of the board, such as an empty one, is labelled "Internal".
        if (group == QLatin1String("client")) {
            for (const PlazaSupportClient& c : board.clients)
                if (c.key == key) return c.name;
            return QStringLiteral("Internal");
        }
        if (group == QLatin1String("assignee")) {
            if (key.isEmpty()) return QStringLiteral("Unassigned");
            QString name = QStringLiteral("Someone");
            for (const PlazaPerson& p : board.users.value_or(QList<PlazaPerson>{}))
                if (p.id == key) {
                    name = p.name;
                    break;
                }
            return key == meID ? name + QStringLiteral(" (me)") : name;
        }
        static const QHash<QString, QString> due{{"late", "Late"},         {"today", "Today"}, {"tomorrow", "Tomorrow"},
                                                 {"week", "Next 7 days"}, {"later", "Later"}, {"none", "No due date"}};
        return due.value(key, key);
    };
    // The user's own group comes first, the empty key last, and the rest by label in between.
    // Labels are looked up before sorting, so the comparison does not search the board's lists
    // again and again.
    if (group == QLatin1String("client") || group == QLatin1String("assignee")) {
        const bool mine = group == QLatin1String("assignee");
        QHash<QString, QString> labels;
        for (const QString& key : std::as_const(order)) labels.insert(key, labelOf(key));
        std::sort(order.begin(), order.end(), [&](const QString& a, const QString& b) {
            const auto place = [&](const QString& k) { return k.isEmpty() ? 2 : (mine && k == meID ? 0 : 1); };
            if (place(a) != place(b)) return place(a) < place(b);
            if (const int c = m_collator.compare(labels.value(a), labels.value(b))) return c < 0;
            // Two people may share a name; the key then separates them and keeps the order
            // definite.
            return a < b;
        });
    }
    for (const QString& key : std::as_const(order)) {
        const auto it = byKey.constFind(key);
        // A listed status or priority without rows gives no group.
        if (it == byKey.constEnd()) continue;
        out.append({group + u':' + key, labelOf(key), *it});
    }
    return out;
}

// The sections follow the due order, and so do the rows within them.
QList<IndexGroup> PlazaSupportTaskIndex::meSections(const QString& today, const QString& meID, bool canApprove) const {
    const QString week = addDays(today, 7);
    // The loop below addresses these sections by position, so their sequence and the numbers 0 to
    // 5 must change together.
    QList<IndexGroup> sections{{"approve", "Waiting for your approval", {}},
                               {"late", "Late", {}},
                               {"today", "Today", {}},
                               {"week", "Next 7 days", {}},
                               {"later", "Later", {}},
                               {"none", "No due date", {}}};
    for (const int i : order(QStringLiteral("due"))) {
        const PlazaSupportTask& t = m_tasks.at(i);
        // There is no `continue` here: a task awaiting approval is listed whoever it is assigned
        // to, and appears again under its day when it is also the user's own.
        if (canApprove && t.status == QLatin1String("Needs review") && t.review_required) sections[0].rows.append(i);
        if (t.status == kDone || !assignedTo(t, meID)) continue;
        // With today 2024-03-05, the 4th is late, the 6th to the 12th fall under the next 7 days,
        // and the 13th is later. Tomorrow has no section of its own here, unlike in dueBucket().
        const QString& d = t.due_date;
        if (d.isEmpty()) sections[5].rows.append(i);
        else if (d < today) sections[1].rows.append(i);
        else if (d == today) sections[2].rows.append(i);
        else if (d <= week) sections[3].rows.append(i);
        else sections[4].rows.append(i);
    }
    // Empty sections are removed only after filling, since removing one earlier would shift the
    // positions used above.
    sections.removeIf([](const IndexGroup& g) { return g.rows.isEmpty(); });
    return sections;
}

namespace PlazaSupportTaskQuery {

namespace {
// Copies the tasks, so the result stays valid after the caller's temporary index is gone.
QList<PlazaSupportTask> rowsOf(const PlazaSupportTaskIndex& index, const QList<int>& rows) {
    QList<PlazaSupportTask> out;
    out.reserve(rows.size());
    for (const int i : rows) out.append(index.at(i));
    return out;
}
QList<Group> groupsOf(const PlazaSupportTaskIndex& index, const QList<IndexGroup>& groups) {
    QList<Group> out;
    for (const IndexGroup& g : groups) out.append({g.id, g.label, rowsOf(index, g.rows)});
    return out;
}
}  // namespace

QList<PlazaSupportTask> visible(const QList<PlazaSupportTask>& tasks, const PlazaSupportViewState& state,
                                const QString& today, const QString& meID, const QLocale& locale) {
    const PlazaSupportTaskIndex index(tasks, locale);
    return rowsOf(index, index.visible(state, today, meID));
}

QList<PlazaSupportTask> sorted(const QList<PlazaSupportTask>& tasks, const QString& sort, const QLocale& locale) {
    const PlazaSupportTaskIndex index(tasks, locale);
    return rowsOf(index, index.order(sort));
}

// The rows are taken as already sorted: the positions 0 to n - 1 are passed on in sequence, and
// the index only serves to look the tasks up.
QList<Group> groups(const QList<PlazaSupportTask>& rows, const QString& group, const PlazaSupportBoard& board,
                    const QString& today, const QString& meID, const QLocale& locale) {
    const PlazaSupportTaskIndex index(rows, locale);
    QList<int> all(rows.size());
    for (int i = 0; i < int(rows.size()); ++i) all[i] = i;
    return groupsOf(index, index.groups(all, group, board, today, meID));
}

// The order of `tasks` matters only for full ties, since the sections are built from the due
// order.
QList<Group> meSections(const QList<PlazaSupportTask>& tasks, const QString& today, const QString& meID,
                        bool canApprove, const QLocale& locale) {
    const PlazaSupportTaskIndex index(tasks, locale);
    return groupsOf(index, index.meSections(today, meID, canApprove));
}

}  // namespace PlazaSupportTaskQuery
