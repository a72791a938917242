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
// nothing keeps it. The connection read and the disconnect are plain requests of
// PlazaMercuryStatus on mercuryConnectionPath.
inline constexpr char16_t mercuryConnectionPath[] = u"/api/accounting/mercury/connection";
QCoro::Task<PlazaMercuryStatus> connectMercury(PlazaAPI& api, QString token);
// GET …/summary?months=<months>, with &refresh=1 only when the service should read Mercury afresh.
QCoro::Task<PlazaMercurySummary> mercurySummary(PlazaAPI& api, int months, bool refresh);
