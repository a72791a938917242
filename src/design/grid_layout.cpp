/*
 * Two layouts that flow their items over as many lines as the width needs: one in equal columns,
 * the other at each item's preferred width. In both, place() does the arranging and returns the
 * height used; heightForWidth() runs it with `apply` false to measure, and setGeometry() runs it
 * with `apply` true to move the items. Measured and real heights agree because they come from the
 * same pass. Items whose isEmpty() is true, such as hidden widgets, take no cell and no gap.
 */
#include "design/grid_layout.h"

#include <QWidget>
#include <algorithm>

PlazaGridLayout::PlazaGridLayout(int minimumColumnWidth, int maximumColumns, QWidget* parent)
    : QLayout(parent), m_minimumColumnWidth(minimumColumnWidth), m_maximumColumns(std::max(1, maximumColumns)) {
    // place() gets the whole rectangle and heightForWidth() adds no margins, so both rely on these
    // being zero.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and has to delete them here, since QLayout's own destructor does not.
// Deleting an item leaves its widget to the parent widget.
PlazaGridLayout::~PlazaGridLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void PlazaGridLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* PlazaGridLayout::itemAt(int index) const {
    // Null past the end is how Qt's loops over a layout's items know when to stop.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* PlazaGridLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    // From here the caller owns the item.
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int PlazaGridLayout::columnsFor(int width) const {
    const int gap = std::max(0, spacing());
    int shown = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) ++shown;
    // n columns need n widths and n - 1 gaps, so one gap is added to the width before dividing.
    // With columns of 220 and a gap of 16, 692 gives 708 / 236 = 3 columns and 691 gives 2.
    const int fit = (width + gap) / std::max(1, m_minimumColumnWidth + gap);
    // The upper bound stays at least 1 when nothing is shown, as std::clamp needs low <= high.
    // Capping at the shown items lets two cards fill a wide row instead of leaving empty columns.
    return std::clamp(fit, 1, std::max(1, std::min(m_maximumColumns, shown)));
}

int PlazaGridLayout::heightForWidth(int width) const { return place(QRect(0, 0, width, 0), false); }

QSize PlazaGridLayout::sizeHint() const {
    const int gap = std::max(0, spacing());
    const int columns = std::min<int>(m_maximumColumns, std::max<qsizetype>(1, m_items.size()));
    // The inverse of columnsFor(): 3 columns of 220 with gaps of 16 ask for 692, which gives 3
    // columns again.
    const int width = columns * m_minimumColumnWidth + (columns - 1) * gap;
    return {width, heightForWidth(width)};
}

QSize PlazaGridLayout::minimumSize() const {
    int width = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) width = std::max(width, item->minimumSize().width());
    // The height comes from heightForWidth() at the width given; as a minimum, one row.
    return {std::min(width, m_minimumColumnWidth), heightForWidth(sizeHint().width())};
}

void PlazaGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int PlazaGridLayout::place(const QRect& rect, bool apply) const {
    const int gap = std::max(0, spacing());
    const int columns = columnsFor(rect.width());
    // The division rounds down, so a few pixels can stay free at the right: 700 in 3 columns with
    // gaps of 16 is 668 / 3 = 222 each, 2 left over.
    const int columnWidth = std::max(1, (rect.width() - (columns - 1) * gap) / columns);
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) shown << item;
    int y = rect.y();
    for (qsizetype start = 0; start < shown.size(); start += columns) {
        int rowHeight = 0;
        const qsizetype end = std::min<qsizetype>(shown.size(), start + columns);
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem* item = shown[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, std::max(h, item->minimumSize().height()));
        }
        // Items are moved after the whole row is measured, because each one is given the row's
        // full height.
        if (apply)
            for (qsizetype i = start; i < end; ++i)
                shown[i]->setGeometry(QRect(rect.x() + int(i - start) * (columnWidth + gap), y, columnWidth, rowHeight));
        y += rowHeight + gap;
    }
    // Each row added a gap below itself, so the last one comes off: rows of 80 and 100 with a gap
    // of 16 give 212 - 16 = 196.
    return shown.isEmpty() ? 0 : y - gap - rect.y();
}

PlazaWrapLayout::PlazaWrapLayout(QWidget* parent, Fill fill, int spacing) : QLayout(parent), m_fill(fill) {
    if (fill == Fill::centred) setContentsMargins(0, 0, 0, 0);
    // A negative spacing leaves the one Qt works out from the style or the parent layout.
    if (spacing >= 0) setSpacing(spacing);
}

PlazaWrapLayout::~PlazaWrapLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void PlazaWrapLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* PlazaWrapLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* PlazaWrapLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int PlazaWrapLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // The margins come off before the items are placed and the vertical ones go back on, matching
    // what setGeometry() takes off.
    return place(QRect(0, 0, width, 0).marginsRemoved(m), false) + m.top() + m.bottom();
}

QSize PlazaWrapLayout::sizeHint() const {
    const int gap = std::max(0, spacing());
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        width += item->sizeHint().width() + gap;
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    // The loop added a gap after each item; the last is taken off, and max() keeps a row with no
    // shown items from going negative. Items of 60 and 40 with a gap of 8 give 116 - 8 = 108.
    width = std::max(0, width - gap) + m.left() + m.right();
    if (m_fill == Fill::centred) return {width, height + m.top() + m.bottom()};
    return {width, heightForWidth(width)};
}

QSize PlazaWrapLayout::minimumSize() const {
    int width = 0;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) width = std::max(width, item->minimumSize().width());
    const QMargins m = contentsMargins();
    // The narrowest useful width is that of the widest item, and a centred row also reserves the
    // height its lines need there. The other fill sets no minimum height.
    if (m_fill == Fill::centred) return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
    return {width + m.left() + m.right(), 0};
}

void PlazaWrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect.marginsRemoved(contentsMargins()), true);
}

int PlazaWrapLayout::placeCentred(const QRect& rect, bool apply) const {
    const int gap = std::max(0, spacing());
    QList<QList<QLayoutItem*>> lines;
    int x = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const int w = std::min(rect.width(), item->sizeHint().width());
        // With 200 to fill, a gap of 8 and items of 90, 90 and 60, x goes 0, 98, 196; 196 + 60 is
        // too wide, so the third starts a new line. The x > 0 test keeps a line's first item from
        // being wrapped again.
        if (lines.isEmpty() || (x > 0 && x + w > rect.width())) {
            lines.append(QList<QLayoutItem*>());
            x = 0;
        }
        lines.last().append(item);
        x += w + gap;
    }
    int y = rect.y();
    for (const QList<QLayoutItem*>& line : lines) {
        int height = 0;
        for (QLayoutItem* item : line) height = std::max(height, item->sizeHint().height());
        if (apply) {
            int left = rect.x();
            for (QLayoutItem* item : line) {
                const QSize size(std::min(rect.width(), item->sizeHint().width()), item->sizeHint().height());
                // The centring is vertical: an item 20 high in a line of 32 starts 6 down. Lines
                // themselves start at the left edge.
                item->setGeometry(QRect(QPoint(left, y + (height - size.height()) / 2), size));
                left += size.width() + gap;
            }
        }
        y += height + gap;
    }
    return lines.isEmpty() ? 0 : y - gap - rect.y();
}

int PlazaWrapLayout::place(const QRect& rect, bool apply) const {
    if (m_fill == Fill::centred) return placeCentred(rect, apply);
    const int gap = std::max(0, spacing());
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) shown << item;
    // Lines of items, each item at its preferred width (never wider than the row).
    QList<QList<QLayoutItem*>> lines;
    int x = 0;
    for (QLayoutItem* item : shown) {
        const int w = std::min(rect.width(), item->sizeHint().width());
        if (lines.isEmpty() || (x > 0 && x + w > rect.width())) {
            lines.append(QList<QLayoutItem*>());
            x = 0;
        }
        lines.last().append(item);
        x += w + gap;
    }
    int y = rect.y();
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QList<QLayoutItem*>& line = lines[l];
        int used = 0;
        for (QLayoutItem* item : line) used += std::min(rect.width(), item->sizeHint().width());
        used += gap * int(line.size() - 1);
        // The first item of the first line takes what its line leaves; the others keep theirs.
        const int extra = l == 0 ? std::max(0, rect.width() - used) : 0;
        QList<int> widths;
        int lineHeight = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // In a row 600 wide with items of 200 and 120 and a gap of 16, 336 is used, so the
            // first item grows by 264 to 464 and the second ends at the right edge.
            int w = std::min(rect.width(), line[i]->sizeHint().width()) + (i == 0 ? extra : 0);
            widths << w;
            // Measured at the final width, extra included, since wrapped text gets lower as it
            // gets wider.
            const int h = line[i]->hasHeightForWidth() ? line[i]->heightForWidth(w) : line[i]->sizeHint().height();
            lineHeight = std::max(lineHeight, h);
        }
        if (apply) {
            int lx = rect.x();
            for (qsizetype i = 0; i < line.size(); ++i) {
                const int h = line[i]->hasHeightForWidth() ? line[i]->heightForWidth(widths[i]) : line[i]->sizeHint().height();
                // The first item fills the line's height; the others keep their own and sit at the
                // top of the line.
                line[i]->setGeometry(QRect(lx, y, widths[i], i == 0 ? lineHeight : h));
                lx += widths[i] + gap;
            }
        }
        y += lineHeight + gap;
    }
    return lines.isEmpty() ? 0 : y - gap - rect.y();
}
