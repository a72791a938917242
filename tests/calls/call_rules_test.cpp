// The calls records' lenient reading and the call book's rules: number keys, the team/work
// split, recents, favourites, the team and work books, search and the meeting-link test.
#include "calls/call_book.h"
#include "design/avatars.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Callers name only the fields a test looks at. Passing "" for the status or date leaves it empty
// instead of using the default.
PlazaCustomerCall call(const QString& id, const QString& number, const QString& direction = "outbound",
                       const QString& status = "completed", const QString& at = "2026-01-01T00:00:00Z",
                       std::optional<QString> name = std::nullopt) {
    PlazaCustomerCall c;
    c.id = id;
    c.customer_number = number;
    c.direction = direction;
    c.status = status;
    c.created_at = at;
    c.client_name = name;
    return c;
}

QList<PlazaCustomerCall> decodeLog(const QByteArray& json) { return plaza::decode::fromBytes<QList<PlazaCustomerCall>>(json); }

}  // namespace

TEST(CallRecords, LenientFieldsFallBackAndOnlyTheIdFailsTheLog) {
    // Record a holds a wrong kind of value in most fields, and each falls back on its own without
    // losing the record. Record b shows the same fields read properly.
    const QList<PlazaCustomerCall> calls = decodeLog(R"([
      {"id":"a","status":7,"duration":12.5,"client_id":3,"employee":null,
       "recordings":[{"id":"r1"},{"status":"Available"}],"intake":{"name":5}},
      {"id":"b","duration":65,"recordings":[{"id":"r2","kind":"Voicemail","status":"Available"},{"id":"r3","kind":"voicemail"}],
       "intake":{"name":"Ann","purpose":null}}])");
    ASSERT_EQ(calls.size(), 2);
    // A number in a text field reads as empty, not as "7".
    EXPECT_EQ(calls[0].status, "");
    EXPECT_EQ(calls[0].duration, 0);  // a fraction is no whole number of seconds
    EXPECT_FALSE(calls[0].client_id);
    EXPECT_TRUE(calls[0].recordings.isEmpty()) << "one recording without id empties the list";
    EXPECT_FALSE(calls[0].intake) << "an intake of the wrong kinds reads as absent";
    // The kind keeps the letter case it was sent with.
    EXPECT_EQ(calls[1].recordings[0].kind, "Voicemail");
    EXPECT_EQ(calls[1].recordings[1].kind, "voicemail");
    EXPECT_EQ(calls[1].intake->name, "Ann");
    EXPECT_FALSE(calls[1].intake->purpose);
    EXPECT_TRUE(calls[1].hasVoicemail());

    // A missing id, an id of the wrong kind and an object in place of the list each throw. The log
    // is read whole or not at all: the good row "a" does not survive its neighbour.
    EXPECT_THROW(decodeLog(R"([{"id":"a"},{"status":"completed"}])"), PlazaDecodeError);
    EXPECT_THROW(decodeLog(R"([{"id":4}])"), PlazaDecodeError);
    EXPECT_THROW(decodeLog(R"({"id":"a"})"), PlazaDecodeError);

    // A recording that names no kind counts as an ordinary call recording.
    const auto recording = PlazaCallRecording::fromJson(QJsonObject{{"id", "r"}});
    EXPECT_EQ(recording.kind, "call");
    EXPECT_FALSE(recording.isVoicemail());
}

TEST(CallRecords, EmployeeFlagAndSettingsAreStrictWhereTheyMustBe) {
    struct Case {
        QJsonValue enabled;
        // Only true and the number 1 switch the flag on. Text, fractions and a missing value read
        // as off rather than failing.
        bool expected;
    } cases[] = {{true, true}, {1, true}, {0, false}, {QStringLiteral("yes"), false}, {QJsonValue(), false}, {2.5, false}};
    for (const Case& c : cases) {
        QJsonObject o{{"id", "u"}};
        // The null case leaves the key out, so it tests a missing flag, not an explicit null.
        if (!c.enabled.isNull()) o.insert("enabled", c.enabled);
        EXPECT_EQ(PlazaCallEmployee::fromJson(o).enabled, c.expected) << c.enabled.toVariant().toString().toStdString();
    }
    EXPECT_EQ(PlazaCallEmployee::fromJson(QJsonObject{{"id", "u"}}).name, "");
    auto settings = [](const QByteArray& json) { return plaza::decode::fromBytes<PlazaCallSettings>(json); };
    // The three inputs lack self_id, a real employees list and an employee's id in turn. Any one
    // of these gaps fails the whole settings record.
    EXPECT_THROW(settings(R"({"active":true,"employees":[]})"), PlazaDecodeError);
    EXPECT_THROW(settings(R"({"active":true,"self_id":"u","employees":null})"), PlazaDecodeError);
    EXPECT_THROW(settings(R"({"active":true,"self_id":"u","employees":[{"name":"x"}]})"), PlazaDecodeError);
    // Two employees share the id u-2, and mine() returns the first of them, the one with cell "1".
    const PlazaCallSettings s = settings(R"({"active":true,"self_id":"u-2","employees":[{"id":"u-1"},{"id":"u-2","cell":"1"},{"id":"u-2","cell":"2"}]})");
    EXPECT_EQ(s.mine()->cell, "1");
    // A self_id that matches no employee is not an error: the settings decode and mine() is empty.
    EXPECT_FALSE(settings(R"({"active":false,"self_id":"zz","employees":[{"id":"u-1"}]})").mine());
}

TEST(CallRecords, DurationMissedAndNames) {
    // Minutes are not carried into hours, so 3600 seconds give 60m 0s, and 65 give 1m 5s. Zero and
    // negative lengths show a dash.
    const std::pair<qint64, QString> durations[] = {{0, "\u2014"}, {-4, "\u2014"}, {5, "0m 5s"}, {59, "0m 59s"},
                                                    {60, "1m 0s"}, {65, "1m 5s"}, {3600, "60m 0s"}};
    for (const auto& [seconds, text] : durations) {
        PlazaCustomerCall c;
        c.duration = seconds;
        EXPECT_EQ(c.durationLabel(), text) << seconds;
    }
    // An inbound call is missed unless its status is completed, so a blank status counts as
    // missed. The status is compared without regard to case, but the direction is not: "Inbound"
    // does not count as inbound.
    EXPECT_TRUE(call("1", "", "inbound", "").isMissed());
    EXPECT_TRUE(call("1", "", "inbound", "busy").isMissed());
    EXPECT_FALSE(call("1", "", "inbound", "Completed").isMissed());
    EXPECT_FALSE(call("1", "", "Inbound", "busy").isMissed());

    // Placeholders are recognised whatever their case and surrounding blanks, with or without a #
    // before the closing number. A blank name is not genuine either.
    for (const char* placeholder : {"Unknown Caller", "unknown", "JUSTCALL CONTACT #12", "New JustCall caller 7", "  \t ",
                                    " justcall contact 12 ", ""})
        EXPECT_FALSE(PlazaCustomerCall::isGenuineName(placeholder)) << placeholder;
    // A placeholder has to match the whole name, so a real name that merely starts like one
    // passes.
    for (const char* name : {"Unknown Plumbing", "JustCall Contact Jane", "Ann"})
        EXPECT_TRUE(PlazaCustomerCall::isGenuineName(name)) << name;
    // The placeholder name gives way to the number. Its leading 1 is dropped and the other ten
    // digits are formatted, while the seven digits on the next line are shown as they are.
    EXPECT_EQ(call("1", "+1 555 010 2030", "", "", "", QStringLiteral("Unknown caller")).displayName(), "(555) 010-2030");
    EXPECT_EQ(call("1", "5550102", "", "", "", std::nullopt).displayName(), "5550102");
    // Blanks are ignored when judging a name but kept when showing it.
    EXPECT_EQ(call("1", "5550102", "", "", "", QStringLiteral("  Ann ")).displayName(), "  Ann ");
}

TEST(CallRecords, FilterByViewThenQuery) {
    // Each call differs in the field a query can hit: a has a client name, b gets an employee and
    // c gets a voicemail recording.
    QList<PlazaCustomerCall> calls{call("a", "+15551234567", "inbound", "no-answer", "", QStringLiteral("Acme Dental")),
                                   call("b", "+15559990000", "inbound", "completed"), call("c", "555", "outbound", "completed")};
    calls[1].employee = QStringLiteral("Priya Raman");
    calls[2].recordings = {PlazaCallRecording{"r", "", "voicemail", {}}};
    auto ids = [](const QList<PlazaCustomerCall>& list) {
        QStringList out;
        for (const auto& c : list) out << c.id;
        return out.join(',');
    };
    // Call b was completed and c is outbound, which leaves a as the only missed call.
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "missed", "")), "a");
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "voicemail", "")), "c");
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "all", "ACME")), "a");
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "all", "555")), "a,b,c");
    // The query is matched as typed, not by its digits: no stored number contains the brackets,
    // although all three contain 555.
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "all", "(555)")), "");
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "all", " acme")), "") << "the query is not trimmed";
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "all", "priya")), "b");
    // The status is searched as well, which is why b and c match here.
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "all", "completed")), "b,c");
    EXPECT_EQ(ids(PlazaCustomerCall::filter(calls, "all", "inbound")), "") << "direction is not searched";
}

TEST(CallBookRules, NumberKeysAndTheTeamWorkSplit) {
    // The twelve digits 445125550126 are cut to the last ten, so one line gets the same key with
    // or without its country code.
    EXPECT_EQ(PlazaCallBook::lastTen("+44 (512) 555-0126"), "5125550126");
    // A number with fewer than ten digits keeps them all, and one without digits gives an empty
    // key.
    EXPECT_EQ(PlazaCallBook::lastTen("555-01"), "55501");
    EXPECT_EQ(PlazaCallBook::lastTen("ext. none"), "");
    // Digits of other scripts count as digits and are kept as written, so this key does not equal
    // its ASCII counterpart.
    EXPECT_EQ(PlazaCallBook::lastTen(QString::fromUtf8("٥١٢٥٥٥٠١٢٦")), QString::fromUtf8("٥١٢٥٥٥٠١٢٦"));

    // Employee a adds two numbers, b has none, and the "n/a" of c holds no digit, so its key is
    // empty. If that empty key stayed in the set, call 3 below, which has no number, would match
    // as a team call.
    PlazaCallEmployee a{"u-1", "A", {}, QStringLiteral("+1 (512) 555-0900"), false, QStringLiteral("512.555.0999")};
    PlazaCallEmployee b{"u-2", "B", {}, std::nullopt, true, std::nullopt};
    PlazaCallEmployee c{"u-3", "C", {}, QStringLiteral("n/a"), true, std::nullopt};
    const QSet<QString> numbers = PlazaCallBook::teamNumbers({a, b, c});
    EXPECT_EQ(numbers, (QSet<QString>{"5125550900", "5125550999"})) << "a disabled line counts; empty keys drop";

    const QList<PlazaCustomerCall> log{call("1", "(512) 555-0999"), call("2", "+15125550126"), call("3", "")};
    auto ids = [](const QList<PlazaCustomerCall>& list) {
        QStringList out;
        for (const auto& x : list) out << x.id;
        return out.join(',');
    };
    // Call 1 is written differently from the employee's 512.555.0999, but both have the key
    // 5125550999. Calls matching no team number go to work, including call 3 with its blank
    // number.
    EXPECT_EQ(ids(PlazaCallBook::calls(log, PlazaCallMode::team, numbers)), "1");
    EXPECT_EQ(ids(PlazaCallBook::calls(log, PlazaCallMode::work, numbers)), "2,3");
    // With no team numbers known, nothing is a team call and the whole log falls to work.
    EXPECT_EQ(ids(PlazaCallBook::calls(log, PlazaCallMode::team, {})), "");
    EXPECT_EQ(ids(PlazaCallBook::calls(log, PlazaCallMode::work, {})), "1,2,3");

    EXPECT_EQ(PlazaCallModes::fromRaw("team"), PlazaCallMode::team);
    // Only the exact text "team" selects the team mode. Anything else, even "Team", falls back to
    // work.
    for (const char* raw : {"work", "", "Team", "tema"}) EXPECT_EQ(PlazaCallModes::fromRaw(raw), PlazaCallMode::work) << raw;
    EXPECT_EQ(PlazaCallModes::filters(PlazaCallMode::team), (QStringList{"Calls", "Missed", "Voicemail"}));
    EXPECT_EQ(PlazaCallModes::filters(PlazaCallMode::work), (QStringList{"Calls", "Missed", "Voicemail", "Texts"}));
}

TEST(CallBookRules, RecentsMergeOnlyAdjacentRunsOfOneNumberAndState) {
    const QList<PlazaCustomerCall> log{
        call("1", "+1 512 555 0126", "inbound", "completed", "", QStringLiteral("Northwind")),
        call("2", "5125550126", "outbound", "completed"),
        call("3", "512-555-0126", "inbound", "no-answer"),
        call("4", "5125550126", "inbound", "completed"),
        call("5", "", "inbound", "completed"),
        call("6", "", "inbound", "completed"),
        call("7", "15125550199", "outbound", "completed", "", QStringLiteral("JustCall Contact #4")),
    };
    // Calls 1 and 2 merge although their directions differ, since both have the key 5125550126 and
    // neither is missed. Call 3 is missed and breaks the run. Call 4 matches the first two again
    // but is not next to them, so it stands alone. Calls 5 and 6 have no number to compare and
    // stay apart.
    const QList<PlazaRecentGroup> groups = PlazaCallBook::recents(log);
    QStringList shape;
    for (const PlazaRecentGroup& g : groups) shape << g.id() + ":" + QString::number(g.calls.size()) + ":" + g.title();
    // Each item is the id of the group's first call, its size and its title. The title shows a
    // count only when the group has more than one call. Call 7 carries a placeholder name, so its
    // number is shown instead.
    EXPECT_EQ(shape, (QStringList{"1:2:Northwind (2)", "3:1:(512) 555-0126", "4:1:(512) 555-0126", "5:1:Unknown caller", "6:1:Unknown caller",
                                  "7:1:(512) 555-0199"}));
}

TEST(CallBookRules, FavouritesCountExactNumbersNewestFirst) {
    QList<PlazaCustomerCall> log;
    auto add = [&](const QString& number, const QString& at, std::optional<QString> name = std::nullopt) {
        log.append(call(QString::number(log.size()), number, "inbound", "completed", at, name));
    };
    add("A", "2026-01-01T01:00:00Z", QStringLiteral("Unknown caller"));
    add("A", "2026-01-03T01:00:00Z", QStringLiteral("Ann"));
    add("A", "2026-01-02T01:00:00Z");
    add("B", "2026-01-05T01:00:00Z");
    add("B", "2026-01-04T01:00:00Z");
    add("B", "2026-01-01T00:00:00Z");
    add("C", "2026-01-06T01:00:00Z");
    add("C", "2026-01-01T00:00:00Z");
    add("D", "2026-01-07T01:00:00Z");
    add("D", "2026-01-01T00:00:00Z");
    add("E", "2026-01-09T01:00:00Z");
    add("", "2026-01-09T01:00:00Z");
    add("", "2026-01-09T01:00:00Z");
    // The most calls come first, and a tie goes to the number with the newest call: B (January 5)
    // beats A (January 3), and D beats C. E has one of the newest calls but only one, so it falls
    // outside the four. The blank number is left out despite having two calls.
    const QList<PlazaPhoneContact> top = PlazaPhoneContact::frequent(log, 4);
    QStringList shape;
    for (const PlazaPhoneContact& c : top) shape << c.number + ":" + c.name + ":" + QString::number(c.calls.size());
    // A is called Ann because its other named call has only a placeholder. The numbers without a
    // genuine name show the number itself.
    EXPECT_EQ(shape, (QStringList{"B:B:3", "A:Ann:3", "D:D:2", "C:C:2"}));
    // Within a contact the calls are ordered newest first. They were added as January 1, 3 and 2.
    EXPECT_EQ(top[1].calls.first().created_at, "2026-01-03T01:00:00Z");
    EXPECT_TRUE(PlazaPhoneContact::frequent({}, 4).isEmpty());
    // A limit above the number of contacts returns all five, A to E.
    EXPECT_EQ(PlazaPhoneContact::frequent(log, 10).size(), 5);
    // Unlike the recents, this compares numbers as text, so two spellings of one line stay two
    // contacts.
    EXPECT_EQ(PlazaPhoneContact::frequent({call("1", "+1 512 555 0126"), call("2", "5125550126")}, 4).size(), 2);
}

TEST(CallBookRules, TeamBookLeavesOutSelfInactiveAndSharedAccounts) {
    auto mate = [](const QString& id, const QString& name, const QString& email, bool active = true, std::optional<bool> online = {},
                   std::optional<QString> role = {}) {
        return PlazaTeammate{id, name, email, role, active, online};
    };
    // Five of the nine drop out: u-1 is the user's own id, u-6 is inactive, and u-3, u-4 and u-8
    // read as shared accounts. Bob Teamster stays, so "team" inside a longer word is not enough to
    // drop someone.
    const QList<PlazaTeammate> team{
        mate("u-1", "Me Myself", "me@x"),
        mate("u-2", "zed", "zed@x", true, false, QStringLiteral("account MANAGER")),
        mate("u-3", "Help Desk", "SUPPORT@x"),
        mate("u-4", "Sales Team", "s@x"),
        mate("u-5", "Bob Teamster", "bob@x"),
        mate("u-6", "Gone", "gone@x", false),
        mate("u-7", "Yara", "yara@x", true, true),
        mate("u-8", "Quill-bot", "q@x"),
        mate("u-9", "amy", "amy@x"),
    };
    // The last number is preferred over the earlier one, but an empty one falls back, which gives
    // u-2 its 0902 number. Of the two records for u-9 the first counts, giving 222 and not 444.
    const QList<PlazaCallEmployee> employees{
        {"u-2", "", {}, QStringLiteral("+1 512 555 0902"), true, QStringLiteral("")},
        {"u-9", "", {}, QStringLiteral("111"), true, QStringLiteral("222")},
        {"u-9", "", {}, QStringLiteral("333"), true, QStringLiteral("444")},
    };
    const QList<PlazaCallBookEntry> book = PlazaCallBook::team(team, employees, "u-1");
    QStringList shape;
    for (const PlazaCallBookEntry& e : book) shape << e.id + "|" + e.detail + "|" + e.phone + "|" + (e.online ? "on" : "off");
    // Whoever is online comes first, then names in order without regard to case: amy, Bob, zed. An
    // unknown online state shows as off, and the role is rewritten with capital initials.
    EXPECT_EQ(shape, (QStringList{"u-7|||on", "u-9||222|off", "u-5|||off", "u-2|Account Manager|+1 512 555 0902|off"}));
    EXPECT_EQ(book.first().group, "Team");
}

TEST(CallBookRules, WorkBookKeepsOneEntryPerNameWithTheBestPhone) {
    auto row = [](const QString& id, const QString& name, const QString& stage, std::optional<QString> phone = {},
                  std::optional<QString> contact = {}) {
        PlazaRIR360Row r{};
        r.id = id;
        r.name = name;
        r.stage = stage;
        // The label is in capitals, so the result shows whether an entry's detail came from the
        // label or from the stage itself.
        r.stage_label = stage.toUpper();
        r.phone = phone;
        r.contact = contact;
        return r;
    };
    // The won list goes first in merged(), so its version of c1 wins over the "(dup)" row in the
    // longer list.
    const QList<PlazaRIR360Row> won{row("c1", "Acme Inc", "won", {}, QStringLiteral("Ann")), row("c2", "Zeta", "won")};
    const QList<PlazaRIR360Row> all{
        row("c1", "Acme Inc (dup)", "leads"),
        row("p1", "ACME, Inc.", "leads", QStringLiteral("+1 512 555 0100")),
        row("p2", "Old (COPY 3)", "leads", QStringLiteral("1")),
        row("p3", "Lost One", "lost", QStringLiteral("1")),
        row("p4", "Kept", "Lost", QStringLiteral("")),
        row("p5", "Twin", "leads"),
        row("p6", "twin", "leads", QStringLiteral("+")),
        row("p7", "!!!", "leads"),
        row("p8", "???", "leads"),
    };
    const QList<PlazaRIR360Row> rows = PlazaCallBook::merged({won, all});
    EXPECT_EQ(rows[0].name, "Acme Inc") << "the first list wins a shared id";
    const QList<PlazaCallBookEntry> book = PlazaCallBook::work(rows, {{"c2", "+1 555 000 1111"}});
    QStringList shape;
    for (const PlazaCallBookEntry& e : book) shape << e.id + "|" + e.group + "|" + e.detail + "|" + e.phone;
    // Clients come before prospects, each sorted by name. The detail is the contact if there is
    // one. Without one, a prospect shows its stage label and a client shows nothing. The phone of
    // c2 comes from the map passed in.
    EXPECT_EQ(shape, (QStringList{"c1|Clients|Ann|+1 512 555 0100", "c2|Clients||+1 555 000 1111", "p7|Prospects|LEADS|",
                                  "p4|Prospects|LOST|", "p6|Prospects|LEADS|+"}));
    EXPECT_EQ(PlazaCallBook::nameKey("Acme, Inc."), "acmeinc");
    // Without the map, c2 has no phone. Client c1 is not listed because it took one from p1, and
    // prospects without a phone are not reported.
    EXPECT_EQ(PlazaCallBook::clientsWithoutPhone(PlazaCallBook::work(rows, {})), QStringList{"c2"});
}

TEST(CallBookRules, PrimaryPhoneSearchAndSections) {
    auto contact = [](std::optional<QString> phone, std::optional<qint64> primary) {
        return PlazaCRMContact{std::nullopt, "n", std::nullopt, std::nullopt, phone, primary};
    };
    // A primary contact without a phone is passed over, and the next primary one with a phone,
    // 333, beats the earlier 222, which is not primary.
    EXPECT_EQ(PlazaCallBook::primaryPhone({contact({}, 1), contact(QStringLiteral("222"), 0), contact(QStringLiteral("333"), 1)}), "333");
    // A text without digits does not count as a phone, so even a primary contact loses to an
    // ordinary one here.
    EXPECT_EQ(PlazaCallBook::primaryPhone({contact(QStringLiteral("x"), 1), contact(QStringLiteral("222"), {})}), "222");
    EXPECT_EQ(PlazaCallBook::primaryPhone({}), "");

    const QList<PlazaCallBookEntry> entries{{"1", "Acme Dental", "Lead · Ann Lee", "(512) 555-0126", "Clients", false},
                                            {"2", "Zeta", "", "512 555 9999", "Prospects", false},
                                            {"3", "Beta", "", "", "Clients", false}};
    auto ids = [](const QList<PlazaCallBookEntry>& list) {
        QStringList out;
        for (const auto& e : list) out << e.id;
        return out.join(',');
    };
    // A query of nothing but blanks returns all entries.
    EXPECT_EQ(ids(PlazaCallBook::search(entries, "  \t")), "1,2,3");
    // This search trims the query, whereas the filter on the call log does not.
    EXPECT_EQ(ids(PlazaCallBook::search(entries, "  acme ")), "1");
    // The name "Ann Lee" stands in the detail of entry 1, so details are searched too.
    EXPECT_EQ(ids(PlazaCallBook::search(entries, "ann")), "1");
    EXPECT_EQ(ids(PlazaCallBook::search(entries, "55")), "") << "two digits do not search phones";
    // From three digits on, phones are compared by their digits alone, so 555 finds both ways of
    // writing a number.
    EXPECT_EQ(ids(PlazaCallBook::search(entries, "555")), "1,2");
    // The query shrinks to 51255501, which starts 5125550126 but not 5125559999.
    EXPECT_EQ(ids(PlazaCallBook::search(entries, "(512) 555-01")), "1");
    // Entries 1 and 3 share one section although entry 2 stands between them.
    const auto sections = PlazaCallBook::sections(entries);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].first, "Clients");
    EXPECT_EQ(sections[0].second.size(), 2);
    EXPECT_EQ(sections[1].first, "Prospects");
}

TEST(TeamMeet, OnlyGenuineMeetingLinksPass) {
    const QString host = QStringLiteral("meet.google.com");
    // A link passes only with https, no explicit port, no user info, exactly this host and a
    // single path part. An underscore or an escaped character in that part refuses it. Surrounding
    // blanks are removed, while a closing slash, query and fragment are kept.
    struct Case {
        std::optional<QString> text;
        QString expected;  // empty: refused
    } cases[] = {
        {QStringLiteral("https://meet.google.com/abc-defg-hij"), "https://meet.google.com/abc-defg-hij"},
        {QStringLiteral("  https://meet.google.com/abc-defg-hij/\n"), "https://meet.google.com/abc-defg-hij/"},
        {QStringLiteral("https://meet.google.com/abc-defg-hij?authuser=1#x"), "https://meet.google.com/abc-defg-hij?authuser=1#x"},
        {QStringLiteral("HTTPS://MEET.GOOGLE.COM/Abc-Defg"), "https://meet.google.com/Abc-Defg"},
        {QStringLiteral("http://meet.google.com/abc-defg-hij"), ""},
        {QStringLiteral("https://meet.google.com:8443/abc-defg-hij"), ""},
        {QStringLiteral("https://eve@meet.google.com/abc-defg-hij"), ""},
        {QStringLiteral("https://eve:pw@meet.google.com/abc-defg-hij"), ""},
        {QStringLiteral("https://evil.meet.google.com/abc-defg-hij"), ""},
        {QStringLiteral("https://meet.google.com.evil.example/abc"), ""},
        {QStringLiteral("https://meet.google.com/abc/def"), ""},
        {QStringLiteral("https://meet.google.com/"), ""},
        {QStringLiteral("https://meet.google.com/abc_def"), ""},
        {QStringLiteral("https://meet.google.com/abc%2Fdef"), ""},
        {QStringLiteral("https://meet.google.com/abc%20def"), ""},
        {QStringLiteral("meet.google.com/abc"), ""},
        {std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = PlazaTeamMeet::meetURL(c.text, host);
        // A refused link is turned into an empty text to compare with the table. In an accepted
        // one QUrl lowers the case of scheme and host but leaves the path alone, hence "Abc-Defg".
        EXPECT_EQ(url ? url->toString(QUrl::FullyEncoded) : QString(), c.expected) << c.text.value_or("<none>").toStdString();
    }
    // The name is trimmed before use, and if nothing is left the title falls back to a general
    // one.
    EXPECT_EQ(PlazaTeamMeet::eventTitle("  Ann Lee \n"), "Call with Ann Lee");
    EXPECT_EQ(PlazaTeamMeet::eventTitle("   "), "Team call");
    EXPECT_EQ(PlazaTeamMeet::host(), "meet.google.com");
}

TEST(ContactAvatar, TintFollowsTheSumOfScalars) {
    // Tints repeat every eight steps of the sum: "A" is 65 and the other letter is 73, and both
    // leave 1 when divided by 8.
    EXPECT_EQ(NativeContactAvatar::tint("A"), NativeContactAvatar::tint(QString(QChar(65 + 8))));
    // An empty name sums to 0 and the control character to 8, so both leave 0 and share a tint,
    // which differs from that of "A".
    EXPECT_EQ(NativeContactAvatar::tint(""), NativeContactAvatar::tint("\x08"));
    EXPECT_NE(NativeContactAvatar::tint("A"), NativeContactAvatar::tint(""));
}
