/*
 * Holds the payment history's rows, draws them and turns mouse and keyboard input into refund,
 * edit and menu calls. setRows feeds the model, and the delegate reads the same rows for heights,
 * painting, clicks and tooltips, so these must all work from the same row layout. Each row's
 * action icons are only painted, except on the current row, where the list lays two real buttons
 * that the keyboard can reach. placeActions moves those buttons whenever the current row or the
 * list's size changes. The desk decides which actions a payment offers, and its busy flag stops
 * clicks on the painted icons.
 */
#include "payments/payments_history_list.h"

#include "design/icons.h"
#include "design/tones.h"
#include "money/money_text.h"
#include "payments/payments_view.h"

#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

// The state and the owner flag are stored before the rows are compared, because pills and action
// texts depend on them even when the payments are the same.
void PlazaHistoryModel::setRows(QList<PlazaPayment> rows, PlazaPaymentRefundState state, bool owner) {
    m_state = std::move(state);
    m_owner = owner;
    // Equal rows are only announced as changed, so views keep their current row and selection,
    // which a reset would drop. An empty list announces nothing, as it has no first or last index
    // to name.
    if (rows == m_rows) {
        if (!m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Gives the whole row as one comma-separated text, for display and for screen readers alike. It
// lists the actions too, since painted icons have no accessible name of their own. The delegate
// paints from the payment itself and does not use this text.
QVariant PlazaHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const PlazaPayment& p = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QStringList parts{NativePaymentsView::niceDate(p.paid_on), p.client_name.value_or(QStringLiteral("No client linked"))};
        if (p.isVerifiedByProcessor()) parts << QStringLiteral("Verified by Maverick");
        parts << p.reference << m_state.pill(p.id, p.status, p.amount).text
              << (p.isRefundLine() ? QStringLiteral("\u2212") : QString()) + plazaMoneyText(p.amount);
        QStringList actions;
        if (m_desk.canOfferRefund(p, m_state))
            actions << (m_owner ? QStringLiteral("Record a refund made in Maverick")
                                : QStringLiteral("Request a refund of ") + plazaMoneyText(p.amount));
        if (m_desk.canEditPayment(p)) actions << QStringLiteral("Edit payment record");
        if (!actions.isEmpty())
            parts << QStringLiteral("actions: ") + actions.join(QStringLiteral(", "));
        return parts.join(QStringLiteral(", "));
    }
    return {};
}

namespace PlazaPaymentsUI {

// Asks the desk the same two questions as data(), so the icons, the clicks, the tooltips and the
// spoken actions agree.
RowActions actionsOf(const PlazaHistoryModel* model, const PlazaPayment& p) {
    return {model->desk().canOfferRefund(p, model->state()), model->desk().canEditPayment(p)};
}

plaza::payments::HistoryRowLayout historyLayout(const PlazaHistoryModel* model, int row, const QRectF& rect,
                                                const QString& day) {
    const PlazaPayment& pay = model->at(row);
    return plaza::payments::historyRowLayout(rect, pay.client_name.value_or(QStringLiteral("No client linked")), day,
                                             model->state().pill(pay.id, pay.status, pay.amount).text,
                                             pay.isVerifiedByProcessor());
}
plaza::payments::HistoryRowLayout historyLayout(const PlazaHistoryModel* model, int row, const QRectF& rect) {
    return historyLayout(model, row, rect, NativePaymentsView::niceDate(model->at(row).paid_on));
}

// Draws an icon from a cache of ready pictures, rendering it only when its key is new.
void paintIcon(QPainter* p, const QRectF& at, const QString& symbol, const QColor& color) {
    static QHash<QString, QPixmap> rendered;
    const qreal scale = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    // Drawn where the vector would be: the picture carries the position's fraction of a pixel.
    const QPointF whole(std::floor(at.left()), std::floor(at.top()));
    // For an icon at (10.25, 4.5) the picture is drawn at (10, 4) and the icon sits inside it at
    // (0.25, 0.5).
    const QPointF offset = at.topLeft() - whole;
    // The fraction and the scale belong to the key: the same icon at another fraction of a pixel,
    // or on a screen with another pixel ratio, needs its own picture.
    const QString key = symbol + u'|' + color.name(QColor::HexArgb) + u'|' + QString::number(at.width()) + u'|' +
                        QString::number(at.height()) + u'|' + QString::number(offset.x()) + u'|' +
                        QString::number(offset.y()) + u'|' + QString::number(scale);
    auto it = rendered.find(key);
    if (it == rendered.end()) {
        // Keeps the cache bounded by emptying it whole: it grows to 65 pictures, and the next new
        // key clears it first.
        if (rendered.size() > 64) rendered.clear();
        // One unit more each way leaves room for the fraction: an icon 14 wide at offset 0.25 ends
        // at 14.25, within 15. At scale 2 that is 30 device pixels.
        QPixmap pm((QSizeF(at.width() + 1, at.height() + 1) * scale).toSize());
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter ip(&pm);
        ip.setRenderHints(p->renderHints());
        PlazaIcons::paint(&ip, QRectF(offset, at.size()), symbol, color);
        ip.end();
        it = rendered.insert(key, pm);
    }
    p->drawPixmap(whole, *it);
}

// The act callback gets the payment and a flag, false for a refund and true for an edit.
HistoryDelegate::HistoryDelegate(PlazaHistoryModel* model, Desk& desk, std::function<void(const PlazaPayment&, bool edit)> act,
                QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_desk(desk), m_act(std::move(act)) {
    // The rows' heights are kept until the rows or the width change (the list asks for them
    // on every layout and paint).
    const auto forget = [this] { m_heights.clear(); };
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    // Needed although the rows are equal in this case: the refund state may have changed the
    // pill's text, which the layout takes in.
    connect(model, &QAbstractItemModel::dataChanged, this, forget);
}

// Ignores the option and takes the width from m_rowWidth, or 600 without one. That is why
// fitHeight can pass a blank option.
QSize HistoryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = m_rowWidth ? m_rowWidth() : 600;
    if (!index.isValid() || index.row() >= m_model->rowCount()) return {width, 58};
    // A new width or row count starts the cache over, with -1 for a row not yet measured. Rows are
    // then measured one by one, as they are asked for.
    if (width != m_heightsWidth || m_heights.size() != m_model->rowCount()) {
        m_heightsWidth = width;
        m_heights = QList<int>(m_model->rowCount(), -1);
    }
    int& height = m_heights[index.row()];
    if (height < 0) {
        // The height needs no day (only a stacked row's parts place by it).
        const PlazaPayment& pay = m_model->at(index.row());
        // Rounded up, so a layout 57.2 high gets 58 and loses nothing at the bottom.
        height = int(std::ceil(plaza::payments::historyRowLayout(
                                   QRectF(0, 0, width, 0), pay.client_name.value_or(QStringLiteral("No client linked")),
                                   QString(), m_model->state().pill(pay.id, pay.status, pay.amount).text,
                                   pay.isVerifiedByProcessor())
                                   .height));
    }
    return {width, height};
}

void HistoryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const PlazaPayment& pay = m_model->at(index.row());
    const PlazaMoneyPill pill = m_model->state().pill(pay.id, pay.status, pay.amount);
    const QRectF full(option.rect);
    const QString day = NativePaymentsView::niceDate(pay.paid_on);
    const plaza::payments::HistoryRowLayout l = historyLayout(m_model, index.row(), full, day);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The separator lies on the row's own top edge, so the first row has none.
    if (index.row() > 0) p->fillRect(QRectF(full.left(), full.top(), full.width(), 1), PlazaTokens::border.current());
    if (option.state & QStyle::State_Selected) {
        p->setPen(Qt::NoPen);
        p->setBrush(PlazaTokens::accent.current());
        p->drawRoundedRect(full.adjusted(4, 3, -4, -3), 8, 8);
    }
    if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, full.adjusted(2, 2, -2, -2), 8);
    // Set after the selection and the focus ring, which stay at full strength. All that is drawn
    // from here to restore() is dimmed, pill and icons included.
    if (pay.status == QLatin1String("Refunded")) p->setOpacity(0.75);
    p->setFont(caption());
    p->setPen(PlazaTokens::mutedForeground.current());
    const QFontMetricsF captionMetrics(caption());
    p->drawText(l.date, Qt::AlignVCenter | Qt::AlignLeft,
                captionMetrics.horizontalAdvance(day) <= 90 ? day : captionMetrics.elidedText(day, Qt::ElideRight, 90));
    p->setFont(PlazaTokens::Typeface::bodyStrong());
    p->setPen(PlazaTokens::foreground.current());
    for (qsizetype i = 0; i < l.nameLines.size(); ++i)
        p->drawText(l.nameRects[i], Qt::AlignLeft | Qt::AlignVCenter, l.nameLines[i]);
    if (pay.isVerifiedByProcessor())
        paintIcon(p, l.seal, QStringLiteral("checkmark.seal.fill"), PlazaTokens::primary.current());
    p->setFont(caption());
    p->setPen(PlazaTokens::mutedForeground.current());
    p->drawText(l.reference, Qt::AlignLeft | Qt::AlignVCenter,
                captionMetrics.horizontalAdvance(pay.reference) <= l.reference.width()
                    ? pay.reference
                    : captionMetrics.elidedText(pay.reference, Qt::ElideRight, l.reference.width()));
    const PlazaTone tone = plaza::tone::fromPill(pill.tone);
    p->setPen(Qt::NoPen);
    p->setBrush(plaza::tone::background(tone).current());
    p->drawRoundedRect(l.pill, 10, 10);
    p->setFont(PlazaTokens::Typeface::badge());
    p->setPen(plaza::tone::foreground(tone).current());
    p->drawText(l.pill, Qt::AlignCenter, pill.text);
    p->setFont(plaza::payments::figures(14));
    p->setPen((pay.status == QLatin1String("Refunded") ? PlazaTokens::mutedForeground : PlazaTokens::foreground).current());
    p->drawText(l.amount, Qt::AlignRight | Qt::AlignVCenter,
                (pay.isRefundLine() ? QStringLiteral("\u2212") : QString()) + plazaMoneyText(pay.amount));
    const RowActions a = actionsOf(m_model, pay);
    const QColor iconColor = (m_desk.busy ? PlazaTokens::faint : PlazaTokens::mutedForeground).current();
    // The current row's actions are real buttons laid over it (HistoryList::placeActions).
    const bool buttonsShown = m_buttonsRow && m_buttonsRow() == index.row();
    // The picture is 3 smaller on each side than l.refund, while clicks and tooltips test the full
    // rectangle.
    if (a.refund && !buttonsShown)
        paintIcon(p, l.refund.adjusted(3, 3, -3, -3), QStringLiteral("arrow.uturn.backward"), iconColor);
    if (a.edit && !buttonsShown) paintIcon(p, l.edit.adjusted(3, 3, -3, -3), QStringLiteral("pencil"), iconColor);
    p->restore();
}

// Acts on the release of a click over a painted icon. The layout is worked out again from
// option.rect, so it must match what paint used. False leaves the event to the view.
bool HistoryDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease || m_desk.busy) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const PlazaPayment& pay = m_model->at(index.row());
    const plaza::payments::HistoryRowLayout l = historyLayout(m_model, index.row(), QRectF(option.rect));
    const RowActions a = actionsOf(m_model, pay);
    if (a.refund && l.refund.contains(me->position())) {
        // pay refers into the model's rows, which the callback may replace, so nothing reads it
        // after this call.
        m_act(pay, false);
        return true;
    }
    if (a.edit && l.edit.contains(me->position())) {
        m_act(pay, true);
        return true;
    }
    return false;
}

// Unlike clicks, tooltips also work while the desk is busy. The seal gets a margin of 3 around it
// as an easier target, and a place with no tip of ours goes to the base class.
bool HistoryDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    const PlazaPayment& pay = m_model->at(index.row());
    const plaza::payments::HistoryRowLayout l = historyLayout(m_model, index.row(), QRectF(option.rect));
    const RowActions a = actionsOf(m_model, pay);
    QString tip;
    if (a.refund && l.refund.contains(event->pos()))
        tip = m_model->owner() ? QStringLiteral("Record a refund you made in Maverick") : QStringLiteral("Request a refund");
    else if (a.edit && l.edit.contains(event->pos())) tip = QStringLiteral("Edit payment record");
    else if (pay.isVerifiedByProcessor() && l.seal.adjusted(-3, -3, 3, 3).contains(event->pos()))
        tip = QStringLiteral("Verified by Maverick");
    if (tip.isEmpty()) return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

HistoryList::HistoryList() {
    const auto make = [this](const QString& symbol, bool isEdit) {
        // A child of the viewport, so the rectangles from visualRect can be used as its geometry
        // unchanged.
        auto* b = new PlazaButton(QString(), symbol, {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall},
                                  viewport());
        // In a dialog, a push button is auto-default unless told otherwise, and could then take
        // the Enter key.
        b->setAutoDefault(false);
        b->hide();
        b->installEventFilter(this);
        // The row is read at the click and not captured, since the same two buttons serve
        // whichever row is current.
        QObject::connect(b, &QPushButton::clicked, this, [this, isEdit] {
            if (buttonsRow >= 0 && activate) activate(buttonsRow, isEdit);
        });
        return b;
    };
    refund = make(QStringLiteral("arrow.uturn.backward"), false);
    edit = make(QStringLiteral("pencil"), true);
}

// Makes the list as tall as all its rows together: heights of 58, 58 and 74 give 190, and no rows
// give 0. The model and the delegate must be set before this runs.
void HistoryList::fitHeight() {
    int height = 0;
    const QStyleOptionViewItem option;
    for (int row = 0; row < model()->rowCount(); ++row)
        height += itemDelegate()->sizeHint(option, model()->index(row, 0)).height();
    setFixedHeight(height);
}

void HistoryList::placeActions() {
    const QModelIndex current = currentIndex();
    const RowActions a = current.isValid() && actionsAt ? actionsAt(current.row()) : RowActions{};
    // -1 means that no row has buttons, either because none is current or because the current one
    // offers no action.
    buttonsRow = current.isValid() && (a.refund || a.edit) ? current.row() : -1;
    // With no current row this starts from an empty rectangle, which does no harm: put uses the
    // geometry only for a button it shows.
    const auto [refundAt, editAt] = plaza::payments::historyActionRects(QRectF(visualRect(current)));
    const auto put = [&](PlazaButton* b, bool shown, const QRectF& at, const QString& name, const QString& tip) {
        // Asked before hiding, because a hidden widget loses its focus. The list then takes the
        // focus back, so keyboard users stay where they were.
        const bool hadFocus = b->hasFocus();
        if (shown) {
            b->setGeometry(at.toAlignedRect());
            b->setAccessibleName(name);
            b->setToolTip(tip);
        }
        b->setVisible(shown);
        if (hadFocus && !shown) setFocus(Qt::TabFocusReason);
    };
    // refundName answers two questions by the sign of its argument: a row from 0 up gives the
    // button's name, and -1 - row gives its tooltip. Row 0 asks with -1 and row 3 with -4, so row
    // 0 stays distinct.
    const QString refundTip = refundName && buttonsRow >= 0 ? refundName(-1 - buttonsRow) : QString();
    put(refund, buttonsRow >= 0 && a.refund, refundAt, refundName && buttonsRow >= 0 ? refundName(buttonsRow) : QString(),
        refundTip);
    put(edit, buttonsRow >= 0 && a.edit, editAt, QStringLiteral("Edit payment record"),
        QStringLiteral("Edit payment record"));
    QWidget::setTabOrder(this, refund);
    QWidget::setTabOrder(refund, edit);
    // The rows paint their icons according to which one has the buttons, so both the row left and
    // the row entered need drawing again.
    viewport()->update();
}

void HistoryList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    switch (event->key()) {
    case Qt::Key_Right:
        // Goes to the first button on show. Right is used up here even when there is none, so the
        // base class never sees it.
        if (refund->isVisible()) refund->setFocus(Qt::TabFocusReason);
        else if (edit->isVisible()) edit->setFocus(Qt::TabFocusReason);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Menu:
        // A key has no pointer position, so the menu opens at the middle of the row.
        if (current.isValid() && openMenu) openMenu(current, visualRect(current).center());
        return;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void HistoryList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    placeActions();
}

void HistoryList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Only a new width can rewrap names and change heights. The height set by fitHeight causes
    // another resize, but with the same width, so this does not repeat itself.
    if (event->size().width() != event->oldSize().width()) fitHeight();
    placeActions();
}

// Steers the arrow keys while a row button has the focus. Left goes from edit to refund if that is
// shown, otherwise back to the list. Keys not handled here go on to the button.
bool HistoryList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == refund || watched == edit)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left) {
            if (watched == edit && refund->isVisible()) refund->setFocus(Qt::TabFocusReason);
            else setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key == Qt::Key_Right && watched == refund && edit->isVisible()) {
            edit->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The list takes the focus before it gets the key, so one press both leaves the button
            // and moves the current row, and currentChanged then places the buttons anew.
            setFocus(Qt::TabFocusReason);
            QListView::keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QListView::eventFilter(watched, event);
}

void HistoryList::contextMenuEvent(QContextMenuEvent* event) {
    // Opens for the row under the pointer, which need not be the current one, and does nothing
    // below the last row. The position is in viewport coordinates, as in keyPressEvent.
    const QModelIndex i = indexAt(event->pos());
    if (i.isValid() && openMenu) openMenu(i, event->pos());
}

}  // namespace PlazaPaymentsUI
