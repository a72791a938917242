/*
 * Paints the long bookkeeping lists as card rows inside one scrolling page. The list hands
 * prepared rows to its model, which resets the view, and the delegate draws each row directly from
 * the model's record, not through item roles. One constant row height feeds both the delegate's
 * size hint and the list's total height, so the list is exactly as tall as its content and leaves
 * scrolling to the scroll area around it. The well and the segmented control are painted
 * containers that repaint when the theme changes.
 */
#include "books/home/books_rows.h"

#include "design/cards.h"
#include "design/headers.h"
#include "design/icons.h"
#include "design/metrics.h"
#include "design/widgets.h"

#include <QPainter>
#include <QScrollArea>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QVBoxLayout>

void PlazaBooksRowModel::setRows(QList<PlazaBooksRow> rows) {
    // A reset makes the view drop its current row, so a refresh that brings equal rows must stop
    // here or keyboard users would lose their place.
    if (rows == m_rows) return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// A flat list has no children, so a valid parent must answer 0.
int PlazaBooksRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QString PlazaBooksRowModel::spoken(const PlazaBooksRow& r) {
    QStringList parts;
    // Empty parts are skipped so no stray commas are read: a row with just the date "2025-03-01",
    // title "Rent" and amount "$900.00" gives "2025-03-01, Rent, $900.00".
    for (const QString& s : {r.symbolLabel, r.date, r.title, r.subtitle, r.pill, r.amount})
        if (!s.isEmpty()) parts << s;
    return parts.join(QStringLiteral(", "));
}

QVariant PlazaBooksRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const PlazaBooksRow& r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return r.title;
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: return spoken(r);
    case Qt::UserRole: return r.key;
    default: return {};
    }
}

void PlazaBooksRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast needs the view to use the row model directly; with a proxy model in between it
    // fails and nothing is painted.
    const auto* model = qobject_cast<const PlazaBooksRowModel*>(index.model());
    if (!model) return;
    const PlazaBooksRow& r = model->rows().at(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The strip cut off the bottom is the gap between cards, because the row height already
    // includes it.
    const QRectF outer = QRectF(option.rect).adjusted(0, 0, 0, -PlazaSpacing::s);
    const QRectF card = PlazaCardChrome::cardRect(outer);
    PlazaCardChrome::paint(p, card, false, (option.state & QStyle::State_MouseOver) ? 1.0 : 0.0);
    if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, card, 10);

    const QRectF inner = card.adjusted(12, 8, -12, -8);
    qreal x = inner.left();
    if (!r.symbol.isEmpty()) {
        PlazaIcons::paint(p, QRectF(x, inner.center().y() - 10, 20, 20), r.symbol, r.symbolColor.current());
        x += 20 + 12;
    }
    const QFont callout = PlazaTokens::Typeface::system(13);
    QFont mono = callout;
    p->setFont(mono);
    p->setPen(PlazaTokens::mutedForeground.current());
    p->drawText(QRectF(x, inner.top(), 92, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, r.date);
    x += 92 + 12;

    // Widths are claimed from the right edge inwards: the amount takes 120 and a gap of 12, then
    // the pill takes its own width, and the title gets what remains. The amount's column is
    // reserved even when its text is empty, so pills line up from row to row.
    qreal right = inner.right();
    QFont amountFont = PlazaTokens::Typeface::system(14, QFont::DemiBold);
    p->setFont(amountFont);
    p->setPen(r.amountColor.current());
    p->drawText(QRectF(right - 120, inner.top(), 120, inner.height()), Qt::AlignVCenter | Qt::AlignRight, r.amount);
    right -= 120 + 12;

    if (!r.pill.isEmpty()) {
        const QFont badge = PlazaTokens::Typeface::badge();
        // 8 points of padding on each side of the text; the radius of 10 is half the height of 20,
        // which makes the ends round.
        const qreal w = QFontMetricsF(badge).horizontalAdvance(r.pill) + 16;
        const QRectF pill(right - w, inner.center().y() - 10, w, 20);
        const PlazaTone tone = plaza::tone::fromPill(r.pillTone);
        QPainterPath shape;
        shape.addRoundedRect(pill, 10, 10);
        p->fillPath(shape, plaza::tone::background(tone).current());
        p->setFont(badge);
        p->setPen(plaza::tone::foreground(tone).current());
        p->drawText(pill, Qt::AlignCenter, r.pill);
        right = pill.left() - 12;
    }

    // In a narrow list the left and right parts can meet, so the width stops at 0 instead of
    // turning negative.
    const QRectF text(x, inner.top(), std::max<qreal>(0, right - x), inner.height());
    const QFont title = PlazaTokens::Typeface::bodyStrong();
    const QFont small = PlazaTokens::Typeface::small();
    const qreal half = text.height() / 2;
    p->setFont(title);
    p->setPen(PlazaTokens::foreground.current());
    p->drawText(QRectF(text.left(), text.top(), text.width(), half + 1), Qt::AlignBottom | Qt::AlignLeft,
                QFontMetricsF(title).elidedText(r.title, Qt::ElideRight, text.width()));
    p->setFont(small);
    p->setPen(PlazaTokens::mutedForeground.current());
    p->drawText(QRectF(text.left(), text.top() + half + 2, text.width(), half), Qt::AlignTop | Qt::AlignLeft,
                QFontMetricsF(small).elidedText(r.subtitle, Qt::ElideRight, text.width()));
    p->restore();
}

QSize PlazaBooksRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {400, rowHeight}; }

PlazaBooksRowList::PlazaBooksRowList(const QString& accessibleName, QWidget* parent)
    : QListView(parent), m_model(new PlazaBooksRowModel(this)) {
    setModel(m_model);
    setItemDelegate(new PlazaBooksRowDelegate(this));
    setAccessibleName(accessibleName);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PlazaBooksRowList::setRows(QList<PlazaBooksRow> rows) {
    m_model->setRows(std::move(rows));
    // The size hint follows the row count, so the layout has to ask for it again after each
    // change.
    updateGeometry();
}

QSize PlazaBooksRowList::sizeHint() const {
    // Five rows give 5 × 72 = 360 points. The vertical policy is Fixed, so the layout takes this
    // height as it is.
    return {400, int(m_model->rows().size()) * PlazaBooksRowDelegate::rowHeight};
}
QSize PlazaBooksRowList::minimumSizeHint() const { return sizeHint(); }

void PlazaBooksRowList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (!current.isValid()) return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            const QRect row = visualRect(current);
            // The nearest scroll area is the one that moves this list, so the row's centre is
            // mapped into that area's content. A margin of one row height around the centre brings
            // the whole row into view.
            const QPoint at = viewport()->mapTo(area->widget(), row.center());
            area->ensureVisible(at.x(), at.y(), 0, row.height());
            break;
        }
    }
}

PlazaBooksWell::PlazaBooksWell(QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    if (content) col->addWidget(content);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaBooksWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, PlazaTokens::muted.opacity(0.45).current());
}

PlazaBooksSegments::PlazaBooksSegments(const QStringList& names, const QString& selection, const QString& accessibleName,
                                       QWidget* parent)
    : QWidget(parent), m_selection(selection) {
    setAccessibleName(accessibleName);
    plaza::ui::setAccessibleRole(this, QAccessible::PageTabList);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (const QString& name : names) {
        auto* segment = new PlazaSegment(name, {}, name == selection, std::nullopt, this);
        segment->setFocusPolicy(Qt::StrongFocus);
        connect(segment, &QAbstractButton::clicked, this, [this, name] {
            // The selection changes before the signal goes out, so a listener that asks for it
            // gets the new name. Calling select() from code emits nothing.
            select(name);
            emit chosen(name);
        });
        row->addWidget(segment);
        m_segments << segment;
    }
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaBooksSegments::select(const QString& name) {
    m_selection = name;
    for (PlazaSegment* s : std::as_const(m_segments)) s->setSelected(s->text() == name);
}

void PlazaBooksSegments::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    p.fillPath(shape, PlazaTokens::muted.current());
}
