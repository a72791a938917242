// Strict decoding of the Plaza service's JSON replies.
//
// A record is a plain struct whose fields are named like their JSON keys and which lists its
// fields once with PLAZA_FIELDS(...). From that one list come:
//   - T::fromJson(const QJsonValue&)  strict decoding (throws PlazaDecodeError)
//   - visitFields(visitor)            used by hashing and by tests
// Equality is written per record as `bool operator==(const T&) const = default;`.
//
// Adding a record (the whole pattern):
//
//     // records/things.h
//     struct PlazaThing {
//         QString id;
//         std::optional<qint64> count;
//         bool private_ = false;                  // JSON key "private" (a C++ keyword)
//         PLAZA_FIELDS(PlazaThing, id, count, PLAZA_KEY(private_, "private"))
//         bool operator==(const PlazaThing&) const = default;
//     };
//     PLAZA_EXTERN_DECODERS(PlazaThing)           // after the records of the header
//
//     // records/things.cpp
//     #include "records/things.h"
//     PLAZA_DECODERS(PlazaThing)                  // the same list: decoders compiled here only
//
// Every member must be in the field list (a compile-time check in the decoder says which
// record misses one). PLAZA_EXTERN_DECODERS/PLAZA_DECODERS are what keep build time down:
// without them every file that requests the record compiles its whole decoder again (it
// still works, only slower). Instants, days, decimals and enums have typed decoders in
// records/values.h and records/decimal.h: parse them here, at the edge, never later.
//
// The rules, in one place:
//   - a record must be a JSON object; members that are no field are ignored;
//   - a required field fails when missing, null, or of another JSON kind;
//   - std::optional<X> is empty when missing or null, and fails when present but not an X;
//   - QString takes only strings, bool only true/false, double any number; nothing is
//     converted from one JSON kind to another;
//   - qint64 takes only whole numbers, read exactly: a number written as an integer is read
//     from its text; one written with a fraction or exponent only while a double holds it
//     exactly (below 2^53); anything else fails rather than being rounded;
//   - QList<X> takes an array whose every element is an X; QMap<QString, X> an object whose
//     every member is an X;
//   - the first failure fails the whole reply. The error carries the path of what failed
//     (e.g. "rooms[3].last_message.at") for tests and debugging; it is never shown or logged.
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
#include <cstddef>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Thrown by every decoding failure. What failed is never shown to the user; the request
// routine turns it into PlazaAPIError::invalidResponse. path() names the failing value for
// tests and debugging ("rooms[3].last_message.at"; empty for the reply itself).
class PlazaDecodeError : public std::exception {
public:
    const char* what() const noexcept override { return "unreadable reply"; }
    const std::string& path() const noexcept { return m_path; }

    // Called while the error leaves a member or a list element.
    void enterKey(std::string_view key) { m_path.insert(0, joined(key)); }
    void enterIndex(qsizetype index) { m_path.insert(0, joined("[" + std::to_string(index) + "]")); }

private:
    std::string joined(std::string_view outer) const {
        std::string s(outer);
        if (!m_path.empty() && m_path.front() != '[') s += '.';
        return s;
    }
    std::string m_path;
};

namespace plaza::decode {

[[noreturn]] inline void fail() { throw PlazaDecodeError(); }

// The raw text of the reply being decoded (set by fromBytes), for the rare number whose
// JSON kind alone cannot tell whether it was read exactly.
inline thread_local const QByteArray* currentReply = nullptr;

// Whether a reply holds a number written with a fraction or an exponent that is 2^53 or
// more: such a number went through a double, so a whole number of that size in this reply
// may have been rounded. (Numbers written as integers are kept exactly by the parser.)
bool hasLargeNonIntegerNumber(const QByteArray& json);

// The exact integer of a JSON number, or empty when it is no whole number or might have
// been rounded on the way.
template <class V> std::optional<qint64> exactInteger(const V& v) {
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    if (std::fabs(d) < 9007199254740992.0) return static_cast<qint64>(d);
    // (The 64-bit maximum itself reads as 2^63 through a double.)
    if (d < -9223372036854775808.0 || d > 9223372036854775808.0) return std::nullopt;
    // A whole number of 2^53 or more: exact when the parser read it from integer text, which
    // is certain unless the reply holds a large number in another notation.
    if (!currentReply || hasLargeNonIntegerNumber(*currentReply)) return std::nullopt;
    // A value the parser kept as a double out of the 64-bit range gives each default back.
    const QJsonValue value(v);
    const qint64 integer = value.toInteger(0);
    if (integer != value.toInteger(1)) return std::nullopt;
    return integer;
}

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
        const std::optional<qint64> i = exactInteger(v);
        if (!i) fail();
        return *i;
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
        qsizetype index = 0;
        try {
            for (auto it = a.constBegin(), end = a.constEnd(); it != end; ++it, ++index)
                out.push_back(Decoder<T>::read(*it));
        } catch (PlazaDecodeError& e) {
            e.enterIndex(index);
            throw;
        }
        return out;
    }
};

template <class T> struct Decoder<QMap<QString, T>> {
    template <class V> static QMap<QString, T> read(const V& v) {
        if (!v.isObject()) fail();
        const QJsonObject o = v.toObject();
        QMap<QString, T> out;
        for (auto it = o.constBegin(), end = o.constEnd(); it != end; ++it) {
            try {
                out.insert(it.key(), Decoder<T>::read(*it));
            } catch (PlazaDecodeError& e) {
                e.enterKey(it.key().toStdString());
                throw;
            }
        }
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
    try {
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
    } catch (PlazaDecodeError& e) {
        e.enterKey(std::string_view(key.data(), size_t(key.size())));
        throw;
    }
}

inline QJsonObject object(const QJsonValue& v) {
    if (!v.isObject()) fail();
    return v.toObject();
}

// ---- the record decoder ----------------------------------------------------------------
// The number of members of an aggregate record, counted by initialising it from values
// that convert to anything.
struct AnyMember {
    template <class U> operator U&() const&& { std::terminate(); }  // only named in checks, never called
};
// An optional list of texts takes one such value as a one-element list, in a constructor
// body the count cannot look into: records with one are not counted.
template <class T> constexpr bool countableMember = !std::is_same_v<T, std::optional<QList<QString>>>;
template <class T, class... A> constexpr std::size_t memberCount() {
    if constexpr (requires { T{A{}..., AnyMember{}}; })
        return memberCount<T, A..., AnyMember>();
    else
        return sizeof...(A);
}

// Decodes one record from its field list (PLAZA_FIELDS). Instantiated once per record in
// its family's records/*.cpp (PLAZA_DECODERS), declared extern in its header.
template <class T> T decodeRecord(const QJsonValue& v) {
    if constexpr (std::is_aggregate_v<T> && T::plazaCountable) {
        static_assert(memberCount<T>() == std::size(T::plazaFieldKeys),
                      "every member of a record must be in its PLAZA_FIELDS list");
    }
    const QJsonObject o = object(v);
    T r{};
    r.plazaDecodeFields(o);
    return r;
}

// Parses a whole reply body and decodes it as T (a record, a QList of records, a map...).
template <class T> T fromBytes(const QByteArray& bytes) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) fail();
    const QJsonValue root = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    struct Reply {
        const QByteArray* outer;
        explicit Reply(const QByteArray* bytes) : outer(currentReply) { currentReply = bytes; }
        ~Reply() { currentReply = outer; }
    } reply(&bytes);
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

// A field is a member name (its JSON key is the same text) or PLAZA_KEY(member, "key").
#define PLAZA_KEY(member, key) (member, key)
#define PLAZA_PP_CAT(a, b) PLAZA_PP_CAT_(a, b)
#define PLAZA_PP_CAT_(a, b) a##b
#define PLAZA_PP_PROBE_PAREN(...) ~, 1
#define PLAZA_PP_SECOND(a, b, ...) b
#define PLAZA_PP_SECOND_(...) PLAZA_PP_SECOND(__VA_ARGS__)
#define PLAZA_PP_IS_PAREN(x) PLAZA_PP_SECOND_(PLAZA_PP_PROBE_PAREN x, 0, ~)
#define PLAZA_PAIR_MEMBER(member, key) member
#define PLAZA_PAIR_KEY(member, key) key
#define PLAZA_FIELD_MEMBER_0(f) f
#define PLAZA_FIELD_MEMBER_1(f) PLAZA_PAIR_MEMBER f
#define PLAZA_FIELD_KEY_0(f) #f
#define PLAZA_FIELD_KEY_1(f) PLAZA_PAIR_KEY f
#define PLAZA_FIELD_MEMBER(f) PLAZA_PP_CAT(PLAZA_FIELD_MEMBER_, PLAZA_PP_IS_PAREN(f))(f)
#define PLAZA_FIELD_KEY(f) PLAZA_PP_CAT(PLAZA_FIELD_KEY_, PLAZA_PP_IS_PAREN(f))(f)

#define PLAZA_DECODE_ONE(f) ::plaza::decode::field(o_, QLatin1StringView(PLAZA_FIELD_KEY(f)), PLAZA_FIELD_MEMBER(f));
#define PLAZA_VISIT_ONE(f) v(PLAZA_FIELD_KEY(f), PLAZA_FIELD_MEMBER(f));
#define PLAZA_KEY_ONE(f) PLAZA_FIELD_KEY(f),
#define PLAZA_COUNTABLE_ONE(f) &&::plaza::decode::countableMember<decltype(PLAZA_FIELD_MEMBER(f))>

// Declares fromJson() and visitFields() for a record from its field list.
#define PLAZA_FIELDS(Type, ...)                                                                    \
    template <class V_ = QJsonValue>                                                               \
    static Type fromJson(const V_& v_) { return ::plaza::decode::decodeRecord<Type>(QJsonValue(v_)); } \
    template <class O_> void plazaDecodeFields(const O_& o_) { PLAZA_FOR_EACH(PLAZA_DECODE_ONE, __VA_ARGS__) } \
    static constexpr const char* plazaFieldKeys[] = {PLAZA_FOR_EACH(PLAZA_KEY_ONE, __VA_ARGS__)};   \
    static constexpr bool plazaCountable = true PLAZA_FOR_EACH(PLAZA_COUNTABLE_ONE, __VA_ARGS__);  \
    template <class V> void visitFields(V&& v) const { PLAZA_FOR_EACH(PLAZA_VISIT_ONE, __VA_ARGS__) }

// The decoders of a header's records are compiled once, in its records/*.cpp: the header
// lists its records with PLAZA_EXTERN_DECODERS, the .cpp with PLAZA_DECODERS.
#define PLAZA_EXTERN_DECODER_ONE(T) extern template T plaza::decode::decodeRecord<T>(const QJsonValue&);
#define PLAZA_DECODER_ONE(T) template T plaza::decode::decodeRecord<T>(const QJsonValue&);
#define PLAZA_EXTERN_DECODERS(...) PLAZA_FOR_EACH(PLAZA_EXTERN_DECODER_ONE, __VA_ARGS__)
#define PLAZA_DECODERS(...) PLAZA_FOR_EACH(PLAZA_DECODER_ONE, __VA_ARGS__)

// Member-wise hash for the records that are kept in sets; equal records hash alike.
#define PLAZA_HASHABLE(Type)                                                       \
    inline size_t qHash(const Type& r, size_t seed = 0) {                         \
        ::plaza::decode::hashValue(seed, r);                                       \
        return seed;                                                               \
    }
