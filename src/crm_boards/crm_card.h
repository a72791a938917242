// NativeCRMCard: one CRM row as a card on a board column: avatar, name and contact, the hot
// flame, one line of board detail, Call / Text / Email buttons and the "Move to" menu (a
// spinner instead while the row is moving). Double-click (or Return) opens the record; the
// card is a drag source whose payload is the row's id as plain text.
//
// The card is one keyboard stop: its buttons are for the mouse and the screen reader, and the
// card's own menu (the context-menu key, Shift+F10 or a right click) holds the same actions.
// The "Move to" menu lists the board's moves and then the other columns of the card's board,
// which move the card as a drop on that column does.
#pragma once

#include "crm/crm_boards.h"

#include <QUrl>
#include <QWidget>

class NativeContactAvatar;
class PlazaLabel;
class PlazaSpinner;
class PlazaSymbolView;
class QToolButton;
class QMenu;

class NativeCRMCard : public QWidget {
    Q_OBJECT
public:
    NativeCRMCard(const PlazaRIR360Row& row, PlazaCRMBoards::Board board, bool moving, QWidget* parent = nullptr);

    void setRow(const PlazaRIR360Row& row, PlazaCRMBoards::Board board);
    // The columns of the card's board, for the "Move to" menu: the column's name (what a drop
    // takes), its title, and whether it is the card's own column or takes no drops.
    struct ColumnChoice {
        QString name;
        QString title;
        bool enabled = true;
        friend bool operator==(const ColumnChoice&, const ColumnChoice&) = default;
    };
    void setColumns(const QList<ColumnChoice>& columns);
    void setMoving(bool moving);
    const PlazaRIR360Row& row() const { return m_row; }
    bool moving() const { return m_moving; }
    bool hovering() const { return m_hovering; }

    // The card's height for a row: the same for every card of the same shape, so a column can
    // place cards before it builds them.
    static int heightFor(const PlazaRIR360Row& row, PlazaCRMBoards::Board board);
    static constexpr int width = 200;  // nominal; columns set the real width

    // The controls, for tests and keyboard users.
    QToolButton* callButton() const { return m_call; }
    QToolButton* textButton() const { return m_text; }
    QToolButton* emailButton() const { return m_email; }
    QToolButton* moveButton() const { return m_move; }
    QMenu* moveMenu() const { return m_menu; }
    // The card's own menu: open, call, text, e-mail and "Move to".
    QMenu* cardMenu() const { return m_cardMenu; }
    QString detailText() const;

signals:
    void openRequested();
    void moveRequested(const QString& label);
    // A column of the card's board chosen in the "Move to" menu (the column's name).
    void columnRequested(const QString& column);
    // A link to open with the desktop's default handler (tel, sms, webmail).
    void linkRequested(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    void rebuildMenus();
    void applyColors();

    PlazaRIR360Row m_row;
    PlazaCRMBoards::Board m_board;
    bool m_moving = false;
    bool m_hovering = false;
    QPoint m_pressAt;
    bool m_pressed = false;

    NativeContactAvatar* m_avatar = nullptr;
    PlazaLabel* m_name = nullptr;
    PlazaLabel* m_contact = nullptr;
    PlazaSymbolView* m_flame = nullptr;
    PlazaLabel* m_detail = nullptr;
    QToolButton* m_call = nullptr;
    QToolButton* m_text = nullptr;
    QToolButton* m_email = nullptr;
    QToolButton* m_move = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_cardMenu = nullptr;
    QList<ColumnChoice> m_columns;
    PlazaSpinner* m_spinner = nullptr;
};
