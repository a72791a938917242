// The customer profile's facts: month labels, portal, health, reports, reach, fields and addresses.
#include "customer_record/customer_profile.h"

#include <gtest/gtest.h>

namespace {

using namespace PlazaCustomerProfile;
using PlazaProductBoards::ClientRow;

TEST(CustomerProfile, MonthLabel) {
    // Text that does not read as a year and a month comes back unchanged: month 13 or 00, a slash,
    // a name, or digits outside ASCII. A trailing day is ignored, the doubled dash in "2025--03"
    // does no harm, and the year prints as a number, so "0099" becomes 99.
    const QList<QPair<QString, QString>> cases{
        {"2025-03", "March 2025"},   {"2025-12-31", "December 2025"}, {"0099-03", "March 99"},
        {"+2025-03", "March 2025"},  {"2025-13", "2025-13"},           {"2025-00", "2025-00"},
        {"2025/03", "2025/03"},      {"March", "March"},               {"", ""},
        {"3-2025", "3-2025"},        {"2025--03", "March 2025"},       {"x-2025-03", "March 2025"},
        {"2025-٠٣", "2025-٠٣"},
    };
    for (const auto& [id, label] : cases) EXPECT_EQ(monthLabel(id), label) << id.toStdString();
}

// A null item stands for a portal that is tied to no item and can be found by name only.
PlazaPortalAccount account(const QString& id, std::optional<QString> item, const QString& name) {
    PlazaPortalAccount a;
    a.id = id;
    a.item_id = item;
    a.name = name;
    return a;
}

TEST(CustomerProfile, PortalOfClient) {
    const QList<PlazaPortalAccount> accounts{account("p1", std::nullopt, "Acme Dental"),
                                             account("p2", "item-9", "Other"), account("p3", "item-4", "Beta")};
    PlazaSupportClient c;
    c.name = "ACME dental";
    // No account has this item, so the search falls back to the name, which matches whatever the
    // case: "ACME dental" finds "Acme Dental".
    c.item_id = "item-404";
    EXPECT_EQ(portal(c, accounts)->id, "p1");
    c.item_id = "item-9";  // the item match wins over the earlier name match
    EXPECT_EQ(portal(c, accounts)->id, "p2");
    // With neither an item nor a known name to go by, the result is empty rather than some default
    // account.
    c.item_id.reset();
    c.name = "Nobody";
    EXPECT_FALSE(portal(c, accounts));
}

TEST(CustomerProfile, Health) {
    ClientRow bare;
    bare.key = "k";
    const Health h = health(bare, std::nullopt);
    // The missing portal is the only warning among the four items, and it alone is enough to turn
    // the verdict to "Needs attention".
    EXPECT_EQ(h.items, (QList<HealthItem>{{"Portal", "No portal", PlazaTone::warning},
                                          {"Assets", "None tracked", PlazaTone::neutral},
                                          {"Satisfaction", "Not rated", PlazaTone::neutral},
                                          {"Late tasks", "None", PlazaTone::success}}));
    EXPECT_EQ(h.label, "Needs attention");
    EXPECT_TRUE(h.reasons.isEmpty());

    // Portal active and 3 of 3 assets connected: nothing here lowers the verdict, so each case
    // below depends only on its late tasks and level.
    ClientRow live = bare;
    live.portalDomain = "acme.example";
    live.portalActive = true;
    live.assetsConnected = 3;
    live.assetsTotal = 3;
    PlazaPortalHealth green;
    green.level = "GREEN";
    green.reasons = QList<QString>{"Traffic steady"};

    struct Case {
        const char* name;
        qint64 late;
        const char* level;
        const char* verdict;
        PlazaTone tone;
    };
    // The worse of the two inputs decides: one late task under a green level already needs
    // attention, and three put the client at risk. Levels compare in any case, and amber and
    // yellow count alike. They are not trimmed, so "red " with its blank is no known level and
    // leaves the verdict at "Healthy".
    const Case cases[] = {
        {"healthy", 0, "GREEN", "Healthy", PlazaTone::success},
        {"three late", 3, "green", "At risk", PlazaTone::destructive},
        {"one late", 1, "green", "Needs attention", PlazaTone::warning},
        {"amber", 0, "Amber", "Needs attention", PlazaTone::warning},
        {"yellow", 0, "yellow", "Needs attention", PlazaTone::warning},
        {"red", 0, "red", "At risk", PlazaTone::destructive},
        {"red with a blank", 0, "red ", "Healthy", PlazaTone::success},
    };
    for (const Case& c : cases) {
        ClientRow row = live;
        row.lateTasks = c.late;
        PlazaPortalHealth p = green;
        p.level = QString::fromUtf8(c.level);
        const Health result = health(row, p);
        EXPECT_EQ(result.label, c.verdict) << c.name;
        EXPECT_EQ(result.tone, c.tone) << c.name;
        // The reasons are passed through as they came, whatever the verdict.
        EXPECT_EQ(result.reasons, QStringList{"Traffic steady"});
    }
    ClientRow partly = live;
    partly.assetsConnected.reset();  // counts as 0 for the tone, but the summary needs both counts
    EXPECT_EQ(health(partly, green).items[1].value, "None tracked");
    partly.assetsConnected = 1;
    // A portal with a domain but no active flag reads "Paused"; "No portal" is kept for a client
    // without a domain, as in the bare row above.
    partly.portalActive.reset();
    partly.lateTasks = 2;
    const Health warn = health(partly, green);
    EXPECT_EQ(warn.items[0], (HealthItem{"Portal", "Paused", PlazaTone::warning}));
    EXPECT_EQ(warn.items[1], (HealthItem{"Assets", "1 of 3 connected", PlazaTone::warning}));
    // Two late tasks already give this item the destructive tone.
    EXPECT_EQ(warn.items[3], (HealthItem{"Late tasks", "2 late", PlazaTone::destructive}));
}

TEST(CustomerProfile, ReportsNewestFirstStable) {
    auto summary = [](const QString& id, const QString& month) {
        PlazaPortalReportSummary s;
        s.id = id;
        s.month = month;
        return s;
    };
    // "b" and "d" share March 2025 and must keep their order of input, which a sort that is not
    // stable could swap. Months order across years, so December 2024 comes last.
    const auto r = reports({summary("a", "2025-01"), summary("b", "2025-03"), summary("c", "2024-12"),
                            summary("d", "2025-03")});
    // Joining id and label lets one comparison check both the order and the month text.
    QStringList order;
    for (const auto& x : r) order << x.id + ":" + x.label;
    EXPECT_EQ(order, (QStringList{"b:March 2025", "d:March 2025", "a:January 2025", "c:December 2024"}));
}

// The primary mark is an optional number: the tests pass 1 for the primary contact, and 0 or
// nothing for the others.
PlazaCRMContact contact(std::optional<QString> phone, std::optional<QString> email, std::optional<qint64> primary) {
    PlazaCRMContact c;
    c.name = "x";
    c.phone = phone;
    c.email = email;
    c.is_primary = primary;
    return c;
}

TEST(CustomerProfile, Reach) {
    PlazaRIR360Profile::Client client;
    client.phone = "5125550100";
    client.email = "Front@Acme.example";
    const QList<PlazaCRMContact> contacts{
        contact("512.555.0100", " front@acme.example\t", std::nullopt),
        contact("(512) 555-0100", "ada@acme.example", 1),
        contact("ext. only", "no-at-sign", 0),
        contact(std::nullopt, "ADA@acme.example  ", std::nullopt),
    };
    const Reach r = reach(contacts, client);
    EXPECT_EQ(r.phones, QStringList{"(512) 555-0100"});  // the primary contact's text
    // The primary contact's address leads, although the client's own and the first contact's come
    // earlier in the input.
    EXPECT_EQ(r.emails, (QStringList{"ada@acme.example", "front@acme.example"}));
    EXPECT_EQ(reach({}, std::nullopt), Reach{});
}

TEST(CustomerProfile, RecordFieldsAndEmails) {
    PlazaRIR360Profile::Field blank, zero;
    blank.value = " \t ";
    zero.value = "0";
    zero.id = "z";
    // Only white space counts as blank; "0" is a real value and must stay.
    const auto kept = recordFields(QList<PlazaRIR360Profile::Field>{blank, zero});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].id, "z");
    EXPECT_TRUE(recordFields(std::nullopt).isEmpty());

    // Commas, semicolons and runs of blanks all separate, and a piece that is no address, here
    // "word", is skipped.
    EXPECT_EQ(emails("a@x.com,b@y.org;c@z.net  word"), (QStringList{"a@x.com", "b@y.org", "c@z.net"}));
    // Line breaks and other white space separate; a piece with a control character is dropped,
    // so no address carrying a line break reaches a recipient or attendee list.
    EXPECT_EQ(emails("a@x.com\nb@y.org\r\nc@z.net"), (QStringList{"a@x.com", "b@y.org", "c@z.net"}));
    // The line separator U+2028 and the no-break space U+00A0 split the text just as plain blanks
    // do.
    EXPECT_EQ(emails(QString::fromUtf8("a@x.com\u2028b@y.org\u00a0c@z.net")), (QStringList{"a@x.com", "b@y.org", "c@z.net"}));
    // The bell character and the invisible mark U+200E each cost the whole piece they stand in;
    // they are not stripped to rescue the address. The good address between them is still read.
    EXPECT_EQ(emails(QStringLiteral("bad@x\u0007.com good@y.org z\u200e@q.org")), QStringList{"good@y.org"});
    // Case is kept, and two spellings that differ only in case both stay.
    EXPECT_EQ(emails("\ta@x.com\t, A@x.com"), (QStringList{"a@x.com", "A@x.com"}));
    // A host without a dot does not count as an address.
    EXPECT_TRUE(emails("someone@localhost").isEmpty());
    EXPECT_TRUE(emails("no address here").isEmpty());
    EXPECT_TRUE(emails("").isEmpty());
}

}  // namespace
