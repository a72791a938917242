// Strict decoding of the Plaza service's JSON replies.
//
// Every record is a plain struct whose fields are named exactly like their JSON keys, and
// which lists its fields once with PLAZA_FIELDS(...). From that one list come:
//   - T::fromJson(const QJsonValue&)  strict decoding (throws PlazaDecodeError)
//   - visitFields(visitor)            used by hashing and by tests
// Equality is written per record as `bool operator==(const T&) const = default;`.
//
// The rules, in one place:
//   - a record must be a JSON object; members that are no field are ignored;
//   - a required field fails when missing, null, or of another JSON kind;
//   - std::optional<X> is empty when missing or null, and fails when present but not an X;
//   - QString takes only strings, bool only true/false, qint64 only whole numbers in range,
//     double any number; nothing is converted from one JSON kind to another;
//   - QList<X> takes an array whose every element is an X; QMap<QString, X> an object whose
//     every member is an X;
//   - the first failure fails the whole reply.
#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <cmath>
#include <exception>
#include <optional>
#include <type_traits>

// Thrown by every decoding failure. What failed is never shown to the user; the request
// routine turns it into PlazaAPIError::invalidResponse.
class PlazaDecodeError : public std::exception {
public:
    const char* what() const noexcept override { return "unreadable reply"; }
};

namespace plaza::decode {

[[noreturn]] inline void fail() { throw PlazaDecodeError(); }

template <class T> struct Decoder;  // specialised per value kind below

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type { using type = T; };

template <class T>
concept Record = requires(const QJsonValue& v) {
    { T::fromJson(v) } -> std::same_as<T>;
};

// Scalar decoders read a QJsonValue or, without building one, a QJsonValueConstRef straight
// from the parsed document (the same checks; fewer temporaries on large replies).
template <> struct Decoder<QString> {
    template <class V> static QString read(const V& v) {
        if (!v.isString()) fail();
        return v.toString();
    }
};

template <> struct Decoder<bool> {
    template <class V> static bool read(const V& v) {
        if (!v.isBool()) fail();
        return v.toBool();
    }
};

template <> struct Decoder<qint64> {
    template <class V> static qint64 read(const V& v) {
        if (!v.isDouble()) fail();
        const double d = v.toDouble();
        // Whole numbers only; the range check keeps the cast defined.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            fail();
        return static_cast<qint64>(d);
    }
};

template <> struct Decoder<double> {
    template <class V> static double read(const V& v) {
        if (!v.isDouble()) fail();
        return v.toDouble();
    }
};

// Any JSON value, kept as it came (for the few replies that accept anything).
template <> struct Decoder<QJsonValue> {
    template <class V> static QJsonValue read(const V& v) { return QJsonValue(v); }
};

template <> struct Decoder<QJsonObject> {
    template <class V> static QJsonObject read(const V& v) {
        if (!v.isObject()) fail();
        return v.toObject();
    }
};

template <class T> struct Decoder<QList<T>> {
    template <class V> static QList<T> read(const V& v) {
        if (!v.isArray()) fail();
        const QJsonArray a = v.toArray();
        QList<T> out;
        // reserve(0) would still allocate a block; empty lists stay unallocated.
        if (!a.isEmpty()) out.reserve(a.size());
        for (auto it = a.constBegin(), end = a.constEnd(); it != end; ++it) out.push_back(Decoder<T>::read(*it));
        return out;
    }
};

template <class T> struct Decoder<QMap<QString, T>> {
    template <class V> static QMap<QString, T> read(const V& v) {
        if (!v.isObject()) fail();
        const QJsonObject o = v.toObject();
        QMap<QString, T> out;
        for (auto it = o.constBegin(), end = o.constEnd(); it != end; ++it) out.insert(it.key(), Decoder<T>::read(*it));
        return out;
    }
};

template <Record T> struct Decoder<T> {
    template <class V> static T read(const V& v) { return T::fromJson(QJsonValue(v)); }
};

// Reads one field of `o` into `out`, by the required/optional rule of its type.
template <class T> void field(const QJsonObject& o, QLatin1StringView key, T& out) {
    const auto it = o.constFind(key);
    const QJsonValue::Type type = it == o.constEnd() ? QJsonValue::Undefined : it->type();
    if constexpr (IsOptional<T>::value) {
        if (type == QJsonValue::Null || type == QJsonValue::Undefined) {
            out.reset();
            return;
        }
        out = Decoder<typename IsOptional<T>::type>::read(*it);
    } else {
        if (type == QJsonValue::Null || type == QJsonValue::Undefined) fail();
        out = Decoder<T>::read(*it);
    }
}

inline QJsonObject object(const QJsonValue& v) {
    if (!v.isObject()) fail();
    return v.toObject();
}

// Parses a whole reply body and decodes it as T (a record, a QList of records, a map...).
template <class T> T fromBytes(const QByteArray& bytes) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) fail();
    const QJsonValue root = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    return Decoder<T>::read(root);
}

// ---- hashing: every stored field in declaration order ----------------------------------
inline void mix(size_t& seed, size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <class T> void hashValue(size_t& seed, const T& v);

struct HashVisitor {
    size_t& seed;
    template <class T> void operator()(const char*, const T& v) const { hashValue(seed, v); }
};

template <class T> void hashValue(size_t& seed, const T& v) {
    if constexpr (IsOptional<T>::value) {
        mix(seed, v.has_value() ? 1 : 0);
        if (v) hashValue(seed, *v);
    } else if constexpr (requires { v.keyValueBegin(); typename T::key_type; typename T::mapped_type; }) {
        // Maps: member count, then each key and value in key order.
        mix(seed, size_t(v.size()));
        for (auto it = v.constBegin(); it != v.constEnd(); ++it) {
            hashValue(seed, it.key());
            hashValue(seed, it.value());
        }
    } else if constexpr (requires { v.visitFields(std::declval<HashVisitor>()); }) {
        v.visitFields(HashVisitor{seed});
    } else if constexpr (requires { v.size(); v.begin(); typename T::value_type; } && !std::is_same_v<T, QString>) {
        mix(seed, size_t(v.size()));
        for (const auto& e : v) hashValue(seed, e);
    } else {
        mix(seed, size_t(qHash(v)));
    }
}

}  // namespace plaza::decode

// ---- the field list macro ---------------------------------------------------------------
#define PLAZA_PP_EXPAND(x) x
#define PLAZA_PP_GET_MACRO(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
    _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, NAME, ...) NAME
#define PLAZA_FE_1(m, x) m(x)
#define PLAZA_FE_2(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_1(m, __VA_ARGS__))
#define PLAZA_FE_3(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_2(m, __VA_ARGS__))
#define PLAZA_FE_4(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_3(m, __VA_ARGS__))
#define PLAZA_FE_5(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_4(m, __VA_ARGS__))
#define PLAZA_FE_6(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_5(m, __VA_ARGS__))
#define PLAZA_FE_7(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_6(m, __VA_ARGS__))
#define PLAZA_FE_8(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_7(m, __VA_ARGS__))
#define PLAZA_FE_9(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_8(m, __VA_ARGS__))
#define PLAZA_FE_10(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_9(m, __VA_ARGS__))
#define PLAZA_FE_11(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_10(m, __VA_ARGS__))
#define PLAZA_FE_12(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_11(m, __VA_ARGS__))
#define PLAZA_FE_13(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_12(m, __VA_ARGS__))
#define PLAZA_FE_14(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_13(m, __VA_ARGS__))
#define PLAZA_FE_15(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_14(m, __VA_ARGS__))
#define PLAZA_FE_16(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_15(m, __VA_ARGS__))
#define PLAZA_FE_17(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_16(m, __VA_ARGS__))
#define PLAZA_FE_18(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_17(m, __VA_ARGS__))
#define PLAZA_FE_19(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_18(m, __VA_ARGS__))
#define PLAZA_FE_20(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_19(m, __VA_ARGS__))
#define PLAZA_FE_21(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_20(m, __VA_ARGS__))
#define PLAZA_FE_22(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_21(m, __VA_ARGS__))
#define PLAZA_FE_23(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_22(m, __VA_ARGS__))
#define PLAZA_FE_24(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_23(m, __VA_ARGS__))
#define PLAZA_FE_25(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_24(m, __VA_ARGS__))
#define PLAZA_FE_26(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_25(m, __VA_ARGS__))
#define PLAZA_FE_27(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_26(m, __VA_ARGS__))
#define PLAZA_FE_28(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_27(m, __VA_ARGS__))
#define PLAZA_FE_29(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_28(m, __VA_ARGS__))
#define PLAZA_FE_30(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_29(m, __VA_ARGS__))
#define PLAZA_FE_31(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_30(m, __VA_ARGS__))
#define PLAZA_FE_32(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_31(m, __VA_ARGS__))
#define PLAZA_FE_33(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_32(m, __VA_ARGS__))
#define PLAZA_FE_34(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_33(m, __VA_ARGS__))
#define PLAZA_FE_35(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_34(m, __VA_ARGS__))
#define PLAZA_FE_36(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_35(m, __VA_ARGS__))
#define PLAZA_FE_37(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_36(m, __VA_ARGS__))
#define PLAZA_FE_38(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_37(m, __VA_ARGS__))
#define PLAZA_FE_39(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_38(m, __VA_ARGS__))
#define PLAZA_FE_40(m, x, ...) m(x) PLAZA_PP_EXPAND(PLAZA_FE_39(m, __VA_ARGS__))
#define PLAZA_FOR_EACH(m, ...)                                                                                     \
    PLAZA_PP_EXPAND(PLAZA_PP_GET_MACRO(__VA_ARGS__, PLAZA_FE_40, PLAZA_FE_39, PLAZA_FE_38, PLAZA_FE_37, PLAZA_FE_36, \
        PLAZA_FE_35, PLAZA_FE_34, PLAZA_FE_33, PLAZA_FE_32, PLAZA_FE_31, PLAZA_FE_30, PLAZA_FE_29, PLAZA_FE_28,       \
        PLAZA_FE_27, PLAZA_FE_26, PLAZA_FE_25, PLAZA_FE_24, PLAZA_FE_23, PLAZA_FE_22, PLAZA_FE_21, PLAZA_FE_20,       \
        PLAZA_FE_19, PLAZA_FE_18, PLAZA_FE_17, PLAZA_FE_16, PLAZA_FE_15, PLAZA_FE_14, PLAZA_FE_13, PLAZA_FE_12,       \
        PLAZA_FE_11, PLAZA_FE_10, PLAZA_FE_9, PLAZA_FE_8, PLAZA_FE_7, PLAZA_FE_6, PLAZA_FE_5, PLAZA_FE_4, PLAZA_FE_3, \
        PLAZA_FE_2, PLAZA_FE_1)(m, __VA_ARGS__))

#define PLAZA_DECODE_ONE(f) ::plaza::decode::field(o_, QLatin1StringView(#f), r_.f);
#define PLAZA_VISIT_ONE(f) v(#f, f);

// Declares fromJson() and visitFields() for a record from its field list. The JSON key of
// each field is the field's own name.
#define PLAZA_FIELDS(Type, ...)                                                   \
    static Type fromJson(const QJsonValue& v_) {                                  \
        const QJsonObject o_ = ::plaza::decode::object(v_);                       \
        Type r_{};                                                                \
        PLAZA_FOR_EACH(PLAZA_DECODE_ONE, __VA_ARGS__)                             \
        return r_;                                                                \
    }                                                                             \
    template <class V> void visitFields(V&& v) const { PLAZA_FOR_EACH(PLAZA_VISIT_ONE, __VA_ARGS__) }

// Member-wise hash for the records that are kept in sets; equal records hash alike.
#define PLAZA_HASHABLE(Type)                                                       \
    inline size_t qHash(const Type& r, size_t seed = 0) {                         \
        ::plaza::decode::hashValue(seed, r);                                       \
        return seed;                                                               \
    }
