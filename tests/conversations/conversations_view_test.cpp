// The conversation view as drawn: a conversation with a customer message, a note with a
// mention, a sent reply and a draft waiting for review, in light and dark; and the pane
// against the sandbox (a look for the developer, not compared).
#include "api/inbox.h"
#include "conversations/conversations_view.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "design/pane_parts.h"
#include "design/press_guard.h"
#include "conversations/inbox_writes.h"

#include "support/screenshot/screenshot.h"
#include "support/test_api.h"
#include "support/layout_checks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QMouseEvent>
#include <QStyleHints>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

TEST(ConversationView, PicturesInLightAndDark) {
    PlazaTestClient client;
    client.signIn();
    client.server.route("GET", "/api/inbox/:id", [](const PlazaHttpRequest&) {
        const QJsonArray people{QJsonObject{{"id", "u-1"}, {"name", "Maren Halvorn"}}, QJsonObject{{"id", "u-3"}, {"name", "Priya Raman"}}};
        const QJsonArray entries{
            QJsonObject{{"id", "e1"}, {"direction", "inbound"}, {"author_name", "Priya Raman"}, {"created_at", "2026-01-14T08:12:00Z"},
                        {"body", "Our patient form stopped sending emails yesterday. <b>Can someone look?</b>"},
                        {"attachments", QJsonArray{QJsonObject{{"id", "a"}, {"name", "form-error.png"}, {"status", "stored"}}}}},
            QJsonObject{{"id", "e2"}, {"direction", "note"}, {"author_name", "Maren Halvorn"}, {"created_at", "2026-01-14T08:30:00Z"},
                        {"body", "The SMTP password expired; renewing it."}, {"mentions", QJsonArray{"u-3"}}},
            QJsonObject{{"id", "e3"}, {"direction", "outbound"}, {"author_name", "Maren Halvorn"}, {"created_at", "2026-01-14T08:41:00Z"},
                        {"body", "Thanks Priya, we found the cause."}, {"status", "delivered"}, {"message_id", "m3"}, {"provider_key", "SM3"}},
            QJsonObject{{"id", "e4"}, {"direction", "outbound"}, {"author_name", "Maren Halvorn"}, {"created_at", "2026-01-14T09:40:00Z"},
                        {"body", "The form is fixed and a test submission arrived."}, {"status", "Draft"}, {"message_id", "m4"},
                        {"can_discard", true}}};
        return PlazaHttpResponse::json(QJsonObject{{"id", "t-1"}, {"kind", "Text"}, {"client_id", "c-1"}, {"client_name", "Northwind Dental"},
                                                   {"customer_address", "+15125550126"}, {"business_address", "+15125550100"},
                                                   {"owner_id", "u-1"}, {"entries", entries}, {"can_edit", true}, {"can_send", true},
                                                   {"ai_configured", true}, {"assignees", people}, {"mention_targets", people}});
    });
    QWidget host;
    host.resize(760, 720);
    auto* view = new NativeInboxThreadView(client.api, "t-1", [] {}, [] {}, [] {}, nullptr, &host);
    view->resize(760, 720);
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().thread().has_value(); }, 8000));
    view->model().stop();
    QTest::qWait(50);
    const QString failures = plaza::test::compareInLightAndDark("conversations", "conversation", [&] {
        QTest::qWait(20);
        return plaza::test::grab(view);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

namespace {

int listReads(const PlazaLoopbackServer& server) {
    int n = 0;
    for (const PlazaHttpRequest& r : server.requests()) n += r.method == "GET" && r.path == "/api/inbox";
    return n;
}

}  // namespace

// The list and the open conversation are read again every few seconds: a keyboard user's place
// (the focused row, the reply being typed, its caret) survives each read, also one that brings
// a changed list.
TEST(ConversationsPane, PollsKeepFocusCaretAndTheFocusedRow) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QWidget host;
    host.resize(1200, 760);
    auto* pane = new NativeTextsPane(client.api, [] {}, nullptr, &host);
    pane->resize(1200, 760);
    pane->model().setInterval(80);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->findChild<QWidget*>("thread-t-1") != nullptr; }, 8000));
    QPointer<QWidget> row = pane->findChild<QWidget*>("thread-t-1");
    row->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), row);
    const int before = listReads(client.server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listReads(client.server) >= before + 3; }, 8000));
    ASSERT_TRUE(row) << "a read with the same rows rebuilds nothing";
    EXPECT_EQ(QApplication::focusWidget(), row.data());

    // A read that brings a changed list (a conversation leaves Unreplied): the same row keeps focus.
    runTask(inboxAction(client.api, "t-2", "clear", {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->findChild<QWidget*>("thread-t-2") == nullptr; }, 8000));
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "thread-t-1");

    // Typing a reply while the list and the conversation are read again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->threadView() && pane->threadView()->model().thread().has_value(); }, 8000));
    NativeInboxThreadView* view = pane->threadView();
    view->model().setInterval(80);
    view->editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(view->editor(), "Hello there");
    QTest::keyClick(view->editor(), Qt::Key_Left);
    QTest::keyClick(view->editor(), Qt::Key_Left);
    const int reads = listReads(client.server);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listReads(client.server) >= reads + 3; }, 8000));
    QTest::keyClicks(view->editor(), "X");
    EXPECT_EQ(QApplication::focusWidget(), view->editor());
    EXPECT_EQ(view->editor()->toPlainText(), "Hello theXre");

    // An action from the keyboard: its button is rebuilt (disabled while it runs) and has focus
    // again afterwards.
    auto* noReply = view->findChild<QWidget*>("no-reply-needed");
    ASSERT_TRUE(noReply);
    noReply->setFocus(Qt::TabFocusReason);
    QTest::keyClick(noReply, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model().busy() && view->model().notice().startsWith("No reply needed"); }, 8000));
    QTest::qWait(100);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "no-reply-needed");
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
    pane->model().stop();
    view->model().stop();
}

// An alert pressed from the keyboard opens its conversation at once, and the filters show "All
// conversations" of "All team", whose list holds that conversation (another's), highlighted.
TEST(ConversationsPane, AnAlertOpensItsConversationUnderAllOfTheTeam) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QWidget host;
    host.resize(1200, 760);
    auto* pane = new NativeTextsPane(client.api, [] {}, nullptr, &host);
    pane->resize(1200, 760);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return pane->findChild<QAbstractButton*>("alerts-toggle") && pane->findChild<QWidget*>("thread-t-1");
    }, 8000));
    EXPECT_FALSE(pane->findChild<QWidget*>("thread-t-3")) << "not among the user's own";
    auto* toggle = pane->findChild<QAbstractButton*>("alerts-toggle");
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key_Space);
    QAbstractButton* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        alert = pane->findChild<QAbstractButton*>("alert-e-301");
        return alert && alert->isVisible();
    }));
    EXPECT_EQ(alert->accessibleName(), "New customer message · Unmatched customer");
    alert->setFocus(Qt::TabFocusReason);
    QTest::keyClick(alert, Qt::Key_Space);

    ASSERT_TRUE(pane->threadView());
    EXPECT_EQ(pane->threadView()->model().threadID(), "t-3");
    QStringList views, selected;  // the view filter's segments
    for (const auto& [value, title] : PlazaTextsPaneModel::views()) views << title;
    for (PlazaSegment* seg : pane->findChildren<PlazaSegment*>())
        if (views.contains(seg->text()) && seg->isSelected()) selected << seg->text();
    EXPECT_EQ(selected, QStringList{"All conversations"});
    QComboBox* scope = nullptr;
    for (QComboBox* c : pane->findChildren<QComboBox*>())
        if (c->accessibleName() == "Conversation ownership") scope = c;
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->currentText(), "All team");
    PlazaActionRow* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        row = pane->findChild<PlazaActionRow*>("thread-t-3");
        return row != nullptr;
    }, 8000));
    EXPECT_TRUE(row->isSelected());
    EXPECT_EQ(pane->model().notifications().size(), 2) << "alerts stay until dismissed";
    pane->model().stop();
    pane->threadView()->model().stop();
}

// "Send this text now?" never sends on Return, acts on the draft it shows, and closes, saying so,
// when a read shows that draft sent meanwhile (by a colleague): nothing goes out twice.
TEST(ConversationView, TheSendQuestionClosesWhenItsDraftIsNoLongerOne) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QWidget host;
    host.resize(900, 720);
    auto* view = new NativeInboxThreadView(client.api, "t-1", [] {}, [] {}, [] {}, nullptr, &host);
    view->resize(900, 720);
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->findChild<QAbstractButton*>("deliver-e-105") != nullptr; }, 8000));
    view->model().setInterval(80);
    QTest::mouseClick(view->findChild<QAbstractButton*>("deliver-e-105"), Qt::LeftButton);
    PlazaDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = view->findChild<PlazaDialog*>();
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(dialog->actionButton()->isDefault()) << "sending to a customer is never the default";
    QPointer<PlazaDialog> open = dialog;
    runTask(deliverMessage(client.api, "m-105", true));  // a colleague sends it first
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().error().startsWith("The draft changed"); }));
    int sends = 0;
    for (const PlazaHttpRequest& r : client.server.requests()) sends += r.path == "/api/messages/m-105/send";
    EXPECT_EQ(sends, 1);
    view->model().stop();
}

// A save from the keyboard disables its own button while it runs and leaves the box empty (so
// the button stays off): the keyboard comes back to the box the user writes in, not to the
// next control of the window.
TEST(ConversationView, AfterASaveTheKeyboardIsBackInTheBox) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QWidget host;
    host.resize(900, 720);
    auto* before = new QPushButton("Before", &host);  // the window's chain goes on past the view
    auto* view = new NativeInboxThreadView(client.api, "t-2", [] {}, [] {}, [] {}, nullptr, &host);
    view->setGeometry(0, 40, 900, 680);
    before->setGeometry(0, 0, 80, 30);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().thread().has_value(); }, 8000));
    view->editor()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(view->editor(), "Tuesday works.");
    view->saveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view->saveButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->model().busy() && view->model().notice().startsWith("Reply draft saved"); }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view->editor(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    view->model().stop();
}

// Sending the draft at the end of a long history rebuilds the history in place: it stays where
// the user was reading (the end), not back at the first message.
TEST(ConversationView, ASendKeepsTheHistoryWhereItWasScrolled) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QWidget host;
    host.resize(700, 560);
    auto* view = new NativeInboxThreadView(client.api, "t-1", [] {}, [] {}, [] {}, nullptr, &host);
    view->resize(700, 560);
    host.show();
    QAbstractButton* deliver = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (deliver = view->findChild<QAbstractButton*>("deliver-e-105")) != nullptr; }, 8000));
    QScrollArea* area = nullptr;
    for (QWidget* w = deliver->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; })) << "the history must scroll for this test";
    bar->setValue(bar->maximum());
    const int end = bar->value();
    const PlazaInboxEntry draft = [&] {
        for (const PlazaInboxEntry& e : view->model().thread()->entries)
            if (e.id == "e-105") return e;
        return PlazaInboxEntry{};
    }();
    view->model().deliver(draft, true);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const PlazaInboxEntry& e : view->model().thread()->entries)
            if (e.id == "e-105") return !e.isDraft();
        return false;
    }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() >= end - 48; })) << bar->value() << " of " << bar->maximum() << ", was " << end;
    view->model().stop();
}

// "Dismiss" on an alert takes it off, and the alerts are drawn again: the next alert's "Dismiss"
// now lies under the still pointer, on a new widget. A second press a moment later does not
// dismiss that alert.
TEST(ConversationsPane, ASecondPressOnTheAlertThatMovedUnderThePointerDismissesNothing) {
    plaza::ui::installPressGuard(QApplication::instance());
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QWidget host;
    host.resize(1200, 760);
    auto* pane = new NativeTextsPane(client.api, [] {}, nullptr, &host);
    pane->resize(1200, 760);
    host.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->findChild<QAbstractButton*>("alerts-toggle") != nullptr; }, 8000));
    pane->findChild<QAbstractButton*>("alerts-toggle")->click();
    const auto dismissOf = [&](int i) -> QAbstractButton* {
        const auto alerts = pane->model().notifications();
        if (i >= alerts.size()) return nullptr;
        auto* b = pane->findChild<QAbstractButton*>("dismiss-" + alerts.at(i).entry_id);
        return b && b->isVisible() ? b : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->model().notifications().size() >= 2 && dismissOf(0); }, 8000));
    const PlazaInboxNotification second = pane->model().notifications().at(1);
    QCoreApplication::processEvents();
    const QPoint at = dismissOf(0)->mapToGlobal(dismissOf(0)->rect().center());
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const ulong t = 400000;
    plazaPressAtScreenPoint(&host, at, t);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::processEvents();
        return pane->model().notifications().first().entry_id == second.entry_id && dismissOf(0) &&
               host.childAt(host.mapFromGlobal(at)) == dismissOf(0);
    }, 8000)) << "the next alert's Dismiss is under the pointer now";
    const QString secondKey = plaza::inbox::dismissWrite(second.entry_id).key;
    plazaPressAtScreenPoint(&host, at, t + 200);
    EXPECT_TRUE(client.api.holds().canSend(secondKey)) << "pressed 0.2 s later on the alert that moved there";
    // Aimed again after the double-click time, it is the user's own press.
    plazaPressAtScreenPoint(&host, at, t + 200 + interval + 1);
    EXPECT_FALSE(client.api.holds().canSend(secondKey));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto left = pane->model().notifications();
        return std::none_of(left.begin(), left.end(), [&](const PlazaInboxNotification& n) { return n.entry_id == second.entry_id; });
    }, 8000));
    pane->model().stop();
}

// A screen reader's press on a conversation's row opens it, as a click or Return does.
TEST(ConversationsPane, AScreenReadersPressOpensTheConversation) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QWidget host;
    host.resize(1200, 760);
    auto* pane = new NativeTextsPane(client.api, [] {}, nullptr, &host);
    pane->resize(1200, 760);
    host.show();
    PlazaActionRow* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = pane->findChild<PlazaActionRow*>("thread-t-1")) != nullptr; }, 8000));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(iface && iface->actionInterface());
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    ASSERT_FALSE(pane->threadView() && pane->threadView()->model().threadID() == "t-1");
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->threadView() && pane->threadView()->model().threadID() == "t-1"; }, 8000));
    pane->model().stop();
    pane->threadView()->model().stop();
}
