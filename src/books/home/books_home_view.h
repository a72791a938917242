// The bookkeeping pages (Dashboard, Transactions, Invoices, Expenses, Chart of Accounts,
// Reports) over one PlazaBooksHomeModel: a header with the page title and a refresh button, the
// load's banner, and the page the shell's section chooses. The owner's Books and Payroll desk
// opens over the page in a window-modal sheet; the pages reload when it closes.
#pragma once

#include "books/home/books_home_model.h"
#include "design/widgets.h"
#include "money/money_views.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class PlazaBanner;
class PlazaBooksRowList;
class PlazaButton;
class PlazaLoadingState;
class PlazaUrlOpener;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class PlazaLabel;

class NativeBooksHome : public QWidget {
    Q_OBJECT
public:
    // Builds the desk shown in the sheet (none: the sheet says the desk is unavailable).
    using DeskBuilder = std::function<QWidget*(QWidget* parent)>;

    NativeBooksHome(PlazaAPI& api, std::function<void()> signedOut, DeskBuilder desk = {}, PlazaUrlOpener* urls = nullptr,
                    PlazaClock* clock = nullptr, QWidget* parent = nullptr);
    ~NativeBooksHome() override;

    PlazaBooksHomeModel& model() { return *m_model; }
    void setSection(const std::optional<QString>& section) { m_model->setSection(section); }
    // Opens the desk sheet with a hint (the reports page's cards).
    void openDesk(const QString& hint);
    MoneyHomeSheet* deskSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateHeader();
    void rebuildPage();
    void updateTransactionRows();
    void updateInvoiceRows();
    void keepPersistent();
    QWidget* dashboardPage();
    QWidget* transactionsPage();
    QWidget* invoicesPage();
    QWidget* expensesPage();
    QWidget* accountsPage();
    QWidget* reportsPage();
    QWidget* mercuryCard();
    QWidget* lockedCard();
    QWidget* groupList(const QList<PlazaBooksPages::Group>& groups, const QString& noun);
    QWidget* emptyCard(const QString& text);
    void confirmDisconnect();
    void startConnect();

    PlazaBooksHomeModel* m_model;
    DeskBuilder m_desk;
    PlazaUrlOpener* m_urls;
    QScrollArea* m_scroll;
    MoneyHomeTitle* m_title;
    PlazaButton* m_refresh;
    PlazaBanner* m_banner;
    PlazaLoadingState* m_loadingState;
    QVBoxLayout* m_page;
    // Kept across page rebuilds (typed text, focus and lists survive a reload).
    QWidget* m_searchBox;
    QLineEdit* m_search;
    PlazaButton* m_clearSearch;
    QLineEdit* m_token;
    QPointer<QWidget> m_mercuryOptions;  // the connected card's options button
    PlazaBooksRowList* m_transactionList;
    PlazaBooksRowList* m_invoiceList;
    QPointer<PlazaLabel> m_transactionCount;
    QPointer<QWidget> m_transactionEmpty;
    QPointer<PlazaLabel> m_transactionEmptyText;
    QPointer<QWidget> m_invoiceEmpty;
    QPointer<PlazaLabel> m_invoiceEmptyText;
    QPointer<MoneyHomeSheet> m_sheet;
    // The page last built (none while the loading state shows).
    std::optional<PlazaBooksPages::Page> m_shownPage;
    plaza::ui::FocusKeeper m_mercuryFocus{this};
    bool m_connecting = false;  // a connect started here runs
};
