/*
 * Turns tasks, clients, fulfillment data and portals into what the product boards show: columns
 * with their cards, due labels, the split into onboarding and maintenance, client rows with their
 * tones, and widths. The functions work on their arguments and return new values; what they share
 * is fixed tables and one name order. Dates are compared as strings, which is right only for
 * zero-padded YYYY-MM-DD. A status counts as finished only when it is exactly "Done". The rows
 * clientRows makes are what filterClients narrows down.
 */
#include "profile/product_board_rules.h"

#include "customer_record/customer_profile.h"
#include "support/support_task_query.h"

#include <QCollator>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace PlazaProductBoards {

namespace {

// Maps a stored status to its column heading. Only the heading changes: cards are still matched by
// the stored status, so "In progress" tasks stand under "Working".
const QHash<QString, QString>& labels() {
    static const QHash<QString, QString> table{{QStringLiteral("To do"), QStringLiteral("To do")},
                                               {QStringLiteral("In progress"), QStringLiteral("Working")},
                                               {QStringLiteral("Needs review"), QStringLiteral("Review")},
                                               {QStringLiteral("Done"), QStringLiteral("Done")}};
    return table;
}

const QStringList& monthAbbreviations() {
    static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return months;
}

// The order a file browser sorts names in: letters without regard to case, runs of digits by
// their value ("Task 2" before "Task 10"), then the locale's order as the tie-break.
struct StandardOrder {
    // Walks both names in step. For "Task 2" and "Task 10" the letters are equal, then the runs
    // "2" and "10" are compared as numbers and the first name comes first. "Task 02" and "Task 2"
    // compare equal, so a stable sort leaves them in their given order.
    int compare(const QString& a, const QString& b) const {
        qsizetype i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            // isDigit() also accepts digits of other scripts, while the scans below take only 0 to
            // 9. Without the upper bound such a pair would give two empty runs, i and j would not
            // move, and the loop would never end.
            if (a.at(i).isDigit() && b.at(j).isDigit() && a.at(i) <= QLatin1Char('9') && b.at(j) <= QLatin1Char('9')) {
                qsizetype ei = i, ej = j;
                while (ei < a.size() && a.at(ei) >= QLatin1Char('0') && a.at(ei) <= QLatin1Char('9')) ++ei;
                while (ej < b.size() && b.at(ej) >= QLatin1Char('0') && b.at(ej) <= QLatin1Char('9')) ++ej;
                // Numbers are compared as text, so a run of any length cannot overflow. Once
                // leading zeros are gone the longer run is the larger number, and equal lengths
                // compare digit by digit. The last digit stays, so "000" becomes "0".
                QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
                while (da.size() > 1 && da.front() == QLatin1Char('0')) da = da.mid(1);
                while (db.size() > 1 && db.front() == QLatin1Char('0')) db = db.mid(1);
                if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
                if (const int c = da.compare(db); c != 0) return c;
                i = ei;
                j = ej;
                continue;
            }
            const QChar ca = a.at(i).toCaseFolded(), cb = b.at(j).toCaseFolded();
            if (ca != cb) {
                // The collator may call two different characters equal; their code order then
                // decides, so that they do not count as the same.
                const int c = collator().compare(QString(ca), QString(cb));
                if (c != 0) return c < 0 ? -1 : 1;
                return ca < cb ? -1 : 1;
            }
            ++i;
            ++j;
        }
        // One name is the beginning of the other here, and the shorter comes first: "Task" before
        // "Task 2".
        if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
        return 0;
    }
    static QCollator& collator() {
        static QCollator c = [] {
            QCollator made;
            made.setCaseSensitivity(Qt::CaseInsensitive);
            return made;
        }();
        return c;
    }
};

StandardOrder& standardOrder() {
    static StandardOrder order;
    return order;
}

// Spaces and tabs off both ends; line breaks stay.
QString trimSpaces(const QString& text) {
    // "\t Live \n" becomes "Live \n": the trailing line break is not blank here, so trimming stops
    // at it and the space before it stays. A text of blanks only becomes empty.
    qsizetype start = 0, end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

bool containsText(const QString& haystack, const QString& needle) {
    return haystack.contains(needle, Qt::CaseInsensitive);
}

}  // namespace

// Without any statuses the four standard columns are used. A status that has no heading in the
// table is shown under its own name.
QList<Column> columns(const QList<QString>& statuses) {
    const QList<QString> source = statuses.isEmpty()
                                      ? QList<QString>{QStringLiteral("To do"), QStringLiteral("In progress"),
                                                       QStringLiteral("Needs review"), QStringLiteral("Done")}
                                      : statuses;
    QList<Column> out;
    for (const QString& s : source) out.append(Column{s, labels().value(s, s)});
    return out;
}

std::optional<Due> due(const PlazaSupportTask& task, const QString& today) {
    if (task.due_date.isEmpty()) return std::nullopt;
    // A finished task is not late, however old its date.
    const bool late = task.status != QLatin1String("Done") && task.due_date < today;
    if (task.due_date == today) return Due{QStringLiteral("Today"), false};
    if (task.due_date == PlazaSupportTaskQuery::addDays(today, 1)) return Due{QStringLiteral("Tomorrow"), false};
    // With 2025-03-07 the numbers are 2025, 3 and 7, which gives "Mar 7", or "Mar 7, 2025" when
    // today lies in another year. Pieces that are not numbers are dropped, so such a date has
    // fewer than three left and is shown as it stands.
    QList<qint64> numbers;
    for (const QString& piece : task.due_date.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok, 10);
        if (ok) numbers << n;
    }
    // The month is checked before it is used as an index into the twelve names.
    if (numbers.size() == 3 && numbers[1] >= 1 && numbers[1] <= 12) {
        QString label = monthAbbreviations().at(int(numbers[1] - 1)) + QLatin1Char(' ') + QString::number(numbers[2]);
        if (!today.startsWith(QString::number(numbers[0]))) label += QStringLiteral(", ") + QString::number(numbers[0]);
        return Due{label, late};
    }
    return Due{task.due_date, late};
}

// Keeps the order and number of the assignees: an id without a matching user becomes "Someone"
// instead of being left out.
QList<QString> assigneeNames(const PlazaSupportTask& task, const QList<PlazaPerson>& users) {
    QList<QString> out;
    if (!task.assignees) return out;
    for (const QString& id : *task.assignees) {
        QString name = QStringLiteral("Someone");
        for (const auto& u : users)
            if (u.id == id) {
                name = u.name;
                break;
            }
        out << name;
    }
    return out;
}

QList<PlazaSupportTask> cards(const QList<PlazaSupportTask>& tasks, const QString& status) {
    QList<PlazaSupportTask> out;
    for (const auto& t : tasks)
        if (t.status == status) out << t;
    if (status == QLatin1String("Done")) {
        std::stable_sort(out.begin(), out.end(), [](const PlazaSupportTask& a, const PlazaSupportTask& b) {
            // Newest first. A task without an update time counts as the empty string, which is
            // smaller than any time, so it goes last.
            return a.updated_at.value_or(QString()) > b.updated_at.value_or(QString());
        });
        // Cut only after sorting, so the tasks dropped are the ones updated longest ago.
        if (out.size() > kDoneCap) out.resize(kDoneCap);
        return out;
    }
    // "9999" is greater than any date such as "2025-03-07", so tasks without a due date go to the
    // end of the column.
    const auto day = [](const PlazaSupportTask& t) { return t.due_date.isEmpty() ? QStringLiteral("9999") : t.due_date; };
    StandardOrder& order = standardOrder();
    std::stable_sort(out.begin(), out.end(), [&](const PlazaSupportTask& a, const PlazaSupportTask& b) {
        const QString da = day(a), db = day(b);
        if (da != db) return da < db;
        return order.compare(a.title, b.title) < 0;
    });
    return out;
}

// Leaves out subtasks. The first pass picks the onboarding tasks and remembers their ids, the
// second puts the other top-level tasks under maintenance; both lists keep the given order.
Split split(const QList<PlazaSupportTask>& tasks, const QHash<QString, PlazaProductTaskMeta>& meta) {
    Split out;
    QSet<QString> onboardingIDs;
    for (const auto& t : tasks) {
        if (t.parent_id) continue;
        bool onboarding = false;
        const auto m = meta.constFind(t.id);
        // The metadata is asked first: a task from fulfillment with a missing or empty kind is
        // onboarding whatever its text says. The others are searched for the word.
        if (m != meta.cend() && m->source == QStringLiteral("fulfillment") && m->kind.value_or(QString()).isEmpty())
            onboarding = true;
        if (!onboarding) {
            // The space between the parts keeps a match from forming across two fields: a title
            // ending in "on" and a description starting with "board" give "on board".
            QStringList parts{t.title, t.description};
            if (t.tags) parts << *t.tags;
            onboarding = containsText(parts.join(QLatin1Char(' ')), QStringLiteral("onboard"));
        }
        if (onboarding) {
            out.onboarding << t;
            onboardingIDs.insert(t.id);
        }
    }
    for (const auto& t : tasks)
        if (!t.parent_id && !onboardingIDs.contains(t.id)) out.maintenance << t;
    return out;
}

QList<ClientRow> clientRows(const QList<PlazaSupportClient>& clients, const QList<PlazaSupportTask>& tasks,
                            const std::optional<PlazaFulfillmentOverview>& fulfillment,
                            const QList<PlazaPortalAccount>& portals, const QString& today) {
    QHash<QString, QString> stageTitles;
    // When a stage id occurs twice, its first title stays.
    if (fulfillment && fulfillment->stages)
        for (const auto& s : *fulfillment->stages)
            if (!stageTitles.contains(s.id)) stageTitles.insert(s.id, s.title);
    QList<ClientRow> rows;
    for (const auto& c : clients) {
        if (c.key.isEmpty()) continue;
        ClientRow row;
        row.key = c.key;
        row.name = c.name;
        // Points into `fulfillment`, which outlives the loop; stays null for a client that
        // fulfillment does not know.
        const PlazaFulfillmentOverview::Client* match = nullptr;
        if (fulfillment && fulfillment->clients) {
            for (const auto& f : *fulfillment->clients) {
                // The first entry that meets either test wins, so an earlier entry with the same
                // name is taken before a later one with the same id.
                if ((c.item_id && *c.item_id == f.id) || c.name.compare(f.name, Qt::CaseInsensitive) == 0) {
                    match = &f;
                    break;
                }
            }
        }
        if (match && match->group_id && stageTitles.contains(*match->group_id)) row.stage = stageTitles.value(*match->group_id);
        const QString status = match && match->status ? trimSpaces(*match->status) : QString();
        // A blank status falls back to the stage's title. If there is no known stage either, the
        // disposition stays unset.
        row.disposition = status.isEmpty() ? row.stage : std::optional<QString>(status);
        const QString services = match && match->services ? trimSpaces(*match->services) : QString();
        if (!services.isEmpty()) row.services = services;
        if (const auto account = PlazaCustomerProfile::portal(c, portals)) {
            row.portalDomain = account->domain;
            row.portalActive = account->active;
            // Sources with status "none" are not counted at all: one connected, one in another
            // state and one "none" give 1 of 2.
            qint64 total = 0, connected = 0;
            if (account->sources)
                for (const auto& s : *account->sources) {
                    if (s.status == QLatin1String("none")) continue;
                    ++total;
                    if (s.status == QLatin1String("connected")) ++connected;
                }
            row.assetsTotal = total;
            row.assetsConnected = connected;
        }
        for (const auto& t : tasks) {
            if (t.client_key != c.key || t.status == QLatin1String("Done") || t.parent_id) continue;
            ++row.openTasks;
            // An empty date is smaller than any other string, so without the first test every
            // undated task would count as late.
            if (!t.due_date.isEmpty() && t.due_date < today) ++row.lateTasks;
        }
        rows << row;
    }
    StandardOrder& order = standardOrder();
    std::stable_sort(rows.begin(), rows.end(), [&](const ClientRow& a, const ClientRow& b) { return order.compare(a.name, b.name) < 0; });
    return rows;
}

QList<ClientRow> filterClients(const QList<ClientRow>& rows, const QString& query) {
    // A blank query returns all rows. Otherwise the trimmed text may occur in the name, services,
    // disposition or portal domain, without regard to case.
    const QString q = query.trimmed();
    if (q.isEmpty()) return rows;
    QList<ClientRow> out;
    for (const auto& r : rows) {
        const bool hit = containsText(r.name, q) || (r.services && containsText(*r.services, q)) ||
                         (r.disposition && containsText(*r.disposition, q)) || (r.portalDomain && containsText(*r.portalDomain, q));
        if (hit) out << r;
    }
    return out;
}

// If no task has the saved id, the list comes back unchanged; the saved task is not added.
QList<PlazaSupportTask> replacing(const PlazaSupportTask& saved, const QList<PlazaSupportTask>& tasks) {
    QList<PlazaSupportTask> out = tasks;
    for (auto& t : out)
        if (t.id == saved.id) t = saved;
    return out;
}

PlazaTone dispositionTone(const QString& disposition) {
    // Words (letters only), lower-cased. The warning and destructive stems start a word, so
    // "Canceling", "Cancellation requested", "Holding" and "Pausing ads" keep their tones; the
    // success words match whole, so "Inactive" is not "active", "Undone" not "done" and
    // "Delivered" not "live"; a stem inside a word ("Household") does not count.
    static const QRegularExpression nonLetters(QStringLiteral("[^\\p{L}]+"));
    const QStringList words = disposition.toLower().split(nonLetters, Qt::SkipEmptyParts);
    const auto has = [&](std::initializer_list<const char*> stems, bool prefix) {
        for (const QString& w : words)
            for (const char* s : stems)
                if (prefix ? w.startsWith(QLatin1String(s)) : w == QLatin1String(s)) return true;
        return false;
    };
    // The order of these tests decides when several words match: "Onboarding on hold" is info, and
    // "Active, cancel requested" is destructive, not success.
    if (has({"onboard"}, true)) return PlazaTone::info;  // onboard, onboarding
    if (has({"cancel", "churn", "stuck"}, true)) return PlazaTone::destructive;
    if (has({"paus", "hold"}, true)) return PlazaTone::warning;
    if (has({"active", "live", "done"}, false)) return PlazaTone::success;
    return PlazaTone::neutral;
}

// Takes 48 off for the sides and 12 for each gap. A width of 1200 with 4 columns gives (1200 - 48
// - 36) / 4 = 279. At 800 the share is 179, so the columns stay at 220 and together are wider than
// the space.
int columnWidth(int width, int count) {
    if (count <= 0) return 220;
    const int shared = (width - 48 - 12 * (count - 1)) / count;
    return std::clamp(shared, 220, 360);
}

// n columns need n minimums and n - 1 gaps, so one gap is added to the width to make the division
// come out even. With minimum 160 and gap 12, a width of 504 gives 516 / 172 = 3 columns and 503
// gives 2. A width too small for one column still gives 1.
int gridColumns(int width, int minimum, int gap) {
    if (minimum <= 0) return 1;
    return std::max(1, (width + gap) / (minimum + gap));
}

}  // namespace PlazaProductBoards
