// The sheet of a key shown once.
#include "portals/portals_view.h"

#include "design/components.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

namespace {
// The sheet of a key shown once closes only through its "Done": neither Return (no button is the
// sheet's default) nor Escape drops the key before the user has copied it.
class ShownOnceSheet : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool bare = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (bare && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};
}  // namespace

void PlazaPortalsView::openKeySheet() {
    const auto key = *m_model.state().revealedKey;
    auto* d = sheetDialog(this, key.title, 520, new ShownOnceSheet(this));
    auto* l = vbox(d, 14, 24);
    l->addWidget(text(key.title, title2()));
    auto* warn = hbox(6);
    auto* mark = new PlazaSymbolView(QStringLiteral("key.fill"), 14, PlazaVisualStyle::warn);
    plaza::ui::setAccessibleHidden(mark);
    warn->addWidget(mark);
    warn->addWidget(text(QStringLiteral("Shown once. Copy it now; Plaza keeps only a fingerprint."), callout(), PlazaVisualStyle::warn), 1);
    l->addLayout(warn);
    auto* box = subtleBox(8);
    auto* bl = vbox(box, 0, 10);
    QFont mono = T::mono();
    bl->addWidget(text(key.key, mono, PlazaVisualStyle::ink, true));
    l->addWidget(box);
    l->addWidget(text(key.help, caption(), PlazaVisualStyle::muted, true));
    auto* row = hbox(8);
    auto* copyKey = button(QStringLiteral("Copy key"), Style::Variant::outline, Style::Size::standard);
    const QString value = key.key;
    connect(copyKey, &QPushButton::clicked, this, [this, value] { copy(value); });
    row->addWidget(copyKey);
    row->addStretch(1);
    // "Done" drops the key: it is pressed, never the default.
    auto* done = button(QStringLiteral("Done"), Style::Variant::primary, Style::Size::standard);
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, d, &QDialog::accept);
    row->addWidget(done);
    l->addLayout(row);
    m_sheet = d;
    connect(d, &QDialog::finished, this, [this] {
        m_sheetKind.clear();
        m_sheet = nullptr;
        m_model.closeKey();
    });
    d->open();
    // The keyboard starts on the copy, the sheet's one action that keeps the key.
    copyKey->setFocus(Qt::OtherFocusReason);
}
