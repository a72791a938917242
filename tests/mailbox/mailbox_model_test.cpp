// The Email screen's model against the loopback service: the sandbox mailbox for the send queue,
// actions and pictures; a small service of the test's own where a reply must come late.
#include "mailbox/mailbox_model.h"

#include "api/mail.h"
#include "api/native_auth.h"
#include "api/write_holds.h"
#include "mail/mail_reader_task.h"
#include "mail/reader/mail_html.h"
#include "mail/view/mail_picture.h"
#include "mailbox/mail_address.h"
#include "mailbox/mail_send_hold.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "routes/google_connections.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString rpcMethod(const PlazaHttpRequest& r) {
    return QJsonDocument::fromJson(r.body).object().value("method").toString();
}

// The model over the sandbox mailbox, signed in as its owner.
struct SandboxMail {
    PlazaTestClient client;
    FakeUrlOpener urls;
    FakeFileDialogs files;
    FakeClipboard clipboard;
    int signedOut = 0;
    std::unique_ptr<PlazaMailboxModel> model;

    SandboxMail() {
        client.signInSandbox("u-1");
        model = another();
    }
    // Another Email screen's model on the same client (the screen opened anew).
    std::unique_ptr<PlazaMailboxModel> another() {
        PlazaMailboxModel::Services services;
        services.urls = &urls;
        services.files = &files;
        services.clipboard = &clipboard;
        auto m = std::make_unique<PlazaMailboxModel>(client.api, services, [this] { ++signedOut; });
        m->setPollInterval(20);
        return m;
    }
    QJsonObject mail() const { return client.sandbox->data.value("mail").toObject(); }
    void setMail(const QJsonObject& d) { client.sandbox->data.insert("mail", d); }
    QStringList methods() const {
        QStringList out;
        for (const PlazaHttpRequest& r : client.server.requests())
            if (r.target.startsWith("/api/plaza-mail/rpc")) out << rpcMethod(r);
        return out;
    }
    void load() {
        runTask(model->reload());
        ASSERT_TRUE(model->inbox().has_value());
    }
    void open(const QString& id) {
        model->select(id);
        ASSERT_TRUE(waitUntil([&] { return model->thread() && model->thread()->id == id; }));
    }
    // Loaded with drafts on and none kept yet, then this thread opened.
    void openWithDrafts(const QString& id) {
        load();
        QJsonObject d = mail();
        d.insert("drafts", QJsonArray{});
        d.insert("draftsEnabled", true);
        setMail(d);
        runTask(model->loadDrafts());
        open(id);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Send queue

TEST(MailboxSendQueue, TakenBackInsideTheWindowThenTooLate) {
    SandboxMail s;
    s.load();
    s.model->newMessage();
    ASSERT_TRUE(s.model->showingCompose());
    s.model->setRecipient(" arne@fjordline.example , ,  ");
    s.model->setSubject("Kickoff");
    s.model->setDraft("See you Monday.");
    const QString firstKey = s.model->sendKey();
    runTask(s.model->send());
    ASSERT_TRUE(s.model->queued().has_value()) << s.model->composeError().toStdString();
    // Blank pieces of the To line are dropped, never sent as empty addresses.
    EXPECT_EQ(s.model->queuedRecipients(), QList<QString>{"arne@fjordline.example"});
    const QJsonObject sent = QJsonDocument::fromJson(s.client.server.requests().back().body).object();
    EXPECT_EQ(sent.value("params").toObject().value("to").toArray(), QJsonArray{"arne@fjordline.example"});

    runTask(s.model->undoSend(*s.model->queued()));
    EXPECT_FALSE(s.model->queued().has_value());
    // The edited re-send takes a new key, so the service cannot merge it into the cancelled one.
    EXPECT_NE(s.model->sendKey(), firstKey);
    EXPECT_EQ(s.model->subject(), "Kickoff");

    // A window of no time: the undo comes too late and says so; the queued panel stays.
    QJsonObject d = s.mail();
    d.insert("undoWindowMs", 0);
    s.setMail(d);
    runTask(s.model->send());
    ASSERT_TRUE(s.model->queued().has_value());
    QTest::qWait(5);
    runTask(s.model->undoSend(*s.model->queued()));
    EXPECT_TRUE(s.model->queued().has_value());
    EXPECT_EQ(s.model->composeError(), "The undo period ended. Check Sent to confirm delivery.");
}

TEST(MailboxSendQueue, DroppedConnectionKeepsTheDraftAndTheKey) {
    SandboxMail s;
    s.load();
    s.model->newMessage();
    s.model->setRecipient("arne@fjordline.example");
    s.model->setSubject("Kickoff");
    s.model->setDraft("Body");
    const QString key = s.model->sendKey();
    // The service takes the message, then the connection closes before its answer.
    QJsonObject d = s.mail();
    d.insert("dropSendReplies", 1);
    s.setMail(d);
    runTask(s.model->send());
    EXPECT_FALSE(s.model->queued().has_value());
    EXPECT_FALSE(s.model->composeError().isEmpty());
    EXPECT_FALSE(s.model->sending());
    EXPECT_EQ(s.model->draft(), "Body");
    EXPECT_EQ(s.model->sendKey(), key);
    // The retry carries the same key.
    runTask(s.model->send());
    ASSERT_TRUE(s.model->queued().has_value());
    const QJsonObject sent = QJsonDocument::fromJson(s.client.server.requests().back().body).object();
    EXPECT_EQ(sent.value("params").toObject().value("idempotencyKey").toString(), key);
    // One message at the service, and the receipt is the one it made the first time.
    const QJsonObject sends = s.mail().value("sends").toObject();
    ASSERT_EQ(sends.size(), 1);
    EXPECT_EQ(sends.value(key).toObject().value("sendId").toString(), s.model->queued()->sendId);
}

TEST(MailboxSendQueue, UndoIsOneRequestAtATime) {
    SandboxMail s;
    s.load();
    s.model->newMessage();
    s.model->setRecipient("arne@fjordline.example");
    s.model->setSubject("S");
    s.model->setDraft("B");
    runTask(s.model->send());
    ASSERT_TRUE(s.model->queued());
    const PlazaMailQueued q = *s.model->queued();
    PlazaMailboxModel::spawn(s.model->undoSend(q));
    EXPECT_TRUE(s.model->undoing());
    PlazaMailboxModel::spawn(s.model->undoSend(q));  // a second press while the first runs
    ASSERT_TRUE(waitUntil([&] { return !s.model->undoing(); }));
    EXPECT_EQ(s.methods().count("mail.cancelSend"), 1);
    EXPECT_FALSE(s.model->queued());
    EXPECT_TRUE(s.model->composeError().isEmpty());
}

TEST(MailboxComposer, RecipientsAndSendRules) {
    struct Case {
        const char* line;
        QList<QString> expected;
    } cases[] = {
        {"a@x.example", {"a@x.example"}},
        {" a@x.example , b@y.example ", {"a@x.example", "b@y.example"}},
        {"a@x.example, ,b@y.example", {"a@x.example", "b@y.example"}},
        {",,", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlazaMailboxModel::recipients(c.line), c.expected) << c.line;

    SandboxMail s;
    s.load();
    s.model->newMessage();
    s.model->setRecipient("a@x.example");
    s.model->setSubject("  ");  // a subject of spaces counts
    s.model->setDraft("\n\n");
    EXPECT_FALSE(s.model->canSend(true));  // the card trims the body
    EXPECT_TRUE(s.model->canSend(false));  // the sheet does not
    s.model->setRecipient(" , ");
    EXPECT_FALSE(s.model->canSend(false));
}

// One rule tells an e-mail address, for this composer and the customer composer alike.
TEST(MailboxComposer, TheAddressRule) {
    const QString domain = "a domain such as example.com comes after the @.";
    struct Case {
        QString address;
        QString why;  // empty: an address
    } cases[] = {
        {"arne@fjordline.example", ""},
        {"ana.okafor+billing@north-wind.example", ""},
        {"o'neil@x.io", ""},
        {"sigrid@bäckerei.de", ""},
        {"bob@", domain},
        {"bob", "it has no @."},
        {"@fjordline.example", "nothing comes before the @."},
        {"a@b@fjordline.example", "it has more than one @."},
        {"ann smith@fjordline.example", "it holds a space. Separate addresses with commas."},
        {"bob@fjordline", domain},
        {"bob@fjordline..example", domain},
        {"bob@-fjordline.example", domain},
        {"bob@fjordline.example.", domain},
        {"bob@fjordline.e", domain},
        {"bob@10.0.0.1", domain},
        {"bob@fjord_line.example", domain},
        {".bob@fjordline.example", "a dot before the @ stands only between other characters."},
        {"bo..b@fjordline.example", "a dot before the @ stands only between other characters."},
        {"bob<@fjordline.example", "“<” cannot stand before the @."},
        {QString("bob") + QChar(0x200B) + "@fjordline.example", "it holds an invisible character."},
    };
    for (const Case& c : cases) {
        const std::optional<QString> problem = plaza::mailbox::addressProblem(c.address);
        if (c.why.isEmpty()) EXPECT_FALSE(problem) << c.address.toStdString() << ": " << problem.value_or("").toStdString();
        else EXPECT_EQ(problem.value_or(""), "“" + c.address + "” is not an e-mail address: " + c.why) << c.address.toStdString();
    }
    // A long one is named shortened.
    const QString longOne = QString(80, u'x') + "@";
    EXPECT_EQ(plaza::mailbox::addressProblem(longOne), "“" + QString(60, u'x') + "…” is not an e-mail address: " + domain);
    EXPECT_EQ(plaza::mailbox::recipientsProblem({"arne@fjordline.example", "bob@", "x"}), plaza::mailbox::addressProblem("bob@"));
    EXPECT_FALSE(plaza::mailbox::recipientsProblem({"arne@fjordline.example"}));
}

// A To line with a piece that is no address sends nothing and says which piece and why; the
// same message to real addresses then goes.
TEST(MailboxComposer, ARecipientThatIsNoAddressIsRefusedBeforeAnythingIsQueued) {
    SandboxMail s;
    s.load();
    s.model->newMessage();
    s.model->setRecipient("arne@fjordline.example, bob@");
    s.model->setSubject("Kickoff");
    s.model->setDraft("See you Monday.");
    ASSERT_TRUE(s.model->canSend(true)) << "Send stays offered: pressing it gives the reason";
    runTask(s.model->send());
    EXPECT_FALSE(s.model->queued());
    EXPECT_FALSE(s.model->sending());
    EXPECT_EQ(s.model->composeError(), "“bob@” is not an e-mail address: a domain such as example.com comes after the @.");
    EXPECT_EQ(s.methods().count("mail.send"), 0);
    EXPECT_TRUE(s.mail().value("outbox").toObject().isEmpty());
    EXPECT_FALSE(s.client.api.holds().isHeld(plaza::mailbox::composerHoldKey(std::nullopt))) << "nothing held either";

    s.model->setRecipient("arne@fjordline.example, bob@fjordline.example");
    runTask(s.model->send());
    ASSERT_TRUE(s.model->queued()) << s.model->composeError().toStdString();
    EXPECT_TRUE(s.model->composeError().isEmpty());
    EXPECT_EQ(s.model->queuedRecipients(), (QList<QString>{"arne@fjordline.example", "bob@fjordline.example"}));
    EXPECT_EQ(s.methods().count("mail.send"), 1);
}

TEST(MailboxComposer, FilesAreCheckedBeforeTheyAreRead) {
    SandboxMail s;
    QTemporaryDir dir;
    auto make = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));  // sparse: nothing written
        return f.fileName();
    };
    const QString small = make("a.txt", 10);
    const QString huge = make("huge.bin", qint64(4) * 1024 * 1024 * 1024);
    s.model->attachPaths({small});
    ASSERT_EQ(s.model->attachedFiles().size(), 1);
    QElapsedTimer t;
    t.start();
    s.model->attachPaths({small, huge});
    EXPECT_LT(t.elapsed(), 2000);  // refused from its size, not read
    EXPECT_EQ(s.model->composeError(), "Attach up to 20 files totaling 18 MB.");
    EXPECT_EQ(s.model->attachedFiles().size(), 1);  // nothing of the batch
    const QString exact = make("exact.bin", kPlazaMailComposerMaxBytes - 10);
    s.model->attachPaths({exact});
    EXPECT_EQ(s.model->attachedFiles().size(), 2);
    EXPECT_TRUE(s.model->composeError().isEmpty());
}

// ---------------------------------------------------------------------------------------
// The list, the reader and actions over the sandbox

TEST(MailboxActions, DoneMovesTheSelectionAndPinKeepsIt) {
    SandboxMail s;
    s.load();
    const QList<const PlazaMailSection*> sections = s.model->visibleSections();
    ASSERT_FALSE(sections.isEmpty());
    s.open("t2");
    runTask(s.model->perform(PlazaMailAction::makePin(true), "t2"));
    EXPECT_EQ(s.model->selectedID(), QString("t2"));
    EXPECT_TRUE(s.model->isPinned("t2"));
    runTask(s.model->perform(PlazaMailAction::make(PlazaMailAction::done), "t2"));
    ASSERT_TRUE(s.model->selectedID().has_value());
    EXPECT_NE(*s.model->selectedID(), "t2");
    runTask(s.model->reload());
    s.model->setFolder("done");
    ASSERT_TRUE(waitUntil([&] { return !s.model->listLoading() && s.model->inbox(); }));
    bool found = false;
    for (const PlazaMailSection* sec : s.model->visibleSections())
        for (const PlazaMailCard& c : sec->threads) found = found || c.id == "t2";
    EXPECT_TRUE(found);
}

TEST(MailboxActions, RefusedActionLeavesEverything) {
    SandboxMail s;
    s.load();
    s.open("t1");
    const std::optional<PlazaMailInbox> before = s.model->inbox();
    s.client.server.pushFault(PlazaHttpResponse::error(409, "Gmail refused the change."));
    runTask(s.model->perform(PlazaMailAction::make(PlazaMailAction::trash), "t1"));
    EXPECT_EQ(s.model->actionError(), "Gmail refused the change.");
    EXPECT_EQ(s.model->selectedID(), QString("t1"));
    EXPECT_TRUE(s.model->thread().has_value());

    // A 5xx may come after the change was made: the list is read again and the text says so.
    const int inboxReads = s.methods().count("mail.inbox");
    s.client.server.pushFault(PlazaHttpResponse::error(503, "Gmail timed out."));
    runTask(s.model->perform(PlazaMailAction::make(PlazaMailAction::trash), "t1"));
    EXPECT_EQ(s.model->actionError(), "Gmail timed out. It may still have been made: the list was read again.");
    ASSERT_TRUE(waitUntil([&] { return s.methods().count("mail.inbox") > inboxReads; }));
}

TEST(MailboxReader, RepliesAddressTheRightPeople) {
    SandboxMail s;
    s.load();
    s.open("t2");
    const PlazaMailThread thread = *s.model->thread();
    // The toolbar's Reply answers the latest message's sender.
    s.model->reply(thread, nullptr, std::nullopt);
    EXPECT_EQ(s.model->recipient(), "arne@fjordline.example");
    EXPECT_EQ(s.model->subject(), "Re: Fjordline proposal");
    EXPECT_EQ(s.model->replyMessageID(), QString("t2m2"));
    EXPECT_EQ(s.model->draft(), "\n\nMaren");
    // A reply to one's own message goes to the people it was sent to.
    s.model->reply(thread, &thread.messages[0], std::nullopt);
    EXPECT_EQ(s.model->recipient(), "arne@fjordline.example");
    EXPECT_EQ(s.model->replyMessageID(), QString("t2m1"));

    // The agent's draft answers its own message, with exactly its text.
    PlazaMailReplyDraft draft;
    draft.id = "dx";
    draft.threadId = "t2";
    draft.messageId = "t2m1";
    draft.from = {"Tobias", "tobias@halvorn.digital"};
    draft.draft = "Exactly this.";
    draft.status = "ready";
    s.model->editDraft(draft, thread);
    EXPECT_EQ(s.model->replyMessageID(), QString("t2m1"));
    EXPECT_EQ(s.model->draft(), "Exactly this.");
}

TEST(MailboxReader, ForwardOfAnHtmlOnlyMessageCarriesItsText) {
    SandboxMail s;
    PlazaMailThread thread;
    thread.id = "x";
    thread.subject = "Launch";
    PlazaMailMessage m;
    m.id = "m";
    m.from = {"Sigrid", "sigrid@nordvikbakery.no"};
    m.html = "<p>Photos are <b>ready</b>.</p>";
    thread.messages = {m};
    s.model->forward(m, thread);
    EXPECT_EQ(s.model->subject(), "Fwd: Launch");
    EXPECT_TRUE(s.model->draft().endsWith("Photos are ready.")) << s.model->draft().toStdString();
    EXPECT_FALSE(s.model->replyThreadID().has_value());
}

TEST(MailboxReader, NoPictureIsRequestedBeforeShowImages) {
    SandboxMail s;
    s.load();
    s.open("t1");
    const PlazaMailMessage message = s.model->thread()->messages[0];
    ASSERT_TRUE(s.model->showsImagesBar(message.id));
    for (const PlazaHttpRequest& r : s.client.server.requests()) {
        EXPECT_FALSE(r.target.startsWith("/api/plaza-mail/img"));
        EXPECT_NE(rpcMethod(r), "mail.images.sign");
    }
    runTask(s.model->showImages(message, "t1"));
    EXPECT_EQ(s.model->imageLoad(message.id).state, PlazaMailImageLoad::State::shown);
    EXPECT_TRUE(s.model->loadedImages(message.id).contains("https://cdn.nordvikbakery.example/croissants.png"));
    EXPECT_FALSE(s.model->showsImagesBar(message.id));
    int proxied = 0;
    for (const PlazaHttpRequest& r : s.client.server.requests()) proxied += r.target.startsWith("/api/plaza-mail/img?");
    EXPECT_EQ(proxied, 1);
}

TEST(MailboxReader, PicturesPastTheFirstBatchAreNotClaimedShown) {
    SandboxMail s;
    QJsonObject d = s.mail();
    QString html;
    for (int i = 0; i < 75; ++i) html += QString("<img src=\"https://cdn.example/p%1.png\" width=\"20\" height=\"20\">").arg(i);
    QJsonArray threads = d.value("threads").toArray();
    QJsonObject t = threads[0].toObject();
    QJsonArray messages = t.value("messages").toArray();
    QJsonObject m = messages[0].toObject();
    m.insert("html", html);
    messages[0] = m;
    t.insert("messages", messages);
    threads[0] = t;
    d.insert("threads", threads);
    s.setMail(d);
    s.load();
    s.open("t1");
    runTask(s.model->showImages(s.model->thread()->messages[0], "t1"));
    const PlazaMailImageLoad load = s.model->imageLoad("t1m1");
    EXPECT_EQ(load.state, PlazaMailImageLoad::State::failed);
    EXPECT_EQ(load.message, "15 images could not be loaded.");
    EXPECT_EQ(s.model->loadedImages("t1m1").size(), 60);
}

TEST(MailboxReader, AttachmentSavedThroughTheDialogUnderASafeName) {
    SandboxMail s;
    s.load();
    s.open("t1");
    QTemporaryDir dir;
    s.files.saveAnswer = dir.filePath("saved.txt");
    PlazaMailAttachment a = s.model->thread()->messages[0].attachments[0];
    a.name = "../../etc/croissants";  // the service's name is not a path
    runTask(s.model->saveAttachment(a, "t1m1", "t1"));
    ASSERT_EQ(s.files.proposed.size(), 1);
    EXPECT_EQ(s.files.proposed[0], "croissants.txt");  // one component, extension from its type
    QFile f(dir.filePath("saved.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("twelve croissants, one tart"));
    EXPECT_TRUE(s.model->actionError().isEmpty());
    EXPECT_FALSE(s.model->savingAttachment());

    // Over the service's limit: refused before any request, as the download refuses it.
    const int before = s.client.server.requestCount();
    a.size = kPlazaMailMaxAttachmentBytes + 1;
    runTask(s.model->saveAttachment(a, "t1m1", "t1"));
    EXPECT_EQ(s.model->actionError(), "Quill Plaza returned an unreadable response. Try again.");
    EXPECT_EQ(s.client.server.requestCount(), before);
    EXPECT_EQ(s.files.proposed.size(), 1) << "no save dialog";
}

TEST(MailboxDrafts, GenerateUsesAReadyDraftOrPollsForOne) {
    SandboxMail s;
    s.load();
    runTask(s.model->loadDrafts());
    ASSERT_TRUE(s.model->draftsEnabled());
    s.open("t2");
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    runTask(s.model->generateReply());
    EXPECT_TRUE(s.model->draft().startsWith("Hi Arne"));
    EXPECT_EQ(s.methods().count("mail.drafts.act"), 0);

    // A draft still being written is instructed, then found by polling.
    QJsonObject d = s.mail();
    QJsonArray drafts = d.value("drafts").toArray();
    QJsonObject pending = drafts[0].toObject();
    pending.insert("status", "writing");
    pending.insert("draft", "");
    drafts[0] = pending;
    d.insert("drafts", drafts);
    s.setMail(d);
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    runTask(s.model->generateReply());
    EXPECT_FALSE(s.model->generating());
    EXPECT_TRUE(s.model->draft().startsWith("Hi Arne")) << s.model->draft().toStdString();
    EXPECT_EQ(s.methods().count("mail.drafts.act"), 1);

    // Delete removes the card only once the service agreed.
    runTask(s.model->skipDraft(*s.model->replyDraft("t2")));
    EXPECT_FALSE(s.model->replyDraft("t2"));
}

// ---------------------------------------------------------------------------------------
// Late replies, over a service of the test's own

namespace {

QJsonObject cardJson(const QString& id, qint64 ms) {
    return QJsonObject{{"id", id},          {"from", QJsonObject{{"name", "A"}, {"email", "a@x.example"}}},
                       {"subject", id},     {"snippet", ""},
                       {"lastMs", ms},      {"count", 1},
                       {"unread", false},   {"starred", false},
                       {"pinned", false},   {"hasAttachments", false},
                       {"category", "primary"}};
}

QJsonObject threadJson(const QString& id) {
    return QJsonObject{{"thread", QJsonObject{{"id", id},
                                              {"subject", id},
                                              {"readOnly", false},
                                              {"messages", QJsonArray{QJsonObject{
                                                               {"id", id + "m"},
                                                               {"from", QJsonObject{{"name", "A"}, {"email", "a@x.example"}}},
                                                               {"to", QJsonArray{}},
                                                               {"date", 1},
                                                               {"text", "Body of " + id},
                                                               {"unread", false},
                                                               {"snippet", ""},
                                                               {"attachments", QJsonArray{}}}}}}}};
}

struct LateMail {
    PlazaTestClient client;
    std::unique_ptr<PlazaMailboxModel> model;
    QHash<QString, int> threadDelay;  // thread id -> ms
    QHash<QString, int> viewDelay;
    QHash<QString, QJsonObject> pages;  // "view|cursor" -> inbox
    QHash<QString, QString> html;       // thread id -> the HTML of its message

    LateMail() {
        client.signIn();
        client.server.route("GET", "/api/plaza-mail/status", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"configured", true}, {"email", "me@x.example"}, {"gmail", true},
                                                       {"organize", true}, {"calendar", true}, {"sending", true}});
        });
        client.server.route("POST", "/api/plaza-mail/rpc", [this](const PlazaHttpRequest& r) {
            const QJsonObject body = r.json();
            const QString method = body.value("method").toString();
            const QJsonObject p = body.value("params").toObject();
            if (method == "mail.thread") {
                const QString id = p.value("threadId").toString();
                QJsonObject thread = threadJson(id);
                if (html.contains(id)) {
                    QJsonObject t = thread.value("thread").toObject();
                    QJsonArray messages = t.value("messages").toArray();
                    QJsonObject m = messages[0].toObject();
                    m.insert("html", html.value(id));
                    messages[0] = m;
                    t.insert("messages", messages);
                    thread.insert("thread", t);
                }
                PlazaHttpResponse reply = PlazaHttpResponse::json(thread);
                reply.delayMs = threadDelay.value(p.value("threadId").toString());
                return reply;
            }
            if (method == "mail.inbox") {
                const QString view = p.value("view").toString();
                PlazaHttpResponse reply = PlazaHttpResponse::json(pages.value(view + "|" + p.value("cursor").toString()));
                reply.delayMs = viewDelay.value(view);
                return reply;
            }
            return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
        });
        model = std::make_unique<PlazaMailboxModel>(client.api, PlazaMailboxModel::Services{}, [] {});
    }
};

}  // namespace

TEST(MailboxLateReplies, AThreadNoLongerSelectedIsDropped) {
    LateMail s;
    s.threadDelay.insert("A", 400);
    s.model->select("A");
    QTest::qWait(50);
    s.model->select("B");
    ASSERT_TRUE(waitUntil([&] { return s.model->thread().has_value(); }));
    EXPECT_EQ(s.model->thread()->id, "B");
    QTest::qWait(600);  // A's reply arrives and is dropped
    EXPECT_EQ(s.model->thread()->id, "B");
    ASSERT_NE(s.model->document("Bm"), nullptr);
    EXPECT_TRUE(s.model->isExpanded("Bm"));

    // Clearing the selection during a load shows nothing.
    s.threadDelay.insert("C", 300);
    s.model->select("C");
    s.model->select(std::nullopt);
    QTest::qWait(500);
    EXPECT_FALSE(s.model->thread().has_value());
    EXPECT_TRUE(s.model->threadError().isEmpty());
}

TEST(MailboxLateReplies, FolderSwitchDropsTheOldListAndPagesAreNotDoubled) {
    LateMail s;
    s.pages.insert("smart|", QJsonObject{{"sections", QJsonArray{QJsonObject{{"id", "p"}, {"title", "Primary"},
                                                                            {"threads", QJsonArray{cardJson("a", 3), cardJson("b", 2)}}}}},
                                         {"nextCursor", "2"}});
    s.pages.insert("smart|2", QJsonObject{{"sections", QJsonArray{QJsonObject{{"id", "p"}, {"title", "Primary 2"},
                                                                             {"threads", QJsonArray{cardJson("b", 2), cardJson("c", 1)}}},
                                                                 QJsonObject{{"id", "u"}, {"title", "Updates"},
                                                                             {"threads", QJsonArray{cardJson("d", 1)}}}}}});
    s.pages.insert("sent|", QJsonObject{{"sections", QJsonArray{QJsonObject{{"id", "s"}, {"title", "Sent"},
                                                                           {"threads", QJsonArray{cardJson("s1", 1)}}}}}});
    runTask(s.model->reload());
    runTask(s.model->loadMore());
    const QList<PlazaMailSection>& sections = s.model->inbox()->sections;
    ASSERT_EQ(sections.size(), 2);
    QStringList ids;
    for (const PlazaMailCard& c : sections[0].threads) ids << c.id;
    EXPECT_EQ(ids, QStringList({"a", "b", "c"}));  // "b" came again on the next page
    EXPECT_EQ(sections[0].title, "Primary 2");
    EXPECT_FALSE(s.model->cursor());
    EXPECT_EQ(s.model->listSummary(), QString("4 conversations"));

    s.viewDelay.insert("smart", 400);
    PlazaMailboxModel::spawn(s.model->reload());
    QTest::qWait(50);
    s.model->setFolder("sent");
    ASSERT_TRUE(waitUntil([&] { return !s.model->listLoading(); }));
    QTest::qWait(500);
    ASSERT_TRUE(s.model->inbox());
    ASSERT_EQ(s.model->inbox()->sections.size(), 1);
    EXPECT_EQ(s.model->inbox()->sections[0].id, "s");
}

TEST(MailboxList, SteppingAndLinks) {
    LateMail s;
    s.pages.insert("smart|", QJsonObject{{"sections", QJsonArray{QJsonObject{{"id", "p"}, {"title", "P"},
                                                                            {"threads", QJsonArray{cardJson("a", 3000), cardJson("b", 2000)}}}}}});
    EXPECT_FALSE(s.model->step(1));  // nothing listed: not handled
    runTask(s.model->reload());
    EXPECT_TRUE(s.model->step(-1));
    EXPECT_EQ(s.model->selectedID(), QString("a"));
    EXPECT_TRUE(s.model->step(1));
    EXPECT_TRUE(s.model->step(1));
    EXPECT_EQ(s.model->selectedID(), QString("b"));

    FakeUrlOpener urls;
    PlazaMailboxModel::Services services;
    services.urls = &urls;
    PlazaMailboxModel m(s.client.api, services, [] {});
    EXPECT_EQ(m.handleLink(QUrl("https://example.com/x")), PlazaMailboxModel::LinkResult::open);
    EXPECT_EQ(m.handleLink(QUrl("javascript:alert(1)")), PlazaMailboxModel::LinkResult::discarded);
    const QUrl confirm = *PlazaMailHTML::confirmationURL(QUrl("https://evil.example/login"));
    EXPECT_EQ(m.handleLink(confirm), PlazaMailboxModel::LinkResult::handled);
    EXPECT_EQ(m.pendingLink(), QUrl("https://evil.example/login"));
    m.confirmPendingLink(QUrl("https://evil.example/login"), false);
    EXPECT_FALSE(m.pendingLink());
    EXPECT_EQ(urls.opened, QList<QUrl>{QUrl("https://example.com/x")});
}

// ---------------------------------------------------------------------------------------
// Connecting the mailbox through the browser sign-in

namespace {

class BrowserOpener : public PlazaUrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        if (onOpen) QTimer::singleShot(0, [this, url] { onOpen(url); });
        return true;
    }
    QList<QUrl> opened;
    std::function<void(const QUrl&)> onOpen;
};

class SilentPrompt : public NativeAuthPrompt {
public:
    void show(const QString&, std::function<void()>) override {}
    void showBrowserText(const QString&) override {}
    void close() override {}
};

}  // namespace

TEST(MailboxConnect, NotConnectedListsNothingUntilGoogleIsConnected) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    sandbox::google::setConnected(*client.sandbox, "u-1", "gmail", false);

    BrowserOpener browser;
    NativeAuth auth(client.api, browser);
    auth.setPromptFactory([](QWidget*) { return std::make_unique<SilentPrompt>(); });
    PlazaMailboxModel::Services services;
    services.auth = &auth;
    PlazaMailboxModel model(client.api, services, [] {});
    runTask(model.reload());
    EXPECT_FALSE(model.inbox().has_value());
    ASSERT_TRUE(model.status().has_value());
    EXPECT_FALSE(model.canCompose());
    for (const PlazaHttpRequest& r : client.server.requests()) EXPECT_NE(rpcMethod(r), "mail.inbox");

    // The browser confirms the connection ("Allow"); the service now reports the mailbox connected.
    browser.onOpen = [&](const QUrl& start) {
        QUrl confirm = start;
        QUrlQuery q(start);
        q.addQueryItem("confirm", "1");
        confirm.setQuery(q);
        QNetworkAccessManager nam;
        QNetworkRequest req(confirm);
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(client.server.ca());
        req.setSslConfiguration(conf);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(nam.get(req));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        auth.handleCallback(QString::fromUtf8(reply->rawHeader("Location")));
    };
    runTask(model.connect());
    EXPECT_FALSE(model.connecting());
    EXPECT_TRUE(model.listError().isEmpty()) << model.listError().toStdString();
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_TRUE(browser.opened[0].path().endsWith("/api/native/google/start"));
    EXPECT_TRUE(model.inbox().has_value());
    EXPECT_TRUE(model.canCompose());
}

// ---------------------------------------------------------------------------------------
// Results that belong to one composition or need their bytes

TEST(MailboxDrafts, AGeneratedReplyGoesOnlyToTheCompositionItWasMadeFor) {
    SandboxMail s;
    s.load();
    runTask(s.model->loadDrafts());
    // The draft for t2 is still being written: Generate instructs it, then polls.
    QJsonObject d = s.mail();
    QJsonArray drafts = d.value("drafts").toArray();
    QJsonObject pending = drafts[0].toObject();
    ASSERT_EQ(pending.value("threadId").toString(), "t2");
    pending.insert("status", "writing");
    pending.insert("draft", "");
    drafts[0] = pending;
    d.insert("drafts", drafts);
    s.setMail(d);
    s.model->setPollInterval(300);
    s.open("t2");
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    PlazaMailboxModel::spawn(s.model->generateReply());
    ASSERT_TRUE(waitUntil([&] { return s.methods().contains("mail.drafts.act"); }));
    // The user moves on to reply on t1 before the draft arrives.
    s.open("t1");
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    const QString ownReply = s.model->draft();
    EXPECT_FALSE(s.model->generating());  // t1's own Generate is free
    QTest::qWait(700);                      // t2's draft is ready at the next poll
    EXPECT_EQ(s.model->replyThreadID(), QString("t1"));
    EXPECT_EQ(s.model->draft(), ownReply);
    EXPECT_TRUE(s.model->composeError().isEmpty());

    // Closing the composer also ends the run: nothing lands in a later composition.
    s.open("t2");
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    QJsonObject again = s.mail();
    again.insert("drafts", drafts);
    s.setMail(again);
    PlazaMailboxModel::spawn(s.model->generateReply());
    QTest::qWait(100);
    s.model->closeComposer();
    QTest::qWait(700);
    EXPECT_FALSE(s.model->generating());
    EXPECT_FALSE(s.model->draft().startsWith("Hi Arne"));
}

// What the user types while Quill writes stays, and the composer says so; with nothing typed
// meanwhile the draft takes the body's place.
TEST(MailboxDrafts, GenerateKeepsWhatWasTypedWhileQuillWrote) {
    SandboxMail s;
    s.load();
    runTask(s.model->loadDrafts());
    s.open("t2");
    const QString kept = "Your newer edits were preserved. Ask Quill again when ready.";
    // The draft is ready, but the list of drafts comes slowly: the user types meanwhile.
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    s.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 300);
    PlazaMailboxModel::spawn(s.model->generateReply());
    ASSERT_TRUE(s.model->generating());
    const QString typed = "January is fine." + s.model->draft();
    s.model->setDraft(typed);
    ASSERT_TRUE(waitUntil([&] { return !s.model->generating(); }));
    EXPECT_EQ(s.model->draft(), typed);
    EXPECT_EQ(s.model->composeError(), kept);

    // Still being written: instructed, and the user types while the polls wait for it.
    QJsonObject d = s.mail();
    QJsonArray drafts = d.value("drafts").toArray();
    QJsonObject pending = drafts[0].toObject();
    pending.insert("status", "writing");
    pending.insert("draft", "");
    drafts[0] = pending;
    d.insert("drafts", drafts);
    s.setMail(d);
    s.model->setPollInterval(200);
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    PlazaMailboxModel::spawn(s.model->generateReply());
    ASSERT_TRUE(waitUntil([&] { return s.methods().contains("mail.drafts.act"); }));
    s.model->setDraft("Hi Arne, one moment" + s.model->draft());
    const QString second = s.model->draft();
    ASSERT_TRUE(waitUntil([&] { return !s.model->generating(); }));
    EXPECT_EQ(s.model->draft(), second);
    EXPECT_EQ(s.model->composeError(), kept);

    // Nothing typed: the draft fills the body, and nothing is said.
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    runTask(s.model->generateReply());
    EXPECT_TRUE(s.model->draft().startsWith("Hi Arne Vik,\n\nThank you")) << s.model->draft().toStdString();
    EXPECT_TRUE(s.model->composeError().isEmpty());
}

TEST(MailboxReader, AttachmentSaveWritesNothingWithoutItsBytes) {
    SandboxMail s;
    s.load();
    s.open("t1");
    QTemporaryDir dir;
    const QString path = dir.filePath("croissants.txt");
    s.files.saveAnswer = path;
    const PlazaMailAttachment a = s.model->thread()->messages[0].attachments[0];
    // The session is lost while the bytes are fetched.
    s.client.server.pushFault(PlazaHttpResponse::error(401, "Signed out."));
    runTask(s.model->saveAttachment(a, "t1m1", "t1"));
    EXPECT_EQ(s.signedOut, 1);
    EXPECT_TRUE(s.files.proposed.isEmpty());  // no save dialog either
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(s.model->savingAttachment());
}

// ---------------------------------------------------------------------------------------
// Guards: a thread the user left, "Mark unread", the file read cap

TEST(MailboxLateReplies, TheParseOfAThreadTheUserLeftIsCancelledAndDropped) {
    LateMail s;
    QString html;
    while (html.size() < 8'000'000) html += QStringLiteral("<div><span>word</span> <b>more</b></div>");
    s.model->select("A");
    ASSERT_TRUE(waitUntil([&] { return s.model->thread().has_value(); }));
    PlazaMailMessage huge = s.model->thread()->messages[0];
    huge.html = html;
    const int before = plaza::mailreader::cancelledParses();
    PlazaMailboxModel::spawn(s.model->showEntire(huge));
    s.model->select("B");  // the user leaves before the long parse ends
    ASSERT_TRUE(waitUntil([&] { return plaza::mailreader::cancelledParses() > before; }));
    ASSERT_TRUE(waitUntil([&] { return s.model->thread() && s.model->thread()->id == "B"; }));
    QTest::qWait(50);
    EXPECT_FALSE(s.model->isFullLength(huge.id));  // A's late document is not taken
    EXPECT_EQ(s.model->document(huge.id), nullptr);
}

// Leaving a thread stops the decoding of its pictures: the pictures still to come are never
// decoded, and none of them is kept for the thread opened next.
TEST(MailboxLateReplies, LeavingAThreadStopsTheDecodingOfItsPictures) {
    LateMail s;
    // Wide and plain: small to send, costly to decode, small once scaled to the tile.
    QImage wide(8000, 1000, QImage::Format_RGB32);
    wide.fill(QColor(40, 80, 160));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    const QString picture = QStringLiteral("<p><img alt=\"p\" src=\"data:image/png;base64,%1\"></p>").arg(QString::fromLatin1(png.toBase64()));
    constexpr int kPictures = 60;
    QString html;
    for (int i = 0; i < kPictures; ++i) html += picture;
    s.html.insert("A", html);
    const int begun = plaza::mailpicture::decodesBegun();
    const int stopped = plaza::mailpicture::decodesStopped();
    s.model->select("A");
    ASSERT_TRUE(waitUntil([&] { return plaza::mailpicture::decodesBegun() > begun; }, 20000));
    s.model->select("B");  // the user leaves while the pictures are decoded
    ASSERT_TRUE(waitUntil([&] { return plaza::mailpicture::decodesStopped() > stopped; }, 20000))
        << plaza::mailpicture::decodesBegun() - begun << " of " << kPictures << " pictures decoded";
    EXPECT_LT(plaza::mailpicture::decodesBegun() - begun, kPictures);
    ASSERT_TRUE(waitUntil([&] { return s.model->thread() && s.model->thread()->id == "B"; }));
    EXPECT_TRUE(s.model->loadedImages("Am").isEmpty());
}

TEST(MailboxActions, MarkUnreadClosesTheReader) {
    SandboxMail s;
    s.load();
    s.open("t1");
    runTask(s.model->perform(PlazaMailAction::make(PlazaMailAction::unread), "t1"));
    EXPECT_TRUE(s.model->actionError().isEmpty()) << s.model->actionError().toStdString();
    EXPECT_FALSE(s.model->selectedID().has_value());
    EXPECT_FALSE(s.model->thread().has_value());
}

TEST(MailboxComposer, AFileIsReadOnlyAsFarAsTheRoomLeft) {
    // A pipe reports no size, as a file that grows after it was measured: reading must stop one
    // byte past the room left, however much more the writer offers.
    QTemporaryDir dir;
    const QByteArray fifo = dir.filePath("growing").toLocal8Bit();
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    signal(SIGPIPE, SIG_IGN);
    std::atomic<qint64> written{0};
    std::thread writer([&] {
        const int fd = ::open(fifo.constData(), O_WRONLY);
        if (fd < 0) return;
        const QByteArray chunk(65536, 'x');
        while (written < 64 * 1024 * 1024) {
            const ssize_t n = ::write(fd, chunk.constData(), size_t(chunk.size()));
            if (n <= 0) break;  // the reader closed: the rest is never read
            written += n;
        }
        ::close(fd);
    });
    const PlazaMailFileRead read = plazaMailReadFile(QString::fromLocal8Bit(fifo), 0, 0);
    writer.join();
    EXPECT_EQ(read.outcome, PlazaMailFileRead::Outcome::grewPastLimit);
    EXPECT_LT(written.load(), kPlazaMailComposerMaxBytes + 2 * 1024 * 1024);
}

// ---------------------------------------------------------------------------------------
// Sends and questions whose answer was lost

namespace {

const std::pair<PlazaLostReply, const char*> kLostForms[] = {{PlazaLostReply::drop, "dropped connection"},
                                                             {PlazaLostReply::badGateway, "502"},
                                                             {PlazaLostReply::unreadable, "unreadable 200"},
                                                             {PlazaLostReply::failedWithMessage, "503 with a message"}};

QJsonObject sendsOf(const SandboxMail& s) { return s.mail().value("sends").toObject(); }
QJsonObject outboxOf(const SandboxMail& s) { return s.mail().value("outbox").toObject(); }

int agentAsks(const SandboxMail& s) {
    int n = 0;
    for (const PlazaHttpRequest& r : s.client.server.requests()) n += r.method == "POST" && r.path == "/api/agent-requests";
    return n;
}

// The queue's window ends now for every queued message: the next read of the mailbox finds them.
void releaseQueue(SandboxMail& s) {
    QJsonObject d = s.mail();
    QJsonObject sends = d.value("sends").toObject();
    for (auto it = sends.begin(); it != sends.end(); ++it) {
        QJsonObject q = it.value().toObject();
        q.insert("sendsAtMs", QDateTime::currentMSecsSinceEpoch() - 1);
        it.value() = q;
    }
    d.insert("sends", sends);
    s.setMail(d);
}

}  // namespace

// A reply whose answer was lost, then corrected: under the same key the service would answer
// with the first, uncorrected message while the composer said the corrected one was queued.
// The corrected one waits until the thread shows whether the first went; leaving the screen
// and replying again lifts nothing.
TEST(MailboxSendHolds, ACorrectedReplyWaitsForTheThreadInsteadOfJoiningTheFirst) {
    for (const auto& [how, name] : kLostForms) {
        SCOPED_TRACE(name);
        SandboxMail s;
        s.load();
        s.model->setSendSettle(120000);  // only a message found in the thread can tell early
        s.open("t2");
        s.model->reply(*s.model->thread(), nullptr, std::nullopt);
        s.model->setRecipient("arne@fjordline.exmple");
        s.model->setDraft("January works.\n\nMaren");
        s.client.server.loseReplies("POST", "/api/plaza-mail/rpc", how);
        runTask(s.model->send());
        EXPECT_FALSE(s.model->queued());
        EXPECT_EQ(s.model->composeError(), plaza::mailbox::heldSendNotice());
        const QString firstKey = s.model->sendKey();

        // The user leaves the Email screen, comes back and answers the thread again (the message
        // still waits in the queue: the thread does not show it yet).
        s.model = std::make_unique<PlazaMailboxModel>(s.client.api, PlazaMailboxModel::Services{}, [] {});
        s.load();
        s.open("t2");
        s.model->reply(*s.model->thread(), nullptr, std::nullopt);
        EXPECT_EQ(s.model->composeError(), plaza::mailbox::heldSendNotice()) << "the hold outlives the screen";
        s.model->setRecipient("arne@fjordline.example");
        s.model->setDraft("January works.\n\nMaren");
        releaseQueue(s);  // the first goes out
        runTask(s.model->send());
        EXPECT_FALSE(s.model->queued()) << "the corrected message is not folded into the first";
        EXPECT_EQ(sendsOf(s).size(), 1);
        // The thread shows the first went out: the composer says so.
        ASSERT_TRUE(waitUntil([&] { return s.model->composeError().startsWith("The earlier message went out"); }))
            << s.model->composeError().toStdString();
        ASSERT_EQ(outboxOf(s).size(), 1);
        EXPECT_EQ(outboxOf(s).begin()->toObject().value("to").toArray(), QJsonArray{"arne@fjordline.exmple"});
        // Sending now is a new message of its own, under a key of its own.
        runTask(s.model->send());
        ASSERT_TRUE(s.model->queued()) << s.model->composeError().toStdString();
        EXPECT_EQ(s.model->queuedRecipients(), QList<QString>{"arne@fjordline.example"});
        EXPECT_NE(s.model->sendKey(), firstKey);
        EXPECT_EQ(sendsOf(s).size(), 2);
    }
}

// The agent's draft card sends the same reply again after a lost answer: it goes under the
// first key, and the service answers with the first receipt.
TEST(MailboxSendHolds, TheDraftCardsSendAgainQueuesOneMessage) {
    for (const auto& [how, name] : kLostForms) {
        SCOPED_TRACE(name);
        SandboxMail s;
        s.load();
        runTask(s.model->loadDrafts());
        s.open("t2");
        const PlazaMailReplyDraft draft = *s.model->replyDraft("t2");
        s.client.server.loseReplies("POST", "/api/plaza-mail/rpc", how);
        runTask(s.model->sendDraft(draft, *s.model->thread()));
        EXPECT_FALSE(s.model->queued());
        EXPECT_EQ(s.model->composeError(), plaza::mailbox::heldSendNotice());
        s.model->closeComposer();
        runTask(s.model->sendDraft(draft, *s.model->thread()));
        ASSERT_TRUE(s.model->queued()) << s.model->composeError().toStdString();
        ASSERT_EQ(sendsOf(s).size(), 1);
        EXPECT_EQ(s.model->queued()->sendId, sendsOf(s).begin()->toObject().value("sendId").toString());
        EXPECT_FALSE(s.client.api.holds().isHeld("mail.reply/t2")) << "the service's answer settled it";
    }
}

// The card's Send while a reply of the same thread goes out from the composer: nothing is opened
// or sent; the reply going out keeps its composer and its Undo.
TEST(MailboxSendHolds, TheDraftCardWaitsForAReplyOnItsWay) {
    SandboxMail s;
    s.load();
    runTask(s.model->loadDrafts());
    s.open("t2");
    const PlazaMailReplyDraft draft = *s.model->replyDraft("t2");
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    s.model->setDraft("Thanks, we will be there.");
    s.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 300);
    PlazaMailboxModel::spawn(s.model->send());
    ASSERT_TRUE(s.model->sending());
    runTask(s.model->sendDraft(draft, *s.model->thread()));
    EXPECT_EQ(s.model->draft(), "Thanks, we will be there.");
    ASSERT_TRUE(waitUntil([&] { return s.model->queued().has_value(); })) << s.model->composeError().toStdString();
    EXPECT_EQ(s.methods().count("mail.send"), 1);
    EXPECT_TRUE(s.model->maySendDraft(draft)) << "the draft itself was not sent";
}

// The draft card's send held after a lost answer goes again under its first key; when the session
// is lost on the way (the service never answered it), the message may still be queued from the
// first: both holds stand, and no changed message can go until a read tells.
TEST(MailboxSendHolds, ARetryTheServiceNeverAnsweredKeepsTheHold) {
    SandboxMail s;
    s.load();
    runTask(s.model->loadDrafts());
    s.open("t2");
    const PlazaMailReplyDraft draft = *s.model->replyDraft("t2");
    const QString cardKey = plaza::mailbox::draftSendKey(draft.id);
    s.client.server.loseReplies("POST", "/api/plaza-mail/rpc", PlazaLostReply::drop, 1);
    runTask(s.model->sendDraft(draft, *s.model->thread()));
    ASSERT_TRUE(s.client.api.holds().isHeld("mail.reply/t2"));
    ASSERT_TRUE(s.client.api.holds().isHeld(cardKey));
    s.client.server.pushFault(PlazaHttpResponse::error(401, "Signed out."), "POST", "/api/plaza-mail/rpc");
    runTask(s.model->sendDraft(draft, *s.model->thread()));
    EXPECT_GE(s.signedOut, 1);
    EXPECT_TRUE(s.client.api.holds().isHeld("mail.reply/t2"));
    EXPECT_TRUE(s.client.api.holds().isHeld(cardKey));
}

// The agent's draft card sends its draft once: pressed again while the send is on its way, or
// after it went out (also on the screen opened anew), it opens nothing and sends nothing.
TEST(MailboxSendHolds, TheDraftCardSendsItsDraftOnce) {
    SandboxMail s;
    s.load();
    runTask(s.model->loadDrafts());
    s.open("t2");
    const PlazaMailReplyDraft draft = *s.model->replyDraft("t2");
    ASSERT_TRUE(s.model->maySendDraft(draft));
    s.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 300);
    PlazaMailboxModel::spawn(s.model->sendDraft(draft, *s.model->thread()));
    ASSERT_TRUE(s.model->sending());
    EXPECT_FALSE(s.model->maySendDraft(draft)) << "the card's Send is off while it goes out";
    PlazaMailboxModel::spawn(s.model->sendDraft(draft, *s.model->thread()));
    ASSERT_TRUE(waitUntil([&] { return s.model->queued().has_value(); })) << s.model->composeError().toStdString();
    EXPECT_FALSE(s.model->maySendDraft(draft)) << "and after it went out";
    s.model->closeComposer();
    runTask(s.model->sendDraft(draft, *s.model->thread()));
    EXPECT_FALSE(s.model->showingCompose());
    EXPECT_EQ(s.model->actionError(), "This draft was sent already.");

    s.model = std::make_unique<PlazaMailboxModel>(s.client.api, PlazaMailboxModel::Services{}, [] {});
    s.load();
    runTask(s.model->loadDrafts());
    s.open("t2");
    runTask(s.model->sendDraft(draft, *s.model->thread()));
    EXPECT_EQ(outboxOf(s).size(), 1);
    EXPECT_EQ(s.methods().count("mail.send"), 1);
}

// Undo send of the draft card's send takes the message back: the draft was not sent, so the card
// may send it again (also on the screen opened anew), and that send is a message the queue
// keeps (a new key: under the first the service would answer with the send taken back). Each
// press still sends once.
TEST(MailboxSendHolds, AfterUndoSendTheDraftCardSendsItsDraftAgainOnce) {
    SandboxMail s;
    s.load();
    runTask(s.model->loadDrafts());
    s.open("t2");
    const PlazaMailReplyDraft draft = *s.model->replyDraft("t2");
    runTask(s.model->sendDraft(draft, *s.model->thread()));
    ASSERT_TRUE(s.model->queued()) << s.model->composeError().toStdString();
    const QString firstSend = s.model->queued()->sendId;
    int drafts = 0;
    QObject::connect(s.model.get(), &PlazaMailboxModel::draftsChanged, [&] { ++drafts; });
    runTask(s.model->undoSend(*s.model->queued()));
    ASSERT_FALSE(s.model->queued());
    EXPECT_FALSE(s.model->draftSent(draft));
    EXPECT_TRUE(s.model->maySendDraft(draft));
    EXPECT_GE(drafts, 1) << "the card is drawn again with its Send on";
    auto other = s.another();
    EXPECT_TRUE(other->maySendDraft(draft));

    s.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 300);
    PlazaMailboxModel::spawn(s.model->sendDraft(draft, *s.model->thread()));
    PlazaMailboxModel::spawn(s.model->sendDraft(draft, *s.model->thread()));
    ASSERT_TRUE(waitUntil([&] { return s.model->queued().has_value(); })) << s.model->composeError().toStdString();
    EXPECT_NE(s.model->queued()->sendId, firstSend);
    EXPECT_EQ(outboxOf(s).size(), 2);
    EXPECT_EQ(s.methods().count("mail.send"), 2);
    bool kept = false;
    for (const QJsonValue& q : sendsOf(s))
        kept = kept || (q.toObject().value("sendId").toString() == s.model->queued()->sendId && q.toObject().value("queued").toBool());
    EXPECT_TRUE(kept) << "the second send is a message the queue keeps";
    EXPECT_FALSE(s.model->maySendDraft(draft));
    runTask(s.model->sendDraft(draft, *s.model->thread()));
    EXPECT_EQ(s.methods().count("mail.send"), 2);
}

// A new message the service never took (the gateway answered first): a read of Sent after the
// queue time shows it missing, and the corrected message then goes once under a new key.
TEST(MailboxSendHolds, AChangedMessageGoesOnceSentShowsTheFirstDidNot) {
    SandboxMail s;
    s.load();
    s.model->setSendSettle(0);
    QJsonObject d = s.mail();
    d.insert("failSendsUnqueued", 1);
    s.setMail(d);
    s.model->newMessage();
    s.model->setRecipient("ana.okafor@northwind.exmple");
    s.model->setSubject("Kickoff");
    s.model->setDraft("Monday at nine.");
    const QString firstKey = s.model->sendKey();
    runTask(s.model->send());
    EXPECT_FALSE(s.model->queued());
    ASSERT_TRUE(waitUntil([&] { return s.model->composeError().startsWith("Sent shows"); })) << s.model->composeError().toStdString();
    s.model->setRecipient("ana.okafor@northwind.example");
    runTask(s.model->send());
    ASSERT_TRUE(s.model->queued()) << s.model->composeError().toStdString();
    EXPECT_NE(s.model->sendKey(), firstKey);
    ASSERT_EQ(outboxOf(s).size(), 1);
    EXPECT_EQ(outboxOf(s).begin()->toObject().value("to").toArray(), QJsonArray{"ana.okafor@northwind.example"});
}

// An undo whose answer was lost may have worked: pressed again, a "too late" cannot tell the
// two apart, and the composer says so instead of claiming the message went.
TEST(MailboxSendQueue, AnUndoWhoseAnswerWasLostIsNotReportedAsTooLate) {
    SandboxMail s;
    s.load();
    s.model->newMessage();
    s.model->setRecipient("arne@fjordline.example");
    s.model->setSubject("S");
    s.model->setDraft("B");
    runTask(s.model->send());
    ASSERT_TRUE(s.model->queued());
    s.client.server.loseReplies("POST", "/api/plaza-mail/rpc", PlazaLostReply::failedWithMessage);
    runTask(s.model->undoSend(*s.model->queued()));
    EXPECT_TRUE(s.model->composeError().startsWith("The undo may have worked")) << s.model->composeError().toStdString();
    runTask(s.model->undoSend(*s.model->queued()));
    EXPECT_TRUE(s.model->composeError().startsWith("Either the earlier undo took the message back"))
        << s.model->composeError().toStdString();
}

// A question to Quill whose answer was lost: the conversation with Quill is read at once, and
// shows it arrived; asking it again sends nothing more.
TEST(MailboxAgentHolds, AQuestionWhoseAnswerWasLostIsAskedOnce) {
    for (const auto& [how, name] : kLostForms) {
        SCOPED_TRACE(name);
        SandboxMail s;
        s.load();
        s.open("t2");
        s.model->setAskText("When is the kickoff?");
        s.client.server.loseReplies("POST", "/api/agent-requests", how);
        runTask(s.model->ask(*s.model->thread()));
        EXPECT_EQ(s.model->askNote(), "Sent to Quill. The answer is in Quill chat.");
        EXPECT_TRUE(s.model->askText().isEmpty());
        EXPECT_EQ(agentAsks(s), 1);
    }
    // One the service never took is said so, and may be asked again.
    SandboxMail s;
    s.load();
    s.open("t2");
    s.model->setAskText("When is the kickoff?");
    s.client.server.pushFault(PlazaHttpResponse::error(503, "Quill is busy."), "POST", "/api/agent-requests");
    runTask(s.model->ask(*s.model->thread()));
    // In the service's own words too.
    EXPECT_EQ(s.model->askNote(), "The question did not reach Quill. Ask again when ready. Plaza said: Quill is busy.");
    EXPECT_EQ(s.model->askText(), "When is the kickoff?");
    s.model->clearAskNote();
    runTask(s.model->ask(*s.model->thread()));
    EXPECT_EQ(s.model->askNote(), "Sent to Quill. The answer is in Quill chat.");
    EXPECT_EQ(agentAsks(s), 2);
}

// The answer to a question belongs to the thread it was about: moving to another thread while it
// runs keeps that thread's note clear and the question typed there.
TEST(MailboxAgentHolds, AnAnswerAfterTheUserMovedOnLeavesTheOtherThreadAlone) {
    SandboxMail s;
    s.load();
    s.open("t2");
    s.model->setAskText("When is the kickoff?");
    s.client.server.delayReplies("POST", "/api/agent-requests", 400);
    PlazaMailboxModel::spawn(s.model->ask(*s.model->thread()));
    ASSERT_TRUE(s.model->asking());
    s.open("t1");
    s.model->setAskText("Who took these photos?");
    ASSERT_TRUE(waitUntil([&] { return !s.model->asking(); }));
    EXPECT_TRUE(s.model->askNote().isEmpty());
    EXPECT_EQ(s.model->askText(), "Who took these photos?");
}

// "Generate a reply" whose agent request lost its answer: the conversation with Quill shows it
// arrived, and the composer says where the draft is coming instead of an error to retry.
TEST(MailboxAgentHolds, AGenerateWhoseAnswerWasLostSaysQuillIsDrafting) {
    SandboxMail s;
    s.openWithDrafts("t2");
    s.model->reply(*s.model->thread(), nullptr, std::nullopt);
    s.client.server.loseReplies("POST", "/api/agent-requests", PlazaLostReply::failedWithMessage);
    runTask(s.model->generateReply());
    EXPECT_EQ(s.model->composeError(), "Quill is drafting this in the Email conversation with Quill.");
    EXPECT_EQ(agentAsks(s), 1);
}

// Generate asks Quill once for the reply being written: pressed again (after a clear answer, or
// after a lost one the conversation shows arrived) nothing more goes and the composer says Quill
// is drafting it; a reply opened anew may ask again.
TEST(MailboxAgentHolds, GenerateAsksQuillOncePerReply) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the answer lost" : "a clear answer");
        SandboxMail s;
        s.openWithDrafts("t2");
        s.model->reply(*s.model->thread(), nullptr, std::nullopt);
        if (lost) s.client.server.loseReplies("POST", "/api/agent-requests", PlazaLostReply::drop, 1);
        runTask(s.model->generateReply());
        runTask(s.model->generateReply());
        EXPECT_EQ(agentAsks(s), 1);
        EXPECT_EQ(s.model->composeError(), "Quill is drafting this in the Email conversation with Quill.");
        s.model->closeComposer();
        s.model->reply(*s.model->thread(), nullptr, std::nullopt);
        runTask(s.model->generateReply());
        EXPECT_EQ(agentAsks(s), 2);
    }
}

// A question or a Generate whose answer was lost, while the conversation with Quill cannot be read
// either: pressed again (the same words or others) nothing more goes to Quill until a read shows
// whether the first arrived; that read, once it works, shows it did, and still nothing more goes.
TEST(MailboxAgentHolds, ARequestStaysHeldWhileTheConversationCannotBeRead) {
    const QString unclearAsk = QStringLiteral("The question may have reached Quill: the answer was lost. Check Quill chat; "
                                              "asking again waits until it can be read.");
    const QString unclearGenerate = QStringLiteral("Quill may already be drafting this: the answer was lost. Check the Email "
                                                   "conversation with Quill; Generate waits until it can be read.");
    const auto readFails = [](SandboxMail& s) {
        s.client.server.pushFault(PlazaHttpResponse::error(500, "Agent list unavailable."), "GET", "/api/agent-requests");
    };
    for (const auto& [how, name] : kLostForms) {
        SCOPED_TRACE(name);
        SandboxMail s;
        s.openWithDrafts("t2");

        s.model->setAskText("When is the kickoff?");
        s.client.server.loseReplies("POST", "/api/agent-requests", how);
        readFails(s);
        runTask(s.model->ask(*s.model->thread()));
        EXPECT_EQ(s.model->askNote(), unclearAsk);
        EXPECT_EQ(s.model->askText(), "When is the kickoff?");
        EXPECT_EQ(agentAsks(s), 1);
        readFails(s);
        runTask(s.model->ask(*s.model->thread()));
        s.model->setAskText("When is the kickoff, and where?");
        readFails(s);
        runTask(s.model->ask(*s.model->thread()));
        EXPECT_EQ(s.model->askNote(), unclearAsk);
        EXPECT_EQ(agentAsks(s), 1);
        s.model->setAskText("When is the kickoff?");
        runTask(s.model->ask(*s.model->thread()));
        EXPECT_EQ(s.model->askNote(), "Sent to Quill. The answer is in Quill chat.");
        EXPECT_EQ(agentAsks(s), 1);

        s.model->reply(*s.model->thread(), nullptr, std::nullopt);
        s.client.server.loseReplies("POST", "/api/agent-requests", how);
        readFails(s);
        runTask(s.model->generateReply());
        EXPECT_EQ(s.model->composeError(), unclearGenerate);
        EXPECT_EQ(agentAsks(s), 2);
        readFails(s);
        runTask(s.model->generateReply());
        EXPECT_EQ(s.model->composeError(), unclearGenerate);
        EXPECT_EQ(agentAsks(s), 2);
        runTask(s.model->generateReply());
        EXPECT_EQ(s.model->composeError(), "Quill is drafting this in the Email conversation with Quill.");
        EXPECT_EQ(agentAsks(s), 2);
    }
}

// The writes a repeat does no harm to still go one at a time: Undo send, a draft's Skip, Quill's
// instruction to write a draft and a thread's action, pressed on the Email screen opened anew
// while the first one is on its way, send nothing more.
TEST(MailboxFlights, AWriteOnItsWayIsNotSentAgainFromTheScreenOpenedAnew) {
    struct Case {
        const char* name;
        const char* method;
        // Makes the first press's write slow: its answer comes late (the write itself has run).
        std::function<void(SandboxMail&)> slow;
        std::function<void(SandboxMail&, PlazaMailboxModel&)> prepare;
        std::function<QCoro::Task<void>(PlazaMailboxModel&)> press;
    };
    PlazaMailQueued queued;
    const auto slowWrite = [](SandboxMail& s) { s.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 1000); };
    // Generate reads the drafts first, then instructs; here the instruction has not been taken
    // yet while its answer is on its way (the draft is still being written).
    const auto slowInstruction = [](SandboxMail& s) {
        s.client.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"enabled", true}, {"drafts", s.mail().value("drafts")}}),
                                  "POST", "/api/plaza-mail/rpc");
        PlazaHttpResponse late = PlazaHttpResponse::json(QJsonObject{{"ok", true}});
        late.delayMs = 1000;
        s.client.server.pushFault(late, "POST", "/api/plaza-mail/rpc");
    };
    const auto withDraft = [](SandboxMail& s, PlazaMailboxModel& m, bool writing) {
        QJsonObject d = s.mail();
        QJsonArray drafts = d.value("drafts").toArray();
        if (writing) {
            QJsonObject pending = drafts[0].toObject();
            pending.insert("status", "writing");
            pending.insert("draft", "");
            drafts[0] = pending;
            d.insert("drafts", drafts);
            s.setMail(d);
        }
        for (PlazaMailboxModel* model : {s.model.get(), &m}) {
            runTask(model->reload());
            runTask(model->loadDrafts());
            model->select(QStringLiteral("t2"));
            ASSERT_TRUE(waitUntil([&] { return model->thread() && model->thread()->id == "t2"; }));
            model->reply(*model->thread(), nullptr, std::nullopt);
        }
    };
    const Case cases[] = {
        {"undo send", "mail.cancelSend", slowWrite,
         [&queued](SandboxMail& s, PlazaMailboxModel&) {
             s.load();
             s.model->newMessage();
             s.model->setRecipient("arne@fjordline.example");
             s.model->setSubject("S");
             s.model->setDraft("B");
             runTask(s.model->send());
             ASSERT_TRUE(s.model->queued());
             queued = *s.model->queued();
         },
         [&queued](PlazaMailboxModel& m) { return m.undoSend(queued); }},
        {"skip a draft", "mail.drafts.act", slowWrite, [withDraft](SandboxMail& s, PlazaMailboxModel& m) { withDraft(s, m, false); },
         [](PlazaMailboxModel& m) { return m.skipDraft(*m.replyDraft("t2")); }},
        {"instruct a draft", "mail.drafts.act", slowInstruction, [withDraft](SandboxMail& s, PlazaMailboxModel& m) { withDraft(s, m, true); },
         [](PlazaMailboxModel& m) { return m.generateReply(); }},
        {"pin a thread", "mail.pin", slowWrite,
         [](SandboxMail& s, PlazaMailboxModel& m) {
             s.load();
             runTask(m.reload());
         },
         [](PlazaMailboxModel& m) { return m.perform(PlazaMailAction::makePin(true), "t2"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxMail s;
        std::unique_ptr<PlazaMailboxModel> again = s.another();
        c.prepare(s, *again);
        int finished = 0;
        const auto start = [&finished](QCoro::Task<void> task) {
            PlazaMailboxModel::spawn([](QCoro::Task<void> t, int* done) -> QCoro::Task<void> {
                co_await std::move(t);
                ++*done;
            }(std::move(task), &finished));
        };
        c.slow(s);
        start(c.press(*s.model));
        ASSERT_TRUE(waitUntil([&] { return s.methods().count(c.method) == 1; }));
        start(c.press(*again));
        ASSERT_TRUE(waitUntil([&] { return finished == 2; }));
        EXPECT_EQ(s.methods().count(c.method), 1);
    }
}
