// What the portal administration operations put on the wire (method, raw path, CSRF header,
// body), the argument checks that refuse before anything is sent, and the agent key's reply
// rule.
#include "api/portals.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<void>(PlazaAPI&)>;

// Gives operations with different result types one signature, so they can share a table column.
// The co_await drops the result, but an exception still passes through to whoever runs the task.
// The returned task reads `f` from the closure, not from a copy of its own, so the Call must
// outlive the task; the tables below do, since each task is run while its row is alive.
template <class F> Call portalCall(F f) {
    return [f](PlazaAPI& api) -> QCoro::Task<void> { co_await f(api); };
}

// Bodies are compared as parsed JSON, so key order and spacing don't matter: {"a":1,"b":2} equals
// { "b":2, "a":1 }.
QJsonDocument portalBody(const QByteArray& b) { return QJsonDocument::fromJson(b); }

const QByteArray kPortalOK = R"({"ok":true})";
// Serves both the detail read and the account update, which are fed the same account object. Its
// id is the one those rows ask for.
const QByteArray kDetail = R"({"id":"a/b c","name":"Acme","domain":"","active":true,"people":[]})";
// One reply for the 28-day read, the 7-day read and the settings save. The range under test is the
// one in the request, not the `days` here.
const QByteArray kPerformance = R"({"account":{"id":"a","name":"A","domain":"a.example"},"days":28,"sources":{}})";
const QByteArray kPortalProfile = R"({"id":"a","name":"A","domain":"","active":true,"accounts":[],"kinds":[]})";

// GoogleTest builds a new fixture for each TEST_F, so recorded requests and queued replies don't
// carry over between tests. `server` and `api` are references into `client`, which must stay
// declared before them because members are initialized in declaration order.
class PortalOpsWire : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    TestPlazaAPI& api = client.api;

    // The session has to exist before any call: the write rows expect its CSRF token in their
    // headers.
    void SetUp() override { client.signIn(); }

    PlazaHttpRequest runOnce(const Call& c, const QByteArray& reply) { return client.runOnce(c, reply); }
};

}  // namespace

// Ids hold characters that would change the URL if sent bare. "a/b c" must arrive as a%2Fb%20c,
// one path segment and not two; "a?" as a%3F, so that it doesn't start the query; "p+1" as p%2B1.
// Rows with two ids use different ones, so swapped arguments show up in the target.
TEST_F(PortalOpsWire, EveryOperationSendsItsRequest) {
    const struct {
        const char* name;
        Call call;
        QByteArray method;
        // Raw path and query, compared before any decoding; a decoded comparison couldn't tell
        // a%2Fb from a/b.
        QByteArray target;
        QByteArray body;  // empty: no body at all (GET)
        // Has to suit the operation's own reader, which is why the rows don't all share one reply.
        QByteArray reply;
    } cases[] = {
        {"detail", portalCall([](PlazaAPI& a) { return portalAccountDetail(a, "a/b c"); }), "GET",
         "/api/portal-admin/accounts/a%2Fb%20c", "", kDetail},
        {"profile", portalCall([](PlazaAPI& a) { return clientProfile(a, "a/b c"); }), "GET",
         "/api/portal-admin/profiles/a%2Fb%20c", "", kPortalProfile},
        {"performance", portalCall([](PlazaAPI& a) { return clientPerformance(a, "a/b c", 28); }), "GET",
         "/api/portal-admin/performance/a%2Fb%20c?range=28", "", kPerformance},
        {"performance 7", portalCall([](PlazaAPI& a) { return clientPerformance(a, "a?", 7); }), "GET",
         "/api/portal-admin/performance/a%3F?range=7", "", kPerformance},
        {"refresh", portalCall([](PlazaAPI& a) { return refreshPortal(a, "a/b c"); }), "POST",
         "/api/portal-admin/accounts/a%2Fb%20c/refresh", "{}", kPortalOK},
        {"sync passes the days on", portalCall([](PlazaAPI& a) { return syncClientPerformance(a, "a/b c", 28); }), "POST",
         "/api/portal-admin/performance/a%2Fb%20c/sync", R"({"range":28})", kPortalOK},
        {"performance settings",
         portalCall([](PlazaAPI& a) { return savePortalPerformanceSettings(a, "a/b c", "123456", "", "locations/9", 28); }),
         "PATCH", "/api/portal-admin/performance/a%2Fb%20c/settings",
         R"({"ga4_property":"123456","gsc_site":"","gbp_location":"locations/9","range":28})", kPerformance},
        {"lead key", portalCall([](PlazaAPI& a) { return issuePortalLeadKey(a, "a/b c"); }), "POST",
         "/api/portal-admin/accounts/a%2Fb%20c/lead-key", "{}", R"({"key":"k1","endpoint":"https://x.example/leads"})"},
        {"quill key", portalCall([](PlazaAPI& a) { return issuePortalQuillKey(a, "a/b c"); }), "POST",
         "/api/portal-admin/accounts/a%2Fb%20c/quill-key", "{}", R"({"key":"q1"})"},
        {"revoke quill key reads any object", portalCall([](PlazaAPI& a) { return revokePortalQuillKey(a, "a/b c"); }),
         "DELETE", "/api/portal-admin/accounts/a%2Fb%20c/quill-key", "{}", "{}"},
        {"update", portalCall([](PlazaAPI& a) { return updatePortalAccount(a, "a/b c", QJsonObject{{"active", false}, {"ads_monthly_budget", QJsonValue()}}); }),
         "PATCH", "/api/portal-admin/accounts/a%2Fb%20c", R"({"active":false,"ads_monthly_budget":null})", kDetail},
        {"work", portalCall([](PlazaAPI& a) { return createPortalWork(a, "a/b c", "T", "", "SEO", "2026-12-01"); }), "POST",
         "/api/portal-admin/accounts/a%2Fb%20c/work", R"({"title":"T","detail":"","category":"SEO","day":"2026-12-01"})",
         R"({"id":"w9"})"},
        {"delete work puts the account first", portalCall([](PlazaAPI& a) { return deletePortalWork(a, "w/1", "a/b c"); }),
         "DELETE", "/api/portal-admin/accounts/a%2Fb%20c/work/w%2F1", "{}", kPortalOK},
        {"note", portalCall([](PlazaAPI& a) { return savePortalNote(a, "a/b c", "2026-12", "", false); }), "POST",
         "/api/portal-admin/accounts/a%2Fb%20c/notes", R"({"month":"2026-12","body":"","published":false})", kPortalOK},
        {"delete report", portalCall([](PlazaAPI& a) { return deletePortalReport(a, "r&1=2"); }), "DELETE",
         "/api/portal-admin/reports/r%261%3D2", "{}", kPortalOK},
        {"sign-in link", portalCall([](PlazaAPI& a) { return portalPersonLink(a, "p+1", "a/b c"); }), "POST",
         "/api/portal-admin/accounts/a%2Fb%20c/people/p%2B1/link", "{}", R"({"link":"https://p.example/s","expires_days":3})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlazaHttpRequest req = runOnce(c.call, c.reply);
        EXPECT_EQ(req.method, c.method);
        EXPECT_EQ(req.target, c.target);
        // Reads carry neither body nor CSRF header. Every other method carries both, even with
        // nothing to say: the refresh and delete rows expect "{}", not an empty body.
        if (c.method == "GET") {
            EXPECT_TRUE(req.body.isEmpty());
            EXPECT_FALSE(req.hasHeader("x-csrf-token"));
        } else {
            EXPECT_EQ(req.header("x-csrf-token"), "test-csrf");
            EXPECT_EQ(req.header("content-type"), "application/json");
            // The raw bytes are printed on a mismatch, since the comparison itself works on parsed
            // documents.
            EXPECT_EQ(portalBody(req.body), portalBody(c.body)) << req.body.constData();
        }
    }
}

// Each row has one bad argument and is otherwise plausible, so the refusal can be pinned on it. A
// day range that isn't accepted gives invalidResponse, an empty id gives server. Accepted ranges
// differ by operation: 28 passes for performance in the table above but is refused for the
// dashboard.
TEST_F(PortalOpsWire, ChecksRefuseBeforeSending) {
    const struct {
        const char* name;
        Call call;
        PlazaAPIError::Kind kind;
    } cases[] = {
        {"performance 30 days", portalCall([](PlazaAPI& a) { return clientPerformance(a, "a", 30); }), PlazaAPIError::Kind::invalidResponse},
        {"performance 0 days", portalCall([](PlazaAPI& a) { return clientPerformance(a, "a", 0); }), PlazaAPIError::Kind::invalidResponse},
        {"settings 30 days", portalCall([](PlazaAPI& a) { return savePortalPerformanceSettings(a, "a", "", "", "", 30); }), PlazaAPIError::Kind::invalidResponse},
        {"dashboard 28 days", portalCall([](PlazaAPI& a) { return portalDashboard(a, "a", 28); }), PlazaAPIError::Kind::invalidResponse},
        {"empty detail id", portalCall([](PlazaAPI& a) { return portalAccountDetail(a, ""); }), PlazaAPIError::Kind::server},
        {"empty profile id", portalCall([](PlazaAPI& a) { return clientProfile(a, ""); }), PlazaAPIError::Kind::server},
        {"empty refresh id", portalCall([](PlazaAPI& a) { return refreshPortal(a, ""); }), PlazaAPIError::Kind::server},
        {"empty work id", portalCall([](PlazaAPI& a) { return deletePortalWork(a, "", "a"); }), PlazaAPIError::Kind::server},
        {"empty account of a work", portalCall([](PlazaAPI& a) { return deletePortalWork(a, "w1", ""); }), PlazaAPIError::Kind::server},
        {"empty report id", portalCall([](PlazaAPI& a) { return deletePortalReport(a, ""); }), PlazaAPIError::Kind::server},
        {"empty person id", portalCall([](PlazaAPI& a) { return portalPersonLink(a, "", "a"); }), PlazaAPIError::Kind::server},
        {"empty alert id", portalCall([](PlazaAPI& a) { return acknowledgePortalAlert(a, ""); }), PlazaAPIError::Kind::server},
        {"empty account of a removal", portalCall([](PlazaAPI& a) { return removePortalPerson(a, "p", ""); }), PlazaAPIError::Kind::server},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one server, so the count is reset to make the zero check below speak for
        // this row alone.
        server.clearRequests();
        try {
            runTask(c.call(api));
            // Reached only when the call returns normally. It records a failure without leaving
            // the test, so the later rows still run.
            ADD_FAILURE() << "no failure";
        } catch (const PlazaAPIError& e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
        // The error kind alone wouldn't show that the check came first, as an error could also
        // follow a reply. A count of zero does.
        EXPECT_EQ(server.requestCount(), 0);
    }
}

// Covers a key that is present, then absent, empty and null.
TEST_F(PortalOpsWire, QuillKeyReplyMustCarryAKey) {
    // The queued reply is an ordinary 200, so the outcome depends on the body and not on the
    // status.
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", R"({"key":"pqk_1","ok":true})"));
    EXPECT_EQ(runTask(issuePortalQuillKey(api, "a")), QStringLiteral("pqk_1"));
    // The last reply pairs a null key with "ok":true, so a success flag can't stand in for the
    // key. Each element is spelled as QByteArray because the braced list needs a single element
    // type.
    for (const QByteArray& reply : {QByteArray("{}"), QByteArray(R"({"key":""})"), QByteArray(R"({"key":null,"ok":true})")}) {
        SCOPED_TRACE(reply.constData());
        server.pushFault(PlazaHttpResponse::raw(200, "application/json", reply));
        try {
            runTask(issuePortalQuillKey(api, "a"));
            ADD_FAILURE() << "a reply without a key was taken";
        } catch (const PlazaAPIError& e) {
            // The same kind as a refused day range, but here it comes from reading the reply.
            EXPECT_EQ(e.kind(), PlazaAPIError::Kind::invalidResponse);
        }
    }
}
