// The customer e-mail composer against the sandbox mailbox: the kept draft, the checks before a
// send, files, the send queue and its undo.
#include "mailbox/email_composer.h"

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
    const QString key = PlazaEmailComposerModel::draftKey("u-1", "c-7");

    explicit Composer(bool clear = true) {
        if (clear) QSettings().remove(key);
        client.signInSandbox("u-1");
    }
    void open(QList<QString> to = {"sigrid@nordvikbakery.no"}) {
        model = std::make_unique<PlazaEmailComposerModel>(
            client.api, PlazaEmailComposerModel::Context{key, to, QString(), QString("Nordvik Bakery")}, [this] { ++signedOut; });
        runTask(model->start());
    }
    QJsonObject mail() const { return client.sandbox->data.value("mail").toObject(); }
};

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
        {"sigrid@nordvikbakery", "Hi", "B", QString("Add who it's to.")},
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
    c.model->setTo("sigrid@nordvikbakery.no; bakery, hello@nordvik.example");
    c.model->setSubject("Photos");
    c.model->setBody("Attached.");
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
