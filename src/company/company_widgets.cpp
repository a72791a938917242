#include "company/company_widgets.h"

#include "design/widgets.h"

#include <QBoxLayout>
#include <QPainter>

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

namespace PlazaCompanyUi {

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
