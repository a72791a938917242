// Reference pictures of Follow up, the dialer and the calendar, in light and dark, from fixed
// replies (the sandbox's data moves with the date) under a fixed clock in UTC.
#include "work_plan/schedule_view.h"
#include "work_plan/work_plan_view.h"

#include "plan/booking_links.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"
#include "work_plan/plan_list.h"

#include <QJsonDocument>
#include <QSettings>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

namespace {

// Text that fails to parse, or whose top level is not an object, yields an empty object and no
// error, so a typo in a fixture shows up as a reply with no fields.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

const char* kViewer = R"({"id":"u-1","name":"Maren Halvorn","is_admin":true,"can_approve_posts":true,"can_coach":true,
  "tabs":["Follow up","Our tasks","Call listening","Dialer","Team","Status report"],"more":["Approve posts","Company suggestions"]})";

// The dates are laid out around kShotNow, 2026-03-02 08:00 UTC: rem-1 was due three days earlier,
// cb-7 falls six hours later and rem-2 is 18 days ahead. Timed items carry a UTC instant and
// all-day items a bare date. Moving the clock means moving these too.
const char* kPlan = R"({"person":{"id":"u-1","name":"Maren Halvorn"},"date":"2026-03-02",
  "overdue":[{"id":"rem-1","kind":"reminder","title":"Send Fjordline contract","due":"2026-02-27T09:00:00Z","all_day":false,
              "reminder_id":"r1","detail":"Arne is waiting","label":"Contract"}],
  "today":[{"id":"task:41","kind":"task","title":"Approve March posts","due":"2026-03-02","all_day":true,"version":3,"can_complete":true},
           {"id":"cb-7","kind":"callback","title":"Call back Lysaker Dental","due":"2026-03-02T14:00:00Z","all_day":false,
            "detail":"+1 555 789 2210"}],
  "week":[],
  "upcoming":[{"id":"rem-2","kind":"reminder","title":"Renew domain halvorn.digital","due":"2026-03-20","all_day":true,"reminder_id":"r2"}],
  "people":[{"id":"u-1","name":"Maren Halvorn"},{"id":"u-2","name":"Tobias Lindqvist"}],"can_assign":true})";

const char* kConfig = R"({"calls_active":true,"my_number":"+1 555 700 1000","my_number_enabled":true,"my_cell":"+1 555 700 2000",
  "sales_number":"+1 555 700 3000","texting_active":false,"booking_enabled":true})";

// The summary fields have to agree with the rows by hand: total is 3 for three leads, and
// callbacks_due is 1 for lead-1, the one row with a callback_at. The rows also differ in which
// contact fields are empty.
const char* kLeads = R"({"leads":[
  {"id":"lead-1","name":"Cedar Roofing Co.","board":"Leads","phone":"+1 555 201 1007","email":"info@cedar.example","website":"https://cedar.example",
   "contact":"Dana Hill","city":"Austin","state":"TX","status":"Contacted","follow_up":"","attempts":1,"callback_at":"2026-03-02T15:00:00Z"},
  {"id":"lead-2","name":"Bluebonnet Bakery","board":"Leads","phone":"+1 555 201 1008","email":"","website":"","contact":"",
   "city":"Austin","state":"TX","status":"New","follow_up":"","attempts":0},
  {"id":"lead-3","name":"Riverbend HVAC","board":"Leads","phone":"+1 555 201 1009","email":"","website":"http://riverbend.example",
   "contact":"Sam Ortiz","city":"Round Rock","state":"TX","status":"New","follow_up":"","attempts":0}],
  "total":3,"offset":0,"callbacks_due":1})";

const char* kLead = R"({"id":"lead-1","name":"Cedar Roofing Co.","phones":["+1 555 201 1007"],"phone":"+1 555 201 1007",
  "email":"info@cedar.example","website":"https://cedar.example","contact":"Dana Hill","city":"Austin","state":"TX",
  "status":"Contacted","details":"Wants a quote for the spring campaign.","can_edit":true})";

const char* kStatus = R"({"configured":true,"email":"maren@halvorn.digital","services":{"gmail":true,"calendar":true},
  "email_sending":true,"calendar_writes":true})";

// Both views get this instant as their current time, so it has to stay on the day that kPlan and
// events() are written around.
const QDateTime kShotNow(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc());

QJsonObject events() {
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch();
    };
    const auto event = [](const char* id, const char* title, qint64 start, bool allDay, const char* location,
                          const char* conference) {
        // Every event lasts 1800000 ms, or 30 minutes, so the 9:30 standup ends at 10:00. The
        // all-day e4 gets the same span and differs by its allDay flag.
        QJsonObject e{{"id", id}, {"calendarId", "c1"}, {"source", "google"}, {"title", title}, {"startMs", start},
                      {"endMs", start + 1800000}, {"allDay", allDay}, {"location", location}, {"description", ""},
                      {"readOnly", false}};
        // With nullptr the key is left out altogether, not sent as null or as an empty string.
        if (conference) e.insert("conferenceUrl", conference);
        return e;
    };
    // The four events cover different shapes: a place without a link, a link without a place, an
    // empty title, and an all-day entry three days after the clock's date.
    return QJsonObject{{"events", QJsonArray{event("e1", "Standup", at(2, 9, 30), false, "Room 3", nullptr),
                                             event("e2", "Design review", at(2, 15, 0), false, "", "https://meet.google.com/abc-defg-hij"),
                                             event("e3", "", at(3, 13, 0), false, "", nullptr),
                                             event("e4", "Bergen workshop", at(5, 0, 0), true, "Bergen", nullptr)}},
                       {"timeZone", "UTC"}, {"truncated", false}};
}

// Signs the client in and answers its requests from the constants above. A view holds on to the
// client's api, so a Served must be declared before the view and outlive it.
struct Served {
    PlazaTestClient c;
    Served() {
        c.signIn();
        c.server.setFallback([](const PlazaHttpRequest& r) {
            const QByteArray path = r.path;
            if (path == "/api/team-plan/viewer") return PlazaHttpResponse::json(json(kViewer));
            if (path == "/api/work-plan") return PlazaHttpResponse::json(json(kPlan));
            if (path == "/api/sales/config") return PlazaHttpResponse::json(json(kConfig));
            if (path == "/api/sales/leads") return PlazaHttpResponse::json(json(kLeads));
            // The list path was matched exactly above, so this prefix takes the paths below it.
            // Whatever id is asked for, the reply is lead-1.
            if (path.startsWith("/api/sales/leads/")) return PlazaHttpResponse::json(json(kLead));
            if (path == "/api/google/status") return PlazaHttpResponse::json(json(kStatus));
            // Calendar calls share one path and are told apart by the method in the JSON body. Any
            // method other than calendar.calendars gets the event list, whose calendarId c1
            // matches the calendar returned here.
            if (path == "/api/plaza-mail/rpc") {
                if (r.json().value("method").toString() == "calendar.calendars")
                    return PlazaHttpResponse::json(QJsonObject{
                        {"calendars", QJsonArray{QJsonObject{{"id", "c1"}, {"summary", "Maren"}, {"primary", true},
                                                             {"accessRole", "owner"}, {"selected", true}}}},
                        {"google", true}});
                return PlazaHttpResponse::json(events());
            }
            return PlazaHttpResponse::error(404, "Not found.");
        });
    }
};

// Puts the process in UTC for the life of the object and restores the earlier zone afterwards. The
// tests declare it first, so it is destroyed after the views.
class ZoneUTC {
public:
    ZoneUTC() : m_before(qgetenv("TZ")) {
        qputenv("TZ", "UTC");
        // Makes the C library reread TZ; changing the variable alone need not affect local time
        // conversions already set up.
        tzset();
    }
    ~ZoneUTC() {
        // qgetenv gives an empty array for an unset variable, so empty means removing TZ again.
        if (m_before.isEmpty()) qunsetenv("TZ");
        else qputenv("TZ", m_before);
        tzset();
    }

private:
    QByteArray m_before;
};

TEST(WorkPlanScreens, FollowUpAndDialer) {
    ZoneUTC zone;
    // A default-constructed QLocale is the current default, kept here so that it can be put back
    // after the loop.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const char* tab : {"Follow up", "Dialer"}) {
        // Turns the tab title into the picture's name: "Follow up" becomes work-plan-follow-up.
        const QString name = QStringLiteral("work-plan-") + QString::fromLatin1(tab).toLower().replace(' ', '-');
        // Each run of the callback builds its own server and view, so no state carries over
        // between pictures. The result is a text of failures, empty when the pictures match.
        const QString failures = plaza::test::compareInLightAndDark(QStringLiteral("work_plan"), name, [&] {
            Served served;
            FakeClipboard clipboard;
            NativeWorkPlanView view(served.c.api, {}, [] {}, kShotNow, "u-1", &clipboard, nullptr);
            view.resize(1100, 640);
            view.show();
            // The view starts on Follow up, and its plan must have arrived before the tab is
            // changed or the picture taken.
            EXPECT_TRUE(waitUntil([&] { return view.model().tab() == "Follow up" && view.model().plan(); }));
            if (QLatin1String(tab) == QLatin1String("Dialer")) {
                view.model().setTab("Dialer");
                // The test picks no lead itself; it waits until the model holds a lead's detail,
                // so that the picture includes it.
                EXPECT_TRUE(waitUntil([&] { return view.model().leadDetail().has_value(); }));
            }
            // Runs the event loop a little longer, since the wait above watches the model and not
            // the painting.
            QTest::qWait(20);
            return plaza::test::grab(&view);
        });
        EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    }
    QLocale::setDefault(before);
}

TEST(WorkPlanScreens, Calendar) {
    ZoneUTC zone;
    // The setting holds a name=link pair and is written before the view exists, so it is there
    // from the start.
    QSettings().setValue(QLatin1String(PlazaBookingLinks::settingsKey), "intro=https://calendar.app.google/intro15");
    const QString failures = plaza::test::compareInLightAndDark(QStringLiteral("work_plan"), QStringLiteral("calendar"), [&] {
        Served served;
        FakeClipboard clipboard;
        NativeScheduleView view(served.c.api, nullptr, [] {}, [] { return kShotNow; }, &clipboard, nullptr);
        view.resize(900, 900);
        view.show();
        // Checking loading alone could pass before the first fetch starts, so the events must be
        // there as well.
        EXPECT_TRUE(waitUntil([&] { return !view.model().loading() && !view.model().events().isEmpty(); }));
        QTest::qWait(20);
        return plaza::test::grab(&view);
    });
    // EXPECT lets the test go on after a mismatch, so the setting is still removed below.
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    QSettings().remove(QLatin1String(PlazaBookingLinks::settingsKey));
}

}  // namespace
