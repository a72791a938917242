// The shell as a keyboard user meets it in the shipped client: after every move to another page
// the keyboard is on that page, and a Tab walk of the shell stops only on controls it shows.
#include "shipped_client.h"

#include "app/router.h"
#include "app/sidebar.h"
#include "support/layout_checks.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <iostream>
#include <gtest/gtest.h>

namespace {

struct KeyboardClient : PlazaShippedClient {
    KeyboardClient() {
        serveSandbox();
        start();
    }
    NativePlazaScreen* host() { return window()->findChild<NativePlazaScreen*>(); }
    // The focus is on a control of the page now shown, not in the sidebar or nowhere.
    bool focusOnPage() {
        QWidget* page = host() ? host()->currentPage() : nullptr;
        QWidget* focused = QApplication::focusWidget();
        return page && focused && page->isAncestorOf(focused) && focused->isVisible();
    }
    static QString describe(QWidget* w) {
        if (!w) return QStringLiteral("nothing");
        return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
               (w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName());
    }
};

}  // namespace

TEST(ShellKeyboard, EveryPageOpenedByMenuOrShortcutTakesTheFocus) {
    KeyboardClient c;
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(KeyboardClient::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));

    // Shortcuts: Quill, Calls, Mail; then menu items.
    struct Step {
        const char* name;
        std::function<void()> go;
        PlazaScreen screen;
    };
    const std::vector<Step> steps{
        {"Ctrl+1", [&] { QTest::keyClick(c.window(), Qt::Key_1, Qt::ControlModifier); }, PlazaScreen::agent},
        {"Ctrl+3", [&] { QTest::keyClick(c.window(), Qt::Key_3, Qt::ControlModifier); }, PlazaScreen::calls},
        {"Ctrl+5", [&] { QTest::keyClick(c.window(), Qt::Key_5, Qt::ControlModifier); }, PlazaScreen::mail},
        {"Plaza ▸ CRM", [&] { c.action("Plaza", "CRM")->trigger(); }, PlazaScreen::sales},
        {"Plaza ▸ Work with Quill", [&] { c.action("Plaza", "Work with Quill")->trigger(); }, PlazaScreen::agent},
    };
    for (const Step& step : steps) {
        step.go();
        EXPECT_TRUE(KeyboardClient::waitFor([&] { return c.app->navigation().destination().screen == step.screen && c.focusOnPage(); }))
            << step.name << ": the focus is on " << KeyboardClient::describe(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(qobject_cast<NativeSidebarRow*>(QApplication::focusWidget()), nullptr) << step.name;
    }
}

TEST(ShellKeyboard, TabWalkStopsOnlyOnControlsTheShellShows) {
    KeyboardClient c;
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(KeyboardClient::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    // The first page has taken the focus.
    ASSERT_TRUE(KeyboardClient::waitFor([&] { return c.focusOnPage(); }));
    NativePlazaSidebar* sidebar = c.window()->findChild<NativePlazaSidebar*>();
    ASSERT_NE(sidebar, nullptr);
    ASSERT_FALSE(sidebar->rows().isEmpty());
    const auto stops = plazaFocusWalk(c.window(), 200);
    const QStringList names = plazaFocusNames(stops);
    EXPECT_FALSE(names.contains(QStringLiteral("Main navigation"))) << names.join(" | ").toStdString();
    if (qEnvironmentVariableIsSet("PLAZA_PRINT_WALK")) std::cout << names.join(" | ").toStdString() << "\n";
    for (QWidget* w : sidebar->findChildren<QWidget*>()) {
        if (w->accessibleName() == QLatin1String("Main navigation")) {
            EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus);
        }
    }
    // Every sidebar row is a stop, in order, and each stop of the sidebar is shown.
    QStringList rowNames;
    for (NativeSidebarRow* row : sidebar->rows()) rowNames << row->accessibleName();
    QStringList sidebarStops;
    for (const PlazaFocusStop& stop : stops)
        if (stop.widget && sidebar->isAncestorOf(stop.widget)) {
            EXPECT_TRUE(stop.visible && stop.takesTab) << stop.name.toStdString();
            if (qobject_cast<NativeSidebarRow*>(stop.widget.data())) sidebarStops << stop.name;
        }
    // The rows follow one another, in their order, once round the window.
    const qsizetype first = sidebarStops.indexOf(rowNames.first());
    ASSERT_GE(first, 0) << names.join(" | ").toStdString();
    EXPECT_EQ(sidebarStops.mid(first, rowNames.size()).join(" | ").toStdString(), rowNames.join(" | ").toStdString())
        << names.join(" | ").toStdString();
}
