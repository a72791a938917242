// The client portals in the client as main.cpp assembles it, over the sandbox: the palette's
// Portals place opens the support board on its Portals tab with the portal pane, a portal is
// chosen in its list, and a work entry is logged through the sheet and its confirmation.
#include "shipped_client.h"

#include "app/workspace.h"
#include "design/dialogs.h"
#include "portals/portals_model.h"
#include "portals/portals_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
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
