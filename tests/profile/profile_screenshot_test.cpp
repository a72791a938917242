// Pictures of a customer profile and of the Maintenance board over the sandbox, in light and
// dark.
#include "profile/product_boards_view.h"
#include "profile/profile_view.h"

#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// The view is handed ready-made inputs, so no board has to be opened first. The clients come from
// the sandbox, while the portal account, the board row and the task are fixed here to keep the
// picture the same from run to run.
TEST(ProfileScreens, ProfileInLightAndDark) {
    // Set before any view exists: a time shown in the machine's own zone would change the pixels.
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    // The sandbox's clients by name: their ids are the data's business.
    const auto board = runTask(client.api.request<PlazaProductBoardPayload>(QStringLiteral("/api/support/board")));
    // A lambda that returns a value cannot use ASSERT, so a missing name records a failure and
    // goes on with an empty client.
    const auto named = [&](const QString& name) {
        for (const auto& c : board.board.clients)
            if (c.name == name) return c;
        ADD_FAILURE() << "no client " << name.toStdString();
        return PlazaSupportClient{};
    };
    PlazaCustomerProfileModel::Inputs inputs;
    inputs.client = named("Northwind Dental");
    inputs.siblings = {inputs.client, named("Cedar Roofing Co.")};
    inputs.portalFor = [](const PlazaSupportClient& c) {
        PlazaPortalAccount a;
        a.id = "pa1";
        a.item_id = c.item_id;
        a.name = "Northwind Dental";
        a.domain = "northwind-dental.example";
        a.active = true;
        return std::optional<PlazaPortalAccount>(a);
    };
    // The key asked for is echoed back, and the rest is fixed: 1 of 3 assets connected, 2 open
    // tasks of which 1 is late.
    inputs.rowFor = [](const QString& key) {
        PlazaProductBoards::ClientRow row;
        row.key = key;
        row.name = "Northwind Dental";
        row.services = QString("SEO, Website");
        row.disposition = QString("Active");
        row.portalDomain = QString("northwind-dental.example");
        row.portalActive = true;
        row.assetsConnected = 1;
        row.assetsTotal = 3;
        row.openTasks = 2;
        row.lateTasks = 1;
        return std::optional<PlazaProductBoards::ClientRow>(row);
    };
    // Opened from a board card: the task's card with its status picker.
    PlazaSupportTask task;
    task.id = "t1";
    task.title = "Fix the contact form on the booking page";
    task.status = "In progress";
    task.priority = "High";
    // One day before the board's today of 2026-12-17, so the task is past due by the fixed date
    // and not by the clock.
    task.due_date = "2026-12-16";
    task.client_key = inputs.client.key;
    task.assignees = QList<QString>{"u-1"};
    inputs.focusTask = task;
    inputs.board = [task] {
        PlazaCustomerProfileModel::Board board;
        board.tasks = {task};
        board.columns = PlazaProductBoards::columns({});
        board.today = "2026-12-17";
        board.users = {PlazaPerson{"u-1", "Maren Halvorn"}};
        return board;
    };
    NativeCustomerProfileView view(client.api, inputs, nullptr, nullptr, [] {});
    view.resize(1140, 800);
    view.show();
    // The loading flag alone could also be false before a load begins, so the profile and the
    // portal detail must have arrived too.
    ASSERT_TRUE(waitUntil([&] { return !view.model().loading() && view.model().profile() && view.model().portalDetail(); }));
    EXPECT_TRUE(view.model().error().isEmpty()) << view.model().error().toStdString();
    // Pending layout and paint events are handled before each grab, or the picture could show the
    // state before them.
    const QString failures = plaza::test::compareInLightAndDark("profile", "customer-profile", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&view);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST(ProfileScreens, MaintenanceBoardInLightAndDark) {
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.resize(1400, 860);
    view.show();
    // A payload is asked for as well as an idle model, since a board that never loaded is idle
    // too.
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    const QString failures = plaza::test::compareInLightAndDark("profile", "maintenance-board", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&view);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

}  // namespace
