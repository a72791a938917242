#include "design/pane_parts.h"

#include "design/widgets.h"

#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>

namespace plaza::ui {

QStringList clampedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList out;
    if (text.isEmpty() || maxLines < 1) return out;
    QString flow = text;
    flow.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    flow.replace(u'\r', u'\n');
    flow.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flow, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const qreal w = qMax(1, width);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(w);
        if (out.size() == maxLines - 1) {
            // The last line shown: the rest of the text on one line, cut where it overflows.
            const QString rest = flow.mid(line.textStart());
            const bool more = rest.contains(QChar::LineSeparator) || line.textStart() + line.textLength() < flow.size();
            QString oneLine = rest;
            oneLine.replace(QChar::LineSeparator, u' ');
            const QFontMetrics fm(font);
            QString shown = fm.elidedText(oneLine, Qt::ElideRight, width);
            if (more && !shown.endsWith(QChar(0x2026))) shown = fm.elidedText(oneLine.left(line.textLength()).trimmed() + QChar(0x2026), Qt::ElideRight, width);
            out.append(shown);
            break;
        }
        QString piece = flow.mid(line.textStart(), line.textLength());
        piece.remove(QChar::LineSeparator);
        while (piece.endsWith(u' ')) piece.chop(1);
        out.append(piece);
    }
    layout.endLayout();
    return out;
}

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

PlazaClampedLabel::PlazaClampedLabel(const QString& text, const QFont& font, const PlazaColor& color, int maxLines, QWidget* parent)
    : PlazaLabel(text, font, color, parent), m_maxLines(qMax(1, maxLines)) {
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int PlazaClampedLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const qsizetype lines = plaza::ui::clampedLines(text(), font(), width - m.left() - m.right(), m_maxLines).size();
    return QFontMetrics(font()).lineSpacing() * int(qMax<qsizetype>(1, lines)) + m.top() + m.bottom();
}

QSize PlazaClampedLabel::sizeHint() const {
    const int width = PlazaLabel::sizeHint().width();
    return {width, heightForWidth(width)};
}

QSize PlazaClampedLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(QStringLiteral("\u2026")) * 2 + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

void PlazaClampedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = contentsRect();
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetrics fm(font());
    int y = area.top();
    for (const QString& line : plaza::ui::clampedLines(text(), font(), area.width(), m_maxLines)) {
        if (y + fm.height() > area.bottom() + 1 && y > area.top()) break;
        p.drawText(QRect(area.left(), y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += fm.lineSpacing();
    }
}
