// The documents home's stage board: four columns (draft, sent, opened, signed), each a list
// view over its cards with a painted card delegate, side by side in a horizontal scroll area,
// and the text laid over a board whose columns are all empty. Reading only: a card opens the
// document (click, Return or Space).
#pragma once

#include "documents/documents_rules.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

class PlazaLabel;
class QListView;
class QScrollArea;
class QHBoxLayout;

// The cards of one column.
class PlazaDocumentCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Shows the rows of `items` at these positions. The list is shared with its owner, not
    // copied; cards equal to the shown ones change nothing (scroll and focus stay).
    void setCards(QList<PlazaDocumentSummary> items, QList<qsizetype> rows);
    void setCards(QList<PlazaDocumentCard> items, QList<qsizetype> rows);
    // The card of a row (its texts shared with the list).
    PlazaDocumentSummary card(int row) const;
    const QString& title(int row) const;
    // Copies of the shown cards, in order.
    QList<PlazaDocumentSummary> cards() const;

private:
    template <class List> void show(List& mine, List items, QList<qsizetype> rows);
    QList<PlazaDocumentSummary> m_summaries;
    QList<PlazaDocumentCard> m_cards;
    bool m_compact = false;
    QList<qsizetype> m_rows;
};

// Paints a card: avatar, client and status badge; the title (up to three lines); the type
// with its symbol, the date and the value.
class PlazaDocumentCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PlazaDocumentCardDelegate(QObject* parent = nullptr);
    // Today ("YYYY-MM-DD"): dates of this year leave the year out.
    void setToday(const QString& today) { m_today = today; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card's texts, as painted.
    QString dateText(const PlazaDocumentSummary& summary) const;
    // The client's name on a card `cardWidth` wide: its lines, more than one when one would cut it.
    static QStringList clientText(const PlazaDocumentSummary& summary, int cardWidth);

private:
    QString m_today;
};

class NativeDocumentsBoardColumn : public QWidget {
    Q_OBJECT
public:
    NativeDocumentsBoardColumn(PlazaDocumentStage stage, PlazaDocumentCardDelegate* delegate, QWidget* parent = nullptr);
    void setCards(QList<PlazaDocumentCard> items, QList<qsizetype> rows);
    PlazaDocumentStage stage() const { return m_stage; }
    QListView* list() const { return m_list; }
    PlazaDocumentCardModel* cardModel() const { return m_model; }

signals:
    void openRequested(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaDocumentStage m_stage;
    PlazaDocumentCardModel* m_model;
    QListView* m_list;
    PlazaLabel* m_count;
    QWidget* m_empty;
};

class NativeDocumentsBoard : public QWidget {
    Q_OBJECT
public:
    explicit NativeDocumentsBoard(QWidget* parent = nullptr);

    // The columns in stage order (positions in `items`) and the text over an all-empty board
    // (empty: none).
    void setColumns(const QList<PlazaDocumentCard>& items, const QList<QPair<PlazaDocumentStage, QList<qsizetype>>>& columns,
                    const QString& emptyText, const QString& today);
    const QList<NativeDocumentsBoardColumn*>& columns() const { return m_columns; }
    PlazaLabel* emptyLabel() const { return m_emptyText; }
    int columnWidth() const { return m_columnWidth; }

signals:
    void openRequested(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutColumns();
    PlazaDocumentCardDelegate* m_delegate;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    QList<NativeDocumentsBoardColumn*> m_columns;
    PlazaLabel* m_emptyText;
    int m_columnWidth = 220;
};
