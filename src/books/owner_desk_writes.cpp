// The desk's sheet preparation and its writes. Every write takes the write lock before its
// first suspension, holds it through its reload, and catches every failure itself.
#include "books/owner_desk_model.h"

#include "api/books.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "books/books_text.h"
#include "platform/desktop_seams.h"
#include "platform/background_pool.h"

#include <QFile>
#include <QFileInfo>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kIncome = QStringLiteral("Income");
const QString kExpense = QStringLiteral("Expense");

// What a failed post adds to its error text: the post may have happened, so the owner is told
// what to check first.
enum class Advice { document, billPayment, receipt, entry, correction, source, bankPost, bankMatch, bankUnmatch, reconciliation };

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
        m_keepBookForm.reset();
        bookForm = form;
        emit changed();
        return;
    }
    m_keepBookForm.reset();
    bookParty = form == BookForm::company && books ? books->company : QString();
    bookPartyID.clear();
    bookNumber.clear();
    bookMemo.clear();
    bookDate = today();
    bookDue = bookDate;
    bookLines.clear();
    if (form != BookForm::company) {
        const auto allowed = accountsOfType(form == BookForm::bill ? kExpense : kIncome);
        bookLines.append(PlazaBooksLineDraft::fresh(allowed.isEmpty() ? QString() : allowed.first().id));
    }
    bookForm = form;
    emit changed();
}

void NativeOwnerModel::addBookLine() {
    if (!bookForm || bookLines.size() > 49) return;
    const auto allowed = accountsOfType(*bookForm == BookForm::bill ? kExpense : kIncome);
    bookLines.append(PlazaBooksLineDraft::fresh(allowed.isEmpty() ? QString() : allowed.first().id));
    emit changed();
}

void NativeOwnerModel::removeBookLine(const QString& lineID) {
    bookLines.removeIf([&lineID](const PlazaBooksLineDraft& l) { return l.id == lineID; });
    emit changed();
}

void NativeOwnerModel::chooseSavedParty(const QString& partyID) {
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
                if (p.name != name) bookPartyID.clear();
                break;
            }
    emit changed();
}

void NativeOwnerModel::reviewBook() {
    if (!bookForm || !canReviewBook(*bookForm)) return;
    pendingBookPost = bookForm;
    bookForm.reset();
    emit changed();
}

void NativeOwnerModel::prepareBillPayment(const PlazaBooksBill& bill) {
    settlementAmount = PlazaBooksValues::dollarsText(bill.remaining);
    settlementDate = today();
    settlementReference.clear();
    const auto banks = bankAccounts();
    settlementAccountID = banks.isEmpty() ? QString() : banks.first().id;
    settlingBill = bill;
    emit changed();
}

void NativeOwnerModel::prepareInvoiceReceipt(const PlazaBooksInvoice& invoice) {
    settlementAmount = PlazaBooksValues::dollarsText(invoice.remaining);
    settlementDate = today();
    settlementReference.clear();
    settlementAccountID.clear();
    const auto banks = bankAccounts();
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
    if (m_keepManualEntry) {
        m_keepManualEntry = false;
        showingManualEntry = true;
        emit changed();
        return;
    }
    manualDate = today();
    manualMemo.clear();
    manualAmount.clear();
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
    if (candidate.kind == QLatin1String("payment")) {
        const auto income = accountsOfType(kIncome);
        sourceIncomeAccountID = income.isEmpty() ? QString() : income.first().id;
    }
    reviewingSource = candidate;
    emit changed();
}

void NativeOwnerModel::prepareNewAccount() {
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
    if (type != QLatin1String("Asset")) accountIsBank = false;
    emit changed();
}

void NativeOwnerModel::prepareNewParty() {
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
    QList<PlazaBankCSV::Row> rows;
    QString error;
};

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
    if (!file.open(QIODevice::ReadOnly)) return {{}, file.errorString()};
    // One byte past the limit is enough to know the file is too large.
    return parseBankBytes(file.read(PlazaBankCSV::maxFileBytes + 1));
}

}  // namespace

QCoro::Task<void> NativeOwnerModel::chooseBankFile(QString path) {
    const quint64 generation = ++m_bankFileGeneration;
    QPointer<NativeOwnerModel> self(this);
    const QString fileName = QFileInfo(path).fileName();
    bankFileReading = fileName;
    emit changed();
    BankFileRead read = co_await QtConcurrent::run(plazaBackgroundPool(), readBankFile, path);
    // A later choice, or a desk that went away, drops this one.
    if (!self || generation != m_bankFileGeneration) co_return;
    bankFileReading.clear();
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

void NativeOwnerModel::takeBankFile(const QString& fileName, const QByteArray& bytes) {
    ++m_bankFileGeneration;
    bankFileReading.clear();
    BankFileRead read = parseBankBytes(bytes);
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

// ---- Writes --------------------------------------------------------------------------------

QCoro::Task<void> NativeOwnerModel::submitBook(BookForm form) {
    if (m_writing || booksUncertain) co_return;
    std::optional<PlazaBooksDocumentDraft> draft;
    if (form != BookForm::company) {
        draft = validatedBookLines(form);
        if (!draft) co_return;
    }
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(form == BookForm::bill ? QStringLiteral("bill") : QStringLiteral("invoice"));
    sent.party = bookParty;
    sent.number = bookNumber;
    sent.label = (form == BookForm::bill ? QStringLiteral("Bill ") : QStringLiteral("Invoice ")) + bookNumber.trimmed() +
                 QStringLiteral(" for ") + bookParty.trimmed();
    try {
        if (form == BookForm::company) {
            co_await setBooksCompany(m_api, bookParty.trimmed());
        } else {
            PlazaBooksDocumentBody body{bookParty, bookNumber, bookMemo, draft->totalCents, bookDate, bookDue, {}, bookPartyID};
            for (const PlazaBooksLinePosting& p : draft->postings)
                body.lines.append({p.description, p.quantity, p.unitPriceCents, p.accountID});
            if (form == BookForm::bill) co_await createBooksBill(m_api, std::move(body));
            else co_await createBooksInvoice(m_api, std::move(body));
        }
        if (!self) co_return;
        co_await load();
    } catch (...) {
        if (!self) co_return;
        if (form == BookForm::company) {
            failed(std::current_exception(), QString(), false);
        } else {
            if (!PlazaAPIError::isSignedOut(std::current_exception())) m_keepBookForm = form;
            failedPost(std::current_exception(), advice(Advice::document), sent);
        }
    }
}

QCoro::Task<void> NativeOwnerModel::recordBillPayment(PlazaBooksBill bill) {
    if (m_writing || booksUncertain) co_return;
    const auto amount = PlazaBooksValues::cents(settlementAmount);
    const PlazaBooksAccount* bank = account(settlementAccountID);
    if (!amount || *amount < 1 || *amount > bill.remaining || !PlazaBooksValues::validBookDate(settlementDate) ||
        settlementReference.trimmed().isEmpty() || !bank || !bank->isBank())
        co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("billPayment"));
    sent.id = bill.id;
    sent.label = QStringLiteral("The payment of ") + plazaBooksMoney(*amount) + QStringLiteral(" to ") + bill.vendor;
    try {
        co_await recordBooksBillPayment(m_api, bill.id, *amount, settlementDate, settlementAccountID, settlementReference);
        if (!self) co_return;
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failedPost(std::current_exception(), advice(Advice::billPayment), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::recordInvoiceReceipt(PlazaBooksInvoice invoice) {
    if (m_writing || booksUncertain) co_return;
    const auto amount = PlazaBooksValues::cents(settlementAmount);
    const PlazaBooksAccount* deposit = account(settlementAccountID);
    if (!amount || *amount < 1 || *amount > invoice.remaining || !PlazaBooksValues::validBookDate(settlementDate) ||
        settlementReference.trimmed().isEmpty() || !deposit ||
        !(deposit->isBank() || deposit->code == QLatin1String("1010")))
        co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("receipt"));
    sent.id = invoice.id;
    sent.label = QStringLiteral("The receipt of ") + plazaBooksMoney(*amount) + QStringLiteral(" from ") + invoice.customer;
    try {
        co_await recordBooksCustomerReceipt(m_api, invoice.id, *amount, settlementDate, settlementAccountID,
                                            settlementReference);
        if (!self) co_return;
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failedPost(std::current_exception(), advice(Advice::receipt), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::postManualEntry() {
    if (m_writing || booksUncertain) co_return;
    const auto amount = PlazaBooksValues::cents(manualAmount);
    if (!PlazaBooksValues::validBookDate(manualDate) || !amount || *amount < 1 || manualMemo.trimmed().isEmpty() ||
        manualDebitID == manualCreditID || !account(manualDebitID) || !account(manualCreditID))
        co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("entry"));
    sent.label = QStringLiteral("The journal entry \u201C") + manualMemo.trimmed() + QStringLiteral("\u201D");
    try {
        co_await postBooksEntry(m_api, manualDate, manualMemo, manualDebitID, manualCreditID, *amount);
        if (!self) co_return;
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        m_keepManualEntry = !PlazaAPIError::isSignedOut(std::current_exception());
        failedPost(std::current_exception(), advice(Advice::entry), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::postBookCorrection(BookCorrection correction) {
    if (m_writing || booksUncertain || !PlazaBooksValues::validBookDate(correctionDate)) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    const QString date = correctionDate;
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("correction"));
    sent.id = correction.id;
    sent.correctionKind = int(correction.kind);
    sent.label = QStringLiteral("The correction of ") + correction.label.trimmed();
    try {
        switch (correction.kind) {
        case BookCorrection::Kind::entry: co_await reverseBooksEntry(m_api, correction.id, date); break;
        case BookCorrection::Kind::bill: co_await voidBooksBill(m_api, correction.id, date); break;
        case BookCorrection::Kind::invoice: co_await voidBooksInvoice(m_api, correction.id, date); break;
        case BookCorrection::Kind::billPayment: co_await voidBooksBillPayment(m_api, correction.id, date); break;
        case BookCorrection::Kind::receipt: co_await voidBooksCustomerReceipt(m_api, correction.id, date); break;
        }
        if (!self) co_return;
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failedPost(std::current_exception(), advice(Advice::correction), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::setSourceLinked(bool enabled) {
    if (m_writing || booksUncertain || !hasCompany()) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    try {
        co_await setBooksSourceLinked(m_api, enabled);
        if (!self) co_return;
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failed(std::current_exception(), QString(), false);
    }
}

QCoro::Task<void> NativeOwnerModel::postSource(BookSourceCandidate source) {
    if (m_writing || booksUncertain || !books || !books->source_linked) co_return;
    if (source.kind != QLatin1String("invoice") && source.kind != QLatin1String("payment")) co_return;
    const bool needsIncome = source.needsIncomeAccount();
    if (needsIncome) {
        const PlazaBooksAccount* income = account(sourceIncomeAccountID);
        if (!income || income->type != kIncome) co_return;
    }
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("source"));
    sent.id = source.id;
    sent.label = QStringLiteral("The posting of ") + source.label.trimmed();
    try {
        // Named first: a conditional's temporary inside a co_await argument is not safe with GCC.
        std::optional<QString> income;
        if (needsIncome) income = sourceIncomeAccountID;
        co_await postBooksSource(m_api, source.id, source.kind, income);
        if (!self) co_return;
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failedPost(std::current_exception(), advice(Advice::source), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::createBooksAccount() {
    if (m_writing || booksUncertain || !hasCompany()) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    try {
        co_await ::createBooksAccount(m_api, accountCode.trimmed(), accountName.trimmed(), accountType, accountIsBank);
        if (!self) co_return;
        co_await load();
    } catch (...) {
        if (!self) co_return;
        m_keepAccountForm = !PlazaAPIError::isSignedOut(std::current_exception());
        failed(std::current_exception(), QString(), false);
    }
}

QCoro::Task<void> NativeOwnerModel::saveParty(std::optional<QString> id) {
    if (m_writing || booksUncertain || !hasCompany() || (!id && contactHeld())) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    PostTrace sent;
    sent.kind = QStringLiteral("contact");
    sent.party = partyName;
    sent.number = partyKind;  // the contact's kind
    for (const PlazaBooksParty& p : books->parties.value_or(QList<PlazaBooksParty>{}))
        sent.amount += p.kind == partyKind && p.name.trimmed() == partyName.trimmed();  // same-named contacts before
    sent.label = QStringLiteral("The contact ") + partyName.trimmed();
    try {
        if (id)
            co_await updateBooksParty(m_api, *id, partyName.trimmed(), partyEmail.trimmed(), partyPhone.trimmed(),
                                      partyAddress.trimmed(), partyActive);
        else
            co_await createBooksParty(m_api, partyKind, partyName.trimmed(), partyEmail.trimmed(), partyPhone.trimmed(),
                                      partyAddress.trimmed());
        if (!self) co_return;
        co_await load();
    } catch (...) {
        if (!self) co_return;
        if (!PlazaAPIError::isSignedOut(std::current_exception())) m_keepPartyForm = id;
        if (id) failed(std::current_exception(), QString(), false);
        else failedContact(std::current_exception(), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::loadRegister(bool reset) {
    const QString start = reset ? registerStart : registerAppliedStart;
    const QString end = reset ? registerEnd : registerAppliedEnd;
    const QString accountID = reset ? registerAccountID : registerAppliedAccountID;
    if (m_writing || !PlazaBooksValues::validBookDate(start) || !PlazaBooksValues::validBookDate(end) || end < start)
        co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    const qint64 offset = reset || !register_ ? 0 : register_->entries.size();
    // A load started meanwhile replaces the register; this page then belongs to nothing.
    const quint64 revision = m_registerRevision;
    try {
        auto page = co_await booksRegister(m_api, start, end, accountID, offset);
        if (!self) co_return;
        if (revision != m_registerRevision) co_return;
        error.clear();
        if (reset || !register_) {
            register_ = std::move(page);
            registerAppliedStart = start;
            registerAppliedEnd = end;
            registerAppliedAccountID = accountID;
            ++m_registerRevision;
            noteReversals();
            emit changed();
        } else {
            appendRegisterPage(std::move(page));
        }
    } catch (...) {
        if (!self) co_return;
        failed(std::current_exception(), QString(), false);
    }
}

QCoro::Task<void> NativeOwnerModel::importBankCSV() {
    if (m_writing || booksUncertain || reconBankID.isEmpty() || bankCSVRows.isEmpty()) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    try {
        QList<PlazaBankImportRow> rows;
        rows.reserve(bankCSVRows.size());
        for (const PlazaBankCSV::Row& r : bankCSVRows) rows.append({r.date, r.description, r.amount, r.reference});
        const auto result = co_await importBooksBankRows(m_api, reconBankID, std::move(rows));
        if (!self) co_return;
        bankImportNotice = QStringLiteral("%1 rows imported; %2 duplicates skipped.").arg(result.imported).arg(result.duplicates);
        bankCSVRows.clear();
        bankCSVFilename.clear();
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failed(std::current_exception(), QString(), false);
    }
}

QCoro::Task<void> NativeOwnerModel::categorizeBankRow(PlazaBooksBankRow row) {
    if (m_writing || booksUncertain || bankCategoryID.isEmpty()) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("bankPost"));
    sent.id = row.id;
    sent.label = QStringLiteral("The posting of ") + row.description.trimmed();
    try {
        co_await categorizeBooksBankRow(m_api, row.id, bankCategoryID);
        if (!self) co_return;
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failedPost(std::current_exception(), advice(Advice::bankPost), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::matchBankRow(PlazaBooksBankRow row) {
    if (m_writing || booksUncertain || !books) co_return;
    const auto offered = matchesFor(row);
    if (!std::any_of(offered.begin(), offered.end(), [this](const auto& m) { return m.id == bankMatchID; })) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("bankMatch"));
    sent.id = row.id;
    sent.label = QStringLiteral("The match of ") + row.description.trimmed();
    try {
        co_await matchBooksBankRow(m_api, row.id, bankMatchID);
        if (!self) co_return;
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failedPost(std::current_exception(), advice(Advice::bankMatch), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::unmatchBankRow(PlazaBooksMatchedRow row) {
    if (m_writing || booksUncertain || row.isPosted()) co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("bankUnmatch"));
    sent.id = row.id;
    sent.label = QStringLiteral("The unmatching of ") + row.description.trimmed();
    try {
        co_await unmatchBooksBankRow(m_api, row.id);
        if (!self) co_return;
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        failedPost(std::current_exception(), advice(Advice::bankUnmatch), sent);
    }
}

QCoro::Task<void> NativeOwnerModel::previewReconciliation() {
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
        if (!PlazaAPIError::isSignedOut(std::current_exception())) reconPreview.reset();
        failed(std::current_exception(), QString(), false);
    }
}

QCoro::Task<void> NativeOwnerModel::closeReconciliation() {
    // The closable test again, on the state as it is now.
    const auto balance = PlazaBooksValues::signedCents(reconBalance);
    if (!reconPreview || !balance || !reconPreview->canClose(*balance, reconBankID, reconDate, m_writing, booksUncertain))
        co_return;
    WriteLock lock(this);
    QPointer<NativeOwnerModel> self(this);
    postNotice.clear();
    PostTrace sent = trace(QStringLiteral("reconciliation"));
    sent.bank = reconBankID;
    sent.date = reconDate;
    sent.label = QStringLiteral("The closing of the ") + reconDate + QStringLiteral(" statement");
    try {
        co_await closeBooksReconciliation(m_api, reconBankID, reconDate, *balance);
        if (!self) co_return;
        reconPreview.reset();
        co_await load();
    } catch (...) {
        if (!self) co_return;
        if (!PlazaAPIError::isSignedOut(std::current_exception())) reconPreview.reset();
        failedPost(std::current_exception(), advice(Advice::reconciliation), sent);
    }
}
