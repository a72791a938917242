// The Email screen in the client as main.cpp assembles it, over the sandbox: opened from the
// Plaza menu, a thread opened from the list, a reply written with Ctrl+R and sent from the
// composer card, the send taken back, and the folder rail switching to Sent.
#include "shipped_client.h"

#include "mailbox/mailbox_parts.h"
#include "mailbox/mailbox_view.h"
#include "design/theme.h"
#include "support/layout_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QToolButton>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList mailMethods(const PlazaLoopbackServer& server) {
    QStringList out;
    for (const PlazaHttpRequest& r : server.requests())
        if (r.target == "/api/plaza-mail/rpc") out << QJsonDocument::fromJson(r.body).object().value("method").toString();
    return out;
}

template <class T> T* mailNamed(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

TEST(ApplicationMail, ReadReplySendAndTakeBack) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Email") != nullptr; }));
    c.action("Plaza", "Email")->trigger();

    NativeMailView* mail = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        mail = c.shown<NativeMailView>();
        return mail && !mail->rows().isEmpty();
    }));
    // No picture is fetched for a list or a thread on its own.
    PlazaMailThreadRow* row = nullptr;
    for (PlazaMailThreadRow* r : mail->rows())
        if (r->card().id == "t2") row = r;
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->model().thread() && mail->model().thread()->id == "t2"; }));

    // Ctrl+R answers the latest message.
    row = nullptr;
    for (PlazaMailThreadRow* r : mail->rows())
        if (r->card().id == "t2") row = r;
    ASSERT_TRUE(row);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->composerCard() && mail->composerCard()->isVisible(); }));
    EXPECT_EQ(mail->model().recipient(), "arne@fjordline.example");
    auto* body = mailNamed<QPlainTextEdit>(mail->composerCard(), "Message");
    ASSERT_TRUE(body);
    body->setFocus();
    QTest::keyClicks(body, "January works.");
    auto* send = mailNamed<QAbstractButton>(mail->composerCard(), "Send");
    ASSERT_TRUE(send);
    ASSERT_TRUE(send->isEnabled());
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->model().queued().has_value(); }));
    const QJsonObject sent = [&] {
        for (const PlazaHttpRequest& r : c.server.requests())
            if (QJsonDocument::fromJson(r.body).object().value("method") == "mail.send")
                return QJsonDocument::fromJson(r.body).object().value("params").toObject();
        return QJsonObject();
    }();
    EXPECT_EQ(sent.value("replyTo").toObject().value("messageId").toString(), "t2m2");
    EXPECT_TRUE(sent.value("text").toString().startsWith("January works."));

    // "Undo send" brings the form back.
    QAbstractButton* undo = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        undo = nullptr;
        for (QAbstractButton* b : mail->composerCard()->findChildren<QAbstractButton*>())
            if (b->text() == "Undo send" && b->isVisible()) undo = b;
        return undo != nullptr;
    }));
    QTest::mouseClick(undo, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !mail->model().queued() && !mail->model().undoing(); }));
    EXPECT_EQ(mailMethods(c.server).count("mail.cancelSend"), 1);

    // The rail switches folders.
    QAbstractButton* sentFolder = nullptr;
    for (QAbstractButton* b : mail->findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Sent") sentFolder = b;
    ASSERT_TRUE(sentFolder);
    QTest::mouseClick(sentFolder, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        return mail->model().folder() == "sent" && !mail->model().listLoading() && mail->model().inbox().has_value();
    }));
    bool asked = false;
    for (const PlazaHttpRequest& r : c.server.requests()) {
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        asked = asked || (o.value("method") == "mail.inbox" && o.value("params").toObject().value("view") == "sent");
    }
    EXPECT_TRUE(asked);
    for (const PlazaHttpRequest& r : c.server.requests()) EXPECT_FALSE(r.target.startsWith("/api/plaza-mail/img"));
}

// Ctrl+5 brings the Email page with the keyboard on its list, so Shift+Ctrl+N and Ctrl+N answer
// at once; at the smallest window nothing overlaps or is cut; the mailbox title follows Dark →
// Light.
TEST(ApplicationMail, KeyboardSmallWindowAndAppearance) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(c.signedIn());
    QWidget* window = c.window();
    window->resize(1000, 600);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Email") != nullptr; }));
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_5, Qt::ControlModifier);
    NativeMailView* mail = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        mail = c.shown<NativeMailView>();
        return mail && !mail->rows().isEmpty() && !mail->model().listLoading();
    }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return qobject_cast<PlazaMailThreadRow*>(QApplication::focusWidget()); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->model().showingCompose(); }));
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString(), "To");
    mail->model().closeComposer();
    // Ctrl+N too: nothing else of the window takes it.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return QApplication::focusWidget() && mail->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->model().showingCompose(); }));
    EXPECT_FALSE(mail->model().replyThreadID());
    mail->model().closeComposer();

    // The smallest window, a thread open.
    mail->model().select("t2");
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->model().thread().has_value(); }));
    QTest::qWait(100);
    EXPECT_TRUE(plazaOverlappingChildren(mail).isEmpty()) << plazaOverlappingChildren(mail).join("\n").toStdString();
    EXPECT_TRUE(plazaClippedTexts(mail).isEmpty()) << plazaClippedTexts(mail).join("\n").toStdString();
    // Tab from the open thread's row walks into its toolbar, every stop shown.
    for (PlazaMailThreadRow* r : mail->rows())
        if (r->card().id == "t2") r->setFocus();
    const auto stops = plazaFocusWalk(window, 6);
    const QStringList names = plazaFocusNames(stops);
    EXPECT_EQ(names.mid(0, 3), (QStringList{"Close", "Mark done", "Move to trash"})) << names.join(" | ").toStdString();
    EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(" | ").toStdString();

    // Dark, then Light: the title is dark ink again.
    QToolButton* title = nullptr;
    for (QToolButton* b : mail->findChildren<QToolButton*>())
        if (b->accessibleName().startsWith("Switch mailbox")) title = b;
    ASSERT_TRUE(title);
    PlazaAppearance::apply(PlazaBackground::night);
    QTest::qWait(50);
    PlazaAppearance::apply(PlazaBackground::sky);
    QTest::qWait(50);
    const QImage img = title->grab().toImage();
    int least = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width() * 2 / 3; ++x) least = std::min(least, qGray(img.pixel(x, y)));
    EXPECT_LT(least, 100);
    PlazaAppearance::apply(PlazaBackground::automatic);
}

// A reply whose answer is lost, as the shipped client shows it: the composer says the message
// may be queued; the address corrected and Send pressed again queues nothing more and says why;
// Send with the message as it was goes under its first key, and the service answers with the
// first receipt: one message at the service, however often the user presses.
TEST(ApplicationMail, AReplyWhoseAnswerWasLostIsQueuedOnce) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Email") != nullptr; }));
    c.action("Plaza", "Email")->trigger();
    NativeMailView* mail = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        mail = c.shown<NativeMailView>();
        return mail && !mail->rows().isEmpty();
    }));
    PlazaMailThreadRow* row = nullptr;
    for (PlazaMailThreadRow* r : mail->rows())
        if (r->card().id == "t2") row = r;
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->model().thread() && mail->model().thread()->id == "t2"; }));
    for (PlazaMailThreadRow* r : mail->rows())
        if (r->card().id == "t2") row = r;
    row->setFocus();
    QTest::keyClick(row, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->composerCard() && mail->composerCard()->isVisible(); }));
    auto* to = mailNamed<QLineEdit>(mail->composerCard(), "To");
    auto* body = mailNamed<QPlainTextEdit>(mail->composerCard(), "Message");
    ASSERT_TRUE(to && body);
    to->setFocus();
    to->selectAll();
    QTest::keyClicks(to, "arne@fjordline.exmple");
    body->setFocus();
    QTest::keyClicks(body, "January works.");

    c.server.loseReplies("POST", "/api/plaza-mail/rpc", PlazaLostReply::failedWithMessage);
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->model().composeError().startsWith("The message may already be queued"); }));
    EXPECT_FALSE(mail->model().queued());
    auto shownText = [&](const QString& start) {
        for (QLabel* l : mail->composerCard()->findChildren<QLabel*>())
            if (l->isVisible() && l->text().startsWith(start)) return true;
        return false;
    };
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return shownText("The message may already be queued"); }));

    // The address corrected: nothing more is queued, and the composer says why.
    to = mailNamed<QLineEdit>(mail->composerCard(), "To");
    ASSERT_TRUE(to);
    to->setFocus();
    to->selectAll();
    QTest::keyClicks(to, "arne@fjordline.example");
    QTest::keyClick(to, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return shownText("Not sent"); }));
    EXPECT_EQ(mailMethods(c.server).count("mail.send"), 1);

    // As it was sent: Send goes under the first key and shows the first receipt.
    to = mailNamed<QLineEdit>(mail->composerCard(), "To");
    to->setFocus();
    to->selectAll();
    QTest::keyClicks(to, "arne@fjordline.exmple");
    auto* send = mailNamed<QAbstractButton>(mail->composerCard(), "Send");
    ASSERT_TRUE(send && send->isEnabled());
    QTest::mouseClick(send, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return mail->model().queued().has_value(); }));
    EXPECT_EQ(mailMethods(c.server).count("mail.send"), 2);
    QStringList keys;
    for (const PlazaHttpRequest& r : c.server.requests()) {
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        if (o.value("method") == "mail.send") keys << o.value("params").toObject().value("idempotencyKey").toString();
    }
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], keys[1]);
}
