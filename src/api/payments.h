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
