// The company settings screen and the thought board used by keyboard alone over the sandbox:
// tabs, the shared search, the member list, the new member sheet with its confirmation, and
// ideas added with Return and removed with Delete.
#include "company/company_home.h"
#include "company/company_settings_view.h"
#include "company/hr_page.h"
#include "company/sop_browser.h"
#include "company/thought_board.h"

#include "design/badges.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "screenkit/screen_request.h"
#include "support/loopback.h"
#include "support/private_preferences.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const auto* const kViewEnvironment = ::testing::AddGlobalTestEnvironment(new PlazaPrivatePreferences);

QAbstractButton* visibleButton(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->text() == text || b->accessibleName() == text)) return b;
    return nullptr;
}

template <class T> T* named(QWidget* root, const QString& name) {
    for (auto* w : root->findChildren<T*>())
        if (w->accessibleName() == name) return w;
    return nullptr;
}

TEST(CompanySettingsKeyboard, TabsSearchListAndNewMemberSheet) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    NativeCompanySettingsView view(c.api, nullptr, [] {});
    view.resize(1100, 720);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(waitUntil([&] { return view.model().account().has_value(); }));

    // Tab from "My account" to "Team & access", Space opens it.
    view.tabButtons().first()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), view.tabButtons().at(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view.model().team().has_value(); }));
    EXPECT_EQ(view.model().tab(), "Team & access");

    // "Find a person", then into the list.
    auto* find = named<QLineEdit>(&view, "Find a person");
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(waitUntil([&] { return find->isVisible(); }));
    find->setFocus();
    QTest::keyClicks(find, "okafor");
    auto* list = named<QListView>(&view, "Team members");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(view.model().selectedMemberID(), std::optional<QString>("u-4"));
    // The same search is the procedures' search.
    view.model().setTab("SOPs");
    EXPECT_EQ(named<QLineEdit>(&view, "Search procedures")->text(), "okafor");
    view.model().setTab("Team & access");
    QTest::qWait(20);

    // "Add person": fill the sheet by keyboard; review, then create.
    QAbstractButton* add = visibleButton(&view, "Add person");
    ASSERT_NE(add, nullptr);
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Space);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = view.openDialog()) && sheet->isVisible(); }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto* name = named<QLineEdit>(sheet, "Full name");
    auto* email = named<QLineEdit>(sheet, "Work email");
    ASSERT_TRUE(name && email);
    EXPECT_TRUE(email->inputMethodHints() & Qt::ImhEmailCharactersOnly);
    QAbstractButton* review = visibleButton(sheet, "Review account");
    ASSERT_NE(review, nullptr);
    EXPECT_FALSE(review->isEnabled());
    name->setFocus();
    QTest::keyClicks(name, "Ines Duarte");
    QTest::keyClicks(email, "Ines@Halvorn.example ");
    EXPECT_FALSE(review->isEnabled());  // the trailing space
    QTest::keyClick(email, Qt::Key_Backspace);
    EXPECT_TRUE(review->isEnabled());
    auto* role = named<QComboBox>(sheet, "Role");
    ASSERT_NE(role, nullptr);
    role->setCurrentIndex(1);  // Administrator: the areas hide
    EXPECT_TRUE(review->isEnabled());
    role->setCurrentIndex(0);
    QTest::mouseClick(review, Qt::LeftButton);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = qobject_cast<PlazaDialog*>(view.openDialog())) && confirm->isVisible(); }));
    EXPECT_EQ(confirm->titleLabel()->text(), "Create this Plaza account?");
    QTest::mouseClick(visibleButton(confirm, "Create account"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.model().notice().startsWith("Account created for Ines Duarte."); }));
    ASSERT_TRUE(view.model().selectedMember());
    EXPECT_EQ(view.model().selectedMember()->email, "ines@halvorn.example");
}

TEST(ThoughtBoardKeyboard, ReturnAddsDeleteRemoves) {
    PlazaThoughtBoard board("u-keys");
    board.resize(900, 600);
    board.show();
    board.draftField()->setFocus();
    QTest::keyClicks(board.draftField(), "Quarterly client survey");
    QTest::keyClick(board.draftField(), Qt::Key_Return);
    QTest::keyClicks(board.draftField(), "Shared snippets for proposals");
    QTest::keyClick(board.draftField(), Qt::Key_Return);
    ASSERT_EQ(board.model().thoughts().size(), 2);
    EXPECT_EQ(board.grid()->model()->index(0, 0).data().toString(), "Shared snippets for proposals");
    EXPECT_EQ(board.grid()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    board.grid()->setFocus();
    board.grid()->setCurrentIndex(board.grid()->model()->index(0, 0));
    QTest::keyClick(board.grid(), Qt::Key_Delete);
    ASSERT_EQ(board.model().thoughts().size(), 1);
    EXPECT_EQ(board.model().thoughts().first().text, "Quarterly client survey");
}

}  // namespace

namespace {

// The HR list: the owner reads the team; anyone the service refuses reads the one sentence; a
// lost session signs out and leaves the loading row.
TEST(CompanyHR, TeamListRefusalAndLostSession) {
    struct Case {
        const char* user;
        bool loaded;
    } cases[] = {{"u-1", true}, {"u-3", false}};
    for (const Case& k : cases) {
        PlazaTestClient c;
        c.signInSandbox(k.user);
        int signedOut = 0;
        PlazaHRPage page(c.api, k.user, [&] { ++signedOut; });
        page.show();
        ASSERT_TRUE(waitUntil([&] { return page.loaded() || !page.teamError().isEmpty(); })) << k.user;
        EXPECT_EQ(page.loaded(), k.loaded) << k.user;
        if (k.loaded) {
            int active = 0;
            for (const PlazaTeamMember& m : page.members().members()) active += m.active;
            EXPECT_EQ(page.headerDetail(), QString::number(active) + " active");
            EXPECT_LT(active, page.members().members().size());  // the switched-off member
        } else {
            EXPECT_EQ(page.teamError(), "Only the business owner can see the team list.");
            EXPECT_EQ(page.headerDetail(), "");
        }
        EXPECT_EQ(signedOut, 0);
    }
    PlazaTestClient c;
    c.signInSandbox("u-1");
    c.sandbox->sessions.clear();
    int signedOut = 0;
    PlazaHRPage page(c.api, "u-1", [&] { ++signedOut; });
    page.show();
    ASSERT_TRUE(waitUntil([&] { return signedOut == 1; }));
    EXPECT_FALSE(page.loaded());
    EXPECT_TRUE(page.teamError().isEmpty());

    PlazaTeamMember m;
    m.role = "ADMIN";
    EXPECT_EQ(PlazaHRMembersModel::roleText(m), "Admin");
    EXPECT_FALSE(PlazaHRMembersModel::roleIsInfo(m));
    m.owner = true;
    EXPECT_EQ(PlazaHRMembersModel::roleText(m), "Owner");
}

// The company home: the page follows the section; the settings sheet closes with Escape and
// when the session is lost.
TEST(CompanyHomeSheet, EscapeAndLostSessionClose) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    PlazaNavigation navigation;
    PlazaScreenEnvironment environment(&navigation);
    environment.setSection(QStringLiteral("Thought board"));
    int signedOut = 0;
    QWidget window;
    auto* home = new NativeCompanyHome(c.api, nullptr, [&] { ++signedOut; }, &environment, nullptr, &window);
    window.resize(1100, 720);
    window.show();
    EXPECT_EQ(home->page(), "Thought board");
    EXPECT_TRUE(qobject_cast<PlazaThoughtBoard*>(home->pageWidget()));
    environment.setSection(QStringLiteral("hr"));
    EXPECT_EQ(home->page(), "SOPs");

    home->openSettings();
    ASSERT_TRUE(home->settingsSheet());
    EXPECT_EQ(home->settingsSheet()->windowModality(), Qt::WindowModal);
    EXPECT_GE(home->settingsSheet()->minimumWidth(), 900);
    QTest::keyClick(home->settingsSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !home->settingsSheet(); }));

    home->openSettings();
    ASSERT_TRUE(home->settingsSheet());
    c.api.setSession(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !home->settingsSheet(); }));
    EXPECT_EQ(home->userID(), "signed-out");
}

}  // namespace

namespace {

TEST(SOPBrowserView, PillsStackWhenNarrowAndSearchKeepsTheChoice) {
    PlazaSOPBrowser browser(PlazaSOPBrowser::Variant::home, PlazaSOPCatalog::catalog());
    browser.setSelectedID(PlazaSOPCatalog::catalog().first().id);
    auto pillsInOneRow = [&](int width) {
        browser.resize(width, 600);
        browser.show();
        QTest::qWait(30);
        QList<PlazaStatusPill*> pills;
        for (auto* p : browser.detail()->findChildren<PlazaStatusPill*>())
            if (p->isVisible()) pills << p;
        EXPECT_EQ(pills.size(), 3);
        return pills.size() == 3 && pills[0]->mapTo(&browser, QPoint()).y() == pills[2]->mapTo(&browser, QPoint()).y();
    };
    EXPECT_TRUE(pillsInOneRow(1400));
    EXPECT_FALSE(pillsInOneRow(640));

    // A search that hides the chosen procedure keeps its detail; no match shows the empty state.
    browser.setSearch("zzz");
    EXPECT_TRUE(browser.listedIDs().isEmpty());
    ASSERT_TRUE(browser.listEmptyState());
    EXPECT_EQ(browser.listEmptyState()->second, QString::fromUtf8("No procedure matches “zzz”."));
    EXPECT_EQ(browser.selectedID(), PlazaSOPCatalog::catalog().first().id);
    PlazaSOPBrowser empty(PlazaSOPBrowser::Variant::settings, {});
    EXPECT_EQ(empty.listEmptyState()->first, "No procedures yet");
}

}  // namespace

TEST(CompanySettingsKeyboard, ReturnOnDisconnectingGoogleCancels) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    NativeCompanySettingsView view(c.api, nullptr, [] {});
    view.resize(1100, 720);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(waitUntil([&] { return view.model().account().has_value(); }));
    view.model().setTab("Connections");
    QAbstractButton* disconnect = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (disconnect = visibleButton(&view, "Disconnect Google account")) != nullptr; }));
    disconnect->click();
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = qobject_cast<PlazaDialog*>(view.openDialog())) && confirm->isVisible(); }));
    auto* cancel = qobject_cast<QPushButton*>(visibleButton(confirm, "Cancel"));
    auto* go = qobject_cast<PlazaButton*>(visibleButton(confirm, "Disconnect Google"));
    ASSERT_TRUE(cancel && go);
    EXPECT_EQ(go->buttonStyle().variant, PlazaButtonStyle::Variant::destructive);
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(go->isDefault());
    const qsizetype writes = c.server.requests().size();
    QTest::keyClick(confirm, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !view.openDialog(); }));
    QTest::qWait(100);
    for (qsizetype i = writes; i < c.server.requests().size(); ++i) EXPECT_EQ(c.server.requests().at(i).method, "GET");
}
