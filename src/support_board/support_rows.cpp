/*
 * Supplies, measures and paints the task, post and heading rows of the support board, plus its
 * cards and review posts. A row item holds a kind and a position into the board's tasks or posts,
 * and the row and card delegates follow that position to the text they draw. Wrapping long titles
 * is costly, so a task title counts as one line until the list view settles it, which happens
 * before it is painted or scrolled to. The heights are kept for one font, width and index stamp,
 * so sizeHint and settle must be given the same three. The paint methods repeat the spacing their
 * sizeHint adds up, and the two have to change together.
 */
#include "support_board/support_rows.h"

#include "design/icons.h"
#include "design/plain_text.h"
#include "design/theme.h"
#include "design/tones.h"
#include "design/widgets.h"
#include "screenkit/keyed_list_model.h"
#include "support_board/support_board_model.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace {

// The resolution is read at each call and no colour is kept, so the next paint picks up a changed
// theme.
QColor color(const PlazaColor& c) { return c.resolve(PlazaTheme::instance().resolution()); }

// Tones travel as plain ints from 0 (neutral) to 4 (bad). Values outside that are clamped, so -1
// becomes neutral and 7 becomes bad.
PlazaTone toneOf(int tone) {
    static const PlazaPillTone tones[] = {PlazaPillTone::neutral, PlazaPillTone::info, PlazaPillTone::good,
                                          PlazaPillTone::warn, PlazaPillTone::bad};
    return plaza::tone::fromPill(tones[qBound(0, tone, 4)]);
}

QFont font(qreal size, QFont::Weight weight = QFont::Normal) { return PlazaTokens::Typeface::system(size, weight); }

}  // namespace

// The result is a position in the table in toneOf(): 3 is warn, 2 good, 1 info, 0 neutral. The
// comparison is exact and case-sensitive, and a status not listed here falls back to neutral.
int PlazaSupportLook::statusTone(const QString& status) {
    if (status == QLatin1String("Needs review")) return 3;
    if (status == QLatin1String("Done")) return 2;
    if (status == QLatin1String("In progress")) return 1;
    return 0;
}

// Returns the pill's right edge so that callers can place the next part after it. A text 40 wide
// at x 100 makes a pill of 40 + 14 = 54 and returns 154. The painter keeps the pill's font, pen
// and brush afterwards, so callers set their own again before drawing more text.
int PlazaSupportLook::paintPill(QPainter* p, int x, int centerY, const QString& text, int tone) {
    const QFont f = font(11, QFont::Medium);
    const int w = plaza::ui::textWidth(f, text) + 14;
    const QRectF r(x, centerY - 9, w, 18);
    p->setPen(Qt::NoPen);
    p->setBrush(color(plaza::tone::background(toneOf(tone))));
    p->drawRoundedRect(r, 9, 9);
    p->setFont(f);
    p->setPen(color(plaza::tone::foreground(toneOf(tone))));
    p->drawText(r, Qt::AlignCenter, text);
    return int(r.right());
}

PlazaSupportRowsModel::PlazaSupportRowsModel(const PlazaSupportBoardModel& board, QObject* parent)
    : QAbstractListModel(parent), m_board(board) {}

// The list is flat: a valid parent is a row, and rows have no children.
int PlazaSupportRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PlazaSupportRowsModel::data(const QModelIndex& index, int role) const {
    // Also covers an index whose row lies past the end of the current items.
    if (!index.isValid() || index.row() >= m_items.size()) return {};
    const Item& it = m_items.at(index.row());
    // Answered before the board is looked at, so the kind is known even when the tasks or the
    // board are absent. The other task and post answers are empty then.
    if (role == KindRole) return int(it.kind);
    const auto* idx = m_board.index();
    const auto& board = m_board.board();
    if (role == IDRole) {
        if (it.kind == Kind::task && idx) return idx->at(it.index).id;
        if (it.kind == Kind::post && board) return board->posts.at(it.index).listID();
        return {};
    }
    if (role == Qt::ToolTipRole && it.kind == Kind::task && idx) return plaza::ui::plainToolTip(idx->at(it.index).title);
    if (role == Qt::ToolTipRole && it.kind == Kind::post && board) return plaza::ui::plainToolTip(board->posts.at(it.index).title);
    // One sentence serves both display and screen readers, with optional parts added only when
    // they apply. A late task reads, for example, "Fix login, Acme, In progress, High priority,
    // due Monday, late".
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (it.kind == Kind::heading) return it.text;
        if (it.kind == Kind::task && idx) {
            const PlazaSupportTask& t = idx->at(it.index);
            QString text = t.title + QStringLiteral(", ") + t.client + QStringLiteral(", ") + t.status;
            if (!t.priority.isEmpty()) text += QStringLiteral(", ") + t.priority + QStringLiteral(" priority");
            if (!t.due_date.isEmpty()) text += QStringLiteral(", due ") + t.due_date;
            if (m_board.isLate(t)) text += QStringLiteral(", late");
            if (t.parent_id && !t.parent_id->isEmpty()) text += QStringLiteral(", subtask");
            if (PlazaSupportLook::needsReviewMark(t)) text += QStringLiteral(", ") + PlazaSupportLook::reviewMarkText();
            return text;
        }
        if (it.kind == Kind::post && board) {
            const PlazaSupportPost& p = board->posts.at(it.index);
            return p.title + QStringLiteral(", ") + p.client;
        }
    }
    return {};
}

Qt::ItemFlags PlazaSupportRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // A heading stays enabled but cannot be selected, so it never becomes the chosen row.
    if (m_items.at(index.row()).kind == Kind::heading) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// A full reset: indexes that views hold into the old rows become invalid, so a caller that wants
// its row back looks it up again by id with rowOf(). Items hold positions and not ids, so they
// have to be replaced when the order of the tasks or posts changes.
void PlazaSupportRowsModel::setItems(QList<Item> items) {
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

// Searches from the top and returns the first match, or -1. Headings never match, and posts are
// compared by listID(), the same id that data() gives for IDRole.
int PlazaSupportRowsModel::rowOf(const QString& id) const {
    const auto* idx = m_board.index();
    const auto& board = m_board.board();
    for (int r = 0; r < int(m_items.size()); ++r) {
        const Item& it = m_items.at(r);
        if (it.kind == Kind::task && idx && idx->at(it.index).id == id) return r;
        if (it.kind == Kind::post && board && board->posts.at(it.index).listID() == id) return r;
    }
    return -1;
}

// ---- title heights

int PlazaSupportTitleHeights::laidOut(const QFont& f, const QString& title, int width) {
    // A view without a width yet has nothing to wrap into; one line stands in.
    if (width <= 0) return QFontMetrics(f).height();
    // The wrap flags are those the task and card titles are painted with. With other flags the
    // text could break differently and need more lines than the row reserved. The height of 100000
    // only leaves room for the wrapped lines.
    const QRect r = QFontMetrics(f).boundingRect(QRect(0, 0, width, 100000), Qt::AlignLeft | Qt::TextWordWrap | Qt::TextWrapAnywhere, title);
    // An empty title has no bounding height, yet still takes up one line.
    return qMax(QFontMetrics(f).height(), r.height());
}

// Drops what a new font or width makes wrong. Letter widths and the line height depend on the font
// alone and survive a resize; wrapped heights depend on both and are forgotten. The early return
// matters because this runs for each task or post that is sized.
void PlazaSupportTitleHeights::useFace(const QFont& font, int width) {
    if (width == m_width && font == m_font) return;
    if (font != m_font) {
        m_font = font;
        // Zero means not measured yet; widestLine() fills the widths in as letters turn up.
        m_advances.fill(0);
        // A line of plain Latin letters is as tall as any other such line.
        m_line = laidOut(font, QStringLiteral("Hg"), 100000);
    }
    m_width = width;
    // -1 marks a task as unsettled. The list keeps its length, so use() need not fill it again
    // when only the width changed.
    m_tasks.fill(-1);
    m_byTitle.clear();
}

// Heights are stored by task position, and a new stamp or count means a position may now belong to
// another task, so they are all dropped. Heights stored by title stay valid, since they do not
// depend on positions.
void PlazaSupportTitleHeights::use(const QFont& font, int width, quint64 stamp, int tasks) {
    useFace(font, width);
    if (stamp == m_stamp && m_tasks.size() == tasks) return;
    m_stamp = stamp;
    m_tasks.fill(-1, tasks);
}

// Gives the settled height, or one line as an estimate. With a line of 17, a title that wraps onto
// three lines reports 17 until it is settled and 51 afterwards. A position out of range gets the
// estimate too.
int PlazaSupportTitleHeights::height(int task) const {
    const int h = task >= 0 && task < m_tasks.size() ? m_tasks.at(task) : -1;
    return h >= 0 ? h : (m_width <= 0 ? QFontMetrics(m_font).height() : m_line);
}

bool PlazaSupportTitleHeights::settled(int task) const { return task >= 0 && task < m_tasks.size() && m_tasks.at(task) >= 0; }

// Measures a task once and returns true only when the result differs from what height() reported
// before. A title that really fits on one line returns false, which spares the view a new layout.
bool PlazaSupportTitleHeights::settle(int task, const QString& title) {
    if (task < 0 || task >= m_tasks.size() || m_tasks.at(task) >= 0) return false;
    const int before = height(task);
    m_tasks[task] = exact(title);
    return m_tasks.at(task) != before;
}

// The path for titles without a task position: the height is exact at once and shared by equal
// titles. Row posts and tasks use the same font and width, so a list that mixes them does not keep
// clearing the cache through useFace().
int PlazaSupportTitleHeights::measure(const QFont& font, const QString& title, int width) {
    useFace(font, width);
    if (const auto it = m_byTitle.constFind(title); it != m_byTitle.constEnd()) return *it;
    return *m_byTitle.insert(title, exact(title));
}

// Skips text layout when a cheap upper bound of the title's width already fits on one line.
// Letters that add up to 200 give a bound of 208: at a width of 210 the answer is one line, at 207
// the title is laid out in full. An empty title also goes through the layout.
int PlazaSupportTitleHeights::exact(const QString& title) {
    if (m_width <= 0) return QFontMetrics(m_font).height();
    const qreal widest = title.isEmpty() ? -1 : widestLine(title);
    if (widest >= 0 && widest <= m_width) return m_line;
    return laidOut(m_font, title, m_width);
}

// Returns an upper bound of the title's width on a single line, or -1 when a character is found
// whose width cannot simply be added up. The bound may be too wide, which only costs a layout; if
// it were too narrow, a wrapping title would be given one line.
qreal PlazaSupportTitleHeights::widestLine(const QString& title) {
    // Plain Latin: printable ASCII and Latin-1 and Latin Extended-A letters, which every text
    // face has; no controls (a line break), no combining marks, nothing shaped across letters.
    qreal sum = 0;
    const char16_t* c = reinterpret_cast<const char16_t*>(title.constData());
    for (const char16_t* end = c + title.size(); c != end; ++c) {
        const char16_t u = *c;
        // The table size is tested first, which keeps the lookup below in range. The soft hyphen
        // (0xad) is refused because it can show or vanish depending on where a line breaks.
        if (u >= m_advances.size() || u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xad) return -1;
        qreal& advance = m_advances[u];
        // The floor of 0.01 keeps a letter without width from looking unmeasured and being
        // measured again each time.
        if (advance == 0) advance = qMax<qreal>(QFontMetricsF(m_font).horizontalAdvance(QChar(u)), 0.01);
        sum += advance;
    }
    // Shaping only brings letters closer (kerning, ligatures) but by rounding: leave room for it.
    return sum * 1.03 + 2;
}

// ---- the list

void PlazaSupportListView::doItemsLayout() {
    // While settleRows() runs its own layout the heights are already known, so measuring is
    // skipped and the two do not call each other in circles.
    if (!m_settling && model()) {
        const int rows = model()->rowCount(rootIndex());
        // A short list is measured in full up front, so its scroll range is right from the start.
        // No relayout is asked for because the layout follows right below. An empty list passes 0
        // and -1, which settleRows() turns down.
        if (rows <= kMeasuredWhole) settleRows(0, rows - 1, /*relayout=*/false);
    }
    QListView::doItemsLayout();
}

// Rows above the target may still be estimates, and settling them later would push the target away
// from where it was scrolled to. The surroundings are therefore settled first and the base class
// scrolls on final heights.
void PlazaSupportListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (index.isValid() && index.model() == model() && !m_settling) {
        // visualRect() below needs a finished layout; a pending one would give old positions.
        executeDelayedItemsLayout();
        // The row and a screen's worth of rows on either side, so it lands where it is asked to.
        const int reach = qMax(1, viewport()->height());
        // Walks up until a viewport's height is covered or the list begins. In a viewport of 600
        // with rows of 60, it stops ten rows above the target. The loop for the rows below works
        // the same way.
        int first = index.row();
        for (int above = 0; first > 0 && above < reach; --first)
            above += visualRect(model()->index(first - 1, 0, rootIndex())).height();
        int last = index.row();
        const int rows = model()->rowCount(rootIndex());
        for (int below = 0; last + 1 < rows && below < reach; ++last)
            below += visualRect(model()->index(last + 1, 0, rootIndex())).height();
        settleRows(first, last);
    }
    QListView::scrollTo(index, hint);
}

// Shows a row as chosen without claiming keyboard focus for it. With focus the row becomes current
// as well; without focus it is only selected, so a screen reader is not told that focus moved. An
// invalid index clears both.
void PlazaSupportListView::showChosen(const QModelIndex& index) {
    QItemSelectionModel* chosen = selectionModel();
    if (!chosen) return;
    if (!index.isValid()) {
        // Clearing the selection leaves the current row in place, so that is reset on its own.
        clearSelection();
        chosen->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    if (hasFocus()) {
        setCurrentIndex(index);
        return;
    }
    chosen->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    // The row is already the only one selected: leaving here keeps the list where the user
    // scrolled it.
    if (chosen->isSelected(index) && chosen->selectedIndexes().size() == 1) return;
    chosen->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void PlazaSupportListView::focusInEvent(QFocusEvent* event) {
    // The chosen row becomes current now that the list has the keyboard (which tells a screen
    // reader that this row has the focus). A click makes the row it lands on current itself.
    if (QItemSelectionModel* chosen = selectionModel();
        chosen && event->reason() != Qt::MouseFocusReason && !currentIndex().isValid()) {
        const QModelIndexList rows = chosen->selectedIndexes();
        // NoUpdate moves only the current row and leaves the selection alone. This has to come
        // before the base class handler, which makes a row of its own choice current when there is
        // none.
        if (!rows.isEmpty()) chosen->setCurrentIndex(rows.first(), QItemSelectionModel::NoUpdate);
    }
    QListView::focusInEvent(event);
}

void PlazaSupportListView::focusOutEvent(QFocusEvent* event) {
    // The keyboard went elsewhere: no row of the list is current (and so none is reported
    // focused); the chosen row stays selected. A popup over the list leaves it as it is.
    if (event->reason() != Qt::PopupFocusReason)
        if (QItemSelectionModel* chosen = selectionModel())
            chosen->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QListView::focusOutEvent(event);
}

bool PlazaSupportListView::viewportEvent(QEvent* event) {
    // Settling happens just before the paint is handled, so the rows are drawn at their final
    // heights and places.
    if (event->type() == QEvent::Paint) settleInSight();
    return QListView::viewportEvent(event);
}

// Returns whether a height changed, also when no relayout was asked for. Does nothing with a
// delegate that does not measure, without a model, or for an empty range.
bool PlazaSupportListView::settleRows(int first, int last, bool relayout) {
    auto* measured = qobject_cast<PlazaSupportMeasuredDelegate*>(itemDelegate());
    if (!measured || !model() || first > last) return false;
    bool changed = false;
    // The |= does not short-circuit, so the remaining rows are still settled after the first
    // change.
    for (int r = first; r <= last; ++r) changed |= measured->settle(this, model()->index(r, 0, rootIndex()));
    if (!changed || !relayout) return changed;
    // The flag stops doItemsLayout(), scrollTo() and settleInSight() from settling again while
    // this layout runs.
    m_settling = true;
    doItemsLayout();
    m_settling = false;
    return true;
}

void PlazaSupportListView::settleInSight() {
    if (m_settling || !model()) return;
    executeDelayedItemsLayout();
    const int rows = model()->rowCount(rootIndex());
    // A settled row that grows pushes others out of sight and none in; one that was counted
    // taller lets more in: a few rounds reach what is seen.
    for (int round = 0; round < 4 && rows > 0; ++round) {
        // Probes the middle of the top edge for the first row in sight.
        const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
        // No row there although the list is scrolled: the rows in sight cannot be told, so nothing
        // is settled. An unscrolled list starts at row 0 instead.
        if (!top.isValid() && verticalOffset() > 0) return;
        const int first = top.isValid() ? top.row() : 0;
        int last = first;
        while (last + 1 < rows && visualRect(model()->index(last + 1, 0, rootIndex())).top() < viewport()->height()) ++last;
        // Stops once a round changes nothing. With a viewport of 600 and no spacing, ten rows
        // estimated at 60 are settled first; if they grow to 77, the next round finds eight in
        // sight, all settled, and ends.
        if (!settleRows(first, last)) return;
    }
}

// ---- rows

namespace {

constexpr int kRowInset = 18;    // the title and caption line from the row's sides
constexpr int kRowPadding = 10;  // above the title and below the caption line (4 + 6 inside)
constexpr int kLineGap = 5;      // between the title and the caption line
// This is also the height of the whole caption line. paintPill() writes the same 18 out as a
// number, so both must change together.
constexpr int kPillHeight = 18;

// The faces are fixed: each is made once (ten thousand rows are measured with them).
const QFont& rowTitleFont() {
    static const QFont f = font(14, QFont::Medium);
    return f;
}
const QFont& cardTitleFont() {
    static const QFont f = font(13, QFont::Medium);
    return f;
}
const QFont& captionFont() {
    static const QFont f = font(12);
    return f;
}

// The width the painted rows of `option`'s view have.
int rowWidth(const QStyleOptionViewItem& option) {
    // Uses the viewport's width because settle() does. If sizeHint() used another width, each
    // switch between the two would make useFace() throw away the settled heights.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) return view->viewport()->width();
    return option.rect.width();
}

// The height of a title wrapped onto as many lines as it needs in `width`.
int titleHeight(const QFont& f, const QString& title, int width) { return PlazaSupportTitleHeights::laidOut(f, title, width); }

// Where a task row puts its parts: the wrapped title, the caption line under it and the
// review mark at its end (empty when the row has none).
struct RowLayout {
    QRect title;
    int lineY = 0;  // the caption line's centre
    QRect clientText;
    QRect shield;
};

// Places the title and the centre of the caption line. For a row at 0 and a title 17 high, the
// title fills 10 to 26 and the centre is 26 + 1 + 5 + 9 = 41. The 1 is there because
// QRect::bottom() is the last pixel inside.
RowLayout layoutTaskRow(const QRect& rowRect, const QString& title) {
    RowLayout l;
    const QRect text = rowRect.adjusted(kRowInset, kRowPadding, -kRowInset, -kRowPadding);
    l.title = QRect(text.left(), text.top(), text.width(), titleHeight(rowTitleFont(), title, text.width()));
    l.lineY = l.title.bottom() + 1 + kLineGap + kPillHeight / 2;
    return l;
}

}  // namespace

// A finished task loses the mark even if its review flag is still set.
bool PlazaSupportLook::needsReviewMark(const PlazaSupportTask& task) {
    return task.review_required && task.status != QLatin1String("Done");
}

QString PlazaSupportLook::reviewMarkText() { return QStringLiteral("Needs review before it goes out"); }

QSize PlazaSupportRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast is unchecked, so the delegate has to work directly on a PlazaSupportRowsModel; a
    // proxy model in between would break it.
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const auto& item = rows->item(index.row());
    const int width = rowWidth(option);
    if (item.kind == PlazaSupportRowsModel::Kind::heading) return {width, 30};
    const PlazaSupportBoardModel& model = rows->board();
    const QFont& titleFont = rowTitleFont();
    // A height in pixels, not a number of lines.
    int lines = 0;
    if (item.kind == PlazaSupportRowsModel::Kind::post) {
        // Posts keep to two lines of title.
        lines = qMin(m_heights.measure(titleFont, model.board()->posts.at(item.index).title, width - 2 * kRowInset),
                     2 * QFontMetrics(titleFont).height());
    } else {
        // Tasks take as many lines as they need, once their rows are settled.
        m_heights.use(titleFont, width - 2 * kRowInset, model.indexStamp(), model.index()->size());
        // An estimate of one line until settle() has measured this task.
        lines = m_heights.height(item.index);
    }
    // A title 17 high gives 10 + 17 + 5 + 18 + 10 = 60, the same steps layoutTaskRow() takes
    // downwards.
    return {width, kRowPadding + lines + kLineGap + kPillHeight + kRowPadding};
}

// Only task rows are settled: headings have a fixed height and sizeHint() measures posts in full
// at once. The result tells the view whether the row's height changed.
bool PlazaSupportRowDelegate::settle(const QAbstractItemView* view, const QModelIndex& index) {
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const auto& item = rows->item(index.row());
    if (item.kind != PlazaSupportRowsModel::Kind::task) return false;
    const PlazaSupportBoardModel& model = rows->board();
    m_heights.use(rowTitleFont(), view->viewport()->width() - 2 * kRowInset, model.indexStamp(), model.index()->size());
    return m_heights.settle(item.index, model.index()->at(item.index).title);
}

void PlazaSupportRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const auto& item = rows->item(index.row());
    const PlazaSupportBoardModel& model = rows->board();
    // The heading and post branches leave early, and each needs its own restore() to balance this.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (item.kind == PlazaSupportRowsModel::Kind::heading) {
        p->setFont(font(12, QFont::DemiBold));
        p->setPen(color(PlazaVisualStyle::muted));
        p->drawText(r.adjusted(16, 8, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, item.text);
        p->restore();
        return;
    }
    // Selection wins over hover, so a selected row does not change under the pointer.
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        p->setPen(Qt::NoPen);
        p->setBrush(color(PlazaTokens::selectedRow));
        p->drawRoundedRect(QRectF(r).adjusted(6, 2, -6, -2), 8, 8);
    } else if (option.state & QStyle::State_MouseOver) {
        p->setPen(Qt::NoPen);
        p->setBrush(color(PlazaTokens::accent));
        p->drawRoundedRect(QRectF(r).adjusted(6, 2, -6, -2), 8, 8);
    }
    if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, QRectF(r).adjusted(6, 2, -6, -2), 8);
    QString title;
    QString client;
    if (item.kind == PlazaSupportRowsModel::Kind::post) {
        const PlazaSupportPost& post = model.board()->posts.at(item.index);
        title = post.title;
        client = post.client;
    } else {
        const PlazaSupportTask& t = model.index()->at(item.index);
        title = t.title;
        client = t.client;
    }
    RowLayout l = layoutTaskRow(r, title);
    const QFont titleFont = rowTitleFont();
    p->setFont(titleFont);
    p->setPen(color(PlazaVisualStyle::ink));
    if (item.kind == PlazaSupportRowsModel::Kind::post) {
        // A post's title: two lines at most, the second elided.
        const QFontMetrics fm(titleFont);
        // The same limit as in sizeHint(); a third line would run into the caption.
        l.title.setHeight(qMin(l.title.height(), 2 * fm.height()));
        if (titleHeight(titleFont, title, l.title.width()) > l.title.height()) {
            QString first = title;
            // Steps back from space to space until the text before the cut fits on the first line.
            int cut = int(title.size());
            while (cut > 0 && fm.horizontalAdvance(title.left(cut)) > l.title.width()) cut = int(title.lastIndexOf(u' ', cut - 1));
            // No space gave a piece that fits, as with one long word. The whole title then goes on
            // the first line, elided, and the second stays empty.
            if (cut <= 0) cut = int(title.size());
            first = fm.elidedText(title.left(cut), Qt::ElideRight, l.title.width());
            p->drawText(QRect(l.title.left(), l.title.top(), l.title.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, first);
            p->drawText(QRect(l.title.left(), l.title.top() + fm.height(), l.title.width(), fm.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(title.mid(cut).trimmed(), Qt::ElideRight, l.title.width()));
        } else {
            p->drawText(l.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title);
        }
        // The layout placed the caption under the uncapped title, so it is moved up to follow the
        // capped one.
        l.lineY = l.title.bottom() + 1 + kLineGap + kPillHeight / 2;
    } else {
        p->drawText(l.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, title);
    }
    const int lineY = l.lineY;
    const QFont small = captionFont();
    const int left = l.title.left();
    const int width = l.title.width();
    p->setFont(small);
    p->setPen(color(PlazaVisualStyle::muted));
    // The client's name gets a third of the width and at most 220, which leaves room for what
    // follows: 160 of 480, but 220 of 900. reviewMarkRect() repeats this limit.
    const QString clientText = QFontMetrics(small).elidedText(client, Qt::ElideRight, qMin(220, width / 3));
    p->drawText(QRect(left, lineY - kPillHeight / 2, width, kPillHeight), Qt::AlignLeft | Qt::AlignVCenter, clientText);
    int x = left + plaza::ui::textWidth(small, clientText) + 8;
    if (item.kind == PlazaSupportRowsModel::Kind::post) {
        const bool failed = model.board()->posts.at(item.index).post_status == QLatin1String("failed");
        PlazaSupportLook::paintPill(p, x, lineY, failed ? QStringLiteral("Run failed") : QStringLiteral("Post to approve"),
                                    failed ? 4 : 3);
        p->restore();
        return;
    }
    const PlazaSupportTask& t = model.index()->at(item.index);
    x = PlazaSupportLook::paintPill(p, x, lineY, t.status, PlazaSupportLook::statusTone(t.status)) + 6;
    // Only these two priorities get a pill; others are still named in the row's accessible text.
    if (t.priority == QLatin1String("Urgent")) x = PlazaSupportLook::paintPill(p, x, lineY, t.priority, 4) + 6;
    else if (t.priority == QLatin1String("High")) x = PlazaSupportLook::paintPill(p, x, lineY, t.priority, 3) + 6;
    // The pills left their own smaller font on the painter.
    p->setFont(small);
    if (!t.due_date.isEmpty()) {
        const QColor c = color(model.isLate(t) ? PlazaVisualStyle::bad : PlazaVisualStyle::muted);
        PlazaIcons::paint(p, QRectF(x, lineY - 6, 12, 12), QStringLiteral("calendar"), c);
        p->setPen(c);
        p->drawText(QRect(x + 16, lineY - kPillHeight / 2, plaza::ui::textWidth(small, t.due_date) + 2, kPillHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, t.due_date);
        // The 16 is the icon's 12 and a gap of 4; the 8 separates the date from the next part.
        x += 16 + plaza::ui::textWidth(small, t.due_date) + 8;
    }
    if (t.parent_id && !t.parent_id->isEmpty()) {
        p->setPen(color(PlazaVisualStyle::muted));
        p->drawText(QRect(x, lineY - kPillHeight / 2, plaza::ui::textWidth(small, QStringLiteral("Subtask")) + 2, kPillHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Subtask"));
        x += plaza::ui::textWidth(small, QStringLiteral("Subtask")) + 8;
    }
    // The place comes from reviewMarkRect() and not from x, so the mark is drawn exactly where
    // helpEvent() looks for it.
    if (PlazaSupportLook::needsReviewMark(t))
        PlazaIcons::paint(p, PlazaSupportLook::reviewMarkRect(option.rect, index), QStringLiteral("checkmark.shield"),
                          color(PlazaVisualStyle::warn));
    p->restore();
}

// Adds up the widths of the caption parts in the order paint() draws them, so a change to one
// belongs in the other. With the title at 18, a client 50 wide, a status 60 wide and a date 40
// wide: 18 + 50 + 8 = 76, then + 80 = 156, then + 64 = 220, where the mark starts. Rows without a
// mark give an empty rectangle.
QRectF PlazaSupportLook::reviewMarkRect(const QRect& rowRect, const QModelIndex& index) {
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const auto& item = rows->item(index.row());
    if (item.kind != PlazaSupportRowsModel::Kind::task) return {};
    const PlazaSupportBoardModel& model = rows->board();
    const PlazaSupportTask& t = model.index()->at(item.index);
    if (!needsReviewMark(t)) return {};
    const RowLayout l = layoutTaskRow(rowRect, t.title);
    const QFont small = captionFont();
    const QFont pillFont = font(11, QFont::Medium);
    const QString clientText = QFontMetrics(small).elidedText(t.client, Qt::ElideRight, qMin(220, l.title.width() / 3));
    int x = l.title.left() + plaza::ui::textWidth(small, clientText) + 8;
    x += plaza::ui::textWidth(pillFont, t.status) + 14 + 6;
    if (t.priority == QLatin1String("Urgent") || t.priority == QLatin1String("High"))
        x += plaza::ui::textWidth(pillFont, t.priority) + 14 + 6;
    if (!t.due_date.isEmpty()) x += 16 + plaza::ui::textWidth(small, t.due_date) + 8;
    if (t.parent_id && !t.parent_id->isEmpty()) x += plaza::ui::textWidth(small, QStringLiteral("Subtask")) + 8;
    return QRectF(x, l.lineY - 6, 12, 12);
}

bool PlazaSupportRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        // The review mark explains itself; elsewhere the row shows its whole title.
        const QRectF mark = PlazaSupportLook::reviewMarkRect(option.rect, index);
        // The empty check has to come first: an empty rectangle grown by 4 on each side would
        // become a real target at the view's corner. For a real mark the margin makes a 12 pixel
        // icon easier to hit.
        if (!mark.isEmpty() && mark.adjusted(-4, -4, 4, 4).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), plaza::ui::plainToolTip(PlazaSupportLook::reviewMarkText()), view,
                               mark.toAlignedRect());
            return true;
        }
    }
    // The base class shows the ToolTipRole text, which is the full title.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- cards

QSize PlazaSupportCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const PlazaSupportBoardModel& model = rows->board();
    // The kind is not checked, so a card list must hold task items only.
    const int task = rows->item(index.row()).index;
    const PlazaSupportTask& t = model.index()->at(task);
    const int width = rowWidth(option);
    // The card's inner width: 4 outside, 10 inside on each side.
    m_heights.use(cardTitleFont(), width - 28, model.indexStamp(), model.index()->size());
    const int title = m_heights.height(task);
    // The last line exists only for a due date or one of the two priorities that paint() draws as
    // a pill.
    const bool line = !t.due_date.isEmpty() || t.priority == QLatin1String("Urgent") || t.priority == QLatin1String("High");
    // A title 16 high gives 4 + 8 + 16 + 4 + 16 + 8 + 4 = 60, or 82 with the last line, which adds
    // 4 + 18.
    return {width, 4 + 8 + title + 4 + 16 + (line ? 4 + kPillHeight : 0) + 8 + 4};
}

bool PlazaSupportCardDelegate::settle(const QAbstractItemView* view, const QModelIndex& index) {
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const PlazaSupportBoardModel& model = rows->board();
    const int task = rows->item(index.row()).index;
    // The 28 must match sizeHint(), or the heights settled here would be dropped at the next size
    // request.
    m_heights.use(cardTitleFont(), view->viewport()->width() - 28, model.indexStamp(), model.index()->size());
    return m_heights.settle(task, model.index()->at(task).title);
}

void PlazaSupportCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const PlazaSupportBoardModel& model = rows->board();
    const PlazaSupportTask& t = model.index()->at(rows->item(index.row()).index);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(4, 4, -4, -4);
    // The highlight follows the board's selected task and not the view's own selection state.
    const bool selected = model.selectedTask() == t.id;
    QColor fill = color(PlazaVisualStyle::surface);
    QColor stroke = color(PlazaVisualStyle::line);
    if (selected) {
        fill = color(PlazaVisualStyle::blue);
        fill.setAlphaF(0.10);
        stroke = color(PlazaVisualStyle::blue);
        stroke.setAlphaF(0.5);
    }
    p->setPen(QPen(stroke, 1));
    p->setBrush(fill);
    p->drawRoundedRect(card, 10, 10);
    if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, card, 10);
    const QRect text = card.toRect().adjusted(10, 8, -10, -8);
    const QFont titleFont = cardTitleFont();
    const int titleH = titleHeight(titleFont, t.title, text.width());
    p->setFont(titleFont);
    p->setPen(color(PlazaVisualStyle::ink));
    p->drawText(QRect(text.left(), text.top(), text.width(), titleH), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                t.title);
    const QFont small = captionFont();
    p->setFont(small);
    p->setPen(color(PlazaVisualStyle::muted));
    const int clientTop = text.top() + titleH + 4;
    p->drawText(QRect(text.left(), clientTop, text.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(t.client, Qt::ElideRight, text.width()));
    int x = text.left();
    // Follows the sums in sizeHint(). For a card at 0 with a title 16 high, the client line starts
    // at 32 and this centre is 32 + 16 + 4 + 9 = 61. The pill ends at 70, and the 8 and 4 below it
    // make 82.
    const int lineY = clientTop + 16 + 4 + kPillHeight / 2;
    if (!t.due_date.isEmpty()) {
        const QColor c = color(model.isLate(t) ? PlazaVisualStyle::bad : PlazaVisualStyle::muted);
        PlazaIcons::paint(p, QRectF(x, lineY - 6, 12, 12), QStringLiteral("calendar"), c);
        p->setPen(c);
        p->drawText(QRect(x + 16, lineY - kPillHeight / 2, plaza::ui::textWidth(small, t.due_date) + 2, kPillHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, t.due_date);
        x += 16 + plaza::ui::textWidth(small, t.due_date) + 8;
    }
    // Without a due date x is still at the left edge, so the pill starts the line.
    if (t.priority == QLatin1String("Urgent")) PlazaSupportLook::paintPill(p, x, lineY, t.priority, 4);
    else if (t.priority == QLatin1String("High")) PlazaSupportLook::paintPill(p, x, lineY, t.priority, 3);
    p->restore();
}

// ---- review posts

QSize PlazaSupportReviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The 32 is the 16 that paint() leaves on either side; both must measure against the same
    // width to agree on one line or two. A width of zero or less counts as one line.
    const int width = option.rect.width() - 32;
    const bool twoLines = width > 0 && QFontMetrics(font(14, QFont::Medium))
                                              .horizontalAdvance(index.data(Qt::DisplayRole).toString()) > width;
    // The two heights differ by 20, one title line, just as the caption moves from 32 to 52 in
    // paint().
    return {option.rect.width(), twoLines ? 78 : 58};
}

void PlazaSupportReviewDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(option.rect).adjusted(6, 2, -6, -2);
    if (option.state & QStyle::State_Selected) {
        p->setPen(Qt::NoPen);
        p->setBrush(color(PlazaTokens::selectedRow));
        p->drawRoundedRect(box, 8, 8);
    } else if (option.state & QStyle::State_MouseOver) {
        p->setPen(Qt::NoPen);
        p->setBrush(color(PlazaTokens::accent));
        p->drawRoundedRect(box, 8, 8);
    }
    if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, box, 8);
    const QRect text = option.rect.adjusted(16, 6, -16, -6);
    const QFont titleFont = font(14, QFont::Medium);
    p->setFont(titleFont);
    p->setPen(color(PlazaVisualStyle::ink));
    const QFontMetrics fm(titleFont);
    const QString title = index.data(Qt::DisplayRole).toString();
    // Two lines at most: the first that fits, the rest elided.
    QString first = title;
    QString second;
    if (fm.horizontalAdvance(title) > text.width()) {
        // Cuts at the last space that lets the first line fit. If "alpha beta gamma" has room for
        // "alpha beta", the cut goes from 16 to 10 and "gamma" is left for the second line.
        int cut = int(title.size());
        while (cut > 0 && fm.horizontalAdvance(title.left(cut)) > text.width()) cut = int(title.lastIndexOf(u' ', cut - 1));
        // Without a usable space the whole title stays in the first line, which is elided when
        // drawn, and the second is empty.
        if (cut <= 0) cut = int(title.size());
        first = title.left(cut);
        second = fm.elidedText(title.mid(cut).trimmed(), Qt::ElideRight, text.width());
    }
    p->drawText(QRect(text.left(), text.top(), text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(first, Qt::ElideRight, text.width()));
    int y = text.top() + 20;
    if (!second.isEmpty()) {
        p->drawText(QRect(text.left(), y, text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, second);
    }
    // The vertical centre of the caption line, which moves down by 20 when there is a second title
    // line.
    y = text.top() + (second.isEmpty() ? 32 : 52);
    const QFont small = font(12);
    p->setFont(small);
    p->setPen(color(PlazaVisualStyle::muted));
    const QString client = QFontMetrics(small).elidedText(index.data(PlazaKeyedListModel::SubtitleRole).toString(),
                                                          Qt::ElideRight, text.width() / 2);
    // Drawing at a point puts the text's baseline there; the 4 lowers it so that the name sits
    // level with the pill centred on y.
    p->drawText(QPoint(text.left(), y + 4), client);
    const QString status = index.data(PlazaKeyedListModel::TrailingRole).toString();
    PlazaSupportLook::paintPill(p, text.left() + plaza::ui::textWidth(small, client) + 6, y, status,
                                status == QLatin1String("Run failed") ? 4 : 3);
    p->restore();
}
