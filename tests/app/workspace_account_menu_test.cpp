/*
 * Tests the account menu's state object and the button and popup that show it, with the menu's
 * services replaced by small lambdas. The fixture's lambdas count calls, report a chosen alert
 * permission and hand out scripted sign-out replies. They finish without waiting unless a test
 * sets `hold`, so results are checked right after a call. The first tests call the menu directly;
 * the later ones attach a button and examine the popup's rows, drawing, keyboard use,
 * accessibility tree and opaque surface.
 */
#include "app/account_menu.h"

#include "app_test_print.h"
#include "loop_fakes.h"

#include "design/badges.h"
#include "design/icons.h"
#include "design/theme.h"
#include "design/widgets.h"
#include "support/screenshot/screenshot.h"

#include <algorithm>

#include <QAccessible>
#include <QLabel>
#include <QApplication>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Alerts = PlazaAccountMenu::Alerts;

// Owner and role are optional so that a test can tell a missing value from a false or empty one.
// The fixed name is the one the label, tooltip and initials checks expect.
std::optional<PlazaSession> accountSession(std::optional<bool> owner, std::optional<QString> role) {
    PlazaSession s;
    s.id = "u1";
    s.name = "Ada Quill";
    s.email = "ada@example.com";
    s.csrf = "t";
    s.owner = owner;
    s.role = role;
    return s;
}

// The services capture `this`, so the fixture must stay where it was built. `menu` is declared
// last and is therefore destroyed first, while the gate and the replies its coroutines use still
// exist.
struct AccountMenuFixture {
    // One reply is taken from the front for each sign-out: a text is the error to show, nullopt
    // means success. A test must queue a reply before a sign-out runs, since front() on an empty
    // deque is undefined.
    std::deque<std::optional<QString>> signOutReplies;
    Alerts systemAlerts = Alerts::notDetermined;
    // What `systemAlerts` turns into once permission has been requested.
    Alerts afterRequest = Alerts::authorized;
    int requests = 0, myAccount = 0, settings = 0, signOuts = 0;
    // While true, a sign-out stops at `gate` until the test wakes it, which makes the busy state
    // observable.
    bool hold = false;
    PlazaWakeup gate;
    std::unique_ptr<PlazaAccountMenu> menu;
    AccountMenuFixture() {
        PlazaAccountMenu::Services s;
        s.signOut = [this]() -> QCoro::Task<std::optional<QString>> {
            // Counted before the wait, so a test can see that a sign-out has begun while it is
            // still held.
            ++signOuts;
            if (hold) co_await gate.wait();
            auto r = signOutReplies.front();
            signOutReplies.pop_front();
            co_return r;
        };
        s.readAlerts = [this]() -> QCoro::Task<Alerts> {
            // Read at the time of the call, so a test may set `systemAlerts` after building the
            // fixture, as long as it does so before opening the menu.
            Alerts a = systemAlerts;
            co_return a;
        };
        s.requestAlerts = [this]() -> QCoro::Task<void> {
            ++requests;
            // The request returns nothing; the menu learns the new permission only by reading the
            // alerts again.
            systemAlerts = afterRequest;
            co_return;
        };
        s.openMyAccount = [this] { ++myAccount; };
        s.openSettings = [this] { ++settings; };
        menu = std::make_unique<PlazaAccountMenu>(std::move(s));
    }
};

}  // namespace

TEST(AccountMenu, RoleLabelsAndAccessibleName) {
    EXPECT_EQ(PlazaAccountMenu::roleLabel(std::nullopt), "Team member");
    // Ownership wins over the role, so an owner with role "staff" is "Owner".
    EXPECT_EQ(PlazaAccountMenu::roleLabel(accountSession(true, "staff")), "Owner");
    EXPECT_EQ(PlazaAccountMenu::roleLabel(accountSession(std::nullopt, "admin")), "Administrator");
    // The role is matched exactly: neither a capital letter nor a trailing space makes an
    // administrator, and both fall back to "Team member".
    EXPECT_EQ(PlazaAccountMenu::roleLabel(accountSession(false, "Admin")), "Team member");
    EXPECT_EQ(PlazaAccountMenu::roleLabel(accountSession(false, "admin ")), "Team member");
    EXPECT_EQ(PlazaAccountMenu::roleLabel(accountSession(std::nullopt, std::nullopt)), "Team member");
    // Without a session the prefix stays, with its trailing space and no name.
    EXPECT_EQ(PlazaAccountMenu::accessibleName(std::nullopt), "Account: ");
    EXPECT_EQ(PlazaAccountMenu::accessibleName(accountSession(false, std::nullopt)), "Account: Ada Quill");
}

TEST(AccountMenu, AlertsAreReadWhenTheMenuOpensAndAfterARequest) {
    struct Case {
        Alerts alerts;
        QString text;
        QString symbol;
    } cases[] = {
        {Alerts::authorized, "Alerts are on", "bell"},
        {Alerts::provisional, "Alerts are on", "bell"},
        {Alerts::denied, "Alerts are blocked. Allow them in system settings ▸ Notifications.", "bell.slash"},
        {Alerts::notDetermined, "Alerts are off", "bell.slash"},
    };
    // Provisional permission reads as on, while denied and not determined share the struck-out
    // bell and differ only in the text.
    for (const Case& c : cases) {
        EXPECT_EQ(PlazaAccountMenu::alertsText(c.alerts), c.text);
        EXPECT_EQ(PlazaAccountMenu::alertsSymbol(c.alerts), c.symbol);
    }
    AccountMenuFixture f;
    f.systemAlerts = Alerts::denied;
    f.menu->toggle();
    EXPECT_EQ(f.menu->alerts(), Alerts::denied);
    // Once denied, the menu offers no request; its text points to the system settings instead.
    EXPECT_FALSE(f.menu->showsTurnOnAlerts());

    // The second fixture keeps the default, not determined, the state in which the menu offers to
    // turn alerts on.
    AccountMenuFixture g;
    g.menu->toggle();
    EXPECT_TRUE(g.menu->showsTurnOnAlerts());
    g.menu->turnOnAlerts();
    EXPECT_EQ(g.requests, 1);
    // Authorized can show here only if the menu read the permission again after the request, since
    // opening it had read notDetermined.
    EXPECT_EQ(g.menu->alerts(), Alerts::authorized);
    EXPECT_TRUE(g.menu->isOpen()) << "the menu stays open";
}

TEST(AccountMenu, ItemsCloseTheMenuBeforeActing) {
    AccountMenuFixture f;
    f.menu->setOpen(true);
    f.menu->myAccount();
    EXPECT_FALSE(f.menu->isOpen());
    EXPECT_EQ(f.myAccount, 1);
    // The first item closed the menu, so it is opened again to make the second check meaningful.
    f.menu->setOpen(true);
    f.menu->settings();
    EXPECT_FALSE(f.menu->isOpen());
    EXPECT_EQ(f.settings, 1);
}

TEST(AccountMenu, FailedSignOutStaysOpenWithTheMessageAndCanBeRetried) {
    AccountMenuFixture f;
    f.menu->setOpen(true);
    // Set before the sign-out starts; otherwise it would run to its end inside startSignOut and
    // never be seen busy.
    f.hold = true;
    // The first attempt fails with this text and the second succeeds.
    f.signOutReplies = {QString("The request timed out."), std::nullopt};
    f.menu->startSignOut();
    EXPECT_TRUE(f.menu->busy());
    EXPECT_EQ(f.menu->signOutTitle(), "Signing out…");
    // A second call while busy must neither reach the service nor use up the success reply kept
    // for the retry.
    f.menu->startSignOut();
    EXPECT_EQ(f.signOuts, 1) << "no second sign-out while one runs";
    // Waking the gate resumes the held coroutine to its end, so the failure is visible in the next
    // lines without running an event loop.
    f.gate.wake();
    EXPECT_FALSE(f.menu->busy());
    EXPECT_EQ(f.menu->signOutTitle(), "Sign out");
    EXPECT_EQ(f.menu->error(), "The request timed out.");
    EXPECT_TRUE(f.menu->isOpen());
    f.menu->setOpen(false);
    f.menu->setOpen(true);
    EXPECT_EQ(f.menu->error(), "The request timed out.") << "the error stays until a sign-out succeeds";
    // The retry runs straight through and takes the remaining nullopt, which clears the error and
    // closes the menu.
    f.hold = false;
    f.menu->startSignOut();
    EXPECT_EQ(f.menu->error(), "");
    EXPECT_FALSE(f.menu->isOpen());
}

TEST(AccountMenu, PopupShowsTheMenuAndADisabledRowIgnoresClicks) {
    AccountMenuFixture f;
    f.systemAlerts = Alerts::denied;
    PlazaAccountMenuButton button(f.menu.get());
    button.setSession(accountSession(false, "admin"));
    EXPECT_EQ(button.accessibleName(), "Account: Ada Quill");
    EXPECT_EQ(button.toolTip(), "");
    // The tooltip carries the name only while the button is collapsed.
    button.setCollapsed(true);
    EXPECT_EQ(button.toolTip(), "Ada Quill");
    button.show();
    f.menu->setOpen(true);
    ASSERT_NE(button.popup(), nullptr);
    EXPECT_TRUE(button.popup()->isVisible());
    QStringList rows;
    for (auto* r : button.popup()->findChildren<PlazaMenuRow*>()) rows.append(r->title());
    // With alerts denied there is no "Turn on alerts" row, so exactly these three remain, in this
    // order.
    EXPECT_EQ(rows, (QStringList{"My account", "Settings…", "Sign out"}));
    int clicks = 0;
    PlazaMenuRow row("Sign out", "x", "", [&] { ++clicks; });
    row.setEnabled(false);
    row.show();
    // The event is built by hand and sent straight to the row. The left button is the one
    // released, and no button is held any more, as in a real release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), row.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&row, &release);
    EXPECT_EQ(clicks, 0);
}

// The popup drawn after a change of appearance made while it exists: light → dark and
// dark → light must both look like a popup opened under the new appearance.
TEST(AccountMenu, PopupFollowsARuntimeAppearanceChange) {
    const QString failures = plaza::test::compareInLightAndDark(QStringLiteral("app"), QStringLiteral("account-menu"), [] {
        // The look on entry is the one the returned picture must show.
        const bool dark = PlazaTheme::instance().isDark();
        // The popup must be created under the opposite look for the later switch to be a real
        // change: for a dark picture sky comes first and then night, for a light one slate and
        // then sky.
        PlazaAppearance::apply(dark ? PlazaBackground::sky : PlazaBackground::slate);  // the other look first
        AccountMenuFixture f;
        f.systemAlerts = Alerts::denied;
        PlazaAccountMenuButton button(f.menu.get());
        button.setSession(accountSession(false, "admin"));
        button.resize(240, 48);
        button.show();
        f.menu->setOpen(true);
        EXPECT_TRUE(button.popup() && button.popup()->isVisible());
        PlazaAppearance::apply(dark ? PlazaBackground::night : PlazaBackground::sky);
        // No line overlaps another: each label of the popup lies below the one before it.
        const QImage picture = plaza::test::grab(button.popup());
        QList<QRect> lines;
        // Labels may sit inside rows with coordinates of their own, so each is mapped to the popup
        // before they are compared.
        for (QLabel* l : button.popup()->findChildren<QLabel*>())
            lines.append(QRect(l->mapTo(button.popup(), QPoint(0, 0)), l->size()));
        // findChildren follows the object tree, not the screen, so the labels are put in order
        // from top to bottom first.
        std::sort(lines.begin(), lines.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        // QRect::bottom() is top + height - 1: a label at 10 with height 16 has bottom 25, so the
        // next top must be at least 25.
        for (qsizetype i = 1; i < lines.size(); ++i)
            EXPECT_GE(lines[i].top(), lines[i - 1].bottom()) << "line " << i << " overlaps the one above";
        return picture;
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST(AccountMenu, SharedSymbolsAndInitials) {
    AccountMenuFixture f;
    f.systemAlerts = Alerts::denied;
    PlazaAccountMenuButton button(f.menu.get());
    auto* initials = button.findChild<PlazaInitials*>();
    ASSERT_NE(initials, nullptr);
    EXPECT_EQ(PlazaInitials::letters(initials->name()), "?") << "no session: the shared placeholder";
    button.setSession(accountSession(false, std::nullopt));
    // The same widget is updated in place, so the pointer taken before the session was set still
    // serves.
    EXPECT_EQ(initials->name(), "Ada Quill");
    button.show();
    f.menu->setOpen(true);
    ASSERT_NE(button.popup(), nullptr);
    QStringList symbols;
    for (auto* row : button.popup()->findChildren<PlazaMenuRow*>()) {
        auto* symbol = row->findChild<PlazaSymbolView*>();
        ASSERT_NE(symbol, nullptr) << row->title().toStdString();
        // Checks that the icon set knows the name, so that a row cannot ask for a symbol that does
        // not exist.
        EXPECT_TRUE(PlazaIcons::has(symbol->symbol())) << symbol->symbol().toStdString();
        symbols << symbol->symbol();
    }
    EXPECT_EQ(symbols, (QStringList{"person.crop.circle", "gearshape", "rectangle.portrait.and.arrow.right"}));
    // The alerts line is not among the menu rows collected above, so it is found by its object
    // name.
    auto* alerts = button.popup()->findChild<QWidget*>("alerts");
    ASSERT_NE(alerts, nullptr);
    ASSERT_NE(alerts->findChild<PlazaSymbolView*>(), nullptr);
    EXPECT_EQ(alerts->findChild<PlazaSymbolView*>()->symbol(), "bell.slash");
    auto* identityInitials = button.popup()->findChild<PlazaInitials*>();
    ASSERT_NE(identityInitials, nullptr);
    EXPECT_EQ(identityInitials->name(), "Ada Quill");
}

// The account button is a keyboard stop in the accessibility tree: Space opens the menu
// with the keyboard on its first row, Tab walks the rows, Escape closes it.
TEST(AccountMenu, ReachableByKeyboard) {
    AccountMenuFixture f;
    // The button sits in a shown window because it needs one to take the focus.
    QWidget window;
    auto* button = new PlazaAccountMenuButton(f.menu.get(), &window);
    button->setSession(accountSession(true, std::nullopt));
    window.resize(300, 100);
    window.show();
    // Only the Tab bit is tested, so a policy that also accepts clicks passes.
    EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(a->text(QAccessible::Name), "Account: Ada Quill");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_TRUE(f.menu->isOpen());
    ASSERT_NE(button->popup(), nullptr);
    // The popup's own focus widget is asked, which does not depend on the popup being the active
    // window.
    auto* focused = qobject_cast<PlazaMenuRow*>(button->popup()->focusWidget());
    ASSERT_NE(focused, nullptr);
    // The fixture's permission is still not determined, so the offer to turn on alerts is the
    // first row.
    EXPECT_EQ(focused->title(), "Turn on alerts");
    QTest::keyClick(button->popup(), Qt::Key_Escape);
    EXPECT_FALSE(f.menu->isOpen());
    // Return must open the menu as Space does, and also after Escape has closed it once.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(f.menu->isOpen());
}

// While open, the popup is in the accessibility tree under its button, named "Account" with the
// role of a popup menu, and its rows are reached through it; closed, it is gone from the tree.
// Its surface is opaque, painted whole by the popup itself (no compositor fills it).
// A desktop style that makes popup windows translucent as it polishes them, as some do for
// rounded corners over a compositor's shadow.
class TranslucentPopupStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // The base style polishes first, then the attribute is set on popup windows only. Overriding
    // this overload hides the ones for palette and application, which the using declaration below
    // brings back.
    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (widget->windowType() == Qt::Popup) widget->setAttribute(Qt::WA_TranslucentBackground);
    }
    using QProxyStyle::polish;
};

TEST(AccountMenu, OpenPopupIsInTheAccessibilityTreeAndOpaque) {
    AccountMenuFixture f;
    auto* style = new TranslucentPopupStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget styled;  // the style's owner for this test
    // A widget does not own the style set on it. `styled` is declared before `window`, so it is
    // destroyed after it, and the style outlives the popup that uses it.
    style->setParent(&styled);
    QWidget window;
    auto* button = new PlazaAccountMenuButton(f.menu.get(), &window);
    button->setSession(accountSession(true, std::nullopt));
    window.resize(300, 100);
    window.move(200, 400);  // room above the button for the popup
    window.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(a, nullptr);
    // While the menu is closed the button has no accessible children.
    EXPECT_EQ(a->childCount(), 0);
    f.menu->setOpen(true);
    ASSERT_TRUE(button->popup() && button->popup()->isVisible());
    ASSERT_EQ(a->childCount(), 1);
    QAccessibleInterface* popup = a->child(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->object(), button->popup());
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
    EXPECT_EQ(popup->text(QAccessible::Name), "Account");
    // The link is checked both ways, from button to popup and back, because assistive tools walk
    // the tree in either direction.
    EXPECT_EQ(a->indexOfChild(popup), 0);
    ASSERT_NE(popup->parent(), nullptr);
    EXPECT_EQ(popup->parent()->object(), button);
    EXPECT_TRUE(a->state().expanded);
    // The rows are reached through the popup.
    QStringList names;
    // A std::function because the lambda calls itself. It descends through every level, since rows
    // may be nested in containers, and skips children without an interface.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* i) {
        for (int k = 0; k < i->childCount(); ++k)
            if (QAccessibleInterface* c = i->child(k)) {
                if (c->role() == QAccessible::Button) names << c->text(QAccessible::Name);
                walk(c);
            }
    };
    walk(popup);
    EXPECT_TRUE(names.contains("My account") && names.contains("Settings…") && names.contains("Sign out"))
        << names.join(", ").toStdString();

    // Opaque: every pixel of the popup's own painting is solid.
    QImage picture(button->popup()->size(), QImage::Format_ARGB32);
    // Starts fully transparent, so a spot the popup leaves unpainted keeps alpha 0 and is caught.
    picture.fill(Qt::transparent);
    button->popup()->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Samples near both upper corners and the middle of the lower edge: for a popup of 240 x 200
    // these are (1,1), (120,198) and (238,1).
    for (QPoint at : {QPoint(1, 1), QPoint(picture.width() / 2, picture.height() - 2), QPoint(picture.width() - 2, 1)})
        EXPECT_EQ(qAlpha(picture.pixel(at)), 255) << at.x() << "," << at.y();
    EXPECT_FALSE(button->popup()->testAttribute(Qt::WA_TranslucentBackground));
    // On an X server without a compositing manager (xvfb-run with QT_QPA_PLATFORM=xcb), what the
    // screen shows where the popup is: its own surface, not what was there before.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Gives the X server time to put the popup on the screen before it is read back.
        QTest::qWait(200);
        const QRect at(button->popup()->mapToGlobal(QPoint(0, 0)), button->popup()->size());
        // Window 0 is the whole desktop, so the popup's rectangle is first mapped to global
        // coordinates.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
        screen.save(QDir::temp().filePath("account-popup-on-screen.png"));
        const QColor surface = PlazaTheme::instance().color(PlazaToken::popover);
        EXPECT_EQ(screen.pixelColor(at.width() / 2, at.height() - 3).rgb(), surface.rgb());
    }

    f.menu->setOpen(false);
    // Closing takes the popup out of the tree, though the widget itself remains and is used again
    // below.
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_FALSE(a->state().expanded);

    // Under a style that makes popups translucent, this one stays opaque.
    button->popup()->setStyle(style);
    // The popup has been shown before, so setting the style polished it again at once and made it
    // translucent; the check after opening proves that the popup takes the attribute off.
    f.menu->setOpen(true);
    ASSERT_TRUE(button->popup()->isVisible());
    EXPECT_FALSE(button->popup()->testAttribute(Qt::WA_TranslucentBackground));
    f.menu->setOpen(false);
}
