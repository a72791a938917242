/*
 * Wraps the accounting endpoints as coroutines that make one request per call and keep no state
 * between calls. A function builds its JSON payload or query string, puts ids in the path through
 * bookPiece, and waits for a typed reply. Amounts and dates go out as the caller gave them,
 * without conversion. Arguments are taken by value because the coroutine may still be running when
 * the caller's variables are gone; `api` is a reference and has to outlive the task.
 */
#include "api/books.h"

#include <QJsonArray>

namespace {

// Private replies of single operations; each field is required.
struct BooksReversed {
    // The void functions wait for this reply and then drop it, so the field serves only to check
    // the reply's form.
    QString entry_id;
    PLAZA_FIELDS(BooksReversed, entry_id)
};
struct BooksPosted {
    // Matching and categorizing a bank row answer with `entry_id`, whereas their callers get a
    // PlazaCreatedID, so both functions repack this value.
    QString entry_id;
    PLAZA_FIELDS(BooksPosted, entry_id)
};
struct BooksSourceLinkResponse {
    // Not passed on: the caller of setBooksSourceLinked learns only that the request completed.
    bool source_linked = false;
    PLAZA_FIELDS(BooksSourceLinkResponse, source_linked)
};
struct BooksCompany {
    QString company;
    PLAZA_FIELDS(BooksCompany, company)
};

// Used for path pieces and for query values alike, so the escaping has to suit both.
QString bookPiece(const QString& s) { return PlazaAPI::urlPiece(s); }

// The void of one record of `collection`, and what it carries: the day of its reversing entry.
QString voidPath(const QString& collection, const QString& id) {
    // `collection` is joined as it is, so it should be a fixed word from this file; only the id is
    // escaped. With "bills" and "7" the path is /api/accounting/bills/7/void.
    return QStringLiteral("/api/accounting/") + collection + u'/' + bookPiece(id) + QStringLiteral("/void");
}
QJsonObject voidPayload(const QString& date) { return QJsonObject{{QStringLiteral("date"), date}}; }

// Bills and invoices share one shape but differ in four key names, so the caller passes those in:
// `d.due` goes out as `due_date` for a bill and as `due_on` for an invoice. The four have the same
// type, so the compiler does not notice two of them swapped.
QJsonObject documentPayload(const PlazaBooksDocumentBody& d, const char* partyKey, const char* numberKey,
                            const char* dateKey, const char* dueKey) {
    QJsonArray lines;
    for (const PlazaBooksLineBody& l : d.lines)
        lines.append(QJsonObject{{QStringLiteral("description"), l.description},
                                 {QStringLiteral("quantity"), l.quantity},
                                 {QStringLiteral("unit_price_cents"), l.unit_price_cents},
                                 {QStringLiteral("account_id"), l.account_id}});
    // The total is sent beside the lines and is neither computed from them nor compared with them
    // here, so the caller has to keep the two in step.
    QJsonObject payload{{QLatin1String(partyKey), d.party},  {QLatin1String(numberKey), d.number},
                        {QStringLiteral("memo"), d.memo},     {QStringLiteral("amount"), d.amount},
                        {QLatin1String(dateKey), d.date},    {QLatin1String(dueKey), d.due},
                        {QStringLiteral("lines"), lines}};
    // Without a party id the key is left out instead of being sent empty; the `party` text goes
    // out either way.
    if (!d.partyID.isEmpty()) payload.insert(QStringLiteral("party_id"), d.partyID);
    return payload;
}

}  // namespace

QCoro::Task<PlazaBooksOverview> booksOverview(PlazaAPI& api) {
    // The verb is left to the default of `request`, as in the other reads here.
    co_return co_await api.request<PlazaBooksOverview>(QStringLiteral("/api/accounting"));
}

QCoro::Task<PlazaCreatedID> createBooksBill(PlazaAPI& api, PlazaBooksDocumentBody bill) {
    co_return co_await api.request<PlazaCreatedID>(QStringLiteral("/api/accounting/bills"), QByteArrayLiteral("POST"),
                                                   documentPayload(bill, "vendor", "bill_number", "bill_date", "due_date"));
}

QCoro::Task<PlazaCreatedID> createBooksInvoice(PlazaAPI& api, PlazaBooksDocumentBody invoice) {
    // The key names stand in the order documentPayload expects: party, number, date, due.
    co_return co_await api.request<PlazaCreatedID>(
        QStringLiteral("/api/accounting/customer-invoices"), QByteArrayLiteral("POST"),
        documentPayload(invoice, "customer", "invoice_number", "issued_on", "due_on"));
}

QCoro::Task<PlazaCreatedID> recordBooksBillPayment(PlazaAPI& api, QString billID, qint64 amount, QString paidOn,
                                                   QString bankAccountID, QString reference) {
    // The bill is named by the path alone; the payload names the bank account and not the bill.
    const QJsonObject payload{{QStringLiteral("amount"), amount},
                              {QStringLiteral("paid_on"), paidOn},
                              {QStringLiteral("bank_account_id"), bankAccountID},
                              {QStringLiteral("reference"), reference}};
    co_return co_await api.request<PlazaCreatedID>(
        QStringLiteral("/api/accounting/bills/") + bookPiece(billID) + QStringLiteral("/payments"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<PlazaCreatedID> recordBooksCustomerReceipt(PlazaAPI& api, QString invoiceID, qint64 amount,
                                                       QString receivedOn, QString depositAccountID, QString reference) {
    // Same shape as a bill payment but with other keys: `received_on` and `deposit_account_id`
    // take the place of `paid_on` and `bank_account_id`.
    const QJsonObject payload{{QStringLiteral("amount"), amount},
                              {QStringLiteral("received_on"), receivedOn},
                              {QStringLiteral("deposit_account_id"), depositAccountID},
                              {QStringLiteral("reference"), reference}};
    co_return co_await api.request<PlazaCreatedID>(QStringLiteral("/api/accounting/customer-invoices/") + bookPiece(invoiceID) +
                                                       QStringLiteral("/receipts"),
                                                   QByteArrayLiteral("POST"), payload);
}

QCoro::Task<PlazaCreatedID> postBooksEntry(PlazaAPI& api, QString date, QString memo, QString debitAccountID,
                                           QString creditAccountID, qint64 amount) {
    // One amount feeds both lines, so debit and credit are equal by construction: 5000 gives a
    // debit of 5000 on the first account and a credit of 5000 on the second. Each line carries
    // only the key of its own side. An entry with more than two lines cannot be made through this
    // function.
    const QJsonArray lines{QJsonObject{{QStringLiteral("account_id"), debitAccountID}, {QStringLiteral("debit"), amount}},
                           QJsonObject{{QStringLiteral("account_id"), creditAccountID}, {QStringLiteral("credit"), amount}}};
    const QJsonObject payload{{QStringLiteral("date"), date}, {QStringLiteral("memo"), memo}, {QStringLiteral("lines"), lines}};
    co_return co_await api.request<PlazaCreatedID>(QStringLiteral("/api/accounting/entries"), QByteArrayLiteral("POST"),
                                                   payload);
}

QCoro::Task<void> createBooksAccount(PlazaAPI& api, QString code, QString name, QString type, bool bank) {
    // The code is sent as text, so one such as "0100" keeps its leading zero.
    const QJsonObject payload{{QStringLiteral("code"), code},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("type"), type},
                              {QStringLiteral("bank"), bank}};
    // No id comes back to the caller, unlike createBooksParty; whoever needs the new account has
    // to read the accounts again.
    co_await api.request<PlazaOK>(QStringLiteral("/api/accounting/accounts"), QByteArrayLiteral("POST"), payload);
}

QCoro::Task<PlazaCreatedID> createBooksParty(PlazaAPI& api, QString kind, QString name, QString email, QString phone,
                                             QString address) {
    // The comparison is exact, so "customer" is refused. Nothing is sent in that case, and because
    // this is a coroutine the error surfaces when the task is awaited, not at the call.
    if (kind != QLatin1String("Customer") && kind != QLatin1String("Vendor")) throw PlazaAPIError::invalidResponse();
    const QJsonObject payload{{QStringLiteral("kind"), kind},
                              {QStringLiteral("name"), name},
                              {QStringLiteral("email"), email},
                              {QStringLiteral("phone"), phone},
                              {QStringLiteral("address"), address}};
    co_return co_await api.request<PlazaCreatedID>(QStringLiteral("/api/accounting/parties"), QByteArrayLiteral("POST"),
                                                   payload);
}

QCoro::Task<void> updateBooksParty(PlazaAPI& api, QString id, QString name, QString email, QString phone,
                                   QString address, bool active) {
    // Each update sends all five fields, so a caller that changes one must pass the present values
    // of the others too. The kind is not among them and cannot be changed through this call.
    const QJsonObject payload{{QStringLiteral("name"), name},
                              {QStringLiteral("email"), email},
                              {QStringLiteral("phone"), phone},
                              {QStringLiteral("address"), address},
                              {QStringLiteral("active"), active}};
    co_await api.request<PlazaOK>(QStringLiteral("/api/accounting/parties/") + bookPiece(id), QByteArrayLiteral("PATCH"),
                                  payload);
}

QCoro::Task<PlazaBooksReport> booksReport(PlazaAPI& api, QString start, QString end) {
    co_return co_await api.request<PlazaBooksReport>(QStringLiteral("/api/accounting/report?start=") + bookPiece(start) +
                                                     QStringLiteral("&end=") + bookPiece(end));
}

QCoro::Task<PlazaBooksRegister> booksRegister(PlazaAPI& api, QString start, QString end, QString accountID,
                                              qint64 offset) {
    // The page size is fixed at 100 and `offset` counts rows, not pages, so a caller walks the
    // register with 0, 100, 200 and so on. An empty account id is still sent as an empty
    // `account_id`.
    co_return co_await api.request<PlazaBooksRegister>(
        QStringLiteral("/api/accounting/register?start=") + bookPiece(start) + QStringLiteral("&end=") + bookPiece(end) +
        QStringLiteral("&account_id=") + bookPiece(accountID) + QStringLiteral("&limit=100&offset=") +
        QString::number(offset));
}

QCoro::Task<PlazaCreatedID> reverseBooksEntry(PlazaAPI& api, QString id, QString date) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("date"), date}};
    // The reply is handed on, unlike those of the voids below, so the caller gets the id it
    // carries.
    co_return co_await api.request<PlazaCreatedID>(
        QStringLiteral("/api/accounting/entries/") + bookPiece(id) + QStringLiteral("/reverse"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<void> voidBooksBill(PlazaAPI& api, QString id, QString date) {
    // The four voids differ only in the collection word, which decides what kind of record the id
    // is looked up in.
    co_await api.request<BooksReversed>(voidPath(QStringLiteral("bills"), id), QByteArrayLiteral("POST"), voidPayload(date));
}
QCoro::Task<void> voidBooksInvoice(PlazaAPI& api, QString id, QString date) {
    co_await api.request<BooksReversed>(voidPath(QStringLiteral("customer-invoices"), id), QByteArrayLiteral("POST"), voidPayload(date));
}
QCoro::Task<void> voidBooksBillPayment(PlazaAPI& api, QString id, QString date) {
    // A payment is recorded under its bill's path but voided in a collection of its own, so `id`
    // here is the payment's and not the bill's.
    co_await api.request<BooksReversed>(voidPath(QStringLiteral("bill-payments"), id), QByteArrayLiteral("POST"), voidPayload(date));
}
QCoro::Task<void> voidBooksCustomerReceipt(PlazaAPI& api, QString id, QString date) {
    // The same holds for receipts: the id is that of the receipt, not of the invoice it was
    // recorded under.
    co_await api.request<BooksReversed>(voidPath(QStringLiteral("customer-receipts"), id), QByteArrayLiteral("POST"), voidPayload(date));
}

QCoro::Task<void> setBooksSourceLinked(PlazaAPI& api, bool enabled) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("enabled"), enabled}};
    co_await api.request<BooksSourceLinkResponse>(QStringLiteral("/api/accounting/source-link"), QByteArrayLiteral("PATCH"),
                                                  payload);
}

QCoro::Task<PlazaCreatedID> postBooksSource(PlazaAPI& api, QString id, QString kind,
                                            std::optional<QString> incomeAccountID) {
    // These words are lower case, unlike the "Customer" and "Vendor" of createBooksParty; another
    // kind ends in an error before a request is made.
    if (kind != QLatin1String("invoice") && kind != QLatin1String("payment")) throw PlazaAPIError::invalidResponse();
    QJsonObject payload{{QStringLiteral("id"), id}, {QStringLiteral("kind"), kind}};
    // Presence decides, not content: an optional that holds an empty text still sends the key,
    // whereas documentPayload leaves out an empty `party_id`.
    if (incomeAccountID) payload.insert(QStringLiteral("income_account_id"), *incomeAccountID);
    co_return co_await api.request<PlazaCreatedID>(QStringLiteral("/api/accounting/source-post"), QByteArrayLiteral("POST"), payload);
}

QCoro::Task<PlazaBooksImportResult> importBooksBankRows(PlazaAPI& api, QString bankID, QList<PlazaBankImportRow> rows) {
    // Keeps the order of `rows` and goes out as one request without splitting, so a long statement
    // makes one large body. With no rows an empty array is sent.
    QJsonArray list;
    for (const PlazaBankImportRow& r : rows)
        list.append(QJsonObject{{QStringLiteral("date"), r.date},
                                {QStringLiteral("description"), r.description},
                                {QStringLiteral("amount"), r.amount},
                                {QStringLiteral("reference"), r.reference}});
    const QJsonObject payload = QJsonObject{{QStringLiteral("bank_account_id"), bankID}, {QStringLiteral("rows"), list}};
    co_return co_await api.request<PlazaBooksImportResult>(
        QStringLiteral("/api/accounting/bank-import"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<PlazaCreatedID> matchBooksBankRow(PlazaAPI& api, QString id, QString entryID) {
    // Needs the id of an entry that already exists; categorizeBooksBankRow takes an account
    // instead.
    const QJsonObject payload = QJsonObject{{QStringLiteral("entry_id"), entryID}};
    const auto posted = co_await api.request<BooksPosted>(
        QStringLiteral("/api/accounting/bank-rows/") + bookPiece(id) + QStringLiteral("/match"), QByteArrayLiteral("POST"),
        payload);
    co_return PlazaCreatedID{posted.entry_id};
}

QCoro::Task<void> unmatchBooksBankRow(PlazaAPI& api, QString id) {
    // There is nothing to say beyond the id in the path, so the body is an empty object.
    co_await api.request<PlazaOK>(QStringLiteral("/api/accounting/bank-rows/") + bookPiece(id) + QStringLiteral("/unmatch"),
                                  QByteArrayLiteral("POST"), QJsonObject{});
}

QCoro::Task<PlazaCreatedID> categorizeBooksBankRow(PlazaAPI& api, QString id, QString accountID) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("account_id"), accountID}};
    const auto posted = co_await api.request<BooksPosted>(
        QStringLiteral("/api/accounting/bank-rows/") + bookPiece(id) + QStringLiteral("/post"), QByteArrayLiteral("POST"),
        payload);
    co_return PlazaCreatedID{posted.entry_id};
}

QCoro::Task<PlazaBooksReconciliation> booksReconciliation(PlazaAPI& api, QString bankID, QString date) {
    // Takes the same account and statement date as closeBooksReconciliation, so a caller can look
    // at the figures before closing with the same pair.
    co_return co_await api.request<PlazaBooksReconciliation>(
        QStringLiteral("/api/accounting/reconciliation?bank_account_id=") + bookPiece(bankID) +
        QStringLiteral("&statement_date=") + bookPiece(date));
}

QCoro::Task<PlazaBooksReconciliationClosed> closeBooksReconciliation(PlazaAPI& api, QString bankID, QString date,
                                                                     qint64 balanceCents) {
    // The balance is in cents although its key does not say so: a statement balance of 1,234.56 is
    // passed and sent as 123456.
    const QJsonObject payload = QJsonObject{{QStringLiteral("bank_account_id"), bankID},
                    {QStringLiteral("statement_date"), date},
                    {QStringLiteral("statement_balance"), balanceCents}};
    co_return co_await api.request<PlazaBooksReconciliationClosed>(
        QStringLiteral("/api/accounting/reconciliations"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<void> setBooksCompany(PlazaAPI& api, QString name) {
    // The text goes out as `name` but the reply calls its field `company`, hence the separate
    // reply type.
    const QJsonObject payload = QJsonObject{{QStringLiteral("name"), name}};
    co_await api.request<BooksCompany>(QStringLiteral("/api/accounting/company"), QByteArrayLiteral("PATCH"),
                                       payload);
}

QCoro::Task<PlazaMercuryStatus> connectMercury(PlazaAPI& api, QString token) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("token"), token}};
    // fromUtf16 without a length reads up to the terminating zero, so mercuryConnectionPath has to
    // be zero-terminated.
    co_return co_await api.request<PlazaMercuryStatus>(QString::fromUtf16(mercuryConnectionPath), QByteArrayLiteral("POST"),
                                                       payload);
}

QCoro::Task<PlazaMercuryStatus> disconnectMercury(PlazaAPI& api) {
    // Same path and reply type as connecting, told apart by the verb alone, so a caller can handle
    // both results in one way.
    co_return co_await api.request<PlazaMercuryStatus>(QString::fromUtf16(mercuryConnectionPath), QByteArrayLiteral("DELETE"));
}

QCoro::Task<PlazaMercurySummary> mercurySummary(PlazaAPI& api, int months, bool refresh) {
    // With 6 months and refresh set the path ends in `summary?months=6&refresh=1`; without refresh
    // the key is left out, not sent as 0.
    QString path = QStringLiteral("/api/accounting/mercury/summary?months=") + QString::number(months);
    if (refresh) path += QStringLiteral("&refresh=1");
    co_return co_await api.request<PlazaMercurySummary>(path);
}
