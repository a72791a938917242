// The full client record against the loopback service: what each write sends (raw targets and
// bodies, an id holding "/", "?" and "%"), the unclear task create, replies for another client
// and out-of-date activity pages, the page action wrapper, and the size check before an upload.
#include "clients/client_record_model.h"

#include "api/errors.h"
#include "api/rir360.h"
#include "crm/crm_writes.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace {

using namespace PlazaClientRecord;

const QString kID = QStringLiteral("c/1?x%");
const QByteArray kPath = "/api/rir360/clients/c%2F1%3Fx%25";

QJsonObject profileJson(const QString& id, qint64 version = 7) {
    return QJsonObject{
        {"client", QJsonObject{{"id", id}, {"name", "Acme"}, {"next_action_at", "2025-03-01"},
                               {"custom", QJsonObject{{"Fleet size", "12"}, {"Term", "1 year"}}}}},
        {"record", QJsonObject{{"id", id}, {"version", version}, {"can_edit", true}}},
        {"deal", QJsonObject{{"stage", "leads"}, {"stage_label", "Lead"}, {"stage_options", QJsonArray()}}},
        {"contacts", QJsonArray{QJsonObject{{"id", "p/1"}, {"name", "Ada"}, {"email", "ada@acme.example"}}}},
        {"tasks", QJsonArray{QJsonObject{{"id", "t1"}, {"parent_id", "c1"}, {"name", "Call"}, {"status", "Todo"},
                                         {"assignee", ""}, {"due_date", ""}, {"overdue", false}, {"version", 4}}}},
        {"suggestions", QJsonArray{QJsonObject{{"id", "s1"}, {"title", "Finish"}, {"action", "task"}, {"task_id", "t1"}}}},
    };
}

QJsonObject timelineJson(const QString& title, bool more = false) {
    QJsonObject t{{"events", QJsonArray{QJsonObject{{"id", "e-" + title}, {"kind", "note"}, {"at", "2025-03-01T10:00:00Z"},
                                                    {"title", title}, {"body", ""}, {"actor", ""}}}},
                  {"more", more}};
    if (more) {
        t.insert("next_before", "2025-03-01T10:00:00Z");
        t.insert("next_before_id", "e-" + title);
    }
    return t;
}

class ClientRecordModel : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    int signedOut = 0;
    int changed = 0;
    int archived = 0;
    std::unique_ptr<PlazaClientRecordModel> model;
    QString profileID = kID;
    std::function<PlazaHttpResponse(const PlazaHttpRequest&)> onTaskCreate;
    std::function<PlazaHttpResponse(const PlazaHttpRequest&)> onTimeline;
    bool onChangedFails = false;  // telling the boards of a change fails (as a 503)
    // An archive takes the record away, as the service does, when asked to.
    bool archiveRemoves = false;
    bool removed = false;
    QJsonArray storedTags;  // the record's tags as the service keeps them, when set

    void SetUp() override {
        client.signIn();
        // This service is done with a request whose answer it lost: a read at once tells.
        client.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));
        auto profile = [this](const PlazaHttpRequest&) {
            if (removed) return PlazaHttpResponse::error(404, "This record is not on any board.");
            QJsonObject p = profileJson(profileID);
            if (!storedTags.isEmpty()) {
                QJsonObject c = p.value("client").toObject();
                c.insert("tags", storedTags);
                p.insert("client", c);
            }
            return PlazaHttpResponse::json(p);
        };
        server.route("GET", "/api/rir360/clients/:id/timeline", [this](const PlazaHttpRequest& r) {
            if (onTimeline) return onTimeline(r);
            return PlazaHttpResponse::json(timelineJson(r.queryValue("kind"), true));
        });
        server.route("GET", "/api/rir360/clients/:id", profile);
        server.route("PATCH", "/api/rir360/clients/:id", profile);
        server.route("POST", "/api/rir360/clients/:id/stage", [this](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"client", profileJson(profileID)}});
        });
        server.route("POST", "/api/rir360/clients/:id/tasks", [this](const PlazaHttpRequest& r) {
            return onTaskCreate ? onTaskCreate(r) : PlazaHttpResponse::json(QJsonObject{{"id", "t9"}});
        });
        const auto created = [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"id", "n1"}}); };
        const auto ok = [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); };
        server.route("POST", "/api/rir360/clients/:id/contacts", created);
        server.route("POST", "/api/rir360/clients/:id/events", created);
        server.route("POST", "/api/rir360/clients/:id/notes", ok);
        server.route("POST", "/api/rir360/clients/:id/drafts", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"id", "m1"}, {"sent", false}});
        });
        server.route("PATCH", "/api/rir360/contacts/:id", ok);
        server.route("PATCH", "/api/rir360/tasks/:id", ok);
        server.route("PATCH", "/api/items/:id", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"id", "bi-1"}, {"version", 3}});
        });
        server.route("POST", "/api/work-plan/reminders", created);
        server.route("POST", "/api/items/archive", [this](const PlazaHttpRequest&) {
            removed = archiveRemoves;
            return PlazaHttpResponse::json(QJsonObject{{"updated", 1}});
        });
        server.route("POST", "/api/items/:id/files", created);
        server.route("DELETE", "/api/crm/items/:parent/subitems/:id", ok);
        server.route("DELETE", "/api/files/:id", ok);
        server.route("DELETE", "/api/rir360/contacts/:id", ok);
        server.route("DELETE", "/api/messages/:id", ok);
        server.route("POST", "/api/messages/:id/send", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"status", "sent"}});
        });
        model = make();
    }

    std::unique_ptr<PlazaClientRecordModel> make(bool withMeta = false) {
        PlazaClientRecordModel::Inputs in;
        in.clientID = kID;
        if (withMeta) in.meta = std::make_shared<const PlazaRIR360Meta>();
        in.onChanged = [this]() -> QCoro::Task<void> {
            ++changed;
            if (onChangedFails) throw PlazaAPIError::server(QStringLiteral("Busy."), 503);
            co_return;
        };
        in.onArchived = [this] { ++archived; };
        in.signedOut = [this] { ++signedOut; };
        return std::make_unique<PlazaClientRecordModel>(client.api, in);
    }

    QList<PlazaHttpRequest> sent(const QByteArray& method, const QByteArray& path) {
        QList<PlazaHttpRequest> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == path) out.append(r);
        return out;
    }
    QJsonObject lastBody(const QByteArray& method, const QByteArray& path) {
        const auto list = sent(method, path);
        return list.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(list.last().body).object();
    }
};

TEST_F(ClientRecordModel, LoadThenEveryWriteSendsWhatItShould) {
    runTask(model->load());
    ASSERT_TRUE(model->profile());
    ASSERT_TRUE(model->timeline());
    EXPECT_EQ(sent("GET", kPath + "/timeline").value(0).target, kPath + "/timeline?limit=60");
    EXPECT_EQ(changed, 0);  // a first load reports no change

    // The stage carries the record's version; the deal sends typed days trimmed.
    runTask(model->changeStage("Booked"));
    EXPECT_EQ(lastBody("POST", kPath + "/stage"), (QJsonObject{{"label", "Booked"}, {"version", 7}}));
    DealForm form = model->dealForm();
    form.nextActionDate = " 2025-04-02\t";
    form.closeDate = "  ";
    form.tagsInput = "vip, VIP,  key   account";
    model->setDealForm(form);
    runTask(model->saveDeal());
    EXPECT_EQ(lastBody("PATCH", kPath),
              (QJsonObject{{"next_action_at", "2025-04-02"}, {"tags", QJsonArray{"vip", "key account"}}}));

    // A custom field rename sends the whole map without the old name.
    runTask(model->saveCustomField(QString("Term"), "Contract  term", "2 years "));
    EXPECT_EQ(lastBody("PATCH", kPath),
              (QJsonObject{{"custom", QJsonObject{{"Fleet size", "12"}, {"Contract term", "2 years"}}}}));

    runTask(model->saveContact(std::nullopt, "Ben", " CFO", "ben@acme.example", "555", true));
    EXPECT_EQ(lastBody("POST", kPath + "/contacts"),
              (QJsonObject{{"name", "Ben"}, {"title", " CFO"}, {"email", "ben@acme.example"}, {"phone", "555"}}));
    runTask(model->saveContact(model->profile()->contacts.first(), "Ada", "", "", "", true));
    EXPECT_EQ(lastBody("PATCH", "/api/rir360/contacts/p%2F1").value("is_primary"), QJsonValue(true));

    runTask(model->saveCompose(ComposeKind::meeting, {}, composeForm("Review", " notes \n", " 2024-02-29 ", "09:30", "", "")));
    EXPECT_EQ(lastBody("POST", kPath + "/events"),
              (QJsonObject{{"kind", "meeting"}, {"title", "Review"}, {"body", "notes"}, {"at", "2024-02-29T09:30"}}));
    runTask(model->saveCompose(ComposeKind::email, ComposePreset{"Re: Quote", "", QString(""), QString("")},
                               composeForm("", "Hello", "", "", "Re: Quote", " ada@acme.example ")));
    EXPECT_EQ(lastBody("POST", kPath + "/drafts"),
              (QJsonObject{{"channel", "email"}, {"subject", "Re: Quote"}, {"body", "Hello"},
                           {"recipient", "ada@acme.example"}, {"suggestion", ""}}));

    // The follow-up goes to the board item behind the client, not to the client id.
    PlazaSalesRecordActions actions;
    actions.id = "bi/9";
    actions.version = 3;
    actions.follow_up = PlazaSalesRecordActions::FollowUp{"follow_up", "Follow-up", std::nullopt};
    runTask(model->saveFollowUp(actions, "2025-05-01"));
    EXPECT_EQ(sent("PATCH", "/api/items/bi%2F9").size(), 1);

    runTask(model->saveReminder("Call back", "2025-05-02"));
    EXPECT_EQ(lastBody("POST", "/api/work-plan/reminders"),
              (QJsonObject{{"title", "Call back"}, {"item_id", kID}, {"due_at", "2025-05-02"}}));

    // "Use" on a suggestion that completes a task carries the task's version.
    runTask(model->useSuggestion(model->profile()->suggestions->first()));
    EXPECT_EQ(lastBody("PATCH", "/api/rir360/tasks/t1"), (QJsonObject{{"status", "Done"}, {"version", 4}}));

    // Removing one custom value sends the others unchanged.
    ClientConfirm remove;
    remove.kind = ClientConfirm::Kind::removeCustom;
    remove.name = "Term";
    runTask(model->runConfirmed(remove));
    EXPECT_EQ(lastBody("PATCH", kPath), (QJsonObject{{"custom", QJsonObject{{"Fleet size", "12"}}}}));

    ClientConfirm archive;
    archive.kind = ClientConfirm::Kind::archive;
    archive.version = 7;
    const int before = changed;
    runTask(model->runConfirmed(archive));
    EXPECT_EQ(lastBody("POST", "/api/items/archive"),
              (QJsonObject{{"records", QJsonArray{QJsonObject{{"id", kID}, {"version", 7}}}}, {"archived", true}}));
    EXPECT_EQ(changed, before + 1);
    EXPECT_EQ(archived, 1);
    EXPECT_TRUE(model->actionError().isEmpty());
    EXPECT_EQ(signedOut, 0);
}

TEST_F(ClientRecordModel, ConfirmedWritesAndTheOnesWithNothingToSend) {
    runTask(model->load());
    PlazaRIR360Profile::Task task;
    task.id = "t/1";
    task.parent_id = "i?2";
    task.version = 5;
    PlazaRIR360Profile::Task orphan = task;
    orphan.parent_id.reset();
    PlazaRIR360Profile::File file;
    file.id = "f%3";
    PlazaCRMContact contact;
    contact.id = "p/1";
    PlazaCRMContact fromClient;  // no id: comes from the client block
    fromClient.name = "Ada";
    auto confirm = [](ClientConfirm::Kind kind) {
        ClientConfirm c;
        c.kind = kind;
        return c;
    };
    struct Case {
        ClientConfirm confirm;
        QByteArray method;
        QByteArray target;  // empty: nothing is sent
        QJsonObject body;
    };
    QList<Case> cases;
    ClientConfirm c = confirm(ClientConfirm::Kind::deleteTask);
    c.task = task;
    cases.append({c, "DELETE", "/api/crm/items/i%3F2/subitems/t%2F1", QJsonObject{{"version", 5}}});
    c.task = orphan;
    cases.append({c, "DELETE", "", {}});
    c = confirm(ClientConfirm::Kind::deleteFile);
    c.file = file;
    cases.append({c, "DELETE", "/api/files/f%253", {}});
    c = confirm(ClientConfirm::Kind::removeContact);
    c.contact = contact;
    cases.append({c, "DELETE", "/api/rir360/contacts/p%2F1", {}});
    c.contact = fromClient;
    cases.append({c, "DELETE", "", {}});
    c = confirm(ClientConfirm::Kind::sendDraft);
    c.messageID = "m/1";
    cases.append({c, "POST", "/api/messages/m%2F1/send", QJsonObject{{"confirm", true}}});
    c = confirm(ClientConfirm::Kind::discardDraft);
    c.messageID = "m/1";
    cases.append({c, "DELETE", "/api/messages/m%2F1", {}});
    for (const Case& k : cases) {
        const qsizetype before = server.requests().size();
        model->setConfirm(k.confirm);
        runTask(model->runConfirmed(k.confirm));
        EXPECT_FALSE(model->confirm());
        QList<PlazaHttpRequest> writes;
        for (const auto& r : server.requests().mid(before))
            if (r.method != "GET") writes.append(r);
        if (k.target.isEmpty()) {
            EXPECT_TRUE(writes.isEmpty()) << k.confirm.title().toStdString();
        } else {
            ASSERT_EQ(writes.size(), 1) << k.target.toStdString();
            EXPECT_EQ(writes[0].method, k.method);
            EXPECT_EQ(writes[0].target, k.target);
            EXPECT_EQ(QJsonDocument::fromJson(writes[0].body).object(), k.body) << k.target.toStdString();
        }
        EXPECT_TRUE(model->actionError().isEmpty()) << model->actionError().toStdString();
    }
}

// A task create refused in the service's words holds nothing; one whose reply cannot be read is
// held and the record read again at once: here the tasks show no new one, so it did not happen
// and the sheet is told it can be created again.
TEST_F(ClientRecordModel, TaskCreateIsUnclearOnlyWhenTheResultCannotBeKnown) {
    runTask(model->load());
    struct Case {
        const char* name;
        PlazaHttpResponse reply;
        bool unclear;
        const char* says;
    };
    const Case cases[] = {
        {"service refusal", PlazaHttpResponse::error(400, "Name the task."), false, "Name the task."},
        {"unreadable reply", PlazaHttpResponse::json(QJsonObject{{"nope", 1}}), true,
         "The task was not created. You can create it again."},
    };
    for (const Case& c : cases) {
        onTaskCreate = [&c](const PlazaHttpRequest&) { return c.reply; };
        const qsizetype reloads = sent("GET", kPath).size();
        try {
            runTask(model->saveTask(std::nullopt, "Call", "", ""));
            ADD_FAILURE() << c.name << ": the sheet is told";
        } catch (const PlazaAPIError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.says)) << c.name;
        }
        EXPECT_FALSE(model->uncertainTask()) << c.name;
        // An unclear create fetches the record again, so a task that was made shows up.
        EXPECT_EQ(sent("GET", kPath).size(), reloads + (c.unclear ? 1 : 0)) << c.name;
    }
    EXPECT_EQ(lastBody("POST", kPath + "/tasks"), (QJsonObject{{"name", "Call"}, {"due_date", ""}, {"assignee", ""}}));
}

// The record cannot be read right after a write whose answer was lost: the write is held. The
// hold outlives the page: the record opened again, also after the page closed while the stage
// change went out, refuses the same change and shows the notice until a read tells; its first
// load does (the stage is not the one sent), and the change may go out again.
TEST_F(ClientRecordModel, AnUnclearWriteStaysHeldWhenTheRecordIsOpenedAgain) {
    const auto readsFail = [this] {
        for (int i = 0; i < 2; ++i) server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", kPath);
    };
    for (bool closedWhileSaving : {false, true}) {
        SCOPED_TRACE(closedWhileSaving ? "closed while saving" : "closed after");
        server.clearRequests();
        server.clearFaults();
        model = make();
        runTask(model->load());
        server.loseReplies("POST", kPath + "/stage", PlazaLostReply::failedWithMessage, 1);
        if (!closedWhileSaving) readsFail();
        QCoro::Task<void> change = model->changeStage("Won");
        if (closedWhileSaving) model.reset();
        runTask(std::move(change));
        ASSERT_EQ(sent("POST", kPath + "/stage").size(), 1);
        model = make();
        EXPECT_TRUE(model->refused(PlazaClientRecordModel::Write::stage));
        EXPECT_FALSE(model->unclearNotice().isEmpty());
        runTask(model->load());
        EXPECT_FALSE(model->refused(PlazaClientRecordModel::Write::stage));
        // The read says what it found, with what the service said of the failure.
        EXPECT_EQ(model->writeNotice(),
                  "The stage was not changed. You can change it again. Plaza said: The upstream service timed out.");
        runTask(model->changeStage("Won"));
        EXPECT_EQ(sent("POST", kPath + "/stage").size(), 2);

        // A task create the same: the record opened again keeps Add task off until a read.
        server.loseReplies("POST", kPath + "/tasks", PlazaLostReply::failedWithMessage, 1);
        if (!closedWhileSaving) readsFail();
        QCoro::Task<void> task = model->saveTask(std::nullopt, "Call", "", "");
        if (closedWhileSaving) model.reset();
        EXPECT_ANY_THROW(runTask(std::move(task)));
        model = make();
        EXPECT_TRUE(model->uncertainTask());
        // A read of the tasks tells, so "I checked" does not lift it; the record read again does.
        ASSERT_TRUE(model->heldOf(PlazaClientRecordModel::Write::suggestion));
        EXPECT_FALSE(model->heldOf(PlazaClientRecordModel::Write::suggestion)->liftable);
        model->liftHeld(model->heldOf(PlazaClientRecordModel::Write::suggestion)->key);
        EXPECT_TRUE(make()->uncertainTask());
        runTask(model->load());
        EXPECT_FALSE(make()->uncertainTask());
    }
}

// "I checked" lifts only a hold no read can tell about, and only the one it is pressed for: a
// draft sent from an entry the activity's first page does not hold (nothing can tell it went)
// is lifted; the stage change beside it, which the record tells, stays, and so does a hold of
// another client.
TEST_F(ClientRecordModel, ICheckedLiftsOnlyTheUntoldHoldItIsShownFor) {
    runTask(model->load());
    const auto readsFail = [this] {
        for (int i = 0; i < 2; ++i) server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", kPath);
    };
    server.loseReplies("POST", kPath + "/stage", PlazaLostReply::unreadable, 1);
    readsFail();
    runTask(model->changeStage("Won"));
    ClientConfirm send;
    send.kind = ClientConfirm::Kind::sendDraft;
    send.messageID = "m9";
    server.loseReplies("POST", "/api/messages/m9/send", PlazaLostReply::unreadable, 1);
    readsFail();
    runTask(model->runConfirmed(send));
    PlazaWriteHolds::Hold elsewhere;
    elsewhere.write = PlazaCRMWrites::sendDraft("c2", "m7", std::nullopt);
    client.api.holds().hold(elsewhere.write.key, elsewhere);

    const QList<PlazaClientRecordModel::Held> held = model->held();
    ASSERT_EQ(held.size(), 2);
    const auto heldAs = [&](const char* stem) {
        for (const auto& h : held)
            if (h.key.endsWith(QLatin1String(stem))) return h;
        ADD_FAILURE() << stem;
        return PlazaClientRecordModel::Held{};
    };
    EXPECT_FALSE(heldAs("/stage").liftable);
    EXPECT_TRUE(heldAs("/send/m9").liftable);
    model->liftHeld(heldAs("/stage").key);
    model->liftHeld(elsewhere.write.key);
    EXPECT_EQ(model->held().size(), 2);
    EXPECT_TRUE(client.api.holds().isHeld(elsewhere.write.key));
    model->liftHeld(heldAs("/send/m9").key);
    EXPECT_FALSE(model->refused(PlazaClientRecordModel::Write::sendDraft));
    EXPECT_TRUE(model->refused(PlazaClientRecordModel::Write::stage));
    EXPECT_TRUE(client.api.holds().isHeld(elsewhere.write.key));
    runTask(model->runConfirmed(send));
    runTask(model->changeStage("Won"));
    EXPECT_EQ(sent("POST", "/api/messages/m9/send").size(), 2);
    EXPECT_EQ(sent("POST", kPath + "/stage").size(), 1);
}

// A stage change, a follow-up date and an archive whose answer is lost (a dropped connection, a
// gateway failure, an unreadable 2xx, a 503 with the service's message): the record is read again
// at once and the page says what it found. This service stored none of them, so each may go out
// again; an archive the service did make closes the page once the read finds the record gone.
TEST_F(ClientRecordModel, UnclearWritesReloadAndSayWhatTheReadFound) {
    const struct {
        PlazaLostReply how;
        const char* name;
    } forms[] = {{PlazaLostReply::drop, "drop"},
                 {PlazaLostReply::badGateway, "502"},
                 {PlazaLostReply::unreadable, "unreadable"},
                 {PlazaLostReply::failedWithMessage, "503 with a message"}};
    PlazaSalesRecordActions actions;
    actions.id = "bi-1";
    actions.version = 3;
    actions.follow_up = PlazaSalesRecordActions::FollowUp{"follow_up", "Follow-up", std::nullopt};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        removed = false;
        archiveRemoves = false;
        archived = 0;
        model = make();
        runTask(model->load());
        server.clearRequests();

        server.loseReplies("POST", kPath + "/stage", form.how, 1);
        runTask(model->changeStage("Won"));
        // (with the service's words after a 503 that carried them)
        EXPECT_TRUE(model->writeNotice().startsWith("The stage was not changed. You can change it again."))
            << model->writeNotice().toStdString();
        EXPECT_TRUE(model->actionError().isEmpty());
        EXPECT_FALSE(model->refused(PlazaClientRecordModel::Write::stage));
        EXPECT_EQ(sent("GET", kPath).size(), 1);  // read again
        runTask(model->changeStage("Won"));
        EXPECT_EQ(sent("POST", kPath + "/stage").size(), 2);

        server.loseReplies("PATCH", "/api/items/bi-1", form.how, 1);
        try {
            runTask(model->saveFollowUp(actions, "2025-05-01"));
            ADD_FAILURE() << "the sheet is told";
        } catch (const PlazaAPIError& e) {
            EXPECT_TRUE(e.message().startsWith("The follow-up date was not set. You can set it again.")) << e.message().toStdString();
        }

        // The archive did not take: the page stays.
        ClientConfirm archive;
        archive.kind = ClientConfirm::Kind::archive;
        archive.version = 7;
        server.loseReplies("POST", "/api/items/archive", form.how, 1);
        runTask(model->runConfirmed(archive));
        EXPECT_EQ(archived, 0);
        EXPECT_TRUE(model->writeNotice().startsWith("The client was not archived. You can archive it again."))
            << model->writeNotice().toStdString();
        // This archive happens: the read finds the record gone.
        archiveRemoves = true;
        server.loseReplies("POST", "/api/items/archive", form.how, 1);
        runTask(model->runConfirmed(archive));
        EXPECT_EQ(sent("POST", "/api/items/archive").size(), 2);
        EXPECT_EQ(archived, 1);
        EXPECT_FALSE(model->saving());
    }
}

// Another write of the page (a stage change, a task marked done, a contact removed) reads the
// record again: a deal value typed and not saved stays in the form, still to be saved.
TEST_F(ClientRecordModel, AnotherWriteKeepsATypedDealValue) {
    runTask(model->load());
    const DealForm shown = model->dealForm();
    DealForm typed = shown;
    typed.dealValue = QStringLiteral("5000");
    model->setDealForm(typed);
    runTask(model->changeStage("Won"));
    EXPECT_EQ(model->dealForm().dealValue, QStringLiteral("5000"));
    EXPECT_EQ(model->dealForm().nextActionDate, shown.nextActionDate);
    runTask(model->load());
    EXPECT_EQ(model->dealForm().dealValue, QStringLiteral("5000"));
    EXPECT_EQ(model->dealChanges().value("value").toString(), QStringLiteral("5000"));
}

// A deal save: the fields it sent follow the record as the service stores them ("vip,  west"
// comes back as the tags "vip, west"), a field typed while it ran stays as typed.
TEST_F(ClientRecordModel, ADealSaveKeepsOnlyWhatWasTypedWhileItRan) {
    runTask(model->load());
    server.delayReplies("PATCH", kPath, 300);
    DealForm form = model->dealForm();
    form.tagsInput = "vip,  west";
    model->setDealForm(form);
    // Typed once the save has reached the service, while its answer is on the way.
    QTimer typing;
    typing.setInterval(5);
    QObject::connect(&typing, &QTimer::timeout, model.get(), [this, &typing] {
        for (const PlazaHttpRequest& r : server.requests()) {
            if (r.method != "PATCH") continue;
            typing.stop();
            DealForm typed = model->dealForm();
            typed.nextAction = "Call Monday";
            model->setDealForm(typed);
            break;
        }
    });
    typing.start();
    storedTags = QJsonArray{"vip", "west"};  // what the save stores
    runTask(model->saveDeal());
    EXPECT_EQ(lastBody("PATCH", kPath).value("tags"), (QJsonArray{"vip", "west"}));
    EXPECT_EQ(model->dealForm().tagsInput, "vip, west");
    EXPECT_EQ(model->dealForm().nextAction, "Call Monday");
    EXPECT_EQ(model->dealChanges(), (QJsonObject{{"next_action", "Call Monday"}}));
}

// An archive whose answer is lost counts as done only when the record read again is said to be
// gone; a refusal of that read in other words (not allowed, too many requests) settles nothing.
TEST_F(ClientRecordModel, AnUnclearArchiveIsDoneOnlyWhenTheRecordIsGone) {
    for (const int status : {403, 429}) {
        SCOPED_TRACE(status);
        removed = false;
        archiveRemoves = true;
        archived = 0;
        model = make();
        runTask(model->load());
        ClientConfirm archive;
        archive.kind = ClientConfirm::Kind::archive;
        archive.version = 7;
        server.loseReplies("POST", "/api/items/archive", PlazaLostReply::failedWithMessage, 1);
        server.pushFault(PlazaHttpResponse::error(status, "Not now."), "GET", kPath);
        runTask(model->runConfirmed(archive));
        EXPECT_EQ(archived, 0);
        EXPECT_TRUE(model->refused(PlazaClientRecordModel::Write::archive));
    }
}

// Every other write of the page and of its sheets whose answer is lost while the record cannot be
// read again to tell: one write reaches the service however often it is pressed, the page says
// what to check, and the same write goes out again once a read has told (or, where none can,
// the user has checked). A sheet's save tells the sheet.
TEST_F(ClientRecordModel, EveryUnclearWriteIsSentOnceUntilChecked) {
    QTemporaryDir dir;
    const QString path = dir.filePath("brief.txt");
    PlazaRIR360Profile::Task task;
    task.id = "t1";
    task.version = 4;
    PlazaRIR360Profile::File file;
    file.id = "f1";
    file.name = "brief.txt";
    PlazaCRMContact contact;
    contact.id = "p/1";
    contact.name = "Ada";
    const auto confirm = [](ClientConfirm c) { return c; };
    ClientConfirm removeFile;
    removeFile.kind = ClientConfirm::Kind::deleteFile;
    removeFile.file = file;
    ClientConfirm removeContact;
    removeContact.kind = ClientConfirm::Kind::removeContact;
    removeContact.contact = contact;
    ClientConfirm send;
    send.kind = ClientConfirm::Kind::sendDraft;
    struct Case {
        const char* name;
        QByteArray method;
        QByteArray path;
        std::function<QCoro::Task<void>()> act;
        const char* says;
    };
    PlazaClientRecordModel* m = nullptr;
    int round = 0;
    for (PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable,
                               PlazaLostReply::failedWithMessage}) {
        // A message sent and a file attached are never sent again once they went through: each
        // round sends another draft and another file.
        ++round;
        send.messageID = QStringLiteral("m%1").arg(round);
        const QByteArray sendPath = "/api/messages/m" + QByteArray::number(round) + "/send";
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("brief") + QByteArray(round, '!'));
        }
        const Case cases[] = {
            {"deal", "PATCH", kPath, [&] {
                 DealForm f = m->dealForm();
                 f.dealValue = "5000";
                 m->setDealForm(f);
                 return m->saveDeal();
             }, "The change may have been saved"},
            {"task status", "PATCH", "/api/rir360/tasks/t1", [&] { return m->setTaskStatus(task, "Done"); },
             "The task change may have been saved"},
            {"attach", "POST", "/api/items/c%2F1%3Fx%25/files", [&] { return m->attachFile(path); },
             "The upload of \u201Cbrief.txt\u201D may have gone through"},
            {"remove file", "DELETE", "/api/files/f1", [&] { return m->runConfirmed(confirm(removeFile)); },
             "The file may have been removed"},
            {"remove contact", "DELETE", "/api/rir360/contacts/p%2F1", [&] { return m->runConfirmed(confirm(removeContact)); },
             "The contact may have been removed"},
            {"send draft", "POST", sendPath, [&] { return m->runConfirmed(confirm(send)); }, "The draft may have been sent"},
            {"note (sheet)", "POST", kPath + "/notes", [&] { return m->saveCompose(ComposeKind::note, {}, ComposeForm{{}, "Hi", {}, {}, {}}); },
             "The note may have been saved"},
            {"contact (sheet)", "POST", kPath + "/contacts", [&] { return m->saveContact(std::nullopt, "Bo", "", "bo@x.example", "", false); },
             "The contact may have been saved"},
            {"reminder (sheet)", "POST", "/api/work-plan/reminders", [&] { return m->saveReminder("Call back", "2025-05-02"); },
             "The reminder may have been added"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            model = make();
            m = model.get();
            runTask(model->load());
            server.clearRequests();
            server.loseReplies(c.method, c.path, how, 1);
            // Nor can the record be read again to tell.
            for (int i = 0; i < 2; ++i) server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", kPath);
            int refusedSignals = 0;
            QObject::connect(model.get(), &PlazaClientRecordModel::unclearRefused, [&] { ++refusedSignals; });
            for (int press = 0; press < 2; ++press) {
                try {
                    runTask(c.act());
                } catch (const PlazaAPIError& e) {
                    EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.says))) << e.message().toStdString();
                }
            }
            EXPECT_EQ(sent(c.method, c.path).size(), 1);
            EXPECT_TRUE(model->unclearNotice().startsWith(QString::fromUtf8(c.says))) << model->unclearNotice().toStdString();
            // A page action pressed again points at the notice; a sheet shows the message itself.
            EXPECT_EQ(refusedSignals, QByteArray(c.name).endsWith("(sheet)") ? 0 : 1);
            EXPECT_FALSE(model->saving());
            // A write no read can tell about the user lifts once they have looked; the others a
            // read of the record settles ("I checked" leaves them).
            ASSERT_EQ(model->held().size(), 1);
            const PlazaClientRecordModel::Held held = model->held().first();
            model->liftHeld(held.key);
            EXPECT_EQ(model->held().isEmpty(), held.liftable);
            if (!held.liftable) runTask(model->load());
            EXPECT_TRUE(model->held().isEmpty());
            try {
                runTask(c.act());
            } catch (...) {
            }
            EXPECT_EQ(sent(c.method, c.path).size(), 2);
        }
    }
}

// A write the service answered is done, whatever follows it: when telling the boards of the
// change fails, the stage change and the details saved from the sheet are neither held nor
// reported failed, and the sheet closes as after any success.
TEST_F(ClientRecordModel, AFailureAfterADoneWriteIsNotTheWrites) {
    runTask(model->load());
    onChangedFails = true;
    const int before = changed;
    runTask(model->changeStage("Won"));
    EXPECT_GT(changed, before) << "the boards were told";
    EXPECT_FALSE(model->refused(PlazaClientRecordModel::Write::stage));
    EXPECT_TRUE(model->unclearNotice().isEmpty()) << model->unclearNotice().toStdString();
    EXPECT_TRUE(model->actionError().isEmpty()) << model->actionError().toStdString();
    EXPECT_FALSE(model->saving());
    EXPECT_NO_THROW(runTask(model->saveCustomField(std::nullopt, "Region", "West")));
    EXPECT_FALSE(model->refused(PlazaClientRecordModel::Write::custom));
    EXPECT_EQ(sent("POST", kPath + "/stage").size(), 1);
}

// A note saved while the activity is filtered to calls, its answer lost before the service made
// it: an older note with the same words, which the filtered page does not show, is not the note.
// The whole activity read again says the note was not saved, and it may be saved again.
TEST_F(ClientRecordModel, ATwinOfAnotherKindHiddenByTheFilterIsNotTheWrite) {
    onTimeline = [](const PlazaHttpRequest& r) {
        const bool calls = r.queryValue("kind") == "call";
        const QJsonObject e{{"id", calls ? "ev-call" : "ev-old"}, {"kind", calls ? "call" : "note"},
                            {"at", "2025-03-01T10:00:00Z"}, {"title", calls ? "Call" : "Note"},
                            {"body", calls ? "Booked." : "Hi"}, {"actor", ""}};
        return PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray{e}}, {"more", false}});
    };
    runTask(model->load());
    model->setTimelineKind("call");
    ASSERT_TRUE(waitUntil([&] { return model->timeline() && model->timeline()->events.value(0).id == "ev-call"; }));
    server.pushFault(PlazaHttpResponse::error(503, "Busy."), "POST", kPath + "/notes");
    EXPECT_ANY_THROW(runTask(model->saveCompose(ComposeKind::note, {}, ComposeForm{{}, "Hi", {}, {}, {}})));
    ASSERT_TRUE(model->refused(PlazaClientRecordModel::Write::note));
    model->setTimelineKind("");
    ASSERT_TRUE(waitUntil([&] { return !model->refused(PlazaClientRecordModel::Write::note); })) << model->writeNotice().toStdString();
    EXPECT_EQ(model->writeNotice(), "The note was not saved. You can save it again. Plaza said: Busy.");
    runTask(model->saveCompose(ComposeKind::note, {}, ComposeForm{{}, "Hi", {}, {}, {}}));
    EXPECT_EQ(sent("POST", kPath + "/notes").size(), 2);  // the one the gateway refused, and this
}

TEST_F(ClientRecordModel, RepliesForAnotherClientAndOldFiltersAreDropped) {
    runTask(model->load());
    const QString shownName = model->profile()->client.name;
    profileID = "someone-else";
    runTask(model->reload());
    EXPECT_EQ(model->profile()->client.id, kID);
    EXPECT_EQ(model->profile()->client.name, shownName);
    EXPECT_EQ(changed, 0);
    profileID = kID;

    // The filter moves on while the "note" page is on its way: only the "call" page is kept.
    model->setTimelineKind("note");
    model->setTimelineKind("call");
    ASSERT_TRUE(waitUntil([&] { return sent("GET", kPath + "/timeline").size() >= 3; }));
    ASSERT_TRUE(waitUntil([&] { return model->timeline()->events.value(0).title == "call"; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(model->timeline()->events.value(0).title, "call");

    // An earlier page joins behind the loaded events with the same filter and the cursor.
    runTask(model->loadEarlierTimeline());
    EXPECT_EQ(sent("GET", kPath + "/timeline").last().target.toStdString(),
              (kPath + "/timeline?limit=60&kind=call&before=2025-03-01T10:00:00Z&before_id=e-call").toStdString());
}

TEST_F(ClientRecordModel, PageActionsRunOneAtATimeAndAFailureReloads) {
    runTask(model->load());
    bool release = false;
    // A slow first action: a second one started meanwhile does nothing.
    auto slow = model->run([&release]() -> QCoro::Task<void> {
        while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    });
    EXPECT_TRUE(model->saving());
    runTask(model->run([]() -> QCoro::Task<void> {
        throw PlazaAPIError::server("should not run");
        co_return;
    }));
    EXPECT_TRUE(model->actionError().isEmpty());
    release = true;
    runTask(std::move(slow));
    EXPECT_FALSE(model->saving());

    const qsizetype reloads = sent("GET", kPath).size();
    runTask(model->run([]() -> QCoro::Task<void> {
        throw PlazaAPIError::server("Refused.");
        co_return;
    }));
    EXPECT_EQ(model->actionError(), "Refused.");
    EXPECT_EQ(sent("GET", kPath).size(), reloads + 1);

    runTask(model->run([]() -> QCoro::Task<void> {
        throw PlazaAPIError::signedOut();
        co_return;
    }));
    EXPECT_EQ(signedOut, 1);
    EXPECT_EQ(model->actionError(), "Refused.");  // a lost session leaves the text alone
}

TEST_F(ClientRecordModel, AFileIsMeasuredBeforeItIsRead) {
    runTask(model->load());
    QTemporaryDir dir;
    struct Case {
        const char* name;
        qint64 size;
        bool sent;
    };
    const Case cases[] = {{"empty.bin", 0, false}, {"huge.bin", 5242881, false}, {"limit.bin", 5242880, true}};
    for (const Case& c : cases) {
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.size));
        f.close();
        runTask(model->attachFile(f.fileName()));
        const QByteArray filesPath = QByteArray("/api/items/c%2F1%3Fx%25/files");
        EXPECT_EQ(sent("POST", filesPath).size() > 0 && lastBody("POST", filesPath).value("name") == c.name, c.sent)
            << c.name;
        EXPECT_EQ(model->actionError().isEmpty(), c.sent) << c.name;
    }
    EXPECT_EQ(model->actionError(), QString());
}

}  // namespace

namespace {

// File sizes read in the decimal units the rest of the client uses, to one decimal.
TEST(ClientRecordRules, FileSizesInDecimalUnits) {
    const struct {
        qint64 bytes;
        const char* shown;
    } cases[] = {{2'400'000, "2.4 MB"}, {999, "999 bytes"}, {1'500, "1.5 kB"}};
    for (const auto& c : cases) {
        PlazaRIR360Profile::File file;
        file.size = c.bytes;
        EXPECT_EQ(PlazaClientRecord::fileDetailLine(file), QString::fromUtf8(c.shown));
    }
}

}  // namespace

// A deal value goes out as typed ("1,000", "$1,200") and the service keeps it as a number: the
// save's answer and every later read of the record decode, and the card shows the new value. A
// value that is no number is refused with the service's reason.
TEST(ClientRecordDealValue, ATypedValueIsKeptAsANumberAndReadBack) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    PlazaClientRecordModel::Inputs in;
    in.clientID = QStringLiteral("c-1001");
    PlazaClientRecordModel model(client.api, in);
    runTask(model.load());
    ASSERT_TRUE(model.profile());
    const struct {
        const char* typed;
        double stored;
    } cases[] = {{"1,000", 1000}, {"1200", 1200}, {"$12,500.50", 12500.5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        DealForm form = model.dealForm();
        form.dealValue = QString::fromUtf8(k.typed);
        model.setDealForm(form);
        runTask(model.saveDeal());
        EXPECT_EQ(model.actionError(), "");
        EXPECT_TRUE(model.held().isEmpty());
        ASSERT_TRUE(model.profile());
        EXPECT_EQ(model.profile()->deal.value, std::optional<double>(k.stored));
        runTask(model.reload());
        EXPECT_EQ(model.actionError(), "");
        EXPECT_EQ(model.profile()->deal.value, std::optional<double>(k.stored));
    }
    try {
        runTask(rir360Update(client.api, "c-1001", QJsonObject{{"value", "abc"}}));
        ADD_FAILURE() << "a word is no deal value";
    } catch (const PlazaAPIError& e) {
        EXPECT_EQ(e.status(), 400);
        EXPECT_EQ(e.message(), "Enter the deal value as a number of dollars.");
    }
    runTask(model.reload());
    EXPECT_EQ(model.profile()->deal.value, std::optional<double>(12500.5));
}

// A save whose answer cannot be read is held, and its notice says to check the record; the read
// after it failing as well adds no second message beside that notice.
TEST_F(ClientRecordModel, AnUnreadableSaveAndAFailingReadGiveOneMessage) {
    runTask(model->load());
    DealForm form = model->dealForm();
    form.nextAction = "Call Monday";
    model->setDealForm(form);
    server.loseReplies("PATCH", kPath, PlazaLostReply::unreadable, 1);
    server.pushFault(PlazaHttpResponse::raw(200, "application/json", "{\"client\": "), "GET", kPath);
    runTask(model->saveDeal());
    EXPECT_FALSE(model->held().isEmpty()) << "the change may have been saved";
    EXPECT_EQ(model->actionError(), "") << "one failure, one message";
}

// A deal value that is refused says what is wrong with it: a word asks for digits, a number out
// of range for the range.
TEST(ClientRecordRules, ARefusedDealValueSaysWhatIsWanted) {
    const struct {
        const char* typed;
        std::optional<QString> problem;
    } cases[] = {
        {"abc", QStringLiteral("Enter the value in digits, such as 12,500.")},
        {"12x", QStringLiteral("Enter the value in digits, such as 12,500.")},
        {"1 000", QStringLiteral("Enter the value in digits, such as 12,500.")},
        {"-5", QStringLiteral("Enter a value between $0 and $10,000,000.")},
        {"10000000.01", QStringLiteral("Enter a value between $0 and $10,000,000.")},
        {"$12,500", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& k : cases) {
        DealForm form;
        form.dealValue = QString::fromUtf8(k.typed);
        EXPECT_EQ(dealProblem(form), k.problem) << k.typed;
    }
}
