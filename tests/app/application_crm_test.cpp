// The CRM boards in the client as main.cpp assembles it: opened from the Plaza menu, a card
// moved through its "Move to" menu (the board reloads and the card lands on the board its new
// status gives it), a card's double-click opening its record sheet, and the board by keyboard
// alone in the smallest window (the page takes the keyboard, Tab walks its controls and columns,
// nothing overlaps or is cut).
#include "shipped_client.h"

#include "app/plaza_application.h"

#include "app/record_sheet.h"
#include "crm_boards/crm_boards_view.h"
#include "crm_boards/crm_card.h"
#include "huddle/fake_media.h"
#include "huddle/native_huddle.h"
#include "loop_fakes.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "platform/fakes.h"
#include "support/layout_checks.h"
#include "support/test_api.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Two clients of the CRM list: a new website lead and a contacted one. A stage change moves the
// client to the stage of the option it names.
struct CRMService {
    QJsonObject acme{{"id", "c-1"},        {"name", "Acme Roofing"}, {"stage", "leads"},
                     {"stage_label", "Lead"}, {"source", "website"},    {"phone", "+1 555 0100"}};
    QJsonObject birch{{"id", "c-2"},           {"name", "Birch Dental"}, {"stage", "contacted"},
                      {"stage_label", "Contacted"}, {"status", "Called"},   {"source", "website"}};
    int stageChanges = 0;

    void install(PlazaLoopbackServer& server) {
        server.route("GET", "/api/rir360/clients", [this](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"clients", QJsonArray{acme, birch}}, {"total", 2}, {"truncated", false}});
        });
        server.route("GET", "/api/sales-hub/records/:id", [](const PlazaHttpRequest& req) {
            const QJsonArray options{QJsonObject{{"label", "New lead"}, {"stage", "leads"}},
                                     QJsonObject{{"label", "Appointment set"}, {"stage", "appointment"}}};
            return PlazaHttpResponse::json(QJsonObject{{"id", req.params.value(0)},
                                                       {"name", "Record"},
                                                       {"board", "Pipeline"},
                                                       {"version", 3},
                                                       {"can_edit", true},
                                                       {"status", QJsonObject{{"column_id", "status"}, {"options", options}}}});
        });
        server.route("POST", "/api/rir360/clients/:id/stage", [this](const PlazaHttpRequest& req) {
            ++stageChanges;
            if (req.params.value(0) == QLatin1String("c-1") && req.json().value("label") == QLatin1String("Appointment set")) {
                acme.insert("stage", "appointment");
                acme.insert("status", "Appointment set");
            }
            const QJsonObject client{{"id", req.params.value(0)}, {"name", "Acme Roofing"}};
            return PlazaHttpResponse::json(QJsonObject{
                {"client", QJsonObject{{"client", client},
                                       {"record", QJsonObject{{"id", "r1"}, {"can_edit", true}}},
                                       {"deal", QJsonObject{{"stage", "appointment"}, {"stage_label", "Appointment"}, {"stage_options", QJsonArray{}}}},
                                       {"contacts", QJsonArray{}}}}});
        });
    }
};

// The shipped client against the loopback service, as in application_test.cpp, with the screens
// the composition root registers and nothing else.
struct CRMClient : PlazaShippedClient {
    CRMClient(QJsonArray areas, const std::function<void(PlazaLoopbackServer&)>& routes) {
        serveSession(std::move(areas));
        routes(server);
        start();
    }
};

bool hasRow(const PlazaCRMBoardsModel::Column& column, const QString& id) {
    for (const PlazaRIR360Row* r : column.rows)
        if (r->id == id) return true;
    return false;
}

}  // namespace

TEST(ApplicationCRM, OpenFromThePlazaMenuMoveACardAndOpenItsRecord) {
    CRMService service;
    CRMClient c(QJsonArray{"Home", "CRM"}, [&](PlazaLoopbackServer& s) { service.install(s); });
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(CRMClient::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();

    NativeCRMBoardsView* boards = nullptr;
    ASSERT_TRUE(CRMClient::waitFor([&] {
        boards = c.window()->findChild<NativeCRMBoardsView*>();
        return boards && boards->isVisible() && boards->model().loaded();
    }));
    EXPECT_EQ(boards->model().board(), PlazaCRMBoards::Board::leads);
    ASSERT_TRUE(hasRow(boards->model().columns().value(0), "c-1"));  // Inbound

    // "Move to" → "Appointment set" on the lead's card.
    NativeCRMColumn* inbound = boards->column("Inbound");
    ASSERT_TRUE(inbound);
    ASSERT_TRUE(CRMClient::waitFor([&] { return inbound->list()->cardFor("c-1") != nullptr; }));
    NativeCRMCard* card = inbound->list()->cardFor("c-1");
    QAction* appointment = nullptr;
    for (QAction* a : card->moveMenu()->actions())
        if (a->text() == QLatin1String("Appointment set")) appointment = a;
    ASSERT_TRUE(appointment);
    appointment->trigger();
    // The stage change is sent, the board reloads and the lead leaves Lead Generation.
    ASSERT_TRUE(CRMClient::waitFor([&] {
        return service.stageChanges == 1 && boards->model().moving().isEmpty() &&
               !hasRow(boards->model().columns().value(0), "c-1");
    }));
    EXPECT_TRUE(boards->model().error().isEmpty()) << boards->model().error().toStdString();
    bool sent = false;
    for (const auto& r : c.server.requests())
        if (r.path == "/api/rir360/clients/c-1/stage") sent = QJsonDocument::fromJson(r.body).object().value("label") == "Appointment set";
    EXPECT_TRUE(sent);

    // The Appointment section shows it there.
    c.app->navigation().open(PlazaDestination(PlazaScreen::sales, QStringLiteral("Appointment")));
    ASSERT_TRUE(CRMClient::waitFor([&] {
        boards = c.window()->findChild<NativeCRMBoardsView*>();
        return boards && boards->isVisible() && boards->model().loaded() &&
               boards->model().board() == PlazaCRMBoards::Board::appointment;
    }));
    EXPECT_TRUE(hasRow(boards->model().columns().value(0), "c-1"));

    // A double-click on a card opens its record sheet.
    NativeCRMColumn* appointments = boards->column("Appointment");
    ASSERT_TRUE(appointments);
    ASSERT_TRUE(CRMClient::waitFor([&] { return appointments->list()->cardFor("c-1") != nullptr; }));
    QTest::mouseDClick(appointments->list()->cardFor("c-1"), Qt::LeftButton, {}, QPoint(6, 6));
    ASSERT_TRUE(CRMClient::waitFor([&] { return c.openSheets().size() == 1; }));
    EXPECT_EQ(c.openSheets().first()->model().record().id, "c-1");
    EXPECT_EQ(c.openSheets().first()->model().record().name, "Acme Roofing");
}

TEST(ApplicationCRM, TheBoardByKeyboardInTheSmallestWindow) {
    CRMService service;
    CRMClient c(QJsonArray{"Home", "CRM"}, [&](PlazaLoopbackServer& s) { service.install(s); });
    ASSERT_TRUE(c.signedIn());
    c.window()->resize(1000, 600);
    ASSERT_TRUE(CRMClient::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();
    NativeCRMBoardsView* boards = nullptr;
    ASSERT_TRUE(CRMClient::waitFor([&] {
        boards = c.window()->findChild<NativeCRMBoardsView*>();
        return boards && boards->isVisible() && boards->model().loaded() && boards->column("Inbound") &&
               boards->column("Inbound")->list()->cardFor("c-1");
    }));
    QApplication::processEvents();
    // The page takes the keyboard on its first control.
    EXPECT_EQ(QApplication::focusWidget(), boards->searchField());

    const auto stops = plazaFocusWalk(c.window(), 6);
    const QStringList names = plazaFocusNames(stops);
    EXPECT_THAT(plazaHiddenStops(stops), ::testing::IsEmpty()) << names.join(" | ").toStdString();
    EXPECT_EQ(names.mid(0, 3), (QStringList{"Refresh", "Lead set: Inbound", "Acme Roofing"})) << names.join(" | ").toStdString();
    // The Lead Generation board's other columns follow, one stop each, and then the keyboard
    // leaves the page.
    EXPECT_EQ(names.value(3), QStringLiteral("Birch Dental")) << names.join(" | ").toStdString();  // In contact
    EXPECT_EQ(names.value(4), QStringLiteral("No contact, 0 cards"));
    EXPECT_EQ(names.value(5), QStringLiteral("Messaged, 0 cards"));

    EXPECT_THAT(plazaOverlappingChildren(boards).join(" | ").toStdString(), ::testing::IsEmpty());
    EXPECT_THAT(plazaClippedTexts(boards).join(" | ").toStdString(), ::testing::IsEmpty());
}
