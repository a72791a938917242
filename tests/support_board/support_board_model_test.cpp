// The support board's model over the loopback service: the wire form of its writes, the launch
// view, newest-reply-wins loads, a refused status change, and the mended faults (file size
// checked before reading, blank texts never sent, strict first due day, a failed board fetch
// after a post decision).
#include "api/support.h"
#include "support_board/support_board_model.h"
#include "support_board/printers.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

QList<PlazaHttpRequest> writes(const PlazaLoopbackServer& server, const QByteArray& pathPrefix = "/api/") {
    QList<PlazaHttpRequest> out;
    for (const auto& r : server.requests())
        if (r.method != "GET" && r.path.startsWith(pathPrefix)) out.append(r);
    return out;
}

int gets(const PlazaLoopbackServer& server, const QByteArray& path) {
    int n = 0;
    for (const auto& r : server.requests())
        if (r.method == "GET" && r.path == path) ++n;
    return n;
}

struct Board {
    PlazaTestClient client;
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.ini"), QSettings::IniFormat};
    int signedOut = 0;
    std::unique_ptr<PlazaSupportBoardModel> model;

    explicit Board(const QString& user = QStringLiteral("u-1"), bool load = true) {
        client.signInSandbox(user);
        model = std::make_unique<PlazaSupportBoardModel>(client.api, [this] { ++signedOut; },
                                                         PlazaSupportViewMemory(&settings));
        model->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        if (load) runTask(model->load());
    }
};

}  // namespace

// The raw requests of the board's writes: targets percent-encoded, bodies exact.
TEST(SupportBoardWire, RequestsGoOutAsTheServiceReadsThem) {
    PlazaTestClient c;
    c.signIn();
    const QJsonObject view{{"id", "v/1"}, {"name", "Late"}, {"config", QJsonObject{}}, {"mine", true}, {"shared", false}};
    c.server.route("*", "/api/support/board/views", [&](const PlazaHttpRequest&) { return PlazaHttpResponse::json(view); });
    c.server.route("*", "/api/support/board/views/:id", [&](const PlazaHttpRequest& r) {
        return PlazaHttpResponse::json(r.method == "DELETE" ? QJsonValue(QJsonObject{{"ok", true}}) : QJsonValue(view));
    });
    c.server.route("*", "/api/support/board/recurring", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"id", "rc-9"}});
    });
    c.server.route("*", "/api/support/board/tasks/:id", [](const PlazaHttpRequest& r) {
        return PlazaHttpResponse::json(QJsonObject{{"id", r.params.at(0)}, {"title", "T"}, {"client", "C"}, {"client_key", "c"},
                                                   {"description", ""}, {"status", "Done"}, {"priority", "Low"},
                                                   {"due_date", ""}, {"version", 4}, {"review_required", false}});
    });
    PlazaSupportViewState state;
    state.statuses = {"Needs review", "Done"};
    state.query = " roof ";
    state.onlyMe = true;
    PlazaSupportTask task;
    task.id = "t?1";
    task.version = 3;
    struct Row {
        const char* name;
        std::function<void()> send;
        QByteArray method;
        QByteArray target;
        std::optional<QByteArray> body;  // compared as JSON; empty: no body at all; none: not checked
    };
    const QList<Row> rows{
        {"new view", [&] { runTask(saveSupportView(c.api, std::nullopt, "Late", state.payload(), true)); }, "POST",
         "/api/support/board/views",
         R"({"config":{"filters":{"assignees":[],"clients":[],"due":"","priority":[],"status":["Done","Needs review"],"tags":[]},)"
         R"("group":"status","layout":"list","me":true,"q":" roof ","show_done":false,"show_subtasks":false,"sort":"due"},"name":"Late","shared":true})"},
        {"update view", [&] { runTask(saveSupportView(c.api, QString("v/1"), "Late", PlazaSupportViewState::base().payload(), false)); },
         "PATCH", "/api/support/board/views/v%2F1", std::nullopt},
        {"delete view", [&] { runTask(deleteSupportView(c.api, "v/1")); }, "DELETE", "/api/support/board/views/v%2F1", ""},
        {"recurring", [&] { EXPECT_EQ(runTask(addSupportRecurring(c.api, "c-1", "social", "Social post", 7, "2026-12-20")), "rc-9"); },
         "POST", "/api/support/board/recurring",
         R"({"client_key":"c-1","every_days":7,"kind":"social","next_due":"2026-12-20","title":"Social post"})"},
        {"status", [&] { runTask(updateSupportTask(c.api, task, "status", "Done")); }, "PATCH",
         "/api/support/board/tasks/t%3F1", R"({"status":"Done","version":3})"},
    };
    for (const Row& row : rows) {
        c.server.clearRequests();
        row.send();
        ASSERT_EQ(c.server.requests().size(), 1) << row.name;
        const PlazaHttpRequest r = c.server.requests().first();
        EXPECT_EQ(r.method, row.method) << row.name;
        EXPECT_EQ(r.target, row.target) << row.name;
        if (row.body && row.body->isEmpty()) {
            EXPECT_TRUE(r.body.isEmpty()) << row.name << ": " << r.body.constData();
            EXPECT_FALSE(r.hasHeader("content-type")) << row.name << ": a content type for no body";
        } else if (row.body) {
            EXPECT_EQ(QJsonDocument::fromJson(r.body).toJson(QJsonDocument::Compact), *row.body) << row.name;
        }
    }
    // An empty id never reaches the service; a reply without a text id is unreadable.
    c.server.clearRequests();
    EXPECT_ANY_THROW(runTask(saveSupportView(c.api, QString(), "x", {}, false)));
    EXPECT_ANY_THROW(runTask(deleteSupportView(c.api, QString())));
    EXPECT_EQ(c.server.requests().size(), 0);
    c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"id", 5}}));
    EXPECT_ANY_THROW(runTask(addSupportRecurring(c.api, "c-1", "social", "S", 7, "2026-12-20")));
}

// The launch view: the last view with its working state, remembered on every change.
TEST(SupportBoardModel, LaunchViewAndMemory) {
    Board b(QStringLiteral("u-1"), false);
    PlazaSupportViewState edited = PlazaSupportBuiltInView::named("late")->state;
    edited.query = "roof";
    PlazaSupportViewMemory(&b.settings).remember("late", edited);
    runTask(b.model->load());
    EXPECT_EQ(b.model->activeViewID(), "late");
    EXPECT_EQ(b.model->viewState(), edited);
    EXPECT_EQ(b.model->viewChanges(), QStringList{"search"});
    // A view id no one has any more falls back to everything.
    b.model->applyView("nope");
    EXPECT_EQ(b.model->activeViewID(), "everything");
    EXPECT_EQ(PlazaSupportViewMemory(&b.settings).launchSelection({}).id, "everything");
    PlazaSupportViewState s = b.model->viewState();
    s.sort = "title";
    b.model->setViewState(s);
    EXPECT_EQ(PlazaSupportViewMemory(&b.settings).launchSelection({}).state.sort, "title");
    EXPECT_EQ(b.model->visibleCount(), int(b.model->visibleRows().size()));
    EXPECT_EQ(b.model->meID(), "u-1");
    EXPECT_TRUE(b.model->isAdmin());
}

// Two board loads overlap and the older reply comes last: the newest request's board stays.
TEST(SupportBoardModel, NewestBoardReplyWins) {
    Board b;
    PlazaSupportBoard current = *b.model->board();
    // The first request is answered late with a board of one task.
    QJsonObject stale{{"today", "2026-12-16"}, {"tasks", QJsonArray{}}, {"posts", QJsonArray{}}, {"clients", QJsonArray{}},
                      {"pulse", QJsonObject{{"late", 99}, {"due_today", 0}, {"review", 0}}},
                      {"statuses", QJsonArray{"To do"}}, {"priorities", QJsonArray{"Normal"}}};
    PlazaHttpResponse slow = PlazaHttpResponse::json(stale);
    slow.delayMs = 600;
    b.client.server.pushFault(slow);
    bool firstDone = false;
    auto first = [&]() -> QCoro::Task<void> {
        co_await b.model->load();
        firstDone = true;
    }();
    runTask(b.model->load());
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(b.model->board()->pulse.late, current.pulse.late);
    EXPECT_EQ(b.model->board()->tasks.size(), current.tasks.size());
}

// Selecting client A, then B before A's record arrives: A's late reply never shows.
TEST(SupportBoardModel, NewestClientReplyWins) {
    Board b;
    b.client.server.route("GET", "/api/support/clients/slow", [](const PlazaHttpRequest&) {
        PlazaHttpResponse r = PlazaHttpResponse::error(404, "gone");
        r.delayMs = 500;
        return r;
    });
    b.model->setSelectedClientKey(QString("slow"));
    b.model->setSelectedClientKey(QString("c-1002"));
    ASSERT_TRUE(waitUntil([&] { return b.model->clientDetail().has_value(); }));
    QTest::qWait(700);
    EXPECT_EQ(b.model->clientDetail()->client.key, "c-1002");
    EXPECT_EQ(b.model->error(), "") << "the stale failure is dropped too";
}

// A status change the service refuses: the board is read again before the banner shows, so
// the menus show the service's current status and version.
TEST(SupportBoardModel, RefusedStatusChangeReloadsFirst) {
    Board b;
    b.model->setSelectedTask(QString("t1"));
    PlazaSupportTask task = *b.model->task();
    task.version = 0;  // someone changed it meanwhile
    int boardGetsAtBanner = -1;
    QObject::connect(b.model.get(), &PlazaSupportBoardModel::errorChanged, [&] {
        if (!b.model->error().isEmpty()) boardGetsAtBanner = gets(b.client.server, "/api/support/board");
    });
    const int before = gets(b.client.server, "/api/support/board");
    runTask(b.model->update(task, "status", "Done"));
    EXPECT_EQ(b.model->error(), "Someone changed this task. Reload and try again.");
    EXPECT_EQ(boardGetsAtBanner, before + 1);
    EXPECT_FALSE(b.model->busy());
    // A change the service takes reloads the board and the detail.
    runTask(b.model->update(*b.model->task(), "status", "Done"));
    EXPECT_EQ(b.model->error(), "");
    EXPECT_EQ(b.model->task()->status, "Done");
    EXPECT_TRUE(b.model->selectedDetail().has_value());
}

// The file's size is checked before anything is read or sent: empty and one byte over 5 MB are
// refused; exactly 5 MB goes out.
TEST(SupportBoardModel, AttachChecksTheSizeFirst) {
    Board b;
    b.model->setSelectedTask(QString("t1"));
    ASSERT_TRUE(waitUntil([&] { return b.model->selectedDetail().has_value(); }));
    const PlazaSupportTask task = *b.model->task();
    for (const qint64 size : {qint64(0), kPlazaSupportFileMaxBytes + 1, kPlazaSupportFileMaxBytes}) {
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.resize(size);
        file.close();
        b.client.server.clearRequests();
        b.model->setError(QString());
        runTask(b.model->attachFile(task, file.fileName()));
        const bool fits = size == kPlazaSupportFileMaxBytes;
        EXPECT_EQ(writes(b.client.server).size(), fits ? 1 : 0) << size;
        EXPECT_EQ(b.model->error(), fits ? QString() : QString("Choose a file up to 5 MB.")) << size;
        EXPECT_FALSE(b.model->busy());
    }
    EXPECT_EQ(b.model->selectedDetail()->file_list.size(), 3);
}

// Texts of blanks and line breaks alone are never sent; surrounding blanks are trimmed.
TEST(SupportBoardModel, BlankTextsAreNotSent) {
    Board b;
    b.model->setSelectedTask(QString("t1"));
    ASSERT_TRUE(waitUntil([&] { return b.model->selectedDetail().has_value(); }));
    const PlazaSupportTask task = *b.model->task();
    b.model->setSelectedClientKey(QString("c-1002"));
    ASSERT_TRUE(waitUntil([&] { return b.model->clientDetail().has_value(); }));
    b.client.server.clearRequests();
    b.model->supportComment = "\n\n";
    runTask(b.model->commentOnTask(task));
    b.model->clientNote = "\n \t\n";
    runTask(b.model->saveClientNote());
    b.model->taskComment = "\r\n";
    runTask(b.model->saveTaskComment("t1"));
    b.model->subtaskTitle = " \n";
    runTask(b.model->addSubtask(task));
    b.model->recurringClient = "c-1001";
    b.model->recurringTitle = "\n";
    b.model->recurringFirstDue = "2026-12-20";
    EXPECT_FALSE(b.model->canAddRecurring());
    EXPECT_FALSE(runTask(b.model->addRecurring()));
    EXPECT_EQ(writes(b.client.server).size(), 0);

    b.model->clientNote = "  Called the owner \n";
    runTask(b.model->saveClientNote());
    ASSERT_EQ(writes(b.client.server).size(), 1);
    EXPECT_EQ(writes(b.client.server).first().json().value("body").toString(), "Called the owner");
    EXPECT_EQ(b.model->clientNote, "");
}

// Recurring deliverables: the first due day must be a real day; a good form adds one and the
// reloaded board lists it; a lost reply still leaves exactly one write at the service.
TEST(SupportBoardModel, RecurringFormChecksAndAdds) {
    Board b;
    b.model->prepareRecurringForm();
    EXPECT_EQ(b.model->recurringClient, "c-1001");
    EXPECT_EQ(b.model->recurringFirstDue, "2026-12-16");
    struct Case {
        const char* days;
        const char* due;
        bool ok;
    };
    for (const Case c : {Case{"7", "2026-12-20", true}, Case{"365", "2026-12-20", true}, Case{"+7", "2026-12-20", true},
                         Case{"0", "2026-12-20", false}, Case{"366", "2026-12-20", false}, Case{"7.5", "2026-12-20", false},
                         Case{" 7", "2026-12-20", false}, Case{"7", "2026-02-30", false}, Case{"7", "2026/12/20", false},
                         Case{"7", "2026-1-20", false}, Case{"7", "", false}}) {
        b.model->recurringDays = c.days;
        b.model->recurringFirstDue = c.due;
        EXPECT_EQ(b.model->canAddRecurring(), c.ok) << c.days << " " << c.due;
    }
    b.model->recurringDays = "7";
    b.model->recurringFirstDue = "2026-02-30";
    b.client.server.clearRequests();
    EXPECT_FALSE(runTask(b.model->addRecurring()));
    EXPECT_EQ(writes(b.client.server).size(), 0);

    b.model->chooseRecurringKind("custom");
    EXPECT_EQ(b.model->recurringTitle, "");
    EXPECT_EQ(b.model->recurringDays, "14");
    b.model->recurringTitle = "  Quarterly audit ";
    b.model->recurringDays = "+30";
    b.model->recurringFirstDue = "2027-01-04";
    EXPECT_TRUE(runTask(b.model->addRecurring()));
    ASSERT_EQ(writes(b.client.server).size(), 1);
    const QJsonObject body = writes(b.client.server).first().json();
    EXPECT_EQ(body.value("title").toString(), "Quarterly audit");
    EXPECT_EQ(body.value("every_days").toInteger(), 30);
    bool listed = false;
    for (const auto& r : *b.model->board()->recurring) listed |= r.title == QLatin1String("Quarterly audit");
    EXPECT_TRUE(listed);

    // The write happened, the answer was lost: the failure shows, nothing is sent twice.
    b.client.server.clearRequests();
    b.client.server.loseReplies("POST", "/api/support/board/recurring", PlazaLostReply::badGateway, 1);
    b.model->recurringTitle = "Second";
    EXPECT_FALSE(runTask(b.model->addRecurring()));
    EXPECT_FALSE(b.model->error().isEmpty());
    EXPECT_FALSE(b.model->busy());
    EXPECT_EQ(writes(b.client.server).size(), 1);
}

// A decision whose board fetch fails while no board was ever held: the failure shows (with
// its retry), never an endless loading state; the notice and the feed still follow.
TEST(SupportBoardModel, DecisionWithoutABoardShowsTheFailure) {
    Board b(QStringLiteral("u-1"), false);
    runTask(b.model->loadPosts());
    std::optional<PlazaReviewPost> post;
    for (const auto& p : b.model->reviewPosts())
        if (p.client_key == QLatin1String("c-1012") && p.id == QLatin1String("post3")) post = p;
    ASSERT_TRUE(post);
    ASSERT_TRUE(b.model->isRead(*post));
    b.client.server.loseReplies("GET", "/api/support/board", PlazaLostReply::badGateway, 1);
    EXPECT_TRUE(runTask(b.model->decide(*post, true, QString())));
    EXPECT_FALSE(b.model->board().has_value());
    EXPECT_FALSE(b.model->error().isEmpty());
    EXPECT_EQ(b.model->postNotice(), "Published: Frozen pipes: what to do first");
    EXPECT_FALSE(b.model->postBusy());
    for (const auto& p : b.model->reviewPosts()) EXPECT_NE(p.listID(), post->listID());
    // Posts of two clients share an id and stay apart.
    int post3 = 0;
    for (const auto& p : b.model->reviewPosts()) post3 += p.id == QLatin1String("post3");
    EXPECT_EQ(post3, 1);
}

// A refused decision whose follow-up feed read fails too keeps the posts shown, with the
// service's message and its advice.
TEST(SupportBoardModel, ARefusedDecisionKeepsThePostsWhenTheFeedReadFails) {
    Board b(QStringLiteral("u-1"), false);
    runTask(b.model->loadPosts());
    const QList<PlazaReviewPost> shown = b.model->reviewPosts();
    std::optional<PlazaReviewPost> post;
    for (const auto& p : shown)
        if (p.client_key == QLatin1String("c-1012") && p.id == QLatin1String("post3")) post = p;
    ASSERT_TRUE(post);
    b.client.server.pushFault(PlazaHttpResponse::error(409, "This post changed. Reload it."), "POST", "/api/posts/approve");
    b.client.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "GET", "/api/posts");
    EXPECT_FALSE(runTask(b.model->decide(*post, true, QString())));
    ASSERT_TRUE(b.model->postsFeed().has_value());
    EXPECT_EQ(b.model->reviewPosts().size(), shown.size());
    EXPECT_EQ(b.model->error(), "This post changed. Reload it. Check the post's current status before trying again.");
    EXPECT_FALSE(b.model->postBusy());
}

// A member can neither approve nor share views: the sheet never sends shared true, and the
// Me layout has no approval section.
TEST(SupportBoardModel, MembersKeepTheirViewsPrivate) {
    Board b(QStringLiteral("u-3"));
    EXPECT_FALSE(b.model->isAdmin());
    EXPECT_FALSE(b.model->canApprove());
    b.model->prepareCreateSheet();
    b.model->saveViewName = "  Mine  ";
    b.model->saveViewShared = true;
    b.client.server.clearRequests();
    EXPECT_TRUE(runTask(b.model->saveView(std::nullopt)));
    ASSERT_EQ(writes(b.client.server).size(), 1);
    EXPECT_EQ(writes(b.client.server).first().json().value("shared").toBool(true), false);
    EXPECT_EQ(writes(b.client.server).first().json().value("name").toString(), "Mine");
    EXPECT_EQ(b.model->currentViewName(), "Mine");
    EXPECT_TRUE(b.model->viewChanges().isEmpty());
    // The shared view of another user without can_edit: not editable; the ownerless one is not
    // editable for a member either.
    for (const auto& v : b.model->savedViews()) {
        if (!v.mine) {
            EXPECT_FALSE(b.model->isEditable(v)) << v.name.toStdString();
        }
    }
    PlazaSupportViewState me = b.model->viewState();
    me.layout = "me";
    b.model->setViewState(me);
    for (const auto& s : b.model->meSections()) EXPECT_NE(s.id, "approve");
}

// An administrator's views: saved shared, made the default, changed and saved for everyone,
// renamed, then deleted (the default goes with it and the board falls back to everything).
TEST(SupportBoardModel, AdministratorsViewLifecycle) {
    Board b;
    b.model->applyView("late");
    PlazaSupportViewState s = b.model->viewState();
    s.sort = "title";
    b.model->setViewState(s);
    EXPECT_EQ(b.model->viewChanges(), QStringList{"sort"});
    b.model->prepareCreateSheet();
    b.model->saveViewName = "Late by name";
    b.model->saveViewShared = true;
    ASSERT_TRUE(runTask(b.model->saveView(std::nullopt)));
    const auto saved = b.model->activeSaved();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->shared);
    EXPECT_TRUE(b.model->viewChanges().isEmpty());
    b.model->setDefaultView();
    EXPECT_EQ(PlazaSupportViewMemory(&b.settings).defaultView(), saved->id);

    s = b.model->viewState();
    s.showDone = true;
    b.model->setViewState(s);
    b.client.server.clearRequests();
    runTask(b.model->updateView(*b.model->activeSaved()));
    ASSERT_EQ(writes(b.client.server).size(), 1);
    EXPECT_EQ(writes(b.client.server).first().method, "PATCH");
    EXPECT_TRUE(b.model->viewChanges().isEmpty());
    EXPECT_TRUE(PlazaSupportViewState::fromConfig(b.model->activeSaved()->config).showDone);

    b.model->prepareRenameSheet(*b.model->activeSaved());
    b.model->saveViewName = "Late, by name";
    ASSERT_TRUE(runTask(b.model->saveView(b.model->activeSaved())));
    EXPECT_EQ(b.model->currentViewName(), "Late, by name");

    runTask(b.model->deleteView(*b.model->activeSaved()));
    EXPECT_EQ(b.model->activeViewID(), "everything");
    EXPECT_EQ(b.model->viewState(), PlazaSupportViewState::base());
    EXPECT_FALSE(b.model->defaultViewID());
    EXPECT_FALSE(PlazaSupportViewMemory(&b.settings).defaultView());
    EXPECT_FALSE(b.model->busy());
}

// With the benchmark's generated tasks, a task the board shows is one its detail read finds: its
// comments and time load, and nothing says the task is missing. A change to it is kept.
TEST(SupportBoardGenerated, ATaskTheBoardShowsHasItsDetail) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    client.sandbox->generateRows = 5000;
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.ini"), QSettings::IniFormat};
    PlazaSupportBoardModel model(client.api, [] {}, PlazaSupportViewMemory(&settings));
    model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    runTask(model.load());
    ASSERT_TRUE(model.board());
    std::optional<PlazaSupportTask> shown;
    for (const PlazaSupportTask& t : model.board()->tasks)
        if (t.id == QLatin1String("g-1741")) shown = t;
    ASSERT_TRUE(shown);
    model.setSelectedTask(shown->id);
    runTask(model.loadTaskDetail(shown->id));
    EXPECT_EQ(model.error(), "");
    ASSERT_TRUE(model.selectedDetail());
    EXPECT_EQ(model.selectedDetail()->id, shown->id);
    runTask(model.update(*shown, QStringLiteral("priority"), shown->priority == "Low" ? QStringLiteral("High") : QStringLiteral("Low")));
    EXPECT_EQ(model.error(), "");
    runTask(model.load());
    ASSERT_TRUE(model.task());
    EXPECT_NE(model.task()->priority, shown->priority) << "the change is kept";
}
