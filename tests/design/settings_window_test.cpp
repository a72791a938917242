/*
 * Drives the settings window and its panes through fakes, checking what they show, what they ask
 * of their services and when the window goes away. The fixture hands out contexts that all point
 * at its own fakes, so a test can change a fake while a pane is open and read back what the pane
 * did. Saves and sign-outs stop at a PendingSave until the test answers, which makes the busy
 * state in between observable. Some tests open the one shared window, while others build a view or
 * a single pane directly. The window has to be closed before the fakes are destroyed.
 */
#include "design/buttons.h"
#include "design/settings_window.h"
#include "platform/fakes.h"
#include "support/screenshot/screenshot.h"
#include "settings_fakes.h"
#include "support/layout_checks.h"
#include "design/appearance_pane.h"
#include "design/headers.h"
#include "design/theme.h"

#include <QApplication>

#include <QAccessible>
#include <QCoroTimer>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Owner and role are optional so that a test can tell an unknown value from a given one, such as
// owner false from owner not stated.
PlazaSession session(const QString& name, std::optional<bool> owner, std::optional<QString> role) {
    PlazaSession s;
    s.id = QStringLiteral("u1");
    s.name = name;
    s.email = QStringLiteral("ada@halvorn.example");
    s.owner = owner;
    s.role = std::move(role);
    return s;
}

// A sign-out the test answers: none for success or a text for failure.
struct GatedSignOut {
    // The gate of the latest call. Each running call also holds its own, so a later call does not
    // destroy one that is still awaited.
    std::shared_ptr<PendingSave> gate;
    std::optional<QString> answer;
    int calls = 0;
    // The function keeps this object's address, so the object must outlive it. The answer is read
    // only after the gate opens, so a test may set it at any time before that. A failed sign-out
    // is a text in answer, released with succeed(), not an exception.
    PlazaSignOut function() {
        return [this]() -> QCoro::Task<std::optional<QString>> {
            ++calls;
            auto g = std::make_shared<PendingSave>();
            gate = g;
            co_await qCoro(g.get(), &PendingSave::released);
            co_return answer;
        };
    }
};

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override {
        // The window holds pointers to the fixture's fakes, which are destroyed after TearDown, so
        // it is closed and its events are run while they still exist.
        PlazaSettingsWindow::close();
        PendingSave::settle();
        QSettings().clear();
    }
    // Each call gives a new context over the same fakes, so windows and panes made from different
    // calls share their state.
    PlazaSettingsContext context() {
        PlazaSettingsContext c;
        c.sessions = &sessions;
        c.navigation = &navigation;
        c.saver = gate.saver();
        c.autostart = &autostart;
        c.alerts.status = [this] { return alertStatus; };
        // The status changes before the request returns, and the status function reads the current
        // value, so a pane that asks again right away sees the alerts authorized.
        c.alerts.request = [this] {
            ++alertRequests;
            alertStatus = PlazaAlertStatus::authorized;
        };
        c.signOut = signOut.function();
        c.signedOut = [this] { ++signedOutCalls; };
        // Records the address and reports success, so no folder opens on the machine running the
        // test.
        c.openUrl = [this](const QUrl& url) {
            openedUrls << url;
            return true;
        };
        return c;
    }

    FakeSettingsNavigation navigation;
    FakeSessionSource sessions;
    GatedSaver gate;
    FakeAutostart autostart;
    PlazaAlertStatus alertStatus = PlazaAlertStatus::notDetermined;
    int alertRequests = 0;
    GatedSignOut signOut;
    int signedOutCalls = 0;
    QList<QUrl> openedUrls;
};

TEST_F(SettingsWindowTest, OneWindowSizedAndCentredThatForgetsItselfWhenClosed) {
    PlazaSettingsWindow::show(context());
    QWidget* first = PlazaSettingsWindow::window();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(first->size(), QSize(780, 540));
    EXPECT_EQ(first->minimumSize(), QSize(700, 460));
    // A marker for the next step: a new window starts on the appearance pane, so finding general
    // again shows that the second show() kept the old view.
    PlazaSettingsWindow::view()->selectPane(PlazaSettingsPane::general);

    PlazaSettingsWindow::show(context());  // only brings it forward
    EXPECT_EQ(PlazaSettingsWindow::window(), first);
    EXPECT_EQ(PlazaSettingsWindow::view()->pane(), PlazaSettingsPane::general);

    QPointer<QWidget> closed(first);
    first->close();  // the user's close
    PendingSave::settle();
    // With no event loop running, processEvents() leaves deferred deletions waiting. They are sent
    // by hand so that the pointer below can show the window was really destroyed, not just hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PlazaSettingsWindow::window(), nullptr);
    EXPECT_TRUE(closed.isNull());

    PlazaSettingsWindow::show(context());
    ASSERT_NE(PlazaSettingsWindow::view(), nullptr);
    // The general pane chosen earlier is not remembered across windows.
    EXPECT_EQ(PlazaSettingsWindow::view()->pane(), PlazaSettingsPane::appearance);
    EXPECT_NE(qobject_cast<PlazaAppearancePane*>(PlazaSettingsWindow::view()->currentPane()), nullptr);

    PlazaSettingsWindow::close();
    // No events are run between close() and this check, so the window has to be forgotten at once,
    // even if its deletion comes later.
    EXPECT_EQ(PlazaSettingsWindow::window(), nullptr);
    PlazaSettingsWindow::close();  // nothing open: nothing happens
}

// Both sign-out buttons, in the sidebar and in the account pane, share one running sign-out. A
// failure leaves the window open with its message, and a success closes it.
TEST_F(SettingsWindowTest, SignOutFailureStaysAndSuccessCloses) {
    PlazaSettingsWindow::show(context());
    NativeSettingsView* view = PlazaSettingsWindow::view();
    view->selectPane(PlazaSettingsPane::account);
    auto* account = qobject_cast<PlazaAccountPane*>(view->currentPane());
    ASSERT_NE(account, nullptr);

    signOut.answer = QStringLiteral("Could not reach Plaza to sign out.");
    view->sidebarSignOut()->click();
    // The sign-out is now waiting at its gate, so these checks see the busy state, which one click
    // must show on both buttons.
    EXPECT_TRUE(view->signingOut());
    EXPECT_EQ(view->sidebarSignOut()->text(), QStringLiteral("Signing out…"));
    EXPECT_FALSE(view->sidebarSignOut()->isEnabled());
    EXPECT_EQ(account->signOutButton()->text(), QStringLiteral("Signing out…"));
    EXPECT_FALSE(account->signOutButton()->isEnabled());
    // QAbstractButton::click() does nothing on a disabled button, so the call count stays at 1.
    account->signOutButton()->click();  // cannot start twice
    EXPECT_EQ(signOut.calls, 1);
    signOut.gate->succeed();
    EXPECT_FALSE(view->signingOut());
    EXPECT_EQ(view->signOutError(), QStringLiteral("Could not reach Plaza to sign out."));
    EXPECT_EQ(PlazaSettingsWindow::view(), view);
    EXPECT_TRUE(account->signOutButton()->isEnabled());

    // No answer text means success. This round starts from the account pane's button to cover the
    // other way in.
    signOut.answer.reset();
    account->signOutButton()->click();
    EXPECT_EQ(signOut.calls, 2);
    signOut.gate->succeed();
    EXPECT_EQ(PlazaSettingsWindow::window(), nullptr);
}

// Here the window and its view are destroyed while the sign-out they started is still running, so
// whatever runs after the answer must not use the view.
TEST_F(SettingsWindowTest, SignOutThatClosesTheWindowItselfDoesNotTouchIt) {
    PlazaSettingsContext c = context();
    // The root view's sign-out closes the window before it answers.
    c.signOut = []() -> QCoro::Task<std::optional<QString>> {
        PlazaSettingsWindow::close();
        // Forces the deletion to happen inside the sign-out. Otherwise the view could still exist
        // when the answer arrives, and the test would prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        co_return std::nullopt;
    };
    PlazaSettingsWindow::show(std::move(c));
    // A QPointer turns null when the view is destroyed, where a plain pointer would be left
    // dangling.
    QPointer<NativeSettingsView> view = PlazaSettingsWindow::view();
    view->sidebarSignOut()->click();
    PendingSave::settle();
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(PlazaSettingsWindow::window(), nullptr);
}

TEST_F(SettingsWindowTest, AccountPaneRoleLabels) {
    struct Case {
        std::optional<PlazaSession> session;
        QString label;
    };
    // Owner true outranks the role, so an owner who is also admin shows as Owner. With owner
    // false, the role admin gives Administrator. The role Admin with the owner unknown, no role at
    // all and no session each fall back to Team member.
    const Case cases[] = {
        {session("Ada", true, QStringLiteral("admin")), QStringLiteral("Owner")},
        {session("Ada", false, QStringLiteral("admin")), QStringLiteral("Administrator")},
        {session("Ada", std::nullopt, QStringLiteral("Admin")), QStringLiteral("Team member")},
        {session("Ada", std::nullopt, std::nullopt), QStringLiteral("Team member")},
        {std::nullopt, QStringLiteral("Team member")},
    };
    for (const Case& c : cases) EXPECT_EQ(PlazaAccountPane::roleLabel(c.session), c.label);

    sessions.current = session("Ada Lovelace", true, std::nullopt);
    PlazaSettingsWindow::show(context());
    NativeSettingsView* view = PlazaSettingsWindow::view();
    view->selectPane(PlazaSettingsPane::account);
    auto* account = qobject_cast<PlazaAccountPane*>(view->currentPane());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->shownName(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(account->shownRole(), QStringLiteral("Owner"));
    // The pane is already open, so it has to follow the change signal: the name empties and the
    // role drops to its fallback.
    sessions.publish(std::nullopt);
    EXPECT_EQ(account->shownName(), QString());
    EXPECT_EQ(account->shownRole(), QStringLiteral("Team member"));
    // findChild() returns the first match, so another PlazaButton placed ahead of this one in the
    // pane would be clicked instead.
    account->findChild<PlazaButton*>()->click();  // "Open" Profile and team
    ASSERT_EQ(navigation.opened.size(), 1);
    EXPECT_EQ(navigation.opened[0].first, QStringLiteral("company"));
    EXPECT_EQ(navigation.opened[0].second, QStringLiteral("My account"));
    EXPECT_EQ(PlazaSettingsWindow::view(), view);  // stays open
}

// The login switch must show the real state, not the wish: when the change fails it returns to off
// with an error, and a later success clears that error. The sidebar switch is the reverse of the
// stored collapsed flag.
TEST_F(SettingsWindowTest, GeneralPaneLoginItemAndSidebar) {
    autostart.enabled = true;
    {
        // This pane only shows that the state is read when a pane is built. The fake is then
        // switched off, and a new pane is built for the rest.
        PlazaGeneralPane pane(navigation, &autostart);
        EXPECT_TRUE(pane.openAtLogin());
        EXPECT_TRUE(pane.loginSwitch()->isChecked());
    }
    autostart.enabled = false;
    autostart.failWith = QStringLiteral("the autostart folder is read-only");
    PlazaGeneralPane pane(navigation, &autostart);
    EXPECT_FALSE(pane.loginSwitch()->isChecked());
    pane.loginSwitch()->click();
    EXPECT_FALSE(pane.openAtLogin());
    EXPECT_FALSE(pane.loginSwitch()->isChecked());
    EXPECT_EQ(pane.loginError(), QStringLiteral("Could not change Open at Login: the autostart folder is read-only"));
    autostart.failWith.clear();
    pane.loginSwitch()->click();
    EXPECT_TRUE(pane.openAtLogin());
    EXPECT_TRUE(autostart.enabled);
    EXPECT_TRUE(pane.loginError().isEmpty());

    // Checked means shown, so with collapsed false the switch is on, and one click sets collapsed
    // to true.
    EXPECT_TRUE(pane.sidebarSwitch()->isChecked());
    pane.sidebarSwitch()->click();
    EXPECT_TRUE(navigation.sidebarCollapsed());
    // The change comes from outside the pane, so the switch has to follow the navigation's signal.
    navigation.setSidebarCollapsed(false);  // the menu command while the pane is shown
    EXPECT_TRUE(pane.sidebarSwitch()->isChecked());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pane.sidebarSwitch())->text(QAccessible::Name), QStringLiteral("Show sidebar"));
}

TEST_F(SettingsWindowTest, QuillPaneAlertsByStatus) {
    struct Case {
        PlazaAlertStatus status;
        QString title;
        // Whether the row ends in a button for asking, and whether the section has a footer text.
        bool turnOn;
        bool footer;
    };
    // Only an undetermined status offers the button. Denied explains itself in the footer instead,
    // provisional counts as on, and ephemeral reads as off with neither button nor footer.
    const Case cases[] = {
        {PlazaAlertStatus::notDetermined, QStringLiteral("Alerts are off"), true, false},
        {PlazaAlertStatus::denied, QStringLiteral("Alerts are off"), false, true},
        {PlazaAlertStatus::authorized, QStringLiteral("Alerts are on"), false, false},
        {PlazaAlertStatus::provisional, QStringLiteral("Alerts are on"), false, false},
        {PlazaAlertStatus::ephemeral, QStringLiteral("Alerts are off"), false, false},
    };
    for (const Case& c : cases) {
        alertStatus = c.status;
        PlazaSettingsContext ctx = context();
        PlazaQuillPane pane(navigation, ctx.alerts);
        EXPECT_EQ(pane.alertsRow()->title(), c.title);
        // The cast gives null both for an empty trailing slot and for a widget of another type, so
        // either counts as having no button.
        EXPECT_EQ(qobject_cast<PlazaButton*>(pane.alertsRow()->trailing()) != nullptr, c.turnOn);
        EXPECT_EQ(!pane.alertsSection()->footer().isEmpty(), c.footer);
    }
    alertStatus = PlazaAlertStatus::notDetermined;
    PlazaSettingsContext ctx = context();
    PlazaQuillPane pane(navigation, ctx.alerts);
    // One click asks once, and the row must then show the new status without the pane being
    // rebuilt.
    qobject_cast<PlazaButton*>(pane.alertsRow()->trailing())->click();
    EXPECT_EQ(alertRequests, 1);
    EXPECT_EQ(pane.alertsRow()->title(), QStringLiteral("Alerts are on"));

    pane.panelSwitch()->click();
    EXPECT_TRUE(navigation.quillPanelOpen());
    navigation.setQuillPanelOpen(false);  // Ctrl+J while the pane is shown
    EXPECT_FALSE(pane.panelSwitch()->isChecked());
}

TEST_F(SettingsWindowTest, FilesAndPhotosOpenScreensAndFolders) {
    PlazaSettingsContext ctx = context();
    PlazaFilesPane files(navigation, ctx.openUrl);
    auto buttons = files.findChildren<PlazaButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The buttons are used by position: the first opens a screen in the workspace and the second a
    // folder. Reordering them in the pane changes what is checked below.
    buttons[0]->click();
    buttons[1]->click();
    PlazaPhotosPane photos(navigation, ctx.openUrl);
    buttons = photos.findChildren<PlazaButton*>();
    ASSERT_EQ(buttons.size(), 2);
    buttons[0]->click();
    buttons[1]->click();
    ASSERT_EQ(navigation.opened.size(), 2);
    EXPECT_EQ(navigation.opened[0], (std::pair<QString, std::optional<QString>>{QStringLiteral("documents"), std::nullopt}));
    EXPECT_EQ(navigation.opened[1], (std::pair<QString, std::optional<QString>>{QStringLiteral("agent"), QStringLiteral("Images")}));
    QList<QUrl> expected;
    for (auto location : {QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        // A platform may have no such folder and give an empty path, and then no address is
        // expected for it. The order must stay downloads, then pictures, to match the clicks.
        if (!path.isEmpty()) expected << QUrl::fromLocalFile(path);
    }
    EXPECT_EQ(openedUrls, expected);
}

TEST_F(SettingsWindowTest, CtrlWAndEscapeCloseTheWindow) {
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_W, Qt::ControlModifier}, std::pair{Qt::Key_Escape, Qt::NoModifier}}) {
        PlazaSettingsWindow::show(context());
        QPointer<QWidget> window = PlazaSettingsWindow::window();
        ASSERT_TRUE(window);
        QApplication::setActiveWindow(window);
        // A real key press goes to the focused widget, so the shortcut has to work from there. The
        // window itself takes the key only when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), key, modifiers);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window may be deleted already or just hidden, and the null check comes first so that
        // a deleted one is not asked.
        EXPECT_TRUE(!window || !window->isVisible()) << "key " << key;
        EXPECT_EQ(PlazaSettingsWindow::window(), nullptr);
    }
}

// The first open under the automatic appearance, before the application palette carries
// the tokens, paints the detail area in the page background, not the platform's grey.
TEST_F(SettingsWindowTest, DetailAreaIsDrawnFromTheTokensOnTheFirstPaint) {
    // While the theme manages the palette it could replace the grey set below, which has to stay
    // in place during the paint.
    PlazaTheme::instance().setManagesApplicationPalette(false);
    const QPalette before = QApplication::palette();
    QPalette grey = before;
    grey.setColor(QPalette::Window, QColor(0xd6, 0xd6, 0xd6));
    QApplication::setPalette(grey);
    PlazaAppearance::apply(PlazaBackground::automatic);
    for (PlazaSettingsPane pane : {PlazaSettingsPane::general, PlazaSettingsPane::appearance}) {
        // A new view for each pane, so that it is the view's first paint that is checked and not a
        // later repaint.
        NativeSettingsView view(context());
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(780, 540);
        view.show();
        view.selectPane(pane);
        const QImage image = plaza::test::grab(&view);
        // Bottom right: below and beside the pane's content.
        EXPECT_EQ(QColor(image.pixel(image.width() - 12, image.height() - 12)), PlazaTokens::background.current())
            << plaza::appearance::rawValue(pane).toStdString();
    }
    // The palette and the theme's control of it belong to the whole application, so both are put
    // back for the tests that follow.
    QApplication::setPalette(before);
    PlazaTheme::instance().setManagesApplicationPalette(true);
}

TEST_F(SettingsWindowTest, SidebarListsAllSixPanesAndArrowKeysMove) {
    sessions.current = session("Pat", std::nullopt, QStringLiteral("member"));
    PlazaSettingsWindow::show(context());
    NativeSettingsView* view = PlazaSettingsWindow::view();
    int rows = 0;
    // Buttons are counted by their accessible role, so others in the view, such as the sign-out
    // button, do not add to the six.
    for (QAbstractButton* b : view->findChildren<QAbstractButton*>())
        if (QAccessible::queryAccessibleInterface(b)->role() == QAccessible::ListItem) ++rows;
    EXPECT_EQ(rows, 6);
    // Down goes from appearance to quill and the first Up goes back. The second Up is pressed on
    // the first pane and must stay there, not wrap round to the last.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->pane(), PlazaSettingsPane::quill);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(view->pane(), PlazaSettingsPane::appearance);
}

// Tab visits only controls a user sees and a screen reader can name, in every pane (the pane
// area's scroll view is no stop of its own), and choosing a mode or a text size by keyboard
// keeps the keyboard on the choice while the save runs and after it lands.
TEST_F(SettingsWindowTest, EveryTabStopIsShownAndNamedAndAChoiceKeepsTheKeyboard) {
    sessions.current = session("Ada Lovelace", true, std::nullopt);
    PlazaSettingsWindow::show(context());
    QWidget* window = PlazaSettingsWindow::window();
    NativeSettingsView* view = PlazaSettingsWindow::view();
    window->activateWindow();
    // Focus moves are only real in an active window, so the walk cannot start before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    for (PlazaSettingsPane pane : {PlazaSettingsPane::appearance, PlazaSettingsPane::quill, PlazaSettingsPane::files,
                                   PlazaSettingsPane::photos, PlazaSettingsPane::general, PlazaSettingsPane::account}) {
        view->selectPane(pane);
        QCoreApplication::processEvents();
        const auto stops = plazaFocusWalk(window, 24);
        // An empty walk would let the loop below pass without checking anything.
        ASSERT_FALSE(stops.empty());
        EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(" | ").toStdString();
        for (const PlazaFocusStop& stop : stops) {
            ASSERT_TRUE(stop.widget);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(stop.widget);
            ASSERT_TRUE(a);
            EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << "an unnamed stop: " << stop.name.toStdString();
            // Client is the role Qt gives a plain widget, which tells a screen reader nothing
            // about what the control does.
            EXPECT_NE(a->role(), QAccessible::Client) << "a filler stop: " << stop.name.toStdString();
            EXPECT_TRUE(stop.takesTab) << stop.name.toStdString();
        }
    }

    view->selectPane(PlazaSettingsPane::appearance);
    auto* appearance = qobject_cast<PlazaAppearancePane*>(view->currentPane());
    ASSERT_TRUE(appearance);
    PlazaAppearanceModeCard* dark = appearance->modeCard(PlazaAppearanceMode::dark);
    dark->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dark, Qt::Key_Space);
    // The dark mode is saved as the background named night, so the save is looked up by that name.
    ASSERT_NE(gate.find("background:night"), nullptr);
    // The save is still waiting here. Qt moves the focus away from a widget that is disabled, so
    // the chosen card has to stay enabled while the others are not.
    EXPECT_EQ(QApplication::focusWidget(), dark) << "the keyboard moved to " << QApplication::focusWidget()->accessibleName().toStdString();
    // The other choices wait for the save.
    EXPECT_FALSE(appearance->modeCard(PlazaAppearanceMode::light)->isEnabled());
    gate.find("background:night")->succeed();
    EXPECT_TRUE(dark->isSelected());
    EXPECT_EQ(QApplication::focusWidget(), dark);
    // The chosen appearance is told as checked (a radio button's own state), the others not.
    for (PlazaAppearanceMode mode : {PlazaAppearanceMode::light, PlazaAppearanceMode::dark}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(appearance->modeCard(mode));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::RadioButton);
        EXPECT_TRUE(a->state().checkable);
        // The state is a one-bit field, so it is turned into a bool before it is compared with
        // one.
        EXPECT_EQ(bool(a->state().checked), mode == PlazaAppearanceMode::dark) << a->text(QAccessible::Name).toStdString();
    }
    // The window itself reads as a window with its title, not as a filler.
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), QStringLiteral("Settings"));

    PlazaSegment* larger = appearance->textSizeSegment(PlazaTextSize::larger);
    // The same rule for a text size: the focus stays on the segment both while the save waits and
    // after it lands.
    larger->setFocus(Qt::TabFocusReason);
    QTest::keyClick(larger, Qt::Key_Space);
    ASSERT_NE(gate.find("textSize:larger"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), larger);
    gate.find("textSize:larger")->succeed();
    EXPECT_EQ(QApplication::focusWidget(), larger);
}

}  // namespace

namespace {

TEST_F(SettingsWindowTest, ScreenshotsOfTheWindow) {
    qputenv("PLAZA_STILL_SPINNERS", "1");
    // Fusion is drawn by Qt itself, so the pictures do not depend on the desktop's own style.
    QApplication::setStyle(QStringLiteral("Fusion"));
    PlazaTheme::instance().refresh();
    sessions.current = session("Ada Lovelace", true, std::nullopt);
    navigation.setBackground(PlazaBackground::sky);
    plaza::test::inLightAndDark([this](const QString& scheme) {
        for (PlazaSettingsPane pane : {PlazaSettingsPane::appearance, PlazaSettingsPane::account, PlazaSettingsPane::general}) {
            // Each picture gets a new view, so nothing left from the pane or colour scheme before
            // it can show.
            NativeSettingsView view(context());
            view.setAttribute(Qt::WA_DontShowOnScreen);
            view.resize(780, 540);
            view.show();
            view.selectPane(pane);
            // Pane and scheme are both in the name, so each combination is compared with a
            // reference of its own.
            const QString name = QStringLiteral("settings-%1-%2").arg(plaza::appearance::rawValue(pane), scheme);
            const QString problem = plaza::test::compareWithReference(plaza::test::grab(&view), QStringLiteral("design"), name);
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
    });
}

}  // namespace
