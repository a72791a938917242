// The shell's widgets: sidebar rows and badges, header, section column, and reference
// screenshots of the sidebar expanded and as a rail, light and dark.
#include "app/header_bar.h"
#include "app/section_column.h"
#include "design/shell_paint.h"
#include "app/sidebar.h"
#include "shell_fixtures.h"

#include <QDir>
#include <QImage>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shelltest;
using S = PlazaScreen;

namespace {
class ShellWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().remove(PlazaNavigation::sidebarCollapsedKey);
        PlazaTheme::instance().setAppearanceOverride(false);
    }
    void TearDown() override {
        QSettings().remove(PlazaNavigation::sidebarCollapsedKey);
        PlazaTheme::instance().setAppearanceOverride(std::nullopt);
    }
};

QStringList describe(const NativePlazaSidebar& sidebar) {
    QStringList out;
    for (auto* row : sidebar.rows()) {
        const auto& s = row->content();
        QString text = (s.indent ? "  " : "") + s.title;
        if (s.active) text += " *";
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
    for (const auto& c : cases) {
        nav.open(c.destination);
        EXPECT_EQ(describe(sidebar), c.rows) << PlazaScreens::rawValue(c.destination.screen).toStdString();
    }
    // A click on the current row opens it again.
    nav.open(dest(S::calls));
    const qint64 before = nav.openCount();
    sidebar.rows()[1]->click();
    EXPECT_EQ(nav.openCount(), before + 1);
    EXPECT_EQ(nav.destination(), dest(S::chat));
    sidebar.rows()[3]->click();  // Calls page
    EXPECT_EQ(nav.destination(), dest(S::calls));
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
    ASSERT_EQ(rows.size(), 8);  // no child rows on the rail
    for (auto* row : rows) EXPECT_TRUE(row->content().collapsed);
    EXPECT_EQ(rows[1]->accessibleName(), "Company, 3 unread");
    EXPECT_EQ(rows[2]->accessibleName(), "CRM");
    EXPECT_EQ(rows[2]->toolTip(), "CRM");
    EXPECT_TRUE(rows[1]->isChecked());
    EXPECT_TRUE(rows[0]->content().mascot);
    // A click does not leave a row checked that is not current.
    rows[2]->click();
    EXPECT_EQ(nav.destination(), dest(S::sales, "Lead Generation"));
}

TEST_F(ShellWidgets, HeaderTitleToggleAndSearch) {
    PlazaNavigation nav;
    NativePlazaHeader header(nav);
    EXPECT_EQ(header.searchButton()->toolTip(), "Search conversations");
    header.setAccess(access(QStringList{"Clients"}));
    EXPECT_EQ(header.searchButton()->toolTip(), "Search people, clients and conversations");
    header.setAccess(access(QStringList{"Home"}));
    EXPECT_EQ(header.searchButton()->accessibleName(), "Search conversations");

    nav.open(dest(S::company));
    EXPECT_EQ(header.title(), "My account");
    nav.open(dest(S::overview));
    EXPECT_EQ(header.title(), "Work overview");

    EXPECT_TRUE(header.searchButton()->query().isEmpty());
    nav.searchConversations("invoice");
    EXPECT_EQ(header.searchButton()->query(), "invoice");

    header.searchButton()->click();
    header.searchButton()->click();
    EXPECT_TRUE(nav.searchOpen());

    header.sidebarToggle()->click();
    EXPECT_TRUE(nav.sidebarCollapsed());
    EXPECT_TRUE(QSettings().value(PlazaNavigation::sidebarCollapsedKey).toBool());
    header.sidebarToggle()->click();
    EXPECT_FALSE(nav.sidebarCollapsed());
    EXPECT_FALSE(QSettings().value(PlazaNavigation::sidebarCollapsedKey).toBool());
}

// ---------------------------------------------------------------------------------------
// Reference screenshots

namespace {
QString referencePath(const QString& name) {
    return QStringLiteral(PLAZA_TEST_SOURCE_DIR) + "/app/references/" + name + ".png";
}

// Share of pixels whose channels differ by more than `channelTolerance`.
double differingShare(const QImage& a, const QImage& b, int channelTolerance) {
    if (a.size() != b.size()) return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                                    std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            if (d > channelTolerance) ++differing;
        }
    }
    return double(differing) / (x.width() * x.height());
}

void compareWithReference(QWidget& widget, const QString& name) {
    const QImage shot = widget.grab().toImage();
    const QString path = referencePath(name);
    if (qEnvironmentVariableIntValue("PLAZA_UPDATE_REFERENCES") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        return;
    }
    const QImage reference(path);
    ASSERT_FALSE(reference.isNull()) << "missing reference " << path.toStdString()
                                     << " (run with PLAZA_UPDATE_REFERENCES=1)";
    ASSERT_EQ(shot.size(), reference.size()) << name.toStdString();
    const double share = differingShare(shot, reference, 24);
    EXPECT_LE(share, 0.01) << name.toStdString() << ": " << share * 100 << "% of pixels differ";
    if (share > 0.01) shot.save(QDir::temp().filePath(name + "-actual.png"));
}
}  // namespace

TEST_F(ShellWidgets, SidebarScreenshots) {
    struct Case {
        const char* name;
        bool collapsed;
        bool dark;
    } cases[] = {
        {"sidebar_expanded_light", false, false},
        {"sidebar_expanded_dark", false, true},
        {"sidebar_rail_light", true, false},
        {"sidebar_rail_dark", true, true},
    };
    for (const auto& c : cases) {
        PlazaTheme::instance().setAppearanceOverride(c.dark);
        PlazaNavigation nav;
        nav.setSidebarCollapsed(c.collapsed);
        nav.open(dest(S::calls));
        NativePlazaSidebar sidebar(nav);
        sidebar.setAnimated(false);
        sidebar.setGroups(PlazaShell::navGroups(fullOwner()));
        sidebar.setUnread(7);
        sidebar.setFixedHeight(560);
        sidebar.show();
        QTest::qWait(10);
        compareWithReference(sidebar, c.name);
    }
}
