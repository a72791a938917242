// The lists of the work plan and calendar pages: one painted row per record (title, subtitle,
// symbol, trailing text, an optional action pill such as "Done", "Join" or a status menu),
// section header rows, and the action triggered by a click on the pill or by Return or Space on
// the row. Return or Space selects the row as a press on it does (and then triggers its action,
// when it has one that may be pressed); the list always has a row that shows the keyboard while
// it has focus. A row may also carry a block of text under its title (up to three lines, then cut
// with an ellipsis) and a leading time column (a day over a time, and a bar). Rows are applied
// by key without a model reset, so selection and scroll survive a reload.
#pragma once

#include "screenkit/keyed_list_model.h"
#include "screenkit/list_delegate.h"

#include <QListView>
#include <optional>
#include <utility>

struct PlazaPlanRow {
    QString id;
    QString title;
    QString subtitle;
    QString symbol;
    QString trailing;
    QString action;        // the pill's text; empty: no action (unless actionMenu)
    bool actionMenu = false;  // the pill opens a menu: drawn with a chevron, even without text
    bool actionEnabled = true;
    // Stacked rows: the title, then `body` (up to three lines), then the subtitle line, which
    // keeps its place when empty.
    bool stacked = false;
    QString body;
    // A leading time column: `lead` (the day) over `leadDetail` (the time), then a bar.
    QString lead;
    QString leadDetail;
    bool header = false;   // a section title, not selectable
    bool warn = false;     // symbol and trailing text in the warning colour
    // A row drawn from its source when painted (see PlazaPlanRowModel::setExpander): the index
    // of its record and a fingerprint of what it shows, so a reload compares rows cheaply.
    int source = -1;
    quint64 fingerprint = 0;
    bool operator==(const PlazaPlanRow&) const = default;
};

class PlazaPlanRowModel : public PlazaRecordListModel<PlazaPlanRow> {
    Q_OBJECT
public:
    enum ExtraRole {
        ActionRole = Qt::UserRole + 20,
        ActionEnabledRole,
        HeaderRole,
        WarnRole,
        ActionMenuRole,
        StackedRole,
        BodyRole,
        LeadRole,
        LeadDetailRole,
    };
    explicit PlazaPlanRowModel(QObject* parent = nullptr);
    // Rows with a source are drawn from what `expand` makes of them, only when shown.
    void setExpander(std::function<PlazaPlanRow(const PlazaPlanRow&)> expand) {
        m_expand = std::move(expand);
        m_last.reset();
    }
    PlazaPlanRow shown(int row) const;
    // Drops the row last expanded (its source may have changed: the list sets its rows).
    void forgetExpanded() { m_last.reset(); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // What `expand` made of a stored row, for the last row asked about: painting a row asks
    // for its roles one by one.
    const PlazaPlanRow& expanded(const PlazaPlanRow& stored) const;
    std::function<PlazaPlanRow(const PlazaPlanRow&)> m_expand;
    mutable std::optional<std::pair<PlazaPlanRow, PlazaPlanRow>> m_last;  // stored, expanded
};

class PlazaPlanDelegate : public PlazaListDelegate {
    Q_OBJECT
public:
    using PlazaListDelegate::PlazaListDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    static QRectF actionRect(const QRectF& row, const QString& action, bool menu = false);
    // The height of a stacked row `width` wide.
    static int stackedHeight(const QModelIndex& index, qreal width);

private:
    void paintRich(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

signals:
    void actionClicked(const QModelIndex& index);
};

class PlazaPlanList : public QListView {
    Q_OBJECT
public:
    explicit PlazaPlanList(const QString& accessibleName, QWidget* parent = nullptr);
    // A list as wide as its page: side margins that put the rows' content on the page's margin.
    void setOnPageMargins();
    static constexpr int kRowInset = 12;

    void setRows(QList<PlazaPlanRow> rows);
    // Rows of their own heights (stacked rows with text blocks), laid out again on resize.
    void setVariableHeights(bool on);
    // New rows laid out a hundred at a time, the first hundred before the first paint and the
    // rest over the next turns of the event loop; a key, or a scroll to a row, lays out the rest
    // at once first, so the keyboard always meets the whole list.
    void setLaysOutInBatches(bool on);
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    PlazaPlanRowModel& rowModel() { return m_model; }
    std::optional<QString> selectedKey() const;
    void selectKey(const std::optional<QString>& key);
    // Where an action's menu opens (below the row's pill), in global coordinates.
    QPoint actionPoint(const QString& key) const;

signals:
    // The row's action (pill click, Return or Space on a row with an action).
    void actionTriggered(const QString& key);
    void selectionKeyChanged(const std::optional<QString>& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Without the keyboard, only a selected row stays current (see focusOutEvent).
    void dropUnselectedCurrent();
    // Tells a change of the selected key once, however the selection changed.
    void reportSelection();
    // Gives the list a current row (no selection change) when it has none: the selected row, else
    // the first row that can be selected.
    void keepACurrentRow();
    // The rows laid out whole now, when they are being laid out in batches.
    void layOutWhole();

    PlazaPlanRowModel m_model;
    PlazaPlanDelegate m_delegate;
    bool m_applying = false;
    bool m_batched = false;
    std::optional<QString> m_reported;
};
