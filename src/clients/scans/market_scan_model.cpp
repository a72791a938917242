/*
 * Keeps the list of market scans, the chosen scan's detail and the form that starts a new one.
 * load() reads the list and then the detail of the selection, or selects the first scan when there
 * is none, and poll() repeats this while a scan is working. startScan() registers its write with
 * the API client's holds before sending, so a start whose answer was lost is held until a later
 * read of the list settles it. Both list reads pass through plazaReadList(), and applyReadings()
 * brings the results back to the form. The coroutines check a QPointer after awaiting, because the
 * model can be destroyed while they wait.
 */
#include "clients/scans/market_scan_model.h"

#include "api/client_records.h"
#include "api/errors.h"
#include "api/market_scan.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "clients/client_record_model.h"
#include "crm/crm_edit.h"

#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotimer.h>

using PlazaCRMEdit::trimSpaces;
using PlazaCRMEdit::trimSpacesAndLineBreaks;

// Holds belong to the API client and can change outside this model, so its changes are passed on
// to redraw canRun(). The prefix must stay the same as the start of the key made in startWrite().
PlazaMarketScanModel::PlazaMarketScanModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)) {
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("market.scan/"))) emit changed();
    });
}

// Case does not matter, and an unknown status falls to neutral: "Done" is good, "QUEUED" is info,
// "paused" is neutral.
PlazaPillTone PlazaMarketScanModel::tone(const QString& status) {
    const QString s = status.toLower();
    if (s == u"done" || s == u"ok" || s == u"checked" || s == u"complete" || s == u"completed") return PlazaPillTone::good;
    if (s == u"running" || s == u"queued") return PlazaPillTone::info;
    if (s == u"failed" || s == u"error") return PlazaPillTone::bad;
    if (s == u"skipped" || s == u"partial" || s == u"unavailable") return PlazaPillTone::warn;
    return PlazaPillTone::neutral;
}

QString PlazaMarketScanModel::listTitle(const PlazaMarketScan& scan) {
    return scan.mode == u"market" ? scan.service + QStringLiteral(" · ") + scan.city : scan.business;
}

// Only white space starts a new word, and it is kept as it is: "RUNNING now" becomes "Running
// Now", while "re-run" becomes "Re-run".
QString PlazaMarketScanModel::statusText(const QString& status) {
    QString out;
    bool start = true;
    for (const QChar c : status) {
        if (c.isSpace()) {
            start = true;
            out += c;
            continue;
        }
        out += start ? c.toUpper() : c.toLower();
        start = false;
    }
    return out;
}

bool PlazaMarketScanModel::isWorking(const QString& status) {
    const QString s = status.toLower();
    return s == u"running" || s == u"queued";
}

// The list's entry stands in until loadDetail() has the full scan. The result is empty when
// nothing is selected or the selected id is not in the list.
std::optional<PlazaMarketScan> PlazaMarketScanModel::shown() const {
    if (m_detail) return m_detail;
    if (!m_index || !m_selectedID) return std::nullopt;
    for (const auto& scan : m_index->scans)
        if (scan.id == *m_selectedID) return scan;
    return std::nullopt;
}

QString PlazaMarketScanModel::scansList() { return QStringLiteral("market.scans"); }

PlazaWrite PlazaMarketScanModel::startWrite(const QJsonObject& body, std::optional<QStringList> before) {
    // A new scan with these fields in the list; one key per scan asked for, so a lost start of
    // one scan does not hold back another.
    QStringList parts;
    // Encoding keeps a slash inside a value from looking like a separator. Mode business, business
    // "A/B", city "X Y", no website and service "seo" give market.scan/business/A%2FB/X%20Y//seo.
    for (const char* k : {"mode", "business", "city", "website", "service"})
        parts << QString::fromLatin1(QUrl::toPercentEncoding(body.value(QLatin1String(k)).toString()));
    PlazaWrite w;
    w.key = QStringLiteral("market.scan/") + parts.join(u'/');
    w.list = scansList();
    w.match = body;
    // The ids from before the start are what make a scan in a later list recognisable as new.
    // Without them the list can prove nothing about this start, and the write says so.
    if (before) w.before = *before;
    else w.shows = PlazaWrite::Shows::nothing;
    w.notice = QStringLiteral("The scan may have started: Plaza's answer was lost. Check recent scans before running it again.");
    w.happened = QStringLiteral("The scan started.");
    w.missed = QStringLiteral("The scan did not start. You can run it again.");
    return w;
}

// Only the key is needed, and the earlier ids are not part of it. The key follows the form, so
// editing a field can lift the block for the new values while the old start stays held.
bool PlazaMarketScanModel::startHeld() const { return m_api.holds().isHeld(startWrite(startBody(), std::nullopt).key); }

void PlazaMarketScanModel::applyReadings(const QList<PlazaWriteReading>& readings) {
    for (const PlazaWriteReading& r : readings) {
        if (!r.happened) {
            m_error = r.text;
            continue;
        }
        // The scan is there: the form lets go of what it sent (and only of that), and the scan shows.
        m_error.clear();
        if (startBody() == r.write.match) {
            business.clear();
            city.clear();
            website.clear();
            service.clear();
        }
        select(r.id);
    }
    if (!readings.isEmpty()) emit changed();
}

bool PlazaMarketScanModel::canRun() const {
    if (m_starting || startHeld()) return false;
    if (trimSpaces(city).isEmpty() || trimSpaces(service).isEmpty()) return false;
    return mode != u"business" || !trimSpaces(business).isEmpty() || !trimSpaces(website).isEmpty();
}

// Request, hold key and the test for an unchanged form all use this one trimmed body. "Austin "
// and "Austin" therefore count as the same scan. Any mode other than "business" is treated as a
// market scan.
QJsonObject PlazaMarketScanModel::startBody() const {
    const bool market = mode != u"business";
    // A market scan has no business: the hidden fields' old text is not sent.
    return QJsonObject{{QStringLiteral("mode"), mode},
                       {QStringLiteral("business"), market ? QString() : trimSpacesAndLineBreaks(business)},
                       {QStringLiteral("city"), trimSpacesAndLineBreaks(city)},
                       {QStringLiteral("website"), market ? QString() : trimSpacesAndLineBreaks(website)},
                       {QStringLiteral("service"), trimSpacesAndLineBreaks(service)}};
}

// Being signed out goes to the callback without an error text, and a cancelled request is silent;
// other failures are shown.
void PlazaMarketScanModel::handle(const std::exception_ptr& error) {
    if (PlazaAPIError::isSignedOut(error)) {
        if (m_signedOut) m_signedOut();
        return;
    }
    if (isCancellation(error)) return;
    m_error = PlazaClientRecord::describe(error);
    emit changed();
}

void PlazaMarketScanModel::select(const std::optional<QString>& id) {
    if (m_selectedID == id) return;
    // The old detail goes before changed is emitted, or shown() would return the previous scan
    // under the new selection. With no id, loadDetail() returns at once.
    m_selectedID = id;
    m_detail.reset();
    emit changed();
    PlazaClientRecordModel::start(loadDetail());
}

QCoro::Task<void> PlazaMarketScanModel::load() {
    QPointer<PlazaMarketScanModel> self(this);
    PlazaAPI& api = m_api;
    // Taken before the request goes out, so the holds can tell whether this read began early
    // enough to miss a start that failed meanwhile.
    const quint64 stamp = api.holds().readStarted();
    std::exception_ptr error;
    std::optional<PlazaMarketScanIndex> reply;
    try {
        reply = co_await marketScans(m_api);
    } catch (...) {
        error = std::current_exception();
    }
    // The list shows a scan a lost start may have queued.
    QList<PlazaWriteReading> readings;
    // Done before the check of self: the holds live on the API client, and what this read shows
    // counts even if the model is gone. That is why api is a separate reference.
    if (reply) readings = plazaReadList(api.holds(), scansList(), stamp, reply->scans);
    if (!self) co_return;
    if (!reply) {
        handle(error);
        co_return;
    }
    m_index = std::move(*reply);
    m_error.clear();
    emit changed();
    applyReadings(readings);
    if (m_selectedID) {
        co_await loadDetail();
    } else if (!m_index->scans.isEmpty()) {
        select(m_index->scans.first().id);
    }
}

QCoro::Task<void> PlazaMarketScanModel::loadDetail() {
    if (!m_selectedID) co_return;
    QPointer<PlazaMarketScanModel> self(this);
    // A copy, because the selection can change during the await; the reply is compared with it
    // below.
    const QString id = *m_selectedID;
    std::exception_ptr error;
    std::optional<PlazaMarketScan> reply;
    try {
        reply = co_await marketScan(m_api, id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (!reply) {
        handle(error);
        co_return;
    }
    if (m_selectedID != id) co_return;  // another scan was chosen meanwhile
    m_detail = std::move(*reply);
    m_error.clear();
    emit changed();
}

// Gives true only when the service accepted the scan. m_starting stays set through the reads that
// follow, so canRun() blocks a second start until the list is up to date.
QCoro::Task<bool> PlazaMarketScanModel::startScan() {
    // A form that cannot run sends nothing (a held one is told why below).
    if (m_starting || (!canRun() && !startHeld())) co_return false;
    QPointer<PlazaMarketScanModel> self(this);
    PlazaAPI& api = m_api;
    const QJsonObject body = startBody();
    const PlazaWrite write = startWrite(body, m_index ? std::optional<QStringList>(plazaIdsOf(m_index->scans)) : std::nullopt);
    PlazaWriteFlight flight(api.holds(), write);
    if (!flight) {
        m_error = flight.refusal();
        emit changed();
        co_return false;
    }
    m_starting = true;
    emit changed();
    const QString modeValue = body.value(QStringLiteral("mode")).toString();
    const QString businessValue = body.value(QStringLiteral("business")).toString();
    const QString cityValue = body.value(QStringLiteral("city")).toString();
    const QString websiteValue = body.value(QStringLiteral("website")).toString();
    const QString serviceValue = body.value(QStringLiteral("service")).toString();
    std::exception_ptr error;
    std::optional<PlazaMarketScanStarted> reply;
    try {
        reply = co_await startMarketScan(api, modeValue, businessValue, cityValue, websiteValue, serviceValue);
    } catch (...) {
        error = std::current_exception();
    }
    // The flight is settled before self is checked, so a lost answer is recorded even when the
    // model no longer exists.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return false;
    if (reply) {
        // Only what was sent leaves the form.
        if (startBody() == body) {
            business.clear();
            city.clear();
            website.clear();
            service.clear();
        }
        co_await load();
        if (!self) co_return true;
        // Selected after load(), so the new scan can already be found in the list while its detail
        // is fetched.
        select(reply->id);
        m_starting = false;
        emit changed();
        co_return true;
    }
    if (landing == PlazaWriteFlight::Landing::signedOut) {
        // State is reset before the callback, and no member is touched after it, since the
        // callback may lead to this model's destruction.
        m_starting = false;
        emit changed();
        if (m_signedOut) m_signedOut();
        co_return false;
    }
    m_error = PlazaClientRecord::describe(error) + QStringLiteral(" Check recent scans before running it again.");
    emit changed();
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_retryDelay));
    if (!self) co_return false;
    // Read the list again so a scan the service did create shows up (and a held start is told
    // whether it happened); a failure of this read keeps the list on screen.
    const quint64 stamp = api.holds().readStarted();
    std::optional<PlazaMarketScanIndex> again;
    try {
        again = co_await marketScans(api);
    } catch (...) {
    }
    QList<PlazaWriteReading> readings;
    if (again) readings = plazaReadList(api.holds(), scansList(), stamp, again->scans);
    if (!self) co_return false;
    if (again) m_index = std::move(*again);
    m_starting = false;
    emit changed();
    // Comes last so that a settled start replaces the uncertain message set above; with no
    // readings that message stays.
    applyReadings(readings);
    co_return false;
}

void PlazaMarketScanModel::startPolling() {
    if (m_polling) return;
    m_polling = true;
    PlazaClientRecordModel::start(poll(++m_pollRun));
}

// Raising the run number ends a loop that is asleep. Start makes run 1, stop makes 2, a new start
// makes 3; the first loop wakes with 1, sees 3 and returns, so two loops do not go on side by
// side.
void PlazaMarketScanModel::stopPolling() {
    m_polling = false;
    ++m_pollRun;
}

QCoro::Task<void> PlazaMarketScanModel::poll(quint64 run) {
    QPointer<PlazaMarketScanModel> self(this);
    co_await load();
    while (self && self->m_pollRun == run) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(self->m_interval));
        if (!self || self->m_pollRun != run) co_return;
        bool working = false;
        if (self->m_index)
            for (const auto& scan : self->m_index->scans) working = working || isWorking(scan.status);
        // With no scan working the loop makes no request but keeps ticking, so a scan started
        // later is followed without a new startPolling().
        if (working) co_await self->load();
    }
}
