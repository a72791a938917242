// The sheet that logs client work, then its confirmation.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"
#include "records/text_rules.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// The model holds the draft. The fields start from its values, every edit writes all four back
// through `sync`, and the confirmation after "Review" takes its text from the model, not from the
// closed sheet.
void PlazaPortalsView::openWorkSheet() {
    const auto& s = m_model.state();
    auto* d = sheetDialog(this, QStringLiteral("Log client work"), 520);
    auto* l = vbox(d, 14, 24);
    l->addWidget(text(QStringLiteral("Log client work"), title2()));
    auto* title = lineEdit(s.workTitle, QStringLiteral("What was done — e.g. Published 2 service-area pages"), QStringLiteral("Work title"));
    l->addWidget(title);
    auto* detail = new QPlainTextEdit(s.workDetail);
    detail->setPlaceholderText(QStringLiteral("Optional detail the client will see"));
    detail->setAccessibleName(QStringLiteral("Work detail"));
    detail->setTabChangesFocus(true);
    // Grows with its text from 3 to 6 lines.
    const auto fit = [detail] {
        // The layout of a QPlainTextEdit's document measures height in lines, not pixels. One line
        // gives 3, five give 5 and nine give 6, with the rest reached by scrolling.
        const int lines = qBound(3, int(detail->document()->size().height()), 6);
        detail->setFixedHeight(detail->fontMetrics().lineSpacing() * lines + 16);
    };
    fit();
    // Wrapping changes the document's size too, so a long line that breaks makes the field grow
    // without a new paragraph.
    connect(detail->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, detail, fit);
    styleField(detail);
    l->addWidget(detail);
    // The category and the date each with its label in front, in one column.
    auto* categoryRow = hbox(12);
    auto* categoryLabel = text(QStringLiteral("Category"), caption(), PlazaVisualStyle::muted);
    categoryLabel->setFixedWidth(80);
    categoryRow->addWidget(categoryLabel);
    auto* category = new QComboBox;
    category->setAccessibleName(QStringLiteral("Category"));
    category->addItems(PlazaPortalsModel::kWorkCategories);
    // A stored category that is not in the list leaves the first item selected, and the first
    // `sync` below then writes that one to the model.
    category->setCurrentText(s.workCategory);
    styleField(category);
    categoryLabel->setBuddy(category);
    categoryRow->addWidget(category, 1);
    l->addLayout(categoryRow);
    auto* dayRow = hbox(12);
    auto* dayLabel = text(QStringLiteral("Work date"), caption(), PlazaVisualStyle::muted);
    dayLabel->setFixedWidth(80);
    dayRow->addWidget(dayLabel);
    auto* day = lineEdit(s.workDay, QStringLiteral("Work date (YYYY-MM-DD)"), QStringLiteral("Work date"));
    day->setObjectName(QStringLiteral("work-day"));
    dayLabel->setBuddy(day);
    dayRow->addWidget(day, 1);
    l->addLayout(dayRow);
    l->addWidget(text(QStringLiteral("This entry appears in the client's portal and monthly reports."), caption(), PlazaVisualStyle::muted));
    auto* row = hbox(8);
    auto* cancel = button(QStringLiteral("Cancel"), Style::Variant::outline, Style::Size::standard);
    row->addWidget(cancel);
    row->addStretch(1);
    auto* review = button(QStringLiteral("Review"), Style::Variant::primary, Style::Size::standard);
    review->setDefault(true);
    row->addWidget(review);
    l->addLayout(row);
    // Judges the model's values, not the widgets', so the fields must be stored first. The title
    // must hold more than blanks, but its length is counted untrimmed: 200 characters and a
    // trailing space make 201 and disable the button.
    const auto enable = [this, review] {
        const auto& st = m_model.state();
        review->setEnabled(!st.busy && !m_model.workUncertain() && !st.workTitle.trimmed().isEmpty() &&
                           plazaGraphemeCount(st.workTitle) <= 200 && plazaGraphemeCount(st.workDetail) <= 2000 && isDay(st.workDay));
    };
    const auto sync = [this, title, detail, category, day, enable] {
        m_model.setWorkFields(title->text(), detail->toPlainText(), category->currentText(), day->text());
        enable();
    };
    // Busy and unclear states can change while the sheet is open without any edit, so the button
    // also follows the model's action changes.
    connect(&m_model, &PlazaPortalsModel::changed, review, [enable](unsigned parts) {
        if (parts & PlazaPortalsModel::Action) enable();
    });
    // Runs before the fields are connected, so that the model and the button agree with what the
    // sheet shows from the start.
    sync();
    connect(title, &QLineEdit::textEdited, d, sync);
    connect(detail, &QPlainTextEdit::textChanged, d, sync);
    connect(category, &QComboBox::currentTextChanged, d, sync);
    connect(day, &QLineEdit::textEdited, d, sync);
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    connect(review, &QPushButton::clicked, d, [this, d, sync] {
        sync();
        // After accept() the dialog is hidden but not yet deleted. The visibility test keeps a
        // second click from opening another confirmation.
        if (!m_model.state().selectedID || !d->isVisible()) return;
        // Copied before accept(), which runs the `finished` handler below and with it
        // closeWorkSheet(). The confirmation's title and day are read after that, so
        // closeWorkSheet() has to leave them in the model.
        const QString id = *m_model.state().selectedID;
        d->accept();
        const auto& st = m_model.state();
        // The entry goes to the portal the sheet was opened for, and only while it is shown.
        confirm({QStringLiteral("Add this work to the client portal?"),
                 st.workTitle + QStringLiteral(" on ") + st.workDay + QStringLiteral(" will appear in the client's portal and future reports."),
                 QStringLiteral("Add work log")},
                [this, id] { return m_model.state().selectedID == id; },
                [this, id] { PlazaPortalsModel::start(m_model.createWork(id)); });
    });
    m_sheet = d;
    // The view forgets the sheet before it tells the model, so anything closeWorkSheet() sets off
    // already finds no open sheet.
    connect(d, &QDialog::finished, this, [this] {
        m_sheetKind.clear();
        m_sheet = nullptr;
        m_model.closeWorkSheet();
    });
    d->open();
    title->setFocus();
}
