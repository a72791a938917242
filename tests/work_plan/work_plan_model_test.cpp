// The work plan page's model against the sandbox: the viewer's tabs and hand-offs, stale replies
// dropped (plan, team snapshot, lead page, card), the dialer's call id and outcome rules, the
// live call going only to the lead the confirmation named, writes whose answer was lost (held
// on the client, settled by a later read), saves that clear only what they sent, and how
// service times are shown.
#include "work_plan/work_plan_model.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>

namespace {

// One page's model over the sandbox.
struct Page {
    PlazaTestClient c;
    PlazaLoopbackServer& server = c.server;
    int signedOut = 0;
    QStringList handedOff;
    std::unique_ptr<PlazaWorkPlanModel> model;

    void start(const QString& user = QStringLiteral("u-1")) {
        c.signInSandbox(user);
        reopen(user);
    }
    // The page closed and opened again on the same client: a fresh model.
    void reopen(const QString& user = QStringLiteral("u-1")) {
        model.reset();
        PlazaWorkPlanModel::Handoffs handoffs{[this] { handedOff << "chat"; }, [this] { handedOff << "support"; },
                                              [this] { handedOff << "posts"; }, [this] { handedOff << "scan"; }};
        model = std::make_unique<PlazaWorkPlanModel>(
            c.api, handoffs, [this] { ++signedOut; },
            QDateTime(QDate(2026, 3, 2), QTime(9, 0, 30), QTimeZone::systemTimeZone()), user);
    }
    PlazaWorkPlanModel::CallTarget card() const { return *model->callTarget(); }
    int pages() const {
        int n = 0;
        for (const PlazaHttpRequest& r : server.requests()) n += r.method == "GET" && r.path == "/api/sales/leads";
        return n;
    }
    int count(const QByteArray& method, const QByteArray& pathPrefix) const {
        int n = 0;
        for (const PlazaHttpRequest& r : server.requests()) n += r.method == method && r.path.startsWith(pathPrefix);
        return n;
    }
    void settle(int ms = 50) { waitUntil([] { return false; }, ms); }
    // The dialer opened on its first page with the first lead's card.
    void openDialer() {
        model->setTab("Dialer");
        ASSERT_TRUE(waitUntil([&] { return model->leadDetail().has_value(); }));
    }
    static PlazaHttpResponse delayed(const QJsonObject& body, int ms) {
        PlazaHttpResponse r = PlazaHttpResponse::json(body);
        r.delayMs = ms;
        return r;
    }
};

class WorkPlanModel : public ::testing::Test, public Page {};

TEST_F(WorkPlanModel, ViewerTabsAndHandOffs) {
    start("u-1");
    runTask(model->loadViewer());
    ASSERT_TRUE(model->viewer());
    EXPECT_EQ(model->tab(), "Follow up");
    ASSERT_TRUE(waitUntil([&] { return model->plan().has_value(); }));
    EXPECT_EQ(model->viewer()->more, (QList<QString>{"Approve posts", "Company suggestions"}));

    // A hand-off calls its action and loads nothing; picking the same tab again loads nothing.
    const int before = server.requestCount();
    model->setTab("Approve posts");
    model->setTab("Chat");
    model->setTab("Chat");
    EXPECT_EQ(handedOff, (QStringList{"posts", "chat"}));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_EQ(model->headerTitle(), "Chat");

    // A member gets the service's three tabs.
    Page member;
    member.start("u-3");
    runTask(member.model->loadViewer());
    EXPECT_EQ(member.model->viewer()->tabs, (QList<QString>{"Follow up", "Call listening", "Dialer"}));
}

// The service lists each bucket in order of its due time (a day alone from its start); the
// page shows them as listed, for the user's own plan and a teammate's.
TEST_F(WorkPlanModel, EachBucketInOrderOfItsDueTime) {
    start();
    model->setTab("Follow up");
    const auto when = [](const QString& due) {
        const QDateTime at = QDateTime::fromString(due, Qt::ISODate);
        return at.isValid() ? at.toUTC() : QDateTime(QDate::fromString(due.left(10), Qt::ISODate), QTime(0, 0), QTimeZone::utc());
    };
    for (const char* person : {"", "u-2"}) {
        SCOPED_TRACE(person);
        model->setPerson(person);
        ASSERT_TRUE(waitUntil([&] { return model->plan() && (!*person || model->plan()->person.id == person); }));
        int listed = 0;
        for (const QList<PlazaWorkEntry>* bucket :
             {&model->plan()->overdue, &model->plan()->today, &model->plan()->week, &model->plan()->upcoming}) {
            for (int i = 1; i < bucket->size(); ++i)
                EXPECT_LE(when(bucket->at(i - 1).due), when(bucket->at(i).due))
                    << bucket->at(i - 1).title.toStdString() << " before " << bucket->at(i).title.toStdString();
            listed += bucket->size();
        }
        EXPECT_GE(listed, 3);
    }
}

TEST_F(WorkPlanModel, ThePlanOfAPersonNoLongerChosenIsDropped) {
    start();
    model->setTab("Follow up");
    ASSERT_TRUE(waitUntil([&] { return model->plan().has_value(); }));
    // Tobias's plan is slow; Sofia is chosen before it arrives.
    server.pushFault(delayed(QJsonObject{{"person", QJsonObject{{"id", "u-2"}, {"name", "Tobias Lindqvist"}}},
                                         {"date", "2026-03-02"}, {"overdue", QJsonArray()}, {"today", QJsonArray()},
                                         {"week", QJsonArray()}, {"upcoming", QJsonArray()}},
                             300));
    model->setPerson("u-2");
    model->setPerson("u-5");
    ASSERT_TRUE(waitUntil([&] { return model->plan() && model->plan()->person.id == "u-5"; }));
    settle(450);
    EXPECT_EQ(model->plan()->person.id, "u-5") << "the slow reply for Tobias does not replace Sofia's plan";
    EXPECT_TRUE(model->error().isEmpty());
}

TEST_F(WorkPlanModel, TeamFirstReplyNamesTheTeammateWithoutASecondRequest) {
    start();
    model->setTab("Team");
    ASSERT_TRUE(waitUntil([&] { return model->team().has_value(); }));
    settle();
    EXPECT_EQ(model->teamPerson(), "u-1") << "the snapshot asked without a person names the first teammate";
    EXPECT_EQ(count("GET", "/api/team-plan/team"), 1);

    // "Done" on a row of the Team tab reloads that tab too, so the row leaves it.
    model->setTeamPerson("u-2");
    ASSERT_TRUE(waitUntil([&] { return model->team() && model->team()->person && model->team()->person->id == "u-2"; }));
    PlazaWorkEntry done;
    for (const PlazaWorkEntry& e : model->team()->plan->overdue + model->team()->plan->today + model->team()->plan->week)
        if (e.can_complete.value_or(false) || e.kind == "reminder") done = e;
    ASSERT_FALSE(done.id.isEmpty());
    runTask(model->complete(done));
    EXPECT_TRUE(model->error().isEmpty()) << model->error().toStdString();
    for (const PlazaWorkEntry& e : model->team()->plan->overdue + model->team()->plan->today + model->team()->plan->week)
        EXPECT_NE(e.id, done.id);
}

TEST_F(WorkPlanModel, DialerCallIdBelongsToItsLead) {
    start();
    openDialer();
    ASSERT_GE(model->leads()->leads.size(), 3);
    EXPECT_EQ(model->leadList(), "queue");
    const QString first = model->leadDetail()->id;
    runTask(model->startCall(card()));
    EXPECT_EQ(model->error(), PlazaWorkPlanModel::callStartedNotice());
    ASSERT_TRUE(model->lastCallID());
    const QString callID = *model->lastCallID();

    // Another lead's outcome goes without the call's id.
    QString other;
    for (const PlazaSalesLead& l : model->leads()->leads)
        if (l.id != first && other.isEmpty()) other = l.id;
    model->setSelectedLeadID(other);
    ASSERT_TRUE(waitUntil([&] { return model->leadDetail() && model->leadDetail()->id == other; }));
    EXPECT_FALSE(model->lastCallID());
    model->setOutcome("voicemail");
    runTask(model->saveOutcome());
    QJsonObject sent = server.requests().at(server.requests().size() - 2).json();
    EXPECT_FALSE(sent.contains("call_id")) << QJsonDocument(sent).toJson().toStdString();

    // Back on the called lead, its outcome carries the id, once.
    model->setSelectedLeadID(first);
    ASSERT_TRUE(waitUntil([&] { return model->leadDetail() && model->leadDetail()->id == first; }));
    model->setOutcome("callback");
    model->setCallbackDate(QDateTime(QDate(2026, 3, 4), QTime(15, 0), QTimeZone("Europe/Oslo")));
    runTask(model->saveOutcome());
    QJsonObject outcome;
    for (const PlazaHttpRequest& r : server.requests())
        if (r.method == "POST" && r.path.endsWith("/outcome")) outcome = r.json();
    EXPECT_EQ(outcome.value("call_id").toString(), callID);
    EXPECT_EQ(outcome.value("callback_at").toString(), "2026-03-04T14:00:00Z");
    EXPECT_FALSE(model->lastCallID());
}

TEST_F(WorkPlanModel, DialerMovesOnAndKeepsCardsWithTheirRows) {
    start();
    openDialer();
    const QString first = model->leadDetail()->id;
    // An appointment takes the lead off the queue: the dialer opens the next lead by itself.
    model->setOutcome("appointment_set");
    runTask(model->saveOutcome());
    ASSERT_TRUE(waitUntil([&] { return model->leadDetail() && model->leadDetail()->id != first; }));
    for (const PlazaSalesLead& l : model->leads()->leads) EXPECT_NE(l.id, first);

    // A failed card load leaves no other lead's card under the new selection.
    const QString shown = model->leadDetail()->id;
    const QString next = model->leads()->leads.at(1).id;
    server.pushFault(PlazaHttpResponse::error(500, "Lead store unavailable."));
    model->setSelectedLeadID(next);
    ASSERT_TRUE(waitUntil([&] { return !model->error().isEmpty(); }));
    EXPECT_FALSE(model->leadDetail()) << "the card of " << shown.toStdString() << " stayed under " << next.toStdString();
    // Refresh loads the missing card again.
    runTask(model->loadTab());
    EXPECT_TRUE(model->leadDetail() && model->leadDetail()->id == next);

    // An outcome reply for a lead no longer selected does not replace the card.
    const QString third = model->leads()->leads.at(2).id;
    PlazaSalesLeadDetail stale = *model->leadDetail();
    stale.name = "Stale card";
    QJsonObject lead{{"id", stale.id}, {"name", stale.name}, {"phones", QJsonArray()}, {"phone", stale.phone},
                     {"email", ""}, {"website", ""}, {"contact", ""}, {"city", ""}, {"state", ""}, {"status", ""},
                     {"details", ""}, {"can_edit", true}};
    server.pushFault(delayed(QJsonObject{{"id", "out-1"}, {"lead", lead}}, 300));
    model->setOutcome("no_answer");
    QCoro::Task<void> saving = model->saveOutcome();
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/api/sales/leads/" + stale.id.toUtf8() + "/outcome") == 1; }));
    model->setSelectedLeadID(third);
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }, 3000));
    EXPECT_EQ(model->selectedLeadID(), third);
    ASSERT_TRUE(model->leadDetail());
    EXPECT_EQ(model->leadDetail()->id, third);
}

TEST_F(WorkPlanModel, LeadListsSearchAndPaging) {
    start();
    openDialer();
    EXPECT_GT(model->leads()->callbacks_due, 0);
    model->setLeadList("new");
    ASSERT_TRUE(waitUntil([&] { return model->leads() && model->leads()->total < 72 && model->leads()->total > 0; }))
        << model->leads()->total << " " << model->error().toStdString();
    // Typing loads nothing; Return loads offset 0 of the current list.
    const int before = pages();
    model->setLeadSearch("zzz-nothing");
    settle();
    EXPECT_EQ(pages(), before);
    model->submitLeadSearch();
    ASSERT_TRUE(waitUntil([&] { return model->leads()->leads.isEmpty(); }));
    EXPECT_FALSE(model->selectedLeadID());
    EXPECT_FALSE(model->leadDetail());

    // A page of an older list arriving late is dropped.
    model->setLeadSearch("");
    server.pushFault(delayed(QJsonObject{{"leads", QJsonArray()}, {"total", 0}, {"offset", 0}, {"callbacks_due", 0}}, 300));
    model->setLeadList("callbacks");
    model->setLeadList("all");
    settle(500);
    EXPECT_EQ(model->leads()->total, 72);
    EXPECT_TRUE(model->hasPager());
    model->nextLeads();
    ASSERT_TRUE(waitUntil([&] { return model->leads()->offset == 50; }));
    EXPECT_FALSE(model->canGoOn());
}

// A write whose result is unclear (cut off, a 502, an unreadable 200, a 503 that carries the
// service's message) is held: the sandbox records it once however often the user presses, the
// page says what to check, typed text stays, and the hold outlives the page. The service's
// refusal may be retried.
TEST_F(WorkPlanModel, WritesThatMayHaveHappenedAreHeld) {
    struct Case {
        const char* name;
        PlazaLostReply how;
    };
    for (const Case& k : {Case{"cut off", PlazaLostReply::drop}, Case{"502", PlazaLostReply::badGateway},
                          Case{"unreadable", PlazaLostReply::unreadable},
                          Case{"503 with a message", PlazaLostReply::failedWithMessage}}) {
        SCOPED_TRACE(k.name);
        Page t;
        t.start();
        t.openDialer();
        const PlazaWorkPlanModel::CallTarget lead = t.card();
        const QByteArray leadPath = "/api/sales/leads/" + lead.id.toUtf8();

        // The live call.
        t.server.loseReplies("POST", leadPath + "/call", k.how, 1);
        runTask(t.model->startCall(lead));
        runTask(t.model->startCall(lead));
        EXPECT_EQ(t.count("POST", leadPath + "/call"), 1) << "the call is not started a second time";
        ASSERT_EQ(t.model->unclearNotices().size(), 1);
        EXPECT_TRUE(t.model->unclearNotices().first().contains("may have started"));
        EXPECT_FALSE(t.model->canStartCall());
        EXPECT_TRUE(t.model->error().isEmpty()) << "a 5xx message is not shown as a refusal";

        // Save outcome.
        t.model->setOutcome("voicemail");
        t.model->setOutcomeNotes("Left a message");
        t.server.loseReplies("POST", leadPath + "/outcome", k.how, 1);
        runTask(t.model->saveOutcome());
        runTask(t.model->saveOutcome());
        EXPECT_EQ(t.count("POST", leadPath + "/outcome"), 1) << "the outcome is not recorded a second time";
        EXPECT_FALSE(t.model->canSaveOutcome());
        EXPECT_EQ(t.model->outcomeNotes(), "Left a message") << "the notes stay for the user to check";

        // Company task create: the sheet closes, the title stays.
        t.model->setTab("Our tasks");
        ASSERT_TRUE(waitUntil([&] { return t.model->tasks().has_value(); }));
        t.model->setShowTask(true);
        t.model->setTitle("Book the venue");
        t.server.loseReplies("POST", "/api/team-plan/tasks", k.how, 1);
        runTask(t.model->createTask());
        runTask(t.model->createTask());
        EXPECT_EQ(t.count("POST", "/api/team-plan/tasks"), 1) << "the task is not created a second time";
        EXPECT_FALSE(t.model->canCreateTask());
        EXPECT_FALSE(t.model->showTask());
        EXPECT_EQ(t.model->title(), "Book the venue");

        // A task's status.
        const PlazaAdminTask task = t.model->tasks()->tasks.first();
        t.server.loseReplies("PATCH", "/api/team-plan/tasks/", k.how, 1);
        runTask(t.model->changeTask(task, "Done"));
        runTask(t.model->changeTask(task, "Done"));
        EXPECT_EQ(t.count("PATCH", "/api/team-plan/tasks/"), 1);
        EXPECT_FALSE(t.model->canChangeTask(task));

        // Reminder create and Done on a follow-up.
        t.model->setTab("Follow up");
        ASSERT_TRUE(waitUntil([&] { return t.model->plan().has_value(); }));
        t.server.loseReplies("POST", "/api/work-plan/reminders", k.how, 1);
        t.model->setTitle("Call the printer");
        runTask(t.model->createReminder());
        runTask(t.model->createReminder());
        EXPECT_EQ(t.count("POST", "/api/work-plan/reminders"), 1);
        EXPECT_FALSE(t.model->canCreateReminder());
        PlazaWorkEntry done;
        for (const PlazaWorkEntry& e : t.model->plan()->overdue + t.model->plan()->today + t.model->plan()->week)
            if (e.kind == "reminder" && e.reminder_id && done.id.isEmpty()) done = e;
        ASSERT_FALSE(done.id.isEmpty());
        t.server.loseReplies("PATCH", "/api/work-plan/reminders/", k.how, 1);
        runTask(t.model->complete(done));
        runTask(t.model->complete(done));
        EXPECT_EQ(t.count("PATCH", "/api/work-plan/reminders/"), 1);
        EXPECT_FALSE(t.model->canComplete(done, t.model->plan()->person.id));

        // Coach note on a call.
        t.model->setTab("Call listening");
        ASSERT_TRUE(waitUntil([&] { return t.model->calls().has_value(); }));
        const PlazaCall call = t.model->calls()->calls.first();
        t.model->setSelectedCall(call.id);
        t.model->setNote("  Slow down on pricing  ");
        t.server.loseReplies("POST", "/api/team-plan/calls/", k.how, 1);
        runTask(t.model->addNote(call));
        runTask(t.model->addNote(call));
        EXPECT_EQ(t.count("POST", "/api/team-plan/calls/"), 1);
        EXPECT_FALSE(t.model->canAddNote());
        EXPECT_EQ(t.model->note(), "  Slow down on pricing  ") << "the text stays for the user to check";
        EXPECT_EQ(t.model->unclearNotices().size(), 7);
        EXPECT_EQ(t.signedOut, 0);

        // The page closed and opened again: every hold still stands before anything loads.
        t.reopen();
        EXPECT_EQ(t.model->unclearNotices().size(), 7);
        t.model->setTitle("Book the venue");
        EXPECT_FALSE(t.model->canCreateTask());
        runTask(t.model->createTask());
        EXPECT_EQ(t.count("POST", "/api/team-plan/tasks"), 1);
    }

    // The service's refusal: its message, nothing held, and the action may be retried.
    start();
    openDialer();
    server.pushFault(PlazaHttpResponse::error(400, "Save your callback number first."));
    runTask(model->startCall(card()));
    EXPECT_EQ(model->error(), "Save your callback number first.");
    EXPECT_TRUE(model->unclearNotices().isEmpty());
    EXPECT_TRUE(model->canStartCall());
}

// A read that started after the failure settles a hold: an outcome the service recorded counts
// as saved (its call is over, its notes leave the form); one it never saw may be saved again
// with the call's id. A read that started before the failure settles nothing.
TEST_F(WorkPlanModel, AReadAfterTheFailureSettlesAHold) {
    start();
    openDialer();
    const PlazaWorkPlanModel::CallTarget lead = card();
    const QByteArray outcomePath = "/api/sales/leads/" + lead.id.toUtf8() + "/outcome";
    runTask(model->startCall(lead));
    ASSERT_TRUE(model->lastCallID());
    const QString callID = *model->lastCallID();

    // Never seen by the service (a gateway refused it before): the dialer's refresh shows the
    // lead unchanged, so the same outcome goes again, with the call's id.
    model->setOutcome("voicemail");
    model->setOutcomeNotes("Left a message");
    server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", outcomePath);
    runTask(model->saveOutcome());
    ASSERT_FALSE(model->canSaveOutcome());
    runTask(model->loadTab());
    EXPECT_TRUE(model->canSaveOutcome()) << "the refresh showed the outcome was not recorded";
    EXPECT_EQ(model->outcomeNotes(), "Left a message");
    EXPECT_EQ(model->lastCallID(), callID);

    // Recorded by the service, its answer lost: the refresh shows it, so it counts as saved.
    server.loseReplies("POST", outcomePath, PlazaLostReply::drop, 1);
    runTask(model->saveOutcome());
    ASSERT_FALSE(model->canSaveOutcome());
    EXPECT_EQ(count("POST", outcomePath), 2);
    model->setSelectedLeadID(lead.id);
    runTask(model->loadTab());
    ASSERT_TRUE(waitUntil([&] { return model->leadDetail() && model->leadDetail()->id == lead.id; }));
    EXPECT_TRUE(model->unclearNotices().isEmpty());
    EXPECT_TRUE(model->canSaveOutcome());
    EXPECT_FALSE(model->lastCallID()) << "the call's outcome is recorded";
    EXPECT_TRUE(model->outcomeNotes().isEmpty());

    // A task list asked for before the create failed tells nothing about it.
    model->setTab("Our tasks");
    ASSERT_TRUE(waitUntil([&] { return model->tasks().has_value(); }));
    server.delayReplies("GET", "/api/team-plan/tasks", 400);
    QCoro::Task<void> early = model->loadTab();
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/api/team-plan/tasks") == 2; }));
    model->setTitle("Order signage");
    server.loseReplies("POST", "/api/team-plan/tasks", PlazaLostReply::unreadable, 1);
    runTask(model->createTask());
    ASSERT_FALSE(model->canCreateTask());
    runTask(std::move(early));
    EXPECT_FALSE(model->canCreateTask()) << "the read started before the failure";
    runTask(model->loadTab());
    // The read found the task: nothing is held, and the title it was created with is gone.
    EXPECT_TRUE(model->unclearNotices().isEmpty());
    EXPECT_TRUE(model->title().isEmpty());
    model->setTitle("Order banners");
    EXPECT_TRUE(model->canCreateTask());
}

// An outcome that takes the lead off the calling lists ("Not interested", "Appointment set"),
// its answer lost: the Refresh the notice asks for no longer lists the lead, so the lead is read
// where it went and the hold is settled there. Recorded: nothing is held, the notes sent leave
// the form. Never seen by the service (a gateway answered): the lead is still listed, unchanged,
// and the same outcome may be saved again.
TEST_F(WorkPlanModel, AnOutcomeThatTakesTheLeadOffTheListsIsSettledWhereTheLeadWent) {
    for (const char* outcome : {"not_interested", "appointment_set"}) {
        for (const bool reached : {true, false}) {
            SCOPED_TRACE(std::string(outcome) + (reached ? ", answer lost" : ", never reached"));
            Page t;
            t.start();
            t.openDialer();
            const PlazaWorkPlanModel::CallTarget lead = t.card();
            const QByteArray path = "/api/sales/leads/" + lead.id.toUtf8() + "/outcome";
            t.model->setOutcome(QString::fromLatin1(outcome));
            t.model->setOutcomeNotes("Moving on");
            if (reached) t.server.loseReplies("POST", path, PlazaLostReply::drop, 1);
            else t.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", path);
            runTask(t.model->saveOutcome());
            ASSERT_FALSE(t.model->canSaveOutcome());
            ASSERT_EQ(t.model->unclearNotices().size(), 1);

            runTask(t.model->loadTab());  // the Refresh the notice asks for
            ASSERT_TRUE(waitUntil([&] { return t.model->unclearNotices().isEmpty(); })) << "held for good";
            bool listed = false;
            for (const PlazaSalesLead& l : t.model->leads()->leads) listed = listed || l.id == lead.id;
            EXPECT_EQ(listed, !reached);
            EXPECT_EQ(t.count("POST", path), 1);
            if (reached) {
                EXPECT_TRUE(t.model->outcomeNotes().isEmpty()) << "the notes sent stay as if unsaved";
            } else {
                EXPECT_EQ(t.model->outcomeNotes(), "Moving on");
                EXPECT_TRUE(t.model->canSaveOutcome());
            }
        }
    }
}

// An outcome that takes its lead off the calling lists, its answer lost, for a lead the search by
// its number does not list on its first page (sixty other leads share the number): the lead is
// read on whichever page lists it, so the hold settles. A lead the service no longer lists at all
// cannot tell: the notice says what to check and the user may lift the hold ("I checked").
TEST_F(WorkPlanModel, AHeldOutcomeIsReadWhereverTheLeadIsListedOrTheUserChecks) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the lead is no longer listed" : "the lead on a later page");
        Page t;
        t.start();
        t.openDialer();
        const PlazaWorkPlanModel::CallTarget lead = t.card();
        const QByteArray path = "/api/sales/leads/" + lead.id.toUtf8() + "/outcome";
        t.model->setOutcome("not_interested");
        t.server.loseReplies("POST", path, PlazaLostReply::drop, 1);
        runTask(t.model->saveOutcome());
        ASSERT_EQ(t.model->unclearNotices().size(), 1);

        // Leads with the same number ahead of it, and (gone) the lead itself taken away.
        QJsonObject sales = t.c.sandbox->data.value("sales").toObject();
        QJsonArray leads = sales.value("leads").toArray();
        QJsonObject own;
        for (qsizetype i = 0; i < leads.size(); ++i)
            if (leads[i].toObject().value("id").toString() == lead.id) {
                own = leads[i].toObject();
                if (gone) leads.removeAt(i);
                break;
            }
        ASSERT_FALSE(own.isEmpty());
        for (int i = 0; i < 60; ++i) {
            QJsonObject twin = own;
            twin.insert("id", QStringLiteral("twin-%1").arg(i));
            twin.insert("name", QStringLiteral("Twin %1").arg(i));
            twin.insert("last_outcome", "not_interested");
            twin.insert("attempts", 1);
            leads.prepend(twin);
        }
        sales.insert("leads", leads);
        t.c.sandbox->data.insert("sales", sales);

        runTask(t.model->loadTab());  // the Refresh the notice asks for
        if (!gone) {
            ASSERT_TRUE(waitUntil([&] { return t.model->held().isEmpty(); })) << "held for good";
            EXPECT_EQ(t.model->notice(), "The outcome for " + lead.name + " was saved; only Plaza's answer was lost.");
        } else {
            ASSERT_EQ(t.model->held().size(), 1);
            const PlazaWorkPlanModel::Held held = t.model->held().first();
            EXPECT_TRUE(held.liftable) << "no read can tell, and the user cannot lift it";
            EXPECT_TRUE(held.notice.contains("I checked")) << held.notice.toStdString();
            t.model->liftHeld(held.key);
            EXPECT_TRUE(t.model->held().isEmpty());
        }
        EXPECT_EQ(t.count("POST", path), 1);
    }
}

// A held outcome is told by the lead's row only while the row's attempts are those of the press
// or one more: another outcome recorded since (by someone else) moves them further, and the row
// can no longer say whether this one was. It is not taken as "not saved" (a second save would
// record it twice); the hold says what to check and the user lifts it.
TEST_F(WorkPlanModel, AHeldOutcomeIsNotToldByALeadAnotherOutcomeMovedSince) {
    start();
    openDialer();
    const PlazaWorkPlanModel::CallTarget lead = card();
    const QByteArray path = "/api/sales/leads/" + lead.id.toUtf8() + "/outcome";
    model->setOutcome("voicemail");
    model->setOutcomeNotes("Left a message");
    server.loseReplies("POST", path, PlazaLostReply::drop, 1);
    runTask(model->saveOutcome());
    ASSERT_EQ(model->held().size(), 1);
    EXPECT_FALSE(model->held().first().liftable);

    // Another salesperson records another outcome for the lead.
    QJsonObject sales = c.sandbox->data.value("sales").toObject();
    QJsonArray leads = sales.value("leads").toArray();
    for (qsizetype i = 0; i < leads.size(); ++i) {
        QJsonObject l = leads[i].toObject();
        if (l.value("id").toString() != lead.id) continue;
        l.insert("attempts", l.value("attempts").toInt() + 1);
        l.insert("last_outcome", "no_answer");
        leads[i] = l;
    }
    sales.insert("leads", leads);
    c.sandbox->data.insert("sales", sales);

    runTask(model->loadTab());
    ASSERT_EQ(model->held().size(), 1) << "the read took another outcome's row as telling";
    EXPECT_FALSE(model->canSaveOutcome());
    EXPECT_EQ(model->outcomeNotes(), "Left a message");
    const PlazaWorkPlanModel::Held held = model->held().first();
    EXPECT_TRUE(held.liftable);
    EXPECT_TRUE(held.notice.contains("I checked")) << held.notice.toStdString();
    model->liftHeld(held.key);
    EXPECT_TRUE(model->canSaveOutcome());
    EXPECT_EQ(count("POST", path), 1);
}

// A read made by another visit of the page on the same client tells this one too: the outcome
// found saved leaves this page's form and the page says so.
TEST_F(WorkPlanModel, AReadOnAnotherPageTellsThisOne) {
    start();
    openDialer();
    const PlazaWorkPlanModel::CallTarget lead = card();
    model->setOutcome("voicemail");
    model->setOutcomeNotes("Left a message");
    server.loseReplies("POST", "/api/sales/leads/" + lead.id.toUtf8() + "/outcome", PlazaLostReply::drop, 1);
    runTask(model->saveOutcome());
    ASSERT_EQ(model->held().size(), 1);

    PlazaWorkPlanModel other(c.api, {}, [] {}, QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()), "u-1");
    other.setTab("Dialer");
    ASSERT_TRUE(waitUntil([&] { return model->held().isEmpty(); }));
    EXPECT_EQ(model->notice(), "The outcome for " + lead.name + " was saved; only Plaza's answer was lost.");
    EXPECT_TRUE(model->outcomeNotes().isEmpty()) << "the notes sent stay as if unsaved";
}

// An outcome sent before the lead's call started is not that call's: a read that finds it later
// leaves the call as done (the lead is not called again) until the call's own outcome is
// recorded.
TEST_F(WorkPlanModel, AnOutcomeFoundLaterEndsOnlyTheCallItFollowed) {
    start();
    openDialer();
    const PlazaWorkPlanModel::CallTarget lead = card();
    const QByteArray outcomePath = "/api/sales/leads/" + lead.id.toUtf8() + "/outcome";
    const QByteArray callPath = "/api/sales/leads/" + lead.id.toUtf8() + "/call";
    model->setOutcome("voicemail");
    server.loseReplies("POST", outcomePath, PlazaLostReply::drop, 1);
    runTask(model->saveOutcome());
    ASSERT_EQ(model->held().size(), 1);
    runTask(model->startCall(lead));  // then the lead is called
    ASSERT_EQ(count("POST", callPath), 1);
    ASSERT_TRUE(model->lastCallID());
    EXPECT_FALSE(model->canStartCall());

    runTask(model->loadTab());  // the read finds the earlier outcome
    ASSERT_TRUE(model->held().isEmpty());
    ASSERT_TRUE(model->callTarget() && *model->callTarget() == lead) << "the card moved on";
    EXPECT_FALSE(model->canStartCall()) << "the call's outcome is still to be recorded";
    EXPECT_TRUE(model->lastCallID()) << "the call's id is kept for its own outcome";
    runTask(model->startCall(lead));
    EXPECT_EQ(count("POST", callPath), 1);

    // The call's own outcome ends it.
    model->setOutcome("no_answer");
    runTask(model->saveOutcome());
    EXPECT_TRUE(model->canStartCall());
    EXPECT_FALSE(model->lastCallID());
}

// A live call whose answer was lost: no read can tell whether the phone rang, so a Refresh leaves
// the hold and the call is not placed again; the user lifts it ("I checked"), or an outcome
// recorded for the lead ends it. A hold a read can tell about is not lifted by hand.
TEST_F(WorkPlanModel, ALiveCallWithALostAnswerWaitsForTheUser) {
    start();
    openDialer();
    const PlazaWorkPlanModel::CallTarget lead = card();
    const QByteArray path = "/api/sales/leads/" + lead.id.toUtf8() + "/call";
    server.loseReplies("POST", path, PlazaLostReply::drop, 1);
    runTask(model->startCall(lead));
    runTask(model->loadTab());
    ASSERT_EQ(model->held().size(), 1);
    EXPECT_TRUE(model->held().first().liftable);
    EXPECT_FALSE(model->canStartCall());
    runTask(model->startCall(lead));
    EXPECT_EQ(count("POST", path), 1);
    model->liftHeld(model->held().first().key);
    EXPECT_TRUE(model->held().isEmpty());
    EXPECT_TRUE(model->canStartCall());

    server.loseReplies("POST", path, PlazaLostReply::badGateway, 1);
    runTask(model->startCall(lead));
    ASSERT_EQ(model->held().size(), 1);
    model->setOutcome("voicemail");
    server.loseReplies("POST", "/api/sales/leads/" + lead.id.toUtf8() + "/outcome", PlazaLostReply::drop, 1);
    runTask(model->saveOutcome());
    ASSERT_EQ(model->held().size(), 2);
    const PlazaWorkPlanModel::Held outcome = model->held().last();
    EXPECT_FALSE(outcome.liftable);
    model->liftHeld(outcome.key);
    EXPECT_EQ(model->held().size(), 2) << "a hold a read can tell about waits for the read";
    runTask(model->loadTab());
    EXPECT_TRUE(model->held().isEmpty()) << "the recorded outcome ends the call's wait";
    EXPECT_EQ(model->notice(), "The outcome for " + lead.name + " was saved; only Plaza's answer was lost.");
    EXPECT_TRUE(model->canStartCall());
}

// A live call goes to the lead and number the confirmation named, and only while the card
// still shows them; otherwise nothing is sent and the page says so.
TEST_F(WorkPlanModel, TheCallGoesOnlyToTheNamedLead) {
    start();
    openDialer();
    const PlazaWorkPlanModel::CallTarget named = card();
    QString other;
    for (const PlazaSalesLead& l : model->leads()->leads)
        if (l.id != named.id && !l.phone.isEmpty() && other.isEmpty()) other = l.id;
    model->setSelectedLeadID(other);
    ASSERT_TRUE(waitUntil([&] { return model->leadDetail() && model->leadDetail()->id == other; }));
    ASSERT_TRUE(model->error().isEmpty());

    // While the named lead's card is still loading, the card shows another lead: nothing is
    // sent, and the page says so.
    server.delayReplies("GET", "/api/sales/leads/" + named.id.toUtf8(), 400);
    model->setSelectedLeadID(named.id);
    runTask(model->startCall(named));
    EXPECT_EQ(count("POST", "/api/sales/leads/"), 0);
    EXPECT_TRUE(model->error().contains("No call was placed")) << model->error().toStdString();
    EXPECT_TRUE(model->error().contains(named.name));
    ASSERT_TRUE(waitUntil([&] { return model->leadDetail() && model->leadDetail()->id == named.id; }));
    runTask(model->startCall(named));
    EXPECT_EQ(count("POST", "/api/sales/leads/" + named.id.toUtf8() + "/call"), 1);
    EXPECT_EQ(model->error(), PlazaWorkPlanModel::callStartedNotice());

    // Another lead's card shown in full: nothing is sent either.
    model->setSelectedLeadID(other);
    ASSERT_TRUE(waitUntil([&] { return model->leadDetail() && model->leadDetail()->id == other; }));
    runTask(model->startCall(named));
    EXPECT_EQ(count("POST", "/api/sales/leads/"), 1);
    EXPECT_TRUE(model->error().contains("No call was placed")) << model->error().toStdString();
}

// A save clears only what it sent: text typed while it ran stays.
TEST_F(WorkPlanModel, ASaveClearsOnlyWhatItSent) {
    start();
    openDialer();
    const QByteArray outcomePath = "/api/sales/leads/" + card().id.toUtf8() + "/outcome";
    model->setOutcomeNotes("Asked for pricing");
    server.delayReplies("POST", outcomePath, 300);
    QCoro::Task<void> saving = model->saveOutcome();
    ASSERT_TRUE(waitUntil([&] { return count("POST", outcomePath) == 1; }));
    model->setOutcomeNotes("Asked for pricing; call back Friday");
    runTask(std::move(saving));
    EXPECT_EQ(model->outcomeNotes(), "Asked for pricing; call back Friday");

    model->setTab("Call listening");
    ASSERT_TRUE(waitUntil([&] { return model->calls().has_value(); }));
    const PlazaCall call = model->calls()->calls.first();
    model->setSelectedCall(call.id);
    model->setNote("Good opener");
    server.delayReplies("POST", "/api/team-plan/calls/", 300);
    QCoro::Task<void> adding = model->addNote(call);
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/api/team-plan/calls/") == 1; }));
    model->setNote("Good opener, slow close");
    runTask(std::move(adding));
    EXPECT_EQ(model->note(), "Good opener, slow close");
    runTask(model->addNote(*model->shownCall()));
    EXPECT_TRUE(model->note().isEmpty()) << "what was sent, and nothing else, leaves the composer";

    model->setTab("Our tasks");
    ASSERT_TRUE(waitUntil([&] { return model->tasks().has_value(); }));
    model->setShowTask(true);
    model->setTitle("Print flyers");
    server.delayReplies("POST", "/api/team-plan/tasks", 300);
    QCoro::Task<void> creating = model->createTask();
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/api/team-plan/tasks") == 1; }));
    model->setTitle("Print flyers and posters");
    runTask(std::move(creating));
    EXPECT_FALSE(model->showTask());
    EXPECT_EQ(model->title(), "Print flyers and posters");
}

TEST_F(WorkPlanModel, ReminderForATeammateAndTasks) {
    start();
    model->setTab("Follow up");
    ASSERT_TRUE(waitUntil([&] { return model->plan().has_value(); }));
    EXPECT_EQ(model->personOptions().first(), (std::pair<QString, QString>{"My plan", ""}));
    for (const auto& option : model->personOptions()) EXPECT_NE(option.second, "u-1") << "the user is not offered";
    model->setPerson("u-2");
    ASSERT_TRUE(waitUntil([&] { return model->plan() && model->plan()->person.id == "u-2"; }));
    // Due is an hour after the state was made, to the minute, and goes out in UTC.
    EXPECT_EQ(model->due().time(), QTime(10, 0));
    model->setShowReminder(true);
    model->setTitle("  Send the proposal ");
    runTask(model->createReminder());
    const QJsonObject sent = server.requests().at(server.requests().size() - 2).json();
    EXPECT_EQ(sent.value("title").toString(), "Send the proposal");
    EXPECT_EQ(sent.value("user_id").toString(), "u-2");
    EXPECT_EQ(sent.value("due_at").toString(), PlazaWorkPlanModel::wireTime(model->due()));
    EXPECT_TRUE(sent.value("due_at").toString().endsWith("Z"));
    EXPECT_FALSE(model->showReminder());
    EXPECT_TRUE(model->title().isEmpty());
    bool found = false;
    for (const PlazaWorkEntry& e : model->plan()->overdue + model->plan()->today + model->plan()->week + model->plan()->upcoming)
        found = found || e.title == "Send the proposal";
    EXPECT_TRUE(found);

    model->setTab("Our tasks");
    ASSERT_TRUE(waitUntil([&] { return model->tasks().has_value(); }));
    const PlazaAdminTask task = model->tasks()->tasks.first();
    runTask(model->changeTask(task, "Done"));
    EXPECT_EQ(model->tasks()->tasks.first().status, "Done");
    model->setTitle("Book the venue");
    runTask(model->createTask());
    EXPECT_EQ(model->tasks()->tasks.last().title, "Book the venue");
}

TEST_F(WorkPlanModel, CompanySuggestionsFromTheFirstSixFinishedMarketScans) {
    start();
    model->setTab("Company suggestions");
    ASSERT_TRUE(waitUntil([&] { return model->suggestions().has_value(); }));
    EXPECT_EQ(count("GET", "/api/market-scan/"), 6) << "at most six scans are fetched";
    QStringList names;
    for (const auto& s : *model->suggestions()) {
        names << s.prospect.name;
        EXPECT_FALSE(s.prospect.gaps.isEmpty());
    }
    EXPECT_EQ(names, (QStringList{"Oakridge Plumbing", "Pinecrest HVAC", "Summit Roofing", "Bayshore Dental",
                                  "Evergreen Yards", "Oak & Ivy Legal"}));
    const auto& bayshore = model->suggestions()->at(3);
    EXPECT_EQ(bayshore.id(), "s11:Bayshore DentalFew reviews for a busy practice.");
    EXPECT_EQ(bayshore.pitch(),
              "Hi Bayshore Dental team,\n\nWe reviewed businesses around Tampa, FL and found opportunities for Bayshore "
              "Dental: Thin review profile.\n\nWe can help with . Would you like to review these findings together?\n\n"
              "This draft is for review. Verify the findings before sending.");
    EXPECT_TRUE(model->suggestions()->at(4).pitch().contains("Landing pages; Call tracking; No HTTPS redirect"));
}

TEST(WorkPlanText, TimesShownInLocalTime) {
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Europe/Oslo");
    tzset();
    struct Case {
        const char* text;
        const char* time;
        const char* day;
    };
    for (const Case& k : {Case{"2026-03-02T14:00:00Z", "2026-03-02 15:00", "2026-03-02"},
                          Case{"2026-03-02T23:30:00.250Z", "2026-03-03 00:30", "2026-03-03"},
                          Case{"2026-03-02T15:00:00+01:00", "2026-03-02 15:00", "2026-03-02"},
                          // A day alone and a time without a zone are never shifted.
                          Case{"2026-03-02", "2026-03-02", "2026-03-02"},
                          Case{"2026-03-02T15:00", "2026-03-02T15:00", "2026-03-02"},
                          Case{"soon", "soon", "soon"}}) {
        EXPECT_EQ(PlazaWorkPlanModel::shownTime(k.text), k.time) << k.text;
        EXPECT_EQ(PlazaWorkPlanModel::shownDay(k.text), k.day) << k.text;
    }
    EXPECT_EQ(PlazaWorkPlanModel::wireTime(QDateTime(QDate(2026, 3, 2), QTime(15, 0, 40), QTimeZone::systemTimeZone())),
              "2026-03-02T14:00:40Z");
    if (before.isEmpty()) qunsetenv("TZ");
    else qputenv("TZ", before);
    tzset();
    for (const auto& [seconds, text] : std::initializer_list<std::pair<qint64, const char*>>{
             {0, "0m 0s"}, {45, "0m 45s"}, {187, "3m 7s"}, {3600, "60m 0s"}})
        EXPECT_EQ(PlazaWorkPlanModel::durationText(seconds), text);
}

}  // namespace
