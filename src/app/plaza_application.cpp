/*
 * Composes the client: it creates the delegate, sign-in, screen registry, Settings data and shell
 * root, and ties them together with callbacks. The delegate comes first because the others borrow
 * its API client and navigation, and the root comes last because it takes the finished hooks. The
 * root then supplies the sign-out actions that Settings needs. start() runs the launch steps in
 * order and leaves the desktop services until after the first frame. The destructor takes the
 * borrowers down before what they borrow.
 */
#include "app/plaza_application.h"

#include "agent/agent_screen.h"
#include "api/native_auth.h"
#include "api/people.h"
#include "app/screen_builders.h"
#include "app/owner_desk_wiring.h"
#include "books/invoice_sheet.h"
#include "books/owner_desk_screen.h"
#include "calls/calls_screen.h"
#include "conversations/conversations_screen.h"
#include "chat/chat_screen.h"
#include "clients/client_record_screen.h"
#include "company/company_screen.h"
#include "clients/proposals/proposal_builder_view.h"
#include "crm_boards/crm_boards_screen.h"
#include "documents/documents_screen.h"
#include "design/appearance_saver.h"
#include "design/dialogs.h"
#include "design/icons.h"
#include "design/settings_services.h"
#include "design/settings_window.h"
#include "design/theme.h"
#include "design/press_guard.h"
#include "design/wheel_guard.h"
#include "mailbox/mailbox_screen.h"
#include "payments/payments_screen.h"
#include "platform/desktop_seams.h"
#include "platform/private_settings.h"
#include "payroll/payroll_pane.h"
#include "portals/portals_pane.h"
#include "profile/profile_screen.h"
#include "screenkit/deployment.h"
#include "support_board/support_board_screen.h"
#include "work_plan/work_plan_screen.h"

#include <cstdio>

// The default set of screens, handed to the registry as a deferred step by the constructor. A
// registerScreens function in the options replaces this whole set, not parts of it.
void plazaRegisterScreens(PlazaScreenRegistry& registry) {
    registerChatScreen(registry);
    registerAgentScreen(registry);
    registerCRMBoardsScreen(registry);
    registerClientRecordScreen(registry);
    registerCustomerProfileScreen(registry);
    registerProductBoardsScreen(registry);
    registerCompanyScreens(registry);
    registerMailScreen(registry);
    registerCallsScreen(registry, &makeTextsPane);
    registerPaymentsScreens(registry);
    registerWorkPlanScreens(registry);
    registerSupportBoardScreen(registry, PlazaHostedWebsites::configured(), plazaPortalsPaneBuilder());
    plazaRegisterOwnerDesk(registry);
    // The bookkeeping pages get the desk through this factory, so their desk sheet carries the
    // same Payroll pane as the desk screen registered above.
    registerBooksHomeScreen(registry, plazaOwnerDeskFactory());
    registerDocumentsScreen(registry, plazaDocumentsSheets());
}

PlazaDocumentsSheets plazaDocumentsSheets() {
    PlazaDocumentsSheets sheets;
    // The proposal builder makes the worksheets; the documents screens need only its id.
    sheets.worksheet = [](QWidget* parent, PlazaAPI& api, std::function<void()> signedOut,
                          std::function<void(const QString&)> created, std::function<void()> cancelled) -> QDialog* {
        // The callbacks change order here: signedOut arrives first but the builder takes it last,
        // after created and cancelled.
        return new NativeProposalBuilderView(api, std::nullopt, std::move(created), std::move(cancelled),
                                             std::move(signedOut), parent);
    };
    // The Books invoice sheet; it never closes itself, so each callback dismisses it first.
    sheets.invoice = [](QWidget* parent, PlazaAPI& api, std::function<void()> signedOut,
                        std::function<void(const QString&)> created, std::function<void()> cancelled) -> QDialog* {
        // The callbacks are made before the sheet exists, so they share this slot, which is filled
        // right after construction. The QPointer inside turns null when the sheet is deleted, and
        // the callbacks then skip dismiss() but still report to the caller.
        auto sheet = std::make_shared<QPointer<NativeInvoiceSheet>>();
        auto* made = new NativeInvoiceSheet(
            api,
            [sheet, created = std::move(created)](QString id) {
                if (*sheet) (*sheet)->dismiss();
                created(id);
            },
            [sheet, cancelled = std::move(cancelled)] {
                if (*sheet) (*sheet)->dismiss();
                cancelled();
            },
            std::move(signedOut), nullptr, parent);
        *sheet = made;
        return made;
    };
    return sheets;
}

// What the Settings window is given: the session, the navigation and the sign-out.
struct PlazaApplication::Settings {
    // Holds references to the API client, the navigation and the delegate, so it must not be used
    // after they are gone.
    Settings(PlazaAPI& api, PlazaNavigation& nav, PlazaAppDelegate& app)
        : sessions(api),
          navigation(nav, [navPtr = &nav, appPtr = &app](const QString& screen, const std::optional<QString>& section) {
              // An unknown screen name changes no page, but the window is still brought forward
              // below.
              if (const auto s = PlazaScreens::fromRawValue(screen)) navPtr->open(PlazaDestination(*s, section));
              if (QWidget* w = appPtr->window()) {
                  w->show();
                  w->raise();
                  w->activateWindow();
              }
          }) {}

    PlazaApiSessionSource sessions;
    PlazaSettingsNavigationFor<PlazaNavigation> navigation;
    // This and signedOut stay empty until the shell root exists, since the root makes both; the
    // constructor fills them at its end.
    std::function<QCoro::Task<std::optional<QString>>()> signOut;
    std::function<void()> signedOut;
};

// The desktop seams of the shipped client (tests give fakes through the options).
struct PlazaApplication::Seams {
    PlazaQtFileDialogs files;
    PlazaSystemClipboard clipboard;
    PlazaSystemClock clock;
};

namespace {
// The text is taken by value so that the coroutine keeps its own copy while it waits for the
// search. The API client is only referenced and has to outlive the task.
QCoro::Task<PlazaPaletteResults> searchPeopleFor(PlazaAPI& api, QString text) {
    const PlazaPeopleSearch found = co_await peopleSearch(api, std::move(text));
    auto convert = [](const QList<PlazaPersonMatch>& matches) {
        QList<PlazaPaletteMatch> out;
        for (const PlazaPersonMatch& m : matches) out.push_back({m.name, m.detail(), m.reach(), m.item_id});
        return out;
    };
    co_return PlazaPaletteResults{convert(found.clients), convert(found.prospects)};
}
}  // namespace

PlazaApplication::PlazaApplication(QObject* parent) : PlazaApplication(Options{}, parent) {}

PlazaApplication::PlazaApplication(Options options, QObject* parent) : QObject(parent) {
    // The settings file holds the user's own notes (thought board, time clock): never readable
    // by other users of the computer.
    plazaKeepSettingsPrivate();
    // Both guards attach to the application object, which must already exist: instance() is null
    // before that.
    plaza::ui::installWheelGuard(QCoreApplication::instance());
    plaza::ui::installPressGuard(QCoreApplication::instance());
    m_seams = std::make_unique<Seams>();
    m_delegate = std::make_unique<PlazaAppDelegate>(std::move(options.services), options.instance);
    PlazaAPI& api = m_delegate->api();
    PlazaNavigation& navigation = m_delegate->navigation();
    PlazaAppDelegate* delegate = m_delegate.get();

    // The window is looked up each time the function is called, not captured once here.
    m_auth = std::make_unique<NativeAuth>(api, m_delegate->urls(), [delegate]() -> QWidget* { return delegate->window(); });
    NativeAuth* auth = m_auth.get();
    auth->setPromptFactory(PlazaWaitingPrompt::factory());
    // The address is passed on fully encoded so that its escapes survive: "a%20b" stays as it is,
    // where the default form would give "a b".
    connect(delegate, &PlazaAppDelegate::addressReceived, auth,
            [auth](const QUrl& address) { auth->handleCallback(address.toString(QUrl::FullyEncoded)); });

    // The screens register on the registry's first use (the workspace's first page), not
    // while the sign-in card opens: their code is not read from disk before it is needed.
    m_screens = PlazaScreenRegistry::standard();
    m_screens.addLater(plazaRegisterShellScreens);
    m_screens.addLater(options.registerScreens ? std::move(options.registerScreens) : plazaRegisterScreens);

    m_settings = std::make_unique<Settings>(api, navigation, *delegate);
    Settings* settings = m_settings.get();

    PlazaShellRoot::Hooks hooks;
    hooks.browserSignIn = [auth]() { return auth->signIn(); };
    PlazaAPI* apiPtr = &api;
    hooks.parts.searchPeople = [apiPtr](QString text) { return searchPeopleFor(*apiPtr, std::move(text)); };
    // The context is put together at each opening. It reads m_root and the sign-out actions at
    // that moment, because neither is set yet when this hook is made.
    hooks.openSettings = [this, apiPtr, delegate, settings]() {
        PlazaSettingsContext context;
        context.alerts = m_root->alertPermission();
        context.sessions = &settings->sessions;
        context.navigation = &settings->navigation;
        context.saver = plazaAppearanceSaver(*apiPtr);
        context.autostart = &delegate->autostart();
        context.signOut = settings->signOut;
        context.signedOut = settings->signedOut;
        PlazaSettingsWindow::show(std::move(context));
    };
    hooks.closeSettings = [] { PlazaSettingsWindow::close(); };
    hooks.screens = m_screens;
    hooks.screenServices = options.screenServices;
    // Services given in the options win, and only the missing ones fall back to the desktop's.
    // With just a clock supplied, that clock stays and the file dialogs and clipboard come from
    // m_seams. The sign-in and URL opener below are set regardless of the options.
    if (!hooks.screenServices.files) hooks.screenServices.files = &m_seams->files;
    if (!hooks.screenServices.clipboard) hooks.screenServices.clipboard = &m_seams->clipboard;
    if (!hooks.screenServices.clock) hooks.screenServices.clock = &m_seams->clock;
    hooks.screenServices.auth = auth;
    hooks.screenServices.urlOpener = &m_delegate->urls();
    hooks.huddle = std::move(options.huddle);
    // The hooks are moved into the root, so everything in them must be set before this line.
    m_root = std::make_unique<PlazaShellRoot>(api, navigation, m_delegate->notifier(), std::move(hooks), options.loopDelay);
    settings->signOut = m_root->signOutAction();
    settings->signedOut = m_root->signedOutHandler();
}


PlazaApplication::~PlazaApplication() {
    // The Settings window was given pointers into m_settings and the delegate, so it closes while
    // both still exist.
    PlazaSettingsWindow::close();
    // The root's parts hold the navigation state and the API client: they go first.
    m_root.reset();
}

void PlazaApplication::start(const QString& launchAddress) {
    m_delegate->finishLaunching();
    // The root is attached to the delegate after launching has finished and before the opening
    // starts; the launch address follows last.
    m_root->attach(*m_delegate);
    m_root->startOpening();
    m_delegate->deliverAddressLater(launchAddress);
    // What talks to the desktop's services (the session bus, the keyring) waits until the
    // window's first frame is on the screen, so the window appears without waiting for them.
    QPointer<PlazaApplication> self(this);
    // This work runs from the event loop after start() has returned, when the application object
    // may already be gone; the guarded pointer then makes it do nothing.
    m_delegate->window()->afterFirstFrame([self] {
        if (!self) return;
        PlazaTheme::instance().watchSystemColorScheme();
        self->m_root->startServices();
    });
}

QString PlazaApplication::unansweredLaunchText() {
    return QStringLiteral("Quill Plaza is already running but did not respond. Close it and try again.");
}

void PlazaApplication::reportUnansweredLaunch() {
    // The terminal line comes first because exec() below blocks until the user closes the dialog.
    std::fprintf(stderr, "quill-plaza: %s\n", qPrintable(unansweredLaunchText()));
    PlazaDialog dialog(QStringLiteral("Quill Plaza is not responding"), unansweredLaunchText(), PlazaIcons::applicationIcon());
    dialog.setWindowTitle(QStringLiteral("Quill Plaza"));
    // Capturing the local dialog by reference holds because the button can only be pressed while
    // exec() is running, before the dialog leaves scope.
    dialog.addButton(QStringLiteral("OK"), true, [&dialog] { dialog.accept(); });
    // The process's last word before it ends: no window of the client exists to go away meanwhile.
    dialog.exec();
}
