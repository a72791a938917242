// The payment desk's model: the six lists it shows (terminal status, open invoices, recurring
// plans, payment history, refund requests and, for the owner, the external account), every
// form's state, and the writes: card charges with their hosted card entry, invoices marked
// paid, recurring plans, refund requests and decisions, refunds made in Maverick, payments
// recorded and edited by hand, and the external balance. Main thread only; no widget.
//
// Loads never overlap (loadInFlight); writes never overlap (busy, tested and set before the
// first suspension). Each write is stated once (payments_writes.h) and sent in a flight on the
// API client's holds, which outlive this desk: a write on its way, held after an unclear
// answer, or (a charge, a marking) done, is refused. A read hands what it shows to the holds,
// which tell whether a held write happened by finding the write itself; every desk alive
// shows what a read told, whichever screen made the read.
#pragma once

#include "api/payments.h"
#include "payments/payments_writes.h"
#include "money/money_rules.h"
#include "records/crm_contacts.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaUrlOpener;
class PlazaClock;

class PlazaPaymentsDesk : public QObject {
    Q_OBJECT
public:
    PlazaPaymentsDesk(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* urlOpener = nullptr,
                      const PlazaClock* clock = nullptr, QObject* parent = nullptr);
    ~PlazaPaymentsDesk() override;

    // ---- tabs, header --------------------------------------------------------------------
    static inline const QString openInvoicesTab = QStringLiteral("Open invoices");
    static inline const QString schedulesTab = QStringLiteral("Schedules");
    static inline const QString historyTab = QStringLiteral("History");
    static inline const QString refundsTab = QStringLiteral("Refund requests");
    static inline const QString externalTab = QStringLiteral("External account");

    // The four common tabs, and "External account" for a session whose owner flag is set.
    QStringList tabs() const;
    // Who decides refunds: the refund list's can_decide once loaded, the session's owner flag before.
    bool isOwner() const;
    // The session's own owner flag (the external account follows it alone).
    bool sessionOwner() const;
    QString subtitle() const;
    std::optional<PlazaOpenInvoice> selectedInvoice() const;
    void setTab(const QString& tab);
    QString today() const;  // the terminal's day, else this machine's
    bool canStartNewSchedule() const;

    // ---- loads ---------------------------------------------------------------------------
    // Every list, one after another; a load started while one runs returns at once.
    QCoro::Task<void> load();
    // The history, the refund requests and the open invoices (after a write to the ledger).
    QCoro::Task<void> reloadLedger();

    // ---- open invoices: card charge ------------------------------------------------------
    enum class ChargeContent { gone, receipt, review, choose };
    ChargeContent chargeContent() const;
    // The invoice the charge sheet was opened for (its header and receipt stay after a reload
    // no longer lists it).
    const std::optional<PlazaOpenInvoice>& chargeInvoice() const { return m_chargeInvoice; }
    std::optional<PlazaPaymentCard> chosenCard() const;
    bool canCharge(const PlazaOpenInvoice& invoice) const;  // the row's "Charge card" is enabled
    // The invoice was charged from this client with a clear answer: it is never charged again.
    bool charged(const PlazaOpenInvoice& invoice) const;
    // The invoices whose charge may have happened without an answer (held for as long as the
    // client runs).
    QSet<QString> uncertainInvoiceIDs() const;
    void prepareCharge(const PlazaOpenInvoice& invoice);
    QCoro::Task<void> startCardEntry();
    QCoro::Task<void> finishCardEntry();
    // Charges the invoice exactly as the sheet shows it (chargeInvoice()); nothing is sent when
    // a reload has changed that invoice meanwhile (the sheet says so and asks again), nor while
    // a charge of it is held (the desk says why).
    QCoro::Task<void> charge();
    // Set when a reload changed the charged invoice while its sheet was open (during the card
    // entry too): what changed.
    QString chargeChangedNote;
    // The hosted card page's address as the service sent it, checked: https, one of the two
    // allowed hosts on its port, the form's path. An allowed host is "host" (the https port,
    // 443) or "host:port".
    static bool isCardPage(const QString& url, const QStringList& allowedHosts);
    // The dashboard's and its sandbox's hosts; a sandbox host that is the service's own (the
    // local sandbox serves the page itself) on the service's port.
    static QStringList configuredCardHosts();
    static QStringList configuredCardHosts(const QUrl& service);
    void setCardHosts(QStringList hosts) { m_cardHosts = std::move(hosts); }

    // ---- open invoices: marked paid ------------------------------------------------------
    void openMarkPaid(const PlazaOpenInvoice& invoice);
    bool canMarkPaid(const PlazaOpenInvoice& invoice) const;  // the row's "Mark paid" is enabled
    bool canReviewMarkPaid() const;
    // Why the "Mark paid" form's Review is greyed, when it lasts: what is missing or held.
    QString markPaidReason() const;
    QString markPaidMessage() const;
    // Writes the selected invoice's payment. `named`: the invoice the confirmation named; when
    // the selected invoice is no longer that one (gone or changed), nothing is sent.
    QCoro::Task<void> recordInvoicePayment(std::optional<PlazaOpenInvoice> named = std::nullopt);

    // ---- schedules -----------------------------------------------------------------------
    void askScheduleChange(const PlazaPaymentSchedule& plan, const QString& action);
    bool canManage(const PlazaPaymentSchedule& plan) const;
    QString scheduleChangeMessage() const;
    // The plan as the list shows it now, none when it left the list.
    std::optional<PlazaPaymentSchedule> currentPlan(const QString& id) const;
    QCoro::Task<void> manageSchedule(PlazaPaymentSchedule plan, QString action);
    void prepareNewSchedule();
    QCoro::Task<void> searchScheduleClients();
    QCoro::Task<void> loadScheduleCards(QString clientID);
    bool canReviewNewSchedule() const;
    QString newScheduleMessage() const;
    QCoro::Task<void> createSchedule();
    // A new plan (of any client) may have been created without an answer.
    bool scheduleUncertain() const;
    // The plan the sheet holds now, as it would be sent (none while its amount does not read).
    std::optional<PlazaPaymentPlanDraft> scheduleDraft() const;
    // Why that plan may not be sent now (held, or created already); empty when it may.
    QString scheduleRefusal() const;
    static QList<std::pair<QString, QString>> cadences();  // label, value

    // ---- refunds -------------------------------------------------------------------------
    PlazaPaymentRefundState refundState() const;
    std::optional<PlazaPayment> refundPayment() const;
    std::optional<qint64> refundAmountCents() const;
    std::optional<qint64> externalRefundCents() const;
    // What a typed amount field says: the reading rule's line, or for a refund the amount
    // left (empty while the text is empty or reads).
    QString amountProblem(const QString& typed, bool allowZero = false) const;
    QString refundAmountProblem() const;
    QString externalRefundAmountProblem() const;
    // The history row offers its refund (refund state and no refund write held for it).
    bool canOfferRefund(const PlazaPayment& payment, const PlazaPaymentRefundState& state) const;
    bool canEditPayment(const PlazaPayment& payment) const;
    // Why a refund of the payment made in Maverick may not be recorded now: one being recorded,
    // or one whose marking is held (empty when it may).
    QString maverickRefundRefusal(const QString& paymentID) const;
    void openRefundRequest(const PlazaPayment& payment);
    bool canReviewRefundRequest() const;
    QString refundRequestMessage() const;
    QCoro::Task<void> submitRefundRequest();
    void openDecision(const PlazaRefundRequest& request, const QString& action);
    bool canOpenDecision(const PlazaRefundRequest& request) const;
    bool canDecide() const;  // the decision sheet's confirming button
    QCoro::Task<void> decideRefund();
    void openExternalRefund(const PlazaPayment& payment);
    bool externalRefundReady() const;
    QString externalRefundRecords() const;  // "Plaza will record"
    QCoro::Task<void> recordExternalRefund();

    // ---- history -------------------------------------------------------------------------
    QList<PlazaPayment> matchingPayments() const;
    // The first `limit` matching payments, and in `total` how many match in all.
    // `state`: the refund state already built from the requests (none: built here).
    QList<PlazaPayment> matchingPayments(qsizetype limit, qsizetype* total,
                                         const PlazaPaymentRefundState* state = nullptr) const;
    PlazaPaymentTotals::Received receivedThisMonth() const;
    // The refund requests shown: the first `refundLimit` in the service's order.
    int refundLimit = 100;

    // ---- hand-recorded payments ----------------------------------------------------------
    void openPaymentForm(const std::optional<PlazaPayment>& payment);
    QStringList formStatuses() const;
    bool formMarksRefund() const;
    bool formValid() const;
    // What the form still needs before its Review (the first missing or unreadable field), or
    // empty when it can be reviewed. Not the moment a request runs.
    QString formReason() const;
    bool canRecordPayment() const;  // the form's new record is not held
    QCoro::Task<void> searchFormClients();
    void chooseFormClient(const QString& id);
    QCoro::Task<void> savePaymentForm();

    // ---- external account ----------------------------------------------------------------
    void startBalance(const QString& mode);
    bool balanceReady() const;
    QString balanceAmountProblem() const;
    QCoro::Task<void> saveBalance();
    bool balanceStale() const;
    // "Show more" shows whenever the collapsed list hides a line.
    bool balanceHidesLines() const;

    // ---- the state (read by the view; fields the user types are set through set()) --------
    template <class T> void set(T PlazaPaymentsDesk::*field, T value) {
        if (this->*field == value) return;
        this->*field = std::move(value);
        emit changed();
    }
    void notify() { emit changed(); }

    QString tab = openInvoicesTab;
    std::optional<PlazaOpenInvoices> invoices;
    std::optional<QList<PlazaPayment>> ledger;
    std::optional<PlazaSchedules> schedules;
    std::optional<PlazaRefundRequests> refunds;
    std::optional<PlazaTerminalStatus> terminal;
    std::optional<PlazaExternalBalance> externalBalance;
    bool loading = true;
    bool loadInFlight = false;
    bool busy = false;
    QString error;
    QString notice;

    std::optional<QString> selectedInvoiceID;
    QString reference;
    QString paidOn;
    bool showingRecord = false;
    bool showingConfirm = false;

    bool showingCharge = false;
    std::optional<QList<PlazaPaymentCard>> chargeCards;
    QString selectedCardID;
    QString chargeStep = QStringLiteral("Choose card");
    std::optional<PlazaChargeReceipt> chargeReceipt;
    QString chargeKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QString> pendingCardSessionID;
    bool saveCard = false;

    std::optional<PlazaPaymentSchedule> pendingSchedule;
    QString pendingScheduleAction;
    bool showingNewSchedule = false;
    bool confirmingNewSchedule = false;
    QString scheduleClientQuery;
    QList<PlazaClientSearchHit> scheduleClients;
    QString scheduleClientID;
    QList<PlazaPaymentCard> scheduleCards;
    QString scheduleCardID;
    QString scheduleDescription;
    QString scheduleAmount;
    QString scheduleCadence = QStringLiteral("monthly");
    QString scheduleStart;

    bool showingRefundRequest = false;
    bool showingRefundRequestConfirm = false;
    QString refundPaymentID;
    QString refundAmountText;
    QString refundReason;
    std::optional<PlazaRefundRequest> pendingRefund;
    QString refundAction;
    QString refundNote;

    PlazaPaymentFilter historyFilter = PlazaPaymentFilter::all;
    QString historyQuery;
    int historyLimit = 50;

    struct PaymentForm {
        QUuid id;
        std::optional<PlazaPayment> editing;
    };
    std::optional<PaymentForm> paymentForm;
    QString formClientQuery;
    QList<PlazaClientSearchHit> formClients;
    QString formClientID;
    QString formClientName;
    QString formAmount;
    QString formStatus = QStringLiteral("Paid");
    QString formReference;
    QString formDate;
    bool formReviewing = false;

    std::optional<PlazaPayment> externalRefundPayment;
    QString externalRefundAmount;
    QString externalRefundReason;
    QString externalRefundMaverickRef;
    bool externalRefundDoneInMaverick = false;
    bool externalRefundReviewing = false;

    QString balanceMode;
    QString balanceAmount;
    QString balanceDate;
    QString balanceNote;
    QString balanceError;
    bool balanceExpanded = false;

    PlazaAPI& api() const { return m_api; }

    // ---- holds of writes whose result cannot be told (kept by the API client) --------------
    static QString chargeHold(const QString& invoiceID) { return plaza::payments::chargeKey(invoiceID); }
    static QString markPaidHold(const QString& invoiceID) { return plaza::payments::markPaidKey(invoiceID); }
    static QString planChangeHold(const QString& planID) { return plaza::payments::planChangeKey(planID); }
    static QString editHold(const QString& paymentID) { return plaza::payments::editKey(paymentID); }
    static QString refundRequestHold(const QString& paymentID) { return plaza::payments::refundRequestKey(paymentID); }
    static QString decisionHold(const QString& requestID) { return plaza::payments::decisionKey(requestID); }
    static QString cardEntryHold(const QString& clientID) { return plaza::payments::cardEntryKey(clientID); }
    // The prefixes of the holds of new plans, new hand records and the external balance.
    static QString planHolds() { return plaza::payments::planKeys(); }
    static QString recordHolds() { return plaza::payments::recordKeys(); }
    static QString balanceHolds() { return plaza::payments::balanceKeys(); }
    bool isHeld(const QString& key) const;
    // The keys held under the prefixes, in order.
    QStringList heldKeys(const QStringList& prefixes) const;
    // The notices of the holds under a key prefix ("payments.record/"), for a tab's banner.
    QStringList holdNotices(const QStringList& prefixes) const;
    QString holdNotice(const QString& key) const;
    // Whether no read of this desk can tell whether the held write happened (a charge whose
    // invoice is still listed, a record no list shows): the user lifts it once they checked.
    bool readCannotTell(const QString& key) const;
    // "I checked": the user has looked where the notice said.
    void liftHold(const QString& key);

signals:
    void changed();
    // A load finished (the refresh button and the placeholders follow loadInFlight).
    void loadFinished();

private:
    QCoro::Task<void> loadAfterRunning();
    QCoro::Task<void> loadChargeCards(QString clientID, QString key);
    void failed(const std::exception_ptr& error, bool onlyWhenEmpty = false);
    // A read told whether a held write of the desk happened: its words are shown, and on
    // "happened" the fields that still hold what was sent let go of it.
    void applyReading(const PlazaWriteReading& reading);
    // A write that ended in a lost session: the busy flag drops, the page redraws and the
    // signed-out handler runs (true). Any other failure changes nothing here (false).
    bool endedBySignOut(const std::exception_ptr& error);
    void setTabFromOwner();
    QString localDay() const;
    // The charge sheet follows a reload that changed its invoice: it says so and asks again.
    // Only a charge on its way keeps the sheet on the invoice it was sent for.
    void followChargeInvoice();
    QString scheduleClientName() const;

    // What a refund write sent by sendRefundRequest() or sendDecision() came to. Both sheets that
    // send one (the request sheet and the decision sheet, and the refund made in Maverick, which
    // sends a request and then its decision) go through these, so each write is stated, flown and
    // landed in one place.
    struct Sent {
        bool sent = false;  // false: refused before sending (`refusal` says why)
        QString refusal;
        PlazaWriteFlight::Landing landing = PlazaWriteFlight::Landing::refused;
        std::exception_ptr failure;
        QString id;  // a new request: its id
    };
    QCoro::Task<Sent> sendRefundRequest(PlazaWrite write, QString paymentID, qint64 cents, QString reason);
    QCoro::Task<Sent> sendDecision(PlazaWrite write, QString requestID, QString action, QString note);
    // Shows the message of a held write's unclear answer; a read that tells about that write
    // replaces it (happened: the notice says so and the message goes).
    void showHeldError(const QString& key, const QString& text);
    // Closes the sheet of a refund made in Maverick when it is still that payment's.
    void closeExternalRefund(const QString& paymentID);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaUrlOpener* m_urlOpener;
    const PlazaClock* m_clock;
    QStringList m_cardHosts;
    std::optional<PlazaOpenInvoice> m_chargeInvoice;
    bool m_lastSessionOwner = false;
    quint64 m_scheduleSearch = 0;
    quint64 m_formSearch = 0;
    // What the pending card entry's session was started with: its client, and whether its card
    // is kept on file.
    QString m_cardSessionClient;
    bool m_cardSessionKeeps = false;
    struct HeldError {
        QString key;
        QString text;
    } m_heldError;
    HeldError m_heldBalanceError;  // the same for the balance form's own line
    // The record whose sheet's typed values were sent and did not go through (refused, held, or
    // a read showed it did not happen): opening its sheet again keeps what was typed.
    QString m_unsentRequest;   // refund request: the payment's id
    QString m_unsentDecision;  // decision: the request's id and the action
    QString m_unsentExternal;  // refund made in Maverick: the payment's id
    QString m_unsentForm;      // the payment form: the edited payment's id, or "new"
    QString m_unsentMarkPaid;  // marked paid: the invoice's id
    // A refund made in Maverick whose request was saved and whose marking's answer was unclear:
    // once a read says it was not marked, the sheet's press marks that request only.
    struct SavedExternal {
        QString paymentID;
        QString requestID;
    } m_savedExternal;
    // That request, while the sheet is open on its payment and the request still waits.
    std::optional<PlazaRefundRequest> savedExternalRequest() const;
    // What is left to refund of the sheet's payment, the saved request's own amount not taken.
    qint64 externalRefundLeft() const;
};
