/*
 * Draws the product boards screen from its model: a heading, then either status columns of
 * draggable task cards or a searchable grid of client cards. Each changed signal tears the content
 * down and builds it anew, so what must last, such as the search text, the moves being saved and
 * the open profile, lives in the model. Old widgets are marked plazaStale and deleted later, and
 * code that searches the widget tree has to skip them. Clicks, menus and drops call the model,
 * whose signals bring the result back; profileChanged opens or closes the profile dialog.
 */
#include "profile/product_boards_view.h"

#include "design/avatars.h"
#include "design/badges.h"
#include "design/banners.h"
#include "design/cards.h"
#include "design/plain_text.h"
#include "design/shell_paint.h"
#include "design/widgets.h"
#include "profile/profile_view.h"
#include "profile/profile_widgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

using namespace plaza::profile;

namespace {

using BoardsModel = PlazaProductBoardsModel;

// A filled circle in a token colour (a portal's state, a column's tone).
class Dot : public QWidget {
public:
    Dot(PlazaColor colour, QWidget* parent, int size = 6) : QWidget(parent), m_colour(colour) {
        setFixedSize(size, size);
        plaza::ui::setAccessibleHidden(this);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The token is resolved at paint time, so a theme change needs no more than the repaint
        // asked for in the constructor.
        p.setBrush(m_colour.current());
        p.drawEllipse(QRectF(rect()));
    }

private:
    PlazaColor m_colour;
};

// An assignee's initials ringed in the card colour, so that overlapping avatars stand apart.
class RingedInitials : public PlazaInitials {
public:
    RingedInitials(const QString& name, int size, QWidget* parent) : PlazaInitials(name, PlazaTone::neutral, size, parent) {
        setFixedSize(size, size);
        setToolTip(plaza::ui::plainToolTip(name));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        PlazaInitials::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(PlazaTokens::card.current(), 1.5));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the circle is drawn half the 1.5 pen width inside the
        // edge; otherwise the outer half of the ring would be clipped.
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

// The first three assignees, 22 points across, each overlapping the one before by 6 points.
QWidget* assigneeStack(const QStringList& names, QWidget* parent) {
    constexpr int kSize = 22;
    constexpr int kStep = kSize - 6;
    const int n = int(std::min<qsizetype>(names.size(), 3));
    auto* stack = new QWidget(parent);
    // The first avatar takes 22 points and each further one 16: three names give 22 + 16 × 2 = 54,
    // one gives 22. Without names the stack is 0 wide, not negative.
    stack->setFixedSize(n == 0 ? 0 : kSize + kStep * (n - 1), kSize);
    for (int i = 0; i < n; ++i) {
        auto* avatar = new RingedInitials(names.at(i), kSize, stack);
        avatar->move(i * kStep, 0);
        if (i > 0) avatar->setProperty("plazaOverlay", true);  // drawn over the one before, by design
    }
    return stack;
}

// A task title: wrapped over the card's width to three lines at most, the third cut with "…"
// when the title is longer.
class ClampedTitle : public QWidget {
public:
    ClampedTitle(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent), m_text(text) {
        setFont(font);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        plaza::ui::setAccessibleHidden(this);  // the card reads its title
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    bool hasHeightForWidth() const override { return true; }
    // Measured with the same line breaking that paintEvent uses, so the height reserved and the
    // text drawn agree. An empty title or a width of zero or less has no lines and takes no
    // height.
    int heightForWidth(int width) const override { return int(lines(width).size()) * fontMetrics().lineSpacing(); }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {40, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(PlazaTokens::foreground.current());
        p.setFont(font());
        int y = 0;
        for (const QString& line : lines(width())) {
            p.drawText(QRect(0, y, width(), fontMetrics().lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += fontMetrics().lineSpacing();
        }
    }

private:
    static constexpr int kMaxLines = 3;
    QStringList lines(int width) const {
        QStringList out;
        if (width <= 0 || m_text.isEmpty()) return out;
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's start and length are read, since this is
            // what decides how much text the line takes.
            line.setLineWidth(width);
            // Reached with two lines stored. The third is given the whole remainder and not just
            // its wrapped piece, which would fit and so never show the "…". simplified() also
            // turns line breaks in the remainder into spaces, keeping it on one line.
            if (out.size() == kMaxLines - 1) {
                // The last line room: the rest of the title, cut with "…" when it does not fit.
                out << fontMetrics().elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
                break;
            }
            out << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }
    QString m_text;
};

// Each scroll area holding the widget scrolls it into view (the column's cards, then the row of
// columns), once the layouts have placed it.
void reveal(QWidget* widget) {
    // Layout requests still waiting are delivered now. Without this a card just built might not
    // have its final position yet, and the areas would scroll to the wrong place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(widget, 16, 16);
}

// A card that opens something: the card chrome with the focus ring while it has the keyboard.
class FocusCard : public PlazaCardChrome {
public:
    // Strong focus lets the card take the keyboard by Tab as well as by click, which the arrow
    // keys and the focus restored after a rebuild depend on.
    explicit FocusCard(QWidget* parent) : PlazaCardChrome(false, parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void paintEvent(QPaintEvent* event) override {
        PlazaCardChrome::paintEvent(event);
        if (!hasFocus()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn after the base class has painted, so the ring lies on top of the card's own
        // surface.
        plaza::ui::paintFocusRing(&p, cardRect(QRectF(rect())), 12);
    }
};

// A task card: a click opens the profile, a drag carries the task id as plain text, and the
// context key (or its "Move to" menu) moves it by keyboard.
class TaskCard : public FocusCard {
public:
    // The card keeps its own copy of the task, so it stays usable when the model replaces its
    // list. A changed task reaches the screen through a new card, not by updating this one.
    TaskCard(BoardsModel& model, PlazaSupportTask task, QWidget* parent) : FocusCard(parent), m_model(model), m_task(std::move(task)) {
        setAccessibleName(m_task.title);
        setAccessibleDescription(QStringLiteral("Opens the client's profile"));
        // The board keeps the keyboard on a task's card by this (two tasks may read alike).
        setProperty("plazaTaskId", m_task.id);
        connect(this, &PlazaCardChrome::clicked, this, [this] { m_model.openProfile(m_task); });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) m_pressAt = event->position().toPoint();
        PlazaCardChrome::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The distance is the sum of both directions: 5 across and 3 down make 8 and start a drag,
        // while 4 and 3 make 7 and leave the press a click.
        if (!(event->buttons() & Qt::LeftButton) || (event->position().toPoint() - m_pressAt).manhattanLength() < 8) return;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(m_task.id);
        drag->setMimeData(mime);
        drag->setPixmap(grab().scaledToWidth(std::min(width(), 240), Qt::SmoothTransformation));
        // This waits until the drag ends. The card doesn't move itself: the column that takes the
        // drop asks the model to do it.
        drag->exec(Qt::MoveAction);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Shift+F10 opens the card's menu, as the context-menu key does.
        if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
            const QPoint at(12, height() / 2);
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at));
            contextMenuEvent(&menu);
            return;
        }
        // Arrows walk the cards: up and down within the column, left and right to the
        // neighbouring column's card at the same place.
        if ((event->modifiers() & ~Qt::KeypadModifier) == 0) {
            // Qt may report arrow keys with the keypad modifier, as it does on macOS, so that one
            // is masked out above. An arrow with Shift, Control or another modifier goes on to the
            // base class.
            const int key = event->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // The key counts as handled even at the end of a column, so it isn't passed on to
                // the scroll areas around the card.
                step(key == Qt::Key_Up ? -1 : 1);
                return;
            }
            if (key == Qt::Key_Left || key == Qt::Key_Right) {
                side(key == Qt::Key_Left ? -1 : 1);
                return;
            }
        }
        FocusCard::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        // The menu is a child of the card, so it goes when the card is deleted; otherwise it
        // deletes itself on closing.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QMenu* moveTo = menu->addMenu(QStringLiteral("Move to"));
        moveTo->setAccessibleName(QStringLiteral("Move to"));
        for (const auto& c : m_model.columns()) {
            QAction* a = moveTo->addAction(plaza::ui::literalText(c.label));
            // The card's own column stays in the list but can't be chosen. While a move of this
            // card is being saved no column can be, as the model would ignore a second move.
            a->setEnabled(c.status != m_task.status && !m_model.saving().contains(m_task.id));
            const QString status = c.status;
            const QString id = m_task.id;
            BoardsModel* model = &m_model;
            // The lambda carries copies of the id and status and the model's address, not the
            // card's members. With the card as the connection's context, a deleted card's menu can
            // no longer start a move.
            connect(a, &QAction::triggered, this, [model, id, status] { BoardsModel::start(model->move(id, status)); });
        }
        // Without a nested loop: the card may be rebuilt while its menu is open.
        menu->popup(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(12, height() / 2)));
    }

private:
    // The live cards of a column, in the order it shows them.
    static QList<TaskCard*> cardsOf(QWidget* column) {
        // A rebuild marks the old cards and deletes them only later, so a search of the children
        // can still come across them.
        QList<TaskCard*> cards;
        for (TaskCard* c : column->findChildren<TaskCard*>())
            if (!c->property("plazaStale").toBool()) cards << c;
        return cards;
    }
    static void land(TaskCard* card) {
        card->setFocus(Qt::OtherFocusReason);
        reveal(card);
    }
    void step(int direction) {
        auto* column = qobject_cast<NativeProductBoardColumn*>(ancestorColumn());
        if (!column) return;
        const auto cards = cardsOf(column);
        // Past either end nothing happens and the focus stays: in a column of three, Down from
        // index 2 gives 3, which is out of range.
        const qsizetype at = cards.indexOf(this) + direction;
        if (at >= 0 && at < cards.size()) land(cards[at]);
    }
    void side(int direction) {
        QWidget* column = ancestorColumn();
        if (!column || !column->parentWidget()) return;
        QList<QWidget*> columns;
        // Columns are direct children of the strip, and the board creates them from left to right,
        // so the order of the children serves as the order on screen.
        for (QObject* o : column->parentWidget()->children())
            if (auto* c = qobject_cast<NativeProductBoardColumn*>(o); c && !c->property("plazaStale").toBool()) columns << c;
        const qsizetype at = cardsOf(column).indexOf(this);
        // Goes on in the same direction past empty columns. When it reaches the edge of the board
        // without finding a card, the focus stays where it is.
        for (qsizetype i = columns.indexOf(column) + direction; i >= 0 && i < columns.size(); i += direction) {
            const auto cards = cardsOf(columns[i]);
            if (cards.isEmpty()) continue;  // an empty column has nothing to stand on
            // A shorter column gives its last card: from index 4 into a column of two cards,
            // min(4, 1) lands on index 1.
            land(cards[std::min(at, cards.size() - 1)]);
            return;
        }
    }
    QWidget* ancestorColumn() const {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<NativeProductBoardColumn*>(w)) return w;
        return nullptr;
    }

    BoardsModel& m_model;
    PlazaSupportTask m_task;
    // Where the left button went down, in the card's own coordinates; mouseMoveEvent measures the
    // drag distance from here.
    QPoint m_pressAt;
};

// The clients grid: as many columns of at least 280 points as fit the width, 16 apart across
// and down; the cards flow again whenever the width changes.
class AdaptiveGrid : public QLayout {
public:
    explicit AdaptiveGrid(QWidget* parent = nullptr) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its items and has to delete them itself. The widgets in them belong to their
    // parent widget and aren't deleted here.
    ~AdaptiveGrid() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { m_items << item; }
    int count() const override { return int(m_items.size()); }
    // Out of range this gives null and not an assertion, which Qt relies on when it walks a
    // layout's items until there are no more.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= m_items.size()) return nullptr;
        return m_items.takeAt(index);
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // The same pass that places the cards, run without placing them, so the height promised to the
    // parent matches the one used.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // Both hints describe a single column of 280 points. The height for the width really given
    // comes from heightForWidth.
    QSize minimumSize() const override { return {kMinimum, heightForWidth(kMinimum)}; }
    QSize sizeHint() const override { return {kMinimum, heightForWidth(kMinimum)}; }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    int columns() const { return PlazaProductBoards::gridColumns(geometry().width(), kMinimum, kGap); }

private:
    static constexpr int kMinimum = 280;
    static constexpr int kGap = 16;

    int arrange(const QRect& rect, bool place) const {
        // At 900 wide three columns fit, as 3 × 280 + 2 × 16 = 872, while four would need 1168.
        // Each card is then (900 − 32) / 3 = 289 wide, with the remainder left over at the right.
        const int across = PlazaProductBoards::gridColumns(rect.width(), kMinimum, kGap);
        // A space narrower than 280 still gets one column of 280, so the card runs past the edge
        // and isn't squeezed.
        const int width = std::max(kMinimum, (rect.width() - kGap * (across - 1)) / across);
        int y = rect.y();
        for (qsizetype first = 0; first < m_items.size(); first += across) {
            // Each row is gone through twice: first for its tallest card, then to give that height
            // to the whole row so the bottom edges line up. The last row may hold fewer cards than
            // there are columns, hence the bound on the index.
            int height = 0;
            for (qsizetype i = first; i < std::min(first + across, m_items.size()); ++i) {
                const QLayoutItem* item = m_items.at(i);
                height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height());
            }
            if (place)
                for (qsizetype i = first; i < std::min(first + across, m_items.size()); ++i)
                    m_items.at(i)->setGeometry(QRect(rect.x() + int(i - first) * (width + kGap), y, width, height));
            y += height + kGap;
        }
        // Takes off the gap added after the last row and the starting offset: rows of 100 and 120
        // give 100 + 16 + 120 = 236. Without cards there is no gap to take off, so the answer is
        // 0.
        return m_items.isEmpty() ? 0 : y - kGap - rect.y();
    }

    QList<QLayoutItem*> m_items;
};

}  // namespace

// Columns -------------------------------------------------------------------------------------

NativeProductBoardColumn::NativeProductBoardColumn(PlazaProductBoardsModel& model, PlazaProductBoards::Column column,
                                                   QWidget* parent)
    : QWidget(parent), m_model(model), m_column(std::move(column)) {
    setAcceptDrops(true);
    setAccessibleName(m_column.label);
}

void NativeProductBoardColumn::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag with text lights up the column; whether the text is the id of a task that can move
    // here is decided on the drop.
    if (!event->mimeData()->hasText()) return;
    event->acceptProposedAction();
    m_targeted = true;
    update();
}

void NativeProductBoardColumn::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    m_targeted = false;
    update();
}

void NativeProductBoardColumn::dropEvent(QDropEvent* event) {
    // Qt sends no leave event when a drag ends in a drop, so the highlight has to be cleared here,
    // before the early return for text that names no movable task.
    m_targeted = false;
    update();
    // One plain-text item: the task id (only the first line counts).
    const QString id = event->mimeData()->text().section(QLatin1Char('\n'), 0, 0).trimmed();
    // Only a task of the board, and only onto another column than its own.
    bool known = false;
    for (const auto& t : m_model.tasks())
        if (t.id == id) {
            known = t.status != m_column.status;
            break;
        }
    if (!known) return;
    event->acceptProposedAction();
    // No widget is moved here. The model signals once when saving begins and again with the
    // result, and the rebuild puts the card in the column its status then names.
    BoardsModel::start(m_model.move(id, m_column.status));
}

void NativeProductBoardColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_targeted ? PlazaTokens::primary.current() : PlazaTokens::muted.current();
    QColor soft = fill;
    soft.setAlphaF(m_targeted ? 0.12 : 0.5);
    // The half-point inset puts the one-point border on whole pixels and keeps it inside the
    // widget.
    plaza::ui::paintRoundedBox(&p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, soft,
                               m_targeted ? PlazaTokens::primary.current() : QColor(Qt::transparent), 1);
}

// Screen ----------------------------------------------------------------------------------------

NativeProductBoardsView::NativeProductBoardsView(PlazaAPI& api, std::function<void()> openChat, std::function<void()> signedOut,
                                                 PlazaFileDialogs* files, PlazaClipboard* clipboard, QWidget* parent)
    : QWidget(parent), m_api(api), m_model(new BoardsModel(api, signedOut, this)), m_openChat(std::move(openChat)),
      m_signedOut(std::move(signedOut)), m_files(files), m_clipboard(clipboard) {
    setObjectName(QStringLiteral("NativeProductBoardsView"));
    setAccessibleName(QStringLiteral("Product boards"));
    PlazaShellPaint::fillBackground(this, PlazaTokens::background);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_model, &BoardsModel::changed, this, &NativeProductBoardsView::rebuild);
    connect(m_model, &BoardsModel::profileChanged, this, &NativeProductBoardsView::presentProfile);
    // The model has neither payload nor error yet, so this first build shows the heading and the
    // loading state. The load itself waits until the view is shown.
    rebuild();
}

void NativeProductBoardsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page that is shown takes the keyboard on its first control, unless the keyboard is
    // already on it or in another window.
    if (!event->spontaneous() && m_firstControl) {
        // Spontaneous show events come from the window system, for example when a minimised window
        // returns, and the check above keeps those from moving the keyboard.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || (focus->window() == window() && !isAncestorOf(focus))) m_firstControl->setFocus(Qt::OtherFocusReason);
    }
    // The first showing starts the load. Later ones keep the data already there, and a newer read
    // comes from Refresh or from the model.
    if (m_started) return;
    m_started = true;
    BoardsModel::start(m_model->load());
}

void NativeProductBoardsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const auto columns = findChildren<NativeProductBoardColumn*>();
    // Columns from before a rebuild are still children until they are deleted. Counting them would
    // share the width among too many and make the live ones too narrow.
    int live = 0;
    for (auto* c : columns) live += !c->property("plazaStale").toBool();
    const int w = PlazaProductBoards::columnWidth(width(), live);
    for (auto* c : columns)
        if (!c->property("plazaStale").toBool()) c->setFixedWidth(w);
}

// Gives null when no live column has the status, which is also the case while the clients list,
// the empty board or the loading state is shown.
NativeProductBoardColumn* NativeProductBoardsView::column(const QString& status) const {
    for (auto* c : findChildren<NativeProductBoardColumn*>())
        if (c->status() == status && !c->property("plazaStale").toBool()) return c;
    return nullptr;
}

void NativeProductBoardsView::rebuild() {
    // The window's own focus: while a card's menu is open the menu has the keyboard, and the
    // card keeps its place as the window's focus to come back to.
    const QWidget* focused = window()->focusWidget();
    // Taken as text before the teardown: hiding the focused widget makes Qt move the focus, and
    // afterwards nothing would tell where it was.
    const QString focusName = focused && isAncestorOf(focused) ? focused->accessibleName() : QString();
    const QString focusTask = focused && isAncestorOf(focused) ? focused->property("plazaTaskId").toString() : QString();
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The mark goes on the children too, since cards and controls are looked up one by one
            // and not through the page part that held them.
            w->setProperty("plazaStale", true);
            for (auto* c : w->findChildren<QWidget*>()) c->setProperty("plazaStale", true);
            w->hide();
            // Not deleted at once, because a rebuild may run inside a signal of one of these very
            // widgets: typing in the search field or pressing Refresh leads here before that
            // widget's own handler has returned.
            w->deleteLater();
        }
        // Frees only the layout's wrapper around the widget; the widget goes separately through
        // deleteLater.
        delete item;
    }
    const bool all = m_model->allClients();
    auto* head = new QWidget(this);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(24, 24, 24, 4);
    row->setSpacing(8);
    auto* title = text(all ? QStringLiteral("All clients") : QStringLiteral("Maintenance"),
                       PlazaTokens::Typeface::system(26, QFont::Bold), PlazaTokens::foreground, head);
    title->setHeading(true);
    title->setWordWrap(false);
    row->addWidget(title);
    // Without a payload the count would read 0, which looks like an empty board and not like one
    // still loading.
    if (m_model->payload())
        row->addWidget(text(QString::number(m_model->headerCount()), PlazaTokens::Typeface::system(15), PlazaTokens::mutedForeground, head));
    row->addStretch(1);
    auto* ask = button(QStringLiteral("Ask Quill"), QStringLiteral("sparkles"), PlazaButtonStyle::Variant::ghost, head);
    connect(ask, &QPushButton::clicked, this, [this] {
        if (m_openChat) m_openChat();
    });
    row->addWidget(ask);
    // Set anew with each rebuild, because showEvent puts the keyboard on this button and the
    // earlier one is on its way out.
    m_firstControl = ask;
    auto* refresh = iconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), head);
    refresh->setEnabled(!m_model->loading());
    connect(refresh, &QPushButton::clicked, m_model, [m = m_model] { BoardsModel::start(m->load()); });
    row->addWidget(refresh);
    m_column->addWidget(head);
    auto* sub = new QWidget(this);
    auto* subRow = new QHBoxLayout(sub);
    subRow->setContentsMargins(24, 0, 24, 12);
    subRow->addWidget(text(all ? QStringLiteral("Every client with portal, assets and disposition.")
                               : QStringLiteral("Ongoing client work by status."),
                           PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground, sub));
    m_column->addWidget(sub);
    // This doesn't depend on the payload: after a failed refresh or move the banner stands above
    // the last board, and when nothing has loaded yet it stands above the empty state.
    if (!m_model->error().isEmpty()) {
        auto* host = new QWidget(this);
        auto* pad = new QVBoxLayout(host);
        pad->setContentsMargins(24, 0, 24, 12);
        // The button may be pressed much later, so the callback holds a guarded pointer, which
        // turns null if the model is destroyed.
        pad->addWidget(new PlazaErrorBanner(m_model->error(), [m = QPointer<BoardsModel>(m_model)] {
            if (m) BoardsModel::start(m->load());
        }, host));
        m_column->addWidget(host);
    }
    // Without a payload an error gives the page with "Try again", and no error means the first
    // load is under way or about to start.
    if (!m_model->payload()) {
        if (!m_model->error().isEmpty())
            m_column->addWidget(new PlazaEmptyState(QStringLiteral("Boards didn't load"), QStringLiteral("wifi.exclamationmark"),
                                                    QStringLiteral("Check your connection, then try again."), QStringLiteral("Try again"),
                                                    [m = QPointer<BoardsModel>(m_model)] {
                                                        if (m) BoardsModel::start(m->load());
                                                    }, this), 1);
        else
            m_column->addWidget(new PlazaLoadingState(QStringLiteral("Loading boards…"), this), 1);
    } else {
        m_column->addWidget(all ? clients() : board(), 1);
    }
    if (!focusName.isEmpty())
        for (QWidget* w : findChildren<QWidget*>())
            if ((focusTask.isEmpty() ? w->accessibleName() == focusName : w->property("plazaTaskId").toString() == focusTask) &&
                !w->property("plazaStale").toBool() && w->focusPolicy() != Qt::NoFocus) {
                // The first live match takes the keyboard. Task cards are matched by task id and
                // other controls by accessible name, so a control whose name changes between
                // rebuilds loses its focus.
                w->setFocus(Qt::OtherFocusReason);
                // A card that moved may stand below the visible part of its new column: bring
                // it into view once the new board is laid out.
                QTimer::singleShot(0, w, [w] {
                    if (w->hasFocus()) reveal(w);
                });
                break;
            }
}

QWidget* NativeProductBoardsView::board() {
    const auto tasks = m_model->boardTasks();
    // With no tasks at all the note replaces the columns. Once there is a task, the columns
    // without cards are drawn too, as places to drop on.
    if (tasks.isEmpty()) {
        auto* host = new QWidget(this);
        auto* col = new QVBoxLayout(host);
        col->setContentsMargins(24, 0, 24, 24);
        col->addWidget(emptyNote(QStringLiteral("No maintenance work yet."), host));
        col->addStretch(1);
        return host;
    }
    // Created without a parent because the scroll area at the end takes ownership of it in
    // setWidget.
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(24, 0, 24, 24);
    row->setSpacing(12);
    const auto columns = m_model->columns();
    for (const auto& c : columns) {
        auto* column = new NativeProductBoardColumn(*m_model, c, strip);
        // Four columns in a view 1200 wide get (1200 − 48 − 36) / 4 = 279 each. This sets the
        // starting width only; resizeEvent shares the space out again.
        column->setFixedWidth(PlazaProductBoards::columnWidth(width(), int(columns.size())));
        auto* col = new QVBoxLayout(column);
        col->setContentsMargins(10, 12, 10, 12);
        col->setSpacing(10);
        // Counts the tasks with this status and not the cards shown. With 35 Done tasks the badge
        // says 35, the column holds 20 cards and the line below them reads "Showing the latest 20
        // of 35".
        const auto all = [&] {
            int n = 0;
            for (const auto& t : tasks) n += t.status == c.status;
            return n;
        }();
        const auto cards = PlazaProductBoards::cards(tasks, c.status);
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        // The tone hangs on the exact status text and not on the label, so a status outside these
        // three gets the neutral dot.
        const PlazaTone tone = c.status == QLatin1String("In progress")    ? PlazaTone::info
                               : c.status == QLatin1String("Needs review") ? PlazaTone::warning
                               : c.status == QLatin1String("Done")         ? PlazaTone::success
                                                                           : PlazaTone::neutral;
        head->addWidget(new Dot(plaza::tone::foreground(tone), column, 7));
        auto* label = text(c.label, PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::foreground, column);
        label->setHeading(true);
        label->setWordWrap(false);
        head->addWidget(label);
        auto* total = new PlazaStatusBadge(QString::number(all), PlazaTone::neutral, false, column);
        // The column's accessible name below already gives the count, so a screen reader needn't
        // meet it a second time.
        plaza::ui::setAccessibleHidden(total);
        head->addWidget(total);
        head->addStretch(1);
        col->addLayout(head);
        column->setAccessibleName(c.label + (all == 1 ? QStringLiteral(", 1 task") : QStringLiteral(", %1 tasks").arg(all)));
        auto* inner = new QWidget;
        auto* list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(8);
        for (const auto& t : cards) list->addWidget(taskCard(t, inner));
        if (cards.isEmpty()) {
            auto* hint = text(QStringLiteral("Drag a card here"), PlazaTokens::Typeface::small(), PlazaTokens::faint, inner);
            hint->setAlignment(Qt::AlignCenter);
            hint->setContentsMargins(0, 24, 0, 24);
            list->addWidget(hint);
        }
        if (c.status == QLatin1String("Done") && cards.size() < all)
            list->addWidget(text(QStringLiteral("Showing the latest %1 of %2").arg(cards.size()).arg(all), PlazaTokens::Typeface::small(),
                                 PlazaTokens::faint, inner));
        list->addStretch(1);
        auto* scroll = scroller(inner, column, PlazaColor::clear());
        scroll->setFocusPolicy(Qt::NoFocus);  // the cards are the keyboard's stops, not their scroll areas
        // QScrollArea switches background filling on when it takes a widget, so this has to come
        // after scroller(). Left on, it would cover the column's own tint and its highlight during
        // a drag.
        inner->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        col->addWidget(scroll, 1);
        row->addWidget(column);
    }
    row->addStretch(1);
    // This outer area scrolls the row of columns while each column scrolls its own cards. reveal()
    // goes through both to bring a card into view.
    auto* area = new QScrollArea(this);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    plaza::ui::styleScrollBars(area);
    PlazaShellPaint::fillBackground(strip, PlazaTokens::background);
    area->setWidget(strip);
    return area;
}

QWidget* NativeProductBoardsView::taskCard(const PlazaSupportTask& task, QWidget* parent) {
    auto* card = new TaskCard(*m_model, task, parent);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);
    const QString clientLabel = task.client.isEmpty() ? QStringLiteral("Internal") : task.client;
    // The client row.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* avatar = new NativeContactAvatar(clientLabel, 28, card);
    plaza::ui::setAccessibleHidden(avatar);
    top->addWidget(avatar);
    auto* client = new PlazaLabel(clientLabel, PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::foreground, card);
    client->setTextFormat(Qt::PlainText);
    client->setSingleLine();
    top->addWidget(client, 1);
    col->addLayout(top);
    // The title, wrapped to three lines at most.
    col->addWidget(new ClampedTitle(task.title, PlazaTokens::Typeface::system(12), card));
    // The status row: the due day, the saving indicator, the assignees. Nothing here is cut:
    // the due label keeps its width and the avatars are three at most.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    const auto due = PlazaProductBoards::due(task, m_model->today());
    if (due) {
        const PlazaColor tone = due->late ? PlazaTokens::destructive : PlazaTokens::mutedForeground;
        auto* when = new QWidget(card);
        auto* whenRow = new QHBoxLayout(when);
        whenRow->setContentsMargins(0, 0, 0, 0);
        whenRow->setSpacing(4);
        whenRow->addWidget(new PlazaSymbolView(QStringLiteral("calendar"), 11, tone, when));
        auto* label = new PlazaLabel(due->label, PlazaTokens::Typeface::system(11), tone, when);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        // Fixing the minimum at the full text width keeps the row from squeezing the day when the
        // column is narrow; the container below gets the same for icon and text together.
        label->setMinimumWidth(label->sizeHint().width());
        whenRow->addWidget(label);
        when->setMinimumWidth(when->sizeHint().width());
        bottom->addWidget(when);
    }
    // The model signals right after it adds the id to saving(), so the card is rebuilt with the
    // spinner before the service has answered.
    if (m_model->saving().contains(task.id)) bottom->addWidget(new PlazaSpinner(14, card));
    bottom->addStretch(1);
    const QStringList assignees = PlazaProductBoards::assigneeNames(task, m_model->users());
    if (!assignees.isEmpty()) bottom->addWidget(assigneeStack(assignees, card));
    col->addLayout(bottom);
    // Replaces the plain title set by the card's constructor, giving for example "Fix logo,
    // Internal, due Tomorrow". The labels show the same facts to the eye, while this name carries
    // them to a screen reader.
    QStringList spoken{task.title, clientLabel};
    if (due) spoken << QStringLiteral("due ") + due->label;
    card->setAccessibleName(spoken.join(QStringLiteral(", ")));
    return card;
}

QWidget* NativeProductBoardsView::clients() {
    auto* host = new QWidget;
    auto* col = new QVBoxLayout(host);
    col->setContentsMargins(24, 0, 24, 24);
    col->setSpacing(16);
    // The count at the top uses the full list, so it doesn't shrink during a search. Having both
    // lists also tells a board without clients from a search without matches.
    const auto rows = m_model->clientRows();
    const auto shown = m_model->shownClients();
    auto* head = new QHBoxLayout;
    head->addWidget(text(rows.size() == 1 ? QStringLiteral("1 client") : QStringLiteral("%1 clients").arg(rows.size()),
                         PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, host), 1);
    // Each keystroke that changes the search rebuilds the page, this field included. The new field
    // starts with the text kept in the model and gets the keyboard back by its accessible name, so
    // that name must stay the same between rebuilds.
    auto* search = new QLineEdit(m_model->clientSearch(), host);
    search->setPlaceholderText(QStringLiteral("Search clients"));
    search->setAccessibleName(QStringLiteral("Search clients"));
    search->setMaximumWidth(240);
    styleControl(search);
    // textEdited fires for the user's typing only, so text set by code doesn't come back to the
    // model as a new search.
    connect(search, &QLineEdit::textEdited, m_model, &BoardsModel::setClientSearch);
    head->addWidget(search);
    col->addLayout(head);
    if (shown.isEmpty()) {
        auto* empty = text(rows.isEmpty() ? QStringLiteral("No clients yet.")
                                          : QStringLiteral("No clients match “") + m_model->clientSearch() + QStringLiteral("”."),
                           PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, host);
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(120);
        col->addWidget(empty);
    } else {
        // The cards have the host as their parent; the grid only arranges them and is adopted by
        // the column layout through addLayout.
        auto* grid = new AdaptiveGrid;
        grid->setObjectName(QStringLiteral("clientsGrid"));
        for (const auto& row : shown) grid->addWidget(clientCard(row, host));
        col->addLayout(grid);
    }
    col->addStretch(1);
    QWidget* area = scroller(host, this, PlazaTokens::background);
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

QWidget* NativeProductBoardsView::clientCard(const PlazaProductBoards::ClientRow& row, QWidget* parent) {
    auto* card = new FocusCard(parent);
    card->setMinimumWidth(280);
    card->setAccessibleDescription(QStringLiteral("Opens the client's profile"));
    // The row is captured by value, because the list it came from is a temporary result. The model
    // looks its key up again on the click, so a client gone in the meantime opens nothing.
    connect(card, &PlazaCardChrome::clicked, m_model, [m = m_model, row] { m->openProfile(row); });
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new MessagesAvatar(row.name, row.key, QUrl(), 40, card), 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = text(row.name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, card);
    name->setWordWrap(false);
    name->setSingleLine();
    names->addWidget(name);
    names->addWidget(text(row.services.value_or(QStringLiteral("No services listed")), PlazaTokens::Typeface::small(),
                          PlazaTokens::mutedForeground, card));
    top->addLayout(names, 1);
    if (row.disposition)
        top->addWidget(new PlazaStatusBadge(*row.disposition, PlazaProductBoards::dispositionTone(*row.disposition), false, card), 0,
                       Qt::AlignTop);
    col->addLayout(top);
    col->addWidget(divider(card));
    // Builds one row of symbol, label and value. A missing value becomes a faint dash, and the
    // warning colour goes before both other colours.
    const auto line = [&](const QString& symbol, const QString& label, const std::optional<QString>& value,
                          std::optional<PlazaColor> dot, bool warn) {
        auto* r = new QHBoxLayout;
        r->setSpacing(8);
        auto* s = new PlazaSymbolView(symbol, 14, PlazaTokens::mutedForeground, card);
        s->setFixedWidth(16);
        r->addWidget(s);
        auto* l = text(label, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, card);
        // The fixed widths of symbol and label make the values of the different rows start at the
        // same place, except where a dot comes first.
        l->setFixedWidth(84);
        r->addWidget(l);
        if (dot) r->addWidget(new Dot(*dot, card));
        r->addWidget(text(value.value_or(QStringLiteral("—")), PlazaTokens::Typeface::small(),
                          warn ? PlazaTokens::warning : (value ? PlazaTokens::foreground : PlazaTokens::faint), card), 1);
        col->addLayout(r);
    };
    // Appointment, last contact and satisfaction are left out when unknown, while the portal and
    // assets rows are there on each card, with a dash if need be.
    if (row.appointment) line(QStringLiteral("calendar"), QStringLiteral("Appointment"), row.appointment, std::nullopt, false);
    {
        // Three cases: without a portal there is a dash and no dot; a portal with an empty domain
        // reads "Portal"; otherwise the domain is shown. An unknown state counts as not active and
        // gets the faint dot.
        std::optional<QString> portal;
        std::optional<PlazaColor> dot;
        if (row.portalDomain) {
            portal = row.portalDomain->isEmpty() ? QStringLiteral("Portal") : *row.portalDomain;
            dot = row.portalActive.value_or(false) ? PlazaTokens::success : PlazaTokens::faint;
        }
        line(QStringLiteral("globe"), QStringLiteral("Portal"), portal, dot, false);
    }
    // Warns while some assets aren't connected: 2 of 3 gives 2 < 3. Missing numbers count as 0, so
    // a client without asset data gives 0 < 0 and no warning.
    line(QStringLiteral("link"), QStringLiteral("Assets"), PlazaProductBoards::assetsSummary(row), std::nullopt,
         row.assetsConnected.value_or(0) < row.assetsTotal.value_or(0));
    if (row.lastCommunication) line(QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("Last contact"), row.lastCommunication, std::nullopt, false);
    if (row.satisfaction) line(QStringLiteral("star"), QStringLiteral("Satisfaction"), row.satisfaction, std::nullopt, false);
    auto* tasksRow = new QHBoxLayout;
    tasksRow->setSpacing(6);
    tasksRow->addWidget(new PlazaSymbolView(QStringLiteral("checklist"), 14, PlazaTokens::mutedForeground, card));
    tasksRow->addWidget(text(row.openTasks == 1 ? QStringLiteral("1 open task") : QStringLiteral("%1 open tasks").arg(row.openTasks),
                             PlazaTokens::Typeface::small(), PlazaTokens::foreground, card));
    if (row.lateTasks >= 1)
        tasksRow->addWidget(new PlazaStatusBadge(QStringLiteral("%1 late").arg(row.lateTasks), PlazaTone::destructive, false, card));
    tasksRow->addStretch(1);
    col->addLayout(tasksRow);
    plaza::ui::setAccessibleCombined(card, QAccessible::Button);
    card->setAccessibleName(row.name);
    return card;
}

void NativeProductBoardsView::presentProfile() {
    const auto& target = m_model->profile();
    // The profile was closed in the model. Closing the dialog sends finished, whose handler calls
    // closeProfile again, and that call returns at once because the target is already gone.
    if (!target) {
        if (m_sheet) m_sheet->close();
        return;
    }
    // The id joins the client's key and the task's id, so opening the same target again keeps the
    // dialog, while another task of the same client replaces it.
    if (m_sheet && m_sheetID == target->id()) return;
    if (m_sheet) {
        // The old dialog's finished handler must be cut off before it closes. Otherwise it would
        // call closeProfile and wipe the very target that is about to be shown.
        m_sheet->disconnect(this);
        m_sheet->close();
    }
    auto* sheet = new QDialog(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(target->client.name);
    sheet->setAccessibleName(QStringLiteral("Customer profile"));
    sheet->setModal(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    PlazaCustomerProfileModel::Inputs inputs;
    inputs.client = target->client;
    inputs.siblings = m_model->profileSiblings();
    QPointer<BoardsModel> model(m_model);
    // These callbacks ask the model at each call, so the dialog sees the rows and portals of the
    // latest load and not those from when it opened. With the model gone they answer with nothing.
    inputs.rowFor = [model](const QString& key) { return model ? model->rowFor(key) : std::nullopt; };
    inputs.portalFor = [model](const PlazaSupportClient& c) { return model ? model->portalFor(c) : std::nullopt; };
    // Each call gives a fresh copy of the board's state, or an empty one without a model, so the
    // dialog keeps no references into the model's lists.
    inputs.board = [model] {
        PlazaCustomerProfileModel::Board board;
        if (!model) return board;
        board.tasks = model->tasks();
        board.columns = model->columns();
        board.today = model->today();
        board.users = model->users();
        board.saving = model->saving();
        return board;
    };
    // Empty when the profile was opened from a client card, where no task was clicked.
    inputs.focusTask = target->task;
    inputs.move = [model](const QString& id, const QString& status) {
        if (model) BoardsModel::start(model->move(id, status));
    };
    inputs.signedOut = m_signedOut;
    auto* view = new NativeCustomerProfileView(m_api, std::move(inputs), m_files, m_clipboard, [sheet] { sheet->close(); }, sheet);
    // A move made in the sheet (or behind it) shows in its task card at once.
    connect(m_model, &BoardsModel::changed, &view->model(), &PlazaCustomerProfileModel::boardChanged);
    layout->addWidget(view);
    // Runs however the dialog ends. m_sheet is cleared first, so when closeProfile signals and
    // presentProfile runs again, it finds no dialog left to close.
    connect(sheet, &QDialog::finished, this, [this, model] {
        m_sheet = nullptr;
        if (model) model->closeProfile();
    });
    m_sheet = sheet;
    m_sheetID = target->id();
    sheet->resize(1140, 800);
    // open() returns at once and runs no event loop of its own; the end is reported through
    // finished. The pointer and id are stored before it, so a profile change from here on meets
    // the right dialog.
    sheet->open();
}
