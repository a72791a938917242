// The books' writes in the table of every write: the owner's desk and the invoice sheet.
//
// Each desk drive presses the way the owner does: the sheet opened (a kept form opens again as
// it was typed, a new one opens empty), reviewed, then the confirmation's button; a press after
// the write went through therefore finds nothing more to send.
#include "every_write.h"

#include "books/home/books_home_model.h"
#include "books/invoice_sheet.h"
#include "books/owner_desk_model.h"
#include "platform/fake_seams.h"

#include <QJsonArray>
#include <QUrl>

// Named: the table's files are compiled together in one unity batch.
namespace every_write_books {
namespace {

using BookForm = NativeOwnerModel::BookForm;

// The sandbox's books file.
struct SandboxBooks {
    PlazaTestClient& client;
    QJsonObject books() const { return client.sandbox->data.value("books").toObject(); }
    QJsonArray list(const char* name) const { return books().value(QLatin1String(name)).toArray(); }
    int count(const char* name) const { return int(list(name).size()); }
    void add(const char* name, const QJsonObject& record) {
        QJsonObject b = books();
        QJsonArray l = b.value(QLatin1String(name)).toArray();
        l.append(record);
        b.insert(QLatin1String(name), l);
        client.sandbox->data.insert("books", b);
    }
    // Adds a record a drive sets up unless it is there (a second drive built on the same client).
    void addOnce(const char* name, const QJsonObject& record) {
        for (const QJsonValue& r : list(name))
            if (r.toObject().value("id") == record.value("id")) return;
        add(name, record);
    }
};

// The owner's Books desk, signed in as the owner, its books loaded.
class DeskDrive : public PlazaWriteDriveBase {
public:
    DeskDrive(PlazaTestClient& c, QString done) : client(c), sandbox{c}, doneText(std::move(done)) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<NativeOwnerModel>(client.api, [] {}, std::nullopt, &clock);
        QObject::connect(model.get(), &NativeOwnerModel::changed, [this] { sawDone(model->postNotice == doneText); });
    }
    QByteArray method() const override { return "POST"; }
    bool quiet() override { return ran() && !model->busy(); }
    void reload() override { run(model->load()); }
    bool saysDone() override { return saidDone() || model->postNotice == doneText; }
    void loadDesk() { runTask(model->load()); }
    // A press of the confirmation's button: the pending value goes to the write and is cleared.
    template <class T, class Write> void confirm(std::optional<T>& pending, Write write) {
        if (!pending) return;
        const T value = *pending;
        pending.reset();
        run(write(value));
    }

    PlazaTestClient& client;
    SandboxBooks sandbox;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)};
    std::unique_ptr<NativeOwnerModel> model;
    QString doneText;
};

// A vendor bill or a customer invoice, typed on the desk.
class DocumentDrive : public DeskDrive {
public:
    DocumentDrive(PlazaTestClient& c, BookForm form, QString party, QString number)
        : DeskDrive(c, (form == BookForm::bill ? QStringLiteral("Bill ") : QStringLiteral("Invoice ")) + number + QStringLiteral(" for ") +
                           party +
                           (form == BookForm::bill ? QStringLiteral(" was recorded; only Plaza's answer was lost.")
                                                   : QStringLiteral(" was created; only Plaza's answer was lost."))),
          form(form), party(std::move(party)), number(std::move(number)) {}
    QByteArray path() const override { return form == BookForm::bill ? "/api/accounting/bills" : "/api/accounting/customer-invoices"; }
    const char* collection() const { return form == BookForm::bill ? "bills" : "customer_invoices"; }
    void prepare() override {
        loadDesk();
        model->prepareBook(form);
        model->bookParty = party;
        model->bookNumber = number;
        model->bookLines[0].description = QStringLiteral("Monthly care");
        model->bookLines[0].unitPriceUSD = QStringLiteral("10.00");
    }
    void press() override {
        if (!model->bookForm) model->prepareBook(form);
        model->reviewBook();
        confirm(model->pendingBookPost, [this](BookForm f) { return model->submitBook(f); });
    }
    int records() override { return sandbox.count(collection()); }
    void addOlderTwin() override {
        const bool bill = form == BookForm::bill;
        sandbox.add(collection(), QJsonObject{{"id", "doc-older"}, {bill ? "vendor" : "customer", party},
                                              {bill ? "bill_number" : "invoice_number", number},
                                              {bill ? "due_date" : "due_on", "2026-12-31"}, {"amount", 1000},
                                              {"remaining", 1000}, {"status", "Open"}});
    }
    bool keptTyping() override {
        return model->bookParty == party && model->bookNumber == number && model->bookLines.size() == 1 &&
               model->bookLines[0].unitPriceUSD == QLatin1String("10.00");
    }
    BookForm form;
    QString party, number;
};

class BillDrive : public DocumentDrive {
public:
    explicit BillDrive(PlazaTestClient& c) : DocumentDrive(c, BookForm::bill, QStringLiteral("Figma"), QStringLiteral("F-9100")) {}
};

class DeskInvoiceDrive : public DocumentDrive {
public:
    explicit DeskInvoiceDrive(PlazaTestClient& c)
        : DocumentDrive(c, BookForm::invoice, QStringLiteral("Northwind Dental"), QStringLiteral("1090")) {}
};

// A payment of part of bill b/1 (Figma) or a receipt of part of invoice ci&1 (Northwind Dental).
class SettlementDrive : public DeskDrive {
public:
    SettlementDrive(PlazaTestClient& c, bool receipt)
        : DeskDrive(c, receipt ? QStringLiteral("The receipt of $100.00 from Northwind Dental was recorded; only Plaza's answer was lost.")
                               : QStringLiteral("The payment of $100.00 to Figma was recorded; only Plaza's answer was lost.")),
          receipt(receipt) {}
    QByteArray path() const override {
        return receipt ? "/api/accounting/customer-invoices/ci%261/receipts" : "/api/accounting/bills/b%2F1/payments";
    }
    const char* collection() const { return receipt ? "customer_receipts" : "bill_payments"; }
    QString reference() const { return receipt ? QStringLiteral("DEP 9100") : QStringLiteral("ACH 9100"); }
    // Opens the settlement sheet of the document, as its row's button does (none once it is paid).
    void open() {
        if (receipt) {
            for (const PlazaBooksInvoice& i : model->openInvoices())
                if (i.id == QLatin1String("ci&1")) model->prepareInvoiceReceipt(i);
        } else {
            for (const PlazaBooksBill& b : model->openBills())
                if (b.id == QLatin1String("b/1")) model->prepareBillPayment(b);
        }
    }
    void prepare() override {
        loadDesk();
        open();
        model->settlementAmount = QStringLiteral("100.00");
        model->settlementReference = reference();
    }
    void press() override {
        if (!model->settlingBill && !model->settlingInvoice) open();
        model->reviewSettlement();
        confirm(model->pendingBillPayment, [this](const PlazaBooksBill& b) { return model->recordBillPayment(b); });
        confirm(model->pendingInvoiceReceipt, [this](const PlazaBooksInvoice& i) { return model->recordInvoiceReceipt(i); });
    }
    int records() override { return sandbox.count(collection()); }
    void addOlderTwin() override {
        sandbox.add(collection(), receipt ? QJsonObject{{"id", "cr-older"}, {"invoice_id", "ci&1"}, {"received_on", "2026-12-16"},
                                                        {"amount", 10000}, {"deposit_account_id", "a1000"}, {"reference", reference()}}
                                          : QJsonObject{{"id", "bp-older"}, {"bill_id", "b/1"}, {"paid_on", "2026-12-16"},
                                                        {"amount", 10000}, {"bank_account_id", "a1000"}, {"reference", reference()}});
    }
    bool keptTyping() override {
        return model->settlementAmount == QLatin1String("100.00") && model->settlementReference == reference() &&
               model->settlementDate == QLatin1String("2026-12-16") && model->settlementAccountID == QLatin1String("a1000");
    }
    bool receipt;
};

class BillPaymentDrive : public SettlementDrive {
public:
    explicit BillPaymentDrive(PlazaTestClient& c) : SettlementDrive(c, false) {}
};

class ReceiptDrive : public SettlementDrive {
public:
    explicit ReceiptDrive(PlazaTestClient& c) : SettlementDrive(c, true) {}
};

// A balanced entry: $250.00 from the owner into checking.
class ManualEntryDrive : public DeskDrive {
public:
    explicit ManualEntryDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The journal entry \u201COwner loan\u201D was recorded; only Plaza's answer was lost.")) {}
    QByteArray path() const override { return "/api/accounting/entries"; }
    void prepare() override {
        loadDesk();
        model->prepareManualEntry();
        model->manualDate = QStringLiteral("2026-12-16");
        model->manualMemo = QStringLiteral("Owner loan");
        model->manualAmount = QStringLiteral("250.00");
        model->manualDebitID = QStringLiteral("a1000");
        model->manualCreditID = QStringLiteral("a3000");
    }
    void press() override {
        if (!model->showingManualEntry) model->prepareManualEntry();
        if (model->showingManualEntry && model->canReviewManualEntry()) {
            model->showingManualEntry = false;
            model->pendingManualEntry = true;
        }
        if (!model->pendingManualEntry) return;
        model->pendingManualEntry = false;
        run(model->postManualEntry());
    }
    int records() override {
        int n = 0;
        for (const QJsonValue& e : sandbox.list("journal")) n += e.toObject().value("memo").toString() == QLatin1String("Owner loan");
        return n;
    }
    void addOlderTwin() override {
        sandbox.add("journal", QJsonObject{{"id", "j-older"}, {"entry_date", "2026-12-16"}, {"memo", "Owner loan"},
                                           {"lines", QJsonArray{QJsonObject{{"account_id", "a1000"}, {"debit", 25000}, {"credit", 0}},
                                                                QJsonObject{{"account_id", "a3000"}, {"debit", 0}, {"credit", 25000}}}}});
    }
    bool keptTyping() override {
        return model->manualMemo == QLatin1String("Owner loan") && model->manualAmount == QLatin1String("250.00") &&
               model->manualDebitID == QLatin1String("a1000") && model->manualCreditID == QLatin1String("a3000");
    }
};

// The Mercury row "FIGMA INC" posted to Software.
class BankRowPostDrive : public DeskDrive {
public:
    explicit BankRowPostDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The posting of FIGMA INC was recorded; only Plaza's answer was lost.")) {}
    QByteArray path() const override { return "/api/accounting/bank-rows/br%2F1/post"; }
    // Opens the row's sheet, as its button does (none once the row left the unmatched rows).
    void open() {
        if (model->books)
            for (const PlazaBooksBankRow& r : model->books->bank_rows)
                if (r.id == QLatin1String("br/1")) model->prepareBankRow(r);
    }
    void prepare() override {
        loadDesk();
        open();
    }
    void press() override {
        if (!model->bankRow) open();
        if (model->bankRow && !model->busy() && !model->bankCategoryID.isEmpty() && model->bankRow->canPost()) {
            model->pendingBankRow = model->bankRow;
            model->bankRow.reset();
        }
        confirm(model->pendingBankRow, [this](const PlazaBooksBankRow& r) { return model->categorizeBankRow(r); });
    }
    int records() override {
        int n = 0;
        for (const QJsonValue& r : sandbox.list("bank_matched"))
            n += r.toObject().value("source_type").toString() == QLatin1String("bank");
        return n;
    }
    void addOlderTwin() override {
        sandbox.add("bank_matched", QJsonObject{{"id", "br-older"}, {"bank_account_id", "a1000"}, {"row_date", "2026-11-14"},
                                                {"description", "FIGMA INC"}, {"amount", -45000}, {"source_type", "bank"},
                                                {"entry_id", "j-adobe"}});
    }
    bool keptTyping() override { return model->bankCategoryID == QLatin1String("a6000"); }
};

// A new vendor contact.
class ContactDrive : public DeskDrive {
public:
    explicit ContactDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The contact Northwind Print was saved; only Plaza's answer was lost.")) {}
    QByteArray path() const override { return "/api/accounting/parties"; }
    void prepare() override {
        loadDesk();
        model->prepareNewParty();
        model->partyKind = QStringLiteral("Vendor");
        model->partyName = QStringLiteral("Northwind Print");
        model->partyEmail = QStringLiteral("ap@northwind.example");
    }
    void press() override {
        if (!model->showingNewParty) model->prepareNewParty();
        if (!model->canSaveParty()) return;
        model->showingNewParty = false;
        run(model->saveParty(std::nullopt));
    }
    int records() override { return sandbox.count("parties"); }
    void addOlderTwin() override {
        sandbox.add("parties", QJsonObject{{"id", "p-older"}, {"kind", "Vendor"}, {"name", "Northwind Print"},
                                           {"email", "ap@northwind.example"}, {"phone", ""}, {"address", ""}, {"active", 1}});
    }
    bool keptTyping() override {
        return model->partyName == QLatin1String("Northwind Print") && model->partyEmail == QLatin1String("ap@northwind.example");
    }
};

// ---- Corrections, workspace records posted to Books, new accounts ------------------------------

// A correction of a recorded item, pressed as the owner does: the row's "Void" (or the register's
// "Reverse entry") opens the sheet, the owner types the day, "Review correction", then "Post
// correction". A row offers its button only while the record can still be corrected, so a press
// after the correction went through finds nothing to send.
class CorrectionDrive : public DeskDrive {
public:
    using Correction = NativeOwnerModel::BookCorrection;
    using Kind = Correction::Kind;
    CorrectionDrive(PlazaTestClient& c, Kind kind, QString id, QString label)
        : DeskDrive(c, QStringLiteral("The correction of ") + label + QStringLiteral(" was recorded; only Plaza's answer was lost.")),
          kind(kind), id(std::move(id)), label(std::move(label)) {}
    QByteArray path() const override {
        const QByteArray piece = QUrl::toPercentEncoding(id);
        switch (kind) {
        case Kind::entry: return "/api/accounting/entries/" + piece + "/reverse";
        case Kind::bill: return "/api/accounting/bills/" + piece + "/void";
        case Kind::invoice: return "/api/accounting/customer-invoices/" + piece + "/void";
        case Kind::billPayment: return "/api/accounting/bill-payments/" + piece + "/void";
        case Kind::receipt: return "/api/accounting/customer-receipts/" + piece + "/void";
        }
        return {};
    }
    // The correction the record's row offers now, if it offers one.
    std::optional<Correction> offered() const {
        if (!model->books) return std::nullopt;
        const PlazaBooksOverview& b = *model->books;
        switch (kind) {
        case Kind::entry:
            if (model->register_)
                for (const PlazaBooksRegisterEntry& e : model->register_->entries)
                    if (e.id == id && !e.reverses_id && !model->reversedEntries().contains(e.id))
                        return Correction{e.id, kind, e.memo, e.amount};
            break;
        case Kind::bill:
            for (const PlazaBooksBill& d : b.bills)
                if (d.id == id && d.canVoid()) return Correction{d.id, kind, QStringLiteral("Bill ") + d.bill_number.value_or(QString()), d.amount};
            break;
        case Kind::invoice:
            for (const PlazaBooksInvoice& d : b.customer_invoices)
                if (d.id == id && d.canVoid())
                    return Correction{d.id, kind, QStringLiteral("Invoice ") + d.invoice_number.value_or(QString()), d.amount};
            break;
        case Kind::billPayment:
            for (const PlazaBooksBillPayment& p : b.bill_payments.value_or(QList<PlazaBooksBillPayment>{}))
                if (p.id == id && !p.isVoided()) return Correction{p.id, kind, QStringLiteral("Payment ") + p.reference, p.amount};
            break;
        case Kind::receipt:
            for (const PlazaBooksCustomerReceipt& r : b.customer_receipts.value_or(QList<PlazaBooksCustomerReceipt>{}))
                if (r.id == id && !r.isVoided()) return Correction{r.id, kind, QStringLiteral("Receipt ") + r.reference, r.amount};
            break;
        }
        return std::nullopt;
    }
    void open() {
        if (const auto c = offered()) {
            model->prepareBookCorrection(*c);
            model->correctionDate = day;
        }
    }
    void prepare() override {
        loadDesk();
        open();
    }
    void press() override {
        if (!model->correctingBook) open();
        if (model->correctingBook && model->canReviewCorrection()) {
            model->pendingBookCorrection = model->correctingBook;
            model->correctingBook.reset();
        }
        confirm(model->pendingBookCorrection, [this](const Correction& c) { return model->postBookCorrection(c); });
    }
    // The entries that correct the record: a reversal names the entry it reverses; a void's
    // entry names the record voided.
    int records() override {
        int n = 0;
        for (const QJsonValue& v : sandbox.list("journal")) {
            const QJsonObject e = v.toObject();
            n += kind == Kind::entry ? e.value("reverses_id").toString() == id
                                     : e.value("source_type").toString() == QLatin1String("void") && e.value("source_id").toString() == id;
        }
        return n;
    }
    bool keptTyping() override { return model->correctionDate == day; }

    Kind kind;
    QString id, label;
    const QString day = QStringLiteral("2026-12-15");  // the day typed in the sheet (today is the 16th)
};

// "Google Workspace" (j261, 2026-12-08) reversed. Its older twin is the same memo's entry of another
// day, already reversed on the correction's day: a reversal alike in every field but the entry it
// reverses.
class ReversalDrive : public CorrectionDrive {
public:
    explicit ReversalDrive(PlazaTestClient& c) : CorrectionDrive(c, Kind::entry, QStringLiteral("j261"), QStringLiteral("Google Workspace")) {}
    void addOlderTwin() override {
        const QJsonArray lines{QJsonObject{{"account_id", "a6000"}, {"debit", 7200}, {"credit", 0}},
                               QJsonObject{{"account_id", "a1000"}, {"debit", 0}, {"credit", 7200}}};
        const QJsonArray reversed{QJsonObject{{"account_id", "a6000"}, {"debit", 0}, {"credit", 7200}},
                                  QJsonObject{{"account_id", "a1000"}, {"debit", 7200}, {"credit", 0}}};
        sandbox.add("journal", QJsonObject{{"id", "j-gw-older"}, {"entry_date", "2026-12-01"}, {"memo", "Google Workspace"}, {"lines", lines}});
        sandbox.add("journal", QJsonObject{{"id", "j-gw-older-reversal"}, {"entry_date", day}, {"memo", "Reversal: Google Workspace"},
                                           {"lines", reversed}, {"source_type", "reversal"}, {"source_id", "j-gw-older"},
                                           {"reverses_id", "j-gw-older"}});
    }
};

// A void of bill b/1, invoice ci&1, payment bp1 or receipt cr/1. Its older twin is a record alike
// in every field but its id, voided before.
class BillVoidDrive : public CorrectionDrive {
public:
    explicit BillVoidDrive(PlazaTestClient& c) : CorrectionDrive(c, Kind::bill, QStringLiteral("b/1"), QStringLiteral("Bill F-2201")) {}
    void addOlderTwin() override {
        sandbox.add("bills", QJsonObject{{"id", "b-older"}, {"vendor", "Figma"}, {"bill_number", "F-2201"}, {"bill_date", "2026-12-01"},
                                         {"due_date", "2026-12-20"}, {"amount", 45000}, {"remaining", 45000}, {"status", "Voided"}});
    }
};

class InvoiceVoidDrive : public CorrectionDrive {
public:
    explicit InvoiceVoidDrive(PlazaTestClient& c) : CorrectionDrive(c, Kind::invoice, QStringLiteral("ci&1"), QStringLiteral("Invoice 1042")) {}
    void addOlderTwin() override {
        sandbox.add("customer_invoices",
                    QJsonObject{{"id", "ci-older"}, {"customer", "Northwind Dental"}, {"invoice_number", "1042"}, {"issued_on", "2026-12-02"},
                                {"due_on", "2026-12-31"}, {"amount", 480000}, {"remaining", 480000}, {"status", "Voided"}});
    }
};

class BillPaymentVoidDrive : public CorrectionDrive {
public:
    explicit BillPaymentVoidDrive(PlazaTestClient& c)
        : CorrectionDrive(c, Kind::billPayment, QStringLiteral("bp1"), QStringLiteral("Payment ACH 7781")) {}
    void addOlderTwin() override {
        sandbox.add("bill_payments", QJsonObject{{"id", "bp-older"}, {"bill_id", "b2"}, {"paid_on", "2026-12-06"}, {"amount", 200000},
                                                 {"bank_account_id", "a1000"}, {"reference", "ACH 7781"}, {"voided_entry_id", "j-older-void"}});
    }
};

class ReceiptVoidDrive : public CorrectionDrive {
public:
    explicit ReceiptVoidDrive(PlazaTestClient& c)
        : CorrectionDrive(c, Kind::receipt, QStringLiteral("cr/1"), QStringLiteral("Receipt Check 3310")) {}
    void addOlderTwin() override {
        sandbox.add("customer_receipts",
                    QJsonObject{{"id", "cr-older"}, {"invoice_id", "ci2"}, {"received_on", "2026-12-10"}, {"amount", 200000},
                                {"deposit_account_id", "a1000"}, {"reference", "Check 3310"}, {"voided_entry_id", "j-older-void"}});
    }
};

// The workspace payment wp&2 (no invoice of its own) posted to Consulting Services, with Plaza
// activity connected. Its review row leaves once it is in Books, so a press after it went through
// finds nothing to review. Its older twin is a workspace payment alike in every field but its id.
class SourcePostDrive : public DeskDrive {
public:
    explicit SourcePostDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The posting of ") + reference + QStringLiteral(" was recorded; only Plaza's answer was lost.")) {
        QJsonObject b = sandbox.books();
        b.insert("source_linked", true);
        client.sandbox->data.insert("books", b);
    }
    QByteArray path() const override { return "/api/accounting/source-post"; }
    void open() {
        if (!model->books || !model->books->source_review) return;
        for (const PlazaBooksSourcePayment& p : model->books->source_review->payments)
            if (p.id == QLatin1String("wp&2")) {
                model->prepareSourceReview({p.id, QStringLiteral("payment"), p.reference, p.amount, p.document_id});
                model->sourceIncomeAccountID = QStringLiteral("a4200");
            }
    }
    void prepare() override {
        loadDesk();
        open();
    }
    void press() override {
        if (!model->reviewingSource) open();
        if (model->reviewingSource && model->canReviewSource(*model->reviewingSource)) {
            model->pendingSourcePost = model->reviewingSource;
            model->reviewingSource.reset();
        }
        confirm(model->pendingSourcePost, [this](const NativeOwnerModel::BookSourceCandidate& s) { return model->postSource(s); });
    }
    int records() override {
        int n = 0;
        for (const QJsonValue& v : sandbox.list("journal"))
            n += v.toObject().value("source_type").toString() == QLatin1String("payment") &&
                 v.toObject().value("source_id").toString() == QLatin1String("wp&2");
        return n;
    }
    void addOlderTwin() override {
        QJsonObject b = sandbox.books();
        QJsonObject review = b.value("source_review").toObject();
        QJsonArray payments = review.value("payments").toArray();
        payments.prepend(QJsonObject{{"id", "wp-older"}, {"amount", 65000}, {"reference", reference}, {"status", "Paid"}, {"date", "2026-12-13"}});
        review.insert("payments", payments);
        b.insert("source_review", review);
        client.sandbox->data.insert("books", b);
    }
    bool keptTyping() override { return model->sourceIncomeAccountID == QLatin1String("a4200"); }

    static inline const QString reference = QStringLiteral("Card payment \u2014 Riverbend HVAC");
};

// A new expense account 6300 Hosting. Its older twin is an account of the same code, name and
// type already in the chart.
class AccountDrive : public DeskDrive {
public:
    explicit AccountDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The account 6300 Hosting was created; only Plaza's answer was lost.")) {}
    QByteArray path() const override { return "/api/accounting/accounts"; }
    void prepare() override {
        loadDesk();
        model->prepareNewAccount();
        model->accountCode = QStringLiteral("6300");
        model->accountName = QStringLiteral("Hosting");
        model->setAccountType(QStringLiteral("Expense"));
    }
    void press() override {
        if (!model->showingNewAccount) model->prepareNewAccount();
        if (!model->canCreateAccount()) return;
        model->showingNewAccount = false;
        run(model->createBooksAccount());
    }
    int records() override {
        int n = 0;
        for (const QJsonValue& a : sandbox.list("accounts")) n += a.toObject().value("code").toString() == QLatin1String("6300");
        return n;
    }
    void addOlderTwin() override {
        sandbox.add("accounts", QJsonObject{{"id", "a-older"}, {"code", "6300"}, {"name", "Hosting"}, {"type", "Expense"}, {"bank", 0}});
    }
    bool keptTyping() override {
        return model->accountCode == QLatin1String("6300") && model->accountName == QLatin1String("Hosting") &&
               model->accountType == QLatin1String("Expense");
    }
};

// The invoice sheet of the Documents home, which closes the sheet once it is told the invoice
// was created (answered, or found by a read after a lost answer).
class InvoiceSheetDrive : public PlazaWriteDriveBase {
public:
    explicit InvoiceSheetDrive(PlazaTestClient& c) : client(c), sandbox{c} {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaInvoiceSheetModel>(client.api, [this](QString) { closed = true; }, [] {});
        QObject::connect(model.get(), &PlazaInvoiceSheetModel::changed, [this] { sawDone(model->notice() == doneText); });
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/accounting/customer-invoices"; }
    bool quiet() override { return ran() && !model->busy() && !model->checking() && !model->loading(); }
    void prepare() override {
        runTask(model->load());
        model->customer = QStringLiteral("Cedar Roofing Co.");
        model->number = QStringLiteral("INV-2001");
        model->lines[0].description = QStringLiteral("Site care");
        model->lines[0].unitPriceUSD = QStringLiteral("90");
    }
    void press() override {
        if (!closed) run(model->create());
    }
    // "Check again" (the sheet reads the books again while a create is held; the same read, with
    // nothing held, stands for the one a sheet makes as it opens).
    void reload() override { run(model->checkHeld()); }
    int records() override { return sandbox.count("customer_invoices"); }
    void addOlderTwin() override {
        sandbox.add("customer_invoices", QJsonObject{{"id", "ci-older"}, {"customer", "Cedar Roofing Co."},
                                                     {"invoice_number", "INV-2001"}, {"due_on", "2026-12-31"},
                                                     {"amount", 9000}, {"remaining", 9000}, {"status", "Open"}});
    }
    bool saysDone() override { return saidDone() || model->notice() == doneText; }
    bool keptTyping() override {
        return model->customer == QLatin1String("Cedar Roofing Co.") && model->number == QLatin1String("INV-2001") &&
               model->lines.size() == 1 && model->lines[0].description == QLatin1String("Site care") &&
               model->lines[0].unitPriceUSD == QLatin1String("90");
    }

    PlazaTestClient& client;
    SandboxBooks sandbox;
    std::unique_ptr<PlazaInvoiceSheetModel> model;
    bool closed = false;
    const QString doneText = QStringLiteral("Invoice INV-2001 for Cedar Roofing Co. was created; only Plaza's answer was lost.");
};

// ---- The bank statement writes and the Mercury link ------------------------------------------
// (kept together: the statement import, the match and unmatch of a bank row, the close of a
// statement, and the Mercury connect and disconnect of the Books home)

// A statement of two rows into the savings account: its first row (INTEREST on December 12) is
// one the account has already, which the service skips; the second is new.
class BankImportDrive : public DeskDrive {
public:
    explicit BankImportDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The statement rows were imported; only Plaza's answer was lost.")) {}
    QByteArray path() const override { return "/api/accounting/bank-import"; }
    static QByteArray file() { return "Date,Description,Amount\n2026-12-12,INTEREST,12.34\n2026-12-20,DEC INTEREST,1.00\n"; }
    void prepare() override {
        loadDesk();
        model->reconBankID = QStringLiteral("a1005");
        model->takeBankFile(QStringLiteral("dec.csv"), file());
    }
    // "Import 2 rows" of the confirmation (none once the rows are in Books).
    void press() override {
        if (!model->bankCSVRows.isEmpty()) run(model->importBankCSV());
    }
    int records() override {
        int n = 0;
        for (const QJsonValue& r : sandbox.list("bank_rows")) n += r.toObject().value("description").toString() == QLatin1String("DEC INTEREST");
        return n;
    }
    // The same row on the operating account: not a row of this import.
    void addOlderTwin() override {
        sandbox.add("bank_rows", QJsonObject{{"id", "br-older"}, {"bank_account_id", "a1000"}, {"row_date", "2026-12-20"},
                                             {"description", "DEC INTEREST"}, {"amount", 100}, {"source", "CSV"}});
    }
    bool keptTyping() override { return model->bankCSVRows.size() == 2 && model->bankCSVFilename == QLatin1String("dec.csv"); }
};

// The unmatched row "ACH RD CONTRACTING" matched to the contractor payment already in the ledger.
class BankMatchDrive : public DeskDrive {
public:
    explicit BankMatchDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The match of ACH RD CONTRACTING was recorded; only Plaza's answer was lost.")) {
        sandbox.addOnce("journal", QJsonObject{{"id", "j-rd"}, {"entry_date", "2026-12-16"}, {"memo", "RD Contracting, December"},
                                           {"lines", QJsonArray{QJsonObject{{"account_id", "a6100"}, {"debit", 200000}, {"credit", 0}},
                                                                QJsonObject{{"account_id", "a1000"}, {"debit", 0}, {"credit", 200000}}}}});
    }
    QByteArray path() const override { return "/api/accounting/bank-rows/br4/match"; }
    // Opens the row's sheet and picks the entry, as the owner does (none once the row is matched).
    void open() {
        if (!model->books) return;
        for (const PlazaBooksBankRow& r : model->books->bank_rows) {
            if (r.id != QLatin1String("br4")) continue;
            model->prepareBankRow(r);
            for (const PlazaBooksBankMatch& m : model->matchesFor(r))
                if (m.id == QLatin1String("j-rd")) model->bankMatchID = m.id;
        }
    }
    void prepare() override {
        loadDesk();
        open();
    }
    void press() override {
        if (!model->bankRow) open();
        if (model->bankRow && !model->busy() && !model->bankMatchID.isEmpty()) {
            model->pendingBankMatchRow = model->bankRow;
            model->bankRow.reset();
        }
        confirm(model->pendingBankMatchRow, [this](const PlazaBooksBankRow& r) { return model->matchBankRow(r); });
    }
    int records() override {
        int n = 0;
        for (const QJsonValue& r : sandbox.list("bank_matched"))
            n += r.toObject().value("source_type").toString() != QLatin1String("bank");
        return n;
    }
    void addOlderTwin() override {
        sandbox.add("bank_matched", QJsonObject{{"id", "brm-older"}, {"bank_account_id", "a1000"}, {"row_date", "2026-11-06"},
                                                {"description", "ACH RD CONTRACTING"}, {"amount", -200000}, {"entry_id", "j1"}});
    }
    bool keptTyping() override { return model->bankMatchID == QLatin1String("j-rd"); }
};

// The reviewed row "GOOGLE *WORKSPACE" returned to the unmatched rows.
class BankUnmatchDrive : public DeskDrive {
public:
    explicit BankUnmatchDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The unmatching of GOOGLE *WORKSPACE was recorded; only Plaza's answer was lost.")) {}
    QByteArray path() const override { return "/api/accounting/bank-rows/brm1/unmatch"; }
    void prepare() override { loadDesk(); }
    // "Unmatch", then "Remove match" (no "Unmatch" once the row is back among the unmatched).
    void press() override {
        if (model->books && model->books->bank_matched && !model->busy() && !model->booksUncertain)
            for (const PlazaBooksMatchedRow& r : *model->books->bank_matched)
                if (r.id == QLatin1String("brm1") && !r.isPosted()) model->pendingBankUnmatch = r;
        confirm(model->pendingBankUnmatch, [this](const PlazaBooksMatchedRow& r) { return model->unmatchBankRow(r); });
    }
    int records() override {
        int n = 0;
        for (const QJsonValue& r : sandbox.list("bank_rows"))
            n += r.toObject().value("description").toString() == QLatin1String("GOOGLE *WORKSPACE");
        return n;
    }
    void addOlderTwin() override {
        sandbox.add("bank_rows", QJsonObject{{"id", "br-older"}, {"bank_account_id", "a1000"}, {"row_date", "2026-11-08"},
                                             {"description", "GOOGLE *WORKSPACE"}, {"amount", -7200}, {"source", "CSV"}});
    }
    bool keptTyping() override { return true; }
};

// The savings account's December statement, every row of it posted, closed at the balance the
// preview shows.
class ReconciliationCloseDrive : public DeskDrive {
public:
    explicit ReconciliationCloseDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("The closing of the 2026-12-31 statement was recorded; only Plaza's answer was lost.")) {
        QJsonObject b = sandbox.books();
        QJsonArray rows;
        for (const QJsonValue& r : b.value("bank_rows").toArray())
            if (r.toObject().value("id").toString() != QLatin1String("br&3")) rows.append(r);
        b.insert("bank_rows", rows);
        client.sandbox->data.insert("books", b);
        sandbox.addOnce("bank_matched", QJsonObject{{"id", "br&3"}, {"bank_account_id", "a1005"}, {"row_date", "2026-12-12"},
                                                {"description", "INTEREST"}, {"amount", 1234}, {"source_type", "bank"},
                                                {"entry_id", "j-interest"}});
        sandbox.addOnce("journal", QJsonObject{{"id", "j-interest"}, {"entry_date", "2026-12-12"}, {"memo", "INTEREST"},
                                           {"lines", QJsonArray{QJsonObject{{"account_id", "a1005"}, {"debit", 1234}, {"credit", 0}},
                                                                QJsonObject{{"account_id", "a4200"}, {"debit", 0}, {"credit", 1234}}}}});
    }
    QByteArray path() const override { return "/api/accounting/reconciliations"; }
    void prepare() override {
        loadDesk();
        model->reconBankID = QStringLiteral("a1005");
        model->reconDate = QStringLiteral("2026-12-31");
        model->reconBalance = QStringLiteral("0");
        runTask(model->previewReconciliation());
        if (model->reconPreview) model->reconBalance = PlazaBooksValues::dollarsText(model->reconPreview->adjusted_balance);
        typed = model->reconBalance;
    }
    // "Close balanced statement", then "Close statement" (not offered once the preview is gone).
    void press() override {
        if (model->closable()) model->confirmingReconciliation = true;
        if (!model->confirmingReconciliation) return;
        model->confirmingReconciliation = false;
        run(model->closeReconciliation());
    }
    int records() override { return sandbox.count("reconciliations"); }
    // The November statement of the same account, closed before.
    void addOlderTwin() override {
        sandbox.add("reconciliations", QJsonObject{{"id", "rec-older"}, {"bank_account_id", "a1005"},
                                                   {"statement_date", "2026-11-30"}, {"statement_balance", 0}});
    }
    bool keptTyping() override {
        return model->reconBankID == QLatin1String("a1005") && model->reconDate == QLatin1String("2026-12-31") &&
               !typed.isEmpty() && model->reconBalance == typed;
    }
    QString typed;
};

// "Disconnect Mercury" in the connected card's menu on the Books home.
class MercuryDisconnectDrive : public PlazaWriteDriveBase {
public:
    explicit MercuryDisconnectDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        // Linked when the first drive is built (a second one built on the same client finds the link as it is).
        if (!client.sandbox->data.contains("mercury_link"))
            client.sandbox->data.insert("mercury_link", QJsonObject{{"connected", true}, {"connected_at", "2026-12-01T09:00:00Z"},
                                                                    {"checked_at", "2026-12-16T14:00:00Z"}});
        model = std::make_unique<PlazaBooksHomeModel>(client.api, [] {}, &clock);
    }
    QByteArray method() const override { return "DELETE"; }
    QByteArray path() const override { return "/api/accounting/mercury/connection"; }
    // The status read tells the link (the page's other reads: see the connect's drive).
    QByteArray readPath() const override { return "/api/accounting/mercury/connection"; }
    bool quiet() override { return ran() && !model->loading(); }
    void prepare() override { runTask(model->load()); }
    // The menu is on the connected card only.
    void press() override {
        if (model->mercuryStatus() && model->mercuryStatus()->connected) run(model->disconnectMercury());
    }
    void reload() override { run(model->load()); }
    int records() override {
        return client.sandbox->data.value("mercury_link").toObject().value("connected").toBool() ? 0 : 1;
    }
    void addOlderTwin() override {}
    // The connect card shows, with no message.
    bool saysDone() override {
        return model->mercuryStatus() && !model->mercuryStatus()->connected && model->mercuryError().isEmpty();
    }
    bool keptTyping() override { return true; }

    PlazaTestClient& client;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)};
    std::unique_ptr<PlazaBooksHomeModel> model;
};

// "Connect" on the Books home's connect card, with a read-only token typed into its field.
class MercuryConnectDrive : public PlazaWriteDriveBase {
public:
    explicit MercuryConnectDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaBooksHomeModel>(client.api, [] {}, &clock);
        // The field is emptied once the service took the token (the view clears it on this signal).
        QObject::connect(model.get(), &PlazaBooksHomeModel::tokenAccepted, [this](const QString& sent) {
            if (token.trimmed() == sent) token.clear();
        });
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/accounting/mercury/connection"; }
    // The read that tells the link is the status read. The page's other reads go out many at once
    // (a report per month): held back together they would take every connection the client opens
    // to the service, and the connect would wait behind them.
    QByteArray readPath() const override { return "/api/accounting/mercury/connection"; }
    bool quiet() override { return ran() && !model->loading() && !model->mercuryBusy(); }
    void prepare() override {
        runTask(model->load());
        token = QString::fromLatin1(kToken);
    }
    // The connect card shows only while Mercury is not connected.
    void press() override {
        if (model->mercuryStatus() && !model->mercuryStatus()->connected && !token.trimmed().isEmpty())
            run(model->connectMercury(token));
    }
    void reload() override { run(model->load()); }
    int records() override {
        return client.sandbox->data.value("mercury_link").toObject().value("connected").toBool() ? 1 : 0;
    }
    void addOlderTwin() override {}
    bool saysDone() override { return model->mercuryStatus() && model->mercuryStatus()->connected; }
    bool keptTyping() override { return token == QLatin1String(kToken); }

    static constexpr const char* kToken = "secret-token:mercury_sandbox_read_only";
    PlazaTestClient& client;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)};
    std::unique_ptr<PlazaBooksHomeModel> model;
    QString token;
};


const PlazaWriteRows rows{
    PlazaWriteRow::held("createBooksBill", "NativeOwnerModel", "bill", plazaDrive<BillDrive>()),
    PlazaWriteRow::held("createBooksInvoice", "NativeOwnerModel", "desk invoice", plazaDrive<DeskInvoiceDrive>()),
    PlazaWriteRow::held("createBooksInvoice", "PlazaInvoiceSheetModel", "invoice sheet", plazaDrive<InvoiceSheetDrive>()),
    PlazaWriteRow::held("recordBooksBillPayment", "NativeOwnerModel", "bill payment", plazaDrive<BillPaymentDrive>()),
    PlazaWriteRow::held("recordBooksCustomerReceipt", "NativeOwnerModel", "customer receipt", plazaDrive<ReceiptDrive>()),
    PlazaWriteRow::held("postBooksEntry", "NativeOwnerModel", "manual entry", plazaDrive<ManualEntryDrive>()),
    PlazaWriteRow::held("categorizeBooksBankRow", "NativeOwnerModel", "bank row post", plazaDrive<BankRowPostDrive>()),
    PlazaWriteRow::held("createBooksParty", "NativeOwnerModel", "new contact", plazaDrive<ContactDrive>()),
    // Corrections, workspace records posted to Books and new accounts.
    PlazaWriteRow::held("reverseBooksEntry", "NativeOwnerModel", "entry reversal", plazaDrive<ReversalDrive>()),
    PlazaWriteRow::held("voidBooksBill", "NativeOwnerModel", "bill void", plazaDrive<BillVoidDrive>()),
    PlazaWriteRow::held("voidBooksInvoice", "NativeOwnerModel", "invoice void", plazaDrive<InvoiceVoidDrive>()),
    PlazaWriteRow::held("voidBooksBillPayment", "NativeOwnerModel", "bill payment void", plazaDrive<BillPaymentVoidDrive>()),
    PlazaWriteRow::held("voidBooksCustomerReceipt", "NativeOwnerModel", "receipt void", plazaDrive<ReceiptVoidDrive>()),
    PlazaWriteRow::held("postBooksSource", "NativeOwnerModel", "workspace payment post", plazaDrive<SourcePostDrive>()),
    PlazaWriteRow::held("createBooksAccount", "NativeOwnerModel", "new account", plazaDrive<AccountDrive>()),
    PlazaWriteRow::harmless("setBooksCompany", "it sets the legal business name to the name sent"),
    PlazaWriteRow::harmless("setBooksSourceLinked", "it sets the link to Plaza activity on or off"),
    PlazaWriteRow::harmless("updateBooksParty", "it sets the contact's fields to the values sent"),
    // The bank statement writes and the Mercury link.
    PlazaWriteRow::held("importBooksBankRows", "NativeOwnerModel", "statement import", plazaDrive<BankImportDrive>()),
    PlazaWriteRow::held("matchBooksBankRow", "NativeOwnerModel", "bank row match", plazaDrive<BankMatchDrive>()),
    PlazaWriteRow::held("unmatchBooksBankRow", "NativeOwnerModel", "bank row unmatch", plazaDrive<BankUnmatchDrive>()),
    PlazaWriteRow::held("closeBooksReconciliation", "NativeOwnerModel", "statement close", plazaDrive<ReconciliationCloseDrive>()),
    PlazaWriteRow::held("connectMercury", "PlazaBooksHomeModel", "Mercury connect", plazaDrive<MercuryConnectDrive>()),
    PlazaWriteRow::held("disconnectMercury", "PlazaBooksHomeModel", "Mercury disconnect", plazaDrive<MercuryDisconnectDrive>()),
};

}  // namespace
}  // namespace every_write_books
