#include "documents/documents_parts.h"

#include "design/banners.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>

PlazaDocumentsSearchField::PlazaDocumentsSearchField(const QString& placeholder, const PlazaColor& ground, bool bordered,
                                                     QWidget* parent)
    : QWidget(parent), m_ground(ground), m_bordered(bordered), m_field(new QLineEdit(this)) {
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    auto* glass = new PlazaSymbolView(QStringLiteral("magnifyingglass"), 13, PlazaTokens::mutedForeground, this);
    plaza::ui::setAccessibleHidden(glass);
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_field->setFont(PlazaTokens::Typeface::body());
    m_field->setClearButtonEnabled(true);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_field->installEventFilter(this);
    row->addWidget(glass);
    row->addWidget(m_field, 1);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

bool PlazaDocumentsSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void PlazaDocumentsSearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(m_bordered ? QPen(PlazaTokens::border.current(), 1) : Qt::NoPen);
    p.setBrush(m_ground.current());
    p.drawPath(plaza::ui::roundedRect(r, 8));
    if (m_field->hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), 8);
}

PlazaDocumentsSheet::PlazaDocumentsSheet(const QString& title, int width, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(width);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaDocumentsSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::popover.current());
}

PlazaBanner* plazaFittedBanner(PlazaBanner* banner) {
    for (PlazaLabel* label : banner->findChildren<PlazaLabel*>()) {
        if (!label->wordWrap()) continue;
        QSizePolicy policy = label->sizePolicy();
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
        label->setMinimumHeight(label->fontMetrics().height());
    }
    return banner;
}
