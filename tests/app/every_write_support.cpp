// The support board's writes in the table of every write.
#include "every_write.h"

#include "support_board/support_board_model.h"

#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The support board page's model, signed in as the board's admin.
class SupportBoardDrive : public PlazaWriteDriveBase {
public:
    explicit SupportBoardDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaSupportBoardModel>(client.api, [] {}, PlazaSupportViewMemory(&settings));
        // Whatever the page shows at any moment counts: a done line that flashed counts too.
        const auto look = [this] { sawDone(showsDone()); };
        // One handler serves all five signals, because the done line may appear in a different
        // part of the page for each write. showsDone() is virtual and is called at each signal, so
        // a subclass's own version is used once that subclass has been constructed.
        for (auto signal : {&PlazaSupportBoardModel::errorChanged, &PlazaSupportBoardModel::formsChanged,
                            &PlazaSupportBoardModel::postsChanged, &PlazaSupportBoardModel::detailChanged,
                            &PlazaSupportBoardModel::selectionChanged})
            QObject::connect(model.get(), signal, look);
    }
    // The model reports board work, post decisions and loading separately. All three have to be
    // over: busy() alone would not cover the approval, which has postBusy().
    bool quiet() override { return ran() && !model->busy() && !model->postBusy() && !model->loading(); }
    void showTask(const QString& id) {
        runTask(model->load());
        model->setSelectedTask(id);
        // The id is compared as well, because a detail that is already there may belong to the
        // task selected before. The drives' press() dereferences model->task() and needs the right
        // one. ASSERT_TRUE returns from this function only, so a caller's prepare() carries on
        // after a failure.
        ASSERT_TRUE(plazaWriteWait([&] { return model->selectedDetail() && model->selectedDetail()->id == id; }));
    }
    void showClient(const QString& key) {
        runTask(model->load());
        model->setSelectedClientKey(key);
        // Waits for the client's record itself, as the key alone is set at once. Comparing the key
        // keeps a previously shown client from ending the wait early.
        ASSERT_TRUE(plazaWriteWait([&] { return model->clientDetail() && model->clientDetail()->client.key == key; }));
    }
    // What the page shows now says the write was done.
    virtual bool showsDone() { return model->error() == doneText; }
    bool saysDone() override { return saidDone() || showsDone(); }
    // The answer for drives with nothing typed: the timer stop, the file and the approval. A drive
    // that fills in a field has to override this, or text lost from its form would go unnoticed.
    bool keptTyping() override { return true; }

    // The sandbox's stored support data: the board, a task's detail, a client's notes.
    QJsonObject support() { return client.sandbox->data.value("support").toObject(); }
    // Writes back the whole "support" object. The setters below first read it afresh and replace
    // just their own part, so changes made one after another do not undo each other.
    void setSupport(const QJsonObject& s) { client.sandbox->data.insert("support", s); }
    QJsonObject board() { return support().value("board").toObject(); }
    void setBoard(const QJsonObject& b) {
        QJsonObject s = support();
        s.insert("board", b);
        setSupport(s);
    }
    QJsonArray boardList(const char* name) { return board().value(QLatin1String(name)).toArray(); }
    // Replaces one named list of the board and keeps the others. The reads return copies, so
    // appending to the result of boardList() has no effect until it is passed in here.
    void setBoardList(const char* name, const QJsonArray& list) {
        QJsonObject b = board();
        b.insert(QLatin1String(name), list);
        setBoard(b);
    }
    QJsonObject detail(const QString& id) { return support().value("details").toObject().value(id).toObject(); }
    void setDetail(const QString& id, const QJsonObject& d) {
        QJsonObject s = support();
        QJsonObject details = s.value("details").toObject();
        details.insert(id, d);
        s.insert("details", details);
        setSupport(s);
    }
    QJsonArray detailList(const QString& id, const char* name) { return detail(id).value(QLatin1String(name)).toArray(); }
    // Reads the task's detail, adds the item at the end of the named list and stores the detail
    // again. A list that does not exist yet starts out empty and is created, and so is a detail
    // for an id the sandbox does not have, so a mistyped id gives no error.
    void appendToDetail(const QString& id, const char* name, const QJsonObject& item) {
        QJsonObject d = detail(id);
        QJsonArray list = d.value(QLatin1String(name)).toArray();
        list.append(item);
        d.insert(QLatin1String(name), list);
        setDetail(id, d);
    }

    PlazaTestClient& client;
    // The declaration order matters: the settings file lies in this directory and the model is
    // given a pointer to the settings. Members are built from top to bottom and destroyed in
    // reverse, so the model goes first and the directory, with its file, last.
    QTemporaryDir dir;
    // A settings file of the drive's own: the view memory neither reads nor changes the
    // preferences of the user running the test, and two drives do not see each other's.
    QSettings settings{dir.filePath("prefs.ini"), QSettings::IniFormat};
    std::unique_ptr<PlazaSupportBoardModel> model;
    // Compared with the model's error() line, which carries success messages too. A subclass that
    // leaves it empty has to override showsDone(), as the timer stop and the approval do;
    // otherwise an empty line would count as done.
    QString doneText;
};

// Time typed as "030" minutes: the service stores 30.
class TimeLogDrive : public SupportBoardDrive {
public:
    explicit TimeLogDrive(PlazaTestClient& c) : SupportBoardDrive(c) { doneText = QStringLiteral("The time was logged."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/board/tasks/t1/time"; }
    void prepare() override {
        showTask(QStringLiteral("t1"));
        // The leading zero makes the typed text differ from the stored value: "030" here, the
        // number 30 in the twin. keptTyping() wants the text unchanged, so a form rewritten to
        // "30" fails.
        model->manualMinutes = QStringLiteral("030");
        model->timeNote = QStringLiteral("Call with the owner");
    }
    // The dereference needs a selected task, which showTask() in prepare() has waited for.
    void press() override { run(model->logTime(*model->task())); }
    void reload() override { run(model->loadTaskDetail(QStringLiteral("t1"))); }
    int records() override { return int(detailList(QStringLiteral("t1"), "time").size()); }
    void addOlderTwin() override {
        // Equal to the typed entry in minutes and note. It has no end time, unlike the entry a
        // stopped timer leaves behind.
        appendToDetail(QStringLiteral("t1"), "time",
                       QJsonObject{{"id", "tm-older"}, {"user_name", "Maren Halvorn"}, {"started_at", "2026-12-01T15:00:00Z"},
                                   {"ended_at", QJsonValue::Null}, {"minutes", 30}, {"note", "Call with the owner"}});
    }
    bool keptTyping() override {
        return model->manualMinutes == QLatin1String("030") && model->timeNote == QLatin1String("Call with the owner");
    }
};

// The user's own timer on t1, stopped: the stop makes a time entry.
class TimerStopDrive : public SupportBoardDrive {
public:
    // No done text is set, because success shows in the timer's state and not in a message: see
    // showsDone() below.
    explicit TimerStopDrive(PlazaTestClient& c) : SupportBoardDrive(c) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/board/tasks/t1/time"; }
    // Nothing here starts a timer, so the sandbox's t1 has to come with one of the user's own
    // already running. Without it showsDone() would be true before the press.
    void prepare() override { showTask(QStringLiteral("t1")); }
    void press() override { run(model->changeTimer(*model->task(), QStringLiteral("stop"))); }
    void reload() override { run(model->loadTaskDetail(QStringLiteral("t1"))); }
    int records() override { return int(detailList(QStringLiteral("t1"), "time").size()); }
    void addOlderTwin() override {
        // Looks like an earlier stop of the timer: 08:00 to 08:40 is the 40 minutes given, and the
        // note is empty. The write shares its address with the manual time log, and both add to
        // the same "time" list.
        appendToDetail(QStringLiteral("t1"), "time",
                       QJsonObject{{"id", "tm-older"}, {"user_name", "Maren Halvorn"}, {"started_at", "2026-12-15T08:00:00Z"},
                                   {"ended_at", "2026-12-15T08:40:00Z"}, {"minutes", 40}, {"note", ""}});
    }
    // The pane offers "Start timer" again: no timer of the user's own runs on the task.
    bool showsDone() override {
        // Without a detail, or with another task's, the answer is no, as nothing is known about
        // t1. With t1 shown, no timer at all gives yes, and so does one running for somebody else;
        // only the user's own running timer gives no.
        const auto& d = model->selectedDetail();
        return d && d->id == QLatin1String("t1") && !(d->timer && d->timer->mine);
    }
};

// A comment on t1 from the task's detail pane.
class TaskCommentDrive : public SupportBoardDrive {
public:
    explicit TaskCommentDrive(PlazaTestClient& c) : SupportBoardDrive(c) { doneText = QStringLiteral("The comment was posted."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/tasks/t1/comments"; }
    void prepare() override {
        showTask(QStringLiteral("t1"));
        model->supportComment = QStringLiteral("Called the owner");
    }
    void press() override { run(model->commentOnTask(*model->task())); }
    void reload() override { run(model->loadTaskDetail(QStringLiteral("t1"))); }
    int records() override { return int(detailList(QStringLiteral("t1"), "comments").size()); }
    void addOlderTwin() override {
        // The same author and text as the new comment, with another id and an earlier time, so
        // text alone cannot tell this twin from the comment just posted.
        appendToDetail(QStringLiteral("t1"), "comments",
                       QJsonObject{{"id", "cm-older"}, {"author", "Maren Halvorn"}, {"body", "Called the owner"},
                                   {"created_at", "2026-12-01T09:00:00Z"}});
    }
    bool keptTyping() override { return model->supportComment == QLatin1String("Called the owner"); }
};

// The same write from the Clients tab: a comment on t1 in Cedar Roofing's record.
class ClientCommentDrive : public TaskCommentDrive {
public:
    // Takes over the address, the done text, the count and the twin from the task pane's drive,
    // since both screens write the same comment to t1. Only the fields, the press and the reload
    // differ, so a change in the base applies to both.
    explicit ClientCommentDrive(PlazaTestClient& c) : TaskCommentDrive(c) {}
    void prepare() override {
        showClient(QStringLiteral("c-1002"));
        model->taskComment = QStringLiteral("Called the owner");
        // The text belongs to one task within the client's record, so the task's id is part of the
        // form. keptTyping() checks it too: the right text under another task would not count as
        // kept.
        model->commentTaskID = QStringLiteral("t1");
    }
    void press() override { run(model->saveTaskComment(QStringLiteral("t1"))); }
    // Reads the client again and not the task's detail, since this screen shows the client's
    // record.
    void reload() override { run(model->loadClient(QStringLiteral("c-1002"))); }
    bool keptTyping() override {
        return model->taskComment == QLatin1String("Called the owner") && model->commentTaskID == QLatin1String("t1");
    }
};

// A subtask of t1.
class SubtaskDrive : public SupportBoardDrive {
public:
    explicit SubtaskDrive(PlazaTestClient& c) : SupportBoardDrive(c) { doneText = QStringLiteral("The subtask was added."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/board/tasks"; }
    void prepare() override {
        showTask(QStringLiteral("t1"));
        model->subtaskTitle = QStringLiteral("Order shingles");
    }
    void press() override { run(model->addSubtask(*model->task())); }
    void reload() override { run(model->load()); }
    int records() override {
        int n = 0;
        // Subtasks are kept among the board's ordinary tasks and are recognised by parent_id. The
        // comparison adds 1 or 0; a task without the field gives an empty string and adds 0.
        for (const QJsonValue& t : boardList("tasks")) n += t.toObject().value("parent_id").toString() == QLatin1String("t1");
        return n;
    }
    void addOlderTwin() override {
        QJsonArray tasks = boardList("tasks");
        // The parent_id at the end is what makes this a twin of the subtask: without it records()
        // would not count the entry.
        tasks.append(QJsonObject{{"id", "t-older"}, {"title", "Order shingles"}, {"client", "Cedar Roofing Co."},
                                 {"client_key", "c-1002"}, {"description", ""}, {"status", "To do"}, {"priority", "Normal"},
                                 {"due_date", ""}, {"version", 1}, {"review_required", false}, {"parent_id", "t1"}});
        setBoardList("tasks", tasks);
    }
    bool keptTyping() override { return model->subtaskTitle == QLatin1String("Order shingles"); }
};

// A file attached to t1 (nothing typed: the file is chosen).
class FileDrive : public SupportBoardDrive {
public:
    explicit FileDrive(PlazaTestClient& c) : SupportBoardDrive(c) {
        doneText = QStringLiteral("The file was attached.");
        // The body runs after the members are initialised, so the directory and the path already
        // exist. The file has to be written before the press, which passes just its path.
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.write("Gutters cleared on the north side.");
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/board/tasks/t1/files"; }
    void prepare() override { showTask(QStringLiteral("t1")); }
    void press() override { run(model->attachFile(*model->task(), file)); }
    void reload() override { run(model->loadTaskDetail(QStringLiteral("t1"))); }
    int records() override { return int(detailList(QStringLiteral("t1"), "files").size()); }
    // An older version of the same file: its name.
    void addOlderTwin() override {
        // Matches by name alone. The size is 12, while the text written in the constructor has 34
        // bytes, so a comparison by size would treat the two as different files.
        appendToDetail(QStringLiteral("t1"), "files",
                       QJsonObject{{"id", "f-older"}, {"name", "notes.txt"}, {"size", 12}, {"author", "Maren Halvorn"},
                                   {"created_at", "2026-12-01T09:00:00Z"}});
    }

    // Has to stay declared before the path below, which is built from it. QTemporaryDir removes
    // the directory with its contents when the drive is destroyed.
    QTemporaryDir files;
    QString file = files.filePath(QStringLiteral("notes.txt"));
};

// The New task sheet: "Monthly SEO report" for Northwind Dental.
class TaskCreateDrive : public SupportBoardDrive {
public:
    explicit TaskCreateDrive(PlazaTestClient& c) : SupportBoardDrive(c) { doneText = QStringLiteral("The task was created."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/board/tasks"; }
    void prepare() override {
        runTask(model->load());
        model->prepareNewTask();
        model->newTitle = QStringLiteral("Monthly SEO report");
        // The client is given by its key, not by its name. The twin carries both, "Northwind
        // Dental" and c-1001, and leaves the other fields at plain values because this form sets
        // nothing beyond title and client.
        model->newClient = QStringLiteral("c-1001");
    }
    void press() override { run(model->createTask()); }
    void reload() override { run(model->load()); }
    // Counts every task on the board, subtasks included, because both kinds are created through
    // the same address and kept in the same list.
    int records() override { return int(boardList("tasks").size()); }
    void addOlderTwin() override {
        QJsonArray tasks = boardList("tasks");
        tasks.append(QJsonObject{{"id", "t-older"}, {"title", "Monthly SEO report"}, {"client", "Northwind Dental"},
                                 {"client_key", "c-1001"}, {"description", ""}, {"status", "To do"}, {"priority", "Normal"},
                                 {"due_date", ""}, {"version", 1}, {"review_required", false}});
        setBoardList("tasks", tasks);
    }
    // The sheet's line or the banner says so, or the older task is opened as the new one.
    bool showsDone() override {
        // Three outcomes count. The last one depends on the id t-older given in addOlderTwin(), so
        // the two have to be changed together.
        return model->error() == doneText || model->newTaskError == doneText || model->selectedTask() == QLatin1String("t-older");
    }
    bool keptTyping() override { return model->newTitle == QLatin1String("Monthly SEO report"); }
};

// The save-view sheet: a new view "Roofs".
class ViewCreateDrive : public SupportBoardDrive {
public:
    explicit ViewCreateDrive(PlazaTestClient& c) : SupportBoardDrive(c) { doneText = QStringLiteral("The view was saved."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/board/views"; }
    void prepare() override {
        runTask(model->load());
        model->prepareCreateSheet();
        model->saveViewName = QStringLiteral("Roofs");
    }
    void press() override { run(model->saveView(std::nullopt)); }
    void reload() override { run(model->load()); }
    int records() override { return int(boardList("views").size()); }
    void addOlderTwin() override {
        QJsonArray views = boardList("views");
        views.append(QJsonObject{{"id", "v-older"}, {"name", "Roofs"}, {"config", QJsonObject{}}, {"owner_id", "u-1"},
                                 {"owner", "Maren Halvorn"}, {"shared", false}, {"updated_at", "2026-12-01T09:00:00Z"}});
        setBoardList("views", views);
    }
    // The sheet has a message line of its own, apart from the page's. Despite their names, both
    // lines can carry the success text.
    bool showsDone() override { return model->error() == doneText || model->viewSheetError == doneText; }
    bool keptTyping() override { return model->saveViewName == QLatin1String("Roofs"); }
};

// The recurring form: a weekly deliverable for Northwind Dental, due first on the board's today.
class RecurringDrive : public SupportBoardDrive {
public:
    explicit RecurringDrive(PlazaTestClient& c) : SupportBoardDrive(c) { doneText = QStringLiteral("The deliverable was added."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/board/recurring"; }
    void prepare() override {
        runTask(model->load());
        model->prepareRecurringForm();
        // Only the title is typed. Client, kind and interval come from prepareRecurringForm(), and
        // its starting values have to match the twin below: Northwind Dental, social, every 7
        // days.
        model->recurringTitle = QStringLiteral("Weekly roof tips");
    }
    void press() override { run(model->addRecurring()); }
    void reload() override { run(model->load()); }
    int records() override { return int(boardList("recurring").size()); }
    // The same deliverable added for the client before, now due on a later day.
    void addOlderTwin() override {
        QJsonArray list = boardList("recurring");
        // The due date differs from the new deliverable's on purpose: the same client and title
        // still make it a twin, so the date cannot serve to tell the two apart.
        list.append(QJsonObject{{"id", "rc-older"}, {"client", "Northwind Dental"}, {"title", "Weekly roof tips"}, {"kind", "social"},
                                {"every_days", 7}, {"next_due", "2026-12-23"}, {"source", "support"}, {"active", true},
                                {"writable", true}, {"needs_review", true}});
        setBoardList("recurring", list);
    }
    bool keptTyping() override { return model->recurringTitle == QLatin1String("Weekly roof tips"); }
};

// A note on Northwind Dental from the Clients tab.
class ClientNoteDrive : public SupportBoardDrive {
public:
    explicit ClientNoteDrive(PlazaTestClient& c) : SupportBoardDrive(c) { doneText = QStringLiteral("The note was saved."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/support/clients/c-1001/notes"; }
    void prepare() override {
        showClient(QStringLiteral("c-1001"));
        model->clientNote = QStringLiteral("Called the owner");
    }
    void press() override { run(model->saveClientNote()); }
    void reload() override { run(model->loadClient(QStringLiteral("c-1001"))); }
    // Notes lie in a map of their own under "support", keyed by client, and not in a task's
    // detail. The detail helpers of the base class do not reach them, so addOlderTwin() puts each
    // level back itself.
    QJsonArray notes() { return support().value("notes").toObject().value("c-1001").toArray(); }
    int records() override { return int(notes().size()); }
    void addOlderTwin() override {
        QJsonObject s = support();
        QJsonObject all = s.value("notes").toObject();
        QJsonArray list = all.value("c-1001").toArray();
        // Goes to the front of the list, where the other twins are appended. The count rises by
        // one either way, but code that looks at the first note will find this one.
        list.prepend(QJsonObject{{"title", "Note"}, {"text", "Called the owner"}, {"actor", "Maren Halvorn"}, {"at", "2026-12-01T09:00:00Z"}});
        all.insert("c-1001", list);
        s.insert("notes", all);
        setSupport(s);
    }
    bool keptTyping() override { return model->clientNote == QLatin1String("Called the owner"); }
};

// Approving Ironwood Plumbing's "Frozen pipes" post (its read confirmation is held already).
class ApproveDrive : public SupportBoardDrive {
public:
    // The posts waiting when the first screen on the client opened: a screen opened again after
    // a decision counts from them too.
    explicit ApproveDrive(PlazaTestClient& c) : SupportBoardDrive(c) {
        const char* const name = "every_write.waitingPosts";
        // The list is kept as a dynamic property on client.api, so it outlives the drive and is
        // taken once per client. Say five posts wait and one is approved: a drive opened
        // afterwards still starts from five and counts 1, where a new list of four would give 0.
        // An empty list is also a valid value and is not taken again.
        if (!client.api.property(name).isValid()) {
            QStringList all;
            for (const QJsonValue& p : feedPosts()) all.append(listID(p.toObject()));
            client.api.setProperty(name, all);
        }
        waiting = client.api.property(name).toStringList();
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/posts/approve"; }
    void prepare() override {
        runTask(model->loadPosts());
        for (const PlazaReviewPost& p : model->reviewPosts())
            if (p.listID() == QLatin1String("c-1012:post3")) post = p;
        // Decided already (a closed screen's approval landed): it waits no more, nothing to press.
        if (!post && records() > 0) return;
        ASSERT_TRUE(post.has_value());
    }
    void press() override {
        // Uses the copy taken in prepare(), so it does not depend on the model's list at the time
        // of the press. Without a post there is nothing to send and the press does nothing.
        if (post) run(model->decide(*post, true, QString()));
    }
    void reload() override { run(model->loadPosts()); }
    // Decided posts: those of the feed at the start that it no longer holds.
    int records() override {
        QStringList now;
        for (const QJsonValue& p : feedPosts()) now.append(listID(p.toObject()));
        int n = 0;
        for (const QString& id : waiting) n += now.contains(id) ? 0 : 1;
        return n;
    }
    // A post of the same client decided before.
    void addOlderTwin() override {
        // The twin is made by removing a post, not by adding one: without post4 one post of the
        // starting list is missing, and records() rises by one. post3, the one to be approved, has
        // to stay in the feed.
        QJsonObject feed = client.sandbox->data.value("posts").toObject();
        QJsonArray posts;
        for (const QJsonValue& p : feed.value("posts").toArray())
            if (listID(p.toObject()) != QLatin1String("c-1012:post4")) posts.append(p);
        feed.insert("posts", posts);
        client.sandbox->data.insert("posts", feed);
    }
    bool showsDone() override { return model->postNotice() == QLatin1String("Published: Frozen pipes: what to do first"); }

    QJsonArray feedPosts() { return client.sandbox->data.value("posts").toObject().value("posts").toArray(); }
    // Builds the same form as the model's listID(), client and post joined by a colon, such as
    // c-1012:post3. prepare() and addOlderTwin() compare against that form, so it has to stay the
    // same in all places.
    static QString listID(const QJsonObject& p) { return p.value("client_key").toString() + u':' + p.value("id").toString(); }
    QStringList waiting;
    std::optional<PlazaReviewPost> post;
};

// Has to stay above the rows: within one source file, namespace-scope objects are initialised in
// the order of their definitions, and the rows read this string while they are being built.
const QString kModel = QStringLiteral("PlazaSupportBoardModel");

// There is one held row per screen that can send the write, not one per operation:
// addSupportTaskComment appears twice, for the task's pane and for the Clients tab, each with its
// own label and drive.
const PlazaWriteRows rows{
    PlazaWriteRow::held("createSupportTask", kModel, "new task", plazaDrive<TaskCreateDrive>()),
    PlazaWriteRow::held("createSupportSubtask", kModel, "subtask", plazaDrive<SubtaskDrive>()),
    PlazaWriteRow::held("attachSupportFile", kModel, "file", plazaDrive<FileDrive>()),
    PlazaWriteRow::held("logSupportTime", kModel, "time log", plazaDrive<TimeLogDrive>()),
    PlazaWriteRow::held("trackSupportTime", kModel, "timer stop", plazaDrive<TimerStopDrive>()),
    PlazaWriteRow::held("addSupportTaskComment", kModel, "task comment", plazaDrive<TaskCommentDrive>()),
    PlazaWriteRow::held("addSupportTaskComment", kModel, "client tab comment", plazaDrive<ClientCommentDrive>()),
    PlazaWriteRow::held("saveSupportView", kModel, "new view", plazaDrive<ViewCreateDrive>()),
    PlazaWriteRow::held("addSupportRecurring", kModel, "recurring deliverable", plazaDrive<RecurringDrive>()),
    PlazaWriteRow::held("addSupportClientNote", kModel, "client note", plazaDrive<ClientNoteDrive>()),
    PlazaWriteRow::held("decidePost", kModel, "approve", plazaDrive<ApproveDrive>()),
    // Status and priority (the board, the detail, and the product boards' model): the change
    // carries the version it was made on, and the service refuses a stale one.
    PlazaWriteRow::harmless("updateSupportTask", "it carries the task's version: once the change landed, a repeat is refused as a conflict"),
    PlazaWriteRow::harmless("renameSupportView", "it sets the view's name and sharing to the values sent"),
    PlazaWriteRow::harmless("deleteSupportView", "a repeat finds no view to delete"),
    PlazaWriteRow::harmless("stopSupportRecurring", "a repeat finds no deliverable to stop"),
    PlazaWriteRow::harmless("markPostRead", "it sets the post's read confirmation"),
};

}  // namespace
