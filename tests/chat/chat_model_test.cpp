// The chat page's model against the sandbox service over the loopback server: room choice,
// paging and read marks, send retries, search, threads, permissions and room creation.
#include "chat/chat_model.h"
#include "chat/chat_writes.h"
#include "records/service_time.h"
#include "chat/chat_new_conversation.h"
#include "chat/chat_time.h"
#include "api/rooms.h"
#include "screenkit/navigation.h"

#include "support/private_preferences.h"
#include "support/test_api.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The variable exists for its initializer: the environment is registered while the program's
// globals are set up, which is before the tests run, as GoogleTest requires. GoogleTest takes
// ownership of the pointer and deletes it, so nothing here may free it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PlazaPrivatePreferences);

// Runs the event loop until the condition holds or the time is up, and gives false on a timeout.
// The condition is called again and again, so it must be cheap and free of side effects. Where
// later lines depend on the result, wrap the call in ASSERT_TRUE so the test stops there instead
// of reading state that never came.
bool waitFor(const std::function<bool()>& f, int ms = 8000) { return QTest::qWaitFor(f, ms); }

// One signed-in client with one chat model on it, built anew for each test or loop pass. The model
// is declared last, so it is destroyed before the client whose API it uses. The hooks hold `this`,
// so a Page has to stay where it was constructed.
struct Page {
    PlazaTestClient client;
    // Read by the canMarkRead hook at each call, so a test can change it after the model is built
    // and the next load sees the new value.
    bool markRead = true;
    int signedOut = 0;
    std::unique_ptr<PlazaChatModel> model;

    // Signs in as u-1 and builds the model, but loads nothing: the caller runs refresh() itself.
    // That leaves a gap in which a test can store a setting or change markRead before the first
    // load.
    explicit Page(int generate = 0) {
        // Settings outlive a Page, and the model stores the last room in them. Without this the
        // room left by one test would decide which room the next one opens. A test that wants a
        // stored room must therefore write it after constructing its Page.
        QSettings().clear();
        client.signInSandbox(QStringLiteral("u-1"));
        client.sandbox->generateRows = generate;
        PlazaChatModel::Hooks hooks;
        hooks.signedOut = [this] { ++signedOut; };
        hooks.canMarkRead = [this] { return markRead; };
        model = std::make_unique<PlazaChatModel>(client.api, hooks);
        // The log starts empty here, so the counts in the tests leave out the requests of signing
        // in.
        client.server.clearRequests();
    }
    // Runs the refresh to its end. The messages of the chosen room are a separate matter: tests
    // that need them wait for loadedRoom() afterwards.
    void refresh() { runTask(model->refresh()); }
    // Requests whose target starts with `prefix` (method too when given).
    QList<PlazaHttpRequest> sent(const QByteArray& method, const QByteArray& prefix) const {
        // A request counts when its method is equal and its target begins with the prefix, in the
        // order the server logged them. The prefix match is broad: "/api/rooms" also takes in
        // "/api/rooms/general/read" and "/api/rooms?search=x". Tests that count room creation
        // either clear the log beforehand or compare the whole target as well.
        QList<PlazaHttpRequest> out;
        for (const PlazaHttpRequest& r : client.server.requests())
            if (r.method == method && r.target.startsWith(prefix)) out << r;
        return out;
    }
    // Selecting a room and having its messages are two states: selectedRoom() names the choice,
    // loadedRoom() the room whose messages are shown. This waits for the second and gives false if
    // it does not come within the default wait.
    bool open(const QString& room) {
        model->setSelectedRoom(room);
        return waitFor([&] { return model->loadedRoom() == room; });
    }
    // The pointer leads into the model's own list, and a reload may replace that list. Copy the
    // message, or look it up again by id, before running anything that reloads. Null means that no
    // message with this id is shown.
    const PlazaMessage* find(const QString& id) const {
        for (const PlazaMessage& m : model->messages())
            if (m.id == id) return &m;
        return nullptr;
    }
};

// A page of one message that the sandbox would not send by itself. Tests use it as the answer that
// comes too late: finding the id "late", or the body given here, in the model afterwards means a
// stale answer got through. A test that needs a single message as a reply takes it out of the
// "messages" array.
QJsonObject pageReply(const QString& body) {
    return QJsonObject{{"messages", QJsonArray{QJsonObject{{"id", "late"}, {"user_id", "u-2"}, {"author", "Tobias"},
                                                           {"body", body}, {"created_at", "2026-01-01T10:00:00Z"},
                                                           {"seq", 999}, {"reply_count", 0}, {"attachments", QJsonArray()}}}},
                       {"last_seq", 999}, {"has_more", false}};
}

}  // namespace

TEST(ChatModel, RefreshOpensTheRememberedListedRoomOrTheFirstListed) {
    // Each row gives the room id stored before the refresh and the room that must open. With
    // nothing stored, general opens; "design-crit" opens itself; "launch-2025" and "gone" are
    // stored too, yet both fall back to general.
    struct Case {
        const char* stored;
        const char* opens;
    } cases[] = {{nullptr, "general"}, {"design-crit", "design-crit"}, {"launch-2025", "general"}, {"gone", "general"}};
    for (const Case& c : cases) {
        Page p;
        // Written between the constructor, which clears the settings, and the refresh, which reads
        // them. The key carries the user id, so each account on a machine remembers its own room.
        if (c.stored) QSettings().setValue(QStringLiteral("plaza.lastRoom.u-1"), QString::fromLatin1(c.stored));
        p.refresh();
        EXPECT_EQ(p.model->selectedRoom(), QString::fromLatin1(c.opens)) << (c.stored ? c.stored : "none");
        EXPECT_FALSE(p.model->loading());
        ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QString::fromLatin1(c.opens); }));
        // Opening a room writes it back as the remembered one. In the "gone" case the stored value
        // has to change to general, so the next start no longer looks for a room that cannot be
        // opened.
        EXPECT_EQ(QSettings().value(QStringLiteral("plaza.lastRoom.u-1")).toString(), QString::fromLatin1(c.opens));
        EXPECT_FALSE(p.model->people().isEmpty());
    }
}

TEST(ChatModel, FirstLoadPlacesTheNewDividerOnceAndMarksReadOnlyWhenAllowed) {
    for (const bool allowed : {true, false}) {
        Page p;
        p.markRead = allowed;
        p.refresh();
        ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
        // general has 2 unread: the divider sits on the second newest top-level message.
        const QList<PlazaMessage>& ms = p.model->messages();
        // The index below is size minus two, so a shorter list must stop the test here rather than
        // read out of range.
        ASSERT_GE(ms.size(), 2);
        ASSERT_TRUE(p.model->newFromSeq());
        // The divider is held as the sequence number of the first new message. With 2 unread and,
        // say, 10 messages shown, the new ones are at indexes 8 and 9, so the divider carries the
        // number of index 8.
        EXPECT_EQ(*p.model->newFromSeq(), ms.at(ms.size() - 2).seq);
        for (const PlazaMessage& m : ms) EXPECT_FALSE(m.parent_id) << "thread replies stay out of the timeline";
        EXPECT_EQ(p.sent("POST", "/api/rooms/general/read").size(), allowed ? 1 : 0);
        // Another refresh leaves the divider where it was.
        const auto divider = p.model->newFromSeq();
        // On the pass that marks the room read, nothing is unread by now. A refresh that worked
        // the divider out again from the unread count would lose it under the reader's eyes, so
        // the value from the first load has to stay.
        p.refresh();
        EXPECT_EQ(p.model->newFromSeq(), divider);
        // The window comes to the front: the next load marks the room.
        QTest::qWait(50);
        // Counted after a short pause, so that a read mark still on its way from the last refresh
        // belongs to the starting count and not to the increase checked below.
        const qsizetype before = p.sent("POST", "/api/rooms/general/read").size();
        EXPECT_EQ(before, allowed ? before : 0) << "an inactive window marks nothing";
        p.markRead = true;
        p.refresh();
        // The mark may reach the server after the refresh has ended, so the count is waited for.
        // It must be exactly one more than before: one load, one mark.
        EXPECT_TRUE(waitFor([&] { return p.sent("POST", "/api/rooms/general/read").size() == before + 1; }));
    }
}

TEST(ChatModel, EnablingNotificationsClearsTheErrorOrSaysTheyWereRefused) {
    for (const bool allowed : {true, false}) {
        Page p;
        int asked = 0;
        // A model of its own with just the alert hook set, on the page's client. The hook stands
        // in for the system's permission question, and its answer is the only difference between
        // the two passes.
        PlazaChatModel::Hooks hooks;
        hooks.allowAlerts = [&] {
            ++asked;
            return allowed;
        };
        PlazaChatModel model(p.client.api, hooks);
        // An error is set first so that the allowed pass shows it being cleared; the refused pass
        // shows it being replaced by the refusal text.
        model.setError(QStringLiteral("Earlier failure"));
        model.enableNotifications();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(model.error(), allowed ? QString() : PlazaChatModel::alertsRefusedMessage());
    }
}

TEST(ChatModel, AnswerForARoomNoLongerOpenIsDropped) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    PlazaHttpResponse slow = PlazaHttpResponse::json(pageReply(QStringLiteral("stale")));
    slow.delayMs = 300;
    // The delayed page is queued for the next request. The two selections that follow run without
    // the event loop in between, so design-crit has already been left when any answer can be
    // handled.
    p.client.server.pushFault(slow);
    p.model->setSelectedRoom(QStringLiteral("design-crit"));
    p.model->setSelectedRoom(QStringLiteral("sales-floor"));
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("sales-floor"); }));
    // Waits past the 300 ms delay, so the late answer has had time to come in. Checked earlier,
    // the expectations would hold simply because nothing had arrived yet.
    QTest::qWait(400);
    EXPECT_EQ(p.model->selectedRoom(), QStringLiteral("sales-floor"));
    EXPECT_EQ(p.find(QStringLiteral("late")), nullptr);
    EXPECT_EQ(p.model->loadedRoom(), QStringLiteral("sales-floor"));
}

TEST(ChatModel, OlderPagesPrependOnceAndSurviveRefresh) {
    Page p(120);
    p.refresh();
    ASSERT_TRUE(p.open(QStringLiteral("general-bench")));
    ASSERT_EQ(p.model->messages().size(), 50);
    EXPECT_TRUE(p.model->hasOlder());
    // The sequence number of the oldest message shown is the cursor for the next older page, which
    // the request target below must carry.
    const qint64 oldest = p.model->messages().first().seq;
    p.client.server.clearRequests();
    // QCoro tasks start running when called, so the first call has marked the page as loading
    // before the second begins. The second must then send nothing: two requests with the same
    // cursor would bring the same 50 messages twice.
    QCoro::Task<void> a = p.model->loadOlderMessages();
    QCoro::Task<void> b = p.model->loadOlderMessages();
    ASSERT_TRUE(waitFor([&] { return !p.model->loadingOlder(); }));
    const auto older = p.sent("GET", "/api/rooms/general-bench/messages?before=");
    ASSERT_EQ(older.size(), 1);
    EXPECT_EQ(older.first().target, "/api/rooms/general-bench/messages?before=" + QByteArray::number(oldest));
    // 50 from the first load and 50 from one older page. Had both calls loaded a page, the count
    // or the number of requests would show it.
    EXPECT_EQ(p.model->messages().size(), 100);
    runTask(p.model->loadMessages());
    EXPECT_EQ(p.model->messages().size(), 100) << "the refresh merges the newest page and keeps older ones";
    // Switching rooms while an older page loads drops it.
    PlazaHttpResponse slow = PlazaHttpResponse::json(pageReply(QStringLiteral("older")));
    slow.delayMs = 300;
    p.client.server.pushFault(slow);
    // The task is kept in a variable while the room changes, so the older page is still being
    // waited for when its room is left. loadingOlder() must fall back to false all the same, or
    // the room now shown could load no older messages.
    QCoro::Task<void> c = p.model->loadOlderMessages();
    p.model->setSelectedRoom(QStringLiteral("general"));
    ASSERT_TRUE(waitFor([&] { return !p.model->loadingOlder(); }));
    EXPECT_EQ(p.find(QStringLiteral("late")), nullptr);
}

TEST(ChatModel, SendReusesTheNonceOnlyForTheSameContentAfterADroppedConnection) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    // The nonce of each send attempt so far, in order. Failed attempts are in the server's log
    // too, which is what lets the first try and its retry be compared.
    auto nonces = [&] {
        QStringList out;
        for (const PlazaHttpRequest& r : p.sent("POST", "/api/rooms/general/messages")) out << r.json().value("nonce").toString();
        return out;
    };
    p.model->setDraft(QStringLiteral("  hello team \n"));
    PlazaHttpResponse dropped;
    // The client gets no answer at all, so it cannot know whether the message was posted. That is
    // the case the nonce exists for: sent again with the same one, the message can be recognised
    // as the same.
    dropped.dropConnection = true;
    p.client.server.pushFault(dropped);
    runTask(p.model->send());
    EXPECT_FALSE(p.model->error().isEmpty());
    EXPECT_EQ(p.model->draft(), QStringLiteral("  hello team \n")) << "nothing is lost";
    runTask(p.model->send());  // same content: same nonce
    ASSERT_EQ(nonces().size(), 2);
    EXPECT_EQ(nonces()[0], nonces()[1]);
    // The nonce is a UUID in its usual text form, in upper case and without braces: 32 hexadecimal
    // digits and 4 hyphens make 36 characters.
    EXPECT_EQ(nonces()[0], nonces()[0].toUpper());
    EXPECT_EQ(nonces()[0].size(), 36);
    EXPECT_TRUE(p.model->draft().isEmpty());
    EXPECT_TRUE(p.model->retryNonce().isEmpty());
    EXPECT_EQ(p.sent("POST", "/api/rooms/general/messages").last().json().value("body").toString(), QStringLiteral("hello team"));
    // The service kept one message for the two attempts.
    int posted = 0;
    // The comparison adds 0 or 1, so this counts the messages with that text. The body is stored
    // trimmed, while the draft kept its spaces and line break until the send succeeded.
    for (const PlazaMessage& m : p.model->messages()) posted += m.body == QStringLiteral("hello team");
    EXPECT_EQ(posted, 1);
    // The same text again is a new message; an edited retry is too.
    p.model->setDraft(QStringLiteral("hello team"));
    runTask(p.model->send());
    p.client.server.pushFault(PlazaHttpResponse::error(500, QStringLiteral("Busy.")));
    p.model->setDraft(QStringLiteral("hello again"));
    runTask(p.model->send());
    EXPECT_EQ(p.model->error(), QStringLiteral("Busy."));
    p.model->setDraft(QStringLiteral("hello again!"));
    runTask(p.model->send());
    const QStringList all = nonces();
    // The five attempts by index: 0 and 1 are the dropped send and its retry, 2 is the same text
    // sent anew, 3 is "hello again" answered with a 500, and 4 is the edited text. A success (1 to
    // 2) and a change of content (3 to 4) must each bring a new nonce.
    ASSERT_EQ(all.size(), 5);
    EXPECT_NE(all[2], all[1]);
    EXPECT_NE(all[4], all[3]);
}

TEST(ChatModel, SendKeepsTextTypedMeanwhileAndIgnoresEmptyAndGifCommands) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    p.model->setDraft(QStringLiteral("first"));
    // Posting a message is answered with the message itself, not with a page, so the one message
    // is taken out of the canned page.
    PlazaHttpResponse slow = PlazaHttpResponse::json(pageReply(QStringLiteral("first")).value("messages").toArray().first());
    slow.delayMs = 200;
    p.client.server.pushFault(slow);
    // The send takes the draft "first" and marks itself as in flight before it returns to the
    // test. The second call finds it in flight and does nothing, and the text typed next is no
    // longer what was sent.
    QCoro::Task<void> sending = p.model->send();
    QCoro::Task<void> again = p.model->send();  // a second Return while in flight
    p.model->setDraft(QStringLiteral("first and more"));
    ASSERT_TRUE(waitFor([&] { return !p.model->sending(); }));
    // Success clears the draft only when it still holds what was sent. Clearing it regardless
    // would throw away the words typed while waiting.
    EXPECT_EQ(p.model->draft(), QStringLiteral("first and more"));
    EXPECT_EQ(p.sent("POST", "/api/rooms/general/messages").size(), 1);
    p.client.server.clearRequests();
    // Three drafts that must not be posted as messages: one that is empty once trimmed, the GIF
    // command with a search word, and the bare command.
    for (const char* text : {" \n ", "/gif cats", "/gif"}) {
        p.model->setDraft(QString::fromLatin1(text));
        runTask(p.model->send());
    }
    EXPECT_TRUE(p.sent("POST", "/api/rooms/general/messages").isEmpty());
    // gifQuery() is an optional, and its two empty states differ: no value means the picker is
    // closed, an empty string means it is open without a search word. This comparison holds only
    // for the second.
    EXPECT_EQ(p.model->gifQuery(), QString()) << "the bare command opens the picker with no words";
}

TEST(ChatModel, SearchWaitsForTwoGraphemesEncodesAndDropsStaleAnswers) {
    Page p;
    p.refresh();
    p.client.server.clearRequests();
    auto searches = [&] { return p.sent("GET", "/api/rooms?search="); };
    // One letter, and one letter between spaces: both are a single grapheme once trimmed, so
    // neither is enough to search for. The wait below gives a search that was wrongly scheduled
    // the time to show up in the log.
    p.model->setSearch(QStringLiteral("s"));
    p.model->setSearch(QStringLiteral(" s "));
    QTest::qWait(400);
    EXPECT_TRUE(searches().isEmpty());
    p.model->setSearch(QStringLiteral("a&b+c/d"));
    ASSERT_TRUE(waitFor([&] { return searches().size() == 1; }));
    // The text is percent-encoded as a query value: "&" becomes %26, "+" becomes %2B and "/"
    // becomes %2F. Sent as it is, "&" would end the value after "a", and "+" is commonly read as a
    // space.
    EXPECT_EQ(searches().first().target, "/api/rooms?search=a%26b%2Bc%2Fd");
    // An answer for a text the user has since changed is dropped.
    p.client.server.clearRequests();
    PlazaHttpResponse slow = PlazaHttpResponse::json(QJsonObject{
        {"results", QJsonArray{QJsonObject{{"id", "x"}, {"room_id", "general"}, {"body", "stale"}, {"author", "A"},
                                           {"room_name", "general"}, {"created_at", "2026-01-01T10:00:00Z"}}}}});
    slow.delayMs = 400;
    p.client.server.pushFault(slow);
    p.model->setSearch(QStringLiteral("stand"));
    // The first search must have reached the server before the text changes. Otherwise "standup"
    // could simply replace "stand" before anything was sent, and no stale answer would exist.
    ASSERT_TRUE(waitFor([&] { return searches().size() == 1; }));
    p.model->setSearch(QStringLiteral("standup"));
    ASSERT_TRUE(waitFor([&] { return searches().size() == 2 && !p.model->searching(); }));
    QTest::qWait(300);
    // Without a hit the loop below would pass without checking anything.
    ASSERT_FALSE(p.model->searchHits().isEmpty());
    for (const PlazaMessageSearchHit& h : p.model->searchHits()) EXPECT_NE(h.body, QStringLiteral("stale"));
}

TEST(ChatModel, ThreadRepliesForAThreadNoLongerOpenAreDropped) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    const PlazaMessage* root = p.find(QStringLiteral("general-m1"));
    ASSERT_NE(root, nullptr);
    // A copy, since openThread() and the reloads that follow may replace the list the pointer
    // leads into. It is used again further down to reopen the same thread.
    const PlazaMessage first = *root;
    PlazaHttpResponse slow = PlazaHttpResponse::json(pageReply(QStringLiteral("late reply")));
    slow.delayMs = 300;
    p.client.server.pushFault(slow);
    // The first thread's replies are still on their way when the second thread opens. The task is
    // kept in a variable so that it runs on and its late answer really is handled.
    QCoro::Task<void> a = p.model->openThread(first);
    PlazaMessage other = p.model->messages().last();
    const QString nonce = p.model->threadNonce();
    runTask(p.model->openThread(other));
    // Each opening of a thread takes a new nonce, so a reply written in one thread cannot be taken
    // for a repeat of one from another.
    EXPECT_NE(p.model->threadNonce(), nonce);
    QTest::qWait(450);
    EXPECT_EQ(p.model->selectedThread()->id, other.id);
    for (const PlazaMessage& r : p.model->threadReplies()) EXPECT_NE(r.body, QStringLiteral("late reply"));
    EXPECT_FALSE(p.model->threadLoading());
    // A reply from the sheet posts with the thread's nonce and reloads its replies.
    runTask(p.model->openThread(first));
    const qsizetype before = p.model->threadReplies().size();
    // Read before sending, because a successful reply replaces it. The reply must go out with this
    // value, and a different one must be in place afterwards; kept, it would make the next reply
    // look like a repeat of this one.
    const QString threadNonce = p.model->threadNonce();
    p.model->setThreadDraft(QStringLiteral("  on it  "));
    runTask(p.model->sendThreadReply());
    const auto posts = p.sent("POST", "/api/rooms/general/messages");
    ASSERT_FALSE(posts.isEmpty());
    EXPECT_EQ(posts.last().json().value("parent_id").toString(), QStringLiteral("general-m1"));
    EXPECT_EQ(posts.last().json().value("nonce").toString(), threadNonce);
    EXPECT_EQ(posts.last().json().value("body").toString(), QStringLiteral("on it"));
    EXPECT_EQ(p.model->threadReplies().size(), before + 1);
    EXPECT_NE(p.model->threadNonce(), threadNonce);
}

// A thread reply whose answer was lost, then corrected and sent again, reaches the thread: the
// corrected text goes out with a nonce of its own, the same text again with the same nonce.
TEST(ChatModel, ACorrectedThreadReplyAfterALostAnswerIsNotDroppedAsADuplicate) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    const PlazaMessage* root = p.find(QStringLiteral("general-m1"));
    ASSERT_NE(root, nullptr);
    runTask(p.model->openThread(*root));
    // The service stores the misspelt reply, but the client never hears of it. Sending the
    // corrected text under the same nonce would then count as a repeat, and the correction would
    // never appear.
    p.client.server.loseReplies("POST", "/api/rooms/general/messages", PlazaLostReply::drop);
    p.model->setThreadDraft(QStringLiteral("on it tomorow"));
    runTask(p.model->sendThreadReply());
    p.model->setThreadDraft(QStringLiteral("on it tomorrow"));
    runTask(p.model->sendThreadReply());
    const auto posts = p.sent("POST", "/api/rooms/general/messages");
    ASSERT_GE(posts.size(), 2);
    // The last two posts are compared, whatever came before them, since the number of attempts is
    // only given a lower bound above.
    EXPECT_NE(posts[posts.size() - 2].json().value("nonce"), posts.last().json().value("nonce"));
    bool corrected = false;
    for (const PlazaMessage& r : p.model->threadReplies()) corrected = corrected || r.body == QStringLiteral("on it tomorrow");
    EXPECT_TRUE(corrected) << "the corrected reply reached the thread";
    EXPECT_TRUE(p.model->threadDraft().isEmpty());
}

// Text typed in the thread while a reply goes out is not the reply: it stays in the field.
TEST(ChatModel, ThreadReplyClearsOnlyWhatItSent) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    const PlazaMessage* root = p.find(QStringLiteral("general-m1"));
    ASSERT_NE(root, nullptr);
    runTask(p.model->openThread(*root));
    p.client.server.delayReplies("POST", "/api/rooms/general/messages", 400);
    p.model->setThreadDraft(QStringLiteral("on it"));
    QCoro::Task<void> sending = p.model->sendThreadReply();
    // The flag is set before the first wait inside sendThreadReply(), so it can be checked at
    // once. It also shows that the text set next really is typed during the send.
    ASSERT_TRUE(p.model->threadSending());
    p.model->setThreadDraft(QStringLiteral("on it, and the slides"));
    ASSERT_TRUE(waitFor([&] { return !p.model->threadSending(); }));
    EXPECT_EQ(p.model->threadDraft(), QStringLiteral("on it, and the slides"));
}

// A room settings reply stays with its room: saved after the user moved to another room and
// opened its sheet, it leaves that sheet open; a sheet still loading for a room left behind
// does not open over the room now shown.
TEST(ChatModel, RoomSettingsRepliesStayWithTheirRoom) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    runTask(p.model->openRoomSettings());
    ASSERT_TRUE(p.model->roomSettings());
    // The save for general is held back long enough for the user to open another room and its
    // sheet, so the answer arrives while a different sheet is showing.
    p.client.server.delayReplies("PATCH", "/api/rooms/general", 400);
    QCoro::Task<void> save = p.model->saveRoomSettings(std::nullopt);
    ASSERT_TRUE(p.open(QStringLiteral("design-crit")));
    runTask(p.model->openRoomSettings());
    ASSERT_TRUE(p.model->roomSettings());
    // This flag falls when the late answer has been handled. The checks after it would otherwise
    // look at the sheet before anything could have closed it.
    ASSERT_TRUE(waitFor([&] { return !p.model->savingSettings(); }));
    ASSERT_EQ(p.sent("PATCH", "/api/rooms/general").size(), 1);
    ASSERT_TRUE(p.model->roomSettings()) << "the other room's sheet stays open";
    EXPECT_EQ(p.model->roomSettings()->id, QStringLiteral("design-crit"));
    p.model->closeRoomSettings();
    p.client.server.delayReplies("GET", "/api/rooms/design-crit", 400);
    QCoro::Task<void> opening = p.model->openRoomSettings();
    ASSERT_TRUE(p.open(QStringLiteral("general")));
    // Runs the delayed opening to its end, so the check below comes after its answer and not
    // before. Moving the task hands it over; the variable is not used again.
    runTask(std::move(opening));
    EXPECT_FALSE(p.model->roomSettings());
}

TEST(ChatModel, EditAndDeleteOnlyOwnVersionedMessagesWithOneRequestAtATime) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    // Takes the first message by someone else, and the last of the user's own that carries a
    // version. Deleted messages are passed over in both cases, since they would be refused for
    // another reason than the one tested.
    const PlazaMessage* others = nullptr;
    const PlazaMessage* mine = nullptr;
    for (const PlazaMessage& m : p.model->messages()) {
        if (!m.deleted_at && m.user_id != QStringLiteral("u-1") && !others) others = &m;
        if (!m.deleted_at && m.user_id == QStringLiteral("u-1") && m.version) mine = &m;
    }
    ASSERT_TRUE(others && mine);
    p.model->beginEdit(*others);
    p.model->askDelete(*others);
    EXPECT_FALSE(p.model->editing());
    EXPECT_FALSE(p.model->showingDelete());
    // The user's own message without a version. Changes are sent with the version they were based
    // on, so a message that has none cannot be edited even by its author.
    PlazaMessage unversioned = *mine;
    unversioned.version.reset();
    p.model->beginEdit(unversioned);
    EXPECT_FALSE(p.model->editing());

    // The id outlives the reload after the edit; the pointer `mine` may not. From here on the
    // message is looked up again by id.
    const QString id = mine->id;
    p.model->beginEdit(*mine);
    ASSERT_TRUE(p.model->editing());
    p.model->setEditDraft(QStringLiteral("  edited  "));
    QCoro::Task<void> one = p.model->saveEdit();
    QCoro::Task<void> two = p.model->saveEdit();  // a second press while saving
    ASSERT_TRUE(waitFor([&] { return !p.model->editing() && !p.model->savingEdit(); }));
    const auto patches = p.sent("PATCH", "/api/rooms/general/messages/");
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(patches.first().json().value("body").toString(), QStringLiteral("edited"));
    ASSERT_TRUE(waitFor([&] { return p.find(id) && p.find(id)->body == QStringLiteral("edited"); }));

    // Delete: cancel sends nothing; confirm sends the version and reloads.
    p.model->askDelete(*p.find(id));
    p.model->cancelDelete();
    EXPECT_TRUE(p.sent("DELETE", "/api/rooms/general/messages/").isEmpty());
    p.model->askDelete(*p.find(id));
    // Read after the edit and straight from the list, because the edit may have given the message
    // a new version and the deletion has to name the current one.
    const qint64 version = *p.find(id)->version;
    runTask(p.model->deleteSelectedMessage());
    const auto deletes = p.sent("DELETE", "/api/rooms/general/messages/");
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes.first().json().value("version").toInteger(), version);
    // A deleted message stays in the list and carries its time of deletion, so find() still
    // returns it here.
    EXPECT_TRUE(p.find(id)->deleted_at);
}

// An edit or deletion whose answer was lost is read from the message itself: made (the answer
// lost after the service took it), the sheet closes and nothing is called a failure; not made
// (a 502 before the service ran), the page says so and the edit keeps what was typed.
TEST(ChatModel, AnUnclearEditOrDeletionIsReadFromTheMessage) {
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "lost after the service took it" : "502 before the service ran");
        Page p;
        p.refresh();
        ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
        QString id;
        for (const PlazaMessage& m : p.model->messages())
            if (!m.deleted_at && m.user_id == QStringLiteral("u-1") && m.version) id = m.id;
        ASSERT_FALSE(id.isEmpty());
        // Both ways give the client a 502, but behind it the service has either done the work or
        // never run. The status cannot tell the two apart, so the model has to read the message
        // again to know what to say.
        const auto lose = [&](const QByteArray& method) {
            if (made) p.client.server.loseReplies(method, "/api/rooms/general/messages/", PlazaLostReply::badGateway);
            else p.client.server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), method, "/api/rooms/general/messages/");
        };
        p.model->beginEdit(*p.find(id));
        p.model->setEditDraft(QStringLiteral("edited once"));
        lose("PATCH");
        runTask(p.model->saveEdit());
        // The sheet is open exactly when the edit was not made. Closing it then would lose the
        // typed text, and leaving it open after a made edit would invite a second one.
        EXPECT_EQ(bool(p.model->editing()), !made);
        EXPECT_EQ(p.find(id)->body == QStringLiteral("edited once"), made);
        EXPECT_EQ(p.model->error(), made ? QString() : QStringLiteral("Your edit was not saved. You can save it again."));
        if (!made) {
            EXPECT_EQ(p.model->editDraft(), QStringLiteral("edited once"));
        }
        // Closes the sheet on the pass where the edit failed; on the other pass it is closed
        // already. The deletion then starts from the same state both times.
        p.model->closeEdit();
        p.model->askDelete(*p.find(id));
        lose("DELETE");
        runTask(p.model->deleteSelectedMessage());
        EXPECT_EQ(bool(p.find(id)->deleted_at), made);
        EXPECT_EQ(p.model->error(), made ? QString() : QStringLiteral("The message was not deleted. You can delete it again."));
        // One request for each action on both passes: the model settles an unclear answer by
        // reading and leaves a repeat to the user.
        EXPECT_EQ(p.sent("PATCH", "/api/rooms/general/messages/").size(), 1);
        EXPECT_EQ(p.sent("DELETE", "/api/rooms/general/messages/").size(), 1);
    }
}

TEST(ChatModel, RoomSettingsSaveOnceWithAllFourKeysForTheCreatorOnly) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    runTask(p.model->openRoomSettings());
    ASSERT_TRUE(p.model->roomSettings());
    EXPECT_TRUE(p.model->canManageRoom());
    // Nothing on the sheet was changed, and the second call comes while the first is still saving.
    // One request must go out, and it must still carry the complete set of settings.
    QCoro::Task<void> a = p.model->saveRoomSettings(std::nullopt);
    QCoro::Task<void> b = p.model->saveRoomSettings(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !p.model->savingSettings(); }));
    const auto patches = p.sent("PATCH", "/api/rooms/general");
    ASSERT_EQ(patches.size(), 1);
    const QJsonObject body = patches.first().json();
    // QJsonObject gives its keys in alphabetical order, so the expected list has to be written in
    // that order too.
    EXPECT_EQ(body.keys(), (QStringList{"archived", "members", "name", "private"}));
    EXPECT_FALSE(p.model->roomSettings()) << "the sheet closed";
    // A direct message opens its own sheet without a request.
    p.client.server.clearRequests();
    ASSERT_TRUE(p.open(QStringLiteral("dm-u-1-u2")));
    // Opening the direct message loaded its messages. The log is cleared again so that a count of
    // 0 below speaks for the settings sheet alone.
    p.client.server.clearRequests();
    runTask(p.model->openRoomSettings());
    EXPECT_TRUE(p.model->showingDirectSettings());
    EXPECT_EQ(p.client.server.requestCount(), 0);
}

namespace {

// The ways in which an answer can fail to tell what happened although the service has done the
// work: none at all, a gateway error, one that cannot be read, and a 503 that even carries a
// message. The model has to treat them alike, unlike a 409, which states a refusal.
const struct LostForm {
    const char* name;
    PlazaLostReply how;
} kLostForms[] = {{"dropped", PlazaLostReply::drop},
                  {"502", PlazaLostReply::badGateway},
                  {"unreadable", PlazaLostReply::unreadable},
                  {"503 with a message", PlazaLostReply::failedWithMessage}};

// Counts by reading the list through the API rather than the model, so it tells what the service
// holds and not what the page believes. It sends a GET for the rooms itself, so call it after
// counting such requests.
int roomsNamed(PlazaAPI& api, const QString& name) {
    int n = 0;
    for (const PlazaRoom& r : runTask(rooms(api))) n += r.name == name ? 1 : 0;
    return n;
}

}  // namespace

// The service creates the room and the answer is lost, and the list read after it fails: the
// sheet says so and Create stays refused (another name too, the sheet opened again too); a list
// read after the failure shows the room was made, and it opens. One write in all.
TEST(ChatModel, NewRoomsOpenAndAnUnclearCreateSaysSoReloadsAndIsNotRepeated) {
    for (const LostForm& form : kLostForms) {
        Page p;
        p.refresh();
        runTask(p.model->openNewRoom(QStringLiteral("Channel")));
        ASSERT_TRUE(p.model->showingNewRoom());
        // Each form gets its own room name, with spaces turned into hyphens: "503 with a message"
        // gives "launch-party-503-with-a-message".
        const QString name = QStringLiteral("launch-party-") + QString::fromLatin1(form.name).replace(' ', '-');
        p.model->setNewRoomName(QStringLiteral(" ") + name + QStringLiteral(" "));
        p.model->setNewRoomPrivate(true);
        p.client.server.loseReplies("POST", "/api/rooms", form.how);
        // The read that follows the lost answer has to fail as well. If it succeeded, the model
        // would find the new room at once and there would be nothing to hold.
        p.client.server.pushFault(PlazaHttpResponse::error(500, QStringLiteral("Busy.")), "GET", "/api/rooms");
        p.client.server.clearRequests();
        runTask(p.model->createRoom());
        EXPECT_TRUE(p.model->showingNewRoom()) << form.name;
        EXPECT_EQ(p.model->createNote(), PlazaChatModel::createUnclearMessage()) << form.name;
        EXPECT_EQ(p.sent("GET", "/api/rooms").size(), 1) << form.name << ": the list is read again";
        EXPECT_FALSE(p.model->creatingRoom());
        EXPECT_TRUE(p.model->createHeld()) << form.name;
        p.model->setNewRoomName(name + QStringLiteral("-b"));
        // The hold is on creating a channel and not on one name. Otherwise a small change to the
        // name would get past it and could leave two rooms where one was wanted.
        EXPECT_TRUE(p.model->createHeld()) << form.name << ": another name waits for the read too";
        // Opened again with the list failing once more: still held.
        p.client.server.pushFault(PlazaHttpResponse::error(500, QStringLiteral("Busy.")), "GET", "/api/rooms");
        runTask(p.model->openNewRoom(QStringLiteral("Channel")));
        EXPECT_TRUE(p.model->createHeld()) << form.name;
        EXPECT_EQ(p.model->createNote(), PlazaChatModel::createUnclearMessage()) << form.name;
        p.model->setNewRoomName(name);
        // The press reads the list; it answers now and shows the room.
        runTask(p.model->createRoom());
        // The log was last cleared before the first press, so the one write is that first one. The
        // second press has only read the list.
        EXPECT_EQ(p.sent("POST", "/api/rooms").size(), 1) << form.name << ": one write";
        EXPECT_FALSE(p.model->createHeld()) << form.name;
        EXPECT_FALSE(p.model->showingNewRoom()) << form.name;
        ASSERT_TRUE(p.model->room()) << form.name;
        // The name was typed with a space on either side, and the room carries it without them.
        EXPECT_EQ(p.model->room()->name, name) << form.name;
        EXPECT_EQ(roomsNamed(p.client.api, name), 1) << form.name;
    }
    // A refusal the service states is no reason to hold: Create is available again at once.
    Page p;
    p.refresh();
    runTask(p.model->openNewRoom(QStringLiteral("Channel")));
    p.model->setNewRoomName(QStringLiteral("refused"));
    // A 409 says plainly that nothing was created, so there is nothing to find out. The fault is
    // used up by this one request, which is why the same name goes through on the next press.
    p.client.server.pushFault(PlazaHttpResponse::error(409, QStringLiteral("That name is taken.")), "POST", "/api/rooms");
    runTask(p.model->createRoom());
    EXPECT_EQ(p.model->error(), QStringLiteral("That name is taken."));
    EXPECT_TRUE(p.model->createNote().isEmpty());
    EXPECT_FALSE(p.model->createHeld());
    runTask(p.model->createRoom());
    EXPECT_FALSE(p.model->showingNewRoom());
    ASSERT_TRUE(p.model->room());
    EXPECT_EQ(p.model->room()->name, QStringLiteral("refused"));
    // A direct message with oneself is one's notes, found again the second time.
    runTask(p.model->openDirect(PlazaChatPerson{QStringLiteral("u-1"), QStringLiteral("Maren Halvorn"), true}));
    // Kept to compare with the second request for the same person, which has to lead to the same
    // room and not to another one.
    const auto notes = p.model->selectedRoom();
    runTask(p.model->openDirect(PlazaChatPerson{QStringLiteral("u-1"), QStringLiteral("Maren Halvorn"), true}));
    EXPECT_EQ(p.model->selectedRoom(), notes);
    EXPECT_EQ(p.model->room()->name, QStringLiteral("Your notes"));
}

// A quick meeting whose room creation may have happened, and the list read after it fails too:
// no retry under the second name, and the start stays held when the sheet is closed and opened
// again (a taken name then would fall back to a second channel). Only a list read after the
// failure settles it: the same people then meet in the channel the service made.
TEST(ChatModel, AnUnclearQuickMeetingStaysHeldAcrossTheSheetAndCreatesOneRoom) {
    for (const LostForm& form : kLostForms) {
        // One person picked makes a direct message, two make a named channel. Both go through the
        // same lost answer and the same hold.
        for (const bool direct : {false, true}) {
            const std::string label = std::string(form.name) + (direct ? " direct" : " channel");
            Page p;
            p.refresh();
            p.model->openMeeting();
            ASSERT_TRUE(waitFor([&] { return !p.model->people().isEmpty(); }));
            p.model->toggleMeetPick(QStringLiteral("u-2"));
            if (!direct) p.model->toggleMeetPick(QStringLiteral("u-3"));
            p.client.server.loseReplies("POST", "/api/rooms", form.how);
            // The list read after the failure fails, and so does the one when the sheet opens again.
            for (int i = 0; i < 2; ++i)
                p.client.server.pushFault(PlazaHttpResponse::error(500, QStringLiteral("Busy.")), "GET", "/api/rooms");
            p.client.server.clearRequests();
            runTask(p.model->startQuickMeeting());
            // A refused name is tried again under a second one, but here the first room may exist
            // already. Trying the second name would leave the same people with two channels.
            EXPECT_EQ(p.sent("POST", "/api/rooms").size(), 1) << label << ": no second name after an unclear answer";
            EXPECT_EQ(p.model->meetingNote(), PlazaChatModel::meetingUnclearMessage()) << label;
            EXPECT_FALSE(p.model->startingMeeting()) << label;
            EXPECT_TRUE(p.model->meetingHeld()) << label;
            p.model->closeMeeting();
            p.model->openMeeting();
            // Opening the sheet again reads the list by itself; this is the second read, and it
            // uses up the second queued failure. The next read will therefore get a real answer.
            ASSERT_TRUE(waitFor([&] { return p.sent("GET", "/api/rooms").size() == 2; })) << label;
            EXPECT_TRUE(p.model->meetingHeld()) << label << ": a failed read settles nothing";
            EXPECT_EQ(p.model->meetingNote(), PlazaChatModel::meetingUnclearMessage()) << label;
            // The picks are made again because the sheet opened again starts without any. These
            // calls toggle, so on picks that had been kept they would take the people out.
            p.model->toggleMeetPick(QStringLiteral("u-2"));
            if (!direct) p.model->toggleMeetPick(QStringLiteral("u-3"));
            // Refused while held: the press reads the list, which now answers and settles it.
            runTask(p.model->startQuickMeeting());
            EXPECT_EQ(p.sent("POST", "/api/rooms").size(), 1) << label << ": the held start is refused";
            // The press has released the hold without starting anything. Starting takes another
            // press, so the user first sees what the read found.
            EXPECT_FALSE(p.model->meetingHeld()) << label;
            if (!direct) {
                EXPECT_EQ(p.model->meetingNote(), PlazaChatModel::meetingMadeMessage()) << label;
            }
            runTask(p.model->startQuickMeeting());
            EXPECT_FALSE(p.model->showingMeeting()) << label;
            // The remaining checks are about the channel's name and the single write that made it,
            // which do not apply to a direct message.
            if (direct) continue;
            EXPECT_EQ(p.sent("POST", "/api/rooms").size(), 1) << label << ": the channel made is joined, none created";
            // The channel is named after the user and the two picks in alphabetical order and not
            // in the order picked: u-2 is picked first and yet comes last. The same people thus
            // arrive at the same name again.
            EXPECT_EQ(roomsNamed(p.client.api, QStringLiteral("meet-maren-priya-tobias")), 1) << label;
            ASSERT_TRUE(p.model->room()) << label;
            EXPECT_EQ(p.model->room()->name, QStringLiteral("meet-maren-priya-tobias")) << label;
        }
    }
    // A start the service never saw (the answer dropped before the route ran) is settled as not
    // made, and the same people can start again.
    Page p;
    p.refresh();
    p.model->openMeeting();
    ASSERT_TRUE(waitFor([&] { return !p.model->people().isEmpty(); }));
    p.model->toggleMeetPick(QStringLiteral("u-2"));
    p.model->toggleMeetPick(QStringLiteral("u-3"));
    PlazaHttpResponse dropped;
    dropped.dropConnection = true;
    // Unlike loseReplies(), this fault answers in place of the service, so no room is made. The
    // list read that follows succeeds and shows none, which is enough to release the hold at once.
    p.client.server.pushFault(dropped, "POST", "/api/rooms");
    p.client.server.clearRequests();
    runTask(p.model->startQuickMeeting());
    EXPECT_FALSE(p.model->meetingHeld());
    EXPECT_EQ(p.model->meetingNote(), PlazaChatModel::meetingNotMadeMessage());
    runTask(p.model->startQuickMeeting());
    // The dropped attempt and the one that worked. The room count below confirms that they left a
    // single channel.
    EXPECT_EQ(p.sent("POST", "/api/rooms").size(), 2);
    EXPECT_EQ(roomsNamed(p.client.api, QStringLiteral("meet-maren-priya-tobias")), 1);
}

TEST(ChatModel, QuickMeetingRetriesUnderTheSecondNameOnlyAfterARefusal) {
    struct Case {
        const char* name;
        bool refusal;
        int posts;
    } cases[] = {{"refused", true, 2}, {"no reply", false, 1}};
    for (const Case& c : cases) {
        Page p;
        p.refresh();
        // A fixed clock makes the second name predictable: its suffix 0042 is made of the last
        // digits of this value.
        p.model->setClock([] { return QDateTime::fromMSecsSinceEpoch(1700000000042); });
        p.client.server.clearRequests();
        p.model->openMeeting();
        // The sheet's own team load finishes before the start.
        ASSERT_TRUE(waitFor([&] { return p.sent("GET", "/api/team").size() == 1; }));
        // The fault below is queued without a method or target, so the next request takes it,
        // whichever that is. A load of the sheet still under way would use it up, and the start
        // would then meet no failure at all.
        QTest::qWait(200);
        p.model->toggleMeetPick(QStringLiteral("u-2"));
        p.model->toggleMeetPick(QStringLiteral("u-3"));
        PlazaHttpResponse fault = PlazaHttpResponse::error(409, QStringLiteral("Taken."));
        if (!c.refusal) {
            fault = PlazaHttpResponse();
            fault.dropConnection = true;
        }
        p.client.server.clearRequests();
        p.client.server.pushFault(fault);
        runTask(p.model->startQuickMeeting());
        const auto posts = p.sent("POST", "/api/rooms");
        ASSERT_EQ(posts.size(), c.posts) << c.name;
        EXPECT_EQ(posts.first().json().value("name").toString(), QStringLiteral("meet-maren-priya-tobias")) << c.name;
        if (c.refusal) {
            // The refusal proves that no room was made under the first name, so a second attempt
            // is harmless. It adds the clock's digits to the same name; after no reply at all, the
            // table above expects a single post.
            EXPECT_EQ(posts.last().json().value("name").toString(), QStringLiteral("meet-maren-priya-tobias-0042"));
            EXPECT_FALSE(p.model->showingMeeting());
        } else {
            EXPECT_TRUE(p.model->showingMeeting()) << "the sheet stays with its picks";
            EXPECT_EQ(p.model->meetPick().size(), 2);
        }
        EXPECT_FALSE(p.model->startingMeeting());
    }
}

TEST(ChatModel, AttachChecksSizesBeforeReadingAndCountsAndTotals) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    QTemporaryDir dir;
    // Makes a file of the given size in the temporary folder by resizing it, without writing any
    // content. That is enough here, because the size is what decides.
    auto file = [&](const QString& name, qint64 size) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.resize(size);
        return f.fileName();
    };
    // One refused file attaches none of its batch; a huge one is refused unread.
    runTask(p.model->attachPaths({file("a.txt", 10), file("empty.txt", 0)}));
    // The text file alone would be fine, but the empty one beside it is refused, and then neither
    // is attached.
    EXPECT_TRUE(p.model->files().isEmpty());
    EXPECT_EQ(p.model->error(), PlazaChatModel::sizeMessage());
    runTask(p.model->attachPaths({file("huge.bin", 70LL * 1024 * 1024)}));
    EXPECT_TRUE(p.model->files().isEmpty());
    runTask(p.model->attachPaths({file("big.pdf", 6 * 1024 * 1024)}));
    EXPECT_TRUE(p.model->files().isEmpty()) << "not a picture: it cannot shrink";
    // Nine attached, three more: one fits, then the count rule stops.
    QList<PlazaOutgoingFile> nine;
    for (int i = 0; i < 9; ++i) nine << PlazaOutgoingFile{QStringLiteral("f%1.txt").arg(i), QByteArray("x")};
    runTask(p.model->attach(nine));
    // Removes the size message left by the refusals above, so the error checked next can only come
    // from the count rule.
    p.model->clearError();
    runTask(p.model->attach({{QStringLiteral("g1"), "1"}, {QStringLiteral("g2"), "2"}, {QStringLiteral("g3"), "3"}}));
    // 9 attached and 3 offered would make 12, so the first of the three is taken and the other two
    // are left out. This differs from the size rule, where one bad file holds back its whole
    // batch.
    EXPECT_EQ(p.model->files().size(), 10);
    EXPECT_EQ(p.model->error(), PlazaChatModel::countMessage());
    // Files without text are sent; the signature then begins with "|".
    p.model->setDraft(QString());
    runTask(p.model->send());
    const auto posts = p.sent("POST", "/api/rooms/general/messages");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().json().value("attachments").toArray().size(), 10);
    EXPECT_TRUE(p.model->files().isEmpty());
}

TEST(ChatModel, GifSendClearsOnlyACommandDraft) {
    for (const char* draft : {"/gif party", "keep this"}) {
        Page p;
        p.refresh();
        ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
        p.model->setDraft(QString::fromLatin1(draft));
        p.model->openGifPicker(QStringLiteral("party"));
        runTask(p.model->sendGif(PlazaGif{QStringLiteral("gif-party"), QStringLiteral("Party! GIF"), 120, 90}));
        EXPECT_FALSE(p.model->gifQuery());
        // The command "/gif party" was there to open the picker and has done its work, so it goes.
        // "keep this" is a message still being written and has to stay.
        EXPECT_EQ(p.model->draft(), QString::fromLatin1(draft).startsWith(QLatin1String("/gif")) ? QString() : QString::fromLatin1(draft));
        const auto posts = p.sent("POST", "/api/rooms/general/messages");
        ASSERT_EQ(posts.size(), 1);
        // The file name comes from the GIF's title: "Party! GIF" loses the exclamation mark and
        // gains the extension.
        EXPECT_EQ(posts.first().json().value("attachments").toArray().first().toObject().value("name").toString(),
                  QStringLiteral("Party GIF.gif"));
    }
}

// A GIF whose answer is lost after the service posted it: the room read again shows it, so the
// picker closes and the room holds it once; picked again it is a new message. A GIF the service
// never saw goes out again with the same nonce, however many other picks came in between.
TEST(ChatModel, AGifPickedAgainAfterAnUnclearPostIsPostedOnce) {
    for (const LostForm& form : kLostForms) {
        Page p;
        p.refresh();
        ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
        const PlazaGif party{QStringLiteral("gif-party"), QStringLiteral("Party! GIF"), 120, 90};
        const PlazaGif cat{QStringLiteral("gif-cat"), QStringLiteral("Cat"), 120, 90};
        // Reads the room afresh through the API and counts attachments by file name, so it shows
        // what the service holds, whatever the model has in its list.
        auto count = [&](const QString& file) {
            int n = 0;
            for (const PlazaMessage& m : runTask(messages(p.client.api, QStringLiteral("general"))).messages)
                for (const PlazaAttachment& a : m.attachments) n += a.name == file ? 1 : 0;
            return n;
        };
        p.model->openGifPicker(QString());
        p.client.server.loseReplies("POST", "/api/rooms/general/messages", form.how);
        runTask(p.model->sendGif(party));
        EXPECT_FALSE(p.model->gifQuery()) << form.name << ": the read shows it arrived";
        EXPECT_TRUE(p.model->error().isEmpty()) << form.name;
        EXPECT_EQ(count(QStringLiteral("Party GIF.gif")), 1) << form.name;
        p.model->openGifPicker(QString());
        runTask(p.model->sendGif(party));
        auto posts = p.sent("POST", "/api/rooms/general/messages");
        ASSERT_EQ(posts.size(), 2) << form.name;
        // The first post was settled by the read that found it, so its nonce is finished with.
        // Picking the GIF again is a wish for a second one, and with the old nonce it would be
        // taken as a repeat.
        EXPECT_NE(posts[0].json().value("nonce"), posts[1].json().value("nonce")) << form.name;
        EXPECT_EQ(count(QStringLiteral("Party GIF.gif")), 2) << form.name;
    }
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    const PlazaGif party{QStringLiteral("gif-party"), QStringLiteral("Party! GIF"), 120, 90};
    const PlazaGif cat{QStringLiteral("gif-cat"), QStringLiteral("Cat"), 120, 90};
    p.model->openGifPicker(QString());
    PlazaHttpResponse dropped;
    dropped.dropConnection = true;
    p.client.server.pushFault(dropped, "POST", "/api/rooms/general/messages");
    runTask(p.model->sendGif(cat));
    EXPECT_TRUE(p.model->gifQuery()) << "not posted: the picker stays open";
    EXPECT_FALSE(p.model->error().isEmpty());
    // A different GIF is picked in between and refused with a 413. It must neither replace nor use
    // up the nonce kept for the first GIF, whose fate is still open.
    p.client.server.pushFault(PlazaHttpResponse::error(413, QStringLiteral("Too large.")), "POST", "/api/rooms/general/messages");
    runTask(p.model->sendGif(party));
    runTask(p.model->sendGif(cat));
    const auto posts = p.sent("POST", "/api/rooms/general/messages");
    ASSERT_EQ(posts.size(), 3);
    // Post 0 is the GIF whose connection was dropped, post 1 the refused one, post 2 the first GIF
    // again. Posts 0 and 2 share a nonce, so the service can recognise them as one even if the
    // first had arrived.
    EXPECT_EQ(posts[0].json().value("nonce"), posts[2].json().value("nonce"));
    EXPECT_NE(posts[0].json().value("nonce"), posts[1].json().value("nonce"));
    EXPECT_FALSE(p.model->gifQuery());
}

// The reload after a reaction reads the open thread's replies: when the user has moved to
// another thread meanwhile, the late replies of the first are dropped.
TEST(ChatModel, TheReloadAfterAReactionDropsRepliesOfAThreadNoLongerOpen) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    const PlazaMessage* first = p.find(QStringLiteral("general-m1"));
    ASSERT_NE(first, nullptr);
    const PlazaMessage* other = nullptr;
    // Looks for another top-level message without replies, so that any reply shown after switching
    // to its thread must come from the old one.
    for (const PlazaMessage& m : p.model->messages())
        if (m.id != first->id && !m.parent_id && m.reply_count == 0 && !m.deleted_at) other = &m;
    ASSERT_NE(other, nullptr);
    // Both messages are copied, because the reload after the reaction may replace the list the
    // pointers lead into.
    const PlazaMessage root = *first;
    const PlazaMessage second = *other;
    runTask(p.model->openThread(root));
    ASSERT_FALSE(p.model->threadReplies().isEmpty());
    // The reload's two reads (messages, then the thread's replies) come late.
    p.client.server.delayReplies("GET", "/api/rooms/general/messages", 400, 2);
    p.client.server.clearRequests();
    p.model->react(root, QString::fromUtf8("\U0001F44D"), true);
    // Waits until the reload has asked for the first thread's replies. If the thread changed
    // before that, the reload would ask for the new thread's replies and no late answer would
    // exist.
    ASSERT_TRUE(waitFor([&] {
        for (const PlazaHttpRequest& r : p.client.server.requests())
            if (r.target.contains("parent=general-m1")) return true;
        return false;
    }));
    runTask(p.model->openThread(second));
    EXPECT_TRUE(p.model->threadReplies().isEmpty());
    // Longer than the 400 ms delay, so the replies of the first thread have had time to arrive
    // before the checks.
    QTest::qWait(700);
    EXPECT_EQ(p.model->selectedThread()->id, second.id);
    for (const PlazaMessage& r : p.model->threadReplies()) EXPECT_EQ(r.parent_id, second.id) << "a reply of the old thread";
    EXPECT_TRUE(p.model->threadReplies().isEmpty());
}

// A file attached while a send is in flight is not taken away by that send's success.
TEST(ChatModel, AFileAttachedWhileASendIsInFlightStaysAttached) {
    Page p;
    p.refresh();
    ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom() == QStringLiteral("general"); }));
    runTask(p.model->attach({{QStringLiteral("first.txt"), "one"}}));
    p.model->setDraft(QStringLiteral("with a file"));
    p.client.server.delayReplies("POST", "/api/rooms/general/messages", 400);
    auto sending = p.model->send();
    // The request must have gone out with the first file before the second is attached. Otherwise
    // the second could become part of the same message.
    ASSERT_TRUE(waitFor([&] { return !p.sent("POST", "/api/rooms/general/messages").isEmpty(); }));
    runTask(p.model->attach({{QStringLiteral("second.txt"), "two"}}));
    runTask(std::move(sending));
    EXPECT_FALSE(p.model->sending());
    EXPECT_TRUE(p.model->draft().isEmpty()) << "the text did not change: it is cleared";
    QStringList names;
    for (const ChatDraftFile& f : p.model->files()) names << f.name;
    EXPECT_TRUE(names.contains(QStringLiteral("second.txt"))) << names.join(QLatin1Char(',')).toStdString();
}

// The search is simply a convenient request to answer with a 401. The hook must be called once,
// and the page shows no error of its own, since the sign-out already tells the user.
TEST(ChatModel, LostSessionCallsTheSignedOutHandlerAndLeavesTheBanner) {
    Page p;
    p.refresh();
    p.client.server.pushFault(PlazaHttpResponse::error(401, QStringLiteral("Signed out.")));
    p.model->setSearch(QStringLiteral("standup"));
    ASSERT_TRUE(waitFor([&] { return p.signedOut == 1; }));
    EXPECT_TRUE(p.model->error().isEmpty());
}

TEST(NewConversationSheet, NameRuleFilterAndCreateRestartsChatOnTheNewRoom) {
    QSettings().clear();
    PlazaTestClient client;
    client.signInSandbox(QStringLiteral("u-1"));
    PlazaNavigation navigation;
    int closed = 0;
    PlazaNewConversationModel sheet(PlazaNewConversationModel::Mode::channel, client.api, navigation, {}, [&] { ++closed; });
    runTask(sheet.loadTeam());
    ASSERT_TRUE(sheet.loaded());
    // Everyone else on the team starts out ticked, and the user's own entry is not among the
    // teammates, as the loop below checks.
    EXPECT_EQ(sheet.members().size(), sheet.teammates().size()) << "every active teammate starts out picked";
    for (const PlazaTeammate& t : sheet.teammates()) EXPECT_NE(t.id, QStringLiteral("u-1"));
    // Lower case, and the run of two spaces becomes a single hyphen.
    EXPECT_EQ(PlazaNewConversationModel::normalizedName(QStringLiteral("New  Clients")), QStringLiteral("new-clients"));
    // Names as typed, and whether they can be used. Refused are a leading hyphen, a letter outside
    // ASCII, an empty name and one of 61 characters. "team " is accepted because the rule is
    // applied to the tidied name, not to the raw text.
    struct Name {
        QString typed;
        bool accepted;
    } names[] = {{QStringLiteral("team_1"), true}, {QStringLiteral("a"), true},   {QStringLiteral("-team"), false},
                 {QString::fromUtf8("équipe"), false}, {QString(), false},        {QString(61, QLatin1Char('a')), false},
                 {QStringLiteral("team "), true}};
    for (const Name& n : names) {
        sheet.setName(n.typed);
        EXPECT_EQ(sheet.nameAccepted(), n.accepted) << n.typed.toStdString();
    }
    // The user's own entry comes first in the direct list and filters by name and e-mail.
    PlazaNewConversationModel dm(PlazaNewConversationModel::Mode::dm, client.api, navigation, {}, [] {});
    runTask(dm.loadTeam());
    ASSERT_FALSE(dm.directChoices().isEmpty());
    EXPECT_EQ(dm.directChoices().first().id, QStringLiteral("u-1"));
    dm.setFilter(QStringLiteral("  PRIYA "));
    ASSERT_EQ(dm.directChoices().size(), 1);
    EXPECT_EQ(dm.directChoices().first().name, QStringLiteral("Priya Raman"));

    // A public channel sends no members, whatever was ticked.
    client.server.clearRequests();
    sheet.setName(QStringLiteral("new clients"));
    // Creating a room has to raise this number by one, which is how the chat page is told to start
    // again on the new room.
    const qint64 generation = navigation.chatGeneration();
    runTask(sheet.create(QStringLiteral("channel"), QString()));
    QJsonObject body;
    for (const PlazaHttpRequest& r : client.server.requests())
        if (r.method == "POST" && r.target == "/api/rooms") body = r.json();
    EXPECT_EQ(body.value("name").toString(), QStringLiteral("new-clients"));
    EXPECT_TRUE(body.value("members").toArray().isEmpty());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(navigation.chatGeneration(), generation + 1);
    EXPECT_EQ(navigation.destination().screen, PlazaScreen::chat);
    const QString stored = QSettings().value(QStringLiteral("plaza.lastRoom.u-1")).toString();
    bool found = false;
    // The stored value has to be the id of the room just created. A refresh opens the remembered
    // room, so this is what leads the restarted chat page there.
    for (const PlazaRoom& r : runTask(rooms(client.api))) found = found || (r.id == stored && r.name == QStringLiteral("new-clients"));
    EXPECT_TRUE(found) << "the new room is the one the chat page opens: " << stored.toStdString();
}

// The sandbox's rich room through the model: every attachment kind on the first page, every
// time form read, downloads whose bytes match their declared kinds, and older pages to the start.
TEST(ChatModel, RichRoomReadsEveryTimeFormAndAttachmentKind) {
    Page p;
    p.refresh();
    ASSERT_TRUE(p.open(QStringLiteral("studio")));
    ASSERT_EQ(p.model->messages().size(), 50);
    QSet<QString> kinds;
    QList<PlazaAttachment> files;
    for (const PlazaMessage& m : p.model->messages()) {
        EXPECT_TRUE(plazaReadServiceTime(m.created_at, MessagesTime::forms).has_value()) << m.created_at.toStdString();
        EXPECT_FALSE(m.parent_id.has_value()) << "thread replies stay out of the timeline";
        for (const PlazaAttachment& a : m.attachments) {
            // A missing media type goes in as an entry of its own, so an attachment without one
            // makes the comparison of the sets fail.
            kinds.insert(a.media_type.value_or(QString()));
            files << a;
        }
    }
    EXPECT_EQ(kinds, (QSet<QString>{"image/png", "image/jpeg", "image/gif", "video/mp4", "application/pdf"}));
    const QMimeDatabase types;
    for (const PlazaAttachment& a : files) {
        std::optional<QByteArray> bytes;
        // runTask() is given a task without a result here, so the inner coroutine stores the bytes
        // in the variable outside. The lambda holds references and must live as long as its
        // coroutine; it does, because runTask() finishes before this statement ends.
        runTask([&]() -> QCoro::Task<void> { bytes = co_await p.model->downloadAttachment(a); }());
        ASSERT_TRUE(bytes.has_value()) << a.name.toStdString();
        // A missing size becomes -1, which no download can equal, so an attachment has to declare
        // its size.
        EXPECT_EQ(bytes->size(), a.size.value_or(-1));
        // The type is worked out from the content and not from the file name, so a wrong label on
        // an attachment would show here.
        EXPECT_EQ(types.mimeTypeForData(*bytes).name(), *a.media_type) << a.name.toStdString();
    }
    // The same instant written with an offset and with "Z" reads the same.
    EXPECT_EQ(plazaReadServiceTime(QStringLiteral("2026-12-01T10:30:00+01:00"), MessagesTime::forms), plazaReadServiceTime(QStringLiteral("2026-12-01T09:30:00Z"), MessagesTime::forms));

    while (p.model->hasOlder()) {
        const qsizetype before = p.model->messages().size();
        runTask(p.model->loadOlderMessages());
        // Each page must add something. Without this check, a page that brings nothing while
        // hasOlder() stays true would keep the loop running for ever.
        ASSERT_GT(p.model->messages().size(), before);
    }
    int quill = 0, deleted = 0, saved = 0, threads = 0;
    QSet<QDate> days;
    for (const PlazaMessage& m : p.model->messages()) {
        quill += m.author == QStringLiteral("Quill");
        deleted += m.deleted_at.has_value();
        saved += m.saved.value_or(false);
        threads += m.reply_count > 0;
        // Days are taken in UTC, so the number of different days does not depend on the time zone
        // of the machine running the test.
        days.insert(plazaReadServiceTime(m.created_at, MessagesTime::forms)->toUTC().date());
    }
    // The whole room. With pages of 50, the first load and five more give 300, and a sixth brings
    // the last 20.
    EXPECT_EQ(p.model->messages().size(), 320);
    EXPECT_GT(quill, 0);
    EXPECT_GT(deleted, 0);
    EXPECT_GT(saved, 0);
    EXPECT_GT(threads, 3);
    EXPECT_GT(days.size(), 5);
}

// The shell's sheet: a channel whose answer is lost is held on the client, so a sheet opened
// again refuses it while the list cannot be read; a read that shows the channel opens it. A
// direct message is found again by the service, so it holds nothing. The service holds one room.
TEST(NewConversationSheet, AnUnclearCreateSaysSoAndIsNotRepeated) {
    for (const LostForm& form : kLostForms) {
        QSettings().clear();
        PlazaTestClient client;
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaNavigation navigation;
        int closed = 0;
        const QString name = QStringLiteral("unclear-") + QString::fromLatin1(form.name).replace(' ', '-');
        {
            // This sheet lives only to the end of the block. The one opened afterwards shares
            // nothing with it but the client and the settings, so a hold seen there cannot have
            // been kept in the sheet.
            PlazaNewConversationModel sheet(PlazaNewConversationModel::Mode::channel, client.api, navigation, {}, [&] { ++closed; });
            runTask(sheet.loadTeam());
            sheet.setName(name);
            client.server.clearRequests();
            client.server.loseReplies("POST", "/api/rooms", form.how);
            runTask(sheet.create(QStringLiteral("channel"), QString()));
            EXPECT_EQ(sheet.error(), PlazaNewConversationModel::unclearMessage()) << form.name;
            EXPECT_TRUE(sheet.held(QStringLiteral("channel"), QString())) << form.name;
            EXPECT_FALSE(sheet.busy());
        }
        PlazaNewConversationModel again(PlazaNewConversationModel::Mode::channel, client.api, navigation, {}, [&] { ++closed; });
        client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", "/api/rooms");
        runTask(again.loadTeam());
        EXPECT_TRUE(again.held(QStringLiteral("channel"), QString())) << form.name << ": a failed read settles nothing";
        EXPECT_EQ(closed, 0);
        // The press below can read the list again, because the queued 503 was used up while the
        // team was loading. It finds the channel by this name and opens it instead of creating
        // another.
        again.setName(name);
        runTask(again.create(QStringLiteral("channel"), QString()));
        int posts = 0;
        // The log was cleared before the first sheet's attempt, so this counts the writes of both
        // sheets together.
        for (const PlazaHttpRequest& r : client.server.requests()) posts += r.method == "POST" && r.target == "/api/rooms";
        EXPECT_EQ(posts, 1) << form.name;
        EXPECT_EQ(roomsNamed(client.api, name), 1) << form.name;
        EXPECT_FALSE(again.held(QStringLiteral("channel"), QString())) << form.name;
        EXPECT_EQ(closed, 1) << form.name << ": the channel made is opened";
        // A direct message too: held until the room list shows whether a new room with them was
        // started (the one they already share is not it).
        PlazaNewConversationModel dm(PlazaNewConversationModel::Mode::dm, client.api, navigation, {}, [] {});
        runTask(dm.loadTeam());
        client.server.loseReplies("POST", "/api/rooms", form.how);
        runTask(dm.create(QStringLiteral("dm"), QStringLiteral("u-2")));
        EXPECT_TRUE(dm.held(QStringLiteral("dm"), QStringLiteral("u-2"))) << form.name;
        EXPECT_EQ(dm.error(), ChatWrites::direct(QStringLiteral("u-2"), QStringLiteral("Tobias Lindqvist"), {}).notice) << form.name;
        runTask(dm.create(QStringLiteral("dm"), QStringLiteral("u-2")));
        // The second press reads the list, finds no new room with this person and releases the
        // hold. The message must therefore begin with the text for a room that was not started;
        // the check looks at the beginning only.
        EXPECT_FALSE(dm.held(QStringLiteral("dm"), QStringLiteral("u-2"))) << form.name;
        EXPECT_TRUE(dm.error().startsWith(ChatWrites::direct(QStringLiteral("u-2"), QStringLiteral("Tobias Lindqvist"), {}).missed))
            << form.name;
    }
    // A refusal the service states shows its words and holds nothing.
    PlazaTestClient client;
    client.signInSandbox(QStringLiteral("u-1"));
    PlazaNavigation navigation;
    PlazaNewConversationModel sheet(PlazaNewConversationModel::Mode::channel, client.api, navigation, {}, [] {});
    // The team is not loaded here, so the sheet has only a name. The refusal is shown in the
    // service's own words, and nothing is held because its answer leaves no doubt.
    sheet.setName(QStringLiteral("refused"));
    client.server.pushFault(PlazaHttpResponse::error(409, QStringLiteral("That name is taken.")), "POST", "/api/rooms");
    runTask(sheet.create(QStringLiteral("channel"), QString()));
    EXPECT_EQ(sheet.error(), QStringLiteral("That name is taken."));
    EXPECT_FALSE(sheet.held(QStringLiteral("channel"), QString()));
}

// A direct message whose answer was lost may have started a room: the team list and the new-room
// sheet ask for it again only once the room list shows whether it did (pressing again reads it).
TEST(ChatModel, ADirectMessageWhoseAnswerWasLostIsNotAskedForAgainBeforeARead) {
    for (const bool sheet : {false, true}) {
        Page p;
        p.refresh();
        ASSERT_TRUE(waitFor([&] { return p.model->loadedRoom().has_value(); }));
        runTask(p.model->loadTeam());
        // Copied out of the list, because the presses below may reload the people while the person
        // is still needed.
        std::optional<PlazaChatPerson> daniel;
        for (const PlazaChatPerson& person : p.model->people())
            if (person.id == QStringLiteral("u-4")) daniel = person;
        ASSERT_TRUE(daniel);
        // The same wish made from two places: the Create button of the new-room sheet, or a person
        // in the team list. Both must respect the same hold.
        const auto press = [&] {
            if (sheet) runTask(p.model->createRoom());
            else runTask(p.model->openDirect(*daniel));
        };
        if (sheet) {
            runTask(p.model->openNewRoom(QStringLiteral("Direct message")));
            p.model->setNewRoomPerson(QStringLiteral("u-4"));
        }
        p.client.server.loseReplies("POST", "/api/rooms", PlazaLostReply::drop);
        // The read the press makes is answered before the service's own work shows: a failed one.
        p.client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", "/api/rooms");
        press();
        // The hold is kept with the client under a key made from the person's id, not in the page,
        // so it applies to whichever part of the client asks for this person next.
        EXPECT_TRUE(p.client.api.holds().isHeld(ChatWrites::directKey(QStringLiteral("u-4")))) << sheet;
        press();
        int creates = 0;
        // sent() matches by prefix, so the whole target is compared to count creations alone and
        // leave out posts to addresses below "/api/rooms".
        for (const PlazaHttpRequest& r : p.sent("POST", "/api/rooms")) creates += r.target == "/api/rooms";
        EXPECT_EQ(creates, 1) << sheet << ": asked for again while it may have been started";
        EXPECT_FALSE(p.client.api.holds().isHeld(ChatWrites::directKey(QStringLiteral("u-4")))) << sheet << ": the list read tells";
        const QString happened = ChatWrites::direct(QStringLiteral("u-4"), daniel->name, {}).happened;
        // The two places end differently. The sheet closes with a room selected, while the team
        // list reports through the error text that the room had been started after all.
        if (sheet) EXPECT_TRUE(!p.model->showingNewRoom() && p.model->selectedRoom()) << "the sheet closes on the room started";
        else EXPECT_EQ(p.model->error(), happened);
    }
}

// A room a lost answer made, found by one page's read, is the room every page of the client opens
// for the same people: another page's start (or the team list) asks for no second one, even
// before its own room list shows it.
TEST(ChatModel, ARoomALostAnswerMadeIsOpenedByEveryPageWithoutAskingAgain) {
    for (const bool meeting : {true, false}) {
        Page p;
        PlazaChatModel::Hooks hooks;
        hooks.canMarkRead = [] { return false; };
        PlazaChatModel other(p.client.api, hooks);
        // Both pages load before anything is created. The second page's room list is therefore
        // older than the room about to be made, and it can learn of it only through what the
        // client shares.
        for (PlazaChatModel* m : {p.model.get(), &other}) {
            runTask(m->refresh());
            runTask(m->loadTeam());
        }
        const QStringList picked = meeting ? QStringList{"u-2", "u-3"} : QStringList{"u-4"};
        std::optional<PlazaChatPerson> daniel;
        for (const PlazaChatPerson& person : other.people())
            if (person.id == QStringLiteral("u-4")) daniel = person;
        ASSERT_TRUE(daniel);
        // Starts the same conversation on whichever page is given, either as a meeting with two
        // people or as a direct message with one.
        const auto start = [&](PlazaChatModel& m) {
            if (meeting) {
                m.openMeeting();
                for (const QString& id : picked) m.toggleMeetPick(id);
                runTask(m.startQuickMeeting());
            } else {
                runTask(m.openDirect(*daniel));
            }
        };
        p.client.server.clearRequests();
        p.client.server.loseReplies("POST", "/api/rooms", PlazaLostReply::drop);
        start(*p.model);  // held, and the room list read at once shows the room made
        start(other);
        int creates = 0;
        for (const PlazaHttpRequest& r : p.sent("POST", "/api/rooms")) creates += r.target == "/api/rooms";
        EXPECT_EQ(creates, 1) << meeting;
        // The other page opened the room made (the first stays where its user is).
        QString made;
        // Looks into the sandbox's own data for the room's id. That sends no request and does not
        // rely on either page's view of the rooms.
        for (const QJsonValue& r : p.client.sandbox->data.value("rooms").toObject().value("rooms").toArray()) {
            const QJsonObject room = r.toObject();
            // A meeting is recognised by the beginning of its name. A direct message is recognised
            // by its members, which must be exactly u-1 and u-4 in this order, as the arrays are
            // compared element by element.
            if (meeting ? room.value("name").toString().startsWith(QLatin1String("meet-"))
                        : room.value("members").toArray() == QJsonArray{"u-1", "u-4"})
                made = room.value("id").toString();
        }
        ASSERT_FALSE(made.isEmpty()) << meeting;
        EXPECT_EQ(other.selectedRoom(), std::optional<QString>(made)) << meeting;
        EXPECT_EQ(p.model->selectedRoom(), std::optional<QString>(QStringLiteral("general"))) << meeting;
    }
}
