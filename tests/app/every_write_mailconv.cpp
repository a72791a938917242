// The mail client's and the customer conversations' writes in the table of every write.
//
// Every mail procedure goes to one path (POST /api/plaza-mail/rpc), reads as well as writes: a
// mail drive reads what it needs before the press and then forgets the requests it made, so the
// table counts the send alone; after an unclear send the screens read the mailbox only once the
// queue can have released the message (a read the drive makes itself, Refresh, comes after).
#include "every_write.h"

#include "conversations/conversations_models.h"
#include "mailbox/email_composer.h"
#include "mail/mail_text.h"
#include "mailbox/mail_send_hold.h"
#include "mailbox/mailbox_model.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSettings>

// A namespace of its own: the files of the table are built as one unit.
namespace every_write_mailconv {
namespace {

// ---- the mailbox ---------------------------------------------------------------------------

QJsonObject mailData(PlazaTestClient& c) { return c.sandbox->data.value("mail").toObject(); }
void setMailData(PlazaTestClient& c, const QJsonObject& d) { c.sandbox->data.insert("mail", d); }
// How many messages the service queued (one per send it took; a repeat under a key is none).
int queuedSends(PlazaTestClient& c) { return int(mailData(c).value("outbox").toObject().size()); }
// The queue lets a message go at once, so a read of the mailbox finds it.
void sendAtOnce(PlazaTestClient& c) {
    QJsonObject d = mailData(c);
    d.insert("undoWindowMs", 0);
    setMailData(c, d);
}
// A message already in the thread from the mailbox's owner with `text`.
void addOlderMessage(PlazaTestClient& c, const QString& threadID, const QString& text) {
    QJsonObject d = mailData(c);
    QJsonArray threads = d.value("threads").toArray();
    for (qsizetype i = 0; i < threads.size(); ++i) {
        QJsonObject t = threads[i].toObject();
        if (t.value("id").toString() != threadID) continue;
        QJsonArray messages = t.value("messages").toArray();
        messages.append(QJsonObject{{"id", threadID + "-older"},
                                    {"from", QJsonObject{{"name", "Maren Halvorn"}, {"email", "maren@halvorn.digital"}}},
                                    {"to", QJsonArray{QJsonObject{{"name", "Arne Vik"}, {"email", "arne@fjordline.example"}}}},
                                    {"date", QDateTime::currentMSecsSinceEpoch() - 3600 * 1000},
                                    {"text", text},
                                    {"unread", false},
                                    {"snippet", text.left(60)},
                                    {"attachments", QJsonArray{}}});
        t.insert("messages", messages);
        threads[i] = t;
    }
    d.insert("threads", threads);
    setMailData(c, d);
}

// The Email screen's model with thread t2 open, signed in as the mailbox's owner.
class MailboxDrive : public PlazaWriteDriveBase {
public:
    explicit MailboxDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaMailboxModel>(client.api, PlazaMailboxModel::Services{}, [] {});
        QObject::connect(model.get(), &PlazaMailboxModel::composerChanged, [this] { sawDone(done()); });
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/plaza-mail/rpc"; }
    // The mailbox reads through the same RPC it sends by.
    QByteArray bodyMarks() const override { return path().endsWith("/rpc") ? "\"mail.send\"" : QByteArray(); }
    QByteArray readMethod() const override { return "POST"; }
    QByteArray readPath() const override { return "/api/plaza-mail/rpc"; }
    bool quiet() override { return ran() && !model->sending() && !model->listLoading(); }
    void reload() override { run(model->loadThread(QStringLiteral("t2"))); }
    int records() override { return queuedSends(client); }
    bool saysDone() override { return saidDone() || done(); }
    void openThread() {
        sendAtOnce(client);
        runTask(model->reload());
        runTask(model->loadDrafts());
        model->select(QStringLiteral("t2"));
        ASSERT_TRUE(plazaWriteWait([&] { return model->thread() && model->thread()->id == QLatin1String("t2"); }));
    }
    // The reads before the press are not the write's requests.
    void forgetReads() { client.server.clearRequests(); }
    bool done() const {
        return model->queued().has_value() || model->composeError().startsWith(QLatin1String("The earlier message went out"));
    }

    PlazaTestClient& client;
    std::unique_ptr<PlazaMailboxModel> model;
};

// A reply typed into the composer.
class ReplyDrive : public MailboxDrive {
public:
    using MailboxDrive::MailboxDrive;
    const QString text = QStringLiteral("January works for us. The kickoff plan follows next week.");
    void prepare() override {
        openThread();
        model->reply(*model->thread(), nullptr, std::nullopt);
        model->setDraft(text);
        forgetReads();
    }
    void press() override { run(model->send()); }
    void addOlderTwin() override { addOlderMessage(client, QStringLiteral("t2"), text); }
    bool keptTyping() override { return model->draft() == text; }
};

// The agent's draft of t2, sent from its card.
// A question about t2 asked in the thread's "Ask Quill" box: a request to the agent.
class AskQuillDrive : public MailboxDrive {
public:
    using MailboxDrive::MailboxDrive;
    const QString question = QStringLiteral("What did they ask for in the last message?");
    QByteArray path() const override { return "/api/agent-requests"; }
    void prepare() override {
        openThread();
        if (twin) addTwin();
        model->setAskText(question);
        QObject::connect(model.get(), &PlazaMailboxModel::askChanged,
                         [this] { sawDone(model->askNote() == QLatin1String(kPlazaMailAskSentNote)); });
        forgetReads();
    }
    void press() override { run(model->ask(*model->thread())); }
    bool quiet() override { return MailboxDrive::quiet() && !model->asking(); }
    // The conversation with Quill, read as the next question reads it.
    void reload() override { run(plaza::mailbox::checkHeldAgentRequest(client.api, plaza::mailbox::askHoldKey(QStringLiteral("t2")))); }
    QJsonArray requests() { return client.sandbox->data.value("agent").toObject().value("requests").toArray(); }
    int records() override { return int(requests().size()); }
    // The same question about this thread, asked the day before (added once the thread is read,
    // which the question's words name).
    void addOlderTwin() override { twin = true; }
    void addTwin() {
        QJsonObject a = client.sandbox->data.value("agent").toObject();
        QJsonArray list = requests();
        list.append(QJsonObject{{"id", "ar-older"},
                                {"content", plazaMailAskText(*model->thread(), question).value_or(question)},
                                {"status", "completed"},
                                {"reply", "They asked for January."},
                                {"created_at", "2026-12-12T09:00:00Z"},
                                {"origin", "desktop"}});
        a.insert("requests", list);
        client.sandbox->data.insert("agent", a);
    }
    bool saysDone() override { return saidDone() || model->askNote() == QLatin1String(kPlazaMailAskSentNote); }
    bool keptTyping() override { return model->askText() == question; }
    bool twin = false;
};

class DraftCardDrive : public MailboxDrive {
public:
    using MailboxDrive::MailboxDrive;
    void prepare() override {
        openThread();
        ASSERT_TRUE(model->replyDraft(QStringLiteral("t2")).has_value());
        draft = *model->replyDraft(QStringLiteral("t2"));
        forgetReads();
    }
    void press() override { run(model->sendDraft(draft, *model->thread())); }
    void addOlderTwin() override {
        addOlderMessage(client, QStringLiteral("t2"),
                        QStringLiteral("Hi Arne,\n\nJanuary works well for us. I will send the kickoff plan next week.\n\nMaren"));
    }
    bool saysDone() override { return MailboxDrive::saysDone() || model->draftSent(draft); }
    // The card fills the composer with the draft: it stays there.
    bool keptTyping() override { return model->draft() == draft.draft; }

    PlazaMailReplyDraft draft;
};

// "Generate a reply" in the reply to t2, with no draft of the agent's for it: the thread open, so
// the request goes to Quill itself.
class GenerateDrive : public MailboxDrive {
public:
    using MailboxDrive::MailboxDrive;
    const QString drafting = QStringLiteral("Quill is drafting this in the Email conversation with Quill.");
    QByteArray path() const override { return "/api/agent-requests"; }
    void prepare() override {
        openThread();
        QJsonObject d = mailData(client);
        d.insert("drafts", QJsonArray{});
        d.insert("draftsEnabled", true);
        setMailData(client, d);
        runTask(model->loadDrafts());
        model->reply(*model->thread(), nullptr, std::nullopt);
        typed = model->draft();
        if (twin) addTwin();
        QObject::connect(model.get(), &PlazaMailboxModel::composerChanged, [this] { sawDone(model->composeError() == drafting); });
        forgetReads();
    }
    void press() override { run(model->generateReply()); }
    bool quiet() override { return MailboxDrive::quiet() && !model->generating(); }
    // The conversation with Quill, read as the next Generate reads it.
    void reload() override {
        run(plaza::mailbox::checkHeldAgentRequest(client.api, plaza::mailbox::generateHoldKey(QStringLiteral("t2"))));
    }
    QJsonArray requests() { return client.sandbox->data.value("agent").toObject().value("requests").toArray(); }
    int records() override { return int(requests().size()); }
    // The same request for this thread's reply, made the day before (added once the thread is
    // read, which the request's words name).
    void addOlderTwin() override { twin = true; }
    void addTwin() {
        const PlazaMailMessage& last = model->thread()->messages.back();
        const QString name = last.from.name.isEmpty() ? last.from.email : last.from.name;
        const QString prompt = QStringLiteral("Draft a reply I could send to this email from ") + name + QStringLiteral(" <") +
                               last.from.email + QStringLiteral(">, subject \"") + model->thread()->subject +
                               QStringLiteral("\". Reply text only; don't send anything.");
        QJsonObject a = client.sandbox->data.value("agent").toObject();
        QJsonArray list = requests();
        list.append(QJsonObject{{"id", "ar-older"}, {"content", prompt}, {"status", "completed"}, {"reply", "Hi Arne, ..."},
                                {"created_at", "2026-12-12T09:00:00Z"}, {"origin", "desktop"}});
        a.insert("requests", list);
        client.sandbox->data.insert("agent", a);
    }
    bool saysDone() override { return saidDone() || model->composeError() == drafting; }
    // The composer's body is replaced only by a draft of the agent's.
    bool keptTyping() override { return model->showingCompose() && model->draft() == typed; }
    QString typed;
    bool twin = false;
};

// The customer e-mail composer of the customer profile, for one client.
class CustomerComposerDrive : public PlazaWriteDriveBase {
public:
    explicit CustomerComposerDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        QSettings().remove(draftKey);
    }
    ~CustomerComposerDrive() override { QSettings().remove(draftKey); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/plaza-mail/rpc"; }
    QByteArray bodyMarks() const override { return "\"mail.send\""; }
    QByteArray readMethod() const override { return "POST"; }
    QByteArray readPath() const override { return "/api/plaza-mail/rpc"; }
    void prepare() override {
        sendAtOnce(client);
        model = std::make_unique<PlazaEmailComposerModel>(
            client.api, PlazaEmailComposerModel::Context{draftKey, {QStringLiteral("sigrid@nordvikbakery.no")}, QString(),
                                                         QStringLiteral("Nordvik Bakery")},
            [] {});
        QObject::connect(model.get(), &PlazaEmailComposerModel::changed, [this] { sawDone(done()); });
        runTask(model->start());
        model->setSubject(subject);
        model->setBody(body);
        client.server.clearRequests();  // the reads of the start are not the write's requests
    }
    void press() override { run(model->send()); }
    bool quiet() override { return ran() && !model->sending() && !model->checking(); }
    void reload() override { run(model->checkHold()); }
    int records() override { return queuedSends(client); }
    void addOlderTwin() override {
        // The same message, sent to this client before.
        QJsonObject d = mailData(client);
        QJsonArray threads = d.value("threads").toArray();
        threads.append(QJsonObject{
            {"id", "s-older"}, {"category", "primary"}, {"pinned", false}, {"starred", false}, {"subject", subject},
            {"folder", "sent"}, {"labels", QJsonArray{}},
            {"messages", QJsonArray{QJsonObject{{"id", "s-older-m"},
                                                {"from", QJsonObject{{"name", "Maren Halvorn"}, {"email", "maren@halvorn.digital"}}},
                                                {"to", QJsonArray{QJsonObject{{"name", ""}, {"email", "sigrid@nordvikbakery.no"}}}},
                                                {"date", QDateTime::currentMSecsSinceEpoch() - 3600 * 1000},
                                                {"text", body},
                                                {"unread", false},
                                                {"snippet", body},
                                                {"attachments", QJsonArray{}}}}}});
        d.insert("threads", threads);
        setMailData(client, d);
    }
    bool done() const {
        return model->queued().has_value() || model->error().startsWith(QLatin1String("The earlier message went out"));
    }
    bool saysDone() override { return saidDone() || done(); }
    bool keptTyping() override { return model->draft().subject == subject && model->draft().body == body; }

    PlazaTestClient& client;
    const QString draftKey = PlazaEmailComposerModel::draftKey(QStringLiteral("u-1"), QStringLiteral("c-write"));
    const QString subject = QStringLiteral("Your spring menu photos");
    const QString body = QStringLiteral("Hi Sigrid,\n\nThe photos are ready; the link follows today.\n\nMaren");
    std::unique_ptr<PlazaEmailComposerModel> model;
};

// ---- the customer conversations ----------------------------------------------------------------

QJsonObject inboxData(PlazaTestClient& c) { return c.sandbox->data.value("inbox").toObject(); }
void setInboxData(PlazaTestClient& c, const QJsonObject& d) { c.sandbox->data.insert("inbox", d); }
QJsonObject inboxThread(PlazaTestClient& c, const QString& id) {
    for (const QJsonValue& t : inboxData(c).value("threads").toArray())
        if (t.toObject().value("id").toString() == id) return t.toObject();
    return {};
}
void addEntry(PlazaTestClient& c, const QString& threadID, const QJsonObject& entry) {
    QJsonObject d = inboxData(c);
    QJsonArray threads = d.value("threads").toArray();
    for (qsizetype i = 0; i < threads.size(); ++i) {
        QJsonObject t = threads[i].toObject();
        if (t.value("id").toString() != threadID) continue;
        QJsonArray entries = t.value("entries").toArray();
        entries.append(entry);
        t.insert("entries", entries);
        threads[i] = t;
    }
    d.insert("threads", threads);
    setInboxData(c, d);
}

// One conversation open, signed in as its owner.
class ConversationDrive : public PlazaWriteDriveBase {
public:
    ConversationDrive(PlazaTestClient& c, QString thread) : client(c), threadID(std::move(thread)) {
        client.signInSandbox(QStringLiteral("u-1"));
    }
    void open() {
        model = std::make_unique<PlazaInboxThreadModel>(client.api, threadID, [] {}, [] {});
        QObject::connect(model.get(), &PlazaInboxThreadModel::changed, [this] { sawDone(model->notice() == doneText); });
        model->load();
        ASSERT_TRUE(plazaWriteWait([&] { return model->thread().has_value() && !model->reading(); }));
    }
    QByteArray method() const override { return "POST"; }
    bool quiet() override { return ran() && model && !model->busy() && !model->reading(); }
    void reload() override { model->load(); }
    bool saysDone() override { return saidDone() || model->notice() == doneText; }
    bool keptTyping() override { return true; }

    PlazaTestClient& client;
    const QString threadID;
    std::unique_ptr<PlazaInboxThreadModel> model;
    QString doneText;
};

// "Review and send" of the reply draft e-105, confirmed.
class SendReplyDrive : public ConversationDrive {
public:
    explicit SendReplyDrive(PlazaTestClient& c) : ConversationDrive(c, QStringLiteral("t-1")) {
        doneText = QStringLiteral("Handed to the text provider. Status: queued.");
    }
    QByteArray path() const override { return "/api/messages/m-105/send"; }
    void prepare() override {
        open();
        for (const PlazaInboxEntry& e : model->thread()->entries)
            if (e.id == QLatin1String("e-105")) draft = e;
    }
    void press() override { model->deliver(draft, true); }
    bool saysDone() override {
        return ConversationDrive::saysDone() || model->notice().startsWith(QLatin1String("The conversation was read again: the reply was sent"));
    }
    // A reply still listed as a draft tells nothing of the send (it may still be on its way to
    // the provider): held until the user has checked.
    bool readTellsMissed() const override { return false; }
    void lift() override {
        for (const QString& key : model->heldKeys()) model->liftHold(key);
    }
    // The replies of the conversation that went out.
    int records() override {
        int n = 0;
        for (const QJsonValue& e : inboxThread(client, threadID).value("entries").toArray())
            n += e.toObject().value("direction") == QLatin1String("outbound") && e.toObject().value("status") != QLatin1String("Draft");
        return n;
    }
    void addOlderTwin() override {
        // The same words, sent to the customer before.
        const QString body = inboxThread(client, threadID).value("entries").toArray().last().toObject().value("body").toString();
        addEntry(client, threadID, QJsonObject{{"id", "e-older"}, {"direction", "outbound"}, {"body", body}, {"status", "delivered"},
                                               {"message_id", "m-older"}, {"provider_key", "SM-older"}, {"created_at", "2026-01-01T10:00:00Z"}});
    }

    PlazaInboxEntry draft;
};

// A reply draft or an internal note typed into the composer and saved.
class SaveDrive : public ConversationDrive {
public:
    SaveDrive(PlazaTestClient& c, bool note) : ConversationDrive(c, QStringLiteral("t-2")), m_note(note) {
        doneText = note ? QStringLiteral("Internal note saved. Not sent to the customer.")
                        : QStringLiteral("Reply draft saved. Nothing sent; Unreplied is unchanged.");
    }
    QByteArray path() const override { return m_note ? "/api/inbox/t-2/note" : "/api/inbox/t-2/draft"; }
    void prepare() override {
        open();
        model->setMode(m_note ? QStringLiteral("note") : QStringLiteral("reply"));
        model->setCurrentText(text);
    }
    void press() override { model->save(); }
    int records() override { return int(inboxThread(client, threadID).value("entries").toArray().size()); }
    void addOlderTwin() override {
        QJsonObject e{{"id", "e-older"}, {"direction", m_note ? "note" : "outbound"}, {"body", text}, {"created_at", "2026-01-01T10:00:00Z"},
                      {"can_discard", !m_note}};
        if (!m_note) {
            e.insert("status", "Draft");
            e.insert("message_id", "m-older");
        }
        addEntry(client, threadID, e);
    }
    bool keptTyping() override { return model->currentText() == text; }

    const QString text = QStringLiteral("We are on it: the new photos go up on Friday.");

private:
    bool m_note;
};
class SaveReplyDraftDrive : public SaveDrive {
public:
    explicit SaveReplyDraftDrive(PlazaTestClient& c) : SaveDrive(c, false) {}
};
class SaveNoteDrive : public SaveDrive {
public:
    explicit SaveNoteDrive(PlazaTestClient& c) : SaveDrive(c, true) {}
};

// The create-customer sheet of the unlinked conversation t-3.
class CreateCustomerDrive : public ConversationDrive {
public:
    explicit CreateCustomerDrive(PlazaTestClient& c) : ConversationDrive(c, QStringLiteral("t-3")) {
        doneText = QStringLiteral("Customer created and linked; thread history preserved.");
    }
    QByteArray path() const override { return "/api/inbox/t-3/create-customer"; }
    void prepare() override { open(); }
    void press() override { model->createCustomer(QStringLiteral("b-clients"), name, [this] { ++closed; }); }
    int records() override { return int(inboxData(client).value("created_customers").toArray().size()); }
    void addOlderTwin() override {
        // A customer of the same name, made from another conversation before.
        QJsonObject d = inboxData(client);
        QJsonArray created = d.value("created_customers").toArray();
        created.append(QJsonObject{{"client_id", "c-older"}, {"name", name}, {"thread_id", "t-1"}});
        d.insert("created_customers", created);
        setInboxData(client, d);
    }
    // The sheet stays open with what was typed until a read shows the customer.
    bool keptTyping() override { return closed == 0; }

    const QString name = QStringLiteral("Harbor Bakery");
    int closed = 0;
};

// The new-conversation sheet: a customer chosen and a number typed.
class NewConversationDrive : public PlazaWriteDriveBase {
public:
    explicit NewConversationDrive(PlazaTestClient& c) : client(c) { client.signInSandbox(QStringLiteral("u-1")); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/inbox/new"; }
    void prepare() override {
        sheet = std::make_unique<PlazaNewTextModel>(client.api, [] {}, [this](const QString& id) { opened = id; }, [] {});
        sheet->picker().choose(PlazaClientSearchHit{QStringLiteral("c-1001"), QStringLiteral("Northwind Dental"), QStringLiteral("Clients")});
        sheet->setNumber(number);
    }
    void press() override { sheet->create(); }
    bool quiet() override { return ran() && !sheet->busy(); }
    void reload() override { sheet->check(); }
    int records() override { return int(inboxData(client).value("threads").toArray().size()); }
    void addOlderTwin() override {
        QJsonObject d = inboxData(client);
        QJsonArray threads = d.value("threads").toArray();
        threads.append(QJsonObject{{"id", "t-older"}, {"kind", "Text"}, {"client_id", "c-1001"}, {"client_name", "Northwind Dental"},
                                   {"customer_address", number}, {"business_address", "+15125550100"}, {"owner_id", "u-1"},
                                   {"entries", QJsonArray()}, {"unreplied", false}, {"updated_at", "2026-01-01T10:00:00Z"}});
        d.insert("threads", threads);
        setInboxData(client, d);
    }
    bool saysDone() override { return !opened.isEmpty() || !sheet->made().isEmpty(); }
    bool keptTyping() override { return sheet->number() == number && sheet->picker().selection().has_value(); }

    PlazaTestClient& client;
    const QString number = QStringLiteral("+14105550177");
    std::unique_ptr<PlazaNewTextModel> sheet;
    QString opened;
};

const QString kRead = QStringLiteral("a read (the mail RPC is a POST)");

const PlazaWriteRows rows{
    // The mail client.
    PlazaWriteRow::held("sendMail", "PlazaMailboxModel", "reply", plazaDrive<ReplyDrive>()),
    PlazaWriteRow::held("sendMail", "PlazaMailboxModel", "agent draft card", plazaDrive<DraftCardDrive>()),
    PlazaWriteRow::held("sendMail", "PlazaEmailComposerModel", "customer email", plazaDrive<CustomerComposerDrive>()),
    PlazaWriteRow::held("askAgent", "PlazaMailboxModel", "Ask Quill about a thread", plazaDrive<AskQuillDrive>()),
    PlazaWriteRow::held("askAgent", "PlazaMailboxModel", "Generate a reply", plazaDrive<GenerateDrive>()),
    PlazaWriteRow::harmless("cancelMailSend", "it withdraws the queued send named by its send id; a repeat withdraws nothing more"),
    PlazaWriteRow::harmless("actOnMailDraft", "skip removes the draft and instruct asks for it to be written; a repeat removes "
                                              "nothing more (the service answers that it is gone) and writes the same draft"),
    PlazaWriteRow::harmless("performMailAction", "it sets the thread's state (pinned, snoozed until a time, a label on, its "
                                                 "folder, unread); a repeat sets the same state"),
    PlazaWriteRow::harmless("mailAccounts", kRead),
    PlazaWriteRow::harmless("mailAttachment", kRead),
    PlazaWriteRow::harmless("mailInbox", kRead),
    PlazaWriteRow::harmless("mailLabels", kRead),
    PlazaWriteRow::harmless("mailReplyDrafts", kRead),
    PlazaWriteRow::harmless("mailSearch", kRead),
    PlazaWriteRow::harmless("mailThread", kRead),
    PlazaWriteRow::harmless("signMailImages", QStringLiteral("a read: it asks for signed proxy paths of pictures (the mail RPC is a POST)")),
    PlazaWriteRow::harmless("mailRPC", QStringLiteral("the routine every mail and calendar procedure goes through; each procedure "
                                                      "has a row of its own")),
    // The customer conversations.
    PlazaWriteRow::held("deliverMessage", "PlazaInboxThreadModel", "review and send", plazaDrive<SendReplyDrive>()),
    PlazaWriteRow::held("inboxAction", "PlazaInboxThreadModel", "reply draft", plazaDrive<SaveReplyDraftDrive>()),
    PlazaWriteRow::held("inboxAction", "PlazaInboxThreadModel", "internal note", plazaDrive<SaveNoteDrive>()),
    PlazaWriteRow::held("inboxCreateCustomer", "PlazaInboxThreadModel", "customer from a conversation", plazaDrive<CreateCustomerDrive>()),
    PlazaWriteRow::held("newInboxConversation", "PlazaNewTextModel", "new conversation", plazaDrive<NewConversationDrive>()),
    PlazaWriteRow::harmless("dismissInboxNotification", "it marks the alert dismissed for the user; a repeat dismisses nothing more"),
    PlazaWriteRow::harmless("inboxAssist", "the agent writes a draft into the reply box only: the service stores nothing and "
                                           "sends nothing until a person saves the draft"),
};

}  // namespace
}  // namespace every_write_mailconv
