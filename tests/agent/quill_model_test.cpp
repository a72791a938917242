// The agent's models at the loopback service: one shared poller per endpoint and its
// cadence, the send rules with the unconfirmed send, stale replies, and the reviewer's
// blocked work.
#include "agent/agent_feed.h"
#include "agent/agent_page_model.h"
#include "agent/blocked_work.h"
#include "agent/quill_conversation.h"
#include "agent/quill_panel_model.h"
#include "api/quill_run.h"
#include "screenkit/access.h"
#include "support/test_api.h"

#include <QJsonDocument>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

int countOf(const PlazaLoopbackServer& server, const QByteArray& method, const QByteArray& target) {
    int n = 0;
    for (const auto& r : server.requests())
        if (r.method == method && r.target == target) ++n;
    return n;
}
int reads(const PlazaLoopbackServer& s) { return countOf(s, "GET", "/api/agent-requests"); }
int blockedReads(const PlazaLoopbackServer& s) { return countOf(s, "GET", "/api/agent-requests/blocked"); }
int posts(const PlazaLoopbackServer& s) { return countOf(s, "POST", "/api/agent-requests"); }

// A signed-in client against the sandbox with time under the test's hand.
struct AgentFixture {
    PlazaTestClient c;
    PlazaManualPollClock clock;
    PlazaNavigation navigation;

    int answered = 0;  // reads of the request list whose reply the client has taken

    explicit AgentFixture(const QString& user = QStringLiteral("u-1")) {
        QSettings().remove(QStringLiteral("quill.mode"));
        c.signInSandbox(user);
        PlazaAgentFeeds::of(c.api).setClock(clock);
        QObject::connect(&PlazaAgentFeeds::of(c.api).requests(), &PlazaPoller::updated, [this] { ++answered; });
        c.server.clearRequests();
    }
    // Lets the replies in flight arrive.
    void settle(const std::function<bool()>& done) { ASSERT_TRUE(QTest::qWaitFor(done, 5000)); }
    // Until the n-th read has been answered and taken by the client.
    void settleReads(int n) {
        settle([&] { return reads(c.server) >= n && answered >= n; });
    }
};

}  // namespace

TEST(AgentFeeds, OnePollerPerEndpointAtTheShortestInterval) {
    AgentFixture f;
    auto& feed = PlazaAgentFeeds::of(f.c.api).requests();
    // The section column alone: a read at once, then every 15 s from the end of the last.
    auto recents = feed.demand(PlazaAgentRequestsFeed::kRecentsIntervalMs);
    f.clock.advance(0);
    f.settleReads(1);
    f.clock.advance(14000);
    QTest::qWait(30);
    EXPECT_EQ(reads(f.c.server), 1);
    f.clock.advance(1000);
    f.settleReads(2);

    // The panel and the page join: still one loop, now every 3 s.
    PlazaQuillConversation panel(f.c.api), page(f.c.api);
    panel.setPolling(true);
    page.setPolling(true);
    f.clock.advance(3000);
    f.settleReads(3);
    f.clock.advance(3000);
    f.settleReads(4);
    EXPECT_EQ(reads(f.c.server), 4);
    ASSERT_TRUE(panel.conversation());
    EXPECT_EQ(panel.conversation(), page.conversation());

    // Both views leave: back to the recents' 15 s; the last demand gone, no reads at all.
    panel.setPolling(false);
    page.setPolling(false);
    f.clock.advance(3000);
    QTest::qWait(30);
    EXPECT_EQ(reads(f.c.server), 4);
    f.clock.advance(12000);
    f.settleReads(5);
    recents.reset();
    f.clock.advance(60000);
    QTest::qWait(30);
    EXPECT_EQ(reads(f.c.server), 5);
    EXPECT_EQ(f.clock.pendingCount(), 0);
}

TEST(AgentFeeds, BlockedWorkOnlyForTheReviewerEvery10Seconds) {
    struct Case {
        const char* user;
        const char* role;
        const char* email;
        bool reviews;
    } cases[] = {
        {"u-11", "admin", "reviewer@halvorn.example", true},
        {"u-11", "admin", "Reviewer@Halvorn.Example", true},
        {"u-2", "admin", "tobias@halvorn.example", false},
        {"u-11", "member", "reviewer@halvorn.example", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.role) + " " + k.email);
        AgentFixture f(QString::fromUtf8(k.user));
        PlazaSession session = *f.c.api.session();
        session.role = QString::fromUtf8(k.role);
        session.email = QString::fromUtf8(k.email);
        f.c.api.setSession(session);
        PlazaBlockedWorkModel work(f.c.api, [&] { return PlazaAccess::fromSession(f.c.api.session()).reviewsBlockedWork(); });
        work.setActive(true);
        EXPECT_EQ(work.reviewer(), k.reviews);
        f.clock.advance(0);
        QTest::qWait(50);
        if (!k.reviews) {
            f.clock.advance(30000);
            QTest::qWait(30);
            EXPECT_EQ(blockedReads(f.c.server), 0);
            EXPECT_FALSE(work.visible());
            continue;
        }
        f.settle([&] { return work.visible(); });
        EXPECT_EQ(work.title(), "Team work needing your review (1)");
        f.clock.advance(9999);
        QTest::qWait(30);
        EXPECT_EQ(blockedReads(f.c.server), 1);
        f.clock.advance(1);
        f.settle([&] { return blockedReads(f.c.server) == 2; });
    }
}

TEST(AgentReview, ResumeLimitsAndGuard) {
    AgentFixture f(QStringLiteral("u-11"));
    PlazaBlockedWorkModel work(f.c.api, [] { return true; });
    work.setActive(true);
    f.clock.advance(0);
    f.settle([&] { return work.blocked().size() == 1; });
    const QString id = work.blocked().first().id;
    EXPECT_EQ(PlazaBlockedWorkModel::heading(work.blocked().first()), "Tobias Lindqvist \u00B7 Books");

    work.setDecision(id, QString(5000, QLatin1Char('d')));
    EXPECT_EQ(work.decision(id).size(), 4000);
    work.setDecision(id, QStringLiteral("   "));
    work.setCheck(id, QStringLiteral("Checked the invoice"));
    EXPECT_FALSE(work.resumable(id));
    work.setDecision(id, QStringLiteral(" Pay it \n"));
    EXPECT_TRUE(work.resumable(id));

    // A failing resume keeps the texts and shows the service's message.
    f.c.server.pushFault(PlazaHttpResponse::error(409, QStringLiteral("Already resumed.")));
    runTask(work.resume(id));
    EXPECT_EQ(work.error(), "Already resumed.");
    EXPECT_EQ(work.decision(id), " Pay it \n");
    EXPECT_TRUE(work.visible());

    auto task = work.resume(id);
    EXPECT_FALSE(work.resumable(id));  // every button waits for the resume in flight
    runTask(std::move(task));
    EXPECT_TRUE(work.blocked().isEmpty());
    EXPECT_TRUE(work.error().isEmpty());
    EXPECT_FALSE(work.visible());
    const auto sent = f.c.server.requests().last();
    EXPECT_EQ(sent.target, "/api/agent-requests/ar3/resume");
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(),
              (QJsonObject{{"decision", "Pay it"}, {"reconciliation", "Checked the invoice"}}));
}

// A resume whose answer was lost is not sent again: the section holds it until its own read of
// the list shows whether the service resumed it (here it did, so the request leaves the list).
TEST(AgentReview, AResumeWhoseAnswerWasLostGoesOnce) {
    for (const PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::failedWithMessage}) {
        AgentFixture f(QStringLiteral("u-11"));
        PlazaBlockedWorkModel work(f.c.api, [] { return true; });
        work.setActive(true);
        f.clock.advance(0);
        f.settle([&] { return work.blocked().size() == 1; });
        const QString id = work.blocked().first().id;
        work.setDecision(id, QStringLiteral("Pay it"));
        work.setCheck(id, QStringLiteral("Checked the invoice"));
        const auto resumes = [&] {
            int n = 0;
            for (const auto& r : f.c.server.requests()) n += r.method == "POST" && r.target.endsWith("/resume");
            return n;
        };
        f.c.server.delayReplies("GET", "/api/agent-requests/blocked", 300);
        f.c.server.loseReplies("POST", "/api/agent-requests/", how);
        runTask(work.resume(id));
        EXPECT_FALSE(work.resumable(id)) << int(how);
        EXPECT_TRUE(work.error().contains(QStringLiteral("may have resumed"))) << work.error().toStdString();
        runTask(work.resume(id));  // refused while held
        ASSERT_TRUE(QTest::qWaitFor([&] { return work.blocked().isEmpty(); }, 10000)) << int(how);
        EXPECT_EQ(resumes(), 1) << int(how);
        EXPECT_TRUE(work.error().isEmpty());
    }
}

TEST(QuillConversation, SendRules) {
    AgentFixture f;
    PlazaQuillConversation model(f.c.api);
    // Before the first read a send goes out, with the stored run mode's fields.
    QSettings().setValue(QStringLiteral("quill.mode"), QStringLiteral("Process"));
    EXPECT_FALSE(runTask(model.send(QStringLiteral(" \n "), std::nullopt)));
    EXPECT_EQ(posts(f.c.server), 0);
    EXPECT_TRUE(runTask(model.send(QStringLiteral("  Summarise my week \n"), QStringLiteral("CRM"))));
    QSettings().remove(QStringLiteral("quill.mode"));
    EXPECT_FALSE(model.sending());
    ASSERT_EQ(posts(f.c.server), 1);
    QJsonObject expected{{"content", "Summarise my week"}, {"attachments", QJsonArray()}, {"page", "CRM"}};
    const QJsonObject run = PlazaQuillRun(PlazaQuillRun::process).body();
    for (auto it = run.begin(); it != run.end(); ++it) expected.insert(it.key(), it.value());
    const auto post = f.c.server.requests()[f.c.server.requests().size() - 2];
    EXPECT_EQ(QJsonDocument::fromJson(post.body).object(), expected);
    ASSERT_TRUE(model.conversation());  // the send's own read
    EXPECT_EQ(model.conversation()->requests.last().content, "Summarise my week");

    // The ask succeeds, its read fails: accepted, and the failure shows.
    f.c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"id", "ar-x"}}));
    f.c.server.pushFault(PlazaHttpResponse::error(500, QStringLiteral("Agent list unavailable.")));
    EXPECT_TRUE(runTask(model.send(QStringLiteral("Again"), std::nullopt)));
    EXPECT_EQ(model.error(), "Agent list unavailable.");
    EXPECT_FALSE(model.uncertainSend());

    // An agent that is not connected refuses sends.
    f.c.sandbox->data["agent"] = [&] {
        QJsonObject a = f.c.sandbox->data["agent"].toObject();
        a["configured"] = false;
        return a;
    }();
    runTask(model.refresh(false));
    EXPECT_TRUE(model.blocked());
    const int before = posts(f.c.server);
    EXPECT_FALSE(runTask(model.send(QStringLiteral("Hello"), std::nullopt)));
    EXPECT_EQ(posts(f.c.server), before);
}

// Typing goes on while a request is on its way: once it is accepted, the panel's and the page's
// composers let go of what was sent and keep what was typed after it (or all of a text that was
// changed meanwhile).
TEST(QuillConversation, AnAcceptedSendClearsOnlyWhatWasSent) {
    AgentFixture f;
    PlazaQuillPanelModel panel(f.c.api, f.navigation);
    PlazaAgentPageModel page(f.c.api, f.navigation);
    struct Case {
        QString sent, typedMeanwhile, kept;
    };
    const QList<Case> cases{
        {"Summarise my week", "Summarise my week", ""},
        {"Summarise my week", "Summarise my week\nand list the overdue invoices", "and list the overdue invoices"},
        {"Summarise my month", "Something else entirely", "Something else entirely"},
    };
    int sent = 0;
    for (const Case& c : cases) {
        for (const bool onPanel : {true, false}) {
            const auto draft = [&] { return onPanel ? panel.draft() : page.draft(); };
            const auto setDraft = [&](const QString& t) { onPanel ? panel.setDraft(t) : page.setDraft(t); };
            setDraft(c.sent);
            QCoro::Task<void> sending = onPanel ? panel.send() : page.send();
            ASSERT_TRUE(panel.conversation().sending() || page.conversation().sending());
            setDraft(c.typedMeanwhile);
            runTask(std::move(sending));
            ASSERT_EQ(posts(f.c.server), ++sent);
            EXPECT_EQ(draft(), c.kept) << (onPanel ? "panel: " : "page: ") << c.typedMeanwhile.toStdString();
            setDraft(QString());
        }
    }
}

// An ask whose answer was lost is held for the account: refused by the panel, a panel opened
// again and the page, until a read of the requests shows whether it arrived. Not there (the
// 502 came before the service took it), the next send goes; there, the composers holding its
// text let go of it and nothing goes twice. The Refresh after checking lifts what no read can tell.
TEST(QuillConversation, UnclearSendRefusesAcrossPanelsUntilAReadShowsWhetherItArrived) {
    AgentFixture f;
    PlazaQuillPanelModel* panel = new PlazaQuillPanelModel(f.c.api, f.navigation);
    panel->setOnScreen(true);
    f.clock.advance(0);
    f.settleReads(1);

    // The ask fails after it went out: nobody knows whether it was recorded.
    f.c.server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway.")));
    panel->setDraft(QStringLiteral("Draft the newsletter"));
    runTask(panel->send());
    EXPECT_EQ(panel->draft(), "Draft the newsletter");
    EXPECT_TRUE(panel->conversation().uncertainSend());
    EXPECT_FALSE(panel->conversation().error().isEmpty());
    EXPECT_EQ(posts(f.c.server), 1);

    // Refused: by this panel, by a panel opened again, by the page.
    runTask(panel->send());
    delete panel;
    f.navigation.setQuillPanelOpen(true);
    PlazaQuillPanelModel reopened(f.c.api, f.navigation);
    reopened.setOnScreen(true);
    reopened.setDraft(QStringLiteral("Draft the newsletter"));
    EXPECT_TRUE(reopened.conversation().uncertainSend());
    runTask(reopened.send());
    PlazaAgentPageModel page(f.c.api, f.navigation);
    page.setDraft(QStringLiteral("Draft the newsletter"));
    runTask(page.send());
    EXPECT_EQ(posts(f.c.server), 1);
    // The next 3-second read shows the request never arrived: sends go again, the text kept.
    f.clock.advance(3000);
    f.settleReads(2);
    EXPECT_FALSE(reopened.conversation().uncertainSend());
    EXPECT_EQ(reopened.conversation().error(), "Your request did not reach Quill. You can send it again.");
    EXPECT_EQ(reopened.draft(), "Draft the newsletter");
    runTask(reopened.send());
    EXPECT_EQ(posts(f.c.server), 2);
    EXPECT_EQ(reopened.draft(), "");

    // Lost after the service recorded it: the next read finds it, and the page, which still
    // holds the text, lets go of it; pressed again, nothing more goes out.
    f.c.server.loseReplies("POST", "/api/agent-requests", PlazaLostReply::badGateway);
    page.setDraft(QStringLiteral("Plan the offsite"));
    runTask(page.send());
    EXPECT_TRUE(page.conversation().uncertainSend());
    reopened.setDraft(QStringLiteral("Plan the offsite"));
    f.clock.advance(3000);
    f.settleReads(4);
    EXPECT_FALSE(page.conversation().uncertainSend());
    EXPECT_EQ(page.draft(), "");
    EXPECT_EQ(reopened.draft(), "");
    runTask(page.send());
    EXPECT_EQ(posts(f.c.server), 3);

    // A request the list cannot tell about (its answer lost before any list was read) waits
    // for the Refresh after checking.
    PlazaTestClient fresh;
    fresh.signInSandbox(QStringLiteral("u-1"));
    PlazaQuillConversation unread(fresh.api);
    fresh.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", "/api/agent-requests");
    fresh.server.loseReplies("POST", "/api/agent-requests", PlazaLostReply::drop);
    EXPECT_FALSE(runTask(unread.send(QStringLiteral("Plan the offsite"), std::nullopt)));
    EXPECT_TRUE(unread.uncertainSend());
    runTask(unread.refresh(false));
    EXPECT_TRUE(unread.uncertainSend());
    runTask(unread.refresh(true));
    EXPECT_FALSE(unread.uncertainSend());
}

// One reading of a failed ask: every answer that leaves open whether Quill took it (lost, a 502,
// unreadable, a 503 with the service's message) holds further sends, with the request recorded
// once at the service; a refusal in the service's words holds nothing, so the user may send again.
TEST(QuillConversation, OnlyAnAskThatMayHaveBeenTakenHoldsTheNextOne) {
    const std::pair<PlazaLostReply, const char*> forms[] = {{PlazaLostReply::drop, "dropped connection"},
                                                             {PlazaLostReply::badGateway, "502"},
                                                             {PlazaLostReply::unreadable, "unreadable 200"},
                                                             {PlazaLostReply::failedWithMessage, "503 with a message"}};
    for (const auto& [how, name] : forms) {
        SCOPED_TRACE(name);
        AgentFixture f;
        PlazaQuillConversation model(f.c.api);
        f.c.server.loseReplies("POST", "/api/agent-requests", how);
        EXPECT_FALSE(runTask(model.send(QStringLiteral("Draft the newsletter"), std::nullopt)));
        EXPECT_TRUE(model.uncertainSend());
        EXPECT_FALSE(runTask(model.send(QStringLiteral("Draft the newsletter"), std::nullopt)));
        EXPECT_EQ(posts(f.c.server), 1);
        int stored = 0;
        for (const QJsonValue& r : f.c.sandbox->data["agent"].toObject().value("requests").toArray())
            stored += r.toObject().value("content").toString() == QLatin1String("Draft the newsletter");
        EXPECT_EQ(stored, 1);
    }
    AgentFixture f;
    PlazaQuillConversation model(f.c.api);
    f.c.server.pushFault(PlazaHttpResponse::error(422, QStringLiteral("That request is too long for Quill.")), "POST",
                         "/api/agent-requests");
    EXPECT_FALSE(runTask(model.send(QStringLiteral("Draft the newsletter"), std::nullopt)));
    EXPECT_FALSE(model.uncertainSend());
    EXPECT_EQ(model.error(), "That request is too long for Quill.");
    EXPECT_TRUE(runTask(model.send(QStringLiteral("Draft the newsletter"), std::nullopt)));
    EXPECT_EQ(posts(f.c.server), 2);
}

TEST(QuillConversation, StaleRepliesAreDroppedWhenTheThreadChanges) {
    PlazaTestClient c;
    c.signIn();
    PlazaManualPollClock clock;
    PlazaAgentFeeds::of(c.api).setClock(clock);
    // The first read answers late with the old list; the second answers at once.
    int served = 0;
    auto list = [](QList<QString> ids) {
        QJsonArray requests;
        for (const QString& id : ids)
            requests.append(QJsonObject{{"id", id}, {"content", "Q " + id}, {"status", "completed"},
                                        {"created_at", "2026-12-15T08:00:00Z"}});
        return QJsonObject{{"configured", true}, {"online", true}, {"requests", requests}};
    };
    c.server.route("GET", "/api/agent-requests", [&](const PlazaHttpRequest&) {
        PlazaHttpResponse r = PlazaHttpResponse::json(++served == 1 ? list({"a"}) : list({"a", "b"}));
        if (served == 1) r.delayMs = 300;
        return r;
    });
    PlazaNavigation navigation;
    navigation.open(PlazaDestination(PlazaScreen::agent, QStringLiteral("New chat")));
    PlazaAgentPageModel page(c.api, navigation);
    page.setSection(QStringLiteral("New chat"));

    auto slow = page.conversation().refresh(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return served == 1; }, 5000));
    runTask(page.conversation().refresh(false));
    ASSERT_TRUE(page.conversation().conversation());
    EXPECT_EQ(page.conversation().conversation()->requests.size(), 2);
    // A new chat starts while the old read is still out: its thread knows both requests.
    page.newChat();
    EXPECT_TRUE(page.shown().isEmpty());
    runTask(std::move(slow));
    EXPECT_EQ(page.conversation().conversation()->requests.size(), 2);
    EXPECT_TRUE(page.shown().isEmpty());
}

TEST(QuillConversation, SandboxRequestsRunToAReplyOrFail) {
    AgentFixture f;
    PlazaQuillConversation model(f.c.api);
    EXPECT_TRUE(runTask(model.send(QStringLiteral("Draft the winter newsletter"), std::nullopt)));
    EXPECT_TRUE(runTask(model.send(QStringLiteral("Make this fail on purpose"), QStringLiteral("CRM"))));
    auto last = [&](int fromEnd) { return model.conversation()->requests[model.conversation()->requests.size() - fromEnd]; };
    // Each read moves a posted request one step: queued, running, then its end.
    EXPECT_EQ(last(2).status, "running");
    EXPECT_EQ(last(1).status, "queued");
    runTask(model.refresh(false));
    EXPECT_EQ(last(2).status, "completed");
    EXPECT_TRUE(last(2).reply && last(2).reply->contains("Draft the winter newsletter"));
    EXPECT_EQ(last(1).status, "running");
    runTask(model.refresh(false));
    EXPECT_EQ(last(1).status, "failed");
    EXPECT_EQ(last(1).page, QString("CRM"));
}

// The agent page empties its composer only for a send the agent took: a send refused by the
// service, one whose answer was lost, and one refused before it went out (an agent that is not
// connected) all keep the draft the user wrote.
TEST(QuillConversation, AgentPageKeepsItsDraftWhenTheSendIsNotTaken) {
    struct Case {
        const char* name;
        std::function<void(AgentFixture&)> arrange;
        bool taken;
    };
    const Case cases[] = {
        {"refused by the service", [](AgentFixture& f) {
             f.c.server.pushFault(PlazaHttpResponse::error(422, QStringLiteral("The agent cannot take this request.")), "POST",
                                  "/api/agent-requests");
         }, false},
        {"answer lost", [](AgentFixture& f) {
             f.c.server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway.")), "POST", "/api/agent-requests");
         }, false},
        {"agent not connected", [](AgentFixture& f) {
             QJsonObject a = f.c.sandbox->data["agent"].toObject();
             a["configured"] = false;
             f.c.sandbox->data["agent"] = a;
         }, false},
        {"taken", [](AgentFixture&) {}, true},
    };
    for (const Case& c : cases) {
        AgentFixture f;
        PlazaAgentPageModel page(f.c.api, f.navigation);
        runTask(page.refresh());
        c.arrange(f);
        runTask(page.refresh());
        page.setDraft(QStringLiteral("Plan the launch week"));
        runTask(page.send());
        EXPECT_EQ(page.draft(), c.taken ? QString() : QStringLiteral("Plan the launch week")) << c.name;
    }
}
