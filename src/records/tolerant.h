// Readers for the records the service sends loosely: a field of the wrong kind falls back
// instead of failing the reply. Only the record files that read tolerantly include this.
#pragma once

#include "records/decode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace plaza::tolerant {

// The text under `key`, else the fallback.
inline QString text(const QJsonObject& o, QLatin1StringView key, const QString& fallback = {}) {
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString() : fallback;
}

// The text under `key`, else nothing.
inline std::optional<QString> optionalText(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isString()) return v.toString();
    return std::nullopt;
}

// A boolean as it is; else an integer, true when not 0; else false.
inline bool flag(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (v.isBool()) return v.toBool();
    try {
        return decode::Decoder<qint64>::read(v) != 0;
    } catch (const PlazaDecodeError&) {
        return false;
    }
}

// The one field a loose record still needs: a text `id`; anything else fails the record.
inline QString requiredID(const QJsonObject& o) {
    const QJsonValue v = o.value(QLatin1StringView("id"));
    if (!v.isString()) decode::fail();
    return v.toString();
}

// The readable elements of the list under `key`, each on its own: one that cannot be read is
// left out and the others stay; anything but a list gives none.
template <class T> QList<T> list(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (!v.isArray()) return {};
    QList<T> out;
    for (const QJsonValue& element : v.toArray()) {
        try {
            out.append(decode::Decoder<T>::read(element));
        } catch (const PlazaDecodeError&) {
        }
    }
    return out;
}

}  // namespace plaza::tolerant
