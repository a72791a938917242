// Team chat in the client as main.cpp assembles it, against the sandbox service: open
// Messages from the menu, pick a room with the mouse, write with the keyboard, send with
// Return, and see the message in the timeline.
#include "app/plaza_application.h"

#include "chat/chat_model.h"
#include "chat/chat_parts.h"
#include "chat/chat_timeline.h"
#include "chat/chat_view.h"
#include "huddle/fake_media.h"
#include "huddle/native_huddle.h"
#include "loop_fakes.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "platform/fakes.h"
#include "support/private_preferences.h"
#include "support/test_api.h"

#include <QApplication>
#include <QJsonArray>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct ChatClient {
    // Preferences of this test only: the other application tests run beside it and read the
    // same user's last room.
    PlazaPrivatePreferences preferences;
    bool prepared = (preferences.SetUp(), true);
    PlazaLoopbackServer server;
    FakeKeyring keyring;
    FakeUrlOpener urls;
    FakeNotifier notifier;
    FakeBadge badge;
    FakeAutostart autostart;
    ManualDelay* delay = new ManualDelay;
    PlazaAPI* api = nullptr;
    std::unique_ptr<PlazaApplication> app;

    ChatClient() {
        PlazaSandboxState& sandbox = server.installSandbox();
        sandbox.sessions.insert("stored-cookie", QStringLiteral("u-1"));
        sandbox.csrf.insert("stored-cookie", "csrf-1");
        keyring.setItem(QString::fromLatin1(NativeSessionStore::service), QString::fromLatin1(NativeSessionStore::account),
                        "stored-cookie");
        PlazaApplication::Options options;
        options.services = {&keyring, &urls, &notifier, &badge, &autostart,
                            [this](NativeSessionStore& store, PlazaBadge& b) -> std::unique_ptr<PlazaAPI> {
                                auto made = std::make_unique<TestPlazaAPI>(server, store, b);
                                api = made.get();
                                return made;
                            }};
        options.huddle = [this](QObject* parent) -> PlazaHuddleEngine* {
            return new NativeHuddle(*api, parent, [](QObject* p) { return new FakeMedia(p); });
        };
        options.registerScreens = plazaRegisterScreens;
        options.loopDelay = delay;
        app = std::make_unique<PlazaApplication>(std::move(options));
        delay->setParent(app.get());
        app->start();
    }
    ~ChatClient() {
        app.reset();
        preferences.TearDown();
    }

    static bool waitFor(const std::function<bool()>& f) { return QTest::qWaitFor(f, 10000); }
    QWidget* window() { return app->delegate().window(); }
    QAction* action(const QString& menu, const QString& text) {
        for (QAction* top : app->delegate().menu()->bar()->actions()) {
            if (!top->menu() || top->text() != menu) continue;
            for (QAction* a : top->menu()->actions())
                if (a->text() == text) return a;
        }
        return nullptr;
    }
};

}  // namespace

TEST(ChatApplication, OpenMessagesPickARoomSendAMessageAndSeeIt) {
    ChatClient c;
    ASSERT_TRUE(ChatClient::waitFor([&] { return c.action("Plaza", "Messages") != nullptr; }));
    c.action("Plaza", "Messages")->trigger();
    NativeChatView* chat = nullptr;
    ASSERT_TRUE(ChatClient::waitFor([&] { return (chat = c.window()->findChild<NativeChatView*>()) != nullptr; }));
    ASSERT_TRUE(ChatClient::waitFor([&] { return !chat->model().loading() && chat->model().loadedRoom().has_value(); }));

    // Pick "design-crit" in the conversation list with the mouse.
    ChatRoomList* list = chat->roomList();
    const int row = list->rows()->rowOfRoom(QStringLiteral("design-crit"));
    ASSERT_GE(row, 0);
    const QRect rect = list->visualRect(list->rows()->index(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->model().loadedRoom() == QStringLiteral("design-crit"); }));
    EXPECT_EQ(chat->composer()->field()->placeholderText(), QStringLiteral("Message #design-crit"));

    // Write and send with the keyboard.
    chat->composer()->field()->setFocus();
    QTest::keyClicks(chat->composer()->field(), QStringLiteral("Shipping the new <b>mockups</b> today"));
    EXPECT_TRUE(chat->composer()->sendButton()->isEnabled());
    QTest::keyClick(chat->composer()->field(), Qt::Key_Return);
    ASSERT_TRUE(ChatClient::waitFor([&] {
        auto* timeline = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
        for (int i = 0; i < timeline->rowCount(); ++i)
            if (timeline->message(i).body == QStringLiteral("Shipping the new <b>mockups</b> today")) return true;
        return false;
    }));
    EXPECT_TRUE(chat->composer()->field()->toPlainText().isEmpty());
    EXPECT_FALSE(chat->composer()->sendButton()->isEnabled());
    EXPECT_TRUE(chat->model().error().isEmpty());
}
