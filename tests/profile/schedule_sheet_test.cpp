// The profile's meeting sheet against the loopback service: the proposed times, the calendars
// it offers and picks, the end following the start, when Create is offered, the params it sends,
// and one idempotency key per presentation across failed, lost and successful creates.
#include "profile/schedule_sheet.h"

#include "api/calendar.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using ScheduleModel = PlazaProfileScheduleModel;

QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

QJsonObject calendar(const char* id, const char* role, bool primary = false) {
    return QJsonObject{{"id", id}, {"summary", QStringLiteral("Calendar %1").arg(id)}, {"primary", primary},
                       {"accessRole", role}, {"selected", true}};
}

TEST(ScheduleSheet, NextHour) {
    struct Case {
        const char* now;
        const char* expected;
    };
    for (const Case& c : {Case{"2026-12-17T09:05:00", "2026-12-17T10:00:00"}, Case{"2026-12-17T10:00:00", "2026-12-17T11:00:00"},
                          Case{"2026-12-17T14:23:59", "2026-12-17T15:00:00"}, Case{"2026-12-31T23:40:00", "2027-01-01T00:00:00"}})
        EXPECT_EQ(ScheduleModel::nextHour(at(c.now)), at(c.expected)) << c.now;
}

class ScheduleSheetModel : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    int signedOut = 0;
    QJsonArray calendars{calendar("r", "reader", true), calendar("w", "writer"), calendar("o", "owner")};
    QList<QJsonObject> creates;
    std::function<PlazaHttpResponse(const QJsonObject&)> onCreate;

    void SetUp() override {
        client.signIn();
        server.route("POST", "/api/plaza-mail/rpc", [this](const PlazaHttpRequest& r) {
            const QJsonObject call = QJsonDocument::fromJson(r.body).object();
            const QJsonObject params = call.value("params").toObject();
            if (call.value("method") == "calendar.calendars")
                return PlazaHttpResponse::json(QJsonObject{{"calendars", calendars}, {"google", true}});
            if (call.value("method") == "calendar.events")
                return PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray()}, {"timeZone", "UTC"}, {"truncated", false}});
            creates << params;
            if (onCreate) return onCreate(params);
            return PlazaHttpResponse::json(QJsonObject{
                {"event", QJsonObject{{"id", "e1"}, {"calendarId", params.value("calendarId")}, {"source", "google"},
                                      {"title", params.value("title")}, {"startMs", params.value("startMs")},
                                      {"endMs", params.value("endMs")}, {"allDay", false}, {"location", ""},
                                      {"description", ""}, {"readOnly", false}}}});
        });
    }

    std::unique_ptr<ScheduleModel> open(QList<QString> guests = {"ada@acme.example", "bo@acme.example"}) {
        ScheduleModel::Inputs in;
        in.clientName = QStringLiteral("Acme");
        in.guests = std::move(guests);
        in.signedOut = [this] { ++signedOut; };
        in.now = [] { return at("2026-12-17T09:05:00"); };
        auto model = std::make_unique<ScheduleModel>(client.api, std::move(in));
        runTask(model->open());
        return model;
    }
};

TEST_F(ScheduleSheetModel, OpensWithTheClientAndAWritableCalendar) {
    auto model = open();
    EXPECT_EQ(model->title(), QStringLiteral("Meeting with Acme"));
    EXPECT_EQ(model->invitees(), QStringLiteral("ada@acme.example"));
    EXPECT_EQ(model->start(), at("2026-12-17T10:00:00"));
    EXPECT_EQ(model->end(), at("2026-12-17T10:30:00"));
    // The primary calendar is only readable: the first writable one is chosen.
    ASSERT_EQ(model->calendars().size(), 2);
    EXPECT_EQ(model->calendarID(), QStringLiteral("w"));
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_TRUE(model->canCreate());
    EXPECT_EQ(model->key().size(), 36);
    EXPECT_EQ(model->key(), model->key().toUpper());

    calendars = {calendar("w", "writer"), calendar("p", "owner", true)};
    EXPECT_EQ(open()->calendarID(), QStringLiteral("p"));

    calendars = {calendar("r", "reader", true)};
    auto none = open({});
    EXPECT_TRUE(none->invitees().isEmpty());
    EXPECT_TRUE(none->calendars().isEmpty());
    EXPECT_EQ(none->error(), QStringLiteral("Connect Google Calendar in Calendar to schedule from Plaza."));
    EXPECT_FALSE(none->canCreate());
}

TEST_F(ScheduleSheetModel, TheEndFollowsTheStartAndCreateNeedsAWholeEvent) {
    auto model = open();
    model->setStart(at("2026-12-17T11:15:00"));
    EXPECT_EQ(model->end(), at("2026-12-17T11:45:00"));
    model->setEnd(at("2026-12-17T12:00:00"));
    model->setStart(at("2026-12-17T11:30:00"));
    EXPECT_EQ(model->end(), at("2026-12-17T12:15:00"));

    model->setEnd(model->start());
    EXPECT_FALSE(model->canCreate());
    model->setEnd(model->start().addSecs(60));
    EXPECT_TRUE(model->canCreate());
    model->setTitle(QStringLiteral(" \t "));
    EXPECT_FALSE(model->canCreate());
    runTask(model->create());
    EXPECT_TRUE(creates.isEmpty());
}

TEST_F(ScheduleSheetModel, SendsTheEventAndOneKeyPerPresentation) {
    auto model = open();
    model->setTitle(QStringLiteral("  Kick-off\t"));
    model->setInvitees(QStringLiteral("ada@acme.example, not an address"));
    model->setMeet(false);

    // A refusal, then an answer that never comes, then a success: one key throughout.
    onCreate = [](const QJsonObject&) { return PlazaHttpResponse::error(422, "Google Calendar is not answering."); };
    runTask(model->create());
    EXPECT_EQ(model->error(), QStringLiteral("Google Calendar is not answering."));
    EXPECT_FALSE(model->busy());
    onCreate = [](const QJsonObject&) {
        PlazaHttpResponse reply = PlazaHttpResponse::json(QJsonObject());
        reply.dropConnection = true;
        return reply;
    };
    runTask(model->create());
    // The calendar, read at once, does not hold it: it may go out again, under the same key.
    EXPECT_EQ(model->error(), QStringLiteral("The meeting was not created. You can create it now.")) << model->error().toStdString();
    EXPECT_FALSE(model->created());
    EXPECT_TRUE(model->canCreate());
    onCreate = nullptr;
    runTask(model->create());
    EXPECT_TRUE(model->created());
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_FALSE(model->canCreate());

    ASSERT_EQ(creates.size(), 3);
    const QJsonObject expected{{"title", "Kick-off"},
                               {"startMs", at("2026-12-17T10:00:00").toSecsSinceEpoch() * 1000},
                               {"endMs", at("2026-12-17T10:30:00").toSecsSinceEpoch() * 1000},
                               {"calendarId", "w"},
                               {"timeZone", QString::fromUtf8(QTimeZone::systemTimeZoneId())},
                               {"location", ""},
                               {"description", ""},
                               {"attendees", QJsonArray{QJsonObject{{"email", "ada@acme.example"}}}},
                               {"addMeet", false},
                               {"sendUpdates", "all"},
                               {"idempotencyKey", model->key()}};
    for (const auto& sent : creates) EXPECT_EQ(sent, expected);

    // A new presentation is a new event: a new key, and no guests means no invitations.
    creates.clear();
    auto again = open({});
    runTask(again->create());
    ASSERT_EQ(creates.size(), 1);
    EXPECT_NE(creates.first().value("idempotencyKey").toString(), model->key());
    EXPECT_EQ(creates.first().value("attendees"), QJsonArray());
    EXPECT_EQ(creates.first().value("sendUpdates"), QStringLiteral("none"));
    EXPECT_EQ(creates.first().value("addMeet"), true);
}

TEST_F(ScheduleSheetModel, LostSessionSignsOutWithoutAMessage) {
    onCreate = [](const QJsonObject&) { return PlazaHttpResponse::error(401, "Signed out."); };
    auto model = open();
    runTask(model->create());
    EXPECT_EQ(signedOut, 1);
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_FALSE(model->busy());
}

// Against the sandbox: the meeting gets a video link, and the same key sent again is the same
// event, not a second one in the calendar.
TEST(ScheduleSheetSandbox, ARepeatedCreateIsTheSameEvent) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    ScheduleModel::Inputs in;
    in.clientName = QStringLiteral("Bright Dental");
    ScheduleModel model(client.api, std::move(in));
    runTask(model.open());
    ASSERT_TRUE(model.canCreate()) << model.error().toStdString();
    const auto first = runTask(mailRPC<PlazaCalendarCreated>(client.api, "calendar.create", model.createParams()));
    const auto again = runTask(mailRPC<PlazaCalendarCreated>(client.api, "calendar.create", model.createParams()));
    EXPECT_EQ(again.event.id, first.event.id);
    ASSERT_TRUE(first.event.conferenceUrl);
    EXPECT_TRUE(first.event.conferenceUrl->startsWith("https://meet.google.com/"));
    const auto events = runTask(calendarEvents(client.api, model.start().addSecs(-60), model.end().addSecs(60), {model.calendarID()}));
    int made = 0;
    for (const auto& e : events.events) made += e.title == QLatin1String("Meeting with Bright Dental");
    EXPECT_EQ(made, 1);
}

// The service makes the meeting and its answer is lost. The calendar read at once shows it: made.
// When that read is lost too, the meeting is held: a sheet shown again for the client reads the
// calendar and finds it made; in the same sheet, with the time moved meanwhile, Create reads the
// calendar first (nothing goes out while it cannot be read), finds the first meeting and says so
// instead of "created", and books the moved one only when pressed again.
TEST(ScheduleSheetSandbox, AMovedMeetingAfterALostAnswerIsNotTakenForTheFirst) {
    const struct {
        const char* name;
        PlazaLostReply how;
    } forms[] = {{"dropped", PlazaLostReply::drop}, {"502", PlazaLostReply::badGateway},
                 {"unreadable", PlazaLostReply::unreadable}, {"503 with a message", PlazaLostReply::failedWithMessage}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const auto made = [](PlazaTestClient& client, const QDateTime& from) {
            const auto events = runTask(calendarEvents(client.api, from.addDays(-1), from.addDays(2), {QStringLiteral("maren@halvorn.digital")}));
            int n = 0;
            for (const auto& e : events.events) n += e.title == QLatin1String("Meeting with Bright Dental");
            return n;
        };
        ScheduleModel::Inputs in;
        in.clientName = QStringLiteral("Bright Dental");
        in.clientKey = QStringLiteral("c-1008");
        {
            PlazaTestClient client;
            client.signInSandbox("u-1");
            ScheduleModel sheet(client.api, in);
            runTask(sheet.open());
            ASSERT_TRUE(sheet.canCreate()) << sheet.error().toStdString();
            client.server.loseReplies("POST", "/api/plaza-mail/rpc", form.how);
            runTask(sheet.create());
            EXPECT_TRUE(sheet.created()) << sheet.error().toStdString();
            EXPECT_EQ(made(client, sheet.start()), 1);
        }
        PlazaTestClient client;
        client.signInSandbox("u-1");
        auto first = std::make_unique<ScheduleModel>(client.api, in);
        runTask(first->open());
        const QDateTime start = first->start();
        const QString key = first->key();
        client.server.loseReplies("POST", "/api/plaza-mail/rpc", form.how, 2);  // the create's answer and the read's
        runTask(first->create());
        EXPECT_FALSE(first->created());
        EXPECT_EQ(first->error(), ScheduleModel::heldMessage());
        first.reset();
        // Shown again: held under the first key, and the calendar read finds the meeting made.
        {
            ScheduleModel again(client.api, in);
            runTask(again.open());
            EXPECT_EQ(again.key(), key);
            EXPECT_TRUE(again.created()) << again.error().toStdString();
        }
        EXPECT_EQ(made(client, start), 1);

        // The same in one sheet whose time was moved meanwhile.
        ScheduleModel sheet(client.api, in);
        runTask(sheet.open());
        client.server.loseReplies("POST", "/api/plaza-mail/rpc", form.how, 2);
        sheet.setTitle(QStringLiteral("Review with Bright Dental"));
        runTask(sheet.create());
        EXPECT_EQ(sheet.error(), ScheduleModel::heldMessage());
        sheet.setStart(start.addSecs(3600));
        client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "POST", "/api/plaza-mail/rpc");
        runTask(sheet.create());
        EXPECT_EQ(sheet.error(), ScheduleModel::heldMessage()) << "the calendar could not be read";
        runTask(sheet.create());
        EXPECT_FALSE(sheet.created()) << "the first meeting is not this one";
        EXPECT_EQ(sheet.error(), ScheduleModel::madeBeforeMessage());
        runTask(sheet.create());
        EXPECT_TRUE(sheet.created());
        const auto events = runTask(calendarEvents(client.api, start.addDays(-1), start.addDays(2), {QStringLiteral("maren@halvorn.digital")}));
        int reviews = 0;
        for (const auto& e : events.events) reviews += e.title == QLatin1String("Review with Bright Dental");
        EXPECT_EQ(reviews, 2) << "booked when asked again";
    }
    // The same meeting after an answer the service never sent: the calendar shows nothing, and
    // it goes out once under its key.
    PlazaTestClient client;
    client.signInSandbox("u-1");
    ScheduleModel::Inputs in;
    in.clientName = QStringLiteral("Bright Dental");
    ScheduleModel sheet(client.api, in);
    runTask(sheet.open());
    PlazaHttpResponse dropped;
    dropped.dropConnection = true;
    client.server.pushFault(dropped, "POST", "/api/plaza-mail/rpc");
    runTask(sheet.create());
    EXPECT_FALSE(sheet.created());
    runTask(sheet.create());
    EXPECT_TRUE(sheet.created());
    EXPECT_TRUE(sheet.error().isEmpty());
}

}  // namespace
