// The composer card at the foot of the agent panel and page: a growing text field, the run
// mode menu and the send button. The host owns the text, the placeholder and the send; the
// composer only stores the run mode (preference "quill.mode").
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

class PlazaQuillConversation;

// Tells every composer that the stored run mode changed, so the panel and the page show the
// same choice.
class PlazaQuillModeSignal : public QObject {
    Q_OBJECT
public:
    static PlazaQuillModeSignal& instance();

signals:
    void changed();
};
class QToolButton;
class QAbstractButton;

// Whether the user is typing where no text goes: their last key was a character (no Ctrl, Alt
// or Meta) on a control that takes no text, a button or a row, or a space that went on with such
// typing. A composer that comes on screen then leaves the keyboard where it is, so the rest of a
// sentence does not go into it and the Return at its end does not send it. Watches the
// application's keys once installed (the agent's screens install it when they register).
class PlazaTypingWatch : public QObject {
public:
    static void install();
    static bool typingAway();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PlazaTypingWatch() = default;
    bool m_typingAway = false;
};

// The text field: Return sends, Shift+Return breaks the line; 1 to 8 lines, then it scrolls.
class NativeQuillField : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NativeQuillField(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    int lineHeight() const;

signals:
    void submitted();
    // The width changed: wrapped lines may have come or gone.
    void widthChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class NativeQuillComposer : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* modeKey = "quill.mode";

    explicit NativeQuillComposer(PlazaQuillConversation& model, QWidget* parent = nullptr);

    // The host's text; the field follows it without moving the cursor when it is the same.
    void setDraft(const QString& text);
    QString draft() const;
    void setPlaceholder(const QString& text);
    void focusField();
    // What the host does to put the keyboard here (it came on screen, New chat, a prompt or a
    // draft taken in): the field takes it, unless the user is typing elsewhere and the key
    // that led here was part of it (PlazaTypingWatch).
    void offerFocus();

    NativeQuillField* field() const { return m_field; }
    QToolButton* modeButton() const { return m_mode; }
    QAbstractButton* sendButton() const { return m_send; }
    // The stored run mode's label: "Process" only for exactly "Process".
    static QString modeLabel();
    // Writes one of the two raw values.
    static void storeMode(const QString& raw);

signals:
    void draftEdited(const QString& text);
    void sendRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshState();
    void growField();

    PlazaQuillConversation& m_model;
    NativeQuillField* m_field;
    QToolButton* m_mode;
    QAbstractButton* m_send;
};
