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

class PlazaDialog : public QDialog {
    Q_OBJECT
public:
    // `icon` is drawn at 48 points beside the text; none leaves the space out.
    PlazaDialog(const QString& title, const QString& message, const QIcon& icon = {}, QWidget* parent = nullptr);

    // Adds a button at the trailing end; the last primary one is the default.
    PlazaButton* addButton(const QString& title, bool primary, std::function<void()> action);
    // A widget at the leading end of the button row (a spinner).
    void addLeadingWidget(QWidget* widget);
    PlazaLabel* titleLabel() const { return m_title; }
    PlazaLabel* messageLabel() const { return m_message; }

    // The About window: the application icon, name, version and one line on what it is.
    static PlazaDialog* about(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaLabel* m_title;
    PlazaLabel* m_message;
    QHBoxLayout* m_buttons;
};

// The waiting dialog of a sign-in in the browser: what to do, a spinner and Cancel.
class PlazaWaitingPrompt : public NativeAuthPrompt {
public:
    explicit PlazaWaitingPrompt(QWidget* window) : m_window(window) {}
    ~PlazaWaitingPrompt() override { close(); }
    void show(const QString& text, std::function<void()> cancel) override;
    void close() override;
    PlazaDialog* dialog() const { return m_dialog; }
    // The factory NativeAuth takes.
    static NativeAuth::PromptFactory factory();

private:
    QPointer<QWidget> m_window;
    QPointer<PlazaDialog> m_dialog;
};
