// The Email screen's widgets over the sandbox mailbox: the panes at wide and narrow widths,
// keyboard stepping through the list, the rows' accessible texts, and the reader of a thread
// in light and dark.
#include "mailbox/email_composer.h"
#include "mailbox/mailbox_parts.h"
#include "mailbox/mailbox_view.h"

#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/widgets.h"
#include "design/icons.h"
#include "design/theme.h"
#include "mail/mail_text.h"
#include "mail/reader/mail_html.h"
#include "mail/view/mail_document_view.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/layout_checks.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds the Email view over a sandbox account and fake services, and finishes once the list has
// rows and has stopped loading. Tests then drive it through the model or through key events sent
// to real widgets, and read the outcome back from both. The model rebuilds rows and cards as its
// state changes, so a widget pointer is best looked up again after each step. The view is declared
// last and so destroyed first, while the client and the fakes it was given pointers to still
// exist.
struct Screen {
    PlazaTestClient client;
    FakeUrlOpener urls;
    FakeFileDialogs files;
    FakeClipboard clipboard;
    std::unique_ptr<NativeMailView> view;

    // Both conditions are needed: rows alone could be there while a load still runs and is about
    // to replace them. The check is an EXPECT because gtest's fatal assertions can't be used in a
    // constructor, so after a timeout the test goes on and has to assert for itself what it needs.
    explicit Screen(QSize size, PlazaClock* clock = nullptr) {
        client.signInSandbox("u-1");
        PlazaMailboxModel::Services services;
        services.urls = &urls;
        services.files = &files;
        services.clipboard = &clipboard;
        services.clock = clock;
        view = std::make_unique<NativeMailView>(client.api, services, [] {});
        view->resize(size);
        view->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->rows().isEmpty() && !view->model().listLoading(); }, 8000));
    }
    PlazaMailboxModel& model() { return view->model(); }
    // Call this before a test that depends on where the keyboard is: QApplication::focusWidget()
    // gives a widget only while one of the application's windows is active, so without it focus
    // checks may see null.
    void activate() {
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    // Finds a widget as a screen reader would name it, by exact match, and returns the first
    // visible one or null. Hidden widgets are skipped, so a control that exists but isn't shown
    // counts as absent. The search covers the descendants of root, or of the whole view when root
    // is null, and never root itself.
    template <class T = QWidget> T* named(const QString& name, QWidget* root = nullptr) {
        for (T* w : (root ? root : view.get())->findChildren<T*>())
            if (w->accessibleName() == name && w->isVisible()) return w;
        return nullptr;
    }
    // Looks through the rows as they are now and gives null when the thread isn't listed.
    PlazaMailThreadRow* row(const QString& id) {
        for (PlazaMailThreadRow* r : view->rows())
            if (r->card().id == id) return r;
        return nullptr;
    }
    // Selecting only starts the load. The wait compares the id as well, because the thread shown
    // before could still be the model's current one; the short pause afterwards lets the reader's
    // widgets be built and laid out.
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
    // At 700 the view shows one pane at a time: the list until a thread is opened, then the reader
    // in its place, then the list again when the thread is closed.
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
    // The next key goes to whatever holds the focus now, not to the first row: a real key press
    // would land there too, and the Down step works only if the Up step left the keyboard
    // somewhere that handles arrows.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, Qt::Key_Down);
    // The rows are read again from the view here, since a change of selection may have replaced
    // the widgets behind the earlier pointer.
    EXPECT_EQ(s.model().selectedID(), s.view->rows().at(1)->card().id);
    EXPECT_TRUE(s.view->rows().at(1)->isSelected());

    // Row texts: unread and draft markers lead, an empty subject still ends with ", ".
    PlazaMailCard card;
    // The sender has an address but no name, so both texts must fall back to the address. The
    // subject is left unset, which is why the label below stops right after its last separator.
    card.from = {"", "arne@fjordline.example"};
    card.unread = true;
    EXPECT_EQ(PlazaMailThreadRow::accessibleLabel(card, true), "Unread, Draft, arne@fjordline.example, ");
    EXPECT_EQ(PlazaMailThreadRow::senderText(card, false), "arne@fjordline.example");
}

TEST(MailboxView, MailTextIsPlainText) {
    Screen s(QSize(1100, 700));
    s.open("t2");
    // A QLabel starts in Qt::AutoText, which renders a string that looks like markup as rich text.
    // Mail decides what these labels say, so each label in the reader has to set PlainText itself;
    // one newly added without it fails here.
    for (QLabel* l : s.view->readerPane()->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
}

TEST(MailboxView, ThreadInLightAndDark) {
    // The callback builds its own screen, grabs it and tears it down, so it relies on nothing left
    // from an earlier call. The result is a text of what differed, and empty means the pictures
    // agree.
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
        // QSettings outlives the test run, so a draft stored under this key by an earlier run
        // could show up in the picture. It is removed before the composer is made, and again once
        // the shot is taken.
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

// The customer composer: a To line with a piece that is no address keeps Send off, and Send
// says which piece and why; corrected, it is on again.
TEST(MailboxView, TheCustomerComposersSendNamesARecipientThatIsNoAddress) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    const QString key = PlazaEmailComposerModel::draftKey("u-1", "addresses");
    QSettings().remove(key);
    NativeEmailComposer composer(client.api, {key, {"sigrid@nordvikbakery.no"}, QString(), QString("Nordvik Bakery")}, [] {}, [] {});
    composer.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer.model().ready(); }, 8000));
    QLineEdit *to = nullptr, *subject = nullptr;
    for (QLineEdit* e : composer.findChildren<QLineEdit*>()) {
        if (e->accessibleName() == "To") to = e;
        if (e->accessibleName() == "Subject") subject = e;
    }
    ASSERT_TRUE(to && subject);
    // The subject is filled in first and the body stays empty throughout, so from here on it is
    // the To line alone that turns Send off and on.
    subject->setFocus();
    QTest::keyClicks(subject, "Launch photos");
    to->setFocus();
    to->end(false);
    QTest::keyClicks(to, ", bob@");
    QAbstractButton* send = nullptr;
    for (QAbstractButton* b : composer.findChildren<QAbstractButton*>())
        if (b->text() == "Send") send = b;
    ASSERT_TRUE(send);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(send->toolTip(), "“bob@” is not an e-mail address: a domain such as example.com comes after the @.");
    QTest::keyClicks(to, "nordvik.example");
    EXPECT_TRUE(send->isEnabled()) << send->toolTip().toStdString();
    QSettings().remove(key);
}

TEST(MailboxView, EverySymbolItDrawsHasAnIcon) {
    // These names are listed by hand, so a symbol that a widget newly draws has to be added here
    // to be covered. The folders' symbols are taken from the model below and follow it by
    // themselves.
    QStringList symbols{"envelope.badge.shield.half.filled", "exclamationmark.icloud", "eye.slash", "text.badge.plus",
                        "arrow.up.right.square", "arrowshape.turn.up.left", "arrowshape.turn.up.right", "pin.slash",
                        "sparkles", "pencil", "paperplane.fill", "arrow.up.left.and.arrow.down.right",
                        "arrow.down.right.and.arrow.up.left", "xmark.circle.fill", "checkmark.circle.fill", "envelope.open",
                        "doc.richtext", "doc.zipper", "tablecells", "waveform", "film", "photo", "pin.fill", "star.fill", "paperclip"};
    for (const PlazaMailFolder& f : PlazaMailboxModel::folders()) symbols << f.symbol;
    for (const QString& s : symbols) EXPECT_TRUE(PlazaIcons::has(s)) << s.toStdString();
}

// A row tells its date against the screen's clock, as the day titles above it do, and marks a
// pinned thread with the filled pin, before the star and the paperclip.
TEST(MailboxView, RowsTellTheirDateByTheScreensClockAndMarkPins) {
    // The clock is declared before the screen because the screen keeps only a pointer to it; in
    // the other order it would be destroyed while the view could still ask it for the time.
    FakeClock clock(QDateTime(QDate(2025, 12, 16), QTime(12, 0), Qt::UTC));  // the day t1's message came
    Screen s(QSize(1100, 700), &clock);
    PlazaMailThreadRow* t1 = s.row("t1");
    ASSERT_TRUE(t1);
    const qint64 ms = t1->card().lastMs;
    EXPECT_EQ(t1->dateText(), MailFormat::shortDate(ms, s.model().now()));
    // The check above would also pass if the row and the model both used the computer's time. This
    // one rules that out: by the fake clock the message came today, by the real one it did not.
    EXPECT_NE(t1->dateText(), MailFormat::shortDate(ms, QDateTime::currentDateTime())) << "not the computer's today";
    bool today = false;
    for (QLabel* l : s.view->column()->findChildren<QLabel*>()) today = today || (l->isVisible() && l->text() == "Today");
    EXPECT_TRUE(today) << "the day title above it says the same";

    // The sandbox thread has to carry all three marks, or the comparison below would say nothing
    // about their order.
    ASSERT_TRUE(t1->card().pinned && t1->card().starred && t1->card().hasAttachments);
    EXPECT_EQ(PlazaMailThreadRow::markerSymbols(t1->card()), (QStringList{"pin.fill", "star.fill", "paperclip"}));
    for (const QString& symbol : PlazaMailThreadRow::markerSymbols(t1->card()))
        EXPECT_TRUE(PlazaIcons::has(symbol)) << symbol.toStdString();
}

// ---------------------------------------------------------------------------------------
// Keyboard: where focus goes, and that rebuilds keep it

// Ctrl+N starts a new message as Shift+Ctrl+N does; sent with Ctrl+Return to an address that is
// not one, it says which and why and sends nothing.
TEST(MailboxView, CtrlNStartsANewMessageAndANonAddressIsRefusedWithItsReason) {
    Screen s(QSize(1100, 700));
    s.activate();
    // Focus reaches the list some time after the window is active, so the test waits until a row
    // has it. The shortcut is then sent from where a user's keyboard would be.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<PlazaMailThreadRow*>(QApplication::focusWidget()); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(s.model().showingCompose());
    // No thread id means that this is a new message and not a reply to the thread that happens to
    // be selected.
    EXPECT_FALSE(s.model().replyThreadID());
    auto* to = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(to);
    EXPECT_EQ(to->accessibleName(), "To");
    // The first address is good and only the second is not: one bad piece must hold back the whole
    // message, not just its own copy.
    QTest::keyClicks(to, "arne@fjordline.example, bob@");
    QTest::keyClick(to, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "Kickoff");
    auto* body = s.named<QPlainTextEdit>("Message", s.view->composerCard());
    ASSERT_TRUE(body);
    body->setFocus();
    QTest::keyClicks(body, "See you Monday.");
    QTest::keyClick(body, Qt::Key_Return, Qt::ControlModifier);
    const QString reason = "“bob@” is not an e-mail address: a domain such as example.com comes after the @.";
    // The card is fetched again on each turn because showing the error may rebuild it, and there
    // may be none for a moment. On a timeout the model's own error text is printed, which tells a
    // wrong reason from one that was never shown.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (!s.view->composerCard()) return false;
        for (QLabel* l : s.view->composerCard()->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == reason) return true;
        return false;
    }, 3000)) << s.model().composeError().toStdString();
    // Nothing was sent on either side: the model holds no queued message, and the outbox in the
    // sandbox's data is empty.
    EXPECT_FALSE(s.model().queued());
    EXPECT_TRUE(s.client.sandbox->data.value("mail").toObject().value("outbox").toObject().isEmpty());
    EXPECT_EQ(s.model().recipient(), "arne@fjordline.example, bob@") << "what was typed stays";
}

// Typing in the reply while Quill writes it: the typing stays and the composer says so.
TEST(MailboxView, WhatIsTypedWhileQuillWritesStays) {
    Screen s(QSize(1100, 760));
    s.activate();
    // Waited for first because the "Generate a reply" button is looked up just once below, right
    // after the reply is opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.model().draftsEnabled(); }, 5000));
    s.open("t2");
    s.model().reply(*s.model().thread(), nullptr, std::nullopt);
    ASSERT_TRUE(s.view->composerCard());
    QAbstractButton* generate = nullptr;
    for (QAbstractButton* b : s.view->composerCard()->findChildren<QAbstractButton*>())
        if (b->text() == "Generate a reply" && b->isVisible()) generate = b;
    ASSERT_TRUE(generate);
    // The answer is held back so that the typing falls while Quill is still writing. The delay
    // must be set before the click, as the request goes out with it.
    s.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 400);
    QTest::mouseClick(generate, Qt::LeftButton);
    ASSERT_TRUE(s.model().generating());
    auto* body = s.named<QPlainTextEdit>("Message", s.view->composerCard());
    ASSERT_TRUE(body);
    body->setFocus();
    // The caret goes to the start so that the typed words stand before whatever the body already
    // holds. The whole text is then kept for comparison, so a change anywhere in it is noticed,
    // not only in the new words.
    body->moveCursor(QTextCursor::Start);
    QTest::keyClicks(body, "January is fine.");
    const QString typed = body->toPlainText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.model().generating(); }, 5000));
    QTest::qWait(20);
    // The end of the generation may build the card anew, so the earlier body pointer is not used
    // again.
    body = s.named<QPlainTextEdit>("Message", s.view->composerCard());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->toPlainText(), typed);
    bool said = false;
    for (QLabel* l : s.view->composerCard()->findChildren<QLabel*>())
        said = said || (l->isVisible() && l->text() == "Your newer edits were preserved. Ask Quill again when ready.");
    EXPECT_TRUE(said);
}

TEST(MailboxView, KeyboardReachesThreadsRepliesAndTheNextThread) {
    Screen s(QSize(1100, 700));
    s.activate();
    // Shown, the page has the keyboard: on the list.
    const bool onList = QTest::qWaitFor([&] { return qobject_cast<PlazaMailThreadRow*>(QApplication::focusWidget()); }, 2000);
    auto describe = [](QWidget* w) { return w ? (QString(w->metaObject()->className()) + " " + w->accessibleName()).toStdString() : std::string("none"); };
    ASSERT_TRUE(onList) << describe(QApplication::focusWidget()) << " / " << describe(s.view->window()->focusWidget()) << " / "
                        << describe(QApplication::activeWindow());
    // Return opens the focused thread.
    PlazaMailThreadRow* t2 = s.row("t2");
    ASSERT_TRUE(t2);
    t2->setFocus();
    QTest::keyClick(t2, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.model().thread() && s.model().thread()->id == "t2"; }, 5000));

    // Ctrl+R opens the reply with the keyboard in its body, before the signature.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(s.model().showingCompose());
    auto* body = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(body) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_EQ(body->accessibleName(), "Message");
    QTest::keyClicks(body, "Monday works");
    // The body of a reply starts with a blank line and the signature, with the caret in front of
    // them. Typing there gives "Monday works", then the two line breaks; a caret placed at the end
    // would put the words after the signature.
    EXPECT_TRUE(s.model().draft().startsWith("Monday works\n\n")) << s.model().draft().toStdString();

    // A poll of the drafts and a change of the composer's state keep the caret and selection.
    QTextCursor c = body->textCursor();
    // In "Monday works" anchor 2 and position 6 select "nday". Both ends are compared after the
    // rebuild, so a caret that was kept without its selection, or with the selection turned round,
    // fails too.
    c.setPosition(2);
    c.setPosition(6, QTextCursor::KeepAnchor);
    body->setTextCursor(c);
    runTask(s.model().loadDrafts());
    s.model().setComposerMinimized(false);  // the card is built anew
    QTest::qWait(20);
    // The editor is found through the focus, because the card that held the old one has been
    // replaced. That also proves that the new editor took the keyboard over.
    auto* after = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->textCursor().anchor(), 2);
    EXPECT_EQ(after->textCursor().position(), 6);
    s.model().closeComposer();
    QTest::qWait(20);

    // A message header pressed from the keyboard keeps the keyboard once the card is built anew.
    QPushButton* header = nullptr;
    for (QPushButton* b : s.view->readerPane()->findChildren<QPushButton*>())
        if (b->accessibleName().startsWith("Expand message from") && b->isVisible()) header = b;
    ASSERT_TRUE(header);
    // The name expected afterwards is worked out before the key press, since the press rebuilds
    // the card and the button may be gone. "Expand message from" a sender must turn into "Collapse
    // message from" the same sender, which shows that focus stayed on this message and not on a
    // neighbour.
    const QString expanded = QString(header->accessibleName()).replace("Expand", "Collapse");
    header->setFocus();
    QTest::keyClick(header, Qt::Key_Space);
    QTest::qWait(20);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), expanded);

    // A refresh from the keyboard leaves the keyboard in the list, not on the search field.
    auto* refresh = s.named<QAbstractButton>("Refresh mail");
    ASSERT_TRUE(refresh);
    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.model().listLoading(); }, 5000));
    QTest::qWait(20);
    ASSERT_TRUE(QApplication::focusWidget());
    // Two places are right: the refresh button itself, or anything inside the list's column. The
    // search field is excluded by name in the next check, as being in the column would not rule it
    // out.
    EXPECT_TRUE(QApplication::focusWidget() == refresh || s.view->column()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_NE(QApplication::focusWidget()->accessibleName(), "Search your mail");

    // "Mark done" hands the keyboard to the list, on the next thread; Shift+Ctrl+N answers.
    auto* done = s.named<QAbstractButton>("Mark done", s.view->readerPane());
    ASSERT_TRUE(done);
    done->setFocus();
    QTest::keyClick(done, Qt::Key_Space);
    // Finishing t2 takes it away and the selection moves on by itself. The optional is tested
    // before it is read because there may be no selection in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.model().selectedID() && *s.model().selectedID() != "t2"; }, 5000));
    QTest::qWait(50);
    auto* focusedRow = qobject_cast<PlazaMailThreadRow*>(QApplication::focusWidget());
    ASSERT_TRUE(focusedRow);
    EXPECT_EQ(focusedRow->card().id, *s.model().selectedID());
    QTest::keyClick(focusedRow, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(s.model().showingCompose());
}

TEST(MailboxView, AControlThatGoesAwayWithItsUseLeavesTheKeyboardOnItsMessage) {
    Screen s(QSize(1100, 760));
    s.activate();
    s.open("t1");
    QAbstractButton* show = nullptr;
    for (QAbstractButton* b : s.view->readerPane()->findChildren<QAbstractButton*>())
        if (b->text() == "Show images" && b->isVisible()) show = b;
    ASSERT_TRUE(show);
    show->setFocus();
    // Once the images are shown the button has no more use and disappears while it holds the
    // focus. Left alone, Qt would pass the focus along the tab chain or drop it; the reader must
    // put it on the header of the same message, which is open and so reads "Collapse".
    QTest::keyClick(show, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.model().imageLoad("t1m1").state == PlazaMailImageLoad::State::shown; }, 5000));
    QTest::qWait(20);
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(QApplication::focusWidget()->accessibleName().startsWith("Collapse message from"))
        << QApplication::focusWidget()->accessibleName().toStdString();
}

TEST(MailboxView, TabWalksThePageAndNothingOverlapsAtTheSmallestWindow) {
    Screen s(QSize(1000, 600));
    s.activate();
    s.open("t2");
    QTest::qWait(50);
    s.row("t2")->setFocus();
    // Fourteen stops are more than the five compared, so the names printed on a failure also show
    // where the walk went next.
    const auto stops = plazaFocusWalk(s.view.get(), 14);
    const QStringList names = plazaFocusNames(stops);
    // The list is one stop: from the thread's row straight into the reader's toolbar, in the
    // order the eye reads it.
    ASSERT_GE(names.size(), 5);
    EXPECT_EQ(names.mid(0, 5), (QStringList{"Close", "Mark done", "Move to trash", "Pin", "Snooze"}))
        << names.join(" | ").toStdString();
    // And on round to the page's start and back into the list at its one stop.
    const auto round = plazaFocusWalk(s.view.get(), 60);
    int rowStops = 0;
    // Each stop that is a thread row adds one. If every row were a tab stop of its own, the count
    // would grow with the length of the list; the limit leaves room for the walk to come round to
    // the list a second time.
    for (const PlazaFocusStop& stop : round) rowStops += qobject_cast<PlazaMailThreadRow*>(stop.widget.data()) != nullptr;
    EXPECT_LE(rowStops, 2) << plazaFocusNames(round).join(" | ").toStdString();
    EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(" | ").toStdString();
    EXPECT_TRUE(plazaOverlappingChildren(s.view.get()).isEmpty()) << plazaOverlappingChildren(s.view.get()).join("\n").toStdString();
    EXPECT_TRUE(plazaClippedTexts(s.view.get()).isEmpty()) << plazaClippedTexts(s.view.get()).join("\n").toStdString();
}

// ---------------------------------------------------------------------------------------
// Themes and screen readers

TEST(MailboxView, TheMailboxTitleFollowsTheAppearance) {
    // The order matters: a title that takes its colour only when it is made would pass on the
    // first page and fail after the switch. The appearance is shared by the whole process, so the
    // last line of the test sets it back to automatic for the tests that follow.
    PlazaAppearance::apply(PlazaBackground::night);  // the page is made in the dark
    Screen s(QSize(1100, 700));
    QToolButton* title = nullptr;
    for (QToolButton* b : s.view->findChildren<QToolButton*>())
        if (b->accessibleName().startsWith("Switch mailbox")) title = b;
    ASSERT_TRUE(title);
    // The lightest and darkest grey of the title's text (its left part, before the chevron).
    auto greys = [&] {
        const QImage img = title->grab().toImage();
        // The limits start crossed, so the first counted pixel sets both. If nothing is drawn the
        // pair stays at 255 and 0: on the dark page the second check fails (0 is not above 180),
        // and on the light page 255 is not below 100, so an empty title can't pass.
        int least = 255, most = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width() * 2 / 3; ++x) {
                if (qAlpha(img.pixel(x, y)) < 200) continue;  // only what is drawn
                least = std::min(least, qGray(img.pixel(x, y)));
                most = std::max(most, qGray(img.pixel(x, y)));
            }
        return std::pair{least, most};
    };
    // Light ink on the dark page, whatever the desktop's own palette says (no dark text).
    EXPECT_GT(greys().first, 100);
    EXPECT_GT(greys().second, 180);
    PlazaAppearance::apply(PlazaBackground::sky);
    QTest::qWait(20);
    EXPECT_LT(greys().first, 100);  // dark ink on the light page, not the dark page's near-white
    PlazaAppearance::apply(PlazaBackground::automatic);
}

namespace {
// Searches depth first, the starting node included, and returns the first match or null. Null
// children are passed over, and the depth limit keeps a malformed tree from recursing without end.
// The interfaces belong to Qt, so callers must not delete them.
QAccessibleInterface* findInTree(QAccessibleInterface* at, const std::function<bool(QAccessibleInterface*)>& match, int depth = 0) {
    if (!at || depth > 40) return nullptr;
    if (match(at)) return at;
    for (int i = 0; i < at->childCount(); ++i)
        if (QAccessibleInterface* found = findInTree(at->child(i), match, depth + 1)) return found;
    return nullptr;
}
}  // namespace

TEST(MailboxView, AScreenReaderReadsTheBodyAndFollowsItsLinks) {
    Screen s(QSize(1100, 760));
    s.open("t1");
    QTest::qWait(50);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(s.view.get());
    ASSERT_TRUE(root);
    // The body is reached from the page, as a read-only document with its text.
    QAccessibleInterface* body = findInTree(root, [](QAccessibleInterface* i) {
        return i->role() == QAccessible::Document && i->textInterface() && i->text(QAccessible::Name) == "Message";
    });
    if (!body) {
        // This prints the tree only when the body was not found, to show where it broke off. It is
        // a std::function because a plain lambda can't call itself by name.
        std::function<void(QAccessibleInterface*, int)> dump = [&](QAccessibleInterface* i, int d) {
            if (!i || d > 14) return;
            qDebug().noquote() << QString(d * 2, ' ') << i->role() << i->text(QAccessible::Name) << (i->object() ? i->object()->metaObject()->className() : "") << i->childCount();
            for (int k = 0; k < i->childCount(); ++k) dump(i->child(k), d + 1);
        };
        dump(root, 0);
    }
    ASSERT_TRUE(body);
    const QString text = body->textInterface()->text(0, body->textInterface()->characterCount());
    // The expected first line comes from the model's own document, so the test does not depend on
    // how the sandbox mail is worded.
    const QString first = PlazaMailHTML::plainText(s.model().document("t1m1")->blocks).section(u'\n', 0, 0);
    EXPECT_TRUE(text.startsWith(first)) << text.left(80).toStdString();
    EXPECT_TRUE(body->state().readOnly);
    int start = -1, end = -1;
    // At offset 0 the word must equal everything before the first space. That holds as long as the
    // mail's first word has no punctuation right after it.
    EXPECT_EQ(body->textInterface()->textAtOffset(0, QAccessible::WordBoundary, &start, &end), text.section(' ', 0, 0));

    // Its links are links, and pressing one follows it as a click does.
    PlazaMailDocumentView view;
    QList<QUrl> followed;
    view.setLinkHandler([&](const QUrl& u) { followed.append(u); });
    // "the" and the bold "plan" are two styled runs inside one anchor. They must come out as one
    // link named "the plan", so the document has two children and not three.
    view.setDocument(PlazaMailHTML::parse(
        "<p>See <a href=\"https://example.com/plan\">the <b>plan</b></a> and <a href=\"https://example.org/\">notes</a>.</p>", 1000, 100));
    view.resize(500, 200);
    view.show();
    QAccessibleInterface* doc = QAccessible::queryAccessibleInterface(view.bodyView());
    ASSERT_TRUE(doc && doc->textInterface());
    EXPECT_EQ(doc->textInterface()->text(0, doc->textInterface()->characterCount()), "See the plan and notes.");
    ASSERT_EQ(doc->childCount(), 2);
    QAccessibleInterface* link = doc->child(0);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), "the plan");  // one link over its styled runs
    EXPECT_EQ(link->text(QAccessible::Value), "https://example.com/plan");
    EXPECT_EQ(doc->indexOfChild(doc->child(1)), 1);
    EXPECT_EQ(link->parent(), doc);
    EXPECT_TRUE(doc->child(1)->rect().isValid());
    ASSERT_TRUE(link->actionInterface());
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(followed, QList<QUrl>{QUrl("https://example.com/plan")});
    // A new document gives new links.
    view.setDocument(PlazaMailHTML::parse("<p>No links.</p>", 1000, 100));
    // The interface is the one fetched before the change, so its count must be taken from the
    // document now shown and not from the one it was first asked about.
    EXPECT_EQ(doc->childCount(), 0);
}

TEST(MailboxView, TryAgainIsInTheTreeAndTheBannerIsNotCut) {
    Screen s(QSize(1000, 600));
    // The fault must be in place before the reload, which then gets the 503 as its answer. The
    // message is two sentences long, so in the narrow column it has to wrap, which is what the
    // check for cut text at the end is about.
    s.client.server.pushFault(PlazaHttpResponse::error(503, "Plaza is unreachable. Check your connection, then try again."));
    runTask(s.model().reload());
    QTest::qWait(50);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(s.view.get());
    QAccessibleInterface* retry = findInTree(root, [](QAccessibleInterface* i) {
        return i->role() == QAccessible::Button && i->text(QAccessible::Name) == "Try again";
    });
    if (!retry) {
        qDebug() << s.model().listError();
        std::function<void(QAccessibleInterface*, int)> dump = [&](QAccessibleInterface* i, int d) {
            if (!i || d > 8) return;
            qDebug().noquote() << QString(d * 2, ' ') << i->role() << i->text(QAccessible::Name) << (i->object() ? i->object()->metaObject()->className() : "") << i->childCount();
            for (int k = 0; k < i->childCount(); ++k) dump(i->child(k), d + 1);
        };
        dump(root, 0);
    }
    ASSERT_TRUE(retry);
    s.view->grab().save("/tmp/mr_banner.png");
    EXPECT_TRUE(plazaClippedTexts(s.view->column()).isEmpty()) << plazaClippedTexts(s.view->column()).join("\n").toStdString();
}

// "Open this link?" asks window-modal without a nested event loop: Return does not open the
// link whose text names another site, Open Link opens exactly the address it names, and a
// screen closed under it takes the question with it, opening nothing.
TEST(MailboxView, ALinkThatNamesAnotherSiteAsksWithoutANestedLoop) {
    Screen s(QSize(1100, 760));
    s.activate();
    const QUrl target("https://signin.evil.example/bank");
    // This wraps the target in an address that asks for confirmation. The model reports it as
    // handled, meaning that the question is now pending and nothing has been opened yet.
    const QUrl confirm = *PlazaMailHTML::confirmationURL(target);
    ASSERT_EQ(s.model().handleLink(confirm), PlazaMailboxModel::LinkResult::handled);
    PlazaDialog* dialog = nullptr;
    // handleLink returns before the dialog is up, so it is polled for. That it returns at all
    // while the question is open is what having no nested loop means here.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = s.view->findChild<PlazaDialog*>();
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->messageLabel()->text().endsWith(target.toString(QUrl::FullyEncoded)));
    EXPECT_FALSE(dialog->actionButton()->isDefault());
    // Return may close the dialog and have it deleted, or may do nothing. The guarded pointer
    // covers both: if the dialog is still there it is rejected, and either way the question must
    // be gone with no address opened.
    QPointer<PlazaDialog> first = dialog;
    QTest::keyClick(dialog, Qt::Key_Return);
    if (first) first->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.model().pendingLink(); }));
    EXPECT_TRUE(s.urls.opened.isEmpty()) << "Return does not open it";

    ASSERT_EQ(s.model().handleLink(confirm), PlazaMailboxModel::LinkResult::handled);
    // The dialog answered before may still be a child of the view, waiting to be deleted. So only
    // a visible one counts, and the pointer is cleared at the start of each turn.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = nullptr;
        for (PlazaDialog* d : s.view->findChildren<PlazaDialog*>())
            if (d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.urls.opened.isEmpty(); }));
    EXPECT_EQ(s.urls.opened, QList<QUrl>{target});
    EXPECT_FALSE(s.model().pendingLink());

    // Asked again, then the screen goes (sign-out, another page): nothing opens.
    ASSERT_EQ(s.model().handleLink(confirm), PlazaMailboxModel::LinkResult::handled);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = nullptr;
        for (PlazaDialog* d : s.view->findChildren<PlazaDialog*>())
            if (d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    QPointer<PlazaDialog> gone = dialog;
    // From here on the view is null, so the screen's helpers that go through it must not be
    // called. The dialog is its child and is destroyed with it.
    s.view.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }));
    QCoreApplication::processEvents();
    // The one address is from the click on Open Link above. Pending events are run first, so an
    // opening that was merely put off would be counted.
    EXPECT_EQ(s.urls.opened.size(), 1);
}

// A question asked from the keyboard disables its field while it runs: once the answer has come,
// the keyboard is back at the pill (its note), not on the folder rail or the list.
TEST(MailboxView, AfterAQuestionTheKeyboardIsBackAtTheAskPill) {
    Screen s(QSize(1100, 760));
    s.activate();
    s.open("t1");
    QLineEdit* field = nullptr;
    for (QLineEdit* e : s.view->readerPane()->findChildren<QLineEdit*>())
        if (e->placeholderText().startsWith("Ask Quill") && e->isVisible()) field = e;
    ASSERT_TRUE(field);
    // The delay keeps the question running long enough for asking() to be seen as true; an instant
    // answer could come and go between two polls.
    s.client.server.delayReplies("POST", "/api/agent-requests", 300);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, "When is the launch?");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.model().asking(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.model().asking() && !s.model().askNote().isEmpty(); }, 8000));
    auto atPill = [&] {
        QWidget* pill = s.named("Ask Quill about this conversation");
        QWidget* focused = QApplication::focusWidget();
        // isAncestorOf is false for the widget itself, so the focus must be on something inside
        // the pill, not on its frame. Both are looked up on each turn, as the pill may be rebuilt
        // when the answer arrives.
        return pill && focused && pill->isAncestorOf(focused);
    };
    ASSERT_TRUE(QTest::qWaitFor(atPill)) << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "no focus");
}

// The agent's draft card sends its draft once: its Send is off while the draft goes out and
// after it went, so clicked again it queues no second message.
TEST(MailboxView, TheDraftCardsSendGoesOnce) {
    Screen s(QSize(1100, 760));
    s.open("t2");
    // Looks the button up anew on each call, because the card is redrawn as the state of sending
    // changes. Null means that there is no card, or no visible Send on it.
    const auto cardSend = [&]() -> QAbstractButton* {
        QWidget* card = s.named("Reply drafted by Quill", s.view->readerPane());
        if (!card) return nullptr;
        for (QAbstractButton* b : card->findChildren<QAbstractButton*>())
            if (b->text() == "Send" && b->isVisible()) return b;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardSend() && cardSend()->isEnabled(); }, 5000));
    // Counts in the sandbox's stored data, on the server's side, so a second message would show
    // even if the model's state looked right.
    const auto queued = [&] { return s.client.sandbox->data.value("mail").toObject().value("outbox").toObject().size(); };
    s.client.server.delayReplies("POST", "/api/plaza-mail/rpc", 300);
    QTest::mouseClick(cardSend(), Qt::LeftButton);
    ASSERT_TRUE(s.model().sending());
    // The card as it is drawn now (the one it replaced is gone).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(cardSend());
    EXPECT_FALSE(cardSend()->isEnabled()) << "off while it goes out";
    QTest::mouseClick(cardSend(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.model().queued().has_value() && !s.model().sending(); }, 5000))
        << s.model().composeError().toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(cardSend());
    EXPECT_FALSE(cardSend()->isEnabled()) << "and once it went";
    QTest::mouseClick(cardSend(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.model().sending(); }, 5000));
    // Gives a message wrongly sent by the last click time to reach the outbox before it is
    // counted. Three clicks were made, and only the first may have left an entry.
    QTest::qWait(50);
    EXPECT_EQ(queued(), 1);
}
