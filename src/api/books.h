// Books operations: report and register, corrections, the workspace source link, bank
// statement import, matching and reconciliation, and the company's legal name. Days are
// "YYYY-MM-DD" text and amounts integer cents, passed through as given.
#pragma once

#include "api/plaza_api.h"
#include "records/books.h"
#include "records/common.h"
#include "records/mercury.h"

// One parsed bank statement row as the import sends it (amount signed, in cents).
struct PlazaBankImportRow {
    QString date;
    QString description;
    qint64 amount = 0;
    QString reference;
    bool operator==(const PlazaBankImportRow&) const = default;
};

// One itemized line of a bill or customer invoice as sent (the line amount is not sent).
struct PlazaBooksLineBody {
    QString description;
    QString quantity;  // decimal text as typed, trimmed
    qint64 unit_price_cents = 0;
    QString account_id;
    bool operator==(const PlazaBooksLineBody&) const = default;
};

// A vendor bill or a customer invoice to post. `party` and `number` go as typed; `partyID`
// empty leaves `party_id` out.
struct PlazaBooksDocumentBody {
    QString party;
    QString number;
    QString memo;
    qint64 amount = 0;
    QString date;  // bill date or issue day
    QString due;
    QList<PlazaBooksLineBody> lines;
    QString partyID;
    bool operator==(const PlazaBooksDocumentBody&) const = default;
};

// GET /api/accounting: the whole state of the books.
QCoro::Task<PlazaBooksOverview> booksOverview(PlazaAPI& api);
// POST /api/accounting/bills (vendor, bill_number, bill_date, due_date).
QCoro::Task<PlazaCreatedID> createBooksBill(PlazaAPI& api, PlazaBooksDocumentBody bill);
// POST /api/accounting/customer-invoices (customer, invoice_number, issued_on, due_on).
QCoro::Task<PlazaCreatedID> createBooksInvoice(PlazaAPI& api, PlazaBooksDocumentBody invoice);
// A payment of money already paid on a bill, from a bank account.
QCoro::Task<PlazaCreatedID> recordBooksBillPayment(PlazaAPI& api, QString billID, qint64 amount, QString paidOn,
                                                   QString bankAccountID, QString reference);
// A receipt of money already received on a customer invoice, into a deposit account.
QCoro::Task<PlazaCreatedID> recordBooksCustomerReceipt(PlazaAPI& api, QString invoiceID, qint64 amount,
                                                       QString receivedOn, QString depositAccountID, QString reference);
// A balanced journal entry of two lines: `amount` debited to one account, credited to another.
QCoro::Task<PlazaCreatedID> postBooksEntry(PlazaAPI& api, QString date, QString memo, QString debitAccountID,
                                           QString creditAccountID, qint64 amount);
QCoro::Task<void> createBooksAccount(PlazaAPI& api, QString code, QString name, QString type, bool bank);
// kind is "Customer" or "Vendor"; anything else fails with invalidResponse before sending.
QCoro::Task<PlazaCreatedID> createBooksParty(PlazaAPI& api, QString kind, QString name, QString email, QString phone,
                                             QString address);
QCoro::Task<void> updateBooksParty(PlazaAPI& api, QString id, QString name, QString email, QString phone,
                                   QString address, bool active);

QCoro::Task<PlazaBooksReport> booksReport(PlazaAPI& api, QString start, QString end);
// One page of 100 entries from `offset`; an empty account id asks for every account.
QCoro::Task<PlazaBooksRegister> booksRegister(PlazaAPI& api, QString start, QString end, QString accountID,
                                              qint64 offset);
QCoro::Task<PlazaCreatedID> reverseBooksEntry(PlazaAPI& api, QString id, QString date);
QCoro::Task<void> voidBooksBill(PlazaAPI& api, QString id, QString date);
QCoro::Task<void> voidBooksInvoice(PlazaAPI& api, QString id, QString date);
QCoro::Task<void> voidBooksBillPayment(PlazaAPI& api, QString id, QString date);
QCoro::Task<void> voidBooksCustomerReceipt(PlazaAPI& api, QString id, QString date);
QCoro::Task<void> setBooksSourceLinked(PlazaAPI& api, bool enabled);
// kind is "invoice" or "payment"; anything else fails with invalidResponse before sending.
// income_account_id is sent only when given (empty text included).
QCoro::Task<PlazaCreatedID> postBooksSource(PlazaAPI& api, QString id, QString kind,
                                            std::optional<QString> incomeAccountID);
QCoro::Task<PlazaBooksImportResult> importBooksBankRows(PlazaAPI& api, QString bankID, QList<PlazaBankImportRow> rows);
// The returned id is the journal entry the row was matched to.
QCoro::Task<PlazaCreatedID> matchBooksBankRow(PlazaAPI& api, QString id, QString entryID);
QCoro::Task<void> unmatchBooksBankRow(PlazaAPI& api, QString id);
// The returned id is the journal entry the row was posted as.
QCoro::Task<PlazaCreatedID> categorizeBooksBankRow(PlazaAPI& api, QString id, QString accountID);
QCoro::Task<PlazaBooksReconciliation> booksReconciliation(PlazaAPI& api, QString bankID, QString date);
QCoro::Task<PlazaBooksReconciliationClosed> closeBooksReconciliation(PlazaAPI& api, QString bankID, QString date,
                                                                     qint64 balanceCents);
QCoro::Task<void> setBooksCompany(PlazaAPI& api, QString name);

// Mercury link. The token goes only into this request's body, unchanged (the caller trims it);
// nothing keeps it. The connection read is a plain request of PlazaMercuryStatus on
// mercuryConnectionPath.
inline constexpr char16_t mercuryConnectionPath[] = u"/api/accounting/mercury/connection";
QCoro::Task<PlazaMercuryStatus> connectMercury(PlazaAPI& api, QString token);
// DELETE of the connection, no body; the reply is the status once the link is gone.
QCoro::Task<PlazaMercuryStatus> disconnectMercury(PlazaAPI& api);
// GET …/summary?months=<months>, with &refresh=1 only when the service should read Mercury afresh.
QCoro::Task<PlazaMercurySummary> mercurySummary(PlazaAPI& api, int months, bool refresh);
