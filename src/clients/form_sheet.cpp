/*
 * Builds the modal frame that the edit sheets share and carries out their save. Fields made by the
 * builders emit edited, which leads to refresh(); that derives the state of Save, Cancel and the
 * banner from the busy flag, the held notice, the save rule and the last error. run() sets the
 * busy flag, awaits the save callback, and then closes the sheet or leaves it open with the error.
 * The callbacks are set after construction, and without a save callback run() does nothing.
 */
#include "clients/form_sheet.h"

#include "api/errors.h"
#include "clients/client_record_model.h"
#include "clients/client_widgets.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/shell_paint.h"
#include "design/widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using plaza::clients::caption;

PlazaFormSheet::PlazaFormSheet(const QString& title, const QString& subtitle, const QString& saveTitle,
                               QWidget* parent)
    : QDialog(parent), m_saveTitle(saveTitle) {
    setObjectName(QStringLiteral("PlazaFormSheet"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    setFixedWidth(480);
    PlazaShellPaint::fillBackground(this, PlazaTokens::card);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(this);
    auto* hcol = new QVBoxLayout(header);
    hcol->setContentsMargins(22, 20, 22, 14);
    hcol->setSpacing(4);
    auto* titleLabel = plaza::clients::text(title, PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, header);
    titleLabel->setHeading(true);
    hcol->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        hcol->addWidget(plaza::clients::text(subtitle, caption(), PlazaTokens::mutedForeground, header));
    col->addWidget(header);

    auto rule = [this] {
        auto* line = new QWidget(this);
        line->setFixedHeight(1);
        PlazaShellPaint::fillBackground(line, PlazaTokens::border);
        return line;
    };
    col->addWidget(rule());

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Caps the fields' height, so a long sheet scrolls while its title and buttons stay in view.
    scroll->setMaximumHeight(460);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plaza::ui::styleScrollBars(scroll);
    auto* fieldsHost = new QWidget(scroll);
    PlazaShellPaint::fillBackground(fieldsHost, PlazaTokens::card);
    m_fields = new QVBoxLayout(fieldsHost);
    m_fields->setContentsMargins(22, 22, 22, 22);
    m_fields->setSpacing(12);
    scroll->setWidget(fieldsHost);
    col->addWidget(scroll, 1);

    // Placed outside the scroll area, so the problem line stays visible wherever the fields are
    // scrolled to.
    m_problem = plaza::clients::text(QString(), caption(), PlazaTokens::warning, this);
    m_problem->setObjectName(QStringLiteral("sheetProblem"));
    plaza::clients::makeAlert(m_problem);
    m_problem->setContentsMargins(22, 0, 22, 8);
    m_problem->hide();
    col->addWidget(m_problem);

    m_banner = new PlazaErrorBanner(QString(), {}, this);
    m_banner->setObjectName(QStringLiteral("sheetError"));
    m_banner->hide();
    col->addWidget(m_banner);
    col->addWidget(rule());

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(22, 14, 22, 14);
    buttons->addStretch(1);
    m_cancel = new PlazaButton(QStringLiteral("Cancel"),
                               PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard}, this);
    m_cancel->setObjectName(QStringLiteral("sheetCancel"));
    // A dialog's push buttons are auto-default, so Enter on a focused Cancel would press it; with
    // this off, Enter goes to Save.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy) reject();
    });
    m_saveButton = new PlazaButton(saveTitle,
                                   PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard},
                                   this);
    m_saveButton->setObjectName(QStringLiteral("sheetSave"));
    m_saveButton->setDefault(true);
    // A click handler cannot await, so the task that run() returns is handed to start().
    connect(m_saveButton, &QPushButton::clicked, this, [this] { PlazaClientRecordModel::start(run()); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_saveButton);
    col->addLayout(buttons);

    // One connection serves the builder-made fields. A widget passed to addWidget is not connected
    // to edited here, so its sheet has to call refresh() or emit edited itself.
    connect(this, &PlazaFormSheet::edited, this, &PlazaFormSheet::refresh);
}

void PlazaFormSheet::setCanSave(std::function<bool()> canSave) {
    m_canSave = std::move(canSave);
    // Asked at once, so Save reflects the rule before the first edit.
    refresh();
}

void PlazaFormSheet::setSave(std::function<QCoro::Task<void>()> save) { m_save = std::move(save); }
void PlazaFormSheet::setSignedOut(std::function<void()> signedOut) { m_signedOut = std::move(signedOut); }

void PlazaFormSheet::setHeld(std::function<QString()> held) {
    m_held = std::move(held);
    refresh();
}

// The held notice outranks the last failure but does not erase it: once the hold's text is empty,
// m_error shows again.
QString PlazaFormSheet::error() const {
    const QString held = m_held ? m_held() : QString();
    return held.isEmpty() ? m_error : held;
}

PlazaLabel* PlazaFormSheet::addLabel(const QString& value) {
    // Created without a parent; adding it to the layout gives it to the fields' host widget.
    auto* label = plaza::clients::text(value, PlazaTokens::Typeface::system(12, QFont::Medium),
                                       PlazaTokens::mutedForeground);
    m_fields->addWidget(label);
    return label;
}

QLineEdit* PlazaFormSheet::addLineEdit(const QString& label, const QString& value, const QString& placeholder) {
    auto* caption = addLabel(label);
    auto* field = new QLineEdit(value);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(label);
    plaza::clients::styleField(field);
    caption->setBuddy(field);
    // Connected after the initial value went in through the constructor, so filling a sheet does
    // not count as an edit.
    connect(field, &QLineEdit::textChanged, this, &PlazaFormSheet::edited);
    m_fields->addWidget(field);
    return field;
}

QPlainTextEdit* PlazaFormSheet::addTextEdit(const QString& label, const QString& value, int height) {
    auto* caption = addLabel(label);
    auto* field = new QPlainTextEdit(value);
    field->setFixedHeight(height);
    // Tab moves on to the next field instead of typing a tab character.
    field->setTabChangesFocus(true);
    field->setAccessibleName(label);
    plaza::clients::styleField(field);
    caption->setBuddy(field);
    connect(field, &QPlainTextEdit::textChanged, this, &PlazaFormSheet::edited);
    m_fields->addWidget(field);
    return field;
}

// Escape and the window's close button arrive here without passing Cancel's click handler, so the
// busy test is needed here too.
void PlazaFormSheet::reject() {
    if (!m_busy) QDialog::reject();
}

void PlazaFormSheet::addWidget(QWidget* widget) { m_fields->addWidget(widget); }

void PlazaFormSheet::setProblem(const QString& problem) { plaza::clients::showAlert(m_problem, problem); }

void PlazaFormSheet::refresh() {
    const QString held = m_held ? m_held() : QString();
    // Without a rule, Save is allowed. The rule is not asked while a save runs or a write is held.
    const bool can = !m_busy && held.isEmpty() && (!m_canSave || m_canSave());
    // The held write's notice stands in the banner while it is held; then the last failure's.
    const QString banner = m_busy ? QString() : error();
    if (banner.isEmpty()) {
        m_banner->hide();
    } else if (m_banner->isHidden() || m_bannerText != banner) {
        // The message is set only when it is new or the banner was hidden, so refreshing on each
        // keystroke does not set the same text again.
        m_bannerText = banner;
        m_banner->setMessage(banner);
        m_banner->show();
    }
    m_saveButton->setEnabled(can);
    m_saveButton->setText(m_busy ? QStringLiteral("Saving…") : m_saveTitle);
    m_cancel->setEnabled(!m_busy);
}

QCoro::Task<void> PlazaFormSheet::run() {
    // A sheet whose save went through (it closed) never saves again.
    if (m_busy || !m_save || result() == QDialog::Accepted) co_return;
    // Tested again because run() is public and can be called without the button whose enabled
    // state refresh() maintains.
    if ((m_canSave && !m_canSave()) || (m_held && !m_held().isEmpty())) co_return;
    // The sheet may be destroyed while the save is suspended; no member may be touched afterwards
    // until this pointer has been tested.
    QPointer<PlazaFormSheet> self(this);
    m_busy = true;
    m_error.clear();
    m_banner->hide();
    refresh();
    std::exception_ptr error;
    try {
        co_await m_save();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    // Has to be cleared before the sheet closes, since reject() is ignored while busy.
    m_busy = false;
    refresh();
    if (!error) {
        accept();
        co_return;
    }
    if (PlazaAPIError::isSignedOut(error)) {
        // Copied into the coroutine before closing, because closing may lead to the sheet's
        // deletion and the callback would go with it.
        const auto signedOut = m_signedOut;
        reject();
        if (signedOut) signedOut();
        co_return;
    }
    m_error = PlazaClientRecord::describe(error);
    refresh();
}
