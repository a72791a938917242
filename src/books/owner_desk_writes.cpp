// The desk's sheet preparation and its writes. Every write states what it writes
// (books_writes.h), takes its flight and the write lock before its first suspension, lands the
// flight before anything else once its request has ended, holds the lock through its reload,
// and catches every failure itself.
#include "books/owner_desk_model.h"

#include "api/books.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/write_seen.h"
#include "books/books_text.h"
#include "books/books_writes.h"
#include "platform/desktop_seams.h"
#include "screenkit/settle.h"
#include "platform/background_pool.h"

#include <QFile>
#include <QFileInfo>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// These two texts are compared with an account's type when accounts are offered, suggested or
// checked, so they must match the stored type exactly.
const QString kIncome = QStringLiteral("Income");
const QString kExpense = QStringLiteral("Expense");

// What a failed post adds to its error text: the post may have happened, so the owner is told
// what to check first.
enum class Advice { document, billPayment, receipt, entry, correction, source, bankPost, bankMatch, bankUnmatch, reconciliation };

// Each text starts with a space because it is joined to the end of an error message. The switch
// has no default, so a compiler that checks enum switches can point out a new Advice value without
// a text; the return after it covers values outside the enum.
QString advice(Advice a) {
    switch (a) {
    case Advice::document: return QStringLiteral(" Check Books before posting another copy.");
    case Advice::billPayment: return QStringLiteral(" Check the bill and ledger before recording another payment.");
    case Advice::receipt: return QStringLiteral(" Check the invoice and ledger before recording another receipt.");
    case Advice::entry: return QStringLiteral(" Check the ledger before posting another entry.");
    case Advice::correction: return QStringLiteral(" Check the ledger before trying another correction.");
    case Advice::source: return QStringLiteral(" Check the ledger before trying this source record again.");
    case Advice::bankPost: return QStringLiteral(" Check Books before posting another entry.");
    case Advice::bankMatch: return QStringLiteral(" Check Books before matching another row.");
    case Advice::bankUnmatch: return QStringLiteral(" Check Books before changing another match.");
    case Advice::reconciliation: return QStringLiteral(" Check reconciliations before another attempt.");
    }
    return {};
}

}  // namespace

// ---- Preparing sheets ----------------------------------------------------------------------

void NativeOwnerModel::prepareBook(BookForm form) {
    // A bill or invoice the service refused, or did not record, opens again as it was typed.
    if (m_keepBookForm == form && form != BookForm::company) {
        // Reopening uses up the marker and touches no typed field. If the owner then cancels, the
        // next call for this form starts blank, unless another failed post sets the marker again.
        m_keepBookForm.reset();
        bookForm = form;
        emit changed();
        return;
    }
    // Bills, invoices and the company name share one set of draft fields, so opening a different
    // form gives up the kept one. After a refused bill, opening a new invoice discards the bill's
    // typing.
    m_keepBookForm.reset();
    bookParty = form == BookForm::company && books ? books->company : QString();
    bookPartyID.clear();
    bookNumber.clear();
    bookMemo.clear();
    bookDate = today();
    bookDue = bookDate;
    bookLines.clear();
    if (form != BookForm::company) {
        // Bill lines go to expense accounts and invoice lines to income accounts. The first line
        // starts on the first account of that type, or with an empty account ID when there is
        // none.
        const auto allowed = accountsOfType(form == BookForm::bill ? kExpense : kIncome);
        bookLines.append(PlazaBooksLineDraft::fresh(allowed.isEmpty() ? QString() : allowed.first().id));
    }
    bookForm = form;
    emit changed();
}

void NativeOwnerModel::addBookLine() {
    // The limit is 50 lines: with 49 present another is added, with 50 the call does nothing.
    if (!bookForm || bookLines.size() > 49) return;
    const auto allowed = accountsOfType(*bookForm == BookForm::bill ? kExpense : kIncome);
    bookLines.append(PlazaBooksLineDraft::fresh(allowed.isEmpty() ? QString() : allowed.first().id));
    emit changed();
}

void NativeOwnerModel::removeBookLine(const QString& lineID) {
    // Lines are matched by their own ID rather than by position, so a row that has moved is still
    // the one removed. An unknown ID removes nothing, and removing the last line leaves an empty
    // list.
    bookLines.removeIf([&lineID](const PlazaBooksLineDraft& l) { return l.id == lineID; });
    emit changed();
}

void NativeOwnerModel::chooseSavedParty(const QString& partyID) {
    // The ID is stored even when no listed party has it; the name then keeps the text it had.
    bookPartyID = partyID;
    if (books && books->parties)
        for (const PlazaBooksParty& p : *books->parties)
            if (p.id == partyID) {
                bookParty = p.name;
                break;
            }
    emit changed();
}

void NativeOwnerModel::typeBookParty(const QString& name) {
    bookParty = name;
    if (books && books->parties)
        for (const PlazaBooksParty& p : *books->parties)
            if (p.id == bookPartyID) {
                // Editing the name away from the chosen party breaks the link, so a document isn't
                // sent with one party's ID and another name. The comparison is exact: choosing
                // "North Shop" and typing "North Shops" clears the ID.
                if (p.name != name) bookPartyID.clear();
                break;
            }
    emit changed();
}

void NativeOwnerModel::reviewBook() {
    if (!bookForm || !canReviewBook(*bookForm)) return;
    // The form moves from the sheet's field to the confirmation's, which closes one dialog and
    // opens the other. The draft itself stays in the shared fields, where submitBook reads it, so
    // nothing may reset those fields in between.
    pendingBookPost = bookForm;
    bookForm.reset();
    emit changed();
}

QStringList NativeOwnerModel::settlementTyping() const {
    // A snapshot of the four typed fields. The settlement writes compare one taken before the
    // request with one taken after it, to learn whether a reopened sheet still holds what was
    // sent.
    return {settlementAmount, settlementDate, settlementAccountID, settlementReference};
}

bool NativeOwnerModel::keepsSettlement(bool receipt, const QString& documentID) {
    // The marker is used up on a mismatch too, because opening another document overwrites the
    // shared settlement fields. The receipt flag keeps a bill and an invoice with equal IDs apart.
    const bool kept = m_keepSettlement == KeptSettlement{receipt, documentID};
    m_keepSettlement.reset();
    return kept;
}

void NativeOwnerModel::prepareBillPayment(const PlazaBooksBill& bill) {
    // A payment of this bill that was not recorded opens again as it was typed.
    if (keepsSettlement(false, bill.id)) {
        // Only the record is replaced, so the kept amount is later tested against the current
        // remaining sum. A kept 50.00 on a bill with 3000 cents left fails the range test in
        // recordBillPayment.
        settlingBill = bill;
        emit changed();
        return;
    }
    // The full remaining amount is a suggestion; a smaller one makes a partial payment. Without a
    // bank account the account stays empty, and recordBillPayment won't send it.
    settlementAmount = PlazaBooksValues::dollarsText(bill.remaining);
    settlementDate = today();
    settlementReference.clear();
    const auto banks = bankAccounts();
    settlementAccountID = banks.isEmpty() ? QString() : banks.first().id;
    settlingBill = bill;
    emit changed();
}

void NativeOwnerModel::prepareInvoiceReceipt(const PlazaBooksInvoice& invoice) {
    if (keepsSettlement(true, invoice.id)) {
        settlingInvoice = invoice;
        emit changed();
        return;
    }
    settlementAmount = PlazaBooksValues::dollarsText(invoice.remaining);
    settlementDate = today();
    settlementReference.clear();
    settlementAccountID.clear();
    const auto banks = bankAccounts();
    // The first bank account is preferred. Without one, the account with code 1010 is suggested,
    // the one code recordInvoiceReceipt accepts for an account that isn't a bank. If neither
    // exists the choice stays empty.
    if (!banks.isEmpty()) {
        settlementAccountID = banks.first().id;
    } else {
        for (const PlazaBooksAccount& a : accounts())
            if (a.code == QLatin1String("1010")) {
                settlementAccountID = a.id;
                break;
            }
    }
    settlingInvoice = invoice;
    emit changed();
}

void NativeOwnerModel::reviewSettlement() {
    // At most one record moves to its confirmation, with the bill tried first. When neither test
    // passes the sheet's field stays set, so the sheet remains open. Bills may be paid from bank
    // accounts, while receipts have their own list of accounts.
    if (settlingBill && canReviewSettlement(settlingBill->remaining, bankAccounts())) {
        pendingBillPayment = settlingBill;
        settlingBill.reset();
    } else if (settlingInvoice && canReviewSettlement(settlingInvoice->remaining, receiptAccounts())) {
        pendingInvoiceReceipt = settlingInvoice;
        settlingInvoice.reset();
    }
    emit changed();
}

void NativeOwnerModel::prepareManualEntry() {
    if (!canOpenManualEntry()) return;
    // Set by postManualEntry when an entry was refused or its outcome is unclear. It is used up
    // here and the typed fields are left alone.
    if (m_keepManualEntry) {
        m_keepManualEntry = false;
        showingManualEntry = true;
        emit changed();
        return;
    }
    manualDate = today();
    manualMemo.clear();
    manualAmount.clear();
    // QList::value gives a default-built account for an index past the end, so a short list is not
    // read out of range. Taking the first two accounts starts debit and credit on different ones,
    // as postManualEntry requires.
    manualDebitID = books->accounts.value(0).id;
    manualCreditID = books->accounts.value(1).id;
    showingManualEntry = true;
    emit changed();
}

void NativeOwnerModel::prepareBookCorrection(const BookCorrection& correction) {
    correctionDate = today();
    correctingBook = correction;
    emit changed();
}

void NativeOwnerModel::prepareSourceReview(const BookSourceCandidate& candidate) {
    // Only a payment gets a suggested income account. For another kind an earlier choice may
    // linger in the field, but postSource sends it only when the record needs one.
    if (candidate.kind == QLatin1String("payment")) {
        const auto income = accountsOfType(kIncome);
        sourceIncomeAccountID = income.isEmpty() ? QString() : income.first().id;
    }
    reviewingSource = candidate;
    emit changed();
}

void NativeOwnerModel::prepareNewAccount() {
    // createBooksAccount sets this flag as it starts and clears it once the account is made or the
    // session is signed out. Any other ending brings the typed fields back here, once.
    if (!m_keepAccountForm) {
        accountCode.clear();
        accountName.clear();
        accountType = kExpense;
        accountIsBank = false;
    }
    m_keepAccountForm = false;
    showingNewAccount = true;
    emit changed();
}

void NativeOwnerModel::setAccountType(const QString& type) {
    accountType = type;
    // The bank mark belongs to asset accounts. Switching from Asset to Expense and back leaves it
    // off, so it has to be ticked again.
    if (type != QLatin1String("Asset")) accountIsBank = false;
    emit changed();
}

void NativeOwnerModel::prepareNewParty() {
    // The nested optional has three states: outer empty means no form is kept, an inner empty
    // value means a new party's form is kept, and an inner ID means that party's edit is kept. The
    // comparison here is with the second state.
    if (m_keepPartyForm != std::optional<std::optional<QString>>(std::optional<QString>())) {
        partyKind = QStringLiteral("Customer");
        partyName.clear();
        partyEmail.clear();
        partyPhone.clear();
        partyAddress.clear();
        partyActive = true;
    }
    m_keepPartyForm.reset();
    showingNewParty = true;
    emit changed();
}

void NativeOwnerModel::prepareEditParty(const PlazaBooksParty& party) {
    // Typing is kept only for the same party. With an edit of party A kept, opening party B fills
    // the fields from B and the marker is dropped, so A's typing is gone.
    if (m_keepPartyForm != std::optional<std::optional<QString>>(party.id)) {
        partyKind = party.kind;
        partyName = party.name;
        partyEmail = party.email;
        partyPhone = party.phone;
        partyAddress = party.address;
        partyActive = party.isActive();
    }
    m_keepPartyForm.reset();
    editingParty = party;
    emit changed();
}

void NativeOwnerModel::prepareBankRow(const PlazaBooksBankRow& row) {
    // The suggestion follows the sign of the amount: -2500 looks for an expense account, 2500 or 0
    // for an income account, and bank accounts are passed over. If none fits, the ID stays empty
    // and categorizeBankRow returns without sending.
    bankCategoryID.clear();
    for (const PlazaBooksAccount& a : accounts())
        if (!a.isBank() && a.type == (row.amount < 0 ? kExpense : kIncome)) {
            bankCategoryID = a.id;
            break;
        }
    bankMatchID.clear();
    bankRow = row;
    emit changed();
}

namespace {

// A statement file read and parsed: its rows, or the message that refuses it.
struct BankFileRead {
    // An empty error means success, and the callers decide by that alone. The failure paths return
    // no rows.
    QList<PlazaBankCSV::Row> rows;
    QString error;
};

// Turns the parser's exception into a plain value, so a chosen file and bytes handed over directly
// are treated alike. Exceptions of other kinds pass through.
BankFileRead parseBankBytes(const QByteArray& bytes) {
    try {
        return {PlazaBankCSV::parseFile(bytes), {}};
    } catch (const PlazaBankCSV::ParseError& e) {
        return {{}, e.message};
    }
}

// Runs on a worker thread: nothing here touches the desk.
BankFileRead readBankFile(const QString& path) {
    QFile file(path);
    // A file that can't be opened is reported in the same field as one that can't be parsed, so
    // the caller treats both as a refused file.
    if (!file.open(QIODevice::ReadOnly)) return {{}, file.errorString()};
    // One byte past the limit is enough to know the file is too large.
    return parseBankBytes(file.read(PlazaBankCSV::maxFileBytes + 1));
}

}  // namespace

QCoro::Task<void> NativeOwnerModel::chooseBankFile(QString path) {
    // Each choice takes a new number. If the first file gets 5 and a second, chosen while the
    // first is being read, gets 6, the first finds 5 != 6 when it returns and changes nothing,
    // whichever read ends first.
    const quint64 generation = ++m_bankFileGeneration;
    QPointer<NativeOwnerModel> self(this);
    const QString fileName = QFileInfo(path).fileName();
    bankFileReading = fileName;
    emit changed();
    // Reading and parsing run on the background pool so a large file doesn't block the window. The
    // path is a by-value parameter and lives in the coroutine frame across this wait.
    BankFileRead read = co_await QtConcurrent::run(plazaBackgroundPool(), readBankFile, path);
    // A later choice, or a desk that went away, drops this one.
    if (!self || generation != m_bankFileGeneration) co_return;
    bankFileReading.clear();
    // Holds the same text as error after a refusal, which is how the view's "Try again" knows to
    // ask for a file. A file that parses resets it to empty.
    bankFileRefusal = read.error;
    if (read.error.isEmpty()) {
        bankCSVRows = std::move(read.rows);
        bankCSVFilename = fileName;
        bankImportNotice.clear();
        error.clear();
    } else {
        // A refused file also discards the rows of the one before it, so an import can't send an
        // earlier file under the impression that the latest was taken.
        bankCSVRows.clear();
        bankCSVFilename.clear();
        error = read.error;
    }
    emit changed();
}

void NativeOwnerModel::takeBankFile(const QString& fileName, const QByteArray& bytes) {
    // Raising the generation drops a file read still under way. That read returns without clearing
    // bankFileReading, so it is cleared here; otherwise reviewBankImport would keep turning the
    // import away.
    ++m_bankFileGeneration;
    bankFileReading.clear();
    BankFileRead read = parseBankBytes(bytes);
    bankFileRefusal = read.error;
    if (read.error.isEmpty()) {
        bankCSVRows = std::move(read.rows);
        bankCSVFilename = fileName;
        bankImportNotice.clear();
        error.clear();
    } else {
        bankCSVRows.clear();
        bankCSVFilename.clear();
        error = read.error;
    }
    emit changed();
}

void NativeOwnerModel::reviewBankImport() {
    // No review starts while a file is being read, since its rows would replace the ones under
    // review.
    if (bankCSVRows.isEmpty() || !bankFileReading.isEmpty()) return;
    // The bank account and rows are copied as the confirmation opens, so reviewedImportChanged can
    // tell whether what would be sent is still what the owner was asked about.
    m_reviewedImportBank = reconBankID;
    m_reviewedImportRows = bankCSVRows;
    confirmingBankImport = true;
    emit changed();
}

bool NativeOwnerModel::reviewedImportChanged() const {
    // Compared by content, so reading the same file again counts as unchanged as long as its rows
    // come out equal.
    return m_reviewedImportBank != reconBankID || m_reviewedImportRows != bankCSVRows;
}

// ---- Writes --------------------------------------------------------------------------------

QCoro::Task<void> NativeOwnerModel::submitBook(BookForm form) {
    // Nothing is sent while another write runs or while booksUncertain is set. These exits say
    // nothing to the owner; refuse is used where the flight itself isn't granted.
    if (m_writing || booksUncertain) co_return;
    if (form == BookForm::company) {
        // One trimmed copy serves both the description of the write and the request, so the two
        // agree even if the field is edited while the request is on its way.
        const QString name = bookParty.trimmed();
        const PlazaWrite write = PlazaBooksWrites::company(name);
        PlazaWriteFlight flight(m_api.holds(), write);
        if (!flight) co_return refuse(flight.refusal());
        WriteLock lock(this);
        // The model can be destroyed while the coroutine is suspended. This pointer turns null
        // then, and it is tested after each wait before a member is touched.
        QPointer<NativeOwnerModel> self(this);
        const std::exception_ptr e = co_await plazaSettle(setBooksCompany(m_api, name));
        // The flight is local to the coroutine, so it can be landed even when the desk has gone.
        // That is why this comes before the test of self.
        const auto landing = flight.land(e);
        if (!self) co_return;
        // Awaiting the reload here keeps this frame, and with it the lock, alive until the lists
        // are fresh. Starting the reload without waiting would release the lock while the old
        // lists were still in place.
        if (landing == PlazaWriteFlight::Landing::done) co_return co_await load();
        saved(landing, e, write);
        co_return;
    }
    // Yields the parsed total and lines, or nothing when the draft isn't valid. The draft is
    // tested again here although reviewBook tested it, because the lists may have been reloaded
    // since.
    const std::optional<PlazaBooksDocumentDraft> draft = validatedBookLines(form);
    if (!draft || !books) co_return;
    const bool bill = form == BookForm::bill;
    // A new document of this party and number among the ones listed when it was sent.
    const PlazaWrite write = bill ? PlazaBooksWrites::billCreate(bookParty, bookNumber, draft->totalCents, plazaIdsOf(books->bills))
                                  : PlazaBooksWrites::invoiceCreate(bookParty, bookNumber, draft->totalCents,
                                                                    plazaIdsOf(books->customer_invoices));
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    // The request's fields are filled from the draft before the first suspension, so typing during
    // the request can't alter what is sent. The lines are appended separately in cents, as
    // validated.
    PlazaBooksDocumentBody body{bookParty, bookNumber, bookMemo, draft->totalCents, bookDate, bookDue, {}, bookPartyID};
    for (const PlazaBooksLinePosting& p : draft->postings) body.lines.append({p.description, p.quantity, p.unitPriceCents, p.accountID});
    // Named first: a conditional's temporary inside a co_await argument is not safe with GCC.
    QCoro::Task<PlazaCreatedID> request = bill ? createBooksBill(m_api, std::move(body)) : createBooksInvoice(m_api, std::move(body));
    const auto settled = co_await plazaSettle(std::move(request));
    const std::exception_ptr e = settled.failure;
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // Said on the page, and the keyboard goes to the new row once the lists show it.
        postNotice = (bill ? QStringLiteral("Bill ") : QStringLiteral("Invoice ")) + bookNumber.trimmed() + QStringLiteral(" for ") +
                     bookParty.trimmed() + QStringLiteral(" was posted.");
        // Set before the reload, so it is ready when the lock is released and the view looks for
        // the row to focus. If no ID came back the notice still appears, but no row is singled
        // out.
        if (settled.value) lastPosted = Posted{form, settled.value->id};
        co_return co_await load();
    }
    // Refused or unclear: the form opens again as it was typed.
    if (landing != PlazaWriteFlight::Landing::signedOut && landing != PlazaWriteFlight::Landing::cancelled) m_keepBookForm = form;
    posted(landing, e, advice(Advice::document));
}

QCoro::Task<void> NativeOwnerModel::recordBillPayment(PlazaBooksBill bill) {
    // The sheet closed for this press: until the payment is recorded it opens again as typed.
    m_keepSettlement = KeptSettlement{false, bill.id};
    // The marker is already set, so this exit and those below leave the typed payment ready to
    // reopen.
    if (m_writing || booksUncertain) co_return;
    const auto amount = PlazaBooksValues::cents(settlementAmount);
    const PlazaBooksAccount* bank = account(settlementAccountID);
    // The amount must lie between 1 cent and what the bill still owes. With 12000 remaining, 12000
    // is accepted, 0 and 12001 are not. The reference may not be blank, and the money must come
    // from a bank account.
    if (!amount || *amount < 1 || *amount > bill.remaining || !PlazaBooksValues::validBookDate(settlementDate) ||
        settlementReference.trimmed().isEmpty() || !bank || !bank->isBank())
        co_return;
    // A new payment of this bill with the amount, day, account and reference sent.
    const PlazaWrite write = PlazaBooksWrites::billPayment(bill, *amount, settlementDate, settlementAccountID, settlementReference,
                                                           plazaIdsOf(books->bill_payments.value_or(QList<PlazaBooksBillPayment>{})));
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    // The owner can reopen the same bill while the request is out, because the marker is set.
    // Comparing this snapshot afterwards separates an untouched copy, which is closed on success,
    // from one edited into a further payment, which stays open.
    const QStringList sentTyping = settlementTyping();
    const std::exception_ptr e = co_await plazaSettle(
        recordBooksBillPayment(m_api, bill.id, *amount, settlementDate, settlementAccountID, settlementReference));
    const auto landing = flight.land(e);
    if (!self) co_return;
    // A refused or unclear payment leaves the marker as it is. In the three cases here it is
    // cleared, so the bill's next sheet starts from fresh values.
    if (landing == PlazaWriteFlight::Landing::done || landing == PlazaWriteFlight::Landing::signedOut ||
        landing == PlazaWriteFlight::Landing::cancelled)
        m_keepSettlement.reset();
    if (landing == PlazaWriteFlight::Landing::done) {
        // A sheet opened again on the kept form while it was on its way would record it twice.
        if (settlingBill && settlingBill->id == bill.id && sentTyping == settlementTyping()) settlingBill.reset();
        // The preview was read before this payment reached the ledger, so it may no longer match
        // the books. Dropping it means closeReconciliation has nothing to close until a new
        // preview is loaded.
        reconPreview.reset();
        co_return co_await load();
    }
    posted(landing, e, advice(Advice::billPayment));
}

QCoro::Task<void> NativeOwnerModel::recordInvoiceReceipt(PlazaBooksInvoice invoice) {
    // The receipt flag is true here and false for bill payments, which keeps the two kinds of kept
    // form apart.
    m_keepSettlement = KeptSettlement{true, invoice.id};
    if (m_writing || booksUncertain) co_return;
    const auto amount = PlazaBooksValues::cents(settlementAmount);
    // The deposit account may be a bank account or the account with code 1010, in line with the
    // fallback in prepareInvoiceReceipt. Bill payments accept bank accounts only.
    const PlazaBooksAccount* deposit = account(settlementAccountID);
    if (!amount || *amount < 1 || *amount > invoice.remaining || !PlazaBooksValues::validBookDate(settlementDate) ||
        settlementReference.trimmed().isEmpty() || !deposit ||
        !(deposit->isBank() || deposit->code == QLatin1String("1010")))
        co_return;
    // A new receipt of this invoice with the amount, day, account and reference sent.
    const PlazaWrite write =
        PlazaBooksWrites::receipt(invoice, *amount, settlementDate, settlementAccountID, settlementReference,
                                  plazaIdsOf(books->customer_receipts.value_or(QList<PlazaBooksCustomerReceipt>{})));
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    // Same comparison as for bill payments: on success a reopened sheet for this invoice is closed
    // only if its four fields still read as they did when sent.
    const QStringList sentTyping = settlementTyping();
    const std::exception_ptr e = co_await plazaSettle(
        recordBooksCustomerReceipt(m_api, invoice.id, *amount, settlementDate, settlementAccountID, settlementReference));
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done || landing == PlazaWriteFlight::Landing::signedOut ||
        landing == PlazaWriteFlight::Landing::cancelled)
        m_keepSettlement.reset();
    if (landing == PlazaWriteFlight::Landing::done) {
        // A sheet opened again on the kept form while it was on its way would record it twice.
        if (settlingInvoice && settlingInvoice->id == invoice.id && sentTyping == settlementTyping()) settlingInvoice.reset();
        reconPreview.reset();
        co_return co_await load();
    }
    posted(landing, e, advice(Advice::receipt));
}

QCoro::Task<void> NativeOwnerModel::postManualEntry() {
    if (m_writing || booksUncertain) co_return;
    const auto amount = PlazaBooksValues::cents(manualAmount);
    const PlazaBooksAccount* debit = account(manualDebitID);
    const PlazaBooksAccount* credit = account(manualCreditID);
    // An entry needs a valid day, at least 1 cent, a memo and two different accounts that both
    // exist. The same account on both sides would cancel itself out.
    if (!PlazaBooksValues::validBookDate(manualDate) || !amount || *amount < 1 || manualMemo.trimmed().isEmpty() ||
        manualDebitID == manualCreditID || !debit || !credit)
        co_return;
    // This write suspends twice, for the day's entries and for the post. The typed fields can
    // change in between, and the account pointers refer to lists a reload may replace, so IDs and
    // codes are copied first.
    const QString date = manualDate, memo = manualMemo, debitID = manualDebitID, creditID = manualCreditID;
    const QString debitCode = debit->code, creditCode = credit->code;
    // The lock is taken before the flight here because describing the write needs a read first.
    // Holding it during that read keeps other writes from slipping in between the listing and the
    // post.
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    // The entries of that day on the debited account as the entry is sent: the entry is the one
    // with these lines that was not among them.
    const std::optional<QStringList> before = co_await entriesOfDay(date, debitID);
    // booksUncertain is tested again because it may have been set while the entries were being
    // read.
    if (!self || booksUncertain) co_return;
    const PlazaWrite write = PlazaBooksWrites::manualEntry(date, memo, debitID, debitCode, creditCode, *amount, before);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    postNotice.clear();
    const std::exception_ptr e = co_await plazaSettle(postBooksEntry(m_api, date, memo, debitID, creditID, *amount));
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        reconPreview.reset();
        co_return co_await load();
    }
    // Assigned on every outcome that isn't a success, so signing out or cancelling also clears a
    // marker left from before. A refused or unclear entry sets it, and prepareManualEntry then
    // reopens the typing.
    m_keepManualEntry = landing != PlazaWriteFlight::Landing::signedOut && landing != PlazaWriteFlight::Landing::cancelled;
    posted(landing, e, advice(Advice::entry));
}

QCoro::Task<void> NativeOwnerModel::postBookCorrection(BookCorrection correction) {
    if (m_writing || booksUncertain || !PlazaBooksValues::validBookDate(correctionDate)) co_return;
    // Taken before the flight, as in postManualEntry, because the reversal of an entry has to read
    // that day's entries before it can be described.
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    const QString date = correctionDate;
    using Kind = BookCorrection::Kind;
    using PlazaBooksWrites::Voided;
    // Empty until the switch picks a description. Each kind assigns one, so the dereference below
    // relies on every new kind getting a case here.
    std::optional<PlazaWrite> write;
    switch (correction.kind) {
    case Kind::entry: {
        // The reversing entry is the one of that day, reversing this entry, that was not there before.
        const std::optional<QStringList> before = co_await entriesOfDay(date, QString());
        if (!self || booksUncertain) co_return;
        write = PlazaBooksWrites::reversal(correction.id, correction.label, date, before);
        break;
    }
    // A void is described by the record's own ID, so unlike a reversal it needs no earlier listing
    // and no wait before the flight.
    case Kind::bill: write = PlazaBooksWrites::voidRecord(Voided::bill, correction.id, correction.label); break;
    case Kind::invoice: write = PlazaBooksWrites::voidRecord(Voided::invoice, correction.id, correction.label); break;
    case Kind::billPayment: write = PlazaBooksWrites::voidRecord(Voided::billPayment, correction.id, correction.label); break;
    case Kind::receipt: write = PlazaBooksWrites::voidRecord(Voided::receipt, correction.id, correction.label); break;
    }
    PlazaWriteFlight flight(m_api.holds(), *write);
    if (!flight) co_return refuse(flight.refusal());
    postNotice.clear();
    std::exception_ptr e;
    // Must cover the same kinds as the switch above. A kind missing here would send nothing and
    // leave e empty, which is also what a request without a failure leaves.
    switch (correction.kind) {
    case Kind::entry: e = co_await plazaSettle(reverseBooksEntry(m_api, correction.id, date)); break;
    case Kind::bill: e = co_await plazaSettle(voidBooksBill(m_api, correction.id, date)); break;
    case Kind::invoice: e = co_await plazaSettle(voidBooksInvoice(m_api, correction.id, date)); break;
    case Kind::billPayment: e = co_await plazaSettle(voidBooksBillPayment(m_api, correction.id, date)); break;
    case Kind::receipt: e = co_await plazaSettle(voidBooksCustomerReceipt(m_api, correction.id, date)); break;
    }
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        reconPreview.reset();
        co_return co_await load();
    }
    posted(landing, e, advice(Advice::correction));
}

QCoro::Task<void> NativeOwnerModel::setSourceLinked(bool enabled) {
    // The argument is the wanted state rather than a toggle, so asking twice for the same value
    // asks for the same result. Nothing is posted to the ledger here, which is why a failure goes
    // to saved without a hint to check it.
    if (m_writing || booksUncertain || !hasCompany()) co_return;
    const PlazaWrite write = PlazaBooksWrites::sourceLinked(enabled);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    const std::exception_ptr e = co_await plazaSettle(setBooksSourceLinked(m_api, enabled));
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) co_return co_await load();
    saved(landing, e, write);
}

QCoro::Task<void> NativeOwnerModel::postSource(BookSourceCandidate source) {
    if (m_writing || booksUncertain || !books || !books->source_linked) co_return;
    // Only these two kinds are sent; a candidate of another kind ends here without a message.
    if (source.kind != QLatin1String("invoice") && source.kind != QLatin1String("payment")) co_return;
    const bool needsIncome = source.needsIncomeAccount();
    if (needsIncome) {
        // The chosen account is looked up again at the time of posting: it must still be listed
        // and be of the income type, even though the sheet suggested it from such a list.
        const PlazaBooksAccount* income = account(sourceIncomeAccountID);
        if (!income || income->type != kIncome) co_return;
    }
    // Posted, the record leaves the workspace records still to review.
    const PlazaWrite write = PlazaBooksWrites::sourcePost(source.id, source.label);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    // Named first: a conditional's temporary inside a co_await argument is not safe with GCC.
    std::optional<QString> income;
    // Left without a value when no income account is needed, so a choice remaining from an earlier
    // record isn't sent with this one.
    if (needsIncome) income = sourceIncomeAccountID;
    const std::exception_ptr e = co_await plazaSettle(postBooksSource(m_api, source.id, source.kind, income));
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) co_return co_await load();
    posted(landing, e, advice(Advice::source));
}

QCoro::Task<void> NativeOwnerModel::createBooksAccount() {
    // The sheet closed for this press: until the account is made it opens again as typed.
    m_keepAccountForm = true;
    if (m_writing || booksUncertain || !hasCompany()) co_return;
    // Trimmed copies are sent and also compared with the fields afterwards, so blanks added around
    // the code or name in a reopened sheet don't make it look like a different account.
    const QString code = accountCode.trimmed(), name = accountName.trimmed(), type = accountType;
    const bool bank = accountIsBank;
    const PlazaWrite write = PlazaBooksWrites::accountCreate(code, name, type, bank, plazaIdsOf(books->accounts));
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    // The leading :: selects the free function that makes the request. Without it the name would
    // resolve to this member function.
    const std::exception_ptr e = co_await plazaSettle(::createBooksAccount(m_api, code, name, type, bank));
    const auto landing = flight.land(e);
    if (!self) co_return;
    // A cancelled write keeps the form here, while the settlement and document writes let theirs
    // go. Only a made account or a sign-out clears it.
    m_keepAccountForm = landing != PlazaWriteFlight::Landing::done && landing != PlazaWriteFlight::Landing::signedOut;
    if (landing == PlazaWriteFlight::Landing::done) {
        // A sheet opened again on the kept form while it was on its way shows an account made.
        if (showingNewAccount && accountCode.trimmed() == code && accountName.trimmed() == name) showingNewAccount = false;
        co_return co_await load();
    }
    saved(landing, e, write);
}

QCoro::Task<void> NativeOwnerModel::saveParty(std::optional<QString> id) {
    // contactHeld blocks only new parties; an edit of an existing one, which comes with an ID,
    // goes ahead.
    if (m_writing || booksUncertain || !hasCompany() || (!id && contactHeld())) co_return;
    const QString name = partyName.trimmed(), email = partyEmail.trimmed(), phone = partyPhone.trimmed(),
                  address = partyAddress.trimmed();
    // An ID selects the update, no ID the creation. The kind is sent only when creating, so
    // changing partyKind during an edit has no effect on the saved record. The active mark is sent
    // only when updating.
    const PlazaWrite write =
        id ? PlazaBooksWrites::partyUpdate(*id, name, email, phone, address, partyActive)
           : PlazaBooksWrites::partyCreate(partyKind, name, email, phone, address,
                                           plazaIdsOf(books->parties.value_or(QList<PlazaBooksParty>{})));
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    std::exception_ptr e;
    if (id) e = co_await plazaSettle(updateBooksParty(m_api, *id, name, email, phone, address, partyActive));
    else e = co_await plazaSettle(createBooksParty(m_api, partyKind, name, email, phone, address));
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) co_return co_await load();
    // Assigning `id` makes the outer optional hold a value even when `id` itself is empty, and
    // that is the state prepareNewParty looks for.
    if (landing != PlazaWriteFlight::Landing::signedOut) m_keepPartyForm = id;
    saved(landing, e, write);
}

QCoro::Task<void> NativeOwnerModel::loadRegister(bool reset) {
    // A fresh load uses the filter as typed, a further page the filter last applied. Otherwise
    // dates edited but not yet loaded would mix entries of two filters in one list.
    const QString start = reset ? registerStart : registerAppliedStart;
    const QString end = reset ? registerEnd : registerAppliedEnd;
    const QString accountID = reset ? registerAccountID : registerAppliedAccountID;
    // Equal dates are allowed and give a single day. The dates are compared as text, which relies
    // on a form whose text order is also its date order. booksUncertain isn't tested, as this only
    // reads.
    if (m_writing || !PlazaBooksValues::validBookDate(start) || !PlazaBooksValues::validBookDate(end) || end < start)
        co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    // The next page starts after the entries already held: with 100 loaded the offset is 100. A
    // reset, or no register yet, starts at 0.
    const qint64 offset = reset || !register_ ? 0 : register_->entries.size();
    // A load started meanwhile replaces the register; this page then belongs to nothing.
    const quint64 revision = m_registerRevision;
    try {
        auto page = co_await booksRegister(m_api, start, end, accountID, offset);
        if (!self) co_return;
        // Tested before the error is cleared, so an overtaken page leaves everything as the newer
        // load set it.
        if (revision != m_registerRevision) co_return;
        error.clear();
        if (reset || !register_) {
            register_ = std::move(page);
            // The applied filter changes only together with the register it produced. If the load
            // fails, the old register stays with its own filter and can still be paged.
            registerAppliedStart = start;
            registerAppliedEnd = end;
            registerAppliedAccountID = accountID;
            // Marks the register as replaced, so a page requested for the previous one is dropped
            // when it arrives.
            ++m_registerRevision;
            noteReversals();
            emit changed();
        } else {
            appendRegisterPage(std::move(page));
        }
    } catch (...) {
        if (!self) co_return;
        failed(std::current_exception(), QString());
    }
}

QCoro::Task<void> NativeOwnerModel::importBankCSV() {
    // Also refuses without a chosen bank account or parsed rows. The loaded books are needed as
    // well, because the write is described against the bank rows already listed.
    if (m_writing || booksUncertain || reconBankID.isEmpty() || bankCSVRows.isEmpty() || !books) co_return;
    QList<PlazaBankImportRow> rows = readyImportRows();
    // Imported, the rows sent are listed among the bank rows (the ones the service skipped as
    // identical were there already).
    const PlazaWrite write =
        PlazaBooksWrites::bankImport(reconBankID, rows, PlazaWriteHolds::idsOf(PlazaBooksWrites::seenBankRows(*books)));
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    // The parsed rows are copied to recognise afterwards whether the file on the desk is still the
    // one sent; `rows` can't serve for that, as it is moved into the request.
    const QList<PlazaBankCSV::Row> sent = bankCSVRows;
    const auto result = co_await plazaSettle(importBooksBankRows(m_api, reconBankID, std::move(rows)));
    const auto landing = flight.land(result.failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // Both counts come from the service's answer, not from the rows sent. An answer of 37 and
        // 3 reads "37 rows imported; 3 duplicates skipped."
        bankImportNotice =
            QStringLiteral("%1 rows imported; %2 duplicates skipped.").arg(result.value->imported).arg(result.value->duplicates);
        // Only the rows sent: a file chosen meanwhile stays ready.
        if (bankCSVRows == sent) {
            bankCSVRows.clear();
            bankCSVFilename.clear();
        }
        reconPreview.reset();
        co_return co_await load();
    }
    // The rows and file name are left in place on a failure, so the import can be tried again
    // without choosing the file anew.
    saved(landing, result.failure, write);
}

QCoro::Task<void> NativeOwnerModel::categorizeBankRow(PlazaBooksBankRow row) {
    // An empty category is what prepareBankRow leaves when no account fits the row, so nothing is
    // sent until the owner picks one.
    if (m_writing || booksUncertain || bankCategoryID.isEmpty()) co_return;
    // Posted, the row is listed among the reviewed rows as posted.
    const PlazaWrite write = PlazaBooksWrites::bankPost(row);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    const std::exception_ptr e = co_await plazaSettle(categorizeBooksBankRow(m_api, row.id, bankCategoryID));
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // The posted row changes what the account's reconciliation adds up to, so a preview read
        // earlier is dropped, here and in the match and unmatch writes.
        reconPreview.reset();
        co_return co_await load();
    }
    posted(landing, e, advice(Advice::bankPost));
}

QCoro::Task<void> NativeOwnerModel::matchBankRow(PlazaBooksBankRow row) {
    if (m_writing || booksUncertain || !books) co_return;
    // The chosen match must still be among those offered for this row now. A reload may have
    // removed it since the owner picked it, and an ID left blank by prepareBankRow fails unless an
    // offered match has it.
    const auto offered = matchesFor(row);
    if (!std::any_of(offered.begin(), offered.end(), [this](const auto& m) { return m.id == bankMatchID; })) co_return;
    const PlazaWrite write = PlazaBooksWrites::bankMatch(row);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    const std::exception_ptr e = co_await plazaSettle(matchBooksBankRow(m_api, row.id, bankMatchID));
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        reconPreview.reset();
        co_return co_await load();
    }
    posted(landing, e, advice(Advice::bankMatch));
}

QCoro::Task<void> NativeOwnerModel::unmatchBankRow(PlazaBooksMatchedRow row) {
    // Only a match can be undone here. A row that reports itself as posted is turned away.
    if (m_writing || booksUncertain || row.isPosted()) co_return;
    const PlazaWrite write = PlazaBooksWrites::bankUnmatch(row);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    const std::exception_ptr e = co_await plazaSettle(unmatchBooksBankRow(m_api, row.id));
    const auto landing = flight.land(e);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        reconPreview.reset();
        co_return co_await load();
    }
    posted(landing, e, advice(Advice::bankUnmatch));
}

QCoro::Task<void> NativeOwnerModel::previewReconciliation() {
    // The balance must parse although the request doesn't send it, because closeReconciliation
    // needs it next. booksUncertain doesn't stop a preview, since this only reads.
    if (m_writing || reconBankID.isEmpty() || !PlazaBooksValues::signedCents(reconBalance)) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    try {
        auto preview = co_await booksReconciliation(m_api, reconBankID, reconDate);
        if (!self) co_return;
        reconPreview = std::move(preview);
        error.clear();
        emit changed();
    } catch (...) {
        if (!self) co_return;
        // A failed read drops the earlier preview, which may belong to another account or date
        // than the one now chosen. A sign-out leaves it in place.
        if (!PlazaAPIError::isSignedOut(std::current_exception())) reconPreview.reset();
        failed(std::current_exception(), QString());
    }
}

QCoro::Task<void> NativeOwnerModel::closeReconciliation() {
    // The closable test again, on the state as it is now.
    const auto balance = PlazaBooksValues::signedCents(reconBalance);
    // m_writing and booksUncertain are handed to canClose instead of being tested separately as in
    // the other writes, so the decision to close is made in one place.
    if (!reconPreview || !balance || !reconPreview->canClose(*balance, reconBankID, reconDate, m_writing, booksUncertain))
        co_return;
    // Copied because the choices can change during the request; the test after it must compare the
    // preview with the account and date actually sent.
    const QString bank = reconBankID, date = reconDate;
    // Closed, the account's preview shows the statement day as its last closed one.
    const PlazaWrite write = PlazaBooksWrites::reconciliationClose(bank, date);
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) co_return refuse(flight.refusal());
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    const std::exception_ptr e = co_await plazaSettle(closeBooksReconciliation(m_api, bank, date, *balance));
    const auto landing = flight.land(e);
    if (!self) co_return;
    // Unclear: the preview waits for the read that tells whether the statement was closed.
    if (landing == PlazaWriteFlight::Landing::unclear && reconPreview && reconPreview->bank_account_id == bank &&
        reconPreview->statement_date == date)
        m_heldPreview = reconPreview;
    // Has to follow the copy into m_heldPreview, which would otherwise keep nothing. After a
    // sign-out the preview stays; after any other outcome a new one must be loaded before closing
    // again.
    if (landing != PlazaWriteFlight::Landing::signedOut) reconPreview.reset();
    if (landing == PlazaWriteFlight::Landing::done) co_return co_await load();
    posted(landing, e, advice(Advice::reconciliation));
}
