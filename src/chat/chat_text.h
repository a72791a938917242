// Chat text laid out as the rows draw it: wrapped at word boundaries, and inside a word wider
// than the row (a long link, a run of letters), so nothing is cut at the row's edge.
#pragma once

#include <QString>

class QFont;
class QPainter;
class QRect;

namespace ChatText {

// The height of `text` in `font` wrapped at `width` (line breaks kept).
int wrappedHeight(const QString& text, const QFont& font, int width);
// Draws `text` from the rect's top left, wrapped at its width, in the painter's pen. With
// `maxLines` above 0 it shows at most that many lines, the last one ending in "…" when text is
// left over.
void drawWrapped(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, int maxLines = 0);

}  // namespace ChatText
