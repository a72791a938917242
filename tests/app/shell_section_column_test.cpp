// The section column: page filtering, the agent layout's projects and recents (read through
// the agent's shared reader at the loopback service), renaming, removing and reopening recent
// conversations.
#include "app/section_column.h"
#include "shell_fixtures.h"

#include "agent/agent_feed.h"
#include "agent/quill_conversation.h"
#include "api/errors.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shelltest;
using S = PlazaScreen;

namespace {
// Builds one row of the service's list as JSON. The optional keys are inserted just when a value
// is given, so an unset reply or page is missing from the object rather than null, and the reader
// is tested against absent keys.
QJsonObject request(QString id, QString content, std::optional<QString> origin = std::nullopt,
                    std::optional<QString> reply = std::nullopt, std::optional<QString> page = std::nullopt,
                    std::optional<QString> title = std::nullopt) {
    QJsonObject o{{"id", id}, {"content", content}, {"status", "completed"}, {"created_at", "2026-12-01T10:00:00Z"}};
    if (reply) o.insert("reply", *reply);
    if (origin) o.insert("origin", *origin);
    if (page) o.insert("page", *page);
    if (title) o.insert("title", *title);
    return o;
}

// The same request as an already parsed value, for tests that skip the service. The value is
// filled by position: the reply goes before the timestamp and the origin after it, while the
// parameters take origin first. A new member in PlazaAgentRequest would shift these places.
PlazaAgentRequest record(QString id, QString content, std::optional<QString> origin = std::nullopt,
                         std::optional<QString> reply = std::nullopt, std::optional<QString> page = std::nullopt) {
    return {id, content, "completed", reply, "2026-12-01T10:00:00Z", origin, page, std::nullopt};
}

// A signed-in client whose agent routes answer from `requests`, with the request list's
// reader on a clock the test moves.
struct RecentsService {
    PlazaTestClient c;
    PlazaManualPollClock clock;
    QJsonArray requests;
    // Read by the GET route on each call, so a test can flip it between two reads.
    bool failFetch = false;
    // While set, this reply answers each rename and removal. Resetting it brings back the normal
    // echo of the id.
    std::optional<PlazaHttpResponse> failWrites;

    // Signs in with the rights of `access`, so the service session and the navigation items agree
    // on what the user may open. An access without an app list becomes an empty list here. The
    // clock is put into the shared feeds before a test makes its model, so no read is timed by
    // real time.
    explicit RecentsService(const PlazaAccess& access = fullOwner()) {
        PlazaSession session = testSession();
        session.apps = access.apps.value_or(QList<QString>{});
        session.owner = access.owner;
        session.books_owner = access.booksOwner;
        c.signIn(QStringLiteral("test-cookie"), session);
        PlazaAgentFeeds::of(c.api).setClock(clock);
        // The handlers capture `this`: they see later changes to `requests` and the failure
        // switches, and the fixture must stay where it was built, as a copy's routes would still
        // answer from the first object.
        c.server.route("GET", "/api/agent-requests", [this](const PlazaHttpRequest&) {
            if (failFetch) return PlazaHttpResponse::error(500, QStringLiteral("The agent is resting."));
            return PlazaHttpResponse::json(QJsonObject{{"configured", true}, {"online", true}, {"requests", requests}});
        });
        auto write = [this](const PlazaHttpRequest& req) {
            if (failWrites) return *failWrites;
            // Takes what follows the last slash, still percent-encoded. For
            // /api/agent-requests/a%2Fb%3F the echoed id is a%2Fb%3F, not a/b?, and the model has
            // to accept that as a successful write.
            const QByteArray id = req.path.mid(req.path.lastIndexOf('/') + 1);
            return PlazaHttpResponse::json(QJsonObject{{"id", QString::fromUtf8(id)}});
        };
        c.server.route("PATCH", "/api/agent-requests/:id", write);
        c.server.route("DELETE", "/api/agent-requests/:id", write);
    }
    // Counts list reads the server has received. The count rises before the client has handled the
    // reply, so a test that looks at the model must wait for the model as well.
    int fetches() const {
        int n = 0;
        for (const auto& r : c.server.requests()) n += r.method == "GET" && r.target == "/api/agent-requests";
        return n;
    }
    // Whatever is not a GET, in order of arrival, so tests can index renames and removals by the
    // order they made them.
    QList<PlazaHttpRequest> writes() const {
        QList<PlazaHttpRequest> out;
        for (const auto& r : c.server.requests())
            if (r.method != "GET") out << r;
        return out;
    }
    // Lets the reader run its due reads and their replies arrive.
    void settle(int fetchesWanted, PlazaSectionColumnModel& model, qsizetype recents) {
        // Advancing by zero runs what is already due without using up any of the 15 s interval, so
        // later steps can count from this moment. Both conditions are needed, since the request
        // reaches the server before its rows reach the model. The assertion ends just this helper;
        // the calling test goes on after a failure.
        clock.advance(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fetches() >= fetchesWanted && model.recent().size() == recents; }, 5000));
    }
};

// Looks the item up among those of a full owner and returns a copy, which a test may edit. An
// unknown key gives a default item instead of a failure, so a mistyped key shows up later as
// missing pages.
PlazaNavItem itemFor(const char* key) {
    for (const auto& item : sidebarItems(fullOwner()))
        if (item.key == key) return item;
    return {};
}
}  // namespace

TEST(ShellSectionColumn, RecentsFromTheServiceReply) {
    // Forty requests with ids 0 to 39 go in and thirty come out. The cut is made at the front, 40
    // - 30 = 10, so ids 10 to 39 stay in their order.
    QList<PlazaAgentRequest> reply;
    for (int i = 0; i < 40; ++i) reply.push_back(record(QString::number(i), "Question " + QString::number(i)));
    auto kept = PlazaSectionColumnModel::recentsFrom(reply);
    ASSERT_EQ(kept.size(), 30);
    EXPECT_EQ(kept.first().id, "10");
    EXPECT_EQ(kept.last().id, "39");

    // Rows a, b and g are dropped for their check-like text, with "  PING  " matched despite its
    // spaces and capitals. Row c has an ordinary question and no reply, so its origin "quill" is
    // enough to drop it. Rows e and f show that a missing origin and the origin "app" are both
    // kept.
    const QList<PlazaAgentRequest> mixed{
        record("a", "  PING  "),
        record("b", "Plaza bridge check 4"),
        record("c", "Real question", QString("quill")),
        record("d", "Ask", QString("quill"), QString("The canary sang")),
        record("e", "Kept without origin"),
        record("f", "Kept from the app", QString("app"), QString("didn\u2019t finish")),
        record("g", "testing"),
    };
    QStringList ids;
    for (const auto& r : PlazaSectionColumnModel::recentsFrom(mixed)) ids << r.id;
    EXPECT_EQ(ids, QStringList({"e", "f"}));
}

TEST(ShellSectionColumn, PagesFilterByLabelOrSubtitle) {
    PlazaNavigation nav;
    RecentsService service;
    PlazaSectionColumnModel model(service.c.api, nav);
    model.setItem(itemFor("sales"));
    auto labelsShown = [&] { return labels(model.shown()); };
    EXPECT_EQ(labelsShown(), QStringList({"Lead Generation", "Follow-up", "Appointment", "Deal"}));
    // The tab and the outer spaces are ignored and case does not matter, or "\t week one " would
    // match nothing.
    model.setQuery("\t week one ");  // matches the subtitle of Follow-up only
    EXPECT_EQ(labelsShown(), QStringList({"Follow-up"}));
    model.setQuery("DEAL");
    EXPECT_EQ(labelsShown(), QStringList({"Deal"}));
    model.setQuery("nothing like it");
    EXPECT_TRUE(labelsShown().isEmpty());
    model.setQuery("");
    nav.open(dest(S::sales, "Deal"));
    // The key joins the screen and the section with a colon, so equal section names on two screens
    // would stay apart.
    EXPECT_EQ(model.selectedKey(), "sales:Deal");
    // Sixty seconds would cover four reads of the agent's list. The short real wait gives a
    // wrongly sent request time to reach the server before the count is checked.
    service.clock.advance(60000);
    QTest::qWait(30);
    EXPECT_EQ(service.fetches(), 0);  // recents only load for the agent
}

TEST(ShellSectionColumn, AgentLayoutReadsTheSharedListEvery15Seconds) {
    PlazaNavigation nav;
    RecentsService service;
    // The word "draft" stands in both the content and the reply of the first request, and in
    // neither field of the second. The search below must therefore give one row, not two.
    service.requests = {request("1", "Draft the invoice reminder", {}, QString("Here is a draft")),
                        request("2", "Plan next week", {}, std::nullopt, QString("CRM"))};
    PlazaSectionColumnModel model(service.c.api, nav);
    model.setItem(itemFor("quill"));
    service.settle(1, model, 2);
    // The New chat child is held apart from the projects, so the list below has five names without
    // it.
    ASSERT_TRUE(model.newChat());
    EXPECT_EQ(labels(model.projects()), QStringList({"Images", "Prospect", "Clients", "Operations", "Marketing"}));

    model.setQuery("  ");  // spaces filter nothing, but the empty text speaks of a search
    EXPECT_EQ(model.shownRecents().size(), 2);
    EXPECT_EQ(labels(model.projects()).size(), 5);
    // One query filters both lists. None of the five projects matches "draft", so the projects
    // empty while one recent remains.
    model.setQuery("draft");  // the reply and content are searched for recents
    EXPECT_EQ(model.shownRecents().size(), 1);
    EXPECT_TRUE(model.projects().isEmpty());
    model.setQuery("prospect people");
    EXPECT_TRUE(model.shownRecents().isEmpty());
    EXPECT_EQ(model.emptyRecentsText(), "No chats match");
    model.setQuery("");
    // The text is chosen by the query alone: the two recents are still loaded here, and yet an
    // empty query gives "No chats yet".
    EXPECT_EQ(model.emptyRecentsText(), "No chats yet");

    // The next read follows 15 s after the last; a failed one keeps the list.
    service.failFetch = true;
    // At 14 s the read is not yet due and the count stays at one. The further second below reaches
    // 15 s and sends the second read.
    service.clock.advance(14000);
    QTest::qWait(30);
    EXPECT_EQ(service.fetches(), 1);
    service.clock.advance(1000);
    // Waits for the feed's error and not for the fetch count, as the count already rises when the
    // server gets the request. Checking the kept rows then would prove nothing about the failed
    // reply.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlazaAgentFeeds::of(service.c.api).requests().error().size() > 0; }, 5000));
    EXPECT_EQ(service.fetches(), 2);
    EXPECT_EQ(model.recent().size(), 2);

    // An agent view reading the same list every 3 s feeds the column too: no second loop.
    service.failFetch = false;
    service.requests.append(request("3", "Send the agenda"));
    // The returned handle keeps the 3 s demand alive for as long as it is held. The column's own
    // next read is 15 s away, so a third row after 3 s can come just from the faster demand, and a
    // total of three reads shows that one read served both.
    auto view = PlazaAgentFeeds::of(service.c.api).requests().demand(PlazaAgentRequestsFeed::kViewIntervalMs);
    service.clock.advance(3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.recent().size() == 3; }, 5000));
    EXPECT_EQ(service.fetches(), 3);
    // Drops the faster demand. If it were still held, the 60 s below would bring further reads and
    // the count of three would not hold.
    view.reset();

    // Moving to another item empties the recents and ends the reads.
    model.setItem(itemFor("sales"));
    EXPECT_TRUE(model.recent().isEmpty());
    EXPECT_FALSE(model.loadingRecents());
    service.clock.advance(60000);
    QTest::qWait(30);
    EXPECT_EQ(service.fetches(), 3);
    model.setItem(itemFor("quill"));
    // Coming back makes a read due at once: advancing by zero is enough for the fourth fetch,
    // which refills the three rows.
    service.settle(4, model, 3);

    // Without a New chat child every child is a project.
    PlazaNavItem bare = itemFor("quill");
    // Removes New chat, the first child, from the copy. The five children left are the same five
    // projects as before, so none of them may be taken for the New chat entry.
    bare.childGroups[0].items.removeFirst();
    model.setItem(bare);
    EXPECT_FALSE(model.newChat());
    EXPECT_EQ(model.projects().size(), 5);
}

TEST(ShellSectionColumn, RenameAndRemoveThroughTheAgentOperations) {
    PlazaNavigation nav;
    RecentsService service;
    // The second id holds a slash and a question mark. Unencoded, the slash would add a path
    // segment and the question mark would start a query, so the write would miss its route.
    service.requests = {request("1", "First question"), request("a/b?", "Second question")};
    PlazaSectionColumnModel model(service.c.api, nav);
    model.setItem(itemFor("quill"));
    service.settle(1, model, 2);
    PlazaQuillConversation panel(service.c.api);  // an agent view over the same list

    QCoro::waitFor(model.rename(model.recent()[0], "  Budget  "));
    // An empty title is sent as it is and not skipped. The row's label then falls back to the
    // request's content, "Second question".
    QCoro::waitFor(model.rename(model.recent()[1], ""));
    auto writes = service.writes();
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].method, "PATCH");
    EXPECT_EQ(writes[0].target, "/api/agent-requests/1");
    EXPECT_EQ(QJsonDocument::fromJson(writes[0].body).object(), QJsonObject({{"title", "  Budget  "}}));  // as typed
    EXPECT_EQ(writes[1].target, "/api/agent-requests/a%2Fb%3F");
    EXPECT_EQ(QJsonDocument::fromJson(writes[1].body).object(), QJsonObject({{"title", ""}}));
    EXPECT_EQ(model.recent()[0].recentLabel(), "Budget");  // shown trimmed
    EXPECT_EQ(model.recent()[1].recentLabel(), "Second question");

    // A refused removal must leave both rows in place and show the service's own message.
    service.failWrites = PlazaHttpResponse::error(404, QStringLiteral("That chat is gone."));
    QCoro::waitFor(model.remove(model.recent()[0]));
    EXPECT_EQ(model.recent().size(), 2);
    EXPECT_EQ(model.recentError(), "That chat is gone.");
    // Clears the refusal's message, so the empty error checked at the end belongs to the removal
    // that succeeds.
    model.clearRecentError();

    service.failWrites.reset();
    // Forgets the two renames and the refused removal, so the next list of writes holds one entry.
    service.c.server.clearRequests();
    QCoro::waitFor(model.remove(model.recent()[0]));
    writes = service.writes();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].method, "DELETE");
    EXPECT_EQ(writes[0].target, "/api/agent-requests/1");
    EXPECT_EQ(QJsonDocument::fromJson(writes[0].body).object(), QJsonObject());  // the agent operation's empty body
    ASSERT_EQ(model.recent().size(), 1);
    EXPECT_EQ(model.recent()[0].id, "a/b?");
    EXPECT_TRUE(model.recentError().isEmpty());
    // The shared list loses it at once, for the agent views too.
    ASSERT_TRUE(panel.conversation());
    EXPECT_EQ(panel.conversation()->requests.size(), 1);
}

// Each case gives the page stored with a request and the agent section that must open for it. A
// missing, empty or unknown page leads to New chat, and so does a known page whose group the user
// may not open.
TEST(ShellSectionColumn, OpenRecentFindsItsProject) {
    struct Case {
        const char* what;
        PlazaAccess access;
        std::optional<QString> page;
        const char* section;
    } cases[] = {
        {"no page", fullOwner(), std::nullopt, "New chat"},
        {"empty page", fullOwner(), QString(""), "New chat"},
        {"Chat page", fullOwner(), QString("Chat"), "New chat"},
        {"CRM page", fullOwner(), QString("CRM"), "Prospect"},
        {"Payments page", fullOwner(), QString("Payments"), "Operations"},
        {"Brevane page", fullOwner(), QString("Brevane"), "Images"},
        {"page of a refused group", access(QStringList{"Home"}), QString("CRM"), "New chat"},
        {"unknown page", fullOwner(), QString("Email"), "New chat"},
    };
    for (const auto& c : cases) {
        // New navigation and service for each case, so a destination left by the case before
        // cannot make this one pass.
        PlazaNavigation nav;
        RecentsService service(c.access);
        PlazaSectionColumnModel model(service.c.api, nav);
        model.openRecent(record("r", "Question", {}, {}, c.page));
        EXPECT_EQ(nav.destination(), dest(S::agent, c.section)) << c.what;
        // The history must be shown in the fallback cases too, since the user asked for an old
        // conversation and not a blank chat.
        EXPECT_TRUE(nav.quillShowHistory()) << c.what;
    }
}

TEST(ShellSectionColumn, RowsMenusAndWidget) {
    // The two last arguments are the rename and remove actions. Without either there is no menu
    // and no button at all; with one or both, the menu lists just the actions given.
    NativeChatSidebarRow plain("square.and.pencil", "New chat", true, {}, {});
    EXPECT_FALSE(plain.hasMenu());
    EXPECT_EQ(plain.menuButton(), nullptr);
    NativeChatSidebarRow removable("", "A very long conversation label that does not fit", false, {}, [] {});
    EXPECT_EQ(removable.menuTitles(), QStringList({"Remove from Recents"}));
    EXPECT_EQ(removable.toolTip(), "A very long conversation label that does not fit");
    NativeChatSidebarRow both("", "Chat", false, [] {}, [] {});
    EXPECT_EQ(both.menuTitles(), QStringList({"Rename…", "Remove from Recents"}));
    ASSERT_NE(both.menuButton(), nullptr);
    // isVisibleTo asks whether the button would show if the row did. The row itself is not on
    // screen in this test, so isVisible would be false in any case.
    EXPECT_FALSE(both.menuButton()->isVisibleTo(&both));  // until the pointer is over the row
    EXPECT_EQ(both.menuButton()->accessibleName(), "Chat options");

    PlazaNavigation nav;
    // Opened before the column exists, so the column has to mark the current page while it is
    // built and not just on a later change.
    nav.open(dest(S::sales, "Deal"));
    RecentsService service;
    NativeSectionColumn column(service.c.api, itemFor("sales"), nav);
    EXPECT_EQ(column.width(), NativeSectionColumn::kWidth);
    EXPECT_EQ(column.searchField()->placeholderText(), "Search CRM");
    const auto rows = column.findChildren<NativeSectionPageRow*>();
    ASSERT_EQ(rows.size(), 4);
    // Adds up the checked rows: exactly one of the four may be marked, the open Deal page.
    int checked = 0;
    for (auto* r : rows) checked += r->isChecked();
    EXPECT_EQ(checked, 1);
    rows[0]->click();
    EXPECT_EQ(nav.destination(), dest(S::sales, "Lead Generation"));
}
