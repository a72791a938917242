// The appearance choices as they travel on the wire: each choice is sent and received as its
// raw value.
#pragma once

#include <QList>
#include <QString>
#include <optional>

// Maps three closed sets of choices to their wire text and back. The rawValue overloads turn a
// case into text with a switch; fromRawValue goes the other way by walking the list of cases and
// comparing each one's rawValue, so both directions rest on the same strings. A case left out of
// its list would still be written out but could not be read back.
enum class PlazaAccentColor { blue, purple, pink, red, orange, green, graphite };
enum class PlazaTextSize { standard, large, larger };
enum class PlazaBackground { automatic, sky, night, slate };  // raw value of `automatic` is "auto"

namespace plaza::appearance {

inline const QList<PlazaAccentColor>& accents() {
    static const QList<PlazaAccentColor> all{PlazaAccentColor::blue, PlazaAccentColor::purple, PlazaAccentColor::pink,
                                             PlazaAccentColor::red, PlazaAccentColor::orange, PlazaAccentColor::green,
                                             PlazaAccentColor::graphite};
    return all;
}
inline const QList<PlazaTextSize>& textSizes() {
    static const QList<PlazaTextSize> all{PlazaTextSize::standard, PlazaTextSize::large, PlazaTextSize::larger};
    return all;
}
inline const QList<PlazaBackground>& backgrounds() {
    static const QList<PlazaBackground> all{PlazaBackground::automatic, PlazaBackground::sky, PlazaBackground::night,
                                            PlazaBackground::slate};
    return all;
}

inline QString rawValue(PlazaAccentColor a) {
    switch (a) {
    case PlazaAccentColor::blue: return QStringLiteral("blue");
    case PlazaAccentColor::purple: return QStringLiteral("purple");
    case PlazaAccentColor::pink: return QStringLiteral("pink");
    case PlazaAccentColor::red: return QStringLiteral("red");
    case PlazaAccentColor::orange: return QStringLiteral("orange");
    case PlazaAccentColor::green: return QStringLiteral("green");
    case PlazaAccentColor::graphite: return QStringLiteral("graphite");
    }
    // Reached only by a value that is no enumerator, such as one cast from an int; the result is
    // then a null string.
    return {};
}
inline QString rawValue(PlazaTextSize s) {
    switch (s) {
    case PlazaTextSize::standard: return QStringLiteral("standard");
    case PlazaTextSize::large: return QStringLiteral("large");
    case PlazaTextSize::larger: return QStringLiteral("larger");
    }
    return {};
}
inline QString rawValue(PlazaBackground b) {
    switch (b) {
    // `auto` is a C++ keyword, so this enumerator cannot carry the name of its wire text.
    case PlazaBackground::automatic: return QStringLiteral("auto");
    case PlazaBackground::sky: return QStringLiteral("sky");
    case PlazaBackground::night: return QStringLiteral("night");
    case PlazaBackground::slate: return QStringLiteral("slate");
    }
    return {};
}

// The case whose raw value is exactly `text`, or none.
template <class E> std::optional<E> fromRawValue(const QString& text) {
    const QList<E>* all = nullptr;
    // The choice has to be made at compile time: the lists have different element types, so a
    // plain if would not compile. Any E other than the first two takes the last branch, which
    // compiles only for PlazaBackground.
    if constexpr (std::is_same_v<E, PlazaAccentColor>) all = &accents();
    else if constexpr (std::is_same_v<E, PlazaTextSize>) all = &textSizes();
    else all = &backgrounds();
    // "night" is compared with "auto" and "sky" before it matches; "Night" matches nothing.
    for (E e : *all)
        if (rawValue(e) == text) return e;
    return std::nullopt;
}

}  // namespace plaza::appearance
