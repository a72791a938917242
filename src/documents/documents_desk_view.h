// NativeDocumentsView: the documents desk. A list pane (search, tabs, the rows and the list's
// states; left out with `detailOnly`) and the detail pane: the header with refresh and the
// "New" menu, the error banner, and the selected envelope (heading, edit form, signer and value,
// declined reason, signing link actions, text), older document or the pane's states. Hosts the
// new-document sheet, the proposal builder and the signing-link confirmation.
#pragma once

#include "documents/documents_desk_model.h"

#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>

class PlazaBanner;
class PlazaButton;
class PlazaErrorBanner;
class PlazaLabel;
class PlazaSegment;
class QAbstractListModel;
class QComboBox;

class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

struct PlazaDocumentsDeskSheets {
    // The proposal builder: a sheet that calls `created(id)` or `cancelled()`.
    std::function<QDialog*(QWidget* parent, PlazaAPI& api, std::function<void()> signedOut,
                           std::function<void(const QString&)> created, std::function<void()> cancelled)>
        proposal;
};

// The desk list's rows: title (two lines), status pill and client.
class PlazaDocumentRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setSelectedID(const std::optional<QString>& id) { m_selected = id; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::optional<QString> m_selected;
};

class NativeDocumentsView : public QWidget {
    Q_OBJECT
public:
    NativeDocumentsView(PlazaAPI& api, std::function<void()> signedOut, std::optional<QString> initialSelection,
                        bool detailOnly, PlazaUrlOpener* urlOpener = nullptr, PlazaClipboard* clipboard = nullptr,
                        PlazaDocumentsDeskSheets sheets = {}, QWidget* parent = nullptr);
    ~NativeDocumentsView() override;

    PlazaDocumentsDeskModel& model() const { return *m_model; }

    // Parts, for tests and keyboard walks.
    QWidget* listPane() const { return m_listPane; }
    QLineEdit* searchField() const { return m_search; }
    PlazaSegment* tabSegment(const QString& tab) const;
    QListView* list() const { return m_list; }
    QWidget* listState() const;
    QToolButton* refreshButton() const { return m_refresh; }
    PlazaButton* newButton() const { return m_new; }
    QMenu* newMenu() const { return m_newMenu; }
    PlazaErrorBanner* errorBanner() const { return m_error; }
    // What a read told about a held write, with "Open the draft" for a draft the desk found.
    PlazaBanner* noticeBanner() const { return m_notice; }
    // The detail pane's current content (the envelope or older-document view, a heading or a
    // state).
    QWidget* detailContent() const { return m_content; }
    QDialog* newSheet() const { return m_newSheet; }
    QDialog* sendConfirmation() const { return m_confirm; }

    void openNewDocument();
    void openProposal();
    void confirmSend();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshList();
    void refreshDetail();
    void refreshBusy();
    QWidget* buildEnvelope(const PlazaEnvelopeDetail& e);
    QWidget* buildLegacy(const PlazaLegacyDocument& doc);
    QWidget* buildHeading(const QString& title, const QString& kind, const QString& status, const QString& client,
                          QWidget* parent);
    QWidget* buildGoogleSection(const QString& id, QWidget* parent);
    QWidget* wrapScroll(QWidget* content);
    // A write starts from `from`: when it ends, the keyboard is brought back to that control
    // (by its name, as the pane may be built again), else to the document's place to work.
    void startWrite(QWidget* from);
    void keepFocus();
    static QString focusName(QWidget* w);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaDocumentsDeskSheets m_sheets;
    PlazaDocumentsDeskModel* m_model;
    bool m_started = false;

    QWidget* m_listPane = nullptr;
    QWidget* m_divider = nullptr;
    QLineEdit* m_search = nullptr;
    QList<PlazaSegment*> m_tabs;
    QStackedWidget* m_listStack = nullptr;
    QListView* m_list = nullptr;
    QAbstractListModel* m_rows = nullptr;
    PlazaDocumentRowDelegate* m_rowDelegate = nullptr;
    QWidget* m_listStateHolder = nullptr;

    QToolButton* m_refresh = nullptr;
    PlazaButton* m_new = nullptr;
    QMenu* m_newMenu = nullptr;
    PlazaErrorBanner* m_error = nullptr;
    PlazaBanner* m_notice = nullptr;
    QWidget* m_noticeWrap = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QWidget* m_content = nullptr;
    QString m_contentKey;

    // Parts of the shown detail that follow busy and holds without a rebuild.
    QList<QPointer<QWidget>> m_shownWhileBusy;
    QPointer<QWidget> m_googleProgress;
    QPointer<PlazaButton> m_googleButton;
    QString m_googleFor;
    QPointer<PlazaButton> m_sendButton;
    QPointer<PlazaButton> m_saveButton;
    // Where the keyboard goes after a write when the control it was on went with the write.
    QPointer<QWidget> m_restingFocus;
    // The keyboard is brought back into the pane (after a write, a rebuild) by keepFocus().
    bool m_keepFocus = false;
    QString m_focusName;

    QPointer<QDialog> m_newSheet;
    QPointer<QDialog> m_proposalSheet;
    QPointer<QDialog> m_confirm;
    QString m_confirmFor;
};

// The desk's new-document sheet: template, title, signer, e-mail, client search and choice,
// the error line and "Create draft".
class NativeNewDocumentSheet : public QDialog {
    Q_OBJECT
public:
    NativeNewDocumentSheet(PlazaDocumentsDeskModel& model, QWidget* parent);
    QComboBox* templatePicker() const { return m_template; }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* signerField() const { return m_signer; }
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* clientField() const { return m_clientQuery; }
    QComboBox* clientPicker() const { return m_client; }
    PlazaButton* createButton() const { return m_create; }
    PlazaButton* openFoundButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshTemplates();
    void refreshClients();

    PlazaDocumentsDeskModel& m_model;
    QComboBox* m_template;
    PlazaLabel* m_description;
    QLineEdit* m_title;
    QLineEdit* m_signer;
    QLineEdit* m_email;
    QLineEdit* m_clientQuery;
    QWidget* m_clientRow;
    QComboBox* m_client;
    QWidget* m_errorRow;
    PlazaLabel* m_errorText;
    QWidget* m_progress;
    PlazaButton* m_open;
    PlazaButton* m_create;
};
