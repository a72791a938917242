// The sandbox's payment routes as the desk meets them: its own hosted card page, the generated
// ledger, and a refused edit of a payment the processor verified.
#include "api/errors.h"
#include "api/payments.h"
#include "money/money_home.h"
#include "payments/payments_desk.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace {

TEST(SandboxPayments, TheCardPageIsTheSandboxsOwnAndPassesTheDesksCheck) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    const PlazaCardSessionStart session = runTask(startCardSession(c.api, "c-1004", true));
    EXPECT_TRUE(PlazaPaymentsDesk::isCardPage(session.url, PlazaPaymentsDesk::configuredCardHosts(c.api.endpoint().homeURL)))
        << session.url.toStdString();
    // The same page on another port of the same host is not the sandbox's.
    QUrl elsewhere(session.url);
    elsewhere.setPort(c.server.port() == 9 ? 10 : 9);
    EXPECT_FALSE(PlazaPaymentsDesk::isCardPage(elsewhere.toString(QUrl::FullyEncoded),
                                               PlazaPaymentsDesk::configuredCardHosts(c.api.endpoint().homeURL)));
    // The page is served without a session.
    QNetworkAccessManager net;
    QNetworkRequest request{QUrl(session.url)};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificate(c.server.ca());
    request.setSslConfiguration(ssl);
    QNetworkReply* reply = net.get(request);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(reply->readAll().contains("Secure card entry"));
    reply->deleteLater();
    // Finishing twice gives the same card.
    const PlazaPaymentCard first = runTask(finishCardSession(c.api, session.id));
    EXPECT_EQ(runTask(finishCardSession(c.api, session.id)).payment_profile_id, first.payment_profile_id);
    EXPECT_EQ(runTask(paymentCards(c.api, "c-1004")).cards.size(), 1);
}

TEST(SandboxPayments, TheGeneratedLedgerAndARefusedProcessorEdit) {
    PlazaTestClient c;
    c.sandbox = &c.server.installSandbox();
    c.sandbox->generateRows = 300;
    c.signInSandbox("u-1");
    EXPECT_EQ(runTask(paymentHistory(c.api)).size(), 300);
    EXPECT_EQ(runTask(refundRequests(c.api)).requests.size(), 30);
    // The client refuses it before sending; the service refuses it too.
    QJsonObject body{{"status", "Paid"}, {"reference", "x"}, {"paid_on", "2026-12-01"}};
    const QByteArray patch = "PATCH";
    try {
        runTask(c.api.request<PlazaOK>(QStringLiteral("/api/payments/provider-100000"), patch, body));
        ADD_FAILURE() << "the sandbox changed a processor payment";
    } catch (const PlazaAPIError& e) {
        EXPECT_EQ(e.message(), "Processor-verified payments and recorded refunds cannot be changed manually");
    }
}

TEST(SandboxPayments, AHandRecordedPaymentRefundedInPartsKeepsItsLinesAndTheMonthAddsUp) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    // pay-22, recorded by hand (1,250.00 in December): refunded in two parts.
    for (const qint64 part : {qint64(100000), qint64(25000)}) {
        const PlazaCreatedID request = runTask(requestPaymentRefund(c.api, "pay-22", part, "Part of it"));
        runTask(decidePaymentRefund(c.api, request.id, "done", "Refund 55"));
    }
    const QList<PlazaPayment> history = runTask(paymentHistory(c.api));
    qint64 lines = 0;
    for (const PlazaPayment& p : history) {
        if (p.id == "pay-22") {
            EXPECT_EQ(p.status, "Paid");  // its lines carry the refund: never counted twice
        }
        if (p.isRefundLine() && p.reference.endsWith("Refund 55")) lines += p.amount;
    }
    EXPECT_EQ(lines, 125000);
    // The money home's December: 1,250.00 in for it and 1,250.00 out in its two lines, no more.
    qint64 in = 0, out = 0;
    for (const auto& l : PlazaMoneyHome::scheduleLines(history, {}, "2026-12")) {
        if (l.id.startsWith("pay-22")) (l.cents > 0 ? in : out) += l.cents;
        if (l.detail.endsWith("Refund 55")) out += l.cents;
    }
    EXPECT_EQ(in, 125000);
    EXPECT_EQ(out, -125000);
    // The history comes newest first by the day paid.
    for (qsizetype i = 1; i < history.size(); ++i)
        EXPECT_GE(history.at(i - 1).paid_on.left(10), history.at(i).paid_on.left(10)) << i;
}

}  // namespace
