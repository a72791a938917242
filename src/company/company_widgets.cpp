#include "company/company_widgets.h"

#include "design/icons.h"
#include "design/plain_text.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

PlazaCompanyCard::PlazaCompanyCard(int padding, QWidget* parent) : QWidget(parent) {
    setContentsMargins(padding, padding, padding, padding);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaCompanyCard::setFill(const PlazaColor& fill) {
    m_fill = fill;
    update();
}

void PlazaCompanyCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()), 12, m_fill.current(), PlazaTokens::cardRing.current(), 1);
}

PlazaTokenBackground::PlazaTokenBackground(const PlazaColor& fill, bool bottomRule, QWidget* parent)
    : PlazaHeaderRow(parent, fill) {
    setLineShown(bottomRule);
}

PlazaCompanyCheckBox::PlazaCompanyCheckBox(const QString& title, QWidget* parent)
    : QCheckBox(plaza::ui::literalText(title), parent), m_title(title) {
    setAccessibleName(title);
    setFont(PlazaTokens::Typeface::body());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

QSize PlazaCompanyCheckBox::sizeHint() const {
    return {16 + 8 + plaza::ui::textWidth(font(), m_title) + 4, std::max(22, fontMetrics().height() + 6)};
}

bool PlazaCompanyCheckBox::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void PlazaCompanyCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1.5, (height() - 16) / 2.0, 15, 15);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    QColor fill = on ? PlazaTokens::primary.current() : PlazaTokens::card.current();
    QColor edge = on ? PlazaTokens::primary.current() : PlazaTokens::mutedForeground.current();
    if (!on && underMouse()) fill = PlazaTokens::muted.current();
    if (!enabled) {
        fill.setAlphaF(fill.alphaF() * 0.5f);
        edge.setAlphaF(edge.alphaF() * 0.5f);
    }
    plaza::ui::paintRoundedBox(&p, box, 4, fill, edge, 1.2);
    if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + 3.5, box.center().y() + 0.5);
        tick.lineTo(box.left() + 6.5, box.bottom() - 3.5);
        tick.lineTo(box.right() - 3, box.top() + 4);
        p.setPen(QPen(PlazaTokens::primaryForeground.current(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    QColor ink = PlazaTokens::foreground.current();
    if (!enabled) ink = PlazaTokens::mutedForeground.current();
    p.setPen(ink);
    p.setFont(font());
    const QRectF label(box.right() + 8, 0, width() - box.right() - 8, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fontMetrics().elidedText(m_title, Qt::ElideRight, int(label.width())));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5);
}

namespace PlazaCompanyUi {

void chainInOrder(const QList<QWidget*>& heads, QWidget* content) {
    QWidget* previous = nullptr;
    const auto follow = [&previous](QWidget* w) {
        if (!w || !(w->focusPolicy() & Qt::TabFocus) || w->isWindow()) return;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    };
    for (QWidget* w : heads) follow(w);
    if (content)
        for (QWidget* w : content->findChildren<QWidget*>()) follow(w);
}

void clear(QBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* l = item->layout()) {
            if (auto* box = qobject_cast<QBoxLayout*>(l)) clear(box);
        }
        delete item;
    }
}

}  // namespace PlazaCompanyUi
