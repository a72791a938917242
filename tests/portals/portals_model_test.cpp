// The portal pane's model against the sandbox service: the order of a selection's loads,
// replies that arrive for a portal or a range the user has left, overlapping list loads, the
// busy flag, the holds after unclear writes (work, report build, invite) and what lifts them,
// the writable rule, replies kept to the portal they were made for, what each write sends,
// and typing kept across reloads and saves.
#include "portals/portals_model.h"

#include "api/portals.h"
#include "api/write_holds.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace {

QByteArray detailJson(const QString& id, const QString& name) {
    return QJsonDocument(QJsonObject{{"id", id}, {"name", name}, {"domain", ""}, {"active", true}, {"people", QJsonArray()}})
        .toJson(QJsonDocument::Compact);
}

// The targets of the replies the client has read to their end, a late one included: a test
// waits for the late reply itself, never for a length of time.
class ReadReplies : public QObject {
public:
    explicit ReadReplies(PlazaAPI& api) {
        auto* manager = api.findChild<QNetworkAccessManager*>();
        if (manager)
            connect(manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply* reply) {
                m_targets.append(reply->url().path(QUrl::FullyEncoded) +
                                 (reply->url().hasQuery() ? QStringLiteral("?") + reply->url().query(QUrl::FullyEncoded) : QString()));
            });
    }
    bool saw(const QString& target) const { return m_targets.contains(target); }
    qsizetype times(const QString& target) const { return m_targets.count(target); }

private:
    QStringList m_targets;
};

class PortalsModel : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    int signedOut = 0;
    std::unique_ptr<PlazaPortalsModel> model;

    void SetUp() override {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaPortalsModel>(client.api, [this] { ++signedOut; });
    }
    const PlazaPortalsState& s() const { return model->state(); }

    // Loads the list and waits until the first portal is fully loaded (profile included).
    void loadFirst() {
        runTask(model->loadPortals());
        ASSERT_TRUE(waitUntil([&] { return s().profile.has_value(); }));
    }
    void selectAndWait(const QString& id) {
        model->setSelectedID(id);
        ASSERT_TRUE(waitUntil([&] { return s().profile && s().profile->id == id; }));
    }
    int count(const QByteArray& method, const QByteArray& prefix) const {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.method == method && r.target.startsWith(prefix)) ++n;
        return n;
    }
    // The body of the last request of this method and target.
    QJsonObject lastBody(const QByteArray& method, const QByteArray& target) const {
        QJsonObject body;
        for (const auto& r : server.requests())
            if (r.method == method && r.target == target) body = r.json();
        return body;
    }
    bool received(const QByteArray& method, const QByteArray& target) const {
        for (const auto& r : server.requests())
            if (r.method == method && r.target == target) return true;
        return false;
    }
    qsizetype workCount() const { return s().detail && s().detail->work ? s().detail->work->size() : 0; }
};

}  // namespace

TEST_F(PortalsModel, SelectionLoadsDetailDashboardPerformanceThenProfile) {
    server.clearRequests();
    loadFirst();
    EXPECT_EQ(s().selectedID, QStringLiteral("pa1"));
    QList<QByteArray> targets;
    for (const auto& r : server.requests()) targets.append(r.target);
    const QList<QByteArray> expected = {"/api/portal-admin/accounts", "/api/portal-admin/access",
                                        "/api/portal-admin/accounts/pa1", "/api/portal-admin/accounts/pa1/dashboard?range=30",
                                        "/api/portal-admin/performance/pa1?range=28", "/api/portal-admin/profiles/pa1"};
    EXPECT_EQ(targets, expected);
    EXPECT_TRUE(model->detailIsShown());
    EXPECT_EQ(s().form.name, QStringLiteral("Northwind Dental"));
    EXPECT_EQ(s().form.budget, QStringLiteral("1500.5"));
    EXPECT_EQ(s().gbpLocation, QStringLiteral("accounts/1234567890/locations/9876543210"));
    EXPECT_FALSE(s().reportMonth.isEmpty());
    EXPECT_EQ(signedOut, 0);

    // A reload that keeps the selection reloads only its detail.
    server.clearRequests();
    runTask(model->loadPortals());
    targets.clear();
    for (const auto& r : server.requests()) targets.append(r.target);
    EXPECT_EQ(targets, (QList<QByteArray>{"/api/portal-admin/accounts", "/api/portal-admin/access", "/api/portal-admin/accounts/pa1"}));
}

TEST_F(PortalsModel, RepliesForALeftPortalOrRangeAreDropped) {
    loadFirst();
    ReadReplies replies(client.api);
    // A's detail answers late, after B was selected.
    PlazaHttpResponse late = PlazaHttpResponse::raw(200, "application/json", detailJson("pa2", "Late Cedar"));
    late.delayMs = 400;
    server.pushFault(late);
    model->setSelectedID(QStringLiteral("pa2"));
    model->setSelectedID(QStringLiteral("pa3"));
    ASSERT_TRUE(waitUntil([&] { return s().profile && s().profile->id == "pa3"; }));
    ASSERT_TRUE(waitUntil([&] { return replies.saw("/api/portal-admin/accounts/pa2"); }));
    ASSERT_TRUE(s().detail);
    EXPECT_EQ(s().detail->id, QStringLiteral("pa3"));
    EXPECT_EQ(s().form.id, QStringLiteral("pa3"));
    // The overtaken selection sent no profile request.
    EXPECT_EQ(count("GET", "/api/portal-admin/profiles/pa2"), 0);

    // Range 30 → 7 → 90: the reply for 7 comes last and is dropped.
    PlazaHttpResponse slow = PlazaHttpResponse::raw(200, "application/json",
        R"({"range":7,"sample":true,"generated_at":"x","ga4":{"status":"ok"},"gsc":{"status":"ok"},"leads":{"status":"ok"},"website":{"status":"up"}})");
    slow.delayMs = 400;
    server.pushFault(slow);
    model->setDashboardDays(7);
    model->setDashboardDays(90);
    ASSERT_TRUE(waitUntil([&] { return s().dashboard && s().dashboard->range == 90; }));
    ASSERT_TRUE(waitUntil([&] { return replies.saw("/api/portal-admin/accounts/pa3/dashboard?range=7"); }));
    EXPECT_EQ(s().dashboard->range, 90);
    EXPECT_FALSE(s().dashboard->sample);
}

TEST_F(PortalsModel, OverlappingListLoadsKeepTheNewest) {
    loadFirst();
    ReadReplies replies(client.api);
    PlazaHttpResponse old = PlazaHttpResponse::raw(200, "application/json",
        R"({"accounts":[{"id":"old","name":"Old list","domain":"","active":true,"people":[]}],"portal_url":"x"})");
    old.delayMs = 400;
    server.pushFault(old, "GET", "/api/portal-admin/accounts");
    model->start(model->loadPortals());
    ASSERT_TRUE(waitUntil([&] { return received("GET", "/api/portal-admin/accounts"); }));
    runTask(model->loadPortals());
    // The older list, read last, changes nothing.
    ASSERT_TRUE(waitUntil([&] { return replies.times("/api/portal-admin/accounts") == 2; }));
    ASSERT_TRUE(s().portals);
    EXPECT_GT(s().portals->accounts.size(), 1);
    EXPECT_EQ(s().selectedID, QStringLiteral("pa1"));
}

TEST_F(PortalsModel, OneActionAtATime) {
    loadFirst();
    server.clearRequests();
    model->start(model->refresh("pa1"));
    model->start(model->refresh("pa1"));
    model->start(model->acknowledge("pa1-al1"));
    ASSERT_TRUE(waitUntil([&] { return !s().busy; }));
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/refresh"), 1);
    EXPECT_EQ(count("POST", "/api/portal-admin/alerts/"), 0);
    EXPECT_EQ(s().notice, QStringLiteral("Sources checked."));
}

// An add whose answer is lost holds further adds to that portal, for as long as the client
// runs, until a read of the portal tells: here the read started at once fails, so the hold
// stands (a new pane whose read fails too keeps it) until the banner's Reload has landed.
TEST_F(PortalsModel, UnclearWorkHoldsThatPortalUntilItsReloadLands) {
    const PlazaHttpResponse unread = PlazaHttpResponse::error(503, QStringLiteral("Try again shortly."));
    for (const PlazaLostReply how :
         {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable, PlazaLostReply::failedWithMessage}) {
        SCOPED_TRACE(int(how));
        model = std::make_unique<PlazaPortalsModel>(client.api, [this] { ++signedOut; });
        loadFirst();
        const qsizetype before = workCount();
        model->setWorkFields(QStringLiteral("  Wrote a page "), QStringLiteral(" d "), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
        server.clearRequests();
        server.loseReplies("POST", "/api/portal-admin/accounts/pa1/work", how);
        server.pushFault(unread, "GET", "/api/portal-admin/accounts/pa1");
        runTask(model->createWork("pa1"));
        EXPECT_TRUE(model->workUncertain());
        EXPECT_FALSE(s().actionError.isEmpty());
        EXPECT_EQ(lastBody("POST", "/api/portal-admin/accounts/pa1/work").value("title"), QStringLiteral("Wrote a page"));
        runTask(model->createWork("pa1"));

        // The hold outlives the pane: a new one over the same client refuses the add too.
        model = std::make_unique<PlazaPortalsModel>(client.api, [this] { ++signedOut; });
        server.pushFault(unread, "GET", "/api/portal-admin/accounts/pa1");
        loadFirst();
        EXPECT_TRUE(model->workUncertain());
        model->setWorkFields(QStringLiteral("Wrote a page"), QString(), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
        runTask(model->createWork("pa1"));
        EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/work"), 1);
        // Another portal is not held.
        EXPECT_FALSE(model->isHeld(PlazaPortalsModel::Held::work, QStringLiteral("pa2")));

        // Reload: the hold stands while its read is under way and is lifted when it lands.
        server.clearRequests();
        server.delayReplies("GET", "/api/portal-admin/accounts/pa1", 800);
        model->retryAfterUnclearWork();
        ASSERT_TRUE(waitUntil([&] { return received("GET", "/api/portal-admin/accounts/pa1"); }));
        EXPECT_TRUE(model->workUncertain());
        ASSERT_TRUE(waitUntil([&] { return !model->workUncertain(); }));
        EXPECT_EQ(workCount(), before + 1);
        EXPECT_EQ(s().notice, QStringLiteral("Work logged.")) << "the read found the entry";
        server.clearFaults();
    }
    EXPECT_EQ(signedOut, 0);
}

TEST_F(PortalsModel, RefusedWorkIsNoHoldAndKeepsTheTypedEntry) {
    loadFirst();
    model->prepareWork();
    model->setWorkFields(QStringLiteral("Fixed the footer"), QString(), QStringLiteral("Website"), QStringLiteral("2026-12-02"));
    server.pushFault(PlazaHttpResponse::error(400, QStringLiteral("Give the work a date.")), "POST", "/api/portal-admin/accounts/pa1/work");
    runTask(model->createWork("pa1"));
    EXPECT_EQ(s().actionError, QStringLiteral("Give the work a date."));
    EXPECT_FALSE(model->workUncertain());
    // Opening the sheet again offers what was typed.
    model->prepareWork();
    EXPECT_EQ(s().workTitle, QStringLiteral("Fixed the footer"));
    EXPECT_EQ(s().workCategory, QStringLiteral("Website"));
    runTask(model->createWork("pa1"));
    EXPECT_EQ(s().notice, QStringLiteral("Work logged."));
    model->prepareWork();
    EXPECT_TRUE(s().workTitle.isEmpty());
}

TEST_F(PortalsModel, UnclearBuildAndInviteAreNotSentTwice) {
    loadFirst();
    model->setReportMonth(QStringLiteral("2026-08"));
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/reports", PlazaLostReply::badGateway);
    runTask(model->buildReport("pa1"));
    // The read started at once shows the report the service made: nothing is built twice.
    EXPECT_FALSE(model->reportUncertain());
    EXPECT_TRUE(model->reportMonthTaken());
    EXPECT_EQ(s().notice, QStringLiteral("The 2026-08 report is built as a private draft. Open it from the portal's reports."));
    runTask(model->buildReport("pa1"));
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/reports"), 1);

    // When that read fails, the month stays held (and only that month: another one is a
    // report of its own).
    const PlazaHttpResponse unread = PlazaHttpResponse::error(503, QStringLiteral("Try again shortly."));
    model->setReportMonth(QStringLiteral("2026-07"));
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/reports", PlazaLostReply::badGateway);
    server.pushFault(unread, "GET", "/api/portal-admin/accounts/pa1");
    runTask(model->buildReport("pa1"));
    EXPECT_TRUE(model->reportUncertain());
    EXPECT_TRUE(model->reportMonthHeld());
    EXPECT_TRUE(s().actionError.contains("may have been built"));
    runTask(model->buildReport("pa1"));
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/reports"), 1);
    model->setReportMonth(QStringLiteral("2026-06"));
    EXPECT_FALSE(model->reportMonthHeld());

    model->prepareInvite();
    model->setInviteFields(QStringLiteral("  Ada "), QStringLiteral(" ada@northwind.example "));
    const qsizetype people = s().detail->people.size();
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/invite", PlazaLostReply::failedWithMessage);
    server.pushFault(unread, "GET", "/api/portal-admin/accounts/pa1");
    runTask(model->invite());
    EXPECT_TRUE(model->inviteUncertain());
    EXPECT_FALSE(s().inviteResult);
    // A corrected address is a new invite only once a read has shown the first one.
    model->setInviteFields(QStringLiteral("Ada"), QStringLiteral("ada.l@northwind.example"));
    runTask(model->invite());
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/invite"), 1);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().value(0).body).object(),
              (QJsonObject{{"name", "Ada"}, {"email", "ada@northwind.example"}}));
    // Another selection shows that portal's own state, and its reads leave pa1's holds alone.
    selectAndWait(QStringLiteral("pa2"));
    EXPECT_FALSE(model->reportUncertain());
    EXPECT_FALSE(model->inviteUncertain());
    EXPECT_TRUE(model->isHeld(PlazaPortalsModel::Held::report, QStringLiteral("pa1")));
    EXPECT_TRUE(model->isHeld(PlazaPortalsModel::Held::invite, QStringLiteral("pa1")));
    // Back on pa1, its read shows both records the service made: both holds are lifted.
    selectAndWait(QStringLiteral("pa1"));
    EXPECT_FALSE(model->reportUncertain());
    EXPECT_FALSE(model->inviteUncertain());
    EXPECT_EQ(s().detail->people.size(), people + 1);
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/invite"), 1);
}

// Reload on an unclear banner lifts the hold only when its read lands: not while the read is
// under way, and not when the read itself fails (it showed nothing). Every kind of hold alike.
TEST_F(PortalsModel, ReloadLiftsAHoldOnlyWhenItsReadLands) {
    struct Case {
        const char* name;
        PlazaPortalsModel::Held kind;
        QByteArray route;
        std::function<void(PlazaPortalsModel&)> write;
        void (PlazaPortalsModel::*retry)();
    };
    const QList<Case> cases = {
        {"work", PlazaPortalsModel::Held::work, "/api/portal-admin/accounts/pa1/work",
         [](PlazaPortalsModel& m) {
             m.setWorkFields(QStringLiteral("Wrote a page"), QString(), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
             runTask(m.createWork("pa1"));
         },
         &PlazaPortalsModel::retryAfterUnclearWork},
        {"report", PlazaPortalsModel::Held::report, "/api/portal-admin/accounts/pa1/reports",
         [](PlazaPortalsModel& m) {
             m.setReportMonth(QStringLiteral("2026-08"));
             runTask(m.buildReport("pa1"));
         },
         &PlazaPortalsModel::retryAfterUnclearReport},
        {"invite", PlazaPortalsModel::Held::invite, "/api/portal-admin/accounts/pa1/invite",
         [](PlazaPortalsModel& m) {
             m.prepareInvite();
             m.setInviteFields(QStringLiteral("Ada"), QStringLiteral("ada@northwind.example"));
             runTask(m.invite());
         },
         &PlazaPortalsModel::retryAfterUnclearInvite},
    };
    const QByteArray detail = "/api/portal-admin/accounts/pa1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model = std::make_unique<PlazaPortalsModel>(client.api, [this] { ++signedOut; });
        loadFirst();
        server.loseReplies("POST", c.route, PlazaLostReply::badGateway);
        // The read that starts at once fails as well: it showed nothing.
        server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Try again shortly.")), "GET", detail);
        c.write(*model);
        ASSERT_TRUE(model->isHeld(c.kind, QStringLiteral("pa1")));
        server.clearFaults();

        // The reload's read fails: it showed nothing, the hold stands.
        server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Try again shortly.")), "GET", detail);
        (model.get()->*c.retry)();
        ASSERT_TRUE(waitUntil([&] { return !s().detailError.isEmpty(); }));
        EXPECT_TRUE(model->isHeld(c.kind, QStringLiteral("pa1")));

        // The next one is slow: held while it runs, lifted once it lands.
        server.clearRequests();
        server.delayReplies("GET", detail, 600);
        (model.get()->*c.retry)();
        ASSERT_TRUE(waitUntil([&] { return received("GET", detail); }));
        EXPECT_TRUE(model->isHeld(c.kind, QStringLiteral("pa1")));
        ASSERT_TRUE(waitUntil([&] { return !model->isHeld(c.kind, QStringLiteral("pa1")); }));
        EXPECT_TRUE(s().detailError.isEmpty());
        server.clearFaults();
    }
    EXPECT_EQ(signedOut, 0);
}

TEST_F(PortalsModel, LostKeyReplyWarnsAndReloads) {
    loadFirst();
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/quill-key", PlazaLostReply::unreadable);
    runTask(model->issueQuillKey("pa1"));
    EXPECT_FALSE(s().revealedKey);
    EXPECT_TRUE(s().actionError.contains("The older key may already have stopped working."));
    EXPECT_EQ(count("GET", "/api/portal-admin/accounts/pa1"), 1);
    // A refusal changed nothing on the service: no such warning.
    server.pushFault(PlazaHttpResponse::error(403, QStringLiteral("Only owners issue keys.")), "POST",
                     "/api/portal-admin/accounts/pa1/quill-key");
    runTask(model->issueQuillKey("pa1"));
    EXPECT_EQ(s().actionError, QStringLiteral("Only owners issue keys."));

    runTask(model->issueLeadKey("pa1"));
    ASSERT_TRUE(s().revealedKey);
    const QString first = s().revealedKey->id;
    EXPECT_EQ(s().revealedKey->account, QStringLiteral("pa1"));
    EXPECT_TRUE(s().revealedKey->help.contains("Bearer <key>"));
    EXPECT_FALSE(s().revealedKey->help.contains(s().revealedKey->key));
    runTask(model->issueLeadKey("pa1"));
    EXPECT_NE(s().revealedKey->id, first);
    model->closeKey();
    EXPECT_FALSE(s().revealedKey);
}

// A write's reply belongs to the portal it was made for, when the user has moved on.
TEST_F(PortalsModel, LateRepliesStayWithTheirPortal) {
    loadFirst();
    const auto person = s().detail->people.first();
    // A sign-in link for a person of pa1 that comes back while pa2 is shown.
    server.delayReplies("POST", "/api/portal-admin/accounts/pa1/people/", 400);
    model->start(model->freshLink(person, QStringLiteral("pa1")));
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/api/portal-admin/accounts/pa1/people/") == 1; }));
    selectAndWait(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] { return !s().busy; }));
    EXPECT_FALSE(s().personLink);

    // A key issued for pa1 that comes back while pa2 is shown waits for pa1, and says so.
    selectAndWait(QStringLiteral("pa1"));
    server.delayReplies("POST", "/api/portal-admin/accounts/pa1/lead-key", 400);
    model->start(model->issueLeadKey(QStringLiteral("pa1")));
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/api/portal-admin/accounts/pa1/lead-key") == 1; }));
    selectAndWait(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] { return !s().busy; }));
    ASSERT_TRUE(s().revealedKey);
    EXPECT_EQ(s().revealedKey->account, QStringLiteral("pa1"));
    EXPECT_TRUE(s().notice.contains("Northwind Dental")) << s().notice.toStdString();
    EXPECT_EQ(s().detail->id, QStringLiteral("pa2"));

    // A work entry for pa1 whose answer is lost after pa2 was chosen holds pa1, not pa2.
    model->setWorkFields(QStringLiteral("Late entry"), QString(), QStringLiteral("SEO"), QStringLiteral("2026-12-03"));
    selectAndWait(QStringLiteral("pa1"));
    // (A late gateway failure: what the service did is not the point here, whose portal the
    // hold is on is.)
    PlazaHttpResponse gateway = PlazaHttpResponse::raw(502, "text/html", "<html>Bad gateway</html>");
    gateway.delayMs = 400;
    server.pushFault(gateway, "POST", "/api/portal-admin/accounts/pa1/work");
    // The read of pa1 after it fails too, so that the hold stands.
    server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Try again shortly.")), "GET", "/api/portal-admin/accounts/pa1");
    model->start(model->createWork(QStringLiteral("pa1")));
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/api/portal-admin/accounts/pa1/work") == 1; }));
    selectAndWait(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] { return !s().busy; }));
    EXPECT_FALSE(model->workUncertain());
    EXPECT_TRUE(model->isHeld(PlazaPortalsModel::Held::work, QStringLiteral("pa1")));
    EXPECT_TRUE(s().actionError.startsWith("Northwind Dental: ")) << s().actionError.toStdString();
    runTask(model->createWork(QStringLiteral("pa2")));
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa2/work"), 1);
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/work"), 1);
}

TEST_F(PortalsModel, WritableRule) {
    loadFirst();
    const struct {
        const char* name;
        const char* portal;
        QSet<QString> writable;
        bool admin;
        bool expected;
    } cases[] = {
        {"listed record", "pa1", {"c-1001"}, false, true},
        {"record not listed, administrator", "pa1", {"c-1002"}, true, false},
        {"no record, administrator", "pa9", {}, true, true},
        {"no record, member", "pa9", {"c-1001"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setBoardAccess(c.writable, c.admin);
        model->setSelectedID(QString::fromUtf8(c.portal));
        EXPECT_EQ(model->isWritable(), c.expected);
    }
    waitUntil([&] { return s().profile.has_value(); });
}

TEST_F(PortalsModel, UnsavedNoteSurvivesReloadsOfItsMonth) {
    loadFirst();
    model->setNoteMonth(QStringLiteral("2026-12"));
    EXPECT_TRUE(s().notePublished);
    model->setNoteBody(QStringLiteral("A draft I have not saved"));
    runTask(model->acknowledge("pa1-al1"));
    EXPECT_EQ(s().noteBody, QStringLiteral("A draft I have not saved"));
    EXPECT_TRUE(model->noteHasUnsavedEdit());
    // Another month with a note replaces the editor; one without keeps the text for it.
    model->setNoteMonth(QStringLiteral("2026-11"));
    EXPECT_FALSE(s().notePublished);
    EXPECT_TRUE(s().noteBody.startsWith("November"));
    model->setNoteBody(QStringLiteral("Moved text"));
    model->setNoteMonth(QStringLiteral("2026-05"));
    EXPECT_EQ(s().noteBody, QStringLiteral("Moved text"));
    // A saved note is no unsaved edit: the reload shows what the service stored.
    runTask(model->saveNote("pa1"));
    EXPECT_EQ(s().notice, QStringLiteral("Saved · only the team can see it."));
    EXPECT_FALSE(model->noteHasUnsavedEdit());
    ASSERT_TRUE(model->currentNote());
    EXPECT_EQ(model->currentNote()->body, QStringLiteral("Moved text"));
}

// "Show to client" goes out as chosen, and text typed while the note is saved stays.
TEST_F(PortalsModel, NoteSendsItsSwitchAndKeepsTypingDuringTheSave) {
    loadFirst();
    for (const bool published : {false, true}) {
        SCOPED_TRACE(published);
        model->setNoteMonth(QStringLiteral("2026-06"));
        model->setNoteBody(QStringLiteral("June went well."));
        model->setNotePublished(published);
        runTask(model->saveNote("pa1"));
        const QJsonObject body = lastBody("POST", "/api/portal-admin/accounts/pa1/notes");
        EXPECT_EQ(body, (QJsonObject{{"month", "2026-06"}, {"body", "June went well."}, {"published", published}}));
        ASSERT_TRUE(model->currentNote());
        EXPECT_EQ(model->currentNote()->published.value_or(0) != 0, published);
    }
    server.delayReplies("POST", "/api/portal-admin/accounts/pa1/notes", 300);
    model->setNoteBody(QStringLiteral("June went well. More"));
    model->start(model->saveNote("pa1"));
    model->setNoteBody(QStringLiteral("June went well. More, typed while saving"));
    ASSERT_TRUE(waitUntil([&] { return !s().busy; }));
    EXPECT_EQ(lastBody("POST", "/api/portal-admin/accounts/pa1/notes").value("body"), QStringLiteral("June went well. More"));
    EXPECT_EQ(s().noteBody, QStringLiteral("June went well. More, typed while saving"));
    EXPECT_TRUE(model->noteHasUnsavedEdit());
}

TEST_F(PortalsModel, BusinessProfileSaveSendsTheLoadedAnalyticsAndSearchSettings) {
    loadFirst();
    ASSERT_TRUE(s().performance && s().performance->settings);
    const auto loaded = *s().performance->settings;
    ASSERT_FALSE(loaded.ga4_property.value_or(QString()).isEmpty());
    model->setGbpLocation(QStringLiteral(" locations/555 "));
    runTask(model->saveGBP("pa1"));
    EXPECT_EQ(lastBody("PATCH", "/api/portal-admin/performance/pa1/settings"),
              (QJsonObject{{"ga4_property", *loaded.ga4_property},
                           {"gsc_site", loaded.gsc_site.value_or(QString())},
                           {"gbp_location", "locations/555"},
                           {"range", 28}}));
    EXPECT_EQ(s().notice, QStringLiteral("Business Profile location saved."));
    EXPECT_EQ(s().gbpLocation, QStringLiteral("locations/555"));
    // A location typed and not saved survives a reload of the client.
    model->setGbpLocation(QStringLiteral("locations/777"));
    runTask(model->loadPerformance("pa1"));
    EXPECT_EQ(s().gbpLocation, QStringLiteral("locations/777"));
}

TEST_F(PortalsModel, SettingsKeepUnsavedEditsAcrossReloadsAndSaves) {
    loadFirst();
    // A reload keeps what the user typed and brings what changed elsewhere.
    PortalSettingsForm typed = s().form;
    typed.calls = QStringLiteral("CallRail typed");
    model->setForm(typed);
    runTask(updatePortalAccount(client.api, QStringLiteral("pa1"), QJsonObject{{"cms_host", "cms.moved.example"}}));
    runTask(model->loadDetail(QStringLiteral("pa1")));
    EXPECT_EQ(s().form.calls, QStringLiteral("CallRail typed"));
    EXPECT_EQ(s().form.cmsHost, QStringLiteral("cms.moved.example"));
    EXPECT_EQ(s().savedForm.cmsHost, QStringLiteral("cms.moved.example"));
    EXPECT_EQ(s().form.changes(s().savedForm).fields, (QJsonObject{{"calls_source", "CallRail typed"}}));

    // A save replaces only what it sent: a field typed while it ran stays.
    PortalSettingsForm f = s().form;
    f.name = QStringLiteral("Northwind Dental Care");
    model->setForm(f);
    server.delayReplies("PATCH", "/api/portal-admin/accounts/pa1", 300);
    model->start(model->saveSettings("pa1"));
    ASSERT_TRUE(s().busy);
    PortalSettingsForm late = s().form;
    late.domain = QStringLiteral("typed-while-saving.example");
    model->setForm(late);
    ASSERT_TRUE(waitUntil([&] { return !s().busy; }));
    EXPECT_EQ(s().notice, QStringLiteral("Portal settings saved."));
    EXPECT_EQ(lastBody("PATCH", "/api/portal-admin/accounts/pa1"),
              (QJsonObject{{"name", "Northwind Dental Care"}, {"calls_source", "CallRail typed"}}));
    EXPECT_EQ(s().savedForm.name, QStringLiteral("Northwind Dental Care"));
    EXPECT_EQ(s().form.name, QStringLiteral("Northwind Dental Care"));
    EXPECT_EQ(s().form.domain, QStringLiteral("typed-while-saving.example"));
    EXPECT_EQ(model->selectedAccount()->name, QStringLiteral("Northwind Dental Care"));
}

// A budget is read as every money field reads typed dollars: nothing that is not exact cents
// is sent.
TEST_F(PortalsModel, BudgetGoesOutInExactCents) {
    loadFirst();
    for (const char* refused : {"1500.555", "1e3"}) {
        PortalSettingsForm f = s().form;
        f.budget = QString::fromUtf8(refused);
        model->setForm(f);
        runTask(model->saveSettings("pa1"));
        EXPECT_EQ(count("PATCH", "/api/portal-admin/accounts/pa1"), 0) << refused;
    }
    PortalSettingsForm f = s().form;
    f.budget = QStringLiteral("$2,000.25");
    model->setForm(f);
    runTask(model->saveSettings("pa1"));
    EXPECT_EQ(lastBody("PATCH", "/api/portal-admin/accounts/pa1"), (QJsonObject{{"ads_monthly_budget", 2000.25}}));
    EXPECT_EQ(s().savedForm.budget, QStringLiteral("2000.25"));
}

// A write that may have happened all the same (a 5xx with its own message, here) says so and
// reloads the portal; typing is kept; nothing is sent again by itself.
TEST_F(PortalsModel, UnclearIdempotentWriteReloadsAndSaysSo) {
    loadFirst();
    model->setNoteMonth(QStringLiteral("2026-04"));
    model->setNoteBody(QStringLiteral("April notes"));
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/notes", PlazaLostReply::failedWithMessage);
    runTask(model->saveNote("pa1"));
    EXPECT_TRUE(s().actionError.contains("may have gone through")) << s().actionError.toStdString();
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/notes"), 1);
    EXPECT_EQ(count("GET", "/api/portal-admin/accounts/pa1"), 1);
    EXPECT_EQ(s().noteBody, QStringLiteral("April notes"));
    ASSERT_TRUE(model->currentNote());
    EXPECT_FALSE(model->noteHasUnsavedEdit());
    // A refusal (4xx with the service's message) is shown as it is, without a reload.
    server.clearRequests();
    server.pushFault(PlazaHttpResponse::error(409, QStringLiteral("This note is being edited.")), "POST", "/api/portal-admin/accounts/pa1/notes");
    runTask(model->saveNote("pa1"));
    EXPECT_EQ(s().actionError, QStringLiteral("This note is being edited."));
    EXPECT_EQ(count("GET", "/api/portal-admin/accounts/pa1"), 0);
}

TEST(PortalsModelProfile, ALateProfileOfALeftPortalIsDropped) {
    PlazaTestClient client;
    // Ahead of the sandbox's own route: the profile of pa2 answers late.
    client.server.route("GET", "/api/portal-admin/profiles/:id", [](const PlazaHttpRequest& r) {
        const QString id = r.params.value(0);
        auto reply = PlazaHttpResponse::json(QJsonObject{
            {"id", id}, {"name", id}, {"domain", ""}, {"active", true}, {"kinds", QJsonArray()},
            {"accounts", QJsonArray{QJsonObject{{"kind", "k"}, {"label", "Account of " + id}, {"url", ""}, {"handle", ""},
                                                {"onepassword_url", ""}, {"status", "connected"}, {"managed", true}}}}});
        if (id == QLatin1String("pa2")) reply.delayMs = 400;
        return reply;
    });
    client.signInSandbox(QStringLiteral("u-1"));
    PlazaPortalsModel model(client.api, [] {});
    runTask(model.loadPortals());
    ASSERT_TRUE(waitUntil([&] { return model.state().profile.has_value(); }));
    ReadReplies replies(client.api);
    model.setSelectedID(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& r : client.server.requests())
            if (r.target == "/api/portal-admin/profiles/pa2") return true;
        return false;
    }));
    model.setSelectedID(QStringLiteral("pa3"));
    ASSERT_TRUE(waitUntil([&] { return model.state().profile && model.state().profile->id == "pa3"; }));
    ASSERT_TRUE(waitUntil([&] { return replies.saw("/api/portal-admin/profiles/pa2"); }));
    ASSERT_TRUE(model.state().profile);
    EXPECT_EQ(model.state().profile->id, QStringLiteral("pa3"));
}

// A write that makes a record is held by its portal as soon as its answer is unclear, also when
// the pane was closed while it was on its way; the next pane's read of the portal tells.
TEST_F(PortalsModel, AnUnclearWriteIsHeldWhenThePaneClosedWhileItWasOnItsWay) {
    client.api.holds().setTimeoutGrace(std::chrono::milliseconds(300));
    struct Case {
        const char* name;
        QByteArray route;
        QString key;
        std::function<void(PlazaPortalsModel&)> write;
    };
    const QList<Case> cases = {
        {"work", "/api/portal-admin/accounts/pa1/work", QStringLiteral("portals.work/pa1"),
         [](PlazaPortalsModel& m) {
             m.setWorkFields(QStringLiteral("Wrote a page"), QString(), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
             m.start(m.createWork("pa1"));
         }},
        {"report", "/api/portal-admin/accounts/pa1/reports", QStringLiteral("portals.report/pa1/2026-08"),
         [](PlazaPortalsModel& m) {
             m.setReportMonth(QStringLiteral("2026-08"));
             m.start(m.buildReport("pa1"));
         }},
        {"invite", "/api/portal-admin/accounts/pa1/invite", QStringLiteral("portals.invite/pa1"),
         [](PlazaPortalsModel& m) {
             m.prepareInvite();
             m.setInviteFields(QStringLiteral("Ada"), QStringLiteral("ada@northwind.example"));
             m.start(m.invite());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model = std::make_unique<PlazaPortalsModel>(client.api, [this] { ++signedOut; });
        loadFirst();
        // A gateway answers late, and without the service having seen the write.
        PlazaHttpResponse gateway = PlazaHttpResponse::raw(502, "text/html", "<html>Bad gateway</html>");
        gateway.delayMs = 400;
        server.pushFault(gateway, "POST", c.route);
        server.clearRequests();
        c.write(*model);
        ASSERT_TRUE(waitUntil([&] { return count("POST", c.route) == 1; }));
        model.reset();
        ASSERT_TRUE(waitUntil([&] { return client.api.holds().isHeld(c.key); }));

        // A new pane refuses the write until its read of the portal, once the service can have
        // finished (the grace after a gateway error), has shown it did not happen.
        model = std::make_unique<PlazaPortalsModel>(client.api, [this] { ++signedOut; });
        loadFirst();
        int details = 1;  // the first read has landed: read again until one tells
        QObject::connect(model.get(), &PlazaPortalsModel::changed, [&](unsigned parts) { details += parts & PlazaPortalsModel::Detail ? 1 : 0; });
        ASSERT_TRUE(waitUntil(
            [&] {
                if (details > 0) {
                    details = 0;
                    model->start(model->loadDetail(QStringLiteral("pa1")));
                }
                return !client.api.holds().isHeld(c.key);
            },
            15000));
        EXPECT_FALSE(s().actionError.isEmpty()) << "what the read showed";
    }
    EXPECT_EQ(signedOut, 0);
}

// After a time-out the service may still be working on the add: a read made at once does not
// say it failed, so the add is not sent again; once the service can have finished, a read does.
TEST_F(PortalsModel, AReadRightAfterATimeOutDoesNotLetTheAddGoAgain) {
    loadFirst();
    // The service can have finished two seconds after the time-out.
    client.api.holds().setTimeoutGrace(std::chrono::milliseconds(2000));
    const qsizetype before = workCount();
    model->setWorkFields(QStringLiteral("Wrote a page"), QString(), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
    server.clearRequests();
    server.pushFault(PlazaHttpResponse::error(504, QStringLiteral("The gateway timed out.")), "POST",
                     "/api/portal-admin/accounts/pa1/work");
    runTask(model->createWork("pa1"));
    ASSERT_TRUE(model->workUncertain());
    // The banner's Reload: its read lands and shows no such entry yet.
    int details = 0;
    QObject::connect(model.get(), &PlazaPortalsModel::changed, [&](unsigned parts) { details += parts & PlazaPortalsModel::Detail ? 1 : 0; });
    model->retryAfterUnclearWork();
    ASSERT_TRUE(waitUntil([&] { return details > 0; }));
    EXPECT_TRUE(model->workUncertain());
    runTask(model->createWork("pa1"));
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/work"), 1);

    // Long after: the read tells it did not happen, the typed entry is still there, and adding
    // is a new write.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (details > 0) {
                details = 0;
                model->retryAfterUnclearWork();
            }
            return !model->workUncertain();
        },
        15000));
    EXPECT_TRUE(s().actionError.startsWith(QStringLiteral("The work entry was not logged. You can log it again.")))
        << s().actionError.toStdString();
    EXPECT_FALSE(s().actionError.contains(QStringLiteral("The gateway timed out."))) << "a gateway's words are no reason of the service's";
    EXPECT_EQ(s().workTitle, QStringLiteral("Wrote a page"));
    runTask(model->createWork("pa1"));
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/work"), 2);
    EXPECT_EQ(workCount(), before + 1);
    EXPECT_EQ(s().notice, QStringLiteral("Work logged."));
}

// Every portal write a repeat does no harm to goes one at a time for its record: pressed on a
// portals page opened anew while the first press's write is on its way, it sends nothing, and
// that page is not left busy.
TEST(PortalsModelFlights, AWriteOnItsWayIsNotSentAgainFromAPageOpenedAnew) {
    using Shown = PlazaPortalsState;
    using Press = std::function<QCoro::Task<void>(PlazaPortalsModel&, const Shown&)>;
    struct Case {
        const char* name;
        QByteArray method;
        QString path;  // a prefix of the write's target; %1: the record the press is for
        std::function<void(PlazaPortalsModel&)> prepare;
        Press press;
        std::function<QString(const Shown&)> record;
    };
    std::optional<PlazaPortalReport> report;  // the open report's sheet, for its share switch
    const auto none = [](PlazaPortalsModel&) {};
    const auto noRecord = [](const Shown&) { return QString(); };
    const auto firstWork = [](const Shown& s) { return s.detail->work->first(); };
    const auto firstReport = [](const Shown& s) { return s.detail->reports->first(); };
    const auto firstPerson = [](const Shown& s) { return s.detail->people.first(); };
    const QList<Case> cases = {
        {"refresh", "POST", "/api/portal-admin/accounts/pa1/refresh", none,
         [](PlazaPortalsModel& m, const Shown&) { return m.refresh("pa1"); }, noRecord},
        {"acknowledge an alert", "POST", "/api/portal-admin/alerts/pa1-al1/ack", none,
         [](PlazaPortalsModel& m, const Shown&) { return m.acknowledge("pa1-al1"); }, noRecord},
        {"Google sync", "POST", "/api/portal-admin/performance/pa1/sync", none,
         [](PlazaPortalsModel& m, const Shown&) { return m.syncGoogle("pa1"); }, noRecord},
        {"Business Profile location", "PATCH", "/api/portal-admin/performance/pa1/settings",
         [](PlazaPortalsModel& m) { m.setGbpLocation("locations/555"); },
         [](PlazaPortalsModel& m, const Shown&) { return m.saveGBP("pa1"); }, noRecord},
        {"lead key", "POST", "/api/portal-admin/accounts/pa1/lead-key", none,
         [](PlazaPortalsModel& m, const Shown&) { return m.issueLeadKey("pa1"); }, noRecord},
        {"Quill key", "POST", "/api/portal-admin/accounts/pa1/quill-key", none,
         [](PlazaPortalsModel& m, const Shown&) { return m.issueQuillKey("pa1"); }, noRecord},
        {"revoke the Quill key", "DELETE", "/api/portal-admin/accounts/pa1/quill-key", none,
         [](PlazaPortalsModel& m, const Shown&) { return m.revokeQuillKey("pa1"); }, noRecord},
        {"settings", "PATCH", "/api/portal-admin/accounts/pa1",
         [](PlazaPortalsModel& m) {
             PortalSettingsForm f = m.state().form;
             f.name = "Northwind Dental Care";
             m.setForm(f);
         },
         [](PlazaPortalsModel& m, const Shown&) { return m.saveSettings("pa1"); }, noRecord},
        {"delete a work entry", "DELETE", "/api/portal-admin/accounts/pa1/work/%1", none,
         [firstWork](PlazaPortalsModel& m, const Shown& s) { return m.deleteWork(firstWork(s)); },
         [firstWork](const Shown& s) { return firstWork(s).id; }},
        {"note", "POST", "/api/portal-admin/accounts/pa1/notes",
         [](PlazaPortalsModel& m) {
             m.setNoteMonth("2026-06");
             m.setNoteBody("June went well.");
         },
         [](PlazaPortalsModel& m, const Shown&) { return m.saveNote("pa1"); }, noRecord},
        {"delete a report", "DELETE", "/api/portal-admin/reports/%1", none,
         [firstReport](PlazaPortalsModel& m, const Shown& s) { return m.deleteReport(firstReport(s)); },
         [firstReport](const Shown& s) { return firstReport(s).id; }},
        {"share a report", "PATCH", "/api/portal-admin/reports/%1", none,
         [&report](PlazaPortalsModel& m, const Shown&) { return m.setReportPublished(*report, !report->published); },
         [firstReport](const Shown& s) { return firstReport(s).id; }},
        {"sign-in link", "POST", "/api/portal-admin/accounts/pa1/people/%1/link", none,
         [firstPerson](PlazaPortalsModel& m, const Shown& s) { return m.freshLink(firstPerson(s), "pa1"); },
         [firstPerson](const Shown& s) { return firstPerson(s).id; }},
        {"remove a person", "DELETE", "/api/portal-admin/accounts/pa1/people/%1", none,
         [firstPerson](PlazaPortalsModel& m, const Shown& s) { return m.removePerson(firstPerson(s), "pa1"); },
         [firstPerson](const Shown& s) { return firstPerson(s).id; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlazaTestClient client;
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaPortalsModel first(client.api, [] {}), again(client.api, [] {});
        for (PlazaPortalsModel* m : {&first, &again}) {
            runTask(m->loadPortals());
            ASSERT_TRUE(waitUntil([&] { return m->state().profile.has_value(); }));
            c.prepare(*m);
        }
        const Shown shown = first.state();
        report = runTask(portalReport(client.api, shown.detail->reports->first().id));
        const QByteArray path = c.path.arg(c.record(shown)).toUtf8();
        const auto sent = [&] {
            int n = 0;
            for (const auto& r : client.server.requests()) n += r.method == c.method && r.target.startsWith(path);
            return n;
        };
        client.server.delayReplies(c.method, path, 400);
        PlazaPortalsModel::start(c.press(first, shown));
        ASSERT_TRUE(waitUntil([&] { return sent() == 1; }));
        PlazaPortalsModel::start(c.press(again, shown));
        EXPECT_FALSE(again.state().busy);
        ASSERT_TRUE(waitUntil([&] { return !first.state().busy; }));
        EXPECT_EQ(sent(), 1);
        EXPECT_TRUE(first.state().actionError.isEmpty()) << first.state().actionError.toStdString();
    }
}

// A write's reload of the portal the user just left never drops the load of the one now
// chosen: each portal's loads are told apart on their own.
TEST_F(PortalsModel, AWritesReloadOfALeftPortalNeverOvertakesTheChosenOne) {
    loadFirst();
    server.clearRequests();
    server.delayReplies("POST", "/api/portal-admin/accounts/pa1/refresh", 300);
    model->start(model->refresh("pa1"));
    ASSERT_TRUE(waitUntil([&] { return received("POST", "/api/portal-admin/accounts/pa1/refresh"); }));
    // pa2's detail is slow: the refresh lands and reloads pa1 while it is on its way; so is
    // pa2's Google performance, while pa1's is reloaded after its sync.
    server.delayReplies("GET", "/api/portal-admin/accounts/pa2", 2000);
    model->setSelectedID(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] { return received("GET", "/api/portal-admin/accounts/pa1"); }));
    ASSERT_TRUE(waitUntil([&] { return model->detailIsShown(); })) << "the chosen portal stays on Loading";
    EXPECT_EQ(s().detail->id, QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] { return !s().busy && s().profile && s().profile->id == "pa2"; }));
    EXPECT_EQ(s().detail->id, QStringLiteral("pa2"));
    EXPECT_TRUE(s().detailError.isEmpty());
    EXPECT_EQ(s().notice, QStringLiteral("Northwind Dental: Sources checked."));
}

// The Google numbers of a portal left while its sync ran are read again for that portal alone:
// the shown portal's card is not marked as loading by it.
TEST_F(PortalsModel, ASyncsReloadOfALeftPortalLeavesTheShownCardAlone) {
    loadFirst();
    ReadReplies replies(client.api);
    server.clearRequests();
    server.delayReplies("POST", "/api/portal-admin/performance/pa1/sync", 1200);
    server.delayReplies("GET", "/api/portal-admin/performance/pa1", 2000);
    model->start(model->syncGoogle("pa1"));
    ASSERT_TRUE(waitUntil([&] { return received("POST", "/api/portal-admin/performance/pa1/sync"); }));
    selectAndWait(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] { return received("GET", "/api/portal-admin/performance/pa1?range=28"); }));
    ASSERT_TRUE(s().performance);
    EXPECT_EQ(s().performance->account.id, QStringLiteral("pa2"));
    EXPECT_FALSE(s().performanceLoading) << "pa1's reload marks pa2's card as loading";
    ASSERT_TRUE(waitUntil([&] { return replies.saw("/api/portal-admin/performance/pa1?range=28") && !s().busy; }));
    EXPECT_EQ(s().performance->account.id, QStringLiteral("pa2"));
    EXPECT_FALSE(s().performanceLoading);
}

// The service keeps an invited address trimmed and lower-cased: a read after a lost answer
// recognises the person by the address as stored, not as typed.
TEST_F(PortalsModel, AnInviteIsRecognisedByTheAddressAsTheServiceStoresIt) {
    loadFirst();
    const qsizetype people = s().detail->people.size();
    model->prepareInvite();
    model->setInviteFields(QStringLiteral("Ada"), QStringLiteral(" Ada.Lovelace@Northwind.Example "));
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/invite", PlazaLostReply::failedWithMessage);
    runTask(model->invite());
    ASSERT_EQ(s().detail->people.size(), people + 1);
    EXPECT_EQ(s().detail->people.last().email, QStringLiteral("ada.lovelace@northwind.example"));
    EXPECT_FALSE(model->inviteUncertain());
    EXPECT_EQ(s().notice, QStringLiteral("Invite created for Ada.Lovelace@Northwind.Example. Make a new sign-in link for them "
                                         "to copy; Plaza has not emailed it."));
    EXPECT_TRUE(s().actionError.isEmpty()) << s().actionError.toStdString();
    EXPECT_TRUE(s().inviteEmail.isEmpty());
    runTask(model->invite());
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/invite"), 1);
    EXPECT_EQ(s().detail->people.size(), people + 1);
}

// A work entry the service refused with a 500 reads, once a read shows it was not logged, what
// that read said, and that says why: the service's own reason.
TEST_F(PortalsModel, AWorkEntryThatDidNotHappenSaysTheServicesReason) {
    loadFirst();
    const qsizetype before = workCount();
    QString told;
    QObject::connect(&client.api.holds(), &PlazaWriteHolds::settled, [&](const PlazaWriteReading& r) {
        if (r.key == QLatin1String("portals.work/pa1")) told = r.text;
    });
    model->prepareWork();
    model->setWorkFields(QStringLiteral("Fixed the footer"), QString(), QStringLiteral("Website"), QStringLiteral("2026-12-02"));
    model->closeWorkSheet();
    server.pushFault(PlazaHttpResponse::error(500, QStringLiteral("Temporary failure.")), "POST", "/api/portal-admin/accounts/pa1/work");
    runTask(model->createWork("pa1"));
    ASSERT_FALSE(told.isEmpty()) << "the read right after told";
    EXPECT_FALSE(model->workUncertain());
    EXPECT_EQ(workCount(), before);
    EXPECT_EQ(s().actionError, told) << "the pane shows what the read said";
    EXPECT_TRUE(s().actionError.contains(QStringLiteral("The work entry was not logged."))) << s().actionError.toStdString();
    EXPECT_TRUE(s().actionError.contains(QStringLiteral("Temporary failure."))) << s().actionError.toStdString();
    EXPECT_EQ(s().workTitle, QStringLiteral("Fixed the footer"));
}

// Two portals panes over one client share the holds: a write held in one that a read of the
// other finds is done in both. The first says so, lets go of what was typed for it, shows the
// record and sends nothing again.
TEST_F(PortalsModel, AReadInAnotherPaneTellsThisOneAboutItsHeldWrite) {
    struct Case {
        const char* name;
        QByteArray route;
        QString key;
        std::function<void(PlazaPortalsModel&)> type;
        std::function<QCoro::Task<void>(PlazaPortalsModel&)> press;
        QString done;
        std::function<qsizetype(const PlazaPortalsState&)> records;
    };
    const QList<Case> cases = {
        {"work", "/api/portal-admin/accounts/pa1/work", QStringLiteral("portals.work/pa1"),
         [](PlazaPortalsModel& m) {
             m.setWorkFields(QStringLiteral("Wrote a page"), QString(), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
         },
         [](PlazaPortalsModel& m) { return m.createWork("pa1"); },
         QStringLiteral("Work logged."),
         [](const PlazaPortalsState& st) { return st.detail && st.detail->work ? st.detail->work->size() : 0; }},
        {"report", "/api/portal-admin/accounts/pa1/reports", QStringLiteral("portals.report/pa1/2026-08"),
         [](PlazaPortalsModel& m) { m.setReportMonth(QStringLiteral("2026-08")); },
         [](PlazaPortalsModel& m) { return m.buildReport("pa1"); },
         QStringLiteral("The 2026-08 report is built as a private draft. Open it from the portal's reports."),
         [](const PlazaPortalsState& st) { return st.detail && st.detail->reports ? st.detail->reports->size() : 0; }},
        {"invite", "/api/portal-admin/accounts/pa1/invite", QStringLiteral("portals.invite/pa1"),
         [](PlazaPortalsModel& m) {
             m.prepareInvite();
             m.setInviteFields(QStringLiteral("Ada"), QStringLiteral("ada@northwind.example"));
         },
         [](PlazaPortalsModel& m) { return m.invite(); },
         QStringLiteral("Invite created for ada@northwind.example. Make a new sign-in link for them to copy; Plaza has not "
                        "emailed it."),
         [](const PlazaPortalsState& st) { return st.detail ? st.detail->people.size() : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlazaTestClient two;
        two.signInSandbox(QStringLiteral("u-1"));
        PlazaPortalsModel first(two.api, [] {}), other(two.api, [] {});
        for (PlazaPortalsModel* m : {&first, &other}) {
            runTask(m->loadPortals());
            ASSERT_TRUE(waitUntil([&] { return m->state().profile.has_value(); }));
        }
        const qsizetype before = c.records(first.state());
        // The answer is lost and the read right after fails too: held.
        two.server.loseReplies("POST", c.route, PlazaLostReply::badGateway);
        two.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Try again shortly.")), "GET",
                             "/api/portal-admin/accounts/pa1");
        c.type(first);
        runTask(c.press(first));
        ASSERT_TRUE(two.api.holds().isHeld(c.key));
        const auto sent = [&] {
            int n = 0;
            for (const auto& r : two.server.requests()) n += r.method == "POST" && r.target == c.route;
            return n;
        };
        ASSERT_EQ(sent(), 1);

        // The other pane's read finds the record; the first is pressed again at once, before
        // it has read the portal itself: nothing goes.
        runTask(other.loadDetail(QStringLiteral("pa1")));
        EXPECT_FALSE(two.api.holds().isHeld(c.key));
        EXPECT_EQ(first.state().notice, c.done);
        EXPECT_TRUE(first.state().actionError.isEmpty()) << first.state().actionError.toStdString();
        EXPECT_TRUE(first.state().workTitle.isEmpty());
        EXPECT_TRUE(first.state().inviteEmail.isEmpty());
        runTask(c.press(first));
        EXPECT_EQ(sent(), 1);
        ASSERT_TRUE(waitUntil([&] { return c.records(first.state()) == before + 1; })) << "the first pane shows the record";
        runTask(c.press(first));
        EXPECT_EQ(sent(), 1);
    }
}

// A dashboard load overtaken by a newer one of the same portal (a write's reload) never
// replaces the newer numbers when it answers last.
TEST_F(PortalsModel, AnOvertakenDashboardLoadIsDropped) {
    loadFirst();
    ReadReplies replies(client.api);
    PlazaHttpResponse older = PlazaHttpResponse::raw(200, "application/json",
        R"({"range":30,"sample":true,"generated_at":"x","ga4":{"status":"ok"},"gsc":{"status":"ok"},"leads":{"status":"ok"},"website":{"status":"up"}})");
    older.delayMs = 600;
    server.clearRequests();
    server.pushFault(older, "GET", "/api/portal-admin/accounts/pa1/dashboard");
    model->start(model->loadDashboard(QStringLiteral("pa1")));
    ASSERT_TRUE(waitUntil([&] { return received("GET", "/api/portal-admin/accounts/pa1/dashboard?range=30"); }));
    runTask(model->refresh(QStringLiteral("pa1")));
    ASSERT_TRUE(s().dashboard);
    EXPECT_FALSE(s().dashboard->sample);
    ASSERT_TRUE(waitUntil([&] { return replies.times("/api/portal-admin/accounts/pa1/dashboard?range=30") == 2; }));
    EXPECT_FALSE(s().dashboard->sample) << "the older numbers came last and replaced the newer";
}

// A report built or shared is done when the service said so, also when the read of the report
// after it fails: the pane says it was done, and the share's sheet shows the state sent.
TEST_F(PortalsModel, AReportWriteThatWentThroughIsDoneWhenItsReportCannotBeRead) {
    loadFirst();
    const PlazaHttpResponse unread = PlazaHttpResponse::error(503, QStringLiteral("Try again shortly."));
    model->setReportMonth(QStringLiteral("2026-08"));
    server.pushFault(unread, "GET", "/api/portal-admin/reports/");
    runTask(model->buildReport("pa1"));
    EXPECT_TRUE(model->reportMonthTaken());
    EXPECT_FALSE(s().openReport);
    EXPECT_TRUE(s().actionError.isEmpty()) << s().actionError.toStdString();
    EXPECT_EQ(s().notice, QStringLiteral("The 2026-08 report is built as a private draft. Open it from the portal's reports."));

    runTask(model->showReport(s().detail->reports->first().id));
    ASSERT_TRUE(s().openReport);
    const PlazaPortalReport shown = *s().openReport;
    server.pushFault(unread, "GET", "/api/portal-admin/reports/");
    runTask(model->setReportPublished(shown, !shown.published));
    EXPECT_TRUE(s().actionError.isEmpty()) << s().actionError.toStdString();
    EXPECT_EQ(s().notice, shown.published ? QStringLiteral("Report hidden from the client.") : QStringLiteral("Report shared with the client."));
    ASSERT_TRUE(s().openReport);
    EXPECT_EQ(s().openReport->published, !shown.published);
}

// An entry another pane logged after this one read the portal is no part of what was there
// before for this pane: when this pane's same entry fails, a read that finds the other one does
// not take it for this one's.
TEST_F(PortalsModel, AnEntryLoggedInAnotherPaneIsNotTakenForThisPanesWrite) {
    loadFirst();
    PlazaPortalsModel other(client.api, [] {});
    runTask(other.loadPortals());
    ASSERT_TRUE(waitUntil([&] { return other.state().profile.has_value(); }));
    const qsizetype before = workCount();
    other.setWorkFields(QStringLiteral("Wrote a page"), QString(), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
    runTask(other.createWork("pa1"));
    ASSERT_EQ(other.state().notice, QStringLiteral("Work logged."));

    model->setWorkFields(QStringLiteral("Wrote a page"), QString(), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
    server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), "POST", "/api/portal-admin/accounts/pa1/work");
    runTask(model->createWork("pa1"));
    EXPECT_EQ(workCount(), before + 1) << "only the other pane's entry";
    EXPECT_NE(s().notice.toStdString(), "Work logged.") << "the other pane's entry was taken for this one";
    EXPECT_EQ(s().workTitle, QStringLiteral("Wrote a page"));
}
