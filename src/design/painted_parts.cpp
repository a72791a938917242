/*
 * Paints capsules, search frames and header rows straight from colour tokens. The widgets resolve
 * their tokens while painting, so a change of appearance needs no stored colours replaced, only
 * the repaint that their theme callbacks ask for. The search frame wraps a real line edit and
 * watches its focus through an event filter, because the ring is drawn by the frame and not by the
 * field.
 */
#include "design/painted_parts.h"

#include "design/widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>

PlazaCapsule::PlazaCapsule(const Style& style, QWidget* parent) : QWidget(parent), m_style(style) {
    setFont(style.font);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

PlazaCapsule::PlazaCapsule(QWidget* parent) : PlazaCapsule(Style{}, parent) {}

// Fixes the width to the text plus padding on both sides: a text 30 wide with padding 8 gives 46.
// The height is left to the caller or the layout.
void PlazaCapsule::setText(const QString& text) {
    m_text = text;
    setFixedWidth(plaza::ui::textWidth(m_style.font, text) + 2 * m_style.padding);
    setAccessibleName(text);
    update();
}

void PlazaCapsule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_style.ground.current());
    // Half the height as radius makes the ends full semicircles: 10 for a capsule 20 high.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    if (m_text.isEmpty()) return;
    p.setPen(m_style.text.current());
    p.setFont(m_style.font);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

PlazaSearchFrame::PlazaSearchFrame(const QString& placeholder, const Style& style, QWidget* parent)
    : QWidget(parent), m_style(style), m_field(new QLineEdit(this)) {
    setFixedHeight(style.height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    auto* glass = new PlazaSymbolView(QStringLiteral("magnifyingglass"), style.glass, PlazaTokens::mutedForeground, this);
    plaza::ui::setAccessibleHidden(glass);
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_field->setFont(style.font);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Focus goes to the child field, so the frame gets no focus events of its own and has to
    // listen to the field's.
    m_field->installEventFilter(this);
    row->addWidget(glass);
    row->addWidget(m_field, 1);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

PlazaSearchFrame::PlazaSearchFrame(const QString& placeholder, QWidget* parent) : PlazaSearchFrame(placeholder, Style{}, parent) {}

bool PlazaSearchFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    // The event is only observed; passing it to the base lets the field still handle it.
    return QWidget::eventFilter(watched, event);
}

void PlazaSearchFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-wide pen is centred on its path, so the half-pixel inset keeps the stroke inside: a left
    // edge at 0.5 covers 0 to 1 exactly.
    const QRectF r = m_style.bordered ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    p.setPen(m_style.bordered ? QPen(PlazaTokens::border.current(), 1) : QPen(Qt::NoPen));
    p.setBrush(m_style.ground.current());
    p.drawPath(plaza::ui::roundedRect(r, m_style.radius));
    if (m_field->hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), m_style.radius);
}

PlazaHeaderRow::PlazaHeaderRow(QWidget* parent, PlazaColor ground, PlazaColor line)
    : QWidget(parent), m_ground(ground), m_line(line) {
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaHeaderRow::setLineShown(bool shown) {
    m_lineShown = shown;
    update();
}

void PlazaHeaderRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_ground.current().alpha() > 0) p.fillRect(rect(), m_ground.current());
    // Drawn after the ground so that it stays on top; in a row 52 high it fills y 51 to 52.
    if (m_lineShown) p.fillRect(QRectF(0, height() - 1, width(), 1), m_line.current());
}
