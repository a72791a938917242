// The link and day helpers the profile and the product boards read.
#include "plan/schedule_text.h"
#include "support/support_task_query.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(safeLink(QString(" HTTPS://meet.example/x \n")), QUrl("HTTPS://meet.example/x"));
    for (const char* bad : {"", " ", "http://a.example", "mailto:a@b.example", "https://"})
        EXPECT_EQ(safeLink(QString(bad)), std::nullopt) << bad;
    EXPECT_EQ(safeLink(std::nullopt), std::nullopt);
    EXPECT_EQ(linkHost("https://WWW.www.Zoom.us/j/1"), QStringLiteral("www.zoom.us"));
    EXPECT_EQ(linkHost("HTTPS://zoom.us"), std::nullopt);
    EXPECT_EQ(linkHost(" https://zoom.us"), std::nullopt);
}

TEST(SupportTaskQuery, AddDays) {
    using PlazaSupportTaskQuery::addDays;
    struct Case {
        const char* day;
        qint64 days;
        const char* expected;
    };
    for (const Case c : {Case{"2026-12-31", 1, "2027-01-01"}, Case{"2024-02-28", 1, "2024-02-29"}, Case{"2026-03-01", -1, "2026-02-28"},
                         Case{"2026-1-5", 0, "2026-01-05"}, Case{"2026-02-30", 1, "2026-02-30"}, Case{"2026-12", 1, "2026-12"},
                         Case{"2026-12-01-02", 1, "2026-12-01-02"}, Case{"2026-xx-01", 1, "2026-xx-01"}, Case{"", 3, ""},
                         Case{"2026- 1-01", 1, "2026- 1-01"}})
        EXPECT_EQ(addDays(QString::fromLatin1(c.day), c.days), QString::fromLatin1(c.expected)) << c.day;
}
