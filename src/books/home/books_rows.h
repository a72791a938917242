// The long lists of the bookkeeping pages (transactions, invoices, expenses): a list model of
// prepared rows and a painted delegate of card rows, in a list view as tall as its rows so the
// page scrolls as one. Rows are built lazily as they are painted; nothing is a widget per row.
#pragma once

#include "design/tokens.h"
#include "design/tones.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

struct PlazaBooksRow {
    QString key;
    QString symbol;  // empty: none
    PlazaColor symbolColor = PlazaTokens::foreground;
    QString symbolLabel;
    QString date;
    QString title;
    QString subtitle;
    QString pill;  // empty: none
    PlazaPillTone pillTone = PlazaPillTone::neutral;
    QString amount;
    PlazaColor amountColor = PlazaTokens::foreground;
    bool operator==(const PlazaBooksRow&) const = default;
};

class PlazaBooksRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<PlazaBooksRow> rows);
    const QList<PlazaBooksRow>& rows() const { return m_rows; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // What a screen reader reads for a row.
    static QString spoken(const PlazaBooksRow& row);

private:
    QList<PlazaBooksRow> m_rows;
};

class PlazaBooksRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 72;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list on its well: as tall as its rows, no scroll bar of its own, arrow keys move the
// current row (kept in view by the page).
class PlazaBooksRowList : public QListView {
    Q_OBJECT
public:
    explicit PlazaBooksRowList(const QString& accessibleName, QWidget* parent = nullptr);
    PlazaBooksRowModel* rowModel() const { return m_model; }
    void setRows(QList<PlazaBooksRow> rows);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The page scrolls the current row into view (the list itself never scrolls).
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    PlazaBooksRowModel* m_model;
};

// The inset well lists stand on (the muted fill at 45 %, radius 12, 8 points inside).
class PlazaBooksWell : public QWidget {
    Q_OBJECT
public:
    explicit PlazaBooksWell(QWidget* content = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A segmented choice kept at its natural size: one segment per name, the chosen one raised;
// arrow keys and Tab reach every segment.
class PlazaBooksSegments : public QWidget {
    Q_OBJECT
public:
    PlazaBooksSegments(const QStringList& names, const QString& selection, const QString& accessibleName,
                       QWidget* parent = nullptr);
    QString selection() const { return m_selection; }
    void select(const QString& name);

signals:
    void chosen(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_selection;
    QList<class PlazaSegment*> m_segments;
};
