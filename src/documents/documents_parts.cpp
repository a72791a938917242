#include "documents/documents_parts.h"

#include "design/banners.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>

PlazaDocumentsSearchField::PlazaDocumentsSearchField(const QString& placeholder, const PlazaColor& ground, bool bordered,
                                                     QWidget* parent)
    : PlazaSearchFrame(placeholder,
                       {.ground = ground, .bordered = bordered, .radius = 8, .height = 30, .font = PlazaTokens::Typeface::body()},
                       parent) {
    field()->setClearButtonEnabled(true);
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
