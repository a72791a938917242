// The agent's views over a scripted service: the transcript's notes and states, exchange
// rows by status and origin, the composer's run mode and send button, and the panel's own
// composer taking "Ask again".
#include "agent/agent_feed.h"
#include "agent/blocked_work.h"
#include "agent/blocked_work_view.h"
#include "agent/quill_composer.h"
#include "agent/quill_messages.h"
#include "agent/quill_panel.h"
#include "agent/quill_panel_model.h"
#include "design/components.h"
#include "design/widgets.h"
#include "support/test_api.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QVBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QList<QAbstractButton*> askAgain(QWidget* exchange) {
    QList<QAbstractButton*> out;
    for (auto* b : exchange->findChildren<QAbstractButton*>())
        if (b->accessibleName() == QLatin1String("Ask again")) out << b;
    return out;
}

QJsonObject viewRequest(const char* id, const char* status, std::optional<QString> reply = std::nullopt,
                std::optional<QString> origin = std::nullopt, const char* content = "Question") {
    QJsonObject o{{"id", id}, {"content", content}, {"status", status}, {"created_at", "2026-12-15T08:00:00Z"}};
    if (reply) o.insert("reply", *reply);
    if (origin) o.insert("origin", *origin);
    return o;
}

struct Scripted {
    PlazaTestClient c;
    QJsonObject reply{{"configured", true}, {"online", true}, {"requests", QJsonArray()}};
    int status = 200;
    Scripted() {
        c.signIn();
        c.server.route("GET", "/api/agent-requests", [this](const PlazaHttpRequest&) {
            return status == 200 ? PlazaHttpResponse::json(reply) : PlazaHttpResponse::error(status, "The list is down.");
        });
        c.server.route("GET", "/api/agent-requests/blocked",
                       [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"requests", QJsonArray()}}); });
    }
};

template <class W> QStringList texts(QWidget* root) {
    QStringList out;
    for (auto* w : root->findChildren<W*>()) out << w->text();
    return out;
}

}  // namespace

TEST(QuillViews, NotesStatesAndRows) {
    Scripted s;
    PlazaQuillConversation model(s.c.api);
    NativeQuillMessages list(model);
    list.setRequests({}, false, std::nullopt, "Chat");
    EXPECT_EQ(list.stateText(), "Loading your conversation\u2026");

    // A first read that fails: the banner alone.
    s.status = 500;
    runTask(model.refresh(false));
    EXPECT_EQ(list.noteTexts(), QStringList({"The list is down."}));
    EXPECT_EQ(list.stateText(), "");

    // Loaded and empty: the empty state follows the scope and the page.
    s.status = 200;
    s.reply["configured"] = false;
    s.reply["online"] = false;
    runTask(model.refresh(false));
    EXPECT_EQ(list.noteTexts().size(), 1);
    EXPECT_TRUE(list.noteTexts()[0].startsWith("Quill isn't connected to Plaza yet."));
    list.setRequests({}, true, QString("CRM"), "CRM");
    EXPECT_TRUE(list.stateText().startsWith("No messages yet\n"));
    list.setRequests({}, false, QString("CRM"), "CRM");
    EXPECT_TRUE(list.stateText().startsWith("Ask Quill about CRM\nQuill knows you're on CRM."));

    // Rows by status and origin.
    const QJsonArray rows{viewRequest("q", "queued", QString("")), viewRequest("r", "running", QString("Half")),
                          viewRequest("f", "failed", QString("Hidden"), std::nullopt, ""), viewRequest("x", "archived"),
                          viewRequest("a", "completed", QString("Ran the check"), QString("quill"))};
    s.reply["configured"] = true;
    s.reply["requests"] = rows;
    runTask(model.refresh(false));
    const auto requests = model.conversation()->requests;
    list.setRequests(requests, false, std::nullopt, "Chat");
    const auto exchanges = list.exchanges();
    ASSERT_EQ(exchanges.size(), 5);
    auto badges = [](QWidget* w) { return texts<PlazaStatusBadge>(w); };
    EXPECT_EQ(badges(exchanges[0]), QStringList({"Waiting to start"}));
    EXPECT_EQ(exchanges[0]->findChildren<PlazaInlineProgress*>().size(), 1);
    EXPECT_EQ(badges(exchanges[1]), QStringList({"Working on it"}));
    EXPECT_EQ(exchanges[1]->findChildren<PlazaInlineProgress*>().size(), 0);  // the reply replaced it
    EXPECT_TRUE(badges(exchanges[2]).isEmpty());
    EXPECT_TRUE(askAgain(exchanges[2]).isEmpty());  // no "Ask again" without content
    EXPECT_EQ(badges(exchanges[3]), QStringList({"Done"}));
    EXPECT_TRUE(badges(exchanges[4]).isEmpty());  // the agent's own: a time, no bubble, no badge
    EXPECT_EQ(NativeQuillMessages::lastKey(requests, true), "acompleted13a");
    EXPECT_EQ(NativeQuillMessages::lastKey({}, true), "");
}

TEST(QuillViews, ComposerRunModeAndSendButton) {
    Scripted s;
    PlazaQuillConversation model(s.c.api);
    NativeQuillComposer composer(model);
    QSettings().setValue("quill.mode", "process");  // case differs: fast
    composer.setDraft("x");
    composer.setDraft("");
    EXPECT_EQ(composer.modeButton()->text(), "Fast");
    EXPECT_FALSE(composer.sendButton()->isEnabled());
    composer.setDraft(" \n ");
    EXPECT_FALSE(composer.sendButton()->isEnabled());
    int sends = 0;
    QObject::connect(&composer, &NativeQuillComposer::sendRequested, [&] { ++sends; });
    QTest::keyClick(composer.field(), Qt::Key_Return);
    EXPECT_EQ(sends, 1);  // Return always reaches the host, which refuses blank text
    composer.setDraft("Ten\nlines\n3\n4\n5\n6\n7\n8\n9\n10");
    EXPECT_EQ(composer.field()->height(), composer.field()->sizeHint().height());
    EXPECT_LT(composer.field()->height(), 9 * composer.field()->lineHeight());
    EXPECT_TRUE(composer.sendButton()->isEnabled());

    // Choosing Process stores it for every composer.
    QAction* process = nullptr;
    for (QAction* a : composer.modeButton()->menu()->actions())
        if (a->data() == "Process") process = a;
    ASSERT_TRUE(process);
    process->trigger();
    EXPECT_EQ(QSettings().value("quill.mode").toString(), "Process");
    EXPECT_EQ(composer.modeButton()->text(), "Process");
    QSettings().remove("quill.mode");

    // An agent that is not connected disables the field and the button.
    s.reply["configured"] = false;
    runTask(model.refresh(false));
    EXPECT_FALSE(composer.field()->isEnabled());
    EXPECT_FALSE(composer.sendButton()->isEnabled());
}

TEST(QuillViews, PanelAskAgainFillsItsOwnComposer) {
    Scripted s;
    s.reply["requests"] = QJsonArray{viewRequest("f", "failed", std::nullopt, std::nullopt, "Book a room")};
    PlazaNavigation navigation;
    navigation.open(PlazaDestination(PlazaScreen::support));
    NativeQuillPanel panel(s.c.api, navigation, [] {}, [](QString) {});
    panel.resize(360, 700);
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.messages()->exchanges().size() == 0 && panel.model().conversation().conversation(); }, 3000));
    // The support screen talks about Product Management and sends for the CRM page.
    EXPECT_EQ(panel.model().here(), "Product Management");
    EXPECT_EQ(panel.model().placeholder(), "Ask Quill about Product Management");
    EXPECT_EQ(panel.model().page(), QString("CRM"));
    panel.model().setAllPages(true);
    ASSERT_EQ(panel.messages()->exchanges().size(), 1);
    auto buttons = askAgain(panel.messages()->exchanges()[0]);
    ASSERT_EQ(buttons.size(), 1);
    buttons[0]->click();
    EXPECT_EQ(panel.composer()->draft(), "Book a room");
    EXPECT_FALSE(panel.model().allPages());
    EXPECT_EQ(navigation.pendingAgentDraft(), "");

    // A draft handed over by another screen replaces the text; an empty one changes nothing.
    navigation.setPendingAgentDraft("Summarise the tickets");
    EXPECT_EQ(panel.composer()->draft(), "Summarise the tickets");
    navigation.setPendingAgentDraft("");
    EXPECT_EQ(panel.composer()->draft(), "Summarise the tickets");

    // Close: the flag and its preference go false.
    panel.closeButton()->click();
    EXPECT_FALSE(navigation.quillPanelOpen());
    EXPECT_FALSE(QSettings().value(PlazaNavigation::quillPanelKey).toBool());
}

namespace {
void focusedElements(QAccessibleInterface* a, QList<QAccessibleInterface*>& out, int depth = 0) {
    if (!a || depth > 40) return;
    if (a->state().focused) out << a;
    for (int i = 0; i < a->childCount(); ++i) focusedElements(a->child(i), out, depth + 1);
}
}  // namespace

// While the user writes to Quill, a screen reader finds the composer's field as the one focused
// element, an editable text named "Message Quill" (no unnamed part of it also says it has the
// focus).
TEST(QuillViews, ScreenReadersFindTheComposerAsTheFocusedField) {
    Scripted s;
    PlazaNavigation navigation;
    navigation.open(PlazaDestination(PlazaScreen::support));
    NativeQuillPanel panel(s.c.api, navigation, [] {}, [](QString) {});
    panel.resize(360, 700);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.composer()->field()->setFocus(Qt::TabFocusReason);
    QList<QAccessibleInterface*> focused;
    focusedElements(QAccessible::queryAccessibleInterface(&panel), focused);
    QStringList seen;
    for (QAccessibleInterface* a : focused) seen << QString::number(int(a->role())) + QLatin1Char(':') + a->text(QAccessible::Name);
    ASSERT_EQ(focused.size(), 1) << seen.join(" | ").toStdString();
    EXPECT_EQ(focused.first()->object(), panel.composer()->field());
    EXPECT_EQ(focused.first()->role(), QAccessible::EditableText);
    EXPECT_EQ(focused.first()->text(QAccessible::Name), QStringLiteral("Message Quill"));
}

// The panel puts the keyboard in its composer when it comes, unless the user is typing where no
// text goes (letters on a button, then a space that pressed something): the rest of that
// sentence must not go into the composer, nor its Return send it.
TEST(QuillViews, ThePanelTakesTheKeyboardUnlessTheUserIsTypingElsewhere) {
    Scripted s;
    PlazaTypingWatch::install();  // as the agent's screens do when they register
    PlazaNavigation navigation;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Somewhere"), &window);
    column->addWidget(button);
    window.resize(400, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        const char* typed;
        bool takes;
    } cases[] = {{"Approved ", false}, {"ok", false}, {" ", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Tab, Qt::ShiftModifier);  // (an earlier case's typing ends)
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(button, QString::fromLatin1(c.typed));
        auto* panel = new NativeQuillPanel(s.c.api, navigation, [] {}, [](QString) {}, &window);
        column->addWidget(panel);
        panel->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->composer()->field()->hasFocus(), c.takes);
        delete panel;
    }
}

// The composer's field grows with its text, wrapped lines included, from one line to eight,
// follows a change of width, scrolls beyond eight with the thin scroll bar, and shrinks back.
TEST(QuillViews, ComposerFieldGrowsWithItsTextUpToEightLines) {
    Scripted s;
    PlazaQuillConversation model(s.c.api);
    QWidget window;
    auto* composer = new NativeQuillComposer(model, &window);
    composer->setGeometry(0, 0, 420, 300);
    window.resize(420, 300);
    window.show();
    QPlainTextEdit* field = composer->field();
    const int line = composer->field()->lineHeight();
    auto lines = [&] { return double(field->height()) / line; };
    const int empty = field->height();
    EXPECT_LT(lines(), 1.8) << "one line when empty";

    // One long paragraph typed in: wrapped over several lines, the field follows.
    field->setFocus();
    QTest::keyClicks(field, QString("Summarise the open support tickets of this week and draft a reply to each ").repeated(2));
    QTest::qWait(10);
    const int typed = field->height();
    EXPECT_GE(typed, empty + 2 * line) << "a paragraph wrapped over three or more lines";
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "nothing scrolls while it grows";

    // Narrower: more wrapped lines, a taller field.
    composer->setGeometry(0, 0, 300, 300);
    QTest::qWait(10);
    EXPECT_GT(field->height(), typed);

    // Ten lines: eight shown, the rest scrolls with the client's thin scroll bar.
    composer->setDraft("Ten\nlines\n3\n4\n5\n6\n7\n8\n9\n10");
    QTest::qWait(10);
    EXPECT_NEAR(lines(), 8.0, 0.9);
    EXPECT_GT(field->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(field->verticalScrollBar()->isVisible());
    EXPECT_LE(field->verticalScrollBar()->width(), plaza::ui::kScrollBarWidth + 2);

    composer->setDraft("");
    QTest::qWait(10);
    EXPECT_EQ(field->height(), empty);
}

TEST(QuillViews, AfterResumeTheKeyboardStaysInTheReview) {
    PlazaTestClient c;
    c.signIn();
    QJsonArray blocked{QJsonObject{{"id", "b1"}, {"content", "Refund Cedar Roofing"}, {"created_at", "2026-12-15T08:00:00Z"}},
                       QJsonObject{{"id", "b2"}, {"content", "Close the Q4 books"}, {"created_at", "2026-12-15T09:00:00Z"}}};
    c.server.route("GET", "/api/agent-requests/blocked",
                   [&blocked](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"requests", blocked}}); });
    int refusals = 1;
    c.server.route("POST", "/api/agent-requests/:id/resume", [&](const PlazaHttpRequest& r) {
        if (refusals-- > 0) return PlazaHttpResponse::error(422, "Write what you checked in more detail.");
        for (qsizetype i = 0; i < blocked.size(); ++i)
            if (blocked[i].toObject().value("id").toString() == r.params.value(0)) blocked.removeAt(i);
        return PlazaHttpResponse::json(QJsonObject{{"id", r.params.value(0)}, {"status", "queued"}});
    });
    PlazaBlockedWorkModel model(c.api, [] { return true; });
    model.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return model.blocked().size() == 2; }));
    model.setExpanded(true);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* review = new NativeOwnerBlockedWork(model, &window);
    layout->addWidget(review);
    auto* after = new QPlainTextEdit(&window);  // the control after the review (the transcript)
    layout->addWidget(after);
    window.resize(420, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto fieldsOf = [&](int block) {
        QList<QPlainTextEdit*> out;
        for (auto* f : review->findChildren<QPlainTextEdit*>())
            if (f->isVisible()) out << f;
        return out.mid(2 * block, 2);
    };
    auto resumeButton = [&]() -> PlazaButton* {
        for (auto* b : review->findChildren<PlazaButton*>())
            if (b->isVisible() && b->property("requestId").toString() == "b1") return b;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return fieldsOf(1).size() == 2; }));
    QTest::keyClicks(fieldsOf(0)[0], "Refund approved");
    QTest::keyClicks(fieldsOf(0)[1], "Checked the invoice");
    ASSERT_TRUE(resumeButton() && resumeButton()->isEnabled());

    // Refused: the keyboard is back on the request's own Resume button, the text kept.
    resumeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(resumeButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !model.error().isEmpty() && model.resuming().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return resumeButton() && resumeButton()->hasFocus(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : std::string("no focus"));
    EXPECT_EQ(model.decision("b1"), "Refund approved");

    // Resumed: the request goes and the keyboard moves to the one that took its place.
    QTest::keyClick(resumeButton(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return model.blocked().size() == 1 && model.resuming().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] {
        const auto fields = fieldsOf(0);
        return fields.size() == 2 && fields[0]->hasFocus();
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : std::string("no focus"));
    EXPECT_FALSE(after->hasFocus());
}
