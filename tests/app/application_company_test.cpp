// Company administration in the client as main.cpp assembles it, over the sandbox: the account
// menu's "My account" opens the settings screen; the owner changes a member's access on "Team
// & access" and confirms it, and the service stores exactly that set.
#include "shipped_client.h"

#include "app/account_menu.h"
#include "app/header_bar.h"
#include "company/company_home.h"
#include "company/company_settings_view.h"
#include "design/dialogs.h"
#include "design/banners.h"
#include "design/headers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QCheckBox>
#include <QListView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QAbstractButton* button(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->text() == text || b->accessibleName() == text)) return b;
    return nullptr;
}

}  // namespace

TEST(ApplicationCompany, MyAccountThenChangeAMembersAccess) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    QApplication::setActiveWindow(c.window());

    // The account menu ▸ My account.
    auto* menu = c.window()->findChild<PlazaAccountMenuButton*>();
    ASSERT_NE(menu, nullptr);
    menu->setFocus();
    QTest::keyClick(menu, Qt::Key_Space);
    ASSERT_TRUE(c.waitFor([&] { return menu->popup() && menu->popup()->isVisible(); }));
    PlazaMenuRow* myAccount = nullptr;
    for (auto* row : menu->popup()->findChildren<PlazaMenuRow*>())
        if (row->title() == "My account") myAccount = row;
    ASSERT_NE(myAccount, nullptr);
    QTest::mouseClick(myAccount, Qt::LeftButton);

    NativeCompanySettingsView* settings = nullptr;
    ASSERT_TRUE(c.waitFor([&] {
        settings = c.shown<NativeCompanySettingsView>();
        return settings && settings->model().account().has_value();
    }));
    EXPECT_EQ(settings->model().tab(), "My account");

    // Team & access: choose Daniel, switch "Documents" on, save and confirm.
    PlazaIconTab* teamTab = nullptr;
    for (auto* tab : settings->tabButtons())
        if (tab->title() == "Team & access") teamTab = tab;
    ASSERT_NE(teamTab, nullptr);
    // Its "&" is a character of the title, not the mark of a shortcut.
    EXPECT_TRUE(QKeySequence::mnemonic(teamTab->text()).isEmpty());
    EXPECT_EQ(teamTab->accessibleName(), "Team & access");
    // The keyboard on "My account", then the mouse chooses "Team & access": the keyboard moves
    // with the choice, so only one tab shows as chosen.
    settings->tabButtons().first()->setFocus();
    QTest::mouseClick(teamTab, Qt::LeftButton);
    EXPECT_TRUE(teamTab->isSelected());
    EXPECT_FALSE(settings->tabButtons().first()->isSelected());
    EXPECT_FALSE(settings->tabButtons().first()->hasFocus());
    // The tab chosen in the screen is the page: the window's header names it.
    ASSERT_TRUE(c.waitFor([&] { return c.app->navigation().destination().section == QString("Team & access"); }));
    auto* header = c.shown<NativePlazaHeader>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(), "Team & access");
    EXPECT_EQ(c.shown<NativeCompanySettingsView>(), settings);  // the same screen, not a new one
    ASSERT_TRUE(c.waitFor([&] { return settings->model().team().has_value(); }));
    QListView* list = nullptr;
    for (auto* l : settings->findChildren<QListView*>())
        if (l->accessibleName() == "Team members") list = l;
    ASSERT_NE(list, nullptr);
    int daniel = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data().toString() == "Daniel Okafor") daniel = r;
    ASSERT_GE(daniel, 0);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(daniel, 0));
    ASSERT_TRUE(c.waitFor([&] { return settings->model().selectedMemberID() == std::optional<QString>("u-4"); }));
    QCheckBox* documents = nullptr;
    ASSERT_TRUE(c.waitFor([&] {
        for (auto* box : settings->findChildren<QCheckBox*>())
            if (box->isVisible() && box->accessibleName() == "Documents") documents = box;
        return documents != nullptr;
    }));
    ASSERT_FALSE(documents->isChecked());
    QAbstractButton* save = button(settings, "Save access");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    documents->setFocus();
    QTest::keyClick(documents, Qt::Key_Space);
    EXPECT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);

    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(c.waitFor([&] {
        confirm = qobject_cast<PlazaDialog*>(settings->openDialog());
        return confirm && confirm->isVisible();
    }));
    ASSERT_NE(confirm->titleLabel(), nullptr);
    EXPECT_EQ(confirm->titleLabel()->text(), "Change this member's Plaza access?");
    EXPECT_EQ(confirm->windowModality(), Qt::WindowModal);
    QAbstractButton* confirmSave = button(confirm, "Save access");
    ASSERT_NE(confirmSave, nullptr);
    QTest::mouseClick(confirmSave, Qt::LeftButton);
    ASSERT_TRUE(c.waitFor([&] { return settings->model().notice() == "Access saved for Daniel Okafor."; }));
    // The screen says so, and the keyboard stays on the person's areas (not the sidebar).
    bool said = false;
    for (auto* banner : settings->findChildren<PlazaNoticeBanner*>())
        said |= banner->isVisible() && banner->banner()->message() == "Access saved for Daniel Okafor.";
    EXPECT_TRUE(said);
    ASSERT_TRUE(c.waitFor([&] {
        QWidget* kept = c.window()->focusWidget();  // the window's keyboard, whether or not it is active now
        return kept && settings->isAncestorOf(kept) && kept->isEnabled();
    })) << (c.window()->focusWidget() ? c.window()->focusWidget()->metaObject()->className() : "none");

    // The service stored the set: the reloaded member holds it.
    const std::optional<PlazaTeamMember> member = settings->model().selectedMember();
    ASSERT_TRUE(member);
    EXPECT_TRUE(member->apps.contains("Documents"));
    QAbstractButton* saveAgain = nullptr;
    ASSERT_TRUE(c.waitFor([&] { return (saveAgain = button(settings, "Save access")) != nullptr; }));
    EXPECT_FALSE(saveAgain->isEnabled());
}

// The company home's pages in the shipped client: HR from Bookkeeping (the people screen), the
// thought board and HR from their company rows, and the procedures from the Documents group.
TEST(ApplicationCompany, HomePagesFromTheirEntries) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    QApplication::setActiveWindow(c.window());
    struct Case {
        PlazaDestination destination;
        const char* page;
    } cases[] = {
        {PlazaDestination(PlazaScreen::people, QStringLiteral("HR")), "HR"},
        {PlazaDestination(PlazaScreen::company, QStringLiteral("Thought board")), "Thought board"},
        {PlazaDestination(PlazaScreen::company, QStringLiteral("HR")), "HR"},
        {PlazaDestination(PlazaScreen::company, QStringLiteral("SOPs")), "SOPs"},
    };
    for (const Case& k : cases) {
        c.app->navigation().open(k.destination);
        NativeCompanyHome* home = nullptr;
        ASSERT_TRUE(c.waitFor([&] {
            home = c.shown<NativeCompanyHome>();
            return home && home->page() == QLatin1String(k.page);
        })) << k.page;
    }
    // Switching the section keeps the one home and changes its page.
    NativeCompanyHome* home = c.shown<NativeCompanyHome>();
    c.app->navigation().open(PlazaDestination(PlazaScreen::company, QStringLiteral("Thought board")));
    ASSERT_TRUE(c.waitFor([&] { return home->page() == "Thought board"; }));

    // Opened from the sidebar, the thought board takes the keyboard in "Jot down an idea".
    c.app->navigation().open(PlazaDestination(PlazaScreen::chat));
    ASSERT_TRUE(c.waitFor([&] { return !c.shown<NativeCompanyHome>(); }));
    c.app->navigation().open(PlazaDestination(PlazaScreen::company, QStringLiteral("Thought board")));
    ASSERT_TRUE(c.waitFor([&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && focused->accessibleName() == "Jot down an idea";
    }));
}

// The company settings screen opens on its first tab, "My account", whichever company area the
// menus or the palette chose; the section then names the tab shown.
TEST(ApplicationCompany, ACompanyAreaOpensOnMyAccount) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    for (const QString& area : {QStringLiteral("Team & access"), QStringLiteral("Connections"), QStringLiteral("My account")}) {
        c.app->navigation().open(PlazaDestination(PlazaScreen::chat));
        ASSERT_TRUE(c.waitFor([&] { return !c.shown<NativeCompanySettingsView>(); }));
        c.app->navigation().open(PlazaDestination(PlazaScreen::company, area));
        NativeCompanySettingsView* settings = nullptr;
        ASSERT_TRUE(c.waitFor([&] {
            settings = c.shown<NativeCompanySettingsView>();
            return settings && settings->model().account().has_value() &&
                   c.app->navigation().destination().section == QString("My account");
        })) << area.toStdString() << " opened on " << (settings ? settings->model().tab().toStdString() : "nothing");
        EXPECT_EQ(settings->model().tab(), "My account") << area.toStdString();
        EXPECT_FALSE(settings->model().team().has_value()) << area.toStdString();
    }
}
