// The portal pane's pure rules: the settings form's change set and problems, each field's
// check, the source rows, and the texts of months, days, times, identifiers and figures (in
// US English and German).
#include "portals/portal_rules.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <limits>

namespace {

// A form without problems, so a problem reported for an edited copy comes from that edit. The
// fields not set here keep their defaults; active starts out true, which is why pausing shows up
// as a change.
PortalSettingsForm validForm() {
    PortalSettingsForm f;
    f.id = QStringLiteral("pa1");
    f.name = QStringLiteral("Acme");
    f.domain = QStringLiteral("acme.example");
    return f;
}

// Keeps a missing text apart from an empty one in a failure message.
QString optText(const std::optional<QString>& t) { return t.value_or(QStringLiteral("<none>")); }

// The locales are passed in by name, so the expected separators do not depend on the machine that
// runs the tests.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kDE(QLocale::German, QLocale::Germany);

}  // namespace

// changes gives two results that are worked out side by side: the fields that differ from the
// saved form, and the first problem. A bad GA4 number therefore still appears among the fields
// while its problem is reported. An unreadable budget is left out of them, since there is no
// number to send. When several fields are wrong the order is fixed: name comes before GA4, GA4
// before Ads, and the form check before the budget.
TEST(PortalSettingsFormRules, ChangeSetAndFirstProblem) {
    const PortalSettingsForm saved = validForm();
    const struct {
        const char* name;
        std::function<void(PortalSettingsForm&)> edit;
        QJsonObject fields;
        const char* problem;  // empty: none
    } cases[] = {
        {"unchanged", [](PortalSettingsForm&) {}, {}, ""},
        {"blanks around the name", [](PortalSettingsForm& f) { f.name = " \tAcme  "; }, {}, ""},
        {"new name trimmed", [](PortalSettingsForm& f) { f.name = "  Acme Co "; }, {{"name", "Acme Co"}}, ""},
        {"budget with dollar and comma", [](PortalSettingsForm& f) { f.budget = "$1,500"; }, {{"ads_monthly_budget", 1500}}, ""},
        {"budget at the top", [](PortalSettingsForm& f) { f.budget = "10000000"; }, {{"ads_monthly_budget", 10000000}}, ""},
        {"budget in dollars and cents", [](PortalSettingsForm& f) { f.budget = "1,500.55"; }, {{"ads_monthly_budget", 1500.55}}, ""},
        // Typed money is read exactly as every money field reads it: never rounded, no exponents.
        {"budget with three decimals", [](PortalSettingsForm& f) { f.budget = "1500.555"; }, {}, "Enter a monthly ads budget in dollars."},
        {"budget as exponent", [](PortalSettingsForm& f) { f.budget = "1e3"; }, {}, "Enter a monthly ads budget in dollars."},
        {"budget with a misplaced comma", [](PortalSettingsForm& f) { f.budget = "1,50"; }, {}, "Enter a monthly ads budget in dollars."},
        {"budget above the top", [](PortalSettingsForm& f) { f.budget = "10000001"; }, {}, "Enter a monthly ads budget in dollars."},
        {"negative budget", [](PortalSettingsForm& f) { f.budget = "-5"; }, {}, "Enter a monthly ads budget in dollars."},
        {"budget with an inner space", [](PortalSettingsForm& f) { f.budget = "1 500"; }, {}, "Enter a monthly ads budget in dollars."},
        {"budget as a word", [](PortalSettingsForm& f) { f.budget = "abc"; }, {}, "Enter a monthly ads budget in dollars."},
        {"budget infinity", [](PortalSettingsForm& f) { f.budget = "inf"; }, {}, "Enter a monthly ads budget in dollars."},
        {"paused", [](PortalSettingsForm& f) { f.active = false; }, {{"active", false}}, ""},
        {"empty name before bad GA4", [](PortalSettingsForm& f) { f.name = "  "; f.ga4 = "12"; }, {{"name", ""}, {"ga4_property", "12"}}, "Name is required."},
        {"GA4 before Ads", [](PortalSettingsForm& f) { f.ga4 = "12"; f.ads = "1"; }, {{"ga4_property", "12"}, {"ads_customer_id", "1"}},
         "GA4 property ID is the number in Admin → Property details."},
        {"Ads keeps its dashes", [](PortalSettingsForm& f) { f.ads = "123-456-7890"; }, {{"ads_customer_id", "123-456-7890"}}, ""},
        {"budget reported last", [](PortalSettingsForm& f) { f.budget = "x"; f.probe = "http://a.example"; }, {{"form_probe_url", "http://a.example"}},
         "Use an https:// URL for the form check."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortalSettingsForm f = saved;
        c.edit(f);
        const auto changes = f.changes(saved);
        EXPECT_EQ(changes.fields, c.fields);
        // No problem is folded into the empty text that the table uses for it.
        EXPECT_EQ(changes.problem.value_or(QString()), QString::fromUtf8(c.problem));
    }

    // A stored problem blocks an unrelated change; clearing a budget sends null.
    PortalSettingsForm bad = saved;
    // A bare domain is neither sc-domain: nor a URL prefix, so the saved form carries this problem
    // before anything is edited.
    bad.gsc = QStringLiteral("acme.example");
    bad.budget = QStringLiteral("200");
    PortalSettingsForm edited = bad;
    edited.domain = QStringLiteral("acme2.example");
    edited.budget = QString();
    const auto changes = edited.changes(bad);
    EXPECT_EQ(changes.problem, QStringLiteral("Use sc-domain:example.com or a URL prefix."));
    // A cleared budget is present with a null value, while an absent key stands for a field that
    // did not change, so the two must stay apart.
    EXPECT_TRUE(changes.fields.value("ads_monthly_budget").isNull());
    EXPECT_TRUE(changes.fields.contains("ads_monthly_budget"));
}

// budgetReason tells apart the mistakes that the form's single budget message covers together. An
// empty result means there is nothing to explain, which holds for a blank field as well as for a
// good amount. The top is checked to the cent: 10000000.01 is refused, while 10000000 passes in
// the table above.
TEST(PortalSettingsFormRules, BudgetReasons) {
    using PlazaPortalFieldRules::budgetReason;
    EXPECT_EQ(budgetReason(" "), QString());
    EXPECT_EQ(budgetReason("$1,500.50"), QString());
    EXPECT_EQ(budgetReason("1500.555"), QStringLiteral("Enter at most two decimals (cents)."));
    EXPECT_EQ(budgetReason("1e3"), QStringLiteral("Enter the amount in digits, as in 1,250.00."));
    EXPECT_EQ(budgetReason("10000000.01"), QStringLiteral("Enter at most $10,000,000 a month."));
    EXPECT_EQ(budgetReason("-5"), QStringLiteral("Enter the amount without a minus sign."));
}

// rebased compares the edited form with base: a field that differs keeps the typed value, and one
// that does not takes the value from fresh. The name was changed on both sides, and the typed one
// wins. The domain was not touched, so acme-moved.example comes in.
TEST(PortalSettingsFormRules, RebasedKeepsOnlyWhatTheUserChanged) {
    const PortalSettingsForm base = validForm();
    PortalSettingsForm edited = base;
    edited.name = QStringLiteral("Acme Typed");
    edited.active = false;
    PortalSettingsForm fresh = base;
    fresh.domain = QStringLiteral("acme-moved.example");
    fresh.name = QStringLiteral("Acme Renamed Elsewhere");
    const PortalSettingsForm out = edited.rebased(base, fresh);
    EXPECT_EQ(out.name, QStringLiteral("Acme Typed"));
    EXPECT_FALSE(out.active);
    EXPECT_EQ(out.domain, QStringLiteral("acme-moved.example"));
    // Another portal's form carries nothing over.
    PortalSettingsForm other = fresh;
    other.id = QStringLiteral("pa2");
    // The ids differ, pa1 against pa2, so the new form comes back whole and even the typed name is
    // dropped.
    EXPECT_EQ(edited.rebased(base, other), other);
}

// The budget makes a round trip: number to text when a form is built from the account, and text to
// number when it is read. Both ways must use the same notation whatever the default locale is, or
// an edit of the name alone would send a different budget along with it.
TEST(PortalSettingsFormRules, SeededBudgetReadsBackInEveryLocale) {
    // Under a comma-decimal locale a budget of 1500.5 must not come back as 15005 dollars.
    const QLocale previous;
    // The default locale is shared by the whole process, so the earlier one is captured before
    // this call and put back at the end.
    QLocale::setDefault(kDE);
    PlazaPortalAccountDetail d;
    d.id = QStringLiteral("pa1");
    d.name = QStringLiteral("Acme");
    d.active = true;
    // The seeded text has neither group separators nor trailing zeros: 1500.0 becomes 1500, not
    // 1,500 or 1500.0.
    for (const auto& [budget, text] : {std::pair{1500.5, "1500.5"}, std::pair{1500.0, "1500"}, std::pair{1234567.25, "1234567.25"}}) {
        d.ads_monthly_budget = budget;
        const PortalSettingsForm seeded(d);
        EXPECT_EQ(seeded.budget, QString::fromUtf8(text));
        // The fractions .5 and .25 are exact in binary, so the doubles can be compared for
        // equality.
        EXPECT_EQ(PlazaPortalFieldRules::budget(seeded.budget)->toDouble(), budget);
        PortalSettingsForm edited = seeded;
        edited.name = QStringLiteral("Acme Co");
        EXPECT_FALSE(edited.changes(seeded).fields.contains("ads_monthly_budget"));
        EXPECT_FALSE(edited.changes(seeded).problem);
    }
    // No budget seeds an empty field, not a zero.
    d.ads_monthly_budget.reset();
    EXPECT_EQ(PortalSettingsForm(d).budget, QString());
    QLocale::setDefault(previous);
}

// Each check returns nothing for an acceptable field and the text to show for a bad one. Blank
// input is acceptable, as the GA4 and GBP rows show.
TEST(PortalFieldRules, EachFieldsCheck) {
    using namespace PlazaPortalFieldRules;
    // The rules differ from field to field. GSC takes http as well as https but wants the prefix
    // in small letters, while the form check takes https only. GA4 allows a leading properties/,
    // and GBP allows slashes at both ends. Figures in another script do not count as digits.
    const struct {
        const char* name;
        std::optional<QString> problem;
        bool ok;
    } cases[] = {
        {"GA4 empty", ga4Problem("  "), true},
        {"GA4 with properties/ and 9 figures", ga4Problem("properties/123456789"), true},
        {"GA4 of 4 figures", ga4Problem("1234"), false},
        {"GA4 of 16 figures", ga4Problem("1234567890123456"), false},
        {"GA4 of other-script digits", ga4Problem(QStringLiteral("١٢٣٤٥٦")), false},
        {"GSC sc-domain", gscProblem("sc-domain:acme.example"), true},
        {"GSC https", gscProblem("https://acme.example/"), true},
        {"GSC http", gscProblem("http://acme.example/"), true},
        {"GSC bare domain", gscProblem("acme.example"), false},
        {"GSC capital prefix", gscProblem("HTTPS://acme.example"), false},
        {"Ads in groups", adsProblem("123-456-7890"), true},
        {"Ads of 9 figures", adsProblem("123-456-789"), false},
        {"probe https", probeProblem("https://acme.example/contact"), true},
        {"probe http", probeProblem("http://acme.example/contact"), false},
        {"GBP slashes at both ends", gbpProblem("/locations/123/"), true},
        {"GBP account and location", gbpProblem("accounts/12/locations/34"), true},
        {"GBP account and number", gbpProblem("accounts/12/34"), true},
        {"GBP blanks only", gbpProblem("   "), true},
        {"GBP letter for account", gbpProblem("accounts/x/locations/34"), false},
        {"GBP 26 figures", gbpProblem("12345678901234567890123456"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(!c.problem, c.ok) << c.name << ": " << optText(c.problem).toStdString();
    EXPECT_EQ(probeProblem("http://a"), QStringLiteral("Use an https:// URL for the form check."));
    EXPECT_EQ(adsProblem("1"), QStringLiteral("Google Ads customer ID has 10 digits."));

    // 1999-12 is a real month but lies before the earliest year taken, and 2026-1 lacks its
    // leading zero. Blanks are not trimmed here, unlike those around the form's name.
    for (const char* good : {"2026-11", "2000-01", "2099-12"}) EXPECT_TRUE(isMonth(good)) << good;
    for (const char* bad : {"2026-13", "2026-1", "1999-12", " 2026-11", "2026-11 ", "2026-00"}) EXPECT_FALSE(isMonth(bad)) << bad;
}

// Four sources go in and two rows come out: gsc is dropped for its none status, and seo has no row
// of its own. The order does not come from the map, which sorts cms before ga4, yet ga4 is the
// first row.
TEST(PortalSourceRows, FixedOrderWithoutNoneOrUnknownKeys) {
    QMap<QString, PlazaPortalSource> sources;
    sources.insert("cms", PlazaPortalSource{"error", "Editor offline", std::nullopt});
    sources.insert("seo", PlazaPortalSource{"connected", "", std::nullopt});
    sources.insert("gsc", PlazaPortalSource{"none", "", std::nullopt});
    sources.insert("ga4", PlazaPortalSource{"ok", "", QStringLiteral("2026-12-01T10:00:00Z")});
    const auto rows = PlazaPortalSourceRow::rows(sources);
    // A shorter list has to end the test here, because indexing past its end is undefined.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (PlazaPortalSourceRow{"ga4", "Google Analytics 4", "ok", "", QStringLiteral("2026-12-01T10:00:00Z")}));
    EXPECT_EQ(rows[1].label, "Website editor");
    EXPECT_TRUE(PlazaPortalSourceRow::rows(std::nullopt).isEmpty());
}

TEST(PortalTexts, MonthsDaysAndTimes) {
    using namespace PlazaPortalText;
    // The first argument is an offset in months. One month back from January crosses into the year
    // before, and one back from 31 March must give February although it has no 31st.
    EXPECT_EQ(month(-1, QDate(2026, 1, 15)), "2025-12");
    EXPECT_EQ(month(0, QDate(2025, 3, 31)), "2025-03");
    EXPECT_EQ(month(-1, QDate(2026, 3, 31)), "2026-02");
    EXPECT_EQ(today(QDate(2026, 3, 7)), "2026-03-07");
    // 2024 is a leap year and 2025 is not, so 29 February shows that the day is checked against
    // the calendar and not only for its shape. The last bad value has full-width figures in its
    // year.
    for (const char* good : {"2025-03-07", "2024-02-29"}) EXPECT_TRUE(isDay(good)) << good;
    for (const char* bad : {"", "07/03/2025", "2025-03", "2025-02-29", "2025-3-7", "2025-03-07 ", "２０２５-03-07"})
        EXPECT_FALSE(isDay(QString::fromUtf8(bad))) << bad;

    // A missing time and an empty one both give the caller's fallback text.
    EXPECT_EQ(when(std::nullopt, "not yet", kUS), "not yet");
    EXPECT_EQ(when(QString(), "not yet", kUS), "not yet");
    // Fractional seconds and offsets are timestamps too (never the raw fallback).
    const QString plain = when(QStringLiteral("2025-03-07T14:05:09Z"), "", kUS);
    // The time is shown in the viewer's zone, so the expected day is worked out through the
    // machine's zone too: 14:05 UTC is already 8 March ten hours further east.
    const QDateTime local = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), QTimeZone::utc()).toLocalTime();
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Mar %1, ").arg(local.date().day()))) << plain.toStdString();
    EXPECT_FALSE(plain.contains("2025"));
    EXPECT_EQ(when(QStringLiteral("2025-03-07T14:05:09.250Z"), "", kUS), plain);
    // 16:05:09 at two hours ahead of UTC is 14:05:09 UTC, the same moment as above.
    EXPECT_EQ(when(QStringLiteral("2025-03-07T16:05:09+02:00"), "", kUS), plain);
    // Without a zone the moment is not known, so nothing is converted: the text is cut after the
    // minutes, and a T between day and time becomes a blank.
    EXPECT_EQ(when(QStringLiteral("2025-03-07 14:05:09"), "", kUS), "2025-03-07 14:05");
    EXPECT_EQ(when(QStringLiteral("2025-03-04T14:05:09"), "", kUS), "2025-03-04 14:05");
}

TEST(PortalTexts, LevelsIdentifiersAndPills) {
    using namespace PlazaPortalText;
    EXPECT_EQ(levelLabel("red"), "Needs attention");
    // Levels are matched by exact case, so Red counts as unknown and gets the neutral tone.
    EXPECT_EQ(levelLabel("Red"), "Health unknown");
    EXPECT_EQ(levelTone(QStringLiteral("Red")), PlazaPillTone::neutral);

    PlazaPortalAccountDetail d;
    d.ga4_property = QString();
    // A property that is present but empty gives an empty text, not a missing one.
    EXPECT_EQ(sourceIdentifier("ga4", d, kUS), QString());
    d.ga4_property = QStringLiteral("123");
    EXPECT_EQ(sourceIdentifier("ga4", d, kUS), "Property 123");
    // Neither a customer number nor a budget is set yet, so there is no identifier. Below, one
    // part stands alone without a dot, and two are joined by one.
    EXPECT_EQ(sourceIdentifier("ads", d, kUS), std::nullopt);
    d.ads_monthly_budget = 1500;
    EXPECT_EQ(sourceIdentifier("ads", d, kUS), "$1,500/month");
    d.ads_customer_id = QStringLiteral("123-456-7890");
    EXPECT_EQ(sourceIdentifier("ads", d, kUS), QStringLiteral("Customer 123-456-7890 · $1,500/month"));
    // QLocale::c() leaves out group separators by default, yet the amount must still read 1,500.
    EXPECT_EQ(sourceIdentifier("ads", d, QLocale::c()), QStringLiteral("Customer 123-456-7890 · $1,500/month"));
    EXPECT_TRUE(sourceIdentifier("ads", d, kDE)->contains(QStringLiteral("1.500")));
    d.ads_monthly_budget.reset();
    EXPECT_EQ(sourceIdentifier("ads", d, kUS), "Customer 123-456-7890");
    // For cms an empty text counts as missing: the host is used when the site id is empty, and the
    // site id when the host is.
    d.cms_site_id = QString();
    d.cms_host = QStringLiteral("cms.acme.example");
    EXPECT_EQ(sourceIdentifier("cms", d, kUS), "cms.acme.example");
    d.cms_site_id = QStringLiteral("site-1");
    d.cms_host = QString();
    EXPECT_EQ(sourceIdentifier("cms", d, kUS), "site-1");
    EXPECT_EQ(sourceIdentifier("seo", d, kUS), std::nullopt);

    // The status connecting is split further by its message: Coming soon: leads gives Coming soon,
    // and Waiting gives Needs setup. The two functions word the same status differently, so
    // needs_access is Needs Access for a source and Needs access for a link.
    const struct {
        PlazaPortalPill pill;
        PlazaPortalPill expected;
    } pills[] = {
        {sourcePill("connected", "x"), {"Live", PlazaPillTone::good}},
        {sourcePill("error", ""), {"Sync problem", PlazaPillTone::bad}},
        {sourcePill("connecting", "Coming soon: leads"), {"Coming soon", PlazaPillTone::warn}},
        {sourcePill("connecting", "Waiting"), {"Needs setup", PlazaPillTone::warn}},
        {sourcePill("needs_access", ""), {"Needs Access", PlazaPillTone::warn}},
        {linkPill("needs_access"), {"Needs access", PlazaPillTone::warn}},
        {linkPill("not_connected"), {"Not set up", PlazaPillTone::neutral}},
        {linkPill("Connected"), {"Connected", PlazaPillTone::neutral}},
        {linkPill("paused"), {"Paused", PlazaPillTone::neutral}},
    };
    for (const auto& p : pills) {
        EXPECT_EQ(p.pill.text, p.expected.text);
        EXPECT_EQ(p.pill.tone, p.expected.tone) << p.pill.text.toStdString();
    }

    PlazaPortalAlert alert;
    alert.severity = QStringLiteral("Critical");
    // Severity is matched by exact case as well: Critical keeps its text but gets the info tone,
    // and only critical in small letters gets the bad one.
    EXPECT_EQ(alertPill(alert), (PlazaPortalPill{"Critical", PlazaPillTone::info}));
    alert.severity = QStringLiteral("critical");
    EXPECT_EQ(alertPill(alert).tone, PlazaPillTone::bad);
    alert.acknowledged_at = QStringLiteral("2026-12-01T00:00:00Z");
    // Acknowledging outranks severity: the alert is still critical, but its tone turns neutral.
    EXPECT_EQ(alertPill(alert).tone, PlazaPillTone::neutral);

    PlazaPortalAccount account;
    account.active = true;
    // An active account whose sources were not set has no pill at all.
    EXPECT_FALSE(accountPill(account));
    account.sources = QMap<QString, PlazaPortalSource>{{"ga4", {"connected", "", {}}}, {"gsc", {"error", "", {}}}, {"ads", {"none", "", {}}}};
    // ads has the status none and is not counted, so two sources remain, and only ga4 of these is
    // connected. The tone changes from info to good once the two numbers are equal.
    EXPECT_EQ(accountPill(account), (PlazaPortalPill{"1/2 live", PlazaPillTone::info}));
    account.sources = QMap<QString, PlazaPortalSource>{{"ga4", {"connected", "", {}}}};
    EXPECT_EQ(accountPill(account), (PlazaPortalPill{"1/1 live", PlazaPillTone::good}));
    account.active = false;
    // Paused outranks the count, although the one source is still connected.
    EXPECT_EQ(accountPill(account), (PlazaPortalPill{"Paused", PlazaPillTone::neutral}));
}

TEST(PortalTexts, FiguresInUSAndGerman) {
    using namespace PlazaPortalText;
    // The fraction is cut off, not rounded: 1234.9 gives 1,234 and not 1,235.
    EXPECT_EQ(trendValue(1234.9, kUS), "1,234");
    EXPECT_EQ(trendValue(1234.9, kDE), "1.234");
    EXPECT_EQ(trendValue(std::numeric_limits<double>::quiet_NaN(), kUS), std::nullopt);
    // 1e19 lies above the largest signed 64-bit integer, about 9.22e18, so it gives no value, as
    // NaN does.
    EXPECT_EQ(trendValue(1e19, kUS), std::nullopt);
    EXPECT_EQ(trendValue(std::nullopt, kUS), std::nullopt);
    // Zero carries a plus sign in both functions. trendChange shows whole percents, while
    // chartChange rounds to one decimal, so -2.46 becomes -2.5.
    EXPECT_EQ(trendChange(0, kUS), "+0%");
    EXPECT_EQ(trendChange(12.4, kUS), "+12%");
    EXPECT_EQ(trendChange(-3.4, kUS), "-3%");
    EXPECT_EQ(chartChange(0, kUS), "+0.0%");
    EXPECT_EQ(chartChange(-2.46, kUS), "-2.5%");
    EXPECT_EQ(chartChange(12.5, kDE), "+12,5%");
    // plainWhole takes no locale and does not group: 1234.0 stays 1234. The fraction is cut off,
    // and infinity gives an empty text.
    EXPECT_EQ(plainWhole(412.7), "412");
    EXPECT_EQ(plainWhole(1234.0), "1234");
    EXPECT_EQ(plainWhole(std::numeric_limits<double>::infinity()), "");

    PlazaPortalHealth::Uptime up;
    EXPECT_EQ(uptimeLine(up, kUS), "");
    up.latency_ms = 182.9;
    EXPECT_EQ(uptimeLine(up, kUS), "182 ms");
    // A latency too large for an integer is left out, so the line is empty again instead of
    // showing a wrong figure.
    up.latency_ms = 1e300;
    EXPECT_EQ(uptimeLine(up, kUS), "");

    // Figures for people never come in scientific notation.
    const struct {
        double value;
        // A reference is enough, since kUS and kDE live as long as the program.
        const QLocale& locale;
        const char* text;
    } figures[] = {
        {20000, kUS, "20,000"},  {1000000, kUS, "1,000,000"}, {30000, kUS, "30,000"}, {3.25, kUS, "3.25"},
        {0.1234, kUS, "0.123"},  {-0.0001, kUS, "0"},         {65.1, kUS, "65.1"},    {12345.5, kDE, "12.345,5"},
    };
    // At most three decimals are kept, so 0.1234 gives 0.123. -0.0001 rounds to zero and must lose
    // its minus sign too, giving 0 and not -0.
    for (const auto& f : figures) EXPECT_EQ(decimal(f.value, f.locale), QString::fromUtf8(f.text)) << f.value;
    EXPECT_EQ(decimal(std::numeric_limits<double>::infinity(), kUS), QString());

    // Empty parts are skipped before joining, so no stray dots appear.
    EXPECT_EQ(joined({"", "a", "", "b"}), "a · b");
    // linkURL takes the schemes that its caller permits, so the same onepassword link passes with
    // vault and fails with open. Permitting https does not let http through.
    const QStringList open = {"https"};
    const QStringList vault = {"https", "onepassword"};
    EXPECT_TRUE(linkURL("https://acme.example/x", open));
    EXPECT_FALSE(linkURL("http://acme.example/x", open));
    EXPECT_FALSE(linkURL("", open));
    EXPECT_TRUE(linkURL("onepassword://view-item?i=1", vault));
    EXPECT_FALSE(linkURL("onepassword://view-item?i=1", open));
    // The scheme decides, not the host name, however close that comes to a permitted scheme.
    EXPECT_FALSE(linkURL("http://1password.example/x", vault));

    // The header's website link goes to the domain as stored, or nowhere.
    EXPECT_EQ(siteURL("acme.example"), QUrl("https://acme.example"));
    EXPECT_TRUE(siteURL("Acme.Example"));
    for (const char* smuggled : {"acme.example@other.example", "acme.example:8443", "acme.example/shop", "acme.example?x=1",
                                 "acme.example#top", "", " acme.example"})
        EXPECT_FALSE(siteURL(QString::fromUtf8(smuggled))) << smuggled;
}
