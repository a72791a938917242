/*
 * Turns a semantic tone into colour tokens, and also lists and names the tones. Text and fill are
 * looked up separately, so a caller passes the same tone to both lookups to get a matching pair.
 * The five-step pill scale has no colours of its own here: it is first mapped to a tone and then
 * takes the same path.
 */
#include "design/tones.h"

namespace plaza::tone {

PlazaColor foreground(PlazaTone tone) {
    switch (tone) {
    case PlazaTone::neutral: return PlazaTokens::secondaryForeground;
    case PlazaTone::info: return PlazaTokens::info;
    case PlazaTone::success: return PlazaTokens::success;
    case PlazaTone::warning: return PlazaTokens::warning;
    case PlazaTone::destructive: return PlazaTokens::destructive;
    case PlazaTone::brand: return PlazaTokens::brandSoftForeground;
    case PlazaTone::purple: return PlazaTokens::purple;
    // An outline tone has no fill, so its text takes the ordinary foreground.
    case PlazaTone::outline: return PlazaTokens::foreground;
    }
    // Reached only by a value outside the enum. Without a default label, a compiler can warn when
    // a new tone has no case.
    return PlazaTokens::foreground;
}

PlazaColor background(PlazaTone tone) {
    switch (tone) {
    case PlazaTone::neutral: return PlazaTokens::secondary;
    case PlazaTone::info: return PlazaTokens::infoSoft;
    case PlazaTone::success: return PlazaTokens::successSoft;
    case PlazaTone::warning: return PlazaTokens::warningSoft;
    case PlazaTone::destructive: return PlazaTokens::destructiveSoft;
    case PlazaTone::brand: return PlazaTokens::brandSoft;
    case PlazaTone::purple: return PlazaTokens::purpleSoft;
    case PlazaTone::outline: return PlazaColor::clear();
    }
    return PlazaColor::clear();
}

PlazaTone fromPill(PlazaPillTone tone) {
    switch (tone) {
    case PlazaPillTone::neutral: return PlazaTone::neutral;
    case PlazaPillTone::info: return PlazaTone::info;
    case PlazaPillTone::good: return PlazaTone::success;
    case PlazaPillTone::warn: return PlazaTone::warning;
    case PlazaPillTone::bad: return PlazaTone::destructive;
    }
    return PlazaTone::neutral;
}

const QList<PlazaTone>& all() {
    static const QList<PlazaTone> tones{PlazaTone::neutral,     PlazaTone::info,  PlazaTone::success,
                                        PlazaTone::warning,     PlazaTone::destructive, PlazaTone::brand,
                                        PlazaTone::purple,      PlazaTone::outline};
    return tones;
}

QString name(PlazaTone tone) {
    // The enum value is the index, so this order must match the declaration of PlazaTone: brand is
    // 5 and picks "brand".
    static const char* names[] = {"neutral", "info", "success", "warning", "destructive", "brand", "purple", "outline"};
    return QLatin1String(names[static_cast<int>(tone)]);
}

}  // namespace plaza::tone
