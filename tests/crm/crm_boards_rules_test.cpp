// The board rules: boards and columns of rows, follow-up weeks, drops, label matching, lead
// sets, source counts, the truncation note, and the card's detail line and move targets.
#include "crm/crm_boards.h"

#include <gtest/gtest.h>

namespace {

using namespace PlazaCRMBoards;

// The id joins stage and status, so rows that share both share an id: all the source rows built
// further down are "r-leads". A check that needs distinct ids must set them itself. The stage
// label simply repeats the stage.
PlazaRIR360Row row(const QString& stage, std::optional<QString> status = std::nullopt,
                   std::optional<QString> group = std::nullopt) {
    PlazaRIR360Row r;
    // Reads the status before it is moved into the row below; after that move its text can no
    // longer be relied on.
    r.id = QStringLiteral("r-") + stage + status.value_or(QString());
    r.name = "Acme";
    r.stage = stage;
    r.stage_label = stage;
    r.status = std::move(status);
    r.group = std::move(group);
    return r;
}

// The rules take the current time as an argument, so this fixed moment keeps every expected column
// the same on whatever day the tests run.
const QDateTime kNoon(QDate(2025, 1, 1), QTime(12, 0));  // local time

// An empty column name means the row belongs on no board column, as for a won row. "Leads" with a
// capital gets the same answer, so stages match by exact case, while the temperature matches in
// either case.
TEST(CRMBoardsRules, LeadAppointmentAndDealColumns) {
    struct Case {
        PlazaRIR360Row row;
        QString column;
    };
    PlazaRIR360Row hot = row("proposal");
    hot.temperature = "HOT";
    PlazaRIR360Row invoiceHot = row("proposal", "Invoice sent");
    invoiceHot.temperature = "hot";
    // Several rows fit two columns and pin which rule wins: "Emailed, no answer" counts as
    // unanswered rather than messaged, and a hot proposal with an invoice sent stays under the
    // invoice.
    const Case cases[] = {
        {row("contacted", "Left voicemail"), "No contact"},
        {row("contacted", "Texted back"), "Messaged"},
        {row("contacted", "Emailed, no answer"), "No contact"},
        {row("contacted", "Called"), "In contact"},
        {row("contacted", "Called", "Admin"), "Messaged"},  // "admin" holds "dm"
        {row("leads", "No answer"), "Inbound"},
        {row("appointment", "No-show"), "No show"},
        {row("appointment", "Rescheduled"), "Reschedule"},
        {row("appointment", "Still working"), "Working"},
        {row("appointment"), "Appointment"},
        {hot, "Hot"},
        {invoiceHot, "Invoice sent"},
        {row("proposal", "Worksheet"), "Worksheet sent"},
        {row("proposal"), "Working"},
        {row("won"), ""},
        {row("Leads"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(column(c.row, kNoon), c.column) << c.row.stage.toStdString() << " " << c.row.status.value_or("").toStdString();
}

// Calendar dates are counted, not hours: midnight on 8 January is only six and a half days after
// noon on the 1st, yet it is seven dates on and opens week two. Day 27 (the 28th) is still week
// four and day 28 (the 29th) is long-term. Past, absent and unreadable dates all fall into week
// one.
TEST(CRMBoardsRules, FollowUpWeeks) {
    const QList<QPair<std::optional<QString>, QString>> cases{
        {QString("2025-01-07"), "Week one"},  {QString("2025-01-08"), "Week two"},   {QString("2025-01-21"), "Week three"},
        {QString("2025-01-22"), "Week four"}, {QString("2025-01-28"), "Week four"},  {QString("2025-01-29"), "Long-term"},
        {QString("2024-12-01"), "Week one"},  {std::nullopt, "Week one"},            {QString("soon"), "Week one"},
        {QString("2025-1-8"), "Week one"},    {QString("2025-01-08T10:00:00Z"), "Week two"},
        {QString("2025-02-30"), "Week one"},
    };
    for (const auto& [day, expected] : cases) {
        PlazaRIR360Row r = row("follow_up");
        r.next_action_at = day;
        EXPECT_EQ(column(r, kNoon), expected) << day.value_or("(none)").toStdString();
    }
    // Stands outside the loop because the loop's own variable hides the function of this name.
    EXPECT_EQ(day(kNoon), QStringLiteral("2025-01-01"));
}

// Rows of other stages are left out, and a column without rows still takes its place in the
// result, so the positions stay fixed. The "b" row stays ahead of "a": nothing is sorted.
TEST(CRMBoardsRules, ColumnsKeepInputOrderAndEmptyColumns) {
    const QList<PlazaRIR360Row> rows{row("proposal", "b"), row("leads"), row("proposal", "a"), row("won")};
    const auto cols = columns(rows, Board::deal, kNoon);
    ASSERT_EQ(cols.size(), 4);
    EXPECT_EQ(cols[0].name, QStringLiteral("Worksheet sent"));
    EXPECT_TRUE(cols[0].rows.isEmpty());
    ASSERT_EQ(cols[3].rows.size(), 2);
    EXPECT_EQ(cols[3].rows[0].status, QStringLiteral("b"));
    EXPECT_EQ(boardNamed("Deal"), Board::deal);
    EXPECT_FALSE(boardNamed("deal"));
}

// A column that gives no drop yields an empty result. The same column name can mean different
// things per board: "Working" sets a status on appointments but a temperature on deals.
TEST(CRMBoardsRules, Drops) {
    EXPECT_FALSE(drop(Board::deal, "Worksheet sent"));
    EXPECT_FALSE(drop(Board::deal, "Invoice sent"));
    EXPECT_EQ(drop(Board::appointment, "Working"), Drop(ExactStatusDrop{"Working"}));
    EXPECT_EQ(drop(Board::deal, "Working"), Drop(TemperatureDrop{"warm"}));
    EXPECT_EQ(drop(Board::deal, "Hot"), Drop(TemperatureDrop{"hot"}));
    // 35 days lies beyond the 28 where long-term begins, so a card dropped here is sorted back
    // into this same column.
    EXPECT_EQ(drop(Board::followUp, "Long-term"), Drop(FollowUpDrop{35}));
    EXPECT_EQ(drop(Board::leads, "Messaged"), Drop(StatusDrop{"Email sent"}));
    EXPECT_FALSE(drop(Board::leads, "New"));
}

TEST(CRMBoardsRules, LabelMatching) {
    using O = PlazaSalesRecordActions::Option;
    EXPECT_EQ(pickLabel("new lead", {O{"New Lead", std::nullopt}}), QStringLiteral("New Lead"));
    // No label matches, so the first option of the contacted stage is taken; without stages, as in
    // the next check, nothing is picked.
    EXPECT_EQ(pickLabel("Email sent", {O{"New", "leads"}, O{"Reached", "contacted"}}), QStringLiteral("Reached"));
    EXPECT_FALSE(pickLabel("Email sent", {O{"New", std::nullopt}, O{"Reached", std::nullopt}}));
    // A matching label beats the stage, even when another option of that stage is listed earlier.
    EXPECT_EQ(pickLabel("Email sent", {O{"New lead", "leads"}, O{"Contacted", "contacted"}, O{"Email sent", "contacted"}}),
              QStringLiteral("Email sent"));
    // The exact variant has no fallback to the stage, and the hyphen alone is enough to miss.
    EXPECT_FALSE(pickExactLabel("No show", {O{"No-show", "appointment"}}));
    EXPECT_EQ(pickLabel("Won", {O{"Closed", "won"}, O{"Paid", "won"}}), QStringLiteral("Closed"));
}

TEST(CRMBoardsRules, LeadSetsSourcesAndNote) {
    EXPECT_EQ(leadSetOf(QString("Website")), LeadSet::inbound);
    EXPECT_EQ(leadSetOf(QString("cold call")), LeadSet::other);
    EXPECT_EQ(leadSetOf(QString("COLD")), LeadSet::outbound);
    EXPECT_EQ(leadSetOf(std::nullopt), LeadSet::other);
    EXPECT_EQ(leadSetNamed("Outbound"), LeadSet::outbound);
    // A name that does not match by case falls back to inbound rather than to no set.
    EXPECT_EQ(leadSetNamed("outbound"), LeadSet::inbound);

    QList<PlazaRIR360Row> rows;
    for (const char* s : {"website", "website", "ppc", "PPC", "referral"}) {
        PlazaRIR360Row r = row("leads");
        r.source = QString::fromLatin1(s);
        rows.append(r);
    }
    PlazaRIR360Row contacted = row("contacted");
    contacted.source = "referral";
    rows.append(contacted);
    // The contacted row's referral is not counted, since sources are taken from the leads stage
    // here. Spellings differing in case are merged, and the tie at 2 puts PPC first although
    // website came first in the input. The extra parentheses keep the macro from splitting the
    // braces at their commas.
    EXPECT_EQ(sources(rows), (QList<SourceCount>{{"PPC", 2}, {"Website", 2}, {"Referral", 1}}));
    // Qualified because the local list hides the function of the same name.
    EXPECT_EQ(PlazaCRMBoards::rows(rows, LeadSet::other).size(), 2);

    EXPECT_FALSE(truncationNote(false, 500, true));
    EXPECT_EQ(truncationNote(true, 500, false), QStringLiteral("Showing the first 500 \u2014 search to find more"));
    EXPECT_EQ(truncationNote(true, 500, true),
              QStringLiteral("Showing the first 500 matches \u2014 refine the search to narrow it"));
}

TEST(CRMBoardsRules, CardDetailLineAndMoves) {
    PlazaRIR360Row lead = row("leads");
    lead.source = "ppc";
    EXPECT_EQ(detailLine(lead, Board::leads), QStringLiteral("PPC"));
    lead.source = "fax";
    lead.status = "No answer";
    EXPECT_EQ(detailLine(lead, Board::leads), QStringLiteral("Other \u00B7 No answer"));

    PlazaRIR360Row f = row("follow_up");
    EXPECT_EQ(detailLine(f, Board::followUp), QStringLiteral("No follow-up date"));
    f.next_action_at = "2025-03-07T15:00:00Z";
    EXPECT_EQ(detailLine(f, Board::followUp), QStringLiteral("Follow up 2025-03-07"));
    // An empty date is not the same as an absent one: it still gets the prefix, with nothing after
    // it, whereas on an appointment it leaves the line empty.
    f.next_action_at = "";
    EXPECT_EQ(detailLine(f, Board::followUp), QStringLiteral("Follow up "));

    PlazaRIR360Row a = row("appointment");
    a.next_action_at = "";
    EXPECT_EQ(detailLine(a, Board::appointment), QString());

    PlazaRIR360Row d = row("proposal");
    d.value = 12500.4;
    EXPECT_EQ(detailLine(d, Board::deal), QStringLiteral("$12500"));
    // Without an amount the deal's line shows the status instead.
    d.value.reset();
    d.status = "Worksheet sent";
    EXPECT_EQ(detailLine(d, Board::deal), QStringLiteral("Worksheet sent"));

    const auto& deal = moveTargets(Board::deal);
    ASSERT_EQ(deal.size(), 3);
    EXPECT_EQ(deal[0].title, QStringLiteral("Won"));
    EXPECT_EQ(deal[1].title, QStringLiteral("Back to Follow-up"));
    EXPECT_EQ(deal[2].label, QStringLiteral("Not interested"));
}

}  // namespace
