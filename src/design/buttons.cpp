/*
 * Turns a button style into concrete sizes, fonts and colours, and draws and drives a push button
 * with them. Setting a style fixes the font and height, while colours are looked up again at each
 * paint, so a theme change needs only a repaint. Enter, leave and focus events update flags that
 * the paint code reads. One input tracker, shared by the buttons of the application, remembers
 * whether a key or the pointer was used last, and the focus handler consults it to decide on a
 * ring.
 */
#include "design/buttons.h"

#include "design/icons.h"
#include "design/theme.h"
#include "design/widgets.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

using Variant = PlazaButtonStyle::Variant;
using Size = PlazaButtonStyle::Size;

int PlazaButtonStyle::height() const {
    switch (size) {
    case Size::standard: return 36;
    case Size::small: return 32;
    case Size::xsmall: return 28;
    case Size::large: return 40;
    case Size::icon: return 36;
    case Size::iconSmall: return 32;
    }
    // The switch names each enumerator, so this line is reached only by a value outside the enum;
    // it then falls back to the standard height.
    return 36;
}

int PlazaButtonStyle::horizontalPadding() const {
    switch (size) {
    case Size::standard: return 14;
    case Size::small: return 10;
    case Size::xsmall: return 8;
    case Size::large: return 24;
    case Size::icon:
    case Size::iconSmall: return 0;
    }
    return 14;
}

// Icon sizes return their own height, which makes them square: 36 by 36 for icon, 32 by 32 for
// iconSmall.
int PlazaButtonStyle::minimumWidth() const {
    return size == Size::icon || size == Size::iconSmall ? height() : 0;
}

const QFont& PlazaButtonStyle::font() const {
    // Built once and kept for the life of the program, because the function returns a reference.
    // The other sizes share the strong body font.
    static const QFont smallMedium = [] {
        QFont f = PlazaTokens::Typeface::small();
        f.setWeight(QFont::Medium);
        return f;
    }();
    return size == Size::xsmall ? smallMedium : PlazaTokens::Typeface::bodyStrong();
}

PlazaColor PlazaButtonStyle::foreground() const {
    switch (variant) {
    case Variant::primary: return PlazaTokens::primaryForeground;
    case Variant::secondary: return PlazaTokens::secondaryForeground;
    case Variant::outline:
    case Variant::ghost: return PlazaTokens::foreground;
    case Variant::destructive: return PlazaTokens::destructive;
    }
    return PlazaTokens::foreground;
}

PlazaColor PlazaButtonStyle::restingFill() const {
    switch (variant) {
    case Variant::primary: return PlazaTokens::primary;
    case Variant::secondary: return PlazaTokens::secondary;
    case Variant::outline: return PlazaTokens::card;
    case Variant::ghost: return PlazaColor::clear();
    case Variant::destructive: return PlazaTokens::destructiveSoft;
    }
    return PlazaColor::clear();
}

PlazaColor PlazaButtonStyle::activeFill() const {
    switch (variant) {
    case Variant::primary: return PlazaTokens::primaryHover;
    case Variant::secondary:
    case Variant::outline:
    case Variant::ghost: return PlazaTokens::accent;
    case Variant::destructive: return PlazaTokens::destructive.opacity(0.18);
    }
    return PlazaTokens::accent;
}

PlazaColor PlazaButtonStyle::border() const {
    return variant == Variant::outline ? PlazaTokens::input : PlazaColor::clear();
}

PlazaColor PlazaButtonStyle::fill(bool enabled, bool hovered, bool pressed) const {
    // The disabled check comes first, so a button disabled under the pointer loses its hover
    // colour even though the hover flag is still set.
    if (!enabled) return disabledFill();
    if (hovered || pressed) return activeFill();
    return restingFill();
}

PlazaColor PlazaButtonStyle::disabledFill() const {
    // The theme is read at the time of the call, so the answer must not be cached across a theme
    // change.
    if (!PlazaTheme::instance().isDark()) return restingFill();
    switch (variant) {
    case Variant::primary:
    case Variant::secondary:
    case Variant::destructive: return PlazaTokens::secondary;
    case Variant::outline: return PlazaTokens::card;
    case Variant::ghost: return PlazaColor::clear();
    }
    return restingFill();
}

PlazaColor PlazaButtonStyle::disabledForeground() const {
    // In the light appearance this is the enabled colour; the half opacity set in paintEvent does
    // the fading.
    return PlazaTheme::instance().isDark() ? PlazaTokens::faint : foreground();
}

// ---- PlazaButton ---------------------------------------------------------------------

namespace {

// Whether the user's last input was a key rather than the pointer: the keyboard that closed a
// sheet or a question (Escape, Return) and so moved the focus back shows where it went.
class LastInput : public QObject {
public:
    static bool wasKey() { return instance().m_key; }

private:
    static LastInput& instance() {
        static LastInput* tracker = [] {
            auto* t = new LastInput;
            // The tracker is created once, so the filter is installed only if the application
            // object exists at the first call. The application then owns the tracker.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                t->setParent(app);
                app->installEventFilter(t);
            }
            return t;
        }();
        return *tracker;
    }

    // Installed on the application, the filter sees an event before its target does. An Escape
    // that closes a dialog is therefore recorded before the focus moves back to a button.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: m_key = true; break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin: m_key = false; break;
        default: break;
        }
        // Events are only observed; returning true would swallow them for the whole application.
        return false;
    }

    bool m_key = false;
};

}  // namespace

PlazaButton::PlazaButton(const QString& title, PlazaButtonStyle style, QWidget* parent)
    : QPushButton(title, parent), m_style(style) {
    setUp();
}

PlazaButton::PlazaButton(const QString& title, const QString& symbol, PlazaButtonStyle style, QWidget* parent)
    : QPushButton(title, parent), m_style(style), m_symbol(symbol) {
    setUp();
}

void PlazaButton::setUp() {
    (void)LastInput::wasKey();  // follows the input from the first button on
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Inside a QDialog a push button is auto-default unless told otherwise, and could then become
    // the default button just by taking the focus.
    setAutoDefault(false);
    plaza::ui::setAccessibleRole(this, QAccessible::Button);
    // Both constructors have only stored the style; this call applies its font, height and size
    // policy.
    setButtonStyle(m_style);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// The new style is stored first because neverDefault() reads it: switching to the destructive
// variant drops the default status at once.
void PlazaButton::setButtonStyle(PlazaButtonStyle style) {
    m_style = style;
    if (neverDefault()) setDefault(false);
    setFont(style.font());
    setFixedHeight(style.height());
    // An expanding width set by setFullWidth survives a change of style; any other horizontal
    // policy becomes Fixed, so the width follows sizeHint.
    setSizePolicy(sizePolicy().horizontalPolicy() == QSizePolicy::Expanding ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void PlazaButton::setIrreversible(bool on) {
    m_irreversible = on;
    // Turning the flag off again does not give back a default status dropped here.
    if (neverDefault()) setDefault(false);
}

void PlazaButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    // Adding or removing a symbol changes the preferred width of a titled button by 19 pixels, so
    // the layout must be asked again.
    updateGeometry();
    update();
}

void PlazaButton::setFullWidth(bool on) {
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMaximumWidth(QWIDGETSIZE_MAX);
}

bool PlazaButton::iconOnly() const {
    return m_style.size == Size::icon || m_style.size == Size::iconSmall;
}

QSize PlazaButton::sizeHint() const {
    const QFontMetrics fm(m_style.font());
    int w = 0;
    if (iconOnly()) {
        w = m_style.height();
    } else {
        w = plaza::ui::textWidth(m_style.font(), text()) + 2 * m_style.horizontalPadding();
        // The symbol takes 13 pixels and its gap 6, the same figures as in paintEvent; change them
        // together. A standard button with a 50 pixel title and a symbol asks for 50 + 28 + 13 + 6
        // = 97 pixels.
        if (!m_symbol.isEmpty()) w += 13 + (text().isEmpty() ? 0 : 6);
    }
    return {qMax(w, m_style.minimumWidth()), m_style.height()};
}

QSize PlazaButton::minimumSizeHint() const {
    if (iconOnly()) return sizeHint();
    // A title that does not fit is cut on its one line, never wrapped.
    return {qMin(sizeHint().width(), 2 * m_style.horizontalPadding() + 40), m_style.height()};
}

void PlazaButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // The opacity stays on the painter, so it fades the box, symbol and title alike.
    if (!enabled) p.setOpacity(0.5);
    const QRectF box = QRectF(rect());
    plaza::ui::paintRoundedBox(&p, box, 8, m_style.fill(enabled, m_hovering, isDown()).current(), m_style.border().current(), 1);
    // The flag records how the focus arrived; hasFocus() confirms that it is still here.
    if (m_keyboardFocus && hasFocus()) {
        plaza::ui::paintFocusRing(&p, box, 8);
        // On a filled button the accent ring melts into the fill: an inner ring in the
        // button's text colour shows the focus there.
        if (m_style.variant == Variant::primary || m_style.variant == Variant::destructive) {
            p.save();
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(m_style.foreground().current(), 1.5));
            p.drawPath(plaza::ui::roundedRect(box.adjusted(3, 3, -3, -3), 6));
            p.restore();
        }
    }

    const QColor fg = (enabled ? m_style.foreground() : m_style.disabledForeground()).current();
    const QFontMetrics fm(m_style.font());
    const int pad = m_style.horizontalPadding();
    if (iconOnly()) {
        // An icon button without a symbol still shows a glyph rather than an empty box.
        const QString symbol = m_symbol.isEmpty() ? QStringLiteral("ellipsis") : m_symbol;
        const QRectF iconRect(box.center().x() - 7.5, box.center().y() - 7.5, 15, 15);
        PlazaIcons::paint(&p, iconRect, symbol, fg);
        return;
    }
    const int iconW = m_symbol.isEmpty() ? 0 : 13;
    const int gap = (iconW && !text().isEmpty()) ? 6 : 0;
    // Width left for the title once paddings, symbol and gap are taken. At 97 pixels wide that is
    // 97 - 28 - 13 - 6 = 50; a very narrow button gives 0, not a negative width.
    const int available = qMax(0, width() - 2 * pad - iconW - gap);
    const QString title = fm.elidedText(text(), Qt::ElideRight, available);
    const int contentW = iconW + gap + fm.horizontalAdvance(title);
    // Symbol and title are centred as one group. In the same example the content is 69 wide, so
    // the symbol starts at 14 and the title at 33.
    qreal x = (width() - contentW) / 2.0;
    if (iconW) {
        PlazaIcons::paint(&p, QRectF(x, (height() - 13) / 2.0, 13, 13), m_symbol, fg);
        x += iconW + gap;
    }
    p.setFont(m_style.font());
    p.setPen(fg);
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(title) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               title);
}

void PlazaButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    m_hovering = true;
    update();
}

void PlazaButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    m_hovering = false;
    update();
}

void PlazaButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is masked out so that it counts as a plain
    // Enter. Auto-repeat is excluded so that holding the key does not click again and again
    // through this branch.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && isEnabled() && !event->isAutoRepeat()) {
        if (menu()) showMenu();
        else click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PlazaButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    // A ring for the keyboard's focus: by Tab, or moved there by the program or a window coming
    // back after a key (not after a click).
    const Qt::FocusReason reason = event->reason();
    // Tab always gives a ring and a mouse click never does. For other reasons the last input
    // decides: a window reactivated after Escape shows the ring, after a click it does not.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      (reason != Qt::MouseFocusReason && LastInput::wasKey());
    update();
}

void PlazaButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

// Limits presses to the drawn shape: a click in the extreme corner, outside the 8 pixel curve,
// does not press the button.
bool PlazaButton::hitButton(const QPoint& pos) const {
    return plaza::ui::roundedRect(QRectF(rect()), 8).contains(pos);
}
