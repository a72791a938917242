// The Quill agent in the client as main.cpp assembles it, against the sandbox's agent at the
// loopback service: Ctrl+J opens the side panel beside the page, the Plaza menu opens the
// agent page, and a question asked in either gets its reply.
#include "shipped_client.h"

#include "app/plaza_application.h"
#include "app/workspace.h"

#include "agent/agent_feed.h"
#include "agent/agent_view.h"
#include "agent/quill_composer.h"
#include "agent/quill_messages.h"
#include "agent/quill_panel.h"
#include "app/sidebar.h"
#include "design/components.h"
#include "support_board/support_board_view.h"
#include "loop_fakes.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/layout_checks.h"
#include "support/test_api.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The shipped application over the sandbox, signed in as its owner, with the agent's
// reads on a clock the test moves.
struct AgentClient : PlazaShippedClient {
    FakeClipboard clipboard;
    PlazaManualPollClock clock;

    AgentClient() {
        serveSandbox();
        PlazaApplication::Options options;
        options.screenServices.clipboard = &clipboard;
        start(std::move(options), [this](PlazaAPI& made) { PlazaAgentFeeds::of(made).setClock(clock); });
    }
    // The application uses the clipboard and the clock: it goes before them.
    ~AgentClient() { app.reset(); }
    // Moves the agent's reads on until `done` holds (each read moves a request one step).
    bool readUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 12 && !done(); ++i) {
            clock.advance(3000);
            QTest::qWait(60);
        }
        return waitFor(done);
    }
    int posts() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.method == "POST" && r.target == "/api/agent-requests";
        return n;
    }
};

bool showsReply(NativeQuillMessages* messages, const QString& words) {
    if (!messages) return false;
    for (NativeQuillExchange* e : messages->exchanges())
        if (e->request().reply && e->request().reply->contains(words))
            for (QLabel* label : e->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == *e->request().reply) return true;
    return false;
}

// Types into a composer and presses Return, as a user would.
void ask(NativeQuillComposer* composer, const QString& text) {
    composer->field()->setFocus();
    QTest::keyClicks(composer->field(), text);
    QTest::keyClick(composer->field(), Qt::Key_Return);
}

// Types `text` key by key wherever the keyboard is at each key, as a user at the keyboard would,
// then presses Return there.
void typeWhereTheKeyboardIs(QWidget* window, const QString& text) {
    for (const QChar ch : text) {
        QPointer<QWidget> at = QApplication::focusWidget();
        QTest::keyClicks(at ? at.data() : window, QString(ch));
        QTest::qWait(5);
    }
    QPointer<QWidget> at = QApplication::focusWidget();
    QTest::keyClick(at ? at.data() : window, Qt::Key_Return);
    QTest::qWait(50);
}

}  // namespace

// A sentence typed where the keyboard is not in a text field never reaches Quill. On the support
// board, six Tabs past a task's "New subtask" field reach the sidebar's "Work with Quill" row: the
// sentence's first space pressed the row, which opened the agent page; the page's composer took
// the keyboard as the page came (or, once the shell had put it on "New chat", the next space
// pressed that, which also hands the keyboard to the composer), and the Return at the end sent
// the rest of the sentence. The composer now takes the keyboard only when the key that led there
// was not part of such typing.
TEST(AgentApplication, ASentenceTypedOutsideATextFieldSendsNothingToQuill) {
    AgentClient c;
    ASSERT_TRUE(c.signedIn());
    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    const QString sentence = QStringLiteral("Approved the draft, ok to publish Monday.");

    // As it was met: the support board's Work tab, a task, six Tabs past "New subtask".
    ASSERT_TRUE(c.openPlaceFromPalette(QStringLiteral("Websites")));
    NativeSupportView* board = nullptr;
    ASSERT_TRUE(AgentClient::waitFor([&] {
        board = c.shown<NativeSupportView>();
        return board && board->model().board() && !board->model().loading();
    }));
    for (auto* t : board->findChildren<PlazaIconTab*>())
        if (t->text() == QLatin1String("Work")) QTest::mouseClick(t, Qt::LeftButton);
    QListView* list = board->taskList();
    ASSERT_TRUE(AgentClient::waitFor([&] { return list->isVisible() && list->model()->rowCount() > 0; }));
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data(Qt::UserRole + 2).toString() == QLatin1String("t2")) row = r;
    ASSERT_GE(row, 0);
    list->scrollTo(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    QLineEdit* subtask = nullptr;
    ASSERT_TRUE(AgentClient::waitFor([&] {
        for (auto* e : board->detailPane()->findChildren<QLineEdit*>())
            if (e->isVisible() && e->accessibleName() == QLatin1String("New subtask")) subtask = e;
        return subtask != nullptr;
    }));
    subtask->setFocus(Qt::MouseFocusReason);
    for (int i = 0; i < 6; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeWhereTheKeyboardIs(c.window(), sentence);
    EXPECT_EQ(c.posts(), 0) << "a typed sentence was sent to Quill";

    // And wherever those Tabs lead: the keyboard on the "Work with Quill" row itself.
    NativeSidebarRow* quillRow = c.sidebarRow(QStringLiteral("Work with Quill"));
    ASSERT_TRUE(quillRow);
    quillRow->setFocus(Qt::TabFocusReason);
    typeWhereTheKeyboardIs(c.window(), sentence);
    EXPECT_EQ(c.posts(), 0) << "a typed sentence was sent to Quill";
    // The page the row opened kept its composer empty and out of the keyboard's way.
    NativeAgentView* opened = c.shown<NativeAgentView>();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->composer()->draft(), QString());
    EXPECT_FALSE(opened->composer()->field()->hasFocus());

    // A deliberate opening still puts the keyboard in the composer: Tab to the row, Space.
    c.action("Plaza", "CRM")->trigger();
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.shown<NativeAgentView>() == nullptr; }));
    quillRow = c.sidebarRow(QStringLiteral("Work with Quill"));
    ASSERT_TRUE(quillRow);
    quillRow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(quillRow, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), quillRow);
    QTest::keyClick(quillRow, Qt::Key_Space);
    NativeAgentView* page = nullptr;
    ASSERT_TRUE(AgentClient::waitFor([&] { return (page = c.shown<NativeAgentView>()) != nullptr; }));
    EXPECT_TRUE(AgentClient::waitFor([&] { return page->composer()->field()->hasFocus(); }));
}

TEST(AgentApplication, CtrlJOpensThePanelBesideThePageAndItsQuestionGetsAReply) {
    AgentClient c;
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();
    EXPECT_EQ(c.shown<NativeQuillPanel>(), nullptr);

    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    QTest::keyClick(c.window(), Qt::Key_J, Qt::ControlModifier);
    NativeQuillPanel* panel = nullptr;
    ASSERT_TRUE(AgentClient::waitFor([&] { return (panel = c.shown<NativeQuillPanel>()) != nullptr; }));
    EXPECT_TRUE(QSettings().value("plaza.quillPanel").toBool());
    EXPECT_EQ(panel->hereSegment()->text(), "CRM");
    // The composer has the focus: typing goes straight in.
    ASSERT_TRUE(AgentClient::waitFor([&] { return panel->composer()->field()->hasFocus(); }));

    ask(panel->composer(), "Which deals close this week?");
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.posts() == 1; }));
    const QString expected = QStringLiteral("Which deals close this week?");
    EXPECT_TRUE(c.readUntil([&] { return showsReply(panel->messages(), expected); }));
    EXPECT_TRUE(panel->composer()->draft().isEmpty());
    const auto posted = c.server.requests();
    for (const auto& r : posted) {
        if (r.method == "POST" && r.target == "/api/agent-requests") {
            EXPECT_TRUE(r.body.contains("\"page\":\"CRM\"")) << r.body.toStdString();
        }
    }

    // Its close button closes it and remembers that.
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.shown<NativeQuillPanel>() == nullptr; }));
    EXPECT_FALSE(QSettings().value("plaza.quillPanel").toBool());
}

TEST(AgentApplication, EscapeClosesThePanelAndTheKeyboardGoesToThePage) {
    AgentClient c;
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();
    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    QTest::keyClick(c.window(), Qt::Key_J, Qt::ControlModifier);
    NativeQuillPanel* panel = nullptr;
    ASSERT_TRUE(AgentClient::waitFor([&] { return (panel = c.shown<NativeQuillPanel>()) != nullptr; }));
    ASSERT_TRUE(AgentClient::waitFor([&] { return panel->composer()->field()->hasFocus(); }));

    // A question typed and not sent keeps the panel open.
    QTest::keyClicks(panel->composer()->field(), QStringLiteral("Which deals"));
    QTest::keyClick(panel->composer()->field(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.shown<NativeQuillPanel>(), panel);
    EXPECT_EQ(panel->composer()->draft(), "Which deals");

    // Empty: Escape closes it, as its close button does, and the keyboard lands on the page.
    panel->composer()->field()->selectAll();
    QTest::keyClick(panel->composer()->field(), Qt::Key_Delete);
    QTest::keyClick(panel->composer()->field(), Qt::Key_Escape);
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.shown<NativeQuillPanel>() == nullptr; }));
    EXPECT_FALSE(QSettings().value("plaza.quillPanel").toBool());
    auto* workspace = c.shown<PlazaWorkspace>();
    ASSERT_TRUE(workspace && workspace->pageArea());
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && workspace->pageArea()->isAncestorOf(focused))
        << (focused ? focused->metaObject()->className() : "no focus");
}

TEST(AgentApplication, ThePlazaMenuOpensTheAgentPageWhereAQuestionGetsAReplyAndTheTranscriptCopies) {
    AgentClient c;
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.action("Plaza", "Work with Quill") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();
    c.action("Plaza", "Work with Quill")->trigger();
    NativeAgentView* page = nullptr;
    ASSERT_TRUE(AgentClient::waitFor([&] { return (page = c.shown<NativeAgentView>()) != nullptr; }));
    // A fresh chat greets the user and offers suggestions until the first question.
    c.clock.advance(0);
    ASSERT_TRUE(AgentClient::waitFor([&] { return page->welcome()->isVisible(); }));
    EXPECT_FALSE(page->shareButton()->isEnabled());

    ask(page->composer(), "Summarise the open support tickets");
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.posts() == 1; }));
    const QString expected = QStringLiteral("Summarise the open support tickets");
    EXPECT_TRUE(c.readUntil([&] { return showsReply(page->messages(), expected); }));
    EXPECT_TRUE(page->messages()->isVisible());

    // The thread's transcript goes to the clipboard.
    ASSERT_TRUE(page->shareButton()->isEnabled());
    QTest::mouseClick(page->shareButton(), Qt::LeftButton);
    EXPECT_TRUE(c.clipboard.text().startsWith("You: Summarise the open support tickets\nQuill: Done."))
        << c.clipboard.text().toStdString();
}

// At the smallest window, the agent page with the side panel open beside it: nothing overlaps,
// no text is cut without "…" (long suggestions end in one), and Tab walks the page's controls
// and the panel's, each shown.
TEST(AgentApplication, PageAndPanelFitTheSmallestWindowAndAreWalkedByTab) {
    AgentClient c;
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(AgentClient::waitFor([&] { return c.action("Plaza", "Work with Quill") != nullptr; }));
    c.window()->resize(c.window()->minimumSize());
    ASSERT_EQ(c.window()->minimumSize(), QSize(1000, 600));
    c.action("Plaza", "Work with Quill")->trigger();
    c.action("View", "Talk to Quill")->trigger();
    NativeAgentView* page = nullptr;
    NativeQuillPanel* panel = nullptr;
    ASSERT_TRUE(AgentClient::waitFor([&] {
        return (page = c.shown<NativeAgentView>()) != nullptr && (panel = c.shown<NativeQuillPanel>()) != nullptr;
    }));
    c.clock.advance(0);
    ASSERT_TRUE(AgentClient::waitFor([&] { return page->welcome()->isVisible(); }));
    QTest::qWait(100);
    EXPECT_EQ(c.window()->size(), QSize(1000, 600));
    // The section column steps aside for the page, whose pages the sidebar then lists.
    EXPECT_GE(page->width(), PlazaWorkspace::kMinimumPageWidth - 20);

    for (QWidget* root : {static_cast<QWidget*>(page), static_cast<QWidget*>(panel)}) {
        const QStringList overlapping = plazaOverlappingChildren(root);
        EXPECT_TRUE(overlapping.isEmpty()) << root->metaObject()->className() << ": " << overlapping.join("; ").toStdString();
        const QStringList cut = plazaClippedTexts(root);
        EXPECT_TRUE(cut.isEmpty()) << root->metaObject()->className() << ": " << cut.join("; ").toStdString();
    }
    // The welcome's prompts are whole or end in "…".
    int prompts = 0;
    for (QLabel* prompt : page->findChildren<QLabel*>("suggestionPrompt")) {
        ++prompts;
        const int lines = QFontMetrics(prompt->font()).lineSpacing();
        EXPECT_LE(prompt->heightForWidth(prompt->contentsRect().width()), 2 * lines + 2) << prompt->text().toStdString();
    }
    EXPECT_GT(prompts, 0);

    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    page->composer()->field()->setFocus(Qt::TabFocusReason);
    const auto stops = plazaFocusWalk(c.window(), 80);
    const QStringList names = plazaFocusNames(stops);
    EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(" | ").toStdString();
    for (const PlazaFocusStop& stop : stops) {
        if (stop.widget && (page->isAncestorOf(stop.widget) || panel->isAncestorOf(stop.widget))) {
            EXPECT_TRUE(stop.visible && stop.takesTab) << stop.name.toStdString();
            EXPECT_FALSE(stop.name.startsWith("Q")) << "an unnamed stop: " << stop.name.toStdString();
        }
    }
    // The page's composer, its speed menu, then on round the window to the panel's controls.
    const qsizetype field = names.indexOf("Speed: Fast");
    ASSERT_GE(field, 0) << names.join(" | ").toStdString();
    for (const char* name : {"Message Quill", "Speed: Fast", "Refresh", "Close Quill", "New chat", "Recent chats"})
        EXPECT_TRUE(names.contains(name)) << name << " in " << names.join(" | ").toStdString();
}
