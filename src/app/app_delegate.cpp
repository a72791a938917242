/*
 * Wires the application together: platform services, session store, navigation, main window and
 * menu bar. The constructor prepares state and signal links, finishLaunching() makes and shows the
 * window with its menu, and the API client waits for the first call of api(). Menu choices reach a
 * handler here, which may require a session or raise the window, and leave as the delegate's own
 * signals, several of which drive the navigation. Session changes travel from the API client to
 * the menu. The session source and the menu input builder can be replaced before or after launch,
 * since they are kept and passed on once a menu exists.
 */
#include "app/app_delegate.h"

#include "screenkit/access.h"
#include "screenkit/shell_tables.h"
#include "design/dialogs.h"
#include "platform/autostart_xdg.h"
#include "platform/badge_launcher.h"
#include "platform/keyring_qtkeychain.h"
#include "platform/notifier_dbus.h"
#include "platform/url_opener.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

// Holds the real platform services when the caller supplies none. m_services points into this
// object, so it has to live as long as those pointers are used. Defining it here keeps the
// platform headers out of the class's header.
struct PlazaAppDelegate::Owned {
    PlazaQtKeychain keyring;
    PlazaDesktopUrlOpener urls;
    PlazaDBusNotifier notifier;
    PlazaLauncherBadge badge;
    PlazaXdgAutostart autostart;
};

PlazaAppDelegate::PlazaAppDelegate(PlazaSingleInstance* instance, QObject* parent)
    : PlazaAppDelegate({}, instance, parent) {}

PlazaAppDelegate::PlazaAppDelegate(Services services, PlazaSingleInstance* instance, QObject* parent)
    : QObject(parent), m_services(services), m_instance(instance) {
    // The keyring decides for the whole set: without one, all five services are replaced,
    // including any the caller did pass, and just makeApi is carried over.
    if (!m_services.keyring) {
        m_owned = std::make_unique<Owned>();
        m_services = {&m_owned->keyring, &m_owned->urls, &m_owned->notifier, &m_owned->badge, &m_owned->autostart,
                      std::move(m_services.makeApi)};
    }
    // The keyring pointer is valid from here on, either the caller's or the owned one.
    m_store = std::make_unique<NativeSessionStore>(*m_services.keyring);
    // The shipped client notes in its preferences whether the keyring holds its session, so a
    // start without one never opens the keyring (tests give their own keyring and no note).
    if (m_owned) m_store->setHint(sessionHint());
    m_navigation = std::make_unique<PlazaNavigation>();
    // Until the API client exists nobody is signed in.
    m_session = [this] { return m_api ? m_api->session() : std::nullopt; };
    // The default builder; setMenuInputBuilder() replaces it.
    m_menuInput = &PlazaAppDelegate::menuInput;
    connectNavigation();
}

NativeSessionStore::Hint PlazaAppDelegate::sessionHint() {
    static const QString key = QStringLiteral("plaza.sessionStored");
    return {[]() -> std::optional<bool> {
                const QVariant noted = QSettings().value(key);
                // A missing note is reported as unknown, which is different from a note that says
                // no session is stored.
                if (!noted.isValid()) return std::nullopt;
                return noted.toBool();
            },
            [](bool stored) {
                QSettings settings;
                // Writes when the value differs or no note exists yet. A missing key reads as
                // false, so without the second test a first "not stored" would look unchanged and
                // stay unrecorded.
                if (settings.value(key).toBool() != stored || !settings.contains(key)) settings.setValue(key, stored);
            }};
}

PlazaAPI& PlazaAppDelegate::api() {
    // Made on first use: setting up TLS (the TLS library, the trusted authorities) takes
    // a noticeable moment that the first painted frame should not wait for.
    if (!m_api) {
        // The badge is dereferenced in both branches, so a caller who brings its own keyring has
        // to bring a badge as well.
        m_api = m_services.makeApi ? m_services.makeApi(*m_store, *m_services.badge)
                                   : std::make_unique<PlazaAPI>(*m_store, *m_services.badge);
        // Connected once, together with the creation of the client, so repeated calls of api() do
        // not report a change twice.
        connect(m_api.get(), &PlazaAPI::sessionChanged, this, [this] { sessionPublished(m_api->session()); });
    }
    return *m_api;
}

PlazaAppDelegate::~PlazaAppDelegate() {
    // The destructor's body runs before the members are destroyed, so the window goes while
    // navigation, session store and API client still exist.
    delete m_window.data();
}

// Translates the session's access rights into the plain data the menu bar is built from. Without a
// session the result has signedIn false and no groups or links.
PlazaMenuInput PlazaAppDelegate::menuInput(const std::optional<PlazaSession>& session) {
    PlazaMenuInput input;
    input.signedIn = session.has_value();
    if (!session) return input;
    const PlazaAccess access = PlazaAccess::fromSession(session);
    input.hasHome = access.has("Home");
    input.homeDestination = QVariant::fromValue(PlazaDestination(PlazaScreen::agent));
    // Destinations travel through the menu inside a QVariant; the destinationRequested handler in
    // connectNavigation() unwraps them again.
    const auto link = [](const QString& key, const QString& label, const PlazaDestination& destination) {
        return PlazaMenuLink{key, label, QVariant::fromValue(destination), {}};
    };
    for (const PlazaNavGroup& group : PlazaShell::navGroups(access)) {
        PlazaMenuGroup menuGroup{group.label, {}};
        for (const PlazaNavItem& item : group.items) {
            PlazaMenuLink entry = link(item.key, item.label, item.destination);
            // Child entries get an empty key; their label and destination are filled as for the
            // parent entry.
            for (const PlazaNavChild& child : item.children())
                entry.children.append(link({}, child.label, child.destination));
            menuGroup.items.append(entry);
        }
        input.groups.append(menuGroup);
    }
    for (const PlazaNavItem& item : PlazaShell::communications(access))
        input.communications.append(link(item.key, item.label, item.destination));
    return input;
}

// Links the delegate's request signals to the navigation object. This happens in the constructor,
// so requests work before the window exists.
void PlazaAppDelegate::connectNavigation() {
    PlazaNavigation* nav = m_navigation.get();
    connect(this, &PlazaAppDelegate::searchRequested, nav, [nav] { nav->setSearchOpen(true); });
    connect(this, &PlazaAppDelegate::settingsRequested, nav, [nav] { nav->setAppearanceOpen(true); });
    // The setters store both flags in the preferences (plaza.quillPanel, plaza.sidebarCollapsed);
    // the sidebar's toggle shows or folds what the window shows (PlazaNavigation::toggleSidebar).
    connect(this, &PlazaAppDelegate::quillPanelToggleRequested, nav,
            [nav] { nav->setQuillPanelOpen(!nav->quillPanelOpen()); });
    connect(this, &PlazaAppDelegate::sidebarToggleRequested, nav, [nav] { nav->toggleSidebar(); });
    connect(this, &PlazaAppDelegate::destinationRequested, nav, [nav](const QVariant& destination) {
        // A variant that holds something other than a destination is ignored.
        if (destination.canConvert<PlazaDestination>()) nav->open(destination.value<PlazaDestination>());
    });
    connect(this, &PlazaAppDelegate::screenshotStartRequested, nav,
            [nav](const QString& screen, const QString& section) {
                const std::optional<PlazaScreen> target = PlazaScreens::fromRawValue(screen);
                // An unknown screen name opens nothing. An empty section is turned into "no
                // section", so "sales" with an empty string opens that screen without naming a
                // section.
                if (!target) return;
                nav->open(PlazaDestination(*target, section.isEmpty() ? std::nullopt : std::optional<QString>(section)));
            });
}

QString PlazaAppDelegate::launchAddress(const QStringList& arguments) {
    // Starts at 1 because argument 0 is the program itself. The first valid address wins; a
    // malformed one is passed over and the search goes on.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (!arg.startsWith(QLatin1String("quill-plaza:"), Qt::CaseInsensitive)) continue;
        const QUrl url(arg, QUrl::StrictMode);
        // QUrl lower-cases the scheme while parsing, so an argument in capitals that passed the
        // test above also matches here. The encoded form can be parsed strictly again by
        // deliverAddressLater().
        if (url.isValid() && url.scheme() == QLatin1String("quill-plaza")) return url.toString(QUrl::FullyEncoded);
    }
    return {};
}

PlazaScreenshotStart PlazaAppDelegate::screenshotStart(const QString& profile) {
    if (profile == QLatin1String("crm")) return {QStringLiteral("sales"), {}};
    if (profile == QLatin1String("client")) return {QStringLiteral("support"), QStringLiteral("All clients")};
    // Any other profile, an empty one included, ends here.
    return {QStringLiteral("support"), QStringLiteral("Maintenance")};
}

void PlazaAppDelegate::finishLaunching() {
    // The window marks a finished launch, so a second call changes nothing.
    if (m_window) return;
    // Closing the last window leaves the program running; the menu's quit request ends it through
    // its own handler.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // A desktop's global menu is offered over the session bus. Without one in the environment
    // there is none to reach, and asking would start a bus of the client's own (dbus-launch)
    // before the window shows: the menu bar stays in the window.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // Made after the attribute above is set, because Qt consults it when a menu bar is created.
    m_window = new PlazaMainWindow;
    m_menu = new PlazaMainMenu(m_window->menuBar(), m_window, this);
    m_menu->setOpenAtLoginState([this] { return m_services.autostart && m_services.autostart->isEnabled(); });
    // Source and builder are handed over before rebuildNow() below, which builds the bar for the
    // current session.
    m_menu->setSessionSource(m_session);
    m_menu->setInputBuilder(m_menuInput);
    connectMenu();
    m_window->centre();

    if (m_instance) {
        connect(m_instance, &PlazaSingleInstance::activationRequested, this, &PlazaAppDelegate::showMainWindow);
        // The window is brought up before the address is announced, so its receivers act on a
        // window already requested.
        connect(m_instance, &PlazaSingleInstance::addressReceived, this, [this](const QString& address) {
            showMainWindow();
            emit addressReceived(QUrl(address, QUrl::StrictMode));
        });
    }

    // The bar is built at once for the current session; later sessions go through the key check.
    m_menu->rebuildNow();

    // Armed before the window is shown, otherwise the first frame could already have passed.
    if (qEnvironmentVariable("QUILL_PLAZA_BENCH_FIRST_FRAME") == QLatin1String("1")) m_window->armFirstFrameProbe();
    showMainWindow();

    if (qEnvironmentVariableIsSet("QUILL_PLAZA_SCREENSHOT_PROFILE")) {
        const PlazaScreenshotStart start = screenshotStart(qEnvironmentVariable("QUILL_PLAZA_SCREENSHOT_PROFILE"));
        // Waits 4000 ms before asking for the start screen. The start value is captured as a copy
        // because the local one is gone by then.
        QTimer::singleShot(4000, this, [this, start] { emit screenshotStartRequested(start.screen, start.section); });
    }
}

void PlazaAppDelegate::connectMenu() {
    connect(m_menu, &PlazaMainMenu::aboutRequested, this, [this] {
        PlazaDialog* about = PlazaDialog::about(m_window);
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->open();
    });
    connect(m_menu, &PlazaMainMenu::openAtLoginToggled, this, &PlazaAppDelegate::toggleOpenAtLogin);
    // Hides every visible top-level window, dialogs included. hide() sends no close event, so no
    // window gets to object.
    connect(m_menu, &PlazaMainMenu::hideRequested, this, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->isVisible()) w->hide();
    });
    connect(m_menu, &PlazaMainMenu::quitRequested, this, [this] {
        // In Qt 6 quit() first asks the windows to close and gives up if one refuses, so the main
        // window is told beforehand to let it happen.
        if (m_window) m_window->allowClose();
        QCoreApplication::quit();
    });
    connect(m_menu, &PlazaMainMenu::minimizeRequested, this, [this] {
        // Acts on the window in use, which may be a dialog, and falls back to the main window when
        // none is active.
        QWidget* w = QApplication::activeWindow() ? QApplication::activeWindow() : m_window.data();
        if (w) w->showMinimized();
    });
    connect(m_menu, &PlazaMainMenu::closeRequested, this, [this] {
        QWidget* w = QApplication::activeWindow() ? QApplication::activeWindow() : m_window.data();
        if (w) w->close();
    });
    connect(m_menu, &PlazaMainMenu::showMainWindowRequested, this, &PlazaAppDelegate::showMainWindow);
    connect(m_menu, &PlazaMainMenu::toggleSidebarRequested, this, &PlazaAppDelegate::toggleSidebar);
    connect(m_menu, &PlazaMainMenu::talkToQuillRequested, this, &PlazaAppDelegate::toggleQuill);
    connect(m_menu, &PlazaMainMenu::searchRequested, this, &PlazaAppDelegate::openSearch);
    connect(m_menu, &PlazaMainMenu::settingsRequested, this, &PlazaAppDelegate::openSettings);
    connect(m_menu, &PlazaMainMenu::destinationChosen, this, &PlazaAppDelegate::openDestination);
}

void PlazaAppDelegate::setRootView(QWidget* view) {
    // Before finishLaunching() there is no window and the view is not remembered, unlike the
    // values given to the setters below. Call this after launch.
    if (m_window) m_window->setRootView(view);
}

void PlazaAppDelegate::setSessionSource(SessionSource source) {
    m_session = std::move(source);
    if (m_menu) m_menu->setSessionSource(m_session);
}

void PlazaAppDelegate::sessionPublished(const std::optional<PlazaSession>& session) {
    if (m_menu) m_menu->sessionPublished(session);
}

void PlazaAppDelegate::setMenuInputBuilder(PlazaMainMenu::InputBuilder builder) {
    m_menuInput = std::move(builder);
    if (m_menu) m_menu->setInputBuilder(m_menuInput);
}

void PlazaAppDelegate::deliverAddressLater(const QString& address) {
    if (address.isEmpty()) return;
    // Delays the signal to the next turn of the event loop, so receivers connected after this call
    // still get the address.
    QTimer::singleShot(0, this, [this, address] { emit addressReceived(QUrl(address, QUrl::StrictMode)); });
}

bool PlazaAppDelegate::signedIn() const {
    // An empty source counts as signed out.
    return m_session && m_session().has_value();
}

void PlazaAppDelegate::showMainWindow() {
    if (m_window) m_window->showMainWindow();
}

void PlazaAppDelegate::toggleOpenAtLogin() {
    if (!m_services.autostart) return;
    const bool enable = !m_services.autostart->isEnabled();
    // Success is silent. On failure the m_alert function, if set, receives the texts in place of
    // the message box.
    if (m_services.autostart->setEnabled(enable)) return;
    const QString message = QStringLiteral("Could not change Open at Login");
    const QString details = m_services.autostart->lastError();
    if (m_alert) {
        m_alert(message, details);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quill Plaza"), message, QMessageBox::Ok, m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(details.toHtmlEscaped());
    box->open();
}

void PlazaAppDelegate::openSearch() {
    // Without a session the request is dropped before the window is raised. openSettings() follows
    // the same order: test, window, signal.
    if (!signedIn()) return;
    showMainWindow();
    emit searchRequested();
}

void PlazaAppDelegate::openSettings() {
    if (!signedIn()) return;
    showMainWindow();
    emit settingsRequested();
}

void PlazaAppDelegate::toggleQuill() {
    if (!signedIn()) return;
    // Here the panel is switched before the window is raised, so a hidden window appears with the
    // panel already in its new state.
    emit quillPanelToggleRequested();
    showMainWindow();
}

void PlazaAppDelegate::toggleSidebar() {
    // Needs no session and does not raise the window, unlike the handlers above.
    emit sidebarToggleRequested();
}

void PlazaAppDelegate::openDestination(const QVariant& destination) {
    // Passed on unchecked; connectNavigation() tests whether it holds a destination. The window is
    // raised either way.
    emit destinationRequested(destination);
    showMainWindow();
}
