// PlazaDocumentsHomeModel: the state of the documents home (the hub, the board's search and
// columns, the error and notice lines, which sheet is asked for, and the draft sheet's form)
// and its operations: loading the hub, starting a document of a kind, the draft sheet's client
// search and create, and the callbacks of the worksheet and invoice sheets. No widgets.
//
// Hub loads run under the screen kit's load helper (the newest load wins). The board's columns
// are regrouped when the hub or the search changes, never per paint. The draft sheet's create is
// stated once (documents_holds.h) and held on the API client when its answer is lost; every hub
// read (this board's or a desk's) tells whether a held create made its draft, which is then
// offered ("Open the draft"), never opened over a sheet the user is typing in.
#pragma once

#include "documents/documents_rules.h"
#include "records/crm_contacts.h"
#include "screenkit/screen_load.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaClock;
struct PlazaWriteReading;

class PlazaDocumentsHomeModel : public QObject {
    Q_OBJECT
public:
    // A column's cards as positions in the hub's items.
    struct Column {
        PlazaDocumentStage stage;
        QList<qsizetype> rows;
    };
    struct Draft {
        PlazaDocumentKind kind;
        PlazaDocumentTemplate templ;
    };

    PlazaDocumentsHomeModel(PlazaAPI& api, std::optional<PlazaDocumentKind> kind, std::function<void()> signedOut,
                            const PlazaClock* clock = nullptr, QObject* parent = nullptr);

    // ---- state
    std::optional<PlazaDocumentKind> kind() const { return m_kind; }
    PlazaDocumentKindTexts texts() const { return PlazaDocumentRules::kindTexts(m_kind); }
    const std::optional<PlazaDocumentsHub>& hub() const { return m_hub; }
    bool isLoading() const { return m_load.isLoading(); }
    const QString& error() const { return m_error; }
    const QString& notice() const { return m_notice; }
    const QString& search() const { return m_search; }
    const std::optional<QString>& deskSelection() const { return m_deskSelection; }
    // A draft the home knows was made but does not open by itself (a read found a create whose
    // answer was lost, or a create ended while another draft sheet was open): the home says so
    // and offers to open it (openFound()); it never closes a sheet the user is typing in for it.
    struct Found {
        QString id;
        QString text;  // what the home says of it
    };
    const std::optional<Found>& found() const { return m_found; }
    // The line of the notice banner: the last outcome notice, else what the home found.
    QString noticeLine() const;
    // "Open the draft": the user leaves the sheet (if one is open) for the desk on the draft.
    void openFound();

    // ---- the board
    const QList<Column>& columns() const { return m_columns; }
    // The hub's documents as the board keeps them (empty before the first load). The hub
    // itself keeps its templates and followups; its documents live here.
    const QList<PlazaDocumentCard>& items() const { return m_items; }
    // Copies of a column's cards, in order.
    QList<PlazaDocumentSummary> cards(qsizetype column) const;
    bool boardIsEmpty() const;
    QString emptyText() const { return PlazaDocumentRules::emptyBoardText(m_kind, m_search); }
    // Today for the cards' dates ("YYYY-MM-DD" from the clock).
    QString today() const;
    enum class BoardState { board, failed, loading };
    BoardState boardState() const;

    // ---- new documents
    // Why a new document of the kind cannot start now; none when it can.
    std::optional<QString> unavailable(PlazaDocumentKind kind) const;
    // The kinds of the all-kinds page's "New" menu (invoice only for an owner with Books).
    QList<PlazaDocumentKind> menuKinds() const;
    void startNew(PlazaDocumentKind kind);

    // ---- the draft sheet
    const std::optional<Draft>& draft() const { return m_draft; }
    const QString& title() const { return m_title; }
    const QString& signer() const { return m_signer; }
    const QString& email() const { return m_email; }
    const QString& clientQuery() const { return m_clientQuery; }
    const QList<PlazaClientSearchHit>& clients() const { return m_clients; }
    const QString& clientID() const { return m_clientID; }
    bool isBusy() const { return m_busy; }
    const QString& formError() const { return m_formError; }
    // The notice of a create of the open draft's template whose answer was lost; empty when
    // none is held. While it stands no draft of that template is created.
    QString heldNotice() const;
    bool canCreate() const;
    void setTitle(const QString& v) { m_title = v; emit formChanged(); }
    void setSigner(const QString& v) { m_signer = v; emit formChanged(); }
    void setEmail(const QString& v) { m_email = v; emit formChanged(); }
    void setClientQuery(const QString& v) { m_clientQuery = v; emit formChanged(); }
    void setClientID(const QString& v) { m_clientID = v; emit formChanged(); }
    void closeDraft();

    // ---- operations (never throw)
    void load();
    void setSearch(const QString& text);
    QCoro::Task<void> searchClients();
    QCoro::Task<void> create();
    void openDesk(const QString& id);
    // The desk closed, however: forget its selection and reload.
    void deskClosed();
    void worksheetCreated(const QString& id);
    void invoiceCreated();

    // Tests and the benchmark: shows a hub as a load would.
    void showHub(PlazaDocumentsHub hub);

signals:
    // The hub, the columns, loading, error or notice changed.
    void changed();
    // Only the columns changed (a search keystroke).
    void columnsChanged();
    void formChanged();
    void clientsChanged();
    // Sheets the widget presents.
    void draftOpened();
    void draftClosed();
    void worksheetRequested();
    void invoiceRequested();
    void deskRequested(const QString& id);

private:
    // Groups the documents again; `summaries` are the documents as summaries when the caller
    // has them (the new hub), else they are made from the kept cards.
    void regroup(const QList<PlazaDocumentSummary>* summaries = nullptr);
    void setError(const QString& text);
    void fail(const std::exception_ptr& error);
    std::optional<PlazaDocumentTemplate> templateFor(PlazaDocumentKind kind) const;
    // What a read (of any screen on this client) told about a held create or signing link: a
    // draft it made is reported as created and offered; one it did not make leaves the sheet as
    // typed, saying so.
    void applyReading(const PlazaWriteReading& reading);
    // The sheet's create made its draft: the sheet it was pressed on closes (when it is still
    // the one open), the board reloads, then the desk opens on the draft unless another draft
    // sheet is open by then (the draft is offered instead).
    void created(const QString& id, const QString& title, quint64 sheet);
    void offer(const QString& id, const QString& text);

    PlazaAPI& m_api;
    std::optional<PlazaDocumentKind> m_kind;
    std::function<void()> m_signedOut;
    const PlazaClock* m_clock;
    PlazaLoad m_load;
    QList<std::function<void()>> m_afterLoad;

    std::optional<PlazaDocumentsHub> m_hub;
    QList<PlazaDocumentCard> m_items;
    QString m_error;
    QString m_notice;
    QString m_search;
    QList<Column> m_columns;
    std::optional<QString> m_deskSelection;

    std::optional<Draft> m_draft;
    // Counts the draft sheets opened: a create's answer closes only the sheet it was pressed on.
    quint64 m_draftSheet = 0;
    std::optional<Found> m_found;
    QString m_title, m_signer, m_email, m_clientQuery, m_clientID;
    QList<PlazaClientSearchHit> m_clients;
    quint64 m_searchGeneration = 0;
    bool m_busy = false;
    QString m_formError;
};
