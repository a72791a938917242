/*
 * Builds the PlazaWrite for a change to the books and turns later reads of the books into
 * PlazaSeen records, so that a write whose answer was lost can be looked for. A builder fills in
 * the hold's key and the words, then states the trace the write should leave: a new record, a
 * known record with new values, or a record gone from a list. The seen functions must use the same
 * list names, record ids and field shapes as the builders, or a hold is compared with something
 * that can't match. readOverview() passes the overview's lists to the holds, while register days,
 * reconciliation previews and the bank connection are turned into readings by functions it does
 * not call. Nothing is stored here: the holds belong to the PlazaWriteHolds passed in.
 */
#include "books/books_writes.h"

#include "api/write_seen.h"
#include "books/books_text.h"

#include <QJsonArray>
#include <algorithm>

namespace PlazaBooksWrites {

namespace {

// The prefix shared by the ledger posts. The keys of other writes must not start with it, since a
// hold found under it counts as an unclear post.
const QString kPost = QStringLiteral("books.post");
// Both list prefixes end in a slash, and the isRegisterDayList() and isReconciliationList() tests
// rely on no other list name starting with them.
const QString kRegisterDay = QStringLiteral("books.register/");
const QString kReconciliation = QStringLiteral("books.reconciliation/");

// For example, `bill.void/` gives `books.post/bill.void/`, to which the caller adds the record's
// id.
QString postKey(const QString& what) { return kPost + u'/' + what; }

// A post's words: "<what> was recorded; …" / "<what> was not recorded. …".
PlazaWrite post(const QString& key, const QString& what) {
    // Leaves `list`, `record`, `match` and `shows` for made(), set() or the caller to fill in;
    // without them a write says nothing of where a read would find it.
    PlazaWrite w;
    w.key = key;
    w.notice = postNotice();
    w.happened = what + QStringLiteral(" was recorded; only Plaza's answer was lost.");
    w.missed = what + QStringLiteral(" was not recorded. Nothing was posted; you can post it again.");
    w.detail = QJsonObject{{QStringLiteral("what"), what}};
    return w;
}

// For a write that adds a record whose id is not known yet. It can only be told by its fields, so
// `before` carries the ids listed at sending: a record with equal fields that was there already
// must not pass for the new one.
PlazaWrite made(PlazaWrite w, const QString& list, QJsonObject match, const QStringList& before) {
    w.shows = PlazaWrite::Shows::made;
    w.list = list;
    w.match = std::move(match);
    w.before = before;
    return w;
}

// For a write to a record whose id is known before sending. No `before` is needed, as the id picks
// the record and `match` gives the values it has once the write went through.
PlazaWrite set(PlazaWrite w, const QString& list, const QString& record, QJsonObject match) {
    w.shows = PlazaWrite::Shows::set;
    w.list = list;
    w.record = record;
    w.match = std::move(match);
    return w;
}

// Two entry lines as the register shows them, in one order whatever the order they were posted in.
QJsonArray sortedLines(QList<QJsonObject> lines) {
    // Lines with the same code are ordered by the larger debit first. With 500 debited and 500
    // credited on one code, the debit line (500, 0) comes before the credit line (0, 500), so the
    // arrays compare equal whichever was posted first.
    std::sort(lines.begin(), lines.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const QString ca = a.value(QStringLiteral("code")).toString(), cb = b.value(QStringLiteral("code")).toString();
        if (ca != cb) return ca < cb;
        return a.value(QStringLiteral("debit")).toDouble() > b.value(QStringLiteral("debit")).toDouble();
    });
    QJsonArray out;
    for (const QJsonObject& l : lines) out.append(l);
    return out;
}

// A statement row as the bank rows list it (the account is left out: the reviewed rows do not
// carry it, and an import's rows are looked for on both lists).
QJsonObject importedRow(const PlazaBankImportRow& r) {
    // bankImport() and isBankImportOf() both build rows here, and seenImports() looks for these
    // very fields among the listed rows. A field added here must also be present in the records
    // made by seenBankRows().
    return QJsonObject{{QStringLiteral("row_date"), r.date}, {QStringLiteral("description"), r.description},
                       {QStringLiteral("amount"), r.amount}};
}

// Used for the entry sent and for the entries read back, so that the two `lines` arrays have the
// same fields and can be compared whole.
QJsonObject entryLine(const QString& code, qint64 debit, qint64 credit) {
    return QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("debit"), debit}, {QStringLiteral("credit"), credit}};
}

}  // namespace

QString postPrefix() { return kPost; }
QString companyKey() { return QStringLiteral("books.company"); }
QString sourceLinkKey() { return QStringLiteral("books.source.link"); }
QString accountCreatePrefix() { return QStringLiteral("books.account.create/"); }
QString accountCreateKey(const QString& code) { return accountCreatePrefix() + code; }
QString partyCreateKey() { return QStringLiteral("books.contact.create"); }
// The slash keeps these keys apart from partyCreateKey(), so a contact's id can't produce the key
// of a new contact.
QString partyKey(const QString& partyID) { return QStringLiteral("books.contact/") + partyID; }
QString bankImportKey(const QString& bankAccountID) { return QStringLiteral("books.bank.import/") + bankAccountID; }
QString mercuryKey() { return QStringLiteral("books.mercury.connection"); }
QString invoiceCreatePrefix() { return postKey(QStringLiteral("invoice.create/")); }
QString invoiceCreateKey(const QString& customer, const QString& number) {
    // Trimming makes ` Acme ` and `Acme` one customer for the hold. The line break keeps the two
    // parts apart: without it, `AB` with `C` and `A` with `BC` would share a key.
    return invoiceCreatePrefix() + customer.trimmed() + u'\n' + number.trimmed();
}

QString billsList() { return QStringLiteral("books.bills"); }
QString invoicesList() { return QStringLiteral("books.customer_invoices"); }
QString billPaymentsList() { return QStringLiteral("books.bill_payments"); }
QString receiptsList() { return QStringLiteral("books.customer_receipts"); }
QString bankRowsList() { return QStringLiteral("books.bank_rows"); }
QString sourceReviewList() { return QStringLiteral("books.source_review"); }
QString partiesList() { return QStringLiteral("books.parties"); }
QString accountsList() { return QStringLiteral("books.accounts"); }
QString companyList() { return QStringLiteral("books.company"); }
QString sourceLinkList() { return QStringLiteral("books.source_link"); }
// With an empty account the name ends in the slash, which makes it a different list from the same
// day read for one account. The reader must therefore use the account the write was built with.
QString registerDayList(const QString& day, const QString& accountID) { return kRegisterDay + day + u'/' + accountID; }
bool isRegisterDayList(const QString& list) { return list.startsWith(kRegisterDay); }
QString reconciliationList(const QString& bankAccountID, const QString& date) {
    return kReconciliation + bankAccountID + u'/' + date;
}
bool isReconciliationList(const QString& list) { return list.startsWith(kReconciliation); }
QString mercuryList() { return QStringLiteral("books.mercury"); }
QString bankImportList() { return QStringLiteral("books.bank_import"); }
bool isBankImportList(const QString& list) { return list == bankImportList(); }

QString postNotice() {
    // The text names no document, because it serves whichever post is held; the words for the
    // particular one are in `detail` under `what`.
    return QStringLiteral("The last Books post result is unclear. Check the ledger and document numbers before another post in "
                          "this session.");
}

// ---- the writes ----------------------------------------------------------------------------

PlazaWrite billCreate(const QString& vendor, const QString& number, qint64 amount, const QStringList& before) {
    // One bill per vendor and number: once it went through, the same one is never sent again.
    PlazaWrite w = post(postKey(QStringLiteral("bill.create/")) + vendor.trimmed() + u'\n' + number.trimmed(),
                        QStringLiteral("Bill ") + number.trimmed() + QStringLiteral(" for ") + vendor.trimmed());
    // The key has neither the amount nor a date in it, so the same vendor and number with a
    // corrected amount is still the same bill here.
    w.once = true;
    w.detail.insert(QStringLiteral("party"), vendor);
    w.detail.insert(QStringLiteral("number"), number);
    return made(std::move(w), billsList(),
                QJsonObject{{QStringLiteral("vendor"), vendor}, {QStringLiteral("bill_number"), number}, {QStringLiteral("amount"), amount}},
                before);
}

PlazaWrite invoiceCreate(const QString& customer, const QString& number, qint64 amount, const QStringList& before) {
    const QString what = QStringLiteral("Invoice ") + number.trimmed() + QStringLiteral(" for ") + customer.trimmed();
    // The key comes from invoiceCreateKey() rather than being put together here, so that a screen
    // asking whether this invoice is held gets the identical string.
    PlazaWrite w = post(invoiceCreateKey(customer, number), what);
    w.once = true;
    // Replaces the wording post() has just set, so it has to come after that call. The key and the
    // shared notice stay those of a post.
    w.happened = what + QStringLiteral(" was created; only Plaza's answer was lost.");
    w.missed = what + QStringLiteral(" was not created. Nothing was stored; you can create it now.");
    w.detail.insert(QStringLiteral("party"), customer);
    w.detail.insert(QStringLiteral("number"), number);
    return made(std::move(w), invoicesList(),
                QJsonObject{{QStringLiteral("customer"), customer},
                            {QStringLiteral("invoice_number"), number},
                            {QStringLiteral("amount"), amount}},
                before);
}

PlazaWrite billPayment(const PlazaBooksBill& bill, qint64 amount, const QString& paidOn, const QString& bankAccountID,
                       const QString& reference, const QStringList& before) {
    // The key names the bill and not the payment, so two payments of one bill share a hold. `once`
    // is not set here, since a bill may be paid in parts: 300 and then 200 on a bill of 500 are
    // both proper payments.
    PlazaWrite w = post(postKey(QStringLiteral("bill.payment/")) + bill.id,
                        QStringLiteral("The payment of ") + plazaBooksMoney(amount) + QStringLiteral(" to ") + bill.vendor);
    // Two payments can agree in all five of these fields. Only `before` then tells the new one
    // from the earlier one.
    return made(std::move(w), billPaymentsList(),
                QJsonObject{{QStringLiteral("bill_id"), bill.id},
                            {QStringLiteral("amount"), amount},
                            {QStringLiteral("paid_on"), paidOn},
                            {QStringLiteral("bank_account_id"), bankAccountID},
                            {QStringLiteral("reference"), reference}},
                before);
}

PlazaWrite receipt(const PlazaBooksInvoice& invoice, qint64 amount, const QString& receivedOn, const QString& depositAccountID,
                   const QString& reference, const QStringList& before) {
    // Keyed by invoice in the same way as a payment is by bill, and also without `once`, as an
    // invoice may be settled by several receipts.
    PlazaWrite w = post(postKey(QStringLiteral("invoice.receipt/")) + invoice.id,
                        QStringLiteral("The receipt of ") + plazaBooksMoney(amount) + QStringLiteral(" from ") + invoice.customer);
    return made(std::move(w), receiptsList(),
                QJsonObject{{QStringLiteral("invoice_id"), invoice.id},
                            {QStringLiteral("amount"), amount},
                            {QStringLiteral("received_on"), receivedOn},
                            {QStringLiteral("deposit_account_id"), depositAccountID},
                            {QStringLiteral("reference"), reference}},
                before);
}

PlazaWrite manualEntry(const QString& date, const QString& memo, const QString& debitAccountID, const QString& debitCode,
                       const QString& creditCode, qint64 amount, const std::optional<QStringList>& before) {
    // The key has no id or memo in it, so manual entries share a single hold, whatever they
    // contain. `once` must not be set on it, as that would bar later entries along with this one.
    PlazaWrite w = post(postKey(QStringLiteral("entry.create")),
                        QStringLiteral("The journal entry \u201C") + memo.trimmed() + QStringLiteral("\u201D"));
    // The day and account are stored apart from the list name, which joins them, so they can be
    // had from the held write without taking the name to pieces.
    w.detail.insert(QStringLiteral("memo"), memo);
    w.detail.insert(QStringLiteral("day"), date);
    w.detail.insert(QStringLiteral("account"), debitAccountID);
    // The lines are matched by account code, while the list is named by account id. For 500
    // debited to 6100 and credited to 1000, sortedLines() puts 1000 (0, 500) before 6100 (500, 0),
    // which is the order seenRegister() gives too.
    w = made(std::move(w), registerDayList(date, debitAccountID),
             QJsonObject{{QStringLiteral("entry_date"), date},
                         {QStringLiteral("memo"), memo},
                         {QStringLiteral("amount"), amount},
                         {QStringLiteral("lines"), sortedLines({entryLine(debitCode, amount, 0), entryLine(creditCode, 0, amount)})}},
             before.value_or(QStringList{}));
    // Has to follow made(), which sets `shows` to made. An absent `before` differs from an empty
    // one: empty means the day was read and had no entries, so a match there is new; absent means
    // an older twin could not be ruled out.
    if (!before) w.shows = PlazaWrite::Shows::nothing;
    return w;
}

PlazaWrite reversal(const QString& entryID, const QString& label, const QString& date, const std::optional<QStringList>& before) {
    // The date is not part of the key, so a second reversal of the same entry on another day meets
    // the same hold.
    PlazaWrite w = post(postKey(QStringLiteral("entry.reverse/")) + entryID, QStringLiteral("The correction of ") + label.trimmed());
    // An entry is reversed once: once a reversal went through, it is never sent again.
    w.once = true;
    w.detail.insert(QStringLiteral("day"), date);
    w.detail.insert(QStringLiteral("account"), QString());
    // The id of the reversed entry is enough to find the reversal, so neither memo nor amount is
    // matched. seenRegister() supplies it as `reverses_id`.
    w = made(std::move(w), registerDayList(date, QString()), QJsonObject{{QStringLiteral("reverses_id"), entryID}},
             before.value_or(QStringList{}));
    if (!before) w.shows = PlazaWrite::Shows::nothing;
    return w;
}

PlazaWrite voidRecord(Voided kind, const QString& id, const QString& label) {
    // A record is voided once: once its void went through, it is never sent again.
    const auto voiding = [&](const QString& what) {
        PlazaWrite w = post(postKey(what) + id, QStringLiteral("The correction of ") + label.trimmed());
        w.once = true;
        return w;
    };
    switch (kind) {
    case Voided::bill:
        // Bills and invoices are matched by their `status` text, payments and receipts by a
        // boolean `voided` that seenWithVoided() adds on reading. The two forms are not
        // interchangeable.
        return set(voiding(QStringLiteral("bill.void/")), billsList(), id,
                   QJsonObject{{QStringLiteral("status"), QStringLiteral("Voided")}});
    case Voided::invoice:
        return set(voiding(QStringLiteral("invoice.void/")), invoicesList(), id,
                   QJsonObject{{QStringLiteral("status"), QStringLiteral("Voided")}});
    case Voided::billPayment:
        return set(voiding(QStringLiteral("bill.payment.void/")), billPaymentsList(), id, QJsonObject{{QStringLiteral("voided"), true}});
    case Voided::receipt:
        return set(voiding(QStringLiteral("invoice.receipt.void/")), receiptsList(), id, QJsonObject{{QStringLiteral("voided"), true}});
    }
    // Reached only with a value outside the enumerators, as each case returns. The result has an
    // empty key, and heldOn() passes over such writes.
    return {};
}

PlazaWrite sourcePost(const QString& id, const QString& label) {
    PlazaWrite w = post(postKey(QStringLiteral("source/")) + id, QStringLiteral("The posting of ") + label.trimmed());
    w.once = true;
    // The sign here is absence: a posted record leaves the review list. There are no fields to
    // match, and the list handed to the holds must be complete, or a record left out of it would
    // look posted.
    w.shows = PlazaWrite::Shows::gone;
    w.list = sourceReviewList();
    w.record = id;
    return w;
}

PlazaWrite bankPost(const PlazaBooksBankRow& row) {
    PlazaWrite w = post(postKey(QStringLiteral("bank.post/")) + row.id, QStringLiteral("The posting of ") + row.description.trimmed());
    w.once = true;
    // The `state` values used by the three bank row writes are the ones seenBankRows() puts on the
    // rows, so a change of wording must be made in both places.
    return set(std::move(w), bankRowsList(), row.id, QJsonObject{{QStringLiteral("state"), QStringLiteral("posted")}});
}

PlazaWrite bankMatch(const PlazaBooksBankRow& row) {
    // `once` is left alone here and in bankUnmatch(), because a row can be matched, unmatched and
    // matched again.
    PlazaWrite w = post(postKey(QStringLiteral("bank.match/")) + row.id, QStringLiteral("The match of ") + row.description.trimmed());
    return set(std::move(w), bankRowsList(), row.id, QJsonObject{{QStringLiteral("state"), QStringLiteral("matched")}});
}

PlazaWrite bankUnmatch(const PlazaBooksMatchedRow& row) {
    PlazaWrite w =
        post(postKey(QStringLiteral("bank.unmatch/")) + row.id, QStringLiteral("The unmatching of ") + row.description.trimmed());
    return set(std::move(w), bankRowsList(), row.id, QJsonObject{{QStringLiteral("state"), QStringLiteral("unmatched")}});
}

PlazaWrite reconciliationClose(const QString& bankAccountID, const QString& date) {
    PlazaWrite w = post(postKey(QStringLiteral("reconciliation/")) + bankAccountID + u'/' + date,
                        QStringLiteral("The closing of the ") + date + QStringLiteral(" statement"));
    w.once = true;
    w.detail.insert(QStringLiteral("bank"), bankAccountID);
    w.detail.insert(QStringLiteral("date"), date);
    // The record id joins account and date exactly as seenReconciliation() does. If one side
    // changed its separator, the closing would not be found.
    return set(std::move(w), reconciliationList(bankAccountID, date), bankAccountID + u'/' + date,
               QJsonObject{{QStringLiteral("closed"), true}});
}

PlazaWrite company(const QString& name) {
    PlazaWrite w;
    w.key = companyKey();
    w.notice = QStringLiteral("Plaza may have set the legal business name already; its answer was lost. Refresh to see it.");
    w.happened = QStringLiteral("The legal business name was set; only Plaza's answer was lost.");
    w.missed = QStringLiteral("The legal business name was not set. You can set it again.");
    // There is a single value and no record id, so the list name serves as the id as well.
    // readOverview() builds its record under the same name.
    return set(std::move(w), companyList(), companyList(), QJsonObject{{QStringLiteral("company"), name}});
}

PlazaWrite sourceLinked(bool enabled) {
    PlazaWrite w;
    // Connecting and disconnecting share this key, as they change one setting. The direction is
    // kept in the words and in the value matched.
    w.key = sourceLinkKey();
    w.notice = QStringLiteral("Plaza may have changed the link to Plaza activity; its answer was lost. Refresh to see it.");
    w.happened = enabled ? QStringLiteral("Plaza activity was connected; only Plaza's answer was lost.")
                         : QStringLiteral("Plaza activity was disconnected; only Plaza's answer was lost.");
    w.missed = enabled ? QStringLiteral("Plaza activity was not connected. You can connect it again.")
                       : QStringLiteral("Plaza activity was not disconnected. You can disconnect it again.");
    return set(std::move(w), sourceLinkList(), sourceLinkList(), QJsonObject{{QStringLiteral("source_linked"), enabled}});
}

PlazaWrite accountCreate(const QString& code, const QString& name, const QString& type, bool bank, const QStringList& before) {
    PlazaWrite w;
    w.key = accountCreateKey(code);
    // Codes are unique and an account stays in the chart: once it was created, the same code is
    // never sent again.
    w.once = true;
    const QString what = QStringLiteral("The account ") + code + u' ' + name;
    w.notice = QStringLiteral("Plaza's answer was lost, so ") + what + QStringLiteral(" may have been created. Refresh to see it.");
    w.happened = what + QStringLiteral(" was created; only Plaza's answer was lost.");
    w.missed = what + QStringLiteral(" was not created. You can create it again.");
    w.detail = QJsonObject{{QStringLiteral("code"), code}};
    // `bank` is matched as the number 1 or 0. A JSON true is not equal to 1, so passing the bool
    // itself would be a different value.
    return made(std::move(w), accountsList(),
                QJsonObject{{QStringLiteral("code"), code},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("type"), type},
                            {QStringLiteral("bank"), bank ? 1 : 0}},
                before);
}

PlazaWrite partyCreate(const QString& kind, const QString& name, const QString& email, const QString& phone,
                       const QString& address, const QStringList& before) {
    PlazaWrite w;
    // One key for any new contact, as no id exists yet: while one create is unclear, the next new
    // contact meets the same hold even under another name.
    w.key = partyCreateKey();
    const QString what = QStringLiteral("The contact ") + name.trimmed();
    w.notice = QStringLiteral("Plaza's answer was lost, so ") + what +
               QStringLiteral(" may have been saved. Plaza checks the contacts before another new one.");
    w.happened = what + QStringLiteral(" was saved; only Plaza's answer was lost.");
    w.missed = what + QStringLiteral(" was not saved. You can create it again.");
    w.detail = QJsonObject{{QStringLiteral("name"), name}};
    return made(std::move(w), partiesList(),
                QJsonObject{{QStringLiteral("kind"), kind},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("email"), email},
                            {QStringLiteral("phone"), phone},
                            {QStringLiteral("address"), address}},
                before);
}

PlazaWrite partyUpdate(const QString& id, const QString& name, const QString& email, const QString& phone, const QString& address,
                       bool active) {
    PlazaWrite w;
    w.key = partyKey(id);
    const QString what = QStringLiteral("The contact ") + name.trimmed();
    // mid(4) drops the leading `The `, so that `The contact Acme` reads on as `the changes to
    // contact Acme`. The prefix of `what` must stay four characters long for this to work.
    w.notice = QStringLiteral("Plaza's answer was lost, so the changes to ") + what.mid(4) +
               QStringLiteral(" may have been saved. Refresh to see them.");
    w.happened = QStringLiteral("The changes to ") + what.mid(4) + QStringLiteral(" were saved; only Plaza's answer was lost.");
    w.missed = QStringLiteral("The changes to ") + what.mid(4) + QStringLiteral(" were not saved. You can save them again.");
    // All the editable fields are matched together, so a contact that shows the new name but the
    // old phone does not count as updated.
    return set(std::move(w), partiesList(), id,
               QJsonObject{{QStringLiteral("name"), name},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("phone"), phone},
                           {QStringLiteral("address"), address},
                           {QStringLiteral("active"), active ? 1 : 0}});
}

PlazaWrite bankImport(const QString& bankAccountID, const QList<PlazaBankImportRow>& rows, const QStringList& before) {
    PlazaWrite w;
    w.key = bankImportKey(bankAccountID);
    w.notice = QStringLiteral("Plaza's answer was lost, so the statement rows may have been imported. Refresh to see them.");
    w.happened = QStringLiteral("The statement rows were imported; only Plaza's answer was lost.");
    w.missed = QStringLiteral("The statement rows were not imported. You can import them again.");
    // Every row sent, as the bank rows list them: the service skips a row identical to one it
    // has, so no single row tells the import (the first may be one it skipped).
    QJsonArray sent;
    for (const PlazaBankImportRow& r : rows) sent.append(importedRow(r));
    w.detail = QJsonObject{{QStringLiteral("bank"), bankAccountID},
                           {QStringLiteral("rows"), sent},
                           {QStringLiteral("what"), QStringLiteral("the import of the statement rows")}};
    // set() does not fill in `before`, yet seenImports() needs it: these are the ids of the bank
    // rows listed at sending, not of imports.
    w.before = before;
    // No listed record has a `landed` field. seenImports() works it out from the rows and reports
    // it under the bank account's id, which is why the import can be stated as a value set on a
    // known record.
    return set(std::move(w), bankImportList(), bankAccountID, QJsonObject{{QStringLiteral("landed"), true}});
}

bool isBankImportOf(const PlazaWrite& write, const QList<PlazaBankImportRow>& rows) {
    // Tested first because the `rows` detail only has this meaning for an import.
    if (write.list != bankImportList()) return false;
    QJsonArray these;
    for (const PlazaBankImportRow& r : rows) these.append(importedRow(r));
    // The arrays are compared in order, so the same rows in another order are a different import.
    // The bank account is not part of the comparison; a caller that cares must check it
    // separately.
    return write.detail.value(QStringLiteral("rows")).toArray() == these;
}

PlazaWrite mercuryConnect() {
    PlazaWrite w;
    // The same key as for disconnecting, so at most one of the two is held under it; the boolean
    // in `match` tells which one was sent.
    w.key = mercuryKey();
    w.notice = QStringLiteral("Plaza may have connected Mercury already.");
    w.happened = QStringLiteral("Mercury was connected; only Plaza's answer was lost.");
    w.missed = QStringLiteral("Mercury was not connected. You can connect it again.");
    return set(std::move(w), mercuryList(), mercuryList(), QJsonObject{{QStringLiteral("connected"), true}});
}

PlazaWrite mercuryDisconnect() {
    PlazaWrite w;
    w.key = mercuryKey();
    w.notice = QStringLiteral("Plaza may have disconnected Mercury already.");
    w.happened = QStringLiteral("Mercury was disconnected; only Plaza's answer was lost.");
    w.missed = QStringLiteral("Mercury was not disconnected. You can disconnect it again.");
    return set(std::move(w), mercuryList(), mercuryList(), QJsonObject{{QStringLiteral("connected"), false}});
}

// ---- reads ---------------------------------------------------------------------------------

QList<PlazaSeen> seenBankRows(const PlazaBooksOverview& books) {
    QList<PlazaSeen> out;
    for (const PlazaBooksBankRow& r : books.bank_rows) {
        PlazaSeen s = plazaSeen(r);
        // The state follows from which of the overview's two lists a row is in, so it has to be
        // added here for the bank writes to match on.
        s.fields.insert(QStringLiteral("state"), QStringLiteral("unmatched"));
        out.append(std::move(s));
    }
    // An absent list is treated as an empty one, so only the unmatched rows are then returned.
    for (const PlazaBooksMatchedRow& r : books.bank_matched.value_or(QList<PlazaBooksMatchedRow>{})) {
        PlazaSeen s = plazaSeen(r);
        s.fields.insert(QStringLiteral("state"), r.isPosted() ? QStringLiteral("posted") : QStringLiteral("matched"));
        out.append(std::move(s));
    }
    return out;
}

QList<PlazaSeen> seenRegister(const QList<PlazaBooksRegisterEntry>& entries) {
    QList<PlazaSeen> out;
    for (const PlazaBooksRegisterEntry& e : entries) {
        QList<QJsonObject> lines;
        for (const PlazaBooksRegisterLine& l : e.lines) lines.append(entryLine(l.code, l.debit, l.credit));
        out.append(PlazaSeen{e.id, QJsonObject{{QStringLiteral("entry_date"), e.entry_date},
                                               {QStringLiteral("memo"), e.memo},
                                               {QStringLiteral("amount"), double(e.amount)},
                                               {QStringLiteral("reverses_id"), e.reverses_id ? QJsonValue(*e.reverses_id) : QJsonValue()},
                                               {QStringLiteral("lines"), sortedLines(lines)}}});
    }
    return out;
}

QList<PlazaSeen> seenReconciliation(const PlazaBooksReconciliation& preview, const QString& bankAccountID, const QString& date) {
    // Closed through that day: the close sent. Through an earlier day or none: not closed. Through
    // a later one: a later statement was closed, which tells nothing of this one.
    const QString last = preview.last_closed_date.value_or(QString());
    // The dates are compared as text, which gives the order of days only when both are written
    // year first with leading zeros. With no closed statement `last` is empty and sorts before any
    // date, so the result is `closed` false.
    if (last > date) return {};
    return {PlazaSeen{bankAccountID + u'/' + date, QJsonObject{{QStringLiteral("closed"), last == date}}}};
}

QList<PlazaSeen> seenImports(const PlazaWriteHolds& holds, const PlazaBooksOverview& books) {
    QList<PlazaSeen> out;
    // Built once for all held imports, and through seenBankRows() so that posted and matched rows
    // count as well: an imported row may have been reviewed since.
    const QList<PlazaSeen> rows = seenBankRows(books);
    for (const PlazaWrite& w : heldOn(holds, isBankImportList)) {
        const QString bank = w.detail.value(QStringLiteral("bank")).toString();
        // The rows listed now like `sent`: among those listed when it was sent (`old`), or not.
        const auto listed = [&](const QJsonObject& sent, bool old) {
            return std::any_of(rows.begin(), rows.end(), [&](const PlazaSeen& r) {
                // `old` chooses the side of the sending to search: true accepts only rows whose
                // ids are in `before`, false only rows that are not.
                if (w.before.contains(r.id) != old || !PlazaWriteHolds::holdsFields(r.fields, sent)) return false;
                // An unmatched row names its account; a reviewed one does not.
                const QJsonValue account = r.fields.value(QStringLiteral("bank_account_id"));
                // Without this test, an equal row in another bank account would make the import
                // look done. A row that names no account is accepted for whichever account the
                // import went to.
                return account.isUndefined() || account.toString() == bank;
            });
        };
        // Say rows A and B were sent and row 1, a twin of A, was listed before. If a new row 2
        // equals B, `landed` is true. If only row 1 is listed, B has no twin, so `wouldBeNew` is
        // true and the result is `landed` false. Had A alone been sent, both stay false and
        // nothing is reported.
        bool landed = false, wouldBeNew = false;
        for (const QJsonValue& v : w.detail.value(QStringLiteral("rows")).toArray()) {
            const QJsonObject sent = v.toObject();
            landed = landed || listed(sent, false);
            wouldBeNew = wouldBeNew || !listed(sent, true);
        }
        // A row sent that is listed now and was not before: imported. None, while a row sent had
        // no twin listed (the service would have added it): not imported. Every row sent already
        // listed before: the import added nothing either way, and this read cannot tell.
        if (landed || wouldBeNew) out.append(PlazaSeen{w.record, QJsonObject{{QStringLiteral("landed"), landed}}});
    }
    return out;
}

PlazaSeen seenMercury(const PlazaMercuryStatus& status) {
    // The id must be the list name, as both connection writes use it as their record.
    return PlazaSeen{mercuryList(), QJsonObject{{QStringLiteral("connected"), status.connected}}};
}

namespace {

// Works for record types that have a plazaSeen() overload and an isVoided() method. The added
// boolean is what voidRecord() matches for payments and receipts.
template <class R> QList<PlazaSeen> seenWithVoided(const QList<R>& records) {
    QList<PlazaSeen> out;
    for (const R& r : records) {
        PlazaSeen s = plazaSeen(r);
        s.fields.insert(QStringLiteral("voided"), r.isVoided());
        out.append(std::move(s));
    }
    return out;
}

}  // namespace

QList<PlazaWriteReading> readOverview(PlazaWriteHolds& holds, quint64 stamp, const PlazaBooksOverview& books) {
    QList<PlazaWriteReading> out;
    out += plazaReadList(holds, billsList(), stamp, books.bills);
    out += plazaReadList(holds, invoicesList(), stamp, books.customer_invoices);
    out += plazaReadList(holds, accountsList(), stamp, books.accounts);
    // Lists an older service may leave out tell nothing then.
    if (books.bill_payments && holds.holdsOn(billPaymentsList()))
        out += holds.read(billPaymentsList(), stamp, seenWithVoided(*books.bill_payments));
    if (books.customer_receipts && holds.holdsOn(receiptsList()))
        out += holds.read(receiptsList(), stamp, seenWithVoided(*books.customer_receipts));
    if (books.parties) out += plazaReadList(holds, partiesList(), stamp, *books.parties);
    if (books.source_review && holds.holdsOn(sourceReviewList())) {
        // Invoices and payments go into one list before the read. Read one after the other, each
        // half would lack the other's records, and a held sourcePost() would look gone from it.
        QList<PlazaSeen> review = plazaSeenAll(books.source_review->invoices);
        review += plazaSeenAll(books.source_review->payments);
        out += holds.read(sourceReviewList(), stamp, review);
    }
    if (holds.holdsOn(bankRowsList())) out += holds.read(bankRowsList(), stamp, seenBankRows(books));
    // The same bank rows serve a second list here, since an import is one record per bank account
    // and can't be matched as a bank row. seenImports() takes the held writes from `holds` before
    // read() is called with its result.
    if (holds.holdsOn(bankImportList())) out += holds.read(bankImportList(), stamp, seenImports(holds, books));
    if (holds.holdsOn(companyList()))
        out += holds.read(companyList(), stamp, {PlazaSeen{companyList(), QJsonObject{{QStringLiteral("company"), books.company}}}});
    if (holds.holdsOn(sourceLinkList()))
        out += holds.read(sourceLinkList(), stamp,
                          {PlazaSeen{sourceLinkList(), QJsonObject{{QStringLiteral("source_linked"), books.source_linked}}}});
    return out;
}

QList<PlazaWrite> heldOn(const PlazaWriteHolds& holds, bool (*isList)(const QString&)) {
    QList<PlazaWrite> out;
    // The keys built in this namespace start with `books.`; a write keyed otherwise would not be
    // found here. The filter goes by the write's list and not by its key, as manual entries, for
    // instance, share a key but differ in their register day.
    for (const QString& key : holds.heldUnder(QStringLiteral("books.")))
        if (const auto h = holds.held(key); h && !h->write.key.isEmpty() && isList(h->write.list)) out.append(h->write);
    return out;
}

}  // namespace PlazaBooksWrites
