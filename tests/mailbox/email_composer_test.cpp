// The customer e-mail composer against the sandbox mailbox: the kept draft, the checks before a
// send, files, the send queue and its undo.
#include "mailbox/email_composer.h"

#include "api/write_holds.h"
#include "mailbox/mail_send_hold.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Composer {
    PlazaTestClient client;
    std::unique_ptr<PlazaEmailComposerModel> model;
    int signedOut = 0;
    const QString key;

    explicit Composer(bool clear = true, const QString& user = "u-1") : key(PlazaEmailComposerModel::draftKey(user, "c-7")) {
        if (clear) QSettings().remove(key);
        client.signInSandbox(user);
    }
    void open(QList<QString> to = {"sigrid@nordvikbakery.no"}) {
        model = std::make_unique<PlazaEmailComposerModel>(
            client.api, PlazaEmailComposerModel::Context{key, to, QString(), QString("Nordvik Bakery")}, [this] { ++signedOut; });
        runTask(model->start());
    }
    QJsonObject mail() const { return client.sandbox->data.value("mail").toObject(); }
    void setMail(const QJsonObject& d) { client.sandbox->data.insert("mail", d); }
    QJsonObject sends() const { return mail().value("sends").toObject(); }
    QJsonObject outbox() const { return mail().value("outbox").toObject(); }
};

const std::pair<PlazaLostReply, const char*> kComposerLostForms[] = {{PlazaLostReply::drop, "dropped connection"},
                                                             {PlazaLostReply::badGateway, "502"},
                                                             {PlazaLostReply::unreadable, "unreadable 200"},
                                                             {PlazaLostReply::failedWithMessage, "503 with a message"}};

}  // namespace

TEST(EmailComposer, KeepsOneDraftPerUserAndClient) {
    EXPECT_EQ(PlazaEmailComposerModel::draftKey("u-1", "c-7"), "profile.emailDraft.u-1.c-7");
    Composer c;
    c.open();
    EXPECT_TRUE(c.model->ready());
    EXPECT_EQ(c.model->draft().to, "sigrid@nordvikbakery.no");
    EXPECT_EQ(c.model->draft().from, "maren@halvorn.digital");  // the first send-as address
    EXPECT_EQ(c.model->fromLine(), "Maren Halvorn <maren@halvorn.digital>");
    EXPECT_FALSE(c.model->saved());
    c.model->setTo("  ");  // addresses alone never make a draft worth keeping
    QTest::qWait(800);
    EXPECT_FALSE(QSettings().contains(c.key));
    c.model->setSubject("Launch photos");
    c.model->setBody("Hi Sigrid");
    EXPECT_FALSE(QSettings().contains(c.key));  // not before 0.7 s have passed
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.model->saved(); }, 3000));
    EXPECT_TRUE(QSettings().contains(c.key));

    // Opened again: the draft comes back, saved.
    Composer again(false);
    again.open();
    EXPECT_EQ(again.model->draft().subject, "Launch photos");
    EXPECT_EQ(again.model->draft().to, "  ");
    EXPECT_TRUE(again.model->saved());
    // Discard forgets it and starts again from the context.
    again.model->discard();
    EXPECT_FALSE(QSettings().contains(again.key));
    EXPECT_EQ(again.model->draft().to, "sigrid@nordvikbakery.no");
    EXPECT_TRUE(again.model->draft().body.isEmpty());
}

TEST(EmailComposer, ChecksBeforeSending) {
    Composer c;
    c.open();
    struct Case {
        const char* to;
        QString subject;
        QString body;
        std::optional<QString> problem;
    } cases[] = {
        {"sigrid@nordvikbakery.no", "Hi", "B", std::nullopt},
        {" ;, ", "Hi", "B", QString("Add who it's to.")},
        // A piece that is no address is named with its reason, never dropped unsaid.
        {"sigrid@nordvikbakery", "Hi", "B",
         QString("“sigrid@nordvikbakery” is not an e-mail address: a domain such as example.com comes after the @.")},
        {"sigrid@nordvikbakery.no, bob@", "Hi", "B",
         QString("“bob@” is not an e-mail address: a domain such as example.com comes after the @.")},
        {"sigrid@nordvikbakery.no; bakery", "Hi", "B", QString("“bakery” is not an e-mail address: it has no @.")},
        {"sigrid@nordvikbakery.no", " \t", "B", QString("Add a subject.")},
        {"sigrid@nordvikbakery.no", QString(400, u'x'), "B", std::nullopt},
        {"sigrid@nordvikbakery.no", QString(401, u'x'), "B", QString("Use a one-line subject.")},
        {"sigrid@nordvikbakery.no", "Hi\n", "B", QString("Use a one-line subject.")},
        {"sigrid@nordvikbakery.no", "Hi", QString(200000, u'b'), std::nullopt},
        {"sigrid@nordvikbakery.no", "Hi", QString(200001, u'b'), QString("The message is too long.")},
    };
    for (const Case& k : cases) {
        c.model->setTo(k.to);
        c.model->setSubject(k.subject);
        c.model->setBody(k.body);
        EXPECT_EQ(c.model->problem(), k.problem) << k.to << " / " << k.subject.left(20).toStdString();
    }
}

TEST(EmailComposer, SendsOnlyRealAddressesAndUndoesOnce) {
    Composer c;
    c.open();
    // A word that is no address stops the send (it is not dropped unsaid); nothing is queued.
    c.model->setTo("sigrid@nordvikbakery.no; bakery, hello@nordvik.example");
    c.model->setSubject("Photos");
    c.model->setBody("Attached.");
    EXPECT_EQ(c.model->problem(), QString("“bakery” is not an e-mail address: it has no @."));
    runTask(c.model->send());
    EXPECT_FALSE(c.model->queued());
    EXPECT_TRUE(c.outbox().isEmpty());
    c.model->setTo("sigrid@nordvikbakery.no; hello@nordvik.example");
    const QString key = c.model->key();
    runTask(c.model->send());
    ASSERT_TRUE(c.model->queued()) << c.model->error().toStdString();
    // The queued view names who it really went to, not the typed line.
    EXPECT_EQ(c.model->queuedRecipients(), (QList<QString>{"sigrid@nordvikbakery.no", "hello@nordvik.example"}));
    EXPECT_FALSE(QSettings().contains(c.key));
    const PlazaMailQueued q = *c.model->queued();
    PlazaMailboxModel::spawn(c.model->undo(q));
    PlazaMailboxModel::spawn(c.model->undo(q));  // pressed again while the first runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.model->undoing(); }, 5000));
    int cancels = 0;
    for (const PlazaHttpRequest& r : c.client.server.requests())
        cancels += QJsonDocument::fromJson(r.body).object().value("method") == "mail.cancelSend";
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(c.model->queued());
    EXPECT_NE(c.model->key(), key);
    EXPECT_TRUE(c.model->saved());  // stored again

    QJsonObject d = c.mail();
    d.insert("undoWindowMs", 0);
    c.client.sandbox->data.insert("mail", d);
    runTask(c.model->send());
    ASSERT_TRUE(c.model->queued());
    QTest::qWait(5);
    runTask(c.model->undo(*c.model->queued()));
    EXPECT_TRUE(c.model->queued());
    EXPECT_EQ(c.model->error(), "Too late to undo: the message was sent.");
}

TEST(EmailComposer, FilesStopAtTheLimitFromTheirSize) {
    Composer c;
    c.open();
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 21; ++i) {
        QFile f(dir.filePath(QString("f%1.txt").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        paths << f.fileName();
    }
    c.model->attachPaths(paths);
    EXPECT_EQ(c.model->files().size(), 20);
    EXPECT_EQ(c.model->error(), "Attach up to 20 files totaling 18 MB.");
    c.model->removeFile(c.model->files().first().id);
    QFile big(dir.filePath("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kPlazaMailComposerMaxBytes));  // with 19 bytes attached: over
    big.close();
    c.model->attachPaths({big.fileName()});
    EXPECT_EQ(c.model->files().size(), 19);
    EXPECT_EQ(c.model->error(), "Attach up to 20 files totaling 18 MB.");
}

TEST(EmailComposer, AMessageSentWhileItsComposerClosedIsNoDraftAfterwards) {
    Composer c;
    c.open();
    c.model->setSubject("Photos");
    c.model->setBody("Attached.");
    c.model->store();
    ASSERT_TRUE(QSettings().contains(c.key));
    c.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 300);
    PlazaMailboxModel::spawn(c.model->send());
    QTest::qWait(50);
    c.model.reset();  // the composer closes while the message goes out
    QTest::qWait(600);
    int sends = 0;
    for (const PlazaHttpRequest& r : c.client.server.requests())
        sends += QJsonDocument::fromJson(r.body).object().value("method") == "mail.send";
    ASSERT_EQ(sends, 1);
    EXPECT_FALSE(QSettings().contains(c.key));
    Composer again(false);
    again.open();
    EXPECT_FALSE(again.model->saved());
    EXPECT_TRUE(again.model->draft().body.isEmpty());
}

// A send whose answer was lost stays held for the client's lifetime: the composer opened again
// for the same client sends the same message under the same key (the service answers with the
// first receipt), and holds a changed one until Sent shows whether the first went out.
TEST(EmailComposer, ASendWhoseAnswerWasLostGoesOnceAfterTheComposerIsOpenedAgain) {
    for (const auto& [how, name] : kComposerLostForms) {
        SCOPED_TRACE(name);
        Composer c;
        c.open();
        c.model->setSubject("Launch photos");
        c.model->setBody("Here they are.");
        c.model->store();
        const QString firstKey = c.model->key();
        c.client.server.loseReplies("POST", "/api/plaza-mail/rpc", how);
        runTask(c.model->send());
        EXPECT_FALSE(c.model->queued());
        EXPECT_EQ(c.model->error(), plaza::mailbox::heldSendNotice());
        EXPECT_TRUE(QSettings().contains(c.key)) << "what may not have gone stays a draft";

        // Closed and opened again: the draft comes back with the key it was sent under.
        c.model.reset();
        c.open();
        EXPECT_EQ(c.model->draft().body, "Here they are.");
        EXPECT_EQ(c.model->key(), firstKey);
        EXPECT_EQ(c.model->error(), plaza::mailbox::heldSendNotice());
        // A changed message is not sent while the first may be queued.
        c.model->setBody("Here they are, all twelve.");
        runTask(c.model->send());
        EXPECT_FALSE(c.model->queued());
        EXPECT_TRUE(c.model->error().startsWith("Not sent")) << c.model->error().toStdString();
        EXPECT_EQ(c.sends().size(), 1);
        // Unchanged, it goes again and the service answers with the first receipt.
        c.model->setBody("Here they are.");
        runTask(c.model->send());
        ASSERT_TRUE(c.model->queued()) << c.model->error().toStdString();
        EXPECT_EQ(c.sends().size(), 1);
        EXPECT_EQ(c.model->queued()->sendId, c.sends().value(firstKey).toObject().value("sendId").toString());
        EXPECT_FALSE(c.client.api.holds().isHeld(plaza::mailbox::customerHoldKey(c.key)));
        EXPECT_FALSE(QSettings().contains(c.key));
    }
}

// A held message sent again under its first key, when the session is lost on the way (the service
// never answered it): the first may still be queued, so the hold stands and a changed message
// still waits.
TEST(EmailComposer, ARetryTheServiceNeverAnsweredKeepsTheHold) {
    Composer c;
    c.open();
    c.model->setSubject("Launch photos");
    c.model->setBody("Here they are.");
    const QString hold = plaza::mailbox::customerHoldKey(c.key);
    c.client.server.loseReplies("POST", "/api/plaza-mail/rpc", PlazaLostReply::drop, 1);
    runTask(c.model->send());
    ASSERT_TRUE(c.client.api.holds().isHeld(hold));
    c.client.server.pushFault(PlazaHttpResponse::error(401, "Signed out."), "POST", "/api/plaza-mail/rpc");
    runTask(c.model->send());
    EXPECT_GE(c.signedOut, 1);
    EXPECT_TRUE(c.client.api.holds().isHeld(hold));
}

// A send the service never took (a busy gateway answered first): a read of Sent after the queue
// time shows it missing, and the corrected message goes out once, under a key of its own.
TEST(EmailComposer, AChangedMessageGoesOnceSentShowsTheFirstDidNot) {
    Composer c;
    c.open();
    c.model->setSendSettle(0);
    QJsonObject d = c.mail();
    d.insert("failSendsUnqueued", 1);
    c.setMail(d);
    c.model->setTo("sigrid@nordvikbakery.nl");
    c.model->setSubject("Launch photos");
    c.model->setBody("Here they are.");
    const QString firstKey = c.model->key();
    runTask(c.model->send());
    EXPECT_FALSE(c.model->queued());
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.model->error().startsWith("Sent shows"); }, 8000)) << c.model->error().toStdString();
    c.model->setTo("sigrid@nordvikbakery.no");
    runTask(c.model->send());
    ASSERT_TRUE(c.model->queued()) << c.model->error().toStdString();
    EXPECT_EQ(c.model->queuedRecipients(), QList<QString>{"sigrid@nordvikbakery.no"});
    EXPECT_NE(c.model->key(), firstKey);
    ASSERT_EQ(c.outbox().size(), 1);
    EXPECT_EQ(c.outbox().begin()->toObject().value("to").toArray(), QJsonArray{"sigrid@nordvikbakery.no"});
}

// Text typed while a send runs is no part of it: it stays stored.
TEST(EmailComposer, TypingWhileTheSendRunsStaysADraft) {
    Composer c;
    c.open();
    c.model->setSubject("Photos");
    c.model->setBody("Attached.");
    c.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 300);
    PlazaMailboxModel::spawn(c.model->send());
    ASSERT_TRUE(c.model->sending());
    c.model->setBody("Attached. And the menu.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.model->queued().has_value(); }, 5000));
    const auto stored = PlazaCustomerRecord::Draft::read(QSettings().value(c.key).toByteArray());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->body, "Attached. And the menu.");
}

// A mailbox that may not send says how to change that, and Send says why it is off.
TEST(EmailComposer, AMailboxThatMayNotSendSaysToConnectIt) {
    Composer c(true, "u-3");
    c.open();
    EXPECT_EQ(c.model->error(), "Connect Google Mail in Email to send from Plaza.");
    c.model->setSubject("Photos");
    c.model->setBody("Attached.");
    EXPECT_EQ(c.model->problem(), QString("Connect Google Mail in Email to send from Plaza."));
    runTask(c.model->send());
    EXPECT_FALSE(c.model->queued());
    for (const PlazaHttpRequest& r : c.client.server.requests())
        EXPECT_NE(QJsonDocument::fromJson(r.body).object().value("method"), "mail.send");
}

// Undo send goes one at a time for its message, from the composer opened anew too: its press
// while the first undo is on its way sends nothing.
TEST(EmailComposer, AnUndoOnItsWayIsNotSentAgainFromTheComposerOpenedAnew) {
    Composer c;
    c.open();
    c.model->setSubject("Photos");
    c.model->setBody("Attached.");
    runTask(c.model->send());
    ASSERT_TRUE(c.model->queued()) << c.model->error().toStdString();
    const PlazaMailQueued q = *c.model->queued();
    const auto cancels = [&] {
        int n = 0;
        for (const PlazaHttpRequest& r : c.client.server.requests())
            n += QJsonDocument::fromJson(r.body).object().value("method") == "mail.cancelSend";
        return n;
    };
    c.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 800);
    PlazaMailboxModel::spawn(c.model->undo(q));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancels() == 1; }, 5000));
    PlazaEmailComposerModel again(c.client.api, PlazaEmailComposerModel::Context{c.key, {"sigrid@nordvikbakery.no"}, QString(),
                                                                                 QString("Nordvik Bakery")},
                                  [] {});
    runTask(again.undo(q));
    EXPECT_FALSE(again.undoing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.model->undoing(); }, 5000));
    EXPECT_EQ(cancels(), 1);
    EXPECT_FALSE(c.model->queued());
}
