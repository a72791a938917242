// The Email screen's widgets over the sandbox mailbox: the panes at wide and narrow widths,
// keyboard stepping through the list, the rows' accessible texts, and the reader of a thread
// in light and dark.
#include "mailbox/email_composer.h"
#include "mailbox/mailbox_parts.h"
#include "mailbox/mailbox_view.h"

#include "design/icons.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Screen {
    PlazaTestClient client;
    FakeUrlOpener urls;
    FakeFileDialogs files;
    FakeClipboard clipboard;
    std::unique_ptr<NativeMailView> view;

    explicit Screen(QSize size) {
        client.signInSandbox("u-1");
        PlazaMailboxModel::Services services;
        services.urls = &urls;
        services.files = &files;
        services.clipboard = &clipboard;
        view = std::make_unique<NativeMailView>(client.api, services, [] {});
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->rows().isEmpty() && !view->model().listLoading(); }, 8000));
    }
    PlazaMailboxModel& model() { return view->model(); }
    void open(const QString& id) {
        model().select(id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return model().thread() && model().thread()->id == id; }, 8000));
        QTest::qWait(50);
    }
};

}  // namespace

TEST(MailboxView, PanesFollowTheWidth) {
    struct Case {
        int width;
        bool wide;
        int list;
    } cases[] = {{736, true, 340}, {1100, true, 360}, {735, false, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(NativeMailView::listWidth(c.width) * c.wide, c.list) << c.width;
    }
    Screen s(QSize(700, 600));
    EXPECT_FALSE(s.view->isWide());
    EXPECT_TRUE(s.view->column()->isVisible());
    EXPECT_FALSE(s.view->readerPane()->isVisible());
    s.open("t2");
    EXPECT_FALSE(s.view->column()->isVisible());
    EXPECT_TRUE(s.view->readerPane()->isVisible());
    s.model().closeThread();
    EXPECT_TRUE(s.view->column()->isVisible());
}

TEST(MailboxView, ArrowKeysStepAndRowsReadAsOneElement) {
    Screen s(QSize(1100, 700));
    ASSERT_FALSE(s.view->rows().isEmpty());
    PlazaMailThreadRow* first = s.view->rows().first();
    EXPECT_TRUE(first->accessibleName().endsWith(first->card().subject));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Up);  // nothing selected: the first thread, whatever the direction
    EXPECT_EQ(s.model().selectedID(), first->card().id);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, Qt::Key_Down);
    EXPECT_EQ(s.model().selectedID(), s.view->rows().at(1)->card().id);
    EXPECT_TRUE(s.view->rows().at(1)->isSelected());

    // Row texts: unread and draft markers lead, an empty subject still ends with ", ".
    PlazaMailCard card;
    card.from = {"", "arne@fjordline.example"};
    card.unread = true;
    EXPECT_EQ(PlazaMailThreadRow::accessibleLabel(card, true), "Unread, Draft, arne@fjordline.example, ");
    EXPECT_EQ(PlazaMailThreadRow::senderText(card, false), "arne@fjordline.example");
}

TEST(MailboxView, MailTextIsPlainText) {
    Screen s(QSize(1100, 700));
    s.open("t2");
    for (QLabel* l : s.view->readerPane()->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
}

TEST(MailboxView, ThreadInLightAndDark) {
    const QString failures = plaza::test::compareInLightAndDark("mailbox", "thread", [] {
        Screen s(QSize(1100, 760));
        s.open("t2");
        QTest::qWait(100);
        return plaza::test::grab(s.view->readerPane());
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST(MailboxView, CustomerComposerInLightAndDark) {
    const QString failures = plaza::test::compareInLightAndDark("mailbox", "customer-composer", [] {
        PlazaTestClient client;
        client.signInSandbox("u-1");
        const QString key = PlazaEmailComposerModel::draftKey("u-1", "shot");
        QSettings().remove(key);
        NativeEmailComposer composer(client.api, {key, {"sigrid@nordvikbakery.no"}, QString(), QString("Nordvik Bakery")}, [] {},
                                     [] {});
        composer.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return composer.model().ready(); }, 8000));
        composer.model().setSubject("Launch photos");
        composer.model().setBody("Hi Sigrid,\n\nThe photos are lovely.");
        QTest::qWait(50);
        QImage shot = plaza::test::grab(&composer);
        QSettings().remove(key);
        return shot;
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST(MailboxView, EverySymbolItDrawsHasAnIcon) {
    QStringList symbols{"envelope.badge.shield.half.filled", "exclamationmark.icloud", "eye.slash", "text.badge.plus",
                        "arrow.up.right.square", "arrowshape.turn.up.left", "arrowshape.turn.up.right", "pin.slash",
                        "sparkles", "pencil", "paperplane.fill", "arrow.up.left.and.arrow.down.right",
                        "arrow.down.right.and.arrow.up.left", "xmark.circle.fill", "checkmark.circle.fill", "envelope.open",
                        "doc.richtext", "doc.zipper", "tablecells", "waveform", "film", "photo", "star.fill", "paperclip"};
    for (const PlazaMailFolder& f : PlazaMailboxModel::folders()) symbols << f.symbol;
    for (const QString& s : symbols) EXPECT_TRUE(PlazaIcons::has(s)) << s.toStdString();
}
