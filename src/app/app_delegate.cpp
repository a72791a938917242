#include "app/app_delegate.h"

#include "platform/autostart_xdg.h"
#include "platform/badge_launcher.h"
#include "platform/notifier_dbus.h"
#include "platform/url_opener.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

struct PlazaAppDelegate::Owned {
    PlazaDesktopUrlOpener urls;
    PlazaDBusNotifier notifier;
    PlazaLauncherBadge badge;
    PlazaXdgAutostart autostart;
};

PlazaAppDelegate::PlazaAppDelegate(PlazaSingleInstance* instance, QObject* parent)
    : QObject(parent), m_owned(std::make_unique<Owned>()), m_instance(instance) {
    m_services = {&m_owned->urls, &m_owned->notifier, &m_owned->badge, &m_owned->autostart};
}

PlazaAppDelegate::PlazaAppDelegate(Services services, PlazaSingleInstance* instance, QObject* parent)
    : QObject(parent), m_services(services), m_instance(instance) {}

PlazaAppDelegate::~PlazaAppDelegate() {
    delete m_window.data();
}

QString PlazaAppDelegate::launchAddress(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (!arg.startsWith(QLatin1String("quill-plaza:"), Qt::CaseInsensitive)) continue;
        const QUrl url(arg, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("quill-plaza")) return url.toString(QUrl::FullyEncoded);
    }
    return {};
}

PlazaScreenshotStart PlazaAppDelegate::screenshotStart(const QString& profile) {
    if (profile == QLatin1String("crm")) return {QStringLiteral("sales"), {}};
    if (profile == QLatin1String("client")) return {QStringLiteral("support"), QStringLiteral("All clients")};
    return {QStringLiteral("support"), QStringLiteral("Maintenance")};
}

void PlazaAppDelegate::finishLaunching() {
    if (m_window) return;
    QGuiApplication::setQuitOnLastWindowClosed(false);

    m_window = new PlazaMainWindow;
    m_menu = new PlazaMainMenu(m_window->menuBar(), m_window, this);
    m_menu->setOpenAtLoginState([this] { return m_services.autostart && m_services.autostart->isEnabled(); });
    if (m_session) m_menu->setSessionSource(m_session);
    connectMenu();
    m_window->centre();

    if (m_instance) {
        connect(m_instance, &PlazaSingleInstance::activationRequested, this, &PlazaAppDelegate::showMainWindow);
        connect(m_instance, &PlazaSingleInstance::addressReceived, this, [this](const QString& address) {
            showMainWindow();
            emit addressReceived(QUrl(address, QUrl::StrictMode));
        });
    }

    // The bar is built at once for the current session; later sessions go through the key check.
    m_menu->sessionPublished(m_session ? m_session() : std::nullopt);
    m_menu->rebuildNow();

    if (qEnvironmentVariable("QUILL_PLAZA_BENCH_FIRST_FRAME") == QLatin1String("1")) m_window->armFirstFrameProbe();
    showMainWindow();

    if (qEnvironmentVariableIsSet("QUILL_PLAZA_SCREENSHOT_PROFILE")) {
        const PlazaScreenshotStart start = screenshotStart(qEnvironmentVariable("QUILL_PLAZA_SCREENSHOT_PROFILE"));
        QTimer::singleShot(4000, this, [this, start] { emit screenshotStartRequested(start.screen, start.section); });
    }
}

void PlazaAppDelegate::connectMenu() {
    connect(m_menu, &PlazaMainMenu::aboutRequested, this, [this] {
        QMessageBox::about(m_window, QStringLiteral("About Quill Plaza"),
                           QStringLiteral("Quill Plaza %1\nThe desktop client of the Plaza business workspace.")
                               .arg(QCoreApplication::applicationVersion()));
    });
    connect(m_menu, &PlazaMainMenu::openAtLoginToggled, this, &PlazaAppDelegate::toggleOpenAtLogin);
    connect(m_menu, &PlazaMainMenu::hideRequested, this, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isWindow() && w->isVisible()) w->hide();
    });
    connect(m_menu, &PlazaMainMenu::quitRequested, this, [this] {
        if (m_window) m_window->allowClose();
        QCoreApplication::quit();
    });
    connect(m_menu, &PlazaMainMenu::minimizeRequested, this, [this] {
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
    if (m_menu) m_menu->setInputBuilder(std::move(builder));
}

void PlazaAppDelegate::deliverAddressLater(const QString& address) {
    if (address.isEmpty()) return;
    QTimer::singleShot(0, this, [this, address] { emit addressReceived(QUrl(address, QUrl::StrictMode)); });
}

bool PlazaAppDelegate::signedIn() const {
    return m_session && m_session().has_value();
}

void PlazaAppDelegate::showMainWindow() {
    if (m_window) m_window->showMainWindow();
}

void PlazaAppDelegate::toggleOpenAtLogin() {
    if (!m_services.autostart) return;
    const bool enable = !m_services.autostart->isEnabled();
    if (m_services.autostart->setEnabled(enable)) return;
    const QString message = QStringLiteral("Could not change Open at Login");
    const QString details = m_services.autostart->lastError();
    if (m_alert) {
        m_alert(message, details);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quill Plaza"), message, QMessageBox::Ok, m_window);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(details.toHtmlEscaped());
    box.exec();
}

void PlazaAppDelegate::openSearch() {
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
    emit quillPanelToggleRequested();
    showMainWindow();
}

void PlazaAppDelegate::toggleSidebar() {
    emit sidebarToggleRequested();
}

void PlazaAppDelegate::openDestination(const QVariant& destination) {
    emit destinationRequested(destination);
    showMainWindow();
}
