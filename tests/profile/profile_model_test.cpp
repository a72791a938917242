// The customer profile sheet against the loopback service: the order of the load and what it
// asks for, a record that cannot be read, a lost session met late in the load, answers for a
// client the sheet has stepped away from, the spinner of overlapping loads, a failed save that
// keeps what was typed, an upload whose list could not be read again, and unclear writes.
#include "profile/profile_model.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using CustomerModel = PlazaCustomerProfileModel;

QJsonObject profileJson(const QString& id, const QString& name, qint64 version = 3) {
    return QJsonObject{
        {"client", QJsonObject{{"id", id}, {"name", name}, {"status", "Active"}, {"board", "Clients"}, {"city", "Austin"}}},
        {"record", QJsonObject{{"id", id}, {"version", version}, {"can_edit", true}}},
        {"deal", QJsonObject{{"stage", "won"}, {"stage_label", "Won"}, {"stage_options", QJsonArray{QJsonObject{{"label", "Active"}, {"stage_label", "Won"}}}},
                             {"proposals", QJsonArray{QJsonObject{{"id", "p1"}, {"title", "SEO"}, {"status", "Signed"}, {"amount", 1200}}}}}},
        {"contacts", QJsonArray{QJsonObject{{"id", "k1"}, {"name", "Ada"}, {"email", "ada@" + id + ".example"}, {"phone", "+1 512 555 0100"}}}},
        {"files", QJsonArray{QJsonObject{{"id", "f1"}, {"name", "brief.pdf"}, {"size", 2048}}}},
        {"money", QJsonObject{{"payments", QJsonArray{QJsonObject{{"id", "pay1"}, {"amount", 50000}, {"status", "Paid"}}}},
                              {"paid_total", 500}, {"schedules", QJsonArray()}}},
        {"details", QJsonObject{{"name", name}, {"version", version},
                                {"fields", QJsonArray{QJsonObject{{"id", "ph"}, {"title", "Phone"}, {"type", "phone"}, {"value", "555"}}}}}},
    };
}

QJsonObject page(const QString& id, const QString& kind) {
    return QJsonObject{{"events", QJsonArray{QJsonObject{{"id", id + "-" + (kind.isEmpty() ? "all" : kind)},
                                                         {"kind", kind.isEmpty() ? "call" : kind},
                                                         {"at", "2026-12-01T10:00:00Z"}, {"title", "Event of " + id},
                                                         {"body", ""}, {"actor", "Sam"}}}},
                       {"more", false}};
}

// The client id is the last path piece before any "/timeline" or query.
QString clientOf(const PlazaHttpRequest& r) { return r.params.value(0); }

class ProfileModel : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    int signedOut = 0;
    QMap<QString, int> profileDelay;  // by client id
    std::function<PlazaHttpResponse(const PlazaHttpRequest&)> onTimeline;
    std::function<PlazaHttpResponse(const PlazaHttpRequest&)> onProfile;
    std::function<PlazaHttpResponse(const PlazaHttpRequest&)> onDetails;
    std::function<PlazaHttpResponse(const PlazaHttpRequest&)> onPortal;

    void SetUp() override {
        client.signIn();
        // This service is done with a request whose answer it lost: a read at once tells.
        client.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));
        server.route("GET", "/api/rir360/clients/:id", [this](const PlazaHttpRequest& r) {
            if (onProfile) return onProfile(r);
            auto reply = PlazaHttpResponse::json(profileJson(clientOf(r), "Client " + clientOf(r)));
            reply.delayMs = profileDelay.value(clientOf(r));
            return reply;
        });
        server.route("GET", "/api/rir360/clients/:id/timeline", [this](const PlazaHttpRequest& r) {
            if (onTimeline) return onTimeline(r);
            return PlazaHttpResponse::json(page(clientOf(r), r.queryValue("kind")));
        });
        server.route("GET", "/api/rir360/meta", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"stages", QJsonArray()}, {"users", QJsonArray{QJsonObject{{"id", "u1"}, {"name", "Sam"}}}},
                                                       {"views", QJsonArray()}, {"tags", QJsonArray()}, {"status_labels", QJsonArray()}});
        });
        server.route("GET", "/api/portal-admin/accounts/:id", [this](const PlazaHttpRequest& r) {
            if (onPortal) return onPortal(r);
            return PlazaHttpResponse::json(QJsonObject{
                {"id", r.params.value(0)}, {"name", "Acme"}, {"domain", "acme.example"}, {"active", true}, {"people", QJsonArray()},
                {"health", QJsonObject{{"level", "amber"}, {"reasons", QJsonArray{"Search Console is not connected."}}}},
                {"reports", QJsonArray{QJsonObject{{"id", "r1"}, {"month", "2026-11"}, {"published", true},
                                                   {"created_at", "2026-12-01T00:00:00Z"}, {"created_by", "Sam"}}}}});
        });
        server.route("PATCH", "/api/rir360/clients/:id/details", [this](const PlazaHttpRequest& r) {
            if (onDetails) return onDetails(r);
            return PlazaHttpResponse::json(profileJson(clientOf(r), "Renamed", 4));
        });
    }

    std::unique_ptr<CustomerModel> make(QList<PlazaSupportClient> clients, bool withPortal = false) {
        CustomerModel::Inputs in;
        in.client = clients.first();
        in.siblings = clients;
        if (withPortal) {
            in.portalFor = [](const PlazaSupportClient& c) {
                PlazaPortalAccount a;
                a.id = "pa/" + c.key;
                a.name = c.name;
                a.domain = "acme.example";
                return std::optional<PlazaPortalAccount>(a);
            };
        }
        in.signedOut = [this] { ++signedOut; };
        return std::make_unique<CustomerModel>(client.api, std::move(in));
    }

    static PlazaSupportClient linked(const QString& id) { return PlazaSupportClient{id, "Client " + id, true, id}; }

    // The next read of the client's record (the record, its activity and its notes) fails, so it
    // tells nothing of a write whose answer was lost.
    void nextReadFails(const QByteArray& client = "c1") {
        for (int i = 0; i < 3; ++i)
            server.pushFault(PlazaHttpResponse::error(503, "Busy."), "GET", "/api/rir360/clients/" + client);
    }

    QList<QByteArray> targets() const {
        QList<QByteArray> out;
        for (const auto& r : server.requests())
            if (!r.target.startsWith("/api/session")) out << r.method + ' ' + r.target;
        return out;
    }
};

TEST_F(ProfileModel, LoadAsksInOrderAndAMetaOnlyOnce) {
    auto model = make({linked("c/1?")}, true);
    runTask(model->load());
    EXPECT_FALSE(model->loading());
    const QList<QByteArray> expected{
        "GET /api/rir360/clients/c%2F1%3F",
        "GET /api/rir360/clients/c%2F1%3F/timeline?limit=60",
        "GET /api/rir360/clients/c%2F1%3F/timeline?limit=60&kind=note",
        "GET /api/rir360/meta",
        "GET /api/portal-admin/accounts/pa%2Fc%2F1%3F",
    };
    // The two timeline pages run at once, so their arrival order is free.
    auto got = targets();
    ASSERT_EQ(got.size(), expected.size());
    std::sort(got.begin() + 1, got.begin() + 3);
    EXPECT_EQ(got, expected);
    ASSERT_TRUE(model->profile());
    EXPECT_EQ(model->notes().size(), 1);
    ASSERT_TRUE(model->portalDetail() && model->portalDetail()->health);
    EXPECT_EQ(model->portalDetail()->health->level, QStringLiteral("amber"));
    EXPECT_EQ(model->subtitle(), QStringLiteral("Clients · Austin"));
    EXPECT_EQ(model->count(CustomerModel::Tab::overview), std::nullopt);
    EXPECT_EQ(model->count(CustomerModel::Tab::updates), 1);
    EXPECT_EQ(model->count(CustomerModel::Tab::files), 1);
    EXPECT_EQ(model->count(CustomerModel::Tab::quotes), 2);
    EXPECT_EQ(model->draftKey(), QStringLiteral("profile.emailDraft.u-1.c/1?"));

    server.clearRequests();
    runTask(model->load());
    for (const auto& t : targets()) EXPECT_FALSE(t.contains("/meta")) << t.constData();
}

TEST_F(ProfileModel, ClientWithoutRecordAsksOnlyForItsPortal) {
    auto model = make({PlazaSupportClient{"k1", "Walk-in", false, std::nullopt}}, true);
    runTask(model->load());
    EXPECT_EQ(targets(), QList<QByteArray>{"GET /api/portal-admin/accounts/pa%2Fk1"});
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->profile());
    EXPECT_EQ(model->subtitle(), QStringLiteral("acme.example"));
    EXPECT_EQ(model->timelineEmptyNote(),
              QStringLiteral("This client isn't linked to a CRM record, so there's no activity to show."));
}

// A record that cannot be read says so (with Retry in the sheet) instead of looking like a
// client without a record; the rest of the load still runs, and a later good load clears it.
TEST_F(ProfileModel, UnreadableRecordShowsItsFailure) {
    onProfile = [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(500, "The CRM is resting."); };
    auto model = make({linked("c1")});
    runTask(model->load());
    EXPECT_EQ(model->error(), QStringLiteral("The CRM is resting."));
    EXPECT_FALSE(model->profile());
    EXPECT_TRUE(model->timeline());
    EXPECT_EQ(signedOut, 0);
    onProfile = nullptr;
    runTask(model->load());
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_TRUE(model->profile());
}

// A lost session ends the load and reaches the signed-out handler once, wherever it is met.
TEST_F(ProfileModel, LostSessionAnywhereInTheLoadSignsOut) {
    struct Case {
        const char* where;
        bool profile, timeline, portal;
    };
    for (const Case c : {Case{"profile", true, false, false}, Case{"timeline", false, true, false}, Case{"portal", false, false, true}}) {
        SCOPED_TRACE(c.where);
        signedOut = 0;
        const auto gone = [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(401, "Signed out."); };
        onProfile = c.profile ? std::function<PlazaHttpResponse(const PlazaHttpRequest&)>(gone) : nullptr;
        onTimeline = c.timeline ? std::function<PlazaHttpResponse(const PlazaHttpRequest&)>(gone) : nullptr;
        onPortal = c.portal ? std::function<PlazaHttpResponse(const PlazaHttpRequest&)>(gone) : nullptr;
        client.signIn();
        server.clearRequests();
        auto model = make({linked("c1")}, true);
        runTask(model->load());
        EXPECT_EQ(signedOut, 1);
        EXPECT_FALSE(model->loading());
        if (c.profile) {
            for (const auto& t : targets()) EXPECT_FALSE(t.contains("/timeline") || t.contains("/meta")) << t.constData();
        }
    }
}

// Stepping to the next client while the first one's record is on its way: the late answer is
// not shown under the second client, and the first run does not end the second run's spinner.
TEST_F(ProfileModel, StepDropsTheFormerClientsAnswers) {
    profileDelay["a"] = 400;
    profileDelay["b"] = 150;
    auto model = make({linked("a"), linked("b")});
    CustomerModel::start(model->load());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() >= 1; }));
    model->go(QStringLiteral("b"));
    EXPECT_EQ(model->client().key, QStringLiteral("b"));
    // b's answers come first; a's answer arrives later and must change nothing.
    ASSERT_TRUE(waitUntil([&] { return model->profile().has_value(); }));
    EXPECT_EQ(model->profile()->client.name, QStringLiteral("Client b"));
    ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(model->profile());
    EXPECT_EQ(model->profile()->client.name, QStringLiteral("Client b"));
    ASSERT_TRUE(model->timeline());
    EXPECT_EQ(model->timeline()->events.value(0).id, QStringLiteral("b-all"));

    // The spinner: a's run was dropped while b's run is still waiting for its record.
    profileDelay["a"] = 50;
    profileDelay["b"] = 400;
    model->go(QStringLiteral("a"));
    model->go(QStringLiteral("b"));
    QElapsedTimer w;
    w.start();
    while (w.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(model->loading());
    ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    EXPECT_EQ(model->profile()->client.name, QStringLiteral("Client b"));
}

// With the screenshot switch for the composer set (to any value, empty too), the composer opens
// after the first load and after each step to another client, never after a Refresh.
TEST_F(ProfileModel, ScreenshotComposerOpensAfterEachClientsLoad) {
    qputenv("QUILL_PLAZA_SCREENSHOT_COMPOSER", "");
    auto model = make({linked("a"), linked("b")});
    qunsetenv("QUILL_PLAZA_SCREENSHOT_COMPOSER");
    runTask(model->load());
    EXPECT_TRUE(model->composing());
    model->setComposing(false);
    runTask(model->load());
    EXPECT_FALSE(model->composing());
    model->go(QStringLiteral("b"));
    EXPECT_FALSE(model->composing());
    ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    EXPECT_TRUE(model->composing());

    auto plain = make({linked("a")});
    runTask(plain->load());
    EXPECT_FALSE(plain->composing());
}

// An activity refresh still running when the sheet steps to another client: its late pages (the
// whole timeline and the notes) belong to the former client and change nothing.
TEST_F(ProfileModel, LateActivityRefreshAfterAStepIsDropped) {
    auto model = make({linked("a"), linked("b")});
    runTask(model->load());
    server.delayReplies("GET", "/api/rir360/clients/a/timeline", 400, 2);
    auto refresh = model->refreshActivity();
    model->go(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return !model->loading(); }));
    ASSERT_TRUE(model->timeline());
    EXPECT_EQ(model->timeline()->events.value(0).id, QStringLiteral("b-all"));
    runTask(std::move(refresh));
    ASSERT_TRUE(model->timeline());
    EXPECT_EQ(model->timeline()->events.value(0).id, QStringLiteral("b-all"));
    ASSERT_EQ(model->notes().size(), 1);
    EXPECT_EQ(model->notes().first().id, QStringLiteral("b-note"));
}

// A save that fails keeps the typed text for another try and shows the service's message over
// the record as read again.
TEST_F(ProfileModel, FailedSaveKeepsTheDraft) {
    onDetails = [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(409, "Someone else changed this record."); };
    auto model = make({linked("c1")});
    runTask(model->load());
    const auto phone = model->phoneField();
    ASSERT_TRUE(phone);
    model->setFieldDraft(phone->id, "512 555 0199");
    runTask(model->saveDetails(std::nullopt, {{phone->id, "512 555 0199"}}));
    EXPECT_EQ(model->error(), QStringLiteral("Someone else changed this record."));
    EXPECT_EQ(model->fieldDrafts().value(phone->id), QStringLiteral("512 555 0199"));
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->profile());

    const auto patch = [&] {
        for (const auto& r : server.requests())
            if (r.method == "PATCH") return QJsonDocument::fromJson(r.body).object();
        return QJsonObject();
    }();
    EXPECT_EQ(patch, (QJsonObject{{"version", 3}, {"fields", QJsonObject{{"ph", "512 555 0199"}}}}));
}

// A save for the first client whose answer arrives after stepping to the second is not
// applied to the second client's record.
TEST_F(ProfileModel, SaveAnswerAfterAStepIsDropped) {
    auto model = make({linked("a"), linked("b")});
    runTask(model->load());
    onDetails = [](const PlazaHttpRequest& r) {
        auto reply = PlazaHttpResponse::json(profileJson(clientOf(r), "Renamed", 4));
        reply.delayMs = 300;
        return reply;
    };
    CustomerModel::start(model->saveDetails(QStringLiteral("Renamed"), {}));
    model->go(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return !model->busy() && !model->loading(); }));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(model->profile());
    EXPECT_EQ(model->profile()->client.name, QStringLiteral("Client b"));
    EXPECT_FALSE(model->busy());
}

TEST_F(ProfileModel, UploadWhoseListCannotRefreshSaysItWasUploaded) {
    auto model = make({linked("c1")});
    runTask(model->load());
    int uploads = 0;
    server.route("POST", "/api/items/:id/files", [&](const PlazaHttpRequest&) {
        ++uploads;
        return PlazaHttpResponse::json(QJsonObject{{"id", "f2"}});
    });
    onProfile = [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(503, "Busy."); };
    runTask(model->addFile(QStringLiteral("plan.txt"), QByteArray("plan")));
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(model->notice(), QStringLiteral("Uploaded; the list could not refresh."));
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_FALSE(model->busy());

    // Refused before sending: the message of the size check, after a reload.
    onProfile = nullptr;
    runTask(model->addFile(QStringLiteral("empty.txt"), QByteArray()));
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(model->error(), QStringLiteral("Choose a file up to 5 MB."));
}

// A note or call whose answer is lost may have been stored: while no read can tell, the form
// keeps what was typed, the message asks the user to look first, and Save repeats nothing.
TEST_F(ProfileModel, UnclearActivityIsNotRepeated) {
    auto model = make({linked("c1")});
    runTask(model->load());
    int posts = 0;
    server.route("POST", "/api/rir360/clients/:id/events", [&](const PlazaHttpRequest&) {
        ++posts;
        PlazaHttpResponse reply = PlazaHttpResponse::json(QJsonObject{{"id", "e9"}});
        reply.dropConnection = true;
        return reply;
    });
    model->startActivity(CustomerModel::Activity::call);
    EXPECT_EQ(model->activityTitle(), QStringLiteral("Call with Client c1"));
    nextReadFails();
    runTask(model->saveActivity());
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(model->activity());
    EXPECT_EQ(model->activityTitle(), QStringLiteral("Call with Client c1"));
    EXPECT_EQ(model->unclearNotice(),
              QStringLiteral("The call may have been logged: Plaza's answer was lost. Check the activity before you log it again."));
    // Saved again, and with the form opened again: the same call is refused.
    runTask(model->saveActivity());
    model->startActivity(CustomerModel::Activity::call);
    runTask(model->saveActivity());
    EXPECT_EQ(posts, 1);
    // A read can tell: "I checked" is not offered for it and does not lift it; the read does.
    ASSERT_EQ(model->held().size(), 1);
    EXPECT_FALSE(model->held().first().liftable);
    model->liftHeld(model->held().first().key);
    EXPECT_TRUE(model->refused(CustomerModel::Write::call));
    runTask(model->load());
    EXPECT_FALSE(model->refused(CustomerModel::Write::call));

    // A clear success closes the form and refreshes the activity; the body goes out trimmed.
    server.route("POST", "/api/rir360/clients/:id/notes", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    model->startActivity(CustomerModel::Activity::note);
    model->setActivityBody(QStringLiteral("  Spoke about renewal\n"));
    server.clearRequests();
    runTask(model->saveActivity());
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_FALSE(model->activity());
    const auto sent = server.requests();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(sent.first().body).object(), (QJsonObject{{"body", "Spoke about renewal"}}));
}

// A note saved slowly: a second press while it runs sends nothing, and what is typed meanwhile
// stays in the open form (only the text that was sent is done).
TEST_F(ProfileModel, ANoteTypedWhileItSavesStaysAndOneSaveRunsAtATime) {
    auto model = make({linked("c1")});
    runTask(model->load());
    int notes = 0;
    server.route("POST", "/api/rir360/clients/:id/notes", [&](const PlazaHttpRequest&) {
        ++notes;
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    server.delayReplies("POST", "/api/rir360/clients/c1/notes", 400);
    model->startActivity(CustomerModel::Activity::note);
    model->setActivityBody(QStringLiteral("Spoke about renewal"));
    QCoro::Task<void> first = model->saveActivity();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->busy(); }));
    QCoro::Task<void> second = model->saveActivity();
    model->setActivityBody(QStringLiteral("Spoke about renewal, and the new site"));
    runTask(std::move(first));
    runTask(std::move(second));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->busy(); }));
    EXPECT_EQ(notes, 1);
    ASSERT_TRUE(model->activity());
    EXPECT_EQ(model->activityBody(), QStringLiteral("Spoke about renewal, and the new site"));
}

// A file download changes nothing: the board is not told to read its records again; a saved
// note is.
TEST_F(ProfileModel, OnlyWritesTellTheBoardTheRecordChanged) {
    auto model = make({linked("c1")});
    runTask(model->load());
    int saved = 0;
    QObject::connect(model.get(), &CustomerModel::recordSaved, model.get(), [&] { ++saved; });
    server.route("GET", "/api/files/:id", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::raw(200, "application/pdf", "%PDF-1.4");
    });
    server.route("POST", "/api/rir360/clients/:id/notes", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    const auto bytes = runTask(model->downloadFile(QStringLiteral("f1")));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray("%PDF-1.4"));
    EXPECT_EQ(saved, 0);
    model->startActivity(CustomerModel::Activity::note);
    model->setActivityBody(QStringLiteral("Sent the contract"));
    runTask(model->saveActivity());
    EXPECT_EQ(saved, 1);
}

// Every form of an unclear answer (a dropped connection, a gateway failure, an unreadable 2xx) to
// a note, a call or an upload, while the client's record cannot be read to tell: the sheet says
// so; the same write is refused (reopening the form and saving, a Refresh in between) until a
// read tells or, where none can, the user has checked; a write of another kind still goes out.
// One write reaches the service until then.
TEST_F(ProfileModel, UnclearWritesAreRefusedUntilChecked) {
    int notes = 0, events = 0, uploads = 0;
    server.route("POST", "/api/rir360/clients/:id/notes", [&](const PlazaHttpRequest&) {
        ++notes;
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    server.route("POST", "/api/rir360/clients/:id/events", [&](const PlazaHttpRequest&) {
        ++events;
        return PlazaHttpResponse::json(QJsonObject{{"id", "e1"}});
    });
    server.route("POST", "/api/items/:id/files", [&](const PlazaHttpRequest&) {
        ++uploads;
        return PlazaHttpResponse::json(QJsonObject{{"id", "f2"}});
    });
    const struct {
        PlazaLostReply how;
        const char* name;
    } forms[] = {{PlazaLostReply::drop, "drop"},
                 {PlazaLostReply::badGateway, "502"},
                 {PlazaLostReply::unreadable, "unreadable"},
                 {PlazaLostReply::failedWithMessage, "503 with a message"}};
    int round = 0;
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        notes = events = uploads = 0;
        // A file that went through is not sent again: each round uploads another one.
        const QByteArray plan = "plan" + QByteArray(++round, '.');
        auto model = make({linked("c1"), linked("c2")});
        runTask(model->load());
        const auto saveNote = [&] {
            model->startActivity(CustomerModel::Activity::note);
            model->setActivityBody(QStringLiteral("Renewal call booked"));
            runTask(model->saveActivity());
        };

        server.loseReplies("POST", "/api/rir360/clients/c1/notes", form.how, 1);
        nextReadFails();
        saveNote();
        EXPECT_EQ(notes, 1);
        EXPECT_EQ(model->unclearNotice(),
                  QStringLiteral("The note may have been saved: Plaza's answer was lost. Check the activity before you add it again."));
        EXPECT_TRUE(model->refused(CustomerModel::Write::note));
        EXPECT_FALSE(model->busy());
        // The form reopened and saved again, after a Refresh: nothing goes out, the notice stays.
        nextReadFails();
        runTask(model->load());
        saveNote();
        EXPECT_EQ(notes, 1);
        EXPECT_FALSE(model->unclearNotice().isEmpty());

        // A call is another write: it goes out; its own unclear answer joins the notice.
        server.loseReplies("POST", "/api/rir360/clients/c1/events", form.how, 1);
        nextReadFails();
        model->startActivity(CustomerModel::Activity::call);
        runTask(model->saveActivity());
        model->startActivity(CustomerModel::Activity::call);
        runTask(model->saveActivity());
        EXPECT_EQ(events, 1);
        EXPECT_TRUE(model->unclearNotice().contains(QStringLiteral("The call may have been logged")));

        server.loseReplies("POST", "/api/items/c1/files", form.how, 1);
        nextReadFails();
        runTask(model->addFile(QStringLiteral("plan.txt"), plan));
        runTask(model->addFile(QStringLiteral("plan.txt"), plan));
        EXPECT_EQ(uploads, 1);
        EXPECT_TRUE(model->unclearNotice().contains(QStringLiteral("The upload of \u201Cplan.txt\u201D may have gone through")));

        // Another client is not held back, and the guard waits for this client's return.
        model->go(QStringLiteral("c2"));
        EXPECT_TRUE(model->unclearNotice().isEmpty());
        saveNote();
        EXPECT_EQ(notes, 2);
        nextReadFails();
        model->go(QStringLiteral("c1"));
        runTask(model->load());
        EXPECT_TRUE(model->refused(CustomerModel::Write::upload));

        // A read tells that the note did not happen; the call and the upload went out while the
        // sheet showed no activity and no files, so no read can tell them: the user lifts each
        // once they have looked. Then the user may write again.
        runTask(model->load());
        EXPECT_FALSE(model->refused(CustomerModel::Write::note));
        ASSERT_EQ(model->held().size(), 2);
        for (const CustomerModel::Held& h : model->held()) {
            EXPECT_TRUE(h.liftable) << h.key.toStdString();
            model->liftHeld(h.key);
        }
        EXPECT_TRUE(model->unclearNotice().isEmpty());
        saveNote();
        runTask(model->addFile(QStringLiteral("plan.txt"), plan));
        EXPECT_EQ(notes, 3);
        EXPECT_EQ(uploads, 2);
    }
}

// "I checked" lifts only a hold no read can tell about, and only the one it is pressed for: an
// upload sent before the files were read (nothing tells it from an older file) is lifted; the
// note beside it, which the activity will tell, stays, and so does a hold of another client.
TEST_F(ProfileModel, ICheckedLiftsOnlyTheUntoldHoldItIsShownFor) {
    int notes = 0, uploads = 0;
    server.route("POST", "/api/rir360/clients/:id/notes", [&](const PlazaHttpRequest&) {
        ++notes;
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    server.route("POST", "/api/items/:id/files", [&](const PlazaHttpRequest&) {
        ++uploads;
        return PlazaHttpResponse::json(QJsonObject{{"id", "f9"}});
    });
    auto other = make({linked("c2")});
    runTask(other->load());
    server.loseReplies("POST", "/api/rir360/clients/c2/notes", PlazaLostReply::unreadable, 1);
    nextReadFails("c2");
    other->startActivity(CustomerModel::Activity::note);
    other->setActivityBody(QStringLiteral("Elsewhere"));
    runTask(other->saveActivity());
    ASSERT_EQ(other->held().size(), 1);

    auto model = make({linked("c1")});
    runTask(model->load());
    server.loseReplies("POST", "/api/rir360/clients/c1/notes", PlazaLostReply::unreadable, 1);
    nextReadFails();
    model->startActivity(CustomerModel::Activity::note);
    model->setActivityBody(QStringLiteral("Renewal call booked"));
    runTask(model->saveActivity());
    nextReadFails();
    runTask(model->load());
    ASSERT_FALSE(model->profile());
    server.loseReplies("POST", "/api/items/c1/files", PlazaLostReply::unreadable, 1);
    nextReadFails();
    runTask(model->addFile(QStringLiteral("plan.txt"), QByteArray("plan")));  // the files were never read
    ASSERT_EQ(uploads, 1);
    ASSERT_EQ(notes, 2);
    const QList<CustomerModel::Held> held = model->held();
    ASSERT_EQ(held.size(), 2);
    const auto keyOf = [&](const char* stem) {
        for (const auto& h : held)
            if (h.key.contains(QLatin1String(stem))) return h;
        ADD_FAILURE() << stem;
        return CustomerModel::Held{};
    };
    EXPECT_FALSE(keyOf("/note").liftable);
    EXPECT_TRUE(keyOf("/upload/").liftable);

    model->liftHeld(keyOf("/note").key);
    model->liftHeld(other->held().first().key);  // another client's: not this sheet's to lift
    EXPECT_EQ(model->held().size(), 2);
    EXPECT_EQ(other->held().size(), 1);
    model->liftHeld(keyOf("/upload/").key);
    EXPECT_FALSE(model->refused(CustomerModel::Write::upload));
    EXPECT_TRUE(model->refused(CustomerModel::Write::note));
    EXPECT_EQ(other->held().size(), 1);
    runTask(model->addFile(QStringLiteral("plan.txt"), QByteArray("plan")));
    runTask(model->saveActivity());
    EXPECT_EQ(uploads, 2);
    EXPECT_EQ(notes, 2);
}

// The hold outlives the sheet: a sheet opened again for the client, also after the first one
// closed while the note went out, refuses the same note and shows the notice until a read tells.
TEST_F(ProfileModel, AnUnclearNoteStaysHeldInASheetOpenedAgain) {
    int notes = 0;
    server.route("POST", "/api/rir360/clients/:id/notes", [&](const PlazaHttpRequest&) {
        ++notes;
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    const auto saveNote = [](CustomerModel& model) {
        model.startActivity(CustomerModel::Activity::note);
        model.setActivityBody(QStringLiteral("Renewal call booked"));
        return model.saveActivity();
    };
    const QString notice =
        QStringLiteral("The note may have been saved: Plaza's answer was lost. Check the activity before you add it again.");
    for (bool closedWhileSaving : {false, true}) {
        SCOPED_TRACE(closedWhileSaving ? "closed while saving" : "closed after");
        notes = 0;
        auto first = make({linked("c1")});
        runTask(first->load());
        server.loseReplies("POST", "/api/rir360/clients/c1/notes", PlazaLostReply::failedWithMessage, 1);
        if (!closedWhileSaving) nextReadFails();
        if (closedWhileSaving) {
            QCoro::Task<void> saving = saveNote(*first);
            ASSERT_TRUE(first->busy());
            first.reset();
            runTask(std::move(saving));
            ASSERT_EQ(notes, 1);
        } else {
            runTask(saveNote(*first));
            first.reset();
        }
        auto again = make({linked("c1"), linked("c2")});
        nextReadFails();
        runTask(again->load());
        ASSERT_TRUE(QTest::qWaitFor([&] { return again->unclearNotice() == notice; })) << again->unclearNotice().toStdString();
        runTask(saveNote(*again));
        EXPECT_EQ(notes, 1);
        again->go(QStringLiteral("c2"));
        runTask(again->load());
        EXPECT_TRUE(again->unclearNotice().isEmpty());
        nextReadFails();
        again->go(QStringLiteral("c1"));
        runTask(again->load());
        EXPECT_EQ(again->unclearNotice(), notice);
        runTask(again->load());
        EXPECT_TRUE(again->unclearNotice().isEmpty());
        runTask(saveNote(*again));
        EXPECT_EQ(notes, 2);
    }
}

// A record change whose answer is lost while the record cannot be read to tell: the sheet says it
// may have been saved, keeps what was typed, and sends the same change no more until a read
// tells.
TEST_F(ProfileModel, UnclearRecordChangeWaitsForACheck) {
    const auto patches = [&] {
        int n = 0;
        for (const auto& r : server.requests())
            if (r.method == "PATCH" && r.path == "/api/rir360/clients/c1/details") ++n;
        return n;
    };
    for (PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable,
                               PlazaLostReply::failedWithMessage}) {
        server.clearRequests();
        auto model = make({linked("c1")});
        runTask(model->load());
        server.loseReplies("PATCH", "/api/rir360/clients/c1/details", how, 1);
        nextReadFails();
        model->setFieldDraft("ph", "512 555 0199");
        runTask(model->saveDetails(std::nullopt, {{"ph", "512 555 0199"}}));
        EXPECT_EQ(patches(), 1);
        EXPECT_TRUE(model->unclearNotice().startsWith(QStringLiteral("The record details may have been saved")));
        EXPECT_NE(model->error(), model->unclearNotice());  // the notice is not the error banner
        EXPECT_EQ(model->fieldDrafts().value("ph"), QStringLiteral("512 555 0199"));
        runTask(model->saveDetails(QStringLiteral("New name"), {}));
        runTask(model->changeStatus(QStringLiteral("Paused")));
        EXPECT_EQ(patches(), 1);
        runTask(model->load());  // the record shows the old value: it was not saved
        runTask(model->saveDetails(std::nullopt, {{"ph", "512 555 0199"}}));
        EXPECT_EQ(patches(), 2);
    }
}

// Showing the Updates tab opens the note form when no form is open; a call being logged keeps
// its form and text.
TEST_F(ProfileModel, TheUpdatesTabOpensTheNoteForm) {
    auto model = make({linked("c1")});
    runTask(model->load());
    model->setTab(CustomerModel::Tab::updates);
    ASSERT_TRUE(model->activity());
    EXPECT_EQ(*model->activity(), CustomerModel::Activity::note);
    model->setTab(CustomerModel::Tab::overview);
    model->startActivity(CustomerModel::Activity::call);
    model->setActivityBody(QStringLiteral("Asked about spring"));
    model->setTab(CustomerModel::Tab::updates);
    EXPECT_EQ(*model->activity(), CustomerModel::Activity::call);
    EXPECT_EQ(model->activityBody(), QStringLiteral("Asked about spring"));
}

// The overview's task card follows the boards: their current copy of the task, only while the
// sheet shows that task's client; a status goes to the boards' move unless it is the task's own
// or the task is still saving.
TEST_F(ProfileModel, FocusTaskCardFollowsTheBoard) {
    PlazaSupportTask focus;
    focus.id = "t1";
    focus.title = "Fix the form";
    focus.status = "To do";
    focus.client_key = "a";
    CustomerModel::Board board;
    board.columns = PlazaProductBoards::columns({});
    board.tasks = {focus};
    board.tasks.first().status = "In progress";
    QList<QPair<QString, QString>> moves;

    CustomerModel::Inputs in;
    in.client = linked("a");
    in.siblings = {linked("a"), linked("b")};
    in.board = [&] { return board; };
    in.focusTask = focus;
    in.move = [&](const QString& id, const QString& status) { moves.append({id, status}); };
    CustomerModel model(client.api, std::move(in));

    ASSERT_TRUE(model.focusCard());
    EXPECT_EQ(model.focusCard()->status, QStringLiteral("In progress"));
    model.moveFocusTask("In progress");
    model.moveFocusTask("Done");
    board.saving = {"t1"};
    model.moveFocusTask("To do");
    EXPECT_EQ(moves, (QList<QPair<QString, QString>>{{"t1", "Done"}}));

    // The sheet draws again for a change of its task, not for one elsewhere on the boards.
    model.boardChanged();
    int redraws = 0;
    QObject::connect(&model, &CustomerModel::changed, [&] { ++redraws; });
    PlazaSupportTask other = focus;
    other.id = "t2";
    board.tasks << other;
    model.boardChanged();
    EXPECT_EQ(redraws, 0);
    board.saving.clear();
    model.boardChanged();
    EXPECT_EQ(redraws, 1);

    // Gone from the board: the task the sheet was opened with.
    board.tasks.clear();
    EXPECT_EQ(model.focusCard()->status, QStringLiteral("To do"));
    // Another client shown: no card; back again: the card returns.
    model.go(QStringLiteral("b"));
    EXPECT_FALSE(model.focusCard());
    model.go(QStringLiteral("a"));
    EXPECT_TRUE(model.focusCard());
    ASSERT_TRUE(waitUntil([&] { return !model.loading(); }));
}

}  // namespace
