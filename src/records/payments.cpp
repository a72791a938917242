/*
 * Expands the decoder macro for the payment records and, separately, the external balance records,
 * naming the same types as the header's two extern lists.
 */
#include "records/payments.h"

PLAZA_DECODERS(PlazaPayment, PlazaOpenInvoice, PlazaOpenInvoices, PlazaPaymentCard, PlazaCardsResponse, PlazaCardSessionStart, PlazaCardSessionFinished, PlazaChargeReceipt::Card, PlazaChargeReceipt, PlazaTerminalStatus, PlazaPaymentSchedule, PlazaSchedules, PlazaPlanCreated, PlazaRefundRequest, PlazaRefundRequests, PlazaRefundAction)
PLAZA_DECODERS(PlazaExternalBalance::Baseline, PlazaExternalBalance::Transfer, PlazaExternalBalance::Adjustment,
               PlazaExternalBalance)
