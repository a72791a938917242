/*
 * Small builders for the calls page's labels, fonts, scroll areas and clear content widgets, with
 * the paint step of a flat ground, which reads its token's current colour at each repaint.
 */
#include "calls/calls_view_parts.h"

#include "design/pane_parts.h"
#include "design/widgets.h"

#include <QPainter>

namespace PlazaCallsUI {

QColor alpha(QColor c, double a) {
    // Scales the colour's own alpha instead of replacing it: 0.5 with a factor of 0.2 ends at 0.1.
    c.setAlphaF(c.alphaF() * a);
    return c;
}

PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent) {
    auto* l = new PlazaLabel(text, font, color, parent);
    return l;
}

QFont systemFont(qreal size, QFont::Weight weight) { return PlazaTokens::Typeface::system(size, weight); }

void Fill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), alpha(m_color.current(), m_opacity));
}

QScrollArea* scrollArea(QWidget* parent) { return plaza::ui::clearScrollArea(parent); }

QWidget* transparentContent(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAutoFillBackground(false);
    return w;
}

}  // namespace PlazaCallsUI
