/*
 * Builds the documents screen and its draft dialog as views over one PlazaDocumentsHomeModel.
 * Clicks and typing become model calls; the model answers with signals, and the slots here copy
 * its state back into the widgets or open a sheet. The screen owns the model, and the draft dialog
 * works on the same one by reference, so it must not outlive the screen. Open sheets sit in
 * QPointer members that empty themselves when Qt deletes the sheet. Loading starts with the first
 * show, not in the constructor.
 */
#include "documents/documents_home_view.h"

#include "design/banners.h"
#include "design/buttons.h"
#include "design/grid_layout.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/widgets.h"
#include "documents/documents_board.h"
#include "documents/documents_desk_view.h"
#include "documents/documents_parts.h"
#include "money/money_views.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>

using namespace plaza::ui;

namespace {

// Puts the content into a wrapper with side margins of 24. The layout makes the wrapper the
// content's parent, so a banner built without a parent gets its owner here. Callers show and hide
// the wrapper, not the banner, so that the page leaves no gap for a hidden one.
QWidget* inset(QWidget* content, QWidget* parent) {
    auto* wrap = new QWidget(parent);
    auto* l = new QVBoxLayout(wrap);
    l->setContentsMargins(24, 0, 24, 0);
    l->addWidget(content);
    return wrap;
}

}  // namespace

// With a kind, the new button starts that kind directly; without one it opens a menu of kinds. The
// model is built from m_signedOut, not from the parameter, which has been moved from by then;
// m_signedOut must therefore stay declared before m_model.
NativeDocumentsHome::NativeDocumentsHome(PlazaAPI& api, std::optional<PlazaDocumentKind> kind,
                                         std::function<void()> signedOut, PlazaDocumentsSheets sheets,
                                         PlazaUrlOpener* urlOpener, PlazaClipboard* clipboard, const PlazaClock* clock,
                                         QWidget* parent)
    : QWidget(parent),
      m_api(api),
      m_signedOut(std::move(signedOut)),
      m_sheets(std::move(sheets)),
      m_urlOpener(urlOpener),
      m_clipboard(clipboard),
      m_model(new PlazaDocumentsHomeModel(api, kind, m_signedOut, clock, this)) {
    setAutoFillBackground(false);
    const PlazaDocumentKindTexts texts = m_model->texts();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);

    // Header.
    // The title, then its tools; in a narrow window the tools move under the title.
    auto* header = new QWidget(this);
    auto* row = new PlazaWrapLayout(header);
    row->setContentsMargins(24, 24, 24, 0);
    row->setSpacing(12);
    row->addWidget(new MoneyHomeTitle(texts.pageName, texts.subtitle, header));
    auto* search = new PlazaDocumentsSearchField(QStringLiteral("Search documents"), PlazaTokens::card, true, header);
    search->setFixedWidth(220);
    m_search = search->field();
    row->addWidget(search);
    m_refresh = new QToolButton(header);
    m_refresh->setAutoRaise(true);
    m_refresh->setFixedHeight(30);
    m_refresh->setIcon(PlazaIcons::icon(QStringLiteral("arrow.clockwise"), PlazaTokens::foreground));
    m_refresh->setToolTip(QStringLiteral("Refresh documents"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh documents"));
    m_refresh->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(m_refresh);
    m_new = new PlazaButton(kind ? texts.buttonLabel : QStringLiteral("New"), QStringLiteral("plus"),
                            PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard}, header);
    m_new->setAccessibleName(kind ? texts.buttonLabel : QStringLiteral("New"));
    // m_newMenu stays null for a screen with a fixed kind, so newMenu() returns null there and
    // refreshNewControl() must return before its menu part.
    if (!kind) {
        m_newMenu = new QMenu(m_new);
        m_new->setMenu(m_newMenu);
    }
    row->addWidget(m_new);
    page->addWidget(header);

    // Banners.
    m_error = plazaFittedBanner(new PlazaBanner(PlazaTone::destructive, {}, {}, {}, [this] { m_model->load(); }));
    m_errorWrap = inset(m_error, this);
    page->addWidget(m_errorWrap);
    m_notice = plazaFittedBanner(new PlazaBanner(PlazaTone::success, {}, {}, {}, {}, QStringLiteral("Open the draft")));
    m_noticeWrap = inset(m_notice, this);
    page->addWidget(m_noticeWrap);

    // Board, or its failure or loading state.
    m_stack = new QStackedWidget(this);
    m_board = new NativeDocumentsBoard(m_stack);
    m_failed = new PlazaEmptyState(QStringLiteral("Documents could not load"), QStringLiteral("wifi.exclamationmark"),
                                   QStringLiteral("Check your connection, then retry."), QStringLiteral("Retry"),
                                   [this] { m_model->load(); }, m_stack);
    // Must repeat the text just given to m_failed: showFailure() compares against it to decide
    // whether the panel has to be rebuilt.
    m_failedText = QStringLiteral("Check your connection, then retry.");
    m_loading = new PlazaLoadingState(QStringLiteral("Loading documents…"), m_stack);
    m_stack->addWidget(m_board);
    m_stack->addWidget(m_failed);
    m_stack->addWidget(m_loading);
    page->addWidget(m_stack, 1);

    connect(m_search, &QLineEdit::textChanged, m_model, &PlazaDocumentsHomeModel::setSearch);
    connect(m_refresh, &QToolButton::clicked, m_model, &PlazaDocumentsHomeModel::load);
    if (kind) {
        const PlazaDocumentKind k = *kind;
        connect(m_new, &QPushButton::clicked, m_model, [this, k] { m_model->startNew(k); });
    }
    connect(m_board, &NativeDocumentsBoard::openRequested, m_model, &PlazaDocumentsHomeModel::openDesk);
    connect(m_model, &PlazaDocumentsHomeModel::changed, this, &NativeDocumentsHome::refresh);
    connect(m_model, &PlazaDocumentsHomeModel::columnsChanged, this, &NativeDocumentsHome::refreshBoard);
    connect(m_model, &PlazaDocumentsHomeModel::draftOpened, this, &NativeDocumentsHome::openDraftSheet);
    connect(m_model, &PlazaDocumentsHomeModel::draftClosed, this, [this] {
        if (m_draftSheet) m_draftSheet->close();
    });
    connect(m_model, &PlazaDocumentsHomeModel::deskRequested, this, &NativeDocumentsHome::openDesk);
    connect(m_model, &PlazaDocumentsHomeModel::worksheetRequested, this, &NativeDocumentsHome::openWorksheet);
    connect(m_model, &PlazaDocumentsHomeModel::invoiceRequested, this, &NativeDocumentsHome::openInvoice);
    onThemeChange(this, [this] {
        m_refresh->setIcon(PlazaIcons::icon(QStringLiteral("arrow.clockwise"), PlazaTokens::foreground));
        update();
    });
    // Shows the model's state before the first load; no signal has arrived yet to do it.
    refresh();
    refreshBoard();
}

NativeDocumentsHome::~NativeDocumentsHome() = default;

// Qt sends a show event each time the widget is shown again, so m_started limits this automatic
// load to the first. Later loads come from the refresh button or a Retry.
void NativeDocumentsHome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    m_model->load();
}

void NativeDocumentsHome::refresh() {
    m_refresh->setEnabled(!m_model->isLoading());
    // A first load that failed says so once, in its own words, with its one Retry: the banner
    // is for a failure beside a board already shown.
    const bool failed = m_model->boardState() == PlazaDocumentsHomeModel::BoardState::failed;
    m_error->setMessage(m_model->error());
    // Worked cases: an error text with state board shows the banner over the board; the same text
    // with state failed hides the banner and goes to the full panel; an empty text hides the
    // banner in any state.
    m_errorWrap->setVisible(!m_model->error().isEmpty() && !failed);
    // Comes before the switch below, because showFailure() may replace m_failed and the switch
    // must select the new widget.
    if (failed) showFailure(plazaLoadFailureText(m_model->error()));
    const QString noticeLine = m_model->noticeLine();
    m_notice->setMessage(noticeLine);
    // A draft the home found is offered, never opened over what the user is on.
    m_notice->setRetry(m_model->found() ? PlazaAction([this] { m_model->openFound(); }) : PlazaAction());
    m_noticeWrap->setVisible(!noticeLine.isEmpty());
    switch (m_model->boardState()) {
    case PlazaDocumentsHomeModel::BoardState::board: m_stack->setCurrentWidget(m_board); break;
    case PlazaDocumentsHomeModel::BoardState::failed: m_stack->setCurrentWidget(m_failed); break;
    case PlazaDocumentsHomeModel::BoardState::loading: m_stack->setCurrentWidget(m_loading); break;
    }
    refreshNewControl();
}

// The panel gets its text in the constructor, so a different text means a new panel in the old
// one's place; the same text leaves the panel as it is.
void NativeDocumentsHome::showFailure(const QString& text) {
    if (text == m_failedText) return;
    m_failedText = text;
    auto* failed = new PlazaEmptyState(QStringLiteral("Documents could not load"), QStringLiteral("wifi.exclamationmark"), text,
                                       QStringLiteral("Retry"), [this] { m_model->load(); }, m_stack);
    // Read before the swap, because removing the current page would make the stack pick another
    // one. Example: with board at 0, failed at 1 and loading at 2, the new panel goes in at 1 and
    // pushes the old one to 2 and loading to 3; removing the old one brings loading back to 2.
    const bool shown = m_stack->currentWidget() == m_failed;
    m_stack->insertWidget(m_stack->indexOf(m_failed), failed);
    if (shown) m_stack->setCurrentWidget(failed);
    m_stack->removeWidget(m_failed);
    // Deleted later, not at once, because the call may come from the old panel's own Retry press,
    // whose handler is still running.
    m_failed->deleteLater();
    m_failed = failed;
}

// With a fixed kind only the button's state and tooltip change. Without one the menu is emptied
// and filled again, which deletes the old actions together with their connections, so entries do
// not pile up.
void NativeDocumentsHome::refreshNewControl() {
    if (const std::optional<PlazaDocumentKind> kind = m_model->kind()) {
        const std::optional<QString> why = m_model->unavailable(*kind);
        m_new->setEnabled(!why);
        m_new->setToolTip(plaza::ui::plainToolTip(why ? *why : m_model->texts().subtitle));
        return;
    }
    m_newMenu->clear();
    for (PlazaDocumentKind k : m_model->menuKinds()) {
        // The invoice entry needs the invoice sheet.
        if (k == PlazaDocumentKind::invoice && !m_sheets.invoice) continue;
        QString label = PlazaDocumentRules::kindTexts(k).label;
        QAction* action = m_newMenu->addAction(plaza::ui::literalText(label));
        action->setEnabled(!m_model->unavailable(k));
        connect(action, &QAction::triggered, m_model, [this, k] { m_model->startNew(k); });
    }
}

// The columns carry row numbers, not documents, so the item list and the columns go to the board
// in one call and must come from the same model state. The empty text is passed only when the
// model calls the board empty; otherwise it is a null string.
void NativeDocumentsHome::refreshBoard() {
    QList<QPair<PlazaDocumentStage, QList<qsizetype>>> columns;
    for (const PlazaDocumentsHomeModel::Column& c : m_model->columns()) columns.push_back({c.stage, c.rows});
    m_board->setColumns(m_model->items(), columns, m_model->boardIsEmpty() ? m_model->emptyText() : QString(),
                        m_model->today());
}

void NativeDocumentsHome::openDraftSheet() {
    if (m_draftSheet) m_draftSheet->close();
    auto* sheet = new NativeDocumentDraftSheet(*m_model, this);
    m_draftSheet = sheet;
    sheet->open();
}

void NativeDocumentsHome::openDesk(const QString& id) {
    // One desk at a time: a request while a desk is open is dropped, and the open desk keeps its
    // document.
    if (m_deskSheet) return;
    PlazaDocumentsDeskSheets deskSheets;
    deskSheets.proposal = m_sheets.worksheet;
    auto* desk = new NativeDocumentsView(m_api, m_signedOut, id, true, m_urlOpener, m_clipboard, deskSheets);
    QPointer<NativeDocumentsHome> self(this);
    auto* sheet = new MoneyHomeSheet(QString(), desk, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet's window is named for the document it shows.
    auto name = [sheet, desk] {
        const std::optional<PlazaDocumentSummary> shown = desk->model().selectedSummary();
        sheet->setWindowTitle(shown && !shown->title.isEmpty() ? shown->title : QStringLiteral("Documents"));
    };
    // Called once by hand for the first title, then on each detailChanged. The connection has the
    // sheet as its context, so it ends with the sheet whose raw pointer the lambda holds.
    name();
    connect(&desk->model(), &PlazaDocumentsDeskModel::detailChanged, sheet, name);
    m_deskSheet = sheet;
    connect(sheet, &MoneyHomeSheet::closed, this, [self] {
        if (self) self->m_model->deskClosed();
    });
    sheet->open();
}

void NativeDocumentsHome::openWorksheet() {
    plazaOpenBuiltSheet(this, m_sheets.worksheet, m_api, m_signedOut, m_worksheetSheet,
                        [this](const QString& id) { m_model->worksheetCreated(id); });
}

// Works like openWorksheet(), but the model is told only that an invoice was created; its id is
// dropped.
void NativeDocumentsHome::openInvoice() {
    plazaOpenBuiltSheet(this, m_sheets.invoice, m_api, m_signedOut, m_invoiceSheet,
                        [this](const QString&) { m_model->invoiceCreated(); });
}

// ---- draft sheet

namespace {
QLineEdit* homeTextField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setFont(PlazaTokens::Typeface::body());
    field->setMinimumHeight(30);
    return field;
}
}  // namespace

NativeDocumentDraftSheet::NativeDocumentDraftSheet(PlazaDocumentsHomeModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_keeper(this) {
    // Dereferenced without a check: the model must hold a draft when the sheet is built, so build
    // it only in answer to draftOpened.
    const PlazaDocumentsHomeModel::Draft draft = *model.draft();
    const QString label = PlazaDocumentRules::kindTexts(draft.kind).label;
    setWindowTitle(QStringLiteral("New ") + label.toLower());
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* heading = new PlazaLabel(QStringLiteral("New ") + label.toLower(), PlazaTokens::Typeface::system(22, QFont::Bold),
                                   PlazaTokens::foreground, this);
    heading->setHeading(true);
    column->addWidget(heading);
    auto* description = new PlazaLabel(draft.templ.description, PlazaTokens::Typeface::system(13),
                                       PlazaTokens::mutedForeground, this);
    description->setWordWrap(true);
    column->addWidget(description);

    m_title = homeTextField(QStringLiteral("Title"), this);
    column->addWidget(m_title);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    m_clientQuery = homeTextField(QStringLiteral("Find a client (optional)"), this);
    m_searchButton = new PlazaButton(QStringLiteral("Search"),
                                     PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard}, this);
    searchRow->addWidget(m_clientQuery, 1);
    searchRow->addWidget(m_searchButton);
    column->addLayout(searchRow);

    m_clientRow = new QWidget(this);
    auto* clientRow = new QHBoxLayout(m_clientRow);
    clientRow->setContentsMargins(0, 0, 0, 0);
    auto* clientLabel = new PlazaLabel(QStringLiteral("Client"), PlazaTokens::Typeface::body(), PlazaTokens::foreground, m_clientRow);
    m_client = new QComboBox(m_clientRow);
    m_client->setAccessibleName(QStringLiteral("Client"));
    clientLabel->setBuddy(m_client);
    clientRow->addWidget(clientLabel, 0, Qt::AlignVCenter);
    clientRow->addWidget(m_client, 1);
    column->addWidget(m_clientRow);

    m_signer = homeTextField(QStringLiteral("Signer name"), this);
    m_email = homeTextField(QStringLiteral("Signer email"), this);
    column->addWidget(m_signer);
    column->addWidget(m_email);

    const PlazaDraftSheetFoot foot = plazaAddDraftSheetFoot(this, column);
    m_errorRow = foot.errorRow;
    m_errorText = foot.errorText;
    m_progress = foot.progress;
    m_open = foot.open;
    m_create = foot.create;
    // A QPushButton in a dialog is auto-default unless told otherwise; without this, Return in the
    // title field would run a client search.
    m_searchButton->setAutoDefault(false);

    m_title->setText(model.title());
    m_clientQuery->setText(model.clientQuery());
    m_signer->setText(model.signer());
    m_email->setText(model.email());
    // textEdited fires only for the user's own edits. The setText() calls in refresh() therefore
    // do not travel back to the model and start another round.
    connect(m_title, &QLineEdit::textEdited, &m_model, &PlazaDocumentsHomeModel::setTitle);
    connect(m_clientQuery, &QLineEdit::textEdited, &m_model, &PlazaDocumentsHomeModel::setClientQuery);
    connect(m_signer, &QLineEdit::textEdited, &m_model, &PlazaDocumentsHomeModel::setSigner);
    connect(m_email, &QLineEdit::textEdited, &m_model, &PlazaDocumentsHomeModel::setEmail);
    PlazaDocumentsHomeModel* m = &m_model;
    auto search = [m] { m->searchClients(); };
    connect(m_clientQuery, &QLineEdit::returnPressed, this, search);
    plazaKeepReturn(m_clientQuery);
    connect(m_searchButton, &QPushButton::clicked, this, search);
    // activated fires only when the user picks an entry, so the clear() and setCurrentIndex()
    // calls in the refresh methods cannot overwrite the model's client.
    connect(m_client, &QComboBox::activated, this, [this](int i) { m_model.setClientID(m_client->itemData(i).toString()); });
    connect(m_create, &QPushButton::clicked, this, [this, m] {
        // Held before create(), because create() can turn the model busy and refresh() may then
        // disable the focused button. refresh() calls restore() when the model is not busy.
        m_keeper.hold();
        m->create();
    });
    // The user leaves the sheet for the draft a read found (the model closes the sheet).
    connect(m_open, &QPushButton::clicked, this, [m] { m->openFound(); });
    connect(&m_model, &PlazaDocumentsHomeModel::formChanged, this, &NativeDocumentDraftSheet::refresh);
    connect(&m_model, &PlazaDocumentsHomeModel::clientsChanged, this, &NativeDocumentDraftSheet::refreshClients);
    // The fields' look follows the appearance (the sheet's style sheet holds the current colours).
    onThemeChange(this, [this] {
        setStyleSheet(fieldStyleSheet());
        update();
    });
    // The client list comes first, since refresh() looks up the model's client in it.
    refreshClients();
    refresh();
}

// Escape, Cancel and closing the window all end here, so the model learns of each. A close() on
// the visible sheet does too, including the one the home makes on draftClosed, so closeDraft()
// must accept a draft that is already closed.
void NativeDocumentDraftSheet::reject() {
    m_model.closeDraft();
    QDialog::reject();
}

void NativeDocumentDraftSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::popover.current());
}

void NativeDocumentDraftSheet::refresh() {
    m_create->setEnabled(m_model.canCreate());
    m_progress->setVisible(m_model.isBusy());
    if (!m_model.isBusy()) m_keeper.restore(m_email);
    // A refusal or failure of the last press, else the notice of a create whose answer was lost.
    const QString line = m_model.formError().isEmpty() ? m_model.heldNotice() : m_model.formError();
    m_errorText->setText(line);
    m_errorRow->setVisible(!line.isEmpty());
    m_open->setVisible(m_model.found().has_value());
    // Fields the model let go of (what a create found made had sent) follow it.
    if (m_title->text() != m_model.title()) m_title->setText(m_model.title());
    // Written only on a difference, because setText() moves the cursor to the end. While the user
    // types in the middle of a name and the model holds the same text, the cursor stays put.
    if (m_signer->text() != m_model.signer()) m_signer->setText(m_model.signer());
    if (m_email->text() != m_model.email()) m_email->setText(m_model.email());
    if (m_clientQuery->text() != m_model.clientQuery()) m_clientQuery->setText(m_model.clientQuery());
    const int i = m_client->findData(m_model.clientID());
    if (i >= 0 && i != m_client->currentIndex()) m_client->setCurrentIndex(i);
    // The width is fixed, so this lets the height follow rows that appear or vanish, such as the
    // error line.
    adjustSize();
}

void NativeDocumentDraftSheet::refreshClients() {
    m_client->clear();
    m_client->addItem(QStringLiteral("No client"), QString());
    for (const PlazaClientSearchHit& hit : m_model.clients()) m_client->addItem(hit.name, hit.id);
    // Example: a client at index 2 gives max(0, 2) = 2; one missing from the new hits gives max(0,
    // -1) = 0, the "No client" entry.
    m_client->setCurrentIndex(std::max(0, m_client->findData(m_model.clientID())));
    // Without hits the list would offer only "No client", so the whole row is hidden.
    m_clientRow->setVisible(!m_model.clients().isEmpty());
    adjustSize();
}
