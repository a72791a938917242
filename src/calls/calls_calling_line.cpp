// The user's calling line and the phone that rings first (the phone pane's gear opens it).
#include "calls/calls_view.h"

#include "calls/calls_view_parts.h"
#include "crm/crm_edit.h"
#include "design/buttons.h"
#include "design/plain_text.h"
#include "design/time_text.h"
#include "design/widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PlazaCallsUI;

// Both flags must be true for "Ready": the settings' active flag passed in and the employee's own
// enabled flag, so an enabled line still reads "Paused" while the settings are inactive or not
// loaded. A missing number gives "Not assigned".
QString NativeCallingLine::title(const PlazaCallEmployee& mine, bool active) {
    return QStringLiteral("My calling line \u00B7 ") + (mine.number ? plaza::ui::phoneText(*mine.number) : QStringLiteral("Not assigned")) +
           QStringLiteral(" \u00B7 ") + (active && mine.enabled ? QStringLiteral("Ready") : QStringLiteral("Paused"));
}

NativeCallingLine::NativeCallingLine(PlazaPhonePaneModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    m_disclosure = new QToolButton(this);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setCheckable(true);
    m_disclosure->setFont(PlazaTokens::Typeface::bodyStrong());
    m_disclosure->setFocusPolicy(Qt::StrongFocus);
    col->addWidget(m_disclosure);
    m_content = new QWidget(this);
    auto* inner = new QVBoxLayout(m_content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* row = new QHBoxLayout;
    m_cell = new QLineEdit(m_content);
    m_cell->setPlaceholderText(QStringLiteral("+15551234567"));
    m_cell->setAccessibleName(QStringLiteral("Phone to ring first"));
    m_cell->setMaximumWidth(240);
    row->addWidget(m_cell, 1);
    m_save = new PlazaButton(QStringLiteral("Save number"), PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small},
                             m_content);
    row->addWidget(m_save);
    inner->addLayout(row);
    PlazaLabel* note = label(QStringLiteral("Calls from the CRM ring your phone, then connect to the prospect."),
                             PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_content);
    note->setWordWrap(true);
    inner->addWidget(note);
    // Hidden to match the button's starting state, unchecked with a right arrow; from here on the
    // toggled handler keeps arrow and content in step.
    m_content->hide();
    col->addWidget(m_content);
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_content->setVisible(open);
        adjustSize();
        // A popup does not shrink or grow with its contents by itself, so it is resized after this
        // widget. The test against this skips the case where the widget is its own window and has
        // just been resized.
        if (QWidget* w = window(); w != this && w->windowFlags().testFlag(Qt::Popup)) w->adjustSize();
    });
    // textEdited reports only the user's typing, not setText, so the text that redraw puts in does
    // not come back to the model as an edit.
    connect(m_cell, &QLineEdit::textEdited, &m_model, &PlazaPhonePaneModel::setCell);
    connect(m_save, &QPushButton::clicked, &m_model, &PlazaPhonePaneModel::saveCell);
    connect(&m_model, &PlazaPhonePaneModel::changed, this, &NativeCallingLine::redraw);
    // Fills the heading and the field from what the model already holds, since changed may not
    // come for a while.
    redraw();
}

void NativeCallingLine::redraw() {
    const std::optional<PlazaCallEmployee> mine = m_model.mine();
    // Until the settings name the user's own line, the heading keeps the text it had.
    if (mine) {
        const QString t = title(*mine, m_model.settings() && m_model.settings()->active);
        m_disclosure->setText(plaza::ui::literalText(t));  // the number is service text
        m_disclosure->setAccessibleName(t);
    }
    // setText moves the cursor to the end. Each keystroke comes back here through setCell and
    // changed with equal text, so the comparison keeps the cursor where the user is typing.
    if (m_cell->text() != m_model.cell()) m_cell->setText(m_model.cell());
    // Trimmed as saveCell trims it, so a field of spaces alone counts as empty.
    m_save->setEnabled(!m_model.busy() && !PlazaCRMEdit::trimSpaces(m_model.cell()).isEmpty());
}
