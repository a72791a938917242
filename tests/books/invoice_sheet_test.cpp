// The invoice sheet: its load, the body it sends, failures, the newest client search, real
// days, and a create that ends after the sheet is gone.
#include "books/invoice_form.h"
#include "api/write_holds.h"
#include "books/invoice_sheet.h"
#include "design/buttons.h"

#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

namespace {

class InvoiceSheetTest : public ::testing::Test {
protected:
    PlazaTestClient client;
    QHash<QString, PlazaHttpServer::Handler> replace;
    QList<QString> created;
    int signedOut = 0;
    QJsonArray accounts = {QJsonObject{{"id", "a-int"}, {"code", "4900"}, {"name", "Interest"}, {"type", "Income"}, {"debits", 0}, {"credits", 0}, {"bank", 0}},
                           QJsonObject{{"id", "a-svc"}, {"code", "4000"}, {"name", "Consulting Services"}, {"type", "Income"}, {"debits", 0}, {"credits", 0}, {"bank", 0}}};

    void SetUp() override {
        client.signIn();
        auto serve = [this](const QByteArray& method, const QString& path, PlazaHttpServer::Handler normal) {
            client.server.route(method, path, [this, path, normal](const PlazaHttpRequest& req) {
                if (replace.contains(path)) return replace.value(path)(req);
                return normal(req);
            });
        };
        serve("GET", "/api/accounting", [this](const PlazaHttpRequest&) {
            QJsonObject o{{"company", "Halvorn"}, {"source_linked", false}, {"accounts", accounts}, {"entries", QJsonArray{}},
                          {"entry_count", 0}, {"bills", QJsonArray{}}, {"bank_rows", QJsonArray{}},
                          {"customer_invoices", QJsonArray{QJsonObject{{"id", "i1"}, {"customer", "A"}, {"invoice_number", "INV-0099"},
                                                                        {"due_on", "2026-01-01"}, {"amount", 1}, {"remaining", 0},
                                                                        {"status", "Paid"}},
                                                           QJsonObject{{"id", "i2"}, {"customer", "B"}, {"invoice_number", QJsonValue::Null},
                                                                       {"due_on", "2026-01-01"}, {"amount", 1}, {"remaining", 0},
                                                                       {"status", "Paid"}}}}};
            return PlazaHttpResponse::json(o);
        });
        serve("POST", "/api/accounting/customer-invoices",
              [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "ci-new"}}); });
        serve("GET", "/api/clients", [](const PlazaHttpRequest& req) {
            const QString q = req.queryValue("q");
            PlazaHttpResponse r = PlazaHttpResponse::json(QJsonArray{QJsonObject{{"id", "c-" + q}, {"name", q + " Dental"}, {"board", "x"}}});
            if (q == "slow") r.delayMs = 500;
            return r;
        });
    }
    std::unique_ptr<PlazaInvoiceSheetModel> makeModel(QObject* presenter = nullptr) {
        auto m = std::make_unique<PlazaInvoiceSheetModel>(client.api, [this](QString id) { created << id; }, [this] { ++signedOut; },
                                                          nullptr, presenter);
        runTask(m->load());
        return m;
    }
    void fill(PlazaInvoiceSheetModel& m) {
        m.customer = QStringLiteral(" \tBright Dental\t ");
        m.lines[0].description = QStringLiteral("  Website care  ");
        m.lines[0].quantity = QStringLiteral("2");
        m.lines[0].unitPriceUSD = QStringLiteral("12.50");
        m.memo = QStringLiteral("  Thanks!\n");
    }
    QList<PlazaHttpRequest> posts() {
        QList<PlazaHttpRequest> out;
        for (const auto& r : client.server.requests())
            if (r.method == "POST") out << r;
        return out;
    }
};

}  // namespace

TEST_F(InvoiceSheetTest, LoadProposesTheNextNumberAndOneLineOnTheIncomeAccount) {
    auto m = makeModel();
    EXPECT_FALSE(m->loading());
    EXPECT_EQ(m->number, "INV-0100");
    ASSERT_EQ(m->lines.size(), 1);
    EXPECT_EQ(m->lines[0].accountID, "a-svc");
    EXPECT_EQ(m->lines[0].quantity, "1");
    EXPECT_FALSE(m->canCreate());  // no name, no description, no price
    EXPECT_EQ(m->issued.size(), 10);
    EXPECT_EQ(m->due, PlazaInvoiceForm::dueDate(m->issued, 30));

    accounts = {};
    auto none = makeModel();
    EXPECT_TRUE(none->noIncomeAccount());
    none->addLine();
    fill(*none);
    EXPECT_FALSE(none->canCreate());
}

TEST_F(InvoiceSheetTest, TheBodyHasExactlySevenKeys) {
    auto m = makeModel();
    fill(*m);
    ASSERT_TRUE(m->canCreate());
    client.server.clearRequests();
    runTask(m->create());
    ASSERT_EQ(posts().size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts()[0].body).object();
    EXPECT_EQ(body.keys(), (QStringList{"amount", "customer", "due_on", "invoice_number", "issued_on", "lines", "memo"}));
    EXPECT_EQ(body.value("customer").toString(), "Bright Dental");
    EXPECT_EQ(body.value("memo").toString(), "  Thanks!\n");  // untrimmed
    EXPECT_EQ(body.value("amount").toInteger(), 2500);
    EXPECT_EQ(body.value("issued_on").toString(), m->issued);
    const QJsonObject line = body.value("lines").toArray().at(0).toObject();
    EXPECT_EQ(line, (QJsonObject{{"description", "Website care"}, {"quantity", "2"}, {"unit_price_cents", 1250}, {"account_id", "a-svc"}}));
    EXPECT_EQ(created, QList<QString>{"ci-new"});
    EXPECT_FALSE(m->busy());
}

TEST_F(InvoiceSheetTest, DaysMustBeRealDays) {
    auto m = makeModel();
    fill(*m);
    const struct {
        const char* issued;
        const char* due;
        bool ok;
    } cases[] = {{"2026-02-10", "2026-03-12", true}, {"2026-02-30", "2026-03-12", false}, {"2026-02-10", "soon", false},
                 {"2026-2-10", "2026-03-12", false}, {"2026-02-10", "", false}};
    for (const auto& c : cases) {
        m->issued = c.issued;
        m->due = c.due;
        EXPECT_EQ(m->canCreate(), c.ok) << c.issued << " " << c.due;
    }
    m->setIssued("2026-01-31");
    EXPECT_EQ(m->due, "2026-03-02");
}

TEST_F(InvoiceSheetTest, ARefusalKeepsTheFormAndMayBeRetried) {
    auto m = makeModel();
    fill(*m);
    replace.insert("/api/accounting/customer-invoices",
                   [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(409, "Number INV-0100 is taken."); });
    runTask(m->create());
    EXPECT_EQ(m->error(), QString::fromUtf8("Number INV-0100 is taken. Check Bookkeeping › Invoices before trying again."));
    EXPECT_TRUE(created.isEmpty());
    EXPECT_FALSE(m->held());
    EXPECT_TRUE(m->canCreate());

    replace.insert("/api/accounting/customer-invoices", [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(401, "Gone."); });
    runTask(m->create());
    EXPECT_EQ(signedOut, 1);
    EXPECT_FALSE(m->held());
}

// The second invoice after a lost answer: the sheet that sent it, and a sheet opened again, both
// refuse another create until a read of the books shows whether the first was stored; then the
// sender reports the stored invoice as created. One invoice at the service.
TEST(InvoiceSheetHold, NoSecondInvoiceUntilAReadShowsTheFirst) {
    const PlazaLostReply lost[] = {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable,
                                   PlazaLostReply::failedWithMessage};
    for (PlazaLostReply how : lost) {
        SCOPED_TRACE(int(how));
        PlazaTestClient c;
        c.signInSandbox("u-1");
        QList<QString> created;
        auto posts = [&c] {
            int n = 0;
            for (const auto& r : c.server.requests()) n += r.method == "POST" && r.target == "/api/accounting/customer-invoices";
            return n;
        };
        PlazaInvoiceSheetModel first(c.api, [&created](QString id) { created << id; }, {});
        runTask(first.load());
        first.customer = QStringLiteral("Cedar Roofing Co.");
        first.lines[0].description = QStringLiteral("Site care");
        first.lines[0].unitPriceUSD = QStringLiteral("90");
        const QString number = first.number;
        c.server.loseReplies("POST", "/api/accounting/customer-invoices", how, 1);
        // The check that follows fails too.
        c.server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/accounting");
        runTask(first.create());
        ASSERT_TRUE(waitUntil([&] { return !first.checking(); }));
        EXPECT_TRUE(first.held());
        EXPECT_FALSE(first.canCreate());
        EXPECT_TRUE(first.error().endsWith(PlazaInvoiceSheetModel::unclearAdvice()));
        // Another customer name (a client search hit rewrote it) is still no second invoice.
        first.customer = QStringLiteral("Cedar Roofing Company");
        runTask(first.create());
        EXPECT_EQ(posts(), 1);

        // The sheet opened again is held until its own read of the books shows the invoice.
        c.server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/accounting");
        PlazaInvoiceSheetModel again(c.api, [&created](QString id) { created << id; }, {});
        runTask(again.load());
        EXPECT_TRUE(again.held());
        EXPECT_FALSE(again.canCreate());
        runTask(first.checkHeld());
        EXPECT_FALSE(first.held());
        EXPECT_FALSE(again.held());
        ASSERT_EQ(created.size(), 1);  // the sender reports what it stored
        EXPECT_EQ(first.notice(), "Invoice " + number + " for Cedar Roofing Co. was created; only Plaza's answer was lost.");
        EXPECT_EQ(posts(), 1);
        EXPECT_NE(first.number, number);  // the next number follows the stored one
    }
}

TEST_F(InvoiceSheetTest, OnlyTheNewestSearchShows) {
    auto m = makeModel();
    m->customer = QStringLiteral("slow");
    auto first = m->searchClients();
    m->customer = QStringLiteral("fast");
    runTask(m->searchClients());
    runTask(std::move(first));
    ASSERT_EQ(m->clients.size(), 1);
    EXPECT_EQ(m->clients[0].name, "fast Dental");
    m->customer = QStringLiteral(" \t ");
    EXPECT_FALSE(m->canSearch());
}

TEST_F(InvoiceSheetTest, ACreateEndingAfterCancelReportsToALivePresenterOnly) {
    replace.insert("/api/accounting/customer-invoices", [](const PlazaHttpRequest&) {
        PlazaHttpResponse r = PlazaHttpResponse::json(QJsonObject{{"id", "ci-late"}});
        r.delayMs = 400;
        return r;
    });
    {
        QWidget presenter;
        auto* sheet = new NativeInvoiceSheet(client.api, [this](QString id) { created << id; }, [] {}, [] {}, nullptr, &presenter);
        runTask(sheet->model().load());
        fill(sheet->model());
        auto task = sheet->model().create();
        delete sheet;  // the presenter closed the sheet during the post
        runTask(std::move(task));
        EXPECT_EQ(created, QList<QString>{"ci-late"});
    }
    created.clear();
    {
        auto presenter = std::make_unique<QWidget>();
        auto* sheet = new NativeInvoiceSheet(client.api, [this](QString id) { created << id; }, [] {}, [] {}, nullptr, presenter.get());
        runTask(sheet->model().load());
        fill(sheet->model());
        auto task = sheet->model().create();
        presenter.reset();  // the presenter itself is gone (and the sheet with it)
        runTask(std::move(task));
        EXPECT_TRUE(created.isEmpty());
    }
}

TEST_F(InvoiceSheetTest, TheSheetByKeyboard) {
    QWidget presenter;
    int cancels = 0;
    auto* sheet = new NativeInvoiceSheet(client.api, [this](QString id) { created << id; }, [&cancels] { ++cancels; }, [] {}, nullptr, &presenter);
    presenter.show();
    sheet->show();
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->model().loading(); }));
    auto* name = sheet->findChild<QLineEdit*>();
    ASSERT_TRUE(name);
    QTest::keyClicks(name, QStringLiteral("Bright Dental"));
    QLineEdit* desc = nullptr;
    QLineEdit* price = nullptr;
    for (auto* e : sheet->findChildren<QLineEdit*>()) {
        if (e->objectName() == QLatin1String("description")) desc = e;
        if (e->objectName() == QLatin1String("price")) price = e;
    }
    ASSERT_TRUE(desc && price);
    QTest::keyClicks(desc, QStringLiteral("Care plan"));
    QTest::keyClicks(price, QStringLiteral("80"));
    EXPECT_TRUE(sheet->model().canCreate());
    if (!qEnvironmentVariableIsEmpty("PLAZA_BOOKS_SHOTS"))
        plaza::test::inLightAndDark([&](const QString& scheme) {
            QApplication::processEvents();
            plaza::test::grab(sheet).save(qEnvironmentVariable("PLAZA_BOOKS_SHOTS") + QStringLiteral("/invoice-sheet-") + scheme + ".png");
        });
    QTest::keyClick(price, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !created.isEmpty(); }));
    EXPECT_EQ(created, QList<QString>{"ci-new"});
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(sheet->isVisible());  // the presenter closes it
    sheet->dismiss();
    EXPECT_FALSE(sheet->isVisible());
}

namespace {

// A sheet opened while a create is held, whose first read of the books failed, gets its number and
// first line from the read that settles the hold; the sender keeps the number typed for an invoice
// that was not stored.
// A press while the create is on its way sends nothing more: one invoice however often the owner
// presses.
TEST_F(InvoiceSheetTest, APressDuringTheCreateSendsNothingMore) {
    replace.insert("/api/accounting/customer-invoices", [](const PlazaHttpRequest&) {
        PlazaHttpResponse r = PlazaHttpResponse::json(QJsonObject{{"id", "ci-slow"}});
        r.delayMs = 300;
        return r;
    });
    auto m = makeModel();
    fill(*m);
    auto first = m->create();
    EXPECT_TRUE(m->busy());
    EXPECT_FALSE(m->canCreate());
    runTask(m->create());
    runTask(std::move(first));
    EXPECT_EQ(posts().size(), 1);
    EXPECT_EQ(created, QList<QString>{"ci-slow"});
    EXPECT_FALSE(m->busy());
}

// Check again is a read of the books whatever is held: with nothing held it still reads them
// (a second sheet's read may be under way when another's create fails), and what was typed stays.
TEST_F(InvoiceSheetTest, ACheckWithNothingHeldReadsTheBooksAndKeepsWhatWasTyped) {
    auto m = makeModel();
    fill(*m);
    m->number = QStringLiteral("INV-7");
    ASSERT_FALSE(m->held());
    const auto reads = [this] {
        const QList<PlazaHttpRequest> all = client.server.requests();
        return std::count_if(all.begin(), all.end(), [](const PlazaHttpRequest& r) { return r.method == "GET" && r.path == "/api/accounting"; });
    };
    const auto before = reads();
    runTask(m->checkHeld());
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(m->number, "INV-7");
    EXPECT_EQ(m->lines[0].description, "  Website care  ");
    EXPECT_TRUE(m->canCreate());
}

TEST_F(InvoiceSheetTest, AReadThatSettlesTheHoldFillsASheetThatNeverHadItsBooks) {
    client.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));  // this service is done with what failed
    replace.insert("/api/accounting/customer-invoices", [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(502, "Bad gateway"); });
    auto m = makeModel();
    fill(*m);
    m->number = QStringLiteral("INV-7");
    // The books cannot be read for now: the sender's own check fails too.
    replace.insert("/api/accounting", [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(503, "Busy."); });
    runTask(m->create());
    ASSERT_TRUE(waitUntil([&] { return !m->checking() && !m->busy(); }));
    ASSERT_TRUE(m->held());

    auto again = makeModel();
    ASSERT_TRUE(again->held());
    EXPECT_TRUE(again->lines.isEmpty());
    replace.remove("/api/accounting");
    runTask(again->checkHeld());
    EXPECT_FALSE(again->held());
    ASSERT_EQ(again->lines.size(), 1);
    EXPECT_EQ(again->lines[0].accountID, "a-svc");
    EXPECT_EQ(again->number, "INV-0100");
    EXPECT_EQ(m->number, "INV-7");
    EXPECT_EQ(m->lines[0].description, "  Website care  ");
}

}  // namespace

namespace {

void fillSandboxSheet(PlazaInvoiceSheetModel& m) {
    m.customer = QStringLiteral("Cedar Roofing Co.");
    m.lines[0].description = QStringLiteral("Site care");
    m.lines[0].unitPriceUSD = QStringLiteral("90");
}

int invoicesAt(PlazaTestClient& c) {
    return int(c.sandbox->data.value("books").toObject().value("customer_invoices").toArray().size());
}

// After a time-out the service may still be storing the first invoice: the read the sheet makes
// at once cannot say that it was not stored, so the create stays held; only a read made once the
// service can have finished says so, and the sheet may then create it.
TEST(InvoiceSheetHold, AfterATimeOutOnlyALaterReadSaysTheInvoiceWasNotStored) {
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "read again after the grace" : "the read made at once");
        PlazaTestClient c;
        c.signInSandbox("u-1");
        c.api.holds().setTimeoutGrace(later ? std::chrono::milliseconds(300) : std::chrono::milliseconds(60000));
        PlazaInvoiceSheetModel m(c.api, [](QString) {}, {});
        runTask(m.load());
        fillSandboxSheet(m);
        const int before = invoicesAt(c);
        c.server.pushFault(PlazaHttpResponse::error(504, "Gateway timeout"), "POST", "/api/accounting/customer-invoices");
        runTask(m.create());
        ASSERT_TRUE(waitUntil([&] { return !m.checking() && !m.busy(); }));
        QElapsedTimer answered;  // started after the time-out came back
        answered.start();
        EXPECT_EQ(invoicesAt(c), before);
        if (!later) {
            EXPECT_TRUE(m.held());
            EXPECT_FALSE(m.canCreate());
            EXPECT_FALSE(m.notice().contains("was not created")) << m.notice().toStdString();
            EXPECT_TRUE(m.error().endsWith(PlazaInvoiceSheetModel::unclearAdvice())) << m.error().toStdString();
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return answered.elapsed() > 300; }));
        runTask(m.checkHeld());
        EXPECT_FALSE(m.held());
        EXPECT_TRUE(m.notice().startsWith("Invoice " + m.number +
                                          " for Cedar Roofing Co. was not created. Nothing was stored; you can create it now."))
            << m.notice().toStdString();
        EXPECT_TRUE(m.canCreate());
    }
}

}  // namespace
