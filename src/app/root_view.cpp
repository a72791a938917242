/*
 * Shows one of three faces in the window (opening, sign-in card, workspace) and wires up what
 * stands behind them. PlazaShellRoot's constructor builds the gate, the refresh loop, the accent
 * sync and the workspace model, and joins them through functions and signals. createView()
 * supplies builders for the parts the caller left out; PlazaRootView runs the workspace builder
 * when the gate reports that face. startOpening() sets the colours and the first face, then
 * startServices() begins the clean-up and the restore. Later the API client's session changes
 * update accent, background, header, sidebar and menus, while the gate's signed-in changes drive
 * the loop.
 */
#include "app/root_view.h"

#include "api/rooms.h"

#include "design/components.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The opening face: a loading state on the background colour.
class OpeningFace : public QWidget {
public:
    explicit OpeningFace(QWidget* parent) : QWidget(parent) {
        // It paints all of itself: the window's background is not painted under it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new PlazaLoadingState(QStringLiteral("Opening Quill Plaza…"), this));
        // The colour is looked up at paint time, so a repaint is all a theme change needs.
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), PlazaTokens::background.current());
    }
};

// The card itself: a 400-point column on the card colour with its ring and shadow.
class CardSurface : public QWidget {
public:
    explicit CardSurface(QWidget* parent) : QWidget(parent) {
        setFixedWidth(400 + 2 * 24);  // room for the shadow around the card
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    // The surface is larger than the card it draws. The side margin of 24 becomes 14 above and 34
    // below because the shadow drops 10: a surface of 448 x 300 holds a card of 400 x 252 at (24,
    // 14).
    QRectF cardRect() const { return QRectF(rect()).adjusted(24, 14, -24, -34); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = cardRect();
        // The shadow goes first, so the opaque card covers the part of it that lies underneath.
        plaza::ui::paintShadowUnderOpaqueBox(&p, r, 18, PlazaTokens::shadowPopover.current(), 16, 10);
        plaza::ui::paintRoundedBox(&p, r, 18, PlazaTokens::card.current(), PlazaTokens::cardRing.current(), 1);
    }
};

}  // namespace

QString PlazaSignInCard::artworkPath() {
    // In order of preference: beside the executable, in the share directory next to it, then in
    // the data directories of the user and the system. locate() gives an empty string when it
    // finds nothing, which the loop skips.
    const QStringList candidates{
        QCoreApplication::applicationDirPath() + QStringLiteral("/PlazaSky.webp"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quill-plaza/PlazaSky.webp"),
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("quill-plaza/PlazaSky.webp")),
    };
    for (const QString& c : candidates)
        if (!c.isEmpty() && QFileInfo::exists(c)) return c;
    return {};
}

PlazaSignInCard::PlazaSignInCard(QWidget* parent) : QWidget(parent) {
    const QString art = artworkPath();
    if (!art.isEmpty()) {
        QImageReader reader(art);
        // Decoded once, when the card is made. A file that is missing or cannot be read leaves
        // m_artwork null, and paintEvent() then fills with the background colour.
        const QImage image = reader.read();
        if (!image.isNull()) m_artwork = QPixmap::fromImage(image);
    }

    // The card in the middle of the window at every size, 48 points from its edges at least
    // (the surface's margins hold the shadow, which falls 10 points down).
    auto* row = new QHBoxLayout(this);
    // The surface's own margins make up the rest of the 48: 24 + 24 at the sides, 34 + 14 above,
    // 14 + 34 below. Changing the margins in cardRect() means changing these and the column's
    // below too.
    row->setContentsMargins(48 - 24, 48 - 14, 48 - 24, 48 - 34);
    row->addStretch(1);
    auto* surface = new CardSurface(this);
    m_card = surface;
    row->addWidget(surface, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto* col = new QVBoxLayout(surface);
    // Shadow margin plus 32 of padding inside the card, which leaves 400 - 64 = 336 points for the
    // text.
    col->setContentsMargins(24 + 32, 14 + 32, 24 + 32, 34 + 32);
    col->setSpacing(12);

    auto* eyebrow = new PlazaLabel(QStringLiteral("QUILL PLAZA"), PlazaTokens::Typeface::system(12, QFont::DemiBold),
                                   PlazaTokens::primary, surface);
    eyebrow->setTracking(0.6);
    col->addWidget(eyebrow);
    auto* title = new PlazaLabel(QStringLiteral("Welcome to your plaza."), PlazaTokens::Typeface::pageTitle(),
                                 PlazaTokens::foreground, surface);
    title->setHeading(true);
    col->addWidget(title);
    auto* body = new PlazaLabel(
        QStringLiteral("Sign in with your Halvorn Google account to open your team workspace."),
        PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, surface);
    body->setWordWrap(true);
    col->addWidget(body);
    m_banner = new PlazaBanner(PlazaTone::destructive, QString(), QString(), QString(), {}, QString(), surface);
    // Banner and retry button start hidden; setState() shows them together once there is an error.
    m_banner->setVisible(false);
    col->addWidget(m_banner);
    col->addSpacing(4);
    m_signIn = new PlazaButton(QStringLiteral("Sign in with Google"),
                               PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::large}, surface);
    col->addWidget(m_signIn, 0, Qt::AlignLeft);
    m_retry = new PlazaButton(QStringLiteral("Retry connection"),
                              PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small}, surface);
    m_retry->setVisible(false);
    col->addWidget(m_retry, 0, Qt::AlignLeft);

    // Return presses the focused button, as Space does: a button outside a dialog takes only
    // Space unless it says otherwise. Sign-in is the card's default.
    m_signIn->setAutoDefault(true);
    m_signIn->setDefault(true);
    m_retry->setAutoDefault(true);
    // The card only passes the clicks on; PlazaRootView::card() connects them to the gate.
    connect(m_signIn, &QPushButton::clicked, this, &PlazaSignInCard::signInRequested);
    connect(m_retry, &QPushButton::clicked, this, &PlazaSignInCard::retryRequested);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

QRectF PlazaSignInCard::cardRect() const {
    // The cast holds because m_card is the CardSurface made in the constructor. Its rectangle is
    // in the surface's coordinates and is moved into this widget's here.
    const QRectF r = static_cast<CardSurface*>(m_card)->cardRect();
    return r.translated(m_card->mapTo(this, QPoint(0, 0)));
}

// Error and progress are independent: a retry under way with an old error keeps the banner and
// both buttons in view, but disables the buttons so that no second attempt starts from here.
void PlazaSignInCard::setState(const QString& error, bool signingIn) {
    m_banner->setMessage(error);
    m_banner->setVisible(!error.isEmpty());
    m_retry->setVisible(!error.isEmpty());
    m_retry->setEnabled(!signingIn);
    m_signIn->setText(signingIn ? QStringLiteral("Signing in…") : QStringLiteral("Sign in with Google"));
    // Set along with the text, so a screen reader hears the progress wording too.
    m_signIn->setAccessibleName(m_signIn->text());
    m_signIn->setEnabled(!signingIn);
}

void PlazaSignInCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_artwork.isNull()) {
        p.fillRect(rect(), PlazaTokens::background.current());
        return;
    }
    // Scaled to fill, centred, clipped to the window.
    const QSize scaled = m_artwork.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The larger side overhangs equally at both ends. Artwork of 1600 x 900 in a window of 1000 x
    // 800 scales to 1422 x 800 and starts at x = (1000 - 1422) / 2 = -211.
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, m_artwork);
}

PlazaRootView::PlazaRootView(PlazaSignInGate* gate, std::function<QWidget*(QWidget*)> workspace, QWidget* parent)
    : QWidget(parent), m_gate(gate), m_makeWorkspace(std::move(workspace)) {
    // No minimum of its own: the window's minimum (1000 x 600) holds the menu bar too, and a
    // view that asked for all of it would be cut off at the bottom.
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // Only this face is made up front; the card and the workspace wait until the gate asks for
    // them.
    m_opening = new OpeningFace(this);
    m_stack->addWidget(m_opening);
    connect(gate, &PlazaSignInGate::changed, this, &PlazaRootView::showFace);
    // The signal reports later changes only, so the gate's present face is taken up by hand.
    showFace();
}

// Makes the card on first use and keeps it for later sign-outs, unlike the workspace.
PlazaSignInCard* PlazaRootView::card() {
    if (m_card) return m_card;
    m_card = new PlazaSignInCard(this);
    m_stack->addWidget(m_card);
    if (m_gate) {
        connect(m_card, &PlazaSignInCard::signInRequested, m_gate, &PlazaSignInGate::startSignIn);
        connect(m_card, &PlazaSignInCard::retryRequested, m_gate, &PlazaSignInGate::startRestore);
        // Changes the gate reported before the card existed did not reach it, so it catches up
        // here.
        m_card->setState(m_gate->error(), m_gate->signingIn());
    }
    return m_card;
}

// Brings the view in line with the gate. It can run any number of times for the same face: an
// existing workspace stays, and the card just takes the current error and progress.
void PlazaRootView::showFace() {
    if (!m_gate) return;
    if (m_card) m_card->setState(m_gate->error(), m_gate->signingIn());
    const PlazaSignInGate::Face face = m_gate->face();
    if (face != PlazaSignInGate::Face::workspace && m_workspace) {
        // Leaving the workspace drops it; the next sign-in builds a fresh one.
        m_stack->removeWidget(m_workspace);
        // The sign-out may have started from the account menu inside this very workspace, so it is
        // deleted later, once the code running in its widgets has returned.
        m_workspace->deleteLater();
        m_workspace = nullptr;
    }
    switch (face) {
    case PlazaSignInGate::Face::opening: m_stack->setCurrentWidget(m_opening); break;
    case PlazaSignInGate::Face::signIn: {
        m_stack->setCurrentWidget(card());
        // The keyboard is on the card's way in, so Return signs in (also once a sign-in that
        // held the button busy has ended), unless the user is already on the card.
        PlazaButton* signIn = m_card->signInButton();
        // This is the window's own focus widget, which is remembered while the window is inactive,
        // so the check also works when the user is in the browser.
        const QWidget* focus = window()->focusWidget();
        if (signIn->isEnabled() && (!focus || !m_card->isAncestorOf(focus))) signIn->setFocus(Qt::OtherFocusReason);
        break;
    }
    case PlazaSignInGate::Face::workspace:
        // A change while the workspace is already showing must not build another, or the user
        // would lose the state of the open screens.
        if (!m_workspace) {
            m_workspace = m_makeWorkspace ? m_makeWorkspace(this) : new QWidget(this);
            m_stack->addWidget(m_workspace);
        }
        m_stack->setCurrentWidget(m_workspace);
        break;
    }
    m_face = face;
}

// ---- shell root ---------------------------------------------------------------------------

#include "api/appearance.h"
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "screenkit/access.h"
#include "app/app_delegate.h"
#include "app/header_bar.h"
#include "app/record_sheet.h"
#include "app/router.h"
#include "app/screen_builders.h"
#include "app/section_column.h"
#include "app/sidebar.h"
#include "screenkit/navigation.h"
#include "screenkit/shell_tables.h"
#include "records/appearance_values.h"
#include "design/theme.h"
#include "huddle/native_huddle.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>


PlazaShellRoot::PlazaShellRoot(PlazaAPI& api, PlazaNavigation& navigation, PlazaNotifier& notifier, Hooks hooks,
                               PlazaDelay* loopDelay, QObject* parent)
    : QObject(parent), m_api(api), m_navigation(navigation), m_notifier(notifier), m_hooks(std::move(hooks)) {
    // The engine comes first because the loop and the workspace model below capture it. A hook
    // that returns null gets the built-in engine as well.
    m_huddle = m_hooks.huddle ? m_hooks.huddle(this) : nullptr;
    if (!m_huddle) m_huddle = new NativeHuddle(api, this);
    // The functions below can be suspended while the client or the navigation goes away. They hold
    // guards for this reason and test them again after an await.
    QPointer<PlazaAPI> apiGuard(&api);
    QPointer<PlazaNavigation> navGuard(&navigation);

    PlazaSignInGate::Services gs;
    // Gives the saved token as bytes, or none. A store that is loaded and has a token is not read
    // again.
    gs.storedToken = [apiGuard]() -> QCoro::Task<std::optional<QByteArray>> {
        if (!apiGuard) co_return std::nullopt;
        NativeSessionStore& store = apiGuard->sessionStore();
        // Read again while it gave nothing: a keyring locked at start may be unlocked now.
        if (!store.isLoaded() || !store.token()) co_await store.load();
        if (!apiGuard) co_return std::nullopt;
        const std::optional<QString> token = apiGuard->sessionStore().token();
        if (!token) co_return std::nullopt;
        co_return token->toUtf8();
    };
    // Answers only when a token turns up that the store did not hold before: with one already in
    // memory it gives none without reading.
    gs.newlyStoredToken = [apiGuard]() -> QCoro::Task<std::optional<QByteArray>> {
        if (!apiGuard || apiGuard->sessionStore().token()) co_return std::nullopt;
        co_await apiGuard->sessionStore().load();
        if (!apiGuard) co_return std::nullopt;
        const std::optional<QString> token = apiGuard->sessionStore().token();
        if (!token) co_return std::nullopt;
        co_return token->toUtf8();
    };
    // This one and the other functions that take a plain reference need the API client to outlive
    // the gate and the loop.
    gs.refreshSession = [&api]() { return api.refreshSession(); };
    gs.browserSignIn = m_hooks.browserSignIn ? m_hooks.browserSignIn : []() -> QCoro::Task<QString> {
        throw NativeAuthError::failed(QStringLiteral("Could not start sign-in."));
        // Not reached, but it makes the lambda a coroutine. Without it the exception would leave
        // at the call itself instead of at the gate's co_await.
        co_return QString();
    };
    gs.logout = [&api]() { return api.logout(); };
    gs.signOutLocally = [apiGuard] {
        if (apiGuard) apiGuard->signOutLocally();
    };
    // Home depends on what the account may open, so it is worked out from the session handed in.
    gs.openHome = [navGuard](const PlazaSession& session) {
        if (navGuard) navGuard->open(PlazaShell::home(PlazaAccess::fromSession(session)));
    };
    gs.resetNavigation = [navGuard] {
        if (navGuard) navGuard->signedOut();
    };
    gs.closeSettings = m_hooks.closeSettings;
    m_gate = new PlazaSignInGate(std::move(gs), this);

    PlazaRefreshLoop::Services ls;
    // Cuts each room down to the three fields the loop compares. A failed request passes through
    // to refreshUnread(), which sorts sign-outs from errors worth another try.
    ls.rooms = [&api]() -> QCoro::Task<QList<PlazaRoomUnread>> {
        const QList<PlazaRoom> list = co_await rooms(api);
        QList<PlazaRoomUnread> out;
        out.reserve(list.size());
        for (const PlazaRoom& room : list) out.push_back(PlazaRoomUnread{room.id, room.name, room.unread});
        co_return out;
    };
    ls.refreshSession = [&api]() { return api.refreshSession(); };
    QPointer<PlazaHuddleEngine> huddle = m_huddle;
    ls.refreshHuddles = [huddle]() -> QCoro::Task<void> {
        if (huddle) co_await huddle->refreshVisible();
    };
    ls.leaveHuddle = [huddle]() -> QCoro::Task<void> {
        if (huddle) co_await huddle->leave();
    };
    // The loop, the screens and the record sheet share the gate's handler unless the caller's
    // parts bring another, so a refused session ends in one place whoever notices it. The gate
    // must therefore exist before the loop.
    ls.signedOut = m_gate->signedOutHandler();
    QPointer<PlazaSignInGate> gate = m_gate;
    ls.accessWithdrawn = [gate]() -> QCoro::Task<void> {
        if (gate) co_await gate->endForWithdrawnAccess();
    };
    ls.applicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    // A null loopDelay makes the loop create its own real timer.
    m_loop = new PlazaRefreshLoop(std::move(ls), notifier, api.badge(), loopDelay, this);

    PlazaAccentSync::Services as;
    // The raw text may be empty or unknown; PlazaAccentSync::localAccent() replaces such a value
    // with the first known accent.
    as.localAccent = [] { return QSettings().value(QString::fromLatin1(PlazaAppearance::kAccentKey)).toString(); };
    as.adoptAccent = [](const QString& raw) {
        if (const auto accent = plaza::appearance::accent(raw)) PlazaAppearance::useAccent(*accent);
    };
    // The result is the accent the account has afterwards, not the one offered. If blue is offered
    // and the account turns out to hold green, green comes back and seed() adopts it here.
    as.seedAccount = [apiGuard](QString raw) -> QCoro::Task<std::optional<QString>> {
        const std::optional<PlazaAccentColor> offered = plaza::appearance::accent(raw);
        if (!apiGuard || !offered) co_return std::nullopt;
        // Only if the account has none: the service keeps an accent already set.
        const std::optional<PlazaAccentColor> kept = co_await setAccent(*apiGuard, *offered, true);
        if (!kept) co_return std::nullopt;
        co_return plaza::appearance::rawValue(*kept);
    };
    m_accent = new PlazaAccentSync(std::move(as), this);

    PlazaWorkspaceModel::Services ws;
    ws.session = [apiGuard]() -> std::optional<PlazaSession> { return apiGuard ? apiGuard->session() : std::nullopt; };
    ws.joinHuddle = [huddle](const QString& roomID) {
        if (huddle) huddle->join(roomID, {});  // never throws; failures go to its notice
    };
    m_workspace = new PlazaWorkspaceModel(navigation, std::move(ws), this);

    // One signal drives both: the loop changes its run first, then listeners such as the
    // delegate's menus are told.
    connect(m_gate, &PlazaSignInGate::signedInChanged, this, [this](bool signedIn) {
        m_loop->setSignedIn(signedIn);
        emit workspaceOpenChanged(signedIn);
    });
    connect(&api, &PlazaAPI::sessionChanged, this, &PlazaShellRoot::followSession);
    connect(&navigation, &PlazaNavigation::backgroundChanged, this, [navGuard] {
        if (navGuard) PlazaAppearance::apply(navGuard->background());
    });
    // The flag serves as a one-time request. It is put back before the window opens, so the next
    // request counts as a change again; the reset itself ends at the first check.
    connect(&navigation, &PlazaNavigation::appearanceOpenChanged, this, [this] {
        if (!m_navigation.appearanceOpen()) return;
        m_navigation.setAppearanceOpen(false);
        if (m_hooks.openSettings) m_hooks.openSettings();
    });
    connect(m_huddle, &PlazaHuddleEngine::endedReasonChanged, this, &PlazaShellRoot::showHuddleEnded);
}

PlazaShellRoot::~PlazaShellRoot() = default;

// Runs for every session change, including the loss of the session. Without a session the
// background returns to automatic, while the accent stays as it is because
// PlazaAccentSync::follow() ignores an empty session.
void PlazaShellRoot::followSession() {
    const std::optional<PlazaSession>& session = m_api.session();
    const std::optional<PlazaBackground> background =
        session && session->background ? plaza::appearance::background(*session->background) : std::nullopt;
    // A background name this client does not know is treated like none at all.
    m_navigation.setBackground(background.value_or(PlazaBackground::automatic));
    m_accent->follow(session);
}

void PlazaShellRoot::showHuddleEnded() {
    const std::optional<QString> reason = m_huddle->endedReason();
    // The reason also changes when the alert clears it, which ends here. While one alert is up, a
    // further reason opens no second one.
    if (!reason || m_endedAlert) return;
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Zerizi Dezu ended"), reason->toHtmlEscaped(),
                                QMessageBox::Ok, m_view ? m_view->window() : nullptr);
    box->setTextFormat(Qt::PlainText);
    // Until the format is set, the box guesses whether its text is rich text, so the constructor
    // got an escaped copy. Now that the format is plain the real text replaces it; otherwise the
    // escapes would show.
    box->setText(*reason);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PlazaHuddleEngine> huddle = m_huddle;
    // OK, or dismissing the alert any other way, acknowledges it.
    connect(box, &QMessageBox::finished, this, [huddle] {
        if (huddle) huddle->setEndedReason(std::nullopt);
    });
    m_endedAlert = box;
    // open() returns at once and runs no nested event loop, so the huddle's signal is not held up
    // by the alert.
    box->open();
}

// The action may be kept by a menu that outlives the gate; it then does nothing and gives no
// message.
std::function<QCoro::Task<std::optional<QString>>()> PlazaShellRoot::signOutAction() {
    QPointer<PlazaSignInGate> gate = m_gate;
    return [gate]() -> QCoro::Task<std::optional<QString>> {
        if (!gate) co_return std::nullopt;
        co_return co_await gate->signOut();
    };
}

PlazaScreenRegistry PlazaShellRoot::screenRegistry() const {
    // Registered once, here, so the copies handed out do not each run the registrations.
    if (m_hooks.screens) {
        // Settling before the copy means the registrations are already in the copy.
        m_hooks.screens->settle();
        return *m_hooks.screens;
    }
    // Without a registry from the hooks, each call builds a new one with the standard and the
    // shell's own screens.
    PlazaScreenRegistry registry = PlazaScreenRegistry::standard();
    plazaRegisterShellScreens(registry);
    return registry;
}

// Fills only the parts the caller left empty, so a host can replace any one of them and keep the
// rest. The builders run later and may find the shell gone; they then return an empty widget or
// dialog instead of null.
PlazaRootView* PlazaShellRoot::createView(QWidget* parent) {
    PlazaWorkspaceParts parts = m_hooks.parts;
    if (!parts.signedOut) parts.signedOut = m_gate->signedOutHandler();
    QPointer<PlazaShellRoot> self(this);
    auto signedOut = parts.signedOut;
    if (!parts.header) {
        parts.header = [self](QWidget* parent) -> QWidget* {
            if (!self) return new QWidget(parent);
            auto* header = new NativePlazaHeader(self->m_navigation, parent);
            auto update = [self, header] {
                if (self) header->setAccess(PlazaAccess::fromSession(self->m_api.session()));
            };
            // Run once for the session that is already there, then on each change. The header is
            // the connection's context, so the updates end with it.
            update();
            connect(&self->m_api, &PlazaAPI::sessionChanged, header, update);
            // The create menu is the one entry point of the new-conversation sheet.
            QPointer<PlazaWorkspaceModel> model = self->m_workspace;
            connect(header, &NativePlazaHeader::createRequested, header, [model](const QString& kind) {
                if (model) model->create(kind);
            });
            return header;
        };
    }
    if (!parts.sectionColumn) {
        parts.sectionColumn = [self](const PlazaNavItem& item, QWidget* parent) -> QWidget* {
            if (!self) return new QWidget(parent);
            return new NativeSectionColumn(self->m_api, item, self->m_navigation, parent);
        };
    }
    // A caller that supplies its own single-screen builder gets no host either, since the two do
    // the same job.
    if (!parts.screenHost && !parts.screen) {
        parts.screenHost = [self, signedOut](QWidget* parent) -> QWidget* {
            if (!self) return new QWidget(parent);
            // A copy of the caller's services, in which the client, the sign-out handler and the
            // huddle engine are then replaced by the shell's own.
            PlazaScreenServices services = self->m_hooks.screenServices;
            services.api = &self->m_api;
            services.signedOut = signedOut;
            services.huddle = self->m_huddle;
            PlazaScreenRegistry registry = self->screenRegistry();
            auto* host = new NativePlazaScreen(std::move(services), self->m_navigation, std::move(registry), parent);
            // The router builds only what the account may open; the workspace shows its
            // no-access page for the rest.
            PlazaAPI* api = &self->m_api;
            // The session is read at each question rather than captured, so access that is
            // withdrawn counts from the next check on.
            host->setGate([api](const PlazaDestination& destination) {
                return PlazaShell::canOpen(destination, PlazaAccess::fromSession(api->session()));
            });
            connect(api, &PlazaAPI::sessionChanged, host, &PlazaScreenHost::refresh);
            return host;
        };
    }
    if (!parts.recordSheet) {
        // Pages come from the registry as it stands when a record is opened; a page nobody
        // registered becomes the sheet's placeholder.
        parts.recordSheet = [self, signedOut](const PlazaOpenRecord& record, QWidget* parent) -> QDialog* {
            if (!self) return new QDialog(parent);
            const PlazaScreenRegistry registry = self->screenRegistry();
            NativeRecordSheet::Pages pages{registry.profilePage(), registry.clientRecordPage(),
                                           self->m_hooks.screenServices.files, self->m_hooks.screenServices.clipboard};
            return new NativeRecordSheet(self->m_api, record, self->m_navigation, signedOut, std::move(pages), parent);
        };
    }
    if (!parts.sidebar) {
        parts.sidebar = [self](QWidget* parent) -> QWidget* {
            if (!self) return new QWidget(parent);
            PlazaAccountMenu::Services ms;
            ms.signOut = self->signOutAction();
            // The one alert status the Settings window reads too.
            ms.readAlerts = plazaReadAlerts(self->m_hooks.alerts);
            PlazaNotifier* notifier = &self->m_notifier;
            // Asks the desktop first and then tells the hook, if there is one. It waits for no
            // answer: the task is finished when it returns.
            ms.requestAlerts = [notifier, request = self->m_hooks.alerts.request]() -> QCoro::Task<void> {
                notifier->requestPermission();
                if (request) request();
                co_return;
            };
            QPointer<PlazaNavigation> nav = &self->m_navigation;
            ms.openMyAccount = [nav] {
                if (nav) nav->open(PlazaDestination(PlazaScreen::company, QStringLiteral("My account")));
            };
            // Goes by way of the navigation flag, which the constructor's handler turns into the
            // openSettings hook, so the menu and other callers share one route.
            ms.openSettings = [nav] {
                if (nav) nav->setAppearanceOpen(true);
            };
            auto* sidebar = new NativePlazaSidebar(self->m_navigation, parent);
            auto* menu = new PlazaAccountMenu(std::move(ms), sidebar);
            auto* button = new PlazaAccountMenuButton(menu);
            sidebar->setAccountMenu(button);
            // These three updates each run once below to fill the new sidebar and again on their
            // signals. With the sidebar as context the connections go when the workspace is
            // dropped.
            auto session = [self, sidebar, button] {
                if (!self) return;
                const std::optional<PlazaSession> s = self->m_api.session();
                sidebar->setGroups(PlazaShell::navGroups(PlazaAccess::fromSession(s)));
                button->setSession(s);
            };
            auto unread = [self, sidebar] {
                if (self) sidebar->setUnread(self->m_loop->unreadTotal());
            };
            auto collapsed = [self, button] {
                if (self) button->setCollapsed(self->m_navigation.sidebarRail());
            };
            session();
            unread();
            collapsed();
            connect(&self->m_api, &PlazaAPI::sessionChanged, sidebar, session);
            connect(self->m_loop, &PlazaRefreshLoop::unreadChanged, sidebar, unread);
            connect(&self->m_navigation, &PlazaNavigation::sidebarRailChanged, sidebar, collapsed);
            return sidebar;
        };
    }
    // The places other libraries fill through the screen registry, read when the workspace
    // is made (the registry's screens register on first use, after the sign-in card).
    PlazaAPI* api = &m_api;
    PlazaNavigation* navigation = &m_navigation;
    PlazaHuddleEngine* huddle = m_huddle;
    PlazaClipboard* clipboard = m_hooks.screenServices.clipboard;
    // Builds the request that every registered place receives; only the parent differs from one to
    // the next.
    auto place = [api, navigation, huddle, signedOut, clipboard](QWidget* parent) {
        return PlazaPlaceRequest{*api, *navigation, signedOut, huddle, parent, clipboard};
    };
    parts.huddle = m_huddle;
    QPointer<PlazaWorkspaceModel> model = m_workspace;
    // PlazaRootView calls this once for each workspace it makes. It works on a copy of the parts,
    // so the registry is asked afresh after every sign-in and nothing filled in for one workspace
    // carries over.
    auto makeWorkspace = [self, model, parts, place](QWidget* parent) -> QWidget* {
        if (!model || !self) return new QWidget(parent);
        PlazaWorkspaceParts filled = parts;
        const PlazaScreenRegistry registry = self->screenRegistry();
        // The caller's part wins over the registered one, and with neither the part stays empty.
        // The builder is copied into the function because the local registry is gone by the time
        // the sheet opens.
        if (!filled.newConversationSheet && registry.newConversationSheet()) {
            filled.newConversationSheet = [build = registry.newConversationSheet(), place](
                                              PlazaNewConversationKind kind, std::function<void()> close, QWidget* parent) {
                return build(kind, std::move(close), place(parent));
            };
        }
        if (!filled.huddleBar && registry.huddleBar())
            filled.huddleBar = [build = registry.huddleBar(), place](QWidget* parent) { return build(place(parent)); };
        if (!filled.huddleInvitation && registry.huddleInvitation())
            filled.huddleInvitation = [build = registry.huddleInvitation(), place](QWidget* parent) {
                return build(place(parent));
            };
        if (!filled.quillPanel && registry.quillPanel())
            filled.quillPanel = [build = registry.quillPanel(), place](QWidget* parent) { return build(place(parent)); };
        return new PlazaWorkspace(model, filled, parent);
    };
    m_view = new PlazaRootView(m_gate, makeWorkspace, parent);
    return m_view;
}

// The two halves are also callable on their own, but in this order: the colours and the opening
// face must be in place before the restore can change the face.
void PlazaShellRoot::start() {
    startOpening();
    startServices();
}

void PlazaShellRoot::startOpening() {
    // This computer's accent first; the account's, when a session comes, wins over it.
    PlazaAppearance::useAccent(PlazaAppearance::storedAccent(), false);
    PlazaAppearance::apply(m_navigation.background());
    // Called directly because a session the client already holds need not send another change
    // signal.
    followSession();
    m_gate->showOpening();
}

void PlazaShellRoot::startServices() {
    // It must be the loop's first call: that one runs even though the value is already false,
    // clearing the badge and leaving any huddle. If the restore succeeds, the gate's signal then
    // starts the rounds.
    m_loop->setSignedIn(false);  // the launch clean-up
    m_gate->startRestore();
}

// The client can hold a session while the gate is not signed in; the menus must not open up for
// it, so it counts as none.
std::optional<PlazaSession> PlazaShellRoot::workspaceSession() const {
    return m_gate->signedIn() ? m_api.session() : std::nullopt;
}

// Turns a session into the plain data the menus are built from. Without one, everything but
// signedIn = false stays at its default. Links go two levels deep: an item with three children
// becomes one link holding three.
PlazaMenuInput PlazaShellRoot::menuInput(const std::optional<PlazaSession>& session) {
    PlazaMenuInput input;
    input.signedIn = session.has_value();
    if (!session) return input;
    const PlazaAccess access = PlazaAccess::fromSession(session);
    input.hasHome = access.has("Home");
    // Set whether or not the account has Home; hasHome is what tells the two cases apart.
    input.homeDestination = QVariant::fromValue(PlazaDestination(PlazaScreen::agent));
    for (const PlazaNavGroup& group : PlazaShell::navGroups(access)) {
        PlazaMenuGroup g;
        g.label = group.label;
        for (const PlazaNavItem& item : group.items) {
            PlazaMenuLink link{item.key, item.label, QVariant::fromValue(item.destination), {}};
            for (const PlazaNavChild& child : item.children())
                link.children.append(PlazaMenuLink{child.key, child.label, QVariant::fromValue(child.destination), {}});
            g.items.append(link);
        }
        input.groups.append(g);
    }
    for (const PlazaNavItem& item : PlazaShell::communications(access))
        input.communications.append(PlazaMenuLink{item.key, item.label, QVariant::fromValue(item.destination), {}});
    return input;
}

void PlazaShellRoot::attach(PlazaAppDelegate& delegate) {
    // A view made earlier with createView() is used as it is, so a host can choose the parent
    // first.
    if (!m_view) createView();
    delegate.setRootView(m_view);
    QPointer<PlazaShellRoot> self(this);
    delegate.setSessionSource([self]() -> std::optional<PlazaSession> {
        return self ? self->workspaceSession() : std::nullopt;
    });
    delegate.setMenuInputBuilder(&PlazaShellRoot::menuInput);
    QPointer<PlazaAppDelegate> app(&delegate);
    // Reads the session when it runs instead of taking it from the signal, so both connections
    // below deliver the same answer.
    auto publish = [self, app] {
        if (self && app) app->sessionPublished(self->workspaceSession());
    };
    connect(&m_api, &PlazaAPI::sessionChanged, &delegate, publish);
    // Needed beside the session signal: the gate can open or close the workspace while the
    // client's session stays the same, and that changes workspaceSession() too.
    connect(this, &PlazaShellRoot::workspaceOpenChanged, &delegate, publish);
    // Brings the delegate up to date with whatever happened before it was attached.
    publish();

    // The delegate connects its commands to its own navigation state already
    // (PlazaAppDelegate::connectNavigation). Connecting them to that same state again would run
    // every command twice (a toggle flips back, an open counts two), so only a root built
    // over another navigation state (a test harness) connects them here.
    PlazaNavigation* nav = &m_navigation;
    if (nav != &delegate.navigation()) {
        connect(&delegate, &PlazaAppDelegate::searchRequested, nav, [nav] { nav->setSearchOpen(true); });
        connect(&delegate, &PlazaAppDelegate::settingsRequested, nav, [nav] { nav->setAppearanceOpen(true); });
        connect(&delegate, &PlazaAppDelegate::quillPanelToggleRequested, nav,
                [nav] { nav->setQuillPanelOpen(!nav->quillPanelOpen()); });
        connect(&delegate, &PlazaAppDelegate::sidebarToggleRequested, nav, [nav] { nav->toggleSidebar(); });
        connect(&delegate, &PlazaAppDelegate::destinationRequested, nav, [nav](const QVariant& d) {
            // Menu links carry their destination in a QVariant; one that holds something else is
            // ignored.
            if (d.canConvert<PlazaDestination>()) nav->open(d.value<PlazaDestination>());
        });
        connect(&delegate, &PlazaAppDelegate::screenshotStartRequested, nav,
                [nav](const QString& screen, const QString& section) {
                    // An unknown screen name opens nothing. An empty section is passed on as none,
                    // which is not the same as a section with an empty name.
                    if (const auto s = PlazaScreens::fromRawValue(screen))
                        nav->open(PlazaDestination(*s, section.isEmpty() ? std::nullopt : std::optional<QString>(section)));
                });
    }
    // Ctrl+K reaches the palette from anywhere in the window, text fields included.
    if (delegate.window()) {
        // Made only when the window already exists, so the delegate has to have built it before
        // attach() is called.
        new PlazaPaletteShortcut(delegate.window(), [self, app] {
            if (app) app->openSearch();
        }, this);
    }
}
