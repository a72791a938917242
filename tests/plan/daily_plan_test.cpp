// The time clock's shifts: clocking in and out, the stored JSON form and duration labels.
#include "plan/daily_plan.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

using PlazaDailyPlan::Shift;

namespace {

QDateTime at(int secondsAfterReference)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(secondsAfterReference);
}

QJsonArray parse(const char* json)
{
    return QJsonDocument::fromJson(json).array();
}

}  // namespace

TEST(DailyPlan, ClockInAndOut) {
    using namespace PlazaDailyPlan;
    const QList<Shift> none;
    EXPECT_FALSE(isClockedIn(none));
    EXPECT_EQ(clockOut(none, at(10)), none);

    const QList<Shift> open = clockIn(none, at(100));
    EXPECT_EQ(open, (QList<Shift>{{at(100), std::nullopt}}));
    EXPECT_TRUE(isClockedIn(open));
    EXPECT_EQ(clockIn(open, at(200)), open) << "a second clock-in does nothing";

    const QList<Shift> closed = clockOut(open, at(400));
    EXPECT_EQ(closed, (QList<Shift>{{at(100), at(400)}}));
    EXPECT_FALSE(isClockedIn(closed));
    EXPECT_EQ(clockOut(closed, at(500)), closed);

    // A clock-out before the start closes the shift at its start.
    EXPECT_EQ(clockOut(open, at(50)), (QList<Shift>{{at(100), at(100)}}));

    const QList<Shift> again = clockIn(closed, at(600));
    EXPECT_EQ(again, (QList<Shift>{{at(100), at(400)}, {at(600), std::nullopt}}));
    EXPECT_EQ(open, (QList<Shift>{{at(100), std::nullopt}})) << "the input list is never changed";

    // Only the last shift is examined.
    const QList<Shift> earlierOpen{{at(1), std::nullopt}, {at(2), at(3)}};
    EXPECT_FALSE(isClockedIn(earlierOpen));
    EXPECT_EQ(clockIn(earlierOpen, at(9)).size(), 3);
}

TEST(DailyPlan, JsonRoundTrip) {
    using namespace PlazaDailyPlan;
    // Zero is the reference instant; fractional seconds survive; an open shift has no "end".
    const QList<Shift> shifts{{at(0), at(86400)},
                              {at(3600).addMSecs(250), std::nullopt}};
    const QJsonArray json = toJson(shifts);
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact),
              QByteArray(R"([{"end":86400,"start":0},{"start":3600.25}])"));
    EXPECT_EQ(fromJson(json), shifts);

    // A missing or null "end" is an open shift; other keys are ignored; written back without "end".
    for (const char* text : {R"([{"start":5}])", R"([{"start":5,"end":null,"note":"x"}])"}) {
        const auto read = fromJson(parse(text));
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(*read, (QList<Shift>{{at(5), std::nullopt}})) << text;
        EXPECT_FALSE(toJson(*read).at(0).toObject().contains("end")) << text;
    }
    EXPECT_EQ(fromJson(QJsonArray{}), QList<Shift>{});

    // One bad shift makes the whole list unreadable, including numbers no date-time can hold.
    for (const char* text : {R"([{"end":5}])", R"([{"start":"5"}])", R"([{"start":1},{"start":2,"end":"x"}])",
                             R"([{"start":null}])", R"([3])", R"([{"start":1e300}])", R"([{"start":-1e300,"end":1}])",
                             R"([{"start":1,"end":1e17}])"})
        EXPECT_EQ(fromJson(parse(text)), std::nullopt) << text;
    QJsonObject infinite{{"start", std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(fromJson(QJsonArray{infinite}), std::nullopt);
    QJsonObject notANumber{{"start", 0}, {"end", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_EQ(fromJson(QJsonArray{notANumber}), std::nullopt);
}

TEST(DailyPlan, DurationLabel) {
    struct Case {
        double seconds;
        const char* label;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{0, "0h 00m"}, Case{59.9, "0h 00m"}, Case{60, "0h 01m"}, Case{119.99, "0h 01m"},
                          Case{3599, "0h 59m"}, Case{3600, "1h 00m"}, Case{36000, "10h 00m"},
                          Case{90060, "25h 01m"}, Case{-30, "0h 00m"}, Case{-3600, "0h 00m"},
                          Case{-59.5, "0h 00m"}, Case{1e9, "277777h 46m"},
                          // Beyond what any caller passes: still a label, never undefined behaviour.
                          Case{inf, "0h 00m"}, Case{-inf, "0h 00m"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "0h 00m"}, Case{1e19, "0h 00m"},
                          Case{-1e300, "0h 00m"}})
        EXPECT_EQ(PlazaDailyPlan::durationLabel(c.seconds), QString::fromLatin1(c.label)) << c.seconds;
}
