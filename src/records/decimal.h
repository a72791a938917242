// PlazaDecimal: an exact decimal for the money figures the service sends in dollars (proposal
// prices and monthly amounts, CRM deal values) instead of integer cents.
//
// JSON carries these as numbers, whole or not, of any size. The value is kept as digits and
// a power of ten (coefficient × 10^exponent), so no binary fraction ever reaches arithmetic
// or display. A number written as an integer is read from its text; any other number is
// taken from the shortest text that reads back as the same double, which is the text the
// service wrote whenever it has at most 15 significant digits. A number whose written text
// cannot be known exactly (more digits than a double keeps) fails the reply like any other
// malformed value: never rounded.
#pragma once

#include "records/decode.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <compare>
#include <limits>
#include <optional>

class PlazaDecimal {
public:
    constexpr PlazaDecimal() = default;
    static constexpr PlazaDecimal fromCents(qint64 cents) { return normalized(cents, -2); }
    static constexpr PlazaDecimal fromMicros(qint64 micros) { return normalized(micros, -6); }

    // Exact reading of a decimal text: optional sign, digits, optional fraction, optional
    // exponent ("12", "-0.5", "1.25e3"). Empty when the text is no such number or has more
    // significant digits than 18.
    static std::optional<PlazaDecimal> fromText(const QString& text) {
        qsizetype i = 0;
        const qsizetype n = text.size();
        bool negative = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
        QString digits;
        int fractionDigits = 0;
        bool seenPoint = false;
        bool anyDigit = false;
        for (; i < n; ++i) {
            const QChar c = text[i];
            if (c >= u'0' && c <= u'9') {
                anyDigit = true;
                if (seenPoint) ++fractionDigits;
                if (!digits.isEmpty() || c != u'0') digits.append(c);
            } else if (c == u'.' && !seenPoint) {
                seenPoint = true;
            } else {
                break;
            }
        }
        if (!anyDigit) return std::nullopt;
        int exponent = 0;
        if (i < n) {
            if (text[i] != u'e' && text[i] != u'E') return std::nullopt;
            ++i;
            bool expNegative = false;
            if (i < n && (text[i] == u'-' || text[i] == u'+')) expNegative = text[i++] == u'-';
            if (i >= n) return std::nullopt;
            for (; i < n; ++i) {
                const QChar c = text[i];
                if (c < u'0' || c > u'9') return std::nullopt;
                exponent = exponent * 10 + (c.unicode() - u'0');
                if (exponent > 100000) return std::nullopt;
            }
            if (expNegative) exponent = -exponent;
        }
        exponent -= fractionDigits;
        while (!digits.isEmpty() && digits.back() == u'0') {
            digits.chop(1);
            ++exponent;
        }
        if (digits.isEmpty()) return PlazaDecimal();
        if (digits.size() > 18) return std::nullopt;
        qint64 v = 0;
        for (const QChar c : digits) v = v * 10 + (c.unicode() - u'0');
        return normalized(negative ? -v : v, exponent);
    }

    // The number of a JSON value: exact, or empty (see the top of this file).
    template <class V> static std::optional<PlazaDecimal> fromJson(const V& v) {
        if (!v.isDouble()) return std::nullopt;
        const double d = v.toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        if (std::trunc(d) == d) {
            if (const std::optional<qint64> i = plaza::decode::exactInteger(v)) return normalized(*i, 0);
        }
        const QString shortest = QString::number(d, 'e', QLocale::FloatingPointShortest);
        const qsizetype e = shortest.indexOf(u'e');
        const QString mantissa = shortest.left(e);
        qsizetype significant = 0;
        for (const QChar c : mantissa)
            if (c >= u'0' && c <= u'9') ++significant;
        if (significant > 15) return std::nullopt;  // the written text may have had more digits
        return fromText(shortest);
    }

    // The amount in millionths, when it is exact in millionths and fits.
    std::optional<qint64> micros() const { return scaled(6); }
    // The amount in whole cents when it is exact in cents and fits; empty when it has a
    // fraction of a cent (never rounded).
    std::optional<qint64> cents() const { return scaled(2); }

    // Plain decimal text without trailing zeros: "1234.5", "-0.25", "20", "1000000000000000000000".
    QString toString() const {
        if (m_coefficient == 0) return QStringLiteral("0");
        const bool negative = m_coefficient < 0;
        const quint64 a = negative ? quint64(0) - quint64(m_coefficient) : quint64(m_coefficient);
        QString digits = QString::number(a);
        QString out;
        if (m_exponent >= 0) {
            out = digits + QString(m_exponent, u'0');
        } else {
            const qsizetype point = digits.size() + m_exponent;  // digits before the point
            if (point > 0) out = digits.left(point) + u'.' + digits.mid(point);
            else out = QStringLiteral("0.") + QString(-point, u'0') + digits;
        }
        return negative ? u'-' + out : out;
    }

    // Text with at least `decimals` decimals, e.g. 2 for dollars and cents. Digits beyond
    // `decimals` are kept (never rounded).
    QString toFixed(int decimals) const {
        QString t = toString();
        const qsizetype point = t.indexOf(u'.');
        const int have = point < 0 ? 0 : int(t.size() - point - 1);
        if (have >= decimals) return t;
        if (point < 0) t += u'.';
        t += QString(decimals - have, u'0');
        return t;
    }

    // The nearest double, for display sums and arithmetic that is shown rounded.
    double toDouble() const { return toString().toDouble(); }
    // The JSON number for a request body (reads back as this value).
    QJsonValue toJson() const { return QJsonValue(toDouble()); }

    bool operator==(const PlazaDecimal&) const = default;  // normalized: one form per value
    std::strong_ordering operator<=>(const PlazaDecimal& o) const {
        const int sa = sign(), sb = o.sign();
        if (sa != sb) return sa <=> sb;
        if (sa == 0) return std::strong_ordering::equal;
        const std::strong_ordering magnitude = compareMagnitude(*this, o);
        return sa > 0 ? magnitude : 0 <=> magnitude;
    }

    qint64 coefficient() const { return m_coefficient; }
    int exponent() const { return m_exponent; }

private:
    constexpr PlazaDecimal(qint64 coefficient, int exponent) : m_coefficient(coefficient), m_exponent(exponent) {}
    static constexpr PlazaDecimal normalized(qint64 coefficient, int exponent) {
        if (coefficient == 0) return PlazaDecimal();
        while (coefficient % 10 == 0) {
            coefficient /= 10;
            ++exponent;
        }
        return PlazaDecimal(coefficient, exponent);
    }
    int sign() const { return m_coefficient > 0 ? 1 : m_coefficient < 0 ? -1 : 0; }
    static std::strong_ordering compareMagnitude(const PlazaDecimal& a, const PlazaDecimal& b) {
        auto digits = [](const PlazaDecimal& d) {
            const quint64 m = d.m_coefficient < 0 ? quint64(0) - quint64(d.m_coefficient) : quint64(d.m_coefficient);
            return QString::number(m);
        };
        QString da = digits(a), db = digits(b);
        const qint64 ma = da.size() + qint64(a.m_exponent), mb = db.size() + qint64(b.m_exponent);
        if (ma != mb) return ma <=> mb;
        const qsizetype len = std::max(da.size(), db.size());
        da = da.leftJustified(len, u'0');
        db = db.leftJustified(len, u'0');
        const int c = QString::compare(da, db);
        return c <=> 0;
    }
    // coefficient × 10^(exponent + places), when whole and within 64 bits.
    std::optional<qint64> scaled(int places) const {
        qint64 v = m_coefficient;
        int shift = m_exponent + places;
        if (shift < 0) return std::nullopt;  // a fraction below the unit (coefficient has no trailing zeros)
        for (; shift > 0; --shift) {
            if (v > std::numeric_limits<qint64>::max() / 10 || v < std::numeric_limits<qint64>::min() / 10)
                return std::nullopt;
            v *= 10;
        }
        return v;
    }

    qint64 m_coefficient = 0;  // no trailing zeros
    int m_exponent = 0;
};

inline size_t qHash(const PlazaDecimal& d, size_t seed = 0) {
    return qHash(d.coefficient(), seed) ^ (qHash(d.exponent(), seed) << 1);
}

namespace plaza::decode {
template <> struct Decoder<PlazaDecimal> {
    template <class V> static PlazaDecimal read(const V& v) {
        const auto d = PlazaDecimal::fromJson(v);
        if (!d) fail();
        return *d;
    }
};
}  // namespace plaza::decode
