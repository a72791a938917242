// The row painter of the keyed list model: title, optional subtitle, symbol and trailing
// text, the selected row and the focus ring, all from the design tokens resolved when
// painted (a theme switch repaints correctly).
#pragma once

#include <QStyledItemDelegate>

class PlazaListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
