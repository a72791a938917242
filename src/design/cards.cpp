/*
 * Draws and drives the cards and list rows: a selectable card that lifts on hover, a plain card
 * surface, and a flat row highlight. Both cards reserve a margin for their shadow, and cardRect()
 * takes it off again to find the visible card for painting and, on the selectable one, for hit
 * tests. Hover on the selectable card is a fraction moved by an animation, while a row simply
 * switches its fill. Pointer and key input ends in a clicked() signal; the selected state is
 * changed only through setSelected().
 */
#include "design/cards.h"

#include "design/widgets.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

// Blends each channel, alpha included, in a straight line: t = 0 gives a, t = 1 gives b, and an
// alpha going from 1.0 to 0.6 is 0.8 halfway. Keep t within 0 to 1, since fromRgbF expects
// channels in that range.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

}  // namespace

// ---- PlazaCardChrome -----------------------------------------------------------------

PlazaCardChrome::PlazaCardChrome(bool selected, QWidget* parent)
    : QWidget(parent), m_selected(selected), m_animation(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps child content off the strip where the shadow is drawn; cardRect() removes the same
    // margins.
    setContentsMargins(kPlazaCardShadowMargins);
    m_animation->setDuration(120);
    // OutCubic does not overshoot, so the hover fraction stays between 0 and 1, as mix() needs.
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hover = v.toReal();
        update();
    });
    plaza::ui::setAccessibleSelected(this, selected);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaCardChrome::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;  // a change of selection alone is not animated
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

void PlazaCardChrome::setPadding(int padding) {
    // Computed from the shadow margins each time, so a second call replaces the earlier padding
    // instead of adding to it.
    setContentsMargins(kPlazaCardShadowMargins + QMargins(padding, padding, padding, padding));
}

QRectF PlazaCardChrome::cardRect(const QRectF& outer) {
    return outer.marginsRemoved(QMarginsF(kPlazaCardShadowMargins));
}

// Works from its arguments alone and restores the painter. The shadow grows with hover from blur 3
// and offset 1 to blur 8 and offset 3; at 0.5 they are 5.5 and 2.
void PlazaCardChrome::paint(QPainter* p, const QRectF& card, bool selected, qreal hover) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const qreal blur = 3 + (8 - 3) * hover;
    const qreal dy = 1 + (3 - 1) * hover;
    plaza::ui::paintShadowUnderOpaqueBox(p, card, 10, PlazaTokens::shadowPopover.current(), blur, dy);
    QColor border;
    qreal width;
    // A selected card keeps its full border whatever the hover; only its shadow still moves.
    if (selected) {
        border = PlazaTokens::primary.current();
        width = 1.5;
    } else {
        border = mix(PlazaTokens::input.current(), PlazaTokens::primary.opacity(0.6).current(), hover);
        width = 1 + 0.5 * hover;
    }
    plaza::ui::paintRoundedBox(p, card, 10, PlazaTokens::card.current(), border, width);
    p->restore();
}

void PlazaCardChrome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(&p, cardRect(QRectF(rect())), m_selected, m_hover);
}

void PlazaCardChrome::setHovering(bool on) {
    if (m_hovering == on) return;
    m_hovering = on;
    // A running animation ignores start(), so it is stopped first. The new run begins at the
    // current fraction: leaving at 0.4 goes from 0.4 to 0 without a jump.
    m_animation->stop();
    m_animation->setStartValue(m_hover);
    m_animation->setEndValue(on ? 1.0 : 0.0);
    m_animation->start();
}

void PlazaCardChrome::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void PlazaCardChrome::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void PlazaCardChrome::mousePressEvent(QMouseEvent* event) {
    // Only a left press inside the rounded card arms a click. Presses on the shadow margin go to
    // the base class, which lets them pass to the parent.
    m_pressed = event->button() == Qt::LeftButton &&
                plaza::ui::roundedRect(cardRect(QRectF(rect())), 10).contains(event->position());
    if (!m_pressed) QWidget::mousePressEvent(event);
}

void PlazaCardChrome::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = plaza::ui::roundedRect(cardRect(QRectF(rect())), 10).contains(event->position());
    // The release must also fall inside the card, so dragging off before letting go cancels the
    // click.
    if (m_pressed && inside && event->button() == Qt::LeftButton) {
        // Cleared before the signal, so a slot that opens a dialog with its own event loop finds
        // the card already released.
        m_pressed = false;
        emit clicked();
        return;
    }
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void PlazaCardChrome::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        // Returning without the base class leaves the event accepted, so the key does not travel
        // on to a parent, such as a dialog that would press its default button.
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- PlazaCardSurface ----------------------------------------------------------------

PlazaCardSurface::PlazaCardSurface(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius) {
    setContentsMargins(kPlazaCardShadowMargins);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaCardSurface::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void PlazaCardSurface::setPadding(int padding) {
    setContentsMargins(kPlazaCardShadowMargins + QMargins(padding, padding, padding, padding));
}

void PlazaCardSurface::paint(QPainter* p, const QRectF& card, qreal radius) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The same blur and offset as a selectable card at rest, so the two look alike side by side.
    plaza::ui::paintShadowUnderOpaqueBox(p, card, radius, PlazaTokens::shadowPopover.current(), 3, 1);
    plaza::ui::paintRoundedBox(p, card, radius, PlazaTokens::card.current(), PlazaTokens::input.current(), 1);
    p->restore();
}

void PlazaCardSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(&p, PlazaCardChrome::cardRect(QRectF(rect())), m_radius);
}

// ---- PlazaRowHighlight ---------------------------------------------------------------

PlazaRowHighlight::PlazaRowHighlight(bool selected, QWidget* parent) : QWidget(parent), m_selected(selected) {
    setAttribute(Qt::WA_Hover);
    plaza::ui::setAccessibleSelected(this, selected);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaRowHighlight::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

PlazaColor PlazaRowHighlight::fill(bool selected, bool hovered) {
    // Selection wins over hover: a selected row does not change under the pointer.
    if (selected) return PlazaTokens::brandSoft;
    return hovered ? PlazaTokens::accent : PlazaColor::clear();
}

void PlazaRowHighlight::paint(QPainter* p, const QRectF& row, bool selected, bool hovered) {
    // No border is drawn, and with a clear fill an idle row shows what lies behind it.
    plaza::ui::paintRoundedBox(p, row, 8, fill(selected, hovered).current(), QColor(), 0);
}

void PlazaRowHighlight::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(&p, QRectF(rect()), m_selected, m_hovering);
}

void PlazaRowHighlight::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovering = true;
    update();
}

void PlazaRowHighlight::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovering = false;
    update();
}

void PlazaRowHighlight::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && plaza::ui::roundedRect(QRectF(rect()), 8).contains(event->position())) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
