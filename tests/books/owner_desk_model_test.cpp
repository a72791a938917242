// The owner's desk model against the sandbox service: access and the start tab, the load (UTC
// day, register defaults, the first bank account), posts and their bodies, the unclear-result
// lock (the write happened, the reply was lost), the write lock, stale loads, and the failed
// account save that keeps its form.
#include "books/owner_desk_model.h"
#include "books/books_writes.h"

#include "api/books.h"
#include "api/write_holds.h"
#include "platform/fake_seams.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using BookForm = NativeOwnerModel::BookForm;

struct Desk {
    PlazaTestClient c;
    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC)};
    int signedOut = 0;
    std::unique_ptr<NativeOwnerModel> m;

    explicit Desk(std::optional<QString> startTab = std::nullopt) {
        c.signInSandbox("u-1");
        m = std::make_unique<NativeOwnerModel>(c.api, [this] { ++signedOut; }, startTab, &clock);
    }
    void load() { runTask(m->load()); }
    void setBooks(const std::function<void(QJsonObject&)>& edit) {
        QJsonObject b = c.sandbox->data.value("books").toObject();
        edit(b);
        c.sandbox->data.insert("books", b);
    }
    int writes(const QByteArray& method, const QByteArray& target) const {
        int n = 0;
        for (const auto& r : c.server.requests()) n += r.method == method && r.target == target;
        return n;
    }
    int requests(const QByteArray& method) const {
        int n = 0;
        for (const auto& r : c.server.requests()) n += r.method == method;
        return n;
    }
    QJsonObject lastBody(const QByteArray& target) const {
        QJsonObject out;
        for (const auto& r : c.server.requests())
            if (r.target == target) out = QJsonDocument::fromJson(r.body).object();
        return out;
    }
    void session(std::optional<bool> owner, std::optional<bool> booksOwner, QList<QString> apps) {
        PlazaSession s = *c.api.session();
        s.owner = owner;
        s.books_owner = booksOwner;
        s.apps = std::move(apps);
        c.api.setSession(s);
    }
    void fillBill() {
        m->prepareBook(BookForm::bill);
        m->bookParty = "Figma";
        m->bookNumber = "F-9000";
        m->bookLines[0].description = "Seats";
        m->bookLines[0].quantity = "1.5";
        m->bookLines[0].unitPriceUSD = "10.00";
        m->bookLines.append(PlazaBooksLineDraft{"l2", "Add-on", "2", "0.25", "a6000"});
    }
};

TEST(OwnerDeskModel, AccessAndStartTab) {
    struct Case {
        const char* name;
        std::optional<bool> owner, booksOwner;
        QList<QString> apps;
        std::optional<QString> start;
        const char* tab;
        bool books, payroll;
    };
    const Case cases[] = {
        {"owner of both", true, true, {"Books", "Payroll"}, std::nullopt, "Books", true, true},
        {"Payroll start", true, true, {"Books", "Payroll"}, "Payroll", "Payroll", true, true},
        {"no Books area", true, true, {"Payroll"}, std::nullopt, "Payroll", false, true},
        {"Payroll start without Payroll", true, true, {"Books"}, "Payroll", "Books", true, false},
        {"books owner who is not the owner", std::nullopt, true, {"Books", "Payroll"}, std::nullopt, "Payroll", false, false},
        {"owner without the books flag", true, false, {"Books", "Payroll"}, std::nullopt, "Payroll", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Desk d(k.start);
        d.session(k.owner, k.booksOwner, k.apps);
        EXPECT_EQ(d.m->canOpenBooks(), k.books);
        EXPECT_EQ(d.m->canOpenPayroll(), k.payroll);
        d.c.server.clearRequests();
        d.m->start();
        EXPECT_EQ(d.m->tab, QString::fromLatin1(k.tab));
        ASSERT_TRUE(waitUntil([&] { return !d.m->loading(); }));
        if (!k.books && !k.payroll) {
            EXPECT_EQ(d.c.server.requestCount(), 0);
        }
    }
}

TEST(OwnerDeskModel, LoadFillsDefaultsFromTheServicesDayAndKeepsEditedRanges) {
    Desk d;
    // The computer says December 31 (UTC); the service's day, which "Mark paid" and "Record a
    // payment" use, is December 16: every sheet of the desk opens on the service's day.
    d.clock.current = QDateTime(QDate(2027, 1, 1), QTime(0, 30), QTimeZone(9 * 3600));
    d.load();
    ASSERT_TRUE(d.m->books);
    EXPECT_EQ(d.m->error, "");
    EXPECT_EQ(d.m->registerStart, "2026-01-01");
    EXPECT_EQ(d.m->registerEnd, "2026-12-16");
    EXPECT_EQ(d.m->registerAppliedEnd, "2026-12-16");
    EXPECT_EQ(d.m->reconBankID, "a1000");  // the first bank account in the service's order
    EXPECT_EQ(d.m->reconDate, "2026-12-16");
    d.m->prepareManualEntry();
    EXPECT_EQ(d.m->manualDate, "2026-12-16");
    ASSERT_TRUE(d.m->report && d.m->register_);
    EXPECT_EQ(d.m->register_->entries.size(), 100);
    EXPECT_GT(d.m->register_->total, 250);
    EXPECT_EQ(d.writes("GET", "/api/accounting/report?start=2026-01-01&end=2026-12-16"), 1);

    d.m->registerStart = "2026-06-01";
    d.load();
    EXPECT_EQ(d.m->registerStart, "2026-06-01");
    // Stored lines come back in position order.
    const auto lines = d.m->recordedBookLines("bill", "b/1");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].position, 1);
    EXPECT_EQ(lines[1].position, 2);

    // An owner without the payment terminal has no service day: the UTC day (early on January
    // 1 east of UTC it is still December 31 there).
    Desk utc;
    utc.session(true, true, {"Books", "Payroll"});
    utc.clock.current = QDateTime(QDate(2027, 1, 1), QTime(0, 30), QTimeZone(9 * 3600));
    utc.load();
    EXPECT_EQ(utc.m->registerEnd, "2026-12-31");
    EXPECT_EQ(utc.m->reconDate, "2026-12-31");
}

TEST(OwnerDeskModel, AFailedLoadKeepsWhatItHadAndSaysWhy) {
    Desk d;
    d.c.server.pushFault(PlazaHttpResponse::error(503, "Books are being upgraded."));
    d.load();
    EXPECT_FALSE(d.m->books);
    EXPECT_EQ(d.m->error, "Books are being upgraded.");
    EXPECT_FALSE(d.m->busy());
    d.load();
    ASSERT_TRUE(d.m->books);
    EXPECT_EQ(d.m->error, "");
    // A failed register leaves the new overview and the old register; the bank defaults wait.
    const auto before = d.m->register_->entries.size();
    d.m->reconBankID.clear();
    d.c.server.loseReplies("GET", "/api/accounting/register", PlazaLostReply::unreadable, 1);
    d.load();
    EXPECT_EQ(d.m->error, "Quill Plaza returned an unreadable response. Try again.");
    EXPECT_EQ(d.m->register_->entries.size(), before);
    EXPECT_EQ(d.m->reconBankID, "");
    EXPECT_EQ(d.signedOut, 0);
}

TEST(OwnerDeskModel, ABillPostsItsLinesOnceAndReloads) {
    Desk d;
    d.load();
    d.fillBill();
    d.m->chooseSavedParty("p/v0");
    EXPECT_EQ(d.m->bookPartyID, "p/v0");
    d.m->typeBookParty("Figma Inc");  // no longer the saved contact's name
    EXPECT_EQ(d.m->bookPartyID, "");
    ASSERT_TRUE(d.m->canReviewBook(BookForm::bill));
    runTask(d.m->submitBook(BookForm::bill));
    EXPECT_EQ(d.writes("POST", "/api/accounting/bills"), 1);
    const QJsonObject body = d.lastBody("/api/accounting/bills");
    EXPECT_EQ(body.value("amount").toInteger(), 1550);
    EXPECT_FALSE(body.contains("party_id"));
    EXPECT_EQ(body.value("lines").toArray().at(1).toObject().value("unit_price_cents").toInteger(), 25);
    EXPECT_EQ(d.m->error, "");
    EXPECT_FALSE(d.m->booksUncertain);
    EXPECT_FALSE(d.m->writing());
    bool listed = false;
    for (const auto& b : d.m->openBills()) listed = listed || b.bill_number == QStringLiteral("F-9000");
    EXPECT_TRUE(listed);
}

// A post whose answer is lost after the service wrote it holds every post, on this desk and
// on any desk built again over the same client, until a read of the books that started after the
// failure shows it: one bill at the service however often the owner presses.
TEST(OwnerDeskModel, AnUnclearPostHoldsEveryPostUntilAReadShowsIt) {
    const PlazaLostReply lost[] = {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable,
                                   PlazaLostReply::failedWithMessage};
    for (PlazaLostReply how : lost) {
        SCOPED_TRACE(int(how));
        Desk d;
        d.load();
        d.fillBill();
        d.c.server.loseReplies("POST", "/api/accounting/bills", how, 1);
        // The read that follows the failure fails too: nothing can tell yet.
        d.c.server.pushFault(PlazaHttpResponse::error(503, "Books are being upgraded."), "GET", "/api/accounting");
        runTask(d.m->submitBook(BookForm::bill));
        EXPECT_EQ(d.writes("POST", "/api/accounting/bills"), 1);
        EXPECT_TRUE(d.m->booksUncertain);
        ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
        EXPECT_TRUE(d.m->booksUncertain);
        // The message says what happened and what to check, never to retry.
        EXPECT_TRUE(d.m->error.contains("may have")) << d.m->error.toStdString();
        EXPECT_TRUE(d.m->error.endsWith(" Check Books before posting another copy.")) << d.m->error.toStdString();
        EXPECT_FALSE(d.m->error.contains("retry", Qt::CaseInsensitive)) << d.m->error.toStdString();
        EXPECT_FALSE(d.m->canPrepareDocument());
        EXPECT_FALSE(d.m->canReviewBook(BookForm::bill));
        // Nothing else is posted, and a desk built again over the same client is held too.
        const int before = d.requests("POST");
        runTask(d.m->submitBook(BookForm::bill));
        d.m->manualDate = "2026-12-16";
        d.m->manualMemo = "x";
        d.m->manualAmount = "1";
        d.m->manualDebitID = "a1000";
        d.m->manualCreditID = "a3000";
        runTask(d.m->postManualEntry());
        runTask(d.m->postBookCorrection({"j1", NativeOwnerModel::BookCorrection::Kind::entry, "x", 1}));
        NativeOwnerModel again(d.c.api, {}, std::nullopt, &d.clock);
        EXPECT_TRUE(again.booksUncertain);
        runTask(again.load());
        EXPECT_EQ(d.requests("POST"), before);
        // That read showed the bill: both desks are free again and say what happened.
        EXPECT_FALSE(again.booksUncertain);
        EXPECT_EQ(again.postNotice, "Bill F-9000 for Figma was recorded; only Plaza's answer was lost.");
        EXPECT_FALSE(d.m->booksUncertain);
        EXPECT_EQ(d.writes("POST", "/api/accounting/bills"), 1);
    }
}

// A 5xx the service answered without writing, and a refusal.
TEST(OwnerDeskModel, AReadThatShowsNoPostFreesTheDeskAndARefusalHoldsNothing) {
    Desk d;
    d.c.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));  // this service is done with what failed
    QStringList told;
    QObject::connect(&d.c.api.holds(), &PlazaWriteHolds::settled, [&told](const PlazaWriteReading& r) { told << r.text; });
    d.load();
    d.fillBill();
    d.c.server.pushFault(PlazaHttpResponse::error(502, "Upstream request timeout"), "POST", "/api/accounting/bills");
    runTask(d.m->submitBook(BookForm::bill));
    EXPECT_TRUE(d.m->booksUncertain);
    // The read the failure starts shows no such bill: the desk says what the holds told.
    ASSERT_TRUE(waitUntil([&] { return !d.m->busy() && !d.m->booksUncertain; }));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(d.m->postNotice, told.last());
    EXPECT_TRUE(d.m->postNotice.startsWith("Bill F-9000 for Figma was not recorded. Nothing was posted; you can post it again."))
        << d.m->postNotice.toStdString();
    EXPECT_EQ(d.m->error, "");
    // The bill opens again as it was typed, and goes out once more.
    d.m->prepareBook(BookForm::bill);
    EXPECT_EQ(d.m->bookNumber, "F-9000");
    EXPECT_EQ(d.m->bookLines.size(), 2);
    d.m->reviewBook();
    runTask(d.m->submitBook(BookForm::bill));
    EXPECT_EQ(d.writes("POST", "/api/accounting/bills"), 2);  // the first never reached the books
    d.m->prepareBook(BookForm::bill);
    EXPECT_EQ(d.m->bookNumber, "");  // recorded: the next bill starts fresh
    EXPECT_EQ(d.m->postNotice, "Bill F-9000 for Figma was posted.");  // and the page says so

    // Reversing an entry twice: the entry is then known reversed, so the register offers its
    // reversal no more, and the second is never sent; it holds nothing.
    d.m->prepareBookCorrection({"j3", NativeOwnerModel::BookCorrection::Kind::entry, "x", 1});
    runTask(d.m->postBookCorrection(*d.m->correctingBook));
    EXPECT_TRUE(d.m->reversedEntries().contains("j3"));
    runTask(d.m->postBookCorrection({"j3", NativeOwnerModel::BookCorrection::Kind::entry, "x", 1}));
    EXPECT_EQ(d.writes("POST", "/api/accounting/entries/j3/reverse"), 1);
    EXPECT_EQ(d.m->error, "This was already done.");
    EXPECT_FALSE(d.m->booksUncertain);
    EXPECT_TRUE(d.m->canPrepareDocument());

    // A refusal by the service holds nothing either.
    d.m->error.clear();
    runTask(d.m->postBookCorrection({"j-none", NativeOwnerModel::BookCorrection::Kind::entry, "x", 1}));
    EXPECT_EQ(d.writes("POST", "/api/accounting/entries/j-none/reverse"), 1);
    EXPECT_FALSE(d.m->error.isEmpty());
    EXPECT_FALSE(d.m->booksUncertain);
    EXPECT_TRUE(d.m->canPrepareDocument());
}

// A correction that went through is never sent again, not even from a second desk over the same
// client that still shows the record as it was before (the service's own refusal of a second
// reversal or void is not something the client leans on).
TEST(OwnerDeskModel, ACorrectionThatWentThroughIsNeverSentAgainFromAnotherDesk) {
    using Kind = NativeOwnerModel::BookCorrection::Kind;
    struct Case {
        NativeOwnerModel::BookCorrection correction;
        QByteArray path;
    };
    const Case cases[] = {
        {{"j261", Kind::entry, "Google Workspace", 7200}, "/api/accounting/entries/j261/reverse"},
        {{"b/1", Kind::bill, "Bill F-2201", 45000}, "/api/accounting/bills/b%2F1/void"},
        {{"ci&1", Kind::invoice, "Invoice 1042", 480000}, "/api/accounting/customer-invoices/ci%261/void"},
        {{"bp1", Kind::billPayment, "Payment ACH 7781", 200000}, "/api/accounting/bill-payments/bp1/void"},
        {{"cr/1", Kind::receipt, "Receipt Check 3310", 200000}, "/api/accounting/customer-receipts/cr%2F1/void"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.correction.label.toStdString());
        Desk d;
        NativeOwnerModel other(d.c.api, {}, std::nullopt, &d.clock);
        d.load();
        runTask(other.load());
        d.m->prepareBookCorrection(k.correction);
        other.prepareBookCorrection(k.correction);
        runTask(d.m->postBookCorrection(k.correction));
        ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
        EXPECT_EQ(d.writes("POST", k.path), 1);
        EXPECT_TRUE(d.m->error.isEmpty()) << d.m->error.toStdString();
        // The other desk has not read the books since: it still offers the correction.
        runTask(other.postBookCorrection(k.correction));
        ASSERT_TRUE(waitUntil([&] { return !other.busy(); }));
        EXPECT_EQ(d.writes("POST", k.path), 1) << "sent again from the other desk";
        EXPECT_EQ(other.error, "This was already done.");
        EXPECT_FALSE(other.booksUncertain);
    }
}

// An account code is created once: a second desk over the same client sends the same code no
// more once it went through, while another code goes out.
TEST(OwnerDeskModel, AnAccountCodeIsCreatedOnce) {
    Desk d;
    NativeOwnerModel other(d.c.api, {}, std::nullopt, &d.clock);
    d.load();
    runTask(other.load());
    const auto create = [](NativeOwnerModel& m, const QString& code, const QString& name) {
        m.prepareNewAccount();
        m.accountCode = code;
        m.accountName = name;
        m.showingNewAccount = false;
        runTask(m.createBooksAccount());
    };
    create(*d.m, "6300", "Hosting");
    ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
    EXPECT_EQ(d.writes("POST", "/api/accounting/accounts"), 1);
    create(other, "6300", "Hosting");
    EXPECT_EQ(d.writes("POST", "/api/accounting/accounts"), 1) << "the same code sent again";
    EXPECT_EQ(other.error, "This was already done.");
    create(other, "6400", "Domains");
    ASSERT_TRUE(waitUntil([&] { return !other.busy(); }));
    EXPECT_EQ(d.writes("POST", "/api/accounting/accounts"), 2);
    EXPECT_EQ(d.lastBody("/api/accounting/accounts").value("code").toString(), "6400");
}

// A post that failed with a 5xx and that a read then showed was never recorded reads as the
// read tells it (its own words and, where the service gave one, its reason), not in words the
// desk puts together again.
TEST(OwnerDeskModel, APostTheReadShowsNotRecordedSaysWhatTheReadTold) {
    Desk d;
    d.load();
    QList<PlazaWriteReading> readings;
    QObject::connect(&d.c.api.holds(), &PlazaWriteHolds::settled, [&readings](const PlazaWriteReading& r) { readings.append(r); });
    d.m->prepareManualEntry();
    d.m->manualMemo = "Owner loan";
    d.m->manualAmount = "250.00";
    d.c.server.pushFault(PlazaHttpResponse::error(500, "Ledger is locked"), "POST", "/api/accounting/entries");
    runTask(d.m->postManualEntry());
    ASSERT_TRUE(waitUntil([&] { return !d.m->busy() && !d.m->booksUncertain; }));
    EXPECT_EQ(d.writes("POST", "/api/accounting/entries"), 1);
    ASSERT_EQ(readings.size(), 1);
    EXPECT_FALSE(readings[0].happened);
    EXPECT_TRUE(readings[0].text.startsWith(QString::fromUtf8("The journal entry \u201COwner loan\u201D was not recorded.")))
        << readings[0].text.toStdString();
    EXPECT_EQ(d.m->postNotice, readings[0].text);
    EXPECT_EQ(d.m->error, "");
    // The entry opens again as it was typed.
    d.m->prepareManualEntry();
    EXPECT_EQ(d.m->manualMemo, "Owner loan");
}

// A new contact whose answer was lost: no second contact until a read shows the first.
TEST(OwnerDeskModel, AnUnclearNewContactIsNotCreatedTwice) {
    Desk d;
    d.load();
    d.m->prepareNewParty();
    d.m->partyName = "Northwind Print";
    d.c.server.loseReplies("POST", "/api/accounting/parties", PlazaLostReply::failedWithMessage, 1);
    d.c.server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/accounting");
    runTask(d.m->saveParty(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
    EXPECT_TRUE(d.m->contactHeld());
    EXPECT_FALSE(d.m->booksUncertain);  // posts are not held by a contact
    EXPECT_FALSE(d.m->canSaveParty());
    runTask(d.m->saveParty(std::nullopt));
    EXPECT_EQ(d.writes("POST", "/api/accounting/parties"), 1);
    d.load();
    EXPECT_FALSE(d.m->contactHeld());
    EXPECT_EQ(d.m->postNotice, "The contact Northwind Print was saved; only Plaza's answer was lost.");
}

TEST(OwnerDeskModel, FailuresThatAreNotUnclear) {
    Desk d;
    d.load();
    // A lost session signs out and locks nothing.
    d.fillBill();
    d.c.server.pushFault(PlazaHttpResponse::error(401, "gone"));
    runTask(d.m->submitBook(BookForm::bill));
    EXPECT_EQ(d.signedOut, 1);
    EXPECT_FALSE(d.m->booksUncertain);
    EXPECT_EQ(d.m->error, "");
    d.c.signInSandbox("u-1");
    // The legal name shows the refusal alone and stays usable.
    d.m->prepareBook(BookForm::company);
    d.m->bookParty = "  Another LLC \n";
    runTask(d.m->submitBook(BookForm::company));
    EXPECT_EQ(d.lastBody("/api/accounting/company").value("name").toString(), "Another LLC");
    EXPECT_EQ(d.m->error, "These books already have financial activity for Halvorn Digital LLC.");
    EXPECT_FALSE(d.m->booksUncertain);
}

TEST(OwnerDeskModel, OneWriteAtATimeAndALoadNeverReleasesIt) {
    Desk d;
    d.load();
    d.fillBill();
    PlazaHttpResponse slow = PlazaHttpResponse::json(QJsonObject{{"id", "b-slow"}});
    slow.delayMs = 2000;  // long enough for a whole load to finish meanwhile
    d.c.server.pushFault(slow);
    bool done = false;
    d.m->run([](NativeOwnerModel* m, bool* flag) -> QCoro::Task<void> {
        co_await m->submitBook(BookForm::bill);
        *flag = true;
    }(d.m.get(), &done));
    EXPECT_TRUE(d.m->writing());
    ASSERT_TRUE(waitUntil([&] { return d.writes("POST", "/api/accounting/bills") == 1; }));
    // A refresh during the post does not open the lock for a second post.
    d.m->reload();
    ASSERT_TRUE(waitUntil([&] { return !d.m->loading(); }));
    EXPECT_FALSE(done);
    EXPECT_TRUE(d.m->writing());
    runTask(d.m->submitBook(BookForm::bill));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(d.writes("POST", "/api/accounting/bills"), 1);
    EXPECT_FALSE(d.m->writing());
}

TEST(OwnerDeskModel, TheNewestLoadWins) {
    Desk d;
    d.load();
    // A refresh whose overview answers late, then a load that sees a new account: the late
    // reply must not put the old books back.
    PlazaHttpResponse late = PlazaHttpResponse::json(QJsonObject{{"company", "Old"}, {"source_linked", false},
                                                                 {"accounts", QJsonArray{}}, {"entries", QJsonArray{}},
                                                                 {"entry_count", 0}, {"bills", QJsonArray{}},
                                                                 {"customer_invoices", QJsonArray{}}, {"bank_rows", QJsonArray{}}});
    late.delayMs = 500;
    d.c.server.pushFault(late);
    d.m->reload();
    QTest::qWait(50);
    d.load();
    EXPECT_EQ(d.m->books->company, "Halvorn Digital LLC");
    QTest::qWait(700);
    EXPECT_EQ(d.m->books->company, "Halvorn Digital LLC");
    EXPECT_FALSE(d.m->loading());
}

TEST(OwnerDeskModel, SettlementsEntriesAndCorrectionsSendTheirRequests) {
    Desk d;
    d.load();
    // A bill payment: the full balance offered, an id with "/" encoded in the path.
    PlazaBooksBill bill;
    for (const auto& b : d.m->openBills())
        if (b.id == "b/1") bill = b;
    d.m->prepareBillPayment(bill);
    EXPECT_EQ(d.m->settlementAmount, "450.00");
    EXPECT_EQ(d.m->settlementAccountID, "a1000");
    d.m->settlementReference = " ACH 1 ";
    ASSERT_TRUE(d.m->canReviewSettlement(bill.remaining, d.m->bankAccounts()));
    d.m->settlementAmount = "450.01";
    EXPECT_FALSE(d.m->canReviewSettlement(bill.remaining, d.m->bankAccounts()));
    d.m->settlementAmount = "450";
    runTask(d.m->recordBillPayment(bill));
    EXPECT_EQ(d.lastBody("/api/accounting/bills/b%2F1/payments"),
              QJsonObject({{"amount", 45000}, {"paid_on", "2026-12-16"}, {"bank_account_id", "a1000"}, {"reference", " ACH 1 "}}));
    for (const auto& b : d.m->openBills()) EXPECT_NE(b.id, "b/1");
    // A voided document keeping its balance is never offered for payment.
    for (const auto& i : d.m->openInvoices()) EXPECT_NE(i.status, "Voided");

    // A manual entry: debit then credit, nothing else on each line.
    d.m->prepareManualEntry();
    EXPECT_EQ(d.m->manualDebitID, "a1000");
    EXPECT_EQ(d.m->manualCreditID, "a1005");
    d.m->manualMemo = " Transfer ";
    d.m->manualAmount = "125.50";
    ASSERT_TRUE(d.m->canReviewManualEntry());
    runTask(d.m->postManualEntry());
    EXPECT_EQ(d.lastBody("/api/accounting/entries"),
              QJsonObject({{"date", "2026-12-16"}, {"memo", " Transfer "},
                           {"lines", QJsonArray{QJsonObject{{"account_id", "a1000"}, {"debit", 12550}},
                                                QJsonObject{{"account_id", "a1005"}, {"credit", 12550}}}}}));

    // Each correction goes to its own path.
    const struct {
        NativeOwnerModel::BookCorrection::Kind kind;
        const char* id;
        const char* target;
    } corrections[] = {
        {NativeOwnerModel::BookCorrection::Kind::billPayment, "bp1", "/api/accounting/bill-payments/bp1/void"},
        {NativeOwnerModel::BookCorrection::Kind::receipt, "cr/1", "/api/accounting/customer-receipts/cr%2F1/void"},
        {NativeOwnerModel::BookCorrection::Kind::invoice, "ci&1", "/api/accounting/customer-invoices/ci%261/void"},
        {NativeOwnerModel::BookCorrection::Kind::entry, "j3", "/api/accounting/entries/j3/reverse"},
    };
    for (const auto& k : corrections) {
        SCOPED_TRACE(k.target);
        d.m->prepareBookCorrection({k.id, k.kind, "x", 1});
        runTask(d.m->postBookCorrection(*d.m->correctingBook));
        EXPECT_EQ(d.writes("POST", k.target), 1);
        EXPECT_EQ(d.m->error, "");
    }
    // The reversal shows in the register with what it reverses.
    bool reversed = false;
    for (const auto& e : d.m->register_->entries) reversed = reversed || e.reverses_id == QStringLiteral("j3");
    EXPECT_TRUE(reversed);
    EXPECT_FALSE(d.m->booksUncertain);
}

TEST(OwnerDeskModel, BankImportReviewAndReconciliation) {
    Desk d;
    d.load();
    d.m->reconBankID = "a1005";
    d.m->takeBankFile("dec.csv", "Date,Description,Amount\n12/20/2026,Interest,1.00\n2026-12-12,INTEREST,12.34\n");
    ASSERT_EQ(d.m->bankCSVRows.size(), 2);
    EXPECT_EQ(d.m->bankReadyLine(), "dec.csv \u00B7 2 rows ready for Mercury savings");
    runTask(d.m->importBankCSV());
    EXPECT_EQ(d.m->bankImportNotice, "1 rows imported; 1 duplicates skipped.");
    EXPECT_TRUE(d.m->bankCSVRows.isEmpty());

    // A bad file clears the ready rows and shows the reader's message.
    d.m->takeBankFile("x.csv", "Date,Description,Amount\n2026-12-01,x,\"12,34\"\n");
    EXPECT_EQ(d.m->error, "Row 2 has an invalid amount.");
    EXPECT_EQ(d.m->bankImportNotice, "1 rows imported; 1 duplicates skipped.");

    // Categorize the sent Mercury row; a match must fit account and amount.
    PlazaBooksBankRow figma;
    for (const auto& r : d.m->books->bank_rows)
        if (r.id == "br/1") figma = r;
    d.m->prepareBankRow(figma);
    EXPECT_EQ(d.m->bankCategoryID, "a6000");  // the first non-bank Expense account
    runTask(d.m->categorizeBankRow(figma));
    EXPECT_EQ(d.writes("POST", "/api/accounting/bank-rows/br%2F1/post"), 1);
    PlazaBooksBankRow interest;
    for (const auto& r : d.m->books->bank_rows)
        if (r.id == "br&3") interest = r;
    d.m->bankMatchID = "j3";  // an entry of another account and amount
    runTask(d.m->matchBankRow(interest));
    EXPECT_EQ(d.writes("POST", "/api/accounting/bank-rows/br%263/match"), 0);

    // Unmatching returns the row to its own account.
    PlazaBooksMatchedRow matched;
    for (const auto& r : *d.m->books->bank_matched)
        if (r.id == "brm1") matched = r;
    runTask(d.m->unmatchBankRow(matched));
    bool back = false;
    for (const auto& r : d.m->books->bank_rows) back = back || (r.id == "brm1" && r.bank_account_id == "a1000");
    EXPECT_TRUE(back);

    // Preview, then a closable test that follows the typed account, day and balance.
    d.m->reconBankID = "a1005";
    d.m->reconDate = "2026-12-31";
    d.m->reconBalance = "0";
    runTask(d.m->previewReconciliation());
    ASSERT_TRUE(d.m->reconPreview);
    d.m->reconBalance = PlazaBooksValues::dollarsText(d.m->reconPreview->adjusted_balance);
    EXPECT_FALSE(d.m->closable());  // unmatched rows of this account remain
    d.m->reconPreview->unmatched_count = 0;
    EXPECT_TRUE(d.m->closable());
    d.m->reconDate = "2026-12-30";
    EXPECT_FALSE(d.m->closable());
}

TEST(OwnerDeskModel, RegisterPagesWorkspaceRecordsAndContacts) {
    Desk d;
    d.load();
    // Pages of 100 with the applied filter; an edited filter stops "Load more" until applied.
    const qint64 total = d.m->register_->total;
    ASSERT_GT(total, 200);
    runTask(d.m->loadRegister(false));
    EXPECT_EQ(d.writes("GET", "/api/accounting/register?start=2026-01-01&end=2026-12-16&account_id=&limit=100&offset=100"), 1);
    EXPECT_EQ(d.m->register_->entries.size(), 200);
    d.m->registerAccountID = "a&1";
    EXPECT_FALSE(d.m->canLoadMoreRegister());
    d.m->registerStart = "2026-03-01";
    d.m->registerEnd = "2026-02-28";
    EXPECT_FALSE(d.m->canApplyRegister());
    d.m->registerEnd = "2026-03-01";
    runTask(d.m->loadRegister(true));
    EXPECT_EQ(d.writes("GET", "/api/accounting/register?start=2026-03-01&end=2026-03-01&account_id=a%261&limit=100&offset=0"), 1);
    EXPECT_EQ(d.m->registerAppliedAccountID, "a&1");
    EXPECT_TRUE(d.m->register_->entries.isEmpty());

    // Workspace records: link, then a payment without an invoice needs an Income account.
    runTask(d.m->setSourceLinked(true));
    ASSERT_TRUE(d.m->books->source_linked);
    const auto& payments = d.m->books->source_review->payments;
    ASSERT_EQ(payments.size(), 2);
    const auto& loose = payments[1];
    d.m->prepareSourceReview({loose.id, "payment", loose.reference, loose.amount, loose.document_id});
    EXPECT_EQ(d.m->sourceIncomeAccountID, "a4000");
    d.m->sourceIncomeAccountID = "a4200";
    runTask(d.m->postSource(*d.m->reviewingSource));
    EXPECT_EQ(d.lastBody("/api/accounting/source-post"),
              QJsonObject({{"id", "wp&2"}, {"kind", "payment"}, {"income_account_id", "a4200"}}));
    const auto& linked = d.m->books->source_review->payments.at(0);
    runTask(d.m->postSource({linked.id, "payment", linked.reference, linked.amount, linked.document_id}));
    EXPECT_FALSE(d.lastBody("/api/accounting/source-post").contains("income_account_id"));

    // A contact edited: the id is one path piece, the fields go trimmed.
    PlazaBooksParty vendor;
    for (const auto& p : *d.m->books->parties)
        if (p.id == "p/v0") vendor = p;
    d.m->prepareEditParty(vendor);
    d.m->partyName = " Figma Inc ";
    d.m->partyActive = false;
    ASSERT_TRUE(d.m->canSaveParty());
    d.m->partyEmail = "a@b";
    EXPECT_FALSE(d.m->canSaveParty());
    d.m->partyEmail = "a@b.c";
    runTask(d.m->saveParty(vendor.id));
    EXPECT_EQ(d.lastBody("/api/accounting/parties/p%2Fv0"),
              QJsonObject({{"name", "Figma Inc"}, {"email", "a@b.c"}, {"phone", ""}, {"address", ""}, {"active", false}}));
    EXPECT_EQ(d.m->error, "");
}

TEST(OwnerDeskModel, AStatementFileIsReadOnlyUpToItsLimit) {
    Desk d;
    d.load();
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    QByteArray exact = "Date,Description,Amount\n2026-12-01,Coffee,-4.50\n";
    exact.append(QByteArray(PlazaBankCSV::maxFileBytes - exact.size(), ' '));
    // Read and parsed on a worker thread; the desk says which file it is reading meanwhile.
    auto reading = d.m->chooseBankFile(write("exact.csv", exact));
    EXPECT_EQ(d.m->bankFileReading, "exact.csv");
    runTask(std::move(reading));
    EXPECT_EQ(d.m->bankFileReading, "");
    EXPECT_EQ(d.m->bankCSVRows.size(), 1);
    EXPECT_EQ(d.m->bankCSVFilename, "exact.csv");
    // Far past the limit: refused with the reader's message, the ready rows cleared.
    runTask(d.m->chooseBankFile(write("big.csv", exact + QByteArray(4'000'000, ' '))));
    EXPECT_EQ(d.m->error, "Choose a UTF-8 CSV under 900 KB.");
    EXPECT_TRUE(d.m->bankCSVRows.isEmpty());
    EXPECT_EQ(d.m->bankCSVFilename, "");
}

TEST(OwnerDeskModel, AFailedAccountSaveKeepsItsTypedForm) {
    Desk d;
    d.load();
    d.m->prepareNewAccount();
    d.m->accountCode = "1000";  // already used
    d.m->accountName = "Second checking";
    d.m->setAccountType("Asset");
    d.m->accountIsBank = true;
    runTask(d.m->createBooksAccount());
    EXPECT_EQ(d.m->error, "Account code 1000 is already used.");
    EXPECT_FALSE(d.m->booksUncertain);
    d.m->prepareNewAccount();
    EXPECT_EQ(d.m->accountName, "Second checking");
    EXPECT_TRUE(d.m->accountIsBank);
    d.m->accountCode = "1020";
    runTask(d.m->createBooksAccount());
    EXPECT_EQ(d.lastBody("/api/accounting/accounts"),
              QJsonObject({{"code", "1020"}, {"name", "Second checking"}, {"type", "Asset"}, {"bank", true}}));
    d.m->prepareNewAccount();
    EXPECT_EQ(d.m->accountName, "");  // after a success the next form starts fresh
    d.m->setAccountType("Liability");
    EXPECT_FALSE(d.m->accountIsBank);
}

}  // namespace

namespace {

// A statement closes once: the close sends its account, day and balance, and pressing again after
// it sends nothing. While an unclear post is held, no close, receipt or bill payment leaves the
// desk, even from a confirmation that was open when the hold began.
TEST(OwnerDeskModel, AStatementClosesOnceAndNothingIsPostedWhileHeld) {
    Desk d;
    d.load();
    d.m->reconBankID = "a1005";
    d.m->takeBankFile("dec.csv", "Date,Description,Amount\n2026-12-20,Interest,1.00\n");
    runTask(d.m->importBankCSV());
    // Every row of the account categorized: nothing left unmatched.
    QList<PlazaBooksBankRow> rows;
    for (const auto& r : d.m->books->bank_rows)
        if (r.bank_account_id == "a1005") rows << r;
    ASSERT_EQ(rows.size(), 2);
    for (const auto& r : rows) {
        d.m->prepareBankRow(r);
        runTask(d.m->categorizeBankRow(r));
    }
    d.m->reconBankID = "a1005";
    d.m->reconDate = "2026-12-31";
    d.m->reconBalance = "0";
    runTask(d.m->previewReconciliation());
    ASSERT_TRUE(d.m->reconPreview);
    d.m->reconBalance = PlazaBooksValues::dollarsText(d.m->reconPreview->adjusted_balance);
    ASSERT_TRUE(d.m->closable());
    const auto closings = [&d] { return d.c.sandbox->data.value("books").toObject().value("reconciliations").toArray().size(); };
    const auto closedBefore = closings();

    // Ready to close, to take a receipt and to pay a bill when a hold begins.
    PlazaBooksInvoice invoice = d.m->openInvoices().value(0);
    ASSERT_FALSE(invoice.id.isEmpty());
    d.m->prepareInvoiceReceipt(invoice);
    d.m->settlementReference = "R-1";
    ASSERT_TRUE(d.m->canReviewSettlement(invoice.remaining, d.m->receiptAccounts()));
    PlazaWriteHolds::Hold hold;
    hold.sent = QByteArrayLiteral("{}");
    d.c.api.holds().hold(NativeOwnerModel::postHoldKey(), hold);
    ASSERT_TRUE(d.m->booksUncertain);
    const int before = d.requests("POST");
    runTask(d.m->recordInvoiceReceipt(invoice));
    PlazaBooksBill bill = d.m->openBills().value(0);
    ASSERT_FALSE(bill.id.isEmpty());
    d.m->settlementAccountID = "a1000";
    runTask(d.m->recordBillPayment(bill));
    runTask(d.m->closeReconciliation());
    EXPECT_EQ(d.requests("POST"), before);
    d.c.api.holds().release(NativeOwnerModel::postHoldKey());
    ASSERT_FALSE(d.m->booksUncertain);

    runTask(d.m->closeReconciliation());
    EXPECT_EQ(d.writes("POST", "/api/accounting/reconciliations"), 1);
    const QJsonObject sent = d.lastBody("/api/accounting/reconciliations");
    EXPECT_EQ(sent.value("bank_account_id"), "a1005");
    EXPECT_EQ(sent.value("statement_date"), "2026-12-31");
    EXPECT_EQ(d.m->error, "");
    EXPECT_FALSE(d.m->reconPreview);
    runTask(d.m->closeReconciliation());
    EXPECT_EQ(d.writes("POST", "/api/accounting/reconciliations"), 1);
    EXPECT_EQ(closings(), closedBefore + 1);
}

}  // namespace

namespace {

// The four posts whose lost answers are told from the books, each ready to press on a loaded
// desk: a customer receipt, a bill payment, a manual entry and a reversal.
struct LostPost {
    const char* name;
    QByteArray path;
    QString what;
    std::function<void(Desk&)> fill;
    std::function<QCoro::Task<void>(Desk&)> press;
    std::function<bool(Desk&)> keptTyping;
};

PlazaBooksInvoice invoiceOf(Desk& d, const QString& id) {
    for (const auto& i : d.m->openInvoices())
        if (i.id == id) return i;
    return {};
}

PlazaBooksBill billOf(Desk& d, const QString& id) {
    for (const auto& b : d.m->openBills())
        if (b.id == id) return b;
    return {};
}

QList<LostPost> lostPosts() {
    return {
        {"a customer receipt", "/api/accounting/customer-invoices/ci%261/receipts",
         "The receipt of $4,800.00 from Northwind Dental",
         [](Desk& d) {
             d.m->prepareInvoiceReceipt(invoiceOf(d, "ci&1"));
             d.m->settlementReference = "DEP 55";
         },
         [](Desk& d) { return d.m->recordInvoiceReceipt(invoiceOf(d, "ci&1")); },
         [](Desk& d) { return d.m->settlementReference == "DEP 55" && d.m->settlementAmount == "4800.00"; }},
        {"a bill payment", "/api/accounting/bills/b%2F1/payments", "The payment of $450.00 to Figma",
         [](Desk& d) {
             d.m->prepareBillPayment(billOf(d, "b/1"));
             d.m->settlementReference = "ACH 9";
         },
         [](Desk& d) { return d.m->recordBillPayment(billOf(d, "b/1")); },
         [](Desk& d) { return d.m->settlementReference == "ACH 9" && d.m->settlementAmount == "450.00"; }},
        {"a manual entry", "/api/accounting/entries", "The journal entry \u201COwner loan\u201D",
         [](Desk& d) {
             d.m->prepareManualEntry();
             d.m->manualMemo = "Owner loan";
             d.m->manualAmount = "250.00";
         },
         [](Desk& d) { return d.m->postManualEntry(); },
         [](Desk& d) {
             d.m->prepareManualEntry();  // the sheet opens again as it was typed
             return d.m->manualMemo == "Owner loan" && d.m->manualAmount == "250.00";
         }},
        {"a reversal", "/api/accounting/entries/j3/reverse", "The correction of Entry j3",
         [](Desk& d) { d.m->prepareBookCorrection({"j3", NativeOwnerModel::BookCorrection::Kind::entry, "Entry j3", 100}); },
         [](Desk& d) { return d.m->postBookCorrection(*d.m->correctingBook); },
         [](Desk& d) { return d.m->correctingBook && d.m->correctionDate == "2026-12-16"; }},
    };
}

// A post whose answer was lost is told by the post itself: another entry written meanwhile (by
// another window, straight through the API here) never makes a post that never reached the
// books read as recorded, and one that did reach them is found.
TEST(OwnerDeskModel, ALostPostIsToldByThePostItselfNeverByAnotherEntry) {
    for (const LostPost& p : lostPosts()) {
        for (const bool reached : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (reached ? ", answer lost after it was written" : ", 502 before it was written"));
            Desk d;
            d.c.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));  // this service is done with what failed
            d.load();
            p.fill(d);
            // Another window posts an entry after this desk read the books.
            runTask(postBooksEntry(d.c.api, "2026-12-16", "Another window", "a1000", "a3000", 100));
            const int sentBefore = d.writes("POST", p.path);
            if (reached) d.c.server.loseReplies("POST", p.path, PlazaLostReply::drop, 1);
            else d.c.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", p.path);
            runTask(p.press(d));
            ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
            EXPECT_EQ(d.writes("POST", p.path), sentBefore + 1);
            EXPECT_FALSE(d.m->booksUncertain) << "the read after the failure told";
            if (reached) {
                EXPECT_EQ(d.m->postNotice, p.what + " was recorded; only Plaza's answer was lost.");
            } else {
                EXPECT_TRUE(d.m->postNotice.startsWith(p.what + " was not recorded. Nothing was posted; you can post it again."))
                    << d.m->postNotice.toStdString();
                EXPECT_TRUE(p.keptTyping(d));
            }
        }
    }
}

// While one of these posts is on its way no other post leaves the desk, and once its answer is
// lost (and no read can tell yet) none does: each post's own lock, tested for every pair.
TEST(OwnerDeskModel, NoPostLeavesTheDeskWhileAnotherIsOnItsWayOrUnclear) {
    struct Post {
        const char* name;
        QByteArray path;
        std::function<void(Desk&)> fill;
        std::function<QCoro::Task<void>(Desk&)> press;
        QByteArray read = {};  // a read the post makes before it is sent (a refused post makes none)
    };
    const auto row = [](Desk& d) {
        for (const auto& r : d.m->books->bank_rows)
            if (r.canPost()) return r;
        return PlazaBooksBankRow{};
    };
    const QList<Post> posts{
        {"receipt", "/api/accounting/customer-invoices/ci%261/receipts",
         [](Desk& d) {
             d.m->settlementAmount = "10.00";
             d.m->settlementDate = "2026-12-16";
             d.m->settlementReference = "R-1";
             d.m->settlementAccountID = "a1000";
         },
         [](Desk& d) { return d.m->recordInvoiceReceipt(invoiceOf(d, "ci&1")); }},
        {"bill payment", "/api/accounting/bills/b%2F1/payments", [](Desk&) {},
         [](Desk& d) { return d.m->recordBillPayment(billOf(d, "b/1")); }},
        {"manual entry", "/api/accounting/entries",
         [](Desk& d) {
             d.m->prepareManualEntry();
             d.m->manualMemo = "Owner loan";
             d.m->manualAmount = "1.00";
         },
         [](Desk& d) { return d.m->postManualEntry(); }, "/api/accounting/register?start=2026-12-16&end=2026-12-16"},
        {"bank row post", "/api/accounting/bank-rows/",
         [row](Desk& d) { d.m->prepareBankRow(row(d)); },
         [row](Desk& d) { return d.m->categorizeBankRow(row(d)); }},
    };
    const auto pressAll = [&posts](Desk& d) {
        for (const Post& q : posts) runTask(q.press(d));
    };
    const auto sent = [&posts](Desk& d) {
        QList<int> n;
        for (const Post& q : posts) {
            int k = 0;
            for (const auto& r : d.c.server.requests())
                k += (r.method == "POST" && r.target.startsWith(q.path)) || (!q.read.isEmpty() && r.target.startsWith(q.read));
            n << k;
        }
        return n;
    };
    for (int i = 0; i < posts.size(); ++i) {
        const Post& first = posts[i];
        SCOPED_TRACE(first.name);
        Desk d;
        d.load();
        for (const Post& q : posts) q.fill(d);
        // On its way: every post pressed meanwhile, this one included, sends nothing.
        d.c.server.delayReplies("POST", first.path, 400);
        bool done = false;
        d.m->run([](Desk* desk, const Post* p, bool* flag) -> QCoro::Task<void> {
            co_await p->press(*desk);
            *flag = true;
        }(&d, &first, &done));
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& r : d.c.server.requests())
                if (r.method == "POST" && r.target.startsWith(first.path)) return true;
            return false;
        }));
        const QList<int> during = sent(d);
        pressAll(d);
        EXPECT_EQ(sent(d), during) << "pressed while it was on its way";
        ASSERT_TRUE(waitUntil([&] { return done && !d.m->busy(); }));

        // Its answer lost and the read after it failing too: every post stays refused.
        for (const Post& q : posts) q.fill(d);
        d.c.server.loseReplies("POST", first.path, PlazaLostReply::drop, 1);
        d.c.server.pushFault(PlazaHttpResponse::error(503, "Books are being upgraded."), "GET", "/api/accounting");
        runTask(first.press(d));
        ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
        ASSERT_TRUE(d.m->booksUncertain);
        const QList<int> held = sent(d);
        pressAll(d);
        EXPECT_EQ(sent(d), held) << "pressed while its result is unclear";
    }
}

// A write no read can tell about (its day of the register could not be read before it was
// sent) stays held, says what to check, and is let go only when the owner has checked.
TEST(OwnerDeskModel, AHoldNoReadCanTellWaitsForTheOwnersCheck) {
    Desk d;
    d.c.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));  // this service is done with what failed
    d.load();
    d.m->prepareManualEntry();
    d.m->manualMemo = "Owner loan";
    d.m->manualAmount = "250.00";
    // The day's register, read as the entry is sent, cannot be read.
    d.c.server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/accounting/register");
    d.c.server.loseReplies("POST", "/api/accounting/entries", PlazaLostReply::drop, 1);
    runTask(d.m->postManualEntry());
    ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
    EXPECT_TRUE(d.m->booksUncertain);
    ASSERT_EQ(d.m->untoldHolds().size(), 1);
    EXPECT_TRUE(d.m->untoldNotice().contains(QString::fromUtf8("The journal entry \u201COwner loan\u201D"))) << d.m->untoldNotice().toStdString();
    d.load();
    EXPECT_TRUE(d.m->booksUncertain) << "a read still cannot tell";
    d.m->liftUntold();
    EXPECT_FALSE(d.m->booksUncertain);
    EXPECT_TRUE(d.m->untoldHolds().isEmpty());
    EXPECT_TRUE(d.m->canPrepareDocument());
}

}  // namespace

namespace {

// A statement import whose answer was lost is told by every row it sent: a first row the service
// skipped as identical to one it had never makes an import that landed read as not imported; it
// reads as not imported only when none of its rows was added, and a read cannot tell an import
// whose every row was there already.
TEST(OwnerDeskModel, ALostImportIsToldByEveryRowItSentNotByItsFirst) {
    // INTEREST 12.34 on December 12 is already a row of the savings account.
    const QByteArray firstThere = "Date,Description,Amount\n2026-12-12,INTEREST,12.34\n2026-12-20,Interest,1.00\n";
    const QByteArray allThere = "Date,Description,Amount\n2026-12-12,INTEREST,12.34\n";
    struct Case {
        const char* name;
        QByteArray file;
        bool reached;  // the route ran and the answer was lost; else a 502 before it
        QString notice;
        int added;
        bool untold;
    };
    const Case cases[] = {
        {"first row there, the rest imported", firstThere, true,
         "The statement rows were imported; only Plaza's answer was lost.", 1, false},
        {"first row there, nothing imported", firstThere, false,
         "The statement rows were not imported. You can import them again.", 0, false},
        {"every row there already", allThere, true, "", 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Desk d;
        d.c.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));  // this service is done with what failed
        d.load();
        d.m->reconBankID = "a1005";
        d.m->takeBankFile("dec.csv", k.file);
        const auto rowsOfSavings = [&d] {
            int n = 0;
            for (const QJsonValue& r : d.c.sandbox->data.value("books").toObject().value("bank_rows").toArray())
                n += r.toObject().value("bank_account_id").toString() == QLatin1String("a1005");
            return n;
        };
        const int before = rowsOfSavings();
        if (k.reached) d.c.server.loseReplies("POST", "/api/accounting/bank-import", PlazaLostReply::drop, 1);
        else d.c.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", "/api/accounting/bank-import");
        runTask(d.m->importBankCSV());
        ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
        EXPECT_EQ(d.writes("POST", "/api/accounting/bank-import"), 1);
        EXPECT_EQ(rowsOfSavings(), before + k.added);
        if (k.notice.isEmpty()) EXPECT_EQ(d.m->postNotice.toStdString(), "");
        else EXPECT_TRUE(d.m->postNotice.startsWith(k.notice)) << d.m->postNotice.toStdString();
        EXPECT_FALSE(d.m->booksUncertain) << "an import posts nothing to the ledger";
        EXPECT_EQ(d.m->untoldHolds().contains(PlazaBooksWrites::bankImportKey("a1005")), k.untold);
        // Found imported, the file is let go of; otherwise it stays ready to send.
        EXPECT_EQ(d.m->bankCSVRows.isEmpty(), k.added > 0);
    }
}

}  // namespace

namespace {

// A gateway that gave up on a bill (the service may still be storing it): the desk never says on
// its own that the bill was not recorded. It says that it may have been, in the service's words,
// until the holds tell; then it says what they told, word for word.
TEST(OwnerDeskModel, AfterAGatewayGaveUpTheDeskSaysOnlyWhatTheHoldsTold) {
    Desk d;
    d.c.api.holds().setTimeoutGrace(std::chrono::milliseconds(300));
    QStringList told;
    QObject::connect(&d.c.api.holds(), &PlazaWriteHolds::settled, [&told](const PlazaWriteReading& r) { told << r.text; });
    d.load();
    d.fillBill();
    d.c.server.pushFault(PlazaHttpResponse::error(504, "Upstream request timeout"), "POST", "/api/accounting/bills");
    runTask(d.m->submitBook(BookForm::bill));
    ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
    QElapsedTimer answered;  // started once the desk's own read after the failure has landed
    answered.start();
    // That read came too soon to tell: the desk is held and says what may have happened.
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(d.m->booksUncertain);
    EXPECT_EQ(d.m->postNotice, "");
    EXPECT_EQ(d.m->error.toStdString(),
              "Upstream request timeout. Plaza may have recorded the post before it failed. Check Books before posting another copy.");
    // A read once the service can have finished shows no such bill.
    ASSERT_TRUE(waitUntil([&] { return answered.elapsed() > 300; }));
    d.load();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(d.m->postNotice, told.last());
    EXPECT_TRUE(told.last().startsWith("Bill F-9000 for Figma was not recorded.")) << told.last().toStdString();
    EXPECT_FALSE(d.m->booksUncertain);
    EXPECT_EQ(d.m->error, "");
    EXPECT_EQ(d.writes("POST", "/api/accounting/bills"), 1);
}

}  // namespace

namespace {

// A held close is told by the day it closed: the account's last closed day is that day (closed),
// an earlier one or none (not closed), or a later one, which closed another statement and tells
// nothing of this one.
TEST(OwnerDeskModel, AHeldCloseIsToldByTheDayItClosedNotByALaterClose) {
    struct Case {
        const char* name;
        std::optional<QString> lastClosed;
        std::optional<bool> happened;  // none: the read tells nothing, the close stays held
    };
    const Case cases[] = {
        {"that day closed", QStringLiteral("2026-12-31"), true},
        {"an earlier day closed", QStringLiteral("2026-11-30"), false},
        {"none closed", std::nullopt, false},
        {"a later day closed", QStringLiteral("2027-01-31"), std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PlazaWriteHolds holds;
        const PlazaWrite close = PlazaBooksWrites::reconciliationClose("a1005", "2026-12-31");
        PlazaWriteHolds::Hold h;
        h.write = close;
        holds.hold(close.key, h);
        PlazaBooksReconciliation preview;
        preview.bank_account_id = "a1005";
        preview.statement_date = "2026-12-31";
        preview.last_closed_date = k.lastClosed;
        const quint64 stamp = holds.readStarted();
        const auto readings = holds.read(close.list, stamp, PlazaBooksWrites::seenReconciliation(preview, "a1005", "2026-12-31"));
        if (!k.happened) {
            EXPECT_TRUE(readings.isEmpty());
            EXPECT_TRUE(holds.isHeld(close.key));
            continue;
        }
        ASSERT_EQ(readings.size(), 1);
        EXPECT_EQ(readings.first().happened, *k.happened);
        EXPECT_FALSE(holds.isHeld(close.key));
    }
}

}  // namespace

namespace {

// A sheet closed by its press keeps what was typed until the post is recorded: a payment or a
// receipt that Plaza did not record (a 502 before it was written, which the desk's read after
// it shows), or an account refused while an earlier create of it is held, opens again as it was
// typed; once nothing holds it, the next press goes once. A sheet opened again while its post is
// on its way closes when that post is recorded: the same press again would post it twice.
TEST(OwnerDeskModel, ASheetPressedAndNotRecordedOpensAgainAsTypedAndGoesOnce) {
    struct Settlement {
        const char* name;
        QByteArray path;
        std::function<void(Desk&)> open;  // the row's button
        std::function<QCoro::Task<void>(Desk&)> press;
        std::function<bool(Desk&)> open_;
    };
    const Settlement settlements[] = {
        {"a bill payment", "/api/accounting/bills/b%2F1/payments", [](Desk& d) { d.m->prepareBillPayment(billOf(d, "b/1")); },
         [](Desk& d) -> QCoro::Task<void> {
             d.m->reviewSettlement();  // "Review payment", then the confirmation's button
             if (!d.m->pendingBillPayment) co_return;
             const PlazaBooksBill b = *d.m->pendingBillPayment;
             d.m->pendingBillPayment.reset();
             co_await d.m->recordBillPayment(b);
         },
         [](Desk& d) { return d.m->settlingBill.has_value(); }},
        {"a customer receipt", "/api/accounting/customer-invoices/ci%261/receipts",
         [](Desk& d) { d.m->prepareInvoiceReceipt(invoiceOf(d, "ci&1")); },
         [](Desk& d) -> QCoro::Task<void> {
             d.m->reviewSettlement();
             if (!d.m->pendingInvoiceReceipt) co_return;
             const PlazaBooksInvoice i = *d.m->pendingInvoiceReceipt;
             d.m->pendingInvoiceReceipt.reset();
             co_await d.m->recordInvoiceReceipt(i);
         },
         [](Desk& d) { return d.m->settlingInvoice.has_value(); }},
    };
    for (const Settlement& s : settlements) {
        SCOPED_TRACE(s.name);
        {
            Desk d;
            d.load();
            s.open(d);
            d.m->settlementAmount = "100.00";
            d.m->settlementReference = "REF 77";
            d.c.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", s.path);
            runTask(s.press(d));
            ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
            ASSERT_FALSE(d.m->booksUncertain) << "the read after the failure showed it was not recorded";
            EXPECT_FALSE(s.open_(d));
            s.open(d);  // opened again from the document's row
            EXPECT_EQ(d.m->settlementAmount, "100.00");
            EXPECT_EQ(d.m->settlementReference, "REF 77");
            runTask(s.press(d));
            ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
            EXPECT_EQ(d.writes("POST", s.path), 2);
            EXPECT_EQ(d.lastBody(s.path).value("reference"), "REF 77");
            s.open(d);  // recorded: the next sheet starts fresh
            EXPECT_EQ(d.m->settlementReference, "");
        }
        {
            SCOPED_TRACE("opened again while on its way");
            Desk d;
            d.load();
            s.open(d);
            d.m->settlementAmount = "100.00";
            d.m->settlementReference = "REF 78";
            d.c.server.delayReplies("POST", s.path, 300, 1);
            d.m->run(s.press(d));
            ASSERT_TRUE(waitUntil([&] { return d.m->busy(); }));
            s.open(d);
            ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
            // Recorded: whatever sheet is still open, pressing it sends no second copy.
            if (s.open_(d)) runTask(s.press(d));
            EXPECT_EQ(d.writes("POST", s.path), 1);
        }
    }
    {
        SCOPED_TRACE("a new account pressed while an earlier create of it is held");
        Desk d;
        d.load();
        const QString key = PlazaBooksWrites::accountCreateKey("6300");
        PlazaWriteHolds::Hold hold;
        hold.sent = QByteArrayLiteral("{}");
        d.c.api.holds().hold(key, hold);
        d.m->prepareNewAccount();
        d.m->accountCode = "6300";
        d.m->accountName = "Hosting";
        d.m->showingNewAccount = false;  // "Create account" closes the sheet
        runTask(d.m->createBooksAccount());
        EXPECT_EQ(d.writes("POST", "/api/accounting/accounts"), 0);
        d.m->prepareNewAccount();  // opened again while held: refused again
        d.m->showingNewAccount = false;
        runTask(d.m->createBooksAccount());
        d.c.api.holds().release(key);
        d.m->prepareNewAccount();
        EXPECT_EQ(d.m->accountCode, "6300");
        EXPECT_EQ(d.m->accountName, "Hosting");
        ASSERT_TRUE(d.m->canCreateAccount());
        runTask(d.m->createBooksAccount());
        EXPECT_EQ(d.writes("POST", "/api/accounting/accounts"), 1);
    }
    {
        SCOPED_TRACE("a new account opened again while on its way");
        Desk d;
        d.load();
        d.m->prepareNewAccount();
        d.m->accountCode = "6300";
        d.m->accountName = "Hosting";
        d.m->showingNewAccount = false;
        d.c.server.delayReplies("POST", "/api/accounting/accounts", 300, 1);
        d.m->run(d.m->createBooksAccount());
        ASSERT_TRUE(waitUntil([&] { return d.m->busy(); }));
        d.m->prepareNewAccount();
        ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
        EXPECT_FALSE(d.m->showingNewAccount) << "the sheet of the account made is still open";
        EXPECT_EQ(d.writes("POST", "/api/accounting/accounts"), 1);
    }
}

// A statement close Plaza did not record (a 502 before it was written): the read after it shows
// the statement still open, its preview shows again, and the close goes once.
TEST(OwnerDeskModel, AStatementCloseNotRecordedCanBeClosedOnceTheReadShowsIt) {
    Desk d;
    // The savings account's December rows all posted.
    d.setBooks([](QJsonObject& b) {
        QJsonArray rows;
        for (const QJsonValue& r : b.value("bank_rows").toArray())
            if (r.toObject().value("id").toString() != "br&3") rows.append(r);
        b.insert("bank_rows", rows);
        QJsonArray matched = b.value("bank_matched").toArray();
        matched.append(QJsonObject{{"id", "br&3"}, {"bank_account_id", "a1005"}, {"row_date", "2026-12-12"}, {"description", "INTEREST"},
                                   {"amount", 1234}, {"source_type", "bank"}, {"entry_id", "j-interest"}});
        b.insert("bank_matched", matched);
        QJsonArray journal = b.value("journal").toArray();
        journal.append(QJsonObject{{"id", "j-interest"}, {"entry_date", "2026-12-12"}, {"memo", "INTEREST"},
                                   {"lines", QJsonArray{QJsonObject{{"account_id", "a1005"}, {"debit", 1234}, {"credit", 0}},
                                                        QJsonObject{{"account_id", "a4200"}, {"debit", 0}, {"credit", 1234}}}}});
        b.insert("journal", journal);
    });
    d.load();
    d.m->reconBankID = "a1005";
    d.m->reconDate = "2026-12-31";
    d.m->reconBalance = "0";
    runTask(d.m->previewReconciliation());
    ASSERT_TRUE(d.m->reconPreview);
    d.m->reconBalance = PlazaBooksValues::dollarsText(d.m->reconPreview->adjusted_balance);
    ASSERT_TRUE(d.m->closable());
    const auto closings = [&d] { return d.c.sandbox->data.value("books").toObject().value("reconciliations").toArray().size(); };
    const auto before = closings();
    d.c.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", "/api/accounting/reconciliations");
    runTask(d.m->closeReconciliation());
    ASSERT_TRUE(waitUntil([&] { return !d.m->busy(); }));
    ASSERT_FALSE(d.m->booksUncertain) << "the read after the failure showed the statement open";
    ASSERT_TRUE(d.m->reconPreview) << "the statement's preview is gone";
    ASSERT_TRUE(d.m->closable());
    runTask(d.m->closeReconciliation());
    EXPECT_EQ(d.writes("POST", "/api/accounting/reconciliations"), 2);
    EXPECT_EQ(closings(), before + 1);
    EXPECT_FALSE(d.m->reconPreview);
}

}  // namespace
