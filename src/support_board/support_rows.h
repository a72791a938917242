// The task collection's list model and painters: section headings, task rows, post rows and
// board cards, one painted row each (never a widget per row), so ten thousand tasks scroll as
// smoothly as ten.
#pragma once

#include "records/support.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>
#include <functional>

class PlazaSupportBoardModel;

class PlazaSupportRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { heading, task, post };
    struct Item {
        Kind kind = Kind::task;
        int index = -1;  // task index (into the board's tasks) or post index
        QString text;    // a heading's text
    };
    enum Role { KindRole = Qt::UserRole + 1, IDRole };

    explicit PlazaSupportRowsModel(const PlazaSupportBoardModel& board, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setItems(QList<Item> items);
    const Item& item(int row) const { return m_items.at(row); }
    // The row of a task or post id, or -1.
    int rowOf(const QString& id) const;
    const PlazaSupportBoardModel& board() const { return m_board; }

private:
    const PlazaSupportBoardModel& m_board;
    QList<Item> m_items;
};

// Paints headings, task rows and post rows (the list, calendar and Me layouts).
class PlazaSupportRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Over the review mark: "Needs review before it goes out".
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // Wrapped title heights by title, for the width they were measured at (ten thousand rows
    // are measured once, not on every keystroke).
    mutable QHash<QString, int> m_heights;
    mutable int m_width = -1;
};

// Paints a board card.
class PlazaSupportCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable QHash<QString, int> m_heights;
    mutable int m_width = -1;
};

// Paints a row of the posts review list (a keyed list model's title, client and status text):
// the title on up to two lines, the client and the status as a pill.
class PlazaSupportReviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

namespace PlazaSupportLook {
// The status pill's tone index (0 neutral, 1 info, 2 good, 3 warn, 4 bad).
int statusTone(const QString& status);
// Draws a small pill at `x` on the row's baseline area; returns its right edge.
int paintPill(QPainter* painter, int x, int centerY, const QString& text, int tone);
// A task that waits for review before it goes out shows the review mark (not once it is done).
bool needsReviewMark(const PlazaSupportTask& task);
// The review mark's tooltip and accessible text.
QString reviewMarkText();
// Where a task row of `rowRect` draws its review mark; empty when it has none.
QRectF reviewMarkRect(const QRect& rowRect, const QModelIndex& index);
}  // namespace PlazaSupportLook
