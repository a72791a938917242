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

void plazaOpenBuiltSheet(QWidget* owner,
                         const std::function<QDialog*(QWidget* parent, PlazaAPI& api, std::function<void()> signedOut,
                                                      std::function<void(const QString&)> created,
                                                      std::function<void()> cancelled)>& build,
                         PlazaAPI& api, const std::function<void()>& signedOut, QPointer<QDialog>& slot,
                         std::function<void(const QString&)> onCreated) {
    if (!build || slot) return;
    QPointer<QWidget> guard(owner);
    QPointer<QDialog>* held = &slot;
    QDialog* sheet = build(
        owner, api, signedOut,
        [guard, held, onCreated](const QString& id) {
            if (!guard) return;
            if (*held) (*held)->close();
            onCreated(id);
        },
        [guard, held] {
            if (guard && *held) (*held)->close();
        });
    if (!sheet) return;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    slot = sheet;
    sheet->open();
}
