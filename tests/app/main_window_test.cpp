/*
 * Checks the main window and the application delegate in process, then runs the built program as a
 * child to check its start-up. The delegate works on fake platform services, and a test drives it
 * through its commands, its session source or its API session. Menu changes are checked after
 * processEvents(), so a test has to let the event queue run between a session change and its
 * checks. The child-process tests set environment variables that make the libraries report what
 * they load, and read that report from the program's output.
 */
#include "app/app_delegate.h"
#include "app/main_window.h"
#include "screenkit/shell_tables.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "platform/fakes.h"
#include "design/icons.h"
#include "core/build_paths.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QTemporaryDir>

#include <QSettings>

#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Home is the one app granted, which is enough for the full signed-in menu bar and for a home
// destination.
PlazaSession signedInSession() {
    PlazaSession s;
    s.id = QStringLiteral("u1");
    s.name = QStringLiteral("Ada Park");
    s.email = QStringLiteral("ada@halvorn.example");
    s.csrf = QStringLiteral("csrf");
    s.apps = {QStringLiteral("Home")};
    return s;
}

// The fakes are declared before the delegate because it is built from their addresses and must be
// destroyed before them.
struct DelegateFixture {
    FakeKeyring keyring;
    FakeUrlOpener urls;
    FakeNotifier notifier;
    FakeAutostart autostart;
    FakeSingleInstance instance;
    FakeBadge badge;
    // The delegate reads this through its session source. Setting it is enough for commands, but
    // the menu bar changes after sessionPublished().
    std::optional<PlazaSession> session;
    PlazaAppDelegate delegate{{&keyring, &urls, &notifier, &badge, &autostart}, &instance};
    QStringList alerts;

    DelegateFixture() {
        delegate.setSessionSource([this] { return session; });
        // One alert adds two entries, the message and then the detail, so the list is compared in
        // pairs.
        delegate.setAlertPresenter([this](const QString& m, const QString& d) { alerts << m << d; });
        // The session source and alert presenter are installed first, so launch already works with
        // them. The events processed afterwards finish what launch has queued.
        delegate.finishLaunching();
        QCoreApplication::processEvents();
    }
    // Valid after finishLaunching(), which the constructor has already called.
    PlazaMainWindow& window() { return *delegate.window(); }
};
}  // namespace

TEST(MainWindow, OpensAtItsLaunchSizeWithItsTitleAndMinimum) {
    PlazaMainWindow window;
    EXPECT_EQ(window.size(), QSize(1280, 820));
    EXPECT_EQ(window.minimumSize(), QSize(1000, 600));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quill Plaza"));
    // Below the minimum in both directions, so the size stops at 1000 x 600.
    window.resize(400, 300);
    EXPECT_EQ(window.size(), QSize(1000, 600));
}

TEST(MainWindow, OnASmallScreenTheWindowShrinksToTheFreeAreaAndKeepsItsTitleBarInSight) {
    const QSize margins(2, 24);  // a frame and title bar
    // The frame at launch size: 1280+2 by 820+24, which is 1282 x 844. placed() works on frame
    // rectangles, so the margins are part of both the input and the result.
    const QRect launch(QPoint(0, 0), PlazaMainWindow::kLaunchSize + margins);
    struct Case {
        const char* name;
        QRect available, expected;
    };
    const Case cases[] = {
        // Room to spare: centred at the launch size.
        {"large", QRect(0, 0, 1920, 1080), QRect(319, 118, 1282, 844)},
        // Smaller than the launch size: the free area, frame included.
        {"1024 x 640 under a top panel", QRect(0, 28, 1024, 640), QRect(0, 28, 1024, 640)},
        // Smaller than the minimum: the minimum, its title bar at the free area's top left.
        {"smaller than the minimum", QRect(0, 0, 800, 480), QRect(0, 0, 1002, 624)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlazaMainWindow::placed(launch, margins, c.available), c.expected);
    }
}

TEST(MainWindow, ClosingOnlyHidesAndKeepsTheContent) {
    PlazaMainWindow window;
    auto* root = new QLabel(QStringLiteral("root"));
    window.setRootView(root);
    window.showMainWindow();
    ASSERT_TRUE(window.isVisible());
    QSignalSpy hidden(&window, &PlazaMainWindow::hiddenByClose);
    // close() returns false because the window refuses the close event and hides itself instead.
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(window.rootView(), root);

    // Starts from a minimised window, so showMainWindow() has to clear that state as well as show
    // the window.
    window.showMinimized();
    window.showMainWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(window.rootView(), root);

    // Has to come before close(); without it the call is refused as above and the application
    // could not quit.
    window.allowClose();  // quitting
    EXPECT_TRUE(window.close());
}

TEST(MainWindow, RootViewReplacesThePlaceholder) {
    PlazaMainWindow window;
    // A QPointer turns null when its object is deleted, which is how the last check sees that the
    // placeholder is gone and not merely hidden.
    QPointer<QWidget> placeholder = window.rootView();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->objectName(), QStringLiteral("plazaRootPlaceholder"));
    auto* root = new QLabel;
    window.setRootView(root);
    EXPECT_EQ(window.rootView(), root);
    // The old view is deleted through deleteLater(). No event loop runs here, so the deferred
    // deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(placeholder);
}

TEST(AppDelegate, LaunchShowsTheWindowWithTheSignedOutMenu) {
    DelegateFixture f;
    EXPECT_TRUE(f.window().isVisible());
    // Closing hides the window, so Qt must not take the last hidden window as a reason to quit.
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    QStringList titles;
    for (QAction* a : f.window().menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Quill Plaza", "Edit", "Window"}));

    f.session = signedInSession();
    // The published value and the session source are set to the same session, so the menu and the
    // commands agree.
    f.delegate.sessionPublished(f.session);
    QCoreApplication::processEvents();
    titles.clear();
    for (QAction* a : f.window().menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Quill Plaza", "Edit", "View", "Plaza", "Window"}));
}

TEST(AppDelegate, ASecondLaunchBringsTheHiddenWindowBack) {
    DelegateFixture f;
    f.window().close();
    ASSERT_FALSE(f.window().isVisible());
    // An empty message is a second start without an address: it brings the window back and nothing
    // more.
    f.instance.deliver({});
    EXPECT_TRUE(f.window().isVisible());

    f.window().close();
    QSignalSpy addresses(&f.delegate, &PlazaAppDelegate::addressReceived);
    f.instance.deliver(QStringLiteral("quill-plaza://auth?code=x&state=y"));
    EXPECT_TRUE(f.window().isVisible());
    // Must hold before the first signal's arguments are read.
    ASSERT_EQ(addresses.count(), 1);
    EXPECT_EQ(addresses.at(0).at(0).toUrl(), QUrl(QStringLiteral("quill-plaza://auth?code=x&state=y")));
}

TEST(AppDelegate, WorkspaceCommandsNeedASessionAndShowTheWindow) {
    DelegateFixture f;
    QSignalSpy search(&f.delegate, &PlazaAppDelegate::searchRequested);
    QSignalSpy settings(&f.delegate, &PlazaAppDelegate::settingsRequested);
    QSignalSpy quill(&f.delegate, &PlazaAppDelegate::quillPanelToggleRequested);
    QSignalSpy sidebar(&f.delegate, &PlazaAppDelegate::sidebarToggleRequested);
    QSignalSpy destination(&f.delegate, &PlazaAppDelegate::destinationRequested);

    f.window().close();
    // No session yet: these three commands must neither send their signal nor bring up the window.
    f.delegate.openSearch();
    f.delegate.openSettings();
    f.delegate.toggleQuill();
    EXPECT_EQ(search.count() + settings.count() + quill.count(), 0);
    EXPECT_FALSE(f.window().isVisible());

    // Set without publishing. The commands that follow work because the delegate asks its session
    // source when a command runs.
    f.session = signedInSession();
    f.delegate.toggleSidebar();  // changes the flag without showing the window
    EXPECT_EQ(sidebar.count(), 1);
    EXPECT_FALSE(f.window().isVisible());

    f.delegate.toggleQuill();
    EXPECT_EQ(quill.count(), 1);
    EXPECT_TRUE(f.window().isVisible());

    // Both commands share one signature, so a list of member pointers can hold them. The window is
    // closed before each call, so each has to show it on its own.
    for (auto command : {&PlazaAppDelegate::openSearch, &PlazaAppDelegate::openSettings}) {
        f.window().close();
        (f.delegate.*command)();
        EXPECT_TRUE(f.window().isVisible());
    }
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(settings.count(), 1);

    // A Plaza menu item chosen while the window is hidden or minimised opens it and shows it.
    f.window().showMinimized();
    f.delegate.openDestination(QStringLiteral("sales"));
    EXPECT_EQ(destination.count(), 1);
    EXPECT_FALSE(f.window().isMinimized());
    EXPECT_TRUE(f.window().isVisible());
}

TEST(AppDelegate, OpenAtLoginTogglesTheAutostartEntryAndReportsFailure) {
    DelegateFixture f;
    f.delegate.toggleOpenAtLogin();
    EXPECT_TRUE(f.autostart.enabled);
    f.delegate.toggleOpenAtLogin();
    EXPECT_FALSE(f.autostart.enabled);
    EXPECT_TRUE(f.alerts.isEmpty());

    // The entry is off at this point, so the third toggle tries to switch it on. The failure
    // leaves it off and gives one alert, a message with the reason as detail.
    f.autostart.failWith = QStringLiteral("Could not write the entry: permission denied");
    f.delegate.toggleOpenAtLogin();
    EXPECT_FALSE(f.autostart.enabled);
    EXPECT_EQ(f.alerts, (QStringList{"Could not change Open at Login", "Could not write the entry: permission denied"}));
}

// The address is the first argument after the program name with the application's scheme. The
// scheme matches in any case and comes back in lower case; flags and other schemes are passed
// over. The last case has an address in the program's own place, which is not taken.
TEST(AppDelegate, LaunchAddressAndScreenshotStart) {
    struct AddressCase {
        QStringList args;
        QString address;
    } addresses[] = {
        {{"quill-plaza"}, {}},
        {{"quill-plaza", "quill-plaza://auth?code=x"}, "quill-plaza://auth?code=x"},
        {{"quill-plaza", "--flag", "QUILL-PLAZA://google-connected"}, "quill-plaza://google-connected"},
        {{"quill-plaza", "https://evil.example/"}, {}},
        {{"quill-plaza://auth?code=argv0"}, {}},
    };
    for (const auto& c : addresses)
        EXPECT_EQ(PlazaAppDelegate::launchAddress(c.args), c.address) << c.args.join(' ').toStdString();

    EXPECT_EQ(PlazaAppDelegate::screenshotStart("crm"), (PlazaScreenshotStart{"sales", {}}));
    EXPECT_EQ(PlazaAppDelegate::screenshotStart("client"), (PlazaScreenshotStart{"support", "All clients"}));
    // An empty name and an unknown one both fall back to the same start, so a mistyped name still
    // opens a screen.
    EXPECT_EQ(PlazaAppDelegate::screenshotStart(""), (PlazaScreenshotStart{"support", "Maintenance"}));
    EXPECT_EQ(PlazaAppDelegate::screenshotStart("other"), (PlazaScreenshotStart{"support", "Maintenance"}));
}

TEST(AppDelegate, TheApiSessionDrivesTheMenu) {
    FakeKeyring keyring;
    FakeUrlOpener urls;
    FakeNotifier notifier;
    FakeAutostart autostart;
    FakeBadge badge;
    // Without a single-instance service and without a session source: here the delegate takes the
    // session from its own API object.
    PlazaAppDelegate delegate({&keyring, &urls, &notifier, &badge, &autostart}, nullptr);
    delegate.finishLaunching();
    QCoreApplication::processEvents();
    // Launch may build the menu itself, so later counts are measured from here.
    const int start = delegate.menu()->rebuildCount();

    delegate.api().setSession(signedInSession());
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.menu()->rebuildCount(), start + 1);
    QStringList titles;
    for (QAction* a : delegate.window()->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Quill Plaza", "Edit", "View", "Plaza", "Window"}));

    // Only the name changes. The menu does not depend on it, so the rebuild count must stay where
    // it was.
    auto renamed = signedInSession();
    renamed.name = QStringLiteral("Ada P.");
    delegate.api().setSession(renamed);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.menu()->rebuildCount(), start + 1);

    delegate.api().setSession(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.menu()->rebuildCount(), start + 2);
    EXPECT_EQ(delegate.window()->menuBar()->actions().size(), 3);
}

TEST(AppDelegate, MenuCommandsReachTheNavigationState) {
    // These settings outlast a single delegate, so they are removed before the fixture is built
    // and again at the end. The checks in between are all EXPECT, which do not leave the test
    // early, so the final removal is reached even when one fails.
    QSettings().remove(QStringLiteral("plaza.quillPanel"));
    QSettings().remove(QStringLiteral("plaza.sidebarCollapsed"));
    DelegateFixture f;
    PlazaNavigation& nav = f.delegate.navigation();
    f.session = signedInSession();

    f.delegate.openSearch();
    EXPECT_TRUE(nav.searchOpen());
    f.delegate.openSettings();
    EXPECT_TRUE(nav.appearanceOpen());
    // Read first and compared as a flip, so the test does not depend on the default state.
    const bool panel = nav.quillPanelOpen();
    f.delegate.toggleQuill();
    EXPECT_EQ(nav.quillPanelOpen(), !panel);
    EXPECT_EQ(QSettings().value(QStringLiteral("plaza.quillPanel")).toBool(), !panel);
    const bool collapsed = nav.sidebarCollapsed();
    f.delegate.toggleSidebar();
    EXPECT_EQ(nav.sidebarCollapsed(), !collapsed);

    // Counts openings separately from the destination, so the test also sees that one command
    // opens exactly once.
    const qint64 opens = nav.openCount();
    f.delegate.openDestination(QVariant::fromValue(PlazaDestination(PlazaScreen::sales)));
    EXPECT_EQ(nav.destination(), PlazaDestination(PlazaScreen::sales));
    EXPECT_EQ(nav.openCount(), opens + 1);

    // Sent by hand to test the connection from the delegate's signal to the navigation, without a
    // screenshot run.
    emit f.delegate.screenshotStartRequested(QStringLiteral("support"), QStringLiteral("All clients"));
    EXPECT_EQ(nav.destination(), PlazaDestination(PlazaScreen::support, QStringLiteral("All clients")));
    QSettings().remove(QStringLiteral("plaza.quillPanel"));
    QSettings().remove(QStringLiteral("plaza.sidebarCollapsed"));
}

// Compares the menu's input with the shell tables for the same access instead of with fixed
// labels, so editing a table does not break the test while a menu that drifts from it does.
TEST(AppDelegate, MenuInputFollowsTheShellTables) {
    EXPECT_FALSE(PlazaAppDelegate::menuInput(std::nullopt).signedIn);

    PlazaSession s = signedInSession();
    const PlazaMenuInput withHome = PlazaAppDelegate::menuInput(s);
    EXPECT_TRUE(withHome.signedIn);
    EXPECT_TRUE(withHome.hasHome);
    EXPECT_EQ(withHome.homeDestination.value<PlazaDestination>(), PlazaDestination(PlazaScreen::agent));
    const PlazaAccess access = PlazaAccess::fromSession(s);
    const auto groups = PlazaShell::navGroups(access);
    // The sizes are asserted at each level because the loops use one index for both lists.
    ASSERT_EQ(withHome.groups.size(), groups.size());
    for (qsizetype g = 0; g < groups.size(); ++g) {
        ASSERT_EQ(withHome.groups[g].items.size(), groups[g].items.size());
        for (qsizetype i = 0; i < groups[g].items.size(); ++i) {
            EXPECT_EQ(withHome.groups[g].items[i].label, groups[g].items[i].label);
            EXPECT_EQ(withHome.groups[g].items[i].children.size(), groups[g].items[i].children().size());
        }
    }
    EXPECT_EQ(withHome.communications.size(), PlazaShell::communications(access).size());

    // A session without Home is still signed in, but must not offer a home destination.
    s.apps = {QStringLiteral("Sales")};
    EXPECT_FALSE(PlazaAppDelegate::menuInput(s).hasHome);
}

// The window carries the application icon, the desktop entry names the same icon, and the
// install script puts it where the icon theme looks for it.
TEST(MainWindow, ApplicationIconOnTheWindowAndInstalled) {
    PlazaMainWindow window;
    // Set once the first frame is painted (drawing it is left out of start-up).
    window.show();
    // Runs the event loop until the icon is set, for at most five seconds; the paint that triggers
    // it cannot happen without events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.windowIcon().isNull(); }, 5000)) << "no icon after the first frame";
    const QImage picture = window.windowIcon().pixmap(64, 64).toImage();
    ASSERT_FALSE(picture.isNull());
    // The middle pixel must not be fully transparent. An icon that fails to draw can still give a
    // pixmap of the right size, so the null check alone is not enough.
    EXPECT_GT(qAlpha(picture.pixel(32, 32)), 0) << "the icon draws something";

    QFile entry(plazaTestSourceDir() + QStringLiteral("/../packaging/quill-plaza.desktop.in"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // Compares whole lines, so a longer icon name that merely starts the same does not pass.
    EXPECT_TRUE(QString::fromUtf8(entry.readAll()).split('\n').contains(QStringLiteral("Icon=") + PlazaIcons::kApplicationIconName));

    QTemporaryDir data;
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Sends the script's output to the temporary directory, so the test leaves the user's own
    // icons alone.
    env.insert("XDG_DATA_HOME", data.path());
    install.setProcessEnvironment(env);
    install.start(plazaTestSourceDir() + QStringLiteral("/../scripts/install-icon"), {});
    ASSERT_TRUE(install.waitForFinished(10000));
    EXPECT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QString installed = data.path() + "/icons/hicolor/scalable/apps/" + PlazaIcons::kApplicationIconName + ".svg";
    EXPECT_TRUE(QFile::exists(installed)) << installed.toStdString();
    // Loads the installed file as an icon, since a file that exists may still be empty or
    // unreadable as a picture.
    EXPECT_FALSE(QIcon(installed).pixmap(48, 48).isNull());
}

// The shipped program to its first frame: the window opens without the system's image format
// plug-ins (the menu bar's overflow arrow is the client's own icon) and without Qt Network (the
// network library comes with the first exchange, which a signed-out window never makes), and
// exports to the modules it loads only what they take from it.
namespace {
// The shipped program, run to its first frame and ended there, in a home of its own.
QProcessEnvironment firstFrameEnvironment(const QTemporaryDir& home) {
    QDir(home.path()).mkpath(QStringLiteral("run"));
    // The runtime directory has to be accessible to its owner alone; Qt checks this and complains
    // about wider permissions.
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QUILL_PLAZA_BENCH_FIRST_FRAME"), QStringLiteral("1"));
    return env;
}
}  // namespace

TEST(MainWindow, TheProgramPaintsItsFirstFrameWithoutImagePlugInsOrQtNetwork) {
    const QString program = plazaTestBinDir() + QStringLiteral("/quill-plaza");
    ASSERT_TRUE(QFile::exists(program));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess client;
    QProcessEnvironment env = firstFrameEnvironment(home);
    // Makes the dynamic loader list the files it loads on standard error.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    client.setProcessEnvironment(env);
    client.start(program, {});
    ASSERT_TRUE(client.waitForFinished(30000));
    // The frame line has to be the very first output. The same line marks the frame in the font
    // test below.
    EXPECT_TRUE(client.readAllStandardOutput().startsWith("first-frame-ns "));
    const QString loads = QString::fromLocal8Bit(client.readAllStandardError());
    // A control for the three checks after it: with an empty report they would pass without
    // proving anything.
    EXPECT_TRUE(loads.contains(QLatin1String("/platforms/")));  // the loader's report is there
    EXPECT_FALSE(loads.contains(QLatin1String("/imageformats/")));
    EXPECT_FALSE(loads.contains(QLatin1String("libQt6Network")));
    EXPECT_FALSE(loads.contains(QLatin1String("libplaza_api_network")));

    QProcess symbols;
    // Prints one line per symbol the program defines and exports, so counting line breaks counts
    // symbols.
    symbols.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), program});
    ASSERT_TRUE(symbols.waitForFinished(30000));
    const qsizetype exported = symbols.readAllStandardOutput().count('\n');
    // Catches a failed run of the tool, whose empty output would otherwise pass the upper limit.
    EXPECT_GT(exported, 0);
    EXPECT_LT(exported, 2000) << "the program exports its whole symbol table again";
}

// Fontconfig reads its configuration while the program starts, once: the reading under way
// beside the application object is waited for, not started a second time by the window's
// first text.
TEST(MainWindow, TheProgramReadsTheFontConfigurationOnceBeforeItsFirstFrame) {
    const QString program = plazaTestBinDir() + QStringLiteral("/quill-plaza");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess client;
    QProcessEnvironment env = firstFrameEnvironment(home);
    env.insert(QStringLiteral("FC_DEBUG"), QStringLiteral("1024"));  // each configuration file as it is read
    client.setProcessEnvironment(env);
    client.start(program, {});
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(client.readAllStandardOutput()).split(QLatin1Char('\n'));
    const QString reading = QStringLiteral("Loading config file from ");
    QStringList read;
    // -1 means that no frame line has been seen yet.
    qsizetype frame = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1String("first-frame-ns "))) frame = i;
        // Collects file names up to the frame. Each file may also have a closing line ending in "
        // done"; counting that too would make a single reading look like two.
        if (line.startsWith(reading) && !line.endsWith(QLatin1String(" done")) && frame < 0) read << line.mid(reading.size());
    }
    ASSERT_GE(frame, 0) << "no first frame";
    ASSERT_FALSE(read.isEmpty()) << "the configuration was not read before the first frame";
    // The first file stands for a whole reading, since a second one would start with it again.
    // With files A, B the count of A is 1; with A, B, A, B it is 2 and the test fails.
    EXPECT_EQ(read.count(read.first()), 1) << qPrintable(read.first()) << " was read more than once";
}

