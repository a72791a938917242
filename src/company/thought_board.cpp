#include "company/thought_board.h"

#include "design/components.h"
#include "platform/desktop_seams.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUuid>

namespace {

constexpr int kGap = 14;
constexpr int kCardHeight = 130;
constexpr int kPadding = 12;

// The remove button's place inside a card.
QRect removeRect(const QRect& card) {
    return QRect(card.right() - kPadding - 16, card.bottom() - kPadding - 16, 18, 18);
}

class CardDelegate : public QStyledItemDelegate {
public:
    CardDelegate(PlazaThoughtBoardModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect card = option.rect.adjusted(0, 0, -kGap, -kGap);
        plaza::ui::paintRoundedBox(p, QRectF(card), 12, PlazaLocalLists::fill(index.data(PlazaThoughtBoardModel::ColorRole).toLongLong()).current(),
                                   PlazaTokens::cardRing.current(), 1);
        if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, QRectF(card), 12);
        const QRect inner = card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        // The idea, wrapped, cut at the footer.
        p->setFont(PlazaTokens::Typeface::system(13));
        p->setPen(PlazaTokens::foreground.current());
        const QRect textRect = inner.adjusted(0, 0, 0, -24);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
        // Footer: the day added and the remove button.
        p->setFont(PlazaTokens::Typeface::system(11));
        p->setPen(PlazaTokens::mutedForeground.current());
        const QDateTime created = index.data(PlazaThoughtBoardModel::CreatedRole).toDateTime().toLocalTime();
        p->drawText(QRect(inner.left(), inner.bottom() - 16, inner.width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QLocale().toString(created.date(), QLocale::ShortFormat));
        const QRect x = removeRect(card);
        if (m_hoverRemove == index.row()) {
            QColor wash = PlazaTokens::foreground.current();
            wash.setAlphaF(0.08);
            p->setPen(Qt::NoPen);
            p->setBrush(wash);
            p->drawRoundedRect(x.adjusted(-2, -2, 2, 2), 4, 4);
        }
        PlazaIcons::paint(p, QRectF(x.adjusted(3, 3, -3, -3)), QStringLiteral("xmark"), PlazaTokens::mutedForeground.current());
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, kCardHeight + kGap}; }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        const QRect card = option.rect.adjusted(0, 0, -kGap, -kGap);
        if (event->type() == QEvent::MouseMove) {
            const int hover = removeRect(card).contains(static_cast<QMouseEvent*>(event)->position().toPoint()) ? index.row() : -1;
            m_hoverRemove = hover;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            removeRect(card).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            m_model->remove(index.data(PlazaThoughtBoardModel::IdRole).toString());
            return true;
        }
        return false;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index) override {
        if (removeRect(option.rect.adjusted(0, 0, -kGap, -kGap)).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Remove idea"), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    PlazaThoughtBoardModel* m_model;
    int m_hoverRemove = -1;
};

}  // namespace

PlazaThoughtBoardModel::PlazaThoughtBoardModel(const QString& userID, PlazaClock* clock, QObject* parent)
    : QAbstractListModel(parent), m_key(PlazaLocalLists::thoughtsKey(userID)), m_clock(clock) {
    reload();
}

void PlazaThoughtBoardModel::reload() {
    beginResetModel();
    const std::optional<QList<PlazaThought>> read = PlazaLocalLists::decodeThoughts(PlazaLocalLists::read(m_key));
    m_readable = read.has_value();
    m_thoughts = read.value_or(QList<PlazaThought>());
    endResetModel();
}

bool PlazaThoughtBoardModel::add(const QString& draft) {
    const QString text = draft.trimmed();
    if (text.isEmpty()) return false;
    QList<PlazaThought> next = m_thoughts;
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
    next << PlazaThought{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), text, qint64(m_thoughts.size()), now};
    save(next);
    return true;
}

void PlazaThoughtBoardModel::remove(const QString& id) {
    QList<PlazaThought> next;
    for (const PlazaThought& t : m_thoughts)
        if (t.id != id) next << t;
    save(next);
}

void PlazaThoughtBoardModel::save(const QList<PlazaThought>& thoughts) {
    PlazaLocalLists::write(m_key, PlazaLocalLists::encodeThoughts(thoughts), m_readable);
    reload();
}

int PlazaThoughtBoardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_thoughts.size()); }

QVariant PlazaThoughtBoardModel::data(const QModelIndex& index, int role) const {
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

PlazaThoughtBoard::PlazaThoughtBoard(const QString& userID, PlazaClock* clock, QWidget* parent)
    : QWidget(parent), m_model(new PlazaThoughtBoardModel(userID, clock, this)) {
    auto* column = new QVBoxLayout(this);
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

    m_stack = new QStackedWidget;
    auto* empty = new PlazaEmptyState(QStringLiteral("No ideas yet"), QStringLiteral("lightbulb"),
                                      QStringLiteral("Add a thought above. Ideas stay on this computer for now."));
    empty->setMinimumHeight(260);
    m_stack->addWidget(empty);
    m_grid = new QListView;
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new CardDelegate(m_model, m_grid));
    m_grid->setViewMode(QListView::IconMode);
    m_grid->setResizeMode(QListView::Adjust);
    m_grid->setMovement(QListView::Static);
    m_grid->setWrapping(true);
    m_grid->setUniformItemSizes(true);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setMouseTracking(true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAccessibleName(QStringLiteral("Ideas"));
    m_grid->setAccessibleDescription(QStringLiteral("Delete removes the chosen idea."));
    m_grid->viewport()->setAutoFillBackground(false);
    m_grid->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_grid->installEventFilter(this);
    plaza::ui::styleScrollBars(m_grid);
    m_stack->addWidget(m_grid);
    column->addWidget(m_stack, 1);

    connect(m_draft, &QLineEdit::textChanged, this, &PlazaThoughtBoard::sync);
    connect(m_draft, &QLineEdit::returnPressed, this, &PlazaThoughtBoard::addDraft);
    connect(m_add, &QPushButton::clicked, this, &PlazaThoughtBoard::addDraft);
    connect(m_model, &QAbstractItemModel::modelReset, this, &PlazaThoughtBoard::sync);
    plaza::ui::onThemeChange(m_grid, [this] { m_grid->viewport()->update(); });
    sync();
}

bool PlazaThoughtBoard::showsEmptyState() const { return m_stack->currentIndex() == 0; }

void PlazaThoughtBoard::addDraft() {
    if (m_model->add(m_draft->text())) m_draft->clear();
}

void PlazaThoughtBoard::sync() {
    m_add->setEnabled(!m_draft->text().trimmed().isEmpty());
    m_stack->setCurrentIndex(m_model->rowCount() == 0 ? 0 : 1);
    layoutGrid();
}

void PlazaThoughtBoard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutGrid();
}

// Adaptive columns 180 to 240 points wide, 14 apart.
void PlazaThoughtBoard::layoutGrid() {
    const int width = m_grid->viewport()->width();
    const int columns = std::max(1, (width + kGap) / (180 + kGap));
    const int cell = std::clamp((width + kGap) / columns, 180 + kGap, 240 + kGap);
    m_grid->setGridSize(QSize(cell, kCardHeight + kGap));
}

bool PlazaThoughtBoard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && m_grid->currentIndex().isValid()) {
            m_model->remove(m_grid->currentIndex().data(PlazaThoughtBoardModel::IdRole).toString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
