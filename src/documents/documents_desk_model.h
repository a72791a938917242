// PlazaDocumentsDeskModel: the state of the documents desk (the hub, the list's tab and
// search, the selection and its loaded envelope or older document, the draft edit form, the
// new-document form, the shared busy flag and error line, the Google hand-off notice), its
// derived lists, and its operations: loading the hub and the selected detail, creating,
// saving and sending drafts, and handing a document to Google Docs e-signature. No widgets.
//
// Hub loads run under the screen kit's load helper: the newest load wins and only it ends the
// loading state. A detail load, a send and a save apply their reply only while the selection
// is still the document they were started for; a reply for a document no longer selected is
// dropped (the hub still reloads). A selection that was asked for is never swapped for
// another document: when the hub does not list it, the detail says so. Each write is stated
// once (documents_holds.h) and held on the API client when its answer is lost; the hub read and
// the documents read by id tell whether a held write happened, also when the reply is stale for
// the desk. What any screen's read tells reaches the desk through the holds' settled signal; a
// draft found made is offered (found(), "Open the draft"), never opened over what the user is on.
#pragma once

#include "documents/documents_holds.h"
#include "records/documents.h"
#include "records/crm_contacts.h"
#include "screenkit/screen_load.h"
#include "design/tones.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class PlazaAPI;
struct PlazaWriteReading;
class PlazaUrlOpener;
class PlazaClipboard;

class PlazaDocumentsDeskModel : public QObject {
    Q_OBJECT
public:
    PlazaDocumentsDeskModel(PlazaAPI& api, std::function<void()> signedOut, std::optional<QString> initialSelection,
                            bool detailOnly, PlazaUrlOpener* urlOpener = nullptr, PlazaClipboard* clipboard = nullptr,
                            QObject* parent = nullptr);
    ~PlazaDocumentsDeskModel() override;

    // ---- state
    const std::optional<PlazaDocumentsHub>& hub() const { return m_hub; }
    bool isLoading() const { return m_load.isLoading(); }
    bool detailOnly() const { return m_detailOnly; }
    const std::optional<QString>& initialSelection() const { return m_initialSelection; }
    const QString& tab() const { return m_tab; }
    const QString& search() const { return m_search; }
    const std::optional<QString>& selectedID() const { return m_selectedID; }
    const std::optional<PlazaEnvelopeDetail>& envelope() const { return m_envelope; }
    const std::optional<PlazaLegacyDocument>& legacy() const { return m_legacy; }
    bool isEditing() const { return m_editing; }
    const QString& draftTitle() const { return m_draftTitle; }
    const QString& draftBody() const { return m_draftBody; }
    const QString& draftSigner() const { return m_draftSigner; }
    const QString& draftEmail() const { return m_draftEmail; }
    bool isBusy() const { return m_busy; }
    const QString& error() const { return m_error; }
    bool isGoogleBusy() const { return m_googleBusy; }
    const std::optional<QString>& googleNotice() const { return m_googleNotice; }
    PlazaTone googleNoticeTone() const { return m_googleNoticeTone; }
    bool isDetailLoading() const { return m_detailLoading; }
    // Whether documents with a held write are being read by id (the reads that tell).
    bool isReadingHeld() const { return m_heldReads > 0; }

    // The new-document form.
    const QString& templateID() const { return m_template; }
    const QString& newTitle() const { return m_newTitle; }
    const QString& newSigner() const { return m_newSigner; }
    const QString& newEmail() const { return m_newEmail; }
    const QString& clientQuery() const { return m_clientQuery; }
    const QList<PlazaClientSearchHit>& clients() const { return m_clients; }
    const QString& clientID() const { return m_clientID; }

    // ---- derived
    QList<PlazaDocumentSummary> visible() const;
    // The hub's documents (empty before the first load) and the visible ones as positions.
    QList<PlazaDocumentSummary> items() const { return m_hub ? m_hub->items : QList<PlazaDocumentSummary>(); }
    QList<qsizetype> visibleRows() const;
    std::optional<PlazaDocumentSummary> selectedSummary() const;
    std::optional<PlazaLegacyDocument> selectedLegacy() const;
    // The templates the new-document form offers (builder templates left out), hub order.
    QList<PlazaDocumentTemplate> offeredTemplates() const;
    std::optional<PlazaDocumentTemplate> chosenTemplate() const;
    bool canCreate() const;
    bool canSave() const;
    // "Create signing link" (a draft only) and "Send with Google eSignature" for the shown
    // document: not while a write runs, nor while an earlier one on it whose answer was lost is
    // held; a signing link once made is not made again.
    bool canSend() const;
    bool canSendWithGoogle(const QString& id) const;
    // What to check before a held write on this document (or, for the new-document form, of its
    // template) may be tried again; empty when nothing is held.
    QString heldNotice(const QString& id) const;
    QString heldCreateNotice() const;
    // Whether the write held on this document is one no read can tell about (a Google Doc): the
    // user lifts it once they have looked ("I checked").
    bool canLiftHeld(const QString& id) const;
    void liftHeld(const QString& id);
    // What a read told about a write whose answer was lost (it happened, or it did not); empty
    // when none has told since the desk opened.
    const QString& notice() const { return m_notice; }
    // The same for the new-document form: what a read told about its held create.
    const QString& createNotice() const { return m_createNotice; }
    // A draft the desk knows was made but does not open by itself: a read found a create whose
    // answer was lost, or a create ended while the edit form of another draft was open. The desk
    // says so and offers to open it (openFound()); it never moves off what is being edited.
    struct Found {
        QString id;
        QString text;  // what the desk says of it
    };
    const std::optional<Found>& found() const { return m_found; }
    // The line the desk's notice banner shows: what a read told, else what it found.
    QString noticeLine() const;
    // "Open the draft": selects the found draft (the user chose to leave what they were on).
    void openFound();
    // The envelope's signing link the client may open and copy (https only).
    std::optional<QUrl> signingLink() const;

    enum class ListState { loading, failed, noDocuments, rows, noMatches };
    ListState listState() const;
    enum class Detail {
        envelope,          // the envelope view
        legacy,            // the older-document view
        heading,           // an older document's heading (its text loads, or is not found)
        choose,            // nothing selected: "Choose a document"
        loadingDocuments,  // nothing selected, no hub yet
        notListed,         // the hub does not list the selection
        loadingDocument,   // the selection's detail is not here yet
    };
    Detail detail() const;

    // ---- list and selection
    void setTab(const QString& tab);
    void setSearch(const QString& text);
    // A row was chosen; the same id again starts nothing.
    void select(const std::optional<QString>& id);

    // ---- edit form
    void setEditing(bool on);
    void setDraftTitle(const QString& v) { m_draftTitle = v; emit formChanged(); }
    void setDraftBody(const QString& v) { m_draftBody = v; emit formChanged(); }
    void setDraftSigner(const QString& v) { m_draftSigner = v; emit formChanged(); }
    void setDraftEmail(const QString& v) { m_draftEmail = v; emit formChanged(); }

    // ---- new-document form
    void setTemplateID(const QString& v) { m_template = v; emit formChanged(); }
    void setNewTitle(const QString& v) { m_newTitle = v; emit formChanged(); }
    void setNewSigner(const QString& v) { m_newSigner = v; emit formChanged(); }
    void setNewEmail(const QString& v) { m_newEmail = v; emit formChanged(); }
    void setClientQuery(const QString& v) { m_clientQuery = v; emit formChanged(); }
    void setClientID(const QString& v) { m_clientID = v; emit formChanged(); }

    // ---- operations (never throw)
    // Reloads the hub; the first successful load makes the first selection.
    void load();
    // Loads the selection's envelope or older document.
    QCoro::Task<void> loadDetail(std::optional<QString> id);
    QCoro::Task<void> searchClients();
    QCoro::Task<void> create();
    QCoro::Task<void> save();
    // Locks the draft `id` into a signing link; refused unless `id` is still the shown envelope
    // (a confirmation acts on the document it named).
    QCoro::Task<void> send(QString id);
    QCoro::Task<void> sendWithGoogle(QString id);
    // Copies the signing link; opens it.
    void copySigningLink();
    void openSigningLink();
    // The proposal builder made a document: reload, then select it.
    void proposalCreated(const QString& id);

    // Tests and the benchmark: shows a hub as a load would.
    void showHub(PlazaDocumentsHub hub);

signals:
    // The hub, the list's filters or the list states changed.
    void listChanged();
    // The selection, the loaded detail, busy, error or the Google notice changed.
    void detailChanged();
    // A field of the edit or new-document form changed (no redraw of the form needed).
    void formChanged();
    // The client hits changed.
    void clientsChanged();
    // A create succeeded: the new-document sheet closes.
    void created(const QString& id);

private:
    void applyHub(PlazaDocumentsHub hub);
    void loadSettled();
    void afterLoad(std::function<void()> then);
    void setBusy(bool on);
    void setError(const QString& text);
    // Signed out: the handler; anything else: the error line. Cancellations are dropped.
    void fail(const std::exception_ptr& error);
    void setSelected(const std::optional<QString>& id);
    void applyEnvelope(const PlazaEnvelopeDetail& e, bool fillDrafts);
    // Reads by id the documents with a held save or send (where a read can tell about them).
    QCoro::Task<void> readHeldEnvelopes();
    // What a read (of any screen on this client) told about a held write: the notice says it; a
    // create that happened lets go of what it sent and its draft is offered (found()).
    void told(const PlazaWriteReading& reading);
    // What this desk's own read of `envelope` told: a save or a signing link that happened shows
    // on the document read, when it is the one shown.
    void applyReadings(const QList<PlazaWriteReading>& readings, const std::optional<PlazaEnvelopeDetail>& envelope);
    // Selects a document just made, unless the user is editing or chose another document since
    // `shownBefore` was shown: then it is offered (found()).
    void openOrOffer(const QString& id, const QString& text, const std::optional<QString>& shownBefore);
    // Clears each new-document field that still holds what a create sent.
    void clearSent(const QString& templateID, const QString& title, const QString& signer, const QString& email,
                   const QString& clientID);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    std::optional<QString> m_initialSelection;
    bool m_detailOnly;
    PlazaUrlOpener* m_urlOpener;
    PlazaClipboard* m_clipboard;
    std::unique_ptr<PlazaUrlOpener> m_ownOpener;
    std::unique_ptr<PlazaClipboard> m_ownClipboard;

    PlazaLoad m_load;
    QList<std::function<void()>> m_afterLoad;
    std::optional<PlazaDocumentsHub> m_hub;
    QString m_tab = QStringLiteral("All");
    QString m_search;
    std::optional<QString> m_selectedID;
    std::optional<PlazaEnvelopeDetail> m_envelope;
    std::optional<PlazaLegacyDocument> m_legacy;
    bool m_detailLoading = false;
    quint64 m_detailGeneration = 0;
    bool m_editing = false;
    QString m_draftTitle, m_draftBody, m_draftSigner, m_draftEmail;
    QString m_template, m_newTitle, m_newSigner, m_newEmail, m_clientQuery, m_clientID;
    QList<PlazaClientSearchHit> m_clients;
    quint64 m_searchGeneration = 0;
    bool m_busy = false;
    QString m_error;
    bool m_googleBusy = false;
    std::optional<QString> m_googleNotice;
    PlazaTone m_googleNoticeTone = PlazaTone::success;
    QString m_notice;
    QString m_createNotice;
    std::optional<Found> m_found;
    int m_heldReads = 0;
};
