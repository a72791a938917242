#include "work_plan/plan_list.h"

#include "design/icons.h"
#include "design/metrics.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

PlazaPlanRowModel::PlazaPlanRowModel(QObject* parent) : PlazaRecordListModel<PlazaPlanRow>(parent) {
    setDisplay([this](const PlazaPlanRow& stored) {
        const PlazaPlanRow r = stored.source >= 0 && m_expand ? m_expand(stored) : stored;
        return PlazaListRow{r.title, r.subtitle, r.symbol, r.trailing};
    });
}

PlazaPlanRow PlazaPlanRowModel::shown(int row) const {
    const PlazaPlanRow& stored = at(row);
    return stored.source >= 0 && m_expand ? m_expand(stored) : stored;
}

QVariant PlazaPlanRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows().size()) return {};
    if (role == Qt::DisplayRole || role == KeyRole || role == SubtitleRole || role == SymbolRole || role == TrailingRole)
        return PlazaRecordListModel<PlazaPlanRow>::data(index, role);
    const PlazaPlanRow r = shown(index.row());
    switch (role) {
    case ActionRole: return r.action;
    case ActionEnabledRole: return r.actionEnabled;
    case HeaderRole: return r.header;
    case WarnRole: return r.warn;
    case Qt::AccessibleTextRole: {
        if (r.header) return r.trailing.isEmpty() ? r.title : r.title + QStringLiteral(", ") + r.trailing +
                                                                      (r.trailing == QLatin1String("1") ? QStringLiteral(" item") : QStringLiteral(" items"));
        QStringList parts{r.title};
        for (const QString& p : {r.subtitle, r.trailing, r.action})
            if (!p.isEmpty()) parts << p;
        return parts.join(QStringLiteral(", "));
    }
    default: return PlazaRecordListModel<PlazaPlanRow>::data(index, role);
    }
}

Qt::ItemFlags PlazaPlanRowModel::flags(const QModelIndex& index) const {
    if (index.isValid() && index.row() < rows().size() && at(index.row()).header) return Qt::ItemIsEnabled;
    return PlazaRecordListModel<PlazaPlanRow>::flags(index);
}

QRectF PlazaPlanDelegate::actionRect(const QRectF& row, const QString& action) {
    const QFont small = PlazaTokens::Typeface::small();
    const qreal w = QFontMetricsF(small).horizontalAdvance(action) + 2 * PlazaSpacing::l;
    const qreal h = 24;
    return QRectF(row.right() - PlazaSpacing::m - w, row.center().y() - h / 2, w, h);
}

void PlazaPlanDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.data(PlazaPlanRowModel::HeaderRole).toBool()) {
        p->save();
        // A section title, or the quiet line of an empty section.
        const bool quiet = index.data(PlazaKeyedListModel::KeyRole).toString().startsWith(QLatin1String("#none-"));
        QFont f = quiet ? PlazaTokens::Typeface::body() : PlazaTokens::Typeface::small();
        if (!quiet) f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(PlazaTokens::mutedForeground.current());
        const QRectF r = QRectF(option.rect).adjusted(PlazaSpacing::l, quiet ? 0 : PlazaSpacing::l, -PlazaSpacing::l, 0);
        QString text = index.data(Qt::DisplayRole).toString();
        const QString count = index.data(PlazaKeyedListModel::TrailingRole).toString();
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
        if (!count.isEmpty()) {
            const qreal x = r.left() + QFontMetricsF(f).horizontalAdvance(text) + PlazaSpacing::s;
            const qreal w = QFontMetricsF(f).horizontalAdvance(count) + 12;
            const QRectF badge(x, r.center().y() - 9, std::max<qreal>(18, w), 18);
            QPainterPath path;
            path.addRoundedRect(badge, 9, 9);
            p->setRenderHint(QPainter::Antialiasing);
            const bool warn = index.data(PlazaPlanRowModel::WarnRole).toBool();
            p->fillPath(path, (warn ? PlazaTokens::warning : PlazaTokens::mutedForeground).current());
            p->setPen(PlazaTokens::primaryForeground.current());
            p->drawText(badge, Qt::AlignCenter, count);
        }
        // The list's current row shows the keyboard focus, a section title too.
        if (option.state & QStyle::State_HasFocus)
            plaza::ui::paintFocusRing(p, QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1), PlazaRadius::control);
        p->restore();
        return;
    }
    const QString action = index.data(PlazaPlanRowModel::ActionRole).toString();
    QStyleOptionViewItem narrowed = option;
    const QRectF row = QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1);
    QRectF pill;
    if (!action.isEmpty()) {
        pill = actionRect(row, action);
        narrowed.rect.setRight(int(pill.left()) - PlazaSpacing::xs);
    }
    // Selection and hover over the whole row; the base paints text into the narrowed rect.
    if (!action.isEmpty() && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(row, PlazaRadius::control, PlazaRadius::control);
        p->fillPath(shape, ((option.state & QStyle::State_Selected) ? PlazaTokens::selectedRow : PlazaTokens::muted).current());
        p->restore();
        narrowed.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    }
    PlazaListDelegate::paint(p, narrowed, index);
    if (action.isEmpty()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool enabled = index.data(PlazaPlanRowModel::ActionEnabledRole).toBool();
    QPainterPath path;
    path.addRoundedRect(pill, PlazaRadius::small, PlazaRadius::small);
    p->fillPath(path, PlazaTokens::card.current());
    p->setPen(QPen(PlazaTokens::border.current(), 1));
    p->drawPath(path);
    p->setFont(PlazaTokens::Typeface::small());
    p->setPen((enabled ? PlazaTokens::foreground : PlazaTokens::mutedForeground).current());
    p->drawText(pill, Qt::AlignCenter, action);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(PlazaTokens::primary.current(), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(row.adjusted(1, 1, -1, -1), PlazaRadius::control, PlazaRadius::control);
    }
    p->restore();
}

QSize PlazaPlanDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // One height for every row, section titles included, so long lists lay out at once.
    return {option.rect.width() > 0 ? option.rect.width() : 200, 44};
}

bool PlazaPlanDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString action = index.data(PlazaPlanRowModel::ActionRole).toString();
        if (!action.isEmpty() && index.data(PlazaPlanRowModel::ActionEnabledRole).toBool()) {
            const QRectF row = QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (actionRect(row, action).contains(mouse->position())) {
                emit actionClicked(index);
                return true;
            }
        }
    }
    return PlazaListDelegate::editorEvent(event, model, option, index);
}

PlazaPlanList::PlazaPlanList(const QString& accessibleName, QWidget* parent) : QListView(parent) {
    setModel(&m_model);
    setItemDelegate(&m_delegate);
    setAccessibleName(accessibleName);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    plaza::ui::styleScrollBars(this);
    viewport()->setAutoFillBackground(false);
    connect(&m_delegate, &PlazaPlanDelegate::actionClicked, this, [this](const QModelIndex& index) {
        emit actionTriggered(index.data(PlazaKeyedListModel::KeyRole).toString());
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_applying) emit selectionKeyChanged(selectedKey());
    });
}

void PlazaPlanList::setRows(QList<PlazaPlanRow> rows) {
    m_applying = true;
    const std::optional<QString> before = selectedKey();
    m_model.setRows(std::move(rows));
    if (before && m_model.indexOf(*before) < 0) selectionModel()->clearCurrentIndex();
    m_applying = false;
    if (selectedKey() != before) emit selectionKeyChanged(selectedKey());
}

std::optional<QString> PlazaPlanList::selectedKey() const {
    const QModelIndex current = selectionModel()->currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current)) return std::nullopt;
    return current.data(PlazaKeyedListModel::KeyRole).toString();
}

void PlazaPlanList::selectKey(const std::optional<QString>& key) {
    if (selectedKey() == key) return;
    m_applying = true;
    const int row = key ? m_model.indexOf(*key) : -1;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = m_model.index(row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    m_applying = false;
}

QPoint PlazaPlanList::actionPoint(const QString& key) const {
    const int row = m_model.indexOf(key);
    if (row < 0) return mapToGlobal(QPoint(0, 0));
    const QRect r = visualRect(m_model.index(row));
    const QRectF pill = PlazaPlanDelegate::actionRect(QRectF(r).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1),
                                                      m_model.shown(row).action);
    return viewport()->mapToGlobal(pill.bottomLeft().toPoint());
}

void PlazaPlanList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && !current.data(PlazaPlanRowModel::ActionRole).toString().isEmpty() &&
            current.data(PlazaPlanRowModel::ActionEnabledRole).toBool()) {
            emit actionTriggered(current.data(PlazaKeyedListModel::KeyRole).toString());
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}
