// Typed values decoded at the edge: instants, days and enumerations. A record that reads one
// of these as a field gets it parsed once, strictly, by the decoder; nothing later parses
// dates or compares raw enumeration text.
//
//   PlazaInstant  "2026-12-16T09:30:00Z", "…T09:30:00.125+02:00", "…T09:30:00" (no zone: UTC);
//                 fractional seconds of any length (kept to the millisecond, never rounded up)
//   PlazaDay      "2026-12-16" exactly (a real calendar day, four-digit year)
//   enums         an enumeration with a table of its JSON texts (PLAZA_ENUM below); any other
//                 text fails the reply
#pragma once

#include "records/decode.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <utility>

// One moment in time, always in UTC.
class PlazaInstant {
public:
    PlazaInstant() = default;
    static std::optional<PlazaInstant> fromText(QStringView text);
    static PlazaInstant fromMSecsSinceEpoch(qint64 ms) { return PlazaInstant(ms); }

    qint64 msecsSinceEpoch() const { return m_ms; }
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(m_ms, Qt::UTC); }
    // "2026-12-16T09:30:00Z", with ".125" when there are milliseconds.
    QString toString() const;

    auto operator<=>(const PlazaInstant&) const = default;

private:
    explicit PlazaInstant(qint64 ms) : m_ms(ms) {}
    qint64 m_ms = 0;
};

// One calendar day, without a time or a zone.
class PlazaDay {
public:
    PlazaDay() = default;
    static std::optional<PlazaDay> fromText(QStringView text);
    static std::optional<PlazaDay> fromDate(QDate date) {
        if (!date.isValid() || date.year() < 1 || date.year() > 9999) return std::nullopt;
        return PlazaDay(date);
    }

    QDate date() const { return m_date; }
    QString toString() const { return m_date.toString(Qt::ISODate); }

    bool operator==(const PlazaDay& o) const { return m_date == o.m_date; }
    auto operator<=>(const PlazaDay& o) const { return m_date.toJulianDay() <=> o.m_date.toJulianDay(); }

private:
    explicit PlazaDay(QDate date) : m_date(date) {}
    QDate m_date;
};

inline size_t qHash(const PlazaInstant& i, size_t seed = 0) { return qHash(i.msecsSinceEpoch(), seed); }
inline size_t qHash(const PlazaDay& d, size_t seed = 0) { return qHash(d.date().toJulianDay(), seed); }

// An enumeration decoded from its JSON texts: declare, beside the enum,
//     enum class PlazaRoomKind { channel, direct };
//     PLAZA_ENUM(PlazaRoomKind, {PlazaRoomKind::channel, "channel"}, {PlazaRoomKind::direct, "dm"})
#define PLAZA_ENUM(Enum, ...)                                                                    \
    constexpr auto plazaEnumTexts(Enum) {                                                        \
        return std::to_array<std::pair<Enum, const char*>>({__VA_ARGS__});                        \
    }

namespace plaza::decode {

template <class E>
concept DecodedEnum = std::is_enum_v<E> && requires { plazaEnumTexts(E{}); };

// The JSON text of an enumeration value (for request bodies).
template <DecodedEnum E> QString enumText(E value) {
    for (const auto& [v, text] : plazaEnumTexts(E{}))
        if (v == value) return QString::fromLatin1(text);
    return QString();
}

template <> struct Decoder<PlazaInstant> {
    template <class V> static PlazaInstant read(const V& v) {
        if (!v.isString()) fail();
        const auto i = PlazaInstant::fromText(v.toString());
        if (!i) fail();
        return *i;
    }
};

template <> struct Decoder<PlazaDay> {
    template <class V> static PlazaDay read(const V& v) {
        if (!v.isString()) fail();
        const auto d = PlazaDay::fromText(v.toString());
        if (!d) fail();
        return *d;
    }
};

template <DecodedEnum E> struct Decoder<E> {
    template <class V> static E read(const V& v) {
        if (!v.isString()) fail();
        const QString text = v.toString();
        for (const auto& [value, name] : plazaEnumTexts(E{}))
            if (text == QLatin1StringView(name)) return value;
        fail();
    }
};

}  // namespace plaza::decode
