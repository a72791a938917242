// The proposal builder (estimate, gate, the unclear create) and market scans (start body, a
// failed re-read keeps the list, polling on lower-cased statuses) against the loopback
// service; and the client record's input rules that mend typed days and near-duplicate names.
#include "clients/client_record_model.h"
#include "clients/client_rules.h"
#include "clients/proposals/proposal_builder.h"
#include "clients/scans/market_scan_model.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace PlazaClientRecord;

// Each service stands for one pricing case: "site" has a plain price, "seo" needs "site", "ppc"
// has no price and is charged by ad budget, and "care" has a price of 0, which is not the same as
// having none. "today" supplies the builder's start date.
QJsonObject catalog() {
    return QJsonObject{
        {"today", "2025-03-03"},
        {"services", QJsonArray{
                         QJsonObject{{"id", "site"}, {"name", "Website"}, {"price", 500}, {"billing", "monthly"},
                                     {"description", ""}, {"scope", QJsonArray{"Hosting", "Edits", "Reports"}}},
                         QJsonObject{{"id", "seo"}, {"name", "SEO"}, {"price", 300}, {"billing", "monthly"},
                                     {"requires", "site"}, {"description", ""}, {"scope", QJsonArray()}},
                         QJsonObject{{"id", "ppc"}, {"name", "Ads"}, {"billing", "monthly"}, {"description", ""},
                                     {"scope", QJsonArray()}},
                         QJsonObject{{"id", "care"}, {"name", "Care"}, {"price", 0}, {"billing", "monthly"},
                                     {"description", ""}, {"scope", QJsonArray()}},
                     }}};
}

// Looks a service up in the catalog the model has read. The catalog is dereferenced unchecked, so
// appear() must have succeeded first.
const PlazaProposalService& service(const PlazaProposalBuilderModel& m, const QString& id) {
    for (const auto& s : m.catalog()->services)
        if (s.id == id) return s;
    // Static, because the function returns a reference that must outlive the call. An unknown id
    // gives this empty service, not a failure.
    static PlazaProposalService none;
    return none;
}

// One builder goes through the whole sequence, and each step starts from the selection and budget
// the step before it left behind.
TEST(ProposalBuilder, EstimateGateAndTheUnclearCreate) {
    PlazaTestClient client;
    client.signIn();
    int builds = 0;
    QString created;
    client.server.route("GET", "/api/proposals/catalog", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(catalog()); });
    // A plain-text 502 does not tell the builder whether a proposal was made. The counter shows
    // how many creates really reached the service.
    client.server.route("POST", "/api/proposals/build", [&builds](const PlazaHttpRequest&) {
        ++builds;
        return PlazaHttpResponse::raw(502, "text/plain", "bad gateway");
    });
    PlazaProposalPrefill prefill;
    prefill.clientID = "c1";
    prefill.company = "Acme";
    prefill.email = "ada@acme.example";
    prefill.phone = "555-0100";  // no "+": left out
    PlazaProposalBuilderModel m(client.api, prefill, {[&created](const QString& id) { created = id; }, {}, {}});
    // Checked before appear(), so it is the constructor that drops the number, not the catalog
    // read.
    EXPECT_EQ(m.recipientPhone, QString());
    runTask(m.appear());
    ASSERT_TRUE(m.catalog());
    // The start date is the catalog's "today", not the machine's clock, so the test gives the same
    // result on any day.
    EXPECT_EQ(m.startDate, "2025-03-03");
    EXPECT_DOUBLE_EQ(m.monthly(), 0);
    EXPECT_FALSE(m.canBuild());

    // The dependent service brings its requirement along; dropping the requirement drops it.
    m.toggle(service(m, "seo"), true);
    // Only "seo" was switched on, yet both are selected, so the estimate is 300 + 500 = 800.
    EXPECT_EQ(m.selected(), (QSet<QString>{"seo", "site"}));
    EXPECT_DOUBLE_EQ(m.monthly(), 800);
    m.toggle(service(m, "site"), false);
    EXPECT_TRUE(m.selected().isEmpty());

    // "ppc" is now the only selection, so the estimate below is the ad share alone: 20% of
    // whatever the budget text is read as.
    m.toggle(service(m, "ppc"), true);
    struct Budget {
        const char* text;
        double adds;
        bool buildable;
    };
    // The text must be a number as a whole: a leading blank, a thousands comma or a currency word
    // makes it count as 0. "1e3" is read as 1000 and adds 200. "99.99" still adds 0.2 × 99.99 =
    // 19.998 to the estimate but is too small to build with, so a readable budget alone does not
    // open the gate.
    const Budget budgets[] = {{"500", 100, true}, {"99.99", 19.998, false}, {" 500", 0, false}, {"1,000", 0, false},
                              {"500 USD", 0, false}, {"1e3", 200, true}};
    for (const Budget& b : budgets) {
        m.adBudget = b.text;
        EXPECT_DOUBLE_EQ(m.monthly(), b.adds) << b.text;
        EXPECT_EQ(m.canBuild(), b.buildable) << b.text;
    }
    // A price of 0 reads as included, while a missing price reads as a share of the ad spend.
    // Treating the two alike would give one of these services the wrong text.
    EXPECT_EQ(PlazaProposalBuilderModel::priceText(service(m, "care")), "Included");
    EXPECT_EQ(PlazaProposalBuilderModel::priceText(service(m, "ppc")), "20% of ad spend");

    // A create whose result is unclear blocks every further create in this builder.
    m.adBudget = "500";
    runTask(m.create());
    EXPECT_TRUE(m.uncertain());
    EXPECT_FALSE(m.error().isEmpty());
    EXPECT_FALSE(m.canBuild());
    // The second create must return without sending anything. The count of 1 proves it at the
    // service, not just in the model's own state.
    runTask(m.create());
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(created.isEmpty());
    // The body is taken from the requests the server recorded. The loop keeps the last match,
    // which is the only one because a single build was counted. "site" and "seo" are absent since
    // they were dropped earlier, and the budget text has become a number.
    QJsonObject body;
    for (const PlazaHttpRequest& r : client.server.requests())
        if (r.method == "POST" && r.path == "/api/proposals/build") body = QJsonDocument::fromJson(r.body).object();
    EXPECT_EQ(body.value("services"), QJsonArray{"ppc"});
    EXPECT_EQ(body.value("ppc_budget").toDouble(), 500);
    EXPECT_FALSE(body.contains("site_check"));
}


// A create whose answer leaves it open holds every builder for that client, one opened again
// too, until a read of the documents (where the built worksheet goes) tells whether the worksheet
// is there; a refusal in the service's words holds nothing. Counted at the service: one proposal
// built per answer lost.
TEST(ProposalBuilder, AnUnclearCreateHoldsTheClientUntilTheDocumentsAreReadAgain) {
    // In all four forms the service has done its work before the answer goes wrong. The 503
    // belongs here although it carries a message, because words from the service do not by
    // themselves prove that nothing was made.
    const std::pair<PlazaLostReply, const char*> forms[] = {{PlazaLostReply::drop, "dropped connection"},
                                                             {PlazaLostReply::badGateway, "502"},
                                                             {PlazaLostReply::unreadable, "unreadable 200"},
                                                             {PlazaLostReply::failedWithMessage, "503 with a message"}};
    struct Service {
        int builds = 0;
        QJsonArray items;
        int hubReads = 0;
        // Reads are counted from 1 and compared with this number, so the largest int means that
        // the documents stay readable.
        int hubFailsFrom = std::numeric_limits<int>::max();  // the n-th read of the documents on fails
    };
    const auto setUp = [](PlazaTestClient& client, Service& service, bool refuse) {
        client.signIn();
        client.server.route("GET", "/api/proposals/catalog", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(catalog()); });
        // The build is counted before a refusal is returned, so refused creates show up in the
        // count too. An accepted one adds a document with the client and email from the request,
        // and its id carries the build number: a second worksheet would be "pr-2".
        client.server.route("POST", "/api/proposals/build", [&service, refuse](const PlazaHttpRequest& r) {
            ++service.builds;
            if (refuse) return PlazaHttpResponse::error(422, "The start date is in the past.");
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            const QString id = QStringLiteral("pr-%1").arg(service.builds);
            service.items.append(QJsonObject{{"source", "esign"}, {"id", id}, {"title", "Worksheet — Acme"}, {"kind", "Worksheet"},
                                             {"template", "worksheet-builder"}, {"client_id", body.value("client_id")},
                                             {"client_name", "Acme"}, {"signer_name", ""},
                                             {"signer_email", body.value("recipient").toObject().value("email")},
                                             {"status", "Draft"}, {"updated_at", "2025-03-03T10:00:00Z"}, {"needs_reminder", false}});
            return PlazaHttpResponse::json(QJsonObject{{"id", id}, {"monthly", 500}, {"findings", QJsonArray()}});
        });
        client.server.route("GET", "/api/esign/hub", [&service](const PlazaHttpRequest&) {
            if (++service.hubReads >= service.hubFailsFrom) return PlazaHttpResponse::error(503, "Busy.");
            return PlazaHttpResponse::json(QJsonObject{{"items", service.items}, {"followups", QJsonArray()}, {"templates", QJsonArray()}});
        });
    };
    PlazaProposalPrefill prefill;
    prefill.clientID = "c1";
    prefill.company = "Acme";
    prefill.email = "ada@acme.example";
    // The catalog has to be read before a service can be toggled, so the order of these two calls
    // matters.
    const auto ready = [](PlazaProposalBuilderModel& m) {
        runTask(m.appear());
        m.toggle(service(m, "site"), true);
    };
    for (const auto& [how, name] : forms) {
        SCOPED_TRACE(name);
        PlazaTestClient client;
        Service service;
        setUp(client, service, false);
        QString created;
        const PlazaProposalBuilderModel::Callbacks callbacks{[&created](const QString& id) { created = id; }, {}, {}};
        // Held by pointer so that the builder can be closed halfway through the test, while the
        // client and the service's state live on.
        auto first = std::make_unique<PlazaProposalBuilderModel>(client.api, prefill, callbacks);
        ready(*first);
        ASSERT_TRUE(first->canBuild());
        // The documents read before the build answer; the one after it does not.
        service.hubFailsFrom = service.hubReads + 2;
        // The route still runs and the worksheet is made; only the reply is spoiled. With n
        // document reads so far, read n + 1 succeeds and read n + 2 gets the 503, which leaves the
        // create unsettled.
        client.server.loseReplies("POST", "/api/proposals/build", how);
        runTask(first->create());
        EXPECT_EQ(service.builds, 1);
        EXPECT_TRUE(first->uncertain());
        EXPECT_FALSE(first->canBuild());
        first.reset();

        // Opened again for the same client while the documents cannot be read: still held, and a
        // create sends nothing.
        PlazaProposalBuilderModel again(client.api, prefill, callbacks);
        // The new builder starts out held although it never sent a create itself, so the hold
        // cannot be kept in the builder that was closed.
        ready(again);
        EXPECT_TRUE(again.uncertain());
        EXPECT_FALSE(again.canBuild());
        runTask(again.create());
        EXPECT_EQ(service.builds, 1);
        EXPECT_TRUE(created.isEmpty());

        // The documents read again show the worksheet it made: made, and not built again.
        service.hubFailsFrom = std::numeric_limits<int>::max();
        // This read answers and lists "pr-1". The hold ends and the callback gets the id, just as
        // if the create's own answer had arrived.
        runTask(again.check());
        EXPECT_FALSE(again.uncertain());
        EXPECT_EQ(created, "pr-1");
        // No longer uncertain does not mean free to build: once the worksheet is known to exist,
        // this builder stays shut, and another create sends nothing.
        EXPECT_FALSE(again.canBuild());
        runTask(again.create());
        EXPECT_EQ(service.builds, 1);
    }
    // Refused in the service's words: nothing was made, nothing is held.
    PlazaTestClient client;
    // A new client and service keep the holds and counts of the loop above out of the refusal
    // case.
    Service service;
    setUp(client, service, true);
    PlazaProposalBuilderModel m(client.api, prefill, {});
    ready(m);
    runTask(m.create());
    EXPECT_EQ(m.error(), "The start date is in the past.");
    EXPECT_FALSE(m.uncertain());
    EXPECT_TRUE(m.canBuild());
    runTask(m.create());
    // Both creates reached the service, so a refusal leaves the same builder free to try again
    // without reading the documents first.
    EXPECT_EQ(service.builds, 2);
}

// A builder opened again without a prefill, on the client whose create was left held by a builder
// closed while its answer was on its way: choosing the client (or the only hit of a search) reads
// the documents, which tell it was made; Create is not offered again.
TEST(ProposalBuilder, ChoosingAClientWhoseCreateIsHeldReadsTheDocuments) {
    for (const bool bySearch : {false, true}) {
        SCOPED_TRACE(bySearch ? "the only hit of a search" : "chosen");
        PlazaTestClient client;
        client.signIn();
        int builds = 0, hubReads = 0;
        bool hubDown = false;  // the documents cannot be read
        QJsonArray items;
        client.server.route("GET", "/api/proposals/catalog", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(catalog()); });
        client.server.route("POST", "/api/proposals/build", [&](const PlazaHttpRequest&) {
            ++builds;
            items.append(QJsonObject{{"source", "esign"}, {"id", "pr-1"}, {"title", "Worksheet — Acme"}, {"kind", "Worksheet"},
                                     {"template", "worksheet-builder"}, {"client_id", "c1"}, {"client_name", "Acme"},
                                     {"signer_name", ""}, {"signer_email", "ada@acme.example"}, {"status", "Draft"},
                                     {"updated_at", "2025-03-03T10:00:00Z"}, {"needs_reminder", false}});
            return PlazaHttpResponse::json(QJsonObject{{"id", "pr-1"}, {"monthly", 500}, {"findings", QJsonArray()}});
        });
        client.server.route("GET", "/api/esign/hub", [&](const PlazaHttpRequest&) {
            ++hubReads;
            // The documents fail only once something has been built. The flag can therefore be
            // raised before create() and still let reads ahead of the build succeed.
            if (hubDown && builds > 0) return PlazaHttpResponse::error(503, "Busy.");
            return PlazaHttpResponse::json(QJsonObject{{"items", items}, {"followups", QJsonArray()}, {"templates", QJsonArray()}});
        });
        client.server.route("GET", "/api/clients", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonArray{QJsonObject{{"id", "c1"}, {"name", "Acme"}, {"board", "Clients"}}});
        });
        {
            // Without a prefill the client and the email have to be set by hand before the gate
            // opens. The block around this builder closes it before the documents become readable
            // again.
            PlazaProposalBuilderModel first(client.api, std::nullopt, {});
            runTask(first.appear());
            first.chooseClient("c1");
            first.recipientEmail = "ada@acme.example";
            first.toggle(service(first, "site"), true);
            ASSERT_TRUE(first.canBuild());
            // The answer lost, and the documents unreadable until the builder has closed.
            hubDown = true;
            client.server.loseReplies("POST", "/api/proposals/build", PlazaLostReply::drop);
            runTask(first.create());
            ASSERT_TRUE(first.uncertain());
        }
        hubDown = false;
        ASSERT_EQ(builds, 1);
        QString created;
        PlazaProposalBuilderModel again(client.api, std::nullopt, {[&created](const QString& id) { created = id; }, {}, {}});
        runTask(again.appear());
        // Taken after appear(), so reads made while opening do not count. Only a read caused by
        // choosing the client can end the wait below.
        const int readsBefore = hubReads;
        if (bySearch) {
            again.clientQuery = "Acme";
            runTask(again.searchClients());
            ASSERT_EQ(again.clientID, "c1") << "the search did not pick its only hit";
        } else {
            again.chooseClient("c1");
        }
        // The read runs in the background and is not awaited by the call that started it. Checking
        // reading() alone could pass before the read had begun, so the wait also asks for a higher
        // read count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !again.reading() && hubReads > readsBefore; }, 10000))
            << "choosing the held client read nothing";
        EXPECT_FALSE(again.uncertain());
        EXPECT_EQ(created, "pr-1");
        // The same email and service that opened the gate for the first builder are filled in, so
        // a closed gate here comes from the proposal already made and not from a missing field.
        again.recipientEmail = "ada@acme.example";
        again.toggle(service(again, "site"), true);
        EXPECT_FALSE(again.canBuild());
        runTask(again.create());
        EXPECT_EQ(builds, 1);
    }
}

// The routes read these members on every request, so a test changes what the service answers next
// by assigning to them, even while a model is polling.
class MarketScans : public ::testing::Test {
protected:
    PlazaTestClient client;
    int indexCalls = 0;
    bool indexFails = false;
    QString firstStatus = "running";
    // Must be set before a start reaches the route: calling an empty std::function throws.
    std::function<PlazaHttpResponse(const PlazaHttpRequest&)> onStart;

    QJsonObject scan(const QString& id, const QString& status, const QString& mode = "business") {
        return QJsonObject{{"id", id},        {"business", "Acme"},       {"city", "Austin"}, {"website", ""},
                           {"service", "plumber"}, {"status", status},    {"mode", mode},
                           {"created_at", "2025-03-14T09:30:00Z"}};
    }
    void SetUp() override {
        client.signIn();
        client.server.route("GET", "/api/market-scan", [this](const PlazaHttpRequest&) {
            // Counted before the failure check, so failed reads count as well. The polling test
            // relies on this to see that reads go on while the service is failing.
            ++indexCalls;
            if (indexFails) return PlazaHttpResponse::error(503, "Scans are resting.");
            return PlazaHttpResponse::json(QJsonObject{{"online", true},
                                                       {"daily_limit", 5},
                                                       {"used_today", 2},
                                                       {"scans", QJsonArray{scan("s1", firstStatus), scan("s2", "done")}}});
        });
        client.server.route("GET", "/api/market-scan/:id", [this](const PlazaHttpRequest& r) {
            QJsonObject s = scan(r.params.value(0), "done");
            s.insert("error", "Maps quota reached");  // data of the scan, not a failure
            return PlazaHttpResponse::json(s);
        });
        client.server.route("POST", "/api/market-scan", [this](const PlazaHttpRequest& r) { return onStart(r); });
    }
};

TEST_F(MarketScans, AFailedReadKeepsTheListAndPollingFollowsLowerCasedStatuses) {
    PlazaMarketScanModel m(client.api, {});
    // A short interval in milliseconds, so that several polls fit into the waits of this test.
    m.setPollInterval(30);
    firstStatus = "Running";  // any letter case keeps the polling alive
    m.startPolling();
    ASSERT_TRUE(waitUntil([&] { return m.detail().has_value(); }));
    // The test never chose a scan: the model selected the first in the list by itself and read its
    // detail.
    EXPECT_EQ(*m.selectedID(), "s1");
    EXPECT_EQ(m.detail()->error, "Maps quota reached");
    EXPECT_TRUE(m.error().isEmpty());

    indexFails = true;
    const int before = indexCalls;
    // One failed read would only show the failure. The second shows that polling went on after it.
    ASSERT_TRUE(waitUntil([&] { return indexCalls >= before + 2; }));
    EXPECT_TRUE(m.index().has_value());  // the list stays and the polling goes on
    EXPECT_EQ(m.error(), "Scans are resting.");

    indexFails = false;
    firstStatus = "done";
    ASSERT_TRUE(waitUntil([&] { return m.error().isEmpty(); }));
    // Both scans are done by now, so polling should have ended. The loop below runs events for 200
    // ms, room for about six polls at 30 ms, and any of them would raise the count.
    const int settled = indexCalls;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(indexCalls, settled);  // nothing queued or running: no reads
    m.stopPolling();
}

TEST_F(MarketScans, StartSendsOnlyWhatTheKindUsesAndAFailureKeepsTheList) {
    PlazaMarketScanModel m(client.api, {});
    m.setRetryDelay(10);
    runTask(m.load());
    // The business and website are left over from the other kind of scan. With the mode set to
    // "market" they must go out as empty strings, while the city is sent without its outer blanks
    // and line break.
    m.business = "Stale Co";
    m.website = "stale.example";
    m.mode = "market";
    m.city = " Austin, TX \n";
    m.service = "plumber";
    EXPECT_TRUE(m.canRun());
    onStart = [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(429, "Daily limit reached."); };
    indexFails = true;
    EXPECT_FALSE(runTask(m.startScan()));
    // One more request follows the POST, so the POST is the second from the end. A change in how
    // many requests follow a failed start would make this index pick the wrong body.
    const QJsonObject body = QJsonDocument::fromJson(client.server.requests().value(client.server.requests().size() - 2).body).object();
    EXPECT_EQ(body, (QJsonObject{{"mode", "market"}, {"business", ""}, {"city", "Austin, TX"}, {"website", ""},
                                 {"service", "plumber"}}));
    EXPECT_EQ(m.error(), "Daily limit reached. Check recent scans before running it again.");
    EXPECT_TRUE(m.index().has_value());
    EXPECT_FALSE(m.starting());

    indexFails = false;
    onStart = [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "s2"}, {"status", "queued"}}); };
    EXPECT_TRUE(runTask(m.startScan()));
    // A successful start selects the new scan by the id in the answer. It also clears the city but
    // keeps the mode, ready for another scan of the same kind.
    EXPECT_EQ(*m.selectedID(), "s2");
    EXPECT_TRUE(m.city.isEmpty());
    EXPECT_EQ(m.mode, "market");
    EXPECT_EQ(PlazaMarketScanModel::listTitle(m.index()->scans.first()), QStringLiteral("Acme"));
    // The status is matched whatever its letter case, here with a capital.
    EXPECT_EQ(PlazaMarketScanModel::tone("Completed"), PlazaPillTone::good);
}

// A start whose answer leaves it open may have queued the scan: while the list cannot be read
// again, Run sends nothing more, also from a screen opened again; the list read again lets it.
TEST_F(MarketScans, AStartWhoseAnswerWasLostWaitsForTheListToBeReadAgain) {
    const std::pair<PlazaLostReply, const char*> forms[] = {{PlazaLostReply::drop, "dropped connection"},
                                                             {PlazaLostReply::badGateway, "502"},
                                                             {PlazaLostReply::unreadable, "unreadable 200"},
                                                             {PlazaLostReply::failedWithMessage, "503 with a message"}};
    int starts = 0;
    onStart = [&starts](const PlazaHttpRequest&) {
        ++starts;
        return PlazaHttpResponse::json(QJsonObject{{"id", "s2"}, {"status", "queued"}});
    };
    const auto fill = [](PlazaMarketScanModel& m) {
        m.mode = "market";
        m.city = "Austin, TX";
        m.service = "plumber";
    };
    for (const auto& [how, name] : forms) {
        SCOPED_TRACE(name);
        // The fixture and its client are shared by all four forms, so the count starts over each
        // time. The accepted start at the end of a round leaves no hold for the next one.
        starts = 0;
        auto first = std::make_unique<PlazaMarketScanModel>(client.api, std::function<void()>{});
        first->setRetryDelay(10);
        runTask(first->load());
        fill(*first);
        // The list has to be unreadable before the start is sent, or the read that follows the
        // lost answer would lift the hold at once.
        indexFails = true;
        client.server.loseReplies("POST", "/api/market-scan", how);
        EXPECT_FALSE(runTask(first->startScan()));
        EXPECT_EQ(starts, 1);
        EXPECT_FALSE(first->canRun());
        EXPECT_FALSE(runTask(first->startScan()));
        first.reset();
        PlazaMarketScanModel again(client.api, {});
        fill(again);
        // This model has read nothing and sent nothing, yet it may not run: the hold outlasts the
        // model that caused it.
        EXPECT_FALSE(again.canRun());
        EXPECT_FALSE(runTask(again.startScan()));
        EXPECT_EQ(starts, 1);

        indexFails = false;
        runTask(again.load());
        // Reading the list is enough to lift the hold, even though it shows the same two scans as
        // before. The next start is the second to reach the service.
        EXPECT_TRUE(again.canRun());
        EXPECT_TRUE(runTask(again.startScan()));
        EXPECT_EQ(starts, 2);
    }
    // A refusal in the service's words queued nothing: Run may go again at once.
    starts = 0;
    PlazaMarketScanModel m(client.api, {});
    m.setRetryDelay(10);
    fill(m);
    indexFails = true;
    // The fault answers in place of the route, so the refused start is not counted and the final
    // count is 1. The list stays unreadable throughout, which shows that a refusal does not wait
    // for it.
    client.server.pushFault(PlazaHttpResponse::error(429, "Daily limit reached."), "POST", "/api/market-scan");
    EXPECT_FALSE(runTask(m.startScan()));
    EXPECT_TRUE(m.canRun());
    EXPECT_TRUE(runTask(m.startScan()));
    EXPECT_EQ(starts, 1);
}

TEST(ClientRules, TypedDaysAndNearDuplicateNames) {
    // A meeting day of blanks is no day; blanks around a real day are dropped.
    EXPECT_EQ(composeProblem(ComposeKind::meeting, "", "", "   ", ""), "Choose the meeting date.");
    // No value means no problem. 2024 is a leap year, so the 29th of February is a real day.
    EXPECT_EQ(composeProblem(ComposeKind::meeting, "", "", " 2024-02-29 ", "09:30"), std::nullopt);
    EXPECT_EQ(composeProblem(ComposeKind::call, "", "", "", "09:30"), "Use YYYY-MM-DD and HH:MM (24-hour).");
    // With no time given, the form fills in 09:00.
    EXPECT_EQ(composeForm("", "", " 2024-02-29", "", "", "").at, "2024-02-29T09:00");

    const QSet<QString> existing{"Fleet size", "Term"};
    struct Case {
        const char* key;
        std::optional<QString> original;
        bool duplicate;
    };
    // Names are compared after outer blanks are dropped and inner runs shrunk to one, but with
    // letter case kept. "Fleet   size" typed while editing "Term" becomes "Fleet size", which is
    // another existing field, so it is a duplicate.
    const Case cases[] = {
        {"Fleet  size", std::nullopt, true},   // inner blanks: still that field
        {" Fleet size ", std::nullopt, true},
        {"fleet size", std::nullopt, false},   // letter case makes another name
        {"Term", QString("Term"), false},      // editing keeps its own name
        {"Fleet   size", QString("Term"), true},
        {"Contract term", QString("Term"), false},
    };
    for (const Case& c : cases) {
        const auto p = customFieldProblem(c.key, "v", c.original, existing);
        // Only the duplicate message is compared. A false here means the name is not a duplicate,
        // not that the field has no other problem.
        EXPECT_EQ(p == QStringLiteral("This client already has a field with that name."), c.duplicate) << c.key;
    }
    // The name alone is enough for the refusal: the value is empty, and the word "Bank" counts
    // even in a harmless name.
    EXPECT_EQ(customFieldProblem("Bank holiday", "", std::nullopt, {}),
              "Custom fields cannot hold passwords, card or bank details.");
    EXPECT_EQ(customFieldProblem("Pinned", QString(501, 'x'), std::nullopt, {}), "Keep the value under 500 characters.");

    ClientConfirm send;
    send.kind = ClientConfirm::Kind::sendDraft;
    send.draftKind = "TEXT";
    // The kind in capitals gets the email wording.
    EXPECT_EQ(send.title(), "Send this email now?");
    EXPECT_EQ(send.message(), "It goes out from Plaza to the client exactly as written, once.");
    PlazaRIR360Timeline::Event e;
    e.kind = "call";
    e.subject = "RE: Quote";
    const ClientSheet reply = replySheet(e);
    EXPECT_EQ(reply.composeKind, ComposeKind::email);
    // The event was a call, but the reply is an email, and "Re: " goes in front even though the
    // subject already starts with "RE:".
    EXPECT_EQ(reply.preset.subject, "Re: RE: Quote");
}

}  // namespace

// Deal and proposal amounts: US dollars in the user's locale from exact cents, whatever the
// binary fraction of the service's number.
TEST(ClientRules, DollarsFromExactCents) {
    // A default-constructed QLocale is a copy of the current default, kept here to be put back at
    // the end. The checks are EXPECT, not ASSERT, so a failure cannot return early and leave US
    // English set for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(PlazaClientRecord::dollars(1200), QStringLiteral("$1,200.00"));
    // In binary the sum is slightly more than 0.3, and the excess must not reach the text.
    EXPECT_EQ(PlazaClientRecord::dollars(0.1 + 0.2), QStringLiteral("$0.30"));
    QLocale::setDefault(before);
}
