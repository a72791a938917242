// The owner's Books and Payroll desk: one model holding the desk's whole state (both tabs),
// its loads and its writes. The widget (owner_desk_view.h) draws it and forwards actions; the
// Payroll tab's pane is handed in by the composition root (NativeOwnerPayrollPane), so this
// library never links payroll's.
//
// Loads and writes are kept apart:
//   - load() is newest-wins: a load started later makes every earlier one drop its replies;
//     `loading()` is true while the newest load runs.
//   - a write takes the write lock (`writing()`) before its first suspension and keeps it
//     until its reload has finished, so no second write starts meanwhile; a load never
//     clears it.
//   - `busy()` (loading or writing) is what the controls are disabled by.
// Every write states once what it writes and how a later read recognises it (books_writes.h)
// and goes out in one flight of the API client's write holds. A Books post whose answer is lost
// (plazaMayHaveHappened: a dropped connection, a time-out, any 5xx, an unreadable reply) is held
// there: `booksUncertain` follows the posts' holds, so it outlives this desk (a desk built again
// over the same client starts held) and every further guarded post returns at once. A read of
// the books that started after the failure settles a hold only by finding the post itself (the
// receipt with the amount, day and reference sent, the entry by its lines, the row by its state);
// a refusal the service states (a 4xx with its message) holds nothing. Where no read can tell,
// the hold stays until the owner has checked ("I checked", liftUntold()).
#pragma once

#include "api/books.h"
#include "api/payroll.h"
#include "api/write_holds.h"
#include "books/books_rules.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaClock;
class QWidget;
class NativeOwnerModel;

// The Payroll tab's content for a desk model (the desk owns the widget it returns).
using NativeOwnerPayrollPane = std::function<QWidget*(NativeOwnerModel& desk, QWidget* parent)>;

class NativeOwnerModel : public QObject {
    Q_OBJECT
public:
    // Which Books form sheet is open.
    enum class BookForm { company, bill, invoice };
    // A recorded item chosen for correction.
    struct BookCorrection {
        enum class Kind { entry, bill, invoice, billPayment, receipt };
        QString id;
        Kind kind = Kind::entry;
        QString label;
        qint64 amount = 0;
        bool operator==(const BookCorrection&) const = default;
    };
    // A workspace invoice or payment offered for posting to Books.
    struct BookSourceCandidate {
        QString id;
        QString kind;  // "invoice" or "payment"
        QString label;
        qint64 amount = 0;
        std::optional<QString> documentID;
        bool operator==(const BookSourceCandidate&) const = default;
        bool needsIncomeAccount() const { return kind == QLatin1String("payment") && !documentID; }
    };

    // `startTab` "Payroll" opens on Payroll when the owner may. `clock` gives today (UTC);
    // none: the system clock.
    NativeOwnerModel(PlazaAPI& api, std::function<void()> signedOut, std::optional<QString> startTab,
                     PlazaClock* clock = nullptr, QObject* parent = nullptr);
    ~NativeOwnerModel() override;

    PlazaAPI& api() const { return m_api; }
    void callSignedOut() const;

    // ---- Access -------------------------------------------------------------------------
    bool canOpenBooks() const;
    bool canOpenPayroll() const;

    // ---- The desk's state (read freely; change through the setters or edit() + notify()) --
    QString tab = QStringLiteral("Books");
    std::optional<PlazaBooksOverview> books;
    std::optional<PlazaBooksReport> report;
    std::optional<PlazaBooksRegister> register_;
    QString registerStart, registerEnd, registerAccountID;
    QString registerAppliedStart, registerAppliedEnd, registerAppliedAccountID;
    std::optional<BookCorrection> correctingBook, pendingBookCorrection;
    QString correctionDate;
    std::optional<bool> pendingSourceLink;
    std::optional<BookSourceCandidate> reviewingSource, pendingSourcePost;
    QString sourceIncomeAccountID;
    bool showingNewAccount = false;
    QString accountCode, accountName, accountType = QStringLiteral("Expense");
    bool accountIsBank = false;
    bool showingNewParty = false;
    std::optional<PlazaBooksParty> editingParty;
    QString partyKind = QStringLiteral("Customer"), partyName, partyEmail, partyPhone, partyAddress;
    bool partyActive = true;
    bool showingManualEntry = false, pendingManualEntry = false;
    QString manualDate, manualMemo, manualAmount, manualDebitID, manualCreditID;
    // Payroll (the pane handed in reads and writes these, and runs the payroll writes).
    std::optional<PlazaPayrollOverview> payroll;
    std::optional<QString> selectedPeriod;
    std::optional<QString> pendingPayrollAction;  // "approve" or "reopen"
    std::optional<QString> pendingPayrollExportPath;
    std::optional<PlazaPayrollPerson> editingPerson;
    bool personIncluded = true;
    QString personPayType = QStringLiteral("hourly"), personRate, personHubstaffName, personStartDate;
    bool showingAdjustment = false;
    QString adjustmentPersonID, adjustmentKind = QStringLiteral("Bonus"), adjustmentAmount, adjustmentNote;
    std::optional<PlazaPayrollLine::Adjustment> removingAdjustment;
    QString payrollNotes;
    // Books forms.
    std::optional<BookForm> bookForm, pendingBookPost;
    QString bookParty, bookPartyID, bookNumber, bookMemo;
    QList<PlazaBooksLineDraft> bookLines;
    QString bookDate, bookDue;
    bool booksUncertain = false;
    // What a read after an unclear post showed ("… was recorded.", "… was not recorded …"), or
    // that a post went through.
    QString postNotice;
    // The document the last post from a form made, until the desk has shown it (the keyboard
    // then goes to its row).
    struct Posted {
        BookForm form;
        QString id;
    };
    std::optional<Posted> lastPosted;
    std::optional<PlazaBooksBankRow> bankRow, pendingBankRow, pendingBankMatchRow;
    std::optional<PlazaBooksMatchedRow> pendingBankUnmatch;
    QString bankCategoryID, bankMatchID;
    QString reconBankID, reconDate, reconBalance;
    std::optional<PlazaBooksReconciliation> reconPreview;
    bool confirmingReconciliation = false;
    QString bankCSVFilename;
    QList<PlazaBankCSV::Row> bankCSVRows;
    // The statement file being read (empty when none): the reading runs on a worker thread.
    QString bankFileReading;
    bool confirmingBankImport = false;
    QString bankImportNotice;
    // Why the last statement file chosen was refused (empty once one is read).
    QString bankFileRefusal;
    std::optional<PlazaBooksBill> settlingBill, pendingBillPayment;
    std::optional<PlazaBooksInvoice> settlingInvoice, pendingInvoiceReceipt;
    QString settlementAmount, settlementDate, settlementReference, settlementAccountID;
    QString error;

    bool loading() const { return m_loading; }
    bool writing() const { return m_writing; }
    bool busy() const { return m_loading || m_writing; }
    // Raised whenever `books` is replaced (list views rebuild only then).
    quint64 booksRevision() const { return m_booksRevision; }
    quint64 registerRevision() const { return m_registerRevision; }
    // Tells the views that fields changed (after editing fields directly).
    void notify() { emit changed(); }

    // ---- Derived ------------------------------------------------------------------------
    // The day every sheet opens with: the service's day when the books have read it (one
    // today for the money screens), else the UTC day.
    QString today() const;
    const QList<PlazaBooksAccount>& accounts() const;
    const PlazaBooksAccount* account(const QString& id) const;
    QList<PlazaBooksAccount> bankAccounts() const;
    QList<PlazaBooksAccount> receiptAccounts() const;  // bank accounts and code "1010"
    QList<PlazaBooksAccount> accountsOfType(const QString& type) const;
    QList<PlazaBooksBill> openBills() const;
    QList<PlazaBooksInvoice> openInvoices() const;
    // The page's lists that grow with the books show their first rows, and "Show more" adds
    // more: how many rows the list of that card title shows now (kept across reloads; a new desk
    // starts again at kListWindow), and showMore() adds kListStep.
    static constexpr int kListWindow = 25;
    static constexpr int kListStep = 100;
    int listWindow(const QString& card) const { return m_listWindows.value(card, kListWindow); }
    void showMore(const QString& card);
    // The stored lines of one document in ascending position (grouped once per overview).
    QList<PlazaBooksDocumentLine> recordedBookLines(const QString& kind, const QString& id) const;
    std::optional<PlazaBooksDocumentDraft> validatedBookLines(BookForm form) const;
    QList<PlazaBooksParty> savedParties(BookForm form) const;
    QList<PlazaBooksBankMatch> matchesFor(const PlazaBooksBankRow& row) const;
    QString accountNameOf(const QString& id, const QString& fallback) const;

    // Enabling rules of the sheets' main buttons and the page's buttons.
    bool canPrepareDocument() const;  // "New bill" / "New invoice"
    bool canReviewBook(BookForm form) const;
    bool canReviewSettlement(qint64 remaining, const QList<PlazaBooksAccount>& offered) const;
    bool canReviewManualEntry() const;
    bool canOpenManualEntry() const;
    bool canReviewCorrection() const;
    bool canReviewSource(const BookSourceCandidate& c) const;
    bool canCreateAccount() const;
    bool canSaveParty() const;
    bool canApplyRegister() const;
    bool canLoadMoreRegister() const;
    bool canPreviewReconciliation() const;
    bool closable() const;
    bool hasCompany() const { return books && !books->company.isEmpty(); }
    // The entries another entry reverses (their "Reverse entry" is not offered).
    const QSet<QString>& reversedEntries() const { return m_reversed; }

    // Why a greyed control is greyed, in a line the owner can act on (empty when it is not).
    QString postBlockedReason(bool needsCompany = false) const;
    QString bankRowReason(const PlazaBooksBankRow& row) const;
    QString manualEntryReason() const;
    QString bookFormReason(BookForm form) const;
    QString settlementReason(qint64 remaining, const QList<PlazaBooksAccount>& offered) const;
    // The reading of a typed amount, for the line under its field (empty when it reads).
    static QString amountProblem(const QString& typed, bool allowZero = false, bool allowSign = false);

    // The prefix of every post's hold in the API client's write holds (any hold under it makes
    // the books uncertain), and the hold of a new contact whose result is unclear.
    static QString postHoldKey();
    static QString contactHoldKey();
    bool contactHeld() const;
    // The notice of an import into the chosen bank account whose answer was lost and that no
    // read has told about yet (empty when none is held): no import goes there meanwhile.
    QString importHeldNotice() const;
    // The held writes a read of the books could not tell about (a bank row that left both of its
    // lists, an entry whose day could not be read before it was sent), and what the owner is
    // asked to check; liftUntold() lets them go once the owner has looked ("I checked").
    const QStringList& untoldHolds() const { return m_untold; }
    QString untoldNotice() const;
    void liftUntold();

    // Confirmation messages.
    QString bookPostMessage() const;
    QString manualEntryMessage() const;
    QString settlementMessage(bool receipt) const;
    QString correctionMessage() const;
    QString sourceLinkMessage() const;
    QString sourcePostMessage() const;
    QString bankRowMessage() const;
    QString bankMatchMessage() const;
    QString bankUnmatchMessage() const;
    QString reconciliationMessage() const;
    QString bankImportMessage() const;
    QString bankReadyLine() const;
    QString chosenBankName(const QString& fallback) const;

    // ---- Tab and load -------------------------------------------------------------------
    // Chooses the start tab once and loads it.
    void start();
    void setTab(const QString& tab);
    // Loads the open tab (newest wins).
    QCoro::Task<void> load();
    // Starts load() without awaiting it.
    void reload();

    // ---- Preparing sheets ---------------------------------------------------------------
    void prepareBook(BookForm form);
    void addBookLine();
    void removeBookLine(const QString& lineID);
    void chooseSavedParty(const QString& partyID);
    void typeBookParty(const QString& name);
    void reviewBook();
    void prepareBillPayment(const PlazaBooksBill& bill);
    void prepareInvoiceReceipt(const PlazaBooksInvoice& invoice);
    void reviewSettlement();
    void prepareManualEntry();
    void prepareBookCorrection(const BookCorrection& correction);
    void prepareSourceReview(const BookSourceCandidate& candidate);
    void prepareNewAccount();
    void setAccountType(const QString& type);
    void prepareNewParty();
    void prepareEditParty(const PlazaBooksParty& party);
    void prepareBankRow(const PlazaBooksBankRow& row);
    // Reads and parses a chosen statement file on a worker thread (at most one byte past the
    // limit is read); `bankFileReading` names it meanwhile. A later choice replaces it.
    QCoro::Task<void> chooseBankFile(QString path);
    // Parses a statement file's bytes here and now (previews and tests).
    void takeBankFile(const QString& fileName, const QByteArray& bytes);
    // "Review import": the confirmation names the rows ready now for the chosen account, and
    // acts only while those are still the ones ready (reviewedImportChanged()).
    void reviewBankImport();
    bool reviewedImportChanged() const;

    // ---- Writes (each guarded; none throws) ---------------------------------------------
    QCoro::Task<void> submitBook(BookForm form);
    QCoro::Task<void> recordBillPayment(PlazaBooksBill bill);
    QCoro::Task<void> recordInvoiceReceipt(PlazaBooksInvoice invoice);
    QCoro::Task<void> postManualEntry();
    QCoro::Task<void> postBookCorrection(BookCorrection correction);
    QCoro::Task<void> setSourceLinked(bool enabled);
    QCoro::Task<void> postSource(BookSourceCandidate source);
    QCoro::Task<void> createBooksAccount();
    QCoro::Task<void> saveParty(std::optional<QString> id);
    QCoro::Task<void> loadRegister(bool reset);
    QCoro::Task<void> importBankCSV();
    QCoro::Task<void> categorizeBankRow(PlazaBooksBankRow row);
    QCoro::Task<void> matchBankRow(PlazaBooksBankRow row);
    QCoro::Task<void> unmatchBankRow(PlazaBooksMatchedRow row);
    QCoro::Task<void> previewReconciliation();
    QCoro::Task<void> closeReconciliation();

    // Shows an overview as a load would (benchmarks and previews; a load replaces it).
    void applyOverview(PlazaBooksOverview overview);
    // Appends the next register page as "Load more entries" does.
    void appendRegisterPage(PlazaBooksRegister page);

    // Starts a write without awaiting it (buttons and confirmations).
    void run(QCoro::Task<void>&& task);
    // The desk's write lock, for writes hosted elsewhere (the Payroll pane's): lockWrite() takes
    // it and says false when another write holds it; unlockWrite() gives it back.
    bool lockWrite();
    void unlockWrite();

signals:
    void changed();
    // The open tab changed ("Books" or "Payroll").
    void tabChanged(const QString& tab);

    // A payroll overview arrived from the desk's load (applied or not: a newer load may have
    // replaced it); `stamp` is PlazaWriteHolds::readStarted() taken before it was asked for.
    void payrollRead(const PlazaPayrollOverview& overview, quint64 stamp);

private:
    // Holds the write lock for one write; released when the write's coroutine ends (unless the
    // model is gone by then).
    struct WriteLock {
        QPointer<NativeOwnerModel> model;
        bool held = false;
        explicit WriteLock(NativeOwnerModel* m) : model(m), held(m->lockWrite()) {}
        ~WriteLock() {
            if (held && model) model->unlockWrite();
        }
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;
    };
    QCoro::Task<void> loadBooks(quint64 generation);
    QCoro::Task<void> loadPayroll(quint64 generation);
    bool current(quint64 generation) const { return generation == m_loadGeneration; }
    // A write the holds do not let go out now (on its way from another desk, held or done): why.
    void refuse(const QString& why);
    // The failure of a read or of a write that holds nothing: signed out, or the error text.
    void failed(const std::exception_ptr& error, const QString& advice);
    // What a post's landing leaves: a refusal shows the service's message; an unclear result
    // gets `advice` and starts the load that can tell whether it happened.
    void posted(PlazaWriteFlight::Landing landing, const std::exception_ptr& error, const QString& advice);
    // The same for a write that is no post (its notice is the error line while it is held).
    void saved(PlazaWriteFlight::Landing landing, const std::exception_ptr& error, const PlazaWrite& write);
    // A read (this desk's or another screen's) told whether a held Books write happened.
    void applyReading(const PlazaWriteReading& reading);
    // The lists a held write is shown in that the overview does not hold: a day of the register,
    // a statement's preview. Each is read on its own; false when one of the reads failed.
    QCoro::Task<bool> readOwnLists();
    // The ids of one day's register entries (for one account, or all) as a write is sent; none
    // when the day cannot be read whole.
    QCoro::Task<std::optional<QStringList>> entriesOfDay(QString day, QString accountID);
    // The statement rows ready to send, as the import sends them.
    QList<PlazaBankImportRow> readyImportRows() const;
    // Notes the held writes a read that started at `stamp` could have told about and did not.
    void noteUntold(quint64 stamp);
    void syncHold();
    // Notes which entries the loaded register shows reversed.
    void noteReversals();
    // A failed load: signed out, or the error text.
    void loadFailed(const std::exception_ptr& error);
    void setBooks(std::optional<PlazaBooksOverview> overview);
    void openTab();

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    std::optional<QString> m_startTab;
    PlazaClock* m_clock;
    bool m_started = false;
    bool m_loading = false;
    bool m_writing = false;
    quint64 m_loadGeneration = 0;
    quint64 m_booksRevision = 0;
    quint64 m_registerRevision = 0;
    // Grouped when first asked for (most overviews are shown without a document opened).
    mutable QHash<QString, QList<PlazaBooksDocumentLine>> m_linesByDocument;
    mutable bool m_linesGrouped = false;
    QHash<QString, int> m_listWindows;
    QSet<QString> m_reversed;
    std::optional<QString> m_serviceDay;
    // The unclear post's own message, shown again after the load it starts (a load clears the
    // error line) while the hold stands.
    QString m_unclearError;
    QStringList m_untold;
    quint64 m_bankFileGeneration = 0;
    // What the import confirmation named: the account and the rows.
    QString m_reviewedImportBank;
    QList<PlazaBankCSV::Row> m_reviewedImportRows;
    // A bill, invoice or journal entry that was refused or not recorded keeps its typed form for
    // the next opening (a recorded one does not).
    std::optional<BookForm> m_keepBookForm;
    bool m_keepManualEntry = false;
    // A payment or receipt pressed and not recorded (refused, held, unclear) keeps its typed sheet
    // for the next opening of the same document's: the bill's id or the invoice's.
    struct KeptSettlement {
        bool receipt = false;
        QString documentID;
        bool operator==(const KeptSettlement&) const = default;
    };
    std::optional<KeptSettlement> m_keepSettlement;
    bool keepsSettlement(bool receipt, const QString& documentID);
    QStringList settlementTyping() const;
    // The preview of a statement whose close is unclear: shown again once a read tells it was not
    // closed.
    std::optional<PlazaBooksReconciliation> m_heldPreview;
    // A failed account or contact save keeps its typed form for the next opening (a press refused
    // while an earlier one is held, or on its way, too).
    bool m_keepAccountForm = false;
    std::optional<std::optional<QString>> m_keepPartyForm;  // the contact id (none: a new one)
};
