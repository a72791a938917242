// The strict decoding rules every record follows, and the common replies.
#include "records/common.h"
#include "records/decode.h"
#include "records/session.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Pins down what the record decoder accepts, refuses and hands back, using small local records and
// the shared reply types. Cases build JSON text, many of them from one valid base record with a
// single thing changed, and pass it to fromBytes, which either returns a record or throws
// PlazaDecodeError. Two tables turn that outcome into a bool and compare it with the expected one.
// The remaining checks look at the decoded values, at equality and hashing, and at the helper
// methods of the session records.
struct Leaf {
    QString id;
    qint64 count = 0;
    PLAZA_FIELDS(Leaf, id, count)
    bool operator==(const Leaf&) const = default;
};
struct Middle {
    Leaf leaf;
    PLAZA_FIELDS(Middle, leaf)
    bool operator==(const Middle&) const = default;
};
// Has one field for each kind of value the rules tell apart: text, integer, decimal, bool, list,
// map, and optionals of a scalar and of a record. Only note and middle are optional, so a valid
// text may leave them out. Going through middle to leaf gives the three levels that the nesting
// cases need.
struct Sample {
    QString id;
    qint64 amount = 0;
    double rate = 0;
    bool active = false;
    std::optional<QString> note;
    QList<Leaf> leaves;
    QMap<QString, bool> flags;
    std::optional<Middle> middle;
    PLAZA_FIELDS(Sample, id, amount, rate, active, note, leaves, flags, middle)
    bool operator==(const Sample&) const = default;
};
PLAZA_HASHABLE(Leaf)
PLAZA_HASHABLE(Sample)

struct Camel {
    // Keys must match the field names exactly. A record sent with start_ms and all_day therefore
    // has neither field and is refused, with no conversion between naming styles.
    qint64 startMs = 0;
    bool allDay = false;
    PLAZA_FIELDS(Camel, startMs, allDay)
};

// Wraps the decoding of T in a function that reports success as a bool, so that one table can hold
// cases for different record types. Only PlazaDecodeError counts as a refusal; any other exception
// leaves the function and fails the test instead of passing as an expected false.
template <class T> std::function<bool(const QByteArray&)> decodes() {
    return [](const QByteArray& json) {
        try {
            plaza::decode::fromBytes<T>(json);
            return true;
        } catch (const PlazaDecodeError&) {
            return false;
        }
    };
}

// The members stand without their outer braces so that sample() can add more after them. note and
// middle are missing on purpose, which makes the plain base record the test for absent optionals
// as well.
const QByteArray kBase = R"("id":"s-1","amount":150,"rate":0.5,"active":true,"leaves":[],"flags":{})";
// Works on the text alone, so whatever extra holds reaches the decoder exactly as written,
// including the spelling of numbers. The comma is added only when there is something to follow it,
// since a trailing comma would make the JSON invalid.
QByteArray sample(const QByteArray& extra) { return "{" + kBase + (extra.isEmpty() ? "" : "," + extra) + "}"; }
QByteArray sampleWithout(const QByteArray& key) {
    QJsonObject o = QJsonDocument::fromJson(sample("")).object();
    o.remove(QString::fromLatin1(key));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// Replaces one value by parsing the base record, setting the key and writing it out again. The
// number goes through Qt's JSON types on the way, so its spelling may change; cases that depend on
// the exact digits use sample() instead.
QByteArray sampleWith(const QByteArray& key, const QByteArray& valueJson) {
    QJsonObject o = QJsonDocument::fromJson(sample("")).object();
    // QJsonDocument parses only an array or object at the top level, so a bare value such as 5 or
    // null is wrapped as [5] or [null] and taken out again. valueJson must be valid JSON, or there
    // is no first element to insert.
    o.insert(QString::fromLatin1(key), QJsonDocument::fromJson("[" + valueJson + "]").array().first());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// Builds a list of n leaves in which the one at index broken lacks its count. With leaves(20, 13)
// the fourteenth entry is incomplete; with -1 no index matches and the whole list is valid.
QByteArray leaves(int n, int broken) {
    QByteArray out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += ",";
        out += i == broken ? R"({"id":"l"})" : R"({"id":"l","count":1})";
    }
    return out + "]";
}

// The decoder is stored as a std::function because each record type gives a different lambda type,
// and an array needs a single one.
struct RuleCase {
    const char* name;
    std::function<bool(const QByteArray&)> decoder;
    QByteArray json;
    bool ok;
};

TEST(DecodeRules, EdgeCases) {
    // The integer cases turn on 2^53 = 9007199254740992, above which a double no longer holds
    // every whole number. 9007199254740993 passes when written as a plain integer, but with .0 or
    // an exponent it is refused, because as a double it would round to ...992. The upper limit is
    // the qint64 maximum, and one more is refused. The replace() calls cut the base amount out of
    // the text, so that the amount under test is the only one. A single bad list entry or map
    // value refuses the whole record.
    const RuleCase cases[] = {
        {"complete record", decodes<Sample>(), sample(""), true},
        {"extra member is ignored", decodes<Sample>(), sample(R"("unknown":[1,2])"), true},
        {"optional null", decodes<Sample>(), sample(R"("note":null)"), true},
        {"optional missing", decodes<Sample>(), sample(""), true},
        {"optional of wrong kind", decodes<Sample>(), sample(R"("note":5)"), false},
        {"required text null", decodes<Sample>(), sampleWith("id", "null"), false},
        {"required text a number", decodes<Sample>(), sampleWith("id", "5"), false},
        {"required text missing", decodes<Sample>(), sampleWithout("id"), false},
        {"key differs in case only", decodes<Sample>(), R"({"ID":"s-1","amount":1,"rate":1,"active":true,"leaves":[],"flags":{}})", false},
        {"integer given 2.5", decodes<Sample>(), sampleWith("amount", "2.5"), false},
        {"integer given text", decodes<Sample>(), sampleWith("amount", "\"3\""), false},
        {"integer given 2.0", decodes<Sample>(), sampleWith("amount", "2.0"), true},
        {"integer given 1e300", decodes<Sample>(), sampleWith("amount", "1e300"), false},
        {"integer at 2^53", decodes<Sample>(), sampleWith("amount", "9007199254740992"), true},
        {"integer above 2^53 written as an integer", decodes<Sample>(), sample(R"("amount":9007199254740993)").replace("\"amount\":150,", ""), true},
        {"integer at the 64-bit maximum", decodes<Sample>(), sample(R"("amount":9223372036854775807)").replace("\"amount\":150,", ""), true},
        {"integer one above the 64-bit maximum", decodes<Sample>(), sample(R"("amount":9223372036854775808)").replace("\"amount\":150,", ""), false},
        {"integer above 2^53 with a fraction part", decodes<Sample>(), sample(R"("amount":9007199254740993.0)").replace("\"amount\":150,", ""), false},
        {"integer above 2^53 with an exponent", decodes<Sample>(), sample(R"("amount":9.007199254740993e15)").replace("\"amount\":150,", ""), false},
        {"integer below 2^53 with an exponent", decodes<Sample>(), sampleWith("amount", "1.5e3"), true},
        {"integer negative", decodes<Sample>(), sampleWith("amount", "-42"), true},
        {"decimal given whole number", decodes<Sample>(), sampleWith("rate", "3"), true},
        {"decimal given text", decodes<Sample>(), sampleWith("rate", "\"3\""), false},
        {"bool given 1", decodes<Sample>(), sampleWith("active", "1"), false},
        {"bool given text true", decodes<Sample>(), sampleWith("active", "\"true\""), false},
        {"list of twenty with one broken", decodes<Sample>(), sampleWith("leaves", leaves(20, 13)), false},
        {"list of twenty", decodes<Sample>(), sampleWith("leaves", leaves(20, -1)), true},
        {"list null", decodes<Sample>(), sampleWith("leaves", "null"), false},
        {"list given an object", decodes<Sample>(), sampleWith("leaves", "{}"), false},
        {"map value of wrong kind", decodes<Sample>(), sampleWith("flags", R"({"a":true,"b":"yes"})"), false},
        {"map given an array", decodes<Sample>(), sampleWith("flags", "[]"), false},
        {"nested three levels lacking a field", decodes<Sample>(), sample(R"("middle":{"leaf":{"id":"x"}})"), false},
        {"nested three levels complete", decodes<Sample>(), sample(R"("middle":{"leaf":{"id":"x","count":2}})"), true},
        {"array where an object is expected", decodes<Sample>(), "[" + sample("") + "]", false},
        {"object where a list is expected", decodes<QList<Leaf>>(), R"({"id":"l","count":1})", false},
        {"top-level list", decodes<QList<Leaf>>(), leaves(3, -1), true},
        {"top-level empty list", decodes<QList<Leaf>>(), "[]", true},
        {"top-level map", decodes<QMap<QString, bool>>(), R"({"r-1":true})", true},
        {"top-level map with a non-bool", decodes<QMap<QString, bool>>(), R"({"r-1":1})", false},
        {"top-level scalar", decodes<Sample>(), "5", false},
        {"top-level null", decodes<Sample>(), "null", false},
        {"empty body", decodes<Sample>(), "", false},
        {"not json", decodes<Sample>(), "<html>", false},
        {"trailing garbage", decodes<Sample>(), sample("") + "x", false},
        {"camelCase keys", decodes<Camel>(), R"({"startMs":1,"allDay":false})", true},
        {"camelCase record given snake_case", decodes<Camel>(), R"({"start_ms":1,"all_day":false})", false},
        {"ok false is a success", decodes<PlazaOK>(), R"({"ok":false})", true},
        {"ok missing", decodes<PlazaOK>(), "{}", false},
        {"ok given 1", decodes<PlazaOK>(), R"({"ok":1})", false},
        {"ok given text true", decodes<PlazaOK>(), R"({"ok":"true"})", false},
        {"created id as text", decodes<PlazaCreatedID>(), R"({"id":"c-9"})", true},
        {"created id as number", decodes<PlazaCreatedID>(), R"({"id":9})", false},
        {"post read", decodes<PlazaPostRead>(), R"({"opened":true})", true},
        {"post decision lacks title", decodes<PlazaPostDecision>(), R"({"status":"approved"})", false},
        {"error body without error", decodes<PlazaErrorBody>(), R"({})", true},
        {"error body with a number", decodes<PlazaErrorBody>(), R"({"error":3})", false},
    };
    // EXPECT rather than ASSERT lets the rest of the table run after a mismatch, and the message
    // names the case and shows its JSON.
    for (const RuleCase& k : cases) EXPECT_EQ(k.decoder(k.json), k.ok) << k.name << ": " << k.json.toStdString();
}

TEST(DecodeRules, ValuesComeThroughExactly) {
    const Sample s = plaza::decode::fromBytes<Sample>(
        sample(R"("note":null,"middle":{"leaf":{"id":"x","count":-7}})").replace("\"s-1\"", "\"  S-1 \\u00e9\""));
    EXPECT_EQ(s.id, QString::fromUtf8("  S-1 é"));
    EXPECT_EQ(s.amount, 150);
    EXPECT_DOUBLE_EQ(s.rate, 0.5);
    EXPECT_FALSE(s.note.has_value());
    // Must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(s.middle.has_value());
    EXPECT_EQ(s.middle->leaf.count, -7);
    EXPECT_DOUBLE_EQ(plaza::decode::fromBytes<Sample>(sampleWith("rate", "3")).rate, 3.0);
    // An identifier is text, so its leading zeros survive; read as a number, 0012 would become 12.
    EXPECT_EQ(plaza::decode::fromBytes<PlazaCreatedID>(R"({"id":"0012"})").id, "0012");
}

TEST(DecodeRules, EqualityAndHashingAreMemberWise) {
    const Sample a = plaza::decode::fromBytes<Sample>(sample(R"("note":"n","leaves":[{"id":"l","count":1}])"));
    Sample b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Only the presence of the note now differs. The hashes are not compared here, since unequal
    // values are allowed to share one.
    b.note.reset();
    EXPECT_NE(a, b);
    Sample c = a;
    c.leaves.append(Leaf{QStringLiteral("l"), 1});
    EXPECT_NE(a, c);
    EXPECT_NE(qHash(a), qHash(c)) << "the list length is part of the hash";
    // The two equal leaves collapse into one entry, while the third stays because its count
    // differs even though its id is the same. That leaves two.
    QSet<Leaf> set{Leaf{"a", 1}, Leaf{"a", 1}, Leaf{"a", 2}};
    EXPECT_EQ(set.size(), 2);
}

TEST(SessionRecords, Edges) {
    // Leaves out apps, a required member, so session("") is itself the case for a missing list.
    const QByteArray base = R"("id":"u-1","name":"Ana","email":"ana@halvorn.example","csrf":"t")";
    auto session = [&](const QByteArray& rest) { return "{" + base + (rest.isEmpty() ? "" : "," + rest) + "}"; };
    // An optional member may be null or absent, but a value of the wrong kind is still refused, as
    // with the owner given as text. The team case shows that a field missing from one member deep
    // inside refuses the whole overview.
    const RuleCase cases[] = {
        {"minimal session", decodes<PlazaSession>(), session(R"("apps":[])"), true},
        {"owner null", decodes<PlazaSession>(), session(R"("apps":["Home"],"owner":null)"), true},
        {"owner text", decodes<PlazaSession>(), session(R"("apps":["Home"],"owner":"true")"), false},
        {"apps missing", decodes<PlazaSession>(), session(""), false},
        {"apps null", decodes<PlazaSession>(), session(R"("apps":null)"), false},
        {"apps with a number", decodes<PlazaSession>(), session(R"("apps":["Home",1])"), false},
        {"csrf missing", decodes<PlazaSession>(), R"({"id":"u","name":"n","email":"e","apps":[]})", false},
        {"appearance only background", decodes<PlazaAppearanceSaved>(), R"({"background":"sky"})", true},
        {"appearance without background", decodes<PlazaAppearanceSaved>(), R"({"accent":"red"})", false},
        {"google status empty services", decodes<PlazaGoogleConnectionStatus>(),
         R"({"configured":true,"services":{},"email":null,"email_sending":false,"calendar_writes":false})", true},
        {"google status service not bool", decodes<PlazaGoogleConnectionStatus>(),
         R"({"configured":true,"services":{"gmail":"yes"},"email_sending":false,"calendar_writes":false})", false},
        {"team member lacks custom_access", decodes<PlazaTeamOverview>(),
         R"({"members":[{"id":"u","name":"n","email":"e","role":"member","owner":false,"active":true,"online":false,"signed_in":false,"apps":[]}],"areas":[],"default_apps":[]})",
         false},
        {"account", decodes<PlazaAccount>(),
         R"({"id":"u","name":"n","email":"e","role":"admin","owner":true,"apps":["Home"],"other_sessions":2})", true},
    };
    for (const RuleCase& k : cases) EXPECT_EQ(k.decoder(k.json), k.ok) << k.name;

    // No owner is sent and Home is not among the apps, so both owner checks and canOpenHome() must
    // answer false without an error.
    const auto s = plaza::decode::fromBytes<PlazaSession>(session(R"("apps":["CRM"],"text_size":"larger","accent":"teal")"));
    EXPECT_FALSE(s.isOwner());
    EXPECT_FALSE(s.isBooksOwner());
    EXPECT_FALSE(s.canOpenHome());
    EXPECT_EQ(s.text_size, "larger");
    EXPECT_EQ(s.accent, "teal") << "unknown appearance values stay as they came";

    // services names only the calendar. mailConnected() must be false for the missing entry, even
    // though email_sending is true.
    const auto g = plaza::decode::fromBytes<PlazaGoogleConnectionStatus>(
        R"({"configured":true,"services":{"calendar":true},"email_sending":true,"calendar_writes":true})");
    EXPECT_FALSE(g.mailConnected());
    EXPECT_TRUE(g.calendarConnected());
    EXPECT_FALSE(g.email.has_value());

    const auto o = plaza::decode::fromBytes<PlazaTeamOverview>(
        R"({"members":[],"areas":[{"group":"Sales","items":[{"key":"CRM","label":"CRM","description":"Pipeline","owner_only":false}]}],"default_apps":["Home"]})");
    // Guards the indexing below, which would read past the end of an empty list.
    ASSERT_EQ(o.areas.size(), 1);
    EXPECT_EQ(o.areas[0].items[0].key, "CRM");
}

}  // namespace
