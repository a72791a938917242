/*
 * Holds the data behind the books pages, loads it from the API and tells the views about changes
 * through signals. load() starts its requests together, stores each result as its turn comes and
 * emits when there is something to show; Mercury's data comes through loadMercury(), which
 * connecting and disconnecting use as well. The row lists are built from the stored data on first
 * use and kept until derive() drops them, so code that replaces that data calls derive() before it
 * emits dataChanged(). Two generation counters, one for loads and one for Mercury, keep late
 * answers from overwriting newer state.
 */
#include "books/home/books_home_model.h"

#include "api/books.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "books/books_writes.h"
#include "money/money_home.h"
#include "screenkit/screen_load.h"
#include "screenkit/settle.h"

#include <QCoreApplication>
#include <memory>

namespace {

// Wraps a value that is already known as a task, so a choice between a request and an empty result
// has one type and goes through the same settling.
template <class T> QCoro::Task<T> ready(T value) { co_return value; }

// Asks for one month after another and returns the reports keyed by month. The lists and strings
// are taken by value because the coroutine can outlive its caller's copies. One failing report
// ends the loop and fails the whole set.
QCoro::Task<QHash<QString, PlazaBooksReport>> loadReports(PlazaAPI& api, QStringList months, QString today) {
    QHash<QString, PlazaBooksReport> out;
    const QString day = today.left(10);
    const QString thisMonth = PlazaMoneyHome::monthKey(day);
    for (const QString& month : months) {
        // The current month is asked for up to today, earlier ones up to their last day.
        const QString end = month == thisMonth ? day : PlazaBooksPages::monthEnd(month);
        out.insert(month, co_await booksReport(api, month + QStringLiteral("-01"), end));
    }
    co_return out;
}

struct RegisterPages {
    QList<PlazaBooksRegisterEntry> entries;
    qint64 total = 0;
};

// Reads the register page by page, using the number of entries held so far as the offset. With a
// total of 450 and 200 entries a page the offsets are 0, 200 and 400, and the third reply ends the
// loop. It also ends on an empty page or at registerPageLimit; the result can then be shorter than
// its total, which registerCoverage() reports.
QCoro::Task<RegisterPages> loadRegister(PlazaAPI& api, QString start, QString end) {
    RegisterPages out;
    for (int page = 0; page < PlazaBooksHomeModel::registerPageLimit; ++page) {
        const PlazaBooksRegister reply = co_await booksRegister(api, start, end, QString(), out.entries.size());
        out.total = reply.total;
        out.entries.append(reply.entries);
        if (reply.entries.isEmpty() || out.entries.size() >= reply.total) break;
    }
    co_return out;
}

bool hasApp(const std::optional<PlazaSession>& s, const char* app) {
    return s && s->apps.contains(QLatin1String(app));
}

}  // namespace

QString PlazaBooksHomeModel::sourceFilterText(SourceFilter f) {
    switch (f) {
    case SourceFilter::all: return QStringLiteral("All");
    case SourceFilter::mercury: return QStringLiteral("Mercury");
    case SourceFilter::books: return QStringLiteral("Books");
    case SourceFilter::payments: return QStringLiteral("Payments");
    }
    return {};
}

QString PlazaBooksHomeModel::invoiceFilterText(InvoiceFilter f) {
    switch (f) {
    case InvoiceFilter::open: return QStringLiteral("Open");
    case InvoiceFilter::paid: return QStringLiteral("Paid");
    case InvoiceFilter::all: return QStringLiteral("All");
    }
    return {};
}

const QList<PlazaBooksHomeModel::SourceFilter>& PlazaBooksHomeModel::sourceFilters() {
    static const QList<SourceFilter> all = {SourceFilter::all, SourceFilter::mercury, SourceFilter::books, SourceFilter::payments};
    return all;
}

const QList<PlazaBooksHomeModel::InvoiceFilter>& PlazaBooksHomeModel::invoiceFilters() {
    static const QList<InvoiceFilter> all = {InvoiceFilter::open, InvoiceFilter::paid, InvoiceFilter::all};
    return all;
}

PlazaBooksHomeModel::PlazaBooksHomeModel(PlazaAPI& api, std::function<void()> signedOut, PlazaClock* clock, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)), m_clock(clock) {
    derive();
    // A status read showed that a connect or disconnect whose answer was lost did not happen:
    // the card says so in the holds' words (the link as it stands is the status read itself).
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& r) {
        // The signal reports on other writes too, so the key is checked first. A write that did
        // happen needs no message here.
        if (r.key != connectHoldKey() || r.happened) return;
        m_mercuryError = r.text;
        emit mercuryChanged();
        emit dataChanged();
    });
}

PlazaBooksHomeModel::~PlazaBooksHomeModel() = default;

void PlazaBooksHomeModel::callSignedOut() const {
    // Calling an empty std::function throws, so a model made without a callback does nothing here.
    if (m_signedOut) m_signedOut();
}

// Needs a session, both owner flags and the Books app; a flag that is absent counts as false.
// load() and loadMercury() send no Books or Mercury request without it.
bool PlazaBooksHomeModel::canOpenBooks() const {
    const auto& s = m_api.session();
    return s && s->owner.value_or(false) && s->books_owner.value_or(false) && hasApp(s, "Books");
}

// One key covers connecting and disconnecting, so an unclear answer to either shows up in
// connectHeld().
QString PlazaBooksHomeModel::connectHoldKey() { return PlazaBooksWrites::mercuryKey(); }
bool PlazaBooksHomeModel::connectHeld() const { return m_api.holds().isHeld(connectHoldKey()); }

// Lists the parts each page needs before it can be shown. The flags mean that a part's request has
// settled, not that it succeeded, so a failed part does not keep a page waiting. Mercury is not
// among them. As load() takes in payments, invoices, overview, reports and register in that order,
// the transactions page is ready after the overview while the expenses page waits for the
// register.
bool PlazaBooksHomeModel::pageReady() const {
    using Page = PlazaBooksPages::Page;
    switch (m_page) {
    case Page::dashboard: return m_hasPayments && m_hasInvoices && m_hasBooks && m_hasReports;
    case Page::transactions: return m_hasPayments && m_hasBooks;
    case Page::invoices: return m_hasPayments && m_hasInvoices && m_hasBooks;
    case Page::expenses: return m_hasBooks && m_hasRegister && m_hasReports;
    case Page::chartOfAccounts: return m_hasBooks;
    case Page::reports: return m_hasPayments && m_hasReports;
    }
    return false;
}

bool PlazaBooksHomeModel::canOpenPayments() const { return hasApp(m_api.session(), "Payments"); }
bool PlazaBooksHomeModel::isOwner() const { return m_api.session() && m_api.session()->owner.value_or(false); }
bool PlazaBooksHomeModel::hasPayroll() const { return isOwner() && hasApp(m_api.session(), "Payroll"); }

// No section and an unknown one both lead to the dashboard. Changing the page starts no load,
// since the pages draw on the same stored data.
void PlazaBooksHomeModel::setSection(const std::optional<QString>& section) {
    const PlazaBooksPages::Page page =
        section ? PlazaBooksPages::pageFromText(*section).value_or(PlazaBooksPages::Page::dashboard) : PlazaBooksPages::Page::dashboard;
    if (page == m_page) return;
    m_page = page;
    emit pageChanged();
}

QString PlazaBooksHomeModel::subtitle() const {
    using Page = PlazaBooksPages::Page;
    QString phrase;
    switch (m_page) {
    case Page::transactions:
        phrase = m_mercury ? QStringLiteral("Mercury, Books and Payments, newest first")
                           : QStringLiteral("Journal entries and payments, newest first");
        break;
    case Page::invoices: phrase = QStringLiteral("Open and paid invoices"); break;
    case Page::expenses:
        phrase = m_mercury ? QStringLiteral("Spend by Mercury Books category, last six months")
                           : QStringLiteral("Expenses booked in the last six months");
        break;
    case Page::chartOfAccounts: phrase = QStringLiteral("Every account and its balance"); break;
    case Page::reports: phrase = QStringLiteral("Profit and loss for the last six months"); break;
    case Page::dashboard: phrase = PlazaMoneyHome::monthTitle(PlazaMoneyHome::monthKey(today()), false); break;
    }
    const QString company = m_books ? m_books->company : QString();
    // Until an overview with a company name is held, the phrase stands alone without the
    // separator.
    return company.isEmpty() ? phrase : company + QStringLiteral(" \u00B7 ") + phrase;
}

void PlazaBooksHomeModel::setQuery(const QString& query) {
    if (query == m_query) return;
    m_query = query;
    // Only the filtered list depends on the query, so the full transaction list stays cached and
    // is searched again on the next read.
    deriveFiltered();
    emit filtersChanged();
}

void PlazaBooksHomeModel::setSourceFilter(SourceFilter filter) {
    if (filter == m_sourceFilter) return;
    m_sourceFilter = filter;
    deriveFiltered();
    emit filtersChanged();
}

void PlazaBooksHomeModel::setInvoiceFilter(InvoiceFilter filter) {
    if (filter == m_invoiceFilter) return;
    // No cached list depends on this filter: invoiceRows() returns its rows whatever is chosen
    // here, so there is nothing to drop.
    m_invoiceFilter = filter;
    emit filtersChanged();
}

QString PlazaBooksHomeModel::today() const { return PlazaMoneyHome::todayString(m_clock); }

// The months must come oldest first, because load() takes the first one as the start of the
// register's range.
QStringList PlazaBooksHomeModel::windowMonths() const { return PlazaBooksPages::months(today(), 6); }

// Gives text only when the register was cut short, such as "2000 of 3500 entries"; it is empty
// when no register is held or all of it is.
QString PlazaBooksHomeModel::registerCoverage() const {
    if (!m_register || m_register->size() >= m_registerTotal) return {};
    return QStringLiteral("%1 of %2 entries").arg(m_register->size()).arg(m_registerTotal);
}

namespace {
// Lists being replaced are freed on the next turn of the event loop, after the new page is
// painted: freeing tens of thousands of records is no part of showing the new ones.
template <class T> void releaseLater(T& held) {
    if (!held) return;
    // The lambda has nothing to do: the list is freed when the queued call is destroyed after its
    // turn.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [old = std::make_shared<T>(std::move(held))] {}, Qt::QueuedConnection);
    // Moving out of an optional leaves it holding an emptied value, so it has to be reset to count
    // as not built or not loaded.
    held.reset();
}
}  // namespace

// Only drops the cached lists; each accessor rebuilds its own when next asked, so lists nobody
// reads cost nothing. References handed out by the accessors are no longer valid after this call.
void PlazaBooksHomeModel::derive() {
    releaseLater(m_allTransactions);
    releaseLater(m_filtered);
    m_summaries.reset();
    m_allTransactions.reset();
    m_invoiceRows.reset();
    m_openInvoiceRows.reset();
    m_expenseRows.reset();
    m_filtered.reset();
}

void PlazaBooksHomeModel::deriveFiltered() { m_filtered.reset(); }

const QList<PlazaBooksPages::MonthSummary>& PlazaBooksHomeModel::summaries() const {
    if (!m_summaries) {
        const QStringList months = windowMonths();
        // Mercury's months replace the figures from reports and payments rather than adding to
        // them.
        m_summaries = m_mercury ? PlazaBooksPages::mercurySummaries(months, m_mercury->months)
                                : PlazaBooksPages::summaries(months, m_reports, m_payments.value_or(QList<PlazaPayment>{}));
    }
    return *m_summaries;
}

const QList<PlazaBooksPages::Transaction>& PlazaBooksHomeModel::allTransactions() const {
    using P = PlazaBooksPages;
    if (!m_allTransactions) {
        // Parts that have not arrived count as empty lists, so this can be called at any stage of
        // a load.
        QList<P::Transaction> books = P::transactions(m_books ? m_books->entries : QList<PlazaBooksEntry>{},
                                                      m_payments.value_or(QList<PlazaPayment>{}));
        // The Books and Payments rows come sorted; only Mercury's need merging in.
        m_allTransactions = m_mercury && !m_mercury->transactions.isEmpty()
                                ? P::merged(P::mercuryTransactions(m_mercury->transactions), books)
                                : std::move(books);
    }
    return *m_allTransactions;
}

const QList<PlazaBooksPages::Transaction>& PlazaBooksHomeModel::filteredTransactions() const {
    if (!m_filtered) {
        // For "all" the source stays unset and only the query is left to narrow the list. The
        // result is valid for one query and one source, which is why both setters drop it.
        std::optional<PlazaBooksPages::Source> source;
        switch (m_sourceFilter) {
        case SourceFilter::all: break;
        case SourceFilter::mercury: source = PlazaBooksPages::Source::mercury; break;
        case SourceFilter::books: source = PlazaBooksPages::Source::books; break;
        case SourceFilter::payments: source = PlazaBooksPages::Source::payments; break;
        }
        m_filtered = PlazaBooksPages::filter(allTransactions(), m_query, source);
    }
    return *m_filtered;
}

const QList<PlazaBooksPages::InvoiceRow>& PlazaBooksHomeModel::invoiceRows() const {
    if (!m_invoiceRows)
        m_invoiceRows = PlazaBooksPages::invoices(m_openInvoices ? m_openInvoices->invoices : QList<PlazaOpenInvoice>{},
                                                  m_payments.value_or(QList<PlazaPayment>{}),
                                                  m_books ? m_books->customer_invoices : QList<PlazaBooksInvoice>{});
    return *m_invoiceRows;
}

const QList<PlazaBooksPages::InvoiceRow>& PlazaBooksHomeModel::openInvoiceRows() const {
    if (!m_openInvoiceRows) {
        QList<PlazaBooksPages::InvoiceRow> rows;
        // Passing no payments leaves the payment history out of this list, and the check on r.open
        // drops the remaining rows that are not open.
        for (const auto& r : PlazaBooksPages::invoices(m_openInvoices ? m_openInvoices->invoices : QList<PlazaOpenInvoice>{}, {},
                                                       m_books ? m_books->customer_invoices : QList<PlazaBooksInvoice>{}))
            if (r.open) rows.push_back(r);
        m_openInvoiceRows = std::move(rows);
    }
    return *m_openInvoiceRows;
}

const QList<PlazaBooksPages::ExpenseRow>& PlazaBooksHomeModel::expenseRows() const {
    if (!m_expenseRows) m_expenseRows = PlazaBooksPages::expenses(m_register.value_or(QList<PlazaBooksRegisterEntry>{}));
    return *m_expenseRows;
}

// Reads all parts again. Each call takes the next generation number, and an older load stops at
// its next stale() check, so of two overlapping loads only the newer one goes on storing results.
// Failures are collected as values on the way, so one failed part does not stop the others.
QCoro::Task<void> PlazaBooksHomeModel::load() {
    const quint64 generation = ++m_loadGeneration;
    QPointer<PlazaBooksHomeModel> self(this);
    m_loading = true;
    m_error.clear();
    // Only the flags are cleared; the data of the last load stays in place and visible until its
    // replacement arrives.
    m_hasPayments = m_hasInvoices = m_hasBooks = m_hasReports = m_hasRegister = false;
    emit loadStateChanged();

    // Access is read once, so the requests below agree with each other even if the session changes
    // while they run.
    const bool booksAccess = canOpenBooks();
    const bool paymentsAccess = canOpenPayments();
    const QStringList months = windowMonths();
    const QString day = today();
    const QString start = months.isEmpty() ? day : months.first() + QStringLiteral("-01");
    // A plain reference that can still be used after a wait, when the model itself may be gone.
    PlazaAPI& api = m_api;

    // Every part starts now; their network waits overlap.
    auto payments = plazaSettle(paymentsAccess ? api.request<QList<PlazaPayment>>(QStringLiteral("/api/payments"))
                                           : ready(QList<PlazaPayment>{}));
    // The lambda captures nothing and takes its inputs as parameters: parameters live in the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement.
    auto invoices = plazaSettle([](PlazaAPI& a, bool access) -> QCoro::Task<std::optional<PlazaOpenInvoices>> {
        if (!access) co_return std::nullopt;
        co_return co_await a.request<PlazaOpenInvoices>(QStringLiteral("/api/payments-terminal/invoices"));
    }(api, paymentsAccess));
    // A read of the books that starts now tells every held Books write whether it happened.
    const quint64 stamp = api.holds().readStarted();
    // The result has two layers: an empty outer value means the request failed, an empty inner one
    // means there was no access and nothing was asked. The register below works the same way.
    auto overview = plazaSettle([](PlazaAPI& a, bool access) -> QCoro::Task<std::optional<PlazaBooksOverview>> {
        if (!access) co_return std::nullopt;
        co_return co_await a.request<PlazaBooksOverview>(QStringLiteral("/api/accounting"));
    }(api, booksAccess));
    auto reports = plazaSettle(booksAccess ? loadReports(api, months, day) : ready(QHash<QString, PlazaBooksReport>{}));
    auto registerPages = plazaSettle([](PlazaAPI& a, bool access, QString s, QString e) -> QCoro::Task<std::optional<RegisterPages>> {
        if (!access) co_return std::nullopt;
        co_return co_await loadRegister(a, s, e);
    }(api, booksAccess, start, day));
    // A QCoro task runs as soon as it is called, so this read overlaps the others although it is
    // awaited last.
    auto mercury = loadMercury(false);

    QList<std::exception_ptr> failures;
    // The pointer is tested first, because the counter can only be read while the model exists.
    auto stale = [&] { return !self || generation != self->m_loadGeneration; };
    // Before the first load has finished, the chosen page shows as soon as its parts are in.
    auto arrived = [&](bool& part) {
        part = true;
        // After the first load a reload skips this step, so the page does not change part by part.
        // During the first load each part that arrives once the page is ready emits again and so
        // fills in the rest.
        if (m_loaded || !pageReady()) return;
        derive();
        emit loadStateChanged();
        emit dataChanged();
    };

    // Results are taken in a fixed order. One that finished early waits for its turn, but the
    // whole takes about as long as the slowest request, not the sum of them.
    auto p = co_await std::move(payments);
    if (stale()) co_return;
    // A failed request leaves the previous payments in place. Without access the result is an
    // empty list, which counts as success and replaces them.
    if (p.value) {
        releaseLater(m_payments);
        m_payments = std::move(p.value);
    }
    else failures << p.failure;
    arrived(m_hasPayments);
    auto i = co_await std::move(invoices);
    if (stale()) co_return;
    if (i.value) m_openInvoices = std::move(*i.value);
    else failures << i.failure;
    arrived(m_hasInvoices);
    auto o = co_await std::move(overview);
    // The holds belong to the books, not to this page or this load.
    if (o.value && *o.value) PlazaBooksWrites::readOverview(api.holds(), stamp, **o.value);
    // This check comes after the holds have been told: a load that was overtaken, or whose model
    // is gone, still passes on what its read showed.
    if (stale()) co_return;
    if (o.value) {
        releaseLater(m_books);
        m_books = std::move(*o.value);
    }
    else failures << o.failure;
    arrived(m_hasBooks);
    auto r = co_await std::move(reports);
    if (stale()) co_return;
    if (r.value) m_reports = std::move(*r.value);
    else failures << r.failure;
    arrived(m_hasReports);
    auto g = co_await std::move(registerPages);
    if (stale()) co_return;
    if (g.value) {
        // Without access the old register and its total are cleared together, so
        // registerCoverage() cannot mix two loads. A failed request leaves both untouched.
        if (*g.value) {
            m_register = std::move((*g.value)->entries);
            m_registerTotal = (*g.value)->total;
        } else {
            m_register.reset();
            m_registerTotal = 0;
        }
    } else {
        failures << g.failure;
    }
    // The last part does not go through arrived(), because the lists are dropped and the views
    // told here on reloads as well.
    m_hasRegister = true;
    derive();
    emit dataChanged();

    // The load counts as under way until the Mercury read ends too. Its errors go to
    // m_mercuryError and never into the failures collected here.
    co_await std::move(mercury);
    if (stale()) co_return;

    bool signedOut = false;
    for (const std::exception_ptr& e : failures)
        if (PlazaAPIError::isSignedOut(e)) signedOut = true;
    // A lost sign-in outranks other failures: no error text is shown, and the callback runs as the
    // very last step, after which no member is used.
    if (signedOut) {
        m_error.clear();
    } else if (!failures.isEmpty()) {
        // The message is that of the first failure in the order awaited above, starting with
        // payments.
        m_error = PlazaLoad::describe(failures.first());
    }
    m_loading = false;
    // Set even when parts failed, so appear() does not try again by itself; reload() or refresh()
    // does.
    m_loaded = true;
    emit loadStateChanged();
    emit dataChanged();
    if (signedOut) callSignedOut();
}

// Reads the link's status and, if it is connected, the summary for the window months. The refresh
// flag is handed on to the summary request only. Without access to the books it returns before it
// changes anything.
QCoro::Task<void> PlazaBooksHomeModel::loadMercury(bool refresh) {
    if (!canOpenBooks()) co_return;
    // Makes an earlier Mercury read outdated; connecting and disconnecting raise the same counter.
    const quint64 generation = ++m_mercuryGeneration;
    QPointer<PlazaBooksHomeModel> self(this);
    m_mercuryError.clear();
    emit mercuryChanged();
    std::optional<PlazaMercuryStatus> status;
    PlazaAPI& api = m_api;
    // The stamp is taken before the request is sent, because it stands for the moment the read
    // began. The holds compare writes with that moment, not with the arrival of the answer.
    const quint64 stamp = api.holds().readStarted();
    try {
        status = co_await api.request<PlazaMercuryStatus>(QString::fromUtf16(mercuryConnectionPath));
    } catch (...) {
        // A failed status read is silent: the status counts as unknown.
    }
    // A status read that started after a connect's or disconnect's answer was lost shows whether
    // it happened.
    if (status) api.holds().read(PlazaBooksWrites::mercuryList(), stamp, {PlazaBooksWrites::seenMercury(*status)});
    if (!self) co_return;
    if (generation != m_mercuryGeneration) co_return;
    m_mercuryStatus = status;
    // An unknown status is handled like a missing link: the summary goes, and the lists fall back
    // to Books and Payments data.
    if (!status || !status->connected) {
        m_mercury.reset();
        derive();
        emit dataChanged();
        co_return;
    }
    // Shows the link's status at once, while the summary is still being fetched.
    emit dataChanged();
    const int months = int(windowMonths().size());
    std::exception_ptr failure;
    std::optional<PlazaMercurySummary> summary;
    try {
        summary = co_await mercurySummary(m_api, months, refresh);
    } catch (...) {
        // Kept for later so that the check below can discard the failure of an outdated read as
        // well.
        failure = std::current_exception();
    }
    if (!self || generation != m_mercuryGeneration) co_return;
    if (summary) {
        m_mercury = std::move(summary);
        derive();
    } else if (PlazaAPIError::isSignedOut(failure)) {
        emit dataChanged();
        callSignedOut();
        co_return;
    } else {
        // The previous summary stays on show, with the error beside it.
        m_mercuryError = PlazaLoad::describe(failure);
    }
    emit dataChanged();
}

// Puts given data in place without any request and marks the model as loaded. Reports, register
// and Mercury data stay as they were.
void PlazaBooksHomeModel::show(std::optional<PlazaBooksOverview> books, QList<PlazaPayment> payments,
                               std::optional<PlazaOpenInvoices> open) {
    ++m_loadGeneration;  // a load under way is older than this
    releaseLater(m_books);
    releaseLater(m_payments);
    m_books = std::move(books);
    m_payments = std::move(payments);
    m_openInvoices = std::move(open);
    m_loading = false;
    m_loaded = true;
    m_error.clear();
    derive();
    emit loadStateChanged();
    emit dataChanged();
}

// Starts a task nobody awaits. The task moves into the inner coroutine's parameter, so it lives in
// that frame until it is done, whatever becomes of the caller.
void PlazaBooksHomeModel::run(QCoro::Task<void>&& task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Every operation here catches its own failures; nothing else may end the client.
        }
    }(std::move(task));
}

// Can be called each time the page is shown: it starts a load only if none has finished and none
// is running.
void PlazaBooksHomeModel::appear() {
    if (!m_loaded && !m_loading) reload();
}

void PlazaBooksHomeModel::reload() { run(load()); }

void PlazaBooksHomeModel::refresh() {
    run([](QPointer<PlazaBooksHomeModel> self) -> QCoro::Task<void> {
        co_await self->load();
        // load() has already read Mercury without the refresh flag; this second read asks again
        // with it. The pointer is tested because the model may have gone during the first wait.
        if (self) co_await self->loadMercury(true);
    }(QPointer<PlazaBooksHomeModel>(this)));
}

// Links Mercury with a token. A blank token, a connect in progress or a held earlier write ends
// the call without a message; a refusal by the flight is shown in its own words.
QCoro::Task<void> PlazaBooksHomeModel::connectMercury(QString token) {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty() || m_mercuryBusy || connectHeld()) co_return;
    const PlazaWrite write = PlazaBooksWrites::mercuryConnect();
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        m_mercuryError = flight.refusal();
        emit mercuryChanged();
        co_return;
    }
    QPointer<PlazaBooksHomeModel> self(this);
    m_mercuryBusy = true;
    m_mercuryError.clear();
    ++m_mercuryGeneration;  // a summary read already under way is older than the link
    emit mercuryChanged();
    // The leading colons pick the free function that sends the request; the member of the same
    // name would hide it.
    const auto connected = co_await plazaSettle(::connectMercury(m_api, trimmed));
    // Landing comes before the check on the model, so the outcome is recorded even if the model
    // went away during the request.
    const PlazaWriteFlight::Landing landing = flight.land(connected.failure);
    if (!self) co_return;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        m_mercuryStatus = connected.value;
        // The old summary belongs to the earlier link, so it is dropped before the refreshed one
        // is read. m_mercuryBusy stays set through that read and keeps a second connect out.
        m_mercury.reset();
        derive();
        emit tokenAccepted(trimmed);
        emit dataChanged();
        co_await loadMercury(true);
        if (!self) co_return;
        break;
    case PlazaWriteFlight::Landing::signedOut:
        // This branch leaves before the shared ending, so it has to clear the busy flag itself.
        m_mercuryBusy = false;
        emit mercuryChanged();
        callSignedOut();
        co_return;
    case PlazaWriteFlight::Landing::unclear: {
        // The service may have taken the token: no second connect until a status read that
        // starts now shows whether the link stands.
        m_mercuryError = PlazaLoad::describe(connected.failure);
        // loadMercury() clears the error when it begins, and a settled write may put a new text
        // there. The kept text returns only if the field is still empty and the write is still
        // held; once the status read has settled the matter it would be out of date.
        const QString kept = m_mercuryError;
        co_await loadMercury(false);
        if (!self) co_return;
        if (m_mercuryError.isEmpty() && connectHeld()) m_mercuryError = kept;
        break;
    }
    case PlazaWriteFlight::Landing::refused: m_mercuryError = PlazaLoad::describe(connected.failure); break;
    case PlazaWriteFlight::Landing::cancelled: break;
    }
    m_mercuryBusy = false;
    emit mercuryChanged();
    emit dataChanged();
}

QCoro::Task<void> PlazaBooksHomeModel::disconnectMercury() {
    const PlazaWrite write = PlazaBooksWrites::mercuryDisconnect();
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        m_mercuryError = flight.refusal();
        emit mercuryChanged();
        co_return;
    }
    QPointer<PlazaBooksHomeModel> self(this);
    // Outdates Mercury reads begun before the request. The counter is raised again once the
    // disconnect is done, for reads begun while it was waiting.
    ++m_mercuryGeneration;
    const auto status = co_await plazaSettle(::disconnectMercury(m_api));
    const PlazaWriteFlight::Landing landing = flight.land(status.failure);
    if (!self) co_return;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        // Whatever Mercury read was under way belongs to the link that is gone.
        ++m_mercuryGeneration;
        m_mercuryStatus = status.value;
        m_mercury.reset();
        derive();
        break;
    case PlazaWriteFlight::Landing::signedOut: callSignedOut(); co_return;
    case PlazaWriteFlight::Landing::unclear:
        m_mercuryError = PlazaLoad::describe(status.failure);
        // The status read that shows whether the link is gone.
        co_await loadMercury(false);
        if (!self) co_return;
        // As when connecting, a newer message wins; otherwise the write's own notice stands for as
        // long as the hold does.
        if (m_mercuryError.isEmpty() && connectHeld()) m_mercuryError = write.notice;
        break;
    case PlazaWriteFlight::Landing::refused: m_mercuryError = PlazaLoad::describe(status.failure); break;
    case PlazaWriteFlight::Landing::cancelled: break;
    }
    emit dataChanged();
}

// These three let callers that are not coroutines start an operation and return at once.
// connectMercury() takes its token by value, so the caller's string may go away while the request
// runs.
void PlazaBooksHomeModel::startConnect(const QString& token) { run(connectMercury(token)); }
void PlazaBooksHomeModel::startDisconnect() { run(disconnectMercury()); }
void PlazaBooksHomeModel::startMercuryRefresh() { run(loadMercury(true)); }
