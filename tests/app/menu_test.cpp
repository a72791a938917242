/*
 * Checks how the application's menu bar is built from a session, when it is rebuilt, and what its
 * items do when triggered. Most tests run on a fixture that owns a window, a current session and
 * the menu under test. Publishing stores the session, notifies the menu and drains the event
 * queue, after which a test looks up menus and items by their visible text. The last two tests
 * build the menu directly, because they concern the Edit commands and the login check mark rather
 * than sessions.
 */
#include "app/main_menu.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QStringList titles(QMenuBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions()) out << a->text();
    return out;
}

// Gives null when no title matches, so callers assert on the result before using it. A pointer
// obtained here belongs to the bar as it is now; look it up again after a publish that changes the
// key.
QMenu* menuNamed(QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions())
        if (a->text() == title) return a->menu();
    return nullptr;
}

// The match is on the raw action text, so an ampersand in a label must be written doubled, as in
// "Sales && Leads". Several callers dereference the result directly, which relies on the item
// being present.
QAction* itemNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Only id, areas and owner flag vary between callers; the other fields are fixed, so a test that
// needs them different changes them afterwards. The owner flag is optional so that an absent flag
// can be compared with an explicit false.
PlazaSession menuSession(QString id, QList<QString> apps, std::optional<bool> owner) {
    PlazaSession s;
    s.id = std::move(id);
    s.name = QStringLiteral("Ada Park");
    s.email = QStringLiteral("ada@halvorn.example");
    s.csrf = QStringLiteral("csrf");
    s.apps = std::move(apps);
    s.owner = owner;
    return s;
}

// Menu input the way the shell builds it: the Home area gives the hidden item and Messages.
PlazaMenuInput inputFor(const std::optional<PlazaSession>& s) {
    PlazaMenuInput input;
    input.signedIn = s.has_value();
    // Signed out, the input keeps its defaults apart from signedIn, with no groups or
    // communications added.
    if (!s) return input;
    input.hasHome = s->apps.contains(QStringLiteral("Home"));
    input.homeDestination = QStringLiteral("agent");
    PlazaMenuGroup group;
    group.label = QStringLiteral("Work");
    group.items.append({QStringLiteral("quill"), QStringLiteral("Quill"), QStringLiteral("agent"), {}});
    PlazaMenuLink sales{QStringLiteral("sales"), QStringLiteral("Sales & Leads"), QStringLiteral("sales"), {}};
    sales.children.append({{}, QStringLiteral("Boards"), QStringLiteral("sales/Boards"), {}});
    // The Boards child was attached before this append, so it comes and goes with the Sales area.
    // Quill and Calls need no area and are present for every signed-in session.
    if (s->apps.contains(QStringLiteral("Sales"))) group.items.append(sales);
    input.groups.append(group);
    if (input.hasHome)
        input.communications.append({QStringLiteral("home"), QStringLiteral("Messages"), QStringLiteral("chat"), {}});
    input.communications.append({QStringLiteral("calls"), QStringLiteral("Calls"), QStringLiteral("calls"), {}});
    return input;
}

// Member order matters: the menu is constructed from the window's menu bar, so the window must
// come first, and it is destroyed last. The session source captures this, so a fixture must stay
// where it was created.
struct MenuBarFixture {
    QMainWindow window;
    std::optional<PlazaSession> current;
    PlazaMainMenu menu{window.menuBar(), &window};
    MenuBarFixture() {
        // The source reads the member at the time it is called, so a queued rebuild sees the
        // latest session and not the one that was current when it was queued.
        menu.setSessionSource([this] { return current; });
        menu.setInputBuilder(inputFor);
    }
    // Publishes a session and lets the queued rebuild run.
    void publish(std::optional<PlazaSession> s) {
        // Stored before the menu is notified, so that the source and the published value agree.
        // The parameter is moved from here, hence the member is passed on below.
        current = std::move(s);
        menu.sessionPublished(current);
        QCoreApplication::processEvents();
    }
};
}  // namespace

TEST(MainMenu, KeyCoversIdAreasAndOwnerOnly) {
    EXPECT_EQ(plazaMenuKey(std::nullopt), QString());
    EXPECT_EQ(plazaMenuKey(menuSession("u1", {"Home", "Sales"}, true)), QStringLiteral("u1|Home,Sales|true"));
    // No areas leaves the middle part empty but keeps both bars, and an absent owner flag is
    // written as false.
    EXPECT_EQ(plazaMenuKey(menuSession("u1", {}, std::nullopt)), QStringLiteral("u1||false"));
    auto renamed = menuSession("u1", {"Home"}, false);
    renamed.name = QStringLiteral("Someone Else");
    renamed.role = QStringLiteral("admin");
    renamed.books_owner = true;
    // Name, role and the books flag differ, and the owner flag is false on one side and absent on
    // the other, yet both sides give "u1|Home|false".
    EXPECT_EQ(plazaMenuKey(renamed), plazaMenuKey(menuSession("u1", {"Home"}, std::nullopt)));
}

TEST(MainMenu, ShapesFollowSignInAndSignOut) {
    MenuBarFixture f;
    f.publish(std::nullopt);
    EXPECT_EQ(titles(f.window.menuBar()), (QStringList{"Quill Plaza", "Edit", "Window"}));

    f.publish(menuSession("u1", {"Home", "Sales"}, false));
    // View and Plaza appear between Edit and Window only while signed in; the comparison covers
    // order as well as presence.
    EXPECT_EQ(titles(f.window.menuBar()), (QStringList{"Quill Plaza", "Edit", "View", "Plaza", "Window"}));
    QMenu* view = menuNamed(f.window.menuBar(), QStringLiteral("View"));
    ASSERT_TRUE(view);
    QStringList viewItems;
    for (QAction* a : view->actions()) viewItems << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(viewItems, (QStringList{"Toggle Sidebar", "Talk to Quill", "Search Plaza…", "-", "Settings…"}));
    EXPECT_EQ(itemNamed(view, QStringLiteral("Search Plaza…"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));

    f.publish(std::nullopt);
    EXPECT_EQ(titles(f.window.menuBar()), (QStringList{"Quill Plaza", "Edit", "Window"}));
}

TEST(MainMenu, RebuildsOnlyWhenTheKeyChanges) {
    MenuBarFixture f;
    f.publish(std::nullopt);
    // Counts are taken relative to this point, so the test does not depend on how many builds the
    // construction and first publish needed.
    const int start = f.menu.rebuildCount();
    f.publish(menuSession("u1", {"Home"}, false));
    EXPECT_EQ(f.menu.rebuildCount(), start + 1);

    // A periodic refresh with the same id, areas and owner flag; other fields changed.
    auto same = menuSession("u1", {"Home"}, std::nullopt);
    // The key stays "u1|Home|false", because neither name nor accent is part of it and the absent
    // owner flag counts as false.
    same.name = QStringLiteral("Ada P.");
    same.accent = QStringLiteral("green");
    f.publish(same);
    f.publish(same);
    EXPECT_EQ(f.menu.rebuildCount(), start + 1);

    // New areas: rebuilt, and the Plaza menu lists what the new access allows.
    f.publish(menuSession("u1", {"Home", "Sales"}, false));
    // The key went from "u1|Home|false" to "u1|Home,Sales|false".
    EXPECT_EQ(f.menu.rebuildCount(), start + 2);
    QMenu* plaza = menuNamed(f.window.menuBar(), QStringLiteral("Plaza"));
    ASSERT_TRUE(plaza);
    EXPECT_TRUE(itemNamed(plaza, QStringLiteral("Sales && Leads")));

    f.publish(menuSession("u1", {"Home", "Sales"}, true));  // owner flag
    EXPECT_EQ(f.menu.rebuildCount(), start + 3);
    f.publish(menuSession("u2", {"Home", "Sales"}, true));  // another account
    EXPECT_EQ(f.menu.rebuildCount(), start + 4);

    // Several changes before the queued rebuild runs: one rebuild, from the latest session.
    f.current = menuSession("u3", {"Home"}, false);
    // The menu is notified directly because publish() would process events after each change and
    // run a rebuild in between.
    f.menu.sessionPublished(f.current);
    f.current = std::nullopt;
    f.menu.sessionPublished(f.current);
    QCoreApplication::processEvents();
    // Two notifications add one to the count. The titles below are the signed-out ones, so the u3
    // session never reached the bar.
    EXPECT_EQ(f.menu.rebuildCount(), start + 5);
    EXPECT_EQ(titles(f.window.menuBar()), (QStringList{"Quill Plaza", "Edit", "Window"}));
}

TEST(MainMenu, PlazaMenuItemsTagsShortcutsAndHiddenHome) {
    MenuBarFixture f;
    f.publish(menuSession("u1", {"Home", "Sales"}, false));
    QMenu* plaza = menuNamed(f.window.menuBar(), QStringLiteral("Plaza"));
    ASSERT_TRUE(plaza);
    // Taller than the screen, the menu scrolls rather than wrapping into a second column.
    EXPECT_EQ(plaza->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, plaza), 1);
    QStringList rows;
    for (QAction* a : plaza->actions()) rows << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The hidden Home item does not count, so no separator leads the first group.
    EXPECT_EQ(rows, (QStringList{"Work", "Quill", "Sales && Leads", "Boards", "-", "Messages", "Calls"}));
    // A page under its area is named as it is (a screen reader hears "Boards", not leading
    // spaces) and drawn one level in: its text starts right of its area's.
    {
        // The menu has to be on screen before its item geometry and picture can be measured.
        // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
        plaza->popup(QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plaza));
        QAccessibleInterface* menuItems = QAccessible::queryAccessibleInterface(plaza);
        ASSERT_TRUE(menuItems);
        QStringList names;
        for (int i = 0; i < menuItems->childCount(); ++i)
            if (QAccessibleInterface* c = menuItems->child(i); c && c->role() == QAccessible::MenuItem) names << c->text(QAccessible::Name);
        EXPECT_TRUE(names.contains(QStringLiteral("Boards"))) << names.join(u'|').toStdString();
        const QImage drawn = plaza->grab().toImage();
        // Finds the leftmost column of an item's row that holds a pixel unlike the background. The
        // background colour is sampled near the right edge at mid height, and the outermost rows
        // and columns are left out so that borders do not count as text. Returns -1 for a row of
        // one colour.
        const auto textStart = [&](const QString& text) {
            const QRect r = plaza->actionGeometry(itemNamed(plaza, text));
            const QRgb fill = drawn.pixel(r.right() - 2, r.center().y());
            for (int x = r.left() + 1; x < r.right(); ++x)
                for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
                    if (drawn.pixel(x, y) != fill) return x;
            return -1;
        };
        // The margin of 8 pixels rules out small differences in letter shape: if the area's text
        // starts at 20, the page's must start at 29 or later. A result of -1 for Boards fails the
        // check.
        EXPECT_GT(textStart(QStringLiteral("Boards")), textStart(QStringLiteral("Sales && Leads")) + 8);
        plaza->close();
    }
    EXPECT_FALSE(plaza->actions().at(0)->isEnabled());  // section header
    EXPECT_EQ(itemNamed(plaza, QStringLiteral("Quill"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
    EXPECT_EQ(itemNamed(plaza, QStringLiteral("Messages"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+2")));
    EXPECT_EQ(itemNamed(plaza, QStringLiteral("Calls"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+3")));
    // Number shortcuts are not row positions: Quill, Messages and Calls take 1 to 3, and Sales,
    // which stands between them, takes none.
    EXPECT_TRUE(itemNamed(plaza, QStringLiteral("Sales && Leads"))->shortcut().isEmpty());

    // Ctrl+0 lives on the window, not in the menu; it is tag 1, then tags follow creation order.
    QAction* home = f.window.findChild<QAction*>(QStringLiteral("plazaHomeShortcut"));
    ASSERT_TRUE(home);
    // Being among the window's own actions is what lets the shortcut work without a menu entry.
    EXPECT_TRUE(f.window.actions().contains(home));
    EXPECT_EQ(home->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));
    EXPECT_EQ(home->data().toInt(), 1);
    EXPECT_EQ(itemNamed(plaza, QStringLiteral("Quill"))->data().toInt(), 2);
    // Counting in creation order: Home 1, Quill 2, Sales 3, Boards 4, Messages 5, Calls 6. The
    // "Work" header uses up no tag.
    EXPECT_EQ(itemNamed(plaza, QStringLiteral("Calls"))->data().toInt(), 6);

    QSignalSpy chosen(&f.menu, &PlazaMainMenu::destinationChosen);
    home->trigger();
    itemNamed(plaza, QStringLiteral("Boards"))->trigger();
    f.menu.chooseTag(99);  // no such item
    // The two triggers emit once each and the unknown tag emits nothing. This is an assertion
    // because the lines below index both entries.
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(0).at(0).value<QVariant>().toString(), QStringLiteral("agent"));
    EXPECT_EQ(chosen.at(1).at(0).value<QVariant>().toString(), QStringLiteral("sales/Boards"));

    // Without the Home area: no Ctrl+0, no Messages.
    f.publish(menuSession("u1", {"Sales"}, false));
    // processEvents() leaves objects scheduled with deleteLater() alive at this loop level, so
    // pending deletions are delivered explicitly before looking for the old action.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.window.findChild<QAction*>(QStringLiteral("plazaHomeShortcut")));
    // Looked up again because the rebuild changed the bar; the earlier pointer must not be used
    // past this point.
    plaza = menuNamed(f.window.menuBar(), QStringLiteral("Plaza"));
    EXPECT_FALSE(itemNamed(plaza, QStringLiteral("Messages")));
}

TEST(MainMenu, EditCommandsGoToTheFocusedField) {
    QMainWindow window;
    auto* field = new QLineEdit(QStringLiteral("hello"), &window);
    window.setCentralWidget(field);
    PlazaMainMenu menu(window.menuBar(), &window);
    menu.build({});
    window.show();
    field->setFocus();
    QApplication::setActiveWindow(&window);
    // The Edit commands act on the focused widget, so without focus there would be nothing to
    // test.
    if (QApplication::focusWidget() != field) GTEST_SKIP() << "no keyboard focus on this platform";
    QMenu* edit = menuNamed(window.menuBar(), QStringLiteral("Edit"));
    // Clears any existing selection, so that the selected text below can only come from Select
    // All. The steps then build on each other: Cut needs that selection, and Undo needs the cut.
    field->deselect();
    itemNamed(edit, QStringLiteral("Select All"))->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello"));
    itemNamed(edit, QStringLiteral("Cut"))->trigger();
    EXPECT_TRUE(field->text().isEmpty());
    itemNamed(edit, QStringLiteral("Undo"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
}

TEST(MainMenu, OpenAtLoginCarriesTheCheckMarkOfTheRealState) {
    QMainWindow window;
    PlazaMainMenu menu(window.menuBar(), &window);
    bool registered = true;
    // Captured by reference, so changing the variable later changes what the menu reads as the
    // real state.
    menu.setOpenAtLoginState([&] { return registered; });
    menu.build({});
    QMenu* app = menuNamed(window.menuBar(), QStringLiteral("Quill Plaza"));
    QAction* login = itemNamed(app, QStringLiteral("Open at Login"));
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->isCheckable());
    EXPECT_TRUE(login->isChecked());
    registered = false;
    // Emitting the signal by hand makes the menu refresh the mark without being shown on screen.
    emit app->aboutToShow();
    EXPECT_FALSE(login->isChecked());

    // The toggle is asked for; when it fails, the mark keeps showing the real state.
    QSignalSpy toggled(&menu, &PlazaMainMenu::openAtLoginToggled);
    // Triggering a checkable action flips its mark first. Since registered stays false, the menu
    // has to take the mark back while still sending one request.
    login->trigger();
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_FALSE(login->isChecked());

    QStringList appItems;
    for (QAction* a : app->actions()) appItems << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(appItems,
              (QStringList{"About Quill Plaza", "Open at Login", "-", "Hide Quill Plaza", "-", "Quit Quill Plaza"}));
}
