// The payment desk's model against the sandbox service: its loads, the unclear marks of a
// charge and of a new plan (with the fault that runs the route and loses its answer), the
// charge's request key, replies that arrive too late, and the writes the desk mends.
#include "payments/payments_desk.h"
#include "payments/money_home_model.h"

#include "money/money_text.h"

#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PaymentsDesk : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    FakeUrlOpener urls;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)};
    int signedOut = 0;
    std::unique_ptr<PlazaPaymentsDesk> desk;

    // Routes of the test go first; the sandbox answers the rest.
    void signIn(const QString& user) {
        client.signInSandbox(user);
        desk = std::make_unique<PlazaPaymentsDesk>(client.api, [this] { ++signedOut; }, &urls, &clock);
    }
    void load() {
        desk->load();
        ASSERT_TRUE(waitUntil([&] { return !desk->loadInFlight && !desk->busy; }));
    }
    template <class F> void settle(F done) { ASSERT_TRUE(waitUntil(done)); }
    void idle() { ASSERT_TRUE(waitUntil([&] { return !desk->busy && !desk->loadInFlight; })); }
    int count(const QByteArray& method, const QByteArray& path) const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.method == method && r.path == path ? 1 : 0;
        return n;
    }
    QList<QByteArray> paths(const QByteArray& method) const {
        QList<QByteArray> out;
        for (const auto& r : server.requests())
            if (r.method == method && !r.path.startsWith("/api/session")) out << r.path;
        return out;
    }
    PlazaOpenInvoice invoice(const QString& client) const {
        for (const auto& i : desk->invoices->invoices)
            if (i.client_id == client) return i;
        ADD_FAILURE() << "no invoice of " << client.toStdString();
        return {};
    }
    // The newest payment whose reference is `reference` (the history comes by day, newest first).
    PlazaPayment byReference(const QString& reference) const {
        for (const auto& p : *desk->ledger)
            if (p.reference == reference) return p;
        ADD_FAILURE() << "no payment " << reference.toStdString();
        return {};
    }
    PlazaPayment payment(const QString& id) const {
        for (const auto& p : *desk->ledger)
            if (p.id == id) return p;
        ADD_FAILURE() << "no payment " << id.toStdString();
        return {};
    }
};

TEST_F(PaymentsDesk, TheOwnerLoadsSixListsInOrderAndStaffFour) {
    signIn("u-1");
    load();
    EXPECT_EQ(paths("GET"), (QList<QByteArray>{"/api/payments-terminal/status", "/api/payments-terminal/invoices",
                                               "/api/payments-terminal/schedules", "/api/payments",
                                               "/api/payments-terminal/refund-requests", "/api/external-balance"}));
    EXPECT_TRUE(desk->error.isEmpty()) << desk->error.toStdString();
    EXPECT_EQ(desk->tabs().size(), 5);
    EXPECT_TRUE(desk->isOwner());
    ASSERT_TRUE(desk->externalBalance);
    EXPECT_EQ(desk->subtitle(), "Maverick \u00B7 Test \u00B7 card charging on");

    PlazaTestClient staff;
    staff.signInSandbox("u-2");
    PlazaPaymentsDesk other(staff.api, [] {});
    other.load();
    ASSERT_TRUE(waitUntil([&] { return !other.loadInFlight; }));
    EXPECT_EQ(other.tabs(), (QStringList{"Open invoices", "Schedules", "History", "Refund requests"}));
    for (const auto& r : staff.server.requests()) EXPECT_NE(r.path, "/api/external-balance");
    EXPECT_FALSE(other.isOwner());
    other.setTab(PlazaPaymentsDesk::refundsTab);
    EXPECT_EQ(other.subtitle(), "Refunds are approved by the owner. You\u2019ll get a notification when yours is handled.");
    // The sandbox's requests: a waiting one by u-3, and u-2's own decided ones.
    ASSERT_TRUE(other.refunds);
    EXPECT_FALSE(other.refunds->can_decide);
    for (const auto& r : other.refunds->requests) EXPECT_EQ(r.mine, r.requested_by_name == "Tobias Lindqvist");
}

TEST_F(PaymentsDesk, ALoadStartedWhileOneRunsSendsNothing) {
    signIn("u-1");
    desk->load();
    desk->load();
    idle();
    EXPECT_EQ(count("GET", "/api/payments-terminal/status"), 1);
    EXPECT_EQ(count("GET", "/api/external-balance"), 1);
}

TEST_F(PaymentsDesk, AChargeWhoseAnswerIsLostStaysHeldUntilAReadShowsItHappened) {
    signIn("u-1");
    load();
    struct Case {
        const char* name;
        PlazaLostReply how;
        const char* client;
    };
    const Case cases[] = {{"cut off", PlazaLostReply::drop, "c-1002"},
                          {"502", PlazaLostReply::badGateway, "c-1003"},
                          {"unreadable", PlazaLostReply::unreadable, "c-1005"},
                          {"503 with a message", PlazaLostReply::failedWithMessage, "c-1006"}};
    int charges = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const PlazaOpenInvoice inv = invoice(k.client);
        desk->prepareCharge(inv);
        settle([&] { return desk->chargeCards.has_value(); });
        server.loseReplies("POST", "/api/payments-terminal/charge", k.how);
        desk->chargeStep = "Review";
        desk->charge();
        idle();
        EXPECT_EQ(count("POST", "/api/payments-terminal/charge"), ++charges);
        EXPECT_TRUE(desk->uncertainInvoiceIDs().contains(inv.id));
        EXPECT_FALSE(desk->showingCharge);
        EXPECT_TRUE(desk->error.startsWith("Charge result is unclear: ")) << desk->error.toStdString();
        EXPECT_TRUE(desk->error.endsWith(". Check Maverick and the Plaza ledger before charging this invoice again."));
        // What went wrong, without a load's advice to try again: the charge may have gone through.
        EXPECT_FALSE(desk->error.contains("try again", Qt::CaseInsensitive)) << desk->error.toStdString();
        EXPECT_FALSE(desk->error.contains("retry", Qt::CaseInsensitive)) << desk->error.toStdString();
        // Another desk of the same client (the money home builds one per opening) refuses it too.
        PlazaPaymentsDesk other(client.api, [] {}, &urls, &clock);
        EXPECT_FALSE(other.canCharge(inv));
        EXPECT_TRUE(other.uncertainInvoiceIDs().contains(inv.id));
    }
    // The sandbox ran every charge: the reload no longer lists those invoices, which shows the
    // charges happened, and the holds go.
    load();
    EXPECT_TRUE(desk->uncertainInvoiceIDs().isEmpty());
    EXPECT_EQ(signedOut, 0);
}

TEST_F(PaymentsDesk, AChargeTheServiceNeverSawStaysHeldWhileItsInvoiceIsOpenAndARefusalHoldsNothing) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1002");
    // A gateway that failed before the service: nothing charged, the invoice still open.
    server.pushFault(PlazaHttpResponse::error(504, QStringLiteral("Gateway timeout")), "POST",
                     "/api/payments-terminal/charge");
    desk->prepareCharge(inv);
    settle([&] { return desk->chargeCards.has_value(); });
    desk->chargeStep = "Review";
    desk->charge();
    idle();
    load();
    // Open still: the charge may be settling at the processor, so it stays held, here and in a
    // desk built later, and nothing more is sent.
    EXPECT_TRUE(desk->uncertainInvoiceIDs().contains(inv.id));
    auto later = std::make_unique<PlazaPaymentsDesk>(client.api, [] {}, &urls, &clock);
    later->load();
    ASSERT_TRUE(waitUntil([&] { return !later->loadInFlight; }));
    later->prepareCharge(inv);
    ASSERT_TRUE(waitUntil([&] { return later->chargeCards.has_value(); }));
    later->chargeStep = "Review";
    later->charge();
    ASSERT_TRUE(waitUntil([&] { return !later->busy; }));
    EXPECT_EQ(count("POST", "/api/payments-terminal/charge"), 1);

    // A refusal with the service's reason (a 4xx) is an answer: shown, nothing held.
    server.pushFault(PlazaHttpResponse::error(409, QStringLiteral("The invoice amount changed. Reload and try again.")),
                     "POST", "/api/payments-terminal/charge");
    const PlazaOpenInvoice other = invoice("c-1003");
    desk->prepareCharge(other);
    settle([&] { return desk->chargeCards.has_value(); });
    desk->chargeStep = "Review";
    desk->charge();
    idle();
    EXPECT_EQ(desk->error, "The invoice amount changed. Reload and try again.");
    EXPECT_FALSE(desk->uncertainInvoiceIDs().contains(other.id));
    EXPECT_TRUE(desk->canCharge(other));
}

TEST_F(PaymentsDesk, TheChargeSendsTheAmountTheSheetShowsAndAChangedInvoiceIsReviewedAgain) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1002");
    desk->prepareCharge(inv);
    settle([&] { return desk->chargeCards.has_value(); });
    desk->chargeStep = "Review";
    // A reload lands while the review is up: the invoice now asks 150.00 more.
    const qint64 raised = inv.amount + 15000;
    QJsonArray list;
    for (const auto& i : desk->invoices->invoices) {
        QJsonObject o{{"id", i.id}, {"title", i.title}, {"client_id", i.client_id}, {"client_name", i.client_name},
                      {"amount", i.id == inv.id ? raised : i.amount}, {"sent", i.sent}, {"created_at", i.created_at},
                      {"declined", i.declined}, {"cards", i.cards}};
        list.append(o);
    }
    server.pushFault(PlazaHttpResponse::json(QJsonObject{{"invoices", list}, {"total", 0}}), "GET",
                     "/api/payments-terminal/invoices");
    load();
    ASSERT_TRUE(desk->chargeInvoice());
    EXPECT_EQ(desk->chargeInvoice()->amount, raised);
    EXPECT_EQ(desk->chargeStep, "Choose card");  // asked again
    EXPECT_TRUE(desk->chargeChangedNote.contains(plazaMoneyText(raised))) << desk->chargeChangedNote.toStdString();
    desk->charge();  // from the first step nothing goes out
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/charge"), 0);
    desk->chargeStep = "Review";
    desk->charge();
    idle();
    ASSERT_EQ(count("POST", "/api/payments-terminal/charge"), 1);
    QJsonObject body;
    for (const auto& r : server.requests())
        if (r.path == "/api/payments-terminal/charge") body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.value("amount").toInteger(), raised);  // what the review showed, nothing else
}

TEST_F(PaymentsDesk, EachChargePreparationHasItsOwnKeyAndTheReceiptOutlivesTheInvoice) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1003");
    desk->prepareCharge(inv);
    const QString first = desk->chargeKey;
    desk->prepareCharge(inv);
    EXPECT_NE(desk->chargeKey, first);
    EXPECT_EQ(QUuid(desk->chargeKey).toString(QUuid::WithoutBraces), desk->chargeKey);
    settle([&] { return desk->chargeCards && desk->chargeCards->size() == 2; });
    EXPECT_EQ(desk->selectedCardID, "pp-c-1003-1");
    desk->chargeStep = "Review";
    desk->chargeStep = "Choose card";  // back and review again keeps the key
    const QString key = desk->chargeKey;
    desk->chargeStep = "Review";
    desk->charge();
    desk->charge();  // a second press while the first runs sends nothing
    idle();
    ASSERT_EQ(count("POST", "/api/payments-terminal/charge"), 1);
    QJsonObject body;
    for (const auto& r : server.requests())
        if (r.path == "/api/payments-terminal/charge") body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body, (QJsonObject{{"client_id", "c-1003"},
                                 {"invoice_id", inv.id},
                                 {"amount", inv.amount},
                                 {"description", inv.title},
                                 {"payment_profile_id", "pp-c-1003-1"},
                                 {"confirmation", "CHARGE CARD"},
                                 {"request_key", key}}));
    ASSERT_TRUE(desk->chargeReceipt);
    EXPECT_TRUE(desk->chargeReceipt->approved);
    for (const auto& i : desk->invoices->invoices) EXPECT_NE(i.id, inv.id);
    // The reload no longer lists the invoice: the receipt still shows.
    EXPECT_EQ(desk->chargeContent(), PlazaPaymentsDesk::ChargeContent::receipt);
}

TEST_F(PaymentsDesk, ADeclinedCardGivesADeclinedReceiptAndKeepsTheInvoiceOpen) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1006");
    desk->prepareCharge(inv);
    settle([&] { return desk->chargeCards.has_value(); });
    desk->selectedCardID = "pp-c-1006-2";
    desk->chargeStep = "Review";
    desk->charge();
    idle();
    ASSERT_TRUE(desk->chargeReceipt);
    EXPECT_FALSE(desk->chargeReceipt->approved);
    EXPECT_EQ(desk->chargeReceipt->status, "declined");
    EXPECT_TRUE(invoice("c-1006").declined);
    EXPECT_FALSE(desk->uncertainInvoiceIDs().contains(inv.id));  // a decline is an answer, not a doubt
}

TEST_F(PaymentsDesk, CardsOfAnEarlierInvoiceArrivingLateAreDropped) {
    server.route("GET", "/api/payments-terminal/cards", [](const PlazaHttpRequest& r) {
        const QString client = r.queryValue("client_id");
        QJsonArray cards{QJsonObject{{"payment_profile_id", "pp-" + client}, {"card_type", "Visa"}, {"last4", "1111"},
                                     {"expiration", "01/30"}}};
        PlazaHttpResponse reply = PlazaHttpResponse::json(QJsonObject{{"cards", cards}});
        if (client == "c-1002") reply.delayMs = 400;
        return reply;
    });
    signIn("u-1");
    load();
    desk->prepareCharge(invoice("c-1002"));
    desk->prepareCharge(invoice("c-1003"));
    settle([&] { return count("GET", "/api/payments-terminal/cards") == 2 && desk->chargeCards.has_value(); });
    QTest::qWait(600);
    ASSERT_TRUE(desk->chargeCards);
    EXPECT_EQ(desk->chargeCards->first().payment_profile_id, "pp-c-1003");
    EXPECT_EQ(desk->selectedCardID, "pp-c-1003");
}

TEST_F(PaymentsDesk, TheHostedCardPageIsCheckedBeforeItOpens) {
    const QStringList hosts{"secure.maverickpayments.com", "127.0.0.1:8443"};
    const QList<std::pair<QString, bool>> cases{
        {"https://secure.maverickpayments.com/customerVault/public/form?session=cs1", true},
        {"https://SECURE.MaverickPayments.com/customerVault/public/form", true},
        {"https://secure.maverickpayments.com:443/customerVault/public/form", true},
        {"https://secure.maverickpayments.com:8443/customerVault/public/form", false},
        {"https://127.0.0.1:8443/customerVault/public/form?session=x#top", true},
        {"https://127.0.0.1:9443/customerVault/public/form", false},
        {"https://127.0.0.1/customerVault/public/form", false},
        {"http://secure.maverickpayments.com/customerVault/public/form", false},
        {"https://pay.maverick.example/hosted/cs1", false},
        {"https://secure.maverickpayments.com.evil.example/customerVault/public/form", false},
        {"https://secure.maverickpayments.com/customerVault/public/form/", false},
        {"https://secure.maverickpayments.com/customerVault/public/%66orm", false},
        {"https://user@secure.maverickpayments.com/customerVault/public/form", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(PlazaPaymentsDesk::isCardPage(url, hosts), ok) << url.toStdString();

    signIn("u-1");
    load();
    desk->prepareCharge(invoice("c-1004"));  // a client without cards
    settle([&] { return desk->chargeCards.has_value(); });
    EXPECT_TRUE(desk->chargeCards->isEmpty());
    desk->saveCard = true;
    desk->startCardEntry();
    idle();
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first().path(), "/customerVault/public/form");
    ASSERT_TRUE(desk->pendingCardSessionID);
    desk->finishCardEntry();
    idle();
    ASSERT_TRUE(desk->chargeCards);
    ASSERT_EQ(desk->chargeCards->size(), 1);  // kept on file: the service's list
    EXPECT_EQ(desk->selectedCardID, desk->chargeCards->first().payment_profile_id);
    EXPECT_FALSE(desk->pendingCardSessionID);

    // A page elsewhere is never opened.
    desk->setCardHosts({"secure.maverickpayments.com", "sandbox.maverickpayments.com"});
    desk->startCardEntry();
    idle();
    EXPECT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(desk->error, "Maverick returned an unexpected card page. No card was entered.");
}

TEST_F(PaymentsDesk, AnInvoiceMarkedPaidWhileALoadRunsIsReadAgainAfterIt) {
    // The load reads the invoices, then waits on the schedules while the write lands.
    server.route("GET", "/api/payments-terminal/schedules", [](const PlazaHttpRequest&) {
        PlazaHttpResponse r = PlazaHttpResponse::json(QJsonObject{{"today", "2026-12-16"}, {"plans", QJsonArray{}}});
        r.delayMs = 500;
        return r;
    });
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1005");
    desk->openMarkPaid(inv);
    EXPECT_EQ(desk->paidOn, "2026-12-16");
    desk->reference = " Check 1043 ";
    ASSERT_TRUE(desk->canReviewMarkPaid());
    desk->load();
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/api/payments-terminal/invoices") == 2; }));
    desk->recordInvoicePayment();
    desk->recordInvoicePayment();  // the write keeps writes apart itself
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/invoices/" + inv.id.toUtf8() + "/record"), 1);
    for (const auto& i : desk->invoices->invoices) EXPECT_NE(i.id, inv.id);
    EXPECT_FALSE(desk->selectedInvoiceID);
    bool recorded = false;
    for (const auto& p : *desk->ledger) recorded |= p.reference == "Check 1043" && p.paid_on == "2026-12-16";
    EXPECT_TRUE(recorded);
}

// Marking an invoice paid says what it wrote once the service took it (the reference trimmed,
// as sent); a refusal says only why, and nothing was recorded.
TEST_F(PaymentsDesk, MarkingAnInvoicePaidSaysWhatItRecorded) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice refused = invoice("c-1005");
    const QByteArray path = "/api/payments-terminal/invoices/" + refused.id.toUtf8() + "/record";
    server.pushFault(PlazaHttpResponse::error(422, QStringLiteral("This invoice is already paid.")), "POST", path);
    desk->openMarkPaid(refused);
    desk->reference = "Zelle";
    desk->recordInvoicePayment();
    idle();
    EXPECT_TRUE(desk->notice.isEmpty()) << desk->notice.toStdString();
    EXPECT_TRUE(desk->error.startsWith("This invoice is already paid.")) << desk->error.toStdString();

    desk->openMarkPaid(refused);
    desk->reference = " Check 1043 ";
    desk->recordInvoicePayment();
    idle();
    EXPECT_EQ(count("POST", path), 2);
    EXPECT_EQ(desk->notice.toStdString(), ("Recorded the " + plazaMoneyText(refused.amount) + " payment (Check 1043); " +
                                           refused.client_name + "\u2019s invoice was marked paid.")
                                              .toStdString());
    EXPECT_TRUE(desk->error.isEmpty()) << desk->error.toStdString();
}

TEST_F(PaymentsDesk, ARefundRequestSentWhoseReloadFailsStillSaysItWasSent) {
    signIn("u-2");
    load();
    const PlazaPayment paid = payment("pay-22");
    desk->openRefundRequest(paid);
    EXPECT_EQ(desk->refundAmountText, "1250.00");
    desk->refundAmountText = "1250.01";
    EXPECT_FALSE(desk->refundAmountCents());
    desk->refundAmountText = "$1,000";
    desk->refundReason = "  Charged twice  ";
    ASSERT_TRUE(desk->canReviewRefundRequest());
    EXPECT_EQ(desk->refundRequestMessage(),
              "Request $1,000.00 back from Northwind Dental? This sends a request to the owner. It does not move money in "
              "Maverick.");
    server.loseReplies("GET", "/api/payments-terminal/refund-requests", PlazaLostReply::badGateway);
    desk->submitRefundRequest();
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/refund-requests"), 1);
    EXPECT_EQ(desk->notice, "Refund request sent to the owner.");
    EXPECT_FALSE(desk->error.isEmpty());
    // The next load shows the waiting request: what is left drops, no second request fits.
    load();
    EXPECT_EQ(desk->refundState().leftToRefund(payment("pay-22")), 25000);
}

TEST_F(PaymentsDesk, ANewPlanWhoseAnswerIsLostBlocksNewPlansButNotChanges) {
    signIn("u-1");
    load();
    desk->prepareNewSchedule();
    EXPECT_EQ(desk->scheduleStart, "2026-12-16");
    desk->scheduleClientQuery = "cedar";
    desk->searchScheduleClients();
    settle([&] { return !desk->scheduleClients.isEmpty(); });
    desk->scheduleClientID = desk->scheduleClients.first().id;
    desk->loadScheduleCards(desk->scheduleClientID);
    settle([&] { return !desk->scheduleCardID.isEmpty(); });
    desk->scheduleDescription = "  Monthly care  ";
    desk->scheduleAmount = "$9.99";
    ASSERT_TRUE(desk->canReviewNewSchedule());
    server.loseReplies("POST", "/api/payments-terminal/plans", PlazaLostReply::drop);
    desk->createSchedule();
    idle();
    ASSERT_EQ(count("POST", "/api/payments-terminal/plans"), 1);
    QJsonObject body;
    for (const auto& r : server.requests())
        if (r.path == "/api/payments-terminal/plans") body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body, (QJsonObject{{"client_id", "c-1002"},
                                 {"amount", 999},
                                 {"description", "Monthly care"},
                                 {"cadence", "monthly"},
                                 {"start_date", "2026-12-16"},
                                 {"payment_profile_id", "pp-c-1002-1"},
                                 {"confirmation", "START RECURRING"}}));
    EXPECT_TRUE(desk->scheduleUncertain());
    EXPECT_TRUE(desk->error.startsWith("Schedule result is unclear: "));
    // Only this plan is held: the sheet stays open for other plans.
    EXPECT_TRUE(desk->canStartNewSchedule());
    EXPECT_FALSE(desk->canReviewNewSchedule());
    desk->createSchedule();
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/plans"), 1);
    // Another desk (the money home's next opening) refuses a new plan too.
    PlazaPaymentsDesk other(client.api, [] {});
    EXPECT_TRUE(other.scheduleUncertain());
    // Pausing and cancelling still work meanwhile.
    const PlazaPaymentSchedule plan = desk->schedules->plans.first();
    desk->manageSchedule(plan, "cancel");
    idle();
    EXPECT_EQ(desk->schedules->plans.first().status, "Cancelled");
    // The list read after the failure holds the plan that was sent: it happened, the hold goes.
    // It starts today, so the service billed it and moved its next day on: the plan is known by
    // what was sent, not by that day.
    EXPECT_FALSE(desk->scheduleUncertain());
    EXPECT_TRUE(desk->canStartNewSchedule());
    const auto made = std::find_if(desk->schedules->plans.begin(), desk->schedules->plans.end(),
                                   [](const PlazaPaymentSchedule& p) { return p.title == "Monthly care"; });
    ASSERT_NE(made, desk->schedules->plans.end());
    EXPECT_EQ(made->next_date, "2027-01-16");
    EXPECT_TRUE(desk->notice.contains("was created; only")) << desk->notice.toStdString();
    EXPECT_FALSE(desk->error.contains("was not created")) << desk->error.toStdString();
    // The same plan is never made twice: the sheet still holds it, and pressing again sends nothing.
    EXPECT_FALSE(desk->canReviewNewSchedule());
    desk->createSchedule();
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/plans"), 1);
}

// A read that finds a held plan never clears the sheet the user has open, even when it holds
// that plan again: the plan, made, is refused by its flight instead.
TEST_F(PaymentsDesk, AReadThatFindsAHeldPlanLeavesAnOpenSheetAsItIs) {
    signIn("u-1");
    load();
    const auto fill = [&] {
        desk->prepareNewSchedule();
        desk->scheduleClientQuery = "cedar";
        desk->searchScheduleClients();
        settle([&] { return !desk->scheduleClients.isEmpty(); });
        desk->scheduleClientID = desk->scheduleClients.first().id;
        desk->loadScheduleCards(desk->scheduleClientID);
        settle([&] { return !desk->scheduleCardID.isEmpty(); });
        desk->scheduleDescription = "Monthly care";
        desk->scheduleAmount = "9.99";
    };
    fill();
    desk->showingNewSchedule = false;  // "Review schedule", then the confirmation
    server.loseReplies("POST", "/api/payments-terminal/plans", PlazaLostReply::drop);
    desk->createSchedule();
    idle();
    ASSERT_TRUE(desk->scheduleUncertain());
    fill();  // the sheet opened again, the same plan typed in
    ASSERT_TRUE(desk->showingNewSchedule);
    load();
    EXPECT_FALSE(desk->scheduleUncertain());
    EXPECT_TRUE(desk->notice.contains("was created; only")) << desk->notice.toStdString();
    EXPECT_EQ(desk->scheduleDescription, "Monthly care");
    EXPECT_EQ(desk->scheduleAmount, "9.99");
    EXPECT_FALSE(desk->canReviewNewSchedule());
    desk->createSchedule();
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/plans"), 1);
}

TEST_F(PaymentsDesk, ANewPlanAcceptedWhoseListDoesNotComeStaysUnclearUntilAReadShowsIt) {
    signIn("u-1");
    load();
    desk->prepareNewSchedule();
    desk->scheduleClientQuery = "cedar";
    desk->searchScheduleClients();
    settle([&] { return !desk->scheduleClients.isEmpty(); });
    desk->scheduleClientID = desk->scheduleClients.first().id;
    desk->loadScheduleCards(desk->scheduleClientID);
    settle([&] { return !desk->scheduleCardID.isEmpty(); });
    desk->scheduleDescription = "Quarterly review";
    desk->scheduleAmount = "1,250";
    desk->scheduleCadence = "quarterly";
    server.loseReplies("GET", "/api/payments-terminal/schedules", PlazaLostReply::badGateway);
    desk->createSchedule();
    idle();
    EXPECT_TRUE(desk->scheduleUncertain());
    EXPECT_TRUE(desk->error.startsWith("Schedule result is unclear: ")) << desk->error.toStdString();
    load();
    EXPECT_FALSE(desk->scheduleUncertain());

    // A refusal with the service's reason creates nothing and holds nothing.
    desk->scheduleStart = "2020-01-01";
    desk->createSchedule();
    idle();
    EXPECT_EQ(desk->error, "The first charge must be today or later.");
    EXPECT_FALSE(desk->scheduleUncertain());
}

TEST_F(PaymentsDesk, OnlyTheNewestClientSearchIsShown) {
    server.route("GET", "/api/clients", [](const PlazaHttpRequest& r) {
        const QString q = r.queryValue("q");
        PlazaHttpResponse reply =
            PlazaHttpResponse::json(QJsonArray{QJsonObject{{"id", "id-" + q}, {"name", q}, {"board", "Clients"}}});
        if (q == "slow") reply.delayMs = 400;
        return reply;
    });
    signIn("u-1");
    for (auto [query, hits, search] :
         {std::tuple{&PlazaPaymentsDesk::formClientQuery, &PlazaPaymentsDesk::formClients, &PlazaPaymentsDesk::searchFormClients},
          std::tuple{&PlazaPaymentsDesk::scheduleClientQuery, &PlazaPaymentsDesk::scheduleClients,
                     &PlazaPaymentsDesk::searchScheduleClients}}) {
        (*desk).*query = "slow";
        ((*desk).*search)();
        (*desk).*query = "fast";
        ((*desk).*search)();
        QTest::qWait(700);
        ASSERT_EQ(((*desk).*hits).size(), 1);
        EXPECT_EQ(((*desk).*hits).first().id, "id-fast");
    }
}

TEST_F(PaymentsDesk, HandRecordedPaymentsAreRecordedAndEdited) {
    signIn("u-1");
    load();
    desk->openPaymentForm(std::nullopt);
    EXPECT_EQ(desk->formDate, "2026-12-16");
    EXPECT_EQ(desk->formStatuses(), (QStringList{"Paid", "Pending", "Refunded"}));
    desk->formAmount = "120.50";
    desk->formReference = QString(121, u'x');
    EXPECT_FALSE(desk->formValid());
    desk->formReference = " Zelle ";
    ASSERT_TRUE(desk->formValid());
    desk->savePaymentForm();
    idle();
    EXPECT_EQ(desk->notice, "Payment recorded.");
    EXPECT_EQ(byReference("Zelle").amount, 12050);

    const PlazaPayment slashed = payment("pay/7");
    desk->openPaymentForm(slashed);
    EXPECT_EQ(desk->formAmount, "150.00");
    desk->formStatus = "Pending";
    desk->savePaymentForm();
    idle();
    EXPECT_EQ(desk->notice, "Payment record updated.");
    EXPECT_EQ(payment("pay/7").status, "Pending");
    EXPECT_EQ(count("PATCH", "/api/payments/pay%2F7"), 1);

    // A refusal closes the sheet with its message and the advice; nothing is reloaded.
    server.loseReplies("POST", "/api/payments", PlazaLostReply::badGateway);
    desk->openPaymentForm(std::nullopt);
    desk->formAmount = "5";
    desk->formReference = "Check";
    const int historyReads = count("GET", "/api/payments");
    desk->savePaymentForm();
    idle();
    EXPECT_FALSE(desk->paymentForm);
    EXPECT_TRUE(desk->error.endsWith(" Refresh the history before trying again.")) << desk->error.toStdString();
    EXPECT_EQ(count("GET", "/api/payments"), historyReads);
}

TEST_F(PaymentsDesk, RefundsAreDecidedAndRecordedIntoTheHistory) {
    signIn("u-1");
    load();
    // The owner records a refund made in Maverick: part of a processor payment gives a refund line.
    const PlazaPayment processor = payment("provider-13");
    desk->openExternalRefund(processor);
    desk->externalRefundAmount = "100";
    desk->externalRefundMaverickRef = " Refund 5521 ";
    desk->externalRefundReason = "Late report";
    EXPECT_FALSE(desk->externalRefundReady());
    desk->externalRefundDoneInMaverick = true;
    ASSERT_TRUE(desk->externalRefundReady());
    EXPECT_EQ(desk->externalRefundRecords(), "A refund line: Refund of Ref 1013 \u00B7 Refund 5521");
    desk->recordExternalRefund();
    idle();
    EXPECT_EQ(desk->notice, "Recorded the $100.00 Maverick refund in the payment history.");
    const PlazaPayment line = byReference("Refund of Ref 1013 \u00B7 Refund 5521");
    EXPECT_TRUE(line.id.startsWith("refund-"));
    EXPECT_EQ(line.amount, 10000);

    // A hand-recorded payment refunded in full is marked Refunded.
    const PlazaPayment hand = payment("pay-22");
    desk->openExternalRefund(hand);
    desk->externalRefundMaverickRef = "Refund 77";
    desk->externalRefundReason = "Cancelled";
    desk->externalRefundDoneInMaverick = true;
    EXPECT_EQ(desk->externalRefundRecords(), "This payment marked Refunded");
    desk->recordExternalRefund();
    idle();
    EXPECT_EQ(payment("pay-22").status, "Refunded");

    // The waiting request of u-3 is declined with an empty note.
    desk->setTab(PlazaPaymentsDesk::refundsTab);
    PlazaRefundRequest waiting;
    for (const auto& r : desk->refunds->requests)
        if (r.id == "rr1") waiting = r;
    desk->openDecision(waiting, "decline");
    ASSERT_TRUE(desk->canDecide());
    desk->decideRefund();
    idle();
    EXPECT_FALSE(desk->pendingRefund);
    for (const auto& r : desk->refunds->requests)
        if (r.id == "rr1") {
            EXPECT_EQ(r.status, "Declined");
        }
}

TEST_F(PaymentsDesk, TheExternalBalanceIsReconciledAndItsListCollapses) {
    signIn("u-1");
    load();
    ASSERT_TRUE(desk->externalBalance);
    // A check time with fractional seconds is read: 7.5 hours old, up to date.
    EXPECT_FALSE(desk->balanceStale());
    clock.current = QDateTime(QDate(2026, 12, 18), QTime(0, 0), Qt::UTC);
    EXPECT_TRUE(desk->balanceStale());
    // Four transfers and one adjustment: the collapsed list hides the fourth transfer.
    EXPECT_TRUE(desk->balanceHidesLines());
    desk->startBalance("reconcile");
    EXPECT_EQ(desk->balanceDate, PlazaLedgerDates::localDay(&clock));
    desk->balanceAmount = "12,000";
    desk->balanceNote = "Statement";
    ASSERT_TRUE(desk->balanceReady());
    desk->saveBalance();
    idle();
    EXPECT_TRUE(desk->balanceMode.isEmpty());
    EXPECT_EQ(desk->externalBalance->balance_cents, 1200000);
    EXPECT_EQ(desk->externalBalance->adjustments.size(), 2);
    EXPECT_FALSE(desk->externalBalance->estimated);
}

}  // namespace

namespace {

TEST_F(PaymentsDesk, TheExternalTabFollowsTheSessionsOwnerFlagAndTheNoticeStays) {
    signIn("u-1");
    load();
    desk->notice = "Payment recorded.";
    desk->setTab(PlazaPaymentsDesk::externalTab);
    std::optional<PlazaSession> session = client.api.session();
    ASSERT_TRUE(session);
    session->owner = false;
    client.api.setSession(session);
    EXPECT_EQ(desk->tab, PlazaPaymentsDesk::historyTab);
    EXPECT_EQ(desk->tabs().size(), 4);
    // The refund list still says this user decides: the history's refund button follows it.
    EXPECT_TRUE(desk->isOwner());
    const int balanceReads = count("GET", "/api/external-balance");
    session->owner = true;
    client.api.setSession(session);
    EXPECT_EQ(desk->tabs().size(), 5);
    EXPECT_EQ(count("GET", "/api/external-balance"), balanceReads);  // only the next load reads it
    load();
    EXPECT_EQ(count("GET", "/api/external-balance"), balanceReads + 1);
    EXPECT_EQ(desk->notice, "Payment recorded.");  // a load never clears the notice
}

}  // namespace

namespace {

TEST(PaymentsDeskRules, ShowMoreWheneverTheCollapsedListHidesALine) {
    PlazaTestClient client;
    PlazaPaymentsDesk desk(client.api, [] {});
    const auto withLines = [](int adjustments, int transfers) {
        PlazaExternalBalance b;
        for (int i = 0; i < adjustments; ++i) b.adjustments.push_back({QString::number(i), 100, "2026-12-01", "n", "t"});
        for (int i = 0; i < transfers; ++i) b.transfers.push_back({QString::number(i), "2026-12-01", "Bank", -100, "sent"});
        return b;
    };
    const struct {
        int adjustments, transfers;
        bool hides;
    } cases[] = {{0, 4, true}, {0, 3, false}, {1, 3, false}, {2, 0, true}, {2, 3, true}, {1, 4, true}, {0, 0, false}};
    for (const auto& c : cases) {
        desk.externalBalance = withLines(c.adjustments, c.transfers);
        EXPECT_EQ(desk.balanceHidesLines(), c.hides) << c.adjustments << " adjustments, " << c.transfers << " transfers";
    }
}

}  // namespace

namespace {

// Every write of the desk, each prepared on a fresh desk and then sent.
struct Write {
    const char* name;
    QByteArray method;
    QByteArray path;
    std::function<void(PlazaPaymentsDesk&)> prepare;
    std::function<void(PlazaPaymentsDesk&)> send;
    bool readsAfter = false;  // the write reads its lists again itself, failed or not
};

QList<Write> everyWrite() {
    const auto find = [](PlazaPaymentsDesk& d, const QString& id) {
        for (const auto& p : *d.ledger)
            if (p.id == id) return p;
        return PlazaPayment{};
    };
    return {
        {"mark paid", "POST", "/api/payments-terminal/invoices/oi4/record",
         [](PlazaPaymentsDesk& d) {
             d.openMarkPaid(d.invoices->invoices.at(3));
             d.reference = "Check 1043";
         },
         [](PlazaPaymentsDesk& d) { d.recordInvoicePayment(); }},
        {"change a plan", "POST", "/api/payments-terminal/plans/",
         [](PlazaPaymentsDesk&) {},
         [](PlazaPaymentsDesk& d) { d.manageSchedule(d.schedules->plans.first(), "pause"); }},
        {"record a payment", "POST", "/api/payments",
         [](PlazaPaymentsDesk& d) {
             d.openPaymentForm(std::nullopt);
             d.formAmount = "120.00";
             d.formReference = "Zelle";
         },
         [](PlazaPaymentsDesk& d) { d.savePaymentForm(); }},
        {"edit a payment", "PATCH", "/api/payments/pay-6",
         [find](PlazaPaymentsDesk& d) {
             d.openPaymentForm(find(d, "pay-6"));
             d.formReference = "Check 88";
         },
         [](PlazaPaymentsDesk& d) { d.savePaymentForm(); }},
        {"decide a refund", "POST", "/api/payments-terminal/refund-requests/rr1/decline",
         [](PlazaPaymentsDesk& d) { d.openDecision(d.refunds->requests.first(), "decline"); },
         [](PlazaPaymentsDesk& d) { d.decideRefund(); }},
        {"record a Maverick refund", "POST", "/api/payments-terminal/refund-requests",
         [find](PlazaPaymentsDesk& d) {
             d.openExternalRefund(find(d, "provider-1"));
             d.externalRefundMaverickRef = "Refund 5521";
             d.externalRefundReason = "Charged twice";
             d.externalRefundDoneInMaverick = true;
         },
         [](PlazaPaymentsDesk& d) { d.recordExternalRefund(); }, true},
        {"reconcile the balance", "POST", "/api/external-balance/",
         [](PlazaPaymentsDesk& d) {
             d.startBalance("reconcile");
             d.balanceAmount = "1,000.00";
             d.balanceNote = "Statement of December";
         },
         [](PlazaPaymentsDesk& d) { d.saveBalance(); }},
    };
}

}  // namespace

TEST_F(PaymentsDesk, EveryWriteWhoseAnswerIsLostIsHeldUntilAReadAndOutlivesTheDesk) {
    signIn("u-1");
    for (const Write& w : everyWrite()) {
        SCOPED_TRACE(w.name);
        auto first = std::make_unique<PlazaPaymentsDesk>(client.api, [] {}, &urls, &clock);
        first->load();
        ASSERT_TRUE(waitUntil([&] { return !first->loadInFlight; }));
        w.prepare(*first);
        const auto sent = [&] {
            int n = 0;
            for (const auto& r : server.requests()) n += r.method == w.method && r.path.startsWith(w.path) ? 1 : 0;
            return n;
        };
        const int before = sent();
        server.loseReplies(w.method, w.path, PlazaLostReply::failedWithMessage);
        w.send(*first);
        ASSERT_TRUE(waitUntil([&] { return !first->busy; }));
        ASSERT_EQ(sent(), before + 1);
        if (w.readsAfter) {
            // Its own reload started after the failure and showed the request: nothing held, and
            // what the read found replaces the unclear answer's message.
            EXPECT_TRUE(first->holdNotices({QStringLiteral("payments.")}).isEmpty());
            EXPECT_TRUE(first->error.isEmpty()) << first->error.toStdString();
            EXPECT_TRUE(first->notice.contains("was saved as a request")) << first->notice.toStdString();
            continue;
        }
        EXPECT_FALSE(first->error.isEmpty() && first->balanceError.isEmpty());
        ASSERT_FALSE(first->holdNotices({QStringLiteral("payments.")}).isEmpty());
        // The desk goes (the money home closes its sheet); the next one still refuses it.
        first.reset();
        PlazaPaymentsDesk next(client.api, [] {}, &urls, &clock);
        EXPECT_FALSE(next.holdNotices({QStringLiteral("payments.")}).isEmpty());
        // Its lists as they were before the failure are not a read after it: loaded now, they are.
        next.load();
        ASSERT_TRUE(waitUntil([&] { return !next.loadInFlight; }));
        EXPECT_TRUE(next.holdNotices({QStringLiteral("payments.")}).isEmpty())
            << next.holdNotices({QStringLiteral("payments.")}).join(' ').toStdString();
    }
}

TEST_F(PaymentsDesk, AWriteHeldRefusesTheSameWriteUntilTheReadLands) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1005");
    desk->openMarkPaid(inv);
    desk->reference = "Check 1043";
    server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Upstream request timeout")), "POST",
                     "/api/payments-terminal/invoices/" + inv.id.toUtf8() + "/record");
    desk->recordInvoicePayment();
    idle();
    EXPECT_TRUE(desk->error.endsWith(" Refresh invoices and history before trying again.")) << desk->error.toStdString();
    EXPECT_FALSE(desk->canMarkPaid(inv));
    EXPECT_FALSE(desk->canReviewMarkPaid());
    desk->recordInvoicePayment();  // refused while held
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/invoices/" + inv.id.toUtf8() + "/record"), 1);
    load();  // still listed: it did not happen, and it may be marked paid again
    EXPECT_TRUE(desk->canMarkPaid(inv));
}

TEST_F(PaymentsDesk, AConfirmationActsOnlyOnTheInvoiceItNamed) {
    signIn("u-1");
    load();
    PlazaOpenInvoice named = invoice("c-1005");
    desk->openMarkPaid(named);
    desk->reference = "Check 1043";
    named.amount += 100;  // the dialog named another amount than the list now holds
    desk->recordInvoicePayment(named);
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/invoices/" + named.id.toUtf8() + "/record"), 0);
    EXPECT_TRUE(desk->error.startsWith("This invoice changed while you were confirming.")) << desk->error.toStdString();
}

TEST_F(PaymentsDesk, ALostSessionOnEachWriteSignsOutAndHoldsNothing) {
    signIn("u-1");
    for (const Write& w : everyWrite()) {
        SCOPED_TRACE(w.name);
        PlazaPaymentsDesk d(client.api, [this] { ++signedOut; }, &urls, &clock);
        d.load();
        ASSERT_TRUE(waitUntil([&] { return !d.loadInFlight; }));
        w.prepare(d);
        server.pushFault(PlazaHttpResponse::error(401, QStringLiteral("Sign in")), w.method, w.path);
        const int before = signedOut;
        w.send(d);
        ASSERT_TRUE(waitUntil([&] { return !d.busy && signedOut > before; }));
        EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
        EXPECT_TRUE(d.holdNotices({QStringLiteral("payments.")}).isEmpty());
        client.signInSandbox("u-1");
    }
}

TEST_F(PaymentsDesk, ARefundIsCheckedAgainstWhatIsLeftAndEveryAmountFieldSaysWhy) {
    signIn("u-2");
    load();
    // pay-9 (385.00) has 50.00 waiting for the owner: 335.00 is left.
    desk->openRefundRequest(payment("pay-9"));
    EXPECT_EQ(desk->refundAmountText, "335.00");
    desk->refundReason = "Charged twice";
    const struct {
        const char* typed;
        bool valid;
        const char* problemStart;
    } cases[] = {
        {"335", true, ""},
        {"335.01", false, "Enter an amount up to $335.00"},
        {"385.00", false, "Enter an amount up to $335.00"},
        {"1,00", false, "Use commas only between groups of three digits"},
        {"12abc", false, "Enter the amount in digits"},
        {"-5", false, "Enter the amount without a minus sign"},
        {"0.001", false, "Enter at most two decimals"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        desk->refundAmountText = c.typed;
        EXPECT_EQ(desk->canReviewRefundRequest(), c.valid);
        if (QString(c.problemStart).isEmpty()) EXPECT_TRUE(desk->refundAmountProblem().isEmpty());
        else EXPECT_TRUE(desk->refundAmountProblem().startsWith(c.problemStart)) << desk->refundAmountProblem().toStdString();
    }
    // The same rule in the other money fields of the desk.
    for (QString PlazaPaymentsDesk::*field : {&PlazaPaymentsDesk::scheduleAmount, &PlazaPaymentsDesk::formAmount}) {
        (*desk).*field = "1,00";
        EXPECT_FALSE(PlazaMoneyInput::cents((*desk).*field));
        EXPECT_FALSE(desk->amountProblem((*desk).*field).isEmpty());
    }
    desk->balanceAmount = "1,00";
    EXPECT_FALSE(desk->balanceAmountProblem().isEmpty());
    // "1,000" is a thousand dollars in each of them.
    for (QString PlazaPaymentsDesk::*field : {&PlazaPaymentsDesk::scheduleAmount, &PlazaPaymentsDesk::formAmount}) {
        (*desk).*field = "1,000";
        EXPECT_EQ(PlazaMoneyInput::cents((*desk).*field), 100000);
        EXPECT_TRUE(desk->amountProblem((*desk).*field).isEmpty());
    }
    desk->balanceAmount = "1,000";
    EXPECT_TRUE(desk->balanceAmountProblem().isEmpty());
    desk->refundAmountText = "1,000";
    EXPECT_TRUE(desk->refundAmountProblem().startsWith("Enter an amount up to $335.00")) << desk->refundAmountProblem().toStdString();
}

TEST_F(PaymentsDesk, ALateCardReplyOfAnEarlierClientAndAnEarlierOpeningsSearchAreDropped) {
    signIn("u-1");
    load();
    desk->prepareNewSchedule();
    server.delayReplies("GET", "/api/payments-terminal/cards?client_id=c-1002", 400);
    desk->scheduleClientID = "c-1002";
    desk->loadScheduleCards("c-1002");
    desk->scheduleClientID = "c-1006";
    desk->loadScheduleCards("c-1006");
    settle([&] { return !desk->scheduleCards.isEmpty(); });
    EXPECT_FALSE(waitUntil([&] { return desk->scheduleCardID.startsWith("pp-c-1002"); }, 1000));
    EXPECT_TRUE(desk->scheduleCardID.startsWith("pp-c-1006")) << desk->scheduleCardID.toStdString();

    // A search of an earlier opening of the sheet never fills the one opened since.
    server.delayReplies("GET", "/api/clients", 400);
    desk->scheduleClientQuery = "cedar";
    desk->searchScheduleClients();
    desk->prepareNewSchedule();
    EXPECT_FALSE(waitUntil([&] { return !desk->scheduleClients.isEmpty(); }, 1200));
}

TEST_F(PaymentsDesk, HistoryFiltersSearchesAndPages) {
    signIn("u-1");
    load();
    struct Case {
        PlazaPaymentFilter filter;
        const char* query;
        QStringList expectedSome;
        QStringList expectedNone;
    };
    const Case cases[] = {
        {PlazaPaymentFilter::paid, "", {"provider-1"}, {"pay-9" /* refund requested */, "saved-2", "pay-3"}},
        {PlazaPaymentFilter::pending, "", {"saved-2", "pay-6"}, {"provider-1"}},
        {PlazaPaymentFilter::refunded, "", {"pay-3", "provider-7"}, {"provider-1", "saved-2"}},
        {PlazaPaymentFilter::all, "  CEDAR ", {"provider-1"}, {"saved-2"}},
        {PlazaPaymentFilter::all, "26500", {}, {"provider-1"}},  // amounts are not searched
    };
    for (const Case& c : cases) {
        desk->historyFilter = c.filter;
        desk->historyQuery = c.query;
        QStringList ids;
        for (const auto& p : desk->matchingPayments()) ids << p.id;
        for (const QString& id : c.expectedSome) EXPECT_TRUE(ids.contains(id)) << id.toStdString() << " " << c.query;
        for (const QString& id : c.expectedNone) EXPECT_FALSE(ids.contains(id)) << id.toStdString() << " " << c.query;
    }
    // Paging: the first 50 of what matches, and how many match in all.
    QList<PlazaPayment> many;
    for (int i = 0; i < 120; ++i) {
        PlazaPayment p = desk->ledger->first();
        p.id = QStringLiteral("pay-x%1").arg(i);
        many << p;
    }
    desk->ledger = many;
    desk->historyFilter = PlazaPaymentFilter::all;
    desk->historyQuery.clear();
    qsizetype total = 0;
    EXPECT_EQ(desk->matchingPayments(desk->historyLimit, &total).size(), 50);
    EXPECT_EQ(total, 120);
}

TEST_F(PaymentsDesk, ARefundMadeInMaverickSaysWhichStepFailed) {
    signIn("u-1");
    load();
    const auto prepare = [&] {
        desk->openExternalRefund(payment("provider-13"));
        desk->externalRefundAmount = "50";
        desk->externalRefundMaverickRef = "Refund 5521";
        desk->externalRefundReason = "Late report";
        desk->externalRefundDoneInMaverick = true;
        desk->tab = PlazaPaymentsDesk::historyTab;
    };
    // The request itself refused: nothing saved, the tab stays.
    prepare();
    server.pushFault(PlazaHttpResponse::error(409, QStringLiteral("Only a paid payment can be refunded.")), "POST",
                     "/api/payments-terminal/refund-requests");
    desk->recordExternalRefund();
    idle();
    EXPECT_EQ(desk->error, "Only a paid payment can be refunded. Check Refund requests before trying again: if a request "
                           "was saved, finish it there instead of recording it twice.");
    EXPECT_EQ(desk->tab, PlazaPaymentsDesk::historyTab);
    EXPECT_FALSE(desk->externalRefundPayment);
    // Saved, but its marking refused: the desk goes to Refund requests to finish it there.
    prepare();
    server.pushFault(PlazaHttpResponse::error(409, QStringLiteral("This request was already decided.")), "POST",
                     "/api/payments-terminal/refund-requests/rr");
    desk->recordExternalRefund();
    idle();
    EXPECT_EQ(desk->error, "The refund request was saved but could not be marked refunded: This request was already "
                           "decided. Finish it under Refund requests; nothing was recorded twice.");
    EXPECT_EQ(desk->tab, PlazaPaymentsDesk::refundsTab);
    EXPECT_TRUE(desk->notice.isEmpty());
    EXPECT_EQ(count("POST", "/api/payments-terminal/refund-requests"), 2);
}

// The second step of a refund made in Maverick whose answer is lost says one thing: the request
// is saved and whether it was marked is unclear, and the read that follows tells which.
TEST_F(PaymentsDesk, ARefundMadeInMaverickWhoseMarkingIsLostSaysOneThing) {
    signIn("u-1");
    load();
    const auto prepare = [&](const QString& id) {
        desk->openExternalRefund(payment(id));
        desk->externalRefundAmount = "50";
        desk->externalRefundMaverickRef = "Refund 5521";
        desk->externalRefundReason = "Late report";
        desk->externalRefundDoneInMaverick = true;
    };
    const QByteArray marking = "/api/payments-terminal/refund-requests/rr";
    {
        SCOPED_TRACE("marked, its answer lost");
        prepare("provider-13");
        server.loseReplies("POST", marking, PlazaLostReply::drop);
        desk->recordExternalRefund();
        idle();
        EXPECT_EQ(count("POST", "/api/payments-terminal/refund-requests"), 1);
        EXPECT_EQ(desk->tab, PlazaPaymentsDesk::refundsTab);
        EXPECT_TRUE(desk->notice.contains("is now refunded; only")) << desk->notice.toStdString();
        EXPECT_TRUE(desk->error.isEmpty()) << desk->error.toStdString();
        EXPECT_TRUE(desk->holdNotices({QStringLiteral("payments.")}).isEmpty());
    }
    {
        SCOPED_TRACE("not marked, its answer lost before the service saw it");
        desk->notice.clear();
        prepare("provider-16");
        server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", marking);
        desk->recordExternalRefund();
        idle();
        EXPECT_EQ(desk->tab, PlazaPaymentsDesk::refundsTab);
        EXPECT_FALSE(desk->notice.contains("refunded")) << desk->notice.toStdString();
        EXPECT_TRUE(desk->error.contains("Refund requests")) << desk->error.toStdString();
        EXPECT_FALSE(desk->error.contains("could not be marked refunded")) << desk->error.toStdString();
    }
}

// A sheet opened again after its write did not go through (held, then read as not done, or
// refused) keeps what was typed for it; after a write that went through it starts afresh.
TEST_F(PaymentsDesk, ASheetOpenedAgainAfterItsWriteDidNotGoThroughKeepsWhatWasTyped) {
    signIn("u-1");
    load();
    const QByteArray requests = "/api/payments-terminal/refund-requests";
    const auto letGo = [&](const QString& key) {
        if (desk->isHeld(key)) desk->liftHold(key);  // a read after the grace, or "I checked"
    };
    {
        SCOPED_TRACE("a refund made in Maverick, its first step lost");
        desk->openExternalRefund(payment("provider-13"));
        desk->externalRefundAmount = "50";
        desk->externalRefundMaverickRef = "Refund 5521";
        desk->externalRefundReason = "Late report";
        desk->externalRefundDoneInMaverick = true;
        server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", requests);
        desk->recordExternalRefund();
        idle();
        EXPECT_FALSE(desk->externalRefundPayment);
        letGo(PlazaPaymentsDesk::refundRequestHold("provider-13"));
        desk->openExternalRefund(payment("provider-13"));
        EXPECT_EQ(desk->externalRefundAmount, "50");
        EXPECT_EQ(desk->externalRefundMaverickRef, "Refund 5521");
        EXPECT_EQ(desk->externalRefundReason, "Late report");
        EXPECT_TRUE(desk->externalRefundDoneInMaverick);
        EXPECT_FALSE(desk->externalRefundReviewing);
        // Sent again, it goes through; the next opening starts afresh.
        desk->recordExternalRefund();
        idle();
        ASSERT_TRUE(desk->notice.startsWith("Recorded the ")) << desk->error.toStdString();
        desk->openExternalRefund(payment("provider-13"));
        EXPECT_TRUE(desk->externalRefundMaverickRef.isEmpty());
        EXPECT_TRUE(desk->externalRefundReason.isEmpty());
        desk->externalRefundPayment.reset();
    }
    {
        SCOPED_TRACE("a decision refused");
        PlazaRefundRequest open;
        for (const auto& r : desk->refunds->requests)
            if (r.status == "Requested") open = r;
        ASSERT_FALSE(open.id.isEmpty());
        desk->openDecision(open, "done");
        desk->refundNote = "Refund 7730";
        server.pushFault(PlazaHttpResponse::error(422, QStringLiteral("Ledger is locked.")), "POST", requests + "/" + open.id.toUtf8());
        desk->decideRefund();
        idle();
        EXPECT_EQ(desk->error, "Ledger is locked.");
        desk->pendingRefund.reset();  // the user closes the sheet
        desk->openDecision(open, "done");
        EXPECT_EQ(desk->refundNote, "Refund 7730");
        desk->openDecision(open, "decline");  // another decision starts afresh
        EXPECT_TRUE(desk->refundNote.isEmpty());
        desk->pendingRefund.reset();
    }
    {
        SCOPED_TRACE("an invoice's marking refused");
        const PlazaOpenInvoice inv = invoice("c-1005");
        desk->openMarkPaid(inv);
        desk->reference = "Check 1043";
        desk->paidOn = "2026-12-15";
        const QByteArray record = "/api/payments-terminal/invoices/" + inv.id.toUtf8() + "/record";
        server.pushFault(PlazaHttpResponse::error(422, QStringLiteral("Ledger is locked.")), "POST", record);
        desk->recordInvoicePayment();
        idle();
        EXPECT_EQ(desk->error, "Ledger is locked.");
        desk->openMarkPaid(inv);
        EXPECT_EQ(desk->reference, "Check 1043");
        EXPECT_EQ(desk->paidOn, "2026-12-15");
        // Another invoice starts afresh.
        desk->openMarkPaid(invoice("c-1006"));
        EXPECT_TRUE(desk->reference.isEmpty());
        EXPECT_EQ(desk->paidOn, "2026-12-16");
    }
}

namespace {

// The sandbox's stored payments file, and a change to it.
QJsonObject stored(PlazaTestClient& c) { return c.sandbox->data.value("payments").toObject(); }
void store(PlazaTestClient& c, const QJsonObject& p) { c.sandbox->data.insert("payments", p); }

void addHistoryRow(PlazaTestClient& c, const QJsonObject& row) {
    QJsonObject p = stored(c);
    QJsonArray history = p.value("payments").toArray();
    history.prepend(row);
    p.insert("payments", history);
    store(c, p);
}

}  // namespace

// A charge is settled by its invoice leaving the open list alone. A processor payment for the
// invoice in the history (one the charge made while the open list has not caught up, or an older
// one) never lets it be charged again while the invoice is listed; the history only says it went
// through. "I checked" lifts it.
TEST_F(PaymentsDesk, AHeldChargeIsLiftedOnlyByItsInvoiceLeavingTheOpenList) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1002");
    const QByteArray charge = "/api/payments-terminal/charge";
    const auto press = [&] {
        desk->prepareCharge(inv);
        settle([&] { return desk->chargeCards.has_value(); });
        desk->chargeStep = "Review";
        desk->charge();
        idle();
    };

    // The charge ran and its answer was lost; the open list read next still lists the invoice
    // (the processor is settling) while the history shows the payment.
    const QJsonValue openBefore = stored(client).value("invoices");
    server.loseReplies("POST", charge, PlazaLostReply::drop);
    press();
    ASSERT_EQ(count("POST", charge), 1);
    server.pushFault(PlazaHttpResponse::json(openBefore), "GET", "/api/payments-terminal/invoices");
    load();
    ASSERT_TRUE(desk->selectedInvoice()) << "the read lists the invoice still";
    bool inHistory = false;
    for (const auto& p : *desk->ledger) inHistory |= p.isVerifiedByProcessor() && p.document_id == inv.id;
    ASSERT_TRUE(inHistory);
    EXPECT_TRUE(desk->uncertainInvoiceIDs().contains(inv.id));
    EXPECT_FALSE(desk->canCharge(inv));
    EXPECT_TRUE(desk->holdNotice(PlazaPaymentsDesk::chargeHold(inv.id)).contains("the charge went through"))
        << desk->holdNotice(PlazaPaymentsDesk::chargeHold(inv.id)).toStdString();
    press();
    EXPECT_EQ(count("POST", charge), 1) << "a second charge while the invoice is listed";
    // The open list catches up: the charge happened, and the desk says so.
    load();
    EXPECT_TRUE(desk->uncertainInvoiceIDs().isEmpty());
    EXPECT_EQ(desk->notice, "The charge of " + plazaMoneyText(inv.amount) + " to " + inv.client_name +
                                " went through; only Plaza\u2019s answer was lost.");

    // A 502 before the route, with an older processor payment of the invoice in the history.
    const PlazaOpenInvoice other = invoice("c-1003");
    addHistoryRow(client, QJsonObject{{"id", "provider-older"}, {"client_id", other.client_id}, {"document_id", other.id},
                                      {"amount", 5000}, {"currency", "USD"}, {"status", "Paid"},
                                      {"reference", "Card charge (deposit)"}, {"paid_on", "2026-12-01"},
                                      {"client_name", other.client_name}});
    load();
    server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", charge);
    desk->prepareCharge(other);
    settle([&] { return desk->chargeCards.has_value(); });
    desk->chargeStep = "Review";
    desk->charge();
    idle();
    load();
    EXPECT_FALSE(desk->canCharge(other));
    EXPECT_TRUE(desk->readCannotTell(PlazaPaymentsDesk::chargeHold(other.id)));
    desk->prepareCharge(other);
    settle([&] { return desk->chargeCards.has_value(); });
    desk->chargeStep = "Review";
    desk->charge();
    idle();
    EXPECT_EQ(count("POST", charge), 2);
    EXPECT_FALSE(desk->error.isEmpty()) << "the refused press says why";
    // The user looked in Maverick: "I checked" lets it be charged.
    desk->liftHold(PlazaPaymentsDesk::chargeHold(other.id));
    EXPECT_TRUE(desk->canCharge(other));

    // Or they mark it paid by hand: that settles the held charge, and the invoice leaving the
    // list then tells of the marking, not of a charge.
    const PlazaOpenInvoice third = invoice("c-1005");
    server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", charge);
    desk->prepareCharge(third);
    settle([&] { return desk->chargeCards.has_value(); });
    desk->chargeStep = "Review";
    desk->charge();
    idle();
    ASSERT_TRUE(desk->uncertainInvoiceIDs().contains(third.id));
    desk->notice.clear();
    desk->openMarkPaid(third);
    desk->reference = "Check 1043";
    desk->recordInvoicePayment();
    idle();
    EXPECT_FALSE(desk->uncertainInvoiceIDs().contains(third.id));
    EXPECT_FALSE(desk->notice.contains("went through")) << desk->notice.toStdString();
    EXPECT_EQ(count("POST", charge), 3);
}

// Two screens recording the same refund made in Maverick: the second is refused while the first
// is on its way, through both its steps, so one request is saved and marked.
TEST_F(PaymentsDesk, ARefundMadeInMaverickIsRecordedByOneScreenAtATime) {
    signIn("u-1");
    load();
    PlazaPaymentsDesk other(client.api, [] {}, &urls, &clock);
    other.load();
    ASSERT_TRUE(waitUntil([&] { return !other.loadInFlight; }));
    for (PlazaPaymentsDesk* d : {desk.get(), &other}) {
        d->openExternalRefund(payment("provider-13"));
        d->externalRefundAmount = "50";
        d->externalRefundMaverickRef = "Refund 5521";
        d->externalRefundReason = "Late report";
        d->externalRefundDoneInMaverick = true;
    }
    // The marking is slow: the other screen presses between the two steps.
    server.delayReplies("POST", "/api/payments-terminal/refund-requests/rr", 400);
    desk->recordExternalRefund();
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& r : server.requests())
            if (r.method == "POST" && r.path.startsWith("/api/payments-terminal/refund-requests/rr")) return true;
        return false;
    }));
    ASSERT_TRUE(desk->busy);
    other.recordExternalRefund();
    EXPECT_FALSE(other.error.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !desk->busy && !other.busy; }));
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/refund-requests"), 1);
    int saved = 0;
    for (const QJsonValue& v : stored(client).value("refunds").toObject().value("requests").toArray())
        saved += v.toObject().value("payment_id").toString() == "provider-13" ? 1 : 0;
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(desk->notice.startsWith("Recorded the ")) << desk->error.toStdString();
}

// A held marking is known by the payment it writes into the history: an invoice that leaves the
// open list another way (charged elsewhere) does not read as marked paid.
TEST_F(PaymentsDesk, AHeldMarkingIsKnownByItsPaymentNotByTheInvoiceLeavingTheList) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1005");
    desk->openMarkPaid(inv);
    desk->reference = "Check 1043";
    server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST",
                     "/api/payments-terminal/invoices/" + inv.id.toUtf8() + "/record");
    desk->recordInvoicePayment();
    idle();
    ASSERT_TRUE(desk->isHeld(PlazaPaymentsDesk::markPaidHold(inv.id)));
    // Charged from elsewhere meanwhile: the invoice leaves the list, a card payment comes in.
    QJsonObject p = stored(client);
    QJsonObject open = p.value("invoices").toObject();
    QJsonArray list;
    for (const QJsonValue& v : open.value("invoices").toArray())
        if (v.toObject().value("id").toString() != inv.id) list.append(v);
    open.insert("invoices", list);
    p.insert("invoices", open);
    store(client, p);
    addHistoryRow(client, QJsonObject{{"id", "provider-elsewhere"}, {"client_id", inv.client_id}, {"document_id", inv.id},
                                      {"amount", inv.amount}, {"currency", "USD"}, {"status", "Paid"},
                                      {"reference", "Card charge"}, {"paid_on", "2026-12-16"},
                                      {"client_name", inv.client_name}});
    desk->notice.clear();
    load();
    EXPECT_FALSE(desk->notice.contains("was marked paid")) << desk->notice.toStdString();
}

// A held decision is known by the state it leaves the request in: "done" and "decline" by its
// status, a withdrawal by the request no longer waiting for the owner, whatever the service
// names that state; a request still waiting says it was not recorded.
TEST_F(PaymentsDesk, AHeldDecisionIsKnownByTheStateItLeavesTheRequestIn) {
    signIn("u-2");
    load();
    desk->openRefundRequest(payment("pay-22"));
    desk->refundAmountText = "100";
    desk->refundReason = "Charged twice";
    desk->submitRefundRequest();
    idle();
    PlazaRefundRequest mine;
    for (const auto& r : desk->refunds->requests)
        if (r.mine && r.status == "Requested") mine = r;
    ASSERT_FALSE(mine.id.isEmpty());
    const QByteArray withdraw = "/api/payments-terminal/refund-requests/" + mine.id.toUtf8() + "/withdraw";
    {
        SCOPED_TRACE("still waiting");
        desk->openDecision(mine, "withdraw");
        server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", withdraw);
        desk->decideRefund();
        idle();
        ASSERT_TRUE(desk->isHeld(PlazaPaymentsDesk::decisionHold(mine.id)));
        desk->notice.clear();
        load();
        EXPECT_FALSE(desk->notice.contains("no longer open")) << desk->notice.toStdString();
        if (desk->isHeld(PlazaPaymentsDesk::decisionHold(mine.id)))
            desk->liftHold(PlazaPaymentsDesk::decisionHold(mine.id));  // a read after the grace would tell
    }
    {
        SCOPED_TRACE("withdrawn, under the service's own name for it");
        desk->openDecision(mine, "withdraw");
        server.loseReplies("POST", withdraw, PlazaLostReply::drop);
        desk->decideRefund();
        idle();
        ASSERT_TRUE(desk->isHeld(PlazaPaymentsDesk::decisionHold(mine.id)));
        QJsonObject p = stored(client);
        QJsonObject refunds = p.value("refunds").toObject();
        QJsonArray list = refunds.value("requests").toArray();
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).toObject().value("id").toString() == mine.id) {
                QJsonObject r = list.at(i).toObject();
                EXPECT_EQ(r.value("status").toString(), "Withdrawn");
                r.insert("status", "Cancelled by requester");
                list.replace(i, r);
            }
        refunds.insert("requests", list);
        p.insert("refunds", refunds);
        store(client, p);
        load();
        EXPECT_FALSE(desk->isHeld(PlazaPaymentsDesk::decisionHold(mine.id)));
        EXPECT_TRUE(desk->notice.contains("is no longer open; only")) << desk->notice.toStdString();
        EXPECT_FALSE(desk->error.contains("was not recorded")) << desk->error.toStdString();
    }
}

// Finishing a card entry whose card is kept on file may keep it twice: after a lost answer it is
// not finished again until a read of the client's cards tells (the Refresh, or the sheet opened
// again). A card not kept on file is only handed back: finishing it again holds nothing.
TEST_F(PaymentsDesk, ACardKeptOnFileWhoseAnswerIsLostIsNotFinishedAgainUntilAReadShowsIt) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1004");  // a client without cards
    const auto enter = [&](bool keep) {
        desk->prepareCharge(inv);
        settle([&] { return desk->chargeCards.has_value(); });
        desk->saveCard = keep;
        desk->startCardEntry();
        idle();
        EXPECT_TRUE(desk->pendingCardSessionID);
        return "/api/payments-terminal/card-sessions/" + desk->pendingCardSessionID.value_or(QString()).toUtf8() + "/finish";
    };
    {
        SCOPED_TRACE("kept on file");
        const QByteArray finish = enter(true);
        server.loseReplies("POST", finish, PlazaLostReply::drop);
        desk->finishCardEntry();
        idle();
        EXPECT_EQ(count("POST", finish), 1);
        EXPECT_FALSE(desk->error.isEmpty());
        ASSERT_TRUE(desk->pendingCardSessionID);
        desk->finishCardEntry();
        idle();
        EXPECT_EQ(count("POST", finish), 1) << "finished again before a read";
        EXPECT_EQ(stored(client).value("cards").toObject().value(inv.client_id).toArray().size(), 1);
        load();
        EXPECT_TRUE(desk->notice.contains("was kept on file")) << desk->notice.toStdString();
        EXPECT_TRUE(desk->error.isEmpty()) << desk->error.toStdString();
        EXPECT_FALSE(desk->pendingCardSessionID);
        ASSERT_TRUE(desk->chargeCards);
        ASSERT_EQ(desk->chargeCards->size(), 1);
        EXPECT_EQ(desk->selectedCardID, desk->chargeCards->first().payment_profile_id);
        desk->finishCardEntry();
        idle();
        EXPECT_EQ(count("POST", finish), 1);
    }
    {
        SCOPED_TRACE("not kept on file");
        const QByteArray finish = enter(false);
        server.loseReplies("POST", finish, PlazaLostReply::drop);
        desk->finishCardEntry();
        idle();
        EXPECT_TRUE(desk->holdNotices({QStringLiteral("payments.")}).isEmpty());
        desk->finishCardEntry();
        idle();
        EXPECT_EQ(count("POST", finish), 2);
        EXPECT_FALSE(desk->pendingCardSessionID);
        ASSERT_TRUE(desk->chargeCards);
        EXPECT_EQ(desk->selectedCardID, desk->chargeCards->first().payment_profile_id);
    }
}

// Two desks on one client (the money home's sheet and the desk) start one card session at a
// time for a client.
TEST_F(PaymentsDesk, ACardSessionStartsOneAtATimeForAClient) {
    signIn("u-1");
    load();
    PlazaPaymentsDesk other(client.api, [] {}, &urls, &clock);
    other.load();
    ASSERT_TRUE(waitUntil([&] { return !other.loadInFlight; }));
    const PlazaOpenInvoice inv = invoice("c-1004");
    for (PlazaPaymentsDesk* d : {desk.get(), &other}) {
        d->prepareCharge(inv);
        ASSERT_TRUE(waitUntil([&] { return d->chargeCards.has_value(); }));
    }
    server.delayReplies("POST", "/api/payments-terminal/card-sessions", 300);
    desk->startCardEntry();
    other.startCardEntry();
    EXPECT_FALSE(other.error.isEmpty()) << "the second start says why it waits";
    ASSERT_TRUE(waitUntil([&] { return !desk->busy && !other.busy; }));
    EXPECT_EQ(count("POST", "/api/payments-terminal/card-sessions"), 1);
    EXPECT_TRUE(desk->pendingCardSessionID);
    EXPECT_FALSE(other.pendingCardSessionID);
    other.startCardEntry();  // once the first has landed, it may start its own
    ASSERT_TRUE(waitUntil([&] { return !other.busy; }));
    EXPECT_EQ(count("POST", "/api/payments-terminal/card-sessions"), 2);
}

// A save clears only what it sent: a balance note typed while the save ran stays, with its form.
// And the payment form opened again after its save did not go through keeps what was typed.
TEST_F(PaymentsDesk, ASaveClearsOnlyWhatItSentAndAFormOpenedAgainKeepsWhatDidNotGoThrough) {
    signIn("u-1");
    load();
    {
        SCOPED_TRACE("the starting balance, its note changed while it was saved");
        desk->startBalance("baseline");
        desk->balanceAmount = "5,000";
        desk->balanceNote = "Opening statement";
        server.delayReplies("POST", "/api/external-balance/baseline", 300);
        desk->saveBalance();
        ASSERT_TRUE(desk->busy);
        desk->balanceNote = "Opening statement, page 2";
        idle();
        EXPECT_EQ(desk->externalBalance->baseline->amount_cents, 500000);
        EXPECT_EQ(desk->balanceMode, "baseline");
        EXPECT_EQ(desk->balanceNote, "Opening statement, page 2");
        // Unchanged, the form lets go of it.
        desk->balanceNote = "Opening statement, page 2";
        desk->saveBalance();
        idle();
        EXPECT_TRUE(desk->balanceMode.isEmpty());
        EXPECT_TRUE(desk->balanceNote.isEmpty());
    }
    {
        SCOPED_TRACE("a new payment refused, its form opened again");
        desk->openPaymentForm(std::nullopt);
        desk->formAmount = "120.00";
        desk->formReference = "Zelle 4411";
        server.pushFault(PlazaHttpResponse::error(422, QStringLiteral("Ledger is locked.")), "POST", "/api/payments");
        desk->savePaymentForm();
        idle();
        EXPECT_FALSE(desk->paymentForm);
        desk->openPaymentForm(std::nullopt);
        EXPECT_EQ(desk->formAmount, "120.00");
        EXPECT_EQ(desk->formReference, "Zelle 4411");
        desk->savePaymentForm();
        idle();
        EXPECT_EQ(desk->notice, "Payment recorded.");
        desk->openPaymentForm(std::nullopt);  // after it went through, a fresh form
        EXPECT_TRUE(desk->formAmount.isEmpty());
        EXPECT_TRUE(desk->formReference.isEmpty());
        desk->paymentForm.reset();
    }
}

// A write's reply closes the sheet it was sent from, never one opened for another record while
// it was on its way.
TEST_F(PaymentsDesk, AReplyClosesOnlyTheSheetItWasSentFrom) {
    signIn("u-1");
    load();
    {
        SCOPED_TRACE("the payment form");
        desk->openPaymentForm(std::nullopt);
        desk->formAmount = "120.00";
        desk->formReference = "Zelle 4411";
        server.delayReplies("POST", "/api/payments", 300);
        desk->savePaymentForm();
        ASSERT_TRUE(desk->busy);
        desk->openPaymentForm(payment("pay-6"));
        idle();
        EXPECT_EQ(desk->notice, "Payment recorded.");
        ASSERT_TRUE(desk->paymentForm);
        ASSERT_TRUE(desk->paymentForm->editing);
        EXPECT_EQ(desk->paymentForm->editing->id, "pay-6");
        desk->paymentForm.reset();
    }
    {
        SCOPED_TRACE("a refund made in Maverick");
        desk->openExternalRefund(payment("provider-13"));
        desk->externalRefundAmount = "50";
        desk->externalRefundMaverickRef = "Refund 5521";
        desk->externalRefundReason = "Late report";
        desk->externalRefundDoneInMaverick = true;
        server.delayReplies("POST", "/api/payments-terminal/refund-requests", 300);
        desk->recordExternalRefund();
        ASSERT_TRUE(desk->busy);
        desk->openExternalRefund(payment("provider-16"));
        idle();
        EXPECT_TRUE(desk->notice.startsWith("Recorded the ")) << desk->error.toStdString();
        ASSERT_TRUE(desk->externalRefundPayment);
        EXPECT_EQ(desk->externalRefundPayment->id, "provider-16");
    }
}

// The balance form's own line says what the read after an unclear save found.
TEST_F(PaymentsDesk, TheBalanceFormSaysWhatTheReadAfterAnUnclearSaveFound) {
    signIn("u-1");
    load();
    desk->startBalance("baseline");
    desk->balanceAmount = "5,000";
    desk->balanceNote = "Opening statement";
    server.loseReplies("POST", "/api/external-balance/baseline", PlazaLostReply::drop);
    desk->saveBalance();
    idle();
    EXPECT_TRUE(desk->balanceError.endsWith(" Refresh to see whether it was saved.")) << desk->balanceError.toStdString();
    desk->balanceNote = "Opening statement, corrected";  // typed since: the form keeps it
    load();
    EXPECT_TRUE(desk->notice.contains("was saved; only")) << desk->notice.toStdString();
    EXPECT_TRUE(desk->balanceError.isEmpty()) << desk->balanceError.toStdString();
    EXPECT_TRUE(desk->error.isEmpty()) << desk->error.toStdString();
    EXPECT_EQ(desk->balanceNote, "Opening statement, corrected");
}

// Marking an invoice paid settles its held charge only once the marking is done or a read finds
// it: a marking the service refuses, or whose answer is lost as well, leaves "Charge card" off,
// and a read that finds the invoice gone says it was marked paid, not that a charge went through.
TEST_F(PaymentsDesk, AMarkingRefusedOrLostLeavesTheHeldChargeHeld) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1002");
    const QByteArray charge = "/api/payments-terminal/charge";
    const QByteArray record = "/api/payments-terminal/invoices/" + inv.id.toUtf8() + "/record";
    const auto pressCharge = [&] {
        desk->prepareCharge(inv);
        settle([&] { return desk->chargeCards.has_value(); });
        desk->chargeStep = "Review";
        desk->charge();
        idle();
    };
    const auto markPaid = [&] {
        desk->openMarkPaid(inv);
        desk->reference = "Check 1043";
        desk->recordInvoicePayment();
        idle();
    };
    const auto chargeHeld = [&] {
        EXPECT_TRUE(desk->uncertainInvoiceIDs().contains(inv.id));
        EXPECT_FALSE(desk->canCharge(inv));
    };
    server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", charge);
    pressCharge();
    ASSERT_EQ(count("POST", charge), 1);
    chargeHeld();

    {
        SCOPED_TRACE("the marking refused");
        server.pushFault(PlazaHttpResponse::error(422, QStringLiteral("Ledger is locked.")), "POST", record);
        markPaid();
        EXPECT_EQ(count("POST", record), 1);
        EXPECT_EQ(desk->error, "Ledger is locked.");
        chargeHeld();
        load();
        chargeHeld();
        pressCharge();
        EXPECT_EQ(count("POST", charge), 1) << "a second charge after a refused marking";
    }
    {
        SCOPED_TRACE("the marking's answer lost before the service saw it");
        server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", record);
        markPaid();
        EXPECT_EQ(count("POST", record), 2);
        chargeHeld();
        load();
        ASSERT_TRUE(desk->selectedInvoice()) << "the invoice is still open";
        chargeHeld();
        pressCharge();
        EXPECT_EQ(count("POST", charge), 1) << "a second charge after a lost marking";
    }
    {
        SCOPED_TRACE("the marking done, its answer lost");
        if (desk->isHeld(PlazaPaymentsDesk::markPaidHold(inv.id))) desk->liftHold(PlazaPaymentsDesk::markPaidHold(inv.id));
        server.loseReplies("POST", record, PlazaLostReply::drop);
        markPaid();
        EXPECT_EQ(count("POST", record), 3);
        chargeHeld();
        desk->notice.clear();
        load();
        EXPECT_FALSE(desk->selectedInvoice());
        EXPECT_TRUE(desk->uncertainInvoiceIDs().isEmpty());
        EXPECT_FALSE(desk->isHeld(PlazaPaymentsDesk::markPaidHold(inv.id)));
        EXPECT_TRUE(desk->notice.contains("was marked paid")) << desk->notice.toStdString();
        EXPECT_FALSE(desk->notice.contains("went through")) << desk->notice.toStdString();
    }
    EXPECT_EQ(count("POST", charge), 1);
}

// A reload that changes the invoice while the hosted card entry runs is followed once it ends:
// the sheet says so and asks for the review again, and the charge sends what the review shows.
TEST_F(PaymentsDesk, AnInvoiceChangedDuringTheCardEntryIsReviewedAgainOnceItEnds) {
    signIn("u-1");
    load();
    const PlazaOpenInvoice inv = invoice("c-1002");
    desk->prepareCharge(inv);
    settle([&] { return desk->chargeCards.has_value(); });
    server.delayReplies("POST", "/api/payments-terminal/card-sessions", 2000);
    desk->startCardEntry();
    ASSERT_TRUE(desk->busy);
    // The service now bills 500.00 more; a reload reads it while the card entry waits.
    QJsonObject p = stored(client);
    QJsonObject invoices = p.value("invoices").toObject();
    QJsonArray list = invoices.value("invoices").toArray();
    const qint64 raised = inv.amount + 50000;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).toObject().value("id").toString() == inv.id) {
            QJsonObject o = list.at(i).toObject();
            o.insert("amount", raised);
            list.replace(i, o);
        }
    invoices.insert("invoices", list);
    p.insert("invoices", invoices);
    store(client, p);
    desk->load();
    settle([&] { return !desk->loadInFlight; });
    ASSERT_TRUE(desk->busy) << "the card entry ended before the reload landed";
    idle();
    ASSERT_TRUE(desk->pendingCardSessionID);
    desk->finishCardEntry();
    idle();
    ASSERT_TRUE(desk->chargeInvoice());
    EXPECT_EQ(desk->chargeInvoice()->amount, raised);
    EXPECT_TRUE(desk->chargeChangedNote.contains(plazaMoneyText(raised))) << desk->chargeChangedNote.toStdString();
    desk->chargeStep = "Review";
    desk->charge();
    idle();
    ASSERT_EQ(count("POST", "/api/payments-terminal/charge"), 1) << "the confirmation did nothing";
    QJsonObject body;
    for (const auto& r : server.requests())
        if (r.path == "/api/payments-terminal/charge") body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.value("amount").toInteger(), raised);
    ASSERT_TRUE(desk->chargeReceipt);
    EXPECT_TRUE(desk->chargeReceipt->approved);

    // A confirmation pressed on a review the list has changed under never does nothing silently.
    const PlazaOpenInvoice next = invoice("c-1003");
    desk->prepareCharge(next);
    settle([&] { return desk->chargeCards.has_value(); });
    desk->chargeStep = "Review";
    for (auto& i : desk->invoices->invoices)
        if (i.id == next.id) i.amount += 100;
    desk->charge();
    idle();
    EXPECT_EQ(count("POST", "/api/payments-terminal/charge"), 1);
    EXPECT_EQ(desk->chargeStep, "Choose card");
    EXPECT_FALSE(desk->chargeChangedNote.isEmpty());
}

// A new plan held after a lost answer names its client and what it bills: other clients' plans
// (and other plans of that client) go out; the same plan is refused until a read tells, and a
// read that does not find it lets it be sent again.
TEST_F(PaymentsDesk, ANewPlanHeldForOneClientLeavesEveryOtherPlanFree) {
    signIn("u-1");
    load();
    const QByteArray plans = "/api/payments-terminal/plans";
    const auto fill = [&](const QString& query, const QString& description) {
        desk->prepareNewSchedule();
        desk->scheduleClientQuery = query;
        desk->searchScheduleClients();
        settle([&] { return !desk->scheduleClients.isEmpty(); });
        desk->scheduleClientID = desk->scheduleClients.first().id;
        desk->loadScheduleCards(desk->scheduleClientID);
        settle([&] { return !desk->scheduleCardID.isEmpty(); });
        desk->scheduleDescription = description;
        desk->scheduleAmount = "49";
    };
    fill("cedar", "Monthly care");
    server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", plans);
    desk->createSchedule();
    idle();
    ASSERT_EQ(count("POST", plans), 1);
    ASSERT_TRUE(desk->scheduleUncertain());
    EXPECT_TRUE(desk->canStartNewSchedule());
    EXPECT_FALSE(desk->canReviewNewSchedule());
    EXPECT_TRUE(desk->scheduleRefusal().contains("Cedar Roofing Co.")) << desk->scheduleRefusal().toStdString();
    desk->createSchedule();
    idle();
    EXPECT_EQ(count("POST", plans), 1);

    // Another client's plan goes out meanwhile; the plans read after it hold no plan of the
    // first: that one did not happen, and may be sent again.
    fill("bluebonnet", "Monthly care");
    ASSERT_TRUE(desk->canReviewNewSchedule());
    desk->createSchedule();
    idle();
    EXPECT_EQ(count("POST", plans), 2);
    EXPECT_FALSE(desk->scheduleUncertain());
    EXPECT_TRUE(desk->error.contains("for Cedar Roofing Co. (Monthly care, from 2026-12-16) was not created"))
        << desk->error.toStdString();
    fill("cedar", "Monthly care");
    EXPECT_TRUE(desk->canReviewNewSchedule());

    // Held again, another plan of the same client goes out too.
    server.loseReplies("POST", plans, PlazaLostReply::badGateway);
    desk->createSchedule();
    idle();
    ASSERT_TRUE(desk->scheduleUncertain());
    fill("cedar", "Weekly posts");
    ASSERT_TRUE(desk->canReviewNewSchedule());
    desk->createSchedule();
    idle();
    EXPECT_EQ(count("POST", plans), 4);
    // Its list shows the first as made: the read found it.
    EXPECT_FALSE(desk->scheduleUncertain());
    EXPECT_TRUE(desk->notice.contains("for Cedar Roofing Co. (Monthly care, from 2026-12-16) was created"))
        << desk->notice.toStdString();
}

// The money home reads the payments and the plans too: what it shows settles the desk's holds,
// and a desk alive says what the read told.
TEST_F(PaymentsDesk, TheMoneyHomesReadTellsTheDesksHolds) {
    signIn("u-1");
    load();
    desk->openPaymentForm(std::nullopt);
    desk->formAmount = "75";
    desk->formReference = "Check 2044";
    server.loseReplies("POST", "/api/payments", PlazaLostReply::unreadable);
    desk->savePaymentForm();
    idle();
    ASSERT_EQ(desk->heldKeys({PlazaPaymentsDesk::recordHolds()}).size(), 1);
    PlazaMoneyHomeModel home(client.api, [] {}, &clock);
    home.load();
    settle([&] { return !home.loading; });
    EXPECT_TRUE(desk->heldKeys({PlazaPaymentsDesk::recordHolds()}).isEmpty());
    EXPECT_TRUE(desk->notice.startsWith("The payment of $75.00 (Check 2044) was recorded")) << desk->notice.toStdString();
}
