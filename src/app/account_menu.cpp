/*
 * Drives an account menu from a QObject model that holds the open, busy, error and alert state.
 * The popup's rows call the model, the model changes its fields and emits changed(), and the
 * button answers by rebuilding or hiding the popup. Closing by an outside click runs the other
 * way: the button filters the popup's Hide event and writes the closed state back. Services that
 * take time are awaited in detached coroutines holding guarded pointers, because the model may be
 * destroyed while they wait. An accessibility factory presents the popup as a child of the button
 * for as long as it is visible.
 */
#include "app/account_menu.h"

#include "design/badges.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/theme.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// ---- model --------------------------------------------------------------------------------

PlazaAccountMenu::PlazaAccountMenu(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

QString PlazaAccountMenu::roleLabel(const std::optional<PlazaSession>& session) {
    // Ownership is tested before the role, so an owner whose role is "admin" is shown as "Owner".
    // An owner flag without a value counts as false.
    if (session && session->owner.value_or(false)) return QStringLiteral("Owner");
    if (session && session->role == QStringLiteral("admin")) return QStringLiteral("Administrator");
    return QStringLiteral("Team member");
}

QString PlazaAccountMenu::alertsText(Alerts alerts) {
    switch (alerts) {
    case Alerts::authorized:
    case Alerts::provisional: return QStringLiteral("Alerts are on");
    case Alerts::denied: return QStringLiteral("Alerts are blocked. Allow them in system settings ▸ Notifications.");
    // These two states are listed instead of using a default label, so a compiler that checks enum
    // switches can report a value added later. Both end at the "off" text below.
    case Alerts::notDetermined:
    case Alerts::ephemeral: break;
    }
    return QStringLiteral("Alerts are off");
}

QString PlazaAccountMenu::alertsSymbol(Alerts alerts) {
    // Must stay in step with alertsText(): the plain bell belongs to the two states that text
    // calls on, the struck-out bell to the rest.
    return alerts == Alerts::authorized || alerts == Alerts::provisional ? QStringLiteral("bell")
                                                                         : QStringLiteral("bell.slash");
}

QString PlazaAccountMenu::accessibleName(const std::optional<PlazaSession>& session) {
    return QStringLiteral("Account: ") + (session ? session->name : QString());
}

void PlazaAccountMenu::setOpen(bool open) {
    // An unchanged value emits nothing. This also ends the round trip with the button: hiding the
    // popup raises a Hide event, and by then m_open already holds the new value.
    if (m_open == open) return;
    m_open = open;
    // Sent before the alerts are read, so the popup appears at once with the last known status.
    // loadAlerts() sends a second signal if the reading differs.
    emit changed();
    if (open) {
        // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
        // frame, while captures would die with this temporary lambda at the end of the statement.
        // Nobody awaits the task, so a failure ends in the empty catch.
        [](QPointer<PlazaAccountMenu> self) -> QCoro::Task<void> {
            try {
                if (self) co_await self->loadAlerts();
            } catch (...) {
            }
        }(this);
    }
}

void PlazaAccountMenu::myAccount() {
    // The menu is closed before the service runs, so the popup, which holds mouse and keyboard
    // while shown, is out of the way of whatever opens next.
    setOpen(false);
    if (m_services.openMyAccount) m_services.openMyAccount();
}

void PlazaAccountMenu::settings() {
    setOpen(false);
    if (m_services.openSettings) m_services.openSettings();
}

void PlazaAccountMenu::startSignOut() {
    // A QCoro task runs at once up to its first wait, so runSignOut() has set m_busy before this
    // method returns and a second call stops here.
    if (m_busy) return;
    [](QPointer<PlazaAccountMenu> self) -> QCoro::Task<void> {
        try {
            if (self) co_await self->runSignOut();
        } catch (...) {
        }
    }(this);
}

// Awaits the sign-out service and turns its outcome into menu state. An absent service leaves the
// message empty and therefore counts as success; an exception becomes a fixed text.
QCoro::Task<void> PlazaAccountMenu::runSignOut() {
    QPointer<PlazaAccountMenu> self(this);
    // Set and announced before the wait, so the row reads "Signing out…" and is disabled while the
    // service works.
    m_busy = true;
    emit changed();
    std::optional<QString> message;
    try {
        if (m_services.signOut) message = co_await m_services.signOut();
    } catch (...) {
        message = QStringLiteral("Could not sign out. Try again.");
    }
    // The model may have been destroyed during the wait. No member may be touched before this
    // test.
    if (!self) co_return;
    // A failure leaves the menu open with the text in it. Success clears an earlier error and
    // closes the menu.
    if (message) {
        m_error = *message;
    } else {
        m_error.clear();
        // Written directly instead of through setOpen(false), which would emit while m_busy is
        // still true. The single signal below covers all three fields.
        m_open = false;
    }
    m_busy = false;
    emit changed();
}

QCoro::Task<void> PlazaAccountMenu::loadAlerts() {
    QPointer<PlazaAccountMenu> self(this);
    // Starts from the current value, so without a reader the comparison below finds no difference
    // and nothing is emitted. A reader that throws also leaves the old status in place.
    Alerts alerts = m_alerts;
    try {
        if (m_services.readAlerts) alerts = co_await m_services.readAlerts();
    } catch (...) {
        co_return;
    }
    // Listeners rebuild the whole popup on changed(), so an equal reading stays silent. On a first
    // opening where the desktop reports denied, notDetermined gives way to denied, the popup is
    // rebuilt and the "Turn on alerts" row disappears.
    if (!self || alerts == m_alerts) co_return;
    m_alerts = alerts;
    emit changed();
}

void PlazaAccountMenu::turnOnAlerts() {
    // The request function is handed over as a copy that lives in the coroutine's frame. It
    // therefore stays alive until the request has finished, even if the model and its services go
    // first.
    [](QPointer<PlazaAccountMenu> self, std::function<QCoro::Task<void>()> request) -> QCoro::Task<void> {
        try {
            if (request) co_await request();
        } catch (...) {
            // the answer and any failure are ignored; the state read next tells
        }
        // A separate try block, so a request that threw is still followed by a fresh reading.
        try {
            if (self) co_await self->loadAlerts();
        } catch (...) {
        }
    }(this, m_services.requestAlerts);
}

// ---- widgets ------------------------------------------------------------------------------

std::function<QCoro::Task<PlazaAccountMenu::Alerts>()> plazaReadAlerts(PlazaAlertPermission permission) {
    // A coroutine only in form, to fit Services::readAlerts: the status is fetched without a wait.
    // Without a status function the answer is notDetermined, for which the menu offers "Turn on
    // alerts".
    return [permission]() -> QCoro::Task<PlazaAccountMenu::Alerts> {
        co_return permission.status ? permission.status() : PlazaAlertStatus::notDetermined;
    };
}

namespace {

// Looks the colour up at the moment of painting, which is why a change of theme needs no more than
// a repaint in the widgets that use it.
QColor tok(PlazaToken t) { return PlazaTheme::instance().color(t); }

PlazaLabel* textLabel(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent, bool wrap = false) {
    auto* l = new PlazaLabel(text, font, color, parent);
    l->setWordWrap(wrap);
    // A single line keeps its height: a short popup squeezes nothing into overlapping lines.
    if (!wrap) l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

// A symbol in the 16-point slot of a menu line.
PlazaSymbolView* slotSymbol(const QString& symbol, QWidget* parent) {
    auto* glyph = new PlazaSymbolView(symbol, 13, PlazaTokens::mutedForeground, parent);
    // The slot is wider than the 13-point glyph and fixed, so titles start at the same x whatever
    // the symbol's own width.
    glyph->setFixedWidth(16);
    return glyph;
}

}  // namespace

PlazaMenuRow::PlazaMenuRow(const QString& title, const QString& symbol, const QString& detail,
                           std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_title(title), m_symbol(symbol), m_detail(detail), m_action(std::move(action)) {
    setMinimumHeight(32);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    plaza::ui::setAccessibleRole(this, QAccessible::Button);
    plaza::ui::onThemeChange(this, [this] { update(); });
    relayout();
}

// Changes the existing label in place, without a new layout. The accessible name has to follow,
// because buildPopup() finds the focused row again by that name.
void PlazaMenuRow::setTitle(const QString& title) {
    if (title == m_title) return;
    m_title = title;
    setAccessibleName(title);
    if (m_titleLabel) m_titleLabel->setText(title);
}

void PlazaMenuRow::setDetail(const QString& detail) {
    // The detail decides both the number of text lines and the vertical margins, so a change
    // rebuilds the row's contents instead of setting a text.
    m_detail = detail;
    relayout();
}

void PlazaMenuRow::relayout() {
    // Clears the row for a rebuild. Just the direct children are deleted, since they take their
    // own children with them. The old layout must go too: a widget that still has one refuses
    // another. m_titleLabel dangles from here until it is assigned again below.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete layout();
    auto* h = new QHBoxLayout(this);
    // A row without detail relies on the minimum height of 32 for its space; with two lines the 6
    // points above and below set the distance.
    const int v = m_detail.isEmpty() ? 0 : 6;
    h->setContentsMargins(8, v, 8, v);
    h->setSpacing(8);
    h->addWidget(slotSymbol(m_symbol, this));
    // The text lines sit centred beside the symbol.
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->addStretch(1);
    m_titleLabel = textLabel(m_title, PlazaTokens::Typeface::body(), PlazaTokens::foreground, this);
    lines->addWidget(m_titleLabel);
    if (!m_detail.isEmpty())
        lines->addWidget(textLabel(m_detail, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this));
    lines->addStretch(1);
    h->addLayout(lines);
    h->addStretch(1);
}

void PlazaMenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight is painted before the focus ring, so the ring stays visible on a row that is
    // both hovered and focused. A disabled row gets no highlight.
    if (m_hovering && isEnabled()) p.fillPath(plaza::ui::roundedRect(QRectF(rect()), 6), tok(PlazaToken::accent));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), 6);
}

void PlazaMenuRow::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void PlazaMenuRow::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

void PlazaMenuRow::mouseReleaseEvent(QMouseEvent* e) {
    // Qt delivers the release to the widget that was pressed, even when the pointer has left it.
    // The position test therefore lets the user cancel by dragging off the row before letting go.
    if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_action) m_action();
}

void PlazaMenuRow::keyPressEvent(QKeyEvent* e) {
    if (isEnabled() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && m_action) {
        m_action();
        return;
    }
    // Other keys go to the base class, which ignores them so that they travel on to the parent.
    // Escape has to reach the popup this way, where the button's event filter waits for it.
    QWidget::keyPressEvent(e);
}

void PlazaMenuRow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        // Dims the whole row, symbol and text together, to half strength while disabled.
        // setGraphicsEffect() deletes the effect set before, so repeated changes do not pile up.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(isEnabled() ? 1.0 : 0.5);
        setGraphicsEffect(effect);
    }
    QWidget::changeEvent(e);
}

PlazaMenuDivider::PlazaMenuDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(9);  // 4 above, the line, 4 below
    plaza::ui::setAccessibleHidden(this);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaMenuDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // In the height of 9 the line takes pixel row 4, leaving rows 0 to 3 above it and 5 to 8
    // below.
    p.fillRect(QRect(0, 4, width(), 1), tok(PlazaToken::border));
}

namespace {

// The popup's surface. It paints its whole rectangle itself, opaque: without a compositing
// window manager nothing is behind a popup window, and a surface left to the style or to a
// translucent window shows whatever the screen held there.
class PlazaAccountPopup : public QFrame {
public:
    explicit PlazaAccountPopup(QWidget* owner) : QFrame(owner, Qt::Popup) {
        // accountAccessible() recognises the popup by this name, so the two must change together.
        setObjectName(QStringLiteral("accountPopup"));
        setAttribute(Qt::WA_TranslucentBackground, false);
        // Promises Qt that paintEvent() covers every pixel. Qt then erases nothing beforehand, so
        // a part left unpainted there would show old contents.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground, false);
        setAutoFillBackground(true);
    }

protected:
    bool event(QEvent* e) override {
        // The base class goes first because it is what lets the style polish the widget. Setting
        // the attribute before that call would leave the style the last word.
        const bool done = QFrame::event(e);
        // Some desktop styles make popup windows translucent when they polish them (for rounded
        // corners drawn over a compositor's shadow): this one stays opaque, decided before its
        // window is made.
        if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange)
            setAttribute(Qt::WA_TranslucentBackground, false);
        return done;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor surface = tok(PlazaToken::popover);
        // Forces full opacity even if the theme's colour carries some transparency, which keeps
        // the promise of an opaque paint.
        surface.setAlpha(255);
        p.fillRect(rect(), surface);
        p.setPen(tok(PlazaToken::border));
        // With a one-pixel pen drawRect() covers one column and one row more than the rectangle's
        // size. Shrinking it by 1 keeps the right and bottom border inside: at a width of 272 the
        // last column drawn is 271.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Screen readers meet the popup while it is open: a popup window is left out of the
// application's list of windows, so the menu button holds it as its last child, and the popup
// names the button as its parent.
class AccountButtonAccessible : public QAccessibleWidget {
public:
    explicit AccountButtonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ButtonMenu) {}
    // Treats a hidden popup as none. The child count, the child lookup, its index and the expanded
    // state all ask here, so they cannot contradict each other. The cast holds because the factory
    // creates this interface for that button class alone.
    QWidget* openPopup() const {
        auto* button = static_cast<PlazaAccountMenuButton*>(widget());
        QWidget* popup = button->popup();
        return popup && popup->isVisible() ? popup : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = openPopup() != nullptr;
        return s;
    }
    int childCount() const override { return openPopup() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        QWidget* popup = openPopup();
        return index == 0 && popup ? QAccessible::queryAccessibleInterface(popup) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QWidget* popup = openPopup();
        return popup && child && child->object() == popup ? 0 : -1;
    }
    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAction(const QString& name) override {
        if (name != QAccessibleActionInterface::pressAction()) return;
        // A press from assistive technology takes the same path as a click: the model toggles and
        // the button follows its signal.
        if (PlazaAccountMenu* model = static_cast<PlazaAccountMenuButton*>(widget())->model()) model->toggle();
    }
};

class AccountPopupAccessible : public QAccessibleWidget {
public:
    explicit AccountPopupAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::PopupMenu) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface* parent() const override {
        if (QWidget* owner = widget()->parentWidget()) return QAccessible::queryAccessibleInterface(owner);
        return QAccessibleWidget::parent();
    }
};

// Qt offers each object that needs an interface to the installed factories, so a null result for
// foreign objects is required to let the others answer. The popup class has no Q_OBJECT and cannot
// be told by a cast; its object name together with the type of its parent identifies it.
QAccessibleInterface* accountAccessible(const QString&, QObject* object) {
    if (auto* button = qobject_cast<PlazaAccountMenuButton*>(object)) return new AccountButtonAccessible(button);
    auto* w = qobject_cast<QWidget*>(object);
    if (w && w->objectName() == QLatin1String("accountPopup") && qobject_cast<PlazaAccountMenuButton*>(w->parentWidget()))
        return new AccountPopupAccessible(w);
    return nullptr;
}

}  // namespace

PlazaAccountMenuButton::PlazaAccountMenuButton(PlazaAccountMenu* model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    // The static initialiser runs once per process, so further buttons do not install the factory
    // again.
    static const bool accessible = [] {
        QAccessible::installFactory(accountAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Role and the open popup as its child: the interface above (whichever factory came first).
    setAccessibleName(PlazaAccountMenu::accessibleName(std::nullopt));
    m_initials = new PlazaInitials(QString(), PlazaTone::brand, 32, this);
    // Lets clicks on the picture through to the button beneath, which handles the mouse for its
    // whole area.
    m_initials->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(model, &PlazaAccountMenu::changed, this, [this] {
        syncPopup();
        update();
    });
    // Every surface of the button and its popup follows a later change of appearance.
    plaza::ui::onThemeChange(this, [this] {
        update();
        paintPopupBackground();
    });
}

void PlazaAccountMenuButton::setSession(const std::optional<PlazaSession>& session) {
    // Stored before anything else, because buildPopup() and paintEvent() read the name, address
    // and role from m_session.
    m_session = session;
    m_initials->setName(session ? session->name : QString());
    setAccessibleName(PlazaAccountMenu::accessibleName(session));
    // The name is offered as a tooltip in the collapsed form, where paintEvent() draws no text.
    // setCollapsed() applies the same rule, so the order of the two calls does not matter.
    setToolTip(plaza::ui::plainToolTip(m_collapsed && session ? session->name : QString()));
    // An existing popup is refreshed even while hidden. One that was never opened needs nothing,
    // since opening builds it from m_session.
    if (m_popup) buildPopup();
    update();
}

void PlazaAccountMenuButton::setCollapsed(bool collapsed) {
    m_collapsed = collapsed;
    setToolTip(plaza::ui::plainToolTip(m_collapsed && m_session ? m_session->name : QString()));
    // Centres the 32-point picture: at a height of 48 it sits at y = 8. Collapsed it starts at x =
    // 0, because the width hint is then 32 as well.
    m_initials->move(m_collapsed ? 0 : 8, (height() - 32) / 2);
    updateGeometry();
    update();
}

QSize PlazaAccountMenuButton::sizeHint() const { return {m_collapsed ? 32 : 220, 48}; }

void PlazaAccountMenuButton::resizeEvent(QResizeEvent*) { m_initials->move(m_collapsed ? 0 : 8, (height() - 32) / 2); }

void PlazaAccountMenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if ((m_model && m_model->isOpen()) || m_hovering)
        p.fillPath(plaza::ui::roundedRect(QRectF(rect()), 8), tok(PlazaToken::sidebarAccent));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), 8);
    if (m_collapsed) return;
    const int textX = 8 + 32 + 8;
    // Leaves room for the chevrons at the right. At a width of 220 the text starts at 48 and is
    // 140 wide, ending at 188, while the 14-point symbol runs from 198 to 212.
    const int textW = width() - textX - 8 - 16 - 8;
    p.setFont(PlazaTokens::Typeface::bodyStrong());
    p.setPen(tok(PlazaToken::sidebarForeground));
    const QFontMetrics fm(p.font());
    // The name ends at the vertical middle and the role starts there, so the pair stays centred
    // about that line whatever the font heights.
    p.drawText(QRect(textX, height() / 2 - fm.height(), textW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_session ? m_session->name : QString(), Qt::ElideRight, textW));
    p.setFont(PlazaTokens::Typeface::small());
    p.setPen(tok(PlazaToken::sidebarMutedForeground));
    const QFontMetrics sm(p.font());
    p.drawText(QRect(textX, height() / 2, textW, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(PlazaAccountMenu::roleLabel(m_session), Qt::ElideRight, textW));
    PlazaIcons::paint(&p, QRectF(width() - 8 - 14, (height() - 14) / 2.0, 14, 14), QStringLiteral("chevron.up.chevron.down"),
                      tok(PlazaToken::sidebarMutedForeground));
}

void PlazaAccountMenuButton::enterEvent(QEnterEvent*) {
    m_hovering = true;
    update();
}

void PlazaAccountMenuButton::leaveEvent(QEvent*) {
    m_hovering = false;
    update();
}

void PlazaAccountMenuButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_model) m_model->toggle();
}

void PlazaAccountMenuButton::keyPressEvent(QKeyEvent* e) {
    if (m_model && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        m_model->toggle();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool PlazaAccountMenuButton::eventFilter(QObject* watched, QEvent* event) {
    // A click outside hides the popup as any popup; the menu's state follows.
    if (watched == m_popup && event->type() == QEvent::Hide) {
        QAccessibleEvent closed(m_popup.data(), QAccessible::PopupMenuEnd);
        QAccessible::updateAccessibility(&closed);
        if (m_model && m_model->isOpen()) m_model->setOpen(false);
    }
    if (watched == m_popup && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_model) {
        // Handled ahead of the popup's own Escape handling so that the keyboard focus can return
        // to the button. Returning true ends the event here.
        m_model->setOpen(false);
        setFocus(Qt::PopupFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlazaAccountMenuButton::paintPopupBackground() {
    // A theme change can arrive before the menu was ever opened.
    if (!m_popup) return;
    QPalette pal = m_popup->palette();
    pal.setColor(QPalette::Window, tok(PlazaToken::popover));
    m_popup->setPalette(pal);
    m_popup->update();
}

// Creates the popup window on first use, then replaces its contents on each call from the current
// session and model. Keeping the window itself means an open menu can be refreshed without closing
// it.
void PlazaAccountMenuButton::buildPopup() {
    if (!m_popup) {
        m_popup = new PlazaAccountPopup(this);
        m_popup->setAccessibleName(QStringLiteral("Account"));
        m_popup->setFixedWidth(272);
        m_popup->installEventFilter(this);
    }
    paintPopupBackground();
    // The focused row's name is noted before the rows are deleted; it is the only link between an
    // old row and its successor.
    QWidget* focused = m_popup->focusWidget();
    const QString focusedName = focused ? focused->accessibleName() : QString();
    qDeleteAll(m_popup->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete m_popup->layout();
    auto* col = new QVBoxLayout(m_popup);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(0);
    // Rows capture this guarded copy by value and test it when activated, not when built.
    QPointer<PlazaAccountMenu> model = m_model;
    const QString name = m_session ? m_session->name : QString();

    auto* identity = new QWidget(m_popup);
    identity->setObjectName(QStringLiteral("identity"));
    auto* idCol = new QVBoxLayout(identity);
    idCol->setContentsMargins(8, 8, 8, 8);
    idCol->setSpacing(4);
    auto* idRow = new QHBoxLayout;
    idRow->setSpacing(8);
    idRow->addWidget(new PlazaInitials(name, PlazaTone::brand, 32, identity));
    auto* idLines = new QVBoxLayout;
    idLines->setSpacing(0);
    idLines->addWidget(textLabel(name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, identity));
    idLines->addWidget(textLabel(m_session ? m_session->email : QString(), PlazaTokens::Typeface::small(),
                                 PlazaTokens::mutedForeground, identity));
    idRow->addLayout(idLines);
    idRow->addStretch(1);
    // The name and address lines beside the picture keep their full height.
    const int lineHeights = QFontMetrics(PlazaTokens::Typeface::bodyStrong()).height() +
                            QFontMetrics(PlazaTokens::Typeface::small()).height();
    auto* head = new QWidget(identity);
    head->setLayout(idRow);
    idRow->setContentsMargins(0, 0, 0, 0);
    // The row is as tall as the larger of picture and text. Line heights of 17 and 14 add up to 31
    // and give 32; 20 and 16 give 36.
    head->setFixedHeight(std::max(32, lineHeights));
    idCol->addWidget(head);
    idCol->addWidget(textLabel(PlazaAccountMenu::roleLabel(m_session), PlazaTokens::Typeface::small(),
                               PlazaTokens::mutedForeground, identity));
    plaza::ui::setAccessibleCombined(identity);
    identity->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    col->addWidget(identity);
    col->addWidget(new PlazaMenuDivider(m_popup));

    const auto alerts = m_model ? m_model->alerts() : PlazaAccountMenu::Alerts::notDetermined;
    auto* alertsLine = new QWidget(m_popup);
    alertsLine->setObjectName(QStringLiteral("alerts"));
    auto* alertsRow = new QHBoxLayout(alertsLine);
    alertsRow->setContentsMargins(8, 6, 8, 6);
    alertsRow->setSpacing(8);
    auto* bell = slotSymbol(PlazaAccountMenu::alertsSymbol(alerts), alertsLine);
    bell->setColor(PlazaTokens::mutedForeground);
    alertsRow->addWidget(bell, 0, Qt::AlignTop);
    // The one text here that is always present and may wrap. It makes the layout's height depend
    // on its width, which the height calculation further down takes into account.
    auto* alertsLabel = textLabel(PlazaAccountMenu::alertsText(alerts), PlazaTokens::Typeface::small(),
                                  PlazaTokens::mutedForeground, alertsLine, true);
    alertsLabel->setObjectName(QStringLiteral("alertsText"));
    alertsRow->addWidget(alertsLabel, 1);
    plaza::ui::setAccessibleCombined(alertsLine);
    col->addWidget(alertsLine);
    // Offered just while the desktop has not been asked. After a refusal the alerts text points to
    // the system settings instead.
    if (m_model && m_model->showsTurnOnAlerts())
        col->addWidget(new PlazaMenuRow(QStringLiteral("Turn on alerts"), QStringLiteral("bell"), QString(), [model] {
            if (model) model->turnOnAlerts();
        }, m_popup));
    col->addWidget(new PlazaMenuDivider(m_popup));
    col->addWidget(new PlazaMenuRow(QStringLiteral("My account"), QStringLiteral("person.crop.circle"), QString(), [model] {
        if (model) model->myAccount();
    }, m_popup));
    col->addWidget(new PlazaMenuRow(QStringLiteral("Settings…"), QStringLiteral("gearshape"), QString(), [model] {
        if (model) model->settings();
    }, m_popup));
    auto* signOut = new PlazaMenuRow(m_model ? m_model->signOutTitle() : QStringLiteral("Sign out"),
                                     QStringLiteral("rectangle.portrait.and.arrow.right"), QString(), [model] {
                                         if (model) model->startSignOut();
                                     }, m_popup);
    signOut->setEnabled(!(m_model && m_model->busy()));
    col->addWidget(signOut);
    // The error outlives closing the menu: it is cleared by a successful sign-out alone, so
    // reopening shows it again.
    if (m_model && !m_model->error().isEmpty()) {
        auto* err = textLabel(m_model->error(), PlazaTokens::Typeface::small(), PlazaTokens::destructive, m_popup, true);
        err->setContentsMargins(8, 8, 8, 8);
        col->addWidget(err);
    }
    // Rows added to a popup already on screen would show only on the next turn of the event
    // loop, and the size below would leave them out: the popup would keep its old height and
    // squeeze a longer text (the alerts line read after opening) into the rows around it.
    if (m_popup->isVisible())
        for (QWidget* child : m_popup->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) child->show();
    // The wrapped alerts line needs the height its text takes at the popup's width.
    m_popup->setFixedHeight(col->hasHeightForWidth() ? col->totalHeightForWidth(m_popup->width())
                                                     : m_popup->sizeHint().height());
    // The keyboard stays where it was across a rebuild (the first row on opening).
    PlazaMenuRow* target = nullptr;
    // Takes the enabled row with the remembered name, otherwise the first enabled one. If "Sign
    // out" had the focus and comes back as the disabled "Signing out…", it is skipped and the
    // focus moves to the top row. While the popup is hidden no focus is set; syncPopup() does that
    // after showing it.
    for (PlazaMenuRow* row : m_popup->findChildren<PlazaMenuRow*>()) {
        if (!row->isEnabled()) continue;
        if (!target) target = row;
        if (row->accessibleName() == focusedName) {
            target = row;
            break;
        }
    }
    if (target && m_popup->isVisible()) target->setFocus(Qt::PopupFocusReason);
}

void PlazaAccountMenuButton::syncPopup() {
    if (!m_model) return;
    if (!m_model->isOpen()) {
        if (m_popup && m_popup->isVisible()) m_popup->hide();
        return;
    }
    // Must come before the position is worked out, since it fixes the popup's height. For a button
    // of 220 by 48 and a popup 240 high, the corner lies at x = 224 and y = -192 relative to the
    // button.
    buildPopup();
    if (!m_popup->isVisible()) {
        // Beside the button, on its trailing side, bottom-aligned with it.
        const QPoint at = mapToGlobal(QPoint(width() + 4, height() - m_popup->height()));
        m_popup->move(at);
        m_popup->show();
        // Sent after show(), because the button's interface reports the popup as a child from the
        // moment it is visible.
        QAccessibleEvent opened(m_popup.data(), QAccessible::PopupMenuStart);
        QAccessible::updateAccessibility(&opened);
        if (auto* first = m_popup->findChild<PlazaMenuRow*>()) first->setFocus(Qt::PopupFocusReason);
    }
}
