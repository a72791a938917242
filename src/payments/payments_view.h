// The payment desk: tabs (open invoices, schedules, history, refund requests and, for the owner,
// the external account), the page header with its actions, the error and notice bars, each
// tab's content, the sheets (window-modal) and the confirmations. It reads the desk model and
// forwards the user's actions to it.
#pragma once

#include "design/widgets.h"
#include "payments/payments_desk.h"

#include <QPointer>
#include <QWidget>

class PlazaSectionTabs;

class PlazaButton;
class PlazaErrorBanner;
class PlazaPageHeader;
class PlazaLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QVBoxLayout;
class QDialog;
class PlazaHistoryModel;

class NativePaymentsView : public QWidget {
    Q_OBJECT
public:
    NativePaymentsView(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* urlOpener = nullptr,
                       const PlazaClock* clock = nullptr, QWidget* parent = nullptr);
    ~NativePaymentsView() override;

    PlazaPaymentsDesk& desk() { return m_desk; }
    // Whether the first showing loads the lists (on unless a caller feeds the desk itself).
    void setLoadOnShow(bool on) { m_loadedOnce = !on; }
    PlazaSectionTabs* tabStrip() const { return m_tabs; }
    PlazaButton* refreshButton() const { return m_refresh; }
    QListView* historyList() const { return m_historyList; }
    // The open sheet or confirmation (tests and screenshots).
    QDialog* openSheet() const;
    QDialog* openConfirmation() const { return m_confirm; }

    // today's day as "yyyy-MM-dd" in the user's time zone; a stored day shown abbreviated.
    static QString localDay();
    static QString niceDate(const QString& stored);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshHeader();
    void rebuildTab();
    void syncSheets();
    void syncSheetsNow(PlazaPaymentsDesk& d, QWidget* parentWindow);
    // The sheets, each opened when the desk asks for it (each in its payments_*_sheet.cpp).
    void openChargeSheet(PlazaPaymentsDesk& d, QWidget* parentWindow);
    void openMarkPaidSheet(PlazaPaymentsDesk& d, QWidget* parentWindow);
    void openScheduleSheet(PlazaPaymentsDesk& d, QWidget* parentWindow);
    void openRefundRequestSheet(PlazaPaymentsDesk& d, QWidget* parentWindow);
    void openDecisionSheet(PlazaPaymentsDesk& d, QWidget* parentWindow);
    void openMaverickRefundSheet(PlazaPaymentsDesk& d, QWidget* parentWindow);
    void openPaymentFormSheet(PlazaPaymentsDesk& d, QWidget* parentWindow);
    void rememberReturnFocus();
    void syncConfirmations();
    void startLoad();
    QWidget* buildInvoices();
    QWidget* buildSchedules();
    QWidget* buildHistory();
    QWidget* buildRefunds();
    QWidget* buildExternal();
    QWidget* unavailable(const QString& what);
    // The banners of the holds under `prefixes`: each notice, with "I checked" where no read can
    // tell (`onlyUntold`: only those).
    void addHoldBanners(QVBoxLayout* column, const QStringList& prefixes, bool onlyUntold = false);
    QWidget* balanceForm();
    void openHistoryMenu(const PlazaPayment& payment, const QPoint& at);
    QString tabSignature() const;
    // Where the keyboard goes when its control is gone: the page's first control, else the tab.
    QWidget* focusFallback() const;
    // After a sheet or a write: the focus back in the desk when it went nowhere the user chose.
    void keepFocusInDesk();

    PlazaPaymentsDesk m_desk;
    bool m_loadedOnce = false;
    PlazaSectionTabs* m_tabs;
    PlazaPageHeader* m_header;
    PlazaButton* m_newSchedule;
    PlazaButton* m_recordPayment;
    PlazaButton* m_reconcile;
    PlazaButton* m_refresh;
    PlazaErrorBanner* m_error;
    QWidget* m_notice;
    PlazaLabel* m_noticeText;
    QVBoxLayout* m_contentLayout;
    QPointer<QWidget> m_content;
    QString m_signature;
    QString m_builtTab;
    QList<std::function<void()>> m_updaters;  // enabled states and texts of the current tab
    // History: one list, kept across changes.
    PlazaHistoryModel* m_historyModel = nullptr;
    QListView* m_historyList = nullptr;
    QPointer<QMenu> m_historyMenu;

    QPointer<QDialog> m_chargeSheet, m_recordSheet, m_scheduleSheet, m_refundSheet, m_decisionSheet, m_formSheet,
        m_externalSheet;
    QPointer<QDialog> m_confirm;
    QString m_confirmKind;
    std::function<QString()> m_confirmRecord;  // what the open confirmation names, read now
    QString m_confirmNamed;                     // ... as it was when it opened
    std::function<void()> m_confirmDismiss;
    // Keeps the keyboard where the user worked across a write.
    plaza::ui::FocusKeeper m_focus{this};
    bool m_wasBusy = false;
    QString m_returnFocus;  // the control a sheet was opened from
    // The same controls of the rows after it, then of those before (a row the sheet's write took
    // off the list hands the keyboard to the next row's).
    QStringList m_returnFocusNext;
    // The keyboard is to come back into the desk once no sheet, confirmation or write is in the
    // way (a closing sheet's window gives the main window its activation back only later).
    bool m_focusBackPending = false;
};
