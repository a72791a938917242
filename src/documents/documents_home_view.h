// NativeDocumentsHome: the documents screen. A header (title, search, refresh and the new-
// document control), the error and notice banners and the stage board; the draft sheet for
// work order changes and cancellations, the proposal builder for worksheets, the invoice sheet
// and the documents desk on one document, each a window-modal sheet.
#pragma once

#include "design/widgets.h"
#include "documents/documents_home_model.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class NativeDocumentsBoard;
class PlazaBanner;
class PlazaButton;
class PlazaLabel;
class PlazaUrlOpener;
class PlazaClipboard;
class QComboBox;

class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

// The sheets the home opens besides its own draft sheet. The defaults build the proposal
// builder; the invoice sheet has no default (the "Invoice" entry is then left out).
struct PlazaDocumentsSheets {
    // A sheet that calls `created(id)` or `cancelled()`; the opener closes it either way.
    using Builder = std::function<QDialog*(QWidget* parent, PlazaAPI& api, std::function<void()> signedOut,
                                           std::function<void(const QString&)> created, std::function<void()> cancelled)>;
    Builder worksheet;
    Builder invoice;
};

class NativeDocumentsHome : public QWidget {
    Q_OBJECT
public:
    NativeDocumentsHome(PlazaAPI& api, std::optional<PlazaDocumentKind> kind, std::function<void()> signedOut,
                        PlazaDocumentsSheets sheets = {}, PlazaUrlOpener* urlOpener = nullptr,
                        PlazaClipboard* clipboard = nullptr, const PlazaClock* clock = nullptr,
                        QWidget* parent = nullptr);
    ~NativeDocumentsHome() override;

    PlazaDocumentsHomeModel& model() const { return *m_model; }
    NativeDocumentsBoard* board() const { return m_board; }
    QLineEdit* searchField() const { return m_search; }
    QToolButton* refreshButton() const { return m_refresh; }
    PlazaButton* newButton() const { return m_new; }
    QMenu* newMenu() const { return m_newMenu; }
    PlazaBanner* errorBanner() const { return m_error; }
    PlazaBanner* noticeBanner() const { return m_notice; }
    // The open sheets (none when closed).
    QDialog* draftSheet() const { return m_draftSheet; }
    QDialog* deskSheet() const { return m_deskSheet; }
    QDialog* worksheetSheet() const { return m_worksheetSheet; }
    QDialog* invoiceSheet() const { return m_invoiceSheet; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshNewControl();
    // The first load's failure, with `text` as its message.
    void showFailure(const QString& text);
    void refreshBoard();
    void openDraftSheet();
    void openDesk(const QString& id);
    void openWorksheet();
    void openInvoice();

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaDocumentsSheets m_sheets;
    PlazaUrlOpener* m_urlOpener;
    PlazaClipboard* m_clipboard;
    PlazaDocumentsHomeModel* m_model;
    bool m_started = false;

    QLineEdit* m_search = nullptr;
    QToolButton* m_refresh = nullptr;
    PlazaButton* m_new = nullptr;
    QMenu* m_newMenu = nullptr;
    PlazaBanner* m_error = nullptr;
    QWidget* m_errorWrap = nullptr;
    PlazaBanner* m_notice = nullptr;
    QWidget* m_noticeWrap = nullptr;
    QStackedWidget* m_stack = nullptr;
    NativeDocumentsBoard* m_board = nullptr;
    QWidget* m_failed = nullptr;
    QString m_failedText;
    QWidget* m_loading = nullptr;

    QPointer<QDialog> m_draftSheet;
    QPointer<QDialog> m_deskSheet;
    QPointer<QDialog> m_worksheetSheet;
    QPointer<QDialog> m_invoiceSheet;
};

// The draft sheet of a work order change or a cancellation: title, client search and choice,
// signer and e-mail, the error line and "Create draft". Escape is "Cancel".
class NativeDocumentDraftSheet : public QDialog {
    Q_OBJECT
public:
    NativeDocumentDraftSheet(PlazaDocumentsHomeModel& model, QWidget* parent);

    QLineEdit* titleField() const { return m_title; }
    QLineEdit* clientField() const { return m_clientQuery; }
    QComboBox* clientPicker() const { return m_client; }
    QLineEdit* signerField() const { return m_signer; }
    QLineEdit* emailField() const { return m_email; }
    PlazaButton* createButton() const { return m_create; }
    PlazaButton* openFoundButton() const { return m_open; }
    PlazaButton* searchButton() const { return m_searchButton; }
    PlazaLabel* errorLine() const { return m_errorText; }

    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshClients();

    PlazaDocumentsHomeModel& m_model;
    QLineEdit* m_title;
    QLineEdit* m_clientQuery;
    PlazaButton* m_searchButton;
    QWidget* m_clientRow;
    QComboBox* m_client;
    QLineEdit* m_signer;
    QLineEdit* m_email;
    QWidget* m_errorRow;
    PlazaLabel* m_errorText;
    QWidget* m_progress;
    PlazaButton* m_open;
    PlazaButton* m_create;
    plaza::ui::FocusKeeper m_keeper;
};
