// The bookkeeping pages' model: everything the six pages show, loaded from the service, the
// Mercury link's actions, and the lists each page draws, worked out when the data changes
// (never while painting).
//
// Loads: load() runs its six parts at once (payments, open invoices, the Books overview, the
// monthly reports one after another, the register page by page, Mercury) and stores what
// arrives in a fixed order. A newer load makes an older one drop its replies. The Mercury
// link has its own generation: a reply of a summary read that started before a connect or a
// disconnect is dropped.
#pragma once

#include "books/home/books_pages.h"
#include "records/payments.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaClock;

class PlazaBooksHomeModel : public QObject {
    Q_OBJECT
public:
    enum class SourceFilter { all, mercury, books, payments };
    enum class InvoiceFilter { open, paid, all };
    static QString sourceFilterText(SourceFilter f);
    static QString invoiceFilterText(InvoiceFilter f);
    static const QList<SourceFilter>& sourceFilters();
    static const QList<InvoiceFilter>& invoiceFilters();

    // The register pages read per load (100 entries each).
    static constexpr int registerPageLimit = 5;
    // The transactions page shows at most this many rows; the dashboard the first six.
    static constexpr int transactionCap = 300;

    PlazaBooksHomeModel(PlazaAPI& api, std::function<void()> signedOut, PlazaClock* clock = nullptr,
                        QObject* parent = nullptr);
    ~PlazaBooksHomeModel() override;

    PlazaAPI& api() const { return m_api; }
    void callSignedOut() const;

    // ---- access ----
    bool canOpenBooks() const;
    bool canOpenPayments() const;
    // Reports page cards.
    bool isOwner() const;
    bool hasPayroll() const;

    // ---- the page ----
    void setSection(const std::optional<QString>& section);
    PlazaBooksPages::Page page() const { return m_page; }
    QString title() const { return PlazaBooksPages::pageText(m_page); }
    QString subtitle() const;

    // ---- held state ----
    const std::optional<PlazaBooksOverview>& books() const { return m_books; }
    const QHash<QString, PlazaBooksReport>& reports() const { return m_reports; }
    const std::optional<QList<PlazaBooksRegisterEntry>>& registerEntries() const { return m_register; }
    // The register's entry count in the window as the service reported it (the list holds at
    // most 500).
    qint64 registerTotal() const { return m_registerTotal; }
    const std::optional<QList<PlazaPayment>>& payments() const { return m_payments; }
    const std::optional<PlazaOpenInvoices>& openInvoices() const { return m_openInvoices; }
    const std::optional<PlazaMercuryStatus>& mercuryStatus() const { return m_mercuryStatus; }
    const std::optional<PlazaMercurySummary>& mercury() const { return m_mercury; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    // During the first load: whether every part the chosen page shows has arrived (stored or
    // failed), so the page can show before the parts it does not need (the dashboard does not
    // wait for the register, for one).
    bool pageReady() const;
    const QString& error() const { return m_error; }
    bool mercuryBusy() const { return m_mercuryBusy; }
    // A connect whose answer was lost: held (in the API client's write holds, so it outlives
    // this page) until a read of the connection status shows whether it happened.
    bool connectHeld() const;
    static QString connectHoldKey();
    const QString& mercuryError() const { return m_mercuryError; }

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    SourceFilter sourceFilter() const { return m_sourceFilter; }
    void setSourceFilter(SourceFilter filter);
    InvoiceFilter invoiceFilter() const { return m_invoiceFilter; }
    void setInvoiceFilter(InvoiceFilter filter);

    // ---- derived (worked out when the data changes) ----
    QString today() const;
    QStringList windowMonths() const;
    // Each list is worked out once after the data it comes from changed (on the first read: a
    // page asks for what it shows when it is built), never again while the page is painted.
    const QList<PlazaBooksPages::MonthSummary>& summaries() const;
    const QList<PlazaBooksPages::Transaction>& allTransactions() const;
    // The transactions page: the rows that match the search and source (before the cap).
    const QList<PlazaBooksPages::Transaction>& filteredTransactions() const;
    const QList<PlazaBooksPages::InvoiceRow>& invoiceRows() const;
    const QList<PlazaBooksPages::ExpenseRow>& expenseRows() const;
    // The dashboard's open invoices: terminal and Books invoices still open.
    const QList<PlazaBooksPages::InvoiceRow>& openInvoiceRows() const;
    // The text "500 of 730 entries" when the register holds fewer entries than the window has.
    QString registerCoverage() const;

    // ---- loads ----
    QCoro::Task<void> load();
    QCoro::Task<void> loadMercury(bool refresh);
    // Starts a load when none has finished yet (the page coming on screen).
    void appear();
    // Starts a load without awaiting it (retry, the desk sheet closing); the refresh button also
    // reads Mercury afresh.
    void reload();
    void refresh();

    // Shows data as a finished load would (benchmarks and previews; a load replaces it).
    void show(std::optional<PlazaBooksOverview> books, QList<PlazaPayment> payments, std::optional<PlazaOpenInvoices> open = {});

    // ---- Mercury ----
    QCoro::Task<void> connectMercury(QString token);
    QCoro::Task<void> disconnectMercury();
    void startConnect(const QString& token);
    void startDisconnect();
    void startMercuryRefresh();

signals:
    // Loaded data or the Mercury state changed: every page redraws.
    void dataChanged();
    // The loading flag or the error changed.
    void loadStateChanged();
    // The search or the filters changed: the lists of the transactions or invoices page.
    void filtersChanged();
    void pageChanged();
    // A Mercury action started or ended.
    void mercuryChanged();
    // A connect of `sent` (the trimmed token) succeeded: the token field lets go of it (a token
    // typed there meanwhile stays).
    void tokenAccepted(const QString& sent);

private:
    void derive();
    void deriveFiltered();
    void run(QCoro::Task<void>&& task);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaClock* m_clock;
    PlazaBooksPages::Page m_page = PlazaBooksPages::Page::dashboard;

    std::optional<PlazaBooksOverview> m_books;
    QHash<QString, PlazaBooksReport> m_reports;
    std::optional<QList<PlazaBooksRegisterEntry>> m_register;
    qint64 m_registerTotal = 0;
    std::optional<QList<PlazaPayment>> m_payments;
    std::optional<PlazaOpenInvoices> m_openInvoices;
    std::optional<PlazaMercuryStatus> m_mercuryStatus;
    std::optional<PlazaMercurySummary> m_mercury;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_error;
    bool m_mercuryBusy = false;
    QString m_mercuryError;
    QString m_query;
    SourceFilter m_sourceFilter = SourceFilter::all;
    InvoiceFilter m_invoiceFilter = InvoiceFilter::open;
    quint64 m_loadGeneration = 0;
    // The parts of the current load that have arrived (stored or failed).
    bool m_hasPayments = false, m_hasInvoices = false, m_hasBooks = false, m_hasReports = false, m_hasRegister = false;
    quint64 m_mercuryGeneration = 0;

    mutable std::optional<QList<PlazaBooksPages::MonthSummary>> m_summaries;
    mutable std::optional<QList<PlazaBooksPages::Transaction>> m_allTransactions;
    mutable std::optional<QList<PlazaBooksPages::Transaction>> m_filtered;
    mutable std::optional<QList<PlazaBooksPages::InvoiceRow>> m_invoiceRows;
    mutable std::optional<QList<PlazaBooksPages::InvoiceRow>> m_openInvoiceRows;
    mutable std::optional<QList<PlazaBooksPages::ExpenseRow>> m_expenseRows;
};
