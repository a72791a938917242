// The company settings screen and the thought board used by keyboard alone over the sandbox:
// tabs, the shared search, the member list, the new member sheet with its confirmation, and
// ideas added with Return and removed with Delete.
#include "company/company_home.h"
#include "company/company_settings_view.h"
#include "company/hr_page.h"
#include "company/sop_browser.h"
#include "company/thought_board.h"

#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "design/tones.h"
#include "screenkit/screen_request.h"
#include "support/layout_checks.h"
#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/private_preferences.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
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

// The item of a choice box's list named `name`, as an assistive client finds it: the box's child
// list, then its items.
QAccessibleInterface* choiceItem(QWidget* box, const QString& name) {
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(box);
    for (int i = 0; combo && i < combo->childCount(); ++i) {
        QAccessibleInterface* list = combo->child(i);
        if (!list || list->role() != QAccessible::List) continue;
        for (int j = 0; j < list->childCount(); ++j)
            if (list->child(j) && list->child(j)->text(QAccessible::Name) == name) return list->child(j);
    }
    return nullptr;
}

// An assistive client's action on an item: select it (or toggle it, where that is all it offers).
void actOn(QAccessibleInterface* item) {
    if (QAccessibleActionInterface* a = item->actionInterface(); a && !a->actionNames().isEmpty()) {
        const QStringList names = a->actionNames();
        a->doAction(names.contains(QAccessibleActionInterface::toggleAction()) ? QAccessibleActionInterface::toggleAction()
                                                                               : names.first());
    }
}

// The new member's role, chosen with the keyboard alone (Tab to the picker, Space opens its
// list, Down and Return choose), then as an assistive client does, by the action of the list's
// item, with the list closed and open; the edit sheet's picker too.
TEST(CompanyMemberSheet, TheRoleIsChosenByKeyboardAndByTheListsItems) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    NativeCompanySettingsView view(c.api, nullptr, [] {});
    view.resize(1100, 720);
    view.show();
    QApplication::setActiveWindow(&view);
    view.model().setTab("Team & access");
    ASSERT_TRUE(waitUntil([&] { return view.model().team().has_value(); }));
    QAbstractButton* add = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (add = visibleButton(&view, "Add person")) != nullptr; }));
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Space);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = view.openDialog()) && sheet->isVisible(); }));
    QApplication::setActiveWindow(sheet);
    auto* name = named<QLineEdit>(sheet, "Full name");
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, "Ines Duarte");
    QTest::keyClick(name, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "ines@halvorn.example");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* role = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(role);
    EXPECT_EQ(role->accessibleName(), "Role");
    EXPECT_EQ(view.model().newMember().role, "member");
    QWidget* adminLine = nullptr;
    for (auto* l : sheet->findChildren<QLabel*>())
        if (l->text().startsWith("Administrators can open all non-owner areas.")) adminLine = l;
    ASSERT_TRUE(adminLine);
    EXPECT_FALSE(adminLine->isVisible());

    QTest::keyClick(role, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return role->view()->isVisible(); }));
    QTest::keyClick(role->view(), Qt::Key_Down);
    EXPECT_EQ(view.model().newMember().role, "member");  // the arrow only moves the highlight
    QTest::keyClick(role->view(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !role->view()->isVisible(); }));
    EXPECT_EQ(role->currentText(), "Administrator");
    EXPECT_EQ(view.model().newMember().role, "admin");
    EXPECT_TRUE(adminLine->isVisible());

    // The list's items, as an assistive client reaches them: closed, then open.
    QAccessibleInterface* member = choiceItem(role, "Member");
    ASSERT_TRUE(member);
    EXPECT_EQ(member->role(), QAccessible::ListItem);
    EXPECT_FALSE(member->state().selected);
    EXPECT_TRUE(choiceItem(role, "Administrator")->state().selected);
    actOn(member);
    EXPECT_EQ(role->currentText(), "Member");
    EXPECT_EQ(view.model().newMember().role, "member");
    EXPECT_FALSE(adminLine->isVisible());
    role->showPopup();
    ASSERT_TRUE(waitUntil([&] { return role->view()->isVisible(); }));
    actOn(choiceItem(role, "Administrator"));
    EXPECT_EQ(view.model().newMember().role, "admin");
    ASSERT_TRUE(waitUntil([&] { return !role->view()->isVisible(); }));
    sheet->reject();

    // The edit sheet's picker is the same list.
    view.model().selectMember(QString("u-4"));
    QAbstractButton* edit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (edit = visibleButton(&view, "Edit account")) != nullptr; }));
    edit->click();
    ASSERT_TRUE(waitUntil([&] { return (sheet = view.openDialog()) && sheet->isVisible() && sheet->windowTitle() == "Edit team account"; }));
    auto* editRole = named<QComboBox>(sheet, "Role");
    ASSERT_TRUE(editRole);
    ASSERT_TRUE(choiceItem(editRole, "Administrator"));
    actOn(choiceItem(editRole, "Administrator"));
    EXPECT_EQ(view.model().editMember().role, "admin");
    sheet->reject();
}

// Texts under `host` that its room cuts: labels and buttons that run past the edge of one of
// their ancestors (the host's included), or are cut in their own room.
QStringList cutTexts(QWidget* host) {
    QStringList found = plazaClippedTexts(host);
    QList<QWidget*> shown;
    for (auto* l : host->findChildren<QLabel*>())
        if (!l->text().isEmpty()) shown << l;
    for (auto* b : host->findChildren<QAbstractButton*>())
        if (!b->text().isEmpty()) shown << b;
    for (QWidget* w : shown) {
        if (!w->isVisible() || w->width() <= 0) continue;
        const QRect own(w->mapTo(host, QPoint(0, 0)), w->size());
        int left = own.left();
        int right = own.right();
        for (QWidget* a = w->parentWidget(); a; a = a == host ? nullptr : a->parentWidget()) {
            const QRect room(a->mapTo(host, QPoint(0, 0)), a->size());
            left = std::max(left, room.left());
            right = std::min(right, room.right());
        }
        if (right - left + 1 < own.width() - 1) {
            const auto* label = qobject_cast<QLabel*>(w);
            found << (label ? label->text() : static_cast<QAbstractButton*>(w)->text());
        }
    }
    return found;
}

// The procedures, the settings' procedures and Team & access in any page from 500 pixels up (the
// room a 1000 × 600 window gives a page, with or without the sidebar and the section column):
// nothing runs past the page's edge or is cut, the tabs all show, and the person's detail keeps
// its room.
TEST(CompanySmallestWindow, PagesWrapInEveryWidthFromFiveHundred) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    PlazaNavigation navigation;
    PlazaScreenEnvironment environment(&navigation);
    environment.setSection(QStringLiteral("SOPs"));
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* home = new NativeCompanyHome(c.api, nullptr, [] {}, &environment, nullptr);
    auto* settings = new NativeCompanySettingsView(c.api, nullptr, [] {});
    layout->addWidget(home);
    layout->addWidget(settings);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return settings->model().account().has_value(); }));
    settings->model().setTab("Team & access");
    ASSERT_TRUE(waitUntil([&] { return settings->model().team().has_value(); }));
    for (const QString& shown : {QStringLiteral("home"), QStringLiteral("Team & access"), QStringLiteral("SOPs")}) {
        home->setVisible(shown == "home");
        settings->setVisible(shown != "home");
        if (shown != "home") settings->model().setTab(shown);
        settings->model().selectMember("u-6");
        for (const int width : {500, 560, 640, 760, 880, 1000}) {
            SCOPED_TRACE(shown.toStdString() + " at " + std::to_string(width));
            host.setFixedSize(width, 530);
            plaza::test::settleLayouts(&host);
            const QStringList cut = cutTexts(&host);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
            if (shown == "home") continue;
            for (PlazaIconTab* tab : settings->tabButtons()) EXPECT_TRUE(tab->isVisible()) << tab->title().toStdString();
        }
    }
}

TEST(ThoughtBoardKeyboard, ReturnAddsTheRemoveButtonRemoves) {
    PlazaThoughtBoard board("u-keys");
    board.resize(900, 600);
    board.show();
    QApplication::setActiveWindow(&board);
    board.draftField()->setFocus();
    QTest::keyClicks(board.draftField(), "Quarterly client survey");
    QTest::keyClick(board.draftField(), Qt::Key_Return);
    QTest::keyClicks(board.draftField(), "Shared snippets for proposals");
    QTest::keyClick(board.draftField(), Qt::Key_Return);
    ASSERT_EQ(board.model().thoughts().size(), 2);
    ASSERT_EQ(board.cards().size(), 2);
    EXPECT_EQ(static_cast<QLabel*>(board.cards().first()->textLabel())->text(), "Shared snippets for proposals");
    // Tab from the composer reaches the newest card's "Remove idea"; Space removes it, and the
    // keyboard stays on the board.
    board.addButton()->setFocus();
    QTest::keyClick(board.addButton(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, board.cards().first()->removeButton());
    EXPECT_EQ(focused->toolTip(), "Remove idea");
    QTest::keyClick(focused, Qt::Key_Space);
    ASSERT_EQ(board.model().thoughts().size(), 1);
    EXPECT_EQ(board.model().thoughts().first().text, "Quarterly client survey");
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == board.cards().first()->removeButton(); }));
}

// A long idea is shown whole, however many lines it takes (its card grows), and its text can be
// selected and copied.
TEST(ThoughtBoardCards, ALongIdeaIsReadWhole) {
    PlazaThoughtBoard board("u-long");
    board.resize(900, 600);
    board.show();
    QStringList words;
    for (int i = 1; i <= 70; ++i) words << QStringLiteral("word%1").arg(i);
    ASSERT_TRUE(board.model().add(words.join(' ')));
    ASSERT_TRUE(board.model().add("Short"));
    ASSERT_EQ(board.cards().size(), 2);
    auto* longText = static_cast<QLabel*>(board.cards().at(1)->textLabel());
    EXPECT_EQ(longText->text(), words.join(' '));
    EXPECT_TRUE(longText->textInteractionFlags() & Qt::TextSelectableByMouse);
    ASSERT_TRUE(waitUntil([&] { return longText->height() >= longText->heightForWidth(longText->width()); }));
    EXPECT_GT(longText->height(), 5 * longText->fontMetrics().lineSpacing());
    EXPECT_GT(board.cards().at(1)->height(), 130);
    EXPECT_GE(board.cards().at(0)->height(), 130);
    // The text's last line is inside its card.
    EXPECT_LE(longText->geometry().bottom(), board.cards().at(1)->rect().bottom());
}

}  // namespace

namespace {

// The HR list: the owner reads the team; anyone the service refuses reads the one sentence; a
// lost session signs out and leaves the loading row.
// The team list marks a switched-off person with an "Off" pill drawn after the name (a filled
// rounded box in the neutral tone), and an active person's row has none.
TEST(CompanySettingsTeamList, ASwitchedOffPersonCarriesTheOffPill) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    NativeCompanySettingsView view(c.api, nullptr, [] {});
    view.resize(1100, 720);
    view.show();
    view.model().setTab("Team & access");
    ASSERT_TRUE(waitUntil([&] { return view.model().team().has_value(); }));
    QListView* list = named<QListView>(&view, "Team members");
    ASSERT_TRUE(list);
    const auto rowOf = [&](const QString& name) {
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == name) return list->model()->index(r, 0);
        return QModelIndex();
    };
    const QColor fill = plaza::tone::background(plaza::tone::fromPill(PlazaPillTone::neutral)).current();
    const auto pillPixels = [&](const QModelIndex& index) {
        list->scrollTo(index);
        QCoreApplication::processEvents();
        const QImage image = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = image.devicePixelRatio();
        const QRect rect = list->visualRect(index);
        // The first line of the row, where the name and what follows it are drawn.
        const QRect line(rect.left(), rect.top(), rect.width(), rect.height() / 2);
        int n = 0;
        for (int y = int(line.top() * ratio); y < int(line.bottom() * ratio); ++y)
            for (int x = int(line.left() * ratio); x < int(line.right() * ratio); ++x) {
                const QColor px = image.pixelColor(x, y);
                n += std::abs(px.red() - fill.red()) + std::abs(px.green() - fill.green()) + std::abs(px.blue() - fill.blue()) <= 6;
            }
        return n;
    };
    const QModelIndex off = rowOf("Hanna Berg");
    const QModelIndex on = rowOf("Jonas Weber");
    ASSERT_TRUE(off.isValid() && on.isValid());
    EXPECT_GT(pillPixels(off), 200) << "no pill after a switched-off person's name";
    EXPECT_LT(pillPixels(on), 20) << "a pill after an active person's name";
}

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
    {
        // The board's first control comes first: the keyboard starts in "Jot down an idea".
        QWidget* w = home->nextInFocusChain();
        while (w != home && !(home->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))) w = w->nextInFocusChain();
        EXPECT_EQ(w->accessibleName(), "Jot down an idea");
    }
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

namespace {
// Runs the events already queued (a confirmation's handler runs queued after its dialog closed).
void runQueued(QObject* context) {
    bool ran = false;
    QMetaObject::invokeMethod(context, [&ran] { ran = true; }, Qt::QueuedConnection);
    waitUntil([&] { return ran; });
}
}  // namespace

// A confirmation that removes or switches something off is never pressed by Return: the action
// is not the default button and Cancel has the keyboard, so Return cancels and nothing is sent.
TEST(CompanySettingsKeyboard, ReturnInADestructiveConfirmationCancels) {
    struct Case {
        const char* name;
        std::function<PlazaDialog*(NativeCompanySettingsView&)> open;
        QString action;
    };
    const QList<Case> cases{
        {"disconnect Google",
         [](NativeCompanySettingsView& view) -> PlazaDialog* {
             view.model().setTab("Connections");
             QAbstractButton* disconnect = nullptr;
             if (!waitUntil([&] { return (disconnect = visibleButton(&view, "Disconnect Google account")) != nullptr; }))
                 return nullptr;
             disconnect->click();
             return qobject_cast<PlazaDialog*>(view.openDialog());
         },
         "Disconnect Google"},
        {"switch a person off",
         [](NativeCompanySettingsView& view) -> PlazaDialog* {
             view.model().setTab("Team & access");
             if (!waitUntil([&] { return view.model().team().has_value(); })) return nullptr;
             view.model().selectMember(QString("u-4"));
             QAbstractButton* edit = nullptr;
             if (!waitUntil([&] { return (edit = visibleButton(&view, "Edit account")) != nullptr; })) return nullptr;
             edit->click();
             QDialog* sheet = view.openDialog();
             if (!sheet) return nullptr;
             auto* active = qobject_cast<QAbstractButton*>(visibleButton(sheet, "Account active"));
             if (!active) return nullptr;
             active->click();  // off
             visibleButton(sheet, "Review changes")->click();
             return qobject_cast<PlazaDialog*>(view.openDialog());
         },
         "Save account changes"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PlazaTestClient c;
        c.signInSandbox("u-1");
        NativeCompanySettingsView view(c.api, nullptr, [] {});
        view.resize(1100, 720);
        view.show();
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(waitUntil([&] { return view.model().account().has_value(); }));
        QPointer<PlazaDialog> confirm = k.open(view);
        ASSERT_TRUE(confirm);
        ASSERT_TRUE(waitUntil([&] { return confirm->isVisible(); }));
        auto* go = qobject_cast<PlazaButton*>(visibleButton(confirm, k.action));
        ASSERT_TRUE(go);
        EXPECT_EQ(go->buttonStyle().variant, PlazaButtonStyle::Variant::destructive);
        EXPECT_FALSE(go->isDefault());
        // The dialog opens with the keyboard on Cancel.
        QApplication::setActiveWindow(confirm);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == visibleButton(confirm, "Cancel"); }));
        const qsizetype before = c.server.requests().size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !confirm; }));
        runQueued(&view);
        EXPECT_FALSE(view.model().busy());
        for (qsizetype i = before; i < c.server.requests().size(); ++i) EXPECT_EQ(c.server.requests().at(i).method, "GET");
    }
}

// "Change this member's Plaza access?" acts on the person and the areas it named: a team read
// that lands while it is open keeps the areas switched (the removed one stays removed), the
// service stores exactly that set, and the screen says so. Shown for another person, the dialog
// goes and nothing is sent.
TEST(CompanySettingsAccess, TheConfirmationSendsWhatItNamed) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    NativeCompanySettingsView view(c.api, nullptr, [] {});
    view.resize(1100, 760);
    view.show();
    QApplication::setActiveWindow(&view);
    view.model().setTab("Team & access");
    ASSERT_TRUE(waitUntil([&] { return view.model().team().has_value(); }));
    view.model().selectMember(QString("u-4"));
    QAbstractButton* mail = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (mail = visibleButton(&view, "Mail")) != nullptr; }));
    ASSERT_TRUE(mail->isChecked());
    mail->click();  // Daniel loses Mail
    EXPECT_FALSE(view.model().memberApps().contains("Mail"));
    for (const PlazaHttpRequest& r : c.server.requests()) EXPECT_EQ(r.method, "GET") << "switching an area saves nothing yet";
    visibleButton(&view, "Save access")->click();
    QPointer<PlazaDialog> confirm = qobject_cast<PlazaDialog*>(view.openDialog());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->messageLabel()->text(),
              "Daniel Okafor will have access to 9 areas. Books and Payroll remain owner only.");
    // Removing access is never the default either.
    EXPECT_FALSE(static_cast<QPushButton*>(visibleButton(confirm, "Save access"))->isDefault());

    // The list is read again while the dialog is open.
    c.server.clearRequests();
    view.model().load();
    // The read has landed once the model changes again after the load began.
    int changes = 0;
    QMetaObject::Connection counting = QObject::connect(&view.model(), &PlazaCompanySettingsModel::changed, [&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return changes > 0 && view.model().team().has_value(); }));
    QObject::disconnect(counting);
    EXPECT_EQ(c.server.requests().size(), 1);
    EXPECT_EQ(c.server.requests().first().path, "/api/team/overview");
    runQueued(&view);
    ASSERT_TRUE(confirm && confirm->isVisible());
    EXPECT_FALSE(view.model().memberApps().contains("Mail"));
    visibleButton(confirm, "Save access")->click();
    ASSERT_TRUE(waitUntil([&] { return !view.model().notice().isEmpty() && !view.model().busy(); }));
    QJsonObject sent;
    for (const PlazaHttpRequest& r : c.server.requests())
        if (r.method == "PATCH") sent = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(sent.value("apps").toArray(),
              (QJsonArray{"Agent", "CRM", "Calendar", "Calls", "Chat", "Conversations", "Home", "Plan", "Sales"}));
    EXPECT_EQ(view.model().notice(), "Access saved for Daniel Okafor.");
    bool shown = false;
    for (auto* banner : view.findChildren<PlazaNoticeBanner*>())
        shown |= banner->isVisible() && banner->banner()->message() == "Access saved for Daniel Okafor.";
    EXPECT_TRUE(shown);
    EXPECT_FALSE(view.model().accessChanged());

    // Another change, confirmed for Daniel; then Sofia is chosen under the dialog.
    ASSERT_TRUE(waitUntil([&] { return (mail = visibleButton(&view, "Mail")) != nullptr; }));
    mail->click();
    visibleButton(&view, "Save access")->click();
    confirm = qobject_cast<PlazaDialog*>(view.openDialog());
    ASSERT_TRUE(confirm);
    c.server.clearRequests();
    view.model().selectMember(QString("u-5"));
    ASSERT_TRUE(waitUntil([&] { return !confirm; }));
    runQueued(&view);
    for (const PlazaHttpRequest& r : c.server.requests()) EXPECT_NE(r.method, "PATCH");
}
