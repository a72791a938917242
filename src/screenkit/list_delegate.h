// The row painter of the keyed list model: title, optional subtitle, symbol and trailing
// text, the selected row and the focus ring, all from the design tokens resolved when
// painted (a theme switch repaints correctly).
//
// Painting a row shapes each of its texts once: a text that fits is drawn as it is (whether it
// fits is told from the widest its letters can be, without shaping it), a trailing text's width
// comes from drawing it, and the short words of the interface (a pill's "Done", a count) are
// measured once per font. The helpers serve every painted list built on this one.
#pragma once

#include <QStyledItemDelegate>

class PlazaListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // `text` on one line in `rect` in `font` (the painter's font), as QPainter::drawText draws
    // it, cut at the end with an ellipsis when it is wider than `rect`.
    static void drawLine(QPainter* painter, const QRectF& rect, int flags, const QString& text, const QFont& font);
    // `text` on one line ending at `rect`'s right edge, aligned vertically by `flags`; returns
    // its width.
    static qreal drawAtRight(QPainter* painter, const QRectF& rect, int flags, const QString& text);
    // The width of a short text of the interface (a pill's word, a count) in `font`.
    static qreal wordWidth(const QFont& font, const QString& text);
    // The widest `text` can be in `font` once shaped, or -1 when that cannot be told without
    // shaping it (letters other than plain Latin ones, line breaks).
    static qreal widestLine(const QFont& font, const QString& text);
};
