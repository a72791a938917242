// The customer profile and the product boards in the client as main.cpp assembles it, over the
// sandbox: a profile opened from a CRM board card's record sheet, its tabs, a note logged through
// "Add activity", a record file attached through the file dialog, Escape closing the sheet; the
// product boards reached through the Plaza menu, a task moved by a drop, a card opening its
// client's profile, and the All clients list.
#include "shipped_client.h"

#include "app/plaza_application.h"
#include "app/record_sheet.h"
#include "crm_boards/crm_boards_view.h"
#include "crm_boards/crm_card.h"
#include "platform/fake_seams.h"
#include "design/cards.h"
#include "profile/product_boards_view.h"
#include "profile/profile_view.h"

#include <QAbstractButton>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QAbstractButton* buttonNamed(QWidget* root, const QString& name) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->accessibleName() == name) return b;
    return nullptr;
}

}  // namespace

TEST(ApplicationProfile, OpenAProfileFromABoardCardAndUseIt) {
    FakeFileDialogs dialogs;
    FakeClipboard clipboard;
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("brief.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("The brief.");
    }
    dialogs.filesAnswer = {dir.filePath("brief.txt")};
    PlazaShippedClient c;
    c.serveSandbox();
    PlazaApplication::Options options;
    options.screenServices.files = &dialogs;
    options.screenServices.clipboard = &clipboard;
    c.start(options);
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();

    NativeCRMBoardsView* boards = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        boards = c.window()->findChild<NativeCRMBoardsView*>();
        return boards && boards->isVisible() && boards->model().loaded();
    }));
    NativeCRMCard* card = nullptr;
    QString id;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (const auto& column : boards->model().columns()) {
            if (column.rows.isEmpty()) continue;
            NativeCRMColumn* view = boards->column(column.name);
            if (!view) continue;
            card = view->list()->cardFor(column.rows.first()->id);
            id = column.rows.first()->id;
            if (card) return true;
        }
        return false;
    }));
    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.openSheets().size() == 1; }));
    NativeRecordSheet* sheet = c.openSheets().first();

    NativeCustomerProfileView* profile = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        profile = sheet->findChild<NativeCustomerProfileView*>();
        return profile && profile->isVisible() && profile->model().profile() && !profile->model().loading();
    }));
    EXPECT_EQ(profile->model().client().item_id, id);
    EXPECT_TRUE(profile->model().error().isEmpty()) << profile->model().error().toStdString();

    // Add activity → Note, typed and saved: the note reaches the service and the Updates tab.
    QToolButton* add = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        add = qobject_cast<QToolButton*>(buttonNamed(profile, "Add activity"));
        return add != nullptr;
    }));
    if (!profile->model().editable()) {
        // A record the viewer may not edit offers no activity.
        EXPECT_FALSE(add->isEnabled());
        GTEST_SKIP() << "the first card's record is read-only for this user";
    }
    QAction* note = nullptr;
    for (QAction* a : add->menu()->actions())
        if (a->text() == QLatin1String("Note")) note = a;
    ASSERT_TRUE(note);
    note->trigger();
    QPlainTextEdit* body = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* e : profile->findChildren<QPlainTextEdit*>())
            if (e->isVisible() && e->accessibleName() == QLatin1String("Note")) body = e;
        return body != nullptr;
    }));
    body->setFocus();
    QTest::keyClicks(body, "Called about the renewal");
    QAbstractButton* save = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        save = buttonNamed(profile, "Save note");
        return save && save->isEnabled();
    }));
    save->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (const auto& n : profile->model().notes())
            if (n.body.contains("Called about the renewal")) return !profile->model().busy();
        return false;
    }));
    QAbstractButton* updates = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        updates = buttonNamed(profile, QStringLiteral("Updates, %1").arg(profile->model().notes().size()));
        return updates != nullptr;
    }));
    updates->click();
    EXPECT_EQ(profile->model().tab(), PlazaCustomerProfileModel::Tab::updates);

    // Files: "Add file" attaches the chosen file and the list shows it.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* b : profile->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->accessibleName().startsWith("Files")) {
                b->click();
                return true;
            }
        return false;
    }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        auto* b = buttonNamed(profile, "Add file");
        return b && b->isEnabled();
    }));
    buttonNamed(profile, "Add file")->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        const auto& p = profile->model().profile();
        if (!p || !p->files || profile->model().busy()) return false;
        for (const auto& f : *p->files)
            if (f.name == QLatin1String("brief.txt")) return true;
        return false;
    }));
    EXPECT_TRUE(profile->model().error().isEmpty()) << profile->model().error().toStdString();

    // Escape closes the sheet.
    profile->setFocus();
    QTest::keyClick(profile, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.openSheets().isEmpty(); }));
}

// Product Management opens the Maintenance board; a task dropped on another column is saved
// there; a click on a card opens the customer profile of the task's client; All clients lists
// the clients.
TEST(ApplicationProfile, ProductBoardsMoveATaskAndOpenItsProfile) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Product Management") != nullptr; }));
    c.action("Plaza", "Product Management")->trigger();

    NativeProductBoardsView* boards = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        boards = c.shown<NativeProductBoardsView>();
        return boards && boards->model().payload() && !boards->model().loading();
    }));
    EXPECT_FALSE(boards->model().allClients());
    // The Done column shows its latest 20 of the sandbox's 25.
    EXPECT_EQ(PlazaProductBoards::cards(boards->model().boardTasks(), "Done").size(), PlazaProductBoards::kDoneCap);

    // Drop the first "To do" task on "In progress".
    const auto todo = PlazaProductBoards::cards(boards->model().boardTasks(), "To do");
    ASSERT_FALSE(todo.isEmpty());
    const QString id = todo.first().id;
    NativeProductBoardColumn* working = boards->column("In progress");
    ASSERT_TRUE(working);
    QMimeData mime;
    mime.setText(id);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(working, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(working, &drop);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (const auto& t : boards->model().tasks())
            if (t.id == id) return t.status == QLatin1String("In progress") && boards->model().saving().isEmpty();
        return false;
    }));
    EXPECT_TRUE(boards->model().error().isEmpty()) << boards->model().error().toStdString();

    // A click on the moved card opens the profile of its client.
    QWidget* card = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        card = nullptr;
        for (auto* w : boards->findChildren<PlazaCardChrome*>())
            if (w->isVisible() && !w->property("plazaStale").toBool() && w->accessibleName().startsWith(todo.first().title + ", " + todo.first().client + ","))
                card = w;
        return card != nullptr;
    }));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(8, 8));
    NativeCustomerProfileView* profile = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        profile = boards->profileSheet() ? boards->profileSheet()->findChild<NativeCustomerProfileView*>() : nullptr;
        return profile && profile->isVisible() && !profile->model().loading();
    }));
    EXPECT_EQ(profile->model().client().key, todo.first().client_key);
    // The boards' row feeds the health section; the portal detail arrives for a client with a portal.
    EXPECT_TRUE(profile->model().row().has_value());
    QTest::keyClick(profile, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !boards->profileSheet() && !boards->model().profile(); }));

    // All clients.
    c.app->navigation().open(PlazaDestination(PlazaScreen::support, QStringLiteral("All clients")));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        boards = c.shown<NativeProductBoardsView>();
        return boards && boards->model().allClients() && boards->model().payload() && !boards->model().loading();
    }));
    EXPECT_EQ(boards->model().clientRows().size(), boards->model().payload()->board.clients.size());
    EXPECT_TRUE(boards->model().fulfillment().has_value());
}
