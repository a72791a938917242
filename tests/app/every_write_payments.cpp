// The payment desk's writes in the table of every write.
#include "every_write.h"

#include "payments/payments_desk.h"
#include "platform/fakes.h"

#include <QJsonArray>

// A namespace of its own: the table's files are compiled in one batch with the other areas'.
namespace every_write_payments {

// The sandbox's payments file.
QJsonObject stored(PlazaTestClient& c) { return c.sandbox->data.value("payments").toObject(); }
void store(PlazaTestClient& c, const QJsonObject& p) { c.sandbox->data.insert("payments", p); }
QJsonArray storedList(PlazaTestClient& c, const char* object, const char* list) {
    const QJsonValue v = stored(c).value(QLatin1String(object));
    return list ? v.toObject().value(QLatin1String(list)).toArray() : v.toArray();
}
void prependTo(PlazaTestClient& c, const char* object, const char* list, const QJsonObject& row) {
    QJsonObject p = stored(c);
    if (!list) {
        QJsonArray a = p.value(QLatin1String(object)).toArray();
        a.prepend(row);
        p.insert(QLatin1String(object), a);
    } else {
        QJsonObject o = p.value(QLatin1String(object)).toObject();
        QJsonArray a = o.value(QLatin1String(list)).toArray();
        a.prepend(row);
        o.insert(QLatin1String(list), a);
        p.insert(QLatin1String(object), o);
    }
    store(c, p);
}
QString sandboxToday(PlazaTestClient& c) { return stored(c).value("status").toObject().value("today").toString(); }

// The payment desk, signed in as `user` (the owner by default), its lists loaded by prepare().
class DeskDrive : public PlazaWriteDriveBase {
public:
    explicit DeskDrive(PlazaTestClient& c, const QString& user = QStringLiteral("u-1")) : client(c) {
        client.signInSandbox(user);
        desk = std::make_unique<PlazaPaymentsDesk>(client.api, [] {});
        QObject::connect(desk.get(), &PlazaPaymentsDesk::changed, [this] { sawDone(says()); });
    }
    QByteArray method() const override { return "POST"; }
    bool quiet() override { return ran() && !desk->busy && !desk->loadInFlight; }
    void reload() override { run(desk->load()); }
    bool saysDone() override { return saidDone() || says(); }
    // What the desk shows now says the write was done.
    virtual bool says() const { return !doneWords.isEmpty() && desk->notice.contains(doneWords); }
    void loadDesk() {
        run(desk->load());
        ASSERT_TRUE(plazaWriteWait([this] { return quiet() && desk->invoices.has_value(); }));
    }
    template <class T> void await(QCoro::Task<T>&& task, const std::function<bool()>& until) {
        run(std::move(task));
        ASSERT_TRUE(plazaWriteWait([this, until] { return quiet() && until(); }));
    }

    PlazaTestClient& client;
    std::unique_ptr<PlazaPaymentsDesk> desk;
    QString doneWords;
};

// Cedar Roofing's open invoice charged to its saved card from the charge sheet's review.
class ChargeDrive : public DeskDrive {
public:
    explicit ChargeDrive(PlazaTestClient& c) : DeskDrive(c) {}
    QByteArray path() const override { return "/api/payments-terminal/charge"; }
    void prepare() override {
        loadDesk();
        for (const PlazaOpenInvoice& i : desk->invoices->invoices)
            if (i.id == invoiceID) desk->prepareCharge(i);
        ASSERT_TRUE(plazaWriteWait([this] { return desk->chargeCards.has_value(); }));
        desk->chargeStep = QStringLiteral("Review");
    }
    void press() override { run(desk->charge()); }
    // The card payments of the invoice in the history.
    int records() override {
        int n = 0;
        for (const QJsonValue& v : storedList(client, "payments", nullptr))
            n += v.toObject().value("document_id").toString() == invoiceID &&
                         v.toObject().value("id").toString().startsWith("provider-")
                     ? 1
                     : 0;
        return n;
    }
    // An earlier card payment of the same invoice (a deposit) already in the history.
    void addOlderTwin() override {
        prependTo(client, "payments", nullptr,
                  QJsonObject{{"id", "provider-older"}, {"client_id", "c-1002"}, {"document_id", invoiceID}, {"amount", 5000},
                              {"currency", "USD"}, {"status", "Paid"}, {"reference", "Card charge (deposit)"},
                              {"paid_on", "2026-12-01"}, {"client_name", "Cedar Roofing Co."}});
    }
    bool says() const override {
        return (desk->chargeReceipt && desk->chargeReceipt->approved) ||
               (desk->notice.startsWith(QLatin1String("The charge of ")) && desk->notice.contains(QLatin1String("went through")));
    }
    bool keptTyping() override { return desk->selectedCardID == QLatin1String("pp-c-1002-1"); }

    const QString invoiceID = QStringLiteral("oi1");
};

// A new card for Lakeside Family Law (no card on file yet) typed on the hosted page with "Keep this
// card on file", then "I entered the card".
class CardEntryDrive : public DeskDrive {
public:
    explicit CardEntryDrive(PlazaTestClient& c) : DeskDrive(c) {
        // The hosted page is opened by a fake opener, never a browser.
        desk = std::make_unique<PlazaPaymentsDesk>(client.api, [] {}, &urls);
        QObject::connect(desk.get(), &PlazaPaymentsDesk::changed, [this] { sawDone(says()); });
        doneWords = QStringLiteral("was kept on file");
    }
    QByteArray path() const override { return "/api/payments-terminal/card-sessions/cs"; }
    void prepare() override {
        loadDesk();
        for (const PlazaOpenInvoice& i : desk->invoices->invoices)
            if (i.client_id == clientID) desk->prepareCharge(i);
        ASSERT_TRUE(plazaWriteWait([this] { return desk->chargeCards.has_value(); }));
        desk->saveCard = true;
        await(desk->startCardEntry(), [this] { return desk->pendingCardSessionID.has_value(); });
    }
    void press() override { run(desk->finishCardEntry()); }
    int records() override {
        return int(stored(client).value("cards").toObject().value(clientID).toArray().size());
    }
    void addOlderTwin() override {
        QJsonObject p = stored(client);
        QJsonObject cards = p.value("cards").toObject();
        cards.insert(clientID, QJsonArray{QJsonObject{{"payment_profile_id", "pp-older"}, {"card_type", "Visa"},
                                                      {"last4", "4242"}, {"expiration", "09/29"}, {"saved", true}}});
        p.insert("cards", cards);
        store(client, p);
    }
    // The session to finish is still there to finish.
    bool keptTyping() override { return desk->pendingCardSessionID.has_value(); }

    FakeUrlOpener urls;
    const QString clientID = QStringLiteral("c-1004");
};

// Pecan Street Pediatrics' invoice marked paid by check.
class MarkPaidDrive : public DeskDrive {
public:
    explicit MarkPaidDrive(PlazaTestClient& c) : DeskDrive(c) { doneWords = QStringLiteral("was marked paid"); }
    QByteArray path() const override { return "/api/payments-terminal/invoices/oi4/record"; }
    void prepare() override {
        loadDesk();
        for (const PlazaOpenInvoice& i : desk->invoices->invoices)
            if (i.id == QLatin1String("oi4")) desk->openMarkPaid(i);
        desk->reference = QStringLiteral("Check 1043");
    }
    void press() override { run(desk->recordInvoicePayment()); }
    int records() override { return int(storedList(client, "payments", nullptr).size()); }
    void addOlderTwin() override {
        prependTo(client, "payments", nullptr,
                  QJsonObject{{"id", "pay-older"}, {"client_id", "c-1005"}, {"amount", 110000}, {"currency", "USD"},
                              {"status", "Paid"}, {"reference", "Check 1043"}, {"paid_on", sandboxToday(client)},
                              {"client_name", "Pecan Street Pediatrics"}});
    }
    bool keptTyping() override { return desk->reference == QLatin1String("Check 1043"); }
};

// A new monthly plan of $9.99 for Cedar Roofing.
class PlanDrive : public DeskDrive {
public:
    explicit PlanDrive(PlazaTestClient& c) : DeskDrive(c) { doneWords = QStringLiteral("was created"); }
    QByteArray path() const override { return "/api/payments-terminal/plans"; }
    void prepare() override {
        loadDesk();
        desk->prepareNewSchedule();
        desk->scheduleClientQuery = QStringLiteral("cedar");
        await(desk->searchScheduleClients(), [this] { return !desk->scheduleClients.isEmpty(); });
        desk->scheduleClientID = desk->scheduleClients.first().id;
        await(desk->loadScheduleCards(desk->scheduleClientID), [this] { return !desk->scheduleCardID.isEmpty(); });
        desk->scheduleDescription = QStringLiteral("Monthly care");
        desk->scheduleAmount = QStringLiteral("9.99");
    }
    void press() override { run(desk->createSchedule()); }
    int records() override { return int(storedList(client, "schedules", "plans").size()); }
    void addOlderTwin() override {
        prependTo(client, "schedules", "plans",
                  QJsonObject{{"id", "plan-older"}, {"client_name", "Cedar Roofing Co."}, {"title", "Monthly care"},
                              {"amount", 999}, {"cadence", "monthly"}, {"next_date", sandboxToday(client)},
                              {"status", "Active"}, {"terminal", true}});
    }
    bool keptTyping() override {
        return desk->scheduleDescription == QLatin1String("Monthly care") && desk->scheduleAmount == QLatin1String("9.99");
    }
};

// A payment of $120.00 by Zelle recorded by hand, no client linked.
class RecordDrive : public DeskDrive {
public:
    explicit RecordDrive(PlazaTestClient& c) : DeskDrive(c) { doneWords = QStringLiteral("was recorded"); }
    QByteArray path() const override { return "/api/payments"; }
    void prepare() override {
        loadDesk();
        desk->openPaymentForm(std::nullopt);
        desk->formAmount = QStringLiteral("120.00");
        desk->formReference = QStringLiteral("Zelle 4411");
    }
    void press() override { run(desk->savePaymentForm()); }
    int records() override { return int(storedList(client, "payments", nullptr).size()); }
    void addOlderTwin() override {
        prependTo(client, "payments", nullptr,
                  QJsonObject{{"id", "pay-older"}, {"amount", 12000}, {"currency", "USD"}, {"status", "Paid"},
                              {"reference", "Zelle 4411"}, {"paid_on", sandboxToday(client)}});
    }
    bool keptTyping() override {
        return desk->formAmount == QLatin1String("120.00") && desk->formReference == QLatin1String("Zelle 4411");
    }
};

// A staff member asks the owner for $100.00 of Northwind Dental's payment back.
class RefundRequestDrive : public DeskDrive {
public:
    explicit RefundRequestDrive(PlazaTestClient& c) : DeskDrive(c, QStringLiteral("u-2")) {
        doneWords = QStringLiteral("was sent to the owner; only");
    }
    QByteArray path() const override { return "/api/payments-terminal/refund-requests"; }
    void prepare() override {
        loadDesk();
        for (const PlazaPayment& p : *desk->ledger)
            if (p.id == QLatin1String("pay-22")) desk->openRefundRequest(p);
        desk->refundAmountText = QStringLiteral("100");
        desk->refundReason = QStringLiteral("Charged twice");
    }
    void press() override { run(desk->submitRefundRequest()); }
    int records() override { return int(storedList(client, "refunds", "requests").size()); }
    // The same request, declined before.
    void addOlderTwin() override {
        QJsonObject pay;
        for (const QJsonValue& v : storedList(client, "payments", nullptr))
            if (v.toObject().value("id").toString() == QLatin1String("pay-22")) pay = v.toObject();
        prependTo(client, "refunds", "requests",
                  QJsonObject{{"id", "rr-older"}, {"payment_id", "pay-22"}, {"client_id", pay.value("client_id")},
                              {"amount", 10000}, {"reason", "Charged twice"}, {"status", "Declined"},
                              {"requested_by_id", "u-2"}, {"requested_by_name", "Tobias Lindqvist"},
                              {"requested_at", "2026-12-01T10:00:00Z"}, {"client_name", pay.value("client_name")},
                              {"reference", pay.value("reference")}, {"paid_amount", pay.value("amount")}, {"mine", false}});
    }
    bool keptTyping() override {
        return desk->refundAmountText == QLatin1String("100") && desk->refundReason == QLatin1String("Charged twice");
    }
};

// The owner marks the open request rr1 (Stonebridge Chiropractic's $50.00) refunded in Maverick.
class DecisionDrive : public DeskDrive {
public:
    explicit DecisionDrive(PlazaTestClient& c) : DeskDrive(c) { doneWords = QStringLiteral("is now refunded; only"); }
    QByteArray path() const override { return "/api/payments-terminal/refund-requests/rr1/done"; }
    void prepare() override {
        loadDesk();
        ASSERT_TRUE(desk->refunds.has_value());
        for (const PlazaRefundRequest& r : desk->refunds->requests)
            if (r.id == QLatin1String("rr1")) desk->openDecision(r, QStringLiteral("done"));
        ASSERT_TRUE(desk->pendingRefund.has_value());
        desk->refundNote = QStringLiteral("Refund 5521");
    }
    void press() override { run(desk->decideRefund()); }
    // The requests marked refunded.
    int records() override {
        int n = 0;
        for (const QJsonValue& v : storedList(client, "refunds", "requests"))
            n += v.toObject().value("status").toString() == QLatin1String("Refunded") ? 1 : 0;
        return n;
    }
    // Another request of the same payment, refunded before with the same reference.
    void addOlderTwin() override {
        prependTo(client, "refunds", "requests",
                  QJsonObject{{"id", "rr-older"}, {"payment_id", "pay-9"}, {"client_id", "c-1010"}, {"amount", 1000},
                              {"reason", "Late report"}, {"status", "Refunded"}, {"requested_by_id", "u-3"},
                              {"requested_by_name", "Priya Raman"}, {"requested_at", "2026-12-01T10:00:00Z"},
                              {"note", "Refund 5521"}, {"client_name", "Stonebridge Chiropractic"}, {"reference", "Ref 1009"},
                              {"paid_amount", 38500}, {"mine", false}});
    }
    bool keptTyping() override { return desk->refundNote == QLatin1String("Refund 5521"); }
};

// The owner pauses Cedar Roofing's quarterly plan from its "Manage" menu.
class PlanChangeDrive : public DeskDrive {
public:
    explicit PlanChangeDrive(PlazaTestClient& c) : DeskDrive(c) { doneWords = QStringLiteral("is now paused; only"); }
    QByteArray path() const override { return "/api/payments-terminal/plans/plan1/pause"; }
    void prepare() override {
        loadDesk();
        const auto listed = desk->currentPlan(QStringLiteral("plan1"));
        ASSERT_TRUE(listed.has_value());
        plan = *listed;
        desk->askScheduleChange(plan, QStringLiteral("pause"));
    }
    // The confirmation's button, on the plan it named.
    void press() override { run(desk->manageSchedule(plan, QStringLiteral("pause"))); }
    int records() override {
        int n = 0;
        for (const QJsonValue& v : storedList(client, "schedules", "plans"))
            n += v.toObject().value("status").toString() == QLatin1String("Paused") ? 1 : 0;
        return n;
    }
    // Another plan of the same client, paused before.
    void addOlderTwin() override {
        prependTo(client, "schedules", "plans",
                  QJsonObject{{"id", "plan-older"}, {"client_name", "Cedar Roofing Co."}, {"title", "Quarterly SEO retainer"},
                              {"amount", 89950}, {"cadence", "quarterly"}, {"next_date", "2027-03-22"},
                              {"status", "Paused"}, {"terminal", true}});
    }
    bool keptTyping() override { return true; }

    PlazaPaymentSchedule plan;
};

// The owner corrects the reference of a hand-recorded pending payment.
class EditDrive : public DeskDrive {
public:
    explicit EditDrive(PlazaTestClient& c) : DeskDrive(c) { doneWords = QStringLiteral("was updated; only"); }
    QByteArray method() const override { return "PATCH"; }
    QByteArray path() const override { return "/api/payments/pay-6"; }
    void prepare() override {
        loadDesk();
        for (const PlazaPayment& p : *desk->ledger)
            if (p.id == QLatin1String("pay-6")) desk->openPaymentForm(p);
        ASSERT_TRUE(desk->paymentForm.has_value());
        desk->formReference = QStringLiteral("Check 88");
    }
    void press() override { run(desk->savePaymentForm()); }
    // The payments that read "Check 88".
    int records() override {
        int n = 0;
        for (const QJsonValue& v : storedList(client, "payments", nullptr))
            n += v.toObject().value("reference").toString() == QLatin1String("Check 88") ? 1 : 0;
        return n;
    }
    void addOlderTwin() override {
        prependTo(client, "payments", nullptr,
                  QJsonObject{{"id", "pay-older"}, {"client_id", "c-1007"}, {"amount", 34000}, {"currency", "USD"},
                              {"status", "Pending"}, {"reference", "Check 88"}, {"paid_on", "2026-11-07"},
                              {"client_name", "Hill Country Landscaping"}});
    }
    bool keptTyping() override { return desk->formReference == QLatin1String("Check 88"); }
};

// The owner sets the external account's starting balance to $5,000.00.
class BaselineDrive : public DeskDrive {
public:
    explicit BaselineDrive(PlazaTestClient& c) : DeskDrive(c) { doneWords = QStringLiteral("was saved; only"); }
    QByteArray path() const override { return "/api/external-balance/baseline"; }
    void prepare() override {
        loadDesk();
        ASSERT_TRUE(plazaWriteWait([this] { return desk->externalBalance.has_value(); }));
        desk->startBalance(QStringLiteral("baseline"));
        desk->balanceAmount = QStringLiteral("5,000");
        desk->balanceNote = QStringLiteral("Opening statement");
    }
    void press() override { run(desk->saveBalance()); }
    // The starting balance holds what is sent (there is one starting balance).
    int records() override {
        const QJsonObject b = stored(client).value("external_balance").toObject().value("baseline").toObject();
        return b.value("amount_cents").toInteger() == 500000 && b.value("source").toString() == QLatin1String("Opening statement")
                   ? 1
                   : 0;
    }
    // A reconciliation with the same words, made before.
    void addOlderTwin() override {
        prependTo(client, "external_balance", "adjustments",
                  QJsonObject{{"id", "adj-older"}, {"amount_cents", 500000}, {"as_of", PlazaLedgerDates::localDay()},
                              {"note", "Opening statement"}, {"recorded_at", "2026-12-01T09:00:00Z"}});
    }
    bool keptTyping() override {
        return desk->balanceAmount == QLatin1String("5,000") && desk->balanceNote == QLatin1String("Opening statement");
    }
};

// The owner records a $50.00 refund of a Maverick payment made in Maverick's dashboard: its
// request is saved, then marked refunded with Maverick's reference (the write driven here).
class MaverickRefundDrive : public DecisionDrive {
public:
    explicit MaverickRefundDrive(PlazaTestClient& c) : DecisionDrive(c) {}
    // The new request's marking (the request itself goes to the bare path).
    QByteArray path() const override { return "/api/payments-terminal/refund-requests/rr"; }
    void prepare() override {
        loadDesk();
        for (const PlazaPayment& p : *desk->ledger)
            if (p.id == QLatin1String("provider-13")) desk->openExternalRefund(p);
        ASSERT_TRUE(desk->externalRefundPayment.has_value());
        desk->externalRefundAmount = QStringLiteral("50");
        desk->externalRefundMaverickRef = QStringLiteral("Refund 5521");
        desk->externalRefundReason = QStringLiteral("Late report");
        desk->externalRefundDoneInMaverick = true;
    }
    void press() override { run(desk->recordExternalRefund()); }
    bool says() const override {
        return desk->notice.contains(doneWords) || desk->notice.startsWith(QLatin1String("Recorded the "));
    }
    // An earlier refund of the same payment, recorded with the same reference.
    void addOlderTwin() override {
        prependTo(client, "refunds", "requests",
                  QJsonObject{{"id", "rr-older"}, {"payment_id", "provider-13"}, {"client_id", "c-1014"}, {"amount", 5000},
                              {"reason", "Late report"}, {"status", "Refunded"}, {"requested_by_id", "u-1"},
                              {"requested_by_name", "Owner"}, {"requested_at", "2026-12-01T10:00:00Z"},
                              {"note", "Refund 5521"}, {"client_name", "Tidewater Coffee Roasters"}, {"reference", "Ref 1013"},
                              {"paid_amount", 44500}, {"mine", true}});
    }
    bool keptTyping() override { return desk->externalRefundMaverickRef == QLatin1String("Refund 5521"); }
};

// The owner reconciles the external account to $12,000.00.
class ReconcileDrive : public DeskDrive {
public:
    explicit ReconcileDrive(PlazaTestClient& c) : DeskDrive(c) { doneWords = QStringLiteral("was saved; only"); }
    QByteArray path() const override { return "/api/external-balance/reconcile"; }
    void prepare() override {
        loadDesk();
        ASSERT_TRUE(plazaWriteWait([this] { return desk->externalBalance.has_value(); }));
        desk->startBalance(QStringLiteral("reconcile"));
        desk->balanceAmount = QStringLiteral("12,000");
        desk->balanceNote = QStringLiteral("Statement of December");
    }
    void press() override { run(desk->saveBalance()); }
    int records() override { return int(storedList(client, "external_balance", "adjustments").size()); }
    void addOlderTwin() override {
        prependTo(client, "external_balance", "adjustments",
                  QJsonObject{{"id", "adj-older"}, {"amount_cents", 100}, {"as_of", PlazaLedgerDates::localDay()},
                              {"note", "Statement of December"}, {"recorded_at", "2026-12-01T09:00:00Z"}});
    }
    bool keptTyping() override {
        return desk->balanceAmount == QLatin1String("12,000") && desk->balanceNote == QLatin1String("Statement of December");
    }
};

const PlazaWriteRows rows{
    PlazaWriteRow::held("chargeInvoice", "PlazaPaymentsDesk", "charge", plazaDrive<ChargeDrive>()),
    PlazaWriteRow::held("recordOfflineInvoicePayment", "PlazaPaymentsDesk", "mark paid", plazaDrive<MarkPaidDrive>()),
    PlazaWriteRow::held("createPaymentPlan", "PlazaPaymentsDesk", "new plan", plazaDrive<PlanDrive>()),
    PlazaWriteRow::held("recordPayment", "PlazaPaymentsDesk", "hand record", plazaDrive<RecordDrive>()),
    // The desk sends it from the refund request sheet and, as the first step of a refund made in
    // Maverick, from that sheet: one write, one key, one sender (sendRefundRequest). The drive
    // takes the request sheet: the second step's path begins with the request's.
    PlazaWriteRow::held("requestPaymentRefund", "PlazaPaymentsDesk", "refund request", plazaDrive<RefundRequestDrive>()),
    // Sent from the decision sheet and, as the second step of a refund made in Maverick, from
    // that sheet: both through the desk's one sender of a decision (sendDecision), each driven.
    PlazaWriteRow::held("decidePaymentRefund", "PlazaPaymentsDesk", "decision", plazaDrive<DecisionDrive>()),
    PlazaWriteRow::held("decidePaymentRefund", "PlazaPaymentsDesk", "refund made in Maverick",
                        plazaDrive<MaverickRefundDrive>()),
    PlazaWriteRow::held("reconcileExternalBalance", "PlazaPaymentsDesk", "reconciliation", plazaDrive<ReconcileDrive>()),
    // These three set a state, but the desk holds them after an unclear answer as it does every
    // write it states (a read tells whether the state is the one sent): each is driven.
    PlazaWriteRow::held("managePaymentSchedule", "PlazaPaymentsDesk", "plan change", plazaDrive<PlanChangeDrive>()),
    PlazaWriteRow::held("updatePayment", "PlazaPaymentsDesk", "edit", plazaDrive<EditDrive>()),
    PlazaWriteRow::held("setExternalBaseline", "PlazaPaymentsDesk", "baseline", plazaDrive<BaselineDrive>()),
    PlazaWriteRow::harmless("startCardSession",
                            "it only opens a card-entry session: nothing is kept or charged until a card is typed on its "
                            "page, and a session whose page was never opened is never used"),
    // A card kept on file may be kept twice by a second finishing (nothing promises otherwise):
    // held. One not kept on file is only handed back, and goes one flight at a time.
    PlazaWriteRow::held("finishCardSession", "PlazaPaymentsDesk", "card kept on file", plazaDrive<CardEntryDrive>()),
};

}  // namespace every_write_payments
