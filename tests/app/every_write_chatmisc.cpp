// Team chat, the agent, huddles, the calls page, the appearance pane and the session's own
// writes in the table of every write.
#include "every_write.h"

#include "agent/agent_feed.h"
#include "agent/agent_page_model.h"
#include "agent/blocked_work.h"
#include "agent/quill_panel_model.h"
#include "calls/calls_models.h"
#include "chat/chat_model.h"
#include "chat/chat_new_conversation.h"
#include "chat/chat_rules.h"
#include "chat/chat_writes.h"
#include "huddle/native_huddle.h"
#include "platform/app_opener.h"
#include "platform/fakes.h"
#include "screenkit/navigation.h"

#include <QJsonArray>
#include <QSettings>

// Named apart: the unity build puts every area's file of the table in one unit.
namespace every_write_chatmisc {
namespace {

// Signed in as Maren (u-1), once: a second screen may be built on the same client.
void signIn(PlazaTestClient& client) {
    if (!client.api.session()) client.signInSandbox(QStringLiteral("u-1"));
}

// The agent's feeds of the client on a clock that moves only when told: one for every screen
// built on the client, living as long as the client, so a screen closed first leaves the feeds
// no clock of its own to call.
void useManualClock(PlazaTestClient& client) {
    struct Holder : QObject {
        using QObject::QObject;
        PlazaManualPollClock clock;
    };
    const QString name = QStringLiteral("every_write.agentClock");
    if (client.api.findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    PlazaAgentFeeds& feeds = PlazaAgentFeeds::of(client.api);  // made first, so deleted before the clock
    auto* holder = new Holder(&client.api);
    holder->setObjectName(name);
    feeds.setClock(holder->clock);
}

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
        signIn(client);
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

// The messages of #general at the sandbox (replies included: they carry their parent's id).
QJsonArray generalMessages(PlazaTestClient& client) {
    return roomsData(client).value("messages").toObject().value("general").toArray();
}

void addGeneralMessage(PlazaTestClient& client, QJsonObject message) {
    QJsonObject d = roomsData(client);
    QJsonObject messages = d.value("messages").toObject();
    QJsonArray general = messages.value("general").toArray();
    qint64 seq = 0;
    for (const QJsonValue& m : general) seq = std::max<qint64>(seq, m.toObject().value("seq").toInteger());
    message.insert("seq", seq + 1);
    general.append(message);
    messages.insert("general", general);
    d.insert("messages", messages);
    setRoomsData(client, d);
}

// A GIF picked in the GIF picker of #general (opened by "/gif party" in the composer).
class GifSendDrive : public ChatPageDrive {
public:
    using ChatPageDrive::ChatPageDrive;
    const PlazaGif gif{QStringLiteral("gif-party"), QStringLiteral("Party! GIF"), 120, 90};
    const QString fileName = ChatRules::gifFileName(gif.title);
    const QString typed = QStringLiteral("/gif party");
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms/general/messages"; }
    void prepare() override {
        openGeneral();
        model->setDraft(typed);
        model->openGifPicker(QStringLiteral("party"));
        // The picker closes only when the GIF was posted.
        QObject::connect(model.get(), &PlazaChatModel::changed, [this] { sawDone(!model->gifQuery()); });
    }
    // A pick is a press in the open picker; a closed picker offers none.
    void press() override {
        if (model->gifQuery()) run(model->sendGif(gif));
    }
    bool quiet() override { return ran(); }
    void reload() override { run(model->loadMessages()); }
    int records() override {
        int n = 0;
        for (const QJsonValue& m : generalMessages(client))
            for (const QJsonValue& a : m.toObject().value("attachments").toArray()) n += a.toObject().value("name").toString() == fileName;
        return n;
    }
    void addOlderTwin() override {
        addGeneralMessage(client, QJsonObject{{"id", "general-gif-twin"}, {"user_id", "u-1"}, {"author", "Maren Halvorn"},
                                              {"body", ""}, {"created_at", "2026-12-12T09:00:00Z"}, {"reply_count", 0},
                                              {"attachments", QJsonArray{QJsonObject{{"id", "f-twin"}, {"name", fileName},
                                                                                     {"size", 42}, {"mime", "image/gif"}}}},
                                              {"version", 1}});
    }
    bool saysDone() override { return saidDone() || !model->gifQuery(); }
    bool keptTyping() override { return model->gifQuery() && model->draft() == typed; }
};

// A reply typed in the thread sheet of the first message of #general.
class ThreadReplyDrive : public ChatPageDrive {
public:
    using ChatPageDrive::ChatPageDrive;
    const QString parent = QStringLiteral("general-m1");
    const QString text = QStringLiteral("I'll take the supplier call this afternoon.");
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms/general/messages"; }
    void prepare() override {
        openGeneral();
        std::optional<PlazaMessage> root;
        for (const PlazaMessage& m : model->messages())
            if (m.id == parent) root = m;
        ASSERT_TRUE(root) << "the thread's first message is on the page";
        run(model->openThread(*root));
        ASSERT_TRUE(plazaWriteWait([&] { return ran() && !model->threadLoading(); }));
        model->setThreadDraft(text);
        // The reply field empties only when the reply was posted.
        QObject::connect(model.get(), &PlazaChatModel::threadChanged, [this] { sawDone(model->threadDraft().isEmpty()); });
    }
    void press() override { run(model->sendThreadReply()); }
    bool quiet() override { return ran() && !model->threadSending(); }
    // The page's Refresh (its 8-second loop does the same): it reads a thread whose reply is held.
    void reload() override { run(model->refresh()); }
    int records() override {
        int n = 0;
        for (const QJsonValue& m : generalMessages(client)) n += m.toObject().value("parent_id").toString() == parent;
        return n;
    }
    void addOlderTwin() override {
        addGeneralMessage(client, QJsonObject{{"id", "general-reply-twin"}, {"user_id", "u-1"}, {"author", "Maren Halvorn"},
                                              {"body", text}, {"parent_id", parent}, {"created_at", "2026-12-12T09:00:00Z"},
                                              {"reply_count", 0}, {"attachments", QJsonArray()}, {"version", 1}});
    }
    bool saysDone() override { return saidDone() || model->threadDraft().isEmpty(); }
    bool keptTyping() override { return model->threadDraft() == text; }
};

// The quick-meeting sheet of the chat page with `Picks` picked (one person: the direct room
// with them; several: the meeting channel). No huddle engine: the room is the write.
class QuickMeetingDrive : public ChatPageDrive {
public:
    QuickMeetingDrive(PlazaTestClient& c, QStringList picks) : ChatPageDrive(c), picked(std::move(picks)) {}
    const QStringList picked;
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms"; }
    void prepare() override {
        openGeneral();
        run(model->loadTeam());
        ASSERT_TRUE(plazaWriteWait([&] { return ran() && !model->people().isEmpty(); }));
        model->openMeeting();
        for (const QString& id : picked) model->toggleMeetPick(id);
        QObject::connect(model.get(), &PlazaChatModel::changed, [this] { sawDone(shown()); });
        QObject::connect(model.get(), &PlazaChatModel::sheetsChanged, [this] { sawDone(shown()); });
    }
    // The start button of the open sheet; a closed sheet offers none.
    void press() override {
        if (model->showingMeeting()) run(model->startQuickMeeting());
    }
    bool quiet() override { return ran() && !model->startingMeeting(); }
    // The sheet reads the room list again when a start is held (and the page's Refresh does).
    void reload() override { run(model->refresh()); }
    // Done: the sheet closed on the meeting's room, or says the lost answer made it.
    bool shown() const {
        return model->meetingNote() == PlazaChatModel::meetingMadeMessage() ||
               (!model->showingMeeting() && model->room() && isMeetingRoom(roomsData(client), model->room()->id));
    }
    virtual bool isMeetingRoom(const QJsonObject& data, const QString& id) const = 0;
    bool saysDone() override { return saidDone() || shown(); }
    bool keptTyping() override {
        return model->showingMeeting() && model->meetPick() == QSet<QString>(picked.begin(), picked.end());
    }
    QString name(const QString& id) const {
        for (const PlazaChatPerson& p : model->people())
            if (p.id == id) return p.name;
        return QString();
    }
};

// One person: the direct room with Daniel (u-4), who has none with Maren yet.
class QuickMeetingDirectDrive : public QuickMeetingDrive {
public:
    explicit QuickMeetingDirectDrive(PlazaTestClient& c) : QuickMeetingDrive(c, {QStringLiteral("u-4")}) {}
    static bool isDirect(const QJsonObject& r) {
        const QJsonArray m = r.value("members").toArray();
        return r.value("kind").toString() == QLatin1String("dm") && m.size() == 2 && m.contains(QStringLiteral("u-1")) &&
               m.contains(QStringLiteral("u-4"));
    }
    bool isMeetingRoom(const QJsonObject& data, const QString& id) const override {
        for (const QJsonValue& r : data.value("rooms").toArray())
            if (r.toObject().value("id").toString() == id) return isDirect(r.toObject());
        return false;
    }
    int records() override {
        int n = 0;
        for (const QJsonValue& r : roomsData(client).value("rooms").toArray()) n += isDirect(r.toObject());
        return n;
    }
    // A direct room with Daniel already there.
    void addOlderTwin() override {
        QJsonObject d = roomsData(client);
        QJsonArray rooms = d.value("rooms").toArray();
        rooms.append(QJsonObject{{"id", "dm-older-u-4"}, {"name", "Daniel Okafor"}, {"kind", "dm"}, {"created_by", "u-4"},
                                 {"private", true}, {"archived", false}, {"members", QJsonArray{"u-4", "u-1"}}});
        QJsonObject messages = d.value("messages").toObject();
        messages.insert("dm-older-u-4", QJsonArray());
        d.insert("rooms", rooms);
        d.insert("messages", messages);
        setRoomsData(client, d);
    }
};

// Two people: the private meeting channel named after Maren, Tobias (u-2) and Priya (u-3).
class QuickMeetingChannelDrive : public QuickMeetingDrive {
public:
    explicit QuickMeetingChannelDrive(PlazaTestClient& c)
        : QuickMeetingDrive(c, {QStringLiteral("u-2"), QStringLiteral("u-3")}) {}
    QString channel() const {
        const QString mine = client.api.session() ? client.api.session()->name : QString();
        return ChatRules::meetingChannelName(mine, {name(QStringLiteral("u-2")), name(QStringLiteral("u-3"))});
    }
    bool isMeetingRoom(const QJsonObject& data, const QString& id) const override {
        for (const QJsonValue& r : data.value("rooms").toArray())
            if (r.toObject().value("id").toString() == id) return r.toObject().value("name").toString() == channel();
        return false;
    }
    int records() override { return model->people().isEmpty() ? 0 : channelsNamed(client, channel()); }
    // A private channel of that name that Maren is not in (so her list does not show it).
    void addOlderTwin() override {
        QJsonObject d = roomsData(client);
        // The name is that of the people as the service lists them.
        QString me, a, b;
        for (const QJsonValue& u : client.sandbox->data.value("users").toArray()) {
            const QJsonObject o = u.toObject();
            if (o.value("id") == "u-1") me = o.value("name").toString();
            if (o.value("id") == "u-2") a = o.value("name").toString();
            if (o.value("id") == "u-3") b = o.value("name").toString();
        }
        twinName = ChatRules::meetingChannelName(me, {a, b});
        QJsonArray rooms = d.value("rooms").toArray();
        rooms.append(QJsonObject{{"id", "c-older-meet"}, {"name", twinName}, {"kind", "channel"}, {"created_by", "u-5"},
                                 {"private", true}, {"archived", false}, {"members", QJsonArray{"u-5", "u-6"}}});
        QJsonObject messages = d.value("messages").toObject();
        messages.insert("c-older-meet", QJsonArray());
        d.insert("rooms", rooms);
        d.insert("messages", messages);
        setRoomsData(client, d);
    }
    QString twinName;
};

// The quick meeting of the chat page with Tobias (u-2) and Priya (u-3), whose meeting channel is
// there already, and the huddle engine it starts the call with: the join rings them. No media
// back end (the call is joined muted) and no relay server resolves.
class QuickMeetingRingDrive : public PlazaWriteDriveBase {
public:
    const QString room = QStringLiteral("c-meet");
    const QStringList picked{QStringLiteral("u-2"), QStringLiteral("u-3")};
    explicit QuickMeetingRingDrive(PlazaTestClient& c) : client(c) {
        QSettings().clear();
        signIn(client);
        // The meeting channel (once: a second screen may be built on the same client).
        QJsonObject d = roomsData(client);
        QJsonArray rooms = d.value("rooms").toArray();
        const auto listed = [&](const QJsonValue& r) { return r.toObject().value("id").toString() == room; };
        if (std::none_of(rooms.begin(), rooms.end(), listed))
            rooms.append(QJsonObject{{"id", room},
                                     {"name", ChatRules::meetingChannelName("Maren Halvorn", {"Tobias Lindqvist", "Priya Raman"})},
                                     {"kind", "channel"},
                                     {"created_by", "u-1"},
                                     {"private", true},
                                     {"archived", false},
                                     {"members", QJsonArray{"u-1", "u-2", "u-3"}}});
        QJsonObject messages = d.value("messages").toObject();
        if (!messages.contains(room)) messages.insert(room, QJsonArray());
        d.insert("rooms", rooms);
        d.insert("messages", messages);
        setRoomsData(client, d);
        engine = std::make_unique<NativeHuddle>(client.api, nullptr, [](QObject*) -> HuddleMedia* { return nullptr; });
        engine->setHostResolver([](QString) -> QCoro::Task<QStringList> { co_return QStringList(); });
        PlazaChatModel::Hooks hooks;
        hooks.canMarkRead = [] { return false; };
        model = std::make_unique<PlazaChatModel>(client.api, hooks, engine.get());
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms/c-meet/huddle/join"; }
    void prepare() override {
        run(model->refresh());
        run(model->loadTeam());
        ASSERT_TRUE(plazaWriteWait([&] { return ran() && !model->people().isEmpty() && model->loadedRoom().has_value(); }));
        QObject::connect(engine.get(), &PlazaHuddleEngine::noticeChanged, [this] { sawDone(shown()); });
        QObject::connect(engine.get(), &PlazaHuddleEngine::roomIDChanged, [this] { sawDone(shown()); });
    }
    // Start meeting in the quick-meeting sheet, opened with the same two picked (the sheet
    // closes once the room is found, before the call is joined).
    void press() override {
        if (!model->showingMeeting() && !model->startingMeeting()) {
            model->openMeeting();
            for (const QString& id : picked) model->toggleMeetPick(id);
        }
        run(model->startQuickMeeting());
    }
    bool quiet() override { return ran() && !model->startingMeeting(); }
    // The background loop's read of the huddles (every 8 seconds).
    void reload() override { run(engine->refreshVisible()); }
    QJsonObject huddle() {
        for (const QJsonValue& h : client.sandbox->data.value("huddles").toObject().value("huddles").toArray())
            if (h.toObject().value("room_id").toString() == room) return h.toObject();
        return {};
    }
    // Rings: how often Tobias was rung in that room.
    int records() override {
        int n = 0;
        for (const QJsonValue& v : huddle().value("invited").toArray()) n += v.toString() == QLatin1String("u-2");
        return n;
    }
    // An earlier call in that room that rang the same two; Priya is still in it, Maren is not.
    void addOlderTwin() override {
        QJsonObject d = client.sandbox->data.value("huddles").toObject();
        QJsonArray list = d.value("huddles").toArray();
        list.append(QJsonObject{{"active", true}, {"id", "h-meet"}, {"room_id", room}, {"room_name", "meet"}, {"started_by", "u-3"},
                                {"version", 4}, {"invited", QJsonArray{"u-2", "u-3"}},
                                {"participants", QJsonArray{QJsonObject{{"user_id", "u-3"}, {"name", "Priya Raman"}, {"conn", "c-u-3-9"},
                                                                        {"muted", false}, {"video", false}, {"screen", false}}}}});
        d.insert("huddles", list);
        client.sandbox->data.insert("huddles", d);
    }
    // The call is live, or the engine says the lost answer started it.
    bool shown() const { return engine->notice() == NativeHuddle::ringHappenedText() || engine->roomID() == room; }
    bool saysDone() override { return saidDone() || shown(); }
    bool keptTyping() override { return true; }

    PlazaTestClient& client;
    std::unique_ptr<NativeHuddle> engine;
    std::unique_ptr<PlazaChatModel> model;
};

// The direct room of Maren (u-1) and Daniel (u-4), who have none yet, at the sandbox.
bool isDanielsDirect(const QJsonObject& r) {
    const QJsonArray m = r.value("members").toArray();
    return r.value("kind").toString() == QLatin1String("dm") && m.size() == 2 && m.contains(QStringLiteral("u-1")) &&
           m.contains(QStringLiteral("u-4"));
}
int danielsDirects(PlazaTestClient& client) {
    int n = 0;
    for (const QJsonValue& r : roomsData(client).value("rooms").toArray()) n += isDanielsDirect(r.toObject());
    return n;
}
bool isDanielsDirect(PlazaTestClient& client, const QString& id) {
    for (const QJsonValue& r : roomsData(client).value("rooms").toArray())
        if (r.toObject().value("id").toString() == id) return isDanielsDirect(r.toObject());
    return false;
}
// A direct room with Daniel that was there before.
void addDanielsOlderDirect(PlazaTestClient& client) {
    QJsonObject d = roomsData(client);
    QJsonArray rooms = d.value("rooms").toArray();
    rooms.append(QJsonObject{{"id", "dm-older-u-4"}, {"name", "Daniel Okafor"}, {"kind", "dm"}, {"created_by", "u-1"},
                             {"private", true}, {"archived", false}, {"members", QJsonArray{"u-1", "u-4"}}});
    QJsonObject messages = d.value("messages").toObject();
    messages.insert("dm-older-u-4", QJsonArray());
    d.insert("rooms", rooms);
    d.insert("messages", messages);
    setRoomsData(client, d);
}

// A direct message with Daniel from the chat page's new-room sheet.
class NewRoomDirectDrive : public ChatPageDrive {
public:
    using ChatPageDrive::ChatPageDrive;
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms"; }
    void prepare() override {
        openGeneral();
        run(model->openNewRoom(QStringLiteral("Direct message")));
        ASSERT_TRUE(plazaWriteWait([&] { return ran() && model->showingNewRoom(); }));
        model->setNewRoomPerson(QStringLiteral("u-4"));
        QObject::connect(model.get(), &PlazaChatModel::changed, [this] { sawDone(shown()); });
    }
    // The sheet closed on the direct room it started.
    bool shown() const { return !model->showingNewRoom() && model->room() && isDanielsDirect(client, model->room()->id); }
    void press() override { run(model->createRoom()); }
    bool quiet() override { return ran() && !model->creatingRoom(); }
    void reload() override { run(model->refresh()); }
    int records() override { return danielsDirects(client); }
    void addOlderTwin() override { addDanielsOlderDirect(client); }
    bool saysDone() override { return saidDone() || shown(); }
    bool keptTyping() override { return model->showingNewRoom() && model->newRoomPerson() == QStringLiteral("u-4"); }
};

// Daniel's row in the chat page's team list.
class TeamListDirectDrive : public ChatPageDrive {
public:
    using ChatPageDrive::ChatPageDrive;
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms"; }
    std::optional<PlazaChatPerson> daniel() const {
        for (const PlazaChatPerson& p : model->people())
            if (p.id == QStringLiteral("u-4")) return p;
        return std::nullopt;
    }
    void prepare() override {
        openGeneral();
        run(model->loadTeam());
        ASSERT_TRUE(plazaWriteWait([&] { return ran() && daniel(); }));
        model->setShowingTeam(true);
        QObject::connect(model.get(), &PlazaChatModel::changed, [this] { sawDone(shown()); });
    }
    // The list closed on the direct room, or the page says the lost answer started it.
    bool shown() const {
        return (!model->showingTeam() && model->room() && isDanielsDirect(client, model->room()->id)) ||
               model->error() == ChatWrites::direct(QStringLiteral("u-4"), QStringLiteral("Daniel Okafor"), {}).happened;
    }
    // A row of the open list; a closed list offers none.
    void press() override {
        if (model->showingTeam()) run(model->openDirect(*daniel()));
    }
    bool quiet() override { return ran(); }
    void reload() override { run(model->refresh()); }
    int records() override { return danielsDirects(client); }
    void addOlderTwin() override { addDanielsOlderDirect(client); }
    bool saysDone() override { return saidDone() || shown(); }
    bool keptTyping() override { return true; }
};

// A direct message with Daniel from the workspace's new-conversation sheet.
class NewConversationDirectDrive : public PlazaWriteDriveBase {
public:
    explicit NewConversationDirectDrive(PlazaTestClient& c) : client(c) {
        QSettings().clear();
        signIn(client);
        model = std::make_unique<PlazaNewConversationModel>(PlazaNewConversationModel::Mode::dm, client.api, navigation,
                                                            [] {}, [this] { closed = true; });
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms"; }
    void prepare() override { run(model->loadTeam()); }
    void press() override { run(model->create(QStringLiteral("dm"), QStringLiteral("u-4"))); }
    bool quiet() override { return ran() && !model->busy(); }
    // Opened again, the sheet reads the room list while a direct message is held.
    void reload() override { run(model->loadTeam()); }
    int records() override { return danielsDirects(client); }
    void addOlderTwin() override { addDanielsOlderDirect(client); }
    // The sheet closes and opens the chat on the room started.
    bool saysDone() override { return closed; }
    bool keptTyping() override { return true; }

    PlazaTestClient& client;
    PlazaNavigation navigation;
    bool closed = false;
    std::unique_ptr<PlazaNewConversationModel> model;
};

// The reviewer's section of blocked agent work, signed in as the reviewer: the decision and the
// check written for the blocked request ar3, then Resume.
class ResumeBlockedDrive : public PlazaWriteDriveBase {
public:
    explicit ResumeBlockedDrive(PlazaTestClient& c) : client(c) {
        signIn(client);
        useManualClock(client);
        model = std::make_unique<PlazaBlockedWorkModel>(client.api, [] { return true; });
    }
    const QString id = QStringLiteral("ar3");
    const QString decision = QStringLiteral("Approved: pay it from the operating account.");
    const QString check = QStringLiteral("The invoice is not paid yet; nothing else went out.");
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/agent-requests/ar3/resume"; }
    bool listed() const {
        for (const PlazaBlockedAgentRequest& r : model->blocked())
            if (r.id == id) return true;
        return false;
    }
    void prepare() override {
        model->setActive(true);
        reload();
        ASSERT_TRUE(plazaWriteWait([&] { return ran() && PlazaAgentFeeds::of(client.api).blocked().value().has_value(); }));
        // A request the service already resumed (a closed screen's resume went through) is no
        // longer listed: nothing to write for it.
        if (records() > 0 && !listed()) return;
        ASSERT_TRUE(listed());
        model->setDecision(id, decision);
        model->setCheck(id, check);
        // Resumed, the request leaves the section with what was written for it.
        QObject::connect(model.get(), &PlazaBlockedWorkModel::changed, [this] { sawDone(!listed() && model->decision(id).isEmpty()); });
    }
    void press() override { run(model->resume(id)); }
    bool quiet() override { return ran() && model->resuming().isEmpty(); }
    // The section's next read of the list (every 10 seconds).
    void reload() override {
        run([](PlazaBlockedFeed* feed) -> QCoro::Task<void> { co_await feed->readNow(); }(&PlazaAgentFeeds::of(client.api).blocked()));
    }
    QJsonObject agent() { return client.sandbox->data.value("agent").toObject(); }
    // Resumes the service did: the request queued again for the agent.
    int records() override {
        int n = 0;
        for (const QJsonValue& r : agent().value("requests").toArray())
            n += r.toObject().value("id").toString() == id && r.toObject().value("status").toString() == QLatin1String("queued");
        return n;
    }
    // Another blocked request with the same work, asked earlier.
    void addOlderTwin() override {
        QJsonObject a = agent();
        QJsonArray blocked = a.value("blocked").toArray();
        blocked.append(QJsonObject{{"id", "ar3-older"}, {"content", "Pay the Fjordline invoice from the operating account"},
                                   {"origin", "desktop"}, {"page", "Books"}, {"created_at", "2026-12-12T09:00:00Z"},
                                   {"attempt", 1}, {"requester", "Tobias Lindqvist"}});
        a.insert("blocked", blocked);
        client.sandbox->data.insert("agent", a);
    }
    bool saysDone() override { return saidDone() || (!listed() && model->decision(id).isEmpty()); }
    bool keptTyping() override { return model->decision(id) == decision && model->check(id) == check; }

    PlazaTestClient& client;
    std::unique_ptr<PlazaBlockedWorkModel> model;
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
        signIn(client);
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
        signIn(client);
        useManualClock(client);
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
    PlazaNavigation navigation;
    std::unique_ptr<Model> model;
};

// ---- the calls page: the team call of the call book

// Maren's call book in team mode, and the video button of Daniel's row (u-4, who shares no direct
// room with her yet): a meeting, opened in the (fake) browser, then the direct room with him and
// the link's message there. The meeting is asked for under a fixed key, so an older twin of the
// link can be made. Once the book says the link reached Daniel the call is made: a press after
// that is another call, not this write again.
class TeamCallDrive : public PlazaWriteDriveBase {
public:
    static constexpr const char* kMeetingKey = "team-call-u-4";
    static constexpr const char* kLink = "https://meet.google.com/abc-defg-hij";
    explicit TeamCallDrive(PlazaTestClient& c) : client(c) {
        signIn(client);
        PlazaCallModes::store(PlazaCallMode::team);
        model = std::make_unique<PlazaCallBookModel>(client.api, [] {}, PlazaCallBookModel::OpenRecord{},
                                                     NativeCallsLinks(&urls, &apps));
        model->setMeetingKeys([] { return QString::fromLatin1(kMeetingKey); });
    }
    std::optional<PlazaCallBookEntry> daniel() const {
        for (const PlazaCallBookEntry& e : model->book(PlazaCallMode::team))
            if (e.id == QStringLiteral("u-4")) return e;
        return std::nullopt;
    }
    void prepare() override {
        model->load(false);
        ASSERT_TRUE(plazaWriteWait([&] { return quiet() && daniel(); })) << "Daniel is not in the team book";
        QObject::connect(model.get(), &PlazaCallBookModel::changed, [this] { sawDone(shown()); });
    }
    // The link is in the DM, or (the room's own write) the book says the lost answer made the room.
    virtual bool shown() const { return model->notice().startsWith(QStringLiteral("Google Meet open.")); }
    void press() override {
        if (!saidDone() && !shown()) model->video(*daniel());
    }
    bool quiet() override { return ran() && !model->joining() && !model->checking() && !model->loading(); }
    // "Try again" on the book (each arrival does the same): the team book and the held calls' reads.
    void reload() override { model->load(true); }
    bool saysDone() override { return saidDone() || shown(); }
    bool keptTyping() override { return true; }
    // The direct rooms of Maren and Daniel at the sandbox, oldest first.
    QStringList directs() const {
        QStringList ids;
        for (const QJsonValue& r : roomsData(client).value("rooms").toArray())
            if (isDanielsDirect(r.toObject())) ids << r.toObject().value("id").toString();
        return ids;
    }
    // The links Maren posted in them.
    int links() const {
        int n = 0;
        const QJsonObject messages = roomsData(client).value("messages").toObject();
        for (const QString& room : directs())
            for (const QJsonValue& m : messages.value(room).toArray())
                n += m.toObject().value("user_id").toString() == QLatin1String("u-1") &&
                     m.toObject().value("body").toString().startsWith(QString::fromUtf8("\xF0\x9F\x93\xB9 Join me on Google Meet: "));
        return n;
    }

    PlazaTestClient& client;
    FakeUrlOpener urls;
    FakeAppOpener apps;
    std::unique_ptr<PlazaCallBookModel> model;
};

// The direct room with Daniel that the call's link goes to.
class TeamCallRoomDrive : public TeamCallDrive {
public:
    using TeamCallDrive::TeamCallDrive;
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/rooms"; }
    // The room's request, not the link's message (whose path starts the same).
    QByteArray bodyMarks() const override { return "\"user_id\":\"u-4\""; }
    bool shown() const override {
        return TeamCallDrive::shown() || model->error().startsWith(PlazaCallBookModel::roomFoundText(QStringLiteral("Daniel"), QString()));
    }
    int records() override { return danielsDirects(client); }
    void addOlderTwin() override { addDanielsOlderDirect(client); }
};

// The link's message in the direct room with Daniel.
class TeamCallLinkDrive : public TeamCallDrive {
public:
    using TeamCallDrive::TeamCallDrive;
    QByteArray method() const override { return "POST"; }
    // The room the service gives for the two: the one there, else the one it makes.
    QByteArray path() const override {
        const QStringList rooms = directs();
        return "/api/rooms/" + (rooms.isEmpty() ? QByteArray("dm-u-1-u-4") : rooms.first().toUtf8()) + "/messages";
    }
    int records() override { return links(); }
    // The same meeting's link, posted by Maren in an older direct room with Daniel.
    void addOlderTwin() override {
        QJsonObject calendar = client.sandbox->data.value("calendar").toObject();
        QJsonObject made = calendar.value("createdByKey").toObject();
        made.insert(kMeetingKey, QJsonObject{{"id", "e-team-call"}, {"calendarId", "primary"}, {"source", "google"},
                                             {"title", "Call with Daniel Okafor"}, {"startMs", 0}, {"endMs", 1800000},
                                             {"allDay", false}, {"location", ""}, {"description", "Team call from Quill Plaza."},
                                             {"readOnly", false}, {"conferenceUrl", kLink}});
        calendar.insert("createdByKey", made);
        client.sandbox->data.insert("calendar", calendar);
        addDanielsOlderDirect(client);
        QJsonObject d = roomsData(client);
        QJsonObject messages = d.value("messages").toObject();
        messages.insert("dm-older-u-4", QJsonArray{QJsonObject{
                                            {"id", "dm-older-link"}, {"user_id", "u-1"}, {"author", "Maren Halvorn"},
                                            {"body", QString::fromUtf8("\xF0\x9F\x93\xB9 Join me on Google Meet: ") + kLink},
                                            {"created_at", "2026-12-12T09:00:00Z"}, {"seq", 1}, {"reply_count", 0},
                                            {"attachments", QJsonArray()}, {"version", 1}}});
        d.insert("messages", messages);
        setRoomsData(client, d);
    }
};

const PlazaWriteRows rows{
    // ---- team chat
    PlazaWriteRow::held("send", "PlazaChatModel", "composer message", plazaDrive<ComposerSendDrive>()),
    PlazaWriteRow::held("send", "PlazaChatModel", "GIF picker", plazaDrive<GifSendDrive>()),
    PlazaWriteRow::held("send", "PlazaChatModel", "thread reply", plazaDrive<ThreadReplyDrive>()),
    PlazaWriteRow::held("createDirectRoom", "PlazaChatModel", "quick meeting with one person",
                        plazaDrive<QuickMeetingDirectDrive>()),
    PlazaWriteRow::held("createChannel", "PlazaChatModel", "quick meeting channel", plazaDrive<QuickMeetingChannelDrive>()),
    PlazaWriteRow::held("createChannel", "PlazaChatModel", "new room sheet", plazaDrive<NewRoomSheetDrive>()),
    PlazaWriteRow::held("createChannel", "PlazaNewConversationModel", "new conversation sheet",
                        plazaDrive<NewConversationSheetDrive>()),

    // ---- the agent
    PlazaWriteRow::held("askAgent", "PlazaQuillPanelModel", "side panel", plazaDrive<AgentAskDrive<PlazaQuillPanelModel>>()),
    PlazaWriteRow::held("askAgent", "PlazaAgentPageModel", "agent page", plazaDrive<AgentAskDrive<PlazaAgentPageModel>>()),
    PlazaWriteRow::held("resumeAgentRequest", "PlazaBlockedWorkModel", "blocked work review", plazaDrive<ResumeBlockedDrive>()),
    PlazaWriteRow::harmless("renameAgentRequest", "it sets the request's title"),
    PlazaWriteRow::harmless("removeAgentRequest", "a removed request is gone: removing it again finds nothing"),

    // ---- team chat, the rest
    PlazaWriteRow::held("createDirectRoom", "PlazaChatModel", "new room sheet direct message", plazaDrive<NewRoomDirectDrive>()),
    PlazaWriteRow::held("createDirectRoom", "PlazaChatModel", "team list", plazaDrive<TeamListDirectDrive>()),
    PlazaWriteRow::held("createDirectRoom", "PlazaNewConversationModel", "new conversation sheet direct message",
                        plazaDrive<NewConversationDirectDrive>()),
    PlazaWriteRow::harmless("editMessage", "it carries the message's version: a repeat after it landed is refused"),
    PlazaWriteRow::harmless("deleteMessage", "it carries the message's version: a repeat after it landed is refused"),
    PlazaWriteRow::harmless("reactToMessage", "it sets the user's reaction on or off; sent again it sets the same"),
    PlazaWriteRow::harmless("saveMessage", "it sets the message saved or not saved for the user"),
    PlazaWriteRow::harmless("markRead", "it marks the room read up to a sequence number"),
    PlazaWriteRow::harmless("saveRoomSettings", "it sets the room's name, privacy, archive state and members as sent"),

    // ---- huddles
    PlazaWriteRow::held("joinHuddle", "NativeHuddle", "quick meeting ring", plazaDrive<QuickMeetingRingDrive>()),
    PlazaWriteRow::harmless("joinHuddle",
                            "without an invite (the room header, the overlay, the video call): a person is in a huddle "
                            "with one session, and a join from elsewhere moves the call there (\"This call ended or "
                            "moved to another device.\"), so a repeat replaces the session the lost answer opened"),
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
    PlazaWriteRow::harmless("saveCallCell",
                            "it sets the user's calling line whole: a repeat sets the same, and the phone pane holds "
                            "nothing after an unclear answer"),
    PlazaWriteRow::harmless("createCalendarEvent",
                            "PlazaCallBookModel (team call): asked again under the same idempotency key until its link "
                            "is posted, which the service recognises as a repeated request; where the key is not known "
                            "(a book opened afresh) a press makes another event, as every press after a failure does, "
                            "in the user's own calendar with no one invited and no updates sent"),
    PlazaWriteRow::held("createDirectRoom", "PlazaCallBookModel", "team call room", plazaDrive<TeamCallRoomDrive>()),
    PlazaWriteRow::held("send", "PlazaCallBookModel", "team call link", plazaDrive<TeamCallLinkDrive>()),

    // ---- appearance, the session and sign-in
    PlazaWriteRow::harmless("setAccent", "it sets the account's accent colour"),
    PlazaWriteRow::harmless("setAppearance", "it sets the account's background"),
    PlazaWriteRow::harmless("setTextSize", "it sets the account's text size"),
    PlazaWriteRow::harmless("brevaneHandoffCode",
                            "it asks for a one-time code to open Brevane; a second code leaves the first unused"),
    PlazaWriteRow::harmless("NativeAuth::exchangeCode", "the sign-in code is exchanged once: the service refuses it a second time"),
    PlazaWriteRow::harmless("NativeAuth::handleCallback",
                            "it exchanges the code a callback brought (NativeAuth::exchangeCode), which the service takes once"),
    PlazaWriteRow::harmless("startGoogleConnection",
                            "it asks for the address that starts a Google connection; nothing connects until the user "
                            "finishes in the browser"),
    PlazaWriteRow::harmless("PlazaAPI::logout", "it ends the session; ending it again changes nothing"),
};

}  // namespace
}  // namespace every_write_chatmisc
