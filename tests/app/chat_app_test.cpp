// Team chat in the client as main.cpp assembles it, against the sandbox service: open
// Messages from the menu, pick a room with the mouse, write with the keyboard, send with
// Return, and see the message in the timeline.
#include "shipped_client.h"

#include "app/plaza_application.h"

#include "chat/chat_model.h"
#include "chat/chat_new_conversation.h"
#include "chat/chat_parts.h"
#include "chat/chat_timeline.h"
#include "chat/chat_view.h"
#include "design/theme.h"
#include "huddle/fake_media.h"
#include "huddle/native_huddle.h"
#include "loop_fakes.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "platform/fakes.h"
#include "support/layout_checks.h"
#include "support/private_preferences.h"
#include "support/test_api.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The client against the sandbox with its default arguments. The constructor starts it and does
// not wait, so the tests begin by waiting for a menu action or for the sign-in before they touch a
// page.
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
    // A room is loaded by itself when the page opens. Waiting for that first load keeps it from
    // finishing after the click below and being mistaken for the result of it.
    ASSERT_TRUE(ChatClient::waitFor([&] { return !chat->model().loading() && chat->model().loadedRoom().has_value(); }));

    // Pick "design-crit" in the conversation list with the mouse.
    ChatRoomList* list = chat->roomList();
    // Conversations are found by id, not by a fixed position, so the order of the list does not
    // matter. The check for 0 or more stops the test when the room is not listed.
    const int row = list->rows()->rowOfRoom(QStringLiteral("design-crit"));
    ASSERT_GE(row, 0);
    const QRect rect = list->visualRect(list->rows()->index(row));
    // visualRect is in viewport coordinates, and item views take their mouse events there, so the
    // click is sent to the viewport and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // Waits for the loaded room, not the selected one: the selection can change at once, while the
    // messages come from the service.
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->model().loadedRoom() == QStringLiteral("design-crit"); }));
    EXPECT_EQ(chat->composer()->field()->placeholderText(), QStringLiteral("Message #design-crit"));

    // Write and send with the keyboard.
    chat->composer()->field()->setFocus();
    // The text holds markup on purpose: it has to come back in the timeline with "<b>" and "</b>"
    // as plain characters, exactly as typed.
    QTest::keyClicks(chat->composer()->field(), QStringLiteral("Shipping the new <b>mockups</b> today"));
    EXPECT_TRUE(chat->composer()->sendButton()->isEnabled());
    QTest::keyClick(chat->composer()->field(), Qt::Key_Return);
    // Looks through all rows and not just the last, so a message that arrives after this one does
    // not hide it.
    ASSERT_TRUE(ChatClient::waitFor([&] {
        auto* timeline = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
        for (int i = 0; i < timeline->rowCount(); ++i)
            if (timeline->message(i).body == QStringLiteral("Shipping the new <b>mockups</b> today")) return true;
        return false;
    }));
    // After a send the field is empty again, and with nothing to send the button is disabled, as
    // opposed to the enabled state seen after typing.
    EXPECT_TRUE(chat->composer()->field()->toPlainText().isEmpty());
    EXPECT_FALSE(chat->composer()->sendButton()->isEnabled());
    EXPECT_TRUE(chat->model().error().isEmpty());
}

namespace {

// Delivers a mouse event directly, so the target's handlers have run when this returns. The
// position is in the target's own coordinates. The last argument holds the buttons down after the
// event: left for a press, none for a move or a release.
void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// Clicks the hovered row's action bar button of this kind (false: not shown).
bool clickBar(ChatTimelineView* view, int row, ChatRowHit::Kind kind) {
    // The row is scrolled into view first, because the rectangle of a row outside the viewport
    // would put the pointer where nothing can be hit.
    view->scrollTo(view->model()->index(row, 0));
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    // Hovering comes before the bar is read, as the bar belongs to the hovered row. The point is 3
    // pixels above the row's lower edge, at half its width.
    mouse(view->viewport(), QEvent::MouseMove, QPoint(rect.center().x(), rect.bottom() - 3), Qt::NoButton);
    for (const auto& [k, r] : view->actionBar()) {
        if (k != kind) continue;
        // The pointer moves onto the button before the press, in the order a real mouse would
        // give, so the view's hover state fits the point pressed.
        mouse(view->viewport(), QEvent::MouseMove, r.center(), Qt::NoButton);
        mouse(view->viewport(), QEvent::MouseButtonPress, r.center(), Qt::LeftButton);
        mouse(view->viewport(), QEvent::MouseButtonRelease, r.center(), Qt::NoButton);
        // True says the click was sent, not that it had its effect; the callers wait for the
        // sheet, the popup or the changed row themselves.
        return true;
    }
    return false;
}

// Finds the first visible widget of type T whose text or accessible name is exactly this, so
// buttons that show just an icon can be found too. Gives null when there is none. T needs a text()
// method.
template <class T> T* chatNamed(QWidget* in, const QString& text) {
    for (T* w : in->findChildren<T*>())
        if (w->isVisible() && (w->text() == text || w->accessibleName() == text)) return w;
    return nullptr;
}

}  // namespace

// The rich room by pointer: earlier pages, a reaction from the hover bar, a message sent,
// edited and deleted from its bar, and a thread opened from its link.
TEST(ChatApplication, RichRoomEarlierPagesReactEditDeleteAndThreadFromTheHoverBar) {
    ChatClient c;
    ASSERT_TRUE(ChatClient::waitFor([&] { return c.action("Plaza", "Messages") != nullptr; }));
    c.action("Plaza", "Messages")->trigger();
    NativeChatView* chat = nullptr;
    ASSERT_TRUE(ChatClient::waitFor([&] { return (chat = c.window()->findChild<NativeChatView*>()) != nullptr; }));
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(ChatClient::waitFor([&] { return !m.loading() && m.loadedRoom().has_value(); }));
    ChatRoomList* list = chat->roomList();
    const int studio = list->rows()->rowOfRoom(QStringLiteral("studio"));
    ASSERT_GE(studio, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->rows()->index(studio)).center());
    ASSERT_TRUE(ChatClient::waitFor([&] { return m.loadedRoom() == QStringLiteral("studio"); }));
    ChatTimelineView* view = chat->timeline();
    auto* rows = qobject_cast<ChatTimelineModel*>(view->model());
    // The first page holds 50 messages. One press on the button below brings the page before it,
    // which makes 100; the exact counts would also show a page added twice.
    ASSERT_TRUE(ChatClient::waitFor([&] { return rows->rowCount() == 50; }));

    // Earlier messages, from the button above the timeline.
    QPushButton* earlier = chatNamed<QPushButton>(chat, QStringLiteral("Load earlier messages"));
    ASSERT_NE(earlier, nullptr);
    earlier->click();
    ASSERT_TRUE(ChatClient::waitFor([&] { return rows->rowCount() == 100; }));

    // A reaction from the bar's picker on the newest message, picked with the keyboard; the
    // picker is named for screen readers while it is open, and so are its choices.
    const QString newest = rows->message(rows->rowCount() - 1).id;
    ASSERT_TRUE(clickBar(view, rows->rowCount() - 1, ChatRowHit::Kind::react));
    ChatEmojiPicker* picker = nullptr;
    // The picker is a popup, so it is taken from the application and not searched for in the chat.
    // The cast gives null for some other popup, and the wait then goes on.
    ASSERT_TRUE(ChatClient::waitFor([&] { return (picker = qobject_cast<ChatEmojiPicker*>(QApplication::activePopupWidget())); }));
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    EXPECT_EQ(popup->text(QAccessible::Name), QStringLiteral("Add a reaction"));
    EXPECT_FALSE(popup->state().invisible);
    // Asserted and not just expected, because the next line reads the first child.
    ASSERT_EQ(popup->childCount(), 5);
    EXPECT_EQ(popup->child(0)->text(QAccessible::Name), QStringLiteral("Thumbs up"));
    // Return acts on the choice that has the focus, so the test waits until that is the first one,
    // named "Thumbs up" above.
    ASSERT_TRUE(ChatClient::waitFor([&] { return QApplication::focusWidget() == picker->choices().first(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The reaction has to be the user's own: the same emoji from someone else has mine unset and
    // does not count. A message without reactions holds no list, which is read as an empty one.
    ASSERT_TRUE(ChatClient::waitFor([&] {
        const int r = rows->rowOf(newest);
        for (const PlazaReaction& x : rows->message(r).reactions.value_or(QList<PlazaReaction>{}))
            if (x.mine && x.emoji == QString::fromUtf8("👍")) return true;
        return false;
    }));

    // Send, edit from the bar, then delete from the bar.
    ChatMessageField* field = chat->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Draft for the <i>client</i>"));
    QTest::keyClick(field, Qt::Key_Return);
    // The new message is expected as the last row, and its id is taken from there for the edit and
    // the delete that follow.
    ASSERT_TRUE(ChatClient::waitFor([&] { return rows->message(rows->rowCount() - 1).body == QStringLiteral("Draft for the <i>client</i>"); }));
    const QString mine = rows->message(rows->rowCount() - 1).id;
    QTest::qWait(100);
    ASSERT_TRUE(clickBar(view, rows->rowOf(mine), ChatRowHit::Kind::edit));
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->sheet() != nullptr; }));
    auto* editor = chat->sheet()->findChild<ChatMessageField*>();
    ASSERT_NE(editor, nullptr);
    // With the old text selected, the first typed key replaces it; otherwise the new words would
    // be added to the draft.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Final for the client"));
    chatNamed<QPushButton>(chat->sheet(), QStringLiteral("Save"))->click();
    // Both have to hold: the row shows the new text and the sheet has closed. The delete below
    // waits for a sheet to appear, and one left over from the edit would satisfy it too early.
    ASSERT_TRUE(ChatClient::waitFor([&] {
        const int r = rows->rowOf(mine);
        return r >= 0 && rows->message(r).body == QStringLiteral("Final for the client") && chat->sheet() == nullptr;
    }));
    ASSERT_TRUE(clickBar(view, rows->rowOf(mine), ChatRowHit::Kind::remove));
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->sheet() != nullptr; }));
    chatNamed<QPushButton>(chat->sheet(), QStringLiteral("Delete message"))->click();
    // Two outcomes count as deleted: the row is gone, so rowOf is negative, or it stays as a
    // message marked with its time of deletion. The order of the test matters, as a negative row
    // must not be read.
    ASSERT_TRUE(ChatClient::waitFor([&] {
        const int r = rows->rowOf(mine);
        return r < 0 || rows->message(r).deleted_at.has_value();
    }));

    // A thread from its "replies" link.
    int threadRow = -1;
    // Searches from the newest message to the oldest and stops at the first with replies, leaving
    // out deleted ones.
    for (int r = rows->rowCount() - 1; r >= 0 && threadRow < 0; --r)
        if (rows->message(r).reply_count > 0 && !rows->message(r).deleted_at) threadRow = r;
    ASSERT_GE(threadRow, 0);
    // Centred, so that the whole row is likely to be in view and the link at its lower end can be
    // reached by the pointer.
    view->scrollTo(rows->index(threadRow), QAbstractItemView::PositionAtCenter);
    QTest::qWait(50);
    const QRect rect = view->visualRect(rows->index(threadRow));
    auto* delegate = qobject_cast<ChatMessageDelegate*>(view->itemDelegate());
    QPoint link;
    // The delegate draws the link, so there is no widget to look for; it is asked point by point
    // what lies there. The scan goes up from the bottom edge in steps of 3 pixels and across from
    // 60 to 400 in steps of 6. A null point means not found yet and keeps both loops running.
    for (int y = rect.bottom(); y > rect.top() && link.isNull(); y -= 3)
        for (int x = rect.left() + 60; x < rect.left() + 400 && link.isNull(); x += 6)
            if (delegate->hit(rect, threadRow, QPoint(x, y)).kind == ChatRowHit::Kind::threadLink) link = QPoint(x, y);
    ASSERT_FALSE(link.isNull());
    mouse(view->viewport(), QEvent::MouseMove, link, Qt::NoButton);
    mouse(view->viewport(), QEvent::MouseButtonPress, link, Qt::LeftButton);
    mouse(view->viewport(), QEvent::MouseButtonRelease, link, Qt::NoButton);
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->sheet() != nullptr && m.selectedThread().has_value(); }));
    // The thread opened must be that of the row clicked, compared by message id.
    EXPECT_EQ(m.selectedThread()->id, rows->message(threadRow).id);
    EXPECT_TRUE(m.error().isEmpty());
}

// The header's create menu opens the new-channel window named for screen readers; a create
// whose answer is lost says the channel may exist and keeps Create refused, however often it
// is pressed: the service holds one channel.
TEST(ChatApplication, NewChannelWindowIsNamedAndAnUnclearCreateIsNotRepeated) {
    ChatClient c;
    ASSERT_TRUE(ChatClient::waitFor([&] { return c.signedIn(); }));
    QAction* create = nullptr;
    // The action is found by its object name, so the menu itself need not be opened.
    ASSERT_TRUE(ChatClient::waitFor([&] { return (create = c.window()->findChild<QAction*>(QStringLiteral("create.channel"))); }));
    create->trigger();
    NativeNewConversationSheet* sheet = nullptr;
    ASSERT_TRUE(ChatClient::waitFor([&] {
        // The sheet is looked for under all top-level windows, since it shows in a window of its
        // own and not as part of the main one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = w->findChild<NativeNewConversationSheet*>(); s && s->isVisible()) sheet = s;
        return sheet != nullptr;
    }));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(sheet->window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Dialog);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Create channel"));
    // Its member list scrolls with the client's thin scroll bar, not the toolkit's arrows.
    for (QScrollArea* area : sheet->findChildren<QScrollArea*>())
        EXPECT_TRUE(area->verticalScrollBar()->styleSheet().contains(QStringLiteral("add-line")));

    auto* name = sheet->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Launch Review"));
    QPushButton* go = chatNamed<QPushButton>(sheet, QStringLiteral("Create channel"));
    ASSERT_NE(go, nullptr);
    ASSERT_TRUE(go->isEnabled());
    // From here on the answer to a create is lost on its way back, so the client cannot know
    // whether the channel was made. The request list is cleared after it, so that the count at the
    // end starts with the first press.
    c.server.loseReplies("POST", "/api/rooms", PlazaLostReply::badGateway);
    c.server.clearRequests();
    go->click();
    // Waits for the end of the request and for its message together; an empty error could also
    // mean that the request has not started.
    ASSERT_TRUE(ChatClient::waitFor([&] { return !sheet->model().busy() && !sheet->model().error().isEmpty(); }));
    EXPECT_EQ(sheet->model().error(), PlazaNewConversationModel::unclearMessage());
    EXPECT_FALSE(go->isEnabled()) << "refused until the window is opened again";
    // Tries both ways to send again: the button, whose click() does nothing while it is disabled,
    // and Return in the name field, which does not go through the button's own click.
    go->click();
    QTest::keyClick(name, Qt::Key_Return);
    // A second request would reach the server only once the event loop runs, so it gets time to
    // arrive before the count.
    QTest::qWait(200);
    int posts = 0;
    // The comparison adds 1 or 0, so a POST to /api/rooms counts and a GET of the same path does
    // not.
    for (const PlazaHttpRequest& r : c.server.requests()) posts += r.method == "POST" && r.target == "/api/rooms";
    EXPECT_EQ(posts, 1);
}

// Opened from the menu, the chat page takes the keyboard on its first control (typing then
// reaches the page, not the sidebar); at the smallest window nothing on it overlaps or is cut.
TEST(ChatApplication, MessagesTakesTheKeyboardAndFitsTheSmallestWindow) {
    ChatClient c;
    ASSERT_TRUE(ChatClient::waitFor([&] { return c.action("Plaza", "Messages") != nullptr; }));
    // The size is set before the page is opened, so the chat is laid out for the small window from
    // the start.
    c.window()->resize(1000, 600);
    c.window()->show();
    QApplication::setActiveWindow(c.window());
    QTest::qWait(50);
    c.action("Plaza", "Messages")->trigger();
    NativeChatView* chat = nullptr;
    ASSERT_TRUE(ChatClient::waitFor([&] { return (chat = c.window()->findChild<NativeChatView*>()) && chat->isVisible(); }));
    ASSERT_TRUE(ChatClient::waitFor([&] { return !chat->model().loading() && chat->model().loadedRoom().has_value(); }));
    // The focus may be on the page or on a widget inside it. The text after the check names the
    // widget that has it when the wait runs out.
    EXPECT_TRUE(ChatClient::waitFor([&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && chat->isAncestorOf(focus);
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "none");
    // Lets the layout come to rest; positions read in the middle of it could report overlaps that
    // do not last.
    QTest::qWait(200);
    EXPECT_TRUE(plazaOverlappingChildren(chat).isEmpty()) << plazaOverlappingChildren(chat).join(", ").toStdString();
    EXPECT_TRUE(plazaClippedTexts(chat).isEmpty()) << plazaClippedTexts(chat).join(", ").toStdString();
    // Pictures to look at, when asked for (CHAT_SCREENSHOTS names a folder).
    if (const QString dir = qEnvironmentVariable("CHAT_SCREENSHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const bool dark : {false, true}) {
            PlazaTheme::instance().setAppearanceOverride(dark);
            QTest::qWait(150);
            c.window()->grab().save(QDir(dir).filePath(dark ? QStringLiteral("client-1000x600-dark.png") : QStringLiteral("client-1000x600-light.png")));
        }
        // The theme is one instance for the process, so the override is taken off again; left on
        // dark, it would colour the tests that run after this one.
        PlazaTheme::instance().setAppearanceOverride(std::nullopt);
    }
}

namespace {

// With CHAT_SCREENSHOTS set to a folder, keeps the window in light and dark.
void shootBoth(QWidget* w, const QString& name) {
    // Without the variable this returns before it touches the theme, so a normal run neither waits
    // nor writes files.
    const QString dir = qEnvironmentVariable("CHAT_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    for (bool dark : {false, true}) {
        PlazaTheme::instance().setAppearanceOverride(dark);
        // The new colours are painted through the event loop, so the picture is taken after a
        // short wait. The name "app-gif" gives "app-gif-light.png" and then "app-gif-dark.png".
        QTest::qWait(150);
        w->grab().save(QDir(dir).filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }
    PlazaTheme::instance().setAppearanceOverride(false);
}

// Whether the media framework is loaded in this process.
bool mediaFrameworkLoaded() {
    // Linux lists the files mapped into a process here, its shared libraries among them, so the
    // name of the library tells whether it is loaded. Where the file cannot be opened the answer
    // is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

}  // namespace

// A video plays in its row by keyboard alone, and the media framework is loaded only then.
TEST(ChatApplication, AVideoPlaysInItsRowByKeyboardAndLoadsTheMediaFrameworkOnlyThen) {
    // Read before the client exists. An earlier test in the same process may have loaded the
    // framework already, and then the check that it is not loaded yet would say nothing, so it is
    // left out below.
    const bool loadedBefore = mediaFrameworkLoaded();
    ChatClient c;
    ASSERT_TRUE(ChatClient::waitFor([&] { return c.action("Plaza", "Messages") != nullptr; }));
    c.action("Plaza", "Messages")->trigger();
    NativeChatView* chat = nullptr;
    ASSERT_TRUE(ChatClient::waitFor([&] { return (chat = c.window()->findChild<NativeChatView*>()) != nullptr; }));
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->model().loadedRoom().has_value(); }));
    chat->model().setSelectedRoom(QStringLiteral("studio"));
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->model().loadedRoom() == QStringLiteral("studio"); }));
    ChatTimelineView* view = chat->timeline();
    auto* rows = qobject_cast<ChatTimelineModel*>(view->model());
    int videoRow = -1;
    // The rows fill in after the room has loaded, so the search is repeated until a video turns
    // up. With several videos the one furthest down is kept.
    ASSERT_TRUE(ChatClient::waitFor([&] {
        for (int r = 0; r < rows->rowCount(); ++r)
            for (const PlazaAttachment& a : rows->message(r).attachments)
                if (a.media_type == QStringLiteral("video/mp4")) videoRow = r;
        return videoRow >= 0;
    }));
    // A copy, so it does not depend on the row staying in place. It takes the first attachment, so
    // the video has to come first in its message.
    const PlazaAttachment video = rows->message(videoRow).attachments.first();
    ChatMediaCache* media = chat->findChild<ChatMediaCache*>();
    ASSERT_NE(media, nullptr);
    view->scrollTo(rows->index(videoRow), QAbstractItemView::PositionAtCenter);
    // repaint() draws at once, so each round of the wait paints the row again, and the cache's
    // state is read after that.
    ASSERT_TRUE(ChatClient::waitFor([&] {
        view->viewport()->repaint();
        return media->videoState(QStringLiteral("studio"), video) == ChatMediaCache::VideoState::ready;
    }));
    if (!loadedBefore) {
        EXPECT_FALSE(mediaFrameworkLoaded()) << "showing a video's row does not load the media framework";
    }

    view->setFocus();
    // The video's row is made current, because Return acts on the current row; with the focus on
    // the view, no pointer is involved.
    view->setCurrentIndex(rows->index(videoRow));
    QTest::keyClick(view, Qt::Key_Return);
    // A frame exists only once decoding has begun, so this shows more than the play request having
    // been accepted. The framework is expected to be loaded from this point.
    ASSERT_TRUE(ChatClient::waitFor([&] {
        view->viewport()->repaint();
        return media->videoFrame(QStringLiteral("studio"), video) != nullptr;
    }));
    EXPECT_TRUE(mediaFrameworkLoaded());
    EXPECT_TRUE(media->videoPlaying(QStringLiteral("studio"), video));
    view->scrollTo(rows->index(videoRow), QAbstractItemView::PositionAtCenter);
    shootBoth(c.window(), QStringLiteral("app-video"));
    // Checked right after the key without a wait, so Escape has to end the video within its own
    // key event.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(media->videoActive(QStringLiteral("studio"), video));
}

// The GIF picker by keyboard: the composer's GIF button opens it, typed words search, Return
// sends the first result and the picker closes.
TEST(ChatApplication, TheGifPickerWorksByKeyboard) {
    ChatClient c;
    ASSERT_TRUE(ChatClient::waitFor([&] { return c.action("Plaza", "Messages") != nullptr; }));
    c.action("Plaza", "Messages")->trigger();
    NativeChatView* chat = nullptr;
    ASSERT_TRUE(ChatClient::waitFor([&] { return (chat = c.window()->findChild<NativeChatView*>()) != nullptr; }));
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->model().loadedRoom().has_value(); }));
    QToolButton* gif = nullptr;
    // The button is found by its accessible name, the one a screen reader speaks, so the test also
    // fails if that name is lost.
    for (QToolButton* b : chat->composer()->findChildren<QToolButton*>())
        if (b->accessibleName() == QStringLiteral("Send a GIF")) gif = b;
    ASSERT_NE(gif, nullptr);
    gif->setFocus();
    QTest::keyClick(gif, Qt::Key_Space);
    ASSERT_TRUE(ChatClient::waitFor([&] { return chat->sheet() != nullptr && chat->sheet()->isVisible(); }));
    auto* search = chat->sheet()->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    // The focus has to have reached the field before the typing starts, since that is where the
    // user's keys would go.
    ASSERT_TRUE(ChatClient::waitFor([&] { return search->hasFocus(); })) << "the search field takes the focus";
    QTest::keyClicks(search, QStringLiteral("cat"));
    auto* grid = chat->sheet()->findChild<QListWidget*>(QStringLiteral("gifGrid"));
    ASSERT_NE(grid, nullptr);
    // Waits for the search to be answered: the grid must be down to the single match for "cat".
    // Return sends the first result, so a grid still showing other pictures would send the wrong
    // one.
    ASSERT_TRUE(ChatClient::waitFor([&] { return grid->count() == 1; }));
    QTest::qWait(300);  // its preview
    shootBoth(chat->sheet(), QStringLiteral("app-gif"));
    // Return is pressed in the search field and not in the grid, so the first result can be sent
    // without leaving the field.
    QTest::keyClick(search, Qt::Key_Return);
    auto* rows = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    ASSERT_TRUE(ChatClient::waitFor([&] {
        // An empty timeline would make the index below -1, so the wait goes on until there is a
        // row.
        if (rows->rowCount() == 0) return false;
        const PlazaMessage& last = rows->message(rows->rowCount() - 1);
        return !last.attachments.isEmpty() && last.attachments.first().name == QStringLiteral("Cat GIF.gif");
    }));
    // The picker closes on its own after the send, which may be later than the message appears,
    // hence a second wait.
    EXPECT_TRUE(ChatClient::waitFor([&] { return chat->sheet() == nullptr; }));
}
