#include "documents/documents_desk_model.h"

#include "api/documents.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/sales.h"
#include "documents/documents_rules.h"
#include "platform/desktop_seams.h"
#include "platform/url_opener.h"

PlazaDocumentsDeskModel::PlazaDocumentsDeskModel(PlazaAPI& api, std::function<void()> signedOut,
                                                 std::optional<QString> initialSelection, bool detailOnly,
                                                 PlazaUrlOpener* urlOpener, PlazaClipboard* clipboard, QObject* parent)
    : QObject(parent),
      m_api(api),
      m_signedOut(std::move(signedOut)),
      m_initialSelection(std::move(initialSelection)),
      m_detailOnly(detailOnly),
      m_urlOpener(urlOpener),
      m_clipboard(clipboard),
      m_load(m_signedOut) {
    if (m_initialSelection && m_initialSelection->isEmpty()) m_initialSelection.reset();
    if (!m_urlOpener) {
        m_ownOpener = std::make_unique<PlazaDesktopUrlOpener>();
        m_urlOpener = m_ownOpener.get();
    }
    if (!m_clipboard) {
        m_ownClipboard = std::make_unique<PlazaSystemClipboard>();
        m_clipboard = m_ownClipboard.get();
    }
    m_load.setReloader([this] {
        m_load.run(documentsHub(m_api, m_load.cancellation()), [this](PlazaDocumentsHub hub) { applyHub(std::move(hub)); });
    });
    connect(&m_load, &PlazaLoad::stateChanged, this, [this] {
        if (m_load.state() == PlazaLoad::State::failed) setError(m_load.errorText());
        emit listChanged();
        if (!m_load.isLoading()) loadSettled();
    });
}

PlazaDocumentsDeskModel::~PlazaDocumentsDeskModel() = default;

// ---- derived

QList<PlazaDocumentSummary> PlazaDocumentsDeskModel::visible() const {
    if (!m_hub) return {};
    return PlazaDocumentRules::deskVisible(m_hub->items, m_tab, m_search);
}

QList<qsizetype> PlazaDocumentsDeskModel::visibleRows() const {
    if (!m_hub) return {};
    return PlazaDocumentRules::deskVisibleRows(m_hub->items, m_tab, m_search);
}

std::optional<PlazaDocumentSummary> PlazaDocumentsDeskModel::selectedSummary() const {
    if (!m_selectedID || m_selectedID->isEmpty() || !m_hub) return std::nullopt;
    for (const PlazaDocumentSummary& item : m_hub->items)
        if (item.id == *m_selectedID) return item;
    return std::nullopt;
}

std::optional<PlazaLegacyDocument> PlazaDocumentsDeskModel::selectedLegacy() const {
    if (m_legacy && m_selectedID && m_legacy->id == *m_selectedID) return m_legacy;
    return std::nullopt;
}

QList<PlazaDocumentTemplate> PlazaDocumentsDeskModel::offeredTemplates() const {
    QList<PlazaDocumentTemplate> out;
    if (!m_hub) return out;
    for (const PlazaDocumentTemplate& t : m_hub->templates)
        if (!t.builder.value_or(false)) out.push_back(t);
    return out;
}

std::optional<PlazaDocumentTemplate> PlazaDocumentsDeskModel::chosenTemplate() const {
    if (!m_hub || m_template.isEmpty()) return std::nullopt;
    for (const PlazaDocumentTemplate& t : m_hub->templates)
        if (t.id == m_template) return t;
    return std::nullopt;
}

bool PlazaDocumentsDeskModel::canCreate() const {
    return !m_busy && !m_template.isEmpty() && !m_newSigner.isEmpty() && !m_newEmail.isEmpty();
}

bool PlazaDocumentsDeskModel::canSave() const {
    return !m_busy && !m_draftTitle.isEmpty() && !m_draftBody.isEmpty();
}

std::optional<QUrl> PlazaDocumentsDeskModel::signingLink() const {
    if (!m_envelope) return std::nullopt;
    return PlazaDocumentRules::signingURL(m_envelope->link, m_api.endpoint().homeURL);
}

PlazaDocumentsDeskModel::ListState PlazaDocumentsDeskModel::listState() const {
    if (!m_hub) return m_error.isEmpty() ? ListState::loading : ListState::failed;
    if (m_hub->items.isEmpty()) return ListState::noDocuments;
    return visibleRows().isEmpty() ? ListState::noMatches : ListState::rows;
}

PlazaDocumentsDeskModel::Detail PlazaDocumentsDeskModel::detail() const {
    if (m_envelope) return Detail::envelope;
    if (selectedLegacy()) return Detail::legacy;
    const std::optional<PlazaDocumentSummary> summary = selectedSummary();
    if (summary && summary->isOlderDocument()) return Detail::heading;
    const bool nothing = !m_selectedID || m_selectedID->isEmpty();
    if (nothing) return m_hub ? Detail::choose : Detail::loadingDocuments;
    // A loaded hub that does not list the selection: nothing will ever load for it.
    if (m_hub && !summary && !m_load.isLoading()) return Detail::notListed;
    return Detail::loadingDocument;
}

// ---- list and selection

void PlazaDocumentsDeskModel::setTab(const QString& tab) {
    if (tab == m_tab) return;
    m_tab = tab;
    emit listChanged();
}

void PlazaDocumentsDeskModel::setSearch(const QString& text) {
    if (text == m_search) return;
    m_search = text;
    emit listChanged();
}

void PlazaDocumentsDeskModel::select(const std::optional<QString>& id) { setSelected(id); }

void PlazaDocumentsDeskModel::setSelected(const std::optional<QString>& id) {
    if (id == m_selectedID) return;
    m_selectedID = id;
    emit listChanged();
    loadDetail(id);
}

// ---- loading

void PlazaDocumentsDeskModel::load() {
    setError({});
    m_load.reload();
}

void PlazaDocumentsDeskModel::showHub(PlazaDocumentsHub hub) { applyHub(std::move(hub)); emit listChanged(); }

void PlazaDocumentsDeskModel::applyHub(PlazaDocumentsHub hub) {
    // The desk does not show these; a large hub holds less without them.
    for (PlazaDocumentSummary& item : hub.items) {
        item.signer_email = QString();
        item.sent_at.reset();
        item.completed_at.reset();
        item.url.reset();
    }
    PlazaDocumentRules::shareRepeatedTexts(hub.items);
    m_hub = std::move(hub);
    // A chosen template that has left the hub is no longer offered: the form forgets it.
    if (!m_template.isEmpty() && !chosenTemplate()) {
        m_template.clear();
        emit formChanged();
    }
    if (!m_selectedID || m_selectedID->isEmpty()) {
        // The document asked for stays the selection, listed or not; otherwise the first row.
        std::optional<QString> first;
        if (m_initialSelection) first = m_initialSelection;
        else if (const QList<qsizetype> rows = visibleRows(); !rows.isEmpty()) first = m_hub->items.at(rows.first()).id;
        if (first) {
            m_selectedID = first;
            loadDetail(first);
        }
    } else if (!m_envelope && !m_legacy && !m_detailLoading) {
        // A selection the last hub did not list (a document just created) loads once listed.
        const std::optional<PlazaDocumentSummary> summary = selectedSummary();
        if (summary && !summary->isOlderDocument()) loadDetail(m_selectedID);
    }
    emit detailChanged();
}

void PlazaDocumentsDeskModel::afterLoad(std::function<void()> then) {
    m_afterLoad.push_back(std::move(then));
    load();
}

void PlazaDocumentsDeskModel::loadSettled() {
    const QList<std::function<void()>> pending = std::exchange(m_afterLoad, {});
    for (const auto& f : pending) f();
    emit detailChanged();
}

QCoro::Task<void> PlazaDocumentsDeskModel::loadDetail(std::optional<QString> id) {
    QPointer<PlazaDocumentsDeskModel> self(this);
    const quint64 generation = ++m_detailGeneration;
    m_envelope.reset();
    m_legacy.reset();
    m_editing = false;
    m_googleNotice.reset();
    m_detailLoading = false;
    emit detailChanged();
    if (!id || id->isEmpty() || !m_hub) co_return;
    std::optional<PlazaDocumentSummary> item;
    for (const PlazaDocumentSummary& s : m_hub->items)
        if (s.id == *id) {
            item = s;
            break;
        }
    if (!item) co_return;
    if (item->isOlderDocument() && !item->client_id) co_return;
    m_detailLoading = true;
    emit detailChanged();
    try {
        if (!item->isOlderDocument()) {
            PlazaEnvelopeDetail e = co_await ::envelope(m_api, *id);
            if (!self || generation != m_detailGeneration) co_return;
            m_detailLoading = false;
            applyEnvelope(e, true);
        } else {
            const QList<PlazaLegacyDocument> docs = co_await legacyDocuments(m_api, *item->client_id);
            if (!self || generation != m_detailGeneration) co_return;
            m_detailLoading = false;
            for (const PlazaLegacyDocument& d : docs)
                if (d.id == *id) {
                    m_legacy = d;
                    break;
                }
        }
    } catch (...) {
        if (!self) co_return;
        if (generation == m_detailGeneration) m_detailLoading = false;
        fail(std::current_exception());
    }
    if (self) emit detailChanged();
}

void PlazaDocumentsDeskModel::applyEnvelope(const PlazaEnvelopeDetail& e, bool fillDrafts) {
    m_envelope = e;
    if (fillDrafts) {
        m_draftTitle = e.title;
        m_draftBody = e.body;
        m_draftSigner = e.signer_name;
        m_draftEmail = e.signer_email;
        emit formChanged();
    }
}

// ---- writes

void PlazaDocumentsDeskModel::setBusy(bool on) {
    if (m_busy == on) return;
    m_busy = on;
    emit detailChanged();
    emit formChanged();
}

void PlazaDocumentsDeskModel::setError(const QString& text) {
    if (m_error == text) return;
    m_error = text;
    emit detailChanged();
}

void PlazaDocumentsDeskModel::fail(const std::exception_ptr& error) {
    if (isCancellation(error)) return;
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    setError(PlazaLoad::describe(error));
}

void PlazaDocumentsDeskModel::setEditing(bool on) {
    if (m_editing == on) return;
    m_editing = on;
    emit detailChanged();
}

QCoro::Task<void> PlazaDocumentsDeskModel::searchClients() {
    QPointer<PlazaDocumentsDeskModel> self(this);
    const quint64 generation = ++m_searchGeneration;
    try {
        QList<PlazaClientSearchHit> hits = co_await clientSearch(m_api, m_clientQuery);
        if (!self || generation != m_searchGeneration) co_return;
        m_clients = std::move(hits);
        // A client the new hits leave out can no longer be seen, so it is no longer chosen.
        if (!m_clientID.isEmpty() &&
            std::none_of(m_clients.begin(), m_clients.end(), [&](const PlazaClientSearchHit& h) { return h.id == m_clientID; }))
            m_clientID.clear();
        emit clientsChanged();
    } catch (...) {
        if (self) fail(std::current_exception());
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::create() {
    if (!canCreate()) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    setBusy(true);
    try {
        const PlazaEnvelopeDetail e =
            co_await createEnvelope(m_api, m_template, m_newTitle, m_newSigner, m_newEmail, m_clientID);
        if (!self) co_return;
        // A fresh form for the next document, so a second press cannot make a second copy.
        m_template.clear();
        m_newTitle.clear();
        m_newSigner.clear();
        m_newEmail.clear();
        m_clientQuery.clear();
        m_clientID.clear();
        m_clients.clear();
        emit formChanged();
        emit clientsChanged();
        emit created(e.id);
        const QString id = e.id;
        afterLoad([this, id] {
            setSelected(id);
            setBusy(false);
        });
    } catch (...) {
        if (!self) co_return;
        fail(std::current_exception());
        setBusy(false);
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::save() {
    if (!m_envelope || m_busy) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    const QString id = m_envelope->id;
    setBusy(true);
    try {
        const PlazaEnvelopeDetail e = co_await updateEnvelope(m_api, id, m_draftTitle, m_draftBody, m_draftSigner, m_draftEmail);
        if (!self) co_return;
        // Only while the saved document is still the one shown.
        if (m_selectedID == id) {
            applyEnvelope(e, false);
            m_editing = false;
        }
        afterLoad([this] { setBusy(false); });
    } catch (...) {
        if (!self) co_return;
        fail(std::current_exception());
        setBusy(false);
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::send() {
    if (!m_envelope || m_busy) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    const QString id = m_envelope->id;
    setBusy(true);
    try {
        const PlazaEnvelopeDetail e = co_await sendEnvelope(m_api, id);
        if (!self) co_return;
        if (m_selectedID == id) applyEnvelope(e, false);
        afterLoad([this] { setBusy(false); });
    } catch (...) {
        if (!self) co_return;
        fail(std::current_exception());
        setBusy(false);
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::sendWithGoogle(QString id) {
    if (m_busy) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    m_busy = true;
    m_googleBusy = true;
    m_googleNotice.reset();
    emit detailChanged();
    emit formChanged();
    try {
        const PlazaGoogleSignatureResult result = co_await googleSignatureDoc(m_api, id);
        if (!self) co_return;
        if (const auto* ready = result.asReady()) {
            if (!ready->signerEmail.isEmpty()) m_clipboard->setText(ready->signerEmail);
            m_urlOpener->open(ready->url);
            m_googleNoticeTone = PlazaTone::success;
        } else if (const auto* needs = result.asNeedsGoogle()) {
            m_urlOpener->open(needs->connectURL);
            m_googleNoticeTone = PlazaTone::info;
        }
        // The notice belongs to the document it was made for.
        if (m_selectedID == id) m_googleNotice = PlazaDocumentRules::googleSignatureBanner(result);
    } catch (...) {
        if (!self) co_return;
        fail(std::current_exception());
    }
    m_busy = false;
    m_googleBusy = false;
    emit detailChanged();
    emit formChanged();
}

void PlazaDocumentsDeskModel::copySigningLink() {
    if (const std::optional<QUrl> url = signingLink()) m_clipboard->setText(url->toString(QUrl::FullyEncoded));
}

void PlazaDocumentsDeskModel::openSigningLink() {
    if (const std::optional<QUrl> url = signingLink()) m_urlOpener->open(*url);
}

void PlazaDocumentsDeskModel::proposalCreated(const QString& id) {
    afterLoad([this, id] { setSelected(id); });
}
