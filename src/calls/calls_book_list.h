// Internal to the calls page's view: the call book's rows. One painted list over a model (a
// section header per group, then its entries), so thousands of CRM rows cost what the visible
// ones draw, and the keyboard walks the rows with the arrows (one Tab stop) instead of Tab
// visiting every row's buttons.
#pragma once

#include "calls/call_book.h"

#include <QAbstractListModel>
#include <QListView>
#include <optional>

class PlazaCallBookModel;
class QMenu;

namespace PlazaCallsUI {

struct BookItem {
    bool header = false;
    QString group;
    int count = 0;
    PlazaCallBookEntry entry;
    bool dialable = false;
};

enum class BookAction { video, call, addNumber };

class BookListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void setItems(QList<BookItem> items, PlazaCallMode mode, std::optional<QString> joining);
    const BookItem& item(int row) const { return m_items[row]; }
    int rowOf(const QString& id) const;
    PlazaCallMode mode() const { return m_mode; }
    const std::optional<QString>& joining() const { return m_joining; }

    static QString detailText(const BookItem& item);
    // The row's buttons, left to right.
    QList<BookAction> actions(const BookItem& item) const;
    bool enabled(const BookItem& item, BookAction action) const;
    static QString help(const BookItem& item, BookAction action);

private:
    QList<BookItem> m_items;
    PlazaCallMode m_mode = PlazaCallMode::work;
    std::optional<QString> m_joining;
};

class BookDelegate;

class BookListView : public QListView {
public:
    BookListView(PlazaCallBookModel* book, QWidget* parent);
    BookListModel* bookModel() const { return m_model; }

    void showItems(QList<BookItem> items, PlazaCallMode mode, std::optional<QString> joining);
    QString currentEntryID() const;
    QRect buttonRect(const QString& id, BookAction action) const;
    void perform(int row, BookAction action);
    // The menu of a row's actions (the menu key, Shift+F10 or a right click).
    QMenu* openMenu(int row, const QPoint& at);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    PlazaCallBookModel* m_book;
    BookListModel* m_model;
    BookDelegate* m_delegate;
    int m_wantedScroll = -1;
};

}  // namespace PlazaCallsUI
