/*
 * Turns each payment operation into one API request: most build a path and, where needed, a JSON
 * body, then decode the reply into a record. Terminal operations share the kTerminal prefix, while
 * hand-recorded payments and the external balance have paths of their own. Where an action, status
 * or amount is checked, a bad value throws before anything is sent. Arguments are taken by value
 * because a suspended coroutine outlives its caller's temporaries; `api` is a reference and must
 * outlive the task.
 */
#include "api/payments.h"

#include "api/verbs.h"

namespace {
// Ends with a slash, so the pieces appended to it must not start with one.
const QString kTerminal = QStringLiteral("/api/payments-terminal/");
// Ids placed in a path or query go through here; values in a JSON body do not need it.
QString paymentPiece(const QString& s) { return PlazaAPI::urlPiece(s); }
}  // namespace

QCoro::Task<PlazaCardsResponse> paymentCards(PlazaAPI& api, QString clientID) {
    co_return co_await api.request<PlazaCardsResponse>(kTerminal + QStringLiteral("cards?client_id=") + paymentPiece(clientID));
}

QCoro::Task<PlazaCardSessionStart> startCardSession(PlazaAPI& api, QString clientID, bool saveCard) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("client_id"), clientID}, {QStringLiteral("save_card"), saveCard}};
    co_return co_await api.request<PlazaCardSessionStart>(
        kTerminal + QStringLiteral("card-sessions"), QByteArrayLiteral("POST"),
        payload);
}

// The finish call carries its id in the path and posts an empty object. The reply wraps the card,
// and only the card is handed back.
QCoro::Task<PlazaPaymentCard> finishCardSession(PlazaAPI& api, QString id) {
    const auto finished = co_await api.request<PlazaCardSessionFinished>(
        kTerminal + QStringLiteral("card-sessions/") + paymentPiece(id) + QStringLiteral("/finish"), QByteArrayLiteral("POST"), QJsonObject{});
    co_return finished.card;
}

// Client, invoice id, amount and description all come from the same invoice record, so the charge
// is for the amount that record holds, with no way to pass a different one. The request key is
// sent exactly as given; nothing here creates or remembers one, so the caller decides whether two
// calls share a key.
QCoro::Task<PlazaChargeReceipt> chargeInvoice(PlazaAPI& api, PlazaOpenInvoice invoice, PlazaPaymentCard card,
                                              QString requestKey) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("client_id"), invoice.client_id},
                    {QStringLiteral("invoice_id"), invoice.id},
                    {QStringLiteral("amount"), invoice.amount},
                    {QStringLiteral("description"), invoice.title},
                    {QStringLiteral("payment_profile_id"), card.payment_profile_id},
                    {QStringLiteral("confirmation"), api.endpoint().chargeConfirmation},
                    {QStringLiteral("request_key"), requestKey}};
    co_return co_await api.request<PlazaChargeReceipt>(
        kTerminal + QStringLiteral("charge"), QByteArrayLiteral("POST"),
        payload);
}

// Of the invoice only its id is used, in the path; the amount is not sent. The body carries just
// the reference and the payment date.
QCoro::Task<PlazaCreatedID> recordOfflineInvoicePayment(PlazaAPI& api, PlazaOpenInvoice invoice, QString reference,
                                                        QString paidOn) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("reference"), reference}, {QStringLiteral("paid_on"), paidOn}};
    co_return co_await api.request<PlazaCreatedID>(
        kTerminal + QStringLiteral("invoices/") + paymentPiece(invoice.id) + QStringLiteral("/record"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<void> managePaymentSchedule(PlazaAPI& api, QString id, QString action) {
    // The action becomes a path segment without passing through paymentPiece(), so only these
    // three exact lowercase words may get through.
    if (action != QLatin1String("pause") && action != QLatin1String("resume") && action != QLatin1String("cancel"))
        throw PlazaAPIError::invalidResponse();
    // The decoded reply holds nothing the caller needs and is dropped; completing without an
    // exception is the result.
    co_await api.request<PlazaOK>(kTerminal + QStringLiteral("plans/") + paymentPiece(id) + u'/' + action, QByteArrayLiteral("POST"),
                                  QJsonObject{});
}

QCoro::Task<PlazaCreatedID> requestPaymentRefund(PlazaAPI& api, QString paymentID, qint64 amount, QString reason) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("payment_id"), paymentID},
                                                               {QStringLiteral("amount"), amount},
                                                               {QStringLiteral("reason"), reason}};
    co_return co_await api.request<PlazaCreatedID>(kTerminal + QStringLiteral("refund-requests"), QByteArrayLiteral("POST"),
                                                   payload);
}

// Accepts its own set of words, different from the schedule actions: "cancel" is refused here and
// "decline" is refused there. As there, the accepted word goes straight into the path, while the
// note travels in the body.
QCoro::Task<PlazaRefundAction> decidePaymentRefund(PlazaAPI& api, QString id, QString action, QString note) {
    if (action != QLatin1String("done") && action != QLatin1String("decline") && action != QLatin1String("withdraw"))
        throw PlazaAPIError::invalidResponse();
    const QJsonObject payload = QJsonObject{{QStringLiteral("note"), note}};
    co_return co_await api.request<PlazaRefundAction>(
        kTerminal + QStringLiteral("refund-requests/") + paymentPiece(id) + u'/' + action, QByteArrayLiteral("POST"),
        payload);
}

// The full set of fields for a new record, including the client and the amount, which an edit
// cannot send.
QJsonObject PlazaPaymentRecordDraft::body() const {
    return QJsonObject{{QStringLiteral("client_id"), clientID}, {QStringLiteral("amount"), amount},
                       {QStringLiteral("status"), status},      {QStringLiteral("reference"), reference},
                       {QStringLiteral("paid_on"), paidOn}};
}

// Leaves out the client and the amount, so an edit can change only the status, the reference and
// the date.
QJsonObject PlazaPaymentEditDraft::body() const {
    return QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("reference"), reference},
                       {QStringLiteral("paid_on"), paidOn}};
}

namespace {
// The comparison is exact, including case: "Paid" passes, "paid" and an empty status do not. Both
// recordPayment() and updatePayment() depend on it, so a new status has to be added here before
// either will send it.
bool isRecordStatus(const QString& status) {
    return status == QLatin1String("Paid") || status == QLatin1String("Pending") || status == QLatin1String("Refunded");
}
}  // namespace

// Sends the endpoint's planConfirmation, a separate value from the chargeConfirmation used by
// chargeInvoice(). The draft's fields are passed on unchanged, without a check of cadence, date or
// amount at this point.
QCoro::Task<PlazaPlanCreated> createPaymentPlan(PlazaAPI& api, PlazaPaymentPlanDraft draft) {
    const QJsonObject payload{{QStringLiteral("client_id"), draft.clientID},
                              {QStringLiteral("amount"), draft.amount},
                              {QStringLiteral("description"), draft.description},
                              {QStringLiteral("cadence"), draft.cadence},
                              {QStringLiteral("start_date"), draft.startDate},
                              {QStringLiteral("payment_profile_id"), draft.paymentProfileID},
                              {QStringLiteral("confirmation"), api.endpoint().planConfirmation}};
    const QString path = kTerminal + QStringLiteral("plans");
    co_return co_await api.request<PlazaPlanCreated>(path, plaza::verb::post, payload);
}

QCoro::Task<QString> recordPayment(PlazaAPI& api, PlazaPaymentRecordDraft draft) {
    // Refused before any request: an amount of 0 or -1 throws, while 1 is the smallest that is
    // sent.
    if (!isRecordStatus(draft.status) || draft.amount <= 0) throw PlazaAPIError::invalidResponse();
    const QJsonObject payload = draft.body();
    const QString path = QStringLiteral("/api/payments");
    const PlazaCreatedID created = co_await api.request<PlazaCreatedID>(path, plaza::verb::post, payload);
    co_return created.id;
}

// Whether a payment may be edited is decided from the form of its id alone, without first reading
// the payment from the service. Both checks come before the request, so a refused edit sends
// nothing.
QCoro::Task<void> updatePayment(PlazaAPI& api, QString id, PlazaPaymentEditDraft draft) {
    if (!isRecordStatus(draft.status) || !PlazaPayment::isHandRecordedID(id))
        throw PlazaAPIError::server(QStringLiteral("Processor-verified payments and recorded refunds cannot be changed manually"));
    const QJsonObject payload = draft.body();
    const QString path = QStringLiteral("/api/payments/") + paymentPiece(id);
    co_await api.request<PlazaOK>(path, plaza::verb::patch, payload);
}

QCoro::Task<PlazaExternalBalance> externalBalance(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/external-balance");
    co_return co_await api.request<PlazaExternalBalance>(path, plaza::verb::get);
}

// The amount is sent as whole cents without conversion, so a balance of 12.34 must be passed as
// 1234.
QCoro::Task<PlazaExternalBalance> setExternalBaseline(PlazaAPI& api, qint64 amountCents, QString asOf, QString source) {
    const QJsonObject payload{{QStringLiteral("amount_cents"), amountCents},
                              {QStringLiteral("as_of"), asOf},
                              {QStringLiteral("source"), source},
                              {QStringLiteral("confirmed"), false}};
    const QString path = QStringLiteral("/api/external-balance/baseline");
    co_return co_await api.request<PlazaExternalBalance>(path, plaza::verb::post, payload);
}

// Takes cents like setExternalBaseline() but sends a note in place of a source. Both decode the
// same record as externalBalance(), so a caller can use the reply directly instead of reading the
// balance again.
QCoro::Task<PlazaExternalBalance> reconcileExternalBalance(PlazaAPI& api, qint64 amountCents, QString asOf, QString note) {
    const QJsonObject payload{{QStringLiteral("amount_cents"), amountCents},
                              {QStringLiteral("as_of"), asOf},
                              {QStringLiteral("note"), note}};
    const QString path = QStringLiteral("/api/external-balance/reconcile");
    co_return co_await api.request<PlazaExternalBalance>(path, plaza::verb::post, payload);
}

QCoro::Task<PlazaTerminalStatus> terminalStatus(PlazaAPI& api) {
    const QString path = kTerminal + QStringLiteral("status");
    co_return co_await api.request<PlazaTerminalStatus>(path, plaza::verb::get);
}

QCoro::Task<PlazaOpenInvoices> openInvoices(PlazaAPI& api) {
    const QString path = kTerminal + QStringLiteral("invoices");
    co_return co_await api.request<PlazaOpenInvoices>(path, plaza::verb::get);
}

QCoro::Task<PlazaSchedules> paymentSchedules(PlazaAPI& api) {
    const QString path = kTerminal + QStringLiteral("schedules");
    co_return co_await api.request<PlazaSchedules>(path, plaza::verb::get);
}

// Shares its path with recordPayment(); the verb alone separates reading from creating. The reply
// is decoded as a bare list, not as a record that contains one.
QCoro::Task<QList<PlazaPayment>> paymentHistory(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/payments");
    co_return co_await api.request<QList<PlazaPayment>>(path, plaza::verb::get);
}

// The GET counterpart of requestPaymentRefund(), on the same path. decidePaymentRefund() appends
// an id and an action to that path.
QCoro::Task<PlazaRefundRequests> refundRequests(PlazaAPI& api) {
    const QString path = kTerminal + QStringLiteral("refund-requests");
    co_return co_await api.request<PlazaRefundRequests>(path, plaza::verb::get);
}
