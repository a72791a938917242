// NativeCRMBoardsView: the CRM boards page. Header (board title, count, search field,
// Refresh), truncation note, error banner, then either the loading state or the Lead
// Generation lead-set row and the board's columns of cards. Draws PlazaCRMBoardsModel and
// forwards the user's actions to it; holds no page state of its own.
#pragma once

#include "crm_boards/crm_boards_model.h"
#include "crm_boards/crm_card.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QWidget>

class PlazaBanner;
class PlazaLabel;
class PlazaLoadingState;
class PlazaUrlOpener;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// A column's cards, built only as they scroll into view (cards of one shape have one height,
// so every card's place is known before it is built).
//
// The list is the column's one keyboard stop: taking focus, it hands it to its current card
// (built and scrolled into view first); the arrow keys walk the cards in column order (Up,
// Down, Home, End, Page Up, Page Down) and ask for the column beside it (Left, Right). An
// empty column keeps the focus itself and rings its placeholder.
class NativeCRMCardList : public QAbstractScrollArea {
    Q_OBJECT
public:
    NativeCRMCardList(PlazaCRMBoardsModel& model, QWidget* parent = nullptr);
    // Shows the first 200 of the rows (copied: the card list outlives the model's list).
    // `column` is the column's name, `choices` the board's columns for the cards' menus.
    void setRows(const QList<const PlazaRIR360Row*>& rows, PlazaCRMBoards::Board board, bool acceptsDrops,
                 const QString& column = QString(), const QList<NativeCRMCard::ColumnChoice>& choices = {});
    int rowCount() const { return int(m_rows.size()); }
    // The index of the row with this id among the cards shown, or -1.
    int indexOf(const QString& id) const;
    // The card the keyboard is on (kept across reloads by its row).
    int currentIndex() const { return m_current; }
    // Scrolls the index's card into view, builds it and gives it the focus (the list itself
    // when the column is empty).
    void focusCard(int index, Qt::FocusReason reason = Qt::OtherFocusReason);
    // The cards built now (for tests: laziness).
    int builtCards() const { return int(m_cards.size()); }
    NativeCRMCard* cardFor(const QString& id) const { return m_cards.value(id); }
    int contentHeight() const { return m_total; }
    void refreshMoving();

signals:
    void linkRequested(const QUrl& url);
    // Left (-1) or Right (+1) on a card: the column beside this one.
    void sidewaysRequested(int direction);
    // The keyboard came to this column (a card or the empty list took the focus).
    void focusEntered();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void scrollToIndex(int index);
    bool stepKey(int key);
    NativeCRMCard* build(const PlazaRIR360Row& row);

    PlazaCRMBoardsModel& m_model;
    QList<PlazaRIR360Row> m_rows;
    QList<int> m_tops;
    int m_total = 0;
    PlazaCRMBoards::Board m_board = PlazaCRMBoards::Board::leads;
    bool m_acceptsDrops = true;
    QString m_column;
    QList<NativeCRMCard::ColumnChoice> m_choices;
    QHash<QString, NativeCRMCard*> m_cards;
    int m_current = -1;
    QString m_currentId;
};

// One board column: header with the count pill, the cards, the drop target.
class NativeCRMColumn : public QWidget {
    Q_OBJECT
public:
    NativeCRMColumn(PlazaCRMBoardsModel& model, QWidget* parent = nullptr);
    void setColumn(const PlazaCRMBoardsModel::Column& column);
    const QString& name() const { return m_name; }
    NativeCRMCardList* list() const { return m_list; }

signals:
    void linkRequested(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    PlazaCRMBoardsModel& m_model;
    QString m_name;
    PlazaLabel* m_title = nullptr;
    QWidget* m_count = nullptr;
    NativeCRMCardList* m_list = nullptr;
};

class NativeCRMBoardsView : public QWidget {
    Q_OBJECT
public:
    // `urls` opens the cards' links (none: the desktop's default handler).
    NativeCRMBoardsView(PlazaAPI& api, PlazaCRMBoardsModel::OpenRecord openRecord, std::function<void()> signedOut,
                        PlazaUrlOpener* urls = nullptr, QWidget* parent = nullptr);

    PlazaCRMBoardsModel& model() { return *m_model; }
    void setSection(const std::optional<QString>& section) { m_model->setSection(section); }
    // The column width for an area W wide with n columns (220 to 360).
    static int columnWidth(int available, int columns);

    QLineEdit* searchField() const { return m_search; }
    QToolButton* refreshButton() const { return m_refresh; }
    QToolButton* leadSetButton() const { return m_leadSetButton; }
    PlazaBanner* banner() const { return m_banner; }
    QList<NativeCRMColumn*> columns() const { return m_columns; }
    NativeCRMColumn* column(const QString& name) const;

    // The buttons at the edges of the columns area, shown while columns lie beyond them.
    QToolButton* scrollLeftButton() const { return m_scrollLeft; }
    QToolButton* scrollRightButton() const { return m_scrollRight; }
    QScrollArea* columnsArea() const { return m_scroller; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab walks the regions: the board's controls one by one, then each column as one stop.
    bool focusNextPrevChild(bool next) override;

private:
    // The header's search field and Refresh beside the title, or under it on a narrow page.
    void fitHeader();
    void redraw();
    // The keyboard's stops on the page, in order (the column stops are their card lists).
    QList<QWidget*> focusStops() const;
    void enterStop(QWidget* stop, Qt::FocusReason reason);
    void showColumn(NativeCRMColumn* column);
    void layoutColumns();
    void placeEdges();
    void scrollColumns(int direction);
    void openLink(const QUrl& url);

    PlazaCRMBoardsModel* m_model = nullptr;
    PlazaUrlOpener* m_urls = nullptr;
    bool m_started = false;
    PlazaLabel* m_title = nullptr;
    PlazaLabel* m_count = nullptr;
    QGridLayout* m_titleRow = nullptr;
    QWidget* m_tools = nullptr;  // the search field and Refresh
    QLineEdit* m_search = nullptr;
    QToolButton* m_refresh = nullptr;
    PlazaLabel* m_note = nullptr;
    PlazaBanner* m_banner = nullptr;
    PlazaBanner* m_notice = nullptr;
    QStackedWidget* m_stack = nullptr;
    PlazaLoadingState* m_loading = nullptr;
    QWidget* m_failed = nullptr;  // holds the first load's failure
    QString m_failedText;
    QWidget* m_leadRow = nullptr;
    QToolButton* m_leadSetButton = nullptr;
    QHBoxLayout* m_chips = nullptr;
    QScrollArea* m_scroller = nullptr;
    QWidget* m_columnsHost = nullptr;
    QHBoxLayout* m_columnsRow = nullptr;
    QList<NativeCRMColumn*> m_columns;
    QToolButton* m_scrollLeft = nullptr;
    QToolButton* m_scrollRight = nullptr;
};
