#include "clients/scans/market_scan_model.h"

#include "api/client_records.h"
#include "api/errors.h"
#include "api/market_scan.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "clients/client_record_model.h"
#include "crm/crm_edit.h"

#include <QPointer>
#include <qcoro/qcorotimer.h>

using PlazaCRMEdit::trimSpaces;
using PlazaCRMEdit::trimSpacesAndLineBreaks;

PlazaMarketScanModel::PlazaMarketScanModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(std::move(signedOut)) {
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key == holdKey()) emit changed();
    });
}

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

std::optional<PlazaMarketScan> PlazaMarketScanModel::shown() const {
    if (m_detail) return m_detail;
    if (!m_index || !m_selectedID) return std::nullopt;
    for (const auto& scan : m_index->scans)
        if (scan.id == *m_selectedID) return scan;
    return std::nullopt;
}

QString PlazaMarketScanModel::holdKey() { return QStringLiteral("clients.scan"); }

bool PlazaMarketScanModel::startHeld() const { return m_api.holds().isHeld(holdKey()); }

bool PlazaMarketScanModel::canRun() const {
    if (m_starting || startHeld()) return false;
    if (trimSpaces(city).isEmpty() || trimSpaces(service).isEmpty()) return false;
    return mode != u"business" || !trimSpaces(business).isEmpty() || !trimSpaces(website).isEmpty();
}

QJsonObject PlazaMarketScanModel::startBody() const {
    const bool market = mode != u"business";
    // A market scan has no business: the hidden fields' old text is not sent.
    return QJsonObject{{QStringLiteral("mode"), mode},
                       {QStringLiteral("business"), market ? QString() : trimSpacesAndLineBreaks(business)},
                       {QStringLiteral("city"), trimSpacesAndLineBreaks(city)},
                       {QStringLiteral("website"), market ? QString() : trimSpacesAndLineBreaks(website)},
                       {QStringLiteral("service"), trimSpacesAndLineBreaks(service)}};
}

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
    m_selectedID = id;
    m_detail.reset();
    emit changed();
    PlazaClientRecordModel::start(loadDetail());
}

QCoro::Task<void> PlazaMarketScanModel::load() {
    QPointer<PlazaMarketScanModel> self(this);
    PlazaAPI& api = m_api;
    const quint64 stamp = api.holds().readStarted();
    std::exception_ptr error;
    std::optional<PlazaMarketScanIndex> reply;
    try {
        reply = co_await marketScans(m_api);
    } catch (...) {
        error = std::current_exception();
    }
    // The list shows a scan a lost start may have queued.
    if (reply) api.holds().settle(holdKey(), stamp);
    if (!self) co_return;
    if (!reply) {
        handle(error);
        co_return;
    }
    m_index = std::move(*reply);
    m_error.clear();
    emit changed();
    if (m_selectedID) {
        co_await loadDetail();
    } else if (!m_index->scans.isEmpty()) {
        select(m_index->scans.first().id);
    }
}

QCoro::Task<void> PlazaMarketScanModel::loadDetail() {
    if (!m_selectedID) co_return;
    QPointer<PlazaMarketScanModel> self(this);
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

QCoro::Task<bool> PlazaMarketScanModel::startScan() {
    if (m_starting || startHeld()) co_return false;
    QPointer<PlazaMarketScanModel> self(this);
    PlazaAPI& api = m_api;
    m_starting = true;
    emit changed();
    const QJsonObject body = startBody();
    const QString modeValue = body.value(QStringLiteral("mode")).toString();
    const QString businessValue = body.value(QStringLiteral("business")).toString();
    const QString cityValue = body.value(QStringLiteral("city")).toString();
    const QString websiteValue = body.value(QStringLiteral("website")).toString();
    const QString serviceValue = body.value(QStringLiteral("service")).toString();
    std::exception_ptr error;
    std::optional<PlazaMarketScanStarted> reply;
    try {
        reply = co_await startMarketScan(m_api, modeValue, businessValue, cityValue, websiteValue, serviceValue);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return false;
    if (reply) {
        business.clear();
        city.clear();
        website.clear();
        service.clear();
        co_await load();
        if (!self) co_return true;
        select(reply->id);
        m_starting = false;
        emit changed();
        co_return true;
    }
    if (plazaMayHaveHappened(error)) api.holds().hold(holdKey(), PlazaWriteHolds::Hold{});
    m_error = PlazaClientRecord::describe(error) + QStringLiteral(" Check recent scans before running it again.");
    emit changed();
    if (PlazaAPIError::isSignedOut(error)) {
        m_starting = false;
        emit changed();
        if (m_signedOut) m_signedOut();
        co_return false;
    }
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_retryDelay));
    if (!self) co_return false;
    // Read the list again so a scan the service did create shows up; a failure of this read
    // keeps the list on screen.
    const quint64 stamp = api.holds().readStarted();
    try {
        PlazaMarketScanIndex again = co_await marketScans(api);
        api.holds().settle(holdKey(), stamp);
        if (self) m_index = std::move(again);
    } catch (...) {
    }
    if (!self) co_return false;
    m_starting = false;
    emit changed();
    co_return false;
}

void PlazaMarketScanModel::startPolling() {
    if (m_polling) return;
    m_polling = true;
    PlazaClientRecordModel::start(poll(++m_pollRun));
}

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
        if (working) co_await self->load();
    }
}
