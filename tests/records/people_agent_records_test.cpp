// People-search leniency, phone formatting, team list and agent records.
#include "records/agent.h"
#include "records/chat.h"
#include "records/people.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Decodes short JSON texts into people, team and agent records and checks how much each type
// forgives. Person matches and people searches replace unreadable members with fallbacks, while
// the team and agent records refuse the whole reply. Both helpers go through the same decoder, one
// handing back the record and the other reporting whether it threw. The label methods are tested
// on records filled in by hand, where each step adds a field that ranks higher than the last
// result.
template <class T> T decodeTextOrThrow(const char* json) { return plaza::decode::fromBytes<T>(QByteArray(json)); }
template <class T> bool textFailsToDecode(const char* json) {
    try {
        decodeTextOrThrow<T>(json);
        return false;
    } catch (const PlazaDecodeError&) {
        // Only a decoding error counts as the expected failure; any other exception escapes and
        // fails the test.
        return true;
    }
}

}  // namespace

TEST(PersonMatch, EmptyObjectTakesEveryFallback) {
    const auto m = decodeTextOrThrow<PlazaPersonMatch>("{}");
    EXPECT_FALSE(m.item_id);
    EXPECT_FALSE(m.board_id);
    EXPECT_EQ(m.name, "");
    // The one text field whose fallback is not empty.
    EXPECT_EQ(m.kind, "prospect");
    EXPECT_EQ(m.board, "");
    EXPECT_EQ(m.email, "");
    EXPECT_EQ(m.phone, "");
    EXPECT_EQ(m.company, "");
    EXPECT_EQ(m.contact, "");
    EXPECT_EQ(m.status, "");
    EXPECT_FALSE(m.domain);
    // For the optional members this checks that no value is present, not that the value is false.
    EXPECT_FALSE(m.portal);
}

TEST(PersonMatch, IdentifiersReadTextOrWholeNumbers) {
    // Whole numbers become their decimal text, sign included. Empty text, a fraction, a number as
    // large as 1e300 and all other kinds leave the identifier unset instead of refusing the
    // record.
    struct Case { const char* json; std::optional<QString> want; } cases[] = {
        {R"({"item_id": 123})", QString("123")},
        {R"({"item_id": -7})", QString("-7")},
        {R"({"item_id": "abc"})", QString("abc")},
        {R"({"item_id": ""})", std::nullopt},
        {R"({"item_id": null})", std::nullopt},
        {R"({"item_id": true})", std::nullopt},
        {R"({"item_id": 1.5})", std::nullopt},
        {R"({"item_id": 1e300})", std::nullopt},
        {R"({"item_id": {}})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeTextOrThrow<PlazaPersonMatch>(c.json).item_id, c.want) << c.json;
    EXPECT_EQ(decodeTextOrThrow<PlazaPersonMatch>(R"({"board_id": 42})").board_id, QString("42"));
}

TEST(PersonMatch, FieldFallbacksApplyOnlyWhenReadingFails) {
    const auto m = decodeTextOrThrow<PlazaPersonMatch>(R"({"kind": 5, "name": 7, "portal": "yes", "domain": 3})");
    EXPECT_EQ(m.kind, "prospect");
    EXPECT_EQ(m.name, "");
    EXPECT_FALSE(m.portal);
    EXPECT_FALSE(m.domain);
    // Empty text and false were read successfully, so they stay and no fallback replaces them. The
    // portal now holds false, which differs from the unset one above.
    const auto e = decodeTextOrThrow<PlazaPersonMatch>(R"({"kind": "", "portal": false, "domain": ""})");
    EXPECT_EQ(e.kind, "");
    EXPECT_EQ(e.portal, false);
    EXPECT_EQ(e.domain, QString(""));
    // The leniency covers members only; the outer value must still be an object.
    EXPECT_TRUE(textFailsToDecode<PlazaPersonMatch>("[]"));
}

TEST(PersonMatch, EqualityAndHashCoverEveryField) {
    const auto a = decodeTextOrThrow<PlazaPersonMatch>(R"({"name": "Ada", "portal": true})");
    auto b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.portal.reset();
    EXPECT_NE(a, b);
    // a and b differ only in whether portal is set, and the second a is a duplicate, so two
    // entries remain.
    QSet<PlazaPersonMatch> set{a, b, a};
    EXPECT_EQ(set.size(), 2);
}

TEST(PeopleSearch, BadListsBecomeEmptyOnTheirOwn) {
    const auto a = decodeTextOrThrow<PlazaPeopleSearch>(R"({"clients": [{"name": "Ada"}], "prospects": "nope"})");
    ASSERT_EQ(a.clients.size(), 1);
    EXPECT_EQ(a.clients[0].name, "Ada");
    EXPECT_TRUE(a.prospects.isEmpty());
    // The number 4 spoils the whole clients list, and the valid Ada before it goes too. prospects
    // is read separately and keeps its entry, which consists of fallbacks.
    const auto b = decodeTextOrThrow<PlazaPeopleSearch>(R"({"clients": [{"name": "Ada"}, 4], "prospects": [{}]})");
    EXPECT_TRUE(b.clients.isEmpty());
    EXPECT_EQ(b.prospects.size(), 1);
    EXPECT_EQ(decodeTextOrThrow<PlazaPeopleSearch>("{}"), PlazaPeopleSearch::empty());
    EXPECT_TRUE(textFailsToDecode<PlazaPeopleSearch>(R"([{"clients": []}])"));
}

TEST(PersonMatch, DetailAndReach) {
    PlazaPersonMatch m;
    m.name = "Ada";
    m.contact = "Ada";
    m.board = "Leads";
    m.status = "New";
    // The contact repeats the name and the company is empty, so the line starts with the board.
    // Once set, the company fills the first place, and a contact that differs from the name takes
    // it over. Empty parts leave no separator behind.
    EXPECT_EQ(m.detail(), QString::fromUtf8("Leads \u00B7 New"));
    m.company = "Lovelace Ltd";
    EXPECT_EQ(m.detail(), QString::fromUtf8("Lovelace Ltd \u00B7 Leads \u00B7 New"));
    m.contact = "Charles";
    EXPECT_EQ(m.detail(), QString::fromUtf8("Charles \u00B7 Leads \u00B7 New"));
    EXPECT_EQ(PlazaPersonMatch{}.detail(), "");

    PlazaPersonMatch r;
    EXPECT_EQ(r.reach(), "");
    // A domain that is set but empty counts as none. From here each step adds a stronger choice:
    // email wins over domain, and phone over both.
    r.domain = QString("");
    EXPECT_EQ(r.reach(), "");
    r.domain = QString("ada.dev");
    EXPECT_EQ(r.reach(), "ada.dev");
    r.email = "ada@ada.dev";
    EXPECT_EQ(r.reach(), "ada@ada.dev");
    r.phone = "555-1234";
    EXPECT_EQ(r.reach(), "555-1234");
    r.phone = "+1 (555) 123-4567";
    EXPECT_EQ(r.reach(), "(555) 123-4567");
}

TEST(PersonMatch, FormatPhone) {
    // Ten digits, or eleven with a leading 1, are regrouped whatever punctuation they came with;
    // all other input returns unchanged. "2 555 123 4567" has eleven digits but starts with 2, and
    // "555 123 45 ext" has only eight. Digits of other scripts count too and keep their own
    // characters.
    struct Case { QString in, out; } cases[] = {
        {"+1 (555) 123-4567", "(555) 123-4567"},
        {"555.123.4567", "(555) 123-4567"},
        {"2 555 123 4567", "2 555 123 4567"},
        {"555-1234", "555-1234"},
        {"", ""},
        {"15551234567", "(555) 123-4567"},
        {QString::fromUtf8("\u0665\u0665\u0665 123 4567"), QString::fromUtf8("(\u0665\u0665\u0665) 123-4567")},
        {"555 123 45 ext", "555 123 45 ext"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlazaPersonMatch::formatPhone(c.in), c.out) << c.in.toStdString();
}

TEST(TeamList, DecodesAsTeammatesAndChatPeople) {
    // One reply is read as two record types. The second person lacks email, role and online, which
    // a teammate may omit, whereas active is required for a chat person.
    const char* reply = R"([{"id": "u1", "name": "Maren", "email": "m@h.dev", "role": "admin", "active": true, "online": false},
                           {"id": "u2", "name": "Ole", "active": false}])";
    const auto mates = decodeTextOrThrow<QList<PlazaTeammate>>(reply);
    ASSERT_EQ(mates.size(), 2);
    EXPECT_EQ(mates[0].email, QString("m@h.dev"));
    EXPECT_EQ(mates[0].online, false);
    EXPECT_FALSE(mates[1].role);
    EXPECT_EQ(QSet<PlazaTeammate>(mates.begin(), mates.end()).size(), 2);
    const auto people = decodeTextOrThrow<QList<PlazaChatPerson>>(reply);
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[1].name, "Ole");
    EXPECT_FALSE(people[1].active);
    EXPECT_TRUE(textFailsToDecode<QList<PlazaChatPerson>>(R"([{"id": "u1", "name": "M"}])"));
    EXPECT_TRUE(textFailsToDecode<QList<PlazaTeammate>>(R"({"id": "u1", "name": "M", "active": true})"));
}

TEST(Person, ComparesAndHashesBothFields) {
    const auto a = decodeTextOrThrow<PlazaPerson>(R"({"id": "u1", "name": "Maren", "x": 1})");
    EXPECT_EQ(a.listID(), "u1");
    // The id is the same and only the name differs, so comparing by id alone would fail here.
    PlazaPerson b{"u1", "Maren B"};
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(PlazaPerson{"u1", "Maren"}));
    // This id must be text, unlike the identifiers of a person match, which also take whole
    // numbers.
    EXPECT_TRUE(textFailsToDecode<PlazaPerson>(R"({"id": 1, "name": "x"})"));
}

TEST(AgentRecords, ConversationAndBlockedList) {
    const auto c = decodeTextOrThrow<PlazaAgentConversation>(R"({"configured": true, "online": false, "requests": [
        {"id": "r1", "content": "Draft a reply", "status": "done", "created_at": "2026-01-02T03:04:05Z", "reply": "Done."}]})");
    ASSERT_EQ(c.requests.size(), 1);
    EXPECT_EQ(c.requests[0].reply, QString("Done."));
    EXPECT_FALSE(c.requests[0].title);
    // created_at is missing from one request, and that refuses the entire conversation.
    EXPECT_TRUE(textFailsToDecode<PlazaAgentConversation>(R"({"configured": true, "online": false, "requests": [
        {"id": "r1", "content": "x", "status": "done"}]})"));

    // The time "t" is accepted, so created_at is not checked as a date while decoding.
    const auto b = decodeTextOrThrow<PlazaBlockedAgentRequests>(R"({"requests": [{"id": "b1", "content": "Pay", "created_at": "t"}]})");
    ASSERT_EQ(b.requests.size(), 1);
    EXPECT_FALSE(b.requests[0].attempt);
    EXPECT_FALSE(b.requests[0].requester);
    EXPECT_TRUE(textFailsToDecode<PlazaBlockedAgentRequests>(
        R"({"requests": [{"id": "b1", "content": "Pay", "created_at": "t", "attempt": "2"}]})"));
    EXPECT_TRUE(textFailsToDecode<PlazaAgentResumed>(R"({"id": "r1"})"));
}

TEST(AgentRecords, RecentLabel) {
    // The label is the title, else the content, else the reply, and empty text is passed over at
    // each step. The test fills them from the weakest up, so each new value must displace the one
    // before it.
    PlazaAgentRequest r;
    EXPECT_EQ(r.recentLabel(), "");
    r.reply = QString("");
    EXPECT_EQ(r.recentLabel(), "");
    r.reply = QString("answer");
    EXPECT_EQ(r.recentLabel(), "answer");
    r.content = "question";
    EXPECT_EQ(r.recentLabel(), "question");
    r.title = QString("");
    EXPECT_EQ(r.recentLabel(), "question");
    r.title = QString("Named");
    EXPECT_EQ(r.recentLabel(), "Named");
}
