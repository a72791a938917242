/*
 * Builds the Books page as one scrolling column of cards and keeps it in step with the shared desk
 * model. The widgets are made once, in the constructor; from then on refresh() copies the model's
 * state into them. Clicks and typing go the other way, into the model's fields or its prepare and
 * write methods, and notify() tells the views that a field changed. Long lists are drawn through a
 * count function and a row function, so that only the rows inside the model's window for that card
 * are built. Two revision numbers decide when rows are built anew, and a refresh ends by working
 * out what is enabled and why something is greyed.
 */
#include "books/owner_desk_page.h"

#include "books/books_list.h"
#include "books/books_text.h"
#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/cards.h"
#include "design/grid_layout.h"
#include "design/tokens.h"
#include "design/time_text.h"
#include "design/widgets.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace plaza::ui;

namespace {

using Model = NativeOwnerModel;
// Stands between the parts of a line: code and name in the account boxes, party and number in
// document titles, date, description and amount in the import's first row.
const QString kAccountSeparator = QStringLiteral(" \u00B7 ");

PlazaButtonStyle small(PlazaButtonStyle::Variant v = PlazaButtonStyle::Variant::outline) {
    return {v, PlazaButtonStyle::Size::small};
}

// The status is matched by its exact text. Anything not named here, an empty or unfamiliar status
// included, gets the neutral tone rather than a warning.
PlazaPillTone bookTone(const QString& status) {
    if (status == QLatin1String("Paid")) return PlazaPillTone::good;
    if (status == QLatin1String("Open") || status == QLatin1String("Partially paid") || status == QLatin1String("Partial"))
        return PlazaPillTone::warn;
    return PlazaPillTone::neutral;
}

// Makes one row key out of a record's kind and id, for cards that mix two kinds of record whose
// ids could be equal. A bill with id 42 gets "bill", a line break and "42"; kindOf() and idOf()
// take it apart again. The kind must hold no line break, because the split is at the first one; a
// line break inside the id would survive.
QString kindKey(const char* kind, const QString& id) { return QLatin1String(kind) + u'\n' + id; }

// An open bill or invoice: its party, number and due day, what is left, and the row's button.
NativeBooksRow openDocumentRow(const QString& id, const QString& party, const QString& number, const QString& due,
                               qint64 remaining, const QString& action, const QString& today) {
    // The key is the bare id, since each of the two lists using this row holds one kind of
    // document. The caller passes today in, so that a due day is judged by the model's day and not
    // by the computer's clock.
    NativeBooksRow r;
    r.key = id;
    r.title = party;
    r.detail = number;
    r.trailing = QStringLiteral("Due ") + due;
    // Past its due day (days compare as text) and still open: marked so.
    if (PlazaBooksValues::validBookDate(due) && due < today) {
        // The test before this is strict: a document due today is not overdue yet. The date check
        // comes first because text order matches day order only for well-formed dates; a due day
        // that fails it gets no pill.
        r.pill = QStringLiteral("Overdue");
        r.pillTone = PlazaPillTone::bad;
    }
    r.cents = remaining;
    r.action = action;
    return r;
}
// With no line break in the key, indexOf() gives -1 and mid(0) returns the whole key, so a bare id
// passes through unchanged.
QString idOf(const QString& key) { return key.mid(key.indexOf(u'\n') + 1); }
QString kindOf(const QString& key) { return key.left(key.indexOf(u'\n')); }

// Refills an account box and selects the account whose id is `current`. Signals are blocked
// meanwhile, so that no listener sees the passing selections of a box being emptied and filled. An
// id that is not among the accounts gives index -1, a box with nothing selected. With `all`, the
// first item carries an empty id, so an empty `current` selects "All accounts".
void fillAccounts(QComboBox* box, const QList<PlazaBooksAccount>& accounts, const QString& current, bool all = false) {
    QSignalBlocker block(box);
    box->clear();
    if (all) box->addItem(QStringLiteral("All accounts"), QString());
    for (const PlazaBooksAccount& a : accounts) box->addItem(a.code + kAccountSeparator + a.name, a.id);
    box->setCurrentIndex(box->findData(current));
}

// The placeholder doubles as the accessible name, because these fields have no label of their own
// and the placeholder disappears once something is typed. A width of 0 leaves the width to the
// layout.
QLineEdit* lineEdit(const QString& placeholder, QWidget* parent, int width = 0) {
    auto* e = new QLineEdit(parent);
    e->setPlaceholderText(placeholder);
    e->setAccessibleName(placeholder);
    if (width) e->setFixedWidth(width);
    return e;
}

}  // namespace

// Builds the page from top to bottom: each card() call appends to m_layout, so the order of the
// blocks below is the order on the screen. m_column and m_layout must exist before the first card.
// No signal of the model is connected here, so later changes reach the page only when refresh() is
// called from outside this constructor.
NativeOwnerPage::NativeOwnerPage(NativeOwnerModel& model, QWidget* parent) : QScrollArea(parent), m(model) {
    // Makes the column follow the width of the scroll area. Without it the column would keep its
    // own size, and the wrapping rows and labels would not adapt to a narrow window.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // One column that narrows and wraps with the window: no sideways scrolling.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    styleScrollBars(this);
    // The page stands on the window's background, not the scroll area's own fill.
    QPalette clear = palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setAutoFillBackground(false);
    viewport()->setPalette(clear);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("Books"));
    // The column is at most 1100 wide, centred in the page.
    m_column = new QWidget(this);
    m_column->setMaximumWidth(1100);
    setWidget(m_column);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The unclear-result banner spans the column's whole width, its padding included; every
    // other part sits inside the 24-point padding.
    auto* outer = new QVBoxLayout(m_column);
    outer->setContentsMargins(0, 24, 0, 24);
    outer->setSpacing(24);
    m_uncertain = new PlazaNoticeBanner(QStringLiteral("The last Books post result is unclear. Check the ledger and document "
                                                       "numbers before another post in this session."),
                                        QStringLiteral("exclamationmark.triangle.fill"), PlazaPillTone::warn, m_column);
    m_uncertain->setObjectName(QStringLiteral("booksUnclearBanner"));
    // The Maximum vertical policy keeps the banner from growing past its size hint, so spare
    // height in a tall window does not stretch it. The other two banners get the same.
    m_uncertain->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    outer->addWidget(m_uncertain);
    // The banner's button calls liftUntold(), which lets go of the holds no read could settle once
    // the owner has checked them. The text starts empty; refresh() fills it from untoldNotice()
    // when there are such holds.
    m_untold = new PlazaHeldBanner(QString(), [this] { m.liftUntold(); }, m_column);
    m_untold->setObjectName(QStringLiteral("booksUntoldBanner"));
    m_untold->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_untold->hide();
    outer->addWidget(m_untold);
    m_layout = new QVBoxLayout;
    m_layout->setContentsMargins(24, 0, 24, 0);
    m_layout->setSpacing(24);
    // The stretch of 1 gives spare height to the cards' layout and none to the banners above it.
    outer->addLayout(m_layout, 1);
    // What a read after an unclear post showed.
    m_postNotice = new PlazaNoticeBanner(QString(), QStringLiteral("info.circle.fill"), PlazaPillTone::info, m_column);
    m_postNotice->setObjectName(QStringLiteral("booksPostNotice"));
    m_postNotice->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_layout->addWidget(m_postNotice);
    // The banners' lines wrap at the page's width and their height follows (their message keeps
    // the height-for-width its wrapping asks for).
    for (QWidget* banner : {static_cast<QWidget*>(m_uncertain), static_cast<QWidget*>(m_untold), static_cast<QWidget*>(m_postNotice)})
        for (PlazaLabel* l : banner->findChildren<PlazaLabel*>()) {
            // This loop finds the labels that exist at this moment, so it has to run after the
            // three banners are made. Height-for-width is switched on only for labels that wrap; a
            // one-line label keeps a height that does not depend on its width.
            QSizePolicy policy = l->sizePolicy();
            policy.setHeightForWidth(l->wordWrap());
            l->setSizePolicy(policy);
        }

    // Header.
    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    m_company = new PlazaLabel(QString(), PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, m_column);
    // The company name is stored text and is shown literally. With automatic detection, a name
    // containing something like a tag would be drawn as rich text.
    m_company->setTextFormat(Qt::PlainText);
    m_counts = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::foreground, m_column);
    m_counts->setColor(PlazaTokens::mutedForeground);
    m_counts->setWordWrap(false);
    names->addWidget(m_company);
    names->addWidget(m_counts);
    header->addLayout(names);
    header->addStretch(1);
    m_notLinked = new PlazaStatusPill(QStringLiteral("Plaza activity is not linked"), PlazaPillTone::neutral, m_column);
    header->addWidget(m_notLinked);
    m_layout->addLayout(header);

    // Year-to-date figures, with the period they cover.
    m_metrics = new QWidget(m_column);
    auto* metricsColumn = new QVBoxLayout(m_metrics);
    metricsColumn->setContentsMargins(0, 0, 0, 0);
    metricsColumn->setSpacing(8);
    m_period = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::foreground, m_metrics);
    m_period->setColor(PlazaTokens::mutedForeground);
    m_period->setObjectName(QStringLiteral("booksPeriod"));
    metricsColumn->addWidget(m_period);
    auto* figuresBox = new QWidget(m_metrics);
    auto* figures = new PlazaGridLayout(150, 3, figuresBox);
    metricsColumn->addWidget(figuresBox);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(12);
    m_revenue = new PlazaMetricTile(QString(), QStringLiteral("Revenue"), PlazaPillTone::neutral, m_metrics);
    m_expenses = new PlazaMetricTile(QString(), QStringLiteral("Expenses"), PlazaPillTone::neutral, m_metrics);
    m_net = new PlazaMetricTile(QString(), QStringLiteral("Net income"), PlazaPillTone::neutral, m_metrics);
    for (auto* t : {m_revenue, m_expenses, m_net}) figures->addWidget(t);
    m_layout->addWidget(m_metrics);

    // Quill Plaza activity.
    {
        QVBoxLayout* c = card(QStringLiteral("Quill Plaza activity"));
        m_linkCaption = muted(QString(), c);
        m_link = new PlazaButton(QString(), small(), m_column);
        connect(m_link, &QPushButton::clicked, this, [this] {
            if (!m.books) return;
            // Only asks for the change: the optional holds the wanted state until it is confirmed.
            // No value means nothing is pending, true means connect and false means disconnect, so
            // test it with has_value() and not by its truth alone.
            m.pendingSourceLink = !m.books->source_linked;
            m.notify();
        });
        auto* row = new QHBoxLayout;
        row->addWidget(m_link);
        row->addStretch(1);
        c->addLayout(row);
        m_noSources = muted(QStringLiteral("No Plaza records need posting"), c);
        NativeBooksList* list = addWindowedList(
            QStringLiteral("Quill Plaza activity"), QStringLiteral("records"), c,
            [this]() -> qsizetype {
                // The count and row functions read m.books without testing it. That holds because
                // fillWindow() and refreshWindows() call them only while an overview is loaded;
                // any new caller has to make the same test first.
                const auto& review = m.books->source_review;
                return review ? review->invoices.size() + review->payments.size() : 0;
            },
            [this](qsizetype i) {
                // Invoices come first and payments follow, under one running index. With 3
                // invoices and 2 payments the count is 5, and index 3 is payments[0]. Reading
                // *source_review is sound here because the count is 0 when there is no review, so
                // no row is asked for.
                const PlazaBooksSourceReview& review = *m.books->source_review;
                NativeBooksRow r;
                if (i < review.invoices.size()) {
                    const auto& inv = review.invoices[i];
                    r.key = kindKey("invoice", inv.id);
                    r.title = QStringLiteral("Invoice \u00B7 ") + inv.title;
                    r.trailing = plazaBooksDay(inv.date, m.today());
                    r.cents = inv.amount;
                } else {
                    const auto& p = review.payments[i - review.invoices.size()];
                    r.key = kindKey("payment", p.id);
                    r.title = QStringLiteral("Payment \u00B7 ") + p.reference;
                    r.trailing = plazaBooksDay(p.date, m.today());
                    r.cents = p.amount;
                }
                r.action = QStringLiteral("Review");
                return r;
            });
        // The row hands back only its key, and the record is looked up again in the overview held
        // at the time of the click. If a reload has dropped the record, nothing opens. A payment
        // also passes on its document id, since one without a document needs an income account
        // chosen before it can be posted.
        connect(list, &NativeBooksList::actionTriggered, this, [this](const QString& key) {
            if (!m.books || !m.books->source_review) return;
            const QString id = idOf(key);
            if (kindOf(key) == QLatin1String("invoice")) {
                for (const auto& i : m.books->source_review->invoices)
                    if (i.id == id) m.prepareSourceReview({i.id, QStringLiteral("invoice"), i.title, i.amount, std::nullopt});
            } else {
                for (const auto& p : m.books->source_review->payments)
                    if (p.id == id) m.prepareSourceReview({p.id, QStringLiteral("payment"), p.reference, p.amount, p.document_id});
            }
        });
    }
    // Accounts.
    {
        QVBoxLayout* c = card(QStringLiteral("Accounts"));
        m_newAccount = new PlazaButton(QStringLiteral("New account"), small(), m_column);
        connect(m_newAccount, &QPushButton::clicked, this, [this] { m.prepareNewAccount(); });
        auto* row = new QHBoxLayout;
        row->addWidget(m_newAccount);
        row->addStretch(1);
        c->addLayout(row);
        // An initially hidden line under the button. refreshEnabled() writes there why the card's
        // button is greyed and hides it again when there is nothing to say.
        m_accountsReason = reason(c);
        addWindowedList(
            QStringLiteral("Accounts"), QStringLiteral("accounts"), c, [this]() -> qsizetype { return m.books->accounts.size(); },
            [this](qsizetype i) {
                const auto& all = m.books->accounts;
                const PlazaBooksAccount& a = all[i];
                NativeBooksRow r;
                r.key = a.id;
                r.title = a.code;
                r.mono = true;
                r.detail = a.name;
                r.trailing = a.type;
                qint64 balance = 0;
                // The balance is debits minus credits in cents, so 5000 and 7000 give -2000, shown
                // as a negative amount. If the difference does not fit in 64 bits it is held at
                // the largest or smallest value, by the side that is greater, where a plain
                // subtraction would be undefined.
                if (__builtin_sub_overflow(a.debits, a.credits, &balance)) balance = a.debits > a.credits ? LLONG_MAX : LLONG_MIN;
                r.cents = balance;
                // Compared with the last account of the whole list, not of the rows shown. With 60
                // accounts and 25 shown, row 25 keeps its divider, so it needs no redrawing when
                // "Show more" adds rows beneath it.
                r.divider = a.id != all.last().id;
                return r;
            });
    }
    // Customers and vendors.
    {
        QVBoxLayout* c = card(QStringLiteral("Customers and vendors"));
        m_newContact = new PlazaButton(QStringLiteral("New contact"), small(), m_column);
        connect(m_newContact, &QPushButton::clicked, this, [this] { m.prepareNewParty(); });
        auto* row = new QHBoxLayout;
        row->addWidget(m_newContact);
        row->addStretch(1);
        c->addLayout(row);
        m_contactsReason = reason(c);
        m_noContacts = muted(QStringLiteral("No Books contacts yet"), c);
        NativeBooksList* list = addWindowedList(
            QStringLiteral("Customers and vendors"), QStringLiteral("contacts"), c,
            [this]() -> qsizetype { return m.books->parties ? m.books->parties->size() : 0; },
            [this](qsizetype i) {
                const PlazaBooksParty& p = (*m.books->parties)[i];
                NativeBooksRow r;
                r.key = p.id;
                r.title = p.name;
                r.detail = p.kind;
                // An active contact shows just its email. An inactive one shows the email, the
                // separator and "Inactive", or "Inactive" alone when there is no email, so that
                // the line never starts with a separator.
                r.trailing = p.email + (p.isActive() ? QString()
                                                     : (p.email.isEmpty() ? QString() : kAccountSeparator) + QStringLiteral("Inactive"));
                r.action = QStringLiteral("Edit");
                return r;
            });
        connect(list, &NativeBooksList::actionTriggered, this, [this](const QString& key) {
            if (m.books && m.books->parties)
                for (const auto& p : *m.books->parties)
                    if (p.id == key) m.prepareEditParty(p);
        });
    }
    // Bank import.
    {
        QVBoxLayout* c = card(QStringLiteral("Import bank statement activity"));
        muted(QStringLiteral("CSV columns: Date, Description, Amount, optional Reference \u00B7 up to 500 rows"), c);
        // A row of controls that wraps in a narrow window (never a sideways scroll).
        QLayout* row = wrapRow(c);
        m_importBank = new QComboBox(m_column);
        m_importBank->setAccessibleName(QStringLiteral("Import into"));
        m_importBank->setMinimumWidth(180);
        m_importBank->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_importBank->setMinimumContentsLength(18);
        // activated is sent for the owner's own choice and not when code changes the index, so
        // filling the box during a refresh does not write back into the model.
        connect(m_importBank, &QComboBox::activated, this, [this](int i) {
            // The import's box and the reconciliation's box both write this one field, so changing
            // the bank account for one card changes it for the other card's work too.
            m.reconBankID = m_importBank->itemData(i).toString();
            m.notify();
        });
        auto* label = new PlazaLabel(QStringLiteral("Import into"), PlazaTokens::Typeface::body(), PlazaTokens::foreground, m_column);
        label->setBuddy(m_importBank);
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        // Label and box are put in one widget so that the wrapping row moves them together; as two
        // items, the label could end one line and its box start the next.
        auto* pair = new QWidget(m_column);
        auto* pairRow = new QHBoxLayout(pair);
        pairRow->setContentsMargins(0, 0, 0, 0);
        pairRow->addWidget(label, 0, Qt::AlignVCenter);
        pairRow->addWidget(m_importBank, 1, Qt::AlignVCenter);
        row->addWidget(pair);
        m_chooseFile = new PlazaButton(QStringLiteral("Choose CSV file"), small(), m_column);
        connect(m_chooseFile, &QPushButton::clicked, this, &NativeOwnerPage::chooseBankFileRequested);
        row->addWidget(m_chooseFile);
        m_reading = new PlazaInlineProgress(QString(), m_column);
        m_reading->setObjectName(QStringLiteral("bankFileReading"));
        row->addWidget(m_reading);
        m_importReason = reason(c);
        m_readyLine = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::foreground, m_column);
        m_readyLine->setTextFormat(Qt::PlainText);
        c->addWidget(m_readyLine);
        m_firstLine = muted(QString(), c);
        // This opens the model's review step and sends nothing itself. The button is visible only
        // while rows are ready, which refresh() decides.
        m_reviewImport = new PlazaButton(QStringLiteral("Review import"), small(PlazaButtonStyle::Variant::primary), m_column);
        connect(m_reviewImport, &QPushButton::clicked, this, [this] { m.reviewBankImport(); });
        auto* r2 = new QHBoxLayout;
        r2->addWidget(m_reviewImport);
        r2->addStretch(1);
        c->addLayout(r2);
        m_importNotice = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::foreground, m_column);
        m_importNotice->setColor(PlazaTokens::success);
        c->addWidget(m_importNotice);
    }
    // Unmatched bank rows.
    {
        QVBoxLayout* c = card(QStringLiteral("Unmatched bank transactions"));
        m_noUnmatched = muted(QStringLiteral("No unmatched bank transactions"), c);
        m_unmatchedReason = reason(c);
        NativeBooksList* list = addWindowedList(
            QStringLiteral("Unmatched bank transactions"), QStringLiteral("bank transactions"), c,
            [this]() -> qsizetype { return m.books->bank_rows.size(); },
            [this](qsizetype i) {
                const auto& all = m.books->bank_rows;
                const PlazaBooksBankRow& row = all[i];
                NativeBooksRow r;
                r.key = row.id;
                r.date = plazaBooksDay(row.row_date, m.today());
                r.title = row.description;
                r.trailing = row.source;
                r.cents = row.amount;
                r.action = QStringLiteral("Categorize");
                // As in the accounts list, the divider depends on the last row of the whole
                // overview, so rows added later leave the ones already shown correct.
                r.divider = row.id != all.last().id;
                return r;
            });
        connect(list, &NativeBooksList::actionTriggered, this, [this](const QString& key) {
            if (m.books)
                for (const auto& r : m.books->bank_rows)
                    if (r.id == key) m.prepareBankRow(r);
        });
    }
    // Reviewed bank rows.
    {
        QVBoxLayout* c = card(QStringLiteral("Recently reviewed bank transactions"));
        m_noReviewed = muted(QStringLiteral("No bank rows reviewed yet"), c);
        NativeBooksList* list = addWindowedList(
            QStringLiteral("Recently reviewed bank transactions"), QStringLiteral("bank transactions"), c,
            [this]() -> qsizetype { return m.books->bank_matched ? m.books->bank_matched->size() : 0; },
            [this](qsizetype i) {
                const PlazaBooksMatchedRow& row = (*m.books->bank_matched)[i];
                NativeBooksRow r;
                r.key = row.id;
                r.date = plazaBooksDay(row.row_date, m.today());
                r.title = row.description;
                r.trailing = row.isPosted() ? QStringLiteral("Posted") : QStringLiteral("Matched to ledger");
                r.cents = row.amount;
                // Only a row matched to an existing ledger entry can be unmatched. A row that was
                // posted gets no action, which leaves its button out altogether instead of greying
                // it.
                if (!row.isPosted()) r.action = QStringLiteral("Unmatch");
                return r;
            });
        connect(list, &NativeBooksList::actionTriggered, this, [this](const QString& key) {
            if (m.books && m.books->bank_matched)
                for (const auto& r : *m.books->bank_matched)
                    if (r.id == key) {
                        // Keeps a copy of the whole row as the pending request, so the
                        // confirmation still has its details if a reload replaces the overview.
                        // The write itself is unmatchBankRow().
                        m.pendingBankUnmatch = r;
                        m.notify();
                    }
        });
    }
    // Reconciliation.
    {
        QVBoxLayout* c = card(QStringLiteral("Bank reconciliation"));
        QLayout* row = wrapRow(c);
        m_reconBank = new QComboBox(m_column);
        m_reconBank->setAccessibleName(QStringLiteral("Bank account"));
        m_reconBank->setMinimumWidth(160);
        m_reconBank->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_reconBank->setMinimumContentsLength(14);
        connect(m_reconBank, &QComboBox::activated, this, [this](int i) {
            m.reconBankID = m_reconBank->itemData(i).toString();
            m.notify();
        });
        m_reconDate = lineEdit(QStringLiteral("Statement ending date (YYYY-MM-DD)"), m_column);
        m_reconDate->setFixedWidth(250);
        // textEdited is sent for typing and not for setText(), so refresh() can put the model's
        // value into the field without setting off another change.
        connect(m_reconDate, &QLineEdit::textEdited, this, [this](const QString& t) {
            m.reconDate = t;
            m.notify();
        });
        m_reconBalance = lineEdit(QStringLiteral("Statement ending balance in USD"), m_column);
        m_reconBalance->setFixedWidth(230);
        connect(m_reconBalance, &QLineEdit::textEdited, this, [this](const QString& t) {
            m.reconBalance = t;
            m.notify();
        });
        row->addWidget(m_reconBank);
        row->addWidget(m_reconDate);
        row->addWidget(m_reconBalance);
        m_balanceProblem = problemLine(c);
        m_preview = new PlazaButton(QStringLiteral("Preview reconciliation"), small(), m_column);
        // previewReconciliation() is a coroutine; run() starts it without waiting, so the click
        // returns at once and the window stays responsive while the request is under way.
        connect(m_preview, &QPushButton::clicked, this, [this] { m.run(m.previewReconciliation()); });
        auto* r2 = new QHBoxLayout;
        r2->addWidget(m_preview);
        r2->addStretch(1);
        c->addLayout(r2);
        m_previewBox = new QWidget(m_column);
        auto* box = new QVBoxLayout(m_previewBox);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(6);
        // The order of these six labels is a contract with refresh(), which fills the rows by
        // position from its own list of six values. A label added, removed or moved here needs the
        // same change there, or figures appear under the wrong name.
        for (const char* label : {"Ledger balance", "Outstanding", "Adjusted balance", "Imported rows", "Unmatched rows",
                                  "Future-dated matches"}) {
            auto* d = new PlazaDetailRow(QLatin1String(label), QString(), m_previewBox);
            m_previewRows.append(d);
            box->addWidget(d);
        }
        m_close = new PlazaButton(QStringLiteral("Close balanced statement"), small(PlazaButtonStyle::Variant::primary), m_previewBox);
        connect(m_close, &QPushButton::clicked, this, [this] {
            // Tested again at the click, since the enabled state dates from the last refresh and
            // the model may have changed since. Passing it only raises the confirmation;
            // closeReconciliation() does the write.
            if (!m.closable()) return;
            m.confirmingReconciliation = true;
            m.notify();
        });
        auto* r3 = new QHBoxLayout;
        r3->addWidget(m_close);
        r3->addStretch(1);
        box->addLayout(r3);
        // Placed in the preview's own box, so that this advice and the close button appear and
        // disappear together with the figures they refer to.
        muted(QStringLiteral("Closing locks imported rows through this date. Review every match and compare with the bank "
                             "statement first."),
              box);
        c->addWidget(m_previewBox);
    }
    // Open bills and invoices.
    {
        QVBoxLayout* c = card(QStringLiteral("Open bills"));
        m_noBills = muted(QStringLiteral("No open bills"), c);
        // This list and the invoice list below it count positions kept in m_openBills and
        // m_openInvoices, which rebuildLists() collects, so settled documents take up no room in
        // the window.
        NativeBooksList* list = addWindowedList(
            QStringLiteral("Open bills"), QStringLiteral("open bills"), c, [this]() -> qsizetype { return m_openBills.size(); },
            [this](qsizetype i) {
                // m_openBills holds indexes into the overview's bills, not copies. They are valid
                // only for the overview they were collected from, so they have to be collected
                // again before any row is built from a new one.
                const PlazaBooksBill& x = m.books->bills[m_openBills[i]];
                return openDocumentRow(x.id, x.vendor, x.bill_number.value_or(QString()), x.due_date, x.remaining,
                                       QStringLiteral("Record payment"), m.today());
            });
        // Looks among the bills that are open now. A bill settled since the row was drawn is no
        // longer found, and the click does nothing.
        connect(list, &NativeBooksList::actionTriggered, this, [this](const QString& key) {
            for (const auto& b : m.openBills())
                if (b.id == key) m.prepareBillPayment(b);
        });
        QVBoxLayout* c2 = card(QStringLiteral("Customer invoices"));
        m_noInvoices = muted(QStringLiteral("No open invoices"), c2);
        NativeBooksList* list2 = addWindowedList(
            QStringLiteral("Customer invoices"), QStringLiteral("open invoices"), c2,
            [this]() -> qsizetype { return m_openInvoices.size(); },
            [this](qsizetype i) {
                const PlazaBooksInvoice& x = m.books->customer_invoices[m_openInvoices[i]];
                return openDocumentRow(x.id, x.customer, x.invoice_number.value_or(QString()), x.due_on, x.remaining,
                                       QStringLiteral("Record receipt"), m.today());
            });
        connect(list2, &NativeBooksList::actionTriggered, this, [this](const QString& key) {
            for (const auto& i : m.openInvoices())
                if (i.id == key) m.prepareInvoiceReceipt(i);
        });
    }
    // Recent entries.
    {
        QVBoxLayout* c = card(QStringLiteral("Recent journal entries"));
        m_noEntries = muted(QStringLiteral("No journal entries yet"), c);
        // A plain list without "Show more": rebuildLists() puts at most 20 entries in it and its
        // rows carry no actions. Older entries are reached through the register below.
        addList(QStringLiteral("Recent journal entries"), c);
    }
    // Register.
    {
        QVBoxLayout* c = card(QStringLiteral("Ledger register"));
        m_newEntry = new PlazaButton(QStringLiteral("New journal entry"), small(), m_column);
        connect(m_newEntry, &QPushButton::clicked, this, [this] { m.prepareManualEntry(); });
        auto* row = new QHBoxLayout;
        row->addWidget(m_newEntry);
        row->addStretch(1);
        c->addLayout(row);
        QLayout* filters = wrapRow(c);
        // The two days stay side by side; the room the line leaves goes after them.
        auto* days = new QWidget(m_column);
        m_from = lineEdit(QStringLiteral("From YYYY-MM-DD"), days, 160);
        m_to = lineEdit(QStringLiteral("To YYYY-MM-DD"), days, 160);
        connect(m_from, &QLineEdit::textEdited, this, [this](const QString& t) {
            m.registerStart = t;
            m.notify();
        });
        connect(m_to, &QLineEdit::textEdited, this, [this](const QString& t) {
            m.registerEnd = t;
            m.notify();
        });
        m_registerAccount = new QComboBox(m_column);
        m_registerAccount->setAccessibleName(QStringLiteral("Account"));
        m_registerAccount->setMaximumWidth(340);
        m_registerAccount->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_registerAccount->setMinimumContentsLength(18);
        connect(m_registerAccount, &QComboBox::activated, this, [this](int i) {
            m.registerAccountID = m_registerAccount->itemData(i).toString();
            m.notify();
        });
        m_apply = new PlazaButton(QStringLiteral("Apply"), small(), m_column);
        // Passing true starts the register afresh with the filter as typed; the two "Load more
        // entries" buttons pass false and ask for the next page. Typing in the filter fields
        // therefore loads nothing until Apply is pressed.
        connect(m_apply, &QPushButton::clicked, this, [this] { m.run(m.loadRegister(true)); });
        auto* daysRow = new QHBoxLayout(days);
        daysRow->setContentsMargins(0, 0, 0, 0);
        daysRow->setSpacing(10);
        daysRow->addWidget(m_from);
        daysRow->addWidget(m_to);
        daysRow->addStretch(1);
        filters->addWidget(days);
        filters->addWidget(m_registerAccount);
        filters->addWidget(m_apply);
        m_noRange = muted(QStringLiteral("No entries in this range"), c);
        // The count and the way on stand above the list, not only after a hundred rows.
        auto* showingRow = new QHBoxLayout;
        m_showing = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::foreground, m_column);
        m_showing->setColor(PlazaTokens::mutedForeground);
        m_showing->setWordWrap(false);  // a short count on one line beside its button
        showingRow->addWidget(m_showing, 0, Qt::AlignVCenter);
        m_loadMoreTop = new PlazaButton(QStringLiteral("Load more entries"), small(PlazaButtonStyle::Variant::ghost), m_column);
        m_loadMoreTop->setObjectName(QStringLiteral("loadMoreTop"));
        // A screen reader hears what the press adds and where, which matters here because the
        // button stands above the list while the new rows go in at its end.
        m_loadMoreTop->setAccessibleDescription(QStringLiteral("Adds the next 100 entries to the end of the register."));
        connect(m_loadMoreTop, &QPushButton::clicked, this, [this] { m.run(m.loadRegister(false)); });
        showingRow->addWidget(m_loadMoreTop);
        showingRow->addStretch(1);
        c->addLayout(showingRow);
        NativeBooksList* list = addList(QStringLiteral("Ledger register"), c);
        connect(list, &NativeBooksList::innerActionTriggered, this, [this](const QString& key) {
            // An entry that has been reversed is turned away here as well as losing its button in
            // rebuildRegister(), so a click on a row drawn earlier cannot open a second reversal.
            if (!m.register_ || m.reversedEntries().contains(key)) return;
            for (const auto& e : m.register_->entries)
                if (e.id == key) m.prepareBookCorrection({e.id, Model::BookCorrection::Kind::entry, e.memo, e.amount});
        });
        m_loadMore = new PlazaButton(QStringLiteral("Load more entries"), small(), m_column);
        connect(m_loadMore, &QPushButton::clicked, this, [this] { m.run(m.loadRegister(false)); });
        auto* r2 = new QHBoxLayout;
        r2->addWidget(m_loadMore);
        r2->addStretch(1);
        c->addLayout(r2);
    }
    // Recorded documents and payments.
    {
        QVBoxLayout* c = card(QStringLiteral("Recorded bills and invoices"));
        m_noDocuments = muted(QStringLiteral("No bills or invoices recorded yet"), c);
        // A recorded bill or invoice: opens in its sheet, voidable while it allows it.
        NativeBooksList* list = addWindowedList(
            QStringLiteral("Recorded bills and invoices"), QStringLiteral("bills and invoices"), c,
            [this]() -> qsizetype { return m.books->bills.size() + m.books->customer_invoices.size(); },
            [this](qsizetype i) {
                const auto& bills = m.books->bills;
                // One generic function for both document types; it needs only their id, status,
                // amount and canVoid(). The kind goes into the key, because bills and invoices
                // share this list and the handlers below must tell them apart.
                const auto documentRow = [](const char* kind, const auto& d, const QString& title) {
                    NativeBooksRow r;
                    r.key = kindKey(kind, d.id);
                    r.title = title;
                    r.pill = d.status;
                    r.pillTone = bookTone(d.status);
                    r.cents = d.amount;
                    r.openable = true;
                    if (d.canVoid()) r.innerAction = QStringLiteral("Void");
                    return r;
                };
                // Bills fill the first positions and invoices the rest. With 4 bills, index 4 is
                // customer_invoices[0].
                if (i < bills.size()) {
                    const PlazaBooksBill& d = bills[i];
                    return documentRow("bill", d, QStringLiteral("Bill \u00B7 ") + d.vendor + kAccountSeparator + d.bill_number.value_or(QString()));
                }
                const PlazaBooksInvoice& d = m.books->customer_invoices[i - bills.size()];
                return documentRow("invoice", d,
                                   QStringLiteral("Invoice \u00B7 ") + d.customer + kAccountSeparator + d.invoice_number.value_or(QString()));
            });
        // A document's stored lines are written when its row first opens.
        list->rows()->setLineSource([this](const QString& key) {
            // The key is split back into kind and id to find the lines. Each shows quantity times
            // unit price and the account's name; an account that is not found is shown by its id,
            // which is passed as the fallback.
            QList<NativeBooksRow::Line> lines;
            for (const auto& l : m.recordedBookLines(kindOf(key), idOf(key)))
                lines.append({l.description,
                              l.quantity + QStringLiteral(" \u00D7 ") + plazaBooksMoney(l.unit_price_cents) + kAccountSeparator +
                                  m.accountNameOf(l.account_id, l.account_id),
                              plazaBooksMoney(l.amount_cents)});
            return lines;
        });
        connect(list, &NativeBooksList::innerActionTriggered, this, [this](const QString& key) {
            if (!m.books) return;
            const QString id = idOf(key);
            // A key of any kind other than "bill" is taken for an invoice, which is right as long
            // as the rows above write just those two kinds. The amount and a readable label go
            // along so that the correction sheet can name what it voids.
            if (kindOf(key) == QLatin1String("bill")) {
                for (const auto& b : m.books->bills)
                    if (b.id == id)
                        m.prepareBookCorrection({b.id, Model::BookCorrection::Kind::bill,
                                                 QStringLiteral("Bill ") + b.bill_number.value_or(QString()), b.amount});
            } else {
                for (const auto& i : m.books->customer_invoices)
                    if (i.id == id)
                        m.prepareBookCorrection({i.id, Model::BookCorrection::Kind::invoice,
                                                 QStringLiteral("Invoice ") + i.invoice_number.value_or(QString()), i.amount});
            }
        });
        QVBoxLayout* c2 = card(QStringLiteral("Recorded payments and receipts"));
        m_noPayments = muted(QStringLiteral("No payments or receipts recorded yet"), c2);
        // A vendor payment or customer receipt: voidable until it is voided.
        NativeBooksList* list2 = addWindowedList(
            QStringLiteral("Recorded payments and receipts"), QStringLiteral("payments and receipts"), c2,
            [this]() -> qsizetype {
                // Either list may be missing from the overview and then counts as 0. The brackets
                // around each choice are needed, because + binds tighter than ?: and the sum would
                // otherwise become part of a condition.
                return (m.books->bill_payments ? m.books->bill_payments->size() : 0) +
                       (m.books->customer_receipts ? m.books->customer_receipts->size() : 0);
            },
            [this](qsizetype i) {
                const auto moneyRow = [this](const char* kind, const auto& p, const QString& title, const QString& stored) {
                    NativeBooksRow r;
                    r.key = kindKey(kind, p.id);
                    r.title = title;
                    r.trailing = plazaBooksDay(stored, m.today());
                    r.cents = p.amount;
                    // A voided payment keeps its place in the list with a note in place of the
                    // button, so the history stays complete and the same payment is not offered
                    // for voiding twice.
                    if (p.isVoided()) r.note = QStringLiteral("Voided");
                    else r.action = QStringLiteral("Void");
                    return r;
                };
                // The number of payments is where the receipts begin. With 2 payments and 3
                // receipts, index 2 is receipt 0; with no payment list the offset is 0 and each
                // index is a receipt's.
                const qsizetype payments = m.books->bill_payments ? m.books->bill_payments->size() : 0;
                if (i < payments) {
                    const PlazaBooksBillPayment& p = (*m.books->bill_payments)[i];
                    return moneyRow("payment", p, QStringLiteral("Vendor payment \u00B7 ") + p.reference, p.paid_on);
                }
                const PlazaBooksCustomerReceipt& p = (*m.books->customer_receipts)[i - payments];
                return moneyRow("receipt", p, QStringLiteral("Customer receipt \u00B7 ") + p.reference, p.received_on);
            });
        connect(list2, &NativeBooksList::actionTriggered, this, [this](const QString& key) {
            if (!m.books) return;
            const QString id = idOf(key);
            if (kindOf(key) == QLatin1String("payment")) {
                // value_or() makes a temporary list that the loop keeps alive until it ends. A
                // missing list becomes an empty one, so the loop runs no rounds and needs no test
                // of its own.
                for (const auto& p : m.books->bill_payments.value_or(QList<PlazaBooksBillPayment>{}))
                    if (p.id == id)
                        m.prepareBookCorrection({p.id, Model::BookCorrection::Kind::billPayment,
                                                 QStringLiteral("Payment ") + p.reference, p.amount});
            } else {
                for (const auto& r : m.books->customer_receipts.value_or(QList<PlazaBooksCustomerReceipt>{}))
                    if (r.id == id)
                        m.prepareBookCorrection({r.id, Model::BookCorrection::Kind::receipt,
                                                 QStringLiteral("Receipt ") + r.reference, r.amount});
            }
        });
    }
    // Takes up the height left over when the cards are shorter than the window, so that they stay
    // at the top with even gaps.
    m_layout->addStretch(1);
    // The field style on the fields alone: a style sheet over the whole page would restyle
    // every card and row.
    const QList<QWidget*> fields{m_importBank, m_reconBank, m_reconDate, m_reconBalance, m_from, m_to, m_registerAccount};
    // The list of fields is captured by copy because this function outlives the constructor: it is
    // kept for theme changes. The sheet is asked for anew on each run, so that it carries the
    // colours of the theme then in use.
    const auto styleFields = [fields] {
        const QString sheet = fieldStyleSheet();
        for (QWidget* f : fields) f->setStyleSheet(sheet);
    };
    styleFields();
    onThemeChange(m_column, styleFields);
    // Shows at once what the model already holds, as when the page is made after a load. With no
    // overview yet, refresh() returns straight away.
    refresh();
}

// Adds a titled card to the end of the page and returns its inner layout for the caller to fill.
// The surface owns that layout and the column owns the surface, so the caller deletes neither.
QVBoxLayout* NativeOwnerPage::card(const QString& title) {
    auto* surface = new PlazaCardSurface(14, m_column);
    surface->setAccessibleName(title);
    auto* c = new QVBoxLayout(surface);
    c->setContentsMargins(16, 16, 16, 16);
    c->setSpacing(10);
    c->addWidget(new PlazaSectionHeader(title, QString(), surface));
    m_layout->addWidget(surface);
    return c;
}

NativeBooksList* NativeOwnerPage::addList(const QString& cardTitle, QVBoxLayout* into) {
    auto* list = new NativeBooksList(cardTitle, m_column);
    into->addWidget(list);
    // The card title is also the key by which refresh(), refreshEnabled(), the rebuild functions
    // and focusRow() find the list. Changing a title means changing it in each of those places:
    // most of them use the result without a null test. Two lists under one title would leave only
    // the later one reachable.
    m_lists.insert(cardTitle, list);
    return list;
}

// Adds a list that shows only the first rows of something longer. `count` gives the full length
// and `row` builds the row at one index; both are kept and called on later refreshes, so they must
// read the model afresh and capture nothing that dies with the caller. `noun` completes lines such
// as "Showing 25 of 60 accounts".
NativeBooksList* NativeOwnerPage::addWindowedList(const QString& cardTitle, const QString& noun, QVBoxLayout* into,
                                                  std::function<qsizetype()> count,
                                                  std::function<NativeBooksRow(qsizetype)> row) {
    auto w = std::make_unique<Windowed>();
    w->card = cardTitle;
    w->noun = noun;
    w->count = std::move(count);
    w->row = std::move(row);
    // The count and the way on stand above the list (made first: they come first in the Tab
    // chain), and "Show more" again after it.
    w->head = new QWidget(m_column);
    auto* headRow = new QHBoxLayout(w->head);
    headRow->setContentsMargins(0, 0, 0, 0);
    w->showing = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::foreground, w->head);
    w->showing->setColor(PlazaTokens::mutedForeground);
    w->showing->setWordWrap(false);
    w->showing->setObjectName(QStringLiteral("showingRows"));
    headRow->addWidget(w->showing, 0, Qt::AlignVCenter);
    const QString name = QStringLiteral("Show more ") + noun;
    const QString description = QStringLiteral("Adds the next %1 to the end of the list.").arg(NativeOwnerModel::kListStep);
    w->moreTop = new PlazaButton(QStringLiteral("Show more"), small(PlazaButtonStyle::Variant::ghost), w->head);
    w->moreTop->setObjectName(QStringLiteral("showMoreTop"));
    w->moreTop->setAccessibleName(name);
    w->moreTop->setAccessibleDescription(description);
    headRow->addWidget(w->moreTop);
    headRow->addStretch(1);
    // Both controls start hidden; refreshWindows() shows them when the list has more rows than its
    // window.
    w->head->hide();
    into->addWidget(w->head);
    NativeBooksList* list = addList(cardTitle, into);
    w->list = list;
    w->moreBottom = new PlazaButton(QStringLiteral("Show more"), small(), m_column);
    w->moreBottom->setAccessibleName(name);
    w->moreBottom->setAccessibleDescription(description);
    w->moreBottom->hide();
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(w->moreBottom);
    bottomRow->addStretch(1);
    into->addLayout(bottomRow);
    // The click handlers hold this plain pointer. It stays good because the entry lives on the
    // heap behind a unique_ptr: m_windowed may move its pointers as it grows, but the entry itself
    // does not move.
    Windowed* shown = w.get();
    for (PlazaButton* b : {w->moreTop, w->moreBottom})
        connect(b, &QPushButton::clicked, this, [this, shown, b] { showMore(*shown, b); });
    m_windowed.push_back(std::move(w));
    return list;
}

// Brings one list to the length its window allows with as little work as possible. `rebuild` is
// for new data and replaces the rows; without it, a shorter list is also replaced, a longer one
// only gains the missing rows, and an equal length changes nothing. Changed content at an equal
// length is therefore drawn only when `rebuild` is true.
void NativeOwnerPage::fillWindow(Windowed& w, bool rebuild) {
    const qsizetype total = m.books ? w.count() : 0;
    // The smaller of what exists and what may be shown. With 60 records and the first window of 25
    // this is 25; one "Show more" raises the window to 125, so it becomes 60.
    const qsizetype want = std::min<qsizetype>(total, m.listWindow(w.card));
    if (rebuild || want < w.built) {
        QList<NativeBooksRow> rows;
        rows.reserve(want);
        for (qsizetype i = 0; i < want; ++i) rows.append(w.row(i));
        w.list->setRows(std::move(rows));
    } else if (want > w.built) {
        // Continues where the last fill stopped: with 25 rows built and 60 wanted, it builds
        // indexes 25 to 59 and appends them, leaving the first 25 untouched.
        QList<NativeBooksRow> rows;
        rows.reserve(want - w.built);
        for (qsizetype i = w.built; i < want; ++i) rows.append(w.row(i));
        w.list->appendRows(std::move(rows));
    }
    // Remembered as the number of rows now in the list. The next fill starts from it, and the
    // "Showing" line and showMore() read it.
    w.built = want;
}

void NativeOwnerPage::showMore(Windowed& w, QWidget* pressed) {
    // The old row count is also the index of the first row about to be added. It and the focus
    // have to be read before the model widens the window, since a button that gets hidden loses
    // the keyboard focus.
    const qsizetype first = w.built;
    const bool focused = pressed->hasFocus();
    m.showMore(w.card);
    // The last rows shown: the button goes, and the keyboard goes on to the first row it added.
    if (focused && !pressed->isVisibleTo(m_column) && first < w.list->rows()->rowCount()) {
        w.list->setFocus(Qt::TabFocusReason);
        w.list->setCurrentIndex(w.list->rows()->index(int(first)));
    }
}

void NativeOwnerPage::refreshWindows() {
    for (const auto& w : m_windowed) {
        // Catches a window that was widened without new data. After a new overview the rows have
        // been rebuilt already, the two numbers agree and nothing is done twice.
        if (m.books && w->built != std::min<qsizetype>(w->count(), m.listWindow(w->card))) fillWindow(*w, false);
        const qsizetype total = m.books ? w->count() : 0;
        // A list that is itself hidden offers no "Show more", as with Plaza activity while it is
        // not linked. refresh() must therefore settle a list's visibility before it calls this
        // function.
        const bool more = w->built < total && !w->list->isHidden();
        w->head->setVisible(more);
        w->moreBottom->setVisible(more);
        if (more) w->showing->setText(QStringLiteral("Showing %1 of %2 ").arg(w->built).arg(total) + w->noun);
    }
}

// Gives a row whose controls move to a further line when the width runs out. It needs a widget of
// its own to hold the layout; that widget owns it, and the caller only adds controls.
QLayout* NativeOwnerPage::wrapRow(QVBoxLayout* into) {
    auto* box = new QWidget(m_column);
    auto* row = new PlazaWrapLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    into->addWidget(box);
    return row;
}

PlazaLabel* NativeOwnerPage::reason(QVBoxLayout* into) {
    PlazaLabel* l = muted(QString(), into);
    l->setObjectName(QStringLiteral("greyedReason"));
    l->hide();
    return l;
}

PlazaLabel* NativeOwnerPage::problemLine(QVBoxLayout* into) {
    auto* l = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::destructive, m_column);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setObjectName(QStringLiteral("amountProblem"));
    // The alert role marks the line as a message to be announced, so that someone using a screen
    // reader learns of a mistyped amount without having to find the line.
    setAccessibleRole(l, QAccessible::AlertMessage);
    l->hide();
    into->addWidget(l);
    return l;
}

PlazaLabel* NativeOwnerPage::muted(const QString& text, QVBoxLayout* into) {
    auto* l = new PlazaLabel(text, PlazaTokens::Typeface::small(), PlazaTokens::foreground, m_column);
    l->setColor(PlazaTokens::mutedForeground);
    // Plain text, because several of these labels later show stored data, such as the description
    // in a statement's first row, which must not be read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    into->addWidget(l);
    return l;
}

// Brings the page up to date with the model and can be called after any change, however small. The
// order matters: rows and the open-document indexes are rebuilt first because later lines read
// them, then texts and visibility are set, then the windows, and the enabled states last. Without
// an overview it leaves the page as it stands.
void NativeOwnerPage::refresh() {
    if (!m.books) return;
    const PlazaBooksOverview& b = *m.books;
    // The costly rebuild runs only when the overview has been replaced. Typing in a field also
    // ends up here and must not rebuild the lists on each key. The number is noted before the
    // rebuild, so one revision is drawn once.
    if (m_shownBooks != m.booksRevision()) {
        m_shownBooks = m.booksRevision();
        rebuildLists();
    }
    if (m_shownRegister != m.registerRevision()) {
        m_shownRegister = m.registerRevision();
        rebuildRegister();
    }
    m_uncertain->setVisible(m.booksUncertain);
    m_untold->setVisible(!m.untoldHolds().isEmpty());
    if (m_untold->isVisibleTo(m_column)) m_untold->setMessage(m.untoldNotice());
    m_postNotice->setMessage(m.postNotice);
    m_postNotice->setVisible(!m.postNotice.isEmpty());
    m_company->setText(b.company.isEmpty() ? QStringLiteral("Set up Books") : b.company);
    m_counts->setText(QStringLiteral("%1 journal entries \u00B7 %2 unmatched bank transactions")
                          .arg(b.entry_count)
                          .arg(b.bank_rows.size()));
    m_notLinked->setVisible(!b.source_linked);
    m_metrics->setVisible(m.report.has_value());
    if (m.report) {
        // The figures' period: the report's own range, January 1 to today.
        const QDate from = QDate::fromString(m.report->start, QStringLiteral("yyyy-MM-dd"));
        const QDate to = QDate::fromString(m.report->end, QStringLiteral("yyyy-MM-dd"));
        // The range is written out only if both days can be read; with either one malformed the
        // line falls back to plain "Year to date" rather than showing half a range.
        m_period->setText(from.isValid() && to.isValid()
                              ? QStringLiteral("Year to date \u00B7 ") + dayText(from, DayForm::monthDay) + QStringLiteral(" \u2013 ") +
                                    dayText(to, DayForm::abbreviated)
                              : QStringLiteral("Year to date"));
        const auto set = [](PlazaMetricTile* tile, qint64 cents) {
            tile->setValue(plazaBooksMoney(cents));
            // Any figure below zero is marked as bad, whichever tile it is in; zero stays neutral.
            tile->setValueColor(PlazaMetricTile::valueColor(cents < 0 ? PlazaPillTone::bad : PlazaPillTone::neutral));
        };
        set(m_revenue, m.report->revenue);
        set(m_expenses, m.report->expenses);
        set(m_net, m.report->net_income);
    }
    m_linkCaption->setText(b.source_linked
                               ? QStringLiteral("Connected to this legal company. Review each eligible record before posting it.")
                               : QStringLiteral("Plaza invoices and payments are separate until you verify they belong to this "
                                                "legal company."));
    m_link->setText(b.source_linked ? QStringLiteral("Disconnect Plaza activity") : QStringLiteral("Connect Plaza activity"));
    m_link->setAccessibleName(m_link->text());
    const bool anySources = b.source_review && (!b.source_review->invoices.isEmpty() || !b.source_review->payments.isEmpty());
    // There are three cases: not linked shows neither this line nor the list, linked with nothing
    // to review shows the line, and linked with records shows the list.
    m_noSources->setVisible(b.source_linked && !anySources);
    m_lists.value(QStringLiteral("Quill Plaza activity"))->setVisible(b.source_linked && anySources);
    m_noContacts->setVisible(!b.parties || b.parties->isEmpty());
    // Bank import.
    if (m_importBank->count() != m.bankAccounts().size() || m_importBank->currentData().toString() != m.reconBankID) {
        fillAccounts(m_importBank, m.bankAccounts(), m.reconBankID);
        fillAccounts(m_reconBank, m.bankAccounts(), m.reconBankID);
    }
    const bool ready = !m.bankCSVRows.isEmpty();
    // The keyboard follows the import: a file read and ready puts it on "Review import" (not on
    // the first unmatched row, where Return would categorize that row); rows imported and gone
    // put it back on "Choose CSV file".
    const QString readyFile = ready ? m.bankCSVFilename : QString();
    if (readyFile != m_readyFile) {
        // Rows can also vanish without an import. Only when a notice of an import is there does
        // the keyboard go back to "Choose CSV file"; otherwise its place is left alone.
        const bool imported = readyFile.isEmpty() && !m.bankImportNotice.isEmpty();
        if (!readyFile.isEmpty() || imported) m_keyboardPlace = readyFile.isEmpty() ? m_chooseFile : m_reviewImport;
        m_readyFile = readyFile;
        // Put off until the event loop runs again, because at this point "Review import" may still
        // be hidden or greyed, and placeKeyboard() gives up on such a target. By then the rest of
        // this refresh has shown and enabled it. After an import the place is only remembered
        // here.
        if (m_keyboardPlace && !readyFile.isEmpty()) QTimer::singleShot(0, this, [this] { placeKeyboard(); });
    }
    m_readyLine->setVisible(ready);
    m_firstLine->setVisible(ready);
    m_reviewImport->setVisible(ready);
    if (ready) {
        m_readyLine->setText(m.bankReadyLine());
        const auto& first = m.bankCSVRows.first();
        m_firstLine->setText(QStringLiteral("First: ") + first.date + kAccountSeparator + first.description + kAccountSeparator + plazaBooksMoney(first.amount));
    }
    m_reading->setVisible(!m.bankFileReading.isEmpty());
    if (!m.bankFileReading.isEmpty()) m_reading->setTitle(QStringLiteral("Reading ") + m.bankFileReading + QStringLiteral("\u2026"));
    m_importNotice->setText(m.bankImportNotice);
    m_importNotice->setVisible(!m.bankImportNotice.isEmpty());
    m_noUnmatched->setVisible(b.bank_rows.isEmpty());
    m_noReviewed->setVisible(!b.bank_matched || b.bank_matched->isEmpty());
    // Reconciliation.
    if (m_reconDate->text() != m.reconDate) m_reconDate->setText(m.reconDate);
    // Written only when the texts differ. While the owner types they are equal already, and
    // setting the text again would throw the cursor to the end of the field. The date and register
    // fields follow the same rule.
    if (m_reconBalance->text() != m.reconBalance) m_reconBalance->setText(m.reconBalance);
    // The two flags allow zero and a sign, because a statement can end at nothing or overdrawn. An
    // empty field is unfinished rather than wrong and brings up no message.
    const QString balanceProblem = m.reconBalance.trimmed().isEmpty() ? QString() : m.amountProblem(m.reconBalance, true, true);
    m_balanceProblem->setText(balanceProblem);
    m_balanceProblem->setVisible(!balanceProblem.isEmpty());
    m_previewBox->setVisible(m.reconPreview.has_value());
    if (m.reconPreview) {
        const auto& p = *m.reconPreview;
        // Six values in the order in which the constructor made the rows. The loop below runs over
        // the rows and indexes this list, so there must never be fewer values than rows.
        const QStringList values{plazaBooksMoney(p.ledger_balance), plazaBooksMoney(p.outstanding_total),
                                 plazaBooksMoney(p.adjusted_balance), QString::number(p.imported_count),
                                 QString::number(p.unmatched_count), QString::number(p.future_match_count)};
        for (int i = 0; i < m_previewRows.size(); ++i) m_previewRows[i]->setValue(values[i]);
    }
    m_noBills->setVisible(m_openBills.isEmpty());
    m_noInvoices->setVisible(m_openInvoices.isEmpty());
    m_noEntries->setVisible(b.entries.isEmpty());
    // Register filter.
    if (m_from->text() != m.registerStart) m_from->setText(m.registerStart);
    if (m_to->text() != m.registerEnd) m_to->setText(m.registerEnd);
    if (m_registerAccount->currentData().toString() != m.registerAccountID)
        m_registerAccount->setCurrentIndex(m_registerAccount->findData(m.registerAccountID));
    // Shown only when a register has been loaded and came back empty. Before any register is
    // there, the page makes no statement about the range.
    m_noRange->setVisible(m.register_ && m.register_->entries.isEmpty());
    m_showing->setVisible(m.register_.has_value());
    // There is more to fetch while fewer entries are loaded than the service counts for the range:
    // 100 of 240 shows the button, 240 of 240 hides it.
    m_loadMore->setVisible(m.register_ && m.register_->entries.size() < m.register_->total);
    // The upper button copies the lower one's state. isVisibleTo() asks whether it would show
    // within the column, which is right even while the page itself is not on the screen;
    // isVisible() would be false then.
    m_loadMoreTop->setVisible(m_loadMore->isVisibleTo(m_column));
    if (m.register_)
        m_showing->setText(QStringLiteral("Showing %1 of %2 entries").arg(m.register_->entries.size()).arg(m.register_->total));
    const bool anyDocuments = !b.bills.isEmpty() || !b.customer_invoices.isEmpty();
    m_noDocuments->setVisible(!anyDocuments);
    m_noPayments->setVisible((!b.bill_payments || b.bill_payments->isEmpty()) &&
                             (!b.customer_receipts || b.customer_receipts->isEmpty()));
    // The windows come before the enabled states because refreshEnabled() reads how many bank rows
    // the list now shows and works out a rule and a reason for just those.
    refreshWindows();
    refreshEnabled();
}

// Works from three conditions: idle means no load or write is running, open adds that no post's
// result is unclear, and named that the books have a company. Each control takes the ones it
// needs, plus its own, such as a held contact or a file being read.
void NativeOwnerPage::refreshEnabled() {
    const bool idle = !m.busy();
    const bool open = idle && !m.booksUncertain;
    const bool named = m.hasCompany();
    m_link->setEnabled(open && named);
    m_newAccount->setEnabled(open && named);
    m_newContact->setEnabled(open && named && !m.contactHeld());
    m_chooseFile->setEnabled(open && m.bankFileReading.isEmpty());
    // Why a card's buttons are greyed, when it lasts (not for the moment a request runs).
    const QString stuck = m.busy() ? QString() : m.postBlockedReason(true);
    const auto say = [](PlazaLabel* l, const QString& text) {
        l->setText(text);
        l->setVisible(!text.isEmpty());
    };
    say(m_accountsReason, stuck);
    // The wider reason wins: the held contact is mentioned only when nothing blocks the whole
    // card, so the owner reads one reason at a time.
    say(m_contactsReason, !stuck.isEmpty() ? stuck
                          : m.contactHeld() ? QStringLiteral("A new contact's result is unclear. Refresh to see whether it was saved.")
                                            : QString());
    const QString importHeld = m.importHeldNotice();
    // An unclear post is named before a held import, since it stops every import and not only the
    // one into this bank account.
    say(m_importReason, m.busy() ? QString() : m.booksUncertain ? m.postBlockedReason() : importHeld);
    // With no rows there is no greyed button to explain, so the line stays hidden even when
    // posting is blocked.
    say(m_unmatchedReason, m.books && !m.books->bank_rows.isEmpty() ? stuck : QString());
    // Not while another file is being read: its rows are about to replace the ones shown.
    m_reviewImport->setEnabled(open && named && !m.reconBankID.isEmpty() && importHeld.isEmpty() && m.bankFileReading.isEmpty());
    m_preview->setEnabled(m.canPreviewReconciliation());
    m_close->setEnabled(m.closable());
    m_newEntry->setEnabled(m.canOpenManualEntry());
    m_apply->setEnabled(m.canApplyRegister());
    m_loadMore->setEnabled(m.canLoadMoreRegister());
    m_loadMoreTop->setEnabled(m.canLoadMoreRegister());
    // The first rule given to setEnabled() is for a row's own action and the second for the action
    // inside an opened row. A list that lacks one of the two gets this rule in that place, as it
    // has nothing to grey.
    const auto yes = [](const NativeBooksRow&) { return true; };
    const auto openRule = [open](const NativeBooksRow&) { return open; };
    m_lists.value(QStringLiteral("Quill Plaza activity"))->rows()->setEnabled(openRule, yes);
    m_lists.value(QStringLiteral("Customers and vendors"))->rows()->setEnabled(openRule, yes);
    // The bank rows the list shows (its first rows, in the overview's order).
    const qsizetype shownRows = m.books ? std::min<qsizetype>(m.books->bank_rows.size(),
                                                              m_lists.value(QStringLiteral("Unmatched bank transactions"))->rows()->rowCount())
                                        : 0;
    // Worked out once for the shown rows only, so the cost follows the window and not the length
    // of the statement. A key that is not in it reads as false, which leaves an unfamiliar row
    // greyed.
    const QHash<QString, bool> postable = [this, shownRows] {
        QHash<QString, bool> out;
        for (qsizetype i = 0; i < shownRows; ++i) out.insert(m.books->bank_rows[i].id, m.books->bank_rows[i].canPost());
        return out;
    }();
    // The rule refers to `postable`, a local of this function, so it may be used only while this
    // call lasts and must not be stored for later.
    m_lists.value(QStringLiteral("Unmatched bank transactions"))->rows()->setEnabled(
        [open, named, &postable](const NativeBooksRow& r) { return open && named && postable.value(r.key); }, yes);
    // A row greyed for its own reason says so (its tooltip and what a screen reader reads).
    if (m.books) {
        QHash<QString, QString> why;
        for (qsizetype i = 0; i < shownRows; ++i) why.insert(m.books->bank_rows[i].id, m.bankRowReason(m.books->bank_rows[i]));
        m_lists.value(QStringLiteral("Unmatched bank transactions"))->rows()->setReasons(why);
    }
    m_lists.value(QStringLiteral("Recently reviewed bank transactions"))->rows()->setEnabled(openRule, yes);
    m_lists.value(QStringLiteral("Open bills"))->rows()->setEnabled(openRule, yes);
    m_lists.value(QStringLiteral("Customer invoices"))->rows()->setEnabled(openRule, yes);
    m_lists.value(QStringLiteral("Ledger register"))->rows()->setEnabled(yes, openRule);
    // Here only "Void" is greyed while the desk is busy or a result is unclear. The rows can still
    // be opened, so the owner can read recorded documents when checking what happened to a post.
    m_lists.value(QStringLiteral("Recorded bills and invoices"))->rows()->setEnabled(yes, openRule);
    m_lists.value(QStringLiteral("Recorded payments and receipts"))->rows()->setEnabled(openRule, yes);
}

// Redraws whatever depends on the overview, which must be present. The open bills and invoices are
// collected before any window is filled, because the count and row functions of those two cards
// read these indexes; in the other order they would point into the old overview.
void NativeOwnerPage::rebuildLists() {
    const PlazaBooksOverview& b = *m.books;
    const QString today = m.today();
    m_openBills.clear();
    for (qsizetype i = 0; i < b.bills.size(); ++i)
        if (b.bills[i].isOpen()) m_openBills.append(i);
    m_openInvoices.clear();
    for (qsizetype i = 0; i < b.customer_invoices.size(); ++i)
        if (b.customer_invoices[i].isOpen()) m_openInvoices.append(i);
    // Passing true forces new rows even when the lengths match, since a new overview can hold the
    // same number of records with other amounts or states.
    for (const auto& w : m_windowed) fillWindow(*w, true);
    {
        QList<NativeBooksRow> rows;
        for (qsizetype i = 0; i < b.entries.size() && i < 20; ++i) {
            const auto& e = b.entries[i];
            NativeBooksRow r;
            r.key = e.id;
            r.date = plazaBooksDay(e.entry_date, today);
            r.title = e.memo;
            r.trailing = plazaBooksSourceLabel(e.source_type);
            r.cents = (e.amount);
            rows.append(r);
        }
        m_lists.value(QStringLiteral("Recent journal entries"))->setRows(rows);
    }
    // The register's box lists every account and an "All accounts" item, while the two bank boxes
    // below offer bank accounts only. All are refilled here because names or accounts may have
    // changed with the overview.
    fillAccounts(m_registerAccount, b.accounts, m.registerAccountID, true);
    fillAccounts(m_importBank, m.bankAccounts(), m.reconBankID);
    fillAccounts(m_reconBank, m.bankAccounts(), m.reconBankID);
}

// Draws the register's entries, adding only the new ones when a page was loaded and starting again
// otherwise. A load counts as added when there are more entries than before, the first one is the
// same and the list still holds the number last drawn; a new filter or a reload from the start
// normally fails one of these.
void NativeOwnerPage::rebuildRegister() {
    QList<NativeBooksRow> rows;
    NativeBooksList* list = m_lists.value(QStringLiteral("Ledger register"));
    // The choice gives a list of its own, not a reference into the register, and the const
    // reference keeps it alive to the end of the function. Qt lists share their data until one is
    // changed, so no entries are copied.
    const auto& entries = m.register_ ? m.register_->entries : QList<PlazaBooksRegisterEntry>{};
    // "Load more entries" keeps the shown entries and adds a page: add only its rows.
    bool appended = m_registerRows > 0 && entries.size() > m_registerRows && entries.first().id == m_registerFirst &&
                    list->rows()->rowCount() == m_registerRows;
    // A page that reverses an entry already shown takes that entry's "Reverse entry" away.
    for (const NativeBooksRow& r : list->rows()->rows())
        if (appended && !r.innerAction.isEmpty() && m.reversedEntries().contains(r.key)) appended = false;
    // With 100 entries drawn and 200 now loaded, an append starts at 100 and builds 100 rows; any
    // other case starts at 0. It must be worked out before the next line overwrites the count.
    const qsizetype from = appended ? m_registerRows : 0;
    m_registerRows = entries.size();
    m_registerFirst = entries.isEmpty() ? QString() : entries.first().id;
    if (m.register_) {
        // The kinds of source whose entries belong to a document or its payment. They get no
        // "Reverse entry", because undoing the entry alone would leave the bill, invoice or
        // payment standing without it.
        static const QStringList locked{QStringLiteral("bill"), QStringLiteral("bill_payment"), QStringLiteral("customer_invoice"),
                                        QStringLiteral("customer_receipt")};
        rows.reserve(entries.size() - from);
        const QString today = m.today();
        const QSet<QString>& reversed = m.reversedEntries();
        for (qsizetype i = from; i < entries.size(); ++i) {
            const auto& e = entries[i];
            NativeBooksRow r;
            r.key = e.id;
            r.date = plazaBooksDay(e.entry_date, today);
            r.title = e.memo;
            r.cents = (e.amount);
            r.openable = true;
            for (const auto& l : e.lines)
                r.lines.append({l.code + kAccountSeparator + l.name,
                                QStringLiteral("Debit ") + plazaBooksMoney(l.debit) + QStringLiteral("   Credit ") +
                                    plazaBooksMoney(l.credit),
                                QString()});
            // Documents are voided instead; a reversal and an entry already reversed are not reversed.
            if (!(e.source_type && locked.contains(*e.source_type)) && !e.reverses_id && !reversed.contains(e.id))
                r.innerAction = QStringLiteral("Reverse entry");
            rows.append(std::move(r));
        }
    }
    if (appended) list->appendRows(std::move(rows));
    else list->setRows(std::move(rows));
}

// Puts the keyboard on one row and says whether it could. `key` is the row's full key: the bare id
// in the open bills, but kind, line break and id in the recorded documents. It returns false for
// an unknown title, for a hidden list and for a record that lies beyond the rows now shown.
bool NativeOwnerPage::focusRow(const QString& cardTitle, const QString& key) {
    NativeBooksList* l = list(cardTitle);
    if (!l || !l->isVisibleTo(this)) return false;
    const QList<NativeBooksRow>& rows = l->rows()->rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].key == key) {
            const QModelIndex index = l->rows()->index(int(i), 0);
            // The row is made current before the list gets the focus, so that the keyboard arrives
            // on this row and not on whichever one was current before.
            l->setCurrentIndex(index);
            l->setFocus(Qt::OtherFocusReason);
            ensureWidgetVisible(l, 0, 40);
            return true;
        }
    return false;
}

// Moves the keyboard to the place noted by refresh() and says whether it did. A target that is
// hidden or greyed is passed over, since focus there would leave the owner with a control that
// does not respond.
bool NativeOwnerPage::placeKeyboard() {
    QPointer<QWidget> place = m_keyboardPlace;
    // The note is used up even when the move fails, so an old wish cannot pull the keyboard away
    // at some later moment. The local copy is a QPointer and turns null if the widget is
    // destroyed.
    m_keyboardPlace = nullptr;
    if (!place || !place->isVisibleTo(this) || !place->isEnabled()) return false;
    place->setFocus(Qt::OtherFocusReason);
    ensureWidgetVisible(place, 0, 40);
    return true;
}
