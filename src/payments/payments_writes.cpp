/*
 * Describes each kind of payment write so that, when its answer is lost, a later read of some list
 * can tell whether it went through. The builders fill a PlazaWrite with a key naming the action,
 * the list to look in, what to look for there, and the texts for unclear, happened and missed. The
 * read functions then turn freshly read lists into seen records and hand them to the shared
 * PlazaWriteHolds, which keeps the unclear writes. Builder and reader have to agree on list names,
 * record ids and field names. Charges and hand markings of one invoice need extra care, since
 * either can close it.
 */
#include "payments/payments_writes.h"

#include "api/write_seen.h"
#include "money/money_text.h"

#include <QJsonArray>
#include <algorithm>

namespace plaza::payments {

namespace {
// Shared start of the list names and write keys below. It is built during static initialisation,
// so another file's static initialiser must not call these functions: it could run before this
// string exists.
const QString kKeys = QStringLiteral("payments.");

// Gives a string the type QJsonValue, so that it can stand opposite a JSON null in a conditional
// expression, as the client id does in recordWrite.
QJsonValue text(const QString& s) { return QJsonValue(s); }
// JSON numbers are passed as doubles, which hold whole numbers exactly up to 2^53, so cents such
// as 12550 come back unchanged when toInteger reads them.
QJsonValue cents(qint64 c) { return QJsonValue(static_cast<double>(c)); }

// A `made` write whose list was never read on this desk: no read can tell it from what was
// already there.
void madeAmong(PlazaWrite& w, const std::optional<QStringList>& before) {
    // An empty list that was read counts as known: then nothing was there before. Only a missing
    // list turns the write into one that shows nothing. The callers choose their notice by
    // `shows`, so they call this before they write it.
    if (before) w.before = *before;
    else w.shows = PlazaWrite::Shows::nothing;
}

// The processor payments of an invoice in a history.
QStringList processorPaymentsOf(const QString& invoiceID, const QList<PlazaPayment>& ledger) {
    // Both conditions matter: a payment recorded by hand for the invoice, or a processor payment
    // of another invoice, says nothing about this charge.
    QStringList ids;
    for (const PlazaPayment& p : ledger)
        if (p.isVerifiedByProcessor() && p.document_id == invoiceID) ids << p.id;
    return ids;
}
}  // namespace

// A write's `list` and the read that reports on it must take the name from the same function here;
// a name spelled differently on one side would leave the write waiting for a read that never
// mentions it.
QString invoicesList() { return kKeys + QStringLiteral("invoices"); }
QString schedulesList() { return kKeys + QStringLiteral("schedules"); }
QString historyList() { return kKeys + QStringLiteral("history"); }
QString refundsList() { return kKeys + QStringLiteral("refunds"); }
QString adjustmentsList() { return kKeys + QStringLiteral("balance.adjustments"); }
QString baselineList() { return kKeys + QStringLiteral("balance.baseline"); }
// One list for each client, so reading the cards of one client says nothing about a card entry
// held for another.
QString cardsList(const QString& clientID) { return kKeys + QStringLiteral("cards/") + clientID; }

// With an empty id this gives the bare prefix `payments.charge/`. The reads use that to find the
// held charges and to cut the invoice id back out of a key, so the id must stay last. The same
// goes for markPaidKey.
QString chargeKey(const QString& invoiceID) { return kKeys + QStringLiteral("charge/") + invoiceID; }
QString markPaidKey(const QString& invoiceID) { return kKeys + QStringLiteral("markPaid/") + invoiceID; }
QString cardEntryKey(const QString& clientID) { return cardEntryKeys() + clientID; }
QString cardEntryKeys() { return kKeys + QStringLiteral("cardEntry/"); }
QString cardSessionKey(const QString& clientID) { return kKeys + QStringLiteral("cardSession/") + clientID; }
// The key is made of the plan's content, as a new plan has no id yet: client c7 and amount 5000
// start it as `payments.plan/c7/5000/`. Changing one of these fields makes it another write. The
// card is not part of it, so the same plan on another card shares the key. The free text comes
// last, where a slash in it cannot be taken for a separator before another field.
QString planKey(const PlazaPaymentPlanDraft& draft) {
    return planKeys() + draft.clientID + u'/' + QString::number(draft.amount) + u'/' + draft.cadence + u'/' + draft.startDate +
           u'/' + draft.description;
}
QString planChangeKey(const QString& planID) { return kKeys + QStringLiteral("planChange/") + planID; }
QString refundRequestKey(const QString& paymentID) { return kKeys + QStringLiteral("refundRequest/") + paymentID; }
QString decisionKey(const QString& requestID) { return kKeys + QStringLiteral("decision/") + requestID; }
QString maverickRefundKey(const QString& paymentID) { return kKeys + QStringLiteral("maverickRefund/") + paymentID; }
// A payment without a client leaves its place empty, so reference R1 gives `payments.record//R1`.
// The amount is not in the key: two records with the same client and reference count as the same
// write even when their amounts differ.
QString recordKey(const QString& clientID, const QString& reference) {
    return kKeys + QStringLiteral("record/") + clientID + u'/' + reference;
}
QString editKey(const QString& paymentID) { return kKeys + QStringLiteral("edit/") + paymentID; }
QString baselineKey() { return kKeys + QStringLiteral("balance/baseline"); }
QString reconcileKey() { return kKeys + QStringLiteral("balance/reconcile"); }
// The closing slash keeps the prefix to new plans: `payments.planChange/p1` does not start with
// `payments.plan/`.
QString planKeys() { return kKeys + QStringLiteral("plan/"); }
QString recordKeys() { return kKeys + QStringLiteral("record/"); }
// Covers baselineKey and reconcileKey together. The list names of the account have a dot after
// `balance` where the keys have a slash, so they do not fall under this prefix.
QString balanceKeys() { return kKeys + QStringLiteral("balance/"); }

// The status texts are compared with what the refund list returns, so they must match the
// service's spelling exactly, capitals included. Whatever is neither `done` nor `decline` comes
// out as Withdrawn; a further action needs its own line.
QString decidedStatus(const QString& action) {
    if (action == QLatin1String("done")) return QStringLiteral("Refunded");
    if (action == QLatin1String("decline")) return QStringLiteral("Declined");
    return QStringLiteral("Withdrawn");
}

// Gives the status planChangeWrite looks for in the schedules. Resuming leads to Active, not to a
// status named after the action, and an action other than `pause` or `resume` comes out as
// Cancelled.
QString changedPlanStatus(const QString& action) {
    if (action == QLatin1String("pause")) return QStringLiteral("Paused");
    if (action == QLatin1String("resume")) return QStringLiteral("Active");
    return QStringLiteral("Cancelled");
}

// ---- open invoices -------------------------------------------------------------------------

PlazaWrite chargeWrite(const PlazaOpenInvoice& invoice, const QString& requestKey,
                       const std::optional<QList<PlazaPayment>>& ledger) {
    // `what` names the client first and then the amount in brackets, which suits the notice only;
    // the two outcome texts put the amount first and so are built from the parts.
    const QString what = invoice.client_name + QStringLiteral(" (") + plazaMoneyText(invoice.amount) + u')';
    PlazaWrite w;
    w.key = chargeKey(invoice.id);
    // The charge is looked for as the invoice's absence from the open list. That alone cannot tell
    // a charge from a marking by hand, which is why readInvoices and readHistory treat the two
    // together.
    w.shows = PlazaWrite::Shows::gone;
    w.list = invoicesList();
    w.record = invoice.id;
    // Still listed tells nothing: the charge may be settling at the processor.
    w.listedTells = false;
    w.once = true;
    w.requestKey = requestKey;
    w.notice = QStringLiteral("Charge result unclear for ") + what +
               QStringLiteral(". Check Maverick and the Plaza ledger before charging again; if it went through, mark it paid. "
                              "While the invoice is listed as open Plaza cannot tell, so it is not charged again until you "
                              "say you checked.");
    w.happened = QStringLiteral("The charge of ") + plazaMoneyText(invoice.amount) + QStringLiteral(" to ") +
                 invoice.client_name + QStringLiteral(" went through; only Plaza\u2019s answer was lost.");
    w.missed = QStringLiteral("The charge of ") + plazaMoneyText(invoice.amount) + QStringLiteral(" to ") +
               invoice.client_name + QStringLiteral(" did not go through.");
    // What chargeShowsInHistory and chargeSeenInHistory need later, when the invoice itself is no
    // longer at hand. `ledger_read` keeps two cases apart that both leave `processor_before`
    // empty: a history without a processor payment for the invoice, and a history that was not
    // read.
    w.detail = QJsonObject{{QStringLiteral("client_name"), invoice.client_name},
                           {QStringLiteral("amount"), cents(invoice.amount)},
                           {QStringLiteral("ledger_read"), ledger.has_value()},
                           {QStringLiteral("processor_before"),
                            QJsonArray::fromStringList(ledger ? processorPaymentsOf(invoice.id, *ledger) : QStringList())}};
    return w;
}

// Compares the invoice's processor payments with those noted before the charge. If p1 was noted
// and the history now has p1 and p2, p2 is new and the answer is true; with p1 alone it is false.
// False means no proof, not that the charge failed.
bool chargeShowsInHistory(const PlazaWrite& charge, const QList<PlazaPayment>& ledger) {
    if (!charge.detail.value(QStringLiteral("ledger_read")).toBool()) return false;  // what was there is not known
    const QJsonArray before = charge.detail.value(QStringLiteral("processor_before")).toArray();
    for (const QString& id : processorPaymentsOf(charge.record, ledger))
        if (!before.contains(QJsonValue(id))) return true;
    return false;
}

// Built from the held write alone, so the same charge gives the same text at each read.
// readHistory relies on this to notice that the message is already shown.
QString chargeSeenInHistory(const PlazaWrite& charge) {
    return QStringLiteral("Charge result unclear for ") + charge.detail.value(QStringLiteral("client_name")).toString() +
           QStringLiteral(" (") + plazaMoneyText(charge.detail.value(QStringLiteral("amount")).toInteger()) +
           QStringLiteral("), but the history shows a Maverick payment for this invoice made since: the charge went "
                          "through. The invoice is not charged again while it is still listed as open.");
}

// Without `keeps` the key ends in the session, so two such entries of one client do not share a
// key. With it the key ends at the client, and the entry is recognised as a card that was not
// among `cards` before. Both forms start with cardEntryKeys().
PlazaWrite cardEntryWrite(const QString& sessionID, const QString& clientID, bool keeps,
                          const std::optional<QList<PlazaPaymentCard>>& cards) {
    // A card not kept on file is only handed back: finishing again does no harm.
    // One key for the client: a card entry held for it keeps every screen from finishing another
    // entry of that client's card (the same card typed again) until a read tells.
    if (!keeps) return PlazaWrite::harmless(cardEntryKey(clientID) + QStringLiteral("/") + sessionID);
    PlazaWrite w;
    w.key = cardEntryKey(clientID);
    w.list = cardsList(clientID);
    // Nothing is sent but the session; the session was started for this client, to keep its
    // card: the card is a new one among the client's saved cards.
    madeAmong(w, cards ? std::optional<QStringList>(plazaIdsOf(*cards)) : std::nullopt);
    // Reads `shows` as madeAmong just left it: asking for a refresh makes sense only if a read can
    // give the answer.
    w.notice = w.shows == PlazaWrite::Shows::nothing
                   ? QStringLiteral("The card entered on Maverick\u2019s page may have been kept on file without an answer, "
                                    "and Plaza cannot tell from the saved cards. Check them, then say you checked.")
                   : QStringLiteral("The card entered on Maverick\u2019s page may have been kept on file without an answer. "
                                    "Refresh to see whether it was before finishing the card entry again.");
    w.happened = QStringLiteral("The card entered on Maverick\u2019s page was kept on file; only Plaza\u2019s answer was lost.");
    w.missed = QStringLiteral("The card entered on Maverick\u2019s page was not kept on file yet. Press \u201CI entered "
                              "the card\u201D again.");
    // The key names the client but not the session, so the session is noted here.
    w.detail = QJsonObject{{QStringLiteral("client_id"), clientID}, {QStringLiteral("session"), sessionID}};
    return w;
}

PlazaWrite markPaidWrite(const PlazaOpenInvoice& invoice, const QString& reference, const QString& paidOn,
                         const std::optional<QList<PlazaPayment>>& ledger) {
    // The looked-for payment has no id yet, so it is described by its fields and by the ids
    // already in the history. Without those ids an older payment with the same client, amount,
    // reference and day could pass for this one.
    PlazaWrite w;
    w.key = markPaidKey(invoice.id);
    // The marking writes a payment of the invoice's client and amount with the reference and day
    // sent: the history shows it as a new payment. The invoice leaving the open list alone does
    // not tell it (a charge closes it too).
    w.list = historyList();
    w.match = QJsonObject{{QStringLiteral("client_id"), invoice.client_id},
                          {QStringLiteral("amount"), cents(invoice.amount)},
                          {QStringLiteral("status"), QStringLiteral("Paid")},
                          {QStringLiteral("reference"), reference},
                          {QStringLiteral("paid_on"), paidOn}};
    madeAmong(w, ledger ? std::optional<QStringList>(plazaIdsOf(*ledger)) : std::nullopt);
    // The id of the invoice, not of a row in the history list this write is looked for in; the
    // payment's row is told by `match` and `before`.
    w.record = invoice.id;
    w.once = true;
    w.notice = w.shows == PlazaWrite::Shows::nothing
                   ? QStringLiteral("Marking %1 paid may have gone through without an answer, and Plaza cannot tell from "
                                    "the history. Check it, then say you checked.")
                         .arg(invoice.client_name)
                   : QStringLiteral("Marking %1 paid may have gone through without an answer. Refresh to see whether it did.")
                         .arg(invoice.client_name);
    w.happened = QStringLiteral("%1\u2019s invoice was marked paid; only Plaza\u2019s answer was lost.").arg(invoice.client_name);
    w.missed = QStringLiteral("%1\u2019s invoice was not marked paid. You can mark it paid again.").arg(invoice.client_name);
    w.detail = QJsonObject{{QStringLiteral("reference"), reference}, {QStringLiteral("paid_on"), paidOn}};
    return w;
}

// ---- schedules -----------------------------------------------------------------------------

PlazaWrite planWrite(const PlazaPaymentPlanDraft& draft, const QString& clientName,
                     const std::optional<PlazaSchedules>& plans) {
    const QString client = clientName.isEmpty() ? QStringLiteral("this client") : clientName;
    const QString what = QStringLiteral("The recurring charge of ") + plazaMoneyText(draft.amount) + u' ' + draft.cadence +
                         QStringLiteral(" for ") + client + QStringLiteral(" (") + draft.description +
                         QStringLiteral(", from ") + draft.startDate + u')';
    PlazaWrite w;
    w.key = planKey(draft);
    // A plan the service has kept is not made again while the client runs.
    w.once = true;
    w.list = schedulesList();
    // What was sent, as the list shows it: the client (by the name the list gives it), what it
    // bills, how much and how often. Never its next day: the service moves it (a plan that starts
    // today is billed at once and its next day moves on), so it tells nothing of the write.
    w.match = QJsonObject{{QStringLiteral("client_name"), clientName},
                          {QStringLiteral("title"), draft.description},
                          {QStringLiteral("amount"), cents(draft.amount)},
                          {QStringLiteral("cadence"), draft.cadence}};
    // A plan shows its client by name only: without the name no read can tell it.
    madeAmong(w, plans && !clientName.isEmpty() ? std::optional<QStringList>(plazaIdsOf(plans->plans)) : std::nullopt);
    // Assumes that a read can tell; the text is replaced below when madeAmong found that none can,
    // either because the schedules were not read or because the client's name is missing.
    w.notice = what + QStringLiteral(" may have been created without an answer. Check Schedules and Maverick before "
                                     "creating it again; Refresh shows whether it was.");
    if (w.shows == PlazaWrite::Shows::nothing)
        w.notice = what + QStringLiteral(" may have been created without an answer, and Plaza cannot tell from the list. "
                                         "Check Schedules and Maverick, then say you checked.");
    w.happened = what + QStringLiteral(" was created; only Plaza\u2019s answer was lost.");
    w.missed = what + QStringLiteral(" was not created. You can create it again.");
    // The client's id and the card are kept here because `match` cannot use them: a listed plan is
    // compared by client name, title, amount and cadence.
    w.detail = QJsonObject{{QStringLiteral("client_id"), draft.clientID},
                           {QStringLiteral("card"), draft.paymentProfileID}};
    return w;
}

// The plan already has an id, so no earlier ids are needed: the read looks at that one plan and
// compares its status. The key leaves out the action, so pausing and cancelling the same plan
// share one key and the second cannot pass as an unrelated write while the first is unclear.
PlazaWrite planChangeWrite(const PlazaPaymentSchedule& plan, const QString& action) {
    PlazaWrite w;
    w.key = planChangeKey(plan.id);
    w.shows = PlazaWrite::Shows::set;
    w.list = schedulesList();
    w.record = plan.id;
    w.match = QJsonObject{{QStringLiteral("status"), changedPlanStatus(action)}};
    w.notice = QStringLiteral("The change to %1 may have gone through without an answer. Refresh to see whether it did.")
                   .arg(plan.title);
    // Both values go into one arg call, which fills the places in a single pass. With two chained
    // calls a title that contains `%2` itself would have the status put into it.
    w.happened = QStringLiteral("%1 is now %2; only Plaza\u2019s answer was lost.").arg(plan.title, changedPlanStatus(action).toLower());
    w.missed = QStringLiteral("%1 was not changed. You can change it again.").arg(plan.title);
    return w;
}

// ---- refunds -------------------------------------------------------------------------------

PlazaWrite refundRequestWrite(const QString& paymentID, const QString& clientName, qint64 amount, const QString& reason,
                              const std::optional<PlazaRefundRequests>& requests, bool fromMaverick) {
    const QString what = plazaMoneyText(amount) + QStringLiteral(" back from ") + clientName;
    PlazaWrite w;
    w.key = refundRequestKey(paymentID);
    w.list = refundsList();
    w.match = QJsonObject{{QStringLiteral("payment_id"), paymentID},
                          {QStringLiteral("amount"), cents(amount)},
                          {QStringLiteral("reason"), reason}};
    madeAmong(w, requests ? std::optional<QStringList>(plazaIdsOf(requests->requests)) : std::nullopt);
    const QString check = w.shows == PlazaWrite::Shows::nothing
                              ? QStringLiteral(" Plaza cannot tell from the list: check Refund requests, then say you checked.")
                              : QStringLiteral(" Refresh to see it under Refund requests before asking again.");
    // Both cases save the same kind of request and are found in the same way; just the wording
    // differs. A refund already made at the processor still has to be marked as refunded, so its
    // `happened` text names that next step.
    if (fromMaverick) {
        w.notice = QStringLiteral("A refund of ") + what +
                   QStringLiteral(" made in Maverick may have been saved without an answer.") + check;
        w.happened = QStringLiteral("The refund of ") + what +
                     QStringLiteral(" was saved as a request; finish it under Refund requests with \u201CMark refunded in "
                                    "Maverick\u2026\u201D.");
        w.missed = QStringLiteral("The refund of ") + what + QStringLiteral(" was not saved. You can record it again.");
    } else {
        w.notice = QStringLiteral("A refund request for ") + what + QStringLiteral(" may have been sent without an answer.") + check;
        w.happened = QStringLiteral("The refund request for ") + what +
                     QStringLiteral(" was sent to the owner; only Plaza\u2019s answer was lost.");
        w.missed = QStringLiteral("The refund request for ") + what + QStringLiteral(" was not sent. You can send it again.");
    }
    w.detail = QJsonObject{{QStringLiteral("payment_id"), paymentID}, {QStringLiteral("maverick"), fromMaverick}};
    return w;
}

// A payment id in `maverickPayment` marks this as the second step of a refund already made at the
// processor; an empty one means an ordinary decision. The choice affects the texts and `detail`,
// not how the decision is recognised.
PlazaWrite decisionWrite(const QString& requestID, const QString& clientName, const QString& action,
                         const QString& maverickPayment) {
    const bool fromMaverick = !maverickPayment.isEmpty();
    PlazaWrite w;
    w.key = decisionKey(requestID);
    w.shows = PlazaWrite::Shows::set;
    w.list = refundsList();
    w.record = requestID;
    // A decision shows as the state it leaves the request in. "done" and "decline" leave it
    // Refunded and Declined; what a withdrawal leaves is the service's to name, so it shows as
    // the request no longer open (the read gives every request its `open` flag, readRefunds).
    if (action == QLatin1String("withdraw")) w.match = QJsonObject{{QStringLiteral("open"), false}};
    else w.match = QJsonObject{{QStringLiteral("status"), decidedStatus(action)}};
    // Without a name the whole phrase drops out, so the sentence reads "The refund request is now
    // declined" and has no gap where the name would be.
    const QString of = clientName.isEmpty() ? QString() : QStringLiteral(" of ") + clientName;
    // Follows the same split as `match`: a withdrawal is told as "no longer open", because the
    // read proves no more than that, while `done` gives "now refunded".
    const QString state = action == QLatin1String("withdraw") ? QStringLiteral("no longer open")
                                                               : QStringLiteral("now ") + decidedStatus(action).toLower();
    w.happened = QStringLiteral("The refund request") + of + QStringLiteral(" is ") + state +
                 QStringLiteral("; only Plaza\u2019s answer was lost.");
    if (fromMaverick) {
        // The second step of a refund made in Maverick: the request is saved; only its marking is in doubt.
        w.notice = QStringLiteral("The refund request") + of +
                   QStringLiteral(" was saved, but whether it was marked refunded is unclear: its answer was lost. "
                                  "Refresh to see it under Refund requests; finish it there only if it still waits "
                                  "for the owner. Nothing was recorded twice.");
        w.missed = QStringLiteral("The refund request") + of +
                   QStringLiteral(" was saved but not marked refunded. Finish it under Refund requests with "
                                  "\u201CMark refunded in Maverick\u2026\u201D; nothing was recorded twice.");
        w.detail = QJsonObject{{QStringLiteral("maverick_payment"), maverickPayment}};
    } else {
        w.notice = QStringLiteral("A decision on the refund request") + of +
                   QStringLiteral(" may have been recorded without an answer. Refresh to see it before deciding again.");
        w.missed = QStringLiteral("The decision on the refund request") + of +
                   QStringLiteral(" was not recorded. You can decide it again.");
    }
    return w;
}

// ---- history -------------------------------------------------------------------------------

PlazaWrite recordWrite(const PlazaPaymentRecordDraft& draft, const QString& clientName,
                       const std::optional<QList<PlazaPayment>>& ledger) {
    // The client's name joins the reference inside the brackets when it is known; otherwise the
    // brackets hold the reference alone, without a stray comma.
    const QString what = plazaMoneyText(draft.amount) + QStringLiteral(" (") + draft.reference +
                         (clientName.isEmpty() ? QString() : QStringLiteral(", ") + clientName) + u')';
    PlazaWrite w;
    w.key = recordKey(draft.clientID, draft.reference);
    w.list = historyList();
    // A payment without a client is looked for with a JSON null, which is not equal to an empty
    // string in a comparison of JSON values.
    w.match = QJsonObject{{QStringLiteral("client_id"), draft.clientID.isEmpty() ? QJsonValue(QJsonValue::Null) : text(draft.clientID)},
                          {QStringLiteral("amount"), cents(draft.amount)},
                          {QStringLiteral("status"), draft.status},
                          {QStringLiteral("reference"), draft.reference},
                          {QStringLiteral("paid_on"), draft.paidOn}};
    madeAmong(w, ledger ? std::optional<QStringList>(plazaIdsOf(*ledger)) : std::nullopt);
    w.notice = QStringLiteral("A payment of ") + what +
               (w.shows == PlazaWrite::Shows::nothing
                    ? QStringLiteral(" may have been recorded without an answer, and Plaza cannot tell from the history. "
                                     "Check the history, then say you checked.")
                    : QStringLiteral(" may have been recorded without an answer. Refresh the history to see whether it was "
                                     "before recording it again."));
    w.happened = QStringLiteral("The payment of ") + what + QStringLiteral(" was recorded; only Plaza\u2019s answer was lost.");
    w.missed = QStringLiteral("The payment of ") + what + QStringLiteral(" was not recorded. You can record it again.");
    return w;
}

// The record exists already and is found by its id, so this compares its fields after the edit and
// needs no earlier ids. The messages name the record by the draft's reference, which is the new
// one if the edit changes it.
PlazaWrite editWrite(const QString& paymentID, const PlazaPaymentEditDraft& draft) {
    PlazaWrite w;
    w.key = editKey(paymentID);
    w.shows = PlazaWrite::Shows::set;
    w.list = historyList();
    w.record = paymentID;
    w.match = QJsonObject{{QStringLiteral("status"), draft.status},
                          {QStringLiteral("reference"), draft.reference},
                          {QStringLiteral("paid_on"), draft.paidOn}};
    w.notice = QStringLiteral("A change to the payment record %1 may have been saved without an answer. Refresh the "
                              "history to see whether it was.")
                   .arg(draft.reference);
    w.happened = QStringLiteral("The payment record %1 was updated; only Plaza\u2019s answer was lost.").arg(draft.reference);
    w.missed = QStringLiteral("The change to the payment record %1 was not saved. You can save it again.").arg(draft.reference);
    return w;
}

// ---- external account ----------------------------------------------------------------------

PlazaWrite baselineWrite(qint64 amount, const QString& asOf, const QString& source) {
    PlazaWrite w;
    w.key = baselineKey();
    w.shows = PlazaWrite::Shows::set;
    w.list = baselineList();
    // There is one starting balance and it has no id of its own, so a fixed word stands for it.
    // seenBaseline has to use the same word, or the read would not find the record.
    w.record = QStringLiteral("baseline");
    w.match = QJsonObject{{QStringLiteral("amount_cents"), cents(amount)},
                          {QStringLiteral("as_of"), asOf},
                          {QStringLiteral("source"), source}};
    w.notice = QStringLiteral("A starting balance of ") + plazaMoneyText(amount) +
               QStringLiteral(" may have been saved without an answer. Refresh to see whether it was before saving again.");
    w.happened = QStringLiteral("The starting balance of ") + plazaMoneyText(amount) +
                 QStringLiteral(" was saved; only Plaza\u2019s answer was lost.");
    w.missed = QStringLiteral("The starting balance of ") + plazaMoneyText(amount) +
               QStringLiteral(" was not saved. You can save it again.");
    return w;
}

// A reconciliation adds an adjustment, so it is looked for as a new row, unlike the starting
// balance, which is one record that is set. The key is the same for each amount and day, so a
// second reconciliation shares it with one that is still unclear.
PlazaWrite reconcileWrite(qint64 amount, const QString& asOf, const QString& note,
                          const std::optional<PlazaExternalBalance>& balance) {
    const QString what = QStringLiteral("The reconciliation to ") + plazaMoneyText(amount) + QStringLiteral(" on ") + asOf;
    PlazaWrite w;
    w.key = reconcileKey();
    w.list = adjustmentsList();
    // The service keeps the difference to its own balance, not the amount sent: the day and the
    // note tell the adjustment.
    w.match = QJsonObject{{QStringLiteral("as_of"), asOf}, {QStringLiteral("note"), note}};
    madeAmong(w, balance ? std::optional<QStringList>(plazaIdsOf(balance->adjustments)) : std::nullopt);
    w.notice = what + (w.shows == PlazaWrite::Shows::nothing
                           ? QStringLiteral(" may have been saved without an answer, and Plaza cannot tell from the account. "
                                            "Check it, then say you checked.")
                           : QStringLiteral(" may have been saved without an answer. Refresh to see whether it was before "
                                            "saving again."));
    w.happened = what + QStringLiteral(" was saved; only Plaza\u2019s answer was lost.");
    w.missed = what + QStringLiteral(" was not saved. You can save it again.");
    return w;
}

// Returns one record even when no starting balance is set. Its fields are then empty, so a held
// baselineWrite finds its record but none of the values it sent.
QList<PlazaSeen> seenBaseline(const PlazaExternalBalance& balance) {
    PlazaSeen seen{QStringLiteral("baseline"), {}};
    if (balance.baseline) balance.baseline->visitFields(plaza::seen::FieldsVisitor{seen.fields});
    return {seen};
}

// ---- reads ---------------------------------------------------------------------------------

void readInvoices(PlazaWriteHolds& holds, quint64 stamp, const PlazaOpenInvoices& invoices) {
    // With nothing held on this list there is nothing to tell, so the records are not built.
    if (!holds.holdsOn(invoicesList())) return;
    QList<PlazaSeen> seen = plazaSeenAll(invoices.invoices);
    // A held charge whose invoice is being marked paid (the marking held too, or on its way):
    // the invoice leaving the list does not tell which of the two closed it. The charge stays
    // held, as if still listed, until the history tells of the marking (readHistory) or the
    // marking lands.
    const QString charges = chargeKey(QString());
    for (const QString& key : holds.heldUnder(charges)) {
        // Cuts the prefix off the key: `payments.charge/inv4` without its first 16 characters
        // leaves `inv4`.
        const QString invoiceID = key.mid(charges.size());
        const QString marking = markPaidKey(invoiceID);
        // With no marking held or on its way, the invoice's absence can be put down to the charge,
        // and the list is passed on as it was read.
        if (!holds.isHeld(marking) && !holds.inFlight(marking)) continue;
        const bool listed = std::any_of(seen.begin(), seen.end(), [&invoiceID](const PlazaSeen& r) { return r.id == invoiceID; });
        // Example: the charge of inv4 is held, its marking is in flight, and the list now holds
        // inv5 alone. Adding inv4 makes the read see inv5 and inv4, so the charge is not told as
        // gone through. This must come before the read below; a bare id is enough, as the charge
        // looks for the invoice's presence, not its fields.
        if (!listed) seen.append(PlazaSeen{invoiceID, {}});
    }
    holds.read(invoicesList(), stamp, seen);
}

// One read serves both kinds of schedule write: a new plan is looked for among ids not there
// before, a changed one by its own id and status.
void readSchedules(PlazaWriteHolds& holds, quint64 stamp, const PlazaSchedules& schedules) {
    plazaReadList(holds, schedulesList(), stamp, schedules.plans);
}

// Works in two steps whose order matters. First the held writes on the history are read, and a
// marking that happened settles the charge of the same invoice. Then the charges still held are
// checked for a new processor payment. The other way round, a charge closed by its marking could
// first be told as gone through.
void readHistory(PlazaWriteHolds& holds, quint64 stamp, const QList<PlazaPayment>& ledger) {
    const QString markings = markPaidKey(QString());
    for (const PlazaWriteReading& r : plazaReadList(holds, historyList(), stamp, ledger)) {
        // The invoice was marked paid by hand, which the user does once they checked Maverick:
        // a charge of it held meanwhile is settled by that, not told as gone through.
        if (r.happened && r.key.startsWith(markings)) holds.settle(chargeKey(r.key.mid(markings.size())), stamp);
    }
    // A held charge is settled by its invoice leaving the open list alone; the history may only
    // say that it went through.
    for (const QString& key : holds.heldUnder(chargeKey(QString()))) {
        const auto hold = holds.held(key);
        // The message is built from the write's record and detail, so a hold without a write is
        // passed over, and so is one that this read's stamp may not settle.
        if (!hold || hold->write.key.isEmpty() || !holds.canSettle(key, stamp)) continue;
        if (!chargeShowsInHistory(hold->write, ledger)) continue;
        const QString notice = chargeSeenInHistory(hold->write);
        // Held anew only when the text differs, so that repeated refreshes with the same finding
        // do not replace the hold each time. The charge stays held; just what the user is told
        // changes.
        if (hold->notice != notice) holds.hold(key, PlazaWriteHolds::Hold{notice, {}, {}, 0, {}, {}, 0});
    }
}

// Adds the `open` field that decisionWrite compares for a withdrawal. It is true for the status
// Requested alone, so a request with another status, whatever its name, reads as no longer open.
QList<PlazaSeen> seenRefunds(const PlazaRefundRequests& refunds) {
    QList<PlazaSeen> seen = plazaSeenAll(refunds.requests);
    for (PlazaSeen& r : seen)
        r.fields.insert(QStringLiteral("open"), r.fields.value(QStringLiteral("status")).toString() == QLatin1String("Requested"));
    return seen;
}

void readRefunds(PlazaWriteHolds& holds, quint64 stamp, const PlazaRefundRequests& refunds) {
    // Goes through seenRefunds rather than plazaReadList, since the plain records would lack the
    // `open` field a held withdrawal looks for.
    if (holds.holdsOn(refundsList())) holds.read(refundsList(), stamp, seenRefunds(refunds));
}

void readCards(PlazaWriteHolds& holds, quint64 stamp, const QString& clientID, const QList<PlazaPaymentCard>& cards) {
    plazaReadList(holds, cardsList(clientID), stamp, cards);
}

// One balance answer reports on two lists: the adjustments tell a held reconciliation, the
// starting balance a held baselineWrite. They are separate names, so each write is compared with
// its own kind of record.
void readBalance(PlazaWriteHolds& holds, quint64 stamp, const PlazaExternalBalance& balance) {
    plazaReadList(holds, adjustmentsList(), stamp, balance.adjustments);
    if (holds.holdsOn(baselineList())) holds.read(baselineList(), stamp, seenBaseline(balance));
}

}  // namespace plaza::payments
