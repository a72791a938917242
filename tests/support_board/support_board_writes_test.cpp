// The support board's writes over the loopback service: a write whose answer is lost is held
// (one write at the service however often the user presses) until a read started after it shows
// whether it happened; a save clears only what it sent; a write's reply and reload stay with the
// task or client it was made for; the post rules (read before approve, posts keyed by client).
#include "api/support.h"
#include "api/write_holds.h"
#include "support_board/support_board_model.h"
#include "support_board/printers.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace {

int sent(const PlazaLoopbackServer& server, const QByteArray& method, const QByteArray& path) {
    int n = 0;
    for (const auto& r : server.requests())
        if (r.method == method && r.path == path) ++n;
    return n;
}

struct WriteDesk {
    PlazaTestClient client;
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.ini"), QSettings::IniFormat};
    std::unique_ptr<PlazaSupportBoardModel> model;

    explicit WriteDesk(const QString& user = QStringLiteral("u-1")) {
        client.signInSandbox(user);
        model = std::make_unique<PlazaSupportBoardModel>(client.api, [] {}, PlazaSupportViewMemory(&settings));
        model->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        runTask(model->load());
    }
    void showTask(const QString& id) {
        model->setSelectedTask(id);
        ASSERT_TRUE(waitUntil([&] { return model->selectedDetail() && model->selectedDetail()->id == id; }));
    }
    void showClient(const QString& key) {
        model->setSelectedClientKey(key);
        ASSERT_TRUE(waitUntil([&] { return model->clientDetail() && model->clientDetail()->client.key == key; }));
    }
    // Runs `task` to its end from the event loop (the test goes on meanwhile); `done` turns true.
    void start(QCoro::Task<void>&& task, bool& done) {
        [](QCoro::Task<void> t, bool& d) -> QCoro::Task<void> {
            co_await std::move(t);
            d = true;
        }(std::move(task), done);
    }
};

QString firstTaskOf(const PlazaSupportClientDetail& detail) { return detail.tasks.isEmpty() ? QString() : detail.tasks.first().id; }

}  // namespace

// A write whose answer is lost after the service ran it (a dropped connection, a 503 with a
// message), and whose follow-up read fails too: the write is held, a second press sends nothing
// and shows the notice; the next read that succeeds lifts the hold, says what it showed and
// lets go of the sent text.
TEST(SupportBoardWrites, UnclearWritesAreHeldUntilAReadShowsThem) {
    struct Case {
        const char* name;
        QByteArray method;
        QByteArray path;
        QByteArray readPath;  // GET prefix of the reads that follow the failure (lost too)
        int reads;
        std::function<void(WriteDesk&)> prepare;
        std::function<void(WriteDesk&)> press;
        std::function<void(WriteDesk&)> read;
        std::function<bool(WriteDesk&)> letGo;  // the settled write let go of what it sent
        const char* result;                 // the banner (or sheet line) after the read
    };
    const QList<Case> cases{
        {"comment", "POST", "/api/support/tasks/t1/comments", "/api/support/board/tasks/t1", 1,
         [](WriteDesk& b) {
             b.showTask("t1");
             b.model->supportComment = "  Called the owner ";
         },
         [](WriteDesk& b) { runTask(b.model->commentOnTask(*b.model->task())); },
         [](WriteDesk& b) { runTask(b.model->loadTaskDetail(QString("t1"))); },
         [](WriteDesk& b) { return b.model->supportComment.isEmpty(); }, "The comment was posted."},
        {"subtask", "POST", "/api/support/board/tasks", "/api/support/board", 2,
         [](WriteDesk& b) {
             b.showTask("t1");
             b.model->subtaskTitle = "Order shingles";
         },
         [](WriteDesk& b) { runTask(b.model->addSubtask(*b.model->task())); },
         [](WriteDesk& b) { runTask(b.model->load()); }, [](WriteDesk& b) { return b.model->subtaskTitle.isEmpty(); },
         "The subtask was added."},
        {"time", "POST", "/api/support/board/tasks/t1/time", "/api/support/board/tasks/t1", 1,
         [](WriteDesk& b) {
             b.showTask("t1");
             b.model->manualMinutes = "+30";
             b.model->timeNote = "Call with the owner";
         },
         [](WriteDesk& b) { runTask(b.model->logTime(*b.model->task())); },
         [](WriteDesk& b) { runTask(b.model->loadTaskDetail(QString("t1"))); },
         [](WriteDesk& b) { return b.model->manualMinutes.isEmpty() && b.model->timeNote.isEmpty(); }, "The time was logged."},
        {"timer", "POST", "/api/support/board/tasks/t1/time", "/api/support/board", 2, [](WriteDesk& b) { b.showTask("t1"); },
         [](WriteDesk& b) { runTask(b.model->changeTimer(*b.model->task(), "start")); },
         [](WriteDesk& b) { runTask(b.model->loadTaskDetail(QString("t1"))); }, [](WriteDesk&) { return true; }, ""},
        {"status", "PATCH", "/api/support/board/tasks/t1", "/api/support/board", 2, [](WriteDesk& b) { b.showTask("t1"); },
         [](WriteDesk& b) { runTask(b.model->update(*b.model->task(), "status", "In progress")); },
         [](WriteDesk& b) { runTask(b.model->load()); }, [](WriteDesk& b) { return b.model->task()->status == "In progress"; }, ""},
        {"new task", "POST", "/api/support/board/tasks", "/api/support/board", 1,
         [](WriteDesk& b) {
             b.model->newTitle = " Order shingles ";
             b.model->newClient = "c-1001";
         },
         [](WriteDesk& b) { runTask(b.model->createTask()); }, [](WriteDesk& b) { runTask(b.model->load()); },
         [](WriteDesk& b) { return b.model->newTitle.isEmpty(); }, "The task was created."},
        {"note", "POST", "/api/support/clients/c-1001/notes", "/api/support/clients/c-1001", 1,
         [](WriteDesk& b) {
             b.showClient("c-1001");
             b.model->clientNote = "Called the owner";
         },
         [](WriteDesk& b) { runTask(b.model->saveClientNote()); },
         [](WriteDesk& b) { runTask(b.model->loadClient(QString("c-1001"))); },
         [](WriteDesk& b) { return b.model->clientNote.isEmpty(); }, "The note was saved."},
        {"client comment", "POST", "/api/support/tasks/t1/comments", "/api/support/clients/c-1002", 1,
         [](WriteDesk& b) {
             b.showClient("c-1002");
             ASSERT_EQ(firstTaskOf(*b.model->clientDetail()), "t1");
             b.model->taskComment = "Photos are in";
             b.model->commentTaskID = QString("t1");
         },
         [](WriteDesk& b) { runTask(b.model->saveTaskComment("t1")); },
         [](WriteDesk& b) { runTask(b.model->loadClient(QString("c-1002"))); },
         [](WriteDesk& b) { return b.model->taskComment.isEmpty() && !b.model->commentTaskID; }, "The comment was posted."},
        {"recurring", "POST", "/api/support/board/recurring", "/api/support/board", 1,
         [](WriteDesk& b) {
             b.model->prepareRecurringForm();
             b.model->recurringTitle = "Weekly post";
         },
         [](WriteDesk& b) { runTask(b.model->addRecurring()); }, [](WriteDesk& b) { runTask(b.model->load()); },
         [](WriteDesk&) { return true; }, "The deliverable was added."},
        {"new view", "POST", "/api/support/board/views", "/api/support/board", 1,
         [](WriteDesk& b) {
             b.model->prepareCreateSheet();
             b.model->saveViewName = "Roofs";
         },
         [](WriteDesk& b) { runTask(b.model->saveView(std::nullopt)); }, [](WriteDesk& b) { runTask(b.model->load()); },
         [](WriteDesk&) { return true; }, "The view was saved."},
        {"read confirmation", "POST", "/api/posts/opened", "/api/posts", 1,
         [](WriteDesk& b) {
             runTask(b.model->loadPosts());
             b.model->setSelectedPostID(QString("c-1002:post3"));
         },
         [](WriteDesk& b) { runTask(b.model->markRead(*b.model->selectedReviewPost())); },
         [](WriteDesk& b) { runTask(b.model->loadPosts()); },
         [](WriteDesk& b) { return b.model->isRead(*b.model->selectedReviewPost()); }, ""},
    };
    for (const PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::failedWithMessage}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (how == PlazaLostReply::drop ? " (dropped)" : " (503 with a message)"));
            WriteDesk b;
            c.prepare(b);
            b.client.server.clearRequests();
            b.client.server.loseReplies(c.method, c.path, how, 1);
            b.client.server.loseReplies("GET", c.readPath, PlazaLostReply::failedWithMessage, c.reads);
            c.press(b);
            EXPECT_FALSE(b.model->busy());
            ASSERT_EQ(sent(b.client.server, c.method, c.path), 1);
            // Pressed again while it is held: nothing goes out, the notice says why.
            c.press(b);
            EXPECT_EQ(sent(b.client.server, c.method, c.path), 1);
            const QString shown = b.model->error() + b.model->newTaskError + b.model->viewSheetError;
            EXPECT_TRUE(shown.contains("may have been") || shown.contains("may have changed")) << shown.toStdString();
            // A read that started after the failure shows it.
            c.read(b);
            EXPECT_TRUE(b.client.api.holds().heldUnder("support.").isEmpty());
            EXPECT_TRUE(c.letGo(b));
            if (*c.result) {
                EXPECT_TRUE((b.model->error() + b.model->newTaskError + b.model->viewSheetError).contains(QString(c.result)))
                    << (b.model->error() + b.model->newTaskError + b.model->viewSheetError).toStdString();
            }
            EXPECT_EQ(sent(b.client.server, c.method, c.path), 1);
        }
    }
}

// The sandbox's stored support data: the board's tasks and a task's detail lists.
QJsonObject supportData(PlazaTestClient& c) { return c.sandbox->data.value("support").toObject(); }
QJsonArray detailList(PlazaTestClient& c, const QString& task, const QString& list) {
    return supportData(c).value("details").toObject().value(task).toObject().value(list).toArray();
}
void putDetailList(PlazaTestClient& c, const QString& task, const QString& list, const QJsonArray& items) {
    QJsonObject s = supportData(c);
    QJsonObject details = s.value("details").toObject();
    QJsonObject d = details.value(task).toObject();
    d.insert(list, items);
    details.insert(task, d);
    s.insert("details", details);
    c.sandbox->data.insert("support", s);
}
QJsonArray boardTasks(PlazaTestClient& c) { return supportData(c).value("board").toObject().value("tasks").toArray(); }

// A 502 that never reached the service, while an older record with the same text is already
// there: the read after it finds no record of its own, so the board says the write did not
// happen, keeps what was typed, opens nothing, and a second press sends it.
TEST(SupportBoardWrites, AnOlderTwinIsNeverTakenForTheWrite) {
    QTemporaryDir uploads;
    const QString notes = uploads.filePath("notes.txt");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("second version of the notes");
    }
    const qint64 uploadSize = QFileInfo(notes).size();
    struct Case {
        const char* name;
        QByteArray path;
        std::function<int(WriteDesk&)> records;
        std::function<void(WriteDesk&)> prepare;  // the older twin is there, the form filled in
        std::function<void(WriteDesk&)> press;
        std::function<bool(WriteDesk&)> keptTyping;
        const char* done;
        const char* missed;
    };
    const QList<Case> cases{
        {"20 minutes logged", "/api/support/board/tasks/t1/time",
         [](WriteDesk& b) { return int(detailList(b.client, "t1", "time").size()); },
         [](WriteDesk& b) {
             // tm-2 holds 20 minutes with no note.
             b.showTask("t1");
             b.model->manualMinutes = "20";
             b.model->timeNote = "";
         },
         [](WriteDesk& b) { runTask(b.model->logTime(*b.model->task())); },
         [](WriteDesk& b) { return b.model->manualMinutes == "20"; }, "The time was logged.",
         "The time was not logged. You can log it again."},
        {"comment", "/api/support/tasks/t1/comments",
         [](WriteDesk& b) { return int(detailList(b.client, "t1", "comments").size()); },
         [](WriteDesk& b) {
             b.showTask("t1");
             b.model->supportComment = "Client confirmed the new inbox.";
         },
         [](WriteDesk& b) { runTask(b.model->commentOnTask(*b.model->task())); },
         [](WriteDesk& b) { return b.model->supportComment == "Client confirmed the new inbox."; }, "The comment was posted.",
         "The comment was not posted. You can post it again."},
        {"notes.txt again", "/api/support/board/tasks/t1/files",
         [](WriteDesk& b) { return int(detailList(b.client, "t1", "files").size()); },
         [uploadSize](WriteDesk& b) {
             // An older version of notes.txt.
             QJsonArray files = detailList(b.client, "t1", "files");
             files.append(QJsonObject{{"id", "f-older"}, {"name", "notes.txt"}, {"size", uploadSize - 3},
                                      {"author", "Maren Halvorn"}, {"created_at", "2026-12-01T09:00:00Z"}});
             putDetailList(b.client, "t1", "files", files);
             b.showTask("t1");
         },
         [notes](WriteDesk& b) { runTask(b.model->attachFile(*b.model->task(), notes)); },
         [](WriteDesk&) { return true; }, "The file was attached.", "The file was not attached. You can attach it again."},
        {"new task", "/api/support/board/tasks", [](WriteDesk& b) { return int(boardTasks(b.client).size()); },
         [](WriteDesk& b) {
             QJsonObject s = supportData(b.client);
             QJsonObject board = s.value("board").toObject();
             QJsonArray tasks = board.value("tasks").toArray();
             tasks.append(QJsonObject{{"id", "t-older"}, {"title", "Monthly SEO report"}, {"client", "Northwind Dental"},
                                      {"client_key", "c-1001"}, {"description", ""}, {"status", "To do"}, {"priority", "Normal"},
                                      {"due_date", ""}, {"version", 1}, {"review_required", false}});
             board.insert("tasks", tasks);
             s.insert("board", board);
             b.client.sandbox->data.insert("support", s);
             runTask(b.model->load());
             b.model->prepareNewTask();
             b.model->newTitle = "Monthly SEO report";
             b.model->newClient = "c-1001";
         },
         [](WriteDesk& b) { runTask(b.model->createTask()); },
         [](WriteDesk& b) { return b.model->newTitle == "Monthly SEO report" && b.model->selectedTask() != QString("t-older"); },
         "The task was created.", "The task was not created. You can create it again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDesk b;
        c.prepare(b);
        const int before = c.records(b);
        b.client.server.clearRequests();
        b.client.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", c.path);
        c.press(b);
        ASSERT_TRUE(waitUntil([&] { return !b.model->busy(); }));
        const QString shown = b.model->error() + b.model->newTaskError;
        EXPECT_FALSE(shown.contains(c.done)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.missed)) << shown.toStdString();
        EXPECT_TRUE(c.keptTyping(b));
        EXPECT_EQ(c.records(b), before);
        EXPECT_TRUE(b.client.api.holds().heldUnder("support.").isEmpty());
        // It did not happen: the same press sends it now, once.
        c.press(b);
        ASSERT_TRUE(waitUntil([&] { return !b.model->busy(); }));
        EXPECT_EQ(sent(b.client.server, "POST", c.path), 2);
        EXPECT_EQ(c.records(b), before + 1);
    }
}

// Minutes typed with leading zeros or a plus sign are the number the service stores: an entry
// logged while its answer was lost reads as logged, and the next press does not log it again.
TEST(SupportBoardWrites, MinutesAreComparedAsTheNumberStored) {
    for (const char* typed : {"030", "+030"}) {
        SCOPED_TRACE(typed);
        WriteDesk b;
        b.showTask("t1");
        const qsizetype entries = detailList(b.client, "t1", "time").size();
        b.model->manualMinutes = typed;
        b.model->timeNote = "Call with the owner";
        b.client.server.clearRequests();
        b.client.server.loseReplies("POST", "/api/support/board/tasks/t1/time", PlazaLostReply::badGateway, 1);
        runTask(b.model->logTime(*b.model->task()));
        EXPECT_EQ(b.model->error(), "The time was logged.");
        EXPECT_EQ(b.model->manualMinutes, "");
        EXPECT_EQ(b.model->timeNote, "");
        EXPECT_TRUE(b.client.api.holds().heldUnder("support.").isEmpty());
        runTask(b.model->logTime(*b.model->task()));
        EXPECT_EQ(sent(b.client.server, "POST", "/api/support/board/tasks/t1/time"), 1);
        const QJsonArray time = detailList(b.client, "t1", "time");
        ASSERT_EQ(time.size(), entries + 1);
        EXPECT_EQ(time.last().toObject().value("minutes").toInteger(), 30);
    }
}

// The read after a lost answer belongs to the task the write was for: when another task is
// shown by the time its reply comes, it still settles the hold and lets go of what was sent.
TEST(SupportBoardWrites, AReadNoLongerShownStillSettlesItsTasksHold) {
    WriteDesk b;
    b.showTask("t1");
    b.model->supportComment = "Called the owner";
    b.client.server.loseReplies("POST", "/api/support/tasks/t1/comments", PlazaLostReply::drop, 1);
    b.client.server.delayReplies("GET", "/api/support/board/tasks/t1", 600);
    bool done = false;
    b.start(b.model->commentOnTask(*b.model->task()), done);
    ASSERT_TRUE(waitUntil([&] { return b.client.api.holds().isHeld("support.comment/t1"); }));
    b.model->setSelectedTask(QString("t2"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(waitUntil([&] { return b.model->selectedDetail() && b.model->selectedDetail()->id == "t2"; }));
    EXPECT_FALSE(b.client.api.holds().isHeld("support.comment/t1"));
    EXPECT_EQ(b.model->supportComment, "");
    EXPECT_EQ(b.model->error(), "The comment was posted.");
    EXPECT_EQ(sent(b.client.server, "POST", "/api/support/tasks/t1/comments"), 1);
}

// A hold belongs to the API client, not to the page: a page opened again still refuses the held
// write until its own read, started after the failure, shows what happened.
TEST(SupportBoardWrites, AHeldWriteOutlivesItsPage) {
    WriteDesk b;
    b.showTask("t1");
    b.model->supportComment = "Called the owner";
    b.client.server.loseReplies("POST", "/api/support/tasks/t1/comments", PlazaLostReply::badGateway, 1);
    b.client.server.loseReplies("GET", "/api/support/board/tasks/t1", PlazaLostReply::unreadable, 1);
    runTask(b.model->commentOnTask(*b.model->task()));
    b.model.reset();
    // The page again; its board read says nothing about a comment.
    b.client.server.loseReplies("GET", "/api/support/board/tasks/t1", PlazaLostReply::badGateway, 1);
    b.model = std::make_unique<PlazaSupportBoardModel>(b.client.api, [] {}, PlazaSupportViewMemory(&b.settings));
    runTask(b.model->load());
    b.model->setSelectedTask(QString("t1"));
    ASSERT_TRUE(waitUntil([&] { return !b.model->error().isEmpty(); }));
    b.model->supportComment = "Called the owner again";
    runTask(b.model->commentOnTask(*b.model->task()));
    EXPECT_EQ(sent(b.client.server, "POST", "/api/support/tasks/t1/comments"), 1);
    EXPECT_TRUE(b.model->error().contains("may have been posted"));
    EXPECT_EQ(b.model->supportComment, "Called the owner again");
    // Its next detail read shows the first comment; the changed one may go now.
    runTask(b.model->loadTaskDetail(QString("t1")));
    runTask(b.model->commentOnTask(*b.model->task()));
    EXPECT_EQ(sent(b.client.server, "POST", "/api/support/tasks/t1/comments"), 2);
}

// A save clears only what it sent: text typed while it ran stays in its field.
TEST(SupportBoardWrites, ASaveClearsOnlyWhatItSent) {
    struct Case {
        const char* name;
        QByteArray path;
        QString PlazaSupportBoardModel::*field;
        std::function<void(WriteDesk&)> prepare;
        std::function<QCoro::Task<void>(WriteDesk&)> save;
    };
    const QList<Case> cases{
        {"comment", "/api/support/tasks/t1/comments", &PlazaSupportBoardModel::supportComment, [](WriteDesk& b) { b.showTask("t1"); },
         [](WriteDesk& b) { return b.model->commentOnTask(*b.model->task()); }},
        {"subtask", "/api/support/board/tasks", &PlazaSupportBoardModel::subtaskTitle, [](WriteDesk& b) { b.showTask("t1"); },
         [](WriteDesk& b) { return b.model->addSubtask(*b.model->task()); }},
        {"time note", "/api/support/board/tasks/t1/time", &PlazaSupportBoardModel::timeNote,
         [](WriteDesk& b) {
             b.showTask("t1");
             b.model->manualMinutes = "15";
         },
         [](WriteDesk& b) { return b.model->logTime(*b.model->task()); }},
        {"client note", "/api/support/clients/c-1001/notes", &PlazaSupportBoardModel::clientNote,
         [](WriteDesk& b) { b.showClient("c-1001"); }, [](WriteDesk& b) { return b.model->saveClientNote(); }},
        {"task comment", "/api/support/tasks/t1/comments", &PlazaSupportBoardModel::taskComment,
         [](WriteDesk& b) {
             b.showClient("c-1002");
             b.model->commentTaskID = QString("t1");
         },
         [](WriteDesk& b) { return b.model->saveTaskComment("t1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDesk b;
        c.prepare(b);
        (*b.model).*c.field = "First line";
        b.client.server.delayReplies("POST", c.path, 300);
        bool done = false;
        b.start(c.save(b), done);
        ASSERT_TRUE(waitUntil([&] { return b.model->busy(); }));
        (*b.model).*c.field = "First line, and a second thought";
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ((*b.model).*c.field, "First line, and a second thought");
        EXPECT_EQ(sent(b.client.server, "POST", c.path), 1);
        EXPECT_EQ(b.model->error(), "");
    }
}

// A write on task A that ends after the user picked task B: B's detail loads and stays; the same
// on the Clients tab. A refusal for A then names A in the banner.
TEST(SupportBoardWrites, AWriteEndingLaterLeavesTheNextRecordLoaded) {
    WriteDesk b;
    b.showTask("t1");
    b.model->supportComment = "Checked the gutters";
    b.client.server.delayReplies("POST", "/api/support/tasks/t1/comments", 300);
    b.client.server.delayReplies("GET", "/api/support/board/tasks/t2", 900);
    bool done = false;
    b.start(b.model->commentOnTask(*b.model->task()), done);
    ASSERT_TRUE(waitUntil([&] { return b.model->busy(); }));
    b.model->setSelectedTask(QString("t2"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(waitUntil([&] { return b.model->selectedDetail().has_value(); }));
    EXPECT_EQ(b.model->selectedDetail()->id, "t2");
    EXPECT_EQ(b.model->selectedTask(), QString("t2"));

    b.showClient("c-1002");
    b.model->taskComment = "Photos are in";
    b.model->commentTaskID = QString("t1");
    b.client.server.delayReplies("POST", "/api/support/tasks/t1/comments", 300);
    b.client.server.delayReplies("GET", "/api/support/clients/c-1003", 900);
    done = false;
    b.start(b.model->saveTaskComment("t1"), done);
    ASSERT_TRUE(waitUntil([&] { return b.model->busy(); }));
    b.model->setSelectedClientKey(QString("c-1003"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(waitUntil([&] { return b.model->clientDetail() && b.model->clientDetail()->client.key == "c-1003"; }));

    // A status change of t1 refused after t2 was picked: reported on t1, t2 stays shown.
    b.showTask("t1");
    PlazaSupportTask stale = *b.model->task();
    stale.version = 0;
    b.client.server.delayReplies("PATCH", "/api/support/board/tasks/t1", 300);
    done = false;
    b.start(b.model->update(stale, "status", "Done"), done);
    ASSERT_TRUE(waitUntil([&] { return b.model->busy(); }));
    b.model->setSelectedTask(QString("t2"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(b.model->error(), "“" + stale.title + "”: Someone changed this task. Reload and try again.");
    ASSERT_TRUE(waitUntil([&] { return b.model->selectedDetail() && b.model->selectedDetail()->id == "t2"; }));
}

// New task: the title goes out trimmed, a blank one not at all; the board is read again before
// the new task is chosen, so the detail opens on it.
TEST(SupportBoardWrites, NewTaskIsTrimmedAndChosenAfterTheBoardIsRead) {
    WriteDesk b;
    b.model->prepareNewTask();
    EXPECT_EQ(b.model->newClient, "c-1001");
    b.client.server.clearRequests();
    b.model->newTitle = " \n ";
    EXPECT_FALSE(runTask(b.model->createTask()));
    EXPECT_EQ(sent(b.client.server, "POST", "/api/support/board/tasks"), 0);
    b.model->newTitle = "  Replace the gutter photos \n";
    ASSERT_TRUE(runTask(b.model->createTask()));
    ASSERT_EQ(sent(b.client.server, "POST", "/api/support/board/tasks"), 1);
    QJsonObject body;
    for (const auto& r : b.client.server.requests())
        if (r.method == "POST") body = r.json();
    EXPECT_EQ(body.value("title").toString(), "Replace the gutter photos");
    EXPECT_EQ(body.value("client_key").toString(), "c-1001");
    EXPECT_EQ(b.model->newTitle, "");
    ASSERT_TRUE(b.model->task().has_value()) << "the reloaded board holds the new task";
    EXPECT_EQ(b.model->task()->title, "Replace the gutter photos");
    ASSERT_TRUE(waitUntil([&] { return b.model->selectedDetail().has_value(); }));
    // A refusal shows in the sheet, the typed title stays.
    b.model->newClient = "c-1005";  // not writable
    b.model->newTitle = "Another";
    EXPECT_FALSE(runTask(b.model->createTask()));
    EXPECT_EQ(b.model->newTaskError, "You cannot add work for this client.");
    EXPECT_EQ(b.model->newTitle, "Another");
}

// Approving needs a read confirmation: a post not read is never sent for approval; once this
// page records the confirmation it is.
TEST(SupportBoardWrites, APostIsApprovedOnlyOnceRead) {
    WriteDesk b;
    runTask(b.model->loadPosts());
    b.model->setSelectedPostID(QString("c-1002:post3"));
    const auto post = b.model->selectedReviewPost();
    ASSERT_TRUE(post);
    ASSERT_FALSE(b.model->isRead(*post));
    b.client.server.clearRequests();
    EXPECT_FALSE(runTask(b.model->decide(*post, true, QString())));
    EXPECT_EQ(sent(b.client.server, "POST", "/api/posts/approve"), 0);
    runTask(b.model->markRead(*post));
    EXPECT_TRUE(b.model->isRead(*post));
    EXPECT_TRUE(runTask(b.model->decide(*post, true, QString())));
    EXPECT_EQ(sent(b.client.server, "POST", "/api/posts/approve"), 1);
    EXPECT_EQ(b.model->postNotice(), "Published: Winter roof checklist");
}

// Post ids are unique only within a client: the Work tab's post card is found by client and id.
TEST(SupportBoardWrites, TheWorkTabsPostCardIsKeyedByClientAndId) {
    WriteDesk b;
    int post3 = 0;
    for (const auto& p : b.model->board()->posts) post3 += p.id == QLatin1String("post3");
    ASSERT_EQ(post3, 2) << "two clients' posts share an id";
    b.model->setSelectedTask(QString("c-1012:post3"));
    ASSERT_TRUE(b.model->post());
    EXPECT_EQ(b.model->post()->title, "Frozen pipes: what to do first");
    b.model->setSelectedTask(QString("c-1002:post3"));
    EXPECT_EQ(b.model->post()->title, "Winter roof checklist");
    b.model->setSelectedTask(QString("post3"));
    EXPECT_FALSE(b.model->post()) << "a bare id names no post";
}

// Two feed loads overlap and the older one's reply comes last: the newer request's feed stays.
TEST(SupportBoardWrites, TheNewestPostsRequestWins) {
    WriteDesk b;
    runTask(b.model->loadPosts());
    const qsizetype current = b.model->reviewPosts().size();
    PlazaHttpResponse stale = PlazaHttpResponse::json(QJsonObject{{"posts", QJsonArray{}}, {"can_approve", true}, {"approve_ready", true}});
    stale.delayMs = 500;
    b.client.server.pushFault(stale, "GET", "/api/posts");
    bool firstDone = false;
    b.start(b.model->loadPosts(), firstDone);
    runTask(b.model->loadPosts());
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(b.model->reviewPosts().size(), current);
    EXPECT_FALSE(b.model->postsLoading());
}

// Deleting a saved view at the sandbox: the DELETE carries no body (and so no content type),
// and the view is gone from the next board.
TEST(SupportBoardWrites, DeletingASavedViewSendsNoBody) {
    WriteDesk d;
    ASSERT_TRUE(d.model->board().has_value());
    const auto views = d.model->savedViews();
    PlazaSupportSavedView mine;
    for (const auto& v : views)
        if (v.mine) mine = v;
    ASSERT_FALSE(mine.id.isEmpty());
    d.client.server.clearRequests();
    runTask(d.model->deleteView(mine));
    const PlazaHttpRequest* sentDelete = nullptr;
    for (const auto& r : d.client.server.requests())
        if (r.method == "DELETE" && r.path == "/api/support/board/views/" + mine.id.toUtf8()) sentDelete = &r;
    ASSERT_TRUE(sentDelete);
    EXPECT_TRUE(sentDelete->body.isEmpty()) << sentDelete->body.constData();
    EXPECT_FALSE(sentDelete->hasHeader("content-type"));
    EXPECT_EQ(d.model->error(), "");
    for (const auto& v : d.model->savedViews()) EXPECT_NE(v.id, mine.id);
}

namespace {

void putBoardTasks(PlazaTestClient& c, const QJsonArray& tasks) {
    QJsonObject s = supportData(c);
    QJsonObject board = s.value("board").toObject();
    board.insert("tasks", tasks);
    s.insert("board", board);
    c.sandbox->data.insert("support", s);
}

int subtasksOf(PlazaTestClient& c, const QString& parent) {
    int n = 0;
    for (const QJsonValue& t : boardTasks(c)) n += t.toObject().value("parent_id").toString() == parent;
    return n;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

// A teammate's subtask of the same title, added after the board was read and shown in the task's
// detail when the user presses Add: the read after a 502 does not take it for the write, so the
// typed title stays and nothing says it was added.
TEST(SupportBoardWrites, ASubtaskTwinShownInTheDetailIsNotTheWrite) {
    WriteDesk b;
    QJsonArray tasks = boardTasks(b.client);
    tasks.append(QJsonObject{{"id", "t-teammate"}, {"title", "Order shingles"}, {"client", "Cedar Roofing Co."},
                             {"client_key", "c-1002"}, {"description", ""}, {"status", "To do"}, {"priority", "Normal"},
                             {"due_date", ""}, {"version", 1}, {"review_required", false}, {"parent_id", "t1"}});
    putBoardTasks(b.client, tasks);
    b.showTask("t1");
    bool shown = false;
    for (const PlazaSupportTask& s : b.model->selectedDetail()->subtask_list) shown = shown || s.id == "t-teammate";
    ASSERT_TRUE(shown) << "the detail shows the teammate's subtask";
    const int before = subtasksOf(b.client, "t1");
    b.model->subtaskTitle = "Order shingles";
    b.client.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", "/api/support/board/tasks");
    runTask(b.model->addSubtask(*b.model->task()));
    EXPECT_NE(b.model->error(), "The subtask was added.");
    EXPECT_EQ(b.model->subtaskTitle, "Order shingles");
    EXPECT_EQ(subtasksOf(b.client, "t1"), before);
}

// A new task, view or deliverable whose answer was lost is held by what was sent: the same one is
// refused while it is held, another one goes.
TEST(SupportBoardWrites, AnUnclearNewRecordRefusesOnlyItself) {
    struct Case {
        const char* name;
        QByteArray path;
        std::function<void(WriteDesk&, const QString&)> type;  // fills in the form with this title or name
        std::function<void(WriteDesk&)> press;
    };
    const QList<Case> cases{
        {"new task", "/api/support/board/tasks",
         [](WriteDesk& b, const QString& title) {
             b.model->newClient = "c-1001";
             b.model->newTitle = title;
         },
         [](WriteDesk& b) { runTask(b.model->createTask()); }},
        {"new view", "/api/support/board/views",
         [](WriteDesk& b, const QString& name) {
             b.model->prepareCreateSheet();
             b.model->saveViewName = name;
         },
         [](WriteDesk& b) { runTask(b.model->saveView(std::nullopt)); }},
        {"recurring", "/api/support/board/recurring",
         [](WriteDesk& b, const QString& title) {
             b.model->prepareRecurringForm();
             b.model->recurringTitle = title;
         },
         [](WriteDesk& b) { runTask(b.model->addRecurring()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDesk b;
        b.client.server.clearRequests();
        // The answer is lost and so is the board read after it: the write stays held.
        b.client.server.loseReplies("POST", c.path, PlazaLostReply::drop, 1);
        b.client.server.loseReplies("GET", "/api/support/board", PlazaLostReply::failedWithMessage, 1);
        c.type(b, "Gutter photos");
        c.press(b);
        ASSERT_EQ(b.client.api.holds().heldUnder("support.").size(), 1);
        c.type(b, "Gutter photos");
        c.press(b);
        EXPECT_EQ(sent(b.client.server, "POST", c.path), 1) << "the held one again";
        const QString shown = b.model->error() + b.model->newTaskError + b.model->viewSheetError;
        EXPECT_TRUE(shown.contains("“Gutter photos” may have been")) << shown.toStdString();
        c.type(b, "Roof inspection");
        c.press(b);
        EXPECT_EQ(sent(b.client.server, "POST", c.path), 2) << "another one";
    }
}

// A new version of a file, of the same name and size, is a new upload once the earlier one went
// through (by its answer, or found by a read after a lost answer); the same bytes again are not.
// While an upload of the name is held, no version goes.
TEST(SupportBoardWrites, ANewVersionOfAFileIsAttached) {
    const QByteArray path = "/api/support/board/tasks/t1/files";
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the first answer lost, then read" : "the first answered");
        WriteDesk b;
        QTemporaryDir uploads;
        const QString notes = uploads.filePath("notes.txt");
        ASSERT_TRUE(writeFile(notes, "Gutters: version one"));
        b.showTask("t1");
        const qsizetype files = detailList(b.client, "t1", "files").size();
        b.client.server.clearRequests();
        if (lost) b.client.server.loseReplies("POST", path, PlazaLostReply::drop, 1);
        runTask(b.model->attachFile(*b.model->task(), notes));
        ASSERT_TRUE(b.client.api.holds().heldUnder("support.").isEmpty());
        EXPECT_EQ(b.model->error(), lost ? "The file was attached." : "");
        // The same bytes again.
        runTask(b.model->attachFile(*b.model->task(), notes));
        EXPECT_EQ(sent(b.client.server, "POST", path), 1);
        EXPECT_EQ(b.model->error(), "This file is already attached to the task.");
        // A new version, as long as the first.
        ASSERT_TRUE(writeFile(notes, "Gutters: version two"));
        runTask(b.model->attachFile(*b.model->task(), notes));
        EXPECT_EQ(sent(b.client.server, "POST", path), 2);
        EXPECT_EQ(detailList(b.client, "t1", "files").size(), files + 2);
    }
    // Held (the answer lost, the read after it too): another version waits for the read.
    WriteDesk b;
    QTemporaryDir uploads;
    const QString notes = uploads.filePath("notes.txt");
    ASSERT_TRUE(writeFile(notes, "Gutters: version one"));
    b.showTask("t1");
    b.client.server.clearRequests();
    b.client.server.loseReplies("POST", path, PlazaLostReply::drop, 1);
    b.client.server.loseReplies("GET", "/api/support/board/tasks/t1", PlazaLostReply::failedWithMessage, 1);
    runTask(b.model->attachFile(*b.model->task(), notes));
    ASSERT_TRUE(b.client.api.holds().heldUnder("support.file.attach/t1/notes.txt/").size() == 1);
    ASSERT_TRUE(writeFile(notes, "Gutters: version two"));
    runTask(b.model->attachFile(*b.model->task(), notes));
    EXPECT_EQ(sent(b.client.server, "POST", path), 1);
    EXPECT_TRUE(b.model->error().contains("may have been attached")) << b.model->error().toStdString();
}

// A held change whose record has left the board (another user removed the task) stays held: a
// read that does not show the record tells nothing of the change.
TEST(SupportBoardWrites, AHoldStaysWhenItsRecordLeavesTheList) {
    WriteDesk b;
    b.showTask("t1");
    b.client.server.loseReplies("PATCH", "/api/support/board/tasks/t1", PlazaLostReply::drop, 1);
    b.client.server.loseReplies("GET", "/api/support/board", PlazaLostReply::failedWithMessage, 1);
    runTask(b.model->update(*b.model->task(), "status", "In progress"));
    ASSERT_TRUE(b.client.api.holds().isHeld("support.task.status/t1"));
    QJsonArray rest;
    for (const QJsonValue& t : boardTasks(b.client))
        if (t.toObject().value("id").toString() != "t1") rest.append(t);
    putBoardTasks(b.client, rest);
    runTask(b.model->load());
    EXPECT_TRUE(b.client.api.holds().isHeld("support.task.status/t1"));
}

// A write goes on its way at the press, also while its screen first reads the list it will be
// recognised in: a second screen's press of the same write meanwhile sends nothing.
TEST(SupportBoardWrites, AWriteIsOnItsWayWhileItsListIsRead) {
    WriteDesk a;
    // A second screen on the same client.
    auto second = std::make_unique<PlazaSupportBoardModel>(a.client.api, [] {}, PlazaSupportViewMemory(&a.settings));
    runTask(second->load());
    second->setSelectedTask(QString("t1"));
    ASSERT_TRUE(waitUntil([&] { return second->selectedDetail() && second->selectedDetail()->id == "t1"; }));
    // The first screen shows t2; its press for t1 reads t1's entries first, slowly.
    a.showTask("t2");
    const PlazaSupportTask t1 = *second->task();
    const QByteArray path = "/api/support/board/tasks/t1/time";
    a.client.server.clearRequests();
    a.client.server.delayReplies("GET", "/api/support/board/tasks/t1", 400);
    for (PlazaSupportBoardModel* m : {a.model.get(), second.get()}) {
        m->manualMinutes = "25";
        m->timeNote = "Call with the owner";
    }
    bool first = false;
    a.start(a.model->logTime(t1), first);
    ASSERT_TRUE(waitUntil([&] { return a.model->busy(); }));
    runTask(second->logTime(*second->task()));
    EXPECT_EQ(sent(a.client.server, "POST", path), 0) << "the second press went while the first was on its way";
    ASSERT_TRUE(waitUntil([&] { return first; }));
    EXPECT_EQ(sent(a.client.server, "POST", path), 1);
}

// A read by another page (a second window on the board) that finds this page's held write: this
// page says so and lets go of what it sent, so its next press does not send the write again.
TEST(SupportBoardWrites, AReadByAnotherPageSettlesThisPagesWrite) {
    WriteDesk a;
    a.showTask("t1");
    a.model->supportComment = "Called the owner";
    a.client.server.loseReplies("POST", "/api/support/tasks/t1/comments", PlazaLostReply::drop, 1);
    a.client.server.loseReplies("GET", "/api/support/board/tasks/t1", PlazaLostReply::failedWithMessage, 1);
    runTask(a.model->commentOnTask(*a.model->task()));
    ASSERT_TRUE(a.client.api.holds().isHeld("support.comment/t1"));
    auto second = std::make_unique<PlazaSupportBoardModel>(a.client.api, [] {}, PlazaSupportViewMemory(&a.settings));
    runTask(second->load());
    second->setSelectedTask(QString("t1"));
    ASSERT_TRUE(waitUntil([&] { return !a.client.api.holds().isHeld("support.comment/t1"); }));
    EXPECT_EQ(a.model->supportComment, "");
    runTask(a.model->commentOnTask(*a.model->task()));
    EXPECT_EQ(sent(a.client.server, "POST", "/api/support/tasks/t1/comments"), 1);
}

// A new task whose answer was lost, found by a read while the user is on another task: the page
// says so and offers it; the user stays where they are until they open it.
TEST(SupportBoardWrites, AFoundNewTaskIsOfferedNotOpened) {
    WriteDesk b;
    b.model->newClient = "c-1001";
    b.model->newTitle = "Order shingles";
    b.client.server.loseReplies("POST", "/api/support/board/tasks", PlazaLostReply::drop, 1);
    b.client.server.loseReplies("GET", "/api/support/board", PlazaLostReply::failedWithMessage, 1);
    runTask(b.model->createTask());
    ASSERT_EQ(b.client.api.holds().heldUnder("support.task.create/").size(), 1);
    b.showTask("t2");
    b.model->supportComment = "Half typed";
    runTask(b.model->load());
    ASSERT_TRUE(b.client.api.holds().heldUnder("support.task.create/").isEmpty());
    EXPECT_EQ(b.model->selectedTask(), QString("t2"));
    ASSERT_TRUE(b.model->found().has_value());
    EXPECT_EQ(b.model->found()->text, "“Order shingles” was created.");
    b.model->openFound();
    ASSERT_TRUE(b.model->task().has_value());
    EXPECT_EQ(b.model->task()->title, "Order shingles");
    EXPECT_FALSE(b.model->found().has_value());
}

// Saving the working state into a view: a change the user makes to it while the save runs stays
// (the stored configuration replaces only the state that was sent).
TEST(SupportBoardWrites, AViewSaveKeepsAChangeMadeWhileItRan) {
    for (const bool create : {false, true}) {
        SCOPED_TRACE(create ? "new view" : "save changes");
        WriteDesk b;
        std::optional<PlazaSupportSavedView> mine;
        for (const auto& v : b.model->savedViews())
            if (v.mine && !mine) mine = v;
        ASSERT_TRUE(mine);
        b.model->applyView(mine->id);
        PlazaSupportViewState state = b.model->viewState();
        state.query = "gutters";
        b.model->setViewState(state);
        b.client.server.delayReplies(create ? "POST" : "PATCH", "/api/support/board/views", 300);
        bool done = false;
        if (create) {
            b.model->prepareCreateSheet();
            b.model->saveViewName = "Gutters";
            b.start([](PlazaSupportBoardModel* m) -> QCoro::Task<void> { co_await m->saveView(std::nullopt); }(b.model.get()),
                    done);
        } else {
            b.start(b.model->updateView(*mine), done);
        }
        ASSERT_TRUE(waitUntil([&] { return b.model->busy(); }));
        state.query = "gutters north";
        b.model->setViewState(state);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(b.model->viewState().query, "gutters north");
        EXPECT_EQ(b.model->error(), "");
    }
}

// A deliverable added (its answer lost, then found by a read) is not scheduled again by a second
// page whose board is older and whose form holds the same values; once it is stopped, the same
// deliverable may be added again.
TEST(SupportBoardWrites, ADeliverableIsAddedOnceUntilStopped) {
    const QByteArray path = "/api/support/board/recurring";
    WriteDesk a;
    auto second = std::make_unique<PlazaSupportBoardModel>(a.client.api, [] {}, PlazaSupportViewMemory(&a.settings));
    runTask(second->load());
    for (PlazaSupportBoardModel* m : {a.model.get(), second.get()}) {
        m->prepareRecurringForm();
        m->recurringTitle = "Weekly roof tips";
    }
    a.client.server.clearRequests();
    a.client.server.loseReplies("POST", path, PlazaLostReply::drop, 1);
    runTask(a.model->addRecurring());
    ASSERT_TRUE(a.client.api.holds().heldUnder("support.").isEmpty()) << "the read after it found it";
    EXPECT_FALSE(runTask(second->addRecurring()));
    EXPECT_EQ(sent(a.client.server, "POST", path), 1);
    EXPECT_EQ(second->error(), "This deliverable is already scheduled.");
    // Stopped: it may be added again.
    std::optional<PlazaSupportRecurring> added;
    for (const PlazaSupportRecurring& r : a.model->board()->recurring.value_or(QList<PlazaSupportRecurring>{}))
        if (r.title == "Weekly roof tips") added = r;
    ASSERT_TRUE(added);
    runTask(a.model->stopRecurring(*added));
    runTask(second->load());
    EXPECT_TRUE(runTask(second->addRecurring()));
    EXPECT_EQ(sent(a.client.server, "POST", path), 2);
}
