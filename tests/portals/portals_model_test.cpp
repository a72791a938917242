// The portal pane's model against the sandbox service: the order of a selection's loads,
// replies that arrive for a portal or a range the user has left, overlapping list loads, the
// busy flag, the holds after unclear writes (work, report build, invite, key issue), the
// writable rule, and the note editor across reloads.
#include "portals/portals_model.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QByteArray detailJson(const QString& id, const QString& name) {
    return QJsonDocument(QJsonObject{{"id", id}, {"name", name}, {"domain", ""}, {"active", true}, {"people", QJsonArray()}})
        .toJson(QJsonDocument::Compact);
}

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
    // A's detail answers late, after B was selected.
    PlazaHttpResponse late = PlazaHttpResponse::raw(200, "application/json", detailJson("pa2", "Late Cedar"));
    late.delayMs = 600;
    server.pushFault(late);
    model->setSelectedID(QStringLiteral("pa2"));
    model->setSelectedID(QStringLiteral("pa3"));
    ASSERT_TRUE(waitUntil([&] { return s().profile && s().profile->id == "pa3"; }));
    waitUntil([] { return false; }, 800);
    ASSERT_TRUE(s().detail);
    EXPECT_EQ(s().detail->id, QStringLiteral("pa3"));
    EXPECT_EQ(s().form.id, QStringLiteral("pa3"));
    // The overtaken selection sent no profile request.
    EXPECT_EQ(count("GET", "/api/portal-admin/profiles/pa2"), 0);

    // Range 30 → 7 → 90: the reply for 7 comes last and is dropped.
    PlazaHttpResponse slow = PlazaHttpResponse::raw(200, "application/json",
        R"({"range":7,"sample":true,"generated_at":"x","ga4":{"status":"ok"},"gsc":{"status":"ok"},"leads":{"status":"ok"},"website":{"status":"up"}})");
    slow.delayMs = 600;
    server.pushFault(slow);
    model->setDashboardDays(7);
    model->setDashboardDays(90);
    ASSERT_TRUE(waitUntil([&] { return s().dashboard && s().dashboard->range == 90; }));
    waitUntil([] { return false; }, 800);
    EXPECT_EQ(s().dashboard->range, 90);
    EXPECT_FALSE(s().dashboard->sample);
}

TEST_F(PortalsModel, OverlappingListLoadsKeepTheNewest) {
    loadFirst();
    PlazaHttpResponse old = PlazaHttpResponse::raw(200, "application/json",
        R"({"accounts":[{"id":"old","name":"Old list","domain":"","active":true,"people":[]}],"portal_url":"x"})");
    old.delayMs = 600;
    server.pushFault(old);
    model->start(model->loadPortals());
    runTask(model->loadPortals());
    waitUntil([] { return false; }, 800);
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

TEST_F(PortalsModel, UnclearWorkHoldsFurtherAdds) {
    for (const PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable}) {
        SCOPED_TRACE(int(how));
        model = std::make_unique<PlazaPortalsModel>(client.api, [this] { ++signedOut; });
        loadFirst();
        const qsizetype before = workCount();
        model->setWorkFields(QStringLiteral("  Wrote a page "), QStringLiteral(" d "), QStringLiteral("Content"), QStringLiteral("2026-12-01"));
        server.clearRequests();
        server.loseReplies("POST", "/api/portal-admin/accounts/pa1/work", how);
        runTask(model->createWork("pa1"));
        EXPECT_TRUE(s().workUncertain);
        EXPECT_FALSE(s().actionError.isEmpty());
        runTask(model->createWork("pa1"));
        EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/work"), 1);
        EXPECT_EQ(QJsonDocument::fromJson(server.requests().value(0).body).object().value("title"), QStringLiteral("Wrote a page"));
        // The retry clears the hold and reloads: the entry the service stored shows once.
        model->retryAfterUnclearWork();
        ASSERT_TRUE(waitUntil([&] { return workCount() == before + 1; }));
        EXPECT_FALSE(s().workUncertain);
        server.clearFaults();
    }
    EXPECT_EQ(signedOut, 0);
}

TEST_F(PortalsModel, UnclearBuildAndInviteAreNotSentTwice) {
    loadFirst();
    model->setReportMonth(QStringLiteral("2026-08"));
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/reports", PlazaLostReply::badGateway);
    runTask(model->buildReport("pa1"));
    EXPECT_TRUE(s().reportUncertain);
    EXPECT_TRUE(s().actionError.contains("may have been built"));
    // The reload after the failure shows the report the service made; nothing is built twice.
    EXPECT_TRUE(model->reportMonthTaken());
    runTask(model->buildReport("pa1"));
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/reports"), 1);

    model->prepareInvite();
    model->setInviteFields(QStringLiteral("  Ada "), QStringLiteral(" ada@northwind.example "));
    const qsizetype people = s().detail->people.size();
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/invite", PlazaLostReply::drop);
    runTask(model->invite());
    EXPECT_TRUE(s().inviteUncertain);
    EXPECT_FALSE(s().inviteResult);
    runTask(model->invite());
    EXPECT_EQ(count("POST", "/api/portal-admin/accounts/pa1/invite"), 1);
    EXPECT_EQ(s().detail->people.size(), people + 1);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests().value(0).body).object(),
              (QJsonObject{{"name", "Ada"}, {"email", "ada@northwind.example"}}));
    // Another selection lifts both holds.
    selectAndWait(QStringLiteral("pa2"));
    EXPECT_FALSE(s().reportUncertain);
    EXPECT_FALSE(s().inviteUncertain);
}

TEST_F(PortalsModel, LostKeyReplyWarnsAndReloads) {
    loadFirst();
    server.clearRequests();
    server.loseReplies("POST", "/api/portal-admin/accounts/pa1/quill-key", PlazaLostReply::unreadable);
    runTask(model->issueQuillKey("pa1"));
    EXPECT_FALSE(s().revealedKey);
    EXPECT_TRUE(s().actionError.endsWith("The older key may already have stopped working."));
    EXPECT_EQ(count("GET", "/api/portal-admin/accounts/pa1"), 1);

    runTask(model->issueLeadKey("pa1"));
    ASSERT_TRUE(s().revealedKey);
    const QString first = s().revealedKey->id;
    EXPECT_TRUE(s().revealedKey->help.contains("Bearer <key>"));
    EXPECT_FALSE(s().revealedKey->help.contains(s().revealedKey->key));
    runTask(model->issueLeadKey("pa1"));
    EXPECT_NE(s().revealedKey->id, first);
    model->closeKey();
    EXPECT_FALSE(s().revealedKey);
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

TEST_F(PortalsModel, SettingsSaveKeepsEditsOutWhileBusyAndReloadsTheList) {
    loadFirst();
    PortalSettingsForm f = s().form;
    f.name = QStringLiteral("Northwind Dental Care");
    model->setForm(f);
    model->start(model->saveSettings("pa1"));
    ASSERT_TRUE(s().busy);
    PortalSettingsForm late = s().form;
    late.domain = QStringLiteral("typed-while-saving.example");
    model->setForm(late);
    EXPECT_EQ(s().form.domain, QStringLiteral("northwind-dental.example"));
    ASSERT_TRUE(waitUntil([&] { return !s().busy; }));
    EXPECT_EQ(s().notice, QStringLiteral("Portal settings saved."));
    EXPECT_EQ(s().savedForm.name, QStringLiteral("Northwind Dental Care"));
    EXPECT_EQ(s().form, s().savedForm);
    EXPECT_EQ(model->selectedAccount()->name, QStringLiteral("Northwind Dental Care"));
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
        if (id == QLatin1String("pa2")) reply.delayMs = 600;
        return reply;
    });
    client.signInSandbox(QStringLiteral("u-1"));
    PlazaPortalsModel model(client.api, [] {});
    runTask(model.loadPortals());
    ASSERT_TRUE(waitUntil([&] { return model.state().profile.has_value(); }));
    model.setSelectedID(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& r : client.server.requests())
            if (r.target == "/api/portal-admin/profiles/pa2") return true;
        return false;
    }));
    model.setSelectedID(QStringLiteral("pa3"));
    ASSERT_TRUE(waitUntil([&] { return model.state().profile && model.state().profile->id == "pa3"; }));
    waitUntil([] { return false; }, 800);
    ASSERT_TRUE(model.state().profile);
    EXPECT_EQ(model.state().profile->id, QStringLiteral("pa3"));
}
