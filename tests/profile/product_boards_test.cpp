// The product boards: their rules (column cards, the onboarding split, due labels, joined client
// rows, disposition tones), the board reply with its lenient task meta, and the screen model
// against the loopback service (a refused move reads the board again; a lost session met by
// the fulfillment or portal request signs out).
#include "profile/product_boards_model.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using namespace PlazaProductBoards;

// An empty title falls back to the id, so a test that names no title still has a distinct one to
// sort by. The client key is fixed to c1, which is what ties these tasks to the Acme client in the
// joined rows.
PlazaSupportTask task(const QString& id, const QString& status, const QString& due = {}, const QString& title = {},
                      std::optional<QString> updated = std::nullopt) {
    PlazaSupportTask t;
    t.id = id;
    t.title = title.isEmpty() ? id : title;
    t.status = status;
    t.due_date = due;
    t.updated_at = updated;
    t.client_key = "c1";
    return t;
}

// Keeps the order of the list, so comparing against it checks sorting as well as membership.
QStringList ids(const QList<PlazaSupportTask>& tasks) {
    QStringList out;
    for (const auto& t : tasks) out << t.id;
    return out;
}

TEST(ProductBoardRules, DoneShowsTheLatestTwentyOthersByDayThenTitle) {
    QList<PlazaSupportTask> tasks;
    // Update times run from 2026-11-01 for d0 to 2026-11-25 for d24, with the day padded to two
    // digits so the stamps are valid and also sort as text. Only d3 has none.
    for (int i = 0; i < 25; ++i)
        tasks << task(QStringLiteral("d%1").arg(i), "Done", {}, {},
                      i == 3 ? std::nullopt : std::optional<QString>(QStringLiteral("2026-11-%1T10:00:00Z").arg(i + 1, 2, 10, QLatin1Char('0'))));
    const auto done = cards(tasks, "Done");
    // An ASSERT rather than an EXPECT, because first() on an empty list below would be undefined.
    ASSERT_EQ(done.size(), kDoneCap);
    EXPECT_EQ(done.first().id, QStringLiteral("d24"));
    EXPECT_FALSE(ids(done).contains("d3"));  // no update time: after all others, so cut

    // Dated tasks come first, earliest day on top, then the undated ones by title. Titles compare
    // their numbers as numbers: "Task 2" stands before "Task 10", which plain text order would
    // reverse. Task e has the earliest day of all but another status, so it must not appear.
    const QList<PlazaSupportTask> todo{task("a", "To do", {}, "Task 10"), task("b", "To do", {}, "Task 2"),
                                       task("c", "To do", "2026-12-20"), task("d", "To do", "2026-12-01"),
                                       task("e", "Done", "2026-01-01")};
    EXPECT_EQ(ids(cards(todo, "To do")), (QStringList{"d", "c", "b", "a"}));
}

TEST(ProductBoardRules, OnboardingSplit) {
    auto fromFulfillment = task("f", "To do");
    auto kinded = task("k", "To do");
    auto tagged = task("t", "To do");
    // The tag only contains the word, and in capitals, yet it still counts as onboarding.
    tagged.tags = QList<QString>{"client-ONBOARDING"};
    auto sub = task("s", "To do", {}, "Onboarding call");
    // The title and the parent both point to onboarding, but a task with a parent gets no card of
    // its own in either half.
    sub.parent_id = "f";
    // Both tasks have the source "fulfillment"; they differ in kind. An empty kind lets the source
    // place f in onboarding, while the kind "web" sends k to maintenance. Tasks t and m have no
    // meta entry at all, so the split must cope with a missing id.
    const QHash<QString, PlazaProductTaskMeta> meta{{"f", {"f", QString(), QString("fulfillment")}},
                                                    {"k", {"k", QString("web"), QString("fulfillment")}}};
    const auto s = split({fromFulfillment, kinded, tagged, sub, task("m", "Done")}, meta);
    EXPECT_EQ(ids(s.onboarding), (QStringList{"f", "t"}));
    EXPECT_EQ(ids(s.maintenance), (QStringList{"k", "m"}));
}

TEST(ProductBoardRules, DueLabels) {
    struct Case {
        const char* due;
        const char* status;
        // No value means the card shows no due label. Otherwise it is the text and whether the
        // task is late.
        std::optional<Due> expected;
    };
    // The day is passed in rather than read from the clock, so the expected labels hold whenever
    // the test runs.
    const QString today = "2026-12-15";
    // A past day is late unless the task is Done: Mar 5 gives true for "To do" and false for
    // "Done". The year shows only when it differs from today's, as in "Jan 9, 2027". A day that is
    // no real date, here month 13, is shown as it came and is never late.
    for (const Case& c : {Case{"", "To do", std::nullopt}, Case{"2026-12-15", "To do", Due{"Today", false}},
                          Case{"2026-12-16", "To do", Due{"Tomorrow", false}}, Case{"2026-03-05", "To do", Due{"Mar 5", true}},
                          Case{"2026-03-05", "Done", Due{"Mar 5", false}}, Case{"2027-01-09", "To do", Due{"Jan 9, 2027", false}},
                          Case{"2026-13-01", "To do", Due{"2026-13-01", false}}})
        EXPECT_EQ(due(task("x", c.status, c.due), today), c.expected) << c.due;
    // The next day is found by the calendar, across the year's end, and "Tomorrow" wins over the
    // form with the year.
    EXPECT_EQ(due(task("x", "To do", "2027-01-01"), "2026-12-31"), (Due{"Tomorrow", false}));
}

TEST(ProductBoardRules, DispositionTonesMatchWholeWords) {
    struct Case {
        const char* text;
        PlazaTone tone;
    };
    // Inactive, Undone, Delivered and Household each hold a shorter word inside them and must stay
    // neutral, while other forms such as Canceling or Holding do match. When a text fits two tones
    // the order decides: "Onboarding paused" is info rather than warning, and "Live but on hold"
    // is warning rather than success.
    for (const Case& c : {Case{"Active", PlazaTone::success}, Case{"Inactive", PlazaTone::neutral}, Case{"Undone", PlazaTone::neutral},
                          Case{"Live", PlazaTone::success}, Case{"Delivered", PlazaTone::neutral}, Case{"On hold", PlazaTone::warning},
                          Case{"Paused", PlazaTone::warning}, Case{"Onboarding", PlazaTone::info}, Case{"Churned", PlazaTone::destructive},
                          Case{"stuck - waiting", PlazaTone::destructive}, Case{"Household", PlazaTone::neutral},
                          Case{"Canceling", PlazaTone::destructive}, Case{"Cancellation requested", PlazaTone::destructive},
                          Case{"Holding", PlazaTone::warning}, Case{"Pausing ads", PlazaTone::warning},
                          Case{"Onboarding paused", PlazaTone::info}, Case{"Live but on hold", PlazaTone::warning}})
        EXPECT_EQ(dispositionTone(c.text), c.tone) << c.text;
}

TEST(ProductBoardRules, ClientRowsJoinTheServices) {
    PlazaFulfillmentOverview f;
    // Two stages share the id g1; the first one's name is used.
    f.stages = QList<PlazaFulfillmentOverview::Stage>{{"g1", "Onboarding"}, {"g1", "Ignored"}};
    // The first entry has another name but the item id of Acme, so it can only be joined by id.
    // The second has an id no client carries, so it can only be joined by name. The blank status
    // and the padded services check the trimming.
    f.clients = QList<PlazaFulfillmentOverview::Client>{
        {"item-9", "Other name", QString("g1"), QString(" \t"), QString(" SEO "), std::nullopt, std::nullopt, std::nullopt},
        {"x", "BRIGHT dental", std::nullopt, QString("Active"), std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    PlazaPortalAccount portal;
    portal.id = "pa1";
    portal.item_id = QString("item-9");
    portal.domain = "acme.example";
    portal.active = true;
    // A source in state "none" is left out of the total, so these three sources count as 1 of 2
    // connected.
    portal.sources = QMap<QString, PlazaPortalSource>{{"ga4", {"connected", "", std::nullopt}}, {"gsc", {"error", "", std::nullopt}},
                                                       {"ads", {"none", "", std::nullopt}}};
    // The client with an empty key gets no row, so three clients make two rows.
    const QList<PlazaSupportClient> clients{{"c1", "Acme", true, QString("item-9")}, {"", "No key", true, std::nullopt},
                                            {"c2", "Bright Dental", true, std::nullopt}};
    // Of the four tasks, l and t count as open; the done one and the sub-task do not. Only l is
    // late, since a task due on the given day itself is still on time.
    auto late = task("l", "To do", "2026-12-01");
    auto today = task("t", "In progress", "2026-12-15");
    auto done = task("d", "Done", "2026-12-01");
    auto sub = task("s", "To do", "2026-12-01");
    sub.parent_id = "l";
    const auto rows = clientRows(clients, {late, today, done, sub}, f, {portal}, "2026-12-15");
    // The rows keep the order of the clients, which the index lookups below rely on.
    ASSERT_EQ(rows.size(), 2);
    const ClientRow& acme = rows.at(0);
    EXPECT_EQ(acme.key, QStringLiteral("c1"));
    EXPECT_EQ(acme.stage, QStringLiteral("Onboarding"));
    EXPECT_EQ(acme.disposition, QStringLiteral("Onboarding"));  // a blank status falls back to the stage
    EXPECT_EQ(acme.services, QStringLiteral("SEO"));
    EXPECT_EQ(acme.assetsTotal, 2);
    EXPECT_EQ(acme.assetsConnected, 1);
    EXPECT_EQ(assetsSummary(acme), QStringLiteral("1 of 2 connected"));
    EXPECT_EQ(acme.openTasks, 2);
    EXPECT_EQ(acme.lateTasks, 1);
    EXPECT_EQ(rows.at(1).disposition, QStringLiteral("Active"));  // matched by name, ignoring case
    // A client without a portal account has no domain at all, as distinct from an empty one.
    EXPECT_EQ(rows.at(1).portalDomain, std::nullopt);
    // The search text is trimmed and matched without regard to case. "acme.ex" is not in the name
    // "Acme", so this row can only be found by its portal domain, acme.example.
    EXPECT_EQ(filterClients(rows, "  acme.EX "), QList<ClientRow>{acme});
    // A search of nothing but white space filters nothing out.
    EXPECT_EQ(filterClients(rows, "\n"), rows);
}

// A complete board reply in which only the tasks vary, so a decoding failure in a test comes from
// the task it passed in.
QJsonObject boardJson(const QJsonArray& tasks) {
    return QJsonObject{{"today", "2026-12-15"}, {"tasks", tasks}, {"posts", QJsonArray()},
                       {"clients", QJsonArray{QJsonObject{{"key", "c1"}, {"name", "Acme"}, {"writable", true}, {"item_id", "i1"}}}},
                       {"pulse", QJsonObject{{"late", 0}, {"due_today", 0}, {"review", 0}}}, {"statuses", QJsonArray{"To do", "In progress", "Needs review", "Done"}},
                       {"priorities", QJsonArray{"Normal"}}};
}

// The version is the one the model sends back with a move, so tests raise it to play a change made
// elsewhere.
QJsonObject taskJson(const QString& id, const QString& status, qint64 version = 1) {
    return QJsonObject{{"id", id}, {"title", "Fix " + id}, {"client", "Acme"}, {"client_key", "c1"}, {"description", ""},
                       {"status", status}, {"priority", "Normal"}, {"due_date", ""}, {"version", version}, {"review_required", false}};
}

TEST(ProductBoardRules, ClientGridColumnsFitTheWidth) {
    // n columns need n * 280 + (n - 1) * 16: two need 576 and three need 872, so 575 and 871 test
    // one short of each step. Four need 1168, which 1200 covers.
    struct Case {
        int width;
        int columns;
    };
    // Columns of at least 280 with 16 between them; never fewer than one.
    for (const Case c : {Case{0, 1}, Case{200, 1}, Case{575, 1}, Case{576, 2}, Case{871, 2}, Case{872, 3}, Case{1200, 4}})
        EXPECT_EQ(gridColumns(c.width, 280, 16), c.columns) << c.width;
    // Board columns share the width between 220 and 360.
    EXPECT_EQ(columnWidth(2000, 4), 360);
    EXPECT_EQ(columnWidth(1000, 4), 229);  // (1000 - 48 - 36) / 4
    // (600 - 48 - 36) / 4 is 129, which is raised to the least width.
    EXPECT_EQ(columnWidth(600, 4), 220);
    // No columns must not lead to a division by zero; the least width is returned.
    EXPECT_EQ(columnWidth(600, 0), 220);
}

TEST(ProductBoardPayload, TaskMetaIsLenientTheBoardIsNot) {
    auto t1 = taskJson("t1", "To do");
    t1.insert("source", "fulfillment");
    auto t2 = taskJson("t1", "To do");
    // Were the later entry to win or be merged in, the kind would be set and the source might be
    // lost.
    t2.insert("kind", "ignored: the first of an id stays");
    const auto payload = PlazaProductBoardPayload::fromJson(boardJson({t1, t2}));
    ASSERT_EQ(payload.meta.size(), 1);
    EXPECT_EQ(payload.meta.value("t1").source, QStringLiteral("fulfillment"));
    EXPECT_EQ(payload.meta.value("t1").kind, std::nullopt);

    auto numeric = taskJson("t3", "To do");
    // A kind of the wrong type costs the task its meta entry but not its place on the board.
    numeric.insert("kind", 7);
    const auto lenient = PlazaProductBoardPayload::fromJson(boardJson({numeric}));
    EXPECT_EQ(lenient.board.tasks.size(), 1);
    EXPECT_TRUE(lenient.meta.isEmpty());

    auto broken = taskJson("t4", "To do");
    // The version belongs to the board itself, so without it the whole payload is refused rather
    // than the one task dropped.
    broken.remove("version");
    EXPECT_THROW(PlazaProductBoardPayload::fromJson(boardJson({broken})), PlazaDecodeError);
}

class ProductBoardsModel : public ::testing::Test {
protected:
    PlazaTestClient client;
    // Refers into client, so client must stay declared above it: members are built in that order.
    PlazaLoopbackServer& server = client.server;
    int signedOut = 0;
    int boardReads = 0;
    // The version the board route currently serves. The handlers read this and lostAt at the time
    // of each request, so a test can change the answers after SetUp without setting new routes.
    qint64 version = 1;
    QString lostAt;  // the path that answers with a lost session

    void SetUp() override {
        client.signIn();
        server.route("GET", "/api/support/board", [this](const PlazaHttpRequest&) {
            ++boardReads;
            return PlazaHttpResponse::json(boardJson({taskJson("t1", "To do", version)}));
        });
        server.route("GET", "/api/fulfillment", [this](const PlazaHttpRequest&) {
            if (lostAt == "/api/fulfillment") return PlazaHttpResponse::error(401, "Signed out.");
            return PlazaHttpResponse::json(QJsonObject{{"stages", QJsonArray()}, {"clients", QJsonArray()}});
        });
        server.route("GET", "/api/portal-admin/accounts", [this](const PlazaHttpRequest&) {
            if (lostAt == "/api/portal-admin/accounts") return PlazaHttpResponse::error(401, "Signed out.");
            return PlazaHttpResponse::json(QJsonObject{{"accounts", QJsonArray()}, {"portal_url", ""}});
        });
    }
};

// The service refuses a move made over a newer version: the message shows, the card stays, and
// the board is read again so the next move carries the current version.
TEST_F(ProductBoardsModel, RefusedMoveReadsTheBoardAgain) {
    PlazaProductBoardsModel model(client.api, [this] { ++signedOut; });
    runTask(model.load());
    ASSERT_EQ(boardReads, 1);
    // The model has loaded version 1, so its next move is out of date for the service.
    version = 2;
    QList<QJsonObject> bodies;
    server.route("PATCH", "/api/support/board/tasks/:id", [&](const PlazaHttpRequest& r) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        bodies << body;
        if (body.value("version").toInteger() != version) return PlazaHttpResponse::error(409, "This task changed. Try again.");
        // The reply carries the next version, but the board route goes on serving the card as "To
        // do". The status expected after the second move must therefore come from this reply, not
        // from another read.
        auto saved = taskJson("t1", body.value("status").toString(), version + 1);
        return PlazaHttpResponse::json(saved);
    });
    runTask(model.move("t1", "In progress"));
    // The message must outlast the successful read that follows the refusal.
    EXPECT_EQ(model.error(), QStringLiteral("This task changed. Try again."));
    EXPECT_EQ(boardReads, 2);
    EXPECT_EQ(model.tasks().first().status, QStringLiteral("To do"));
    EXPECT_TRUE(model.saving().isEmpty());

    runTask(model.move("t1", "In progress"));
    ASSERT_EQ(bodies.size(), 2);
    // The whole body is compared, so a move may send nothing beyond the status and the version,
    // which is now the 2 taken from the second read.
    EXPECT_EQ(bodies.last(), (QJsonObject{{"status", "In progress"}, {"version", 2}}));
    EXPECT_EQ(model.tasks().first().status, QStringLiteral("In progress"));
    EXPECT_TRUE(model.error().isEmpty());
    // The same status again sends nothing.
    runTask(model.move("t1", "In progress"));
    EXPECT_EQ(bodies.size(), 2);
}

// A move whose answer leaves it open (lost, a 502, unreadable, a 503 with the service's message)
// may be in: the board says so and is read again to show where the card stands.
TEST_F(ProductBoardsModel, AMoveWhoseAnswerWasLostSaysItMayBeInAndReadsTheBoard) {
    int patches = 0;
    server.route("PATCH", "/api/support/board/tasks/:id", [&](const PlazaHttpRequest& r) {
        ++patches;
        return PlazaHttpResponse::json(taskJson("t1", QJsonDocument::fromJson(r.body).object().value("status").toString(), version + 1));
    });
    // Each way gets a new model and a newly read board. The route still serves t1 as "To do", so
    // the move is a real change every time.
    for (PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable,
                               PlazaLostReply::failedWithMessage}) {
        patches = 0;
        PlazaProductBoardsModel model(client.api, [this] { ++signedOut; });
        runTask(model.load());
        // The count runs on through the loop, so each pass compares with its own start.
        const int reads = boardReads;
        server.loseReplies("PATCH", "/api/support/board/tasks/t1", how);
        runTask(model.move("t1", "In progress"));
        // The request reached the service once and was not sent again by itself, since the first
        // one may have taken effect.
        EXPECT_EQ(patches, 1) << int(how);
        EXPECT_EQ(model.error(), QStringLiteral("The move may have been saved: Plaza's answer was lost. The board was read "
                                                "again; check the card before moving it again."))
            << int(how);
        EXPECT_EQ(boardReads, reads + 1) << int(how);
        EXPECT_TRUE(model.saving().isEmpty());
    }
}

// One move of a card at a time: the board opened anew while a move is on its way sends no second
// one for that card.
TEST_F(ProductBoardsModel, AMoveOnItsWayIsNotSentAgainFromABoardOpenedAnew) {
    int patches = 0;
    server.route("PATCH", "/api/support/board/tasks/:id", [&](const PlazaHttpRequest& r) {
        ++patches;
        return PlazaHttpResponse::json(taskJson("t1", QJsonDocument::fromJson(r.body).object().value("status").toString(), version + 1));
    });
    // Both models share one api, and both have read t1 as "To do". The second move is therefore
    // not skipped as a move to the same status; what stops it must be known beyond a single model.
    PlazaProductBoardsModel model(client.api, [this] { ++signedOut; }), again(client.api, [this] { ++signedOut; });
    runTask(model.load());
    runTask(again.load());
    server.delayReplies("PATCH", "/api/support/board/tasks/t1", 400);
    // Kept in a variable instead of being run to its end, so the move is still open while the
    // other model tries the same card.
    auto moving = model.move("t1", "In progress");
    // Waits until the service has the first request; the delayed reply then leaves time for the
    // second move.
    ASSERT_TRUE(waitUntil([&] { return patches == 1; }));
    runTask(again.move("t1", "In progress"));
    EXPECT_TRUE(again.saving().isEmpty());
    // The first move must finish before the count is final and before the models and the counter
    // it uses go out of scope.
    ASSERT_TRUE(waitUntil([&] { return moving.isReady(); }));
    EXPECT_EQ(patches, 1);
    EXPECT_EQ(model.tasks().first().status, QStringLiteral("In progress"));
}

TEST_F(ProductBoardsModel, LostSessionOnTheLaterRequestsSignsOut) {
    for (const char* path : {"/api/fulfillment", "/api/portal-admin/accounts"}) {
        SCOPED_TRACE(path);
        signedOut = 0;
        // The pass before ended with a lost session, so each pass signs in anew and resets the
        // count.
        client.signIn();
        lostAt = path;
        PlazaProductBoardsModel model(client.api, [this] { ++signedOut; });
        runTask(model.load());
        // Exactly once, though several requests belong to one load.
        EXPECT_EQ(signedOut, 1);
        // A load cut short by the lost session must still clear its loading state.
        EXPECT_FALSE(model.loading());
    }
}

}  // namespace
