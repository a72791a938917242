// The stored booking links: reading the "key=link" text and saving one link into it.
#include "plan/booking_links.h"

#include <gtest/gtest.h>

using Links = QMap<QString, QString>;

TEST(BookingLinks, Parse) {
    struct Case {
        const char* stored;
        Links links;
    };
    for (const Case& c : {
             Case{"", {}},
             Case{"\n\n", {}},
             Case{"intro=https://a.example", {{"intro", "https://a.example"}}},
             // The later line of a key wins; blank lines are skipped.
             Case{"intro=https://a.example\n\nintro=https://b.example", {{"intro", "https://b.example"}}},
             // A key alone, or a key with nothing after its "=", yields nothing.
             Case{"intro\nestimate=\nconsult=https://c.example", {{"consult", "https://c.example"}}},
             // Two "=": the link begins with "="; leading "=" are skipped.
             Case{"intro==x\n==estimate=https://e.example?a=b", {{"intro", "=x"}, {"estimate", "https://e.example?a=b"}}},
             // Nothing is trimmed: a blank before the key makes another key.
             Case{" intro= https://a.example ", {{" intro", " https://a.example "}}},
             Case{"other=https://o.example", {{"other", "https://o.example"}}},
         })
        EXPECT_EQ(PlazaBookingLinks::parse(QString::fromUtf8(c.stored)), c.links) << c.stored;
}

TEST(BookingLinks, Saving) {
    struct Case {
        const char* link;
        const char* key;
        const char* stored;
        std::optional<QString> result;
    };
    const std::optional<QString> refused;
    for (const Case& c : {
             Case{"  https://cal.example/intro \n", "intro", "", QString("intro=https://cal.example/intro")},
             Case{"HTTPS://Cal.example/x", "intro", "", QString("intro=HTTPS://Cal.example/x")},
             // Sorted by the whole line, no trailing line feed; another key survives in its place.
             Case{"https://i.example", "intro", "consult=https://c.example\nzeta=https://z.example\nestimate=https://e.example",
                  QString("consult=https://c.example\nestimate=https://e.example\nintro=https://i.example\nzeta=https://z.example")},
             // Duplicates collapse to the last line and malformed lines disappear.
             Case{"https://c.example", "consult", "intro=https://1.example\nbroken\nintro=https://2.example",
                  QString("consult=https://c.example\nintro=https://2.example")},
             // An empty or blank link clears the key; clearing a missing key still normalises.
             Case{"   ", "intro", "intro=https://a.example\nestimate=https://e.example", QString("estimate=https://e.example")},
             Case{"", "consult", "broken\nintro=https://a.example", QString("intro=https://a.example")},
             Case{"", "intro", "intro=https://a.example", QString("")},
             // Refused: not https, no scheme, no host, a line feed inside.
             Case{"http://a.example", "intro", "intro=https://keep.example", refused},
             Case{"cal.example/x", "intro", "", refused},
             Case{"https://", "intro", "", refused},
             Case{"https://a.example/x\ny", "intro", "", refused},
         }) {
        EXPECT_EQ(PlazaBookingLinks::saving(QString::fromUtf8(c.link), QString::fromUtf8(c.key), QString::fromUtf8(c.stored)),
                  c.result)
            << c.link << " / " << c.stored;
    }
    // Code point order, not UTF-16 order: U+FF5E sorts before U+1F600 (whose surrogates are lower).
    const auto text = PlazaBookingLinks::saving("https://a.example", QString::fromUtf8("\U0001F600"),
                                                QString::fromUtf8("\uFF5E=https://b.example"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith(QString::fromUtf8("\uFF5E="))) << text->toStdString();
}
