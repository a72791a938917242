#include "documents/documents_home_model.h"

#include "api/documents.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "documents/documents_holds.h"
#include "screenkit/settle.h"
#include "platform/desktop_seams.h"
#include "screenkit/access.h"

PlazaDocumentsHomeModel::PlazaDocumentsHomeModel(PlazaAPI& api, std::optional<PlazaDocumentKind> kind,
                                                 std::function<void()> signedOut, const PlazaClock* clock,
                                                 QObject* parent)
    : QObject(parent), m_api(api), m_kind(kind), m_signedOut(std::move(signedOut)), m_clock(clock), m_load(m_signedOut) {
    m_load.setReloader([this] {
        // A read that starts now can tell whether a create whose answer was lost happened.
        const quint64 stamp = m_api.holds().readStarted();
        m_load.run(documentsHub(m_api, m_load.cancellation()), [this, stamp](PlazaDocumentsHub hub) {
            // The board first, so what the read tells names the drafts as it now lists them; the
            // board keeps no signers' e-mails, the read is of the hub's own documents.
            const QList<PlazaDocumentSummary> items = hub.items;
            showHub(std::move(hub));
            PlazaDocumentHolds::readHub(m_api.holds(), stamp, items);
        });
    });
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("documents.create/"))) emit formChanged();
    });
    // Whichever screen's read told (this board's, or a desk's): the home says it.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, &PlazaDocumentsHomeModel::applyReading);
    connect(&m_load, &PlazaLoad::stateChanged, this, [this] {
        if (m_load.state() == PlazaLoad::State::failed) m_error = m_load.errorText();
        emit changed();
        if (!m_load.isLoading()) {
            const QList<std::function<void()>> pending = std::exchange(m_afterLoad, {});
            for (const auto& f : pending) f();
        }
    });
    regroup();
}

// ---- the board

void PlazaDocumentsHomeModel::regroup(const QList<PlazaDocumentSummary>* summaries) {
    m_columns.clear();
    QList<PlazaDocumentSummary> made;
    if (!summaries) {
        made.reserve(m_items.size());
        for (const PlazaDocumentCard& card : m_items) made.push_back(card.summary());
        summaries = &made;
    }
    const QList<PlazaDocumentSummary>& items = *summaries;
    const auto board = PlazaMoneyHome::board(items, m_kind, m_search);
    // The columns keep positions in the hub, not copies. The grouping's cards share their texts
    // with the hub's, so a card is found again by the address of its id's text; only when two
    // documents share that address (empty ids) are they told apart by id and order.
    QHash<const QChar*, qsizetype> byAddress;
    byAddress.reserve(items.size());
    bool shared = false;
    for (qsizetype i = 0; i < items.size() && !shared; ++i) {
        byAddress.insert(items.at(i).id.constData(), i);
        shared = byAddress.size() != i + 1;
    }
    QHash<QString, QList<qsizetype>> byID;
    QHash<QString, qsizetype> used;
    if (shared)
        for (qsizetype i = 0; i < items.size(); ++i) byID[items.at(i).id].push_back(i);
    for (const auto& [stage, cards] : board) {
        Column column{stage, {}};
        column.rows.reserve(cards.size());
        for (const PlazaDocumentSummary& card : cards) {
            if (!shared) {
                const auto it = byAddress.constFind(card.id.constData());
                if (it != byAddress.constEnd()) column.rows.push_back(*it);
                continue;
            }
            const QList<qsizetype>& at = byID[card.id];
            qsizetype& n = used[card.id];
            if (n < at.size()) column.rows.push_back(at.at(n++));
        }
        m_columns.push_back(std::move(column));
    }
    emit columnsChanged();
}

QList<PlazaDocumentSummary> PlazaDocumentsHomeModel::cards(qsizetype column) const {
    QList<PlazaDocumentSummary> out;
    if (!m_hub || column < 0 || column >= m_columns.size()) return out;
    for (qsizetype i : m_columns.at(column).rows) out.push_back(m_items.at(i).summary());
    return out;
}

bool PlazaDocumentsHomeModel::boardIsEmpty() const {
    return std::all_of(m_columns.begin(), m_columns.end(), [](const Column& c) { return c.rows.isEmpty(); });
}

QString PlazaDocumentsHomeModel::today() const {
    return PlazaMoneyHome::todayString(m_clock);
}

PlazaDocumentsHomeModel::BoardState PlazaDocumentsHomeModel::boardState() const {
    if (m_hub) return BoardState::board;
    if (!m_load.isLoading() && !m_error.isEmpty()) return BoardState::failed;
    return BoardState::loading;
}

void PlazaDocumentsHomeModel::showHub(PlazaDocumentsHub hub) {
    // The board keeps only what it groups and shows.
    PlazaDocumentRules::shareRepeatedTexts(hub.items);
    m_items.clear();
    m_items.reserve(hub.items.size());
    for (const PlazaDocumentSummary& item : hub.items) m_items.push_back(PlazaDocumentCard::of(item));
    regroup(&hub.items);
    hub.items.clear();
    hub.items.squeeze();
    m_hub = std::move(hub);
    emit changed();
}

void PlazaDocumentsHomeModel::setSearch(const QString& text) {
    if (text == m_search) return;
    m_search = text;
    regroup();
}

// ---- loading

void PlazaDocumentsHomeModel::load() {
    setError({});
    m_load.reload();
}

void PlazaDocumentsHomeModel::setError(const QString& text) {
    if (m_error == text) return;
    m_error = text;
    emit changed();
}

void PlazaDocumentsHomeModel::fail(const std::exception_ptr& error) {
    if (isCancellation(error)) return;
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    m_formError = PlazaLoad::describe(error);
    emit formChanged();
}

// ---- new documents

std::optional<PlazaDocumentTemplate> PlazaDocumentsHomeModel::templateFor(PlazaDocumentKind kind) const {
    if (!m_hub) return std::nullopt;
    return PlazaMoneyHome::templateFor(kind, m_hub->templates);
}

std::optional<QString> PlazaDocumentsHomeModel::unavailable(PlazaDocumentKind kind) const {
    if (kind == PlazaDocumentKind::worksheet || kind == PlazaDocumentKind::invoice) return std::nullopt;
    if (!m_hub) return QStringLiteral("Loading templates…");
    if (!templateFor(kind)) return QStringLiteral("Template not set up yet");
    return std::nullopt;
}

QList<PlazaDocumentKind> PlazaDocumentsHomeModel::menuKinds() const {
    const PlazaAccess access = PlazaAccess::fromSession(m_api.session());
    return PlazaMoneyHome::documentKinds(access.owner && access.has("Books"));
}

void PlazaDocumentsHomeModel::startNew(PlazaDocumentKind kind) {
    if (!m_notice.isEmpty()) {
        m_notice.clear();
        emit changed();
    }
    switch (kind) {
    case PlazaDocumentKind::worksheet: emit worksheetRequested(); return;
    case PlazaDocumentKind::invoice: emit invoiceRequested(); return;
    case PlazaDocumentKind::workOrderChange:
    case PlazaDocumentKind::cancellation: break;
    }
    const std::optional<PlazaDocumentTemplate> templ = templateFor(kind);
    if (!templ) return;
    m_title = PlazaDocumentRules::kindTexts(kind).label;
    m_signer.clear();
    m_email.clear();
    m_clientQuery.clear();
    m_clientID.clear();
    m_formError.clear();
    m_clients.clear();
    m_draft = Draft{kind, *templ};
    ++m_draftSheet;
    emit formChanged();
    emit clientsChanged();
    emit draftOpened();
}

void PlazaDocumentsHomeModel::closeDraft() {
    if (!m_draft) return;
    m_draft.reset();
    ++m_draftSheet;
    emit draftClosed();
}

// ---- the draft sheet

static QString trimmedSpacesTabs(const QString& text) {
    qsizetype a = 0, b = text.size();
    while (a < b && (text[a] == QLatin1Char(' ') || text[a] == QLatin1Char('\t'))) ++a;
    while (b > a && (text[b - 1] == QLatin1Char(' ') || text[b - 1] == QLatin1Char('\t'))) --b;
    return text.mid(a, b - a);
}

QString PlazaDocumentsHomeModel::heldNotice() const {
    if (!m_draft) return {};
    const auto hold = m_api.holds().held(PlazaDocumentHolds::createKey(m_draft->templ.id));
    return hold ? hold->notice : QString();
}

bool PlazaDocumentsHomeModel::canCreate() const {
    return !m_busy && m_draft && m_api.holds().canSend(PlazaDocumentHolds::createKey(m_draft->templ.id)) &&
           !trimmedSpacesTabs(m_signer).isEmpty() &&
           !trimmedSpacesTabs(m_email).isEmpty();
}

QCoro::Task<void> PlazaDocumentsHomeModel::searchClients() {
    QPointer<PlazaDocumentsHomeModel> self(this);
    const quint64 generation = ++m_searchGeneration;
    try {
        QList<PlazaClientSearchHit> hits = co_await clientSearch(m_api, m_clientQuery);
        if (!self || generation != m_searchGeneration) co_return;
        m_clients = std::move(hits);
        // A client the new hits leave out is no longer shown, so it is no longer sent.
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

QCoro::Task<void> PlazaDocumentsHomeModel::create() {
    if (!m_draft || !canCreate()) co_return;
    QPointer<PlazaDocumentsHomeModel> self(this);
    const QString templateID = m_draft->templ.id;
    const QString title = m_title, signer = m_signer, email = m_email, clientID = m_clientID;
    const quint64 sheet = m_draftSheet;
    // A new draft of this template for this signer, among the hub's documents as the press saw them.
    m_busy = true;
    PlazaWriteFlight flight(m_api.holds(),
                            PlazaDocumentHolds::create(templateID, title, signer, email, clientID, plazaIdsOf(m_items)));
    if (!flight) {
        m_busy = false;
        m_formError = flight.refusal();
        emit formChanged();
        co_return;
    }
    m_formError.clear();
    emit formChanged();
    const auto [made, error] = co_await plazaSettle(createEnvelope(m_api, templateID, title, signer, email, clientID));
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        created(made->id, made->title, sheet);
        co_return;
    }
    m_busy = false;
    switch (landing) {
    case PlazaWriteFlight::Landing::unclear:
        // The sheet keeps what was typed and says what to check; the read that tells starts now.
        emit formChanged();
        load();
        break;
    case PlazaWriteFlight::Landing::refused:
    case PlazaWriteFlight::Landing::signedOut:
    case PlazaWriteFlight::Landing::cancelled:
        fail(error);
        emit formChanged();
        break;
    case PlazaWriteFlight::Landing::done: break;
    }
}

void PlazaDocumentsHomeModel::created(const QString& id, const QString& title, quint64 sheet) {
    if (m_draft && m_draftSheet == sheet) closeDraft();
    m_notice = QStringLiteral("Draft “") + title + QStringLiteral("” created. Review it, then send it with Google eSignature.");
    emit changed();
    m_afterLoad.push_back([this, id, title] {
        // A draft sheet opened since is being typed in: it stays, and the draft is offered.
        if (m_draft) offer(id, QStringLiteral("Draft “") + title + QStringLiteral("” created."));
        else openDesk(id);
        m_busy = false;
        emit formChanged();
    });
    load();
}

void PlazaDocumentsHomeModel::offer(const QString& id, const QString& text) {
    m_found = Found{id, text};
    emit changed();
    emit formChanged();
}

QString PlazaDocumentsHomeModel::noticeLine() const {
    if (!m_notice.isEmpty()) return m_notice;
    return m_found ? m_found->text : QString();
}

void PlazaDocumentsHomeModel::openFound() {
    if (!m_found) return;
    const QString id = m_found->id;
    m_found.reset();
    closeDraft();
    emit changed();
    emit formChanged();
    openDesk(id);
}

void PlazaDocumentsHomeModel::applyReading(const PlazaWriteReading& reading) {
    if (reading.key.startsWith(QLatin1String("documents.send/"))) {
        // A signing link a read told about: the board says so.
        m_notice = reading.text;
        emit changed();
        return;
    }
    if (!reading.key.startsWith(QLatin1String("documents.create/"))) return;
    const PlazaDocumentHolds::Sent sent = PlazaDocumentHolds::sentBy(reading.write);
    // A sheet open for the template, and not busy with another create.
    const bool open = m_draft && m_draft->templ.id == sent.templateID && !m_busy;
    if (!reading.happened) {
        // What was typed stays; the sheet says the create may be made again.
        if (open) {
            m_formError = reading.text;
            emit formChanged();
        }
        return;
    }
    // It did happen: the create is done. Nothing the user is on closes for it: the sheet lets go
    // only of the fields that still hold what was sent (so it is not sent twice), says what was
    // found, and the draft is offered. The notice names the draft as the service keeps it.
    QString title = sent.title;
    for (const PlazaDocumentCard& card : std::as_const(m_items))
        if (card.id == reading.id) title = card.title;
    if (open) {
        if (m_signer == sent.signer) m_signer.clear();
        if (m_email == sent.email) m_email.clear();
        if (m_clientID == sent.clientID) {
            m_clientID.clear();
            m_clientQuery.clear();
            m_clients.clear();
            emit clientsChanged();
        }
        m_formError = reading.text;
    }
    m_notice = QStringLiteral("Draft “") + title + QStringLiteral("” created; only Plaza's answer was lost.");
    offer(reading.id, m_notice);
}

// ---- the other sheets

void PlazaDocumentsHomeModel::openDesk(const QString& id) {
    if (m_found && m_found->id == id) {
        m_found.reset();
        emit changed();
        emit formChanged();
    }
    m_deskSelection = id;
    emit deskRequested(id);
}

void PlazaDocumentsHomeModel::deskClosed() {
    m_deskSelection.reset();
    load();
}

void PlazaDocumentsHomeModel::worksheetCreated(const QString& id) {
    m_notice = QStringLiteral("Worksheet created. Review it, then send it with Google eSignature.");
    emit changed();
    load();
    openDesk(id);
}

void PlazaDocumentsHomeModel::invoiceCreated() {
    m_notice = QStringLiteral("Invoice created. It's also in Bookkeeping › Invoices.");
    emit changed();
    load();
}
