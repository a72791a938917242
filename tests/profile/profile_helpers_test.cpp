// The link and day helpers the profile and the product boards read.
#include "plan/schedule_text.h"
#include "profile/profile_widgets.h"
#include "support/support_task_query.h"

#include <gtest/gtest.h>

// The input is trimmed and lowercased, then taken as a bare host and given an https scheme.
// Anything beyond a host (a path, port, user, query, fragment, inner space or a scheme of its own)
// gives nullopt rather than a partly used address.
TEST(ScheduleText, WebsiteFromADomain) {
    using PlazaScheduleText::websiteURL;
    EXPECT_EQ(websiteURL(" Acme.Example \n"), QUrl("https://acme.example"));
    EXPECT_EQ(websiteURL("www.acme.example"), QUrl("https://www.acme.example"));
    for (const char* bad : {"", "  ", "acme.example/path", "acme.example:8080", "user@acme.example", "acme.example?x=1",
                            "https://acme.example", "acme example", "acme.example#top"})
        EXPECT_EQ(websiteURL(bad), std::nullopt) << bad;
}

TEST(ScheduleText, SafeLinkAndHost) {
    using namespace PlazaScheduleText;
    // The scheme is matched without regard to case after trimming. QUrl lowercases schemes itself,
    // so the expected value may keep the capitals.
    EXPECT_EQ(safeLink(QString(" HTTPS://meet.example/x \n")), QUrl("HTTPS://meet.example/x"));
    for (const char* bad : {"", " ", "http://a.example", "mailto:a@b.example", "https://"})
        EXPECT_EQ(safeLink(QString(bad)), std::nullopt) << bad;
    EXPECT_EQ(safeLink(std::nullopt), std::nullopt);
    EXPECT_EQ(linkHost("https://WWW.www.Zoom.us/j/1"), QStringLiteral("www.zoom.us"));
    // linkHost is stricter than safeLink: it neither trims nor accepts a scheme in capitals, so
    // callers have to pass text that is already trimmed.
    EXPECT_EQ(linkHost("HTTPS://zoom.us"), std::nullopt);
    EXPECT_EQ(linkHost(" https://zoom.us"), std::nullopt);
}

// The location is tried first and the conference text only when the location is blank after
// trimming. A link becomes its service's name, or its bare host with the "link" symbol when no
// service matches; other text is shown trimmed with the map pin. Two blank inputs give no place at
// all.
TEST(ScheduleText, PlaceLabel) {
    using PlazaScheduleText::Place;
    struct Case {
        const char* location;
        std::optional<QString> conference;
        std::optional<Place> expected;
    };
    const auto place = [](const char* label, const char* symbol) { return Place{label, symbol}; };
    const std::optional<Place> none;
    for (const Case& c : {
             Case{"", std::nullopt, none},
             Case{" \n\t", QString("  "), none},
             // A location wins over any conference link.
             Case{" Room 4 ", QString("https://meet.google.com/abc-defg-hij"), place("Room 4", "mappin.and.ellipse")},
             Case{"", QString("https://us02web.zoom.us/j/123"), place("Zoom", "video")},
             Case{"https://us02web.zoom.us/j/123", std::nullopt, place("Zoom", "video")},
             Case{"", QString(" https://meet.google.com/abc "), place("Google Meet", "video")},
             Case{"https://calendly.com/x", std::nullopt, place("Calendly", "video")},
             Case{"https://teams.microsoft.com/l/1", std::nullopt, place("Microsoft Teams", "video")},
             Case{"https://acme.webex.com/m", std::nullopt, place("Webex", "video")},
             Case{"https://whereby.com/room", std::nullopt, place("Whereby", "video")},
             // Two services in one host: the earlier in the table wins.
             Case{"https://whereby.zoom.us.example", std::nullopt, place("Zoom", "video")},
             Case{"http://www.Acme.example/join", std::nullopt, place("acme.example", "link")},
             Case{"", QString(" dial 555-0100 "), place("dial 555-0100", "mappin.and.ellipse")},
             // Only an exact http(s) prefix is a link.
             Case{"HTTPS://zoom.us/j/1", std::nullopt, place("HTTPS://zoom.us/j/1", "mappin.and.ellipse")},
         })
        EXPECT_EQ(PlazaScheduleText::placeLabel(QString::fromUtf8(c.location), c.conference), c.expected)
            << c.location << " / " << c.conference.value_or("-").toStdString();
}

// Out-of-range months and days roll over instead of failing: 2026-02-30 counts as March 2, so one
// more day gives 2026-03-03, and day 0 of March is February 28. Text that is not three plain
// numbers comes back unchanged, whatever the day count. Adding 0 days still normalises, so
// "2026-1-5" gains its zeros.
TEST(SupportTaskQuery, AddDays) {
    using PlazaSupportTaskQuery::addDays;
    struct Case {
        const char* day;
        qint64 days;
        const char* expected;
    };
    for (const Case c : {Case{"2026-12-31", 1, "2027-01-01"}, Case{"2024-02-28", 1, "2024-02-29"}, Case{"2026-03-01", -1, "2026-02-28"},
                         Case{"2026-1-5", 0, "2026-01-05"}, Case{"2026-02-30", 1, "2026-03-03"}, Case{"2026-13-01", 0, "2027-01-01"},
                         Case{"2026-03-00", 0, "2026-02-28"}, Case{"2026-12", 1, "2026-12"},
                         Case{"2026-12-01-02", 1, "2026-12-01-02"}, Case{"2026-xx-01", 1, "2026-xx-01"}, Case{"", 3, ""},
                         Case{"2026- 1-01", 1, "2026- 1-01"}})
        EXPECT_EQ(addDays(QString::fromLatin1(c.day), c.days), QString::fromLatin1(c.expected)) << c.day;
}

// The quotes tab's money: whole dollars without decimals, anything else with two, from exact
// cents (99.999 is not whole and reads $100.00).
TEST(ProfileMoney, WholeDollarsHaveNoDecimals) {
    // A default-constructed QLocale takes the current default, so this has to be read before
    // setDefault changes it.
    const QLocale before;
    // The expected texts use US grouping and decimal marks, so the default is pinned here whatever
    // the machine's own locale is.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // 0.1 + 0.2 is slightly more than 0.3 as a double; rounded to 30 cents it reads $0.30. A
    // negative amount puts its sign before the dollar sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {{1200, "$1,200"}, {0, "$0"}, {12.5, "$12.50"}, {99.999, "$100.00"}, {0.1 + 0.2, "$0.30"}, {-40, "-$40"}};
    for (const auto& c : cases) EXPECT_EQ(plaza::profile::money(c.value), QString::fromUtf8(c.text)) << c.value;
    // The default locale is shared by the whole process, so later tests would inherit the US one.
    // The loop uses EXPECT_EQ, not ASSERT_EQ, so a failed case still reaches this line.
    QLocale::setDefault(before);
}
