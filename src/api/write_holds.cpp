#include "api/write_holds.h"

#include "api/errors.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <algorithm>

namespace {

// Whether the service may still be working on the request after this failure: the client
// stopped waiting (a time-out), the connection dropped or was reset under it, or a gateway gave
// up on it (502, 504). The service itself answering (a 500 with its reason, an unreadable 2xx)
// is done with it.
bool mayStillBeWorking(const std::exception_ptr& failure) {
    if (!failure || !plazaMayHaveHappened(failure)) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const PlazaNetworkError&) {
        return true;
    } catch (const PlazaAPIError& e) {
        return e.kind() == PlazaAPIError::Kind::server && (e.status() == 502 || e.status() == 504);
    } catch (...) {
    }
    return false;
}

// The service's own words for a failure, when it gave any: a 5xx of the service itself whose
// body carries its reason (a gateway's 502 or 504 speaks for no one but the gateway).
QString serviceReason(const std::exception_ptr& failure) {
    if (!failure || mayStillBeWorking(failure)) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const PlazaAPIError& e) {
        if (e.kind() == PlazaAPIError::Kind::server && e.saidByService()) return e.message().trimmed();
    } catch (...) {
    }
    return {};
}

// The words of a reading that found the write did not happen, with the reason the service gave
// for the failure, so that the user does not try again blind.
QString withReason(const QString& missed, const QString& reason) {
    if (reason.isEmpty()) return missed;
    QString said = reason;
    if (!said.endsWith(u'.') && !said.endsWith(u'!') && !said.endsWith(u'?')) said += u'.';
    const QString plaza = QStringLiteral("Plaza said: ") + said;
    return missed.isEmpty() ? plaza : missed + u' ' + plaza;
}

QString storedText(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    return out.trimmed();
}

}  // namespace

PlazaWriteHolds::PlazaWriteHolds(QObject* parent) : QObject(parent) { m_clock.start(); }

quint64 PlazaWriteHolds::stamp() {
    // Monotonic nanoseconds, strictly increasing: a stamp orders reads and failures and also
    // tells how long after a failure a read started.
    const auto now = static_cast<quint64>(m_clock.nsecsElapsed());
    m_last = std::max(m_last + 1, now);
    return m_last;
}

void PlazaWriteHolds::hold(const QString& key, Hold hold) {
    if (key.isEmpty()) return;
    auto it = m_holds.find(key);
    if (it == m_holds.end()) {
        hold.at = stamp();
        if (hold.settlesNoEarlierThan <= hold.at) hold.settlesNoEarlierThan = hold.at + 1;
        m_holds.insert(key, std::move(hold));
    } else {
        if (!hold.notice.isEmpty()) it->notice = std::move(hold.notice);
        if (!hold.requestKey.isEmpty()) it->requestKey = std::move(hold.requestKey);
        if (!hold.sent.isEmpty()) it->sent = std::move(hold.sent);
        if (!hold.detail.isEmpty()) it->detail = std::move(hold.detail);
        if (!hold.write.key.isEmpty()) it->write = std::move(hold.write);
        if (!hold.reason.isEmpty()) it->reason = std::move(hold.reason);
        it->settlesNoEarlierThan = std::max(it->settlesNoEarlierThan, hold.settlesNoEarlierThan);
    }
    emit changed(key);
}

std::optional<PlazaWriteHolds::Hold> PlazaWriteHolds::held(const QString& key) const {
    const auto it = m_holds.constFind(key);
    if (it == m_holds.constEnd()) return std::nullopt;
    return *it;
}

QStringList PlazaWriteHolds::heldUnder(const QString& prefix) const {
    QStringList keys;
    for (auto it = m_holds.constBegin(); it != m_holds.constEnd(); ++it)
        if (it.key().startsWith(prefix)) keys.append(it.key());
    std::sort(keys.begin(), keys.end());
    return keys;
}

QStringList PlazaWriteHolds::noticesUnder(const QString& prefix) const {
    QStringList notices;
    for (const QString& key : heldUnder(prefix)) notices.append(m_holds.value(key).notice);
    return notices;
}

QString PlazaWriteHolds::refusal(const QString& key) const {
    if (const auto it = m_holds.constFind(key); it != m_holds.constEnd())
        return it->notice.isEmpty() ? QStringLiteral("This may already have been done: the answer was lost. Check before "
                                                     "trying again.")
                                    : it->notice;
    if (inFlight(key)) return QStringLiteral("This is already on its way.");
    if (isDone(key)) return QStringLiteral("This was already done.");
    return {};
}

bool PlazaWriteHolds::takeOff(const PlazaWrite& write) {
    const QString& key = write.key;
    if (key.isEmpty() || inFlight(key) || isDone(key)) return false;
    if (const auto held = m_holds.constFind(key); held != m_holds.constEnd()) {
        // Only the same write under the same idempotency key may go beside its hold.
        const QString heldKey = held->write.requestKey.isEmpty() ? held->requestKey : held->write.requestKey;
        if (!write.retryUnderKey || write.requestKey.isEmpty() || write.requestKey != heldKey) return false;
    }
    m_flights.insert(key);
    emit changed(key);
    return true;
}

void PlazaWriteHolds::landed(const PlazaWrite& write, bool done, bool refused, bool unclear, bool stillWorking,
                             QString reason) {
    m_flights.remove(write.key);
    if (done && write.once) m_done.insert(write.key);
    // A retry beside its hold: the service's answer to it tells what became of the write.
    if (done || refused) m_holds.remove(write.key);
    if (unclear && write.holds) {
        Hold h;
        h.notice = write.notice;
        h.requestKey = write.requestKey;
        h.detail = write.detail;
        h.write = write;
        h.reason = std::move(reason);
        hold(write.key, std::move(h));  // takes the failure's stamp (a retry's hold keeps the first)
    }
    // A read says it did not happen only if it began after this flight ended (a retry beside its
    // hold may have reached the service too) and, after a time-out, a drop or a gateway's error
    // (the service may still be working), once it can have finished.
    if (auto it = m_holds.find(write.key); it != m_holds.end()) {
        const auto grace =
            unclear && stillWorking ? static_cast<quint64>(std::chrono::nanoseconds(m_timeoutGrace).count()) : 0;
        it->settlesNoEarlierThan = std::max(it->settlesNoEarlierThan, stamp() + grace);
    }
    emit changed(write.key);
}

QJsonValue PlazaWriteHolds::stored(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return storedText(value.toString());
    case QJsonValue::Array: {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray()) out.append(stored(v));
        return out;
    }
    case QJsonValue::Object: {
        QJsonObject out;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), stored(it.value()));
        return out;
    }
    default: return value;
    }
}

bool PlazaWriteHolds::holdsFields(const QJsonObject& fields, const QJsonObject& match) {
    for (auto it = match.begin(); it != match.end(); ++it) {
        const auto field = fields.constFind(it.key());
        if (field == fields.constEnd()) return false;
        const QJsonValue want = stored(it.value());
        const QJsonValue have = stored(field.value());
        // Numbers as numbers (30 and 30.0 are one value); everything else as stored.
        if (want.isDouble() && have.isDouble()) {
            if (want.toDouble() != have.toDouble()) return false;
        } else if (want != have) {
            return false;
        }
    }
    return true;
}

QStringList PlazaWriteHolds::matching(const QList<PlazaSeen>& records, const QJsonObject& match) {
    QStringList ids;
    for (const PlazaSeen& r : records)
        if (holdsFields(r.fields, match)) ids.append(r.id);
    return ids;
}

QStringList PlazaWriteHolds::idsOf(const QList<PlazaSeen>& records) {
    QStringList ids;
    ids.reserve(records.size());
    for (const PlazaSeen& r : records) ids.append(r.id);
    return ids;
}

bool PlazaWriteHolds::holdsOn(const QString& list) const {
    return std::any_of(m_holds.constBegin(), m_holds.constEnd(),
                       [&list](const Hold& h) { return !h.write.key.isEmpty() && h.write.list == list; });
}

QStringList PlazaWriteHolds::unseen(const QString& list, const QList<PlazaSeen>& records) const {
    QStringList out;
    for (auto it = m_holds.constBegin(); it != m_holds.constEnd(); ++it) {
        const PlazaWrite& w = it->write;
        if (w.key.isEmpty() || w.list != list || w.shows != PlazaWrite::Shows::set || w.record.isEmpty()) continue;
        const bool seen = std::any_of(records.begin(), records.end(), [&w](const PlazaSeen& r) { return r.id == w.record; });
        if (!seen && !out.contains(w.record)) out.append(w.record);
    }
    return out;
}

QList<PlazaWriteReading> PlazaWriteHolds::read(const QString& list, quint64 readStamp, const QList<PlazaSeen>& records,
                                               bool complete) {
    QList<PlazaWriteReading> readings;
    QStringList keys;
    for (auto it = m_holds.constBegin(); it != m_holds.constEnd(); ++it)
        if (!it->write.key.isEmpty() && it->write.list == list) keys.append(it.key());
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
        const auto found = m_holds.constFind(key);  // a slot of an earlier reading may have lifted it
        if (found == m_holds.constEnd()) continue;
        const Hold& h = *found;
        const PlazaWrite& w = h.write;
        std::optional<bool> happened;
        QString id;
        const auto listed = [&records](const QString& recordID) -> const PlazaSeen* {
            for (const PlazaSeen& r : records)
                if (r.id == recordID) return &r;
            return nullptr;
        };
        switch (w.shows) {
        case PlazaWrite::Shows::made:
            for (const QString& candidate : matching(records, w.match))
                if (!w.before.contains(candidate)) {
                    happened = true;
                    id = candidate;
                    break;
                }
            if (!happened && complete) happened = false;
            break;
        case PlazaWrite::Shows::set:
            if (const PlazaSeen* r = listed(w.record)) {
                happened = holdsFields(r->fields, w.match);
                id = w.record;
            }
            break;
        case PlazaWrite::Shows::gone:
            if (listed(w.record)) {
                if (w.listedTells) happened = false;
            } else if (complete) {
                happened = true;
                id = w.record;
            }
            break;
        case PlazaWrite::Shows::nothing: break;
        }
        if (!happened) continue;
        // Any read that shows the write's own record tells that it happened. "It did not happen"
        // only from a read that started after the failure, and once the service can have
        // finished with the first request (settlesNoEarlierThan is never earlier than the
        // failure's own stamp): one that started before it saw the service before the write.
        if (!*happened && readStamp < h.settlesNoEarlierThan) continue;
        PlazaWriteReading reading{key, *happened, id, *happened ? w.happened : withReason(w.missed, h.reason), w,
                                  *happened ? QString() : h.reason, readStamp, h.at};
        // A write that may happen only once and that the read found is done, as after a clear answer.
        if (*happened && w.once) m_done.insert(key);
        m_holds.remove(key);
        readings.append(reading);
        emit changed(key);
        emit settled(reading);
    }
    return readings;
}

bool PlazaWriteHolds::canSettle(const QString& key, quint64 readStamp) const {
    const auto it = m_holds.constFind(key);
    return it != m_holds.constEnd() && readStamp > it->at;
}

bool PlazaWriteHolds::settle(const QString& key, quint64 readStamp) {
    if (!canSettle(key, readStamp)) return false;
    m_holds.remove(key);
    emit changed(key);
    return true;
}

bool PlazaWriteHolds::canLift(const QString& key) const {
    const auto it = m_holds.constFind(key);
    if (it == m_holds.constEnd()) return false;
    // No read can say that the write did not happen: it shows nowhere, or a record still listed
    // tells nothing of it.
    const PlazaWrite& w = it->write;
    return w.key.isEmpty() || w.shows == PlazaWrite::Shows::nothing || (w.shows == PlazaWrite::Shows::gone && !w.listedTells) ||
           !w.readsTellMissed;
}

void PlazaWriteHolds::release(const QString& key) {
    if (m_holds.remove(key)) emit changed(key);
}

QByteArray PlazaWriteHolds::fingerprint(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

// ---- flights -------------------------------------------------------------------------------

PlazaWriteFlight::PlazaWriteFlight(PlazaWriteHolds& holds, PlazaWrite write) : m_holds(&holds), m_write(std::move(write)) {
    m_flying = holds.takeOff(m_write);
    if (!m_flying) m_refusal = m_write.key.isEmpty() ? QStringLiteral("This cannot be sent.") : holds.refusal(m_write.key);
}

PlazaWriteFlight::PlazaWriteFlight(PlazaWriteFlight&& other) noexcept
    : m_holds(std::move(other.m_holds)),
      m_write(std::move(other.m_write)),
      m_refusal(std::move(other.m_refusal)),
      m_flying(std::exchange(other.m_flying, false)) {}

PlazaWriteFlight::~PlazaWriteFlight() {
    // Never landed: nothing is known of it, so nothing is marked.
    if (m_flying && m_holds) m_holds->landed(m_write, false, false, false, false, {});
}

PlazaWriteFlight::Landing PlazaWriteFlight::land(const std::exception_ptr& failure) {
    Landing landing = Landing::done;
    if (failure) {
        if (PlazaAPIError::isSignedOut(failure)) landing = Landing::signedOut;
        else if (isCancellation(failure)) landing = Landing::cancelled;
        else if (plazaMayHaveHappened(failure)) landing = Landing::unclear;
        else landing = Landing::refused;
    }
    if (m_flying) {
        m_flying = false;
        if (m_holds)
            m_holds->landed(m_write, landing == Landing::done, landing == Landing::refused, landing == Landing::unclear,
                            mayStillBeWorking(failure), serviceReason(failure));
    }
    return landing;
}
