// The chat page's widget as the router builds it, against the sandbox: keyboard-only use of
// the list, composer and message menu, the thread sheet, and plain-text service text in both
// appearances. Set CHAT_SCREENSHOTS to a folder to keep light and dark pictures of the room.
#include "chat/chat_model.h"
#include "chat/chat_parts.h"
#include "chat/chat_screen.h"
#include "chat/chat_timeline.h"
#include "chat/chat_view.h"
#include "design/theme.h"
#include "support/screen_harness.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

NativeChatView* buildChat(PlazaScreenHarness& h) {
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

}  // namespace

TEST(ChatView, KeyboardOnlyPicksARoomSendsAndOpensAThread) {
    PlazaScreenHarness h;
    NativeChatView* chat = buildChat(h);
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
    NativeChatView* chat = buildChat(h);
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
    NativeChatView* chat = buildChat(h);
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
    ASSERT_NE(cache.cached(QStringLiteral("general"), anim), nullptr);
    ASSERT_NE(cache.cached(QStringLiteral("general"), pic), nullptr);
    EXPECT_EQ(cache.movieCount(), 1) << "only the animated picture gets a movie";
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 2; }, 3000));
    EXPECT_EQ(cache.cached(QStringLiteral("general"), anim)->size(), QSize(60, 45));

    // Not painted for a while: it pauses; painted again: it plays again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.animated(QStringLiteral("general"), anim); }, 4000));
    cache.image(QStringLiteral("general"), anim);
    EXPECT_TRUE(cache.animated(QStringLiteral("general"), anim));
}
