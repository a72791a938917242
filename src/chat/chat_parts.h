// The chat page's parts: the conversation list (one painted QListView: agent row, quick
// meeting, section headers with their add actions, rooms, message hits), the room header and
// the composer. Each reads PlazaChatModel and calls its operations.
#pragma once

#include "records/chat.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QWidget>

class PlazaChatModel;
class PlazaHuddleEngine;
class QLabel;
class QToolButton;
class QHBoxLayout;
class QMenu;

// ---- conversation list

class ChatRoomListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { agent, meeting, channelsHeader, directHeader, messagesHeader, room, hit, searching };
    struct Row {
        Kind kind;
        PlazaRoom room;
        PlazaMessageSearchHit hit;
        bool selected = false;
        bool live = false;
    };
    enum Role { KindRole = Qt::UserRole + 1 };

    explicit ChatRoomListModel(PlazaChatModel& model, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    const Row& row(int i) const { return m_rows.at(i); }
    // Rebuilds the rows from the page state (keeps the view's rows when nothing moved).
    void sync();
    int rowOfRoom(const QString& id) const;

private:
    PlazaChatModel& m_model;
    QList<Row> m_rows;
};

class ChatRoomList : public QListView {
    Q_OBJECT
public:
    explicit ChatRoomList(PlazaChatModel& model, QWidget* parent = nullptr);
    ChatRoomListModel* rows() const { return m_rows; }
    // Runs the row's action (a click, Return or Space).
    void activate(int row);
    // The row the keyboard is on when the list next has the focus (at once while it has it).
    void setKeyboardRow(int row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The selection is the open room's row alone: clicks and keys only move the current row.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;

private:
    // Selects the open room's row (or nothing), for screen readers.
    void syncSelection();

    PlazaChatModel& m_model;
    ChatRoomListModel* m_rows;
    int m_hover = -1;
    // The current row while the list has no focus (a screen reader would take it for the focus).
    int m_parkedRow = -1;
    friend class ChatRoomDelegate;
};

// ---- header

class ChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChatHeader(PlazaChatModel& model, QWidget* parent = nullptr);
    void sync();
    QToolButton* huddleButton() const { return m_huddle; }
    QToolButton* cameraButton() const { return m_camera; }
    QToolButton* settingsButton() const { return m_settings; }

private:
    PlazaChatModel& m_model;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_subtitle;
    QToolButton* m_huddle;
    QToolButton* m_camera;
    QToolButton* m_settings;
};

// ---- composer

// The message field: Return sends, Shift+Return starts a new line; grows from 1 to 8 lines.
class ChatMessageField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ChatMessageField(int maxLines, QWidget* parent = nullptr);
    // Qt repaints a placeholder only when it shows or hides, not when its text changes.
    void setPlaceholder(const QString& text) {
        if (text == placeholderText()) return;
        setPlaceholderText(text);
        viewport()->update();
    }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setReturnSends(bool on) { m_returnSends = on; }
    // The fewest lines the field shows, however short its text (1 unless set).
    void setMinimumLines(int lines) {
        m_minLines = std::max(1, lines);
        updateGeometry();
    }
    void fit();

signals:
    void submitted();
    // An image was pasted while the field has focus (bytes as PNG).
    void imagePasted(const QByteArray& png);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int chrome() const;
    int m_maxLines;
    int m_minLines = 1;
    bool m_returnSends = true;
};

class ChatComposer : public QWidget {
    Q_OBJECT
public:
    ChatComposer(PlazaChatModel& model, std::function<void()> pickFiles, QWidget* parent = nullptr);
    void sync();
    ChatMessageField* field() const { return m_field; }
    QToolButton* sendButton() const { return m_send; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaChatModel& m_model;
    ChatMessageField* m_field;
    QWidget* m_chips;
    QHBoxLayout* m_chipRow;
    QToolButton* m_send;
    QToolButton* m_video;
    QMenu* m_mentionMenu;
    QString m_chipKey;
};

// A popup row of emoji (the action bar's "Add a reaction", the composer's "Add an emoji"): a
// named popup for screen readers while it is open, each choice a button named for its emoji
// ("Thumbs up"). Arrows and Tab move, Return or Space picks, Escape closes. Deletes itself when
// closed.
class ChatEmojiPicker : public QWidget {
    Q_OBJECT
public:
    ChatEmojiPicker(const QString& name, const QStringList& emoji, QWidget* parent);
    // Shows the row with its bottom left corner at `globalAt` (kept on the screen), the first
    // choice focused.
    void popup(const QPoint& globalAt);
    QList<QToolButton*> choices() const { return m_choices; }

signals:
    void picked(const QString& emoji);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<QToolButton*> m_choices;
};

// A flat icon button drawn from the tokens (header, composer, sheets), named for screen
// readers by its help text.
QToolButton* chatIconButton(const QString& symbol, const QString& help, int w, int h, QWidget* parent);
void setChatIcon(QToolButton* button, const QString& symbol, const QColor& color, int size = 15);
