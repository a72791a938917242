#include "screenkit/list_delegate.h"

#include "design/icons.h"
#include "design/metrics.h"
#include "design/tokens.h"
#include "screenkit/keyed_list_model.h"

#include <QPainter>
#include <QPainterPath>

void PlazaListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected || hovered) {
        QPainterPath shape;
        shape.addRoundedRect(row, PlazaRadius::control, PlazaRadius::control);
        p->fillPath(shape, (selected ? PlazaTokens::selectedRow : PlazaTokens::muted).current());
    }
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(PlazaTokens::primary.current(), 2));
        p->setBrush(Qt::NoBrush);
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
        const qreal w = QFontMetricsF(small).horizontalAdvance(trailing);
        p->drawText(QRectF(right - w, row.top(), w, row.height()), Qt::AlignVCenter | Qt::AlignRight, trailing);
        right -= w + PlazaSpacing::m;
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(PlazaKeyedListModel::SubtitleRole).toString();
    const QFont body = PlazaTokens::Typeface::body();
    const QRectF text(x, row.top(), std::max<qreal>(0, right - x), row.height());
    p->setFont(body);
    p->setPen(PlazaTokens::foreground.current());
    if (subtitle.isEmpty()) {
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(body).elidedText(title, Qt::ElideRight, text.width()));
    } else {
        const qreal half = text.height() / 2;
        p->drawText(QRectF(text.left(), text.top(), text.width(), half), Qt::AlignBottom | Qt::AlignLeft,
                    QFontMetricsF(body).elidedText(title, Qt::ElideRight, text.width()));
        p->setFont(small);
        p->setPen(PlazaTokens::mutedForeground.current());
        p->drawText(QRectF(text.left(), text.top() + half, text.width(), half), Qt::AlignTop | Qt::AlignLeft,
                    QFontMetricsF(small).elidedText(subtitle, Qt::ElideRight, text.width()));
    }
    p->restore();
}

QSize PlazaListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool twoLines = !index.data(PlazaKeyedListModel::SubtitleRole).toString().isEmpty();
    return {option.rect.width() > 0 ? option.rect.width() : 200, twoLines ? 44 : PlazaSize::rowHeight + 4};
}
