/*
 * Gives the document sheets their common look and key handling, and opens sheets that a caller's
 * builder makes. The widgets and filters made here end up under the given field or sheet as Qt
 * children and are deleted with it. The opener shares one QPointer slot with its caller: the slot
 * is full while a sheet is open and empties when Qt deletes that sheet, which lets the next one
 * open.
 */
#include "documents/documents_parts.h"

#include "design/banners.h"
#include "design/buttons.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPainter>

PlazaDocumentsSearchField::PlazaDocumentsSearchField(const QString& placeholder, const PlazaColor& ground, bool bordered,
                                                     QWidget* parent)
    : PlazaSearchFrame(placeholder,
                       {.ground = ground, .bordered = bordered, .radius = 8, .height = 30, .font = PlazaTokens::Typeface::body()},
                       parent) {
    field()->setClearButtonEnabled(true);
    // The field's own style sheet keeps it from taking a later appearance's placeholder colour
    // from the application: it is set here, on every change.
    plaza::ui::onThemeChange(field(), [f = field()] {
        // Works on a copy of the field's palette so that roles other than the placeholder keep
        // their colours; the three groups cover an active, inactive and disabled field alike.
        QPalette palette = f->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::PlaceholderText, PlazaTokens::faint.current());
        f->setPalette(palette);
    });
}

PlazaDocumentsSheet::PlazaDocumentsSheet(const QString& title, int width, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // Qt deletes the sheet once it closes, so create it with new and keep it only in a QPointer.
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
        // Lets the layout ask for the height that fits the label's width; the minimum of one text
        // line then allows a short message to shrink to a single line.
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
        label->setMinimumHeight(label->fontMetrics().height());
    }
    return banner;
}

namespace {

class KeepReturn : public QObject {
public:
    using QObject::QObject;

protected:
    // Emits returnPressed itself and then swallows the key, so neither the line edit nor the
    // dialog's default button sees it; other keys pass through. The cast is unchecked, so the
    // filter may be installed on a QLineEdit only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        emit static_cast<QLineEdit*>(watched)->returnPressed();
        return true;
    }
};

}  // namespace

void plazaKeepReturn(QLineEdit* field) { field->installEventFilter(new KeepReturn(field)); }

void plazaOpenBuiltSheet(QWidget* owner,
                         const std::function<QDialog*(QWidget* parent, PlazaAPI& api, std::function<void()> signedOut,
                                                      std::function<void(const QString&)> created,
                                                      std::function<void()> cancelled)>& build,
                         PlazaAPI& api, const std::function<void()>& signedOut, QPointer<QDialog>& slot,
                         std::function<void(const QString&)> onCreated) {
    if (!build || slot) return;
    QPointer<QWidget> guard(owner);
    // Points into the owner, so the callbacks may follow it only after guard has shown that the
    // owner still lives.
    QPointer<QDialog>* held = &slot;
    QDialog* sheet = build(
        owner, api, signedOut,
        [guard, held, onCreated](const QString& id) {
            if (!guard) return;
            // Closed before onCreated(), so that a sheet opened by it does not appear over this
            // one.
            if (*held) (*held)->close();
            onCreated(id);
        },
        [guard, held] {
            if (guard && *held) (*held)->close();
        });
    if (!sheet) return;
    sheet->setWindowModality(Qt::WindowModal);
    // This is what empties the slot after closing; without deletion the slot would stay full and
    // the first check would refuse later sheets.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    slot = sheet;
    sheet->open();
}

// The returned pointers are owned by the sheet. Callers must connect open and create themselves
// and set the visibility of errorRow and progress; only Cancel is wired here.
PlazaDraftSheetFoot plazaAddDraftSheetFoot(QDialog* sheet, QVBoxLayout* column) {
    PlazaDraftSheetFoot foot;
    foot.errorRow = new QWidget(sheet);
    auto* errorRow = new QHBoxLayout(foot.errorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    errorRow->addWidget(
        new PlazaSymbolView(QStringLiteral("exclamationmark.triangle.fill"), 13, PlazaTokens::destructive, foot.errorRow), 0,
        Qt::AlignTop);
    foot.errorText = new PlazaLabel({}, PlazaTokens::Typeface::system(13), PlazaTokens::destructive, foot.errorRow);
    foot.errorText->setWordWrap(true);
    // A refusal is announced to a screen reader.
    plaza::ui::setAccessibleRole(foot.errorText, QAccessible::AlertMessage);
    errorRow->addWidget(foot.errorText, 1);
    column->addWidget(foot.errorRow);

    auto* buttons = new QHBoxLayout;
    foot.progress = new PlazaInlineProgress(QStringLiteral("Creating…"), sheet);
    buttons->addWidget(foot.progress);
    buttons->addStretch(1);
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"),
                                   PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard}, sheet);
    foot.open = new PlazaButton(QStringLiteral("Open the draft"),
                                PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard}, sheet);
    foot.open->setAutoDefault(false);
    foot.open->setVisible(false);
    foot.create = new PlazaButton(QStringLiteral("Create draft"),
                                  PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard}, sheet);
    // Neither is a default button: Return in the sheet's fields does nothing (a create is a
    // press of "Create draft", or Space on it).
    cancel->setAutoDefault(false);
    foot.create->setAutoDefault(false);
    buttons->addWidget(foot.open);
    buttons->addWidget(cancel);
    buttons->addWidget(foot.create);
    column->addLayout(buttons);
    // reject() is virtual, so a sheet's own override runs, as in NativeDocumentDraftSheet.
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    return foot;
}
