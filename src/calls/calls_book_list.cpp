// The call book's rows: the list model, the row painter and the list.
#include "calls/calls_book_list.h"

#include "calls/calls_models.h"
#include "calls/calls_view_parts.h"
#include "design/avatars.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/time_text.h"
#include "design/widgets.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace {

namespace book {

// Pixel measures shared by the size hint, the painter and the button hit test. All three must go
// on using them, or a click would land beside the button that is drawn.
constexpr int kPadX = 14;
constexpr int kPadY = 7;
constexpr int kAvatar = 28;
constexpr int kButton = 28;
constexpr int kGap = 10;

QFont nameFont() { return PlazaTokens::Typeface::system(13, QFont::DemiBold); }
QFont detailFont() { return PlazaTokens::Typeface::system(12); }
QFont headerFont() { return PlazaTokens::Typeface::system(11, QFont::DemiBold); }

// Buttons are counted from the right edge, so the last action keeps its place however many stand
// before it. The + 1 is there because QRect::right() is the last pixel inside: in a row from 0 to
// 319, button 0 starts at 319 - 14 - 28 + 1 = 278 and leaves 14 pixels free, and button 1 starts
// at 240, a gap of 10 before it.
QRect buttonRect(const QRect& row, int indexFromRight) {
    const int x = row.right() - kPadX - kButton + 1 - indexFromRight * (kButton + kGap);
    return QRect(x, row.center().y() - kButton / 2, kButton, kButton);
}

// What remains for text after both paddings, the avatar with its gap, and one gap per button. A
// 320 pixel row with two buttons leaves 320 - 28 - 28 - 10 - 76 = 178, so text starting at 52 ends
// 10 pixels before the left button at 240.
int nameWidth(int rowWidth, int buttons) { return rowWidth - 2 * kPadX - kAvatar - kGap - buttons * (kButton + kGap); }

// The name in at most two lines, broken between words, the second shortened with "…".
QStringList nameLines(const QString& name, const QFontMetrics& fm, int width) {
    // A name that fits is returned untouched; only a longer one is split into words and joined
    // again with single spaces.
    if (fm.horizontalAdvance(name) <= width) return {name};
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString first;
    qsizetype used = 0;
    for (const QString& w : words) {
        const QString next = first.isEmpty() ? w : first + u' ' + w;
        // Stops at the first word that does not fit, even if a later, shorter one would, so the
        // words keep their order across the two lines.
        if (fm.horizontalAdvance(next) > width) break;
        first = next;
        ++used;
    }
    // Not even the first word fits, so there is no place to break: the whole name becomes one
    // shortened line.
    if (used == 0) return {fm.elidedText(name, Qt::ElideRight, width)};
    const QString rest = words.mid(used).join(u' ');
    return {first, fm.elidedText(rest, Qt::ElideRight, width)};
}

}  // namespace book

}  // namespace

namespace PlazaCallsUI {

// Serves text and accessibility roles only; the delegate paints from item() instead. A header
// reads as its group and count, such as "Clients, 12", and an entry as its name with the detail
// line as description.
QVariant BookListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_items.size()) return {};
    const BookItem& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.header ? item.group + QStringLiteral(", ") + QString::number(item.count) : item.entry.name;
    case Qt::AccessibleDescriptionRole:
        return item.header ? QString() : detailText(item);
    default:
        return {};
    }
}

Qt::ItemFlags BookListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || m_items[index.row()].header) return Qt::NoItemFlags;  // the arrows pass over headers
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// A full reset, after which the view has no current row and references from item() no longer hold.
// BookListView::showItems puts the current row and the scroll position back.
void BookListModel::setItems(QList<BookItem> items, PlazaCallMode mode, std::optional<QString> joining) {
    beginResetModel();
    m_items = std::move(items);
    m_mode = mode;
    m_joining = std::move(joining);
    endResetModel();
}

// Linear search for the first entry with this id, or -1. Headers are skipped because their entry
// is blank and would otherwise match an empty id.
int BookListModel::rowOf(const QString& id) const {
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (!m_items[i].header && m_items[i].entry.id == id) return int(i);
    return -1;
}

// The entry's own detail wins over the phone number; the number is shown only when the detail is
// empty and the number can be dialed.
QString BookListModel::detailText(const BookItem& item) {
    if (!item.entry.detail.isEmpty()) return item.entry.detail;
    return item.dialable ? plaza::ui::phoneText(item.entry.phone) : QStringLiteral("No number on file");
}

// The order matters: the last action is the one Return performs, so call or addNumber must stay at
// the end. Team rows offer video and call even without a number, where call is merely disabled; a
// work row without a number offers addNumber in place of call.
QList<BookAction> BookListModel::actions(const BookItem& item) const {
    QList<BookAction> out;
    if (m_mode == PlazaCallMode::team) out << BookAction::video;
    out << (m_mode == PlazaCallMode::team || item.dialable ? BookAction::call : BookAction::addNumber);
    return out;
}

bool BookListModel::enabled(const BookItem& item, BookAction action) const {
    // One meeting start at a time: while any entry is joining, the video button is off in every
    // row, not just in the joining one.
    if (action == BookAction::video) return !m_joining;
    if (action == BookAction::call) return item.dialable;
    return true;
}

QString BookListModel::help(const BookItem& item, BookAction action) {
    const QString& name = item.entry.name;
    switch (action) {
    case BookAction::video: return QStringLiteral("Google Meet with ") + name;
    case BookAction::call:
        return item.dialable ? QStringLiteral("Call ") + name : QStringLiteral("No number on file for ") + name;
    case BookAction::addNumber:
        return QStringLiteral("Add number: no phone on ") + name + QStringLiteral("'s record or contacts. Opens the profile.");
    }
    return {};
}

// Paints the rows and finds the button under a point. It keeps no per-row state, only the last
// pointer position; everything else is read from the model at each call, so a model reset needs no
// update here.
class BookDelegate : public QStyledItemDelegate {
public:
    BookDelegate(BookListModel* model, QAbstractItemView* view) : QStyledItemDelegate(view), m_model(model), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const BookItem& item = m_model->item(index.row());
        // The first header sits closer to the top than later ones, 4 pixels against 12, which
        // separate a group from the one above. paint() uses the same numbers.
        if (item.header) return {0, (index.row() == 0 ? 4 : 12) + QFontMetrics(book::headerFont()).height() + 4};
        // The width comes from the viewport, as a name may take one or two lines depending on it.
        // The wrapping here must match paint(), or the text would not fit the measured height.
        const int width = m_view->viewport()->width();
        const QFontMetrics nameFm(book::nameFont());
        const int lines = book::nameLines(item.entry.name, nameFm, book::nameWidth(width, int(m_model->actions(item).size()))).size();
        const int text = lines * nameFm.lineSpacing() + 1 + QFontMetrics(book::detailFont()).height();
        // The avatar sets the least height, 14 + 28 = 42. With a name line spacing of 16 and a
        // detail height of 15, one name line gives 14 + 32 = 46 and two give 14 + 48 = 62.
        return {width, 2 * book::kPadY + std::max(book::kAvatar, text)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const BookItem& item = m_model->item(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (item.header) {
            p->setFont(book::headerFont());
            p->setPen(PlazaTokens::faint.current());
            const QRect text = r.adjusted(16, index.row() == 0 ? 4 : 12, -16, -4);
            const QString title = item.group.toUpper();
            p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title);
            // The count follows the upper-cased title by 4 pixels, so the offset has to be
            // measured on the title as drawn, not on the group text.
            p->drawText(text.adjusted(QFontMetrics(book::headerFont()).horizontalAdvance(title) + 4, 0, 0, 0),
                        Qt::AlignLeft | Qt::AlignVCenter, QString::number(item.count));
            p->restore();
            return;
        }
        const bool hovered = option.state & QStyle::State_MouseOver;
        // The current row is highlighted only while the list itself has the keyboard focus;
        // otherwise just the hovered row is filled.
        const bool current = (option.state & QStyle::State_HasFocus) && m_view->hasFocus();
        if (hovered || current) p->fillRect(r, alpha(PlazaTokens::muted.current(), 0.5));
        if (current) plaza::ui::paintFocusRing(p, QRectF(r).adjusted(2, 1, -2, -1), 6);
        const QRectF avatar(r.left() + book::kPadX, r.center().y() - book::kAvatar / 2.0, book::kAvatar, book::kAvatar);
        NativeContactAvatar::paint(*p, avatar, item.entry.name);
        if (item.entry.online) {
            // The outline in the card colour cuts the green online dot out of the avatar it
            // overlaps.
            p->setPen(QPen(PlazaTokens::card.current(), 2));
            p->setBrush(PlazaTokens::success.current());
            p->drawEllipse(QRectF(avatar.right() - 10, avatar.bottom() - 10, 9, 9));
        }
        const QList<BookAction> actions = m_model->actions(item);
        const int textX = r.left() + book::kPadX + book::kAvatar + book::kGap;
        const int textW = book::nameWidth(r.width(), int(actions.size()));
        const QFontMetrics nameFm(book::nameFont());
        const QFontMetrics detailFm(book::detailFont());
        const QStringList lines = book::nameLines(item.entry.name, nameFm, textW);
        const int blockH = int(lines.size()) * nameFm.lineSpacing() + 1 + detailFm.height();
        // The name lines and the detail are centred as one block, so a two-line name moves the
        // first line up instead of pushing the detail out of the row.
        int y = r.center().y() - blockH / 2;
        p->setFont(book::nameFont());
        p->setPen(PlazaTokens::foreground.current());
        for (const QString& line : lines) {
            p->drawText(QRect(textX, y, textW, nameFm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += nameFm.lineSpacing();
        }
        p->setFont(book::detailFont());
        p->setPen(PlazaTokens::mutedForeground.current());
        p->drawText(QRect(textX, y + 1, textW, detailFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    detailFm.elidedText(BookListModel::detailText(item), Qt::ElideRight, textW));
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const BookAction action = actions[i];
            // Actions run left to right but buttonRect counts from the right, hence the reversal:
            // with two actions, index 0 gets place 1 and index 1 gets place 0. actionAt() and
            // BookListView::buttonRect() do the same.
            const QRect b = book::buttonRect(r, int(actions.size() - 1 - i));
            // An empty joining() equals no id, so without a meeting being started no row shows the
            // ring.
            if (action == BookAction::video && m_model->joining() == item.entry.id) {
                // The meeting being started: a ring in place of the button.
                p->setPen(QPen(PlazaTokens::primary.current(), 2));
                p->setBrush(Qt::NoBrush);
                // Angles are in sixteenths of a degree: the arc starts at twelve o'clock and runs
                // 270 degrees clockwise to nine o'clock, leaving a quarter open.
                p->drawArc(QRectF(b).adjusted(7, 7, -7, -7), 90 * 16, -270 * 16);
                continue;
            }
            const bool on = m_model->enabled(item, action);
            const QColor tint = (action == BookAction::call ? PlazaTokens::success : PlazaTokens::primary).current();
            // The stored pointer position and the row rectangle are both in viewport coordinates,
            // so they compare directly.
            const bool over = hovered && b.contains(m_hover);
            // Set again for each button because the ring branch leaves its own pen and an empty
            // brush behind.
            p->setPen(Qt::NoPen);
            p->setBrush(on ? alpha(tint, over ? 0.2 : 0.12) : alpha(PlazaTokens::muted.current(), 0.6));
            p->drawEllipse(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5));
            const QString symbol = action == BookAction::video  ? QStringLiteral("video.fill")
                                   : action == BookAction::call ? QStringLiteral("phone.fill")
                                                                : QStringLiteral("phone.badge.plus");
            PlazaIcons::paint(p, QRectF(b).adjusted(8.5, 8.5, -8.5, -8.5), symbol, on ? tint : alpha(PlazaTokens::faint.current(), 0.6));
        }
        p->restore();
    }

    // The row's button under `pos`, if any.
    std::optional<BookAction> actionAt(const QRect& row, int itemRow, const QPoint& pos) const {
        const BookItem& item = m_model->item(itemRow);
        if (item.header) return std::nullopt;
        const QList<BookAction> actions = m_model->actions(item);
        for (qsizetype i = 0; i < actions.size(); ++i)
            if (book::buttonRect(row, int(actions.size() - 1 - i)).contains(pos)) return actions[i];
        return std::nullopt;
    }
    void setHover(const QPoint& pos) { m_hover = pos; }

private:
    BookListModel* m_model;
    QAbstractItemView* m_view;
    QPoint m_hover{-1, -1};
};

// The model and the delegate are children of the view, which matters for the delegate since
// setItemDelegate takes no ownership.
BookListView::BookListView(PlazaCallBookModel* book, QWidget* parent)
    : QListView(parent), m_book(book), m_model(new BookListModel(this)) {
    setModel(m_model);
    m_delegate = new BookDelegate(m_model, this);
    setItemDelegate(m_delegate);
    setObjectName(QStringLiteral("call-book"));
    setAccessibleName(QStringLiteral("Contact book"));
    setAccessibleDescription(QStringLiteral("Return calls the selected contact; the menu key offers every action."));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport width steady; one that came and went would
    // change how names wrap, and with that the row heights.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Row heights depend on the width, so a resize has to lay the rows out again.
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);  // the first screen shows before the rest is measured
    setBatchSize(60);
    // Without tracking, move events arrive only with a button held and the hover tint would not
    // follow the pointer.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    clear.setColor(QPalette::Window, Qt::transparent);
    setPalette(clear);
    viewport()->setAutoFillBackground(false);
    plaza::ui::styleScrollBars(this);
    // The place wanted after new rows holds until the list is moved while the place is in
    // reach: a range cut short while the rows are measured (again) clamps the list, and the
    // place is taken back when the range reaches it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // Example: place 900 is wanted but the range ends at 400, so the list stands at 400 for
        // now. When a later batch raises the range to 1500, this moves it to 900.
        if (m_wantedScroll >= 0 && max >= m_wantedScroll) verticalScrollBar()->setValue(m_wantedScroll);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // In the same example the clamped value 400 does not drop the wish, because the range does
        // not reach 900 yet. Once it does, any value other than 900 means the list was moved and
        // the wish ends.
        if (m_wantedScroll >= 0 && value != m_wantedScroll && verticalScrollBar()->maximum() >= m_wantedScroll)
            m_wantedScroll = -1;
    });
    // Dropped at the press already, so that rows still being measured do not pull the slider away
    // during a drag.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_wantedScroll = -1; });
}

void BookListView::showItems(QList<BookItem> items, PlazaCallMode mode, std::optional<QString> joining) {
    // Read before the reset, which clears the current index. The row is found again by id, since
    // its number may have changed; if the entry is gone, no row is made current.
    const QString currentID = currentEntryID();
    // A place not yet taken back (the rows of an earlier update still being measured) is
    // the place, not the clamped position the list shows meanwhile.
    const int scroll = m_wantedScroll >= 0 ? m_wantedScroll : verticalScrollBar()->value();
    m_model->setItems(std::move(items), mode, std::move(joining));
    const int row = currentID.isEmpty() ? -1 : m_model->rowOf(currentID);
    if (row >= 0) setCurrentIndex(m_model->index(row));
    // The rows are measured in batches after a reset: the place is taken back once the
    // scroll range reaches it.
    m_wantedScroll = scroll;
    verticalScrollBar()->setValue(scroll);
}

QString BookListView::currentEntryID() const {
    const QModelIndex i = currentIndex();
    return i.isValid() && !m_model->item(i.row()).header ? m_model->item(i.row()).entry.id : QString();
}

// The button's place in viewport coordinates, or an empty rectangle when the id is not listed or
// its row does not offer the action.
QRect BookListView::buttonRect(const QString& id, BookAction action) const {
    const int row = m_model->rowOf(id);
    if (row < 0) return {};
    const QList<BookAction> actions = m_model->actions(m_model->item(row));
    const qsizetype i = actions.indexOf(action);
    if (i < 0) return {};
    return book::buttonRect(visualRect(m_model->index(row)), int(actions.size() - 1 - i));
}

// Mouse, keyboard and menu all end here, so this is the one place where a disabled action is
// stopped. The row must exist, as item() indexes the list directly.
void BookListView::perform(int row, BookAction action) {
    const BookItem& item = m_model->item(row);
    if (item.header || !m_model->enabled(item, action)) return;
    // A copy, because the call may change the book model, and a redraw that replaces the rows
    // would leave a reference into them dangling.
    const PlazaCallBookEntry entry = item.entry;
    switch (action) {
    case BookAction::video: m_book->video(entry); break;
    case BookAction::call: m_book->call(entry); break;
    case BookAction::addNumber: m_book->addNumber(entry); break;
    }
}

// Lists the same actions as the buttons, disabled ones included, with their help text as labels.
// Returns null for a header. The menu deletes itself on closing, so the returned pointer is good
// only until then.
QMenu* BookListView::openMenu(int row, const QPoint& at) {
    const BookItem& item = m_model->item(row);
    if (item.header) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(item.entry.name);
    for (BookAction action : m_model->actions(item)) {
        QAction* a = menu->addAction(plaza::ui::literalText(BookListModel::help(item, action)));
        a->setEnabled(m_model->enabled(item, action));
        // Keeps the id rather than the row: the rows may be replaced while the menu is open. An
        // entry that has vanished is ignored, and perform() checks again whether the action is
        // enabled.
        QObject::connect(a, &QAction::triggered, this, [this, id = item.entry.id, action] {
            const int r = m_model->rowOf(id);
            if (r >= 0) perform(r, action);
        });
    }
    menu->popup(at);
    return menu;
}

void BookListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // Gives the keyboard a starting point: without a current row, focus goes to the first entry,
    // passing over the header at the top.
    if (!currentIndex().isValid())
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (!m_model->item(r).header) {
                setCurrentIndex(m_model->index(r));
                break;
            }
}

void BookListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex i = currentIndex();
    if (i.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        const QList<BookAction> actions = m_model->actions(m_model->item(i.row()));
        // For a team entry without a number the last action is a disabled call, so the key does
        // nothing but is still consumed.
        perform(i.row(), actions.last());  // call, or add a number
        return;
    }
    if (i.isValid() && (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)))) {
        // The keyboard gives no pointer position, so the menu opens at the middle of the row.
        openMenu(i.row(), viewport()->mapToGlobal(visualRect(i).center()));
        return;
    }
    QListView::keyPressEvent(event);
}

void BookListView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex i = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (i.isValid()) openMenu(i.row(), event->globalPos());
}

void BookListView::wheelEvent(QWheelEvent* event) {
    m_wantedScroll = -1;  // the user moves on
    QListView::wheelEvent(event);
}

void BookListView::mouseMoveEvent(QMouseEvent* event) {
    m_delegate->setHover(event->position().toPoint());
    // The button tint changes while the pointer stays within one row, so a change of hovered row
    // alone would not repaint often enough.
    viewport()->update();
    QListView::mouseMoveEvent(event);
}

void BookListView::leaveEvent(QEvent* event) {
    // Moves the stored position outside every button.
    m_delegate->setHover({-1, -1});
    viewport()->update();
    QListView::leaveEvent(event);
}

void BookListView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex i = indexAt(pos);
    QListView::mouseReleaseEvent(event);
    if (!i.isValid() || event->button() != Qt::LeftButton) return;
    // Only a left release on a button acts; elsewhere in the row the click just has the base
    // class's effect, such as selecting.
    if (const auto action = m_delegate->actionAt(visualRect(i), i.row(), pos)) perform(i.row(), *action);
}

bool BookListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex i = indexAt(help->pos());
        if (i.isValid())
            if (const auto action = m_delegate->actionAt(visualRect(i), i.row(), help->pos())) {
                // Passing the row's rectangle makes the tip go away once the pointer leaves that
                // row.
                QToolTip::showText(help->globalPos(), plaza::ui::plainToolTip(BookListModel::help(m_model->item(i.row()), *action)),
                                   viewport(), visualRect(i));
                return true;
            }
        // Away from the buttons an earlier tip is hidden, and the event counts as handled so that
        // the base class does not look for a tip of its own.
        QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(event);
}

}  // namespace PlazaCallsUI
