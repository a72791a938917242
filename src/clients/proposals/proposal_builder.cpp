/*
 * Holds the state of the proposal builder and turns it into a create request. appear() loads the
 * catalog, the user's choices fill the fields and the selected set, and canBuild() decides whether
 * create() may go ahead. create() reads the ids already in the documents hub, opens a write flight
 * keyed by client, sends the body and lands the flight with the outcome. If that is unclear,
 * check() reads the hub again and applyReadings() turns the result into a created proposal or an
 * error text. The model may be destroyed during a request, so the coroutines test a QPointer
 * before using its members again.
 */
#include "clients/proposals/proposal_builder.h"

#include "api/client_records.h"
#include "api/documents.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/proposals.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "clients/client_record_model.h"
#include "clients/client_rules.h"

#include <QJsonArray>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

PlazaProposalBuilderModel::PlazaProposalBuilderModel(PlazaAPI& api, std::optional<PlazaProposalPrefill> prefill,
                                                     Callbacks callbacks, QObject* parent)
    : QObject(parent), m_api(api), m_prefill(std::move(prefill)), m_callbacks(std::move(callbacks)) {
    if (m_prefill) {
        clientID = m_prefill->clientID;
        recipientName = m_prefill->signer;
        recipientCompany = m_prefill->company;
        recipientEmail = m_prefill->email;
        // A prefilled phone without a leading + is dropped, and the field starts empty.
        recipientPhone = m_prefill->phone.startsWith(QLatin1Char('+')) ? m_prefill->phone : QString();
        m_website = m_prefill->website;
    }
    // A hold for the chosen client set or lifted elsewhere (another builder, the record's read).
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        // The key is compared when the signal arrives, so it follows the client chosen at that
        // time; holds of other clients cause no update.
        if (!clientID.isEmpty() && key == holdKey(clientID)) emit changed();
    });
}

// Accepts the whole text as a plain number or nothing: "1500", ".5" and "1e3" pass, while "1,500",
// "$20", "inf" and an empty text give nullopt. "1e999" fits the pattern but overflows, so it is
// refused as well. Negative numbers pass here; limits are the caller's matter.
std::optional<double> PlazaProposalBuilderModel::parseAmount(const QString& text) {
    static const QRegularExpression number(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?")));
    if (!number.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

void PlazaProposalBuilderModel::setWebsite(const QString& website) {
    // An unchanged address returns early, so a finished site check is not thrown away.
    if (m_website == website) return;
    m_website = website;
    m_siteCheck.reset();
    ++m_siteGeneration;  // a check still running answers for the old address
    emit changed();
}

// The company is filled from the search hits only while it is empty, so a typed or prefilled name
// is kept.
void PlazaProposalBuilderModel::chooseClient(const QString& id) {
    clientID = id;
    if (recipientCompany.isEmpty())
        for (const auto& hit : m_clients)
            if (hit.id == id) recipientCompany = hit.name;
    emit changed();
    // A create for this client may have happened (a builder closed before its answer came, or
    // the answer was lost): the documents tell, and Create waits for them.
    if (uncertain()) PlazaClientRecordModel::start(check());
}

// Adds up the selected services, with "ppc" counted as a percentage of the ad budget: a budget of
// 2000 at 15 percent adds 300, and with another service at 500 the total is 800. Until the catalog
// has loaded the total is 0, which also keeps canBuild() false.
double PlazaProposalBuilderModel::monthly() const {
    if (!m_catalog) return 0;
    double total = 0;
    for (const auto& s : m_catalog->services) {
        if (!m_selected.contains(s.id)) continue;
        // A service counts only while the one it requires is selected too.
        if (s.requires_ && !m_selected.contains(*s.requires_)) continue;
        if (s.id == u"ppc")
            total += parseAmount(adBudget).value_or(0) * s.budgetPercent() / 100.0;
        else
            total += s.price ? s.price->toDouble() : 0.0;
    }
    return total;
}

// Percent-encoding turns a slash in the id into %2F, so an id cannot add a segment to the key. The
// constructor, uncertain() and applyReadings() compare against this same form.
QString PlazaProposalBuilderModel::holdKey(const QString& clientID) {
    return QStringLiteral("proposals.build/") + QString::fromLatin1(QUrl::toPercentEncoding(clientID));
}

QString PlazaProposalBuilderModel::hubList() { return QStringLiteral("documents.hub"); }

// Describes the create so that a later read of the hub can settle it: the fields a matching
// document has, the ids listed before, and the texts for each outcome. Without the earlier ids a
// matching worksheet could be an old one, so the write is marked as shown by nothing.
PlazaWrite PlazaProposalBuilderModel::buildWrite(const QString& clientID, const QString& signerEmail,
                                                 std::optional<QStringList> before) {
    // The built worksheet is a draft document of the client's: the documents hub lists it.
    PlazaWrite w;
    w.key = holdKey(clientID);
    w.list = hubList();
    w.match = QJsonObject{{QStringLiteral("template"), QStringLiteral("worksheet-builder")},
                          {QStringLiteral("client_id"), clientID},
                          {QStringLiteral("signer_email"), signerEmail}};
    if (before) w.before = *before;
    else w.shows = PlazaWrite::Shows::nothing;
    w.notice = heldNotice();
    w.happened = QStringLiteral("The proposal was created.");
    w.missed = QStringLiteral("The proposal was not created. You can create it again.");
    return w;
}

QString PlazaProposalBuilderModel::heldNotice() {
    return QStringLiteral("The create result is unclear. Check Documents and the CRM record before another attempt so a "
                          "duplicate proposal is not made.");
}

// With no client chosen there is no key to ask about, so the answer is false.
bool PlazaProposalBuilderModel::uncertain() const { return !clientID.isEmpty() && m_api.holds().isHeld(holdKey(clientID)); }

// The complete precondition of create(), which tests it again itself. Being busy, already created
// or held for this client each block the build, whatever the input.
bool PlazaProposalBuilderModel::canBuild() const {
    if (m_busy || m_created || uncertain() || clientID.isEmpty()) return false;
    if (PlazaCRMEdit::trimSpacesAndLineBreaks(recipientEmail).isEmpty()) return false;
    // Written as a negated comparison so that NaN is refused along with zero. A selection made up
    // only of services priced at zero therefore cannot be built.
    if (m_selected.isEmpty() || !(monthly() > 0) || startDate.isEmpty()) return false;
    if (m_selected.contains(QStringLiteral("ppc"))) {
        const auto budget = parseAmount(adBudget);
        // The ad budget matters only with "ppc" selected: "99.99" or an empty text blocks the
        // build, "100" allows it.
        if (!budget || *budget < 100) return false;
    }
    return true;
}

// Keeps a service and its direct requirement together. If B requires A, switching B on selects
// both, switching A off removes both, and switching B off leaves A selected.
void PlazaProposalBuilderModel::toggle(const PlazaProposalService& service, bool on) {
    if (on) {
        m_selected.insert(service.id);
        if (service.requires_) m_selected.insert(*service.requires_);
    } else {
        m_selected.remove(service.id);
        if (m_catalog)
            for (const auto& s : m_catalog->services)
                if (s.requires_ && *s.requires_ == service.id) m_selected.remove(s.id);
    }
    emit changed();
}

// Falls back from the search hits to the prefilled company, and without a prefill to the bare id.
QString PlazaProposalBuilderModel::chosenClientName() const {
    for (const auto& hit : m_clients)
        if (hit.id == clientID) return hit.name;
    return m_prefill ? m_prefill->company : clientID;
}

QString PlazaProposalBuilderModel::priceText(const PlazaProposalService& s) {
    if (s.id == u"ppc") {
        const double p = s.budgetPercent();
        // Converting a double outside the range of qint64 is undefined, and 9.2e18 lies just below
        // that limit; NaN fails the comparison too and gives the dash. The fraction is cut, not
        // rounded: 12.9 shows as 12%.
        const QString whole = std::fabs(p) < 9.2e18 ? QString::number(qint64(std::trunc(p))) : QStringLiteral("—");
        return whole + QStringLiteral("% of ad spend");
    }
    if (s.price && *s.price == PlazaDecimal()) return QStringLiteral("Included");
    const double price = s.price ? s.price->toDouble() : 0.0;
    return PlazaClientRecord::dollars(price) + QStringLiteral("/month");
}

QJsonObject PlazaProposalBuilderModel::body() const {
    QStringList services(m_selected.begin(), m_selected.end());
    // The set has no dependable order; sorting makes equal selections give equal bodies.
    std::sort(services.begin(), services.end());
    QJsonObject body{
        {QStringLiteral("client_id"), clientID},
        {QStringLiteral("recipient"), QJsonObject{{QStringLiteral("name"), recipientName},
                                                  {QStringLiteral("company"), recipientCompany},
                                                  {QStringLiteral("email"), recipientEmail},
                                                  {QStringLiteral("phone"), recipientPhone}}},
        {QStringLiteral("website"), m_website},
        {QStringLiteral("scan_text"), scanText},
        {QStringLiteral("services"), QJsonArray::fromStringList(services)},
        {QStringLiteral("ppc_budget"), parseAmount(adBudget).value_or(0)},
        {QStringLiteral("start_date"), startDate},
    };
    // Present only when a check has finished for the current address, since setWebsite() drops the
    // result on a change.
    if (m_siteCheck)
        body.insert(QStringLiteral("site_check"),
                    QJsonObject{{QStringLiteral("issues"), QJsonArray::fromStringList(m_siteCheck->issues)}});
    return body;
}

// A lost session goes to the callback and a cancelled request leaves no message; other errors
// become the error text. It does not emit changed, which is left to the caller.
void PlazaProposalBuilderModel::fail(const std::exception_ptr& error, bool createFailure) {
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_callbacks.signedOut) m_callbacks.signedOut();
        return;
    }
    if (isCancellation(error)) return;
    Q_UNUSED(createFailure);
    m_error = PlazaClientRecord::describe(error);
}

QCoro::Task<void> PlazaProposalBuilderModel::appear() {
    QPointer<PlazaProposalBuilderModel> self(this);
    co_await loadCatalog();
    if (self && self->uncertain()) co_await self->check();
}

void PlazaProposalBuilderModel::applyReadings(const QList<PlazaWriteReading>& readings) {
    for (const PlazaWriteReading& r : readings) {
        // The hub read can settle holds of several clients, and the chosen client may have changed
        // meanwhile; readings for others are passed over.
        if (r.key != holdKey(clientID)) continue;
        m_error = r.happened ? QString() : r.text;
        emit changed();
        if (r.happened) {
            // Made after all: as after a create that answered.
            m_created = true;
            // Copied to a local and followed by a return, so nothing of the model is used after a
            // callback that may close the builder.
            const auto onCreated = m_callbacks.onCreated;
            if (onCreated) onCreated(r.id);
            return;
        }
    }
}

QCoro::Task<void> PlazaProposalBuilderModel::check() {
    QPointer<PlazaProposalBuilderModel> self(this);
    // A reference of its own, because the holds are still needed after the await, when the model
    // may be gone.
    PlazaAPI& api = m_api;
    // Taken before the request goes out, so it marks when the read began and not when its answer
    // came.
    const quint64 stamp = api.holds().readStarted();
    std::optional<PlazaDocumentsHub> hub;
    std::exception_ptr error;
    // A count and not a flag, since checks can overlap: the first to finish must not end the
    // reading state of the second.
    ++m_reading;
    emit changed();
    try {
        hub = co_await documentsHub(api);
    } catch (...) {
        error = std::current_exception();
    }
    QList<PlazaWriteReading> readings;
    // Done before the test of self, so the answer reaches the holds even if the builder was closed
    // meanwhile.
    if (hub) readings = plazaReadList(api.holds(), hubList(), stamp, hub->items);
    if (!self) co_return;
    --m_reading;
    emit changed();
    if (error && PlazaAPIError::isSignedOut(error)) {
        if (m_callbacks.signedOut) m_callbacks.signedOut();
        co_return;
    }
    // If the read failed there are no readings, and the error text stays as it was.
    applyReadings(readings);
}

QCoro::Task<void> PlazaProposalBuilderModel::loadCatalog() {
    QPointer<PlazaProposalBuilderModel> self(this);
    m_catalogError.clear();
    emit changed();
    std::exception_ptr error;
    std::optional<PlazaProposalCatalog> reply;
    try {
        reply = co_await proposalCatalog(m_api);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (reply) {
        m_catalog = std::move(*reply);
        // Only an empty start date is filled, so loading the catalog again keeps the date already
        // chosen.
        if (startDate.isEmpty()) startDate = m_catalog->today;
    } else if (PlazaAPIError::isSignedOut(error)) {
        if (m_callbacks.signedOut) m_callbacks.signedOut();
    } else if (!isCancellation(error)) {
        m_catalogError = PlazaClientRecord::describe(error);
    }
    emit changed();
}

QCoro::Task<void> PlazaProposalBuilderModel::searchClients() {
    QPointer<PlazaProposalBuilderModel> self(this);
    m_searching = true;
    emit changed();
    const QString query = PlazaCRMEdit::trimSpacesAndLineBreaks(clientQuery);
    std::exception_ptr error;
    std::optional<QList<PlazaClientSearchHit>> reply;
    try {
        reply = co_await clientSearch(m_api, query);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    m_searching = false;
    if (reply) {
        m_clients = *reply;
        m_searched = true;
        m_error.clear();
        // A single hit is chosen without a click. A failed search leaves the earlier hits and
        // choice in place.
        if (m_clients.size() == 1) clientID = m_clients.first().id;
    } else {
        fail(error, false);
    }
    emit changed();
    if (reply && m_clients.size() == 1 && uncertain()) co_await check();  // as when chosen
}

QCoro::Task<void> PlazaProposalBuilderModel::checkWebsite() {
    QPointer<PlazaProposalBuilderModel> self(this);
    m_checking = true;
    emit changed();
    const QString url = m_website;
    // Remembered to recognise a late answer: if the check starts at generation 3 and the address
    // is edited, the counter reads 4 and the result is dropped.
    const quint64 generation = m_siteGeneration;
    std::exception_ptr error;
    std::optional<PlazaProposalSiteCheck> reply;
    try {
        reply = co_await proposalSiteCheck(m_api, url);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    m_checking = false;
    if (reply) {
        // A check of an address that was edited meanwhile is not this address's result.
        if (generation == m_siteGeneration) m_siteCheck = std::move(*reply);
        m_error.clear();
    } else {
        fail(error, false);
    }
    emit changed();
}

QCoro::Task<void> PlazaProposalBuilderModel::create() {
    if (!canBuild()) co_return;
    QPointer<PlazaProposalBuilderModel> self(this);
    PlazaAPI& api = m_api;
    // Set before the first await, so a second create() is turned away by canBuild() while this one
    // is suspended.
    m_busy = true;
    emit changed();
    // Payload and client are fixed before the first await, so edits to the form while the hub is
    // read do not change what is sent.
    const QJsonObject payload = body();
    const QString client = clientID;
    // The client's documents as they stand before the build: what a read after a lost answer
    // tells the new worksheet from.
    std::optional<QStringList> before;
    try {
        before = plazaIdsOf((co_await documentsHub(api)).items);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A lost session ends the create here, before anything has been sent.
        if (self && PlazaAPIError::isSignedOut(error)) {
            m_busy = false;
            fail(error, false);
            emit changed();
            co_return;
        }
        // Not read: the build still goes out; a lost answer then waits for the user's check.
    }
    if (!self) co_return;
    const PlazaWrite write = buildWrite(client, recipientEmail, before);
    // Opened before the request goes out. If the flight is refused, no build is sent and its
    // refusal becomes the error text.
    PlazaWriteFlight flight(api.holds(), write);
    if (!flight) {
        m_busy = false;
        m_error = flight.refusal();
        emit changed();
        co_return;
    }
    std::exception_ptr error;
    std::optional<PlazaProposalBuilt> reply;
    try {
        reply = co_await buildProposal(api, payload);
    } catch (...) {
        error = std::current_exception();
    }
    // Landed before the test of self, so the outcome is recorded with the holds even when the
    // builder has closed.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    m_busy = false;
    if (reply) {
        m_created = true;
        // Copied before changed is emitted, because a receiver may close the builder; from there
        // on only locals are used.
        const auto onCreated = m_callbacks.onCreated;
        emit changed();
        if (onCreated) onCreated(reply->id);
        co_return;
    }
    // The failure's text stands until check() has a reading, which replaces it, or clears it if
    // the proposal was made after all.
    fail(error, true);
    emit changed();
    // It may have been made: the documents read again tell.
    if (landing == PlazaWriteFlight::Landing::unclear) co_await check();
}
