// The Books writes, each stated once (its hold's key, the list a later read shows it in and what
// the record holds there, the words the screens say), and the lists a read of the books hands to
// the API client's write holds. Every screen that sends one of these writes builds it here, and
// every screen that reads the books hands what it read to readOverview(), so a hold is settled
// by whichever screen reads the books next, only by finding the write itself.
//
// Every post to the ledger holds under postPrefix(): while one stands, no screen posts to the
// books (the desk's `booksUncertain`, the invoice sheet's Create).
#pragma once

#include "api/books.h"
#include "api/write_holds.h"
#include "records/books.h"
#include "records/mercury.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace PlazaBooksWrites {

// ---- keys and lists ------------------------------------------------------------------------
QString postPrefix();  // "books.post"
// Keys of the writes that are no post.
QString companyKey();
QString sourceLinkKey();
// A new account, by its code (codes are unique in the chart).
QString accountCreatePrefix();
QString accountCreateKey(const QString& code);
QString partyCreateKey();
QString partyKey(const QString& partyID);
QString bankImportKey(const QString& bankAccountID);
QString mercuryKey();
// The prefix of an invoice's create, whichever screen sends it, and the key of one.
QString invoiceCreatePrefix();
QString invoiceCreateKey(const QString& customer, const QString& number);

// The lists of the overview (GET /api/accounting).
QString billsList();
QString invoicesList();
QString billPaymentsList();  // each payment's fields and `voided`
QString receiptsList();      // each receipt's fields and `voided`
QString bankRowsList();      // unmatched and reviewed rows, each with its `state`
QString sourceReviewList();  // the workspace records not yet in Books
QString partiesList();
QString accountsList();
QString companyList();
QString sourceLinkList();
// A day of the register for one account (empty: every account), read on its own.
QString registerDayList(const QString& day, const QString& accountID);
bool isRegisterDayList(const QString& list);
// One bank account's statement of one day, read through its preview.
QString reconciliationList(const QString& bankAccountID, const QString& date);
bool isReconciliationList(const QString& list);
QString mercuryList();
// The statement imports, one record per bank account (what each import's rows show, seenImports()).
QString bankImportList();
bool isBankImportList(const QString& list);

// The notice every held post shows.
QString postNotice();

// ---- the writes ----------------------------------------------------------------------------
// A bill or a customer invoice: a new document of this party, number and total.
PlazaWrite billCreate(const QString& vendor, const QString& number, qint64 amount, const QStringList& before);
PlazaWrite invoiceCreate(const QString& customer, const QString& number, qint64 amount, const QStringList& before);
// A payment on a bill or a receipt on an invoice: a new one with the amount, day, account and
// reference sent, among the ones listed when it was sent.
PlazaWrite billPayment(const PlazaBooksBill& bill, qint64 amount, const QString& paidOn, const QString& bankAccountID,
                       const QString& reference, const QStringList& before);
PlazaWrite receipt(const PlazaBooksInvoice& invoice, qint64 amount, const QString& receivedOn, const QString& depositAccountID,
                   const QString& reference, const QStringList& before);
// A balanced entry of two lines, read in the register of its day for the debited account;
// `before` none: that day could not be read before sending, so no read can tell.
PlazaWrite manualEntry(const QString& date, const QString& memo, const QString& debitAccountID, const QString& debitCode,
                       const QString& creditCode, qint64 amount, const std::optional<QStringList>& before);
// The reversing entry of `entryID` on `date` (`before` as for a manual entry).
PlazaWrite reversal(const QString& entryID, const QString& label, const QString& date, const std::optional<QStringList>& before);
enum class Voided { bill, invoice, billPayment, receipt };
PlazaWrite voidRecord(Voided kind, const QString& id, const QString& label);
PlazaWrite sourcePost(const QString& id, const QString& label);
PlazaWrite bankPost(const PlazaBooksBankRow& row);
PlazaWrite bankMatch(const PlazaBooksBankRow& row);
PlazaWrite bankUnmatch(const PlazaBooksMatchedRow& row);
PlazaWrite reconciliationClose(const QString& bankAccountID, const QString& date);
PlazaWrite company(const QString& name);
PlazaWrite sourceLinked(bool enabled);
PlazaWrite accountCreate(const QString& code, const QString& name, const QString& type, bool bank, const QStringList& before);
PlazaWrite partyCreate(const QString& kind, const QString& name, const QString& email, const QString& phone,
                       const QString& address, const QStringList& before);
PlazaWrite partyUpdate(const QString& id, const QString& name, const QString& email, const QString& phone, const QString& address,
                       bool active);
// A statement's rows into one bank account, among the bank rows listed when it was sent (`before`):
// it happened once any row sent is listed that was not listed then; it did not when none is while
// a row sent had no twin listed then (the service would have added it). The service skips a row
// identical to one it has, so a skipped first row tells nothing, and an import whose every row was
// listed already is one no read can tell about.
PlazaWrite bankImport(const QString& bankAccountID, const QList<PlazaBankImportRow>& rows, const QStringList& before);
// Whether `write` is an import of these rows.
bool isBankImportOf(const PlazaWrite& write, const QList<PlazaBankImportRow>& rows);
PlazaWrite mercuryConnect();
PlazaWrite mercuryDisconnect();

// ---- reads ---------------------------------------------------------------------------------
QList<PlazaSeen> seenBankRows(const PlazaBooksOverview& books);
QList<PlazaSeen> seenRegister(const QList<PlazaBooksRegisterEntry>& entries);
// The statement of `date` as the account's preview shows it (nothing when a later one was closed).
QList<PlazaSeen> seenReconciliation(const PlazaBooksReconciliation& preview, const QString& bankAccountID, const QString& date);
// For each held import: whether one of its rows is listed that was not listed when it was sent.
QList<PlazaSeen> seenImports(const PlazaWriteHolds& holds, const PlazaBooksOverview& books);
PlazaSeen seenMercury(const PlazaMercuryStatus& status);
// A read of the overview that started at `stamp`: every hold stated on one of its lists learns
// whether its write happened (the readings are also signalled by the holds).
QList<PlazaWriteReading> readOverview(PlazaWriteHolds& holds, quint64 stamp, const PlazaBooksOverview& books);
// The writes held on lists that `isList` names (the lists a screen reads on their own).
QList<PlazaWrite> heldOn(const PlazaWriteHolds& holds, bool (*isList)(const QString&));

}  // namespace PlazaBooksWrites
