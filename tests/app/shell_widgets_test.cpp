// The shell's widgets: sidebar rows and badges, header, section column, and reference
// screenshots of the sidebar expanded and as a rail, light and dark.
#include "app/header_bar.h"
#include "app/section_column.h"
#include "design/shell_paint.h"
#include "app/sidebar.h"
#include "shell_fixtures.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shelltest;
using S = PlazaScreen;

namespace {
// Both the saved sidebar state and the theme override outlive a single test, the first in the
// settings store and the second in a shared instance. They are put back before and after each
// test, so tests can run in any order.
class ShellWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().remove(PlazaNavigation::sidebarCollapsedKey);
        // Pins one appearance, so the drawing does not follow the desktop's setting. The empty
        // override in TearDown lifts it again.
        PlazaTheme::instance().setAppearanceOverride(false);
    }
    void TearDown() override {
        QSettings().remove(PlazaNavigation::sidebarCollapsedKey);
        PlazaTheme::instance().setAppearanceOverride(std::nullopt);
    }
};

// Turns the rows into text so that a whole sidebar can be compared at once. Two leading spaces
// mean a page under an item, a star means current, and a number in brackets is the unread count: "
// Messages (5)" is an indented row that is not current and has five unread.
QStringList describe(const NativePlazaSidebar& sidebar) {
    QStringList out;
    for (auto* row : sidebar.rows()) {
        const auto& s = row->content();
        QString text = (s.indent ? "  " : "") + s.title;
        if (s.active) text += " *";
        // A count of zero adds nothing, so rows without unread messages read as their bare title.
        if (s.badge > 0) text += " (" + QString::number(s.badge) + ")";
        out << text;
    }
    return out;
}
}  // namespace

TEST_F(ShellWidgets, SidebarRowsFollowTheDestination) {
    PlazaNavigation nav;
    NativePlazaSidebar sidebar(nav);
    sidebar.setAnimated(false);
    sidebar.setGroups(PlazaShell::navGroups(fullOwner()));
    sidebar.setUnread(5);
    const QStringList items{"Work with Quill", "Company", "CRM", "Work plan", "Product Management", "Documents",
                            "Brevane", "Bookkeeping"};
    // The cases follow the unread total of five as it moves. It sits on Company while that item is
    // closed and on Messages while its pages are listed, and it is not shown when Messages is the
    // open page.
    struct Case {
        PlazaDestination destination;
        QStringList rows;
    } cases[] = {
        // Chat: the company item with its pages; Messages is current, so the total sits nowhere.
        {dest(S::chat),
         {"Work with Quill", "Company *", "  Messages *", "  Calls", "  Email", "  Calendar", "CRM", "Work plan",
          "Product Management", "Documents", "Brevane", "Bookkeeping"}},
        {dest(S::calls),
         {"Work with Quill", "Company *", "  Messages (5)", "  Calls *", "  Email", "  Calendar", "CRM", "Work plan",
          "Product Management", "Documents", "Brevane", "Bookkeeping"}},
        // The agent's pages live in the section column, not under its row.
        {dest(S::agent),
         {"Work with Quill *", "Company (5)", "CRM", "Work plan", "Product Management", "Documents", "Brevane",
          "Bookkeeping"}},
        {dest(S::sales, "Deal"),
         {"Work with Quill", "Company (5)", "CRM *", "Work plan", "Product Management", "Documents", "Brevane",
          "Bookkeeping"}},
        {dest(S::overview),
         {"Work with Quill", "Company (5)", "CRM", "Work plan", "Product Management", "Documents", "Brevane",
          "Bookkeeping"}},
    };
    // One sidebar goes through all the cases, so each also checks that the pages and marks of the
    // case before are gone.
    for (const auto& c : cases) {
        nav.open(c.destination);
        EXPECT_EQ(describe(sidebar), c.rows) << PlazaScreens::rawValue(c.destination.screen).toStdString();
    }
    // A click on the current row opens it again.
    nav.open(dest(S::calls));
    // The count is compared as well as the destination, because it tells a new opening apart from
    // a click that did nothing.
    const qint64 before = nav.openCount();
    // Row 1 is Company, which is marked as current while Calls is open. Clicking it leads to the
    // item's first page, the chat, and does not stay on Calls.
    sidebar.rows()[1]->click();
    EXPECT_EQ(nav.openCount(), before + 1);
    EXPECT_EQ(nav.destination(), dest(S::chat));
    sidebar.rows()[3]->click();  // Calls page
    EXPECT_EQ(nav.destination(), dest(S::calls));
}

TEST_F(ShellWidgets, InAShortWindowTheSidebarKeepsItsScrollAndTheCurrentRowInSight) {
    PlazaNavigation nav;
    NativePlazaSidebar sidebar(nav);
    sidebar.setAnimated(false);
    sidebar.setGroups(PlazaShell::navGroups(fullOwner()));
    sidebar.setListsPages(true);
    // At 360 pixels the rows do not fit, which the scroll range below confirms. Without that
    // overflow the test would pass with nothing to scroll.
    sidebar.resize(NativePlazaSidebar::kExpandedWidth, 360);
    sidebar.show();
    // Sizes and the scroll range are final once the window is really shown, so the checks wait for
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    nav.open(dest(S::chat));
    QScrollArea* scroll = sidebar.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Translates the row's rectangle into the visible area's coordinates and asks for all of it to
    // lie inside. A row cut off at an edge counts as out of sight.
    const auto inSight = [&](QWidget* row) {
        const QRect at(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        return scroll->viewport()->rect().contains(at);
    };
    // Scrolled to the bottom, the last row pressed: it is current and stays in sight, and the
    // list has not jumped back to its top.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    NativeSidebarRow* last = sidebar.rows().last();
    // The title is copied before the click, because opening a page may replace the rows and leave
    // `last` pointing at a deleted one. Afterwards the row is found again by its title and its
    // current mark.
    const QString pressed = last->content().title;
    ASSERT_TRUE(inSight(last));
    last->click();
    // Lets pending layout and scrolling finish, as the position is not settled when click returns.
    QApplication::processEvents();
    NativeSidebarRow* current = nullptr;
    for (NativeSidebarRow* row : sidebar.rows())
        if (row->content().active && row->content().title == pressed) current = row;
    ASSERT_TRUE(current) << describe(sidebar).join(", ").toStdString();
    EXPECT_TRUE(inSight(current)) << pressed.toStdString();
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(ShellWidgets, SidebarRailAndAccessibility) {
    PlazaNavigation nav;
    NativePlazaSidebar sidebar(nav);
    sidebar.setAnimated(false);
    sidebar.setGroups(PlazaShell::navGroups(fullOwner()));
    sidebar.setUnread(3);
    nav.open(dest(S::calls));
    EXPECT_EQ(sidebar.width(), NativePlazaSidebar::kExpandedWidth);
    nav.setSidebarCollapsed(true);
    EXPECT_EQ(sidebar.width(), NativePlazaSidebar::kRailWidth);
    const auto rows = sidebar.rows();
    // The calls screen has no column: the rail lists the company's pages under it, named.
    ASSERT_EQ(rows.size(), 12);
    for (auto* row : rows) EXPECT_TRUE(row->content().collapsed);
    EXPECT_EQ(rows[1]->accessibleName(), "Company") << "the count is on its Messages row";
    QStringList pages;
    for (int i = 2; i < 6; ++i) {
        EXPECT_TRUE(rows[i]->content().indent);
        pages << rows[i]->accessibleName();
    }
    // The unread count is part of the accessible name, so a screen reader gets it in the rail as
    // well.
    EXPECT_EQ(pages, (QStringList{"Messages, 3 unread", "Calls", "Email", "Calendar"}));
    EXPECT_TRUE(rows[3]->content().active);
    EXPECT_EQ(rows[6]->accessibleName(), "CRM");
    EXPECT_EQ(rows[6]->toolTip(), "CRM");
    // Company is reported as selected together with its open page Calls: the item and the page
    // under it are both current.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(rows[1])->state().selected);
    EXPECT_TRUE(rows[0]->content().mascot);
    // A click does not leave a row checked that is not current.
    rows[6]->click();
    // The item's row names no page, so the click opens the first one, Lead Generation.
    EXPECT_EQ(nav.destination(), dest(S::sales, "Lead Generation"));
}

TEST_F(ShellWidgets, HeaderTitleToggleAndSearch) {
    PlazaNavigation nav;
    NativePlazaHeader header(nav);
    // Before any access is set, the button promises conversations alone. The Clients app widens
    // the text, and going back to Home has to narrow it again.
    EXPECT_EQ(header.searchButton()->toolTip(), "Search conversations");
    header.setAccess(access(QStringList{"Clients"}));
    EXPECT_EQ(header.searchButton()->toolTip(), "Search people, clients and conversations");
    header.setAccess(access(QStringList{"Home"}));
    EXPECT_EQ(header.searchButton()->accessibleName(), "Search conversations");

    nav.open(dest(S::company));
    EXPECT_EQ(header.title(), "My account");
    nav.open(dest(S::overview));
    EXPECT_EQ(header.title(), "Work overview");
    // A page that names the tab in front is named so; the next page opened names itself again.
    nav.setPageTitle("Work");
    EXPECT_EQ(header.title(), "Work");
    // Opening the same destination again is enough to drop the name set by the page, so the
    // override does not outlive the visit.
    nav.open(dest(S::overview));
    EXPECT_EQ(header.title(), "Work overview");

    EXPECT_TRUE(header.searchButton()->query().isEmpty());
    nav.searchConversations("invoice");
    EXPECT_EQ(header.searchButton()->query(), "invoice");

    // Clicked twice on purpose: the second click must leave the search open and not close it.
    header.searchButton()->click();
    header.searchButton()->click();
    EXPECT_TRUE(nav.searchOpen());

    header.sidebarToggle()->click();
    EXPECT_TRUE(nav.sidebarCollapsed());
    // The state is written to the settings with the click itself, so the next start can read it
    // without a separate save.
    EXPECT_TRUE(QSettings().value(PlazaNavigation::sidebarCollapsedKey).toBool());
    header.sidebarToggle()->click();
    EXPECT_FALSE(nav.sidebarCollapsed());
    EXPECT_FALSE(QSettings().value(PlazaNavigation::sidebarCollapsedKey).toBool());
}

// Sidebar and section rows are selectable list items (never check boxes), take the
// keyboard and draw its focus; group titles are headings.
TEST_F(ShellWidgets, RowsAreListItemsWithFocusAndTitlesAreHeadings) {
    PlazaNavigation nav;
    nav.open(dest(S::sales, "Deal"));
    NativePlazaSidebar sidebar(nav);
    sidebar.setAnimated(false);
    sidebar.setGroups(PlazaShell::navGroups(fullOwner()));
    PlazaTestClient client;
    // Gives the client's session the same rights as the sidebar's owner, so the column and the
    // sidebar work from one set of pages.
    PlazaSession session = testSession();
    const PlazaAccess owner = fullOwner();
    session.apps = owner.apps.value_or(QList<QString>{});
    session.owner = owner.owner;
    session.books_owner = owner.booksOwner;
    client.signIn(QStringLiteral("test-cookie"), session);
    // Finds the item that covers the open destination and uses it without a check, so the
    // destination must belong to an item, as the Deal page does to CRM.
    NativeSectionColumn column(client.api, PlazaShell::active(PlazaShell::navGroups(fullOwner()), nav.destination())->item, nav);
    QList<QAbstractButton*> rows;
    for (auto* r : sidebar.rows()) rows << r;
    for (auto* r : column.findChildren<NativeSectionPageRow*>()) rows << r;
    // With CRM open the sidebar has eight rows. More than eight therefore proves that the column's
    // page rows were found too, and the loop does not run over the sidebar alone.
    ASSERT_GT(rows.size(), 8);
    int selected = 0;
    for (QAbstractButton* row : rows) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::ListItem) << row->text().toStdString();
        // The rows are buttons that can be checked, which would normally be announced as check
        // boxes. The role and this flag together keep that from reaching a screen reader.
        EXPECT_FALSE(a->state().checkable) << row->text().toStdString();
        EXPECT_TRUE(a->state().selectable);
        EXPECT_TRUE(a->state().focusable);
        selected += a->state().selected;
    }
    EXPECT_EQ(selected, 2) << "the CRM row of the sidebar and the open page of the column";

    // The sidebar's one group has no title; a titled group's title is a heading.
    auto titled = PlazaShell::navGroups(fullOwner());
    // Changes a copy of the groups. One titled group must give exactly one heading, so the item
    // labels must not be counted as headings.
    titled.first().label = QStringLiteral("Workspace");
    NativePlazaSidebar titledSidebar(nav);
    titledSidebar.setAnimated(false);
    titledSidebar.setGroups(titled);
    int headings = 0;
    for (QWidget* w : titledSidebar.findChildren<QLabel*>())
        headings += QAccessible::queryAccessibleInterface(w)->role() == QAccessible::Heading;
    EXPECT_EQ(headings, 1) << "the sidebar's group title";
    headings = 0;
    for (QWidget* w : column.findChildren<QLabel*>()) headings += QAccessible::queryAccessibleInterface(w)->role() == QAccessible::Heading;
    EXPECT_GT(headings, 0) << "the column's title";

    // Focus is drawn: the same row looks different with the keyboard on it.
    for (QAbstractButton* row : {rows[2], rows.last()}) {
        QWidget* window = row->window();
        window->resize(window->sizeHint().expandedTo(QSize(260, 600)));
        window->show();
        // A widget gets the keyboard focus just in the active window, so without this the focus
        // assertion below could fail.
        QApplication::setActiveWindow(window);
        // Grabbed before the focus is set, since the comparison needs the plain look first.
        const QImage before = row->grab().toImage();
        // The Tab reason stands for arriving by keyboard, the case in which the focus has to be
        // seen.
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(row->hasFocus());
        const QImage focused = row->grab().toImage();
        EXPECT_NE(before, focused) << row->text().toStdString() << " shows no focus";
        row->clearFocus();
    }
}

// ---------------------------------------------------------------------------------------
// Reference screenshots


TEST_F(ShellWidgets, SidebarScreenshots) {
    for (const auto& [name, collapsed] : {std::pair{"sidebar-expanded", false}, std::pair{"sidebar-rail", true}}) {
        // The sidebar is built inside the callback, so each picture starts from new widgets and
        // carries nothing over from another appearance.
        const QString failures = plaza::test::compareInLightAndDark(QStringLiteral("app"), QLatin1String(name), [&] {
            PlazaNavigation nav;
            // Set before the sidebar is made, so it is built at its final width. With animation
            // off as well, the picture cannot catch it halfway between rail and full width.
            nav.setSidebarCollapsed(collapsed);
            nav.open(dest(S::calls));
            NativePlazaSidebar sidebar(nav);
            sidebar.setAnimated(false);
            sidebar.setGroups(PlazaShell::navGroups(fullOwner()));
            sidebar.setUnread(7);
            // A fixed height gives the picture a size that does not depend on how many rows there
            // are.
            sidebar.setFixedHeight(560);
            sidebar.show();
            QTest::qWait(10);
            // Shown alone, the sidebar is its own window and its first row takes the focus; the
            // reference is the sidebar without it.
            if (QWidget* focused = sidebar.focusWidget()) focused->clearFocus();
            return plaza::test::grab(&sidebar);
        });
        // An empty text means that the pictures match. Otherwise the text itself is printed as the
        // reason, and the loop goes on to the second form of the sidebar.
        EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    }
}
