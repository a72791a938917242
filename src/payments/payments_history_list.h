// Internal to the payment desk's view: History's rows. One list view paints every row from the
// rows the desk matched (a list model that holds them), the chosen row's actions are real buttons
// laid over its icons, and a row's parts sit where payments_history_row.h lays them out.
#pragma once

#include "money/money_rules.h"
#include "payments/payments_history_row.h"
#include "payments/payments_view_parts.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

class PlazaHistoryModel : public QAbstractListModel {
public:
    PlazaHistoryModel(PlazaPaymentsDesk& desk, QObject* parent) : QAbstractListModel(parent), m_desk(desk) {}
    void setRows(QList<PlazaPayment> rows, PlazaPaymentRefundState state, bool owner);
    const PlazaPayment& at(int r) const { return m_rows.at(r); }
    const PlazaPaymentRefundState& state() const { return m_state; }
    const PlazaPaymentsDesk& desk() const { return m_desk; }
    bool owner() const { return m_owner; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    PlazaPaymentsDesk& m_desk;
    QList<PlazaPayment> m_rows;
    PlazaPaymentRefundState m_state;
    bool m_owner = false;
};

namespace PlazaPaymentsUI {

struct RowActions {
    bool refund = false;
    bool edit = false;
};

RowActions actionsOf(const PlazaHistoryModel* model, const PlazaPayment& p);

// Where a history row's parts sit in `rect`, the row's rectangle (`day`: its day as shown).
plaza::payments::HistoryRowLayout historyLayout(const PlazaHistoryModel* model, int row, const QRectF& rect,
                                                const QString& day);
plaza::payments::HistoryRowLayout historyLayout(const PlazaHistoryModel* model, int row, const QRectF& rect);

// A symbol drawn from a picture rendered once per symbol, colour, size and scale (a list paints
// the same few on every row).
void paintIcon(QPainter* p, const QRectF& at, const QString& symbol, const QColor& color);

class HistoryDelegate : public QStyledItemDelegate {
public:
    HistoryDelegate(PlazaHistoryModel* model, Desk& desk, std::function<void(const PlazaPayment&, bool edit)> act,
                    QObject* parent);
    // The width the rows are laid out at (the list's).
    std::function<int()> m_rowWidth;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    std::function<int()> m_buttonsRow;
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    PlazaHistoryModel* m_model;
    Desk& m_desk;
    std::function<void(const PlazaPayment&, bool)> m_act;
    mutable int m_heightsWidth = -1;
    mutable QList<int> m_heights;
};

// The history list: Up and Down choose a payment; the chosen row's refund and edit actions are
// real buttons laid over its icons (reached by Tab or the Right arrow, read by screen readers);
// Return, Space or the menu key on a row opens its actions in a menu.
class HistoryList : public QListView {
public:
    std::function<void(const QModelIndex&, const QPoint&)> openMenu;
    std::function<RowActions(int row)> actionsAt;
    std::function<QString(int row)> refundName;
    std::function<void(int row, bool edit)> activate;
    PlazaButton* refund = nullptr;
    PlazaButton* edit = nullptr;
    int buttonsRow = -1;

    HistoryList();
    // As tall as its rows at its width (the page scrolls, not the list).
    void fitHeight();
    // Lays the current row's action buttons over its icons (none when it offers none).
    void placeActions();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace PlazaPaymentsUI
