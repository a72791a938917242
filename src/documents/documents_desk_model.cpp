#include "documents/documents_desk_model.h"

#include "api/documents.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "documents/documents_holds.h"
#include "documents/documents_rules.h"
#include "platform/desktop_seams.h"
#include "platform/url_opener.h"
#include "screenkit/settle.h"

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
            // Before the desk keeps the hub: it drops the signers' e-mails a create is told by.
            // What the read tells comes back through the holds' settled signal (told()).
            PlazaDocumentHolds::readHub(m_api.holds(), stamp, hub.items);
            applyHub(std::move(hub));
            // A held save (or a signing link the hub does not list) is told by its own record.
            readHeldEnvelopes();
        });
    });
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("documents."))) {
            emit detailChanged();
            emit formChanged();
        }
    });
    // Whichever screen's read told (this desk's, another desk's or the home's): the desk says it.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, &PlazaDocumentsDeskModel::told);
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
    // A template of the hub shown: the hub's documents are what a later read tells the new draft
    // from (without them an older draft like it would read as the one made).
    return !m_busy && chosenTemplate() && !m_newSigner.isEmpty() && !m_newEmail.isEmpty() &&
           m_api.holds().canSend(PlazaDocumentHolds::createKey(m_template));
}

bool PlazaDocumentsDeskModel::canSave() const {
    const PlazaWriteHolds& holds = m_api.holds();
    return !m_busy && m_editing && !m_draftTitle.isEmpty() && !m_draftBody.isEmpty() && m_envelope &&
           holds.canSend(PlazaDocumentHolds::saveKey(m_envelope->id)) && !holds.isHeld(PlazaDocumentHolds::sendKey(m_envelope->id)) &&
           !holds.inFlight(PlazaDocumentHolds::sendKey(m_envelope->id));
}

bool PlazaDocumentsDeskModel::canSend() const {
    const PlazaWriteHolds& holds = m_api.holds();
    return !m_busy && m_envelope && m_envelope->status == QLatin1String("Draft") &&
           holds.canSend(PlazaDocumentHolds::sendKey(m_envelope->id)) && holds.canSend(PlazaDocumentHolds::saveKey(m_envelope->id));
}

bool PlazaDocumentsDeskModel::canSendWithGoogle(const QString& id) const {
    return !m_busy && m_api.holds().canSend(PlazaDocumentHolds::googleKey(id));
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

bool PlazaDocumentsDeskModel::canLiftHeld(const QString& id) const {
    return m_api.holds().isHeld(PlazaDocumentHolds::googleKey(id)) && !m_api.holds().isHeld(PlazaDocumentHolds::saveKey(id)) &&
           !m_api.holds().isHeld(PlazaDocumentHolds::sendKey(id));
}

void PlazaDocumentsDeskModel::liftHeld(const QString& id) {
    // Only the hold no read can tell about: the others wait for the read that tells.
    if (canLiftHeld(id)) m_api.holds().lift(PlazaDocumentHolds::googleKey(id));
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
    // A found draft the user opened (or picked from the list) is no longer offered.
    if (m_found && id == m_found->id) m_found.reset();
    emit listChanged();
    loadDetail(id);
}

// ---- loading

void PlazaDocumentsDeskModel::load() {
    setError({});
    m_notice.clear();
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
            PlazaWriteHolds& holds = m_api.holds();
            const QPointer<PlazaWriteHolds> heldOn(&holds);
            const quint64 stamp = holds.readStarted();
            PlazaEnvelopeDetail e = co_await ::envelope(m_api, *id);
            // What it tells of this document's held writes, whatever became of the desk.
            const QList<PlazaWriteReading> readings =
                heldOn ? PlazaDocumentHolds::readEnvelope(*heldOn, stamp, e) : QList<PlazaWriteReading>();
            if (!self) co_return;
            applyReadings(readings, e);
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
    const QString templateID = m_template, title = m_newTitle, signer = m_newSigner, email = m_newEmail,
                  clientID = m_clientID;
    // What the desk shows at the press: the new draft opens in its place only while it still does.
    const std::optional<QString> shownAtPress = m_selectedID;
    // A new draft of this template for this signer, among the hub's documents as the press saw them.
    m_createNotice.clear();
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(),
                            PlazaDocumentHolds::create(templateID, title, signer, email, clientID, plazaIdsOf(m_hub->items)));
    if (!flight) {
        setBusy(false);
        setError(flight.refusal());
        co_return;
    }
    const auto [made, error] = co_await plazaSettle(createEnvelope(m_api, templateID, title, signer, email, clientID));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    switch (landing) {
    case PlazaWriteFlight::Landing::done: {
        // The form keeps only what was typed while the create ran.
        clearSent(templateID, title, signer, email, clientID);
        emit created(made->id);
        const QString id = made->id;
        const QString madeTitle = made->title;
        afterLoad([this, id, madeTitle, shownAtPress] {
            openOrOffer(id, QStringLiteral("The draft “") + madeTitle + QStringLiteral("” was created."), shownAtPress);
            setBusy(false);
        });
        break;
    }
    case PlazaWriteFlight::Landing::unclear:
        // What was typed stays and the form says what to check; the read that tells starts now.
        setBusy(false);
        load();
        break;
    case PlazaWriteFlight::Landing::refused:
    case PlazaWriteFlight::Landing::signedOut:
    case PlazaWriteFlight::Landing::cancelled:
        fail(error);
        setBusy(false);
        break;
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
    const QString title = m_draftTitle, body = m_draftBody, signer = m_draftSigner, email = m_draftEmail;
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(), PlazaDocumentHolds::save(id, title, body, signer, email));
    if (!flight) {
        setBusy(false);
        setError(flight.refusal());
        co_return;
    }
    const auto [saved, error] = co_await plazaSettle(updateEnvelope(m_api, id, title, body, signer, email));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        // The Google Doc made of the document's earlier text is no longer the document.
        m_api.holds().forgetDone(PlazaDocumentHolds::googleKey(id));
        // Only while the saved document is still the one shown; the form closes unless text was
        // typed while the save ran (that text stays, unsaved).
        if (m_selectedID == id) {
            applyEnvelope(*saved, false);
            if (title == m_draftTitle && body == m_draftBody && signer == m_draftSigner && email == m_draftEmail)
                m_editing = false;
        }
        afterLoad([this] { setBusy(false); });
        break;
    case PlazaWriteFlight::Landing::unclear:
        // The form keeps what was typed; the draft read by id tells whether the save went through.
        setBusy(false);
        readHeldEnvelopes();
        break;
    case PlazaWriteFlight::Landing::refused:
    case PlazaWriteFlight::Landing::signedOut:
    case PlazaWriteFlight::Landing::cancelled:
        fail(error);
        setBusy(false);
        break;
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::send(QString id) {
    if (!m_envelope || m_envelope->id != id || m_selectedID != id || !canSend()) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    // Busy before the flight takes off: the control pressed keeps the keyboard for its return.
    setBusy(true);
    PlazaWriteFlight flight(m_api.holds(), PlazaDocumentHolds::send(id));
    if (!flight) {
        setBusy(false);
        setError(flight.refusal());
        co_return;
    }
    const auto [sent, error] = co_await plazaSettle(sendEnvelope(m_api, id));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        if (m_selectedID == id) applyEnvelope(*sent, false);
        afterLoad([this] { setBusy(false); });
        break;
    case PlazaWriteFlight::Landing::unclear:
        // The document read by id tells whether it is still a draft.
        setBusy(false);
        readHeldEnvelopes();
        break;
    case PlazaWriteFlight::Landing::refused:
    case PlazaWriteFlight::Landing::signedOut:
    case PlazaWriteFlight::Landing::cancelled:
        fail(error);
        setBusy(false);
        break;
    }
}

QCoro::Task<void> PlazaDocumentsDeskModel::sendWithGoogle(QString id) {
    if (!canSendWithGoogle(id)) co_return;
    QPointer<PlazaDocumentsDeskModel> self(this);
    m_busy = true;
    m_googleBusy = true;
    PlazaWriteFlight flight(m_api.holds(), PlazaDocumentHolds::google(id));
    if (!flight) {
        m_busy = false;
        m_googleBusy = false;
        setError(flight.refusal());
        co_return;
    }
    m_googleNotice.reset();
    emit detailChanged();
    emit formChanged();
    const auto [result, error] = co_await plazaSettle(googleSignatureDoc(m_api, id));
    // A Google Doc may have been made; only the user can see it (in Google Docs), so an unclear
    // answer holds until they say they have looked.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        if (const auto* ready = result->asReady()) {
            if (!ready->signerEmail.isEmpty()) m_clipboard->setText(ready->signerEmail);
            m_urlOpener->open(ready->url);
            m_googleNoticeTone = PlazaTone::success;
        } else if (const auto* needs = result->asNeedsGoogle()) {
            // Nothing was made: Google is connected first, and the document may go again then.
            m_api.holds().forgetDone(PlazaDocumentHolds::googleKey(id));
            m_urlOpener->open(needs->connectURL);
            m_googleNoticeTone = PlazaTone::info;
        }
        // The notice belongs to the document it was made for.
        if (m_selectedID == id) m_googleNotice = PlazaDocumentRules::googleSignatureBanner(*result);
    } else if (landing != PlazaWriteFlight::Landing::unclear) {
        fail(error);
    }
    m_busy = false;
    m_googleBusy = false;
    emit detailChanged();
    emit formChanged();
}

QCoro::Task<void> PlazaDocumentsDeskModel::readHeldEnvelopes() {
    QPointer<PlazaDocumentsDeskModel> self(this);
    PlazaAPI& api = m_api;
    const QPointer<PlazaWriteHolds> holds(&api.holds());
    const QStringList ids = PlazaDocumentHolds::heldEnvelopes(*holds);
    if (ids.isEmpty()) co_return;
    ++m_heldReads;
    emit detailChanged();
    for (const QString& id : ids) {
        const quint64 stamp = holds->readStarted();
        const auto [e, error] = co_await plazaSettle(::envelope(api, id));
        // What it tells belongs to the document, whatever became of the desk.
        const QList<PlazaWriteReading> readings =
            e && holds ? PlazaDocumentHolds::readEnvelope(*holds, stamp, *e) : QList<PlazaWriteReading>();
        if (!self) co_return;
        // A read that failed leaves the hold; the next read tries again.
        if (error) fail(error);
        else applyReadings(readings, e);
        if (!holds) break;
    }
    --m_heldReads;
    emit detailChanged();
}

void PlazaDocumentsDeskModel::told(const PlazaWriteReading& r) {
    if (!r.key.startsWith(QLatin1String("documents."))) return;
    m_notice = r.text;
    const bool create = r.key.startsWith(QLatin1String("documents.create/"));
    if (create) m_createNotice = r.text;
    if (r.happened) {
        // A save that went through: a Google Doc made of the earlier text is no longer the document.
        if (r.key.startsWith(QLatin1String("documents.save/")))
            m_api.holds().forgetDone(PlazaDocumentHolds::googleKey(r.write.record));
        if (create) {
            // Done, as if its answer had come: the form lets go of what it sent. The draft is
            // offered, not opened: the user may be editing another one, or typing a new one.
            const PlazaDocumentHolds::Sent sent = PlazaDocumentHolds::sentBy(r.write);
            clearSent(sent.templateID, sent.title, sent.signer, sent.email, sent.clientID);
            if (m_selectedID != r.id) m_found = Found{r.id, r.text};
        }
    }
    emit detailChanged();
    emit formChanged();
}

void PlazaDocumentsDeskModel::applyReadings(const QList<PlazaWriteReading>& readings,
                                            const std::optional<PlazaEnvelopeDetail>& envelope) {
    if (readings.isEmpty() || !envelope) return;
    for (const PlazaWriteReading& r : readings) {
        const QString& id = r.write.record;
        if (!r.happened || envelope->id != id || m_selectedID != id) continue;
        // A save or a signing link that went through shows on the document read; the edit form
        // closes only while it holds just what was saved.
        applyEnvelope(*envelope, false);
        const QJsonObject& t = r.write.detail;
        if (r.key.startsWith(QLatin1String("documents.save/")) && t.value(QStringLiteral("title")).toString() == m_draftTitle &&
            t.value(QStringLiteral("body")).toString() == m_draftBody &&
            t.value(QStringLiteral("signer_name")).toString() == m_draftSigner &&
            t.value(QStringLiteral("signer_email")).toString() == m_draftEmail)
            m_editing = false;
    }
    emit detailChanged();
    emit formChanged();
}

QString PlazaDocumentsDeskModel::noticeLine() const {
    if (!m_notice.isEmpty()) return m_notice;
    return m_found ? m_found->text : QString();
}

void PlazaDocumentsDeskModel::openFound() {
    if (!m_found) return;
    const QString id = m_found->id;
    m_found.reset();
    m_notice.clear();
    m_createNotice.clear();
    setSelected(id);
    // Found by another screen's read: the hub shown may not list it yet; a read that does loads it.
    if (!selectedSummary()) load();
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
    const std::optional<QString> shown = m_selectedID;
    afterLoad([this, id, shown] { openOrOffer(id, QStringLiteral("The proposal was created."), shown); });
}

void PlazaDocumentsDeskModel::openOrOffer(const QString& id, const QString& text, const std::optional<QString>& shownBefore) {
    // The edit form of a draft, or a document chosen since, stays: the desk offers the new one
    // instead of opening it over what the user is on.
    if (m_editing || m_selectedID != shownBefore) {
        m_found = Found{id, text};
        emit detailChanged();
        return;
    }
    setSelected(id);
}
