// The product boards screen: the Maintenance board (task cards in status columns, moved by drag
// and drop or by a card's "Move to" menu) or the All clients list, and the customer profile
// sheet opened from a card or a client.
#pragma once

#include "profile/product_boards_model.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class PlazaClipboard;
class PlazaFileDialogs;
class QVBoxLayout;

// A status column that takes a dropped task id (the first plain-text item).
class NativeProductBoardColumn : public QWidget {
    Q_OBJECT
public:
    NativeProductBoardColumn(PlazaProductBoardsModel& model, PlazaProductBoards::Column column, QWidget* parent = nullptr);
    const QString& status() const { return m_column.status; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaProductBoardsModel& m_model;
    PlazaProductBoards::Column m_column;
    bool m_targeted = false;
};

class NativeProductBoardsView : public QWidget {
    Q_OBJECT
public:
    NativeProductBoardsView(PlazaAPI& api, std::function<void()> openChat, std::function<void()> signedOut,
                            PlazaFileDialogs* files = nullptr, PlazaClipboard* clipboard = nullptr, QWidget* parent = nullptr);
    PlazaProductBoardsModel& model() { return *m_model; }
    NativeProductBoardColumn* column(const QString& status) const;
    // The open profile sheet, if any.
    QDialog* profileSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void presentProfile();
    QWidget* board();
    QWidget* clients();
    QWidget* taskCard(const PlazaSupportTask& task, QWidget* parent);
    QWidget* clientCard(const PlazaProductBoards::ClientRow& row, QWidget* parent);

    PlazaAPI& m_api;
    PlazaProductBoardsModel* m_model;
    std::function<void()> m_openChat;
    std::function<void()> m_signedOut;
    PlazaFileDialogs* m_files;
    PlazaClipboard* m_clipboard;
    QVBoxLayout* m_column;
    bool m_started = false;
    QPointer<QDialog> m_sheet;
    QPointer<QWidget> m_firstControl;
    QString m_sheetID;
};
