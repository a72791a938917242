// The bookkeeping pages' model against the sandbox service: the load's parts and their order,
// access, failures and lost sessions, stale replies, the register's page limit, and the
// Mercury link; then the pages as the router builds them.
#include "books/home/books_chart.h"
#include "books/home/books_home_model.h"
#include "books/home/books_home_screen.h"
#include "books/home/books_home_view.h"
#include "books/home/books_rows.h"
#include "api/books.h"
#include "api/write_holds.h"
#include "design/buttons.h"
#include "design/charts.h"
#include "design/dialogs.h"
#include "design/tokens.h"
#include "design/widgets.h"
#include "money/money_views.h"
#include "platform/fake_seams.h"
#include "platform/desktop_seams.h"

#include "support/screen_harness.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

class FixedClock : public PlazaClock {
public:
    QDateTime now() const override { return at; }
    QDateTime at = QDateTime::currentDateTimeUtc();
};

class BooksHomeModelTest : public ::testing::Test {
protected:
    PlazaTestClient client;
    int signedOut = 0;
    std::unique_ptr<PlazaBooksHomeModel> model;

    void SetUp() override {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaBooksHomeModel>(client.api, [this] { ++signedOut; });
    }
    int requestsTo(const QByteArray& prefix) {
        int n = 0;
        for (const auto& r : client.server.requests())
            if (r.target.startsWith(prefix)) ++n;
        return n;
    }
    void setApps(QList<QString> apps, bool owner = true, bool booksOwner = true) {
        PlazaSession s = *client.api.session();
        s.apps = std::move(apps);
        s.owner = owner;
        s.books_owner = booksOwner;
        client.api.setSession(s);
    }
};

}  // namespace

TEST_F(BooksHomeModelTest, LoadsEveryPartAndShapesThePages) {
    client.server.clearRequests();
    runTask(model->load());
    EXPECT_TRUE(model->loaded());
    EXPECT_FALSE(model->loading());
    EXPECT_TRUE(model->error().isEmpty()) << model->error().toStdString();
    ASSERT_TRUE(model->books());
    ASSERT_TRUE(model->payments());
    ASSERT_TRUE(model->openInvoices());
    EXPECT_EQ(model->reports().size(), 6);
    EXPECT_EQ(model->summaries().size(), 6);
    EXPECT_FALSE(model->allTransactions().isEmpty());
    // One report per month, the current one ending today.
    EXPECT_EQ(requestsTo("/api/accounting/report?"), 6);
    const QString today = model->today();
    bool endsToday = false;
    for (const auto& r : client.server.requests())
        if (r.target.startsWith("/api/accounting/report?") && r.target.endsWith(("&end=" + today).toUtf8())) endsToday = true;
    EXPECT_TRUE(endsToday);
    // Mercury is not linked in the sandbox at start: the status is read, no summary.
    EXPECT_EQ(requestsTo("/api/accounting/mercury/connection"), 1);
    EXPECT_EQ(requestsTo("/api/accounting/mercury/summary"), 0);
    ASSERT_TRUE(model->mercuryStatus());
    EXPECT_FALSE(model->mercuryStatus()->connected);
}

TEST_F(BooksHomeModelTest, AccessDecidesWhatIsRequested) {
    // Payments without Books: no Books or Mercury request; Books fields empty.
    setApps({"Home", "Payments"}, false, false);
    client.server.clearRequests();
    runTask(model->load());
    EXPECT_EQ(requestsTo("/api/accounting"), 0);
    EXPECT_TRUE(model->payments());
    EXPECT_TRUE(model->openInvoices());
    EXPECT_FALSE(model->books());
    EXPECT_TRUE(model->reports().isEmpty());
    EXPECT_FALSE(model->registerEntries());
    // Neither: nothing at all, payments an empty list, no open invoices.
    setApps({"Home"}, false, false);
    client.server.clearRequests();
    runTask(model->load());
    EXPECT_EQ(client.server.requestCount(), 0);
    ASSERT_TRUE(model->payments());
    EXPECT_TRUE(model->payments()->isEmpty());
    EXPECT_FALSE(model->openInvoices());
}

namespace {
// A service of the load's routes whose answers each test may replace by path.
class BooksHomeScripted : public ::testing::Test {
protected:
    PlazaTestClient client;
    int signedOut = 0;
    std::unique_ptr<PlazaBooksHomeModel> model;
    QHash<QString, PlazaHttpServer::Handler> replace;
    int overviews = 0;
    bool connected = false;

    static QJsonObject summary(qint64 balance) {
        return QJsonObject{{"balance", balance}, {"available", balance}, {"accounts", QJsonArray{}}, {"months", QJsonArray{}},
                           {"this_month", QJsonObject{{"money_in", 0}, {"money_out", 0}, {"net", 0}}}, {"spend_by_category", QJsonArray{}},
                           {"income_by_category", QJsonArray{}}, {"uncategorized", 0}, {"transactions", QJsonArray{}}};
    }
    static QJsonObject overview(const QString& company) {
        return QJsonObject{{"company", company}, {"source_linked", false}, {"accounts", QJsonArray{}}, {"entries", QJsonArray{}},
                           {"entry_count", 0}, {"bills", QJsonArray{}}, {"customer_invoices", QJsonArray{}}, {"bank_rows", QJsonArray{}}};
    }
    static QJsonObject registerPage(qint64 total, qint64 offset, const QJsonArray& entries) {
        return QJsonObject{{"start", "a"}, {"end", "b"}, {"account_id", ""}, {"total", total}, {"limit", 100}, {"offset", offset},
                           {"entries", entries}};
    }
    void SetUp() override {
        PlazaSession s = testSession(QStringLiteral("u-1"), QStringLiteral("test-csrf"), {"Home", "Books", "Payments", "Payroll"});
        s.owner = true;
        s.books_owner = true;
        client.signIn(QStringLiteral("test-cookie"), s);
        auto serve = [this](const QString& path, PlazaHttpServer::Handler normal) {
            client.server.route("*", path, [this, path, normal](const PlazaHttpRequest& req) {
                if (replace.contains(path)) return replace.value(path)(req);
                return normal(req);
            });
        };
        serve("/api/payments", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray{}); });
        serve("/api/payments-terminal/invoices", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"invoices", QJsonArray{}}, {"total", 0}});
        });
        serve("/api/accounting", [this](const PlazaHttpRequest&) {
            ++overviews;
            return PlazaHttpResponse::json(overview(QStringLiteral("Halvorn Digital LLC")));
        });
        serve("/api/accounting/report", [](const PlazaHttpRequest& req) {
            return PlazaHttpResponse::json(QJsonObject{{"start", req.queryValue("start")}, {"end", req.queryValue("end")},
                                                       {"revenue", 100}, {"expenses", 50}, {"net_income", 50}});
        });
        serve("/api/accounting/register", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(registerPage(0, 0, {})); });
        serve("/api/accounting/mercury/connection", [this](const PlazaHttpRequest& req) {
            if (req.method == "POST") connected = true;
            if (req.method == "DELETE") connected = false;
            return PlazaHttpResponse::json(QJsonObject{{"connected", connected}});
        });
        serve("/api/accounting/mercury/summary", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(summary(1)); });
        model = std::make_unique<PlazaBooksHomeModel>(client.api, [this] { ++signedOut; });
    }
};
}  // namespace

TEST_F(BooksHomeScripted, FirstFailureShowsAndFailedPartsKeepTheirValues) {
    runTask(model->load());
    ASSERT_TRUE(model->openInvoices());
    ASSERT_EQ(model->reports().size(), 6);
    replace.insert("/api/payments-terminal/invoices",
                   [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(500, "Terminal is down."); });
    replace.insert("/api/accounting/report", [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(500, "Reports are down."); });
    runTask(model->load());
    EXPECT_EQ(model->error(), "Terminal is down.");
    EXPECT_TRUE(model->openInvoices());       // kept from the earlier load
    EXPECT_EQ(model->reports().size(), 6);    // all or nothing
    EXPECT_EQ(signedOut, 0);
}

TEST_F(BooksHomeScripted, LostSessionAnywhereSignsOutOnceWithoutBanner) {
    replace.insert("/api/payments", [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(500, "Payments failed."); });
    replace.insert("/api/accounting/register", [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(401, "Signed out."); });
    runTask(model->load());
    EXPECT_EQ(signedOut, 1);
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_TRUE(model->loaded());
}

TEST_F(BooksHomeScripted, RegisterStopsAfterFivePagesAndSaysSo) {
    int pages = 0;
    replace.insert("/api/accounting/register", [&pages](const PlazaHttpRequest& req) {
        ++pages;
        QJsonArray entries;
        const qint64 offset = req.queryValue("offset").toLongLong();
        for (int i = 0; i < 100; ++i)
            entries.append(QJsonObject{{"id", QStringLiteral("r%1").arg(offset + i)}, {"entry_date", "2026-12-01"}, {"memo", "Rent"},
                                       {"amount", 100},
                                       {"lines", QJsonArray{QJsonObject{{"name", "Rent"}, {"type", "Expense"}, {"entry_id", "x"},
                                                                        {"code", "6000"}, {"debit", 100}, {"credit", 0}}}}});
        return PlazaHttpResponse::json(registerPage(730, offset, entries));
    });
    runTask(model->load());
    EXPECT_EQ(pages, 5);
    ASSERT_TRUE(model->registerEntries());
    EXPECT_EQ(model->registerEntries()->size(), 500);
    EXPECT_EQ(model->registerCoverage(), "500 of 730 entries");
    EXPECT_EQ(model->expenseRows().size(), 500);

    pages = 0;
    replace.insert("/api/accounting/register", [&pages](const PlazaHttpRequest&) {
        ++pages;
        return PlazaHttpResponse::json(registerPage(730, 0, {}));
    });
    runTask(model->load());
    EXPECT_EQ(pages, 1);  // an empty page stops at once
}

TEST_F(BooksHomeScripted, TheNewestOfOverlappingLoadsWins) {
    // The first load's overview is slow and names an old company; the second load finishes first.
    replace.insert("/api/accounting", [this](const PlazaHttpRequest&) {
        ++overviews;
        PlazaHttpResponse r = PlazaHttpResponse::json(overview(overviews == 1 ? "Old Company" : "New Company"));
        if (overviews == 1) r.delayMs = 700;
        return r;
    });
    auto first = model->load();
    waitUntil([this] { return overviews == 1; });
    auto second = model->load();
    runTask(std::move(second));
    runTask(std::move(first));
    ASSERT_TRUE(model->books());
    EXPECT_EQ(model->books()->company, "New Company");
    EXPECT_FALSE(model->loading());
}

TEST_F(BooksHomeModelTest, MercuryConnectRefreshAndDisconnect) {
    runTask(model->load());
    // A refused token stays typed; the message shows.
    runTask(model->connectMercury(QStringLiteral("wrong")));
    EXPECT_FALSE(model->mercuryError().isEmpty());
    EXPECT_FALSE(model->mercuryBusy());
    // Blanks around the token are trimmed; only a refresh after a connect asks Mercury afresh.
    client.server.clearRequests();
    runTask(model->connectMercury(QStringLiteral("  secret-token:mercury_sandbox_read_only \n")));
    QByteArray body;
    QList<QByteArray> summaries;
    for (const auto& r : client.server.requests()) {
        if (r.method == "POST") body = r.body;
        if (r.target.startsWith("/api/accounting/mercury/summary")) summaries << r.target;
    }
    EXPECT_EQ(QJsonDocument::fromJson(body).object().value("token").toString(), "secret-token:mercury_sandbox_read_only");
    EXPECT_EQ(summaries, QList<QByteArray>{"/api/accounting/mercury/summary?months=6&refresh=1"});
    ASSERT_TRUE(model->mercury());
    EXPECT_TRUE(model->mercuryError().isEmpty());
    // With Mercury linked the figures come from Mercury.
    for (const auto& s : model->summaries()) EXPECT_EQ(s.incomeSource, PlazaBooksPages::Source::mercury);
    client.server.clearRequests();
    runTask(model->load());
    EXPECT_EQ(requestsTo("/api/accounting/mercury/summary?months=6&refresh=1"), 0);
    EXPECT_EQ(requestsTo("/api/accounting/mercury/summary?months=6"), 1);

    runTask(model->disconnectMercury());
    EXPECT_FALSE(model->mercury());
    ASSERT_TRUE(model->mercuryStatus());
    EXPECT_FALSE(model->mercuryStatus()->connected);
}

// The Mercury link changes one press at a time: a connect or a disconnect pressed again, here or
// on the page opened anew, while the first is on its way sends nothing.
TEST_F(BooksHomeModelTest, AConnectOrDisconnectOnItsWayIsNotSentAgain) {
    const QString token = QStringLiteral("secret-token:mercury_sandbox_read_only");
    for (const QByteArray& method : {QByteArray("POST"), QByteArray("DELETE")}) {
        SCOPED_TRACE(method.toStdString());
        const bool connect = method == "POST";
        runTask(model->load());
        if (!connect) runTask(model->connectMercury(token));
        PlazaBooksHomeModel again(client.api, [this] { ++signedOut; });
        runTask(again.load());
        const auto sent = [&] {
            int n = 0;
            for (const auto& r : client.server.requests()) n += r.method == method && r.target == "/api/accounting/mercury/connection";
            return n;
        };
        const int before = sent();
        const auto press = [&](PlazaBooksHomeModel& m) { return connect ? m.connectMercury(token) : m.disconnectMercury(); };
        client.server.delayReplies(method, "/api/accounting/mercury/connection", 400);
        auto first = press(*model);
        ASSERT_TRUE(waitUntil([&] { return sent() == before + 1; }));
        runTask(press(*model));
        runTask(press(again));
        ASSERT_TRUE(waitUntil([&] { return first.isReady(); }));
        EXPECT_EQ(sent(), before + 1);
        ASSERT_TRUE(model->mercuryStatus());
        EXPECT_EQ(model->mercuryStatus()->connected, connect);
    }
}

// A connect or disconnect that a gateway refused before the service saw it: the status read that
// follows shows the link as it was, and the card says, in the holds' words, that nothing changed.
TEST_F(BooksHomeModelTest, ALinkChangeThatDidNotHappenSaysSo) {
    client.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));  // this service is done with what failed
    const QString token = QStringLiteral("secret-token:mercury_sandbox_read_only");
    QStringList told;
    QObject::connect(&client.api.holds(), &PlazaWriteHolds::settled, [&told](const PlazaWriteReading& r) { told << r.text; });
    runTask(model->load());
    for (const QByteArray& method : {QByteArray("POST"), QByteArray("DELETE")}) {
        SCOPED_TRACE(method.toStdString());
        const bool connect = method == "POST";
        if (!connect) runTask(model->connectMercury(token));
        told.clear();
        client.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), method, "/api/accounting/mercury/connection");
        runTask(connect ? model->connectMercury(token) : model->disconnectMercury());
        ASSERT_TRUE(model->mercuryStatus());
        EXPECT_EQ(model->mercuryStatus()->connected, !connect) << "the link as it was";
        EXPECT_FALSE(model->connectHeld());
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(model->mercuryError().toStdString(), told.last().toStdString());
        EXPECT_TRUE(told.last().startsWith(connect ? "Mercury was not connected." : "Mercury was not disconnected."))
            << told.last().toStdString();
    }
}

TEST_F(BooksHomeScripted, ARefreshAnsweredAfterADisconnectIsDropped) {
    runTask(model->connectMercury(QStringLiteral("secret-token:mercury_x")));
    ASSERT_TRUE(model->mercury());
    // The refresh's summary is slow; the disconnect finishes first.
    replace.insert("/api/accounting/mercury/summary", [](const PlazaHttpRequest&) {
        PlazaHttpResponse r = PlazaHttpResponse::json(summary(2));
        r.delayMs = 500;
        return r;
    });
    auto refresh = model->loadMercury(true);
    waitUntil([this] {
        for (const auto& r : client.server.requests())
            if (r.target.startsWith("/api/accounting/mercury/summary?months=6&refresh=1")) return true;
        return false;
    });
    runTask(model->disconnectMercury());
    runTask(std::move(refresh));
    EXPECT_FALSE(model->mercury());
    EXPECT_FALSE(model->mercuryStatus()->connected);
}

TEST_F(BooksHomeScripted, LostSessionInConnectOrDisconnectReachesTheHandler) {
    runTask(model->load());
    replace.insert("/api/accounting/mercury/connection",
                   [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(401, "Signed out."); });
    runTask(model->connectMercury(QStringLiteral("secret-token:mercury_x")));
    EXPECT_EQ(signedOut, 1);
    EXPECT_TRUE(model->mercuryError().isEmpty());
    EXPECT_FALSE(model->mercuryBusy());
    client.signIn();
    runTask(model->disconnectMercury());
    EXPECT_EQ(signedOut, 2);
    EXPECT_TRUE(model->mercuryError().isEmpty());
}

TEST_F(BooksHomeModelTest, PageTitlesAndSubtitles) {
    runTask(model->load());
    const QString company = model->books()->company;
    const struct {
        std::optional<QString> section;
        const char* title;
    } cases[] = {{std::nullopt, "Dashboard"},        {QString("Dashboard"), "Dashboard"}, {QString("Overview"), "Dashboard"},
                 {QString("reports"), "Dashboard"},   {QString("Chart of Accounts"), "Chart of Accounts"},
                 {QString("Invoices"), "Invoices"}};
    for (const auto& c : cases) {
        model->setSection(c.section);
        EXPECT_EQ(model->title(), c.title);
    }
    model->setSection(QString("Invoices"));
    EXPECT_EQ(model->subtitle(), company.isEmpty() ? QString("Open and paid invoices") : company + QString::fromUtf8(" · Open and paid invoices"));
}

TEST(BooksChart, TicksAndLabelsNotPixels) {
    const QStringList months = {"2026-07", "2026-08", "2026-09", "2026-10", "2026-11", "2026-12"};
    const QList<PlazaBooksPages::MonthSummary> summaries = {{"2026-11", 6800000, 1790000, PlazaBooksPages::Source::books,
                                                             PlazaBooksPages::Source::books},
                                                            {"2026-12", -250000, 0, PlazaBooksPages::Source::payments,
                                                             PlazaBooksPages::Source::none}};
    const PlazaChartSpec chartSpec = PlazaBooksChart::moneyChart(summaries, months, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(chartSpec.categories, (QStringList{"Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}));
    ASSERT_EQ(chartSpec.series.size(), 2);
    EXPECT_EQ(chartSpec.series[0].name, "Money in");
    EXPECT_TRUE(std::isnan(chartSpec.series[0].values[0]));  // a month without a summary keeps its slot
    EXPECT_EQ(chartSpec.series[0].values[4], 68000.0);
    EXPECT_EQ(chartSpec.series[1].values[4], 17900.0);
    QStringList labels;
    for (const auto& t : chartSpec.ticks) labels << t.label;
    EXPECT_EQ(labels, (QStringList{"-$20,000", "$0", "$20,000", "$40,000", "$60,000", "$80,000"}));
    EXPECT_EQ(chartSpec.accessibleName, "Money in and money out for the last six months");
    EXPECT_EQ(PlazaBooksChart::axisLabel(1500, QLocale(QLocale::German, QLocale::Germany)).contains(u','), false);
}

// The chart as the dashboard draws it: the legend on one line at the top leading corner, the
// plot 12 points under it, money in before money out in each month's slot, and bars whose
// corners are rounded (a corner pixel stays the background, the bar's middle is its colour).
TEST(BooksChart, LegendAtTheTopLeadingCornerAndRoundedBars) {
    const QStringList months = {"2026-07", "2026-08", "2026-09", "2026-10", "2026-11", "2026-12"};
    const QList<PlazaBooksPages::MonthSummary> summaries = {{"2026-11", 6800000, 1790000, PlazaBooksPages::Source::books,
                                                             PlazaBooksPages::Source::books}};
    PlazaBooksMoneyChart chart;
    chart.setSpec(PlazaBooksChart::moneyChart(summaries, months, QLocale(QLocale::English, QLocale::UnitedStates)));
    const QSize size(600, 240);
    const PlazaBooksMoneyChart::Layout l = chart.layoutAt(size);
    EXPECT_EQ(l.legend.topLeft(), QPointF(0, 0));
    ASSERT_EQ(l.legendSwatches.size(), 2);
    EXPECT_LT(l.legendSwatches[0].right(), l.legendSwatches[1].left());  // "Money in", then "Money out"
    EXPECT_LT(l.legend.width(), size.width() / 2.0);                       // leading, not centred
    EXPECT_GE(l.plot.top(), l.legend.bottom() + PlazaBooksMoneyChart::legendGap);
    ASSERT_EQ(l.bars.size(), 12);
    const QRectF in = l.bars[8], out = l.bars[9];  // November's pair
    ASSERT_FALSE(in.isEmpty());
    ASSERT_FALSE(out.isEmpty());
    EXPECT_LT(in.right(), out.left());
    const qreal slot = l.plot.width() / 6;
    EXPECT_GE(in.left(), l.plot.left() + slot * 4);
    EXPECT_LE(out.right(), l.plot.left() + slot * 5);
    for (int i = 0; i < 12; ++i)
        if (i != 8 && i != 9) {
            EXPECT_TRUE(l.bars[i].isEmpty()) << i;  // months without figures keep their slot empty
        }

    chart.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(in.center().toPoint()).rgb(), PlazaTokens::success.current().rgb());
    // The 3 x 3 pixels at the bar's top leading corner: a square corner would cover all of them
    // that lie inside the bar; a corner of radius 4 leaves about 2.5 of them empty.
    const int x0 = int(std::floor(in.left())), y0 = int(std::floor(in.top()));
    double covered = 0;
    for (int y = y0; y < y0 + 3; ++y)
        for (int x = x0; x < x0 + 3; ++x) covered += image.pixelColor(x, y).alphaF();
    const double square = (3 - (in.left() - x0)) * (3 - (in.top() - y0));
    EXPECT_LT(covered, square - 1.5) << "square bar corners";
}

namespace {
// The pages as the router builds them, against the sandbox.
class BooksHomePages : public ::testing::Test {
protected:
    PlazaScreenHarness h;
    void SetUp() override {
        h.client.signInSandbox(QStringLiteral("u-1"));
        registerBooksHomeScreen(h.registry);
    }
    NativeBooksHome* open(const QString& section) {
        auto* page = qobject_cast<NativeBooksHome*>(h.build(PlazaScreenView::booksHome, PlazaDestination(PlazaScreen::owner, section)));
        if (!page) return nullptr;
        page->resize(1100, 900);
        PlazaScreenHarness::waitFor([page] { return page->model().loaded() && !page->model().loading(); });
        QApplication::processEvents();  // widgets added to a shown page show on the next turn
        return page;
    }
};

void shoot(QWidget* page, const QString& name) {
    if (qEnvironmentVariableIsEmpty("PLAZA_BOOKS_SHOTS")) return;
    plaza::test::inLightAndDark([&](const QString& scheme) {
        QApplication::processEvents();
        auto* scroll = page->findChild<QScrollArea*>();
        const QSize before = page->size();
        if (scroll) page->resize(before.width(), std::min(3000, scroll->widget()->sizeHint().height() + 4));
        QApplication::processEvents();
        plaza::test::grab(page).save(qEnvironmentVariable("PLAZA_BOOKS_SHOTS") + u'/' + name + u'-' + scheme + QStringLiteral(".png"));
        page->resize(before);
    });
}
}  // namespace

TEST_F(BooksHomePages, EveryPageDrawsFromTheSandbox) {
    for (const char* section : {"Dashboard", "Transactions", "Invoices", "Expenses", "Chart of Accounts", "Reports"}) {
        NativeBooksHome* page = open(section);
        ASSERT_TRUE(page) << section;
        EXPECT_TRUE(page->model().error().isEmpty()) << section << page->model().error().toStdString();
        EXPECT_EQ(page->model().title(), section);
        QWidget* content = page->findChild<QWidget*>(QStringLiteral("booksPage"));
        ASSERT_TRUE(content) << section;
        EXPECT_EQ(content->accessibleName(), section);
        shoot(page, QString::fromLatin1(section).toLower().replace(u' ', u'-'));
    }
    EXPECT_EQ(h.signedOut, 0);
}

TEST_F(BooksHomePages, SearchNarrowsTheListAndClears) {
    NativeBooksHome* page = open("Transactions");
    ASSERT_TRUE(page);
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("booksSearchField"));
    ASSERT_TRUE(search);
    const qsizetype all = page->model().filteredTransactions().size();
    ASSERT_GT(all, 1);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("zzz-nothing"));
    QApplication::processEvents();
    EXPECT_TRUE(page->model().filteredTransactions().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), search);
    auto* list = page->findChild<PlazaBooksRowList*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rowModel()->rowCount(), 0);
    PlazaButton* clear = nullptr;
    for (auto* b : page->findChildren<PlazaButton*>())
        if (b->accessibleName() == QLatin1String("Clear search")) clear = b;
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->isVisibleTo(page));
    clear->click();
    EXPECT_EQ(page->model().filteredTransactions().size(), all);
    EXPECT_FALSE(clear->isVisibleTo(page));
}

TEST_F(BooksHomePages, TheLockCardIsForThoseWithoutBooks) {
    PlazaSession s = *h.client.api.session();
    s.books_owner = false;
    h.client.api.setSession(s);
    NativeBooksHome* page = open("Expenses");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->model().canOpenBooks());
    bool locked = false;
    QStringList seen;
    for (auto* l : page->findChildren<QLabel*>()) {
        if (l->text() == QLatin1String("Books are owner-only") && l->isVisibleTo(page)) locked = true;
        if (l->isVisibleTo(page)) seen << l->text();
    }
    QWidget* content = page->findChild<QWidget*>(QStringLiteral("booksPage"));
    EXPECT_TRUE(locked) << seen.join(" | ").toStdString() << " content=" << (content ? content->metaObject()->className() : "none")
                        << " visible=" << (content ? content->isVisibleTo(page) : false) << " loaded=" << page->model().loaded();
}

TEST_F(BooksHomePages, TheDeskOpensFromReportsAndThePagesReloadWhenItCloses) {
    int desks = 0;
    registerBooksHomeScreen(h.registry, [&desks](const PlazaScreenRequest&, QWidget* parent) -> QWidget* {
        ++desks;
        auto* desk = new QLabel(QStringLiteral("desk"), parent);
        desk->setObjectName(QStringLiteral("fakeDesk"));
        return desk;
    });
    NativeBooksHome* page = open("Reports");
    ASSERT_TRUE(page);
    MoneyHomeActionCard* books = nullptr;
    for (auto* c : page->findChildren<MoneyHomeActionCard*>())
        if (c->accessibleName() == QLatin1String("Books & payroll") || c->text() == QLatin1String("Books & payroll")) books = c;
    if (!books) books = page->findChildren<MoneyHomeActionCard*>().value(0);
    ASSERT_TRUE(books);
    books->setFocus();
    QTest::keyClick(books, Qt::Key_Space);
    ASSERT_TRUE(page->deskSheet());
    EXPECT_EQ(desks, 1);
    EXPECT_EQ(page->deskSheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(page->deskSheet()->hint(), "The full Books and Payroll desks.");
    h.client.server.clearRequests();
    page->deskSheet()->doneButton()->click();
    ASSERT_TRUE(waitUntil([this] {
        for (const auto& r : h.client.server.requests())
            if (r.target == "/api/accounting") return true;
        return false;
    }));
}

TEST_F(BooksHomePages, MercuryConnectsByKeyboardAndDisconnectAsksFirst) {
    NativeBooksHome* page = open("Dashboard");
    ASSERT_TRUE(page);
    page->window()->resize(1000, 900);
    page->window()->show();
    page->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page->window()));
    QLineEdit* token = nullptr;
    for (auto* e : page->findChildren<QLineEdit*>())
        if (e->accessibleName() == QLatin1String("Read-only Mercury API token")) token = e;
    ASSERT_TRUE(token);
    EXPECT_EQ(token->echoMode(), QLineEdit::Password);
    token->setFocus();
    QTest::keyClicks(token, QStringLiteral("  secret-token:mercury_sandbox_read_only "));
    QTest::keyClick(token, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([page] { return page->model().mercury().has_value() && !page->model().mercuryBusy(); }));
    EXPECT_TRUE(token->text().isEmpty());  // the token is not kept
    QApplication::processEvents();
    shoot(page, QStringLiteral("dashboard-mercury"));

    QToolButton* options = nullptr;
    for (auto* b : page->findChildren<QToolButton*>())
        if (b->accessibleName() == QLatin1String("Mercury options")) options = b;
    ASSERT_TRUE(options);
    // Connected, the keyboard is on the card's options (the token field is gone), not outside.
    EXPECT_TRUE(waitUntil([&] { return page->window()->focusWidget() == options; }))
        << (page->window()->focusWidget() ? page->window()->focusWidget()->accessibleName().toStdString() : std::string("none"));
    // Its menu opens inside the window, drawn on the popover surface, and a screen reader finds
    // it under the page while it is open.
    QTest::mouseClick(options, Qt::LeftButton);
    QMenu* optionsMenu = options->findChild<QMenu*>();
    ASSERT_TRUE(optionsMenu);
    ASSERT_TRUE(waitUntil([&] { return optionsMenu->isVisible(); }));
    const QRect window(page->window()->mapToGlobal(QPoint(0, 0)), page->window()->size());
    EXPECT_TRUE(window.contains(optionsMenu->geometry())) << optionsMenu->geometry().right() << " > " << window.right();
    const QColor surface = optionsMenu->grab().toImage().pixelColor(optionsMenu->width() / 2, 2);
    EXPECT_EQ(surface.rgb(), PlazaTokens::popover.current().rgb()) << surface.name().toStdString();
    QAccessibleInterface* pageRead = QAccessible::queryAccessibleInterface(page);
    bool listed = false;
    for (int i = 0; pageRead && i < pageRead->childCount(); ++i)
        listed = listed || (pageRead->child(i) && pageRead->child(i)->object() == optionsMenu);
    EXPECT_TRUE(listed);
    optionsMenu->close();
    QAction* disconnect = nullptr;
    ASSERT_TRUE(options->findChild<QMenu*>());
    for (QAction* a : options->findChild<QMenu*>()->actions())
        if (a->text().startsWith(QLatin1String("Disconnect Mercury"))) disconnect = a;
    ASSERT_TRUE(disconnect);
    h.client.server.clearRequests();
    disconnect->trigger();
    // Nothing is sent before the owner confirms.
    for (const auto& r : h.client.server.requests()) EXPECT_NE(r.method, "DELETE");
    PlazaDialog* confirm = page->findChild<PlazaDialog*>();
    ASSERT_TRUE(confirm);
    PlazaButton* go = nullptr;
    for (auto* b : confirm->findChildren<PlazaButton*>())
        if (b->text() == QLatin1String("Disconnect Mercury")) go = b;
    ASSERT_TRUE(go);
    // Drawn destructive, never the default: Return does not disconnect.
    EXPECT_FALSE(go->isDefault());
    EXPECT_EQ(go->buttonStyle().variant, PlazaButtonStyle::Variant::destructive);
    go->click();
    ASSERT_TRUE(waitUntil([page] { return page->model().mercuryStatus() && !page->model().mercuryStatus()->connected; }));
    EXPECT_FALSE(page->model().mercury());
}

// A connect that went through empties the token field only of the token it sent: another token
// typed while it was on its way stays.
TEST_F(BooksHomePages, AConnectClearsOnlyTheTokenItSent) {
    NativeBooksHome* page = open("Dashboard");
    ASSERT_TRUE(page);
    QLineEdit* token = nullptr;
    for (auto* e : page->findChildren<QLineEdit*>())
        if (e->accessibleName() == QLatin1String("Read-only Mercury API token")) token = e;
    ASSERT_TRUE(token);
    token->setFocus();
    QTest::keyClicks(token, QStringLiteral("secret-token:mercury_sandbox_read_only"));
    h.client.server.delayReplies("POST", "/api/accounting/mercury/connection", 400);
    QTest::keyClick(token, Qt::Key_Return);
    ASSERT_TRUE(page->model().mercuryBusy());
    ASSERT_TRUE(token->isEnabled());
    token->setText(QStringLiteral("secret-token:mercury_another_one"));
    ASSERT_TRUE(waitUntil([page] { return page->model().mercury().has_value() && !page->model().mercuryBusy(); }));
    EXPECT_EQ(token->text(), "secret-token:mercury_another_one");
}

// A refused token keeps the keyboard in the token field with the token typed; a connect whose
// answer is lost is not sent again until a status read shows whether Mercury is linked.
TEST_F(BooksHomePages, MercuryRefusedAndUnclearConnects) {
    NativeBooksHome* page = open("Dashboard");
    ASSERT_TRUE(page);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page));
    QLineEdit* token = nullptr;
    for (auto* e : page->findChildren<QLineEdit*>())
        if (e->accessibleName() == QLatin1String("Read-only Mercury API token")) token = e;
    ASSERT_TRUE(token);
    token->setFocus();
    QTest::keyClicks(token, QStringLiteral("not-a-token"));
    PlazaButton* connectButton = nullptr;
    for (auto* b : page->findChildren<PlazaButton*>())
        if (b->accessibleName() == QLatin1String("Connect") && b->isVisibleTo(page)) connectButton = b;
    ASSERT_TRUE(connectButton);
    connectButton->setFocus();
    QTest::mouseClick(connectButton, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([page] { return !page->model().mercuryError().isEmpty() && !page->model().mercuryBusy(); }));
    ASSERT_TRUE(waitUntil([token] { return QApplication::focusWidget() == token; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() + std::string(" ") +
                                              QApplication::focusWidget()->accessibleName().toStdString()
                                        : std::string("none"));
    EXPECT_EQ(token->text(), "not-a-token");
    QTest::keyClicks(token, QStringLiteral("x"));
    EXPECT_EQ(token->text(), "not-a-tokenx");  // typing goes on where it was

    const auto posts = [this] {
        int n = 0;
        for (const auto& r : h.client.server.requests()) n += r.method == "POST" && r.target == "/api/accounting/mercury/connection";
        return n;
    };
    token->clear();
    QTest::keyClicks(token, QStringLiteral("secret-token:mercury_sandbox_read_only"));
    h.client.server.loseReplies("POST", "/api/accounting/mercury/connection", PlazaLostReply::failedWithMessage, 1);
    // The status read that follows fails too: nothing can tell yet.
    h.client.server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/accounting/mercury/connection");
    const int before = posts();
    QTest::keyClick(token, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([page] { return page->model().connectHeld() && !page->model().mercuryBusy(); }));
    QTest::keyClick(token, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(posts(), before + 1);
    // A status read shows the link stands: the hold lifts and the connected card shows.
    page->model().startMercuryRefresh();
    ASSERT_TRUE(waitUntil([page] { return !page->model().connectHeld() && page->model().mercury().has_value(); }));
    EXPECT_EQ(posts(), before + 1);
}

// Another page opens at its top, whatever the place on the last one; the dashboard shows its
// figures without waiting for the register, which only the expenses page reads.
TEST_F(BooksHomePages, PagesOpenAtTheirTopAndTheDashboardDoesNotWaitForTheRegister) {
    h.client.server.delayReplies("GET", "/api/accounting/register", 4000, 10);
    auto* page = qobject_cast<NativeBooksHome*>(h.build(PlazaScreenView::booksHome, PlazaDestination(PlazaScreen::owner, "Dashboard")));
    ASSERT_TRUE(page);
    page->resize(1100, 700);
    page->show();
    ASSERT_TRUE(waitUntil([page] { return page->findChild<QWidget*>(QStringLiteral("booksPage")) != nullptr; }));
    EXPECT_TRUE(page->model().loading());  // the register is still on its way
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(waitUntil([scroll] { return scroll->verticalScrollBar()->maximum() > 200; }));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    page->setSection(QStringLiteral("Transactions"));
    ASSERT_TRUE(waitUntil([page] { return page->model().page() == PlazaBooksPages::Page::transactions; }));
    QApplication::processEvents();
    EXPECT_TRUE(waitUntil([scroll] { return scroll->verticalScrollBar()->value() == 0; }, 1000));
}

// Transactions rows carry their direction in their amount: "+" for money in, the minus sign for
// money out; a journal entry (its direction is in its lines) shows no "+".
TEST_F(BooksHomePages, TransactionAmountsAreSigned) {
    NativeBooksHome* page = open("Transactions");
    ASSERT_TRUE(page);
    PlazaBooksRowList* list = nullptr;
    for (auto* l : page->findChildren<PlazaBooksRowList*>())
        if (l->accessibleName() == "Transactions") list = l;
    ASSERT_TRUE(list);
    ASSERT_FALSE(list->rowModel()->rows().isEmpty());
    QSet<QString> kinds;
    for (const PlazaBooksRow& r : list->rowModel()->rows()) {
        SCOPED_TRACE((r.symbolLabel + u' ' + r.amount).toStdString());
        kinds.insert(r.symbolLabel);
        EXPECT_FALSE(r.amount.contains(u'-'));
        if (r.symbolLabel == "Money in") {
            EXPECT_TRUE(r.amount.startsWith(u'+'));
        } else if (r.symbolLabel == "Money out") {
            EXPECT_TRUE(r.amount.startsWith(QChar(0x2212)));
        } else {
            EXPECT_FALSE(r.amount.startsWith(u'+'));
        }
    }
    EXPECT_TRUE(kinds.contains("Money in"));
    EXPECT_TRUE(kinds.contains("Journal entry"));
}

namespace {

// The reports page as the router builds it, on a fixed day, in a page of a given size.
class BooksReportsPage : public ::testing::Test {
protected:
    PlazaScreenHarness h;
    FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC)};
    NativeBooksHome* page = nullptr;

    void SetUp() override {
        h.client.signInSandbox(QStringLiteral("u-1"));
        h.services.clock = &clock;
        registerBooksHomeScreen(h.registry);
        page = qobject_cast<NativeBooksHome*>(h.build(PlazaScreenView::booksHome, PlazaDestination(PlazaScreen::owner, "Reports")));
        ASSERT_TRUE(page);
        ASSERT_TRUE(h.waitFor([this] { return page->model().loaded() && !page->model().loading() && table(); }));
    }
    QWidget* table() const {
        for (auto* card : page->findChildren<PlazaMoneyCard*>())
            if (card->accessibleName() == QLatin1String("Profit and loss by month")) return card;
        return nullptr;
    }
    QLabel* note() const {
        for (auto* l : page->findChildren<QLabel*>())
            if (l->text().startsWith(QLatin1String("Income comes from")) || l->text().startsWith(QLatin1String("Money in and"))) return l;
        return nullptr;
    }
};

}  // namespace

// A text of the page the user cannot read whole: wider than its label on one line, taller than
// its label when wrapped, or past the right edge of the page's scroll area.
QStringList cutReportTexts(QWidget* content, QScrollArea* scroll) {
    QStringList cut;
    const int right = scroll->viewport()->mapTo(scroll->window(), QPoint(scroll->viewport()->width(), 0)).x();
    for (QLabel* l : content->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(content->window()) || l->text().isEmpty()) continue;
        const int room = l->contentsRect().width();
        const bool wraps = l->wordWrap() && plaza::ui::textWidth(l->font(), l->text()) > room;
        const int end = l->mapTo(l->window(), QPoint(l->width(), 0)).x();
        if ((!wraps && plaza::ui::textWidth(l->font(), l->text()) > room + 1) || (wraps && l->height() < l->heightForWidth(l->width())) ||
            end > right)
            cut << QStringLiteral("“%1” %2 wide, to %3 of %4").arg(l->text()).arg(room).arg(end).arg(right);
    }
    return cut;
}

// The figures are never cut: their columns take the room they need, the month column gives
// way (a month's short title, then on two lines, then above the figures) and the note wraps;
// no text of the page is cut, from a page beside the full sidebar and section column of the
// smallest window to a wide one.
TEST_F(BooksReportsPage, FiguresAreWholeAndTheNoteWrapsAtEveryWidth) {
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    for (const int width : {510, 790, 936, 1100, 620}) {
        page->setFixedSize(width, 529);
        ASSERT_TRUE(h.waitFor([&] { return page->width() == width && scroll->viewport()->width() < width; })) << width;
        plaza::test::settleLayouts(page);
        QWidget* t = table();
        EXPECT_LE(t->mapTo(scroll->viewport(), QPoint(t->width(), 0)).x(), scroll->viewport()->width()) << width;
        ASSERT_TRUE(note());
        const QStringList cut = cutReportTexts(page->findChild<QWidget*>(QStringLiteral("booksPage")), scroll);
        EXPECT_TRUE(cut.isEmpty()) << width << ": " << cut.join(QStringLiteral("; ")).toStdString();
        // Every line's figures stand in the same columns.
        QList<int> rights;
        for (QLabel* l : t->findChildren<QLabel*>())
            if (l->text() == QLatin1String("Profit") || l->text().contains(u'$')) rights << l->mapTo(t, QPoint(l->width(), 0)).x();
        std::sort(rights.begin(), rights.end());
        rights.erase(std::unique(rights.begin(), rights.end()), rights.end());
        EXPECT_EQ(rights.size(), 3) << width;
        // From a card with room for it, the month stands beside its figures, not above them.
        if (width >= 620) {
            QLabel *month = nullptr, *income = nullptr;
            for (QLabel* l : t->findChildren<QLabel*>()) {
                if (l->text() == QLatin1String("Month")) month = l;
                if (l->text() == QLatin1String("Income")) income = l;
            }
            ASSERT_TRUE(month && income);
            EXPECT_EQ(month->mapTo(t, month->rect().center()).y(), income->mapTo(t, income->rect().center()).y()) << width;
        }
        // A month shows its full title where it fits on one line, else its short one.
        for (QLabel* l : t->findChildren<QLabel*>()) {
            if (!l->accessibleName().contains(QLatin1String("2026"))) continue;
            const QString full = l->accessibleName();
            EXPECT_TRUE(l->text() == full || l->text() == full.left(3) + full.mid(full.lastIndexOf(u' '))) << l->text().toStdString();
        }
    }
}

// The page in the room a window of 1000 × 600 gives it beside the sidebar and the section
// column: at its top, and scrolled to the table's end and the note.
TEST_F(BooksReportsPage, PicturesAtTheSmallestWindow) {
    page->setFixedSize(510, 529);
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    for (const bool end : {false, true}) {
        const QString failures =
            plaza::test::compareInLightAndDark("books", end ? QStringLiteral("reports-1000x600-end") : QStringLiteral("reports-1000x600"), [&] {
                plaza::test::settleLayouts(page);
                scroll->verticalScrollBar()->setValue(end ? note()->mapTo(scroll->widget(), QPoint(0, note()->height())).y() - 440 : 0);
                QApplication::processEvents();
                return plaza::test::grab(page);
            });
        EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    }
}
