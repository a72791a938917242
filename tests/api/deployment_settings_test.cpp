// Deployment settings the operations read from the client's configuration, not from literals.
#include "api/documents.h"
#include "api/payments.h"
#include "api_test_util.h"
#include "plaza_config.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Looks for libssl in the kernel's list of files mapped into this process, so it covers whatever
// any code in the process has loaded. The search text also matches a name with a version suffix.
// Where the list can't be opened the answer is false, the same as "not loaded".
bool tlsLibraryMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("/libssl.so");
}

TEST(DeploymentSettings, DefaultsAreTheBuildsConfiguration) {
    const PlazaEndpoint e;
    EXPECT_EQ(e.chargeConfirmation, QString::fromUtf8(PlazaConfig::chargeConfirmation));
    EXPECT_EQ(e.googleDocsHost, QString::fromUtf8(PlazaConfig::googleDocsHost));
    EXPECT_EQ(PlazaEndpoint::configured().chargeConfirmation, QString::fromUtf8(PlazaConfig::chargeConfirmation));
}

// The sign-in card needs no TLS: the compiled-in authorities are read at the first connection.
TEST(DeploymentSettings, TheConfiguredEndpointLoadsNoTLSLibraryUntilItConnects) {
    // The map belongs to the whole process, so the check below means something only while the
    // library is still unmapped here.
    if (tlsLibraryMapped()) GTEST_SKIP() << "another test in this process already connected";
    FakeKeyring keyring;
    NativeSessionStore store{keyring};
    FakeBadge badge;
    {
        // The inner scope ends the client before the map is read again, so building it, asking for
        // its host and destroying it are all covered.
        PlazaAPI api(store, badge);
        EXPECT_EQ(api.endpoint().host(), PlazaEndpoint::configured().host());
    }
    EXPECT_FALSE(tlsLibraryMapped());
    // Parsing stays after the map check, since it belongs to the work put off until a connection.
    // A build with no extra authorities has nothing to parse.
    if (!PlazaEndpoint::configured().extraCAsPem.isEmpty()) {
        EXPECT_FALSE(PlazaEndpoint::configured().extraCAs().isEmpty()) << "the compiled-in authorities parse";
    }
}

TEST(DeploymentSettings, ChargeAndDocumentHandOffUseTheConfiguredValues) {
    PlazaLoopbackServer server;
    FakeKeyring keyring;
    NativeSessionStore store{keyring};
    FakeBadge badge;
    // Starting from the loopback server's endpoint keeps requests going to the test server; only
    // the two settings under test are replaced, before the client is built from it.
    PlazaEndpoint endpoint = TestPlazaAPI::endpointFor(server);
    endpoint.chargeConfirmation = QStringLiteral("PAY IT NOW!");
    endpoint.googleDocsHost = QStringLiteral("docs.example.test");
    TestPlazaAPI api(endpoint, store, badge);
    runTask(store.save(QStringLiteral("cookie")));
    api.setSession(testSession());

    PlazaOpenInvoice invoice;
    invoice.id = QStringLiteral("inv-1");
    invoice.client_id = QStringLiteral("c-1");
    PlazaPaymentCard card;
    card.payment_profile_id = QStringLiteral("pp-1");
    server.pushFault(PlazaHttpResponse::raw(400, "application/json", R"({"error":"stop here"})"));
    // The charge need not succeed, as the test is about the body that was sent. The leading ::
    // picks the outcome helper, because the local variable named server hides it.
    EXPECT_EQ(outcomeOf([&] { runTask(chargeInvoice(api, invoice, card, QStringLiteral("k"))); }), ::server("stop here"));
    // Stops the test here if nothing was sent, since first() on an empty list is invalid.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().first().json().value("confirmation").toString(), "PAY IT NOW!");

    server.pushFault(PlazaHttpResponse::raw(200, "application/json", R"({"url":"https://docs.example.test/document/d/x"})"));
    const PlazaGoogleSignatureResult ready = runTask(googleSignatureDoc(api, QStringLiteral("e1")));
    ASSERT_TRUE(ready.isReady());
    EXPECT_EQ(ready.asReady()->url, QUrl(QStringLiteral("https://docs.example.test/document/d/x")));
    // The usual host is not this deployment's.
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", R"({"url":"https://docs.google.com/document/d/x"})"));
    // The path is the same as in the accepted link and only the host differs, so the host alone
    // causes the refusal.
    EXPECT_EQ(outcomeOf([&] { runTask(googleSignatureDoc(api, QStringLiteral("e1"))); }).kind, "server");
}

}  // namespace
