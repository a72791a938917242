// The round symbol button of the calls page's rows, cards and badges.
#include "calls/calls_view.h"

#include "calls/calls_view_parts.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/widgets.h"

#include <QPainter>

using namespace PlazaCallsUI;

// Paints a symbol centred in a tinted circle of fixed size, choosing its colours from the enabled,
// pressed and hovered state at each paint.
NativeRoundButton::NativeRoundButton(const QString& symbol, const PlazaColor& tint, const QString& help, int diameter,
                                     int symbolSize, bool solid, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_tint(tint), m_diameter(diameter), m_symbolSize(symbolSize), m_solid(solid) {
    setToolTip(plaza::ui::plainToolTip(help));
    setAccessibleName(help);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

// From here on this colour replaces the themed tint, which is otherwise read afresh at each paint
// and so follows the theme.
void NativeRoundButton::setTint(const QColor& tint) {
    m_fixedTint = tint;
    update();
}

void NativeRoundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_fixedTint ? *m_fixedTint : m_tint.current();
    // The half pixel inset keeps the smoothed edge inside the widget: a diameter of 28 spans 0.5
    // to 27.5.
    const QRectF circle(0.5, 0.5, m_diameter - 1, m_diameter - 1);
    QColor fill, symbol;
    // Disabled comes first and overrides both the solid and the tinted look, so the tint does not
    // show then.
    if (!isEnabled()) {
        fill = alpha(PlazaTokens::muted.current(), 0.6);
        symbol = alpha(PlazaTokens::faint.current(), 0.6);
    } else if (m_solid) {
        fill = isDown() ? tint.darker(115) : tint;
        symbol = Qt::white;
    } else {
        fill = alpha(tint, isDown() ? 0.22 : underMouse() ? 0.18 : 0.12);
        symbol = tint;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    const qreal s = m_symbolSize;
    PlazaIcons::paint(&p, QRectF((m_diameter - s) / 2.0, (m_diameter - s) / 2.0, s, s), m_symbol, symbol);
    if (hasFocus()) plaza::ui::paintFocusRing(&p, circle, m_diameter / 2.0);
}
