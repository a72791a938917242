// The task collection's list model and painters: section headings, task rows, post rows and
// board cards, one painted row each (never a widget per row), and the list that lays out only the
// titles in sight, so ten thousand tasks open and scroll as smoothly as ten.
#pragma once

#include "records/support.h"

#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>
#include <array>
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

// The heights of task titles wrapped to one width, for painted rows. Laying a title out (shaping
// it and breaking its lines) is the costly part of a row, and even reading ten thousand titles
// is slow, so a task's row counts one line of title until it is settled (comes into sight or is
// scrolled to): then its title is laid out once and keeps that height. A title of plain Latin
// letters whose widest possible shaping still fits the width is one line without being laid out.
class PlazaSupportTitleHeights {
public:
    // Heights for the `tasks` tasks of one index (`stamp` names it) in `font` wrapped to
    // `width`; another index, face or width forgets what was measured.
    void use(const QFont& font, int width, quint64 stamp, int tasks);
    // Task `task`'s title: its laid-out height once settled, one line until then.
    int height(int task) const;
    bool settled(int task) const;
    // Lays task `task`'s title out unless it was; true when its height is not one line.
    bool settle(int task, const QString& title);
    // The height of `title` at once (rows that are not tasks: posts), remembered by title.
    int measure(const QFont& font, const QString& title, int width);
    // The height of `title` laid out in `font` and `width` (what a row paints).
    static int laidOut(const QFont& font, const QString& title, int width);

private:
    void useFace(const QFont& font, int width);
    // The title's height in the face and width in use.
    int exact(const QString& title);
    // The title's width on one line at most, or -1 when its letters are not all plain Latin.
    qreal widestLine(const QString& title);
    QFont m_font;
    int m_width = -1;
    quint64 m_stamp = 0;
    int m_line = 0;  // one line's laid-out height
    std::array<qreal, 0x180> m_advances{};  // per letter, 0 until asked
    QList<int> m_tasks;               // by task, -1 until settled
    QHash<QString, int> m_byTitle;    // what `measure` laid out
};

// A delegate whose rows' heights may be estimates until they are settled.
class PlazaSupportMeasuredDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Lays the row's title out at the view's width if only an estimate was known; true when the
    // row's height changed.
    virtual bool settle(const QAbstractItemView* view, const QModelIndex& index) = 0;
};

// Paints headings, task rows and post rows (the list, calendar and Me layouts).
class PlazaSupportRowDelegate : public PlazaSupportMeasuredDelegate {
    Q_OBJECT
public:
    using PlazaSupportMeasuredDelegate::PlazaSupportMeasuredDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool settle(const QAbstractItemView* view, const QModelIndex& index) override;
    // Over the review mark: "Needs review before it goes out".
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // Wrapped title heights by title, for the width they were measured at (ten thousand rows
    // are measured once, not on every keystroke).
    mutable PlazaSupportTitleHeights m_heights;
};

// Paints a board card.
class PlazaSupportCardDelegate : public PlazaSupportMeasuredDelegate {
    Q_OBJECT
public:
    using PlazaSupportMeasuredDelegate::PlazaSupportMeasuredDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool settle(const QAbstractItemView* view, const QModelIndex& index) override;

private:
    mutable PlazaSupportTitleHeights m_heights;
};

// The list of the Work tab's layouts. A list of up to `kMeasuredWhole` rows is measured whole
// before it is laid out; a longer one settles (with its measured delegate) only the rows that
// will be in sight, before it paints and before it scrolls to a row, so what is seen is exact
// while the rows out of sight cost nothing to lay out.
class PlazaSupportListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kMeasuredWhole = 400;
    using QListView::QListView;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    // Shows `index` as the chosen row (none when invalid), scrolled into sight. Only while the
    // list has the keyboard is the row also its current one: a screen reader is told a list's
    // current row has the focus, so the row is current only while the list has it, and becomes
    // current again when the list gets the keyboard back.
    void showChosen(const QModelIndex& index);

protected:
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Settles rows `first` to `last`; lays the list out again when a height changed (and
    // `relayout`); true when one did.
    bool settleRows(int first, int last, bool relayout = true);
    void settleInSight();
    bool m_settling = false;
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
