/*
 * Builds the client's small dialogs and keeps larger sheets inside their window. Confirmations,
 * the About window and the browser sign-in prompt are all a PlazaDialog filled through
 * addButton(), whose actions close the dialog themselves. Whether a button may be the default is
 * settled as the dialog shows and again when Return is pressed, because its state can change in
 * between. A confirmation's outcome travels through a shared flag to handlers that run after
 * closing. Sheets are followed by a separate event filter that belongs to the sheet.
 */
#include "design/dialogs.h"

#include "design/buttons.h"
#include "design/icons.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

PlazaDialog::PlazaDialog(const QString& title, const QString& message, const QIcon& icon, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setWindowIcon(PlazaIcons::applicationIcon());
    setMinimumWidth(360);
    setMaximumWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    if (!icon.isNull()) {
        auto* picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(48, 48));
        picture->setFixedSize(48, 48);
        plaza::ui::setAccessibleHidden(picture);
        row->addWidget(picture, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, this);
    m_title->setHeading(true);
    m_message = new PlazaLabel(message, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
    m_message->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    row->addLayout(texts, 1);
    column->addLayout(row);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    // The stretch comes first in the row and pushes the buttons added after it to the trailing
    // end.
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// Pressing the button runs the action and nothing else: an action that should end the dialog has
// to call accept() or reject().
PlazaButton* PlazaDialog::addButton(const QString& title, bool primary, std::function<void()> action) {
    using Style = PlazaButtonStyle;
    auto* button = new PlazaButton(title, Style{primary ? Style::Variant::primary : Style::Variant::outline, Style::Size::standard}, this);
    // Qt turns an auto-default button into the default when it gets the focus; with this off, the
    // default stays where it was set.
    button->setAutoDefault(false);
    if (primary) button->setDefault(true);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    m_buttons->addWidget(button);
    return button;
}

// Index 0 lies before the stretch, so the widget stays at the leading end; a second one would land
// in front of the first.
void PlazaDialog::addLeadingWidget(QWidget* widget) { m_buttons->insertWidget(0, widget, 0, Qt::AlignVCenter); }

void PlazaDialog::showEvent(QShowEvent* event) {
    // The one rule of every dialog: a destructive or irreversible action is pressed, never
    // defaulted into, whatever a screen did to the button after adding it.
    const QList<PlazaButton*> buttons = findChildren<PlazaButton*>();
    PlazaButton* safe = nullptr;
    for (PlazaButton* b : buttons) {
        if (b->neverDefault()) {
            b->setDefault(false);
            b->setAutoDefault(false);
        } else if (!safe && b->isEnabled() && b->isVisibleTo(this)) {
            safe = b;
        }
    }
    QDialog::showEvent(event);
    QWidget* focused = focusWidget();
    auto* focusedButton = qobject_cast<PlazaButton*>(focused);
    // Focus moves only from nowhere or from a button that must not be defaulted into; a field that
    // already has it keeps it.
    if ((!focused || (focusedButton && focusedButton->neverDefault())) && safe) safe->setFocus(Qt::OtherFocusReason);
}

void PlazaDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that one is masked out; with Ctrl, Shift
    // or Alt held the key goes straight to QDialog.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        for (PlazaButton* b : findChildren<PlazaButton*>()) {
            if (!b->isDefault() || !b->neverDefault()) continue;
            // The key press is used up here. Passed on, QDialog would click the default button.
            b->setDefault(false);
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

PlazaDialog* PlazaDialog::confirm(QWidget* owner, const PlazaConfirmation& c, std::function<void()> onConfirm,
                                  std::function<void()> onCancel) {
    auto* dialog = new PlazaDialog(c.title, c.message, QIcon(), owner);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared rather than a local or a member, because the queued handler reads it after this
    // function has returned and possibly after the dialog has deleted itself.
    auto confirmed = std::make_shared<bool>(false);
    PlazaButton* cancel = dialog->addButton(c.cancel, false, [dialog] { dialog->reject(); });
    PlazaButton* go = dialog->addButton(c.action, true, [dialog, confirmed] {
        *confirmed = true;
        dialog->accept();
    });
    dialog->m_action = go;
    using Kind = PlazaConfirmation::Kind;
    if (c.kind == Kind::destructive) go->setButtonStyle({PlazaButtonStyle::Variant::destructive, go->buttonStyle().size});
    // Destructive confirmations come through here too. The action was added as primary and so
    // became the default; showEvent() takes that away from a button that reports neverDefault().
    if (c.kind != Kind::ordinary) {
        go->setIrreversible(true);
        cancel->setFocus(Qt::OtherFocusReason);
    } else {
        go->setFocus(Qt::OtherFocusReason);
    }
    // The handlers run once the dialog has closed (from the event loop, so a handler may sign
    // out or navigate away), and only while the owner lives.
    QPointer<QObject> context = owner ? static_cast<QObject*>(owner) : static_cast<QObject*>(qApp);
    // Closed, the dialog hands the keyboard back to its owner's window (without a window
    // manager to do it, no window would be active and keys would go nowhere).
    QPointer<QWidget> ownerWidget(owner);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, ownerWidget](int) {
        QWidget* active = QApplication::activeWindow();
        // If another window of the program has become active meanwhile, it keeps the keyboard.
        if (ownerWidget && ownerWidget->isVisible() && (!active || active == dialog)) ownerWidget->window()->activateWindow();
    });
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [context, confirmed, onConfirm = std::move(onConfirm), onCancel = std::move(onCancel)](int) {
                         if (!context) return;
                         // The context is also the receiver of the queued call: if it is destroyed
                         // before the event loop gets there, Qt drops the call and no handler
                         // runs.
                         QMetaObject::invokeMethod(
                             context.data(),
                             [confirmed, onConfirm, onCancel] {
                                 if (*confirmed) {
                                     if (onConfirm) onConfirm();
                                 } else if (onCancel) {
                                     onCancel();
                                 }
                             },
                             Qt::QueuedConnection);
                     });
    dialog->open();
    return dialog;
}

void PlazaDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::popover.current());
}

// Returned unopened: the caller shows it. The heading keeps the program's name while the window
// title is replaced.
PlazaDialog* PlazaDialog::about(QWidget* parent) {
    auto* dialog = new PlazaDialog(
        QStringLiteral("Quill Plaza"),
        QStringLiteral("Version %1\nThe desktop client of the Plaza business workspace.").arg(QCoreApplication::applicationVersion()),
        PlazaIcons::applicationIcon(), parent);
    dialog->setWindowTitle(QStringLiteral("About Quill Plaza"));
    dialog->addButton(QStringLiteral("OK"), true, [dialog] { dialog->accept(); });
    return dialog;
}

void PlazaWaitingPrompt::show(const QString& text, std::function<void()> cancel) {
    // A prompt still open is replaced, and its cancel handler does not run.
    close();
    auto* dialog = new PlazaDialog(QStringLiteral("Continue in your browser"), text, PlazaIcons::applicationIcon(), m_window);
    dialog->setWindowTitle(QStringLiteral("Quill Plaza"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    auto* spinner = new PlazaSpinner(16, dialog);
    spinner->setAccessibleName(QStringLiteral("Waiting for the browser"));
    dialog->addLeadingWidget(spinner);
    dialog->addButton(QStringLiteral("Cancel"), false, [dialog] { dialog->reject(); });
    // Cancel, Escape and the window's close button all end in rejected(), so each of them cancels
    // the sign-in.
    QObject::connect(dialog, &QDialog::rejected, dialog, [cancel] {
        if (cancel) cancel();
    });
    m_dialog = dialog;
    m_text = text;
    dialog->open();
}

void PlazaWaitingPrompt::showBrowserText(const QString& text) {
    if (!m_dialog) return;
    // Built from the stored text each time, so newer browser words replace the earlier ones
    // instead of piling up.
    m_dialog->messageLabel()->setText(m_text + QStringLiteral("\n\nFrom the browser: ") + text);
}

void PlazaWaitingPrompt::close() {
    if (!m_dialog) return;
    QPointer<PlazaDialog> dialog = m_dialog;
    m_dialog = nullptr;
    // Closing a QDialog rejects it, which would run the cancel handler. Dropping the dialog's
    // connections first keeps a close by the program apart from a cancel by the user.
    dialog->disconnect();
    dialog->close();
}

NativeAuth::PromptFactory PlazaWaitingPrompt::factory() {
    return [](QWidget* window) -> std::unique_ptr<NativeAuthPrompt> { return std::make_unique<PlazaWaitingPrompt>(window); };
}

namespace {

// Listens to both the sheet and the window under it. As a child of the sheet it is deleted with
// it, and the filter lets each event continue to its receiver.
class SheetFit : public QObject {
public:
    SheetFit(QDialog* sheet, int margin) : QObject(sheet), m_sheet(sheet), m_margin(margin) {
        sheet->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_sheet && event->type() == QEvent::Show) {
            // Looked up at every show, since the sheet may have a new parent by then; fit() does
            // nothing without a window, so this has to come first.
            follow();
            fit();
        } else if (watched == m_window && event->type() == QEvent::Resize && m_sheet->isVisible()) {
            fit();
        } else if (watched == m_sheet && event->type() == QEvent::Resize && m_sheet->isVisible()) {
            place();  // a sheet that grows or shrinks with what it holds stays centred in the room
        }
        return false;
    }

private:
    // The window the sheet stands over (its parent's), watched for its size.
    void follow() {
        QWidget* window = m_sheet->parentWidget() ? m_sheet->parentWidget()->window() : nullptr;
        if (window == m_window) return;
        if (m_window) m_window->removeEventFilter(this);
        m_window = window;
        if (m_window) m_window->installEventFilter(this);
    }

    // The window's own area below its menu bar, which the sheet leaves in sight.
    QRect over() const {
        QRect over = m_window->geometry();
        // setTop() keeps the bottom edge, so the area gets shorter: a 600 high window with a 24
        // high menu bar leaves 576.
        if (auto* bar = m_window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); bar && bar->isVisible())
            over.setTop(over.top() + bar->height());
        return over;
    }

    void place() {
        if (!m_window) return;
        const QRect over = this->over();
        const QSize size = m_sheet->size();
        // In a 1000 x 576 area starting at (0, 24), a 700 x 400 sheet goes to (150, 112).
        m_sheet->move(over.x() + (over.width() - size.width()) / 2, over.y() + (over.height() - size.height()) / 2);
    }

    void fit() {
        if (!m_window) return;
        const QRect over = this->over();
        // The sheet's own minimum wins over the window: with a 12 margin a 1000 x 576 area gives
        // 976 x 552, but a sheet with a larger minimum may still stand out.
        const QSize room(std::max(m_sheet->minimumWidth(), over.width() - 2 * m_margin),
                         std::max(m_sheet->minimumHeight(), over.height() - 2 * m_margin));
        m_sheet->setMaximumSize(room);
        // As large as it asks to be (the toolkit's first size of a window is at most two thirds
        // of the screen), within the room.
        const QSize wanted = m_sheet->size().expandedTo(m_sheet->sizeHint()).boundedTo(room);
        if (wanted != m_sheet->size()) m_sheet->resize(wanted);
        // Needed even without a resize, as the window may have changed around a sheet that still
        // fits. The sheet's own resize event only places it, so fitting does not call itself.
        place();
    }

    QDialog* m_sheet;
    QPointer<QWidget> m_window;
    int m_margin;
};

}  // namespace

void plaza::ui::fitSheetToWindow(QDialog* sheet, int margin) {
    // The sheet owns the helper, so nothing has to be kept. Fitting starts with the next show
    // event, so call this before the sheet is shown.
    if (sheet) new SheetFit(sheet, margin);
}
