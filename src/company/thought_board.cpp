/*
 * Keeps a user's ideas in a stored list and shows them as a grid of cards. Every change takes one
 * path: the model reads the stored list, writes the changed one and reloads, and the model reset
 * makes the board rebuild all its cards. A card never touches the list; its button emits a signal
 * that the board connects to the model's remove(). The stored order is oldest first, and both
 * data() and rebuildCards() reverse it for display. Layout is separate from content: placeCards()
 * also runs on resizes and returns early when the column count and card width are unchanged.
 */
#include "company/thought_board.h"

#include "design/components.h"
#include "design/pane_parts.h"
#include "platform/desktop_seams.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QUuid>

namespace {

// One column step in placeCards() is kMinColumn + kGap, 194.
constexpr int kGap = 14;
constexpr int kMinColumn = 180;
constexpr int kMaxColumn = 240;
constexpr int kCardHeight = 130;
constexpr int kPadding = 12;

}  // namespace

// ---- model ---------------------------------------------------------------------------------

PlazaThoughtBoardModel::PlazaThoughtBoardModel(const QString& userID, PlazaClock* clock, QObject* parent)
    : QAbstractListModel(parent), m_key(PlazaLocalLists::thoughtsKey(userID)), m_clock(clock) {
    reload();
}

// The reset is what tells the board to rebuild, so add() and remove() both end here.
void PlazaThoughtBoardModel::reload() {
    beginResetModel();
    m_thoughts = PlazaLocalLists::decodeThoughts(PlazaLocalLists::read(m_key)).value_or(QList<PlazaThought>());
    endResetModel();
}

bool PlazaThoughtBoardModel::add(const QString& draft) {
    const QString text = draft.trimmed();
    if (text.isEmpty()) return false;
    // The list as stored now, not as last shown.
    const std::optional<QList<PlazaThought>> stored = PlazaLocalLists::decodeThoughts(PlazaLocalLists::read(m_key));
    QList<PlazaThought> next = stored.value_or(QList<PlazaThought>());
    // Without a clock the time is taken in UTC; the card converts it to local time for display.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    // The colour number is the list's length before the append: with three ideas stored the new
    // one gets 3. It is no identity, since after a removal the same number can be given again.
    next << PlazaThought{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), text, qint64(next.size()), now};
    PlazaLocalLists::write(m_key, PlazaLocalLists::encodeThoughts(next), stored.has_value());
    reload();
    return true;
}

void PlazaThoughtBoardModel::remove(const QString& id) {
    const std::optional<QList<PlazaThought>> stored = PlazaLocalLists::decodeThoughts(PlazaLocalLists::read(m_key));
    QList<PlazaThought> next;
    for (const PlazaThought& t : stored.value_or(QList<PlazaThought>()))
        if (t.id != id) next << t;
    // The last argument passes on whether the stored text could be decoded, not whether an idea
    // was removed.
    PlazaLocalLists::write(m_key, PlazaLocalLists::encodeThoughts(next), stored.has_value());
    reload();
}

// A flat list: a valid parent is an item, and items have no children.
int PlazaThoughtBoardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_thoughts.size()); }

QVariant PlazaThoughtBoardModel::data(const QModelIndex& index, int role) const {
    // Keeps the reversed position below in range. With three ideas, row 0 reads position 2 and row
    // 2 reads position 0.
    if (!index.isValid() || index.row() >= m_thoughts.size()) return {};
    const PlazaThought& t = m_thoughts.at(m_thoughts.size() - 1 - index.row());  // newest first
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return t.text;
    case IdRole: return t.id;
    case ColorRole: return t.color;
    case CreatedRole: return t.created;
    default: return {};
    }
}

// ---- a card --------------------------------------------------------------------------------

PlazaThoughtCard::PlazaThoughtCard(const PlazaThought& thought, QWidget* parent)
    : QWidget(parent), m_id(thought.id), m_color(thought.color) {
    setMinimumHeight(kCardHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(8);
    // The whole idea, however long: the card grows with it. It can be selected and copied.
    auto* text = new PlazaLabel(thought.text, PlazaTokens::Typeface::system(13), PlazaTokens::foreground, this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A click can focus the text for keyboard selection, while Tab passes over it and reaches only
    // the remove buttons.
    text->setFocusPolicy(Qt::ClickFocus);
    text->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_text = text;
    column->addWidget(text, 0, Qt::AlignTop);
    column->addStretch(1);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    // The day is the reader's local one: an idea added at 23:30 UTC shows the next day's date at
    // UTC+2.
    auto* date = new PlazaLabel(QLocale().toString(thought.created.toLocalTime().date(), QLocale::ShortFormat),
                                PlazaTokens::Typeface::system(11), PlazaTokens::mutedForeground, this);
    date->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    footer->addWidget(date, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_remove = new PlazaButton(QStringLiteral("Remove idea"), QStringLiteral("xmark"),
                               PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall}, this);
    m_remove->setToolTip(QStringLiteral("Remove idea"));
    m_remove->setAccessibleName(QStringLiteral("Remove idea"));
    // All the buttons share one name, so the idea's text tells a screen reader which card this one
    // removes.
    m_remove->setAccessibleDescription(thought.text);
    connect(m_remove, &QPushButton::clicked, this, [this] { emit removeRequested(m_id); });
    footer->addWidget(m_remove, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    // paintEvent() looks up both colours each time, so a repaint is enough to pick up the new
    // theme.
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaThoughtCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12,
                               PlazaLocalLists::fill(m_color).current(), PlazaTokens::cardRing.current(), 1);
}

// ---- the board -----------------------------------------------------------------------------

PlazaThoughtBoard::PlazaThoughtBoard(const QString& userID, PlazaClock* clock, QWidget* parent)
    : QWidget(parent), m_model(new PlazaThoughtBoardModel(userID, clock, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = plaza::ui::clearScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(m_scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);

    auto* composer = new PlazaCardSurface(10);
    composer->setPadding(12);
    composer->setMaximumWidth(560);
    auto* row = new QHBoxLayout(composer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_draft = new QLineEdit;
    m_draft->setPlaceholderText(QStringLiteral("Jot down an idea"));
    m_draft->setAccessibleName(QStringLiteral("Jot down an idea"));
    plaza::ui::onThemeChange(m_draft, [this] { m_draft->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    row->addWidget(m_draft, 1);
    m_add = new PlazaButton(QStringLiteral("Add"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small});
    row->addWidget(m_add);
    column->addWidget(composer);

    m_empty = new PlazaEmptyState(QStringLiteral("No ideas yet"), QStringLiteral("lightbulb"),
                                  QStringLiteral("Add a thought above. Ideas stay on this computer for now."));
    m_empty->setMinimumHeight(260);
    column->addWidget(m_empty);
    m_gridHost = new QWidget;
    m_gridHost->setAccessibleName(QStringLiteral("Ideas"));
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(kGap);
    m_grid->setVerticalSpacing(kGap);
    column->addWidget(m_gridHost);
    column->addStretch(1);
    // Has to come before the first rebuildCards(), because placeCards() reads the margins from the
    // scroll area's widget.
    m_scroll->setWidget(content);
    m_scroll->viewport()->installEventFilter(this);

    connect(m_draft, &QLineEdit::textChanged, this, &PlazaThoughtBoard::sync);
    connect(m_draft, &QLineEdit::returnPressed, this, &PlazaThoughtBoard::addDraft);
    connect(m_add, &QPushButton::clicked, this, &PlazaThoughtBoard::addDraft);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PlazaThoughtBoard::rebuildCards);
    // The model loaded its list in its own constructor, before the reset signal was connected, so
    // the first cards are built by hand.
    rebuildCards();
}

// isHidden() tells whether the widget itself was hidden, so the answer is right even while the
// board is not on screen.
bool PlazaThoughtBoard::showsEmptyState() const { return !m_empty->isHidden(); }

QList<PlazaThoughtCard*> PlazaThoughtBoard::cards() const {
    QList<PlazaThoughtCard*> out;
    for (const auto& c : m_cards)
        if (c) out << c;
    return out;
}

void PlazaThoughtBoard::addDraft() {
    // A blank draft stays in the field. After a successful add, clear() fires textChanged, and
    // sync() then disables the button.
    if (m_model->add(m_draft->text())) m_draft->clear();
}

void PlazaThoughtBoard::sync() {
    m_add->setEnabled(!m_draft->text().trimmed().isEmpty());
    const bool empty = m_model->rowCount() == 0;
    m_empty->setVisible(empty);
    m_gridHost->setVisible(!empty);
}

void PlazaThoughtBoard::rebuildCards() {
    // The keyboard stays on the board: a removed card hands its focus to the next card's button.
    int focusedRow = -1;
    for (int i = 0; i < m_cards.size(); ++i)
        if (m_cards[i] && m_cards[i]->isAncestorOf(QApplication::focusWidget())) focusedRow = i;
    for (const auto& c : m_cards)
        if (c) {
            m_grid->removeWidget(c);
            c->hide();
            // Deletion is deferred because this may run inside the click of the very card being
            // removed, whose button and id are still in use.
            c->deleteLater();
        }
    m_cards.clear();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QList<PlazaThought>& all = m_model->thoughts();
        auto* card = new PlazaThoughtCard(all.at(all.size() - 1 - row), m_gridHost);
        connect(card, &PlazaThoughtCard::removeRequested, m_model, &PlazaThoughtBoardModel::remove);
        m_cards << card;
    }
    // Zero never equals a computed column count, so placeCards() cannot return early and leave the
    // new cards unplaced.
    m_columns = 0;
    placeCards();
    sync();
    // Newest first in reading order, after the composer.
    QWidget* previous = m_add;
    for (const auto& c : m_cards) {
        QWidget::setTabOrder(previous, c->removeButton());
        previous = c->removeButton();
    }
    if (focusedRow >= 0) {
        // The next card moves up into the removed one's row. Removing the last of three gives
        // min(2, 1) = 1, the new last card; with no card left, the draft field takes the focus.
        if (!m_cards.isEmpty()) m_cards[std::min<int>(focusedRow, int(m_cards.size()) - 1)]->removeButton()->setFocus();
        else m_draft->setFocus();
    }
}

// Adaptive columns 180 to 240 points wide, 14 apart; each row as tall as its tallest card.
void PlazaThoughtBoard::placeCards() {
    const QMargins margins = m_scroll->widget()->layout()->contentsMargins();
    const int width = std::max(kMinColumn, m_scroll->viewport()->width() - margins.left() - margins.right());
    // Adding one gap to the width makes up for the last column having none after it. For a width
    // of 600, 614 / 194 gives 3 columns and 614 / 3 - 14 gives cards 190 wide, filling 598. For
    // 300 there is one column, and its card is capped at 240.
    const int columns = std::max(1, (width + kGap) / (kMinColumn + kGap));
    const int cell = std::clamp((width + kGap) / columns - kGap, kMinColumn, kMaxColumn);
    if (columns == m_columns && cell == m_cellWidth) return;
    m_columns = columns;
    m_cellWidth = cell;
    for (const auto& c : m_cards)
        if (c) m_grid->removeWidget(c);
    // The columns keep their width; the room left over stays empty on the right.
    for (int c = 0; c < m_grid->columnCount(); ++c) m_grid->setColumnStretch(c, 0);
    // Index `columns` is one past the last used column, so it takes the spare width. The loop
    // above clears the earlier stretch, which would otherwise widen a real column when the count
    // grows.
    m_grid->setColumnStretch(columns, 1);
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setFixedWidth(cell);
        // Cards fill row by row: with 3 columns, card 4 goes to row 1, column 1.
        m_grid->addWidget(m_cards[i], i / columns, i % columns, Qt::AlignTop);
        m_cards[i]->show();
    }
}

void PlazaThoughtBoard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCards();
}

bool PlazaThoughtBoard::eventFilter(QObject* watched, QEvent* event) {
    // The viewport narrows when the scroll bar comes: the columns follow its width.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) placeCards();
    // The event is only observed, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
