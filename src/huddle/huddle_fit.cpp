#include "huddle/huddle_media.h"

#include <algorithm>

QSize huddleFitWithin(QSize source, QSize box) {
    if (source.isEmpty() || box.isEmpty()) return {};
    // One scale for both sides (the smaller of the two), never enlarging.
    const double scale = std::min({1.0, double(box.width()) / source.width(), double(box.height()) / source.height()});
    auto even = [](double v) { return std::max(2, int(v) & ~1); };
    return QSize(even(source.width() * scale), even(source.height() * scale));
}
