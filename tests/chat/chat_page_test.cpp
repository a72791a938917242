// The chat page's finish: row heights that follow their messages and the width, growing text
// fields, focus and the Tab walk, the page at the smallest window, names and roles for screen
// readers, service names with "&", and avatar initials that read in both appearances.
#include "chat/chat_model.h"
#include "chat/chat_parts.h"
#include "chat/chat_screen.h"
#include "chat/chat_timeline.h"
#include "chat/chat_view.h"
#include "design/theme.h"
#include "design/widgets.h"
#include "support/layout_checks.h"
#include "support/screen_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace {

PlazaMessage message(const char* id, const char* user, const QString& body, const char* at, qint64 seq) {
    PlazaMessage m;
    m.id = QString::fromLatin1(id);
    m.user_id = QString::fromLatin1(user);
    m.author = m.user_id == QLatin1String("u-2") ? QStringLiteral("Priya Raman") : QStringLiteral("Tobias Lind");
    m.body = body;
    m.created_at = QString::fromLatin1(at);
    m.seq = seq;
    return m;
}

NativeChatView* buildChatPage(PlazaScreenHarness& h, QSize size = QSize(1180, 760)) {
    QSettings().clear();
    h.client.signInSandbox(QStringLiteral("u-1"));
    registerChatScreen(h.registry);
    QWidget* page = h.build(PlazaScreenView::chat, PlazaDestination(PlazaScreen::chat));
    page->window()->resize(size);
    return qobject_cast<NativeChatView*>(page);
}

// Every row's height as the delegate gives it, and as a delegate that never measured before
// gives it.
void expectFreshHeights(ChatTimelineModel& rows, ChatMessageDelegate& delegate, int width, const char* step) {
    ChatMessageDelegate fresh(&rows, delegate.context());
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 10);
    for (int row = 0; row < rows.rowCount(); ++row)
        EXPECT_EQ(delegate.sizeHint(option, rows.index(row)).height(), fresh.sizeHint(option, rows.index(row)).height())
            << step << ": row " << row;
}

}  // namespace

// The measured heights follow an edit, a reaction, a message put in front (which regroups the
// first row) and any width.
TEST(ChatPage, RowHeightsFollowTheirMessagesNeighboursAndWidth) {
    ChatTimelineModel rows;
    ChatMessageDelegate delegate(&rows, {});
    const QString longText = QString(QStringLiteral("A long message that wraps over several lines of the timeline. ")).repeated(12);
    QList<PlazaMessage> list{message("a", "u-2", longText, "2026-03-02T10:00:00Z", 10),
                             message("b", "u-2", QStringLiteral("Short"), "2026-03-02T10:01:00Z", 11),
                             message("c", "u-3", QStringLiteral("Another day"), "2026-03-03T09:00:00Z", 12)};
    rows.setMessages(list, std::nullopt);
    for (const int width : {700, 420, 700}) expectFreshHeights(rows, delegate, width, "first measure");
    // The long message is edited short: no blank band under it.
    list[0].body = QStringLiteral("Now short");
    rows.setMessages(list, std::nullopt);
    expectFreshHeights(rows, delegate, 700, "edit");
    // A reaction adds a line of chips.
    list[1].reactions = QList<PlazaReaction>{PlazaReaction{QString::fromUtf8("\U0001F44D"), 2, true}};
    rows.setMessages(list, std::nullopt);
    expectFreshHeights(rows, delegate, 700, "reaction");
    // An older page in front: the former first row now continues a group and has no day divider.
    list.prepend(message("z", "u-2", QStringLiteral("Earlier"), "2026-03-02T09:59:00Z", 9));
    rows.setMessages(list, std::nullopt);
    expectFreshHeights(rows, delegate, 700, "older page");
    expectFreshHeights(rows, delegate, 360, "narrow");
}

// On screen: after an edit the view lays its rows out again at their new heights, and at a new
// width every row has the height of its text there.
TEST(ChatPage, TheTimelineLaysOutRowsAgainWhenTheyOrTheWidthChange) {
    ChatTimelineModel rows;
    ChatTimelineView view;
    view.setModel(&rows);
    auto* delegate = new ChatMessageDelegate(&rows, {}, &view);
    view.setItemDelegate(delegate);
    view.resize(800, 500);
    view.show();
    const QString longText = QString(QStringLiteral("Wrapped words run on and on across the row. ")).repeated(14);
    QList<PlazaMessage> list{message("a", "u-2", longText, "2026-03-02T10:00:00Z", 10),
                             message("b", "u-3", QStringLiteral("Next"), "2026-03-03T10:00:00Z", 11)};
    rows.setMessages(list, std::nullopt);
    auto matches = [&] {
        ChatMessageDelegate fresh(&rows, {});
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, view.viewport()->width(), 10);
        for (int row = 0; row < rows.rowCount(); ++row)
            if (view.visualRect(rows.index(row)).height() != fresh.sizeHint(option, rows.index(row)).height()) return false;
        return view.visualRect(rows.index(1)).top() == view.visualRect(rows.index(0)).bottom() + 1;
    };
    ASSERT_TRUE(QTest::qWaitFor(matches, 2000));
    list[0].body = QStringLiteral("Short now");
    rows.setMessages(list, std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor(matches, 2000)) << "an edited row keeps no stale height";
    view.resize(460, 500);
    list[0].body = longText;
    rows.setMessages(list, std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor(matches, 2000)) << "narrower";
    view.resize(900, 500);
    EXPECT_TRUE(QTest::qWaitFor(matches, 2000)) << "wider";
}

// The composer's and the thread's fields grow with their text up to their most lines, then
// scroll with the client's thin scroll bar (no arrow buttons).
TEST(ChatPage, MessageFieldsGrowUpToTheirMostLinesThenScrollThinly) {
    for (const int most : {8, 5}) {
        QWidget box;
        auto* col = new QVBoxLayout(&box);
        auto* above = new QWidget(&box);
        above->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        col->addWidget(above, 1);
        auto* field = new ChatMessageField(most, &box);
        col->addWidget(field);
        box.resize(420, 700);
        box.show();
        QApplication::processEvents();
        const int line = field->fontMetrics().lineSpacing();
        auto heightFor = [&](int lines) {
            QStringList text;
            for (int i = 0; i < lines; ++i) text << QStringLiteral("line %1").arg(i + 1);
            field->setPlainText(text.join(QLatin1Char('\n')));
            QApplication::processEvents();
            QApplication::processEvents();
            return field->height();
        };
        const int one = heightFor(1);
        EXPECT_LT(one, 2 * line + 12) << most;
        const int three = heightFor(3);
        EXPECT_GE(three - one, 2 * line - 1) << most << ": it grows line by line";
        const int atMost = heightFor(most);
        EXPECT_GE(atMost - one, (most - 1) * line - 1) << most;
        EXPECT_FALSE(field->verticalScrollBar()->isVisible()) << most << ": every line shows";
        const int beyond = heightFor(most + 6);
        EXPECT_EQ(beyond, atMost) << most << ": no taller than its most lines";
        EXPECT_TRUE(field->verticalScrollBar()->isVisible()) << most;
        EXPECT_LE(field->verticalScrollBar()->width(), plaza::ui::kScrollBarWidth) << most << ": the thin scroll bar";
        EXPECT_TRUE(field->verticalScrollBar()->styleSheet().contains(QStringLiteral("add-line"))) << most;
    }
}

// On the page at the smallest window: the composer and the thread's reply field grow as lines
// are typed (Shift+Return in the composer, Return in the reply) and stop at their most.
TEST(ChatPage, TheComposerAndTheReplyFieldGrowOnThePage) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatPage(h, QSize(1000, 600));
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    auto grow = [](ChatMessageField* field, int most, Qt::KeyboardModifiers newline) {
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("one"));
        QTest::qWait(50);
        const int line = field->fontMetrics().lineSpacing();
        const int one = field->height();
        for (int i = 2; i <= most + 3; ++i) {
            QTest::keyClick(field, Qt::Key_Return, newline);
            QTest::keyClicks(field, QStringLiteral("line"));
        }
        QTest::qWait(50);
        EXPECT_GE(field->height() - one, (most - 1) * line - 1) << most;
        EXPECT_LE(field->height() - one, most * line) << most;
        EXPECT_TRUE(field->verticalScrollBar()->isVisible()) << most;
    };
    grow(chat->composer()->field(), 8, Qt::ShiftModifier);
    chat->composer()->field()->clear();
    auto* rows = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    m.openThread(rows->message(rows->rowCount() - 1));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr; }));
    auto* reply = chat->sheet()->findChild<ChatMessageField*>();
    ASSERT_NE(reply, nullptr);
    grow(reply, 5, Qt::NoModifier);
}

// Shown, the page takes the keyboard on its first control; Tab then walks its controls in
// reading order, each shown and drawing focus, and comes round.
TEST(ChatPage, TakesFocusWhenShownAndTabWalksItsControlsInOrder) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatPage(h);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->model().loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    QApplication::setActiveWindow(chat->window());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        return QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() == QStringLiteral("New conversation");
    }));
    chat->composer()->field()->setPlainText(QStringLiteral("Hello"));  // (an empty draft disables Send)
    // The team's presence arrives on its own read.
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return !chat->model().people().isEmpty(); }));
    const auto stops = plazaFocusWalk(chat->window(), 15);
    EXPECT_EQ(plazaFocusNames(stops),
              QStringList({"Find a conversation", "Conversations", "Team, 12 active", "Start a huddle", "Start a video call",
                           "Channel settings", "Messages", "Attach files", "Message #general", "Send message", "Add an emoji",
                           "Mention someone", "Send a GIF", "Start a video call", "New conversation"}));
    EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(", ").toStdString();
    for (const PlazaFocusStop& s : stops) EXPECT_TRUE(s.takesTab) << s.name.toStdString();
}

// Sending, by Return in the field or by the Send button from the keyboard, leaves the keyboard in
// the composer for the next message.
TEST(ChatPage, SendKeepsTheKeyboardInTheComposer) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatPage(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    QApplication::setActiveWindow(chat->window());
    ChatMessageField* field = chat->composer()->field();
    for (const bool byButton : {false, true}) {
        field->setFocus();
        QTest::keyClicks(field, byButton ? QStringLiteral("by the button") : QStringLiteral("by return"));
        if (byButton) {
            QTest::keyClick(field, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), chat->composer()->sendButton());
            QTest::keyClick(chat->composer()->sendButton(), Qt::Key_Space);
        } else {
            QTest::keyClick(field, Qt::Key_Return);
        }
        ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return !m.sending() && m.draft().isEmpty(); })) << byButton;
        QTest::qWait(50);
        EXPECT_EQ(QApplication::focusWidget(), field)
            << byButton << " focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "none");
    }
}

// A teammate's name with "&" reads as written on the team sheet's rows and in the mention menu:
// no letter becomes a shortcut.
TEST(ChatPage, NamesWithAmpersandsReadAsWritten) {
    PlazaScreenHarness h;
    h.client.signInSandbox(QStringLiteral("u-1"));
    QJsonArray users = h.client.sandbox->data.value(QStringLiteral("users")).toArray();
    QString renamed;
    for (qsizetype i = 0; i < users.size(); ++i) {
        QJsonObject u = users.at(i).toObject();
        if (u.value("id").toString() != QStringLiteral("u-2")) continue;
        u.insert(QStringLiteral("name"), QStringLiteral("Sales & Ops"));
        users.replace(i, u);
        renamed = u.value("id").toString();
    }
    ASSERT_FALSE(renamed.isEmpty());
    h.client.sandbox->data.insert(QStringLiteral("users"), users);
    NativeChatView* chat = buildChatPage(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom().has_value() && !m.people().isEmpty(); }));
    m.setShowingTeam(true);
    QAbstractButton* row = nullptr;
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        if (!chat->sheet()) return false;
        for (QAbstractButton* b : chat->sheet()->findChildren<QAbstractButton*>())
            if (b->accessibleName() == QStringLiteral("Message Sales & Ops")) row = b;
        return row != nullptr;
    }));
    EXPECT_TRUE(row->shortcut().isEmpty()) << row->shortcut().toString().toStdString();
    EXPECT_EQ(row->text(), QStringLiteral("Sales && Ops"));
}

// The message menu, opened from the keyboard, is a named popup in the accessibility tree while
// it is open; its reactions are read by name.
TEST(ChatPage, TheMessageMenuIsANamedPopupWithNamedReactions) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatPage(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    QApplication::setActiveWindow(chat->window());
    auto* rows = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    chat->timeline()->setFocus();
    chat->timeline()->setCurrentIndex(rows->index(rows->rowCount() - 1));
    QString name, reactName;
    QStringList reactions;
    QAccessible::Role role = QAccessible::NoRole;
    bool shown = false;
    QTimer::singleShot(200, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(menu);
        if (popup) {
            name = popup->text(QAccessible::Name);
            role = popup->role();
            shown = !popup->state().invisible;
        }
        for (QAction* a : menu->actions())
            if (QMenu* sub = a->menu()) {
                reactName = QAccessible::queryAccessibleInterface(sub)->text(QAccessible::Name);
                for (QAction* r : sub->actions()) reactions << r->text();
            }
        menu->close();
    });
    QTest::keyClick(chat->timeline(), Qt::Key_Return);
    QTest::qWait(400);
    EXPECT_EQ(name, QStringLiteral("Message actions"));
    EXPECT_EQ(role, QAccessible::PopupMenu);
    EXPECT_TRUE(shown);
    EXPECT_EQ(reactName, QStringLiteral("React"));
    ASSERT_EQ(reactions.size(), 5);
    EXPECT_TRUE(reactions.first().endsWith(QStringLiteral("Thumbs up"))) << reactions.first().toStdString();
    EXPECT_TRUE(reactions.last().endsWith(QStringLiteral("Check mark button")));
}

// Pictures of the page to look at (set CHAT_SCREENSHOTS to a folder): the smallest window with
// a grown composer, the reaction picker, and the new-room and meeting sheets after an unclear
// answer, in light and dark.
TEST(ChatPage, Screenshots) {
    const QString dir = qEnvironmentVariable("CHAT_SCREENSHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "CHAT_SCREENSHOTS not set";
    QDir().mkpath(dir);
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatPage(h, QSize(1000, 600));
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    QApplication::setActiveWindow(chat->window());
    auto shoot = [&](QWidget* w, const QString& name) {
        for (const bool dark : {false, true}) {
            PlazaTheme::instance().setAppearanceOverride(dark);
            QTest::qWait(150);
            w->grab().save(QDir(dir).filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        PlazaTheme::instance().setAppearanceOverride(false);
        QTest::qWait(50);
    };
    ChatMessageField* field = chat->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("First line"));
    for (const char* more : {"second line", "third line with a few more words to see the wrap", "fourth"}) {
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QString::fromLatin1(more));
    }
    shoot(chat->window(), QStringLiteral("page-1000x600"));
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("more %1").arg(i));
    }
    shoot(chat->window(), QStringLiteral("composer-full"));
    field->clear();
    // The reaction picker over the newest message.
    auto* rows = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    const QRect last = chat->timeline()->visualRect(rows->index(rows->rowCount() - 1));
    auto* picker = new ChatEmojiPicker(QStringLiteral("Add a reaction"), PlazaChatModel::quickReactions(), chat);
    picker->popup(chat->timeline()->viewport()->mapToGlobal(QPoint(last.right() - 240, last.top())));
    QTest::qWait(100);
    shoot(picker, QStringLiteral("reaction-picker"));
    picker->close();
    // The new-room sheet after a lost answer.
    runTask(m.openNewRoom(QStringLiteral("Channel")));
    m.setNewRoomName(QStringLiteral("launch-review"));
    h.client.server.loseReplies("POST", "/api/rooms", PlazaLostReply::drop);
    runTask(m.createRoom());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr; }));
    QTest::qWait(100);
    shoot(chat->sheet(), QStringLiteral("new-room-unclear"));
    m.closeNewRoom();
    // The meeting sheet after a lost answer.
    m.openMeeting();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr && !m.people().isEmpty(); }));
    QTest::qWait(200);
    m.toggleMeetPick(QStringLiteral("u-2"));
    m.toggleMeetPick(QStringLiteral("u-3"));
    h.client.server.loseReplies("POST", "/api/rooms", PlazaLostReply::badGateway);
    runTask(m.startQuickMeeting());
    QTest::qWait(100);
    shoot(chat->sheet(), QStringLiteral("meeting-unclear"));
    m.closeMeeting();
    // The thread sheet with a grown reply.
    runTask(m.openThread(rows->message(rows->rowCount() - 1)));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr; }));
    if (auto* reply = chat->sheet()->findChild<ChatMessageField*>()) {
        reply->setFocus();
        QTest::keyClicks(reply, QStringLiteral("A reply"));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(reply, Qt::Key_Return);
            QTest::keyClicks(reply, QStringLiteral("line %1").arg(i + 2));
        }
    }
    QTest::qWait(100);
    shoot(chat->sheet(), QStringLiteral("thread-reply"));
}

// The page's sheets: Tab walks their named controls in order (no unnamed scroll area between
// them), each shown, and nothing overlaps or is cut at the smallest window.
TEST(ChatPage, SheetsTabWalkTheirNamedControls) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatPage(h, QSize(1000, 600));
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    auto check = [&](int steps, const QStringList& expected, const char* sheet) {
        ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr && chat->sheet()->isVisible(); })) << sheet;
        QTest::qWait(150);
        const auto stops = plazaFocusWalk(chat->sheet(), steps);
        EXPECT_EQ(plazaFocusNames(stops), expected) << sheet;
        EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << sheet;
        EXPECT_TRUE(plazaOverlappingChildren(chat->sheet()).isEmpty()) << sheet;
        EXPECT_TRUE(plazaClippedTexts(chat->sheet()).isEmpty()) << sheet;
    };
    runTask(m.openNewRoom(QStringLiteral("Channel")));
    m.setNewRoomName(QStringLiteral("launch"));
    check(5, {"Channel name", "Private channel", "Cancel", "Create", "Type: Direct message"}, "new room");
    m.closeNewRoom();
    m.openMeeting();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return !m.people().isEmpty(); }));
    QStringList meeting;
    for (const PlazaChatPerson& p : m.offeredPeople()) meeting << p.name;
    meeting << QStringLiteral("Cancel") << meeting.first();
    check(int(meeting.size()), meeting, "meeting");
    m.closeMeeting();
    auto* rows = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    m.openThread(rows->message(rows->rowCount() - 1));
    check(4, {"Done", "Thread message", "Reply", "Done"}, "thread");
}
