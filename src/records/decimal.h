// PlazaDecimal: an exact decimal for the few money figures the service sends in dollars
// (proposal prices and monthly amounts) instead of integer cents.
//
// JSON carries these as numbers. The value is taken from the shortest text that reads back
// as the same binary number (what the service wrote, e.g. 1234.56), and kept as an integer
// count of millionths, so no binary fraction ever reaches arithmetic or display. A number
// with more than six decimals, or beyond about nine trillion, is no money figure and fails
// the reply like any other malformed value.
#pragma once

#include "records/decode.h"

#include <QLocale>
#include <QString>
#include <compare>
#include <optional>

class PlazaDecimal {
public:
    static constexpr qint64 kScale = 1000000;  // millionths

    constexpr PlazaDecimal() = default;
    static constexpr PlazaDecimal fromMicros(qint64 micros) { return PlazaDecimal(micros); }
    static constexpr PlazaDecimal fromCents(qint64 cents) { return PlazaDecimal(cents * 10000); }

    // Exact reading of a decimal text: optional sign, digits, optional fraction, optional
    // exponent ("12", "-0.5", "1.25e3"). Empty when the text is no such number or is not
    // exact in millionths.
    static std::optional<PlazaDecimal> fromText(const QString& text) {
        QString s = text;
        bool negative = false;
        int i = 0;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
            negative = s[i] == u'-';
            ++i;
        }
        QString digits;
        int fractionDigits = 0;
        bool seenPoint = false;
        bool anyDigit = false;
        for (; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c >= u'0' && c <= u'9') {
                digits.append(c);
                anyDigit = true;
                if (seenPoint) ++fractionDigits;
            } else if (c == u'.' && !seenPoint) {
                seenPoint = true;
            } else {
                break;
            }
        }
        if (!anyDigit) return std::nullopt;
        int exponent = 0;
        if (i < s.size()) {
            if (s[i] != u'e' && s[i] != u'E') return std::nullopt;
            ++i;
            bool expNegative = false;
            if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
                expNegative = s[i] == u'-';
                ++i;
            }
            if (i >= s.size()) return std::nullopt;
            for (; i < s.size(); ++i) {
                const QChar c = s[i];
                if (c < u'0' || c > u'9') return std::nullopt;
                exponent = exponent * 10 + (c.unicode() - u'0');
                if (exponent > 400) return std::nullopt;
            }
            if (expNegative) exponent = -exponent;
        }
        // value = digits × 10^(exponent - fractionDigits); micros = digits × 10^(shift)
        int shift = exponent - fractionDigits + 6;
        // Drop leading zeros; trailing zeros may be absorbed by a negative shift.
        while (digits.size() > 1 && digits.front() == u'0') digits.remove(0, 1);
        while (shift < 0 && digits.size() > 1 && digits.back() == u'0') {
            digits.chop(1);
            ++shift;
        }
        if (digits == QLatin1String("0")) return PlazaDecimal(0);
        if (shift < 0) return std::nullopt;  // finer than a millionth
        if (digits.size() + shift > 18) return std::nullopt;  // out of range
        qint64 v = 0;
        for (const QChar c : digits) v = v * 10 + (c.unicode() - u'0');
        for (int k = 0; k < shift; ++k) v *= 10;
        return PlazaDecimal(negative ? -v : v);
    }

    // The number as JSON gave it: the shortest decimal text that reads back as `d`.
    static std::optional<PlazaDecimal> fromDouble(double d) {
        if (!std::isfinite(d)) return std::nullopt;
        return fromText(QString::number(d, 'g', QLocale::FloatingPointShortest));
    }

    qint64 micros() const { return m_micros; }

    // The amount in whole cents when it is exact in cents; empty when it has a fraction of a
    // cent (never rounded).
    std::optional<qint64> cents() const {
        if (m_micros % 10000 != 0) return std::nullopt;
        return m_micros / 10000;
    }

    // Plain decimal text without trailing zeros: "1234.5", "-0.25", "20".
    QString toString() const {
        const bool negative = m_micros < 0;
        const quint64 a = negative ? quint64(0) - quint64(m_micros) : quint64(m_micros);
        QString whole = QString::number(a / kScale);
        QString frac = QStringLiteral("%1").arg(a % kScale, 6, 10, QLatin1Char('0'));
        while (!frac.isEmpty() && frac.back() == u'0') frac.chop(1);
        QString out = negative ? QStringLiteral("-") : QString();
        out += whole;
        if (!frac.isEmpty()) out += u'.' + frac;
        return out;
    }

    // Text with a fixed number of decimals (0 to 6), e.g. 2 for dollars and cents. Digits
    // beyond `decimals` are cut only when they are zeros; otherwise they are kept.
    QString toFixed(int decimals) const {
        QString t = toString();
        const qsizetype point = t.indexOf(u'.');
        const int have = point < 0 ? 0 : int(t.size() - point - 1);
        if (have >= decimals) return t;
        if (point < 0) t += u'.';
        t += QString(decimals - have, u'0');
        return t;
    }

    // The JSON number for a request body (reads back as this value).
    QJsonValue toJson() const { return QJsonValue(toString().toDouble()); }

    bool operator==(const PlazaDecimal&) const = default;
    auto operator<=>(const PlazaDecimal&) const = default;

private:
    constexpr explicit PlazaDecimal(qint64 micros) : m_micros(micros) {}
    qint64 m_micros = 0;
};

inline size_t qHash(const PlazaDecimal& d, size_t seed = 0) { return qHash(d.micros(), seed); }

namespace plaza::decode {
template <> struct Decoder<PlazaDecimal> {
    static PlazaDecimal read(const QJsonValue& v) {
        if (!v.isDouble()) fail();
        const auto d = PlazaDecimal::fromDouble(v.toDouble());
        if (!d) fail();
        return *d;
    }
};
}  // namespace plaza::decode
