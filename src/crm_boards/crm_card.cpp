/*
 * Builds and runs one lead card: a header, an optional detail line and a row of action buttons.
 * The card keeps its own copy of the row. A changed row or board goes through refresh(), which
 * sets texts, visibility, menus, height and colours in one pass, while the moving state and the
 * column choices have narrower updates. The card changes no data itself: clicks, keys and menu
 * entries end in signals for opening, linking or moving, and a drag carries only the row's id.
 */
#include "crm_boards/crm_card.h"

#include "crm/dialer.h"
#include "design/avatars.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/widgets.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These sizes serve both the layout built in the constructor and the sum in heightFor(). A change
// to the layout that bypasses them makes the fixed height wrong, and the contents are then
// squeezed or stretched.
constexpr int kPadding = 10;
constexpr int kSpacing = 6;
constexpr int kHeader = 28;
constexpr int kDetail = 15;
constexpr int kActions = 22;

QToolButton* quickButton(const QString& symbol, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIconSize(QSize(12, 12));
    b->setFixedSize(22, 22);
    b->setToolTip(plaza::ui::plainToolTip(name));
    b->setAccessibleName(name);
    // The card is the keyboard's stop; its menu holds these actions.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    // applyColors() reads this property to draw the icon, so the button has no icon until that
    // first runs.
    b->setProperty("plazaSymbol", symbol);
    return b;
}

}  // namespace

// The children start empty and refresh() fills them at the end, so each child it touches must
// exist before that call.
NativeCRMCard::NativeCRMCard(const PlazaRIR360Row& row, PlazaCRMBoards::Board board, bool moving, QWidget* parent)
    : QWidget(parent), m_row(row), m_board(board), m_moving(moving) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // One card of its column's list, for a screen reader (not a focusable filler).
    plaza::ui::setAccessibleRole(this, QAccessible::ListItem);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    outer->setSpacing(kSpacing);

    auto* header = new QWidget(this);
    header->setFixedHeight(kHeader);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    m_avatar = new NativeContactAvatar(row.name, 28, header);
    plaza::ui::setAccessibleHidden(m_avatar);
    headerRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout();
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(1);
    m_name = new PlazaLabel(QString(), PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::foreground, header);
    m_name->setSingleLine();
    m_contact = new PlazaLabel(QString(), PlazaTokens::Typeface::system(11), PlazaTokens::mutedForeground, header);
    m_contact->setSingleLine();
    names->addStretch(1);
    names->addWidget(m_name);
    names->addWidget(m_contact);
    names->addStretch(1);
    headerRow->addLayout(names, 1);
    m_flame = new PlazaSymbolView(QStringLiteral("flame.fill"), 11, PlazaColor::fixed(0xF97316), header);
    m_flame->setToolTip(QStringLiteral("Hot"));
    m_flame->setAccessibleName(QStringLiteral("Hot"));
    headerRow->addWidget(m_flame, 0, Qt::AlignVCenter);
    outer->addWidget(header);

    m_detail = new PlazaLabel(QString(), PlazaTokens::Typeface::system(11), PlazaTokens::mutedForeground, this);
    m_detail->setSingleLine();
    m_detail->setFixedHeight(kDetail);
    outer->addWidget(m_detail);

    auto* actions = new QWidget(this);
    actions->setFixedHeight(kActions);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    m_call = quickButton(QStringLiteral("phone.fill"), QStringLiteral("Call"), actions);
    m_text = quickButton(QStringLiteral("message.fill"), QStringLiteral("Text"), actions);
    m_email = quickButton(QStringLiteral("envelope.fill"), QStringLiteral("Email in Gmail"), actions);
    actionRow->addWidget(m_call);
    actionRow->addWidget(m_text);
    actionRow->addWidget(m_email);
    actionRow->addStretch(1);
    // The spinner and the move button take turns in the same place: exactly one of them is left
    // unhidden, depending on m_moving.
    m_spinner = new PlazaSpinner(14, actions);
    m_spinner->setAccessibleName(QStringLiteral("Moving"));
    actionRow->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_move = quickButton(QStringLiteral("arrow.right.circle"), QStringLiteral("Move to"), actions);
    m_move->setToolTip(QStringLiteral("Move to\u2026"));
    // The menu pops up from the button itself (no menu indicator, no style sheet).
    m_menu = new QMenu(QStringLiteral("Move to"), m_move);
    m_menu->setAccessibleName(QStringLiteral("Move to"));
    connect(m_move, &QToolButton::clicked, this, [this] { m_menu->popup(m_move->mapToGlobal(QPoint(0, m_move->height()))); });
    // The right-click menu holds m_menu as its submenu, so both ways of moving a card offer the
    // same entries.
    m_cardMenu = new QMenu(this);
    actionRow->addWidget(m_move);
    outer->addWidget(actions);

    // The three link handlers read m_row at the moment of the click, so they follow a later
    // setRow() without being reconnected. When no link can be made from the value, the click does
    // nothing.
    connect(m_call, &QToolButton::clicked, this, [this] {
        if (auto link = NativeDialer::url(QStringLiteral("tel"), m_row.phone.value_or(QString()))) emit linkRequested(*link);
    });
    connect(m_text, &QToolButton::clicked, this, [this] {
        if (auto link = NativeDialer::url(QStringLiteral("sms"), m_row.phone.value_or(QString()))) emit linkRequested(*link);
    });
    connect(m_email, &QToolButton::clicked, this, [this] {
        if (auto link = NativeDialer::gmailURL(m_row.email.value_or(QString()))) emit linkRequested(*link);
    });

    plaza::ui::onThemeChange(this, [this] { applyColors(); });
    refresh();
}

// Works from the row alone, with no widget, and must agree with what refresh() shows. With a
// detail line the height is 20 + 28 + 6 + 21 + 22 = 97; without one the hidden label takes its
// spacing with it, leaving 76.
int NativeCRMCard::heightFor(const PlazaRIR360Row& row, PlazaCRMBoards::Board board) {
    const bool detail = !PlazaCRMBoards::detailLine(row, board).isEmpty();
    return 2 * kPadding + kHeader + kSpacing + (detail ? kDetail + kSpacing : 0) + kActions;
}

QString NativeCRMCard::detailText() const { return PlazaCRMBoards::detailLine(m_row, m_board); }

void NativeCRMCard::setRow(const PlazaRIR360Row& row, PlazaCRMBoards::Board board) {
    // An unchanged row returns here, before refresh() would clear and refill the menus.
    if (row == m_row && board == m_board) return;
    m_row = row;
    m_board = board;
    refresh();
}

// Updates only what depends on the moving state. Disabling the submenu's action closes the route
// through the card menu as well, since hiding the button covers only the button.
void NativeCRMCard::setMoving(bool moving) {
    if (moving == m_moving) return;
    m_moving = moving;
    m_spinner->setVisible(m_moving);
    m_move->setVisible(!m_moving);
    m_menu->menuAction()->setEnabled(!m_moving);
}

void NativeCRMCard::setColumns(const QList<ColumnChoice>& columns) {
    if (columns == m_columns) return;
    m_columns = columns;
    rebuildMenus();
}

void NativeCRMCard::refresh() {
    m_avatar->setName(m_row.name);
    m_name->setText(m_row.name);
    const QString contact = m_row.contact.value_or(QString());
    m_contact->setText(contact);
    m_contact->setVisible(!contact.isEmpty());
    // The comparison ignores case, so "Hot" and "HOT" both show the flame; a row with no
    // temperature hides it.
    m_flame->setVisible(m_row.temperature && m_row.temperature->toLower() == QLatin1String("hot"));
    const QString detail = detailText();
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    const QString phone = m_row.phone.value_or(QString());
    // Call and Text appear together, and only when the phone has a number and a tel link can be
    // made from it. A missing phone counts as an empty string.
    const bool callable = NativeDialer::hasNumber(phone) && NativeDialer::url(QStringLiteral("tel"), phone).has_value();
    m_call->setVisible(callable);
    m_text->setVisible(callable);
    m_email->setVisible(NativeDialer::gmailURL(m_row.email.value_or(QString())).has_value());
    m_spinner->setVisible(m_moving);
    m_move->setVisible(!m_moving);
    setToolTip(plaza::ui::plainToolTip(QStringLiteral("Double-click to open ") + m_row.name));
    setAccessibleName(m_row.name);
    // Screen readers hear whose card a button acts on.
    m_call->setAccessibleName(QStringLiteral("Call ") + m_row.name);
    m_text->setAccessibleName(QStringLiteral("Text ") + m_row.name);
    m_email->setAccessibleName(QStringLiteral("Email ") + m_row.name + QStringLiteral(" in Gmail"));
    m_move->setAccessibleName(QStringLiteral("Move ") + m_row.name + QStringLiteral(" to"));
    // Must come after the buttons' visibility is set, because the card menu lists only the buttons
    // that are not hidden.
    rebuildMenus();
    setAccessibleDescription(detail);
    setFixedHeight(heightFor(m_row, m_board));
    applyColors();
}

// Refills both menus from m_board and m_columns. Entries for other boards emit moveRequested with
// the target's label; entries for this board's columns emit columnRequested with the column's
// name. Each lambda holds its own copy of the string, as the loop variable is gone by the time the
// entry is chosen.
void NativeCRMCard::rebuildMenus() {
    m_menu->clear();
    for (const auto& target : PlazaCRMBoards::moveTargets(m_board)) {
        const QString label = target.label;
        m_menu->addAction(plaza::ui::literalText(target.title), this, [this, label] { emit moveRequested(label); });
    }
    bool first = true;
    for (const ColumnChoice& column : std::as_const(m_columns)) {
        // The heading is added with the first column, so a card without column choices gets no
        // empty section.
        if (first) m_menu->addSection(plaza::ui::literalText(PlazaCRMBoards::name(m_board)));
        first = false;
        const QString name = column.name;
        QAction* a = m_menu->addAction(plaza::ui::literalText(column.title), this, [this, name] { emit columnRequested(name); });
        a->setEnabled(column.enabled);
    }
    // Needed here too: a card constructed as already moving never passes the equality check in
    // setMoving(true), so this is where its submenu gets disabled.
    m_menu->menuAction()->setEnabled(!m_moving);

    // Clearing drops the submenu's entry but does not delete m_menu, which belongs to the move
    // button; it is added again at the end.
    m_cardMenu->clear();
    m_cardMenu->addAction(QStringLiteral("Open record"), this, &NativeCRMCard::openRequested);
    const std::pair<QToolButton*, QString> quick[] = {{m_call, QStringLiteral("Call")},
                                                      {m_text, QStringLiteral("Text")},
                                                      {m_email, QStringLiteral("Email in Gmail")}};
    // Asks isHidden() rather than isVisible(): during construction the card is not on screen yet,
    // so isVisible() would be false for every button and the entries would be lost. Choosing an
    // entry clicks the button, so both share one handler.
    for (const auto& [button, title] : quick)
        if (!button->isHidden()) m_cardMenu->addAction(title, button, &QToolButton::click);
    m_cardMenu->addSeparator();
    m_cardMenu->addMenu(m_menu);
}

void NativeCRMCard::contextMenuEvent(QContextMenuEvent* event) {
    // A request from the keyboard has no useful pointer position, so the menu opens near the
    // card's lower left corner.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(12, height() - 8));
    m_cardMenu->popup(at);
    event->accept();
}

// The icons are made with the accent colour of the moment, so they must be made again on a theme
// change; the rest of the card reads its colours while painting.
void NativeCRMCard::applyColors() {
    const QColor accent = PlazaTokens::primary.current();
    for (QToolButton* b : {m_call, m_text, m_email, m_move})
        b->setIcon(PlazaIcons::icon(b->property("plazaSymbol").toString(), accent));
    update();
}

void NativeCRMCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is smaller than the widget to leave room for the shadow, most of it below. A card of
    // 240 by 97 gets a box of 236 by 92 at (2, 1).
    const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -4);
    QColor shadow = PlazaTokens::shadowPopover.current();
    plaza::ui::paintShadowUnderOpaqueBox(&p, box, 10, shadow, m_hovering ? 8 : 3, m_hovering ? 3 : 1);
    QColor stroke = PlazaTokens::input.current();
    qreal width = 1;
    if (m_hovering) {
        stroke = PlazaTokens::primary.current();
        // Scales the token's own alpha instead of replacing it, so a translucent theme colour
        // stays proportionally lighter.
        stroke.setAlphaF(stroke.alphaF() * 0.6);
        width = 1.5;
    }
    plaza::ui::paintRoundedBox(&p, box, 10, PlazaTokens::card.current(), stroke, width);
    if (hasFocus()) plaza::ui::paintFocusRing(&p, box, 10);
}

void NativeCRMCard::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void NativeCRMCard::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void NativeCRMCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit openRequested();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void NativeCRMCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        m_pressed = true;
    }
    QWidget::mousePressEvent(event);
}

// A drag begins once the pointer has travelled far enough, counted as horizontal plus vertical
// distance. With a start distance of 10, a move of 6 and 3 is still a click, while 6 and 4 starts
// the drag.
void NativeCRMCard::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag so that one press starts at most one.
    m_pressed = false;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setText(m_row.id);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // The picture is the whole card, so using the press point as hot spot keeps the card under the
    // pointer exactly where it was gripped.
    drag->setHotSpot(m_pressAt);
    // Kept as the last statement: exec() runs until the drop, handling other events meanwhile, and
    // no member is used after it returns.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Handles opening and the menu shortcut. Other keys go to the base class, which leaves them
// unaccepted so that they can reach the parent.
void NativeCRMCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit openRequested();
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(12, height() - 8), mapToGlobal(QPoint(12, height() - 8)));
        contextMenuEvent(&menu);
        return;
    }
    QWidget::keyPressEvent(event);
}

void NativeCRMCard::focusInEvent(QFocusEvent* event) {
    // The focus ring is drawn in paintEvent(), so gaining or losing focus has to ask for a
    // repaint.
    update();
    QWidget::focusInEvent(event);
}

void NativeCRMCard::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}
