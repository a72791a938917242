/*
 * Draws a list row from the model's roles and measures text through a cache kept per font.
 * Painting runs from the back to the front and from the edges inward: fill, focus ring, symbol and
 * trailing text first, then title and subtitle in the width those leave. The line helper decides
 * from cached letter advances whether a text can be drawn without eliding it. The cache is static
 * and has no lock, so all callers must stay on one thread.
 */
#include "screenkit/list_delegate.h"

#include "design/icons.h"
#include "design/metrics.h"
#include "design/tokens.h"
#include "screenkit/keyed_list_model.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <vector>

namespace {

// What is known of a font: its letters' advances (0 until asked) and its words' widths.
struct FontFacts {
    QFont font;
    // Indexed by UTF-16 code unit; the size matches the 0x180 bound that widestLine checks before
    // it indexes.
    std::array<qreal, 0x180> advances{};
    QHash<QString, qreal> words;
};

// The reference holds only until the next call, which may clear the vector or make it reallocate.
// Callers use it for one font and drop it.
FontFacts& factsOf(const QFont& font) {
    static std::vector<FontFacts> known;
    for (FontFacts& f : known)
        if (f.font == font) return f;
    // A few faces serve the lists; a change of text size makes new ones.
    if (known.size() >= 16) known.clear();
    known.push_back(FontFacts{font, {}, {}});
    return known.back();
}

}  // namespace

// Adds up the advances of single letters, then widens the sum: letters adding up to 100 give 105.
// An empty text gives 2 and leaves the cache alone.
qreal PlazaListDelegate::widestLine(const QFont& font, const QString& text) {
    // Plain Latin: printable ASCII and Latin-1 and Latin Extended-A letters, which every text
    // face has; no controls (a line break), no combining marks, nothing shaped across letters.
    FontFacts* facts = nullptr;
    qreal sum = 0;
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    for (const char16_t* end = c + text.size(); c != end; ++c) {
        const char16_t u = *c;
        if (u >= 0x180 || u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xad) return -1;
        // Looked up once per text, at the first accepted letter, since finding the entry compares
        // fonts.
        if (!facts) facts = &factsOf(font);
        qreal& advance = facts->advances[u];
        // Zero marks a letter not yet measured, so one that really has no advance is stored as
        // 0.01 and not measured on every call.
        if (advance == 0) advance = qMax<qreal>(QFontMetricsF(font).horizontalAdvance(QChar(u)), 0.01);
        sum += advance;
    }
    // Shaping only brings letters closer (kerning, ligatures) but by rounding: leave room for it.
    return sum * 1.03 + 2;
}

void PlazaListDelegate::drawLine(QPainter* painter, const QRectF& rect, int flags, const QString& text, const QFont& font) {
    if (text.isEmpty()) return;
    // The estimate may be too wide but that costs only time: with letters adding up to 96 in a
    // width of 100 it gives 100.88, and elidedText then returns a text that fits unchanged. An
    // unknown width (-1) takes the same path.
    const qreal widest = widestLine(font, text);
    if (widest >= 0 && widest <= rect.width()) {
        painter->drawText(rect, flags, text);
        return;
    }
    painter->drawText(rect, flags, QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width()));
}

qreal PlazaListDelegate::drawAtRight(QPainter* painter, const QRectF& rect, int flags, const QString& text) {
    if (text.isEmpty()) return 0;
    QRectF drawn;
    // The caller's horizontal alignment is masked out so that it cannot compete with AlignRight;
    // the vertical flags stay.
    painter->drawText(rect, (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignRight, text, &drawn);
    return drawn.width();
}

qreal PlazaListDelegate::wordWidth(const QFont& font, const QString& text) {
    if (text.isEmpty()) return 0;
    FontFacts& facts = factsOf(font);
    auto it = facts.words.constFind(text);
    if (it == facts.words.constEnd()) {
        // Emptied before the insertion, which sets the iterator anew; the old one would not
        // survive the clear.
        if (facts.words.size() >= 512) facts.words.clear();
        it = facts.words.insert(text, QFontMetricsF(font).horizontalAdvance(text));
    }
    return *it;
}

void PlazaListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected || hovered) {
        QPainterPath shape;
        shape.addRoundedRect(row, PlazaRadius::control, PlazaRadius::control);
        // Selection wins over hover when a row has both.
        p->fillPath(shape, (selected ? PlazaTokens::selectedRow : PlazaTokens::muted).current());
    }
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(PlazaTokens::primary.current(), 2));
        p->setBrush(Qt::NoBrush);
        // The 2 wide pen reaches 1 to each side of its path, so the inset of 1 keeps the ring
        // inside the row.
        p->drawRoundedRect(row.adjusted(1, 1, -1, -1), PlazaRadius::control, PlazaRadius::control);
    }
    qreal x = row.left() + PlazaSpacing::m;
    const QString symbol = index.data(PlazaKeyedListModel::SymbolRole).toString();
    if (!symbol.isEmpty()) {
        const qreal s = 16;
        PlazaIcons::paint(p, QRectF(x, row.center().y() - s / 2, s, s), symbol, PlazaTokens::mutedForeground.current());
        x += s + PlazaSpacing::m;
    }
    qreal right = row.right() - PlazaSpacing::m;
    const QString trailing = index.data(PlazaKeyedListModel::TrailingRole).toString();
    const QFont small = PlazaTokens::Typeface::small();
    if (!trailing.isEmpty()) {
        p->setFont(small);
        p->setPen(PlazaTokens::mutedForeground.current());
        // Drawn before the title because its width is known only from drawing, and the title must
        // end left of it.
        const qreal w = drawAtRight(p, QRectF(x, row.top(), std::max<qreal>(0, right - x), row.height()), Qt::AlignVCenter, trailing);
        right -= w + PlazaSpacing::m;
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(PlazaKeyedListModel::SubtitleRole).toString();
    const QFont body = PlazaTokens::Typeface::body();
    // Clamped, since in a narrow row the symbol and trailing text can leave less than nothing.
    const QRectF text(x, row.top(), std::max<qreal>(0, right - x), row.height());
    p->setFont(body);
    p->setPen(PlazaTokens::foreground.current());
    if (subtitle.isEmpty()) {
        drawLine(p, text, Qt::AlignVCenter | Qt::AlignLeft, title, body);
    } else {
        const qreal half = text.height() / 2;
        // The title sits at the bottom of the upper half and the subtitle at the top of the lower
        // one, so the two lines meet at the row's middle.
        drawLine(p, QRectF(text.left(), text.top(), text.width(), half), Qt::AlignBottom | Qt::AlignLeft, title, body);
        p->setFont(small);
        p->setPen(PlazaTokens::mutedForeground.current());
        drawLine(p, QRectF(text.left(), text.top() + half, text.width(), half), Qt::AlignTop | Qt::AlignLeft, subtitle, small);
    }
    p->restore();
}

QSize PlazaListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool twoLines = !index.data(PlazaKeyedListModel::SubtitleRole).toString().isEmpty();
    // The 44 of a two-line row loses 1 at the top and bottom in paint, which leaves 21 for each
    // line. The width of 200 stands in while the option has no rectangle.
    return {option.rect.width() > 0 ? option.rect.width() : 200, twoLines ? 44 : PlazaSize::rowHeight + 4};
}
