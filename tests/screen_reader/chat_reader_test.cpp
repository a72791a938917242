// The chat page and Quill's composer as a screen reader outside the process reads them: the
// element with the keyboard is the composer itself, named for where the message goes, and the
// open room is the selected row of the conversation list.
#include "reader_fixture.h"

#include "agent/quill_composer.h"
#include "app/sidebar.h"
#include "chat/chat_model.h"
#include "chat/chat_parts.h"
#include "chat/chat_view.h"

#include <QApplication>
#include <QTest>

namespace {

class ChatRead : public ScreenReaderTest {
protected:
    // Every element the reader finds focused.
    static QList<const PlazaReadElement*> focused(const PlazaReadElement& t) {
        QList<const PlazaReadElement*> out;
        for (const PlazaReadElement* e : t.all())
            if (e->has(QStringLiteral("focused"))) out << e;
        return out;
    }
    static QString names(const QList<const PlazaReadElement*>& elements) {
        QStringList out;
        for (const PlazaReadElement* e : elements) out << e->role + u' ' + u'"' + e->name + u'"';
        return out.join(QStringLiteral(", "));
    }
    void activate() {
        client.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(client.window()));
    }
};

TEST_F(ChatRead, TheComposerIsReadByItsRoomAndTheOpenRoomAsSelected) {
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return client.action("Plaza", "Messages") != nullptr; }));
    client.action("Plaza", "Messages")->trigger();
    NativeChatView* chat = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        chat = client.window()->findChild<NativeChatView*>();
        return chat && chat->isVisible() && chat->model().loadedRoom() == QStringLiteral("general");
    }));
    activate();
    chat->composer()->field()->setFocus(Qt::TabFocusReason);
    // One element has the keyboard: the composer, an editable text named for the room.
    EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
        const QList<const PlazaReadElement*> now = focused(t);
        return now.size() == 1 && now.first()->name == QLatin1String("Message #general") &&
               now.first()->has(QStringLiteral("editable"));
    })) << names(focused(tree)).toStdString() << '\n' << lastTree();
    // The open room's row is the selected one, and only it.
    EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
        const PlazaReadElement* general = t.named(QStringLiteral("Channel general"));
        const PlazaReadElement* crit = t.named(QStringLiteral("Channel design-crit"));
        return general && crit && general->has(QStringLiteral("selected")) && !crit->has(QStringLiteral("selected"));
    })) << lastTree();

    // Another room opened: the composer's name and the selected row follow it.
    chat->model().setSelectedRoom(QStringLiteral("design-crit"));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return chat->model().loadedRoom() == QStringLiteral("design-crit"); }));
    chat->composer()->field()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
        const QList<const PlazaReadElement*> now = focused(t);
        const PlazaReadElement* general = t.named(QStringLiteral("Channel general"));
        const PlazaReadElement* crit = t.named(QStringLiteral("Channel design-crit"));
        return now.size() == 1 && now.first()->name == QLatin1String("Message #design-crit") && general && crit &&
               crit->has(QStringLiteral("selected")) && !general->has(QStringLiteral("selected"));
    })) << names(focused(tree)).toStdString() << '\n' << lastTree();
}

TEST_F(ChatRead, QuillsComposerIsReadByItsName) {
    NativeSidebarRow* quill = client.sidebarRow(QStringLiteral("Work with Quill"));
    ASSERT_TRUE(quill);
    QTest::mouseClick(quill, Qt::LeftButton);
    NativeQuillField* field = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* f : client.window()->findChildren<NativeQuillField*>())
            if (f->isVisible()) field = f;
        return field != nullptr;
    }));
    activate();
    field->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
        const QList<const PlazaReadElement*> now = focused(t);
        return now.size() == 1 && now.first()->name == QLatin1String("Message Quill") &&
               now.first()->has(QStringLiteral("editable"));
    })) << names(focused(tree)).toStdString() << '\n' << lastTree();
}

}  // namespace
