// Typed values decoded at the edge (decimals, instants, days, enumerations), exact integers,
// keys that are C++ keywords and the path a decode error carries.
#include "records/chat.h"
#include "records/decimal.h"
#include "records/decode.h"
#include "records/values.h"

#include <gtest/gtest.h>

namespace {

enum class Tone { calm, loud };
// The text of loud differs from its C++ name in case, so a decoder that matched on the name would
// be caught.
PLAZA_ENUM(Tone, {Tone::calm, "calm"}, {Tone::loud, "LOUD"})

struct Typed {
    PlazaInstant at;
    // Optional, so a row without "due", such as kValuesRow, still decodes.
    std::optional<PlazaDay> due;
    Tone tone = Tone::calm;
    qint64 count = 0;
    QString class_;  // JSON key "class"
    // The order counts: class_ stands fifth, and a test below reads its key as plazaFieldKeys[4].
    PLAZA_FIELDS(Typed, at, due, tone, count, PLAZA_KEY(class_, "class"))
};

// Puts Typed inside a list and a map, so an error path has to name an index or a key before the
// field.
struct Holder {
    QList<Typed> rows;
    QMap<QString, Typed> byName;
    PLAZA_FIELDS(Holder, rows, byName)
};

// Turns a decode error into nullopt. The path is written only on failure, and any other exception
// passes through and fails the test.
template <class T> std::optional<T> decoded(const QByteArray& json, std::string* path = nullptr) {
    try {
        return plaza::decode::fromBytes<T>(json);
    } catch (const PlazaDecodeError& e) {
        if (path) *path = e.path();
        return std::nullopt;
    }
}

// Sends a decimal through the JSON decoder, where a number may arrive as a double, unlike
// PlazaDecimal::fromText, which sees the text itself.
struct Price {
    PlazaDecimal price;
    PLAZA_FIELDS(Price, price)
};

// A row that decodes; the error cases place it before a broken row, so that the index in the path
// must be right.
const QByteArray kValuesRow = R"({"at":"2026-12-16T09:30:00Z","tone":"calm","count":1,"class":"a"})";

}  // namespace

TEST(DecodeErrors, CarryThePathOfWhatFailed) {
    struct Case {
        QByteArray json;
        std::string path;
    } cases[] = {
        {"[" + kValuesRow + "," + kValuesRow + R"(,{"at":"2026-12-16T09:30:00Z","tone":"calm","count":"1","class":"a"}])", ""},
        {R"({"rows":[)" + kValuesRow + "," + kValuesRow + R"(,{"at":"yesterday","tone":"calm","count":1,"class":"a"}],"byName":{}})", "rows[2].at"},
        {R"({"rows":[],"byName":{"b":{"at":"2026-12-16T09:30:00Z","tone":"calm","count":1}}})", "byName.b.class"},
        {R"({"rows":[],"byName":{"b":{"at":"2026-12-16T09:30:00Z","tone":"shrill","count":1,"class":"a"}}})", "byName.b.tone"},
        {R"({"rows":{},"byName":{}})", "rows"},
        {R"([])", ""},
    };
    // The first case is a bare list, so its path opens with the index: two good rows, then the row
    // at 2 whose count is a string.
    cases[0].path = "[2].count";
    std::string path = "unset";
    EXPECT_FALSE(decoded<QList<Typed>>(cases[0].json, &path));
    EXPECT_EQ(path, cases[0].path);
    // Starts at 1 because the remaining cases decode as Holder. The last one fails at the root and
    // must report an empty path; presetting "unset" shows that the path was really written.
    for (size_t i = 1; i < std::size(cases); ++i) {
        path = "unset";
        EXPECT_FALSE(decoded<Holder>(cases[i].json, &path)) << i;
        EXPECT_EQ(path, cases[i].path) << i;
    }
    // What the user would see stays the same for every failure.
    EXPECT_STREQ(PlazaDecodeError().what(), "unreadable reply");
}

TEST(DecodeRules, KeywordKeysAreRenamedInTheFieldList) {
    const auto row = decoded<Typed>(kValuesRow);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->class_, "a");
    EXPECT_STREQ(Typed::plazaFieldKeys[4], "class");
    const auto settings = decoded<PlazaRoomSettings>(
        R"({"id":"r","name":"n","kind":"channel","created_by":"u","private":true,"archived":false,"members":["u"]})");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->private_);
    // The C++ spelling does not stand in for the JSON key: with "private_" the row has no
    // "private" and is refused.
    EXPECT_FALSE(decoded<PlazaRoomSettings>(
        R"({"id":"r","name":"n","kind":"channel","created_by":"u","private_":true,"archived":false,"members":[]})"));
}

TEST(DecodeValues, InstantsAreStrictAndZoned) {
    struct Case {
        const char* text;
        std::optional<qint64> ms;  // since the epoch; empty: refused
    } cases[] = {
        {"2026-12-16T09:30:00Z", 1797413400000},
        {"2026-12-16T09:30:00", 1797413400000},  // no zone: UTC
        {"2026-12-16T11:30:00+02:00", 1797413400000},
        {"2026-12-16T04:00:00-05:30", 1797413400000},
        {"2026-12-16T09:30:00.125Z", 1797413400125},
        {"2026-12-16T09:30:00.1Z", 1797413400100},
        {"2026-12-16T09:30:00.999999999Z", 1797413400999},  // cut to the millisecond, not rounded up
        {"2026-12-16 09:30:00Z", std::nullopt},
        {"2026-12-16T09:30Z", std::nullopt},
        {"2026-12-16T24:00:00Z", std::nullopt},
        {"2026-02-30T09:30:00Z", std::nullopt},
        {"2026-12-16T09:30:00.Z", std::nullopt},
        {"2026-12-16T09:30:00+0200", std::nullopt},
        {"2026-12-16T09:30:00Z ", std::nullopt},
        {"2026-12-16", std::nullopt},
        {"", std::nullopt},
    };
    // The first four rows are one moment: 11:30 at +02:00 and 04:00 at -05:30 are both 09:30 UTC.
    // A fraction is read by place, so .1 is 100 ms, not 1.
    for (const Case& c : cases) {
        const auto i = PlazaInstant::fromText(QString::fromLatin1(c.text));
        ASSERT_EQ(i.has_value(), c.ms.has_value()) << c.text;
        if (i) {
            EXPECT_EQ(i->msecsSinceEpoch(), *c.ms) << c.text;
        }
    }
    // Printing converts to UTC and pads the fraction to three digits, so .5 becomes .500.
    EXPECT_EQ(PlazaInstant::fromText(u"2026-12-16T11:30:00.5+02:00")->toString(), "2026-12-16T09:30:00.500Z");
    // The same moment as a number of milliseconds is refused; only text is an instant.
    EXPECT_FALSE(decoded<Typed>(R"({"at":1797413400000,"tone":"calm","count":1,"class":"a"})"));
}

TEST(DecodeValues, DaysAndEnums) {
    for (const char* good : {"2026-12-16", "2028-02-29", "0001-01-01"})
        EXPECT_TRUE(PlazaDay::fromText(QString::fromLatin1(good))) << good;
    // One entry ends in a full-width 6, which a Unicode-aware digit test would accept; that is why
    // this list is read as UTF-8. 2027 is no leap year, while 2028 above is.
    for (const char* bad : {"2026-2-16", "2027-02-29", "2026-12-16T00:00:00Z", "16.12.2026", "2026-12-1６", " 2026-12-16", ""})
        EXPECT_FALSE(PlazaDay::fromText(QString::fromUtf8(bad))) << bad;
    const auto row = decoded<Typed>(R"({"at":"2026-12-16T09:30:00Z","due":"2026-12-31","tone":"LOUD","count":1,"class":"a"})");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->due->date(), QDate(2026, 12, 31));
    EXPECT_EQ(row->tone, Tone::loud);
    EXPECT_EQ(plaza::decode::enumText(Tone::loud), "LOUD");
    // Matching is case-sensitive, and the number behind an enumerator is no substitute for its
    // text.
    EXPECT_FALSE(decoded<Typed>(R"({"at":"2026-12-16T09:30:00Z","tone":"loud","count":1,"class":"a"})"));
    EXPECT_FALSE(decoded<Typed>(R"({"at":"2026-12-16T09:30:00Z","tone":1,"count":1,"class":"a"})"));
}

TEST(DecodeValues, DecimalsOfAnySizeStayExact) {
    struct Case {
        const char* text;
        const char* shown;  // empty: refused
    } cases[] = {
        {"0", "0"},           {"12", "12"},      {"-0.5", "-0.5"},          {"1234.56", "1234.56"},
        {"1.25e3", "1250"},   {"1e-6", "0.000001"}, {"1.0000000", "1"},     {"0.0000001", "0.0000001"},
        {"99999999999999", "99999999999999"},     {"1e21", "1000000000000000000000"},
        {"-0.000000000123", "-0.000000000123"},   {"123456789012345678", "123456789012345678"},
        {"1234567890123456789", ""},  // more digits than are kept
        {"", ""}, {"1.2.3", ""}, {"12a", ""}, {"1e", ""},
    };
    // Eighteen digits pass and nineteen are refused. Zeros at the end of a fraction and exponents
    // vanish from the output: 1.0000000 shows as 1 and 1.25e3 as 1250.
    for (const Case& c : cases) {
        const auto d = PlazaDecimal::fromText(QString::fromLatin1(c.text));
        ASSERT_EQ(d.has_value(), *c.shown != 0) << c.text;
        if (d) {
            EXPECT_EQ(d->toString(), QString::fromLatin1(c.shown)) << c.text;
        }
    }
    EXPECT_EQ(PlazaDecimal::fromText("33.333")->cents(), std::nullopt);  // never rounded to cents
    EXPECT_EQ(PlazaDecimal::fromText("1234.56")->cents(), 123456);
    // A tenth of a micro has no whole value, so there is no result rather than 0.
    EXPECT_EQ(PlazaDecimal::fromText("0.0000001")->micros(), std::nullopt);
    EXPECT_EQ(PlazaDecimal::fromText("1e30")->cents(), std::nullopt);  // beyond 64-bit cents
    // Equality goes by value, not spelling: 1.5e3 is 1500.00, which is 150000 cents.
    EXPECT_EQ(PlazaDecimal::fromText("1.5e3"), PlazaDecimal::fromCents(150000));
    // Order must follow the scale, not the bare digits: 9 is more than 1, yet 0.09 is less than
    // 0.1.
    EXPECT_LT(*PlazaDecimal::fromText("-1e20"), *PlazaDecimal::fromText("-3"));
    EXPECT_LT(*PlazaDecimal::fromText("0.09"), *PlazaDecimal::fromText("0.1"));
    EXPECT_LT(*PlazaDecimal::fromText("99.99"), *PlazaDecimal::fromText("1e2"));
    // The right side is 1000 short of 1e21, a gap that a comparison through doubles could lose.
    EXPECT_GT(*PlazaDecimal::fromText("1e21"), *PlazaDecimal::fromText("999999999999999999e3"));

    // Pastes the text into the JSON unquoted, so it is read as a number; the last case brings its
    // own quotes to become a string.
    const auto read = [](const char* number) -> QString {
        const auto p = decoded<Price>(QByteArray(R"({"price":)") + number + "}");
        return p ? p->price.toString() : QStringLiteral("refused");
    };
    EXPECT_EQ(read("0.1234567"), "0.1234567");
    EXPECT_EQ(read("1234567890123.45"), "1234567890123.45");
    // This is 2^53 + 1, which no double can hold, so a detour through double would change the last
    // digit.
    EXPECT_EQ(read("9007199254740993"), "9007199254740993");  // integer text: read exactly
    EXPECT_EQ(read("1e300"), "1" + QString(300, u'0'));
    EXPECT_EQ(read("0.30000000000000004"), "refused");  // more digits than a double keeps
    EXPECT_EQ(read("\"12\""), "refused");
}
