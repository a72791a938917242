// The owner's desk as a widget over the sandbox: the Payroll tab loads and hosts the pane it
// is handed (the pane's own confirmations are tested with the pane), the keyboard road from a
// painted row's button to its sheet, and a dismissed sheet clearing the field that presents it.
#include "books/books_list.h"
#include "books/owner_desk_view.h"

#include "api/books.h"
#include "api/payroll.h"
#include "api/write_holds.h"

#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "design/widgets.h"
#include "platform/fake_seams.h"
#include "routes/books_data.h"
#include "support/test_api.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Shown {
    PlazaTestClient c;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)};
    FakeFileDialogs files;
    NativeOwnerModel* m = nullptr;
    std::unique_ptr<NativeOwnerView> view;
    QWidget* pane = nullptr;

    explicit Shown(std::optional<QString> start) {
        c.signInSandbox("u-1");
        m = new NativeOwnerModel(c.api, {}, std::move(start), &clock);
        view = std::make_unique<NativeOwnerView>(m, [this](NativeOwnerModel& desk, QWidget* parent) {
            EXPECT_EQ(&desk, m);
            return pane = new QWidget(parent);
        }, &files);
        view->resize(1100, 800);
        view->show();
        EXPECT_TRUE(waitUntil([&] { return !m->loading() && (m->books || m->payroll); }));
    }
    PlazaButton* button(QWidget* root, const QString& text) {
        for (PlazaButton* b : root->findChildren<PlazaButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }
    int requests(const QByteArray& method) const {
        int n = 0;
        for (const auto& r : c.server.requests()) n += r.method == method;
        return n;
    }
};

TEST(OwnerDeskView, PayrollTabHostsThePaneItIsHanded) {
    Shown s(QStringLiteral("Payroll"));
    ASSERT_TRUE(s.m->payroll);
    EXPECT_EQ(s.m->selectedPeriod, s.m->payroll->period.start);
    ASSERT_TRUE(s.pane);
    EXPECT_TRUE(s.pane->isVisible());
}

TEST(OwnerDeskView, KeyboardReachesARowsButtonAndEscapeDismissesItsSheet) {
    Shown s(std::nullopt);
    ASSERT_TRUE(s.m->books);
    NativeBooksList* bills = nullptr;
    for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
        if (l->accessibleName() == "Open bills") bills = l;
    ASSERT_TRUE(bills);
    bills->setFocus();
    bills->setCurrentIndex(bills->model()->index(0, 0));
    QTest::keyClick(bills, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.view->sheet() && s.view->sheet()->isVisible(); }));
    EXPECT_TRUE(s.m->settlingBill);
    EXPECT_EQ(s.view->sheet()->width(), 520);
    QTest::keyClick(s.view->sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !s.view->sheet(); }));
    EXPECT_FALSE(s.m->settlingBill);

    // A register row opens in place with Space; Enter then offers its reversal.
    NativeBooksList* reg = nullptr;
    for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
        if (l->accessibleName() == "Ledger register") reg = l;
    ASSERT_TRUE(reg);
    int row = -1;
    for (int i = 0; i < reg->rows()->rowCount() && row < 0; ++i)
        if (!reg->rows()->row(i)->innerAction.isEmpty()) row = i;
    ASSERT_GE(row, 0);
    const int closedHeight = reg->height();
    reg->setFocus();
    reg->setCurrentIndex(reg->model()->index(row, 0));
    QTest::keyClick(reg, Qt::Key_Space);
    EXPECT_GT(reg->height(), closedHeight);
    QTest::keyClick(reg, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.view->sheet() && s.view->sheet()->isVisible(); }));
    ASSERT_TRUE(s.m->correctingBook);
    EXPECT_EQ(s.m->correctingBook->kind, NativeOwnerModel::BookCorrection::Kind::entry);
    EXPECT_EQ(s.m->correctionDate, "2026-12-16");
    QTest::keyClick(s.view->sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !s.view->sheet(); }));

    // A recorded bill opens to its stored lines in position order, each with its account.
    NativeBooksList* records = nullptr;
    for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
        if (l->accessibleName() == "Recorded bills and invoices") records = l;
    ASSERT_TRUE(records);
    records->setFocus();
    records->setCurrentIndex(records->model()->index(0, 0));
    QTest::keyClick(records, Qt::Key_Right);
    const NativeBooksRow* bill = records->rows()->row(0);
    ASSERT_EQ(bill->lines.size(), 2);
    EXPECT_EQ(bill->lines[0].left, "Professional seats");
    EXPECT_EQ(bill->lines[0].detail, "3.5 \u00D7 $100.00 \u00B7 Software");
    EXPECT_EQ(bill->lines[1].amount, "$100.00");
    EXPECT_EQ(bill->innerAction, "Void");
}

// Every confirmation of the desk: a correction and a removed match drawn destructive, posts,
// recorded payments and an import pressed and never defaulted into (Return there posts nothing).
TEST(OwnerDeskView, PostsAreNeverDefaultedIntoAndRemovalsAreDestructive) {
    Shown s(std::nullopt);
    ASSERT_TRUE(s.m->books);
    struct Case {
        const char* action;
        std::function<void()> open;
        bool destructive;
    };
    PlazaBooksBill bill = s.m->openBills().first();
    PlazaBooksMatchedRow matched;
    for (const auto& r : *s.m->books->bank_matched)
        if (!r.isPosted()) matched = r;
    const Case cases[] = {
        {"Post correction", [&] { s.m->pendingBookCorrection = NativeOwnerModel::BookCorrection{"j3", NativeOwnerModel::BookCorrection::Kind::entry, "Rent", 100}; }, true},
        {"Remove match", [&] { s.m->pendingBankUnmatch = matched; }, true},
        {"Record bill payment", [&] {
             s.m->prepareBillPayment(bill);
             s.m->settlementReference = "ACH 9";
             s.m->settlingBill.reset();
             s.m->pendingBillPayment = bill;
         }, false},
        {"Post balanced entry", [&] {
             s.m->prepareManualEntry();
             s.m->manualMemo = "Owner draw";
             s.m->manualAmount = "10";
             s.m->showingManualEntry = false;
             s.m->pendingManualEntry = true;
         }, false},
        {"Import 1 rows", [&] {
             s.m->reconBankID = "a1005";
             s.m->takeBankFile("dec.csv", "Date,Description,Amount\n2026-12-20,DEC INTEREST,1.00\n");
             s.m->reviewBankImport();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        c.open();
        s.m->notify();
        ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
        auto* dialog = qobject_cast<PlazaDialog*>(s.view->confirmation());
        ASSERT_TRUE(dialog);
        PlazaButton* go = s.button(dialog, QString::fromUtf8(c.action));
        ASSERT_TRUE(go);
        EXPECT_FALSE(go->isDefault());
        EXPECT_NE(dialog->focusWidget(), go);
        EXPECT_EQ(go->buttonStyle().variant == PlazaButtonStyle::Variant::destructive, c.destructive);
        const int posts = s.requests("POST");
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !s.view->confirmation(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(s.requests("POST"), posts);
    }
}

// The invoice form reads its total as "Total $…" (not "Total, Total"), and a post that goes
// through says so on the page and puts the keyboard on the new invoice's row.
TEST(OwnerDeskView, APostedInvoiceIsSaidAndItsRowHasTheKeyboard) {
    Shown s(std::nullopt);
    s.view->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.view->window()));
    s.m->prepareBook(NativeOwnerModel::BookForm::invoice);
    s.m->bookParty = "Aurora Yoga";
    s.m->bookNumber = "INV-7001";
    s.m->bookLines[0].description = "Site care";
    s.m->bookLines[0].quantity = "2";
    s.m->bookLines[0].unitPriceUSD = "125.00";
    s.m->notify();
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = s.view->sheet()) && sheet->isVisible(); }));
    QLabel* total = sheet->findChild<QLabel*>(QStringLiteral("bookFormTotal"));
    ASSERT_TRUE(total);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(total);
    ASSERT_TRUE(read);
    if (s.m->validatedBookLines(NativeOwnerModel::BookForm::invoice)) {
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Total $250.00"));
    } else {
        EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Total $0.00"));
    }
    for (QLabel* l : sheet->findChildren<QLabel*>()) {
        if (l->text() == QLatin1String("Total") && l != total) {
            EXPECT_TRUE(QAccessible::queryAccessibleInterface(l)->text(QAccessible::Name).isEmpty());
        }
    }
    ASSERT_TRUE(s.m->canReviewBook(NativeOwnerModel::BookForm::invoice)) << s.m->bookFormReason(NativeOwnerModel::BookForm::invoice).toStdString();
    s.m->bookForm.reset();
    s.m->pendingBookPost = NativeOwnerModel::BookForm::invoice;
    s.m->notify();
    ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
    QTest::mouseClick(s.button(s.view->confirmation(), "Post invoice"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s.view->confirmation() && !s.m->writing() && !s.m->loading(); }));
    ASSERT_TRUE(waitUntil([&] {
        for (auto* banner : s.view->findChildren<QWidget*>(QStringLiteral("booksPostNotice")))
            if (banner->isVisible()) return true;
        return false;
    }));
    EXPECT_EQ(s.m->postNotice, QStringLiteral("Invoice INV-7001 for Aurora Yoga was posted."));
    if (QApplication::activeWindow() != s.view->window()) s.view->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.view->window()));
    QString posted;
    for (const auto& inv : s.m->books->customer_invoices)
        if (inv.invoice_number.value_or(QString()) == "INV-7001") posted = inv.id;
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        auto* list = qobject_cast<NativeBooksList*>(QApplication::focusWidget());
        const NativeBooksRow* row = list ? list->rows()->row(list->currentIndex().row()) : nullptr;
        return row && row->key == posted;
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
}

// The keyboard follows a statement import: a file read puts it on "Review import" (Return there
// reviews the import, it does not categorize the first unmatched row), the import done puts it
// on "Choose CSV file", and "Try again" beside a refused file asks for a file again.
TEST(OwnerDeskView, TheKeyboardFollowsAStatementImport) {
    Shown s(std::nullopt);
    s.view->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.view->window()));
    s.m->reconBankID = "a1005";
    s.m->notify();
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const auto focusKey = [] { return plaza::ui::focusKey(QApplication::focusWidget()); };
    PlazaButton* choose = s.button(s.view.get(), "Choose CSV file");
    ASSERT_TRUE(choose);
    choose->setFocus(Qt::TabFocusReason);

    // A refused file: "Try again" asks for another file.
    s.files.filesAnswer = {write("bad.csv", "Date,Description,Amount\n2026-12-20,,1.00\n")};
    QTest::keyClick(choose, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return s.m->error == "Row 2 needs a description and a short reference."; })) << s.m->error.toStdString();
    const int asked = int(s.files.asked.size());
    PlazaButton* again = s.button(s.view.get(), "Try again");
    ASSERT_TRUE(again);
    s.files.filesAnswer = {write("dec.csv", "Date,Description,Amount\n2026-12-20,DEC INTEREST,1.00\n")};
    QTest::mouseClick(again, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.files.asked.size() == asked + 1 && !s.m->bankCSVRows.isEmpty(); }));
    EXPECT_TRUE(s.m->error.isEmpty());

    // Read: the keyboard is on "Review import", and Return reviews the import.
    EXPECT_TRUE(waitUntil([&] { return focusKey() == QLatin1String("Review import"); })) << focusKey().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
    EXPECT_TRUE(s.m->confirmingBankImport);
    EXPECT_FALSE(s.view->sheet() && s.view->sheet()->isVisible());  // no "Categorize bank transaction"
    QTest::mouseClick(s.button(s.view->confirmation(), "Import 1 rows"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s.view->confirmation() && !s.m->writing() && !s.m->bankImportNotice.isEmpty(); }));
    if (QApplication::activeWindow() != s.view->window()) s.view->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.view->window()));
    EXPECT_TRUE(waitUntil([&] { return focusKey() == QLatin1String("Choose CSV file"); })) << focusKey().toStdString();
}

// A confirmation acts on the record it names: when a load replaces that record while it is
// open (the bill was paid meanwhile), it closes, says so, and nothing is sent.
TEST(OwnerDeskView, AConfirmationWhoseRecordChangedClosesAndSendsNothing) {
    Shown s(std::nullopt);
    PlazaBooksBill bill;
    for (const auto& b : s.m->openBills())
        if (b.id == "b/1") bill = b;
    ASSERT_EQ(bill.id, "b/1");
    s.m->prepareBillPayment(bill);
    s.m->settlementReference = "ACH 1";
    s.m->reviewSettlement();
    ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
    // Another device records part of it.
    runTask(recordBooksBillPayment(s.c.api, "b/1", 100, "2026-12-16", "a1000", "elsewhere"));
    s.m->reload();
    ASSERT_TRUE(waitUntil([&] { return !s.view->confirmation(); }));
    EXPECT_FALSE(s.m->pendingBillPayment);
    EXPECT_TRUE(s.m->error.startsWith("The bill from ")) << s.m->error.toStdString();
    int payments = 0;
    for (const auto& r : s.c.server.requests()) payments += r.method == "POST" && r.target == "/api/accounting/bills/b%2F1/payments";
    EXPECT_EQ(payments, 1);  // the other device's only
}

// The import confirmation names the rows ready when it opened: another file read meanwhile (its
// reading lands on the worker thread's time) closes it, says so and imports nothing.
TEST(OwnerDeskView, AnImportConfirmationWhoseRowsChangedClosesAndImportsNothing) {
    Shown s(std::nullopt);
    s.m->reconBankID = "a1005";
    s.m->takeBankFile("dec.csv", "Date,Description,Amount\n2026-12-20,DEC INTEREST,1.00\n");
    s.m->notify();
    PlazaButton* review = s.button(s.view.get(), "Review import");
    ASSERT_TRUE(review);
    review->click();
    ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
    s.m->takeBankFile("jan.csv", "Date,Description,Amount\n2027-01-20,JAN INTEREST,2.00\n2027-01-21,JAN FEE,-1.00\n");
    ASSERT_TRUE(waitUntil([&] { return !s.view->confirmation(); }));
    EXPECT_FALSE(s.m->confirmingBankImport);
    EXPECT_TRUE(s.m->error.startsWith("The statement rows changed")) << s.m->error.toStdString();
    int imports = 0;
    for (const auto& r : s.c.server.requests()) imports += r.method == "POST" && r.target == "/api/accounting/bank-import";
    EXPECT_EQ(imports, 0);
    // Reviewed again, the dialog names the rows ready now.
    review->click();
    ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
    EXPECT_TRUE(s.button(s.view->confirmation(), "Import 2 rows"));
}

// A post no read can tell about (its day of the register could not be read before it was sent)
// shows what to check and "I checked" on the page; pressing it lets the desk post again.
TEST(OwnerDeskView, AHoldNoReadCanTellOffersICheckedOnThePage) {
    Shown s(std::nullopt);
    s.c.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));  // this service is done with what failed
    s.m->manualDate = "2026-12-16";
    s.m->manualMemo = "Owner loan";
    s.m->manualAmount = "250.00";
    s.m->manualDebitID = "a1000";
    s.m->manualCreditID = "a3000";
    s.c.server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/accounting/register");
    s.c.server.loseReplies("POST", "/api/accounting/entries", PlazaLostReply::drop, 1);
    s.m->run(s.m->postManualEntry());
    ASSERT_TRUE(waitUntil([&] { return !s.m->busy() && !s.m->untoldHolds().isEmpty(); }));
    QWidget* banner = s.view->findChild<QWidget*>("booksUntoldBanner");
    ASSERT_TRUE(banner);
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    PlazaButton* checked = s.button(banner, "I checked");
    ASSERT_TRUE(checked);
    EXPECT_FALSE(checked->isDefault());
    checked->click();
    EXPECT_FALSE(s.m->booksUncertain);
    ASSERT_TRUE(waitUntil([&] { return !banner->isVisible(); }));
    EXPECT_TRUE(s.m->canPrepareDocument());
}

// An import whose answer was lost, while no read has told whether its rows landed: its rows stay
// ready, "Review import" is greyed and says why; a read that tells frees it.
TEST(OwnerDeskView, AHeldImportGreysReviewImportAndSaysWhy) {
    Shown s(std::nullopt);
    s.m->reconBankID = "a1005";
    s.m->takeBankFile("dec.csv", "Date,Description,Amount\n2026-12-20,DEC INTEREST,1.00\n");
    s.m->notify();
    PlazaButton* review = s.button(s.view.get(), "Review import");
    ASSERT_TRUE(review);
    EXPECT_TRUE(review->isEnabled());
    s.c.server.loseReplies("POST", "/api/accounting/bank-import", PlazaLostReply::drop, 1);
    s.c.server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/accounting");
    s.m->run(s.m->importBankCSV());
    ASSERT_TRUE(waitUntil([&] { return !s.m->busy() && !s.m->importHeldNotice().isEmpty(); }));
    EXPECT_FALSE(review->isEnabled());
    bool said = false;
    for (PlazaLabel* l : s.view->findChildren<PlazaLabel*>())
        said = said || (l->isVisible() && l->text() == s.m->importHeldNotice());
    EXPECT_TRUE(said) << s.m->importHeldNotice().toStdString();
    EXPECT_FALSE(s.m->booksUncertain) << "an import posts nothing to the ledger";
    // The next read finds the row: the import was done, and the file it sent is let go of.
    runTask(s.m->load());
    EXPECT_TRUE(s.m->importHeldNotice().isEmpty());
    EXPECT_TRUE(s.m->bankCSVRows.isEmpty());
}

// The unclear banner spans the page's whole width across its padding, above the header; the
// register offers no reversal of an entry already reversed.
TEST(OwnerDeskView, TheUnclearBannerSpansThePageAndReversedEntriesOfferNoReversal) {
    Shown s(std::nullopt);
    PlazaWriteHolds::Hold hold;
    hold.sent = QByteArrayLiteral("{}");
    s.c.api.holds().hold(NativeOwnerModel::postHoldKey(), hold);
    ASSERT_TRUE(s.m->booksUncertain);
    QWidget* banner = s.view->findChild<QWidget*>("booksUnclearBanner");
    ASSERT_TRUE(banner);
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible() && banner->width() > 0; }));
    QWidget* column = banner->parentWidget();
    EXPECT_EQ(banner->x(), 0);
    EXPECT_EQ(banner->width(), column->width());
    s.c.api.holds().release(NativeOwnerModel::postHoldKey());

    NativeBooksList* reg = nullptr;
    for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
        if (l->accessibleName() == "Ledger register") reg = l;
    ASSERT_TRUE(reg);
    QString entry;
    for (const NativeBooksRow& r : reg->rows()->rows())
        if (entry.isEmpty() && !r.innerAction.isEmpty()) entry = r.key;
    ASSERT_FALSE(entry.isEmpty());
    // Reversed elsewhere: once the books are read again, its row offers no reversal.
    runTask(reverseBooksEntry(s.c.api, entry, "2026-12-16"));
    runTask(s.m->load());
    bool seen = false;
    for (const NativeBooksRow& r : reg->rows()->rows()) {
        if (r.key != entry) continue;
        seen = true;
        EXPECT_TRUE(r.innerAction.isEmpty());
    }
    EXPECT_TRUE(seen);
}

// The Books page as a new owner reads it: the figures name their period, money is written
// with a minus sign, journal entries name their kind in words, days are written as days, the
// overdue bill is marked, a greyed button says why, and the register's count has its way on
// beside it.
TEST(OwnerDeskView, TheBooksPageSaysWhatItShows) {
    Shown s(std::nullopt);
    ASSERT_TRUE(s.m->books);
    const auto list = [&](const QString& name) -> NativeBooksListModel* {
        for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
            if (l->accessibleName() == name) return l->rows();
        return nullptr;
    };
    auto* period = s.view->findChild<PlazaLabel*>("booksPeriod");
    ASSERT_TRUE(period);
    ASSERT_TRUE(waitUntil([&] { return s.m->report.has_value() && period->text().startsWith(QStringLiteral("Year to date \u00B7 ")); }))
        << period->text().toStdString();
    EXPECT_TRUE(period->text().contains(QStringLiteral("Jan"))) << period->text().toStdString();

    const QRegularExpression rawDay(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}.*")));
    bool minus = false;
    for (const char* name : {"Accounts", "Unmatched bank transactions", "Recent journal entries", "Ledger register"}) {
        SCOPED_TRACE(name);
        NativeBooksListModel* rows = list(QString::fromUtf8(name));
        ASSERT_TRUE(rows);
        ASSERT_FALSE(rows->rows().isEmpty());
        for (const NativeBooksRow& r : rows->rows()) {
            EXPECT_FALSE(rawDay.match(r.date).hasMatch()) << r.date.toStdString();
            EXPECT_FALSE(r.amountText().startsWith(u'-')) << r.amountText().toStdString();
            EXPECT_FALSE(r.trailing.contains(u'_')) << r.trailing.toStdString();
            minus = minus || r.amountText().startsWith(QChar(0x2212));
        }
    }
    EXPECT_TRUE(minus);
    bool receipt = false;
    for (const NativeBooksRow& r : list("Recent journal entries")->rows()) receipt = receipt || r.trailing == "Customer Receipt";
    for (const NativeBooksRow& r : list("Ledger register")->rows()) receipt = receipt || r.trailing == "Customer Receipt";
    EXPECT_TRUE(receipt);

    // Due on Dec 5 with money left on Dec 16: overdue; due on Dec 20: not yet.
    for (const NativeBooksRow& r : list("Open bills")->rows()) {
        SCOPED_TRACE(r.key.toStdString());
        if (r.key == "b2") {
            EXPECT_EQ(r.pill, "Overdue");
        } else if (r.key == "b/1") {
            EXPECT_TRUE(r.pill.isEmpty());
        }
    }

    // A Mercury row Mercury has not sent: greyed, and its tooltip and spoken text say why.
    NativeBooksListModel* bank = list("Unmatched bank transactions");
    const int pending = [&] {
        for (int i = 0; i < bank->rows().size(); ++i)
            if (bank->rows()[i].key == "br2") return i;
        return -1;
    }();
    ASSERT_GE(pending, 0);
    EXPECT_FALSE(bank->rows()[pending].actionEnabled);
    const QString tip = bank->data(bank->index(pending), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith("Categorize is unavailable: Mercury changed this transaction")) << tip.toStdString();
    EXPECT_TRUE(bank->data(bank->index(pending), Qt::AccessibleTextRole).toString().contains("(unavailable: Mercury changed"));

    // "Showing 100 of 263 entries" with "Load more entries" on its line.
    ASSERT_TRUE(s.m->register_);
    PlazaLabel* showing = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (PlazaLabel* l : s.view->findChildren<PlazaLabel*>())
            if (l->text().startsWith("Showing ") && l->isVisible()) showing = l;
        return showing != nullptr;
    }));
    EXPECT_EQ(showing->text(), QStringLiteral("Showing %1 of %2 entries").arg(s.m->register_->entries.size()).arg(s.m->register_->total));
    ASSERT_LT(s.m->register_->entries.size(), s.m->register_->total);
    PlazaButton* more = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (PlazaButton* b : s.view->findChildren<PlazaButton*>()) {
            if (b->text() != "Load more entries" || !b->isVisible()) continue;
            const int mid = b->mapTo(s.view.get(), b->rect().center()).y();
            const QRect line(showing->mapTo(s.view.get(), QPoint(0, 0)), showing->size());
            if (mid >= line.top() - 8 && mid <= line.bottom() + 8) more = b;
        }
        return more != nullptr;
    }));
    EXPECT_TRUE(more->isEnabled());
}

// A long book: each list that grows with the books shows its first rows, says how many of how
// many, and offers "Show more" above and after them; the page's actions keep their places however
// long the book grows, and Tab reaches them in as many steps; the keyboard reaches "Show more"
// and goes on into the list once the last rows are shown; a reload keeps what was shown.
TEST(OwnerDeskView, ALongBookShowsItsListsAWindowAtATime) {
    Shown s(std::nullopt);
    ASSERT_TRUE(s.m->books);
    const QJsonObject base = s.c.sandbox->data.value("books").toObject();
    const auto cardOf = [&](const QString& title) -> QWidget* {
        for (QWidget* w : s.view->findChildren<QWidget*>())
            if (w->accessibleName() == title && !qobject_cast<NativeBooksList*>(w) && !qobject_cast<QAbstractButton*>(w)) return w;
        return nullptr;
    };
    const auto listOf = [&](const QString& title) -> NativeBooksList* {
        for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
            if (l->accessibleName() == title) return l;
        return nullptr;
    };
    const auto visibleMore = [&](QWidget* root) {
        QList<PlazaButton*> out;
        for (PlazaButton* b : root->findChildren<PlazaButton*>())
            if (b->text() == "Show more" && b->isVisible()) out.append(b);
        return out;
    };
    // The sandbox's own book shows every row: no "Show more" anywhere.
    EXPECT_TRUE(visibleMore(s.view.get()).isEmpty());

    QScrollArea* page = nullptr;
    for (QScrollArea* a : s.view->findChildren<QScrollArea*>())
        if (a->accessibleName() == "Books") page = a;
    ASSERT_TRUE(page);
    const auto useBook = [&](int generated) {
        s.c.sandbox->data.insert("books", PlazaSandboxBooks::generated(base, generated));
        s.m->reload();
        EXPECT_TRUE(waitUntil([&] { return !s.m->loading() && s.m->books && s.m->books->bills.size() == generated / 2; }));
        QCoreApplication::processEvents();
        page->widget()->layout()->activate();
    };
    const auto yOf = [&](const QString& text) {
        PlazaButton* b = s.button(page->widget(), text);
        return b ? b->mapTo(page->widget(), QPoint(0, 0)).y() : -1;
    };
    const auto tabsTo = [&](const QString& from, const QString& to) {
        PlazaButton* start = s.button(page->widget(), from);
        if (!start) return -1;
        s.view->activateWindow();
        start->setFocus(Qt::TabFocusReason);
        for (int n = 1; n <= 200; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget()); b && b->text() == to) return n;
        }
        return -1;
    };

    useBook(300);
    struct Case {
        const char* card;
        qsizetype total;
        const char* noun;
    };
    const Case cases[] = {{"Unmatched bank transactions", 200, "bank transactions"},
                          {"Open bills", 100, "open bills"},
                          {"Customer invoices", 100, "open invoices"},
                          {"Recorded bills and invoices", 300, "bills and invoices"},
                          {"Recorded payments and receipts", 300, "payments and receipts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        NativeBooksList* list = listOf(QString::fromUtf8(c.card));
        QWidget* card = cardOf(QString::fromUtf8(c.card));
        ASSERT_TRUE(list && card);
        EXPECT_EQ(list->rows()->rowCount(), 25);
        PlazaLabel* showing = card->findChild<PlazaLabel*>("showingRows");
        ASSERT_TRUE(showing);
        EXPECT_TRUE(showing->isVisible());
        EXPECT_EQ(showing->text(), QStringLiteral("Showing 25 of %1 ").arg(c.total) + QString::fromUtf8(c.noun));
        const QList<PlazaButton*> more = visibleMore(card);
        ASSERT_EQ(more.size(), 2);
        // One above the rows, one after them, both named for what they add.
        const int listTop = list->mapTo(card, QPoint(0, 0)).y();
        EXPECT_LT(more[0]->mapTo(card, QPoint(0, 0)).y(), listTop);
        EXPECT_GT(more[1]->mapTo(card, QPoint(0, 0)).y(), listTop + list->height() - 1);
        for (PlazaButton* b : more) EXPECT_EQ(b->accessibleName(), QStringLiteral("Show more ") + QString::fromUtf8(c.noun));
    }
    const int previewAt = yOf("Preview reconciliation"), entryAt = yOf("New journal entry");
    ASSERT_GT(previewAt, 0);
    ASSERT_GT(entryAt, previewAt);
    const int pageHeight = page->widget()->height();
    const int tabs = tabsTo("New account", "New journal entry");
    ASSERT_GT(tabs, 0);

    // Four times the book: the actions sit where they sat, and Tab reaches them in as many steps.
    useBook(1200);
    EXPECT_EQ(yOf("Preview reconciliation"), previewAt);
    EXPECT_EQ(yOf("New journal entry"), entryAt);
    EXPECT_EQ(page->widget()->height(), pageHeight);
    EXPECT_EQ(tabsTo("New account", "New journal entry"), tabs);

    // "Show more" from the keyboard adds a hundred; once the last rows show, both buttons go and
    // the keyboard goes on to the first row the press added.
    useBook(300);
    NativeBooksList* bank = listOf("Unmatched bank transactions");
    QWidget* bankCard = cardOf("Unmatched bank transactions");
    ASSERT_TRUE(bank && bankCard);
    PlazaButton* top = visibleMore(bankCard).value(0);
    ASSERT_TRUE(top);
    s.view->activateWindow();
    top->setFocus(Qt::TabFocusReason);
    QTest::keyClick(top, Qt::Key_Space);
    EXPECT_EQ(bank->rows()->rowCount(), 125);
    EXPECT_EQ(bankCard->findChild<PlazaLabel*>("showingRows")->text(), "Showing 125 of 200 bank transactions");
    EXPECT_EQ(QApplication::focusWidget(), top);
    QTest::keyClick(top, Qt::Key_Space);
    EXPECT_EQ(bank->rows()->rowCount(), 200);
    EXPECT_TRUE(visibleMore(bankCard).isEmpty());
    EXPECT_FALSE(bankCard->findChild<PlazaLabel*>("showingRows")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), bank);
    EXPECT_EQ(bank->currentIndex().row(), 125);
    // The rows added take the buttons' rules like the first ones.
    EXPECT_EQ(bank->rows()->row(150)->action, "Categorize");
    EXPECT_EQ(bank->rows()->row(150)->actionEnabled, bank->rows()->row(0)->actionEnabled);

    // A reload (after a post, or Refresh) keeps what was shown.
    s.m->reload();
    ASSERT_TRUE(waitUntil([&] { return !s.m->loading(); }));
    EXPECT_EQ(listOf("Unmatched bank transactions")->rows()->rowCount(), 200);
    EXPECT_EQ(listOf("Open bills")->rows()->rowCount(), 25);
}

// The journal entry sheet's greyed "Review entry" says what it waits for, one thing at a time,
// and the line goes once the entry can be reviewed.
TEST(OwnerDeskView, AGreyedJournalReviewSaysWhatItWaitsFor) {
    Shown s(std::nullopt);
    ASSERT_TRUE(s.m->books);
    s.m->prepareManualEntry();
    ASSERT_TRUE(waitUntil([&] { return s.view->sheet() && s.view->sheet()->isVisible(); }));
    QWidget* sheet = s.view->sheet();
    PlazaButton* review = s.button(sheet, "Review entry");
    auto* reason = sheet->findChild<PlazaLabel*>("greyedReason");
    ASSERT_TRUE(review && reason);
    const struct {
        std::function<void()> change;
        const char* reason;  // empty: nothing to wait for
    } steps[] = {
        {[&] {}, "Say what happened."},
        {[&] { s.m->manualMemo = "Owner draw"; }, "Enter an amount."},
        {[&] { s.m->manualAmount = "1,00"; }, nullptr},
        {[&] { s.m->manualAmount = "100"; s.m->manualCreditID = s.m->manualDebitID; }, "Debit one account and credit another."},
        {[&] { s.m->manualDate = "2026-02-30"; }, "Enter the entry date as YYYY-MM-DD."},
        {[&] { s.m->manualDate = "2026-12-16"; s.m->manualCreditID = s.m->books->accounts.value(2).id; }, ""},
    };
    for (const auto& step : steps) {
        step.change();
        s.m->notify();
        QCoreApplication::processEvents();
        const QString expected = step.reason ? QString::fromUtf8(step.reason) : s.m->manualEntryReason();
        SCOPED_TRACE(expected.toStdString());
        EXPECT_EQ(review->isEnabled(), expected.isEmpty());
        EXPECT_EQ(reason->isVisible(), !expected.isEmpty());
        if (!expected.isEmpty()) {
            EXPECT_EQ(reason->text().toStdString(), expected.toStdString());
        }
    }
}

// After a write the keyboard is back where the owner worked: on the row list a payment was
// started from, its row still the current one, though the post's reload rebuilt the list; on
// a button the write greyed while it ran.
TEST(OwnerDeskView, AfterAPostTheKeyboardIsBackOnTheRowItStartedFrom) {
    Shown s(std::nullopt);
    ASSERT_TRUE(s.m->books);
    s.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.view.get()));
    NativeBooksList* bills = nullptr;
    for (NativeBooksList* l : s.view->findChildren<NativeBooksList*>())
        if (l->accessibleName() == "Open bills") bills = l;
    ASSERT_TRUE(bills);
    int row = -1;
    for (int i = 0; i < bills->rows()->rowCount(); ++i)
        if (bills->rows()->row(i)->key == "b2") row = i;
    ASSERT_GE(row, 0);
    bills->setFocus(Qt::TabFocusReason);
    bills->setCurrentIndex(bills->model()->index(row, 0));
    QTest::keyClick(bills, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return s.view->sheet() && s.view->sheet()->isVisible(); }));
    s.m->settlementReference = "ACH 9";
    s.m->settlementAmount = "100";
    s.m->notify();
    PlazaButton* review = s.button(s.view->sheet(), "Review");
    ASSERT_TRUE(review);
    ASSERT_TRUE(waitUntil([&] { return review->isEnabled(); }));
    QTest::mouseClick(review, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.view->confirmation() && s.view->confirmation()->isVisible(); }));
    const int posts = s.requests("POST");
    QTest::mouseClick(s.button(s.view->confirmation(), "Record bill payment"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.requests("POST") == posts + 1 && !s.m->busy() && !s.view->confirmation(); }));
    // The window's own keyboard place (without a window manager nothing reactivates the window
    // after a dialog).
    const auto focusName = [&] { return s.view->focusWidget() ? s.view->focusWidget()->accessibleName() : QString(); };
    ASSERT_TRUE(waitUntil([&] { return s.view->focusWidget() == bills; })) << focusName().toStdString();
    ASSERT_TRUE(bills->currentIndex().isValid());
    EXPECT_EQ(bills->rows()->row(bills->currentIndex().row())->key, "b2");

    // A button the write greys while it runs: the keyboard comes back to it, not to the next
    // control Qt moved it to.
    s.m->reconBalance = "100";
    if (s.m->reconDate.isEmpty()) s.m->reconDate = "2026-12-15";
    s.m->notify();
    PlazaButton* preview = s.button(s.view.get(), "Preview reconciliation");
    ASSERT_TRUE(preview);
    ASSERT_TRUE(waitUntil([&] { return preview->isEnabled(); }));
    s.c.server.delayReplies("GET", "/api/accounting/reconciliation", 300);
    preview->setFocus(Qt::TabFocusReason);
    QTest::keyClick(preview, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return s.m->busy(); }));
    EXPECT_FALSE(preview->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !s.m->busy() && s.m->reconPreview; }));
    ASSERT_TRUE(waitUntil([&] { return s.view->focusWidget() == preview; })) << focusName().toStdString();
}

}  // namespace

// A narrow window: the page's rows wrap and narrow, nothing is cut or scrolled sideways; the tab
// that lost the choice is no Tab stop and keeps no focus.
TEST(OwnerDeskView, ANarrowWindowWrapsThePageAndOnlyTheChosenTabTakesFocus) {
    Shown s(std::nullopt);
    QScrollArea* page = nullptr;
    for (QScrollArea* a : s.view->findChildren<QScrollArea*>())
        if (a->accessibleName() == "Books") page = a;
    ASSERT_TRUE(page && page->widget());
    s.view->resize(600, 700);
    ASSERT_TRUE(waitUntil([&] { return page->viewport()->width() < 600; }));
    QCoreApplication::processEvents();
    EXPECT_LE(page->widget()->width(), page->viewport()->width());
    EXPECT_LE(page->widget()->minimumSizeHint().width(), page->viewport()->width());
    for (QWidget* w : page->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() == 0) continue;
        const int right = w->mapTo(page->viewport(), QPoint(w->width(), 0)).x();
        EXPECT_LE(right, page->viewport()->width()) << w->metaObject()->className() << " " << w->accessibleName().toStdString();
    }

    PlazaIconTab* books = nullptr;
    PlazaIconTab* payroll = nullptr;
    for (PlazaIconTab* t : s.view->findChildren<PlazaIconTab*>()) {
        if (t->text() == "Books") books = t;
        if (t->text() == "Payroll") payroll = t;
    }
    ASSERT_TRUE(books && payroll);
    books->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return books->hasFocus(); }));
    QTest::keyClick(books, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return s.m->tab == "Payroll" && payroll->hasFocus(); }));
    EXPECT_EQ(books->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(books->hasFocus());
}

namespace {

// The invoice form in a 1280 x 820 window: the window has room for the whole form, so its last
// line, the help, is whole without scrolling (the form's scroll area grows to what it holds,
// up to the room the window leaves).
TEST(OwnerDeskView, TheInvoiceFormsHelpLineIsWholeInAWindowWithRoomForIt) {
    Shown s(std::nullopt);
    s.view->resize(1280, 820);
    s.m->prepareBook(NativeOwnerModel::BookForm::invoice);
    s.m->notify();
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = s.view->sheet()) && sheet->isVisible(); }));
    QLabel* help = nullptr;
    for (QLabel* l : sheet->findChildren<QLabel*>())
        if (l->text().startsWith(QLatin1String("Each line needs a description"))) help = l;
    ASSERT_TRUE(help);
    auto* area = sheet->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    const auto whole = [&] {
        const QRect shown(help->mapTo(area->viewport(), QPoint(0, 0)), help->size());
        return help->isVisible() && area->viewport()->rect().contains(shown);
    };
    EXPECT_TRUE(waitUntil(whole)) << "help at " << help->mapTo(area->viewport(), QPoint(0, 0)).y() << "+" << help->height()
                                  << " in a viewport of " << area->viewport()->height();
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    EXPECT_LE(sheet->height(), 820);
}

}  // namespace
