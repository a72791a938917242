// Team chat, the agent, huddles, the calls page, the appearance pane and the session's own
// writes in the table of every write.
#include "every_write.h"

#include "agent/agent_feed.h"
#include "agent/agent_page_model.h"
#include "agent/quill_panel_model.h"
#include "chat/chat_model.h"
#include "chat/chat_new_conversation.h"
#include "screenkit/navigation.h"

#include <QJsonArray>
#include <QSettings>

// Named apart: the unity build puts every area's file of the table in one unit.
namespace every_write_chatmisc {
namespace {

// The sandbox's chat data (rooms.json) and a change to it.
QJsonObject roomsData(PlazaTestClient& client) { return client.sandbox->data.value("rooms").toObject(); }
void setRoomsData(PlazaTestClient& client, const QJsonObject& d) { client.sandbox->data.insert("rooms", d); }

int channelsNamed(PlazaTestClient& client, const QString& name) {
    int n = 0;
    for (const QJsonValue& r : roomsData(client).value("rooms").toArray())
        n += r.toObject().value("kind").toString() == QLatin1String("channel") && r.toObject().value("name").toString() == name;
    return n;
}

void addChannel(PlazaTestClient& client, const QString& id, const QString& name) {
    QJsonObject d = roomsData(client);
    QJsonArray rooms = d.value("rooms").toArray();
    rooms.append(QJsonObject{{"id", id}, {"name", name}, {"kind", "channel"}, {"created_by", "u-2"}, {"private", false},
                             {"archived", false}, {"members", QJsonArray{"u-1", "u-2"}}});
    QJsonObject messages = d.value("messages").toObject();
    messages.insert(id, QJsonArray());
    d.insert("rooms", rooms);
    d.insert("messages", messages);
    setRoomsData(client, d);
}

// The chat page's model, signed in as Maren (u-1), with the rooms listed and #general open. It
// marks nothing read, so the only writes it sends are the ones pressed.
class ChatPageDrive : public PlazaWriteDriveBase {
public:
    explicit ChatPageDrive(PlazaTestClient& c) : client(c) {
        QSettings().clear();
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaChatModel::Hooks hooks;
        hooks.canMarkRead = [] { return false; };
        model = std::make_unique<PlazaChatModel>(client.api, hooks);
    }
    void openGeneral() {
        run(model->refresh());
        ASSERT_TRUE(plazaWriteWait([&] { return ran() && model->loadedRoom() == QStringLiteral("general"); }));
    }

    PlazaTestClient& client;
    std::unique_ptr<PlazaChatModel> model;
};

// A message typed in the composer of #general.
class ComposerSendDrive : public ChatPageDrive {
public:
    using ChatPageDrive::ChatPageDrive;
    const QString text = QStringLiteral("The launch checklist is in the shared folder.");
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms/general/messages"; }
    void prepare() override {
        openGeneral();
        model->setDraft(text);
        // The composer empties only when the message was posted.
        QObject::connect(model.get(), &PlazaChatModel::changed, [this] { sawDone(model->draft().isEmpty()); });
    }
    void press() override { run(model->send()); }
    bool quiet() override { return ran() && !model->sending(); }
    void reload() override { run(model->loadMessages()); }
    int records() override { return int(roomsData(client).value("messages").toObject().value("general").toArray().size()); }
    void addOlderTwin() override {
        QJsonObject d = roomsData(client);
        QJsonObject messages = d.value("messages").toObject();
        QJsonArray general = messages.value("general").toArray();
        qint64 seq = 0;
        for (const QJsonValue& m : general) seq = std::max<qint64>(seq, m.toObject().value("seq").toInteger());
        general.append(QJsonObject{{"id", "general-twin"}, {"user_id", "u-1"}, {"author", "Maren Halvorn"}, {"body", text},
                                   {"created_at", "2026-12-12T09:00:00Z"}, {"seq", seq + 1}, {"reply_count", 0},
                                   {"attachments", QJsonArray()}, {"version", 1}});
        messages.insert("general", general);
        d.insert("messages", messages);
        setRoomsData(client, d);
    }
    bool saysDone() override { return saidDone() || model->draft().isEmpty(); }
    bool keptTyping() override { return model->draft() == text; }
};

// A new channel from the chat page's new-room sheet.
class NewRoomSheetDrive : public ChatPageDrive {
public:
    using ChatPageDrive::ChatPageDrive;
    const QString name = QStringLiteral("launch-plan");
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms"; }
    void prepare() override {
        openGeneral();
        run(model->openNewRoom(QStringLiteral("Channel")));
        ASSERT_TRUE(plazaWriteWait([&] { return ran() && model->showingNewRoom(); }));
        model->setNewRoomName(name);
        QObject::connect(model.get(), &PlazaChatModel::changed, [this] { sawDone(shown()); });
    }
    // The sheet closed on the channel it made.
    bool shown() const { return !model->showingNewRoom() && model->room() && model->room()->name == name; }
    void press() override { run(model->createRoom()); }
    bool quiet() override { return ran() && !model->creatingRoom(); }
    void reload() override { run(model->refresh()); }
    int records() override { return channelsNamed(client, name); }
    void addOlderTwin() override { addChannel(client, QStringLiteral("c-older"), name); }
    bool saysDone() override { return saidDone() || shown(); }
    bool keptTyping() override { return model->newRoomName() == name; }
};

// A new channel from the workspace's new-conversation sheet.
class NewConversationSheetDrive : public PlazaWriteDriveBase {
public:
    explicit NewConversationSheetDrive(PlazaTestClient& c) : client(c) {
        QSettings().clear();
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaNewConversationModel>(PlazaNewConversationModel::Mode::channel, client.api, navigation,
                                                            [] {}, [this] { closed = true; });
    }
    const QString name = QStringLiteral("launch-plan");
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms"; }
    void prepare() override {
        run(model->loadTeam());
        model->setName(name);
    }
    void press() override { run(model->create(QStringLiteral("channel"), QString())); }
    bool quiet() override { return ran() && !model->busy(); }
    // Opened again, the sheet reads the room list while a channel is held.
    void reload() override { run(model->loadTeam()); }
    int records() override { return channelsNamed(client, name); }
    void addOlderTwin() override { addChannel(client, QStringLiteral("c-older"), name); }
    // The sheet closes and opens the chat on the channel made.
    bool saysDone() override { return closed; }
    bool keptTyping() override { return model->name() == name; }

    PlazaTestClient& client;
    PlazaNavigation navigation;
    bool closed = false;
    std::unique_ptr<PlazaNewConversationModel> model;
};

// The agent's side panel or page (Model), signed in as Maren, its conversation read once; no
// view is on screen, so no poll runs beside the presses.
template <class Model> class AgentAskDrive : public PlazaWriteDriveBase {
public:
    explicit AgentAskDrive(PlazaTestClient& c) : client(c) {
        QSettings().remove(QStringLiteral("quill.mode"));
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaAgentFeeds::of(client.api).setClock(clock);
        model = std::make_unique<Model>(client.api, navigation);
    }
    const QString text = QStringLiteral("Summarise the open support tasks for Nordvik Bakery");
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/agent-requests"; }
    void prepare() override {
        run(model->conversation().refresh(false));
        model->setDraft(text);
        // The composer empties only when the agent took the request.
        QObject::connect(model.get(), &Model::draftChanged, [this] { sawDone(model->draft().isEmpty()); });
    }
    void press() override { run(model->send()); }
    bool quiet() override { return ran() && !model->conversation().sending(); }
    // More › Refresh: reads the requests (and lets go of what no read can tell after checking).
    void reload() override { run(model->refresh()); }
    QJsonArray requests() { return client.sandbox->data.value("agent").toObject().value("requests").toArray(); }
    int records() override { return int(requests().size()); }
    void addOlderTwin() override {
        QJsonObject a = client.sandbox->data.value("agent").toObject();
        QJsonArray list = requests();
        list.append(QJsonObject{{"id", "ar-older"}, {"content", text}, {"status", "completed"}, {"reply", "Done."},
                                {"created_at", "2026-12-12T09:00:00Z"}, {"origin", "desktop"}});
        a.insert("requests", list);
        client.sandbox->data.insert("agent", a);
    }
    bool saysDone() override { return saidDone() || model->draft().isEmpty(); }
    bool keptTyping() override { return model->draft() == text; }

    PlazaTestClient& client;
    PlazaManualPollClock clock;
    PlazaNavigation navigation;
    std::unique_ptr<Model> model;
};

const PlazaWriteRows rows{
    // ---- team chat
    PlazaWriteRow::held("send", "PlazaChatModel", "composer message", plazaDrive<ComposerSendDrive>()),
    PlazaWriteRow::held("createChannel", "PlazaChatModel", "new room sheet", plazaDrive<NewRoomSheetDrive>()),
    PlazaWriteRow::held("createChannel", "PlazaNewConversationModel", "new conversation sheet",
                        plazaDrive<NewConversationSheetDrive>()),

    // ---- the agent
    PlazaWriteRow::held("askAgent", "PlazaQuillPanelModel", "side panel", plazaDrive<AgentAskDrive<PlazaQuillPanelModel>>()),
    PlazaWriteRow::held("askAgent", "PlazaAgentPageModel", "agent page", plazaDrive<AgentAskDrive<PlazaAgentPageModel>>()),
    PlazaWriteRow::harmless("resumeAgentRequest",
                            "a resumed request leaves the blocked list, so the service refuses to resume it again "
                            "(PlazaBlockedWorkModel holds a lost one until the list is read)"),
    PlazaWriteRow::harmless("renameAgentRequest", "it sets the request's title"),
    PlazaWriteRow::harmless("removeAgentRequest", "a removed request is gone: removing it again finds nothing"),

    // ---- team chat, the rest
    PlazaWriteRow::harmless("createDirectRoom",
                            "PlazaChatModel (new-room sheet, team list, quick meeting) and PlazaNewConversationModel: the "
                            "service answers with the direct room the two people already share"),
    PlazaWriteRow::harmless("createDirectRoom",
                            "PlazaCallBookModel (the team call's link): the service answers with the direct room the two "
                            "people already share"),
    PlazaWriteRow::harmless("editMessage", "it carries the message's version: a repeat after it landed is refused"),
    PlazaWriteRow::harmless("deleteMessage", "it carries the message's version: a repeat after it landed is refused"),
    PlazaWriteRow::harmless("reactToMessage", "it sets the user's reaction on or off; sent again it sets the same"),
    PlazaWriteRow::harmless("saveMessage", "it sets the message saved or not saved for the user"),
    PlazaWriteRow::harmless("markRead", "it marks the room read up to a sequence number"),
    PlazaWriteRow::harmless("saveRoomSettings", "it sets the room's name, privacy, archive state and members as sent"),

    // ---- huddles
    PlazaWriteRow::harmless("joinHuddle", "the service keeps one session per person in a huddle: a repeat replaces the first"),
    PlazaWriteRow::harmless("leaveHuddle", "it ends the huddle session; a repeat finds it ended"),
    PlazaWriteRow::harmless("setHuddleState",
                            "it sets the participant's muted, camera or screen flag to the value sent (each report "
                            "carries the state the user has now), and the reply is the huddle's state set whole"),
    PlazaWriteRow::harmless("sendHuddleSignal",
                            "the engine itself sends a signal up to three times: an offer sent again renews the same "
                            "connection, an answer outside a waiting offer is dropped, a candidate added twice changes "
                            "nothing"),
    PlazaWriteRow::harmless("pollHuddle",
                            "a long poll reads the signals after a sequence number and the state after a version; "
                            "asked again it gives the same, and a signal already handled is skipped by its sequence"),

    // ---- the calls page
    PlazaWriteRow::harmless("saveCallCell", "it sets the user's calling line"),
    PlazaWriteRow::harmless("createCalendarEvent",
                            "PlazaCallBookModel (team call): the same idempotency key, kept on the client's holds until "
                            "the meeting's link is posted, answers with the first event"),
    PlazaWriteRow::harmless("send",
                            "PlazaCallBookModel (team call link): its nonce stays with the call on the client's holds "
                            "until it is posted, and the service answers the same nonce with the message already posted"),

    // ---- appearance, the session and sign-in
    PlazaWriteRow::harmless("setAccent", "it sets the account's accent colour"),
    PlazaWriteRow::harmless("setAppearance", "it sets the account's background"),
    PlazaWriteRow::harmless("setTextSize", "it sets the account's text size"),
    PlazaWriteRow::harmless("brevaneHandoffCode",
                            "it asks for a one-time code to open Brevane; a second code leaves the first unused"),
    PlazaWriteRow::harmless("NativeAuth::signIn", "the sign-in code is exchanged once: the service refuses it a second time"),
    PlazaWriteRow::harmless("startGoogleConnection",
                            "it asks for the address that starts a Google connection; nothing connects until the user "
                            "finishes in the browser"),
    PlazaWriteRow::harmless("PlazaAPI::logout", "it ends the session; ending it again changes nothing"),
};

}  // namespace
}  // namespace every_write_chatmisc
