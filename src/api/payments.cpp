#include "api/payments.h"

namespace {
const QString kTerminal = QStringLiteral("/api/payments-terminal/");
QString piece(const QString& s) { return PlazaAPI::urlPiece(s); }
}  // namespace

QCoro::Task<PlazaCardsResponse> paymentCards(PlazaAPI& api, QString clientID) {
    co_return co_await api.request<PlazaCardsResponse>(kTerminal + QStringLiteral("cards?client_id=") + piece(clientID));
}

QCoro::Task<PlazaCardSessionStart> startCardSession(PlazaAPI& api, QString clientID, bool saveCard) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("client_id"), clientID}, {QStringLiteral("save_card"), saveCard}};
    co_return co_await api.request<PlazaCardSessionStart>(
        kTerminal + QStringLiteral("card-sessions"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<PlazaPaymentCard> finishCardSession(PlazaAPI& api, QString id) {
    const auto finished = co_await api.request<PlazaCardSessionFinished>(
        kTerminal + QStringLiteral("card-sessions/") + piece(id) + QStringLiteral("/finish"), QByteArrayLiteral("POST"), QJsonObject{});
    co_return finished.card;
}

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

QCoro::Task<PlazaCreatedID> recordOfflineInvoicePayment(PlazaAPI& api, PlazaOpenInvoice invoice, QString reference,
                                                        QString paidOn) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("reference"), reference}, {QStringLiteral("paid_on"), paidOn}};
    co_return co_await api.request<PlazaCreatedID>(
        kTerminal + QStringLiteral("invoices/") + piece(invoice.id) + QStringLiteral("/record"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<void> managePaymentSchedule(PlazaAPI& api, QString id, QString action) {
    if (action != QLatin1String("pause") && action != QLatin1String("resume") && action != QLatin1String("cancel"))
        throw PlazaAPIError::invalidResponse();
    co_await api.request<PlazaOK>(kTerminal + QStringLiteral("plans/") + piece(id) + u'/' + action, QByteArrayLiteral("POST"),
                                  QJsonObject{});
}

QCoro::Task<PlazaCreatedID> requestPaymentRefund(PlazaAPI& api, QString paymentID, qint64 amount, QString reason) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("payment_id"), paymentID},
                                                               {QStringLiteral("amount"), amount},
                                                               {QStringLiteral("reason"), reason}};
    co_return co_await api.request<PlazaCreatedID>(kTerminal + QStringLiteral("refund-requests"), QByteArrayLiteral("POST"),
                                                   payload);
}

QCoro::Task<PlazaRefundAction> decidePaymentRefund(PlazaAPI& api, QString id, QString action, QString note) {
    if (action != QLatin1String("done") && action != QLatin1String("decline") && action != QLatin1String("withdraw"))
        throw PlazaAPIError::invalidResponse();
    const QJsonObject payload = QJsonObject{{QStringLiteral("note"), note}};
    co_return co_await api.request<PlazaRefundAction>(
        kTerminal + QStringLiteral("refund-requests/") + piece(id) + u'/' + action, QByteArrayLiteral("POST"),
        payload);
}
