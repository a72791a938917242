/*
 * Drives the root view with scripted sign-in services and checks which face it shows, what the
 * card says and where the keyboard focus lands. Tests built on the fixture queue the outcomes
 * first, then call the gate or click a button, which makes the gate take those outcomes and the
 * view follow. The fake coroutines finish inside that call unless a sign-in is held, so the checks
 * can come on the next line without an event loop. One test uses a whole shell root instead, to
 * check the settings request and the huddle alert.
 */
#include "app/root_view.h"

#include "api/errors.h"
#include "app_test_print.h"
#include "design/components.h"
#include "loop_fakes.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include "support/test_api.h"
#include "support/screenshot/screenshot.h"

#include <gtest/gtest.h>
#include <deque>

namespace {

using Face = PlazaSignInGate::Face;

PlazaSession viewSession(QList<QString> apps) { return testSession(QStringLiteral("u1"), QStringLiteral("t"), std::move(apps)); }

// A gate with scripted services and the view that watches it. The service lambdas and the
// workspace builder capture this, so the fixture has to stay where it was built. Members are
// destroyed in reverse order: the view goes before the gate it points to, and the queues outlive
// both.
struct ViewFixture {
    // Each entry is used by one session refresh: a session is returned, an exception is thrown to
    // the awaiting gate. The queue is read with front() unchecked, so a test must fill it before
    // anything that refreshes the session.
    std::deque<std::variant<PlazaSession, std::exception_ptr>> sessions;
    std::deque<std::variant<QString, std::exception_ptr>> signIns;
    // Read once as a sign-in starts. When true, the sign-in waits for signInGate.wake() before it
    // takes its outcome, which leaves time to check the busy state.
    bool holdSignIn = false;
    PlazaWakeup signInGate;
    int workspacesBuilt = 0;
    std::unique_ptr<PlazaSignInGate> gate;
    std::unique_ptr<PlazaRootView> view;

    ViewFixture() {
        PlazaSignInGate::Services s;
        s.storedToken = []() -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("c"); };
        // There is no co_await here, so the task runs to its end as soon as it is called, and
        // startRestore() has already changed the face when it returns.
        s.refreshSession = [this]() -> QCoro::Task<PlazaSession> {
            auto r = sessions.front();
            sessions.pop_front();
            if (auto* e = std::get_if<std::exception_ptr>(&r)) std::rethrow_exception(*e);
            co_return std::get<PlazaSession>(r);
        };
        s.browserSignIn = [this]() -> QCoro::Task<QString> {
            if (holdSignIn) co_await signInGate.wait();
            auto r = signIns.front();
            signIns.pop_front();
            if (auto* e = std::get_if<std::exception_ptr>(&r)) std::rethrow_exception(*e);
            co_return std::get<QString>(r);
        };
        s.logout = []() -> QCoro::Task<void> { co_return; };
        gate = std::make_unique<PlazaSignInGate>(std::move(s));
        // Counting the calls tells a rebuilt workspace from a reused one. The widget belongs to
        // its Qt parent, so the fixture keeps no pointer to it.
        view = std::make_unique<PlazaRootView>(gate.get(), [this](QWidget* parent) {
            ++workspacesBuilt;
            auto* w = new QWidget(parent);
            w->setObjectName("workspace");
            return w;
        });
        view->resize(1280, 820);
    }
};


}  // namespace

TEST(RootView, FacesFollowTheGateAndTheWorkspaceIsBuiltAfreshEachTime) {
    ViewFixture f;
    EXPECT_EQ(f.view->shownFace(), Face::opening);
    f.sessions = {viewSession({"Home"})};
    f.gate->startRestore();
    EXPECT_EQ(f.view->shownFace(), Face::workspace);
    EXPECT_EQ(f.workspacesBuilt, 1);
    f.gate->handleSignedOut();
    EXPECT_EQ(f.view->shownFace(), Face::signIn);
    EXPECT_EQ(f.view->workspace(), nullptr);
    // Signing in takes two outcomes, the browser's and then a session's, so both queues are filled
    // before the click.
    f.sessions = {viewSession({"Home"})};
    f.signIns = {QString("Ada")};
    f.view->card()->signInButton()->click();
    EXPECT_EQ(f.view->shownFace(), Face::workspace);
    EXPECT_EQ(f.workspacesBuilt, 2);
}

// The sign-in card is made when it is first shown: a window that opens on a stored session
// never lays out its text, and one signed out later gets it with the keyboard on its button.
TEST(RootView, TheSignInCardIsMadeWhenItIsFirstShown) {
    ViewFixture f;
    f.view->show();
    // Searching the children shows whether a card exists without going through card().
    EXPECT_TRUE(f.view->findChildren<PlazaSignInCard*>().isEmpty()) << "built behind the opening face";
    f.sessions = {viewSession({"Home"})};
    f.gate->startRestore();
    EXPECT_EQ(f.view->shownFace(), Face::workspace);
    EXPECT_TRUE(f.view->findChildren<PlazaSignInCard*>().isEmpty()) << "built behind the workspace";
    f.gate->handleSignedOut();
    ASSERT_EQ(f.view->shownFace(), Face::signIn);
    const QList<PlazaSignInCard*> cards = f.view->findChildren<PlazaSignInCard*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards.first()->isVisible());
    EXPECT_EQ(f.view->card(), cards.first());
    // The window's own focusWidget() names the child that would have the keyboard even when the
    // window is not active, so this doesn't depend on the desktop activating it.
    EXPECT_EQ(f.view->window()->focusWidget(), cards.first()->signInButton());
}

TEST(RootView, CardShowsTheMessageRetryAndTheBusyButton) {
    ViewFixture f;
    // isVisible() is true only when all the ancestors are shown too, so the view must be shown
    // before the banner and retry button are checked.
    f.view->show();
    f.sessions = {std::make_exception_ptr(PlazaNetworkError(QNetworkReply::HostNotFoundError, "x"))};
    f.gate->startRestore();
    PlazaSignInCard* card = f.view->card();
    EXPECT_EQ(f.view->shownFace(), Face::signIn);
    EXPECT_TRUE(card->banner()->isVisible());
    EXPECT_EQ(card->banner()->message(), "Plaza is unreachable. Check your connection and retry.");
    EXPECT_TRUE(card->retryButton()->isVisible());
    EXPECT_EQ(f.view->window()->focusWidget(), card->signInButton()) << "Return signs in";

    f.holdSignIn = true;
    // A cancelled sign-in is the outcome waiting behind the hold: the busy button can be checked
    // first, and wake() then lets the cancellation through.
    f.signIns = {std::make_exception_ptr(PlazaCancelled())};
    card->signInButton()->click();
    EXPECT_EQ(card->signInButton()->text(), "Signing in…");
    EXPECT_FALSE(card->signInButton()->isEnabled());
    EXPECT_FALSE(card->retryButton()->isEnabled());
    f.signInGate.wake();
    EXPECT_EQ(card->signInButton()->text(), "Sign in with Google");
    EXPECT_TRUE(card->signInButton()->isEnabled());
    EXPECT_EQ(f.view->window()->focusWidget(), card->signInButton()) << "the keyboard is back once the button is";
    EXPECT_EQ(card->banner()->message(), "Plaza is unreachable. Check your connection and retry.")
        << "closing the browser leaves the message";

    // Only a session is queued. The browser queue is empty by now, so retrying has to work through
    // the session refresh alone.
    f.sessions = {viewSession({"Home"})};
    card->retryButton()->click();
    EXPECT_EQ(f.view->shownFace(), Face::workspace);
}

// The card stands in the middle of the window at every size, with and without its message.
TEST(RootView, TheSignInCardIsCentredInTheWindow) {
    ViewFixture f;
    // Set before show(), this makes Qt lay the view out as shown without putting a window on the
    // screen.
    f.view->setAttribute(Qt::WA_DontShowOnScreen);
    f.view->show();
    // A session listing CRM alone ends on the sign-in face with a message, whereas the other tests
    // reach the workspace with one listing Home.
    f.sessions = {viewSession({"CRM"})};
    f.gate->startRestore();
    ASSERT_EQ(f.view->shownFace(), Face::signIn);
    PlazaSignInCard* card = f.view->card();
    // The pass with the message must come first, because setState() then clears it for the second.
    for (const bool message : {true, false}) {
        if (!message) card->setState(QString(), false);
        for (const QSize size : {QSize(1000, 600), QSize(1280, 820), QSize(1920, 1080), QSize(1000, 1000)}) {
            f.view->resize(size);
            QApplication::processEvents();
            // Delivers layout requests still posted after the events above, so the rectangle is
            // read from a settled layout.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QRectF r = card->cardRect();
            const std::string what = std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                                     (message ? " with a message" : "");
            EXPECT_EQ(card->size(), size) << what;
            EXPECT_NEAR(r.width(), 400, 1) << what;
            EXPECT_NEAR(r.center().x(), size.width() / 2.0, 1) << what;
            EXPECT_NEAR(r.center().y(), size.height() / 2.0, 1) << what;
            // At 1000x600 the centre is near y = 300, so a top of at least 48 keeps the card to
            // about 504 pixels high.
            EXPECT_GE(r.top(), 48) << what;
        }
    }
}

TEST(RootView, SignInCardScreenshot) {
    const QString failures = plaza::test::compareInLightAndDark(QStringLiteral("app"), QStringLiteral("sign-in-card"), [] {
        // Built inside the lambda, so each call renders a new view with nothing left over from an
        // earlier one.
        ViewFixture f;
        f.sessions = {viewSession({"CRM"})};
        f.gate->startRestore();
        EXPECT_FALSE(f.view->card()->hasArtwork()) << "no artwork in the test tree: the plain background";
        f.view->setAttribute(Qt::WA_DontShowOnScreen);
        f.view->resize(1000, 600);
        f.view->show();
        return plaza::test::grab(f.view.get());
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

#include "screenkit/navigation.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <QMessageBox>

TEST(RootView, HuddleEndedAlertAndTheSettingsRequest) {
    PlazaTestClient client;
    FakeNotifier notifier;
    PlazaNavigation navigation;
    int settingsShown = 0;
    PlazaShellRoot::Hooks hooks;
    hooks.openSettings = [&] { ++settingsShown; };
    auto* delay = new ManualDelay;
    PlazaShellRoot root(client.api, navigation, notifier, std::move(hooks), delay);
    // The delay is needed to construct the root, so it can only be parented afterwards; from then
    // on the root deletes it.
    delay->setParent(&root);
    std::unique_ptr<PlazaRootView> view(root.createView());
    view->show();

    // The flag works as a request: the view answers by calling the hook once and lowering the
    // flag, so it can be raised again.
    navigation.setAppearanceOpen(true);
    EXPECT_FALSE(navigation.appearanceOpen()) << "the flag is lowered again";
    EXPECT_EQ(settingsShown, 1);

    root.huddle().setEndedReason(QStringLiteral("The host ended the huddle."));
    QMessageBox* box = nullptr;
    // The alert may appear only after events have run, so the top-level widgets are polled for up
    // to five seconds. The ASSERT stops the test before a null box is used.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        return box != nullptr;
    }, 5000));
    EXPECT_EQ(box->windowTitle(), "Zerizi Dezu ended");
    EXPECT_EQ(box->text(), "The host ended the huddle.");
    // Dismissing the alert also clears the stored reason, as the next line checks.
    box->button(QMessageBox::Ok)->click();
    EXPECT_EQ(root.huddle().endedReason(), std::nullopt);
}

// The keyboard alone signs in: Return on the focused "Sign in with Google" presses it, as Space
// does, and so does Return on the focused "Retry connection".
TEST(RootView, ReturnPressesTheFocusedButtonsOfTheCard) {
    ViewFixture f;
    f.view->show();
    f.sessions = {std::make_exception_ptr(PlazaNetworkError(QNetworkReply::HostNotFoundError, "x"))};
    f.gate->startRestore();
    PlazaSignInCard* card = f.view->card();
    ASSERT_EQ(f.view->shownFace(), Face::signIn);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        int presses = 0;
        const auto c = QObject::connect(card->signInButton(), &QPushButton::clicked, [&] { ++presses; });
        card->signInButton()->setFocus();
        f.holdSignIn = true;
        // Each pass ends in a cancelled sign-in, which enables the button again for the next key.
        f.signIns = {std::make_exception_ptr(PlazaCancelled())};
        QTest::keyClick(card->signInButton(), key);
        EXPECT_EQ(presses, 1) << "key " << key;
        EXPECT_EQ(card->signInButton()->text(), "Signing in…");
        f.signInGate.wake();
        // The slot holds a reference to this pass's counter, so it must be disconnected before the
        // counter goes out of scope.
        QObject::disconnect(c);
    }
    int retries = 0;
    QObject::connect(card->retryButton(), &QPushButton::clicked, [&] { ++retries; });
    // Pressing retry refreshes the session, so an outcome must be queued; another failure is
    // enough, as only the press is counted.
    f.sessions = {std::make_exception_ptr(PlazaNetworkError(QNetworkReply::HostNotFoundError, "x"))};
    card->retryButton()->setFocus();
    QTest::keyClick(card->retryButton(), Qt::Key_Return);
    EXPECT_EQ(retries, 1);
}
