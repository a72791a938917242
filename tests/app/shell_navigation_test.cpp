// The navigation state: opening, selecting, conversation search, sign-out reset, and the two
// panel flags kept in the preferences.
#include "screenkit/navigation.h"

#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
class ShellNavigation : public ::testing::Test {
protected:
    void SetUp() override { clearFlags(); }
    void TearDown() override { clearFlags(); }
    static void clearFlags() {
        QSettings s;
        s.remove(PlazaNavigation::sidebarCollapsedKey);
        s.remove(PlazaNavigation::quillPanelKey);
        s.sync();
    }
};
}  // namespace

TEST_F(ShellNavigation, FreshStartAndStoredFlagsComeBack) {
    {
        PlazaNavigation nav;
        EXPECT_EQ(nav.destination(), PlazaDestination(PlazaScreen::chat));
        EXPECT_FALSE(nav.sidebarCollapsed());
        EXPECT_FALSE(nav.quillPanelOpen());
        EXPECT_EQ(nav.background(), PlazaBackground::automatic);
        EXPECT_EQ(nav.openCount(), 0);
        EXPECT_EQ(nav.chatGeneration(), 0);
        // Reading the flags does not write them.
        EXPECT_FALSE(QSettings().contains(PlazaNavigation::sidebarCollapsedKey));
        nav.setSidebarCollapsed(true);
        nav.setQuillPanelOpen(true);
        EXPECT_EQ(QSettings().value(PlazaNavigation::sidebarCollapsedKey).toBool(), true);
    }
    PlazaNavigation relaunched;
    EXPECT_TRUE(relaunched.sidebarCollapsed());
    EXPECT_TRUE(relaunched.quillPanelOpen());
    relaunched.setSidebarCollapsed(false);
    EXPECT_FALSE(PlazaNavigation().sidebarCollapsed());
}

TEST_F(ShellNavigation, OpenSameDestinationStillClearsRecordAndCounts) {
    PlazaNavigation nav;
    nav.setOpenRecord(PlazaOpenRecord{"r1", "Acme", {}});
    QSignalSpy dest(&nav, &PlazaNavigation::destinationChanged);
    QSignalSpy count(&nav, &PlazaNavigation::openCountChanged);
    nav.open(PlazaDestination(PlazaScreen::chat));
    EXPECT_FALSE(nav.openRecord());
    EXPECT_EQ(nav.openCount(), 1);
    EXPECT_EQ(dest.count(), 1);
    EXPECT_EQ(count.count(), 1);
    nav.open(PlazaDestination(PlazaScreen::calls, QString("Texts")));
    EXPECT_EQ(nav.destination(), PlazaDestination(PlazaScreen::calls, QString("Texts")));
    EXPECT_EQ(nav.openCount(), 2);
}

TEST_F(ShellNavigation, SelectSection) {
    PlazaNavigation nav;
    nav.open(PlazaDestination(PlazaScreen::calls));
    nav.setOpenRecord(PlazaOpenRecord{"r1", "Acme", {}});
    QSignalSpy any(&nav, &PlazaNavigation::changed);
    // No section yet: it is set, the screen stays, the record and the counter stay.
    nav.select("Texts");
    EXPECT_EQ(nav.destination(), PlazaDestination(PlazaScreen::calls, QString("Texts")));
    EXPECT_EQ(nav.openCount(), 1);
    EXPECT_TRUE(nav.openRecord());
    EXPECT_EQ(any.count(), 1);
    // Already selected: nothing changes and nobody hears about it.
    nav.select("Texts");
    EXPECT_EQ(any.count(), 1);
}

TEST_F(ShellNavigation, RepeatedConversationSearch) {
    PlazaNavigation nav;
    nav.open(PlazaDestination(PlazaScreen::sales, QString("Deal")));
    nav.searchConversations("invoice");
    nav.searchConversations("invoice");
    EXPECT_EQ(nav.chatGeneration(), 2);
    EXPECT_EQ(nav.pendingChatSearch(), "invoice");
    EXPECT_EQ(nav.destination(), PlazaDestination(PlazaScreen::chat));
    EXPECT_EQ(nav.openCount(), 3);
}

TEST_F(ShellNavigation, SignedOutResetKeepsPanelsBackgroundAndCounters) {
    PlazaNavigation nav;
    nav.setQuillPanelOpen(true);
    nav.setSidebarCollapsed(true);
    nav.setBackground(PlazaBackground::night);
    nav.setQuillShowHistory(true);
    nav.open(PlazaDestination(PlazaScreen::owner, QString("Reports")));
    nav.searchConversations("x");
    nav.setOpenRecord(PlazaOpenRecord{"r1", "Acme", {}});
    nav.setSearchOpen(true);
    nav.setAppearanceOpen(true);
    nav.setChatCreate(PlazaChatCreateRequest::make("dm"));
    nav.setPendingChatDraft("draft");
    nav.setPendingAgentDraft("ask");

    nav.signedOut();
    EXPECT_EQ(nav.destination(), PlazaDestination(PlazaScreen::chat));
    EXPECT_FALSE(nav.openRecord());
    EXPECT_FALSE(nav.searchOpen());
    EXPECT_FALSE(nav.appearanceOpen());
    EXPECT_FALSE(nav.chatCreate());
    EXPECT_TRUE(nav.pendingChatDraft().isEmpty());
    EXPECT_TRUE(nav.pendingChatSearch().isEmpty());
    EXPECT_TRUE(nav.pendingAgentDraft().isEmpty());
    EXPECT_TRUE(nav.quillPanelOpen());
    EXPECT_TRUE(nav.sidebarCollapsed());
    EXPECT_EQ(nav.background(), PlazaBackground::night);
    EXPECT_TRUE(nav.quillShowHistory());
    EXPECT_EQ(nav.openCount(), 2);
    EXPECT_EQ(nav.chatGeneration(), 1);
}

TEST_F(ShellNavigation, RecordsAndRequests) {
    EXPECT_NE(PlazaChatCreateRequest::make("dm"), PlazaChatCreateRequest::make("dm"));
    const PlazaChatCreateRequest r = PlazaChatCreateRequest::make("channel");
    EXPECT_EQ(r, r);
    const PlazaOpenRecord a{"1", "A", {{"1", "A", {}}, {"2", "B", {}}}};
    PlazaOpenRecord b = a;
    EXPECT_EQ(a, b);
    b.siblings[1].name = "C";
    EXPECT_NE(a, b);
    // The change of a record reaches whoever listens on the navigation state.
    PlazaNavigation nav;
    QSignalSpy changed(&nav, &PlazaNavigation::recordChanged);
    nav.notifyRecordChanged("1");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), "1");
}

// The shell's folding of the sidebar for the page's room is never the user's choice: it shows
// as the rail, the stored preference stays, and the toggle opens and folds what the window
// shows.
TEST_F(ShellNavigation, TheShellsFoldingLeavesTheUsersChoiceAlone) {
    PlazaNavigation nav;
    QSignalSpy rail(&nav, &PlazaNavigation::sidebarRailChanged);
    nav.setSidebarFoldsForRoom(true);
    EXPECT_TRUE(nav.sidebarRail());
    EXPECT_FALSE(nav.sidebarCollapsed());
    EXPECT_FALSE(QSettings().contains(PlazaNavigation::sidebarCollapsedKey)) << "folding stores nothing";
    EXPECT_EQ(rail.count(), 1);

    // The toggle holds the folded sidebar open, and folds it again, storing nothing.
    nav.toggleSidebar();
    EXPECT_FALSE(nav.sidebarRail());
    EXPECT_TRUE(nav.sidebarHeldOpen());
    nav.toggleSidebar();
    EXPECT_TRUE(nav.sidebarRail());
    EXPECT_FALSE(nav.sidebarHeldOpen());
    EXPECT_FALSE(QSettings().contains(PlazaNavigation::sidebarCollapsedKey));
    EXPECT_EQ(rail.count(), 3);

    // Room again: the sidebar opens, and a hold ends with the folding.
    nav.toggleSidebar();
    nav.setSidebarFoldsForRoom(false);
    EXPECT_FALSE(nav.sidebarRail());
    EXPECT_FALSE(nav.sidebarHeldOpen());
    nav.setSidebarFoldsForRoom(true);
    EXPECT_TRUE(nav.sidebarRail()) << "a new narrowing folds it again";

    // The user's own rail: the toggle opens it (that choice is stored) and holds it open.
    nav.setSidebarCollapsed(true);
    nav.toggleSidebar();
    EXPECT_FALSE(nav.sidebarCollapsed());
    EXPECT_FALSE(nav.sidebarRail());
    EXPECT_FALSE(QSettings().value(PlazaNavigation::sidebarCollapsedKey).toBool());

    // Without the shell's folding the toggle flips the stored choice.
    nav.setSidebarFoldsForRoom(false);
    nav.toggleSidebar();
    EXPECT_TRUE(nav.sidebarCollapsed());
    EXPECT_TRUE(QSettings().value(PlazaNavigation::sidebarCollapsedKey).toBool());
    nav.toggleSidebar();
    EXPECT_FALSE(nav.sidebarCollapsed());
    EXPECT_FALSE(nav.sidebarRail());
}
