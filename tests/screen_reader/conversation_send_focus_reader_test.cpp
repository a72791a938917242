// A customer text whose send fails, on a real display: after the question closes the desktop
// gives the window the keyboard back only later, after the send has greyed the draft's buttons;
// the keyboard still comes back to the draft, and the failure and the draft are in sight.
#include "reader_fixture.h"

#include "calls/calls_view.h"
#include "conversations/conversations_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

// Whether `w` is wholly inside the viewports of every scroll area it lies in.
bool wholeInSight(QWidget* w) {
    const QRect own(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            const QRect port(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
            if (!port.contains(own)) return false;
        }
    const QRect window(w->window()->mapToGlobal(QPoint(0, 0)), w->window()->size());
    return window.contains(own);
}

TEST_F(ScreenReaderTest, ATextThatFailsToSendKeepsTheKeyboardOnTheDraftAndTheFailureInSight) {
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return client.action("Plaza", "Calls") != nullptr; }));
    client.action("Plaza", "Calls")->trigger();
    NativeCallsView* page = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (page = client.shown<NativeCallsView>()) && page->filterButton(); }));
    for (QAction* a : page->filterButton()->menu()->actions())
        if (a->text() == "Texts") a->trigger();
    NativeTextsPane* pane = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (pane = client.shown<NativeTextsPane>()) && pane->findChild<QWidget*>("thread-t-1"); }));
    QTest::mouseClick(pane->findChild<QWidget*>("thread-t-1"), Qt::LeftButton, {}, QPoint(40, 10));
    NativeInboxThreadView* thread = nullptr;
    QAbstractButton* send = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        thread = pane->threadView();
        send = thread ? thread->findChild<QAbstractButton*>("deliver-e-105") : nullptr;
        return send && send->isVisible() && send->isEnabled();
    }));
    // The alerts the keyboard used to land on are there, above the conversation.
    ASSERT_TRUE(pane->findChild<QToolButton*>("alerts-toggle"));

    // Plaza refuses the send: nothing went.
    client.server.pushFault(PlazaHttpResponse::error(422, QStringLiteral("The text provider refused this message.")), "POST",
                            "/api/messages/m-105/send");
    QTest::mouseClick(send, Qt::LeftButton);
    QPointer<QDialog> question;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        question = qobject_cast<QDialog*>(QApplication::activeWindow());
        return question && question->isVisible() && QApplication::focusWidget() && question->isAncestorOf(QApplication::focusWidget());
    }));
    // Tab to "Send", Space.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* focusedSend = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_TRUE(focusedSend && focusedSend->text() == QLatin1String("Send"));
    QTest::keyClick(focusedSend, Qt::Key_Space);

    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !thread->model().busy() && !thread->model().error().isEmpty(); }));
    // The window has the keyboard again, on the draft's own "Review and send".
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        QWidget* f = QApplication::focusWidget();
        return f && f->window() == client.window() && f->objectName() == QLatin1String("deliver-e-105");
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() + " " +
                                               QApplication::focusWidget()->metaObject()->className()
                                         : std::string("no focus"));
    auto* again = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    EXPECT_EQ(again->text().toStdString(), "Review and send");
    EXPECT_TRUE(again->isEnabled());
    // The failure says so in sight, and the draft's button is whole on screen.
    QWidget* banner = nullptr;
    for (QLabel* l : thread->findChildren<QLabel*>())
        if (l->isVisible() && l->text() == QLatin1String("The text provider refused this message.")) banner = l;
    ASSERT_TRUE(banner);
    EXPECT_TRUE(PlazaShippedClient::waitFor([&] { return wholeInSight(banner) && wholeInSight(again); }));

    // A second Space reaches the draft (its question again), never the alerts.
    QTest::keyClick(again, Qt::Key_Space);
    EXPECT_TRUE(PlazaShippedClient::waitFor([&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeWindow());
        return d && d->isVisible() && d != question;
    }));
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeWindow())) d->reject();
    thread->model().stop();
}

}  // namespace
