/*
 * Keeps the state and rules behind an owner's Books and Payroll tabs: who may open them, which
 * forms may be sent and why not, the wording of confirmations, and how reads and failed writes
 * land. load() picks the tab's read and numbers it, so an answer overtaken by a newer load is
 * dropped. A post with an unclear result is kept in the API client's write holds; booksUncertain
 * mirrors that and stops further posts until a read settles the hold or the owner lifts it. Reads
 * therefore take their stamp from the holds before the request goes out.
 */
#include "books/owner_desk_model.h"

#include "api/books.h"
#include "api/errors.h"
#include "api/payments.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "books/books_text.h"
#include "books/books_writes.h"
#include "records/text_rules.h"
#include "platform/desktop_seams.h"
#include "screenkit/screen_load.h"
#include "screenkit/settle.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Each of these two words serves both as the app name looked up in the session and as the value of
// tab, so they must match what the service sends.
const QString kBooks = QStringLiteral("Books");
const QString kPayroll = QStringLiteral("Payroll");
const QString kSummarySeparator = QStringLiteral(" \u00B7 ");

// Length limits count what a reader sees as one character, not UTF-16 units: an accented letter
// built from two code points counts once. The enabling rules and their reasons both count this
// way, so they agree at the limit.
int graphemes(const QString& s) { return plazaGraphemeCount(s); }

}  // namespace

// Takes its starting hold state from the API client, then follows the two signals of the holds.
// With `this` as the context object, Qt drops both connections when the desk is destroyed,
// although the holds live on.
NativeOwnerModel::NativeOwnerModel(PlazaAPI& api, std::function<void()> signedOut, std::optional<QString> startTab,
                                   PlazaClock* clock, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)), m_startTab(std::move(startTab)), m_clock(clock) {
    // The holds outlive this desk: a desk built again over the same client starts held.
    booksUncertain = !m_api.holds().heldUnder(postHoldKey()).isEmpty();
    // Held posts change booksUncertain, so they go through syncHold(). Other Books holds, such as
    // a contact create or a bank import, do not stop posting but still change what individual
    // controls show, hence the plain changed().
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(postHoldKey())) syncHold();
        else if (key.startsWith(QLatin1String("books."))) emit changed();
    });
    // Whichever screen's read tells about a held Books write, the desk says what it showed.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& r) { applyReading(r); });
}

QString NativeOwnerModel::postHoldKey() { return PlazaBooksWrites::postPrefix(); }
QString NativeOwnerModel::contactHoldKey() { return PlazaBooksWrites::partyCreateKey(); }
bool NativeOwnerModel::contactHeld() const { return m_api.holds().isHeld(contactHoldKey()); }
// An import is held per bank account, so the notice follows the account chosen for reconciliation:
// choosing another bank can make it disappear while the first import is still held.
QString NativeOwnerModel::importHeldNotice() const {
    if (reconBankID.isEmpty()) return {};
    const auto h = m_api.holds().held(PlazaBooksWrites::bankImportKey(reconBankID));
    return h ? h->notice : QString();
}

// Recomputes the flag from the holds instead of counting up and down, so it can be called at any
// time and any number of times. With two posts held, settling one leaves the flag set. Signals
// only on a real change.
void NativeOwnerModel::syncHold() {
    const bool held = !m_api.holds().heldUnder(postHoldKey()).isEmpty();
    if (held == booksUncertain) return;
    booksUncertain = held;
    emit changed();
}

NativeOwnerModel::~NativeOwnerModel() = default;

// The callback may be empty, and calling an empty std::function throws, hence the test.
void NativeOwnerModel::callSignedOut() const {
    if (m_signedOut) m_signedOut();
}

// ---- Access ------------------------------------------------------------------------------

bool NativeOwnerModel::canOpenBooks() const {
    // Books asks for both owner flags and the app, while Payroll below asks for the owner flag and
    // its own app. A flag the session leaves out counts as false.
    const auto& s = m_api.session();
    return s && s->owner.value_or(false) && s->books_owner.value_or(false) && s->apps.contains(kBooks);
}

bool NativeOwnerModel::canOpenPayroll() const {
    const auto& s = m_api.session();
    return s && s->owner.value_or(false) && s->apps.contains(kPayroll);
}

// ---- Derived -----------------------------------------------------------------------------

QString NativeOwnerModel::today() const {
    // The day the service stated wins over the local clock, since the two can differ around
    // midnight. m_serviceDay stays empty until loadBooks() has read a valid one; until then the
    // day comes from the given clock, or from the system's UTC time.
    if (m_serviceDay) return *m_serviceDay;
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    return PlazaBooksValues::today(now);
}

// Returns a reference, so the empty case needs a list that outlives the call; the static one
// serves while no books are loaded.
const QList<PlazaBooksAccount>& NativeOwnerModel::accounts() const {
    static const QList<PlazaBooksAccount> none;
    return books ? books->accounts : none;
}

// The pointer leads into the loaded books and dangles once setBooks() replaces them. Use it at
// once and do not keep it across a co_await. An unknown or empty id gives null.
const PlazaBooksAccount* NativeOwnerModel::account(const QString& id) const {
    for (const PlazaBooksAccount& a : accounts())
        if (a.id == id) return &a;
    return nullptr;
}

// The fallback covers an account that was not chosen or is no longer in the books, so confirmation
// texts always have something to name.
QString NativeOwnerModel::accountNameOf(const QString& id, const QString& fallback) const {
    const PlazaBooksAccount* a = account(id);
    return a ? a->name : fallback;
}

QList<PlazaBooksAccount> NativeOwnerModel::bankAccounts() const {
    QList<PlazaBooksAccount> out;
    for (const PlazaBooksAccount& a : accounts())
        if (a.isBank()) out.append(a);
    return out;
}

// Besides the bank accounts, a receipt may go to the account with code 1010 even when it is not
// marked as a bank.
QList<PlazaBooksAccount> NativeOwnerModel::receiptAccounts() const {
    QList<PlazaBooksAccount> out;
    for (const PlazaBooksAccount& a : accounts())
        if (a.isBank() || a.code == QLatin1String("1010")) out.append(a);
    return out;
}

QList<PlazaBooksAccount> NativeOwnerModel::accountsOfType(const QString& type) const {
    QList<PlazaBooksAccount> out;
    for (const PlazaBooksAccount& a : accounts())
        if (a.type == type) out.append(a);
    return out;
}

// Before the books are loaded this is an empty list, the same answer as for books with nothing
// open.
QList<PlazaBooksBill> NativeOwnerModel::openBills() const {
    QList<PlazaBooksBill> out;
    if (books)
        for (const PlazaBooksBill& b : books->bills)
            if (b.isOpen()) out.append(b);
    return out;
}

QList<PlazaBooksInvoice> NativeOwnerModel::openInvoices() const {
    QList<PlazaBooksInvoice> out;
    if (books)
        for (const PlazaBooksInvoice& i : books->customer_invoices)
            if (i.isOpen()) out.append(i);
    return out;
}

// Groups all stored lines on the first request after a load and answers later ones from that map,
// so drawing many documents does not scan the whole list each time. setBooks() must reset
// m_linesGrouped, or lines of the earlier books would be served. An unknown document gives an
// empty list.
QList<PlazaBooksDocumentLine> NativeOwnerModel::recordedBookLines(const QString& kind, const QString& id) const {
    if (!m_linesGrouped) {
        m_linesGrouped = true;
        m_linesByDocument.clear();
        if (books && books->document_lines) {
            // Kind and id are joined by a line feed so that the two parts cannot run together:
            // kind "a" with id "bc" and kind "ab" with id "c" would otherwise share one key. The
            // lookup at the end must build the key in the same way.
            for (const PlazaBooksDocumentLine& l : *books->document_lines)
                m_linesByDocument[l.document_kind + u'\n' + l.document_id].append(l);
            // The sort is stable, so lines with equal positions keep the order in which they came:
            // positions 2, 1, 1 become 1, 1, 2 with the two ones in their received order.
            for (auto& group : m_linesByDocument)
                std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
        }
    }
    return m_linesByDocument.value(kind + u'\n' + id);
}

// Windows are kept per card name, so lengthening one list leaves the others as they are.
void NativeOwnerModel::showMore(const QString& card) {
    m_listWindows[card] = listWindow(card) + kListStep;
    emit changed();
}

namespace {
// The type of account a document's lines may post to: bills to expenses, other forms to income.
// The company form has no lines, and its callers return before they get here.
QString accountKind(NativeOwnerModel::BookForm form) {
    return form == NativeOwnerModel::BookForm::bill ? QStringLiteral("Expense") : QStringLiteral("Income");
}
}  // namespace

// Gives no draft if the lines do not validate against the accounts of the form's type in the books
// loaded now. The result is computed afresh on each call, so lines that were valid can stop being
// so after a reload.
std::optional<PlazaBooksDocumentDraft> NativeOwnerModel::validatedBookLines(BookForm form) const {
    QSet<QString> allowed;
    for (const PlazaBooksAccount& a : accountsOfType(accountKind(form))) allowed.insert(a.id);
    return PlazaBooksDocumentDraft::validate(bookLines, allowed);
}

// Inactive contacts are left out of the offer. Books whose answer carries no contact list give an
// empty result, just like books that are not loaded.
QList<PlazaBooksParty> NativeOwnerModel::savedParties(BookForm form) const {
    QList<PlazaBooksParty> out;
    if (!books || !books->parties) return out;
    const QString kind = form == BookForm::bill ? QStringLiteral("Vendor") : QStringLiteral("Customer");
    for (const PlazaBooksParty& p : *books->parties)
        if (p.kind == kind && p.isActive()) out.append(p);
    return out;
}

// Offers the ledger entries that fit() accepts for this row; an empty list covers both no fitting
// entry and an answer without matches.
QList<PlazaBooksBankMatch> NativeOwnerModel::matchesFor(const PlazaBooksBankRow& row) const {
    QList<PlazaBooksBankMatch> out;
    if (books && books->bank_matches)
        for (const PlazaBooksBankMatch& m : *books->bank_matches)
            if (m.fits(row)) out.append(m);
    return out;
}

// ---- Enabling rules ------------------------------------------------------------------------

bool NativeOwnerModel::canPrepareDocument() const { return !busy() && !booksUncertain; }

// Must test the same conditions as bookFormReason(), in the same order, or a greyed button would
// show no reason or the wrong one. The company form needs nothing but a name, so it leaves before
// the number, lines and dates are looked at.
bool NativeOwnerModel::canReviewBook(BookForm form) const {
    if (busy() || booksUncertain) return false;
    if (bookParty.trimmed().isEmpty() || graphemes(bookParty) > 120) return false;
    if (form == BookForm::company) return true;
    if (bookNumber.trimmed().isEmpty() || graphemes(bookNumber) > 120) return false;
    if (graphemes(bookMemo) > 500) return false;
    if (!validatedBookLines(form)) return false;
    if (!PlazaBooksValues::validBookDate(bookDate) || !PlazaBooksValues::validBookDate(bookDue)) return false;
    // Both days have passed validBookDate() by now, and year-month-day text sorts in calendar
    // order, so comparing the strings is enough. A due day equal to the document day is accepted.
    return bookDue >= bookDate;
}

// Amounts are whole cents, and a settlement may be partial but not more than what is unpaid: with
// 5000 remaining, 5000 passes and 5001 does not. The account must be among those offered, so an id
// left from another sheet does not count.
bool NativeOwnerModel::canReviewSettlement(qint64 remaining, const QList<PlazaBooksAccount>& offered) const {
    if (busy() || booksUncertain) return false;
    const auto amount = PlazaBooksValues::cents(settlementAmount);
    if (!amount || *amount < 1 || *amount > remaining) return false;
    if (!PlazaBooksValues::validBookDate(settlementDate)) return false;
    if (settlementReference.trimmed().isEmpty()) return false;
    return std::any_of(offered.begin(), offered.end(), [this](const auto& a) { return a.id == settlementAccountID; });
}

// A manual entry debits one account and credits another, so fewer than two accounts cannot make
// one. The hasCompany() test has to stay before books is dereferenced.
bool NativeOwnerModel::canOpenManualEntry() const {
    return !busy() && !booksUncertain && hasCompany() && books->accounts.size() >= 2;
}

// manualEntryReason() words these same conditions for the user; change the two together. The debit
// and credit accounts must differ, since an entry on one account alone would cancel itself out.
bool NativeOwnerModel::canReviewManualEntry() const {
    if (busy() || booksUncertain || !PlazaBooksValues::validBookDate(manualDate)) return false;
    if (manualMemo.trimmed().isEmpty() || graphemes(manualMemo) > 500) return false;
    const auto amount = PlazaBooksValues::cents(manualAmount);
    if (!amount || *amount < 1) return false;
    return !manualDebitID.isEmpty() && !manualCreditID.isEmpty() && manualDebitID != manualCreditID;
}

bool NativeOwnerModel::canReviewCorrection() const {
    return !busy() && !booksUncertain && PlazaBooksValues::validBookDate(correctionDate);
}

// Records from Plaza can be reviewed only once the books are linked to it. The income account is
// demanded just of candidates that ask for one; the others pass with none chosen.
bool NativeOwnerModel::canReviewSource(const BookSourceCandidate& c) const {
    if (busy() || booksUncertain || !books || !books->source_linked) return false;
    return !c.needsIncomeAccount() || !sourceIncomeAccountID.isEmpty();
}

// The anchored pattern has to match the whole code, so a space or an accented letter anywhere
// refuses it. It allows ASCII alone, which is why plain size() is enough for the limit of 12.
bool NativeOwnerModel::canCreateAccount() const {
    static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9-]+")));
    if (busy() || booksUncertain || accountCode.isEmpty() || accountCode.size() > 12) return false;
    if (!code.match(accountCode).hasMatch()) return false;
    if (accountName.trimmed().isEmpty() || graphemes(accountName) > 120) return false;
    // Only an account of type Asset may be marked as a bank; the mark left on after switching to
    // another type blocks the form.
    return !(accountIsBank && accountType != QLatin1String("Asset"));
}

bool NativeOwnerModel::canSaveParty() const {
    static const QRegularExpression email(QRegularExpression::anchoredPattern(QStringLiteral("[^\\s@]+@[^\\s@]+\\.[^\\s@]+")));
    if (busy() || booksUncertain || partyName.trimmed().isEmpty()) return false;
    // A create whose result is unknown blocks another create, which might store the same contact
    // twice. Editing a saved contact adds none, so it stays possible.
    if (!editingParty && contactHeld()) return false;
    if (graphemes(partyName) > 120 || graphemes(partyEmail) > 254 || graphemes(partyPhone) > 80 ||
        graphemes(partyAddress) > 500)
        return false;
    return partyEmail.isEmpty() || email.match(partyEmail).hasMatch();
}

// Reading the register changes nothing in the books, so a held post does not block it, unlike the
// rules for posting.
bool NativeOwnerModel::canApplyRegister() const {
    return !busy() && PlazaBooksValues::validBookDate(registerStart) && PlazaBooksValues::validBookDate(registerEnd) &&
           registerEnd >= registerStart;
}

// The next page must continue the list on screen. If the typed dates or account differ from those
// last applied, the added entries would belong to another range, so the new filter has to be
// applied first.
bool NativeOwnerModel::canLoadMoreRegister() const {
    return !busy() && registerStart == registerAppliedStart && registerEnd == registerAppliedEnd &&
           registerAccountID == registerAppliedAccountID;
}

// The last term tests whether the balance could be read, not its value: a statement balance of
// zero is a valid entry, and signedCents() is used because a balance may also be negative.
bool NativeOwnerModel::canPreviewReconciliation() const {
    return !busy() && !reconBankID.isEmpty() && !reconDate.isEmpty() && PlazaBooksValues::signedCents(reconBalance);
}

// Hands canClose() the bank, date and balance as they stand now, next to the preview taken
// earlier, so that the decision is made on the current choices and not on those of the preview.
bool NativeOwnerModel::closable() const {
    const auto balance = PlazaBooksValues::signedCents(reconBalance);
    return reconPreview && balance && reconPreview->canClose(*balance, reconBankID, reconDate, busy(), booksUncertain);
}

// ---- Why a control is greyed ---------------------------------------------------------------

QString NativeOwnerModel::postBlockedReason(bool needsCompany) const {
    // The order decides which reason is shown when several apply. The paused state comes before
    // the busy one, so its text stays steady while the refresh it asks for is running.
    if (booksUncertain)
        return QStringLiteral("Posting is paused until Plaza shows whether the last post was recorded. Refresh to check.");
    if (busy()) return QStringLiteral("Wait for the request under way to finish.");
    if (needsCompany && !hasCompany()) return QStringLiteral("Set the legal business name first.");
    return {};
}

// Bank rows post to the ledger, so the shared reasons come first, with a company required. Only
// when none applies is the row itself looked at.
QString NativeOwnerModel::bankRowReason(const PlazaBooksBankRow& row) const {
    if (const QString blocked = postBlockedReason(true); !blocked.isEmpty()) return blocked;
    if (!row.canPost()) return QStringLiteral("Mercury changed this transaction; it can be posted once Mercury sends it again.");
    return {};
}

// Gives the problem found by the amount reader, or an empty string when the text reads as an
// amount under the two allowances.
QString NativeOwnerModel::amountProblem(const QString& typed, bool allowZero, bool allowSign) {
    return PlazaBooksValues::readAmount(typed, allowZero, allowSign).problem;
}

// Returns the first reason that applies, in the order of the form's fields, and an empty string
// when nothing stands in the way. The conditions are those of canReviewManualEntry().
QString NativeOwnerModel::manualEntryReason() const {
    if (const QString blocked = postBlockedReason(); !blocked.isEmpty()) return blocked;
    if (!PlazaBooksValues::validBookDate(manualDate)) return QStringLiteral("Enter the entry date as YYYY-MM-DD.");
    if (manualMemo.trimmed().isEmpty()) return QStringLiteral("Say what happened.");
    if (graphemes(manualMemo) > 500) return QStringLiteral("Keep what happened to 500 characters.");
    if (const QString amount = amountProblem(manualAmount); !amount.isEmpty()) return amount;
    if (manualDebitID.isEmpty() || manualCreditID.isEmpty()) return QStringLiteral("Choose the debit and credit accounts.");
    if (manualDebitID == manualCreditID) return QStringLiteral("Debit one account and credit another.");
    return {};
}

// The worded twin of canReviewBook(): each condition there has its sentence here. An empty result
// means the form may be reviewed.
QString NativeOwnerModel::bookFormReason(BookForm form) const {
    if (const QString blocked = postBlockedReason(); !blocked.isEmpty()) return blocked;
    const bool company = form == BookForm::company;
    if (bookParty.trimmed().isEmpty())
        return company ? QStringLiteral("Enter the legal business name.")
                       : form == BookForm::bill ? QStringLiteral("Enter the vendor.") : QStringLiteral("Enter the customer.");
    if (graphemes(bookParty) > 120) return QStringLiteral("Keep the name to 120 characters.");
    if (company) return {};
    if (bookNumber.trimmed().isEmpty()) return QStringLiteral("Enter the document number.");
    if (graphemes(bookNumber) > 120) return QStringLiteral("Keep the number to 120 characters.");
    if (graphemes(bookMemo) > 500) return QStringLiteral("Keep the memo to 500 characters.");
    // Validation says only that the lines fail, not why. So the first typed price that cannot be
    // read is reported with its own problem; blank prices are passed over and end in the general
    // sentence, as does a line failing for another cause.
    if (!validatedBookLines(form)) {
        for (const PlazaBooksLineDraft& l : bookLines)
            if (!l.unitPriceUSD.trimmed().isEmpty())
                if (const QString price = amountProblem(l.unitPriceUSD); !price.isEmpty()) return QStringLiteral("Unit price: ") + price;
        return QStringLiteral("Each line needs a description, a quantity and a unit price.");
    }
    if (!PlazaBooksValues::validBookDate(bookDate) || !PlazaBooksValues::validBookDate(bookDue))
        return QStringLiteral("Enter the dates as YYYY-MM-DD.");
    if (bookDue < bookDate) return QStringLiteral("The due date cannot come before the document date.");
    return {};
}

// Follows canReviewSettlement(), but names the limit in the message: with 5000 cents unpaid, an
// entry of 5001 is answered with the unpaid balance as money. By that test the amount has already
// been read without a problem, so the zero fallback does not hide a bad entry.
QString NativeOwnerModel::settlementReason(qint64 remaining, const QList<PlazaBooksAccount>& offered) const {
    if (const QString blocked = postBlockedReason(); !blocked.isEmpty()) return blocked;
    if (const QString amount = amountProblem(settlementAmount); !amount.isEmpty()) return amount;
    if (PlazaBooksValues::cents(settlementAmount).value_or(0) > remaining)
        return QStringLiteral("Enter at most the unpaid balance, ") + plazaBooksMoney(remaining) + u'.';
    if (!PlazaBooksValues::validBookDate(settlementDate)) return QStringLiteral("Enter the date as YYYY-MM-DD.");
    if (settlementReference.trimmed().isEmpty()) return QStringLiteral("Enter the bank reference or confirmation number.");
    if (!std::any_of(offered.begin(), offered.end(), [this](const auto& a) { return a.id == settlementAccountID; }))
        return QStringLiteral("Choose the account.");
    return {};
}

// ---- Confirmation messages -----------------------------------------------------------------

QString NativeOwnerModel::bookPostMessage() const {
    // Without a pending post there is nothing to confirm, and the empty string also keeps the
    // dereferences below valid.
    if (!pendingBookPost) return {};
    if (*pendingBookPost == BookForm::company) return QStringLiteral("This sets the legal business name for Books.");
    // The total comes from validating the lines again, not from a stored figure, so it reflects
    // the lines as they are when the message is built.
    const auto draft = validatedBookLines(*pendingBookPost);
    return bookParty + kSummarySeparator + bookNumber + kSummarySeparator + plazaBooksMoney(draft ? draft->totalCents : 0) +
           QStringLiteral(" across ") + QString::number(bookLines.size()) +
           QStringLiteral(" line(s). Posting creates accounting entries. Review the dates, line amounts and accounts "
                          "before continuing.");
}

// Built from the live form fields, not from a copy, so the text is right only while the form stays
// unchanged behind the confirmation.
QString NativeOwnerModel::manualEntryMessage() const {
    return manualDate + kSummarySeparator + manualMemo + kSummarySeparator + QStringLiteral("Debit ") + accountNameOf(manualDebitID, "account") +
           QStringLiteral(" and credit ") + accountNameOf(manualCreditID, "account") + u' ' +
           plazaBooksMoney(PlazaBooksValues::cents(manualAmount).value_or(0)) +
           QStringLiteral(". This immediately changes the ledger.");
}

// One text for both directions: a receipt names the customer and the account the money goes to, a
// payment the vendor and the account it comes from. Both say that money is recorded and not moved.
QString NativeOwnerModel::settlementMessage(bool receipt) const {
    const QString amount = plazaBooksMoney(PlazaBooksValues::cents(settlementAmount).value_or(0));
    if (receipt)
        return (pendingInvoiceReceipt ? pendingInvoiceReceipt->customer : QStringLiteral("Customer")) + kSummarySeparator + amount +
               QStringLiteral(" to ") + accountNameOf(settlementAccountID, QStringLiteral("deposit account")) +
               QStringLiteral(". This only records money already received.");
    return (pendingBillPayment ? pendingBillPayment->vendor : QStringLiteral("Vendor")) + kSummarySeparator + amount +
           QStringLiteral(" from ") + accountNameOf(settlementAccountID, QStringLiteral("bank")) +
           QStringLiteral(". This only records money already paid; it does not send payment.");
}

// The label and amount come from the record being corrected, while the date is the one typed for
// the reversal.
QString NativeOwnerModel::correctionMessage() const {
    return (pendingBookCorrection ? pendingBookCorrection->label : QStringLiteral("Record")) + kSummarySeparator +
           plazaBooksMoney(pendingBookCorrection ? pendingBookCorrection->amount : 0) + QStringLiteral(" on ") +
           correctionDate + QStringLiteral(". This posts a reversing journal entry and cannot be silently undone.");
}

QString NativeOwnerModel::sourceLinkMessage() const {
    return QStringLiteral("Only connect if Plaza invoices and payments belong to ") +
           (books ? books->company : QStringLiteral("this legal company")) +
           QStringLiteral(". Each record still requires a separate review before it enters Books.");
}

QString NativeOwnerModel::sourcePostMessage() const {
    return (pendingSourcePost ? pendingSourcePost->label : QStringLiteral("Plaza record")) + kSummarySeparator +
           plazaBooksMoney(pendingSourcePost ? pendingSourcePost->amount : 0) +
           QStringLiteral(". This creates a ledger entry. A duplicate source record is rejected by Plaza.");
}

QString NativeOwnerModel::bankRowMessage() const {
    return (pendingBankRow ? pendingBankRow->description : QStringLiteral("Bank transaction")) + kSummarySeparator +
           plazaBooksMoney(pendingBankRow ? pendingBankRow->amount : 0) + QStringLiteral(" \u2192 ") +
           accountNameOf(bankCategoryID, QStringLiteral("category")) +
           QStringLiteral(". This posts a journal entry and matches the imported row.");
}

// Only the id of the chosen entry is kept, so its memo is looked up in the loaded matches. If a
// reload has dropped the entry, the general words remain.
QString NativeOwnerModel::bankMatchMessage() const {
    QString memo = QStringLiteral("selected entry");
    if (books && books->bank_matches)
        for (const PlazaBooksBankMatch& m : *books->bank_matches)
            if (m.id == bankMatchID) {
                memo = m.memo;
                break;
            }
    return (pendingBankMatchRow ? pendingBankMatchRow->description : QStringLiteral("Bank transaction")) + kSummarySeparator +
           plazaBooksMoney(pendingBankMatchRow ? pendingBankMatchRow->amount : 0) +
           QStringLiteral(" will match the existing ledger entry ") + memo +
           QStringLiteral(". No new journal entry will be created.");
}

QString NativeOwnerModel::bankUnmatchMessage() const {
    return (pendingBankUnmatch ? pendingBankUnmatch->description : QStringLiteral("Bank transaction")) +
           QStringLiteral(" will return to unmatched activity. The ledger entry stays.");
}

// Goes through signedCents(), as the enabling rule does, so an overdrawn statement is shown with
// its sign.
QString NativeOwnerModel::reconciliationMessage() const {
    return QStringLiteral("Close ") + reconDate + QStringLiteral(" at ") +
           plazaBooksMoney(PlazaBooksValues::signedCents(reconBalance).value_or(0)) +
           QStringLiteral("? Plaza will lock imported bank rows through this statement date.");
}

QString NativeOwnerModel::chosenBankName(const QString& fallback) const { return accountNameOf(reconBankID, fallback); }

// States the number of rows read from the file, which can be more than Plaza stores, since
// identical rows are skipped.
QString NativeOwnerModel::bankImportMessage() const {
    return QStringLiteral("Import ") + QString::number(bankCSVRows.size()) + QStringLiteral(" rows from ") +
           bankCSVFilename + QStringLiteral(" into ") + chosenBankName(QStringLiteral("the chosen bank account")) +
           QStringLiteral("? Plaza skips identical rows. No row enters the ledger until you match or categorize it.");
}

QString NativeOwnerModel::bankReadyLine() const {
    return bankCSVFilename + kSummarySeparator + QString::number(bankCSVRows.size()) + QStringLiteral(" rows ready for ") +
           chosenBankName(QStringLiteral("selected bank"));
}

// ---- Tab and load ------------------------------------------------------------------------

void NativeOwnerModel::start() {
    // Showing the desk more than once must not reset the tab or load again; later loads go through
    // setTab() or reload().
    if (m_started) return;
    m_started = true;
    // The requested tab counts only if this owner may open it. Payroll is also where the choice
    // ends when neither tab may be opened; load() checks the right again and then reads nothing.
    if (m_startTab == kPayroll && canOpenPayroll()) tab = kPayroll;
    else tab = canOpenBooks() ? kBooks : kPayroll;
    emit changed();
    reload();
}

// Choosing the tab already open does nothing, not even a reload. Listeners hear of the new tab
// before its load starts.
void NativeOwnerModel::setTab(const QString& t) {
    if (tab == t) return;
    tab = t;
    emit changed();
    emit tabChanged(tab);
    reload();
}

void NativeOwnerModel::reload() { run(load()); }

// Starts a task without waiting for it. The task is passed as a parameter, which lives in the
// coroutine's frame; the lambda captures nothing, because the lambda object itself is gone when
// this statement ends while the coroutine may still be waiting.
void NativeOwnerModel::run(QCoro::Task<void>&& task) {
    // Every write catches its own failures; this only keeps a stray one from terminating.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
        }
    }(std::move(task));
}

QCoro::Task<void> NativeOwnerModel::load() {
    // Each load takes a new number. If load 4 is waiting when load 5 starts, load 4 finds itself
    // outdated on resuming and stops without touching m_loading, which by then belongs to load 5.
    const quint64 generation = ++m_loadGeneration;
    // The desk can be deleted while a request is under way. After each wait `self` has to be
    // tested first, since current() is itself a member and may not be called on a deleted desk.
    QPointer<NativeOwnerModel> self(this);
    m_loading = true;
    error.clear();
    emit changed();
    if (tab == kBooks && canOpenBooks()) co_await loadBooks(generation);
    else if (tab == kPayroll && canOpenPayroll()) co_await loadPayroll(generation);
    if (!self || !current(generation)) co_return;
    // While an unclear post stays held, its own message (what to check) stays on the error line.
    if (booksUncertain && !m_unclearError.isEmpty()) error = m_unclearError;
    m_loading = false;
    emit changed();
}

// A cancelled read leaves no message, and a lost session goes to the callback instead of the error
// line. Unlike failed(), this does not emit changed(): load() does so when it ends.
void NativeOwnerModel::loadFailed(const std::exception_ptr& e) {
    if (isCancellation(e)) return;
    if (PlazaAPIError::isSignedOut(e)) {
        callSignedOut();
        return;
    }
    error = PlazaLoad::describe(e);
}

// Reads overview, service day, report and register, in an order that lets a later failure keep
// what was already read: the books are shown even if the report fails, and the report even if the
// register does.
QCoro::Task<void> NativeOwnerModel::loadBooks(quint64 generation) {
    QPointer<NativeOwnerModel> self(this);
    // A local reference, so that the holds can still be told of the answer after the desk is gone,
    // when m_api may no longer be reached through `this`.
    PlazaAPI& api = m_api;
    // A read that starts now can tell whether an unclear post happened.
    const quint64 stamp = api.holds().readStarted();
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    const QString yearStart = PlazaBooksValues::yearStart(now);
    // The overview request starts here and is awaited further down, so it runs alongside the
    // terminal read. It must come after the stamp, which would otherwise claim a later start than
    // the read had.
    auto overviewTask = booksOverview(m_api);
    // The service's day, when this owner may read the payment terminal: the sheets then open on
    // the same day as "Mark paid" and "Record a payment". Without it, the UTC day.
    const auto& session = m_api.session();
    if (session && session->apps.contains(QStringLiteral("Payments"))) {
        try {
            const PlazaTerminalStatus status = co_await terminalStatus(m_api);
            if (!self) co_return;
            // An unusable day leaves the earlier one in place, so one bad answer does not move the
            // desk back to the UTC day.
            if (PlazaBooksValues::validBookDate(status.today)) m_serviceDay = status.today;
        } catch (...) {
            // The day falls back to UTC's; the books still load.
        }
        if (!self) co_return;
    }
    const QString day = today();
    // Only empty fields are filled, so a reload keeps the range the owner typed. The applied range
    // is kept apart from the typed one: the register below is read with the applied one, so dates
    // typed but not yet applied have no effect.
    if (registerStart.isEmpty()) registerStart = yearStart;
    if (registerEnd.isEmpty()) registerEnd = day;
    if (registerAppliedStart.isEmpty()) registerAppliedStart = registerStart;
    if (registerAppliedEnd.isEmpty()) registerAppliedEnd = registerEnd;
    // The year comes from the clock and the day possibly from the service. Around New Year the
    // clock can already be in the new year while the service is still on the last day of the old
    // one; taking the later of the two keeps the report's end from falling before its start.
    auto reportTask = booksReport(m_api, yearStart, std::max(day, yearStart));
    std::optional<PlazaBooksOverview> overview;
    std::optional<PlazaBooksReport> report_;
    // Failures are stored, not thrown on, so that both requests are awaited and the overview can
    // still be used when the report has failed.
    std::exception_ptr overviewError, reportError;
    try {
        overview.emplace(co_await std::move(overviewTask));
    } catch (...) {
        overviewError = std::current_exception();
    }
    try {
        report_.emplace(co_await std::move(reportTask));
    } catch (...) {
        reportError = std::current_exception();
    }
    // What the books show tells every held write stated on them, whatever became of this desk
    // or of this load.
    if (overview) PlazaBooksWrites::readOverview(api.holds(), stamp, *overview);
    if (!self || !current(generation)) co_return;
    if (overviewError) co_return loadFailed(overviewError);
    // The new books go in before the further reads. An error from the report is raised only after
    // those, so it does not keep held writes from being settled.
    setBooks(std::move(overview));
    const bool whole = co_await readOwnLists();
    if (!self || !current(generation)) co_return;
    // If one of the extra reads failed, a write may still be held simply because its list was not
    // seen. Calling it untold then would invite the owner to lift a hold that the next read could
    // settle.
    if (whole) noteUntold(stamp);
    if (reportError) co_return loadFailed(reportError);
    report = std::move(report_);
    emit changed();
    try {
        // Starts at offset 0 and replaces the register, so pages added by appendRegisterPage() are
        // dropped on each reload.
        auto page = co_await booksRegister(m_api, registerAppliedStart, registerAppliedEnd, registerAppliedAccountID, 0);
        if (!self || !current(generation)) co_return;
        register_ = std::move(page);
        ++m_registerRevision;
        noteReversals();
    } catch (...) {
        if (!self || !current(generation)) co_return;
        co_return loadFailed(std::current_exception());
    }
    // Picks the first bank account only while none is chosen, so reloading does not move the owner
    // to another bank. With no bank account the id stays empty, and reconciliation stays disabled.
    if (reconBankID.isEmpty())
        for (const PlazaBooksAccount& a : books->accounts)
            if (a.isBank()) {
                reconBankID = a.id;
                break;
            }
    if (reconDate.isEmpty()) reconDate = day;
}

QCoro::Task<void> NativeOwnerModel::loadPayroll(quint64 generation) {
    QPointer<NativeOwnerModel> self(this);
    const quint64 stamp = m_api.holds().readStarted();
    try {
        auto overview = co_await payrollOverview(m_api, selectedPeriod);
        if (!self) co_return;
        // Sent before the test for an outdated load, because what this read shows about earlier
        // writes holds even if another period has been chosen since. A listener may delete the
        // desk, so `self` is tested again right after.
        emit payrollRead(overview, stamp);
        if (!self || !current(generation)) co_return;
        // The period is taken from the answer, so the selection names what is really shown, also
        // when none was asked for. Period and notes are copied before the overview is moved away.
        selectedPeriod = overview.period.start;
        payrollNotes = overview.period.notes;
        payroll = std::move(overview);
    } catch (...) {
        if (!self || !current(generation)) co_return;
        loadFailed(std::current_exception());
    }
}

// Books must be replaced through here: the revision and the grouped lines have to change with
// them. Pointers from account() end here too.
void NativeOwnerModel::setBooks(std::optional<PlazaBooksOverview> overview) {
    books = std::move(overview);
    ++m_booksRevision;
    // The stored lines are grouped by document, each group by position, when first asked for.
    m_linesByDocument.clear();
    m_linesGrouped = false;
}

void NativeOwnerModel::applyOverview(PlazaBooksOverview overview) {
    setBooks(std::move(overview));
    emit changed();
}

// Rebuilt from the entries loaded so far, so it knows a reversal only once the page holding the
// reversing entry has been read. It must run after each change of the register.
void NativeOwnerModel::noteReversals() {
    m_reversed.clear();
    if (register_)
        for (const PlazaBooksRegisterEntry& e : register_->entries)
            if (e.reverses_id && !e.reverses_id->isEmpty()) m_reversed.insert(*e.reverses_id);
}

// Adds a page behind the entries already held. With 50 entries held and a page of 50 more at
// offset 50, the result has offset 0 and 100 entries, while the total is the one the newer page
// states.
void NativeOwnerModel::appendRegisterPage(PlazaBooksRegister page) {
    if (!register_) {
        register_ = std::move(page);
    } else {
        // The merged register begins at its first entry; the page's range and total hold.
        PlazaBooksRegister merged = std::move(page);
        merged.offset = 0;
        // The held entries go first to keep the list in order, and they must be joined before
        // register_ is replaced.
        merged.entries = register_->entries + merged.entries;
        register_ = std::move(merged);
    }
    ++m_registerRevision;
    noteReversals();
    emit changed();
}

// ---- Writes: shared pieces -----------------------------------------------------------------

bool NativeOwnerModel::lockWrite() {
    // Testing and setting happen with no wait in between, so of two writes started on the desk's
    // thread only one gets the lock. A caller that gets false must not call unlockWrite(), which
    // would free the other write's lock.
    if (m_writing) return false;
    m_writing = true;
    emit changed();
    return true;
}

// Has to be reached on every way out of a write that took the lock, failures included; otherwise
// later calls of lockWrite() keep being refused.
void NativeOwnerModel::unlockWrite() {
    m_writing = false;
    emit changed();
}

void NativeOwnerModel::refuse(const QString& why) {
    error = why;
    emit changed();
}

// For failures that leave nothing uncertain. The advice is added directly to the described error,
// so it must bring its own leading space.
void NativeOwnerModel::failed(const std::exception_ptr& e, const QString& advice) {
    if (isCancellation(e)) return;
    if (PlazaAPIError::isSignedOut(e)) {
        callSignedOut();
        return;
    }
    error = PlazaLoad::describe(e) + advice;
    emit changed();
}

namespace {

// What an unclear post's message says before its advice: why the result is unknown, never
// "retry" (the desk refuses every post until a read shows what happened).
QString unclearReason(const std::exception_ptr& e) {
    // Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not be
    // null, as rethrowing a null one is undefined.
    try {
        std::rethrow_exception(e);
    } catch (const PlazaAPIError& a) {
        // Only a server failure with words of its own is quoted. Other API errors mean that
        // something came back but could not be used; exceptions of other types fall through to the
        // lost connection.
        if (a.kind() == PlazaAPIError::Kind::server && !a.message().trimmed().isEmpty()) {
            // The service's words as a sentence of their own ("Upstream request timeout.").
            QString said = a.message().trimmed();
            if (!said.endsWith(u'.') && !said.endsWith(u'!') && !said.endsWith(u'?')) said += u'.';
            return said + QStringLiteral(" Plaza may have recorded the post before it failed.");
        }
        return QStringLiteral("Plaza's answer could not be read, so the post may have been recorded.");
    } catch (...) {
    }
    return QStringLiteral("The connection was lost before Plaza answered, so the post may have been recorded.");
}

}  // namespace

// Sorts the end of a ledger post. A refusal is final, so the form can be corrected and sent again;
// an unclear end may have been recorded, so it pauses posting and reads the books.
void NativeOwnerModel::posted(PlazaWriteFlight::Landing landing, const std::exception_ptr& e, const QString& advice) {
    using Landing = PlazaWriteFlight::Landing;
    switch (landing) {
    case Landing::done:
    case Landing::cancelled: return;
    case Landing::signedOut: callSignedOut(); return;
    case Landing::refused:
        // A refusal the service states: nothing was posted, nothing is held.
        error = PlazaLoad::describe(e);
        emit changed();
        return;
    case Landing::unclear: break;
    }
    // Kept apart from error because the reload below clears that at its start; load() puts this
    // text back at its end while the post is still held. syncHold() has to come before the reload,
    // as load() goes by booksUncertain.
    m_unclearError = unclearReason(e) + advice;
    error = m_unclearError;
    postNotice.clear();
    syncHold();
    emit changed();
    // The read that can tell whether the post happened.
    reload();
}

// The counterpart of posted() for writes that do not pause the ledger: an unclear end shows the
// write's own notice and leaves m_unclearError and booksUncertain alone.
void NativeOwnerModel::saved(PlazaWriteFlight::Landing landing, const std::exception_ptr& e, const PlazaWrite& write) {
    using Landing = PlazaWriteFlight::Landing;
    switch (landing) {
    case Landing::done:
    case Landing::cancelled: return;
    case Landing::signedOut: callSignedOut(); return;
    case Landing::refused: failed(e, QString()); return;
    case Landing::unclear: break;
    }
    error = write.notice;
    postNotice.clear();
    emit changed();
    reload();
}

void NativeOwnerModel::applyReading(const PlazaWriteReading& r) {
    // The holds are shared by the whole API client, so readings for other areas arrive here as
    // well and are passed over, as is the Mercury one.
    if (!r.key.startsWith(QLatin1String("books.")) || r.key == PlazaBooksWrites::mercuryKey()) return;
    m_untold.removeAll(r.key);
    postNotice = r.text;
    const QJsonObject& sent = r.write.detail;
    // The preview set aside during an unclear close is matched by bank and statement date, then
    // released whatever the reading says. It returns to the screen only if the close did not
    // happen and nothing newer has taken its place.
    if (m_heldPreview && PlazaBooksWrites::isReconciliationList(r.write.list) &&
        m_heldPreview->bank_account_id == sent.value(QStringLiteral("bank")).toString() &&
        m_heldPreview->statement_date == sent.value(QStringLiteral("date")).toString()) {
        // Not closed: the statement's preview is what it was, and shows again while it is the
        // statement chosen, so the close can be sent.
        if (!r.happened && !reconPreview && reconBankID == m_heldPreview->bank_account_id &&
            reconDate == m_heldPreview->statement_date)
            reconPreview = m_heldPreview;
        m_heldPreview.reset();
    }
    if (r.happened) {
        // Done: the forms kept for another try let go of what was sent (and only of that).
        const QString posts = PlazaBooksWrites::postPrefix() + u'/';
        // Both the key and the content must match, because the owner may have typed something new
        // while waiting. If bill 1044 is found stored and the form now reads 1045, the form is
        // kept. At most one branch of this chain applies to a reading.
        if ((r.key.startsWith(posts + QStringLiteral("bill.create/")) ||
             r.key.startsWith(PlazaBooksWrites::invoiceCreatePrefix())) &&
            bookParty == sent.value(QStringLiteral("party")).toString() &&
            bookNumber == sent.value(QStringLiteral("number")).toString())
            m_keepBookForm.reset();
        else if (r.key == posts + QStringLiteral("entry.create") && manualMemo == sent.value(QStringLiteral("memo")).toString())
            m_keepManualEntry = false;
        else if (r.key == PlazaBooksWrites::partyCreateKey() && partyName == sent.value(QStringLiteral("name")).toString())
            m_keepPartyForm.reset();
        else if (r.key.startsWith(PlazaBooksWrites::accountCreatePrefix()) && accountCode == sent.value(QStringLiteral("code")).toString())
            m_keepAccountForm = false;
        else if (m_keepSettlement && r.key == posts + (m_keepSettlement->receipt ? QStringLiteral("invoice.receipt/")
                                                                                 : QStringLiteral("bill.payment/")) +
                                                      m_keepSettlement->documentID &&
                 settlementReference == r.write.match.value(QStringLiteral("reference")).toString())
            m_keepSettlement.reset();
        else if (PlazaBooksWrites::isReconciliationList(r.write.list) && reconPreview &&
                 reconPreview->bank_account_id == sent.value(QStringLiteral("bank")).toString() &&
                 reconPreview->statement_date == sent.value(QStringLiteral("date")).toString())
            reconPreview.reset();  // closed: the preview of the statement is out of date
        else if (PlazaBooksWrites::isBankImportOf(r.write, readyImportRows())) {
            // The statement's rows are in Books: the file ready to send is let go of.
            bankCSVRows.clear();
            bankCSVFilename.clear();
            // A preview taken before the import was confirmed may not count these rows, so it has
            // to be asked for again.
            reconPreview.reset();
        }
    }
    // Brings booksUncertain up to date before it is tested, so the result does not depend on which
    // of the holds' signals arrives first.
    syncHold();
    if (!booksUncertain) {
        // Clears the line only if it still shows the unclear post's message; an error that came
        // later stays. The same care applies to the write's own notice below.
        if (!m_unclearError.isEmpty() && error == m_unclearError) error.clear();
        m_unclearError.clear();
    }
    if (error == r.write.notice) error.clear();
    emit changed();
}

// Turns the parsed file into the rows a request carries. The values are set by position, so their
// order must follow the fields of PlazaBankImportRow. applyReading() compares these rows with a
// held import to tell whether it was this file.
QList<PlazaBankImportRow> NativeOwnerModel::readyImportRows() const {
    QList<PlazaBankImportRow> rows;
    rows.reserve(bankCSVRows.size());
    for (const PlazaBankCSV::Row& r : bankCSVRows) rows.append({r.date, r.description, r.amount, r.reference});
    return rows;
}

// Gives the ids of a day's entries only if one page holds them all. With a total of 120 and 50
// entries on the page the answer is none, as is a failed read; an empty list, in contrast, means
// the day really has no entries.
QCoro::Task<std::optional<QStringList>> NativeOwnerModel::entriesOfDay(QString day, QString accountID) {
    const auto page = co_await plazaSettle(booksRegister(m_api, day, day, accountID, 0));
    if (!page.value || page.value->total > page.value->entries.size()) co_return std::nullopt;
    co_return plazaIdsOf(page.value->entries);
}

// Reads what the overview does not carry, for held writes whose proof lies in a register day or a
// closed statement. After the first wait only locals are used, so it can finish when the desk is
// gone. True means no read failed, which includes having nothing to read.
QCoro::Task<bool> NativeOwnerModel::readOwnLists() {
    PlazaAPI& api = m_api;
    bool whole = true;
    QSet<QString> read;
    for (const PlazaWrite& w : PlazaBooksWrites::heldOn(api.holds(), PlazaBooksWrites::isRegisterDayList)) {
        // Several held writes can wait on the same list, and one read answers them all. Writes
        // that no list can show are skipped here.
        if (w.shows == PlazaWrite::Shows::nothing || read.contains(w.list)) continue;
        read.insert(w.list);
        // Taken anew for each request: a stamp from the start of the load would be older than this
        // read and could leave a write held that this read is able to settle.
        const quint64 stamp = api.holds().readStarted();
        const auto page = co_await plazaSettle(booksRegister(api, w.detail.value(QStringLiteral("day")).toString(),
                                                             w.detail.value(QStringLiteral("day")).toString(),
                                                             w.detail.value(QStringLiteral("account")).toString(), 0));
        // The last argument says whether the page holds the whole day. A write missing from a
        // partial page may sit on a later one, so its absence proves nothing.
        if (page.value)
            api.holds().read(w.list, stamp, PlazaBooksWrites::seenRegister(page.value->entries),
                             page.value->total <= page.value->entries.size());
        else whole = false;
    }
    for (const PlazaWrite& w : PlazaBooksWrites::heldOn(api.holds(), PlazaBooksWrites::isReconciliationList)) {
        if (read.contains(w.list)) continue;
        read.insert(w.list);
        const QString bank = w.detail.value(QStringLiteral("bank")).toString();
        const QString date = w.detail.value(QStringLiteral("date")).toString();
        const quint64 stamp = api.holds().readStarted();
        // The overview does not list closed statements: the account's preview does.
        const auto preview = co_await plazaSettle(booksReconciliation(api, bank, date));
        if (preview.value) api.holds().read(w.list, stamp, PlazaBooksWrites::seenReconciliation(*preview.value, bank, date));
        else whole = false;
    }
    co_return whole;
}

// Collects the writes that a complete read could have settled but did not. Only these are offered
// to the owner for lifting, since waiting for the same read again may not help.
void NativeOwnerModel::noteUntold(quint64 stamp) {
    const PlazaWriteHolds& holds = m_api.holds();
    QStringList untold;
    for (const QString& key : holds.heldUnder(QStringLiteral("books."))) {
        const auto h = holds.held(key);
        if (!h || h->write.key.isEmpty() || h->write.list == PlazaBooksWrites::mercuryList()) continue;
        // A read begun after the failure, and once the service can have finished, that left it held.
        if (holds.canSettle(key, stamp) && stamp >= h->settlesNoEarlierThan) untold.append(key);
    }
    // Most loads leave the list as it was; the comparison spares listeners a needless signal.
    if (untold == m_untold) return;
    m_untold = untold;
    emit changed();
}

// Names the writes by the "what" they were sent with, joined by commas. Keys no longer held are
// left out, and a general phrase stands in when none has a name.
QString NativeOwnerModel::untoldNotice() const {
    QStringList what;
    for (const QString& key : m_untold)
        if (const auto h = m_api.holds().held(key)) {
            const QString w = h->write.detail.value(QStringLiteral("what")).toString();
            if (!w.isEmpty()) what.append(w);
        }
    const QString subject = what.isEmpty() ? QStringLiteral("the last write") : what.join(QStringLiteral(", "));
    return QStringLiteral("Plaza's books do not show whether ") + subject +
           QStringLiteral(" went through. Check the ledger and the bank rows; once you know, choose I checked and post again "
                          "only what is missing.");
}

// The owner's word takes the place of a read here. Only the untold writes are lifted, so another
// held post keeps the desk paused, which is why booksUncertain is tested again before the message
// goes.
void NativeOwnerModel::liftUntold() {
    // Works on a copy and empties the member first: lifting a hold can signal back into this desk,
    // and applyReading() removes keys from m_untold, which must not happen to the list being
    // walked.
    const QStringList keys = m_untold;
    m_untold.clear();
    for (const QString& key : keys) m_api.holds().lift(key);
    syncHold();
    if (!booksUncertain) {
        if (!m_unclearError.isEmpty() && error == m_unclearError) error.clear();
        m_unclearError.clear();
    }
    emit changed();
}
