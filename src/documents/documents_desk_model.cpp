#include "documents/documents_desk_model.h"

#include "api/documents.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "documents/documents_holds.h"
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
        // A read that starts now can tell whether a write whose answer was lost happened.
        const quint64 stamp = m_api.holds().readStarted();
        m_load.run(documentsHub(m_api, m_load.cancellation()), [this, stamp](PlazaDocumentsHub hub) {
            const QList<Made> made = settleCreates(hub.items, stamp);
            applyHub(std::move(hub));
            settleFromHub(made, stamp);
        });
    });
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("documents."))) {
            emit detailChanged();
            emit formChanged();
        }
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

bool PlazaDocumentsDeskModel::heldOn(const QString& key) const { return m_api.holds().isHeld(key); }

bool PlazaDocumentsDeskModel::canCreate() const {
    return !m_busy && !m_template.isEmpty() && !m_newSigner.isEmpty() && !m_newEmail.isEmpty() &&
           !heldOn(PlazaDocumentHolds::createKey(m_template));
}

bool PlazaDocumentsDeskModel::canSave() const {
    return !m_busy && !m_draftTitle.isEmpty() && !m_draftBody.isEmpty() && m_envelope &&
           !heldOn(PlazaDocumentHolds::saveKey(m_envelope->id)) && !heldOn(PlazaDocumentHolds::sendKey(m_envelope->id));
}

bool PlazaDocumentsDeskModel::canSend() const {
    return !m_busy && m_envelope && !heldOn(PlazaDocumentHolds::sendKey(m_envelope->id)) &&
           !heldOn(PlazaDocumentHolds::saveKey(m_envelope->id));
}

bool PlazaDocumentsDeskModel::canSendWithGoogle(const QString& id) const {
    return !m_busy && !heldOn(PlazaDocumentHolds::googleKey(id));
}

QString PlazaDocumentsDeskModel::heldNotice(const QString& id) const {
    for (const QString& key : {PlazaDocumentHolds::saveKey(id), PlazaDocumentHolds::sendKey(id), PlazaDocumentHolds::googleKey(id)})
        if (const auto hold = m_api.holds().held(key)) return hold->notice;
    return {};
}

QString PlazaDocumentsDeskModel::heldCreateNotice() const {
    if (m_template.isEmpty()) return {};
    const auto hold = m_api.holds().held(PlazaDocumentHolds::createKey(m_template));
    return hold ? hold->notice : QString();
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
            const quint64 stamp = m_api.holds().readStarted();
            PlazaEnvelopeDetail e = co_await ::envelope(m_api, *id);
            if (!self) co_return;
            settleFrom(e, stamp);
            if (generation != m_detailGeneration) co_return;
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
            std::none_of(m_clients.begin(), m_clients.end(), [&](const PlazaClientSearchHit& h) { return h.id == m_clientID; })) {
            m_clientID.clear();
            emit formChanged();
        }
        emit clientsChanged();
    } catch (...) {
        if (self) fail(std::current_exception());
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::create() {
    if (!canCreate()) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    const PlazaDocumentHolds::SentDraft sent{m_template, m_newTitle, m_newSigner, m_newEmail, m_clientID};
    setBusy(true);
    try {
        const PlazaEnvelopeDetail e = co_await createEnvelope(m_api, sent.templateID, sent.title, sent.signer, sent.email,
                                                              sent.clientID);
        if (!self) co_return;
        // The form keeps only what was typed while the create ran.
        clearSent(sent.templateID, sent.title, sent.signer, sent.email, sent.clientID);
        emit created(e.id);
        const QString id = e.id;
        afterLoad([this, id] {
            setSelected(id);
            setBusy(false);
        });
    } catch (...) {
        if (!self) co_return;
        const std::exception_ptr error = std::current_exception();
        if (plazaMayHaveHappened(error)) {
            // The draft may exist: no other create of this template until a read started after
            // this failure shows whether it does. That read starts now.
            m_api.holds().hold(PlazaDocumentHolds::createKey(sent.templateID),
                               {PlazaDocumentHolds::createNotice(sent.title), {}, sent.encoded()});
            setBusy(false);
            load();
        } else {
            fail(error);
            setBusy(false);
        }
    }
}

void PlazaDocumentsDeskModel::clearSent(const QString& templateID, const QString& title, const QString& signer,
                                        const QString& email, const QString& clientID) {
    if (m_template == templateID) m_template.clear();
    if (m_newTitle == title) m_newTitle.clear();
    if (m_newSigner == signer) m_newSigner.clear();
    if (m_newEmail == email) m_newEmail.clear();
    if (m_clientID == clientID) {
        m_clientID.clear();
        m_clientQuery.clear();
        m_clients.clear();
        emit clientsChanged();
    }
    emit formChanged();
}

QCoro::Task<void> PlazaDocumentsDeskModel::save() {
    if (!m_envelope || !canSave()) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    const QString id = m_envelope->id;
    const PlazaDocumentHolds::SentSave sent{m_draftTitle, m_draftBody, m_draftSigner, m_draftEmail};
    setBusy(true);
    try {
        const PlazaEnvelopeDetail e = co_await updateEnvelope(m_api, id, sent.title, sent.body, sent.signer, sent.email);
        if (!self) co_return;
        // Only while the saved document is still the one shown; the form closes unless text was
        // typed while the save ran (that text stays, unsaved).
        if (m_selectedID == id) {
            applyEnvelope(e, false);
            if (sent == PlazaDocumentHolds::SentSave{m_draftTitle, m_draftBody, m_draftSigner, m_draftEmail}) m_editing = false;
        }
        afterLoad([this] { setBusy(false); });
    } catch (...) {
        if (!self) co_return;
        const std::exception_ptr error = std::current_exception();
        if (plazaMayHaveHappened(error)) {
            m_api.holds().hold(PlazaDocumentHolds::saveKey(id), {PlazaDocumentHolds::saveNotice(), {}, sent.encoded()});
            setBusy(false);
            checkHeld(id);
        } else {
            fail(error);
            setBusy(false);
        }
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::send(QString id) {
    if (!m_envelope || m_envelope->id != id || m_selectedID != id || !canSend()) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    setBusy(true);
    try {
        const PlazaEnvelopeDetail e = co_await sendEnvelope(m_api, id);
        if (!self) co_return;
        if (m_selectedID == id) applyEnvelope(e, false);
        afterLoad([this] { setBusy(false); });
    } catch (...) {
        if (!self) co_return;
        const std::exception_ptr error = std::current_exception();
        if (plazaMayHaveHappened(error)) {
            m_api.holds().hold(PlazaDocumentHolds::sendKey(id), {PlazaDocumentHolds::sendNotice(), {}, id.toUtf8()});
            setBusy(false);
            checkHeld(id);
        } else {
            fail(error);
            setBusy(false);
        }
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::sendWithGoogle(QString id) {
    if (!canSendWithGoogle(id)) co_return;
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
        const std::exception_ptr error = std::current_exception();
        // A Google Doc may have been made; only the user can see it (in Google Docs), so the hold
        // stands until the documents are read again.
        if (plazaMayHaveHappened(error))
            m_api.holds().hold(PlazaDocumentHolds::googleKey(id), {PlazaDocumentHolds::googleNotice(), {}, id.toUtf8()});
        else
            fail(error);
    }
    m_busy = false;
    m_googleBusy = false;
    emit detailChanged();
    emit formChanged();
}

QCoro::Task<void> PlazaDocumentsDeskModel::checkHeld(QString id) {
    if (!heldOn(PlazaDocumentHolds::saveKey(id)) && !heldOn(PlazaDocumentHolds::sendKey(id))) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    const quint64 stamp = m_api.holds().readStarted();
    try {
        const PlazaEnvelopeDetail e = co_await ::envelope(m_api, id);
        if (self) settleFrom(e, stamp);
    } catch (...) {
        // The hold stays; the next read tries again.
        if (self) fail(std::current_exception());
    }
}

void PlazaDocumentsDeskModel::settleFrom(const PlazaEnvelopeDetail& e, quint64 stamp) {
    PlazaWriteHolds& holds = m_api.holds();
    const bool shown = m_selectedID == e.id && m_envelope && m_envelope->id == e.id;
    const QString saveKey = PlazaDocumentHolds::saveKey(e.id);
    if (holds.canSettle(saveKey, stamp)) {
        const auto sent = PlazaDocumentHolds::SentSave::decode(holds.held(saveKey)->sent);
        holds.settle(saveKey, stamp);
        // It happened: the draft shows as saved; the form closes unless more was typed since.
        if (sent && sent->isIn(e) && shown) {
            applyEnvelope(e, false);
            if (*sent == PlazaDocumentHolds::SentSave{m_draftTitle, m_draftBody, m_draftSigner, m_draftEmail}) m_editing = false;
        }
    }
    const QString sendKey = PlazaDocumentHolds::sendKey(e.id);
    if (holds.canSettle(sendKey, stamp)) {
        holds.settle(sendKey, stamp);
        if (e.status != QLatin1String("Draft") && shown) applyEnvelope(e, false);
    }
    holds.settle(PlazaDocumentHolds::googleKey(e.id), stamp);
    emit detailChanged();
}

QList<PlazaDocumentsDeskModel::Made> PlazaDocumentsDeskModel::settleCreates(const QList<PlazaDocumentSummary>& items,
                                                                            quint64 stamp) {
    QList<Made> out;
    PlazaWriteHolds& holds = m_api.holds();
    for (const QString& key : holds.heldUnder(PlazaDocumentHolds::createPrefix)) {
        if (!holds.canSettle(key, stamp)) continue;
        const auto sent = PlazaDocumentHolds::SentDraft::decode(holds.held(key)->sent);
        const std::optional<PlazaDocumentSummary> made = sent ? PlazaDocumentHolds::madeBy(*sent, items) : std::nullopt;
        holds.settle(key, stamp);
        if (made) out << Made{made->id, *sent};
    }
    return out;
}

void PlazaDocumentsDeskModel::settleFromHub(const QList<Made>& made, quint64 stamp) {
    // A create the read shows done is done, as if its answer had come.
    for (const Made& m : made) {
        clearSent(m.sent.templateID, m.sent.title, m.sent.signer, m.sent.email, m.sent.clientID);
        emit created(m.id);
        setSelected(m.id);
    }
    // A Google Doc cannot be seen from here: a read after its failure is what the notice asked
    // for. A held save or send is told by the document's own record.
    PlazaWriteHolds& holds = m_api.holds();
    for (const QString& key : holds.heldUnder(QStringLiteral("documents.google/"))) holds.settle(key, stamp);
    if (m_selectedID) checkHeld(*m_selectedID);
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
