// The invoice sheet: a Books customer invoice with itemized lines, created in one request. The
// Documents home presents it; the sheet never closes itself (the presenter closes it in its
// created and cancel callbacks).
//
// A create that ends after the sheet went away still reports to its presenter when the
// presenter lives (the parent the sheet was given), and touches nothing of the sheet.
//
// A create whose answer is lost (plazaMayHaveHappened) is held in the API client's write holds
// under the invoice's own key (books_writes.h, the desk's invoices are the same write), so
// closing and reopening the sheet does not lift it: no other invoice is created from the sheet
// until a read of the books that started after the failure shows whether the first one was
// stored, by finding a new invoice of that customer, number and total. The sheet reads them at
// once (and again on "Check again" and on every opening); after a time-out only a read made once
// the service can have finished may say that it was not stored.
#pragma once

#include "books/books_rules.h"
#include "design/widgets.h"
#include "records/crm_contacts.h"

#include <QCoroTask>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaClock;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QHBoxLayout;
struct PlazaWriteReading;
class PlazaButton;
class PlazaLabel;
class PlazaBanner;
class PlazaInlineProgress;
class PlazaLoadingState;

class PlazaInvoiceSheetModel : public QObject {
    Q_OBJECT
public:
    static constexpr int dueDays = 30;
    static QString unclearAdvice();  // " Check Bookkeeping › Invoices before trying again."

    PlazaInvoiceSheetModel(PlazaAPI& api, std::function<void(QString)> onCreated, std::function<void()> signedOut,
                           PlazaClock* clock = nullptr, QObject* presenter = nullptr, QObject* parent = nullptr);

    // ---- the form (edit directly, then notify()) ----
    QString customer;
    QList<PlazaClientSearchHit> clients;
    QString number;
    QString memo;
    QString issued;
    QString due;
    QList<PlazaBooksLineDraft> lines;

    const std::optional<PlazaBooksOverview>& books() const { return m_books; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const QString& error() const { return m_error; }
    // What a read after a lost answer showed ("Invoice 1044 for … was created.").
    const QString& notice() const { return m_notice; }
    // A create whose answer was lost waits for a read that shows whether it was stored.
    bool held() const;
    bool checking() const { return m_checking; }
    // The prefix of every invoice create's hold.
    static QString holdKey();

    // The one account every line posts to (none before the load or without an income account).
    std::optional<PlazaBooksAccount> incomeAccount() const;
    QSet<QString> allowed() const;
    bool noIncomeAccount() const;
    bool canCreate() const;
    bool canSearch() const;
    bool canAddLine() const { return lines.size() < PlazaBooksDocumentDraft::maxLines; }
    qint64 runningTotal() const;
    // The request body of the create (none when the form cannot be sent).
    std::optional<QJsonObject> body() const;

    // A new issue day also sets the due day, replacing one typed by hand.
    void setIssued(const QString& day);
    void addLine();
    void removeLine(const QString& id);
    void notify() { emit changed(); }

    QCoro::Task<void> load();
    QCoro::Task<void> searchClients();
    QCoro::Task<void> create();
    // Reads the books again: whether a held create was stored, and the books as they are now (the
    // sheet offers it while a create is held; a form typed meanwhile keeps its number).
    QCoro::Task<void> checkHeld();

signals:
    void changed();

private:
    PlazaAPI& m_api;
    std::function<void(QString)> m_onCreated;
    std::function<void()> m_signedOut;
    QPointer<QObject> m_presenter;
    bool m_hasPresenter;
    std::optional<PlazaBooksOverview> m_books;
    bool m_loading = true;
    bool m_busy = false;
    QString m_error;
    quint64 m_searchGeneration = 0;
    QString m_notice;
    bool m_checking = false;
    // The held create this sheet sent (its presenter learns the invoice's id when it is found).
    QString m_sentKey;
    // The creates a read found stored (their customer and number).
    QSet<QString> m_stored;
    // Holds the books read and fills the form's number (and its first line when it has none).
    void takeBooks(PlazaBooksOverview overview);
    // A read (this sheet's or another screen's) told whether a held invoice was stored.
    void applyReading(const PlazaWriteReading& reading);
};

class NativeInvoiceSheet : public QDialog {
    Q_OBJECT
public:
    // `parent` is the presenter: the sheet is window-modal over it.
    NativeInvoiceSheet(PlazaAPI& api, std::function<void(QString)> onCreated, std::function<void()> onCancel,
                       std::function<void()> signedOut, PlazaClock* clock = nullptr, QWidget* parent = nullptr);

    PlazaInvoiceSheetModel& model() { return *m_model; }
    // Starts the load (once); showing the sheet does it too.
    void start();
    // How the presenter closes the sheet (from its created or cancel callback, or any time).
    void dismiss();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape and closing the window ask the presenter through its cancel callback.
    void reject() override;

private:
    void refresh();
    void rebuildLines();
    void run(QCoro::Task<void>&& task);

    PlazaInvoiceSheetModel* m_model;
    std::function<void()> m_onCancel;
    bool m_started = false;
    bool m_dismissing = false;
    bool m_asking = false;
    PlazaLoadingState* m_loadingState;
    PlazaBanner* m_noIncome;
    QWidget* m_form;
    QLineEdit* m_customer;
    PlazaButton* m_find;
    QWidget* m_hits;
    QHBoxLayout* m_hitRow;
    QLineEdit* m_number;
    QLineEdit* m_issued;
    QLineEdit* m_due;
    QVBoxLayout* m_lineRows;
    PlazaButton* m_addLine;
    PlazaLabel* m_total;
    QPlainTextEdit* m_memo;
    PlazaLabel* m_error;
    PlazaInlineProgress* m_progress;
    PlazaLabel* m_notice;
    PlazaButton* m_checkAgain;
    PlazaButton* m_create;
    QStringList m_shownLines;
    // The keyboard stays where the user worked across a create (a greyed Create gives it to
    // "Check again").
    plaza::ui::FocusKeeper m_focus{this};
    bool m_wasWorking = false;
};
