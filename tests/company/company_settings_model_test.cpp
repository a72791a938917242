// The company settings model against the sandbox: which tabs a session opens, the load of each
// tab, the newest read winning over an older refresh, the write rules (busy, outcome sentences,
// an accepted write whose reload fails, a lost session, a lost reply), the member sheet checks
// and the access set with areas that have no toggle.
#include "company/company_settings_model.h"

#include "api/google.h"
#include "api/team.h"
#include "api/write_holds.h"
#include "company/hr_page.h"
#include "company/sop_catalog.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include "api/native_auth.h"
#include "platform/fakes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using Model = PlazaCompanySettingsModel;

struct Fixture {
    PlazaTestClient c;
    int signedOut = 0;
    std::unique_ptr<Model> model;

    explicit Fixture(const QString& user) {
        c.signInSandbox(user);
        model = std::make_unique<Model>(c.api, nullptr, [this] { ++signedOut; });
    }
    // Loads a tab and waits for its record.
    void open(const QString& tab) {
        model->setTab(tab);
        if (model->tab() == Model::myAccountTab) model->load();
        waitUntil([&] {
            if (tab == Model::teamTab) return model->team().has_value() || !model->error().isEmpty();
            return model->account().has_value() || !model->error().isEmpty();
        });
    }
    void settle() { waitUntil([&] { return !model->busy(); }); }
    int writes(const QByteArray& method, const QByteArray& path) const {
        int n = 0;
        for (const PlazaHttpRequest& r : c.server.requests()) n += r.method == method && r.path == path;
        return n;
    }
    QJsonObject user(const QString& id) const {
        for (const QJsonValue& u : c.sandbox->data.value("users").toArray())
            if (u.toObject().value("id").toString() == id) return u.toObject();
        return {};
    }
};

TEST(CompanySettingsTabs, GatedByOwnerFlagAndAreas) {
    struct Case {
        const char* user;
        QStringList tabs;
    } cases[] = {
        {"u-1", {"My account", "Team & access", "Connections", "SOPs"}},  // the owner
        {"u-2", {"My account", "Connections", "SOPs"}},                   // an administrator, not the owner
        {"u-3", {"My account"}},                                          // a member without either area
    };
    for (const Case& k : cases) {
        Fixture f(k.user);
        EXPECT_EQ(f.model->visibleTabs(), k.tabs) << k.user;
    }
    EXPECT_EQ(Model::visibleTabs(std::nullopt), QStringList{"My account"});

    // A tab the session may not open shows the account, under its own title.
    Fixture f("u-3");
    f.model->setTab(Model::teamTab);
    EXPECT_EQ(f.model->tab(), Model::teamTab);
    EXPECT_EQ(f.model->contentTab(), Model::myAccountTab);
    ASSERT_TRUE(waitUntil([&] { return f.model->account().has_value(); }));
    EXPECT_EQ(f.writes("GET", "/api/team/overview"), 0);
}

TEST(CompanySettingsLoads, EachTabReadsItsRecord) {
    Fixture f("u-1");
    f.open(Model::myAccountTab);
    ASSERT_TRUE(f.model->account());
    EXPECT_EQ(f.model->account()->other_sessions, 2);  // the owner's phone and laptop
    EXPECT_EQ(f.model->accountName(), "Maren Halvorn");
    EXPECT_EQ(f.model->accountRoleText(), "Owner");

    f.open(Model::teamTab);
    ASSERT_TRUE(f.model->team());
    EXPECT_EQ(f.model->selectedMemberID(), std::optional<QString>("u-1"));
    const QList<PlazaTeamMember> members = f.model->team()->members;
    const auto off = std::find_if(members.begin(), members.end(), [](const PlazaTeamMember& m) { return !m.active; });
    ASSERT_NE(off, members.end());

    // The procedures tab makes no request and chooses the first procedure.
    const int before = f.c.server.requestCount();
    f.model->setTab(Model::sopsTab);
    EXPECT_EQ(f.c.server.requestCount(), before);
    ASSERT_FALSE(PlazaSOPCatalog::catalog().isEmpty());
    EXPECT_EQ(f.model->selectedSOPID(), PlazaSOPCatalog::catalog().first().id);

    // One search serves "Find a person" and the procedures.
    f.model->setSearch("an");
    f.model->setTab(Model::teamTab);
    ASSERT_TRUE(waitUntil([&] { return !f.model->visibleMembers().isEmpty(); }));
    for (const PlazaTeamMember& m : f.model->visibleMembers())
        EXPECT_TRUE(m.name.contains("an", Qt::CaseInsensitive) || m.email.contains("an", Qt::CaseInsensitive));

    // "Find a person" ignores letter case as the user's language does: "SS" finds "ß".
    QJsonArray users = f.c.sandbox->data.value("users").toArray();
    for (qsizetype i = 0; i < users.size(); ++i) {
        QJsonObject u = users.at(i).toObject();
        if (u.value("id") == "u-4") {
            u.insert("name", QString::fromUtf8("Daniel Straßer"));
            users.replace(i, u);
        }
    }
    f.c.sandbox->data.insert("users", users);
    f.model->load();
    ASSERT_TRUE(waitUntil([&] {
        return f.model->team() && std::any_of(f.model->team()->members.begin(), f.model->team()->members.end(),
                                              [](const PlazaTeamMember& m) { return m.name.contains(QChar(0xDF)); });
    }));
    f.model->setSearch("STRASSER");
    ASSERT_EQ(f.model->visibleMembers().size(), 1);
    EXPECT_EQ(f.model->visibleMembers().first().id, "u-4");
    f.model->setSearch("STRASSER ");
    EXPECT_TRUE(f.model->visibleMembers().isEmpty()) << "the search text is not trimmed";
}

// "What you can open" names every area the sidebar offers the account and opens, also those no
// area key names; the sign-ins keep one wording for any count.
TEST(CompanySettingsLoads, MyAccountNamesWhatOpensAndCountsSignIns) {
    struct Case {
        const char* user;
        QStringList has, hasNot;
    } cases[] = {
        {"u-4", {"CRM", "Product Management", "HR"}, {}},               // a member with CRM
        {"u-9", {"Books", "HR"}, {"Product Management"}},                // without CRM
        {"u-6", {"Support", "HR"}, {"Product Management", "Google Chat"}},
        {"u-1", {"HR", "Product Management"}, {}},
    };
    for (const Case& k : cases) {
        Fixture f(k.user);
        f.open(Model::myAccountTab);
        ASSERT_TRUE(f.model->account()) << k.user;
        const QStringList shown = f.model->openableAreasText().split(QStringLiteral(" · "));
        for (const QString& a : k.has) EXPECT_TRUE(shown.contains(a)) << k.user << ": " << a.toStdString();
        for (const QString& a : k.hasNot) EXPECT_FALSE(shown.contains(a)) << k.user << ": " << a.toStdString();
        EXPECT_EQ(shown.count("HR"), 1) << k.user;
    }
    Fixture f("u-1");
    f.open(Model::myAccountTab);
    EXPECT_EQ(f.model->sessionsText(), "2 other device or browser sign-ins");
}

TEST(CompanySettingsLoads, RefusedOverviewIsAnErrorNotAList) {
    // The service refuses the overview to everyone but the owner.
    PlazaTestClient c;
    c.signInSandbox("u-2");
    PlazaAPI& api = c.api;
    Model model(api, nullptr, [] {});
    EXPECT_THROW(runTask([](PlazaAPI& a) -> QCoro::Task<void> {
                     co_await a.request<PlazaTeamOverview>("/api/team/overview");
                 }(api)),
                 PlazaAPIError);
}

// An older refresh that lands after a save's reload brings back neither the old access nor
// the old edited set.
TEST(CompanySettingsReads, NewestReadWins) {
    Fixture f("u-1");
    f.open(Model::teamTab);
    f.model->selectMember("u-4");
    const QByteArray stale = QJsonDocument(QJsonObject{{"members", QJsonArray{QJsonObject{
                                                           {"id", "u-4"}, {"name", "Daniel Okafor"}, {"email", "daniel@halvorn.example"},
                                                           {"role", "member"}, {"owner", false}, {"active", true}, {"online", false},
                                                           {"signed_in", false}, {"apps", QJsonArray{"Home"}}, {"custom_access", false}}}},
                                                       {"areas", QJsonArray()}, {"default_apps", QJsonArray()}})
                                 .toJson(QJsonDocument::Compact);
    PlazaHttpResponse slow = PlazaHttpResponse::raw(200, "application/json", stale);
    slow.delayMs = 600;
    f.c.server.pushFault(slow);
    f.model->load();  // the refresh, answered late with the old record
    f.model->setMemberApp("Docs", true);
    const QSet<QString> edited = f.model->memberApps();
    f.model->saveAccess();
    f.settle();
    QTest::qWait(900);
    const std::optional<PlazaTeamMember> member = f.model->selectedMember();
    ASSERT_TRUE(member);
    EXPECT_TRUE(member->apps.contains("Docs"));
    EXPECT_EQ(f.model->memberApps(), edited);
    EXPECT_EQ(f.model->notice(), "Access saved for Daniel Okafor.");
}

// A reload of the account keeps a name typed and not saved yet; an untouched field follows the
// name the service stores.
TEST(CompanySettingsReads, AReloadKeepsATypedName) {
    Fixture f("u-1");
    f.open(Model::myAccountTab);
    auto storeName = [&](const QString& name) {
        QJsonArray users = f.c.sandbox->data.value("users").toArray();
        for (qsizetype i = 0; i < users.size(); ++i) {
            QJsonObject u = users.at(i).toObject();
            if (u.value("id") == "u-1") {
                u.insert("name", name);
                users.replace(i, u);
            }
        }
        f.c.sandbox->data.insert("users", users);
    };
    f.model->setAccountName("Maren typed");
    storeName("Maren Stored");
    f.model->load();
    ASSERT_TRUE(waitUntil([&] { return f.model->account() && f.model->account()->name == "Maren Stored"; }));
    EXPECT_EQ(f.model->accountName(), "Maren typed");
    f.model->setAccountName("Maren Stored");  // typed back to what is stored
    storeName("Maren Again");
    f.model->load();
    ASSERT_TRUE(waitUntil([&] { return f.model->account() && f.model->account()->name == "Maren Again"; }));
    EXPECT_EQ(f.model->accountName(), "Maren Again");
}

TEST(CompanySettingsWrites, RenameAndEndSessions) {
    Fixture f("u-1");
    f.open(Model::myAccountTab);
    f.model->setAccountName("  Maren H.  ");
    EXPECT_TRUE(f.model->canSaveName());
    f.model->rename();
    EXPECT_TRUE(f.model->busy());
    EXPECT_FALSE(f.model->canSaveName());
    f.settle();
    EXPECT_EQ(f.model->notice(), "Name saved.");
    EXPECT_EQ(f.model->account()->name, "Maren H.");
    EXPECT_EQ(f.c.api.session()->name, "Maren H.");  // the session reads the same record
    EXPECT_EQ(f.model->accountName(), "  Maren H.  ");  // left as typed
    EXPECT_TRUE(f.model->canSaveName());

    f.model->endSessions();
    f.settle();
    EXPECT_EQ(f.model->notice(), "Signed out 2 other devices.");
    EXPECT_EQ(f.model->account()->other_sessions, 0);
    EXPECT_FALSE(f.model->canEndSessions());
}

// A write the service accepted is reported as done when only the reload after it fails.
TEST(CompanySettingsWrites, AcceptedWriteWithFailedReload) {
    struct Case {
        const char* name;
        QString tab;
        QByteArray reload;
        std::function<void(Model&)> write;
        QString notice;
    };
    const QList<Case> cases{
        {"rename", Model::myAccountTab, "/api/team/me",
         [](Model& m) {
             m.setAccountName("Maren Halvorn-Berg");
             m.rename();
         },
         "Name saved."},
        {"end sign-ins", Model::myAccountTab, "/api/team/me", [](Model& m) { m.endSessions(); }, "Signed out 2 other devices."},
        {"switch off", Model::teamTab, "/api/team/overview",
         [](Model& m) {
             ASSERT_TRUE(m.startEdit("u-4"));
             m.editMember().active = false;
             m.reviewEdit();
             m.saveMemberUpdate();
         },
         "Account updated for Daniel Okafor."},
        {"access", Model::teamTab, "/api/team/overview",
         [](Model& m) {
             m.selectMember("u-4");
             m.setMemberApp("Docs", true);
             m.saveAccess();
         },
         "Access saved for Daniel Okafor."},
        {"create", Model::teamTab, "/api/team/overview",
         [](Model& m) {
             m.startNewMember();
             m.newMember().name = "Ines Duarte";
             m.newMember().email = "ines@halvorn.example";
             m.createMember();
         },
         "Account created for Ines Duarte. They can sign in with their work Google account."},
    };
    for (PlazaLostReply how : {PlazaLostReply::badGateway, PlazaLostReply::unreadable}) {
        for (const Case& k : cases) {
            Fixture f("u-1");
            f.open(k.tab);
            f.c.server.loseReplies("GET", k.reload, how, 1);
            k.write(*f.model);
            f.settle();
            EXPECT_EQ(f.model->notice(), k.notice) << k.name;
            EXPECT_TRUE(f.model->error().contains("could not refresh")) << k.name << " " << f.model->error().toStdString();
        }
    }
}

TEST(CompanySettingsWrites, CreateMemberAndALostReply) {
    Fixture f("u-1");
    f.open(Model::teamTab);
    f.model->startNewMember();
    f.model->newMember().name = "Ines Duarte";
    f.model->newMember().email = "Ines@Halvorn.example";
    EXPECT_TRUE(f.model->canReviewNewMember());
    EXPECT_EQ(f.model->createConfirmation(),
              "Ines Duarte · Ines@Halvorn.example · Member. This work email will identify the person at Google sign-in. Books and "
              "Payroll remain owner only.");
    f.model->createMember();
    f.settle();
    EXPECT_TRUE(f.model->error().isEmpty()) << f.model->error().toStdString();
    ASSERT_TRUE(f.model->selectedMember());
    EXPECT_EQ(f.model->selectedMember()->email, "ines@halvorn.example");
    EXPECT_EQ(f.model->memberApps(), (QSet<QString>{"CRM", "Home", "Sales"}));
    const QJsonObject sent = QJsonDocument::fromJson(f.c.server.requests()[f.c.server.requestCount() - 2].body).object();
    EXPECT_EQ(sent.value("apps").toArray(), (QJsonArray{"CRM", "Home", "Sales"}));
    // The new person is in the one staff record that the sign-in page and the session read.
    const QJsonObject ines = f.user(f.model->selectedMember()->id);
    EXPECT_EQ(ines.value("email"), "ines@halvorn.example");
    EXPECT_TRUE(ines.value("active").toBool());

    // The answer to a create is lost after the service made the account: the same create is
    // refused here until the team list, read again at once, shows the account; then it is
    // reported created and chosen. Nobody is created twice, nor asked for twice.
    f.model->startNewMember();
    f.model->newMember().name = "Kai Lund";
    f.model->newMember().email = "kai@halvorn.example";
    f.c.server.loseReplies("POST", "/api/team", PlazaLostReply::drop, 1);
    f.c.server.delayReplies("GET", "/api/team/overview", 400, 1);
    f.model->createMember();
    f.settle();
    ASSERT_EQ(f.model->heldNotices().size(), 1);
    EXPECT_TRUE(f.model->heldNotices().first().contains("kai@halvorn.example"));
    EXPECT_FALSE(f.model->canReviewNewMember());
    f.model->createMember();
    EXPECT_EQ(f.model->error(), f.model->heldNotices().first());
    EXPECT_EQ(f.writes("POST", "/api/team"), 2);
    ASSERT_TRUE(waitUntil([&] { return f.model->heldNotices().isEmpty(); }));
    EXPECT_EQ(f.model->notice(), "Account created for Kai Lund. They can sign in with their work Google account.");
    ASSERT_TRUE(f.model->selectedMember());
    EXPECT_EQ(f.model->selectedMember()->email, "kai@halvorn.example");
    EXPECT_EQ(f.writes("POST", "/api/team"), 2);
    int kais = 0;
    for (const QJsonValue& u : f.c.sandbox->data.value("users").toArray()) kais += u.toObject().value("email") == "kai@halvorn.example";
    EXPECT_EQ(kais, 1);

    // The new person signs in: the session reads their record.
    QString found;
    for (const PlazaTeamMember& m : f.model->team()->members)
        if (m.email == "ines@halvorn.example") found = m.id;
    ASSERT_FALSE(found.isEmpty());
    f.c.signInSandbox(found);
    ASSERT_TRUE(f.c.api.session());
    EXPECT_EQ(f.c.api.session()->name, "Ines Duarte");
    EXPECT_EQ(f.c.api.session()->apps, (QList<QString>{"CRM", "Home", "Sales"}));
}

// Every write of the screen whose answer is lost (a dropped connection, a 503 with the service's
// own message): the same write is refused until the record, read again at once, shows whether
// it happened; it had, so the screen says it is done. One write reaches the service however
// often the user presses.
TEST(CompanySettingsWrites, AWriteWithALostAnswerIsNotRepeated) {
    struct Case {
        const char* name;
        QString tab;
        QByteArray method;
        QByteArray path;
        QByteArray read;
        std::function<void(Model&)> prepare;
        std::function<void(Model&)> press;
        QString notice;
    };
    const QList<Case> cases{
        {"access", Model::teamTab, "PATCH", "/api/team/u-4/access", "/api/team/overview",
         [](Model& m) {
             m.selectMember("u-4");
             m.setMemberApp("Docs", true);
         },
         [](Model& m) { m.saveAccess(); }, "Access saved for Daniel Okafor."},
        {"switch off", Model::teamTab, "PATCH", "/api/team/u-4", "/api/team/overview",
         [](Model& m) {
             m.startEdit("u-4");
             m.editMember().active = false;
             m.reviewEdit();
         },
         [](Model& m) { m.saveMemberUpdate(); }, "Account updated for Daniel Okafor."},
        {"rename", Model::myAccountTab, "PATCH", "/api/team/me", "/api/team/me",
         [](Model& m) { m.setAccountName("Maren Halvorn-Berg"); }, [](Model& m) { m.rename(); }, "Name saved."},
        {"end sign-ins", Model::myAccountTab, "DELETE", "/api/team/me/sessions", "/api/team/me", [](Model&) {},
         [](Model& m) { m.endSessions(); }, QString()},
    };
    for (PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::failedWithMessage}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(int(how)));
            Fixture f("u-1");
            f.open(k.tab);
            k.prepare(*f.model);
            f.c.server.clearRequests();
            f.c.server.loseReplies(k.method, k.path, how, 1);
            f.c.server.delayReplies("GET", k.read, 400, 1);
            k.press(*f.model);
            f.settle();
            ASSERT_EQ(f.model->heldNotices().size(), 1);
            k.press(*f.model);  // refused while held
            f.settle();
            EXPECT_EQ(f.model->error(), f.model->heldNotices().value(0));
            EXPECT_EQ(f.writes(k.method, k.path), 1);
            ASSERT_TRUE(waitUntil([&] { return f.model->heldNotices().isEmpty(); }));
            if (!k.notice.isEmpty()) {
                EXPECT_EQ(f.model->notice(), k.notice);
            }
            EXPECT_EQ(f.writes(k.method, k.path), 1);
        }
    }
}

TEST(CompanySettingsWrites, SwitchOffEndsThatPersonsSignIns) {
    Fixture f("u-1");
    f.open(Model::teamTab);
    f.c.sandbox->sessions.insert("their-cookie", "u-4");
    ASSERT_TRUE(f.model->startEdit("u-4"));
    EXPECT_FALSE(f.model->startEdit("u-1"));  // oneself and the owner
    f.model->editMember().active = false;
    f.model->reviewEdit();
    EXPECT_EQ(f.model->updateConfirmation(),
              "Daniel Okafor · Member · switched off. Changing role or switching an account off ends that person's active sessions.");
    f.model->saveMemberUpdate();
    f.settle();
    EXPECT_EQ(f.model->notice(), "Account updated for Daniel Okafor.");
    EXPECT_FALSE(f.user("u-4").value("active").toBool());
    EXPECT_FALSE(f.c.sandbox->sessions.contains("their-cookie"));
    EXPECT_FALSE(f.model->pendingUpdateID());
}

TEST(CompanySettingsWrites, LostSessionSignsOutWithoutBanner) {
    Fixture f("u-1");
    f.open(Model::myAccountTab);
    f.c.sandbox->sessions.clear();
    f.model->endSessions();
    f.settle();
    EXPECT_EQ(f.signedOut, 1);
    EXPECT_TRUE(f.model->error().isEmpty());
    EXPECT_TRUE(f.model->notice().isEmpty());
}

// Areas without a toggle (owner-only, "Google Chat", unknown) stay in the set and go back.
TEST(CompanySettingsAccess, HiddenKeysKeptAndSentSorted) {
    Fixture f("u-1");
    f.open(Model::teamTab);
    f.model->selectMember("u-6");
    for (const char* hidden : {"Google Chat", "Payroll", "Legacy Wiki"}) EXPECT_TRUE(f.model->memberApps().contains(hidden)) << hidden;
    for (const PlazaTeamArea& area : f.model->team()->areas)
        for (const PlazaTeamArea::Item& i : Model::offeredItems(area)) {
            EXPECT_FALSE(i.owner_only);
            EXPECT_NE(i.key, "Google Chat");
        }
    EXPECT_FALSE(f.model->canSaveAccess());
    f.model->setMemberApp("Chat", false);
    EXPECT_TRUE(f.model->accessChanged());
    f.model->setMemberApp("Chat", true);
    EXPECT_FALSE(f.model->accessChanged());
    f.model->setMemberApp("Chat", false);
    EXPECT_EQ(f.model->accessConfirmation(),
              QString("Jonas Weber will have access to %1 areas. Books and Payroll remain owner only.").arg(f.model->memberApps().size()));
    f.model->saveAccess();
    f.settle();
    QJsonArray sent;
    for (const PlazaHttpRequest& r : f.c.server.requests())
        if (r.method == "PATCH") sent = QJsonDocument::fromJson(r.body).object().value("apps").toArray();
    QStringList keys;
    for (const QJsonValue& v : sent) keys << v.toString();
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_TRUE(keys.contains("Google Chat") && keys.contains("Payroll") && keys.contains("Legacy Wiki"));
    EXPECT_FALSE(keys.contains("Chat"));
    EXPECT_FALSE(f.model->accessChanged());

    // The owner and administrators are refused locally, without a request.
    const int before = f.c.server.requestCount();
    f.model->selectMember("u-2");
    f.model->saveAccess();
    EXPECT_EQ(f.c.server.requestCount(), before);
}

TEST(CompanyMemberSheet, Checks) {
    const QString hundred(100, QChar('a'));
    const QString e254 = QString(242, QChar('a')) + "@example.com";  // 254 characters
    ASSERT_EQ(e254.size(), 254);
    struct Case {
        const char* name;
        QString fullName;
        QString email;
        QString role;
        QSet<QString> apps;
        bool ok;
    } cases[] = {
        {"plain", "Ines", "ines@h.example", "member", {"Home"}, true},
        {"100 graphemes", hundred, "ines@h.example", "member", {"Home"}, true},
        {"101 graphemes", hundred + "b", "ines@h.example", "member", {"Home"}, false},
        {"100 with accents", QString(100, QChar('e')).replace("e", QString::fromUtf8("e\u0301")), "i@h.example", "member", {"Home"}, true},
        {"spaces count", " " + QString(99, QChar('a')) + " ", "i@h.example", "member", {"Home"}, false},
        {"blank name", " \n\t", "i@h.example", "member", {"Home"}, false},
        {"email 254", "Ines", e254, "member", {"Home"}, true},
        {"email 255", "Ines", "a" + e254, "member", {"Home"}, false},
        {"leading space", "Ines", " ines@h.example", "member", {"Home"}, false},
        {"no-break space inside", "Ines", QString::fromUtf8("ines\u00a0x@h.example"), "member", {"Home"}, false},
        {"ideographic space", "Ines", QString::fromUtf8("ines@h.exam\u3000ple"), "member", {"Home"}, false},
        {"two @", "Ines", "a@b@h.example", "member", {"Home"}, false},
        {"no dot", "Ines", "ines@example", "member", {"Home"}, false},
        {"capitals", "Ines", "INES@H.EXAMPLE", "member", {"Home"}, true},
        {"member without areas", "Ines", "ines@h.example", "member", {}, false},
        {"admin without areas", "Ines", "ines@h.example", "admin", {}, true},
    };
    for (const Case& k : cases) {
        Model::NewMember m;
        m.name = k.fullName;
        m.email = k.email;
        m.role = k.role;
        m.apps = k.apps;
        EXPECT_EQ(Model::validNewMember(m), k.ok) << k.name;
    }
    EXPECT_EQ(Model::capitalised("ADMIN"), "Admin");
    EXPECT_EQ(Model::capitalised("team lead"), "Team Lead");
}

}  // namespace

namespace {

TEST(CompanySettingsConnections, DisconnectReadsTheNewStatus) {
    Fixture f("u-1");
    f.model->setTab(Model::connectionsTab);
    ASSERT_TRUE(waitUntil([&] { return f.model->google().has_value(); }));
    EXPECT_TRUE(f.model->google()->mailConnected());
    f.model->disconnectGoogle();
    f.settle();
    EXPECT_EQ(f.model->notice(), "Google disconnected.");
    EXPECT_FALSE(f.model->google()->email.has_value());
    EXPECT_FALSE(f.model->google()->mailConnected());
    EXPECT_EQ(f.writes("POST", "/api/google/disconnect"), 1);
    // A connection without the browser sign-in fails with its message, nothing connected.
    f.model->connectGoogle("mail");
    f.settle();
    EXPECT_EQ(f.model->error(), "Could not open Google connection.");
}

}  // namespace

namespace {

// Presses "Allow" on the sandbox's connection page and gives the address it sends back.
QString allow(PlazaTestClient& c, const QUrl& start) {
    QUrl confirm = start;
    QUrlQuery q(start);
    q.addQueryItem(QStringLiteral("confirm"), QStringLiteral("1"));
    confirm.setQuery(q);
    QNetworkAccessManager nam;
    QNetworkRequest req(confirm);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(c.server.ca());
    req.setSslConfiguration(conf);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    waitUntil([&] { return reply->isFinished(); });
    return QString::fromUtf8(reply->rawHeader("Location"));
}

TEST(CompanySettingsConnections, ConnectThroughTheBrowserAndCancel) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    FakeUrlOpener urls;
    NativeAuth auth(c.api, urls);
    Model model(c.api, &auth, [] {});
    runTask(googleStatus(c.api));
    model.setTab(Model::connectionsTab);
    ASSERT_TRUE(waitUntil([&] { return model.google().has_value(); }));
    model.disconnectGoogle();
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));

    model.connectGoogle("mail");
    ASSERT_TRUE(waitUntil([&] { return !urls.opened.isEmpty(); }));
    EXPECT_TRUE(model.busy());
    const QString back = allow(c, urls.opened.last());
    EXPECT_EQ(back, "quill-plaza://google-connected?service=mail");
    EXPECT_TRUE(auth.handleCallback(back));
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    EXPECT_EQ(model.notice(), "Google mail connected.");
    EXPECT_TRUE(model.google()->mailConnected());
    EXPECT_FALSE(model.google()->calendarConnected());

    // A cancelled browser sheet leaves the tab as it was, without a banner.
    model.load();
    ASSERT_TRUE(waitUntil([&] { return model.notice().isEmpty(); }));
    model.connectGoogle("calendar");
    ASSERT_TRUE(waitUntil([&] { return urls.opened.size() == 2; }));
    auth.cancel();
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_TRUE(model.notice().isEmpty());
    EXPECT_FALSE(model.google()->calendarConnected());
}

}  // namespace

namespace {

// The sandbox's team writes: only the owner changes accounts, never the owner's or their own,
// and an e-mail already on the team is refused.
TEST(SandboxTeam, OwnerOnlyWrites) {
    struct Case {
        const char* name;
        const char* user;
        std::function<void(PlazaAPI&)> call;
        QString error;
    };
    const QList<Case> cases{
        {"admin creates", "u-2",
         [](PlazaAPI& a) { runTask(createTeamMember(a, QStringLiteral("N"), QStringLiteral("n@halvorn.example"), QStringLiteral("member"), QList<QString>{QStringLiteral("Home")})); },
         "Only the business owner can add people."},
        {"admin changes access", "u-2",
         [](PlazaAPI& a) { runTask(updateTeamAccess(a, QStringLiteral("u-4"), QList<QString>{QStringLiteral("Home")})); },
         "Only the business owner can change team accounts."},
        {"admin reads the overview", "u-2", [](PlazaAPI& a) { runTask(teamOverview(a)); },
         "Only the business owner can see the team list."},
        {"owner's own account", "u-1",
         [](PlazaAPI& a) { runTask(updateTeamMember(a, QStringLiteral("u-1"), QStringLiteral("M"), QStringLiteral("member"), true)); },
         "The owner account cannot be changed here."},
        {"duplicate e-mail", "u-1",
         [](PlazaAPI& a) { runTask(createTeamMember(a, QStringLiteral("D"), QStringLiteral("DANIEL@halvorn.example"), QStringLiteral("member"), QList<QString>{QStringLiteral("Home")})); },
         "Someone with that email is already on the team."},
        {"owner-only area", "u-1",
         [](PlazaAPI& a) { runTask(updateTeamAccess(a, QStringLiteral("u-4"), QList<QString>{QStringLiteral("Home"), QStringLiteral("Books")})); },
         "Books and Payroll remain owner only."},
    };
    for (const Case& k : cases) {
        PlazaTestClient c;
        c.signInSandbox(k.user);
        try {
            k.call(c.api);
            ADD_FAILURE() << k.name << " was accepted";
        } catch (const PlazaAPIError& e) {
            EXPECT_EQ(e.description(), k.error) << k.name;
        }
    }
    // A switched-off person cannot use an old session.
    PlazaTestClient off;
    off.signInSandbox("u-1");
    off.sandbox->sessions.insert("hanna-cookie", "u-13");
    off.sandbox->csrf.insert("hanna-cookie", "x");
    PlazaHttpRequest req;
    req.method = "GET";
    req.headers.append(qMakePair(QByteArray("cookie"), QByteArray("plaza_session=hanna-cookie")));
    EXPECT_TRUE(off.sandbox->checkAuth(req).has_value());
}

}  // namespace

// A create whose answer is unclear is held whatever became of the screen: closed while the
// create was on its way, the next screen still refuses it until its read of the team tells.
TEST(CompanySettingsWrites, AnUnclearCreateIsHeldWhenTheScreenClosedWhileItWasOnItsWay) {
    Fixture f("u-1");
    f.open(Model::teamTab);
    f.model->startNewMember();
    f.model->newMember().name = "Kai Lund";
    f.model->newMember().email = "kai@halvorn.example";
    PlazaHttpResponse gateway = PlazaHttpResponse::raw(502, "text/html", "<html>Bad gateway</html>");
    gateway.delayMs = 400;  // a gateway that gave up before the service saw the create
    f.c.server.pushFault(gateway, "POST", "/api/team");
    f.model->createMember();
    ASSERT_TRUE(waitUntil([&] { return f.writes("POST", "/api/team") == 1; }));
    f.model.reset();
    const QString key = QStringLiteral("company.member.create/kai@halvorn.example");
    ASSERT_TRUE(waitUntil([&] { return f.c.api.holds().isHeld(key); }));

    f.model = std::make_unique<Model>(f.c.api, nullptr, [&f] { ++f.signedOut; });
    f.open(Model::teamTab);
    f.model->startNewMember();
    f.model->newMember().name = "Kai Lund";
    f.model->newMember().email = "kai@halvorn.example";
    ASSERT_TRUE(waitUntil([&] { return !f.c.api.holds().isHeld(key); }));
    EXPECT_EQ(f.model->error(), "The account for kai@halvorn.example was not created.");
    EXPECT_TRUE(f.model->canReviewNewMember());
}

// The HR page's read of the team tells about a held change as well, and the settings screen
// says what it told.
TEST(CompanySettingsWrites, TheHRPagesReadOfTheTeamTellsAboutAHeldAccessChange) {
    Fixture f("u-1");
    f.open(Model::teamTab);
    f.model->selectMember("u-4");
    f.model->setMemberApp("Docs", true);
    f.c.server.loseReplies("PATCH", "/api/team/u-4/access", PlazaLostReply::badGateway);
    f.c.server.loseReplies("GET", "/api/team/overview", PlazaLostReply::drop);
    f.model->saveAccess();
    f.settle();
    ASSERT_TRUE(waitUntil([&] { return !f.model->reading(); }));
    ASSERT_EQ(f.model->heldNotices().size(), 1);
    PlazaHRPage hr(f.c.api, QStringLiteral("u-1"), [] {});
    hr.show();
    ASSERT_TRUE(waitUntil([&] { return f.model->heldNotices().isEmpty(); }));
    EXPECT_EQ(f.model->notice(), "Access saved for Daniel Okafor.");
}

// A held change of a member the team no longer lists has nothing left to tell: the next read
// lets go of it instead of holding it for good.
TEST(CompanySettingsWrites, AHeldChangeOfAMemberWhoLeftTheTeamIsLetGo) {
    Fixture f("u-1");
    f.open(Model::teamTab);
    f.model->selectMember("u-4");
    f.model->setMemberApp("Docs", true);
    f.c.server.loseReplies("PATCH", "/api/team/u-4/access", PlazaLostReply::badGateway);
    f.c.server.loseReplies("GET", "/api/team/overview", PlazaLostReply::drop);
    f.model->saveAccess();
    f.settle();
    ASSERT_TRUE(waitUntil([&] { return !f.model->reading(); }));
    ASSERT_EQ(f.model->heldNotices().size(), 1);
    QJsonArray users;
    for (const QJsonValue& u : f.c.sandbox->data.value("users").toArray())
        if (u.toObject().value("id") != QLatin1String("u-4")) users.append(u);
    f.c.sandbox->data.insert("users", users);
    f.model->load();
    ASSERT_TRUE(waitUntil([&] { return !f.model->reading(); }));
    EXPECT_TRUE(f.model->heldNotices().isEmpty());
}
