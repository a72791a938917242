// Semantic tones (badges, pills, banners, initials) and the older palette names.
#pragma once

#include "design/tokens.h"

enum class PlazaTone { neutral, info, success, warning, destructive, brand, purple, outline };

// The five-step scale of status pills, notice banners and metric tiles.
enum class PlazaPillTone { neutral, info, good, warn, bad };

namespace plaza::tone {

PlazaColor foreground(PlazaTone tone);
PlazaColor background(PlazaTone tone);
// neutral→neutral, info→info, good→success, warn→warning, bad→destructive.
PlazaTone fromPill(PlazaPillTone tone);
const QList<PlazaTone>& all();
QString name(PlazaTone tone);

}  // namespace plaza::tone

// Older palette names kept as aliases of the tokens (the very same colours).
struct PlazaVisualStyle {
    static constexpr PlazaColor ink = PlazaTokens::foreground;
    static constexpr PlazaColor blue = PlazaTokens::primary;
    static constexpr PlazaColor canvas = PlazaTokens::background;
    static constexpr PlazaColor line = PlazaTokens::border;
    static constexpr PlazaColor muted = PlazaTokens::mutedForeground;
    static constexpr PlazaColor surface = PlazaTokens::card;
    static constexpr PlazaColor subtle = PlazaTokens::muted;
    static constexpr PlazaColor good = PlazaTokens::success;
    static constexpr PlazaColor warn = PlazaTokens::warning;
    static constexpr PlazaColor bad = PlazaTokens::destructive;
};

// The fill of an inset area inside a card.
struct PlazaCardWell {
    static constexpr PlazaColor fill = PlazaTokens::muted.opacity(0.45);
};
