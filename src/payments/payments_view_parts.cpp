/*
 * Supplies the building blocks of the payment desk's sheets and tabs: controls tied to desk
 * fields, sections that rebuild themselves, and sheets that follow the desk. A user's edit goes
 * into the desk through `desk.set`, and the way back runs through lists of updaters, closures that
 * copy desk state into controls. When the desk signals a change, an open sheet first checks that
 * it is still wanted, then syncs its sections; a section rebuilds its controls when its signature
 * string differs and runs its updaters in any case. The closures hold the desk by reference and
 * the controls by bare pointer, so the desk must outlive them and a list must be emptied before
 * its controls are deleted.
 */
#include "payments/payments_view_parts.h"

#include "design/badges.h"
#include "design/cards.h"
#include "design/plain_text.h"
#include "money/money_text.h"
#include "payments/payments_view.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <algorithm>

namespace PlazaPaymentsUI {

PlazaButton* button(const QString& title, PlazaButtonStyle::Variant variant, const QString& symbol) {
    auto* b = symbol.isEmpty() ? new PlazaButton(title, {variant, PlazaButtonStyle::Size::small})
                               : new PlazaButton(title, symbol, {variant, PlazaButtonStyle::Size::small});
    // A push button in a QDialog is auto-default unless told otherwise, and Return could then
    // press it. DeskSheet::keyPressEvent chooses the button for Return itself.
    b->setAutoDefault(false);
    return b;
}

// A wrapped label needs more height as it gets narrower, so each resize pins the minimum height to
// what the new width takes. The comparison matters: a new minimum height starts another layout
// pass, which may resize the label again.
void WrappedLabel::resizeEvent(QResizeEvent* event) {
    PlazaLabel::resizeEvent(event);
    const int h = heightForWidth(width());
    if (h > 0 && minimumHeight() != h) setMinimumHeight(h);
}

PlazaLabel* text(const QString& t, const QFont& font, const PlazaColor& color, bool wrap) {
    auto* l = wrap ? new WrappedLabel(t, font, color) : new PlazaLabel(t, font, color);
    l->setWordWrap(wrap);
    return l;
}
QFont caption() { return PlazaTokens::Typeface::small(); }
QFont callout() { return PlazaTokens::Typeface::system(13); }

// Ties a line edit to a desk field both ways. `textEdited` fires for typing but not for `setText`,
// so the updater never writes back into the desk. The updater compares first because `setText`
// moves the caret to the end, which would disturb someone typing in the middle.
void bind(QLineEdit* edit, Desk& desk, QString Desk::*field, QList<std::function<void()>>& updaters) {
    edit->setText(desk.*field);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [&desk, field](const QString& t) { desk.set(field, t); });
    updaters.push_back([edit, &desk, field] {
        if (edit->text() != desk.*field) edit->setText(desk.*field);
    });
}

// This control has no signal for user edits alone: `textChanged` also fires when the updater sets
// the text. The field is therefore filled before connecting, and the updater's comparison keeps
// the two sides from setting each other over and over.
void bind(QPlainTextEdit* edit, Desk& desk, QString Desk::*field, QList<std::function<void()>>& updaters) {
    edit->setPlainText(desk.*field);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                     [edit, &desk, field] { desk.set(field, edit->toPlainText()); });
    updaters.push_back([edit, &desk, field] {
        if (edit->toPlainText() != desk.*field) edit->setPlainText(desk.*field);
    });
}

QPlainTextEdit* growingField(const QString& placeholder) {
    auto* edit = new QPlainTextEdit;
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    // The height is fixed at three lines plus 16 pixels, and longer text scrolls: a line spacing
    // of 17 gives 17 * 3 + 16 = 67.
    edit->setFixedHeight(line * 3 + 16);
    plaza::ui::onThemeChange(edit, [edit] { edit->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    return edit;
}

// `toggled` fires for `setChecked` too, so the box takes its first state before the connection is
// made. When the updater flips it later, the value written back is the one the desk already holds.
QCheckBox* toggle(const QString& title, Desk& desk, bool Desk::*field, QList<std::function<void()>>& updaters) {
    auto* box = new QCheckBox(plaza::ui::literalText(title));
    box->setAccessibleName(title);
    box->setChecked(desk.*field);
    QObject::connect(box, &QCheckBox::toggled, box, [&desk, field](bool on) { desk.set(field, on); });
    updaters.push_back([box, &desk, field] {
        if (box->isChecked() != desk.*field) box->setChecked(desk.*field);
    });
    return box;
}

QComboBox* picker(const QString& name) {
    auto* combo = new QComboBox;
    combo->setAccessibleName(name);
    plaza::ui::onThemeChange(combo, [combo] { combo->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    return combo;
}

QString menuText(const QString& t) { return plaza::ui::literalText(t); }

// A warning line that is hidden while `problem` returns an empty string. The text is set only when
// it differs, and the accessible name follows it so that a screen reader gets the current wording.
PlazaLabel* problemLine(std::function<QString()> problem, QList<std::function<void()>>& updaters) {
    auto* line = text(QString(), caption(), PlazaTokens::warning, true);
    plaza::ui::setAccessibleRole(line, QAccessible::AlertMessage);
    line->hide();
    updaters.push_back([line, problem = std::move(problem)] {
        const QString why = problem();
        if (line->text() != why) {
            line->setText(why);
            line->setAccessibleName(why);
        }
        line->setVisible(!why.isEmpty());
    });
    return line;
}

// Works like problemLine, but in muted colour and without the alert role: it explains a state
// rather than raising a problem.
PlazaLabel* reasonLine(std::function<QString()> why, QList<std::function<void()>>& updaters) {
    auto* line = text(QString(), caption(), PlazaTokens::mutedForeground, true);
    line->setObjectName(QStringLiteral("greyedReason"));
    line->hide();
    updaters.push_back([line, why = std::move(why)] {
        const QString text = why();
        if (line->text() != text) {
            line->setText(text);
            line->setAccessibleName(text);
        }
        line->setVisible(!text.isEmpty());
    });
    return line;
}

// Keeps a popup within the window, in global coordinates. With a window from x = 100, 800 wide, a
// popup 200 wide asked for at 850 moves to 900 - 200 = 700. If it would pass the bottom edge it
// goes above the point instead, though not above the window's top. The inner `max` keeps the upper
// bound of `clamp` from falling below the lower one when the popup is wider than the window. The
// `+ 1` is there because QRect's right and bottom are the last pixel inside.
QPoint placeInside(const QWidget* window, QSize size, QPoint at) {
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    QPoint place = at;
    place.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    if (at.y() + size.height() > room.bottom() + 1) place.setY(std::max(room.top(), at.y() - size.height()));
    return place;
}

// Walks up the parents to the payments view and tells assistive technology that its children
// changed. Without such an ancestor nothing is sent.
void reorderDeskOf(QWidget* from) {
    for (QWidget* w = from; w; w = w->parentWidget())
        if (qobject_cast<NativePaymentsView*>(w)) {
            QAccessibleEvent changed(w, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&changed);
            return;
        }
}

void attachMenu(PlazaButton* button, QMenu* menu) {
    menu->setAccessibleName(button->accessibleName().isEmpty() ? button->text() : button->accessibleName());
    // `popup` returns at once, unlike `exec`, so the first entry is made active and the reorder
    // sent while the menu is open. The menu is the connection's context, so deleting it also ends
    // the connection.
    QObject::connect(button, &QPushButton::clicked, menu, [button, menu] {
        menu->popup(placeInside(button->window(), menu->sizeHint(), button->mapToGlobal(QPoint(0, button->height()))));
        if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().first());
        reorderDeskOf(button);
    });
    // `aboutToHide` comes before the menu is gone; the queued call runs once control is back in
    // the event loop, when the menu has closed.
    QObject::connect(menu, &QMenu::aboutToHide, button, [button] { reorderDeskOf(button); }, Qt::QueuedConnection);
}

// Announces each descendant as created, then one reorder for the root. It returns early when no
// accessibility client is active, as the walk would serve nobody.
void announceChildren(QWidget* root) {
    if (!QAccessible::isActive()) return;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        QAccessibleEvent created(w, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
    QAccessibleEvent reorder(root, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

// Qt also reports a new child as hidden before its first showing. The attribute tells an explicit
// `hide()` from that state, so freshly built controls still count as visible.
bool hiddenOnPurpose(const QWidget* w) { return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide); }

namespace {

void collectFocusOrder(QLayout* layout, QList<QWidget*>& out);
// Collects tab stops in layout order, depth first. A widget hidden on purpose is left out with
// everything inside it, and children that are in no layout are not reached.
void collectFocusOrder(QWidget* w, QList<QWidget*>& out) {
    if (!w || hiddenOnPurpose(w)) return;
    if (w->focusPolicy() & Qt::TabFocus) out << w;
    if (w->layout()) collectFocusOrder(w->layout(), out);
}
void collectFocusOrder(QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) collectFocusOrder(w, out);
        else if (QLayout* l = item->layout()) collectFocusOrder(l, out);
    }
}

}  // namespace

// Qt's tab order follows creation, so controls rebuilt in an upper section would come after those
// below. Linking neighbours in sequence repairs this: A, B, C become (A, B), then (B, C), each
// pair starting where the last one ended.
void orderFocusChain(QWidget* root) {
    QList<QWidget*> order;
    if (root->layout()) collectFocusOrder(root->layout(), order);
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// A card that takes the keyboard although it has nothing to press, so its summary can be reached
// and read as a group. It paints itself, hence the repaint on a theme change.
ReviewCard::ReviewCard(int padding) {
    setFocusPolicy(Qt::StrongFocus);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(padding, padding, padding, padding);
    v->setSpacing(8);
    plaza::ui::setAccessibleRole(this, QAccessible::Grouping);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// The cast relies on the QVBoxLayout installed by the constructor; the card must not be given
// another layout.
QVBoxLayout* ReviewCard::column() const { return static_cast<QVBoxLayout*>(layout()); }

void ReviewCard::addRow(const QString& label, const QString& value) {
    auto* row = new PlazaDetailRow(label, value);
    plaza::ui::setAccessibleCombined(row);
    column()->addWidget(row);
}

void ReviewCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PlazaCardSurface::paint(&p, QRectF(rect()), 14);
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()), 14);
}

void ReviewCard::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void ReviewCard::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

Section::Section(std::function<QString()> signature, Builder build)
    : m_signature(std::move(signature)), m_build(std::move(build)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(14);
}

// Rebuilds the controls when the signature changes, otherwise only runs the updaters. The
// signature must therefore cover whatever decides which controls exist, while texts and enabled
// states belong in updaters. `m_built` forces the first build even when the signature is empty and
// so equals the initial `m_sig`.
void Section::sync() {
    const QString sig = m_signature();
    if (sig != m_sig || !m_built) {
        m_built = true;
        m_sig = sig;
        QWidget* focused = QApplication::focusWidget();
        const bool hadFocus = focused && isAncestorOf(focused);
        const QString focusName = hadFocus ? focused->accessibleName() : QString();
        const auto* focusedEdit = hadFocus ? qobject_cast<QLineEdit*>(focused) : nullptr;
        const int caret = focusedEdit ? focusedEdit->cursorPosition() : -1;
        // The controls going away give up the keyboard now and are hidden, so that neither
        // the focus kept below nor their own deletion later takes it to them (or nowhere).
        if (hadFocus) focused->clearFocus();
        // Deletion is deferred because the sync may be running inside a click or edit of one of
        // these controls, which has to survive until its handler returns.
        const auto retire = [](QWidget* w) {
            w->hide();
            w->deleteLater();
        };
        // Deleting a layout item does not delete its widget, so widgets are retired separately,
        // including those in a directly nested row.
        while (QLayoutItem* item = m_layout->takeAt(0)) {
            if (QWidget* w = item->widget()) retire(w);
            if (QLayout* l = item->layout()) {
                while (QLayoutItem* inner = l->takeAt(0)) {
                    if (inner->widget()) retire(inner->widget());
                    delete inner;
                }
            }
            delete item;
        }
        // The old updaters point at the retired controls and must go before new ones are added.
        m_updaters.clear();
        m_build(m_layout, m_updaters);
        // Shown now rather than when their layout gets to it: a control the part chose
        // takes the keyboard only once shown (and no later choice below overrides it).
        showBuilt(m_layout);
        // The window's focus widget is asked for, not the application's, because it is known even
        // while the window is inactive.
        QWidget* chosen = window()->focusWidget();
        if (hadFocus && !(chosen && isAncestorOf(chosen))) {
            // The part chose no control of its own (a review's summary): the control of the
            // same name, else the first one that takes presses.
            for (const auto& u : m_updaters) u();
            QWidget* first = nullptr;
            QWidget* same = nullptr;
            for (QWidget* w : findChildren<QWidget*>()) {
                if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled()) continue;
                bool hidden = false;
                // The parents are checked as well, since a control in a hidden row is not hidden
                // itself. Retired controls remain children until the event loop deletes them, and
                // their explicit `hide()` rules them out here.
                for (QWidget* p = w; p && p != this; p = p->parentWidget()) hidden |= hiddenOnPurpose(p);
                if (hidden) continue;
                if (!first) first = w;
                if (w->accessibleName() == focusName) {
                    same = w;
                    break;
                }
            }
            if (QWidget* w = same ? same : first) {
                w->setFocus(Qt::TabFocusReason);
                // The caret returns only to a field of the same name: a rebuild while typing at
                // position 3 continues at 3, whereas a fallback control keeps its own position.
                if (auto* edit = qobject_cast<QLineEdit*>(w); edit && same && caret >= 0) {
                    edit->setCursorPosition(caret);  // the text is in (the updaters ran)
                }
            }
        }
        announceChildren(this);
        // Picked up through `takeRebuilt` by DeskSheet::sync, which then renews the tab order.
        m_rebuilt = true;
    }
    for (const auto& u : m_updaters) u();
}

void Section::showBuilt(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (!hiddenOnPurpose(w)) w->show();
        } else if (QLayout* l = item->layout()) {
            showBuilt(l);
        }
    }
}

// `open` answers whether the desk still wants this sheet, and `close` tells the desk that the user
// has left it. The desk's change signal drives every later sync.
DeskSheet::DeskSheet(const QString& title, int width, QWidget* parent, Desk& desk, std::function<bool()> open,
                     std::function<void()> close)
    : plaza::payments::PlazaPaymentSheet(title, width, parent),
      m_desk(desk),
      m_open(std::move(open)),
      m_close(std::move(close)) {
    connect(&desk, &Desk::changed, this, [this] { sync(); });
}

DeskSheet::DeskSheet(const QString& title, int width, QWidget* parent, Desk& desk, bool Desk::*flag)
    : DeskSheet(
          title, width, parent, desk, [&desk, flag] { return desk.*flag; }, [&desk, flag] { desk.set(flag, false); }) {}

void DeskSheet::addSection(Section* s) {
    column()->addWidget(s);
    m_sections.push_back(s);
}

// Closing from the desk's side: once `m_open` turns false the sheet goes away through
// `QDialog::done` directly, skipping `m_keep` and `m_close`, because the desk has already let go
// of it.
void DeskSheet::sync() {
    if (m_closing) return;
    if (!m_open()) {
        m_closing = true;
        QDialog::done(QDialog::Rejected);
        return;
    }
    bool rebuilt = false;
    for (Section* s : m_sections) {
        s->sync();
        rebuilt |= s->takeRebuilt();
    }
    if (rebuilt) orderFocusChain(this);
}

// Closing from the user's side, where Cancel and Escape arrive through `reject`. `m_keep` may
// refuse and leave the sheet open. `m_closing` is set before `m_close` because that call changes
// the desk, and a change signal coming back into `sync` must not close the sheet a second time.
void DeskSheet::done(int r) {
    if (!m_closing && m_keep && m_keep()) return;
    if (!m_closing) {
        m_closing = true;
        m_close();
    }
    QDialog::done(r);
}

void DeskSheet::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries the keypad modifier, so that one is allowed; Return with
    // Shift or Control goes to the base class. A focused button comes before the sheet's primary
    // one, and if it is disabled the key is swallowed rather than passed on.
    if (enter && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget()); focused && isAncestorOf(focused)) {
            if (focused->isEnabled()) focused->click();
            return;
        }
        if (PlazaButton* b = returnButton()) {
            if (b->isEnabled()) b->click();
            return;
        }
    }
    plaza::payments::PlazaPaymentSheet::keyPressEvent(event);
}

PlazaButton* DeskSheet::returnButton() const {
    // A charge, a recorded payment, a refund or a decision is pressed, never defaulted into:
    // where the step's action is such a one, Return does nothing (and loses nothing typed).
    PlazaButton* primary = nullptr;
    // Visible buttons count even when disabled, so a greyed `neverDefault` button still blocks
    // Return. Among several primary buttons the last one found wins.
    for (PlazaButton* b : findChildren<PlazaButton*>()) {
        if (!b->isVisible()) continue;
        if (b->neverDefault()) return nullptr;
        if (b->buttonStyle().variant == PlazaButtonStyle::Variant::primary) primary = b;
    }
    return primary;
}

QWidget* row(std::initializer_list<QWidget*> left, std::initializer_list<QWidget*> right) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    for (QWidget* x : left) h->addWidget(x);
    h->addStretch(1);
    for (QWidget* x : right) h->addWidget(x);
    return w;
}

QWidget* searchRow(QLineEdit* query, QPushButton* search) {
    // `click` does nothing on a disabled button, so Return in the field obeys the same condition
    // as the button.
    QObject::connect(query, &QLineEdit::returnPressed, search, &QPushButton::click);
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(query, 1);
    h->addWidget(search);
    return w;
}

PlazaButton* addReviewRow(QVBoxLayout* v, QDialog* sheet, QObject* context, Desk& d, const QString& label,
                          bool (Desk::*canReview)() const, bool Desk::*showing, bool Desk::*confirming,
                          QList<std::function<void()>>& up) {
    auto* cancel = button(QStringLiteral("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    auto* review = button(label, PlazaButtonStyle::Variant::primary);
    QObject::connect(review, &QPushButton::clicked, context, [&d, canReview, showing, confirming] {
        // Asked again at the press, since the enabled state is only as fresh as the last updater
        // run. Both flags are then written before the single `notify`, so listeners never see the
        // form closed with no confirmation requested.
        if (!(d.*canReview)()) return;
        d.*showing = false;
        d.*confirming = true;
        d.notify();
    });
    up.push_back([&d, review, canReview] { review->setEnabled((d.*canReview)()); });
    v->addWidget(row({cancel}, {review}));
    return review;
}

QWidget* card(QWidget* content, int padding) {
    auto* surface = new PlazaCardSurface(14);
    surface->setPadding(padding);
    auto* v = new QVBoxLayout(surface);
    v->setContentsMargins(0, 0, 0, 0);  // the surface's padding is its contents margins
    v->addWidget(content);
    return surface;
}

// The match is exact and case-sensitive; any other status, an empty one included, gets the neutral
// tone.
PlazaPillTone planTone(const QString& status) {
    if (status == QLatin1String("Active")) return PlazaPillTone::good;
    if (status == QLatin1String("Paused")) return PlazaPillTone::warn;
    return PlazaPillTone::neutral;
}

// Puts info and actions side by side while they fit, and the actions below the info when they
// don't.
FittingRow::FittingRow(QWidget* info, QWidget* actions, int infoWidth)
    : m_info(info), m_actions(actions), m_infoWidth(infoWidth) {
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(info, 1);
    m_layout->addWidget(actions, 0);
    info->setMinimumWidth(infoWidth);
    // The info column takes what is left; the actions keep their natural width.
    info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FittingRow::resizeEvent(QResizeEvent* event) {
    // With an info width of 220 and actions 180 wide, 220 + 12 + 180 = 412 is needed: at 412 the
    // row stays on one line, at 411 it stacks. The layout is touched only when the direction
    // flips, so ordinary resizes cause no extra layout passes.
    const int needed = m_infoWidth + 12 + m_actions->sizeHint().width();
    const bool oneLine = event->size().width() >= needed;
    const auto direction = oneLine ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction) {
        m_layout->setDirection(direction);
        m_layout->setSpacing(oneLine ? 12 : 8);
        m_layout->setAlignment(m_actions, oneLine ? Qt::Alignment() : Qt::AlignLeft);
        // Under the info the actions take at most the row's width (a nested row wraps again).
        m_actions->setSizePolicy(oneLine ? QSizePolicy::Fixed : QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QWidget::resizeEvent(event);
}

// The width is the larger of the two parts, not their sum: 220 and 180 give 220. With the sum as
// minimum, a parent layout would not make the row narrow enough to stack.
QSize FittingRow::minimumSizeHint() const {
    return {qMax(m_infoWidth, m_actions->minimumSizeHint().width()), QWidget::minimumSizeHint().height()};
}

QWidget* amountTitle(qint64 cents) { return text(plazaMoneyText(cents), plaza::payments::figures(28)); }

}  // namespace PlazaPaymentsUI
