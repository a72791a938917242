// The Work tab's rules without widgets: the working state and its stored forms, the task query
// (matching, rows, order, groups, the Me sections), the views and the view memory.
#include "support/support_task_query.h"
#include "support/support_view_state.h"
#include "support/support_views.h"
#include "support_board/printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using S = PlazaSupportViewState;
// The locale is fixed so that title order and labels do not change with the settings of the
// machine that runs the tests.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);
// Passed to the calls as today instead of reading the clock, so the literal dates below keep their
// meaning: 2026-03-09 is late, 2026-03-17 is the last day of the week filter and 2026-03-18 lies
// past it.
const QString kToday = QStringLiteral("2026-03-10");

// Each task starts with the same client and no assignee, tag or parent, so a case sets only what
// it is about. Since the client name is searched too, the query "cedar" matches any task whose
// client is left alone.
PlazaSupportTask task(const QString& id, const QString& title, const QString& status = "To do",
                      const QString& due = {}, const QString& priority = "Normal") {
    PlazaSupportTask t;
    t.id = id;
    t.title = title;
    t.status = status;
    t.due_date = due;
    t.priority = priority;
    t.client = QStringLiteral("Cedar Roofing");
    t.client_key = QStringLiteral("c-1");
    return t;
}

// Keeps the order of the tasks, so one comparison checks both which tasks came out and how they
// were sorted.
QStringList ids(const QList<PlazaSupportTask>& tasks) {
    QStringList out;
    for (const auto& t : tasks) out << t.id;
    return out;
}

// The order of statuses is what the status groups follow. Ids and values left out here on purpose,
// such as c-9, u-9 and the status Waiting, serve as the unknown ones in the tests.
PlazaSupportBoard board() {
    PlazaSupportBoard b;
    b.today = kToday;
    b.statuses = {"To do", "In progress", "Needs review", "Done"};
    b.priorities = {"Urgent", "High", "Normal", "Low"};
    b.clients = {{"c-1", "Cedar Roofing", true, {}}, {"c-2", "Bluebonnet Bakery", false, {}}};
    b.users = QList<PlazaPerson>{{"u-1", "Maren Halvorn"}, {"u-2", "Tobias Lindqvist"}, {"u-4", "Anna Berg"}};
    return b;
}

}  // namespace

TEST(SupportViewState, PayloadHoldsEveryKeyWithSortedSets) {
    const QJsonObject base = S::base().payload();
    // QJsonObject writes its keys in sorted order, so the compact text can be compared as a whole.
    // Empty filters must still appear as empty arrays or an empty string.
    EXPECT_EQ(QJsonDocument(base).toJson(QJsonDocument::Compact),
              QByteArray(R"({"filters":{"assignees":[],"clients":[],"due":"","priority":[],"status":[],"tags":[]},)"
                         R"("group":"status","layout":"list","me":false,"q":"","show_done":false,"show_subtasks":false,"sort":"due"})"));
    S s;
    // A QSet has no stable iteration order. The payload has to sort the values, or equal states
    // could give different JSON from run to run.
    s.statuses = {"Needs review", "Done"};
    s.tags = {"web", "ads"};
    const QJsonObject filters = s.payload().value("filters").toObject();
    EXPECT_EQ(filters.value("status").toArray(), (QJsonArray{"Done", "Needs review"}));
    EXPECT_EQ(filters.value("tags").toArray(), (QJsonArray{"ads", "web"}));
}

TEST(SupportViewState, ConfigFallsBackToBaseAndRoundTrips) {
    // Each unknown value falls back by itself: "week" is a due filter but not a group, so the
    // group becomes "status", while the valid status filter in the same config is kept.
    PlazaSupportViewConfig odd;
    odd.layout = "List";
    odd.group = "week";
    odd.sort = "random";
    odd.filters = PlazaSupportViewFilters{};
    odd.filters->due = "tomorrow";
    // The working state holds statuses as a set, so the repeated value collapses to one.
    odd.filters->status = QList<QString>{"Done", "Done"};
    const S fromOdd = S::fromConfig(odd);
    EXPECT_EQ(fromOdd.layout, "list");
    EXPECT_EQ(fromOdd.group, "status");
    EXPECT_EQ(fromOdd.sort, "due");
    EXPECT_EQ(fromOdd.due, "");
    EXPECT_EQ(fromOdd.statuses, QSet<QString>{"Done"});
    EXPECT_EQ(S::fromConfig(std::nullopt), S::base());

    S s;
    // The spaces must survive both round trips; trimming belongs to matching, not to storage.
    s.query = " roof ";
    s.assignees = {"none", "u-2"};
    s.due = "week";
    s.layout = "board";
    s.group = "client";
    s.sort = "manual";
    // Nearly every field now differs from the base state, so a field dropped on the way through
    // the payload or the stored form would make the comparison fail.
    s.showDone = s.showSubtasks = s.onlyMe = true;
    const auto config = plaza::decode::decodeRecord<PlazaSupportViewConfig>(s.payload());
    EXPECT_EQ(S::fromConfig(config), s);
    // The stored form: all thirteen keys needed, other keys ignored.
    EXPECT_EQ(S::decodeStored(s.encoded()), s);
    QJsonObject stored = s.storedJSON();
    stored.insert("extra", 1);
    EXPECT_EQ(S::decodeStored(stored), s);
    // A missing key refuses the whole state; it is not filled in with a default.
    stored.remove("onlyMe");
    EXPECT_FALSE(S::decodeStored(stored));
    stored = s.storedJSON();
    // A null does not count as an empty text, so a key that is present but null is refused as
    // well.
    stored.insert("due", QJsonValue::Null);
    EXPECT_FALSE(S::decodeStored(stored));
    stored = s.storedJSON();
    // One element of the wrong type refuses the state; the array is not read as if the number were
    // absent.
    stored.insert("tags", QJsonArray{1});
    EXPECT_FALSE(S::decodeStored(stored));
}

TEST(SupportViewState, ChangesCountsAndChips) {
    S s;
    EXPECT_TRUE(s.changes(S::base()).isEmpty());
    s.due = "late";
    EXPECT_EQ(s.changes(S::base()), QStringList{"filters"});
    s = S::base();
    s.showSubtasks = true;
    // The Me switch is reported under "filters", together with the due date and the sets, while
    // the query has its own name, "search". The names come in a fixed order, not in the order of
    // the edits.
    s.onlyMe = true;
    s.query = "x";
    EXPECT_EQ(s.changes(S::base()), (QStringList{"search", "filters", "subtasks"}));

    s = S::base();
    // A query of white space alone is not a filter. A real query is one, yet it adds nothing to
    // the filter count, which is why the next checks expect true and 0 side by side.
    s.query = " \n\t";
    EXPECT_FALSE(s.hasFilters());
    s.query = "a";
    EXPECT_TRUE(s.hasFilters());
    EXPECT_EQ(s.filterCount(), 0);
    s.statuses = {"In progress", "Done"};
    s.tags = {"web"};
    s.due = "late";
    s.onlyMe = true;
    // Each value in a set counts: two statuses, one tag, the due filter and the Me switch make 5,
    // with the query "a" left out.
    EXPECT_EQ(s.filterCount(), 5);

    // c-9 and u-9 are not on the board, so their chips read Internal and Someone instead of
    // showing a raw id. The signed-in u-1 reads Me, and "none" stands for no assignee.
    s.clients = {"c-9", "c-1"};
    s.assignees = {"u-1", "none", "u-9", "u-2"};
    s.priorities = {"High"};
    s.due = "soon";
    QStringList labels;
    for (const auto& chip : PlazaSupportFilterChips::of(s, board(), "u-1")) labels << chip.key + "=" + chip.label;
    EXPECT_EQ(labels, (QStringList{"status=Done", "status=In progress", "clients=Cedar Roofing", "clients=Internal",
                                   "assignees=Unassigned", "assignees=Me", "assignees=Tobias Lindqvist",
                                   "assignees=Someone", "priority=High priority", "tags=web", "due=soon",
                                   "me=Assigned to me"}));
    S removed = s;
    // Removal goes by key and value, so the label can stay empty. A set loses just the named
    // value: after "Done" is removed, "In progress" is still there.
    removed.removeChip({"due", "soon", ""});
    EXPECT_EQ(removed.due, "");
    EXPECT_EQ(removed.statuses, s.statuses);
    removed.removeChip({"me", "me", ""});
    EXPECT_FALSE(removed.onlyMe);
    removed.removeChip({"status", "Done", ""});
    EXPECT_EQ(removed.statuses, QSet<QString>{"In progress"});
    // Clearing the filters leaves the search text in place.
    removed.clearFilters();
    EXPECT_EQ(removed.filterCount(), 0);
    EXPECT_EQ(removed.query, "a");
}

TEST(SupportTaskQuery, MatchingAndRows) {
    QList<PlazaSupportTask> tasks{
        task("late", "Fix contact form", "To do", "2026-03-09"),
        task("done-late", "Old report", "Done", "2026-03-01"),
        task("today", "Publish post", "In progress", kToday),
        task("week", "Edge of week", "To do", "2026-03-17"),
        task("later", "Past the week", "To do", "2026-03-18"),
        task("nodate", "Someday", "To do"),
    };
    // One matching assignee is enough: the task of u-1 and u-3 is found by the Me switch of u-1.
    tasks[0].assignees = QList<QString>{"u-2"};
    tasks[2].assignees = QList<QString>{"u-1", "u-3"};
    tasks[0].tags = QList<QString>{"web"};
    // Subtasks are hidden by default. In the cases below an assignee filter or a query brings one
    // in when its parent is not among the matches: "cedar" matches both "sub" and its parent
    // "today", so only "orphan" is added. A status or due filter alone does not bring them in.
    PlazaSupportTask sub = task("sub", "Subtask of today", "To do");
    sub.parent_id = "today";
    PlazaSupportTask orphan = task("orphan", "Orphan subtask", "To do");
    orphan.parent_id = "gone";
    tasks << sub << orphan;
    // Only the name changes and the key stays c-1, so the Bluebonnet query has to find this task
    // by the client's name.
    tasks[5].client = "Bluebonnet Bakery";

    struct Case {
        const char* name;
        std::function<void(S&)> edit;
        QStringList expected;
    };
    // Choosing the status Done shows done tasks even with showDone off, and choosing another
    // status hides them even with it on. The week filter runs from today through 2026-03-17,
    // without late tasks. Undated tasks sort last, and equal dates fall back to the title: Orphan,
    // Someday, Subtask.
    const QList<Case> cases{
        {"base", [](S&) {}, {"late", "today", "week", "later", "nodate"}},
        {"show done", [](S& s) { s.showDone = true; }, {"done-late", "late", "today", "week", "later", "nodate"}},
        {"done by status", [](S& s) { s.statuses = {"Done"}; }, {"done-late"}},
        {"other status hides done", [](S& s) { s.statuses = {"To do"}; s.showDone = true; },
         {"late", "week", "later", "nodate"}},
        {"unassigned or u-2", [](S& s) { s.assignees = {"none", "u-2"}; },
         {"late", "week", "later", "orphan", "nodate", "sub"}},
        {"only me", [](S& s) { s.onlyMe = true; }, {"today"}},
        {"tags", [](S& s) { s.tags = {"web"}; }, {"late"}},
        {"late never done", [](S& s) { s.due = "late"; s.showDone = true; }, {"late"}},
        {"week ends included", [](S& s) { s.due = "week"; }, {"today", "week"}},
        {"today", [](S& s) { s.due = "today"; }, {"today"}},
        {"no date", [](S& s) { s.due = "none"; }, {"nodate"}},
        {"query trimmed, any case", [](S& s) { s.query = "  BLUEBONNET "; }, {"nodate"}},
        {"query of a line break lets orphans in", [](S& s) { s.query = "\n"; },
         {"late", "today", "week", "later", "orphan", "nodate"}},
        {"query matching a subtask and its parent", [](S& s) { s.query = "cedar"; },
         {"late", "today", "week", "later", "orphan"}},
        {"subtasks shown", [](S& s) { s.showSubtasks = true; },
         {"late", "today", "week", "later", "orphan", "nodate", "sub"}},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps one edit from leaking into the next.
        S s;
        c.edit(s);
        EXPECT_EQ(ids(PlazaSupportTaskQuery::visible(tasks, s, kToday, "u-1", kLocale)), c.expected) << c.name;
    }
}

TEST(SupportTaskQuery, OrderIsStrictAndLocalized) {
    // Titles that differ only in case tie in the locale's order: the id decides, whatever the
    // input order, so the sort is a strict weak order.
    const QList<PlazaSupportTask> tasks{task("2", "a"), task("1", "A"), task("3", "a"), task("i10", "Item 10"),
                                        task("i2", "Item 2")};
    // Item 2 comes before Item 10 because digits compare by value; by characters, "10" would come
    // first.
    const QStringList expected{"1", "2", "3", "i2", "i10"};
    EXPECT_EQ(ids(PlazaSupportTaskQuery::sorted(tasks, "due", kLocale)), expected);
    QList<PlazaSupportTask> reversed(tasks.rbegin(), tasks.rend());
    EXPECT_EQ(ids(PlazaSupportTaskQuery::sorted(reversed, "due", kLocale)), expected);
    // The C locale would compare code points: numbers inside titles still go by value.
    EXPECT_EQ(ids(PlazaSupportTaskQuery::sorted(tasks, "due", QLocale::c())), expected);

    // Equal dates are decided by priority, and the unlisted "Whenever" lands between Urgent and
    // Low. The undated task goes last by due date despite its title A, but by priority it comes
    // ahead of the Low ones.
    QList<PlazaSupportTask> due{task("none", "A"), task("low", "B", "To do", kToday, "Low"),
                                task("odd", "C", "To do", kToday, "Whenever"), task("urgent", "D", "To do", kToday, "Urgent"),
                                task("early", "E", "To do", "2026-01-01", "Low")};
    EXPECT_EQ(ids(PlazaSupportTaskQuery::sorted(due, "due", kLocale)), (QStringList{"early", "urgent", "odd", "low", "none"}));
    EXPECT_EQ(ids(PlazaSupportTaskQuery::sorted(due, "priority", kLocale)),
              (QStringList{"urgent", "odd", "none", "early", "low"}));
    // A due text that is not a day keeps the plain text order of the keys.
    QList<PlazaSupportTask> odd = due;
    // Read as a date this would be January 5, ahead of March 10. As text, "2026-1" is greater than
    // "2026-0", so it follows all the real days here and still precedes the undated task.
    odd.append(task("text", "F", "To do", "2026-1-5", "Low"));
    EXPECT_EQ(ids(PlazaSupportTaskQuery::sorted(odd, "due", kLocale)),
              (QStringList{"early", "urgent", "odd", "low", "text", "none"}));
    due[1].updated_at = "2026-03-02T00:00:00Z";
    due[2].updated_at = "2026-03-05T00:00:00Z";
    // The newest update comes first. Only the first two are compared because the other tasks have
    // no update time.
    EXPECT_EQ(ids(PlazaSupportTaskQuery::sorted(due, "updated", kLocale)).mid(0, 2), (QStringList{"odd", "low"}));
    // Positions sort ascending and may be negative. The three tasks left untouched come out as B,
    // C, E, not by due date, which would put "early" first.
    due[0].position = 3;
    due[3].position = -1;
    EXPECT_EQ(ids(PlazaSupportTaskQuery::sorted(due, "manual", kLocale)), (QStringList{"urgent", "low", "odd", "early", "none"}));
}

TEST(SupportTaskQuery, Groups) {
    QList<PlazaSupportTask> rows{task("a", "A", "Waiting", "2026-03-11"), task("b", "B", "In progress", kToday),
                                task("c", "C", "To do", "2026-03-17"), task("d", "D", "Done", "2026-03-02"),
                                task("e", "E", "To do", "2026-03-18"), task("f", "F", "To do")};
    // An unknown client key and an empty one share the label Internal but stay separate groups,
    // since the group id is built from the key.
    rows[0].client_key = "c-9";
    rows[1].client_key = "c-2";
    rows[2].client_key = "";
    rows[0].assignees = QList<QString>{"u-9"};
    // A task with several assignees appears once, under the first: row b goes to u-2 although u-1
    // is on it too.
    rows[1].assignees = QList<QString>{"u-2", "u-1"};
    rows[2].assignees = QList<QString>{"u-1"};
    rows[3].assignees = QList<QString>{"u-4"};
    const auto summary = [&](const QString& group) {
        QStringList out;
        for (const auto& g : PlazaSupportTaskQuery::groups(rows, group, board(), kToday, "u-1", kLocale))
            out << g.id + "|" + g.label + "|" + ids(g.rows).join(',');
        return out;
    };
    // Groups follow the board's status order, statuses without rows are left out, and a status the
    // board does not list comes after the known ones.
    EXPECT_EQ(summary("status"), (QStringList{"status:To do|To do|c,e,f", "status:In progress|In progress|b",
                                              "status:Done|Done|d", "status:Waiting|Waiting|a"}));
    EXPECT_EQ(summary("client"), (QStringList{"client:c-2|Bluebonnet Bakery|b", "client:c-1|Cedar Roofing|d,e,f",
                                              "client:c-9|Internal|a", "client:|Internal|c"}));
    // The signed-in person's group comes first and the unassigned one last; between them the order
    // is by label: Anna, Someone, Tobias.
    EXPECT_EQ(summary("assignee"), (QStringList{"assignee:u-1|Maren Halvorn (me)|c", "assignee:u-4|Anna Berg|d",
                                                "assignee:u-9|Someone|a", "assignee:u-2|Tobias Lindqvist|b",
                                                "assignee:|Unassigned|e,f"}));
    // A Done task due before today lands in "later", so every row has a group.
    EXPECT_EQ(summary("due"), (QStringList{"due:today|Today|b", "due:tomorrow|Tomorrow|a", "due:week|Next 7 days|c",
                                           "due:later|Later|d,e", "due:none|No due date|f"}));
    EXPECT_EQ(summary("none"), QStringList{"all|All tasks|a,b,c,d,e,f"});
    // Without rows there is not even the "All tasks" group.
    EXPECT_TRUE(PlazaSupportTaskQuery::groups({}, "none", board(), kToday, "u-1", kLocale).isEmpty());
}

TEST(SupportTaskQuery, MeSections) {
    QList<PlazaSupportTask> tasks{task("late", "L", "To do", "2026-03-01"),    task("today", "T", "To do", kToday),
                                  task("week", "W", "To do", "2026-03-17"),     task("later", "X", "To do", "2026-03-18"),
                                  task("none", "N", "To do"),                   task("done", "D", "Done", kToday),
                                  task("review", "R", "Needs review", kToday), task("other", "O", "To do", kToday)};
    // Covers "late" through "done". The done task is due today and belongs to u-1 but must appear
    // in no section; "other" stays unassigned and must be absent too.
    for (int i = 0; i < 6; ++i) tasks[i].assignees = QList<QString>{"u-1"};
    // Assigned to someone else, so it can reach u-1 only through the approve section, which
    // depends on the flag passed as true in the first call and false in the second.
    tasks[6].review_required = true;
    tasks[6].assignees = QList<QString>{"u-2"};
    QStringList out;
    for (const auto& g : PlazaSupportTaskQuery::meSections(tasks, kToday, "u-1", true, kLocale))
        out << g.id + "|" + ids(g.rows).join(',');
    EXPECT_EQ(out, (QStringList{"approve|review", "late|late", "today|today", "week|week", "later|later", "none|none"}));
    EXPECT_EQ(PlazaSupportTaskQuery::meSections(tasks, kToday, "u-1", false, kLocale).first().id, "late");
    EXPECT_TRUE(PlazaSupportTaskQuery::meSections(tasks, kToday, "u-7", false, kLocale).isEmpty());
}

TEST(SupportViews, SelectionAndMemory) {
    EXPECT_TRUE(PlazaSupportBuiltInView::named("today")->hidden);
    EXPECT_EQ(PlazaSupportViewSelection::name("nope", {}), "Everything");
    PlazaSupportSavedView saved;
    // The id is the same as that of a built-in view. The saved view wins while it is in the list;
    // without it, the built-in view with the "me" layout is found.
    saved.id = "me";
    saved.name = "Mine";
    saved.config.sort = "title";
    EXPECT_EQ(PlazaSupportViewSelection::name("me", {saved}), "Mine");
    EXPECT_EQ(PlazaSupportViewSelection::baseState("me", {saved})->sort, "title");
    EXPECT_EQ(PlazaSupportViewSelection::baseState("me", {})->layout, "me");

    QTemporaryDir dir;
    // A file in a temporary folder keeps the test away from the user's real settings. The folder
    // is declared first, so it outlives the settings that write into it.
    QSettings settings(dir.filePath("prefs.ini"), QSettings::IniFormat);
    const PlazaSupportViewMemory memory(&settings);
    using Sel = PlazaSupportViewMemory::Selection;
    const Sel everything{"everything", S::base()};
    const S late = PlazaSupportBuiltInView::named("late")->state;
    EXPECT_EQ(memory.launchSelection({}), everything);

    S edited = late;
    edited.query = "roof";
    memory.remember("late", edited);
    EXPECT_EQ(memory.launchSelection({}), (Sel{"late", edited}));
    // A stored state that lacks a key: the view's base state.
    QJsonObject broken = edited.storedJSON();
    broken.remove("query");
    // Overwrites only the stored state. The remembered view id stays, so launch still opens "late"
    // but drops the edited query.
    settings.setValue(PlazaSupportViewMemory::configKey, QJsonDocument(broken).toJson());
    EXPECT_EQ(memory.launchSelection({}), (Sel{"late", late}));
    // The default view opens in its base state, whatever was last used.
    memory.setDefaultView("week");
    EXPECT_EQ(memory.launchSelection({}), (Sel{"week", PlazaSupportBuiltInView::named("week")->state}));
    // Ids whose views are gone are passed over.
    memory.setDefaultView("v-gone");
    // Now the default and the last used view both name a view that does not exist, so launch
    // passes over the two and ends at "everything".
    memory.remember("v-gone", edited);
    EXPECT_EQ(memory.launchSelection({}), everything);
    memory.clearDefaultView();
    EXPECT_FALSE(memory.defaultView());
}
