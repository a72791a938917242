/*
 * Builds the hand-painted pieces of the chat screen: the conversation list, the header above a
 * conversation and the composer with its text field and emoji picker. The widgets keep little
 * state of their own: sync() reads the shared PlazaChatModel into what is shown, and clicks, keys
 * and typed text go back as calls on that model. In the list, sync() takes a snapshot of rows, the
 * delegate paints from that snapshot and activate() turns a row into a model call. Colours are
 * fetched from the tokens while painting, so a theme change mostly needs just a repaint; the
 * header runs its sync() again because its channel symbol is a ready-made pixmap.
 */
#include "chat/chat_parts.h"

#include "chat/chat_model.h"
#include "chat/chat_text.h"
#include "design/avatars.h"
#include "design/badges.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/tokens.h"
#include "design/widgets.h"
#include "screenkit/huddle_engine.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QGuiApplication>
#include <QScreen>
#include <QBuffer>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QSettings>
#include <QDateTime>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

QColor partsAlpha(QColor c, double a) {
    c.setAlphaF(c.alphaF() * a);
    return c;
}

QFont partsFont(qreal px, QFont::Weight w = QFont::Normal) { return PlazaTokens::Typeface::system(px, w); }

// A flat icon button whose icon follows the appearance; it draws its own hover and focus.
class IconButton : public QToolButton {
public:
    // Strong focus lets the button be reached by Tab as well as by click, which is why paintEvent
    // draws a focus ring.
    IconButton(int w, int h, QWidget* parent) : QToolButton(parent) {
        setFixedSize(w, h);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    // When empty, the button paints its text() instead, as the emoji, "@" and "GIF" buttons do.
    QString symbol;
    // Has no effect on a filled button, which takes its colours from the primary tokens.
    PlazaColor tint = PlazaTokens::mutedForeground;
    int iconSize = 15;
    qreal textPx = 0;     // a text (emoji) size other than the small label's
    bool filled = false;  // the send button's primary ground

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(isEnabled() ? PlazaTokens::primary.current() : PlazaTokens::muted.current());
            p.drawRoundedRect(r, 7, 7);
        } else if (underMouse() && isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(partsAlpha(PlazaTokens::muted.current(), 0.8));
            p.drawRoundedRect(r, 6, 6);
        }
        // A filled button has its own pair of colours for enabled and disabled, so the fading
        // below is left to the flat ones; otherwise a disabled send button would be dimmed twice.
        QColor c = filled ? (isEnabled() ? PlazaTokens::primaryForeground.current() : PlazaTokens::faint.current())
                          : tint.current();
        if (!isEnabled() && !filled) c = partsAlpha(c, 0.45);
        if (!symbol.isEmpty()) {
            // Centres the icon: in a 30 by 28 button a size of 15 starts at 7.5 across and 6.5
            // down.
            const QRectF ir(width() / 2.0 - iconSize / 2.0, height() / 2.0 - iconSize / 2.0, iconSize, iconSize);
            PlazaIcons::paint(&p, ir, symbol, c);
        } else {
            p.setPen(c);
            // Later choices override earlier ones: the heavy label font, then the larger one for
            // "@", then an explicit textPx.
            QFont f = partsFont(11, QFont::Black);
            if (text() == QLatin1String("@")) f = partsFont(15, QFont::Medium);
            if (textPx > 0) f = partsFont(textPx);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, text());
        }
        if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
    }
    // paintEvent reads underMouse(), so entering and leaving must each ask for a repaint or the
    // hover ground would lag behind the pointer.
    void enterEvent(QEnterEvent* e) override {
        update();
        QToolButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QToolButton::leaveEvent(e);
    }
};

}  // namespace

// Makes an IconButton but returns it as a QToolButton, since the class is local to this file; code
// here casts back to reach its extra fields. The help text serves both as tool tip and as the name
// read by screen readers, because an icon alone has no text to read.
QToolButton* chatIconButton(const QString& symbol, const QString& help, int w, int h, QWidget* parent) {
    auto* b = new IconButton(w, h, parent);
    b->symbol = symbol;
    b->setToolTip(plaza::ui::plainToolTip(help));
    b->setAccessibleName(help);
    plaza::ui::onThemeChange(b, [b] { b->update(); });
    return b;
}

// The picker deletes itself when closed, so make a new one for each opening and keep no pointer to
// it afterwards. As a Qt::Popup window it also closes when the user clicks outside it.
ChatEmojiPicker::ChatEmojiPicker(const QString& name, const QStringList& emoji, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("chatEmojiPicker"));
    setWindowTitle(name);
    setAccessibleName(name);
    plaza::ui::setAccessibleRole(this, QAccessible::PopupMenu);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(2);
    for (const QString& e : emoji) {
        // The static cast holds because chatIconButton() creates nothing but IconButton objects.
        auto* b = static_cast<IconButton*>(chatIconButton(QString(), ChatRules::emojiName(e), 36, 34, this));
        b->setText(e);
        b->textPx = 20;
        b->tint = PlazaTokens::foreground;
        // The emoji is captured by value, as the loop variable is gone by the time of the click.
        // The signal goes out before close(), which sets off the deletion.
        connect(b, &QToolButton::clicked, this, [this, e] {
            emit picked(e);
            close();
        });
        row->addWidget(b);
        m_choices.append(b);
    }
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// Opens with the bottom left corner at the given global point. If that would pass the top of the
// screen, the picker hangs below the point instead. With a height of 46, a point at y 500 puts the
// top at 454; a point at y 20 on a screen starting at 0 would give -26, so the top goes to 20.
void ChatEmojiPicker::popup(const QPoint& globalAt) {
    // The size must be settled first, because the placement below uses height() and width().
    adjustSize();
    QPoint at(globalAt.x(), globalAt.y() - height());
    if (const QScreen* screen = QGuiApplication::screenAt(globalAt)) {
        const QRect room = screen->availableGeometry();
        // The inner max keeps the upper bound from dropping below the lower one when the picker is
        // wider than the screen; std::clamp is undefined for reversed bounds.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        if (at.y() < room.top()) at.setY(globalAt.y());
    }
    move(at);
    show();
    // The keyboard starts on the first emoji, so that the arrow keys and Return work at once.
    if (!m_choices.isEmpty()) m_choices.first()->setFocus(Qt::PopupFocusReason);
}

void ChatEmojiPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(PlazaTokens::border.current(), 1));
    p.setBrush(PlazaTokens::popover.current());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void ChatEmojiPicker::keyPressEvent(QKeyEvent* event) {
    // Gives -1 when no choice has the focus, as the cast then yields null or a widget outside the
    // list.
    const int at = int(m_choices.indexOf(qobject_cast<QToolButton*>(focusWidget())));
    const int n = int(m_choices.size());
    switch (event->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left adds n - 1 rather than subtracting 1, which keeps the sum from going negative
        // before the modulo. With 6 choices, Left from 0 gives 5 and Right from 5 gives 0. The n >
        // 0 test also guards the division.
        if (n > 0) m_choices.at(((at < 0 ? 0 : at) + (event->key() == Qt::Key_Left ? n - 1 : 1)) % n)->setFocus(Qt::TabFocusReason);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (at >= 0) m_choices.at(at)->click();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

// Tells screen readers that a menu has opened; hideEvent() sends the matching end. Keep the two
// paired, or assistive tools may believe that a menu is still open.
void ChatEmojiPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QAccessibleEvent started(this, QAccessible::PopupMenuStart);
    QAccessible::updateAccessibility(&started);
}

void ChatEmojiPicker::hideEvent(QHideEvent* event) {
    QAccessibleEvent ended(this, QAccessible::PopupMenuEnd);
    QAccessible::updateAccessibility(&ended);
    QWidget::hideEvent(event);
}

void setChatIcon(QToolButton* button, const QString& symbol, const QColor&, int size) {
    // A button that did not come from chatIconButton() fails the cast and is left as it is.
    if (auto* b = dynamic_cast<IconButton*>(button)) {
        b->symbol = symbol;
        b->iconSize = size;
        b->update();
    }
}

// ---- conversation list

ChatRoomListModel::ChatRoomListModel(PlazaChatModel& model, QObject* parent) : QAbstractListModel(parent), m_model(model) {}

// A flat list: a valid parent means a question about a row's children, and rows have none.
int ChatRoomListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

Qt::ItemFlags ChatRoomListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Kind k = m_rows.at(index.row()).kind;
    // These two rows are plain labels. The channel and direct message headers stay selectable
    // because they carry an add button; mouseMoveEvent() reads the same flag to choose the hand
    // cursor.
    if (k == Kind::messagesHeader || k == Kind::searching) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Supplies words for tool tips, screen readers and the display role. The delegate paints from the
// Row itself with its own copies of the fixed labels, so a change of wording has to be made in
// both places.
QVariant ChatRoomListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& r = m_rows.at(index.row());
    if (role == KindRole) return int(r.kind);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
    switch (r.kind) {
    case Kind::agent:
        if (role == Qt::ToolTipRole) return QStringLiteral("Open your Quill agent conversation");
        return role == Qt::AccessibleTextRole ? QStringLiteral("Quill. Open your Quill agent conversation") : QStringLiteral("Quill");
    case Kind::meeting:
        if (role == Qt::ToolTipRole) return QStringLiteral("Pick teammates and start a Zerizi Dezu");
        return QStringLiteral("Quick meeting");
    case Kind::channelsHeader:
        if (role == Qt::ToolTipRole) return QStringLiteral("Create a channel");
        return role == Qt::AccessibleTextRole ? QStringLiteral("Channels. Create a channel") : QStringLiteral("Channels");
    case Kind::directHeader:
        if (role == Qt::ToolTipRole) return QStringLiteral("New direct message");
        return role == Qt::AccessibleTextRole ? QStringLiteral("Direct messages. New direct message")
                                              : QStringLiteral("Direct messages");
    case Kind::messagesHeader: return role == Qt::ToolTipRole ? QVariant() : QStringLiteral("Messages");
    case Kind::searching: return role == Qt::ToolTipRole ? QVariant() : QStringLiteral("Searching messages…");
    case Kind::room: {
        if (role == Qt::ToolTipRole) return r.live ? QStringLiteral("Call in progress") : QVariant();
        if (role == Qt::DisplayRole) return r.room.name;
        // The open room does not announce unread messages; paint() applies the same rule to its
        // dot. A channel named "general" with 3 unread reads as "Channel general, 3 unread".
        const bool badge = r.room.unread > 0 && !r.selected;
        QString label = (ChatRules::isChannel(r.room) ? QStringLiteral("Channel ") : QString()) + r.room.name;
        if (badge) label += QStringLiteral(", ") + QString::number(r.room.unread) + QStringLiteral(" unread");
        return label;
    }
    case Kind::hit:
        if (role == Qt::ToolTipRole) return {};
        return r.hit.room_name + QStringLiteral(": ") + r.hit.body;
    }
    return {};
}

// Builds a complete new list of rows from the model, then chooses the gentlest way to publish it.
// The order is the agent and meeting rows, the channels, the direct messages and last the message
// search results. The agent row depends on the search text, and the meeting row shows just while
// the search is empty.
void ChatRoomListModel::sync() {
    QList<Row> rows;
    const QString search = m_model.search();
    if (ChatRules::showsAgentRow(search)) rows.append(Row{Kind::agent, {}, {}});
    if (search.isEmpty()) rows.append(Row{Kind::meeting, {}, {}});
    const QList<PlazaRoom> filtered = m_model.filteredRooms();
    // Room ids are gathered once, so that marking a row live is a set lookup and not a walk
    // through the huddles for each room. The huddle engine may be null, in which case no row is
    // live.
    QSet<QString> live;
    if (m_model.huddle())
        for (const PlazaHuddleState& h : m_model.huddle()->visible())
            if (h.room_id) live.insert(*h.room_id);
    auto roomRow = [&](const PlazaRoom& room) {
        Row r{Kind::room, room, {}};
        r.selected = m_model.selectedRoom() == room.id;
        r.live = live.contains(room.id);
        return r;
    };
    // Both section headers are added even with no room beneath them, as they hold the buttons for
    // creating one.
    rows.append(Row{Kind::channelsHeader, {}, {}});
    for (const PlazaRoom& room : filtered)
        if (ChatRules::isChannel(room)) rows.append(roomRow(room));
    rows.append(Row{Kind::directHeader, {}, {}});
    for (const PlazaRoom& room : filtered)
        if (!ChatRules::isChannel(room)) rows.append(roomRow(room));
    // Hits that are already there win over the searching row, so results stay on show while a
    // further search is running.
    if (!m_model.searchHits().isEmpty()) {
        rows.append(Row{Kind::messagesHeader, {}, {}});
        for (const PlazaMessageSearchHit& h : m_model.searchHits()) rows.append(Row{Kind::hit, {}, h});
    } else if (m_model.searching()) {
        rows.append(Row{Kind::messagesHeader, {}, {}});
        rows.append(Row{Kind::searching, {}, {}});
    }
    // Identifies a row by kind and id, leaving out what may change in place, such as the name,
    // unread count or selection. Header rows have an empty room id and compare by kind alone.
    auto key = [](const Row& r) {
        return QString::number(int(r.kind)) + QLatin1Char(':') + (r.kind == Kind::hit ? r.hit.id : r.room.id);
    };
    bool sameShape = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameShape && i < rows.size(); ++i) sameShape = key(rows[i]) == key(m_rows[i]);
    // With the same rows in the same order, a data change is enough, and the view keeps its scroll
    // position and current row. A row that is added, removed or moved needs the reset below, which
    // clears the current row.
    if (sameShape) {
        m_rows = std::move(rows);
        if (!m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Returns -1 when the room has no row, for instance while the search filters it out.
int ChatRoomListModel::rowOfRoom(const QString& id) const {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == Kind::room && m_rows[i].room.id == id) return i;
    return -1;
}

// Paints rows straight from ChatRoomListModel::Row instead of going through data(). It also reads
// the list's m_hover, so the list must repaint its viewport when that value changes.
class ChatRoomDelegate : public QStyledItemDelegate {
public:
    ChatRoomDelegate(ChatRoomList* list, ChatRoomListModel* rows) : QStyledItemDelegate(list), m_list(list), m_rows(rows) {}

    // The heights belong together with the offsets in paint(): a header has 8 extra pixels above
    // its title, and a search hit holds a name line with the message text under it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& r = m_rows->row(index.row());
        switch (r.kind) {
        case ChatRoomListModel::Kind::channelsHeader:
        case ChatRoomListModel::Kind::directHeader:
        case ChatRoomListModel::Kind::messagesHeader: return {option.rect.width(), 34};
        case ChatRoomListModel::Kind::hit: return {option.rect.width(), 52};
        default: return {option.rect.width(), 30};
        }
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& r = m_rows->row(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The gap around the row comes from this inset; the item itself spans the full width, so
        // clicks in the gap still reach it.
        const QRect rect = option.rect.adjusted(8, 1, -8, -1);
        const bool hover = m_list->m_hover == index.row();
        const bool focus = (option.state & QStyle::State_HasFocus) && m_list->hasFocus();
        using K = ChatRoomListModel::Kind;
        const bool isHeader = r.kind == K::channelsHeader || r.kind == K::directHeader || r.kind == K::messagesHeader;
        if (!isHeader && r.kind != K::searching) {
            // Stays invalid, and so paints nothing, for a row that is neither open nor under the
            // pointer. The open room is recognised by the row's own flag, not by the view's
            // selection state.
            QColor fill;
            if (r.selected) fill = PlazaTokens::selectedRow.current();
            else if (hover) fill = partsAlpha(PlazaTokens::muted.current(), 0.5);
            if (fill.isValid()) {
                p->setPen(Qt::NoPen);
                p->setBrush(fill);
                p->drawRoundedRect(QRectF(rect), 8, 8);
            }
        }
        if (focus) plaza::ui::paintFocusRing(p, QRectF(rect), 8);
        const int x0 = rect.left() + 10;
        const QColor fg = PlazaTokens::foreground.current();
        const QColor muted = PlazaTokens::mutedForeground.current();
        switch (r.kind) {
        case K::agent: {
            QuillAvatar::paint(*p, QRectF(x0, rect.center().y() - 10, 20, 20));
            p->setFont(partsFont(14, QFont::Medium));
            p->setPen(fg);
            p->drawText(QRect(x0 + 28, rect.top(), rect.width() - 40, rect.height()), Qt::AlignVCenter, QStringLiteral("Quill"));
            break;
        }
        case K::meeting: {
            PlazaIcons::paint(p, QRectF(x0 + 3, rect.center().y() - 7, 14, 14), QStringLiteral("headphones"), muted);
            p->setFont(partsFont(14, QFont::Medium));
            p->setPen(partsAlpha(fg, 0.85));
            p->drawText(QRect(x0 + 28, rect.top(), rect.width() - 60, rect.height()), Qt::AlignVCenter,
                        QStringLiteral("Quick meeting"));
            PlazaIcons::paint(p, QRectF(rect.right() - 22, rect.center().y() - 6, 12, 12), QStringLiteral("plus"), muted);
            break;
        }
        case K::channelsHeader:
        case K::directHeader:
        case K::messagesHeader: {
            p->setFont(partsFont(13, QFont::DemiBold));
            p->setPen(muted);
            const QString title = r.kind == K::channelsHeader  ? QStringLiteral("Channels")
                                  : r.kind == K::directHeader ? QStringLiteral("Direct messages")
                                                              : QStringLiteral("Messages");
            p->drawText(QRect(rect.left() + 2, rect.top() + 8, rect.width() - 30, rect.height() - 8), Qt::AlignVCenter, title);
            if (r.kind != K::messagesHeader) {
                // The button covers the stretch from 30 to 8 pixels before the item's right edge:
                // 8 of row inset plus 22 of width. mouseReleaseEvent() accepts clicks from 40
                // pixels on, so the two must be moved together.
                const QRectF plus(rect.right() - 22, rect.top() + 8 + (rect.height() - 8) / 2.0 - 11, 22, 22);
                if (hover) {
                    p->setPen(Qt::NoPen);
                    p->setBrush(partsAlpha(PlazaTokens::muted.current(), 0.8));
                    p->drawRoundedRect(plus, 6, 6);
                }
                PlazaIcons::paint(p, plus.adjusted(5, 5, -5, -5), QStringLiteral("plus"), muted);
            }
            break;
        }
        case K::room: {
            const bool badge = r.room.unread > 0 && !r.selected;
            if (ChatRules::isChannel(r.room)) {
                PlazaIcons::paint(p, QRectF(x0 + 3, rect.center().y() - 7, 14, 14), QStringLiteral("number"), muted);
            } else {
                const QRectF circle(x0, rect.center().y() - 10, 20, 20);
                const PlazaInitialsLook look = MessagesAvatar::look(r.room.name);
                // The gradient runs from top to bottom across the circle, in colours derived from
                // the room name.
                QLinearGradient g(circle.topLeft(), circle.bottomLeft());
                g.setColorAt(0, look.top);
                g.setColorAt(1, look.bottom);
                p->setPen(Qt::NoPen);
                p->setBrush(g);
                p->drawEllipse(circle);
                p->setPen(look.text);
                p->setFont(partsFont(8, QFont::DemiBold));
                p->drawText(circle, Qt::AlignCenter, PlazaInitials::letters(r.room.name));
            }
            // The right limit of the name. Marks are placed from the edge inwards, each moving the
            // limit: the unread dot takes 16 and the headphones 18, so with both the name ends 42
            // pixels before the row's edge.
            int right = rect.right() - 8;
            if (badge) {
                p->setPen(Qt::NoPen);
                p->setBrush(PlazaTokens::primary.current());
                p->drawEllipse(QRectF(right - 10, rect.center().y() - 5, 10, 10));
                right -= 16;
            }
            if (r.live) {
                PlazaIcons::paint(p, QRectF(right - 12, rect.center().y() - 6, 12, 12), QStringLiteral("headphones"),
                                  PlazaTokens::success.current());
                right -= 18;
            }
            // The font is kept in a variable because the elision must measure with the same weight
            // that is drawn; bold text is wider and would be cut off otherwise.
            const QFont f = partsFont(14, badge ? QFont::Bold : QFont::Medium);
            p->setFont(f);
            p->setPen(r.selected || badge ? fg : partsAlpha(fg, 0.85));
            const QRect text(x0 + 28, rect.top(), right - (x0 + 28), rect.height());
            p->drawText(text, Qt::AlignVCenter, QFontMetrics(f).elidedText(r.room.name, Qt::ElideRight, text.width()));
            break;
        }
        case K::hit: {
            const QRect inner = rect.adjusted(10, 5, -8, -5);
            p->setFont(partsFont(12, QFont::DemiBold));
            p->setPen(fg);
            p->drawText(QRect(inner.left(), inner.top(), inner.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(p->font()).elidedText(r.hit.room_name, Qt::ElideRight, inner.width()));
            p->setPen(muted);
            // Line breaks become spaces, so a message with many short lines still fills the little
            // room there is.
            QString body = r.hit.body;
            body.replace(QLatin1Char('\n'), QLatin1Char(' '));
            // Two lines at most, a long word broken where the row ends.
            ChatText::drawWrapped(p, QRect(inner.left(), inner.top() + 18, inner.width(), inner.height() - 18), body,
                                  partsFont(12), 2);
            break;
        }
        case K::searching: {
            p->setFont(partsFont(12));
            p->setPen(muted);
            p->drawText(QRect(x0, rect.top(), rect.width() - 20, rect.height()), Qt::AlignVCenter,
                        QStringLiteral("Searching messages…"));
            break;
        }
        }
        p->restore();
    }

private:
    ChatRoomList* m_list;
    ChatRoomListModel* m_rows;
};

ChatRoomList::ChatRoomList(PlazaChatModel& model, QWidget* parent)
    : QListView(parent), m_model(model), m_rows(new ChatRoomListModel(model, this)) {
    // The model must be set before the connections to syncSelection() matter, as that method works
    // on the selection model the view creates for it.
    setModel(m_rows);
    setItemDelegate(new ChatRoomDelegate(this, m_rows));
    // Without tracking, move events arrive only while a button is held, and the hover ground would
    // not follow the pointer.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    plaza::ui::styleScrollBars(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The open room is the selected row (screen readers are told so); see selectionCommand.
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are 30, 34 or 52 pixels high, so the view may not take the first row's height for the
    // others.
    setUniformItemSizes(false);
    setAccessibleName(QStringLiteral("Conversations"));
    // A reset drops the selection and a data change may carry a new open room, so both lead to the
    // same method.
    connect(m_rows, &QAbstractItemModel::modelReset, this, &ChatRoomList::syncSelection);
    connect(m_rows, &QAbstractItemModel::dataChanged, this, &ChatRoomList::syncSelection);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

// Answers NoUpdate to clicks and arrow keys alike: they move the current row but leave the
// selection alone. The selection follows the model's open room through syncSelection().
QItemSelectionModel::SelectionFlags ChatRoomList::selectionCommand(const QModelIndex&, const QEvent*) const {
    return QItemSelectionModel::NoUpdate;
}

// Copies the selected flag of the room rows into the view's selection. When the open room has no
// row, the selection is cleared, so no other row is reported as open.
void ChatRoomList::syncSelection() {
    int selected = -1;
    for (int i = 0; i < m_rows->rowCount(); ++i)
        if (m_rows->row(i).kind == ChatRoomListModel::Kind::room && m_rows->row(i).selected) selected = i;
    QItemSelectionModel* s = selectionModel();
    // A view has no selection model until it has a model, so this may be null early on.
    if (!s) return;
    if (selected < 0) {
        if (s->hasSelection()) s->clearSelection();
        return;
    }
    const QModelIndex index = m_rows->index(selected);
    // Compared first, so that frequent syncs with an unchanged room send no selection signals to
    // screen readers.
    if (s->selectedIndexes() != QModelIndexList{index}) s->select(index, QItemSelectionModel::ClearAndSelect);
}

// Sets the row the arrow keys start from. Without the focus the row is just remembered, and
// focusInEvent() puts it in place; setting it at once would make the list read as focused.
void ChatRoomList::setKeyboardRow(int row) {
    if (hasFocus()) setCurrentIndex(m_rows->index(row));
    else m_parkedRow = row;
}

void ChatRoomList::focusOutEvent(QFocusEvent* event) {
    // The current row of a list without the focus would read as focused: it is put aside and
    // comes back with the focus.
    if (currentIndex().isValid()) {
        m_parkedRow = currentIndex().row();
        // NoUpdate clears the current row while leaving the selection, and with it the open room,
        // untouched.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    QListView::focusOutEvent(event);
}

void ChatRoomList::focusInEvent(QFocusEvent* event) {
    // Runs before the base class, which picks a row of its own when there is no current one. The
    // range test covers a list that became shorter while the focus was elsewhere.
    if (!currentIndex().isValid() && m_parkedRow >= 0 && m_parkedRow < m_rows->rowCount())
        selectionModel()->setCurrentIndex(m_rows->index(m_parkedRow), QItemSelectionModel::NoUpdate);
    m_parkedRow = -1;
    QListView::focusInEvent(event);
}

// The one place where a row becomes an action, shared by mouse and keyboard. Rows that are mere
// labels, and row numbers out of range, do nothing.
void ChatRoomList::activate(int i) {
    if (i < 0 || i >= m_rows->rowCount()) return;
    // A copy, not a reference: the model calls below can lead to sync(), which replaces the rows
    // while r.room.id or r.hit is still in use.
    const ChatRoomListModel::Row r = m_rows->row(i);
    using K = ChatRoomListModel::Kind;
    switch (r.kind) {
    case K::agent: m_model.openAgent(); break;
    case K::meeting: m_model.openMeeting(); break;
    case K::channelsHeader: m_model.openNewRoom(QStringLiteral("Channel")); break;
    case K::directHeader: m_model.openNewRoom(QStringLiteral("Direct message")); break;
    case K::room: m_model.setSelectedRoom(r.room.id); break;
    case K::hit: m_model.openSearchHit(r.hit); break;
    default: break;
    }
}

void ChatRoomList::mouseMoveEvent(QMouseEvent* event) {
    // Gives -1 over empty space, which also serves as the value for no hover.
    const int row = indexAt(event->position().toPoint()).row();
    // Repaints just when the pointer crosses into another row, not on every small move.
    if (row != m_hover) {
        m_hover = row;
        viewport()->update();
    }
    const bool clickable = row >= 0 && (m_rows->flags(m_rows->index(row)) & Qt::ItemIsSelectable);
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void ChatRoomList::leaveEvent(QEvent* event) {
    m_hover = -1;
    viewport()->update();
    QListView::leaveEvent(event);
}

void ChatRoomList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Acts on release of the left button. Clicking a section header away from its button makes it
    // the current row without opening anything.
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const auto kind = m_rows->row(index.row()).kind;
        const bool header = kind == ChatRoomListModel::Kind::channelsHeader || kind == ChatRoomListModel::Kind::directHeader;
        // A section header acts only through its add button at the trailing edge.
        if (!header || event->position().x() >= visualRect(index).right() - 40) activate(index.row());
        setCurrentIndex(index);
    }
    QListView::mouseReleaseEvent(event);
}

void ChatRoomList::keyPressEvent(QKeyEvent* event) {
    // For the keyboard a header row acts as a whole: Return on "Channels" opens the new channel
    // dialog, with no need to aim at the button. The keys are consumed here and do not reach the
    // view.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        activate(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

// Tool tips are handled here so that the text can be escaped: QToolTip treats text that looks like
// HTML as rich text. Passing the row's rectangle hides the tip once the pointer leaves that row.
bool ChatRoomList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString tip = index.data(Qt::ToolTipRole).toString();
        if (!tip.isEmpty()) QToolTip::showText(help->globalPos(), tip.toHtmlEscaped(), viewport(), visualRect(index));
        else QToolTip::hideText();
        return true;
    }
    return QListView::viewportEvent(event);
}

// ---- header

ChatHeader::ChatHeader(PlazaChatModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    setFixedHeight(54);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 18, 0);
    row->setSpacing(10);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(5);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(16, 16);
    m_title = new PlazaLabel(QString(), partsFont(16, QFont::Bold), PlazaTokens::foreground, this);
    m_title->setTextFormat(Qt::PlainText);
    // The members are declared as plain labels; these casts hold because the object was created as
    // a PlazaLabel just above.
    static_cast<PlazaLabel*>(m_title)->setSingleLine();
    static_cast<PlazaLabel*>(m_title)->setHeading(true);
    titleRow->addWidget(m_symbol);
    titleRow->addWidget(m_title, 1);
    m_subtitle = new PlazaLabel(QString(), partsFont(12), PlazaTokens::mutedForeground, this);
    m_subtitle->setTextFormat(Qt::PlainText);
    col->addLayout(titleRow);
    col->addWidget(m_subtitle);
    row->addLayout(col, 1);
    m_huddle = chatIconButton(QStringLiteral("headphones"), QStringLiteral("Start a huddle"), 30, 28, this);
    m_camera = chatIconButton(QStringLiteral("video"), QStringLiteral("Start a video call"), 30, 28, this);
    m_settings = chatIconButton(QStringLiteral("gearshape"), QStringLiteral("Conversation settings"), 30, 28, this);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(m_huddle);
    buttons->addWidget(m_camera);
    buttons->addWidget(m_settings);
    row->addLayout(buttons);
    // The handlers ask for the room at click time instead of capturing one, since the same header
    // serves whichever conversation is open.
    connect(m_huddle, &QToolButton::clicked, this, [this] {
        if (const auto r = m_model.room()) m_model.joinHuddle(r->id);
    });
    connect(m_camera, &QToolButton::clicked, this, [this] {
        if (const auto r = m_model.room()) m_model.startVideoCall(r->id);
    });
    connect(m_settings, &QToolButton::clicked, this, [this] { m_model.openRoomSettings(); });
    // The engine may be null. These three signals cover what sync() reads from it: the joined
    // room, the visible huddles and the camera.
    if (PlazaHuddleEngine* h = m_model.huddle()) {
        for (auto sig : {&PlazaHuddleEngine::roomIDChanged, &PlazaHuddleEngine::visibleChanged, &PlazaHuddleEngine::cameraOnChanged})
            connect(h, sig, this, [this] { sync(); });
    }
    plaza::ui::onThemeChange(this, [this] { sync(); });
}

// Brings title, subtitle and buttons in line with the open room and the huddle. With no room open,
// just the title "Messages" remains and the method ends early, so the code below can rely on a
// room.
void ChatHeader::sync() {
    const std::optional<PlazaRoom> room = m_model.room();
    const bool open = room.has_value();
    m_huddle->setVisible(open);
    m_camera->setVisible(open);
    m_settings->setVisible(open);
    m_subtitle->setVisible(open);
    if (!open) {
        m_symbol->setVisible(false);
        m_title->setText(QStringLiteral("Messages"));
        return;
    }
    const bool channel = ChatRules::isChannel(*room);
    // The pixmap has the theme's colour baked in, so it must be rendered again after a theme
    // change, which is why the constructor connects that to sync().
    m_symbol->setVisible(channel);
    if (channel)
        m_symbol->setPixmap(PlazaIcons::pixmap(QStringLiteral("number"), PlazaTokens::foreground.current(), 14, devicePixelRatioF()));
    m_title->setText(room->name);
    PlazaHuddleEngine* h = m_model.huddle();
    // Two separate states: inCall means that the engine's current room is this one, live that a
    // visible huddle belongs to it. Someone else's call makes the room live without inCall, and
    // the button then offers to join.
    const bool inCall = h && h->roomID() == room->id;
    bool live = false;
    if (h)
        for (const PlazaHuddleState& s : h->visible()) live = live || s.room_id == room->id;
    const bool cameraOn = h && h->cameraOn();
    m_subtitle->setText(inCall ? QStringLiteral("In call") : channel ? QStringLiteral("Channel") : QStringLiteral("Direct message"));
    // Changes symbol, colour, tool tip and accessible name together, so that what is read out
    // matches what is drawn. It expects a button made by chatIconButton().
    auto tune = [](QToolButton* b, const QString& symbol, const QString& help, bool active) {
        auto* ib = dynamic_cast<IconButton*>(b);
        ib->symbol = symbol;
        ib->tint = active ? PlazaTokens::success : PlazaTokens::primary;
        b->setToolTip(plaza::ui::plainToolTip(help));
        b->setAccessibleName(help);
        b->update();
    };
    tune(m_huddle, QStringLiteral("headphones"),
         inCall ? QStringLiteral("In huddle") : live ? QStringLiteral("Join huddle") : QStringLiteral("Start a huddle"), inCall || live);
    if (inCall)
        tune(m_camera, cameraOn ? QStringLiteral("video.fill") : QStringLiteral("video"),
             cameraOn ? QStringLiteral("Turn camera off") : QStringLiteral("Turn camera on"), cameraOn);
    else
        tune(m_camera, QStringLiteral("video"), QStringLiteral("Start a video call"), false);
    tune(m_settings, QStringLiteral("gearshape"),
         channel ? QStringLiteral("Channel settings") : QStringLiteral("Conversation settings"), false);
}

// ---- composer

ChatMessageField::ChatMessageField(int maxLines, QWidget* parent) : QPlainTextEdit(parent), m_maxLines(maxLines) {
    setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of typing a tab, so keyboard users are not caught
    // in the field.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // As tall as its text up to its most lines; beyond, the client's thin scroll bar.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    plaza::ui::styleScrollBars(this);
    document()->setDocumentMargin(2);
    // Wrapping changes the document's size without a change of text, for example when the window
    // narrows, so the height follows the layout and not the typing.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // The text area's viewport passes the focus on to the field, and so reads as focused
    // itself: an unnamed filler inside the field to a screen reader. The field alone has it.
    viewport()->setFocusProxy(nullptr);
}

// Tells the layout that sizeHint() has changed; with the fixed vertical policy that hint is the
// height the field gets.
void ChatMessageField::fit() { updateGeometry(); }

// Counts lines as laid out, not line breaks: three paragraphs of which one wraps once make four
// lines. A block that has no layout yet counts as one. The composer's limit is 8, so a twelve-line
// draft keeps the height of eight and scrolls.
QSize ChatMessageField::sizeHint() const {
    const int line = fontMetrics().lineSpacing();
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    // The inner max keeps the bounds in order should the most lines be fewer than the least.
    lines = std::clamp(lines, m_minLines, std::max(m_minLines, m_maxLines));
    return {200, lines * line + chrome()};
}

// The height needed besides the text lines. With the document margin of 2 and no frame or contents
// margins it is 4 + 4 = 8, which is also the lower bound.
int ChatMessageField::chrome() const {
    const QMargins margins = contentsMargins();
    return std::max(8, int(2 * document()->documentMargin()) + 2 * frameWidth() + margins.top() + margins.bottom() + 4);
}

QSize ChatMessageField::minimumSizeHint() const { return {80, m_minLines * fontMetrics().lineSpacing() + chrome()}; }

// Return and Enter send and leave the text as it is; with Shift, or with m_returnSends off, they
// fall through to the base class and start a new line.
void ChatMessageField::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier) &&
        m_returnSends) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The base class refuses a picture without text, and insertFromMimeData() would then not be
// reached for it.
bool ChatMessageField::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasImage() || QPlainTextEdit::canInsertFromMimeData(source);
}

void ChatMessageField::insertFromMimeData(const QMimeData* source) {
    // Copied text stays an ordinary paste; a picture alone becomes an attachment.
    if (!source->hasText() && source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        // A picture that cannot be read falls through to the ordinary paste. PNG keeps pixels and
        // transparency exactly; the listener receives finished file bytes.
        if (!image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            emit imagePasted(png);
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void ChatMessageField::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // The focus ring is drawn by the parent around the whole card, so the parent has to repaint
    // when this field gains or loses the focus.
    if (parentWidget()) parentWidget()->update();
}
void ChatMessageField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (parentWidget()) parentWidget()->update();
}

void ChatMessageField::paintEvent(QPaintEvent* event) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, PlazaTokens::foreground.current());
    pal.setColor(QPalette::PlaceholderText, PlazaTokens::faint.current());
    // The colours are looked up at each paint and so follow the theme. The comparison is needed
    // because setPalette() asks for another repaint; setting it each time would keep the field
    // painting without end.
    if (pal != palette()) setPalette(pal);
    QPlainTextEdit::paintEvent(event);
}

// Lays out file chips, input row and extras, and wires them to the model. The draft lives in the
// model: typing writes it there, and sync() brings changes made elsewhere back into the field.
ChatComposer::ChatComposer(PlazaChatModel& model, std::function<void()> pickFiles, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* outer = new QVBoxLayout(this);
    // The sums are the space outside the card plus the padding inside it. paintEvent() uses the
    // outer parts, 18, 4 and 14, to draw the card, so change them together.
    outer->setContentsMargins(18 + 12, 4 + 8, 18 + 12, 14 + 8);
    outer->setSpacing(6);
    m_chips = new QWidget(this);
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    // This stretch stays the last item for good and pushes the chips to the left; sync() relies on
    // it when it clears and refills the row.
    m_chipRow->addStretch(1);
    outer->addWidget(m_chips);
    auto* input = new QHBoxLayout;
    input->setSpacing(8);
    auto* attach = chatIconButton(QStringLiteral("plus"), QStringLiteral("Attach files"), 28, 28, this);
    m_field = new ChatMessageField(8, this);
    m_field->setAccessibleName(QStringLiteral("Message"));  // named for the room in sync()
    m_send = chatIconButton(QStringLiteral("paperplane.fill"), QStringLiteral("Send message"), 30, 28, this);
    dynamic_cast<IconButton*>(m_send)->filled = true;
    dynamic_cast<IconButton*>(m_send)->iconSize = 13;
    input->addWidget(attach, 0, Qt::AlignBottom);
    input->addWidget(m_field, 1);
    input->addWidget(m_send, 0, Qt::AlignBottom);
    outer->addLayout(input);
    auto* extras = new QHBoxLayout;
    extras->setSpacing(2);
    auto* emoji = chatIconButton(QStringLiteral("face.smiling"), QStringLiteral("Add an emoji"), 28, 24, this);
    connect(emoji, &QToolButton::clicked, this, [this, emoji] {
        // A fresh picker for each click, since it deletes itself on closing. A choice goes into
        // the model's draft, not straight into the field, and the focus returns to the text for
        // further typing.
        auto* picker = new ChatEmojiPicker(QStringLiteral("Add an emoji"), PlazaChatModel::composerEmoji(), this);
        connect(picker, &ChatEmojiPicker::picked, this, [this](const QString& e) {
            m_model.appendEmoji(e);
            m_field->setFocus(Qt::PopupFocusReason);
            m_field->moveCursor(QTextCursor::End);
        });
        picker->popup(emoji->mapToGlobal(QPoint(0, -4)));
    });
    auto* mention = chatIconButton(QString(), QStringLiteral("Mention someone"), 28, 24, this);
    mention->setText(QStringLiteral("@"));
    m_mentionMenu = new QMenu(mention);
    connect(mention, &QToolButton::clicked, this, [this, mention] {
        // Refilled at each opening, because the people on offer depend on the conversation. The
        // name is copied into the action, which outlives the loop.
        m_mentionMenu->clear();
        for (const PlazaChatPerson& p : m_model.offeredPeople()) {
            const QString name = p.name;
            m_mentionMenu->addAction(plaza::ui::literalText(name), this, [this, name] { m_model.appendMention(name); });
        }
        if (m_mentionMenu->isEmpty()) m_mentionMenu->addAction(QStringLiteral("No teammates yet"))->setEnabled(false);
        // Menus open downwards from their point, so the point is raised by the menu's own height
        // to place it above the button.
        m_mentionMenu->popup(mention->mapToGlobal(QPoint(0, -m_mentionMenu->sizeHint().height())));
    });
    auto* gif = chatIconButton(QString(), QStringLiteral("Send a GIF"), 30, 24, this);
    gif->setText(QStringLiteral("GIF"));
    // Replaces just the tool tip; the accessible name stays the shorter "Send a GIF".
    gif->setToolTip(QStringLiteral("Send a GIF · or type /gif and a word"));
    m_video = chatIconButton(QStringLiteral("video"), QStringLiteral("Start a video call"), 28, 28, this);
    auto* hint = new PlazaLabel(QStringLiteral("Return to send"), partsFont(11), PlazaTokens::faint, this);
    extras->addWidget(emoji);
    extras->addWidget(mention);
    extras->addWidget(gif);
    extras->addWidget(m_video);
    extras->addStretch(1);
    extras->addWidget(hint);
    outer->addLayout(extras);

    connect(attach, &QToolButton::clicked, this, [pickFiles] { if (pickFiles) pickFiles(); });
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { m_model.setDraft(m_field->toPlainText()); });
    connect(m_field, &ChatMessageField::submitted, this, [this] { m_model.send(); });
    connect(m_field, &ChatMessageField::imagePasted, this, [this](const QByteArray& png) {
        // With no conversation open there is nothing to attach to, and the picture is dropped.
        if (!m_model.selectedRoom()) return;
        QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // Windows does not allow colons in file names, so a time of 09:30:05 is written as
        // 09.30.05.
        stamp.replace(QLatin1Char(':'), QLatin1Char('.'));
        m_model.attach({PlazaOutgoingFile{QStringLiteral("Pasted image ") + stamp + QStringLiteral(".png"), png}});
    });
    connect(m_send, &QToolButton::clicked, this, [this] {
        // The next words go to the composer: the button is disabled while the message goes out.
        m_field->setFocus(Qt::OtherFocusReason);
        m_model.send();
    });
    connect(gif, &QToolButton::clicked, this, [this] { m_model.openGifPicker(QString()); });
    connect(m_video, &QToolButton::clicked, this, [this] {
        if (const auto r = m_model.room()) m_model.startVideoCall(r->id);
    });
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// Brings the composer in line with the model. Each part is compared before it is set, since this
// also runs while the user is typing.
void ChatComposer::sync() {
    // When the text already matches, it is left alone: setPlainText() would throw away the cursor
    // position and the undo history. The blocker stops textChanged from writing the draft straight
    // back to the model.
    if (m_field->toPlainText() != m_model.draft()) {
        const QSignalBlocker block(m_field);
        m_field->setPlainText(m_model.draft());
        m_field->moveCursor(QTextCursor::End);
        m_field->fit();
    }
    m_field->setPlaceholder(m_model.composerPlaceholder());
    // Read out as shown: "Message #general".
    if (m_field->accessibleName() != m_model.composerPlaceholder()) m_field->setAccessibleName(m_model.composerPlaceholder());
    QFont f = partsFont(16);
    // The chosen size is read at each sync: 16 pixels as standard, 19.2 for "large" (1.2 times)
    // and 22.4 for "larger" (1.4 times). An unknown value keeps the standard.
    const QString size = QSettings().value(QStringLiteral("plaza.textSize"), QStringLiteral("standard")).toString();
    if (size == QLatin1String("large")) f = partsFont(19.2);
    else if (size == QLatin1String("larger")) f = partsFont(22.4);
    if (m_field->font() != f) m_field->setFont(f);
    // Nothing to send, or a message still on its way, disables the button.
    const bool canSend = !m_model.composerEmpty() && !m_model.sending();
    // A disabled button hands the focus on to the next control: keep it in the composer.
    if (!canSend && m_send->hasFocus()) m_field->setFocus(Qt::OtherFocusReason);
    m_send->setEnabled(canSend);
    m_video->setVisible(m_model.room().has_value());
    // File chips, rebuilt only when the list changed.
    QString key;
    // The joined ids stand for the list. Typing leaves them unchanged, so the method ends early
    // and the chips, with any focus inside them, survive.
    for (const ChatDraftFile& file : m_model.files()) key += file.id.toString();
    if (key == m_chipKey) return;
    m_chipKey = key;
    // Stops at one item, the stretch. takeAt() hands over the layout item but does not delete the
    // widget in it, so both are deleted here.
    while (m_chipRow->count() > 1) {
        QLayoutItem* item = m_chipRow->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const ChatDraftFile& file : m_model.files()) {
        auto* chip = new QWidget(m_chips);
        chip->setObjectName(QStringLiteral("fileChip"));
        chip->setAttribute(Qt::WA_StyledBackground, false);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 2, 4, 2);
        row->setSpacing(4);
        auto* icon = new QLabel(chip);
        icon->setPixmap(PlazaIcons::pixmap(ChatRules::looksLikeImage(file.name) ? QStringLiteral("photo") : QStringLiteral("doc"),
                                           PlazaTokens::mutedForeground.current(), 13, devicePixelRatioF()));
        auto* name = new PlazaLabel(file.name, partsFont(12), PlazaTokens::foreground, chip);
        name->setSingleLine();
        name->setMaximumWidth(180);
        auto* remove = chatIconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Remove ") + file.name, 20, 20, chip);
        // Copied so that the click removes the right file even after the list has changed; a
        // position could by then belong to another file.
        const QUuid id = file.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { m_model.removeFile(id); });
        row->addWidget(icon);
        row->addWidget(name);
        row->addWidget(remove);
        chip->setAutoFillBackground(true);
        QPalette pal = chip->palette();
        pal.setColor(QPalette::Window, PlazaTokens::secondary.current());
        chip->setPalette(pal);
        // Inserting at a rising index keeps the files in the model's order and the stretch behind
        // them.
        m_chipRow->insertWidget(at++, chip);
    }
    m_chips->setVisible(!m_model.files().isEmpty());
}

void ChatComposer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixels put the one-pixel border on the middle of a pixel row, which keeps it sharp
    // under antialiasing.
    const QRectF card = QRectF(rect()).adjusted(18.5, 4.5, -18.5, -14.5);
    p.setPen(QPen(PlazaTokens::border.current(), 1));
    p.setBrush(PlazaTokens::card.current());
    p.drawRoundedRect(card, 10, 10);
    if (m_field->hasFocus()) plaza::ui::paintFocusRing(&p, card, 10);
}
