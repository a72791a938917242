// The section column: page filtering, the agent layout's projects and recents, renaming,
// removing and reopening recent conversations.
#include "app/section_column.h"
#include "shell_fixtures.h"

#include "api/errors.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shelltest;
using S = PlazaScreen;

namespace {
PlazaRecentRequest request(QString id, QString content, std::optional<QString> origin = std::nullopt,
                           std::optional<QString> reply = std::nullopt, std::optional<QString> page = std::nullopt,
                           std::optional<QString> title = std::nullopt) {
    return {id, content, "done", "2026-12-01T10:00:00Z", reply, origin, page, title};
}

// A service whose answers the test sets.
struct FakeService {
    PlazaAccess access = fullOwner();
    QList<PlazaRecentRequest> requests;
    int fetches = 0;
    bool failFetch = false;
    QList<QPair<QString, QString>> renamed;
    QStringList removed;
    std::optional<PlazaAPIError> failWrites;

    PlazaSectionColumnModel::Service service() {
        PlazaSectionColumnModel::Service s;
        s.fetchRecents = [this] { return fetch(this); };
        s.rename = [this](QString id, QString title) { return rename(this, id, title); };
        s.remove = [this](QString id) { return remove(this, id); };
        s.access = [this] { return access; };
        return s;
    }
    static QCoro::Task<PlazaRecentRequests> fetch(FakeService* self) {
        ++self->fetches;
        if (self->failFetch) throw PlazaAPIError::invalidResponse();
        co_return PlazaRecentRequests{self->requests};
    }
    static QCoro::Task<void> rename(FakeService* self, QString id, QString title) {
        if (self->failWrites) throw *self->failWrites;
        self->renamed.push_back({id, title});
        co_return;
    }
    static QCoro::Task<void> remove(FakeService* self, QString id) {
        if (self->failWrites) throw *self->failWrites;
        self->removed.push_back(id);
        co_return;
    }
};

PlazaNavItem itemFor(const char* key) {
    for (const auto& item : sidebarItems(fullOwner()))
        if (item.key == key) return item;
    return {};
}

void spin() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
}  // namespace

TEST(ShellSectionColumn, RecentsFromTheServiceReply) {
    QList<PlazaRecentRequest> reply;
    for (int i = 0; i < 40; ++i) reply.push_back(request(QString::number(i), "Question " + QString::number(i)));
    auto kept = PlazaSectionColumnModel::recentsFrom(reply);
    ASSERT_EQ(kept.size(), 30);
    EXPECT_EQ(kept.first().id, "10");
    EXPECT_EQ(kept.last().id, "39");

    const QList<PlazaRecentRequest> mixed{
        request("a", "  PING  "),
        request("b", "Plaza bridge check 4"),
        request("c", "Real question", QString("quill")),
        request("d", "Ask", QString("quill"), QString("The canary sang")),
        request("e", "Kept without origin"),
        request("f", "Kept from the app", QString("app"), QString("didn\u2019t finish")),
        request("g", "testing"),
    };
    QStringList ids;
    for (const auto& r : PlazaSectionColumnModel::recentsFrom(mixed)) ids << r.id;
    EXPECT_EQ(ids, QStringList({"e", "f"}));
    EXPECT_TRUE(request("x", "hi", QString("quill"), QString("Didn't finish")).isNoise());
    EXPECT_FALSE(request("x", "hi", QString("app"), QString("Didn't finish")).isNoise());

    EXPECT_EQ(request("x", "content", {}, QString("reply"), {}, QString("Title")).recentLabel(), "Title");
    EXPECT_EQ(request("x", "content", {}, QString("reply"), {}, QString("")).recentLabel(), "content");
    EXPECT_EQ(request("x", "", {}, QString("reply")).recentLabel(), "reply");
    EXPECT_EQ(request("x", "").recentLabel(), "");
}

TEST(ShellSectionColumn, PagesFilterByLabelOrSubtitle) {
    PlazaNavigation nav;
    FakeService fake;
    PlazaSectionColumnModel model(nav, fake.service());
    model.setItem(itemFor("sales"));
    auto labelsShown = [&] { return labels(model.shown()); };
    EXPECT_EQ(labelsShown(), QStringList({"Lead Generation", "Follow-up", "Appointment", "Deal"}));
    model.setQuery("\t week one ");  // matches the subtitle of Follow-up only
    EXPECT_EQ(labelsShown(), QStringList({"Follow-up"}));
    model.setQuery("DEAL");
    EXPECT_EQ(labelsShown(), QStringList({"Deal"}));
    model.setQuery("nothing like it");
    EXPECT_TRUE(labelsShown().isEmpty());
    model.setQuery("");
    nav.open(dest(S::sales, "Deal"));
    EXPECT_EQ(model.selectedKey(), "sales:Deal");
    EXPECT_EQ(fake.fetches, 0);  // recents only load for the agent
}

TEST(ShellSectionColumn, AgentLayout) {
    PlazaNavigation nav;
    FakeService fake;
    fake.requests = {request("1", "Draft the invoice reminder", {}, QString("Here is a draft")),
                     request("2", "Plan next week", {}, std::nullopt, QString("CRM"))};
    PlazaSectionColumnModel model(nav, fake.service());
    model.setItem(itemFor("quill"));
    spin();
    EXPECT_EQ(fake.fetches, 1);
    ASSERT_EQ(model.recent().size(), 2);
    ASSERT_TRUE(model.newChat());
    EXPECT_EQ(labels(model.projects()), QStringList({"Images", "Prospect", "Clients", "Operations", "Marketing"}));

    model.setQuery("  ");  // spaces filter nothing, but the empty text speaks of a search
    EXPECT_EQ(model.shownRecents().size(), 2);
    EXPECT_EQ(labels(model.projects()).size(), 5);
    model.setQuery("draft");  // the reply and content are searched for recents
    EXPECT_EQ(model.shownRecents().size(), 1);
    EXPECT_TRUE(model.projects().isEmpty());
    model.setQuery("prospect people");
    EXPECT_TRUE(model.shownRecents().isEmpty());
    EXPECT_EQ(model.emptyRecentsText(), "No chats match");
    model.setQuery("");
    EXPECT_EQ(model.emptyRecentsText(), "No chats yet");

    // Moving to another item empties the recents and stops the loop.
    model.setItem(itemFor("sales"));
    EXPECT_TRUE(model.recent().isEmpty());
    model.setItem(itemFor("quill"));
    spin();
    EXPECT_EQ(fake.fetches, 2);

    // A failed fetch keeps the list.
    fake.failFetch = true;
    auto task = model.loadRecent();
    spin();
    EXPECT_EQ(model.recent().size(), 2);

    // Without a New chat child every child is a project.
    PlazaNavItem bare = itemFor("quill");
    bare.childGroups[0].items.removeFirst();
    model.setItem(bare);
    EXPECT_FALSE(model.newChat());
    EXPECT_EQ(model.projects().size(), 5);
}

TEST(ShellSectionColumn, RenameAndRemove) {
    PlazaNavigation nav;
    FakeService fake;
    fake.requests = {request("1", "First question"), request("2", "Second question")};
    PlazaSectionColumnModel model(nav, fake.service());
    model.setItem(itemFor("quill"));
    spin();

    QCoro::waitFor(model.rename(model.recent()[0], "  Budget  "));
    ASSERT_EQ(fake.renamed.size(), 1);
    EXPECT_EQ(fake.renamed[0].second, "  Budget  ");  // sent as typed
    EXPECT_EQ(model.recent()[0].recentLabel(), "Budget");  // shown trimmed

    QCoro::waitFor(model.rename(model.recent()[1], ""));
    EXPECT_EQ(fake.renamed[1].second, "");
    EXPECT_EQ(model.recent()[1].recentLabel(), "Second question");

    fake.failWrites = PlazaAPIError::server("That chat is gone.");
    QCoro::waitFor(model.remove(model.recent()[0]));
    EXPECT_EQ(model.recent().size(), 2);
    EXPECT_EQ(model.recentError(), "That chat is gone.");
    model.clearRecentError();

    fake.failWrites.reset();
    QCoro::waitFor(model.remove(model.recent()[0]));
    ASSERT_EQ(model.recent().size(), 1);
    EXPECT_EQ(model.recent()[0].id, "2");
    EXPECT_TRUE(model.recentError().isEmpty());
}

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
        PlazaNavigation nav;
        FakeService fake;
        fake.access = c.access;
        PlazaSectionColumnModel model(nav, fake.service());
        model.openRecent(request("r", "Question", {}, {}, c.page));
        EXPECT_EQ(nav.destination(), dest(S::agent, c.section)) << c.what;
        EXPECT_TRUE(nav.quillShowHistory()) << c.what;
    }
}

TEST(ShellSectionColumn, RowsMenusAndWidget) {
    NativeChatSidebarRow plain("square.and.pencil", "New chat", true, {}, {});
    EXPECT_FALSE(plain.hasMenu());
    EXPECT_EQ(plain.menuButton(), nullptr);
    NativeChatSidebarRow removable("", "A very long conversation label that does not fit", false, {}, [] {});
    EXPECT_EQ(removable.menuTitles(), QStringList({"Remove from Recents"}));
    EXPECT_EQ(removable.toolTip(), "A very long conversation label that does not fit");
    NativeChatSidebarRow both("", "Chat", false, [] {}, [] {});
    EXPECT_EQ(both.menuTitles(), QStringList({"Rename…", "Remove from Recents"}));
    ASSERT_NE(both.menuButton(), nullptr);
    EXPECT_FALSE(both.menuButton()->isVisibleTo(&both));  // until the pointer is over the row
    EXPECT_EQ(both.menuButton()->accessibleName(), "Chat options");

    PlazaNavigation nav;
    nav.open(dest(S::sales, "Deal"));
    FakeService fake;
    NativeSectionColumn column(fake.service(), itemFor("sales"), nav);
    EXPECT_EQ(column.width(), NativeSectionColumn::kWidth);
    EXPECT_EQ(column.searchField()->placeholderText(), "Search CRM");
    const auto rows = column.findChildren<NativeSectionPageRow*>();
    ASSERT_EQ(rows.size(), 4);
    int checked = 0;
    for (auto* r : rows) checked += QAccessible::queryAccessibleInterface(r)->state().selected;
    EXPECT_EQ(checked, 1);
    rows[0]->click();
    EXPECT_EQ(nav.destination(), dest(S::sales, "Lead Generation"));
}
