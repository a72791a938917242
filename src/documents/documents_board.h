// The documents home's stage board: four columns (draft, sent, opened, signed), each a list
// view over its cards with a painted card delegate, side by side in a horizontal scroll area,
// and the text laid over a board whose columns are all empty. Reading only: a card opens the
// document (click, Return or Space).
#pragma once

#include "documents/documents_rules.h"

#include <QAbstractListModel>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>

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
// with its symbol, the date and the value, on as many lines as the card's width needs.
class PlazaDocumentCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // One piece of the card's last rows as painted: the type label or the date with its
    // symbol, or the value; a text longer than a whole line goes on in further pieces (with
    // no symbol, under the first one's text). `rect` holds the symbol and the text, from the
    // top left of the card's content.
    struct FooterPiece {
        enum class Part { type, date, value };
        Part part = Part::type;
        QString symbol;
        QString text;
        QRectF rect;
    };

    explicit PlazaDocumentCardDelegate(QObject* parent = nullptr);
    ~PlazaDocumentCardDelegate() override;
    // Today ("YYYY-MM-DD"): dates of this year leave the year out.
    void setToday(const QString& today);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card's texts, as painted.
    QString dateText(const PlazaDocumentSummary& summary) const;
    // The client's name on a card `cardWidth` wide: its lines, more than one when one would cut it.
    static QStringList clientText(const PlazaDocumentSummary& summary, int cardWidth);
    // The type, the date and the value on a card `cardWidth` wide, in that order: each on the
    // line where the one before it ends when it fits there whole, else on the next; the value
    // stands at the trailing edge. Nothing is cut.
    QList<FooterPiece> footer(const PlazaDocumentSummary& summary, int cardWidth) const;
    // The width of a card's content on a card `cardWidth` wide.
    static qreal contentWidth(int cardWidth);

private:
    struct Measures;
    Measures& measures() const;
    // Lays the card's last rows out `width` wide: their height, and their pieces when asked.
    qreal footerIn(const PlazaDocumentSummary& summary, qreal width, QList<FooterPiece>* pieces) const;
    QString m_today;
    // The fonts and the widths of the texts the cards repeat, kept between cards.
    mutable std::unique_ptr<Measures> m_measures;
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
