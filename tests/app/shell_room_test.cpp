// The page's room in the client as main.cpp assembles it: at the smallest window the sidebar
// folds to its rail and the section column steps aside so the page gets the room it needs, and
// at 1280 × 820 both stand; the user's own choice of the sidebar is never written by the
// window's size, the toggle reaches the pages again, and the keyboard stays where it was. The
// company's own pages (Team & access, My account, HR) highlight the company item, the support
// board Product Management. And the frame at the smallest window, light and dark.
#include "shipped_client.h"

#include "app/header_bar.h"
#include "design/tokens.h"
#include "design/widgets.h"
#include "app/section_column.h"
#include "app/sidebar.h"
#include "app/workspace.h"
#include "support/screenshot/screenshot.h"

#include <QApplication>
#include <QPainter>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A page whose content needs 700 points: four fixed columns of a board, cut at the right edge
// in the 510 points the full sidebar and the section column leave at the smallest window.
class WidePage : public QWidget {
public:
    static constexpr int kColumns = 4, kColumn = 160, kGap = 20, kMargin = 24;
    explicit WidePage(QWidget* parent) : QWidget(parent) {
        setMinimumWidth(2 * kMargin + kColumns * kColumn + (kColumns - 1) * kGap);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), PlazaTokens::background.current());
        for (int i = 0; i < kColumns; ++i) {
            const QRectF column(kMargin + i * (kColumn + kGap), kMargin, kColumn, height() - 2 * kMargin);
            plaza::ui::paintRoundedBox(&p, column, 14, PlazaTokens::muted.current(), PlazaTokens::border.current(), 1);
            for (int card = 0; card < 3; ++card)
                plaza::ui::paintRoundedBox(&p, QRectF(column.left() + 10, column.top() + 40 + card * 90, kColumn - 20, 76),
                                           10, PlazaTokens::card.current(), PlazaTokens::cardRing.current(), 1);
        }
    }
};

struct Frame {
    PlazaShippedClient c;
    PlazaWorkspace* workspace = nullptr;
    NativePlazaSidebar* sidebar = nullptr;

    // `widePage`: the documents screen is the wide page above.
    bool start(bool widePage = false) {
        c.serveSandbox("u-1");
        PlazaApplication::Options options;
        if (widePage)
            options.registerScreens = [](PlazaScreenRegistry& registry) {
                plazaRegisterScreens(registry);
                registry.setBuilder(PlazaScreenView::documents,
                                    [](const PlazaScreenRequest&) -> QWidget* { return new WidePage(nullptr); });
            };
        c.start(std::move(options));
        if (!c.signedIn()) return false;
        workspace = c.shown<PlazaWorkspace>();
        sidebar = c.shown<NativePlazaSidebar>();
        c.window()->activateWindow();
        return workspace && sidebar && QTest::qWaitForWindowActive(c.window());
    }
    PlazaNavigation& nav() { return c.app->navigation(); }
    void resize(int width, int height) {
        c.window()->resize(width, height);
        QApplication::processEvents();
    }
    QWidget* column() const { return workspace->sectionColumn(); }
    bool columnShown() const { return column() && column()->isVisible(); }
    int pageWidth() const { return workspace->pageArea()->width(); }
    // The page has the room it needs, once the layout has settled.
    bool roomy() {
        return PlazaShippedClient::waitFor([&] { return pageWidth() >= PlazaPaneLayout::kPageRoom; });
    }
    // Waits for the sidebar to reach its width (it animates) and the page to take the rest.
    bool sidebarAt(int width) {
        return PlazaShippedClient::waitFor([&] {
            QApplication::processEvents();
            return sidebar->width() == width;
        });
    }
    // The rows of the sidebar as drawn: "Title", "  Page" for a page row, "*" when active.
    QStringList rows() const {
        QStringList out;
        for (NativeSidebarRow* row : sidebar->rows())
            out << (row->content().indent ? "  " : "") + row->content().title + (row->content().active ? " *" : "");
        return out;
    }
    QToolButton* toggle() { return c.shown<NativePlazaHeader>()->sidebarToggle(); }
    bool storedChoice() const { return QSettings().contains(PlazaNavigation::sidebarCollapsedKey); }
};

}  // namespace

TEST(ShellRoom, ThePageGetsItsRoomAtTheSmallestWindowAndTheColumnsComeBackAsItGrows) {
    Frame f;
    ASSERT_TRUE(f.start());
    f.resize(1280, 820);
    f.nav().open(PlazaDestination(PlazaScreen::sales, QStringLiteral("Lead Generation")));
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kExpandedWidth));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return f.columnShown(); }));
    EXPECT_EQ(f.column()->width(), NativeSectionColumn::kWidth);
    EXPECT_TRUE(f.roomy()) << "1280: sidebar, column and page side by side: " << f.pageWidth();
    EXPECT_FALSE(f.storedChoice());

    // The smallest window: the sidebar folds to its rail, then the column steps aside.
    f.resize(1000, 600);
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));
    EXPECT_FALSE(f.columnShown());
    EXPECT_TRUE(f.roomy()) << f.pageWidth();
    EXPECT_TRUE(f.nav().sidebarRail());
    EXPECT_FALSE(f.nav().sidebarCollapsed()) << "the window's size is not the user's choice";
    EXPECT_FALSE(f.storedChoice()) << "plaza.sidebarCollapsed is not written by the window's size";

    // The toggle opens the sidebar at this size: it lists the pages the column showed, and
    // the column stays aside so the page keeps its room. Folding it again stores nothing.
    f.toggle()->click();
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kExpandedWidth));
    EXPECT_FALSE(f.columnShown());
    EXPECT_TRUE(f.roomy()) << f.pageWidth();
    const QStringList rows = f.rows();
    for (const char* page : {"  Lead Generation *", "  Follow-up", "  Appointment", "  Deal"})
        EXPECT_TRUE(rows.contains(page)) << page << " in " << rows.join(" | ").toStdString();
    f.toggle()->click();
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));
    EXPECT_FALSE(f.storedChoice());

    // A page without a column that needs more than the 780 beside the sidebar keeps the rail.
    f.nav().open(PlazaDestination(PlazaScreen::chat));
    EXPECT_EQ(f.column(), nullptr);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return f.pageWidth() == 1000 - NativePlazaSidebar::kRailWidth; }))
        << f.pageWidth();
    EXPECT_EQ(f.sidebar->width(), NativePlazaSidebar::kRailWidth);
    f.nav().open(PlazaDestination(PlazaScreen::sales, QStringLiteral("Deal")));
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));

    // Grown again: both come back, as the user left them.
    f.resize(1280, 820);
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kExpandedWidth));
    EXPECT_TRUE(f.columnShown());
    EXPECT_FALSE(f.storedChoice());

    // The user's own rail stays the user's: at 1280 the column stands beside it, at 1000 it
    // steps aside, and growing brings the column back beside the rail.
    f.nav().setSidebarCollapsed(true);
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));
    EXPECT_TRUE(f.columnShown());
    f.resize(1000, 600);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !f.columnShown(); }));
    f.resize(1280, 820);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return f.columnShown(); }));
    EXPECT_EQ(f.sidebar->width(), NativePlazaSidebar::kRailWidth);
    EXPECT_TRUE(f.nav().sidebarCollapsed());
    EXPECT_TRUE(QSettings().value(PlazaNavigation::sidebarCollapsedKey).toBool());
}

TEST(ShellRoom, TheKeyboardStaysWhereItWasWhenTheColumnsMakeRoom) {
    Frame f;
    ASSERT_TRUE(f.start());
    f.resize(1280, 820);
    f.nav().open(PlazaDestination(PlazaScreen::sales, QStringLiteral("Follow-up")));
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kExpandedWidth));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return f.columnShown(); }));

    // On a sidebar row: the same row (drawn anew as a rail) keeps the keyboard.
    NativeSidebarRow* crm = f.c.sidebarRow(QStringLiteral("CRM"));
    ASSERT_TRUE(crm);
    crm->setFocus(Qt::TabFocusReason);
    f.resize(1000, 600);
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));
    auto* focused = qobject_cast<NativeSidebarRow*>(QApplication::focusWidget());
    ASSERT_TRUE(focused) << "focus on " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->accessibleName()) : "nothing");
    EXPECT_EQ(focused->content().title, "CRM");
    EXPECT_TRUE(focused->isVisible());

    // In the section column that steps aside: the keyboard goes to the item whose pages it
    // listed, and Tab goes on from there to controls the user can see.
    f.resize(1280, 820);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return f.columnShown(); }));
    NativeSectionPageRow* page = nullptr;
    for (NativeSectionPageRow* row : f.column()->findChildren<NativeSectionPageRow*>())
        if (row->isVisible() && row->text() == QStringLiteral("Deal")) page = row;
    ASSERT_TRUE(page);
    page->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), page);
    f.resize(1000, 600);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !f.columnShown(); }));
    focused = qobject_cast<NativeSidebarRow*>(QApplication::focusWidget());
    ASSERT_TRUE(focused) << "focus on " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->accessibleName()) : "nothing");
    EXPECT_EQ(focused->content().title, "CRM");
    EXPECT_TRUE(focused->content().active);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->isVisible() && !f.column()->isAncestorOf(next)) << qPrintable(next->accessibleName());

    // Opened by hand at this size, the sidebar's page rows take the keyboard; growing the
    // window gives the pages back to the column and the keyboard to their item.
    f.toggle()->click();
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kExpandedWidth));
    NativeSidebarRow* deal = f.c.sidebarRow(QStringLiteral("Deal"));
    ASSERT_TRUE(deal);
    deal->setFocus(Qt::TabFocusReason);
    f.resize(1280, 820);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return f.columnShown(); }));
    focused = qobject_cast<NativeSidebarRow*>(QApplication::focusWidget());
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->content().title, "CRM");
}

// Team & access, My account, HR and the thought board of the company screen: the sidebar
// highlights the company item, which lists only its conversations, so no column stands beside
// them. The support board (Portals, Websites) is Product Management's, with that item's pages.
TEST(ShellRoom, TheCompanysOwnPagesHighlightTheCompanyAndTheSupportBoardProductManagement) {
    Frame f;
    ASSERT_TRUE(f.start());
    f.resize(1280, 820);
    auto activeRows = [&] {
        QStringList active;
        for (NativeSidebarRow* row : f.sidebar->rows())
            if (row->content().active) active << row->content().title;
        return active;
    };
    for (const PlazaDestination& d :
         {PlazaDestination(PlazaScreen::company, QStringLiteral("Team & access")),
          PlazaDestination(PlazaScreen::company, QStringLiteral("My account")), PlazaDestination(PlazaScreen::company),
          PlazaDestination(PlazaScreen::company, QStringLiteral("HR")),
          PlazaDestination(PlazaScreen::company, QStringLiteral("Thought board"))}) {
        f.nav().open(d);
        const std::string what = d.section.value_or(QStringLiteral("(none)")).toStdString();
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return activeRows() == QStringList{"Company"}; }))
            << what << ": " << activeRows().join(" | ").toStdString();
        EXPECT_FALSE(f.columnShown()) << what;
    }
    for (const PlazaDestination& d : {PlazaDestination(PlazaScreen::portals), PlazaDestination(PlazaScreen::websites)}) {
        f.nav().open(d);
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
            auto* column = qobject_cast<NativeSectionColumn*>(f.column());
            return f.columnShown() && column && column->model().item().key == QLatin1String("support");
        })) << PlazaScreens::rawValue(d.screen).toStdString();
        EXPECT_EQ(activeRows(), QStringList{"Product Management"});
        auto* column = qobject_cast<NativeSectionColumn*>(f.column());
        QStringList listed;
        for (const PlazaNavChild& child : column->model().shown()) listed << child.label;
        EXPECT_EQ(listed, (QStringList{"Maintenance", "All clients"}));
    }
    // The procedures stay the Documents item's page.
    f.nav().open(PlazaDestination(PlazaScreen::company, QStringLiteral("SOPs")));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        auto* column = qobject_cast<NativeSectionColumn*>(f.column());
        return column && column->model().item().key == QLatin1String("docs");
    }));
    EXPECT_TRUE(f.rows().contains("Documents *"));
}

// The conversations state the room they need, more than 720: at the smallest window the
// sidebar folds for them too (it stood beside them with 780 for the page), and Calls lays its
// three columns out so the recents keep their width: callers that show whole at the launch size
// show whole at 1000 × 600, in light and dark.
TEST(ShellRoom, TheConversationsFoldTheSidebarByTheRoomTheyNeed) {
    Frame f;
    ASSERT_TRUE(f.start());
    f.resize(1000, 600);
    for (PlazaScreen screen : {PlazaScreen::chat, PlazaScreen::calls, PlazaScreen::mail, PlazaScreen::schedule}) {
        f.nav().open(PlazaDestination(screen));
        EXPECT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth)) << PlazaScreens::rawValue(screen).toStdString();
        EXPECT_FALSE(f.nav().sidebarCollapsed());
    }
    // The callers the recents list (a name and its number), as they are cut or whole.
    auto cutCallers = [&] {
        QStringList cut, whole;
        for (PlazaLabel* label : f.workspace->pageArea()->findChildren<PlazaLabel*>()) {
            if (!label->isVisible() || !label->singleLine()) continue;
            bool inRecentRow = false;
            for (QWidget* w = label->parentWidget(); w && !inRecentRow; w = w->parentWidget())
                inRecentRow = w->objectName().startsWith(QLatin1String("recent-"));
            if (!inRecentRow) continue;
            const QString text = label->text();
            if (text != QLatin1String("Cedar Roofing Co.") && text != QLatin1String("(512) 555-0188") &&
                text != QLatin1String("(512) 555-0177"))
                continue;
            const bool fits = QFontMetricsF(label->font()).horizontalAdvance(text) <= label->contentsRect().width();
            (fits ? whole : cut) << text;
        }
        return std::pair{cut, whole};
    };
    f.nav().open(PlazaDestination(PlazaScreen::calls));
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));
    plaza::test::inLightAndDark([&](const QString& scheme) {
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return cutCallers().second.size() + cutCallers().first.size() >= 3; }))
            << scheme.toStdString();
        plaza::test::settleLayouts(f.c.window());
        const auto [cut, whole] = cutCallers();
        EXPECT_TRUE(cut.isEmpty()) << scheme.toStdString() << ": cut " << cut.join(", ").toStdString();
        EXPECT_TRUE(plaza::test::stickingOut(f.workspace->pageArea()).isEmpty())
            << plaza::test::stickingOut(f.workspace->pageArea()).join("; ").toStdString();
    });
    // Held open by hand, the sidebar stays and the page makes do with what is left.
    f.toggle()->click();
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kExpandedWidth));
    EXPECT_FALSE(f.storedChoice());
}

// Whatever has folded, every page of the active item is one press away: at 1000 x 600 the
// column steps aside and the rail lists Bookkeeping's pages as its own rows, named as the
// pages, pressed by mouse or reached with Tab from the item's row; the conversations likewise.
TEST(ShellRoom, EveryPageStaysOnePressAwayWhenTheColumnsFold) {
    Frame f;
    ASSERT_TRUE(f.start());
    f.resize(1000, 600);
    f.nav().open(PlazaDestination(PlazaScreen::owner, QStringLiteral("Dashboard")));
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !f.columnShown(); }));
    auto row = [&](const QString& title) -> NativeSidebarRow* {
        for (NativeSidebarRow* r : f.sidebar->rows())
            if (r->content().title == title && r->content().indent) return r;
        return nullptr;
    };
    for (const char* page : {"Transactions", "Invoices", "Reports", "Payments", "All payments", "Payroll"}) {
        NativeSidebarRow* r = row(QString::fromUtf8(page));
        ASSERT_TRUE(r) << page << " in " << f.rows().join(" | ").toStdString();
        EXPECT_EQ(r->accessibleName(), QString::fromUtf8(page));
        EXPECT_TRUE(r->focusPolicy() & Qt::TabFocus) << page;
    }
    // By mouse: the page opens, and the rail still lists the pages with it selected.
    row(QStringLiteral("All payments"))->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor(
        [&] { return f.nav().destination() == PlazaDestination(PlazaScreen::payments, QStringLiteral("All payments")); }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return row(QStringLiteral("All payments")) != nullptr; }));
    EXPECT_TRUE(row(QStringLiteral("All payments"))->content().active);
    // By keyboard: Tab from the item's row walks its pages.
    NativeSidebarRow* books = f.c.sidebarRow(QStringLiteral("Bookkeeping"));
    ASSERT_TRUE(books);
    books->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto* r = qobject_cast<NativeSidebarRow*>(QApplication::focusWidget())) reached << r->content().title;
    }
    EXPECT_EQ(reached, (QStringList{"Dashboard", "Transactions", "Invoices"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(PlazaShippedClient::waitFor(
        [&] { return f.nav().destination() == PlazaDestination(PlazaScreen::owner, QStringLiteral("Invoices")); }));

    // The conversations, which have no column: the rail lists them beside Company.
    f.nav().open(PlazaDestination(PlazaScreen::calls));
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));
    for (const char* page : {"Messages", "Calls", "Email", "Calendar"})
        EXPECT_TRUE(PlazaShippedClient::waitFor([&] { return row(QString::fromUtf8(page)) != nullptr; }))
            << page << " in " << f.rows().join(" | ").toStdString();
    // At the launch size the column lists them again and the sidebar only its items.
    f.resize(1280, 820);
    f.nav().open(PlazaDestination(PlazaScreen::owner, QStringLiteral("Dashboard")));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return f.columnShown(); }));
    EXPECT_EQ(row(QStringLiteral("Transactions")), nullptr);
}

// The frame at the smallest window with a page that needs 700 points (it was cut at the right
// edge beside the full sidebar and the section column): the rail, no column, the whole page.
TEST(ShellRoom, FrameAtTheSmallestWindowScreenshot) {
    Frame f;
    ASSERT_TRUE(f.start(/*widePage=*/true));
    f.resize(1000, 600);
    f.nav().open(PlazaDestination(PlazaScreen::documents, QStringLiteral("Worksheets")));
    ASSERT_TRUE(f.sidebarAt(NativePlazaSidebar::kRailWidth));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !f.columnShown() && f.c.shown<WidePage>(); }));
    EXPECT_GE(f.c.shown<WidePage>()->width(), f.c.shown<WidePage>()->minimumWidth());
    const QString failures = plaza::test::compareInLightAndDark(QStringLiteral("app"), QStringLiteral("frame-1000x600"), [&] {
        plaza::test::settleLayouts(f.c.window());
        return plaza::test::grab(f.c.window());
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}
