// The client portals in the client as main.cpp assembles it, over the sandbox: the palette's
// Portals place opens the support board on its Portals tab with the portal pane, a portal is
// chosen in its list, a work entry is logged through the sheet and its confirmation, typing
// survives a reload, and an unclear add waits for the reload of its portal.
#include "shipped_client.h"

#include "app/workspace.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "portals/portals_model.h"
#include "portals/portals_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(ApplicationPortals, PalettePortalsThenAPortalAndLogWork) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    ASSERT_TRUE(c.shown<PlazaWorkspace>());
    ASSERT_TRUE(c.openPlaceFromPalette(QStringLiteral("Portals")));

    // The pane loads its list and the first portal.
    PlazaPortalsView* pane = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        pane = c.shown<PlazaPortalsView>();
        return pane && pane->accountList()->model()->rowCount() > 0;
    }));

    // Cedar Roofing Co., chosen by mouse in the painted list.
    QListView* list = pane->accountList();
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data(Qt::DisplayRole).toString() == QLatin1String("Cedar Roofing Co.")) row = r;
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());

    QAbstractButton* logWork = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        logWork = pane->findChild<QAbstractButton*>(QStringLiteral("log-work"));
        return logWork && logWork->isVisible() && logWork->isEnabled() && pane->findChild<QWidget*>(QStringLiteral("delete-work:w4"));
    }));
    logWork->click();
    QDialog* sheet = pane->openSheet();
    ASSERT_TRUE(sheet);
    auto* title = qobject_cast<QLineEdit*>(sheet->focusWidget());
    ASSERT_TRUE(title);
    QTest::keyClicks(title, "Replaced the gutter photos");
    QTest::keyClick(title, Qt::Key_Return);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<PlazaDialog*>(w); d && d->isVisible()) confirm = d;
        return confirm != nullptr;
    }));
    QAbstractButton* add = nullptr;
    for (auto* b : confirm->findChildren<QAbstractButton*>())
        if (b->text() == QLatin1String("Add work log")) add = b;
    ASSERT_TRUE(add);
    add->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* label : pane->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QLatin1String("Work logged.")) return true;
        return false;
    }));
    int writes = 0;
    for (const auto& r : c.server.requests())
        if (r.method == "POST" && r.target == "/api/portal-admin/accounts/pa2/work") ++writes;
    EXPECT_EQ(writes, 1);
}

// In the shipped client: typing in the monthly note goes on across a reload of the portals,
// and a work entry whose answer is lost holds "Log work" until the banner's Reload has read the
// portal again (one entry at the service, however often the user tries). At the smallest
// window the detail still fits beside the list.
TEST(ApplicationPortals, NoteTypingSurvivesAReloadAndAnUnclearAddWaitsForItsReload) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.signedIn(); }));
    ASSERT_TRUE(c.openPlaceFromPalette(QStringLiteral("Portals")));
    PlazaPortalsView* pane = nullptr;
    QPlainTextEdit* editor = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        pane = c.shown<PlazaPortalsView>();
        editor = pane ? pane->findChild<QPlainTextEdit*>(QStringLiteral("note-body")) : nullptr;
        return editor && editor->isVisible();
    }));
    // At the window's first size every control of the detail is seen whole: the header's
    // button and the last health tile do not run past the window.
    ASSERT_EQ(c.window()->size(), QSize(1280, 820));
    const auto cutControls = [&] {
        QStringList cut;
        for (auto* w : pane->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->width() == 0) continue;
            const QRect inWindow(w->mapTo(c.window(), QPoint(0, 0)), w->size());
            if (inWindow.right() > c.window()->width() && inWindow.left() < c.window()->width())
                cut << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() + QLatin1Char(' ') +
                           w->property("text").toString();
        }
        return cut.join(QStringLiteral("; "));
    };
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return pane->findChild<QAbstractButton*>(QStringLiteral("check-sources")) != nullptr; }));
    EXPECT_EQ(cutControls(), QString());

    const auto requests = [&](const QByteArray& method, const QByteArray& target) {
        int n = 0;
        for (const auto& r : c.server.requests())
            if (r.method == method && r.target == target) ++n;
        return n;
    };

    // Typing, the list's reload button, typing again.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    const QString before = editor->toPlainText();
    QTest::keyClicks(editor, "abc");
    const int reads = requests("GET", "/api/portal-admin/accounts/pa1");
    QAbstractButton* reload = nullptr;
    for (auto* b : pane->findChildren<QAbstractButton*>())
        if (b->accessibleName() == QLatin1String("Reload portals")) reload = b;
    ASSERT_TRUE(reload);
    QTest::mouseClick(reload, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return requests("GET", "/api/portal-admin/accounts/pa1") > reads; }));
    QTest::keyClicks(editor, "XYZ");
    EXPECT_EQ(editor->toPlainText(), before + QStringLiteral("abcXYZ"));

    // An add whose answer is lost, and the read of the client that starts at once fails too:
    // the add stays held until the banner's Reload has read it.
    c.server.loseReplies("POST", "/api/portal-admin/accounts/pa1/work", PlazaLostReply::drop);
    c.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Try again shortly.")), "GET", "/api/portal-admin/accounts/pa1");
    QAbstractButton* logWork = pane->findChild<QAbstractButton*>(QStringLiteral("log-work"));
    ASSERT_TRUE(logWork);
    QTest::mouseClick(logWork, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return pane->openSheet() != nullptr; }));
    auto* title = qobject_cast<QLineEdit*>(pane->openSheet()->focusWidget());
    ASSERT_TRUE(title);
    QTest::keyClicks(title, "Moved the booking button");
    QTest::keyClick(title, Qt::Key_Return);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (confirm = pane->openConfirmation()) != nullptr && confirm->isVisible(); }));
    QTest::keyClick(confirm, Qt::Key_Return);
    QWidget* banner = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        banner = pane->findChild<QWidget*>(QStringLiteral("work-unclear"));
        logWork = pane->findChild<QAbstractButton*>(QStringLiteral("log-work"));
        return banner && banner->isVisible() && logWork && !logWork->isEnabled();
    }));
    QAbstractButton* bannerReload = nullptr;
    for (auto* b : banner->findChildren<QAbstractButton*>())
        if (b->text() == QLatin1String("Try again")) bannerReload = b;
    ASSERT_TRUE(bannerReload);
    QTest::mouseClick(bannerReload, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        logWork = pane->findChild<QAbstractButton*>(QStringLiteral("log-work"));
        return !pane->findChild<QWidget*>(QStringLiteral("work-unclear")) && logWork && logWork->isEnabled();
    }));
    EXPECT_EQ(requests("POST", "/api/portal-admin/accounts/pa1/work"), 1);

    // The smallest window: the header's button and the detail's cards stay inside it.
    c.window()->resize(1000, 600);
    QAbstractButton* check = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        check = pane->findChild<QAbstractButton*>(QStringLiteral("check-sources"));
        return check && check->isVisible() && c.window()->width() == 1000;
    }));
    const QRect inWindow(check->mapTo(c.window(), QPoint(0, 0)), check->size());
    EXPECT_TRUE(inWindow.left() >= 0 && inWindow.right() < c.window()->width()) << inWindow.x() << "+" << inWindow.width();
    EXPECT_EQ(cutControls(), QString());
    // The board's tab row is wider than the window now: the current tab is scrolled into sight.
    PlazaIconTab* portalsTab = nullptr;
    for (auto* tab : c.window()->findChildren<PlazaIconTab*>())
        if (tab->isVisible() && tab->text() == QLatin1String("Portals")) portalsTab = tab;
    ASSERT_TRUE(portalsTab);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return portalsTab->visibleRegion().boundingRect() == portalsTab->rect(); }))
        << portalsTab->visibleRegion().boundingRect().x() << "," << portalsTab->visibleRegion().boundingRect().width() << " of " << portalsTab->width()
        << " at " << portalsTab->mapTo(c.window(), QPoint()).x() << " window " << c.window()->width();
}
