// The CRM's input checks, change sets and proposal prefill.
#include "crm/crm_edit.h"

#include <gtest/gtest.h>

namespace {

using namespace PlazaCRMEdit;

// Blank text, a lone "$" and numbers up to ten million pass. A blank is valid but has no number,
// so a passing validDealValue does not mean that dealValue returns one.
TEST(CRMEdit, DealValueGrammar) {
    // The limit is inclusive and must hold on the typed digits: 10000000.0000000001 becomes
    // exactly 10000000 as a double, so a check on the converted number would let it through.
    // Leading zeros do not count towards the limit, which is why 010000000 passes and 010000001
    // fails. Spaces, tabs and no-break spaces are trimmed at the ends, but a line break is
    // refused.
    const QList<QPair<QString, bool>> cases{
        {"$12,500", true},      {"12500.75", true},     {"10,000,000", true},    {"10000000.00", true},
        {"10000000.01", false}, {"10000000.0000000001", false},                  {"-5", false},
        {" 3 ", true},          {"abc", false},         {"1 000", false},        {"", true},
        {"$", true},            {".5", true},           {"5.", true},            {"1.2.3", false},
        {"1e3", false},         {"0x1p4", false},       {"inf", false},          {"nan", false},
        {"+5", false},          {"\n5", false},         {"00000012", true},      {"010000000", true},
        {"010000001", false},   {QStringLiteral("\u00A05\t"), true},             {QStringLiteral("١٢"), false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(validDealValue(text), valid) << text.toStdString();
    EXPECT_EQ(dealValue("$12,500.75"), 12500.75);
    EXPECT_FALSE(dealValue(""));
    EXPECT_FALSE(dealValue("1e3"));
}

TEST(CRMEdit, OptionalDates) {
    // The calendar is checked as well as the shape: 29 February exists in 2024 but not in 2023,
    // and 2024-1-01 fails because the month needs two digits. A blank passes since the date is
    // optional.
    const QList<QPair<QString, bool>> cases{{"2024-02-29", true}, {"2023-02-29", false}, {"2024-13-01", false},
                                            {"2024-1-01", false},  {"24-01-01", false},   {"  2024-05-01 ", true},
                                            {"", true},            {"   ", true},         {"2024-05-01\n", false}};
    for (const auto& [text, valid] : cases) EXPECT_EQ(validOptionalDate(text), valid) << text.toStdString();
}

TEST(CRMEdit, Tags) {
    // Duplicates are found without regard to case and the first spelling wins, runs of spaces
    // shrink to one, and empty pieces between commas vanish.
    EXPECT_EQ(tags("vip, VIP ,  key   account,,"), (QStringList{"vip", "key account"}));
    QStringList many;
    for (int i = 1; i <= 25; ++i) many << QStringLiteral("t%1").arg(i);
    // Of 25 different tags the first 20 are kept, in typed order.
    EXPECT_EQ(tags(many.join(',')), many.mid(0, 20));
    // A tag of 40 characters is cut to 32 rather than dropped.
    EXPECT_EQ(tags(QString(40, QLatin1Char('a'))), QStringList{QString(32, QLatin1Char('a'))});
    EXPECT_EQ(tags("a\nb,\t"), QStringList{"a b"});
}

TEST(CRMEdit, ValueText) {
    EXPECT_EQ(valueText(std::nullopt), QString());
    // Zero shows as blank, just as a missing value does.
    EXPECT_EQ(valueText(0.0), QString());
    EXPECT_EQ(valueText(1500.0), QStringLiteral("1500"));
    EXPECT_EQ(valueText(1500.5), QStringLiteral("1500.50"));
    // 0.125 is exact in binary, so it is a true tie between 0.12 and 0.13, and the even last digit
    // wins.
    EXPECT_EQ(valueText(0.125), QStringLiteral("0.12"));  // printf's rounding of the binary value
    // 1e20 is beyond a 64-bit integer, so whole amounts cannot be formatted by way of one.
    EXPECT_EQ(valueText(1e20), QStringLiteral("100000000000000000000"));
}

TEST(CRMEdit, TaskAndDetailChanges) {
    PlazaRIR360Profile::Task t;
    t.name = "Call Ada";
    t.due_date = "2025-03-07";
    t.assignee = "Mina";
    // The name and assignee are compared with their outer whitespace removed, so stray blanks
    // alone send no change.
    EXPECT_TRUE(taskChanges(t, "Call Ada ", "2025-03-07", " Mina\n").isEmpty());
    // A change of case counts as a change. The date is compared and sent exactly as given,
    // trailing space included.
    EXPECT_EQ(taskChanges(t, "call ada", "2025-03-07 ", "Theo"),
              (QJsonObject{{"name", "call ada"}, {"due_date", "2025-03-07 "}, {"assignee", "Theo"}}));

    QList<PlazaRIR360Profile::Field> fields(2);
    fields[0].id = "f1";
    fields[0].value = " a ";
    fields[1].id = "f2";
    fields[1].value = "b";
    // Both sides are trimmed before comparing, so f1 is unchanged. f2 is sent trimmed, and zz is
    // dropped because no field has that id.
    EXPECT_EQ(detailChanges(fields, {{"f1", "a"}, {"f2", " c\n"}, {"zz", "x"}}), (QMap<QString, QString>{{"f2", "c"}}));
}

TEST(CRMEdit, EmailFieldNamesAndEventTimes) {
    // Nothing is trimmed here: a leading space fails, and so do three spaces, although an empty
    // text passes.
    const QList<QPair<QString, bool>> emails{{"", true}, {"a@b.co", true}, {" a@b.co", false}, {"a@b", false},
                                             {"a@@b.co", false}, {"   ", false}, {QStringLiteral("a\u00A0b@c.co"), false}};
    for (const auto& [text, valid] : emails) EXPECT_EQ(validEmail(text), valid) << text.toStdString();

    EXPECT_EQ(customFieldNameProblem(" \n"), QStringLiteral("Name the field."));
    EXPECT_EQ(customFieldNameProblem(QString(41, QLatin1Char('x'))), QStringLiteral("Keep the field name under 40 characters."));
    EXPECT_FALSE(customFieldNameProblem(QString(40, QLatin1Char('x'))));
    // "Discard date" and "Bankruptcy" are refused although "card" and "bank" are only parts of
    // longer words, while "Spinner size" below passes even though it contains "pin".
    for (const char* refused : {"PIN code", "Routing number", "Discard date", "Bankruptcy", "Social Security"})
        EXPECT_EQ(customFieldNameProblem(refused),
                  QStringLiteral("Custom fields cannot hold passwords, card or bank details.")) << refused;
    EXPECT_FALSE(customFieldNameProblem("Spinner size"));

    EXPECT_EQ(eventTime("2025-03-07", ""), QStringLiteral("2025-03-07T09:00"));
    EXPECT_EQ(eventTime(" 2025-03-07 ", "14:30 "), QStringLiteral("2025-03-07T14:30"));
    EXPECT_FALSE(eventTime("2025-03-07", "9:30"));
    EXPECT_FALSE(eventTime("2025-03-07", "24:00"));
    // No date and no time gives an empty string, which means no time was set. A time without a
    // date gives no result at all, so callers must tell the two apart.
    EXPECT_EQ(eventTime("", ""), QString());
    EXPECT_FALSE(eventTime("", "10:00"));
    EXPECT_FALSE(eventTime("2025-02-30", "10:00"));
}

TEST(CRMEdit, ProposalPrefill) {
    PlazaRIR360Profile p;
    p.client.id = "c1";
    p.client.name = "Acme";
    p.client.phone = "555-0100";
    p.client.contact = "Front desk";
    p.client.email = "desk@acme.example";
    PlazaCRMContact plain;
    plain.name = "Plain";
    plain.email = "plain@acme.example";
    PlazaCRMContact primaryNoMail;
    primaryNoMail.name = "No mail";
    primaryNoMail.is_primary = 1;
    PlazaCRMContact chosen;
    chosen.name = "Ada";
    chosen.email = "ada@acme.example";
    chosen.is_primary = 1;
    // The order matters: the first contact has an email but is not primary, the second is primary
    // without an email, and only the last is both.
    p.contacts = {plain, primaryNoMail, chosen};
    const PlazaProposalPrefill a(p);
    EXPECT_EQ(a.signer, QStringLiteral("Ada"));
    EXPECT_EQ(a.email, QStringLiteral("ada@acme.example"));
    EXPECT_EQ(a.phone, QStringLiteral("555-0100"));
    EXPECT_EQ(a.website, QString());

    p.contacts = {plain};
    p.client.website = "https://acme.example";
    const PlazaProposalPrefill b(p);
    // A contact that is not primary is passed over even when it is the only one, and the client's
    // own contact name and email fill in.
    EXPECT_EQ(b.signer, QStringLiteral("Front desk"));
    EXPECT_EQ(b.email, QStringLiteral("desk@acme.example"));
    EXPECT_EQ(b.website, QStringLiteral("https://acme.example"));
}

}  // namespace
