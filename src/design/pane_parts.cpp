#include "design/pane_parts.h"

#include "design/widgets.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>

namespace plaza::ui {

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

QScrollArea* clearScrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    styleScrollBars(area);
    QPalette clear = area->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    area->setPalette(clear);
    area->setAutoFillBackground(false);
    area->viewport()->setPalette(clear);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

}  // namespace plaza::ui

PlazaActionRow::PlazaActionRow(std::function<void()> action, qreal radius, bool hoverGround, QWidget* parent)
    : QWidget(parent), m_action(std::move(action)), m_radius(radius), m_hoverGround(hoverGround) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void PlazaActionRow::setSelected(bool selected) {
    m_selected = selected;
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

void PlazaActionRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action) m_action();
}

void PlazaActionRow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_action) {
        m_action();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlazaActionRow::enterEvent(QEnterEvent*) { update(); }
void PlazaActionRow::leaveEvent(QEvent*) { update(); }
void PlazaActionRow::focusInEvent(QFocusEvent*) { update(); }
void PlazaActionRow::focusOutEvent(QFocusEvent*) { update(); }

void PlazaActionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ground(Qt::transparent);
    if (m_selected) {
        ground = PlazaTokens::selectedRow.current();
    } else if (m_hoverGround && underMouse()) {
        ground = PlazaTokens::muted.current();
        ground.setAlphaF(ground.alphaF() * 0.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawPath(plaza::ui::roundedRect(QRectF(rect()), m_radius));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()).adjusted(2, 2, -2, -2), m_radius > 0 ? m_radius : 6);
}
