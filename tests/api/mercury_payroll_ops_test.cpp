// The Mercury link and the payroll writes of the pay settings and adjustment sheets: what goes
// on the wire, the records' strictness, and the sandbox's answers.
#include "api/books.h"
#include "api/payroll.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<void>(PlazaAPI&)>;
// Drops the result of any call so that operations with different return types fit one table. The
// coroutine reads f from the lambda object, not from its own frame, so the Call must outlive the
// task it started; the table rows do.
template <class F> Call payrollCall(F f) {
    return [f](PlazaAPI& api) -> QCoro::Task<void> { co_await f(api); };
}

// Holds the required key alone, so the record test can also use it to show that the other fields
// may be absent.
const QByteArray kStatus = R"({"connected":true})";
// The record test cuts exact substrings out of this text, so its spacing and key order matter
// there. The negative amounts and the null checked_at are deliberate inputs for that test as well.
const QByteArray kSummary = R"({"balance":-5,"available":0,"accounts":[{"name":"Ops","kind":"checking","balance":-5}],
  "months":[{"month":"2026-12","money_in":1,"money_out":2}],"this_month":{"money_in":1,"money_out":2,"net":-1},
  "spend_by_category":[],"income_by_category":[],"uncategorized":0,
  "transactions":[{"id":"t1","date":"2026-12-01T10:00:00Z","amount":-1250,"name":"Rent","category":"","status":"pending",
  "account":"","has_receipt":false,"link":""}],"checked_at":null})";

// The client is signed in before each test because the writes are expected to carry a CSRF token.
class MercuryPayrollWire : public ::testing::Test {
protected:
    PlazaTestClient client;
    void SetUp() override { client.signIn(); }
    PlazaHttpRequest runOnce(const Call& c, const QByteArray& reply) { return client.runOnce(c, reply); }
};

}  // namespace

TEST_F(MercuryPayrollWire, EachRequestAsSent) {
    struct Case {
        const char* name;
        Call call;
        QByteArray method, target, body, reply;
    };
    const QString connection = QString::fromUtf16(mercuryConnectionPath);
    // The summary rows show that refresh appears only when asked for and that zero months is sent
    // as months=0, not left out. The token row keeps its leading spaces and trailing line break,
    // so no trimming may happen on the way.
    const Case cases[] = {
        {"connection read", payrollCall([connection](PlazaAPI& a) { return a.request<PlazaMercuryStatus>(connection); }), "GET",
         "/api/accounting/mercury/connection", "", kStatus},
        {"connect sends the token unchanged",
         payrollCall([](PlazaAPI& a) { return connectMercury(a, QStringLiteral("  secret-token:mercury_a b\n")); }), "POST",
         "/api/accounting/mercury/connection", R"({"token":"  secret-token:mercury_a b\n"})", kStatus},
        {"disconnect", payrollCall([](PlazaAPI& a) { return disconnectMercury(a); }), "DELETE", "/api/accounting/mercury/connection", "", R"({"connected":false})"},
        {"summary", payrollCall([](PlazaAPI& a) { return mercurySummary(a, 6, false); }), "GET",
         "/api/accounting/mercury/summary?months=6", "", kSummary},
        {"summary refreshed", payrollCall([](PlazaAPI& a) { return mercurySummary(a, 6, true); }), "GET",
         "/api/accounting/mercury/summary?months=6&refresh=1", "", kSummary},
        {"summary of no months", payrollCall([](PlazaAPI& a) { return mercurySummary(a, 0, false); }), "GET",
         "/api/accounting/mercury/summary?months=0", "", kSummary},
        {"pay settings", payrollCall([](PlazaAPI& a) {
             // The id must stay one path segment: unescaped, its slash would add a segment and its
             // question mark would start a query. The spaces around the name are kept, and the
             // unset start date is sent as an empty string.
             return savePayrollPerson(a, QStringLiteral("u/2?x"),
                                      PlazaPayrollPersonUpdate{false, QStringLiteral("salary"), 8500000, QStringLiteral(" Jo "), {}});
         }),
         "PATCH", "/api/payroll/people/u%2F2%3Fx",
         R"({"included":false,"pay_type":"salary","rate_cents":8500000,"hubstaff_name":" Jo ","start_date":""})",
         R"({"ok":true})"},
        {"adjustment", payrollCall([](PlazaAPI& a) {
             // The empty note is still sent as a key with an empty value.
             return addPayrollAdjustment(a, QStringLiteral("2026-12-14"), QStringLiteral("u-2"), QStringLiteral("Commission"),
                                         1250, QString());
         }),
         "POST", "/api/payroll/periods/2026-12-14/adjustments",
         R"({"user_id":"u-2","kind":"Commission","amount_cents":1250,"note":""})", R"({"id":"adj-9"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlazaHttpRequest req = runOnce(c.call, c.reply);
        EXPECT_EQ(req.method, c.method);
        EXPECT_EQ(req.target, c.target);
        // Checks both directions: a write must carry the token and a read must not.
        EXPECT_EQ(req.hasHeader("x-csrf-token"), c.method != "GET");
        // A call without arguments may send either nothing or an empty object. Other bodies are
        // compared as parsed JSON, so key order and spacing do not matter.
        if (c.body.isEmpty()) EXPECT_TRUE(req.body.isEmpty() || req.body == "{}") << req.body.constData();
        else EXPECT_EQ(QJsonDocument::fromJson(req.body), QJsonDocument::fromJson(c.body)) << req.body.constData();
        // The token never leaves the body.
        EXPECT_FALSE(req.target.contains("secret-token"));
        for (const auto& h : req.headers) EXPECT_FALSE(h.second.contains("secret-token"));
    }
}

TEST_F(MercuryPayrollWire, AdjustmentArgumentsAreCheckedBeforeSending) {
    // Clears what the sign-in in SetUp may have recorded, so the zero below counts this test's
    // calls alone.
    client.server.clearRequests();
    // Each pair breaks one rule: "bonus" has a valid amount but the wrong case, and "Bonus" is a
    // valid kind with an amount of zero.
    for (const auto& [kind, cents] : {std::pair{QStringLiteral("bonus"), qint64(100)}, {QStringLiteral("Bonus"), qint64(0)}}) {
        EXPECT_THROW(runTask(addPayrollAdjustment(client.api, "2026-12-14", "u-2", kind, cents, "x")), PlazaAPIError);
    }
    EXPECT_EQ(client.server.requestCount(), 0);
}

TEST(MercuryRecords, StrictWhereRequiredLenientWhereOptional) {
    const PlazaMercuryStatus bare = PlazaAPI::decodeReply<PlazaMercuryStatus>(kStatus);
    EXPECT_TRUE(bare.connected);
    EXPECT_FALSE(bare.connected_at.has_value());
    EXPECT_FALSE(bare.legal_name.has_value());
    // An optional field does not make up for the missing required one.
    EXPECT_THROW(PlazaAPI::decodeReply<PlazaMercuryStatus>(R"({"legal_name":"X"})"), PlazaAPIError);

    const PlazaMercurySummary s = PlazaAPI::decodeReply<PlazaMercurySummary>(kSummary);
    // The key is present with null, which reads the same as an absent value.
    EXPECT_FALSE(s.checked_at.has_value());
    ASSERT_EQ(s.transactions.size(), 1);
    EXPECT_EQ(s.transactions[0].amount, -1250);
    // Every other key is required, in a transaction too.
    for (const char* key : {"\"uncategorized\":0,", "\"has_receipt\":false,", "\"category\":\"\",\"status\""}) {
        QByteArray broken = kSummary;
        const QByteArray k(key);
        // The comma goes together with the key, so the text stays valid JSON and only the missing
        // key can cause the refusal. For the third pattern, "category":"","status" shrinks to
        // "status".
        broken.replace(k, k.endsWith("\"status\"") ? QByteArray("\"status\"") : QByteArray());
        // Had the pattern not matched, the intact reply would decode and the failure below would
        // look like a lenient decoder. This stops first and names the key.
        ASSERT_NE(broken, kSummary) << key;
        EXPECT_THROW(PlazaAPI::decodeReply<PlazaMercurySummary>(broken), PlazaAPIError) << key;
    }
}

namespace {
class SandboxMercuryPayroll : public ::testing::Test {
protected:
    PlazaTestClient client;
    // A reference into client, so client has to be declared before it.
    TestPlazaAPI& api = client.api;
    void SetUp() override { client.signInSandbox(QStringLiteral("u-1")); }
    const QString connection = QString::fromUtf16(mercuryConnectionPath);
};
}  // namespace

TEST_F(SandboxMercuryPayroll, MercuryConnectsRefusesBadTokensAndDisconnects) {
    EXPECT_FALSE(runTask(api.request<PlazaMercuryStatus>(connection)).connected);
    // Caught by hand because the error's kind and text are checked too, which EXPECT_THROW cannot
    // do.
    try {
        runTask(connectMercury(api, QStringLiteral("not a token")));
        FAIL() << "a bad token was accepted";
    } catch (const PlazaAPIError& e) {
        EXPECT_EQ(e.kind(), PlazaAPIError::Kind::server);
        EXPECT_FALSE(e.description().isEmpty());
    }
    EXPECT_TRUE(runTask(connectMercury(api, QStringLiteral("secret-token:mercury_sandbox_read_only"))).connected);
    const PlazaMercurySummary s = runTask(mercurySummary(api, 6, true));
    EXPECT_EQ(s.months.size(), 6);
    EXPECT_EQ(s.accounts.size(), 5);
    EXPECT_GT(s.uncategorized, 0);
    bool pending = false, sent = false;
    // The conditional picks which flag to set, and any status other than "pending" counts as sent.
    // Both kinds must occur in the data.
    for (const auto& t : s.transactions) (t.status == QLatin1String("pending") ? pending : sent) = true;
    EXPECT_TRUE(pending && sent);
    // The DELETE is sent directly so that the connected flag in its answer can be read.
    EXPECT_FALSE(runTask(api.request<PlazaMercuryStatus>(connection, QByteArrayLiteral("DELETE"))).connected);
    // No refresh is asked for, so this also shows that the summary fetched earlier is not served
    // after the disconnect.
    EXPECT_THROW(runTask(mercurySummary(api, 6, false)), PlazaAPIError);
}

TEST_F(SandboxMercuryPayroll, FixingARateAndAdjustingRecomputeTheDraft) {
    const QString draft = QStringLiteral("2026-12-14");
    PlazaPayrollPeriod p = runTask(payrollOverview(api, draft)).period;
    // Takes the period as an argument because p is fetched anew after each change. A user without
    // a line gives a default line, not a failure.
    auto lineOf = [](const PlazaPayrollPeriod& period, const QString& user) {
        for (const auto& l : period.lines)
            if (l.user_id == user) return l;
        return PlazaPayrollLine{};
    };
    ASSERT_TRUE(lineOf(p, "u-4").needs_rate);
    runTask(savePayrollPerson(api, "u-4", {true, "hourly", 4000, "Leo C", ""}));
    p = runTask(payrollOverview(api, draft)).period;
    EXPECT_FALSE(lineOf(p, "u-4").needs_rate);
    // 54000 seconds at 4000 cents an hour give 60000 cents. The product comes first on purpose: in
    // integers 4000 / 3600 is 1.
    EXPECT_EQ(lineOf(p, "u-4").regular_cents, 54000 * 4000 / 3600);
    // Read after the new rate has taken effect, so the differences below come from the adjustment
    // alone.
    const qint64 grossBefore = p.totals.gross_cents;

    const QString id = runTask(addPayrollAdjustment(api, draft, "u-4", "Bonus", 10000, "Holiday"));
    p = runTask(payrollOverview(api, draft)).period;
    EXPECT_EQ(p.totals.gross_cents, grossBefore + 10000);
    EXPECT_EQ(lineOf(p, "u-4").adjustmentList().size(), 1);
    runTask(removePayrollAdjustment(api, id));
    EXPECT_EQ(runTask(payrollOverview(api, draft)).period.totals.gross_cents, grossBefore);
    // Approval has to follow the add and remove steps, since an approved period takes no more
    // adjustments.
    EXPECT_EQ(runTask(payrollAction(api, draft, "approve")).status, "Approved");

    // A malformed start date and an approved period are refused.
    EXPECT_THROW(runTask(savePayrollPerson(api, "u-4", {true, "hourly", 4000, "Leo C", "2026-02-30"})), PlazaAPIError);
    // The kind and amount are valid and an empty note is allowed, so the approved state is what
    // refuses this one.
    EXPECT_THROW(runTask(addPayrollAdjustment(api, draft, "u-4", "Bonus", 100, "")), PlazaAPIError);
}
