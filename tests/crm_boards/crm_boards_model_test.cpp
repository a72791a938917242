// The boards model against the loopback service: loads and their generations, derived lists,
// drops and menu moves, concurrent moves, refused and unreadable changes.
#include "crm_boards/crm_boards_model.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QTest>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// An empty status or source leaves the key out of the row altogether instead of sending an empty
// string.
QJsonObject row(const QString& id, const QString& stage, const QString& status = {}, const QString& source = {}) {
    QJsonObject r{{"id", id}, {"name", "Client " + id}, {"stage", stage}, {"stage_label", stage}};
    if (!status.isEmpty()) r.insert("status", status);
    if (!source.isEmpty()) r.insert("source", source);
    return r;
}

PlazaHttpResponse list(const QJsonArray& rows, bool truncated = false) {
    return PlazaHttpResponse::json(QJsonObject{{"clients", rows}, {"total", rows.size()}, {"truncated", truncated}});
}

// A board record whose status column offers the given options. Moves look up their target label
// among these, so the options decide whether a move can be sent.
QJsonObject record(const QString& id, const QJsonArray& options) {
    return QJsonObject{{"id", id}, {"name", "n"}, {"board", "Pipeline"}, {"version", 2}, {"can_edit", true},
                       {"status", QJsonObject{{"column_id", "status"}, {"options", options}}}};
}

QJsonObject option(const QString& label, const QString& stage = {}) {
    QJsonObject o{{"label", label}};
    if (!stage.isEmpty()) o.insert("stage", stage);
    return o;
}

// The PATCH route answers with this body as it is, while the stage route wraps it in a "client"
// object. Its id is c1 whichever client is moved, and the moves below still succeed.
const QByteArray kProfile = R"({"client":{"id":"c1","name":"Acme"},"record":{"id":"r1","can_edit":true},
  "deal":{"stage":"leads","stage_label":"Lead","stage_options":[]},"contacts":[]})";

// Runs the model against a loopback server whose four routes forward to replaceable handlers.
// SetUp gives only the list handler a default; a test that reaches a record, stage or patch route
// must assign that handler first, because calling an empty std::function throws.
class CRMBoardsModel : public ::testing::Test {
protected:
    PlazaTestClient client;
    // A reference into client, so client has to be declared before it.
    PlazaLoopbackServer& server = client.server;
    int signedOut = 0;
    // For each opened card, its id and the number of rows handed over with it.
    QList<QPair<QString, qsizetype>> opened;
    std::unique_ptr<PlazaCRMBoardsModel> model;
    QJsonArray rows;
    int listCalls = 0;
    using Handler = std::function<PlazaHttpResponse(const PlazaHttpRequest&)>;
    Handler onList, onRecord, onStage, onPatch;

    void SetUp() override {
        // The chosen lead set is kept in the settings between runs, and one test below stores
        // Outbound. It is removed before the model exists so that each test starts from the
        // default set.
        QSettings().remove(QLatin1String(PlazaCRMBoardsModel::leadSetKey));
        client.signIn();
        rows = QJsonArray{row("a", "leads", "New lead", "ppc"), row("b", "contacted", "No answer", "cold"),
                          row("c", "appointment", "Booked"), row("d", "proposal", "Worksheet sent")};
        // Reads rows when a request arrives, so a test can change the list by assigning rows and
        // loading again.
        onList = [this](const PlazaHttpRequest&) { return list(rows); };
        // The server takes the first route that matches: each route asks the test's handler.
        server.route("GET", "/api/rir360/clients", [this](const PlazaHttpRequest& r) {
            ++listCalls;
            return onList(r);
        });
        server.route("GET", "/api/sales-hub/records/:id", [this](const PlazaHttpRequest& r) { return onRecord(r); });
        server.route("POST", "/api/rir360/clients/:id/stage", [this](const PlazaHttpRequest& r) { return onStage(r); });
        server.route("PATCH", "/api/rir360/clients/:id", [this](const PlazaHttpRequest& r) { return onPatch(r); });
        model = std::make_unique<PlazaCRMBoardsModel>(
            client.api, [this](const PlazaRIR360Row& r, const QList<PlazaRIR360Row>& s) { opened.append({r.id, s.size()}); },
            [this] { ++signedOut; });
        // A fixed day makes the follow-up dates exact: seven days after 2025-03-01 is 2025-03-08.
        model->setClock([] { return QDateTime(QDate(2025, 3, 1), QTime(12, 0)); });
    }

    // Matches by the start of the path, so a client's prefix also finds its stage requests; the
    // method tells them apart.
    QList<PlazaHttpRequest> requestsTo(const QByteArray& method, const QByteArray& prefix) {
        QList<PlazaHttpRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.startsWith(prefix)) out.append(r);
        return out;
    }
    // Returns a copy, which stays usable after a move has reloaded the model's rows. An unknown id
    // gives an empty row.
    PlazaRIR360Row loaded(const QString& id) {
        for (const auto& r : model->rows())
            if (r.id == id) return r;
        return {};
    }
};

TEST_F(CRMBoardsModel, LoadSendsTheBoardsQueryAndFillsTheBoard) {
    model->setQuery(QStringLiteral("  Acme \t"));
    runTask(model->load());
    const auto sent = requestsTo("GET", "/api/rir360/clients");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].target, QByteArray("/api/rir360/clients?view=all&q=Acme&sort=recent"));
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->serverQuery(), QStringLiteral("Acme"));

    // The last load sent "Acme", so the list held is a filtered one and clearing the field has to
    // fetch the full list.
    model->setQuery(QString());  // clearing a searched list loads once
    ASSERT_TRUE(waitUntil([&] { return listCalls == 2 && model->serverQuery().isEmpty(); }));
    model->setQuery(QStringLiteral("client"));
    model->setQuery(QString());  // the last load sent no search: no load
    QCoreApplication::processEvents();
    EXPECT_EQ(listCalls, 2);

    // Lead Generation with the Inbound set: the ppc lead only.
    EXPECT_EQ(model->board(), PlazaCRMBoards::Board::leads);
    // Of the four rows only "a" counts: "b" is a cold lead and belongs to the Outbound set, while
    // "c" and "d" are not leads.
    EXPECT_EQ(model->count(), 1);
    EXPECT_EQ(model->columns().value(0).rows.size(), 1);
    EXPECT_EQ(model->leadSetCount(PlazaCRMBoards::LeadSet::outbound), 1);
    EXPECT_EQ(model->columnTitle("Inbound"), QStringLiteral("Inbound"));
    model->setLeadSet(PlazaCRMBoards::LeadSet::outbound);
    EXPECT_EQ(QSettings().value("crm.leadSet").toString(), QStringLiteral("Outbound"));
    // The column keeps the name "Inbound" in both sets and only its title changes, so code that
    // looks up a column must use the name.
    EXPECT_EQ(model->columnTitle("Inbound"), QStringLiteral("New"));
    ASSERT_EQ(model->columns().value(2).rows.size(), 1);
    EXPECT_EQ(model->columns().value(2).rows.value(0)->id, QStringLiteral("b"));  // No contact

    model->setSection(QStringLiteral("Deal"));
    EXPECT_EQ(model->columns().value(0).name, QStringLiteral("Worksheet sent"));
    EXPECT_EQ(model->count(), 1);
    // An unknown section name falls back to the Lead Generation board.
    model->setSection(QStringLiteral("Nonsense"));
    EXPECT_EQ(model->board(), PlazaCRMBoards::Board::leads);
    EXPECT_EQ(listCalls, 2);  // switching boards and sets never loads
}

TEST_F(CRMBoardsModel, AnOlderLoadNeverOverwritesANewerOne) {
    onList = [](const PlazaHttpRequest& req) {
        if (req.queryValue("q") == "slow") {
            PlazaHttpResponse r = list(QJsonArray{row("old", "leads", {}, "ppc")});
            // The delay makes the first request finish last, which is the order that would put old
            // rows over new ones.
            r.delayMs = 600;
            return r;
        }
        return list(QJsonArray{row("new", "leads", {}, "ppc")});
    };
    model->setQuery("slow");
    model->submitQuery();
    model->setQuery("fast");
    model->submitQuery();
    ASSERT_TRUE(waitUntil([&] { return model->loaded(); }));
    EXPECT_EQ(model->rows().value(0).id, QStringLiteral("new"));
    // The wait must be longer than the 600 ms delay, or the checks after it would pass before the
    // slow reply could do harm.
    QTest::qWait(900);  // the slow reply has arrived and was dropped
    EXPECT_EQ(model->rows().value(0).id, QStringLiteral("new"));
    EXPECT_EQ(model->serverQuery(), QStringLiteral("fast"));
}

TEST_F(CRMBoardsModel, FailedLoadsAndSignOut) {
    // The fault answers one request only: the load after this one gets the normal list again.
    server.pushFault(PlazaHttpResponse::error(500, "Service down."));
    runTask(model->load());
    // loaded() means that a load has ended, not that it succeeded, so error() has to be read with
    // it.
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->error(), QStringLiteral("Service down."));
    EXPECT_EQ(model->columns().size(), 4);  // empty columns with placeholders
    runTask(model->load());
    EXPECT_TRUE(model->error().isEmpty());
    server.pushFault(PlazaHttpResponse::error(401, "no"));
    runTask(model->load());
    // A 401 goes to the sign-out callback and leaves the banner empty.
    EXPECT_EQ(signedOut, 1);
    EXPECT_TRUE(model->error().isEmpty());
}

TEST_F(CRMBoardsModel, DropsPickTheirStatusDateOrTemperature) {
    runTask(model->load());
    onRecord = [](const PlazaHttpRequest& req) {
        // Two options share the stage "contacted", so the stage alone cannot pick the status. The
        // label that is posted has to be the one dropped on.
        return PlazaHttpResponse::json(record(req.params.value(0),
            QJsonArray{option("New lead", "leads"), option("Contacted", "contacted"), option("Email sent", "contacted")}));
    };
    onStage = [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::raw(200, "application/json", QByteArray(R"({"client":)") + kProfile + "}");
    };
    onPatch = [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::raw(200, "application/json", kProfile);
    };

    // Refused drops: a column without a drop, a text that is no loaded row, no text.
    model->setSection(QStringLiteral("Deal"));
    EXPECT_FALSE(model->dropOnColumn("Worksheet sent", {"d"}));
    EXPECT_FALSE(model->acceptsDrops("Invoice sent"));
    model->setSection(QStringLiteral("Lead Generation"));
    EXPECT_FALSE(model->dropOnColumn("Messaged", {"from another app"}));
    EXPECT_FALSE(model->dropOnColumn("Messaged", {}));

    server.clearRequests();
    const int before = listCalls;
    // runTask returns once the move and its reload are done, so the list count can be checked
    // straight away.
    runTask(model->apply(PlazaCRMBoards::StatusDrop{"Email sent"}, loaded("a")));
    EXPECT_EQ(requestsTo("POST", "/api/rir360/clients/a/stage").value(0).json().value("label").toString(), "Email sent");
    EXPECT_EQ(listCalls, before + 1);  // a successful move reloads
    EXPECT_TRUE(model->moving().isEmpty());

    // A dropped card: accepted at once, carried out after.
    model->setSection(QStringLiteral("Follow-up"));
    // Only the first dropped text is used; the second is not a row and does not spoil the drop.
    EXPECT_TRUE(model->dropOnColumn("Week two", {"a", "ignored"}));
    // Waiting for the request as well as for an empty moving set keeps this from passing before
    // the change has gone out.
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("PATCH", "/api/rir360/clients/a").isEmpty() && model->moving().isEmpty(); }));
    EXPECT_EQ(requestsTo("PATCH", "/api/rir360/clients/a")[0].json(), (QJsonObject{{"next_action_at", "2025-03-08"}}));

    runTask(model->apply(PlazaCRMBoards::FollowUpDrop{0}, loaded("a")));
    // The PATCH from the drop above is still recorded, so the newest one is read. Zero days means
    // today by the fixed clock.
    EXPECT_EQ(requestsTo("PATCH", "/api/rir360/clients/a").last().json(), (QJsonObject{{"next_action_at", "2025-03-01"}}));
    runTask(model->apply(PlazaCRMBoards::TemperatureDrop{"warm"}, loaded("d")));
    EXPECT_EQ(requestsTo("PATCH", "/api/rir360/clients/d").last().json(), (QJsonObject{{"temperature", "warm"}}));
}

TEST_F(CRMBoardsModel, NoMatchingStatusSendsNothing) {
    runTask(model->load());
    onRecord = [](const PlazaHttpRequest& req) {
        // "No-show" differs from the wanted "No show" only by its hyphen and still does not match:
        // a near label is not taken in its place.
        return PlazaHttpResponse::json(record(req.params.value(0), QJsonArray{option("New"), option("No-show", "appointment")}));
    };
    server.clearRequests();
    runTask(model->move(loaded("a"), "Email sent", false));
    EXPECT_EQ(model->error(), QStringLiteral("Client a's board has no status for \u201CEmail sent\u201D. Change it on the record instead."));
    runTask(model->move(loaded("c"), "No show", true));
    EXPECT_EQ(model->error(), QStringLiteral("Client c's board has no status for \u201CNo show\u201D. Change it on the record instead."));
    // The label is looked up before anything is posted, so a missing status leaves the service
    // untouched.
    EXPECT_TRUE(requestsTo("POST", "/api/rir360/").isEmpty());
    EXPECT_TRUE(model->moving().isEmpty());
}

TEST_F(CRMBoardsModel, RefusedAndUnreadableChangesReloadAndKeepTheirMessage) {
    runTask(model->load());
    onRecord = [](const PlazaHttpRequest& req) {
        return PlazaHttpResponse::json(record(req.params.value(0), QJsonArray{option("Won", "won")}));
    };
    struct Case {
        const char* name;
        PlazaHttpResponse stageReply;
        QString banner;
    };
    // A refusal shows the service's own words. A 200 whose body lacks most of the profile leaves
    // the outcome unknown, so that banner says the change may have been saved and asks for a
    // check.
    const Case cases[] = {
        {"refused", PlazaHttpResponse::error(409, "This record changed since you opened it."),
         "This record changed since you opened it."},
        {"unreadable success", PlazaHttpResponse::raw(200, "application/json", R"({"client":{"id":"a"}})"),
         "Client a: The stage change to \u201CWon\u201D may have been saved: Plaza's answer was lost. Check the stage "
         "before changing it again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlazaHttpResponse reply = c.stageReply;
        // The handler holds its own copy of the reply because it stays installed after the loop's
        // variables are gone.
        onStage = [reply](const PlazaHttpRequest&) { return reply; };
        const int before = listCalls;
        runTask(model->move(loaded("a"), "Won", false));
        // Even a refused change reloads the list, since the refusal may mean that the board on
        // screen is out of date.
        EXPECT_EQ(listCalls, before + 1);
        EXPECT_EQ(model->error(), c.banner);  // the reload keeps it
        EXPECT_TRUE(model->moving().isEmpty());
    }
    // A failed read of the board record changes nothing: no reload.
    onRecord = [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::error(500, "Board unavailable.");
    };
    const int before = listCalls;
    runTask(model->move(loaded("a"), "Won", false));
    // The record is read before the stage is posted. When that read fails nothing has been
    // written, so the rows on screen still stand and no reload is due.
    EXPECT_EQ(listCalls, before);
    EXPECT_EQ(model->error(), QStringLiteral("Board unavailable."));
    // Lost sign-in: the handler, no banner change.
    onRecord = [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(401, "x"); };
    runTask(model->move(loaded("a"), "Won", false));
    EXPECT_EQ(signedOut, 1);
    // Signed in again, the next successful load clears the banner.
    client.signIn();
    runTask(model->load());
    EXPECT_TRUE(model->error().isEmpty());
}

TEST_F(CRMBoardsModel, ConcurrentMovesEachKeepTheirSpinner) {
    runTask(model->load());
    onRecord = [](const PlazaHttpRequest& req) {
        PlazaHttpResponse r = PlazaHttpResponse::json(record(req.params.value(0), QJsonArray{option("Won", "won")}));
        // Client a finishes about 500 ms before b, which leaves time to see b still moving alone.
        r.delayMs = req.params.value(0) == "a" ? 200 : 700;
        return r;
    };
    onStage = [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::raw(200, "application/json", QByteArray(R"({"client":)") + kProfile + "}");
    };
    QSet<QString> seenTogether;
    QObject::connect(model.get(), &PlazaCRMBoardsModel::movingChanged, [&] {
        if (model->moving().size() == 2) seenTogether = model->moving();
    });
    model->moveFromMenu(loaded("a"), "Won");
    model->moveFromMenu(loaded("b"), "Won");
    // Both ids are in the set as soon as moveFromMenu returns, before any reply has been handled.
    EXPECT_EQ(model->moving(), (QSet<QString>{"a", "b"}));
    ASSERT_TRUE(waitUntil([&] { return !model->isMoving("a"); }));
    EXPECT_TRUE(model->isMoving("b"));  // the first to finish does not take the second's spinner
    ASSERT_TRUE(waitUntil([&] { return model->moving().isEmpty(); }));
    // The prefix ends in a slash and names no client, so it counts the stage posts of both.
    EXPECT_EQ(requestsTo("POST", "/api/rir360/clients/").size(), 2);
}

TEST_F(CRMBoardsModel, OpeningACardHandsItsColumnCapped) {
    rows = QJsonArray();
    // The "website" source puts all 250 rows in the Inbound set, and so in the board's first
    // column.
    for (int i = 0; i < 250; ++i) rows.append(row(QString::number(i), "leads", {}, "website"));
    runTask(model->load());
    EXPECT_EQ(model->columns().value(0).rows.size(), 250);
    model->openRow(loaded("7"));
    ASSERT_EQ(opened.size(), 1);
    // The column itself holds all 250 rows, but the list handed over with the opened card stops at
    // 200.
    EXPECT_EQ(opened[0], (QPair<QString, qsizetype>{"7", 200}));
}

}  // namespace
