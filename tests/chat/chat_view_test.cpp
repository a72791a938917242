// The chat page's widget as the router builds it, against the sandbox: keyboard-only use of
// the list, composer and message menu, the thread sheet, and plain-text service text in both
// appearances. Set CHAT_SCREENSHOTS to a folder to keep light and dark pictures of the room.
#include "chat/chat_gif_previews.h"
#include "chat/chat_model.h"
#include "chat/chat_parts.h"
#include "chat/chat_screen.h"
#include "chat/chat_timeline.h"
#include "chat/chat_video.h"
#include "chat/chat_view.h"
#include "design/theme.h"
#include "design/tokens.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "routes/rooms_studio.h"
#include "support/layout_checks.h"
#include "support/screen_harness.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QScrollBar>
#include <QTextEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

NativeChatView* buildChatView(PlazaScreenHarness& h) {
    QSettings().clear();
    h.client.signInSandbox(QStringLiteral("u-1"));
    registerChatScreen(h.registry);
    QWidget* page = h.build(PlazaScreenView::chat, PlazaDestination(PlazaScreen::chat));
    page->window()->resize(1180, 760);
    return qobject_cast<NativeChatView*>(page);
}

void shoot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("CHAT_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->window()->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Every element of the window's accessibility tree that says it has the keyboard focus.
void focusedElements(QAccessibleInterface* a, QList<QAccessibleInterface*>& out, int depth = 0) {
    if (!a || depth > 40) return;
    if (a->state().focused) out << a;
    for (int i = 0; i < a->childCount(); ++i) focusedElements(a->child(i), out, depth + 1);
}

QString describe(const QList<QAccessibleInterface*>& list) {
    QStringList names;
    for (QAccessibleInterface* a : list)
        names << QString::number(int(a->role())) + QLatin1Char(':') + a->text(QAccessible::Name);
    return names.join(QStringLiteral(" | "));
}

// The room row's cell as a screen reader reads it now. (Without a screen reader the list's rows
// are not told to the accessibility layer as they are rebuilt: the list is read afresh.)
struct CellRead {
    bool found = false;
    bool selected = false;
    bool selectable = false;
    QString name;
};
CellRead roomCell(ChatRoomList* list, const QString& room) {
    if (!QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(list)));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
    const int row = list->rows()->rowOfRoom(room);
    QAccessibleInterface* cell = a && a->tableInterface() && row >= 0 ? a->tableInterface()->cellAt(row, 0) : nullptr;
    if (!cell) return {};
    return {true, bool(cell->state().selected), bool(cell->state().selectable), cell->text(QAccessible::Name)};
}

}  // namespace

// What a screen reader is told while the user writes: the focused element is the composer
// itself (no unnamed part of it), named for the room ("Message #general", a direct message
// without "#"), and the open room's row is the selected one while the list has no focus.
TEST(ChatView, ScreenReadersHearTheComposerByItsRoomAndTheOpenRoomAsSelected) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    chat->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chat->window()));
    ChatRoomList* list = chat->roomList();
    // The keyboard walked the list before it went to the composer.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->rows()->index(list->rows()->rowOfRoom(QStringLiteral("design-crit"))));
    ChatMessageField* field = chat->composer()->field();
    field->setFocus(Qt::TabFocusReason);
    // The page redraws as the other rooms' last messages come in.
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.previews().size() >= 3; }));
    QCoreApplication::processEvents();

    QList<QAccessibleInterface*> focused;
    focusedElements(QAccessible::queryAccessibleInterface(chat->window()), focused);
    ASSERT_EQ(focused.size(), 1) << describe(focused).toStdString();
    EXPECT_EQ(focused.first()->object(), field);
    EXPECT_EQ(focused.first()->role(), QAccessible::EditableText);
    EXPECT_EQ(focused.first()->text(QAccessible::Name), QStringLiteral("Message #general"));

    const CellRead general = roomCell(list, QStringLiteral("general"));
    const CellRead crit = roomCell(list, QStringLiteral("design-crit"));
    ASSERT_TRUE(general.found && crit.found);
    EXPECT_TRUE(general.selected);
    EXPECT_TRUE(general.selectable);
    EXPECT_FALSE(crit.selected);
    EXPECT_EQ(general.name, QStringLiteral("Channel general"));

    // Another room opened: its row is the selected one and the composer follows its name; a
    // direct message has no "#".
    for (const auto& [room, name] : {std::pair{QStringLiteral("design-crit"), QStringLiteral("Message #design-crit")},
                                     std::pair{QStringLiteral("dm-u-1-u2"), QStringLiteral("Message Tobias Lindqvist")}}) {
        m.setSelectedRoom(room);
        ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == room; }));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), name);
        const CellRead open = roomCell(list, room);
        const CellRead before = roomCell(list, QStringLiteral("general"));
        ASSERT_TRUE(open.found && before.found);
        EXPECT_TRUE(open.selected) << room.toStdString();
        EXPECT_FALSE(before.selected) << room.toStdString();
    }
    // Back in the list, the keyboard is where it was.
    list->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(list->currentIndex().isValid());
}

namespace {
// Rows of `area` (in `image`) that hold ink unlike the corner's ground.
int inkedRows(const QImage& image, const QRect& area) {
    const QColor ground = image.pixelColor(area.left(), area.top());
    int rows = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) > 120) {
                ++rows;
                break;
            }
        }
    return rows;
}
}  // namespace

// A word of 1,440 characters breaks where the row ends (its whole text shows, on many lines) in
// the timeline and the thread sheet, and its search hit fills both of its lines and ends in "…".
TEST(ChatView, AVeryLongWordWrapsInTheTimelineTheThreadAndTheSearchPreview) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    const QString word = QStringLiteral("Supercalifragilistic").repeated(72);
    ASSERT_EQ(word.size(), 1440);
    ChatMessageField* field = chat->composer()->field();
    field->setFocus();
    field->setPlainText(word);
    QTest::keyClick(field, Qt::Key_Return);
    auto* rows = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return rows->rowCount() > 0 && rows->message(rows->rowCount() - 1).body == word; }));

    auto wrapsWhole = [&](ChatTimelineView* view, ChatTimelineModel* model, int row) {
        auto* delegate = qobject_cast<ChatMessageDelegate*>(view->itemDelegate());
        const QRect body = delegate->selectableText(view->visualRect(model->index(row, 0)), row);
        const QFontMetrics fm(delegate->bodyFont());
        const int lines = fm.horizontalAdvance(word) / std::max(1, body.width());
        EXPECT_GT(lines, 4);
        EXPECT_GE(body.height(), lines * fm.height()) << "the word is cut, not wrapped";
        EXPECT_LE(body.right(), view->viewport()->width());
    };
    chat->timeline()->scrollToBottom();
    QCoreApplication::processEvents();
    wrapsWhole(chat->timeline(), rows, rows->rowCount() - 1);
    shoot(chat, QStringLiteral("long-word"));

    // The thread sheet's message: wrapped as well, and the sheet scrolls it when it is taller
    // than its room.
    m.openThread(rows->message(rows->rowCount() - 1));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr && m.selectedThread().has_value(); }));
    ChatTimelineView* root = nullptr;
    for (auto* v : chat->sheet()->findChildren<ChatTimelineView*>())
        if (v->accessibleName() == QStringLiteral("Thread message")) root = v;
    ASSERT_TRUE(root);
    QCoreApplication::processEvents();
    wrapsWhole(root, qobject_cast<ChatTimelineModel*>(root->model()), 0);
    if (root->sizeHintForRow(0) > root->viewport()->height()) {
        EXPECT_GT(root->verticalScrollBar()->maximum(), 0) << "the rest of the message cannot be reached";
    }
    EXPECT_NE(root->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    m.closeThread();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() == nullptr; }));

    // The message hit in the conversation list: two lines of the word, not one cut line.
    m.setSearch(QStringLiteral("Supercalifragilistic"));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return !m.searchHits().isEmpty(); }));
    ChatRoomList* list = chat->roomList();
    QCoreApplication::processEvents();
    int hit = -1;
    for (int r = 0; r < list->rows()->rowCount(); ++r)
        if (list->rows()->row(r).kind == ChatRoomListModel::Kind::hit) hit = r;
    ASSERT_GE(hit, 0);
    list->scrollTo(list->rows()->index(hit));
    QCoreApplication::processEvents();
    const QRect rect = list->visualRect(list->rows()->index(hit));
    const QImage shot = list->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const int line = QFontMetrics(PlazaTokens::Typeface::system(12)).lineSpacing();
    // The body's second line (below the room name and the first line).
    const QRect second(int(rect.left() * dpr) + 20, int((rect.top() + 5 + 18 + line) * dpr), int((rect.width() - 40) * dpr),
                       int((line - 2) * dpr));
    EXPECT_GT(inkedRows(shot, second), 2) << "the hit's second line is empty";
    shoot(chat, QStringLiteral("long-word-hit"));
}

TEST(ChatView, KeyboardOnlyPicksARoomSendsAndOpensAThread) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    ASSERT_NE(chat, nullptr);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->timeline()->model()->rowCount() > 0; }));

    // The list: move to "design-crit" with the arrow keys and open it with Return.
    ChatRoomList* list = chat->roomList();
    list->setFocus();
    const int target = list->rows()->rowOfRoom(QStringLiteral("design-crit"));
    ASSERT_GE(target, 0);
    list->setCurrentIndex(list->rows()->index(target - 1));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("design-crit"); }));
    // (Rows may move as previews arrive: look the room up again.)
    EXPECT_EQ(list->rows()->index(list->rows()->rowOfRoom(QStringLiteral("design-crit"))).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Channel design-crit"));

    // The composer: Shift+Return is a new line, Return sends.
    ChatMessageField* field = chat->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Two lines"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("<i>plain</i>"));
    QTest::keyClick(field, Qt::Key_Return);
    auto* timeline = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        return timeline->rowCount() > 0 && timeline->message(timeline->rowCount() - 1).body == QStringLiteral("Two lines\n<i>plain</i>");
    }));
    // The sent message shows whole at the bottom.
    EXPECT_TRUE(PlazaScreenHarness::waitFor([&] {
        const QRect last = chat->timeline()->visualRect(timeline->index(timeline->rowCount() - 1));
        return last.isValid() && last.top() >= 0 && last.bottom() < chat->timeline()->viewport()->height();
    }));
    shoot(chat, QStringLiteral("chat-light"));

    // The timeline: Return on the current row opens its menu, whose first item opens the thread.
    chat->timeline()->setFocus();
    chat->timeline()->setCurrentIndex(timeline->index(timeline->rowCount() - 1));
    QTimer::singleShot(200, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Reply in thread"));
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Edit"))) << "the user's own message";
        EXPECT_TRUE(texts.contains(QStringLiteral("Delete")));
        menu->actions().first()->trigger();
        menu->close();
    });
    QTest::keyClick(chat->timeline(), Qt::Key_Return);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr && m.selectedThread().has_value(); }));
    EXPECT_TRUE(chat->sheet()->isVisible());
    shoot(chat->sheet(), QStringLiteral("thread-light"));

    PlazaTheme::instance().setAppearanceOverride(true);
    QTest::qWait(50);
    shoot(chat->sheet(), QStringLiteral("thread-dark"));
    m.closeThread();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() == nullptr; }));
    shoot(chat, QStringLiteral("chat-dark"));
    PlazaTheme::instance().setAppearanceOverride(false);
    EXPECT_EQ(h.signedOut, 0);
}

TEST(ChatView, SearchFieldFiltersAtOnceAndShowsNoMatch) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return !m.loading(); }));
    QTest::keyClicks(chat->searchField(), QStringLiteral("zz"));
    EXPECT_EQ(m.search(), QStringLiteral("zz"));
    EXPECT_TRUE(m.filteredRooms().isEmpty());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return !m.searching() && m.searchHits().isEmpty(); }));
    QTest::qWait(400);
    bool noMatch = false;
    for (auto* label : chat->findChildren<QLabel*>())
        noMatch = noMatch || (label->isVisible() && label->text() == QString::fromUtf8("No conversation or message matches “zz”."));
    EXPECT_TRUE(noMatch);
    for (auto* label : chat->findChildren<QLabel*>())
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
}

TEST(ChatView, GifPickerSendsAndALostSessionGoesToTheSignedOutHandler) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    m.openGifPicker(QStringLiteral("party"));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr; }));
    auto* search = chat->sheet()->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->accessibleName(), QStringLiteral("Search GIFs"));
    QTest::qWait(900);  // the first search and its previews

    h.client.server.pushFault(PlazaHttpResponse::error(401, QStringLiteral("Signed out.")));
    QTest::keyClicks(search, QStringLiteral("x"));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return h.signedOut == 1; }));
    for (auto* label : chat->sheet()->findChildren<QLabel*>())
        EXPECT_NE(label->text(), QStringLiteral("Sign in to Quill Plaza again.")) << "the lost session is not shown as a note";
}

TEST(ChatMedia, AnimatedGifsPlayWhilePaintedAndStillPicturesNever) {
    const QByteArray gif = QByteArray::fromBase64(
        "R0lGODlhPAAtAPABAOdvUfSiYSH5BAQZAAAAIf8LTkVUU0NBUEUyLjADAQAAACwAAAAAPAAtAAACNYyPqcvtD6OctNqLs968+w+G4kiW5omm6sq27gvH8kzX"
        "9o3n+s73/g8MCofEovGITCqXTGYBACH5BAQZAAAALAAAAAA8AC0AAAI1hI+py+0Po5y02ouz3rz7D4biSJbmiabqyrbuC8fyTNf2jef6zvf+DwwKh8Si8YhM"
        "KpdMZgEAOw==");
    QImage still(40, 30, QImage::Format_RGB32);
    still.fill(Qt::red);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    still.save(&out, "PNG");

    ChatMediaCache cache([&](const QString&, const PlazaAttachment& file, std::function<void(std::optional<QByteArray>)> done) {
        done(file.id == QStringLiteral("anim") ? gif : png);
    });
    int frames = 0;
    QObject::connect(&cache, &ChatMediaCache::frameChanged, [&] { ++frames; });
    const PlazaAttachment anim{QStringLiteral("anim"), QStringLiteral("a.gif"), 187, QStringLiteral("image/gif")};
    const PlazaAttachment pic{QStringLiteral("pic"), QStringLiteral("p.png"), 100, QStringLiteral("image/png")};
    cache.image(QStringLiteral("general"), anim);
    cache.image(QStringLiteral("general"), pic);
    // Decoded off the UI thread: the pictures arrive a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return cache.cached(QStringLiteral("general"), anim) && cache.cached(QStringLiteral("general"), pic);
    }, 3000));
    EXPECT_EQ(cache.movieCount(), 1) << "only the animated picture gets a movie";
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 2; }, 3000));
    EXPECT_EQ(cache.cached(QStringLiteral("general"), anim)->size(), QSize(60, 45));

    // Not painted for a while: it pauses; painted again: it plays again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.animated(QStringLiteral("general"), anim); }, 4000));
    cache.image(QStringLiteral("general"), anim);
    EXPECT_TRUE(cache.animated(QStringLiteral("general"), anim));
}

namespace {

// A GIF of `frames` 1 × 1 frames, each shown `delay` hundredths of a second, on a logical
// screen of `side` × `side`.
QByteArray craftedGif(int side, int frames, int delay) {
    QByteArray g("GIF89a");
    g.append(char(side & 0xff)).append(char(side >> 8)).append(char(side & 0xff)).append(char(side >> 8));
    g.append(char(0x80)).append(char(0)).append(char(0));
    g.append("\x00\x00\x00\xff\xff\xff", 6);
    g.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (int i = 0; i < frames; ++i) {
        g.append("\x21\xf9\x04\x00", 4).append(char(delay & 0xff)).append(char(delay >> 8)).append("\x00\x00", 2);
        g.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        g.append("\x02\x02\x44\x01\x00", 5);
    }
    g.append(char(0x3b));
    return g;
}

}  // namespace

// GIF picker previews are decoded within bounds: a picture bomb and an SVG give nothing, a long
// fast animation keeps at most 100 frames at no more than 20 a second, each fitted to the tile.
TEST(ChatMedia, GifPreviewsAreBoundedInSizeCountAndRate) {
    const QSize fit(134, 110);
    EXPECT_TRUE(chatDecodeGifPreview(craftedGif(5700, 2, 10), fit).frames.isEmpty());
    EXPECT_TRUE(chatDecodeGifPreview(QByteArray("<svg xmlns='http://www.w3.org/2000/svg'><image href='/etc/passwd'/></svg>"), fit).frames.isEmpty());
    EXPECT_TRUE(chatDecodeGifPreview(QByteArray("not a picture"), fit).frames.isEmpty());
    const ChatGifFrames fast = chatDecodeGifPreview(craftedGif(400, 150, 1), fit);
    ASSERT_FALSE(fast.frames.isEmpty());
    EXPECT_LE(fast.frames.size(), 100);
    EXPECT_EQ(fast.frames.size(), fast.delays.size());
    for (int i = 0; i < fast.frames.size(); ++i) {
        EXPECT_GE(fast.delays[i], 50);
        EXPECT_LE(fast.frames[i].width(), fit.width());
        EXPECT_LE(fast.frames[i].height(), fit.height());
    }
}

TEST(ChatMedia, PictureBombsAndLargeAnimationsAreBounded) {
    const QHash<QString, QByteArray> bytes{
        {QStringLiteral("bomb"), craftedGif(5700, 2, 10)},  // 41 bytes that would hold 130 MB a frame
        {QStringLiteral("large"), craftedGif(1500, 3, 10)},  // 2.25 million pixels a frame
        {QStringLiteral("calm"), craftedGif(40, 3, 10)},
    };
    ChatMediaCache cache([&](const QString&, const PlazaAttachment& file, std::function<void(std::optional<QByteArray>)> done) {
        done(bytes.value(file.id));
    });
    const auto file = [](const char* id) {
        return PlazaAttachment{QString::fromLatin1(id), QStringLiteral("a.gif"), 41, QStringLiteral("image/gif")};
    };
    for (const char* id : {"bomb", "large", "calm"}) cache.image(QStringLiteral("general"), file(id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.failed(QStringLiteral("general"), file("bomb")); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return cache.cached(QStringLiteral("general"), file("large")) && cache.cached(QStringLiteral("general"), file("calm"));
    }, 3000));
    EXPECT_FALSE(cache.animated(QStringLiteral("general"), file("large"))) << "stands still on its first frame";
    EXPECT_TRUE(cache.animated(QStringLiteral("general"), file("calm")));
    EXPECT_EQ(cache.movieCount(), 1);
}

namespace {

void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// The rows of the open room whose text can be selected (shown, not deleted, with a body).
int textRowBelowTheTop(ChatTimelineView* view, ChatTimelineModel* rows) {
    for (int r = rows->rowCount() - 1; r > 0; --r) {
        const QRect rect = view->visualRect(rows->index(r));
        if (rect.top() > 60 && rect.bottom() < view->viewport()->height() && !rows->message(r).deleted_at &&
            !rows->message(r).body.isEmpty() && !rows->layout(r).showsDay && !rows->layout(r).showsNew)
            return r;
    }
    return -1;
}

// Opens the rich room (many messages a day: rows without dividers) with its newest page shown.
bool openStudio(NativeChatView* chat) {
    PlazaChatModel& m = chat->model();
    if (!PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); })) return false;
    m.setSelectedRoom(QStringLiteral("studio"));
    auto* rows = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    if (!PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("studio") && rows->rowCount() == 50; }))
        return false;
    QTest::qWait(200);
    return true;
}

}  // namespace

TEST(ChatView, ActionBarSitsOverTheHoveredMessagesTopRightInsideTheViewAndActsOnItsRow) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    ASSERT_TRUE(openStudio(chat));
    ChatTimelineView* view = chat->timeline();
    auto* rows = qobject_cast<ChatTimelineModel*>(view->model());
    QWidget* vp = view->viewport();

    // A row in the middle: the bar reaches 12 up over the row above, 18 in from the right.
    const int row = textRowBelowTheTop(view, rows);
    ASSERT_GE(row, 0);
    const QRect rect = view->visualRect(rows->index(row));
    send(vp, QEvent::MouseMove, rect.center(), Qt::NoButton);
    ChatMessageDelegate::ActionBar bar = view->actionBar();
    ASSERT_FALSE(bar.isEmpty());
    const QRect frame = bar.first().second.united(bar.last().second).adjusted(-3, 0, 3, 0);
    EXPECT_LT(frame.top(), rect.top()) << "it overlaps the row above";
    EXPECT_GE(frame.top(), rect.top() - 12);
    EXPECT_EQ(vp->width() - 1 - frame.right(), 18);

    // The pointer moves up onto the part over the row above: the hover stays, and the save
    // button saves this row's message.
    const QString id = rows->message(row).id;
    const QRect save = bar.first().second;
    ASSERT_EQ(bar.first().first, ChatRowHit::Kind::save);
    const QPoint onSave(save.center().x(), std::min(save.center().y(), rect.top() - 2));
    send(vp, QEvent::MouseMove, onSave, Qt::NoButton);
    ASSERT_FALSE(view->actionBar().isEmpty());
    EXPECT_EQ(view->actionBar().first().second, save);
    send(vp, QEvent::MouseButtonPress, onSave, Qt::LeftButton);
    send(vp, QEvent::MouseButtonRelease, onSave, Qt::NoButton);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        const int r = rows->rowOf(id);
        return r >= 0 && rows->message(r).saved.value_or(false);
    }));

    // Rows cut by the top edge (by 0, 20 and most of their height): the bar stays whole in view.
    for (int cut : {0, 20, 40}) {
        view->scrollTo(rows->index(row), QAbstractItemView::PositionAtTop);
        QScrollBar* scroll = view->verticalScrollBar();
        scroll->setValue(scroll->value() + std::min(cut, view->visualRect(rows->index(row)).height() - 4));
        const QRect cutRect = view->visualRect(rows->index(row));
        send(vp, QEvent::MouseMove, QPoint(cutRect.center().x(), std::max(2, cutRect.bottom() - 2)), Qt::NoButton);
        bar = view->actionBar();
        ASSERT_FALSE(bar.isEmpty()) << cut;
        for (const auto& [kind, r] : bar) EXPECT_TRUE(vp->rect().contains(r)) << cut;
    }
    // And a row cut by the bottom edge.
    view->scrollTo(rows->index(row), QAbstractItemView::PositionAtBottom);
    const QRect low = view->visualRect(rows->index(row));
    send(vp, QEvent::MouseMove, QPoint(low.center().x(), low.bottom() - 2), Qt::NoButton);
    for (const auto& [kind, r] : view->actionBar()) EXPECT_TRUE(vp->rect().contains(r));
}

TEST(ChatView, MessageTextSelectsByDragAndDoubleClickAndCopies) {
    PlazaScreenHarness h;
    FakeClipboard clipboard;
    h.services.clipboard = &clipboard;
    NativeChatView* chat = buildChatView(h);
    ASSERT_TRUE(openStudio(chat));
    ChatTimelineView* view = chat->timeline();
    auto* rows = qobject_cast<ChatTimelineModel*>(view->model());
    QWidget* vp = view->viewport();
    const int row = textRowBelowTheTop(view, rows);
    ASSERT_GE(row, 0);
    const QString body = rows->message(row).body;
    auto* delegate = qobject_cast<ChatMessageDelegate*>(view->itemDelegate());
    const QRect text = delegate->selectableText(view->visualRect(rows->index(row)), row);
    ASSERT_FALSE(text.isEmpty());

    // Press on the first letter and drag to the end of the first line.
    const QPoint from(text.left() + 1, text.top() + 6);
    const QPoint to(text.right() - 1, text.top() + 6);
    send(vp, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(vp, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(vp, QEvent::MouseMove, to, Qt::LeftButton);
    send(vp, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QTextEdit* selection = view->textSelection();
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->isVisible());
    EXPECT_EQ(selection->accessibleName(), QStringLiteral("Message text"));
    EXPECT_EQ(selection->toPlainText(), body) << "the text as sent, no markup";
    const QString picked = selection->textCursor().selectedText();
    EXPECT_FALSE(picked.isEmpty());
    EXPECT_TRUE(body.startsWith(picked.left(std::min<qsizetype>(picked.size(), body.size())))) << picked.toStdString();
    EXPECT_EQ(vp->findChildren<QTextEdit*>().size(), 1) << "one editor for the view, never one per row";
    shoot(chat, QStringLiteral("selection-light"));

    // Ctrl+C copies exactly the selection.
    QTest::keyClick(selection, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), picked);

    // A double click selects a word.
    const QPoint word(text.left() + 4, text.top() + 6);
    QTest::mouseDClick(selection->viewport(), Qt::LeftButton, {}, selection->viewport()->mapFrom(vp, word));
    EXPECT_FALSE(selection->textCursor().selectedText().isEmpty());
    EXPECT_FALSE(selection->textCursor().selectedText().contains(QLatin1Char(' ')));

    // The copy follows its row when the view scrolls.
    const QPoint before = selection->pos();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() - 10);
    EXPECT_EQ(selection->pos(), before + QPoint(0, 10));

    // Escape closes it and gives the keyboard back to the timeline; Ctrl+C there copies the
    // current message whole.
    QTest::keyClick(selection, Qt::Key_Escape);
    EXPECT_EQ(view->textSelection(), nullptr);
    view->setFocus();
    view->setCurrentIndex(rows->index(row));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard.text(), body);

    // From the keyboard: all of the text selected at once.
    ASSERT_TRUE(view->selectText(row));
    EXPECT_EQ(view->textSelection()->textCursor().selectedText(), QString(body).replace(QLatin1Char(0x0a), QChar(0x2029)));

    // A secondary click on the text without a selection opens the message's menu.
    QTextCursor cursor = view->textSelection()->textCursor();
    cursor.clearSelection();
    view->textSelection()->setTextCursor(cursor);
    QSignalSpy menus(view, &ChatTimelineView::menuRequested);
    QWidget* textArea = view->textSelection()->viewport();
    QContextMenuEvent secondary(QContextMenuEvent::Mouse, QPoint(2, 2), textArea->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(textArea, &secondary);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.first().first().toInt(), row);
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

TEST(ChatView, PastingAPictureAttachesOnlyInTheComposer) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(picture);

    chat->searchField()->setFocus();
    QTest::keyClick(chat->searchField(), Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(100);
    EXPECT_TRUE(m.files().isEmpty()) << "a paste in the search field attaches nothing";

    ChatMessageField* field = chat->composer()->field();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.files().size() == 1; }));
    EXPECT_TRUE(m.files().first().name.startsWith(QStringLiteral("Pasted image ")));
    EXPECT_TRUE(m.files().first().name.endsWith(QStringLiteral(".png")));
}

// The sandbox's rich room as a user sees it: inline pictures arrive, the GIF plays, the video
// plays in its row, and the hover bar of the newest row stays in view.
TEST(ChatView, RichRoomShowsPicturesPlaysTheGifAndPlaysTheVideoInline) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    m.setSelectedRoom(QStringLiteral("studio"));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("studio"); }));
    ChatTimelineView* view = chat->timeline();
    auto* rows = qobject_cast<ChatTimelineModel*>(view->model());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return rows->rowCount() == 50; }));
    ChatMediaCache* media = chat->findChild<ChatMediaCache*>();
    ASSERT_NE(media, nullptr);
    // The pictures near the bottom arrive after the room opened at its newest message, which
    // stays whole in view as their rows grow.
    PlazaAttachment nearBottom;
    for (int r = 0; r < rows->rowCount(); ++r)
        for (const PlazaAttachment& a : rows->message(r).attachments)
            if (ChatMessageDelegate::showsInlineImage(a)) nearBottom = a;
    ASSERT_FALSE(nearBottom.id.isEmpty());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return media->cached(QStringLiteral("studio"), nearBottom) != nullptr; }));
    EXPECT_TRUE(PlazaScreenHarness::waitFor([&] {
        const QRect last = view->visualRect(rows->index(rows->rowCount() - 1));
        return last.top() >= 0 && last.bottom() < view->viewport()->height();
    }));

    // Every picture row brought into view loads; the GIF gets a movie.
    int gifRow = -1, videoRow = -1;
    for (int r = 0; r < rows->rowCount(); ++r)
        for (const PlazaAttachment& a : rows->message(r).attachments) {
            if (a.media_type == QStringLiteral("image/gif")) gifRow = r;
            if (a.media_type == QStringLiteral("video/mp4")) videoRow = r;
        }
    ASSERT_GE(gifRow, 0);
    ASSERT_GE(videoRow, 0);
    for (int r = 0; r < rows->rowCount(); ++r) {
        for (const PlazaAttachment& a : rows->message(r).attachments) {
            if (!ChatMessageDelegate::showsInlineImage(a)) continue;
            view->scrollTo(rows->index(r));
            view->viewport()->repaint();
            ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
                view->viewport()->repaint();
                return media->cached(QStringLiteral("studio"), a) != nullptr;
            })) << a.name.toStdString();
        }
    }
    view->scrollTo(rows->index(gifRow), QAbstractItemView::PositionAtCenter);
    view->viewport()->repaint();
    EXPECT_EQ(media->movieCount(), 1);
    const PlazaAttachment gif = rows->message(gifRow).attachments.first();
    EXPECT_TRUE(PlazaScreenHarness::waitFor([&] {
        view->viewport()->repaint();
        return media->animated(QStringLiteral("studio"), gif);
    }));
    view->scrollToBottom();
    QTest::qWait(300);
    const QRect last = view->visualRect(rows->index(rows->rowCount() - 1));
    send(view->viewport(), QEvent::MouseMove, last.center(), Qt::NoButton);
    shoot(chat, QStringLiteral("studio-light"));
    PlazaTheme::instance().setAppearanceOverride(true);
    QTest::qWait(100);
    shoot(chat, QStringLiteral("studio-dark"));
    PlazaTheme::instance().setAppearanceOverride(false);

    // The video plays in its row at its track's size, by keyboard: Space plays and pauses,
    // Escape stops; the menu names what Return, Space and Escape do.
    const PlazaAttachment video = rows->message(videoRow).attachments.first();
    view->scrollTo(rows->index(videoRow), QAbstractItemView::PositionAtCenter);
    view->viewport()->repaint();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        view->viewport()->repaint();
        return media->videoState(QStringLiteral("studio"), video) == ChatMediaCache::VideoState::ready;
    }));
    EXPECT_EQ(media->videoSize(QStringLiteral("studio"), video), QSize(256, 144)) << "the track's own size, not a fixed poster";
    EXPECT_TRUE(rows->index(videoRow).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("(1 attachment: video teaser.mp4)")))
        << rows->index(videoRow).data(Qt::AccessibleTextRole).toString().toStdString();
    view->setFocus();
    view->setCurrentIndex(rows->index(videoRow));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(media->videoActive(QStringLiteral("studio"), video));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return media->videoFrame(QStringLiteral("studio"), video) != nullptr; }, 5000))
        << "frames arrive in the row";
    EXPECT_TRUE(media->videoPlaying(QStringLiteral("studio"), video));
    EXPECT_EQ(chat->findChild<QDialog*>(QStringLiteral("chatVideo")), nullptr) << "no separate player window";
    const QImage first = *media->videoFrame(QStringLiteral("studio"), video);
    EXPECT_EQ(first.size(), QSize(256, 144));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        const QImage* now = media->videoFrame(QStringLiteral("studio"), video);
        return now && *now != first;
    }, 5000)) << "it moves on";
    view->scrollTo(rows->index(videoRow), QAbstractItemView::PositionAtCenter);
    QTest::qWait(50);
    shoot(chat, QStringLiteral("studio-video"));
    QStringList texts;
    QTimer::singleShot(200, [&texts] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) texts << a->text();
            menu->close();
        }
    });
    QContextMenuEvent keyMenu(QContextMenuEvent::Keyboard, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view, &keyMenu);
    QTest::qWait(300);
    EXPECT_TRUE(texts.contains(QStringLiteral("Pause teaser.mp4"))) << texts.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Stop teaser.mp4")));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(media->videoPlaying(QStringLiteral("studio"), video));
    EXPECT_TRUE(media->videoActive(QStringLiteral("studio"), video)) << "paused, not stopped";
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(media->videoActive(QStringLiteral("studio"), video));
    EXPECT_EQ(h.signedOut, 0);
}

// Tab walks every control of the page, each named for assistive technology, and comes back.
TEST(ChatView, TabReachesEveryControlAndEachHasAName) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    chat->window()->show();
    QApplication::setActiveWindow(chat->window());
    chat->composer()->field()->setPlainText(QStringLiteral("Hello"));  // (an empty draft disables Send)
    chat->searchField()->setFocus(Qt::TabFocusReason);
    QStringList names;
    QList<QWidget*> seen;
    for (int i = 0; i < 80; ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        if (seen.contains(w)) break;
        seen << w;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
        names << w->accessibleName();
        QTest::keyClick(w, Qt::Key_Tab);
    }
    EXPECT_EQ(seen.first(), chat->searchField()) << "the walk comes round";
    for (QWidget* expected : std::initializer_list<QWidget*>{chat->roomList(), chat->timeline(), chat->composer()->field(),
                                                             chat->composer()->sendButton()})
        EXPECT_TRUE(seen.contains(expected)) << expected->accessibleName().toStdString();
    for (const char* name : {"New conversation", "Find a conversation", "Messages"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name << " in " << names.join(", ").toStdString();
}

// A file from the attach button goes out with the message and comes back as its file card;
// saving the card writes the same bytes where the save dialog says.
TEST(ChatView, AttachButtonSendsAFileAndItsCardSavesIt) {
    PlazaScreenHarness h;
    FakeFileDialogs dialogs;
    h.services.files = &dialogs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
    QFile out(dir.filePath(QStringLiteral("brief.pdf")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();
    dialogs.filesAnswer = {out.fileName()};
    dialogs.saveAnswer = dir.filePath(QStringLiteral("saved.pdf"));

    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    QToolButton* attach = nullptr;
    for (QToolButton* b : chat->composer()->findChildren<QToolButton*>())
        if (b->accessibleName() == QStringLiteral("Attach files")) attach = b;
    ASSERT_NE(attach, nullptr);
    attach->click();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.files().size() == 1; }));
    EXPECT_EQ(m.files().first().name, QStringLiteral("brief.pdf"));
    ASSERT_TRUE(chat->composer()->sendButton()->isEnabled()) << "a file alone can be sent";
    chat->composer()->sendButton()->click();
    auto* rows = qobject_cast<ChatTimelineModel*>(chat->timeline()->model());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        const PlazaMessage& last = rows->message(rows->rowCount() - 1);
        return !last.attachments.isEmpty() && last.attachments.first().name == QStringLiteral("brief.pdf");
    }));
    EXPECT_TRUE(m.files().isEmpty());

    // The card saves it.
    const int row = rows->rowCount() - 1;
    ChatTimelineView* view = chat->timeline();
    QTest::qWait(100);
    view->scrollTo(rows->index(row));
    const QRect rect = view->visualRect(rows->index(row));
    auto* delegate = qobject_cast<ChatMessageDelegate*>(view->itemDelegate());
    QPoint card;
    for (int y = rect.top(); y < rect.bottom() && card.isNull(); y += 3)
        if (delegate->hit(rect, row, QPoint(rect.left() + 120, y)).kind == ChatRowHit::Kind::fileCard) card = QPoint(rect.left() + 120, y);
    ASSERT_FALSE(card.isNull());
    send(view->viewport(), QEvent::MouseMove, card, Qt::NoButton);
    send(view->viewport(), QEvent::MouseButtonPress, card, Qt::LeftButton);
    send(view->viewport(), QEvent::MouseButtonRelease, card, Qt::NoButton);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return QFile::exists(*dialogs.saveAnswer); }));
    QFile saved(*dialogs.saveAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pdf);
    EXPECT_EQ(dialogs.proposed, QStringList{QStringLiteral("brief.pdf")});
}

// Videos are checked from their bytes before the media framework sees them: a rotated H.264
// video is shown upright at its track's size; anything else (Motion JPEG, a tracker song
// labelled video/mp4) never reaches a player and is offered for saving.
TEST(ChatMedia, VideosPlayUprightAndOnlyWhatTheServiceSendsReachesThePlayer) {
    QByteArray motionJpeg = PlazaSandboxStudio::mp4(2, 64, 48);
    motionJpeg.replace("avc1", "jpeg");
    QByteArray tracker = QByteArray("Extended Module: song") + QByteArray(600, '\x01');
    const QHash<QString, QByteArray> bytes{
        {QStringLiteral("portrait"), PlazaSandboxStudio::mp4(6, 320, 176, 90)},
        {QStringLiteral("mjpeg"), motionJpeg},
        {QStringLiteral("tracker"), tracker},
    };
    ChatMediaCache cache([&](const QString&, const PlazaAttachment& file, std::function<void(std::optional<QByteArray>)> done) {
        done(bytes.value(file.id));
    });
    int made = 0;
    cache.setVideoFactory([&made](const QByteArray& b, int rotation, QSize maxFrame, QObject* parent) -> ChatVideoPlayback* {
        ++made;
        const ChatVideoFactory create = chatVideoBackend();
        return create ? create(&b, rotation, maxFrame, parent) : nullptr;
    });
    auto file = [](const char* id) { return PlazaAttachment{QString::fromLatin1(id), QStringLiteral("clip.mp4"), 1000, QStringLiteral("video/mp4")}; };
    const QString room = QStringLiteral("r");
    for (const char* id : {"mjpeg", "tracker"}) {
        EXPECT_EQ(cache.video(room, file(id)), ChatMediaCache::VideoState::refused) << id;
        EXPECT_EQ(cache.toggleVideo(room, file(id)), ChatMediaCache::Toggle::refused) << id;
    }
    EXPECT_EQ(made, 0) << "refused bytes never reach the media framework";

    EXPECT_EQ(cache.video(room, file("portrait")), ChatMediaCache::VideoState::ready);
    EXPECT_EQ(cache.videoSize(room, file("portrait")), QSize(154, 280)) << "turned upright, longest side 280";
    ASSERT_NE(chatVideoBackend(), nullptr) << "the media back end is built";
    EXPECT_EQ(cache.toggleVideo(room, file("portrait")), ChatMediaCache::Toggle::playing);
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        cache.markVideoSeen(room, file("portrait"));  // as its row's painting does
        return cache.videoFrame(room, file("portrait")) != nullptr;
    }, 5000));
    const QImage frame = *cache.videoFrame(room, file("portrait"));
    EXPECT_LT(frame.width(), frame.height()) << "frames stand upright";
    EXPECT_LE(frame.height(), 2 * 280);
    // A row left unpainted (scrolled away) pauses its video.
    EXPECT_TRUE(PlazaScreenHarness::waitFor([&] { return !cache.videoPlaying(room, file("portrait")); }, 4000));
    EXPECT_TRUE(cache.videoActive(room, file("portrait")));
    EXPECT_TRUE(cache.stopVideo());
    EXPECT_FALSE(cache.videoActive(room, file("portrait")));
}

// A keyboard user opens an inline picture: Return (or Space) on its row opens it in the
// desktop's picture viewer, as a click does; the message menu names it too.
TEST(ChatView, KeyboardOpensAnInlinePicture) {
    PlazaScreenHarness h;
    FakeUrlOpener urls;
    h.services.urlOpener = &urls;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    m.setSelectedRoom(QStringLiteral("studio"));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("studio"); }));
    ChatTimelineView* view = chat->timeline();
    auto* rows = qobject_cast<ChatTimelineModel*>(view->model());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return rows->rowCount() > 0; }));
    int pictureRow = -1;
    for (int r = 0; r < rows->rowCount(); ++r)
        for (const PlazaAttachment& a : rows->message(r).attachments)
            if (a.media_type == QStringLiteral("image/png")) pictureRow = r;
    ASSERT_GE(pictureRow, 0);
    const QString name = rows->message(pictureRow).attachments.first().name;
    view->scrollTo(rows->index(pictureRow), QAbstractItemView::PositionAtCenter);
    view->setFocus();
    view->setCurrentIndex(rows->index(pictureRow));

    QStringList texts;
    QTimer::singleShot(200, [&texts] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) texts << a->text();
            menu->close();
        }
    });
    QContextMenuEvent keyMenu(QContextMenuEvent::Keyboard, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view, &keyMenu);
    QTest::qWait(300);
    EXPECT_TRUE(texts.contains(QStringLiteral("Open ") + name)) << texts.join(QStringLiteral(", ")).toStdString();

    view->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        const qsizetype before = urls.opened.size();
        QTest::keyClick(view, key);
        ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return urls.opened.size() == before + 1; })) << key;
        EXPECT_TRUE(urls.opened.last().isLocalFile());
        EXPECT_TRUE(urls.opened.last().toLocalFile().endsWith(QStringLiteral(".png")));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the picture opens, not the menu";
    }
    EXPECT_EQ(h.signedOut, 0);
}

// The GIF picker: a spinner while the first search runs, previews that play (decoded off the
// UI thread, bounded to the tile), and previews kept while a pick is sent and after it fails.
TEST(ChatView, GifPickerSpinsFirstAnimatesPreviewsAndKeepsThemAfterAPick) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    h.client.server.delayReplies("GET", "/api/gifs", 800);  // the first search
    m.openGifPicker(QString());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr; }));
    auto* grid = chat->sheet()->findChild<QListWidget*>(QStringLiteral("gifGrid"));
    auto* spinner = chat->sheet()->findChild<QWidget*>(QStringLiteral("gifSpinner"));
    auto* previews = chat->sheet()->findChild<ChatGifPreviews*>();
    ASSERT_TRUE(grid && spinner && previews);
    QTest::qWait(400);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(spinner->isVisible()) << "the first search shows the spinner";
    EXPECT_EQ(grid->count(), 0);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return grid->count() > 0; }));
    EXPECT_FALSE(spinner->isVisible());
    const int tiles = grid->count();
    auto loaded = [&] {
        int n = 0;
        for (int i = 0; i < grid->count(); ++i) n += previews->frameCount(grid->item(i)->data(Qt::UserRole).toString()) > 0;
        return n;
    };
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return loaded() == tiles; }));
    QString animated;
    for (int i = 0; i < grid->count(); ++i) {
        const QString id = grid->item(i)->data(Qt::UserRole).toString();
        const QImage* frame = previews->frame(id);
        ASSERT_NE(frame, nullptr);
        EXPECT_LE(frame->width(), 268);
        EXPECT_LE(frame->height(), 220);
        if (previews->frameCount(id) > 1) animated = id;
    }
    ASSERT_FALSE(animated.isEmpty()) << "the sandbox has animated previews";
    const int at = previews->frameIndex(animated);
    EXPECT_TRUE(PlazaScreenHarness::waitFor([&] { return previews->frameIndex(animated) != at; }, 3000)) << "previews play";
    shoot(chat->sheet(), QStringLiteral("gif-light"));
    PlazaTheme::instance().setAppearanceOverride(true);
    QTest::qWait(100);
    shoot(chat->sheet(), QStringLiteral("gif-dark"));
    PlazaTheme::instance().setAppearanceOverride(false);

    // A pick whose post fails: the tiles are disabled while it is sent, and every preview stays.
    h.client.server.delayReplies("POST", "/api/rooms/general/messages", 400);
    h.client.server.pushFault(PlazaHttpResponse::error(500, QStringLiteral("The service is busy.")), "POST", "/api/rooms/general/messages");
    auto* search = chat->sheet()->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return !(grid->item(0)->flags() & Qt::ItemIsEnabled); }));
    EXPECT_EQ(loaded(), tiles) << "sending keeps the previews";
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return (grid->item(0)->flags() & Qt::ItemIsEnabled) && !m.error().isEmpty(); }));
    ASSERT_NE(chat->sheet(), nullptr) << "a failed post leaves the picker open";
    EXPECT_EQ(grid->count(), tiles);
    EXPECT_EQ(loaded(), tiles) << "and its previews";
    EXPECT_EQ(h.signedOut, 0);
}

// The GIF picker at the smallest window: Tab goes search → GIFs → Cancel and round, every stop
// shown; nothing overlaps or is cut (the first search's spinner floats over the grid).
TEST(ChatView, GifPickerTabWalkAndSmallestWindow) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChatView(h);
    chat->window()->resize(1000, 600);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    m.openGifPicker(QString());
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return chat->sheet() != nullptr && chat->sheet()->isVisible(); }));
    auto* grid = chat->sheet()->findChild<QListWidget*>(QStringLiteral("gifGrid"));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return grid->count() > 0; }));
    auto* search = chat->sheet()->findChild<QLineEdit*>();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return search->hasFocus(); }));
    const auto stops = plazaFocusWalk(chat->sheet(), 3);
    EXPECT_EQ(plazaFocusNames(stops), (QStringList{QStringLiteral("GIFs"), QStringLiteral("Cancel"), QStringLiteral("Search GIFs")}));
    EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(plazaOverlappingChildren(chat->sheet()).isEmpty())
        << plazaOverlappingChildren(chat->sheet()).join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(plazaClippedTexts(chat->sheet()).isEmpty()) << plazaClippedTexts(chat->sheet()).join(QStringLiteral(", ")).toStdString();
    // The tiles read as what they do.
    QAccessibleInterface* tiles = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->text(QAccessible::Name), QStringLiteral("GIFs"));
    EXPECT_EQ(grid->item(0)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("Send Cat GIF"));
}

// A file labelled video/mp4 whose bytes are a tracker song: its row says it cannot play here,
// and Return on it offers to save it; the media framework never sees it.
TEST(ChatView, AVideoOfAnotherKindIsOfferedForSaving) {
    PlazaScreenHarness h;
    FakeFileDialogs dialogs;
    h.services.files = &dialogs;
    h.client.server.route("GET", "/api/rooms/studio/files/studio-f-mp4", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::raw(200, "video/mp4", QByteArray("Extended Module: song") + QByteArray(900, '\x01'));
    });
    NativeChatView* chat = buildChatView(h);
    PlazaChatModel& m = chat->model();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("general"); }));
    m.setSelectedRoom(QStringLiteral("studio"));
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return m.loadedRoom() == QStringLiteral("studio"); }));
    ChatTimelineView* view = chat->timeline();
    auto* rows = qobject_cast<ChatTimelineModel*>(view->model());
    int videoRow = -1;
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        for (int r = 0; r < rows->rowCount(); ++r)
            for (const PlazaAttachment& a : rows->message(r).attachments)
                if (a.media_type == QStringLiteral("video/mp4")) videoRow = r;
        return videoRow >= 0;
    }));
    const PlazaAttachment video = rows->message(videoRow).attachments.first();
    ChatMediaCache* media = chat->findChild<ChatMediaCache*>();
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] {
        view->scrollTo(rows->index(videoRow), QAbstractItemView::PositionAtCenter);
        view->viewport()->repaint();
        return media->videoState(QStringLiteral("studio"), video) == ChatMediaCache::VideoState::refused;
    }));
    QTest::qWait(100);
    view->scrollTo(rows->index(videoRow), QAbstractItemView::PositionAtCenter);
    shoot(chat, QStringLiteral("video-refused-light"));
    PlazaTheme::instance().setAppearanceOverride(true);
    QTest::qWait(100);
    shoot(chat, QStringLiteral("video-refused-dark"));
    PlazaTheme::instance().setAppearanceOverride(false);

    view->setFocus();
    view->setCurrentIndex(rows->index(videoRow));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(PlazaScreenHarness::waitFor([&] { return dialogs.asked.contains(QStringLiteral("Save attachment")); }));
    EXPECT_EQ(dialogs.proposed.last(), QStringLiteral("teaser.mp4"));
    EXPECT_FALSE(media->videoActive(QStringLiteral("studio"), video)) << "never handed to a player";
}
