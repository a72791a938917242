// Team chat in the client as main.cpp assembles it, against the sandbox service: open
// Messages from the menu, pick a room with the mouse, write with the keyboard, send with
// Return, and see the message in the timeline.
#include "shipped_client.h"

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

struct ChatClient : PlazaShippedClient {
    ChatClient() {
        serveSandbox();
        start();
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
