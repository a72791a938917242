/*
 * Lets the user fill in and create a customer invoice. The model holds the typed values and runs
 * the load, the client search, the create and the check; the dialog writes edits into it and
 * redraws itself from it whenever it emits changed. A create with an unclear outcome leaves a hold
 * in the API object's shared holds, and creating stays paused until a read of the accounting
 * overview settles it. The operations are coroutines that may outlive the sheet, so after a wait
 * they test a guarded pointer before touching members.
 */
#include "books/invoice_sheet.h"

#include "api/books.h"
#include "api/plaza_api.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "books/books_writes.h"
#include "books/invoice_form.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/cards.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "design/widgets.h"
#include "money/money_text.h"
#include "money/money_views.h"
#include "platform/desktop_seams.h"
#include "screenkit/screen_load.h"
#include "screenkit/settle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Spaces and tabs off both ends (line breaks stay: they are no part of a name or number).
QString trimSpacesAndTabs(const QString& text) {
    // Text made of blanks alone ends up empty: the first loop moves a up to b, and the second has
    // nothing left to do.
    qsizetype a = 0, b = text.size();
    while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
    while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
    return text.mid(a, b - a);
}

}  // namespace

QString PlazaInvoiceSheetModel::unclearAdvice() {
    // Begins with a space because it is appended directly to a finished sentence.
    return QStringLiteral(" Check Bookkeeping \u203A Invoices before trying again.");
}

PlazaInvoiceSheetModel::PlazaInvoiceSheetModel(PlazaAPI& api, std::function<void(QString)> onCreated,
                                               std::function<void()> signedOut, PlazaClock* clock, QObject* presenter,
                                               QObject* parent)
    : QObject(parent), m_api(api), m_onCreated(std::move(onCreated)), m_signedOut(std::move(signedOut)), m_presenter(presenter),
      m_hasPresenter(presenter != nullptr) {
    // The issue day comes first, since the due day is counted from it.
    issued = PlazaInvoiceForm::today(clock ? clock->now() : QDateTime::currentDateTimeUtc());
    due = PlazaInvoiceForm::dueDate(issued, dueDays);
    // Whichever screen's read tells about a held invoice, the sheet says what it showed.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& r) { applyReading(r); });
    // canCreate() and held() depend on the shared holds, so a hold set or lifted elsewhere has to
    // redraw this sheet too.
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(PlazaBooksWrites::invoiceCreatePrefix())) emit changed();
    });
}

std::optional<PlazaBooksAccount> PlazaInvoiceSheetModel::incomeAccount() const {
    if (!m_books) return std::nullopt;
    return PlazaInvoiceForm::incomeAccount(m_books->accounts);
}

// The set holds at most one account, the same one new lines are given. It is empty until the books
// have loaded and when they have no income account.
QSet<QString> PlazaInvoiceSheetModel::allowed() const {
    if (const auto a = incomeAccount()) return {a->id};
    return {};
}

// False while the books are unknown, so a failed load isn't presented as a missing account.
bool PlazaInvoiceSheetModel::noIncomeAccount() const { return m_books && !incomeAccount(); }

bool PlazaInvoiceSheetModel::canSearch() const { return !trimSpacesAndTabs(customer).isEmpty(); }

// This is the prefix shared by all invoice creates, not the key of one invoice. A held create for
// any customer and number therefore pauses this form.
QString PlazaInvoiceSheetModel::holdKey() { return PlazaBooksWrites::invoiceCreatePrefix(); }
bool PlazaInvoiceSheetModel::held() const { return !m_api.holds().heldUnder(holdKey()).isEmpty(); }

// The Create button and create() both rely on this test. A key in m_stored blocks just that pair
// of trimmed customer and number, so changing either one makes the form usable again, whereas a
// hold blocks the form whatever it contains.
bool PlazaInvoiceSheetModel::canCreate() const {
    // The days must be real days: a text the service would read another way is never sent.
    return !m_busy && !held() &&
           !m_stored.contains(PlazaBooksWrites::invoiceCreateKey(trimSpacesAndTabs(customer), trimSpacesAndTabs(number))) &&
           PlazaBooksDocumentDraft::validate(lines, allowed()) && !trimSpacesAndTabs(customer).isEmpty() &&
           !trimSpacesAndTabs(number).isEmpty() && PlazaInvoiceForm::readDay(issued) && PlazaInvoiceForm::readDay(due);
}

qint64 PlazaInvoiceSheetModel::runningTotal() const { return PlazaInvoiceForm::runningTotal(lines, allowed()); }

std::optional<QJsonObject> PlazaInvoiceSheetModel::body() const {
    // No body is built when the lines fail validation. The customer, number and days are not
    // tested here; that is canCreate()'s part.
    const std::optional<PlazaBooksDocumentDraft> draft = PlazaBooksDocumentDraft::validate(lines, allowed());
    if (!draft) return std::nullopt;
    QJsonArray postings;
    for (const PlazaBooksLinePosting& p : draft->postings)
        postings.append(QJsonObject{{QStringLiteral("description"), p.description},
                                    {QStringLiteral("quantity"), p.quantity},
                                    {QStringLiteral("unit_price_cents"), p.unitPriceCents},
                                    {QStringLiteral("account_id"), p.accountID}});
    return QJsonObject{{QStringLiteral("customer"), trimSpacesAndTabs(customer)},
                       {QStringLiteral("invoice_number"), trimSpacesAndTabs(number)},
                       {QStringLiteral("memo"), memo},
                       {QStringLiteral("amount"), draft->totalCents},
                       {QStringLiteral("issued_on"), issued},
                       {QStringLiteral("due_on"), due},
                       {QStringLiteral("lines"), postings}};
}

void PlazaInvoiceSheetModel::setIssued(const QString& day) {
    if (day == issued) return;
    issued = day;
    // Each edit of the issue day replaces the due day, including one typed by hand. While the
    // issue text is incomplete, dueDate() returns it unchanged, so "2025-03-0" appears in both
    // fields until the last digit makes it a day.
    due = PlazaInvoiceForm::dueDate(day, dueDays);
    emit changed();
}

void PlazaInvoiceSheetModel::addLine() {
    if (!canAddLine()) return;
    const auto a = incomeAccount();
    lines.push_back(PlazaBooksLineDraft::fresh(a ? a->id : QString()));
    emit changed();
}

void PlazaInvoiceSheetModel::removeLine(const QString& id) {
    // No minimum is kept here; the dialog keeps the last line by disabling its remove button.
    lines.removeIf([&id](const PlazaBooksLineDraft& l) { return l.id == id; });
    emit changed();
}

QCoro::Task<void> PlazaInvoiceSheetModel::load() {
    QPointer<PlazaInvoiceSheetModel> self(this);
    // A local reference to the API lets the steps after the wait run without touching this object,
    // which may be gone by then.
    PlazaAPI& api = m_api;
    m_loading = true;
    emit changed();
    // Taken before the request, so the reply is judged by when the read began and not by when it
    // arrived.
    const quint64 stamp = api.holds().readStarted();
    std::exception_ptr failure;
    std::optional<PlazaBooksOverview> overview;
    try {
        overview = co_await api.request<PlazaBooksOverview>(QStringLiteral("/api/accounting"));
    } catch (...) {
        failure = std::current_exception();
    }
    // Done before the test of self: the reply can settle a held create even if this sheet has
    // closed meanwhile. Settling can also lead through applyReading() to onCreated, whose receiver
    // may close the sheet, so self has to be tested after it.
    if (overview) PlazaBooksWrites::readOverview(api.holds(), stamp, *overview);
    if (!self) co_return;
    if (overview) {
        takeBooks(std::move(*overview));
    } else if (PlazaAPIError::isSignedOut(failure)) {
        if (m_signedOut) m_signedOut();
    } else {
        m_error = PlazaLoad::describe(failure);
    }
    m_loading = false;
    emit changed();
}

QCoro::Task<void> PlazaInvoiceSheetModel::searchClients() {
    const QString query = trimSpacesAndTabs(customer);
    if (query.isEmpty()) co_return;
    QPointer<PlazaInvoiceSheetModel> self(this);
    // Each search takes the next number. If "Ann" is search 1 and "Anna" starts search 2 before
    // the first reply comes, reply 1 finds the counter at 2 and is dropped, its failure included.
    // Without this a slow old reply could replace newer hits.
    const quint64 generation = ++m_searchGeneration;
    std::exception_ptr failure;
    std::optional<QList<PlazaClientSearchHit>> hits;
    try {
        hits = co_await clientSearch(m_api, query);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the newest search's reply is shown.
    if (!self || generation != m_searchGeneration) co_return;
    if (hits) clients = std::move(*hits);
    else if (PlazaAPIError::isSignedOut(failure)) {
        if (m_signedOut) m_signedOut();
        co_return;
    } else clients.clear();
    emit changed();
}

void PlazaInvoiceSheetModel::takeBooks(PlazaBooksOverview overview) {
    // The books must be stored first, since incomeAccount() reads them below. The number is
    // overwritten every time, so a caller that wants to keep a typed one has to save it
    // beforehand, as checkHeld() does.
    m_books = std::move(overview);
    QList<std::optional<QString>> numbers;
    for (const PlazaBooksInvoice& i : m_books->customer_invoices) numbers << i.invoice_number;
    number = PlazaInvoiceForm::nextNumber(numbers);
    // The lines typed so far stay; a form that never had its books gets its first line.
    if (lines.isEmpty()) {
        const auto a = incomeAccount();
        lines = {PlazaBooksLineDraft::fresh(a ? a->id : QString())};
    }
}

void PlazaInvoiceSheetModel::applyReading(const PlazaWriteReading& reading) {
    if (!reading.key.startsWith(PlazaBooksWrites::invoiceCreatePrefix())) return;
    // m_sentKey names the create this sheet sent without getting a clear answer. It is compared
    // and then cleared, so onCreated runs once for it, and a reading about another sheet's invoice
    // updates the text here without reporting a creation.
    const bool mine = reading.key == m_sentKey;
    if (mine) m_sentKey.clear();
    // Found stored: the same invoice is not created again from the form that still shows it.
    if (reading.happened) m_stored.insert(reading.key);
    // The reading replaces the earlier message that the answer was lost.
    m_error.clear();
    m_notice = reading.text;
    // The sheet that sent it reports it as created, as a create that was answered would.
    if (mine && reading.happened && m_onCreated && (!m_hasPresenter || m_presenter)) m_onCreated(reading.id);
    emit changed();
}

// Reads the accounting overview again to find out what became of a held create. When the read
// fails for a reason other than a sign-out, the messages stay as they are, and the check can be
// repeated for as long as the hold lasts.
QCoro::Task<void> PlazaInvoiceSheetModel::checkHeld() {
    // One check at a time for this sheet; a second call ends without sending a request.
    if (m_checking) co_return;
    QPointer<PlazaInvoiceSheetModel> self(this);
    PlazaAPI& api = m_api;
    m_checking = true;
    emit changed();
    const quint64 stamp = api.holds().readStarted();
    std::optional<PlazaBooksOverview> overview;
    std::exception_ptr failure;
    try {
        overview = co_await api.request<PlazaBooksOverview>(QStringLiteral("/api/accounting"));
    } catch (...) {
        failure = std::current_exception();
    }
    // What the books show tells the held create, whatever became of this sheet.
    bool stored = false;
    // One overview may settle several holds, so the results are combined: a single stored invoice
    // is enough to make the proposed number move on.
    if (overview)
        for (const PlazaWriteReading& r : PlazaBooksWrites::readOverview(api.holds(), stamp, *overview))
            stored = stored || (r.key.startsWith(PlazaBooksWrites::invoiceCreatePrefix()) && r.happened);
    if (!self) co_return;
    m_checking = false;
    if (overview) {
        const QString typed = number;
        // Must be read before takeBooks(), which always leaves books in place. If there were none,
        // the sheet had not yet proposed a number from them, so the new proposal stands. With
        // books loaded before, a typed "A-7" is put back unless a create turned out to be stored.
        const bool hadBooks = m_books.has_value();
        // The books as they are now: after a stored invoice the next number follows it; a number
        // typed for an invoice that was not stored stays.
        takeBooks(std::move(*overview));
        if (hadBooks && !stored) number = typed;
    } else if (PlazaAPIError::isSignedOut(failure)) {
        if (m_signedOut) m_signedOut();
    }
    emit changed();
}

QCoro::Task<void> PlazaInvoiceSheetModel::create() {
    // Enter in a price field calls this without going through the Create button, so the conditions
    // are tested again. It also stops a second create while the first is still running.
    if (!canCreate()) co_return;
    const std::optional<PlazaBooksDocumentDraft> draft = PlazaBooksDocumentDraft::validate(lines, allowed());
    // The books are needed below for the IDs of the invoices already listed.
    if (!draft || !m_books) co_return;
    // Filled by position, so the order has to match the body's fields. The customer and number are
    // trimmed exactly as in canCreate(), which makes the key built from them match the one looked
    // up in m_stored.
    PlazaBooksDocumentBody body{trimSpacesAndTabs(customer), trimSpacesAndTabs(number), memo, draft->totalCents, issued, due, {}, {}};
    for (const PlazaBooksLinePosting& p : draft->postings) body.lines.append({p.description, p.quantity, p.unitPriceCents, p.accountID});
    // A new invoice of this customer and number among the ones the sheet's books listed; the
    // desk's invoices are the same write.
    const PlazaWrite write =
        PlazaBooksWrites::invoiceCreate(body.party, body.number, body.amount, plazaIdsOf(m_books->customer_invoices));
    // Opened before anything is sent: if the holds refuse this write, the refusal is shown and no
    // request goes out.
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        m_error = flight.refusal();
        emit changed();
        co_return;
    }
    QPointer<PlazaInvoiceSheetModel> self(this);
    // Kept by value: the create may end after the sheet is gone.
    const std::function<void(QString)> onCreated = m_onCreated;
    const std::function<void()> signedOut = m_signedOut;
    const QPointer<QObject> presenter = m_presenter;
    const bool hasPresenter = m_hasPresenter;
    m_busy = true;
    m_error.clear();
    m_notice.clear();
    emit changed();
    // A failure comes back as part of the result instead of being thrown, so every outcome passes
    // through land(). The body is moved away here, which is why the write had to take its party,
    // number and amount earlier.
    const auto created = co_await plazaSettle(createBooksInvoice(m_api, std::move(body)));
    // Lands whether or not the sheet still exists, because the hold is shared with other sheets
    // and must reflect the outcome.
    const PlazaWriteFlight::Landing landing = flight.land(created.failure);
    // A destroyed presenter leaves the guarded pointer null, just as having none does; the flag
    // tells the two apart. Without a presenter the callbacks always run, and with one they run
    // while it lives.
    const bool presenterLives = !hasPresenter || presenter;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        // Uses the local copies, so the creation is reported even when the sheet has closed. The
        // callback may also close the sheet, and self is tested again after the switch.
        if (presenterLives && onCreated) onCreated(created.value->id);
        break;
    case PlazaWriteFlight::Landing::signedOut:
        if (presenterLives && signedOut) signedOut();
        break;
    case PlazaWriteFlight::Landing::unclear:
        // The invoice may be stored: held (for every sheet and the desk) until a read shows it.
        if (self) {
            // Lets applyReading() recognise this sheet's own invoice when a later read settles the
            // hold.
            self->m_sentKey = write.key;
            self->m_error = QStringLiteral("Plaza's answer was lost, so the invoice may have been created.") + unclearAdvice();
        }
        break;
    case PlazaWriteFlight::Landing::refused:
        if (self) self->m_error = PlazaLoad::describe(created.failure) + unclearAdvice();
        break;
    case PlazaWriteFlight::Landing::cancelled: break;
    }
    if (!self) co_return;
    // Cleared before the check starts, so the progress text changes from creating to checking.
    m_busy = false;
    emit changed();
    // The read that shows whether it was stored (after a time-out, only once the service can
    // have finished may it say it was not).
    if (landing == PlazaWriteFlight::Landing::unclear) co_await checkHeld();
}

// ---- the sheet --------------------------------------------------------------------------

NativeInvoiceSheet::NativeInvoiceSheet(PlazaAPI& api, std::function<void(QString)> onCreated, std::function<void()> onCancel,
                                       std::function<void()> signedOut, PlazaClock* clock, QWidget* parent)
    : QDialog(parent), m_model(new PlazaInvoiceSheetModel(api, std::move(onCreated), std::move(signedOut), clock, parent, this)),
      m_onCancel(std::move(onCancel)) {
    // The dialog owns the model and passes its own parent as the presenter. Once that parent is
    // destroyed, a create that finishes late no longer calls back into it.
    setObjectName(QStringLiteral("invoiceSheet"));
    setWindowTitle(QStringLiteral("New invoice"));
    setAccessibleName(QStringLiteral("New invoice"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(600);
    setAutoFillBackground(true);
    // The palette and style sheet hold fixed colour values, so both are set again after a theme
    // change.
    plaza::ui::onThemeChange(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, PlazaTokens::popover.current());
        setPalette(pal);
        setStyleSheet(plaza::ui::fieldStyleSheet());
    });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);

    auto* head = new QVBoxLayout;
    head->setSpacing(4);
    auto* title = new PlazaLabel(QStringLiteral("New invoice"), PlazaTokens::Typeface::system(22, QFont::Bold), PlazaTokens::foreground);
    title->setHeading(true);
    head->addWidget(title);
    head->addWidget(new PlazaLabel(QStringLiteral("Bill a client for finished work. It's saved to Bookkeeping \u203A Invoices."),
                                   PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground));
    col->addLayout(head);

    m_loadingState = new PlazaLoadingState(QStringLiteral("Loading your books…"));
    m_loadingState->setFixedHeight(160);
    col->addWidget(m_loadingState);
    m_noIncome = new PlazaBanner(PlazaTone::destructive, QString(),
                                 QStringLiteral("Bookkeeping has no income account yet. Add one in Chart of Accounts first."));
    col->addWidget(m_noIncome);

    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(16);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    auto caption = [](const QString& text) {
        auto* l = new PlazaLabel(text, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground);
        return l;
    };
    auto* billTo = new QVBoxLayout;
    billTo->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    m_customer = new QLineEdit;
    m_customer->setPlaceholderText(QStringLiteral("Client or company name"));
    m_customer->setAccessibleName(QStringLiteral("Bill to"));
    nameRow->addWidget(m_customer, 1);
    m_find = new PlazaButton(QStringLiteral("Find client"), {PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard});
    nameRow->addWidget(m_find);
    billTo->addLayout(nameRow);
    m_hits = new QWidget;
    m_hitRow = new QHBoxLayout(m_hits);
    m_hitRow->setContentsMargins(0, 0, 0, 0);
    m_hitRow->setSpacing(6);
    billTo->addWidget(m_hits);
    grid->addWidget(caption(QStringLiteral("Bill to")), 0, 0, Qt::AlignTop);
    grid->setColumnMinimumWidth(0, 72);
    grid->addLayout(billTo, 0, 1);
    m_number = new QLineEdit;
    m_number->setPlaceholderText(QStringLiteral("Number"));
    m_number->setAccessibleName(QStringLiteral("Invoice number"));
    m_number->setFixedWidth(160);
    grid->addWidget(caption(QStringLiteral("Invoice #")), 1, 0, Qt::AlignVCenter);
    grid->addWidget(m_number, 1, 1, Qt::AlignLeft);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(8);
    m_issued = new QLineEdit;
    m_issued->setPlaceholderText(QStringLiteral("Issued"));
    m_issued->setAccessibleName(QStringLiteral("Issued"));
    m_issued->setFixedWidth(120);
    m_due = new QLineEdit;
    m_due->setPlaceholderText(QStringLiteral("Due"));
    m_due->setAccessibleName(QStringLiteral("Due"));
    m_due->setFixedWidth(120);
    dates->addWidget(m_issued);
    dates->addWidget(caption(QStringLiteral("Due")));
    dates->addWidget(m_due);
    dates->addWidget(new PlazaLabel(QStringLiteral("Net %1").arg(PlazaInvoiceSheetModel::dueDays), PlazaTokens::Typeface::small(),
                                    PlazaTokens::mutedForeground));
    dates->addStretch(1);
    grid->addWidget(caption(QStringLiteral("Dates")), 2, 0, Qt::AlignVCenter);
    grid->addLayout(dates, 2, 1);
    grid->setColumnStretch(1, 1);
    form->addLayout(grid);

    auto* linesCard = new PlazaMoneyCard(0);
    auto* lc = new QVBoxLayout(linesCard);
    lc->setContentsMargins(kPlazaCardShadowMargins + QMargins(12, 12, 12, 12));
    lc->setSpacing(8);
    auto* heads = new QHBoxLayout;
    auto colHead = [](const QString& t, int w) {
        auto* l = new PlazaLabel(t, PlazaTokens::Typeface::system(12, QFont::DemiBold), PlazaTokens::mutedForeground);
        if (w > 0) l->setFixedWidth(w);
        return l;
    };
    heads->addWidget(colHead(QStringLiteral("Description"), 0), 1);
    // The widths 56 and 96 are repeated for the fields in rebuildLines(); change them together or
    // the headings no longer stand over their columns.
    heads->addWidget(colHead(QStringLiteral("Qty"), 56));
    heads->addWidget(colHead(QStringLiteral("Price"), 96));
    heads->addSpacing(28);
    lc->addLayout(heads);
    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(8);
    lc->addLayout(m_lineRows);
    auto* foot = new QHBoxLayout;
    m_addLine = new PlazaButton(QStringLiteral("Add line"), QStringLiteral("plus"), {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small});
    foot->addWidget(m_addLine);
    foot->addStretch(1);
    auto* totalTitle = new PlazaLabel(QStringLiteral("Total"), PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground);
    plaza::ui::setAccessibleHidden(totalTitle);  // read with the amount, as "Total $…"
    foot->addWidget(totalTitle);
    m_total = new PlazaLabel(QString(), PlazaTokens::Typeface::system(17, QFont::DemiBold), PlazaTokens::foreground);
    foot->addWidget(m_total);
    lc->addLayout(foot);
    form->addWidget(linesCard);

    m_memo = new QPlainTextEdit;
    m_memo->setPlaceholderText(QStringLiteral("Note to client (optional)"));
    m_memo->setAccessibleName(QStringLiteral("Note to client (optional)"));
    // Tab moves on to the next control instead of putting a tab character into the note.
    m_memo->setTabChangesFocus(true);
    // The note is between two and four text lines tall, plus 16 points: with a line spacing of 17
    // that is 50 to 84.
    const int line = QFontMetrics(m_memo->font()).lineSpacing();
    m_memo->setMinimumHeight(line * 2 + 16);
    m_memo->setMaximumHeight(line * 4 + 16);
    form->addWidget(m_memo);
    col->addWidget(m_form);

    m_error = new PlazaLabel(QString(), PlazaTokens::Typeface::system(13), PlazaTokens::destructive);
    m_error->setWordWrap(true);
    plaza::ui::setAccessibleRole(m_error, QAccessible::AlertMessage);
    col->addWidget(m_error);

    m_notice = new PlazaLabel(QString(), PlazaTokens::Typeface::system(13), PlazaTokens::foreground);
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setObjectName(QStringLiteral("invoiceNotice"));
    plaza::ui::setAccessibleRole(m_notice, QAccessible::AlertMessage);
    col->addWidget(m_notice);

    auto* actions = new QHBoxLayout;
    m_progress = new PlazaInlineProgress(QStringLiteral("Creating…"));
    actions->addWidget(m_progress);
    m_checkAgain = new PlazaButton(QStringLiteral("Check again"), {PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard});
    m_checkAgain->setAccessibleDescription(QStringLiteral("Reads Bookkeeping to see whether the last invoice was created."));
    actions->addWidget(m_checkAgain);
    actions->addStretch(1);
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"), {PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard});
    actions->addWidget(cancel);
    m_create = new PlazaButton(QStringLiteral("Create invoice"), {PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard});
    m_create->setDefault(true);
    m_create->setAutoDefault(true);
    actions->addWidget(m_create);
    col->addLayout(actions);

    // textEdited fires for the user's typing but not for setText(), so the values refresh() writes
    // into the fields don't come back as edits.
    connect(m_customer, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model->customer = t;
        m_model->notify();
    });
    connect(m_customer, &QLineEdit::returnPressed, this, [this] { run(m_model->searchClients()); });
    connect(m_find, &QPushButton::clicked, this, [this] { run(m_model->searchClients()); });
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model->number = t;
        m_model->notify();
    });
    connect(m_issued, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setIssued(t); });
    connect(m_due, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model->due = t;
        m_model->notify();
    });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        // This signal also fires when refresh() sets the text. The model already holds that text
        // then, so the comparison ends the loop.
        if (m_memo->toPlainText() == m_model->memo) return;
        m_model->memo = m_memo->toPlainText();
        m_model->notify();
    });
    connect(m_addLine, &QPushButton::clicked, this, [this] { m_model->addLine(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel) m_onCancel();
    });
    connect(m_create, &QPushButton::clicked, this, [this] {
        // Held before the task starts, because a task runs up to its first wait inside this call.
        // The refresh it triggers on the way disables Create, and a disabled button loses the
        // focus.
        m_focus.hold();
        run(m_model->create());
    });
    connect(m_checkAgain, &QPushButton::clicked, this, [this] {
        m_focus.hold();
        run(m_model->checkHeld());
    });
    connect(m_model, &PlazaInvoiceSheetModel::changed, this, [this] { refresh(); });
    refresh();
}

void NativeInvoiceSheet::run(QCoro::Task<void>&& task) {
    // The task is a parameter, not a capture: parameters live in the coroutine's frame, while
    // captures would vanish with the temporary lambda at its first wait. The returned task is
    // dropped, which doesn't stop a QCoro coroutine.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // The model's operations catch their own failures.
        }
    }(std::move(task));
}

void NativeInvoiceSheet::start() {
    // A dialog can be shown more than once; loading again would replace the typed number with a
    // new proposal.
    if (m_started) return;
    m_started = true;
    run(m_model->load());
}

void NativeInvoiceSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    start();
}

void NativeInvoiceSheet::reject() {
    // Set by dismiss(), after which closing goes straight through without asking.
    if (m_dismissing) {
        QDialog::reject();
        return;
    }
    // Escape and the window's close button ask the presenter, as Cancel does.
    if (m_asking) return;
    // Guards against re-entry if the presenter's answer leads back here. The presenter may also
    // delete the dialog during the call, so the flag is reset through the guarded pointer.
    m_asking = true;
    QPointer<NativeInvoiceSheet> self(this);
    if (m_onCancel) m_onCancel();
    if (self) m_asking = false;
}

void NativeInvoiceSheet::dismiss() {
    // Set before closing, so a reject() that arrives from now on is not taken for a new question
    // to the presenter.
    m_dismissing = true;
    QDialog::done(QDialog::Rejected);
}

void NativeInvoiceSheet::rebuildLines() {
    QStringList ids;
    for (const auto& l : m_model->lines) ids << l.id;
    // Rows are rebuilt when the line IDs or their order change, not when a text does. Typing
    // therefore keeps its field, cursor and selection, although each keystroke refreshes the
    // sheet.
    if (ids == m_shownLines) {
        // Only the remove buttons' state may change.
        for (int i = 0; i < m_lineRows->count(); ++i)
            if (QWidget* w = m_lineRows->itemAt(i)->widget())
                if (auto* remove = w->findChild<PlazaButton*>()) remove->setEnabled(m_model->lines.size() != 1);
        return;
    }
    // The focused field is noted by line ID and object name before the rows are cleared, since its
    // widget won't survive. If another line is removed while the focus is in a quantity field, the
    // new quantity field of the same line gets it back.
    QWidget* focused = focusWidget();
    const QString focusedLine = focused ? focused->property("lineID").toString() : QString();
    const QString focusedField = focused ? focused->objectName() : QString();
    plaza::ui::clearLayout(m_lineRows);
    m_shownLines = ids;
    QWidget* previous = m_issued;
    for (const PlazaBooksLineDraft& l : m_model->lines) {
        auto* rowWidget = new QWidget;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto field = [&](const QString& name, const QString& placeholder, const QString& value, int width) {
            auto* e = new QLineEdit(value);
            e->setObjectName(name);
            e->setPlaceholderText(placeholder);
            e->setAccessibleName(placeholder);
            e->setProperty("lineID", l.id);
            if (width > 0) e->setFixedWidth(width);
            row->addWidget(e, width > 0 ? 0 : 1);
            return e;
        };
        QLineEdit* desc = field(QStringLiteral("description"), QStringLiteral("Work done"), l.description, 0);
        QLineEdit* qty = field(QStringLiteral("quantity"), QStringLiteral("1"), l.quantity, 56);
        qty->setAccessibleName(QStringLiteral("Quantity"));
        QLineEdit* price = field(QStringLiteral("price"), QStringLiteral("0.00"), l.unitPriceUSD, 96);
        price->setAccessibleName(QStringLiteral("Price"));
        auto* remove = new PlazaButton(QStringLiteral("Remove line"), QStringLiteral("minus.circle"),
                                       {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall});
        remove->setToolTip(QStringLiteral("Remove line"));
        remove->setEnabled(m_model->lines.size() != 1);
        row->addWidget(remove);
        const QString id = l.id;
        // Handlers look up their line by ID on each edit, because adding or removing lines moves
        // the drafts and a kept reference would go stale. An ID that no longer exists changes
        // nothing.
        auto edit = [this, id](void (*apply)(PlazaBooksLineDraft&, const QString&)) {
            return [this, id, apply](const QString& text) {
                for (auto& d : m_model->lines)
                    if (d.id == id) apply(d, text);
                m_model->notify();
            };
        };
        connect(desc, &QLineEdit::textEdited, this, edit([](PlazaBooksLineDraft& d, const QString& t) { d.description = t; }));
        connect(qty, &QLineEdit::textEdited, this, edit([](PlazaBooksLineDraft& d, const QString& t) { d.quantity = t; }));
        connect(price, &QLineEdit::textEdited, this, edit([](PlazaBooksLineDraft& d, const QString& t) { d.unitPriceUSD = t; }));
        connect(price, &QLineEdit::returnPressed, this, [this] { run(m_model->create()); });
        connect(remove, &QPushButton::clicked, this, [this, id] { m_model->removeLine(id); });
        m_lineRows->addWidget(rowWidget);
        for (QWidget* w : {static_cast<QWidget*>(desc), static_cast<QWidget*>(qty), static_cast<QWidget*>(price),
                           static_cast<QWidget*>(remove)}) {
            // Each new widget is linked after the one before it, because widgets made later would
            // otherwise come last in the tab order. The Add line button and the note are then
            // linked behind the last row.
            setTabOrder(previous, w);
            previous = w;
            if (l.id == focusedLine && w->objectName() == focusedField) w->setFocus();
        }
    }
    setTabOrder(previous, m_addLine);
    setTabOrder(m_addLine, m_memo);
}

// Redraws the whole sheet from the model and runs on every change, keystrokes included, so each
// step must tolerate being repeated with the same values.
void NativeInvoiceSheet::refresh() {
    PlazaInvoiceSheetModel& m = *m_model;
    m_loadingState->setVisible(m.loading());
    // The loading state, the banner and the form exclude one another. After a failed load the
    // account is unknown, not missing, so the form is shown together with the error.
    m_noIncome->setVisible(!m.loading() && m.noIncomeAccount());
    m_form->setVisible(!m.loading() && !m.noIncomeAccount());
    // setText() moves the cursor to the end, so a field that already matches is left alone;
    // otherwise typing in the middle of a name would jump after each letter.
    if (m_customer->text() != m.customer) m_customer->setText(m.customer);
    if (m_number->text() != m.number) m_number->setText(m.number);
    if (m_issued->text() != m.issued) m_issued->setText(m.issued);
    if (m_due->text() != m.due) m_due->setText(m.due);
    if (m_memo->toPlainText() != m.memo) m_memo->setPlainText(m.memo);
    m_find->setEnabled(m.canSearch());
    // The first four hits as buttons.
    plaza::ui::clearLayout(m_hitRow);
    for (qsizetype i = 0; i < std::min<qsizetype>(4, m.clients.size()); ++i) {
        const PlazaClientSearchHit hit = m.clients.at(i);
        QString title = hit.name;
        auto* b = new PlazaButton(plaza::ui::literalText(title), {PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small});
        b->setAccessibleName(hit.name);
        // The handler keeps its own copy of the name, since it empties the list of hits the name
        // came from.
        connect(b, &QPushButton::clicked, this, [this, name = hit.name] {
            m_model->customer = name;
            m_model->clients.clear();
            m_model->notify();
        });
        m_hitRow->addWidget(b);
    }
    // Added on each refresh, because clearing the row removes the previous stretch as well.
    m_hitRow->addStretch(1);
    m_hits->setVisible(!m.clients.isEmpty());
    rebuildLines();
    m_addLine->setEnabled(m.canAddLine());
    // Unfinished lines are left out of this sum, so a total can be shown while Create is still
    // disabled.
    m_total->setText(plazaMoneyText(m.runningTotal()));
    // Built from the label's text, so it has to follow the line that sets it.
    m_total->setAccessibleName(QStringLiteral("Total ") + m_total->text());
    m_error->setText(m.error().isEmpty() ? QString() : QStringLiteral("\u26A0 ") + m.error());
    m_error->setVisible(!m.error().isEmpty());
    m_progress->setTitle(m.checking() ? QStringLiteral("Checking Bookkeeping…") : QStringLiteral("Creating…"));
    m_progress->setVisible(m.busy() || m.checking());
    // While an earlier create may have been stored: why Create waits, and the way to check.
    const QString notice = m.held() && !m.checking()
                               ? QStringLiteral("Creating is paused until Plaza shows whether the last invoice was created.")
                               : m.notice();
    // While a hold lasts, the pause text takes the place of the model's notice. Once it is
    // settled, the text applyReading() stored appears here.
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
    m_checkAgain->setVisible(m.held() && !m.checking() && !m.busy());
    m_create->setEnabled(m.canCreate());
    const bool working = m.busy() || m.checking();
    // Focus is restored just on the change from working to idle; doing so on every refresh would
    // pull it away while the user types.
    if (working != m_wasWorking) {
        m_wasWorking = working;
        if (!working)
            QTimer::singleShot(0, this, [this] {
                // Runs from the event loop after this refresh, when the buttons have their final
                // state. The fallback is Check again if it is visible, then Create if it is
                // enabled, then the customer field.
                QWidget* fallback = m_checkAgain->isVisible() ? static_cast<QWidget*>(m_checkAgain) : m_create->isEnabled() ? static_cast<QWidget*>(m_create) : m_customer;
                m_focus.restore(fallback);
            });
    }
}
