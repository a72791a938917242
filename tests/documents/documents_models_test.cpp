// The documents home and desk models against the loopback service: the board's placement and
// filters, new documents and their exact bodies, the desk's first selection, stale details,
// send and save replies, the signing link and both Google hand-off outcomes.
#include "documents/documents_desk_model.h"
#include "documents/documents_home_model.h"

#include "api/client_records.h"
#include "api/write_holds.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QStringList modelIds(const QList<PlazaDocumentSummary>& list) {
    QStringList out;
    for (const auto& s : list) out << s.id;
    return out;
}

QList<PlazaHttpRequest> requestsTo(const PlazaLoopbackServer& server, const QByteArray& method, const QByteArray& path) {
    QList<PlazaHttpRequest> out;
    for (const auto& r : server.requests())
        if (r.method == method && r.path == path) out.append(r);
    return out;
}

QJsonObject bodyOf(const PlazaHttpRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

// Against the sandbox, signed in as the owner (or another user).
class DocumentsSandbox : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    int signedOut = 0;

    void SetUp() override { client.signInSandbox("u-1"); }

    std::unique_ptr<PlazaDocumentsHomeModel> home(std::optional<PlazaDocumentKind> kind) {
        auto m = std::make_unique<PlazaDocumentsHomeModel>(client.api, kind, [this] { ++signedOut; });
        m->load();
        EXPECT_TRUE(waitUntil([&] { return m->hub() && !m->isLoading(); }));
        return m;
    }
    std::unique_ptr<PlazaDocumentsDeskModel> desk(std::optional<QString> initial, bool detailOnly = true) {
        auto m = std::make_unique<PlazaDocumentsDeskModel>(client.api, [this] { ++signedOut; }, initial, detailOnly,
                                                           &opener, &clipboard);
        m->load();
        EXPECT_TRUE(waitUntil([&] { return m->hub() && !m->isLoading(); }));
        return m;
    }
    static bool detailShown(const PlazaDocumentsDeskModel& m) { return m.envelope() || m.legacy(); }
};

}  // namespace

// ---- the home

TEST_F(DocumentsSandbox, BoardPlacesEachKindByStatusAndSearch) {
    auto m = home(PlazaDocumentKind::cancellation);
    ASSERT_EQ(m->columns().size(), 4);
    // Drafts and declined in draft (newest first), completed in signed; the test document is out.
    EXPECT_EQ(modelIds(m->cards(0)), QStringList({"cx&1", "cx3"}));
    EXPECT_TRUE(m->cards(1).isEmpty());
    EXPECT_EQ(modelIds(m->cards(3)), QStringList({"cx2"}));
    m->setSearch("  KEYSTONE ");
    EXPECT_EQ(modelIds(m->cards(0)), QStringList({"cx&1"}));
    EXPECT_TRUE(m->cards(3).isEmpty());
    m->setSearch("nothing like it");
    EXPECT_TRUE(m->boardIsEmpty());
    EXPECT_EQ(m->emptyText(), "No documents match “nothing like it”.");

    // All kinds: "Void" and "signed" are on no column; a work order with "Service change" shows.
    auto all = home(std::nullopt);
    QStringList everything;
    for (qsizetype i = 0; i < all->columns().size(); ++i) everything << modelIds(all->cards(i));
    EXPECT_FALSE(everything.contains("e13"));
    EXPECT_FALSE(everything.contains("e14"));
    EXPECT_TRUE(everything.contains("wo 2"));
    EXPECT_TRUE(everything.contains("t3"));  // "Testing plan" is no test
    EXPECT_FALSE(everything.contains("t1"));
}

TEST_F(DocumentsSandbox, NewDocumentControlFollowsTemplatesAndAccess) {
    auto m = std::make_unique<PlazaDocumentsHomeModel>(client.api, PlazaDocumentKind::workOrderChange, [] {});
    EXPECT_EQ(m->unavailable(PlazaDocumentKind::workOrderChange), QString("Loading templates…"));
    EXPECT_FALSE(m->unavailable(PlazaDocumentKind::worksheet));
    m->load();
    ASSERT_TRUE(waitUntil([&] { return m->hub().has_value(); }));
    EXPECT_FALSE(m->unavailable(PlazaDocumentKind::workOrderChange));
    PlazaDocumentsHub bare = *m->hub();
    bare.templates.clear();
    m->showHub(bare);
    EXPECT_EQ(m->unavailable(PlazaDocumentKind::cancellation), QString("Template not set up yet"));

    EXPECT_EQ(m->menuKinds().size(), 4);  // the owner with Books
    client.signInSandbox("u-2");
    EXPECT_EQ(m->menuKinds(), QList<PlazaDocumentKind>({PlazaDocumentKind::worksheet, PlazaDocumentKind::workOrderChange,
                                                         PlazaDocumentKind::cancellation}));
}

TEST_F(DocumentsSandbox, DraftSheetCreatesAndOpensTheDesk) {
    auto m = home(PlazaDocumentKind::cancellation);
    QStringList desks;
    QObject::connect(m.get(), &PlazaDocumentsHomeModel::deskRequested, [&](const QString& id) { desks << id; });
    m->setTitle("stale");
    m->startNew(PlazaDocumentKind::cancellation);
    ASSERT_TRUE(m->draft());
    EXPECT_EQ(m->draft()->templ.id, "cancellation");
    EXPECT_EQ(m->title(), "Cancellation form");
    EXPECT_FALSE(m->canCreate());
    m->setSigner(" \t");
    m->setEmail("a@b.example");
    EXPECT_FALSE(m->canCreate());  // spaces and tabs only
    m->setSigner(" Ann ");
    EXPECT_TRUE(m->canCreate());

    // A client chosen, then a search whose hits leave it out: no longer chosen, not sent.
    m->setClientQuery("Bluebonnet");
    runTask(m->searchClients());
    ASSERT_EQ(m->clients().size(), 1);
    m->setClientID(m->clients().first().id);
    m->setClientQuery("zzzz");
    runTask(m->searchClients());
    EXPECT_TRUE(m->clients().isEmpty());
    EXPECT_EQ(m->clientID(), "");
    m->setClientQuery("Bluebonnet");
    runTask(m->searchClients());
    m->setClientID(m->clients().first().id);

    server.clearRequests();
    runTask(m->create());
    ASSERT_TRUE(waitUntil([&] { return !desks.isEmpty(); }));
    const auto posts = requestsTo(server, "POST", "/api/esign");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(bodyOf(posts[0]), QJsonObject({{"template", "cancellation"}, {"title", "Cancellation form"},
                                             {"signer_name", " Ann "}, {"signer_email", "a@b.example"},
                                             {"fields", QJsonObject{}}, {"client_id", "c-1003"}}));
    EXPECT_FALSE(m->draft());
    EXPECT_EQ(m->notice(), "Draft “Cancellation form” created. Review it, then send it with Google eSignature.");
    EXPECT_FALSE(m->isBusy());
    // The board reloaded before the desk opened, and lists the new draft.
    EXPECT_EQ(m->deskSelection(), desks.first());
    EXPECT_TRUE(modelIds(m->cards(0)).contains(desks.first()));

    // Reopening starts from a clean form; a refused create keeps the sheet with its message.
    m->startNew(PlazaDocumentKind::cancellation);
    EXPECT_EQ(m->clientID(), "");
    EXPECT_TRUE(m->notice().isEmpty());
    m->setTitle("   ");
    m->setSigner("Ann");
    m->setEmail("a@b.example");
    runTask(m->create());
    EXPECT_TRUE(m->draft());
    EXPECT_EQ(m->formError(), "Give the document a title.");
    EXPECT_TRUE(m->heldNotice().isEmpty());  // a refusal the service states holds nothing
    EXPECT_TRUE(m->canCreate());
}

// A create whose answer is lost in any of the ways a service loses one: the sheet refuses a
// second press (also after it is closed and opened again) until the board's next read, which
// finds the draft: it is reported created and offered; the sheet open for it stays, letting go
// of what was sent, and the desk opens only when the user asks. One draft is written however
// often the user presses.
TEST_F(DocumentsSandbox, LostCreateAnswerHoldsUntilTheBoardShowsTheDraft) {
    for (PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable,
                               PlazaLostReply::failedWithMessage}) {
        SCOPED_TRACE(int(how));
        auto m = home(PlazaDocumentKind::workOrderChange);
        QStringList desks;
        QObject::connect(m.get(), &PlazaDocumentsHomeModel::deskRequested, [&](const QString& id) { desks << id; });
        m->startNew(PlazaDocumentKind::workOrderChange);
        const QString title = QStringLiteral("Extra pages %1").arg(int(how));
        m->setTitle(title);
        m->setSigner("Ann");
        m->setEmail("a@b.example");
        server.clearRequests();
        server.loseReplies("POST", "/api/esign", how, 1);
        server.delayReplies("GET", "/api/esign/hub", 400, 1);  // the read that tells, slow
        runTask(m->create());
        EXPECT_FALSE(m->isBusy());
        EXPECT_FALSE(m->canCreate());
        EXPECT_TRUE(m->heldNotice().contains(title)) << m->heldNotice().toStdString();
        runTask(m->create());  // pressed again: refused
        m->closeDraft();
        m->startNew(PlazaDocumentKind::workOrderChange);  // and after the sheet was opened again
        m->setSigner("Ann");
        m->setEmail("a@b.example");
        EXPECT_FALSE(m->canCreate());
        runTask(m->create());
        EXPECT_EQ(requestsTo(server, "POST", "/api/esign").size(), 1);

        // The read lands: the draft is there, so the create is done. The sheet the user is on
        // stays; only the fields that still hold what was sent are let go of.
        ASSERT_TRUE(waitUntil([&] { return m->found().has_value(); }));
        EXPECT_TRUE(desks.isEmpty()) << "the desk opened over the sheet";
        ASSERT_TRUE(m->draft());
        EXPECT_EQ(m->title(), "Work order change");
        EXPECT_EQ(m->signer(), "");
        EXPECT_EQ(m->email(), "");
        EXPECT_EQ(m->formError(), "The draft was created; only Plaza's answer was lost.");
        EXPECT_EQ(m->notice(), "Draft “" + title + "” created; only Plaza's answer was lost.");
        EXPECT_TRUE(client.api.holds().heldUnder("documents.create/").isEmpty());
        EXPECT_FALSE(m->canCreate());
        EXPECT_EQ(requestsTo(server, "POST", "/api/esign").size(), 1);
        // "Open the draft": the user leaves the sheet for the desk on it.
        const QString found = m->found()->id;
        m->openFound();
        EXPECT_EQ(desks, QStringList{found});
        EXPECT_FALSE(m->draft());
        EXPECT_FALSE(m->found());
    }
}

// A create the service never saw (a gateway answered instead): the next read shows no draft,
// so the hold goes and the same sheet may create it.
TEST_F(DocumentsSandbox, CreateTheServiceNeverSawMayBeSentAgainAfterTheRead) {
    auto m = home(PlazaDocumentKind::cancellation);
    m->startNew(PlazaDocumentKind::cancellation);
    m->setSigner("Ann");
    m->setEmail("a@b.example");
    const qsizetype before = m->items().size();
    server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", "/api/esign");
    runTask(m->create());
    ASSERT_TRUE(waitUntil([&] { return !m->isLoading() && m->heldNotice().isEmpty(); }));
    EXPECT_EQ(m->items().size(), before);
    ASSERT_TRUE(m->draft());
    EXPECT_TRUE(m->canCreate());
    runTask(m->create());
    ASSERT_TRUE(waitUntil([&] { return !m->draft() && !m->isBusy(); }));
    EXPECT_EQ(m->items().size(), before + 1);
}

// The read recognises the draft a create made, not a draft like it: a second form for the same
// signer under the default title, whose create never reached the service, is not taken for the
// first one (the sheet stays with what was typed), and a draft the service gave a title of its
// own is still the one the create made.
TEST_F(DocumentsSandbox, AHeldCreateIsToldByTheDraftItMadeNotByALikeOne) {
    {
        SCOPED_TRACE("an earlier draft of the same form");
        auto m = home(PlazaDocumentKind::cancellation);
        QStringList desks;
        QObject::connect(m.get(), &PlazaDocumentsHomeModel::deskRequested, [&](const QString& id) { desks << id; });
        const auto fill = [&] {
            m->startNew(PlazaDocumentKind::cancellation);
            m->setSigner("Ann");
            m->setEmail("a@b.example");
        };
        fill();
        runTask(m->create());
        ASSERT_TRUE(waitUntil([&] { return desks.size() == 1 && !m->isBusy(); }));
        m->deskClosed();
        ASSERT_TRUE(waitUntil([&] { return !m->isLoading(); }));
        const qsizetype before = m->items().size();

        fill();
        server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "POST", "/api/esign");
        runTask(m->create());
        ASSERT_TRUE(waitUntil([&] { return !m->isLoading() && m->heldNotice().isEmpty(); }));
        EXPECT_EQ(desks.size(), 1) << "the desk opened on the earlier draft";
        EXPECT_TRUE(m->draft()) << "the sheet closed as if the draft had been made";
        EXPECT_EQ(m->title(), "Cancellation form");
        EXPECT_EQ(m->signer(), "Ann");
        EXPECT_EQ(m->items().size(), before);
        EXPECT_TRUE(m->canCreate());
        EXPECT_TRUE(m->notice().isEmpty()) << m->notice().toStdString();
    }
    {
        SCOPED_TRACE("the service's own title");
        auto m = home(PlazaDocumentKind::workOrderChange);
        QStringList desks;
        QObject::connect(m.get(), &PlazaDocumentsHomeModel::deskRequested, [&](const QString& id) { desks << id; });
        QStringList known;
        for (const PlazaDocumentCard& c : m->items()) known << c.id;
        // The service names the draft after its signer: the hub lists it under that title.
        QObject::connect(&server, &PlazaHttpServer::requestReceived, [&](const QByteArray& method, const QByteArray& target) {
            if (method != "GET" || target != "/api/esign/hub") return;
            QJsonObject docs = client.sandbox->data.value("documents").toObject();
            QJsonObject hub = docs.value("hub").toObject();
            QJsonArray items = hub.value("items").toArray();
            for (qsizetype i = 0; i < items.size(); ++i) {
                QJsonObject item = items[i].toObject();
                if (known.contains(item.value("id").toString())) continue;
                item.insert("title", "Work order change for Ann");
                items[i] = item;
            }
            hub.insert("items", items);
            docs.insert("hub", hub);
            client.sandbox->data.insert("documents", docs);
        });
        m->startNew(PlazaDocumentKind::workOrderChange);
        m->setSigner("Ann");
        m->setEmail("a@b.example");
        server.clearRequests();
        server.loseReplies("POST", "/api/esign", PlazaLostReply::drop, 1);
        runTask(m->create());
        ASSERT_TRUE(waitUntil([&] { return m->found().has_value(); })) << "the draft made reads as not made";
        EXPECT_TRUE(m->draft());
        EXPECT_EQ(m->notice(), "Draft “Work order change for Ann” created; only Plaza's answer was lost.");
        runTask(m->create());
        EXPECT_EQ(requestsTo(server, "POST", "/api/esign").size(), 1);
    }
}

// A read that finds a held create, and a create's own answer, never close a draft sheet the user
// is typing in: the sheet keeps what was typed for the next draft, the board says what was made
// and offers to open it; the desk opens only when the user asks.
TEST_F(DocumentsSandbox, AFoundDraftNeverClosesTheSheetBeingTypedIn) {
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "a read finds a held create" : "the create's own answer");
        auto m = home(PlazaDocumentKind::cancellation);
        QStringList desks;
        QObject::connect(m.get(), &PlazaDocumentsHomeModel::deskRequested, [&](const QString& id) { desks << id; });
        m->startNew(PlazaDocumentKind::cancellation);
        m->setSigner("Ann");
        m->setEmail("a@b.example");
        if (lost) server.loseReplies("POST", "/api/esign", PlazaLostReply::drop, 1);
        else server.delayReplies("POST", "/api/esign", 300, 1);
        server.delayReplies("GET", "/api/esign/hub", 400, 1);  // the read after it, slow
        m->create();
        // The user closes the sheet and starts the next one, for another signer.
        m->closeDraft();
        m->startNew(PlazaDocumentKind::cancellation);
        m->setTitle("Cancellation for Bo");
        m->setSigner("Bo");
        m->setEmail("bo@b.example");
        ASSERT_TRUE(waitUntil([&] { return m->found().has_value() && !m->isBusy() && !m->isLoading(); }));
        ASSERT_TRUE(m->draft()) << "the sheet being typed in was closed";
        EXPECT_EQ(m->title(), "Cancellation for Bo");
        EXPECT_EQ(m->signer(), "Bo");
        EXPECT_EQ(m->email(), "bo@b.example");
        EXPECT_TRUE(desks.isEmpty()) << "the desk opened over the sheet";
        EXPECT_TRUE(m->noticeLine().startsWith("Draft “Cancellation form” created")) << m->noticeLine().toStdString();
        EXPECT_TRUE(m->canCreate());
        const QString found = m->found()->id;
        EXPECT_TRUE(std::any_of(m->items().begin(), m->items().end(), [&](const PlazaDocumentCard& c) { return c.id == found; }));
        m->openFound();
        EXPECT_EQ(desks, QStringList{found});
        EXPECT_FALSE(m->draft());
        EXPECT_EQ(requestsTo(server, "POST", "/api/esign").size(), 1);
        server.clearRequests();
    }
}

TEST_F(DocumentsSandbox, WorksheetAndInvoiceCallbacks) {
    auto m = home(std::nullopt);
    QStringList desks;
    QObject::connect(m.get(), &PlazaDocumentsHomeModel::deskRequested, [&](const QString& id) { desks << id; });
    m->worksheetCreated("w1");
    EXPECT_EQ(m->notice(), "Worksheet created. Review it, then send it with Google eSignature.");
    EXPECT_EQ(desks, QStringList({"w1"}));
    m->invoiceCreated();
    EXPECT_EQ(m->notice(), "Invoice created. It's also in Bookkeeping › Invoices.");
    EXPECT_EQ(desks.size(), 1);
    m->deskClosed();
    EXPECT_FALSE(m->deskSelection());
    EXPECT_TRUE(m->isLoading());
}

// ---- the desk

TEST_F(DocumentsSandbox, ABuiltWorksheetIsListedAndOpens) {
    const PlazaProposalBuilt built = runTask(buildProposal(
        client.api, QJsonObject{{"client_id", "c-1002"},
                                {"recipient", QJsonObject{{"name", "Ann"}, {"company", "Cedar"}, {"email", "a@b.example"}}},
                                {"services", QJsonArray{"seo"}}}));
    auto m = desk(std::nullopt, false);
    m->proposalCreated(built.id);
    ASSERT_TRUE(waitUntil([&] { return m->selectedID() == built.id && m->envelope().has_value(); }));
    EXPECT_EQ(m->envelope()->title, "Worksheet — Cedar Roofing Co.");
    EXPECT_EQ(m->selectedSummary()->status, "Draft");
    auto worksheets = home(PlazaDocumentKind::worksheet);
    EXPECT_TRUE(modelIds(worksheets->cards(0)).contains(built.id));
}

TEST_F(DocumentsSandbox, FirstSelection) {
    // Nothing asked for: the first listed document that is not a test.
    auto first = desk(std::nullopt);
    EXPECT_EQ(first->selectedID(), QString("e1"));
    // Asked for a test document: it is selected all the same.
    EXPECT_EQ(desk(QString("t1"))->selectedID(), QString("t1"));
    // Asked for one the hub does not list: kept, nothing loaded, and the pane says so.
    server.clearRequests();
    auto missing = desk(QString("gone"));
    EXPECT_EQ(missing->selectedID(), QString("gone"));
    EXPECT_EQ(missing->detail(), PlazaDocumentsDeskModel::Detail::notListed);
    EXPECT_TRUE(requestsTo(server, "GET", "/api/esign/gone").isEmpty());
}

TEST_F(DocumentsSandbox, DetailOfEnvelopesAndOlderDocuments) {
    auto m = desk(QString("wo/1"));
    ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
    EXPECT_EQ(m->envelope()->id, "wo/1");
    EXPECT_EQ(m->draftTitle(), m->envelope()->title);
    EXPECT_FALSE(requestsTo(server, "GET", "/api/esign/wo%2F1").isEmpty());

    m->select(QString("d4"));  // an older document of a client: its own text, not the first of the list
    ASSERT_TRUE(waitUntil([&] { return m->selectedLegacy().has_value(); }));
    EXPECT_EQ(m->detail(), PlazaDocumentsDeskModel::Detail::legacy);
    m->select(QString("d15"));  // no client: nothing requested, the heading shows
    EXPECT_EQ(m->detail(), PlazaDocumentsDeskModel::Detail::heading);
}

TEST_F(DocumentsSandbox, SigningLinkAndSend) {
    auto m = desk(QString("e1"));
    ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
    ASSERT_TRUE(m->signingLink());
    EXPECT_EQ(*m->signingLink(), QUrl(server.baseUrl()).resolved(QUrl("/sign/e1")));
    m->copySigningLink();
    EXPECT_EQ(clipboard.text(), m->signingLink()->toString(QUrl::FullyEncoded));
    m->openSigningLink();
    ASSERT_EQ(opener.opened.size(), 1);

    // A draft whose id holds " " and "&": sent, then reloaded with its new status.
    m->select(QString("cx&1"));
    ASSERT_TRUE(waitUntil([&] { return m->envelope() && m->envelope()->id == "cx&1"; }));
    runTask(m->send("e1"));  // a confirmation named another document: refused
    EXPECT_TRUE(requestsTo(server, "POST", "/api/esign/e1/send").isEmpty());
    runTask(m->send("cx&1"));
    ASSERT_TRUE(waitUntil([&] { return !m->isBusy(); }));
    EXPECT_EQ(m->envelope()->status, "Sent");
    EXPECT_EQ(requestsTo(server, "POST", "/api/esign/cx%261/send").size(), 1);
    EXPECT_EQ(m->selectedSummary()->status, "Sent");
    EXPECT_EQ(m->signingLink()->path(), "/sign/cx&1");
}

TEST_F(DocumentsSandbox, SaveSendsFourKeysAndUpdatesTheHub) {
    auto m = desk(QString("wo3"));
    ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
    m->setEditing(true);
    m->setDraftTitle(" New title ");
    m->setDraftSigner("");
    EXPECT_TRUE(m->canSave());
    m->setDraftBody("");
    EXPECT_FALSE(m->canSave());
    m->setDraftBody("Text");
    runTask(m->save());
    ASSERT_TRUE(waitUntil([&] { return !m->isBusy(); }));
    const auto patches = requestsTo(server, "PATCH", "/api/esign/wo3");
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(bodyOf(patches[0]), QJsonObject({{"title", " New title "}, {"body", "Text"}, {"signer_name", ""},
                                               {"signer_email", m->draftEmail()}}));
    EXPECT_FALSE(m->isEditing());
    EXPECT_EQ(m->envelope()->title, " New title ");
    EXPECT_EQ(m->selectedSummary()->title, " New title ");
}

TEST_F(DocumentsSandbox, GoogleHandOffBothOutcomesAndFailure) {
    auto m = desk(QString("e1"));
    ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
    runTask(m->sendWithGoogle("e1"));  // odd ids come back ready
    EXPECT_EQ(clipboard.text(), "owner@northwind-dental.example");
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0].host(), "docs.google.com");
    EXPECT_EQ(m->googleNoticeTone(), PlazaTone::success);
    EXPECT_TRUE(m->googleNotice()->endsWith("owner@northwind-dental.example is copied."));
    EXPECT_FALSE(m->isBusy());

    m->select(QString("e2"));
    EXPECT_FALSE(m->googleNotice());  // a new selection drops the notice
    ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
    const int writes = clipboard.writes;
    runTask(m->sendWithGoogle("e2"));  // even ids need Google first
    EXPECT_EQ(clipboard.writes, writes);
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.opened[1].path(), "/api/native/google/start");
    EXPECT_EQ(m->googleNoticeTone(), PlazaTone::info);
    EXPECT_EQ(m->googleNotice(), QString("Connect Google Docs once, then press Send again."));

    runTask(m->sendWithGoogle("nope"));
    EXPECT_FALSE(m->googleNotice());
    EXPECT_EQ(m->error(), "This document was not found.");
    EXPECT_EQ(opener.opened.size(), 2);
}

TEST_F(DocumentsSandbox, DeskCreateResetsTheFormAndSelectsTheDraft) {
    auto m = desk(std::nullopt, false);
    QStringList builders;
    for (const auto& t : m->offeredTemplates()) builders << t.id;
    EXPECT_FALSE(builders.contains("proposal"));  // builder templates are not offered
    EXPECT_FALSE(m->canCreate());
    m->setTemplateID("work-order");
    m->setNewSigner(" ");
    m->setNewEmail("a@b.example");
    EXPECT_TRUE(m->canCreate());  // no trimming here
    m->setNewTitle("Extra pages");
    QStringList created;
    QObject::connect(m.get(), &PlazaDocumentsDeskModel::created, [&](const QString& id) { created << id; });
    runTask(m->create());
    ASSERT_EQ(created.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return m->selectedID() == created.first() && m->envelope().has_value(); }));
    EXPECT_EQ(m->envelope()->title, "Extra pages");
    EXPECT_EQ(m->templateID(), "");
    EXPECT_EQ(m->newTitle(), "");
    EXPECT_FALSE(m->canCreate());

    // A template that leaves the hub is forgotten.
    m->setTemplateID("quote");
    PlazaDocumentsHub hub = *m->hub();
    hub.templates.removeIf([](const PlazaDocumentTemplate& t) { return t.id == "quote"; });
    m->showHub(hub);
    EXPECT_EQ(m->templateID(), "");
}

// Each write of the desk whose answer is lost: the same write is refused until a read started
// after the failure shows what happened; one write reaches the service however often the user
// presses. A save or a signing link the read shows done is shown done; a Google Doc cannot be
// seen from here, so its hold waits until the user says they have looked.
TEST_F(DocumentsSandbox, DeskWritesWithALostAnswerAreNotRepeated) {
    struct Case {
        const char* name;
        QString document;
        QByteArray method;
        QString path;  // after "/api/esign", for the document
    };
    const QList<QPair<PlazaLostReply, QList<Case>>> rounds{
        {PlazaLostReply::drop,
         {{"save", "w1", "PATCH", ""}, {"send", "wo3", "POST", "/send"}, {"google", "e6", "POST", "/google-doc"},
          {"create", "t3", "POST", ""}}},
        {PlazaLostReply::failedWithMessage,
         {{"save", "i2", "PATCH", ""}, {"send", "cx&1", "POST", "/send"}, {"google", "e15", "POST", "/google-doc"},
          {"create", "e6", "POST", ""}}},
    };
    for (const auto& [how, cases] : rounds) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(int(how)));
            auto m = desk(k.document);
            ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
            const QString name = QString::fromLatin1(k.name);
            const QByteArray path = name == "create" ? QByteArray("/api/esign")
                                                     : "/api/esign/" + QUrl::toPercentEncoding(k.document) + k.path.toUtf8();
            std::function<void()> press;
            if (name == "save") {
                m->setEditing(true);
                m->setDraftTitle("Held " + k.document);
                press = [&] { runTask(m->save()); };
            } else if (name == "send") {
                press = [&] { runTask(m->send(k.document)); };
            } else if (name == "google") {
                press = [&] { runTask(m->sendWithGoogle(k.document)); };
            } else {
                m->setTemplateID("work-order");
                m->setNewTitle("Held draft " + QString::number(int(how)));
                m->setNewSigner("Ann");
                m->setNewEmail("a@b.example");
                press = [&] { runTask(m->create()); };
            }
            server.clearRequests();
            server.loseReplies(k.method, path, how, 1);
            // The reads that tell come late, so the second press meets the hold.
            server.delayReplies("GET", "/api/esign/", 400, 2);
            press();
            EXPECT_FALSE(m->isBusy());
            EXPECT_TRUE(name == "create" ? !m->heldCreateNotice().isEmpty() : !m->heldNotice(k.document).isEmpty());
            press();
            EXPECT_EQ(requestsTo(server, k.method, path).size(), 1);

            if (name == "google") {
                EXPECT_FALSE(m->canSendWithGoogle(k.document));
                // No read of Plaza's can see a Google Doc: a refresh leaves the hold; the user
                // lifts it once they have looked in Google Docs.
                m->load();
                ASSERT_TRUE(waitUntil([&] { return !m->isLoading(); }));
                EXPECT_FALSE(m->canSendWithGoogle(k.document));
                ASSERT_TRUE(m->canLiftHeld(k.document));
                m->liftHeld(k.document);
                EXPECT_TRUE(m->canSendWithGoogle(k.document));
            }
            ASSERT_TRUE(waitUntil([&] { return client.api.holds().heldUnder("documents.").isEmpty(); }));
            EXPECT_EQ(requestsTo(server, k.method, path).size(), 1);
            if (name == "save") {
                EXPECT_EQ(m->envelope()->title, "Held " + k.document);
                EXPECT_FALSE(m->isEditing());
            } else if (name == "send") {
                EXPECT_EQ(m->envelope()->status, "Sent");
            } else if (name == "create") {
                // The draft is offered; the desk stays on the document it shows until asked.
                ASSERT_TRUE(waitUntil([&] { return m->found().has_value(); }));
                EXPECT_EQ(m->selectedID(), k.document);
                EXPECT_EQ(m->newTitle(), "");
                m->openFound();
                ASSERT_TRUE(waitUntil([&] { return m->envelope() && m->envelope()->title.startsWith("Held draft"); }));
            }
        }
    }
}

// A read that finds a held create, and a create's own answer, never take the desk off the draft
// whose edit form is open: what was typed stays, the desk says what was made and offers to open
// it.
TEST_F(DocumentsSandbox, AFoundDraftNeverTakesTheDeskOffTheDraftBeingEdited) {
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "a read finds a held create" : "the create's own answer");
        auto m = desk(QStringLiteral("wo3"), false);
        ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
        m->setTemplateID("work-order");
        m->setNewTitle("Extra pages");
        m->setNewSigner("Ann");
        m->setNewEmail("a@b.example");
        if (lost) server.loseReplies("POST", "/api/esign", PlazaLostReply::drop, 1);
        server.delayReplies("GET", "/api/esign/hub", 400, 1);  // the read after it, slow
        runTask(m->create());
        // Meanwhile the user edits the draft shown.
        m->setEditing(true);
        m->setDraftTitle("Typed title");
        m->setDraftBody("Typed body");
        ASSERT_TRUE(waitUntil([&] { return m->found().has_value() && !m->isBusy() && !m->isLoading(); }));
        EXPECT_EQ(m->selectedID(), "wo3");
        EXPECT_TRUE(m->isEditing()) << "the edit form closed";
        EXPECT_EQ(m->draftTitle(), "Typed title");
        EXPECT_EQ(m->draftBody(), "Typed body");
        EXPECT_EQ(m->envelope()->id, "wo3");
        EXPECT_FALSE(m->noticeLine().isEmpty());
        const QString found = m->found()->id;
        EXPECT_NE(found, "wo3");
        EXPECT_EQ(m->newSigner(), "") << "the form keeps what a create that was made sent";
        m->openFound();
        ASSERT_TRUE(waitUntil([&] { return m->envelope() && m->envelope()->id == found; }));
        EXPECT_EQ(m->envelope()->title, "Extra pages");
        EXPECT_FALSE(m->found());
        EXPECT_EQ(requestsTo(server, "POST", "/api/esign").size(), 1);
        server.clearRequests();
    }
}

// The desk's writes keep to what they were made for: a create waits for the hub (a read tells
// the new draft from the drafts the press saw listed); a Google Doc made is not made again until
// the draft's texts were saved since; a proposal the builder made opens only when the user is not
// editing a draft meanwhile (it is offered then).
TEST_F(DocumentsSandbox, DeskWritesKeepToWhatTheyWereMadeFor) {
    {
        SCOPED_TRACE("a create before the hub");
        PlazaDocumentsDeskModel m(client.api, [] {}, std::nullopt, false, &opener, &clipboard);
        m.setTemplateID("work-order");
        m.setNewSigner("Ann");
        m.setNewEmail("a@b.example");
        EXPECT_FALSE(m.canCreate());
        server.clearRequests();
        runTask(m.create());
        EXPECT_TRUE(requestsTo(server, "POST", "/api/esign").isEmpty());
    }
    {
        SCOPED_TRACE("a Google Doc, then a save");
        auto m = desk(QStringLiteral("wo3"));
        ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
        server.clearRequests();
        runTask(m->sendWithGoogle("wo3"));
        ASSERT_EQ(requestsTo(server, "POST", "/api/esign/wo3/google-doc").size(), 1);
        EXPECT_FALSE(m->canSendWithGoogle("wo3")) << "the Doc just made would be made twice";
        m->setEditing(true);
        m->setDraftBody("Two more pages, revised.");
        runTask(m->save());
        ASSERT_TRUE(waitUntil([&] { return !m->isBusy(); }));
        EXPECT_EQ(m->envelope()->body, "Two more pages, revised.");
        EXPECT_TRUE(m->canSendWithGoogle("wo3")) << "the Doc made of the earlier text keeps the new one from Google";
    }
    {
        SCOPED_TRACE("a proposal made while a draft is edited");
        auto m = desk(QStringLiteral("wo3"), false);
        ASSERT_TRUE(waitUntil([&] { return m->envelope().has_value(); }));
        m->setEditing(true);
        m->setDraftTitle("Typed title");
        m->proposalCreated("e6");
        ASSERT_TRUE(waitUntil([&] { return m->found().has_value() && !m->isLoading(); }));
        EXPECT_EQ(m->selectedID(), "wo3");
        EXPECT_TRUE(m->isEditing());
        EXPECT_EQ(m->draftTitle(), "Typed title");
        m->openFound();
        EXPECT_EQ(m->selectedID(), "e6");
    }
}

// A read made by another screen on the same client tells this one too: the desk and the home
// whose create's answer was lost (and whose own read failed) let go of what they sent and offer
// the draft once another desk reads the hub, so a press here does not make it twice.
TEST_F(DocumentsSandbox, AReadOnAnotherScreenTellsThisOne) {
    auto a = desk(std::nullopt, false);
    auto h = home(PlazaDocumentKind::workOrderChange);
    a->setTemplateID("work-order");
    a->setNewTitle("Extra pages");
    a->setNewSigner("Ann");
    a->setNewEmail("a@b.example");
    h->startNew(PlazaDocumentKind::workOrderChange);
    h->setSigner("Ann");
    h->setEmail("a@b.example");
    server.clearRequests();
    server.loseReplies("POST", "/api/esign", PlazaLostReply::drop, 1);
    server.pushFault(PlazaHttpResponse::error(500, "Try later"), "GET", "/api/esign/hub");  // the desk's own read
    runTask(a->create());
    ASSERT_TRUE(waitUntil([&] { return !a->isLoading() && !a->isBusy(); }));
    ASSERT_FALSE(a->heldCreateNotice().isEmpty());
    EXPECT_FALSE(h->canCreate()) << "the same write from the home while it is held";

    auto b = desk(std::nullopt, false);  // another desk reads the hub
    ASSERT_TRUE(waitUntil([&] { return a->found().has_value() && h->found().has_value(); }))
        << "the read of another screen told this one nothing";
    EXPECT_EQ(a->newSigner(), "");
    EXPECT_EQ(a->newEmail(), "");
    EXPECT_FALSE(a->canCreate());
    EXPECT_EQ(a->notice(), "The draft was created; only Plaza's answer was lost.");
    ASSERT_TRUE(h->draft());
    EXPECT_EQ(h->signer(), "");
    EXPECT_FALSE(h->canCreate());
    runTask(a->create());
    runTask(h->create());
    EXPECT_EQ(requestsTo(server, "POST", "/api/esign").size(), 1);
    // The desk's own hub predates the draft: opening it reads the hub again.
    const QString found = a->found()->id;
    a->openFound();
    ASSERT_TRUE(waitUntil([&] { return a->envelope() && a->envelope()->id == found; }));
}

// The new-document form's client: a search whose hits leave the chosen client out forgets it,
// so a client the user can no longer see is not sent.
TEST_F(DocumentsSandbox, DeskForgetsAChosenClientTheNewHitsLeaveOut) {
    auto m = desk(std::nullopt, false);
    m->setTemplateID("work-order");
    m->setNewSigner("Ann");
    m->setNewEmail("a@b.example");
    m->setClientQuery("Bluebonnet");
    runTask(m->searchClients());
    ASSERT_EQ(m->clients().size(), 1);
    m->setClientID(m->clients().first().id);
    m->setClientQuery("zzzz");
    runTask(m->searchClients());
    EXPECT_TRUE(m->clients().isEmpty());
    EXPECT_EQ(m->clientID(), "");
    server.clearRequests();
    runTask(m->create());
    const auto posts = requestsTo(server, "POST", "/api/esign");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_FALSE(bodyOf(posts[0]).contains("client_id"));
}

// ---- timing: a service of its own, with slow replies

namespace {

QJsonObject summary(const QString& id) {
    return QJsonObject{{"source", "esign"}, {"id", id}, {"title", "Doc " + id}, {"kind", "Retainer"}, {"template", "retainer"},
                       {"client_name", "C"}, {"signer_name", "S"}, {"signer_email", "s@x.example"}, {"status", "Draft"},
                       {"updated_at", "2026-12-01T10:00:00Z"}, {"needs_reminder", false}};
}
QJsonObject envelopeJson(const QString& id, const QString& title) {
    return QJsonObject{{"id", id}, {"source", "esign"}, {"title", title}, {"kind", "Retainer"}, {"status", "Draft"},
                       {"body", "Body " + id}, {"client_name", "C"}, {"signer_name", "S " + id},
                       {"signer_email", id + "@x.example"}, {"expires_days", 14}};
}

class DocumentsTiming : public ::testing::Test {
protected:
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    int hubCalls = 0;
    QHash<QString, int> delays;  // per envelope id and action

    void SetUp() override {
        client.signIn();
        server.route("GET", "/api/esign/hub", [this](const PlazaHttpRequest&) {
            ++hubCalls;
            // The first hub is slow and old; later ones are quick and list one more document.
            QJsonArray items{summary("A"), summary("B")};
            if (hubCalls > 1) items.append(summary("C"));
            PlazaHttpResponse r = PlazaHttpResponse::json(QJsonObject{{"items", items}, {"followups", QJsonArray{}},
                                                                      {"templates", QJsonArray{}}});
            r.delayMs = hubCalls == 1 ? 400 : 0;
            return r;
        });
        server.route("GET", "/api/esign/:id", [this](const PlazaHttpRequest& r) {
            const QString id = r.params.at(0);
            PlazaHttpResponse out = PlazaHttpResponse::json(envelopeJson(id, "Loaded " + id));
            out.delayMs = delays.value("get " + id);
            return out;
        });
        server.route("PATCH", "/api/esign/:id", [this](const PlazaHttpRequest& r) {
            const QString id = r.params.at(0);
            PlazaHttpResponse out = PlazaHttpResponse::json(envelopeJson(id, "Saved " + id));
            out.delayMs = delays.value("patch " + id);
            return out;
        });
        server.route("POST", "/api/esign/:id/send", [this](const PlazaHttpRequest& r) {
            const QString id = r.params.at(0);
            PlazaHttpResponse out = PlazaHttpResponse::json(envelopeJson(id, "Sent " + id));
            out.delayMs = delays.value("send " + id);
            return out;
        });
    }
};

}  // namespace

TEST_F(DocumentsTiming, TheNewestHubLoadWins) {
    PlazaDocumentsHomeModel m(client.api, std::nullopt, [] {});
    m.load();  // slow, old
    ASSERT_TRUE(waitUntil([&] { return hubCalls == 1; }));
    m.load();  // quick, newer
    ASSERT_TRUE(waitUntil([&] { return hubCalls == 2 && !m.isLoading(); }));
    QTest::qWait(600);  // the slow reply has had time to arrive
    EXPECT_EQ(m.items().size(), 3);
    EXPECT_FALSE(m.isLoading());

    PlazaDocumentsDeskModel d(client.api, [] {}, QString("C"), true);
    hubCalls = 0;
    d.load();
    ASSERT_TRUE(waitUntil([&] { return hubCalls == 1; }));
    d.load();
    ASSERT_TRUE(waitUntil([&] { return d.envelope().has_value(); }));
    QTest::qWait(600);
    EXPECT_EQ(d.hub()->items.size(), 3);
    EXPECT_EQ(d.envelope()->id, "C");
}

TEST_F(DocumentsTiming, StaleDetailSendAndSaveRepliesAreDropped) {
    PlazaDocumentsDeskModel d(client.api, [] {}, QString("A"), true);
    d.load();
    ASSERT_TRUE(waitUntil([&] { return d.envelope().has_value(); }));

    // A's detail is slow; B selected meanwhile: B shows, A's reply changes nothing.
    delays["get A"] = 300;
    d.select(QString("B"));
    d.select(QString("A"));
    d.select(QString("B"));
    ASSERT_TRUE(waitUntil([&] { return d.envelope().has_value(); }));
    QTest::qWait(450);
    EXPECT_EQ(d.envelope()->id, "B");
    EXPECT_EQ(d.draftSigner(), "S B");
    delays.clear();

    // A save on B, then A selected before the reply: A's form keeps A's drafts.
    delays["patch B"] = 300;
    d.setEditing(true);
    d.setDraftTitle("B typed");
    d.save();
    d.select(QString("A"));
    ASSERT_TRUE(waitUntil([&] { return d.envelope() && d.envelope()->id == "A"; }));
    ASSERT_TRUE(waitUntil([&] { return !d.isBusy(); }));
    EXPECT_EQ(d.envelope()->title, "Loaded A");
    EXPECT_EQ(d.draftTitle(), "Loaded A");

    // A send on A, then B selected: B stays.
    delays["send A"] = 300;
    d.send("A");
    d.select(QString("B"));
    ASSERT_TRUE(waitUntil([&] { return !d.isBusy(); }));
    ASSERT_TRUE(waitUntil([&] { return d.envelope().has_value(); }));
    EXPECT_EQ(d.envelope()->id, "B");
    EXPECT_EQ(d.envelope()->title, "Loaded B");
}
