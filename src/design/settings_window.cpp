/*
 * Assembles the Settings window: a sidebar of panes on the left and a scroll area on the right
 * that holds one pane at a time. A click or an arrow key goes through selectPane to showPane,
 * which builds the pane anew from the shared context and deletes the previous page. Switches write
 * to the navigation object and follow its change signals, so they stay in step with changes made
 * elsewhere. Both sign-out buttons lead to runSignOut, whose progress is kept in the view because
 * panes do not outlive a switch. The window itself is tracked by one guarded pointer, so there is
 * at most one at a time.
 */
#include "design/settings_window.h"

#include "design/badges.h"
#include "design/buttons.h"
#include "design/cards.h"
#include "design/icons.h"
#include "platform/platform.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QScrollArea>
#include <QStandardPaths>

using Style = PlazaButtonStyle;
namespace appearance = plaza::appearance;

namespace {

PlazaButton* paneButton(const QString& title, QWidget* parent) {
    return new PlazaButton(title, Style{Style::Variant::secondary, Style::Size::small}, parent);
}

// Opens a standard folder; nothing when the system has none.
void openFolder(QStandardPaths::StandardLocation location, const std::function<bool(const QUrl&)>& openUrl) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) return;
    const QUrl url = QUrl::fromLocalFile(path);
    // A given opener replaces the desktop's own handler; either way the result is ignored and a
    // failure to open is not reported.
    if (openUrl)
        openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

QWidget* shortcutText(const QString& keys, QWidget* parent) {
    auto* label = new PlazaLabel(keys, PlazaTokens::Typeface::mono(), PlazaTokens::mutedForeground, parent);
    label->setWordWrap(false);
    return label;
}

}  // namespace

// ---- PlazaQuillPane ------------------------------------------------------------------

PlazaQuillPane::PlazaQuillPane(PlazaSettingsNavigation& navigation, PlazaAlertPermission alerts, QWidget* parent)
    : QWidget(parent), m_permission(std::move(alerts)) {
    QVBoxLayout* column = plazaPaneLayout(this, QStringLiteral("Quill"), QStringLiteral("How Quill shows up while you work."));

    auto* panel = new PlazaSettingsSection(QStringLiteral("Panel"), {}, this);
    // Made without a parent: the settings row below adopts it as its trailing control.
    m_panel = new PlazaSwitch(QStringLiteral("Talk to Quill panel"));
    // Set before the signal is connected, so showing the initial state does not write it back to
    // the navigation.
    m_panel->setChecked(navigation.quillPanelOpen());
    // The handlers may run after the navigation is gone; the guarded pointer is null then and they
    // do nothing.
    QPointer<PlazaSettingsNavigation> nav(&navigation);
    // Comparing first stops an echo. When the panel is opened elsewhere, the change signal sets
    // the switch, the switch emits toggled, and the state already matches, so nothing is written.
    // After a flip by the user, the returning signal sets the value the switch already has, which
    // emits nothing.
    connect(m_panel, &QAbstractButton::toggled, this, [nav](bool on) {
        if (nav && nav->quillPanelOpen() != on) nav->setQuillPanelOpen(on);
    });
    connect(&navigation, &PlazaSettingsNavigation::quillPanelOpenChanged, m_panel, [this, nav] {
        if (nav) m_panel->setChecked(nav->quillPanelOpen());
    });
    panel->addContent(new PlazaSettingsRow(QStringLiteral("Talk to Quill panel"),
                                           QStringLiteral("Keep the Quill panel open beside your work (Ctrl+J)."), m_panel, panel));
    column->addWidget(panel);

    m_alertsSection = new PlazaSettingsSection(QStringLiteral("Alerts"), {}, this);
    // The row starts without a trailing control because showAlerts chooses one for the status and
    // replaces it on each later call.
    m_alertsRow = new PlazaSettingsRow(QStringLiteral("Alerts are off"),
                                       QStringLiteral("Quill lets you know about money events, approvals and replies."), nullptr,
                                       m_alertsSection);
    m_alertsSection->addContent(m_alertsRow);
    column->addWidget(m_alertsSection);
    showAlerts();
    load();
}

void PlazaQuillPane::load() {
    // Without a status function the answer counts as not determined, which makes showAlerts offer
    // the "Turn on" button.
    m_alerts = m_permission.status ? m_permission.status() : PlazaAlertStatus::notDetermined;
    showAlerts();
}

// Turns m_alerts into title, footer and trailing control. Authorized and provisional read as on
// with a bell. Denied reads as off with a crossed bell and the footer on system settings, not
// determined as off with a button, and ephemeral as off with a crossed bell and no footer.
void PlazaQuillPane::showAlerts() {
    const bool on = m_alerts == PlazaAlertStatus::authorized || m_alerts == PlazaAlertStatus::provisional;
    m_alertsRow->setTitle(on ? QStringLiteral("Alerts are on") : QStringLiteral("Alerts are off"));
    m_alertsSection->setFooter(m_alerts == PlazaAlertStatus::denied
                                   ? QStringLiteral("Alerts are blocked for Quill Plaza. Allow them in system settings › Notifications.")
                                   : QString());
    QWidget* trailing = nullptr;
    // PlazaAlertPermission::desktop() reports only authorized or denied, so with that permission
    // this button does not appear.
    if (m_alerts == PlazaAlertStatus::notDetermined) {
        auto* turnOn = paneButton(QStringLiteral("Turn on"), nullptr);
        // The handler ends by replacing the button that was clicked: load() calls showAlerts(),
        // which calls setTrailing(). That works because setTrailing defers the deletion. The
        // status is read as soon as request() returns.
        connect(turnOn, &QAbstractButton::clicked, this, [this] {
            if (m_permission.request) m_permission.request();
            load();
        });
        trailing = turnOn;
    } else {
        auto* symbol = on ? new PlazaSymbolView(QStringLiteral("bell.fill"), 16, PlazaTokens::success)
                          : new PlazaSymbolView(QStringLiteral("bell.slash"), 16, PlazaTokens::faint);
        trailing = symbol;
    }
    // The row adopts the new control and disposes of the previous one.
    m_alertsRow->setTrailing(trailing);
}

// ---- PlazaFilesPane / PlazaPhotosPane ------------------------------------------------

PlazaFilesPane::PlazaFilesPane(PlazaSettingsNavigation& navigation, std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = plazaPaneLayout(this, QStringLiteral("Files"), QStringLiteral("Where your documents and downloads live."));
    auto* section = new PlazaSettingsSection(QStringLiteral("Documents"), {}, this);
    QPointer<PlazaSettingsNavigation> nav(&navigation);
    auto* open = paneButton(QStringLiteral("Open"), nullptr);
    // The visible text is just "Open"; the accessible name says what is opened when the button is
    // read out away from its row.
    open->setAccessibleName(QStringLiteral("Open Documents"));
    connect(open, &QAbstractButton::clicked, this, [nav] {
        if (nav) nav->openInWorkspace(QStringLiteral("documents"), std::nullopt);
    });
    section->addContent(new PlazaSettingsRow(QStringLiteral("Documents"),
                                             QStringLiteral("Worksheets, invoices, change orders and cancellations, with signatures."),
                                             open, section));
    auto* show = paneButton(QStringLiteral("Show in file manager"), nullptr);
    // The opener is copied into the handler, which runs long after the constructor's parameter is
    // gone. The folder is looked up at each click.
    connect(show, &QAbstractButton::clicked, this,
            [openUrl] { openFolder(QStandardPaths::DownloadLocation, openUrl); });
    section->addRowWithDivider(new PlazaSettingsRow(
        QStringLiteral("Downloads"), QStringLiteral("Files saved from Quill Plaza go to your Downloads folder."), show, section));
    column->addWidget(section);
}

PlazaPhotosPane::PlazaPhotosPane(PlazaSettingsNavigation& navigation, std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = plazaPaneLayout(this, QStringLiteral("Photos"),
                                          QStringLiteral("Images you make with Quill, and the pictures on this computer."));
    auto* section = new PlazaSettingsSection(QStringLiteral("Images"), {}, this);
    QPointer<PlazaSettingsNavigation> nav(&navigation);
    auto* open = paneButton(QStringLiteral("Open"), nullptr);
    open->setAccessibleName(QStringLiteral("Open Images with Quill"));
    connect(open, &QAbstractButton::clicked, this, [nav] {
        // Unlike the Documents button, this one names a section, so the workspace is asked for the
        // images part of the agent screen.
        if (nav) nav->openInWorkspace(QStringLiteral("agent"), QStringLiteral("Images"));
    });
    section->addContent(new PlazaSettingsRow(QStringLiteral("Images with Quill"),
                                             QStringLiteral("Generate any image you need from the Quill work board."), open, section));
    // There is no photo library application to hand over to; the Pictures folder is where
    // the desktop keeps photos.
    auto* pictures = paneButton(QStringLiteral("Open Pictures"), nullptr);
    connect(pictures, &QAbstractButton::clicked, this,
            [openUrl] { openFolder(QStandardPaths::PicturesLocation, openUrl); });
    section->addRowWithDivider(new PlazaSettingsRow(QStringLiteral("Pictures folder"),
                                                    QStringLiteral("The photos on this computer."), pictures, section));
    column->addWidget(section);
}

// ---- PlazaGeneralPane ----------------------------------------------------------------

PlazaGeneralPane::PlazaGeneralPane(PlazaSettingsNavigation& navigation, PlazaAutostart* autostart, QWidget* parent)
    : QWidget(parent), m_autostart(autostart), m_openAtLogin(autostart && autostart->isEnabled()) {
    QVBoxLayout* column = plazaPaneLayout(this, QStringLiteral("General"), QStringLiteral("Startup, the sidebar and shortcuts."));

    m_startup = new PlazaSettingsSection(QStringLiteral("Startup"), {}, this);
    m_login = new PlazaSwitch(QStringLiteral("Open at login"));
    // Shows the state that was read when the pane was built; later it is read again only in
    // setOpenAtLogin.
    m_login->setChecked(m_openAtLogin);
    // Without an autostart object the switch stays visible but is off and cannot be flipped.
    m_login->setEnabled(autostart != nullptr);
    // The switch shows the real state: a flip asks for the change and reads the state back.
    connect(m_login, &QAbstractButton::clicked, this, [this](bool on) { setOpenAtLogin(on); });
    m_startup->addContent(new PlazaSettingsRow(QStringLiteral("Open at login"),
                                               QStringLiteral("Start Quill Plaza when you sign in to this computer."), m_login, m_startup));
    column->addWidget(m_startup);

    auto* sidebar = new PlazaSettingsSection(QStringLiteral("Sidebar"), {}, this);
    m_sidebar = new PlazaSwitch(QStringLiteral("Show sidebar"));
    // The switch says "shown" while the navigation stores "collapsed", so the value is inverted in
    // both directions.
    m_sidebar->setChecked(!navigation.sidebarCollapsed());
    QPointer<PlazaSettingsNavigation> nav(&navigation);
    // If the sidebar is collapsed and the switch is turned on, shown is true, collapsed (true)
    // differs from !shown (false), and setSidebarCollapsed(false) is called. When the change
    // signal then sets the switch to true again, nothing more is emitted.
    connect(m_sidebar, &QAbstractButton::toggled, this, [nav](bool shown) {
        if (nav && nav->sidebarCollapsed() != !shown) nav->setSidebarCollapsed(!shown);
    });
    connect(&navigation, &PlazaSettingsNavigation::sidebarCollapsedChanged, m_sidebar, [this, nav] {
        if (nav) m_sidebar->setChecked(!nav->sidebarCollapsed());
    });
    sidebar->addContent(new PlazaSettingsRow(QStringLiteral("Show sidebar"), QStringLiteral("Hide it for more room (Ctrl+Alt+S)."),
                                             m_sidebar, sidebar));
    column->addWidget(sidebar);

    auto* keys = new PlazaSettingsSection(QStringLiteral("Keyboard shortcuts"), {}, this);
    // These rows only display the key combinations; they bind no shortcut, so the texts must be
    // kept in step with the place that does.
    keys->addContent(new PlazaSettingsRow(QStringLiteral("Search Plaza"), {}, shortcutText(QStringLiteral("Ctrl+K"), nullptr), keys));
    keys->addRowWithDivider(new PlazaSettingsRow(QStringLiteral("Talk to Quill"), {}, shortcutText(QStringLiteral("Ctrl+J"), nullptr), keys));
    keys->addRowWithDivider(new PlazaSettingsRow(QStringLiteral("Settings"), {}, shortcutText(QStringLiteral("Ctrl+,"), nullptr), keys));
    column->addWidget(keys);
}

// Tries the change, then takes the state from the autostart object instead of from the click. If
// turning it on fails and isEnabled() still says false, the switch falls back to off and the
// footer gives the reason.
void PlazaGeneralPane::setOpenAtLogin(bool on) {
    if (!m_autostart) return;
    const bool ok = m_autostart->setEnabled(on);
    m_openAtLogin = m_autostart->isEnabled();
    if (ok) {
        // A success removes the message left by an earlier failure; the empty text also hides the
        // footer below.
        m_loginError.clear();
    } else {
        QString reason = m_autostart->lastError();
        if (reason.isEmpty()) reason = QStringLiteral("The autostart entry could not be changed.");
        m_loginError = QStringLiteral("Could not change Open at Login: ") + reason;
    }
    // This may flip the switch back. The pane listens to clicked, which setChecked does not emit,
    // so the correction does not call this method again.
    m_login->setChecked(m_openAtLogin);
    m_startup->setFooter(m_loginError);
}

// ---- PlazaAccountPane ----------------------------------------------------------------

PlazaAccountPane::PlazaAccountPane(PlazaSettingsNavigation& navigation, std::function<void()> signOut, QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* column = plazaPaneLayout(this, QStringLiteral("My account"), QStringLiteral("Who you're signed in as."));

    auto* signedIn = new PlazaSettingsSection(QStringLiteral("Signed in"), {}, this);
    auto* identity = new QWidget(signedIn);
    auto* row = new QHBoxLayout(identity);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    // The identity widgets start empty; setSession fills them, at the end of this constructor and
    // whenever the session changes.
    m_initials = new PlazaInitials({}, PlazaTone::brand, 44, identity);
    row->addWidget(m_initials);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_name = new PlazaLabel({}, PlazaTokens::Typeface::system(16, QFont::DemiBold), PlazaTokens::foreground, identity);
    m_email = new PlazaLabel({}, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, identity);
    m_role = new PlazaLabel({}, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, identity);
    for (PlazaLabel* l : {m_name, m_email, m_role}) {
        l->setSingleLine();
        // The labels only display: their text cannot be selected and its links cannot be followed.
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        lines->addWidget(l);
    }
    row->addLayout(lines, 1);
    signedIn->addContent(identity);
    QPointer<PlazaSettingsNavigation> nav(&navigation);
    auto* open = new PlazaButton(QStringLiteral("Open"), Style{Style::Variant::secondary, Style::Size::small});
    open->setAccessibleName(QStringLiteral("Open Profile and team"));
    connect(open, &QAbstractButton::clicked, this, [nav] {
        if (nav) nav->openInWorkspace(QStringLiteral("company"), QStringLiteral("My account"));
    });
    signedIn->addRowWithDivider(new PlazaSettingsRow(QStringLiteral("Profile and team"),
                                                     QStringLiteral("Edit your details under Company › My account."), open, signedIn));
    column->addWidget(signedIn);

    auto* session = new PlazaSettingsSection(QStringLiteral("Session"), {}, this);
    m_signOut = new PlazaButton(QStringLiteral("Sign out"), Style{Style::Variant::destructive, Style::Size::small});
    // The function is moved into the handler, so the parameter must not be used after this. An
    // empty function makes the button do nothing.
    connect(m_signOut, &QAbstractButton::clicked, this, [signOut = std::move(signOut)] {
        if (signOut) signOut();
    });
    session->addContent(new PlazaSettingsRow(QStringLiteral("Sign out"), QStringLiteral("Signs out of Quill Plaza on this computer."),
                                             m_signOut, session));
    column->addWidget(session);
    // Has to follow the creation of the labels it writes to. Until a real session is set, name and
    // email are blank and the role reads "Team member".
    setSession(std::nullopt);
}

QString PlazaAccountPane::roleLabel(const std::optional<PlazaSession>& session) {
    // Ownership is tested before the role, so an owner whose role is "admin" is shown as "Owner".
    // An absent owner flag counts as false, and a missing session falls through to "Team member".
    if (session && session->owner.value_or(false)) return QStringLiteral("Owner");
    if (session && session->role && *session->role == QLatin1String("admin")) return QStringLiteral("Administrator");
    return QStringLiteral("Team member");
}

void PlazaAccountPane::setSession(const std::optional<PlazaSession>& session) {
    const QString name = session ? session->name : QString();
    m_initials->setName(name);
    m_name->setText(name);
    m_email->setText(session ? session->email : QString());
    m_role->setText(roleLabel(session));
}

void PlazaAccountPane::setSigningOut(bool signingOut) {
    m_signOut->setText(signingOut ? QStringLiteral("Signing out…") : QStringLiteral("Sign out"));
    m_signOut->setEnabled(!signingOut);
    // The two texts differ in width, so the layout is told to ask for the button's size again.
    m_signOut->updateGeometry();
}

QString PlazaAccountPane::shownName() const { return m_name->text(); }

QString PlazaAccountPane::shownRole() const { return m_role->text(); }

// ---- NativeSettingsView --------------------------------------------------------------

namespace {

// One pane in the sidebar list: tile and title, the selection in the accent wash.
class SidebarRow : public QAbstractButton {
public:
    SidebarRow(PlazaSettingsPane pane, QWidget* parent) : QAbstractButton(parent), m_pane(pane) {
        // The button's own text is not painted, since paintEvent draws only the highlight and
        // focus ring. It gives the button its accessible name and supplies the label below.
        setText(appearance::title(pane));
        setCheckable(true);
        // Rows under the same parent exclude each other, so checking one unchecks the rest, and
        // clicking the checked row leaves it checked.
        setAutoExclusive(true);
        // 36 in all: less the layout's margins of 6 above and below, exactly 24 remain for the
        // icon tile.
        setFixedHeight(24 + 4 + 8);
        // Makes Qt repaint the row when the pointer enters or leaves, which the hover highlight in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        plaza::ui::setAccessibleRole(this, QAccessible::ListItem);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(8);
        row->addWidget(new PlazaSettingsIconTile(pane, this));
        auto* title = new PlazaLabel(text(), PlazaTokens::Typeface::body(), PlazaTokens::foreground, this);
        title->setWordWrap(false);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Lets presses and hovering pass through the title to the button beneath it.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(title, 1);
        // Runs for clicks and also when showPane checks the row from code, so the accessible
        // selection follows arrow-key changes too.
        connect(this, &QAbstractButton::toggled, this, [this](bool on) {
            plaza::ui::setAccessibleSelected(this, on);
            update();
        });
        // A new row is unchecked without having emitted toggled, so the starting state is
        // announced here.
        plaza::ui::setAccessibleSelected(this, false);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    PlazaSettingsPane pane() const { return m_pane; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PlazaRowHighlight::paint(&p, QRectF(rect()).adjusted(0, 1, 0, -1), isChecked(), underMouse());
        if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), 8);
    }

private:
    PlazaSettingsPane m_pane;
};

class SidebarPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), PlazaTokens::sidebar.current());
        // The separator from the detail area is the last pixel column: x 219 in the 220 wide
        // sidebar.
        p.fillRect(QRect(width() - 1, 0, 1, height()), PlazaTokens::border.current());
    }
};

}  // namespace

NativeSettingsView::NativeSettingsView(PlazaSettingsContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)) {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* sidebar = new SidebarPanel(this);
    sidebar->setFixedWidth(220);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    auto* list = new QWidget(sidebar);
    plaza::ui::setAccessibleRole(list, QAccessible::List);
    list->setAccessibleName(QStringLiteral("Settings"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(10, 12, 10, 12);
    listLayout->setSpacing(2);
    for (PlazaSettingsPane pane : appearance::allPanes()) {
        auto* row = new SidebarRow(pane, list);
        // Connected to clicked, not toggled: showPane checks rows itself, and that must not lead
        // back into selectPane.
        connect(row, &QAbstractButton::clicked, this, [this, pane] { selectPane(pane); });
        listLayout->addWidget(row);
        // showPane casts the entries of this list back to SidebarRow without a check, so nothing
        // else may be added to it.
        m_rows << row;
    }
    listLayout->addStretch(1);
    side->addWidget(list, 1);
    side->addWidget(new PlazaSettingsDivider(sidebar));
    auto* signOutBox = new QWidget(sidebar);
    auto* signOutLayout = new QVBoxLayout(signOutBox);
    signOutLayout->setContentsMargins(12, 12, 12, 12);
    signOutLayout->setSpacing(4);
    m_signOutButton = new PlazaButton(QStringLiteral("Sign out"), QStringLiteral("rectangle.portrait.and.arrow.right"),
                                      Style{Style::Variant::outline, Style::Size::small}, signOutBox);
    m_signOutButton->setFullWidth(true);
    // The returned task is dropped on purpose: a QCoro task starts running at once and carries on
    // without its handle.
    connect(m_signOutButton, &QAbstractButton::clicked, this, [this] { runSignOut(); });
    m_signOutErrorLabel = new PlazaLabel({}, PlazaTokens::Typeface::small(), PlazaTokens::destructive, signOutBox);
    m_signOutErrorLabel->hide();
    signOutLayout->addWidget(m_signOutButton);
    signOutLayout->addWidget(m_signOutErrorLabel);
    side->addWidget(signOutBox);
    root->addWidget(sidebar);

    m_scroll = new QScrollArea(this);
    plaza::ui::styleScrollBars(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so text wraps to the window; horizontal scrolling is
    // switched off to match.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panes' own controls take Tab (the scroll view still brings the focused one into
    // sight); the view itself is no stop: it draws no focus and has nothing to name.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    root->addWidget(m_scroll, 1);

    // Ctrl+W and Escape close the window, as they close any secondary window.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(key, this);
        // Works wherever the keyboard focus is inside the window, not just on this widget.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    // The detail area is drawn from the tokens from the first paint on, whatever the
    // application palette holds yet.
    plaza::ui::onThemeChange(m_scroll, [this] {
        QPalette pal = m_scroll->viewport()->palette();
        pal.setColor(QPalette::Window, PlazaTokens::background.current());
        m_scroll->viewport()->setPalette(pal);
        m_scroll->viewport()->setAutoFillBackground(true);
        // The page holds its own copy of the palette, so it has to be updated along with the
        // viewport. There is no page before the first showPane.
        if (QWidget* page = m_scroll->widget()) page->setPalette(pal);
    });

    if (m_context.sessions)
        connect(m_context.sessions, &PlazaSessionSource::sessionChanged, this, [this] {
            // Of the panes, only the account pane gets the new session from here. The cast gives
            // null for any other pane, and showPane supplies the session when an account pane is
            // built later.
            if (auto* account = qobject_cast<PlazaAccountPane*>(m_current.data()))
                account->setSession(m_context.sessions ? m_context.sessions->session() : std::nullopt);
        });
    // Comes last because it uses the rows, the scroll area and the viewport's palette set up
    // above.
    showPane();
}

void NativeSettingsView::selectPane(PlazaSettingsPane pane) {
    // Choosing the pane already on show keeps it and what the user has done in it, and emits no
    // signal. The test of m_current still lets a pane be built when none exists.
    if (pane == m_pane && m_current) return;
    m_pane = pane;
    showPane();
    // Emitted once the new pane is in place, so a listener already finds it there.
    emit paneChanged(pane);
}

void NativeSettingsView::showPane() {
    for (QAbstractButton* row : std::as_const(m_rows))
        row->setChecked(static_cast<SidebarRow*>(row)->pane() == m_pane);

    // A fresh pane each time: its state starts anew.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    // Takes over the token background that the theme callback put on the viewport; later theme
    // changes reach the page through that callback.
    page->setPalette(m_scroll->viewport()->palette());
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    QWidget* pane = nullptr;
    PlazaSettingsNavigation* nav = m_context.navigation;
    switch (m_pane) {
    case PlazaSettingsPane::appearance:
        // This pane needs the session source as well as the navigation; the others need only the
        // navigation. When something required is missing, pane stays null and a blank widget is
        // used.
        if (nav && m_context.sessions)
            pane = new PlazaAppearancePane(*nav, *m_context.sessions, m_context.saver, m_context.signedOut, page);
        break;
    case PlazaSettingsPane::quill:
        if (nav) pane = new PlazaQuillPane(*nav, m_context.alerts, page);
        break;
    case PlazaSettingsPane::files:
        if (nav) pane = new PlazaFilesPane(*nav, m_context.openUrl, page);
        break;
    case PlazaSettingsPane::photos:
        if (nav) pane = new PlazaPhotosPane(*nav, m_context.openUrl, page);
        break;
    case PlazaSettingsPane::general:
        if (nav) pane = new PlazaGeneralPane(*nav, m_context.autostart, page);
        break;
    case PlazaSettingsPane::account:
        if (nav) {
            auto* account = new PlazaAccountPane(*nav, [this] { runSignOut(); }, page);
            // The pane is new and knows nothing yet. It may be opened while a sign-out is running,
            // so it also needs the current progress, or its button would invite a second one.
            account->setSession(m_context.sessions ? m_context.sessions->session() : std::nullopt);
            account->setSigningOut(m_signingOut);
            pane = account;
        }
        break;
    }
    if (!pane) pane = new QWidget(page);
    // In a wide window the pane stops at 560 and the spacer takes the rest. Leaving a vertical
    // scroll bar aside, a 780 wide window gives it 780 - 220 - 48 = 512, and the limit is reached
    // at 828.
    pane->setMaximumWidth(560);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addWidget(pane, 1);
    outer->addStretch(0);
    m_current = pane;
    // takeWidget hands ownership back, so the old page must be deleted here; the first time it
    // returns null, which delete accepts. The old pane and its controls are gone at once, so
    // showPane must not be called from a signal handler of a widget inside the page.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(page);
}

// Copies m_signingOut and m_signOutError to the widgets, so call it after changing either one.
// Both sign-out buttons follow the progress; the error text is shown only in the sidebar.
void NativeSettingsView::refreshSignOut() {
    m_signOutButton->setText(m_signingOut ? QStringLiteral("Signing out…") : QStringLiteral("Sign out"));
    m_signOutButton->setEnabled(!m_signingOut);
    m_signOutErrorLabel->setText(m_signOutError);
    m_signOutErrorLabel->setVisible(!m_signOutError.isEmpty());
    if (auto* account = qobject_cast<PlazaAccountPane*>(m_current.data())) account->setSigningOut(m_signingOut);
}

QCoro::Task<> NativeSettingsView::runSignOut() {
    // One sign-out at a time, whichever button started it. Without a sign-out function the click
    // has no effect.
    if (m_signingOut || !m_context.signOut) co_return;
    m_signingOut = true;
    // Shows the progress before the first suspension. An error from an earlier attempt stays on
    // show until this one ends.
    refreshSignOut();
    // The view can be destroyed while the coroutine is suspended. After the await no member may be
    // touched until this pointer has been tested.
    QPointer<NativeSettingsView> self(this);
    // A copy in the coroutine's own frame: the function object and what it captured stay alive
    // during the await even if the view and its context are destroyed.
    const PlazaSignOut signOut = m_context.signOut;
    std::optional<QString> failure;
    try {
        failure = co_await signOut();
    } catch (...) {
        // A thrown error becomes a message like a returned one. Signed out and cancelled have an
        // empty text, so the general sentence stands in; otherwise the failure would be reported
        // with no words at all.
        failure = plaza::settings::classify(std::current_exception()).text;
        if (failure->isEmpty()) failure = QStringLiteral("Could not sign out. Try again.");
    }
    // The root view's sign-out may already have closed this window.
    if (!self) co_return;
    if (failure) {
        m_signOutError = *failure;
    } else {
        // The state is reset before closing, so a view that is not the tracked window, and
        // therefore stays open, gets its button back.
        m_signOutError.clear();
        m_signingOut = false;
        refreshSignOut();
        // Closes the window only if this view is the one PlazaSettingsWindow opened; a view placed
        // elsewhere must not close someone else's window.
        if (PlazaSettingsWindow::view() == this) PlazaSettingsWindow::close();
        co_return;
    }
    // Reached after a failure: the buttons become usable again and the message appears, so the
    // user can retry.
    m_signingOut = false;
    refreshSignOut();
}

void NativeSettingsView::keyPressEvent(QKeyEvent* event) {
    // Up and down move through the pane list.
    const int index = static_cast<int>(m_pane);
    // The pane's enum value is used as its place in the list, so the values must run from 0
    // without gaps in the order of allPanes(). With 6 panes, Down at index 5 and Up at index 0
    // change nothing and go on to the base class.
    const int count = appearance::allPanes().size();
    if (event->key() == Qt::Key_Up && index > 0) {
        selectPane(static_cast<PlazaSettingsPane>(index - 1));
        return;
    }
    if (event->key() == Qt::Key_Down && index + 1 < count) {
        selectPane(static_cast<PlazaSettingsPane>(index + 1));
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- PlazaSettingsWindow -------------------------------------------------------------

namespace {

// Returns a reference so that show() and close() can assign to it. The QPointer turns null by
// itself when the window is deleted, so a window closed by the user is forgotten without further
// work.
QPointer<QWidget>& openWindow() {
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

void PlazaSettingsWindow::show(PlazaSettingsContext context) {
    // An open window is only brought to the front. It keeps the context it was created with, and
    // the one passed now is dropped.
    if (QWidget* w = openWindow()) {
        w->show();
        w->raise();
        w->activateWindow();
        return;
    }
    auto* view = new NativeSettingsView(std::move(context));
    view->setAttribute(Qt::WA_DeleteOnClose);  // closing forgets it; the next show makes a new one
    view->setWindowTitle(QStringLiteral("Settings"));
    // A window of its own for a screen reader (a plain top-level widget reads as a filler).
    view->setAccessibleName(view->windowTitle());
    plaza::ui::setAccessibleRole(view, QAccessible::Window);
    view->setWindowIcon(PlazaIcons::applicationIcon());
    view->setMinimumSize(700, 460);
    view->resize(780, 540);
    // Without a primary screen the position is left to the window system.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres by the size set above, so the numbers must change together. On a free area of
        // 1920 by 1080 at the origin the centre is (959, 539), which puts the window at (569,
        // 269).
        view->move(area.center() - QPoint(780 / 2, 540 / 2));
    }
    openWindow() = view;
    view->show();
    view->raise();
    view->activateWindow();
}

void PlazaSettingsWindow::close() {
    QPointer<QWidget> w = openWindow();
    // Forgotten before it is closed, so code that runs during the close finds no open window, and
    // a show() from there creates a new one. The local copy keeps hold of the widget for the close
    // itself.
    openWindow() = nullptr;
    if (w) w->close();
}

QWidget* PlazaSettingsWindow::window() { return openWindow(); }

// Null when no window is open; runSignOut compares the result with its own view before closing.
NativeSettingsView* PlazaSettingsWindow::view() { return qobject_cast<NativeSettingsView*>(openWindow().data()); }
