// The Quill agent in the client as main.cpp assembles it, against the sandbox's agent at the
// loopback service: Ctrl+J opens the side panel beside the page, the Plaza menu opens the
// agent page, and a question asked in either gets its reply.
#include "shipped_client.h"

#include "app/plaza_application.h"

#include "agent/agent_feed.h"
#include "agent/agent_view.h"
#include "agent/quill_composer.h"
#include "agent/quill_messages.h"
#include "agent/quill_panel.h"
#include "design/components.h"
#include "loop_fakes.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The shipped application over the sandbox, signed in as its owner, with the agent's
// reads on a clock the test moves.
struct Client : PlazaShippedClient {
    FakeClipboard clipboard;
    PlazaManualPollClock clock;

    Client() {
        serveSandbox();
        PlazaApplication::Options options;
        options.screenServices.clipboard = &clipboard;
        start(std::move(options), [this](PlazaAPI& made) { PlazaAgentFeeds::of(made).setClock(clock); });
    }
    // The application uses the clipboard and the clock: it goes before them.
    ~Client() { app.reset(); }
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

}  // namespace

TEST(AgentApplication, CtrlJOpensThePanelBesideThePageAndItsQuestionGetsAReply) {
    Client c;
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(Client::waitFor([&] { return c.action("Plaza", "CRM") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();
    EXPECT_EQ(c.shown<NativeQuillPanel>(), nullptr);

    c.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.window()));
    QTest::keyClick(c.window(), Qt::Key_J, Qt::ControlModifier);
    NativeQuillPanel* panel = nullptr;
    ASSERT_TRUE(Client::waitFor([&] { return (panel = c.shown<NativeQuillPanel>()) != nullptr; }));
    EXPECT_TRUE(QSettings().value("plaza.quillPanel").toBool());
    EXPECT_EQ(panel->hereSegment()->text(), "CRM");
    // The composer has the focus: typing goes straight in.
    ASSERT_TRUE(Client::waitFor([&] { return panel->composer()->field()->hasFocus(); }));

    ask(panel->composer(), "Which deals close this week?");
    ASSERT_TRUE(Client::waitFor([&] { return c.posts() == 1; }));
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
    ASSERT_TRUE(Client::waitFor([&] { return c.shown<NativeQuillPanel>() == nullptr; }));
    EXPECT_FALSE(QSettings().value("plaza.quillPanel").toBool());
}

TEST(AgentApplication, ThePlazaMenuOpensTheAgentPageWhereAQuestionGetsAReplyAndTheTranscriptCopies) {
    Client c;
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(Client::waitFor([&] { return c.action("Plaza", "Work with Quill") != nullptr; }));
    c.action("Plaza", "CRM")->trigger();
    c.action("Plaza", "Work with Quill")->trigger();
    NativeAgentView* page = nullptr;
    ASSERT_TRUE(Client::waitFor([&] { return (page = c.shown<NativeAgentView>()) != nullptr; }));
    // A fresh chat greets the user and offers suggestions until the first question.
    c.clock.advance(0);
    ASSERT_TRUE(Client::waitFor([&] { return page->welcome()->isVisible(); }));
    EXPECT_FALSE(page->shareButton()->isEnabled());

    ask(page->composer(), "Summarise the open support tickets");
    ASSERT_TRUE(Client::waitFor([&] { return c.posts() == 1; }));
    const QString expected = QStringLiteral("Summarise the open support tickets");
    EXPECT_TRUE(c.readUntil([&] { return showsReply(page->messages(), expected); }));
    EXPECT_TRUE(page->messages()->isVisible());

    // The thread's transcript goes to the clipboard.
    ASSERT_TRUE(page->shareButton()->isEnabled());
    QTest::mouseClick(page->shareButton(), Qt::LeftButton);
    EXPECT_TRUE(c.clipboard.text().startsWith("You: Summarise the open support tickets\nQuill: Done."))
        << c.clipboard.text().toStdString();
}
