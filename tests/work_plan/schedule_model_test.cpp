// The calendar page's model against the sandbox under a fixed clock: the connection status,
// the calendars chosen, the seven-day window in the system zone, the newest load winning, and
// the day labels.
#include "work_plan/schedule_model.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

namespace {

const QDateTime kScheduleNow(QDate(2026, 3, 2), QTime(9, 15, 0, 250), QTimeZone::utc());

struct Calendar {
    PlazaTestClient c;
    int signedOut = 0;
    std::unique_ptr<PlazaScheduleModel> model;
    // The clock stands still at `now` (the sandbox's events are days from today).
    QDateTime now;
    explicit Calendar(const QString& user, QDateTime at = QDateTime::currentDateTimeUtc()) : now(std::move(at)) {
        c.signInSandbox(user);
        model = std::make_unique<PlazaScheduleModel>(c.api, nullptr, [this] { ++signedOut; }, [this] { return now; });
    }
    QList<PlazaHttpRequest> rpc(const QString& method) const {
        QList<PlazaHttpRequest> out;
        for (const PlazaHttpRequest& r : c.server.requests())
            if (r.path == "/api/plaza-mail/rpc" && r.json().value("method").toString() == method) out << r;
        return out;
    }
};

TEST(ScheduleModel, ConnectedLoadsTheChosenCalendarsForTheWeek) {
    Calendar cal("u-1");
    EXPECT_TRUE(cal.model->loading());
    runTask(cal.model->load());
    EXPECT_FALSE(cal.model->loading());
    EXPECT_TRUE(cal.model->connected());
    EXPECT_TRUE(cal.model->error().isEmpty()) << cal.model->error().toStdString();
    const QList<PlazaHttpRequest> events = cal.rpc("calendar.events");
    ASSERT_EQ(events.size(), 1);
    const QJsonObject params = events.first().json().value("params").toObject();
    // Selected and not hidden, in the reply's order; the unselected and the hidden are left out.
    EXPECT_EQ(params.value("calendarIds").toArray(), (QJsonArray{"maren@halvorn.digital", "team@halvorn.digital"}));
    EXPECT_EQ(params.value("fromMs").toInteger(), cal.now.toMSecsSinceEpoch());
    EXPECT_EQ(params.value("toMs").toInteger() - params.value("fromMs").toInteger(), 604800000);
    EXPECT_EQ(params.value("timeZone").toString(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    EXPECT_FALSE(cal.model->events().isEmpty());
    // The stand-in service merges the two calendars in order of start, as the service does (the
    // page shows the reply's order).
    QStringList calendars;
    for (qsizetype i = 0; i < cal.model->events().size(); ++i) {
        calendars << cal.model->events().at(i).calendarId;
        if (i > 0) {
            EXPECT_LE(cal.model->events().at(i - 1).startMs, cal.model->events().at(i).startMs) << i;
        }
    }
    EXPECT_TRUE(calendars.contains("team@halvorn.digital"));
    EXPECT_TRUE(calendars.contains("maren@halvorn.digital"));
}

TEST(ScheduleModel, NotConnectedMakesNoCalendarRequest) {
    Calendar cal("u-4");
    runTask(cal.model->load());
    EXPECT_FALSE(cal.model->connected());
    EXPECT_FALSE(cal.model->loading());
    EXPECT_TRUE(cal.rpc("calendar.calendars").isEmpty());
    EXPECT_TRUE(cal.model->error().isEmpty());
}

TEST(ScheduleModel, CalendarChoice) {
    const auto calendar = [](const char* id, bool selected, std::optional<bool> hidden, bool primary = false) {
        return PlazaCalendar{id, id, primary, "owner", std::nullopt, selected, hidden};
    };
    EXPECT_EQ(PlazaScheduleModel::chosen({calendar("a", true, std::nullopt), calendar("b", true, true),
                                          calendar("c", false, false), calendar("p", false, std::nullopt, true),
                                          calendar("d", true, false)}),
              (QList<QString>{"a", "d"}));
}

TEST(ScheduleModel, TheNewestLoadWins) {
    Calendar cal("u-1");
    // The first load's status is slow and says "not connected"; a second load finishes first.
    PlazaHttpResponse slow = PlazaHttpResponse::json(
        QJsonObject{{"configured", true}, {"services", QJsonObject{}}, {"email_sending", false}, {"calendar_writes", false}});
    slow.delayMs = 300;
    cal.c.server.pushFault(slow);
    QCoro::Task<void> first = cal.model->load();
    runTask(cal.model->load());
    ASSERT_TRUE(cal.model->connected());
    waitUntil([] { return false; }, 450);
    EXPECT_TRUE(cal.model->connected()) << "the older status does not replace the newer one";
    EXPECT_FALSE(cal.model->loading());

    // A failing events request shows its message and keeps the rows.
    const qsizetype rows = cal.model->events().size();
    cal.c.server.loseReplies("POST", "/api/plaza-mail/rpc", PlazaLostReply::unreadable, 2);
    runTask(cal.model->load());
    EXPECT_EQ(cal.model->error(), "Quill Plaza returned an unreadable response. Try again.");
    EXPECT_EQ(cal.model->events().size(), rows);
}

TEST(ScheduleModel, DayLabelsFollowTheSystemZone) {
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "America/Los_Angeles");
    tzset();
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // 2026-03-02 09:15 UTC is 01:15 on Monday 2 March in Los Angeles.
    const auto at = [](int day, int hour) {
        PlazaCalendarEvent e;
        e.startMs = QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        return e;
    };
    EXPECT_EQ(PlazaScheduleModel::day(at(2, 20), kScheduleNow, us), "TODAY");
    EXPECT_EQ(PlazaScheduleModel::day(at(3, 7), kScheduleNow, us), "TODAY") << "07:00 UTC is still the 2nd in Los Angeles";
    EXPECT_EQ(PlazaScheduleModel::day(at(3, 9), kScheduleNow, us), "TOMORROW");
    EXPECT_EQ(PlazaScheduleModel::day(at(5, 12), kScheduleNow, us), "THU, MAR 5");
    // The locale's own order and punctuation, not always "weekday, month day".
    struct Case {
        QLocale locale;
        const char* label;
    };
    for (const Case& k : {Case{QLocale(QLocale::German, QLocale::Germany), "DO., 5. MÄRZ"},
                          Case{QLocale(QLocale::English, QLocale::UnitedKingdom), "THU, 5 MAR"},
                          Case{QLocale(QLocale::French, QLocale::France), "JEU. 5 MARS"}})
        EXPECT_EQ(PlazaScheduleModel::day(at(5, 12), kScheduleNow, k.locale), QString::fromUtf8(k.label)) << k.locale.name().toStdString();
    PlazaCalendarEvent allDay = at(4, 8);
    allDay.allDay = true;
    EXPECT_EQ(PlazaScheduleModel::timeText(allDay, us), "All day");
    EXPECT_EQ(PlazaScheduleModel::timeText(at(4, 17), us), "9:00 AM");
    if (before.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", before);
    tzset();
}

}  // namespace
