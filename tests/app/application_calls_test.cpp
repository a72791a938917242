// The calls page in the client as main.cpp assembles it, against the sandbox: opened from the Plaza menu
// (Ctrl+3), a recent call picked (its card shows), a recording played (downloaded once, on a
// fake audio back end), the Show menu switched to Voicemail and Texts; on Texts the conversations
// pane lists the sandbox's conversations and a reply draft is saved in one of them.
#include "shipped_client.h"

#include "design/buttons.h"
#include "design/dialogs.h"

#include "calls/calls_view.h"
#include "conversations/conversations_view.h"
#include "app/main_window.h"
#include "design/buttons.h"
#include "support/layout_checks.h"
#include "support/screenshot/screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QSettings>
#include <QAccessible>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class SilentOutput : public NativeAudioOutput {
public:
    using NativeAudioOutput::NativeAudioOutput;
    bool isPlaying() const override { return playing; }
    bool play() override { return playing = true; }
    void pause() override { playing = false; }
    bool playing = false;
};

int requestsTo(const PlazaLoopbackServer& server, const QByteArray& path) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path ? 1 : 0;
    return n;
}

}  // namespace

TEST(ApplicationCalls, OpenTheCallsPagePickACallPlayItsRecordingAndSwitchTheShowMenu) {
    QSettings().remove(QStringLiteral("plaza.calls.mode"));
    NativeAudioPlayback::setFactory([](const QByteArray& bytes, QObject* parent) -> NativeAudioOutput* {
        return bytes.startsWith("RIFF") ? new SilentOutput(parent) : nullptr;
    });
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Calls") != nullptr; }));
    EXPECT_EQ(c.action("Plaza", "Calls")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    c.action("Plaza", "Calls")->trigger();

    NativeCallsView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        page = c.shown<NativeCallsView>();
        return page && page->phonePane() && page->phonePane()->model().loaded();
    }));
    EXPECT_EQ(QSettings().value("plaza.calls.mode").toString(), "work") << "the router stores the mode's default";
    NativePhonePane* pane = page->phonePane();
    EXPECT_TRUE(pane->model().error().isEmpty()) << pane->model().error().toStdString();
    ASSERT_FALSE(pane->model().recents().isEmpty());

    // Pick the Cedar Roofing call: its card shows with a player for its available recording only.
    QWidget* row = pane->findChild<QWidget*>("recent-call-5");
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, 10));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return pane->card() && pane->card()->call().id == "call-5"; }));
    NativeContactCard* card = pane->card();
    QList<NativeRecordingPlayer*> players = card->findChildren<NativeRecordingPlayer*>();
    ASSERT_EQ(players.size(), 1);  // the processing recording has no player
    PlazaButton* play = players.first()->button();
    EXPECT_EQ(play->text(), "Play recording");
    EXPECT_TRUE(play->accessibleName().startsWith("Recording for Cedar Roofing Co., ")) << play->accessibleName().toStdString();
    QTest::mouseClick(play, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return play->text() == "Pause"; }));
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_EQ(play->text(), "Play recording");
    EXPECT_EQ(requestsTo(c.server, "/api/calls/recordings/rec-5"), 1);

    // Show → Voicemail: a new pane with only the voicemail calls.
    QToolButton* show = page->filterButton();
    ASSERT_TRUE(show);
    EXPECT_EQ(show->text(), "All calls");
    // Open, the menu is read under the page (a popup window is under no window of its own).
    {
        show->menu()->popup(show->mapToGlobal(QPoint(0, show->height())));
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return show->menu()->isVisible(); }));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(page);
        bool listed = false;
        for (int i = 0; read && i < read->childCount(); ++i) listed = listed || (read->child(i) && read->child(i)->object() == show->menu());
        EXPECT_TRUE(listed);
        show->menu()->close();
    }
    auto choose = [&](const QString& title) {
        for (QAction* a : show->menu()->actions())
            if (a->text() == title) {
                a->trigger();
                return true;
            }
        return false;
    };
    ASSERT_TRUE(choose("Voicemail"));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        return page->phonePane() && page->phonePane() != pane && page->phonePane()->model().loaded();
    }));
    for (const PlazaCustomerCall& call : page->phonePane()->model().shown()) EXPECT_TRUE(call.hasVoicemail()) << call.id.toStdString();
    EXPECT_EQ(c.app->navigation().destination().resolvedSection(), "Voicemail");

    // Show → Texts: the conversations pane takes the place of the phone pane.
    show = page->filterButton();  // the new pane's own Show menu
    ASSERT_TRUE(show);
    EXPECT_EQ(show->text(), "Voicemail");
    ASSERT_TRUE(choose("Texts"));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return page->textsPane() != nullptr; }));
    EXPECT_FALSE(page->phonePane());
    NativeAudioPlayback::setFactory({});
}

TEST(ApplicationCalls, TheTextsFilterShowsTheConversationsPaneAReplyDraftIsSaved) {
    PlazaShippedClient c;
    // A stored text that is no mode reads as work and stays as it is.
    QSettings().setValue(QStringLiteral("plaza.calls.mode"), QStringLiteral("Team"));
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Calls") != nullptr; }));
    c.action("Plaza", "Calls")->trigger();
    NativeCallsView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (page = c.shown<NativeCallsView>()) && page->filterButton(); }));
    QAction* texts = nullptr;
    for (QAction* a : page->filterButton()->menu()->actions())
        if (a->text() == "Texts") texts = a;
    ASSERT_TRUE(texts);
    EXPECT_EQ(QSettings().value("plaza.calls.mode").toString(), "Team");
    texts->trigger();

    NativeTextsPane* pane = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (pane = c.shown<NativeTextsPane>()) && !pane->model().threads().isEmpty(); }));
    EXPECT_EQ(pane->model().view(), "unreplied");
    QWidget* row = pane->findChild<QWidget*>("thread-t-1");
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return pane->threadView() && pane->threadView()->model().thread().has_value(); }));
    NativeInboxThreadView* thread = pane->threadView();
    EXPECT_EQ(thread->model().thread()->client_name, "Northwind Dental");
    const qsizetype before = thread->model().thread()->entries.size();
    thread->editor()->setFocus();
    QTest::keyClicks(thread->editor(), "On it <b>today</b>");
    ASSERT_TRUE(thread->saveButton()->isEnabled());
    QTest::mouseClick(thread->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return thread->model().thread()->entries.size() == before + 1; }));
    EXPECT_EQ(thread->model().thread()->entries.last().body, "On it <b>today</b>");
    EXPECT_EQ(thread->model().notice(), "Reply draft saved. Nothing sent; Unreplied is unchanged.");
    EXPECT_TRUE(thread->editor()->toPlainText().isEmpty());

    // The keyboard reads the conversation from the top: back, assignee, No reply needed,
    // Snooze, then the history, though the header is rebuilt after the composer was made.
    PlazaButton* back = nullptr;
    for (PlazaButton* b : thread->findChildren<PlazaButton*>())
        if (b->isVisible() && b->text() == "Back to conversations") back = b;
    ASSERT_TRUE(back);
    back->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        auto* button = qobject_cast<QAbstractButton*>(f);
        order << (f->accessibleName().isEmpty() && button ? button->text() : f->accessibleName());
    }
    EXPECT_EQ(order, (QStringList{"Assigned employee", "No reply needed", "Snooze", "Customer message history"}));

    // An internal note, then a snooze from the toolbar's menu.
    QAbstractButton* noteMode = nullptr;
    for (QAbstractButton* b : thread->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == "Internal note") noteMode = b;
    ASSERT_TRUE(noteMode);
    QTest::mouseClick(noteMode, Qt::LeftButton);
    thread->editor()->setFocus();
    QTest::keyClicks(thread->editor(), "Checked the logs");
    QTest::mouseClick(thread->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return thread->model().thread()->entries.size() == before + 2; }));
    EXPECT_EQ(thread->model().thread()->entries.last().direction, "note");
    auto* snooze = thread->findChild<PlazaButton*>("snooze-menu");
    QMenu* presets = snooze ? snooze->findChild<QMenu*>() : nullptr;
    ASSERT_TRUE(presets);
    QTest::mouseClick(snooze, Qt::LeftButton);  // opens as a popup: the presets are worked out then
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return presets->isVisible(); }));
    ASSERT_GE(presets->actions().size(), 3);
    presets->actions().first()->trigger();
    presets->close();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return thread->model().thread()->snoozed_until.has_value(); }));
}

// A customer send whose answer is lost behind a 5xx that carries a message: "Review and send"
// is not offered again at once; the conversation is read again and shows the text went, and the
// sandbox holds one send however often the user presses.
TEST(ApplicationCalls, ACustomerSendWhoseAnswerWasLostIsNotOfferedAgain) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Calls") != nullptr; }));
    c.action("Plaza", "Calls")->trigger();
    NativeCallsView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (page = c.shown<NativeCallsView>()) && page->filterButton(); }));
    for (QAction* a : page->filterButton()->menu()->actions())
        if (a->text() == "Texts") a->trigger();
    NativeTextsPane* pane = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (pane = c.shown<NativeTextsPane>()) && pane->findChild<QWidget*>("thread-t-1"); }));
    QTest::mouseClick(pane->findChild<QWidget*>("thread-t-1"), Qt::LeftButton, {}, QPoint(40, 10));
    QAbstractButton* review = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        review = pane->threadView() ? pane->threadView()->findChild<QAbstractButton*>("deliver-e-105") : nullptr;
        return review && review->isVisible() && review->text() == "Review and send";
    }));
    NativeInboxThreadView* thread = pane->threadView();
    c.server.loseReplies("POST", "/api/messages/m-105/send", PlazaLostReply::failedWithMessage);
    QTest::mouseClick(review, Qt::LeftButton);
    PlazaDialog* dialog = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        dialog = thread->findChild<PlazaDialog*>();
        return dialog && dialog->isVisible();
    }));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return thread->model().error().startsWith("The text may have been sent"); }));
    // Not offered again: the button is gone or disabled until the read shows the entry.
    auto offered = [&] {
        auto* b = thread->findChild<QAbstractButton*>("deliver-e-105");
        return b && b->isVisible() && b->isEnabled() && b->text() == "Review and send";
    };
    EXPECT_FALSE(offered());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return thread->model().notice().contains("the reply was sent"); }));
    EXPECT_FALSE(offered());
    int sends = 0;
    for (const PlazaHttpRequest& r : c.server.requests()) sends += r.path == "/api/messages/m-105/send";
    EXPECT_EQ(sends, 1);
}

namespace {

// Saves what the page looks like when PLAZA_TEST_SHOTS names a folder (for a look by eye).
void shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("PLAZA_TEST_SHOTS");
    if (dir.isEmpty()) return;
    plaza::test::inLightAndDark([&](const QString& scheme) {
        QTest::qWait(30);
        w->grab().save(dir + u'/' + name + u'-' + scheme + QStringLiteral(".png"));
    });
}

void expectLaidOut(QWidget* page, const QString& what) {
    QApplication::processEvents();
    QTest::qWait(60);
    EXPECT_EQ(plazaOverlappingChildren(page).join(" | ").toStdString(), "") << what.toStdString();
    EXPECT_EQ(plazaClippedTexts(page).join(" | ").toStdString(), "") << what.toStdString();
}

}  // namespace

// The calls page and its conversations at the smallest window and at the launch size: nothing
// overlaps, no text is cut without "…", and phone numbers read one way.
TEST(ApplicationCalls, CallsAndConversationsFitTheSmallestAndTheLaunchWindow) {
    QSettings().remove(QStringLiteral("plaza.calls.mode"));
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Calls") != nullptr; }));
    c.action("Plaza", "Calls")->trigger();
    NativeCallsView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        page = c.shown<NativeCallsView>();
        return page && page->phonePane() && page->phonePane()->model().loaded() &&
               page->callBook()->model().hasLoaded(PlazaCallMode::work);
    }));
    for (const QSize size : {PlazaMainWindow::kMinimumSize, PlazaMainWindow::kLaunchSize}) {
        const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        c.window()->resize(size);
        page->model().choose("Calls");
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return page->phonePane() && page->phonePane()->model().loaded(); }));
        NativePhonePane* pane = page->phonePane();
        QWidget* row = pane->findChild<QWidget*>("recent-call-1");
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return pane->card() && pane->card()->call().id == "call-1"; }));
        expectLaidOut(page, "calls at " + at);
        // The recents and the card are whole: no column is wider than the room it scrolls in.
        for (QScrollArea* area : pane->findChildren<QScrollArea*>()) {
            if (!area->isVisible() || !area->widget() || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) continue;
            EXPECT_LE(area->widget()->width(), area->viewport()->width()) << at.toStdString() << " " << area->accessibleName().toStdString();
        }
        page->callBook()->list()->setFocus(Qt::TabFocusReason);
        shot(c.window(), "calls-" + at);
        // One phone text: the card shows the caller's number as the rows do.
        QStringList texts;
        for (QLabel* l : pane->card()->findChildren<QLabel*>()) texts << l->text();
        EXPECT_TRUE(texts.filter("+1").isEmpty()) << texts.join(" | ").toStdString();

        page->model().choose("Texts");
        NativeTextsPane* texts_ = nullptr;
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (texts_ = c.shown<NativeTextsPane>()) && !texts_->model().threads().isEmpty(); }));
        expectLaidOut(page, "conversations at " + at);
        shot(c.window(), "texts-list-" + at);
        texts_->openNewConversation();
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return texts_->newSheet() && texts_->newSheet()->isVisible(); }));
        expectLaidOut(texts_->newSheet(), "the new conversation sheet at " + at);
        shot(texts_->newSheet(), "new-conversation-" + at);
        texts_->newSheet()->reject();
        texts_->model().setActive("t-1");
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return texts_->threadView() && texts_->threadView()->model().thread().has_value(); }));
        expectLaidOut(page, "a conversation at " + at);
        shot(c.window(), "texts-thread-" + at);
        for (QLabel* l : texts_->threadView()->findChildren<QLabel*>()) EXPECT_FALSE(l->text().contains("+1512")) << l->text().toStdString();
        texts_->model().setActive(std::nullopt);
    }
}

namespace {

// True when `wanted` appear in `names` in this order (other stops may come between).
bool namesInOrder(const QStringList& names, const QStringList& wanted) {
    qsizetype at = 0;
    for (const QString& n : names)
        if (at < wanted.size() && n == wanted[at]) ++at;
    return at == wanted.size();
}

}  // namespace

// A keyboard user walks the calls page and its conversations with Tab: every stop is shown and
// the named controls come in reading order.
TEST(ApplicationCalls, TabWalksTheCallsPageAndTheConversations) {
    QSettings().remove(QStringLiteral("plaza.calls.mode"));
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Calls") != nullptr; }));
    c.action("Plaza", "Calls")->trigger();
    NativeCallsView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        page = c.shown<NativeCallsView>();
        return page && page->phonePane() && page->phonePane()->model().loaded() &&
               page->callBook()->model().hasLoaded(PlazaCallMode::work);
    }));
    c.window()->resize(PlazaMainWindow::kMinimumSize);
    QApplication::setActiveWindow(c.window());
    page->callBook()->modeButton(PlazaCallMode::team)->setFocus(Qt::TabFocusReason);
    auto stops = plazaFocusWalk(c.window(), 14);
    QStringList names = plazaFocusNames(stops);
    EXPECT_EQ(plazaHiddenStops(stops).join(" | ").toStdString(), "");
    EXPECT_TRUE(namesInOrder(names, {"Work call", "Search clients and prospects", "Contact book", "Show: All calls", "Search"}))
        << names.join(" | ").toStdString();

    page->model().choose("Texts");
    NativeTextsPane* texts = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (texts = c.shown<NativeTextsPane>()) && !texts->model().threads().isEmpty(); }));
    page->filterButton()->setFocus(Qt::TabFocusReason);
    stops = plazaFocusWalk(c.window(), 10);
    names = plazaFocusNames(stops);
    EXPECT_EQ(plazaHiddenStops(stops).join(" | ").toStdString(), "");
    EXPECT_TRUE(namesInOrder(names, {"Unreplied", "All conversations", "Snoozed", "Unmatched", "Conversation ownership", "New conversation",
                                "Northwind Dental"}))
        << names.join(" | ").toStdString();

    // Return on a row opens it; the conversation reads from its Back button down.
    QWidget* row = texts->findChild<QWidget*>("thread-t-1");
    ASSERT_TRUE(row);
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return texts->threadView() && texts->threadView()->model().thread().has_value(); }));
    QTest::qWait(50);
    // The small window shows one column at a time: focus went along to the conversation.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "conversation-back");
    stops = plazaFocusWalk(c.window(), 8);
    names = plazaFocusNames(stops);
    EXPECT_EQ(plazaHiddenStops(stops).join(" | ").toStdString(), "");
    EXPECT_TRUE(namesInOrder(names, {"Assigned employee", "No reply needed", "Snooze", "Customer message history"}))
        << names.join(" | ").toStdString();

    // Back returns to the list, to the row just left.
    QWidget* back = texts->threadView()->findChild<QWidget*>("conversation-back");
    ASSERT_TRUE(back);
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Space);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !texts->threadView(); }));
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "thread-t-1") << QApplication::focusWidget()->metaObject()->className();
}

namespace {

// How often an open popup appears in the window's accessibility tree.
int timesListed(QAccessibleInterface* node, const QObject* popup, int depth = 0) {
    if (!node || depth > 60) return 0;
    int n = node->object() == popup ? 1 : 0;
    for (int i = 0; i < node->childCount(); ++i) n += timesListed(node->child(i), popup, depth + 1);
    return n;
}

}  // namespace

// Every open popup menu is in the window's tree, once: one whose screen lists nothing (the
// header's Create menu) under the window, one whose screen lists it (Calls' Show) only there.
TEST(ApplicationCalls, AnOpenMenuIsReadOnceUnderItsWindowOrItsScreen) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    QWidget* window = c.window();
    auto* create = window->findChild<QToolButton*>(QStringLiteral("createMenu"));
    ASSERT_TRUE(create && create->menu());
    create->menu()->popup(create->mapToGlobal(QPoint(0, create->height())));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return create->menu()->isVisible(); }));
    EXPECT_EQ(timesListed(QAccessible::queryAccessibleInterface(window), create->menu()), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
    create->menu()->close();

    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Calls") != nullptr; }));
    c.action("Plaza", "Calls")->trigger();
    NativeCallsView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (page = c.shown<NativeCallsView>()) && page->filterButton(); }));
    QMenu* show = page->filterButton()->menu();
    show->popup(page->filterButton()->mapToGlobal(QPoint(0, page->filterButton()->height())));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return show->isVisible(); }));
    EXPECT_EQ(timesListed(QAccessible::queryAccessibleInterface(window), show), 1);
    show->close();
}
