// Payment desk operations over the card terminal. Amounts are integer cents.
#pragma once

#include "api/plaza_api.h"
#include "records/common.h"
#include "records/payments.h"

QCoro::Task<PlazaCardsResponse> paymentCards(PlazaAPI& api, QString clientID);
QCoro::Task<PlazaCardSessionStart> startCardSession(PlazaAPI& api, QString clientID, bool saveCard);
// Returns the card the hosted session saved.
QCoro::Task<PlazaPaymentCard> finishCardSession(PlazaAPI& api, QString id);
// Charges the whole open amount of `invoice` to `card`. `requestKey` (a new UUID per prepared
// charge) lets the service refuse a second charge of the same attempt.
QCoro::Task<PlazaChargeReceipt> chargeInvoice(PlazaAPI& api, PlazaOpenInvoice invoice, PlazaPaymentCard card,
                                              QString requestKey);
QCoro::Task<PlazaCreatedID> recordOfflineInvoicePayment(PlazaAPI& api, PlazaOpenInvoice invoice, QString reference,
                                                        QString paidOn);
// action is "pause", "resume" or "cancel"; anything else fails with invalidResponse.
QCoro::Task<void> managePaymentSchedule(PlazaAPI& api, QString id, QString action);
QCoro::Task<PlazaCreatedID> requestPaymentRefund(PlazaAPI& api, QString paymentID, qint64 amount, QString reason);
// action is "done", "decline" or "withdraw"; anything else fails with invalidResponse.
QCoro::Task<PlazaRefundAction> decidePaymentRefund(PlazaAPI& api, QString id, QString action, QString note);

// A payment recorded by hand: its body has exactly client_id (empty when none), amount, status,
// reference and paid_on.
struct PlazaPaymentRecordDraft {
    QString clientID;
    qint64 amount = 0;
    QString status;
    QString reference;
    QString paidOn;
    QJsonObject body() const;
    bool operator==(const PlazaPaymentRecordDraft&) const = default;
};

// The editable part of a hand-recorded payment: exactly status, reference and paid_on.
struct PlazaPaymentEditDraft {
    QString status;
    QString reference;
    QString paidOn;
    QJsonObject body() const;
    bool operator==(const PlazaPaymentEditDraft&) const = default;
};

// A new recurring card charge. The body has exactly client_id, amount, description, cadence,
// start_date, payment_profile_id and the plan confirmation phrase.
struct PlazaPaymentPlanDraft {
    QString clientID;
    qint64 amount = 0;
    QString description;
    QString cadence;
    QString startDate;
    QString paymentProfileID;
};
QCoro::Task<PlazaPlanCreated> createPaymentPlan(PlazaAPI& api, PlazaPaymentPlanDraft draft);

// Refused before sending (invalidResponse) for a status other than Paid, Pending or Refunded, or
// an amount of zero or less. Returns the new payment's id.
QCoro::Task<QString> recordPayment(PlazaAPI& api, PlazaPaymentRecordDraft draft);
// Refused before sending, with the service's wording, for a status other than Paid, Pending or
// Refunded and for payments verified by the processor or refund lines.
QCoro::Task<void> updatePayment(PlazaAPI& api, QString id, PlazaPaymentEditDraft draft);

QCoro::Task<PlazaExternalBalance> externalBalance(PlazaAPI& api);
QCoro::Task<PlazaExternalBalance> setExternalBaseline(PlazaAPI& api, qint64 amountCents, QString asOf, QString source);
QCoro::Task<PlazaExternalBalance> reconcileExternalBalance(PlazaAPI& api, qint64 amountCents, QString asOf, QString note);

// Lists of the desk's loads.
QCoro::Task<PlazaTerminalStatus> terminalStatus(PlazaAPI& api);
QCoro::Task<PlazaOpenInvoices> openInvoices(PlazaAPI& api);
QCoro::Task<PlazaSchedules> paymentSchedules(PlazaAPI& api);
QCoro::Task<QList<PlazaPayment>> paymentHistory(PlazaAPI& api);
QCoro::Task<PlazaRefundRequests> refundRequests(PlazaAPI& api);
