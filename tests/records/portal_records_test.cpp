// Decoding of one portal in detail, its keys and sign-in links, a client's Google performance
// and a client's profile: what is required, what may be missing, and the kinds that fail.
#include "records/portals.h"
#include "core/build_paths.h"

#include <gtest/gtest.h>

namespace {

// Turns the decoder's exception into an answer the tables can compare. Only PlazaDecodeError
// counts as a refusal: another exception leaves the function and fails the test, so a row that
// expects false can't pass on some other kind of failure.
template <class T> bool decodesBytes(const QByteArray& json) {
    try {
        plaza::decode::fromBytes<T>(json);
        return true;
    } catch (const PlazaDecodeError&) {
        return false;
    }
}

struct PortalCase {
    const char* name;
    QByteArray json;
    bool ok;
};

// A detail with `extra` members inserted after the required ones.
QByteArray detail(const QByteArray& extra = {}) {
    // Callers pass bare members without a leading comma. The comma is added only when something
    // follows it, so detail() with no argument still gives valid JSON.
    return R"({"id":"pa1","name":"Acme","domain":"","active":true,"people":[])" +
           (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}

QByteArray person(int i, bool withEmail = true) {
    return R"({"id":"p)" + QByteArray::number(i) + R"(",)" + (withEmail ? R"("email":"a@b.example",)" : "") +
           R"("name":"N","status":"active"})";
}

}  // namespace

TEST(PortalDetailRecords, StrictKeysAndKinds) {
    // The missing email sits in the fifth entry behind four good ones, so the case holds only if
    // the decoder checks the list to its end.
    const QByteArray fivePeople = "[" + person(1) + "," + person(2) + "," + person(3) + "," + person(4) + "," + person(5, false) + "]";
    // Kinds aren't converted: published takes 1 but not true, and the budget takes 1500.5 but not
    // the text "1500". Unknown keys are passed over at the top level, in health and in traffic
    // alike.
    const PortalCase cases[] = {
        {"every optional key missing", detail(), true},
        {"people missing", R"({"id":"pa1","name":"Acme","domain":"","active":true})", false},
        {"fifth person without email", R"({"id":"pa1","name":"Acme","domain":"","active":true,"people":)" + fivePeople + "}", false},
        {"note published as a flag", detail(R"("notes":[{"month":"2026-11","body":"x","published":true}])"), false},
        {"note published as a number", detail(R"("notes":[{"month":"2026-11","body":"x","published":1}])"), true},
        {"sources null", detail(R"("sources":null)"), true},
        {"sources empty", detail(R"("sources":{})"), true},
        {"whole budget", detail(R"("ads_monthly_budget":1500)"), true},
        {"fractional budget", detail(R"("ads_monthly_budget":1500.5)"), true},
        {"budget as text", detail(R"("ads_monthly_budget":"1500")"), false},
        {"empty health", detail(R"("health":{})"), true},
        {"uptime without ok", detail(R"("health":{"uptime":{}})"), false},
        {"key flag as text", detail(R"("lead_key_set":"yes")"), false},
        {"record without board", detail(R"("record":{"name":"Acme"})"), false},
        {"work without detail", detail(R"("work":[{"id":"w","day":"2026-12-01","title":"T","category":"SEO"}])"), false},
        {"event without created_at", detail(R"("events":[{"id":"e","kind":"k","actor":"a"}])"), false},
        {"extra keys anywhere", detail(R"("zzz":1,"health":{"zzz":[],"traffic":{"value":3,"zzz":"x"}})"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodesBytes<PlazaPortalAccountDetail>(c.json), c.ok);
    }
    // Traffic gets a change but no value, and the note gets no published, to show that decoding
    // succeeds without them and that a missing key reads as false in a condition.
    const auto d = plaza::decode::fromBytes<PlazaPortalAccountDetail>(detail(R"("health":{"traffic":{"change":-3.4}},"notes":[{"month":"2026-11","body":"x"}])"));
    ASSERT_TRUE(d.health && d.health->traffic);
    EXPECT_DOUBLE_EQ(*d.health->traffic->change, -3.4);
    EXPECT_FALSE(d.health->traffic->value);
    EXPECT_FALSE(d.notes->at(0).published);
    EXPECT_FALSE(d.lead_key_set);
}

TEST(PortalKeyRecords, KeysAndLinks) {
    // The rows use different record types, which a table can't hold as a value, so decoding runs
    // while the table is built and the loop only compares the stored answers.
    const struct {
        const char* name;
        bool ok;
        bool decoded;
    } cases[] = {
        {"lead key with endpoint", true, decodesBytes<PlazaPortalLeadKey>(R"({"key":"k","endpoint":"https://x.example"})")},
        {"lead key without endpoint", false, decodesBytes<PlazaPortalLeadKey>(R"({"key":"k"})")},
        {"quill key empty object", true, decodesBytes<PlazaPortalQuillKey>("{}")},
        {"quill key ok as text", false, decodesBytes<PlazaPortalQuillKey>(R"({"ok":"true"})")},
        {"link", true, decodesBytes<PlazaPortalLink>(R"({"link":"https://p.example","expires_days":3})")},
        {"link with fractional days", false, decodesBytes<PlazaPortalLink>(R"({"link":"https://p.example","expires_days":2.5})")},
        {"link without days", false, decodesBytes<PlazaPortalLink>(R"({"link":"https://p.example"})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.decoded, c.ok);
    }
}

namespace {
// The sources come in as raw JSON, so a caller can pass null or {} as well as a filled object.
// Further top-level members go in extra, again without a leading comma.
QByteArray performance(const QByteArray& sources, const QByteArray& extra = {}) {
    return R"({"account":{"id":"pa1","name":"A","domain":"a.example"},"days":28,"sources":)" + sources +
           (extra.isEmpty() ? QByteArray() : "," + extra) + "}";
}
QByteArray withData(const QByteArray& data) {
    return R"({"ga4":{"source":"ga4","label":"GA4","status":"connected","data":)" + data + "}}";
}
}  // namespace

TEST(ClientPerformanceRecords, StrictKeysAndKinds) {
    // Sources must be an object here, though it may be empty, whereas the portal detail above also
    // takes null. Stars are whole numbers, so 4.5 is refused, but sessions may be fractional, so
    // 12.5 decodes. A data of null is accepted like a missing one.
    const PortalCase cases[] = {
        {"only ga4", performance(R"({"ga4":{"source":"ga4","label":"GA4","status":"connected"}})"), true},
        {"sources null", performance("null"), false},
        {"sources empty", performance("{}"), true},
        {"source without label", performance(R"({"ga4":{"source":"ga4","status":"connected"}})"), false},
        {"data null", performance(withData("null")), true},
        {"review with half a star", performance(withData(R"({"reviews":{"status":"ok","latest":[{"stars":4.5,"name":"A","comment":"","date":"d"}]}})")), false},
        {"review with stars", performance(withData(R"({"reviews":{"status":"ok","new":2,"latest":[{"stars":4,"name":"A","comment":"","date":"d"}]}})")), true},
        {"channel with fractional sessions", performance(withData(R"({"sources":[{"channel":"Organic","sessions":12.5}]})")), true},
        {"views split without maps", performance(withData(R"({"views_split":{"search":10}})")), false},
        {"window without end", performance(R"({"ga4":{"source":"ga4","label":"GA4","status":"ok","range":{"start":"a"}}})"), false},
        {"blog waiting as fraction", performance("{}", R"("blog":{"waiting":1.5})"), false},
        {"days missing", R"({"account":{"id":"a","name":"A","domain":""},"sources":{}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodesBytes<PlazaClientPerformance>(c.json), c.ok);
    }
}

TEST(ClientPerformanceRecords, RowIdentityAndStatusLabels) {
    PlazaClientPerformance::Row row;
    // The separators stay when a part is empty, which keeps each part in its position: the text /
    // gives /|| as a query and |/| as a path, so the two can't be taken for one row.
    EXPECT_EQ(row.listID(), "||");
    row.query = QStringLiteral("dentist");
    EXPECT_EQ(row.listID(), "dentist||");
    row = {};
    row.path = QStringLiteral("/");
    EXPECT_EQ(row.listID(), "|/|");

    // Two reviews by one person on one day whose comments share their first 20 characters (an
    // accented letter written as two code points counts once) are one row.
    PlazaClientPerformance::Review a{5, "Ada", QStringLiteral("Cafe\u0301 staff were lovely, thanks"), "2026-12-01"};
    PlazaClientPerformance::Review b{4, "Ada", QStringLiteral("Cafe\u0301 staff were lovely and quick"), "2026-12-01"};
    EXPECT_EQ(a.listID(), b.listID());
    // Date, name and the start of the comment are joined with no separator, and the stars play no
    // part. The accented e counts once, so the twenty characters end after "love", although the
    // kept text is 21 UTF-16 units long.
    EXPECT_EQ(a.listID(), QStringLiteral("2026-12-01AdaCafe\u0301 staff were love"));

    // Statuses are matched with their case: error reads "Sync problem", but ERROR gives "Error". A
    // status such as quota_exceeded comes out as capitalised words, and an empty one stays empty.
    const struct {
        const char* status;
        const char* label;
    } labels[] = {
        {"connected", "Connected"},       {"needs_access", "Needs access"}, {"not_set_up", "Not set up"},
        {"not_installed", "Key not installed"}, {"pending", "Waiting for first sync"}, {"connecting", "Being connected"},
        {"error", "Sync problem"},        {"quota_exceeded", "Quota Exceeded"}, {"Connected", "Connected"},
        {"ERROR", "Error"},               {"", ""},
    };
    for (const auto& l : labels) EXPECT_EQ(PlazaClientPerformance::statusLabel(QString::fromUtf8(l.status)), l.label) << l.status;
}

TEST(ClientProfileRecords, LinksKindsAndRowIdentity) {
    // Empty strings satisfy the required keys, and id is left out. The same text serves as a list
    // entry in the table and as a lone record after it.
    const QByteArray link = R"({"kind":"social","label":"","url":"","handle":"","onepassword_url":"","status":"x","managed":true})";
    const PortalCase cases[] = {
        {"empty lists", R"({"id":"a","name":"A","domain":"","active":true,"accounts":[],"kinds":[]})", true},
        {"kinds missing", R"({"id":"a","name":"A","domain":"","active":true,"accounts":[]})", false},
        {"managed as text", R"({"id":"a","name":"A","domain":"","active":true,"kinds":[],"accounts":[{"kind":"k","label":"","url":"","handle":"","onepassword_url":"","status":"x","managed":"true"}]})", false},
        {"link without 1Password address", R"({"id":"a","name":"A","domain":"","active":true,"kinds":[],"accounts":[{"kind":"k","label":"","url":"","handle":"","status":"x","managed":true}]})", false},
        {"link without id", R"({"id":"a","name":"A","domain":"","active":true,"kinds":[],"accounts":[)" + link + "]}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodesBytes<PlazaClientProfile>(c.json), c.ok);
    }
    const auto l = plaza::decode::fromBytes<PlazaClientProfile::Link>(link);
    EXPECT_EQ(l.rowID(), "managed:social");
    PlazaClientProfile::Link withID = l;
    // An id that is set but empty still counts as an id, so the result is the empty string and not
    // managed:social.
    withID.id = QString();
    EXPECT_EQ(withID.rowID(), "");
    withID.id = QStringLiteral("acc1");
    EXPECT_EQ(withID.rowID(), "acc1");
    const PlazaClientProfile::Kind a{"k", "K", "Social"};
    const PlazaClientProfile::Kind b{"k", "K", "Google"};
    EXPECT_NE(a, b);
    // Unequal values may share a hash in general; that these two differ shows the third member
    // goes into the hash as well as into the comparison.
    EXPECT_NE(qHash(a), qHash(b));
}

TEST(PortalSandboxData, EveryPortalReplyDecodes) {
    // The sandbox's own portal data reads as the records it stands for.
    QFile f(plazaSandboxDataDir() + QStringLiteral("/portals.json"));
    // Without this stop a missing file would give an empty object, both loops would run zero times
    // and the test would pass having checked nothing.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject p = QJsonDocument::fromJson(f.readAll()).object();
    for (const QString& key : p.value("profiles").toObject().keys()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_NO_THROW(PlazaClientProfile::fromJson(p.value("profiles").toObject().value(key)));
        EXPECT_NO_THROW(PlazaClientPerformance::fromJson(p.value("performance").toObject().value(key)));
    }
    for (const QJsonValue d : p.value("dashboards").toObject()) EXPECT_NO_THROW(PlazaPortalDashboard::fromJson(d));
}
