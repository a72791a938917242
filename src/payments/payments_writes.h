// The payment desk's writes, each stated once: the hold's key (what was written and for which
// record), the list a later read shows it in, how that read recognises it, and the words the
// desk says. Every screen that sends one of these writes, or reads one of these lists, uses
// these functions, so a charge held by one desk is the same hold for the next one.
//
//   charge         gone from the open invoices; a still-listed invoice tells nothing (the charge
//                  may be settling at the processor), so the hold stays until the invoice leaves
//                  the list or the user says they checked; never sent twice after a clear answer
//   mark paid      a new payment of the invoice's client and amount with the reference and day
//                  sent, in the history (the invoice leaving the open list alone does not tell it)
//   new plan       a new plan of that client, title, amount and cadence (never its next day,
//                  which the service moves); the same plan is never sent twice after a clear answer
//   plan change    the plan holds the state the change sets
//   refund request a new request for that payment, amount and reason
//   decision       the request holds the state the decision sets (a withdrawal: no longer open)
//   card entry     (a card kept on file) a new card among the client's saved cards; a card not
//                  kept on file is finished again without harm
//   hand record    a new payment of that client, amount, status, reference and day
//   edit           the payment holds the status, reference and day sent
//   baseline       the starting balance holds what was sent
//   reconciliation a new adjustment of that day and note
#pragma once

#include "api/payments.h"
#include "api/write_holds.h"

#include <optional>

namespace plaza::payments {

// The lists a read shows the desk's writes in.
QString invoicesList();
QString schedulesList();
QString historyList();
QString refundsList();
QString adjustmentsList();
QString baselineList();
// A client's saved cards.
QString cardsList(const QString& clientID);

// The holds' keys.
QString chargeKey(const QString& invoiceID);
QString markPaidKey(const QString& invoiceID);
// Finishing a card entry that keeps the card on file, for a client.
QString cardEntryKey(const QString& clientID);
// Starting a card entry for a client (one flight at a time; nothing is held).
QString cardSessionKey(const QString& clientID);
QString cardEntryKeys();
// A new plan names its client and what it bills: a held plan of one client never stops another
// client's, nor another plan of the same client.
QString planKey(const PlazaPaymentPlanDraft& draft);
QString planChangeKey(const QString& planID);
QString refundRequestKey(const QString& paymentID);
QString decisionKey(const QString& requestID);
// Recording a refund made in Maverick of a payment, both steps: one recording at a time.
QString maverickRefundKey(const QString& paymentID);
QString recordKey(const QString& clientID, const QString& reference);
QString editKey(const QString& paymentID);
QString baselineKey();
QString reconcileKey();
// The prefixes of the keys of new plans, new hand records and the external balance's writes.
QString planKeys();
QString recordKeys();
QString balanceKeys();

// The status a decision ("done", "decline", "withdraw") and a plan change ("pause", "resume",
// "cancel") leave their record in.
QString decidedStatus(const QString& action);
QString changedPlanStatus(const QString& action);

// `ledger`: the history as the press saw it (none when it was not read), to tell a processor
// payment that came since the charge from one already there.
PlazaWrite chargeWrite(const PlazaOpenInvoice& invoice, const QString& requestKey,
                       const std::optional<QList<PlazaPayment>>& ledger);
// The notice of a held charge once the history shows a processor payment for its invoice that
// was not there when it was sent.
QString chargeSeenInHistory(const PlazaWrite& charge);
// Whether `ledger` holds a processor payment for the held charge's invoice that was not there
// when it was sent.
bool chargeShowsInHistory(const PlazaWrite& charge, const QList<PlazaPayment>& ledger);

// Finishing a hosted card entry. `keeps`: the session was started to keep the card on file (a
// repeat may keep it twice); `cards`: the client's cards as the sheet had them (none: not read).
PlazaWrite cardEntryWrite(const QString& sessionID, const QString& clientID, bool keeps,
                          const std::optional<QList<PlazaPaymentCard>>& cards);
// `ledger`: the history as the press saw it (none when it was not read).
PlazaWrite markPaidWrite(const PlazaOpenInvoice& invoice, const QString& reference, const QString& paidOn,
                         const std::optional<QList<PlazaPayment>>& ledger);
// `clientName`: the client as the service names it; `plans`: the plans as the press saw them.
PlazaWrite planWrite(const PlazaPaymentPlanDraft& draft, const QString& clientName,
                     const std::optional<PlazaSchedules>& plans);
PlazaWrite planChangeWrite(const PlazaPaymentSchedule& plan, const QString& action);
// `fromMaverick`: the owner records a refund already made in Maverick (a request marked done at once).
PlazaWrite refundRequestWrite(const QString& paymentID, const QString& clientName, qint64 cents, const QString& reason,
                              const std::optional<PlazaRefundRequests>& requests, bool fromMaverick = false);
// `maverickPayment`: the second step of a refund made in Maverick of that payment (its request
// was just saved); empty for a decision from the decision sheet.
PlazaWrite decisionWrite(const QString& requestID, const QString& clientName, const QString& action,
                         const QString& maverickPayment = {});
PlazaWrite recordWrite(const PlazaPaymentRecordDraft& draft, const QString& clientName,
                       const std::optional<QList<PlazaPayment>>& ledger);
PlazaWrite editWrite(const QString& paymentID, const PlazaPaymentEditDraft& draft);
PlazaWrite baselineWrite(qint64 cents, const QString& asOf, const QString& source);
PlazaWrite reconcileWrite(qint64 cents, const QString& asOf, const QString& note,
                          const std::optional<PlazaExternalBalance>& balance);

// The external account's starting balance as a read shows it: one record, whose fields are
// empty while there is none.
QList<PlazaSeen> seenBaseline(const PlazaExternalBalance& balance);
// The refund requests as a read shows them, each with its `open` flag (it still waits for the
// owner), which a withdrawal is recognised by.
QList<PlazaSeen> seenRefunds(const PlazaRefundRequests& refunds);

// Hands what a read showed to the holds stated on the desk's lists (each reading is signalled
// by the holds, PlazaWriteHolds::settled). `stamp` is the read's, taken before it started.
void readInvoices(PlazaWriteHolds& holds, quint64 stamp, const PlazaOpenInvoices& invoices);
void readSchedules(PlazaWriteHolds& holds, quint64 stamp, const PlazaSchedules& schedules);
void readHistory(PlazaWriteHolds& holds, quint64 stamp, const QList<PlazaPayment>& ledger);
void readRefunds(PlazaWriteHolds& holds, quint64 stamp, const PlazaRefundRequests& refunds);
void readBalance(PlazaWriteHolds& holds, quint64 stamp, const PlazaExternalBalance& balance);
void readCards(PlazaWriteHolds& holds, quint64 stamp, const QString& clientID, const QList<PlazaPaymentCard>& cards);

}  // namespace plaza::payments
