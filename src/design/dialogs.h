// Small dialogs drawn from the design components: a title, a message, an optional picture
// and the design system's buttons on the popover surface. PlazaDialog::about is the About
// window; PlazaWaitingPrompt is the waiting dialog of a browser sign-in.
#pragma once

#include "api/native_auth.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <functional>

class PlazaButton;
class QHBoxLayout;
class PlazaLabel;

// A confirmation of one action: what will change, the action's title and how final it is.
struct PlazaConfirmation {
    enum class Kind {
        ordinary,      // Return presses the action
        destructive,   // drawn destructive; Return never presses it, Cancel has the focus
        irreversible,  // money moved, access removed: drawn primary, but never defaulted into
    };
    QString title;
    QString message;
    QString action;
    Kind kind = Kind::ordinary;
    QString cancel = QStringLiteral("Cancel");
};

class PlazaDialog : public QDialog {
    Q_OBJECT
public:
    // `icon` is drawn at 48 points beside the text; none leaves the space out.
    PlazaDialog(const QString& title, const QString& message, const QIcon& icon = {}, QWidget* parent = nullptr);

    // Adds a button at the trailing end; the last primary one is the default, unless it is
    // destructive or irreversible (PlazaButton::neverDefault): such a button is never the
    // default and never has the focus when the dialog opens, whenever it became so.
    PlazaButton* addButton(const QString& title, bool primary, std::function<void()> action);
    // A widget at the leading end of the button row (a spinner).
    void addLeadingWidget(QWidget* widget);
    PlazaLabel* titleLabel() const { return m_title; }
    PlazaLabel* messageLabel() const { return m_message; }

    // The About window: the application icon, name, version and one line on what it is.
    static PlazaDialog* about(QWidget* parent);

    // Opens `confirmation` window-modal over `owner`'s window, without a nested event loop. The
    // dialog is a child of `owner`: when the owner goes away (sign-out, navigation) the dialog
    // goes with it and neither handler runs. `onConfirm` runs when the action is pressed,
    // `onCancel` when the dialog closes any other way. The dialog deletes itself when closed.
    static PlazaDialog* confirm(QWidget* owner, const PlazaConfirmation& confirmation, std::function<void()> onConfirm,
                                std::function<void()> onCancel = {});
    // The confirmation's action button (confirm() dialogs only).
    PlazaButton* actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Return or Enter from anywhere in the dialog (a field, a list) presses the default button
    // only when it is one that may be defaulted into: a destructive or irreversible action is
    // pressed from its own focus or with the pointer, also when a screen made it the default
    // after the dialog opened.
    void keyPressEvent(QKeyEvent* event) override;

private:
    PlazaLabel* m_title;
    PlazaLabel* m_message;
    QHBoxLayout* m_buttons;
    PlazaButton* m_action = nullptr;
};

// The waiting dialog of a sign-in in the browser: what to do, a spinner and Cancel.
class PlazaWaitingPrompt : public NativeAuthPrompt {
public:
    explicit PlazaWaitingPrompt(QWidget* window) : m_window(window) {}
    ~PlazaWaitingPrompt() override { close(); }
    void show(const QString& text, std::function<void()> cancel) override;
    // Under the prompt's text, as plain text: "From the browser: " and the browser's words.
    void showBrowserText(const QString& text) override;
    void close() override;
    PlazaDialog* dialog() const { return m_dialog; }
    // The factory NativeAuth takes.
    static NativeAuth::PromptFactory factory();

private:
    QPointer<QWidget> m_window;
    QPointer<PlazaDialog> m_dialog;
    QString m_text;
};

namespace plaza::ui {
// A sheet over a window never stands taller or wider than the window (the smallest is
// 1000 x 600): its largest size follows the window's, less `margin` on each side, whenever it
// shows and whenever the window's size changes, and it stands over the window's middle. What
// it holds must be able to shrink (a scroll area for its body).
void fitSheetToWindow(QDialog* sheet, int margin = 12);
}  // namespace plaza::ui
