#include "support_board/support_rows.h"

#include "design/icons.h"
#include "design/theme.h"
#include "design/tones.h"
#include "design/widgets.h"
#include "screenkit/keyed_list_model.h"
#include "support_board/support_board_model.h"

#include <QPainter>

namespace {

QColor color(const PlazaColor& c) { return c.resolve(PlazaTheme::instance().resolution()); }

PlazaTone toneOf(int tone) {
    static const PlazaPillTone tones[] = {PlazaPillTone::neutral, PlazaPillTone::info, PlazaPillTone::good,
                                          PlazaPillTone::warn, PlazaPillTone::bad};
    return plaza::tone::fromPill(tones[qBound(0, tone, 4)]);
}

QFont font(qreal size, QFont::Weight weight = QFont::Normal) { return PlazaTokens::Typeface::system(size, weight); }

}  // namespace

int PlazaSupportLook::statusTone(const QString& status) {
    if (status == QLatin1String("Needs review")) return 3;
    if (status == QLatin1String("Done")) return 2;
    if (status == QLatin1String("In progress")) return 1;
    return 0;
}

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

int PlazaSupportRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PlazaSupportRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_items.size()) return {};
    const Item& it = m_items.at(index.row());
    if (role == KindRole) return int(it.kind);
    const auto* idx = m_board.index();
    const auto& board = m_board.board();
    if (role == IDRole) {
        if (it.kind == Kind::task && idx) return idx->at(it.index).id;
        if (it.kind == Kind::post && board) return board->posts.at(it.index).id;
        return {};
    }
    if (role == Qt::ToolTipRole && it.kind == Kind::task && idx) return idx->at(it.index).title.toHtmlEscaped();
    if (role == Qt::ToolTipRole && it.kind == Kind::post && board) return board->posts.at(it.index).title.toHtmlEscaped();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (it.kind == Kind::heading) return it.text;
        if (it.kind == Kind::task && idx) {
            const PlazaSupportTask& t = idx->at(it.index);
            QString text = t.title + QStringLiteral(", ") + t.client + QStringLiteral(", ") + t.status;
            if (!t.due_date.isEmpty()) text += QStringLiteral(", due ") + t.due_date;
            if (m_board.isLate(t)) text += QStringLiteral(", late");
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
    if (m_items.at(index.row()).kind == Kind::heading) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void PlazaSupportRowsModel::setItems(QList<Item> items) {
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int PlazaSupportRowsModel::rowOf(const QString& id) const {
    const auto* idx = m_board.index();
    const auto& board = m_board.board();
    for (int r = 0; r < int(m_items.size()); ++r) {
        const Item& it = m_items.at(r);
        if (it.kind == Kind::task && idx && idx->at(it.index).id == id) return r;
        if (it.kind == Kind::post && board && board->posts.at(it.index).id == id) return r;
    }
    return -1;
}

// ---- rows

QSize PlazaSupportRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto kind = PlazaSupportRowsModel::Kind(index.data(PlazaSupportRowsModel::KindRole).toInt());
    return {option.rect.width(), kind == PlazaSupportRowsModel::Kind::heading ? 30 : 58};
}

void PlazaSupportRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const auto& item = rows->item(index.row());
    const PlazaSupportBoardModel& model = rows->board();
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
    const QRect text = r.adjusted(18, 6, -18, -6);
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
    const QFont titleFont = font(14, QFont::Medium);
    p->setFont(titleFont);
    p->setPen(color(PlazaVisualStyle::ink));
    p->drawText(QRect(text.left(), text.top(), text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, text.width()));
    const int lineY = text.top() + 34;
    const QFont small = font(12);
    p->setFont(small);
    p->setPen(color(PlazaVisualStyle::muted));
    const QString clientText = QFontMetrics(small).elidedText(client, Qt::ElideRight, qMin(220, text.width() / 3));
    p->drawText(QPoint(text.left(), lineY + 4), clientText);
    int x = text.left() + plaza::ui::textWidth(small, clientText) + 8;
    if (item.kind == PlazaSupportRowsModel::Kind::post) {
        const bool failed = model.board()->posts.at(item.index).post_status == QLatin1String("failed");
        PlazaSupportLook::paintPill(p, x, lineY, failed ? QStringLiteral("Run failed") : QStringLiteral("Post to approve"),
                                    failed ? 4 : 3);
        p->restore();
        return;
    }
    const PlazaSupportTask& t = model.index()->at(item.index);
    x = PlazaSupportLook::paintPill(p, x, lineY, t.status, PlazaSupportLook::statusTone(t.status)) + 6;
    if (t.priority == QLatin1String("Urgent")) x = PlazaSupportLook::paintPill(p, x, lineY, t.priority, 4) + 6;
    else if (t.priority == QLatin1String("High")) x = PlazaSupportLook::paintPill(p, x, lineY, t.priority, 3) + 6;
    p->setFont(small);
    if (!t.due_date.isEmpty()) {
        const QColor c = color(model.isLate(t) ? PlazaVisualStyle::bad : PlazaVisualStyle::muted);
        PlazaIcons::paint(p, QRectF(x, lineY - 6, 12, 12), QStringLiteral("calendar"), c);
        p->setPen(c);
        p->drawText(QPoint(x + 16, lineY + 4), t.due_date);
        x += 16 + plaza::ui::textWidth(small, t.due_date) + 8;
    }
    if (t.parent_id && !t.parent_id->isEmpty()) {
        p->setPen(color(PlazaVisualStyle::muted));
        p->drawText(QPoint(x, lineY + 4), QStringLiteral("Subtask"));
        x += plaza::ui::textWidth(small, QStringLiteral("Subtask")) + 8;
    }
    if (t.review_required && t.status != QLatin1String("Done"))
        PlazaIcons::paint(p, QRectF(x, lineY - 6, 12, 12), QStringLiteral("checkmark.shield"), color(PlazaVisualStyle::warn));
    p->restore();
}

// ---- cards

QSize PlazaSupportCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), 84};
}

void PlazaSupportCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* rows = static_cast<const PlazaSupportRowsModel*>(index.model());
    const PlazaSupportBoardModel& model = rows->board();
    const PlazaSupportTask& t = model.index()->at(rows->item(index.row()).index);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect).adjusted(4, 4, -4, -4);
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
    const QFont titleFont = font(13, QFont::Medium);
    p->setFont(titleFont);
    p->setPen(color(PlazaVisualStyle::ink));
    p->drawText(QRect(text.left(), text.top(), text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titleFont).elidedText(t.title, Qt::ElideRight, text.width()));
    const QFont small = font(12);
    p->setFont(small);
    p->setPen(color(PlazaVisualStyle::muted));
    p->drawText(QRect(text.left(), text.top() + 20, text.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(t.client, Qt::ElideRight, text.width()));
    int x = text.left();
    const int lineY = text.top() + 50;
    if (!t.due_date.isEmpty()) {
        const QColor c = color(model.isLate(t) ? PlazaVisualStyle::bad : PlazaVisualStyle::muted);
        PlazaIcons::paint(p, QRectF(x, lineY - 6, 12, 12), QStringLiteral("calendar"), c);
        p->setPen(c);
        p->drawText(QPoint(x + 16, lineY + 4), t.due_date);
        x += 16 + plaza::ui::textWidth(small, t.due_date) + 8;
    }
    if (t.priority == QLatin1String("Urgent")) PlazaSupportLook::paintPill(p, x, lineY, t.priority, 4);
    else if (t.priority == QLatin1String("High")) PlazaSupportLook::paintPill(p, x, lineY, t.priority, 3);
    p->restore();
}

// ---- review posts

QSize PlazaSupportReviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = option.rect.width() - 32;
    const bool twoLines = width > 0 && QFontMetrics(font(14, QFont::Medium))
                                              .horizontalAdvance(index.data(Qt::DisplayRole).toString()) > width;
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
        int cut = int(title.size());
        while (cut > 0 && fm.horizontalAdvance(title.left(cut)) > text.width()) cut = int(title.lastIndexOf(u' ', cut - 1));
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
    y = text.top() + (second.isEmpty() ? 32 : 52);
    const QFont small = font(12);
    p->setFont(small);
    p->setPen(color(PlazaVisualStyle::muted));
    const QString client = QFontMetrics(small).elidedText(index.data(PlazaKeyedListModel::SubtitleRole).toString(),
                                                          Qt::ElideRight, text.width() / 2);
    p->drawText(QPoint(text.left(), y + 4), client);
    const QString status = index.data(PlazaKeyedListModel::TrailingRole).toString();
    PlazaSupportLook::paintPill(p, text.left() + plaza::ui::textWidth(small, client) + 6, y, status,
                                status == QLatin1String("Run failed") ? 4 : 3);
    p->restore();
}
