#include "api/write_holds.h"

#include <QCryptographicHash>
#include <algorithm>

void PlazaWriteHolds::hold(const QString& key, Hold hold) {
    if (key.isEmpty()) return;
    auto it = m_holds.find(key);
    if (it == m_holds.end()) {
        hold.at = ++m_clock;
        m_holds.insert(key, std::move(hold));
    } else {
        if (!hold.notice.isEmpty()) it->notice = std::move(hold.notice);
        if (!hold.requestKey.isEmpty()) it->requestKey = std::move(hold.requestKey);
        if (!hold.sent.isEmpty()) it->sent = std::move(hold.sent);
        if (!hold.detail.isEmpty()) it->detail = std::move(hold.detail);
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

void PlazaWriteHolds::release(const QString& key) {
    if (m_holds.remove(key)) emit changed(key);
}

QByteArray PlazaWriteHolds::fingerprint(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}
