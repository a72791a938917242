// The payment operations added for the desk, as sent: hand-recorded payments and their edits
// (with the refusals that send nothing), and the external balance's reads and writes.
#include "api/errors.h"
#include "api/payments.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The routes accept what they are sent, so a refusal seen in a test comes from the client side.
// The checks then read the server's record of requests.
class PaymentsAPI : public ::testing::Test {
protected:
    PlazaTestClient client;
    // Raw text, sent as it stands by all three balance routes. Here confirmed is the number 0
    // while estimated is a JSON boolean, so the reply carries both forms.
    const QByteArray balance = R"({"balance_cents":100,"baseline":{"amount_cents":100,"as_of":"2026-12-01","source":"s",
        "confirmed":0,"updated_at":"u"},"matched_count":0,"transfers":[],"adjustments":[],"estimated":true})";
    void SetUp() override {
        client.server.route("POST", "/api/payments", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"id", "pay-9"}});
        });
        client.server.route("PATCH", "/api/payments/:id", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
        });
        // The path is wrapped in QByteArray to compare its text; two plain char pointers would
        // compare addresses. The bare balance path becomes a GET, the other two POST.
        for (const char* path : {"/api/external-balance", "/api/external-balance/baseline", "/api/external-balance/reconcile"})
            client.server.route(path == QByteArray("/api/external-balance") ? "GET" : "POST", path,
                                [this](const PlazaHttpRequest&) {
                                    PlazaHttpResponse r;
                                    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
                                    r.body = balance;
                                    return r;
                                });
        client.signIn();
    }
    // Needs at least one recorded request, so call it after something was sent.
    PlazaHttpRequest last() const { return client.server.requests().last(); }
    // A body that is not a JSON object comes out as an empty object, which then fails the
    // comparison with the expected keys.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(last().body).object(); }
    // A running total for the whole test, so compare it with a count taken earlier rather than
    // with a fixed number.
    qsizetype sent() const { return client.server.requests().size(); }
};

TEST_F(PaymentsAPI, HandRecordedPaymentsAreSentWithExactlyTheirKeys) {
    EXPECT_EQ(runTask(recordPayment(client.api, PlazaPaymentRecordDraft{"", 12050, "Paid", "Zelle", "2026-12-01"})), "pay-9");
    EXPECT_EQ(last().target, "/api/payments");
    // Whole objects are compared, so an extra key fails as well as a missing one. The empty
    // client_id is still sent as a key.
    EXPECT_EQ(lastBody(), (QJsonObject{{"client_id", ""}, {"amount", 12050}, {"status", "Paid"}, {"reference", "Zelle"},
                                       {"paid_on", "2026-12-01"}}));

    // An id must stay one path segment: a bare slash would split it, and a bare ? or # would end
    // the path. providers-1 is close to the refused provider-1 of the next test, yet it is an
    // ordinary id and goes out.
    const QList<std::pair<QString, QByteArray>> edits{{"pay/7", "/api/payments/pay%2F7"},
                                                      {"providers-1", "/api/payments/providers-1"},
                                                      {"a&b=c+d#e?f", "/api/payments/a%26b%3Dc%2Bd%23e%3Ff"}};
    for (const auto& [id, target] : edits) {
        runTask(updatePayment(client.api, id, PlazaPaymentEditDraft{"Pending", "Check", "2026-12-02"}));
        EXPECT_EQ(last().method, "PATCH");
        EXPECT_EQ(last().target, target);
        EXPECT_EQ(lastBody(), (QJsonObject{{"status", "Pending"}, {"reference", "Check"}, {"paid_on", "2026-12-02"}}));
    }
}

TEST_F(PaymentsAPI, RefusedLocallyNothingIsSent) {
    // Taken after the fixture has signed in, so requests made during setup do not count.
    const qsizetype before = sent();
    struct Case {
        const char* name;
        std::function<void()> call;
        PlazaAPIError expected;
    };
    // Expected for the three protected ids and also for an edit to a status that is not allowed,
    // even on the ordinary id pay-1.
    const PlazaAPIError protectedError =
        PlazaAPIError::server("Processor-verified payments and recorded refunds cannot be changed manually");
    // Each case has one thing wrong. The record status differs from the accepted Paid by its
    // capital letter alone, and the last case differs from a valid record by its zero amount.
    const Case cases[] = {
        {"refund line", [&] { runTask(updatePayment(client.api, "refund-12", {"Paid", "r", "2026-12-01"})); }, protectedError},
        {"saved card", [&] { runTask(updatePayment(client.api, "saved-3", {"Paid", "r", "2026-12-01"})); }, protectedError},
        {"processor", [&] { runTask(updatePayment(client.api, "provider-1", {"Paid", "r", "2026-12-01"})); }, protectedError},
        {"edit status", [&] { runTask(updatePayment(client.api, "pay-1", {"Void", "r", "2026-12-01"})); }, protectedError},
        {"record status", [&] { runTask(recordPayment(client.api, {"", 100, "paid", "r", "2026-12-01"})); },
         PlazaAPIError::invalidResponse()},
        {"record zero", [&] { runTask(recordPayment(client.api, {"", 0, "Paid", "r", "2026-12-01"})); },
         PlazaAPIError::invalidResponse()},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached when the call returns normally. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.name << " was sent";
        } catch (const PlazaAPIError& e) {
            EXPECT_EQ(e, c.expected) << c.name;
        }
    }
    // The thrown error alone would not prove that nothing left: a call could send first and throw
    // afterwards. The unchanged count rules that out.
    EXPECT_EQ(sent(), before);
}

TEST_F(PaymentsAPI, TheExternalBalanceIsReadAndWritten) {
    EXPECT_EQ(runTask(externalBalance(client.api)).balance_cents, 100);
    // Zero is a valid starting balance, although a recorded payment of zero is refused. The call
    // passes no confirmation, and the body still carries confirmed as false.
    runTask(setExternalBaseline(client.api, 0, "2026-12-01", "Statement"));
    EXPECT_EQ(last().target, "/api/external-balance/baseline");
    EXPECT_EQ(lastBody(), (QJsonObject{{"amount_cents", 0}, {"as_of", "2026-12-01"}, {"source", "Statement"}, {"confirmed", false}}));
    // The amount keeps its minus sign in the body. The text travels under note here, while the
    // baseline sends its text under source.
    runTask(reconcileExternalBalance(client.api, -4210, "2026-12-02", "Bank fee"));
    EXPECT_EQ(last().target, "/api/external-balance/reconcile");
    EXPECT_EQ(lastBody(), (QJsonObject{{"amount_cents", -4210}, {"as_of", "2026-12-02"}, {"note", "Bank fee"}}));
}

}  // namespace
