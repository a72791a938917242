// The Books tab's page: the unclear-result banner, the header, the year-to-date figures and
// thirteen cards in a fixed order. Lists are painted row lists rebuilt only when the overview
// or the register is replaced; everything else updates in place on each change of the model.
// A list that grows with the books (bank rows, bills and invoices, recorded documents and
// payments, contacts, accounts, workspace records) holds only its first rows: above it the line
// "Showing 25 of 3333 …" and a "Show more", and another "Show more" after it, add the next
// hundred, so the page stays a few screens tall and every card's actions stay near its top.
// The register pages itself (a hundred entries a page, "Load more entries").
#pragma once

#include "books/owner_desk_model.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <vector>

class NativeBooksList;
struct NativeBooksRow;
class PlazaButton;
class PlazaInlineProgress;
class PlazaLabel;
class PlazaMetricTile;
class PlazaNoticeBanner;
class PlazaHeldBanner;
class PlazaStatusPill;
class QComboBox;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class PlazaDetailRow;

class NativeOwnerPage : public QScrollArea {
    Q_OBJECT
public:
    NativeOwnerPage(NativeOwnerModel& model, QWidget* parent = nullptr);
    void refresh();

    // The lists, for tests: by card title.
    NativeBooksList* list(const QString& card) const { return m_lists.value(card); }
    // The keyboard on the row of this key in the list of that card (shown into view); false
    // when the list does not show it.
    bool focusRow(const QString& card, const QString& key);
    // Puts the keyboard where the page's last change asked for it (a statement file ready:
    // "Review import"; its rows imported: "Choose CSV file"), once; false when none asked.
    bool placeKeyboard();

signals:
    void chooseBankFileRequested();


private:
    // A list that shows a window of its rows (see above).
    struct Windowed {
        QString card;
        QString noun;                                  // "bank transactions", in the count line
        NativeBooksList* list = nullptr;
        QWidget* head = nullptr;                       // the count line and the top "Show more"
        PlazaLabel* showing = nullptr;
        PlazaButton* moreTop = nullptr;
        PlazaButton* moreBottom = nullptr;
        std::function<qsizetype()> count;              // the rows the list has
        std::function<NativeBooksRow(qsizetype)> row;  // the row at a place
        qsizetype built = 0;                           // the rows the list holds now
    };
    QVBoxLayout* card(const QString& title);
    NativeBooksList* addList(const QString& card, QVBoxLayout* into);
    // The list of `card` with its count line and "Show more" buttons; its rows come from `count`
    // and `row`.
    NativeBooksList* addWindowedList(const QString& card, const QString& noun, QVBoxLayout* into,
                                     std::function<qsizetype()> count, std::function<NativeBooksRow(qsizetype)> row);
    // Brings the list's rows to its window: all again (`rebuild`), or the rows "Show more" added.
    void fillWindow(Windowed& w, bool rebuild);
    void showMore(Windowed& w, QWidget* pressed);
    void refreshWindows();
    PlazaLabel* muted(const QString& text, QVBoxLayout* into);
    // A row of controls that wraps onto more lines in a narrow window.
    QLayout* wrapRow(QVBoxLayout* into);
    // A muted line that says why the card's buttons are greyed (hidden while they are not).
    PlazaLabel* reason(QVBoxLayout* into);
    // A line under a typed amount that says why it does not read.
    PlazaLabel* problemLine(QVBoxLayout* into);
    void rebuildLists();
    void rebuildRegister();
    void refreshEnabled();

    NativeOwnerModel& m;
    QWidget* m_column;
    QVBoxLayout* m_layout;
    QHash<QString, NativeBooksList*> m_lists;
    std::vector<std::unique_ptr<Windowed>> m_windowed;
    // The open bills and invoices, as places in the overview's lists (made once per overview).
    QList<qsizetype> m_openBills, m_openInvoices;
    quint64 m_shownBooks = ~quint64(0);
    quint64 m_shownRegister = ~quint64(0);
    // The register entries the list shows (an appended page adds rows; anything else rebuilds).
    qsizetype m_registerRows = 0;
    QString m_registerFirst;

    PlazaNoticeBanner* m_uncertain;
    // A held write no read could tell about: what to check and "I checked".
    PlazaHeldBanner* m_untold;
    PlazaNoticeBanner* m_postNotice;
    PlazaLabel* m_period;
    PlazaLabel* m_accountsReason;
    PlazaLabel* m_contactsReason;
    PlazaLabel* m_importReason;
    PlazaLabel* m_unmatchedReason;
    PlazaInlineProgress* m_reading;
    PlazaLabel* m_balanceProblem;
    PlazaButton* m_loadMoreTop;
    PlazaLabel* m_company;
    PlazaLabel* m_counts;
    PlazaStatusPill* m_notLinked;
    QWidget* m_metrics;
    PlazaMetricTile* m_revenue;
    PlazaMetricTile* m_expenses;
    PlazaMetricTile* m_net;
    // Workspace records.
    PlazaLabel* m_linkCaption;
    PlazaButton* m_link;
    PlazaLabel* m_noSources;
    // Accounts and contacts.
    PlazaButton* m_newAccount;
    PlazaButton* m_newContact;
    PlazaLabel* m_noContacts;
    // Bank import.
    QComboBox* m_importBank;
    PlazaButton* m_chooseFile;
    PlazaLabel* m_readyLine;
    PlazaLabel* m_firstLine;
    PlazaButton* m_reviewImport;
    QString m_readyFile;                // the statement file whose rows are ready, if any
    QPointer<QWidget> m_keyboardPlace;  // where the keyboard goes next (placeKeyboard)
    PlazaLabel* m_importNotice;
    PlazaLabel* m_noUnmatched;
    PlazaLabel* m_noReviewed;
    // Reconciliation.
    QComboBox* m_reconBank;
    QLineEdit* m_reconDate;
    QLineEdit* m_reconBalance;
    PlazaButton* m_preview;
    QWidget* m_previewBox;
    QList<PlazaDetailRow*> m_previewRows;
    PlazaButton* m_close;
    // Bills, invoices, entries, register, records.
    PlazaLabel* m_noBills;
    PlazaLabel* m_noInvoices;
    PlazaLabel* m_noEntries;
    PlazaButton* m_newEntry;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QComboBox* m_registerAccount;
    PlazaButton* m_apply;
    PlazaLabel* m_showing;
    PlazaLabel* m_noRange;
    PlazaButton* m_loadMore;
    PlazaLabel* m_noDocuments;
    PlazaLabel* m_noPayments;
};
