/*
 * Draws the CRM boards page: a header with search, banners, and a row of columns whose cards can
 * be dragged, opened and moved from the keyboard. One shared model holds the state; its changed
 * signal runs redraw(), which hands fresh rows down through the columns to the card lists. User
 * actions travel the other way: cards signal their list, which calls the model, and the next
 * redraw shows the result. Each list builds card widgets just for the rows near its visible part,
 * plus a focused one. Tab order is worked out by the page itself, with a column counting as one
 * stop.
 */
#include "crm_boards/crm_boards_view.h"

#include "design/painted_parts.h"

#include "crm_boards/crm_card.h"
#include "design/banners.h"
#include "design/icons.h"
#include "design/tones.h"
#include "design/widgets.h"
#include "platform/url_opener.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The padding is used above the first card and below the last, and scrollToIndex() keeps the same
// gap between a card and the edge of the view.
constexpr int kListPadTop = 3;
constexpr int kCardSpacing = 6;
// Cards built beyond the visible part of a column, above and below.
constexpr int kBuildMargin = 240;

// Scales the alpha the colour already has instead of replacing it: a colour at alpha 0.5 with
// factor 0.6 ends at 0.3. The colour is a copy, so the caller's stays as it was.
QColor withAlpha(QColor c, double factor) {
    c.setAlphaF(c.alphaF() * factor);
    return c;
}


// The lead-set menu button: card ground, input border, no menu indicator.
class LeadSetButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // The text with 10 pixels on each side. The width follows the current text, which is why
    // redraw() calls updateGeometry() after it renames the button.
    QSize sizeHint() const override { return {plaza::ui::textWidth(font(), text()) + 20, 28}; }

protected:
    // Replaces the style's drawing completely, so anything the button is to show, the focus ring
    // included, has to be painted here.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), 7, PlazaTokens::card.current(), PlazaTokens::input.current(), 1);
        if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), 7);
        p.setPen(PlazaTokens::foreground.current());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A round button at one edge of the columns area, over a fade of the page ground, shown while
// columns lie beyond that edge: the sign that the row of columns scrolls sideways, and a way
// to scroll it with the mouse.
class EdgeButton : public QToolButton {
public:
    EdgeButton(bool right, QWidget* parent) : QToolButton(parent), m_right(right) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);  // the keyboard reaches the columns' cards directly
        const QString name = right ? QStringLiteral("Scroll right") : QStringLiteral("Scroll left");
        setToolTip(name);
        setAccessibleName(name);
        setAttribute(Qt::WA_Hover);
        setAcceptDrops(true);
    }
    static constexpr int kWidth = 56;

protected:
    // A card dragged to the edge brings the next column into view.
    void dragEnterEvent(QDragEnterEvent* event) override {
        // The click runs the same scrollColumns() step as the mouse does. An enter event comes
        // once per visit, so holding the card still scrolls one column; leaving and coming back
        // scrolls another.
        event->acceptProposedAction();
        click();
    }
    // The button only scrolls. A card let go over it is refused and no column receives it.
    void dropEvent(QDropEvent* event) override { event->ignore(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ground = PlazaTokens::background.current();
        QColor clear = ground;
        // The same colour at alpha 0, so that along the fade only the opacity changes and not the
        // hue.
        clear.setAlpha(0);
        // The fade runs from the columns towards the outer edge, mirrored for the left button, and
        // is solid from 60% on: about 34 of the 56 pixels in.
        QLinearGradient fade(m_right ? QPointF(0, 0) : QPointF(width(), 0), m_right ? QPointF(width(), 0) : QPointF(0, 0));
        fade.setColorAt(0, clear);
        fade.setColorAt(0.6, ground);
        fade.setColorAt(1, ground);
        p.fillRect(rect(), fade);
        // A disc of 28 pixels, 8 from the outer edge and centred in the height. On the right of a
        // 56 pixel button it spans x 20 to 48, on the left 8 to 36.
        const QRectF disc(m_right ? width() - 36 : 8, height() / 2.0 - 14, 28, 28);
        plaza::ui::paintShadow(&p, disc, 14, PlazaTokens::shadowPopover.current(), underMouse() ? 8 : 4, 1);
        plaza::ui::paintRoundedBox(&p, disc, 14, PlazaTokens::card.current(),
                                   underMouse() ? withAlpha(PlazaTokens::primary.current(), 0.6) : PlazaTokens::input.current(),
                                   1);
        PlazaIcons::paint(&p, disc.adjusted(7, 7, -7, -7), m_right ? QStringLiteral("chevron.right") : QStringLiteral("chevron.left"),
                          PlazaTokens::foreground.current());
    }

private:
    bool m_right;
};

}  // namespace

// ---- cards of a column ------------------------------------------------------------------

NativeCRMCardList::NativeCRMCardList(PlazaCRMBoardsModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), m_model(model) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still in use: its range and value are the scroll position that
    // relayout() and scrollToIndex() work from.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}

// Takes over a new set of rows while keeping the card widgets whose rows are still there. The rows
// are copied, so the pointers need to be valid only during this call. The steps depend on their
// order: rows and tops first, then the current card, then the widgets, and relayout() last because
// it reads all of them.
void NativeCRMCardList::setRows(const QList<const PlazaRIR360Row*>& rows, PlazaCRMBoards::Board board,
                                bool acceptsDrops, const QString& column, const QList<NativeCRMCard::ColumnChoice>& choices) {
    // Rows past the limit get no card and cannot be reached by keyboard here, while the count in
    // the column's header is taken from the full list.
    const qsizetype shown = qMin<qsizetype>(rows.size(), PlazaCRMBoardsModel::columnLimit);
    m_rows.clear();
    m_rows.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i) m_rows.append(*rows.at(i));
    m_board = board;
    m_acceptsDrops = acceptsDrops;
    m_column = column;
    m_choices = choices;
    m_tops.clear();
    m_tops.reserve(m_rows.size());
    int y = kListPadTop;
    QSet<QString> ids;
    for (const PlazaRIR360Row& r : std::as_const(m_rows)) {
        m_tops.append(y);
        y += NativeCRMCard::heightFor(r, board) + kCardSpacing;
        ids.insert(r.id);
    }
    // The loop leaves one spacing too many after the last card, which is swapped for the bottom
    // padding. With cards 80 and 100 high the tops are 3 and 89, y ends at 195, and the total is
    // 195 - 6 + 3 = 192.
    m_total = m_rows.isEmpty() ? 0 : y - kCardSpacing + kListPadTop;
    // The keyboard stays on its card while the card stays in the column, else on its place.
    const int kept = indexOf(m_currentId);
    // If the current card was at index 4 and is gone, and three rows are left, the place becomes
    // index 2. A list that had no current card and now has rows starts at 0; an empty one has -1
    // and an empty id.
    m_current = m_rows.isEmpty() ? -1 : kept >= 0 ? kept : qBound(0, m_current, int(m_rows.size()) - 1);
    m_currentId = m_current >= 0 ? m_rows.at(m_current).id : QString();
    // Cards of rows that left the column go; the others take their row's new data.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (!ids.contains(it.key())) {
            // Deletion is deferred because the card may be the one whose own signal or event led
            // to this update. It leaves the map at once, so nothing here finds it again.
            it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    for (const PlazaRIR360Row& r : std::as_const(m_rows))
        if (NativeCRMCard* card = m_cards.value(r.id)) {
            // Rows without a built card need nothing here: build() reads the row, the choices and
            // the moving state when their turn comes.
            card->setRow(r, board);
            card->setColumns(m_choices);
            card->setMoving(m_model.isMoving(r.id));
        }
    relayout();
    // An empty list has no widgets to repaint themselves; its placeholder is painted on the
    // viewport and has to appear or vanish with the rows.
    viewport()->update();
}

// Linear search by id, giving the first match. An empty id is never found, so a list without a
// current card gets -1 from setRows()'s lookup.
int NativeCRMCardList::indexOf(const QString& id) const {
    if (id.isEmpty()) return -1;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id) return int(i);
    return -1;
}

// Creates the widget for one row and enters it in the map under the row's id. Callers look in the
// map first: a second card for the same id would replace the entry and leave the earlier widget on
// the viewport with nothing managing it. The position is not set here; relayout() does that.
NativeCRMCard* NativeCRMCardList::build(const PlazaRIR360Row& row) {
    auto* card = new NativeCRMCard(row, m_board, m_model.isMoving(row.id), viewport());
    // The list is the column's keyboard stop and hands the focus on; Tab never lands on a
    // card through the window's focus chain (cards built late would join its end).
    card->setFocusPolicy(Qt::ClickFocus);
    card->setColumns(m_choices);
    // Lets eventFilter() see the card's arrow keys before the card does, and notice when the card
    // gets the focus.
    card->installEventFilter(this);
    const QString id = row.id;
    // The handlers ask the card for its row when they fire instead of capturing the row, since
    // setRows() may have given the card newer data by then.
    connect(card, &NativeCRMCard::openRequested, this, [this, card] { m_model.openRow(card->row()); });
    connect(card, &NativeCRMCard::moveRequested, this,
            [this, card](const QString& label) { m_model.moveFromMenu(card->row(), label); });
    connect(card, &NativeCRMCard::columnRequested, this,
            [this, card](const QString& column) { m_model.dropOnColumn(column, {card->row().id}); });
    connect(card, &NativeCRMCard::linkRequested, this, &NativeCRMCardList::linkRequested);
    m_cards.insert(id, card);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    card->show();
    return card;
}

// Brings the widgets in line with the scroll position: builds the cards that come near the view,
// places them, and drops the ones far from it. It needs m_rows and m_tops to match index for
// index.
void NativeCRMCardList::relayout() {
    const int h = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // Set before the value is read, because a shorter range pulls the value down with it. That
    // change reaches scrollContentsBy() and so runs this method once inside itself; the outer run
    // then carries on with the corrected value.
    bar->setRange(0, qMax(0, m_total - h));
    bar->setPageStep(h);
    const int top = bar->value();
    // With a view 600 high scrolled to 300, cards are kept from 60 to 1140 in list coordinates.
    const int from = top - kBuildMargin;
    const int to = top + h + kBuildMargin;
    const int w = viewport()->width() - 4;
    QSet<QString> keep;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const int y = m_tops[i];
        const int ch = NativeCRMCard::heightFor(m_rows.at(i), m_board);
        if (y + ch < from || y > to) continue;
        NativeCRMCard* card = m_cards.value(m_rows.at(i).id);
        if (!card) card = build(m_rows.at(i));
        // Tops are counted from the start of the list, the widget's position from the top of the
        // viewport, hence the subtraction. The 2 pixels at the left and the 4 taken off the width
        // leave an equal margin on both sides.
        card->setGeometry(2, y - top, qMax(0, w), ch);
        keep.insert(m_rows.at(i).id);
    }
    // Far cards are let go (the focused one stays, so the keyboard does not lose its place).
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // The ancestor test covers a focus that sits on a control inside the card and not on the
        // card itself.
        if (!keep.contains(it.key()) && !it.value()->hasFocus() && !it.value()->isAncestorOf(QApplication::focusWidget())) {
            it.value()->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
}

// Scrolls just far enough to show the whole card with its padding, and not at all if it is already
// in view. An index outside the rows does nothing.
void NativeCRMCardList::scrollToIndex(int index) {
    if (index < 0 || index >= m_rows.size()) return;
    QScrollBar* bar = verticalScrollBar();
    // The bar clamps values to its range, so the range must fit the current rows before a new
    // value is set.
    bar->setRange(0, qMax(0, m_total - viewport()->height()));
    const int y = m_tops[index];
    const int ch = NativeCRMCard::heightFor(m_rows.at(index), m_board);
    const int h = viewport()->height();
    // In a view 400 high at position 0, a card at 380 that is 80 high ends at 460, so the position
    // becomes 460 + 3 - 400 = 63. For the first card, 3 - 3 gives position 0.
    if (y - kListPadTop < bar->value())
        bar->setValue(y - kListPadTop);
    else if (y + ch + kListPadTop > bar->value() + h)
        bar->setValue(y + ch + kListPadTop - h);
    // A value that did not change causes no scrolling and so no layout; this call makes sure that
    // the card is built either way, which focusCard() relies on.
    relayout();
}

// Makes a card current and gives it the keyboard. The index is clamped, so callers may pass a
// place from a longer list. An empty list takes the focus itself, which keeps an empty column
// reachable.
void NativeCRMCardList::focusCard(int index, Qt::FocusReason reason) {
    if (m_rows.isEmpty()) {
        m_current = -1;
        m_currentId.clear();
        if (!hasFocus()) setFocus(reason);
        return;
    }
    index = qBound(0, index, int(m_rows.size()) - 1);
    // Stored before the focus moves: setFocus() reaches eventFilter(), which works on the same two
    // fields and tells the page to bring the column into view.
    m_current = index;
    m_currentId = m_rows.at(index).id;
    scrollToIndex(index);
    NativeCRMCard* card = m_cards.value(m_currentId);
    if (!card) card = build(m_rows.at(index));
    card->setFocus(reason);
}

// Moves the current card for a navigation key and reports whether the key was one. At either end
// it still returns true, so Up on the first card is used up and goes nowhere else. On an empty
// list no key counts.
bool NativeCRMCardList::stepKey(int key) {
    if (m_rows.isEmpty()) return false;
    const int at = qMax(0, m_current);
    // Cards differ in height, so a page is estimated from the current one: in a view 600 high, a
    // card of 94 plus the spacing of 6 gives 6 cards. At least one, even if a card is taller than
    // the view.
    const int perPage = qMax(1, viewport()->height() / (NativeCRMCard::heightFor(m_rows.at(at), m_board) + kCardSpacing));
    int to = at;
    switch (key) {
    case Qt::Key_Up: to = at - 1; break;
    case Qt::Key_Down: to = at + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = int(m_rows.size()) - 1; break;
    case Qt::Key_PageUp: to = at - perPage; break;
    case Qt::Key_PageDown: to = at + perPage; break;
    default: return false;
    }
    focusCard(qBound(0, to, int(m_rows.size()) - 1), Qt::OtherFocusReason);
    return true;
}

bool NativeCRMCardList::eventFilter(QObject* watched, QEvent* event) {
    auto* card = qobject_cast<NativeCRMCard*>(watched);
    if (card && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl, Shift or Alt are left to the card. The keypad flag is let through
        // because on macOS the plain arrow keys carry it.
        if (key->modifiers() & ~Qt::KeypadModifier) return QAbstractScrollArea::eventFilter(watched, event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            // The list does not know its neighbours; the page picks the column and the card there.
            emit sidewaysRequested(key->key() == Qt::Key_Left ? -1 : 1);
            return true;
        }
        if (stepKey(key->key())) return true;
    } else if (card && event->type() == QEvent::FocusIn) {
        // A click or the keyboard: this card is the column's current one.
        const int i = indexOf(card->row().id);
        // A card whose row is no longer in the list can still report the focus; it must not change
        // the current place.
        if (i >= 0) {
            m_current = i;
            m_currentId = card->row().id;
            scrollToIndex(i);
        }
        // The event itself is passed on, so the card still reacts to its focus as usual; the
        // signal makes the page scroll this column into view.
        emit focusEntered();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// The list keeps the focus only while it is empty. Otherwise it passes it to the current card, or
// to the first if there is none, and focusEntered then comes from the card's own focus event in
// eventFilter().
void NativeCRMCardList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (!m_rows.isEmpty()) {
        focusCard(m_current < 0 ? 0 : m_current, event->reason());
        return;
    }
    viewport()->update();
    emit focusEntered();
}

void NativeCRMCardList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Removes the focus ring from an empty column's placeholder.
    viewport()->update();
}

// Serves the empty column, where the list holds the focus itself: Left and Right still lead on to
// the neighbours, while stepKey() declines and the other keys get their default handling.
void NativeCRMCardList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        emit sidewaysRequested(event->key() == Qt::Key_Left ? -1 : 1);
        return;
    }
    if (stepKey(event->key())) return;
    QAbstractScrollArea::keyPressEvent(event);
}

// Touches built cards only. A card built later asks the model for its moving state in build().
void NativeCRMCardList::refreshMoving() {
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) it.value()->setMoving(m_model.isMoving(it.key()));
}

// A new width resizes the cards but does not change their heights, which depend on row and board
// alone, so m_tops stays valid.
void NativeCRMCardList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The scroll distances are ignored: each card is placed afresh from the bar's value, which also
// builds the cards that scrolling brings near.
void NativeCRMCardList::scrollContentsBy(int, int) { relayout(); }

void NativeCRMCardList::paintEvent(QPaintEvent*) {
    if (!m_rows.isEmpty()) return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor faint = PlazaTokens::faint.current();
    // The icon of 18, a gap of 6 and a text line of 16 make 40 pixels starting at y 24, so the
    // text begins at 48. The focus ring further down adds 12 pixels above and below.
    const QRect area(0, 24, viewport()->width(), 18 + 6 + 16);
    PlazaIcons::paint(&p, QRectF(area.center().x() - 9, area.top(), 18, 18), QStringLiteral("tray"), faint);
    p.setPen(faint);
    p.setFont(PlazaTokens::Typeface::system(12));
    p.drawText(QRect(0, area.top() + 24, viewport()->width(), 16), Qt::AlignHCenter | Qt::AlignTop,
               m_acceptsDrops ? QStringLiteral("Drag a card here") : QStringLiteral("Nothing here"));
    // The keyboard on an empty column: a ring round the placeholder.
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(2, 12, viewport()->width() - 4, area.height() + 24), 10);
}

// ---- a column ---------------------------------------------------------------------------

NativeCRMColumn::NativeCRMColumn(PlazaCRMBoardsModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(6, 4, 6, 0);
    header->setSpacing(6);
    m_title = new PlazaLabel(QString(), PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::foreground, this);
    m_title->setHeading(true);
    m_count = new PlazaCapsule({.ground = PlazaTokens::background.opacity(0.7),
                                .text = PlazaTokens::mutedForeground,
                                .font = PlazaTokens::Typeface::system(11, QFont::Medium),
                                .padding = 7},
                               this);
    m_count->setFixedHeight(18);
    header->addWidget(m_title);
    header->addWidget(m_count);
    header->addStretch(1);
    layout->addLayout(header);
    m_list = new NativeCRMCardList(model, this);
    layout->addWidget(m_list, 1);
    connect(m_list, &NativeCRMCardList::linkRequested, this, &NativeCRMColumn::linkRequested);
    // Every column repaints when the target changes, since the one that lost it must drop its
    // highlight as the new one gains it.
    connect(&model, &PlazaCRMBoardsModel::targetChanged, this, qOverload<>(&QWidget::update));
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// Shows one of the model's columns. It also reads the model's full column list for the menus, so
// the model must already hold its new state, as it does when redraw() calls this.
void NativeCRMColumn::setColumn(const PlazaCRMBoardsModel::Column& column) {
    m_name = column.name;
    m_title->setText(m_model.columnTitle(column.name));
    const qsizetype n = column.rows.size();
    const QString cards = n == 1 ? QStringLiteral("1 card") : QString::number(n) + QStringLiteral(" cards");
    // The constructor always creates the count as a PlazaCapsule, which is what makes this cast
    // valid. The capsule shows the bare number; the worded form goes to screen readers.
    static_cast<PlazaCapsule*>(m_count)->setText(QString::number(n));
    m_count->setAccessibleName(cards);
    setAccessibleName(m_model.columnTitle(column.name));
    m_list->setAccessibleName(m_model.columnTitle(column.name) + QStringLiteral(", ") + cards);
    // The cards' "Move to" menus offer the board's other columns that take a drop.
    QList<NativeCRMCard::ColumnChoice> choices;
    // All columns are passed on in board order, with a flag for those that can be chosen. With
    // columns A, B and C where C refuses drops, the cards in A get false, true, false.
    for (const PlazaCRMBoardsModel::Column& c : m_model.columns())
        choices.append({c.name, m_model.columnTitle(c.name), c.name != column.name && m_model.acceptsDrops(c.name)});
    m_list->setRows(column.rows, m_model.board(), m_model.acceptsDrops(column.name), column.name, choices);
}

void NativeCRMColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool targeted = m_model.target() == m_name;
    const QColor fill = targeted ? PlazaTokens::accent.current() : withAlpha(PlazaTokens::muted.current(), 0.45);
    const QColor stroke = targeted ? withAlpha(PlazaTokens::primary.current(), 0.6) : QColor(Qt::transparent);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()), 14, fill, stroke, targeted ? 1.5 : 0);
}

void NativeCRMColumn::dragEnterEvent(QDragEnterEvent* event) {
    // Taken so that the highlight follows the drag, also over a column that refuses drops.
    m_model.setDragOver(m_name, true);
    // Qt sends no leave or drop event to a widget that did not accept the enter event. Refusing a
    // card therefore has to wait until dropEvent().
    event->acceptProposedAction();
}

void NativeCRMColumn::dragLeaveEvent(QDragLeaveEvent* event) {
    // A drag that moves on brings no drop event, so the highlight is taken back here too.
    m_model.setDragOver(m_name, false);
    QWidget::dragLeaveEvent(event);
}

void NativeCRMColumn::dropEvent(QDropEvent* event) {
    // A drop ends the drag without a leave event, so the highlight must be cleared here, whether
    // or not the model then takes the card.
    m_model.setDragOver(m_name, false);
    const QStringList texts = event->mimeData()->hasText() ? QStringList{event->mimeData()->text()} : QStringList();
    // The same call that a card's "Move to" menu makes with the card's id. The model decides; its
    // answer tells the drag source whether the drop was taken.
    if (m_model.dropOnColumn(m_name, texts))
        event->acceptProposedAction();
    else
        event->ignore();
}

// ---- the page ---------------------------------------------------------------------------

NativeCRMBoardsView::NativeCRMBoardsView(PlazaAPI& api, PlazaCRMBoardsModel::OpenRecord openRecord,
                                         std::function<void()> signedOut, PlazaUrlOpener* urls, QWidget* parent)
    : QWidget(parent), m_model(new PlazaCRMBoardsModel(api, std::move(openRecord), std::move(signedOut), this)), m_urls(urls) {
    setAccessibleName(QStringLiteral("CRM boards"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Header block.
    auto* headerBlock = new QWidget(this);
    // Its width is the page's: the tools go under the title when one row would not fit
    // (fitHeader), so the one row's width is no minimum of the page.
    headerBlock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* headerColumn = new QVBoxLayout(headerBlock);
    headerColumn->setContentsMargins(24, 24, 24, 12);
    headerColumn->setSpacing(12);
    // The title with its count, and the search field with Refresh beside them when the page
    // has the room, else on a row of their own under them (fitHeader): the title is never cut.
    m_titleRow = new QGridLayout();
    m_titleRow->setHorizontalSpacing(10);
    m_titleRow->setVerticalSpacing(10);
    m_title = new PlazaLabel(QString(), PlazaTokens::Typeface::system(26, QFont::Bold), PlazaTokens::foreground, headerBlock);
    m_title->setHeading(true);
    m_title->setWordWrap(false);  // whole: the tools make room for it
    m_count = new PlazaLabel(QString(), PlazaTokens::Typeface::system(15), PlazaTokens::mutedForeground, headerBlock);
    m_count->setWordWrap(false);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(10);
    titleLine->addWidget(m_title, 0, Qt::AlignBaseline);
    titleLine->addWidget(m_count, 0, Qt::AlignBaseline);
    titleLine->addStretch(1);
    m_titleRow->addLayout(titleLine, 0, 0);
    m_tools = new QWidget(headerBlock);
    auto* tools = new QHBoxLayout(m_tools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(10);
    auto* searchFrame = new PlazaSearchFrame(QStringLiteral("Search records"), {.font = PlazaTokens::Typeface::body()}, m_tools);
    searchFrame->setFixedWidth(220);
    m_search = searchFrame->field();
    m_search->installEventFilter(this);
    tools->addWidget(searchFrame, 0, Qt::AlignVCenter);
    m_refresh = new QToolButton(m_tools);
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setFocusPolicy(Qt::StrongFocus);
    tools->addWidget(m_refresh, 0, Qt::AlignVCenter);
    m_titleRow->addWidget(m_tools, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    m_titleRow->setColumnStretch(0, 1);
    headerColumn->addLayout(m_titleRow);
    m_note = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, headerBlock);
    headerColumn->addWidget(m_note);
    page->addWidget(headerBlock);

    // Banner.
    auto* bannerWrap = new QWidget(this);
    auto* bannerRow = new QVBoxLayout(bannerWrap);
    bannerRow->setContentsMargins(24, 0, 24, 8);
    m_banner = new PlazaBanner(PlazaTone::destructive, QString(), QString(), QString(), [this] { m_model->refresh(); },
                               QStringLiteral("Try again"), bannerWrap);
    bannerRow->addWidget(m_banner);
    page->addWidget(bannerWrap);
    bannerWrap->setVisible(false);
    // The wrapper holds the margins around the banner, so it is the wrapper that redraw() shows
    // and hides; hiding the banner alone would leave a gap. This property is how redraw() finds
    // it.
    m_banner->setProperty("plazaWrap", QVariant::fromValue<QObject*>(bannerWrap));
    // What a read found of a change whose answer was lost.
    auto* noticeWrap = new QWidget(this);
    auto* noticeRow = new QVBoxLayout(noticeWrap);
    noticeRow->setContentsMargins(24, 0, 24, 8);
    m_notice = new PlazaBanner(PlazaTone::info, QString(), QString(), QStringLiteral("info.circle"), {}, QString(), noticeWrap);
    m_notice->setObjectName(QStringLiteral("boardsNotice"));
    noticeRow->addWidget(m_notice);
    page->addWidget(noticeWrap);
    noticeWrap->setVisible(false);
    m_notice->setProperty("plazaWrap", QVariant::fromValue<QObject*>(noticeWrap));

    // Loading state, or the boards.
    m_stack = new QStackedWidget(this);
    m_loading = new PlazaLoadingState(QStringLiteral("Loading the CRM\u2026"), m_stack);
    // The order of pages matters: loading is 0 and the boards are 1, and both redraw() and
    // focusStops() use these numbers. The failure page comes after them and is chosen by pointer.
    m_stack->addWidget(m_loading);
    auto* boards = new QWidget(m_stack);
    auto* boardsColumn = new QVBoxLayout(boards);
    boardsColumn->setContentsMargins(0, 0, 0, 0);
    boardsColumn->setSpacing(0);
    m_leadRow = new QWidget(boards);
    auto* leadRow = new QHBoxLayout(m_leadRow);
    leadRow->setContentsMargins(24, 0, 24, 12);
    leadRow->setSpacing(8);
    m_leadSetButton = new LeadSetButton(m_leadRow);
    m_leadSetButton->setPopupMode(QToolButton::InstantPopup);
    m_leadSetButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_leadSetButton->setFont(PlazaTokens::Typeface::system(13, QFont::DemiBold));
    m_leadSetButton->setFixedHeight(28);
    m_leadSetButton->setCursor(Qt::PointingHandCursor);
    m_leadSetButton->setToolTip(QStringLiteral("Choose Inbound, Outbound or Other leads"));
    m_leadSetButton->setFocusPolicy(Qt::StrongFocus);
    auto* leadMenu = new QMenu(m_leadSetButton);
    leadMenu->setAccessibleName(QStringLiteral("Lead set"));
    m_leadSetButton->setMenu(leadMenu);
    connect(leadMenu, &QMenu::aboutToShow, this, [this, leadMenu] {
        // Filled anew at each opening so that the counts and the tick are current. clear() deletes
        // the old actions, and their connections go with them.
        leadMenu->clear();
        for (const auto set : PlazaCRMBoards::kLeadSets) {
            QAction* a = leadMenu->addAction(PlazaCRMBoards::name(set) + QStringLiteral("  ") +
                                             QString::number(m_model->leadSetCount(set)));
            if (set == m_model->leadSet()) a->setIcon(PlazaIcons::icon(QStringLiteral("checkmark")));
            connect(a, &QAction::triggered, this, [this, set] { m_model->setLeadSet(set); });
        }
    });
    leadRow->addWidget(m_leadSetButton);
    m_chips = new QHBoxLayout();
    m_chips->setSpacing(8);
    leadRow->addLayout(m_chips);
    leadRow->addStretch(1);
    boardsColumn->addWidget(m_leadRow);

    m_scroller = new QScrollArea(boards);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);  // the columns are the keyboard's stops
    // Hidden, but still the store of the sideways position: the edge buttons, the wheel and
    // showColumn() all move this bar.
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The host fills the viewport when there is room. When there is not, the minimum width set in
    // layoutColumns() makes it wider than the viewport, and that is what gives the row something
    // to scroll.
    m_scroller->setWidgetResizable(true);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_columnsHost = new QWidget(m_scroller);
    m_columnsHost->setAutoFillBackground(false);
    m_columnsRow = new QHBoxLayout(m_columnsHost);
    m_columnsRow->setContentsMargins(24, 0, 24, 24);
    m_columnsRow->setSpacing(12);
    m_columnsRow->setAlignment(Qt::AlignLeft);
    m_scroller->setWidget(m_columnsHost);
    m_columnsHost->setAutoFillBackground(false);  // setWidget() turned it on; the page paints the ground
    m_scroller->viewport()->installEventFilter(this);
    // Children of the scroll area and not of the columns' host, so they stay at the edges while
    // the columns move beneath them.
    m_scrollLeft = new EdgeButton(false, m_scroller);
    m_scrollRight = new EdgeButton(true, m_scroller);
    connect(m_scrollLeft, &QToolButton::clicked, this, [this] { scrollColumns(-1); });
    connect(m_scrollRight, &QToolButton::clicked, this, [this] { scrollColumns(1); });
    QScrollBar* sideways = m_scroller->horizontalScrollBar();
    // Both signals are needed: the value changes when the row scrolls, the range when columns or
    // the page change size, and either can decide whether something lies beyond an edge.
    connect(sideways, &QScrollBar::valueChanged, this, &NativeCRMBoardsView::placeEdges);
    connect(sideways, &QScrollBar::rangeChanged, this, &NativeCRMBoardsView::placeEdges);
    boardsColumn->addWidget(m_scroller, 1);
    m_stack->addWidget(boards);
    // A first load that failed: its one message, with its one Retry.
    m_failed = new QWidget(m_stack);
    auto* failedColumn = new QVBoxLayout(m_failed);
    failedColumn->setContentsMargins(0, 0, 0, 0);
    // Left empty here; redraw() puts the message in when a first load fails.
    m_stack->addWidget(m_failed);
    page->addWidget(m_stack, 1);

    connect(m_search, &QLineEdit::textChanged, m_model, &PlazaCRMBoardsModel::setQuery);
    connect(m_search, &QLineEdit::returnPressed, m_model, &PlazaCRMBoardsModel::submitQuery);
    connect(m_refresh, &QToolButton::clicked, m_model, &PlazaCRMBoardsModel::refresh);
    connect(m_model, &PlazaCRMBoardsModel::changed, this, &NativeCRMBoardsView::redraw);
    connect(m_model, &PlazaCRMBoardsModel::movingChanged, this, [this] {
        for (NativeCRMColumn* c : m_columns) c->list()->refreshMoving();
    });
    connect(m_search, &QLineEdit::selectionChanged, searchFrame, qOverload<>(&QWidget::update));
    plaza::ui::onThemeChange(this, [this] {
        // The icon and the palette hold fixed colours, not tokens, so they have to be made again
        // for each theme.
        m_refresh->setIcon(PlazaIcons::icon(QStringLiteral("arrow.clockwise"), PlazaTokens::mutedForeground));
        QPalette pal = m_search->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, PlazaTokens::foreground.current());
        pal.setColor(QPalette::PlaceholderText, PlazaTokens::mutedForeground.current());
        m_search->setPalette(pal);
        redraw();
        update();
    });
    redraw();
}

// Shares the width left after the side margins (24 each) and the gaps of 12, within 220 to 360.
// With 1200 available, four columns get (1200 - 48 - 36) / 4 = 279; two would get 570 and are held
// to 360; six would get 182 and are raised to 220, so the row scrolls.
int NativeCRMBoardsView::columnWidth(int available, int columns) {
    if (columns <= 0) return 220;
    const int w = (available - 48 - 12 * (columns - 1)) / columns;
    return std::clamp(w, 220, 360);
}

NativeCRMColumn* NativeCRMBoardsView::column(const QString& name) const {
    for (NativeCRMColumn* c : m_columns)
        if (c->name() == name) return c;
    return nullptr;
}

// Brings the whole page up to the model's state; it runs on each change, on a theme change and
// once at construction. The keyboard's place is noted before anything is touched, because new rows
// or columns can delete the focused widget, and is restored at the end.
void NativeCRMBoardsView::redraw() {
    const PlazaCRMBoardsModel& m = *m_model;
    // Where the keyboard is among the columns, to keep it there (or follow its card) when the
    // columns take their new rows.
    int focusColumn = -1;
    int focusIndex = -1;
    QString focusId;
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) {
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (!m_columns[i]->isAncestorOf(f)) continue;
            focusColumn = int(i);
            focusIndex = m_columns[i]->list()->currentIndex();
            // Stays empty when the focus is on an empty column's list; then only the place can be
            // restored, not a card.
            if (auto* card = qobject_cast<NativeCRMCard*>(f)) focusId = card->row().id;
        }
    }
    m_title->setText(PlazaCRMBoards::name(m.board()));
    const auto count = m.count();
    m_count->setText(count ? QString::number(*count) : QString());
    // After both texts are set, because it measures them.
    fitHeader();
    const auto note = m.truncationNote();
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());
    auto* bannerWrap = qobject_cast<QWidget*>(m_banner->property("plazaWrap").value<QObject*>());
    const bool failed = m.failedFirstLoad();
    m_banner->setMessage(m.error());
    // A failed first load has a page of its own with a Retry button, so the banner is kept for
    // errors that occur while there are boards to show.
    if (bannerWrap) bannerWrap->setVisible(!m.error().isEmpty() && !failed);
    auto* noticeWrap = qobject_cast<QWidget*>(m_notice->property("plazaWrap").value<QObject*>());
    m_notice->setMessage(m.notice());
    if (noticeWrap) noticeWrap->setVisible(!m.notice().isEmpty());
    if (failed) {
        const QString text = plazaLoadFailureText(m.error());
        // Rebuilding would delete the Retry button and any focus on it, so an unchanged message is
        // left standing.
        if (text != m_failedText) {
            m_failedText = text;
            QLayout* column = m_failed->layout();
            while (QLayoutItem* item = column->takeAt(0)) {
                // Taking an item out of a layout passes on ownership of the item only; the widget
                // in it has to be deleted separately, as with the chips below.
                delete item->widget();
                delete item;
            }
            column->addWidget(new PlazaEmptyState(QStringLiteral("The CRM could not load"), QStringLiteral("wifi.exclamationmark"),
                                                  text, QStringLiteral("Retry"), [this] { m_model->refresh(); }, m_failed));
        }
        m_stack->setCurrentWidget(m_failed);
        // The column widgets keep what they last showed; they are brought up to date by the next
        // redraw without this failure.
        return;
    }
    m_stack->setCurrentIndex(m.loaded() ? 1 : 0);

    const bool leads = m.board() == PlazaCRMBoards::Board::leads;
    m_leadRow->setVisible(leads);
    if (leads) {
        m_leadSetButton->setText(PlazaCRMBoards::name(m.leadSet()));
        m_leadSetButton->updateGeometry();
        m_leadSetButton->setAccessibleName(QStringLiteral("Lead set: ") + PlazaCRMBoards::name(m.leadSet()));
        while (QLayoutItem* item = m_chips->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& chip : m.sourceChips()) {
            auto* label = new PlazaCapsule({.ground = PlazaTokens::accent,
                                            .text = PlazaTokens::accentForeground,
                                            .font = PlazaTokens::Typeface::system(12, QFont::Medium),
                                            .padding = 10},
                                           m_leadRow);
            label->setFixedHeight(24);
            label->setText(chip.label + QLatin1Char(' ') + QString::number(chip.count));
            m_chips->addWidget(label);
        }
    }

    const auto& cols = m.columns();
    // Columns with the same names in the same order keep their widgets, and with them the scroll
    // positions and built cards. Any difference, even in order alone, rebuilds them all.
    bool same = cols.size() == m_columns.size();
    for (qsizetype i = 0; same && i < cols.size(); ++i) same = m_columns[i]->name() == cols[i].name;
    if (!same) {
        qDeleteAll(m_columns);
        m_columns.clear();
        for (qsizetype i = 0; i < cols.size(); ++i) {
            auto* c = new NativeCRMColumn(*m_model, m_columnsHost);
            connect(c, &NativeCRMColumn::linkRequested, this, &NativeCRMBoardsView::openLink);
            connect(c->list(), &NativeCRMCardList::focusEntered, this, [this, c] { showColumn(c); });
            connect(c->list(), &NativeCRMCardList::sidewaysRequested, this, [this, c](int direction) {
                const qsizetype at = m_columns.indexOf(c) + direction;
                if (at < 0 || at >= m_columns.size()) return;
                // The keyboard keeps its height when it goes sideways: from index 5 into a column
                // of three cards, focusCard() clamps it to index 2. Past the first or last column
                // nothing happens.
                const int index = c->list()->currentIndex();
                m_columns[at]->list()->focusCard(index < 0 ? 0 : index, Qt::OtherFocusReason);
            });
            m_columnsRow->addWidget(c);
            m_columns.append(c);
        }
    }
    // Kept and new columns alike get their rows here. The indexes match because the step above
    // left one widget per model column.
    for (qsizetype i = 0; i < cols.size(); ++i) m_columns[i]->setColumn(cols[i]);
    layoutColumns();
    if (focusColumn < 0 || m_columns.isEmpty()) return;
    // A card that moved to another column of the board keeps the keyboard there; one that
    // left the board leaves it on its old place in its column.
    QWidget* now = QApplication::focusWidget();
    // The columns are searched from the left, wherever the card was before. If its widget still
    // has the focus, nothing is moved or scrolled.
    if (!focusId.isEmpty())
        for (NativeCRMColumn* c : std::as_const(m_columns)) {
            const int i = c->list()->indexOf(focusId);
            if (i < 0) continue;
            if (NativeCRMCard* card = c->list()->cardFor(focusId); card && card == now) return;
            c->list()->focusCard(i, Qt::OtherFocusReason);
            return;
        }
    // Both places are clamped, since columns and rows may have become fewer: index 5 in a list
    // that now has three rows becomes 2. In an empty list the result is 0, and focusCard() then
    // puts the focus on the list itself.
    NativeCRMCardList* list = m_columns.value(qMin<qsizetype>(focusColumn, m_columns.size() - 1))->list();
    list->focusCard(qMax(0, qMin(focusIndex, list->rowCount() - 1)), Qt::OtherFocusReason);
}

// The page's Tab stops in reading order, computed at each key press because banners, boards and
// columns come and go. A column is one stop however many cards it has; within it the arrow keys
// move.
QList<QWidget*> NativeCRMBoardsView::focusStops() const {
    QList<QWidget*> stops;
    // Tests the Tab bit of the policy: StrongFocus contains it, ClickFocus does not.
    const auto takes = [](QWidget* w) {
        return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
    };
    for (QWidget* w : {static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_refresh)})
        if (takes(w)) stops << w;
    for (QWidget* w : m_banner->findChildren<QWidget*>())
        if (takes(w)) stops << w;
    if (m_stack->currentWidget() == m_failed)
        for (QWidget* w : m_failed->findChildren<QWidget*>())
            if (takes(w)) stops << w;
    if (m_stack->currentIndex() == 1) {
        if (takes(m_leadSetButton)) stops << m_leadSetButton;
        for (NativeCRMColumn* c : m_columns)
            if (c->isVisible()) stops << c->list();
    }
    return stops;
}

// A column is entered at the card where the keyboard last was, or at its first card.
void NativeCRMBoardsView::enterStop(QWidget* stop, Qt::FocusReason reason) {
    if (auto* list = qobject_cast<NativeCRMCardList*>(stop)) {
        list->focusCard(list->currentIndex() < 0 ? 0 : list->currentIndex(), reason);
        return;
    }
    stop->setFocus(reason);
}

void NativeCRMBoardsView::showColumn(NativeCRMColumn* column) {
    // Clear of the edge buttons, where the row of columns has room for that.
    m_scroller->ensureWidgetVisible(column, EdgeButton::kWidth, 0);
}

// Qt calls this for Tab and Shift+Tab. Within the page it steps through focusStops(); past either
// end it looks for a stop elsewhere in the window. Focus that is outside the page, or on a widget
// belonging to no stop, is left to Qt's own order.
bool NativeCRMBoardsView::focusNextPrevChild(bool next) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus)) return QWidget::focusNextPrevChild(next);
    const QList<QWidget*> stops = focusStops();
    qsizetype at = -1;
    // A focused card belongs to the list that contains it, so Tab from any card leads to the stop
    // after its column and not to the next card.
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i)
        if (stops[i] == focus || stops[i]->isAncestorOf(focus)) at = i;
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (at >= 0 && at + (next ? 1 : -1) >= 0 && at + (next ? 1 : -1) < stops.size()) {
        enterStop(stops[at + (next ? 1 : -1)], reason);
        return true;
    }
    if (at < 0) return QWidget::focusNextPrevChild(next);
    // Out of the page: the window's next stop outside it (cards built late sit at the end of
    // the window's focus chain, so the chain is walked from the page, not from the card).
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // The chain is a ring through the whole window and also passes this page's own widgets,
        // which are skipped; the loop ends when it comes back to the page.
        if (isAncestorOf(w) || w->window() != window() || !w->isVisible() || !w->isEnabled()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        w->setFocus(reason);
        return true;
    }
    // Nothing else in the window: round again.
    if (!stops.isEmpty()) enterStop(next ? stops.first() : stops.last(), reason);
    return true;
}

void NativeCRMBoardsView::layoutColumns() {
    const int available = m_scroller->viewport()->width();
    const int n = int(m_columns.size());
    const int w = columnWidth(available, n);
    for (NativeCRMColumn* c : m_columns) c->setFixedWidth(w);
    // The margins, the columns and the gaps. Four columns of 279 need exactly 1200; six of 220
    // need 48 + 1320 + 60 = 1428, so a viewport of 1200 can scroll by 228.
    m_columnsHost->setMinimumWidth(48 + n * w + 12 * qMax(0, n - 1));
    placeEdges();
}

// Lays the two buttons over the ends of the columns area and shows each only while there is
// something to scroll to on its side. The viewport's geometry is in the scroll area's coordinates,
// which are the buttons' own too.
void NativeCRMBoardsView::placeEdges() {
    const QScrollBar* bar = m_scroller->horizontalScrollBar();
    const QRect area = m_scroller->viewport()->geometry();
    const int w = EdgeButton::kWidth;
    m_scrollLeft->setGeometry(area.left(), area.top(), w, qMax(0, area.height() - 24));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: for an area from 0 to
    // 999 the button starts at 944 and ends flush. The 24 taken off the height is the bottom
    // margin under the columns.
    m_scrollRight->setGeometry(area.right() - w + 1, area.top(), w, qMax(0, area.height() - 24));
    m_scrollLeft->setVisible(bar->value() > bar->minimum());
    m_scrollRight->setVisible(bar->value() < bar->maximum());
    m_scrollLeft->raise();
    m_scrollRight->raise();
}

void NativeCRMBoardsView::scrollColumns(int direction) {
    // One column (and the gap after it) at a time.
    const int step = (m_columns.isEmpty() ? 220 : m_columns.front()->width()) + 12;
    QScrollBar* bar = m_scroller->horizontalScrollBar();
    // Columns of 279 give a step of 291. The bar clamps the value, so a step near the end simply
    // stops there.
    bar->setValue(bar->value() + direction * step);
}

bool NativeCRMBoardsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroller->viewport()) {
        if (event->type() == QEvent::Resize) {
            layoutColumns();
        } else if (event->type() == QEvent::Wheel) {
            // A plain mouse wheel over the ground between and below the columns moves the row
            // of columns sideways (the columns' own cards take it first).
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint d = wheel->angleDelta();
            // A wheel or touchpad that already moves sideways is left to the scroll area's own
            // handling.
            if (d.x() == 0 && d.y() != 0) {
                QScrollBar* bar = m_scroller->horizontalScrollBar();
                bar->setValue(bar->value() - d.y() / 2);  // 60 points a notch
                // Handled here, so the scroll area does not act on the same event again.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The opener is optional; without one the link goes to the desktop's handler.
void NativeCRMBoardsView::openLink(const QUrl& url) {
    if (m_urls) {
        m_urls->open(url);
        return;
    }
    PlazaDesktopUrlOpener desktop;
    desktop.open(url);
}

void NativeCRMBoardsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_started) {
        // The first load waits until the page is shown, and the flag is set before the call so
        // that it starts only once. Showing the page again does not reload it.
        m_started = true;
        m_model->refresh();
    }
    layoutColumns();
    // A page that is shown takes the keyboard on its first control (the search field), unless
    // the keyboard is already on the page or in another window.
    if (!event->spontaneous()) {
        // Spontaneous shows come from the window system, for instance when a minimised window is
        // restored, and leave the focus where it was.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (focus->window() == window() && !isAncestorOf(focus))) m_search->setFocus(Qt::OtherFocusReason);
    }
}

void NativeCRMBoardsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeader();
    layoutColumns();
}

void NativeCRMBoardsView::fitHeader() {
    // One row while the whole title, its count, the search field at its full width and Refresh
    // fit the page's width inside the header's margins; the tools go under the title otherwise.
    const int room = width() - 48;
    const int title = QFontMetrics(m_title->font()).horizontalAdvance(m_title->text()) + 2;
    const int count = m_count->text().isEmpty() ? 0 : 10 + QFontMetrics(m_count->font()).horizontalAdvance(m_count->text());
    const int tools = 220 + 10 + m_refresh->sizeHint().width();
    const bool oneRow = title + count + 10 + tools <= room;
    const int row = oneRow ? 0 : 1;
    const int column = oneRow ? 1 : 0;
    int r = -1, c = -1, rs = 0, cs = 0;
    m_titleRow->getItemPosition(m_titleRow->indexOf(m_tools), &r, &c, &rs, &cs);
    // Already in the right cell: this runs at every resize and redraw, and moving the tools each
    // time would set off a new layout for nothing.
    if (r == row && c == column) return;
    // Only takes the tools out of the grid; the widget lives on in the header, so the search text
    // stays.
    m_titleRow->removeWidget(m_tools);
    m_titleRow->addWidget(m_tools, row, column, oneRow ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void NativeCRMBoardsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The one place where the ground is painted: the scroll areas above it do not fill their own
    // background and let this show through.
    p.fillRect(rect(), PlazaTokens::background.current());
}
