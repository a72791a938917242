// A list as a read shows it, for PlazaWriteHolds::read(): each record's id and its fields under
// their JSON keys, as the service stores them (from the record's own field list, PLAZA_FIELDS).
// A write states what it sends under the same keys, so one comparison serves every list:
//
//     const quint64 stamp = m_api.holds().readStarted();
//     ... the read ...
//     plazaReadList(m_api.holds(), PlazaSupportLists::times(task), stamp, detail.time);
#pragma once

#include "api/write_holds.h"
#include "records/decimal.h"
#include "records/decode.h"
#include "records/values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <type_traits>

namespace plaza::seen {

template <class T> QJsonValue value(const T& v);

struct FieldsVisitor {
    QJsonObject& out;
    template <class T> void operator()(const char* key, const T& v) const {
        const QJsonValue j = value(v);
        if (!j.isUndefined()) out.insert(QLatin1String(key), j);
    }
};

// One field as JSON; undefined for a kind no write compares (it is left out).
template <class T> QJsonValue value(const T& v) {
    if constexpr (std::is_same_v<T, QString>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v;
    } else if constexpr (std::is_enum_v<T>) {
        if constexpr (plaza::decode::DecodedEnum<T>) return plaza::decode::enumText(v);
        else return QJsonValue(QJsonValue::Undefined);
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        return QJsonValue(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, PlazaDay> || std::is_same_v<T, PlazaInstant> || std::is_same_v<T, PlazaDecimal>) {
        return v.toString();
    } else if constexpr (plaza::decode::IsOptional<T>::value) {
        return v ? value(*v) : QJsonValue(QJsonValue::Null);
    } else if constexpr (requires { v.visitFields(std::declval<FieldsVisitor>()); }) {
        QJsonObject o;
        v.visitFields(FieldsVisitor{o});
        return o;
    } else if constexpr (requires { v.begin(); v.end(); typename T::value_type; } &&
                         !requires { typename T::key_type; }) {
        QJsonArray a;
        for (const auto& e : v) a.append(value(e));
        return a;
    } else {
        return QJsonValue(QJsonValue::Undefined);
    }
}

template <class R> QString idOf(const R& r) {
    if constexpr (requires { r.listID(); }) return QString(r.listID());
    else return r.id;
}

}  // namespace plaza::seen

// One record as a read shows it.
template <class R> PlazaSeen plazaSeen(const R& record) {
    QJsonObject fields;
    record.visitFields(plaza::seen::FieldsVisitor{fields});
    return PlazaSeen{plaza::seen::idOf(record), std::move(fields)};
}

template <class List> QList<PlazaSeen> plazaSeenAll(const List& records) {
    QList<PlazaSeen> out;
    out.reserve(qsizetype(records.size()));
    for (const auto& r : records) out.append(plazaSeen(r));
    return out;
}

// Hands a read's records to the holds stated on `list` (nothing is built when none is).
template <class List>
QList<PlazaWriteReading> plazaReadList(PlazaWriteHolds& holds, const QString& list, quint64 readStamp, const List& records,
                                       bool complete = true) {
    if (!holds.holdsOn(list)) return {};
    return holds.read(list, readStamp, plazaSeenAll(records), complete);
}

// The ids of a list's records, for PlazaWrite::before.
template <class List> QStringList plazaIdsOf(const List& records) {
    QStringList ids;
    for (const auto& r : records) ids.append(plaza::seen::idOf(r));
    return ids;
}
