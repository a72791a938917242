// The task detail, the Posts, Clients, Recurring and Websites tabs, and the sheets.
#include "support_board/support_board_view.h"
#include "support_board/support_board_view_parts.h"

#include "design/dialogs.h"
#include "design/plain_text.h"
#include "design/time_text.h"
#include "platform/desktop_seams.h"
#include "screenkit/keyed_list_model.h"
#include "screenkit/list_delegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace PlazaSupportUI;

namespace {

// Draws the selected task or post, the posts awaiting review, the clients, the recurring
// deliverables and the hosted websites as widgets over one shared model, m_model. The build
// methods make a pane's lasting frame and the refresh methods fill it from the model. A detail
// pane is redrawn in a fixed order: paneState reads scroll and focus, scrollContent swaps the
// content, the controls are added, and restorePane puts the state back. Text drafts live in the
// model rather than in the fields, so they outlast a rebuild. Writes go out as coroutines started
// with spawn.
PlazaPillTone toneOfStatus(const QString& status) {
    if (status == QLatin1String("Needs review")) return PlazaPillTone::warn;
    if (status == QLatin1String("Done")) return PlazaPillTone::good;
    if (status == QLatin1String("In progress")) return PlazaPillTone::info;
    // The comparison is exact and case-sensitive, so a status the board adds later, or "done" in
    // small letters, lands here and gets the neutral pill instead of failing.
    return PlazaPillTone::neutral;
}

// A row of widgets; a null entry is a flexible space, and a widget marked "grows" takes the
// room instead (a text that wraps).
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets, bool stretchEnd = true) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    for (QWidget* c : widgets) {
        // Callers use this for optional parts too: a pill or button that was not made is passed as
        // null. At the end of a row the extra stretch only shares the empty space there; between
        // two widgets it pushes them apart, as in the sheets' {nullptr, cancel, send}.
        if (!c) {
            h->addStretch(1);
            continue;
        }
        // Short labels sit on the row's centre line, beside pills and buttons.
        if (auto* l = qobject_cast<QLabel*>(c); l && !c->property("grows").toBool()) l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // A stretch factor of 1 gives a "grows" widget the spare width, while the others keep
        // their size hint. The property is read here, when the row is built, so it has to be set
        // on the widget before row() is called. The layout also takes over widgets that were made
        // without a parent.
        h->addWidget(c, c->property("grows").toBool() ? 1 : 0);
    }
    if (stretchEnd) h->addStretch(1);
    return w;
}

// A drop-down of the board's values (statuses, priorities) showing `current`; choosing one runs
// `choose`, also for the value already shown.
PlazaSupportPicker* valuePicker(const QString& name, const QString& current, const QStringList& values,
                                std::function<void(const QString&)> choose, QWidget* parent) {
    auto* picker = new PlazaSupportPicker(name, parent);
    picker->setButtonStyle({PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::xsmall});
    QList<PlazaSupportOption> options;
    // The value serves as both the option's id and its text, so what onChosen hands back is the
    // board's own string and can be sent to update() unchanged.
    for (const QString& v : values) options.append({v, v});
    picker->setOptions(options);
    picker->setCurrent(current);
    // Assigned last, so no callback is in place while the options and the current value are being
    // filled in.
    picker->onChosen = std::move(choose);
    return picker;
}

QLineEdit* field(const QString& placeholder, const QString& text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setPlaceholderText(placeholder);
    // The placeholder doubles as the accessible name, which focusKey falls back on when a field
    // has no object name. Two fields with the same placeholder in one pane therefore need object
    // names of their own, as the comment fields under the client's tasks have.
    e->setAccessibleName(placeholder);
    e->setStyleSheet(plaza::ui::fieldStyleSheet());
    return e;
}

// The content of a pane that stands on the card surface colour (the Work tab's detail).
class SurfaceContent : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is resolved at each paint rather than stored, so a repaint after a theme
        // change picks up the new one.
        p.fillRect(rect(), PlazaVisualStyle::surface.resolve(PlazaTheme::instance().resolution()));
    }
};

// Swaps the pane's content for an empty page and returns it, with its layout in *layout for the
// caller to fill. The old controls leave the pane here, so paneState has to run before this and
// restorePane after the new controls are added.
QWidget* scrollContent(QScrollArea* area, QVBoxLayout** layout, bool surface = false) {
    QWidget* content = surface ? new SurfaceContent : new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(22, 22, 22, 22);
    v->setSpacing(16);
    // takeWidget passes ownership of the old content to the caller. Without it, setWidget would
    // delete that content on the spot, perhaps while one of its own buttons is still in the click
    // handler that led to this refresh.
    plazaSupportDiscard(area->takeWidget());
    // QScrollArea::setWidget turns the content's autoFillBackground on, so the flag can only be
    // cleared after this call. The layout is already installed at this point, as QScrollArea
    // expects of a widget it is to size.
    area->setWidget(content);
    // The page's own colour shows through (or the surface's, painted by the content).
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    *layout = v;
    return content;
}

// The name a control is found by again after its pane is rebuilt: its object name, else its
// accessible name.
QString focusKey(const QWidget* w) {
    if (!w) return {};
    // An unnamed widget yields an empty key. Anything that should get its focus back after a
    // rebuild needs an object name or accessible name that is the same in the old and the new
    // content and unique within the pane.
    return w->objectName().isEmpty() ? w->accessibleName() : w->objectName();
}

// What a pane that is rebuilt keeps: its scroll position, and the control with the keyboard
// focus with the caret in it.
struct PaneState {
    int scroll = 0;
    QString focus;
    // A caret of -1 means the focused control was no text field; restorePane then moves the focus
    // only.
    int caret = -1;
    // Kept apart from the key, because an empty key can also come from an unnamed control. While
    // this is false restorePane leaves the window's focus alone.
    bool inside = false;
};

// Reads the state of the content now in the pane, and as a side effect parks the keyboard focus on
// the scroll area. It is meant to be paired with restorePane, which moves the focus on to the new
// control.
PaneState paneState(QScrollArea* area) {
    PaneState s;
    s.scroll = area->verticalScrollBar()->value();
    QWidget* f = QApplication::focusWidget();
    // isAncestorOf is false for the area itself, so focus parked on the pane by an earlier refresh
    // does not count as focus on a control.
    if (f && area->isAncestorOf(f)) {
        s.inside = true;
        s.focus = focusKey(f);
        if (auto* e = qobject_cast<QLineEdit*>(f)) s.caret = e->cursorPosition();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(f)) s.caret = t->textCursor().position();
        // The keyboard stays in the pane while its controls are replaced (not on the next
        // control of the window).
        area->setFocus(Qt::OtherFocusReason);
    }
    return s;
}

void restorePane(QScrollArea* area, const PaneState& s) {
    QWidget* content = area->widget();
    if (!content) return;
    // The new content takes its height now, so the scroll bar's range is known before the
    // position is put back (not at the next layout pass, after a paint at the top): its parts,
    // made after it was shown, are shown now rather than from the event loop.
    for (QWidget* c : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isHidden() && !c->testAttribute(Qt::WA_WState_ExplicitShowHide)) c->show();
    // Activating the layout computes the size of the page at once; otherwise that would wait for a
    // posted layout request, and the scroll bar would still have its old range two lines below.
    if (content->layout()) content->layout()->activate();
    area->setWidgetResizable(true);  // lays the content out in the viewport and sets the range now
    // A scroll bar clamps to its range. If the kept position is 900 and the page is measured at a
    // maximum of 600 so far, the value becomes 600 here and the timer below gets the second try.
    area->verticalScrollBar()->setValue(s.scroll);
    QPointer<QScrollArea> guard(area);
    const int scroll = s.scroll;
    // Runs once control is back in the event loop, when wrapped texts may have made the page
    // taller. It only moves downwards: with 900 kept, a bar stopped at 600 goes on to 900, but one
    // the user has meanwhile moved to 1000 stays. The QPointer covers a pane destroyed before the
    // timer fires.
    QTimer::singleShot(0, area, [guard, scroll] {
        if (guard && guard->verticalScrollBar()->value() < scroll) guard->verticalScrollBar()->setValue(scroll);
    });
    // The focus was somewhere else in the window, say in the list, and a background refresh must
    // not pull it into this pane.
    if (!s.inside) return;
    QWidget* target = nullptr;
    // The first match wins. Disabled controls are passed over, since they can't take the focus; if
    // the one the user was in is now disabled, the focus stays parked on the scroll area.
    for (QWidget* w : content->findChildren<QWidget*>())
        if (focusKey(w) == s.focus && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
            target = w;
            break;
        }
    if (!target) return;
    // With OtherFocusReason a QLineEdit does not select its whole text, as it does when reached by
    // Tab, so the next key typed won't replace the draft. The caret is set after this.
    target->setFocus(Qt::OtherFocusReason);
    // The text may have become shorter in the meantime, for example a draft emptied after posting.
    // A caret kept at 12 in a text of 5 characters goes to 5.
    if (auto* e = qobject_cast<QLineEdit*>(target); e && s.caret >= 0) e->setCursorPosition(qMin(s.caret, int(e->text().size())));
    if (auto* t = qobject_cast<QPlainTextEdit*>(target); t && s.caret >= 0) {
        QTextCursor c = t->textCursor();
        // characterCount includes the final paragraph mark, so the last valid position is one
        // less: "hello" counts 6 and allows 0 to 5, an empty document counts 1 and allows 0.
        // QTextCursor refuses a position beyond that.
        c.setPosition(qMin(s.caret, t->document()->characterCount() - 1));
        t->setTextCursor(c);
    }
    // The control the user works in stays in sight (a comment posted above it pushes it down).
    QTimer::singleShot(0, area, [guard, w = QPointer<QWidget>(target)] {
        if (guard && w) guard->ensureWidgetVisible(w, 0, 24);
    });
}

// One comment: the author above the body, on a quiet card.
QWidget* commentCard(const PlazaSupportComment& c, int radius, int margin, QWidget* parent) {
    // Radius and margin are the caller's choice because the card is used at two sizes: 8 and 10 in
    // the task detail, 6 and 8 inside a client's opened task.
    auto* card = new PlazaCardSurface(radius, parent);
    auto* cv = new QVBoxLayout(card);
    cv->setContentsMargins(margin, margin, margin, margin);
    cv->setSpacing(3);
    auto* author = PlazaSupportUI::label(c.author, PlazaTokens::Typeface::badge(), PlazaVisualStyle::ink, card);
    cv->addWidget(author);
    auto* body = PlazaSupportUI::label(c.body, PlazaTokens::Typeface::body(), PlazaVisualStyle::ink, card);
    // Without wrapping, a long comment would set the minimum width of the page and bring up a
    // horizontal scroll bar.
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cv->addWidget(body);
    return card;
}

}  // namespace

// ---- task detail

void NativeSupportView::refreshDetail() {
    // Redraws the header and the sections together. The three outcomes are a post, nothing chosen,
    // and a task; each one ends in restorePane, because paneState may have parked the focus on the
    // pane.
    Work& w = *m_work;
    if (!w.detail) return;
    const auto task = m_model->task();
    // A task takes precedence: the post is only asked for when no task is selected, so at most one
    // of the two is set below.
    const auto post = task ? std::nullopt : m_model->post();
    // The pane is drawn again in place: for the same task it keeps its scroll position, the
    // focused control and the caret; another task starts at its top.
    const QString shows = task ? QStringLiteral("task:") + task->id : post ? QStringLiteral("post:") + post->listID() : QString();
    // Taken before scrollContent, while the old controls still exist.
    PaneState kept = paneState(w.detail);
    // Only the scroll position is dropped for another task. The focus key still applies, so a user
    // in the "Status" picker of one task ends up in the "Status" picker of the next. The "task:"
    // and "post:" prefixes keep a task and a post with equal ids from being mistaken for each
    // other.
    if (shows != w.detailFor) kept.scroll = 0;
    w.detailFor = shows;
    QVBoxLayout* v = nullptr;
    QWidget* content = scrollContent(w.detail, &v, true);
    if (post) {
        auto* title = label(post->title, PlazaTokens::Typeface::sectionTitle(), PlazaVisualStyle::ink, content);
        title->setWordWrap(true);
        v->addWidget(title);
        v->addWidget(row(content, {new PlazaSymbolView(QStringLiteral("building.2"), 14, PlazaVisualStyle::muted, content),
                                   caption(post->client, content)}));
        // Two cases only: "failed" gets the red pill, and any other post_status is shown as
        // waiting for review.
        const bool failed = post->post_status == QLatin1String("failed");
        v->addWidget(row(content, {pill(failed ? QStringLiteral("Run failed") : QStringLiteral("Needs review"),
                                        failed ? PlazaPillTone::bad : PlazaPillTone::warn)}));
        auto* review = button(QStringLiteral("Review in Posts"), PlazaButtonStyle::Variant::primary);
        // No decision is offered in this pane; the button only switches the tab, and approving or
        // sending back happens in refreshPostDetail's controls.
        connect(review, &QPushButton::clicked, this, [this] { m_model->setTab(QStringLiteral("Posts")); });
        v->addWidget(row(content, {review}));
        v->addStretch(1);
        restorePane(w.detail, kept);
        chainAfter(m_list, content);
        return;
    }
    if (!task) {
        v->addWidget(new PlazaEmptyState(QStringLiteral("Choose a task"), QStringLiteral("checklist"),
                                         QStringLiteral("Pick a task to see its subtasks, files, time and comments."),
                                         std::nullopt, {}, content),
                     1);
        restorePane(w.detail, kept);
        return;
    }
    // Dereferenced without a test, so this relies on the model holding a board whenever task()
    // returns one. fillDetailSections relies on the same.
    const PlazaSupportBoard& board = *m_model->board();
    auto* title = label(task->title, PlazaTokens::Typeface::sectionTitle(), PlazaVisualStyle::ink, content);
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(title);
    // Null when the task is not late; row() turns that into a stretch at the end, which shows no
    // gap.
    QWidget* late = m_model->isLate(*task) ? pill(QStringLiteral("Late"), PlazaPillTone::bad) : nullptr;
    v->addWidget(row(content, {new PlazaSymbolView(QStringLiteral("building.2"), 14, PlazaVisualStyle::muted, content),
                               caption(task->client), pill(task->status, toneOfStatus(task->status)), late}));
    const bool headerWritable = m_model->headerWritable(*task);
    // The handlers below run long after this call returns, so they capture the task by value
    // instead of pointing into the local optional.
    const auto t = *task;
    // Status and priority have separate hold keys, so a write held for one locks that picker and
    // leaves the other usable.
    const QString statusKey = PlazaSupportBoardModel::heldKey(QStringLiteral("task.status"), t.id);
    const QString priorityKey = PlazaSupportBoardModel::heldKey(QStringLiteral("task.priority"), t.id);
    auto* status = valuePicker(QStringLiteral("Status"), task->status, board.statuses, [this, t](const QString& s) {
        PlazaSupportBoardModel::spawn(m_model->update(t, QStringLiteral("status"), s));
    }, content);
    // Two kinds of condition meet here. headerWritable is fixed when the pane is built and changes
    // only with a rebuild; busy() and isHeld() are asked afresh each time the rule runs.
    enableWhen(status, [this, headerWritable, statusKey] { return !m_model->busy() && headerWritable && !m_model->isHeld(statusKey); });
    auto* statusLabel = caption(QStringLiteral("Status"));
    // The same 75 pixels for Status, Priority and Due put the controls beside them on one vertical
    // line.
    statusLabel->setFixedWidth(75);
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    v->addWidget(row(content, {statusLabel, status}));
    auto* priority = valuePicker(QStringLiteral("Priority"), task->priority, board.priorities, [this, t](const QString& p) {
        PlazaSupportBoardModel::spawn(m_model->update(t, QStringLiteral("priority"), p));
    }, content);
    enableWhen(priority, [this, headerWritable, priorityKey] {
        return !m_model->busy() && headerWritable && !m_model->isHeld(priorityKey);
    });
    auto* priorityLabel = caption(QStringLiteral("Priority"));
    priorityLabel->setFixedWidth(75);
    priorityLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    v->addWidget(row(content, {priorityLabel, priority}));
    // Disabled controls say why, under them and to a screen reader.
    if (const QString reason = m_model->headerLockReason(*task); !reason.isEmpty()) {
        for (PlazaSupportPicker* p : {status, priority}) {
            p->setToolTip(plaza::ui::plainToolTip(reason));
            // Appended to the description rather than replacing it, so what the picker already
            // says about itself is still read out before the reason.
            p->setAccessibleDescription(p->accessibleDescription() + QStringLiteral(". ") + reason);
        }
        auto* why = caption(reason, content);
        why->setObjectName(QStringLiteral("headerLockReason"));
        why->setWordWrap(true);
        v->addWidget(why);
    }
    if (!task->due_date.isEmpty()) {
        auto* dueLabel = caption(QStringLiteral("Due"));
        dueLabel->setFixedWidth(75);
        v->addWidget(row(content, {dueLabel, label(task->due_date, PlazaTokens::Typeface::body(), PlazaVisualStyle::ink, content)}));
    }
    if (task->review_required)
        v->addWidget(row(content, {new PlazaSymbolView(QStringLiteral("checkmark.shield"), 13, PlazaVisualStyle::warn, content),
                                   label(QStringLiteral("Approval required before completion"), PlazaTokens::Typeface::small(),
                                         PlazaVisualStyle::warn, content)}));
    if (!task->description.isEmpty()) {
        v->addWidget(divider(content));
        auto* d = label(task->description, PlazaTokens::Typeface::body(), PlazaVisualStyle::ink, content);
        d->setWordWrap(true);
        d->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(d);
    }
    // The sections from the task's detail come in their own part, drawn again alone when the
    // detail comes (the header's pickers, maybe open, stay as they are).
    auto* sections = new QWidget(content);
    // refreshDetailSections finds the part again by this name, and looks only among the direct
    // children of the content. Renaming it, or nesting it in another widget, would make each
    // arriving detail redraw the whole pane.
    sections->setObjectName(QStringLiteral("detailSections"));
    fillDetailSections(sections, *task);
    v->addWidget(sections);
    v->addStretch(1);
    // Called once the page holds its last control, and before restorePane gives one of them the
    // focus.
    chainAfter(m_list, content);
    restorePane(w.detail, kept);
}

// Replaces only the lower part of the pane when the task's detail arrives or changes, leaving the
// header's widgets in place.
void NativeSupportView::refreshDetailSections() {
    Work& w = *m_work;
    if (!w.detail) return;
    const auto task = m_model->task();
    QWidget* content = w.detail->widget();
    QWidget* old = content ? content->findChild<QWidget*>(QStringLiteral("detailSections"), Qt::FindDirectChildrenOnly) : nullptr;
    // The part can be swapped only under the header it belongs to. If no task is selected, if the
    // pane shows a post or the empty state, or if detailFor names a different task, the header is
    // out of date too and the full redraw does the work.
    if (!task || !old || w.detailFor != QStringLiteral("task:") + task->id) {
        refreshDetail();
        return;
    }
    // State is taken for the whole scroll area, not just the part: the focused field may sit in
    // the sections, and their height decides how far the pane can scroll.
    const PaneState kept = paneState(w.detail);
    auto* sections = new QWidget(content);
    sections->setObjectName(QStringLiteral("detailSections"));
    fillDetailSections(sections, *task);
    // replaceWidget puts the new part in the old one's place in the layout and returns the old
    // layout item, which now belongs to the caller. The delete frees that item only; the old
    // widget is a separate object and is dealt with on the next line.
    delete content->layout()->replaceWidget(old, sections);
    plazaSupportDiscard(old);
    // A child added to a parent that is already visible starts out hidden, and a layout gives
    // hidden widgets no room. Showing it now lets restorePane measure the real height.
    sections->show();
    chainAfter(m_list, content);
    restorePane(w.detail, kept);
}

// Fills an empty widget with subtasks, files, time and comments. Both callers pass a fresh one,
// since a new layout is installed on it. The writing controls appear only when the detail is
// writable; the lists are shown either way.
void NativeSupportView::fillDetailSections(QWidget* content, const PlazaSupportTask& t) {
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    const PlazaSupportBoard& board = *m_model->board();
    const auto& detail = m_model->selectedDetail();
    // The detail is loaded apart from the task, so it may be absent or still belong to the task
    // selected before. Comparing ids keeps one task's files and comments from appearing under
    // another's title.
    if (!detail || detail->id != t.id) {
        v->addWidget(new PlazaInlineProgress(QStringLiteral("Loading task details…"), content));
        return;
    }
    const bool writable = detail->writable;
    // This helper holds t by reference and is used only during this call. The signal handlers
    // capture t by value, which copies the task even though t is a reference here.
    const auto key = [&t](const char* action) { return PlazaSupportBoardModel::heldKey(QString::fromLatin1(action), t.id); };
    // Subtasks
    v->addWidget(divider(content));
    v->addWidget(new PlazaSectionHeader(QStringLiteral("Subtasks"), QString(), content));
    if (detail->subtask_list.isEmpty()) v->addWidget(caption(QStringLiteral("No subtasks yet."), content));
    for (const PlazaSupportTask& sub : detail->subtask_list) {
        auto* mark = new PlazaSymbolView(sub.status == QLatin1String("Done") ? QStringLiteral("checkmark.circle.fill")
                                                                           : QStringLiteral("circle"),
                                         16, PlazaVisualStyle::muted, content);
        auto* name = label(sub.title, PlazaTokens::Typeface::body(), PlazaVisualStyle::ink, content);
        name->setWordWrap(true);
        name->setProperty("grows", true);
        // Each picker captures its own copy of the subtask, since the loop variable refers into a
        // list that a later reload may replace.
        auto* menu = valuePicker(QStringLiteral("Status of ") + sub.title, sub.status, board.statuses, [this, sub](const QString& s) {
            PlazaSupportBoardModel::spawn(m_model->update(sub, QStringLiteral("status"), s));
        }, content);
        // The id makes the name unique, so after a rebuild the focus returns to the same subtask
        // even if two of them share a title.
        menu->setObjectName(QStringLiteral("subtask-status:") + sub.id);
        // The key kind is the one the header's status picker uses, only with the subtask's id, so
        // a held status change on the parent does not lock its subtasks.
        const QString subKey = PlazaSupportBoardModel::heldKey(QStringLiteral("task.status"), sub.id);
        enableWhen(menu, [this, writable, subKey] { return !m_model->busy() && writable && !m_model->isHeld(subKey); });
        v->addWidget(row(content, {mark, name, menu}, false));
    }
    if (writable) {
        // The field starts from the draft in the model, so a rebuild in the middle of typing shows
        // the same text again, and restorePane then puts the caret back.
        auto* edit = field(QStringLiteral("New subtask"), m_model->subtaskTitle, content);
        auto* add = button(QStringLiteral("Add"));
        add->setAccessibleName(QStringLiteral("Add subtask"));
        // textEdited reports only the user's own typing, not setText, so the write-back from
        // formsChanged below can't come round in a loop. refreshBusy is called because the Add
        // button's rule depends on the text.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& s) {
            m_model->subtaskTitle = s;
            refreshBusy();
        });
        // Enter goes through the button. QAbstractButton::click does nothing while the button is
        // disabled, so the rule below holds for the keyboard as well.
        connect(edit, &QLineEdit::returnPressed, add, &QPushButton::click);
        connect(add, &QPushButton::clicked, this, [this, t] { PlazaSupportBoardModel::spawn(m_model->addSubtask(t)); });
        const QString parentID = t.id;
        // A title made only of spaces counts as empty after trimming. The hold key is asked for
        // each time the rule runs instead of being fixed once like the keys for status and
        // priority.
        enableWhen(add, [this, parentID] {
            return !m_model->busy() && !m_model->isHeld(m_model->newSubtaskKey(parentID)) &&
                   !m_model->subtaskTitle.trimmed().isEmpty();
        });
        // The field itself is the context object, so the connection ends with it when the pane is
        // rebuilt and the captured pointer isn't used afterwards.
        connect(m_model, &PlazaSupportBoardModel::formsChanged, edit, [this, edit] {
            // setText moves the caret to the end and drops the selection and undo history, so an
            // unchanged text is left alone. Otherwise a formsChanged during typing would disturb
            // the user.
            if (edit->text() != m_model->subtaskTitle) edit->setText(m_model->subtaskTitle);
        });
        v->addWidget(row(content, {edit, add}, false));
    }
    // Files
    v->addWidget(divider(content));
    v->addWidget(new PlazaSectionHeader(QStringLiteral("Files"), QString(), content));
    if (detail->file_list.isEmpty()) v->addWidget(caption(QStringLiteral("No files attached."), content));
    const QLocale locale;
    for (const PlazaSupportFile& f : detail->file_list) {
        auto* texts = new QWidget(content);
        auto* tv = new QVBoxLayout(texts);
        tv->setContentsMargins(0, 0, 0, 0);
        tv->setSpacing(2);
        tv->addWidget(label(f.name, PlazaTokens::Typeface::body(), PlazaVisualStyle::ink, texts));
        // An empty file gets words of its own; other sizes are formatted for the user's locale, so
        // 1536 bytes read as "1.50 KiB" in English.
        const QString size = f.size == 0 ? QStringLiteral("Zero bytes") : locale.formattedDataSize(f.size);
        tv->addWidget(caption(size + QStringLiteral(" · ") + f.author, texts));
        texts->setProperty("grows", true);
        auto* save = button(QStringLiteral("Save…"));
        save->setAccessibleName(QStringLiteral("Save ") + f.name);
        save->setObjectName(QStringLiteral("save-file:") + f.id);
        connect(save, &QPushButton::clicked, this, [this, f] { saveFile(f); });
        v->addWidget(row(content, {new PlazaSymbolView(QStringLiteral("paperclip"), 16, PlazaVisualStyle::muted, content),
                                   texts, save},
                         false));
    }
    if (writable) {
        auto* attach = button(QStringLiteral("Attach file…"));
        // The count is fixed at build time; the button stays usable with 29 files and is disabled
        // from 30. A new attachment changes the limit's answer only when the sections are drawn
        // again.
        const int files = int(detail->file_list.size());
        connect(attach, &QPushButton::clicked, this, [this, t] { attachFile(t); });
        // An upload held is refused once the file is chosen (another file, or a new version, may go).
        enableWhen(attach, [this, files] { return !m_model->busy() && files < 30; });
        v->addWidget(row(content, {attach}));
    }
    // Time
    v->addWidget(divider(content));
    v->addWidget(new PlazaSectionHeader(QStringLiteral("Time"), QString(), content));
    v->addWidget(caption(QString::number(detail->minutes) + QStringLiteral(" minutes tracked"), content));
    if (writable) {
        // There are three cases. Without a timer both flags are false and "Start timer" is
        // enabled. With the user's own timer the button reads "Stop my timer". With someone else's
        // it reads "Start timer" but is disabled by the rule below.
        const bool mine = detail->timer && detail->timer->mine;
        const bool other = detail->timer && !detail->timer->mine;
        auto* timer = button(mine ? QStringLiteral("Stop my timer") : QStringLiteral("Start timer"),
                             PlazaButtonStyle::Variant::outline);
        timer->setObjectName(QStringLiteral("timer"));
        // mine is captured together with the label made from it, so a click does what the button
        // said when it was drawn, even if the timer has changed since.
        connect(timer, &QPushButton::clicked, this, [this, t, mine] {
            PlazaSupportBoardModel::spawn(m_model->changeTimer(t, mine ? QStringLiteral("stop") : QStringLiteral("start")));
        });
        const QString held = key("timer");
        enableWhen(timer, [this, other, held] { return !m_model->busy() && !m_model->isHeld(held) && !other; });
        v->addWidget(row(content, {timer}));
        auto* minutes = field(QStringLiteral("Minutes"), m_model->manualMinutes, content);
        minutes->setFixedWidth(75);
        auto* note = field(QStringLiteral("Note (optional)"), m_model->timeNote, content);
        auto* log = button(QStringLiteral("Log time"));
        connect(minutes, &QLineEdit::textEdited, this, [this](const QString& s) {
            m_model->manualMinutes = s;
            refreshBusy();
        });
        connect(note, &QLineEdit::textEdited, this, [this](const QString& s) { m_model->timeNote = s; });
        connect(minutes, &QLineEdit::returnPressed, log, &QPushButton::click);
        connect(note, &QLineEdit::returnPressed, log, &QPushButton::click);
        connect(log, &QPushButton::clicked, this, [this, t] { PlazaSupportBoardModel::spawn(m_model->logTime(t)); });
        const QString logKey = key("time.log");
        enableWhen(log, [this, logKey] { return m_model->canLogTime() && !m_model->isHeld(logKey); });
        // One connection serves both fields, with minutes as its context. That works because the
        // two are made and replaced together.
        connect(m_model, &PlazaSupportBoardModel::formsChanged, minutes, [this, minutes, note] {
            if (minutes->text() != m_model->manualMinutes) minutes->setText(m_model->manualMinutes);
            if (note->text() != m_model->timeNote) note->setText(m_model->timeNote);
        });
        v->addWidget(row(content, {minutes, note, log}, false));
    }
    for (const PlazaSupportTime& entry : detail->time) {
        // An entry without a note shows when it started instead. The first 16 characters of a text
        // shaped like YYYY-MM-DDTHH:MM:SS keep the date, hour and minute and cut the seconds.
        auto* line = caption(entry.user_name + QStringLiteral(": ") + QString::number(entry.minutes) + QStringLiteral(" min · ") +
                                 (entry.note.isEmpty() ? entry.started_at.left(16) : entry.note),
                             content);
        line->setWordWrap(true);
        v->addWidget(line);
    }
    // Comments
    v->addWidget(divider(content));
    v->addWidget(new PlazaSectionHeader(QStringLiteral("Comments"), QString(), content));
    if (detail->comment_list.isEmpty()) v->addWidget(caption(QStringLiteral("No comments yet."), content));
    for (const PlazaSupportComment& c : detail->comment_list) v->addWidget(commentCard(c, 8, 10, content));
    if (writable) {
        auto* comment = field(QStringLiteral("Add a comment"), m_model->supportComment, content);
        auto* postButton = button(QStringLiteral("Post"));
        postButton->setAccessibleName(QStringLiteral("Post comment"));
        connect(comment, &QLineEdit::textEdited, this, [this](const QString& s) {
            m_model->supportComment = s;
            refreshBusy();
        });
        connect(comment, &QLineEdit::returnPressed, postButton, &QPushButton::click);
        connect(postButton, &QPushButton::clicked, this, [this, t] { PlazaSupportBoardModel::spawn(m_model->commentOnTask(t)); });
        const QString held = key("comment");
        // Like the other forms here, the button waits for three things: no write running, no held
        // comment for this task, and a draft that is more than spaces.
        enableWhen(postButton, [this, held] {
            return !m_model->busy() && !m_model->isHeld(held) && !m_model->supportComment.trimmed().isEmpty();
        });
        connect(m_model, &PlazaSupportBoardModel::formsChanged, comment, [this, comment] {
            if (comment->text() != m_model->supportComment) comment->setText(m_model->supportComment);
        });
        v->addWidget(row(content, {comment, postButton}, false));
    }
}

void NativeSupportView::saveFile(const PlazaSupportFile& file) {
    QPointer<NativeSupportView> self(this);
    // The lambda captures nothing and takes its data as parameters, which a coroutine copies into
    // its own frame. Captures would live in the lambda object, a temporary that is gone once the
    // coroutine first suspends. The file is passed by value for the same reason.
    PlazaSupportBoardModel::spawn([](QPointer<NativeSupportView> self, PlazaSupportFile file) -> QCoro::Task<void> {
        // The download comes first, so the user is asked for a place only when there is something
        // to save. If it fails, the method ends on the next line.
        const auto bytes = co_await self->m_model->downloadFile(file);
        // The view may have been closed during the wait, so self is tested after each co_await
        // before a member is used. The file dialogs are an optional service as well.
        if (!self || !bytes || !self->m_services.files) co_return;
        // The name comes from the task's data and may hold characters or separators that don't
        // belong in a file name, so it goes through safeFileName, with "file" given as the
        // fallback.
        const auto path = co_await self->m_services.files->chooseSaveLocation(
            self, QStringLiteral("Save file"), PlazaFileDialogs::safeFileName(file.name, QStringLiteral("file")));
        // No path means the dialog was left without a choice, which is not an error and is not
        // reported.
        if (!self || !path) co_return;
        // writeFile reports by its return value: an empty string is success, and anything else is
        // the message shown to the user.
        const QString error = PlazaFileDialogs::writeFile(*path, *bytes);
        if (!error.isEmpty()) self->m_model->setError(error);
    }(self, file));
}

void NativeSupportView::attachFile(const PlazaSupportTask& task) {
    if (!m_services.files) return;
    // Just the first chosen file is uploaded. files.first() needs a non-empty list, so this counts
    // on the callback running only after a choice was made.
    PlazaFileDialogs::chooseFilesThen(*m_services.files, this, QStringLiteral("Attach file"), QString(), false,
                                      [this, task](const QStringList& files) {
                                          PlazaSupportBoardModel::spawn(m_model->attachFile(task, files.first()));
                                      });
}

// ---- posts

void NativeSupportView::buildPosts() {
    // Only an empty pane is made here. What it holds depends on whether a feed has loaded, so
    // refreshPosts fills it, and it reads m_postsPane's layout as the QVBoxLayout set below.
    m_postsPane = new QWidget(m_panes);
    auto* v = new QVBoxLayout(m_postsPane);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_panes->addWidget(m_postsPane);
}

// Moves the pane between three states: without a feed it shows loading or an error, with the first
// feed it builds the list and the detail, and on later calls it updates only the rows, so the list
// keeps its widget and scroll position.
void NativeSupportView::refreshPosts() {
    if (!m_postsPane) return;
    auto* layout = static_cast<QVBoxLayout*>(m_postsPane->layout());
    auto* list = m_postsPane->findChild<QListView*>(QStringLiteral("postList"));
    auto* stack = m_postsPane->findChild<QStackedWidget*>(QStringLiteral("postStack"));
    const auto& feed = m_model->postsFeed();
    if (!feed) {
        // takeAt passes the layout item to the caller but does not touch the widget in it, so both
        // are released one by one. Taking item 0 until none is left empties the layout without an
        // index to keep.
        while (QLayoutItem* item = layout->takeAt(0)) {
            plazaSupportDiscard(item->widget());
            delete item;
        }
        // An error left from an earlier try is not shown while a new load is running; the loading
        // state takes its place until that load ends.
        if (!m_model->error().isEmpty() && !m_model->postsLoading())
            layout->addWidget(new PlazaEmptyState(QStringLiteral("Posts didn't load"), QStringLiteral("text.badge.checkmark"),
                                                  QStringLiteral("Try again in a moment."), QStringLiteral("Try again"),
                                                  [this] { PlazaSupportBoardModel::spawn(m_model->loadPosts()); }, m_postsPane));
        else
            layout->addWidget(new PlazaLoadingState(QStringLiteral("Loading posts…"), m_postsPane));
        return;
    }
    if (!list) {
        // Clears away the loading or error state the pane showed until the feed arrived.
        while (QLayoutItem* item = layout->takeAt(0)) {
            plazaSupportDiscard(item->widget());
            delete item;
        }
        auto* notice = new PlazaNoticeBanner(QString(), QStringLiteral("checkmark.seal.fill"), PlazaPillTone::good, m_postsPane);
        notice->setObjectName(QStringLiteral("postNotice"));
        // The banner's retry slot is used as the way to close it: the action clears the notice in
        // the model and the button is relabelled "Dismiss".
        notice->banner()->setRetry([this] { m_model->dismissPostNotice(); });
        if (notice->banner()->retryButton()) notice->banner()->retryButton()->setText(QStringLiteral("Dismiss"));
        layout->addWidget(notice);
        auto* split = new QSplitter(Qt::Horizontal, m_postsPane);
        split->setChildrenCollapsible(false);
        // Page 0 is the list and page 1 the empty state, in the order they are added below;
        // setCurrentIndex near the end of this method depends on that order.
        auto* left = new QStackedWidget(split);
        left->setMinimumWidth(310);
        // listID is the row's identity: it is the key reported when a row is chosen and the one
        // indexOf looks up when the selection is put back.
        auto* model = new PlazaRecordListModel<PlazaReviewPost>([](const PlazaReviewPost& p) { return p.listID(); }, left);
        model->setObjectName(QStringLiteral("postModel"));
        model->setDisplay([](const PlazaReviewPost& p) {
            return PlazaListRow{p.title, p.client, {}, p.status == QLatin1String("failed") ? QStringLiteral("Run failed")
                                                                                         : QStringLiteral("Ready for review")};
        });
        list = new PlazaSupportListView(left);
        list->setObjectName(QStringLiteral("postList"));
        list->setAccessibleName(QStringLiteral("Posts waiting for review"));
        list->setModel(model);
        list->setItemDelegate(new PlazaSupportReviewDelegate(list));
        list->setFrameShape(QFrame::NoFrame);
        list->setMouseTracking(true);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        plaza::ui::styleScrollBars(list);
        // Connected after setModel, because a view gets its selection model from that call. An
        // invalid index, which comes when the current row disappears, is ignored so that it does
        // not overwrite the post chosen in the model.
        connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
            if (i.isValid()) m_model->setSelectedPostID(i.data(PlazaKeyedListModel::KeyRole).toString());
        });
        left->addWidget(list);
        left->addWidget(new PlazaEmptyState(QStringLiteral("No posts waiting"), QStringLiteral("checkmark.seal"),
                                            QStringLiteral("Blog posts Quill drafts for clients show here for review before they go live."),
                                            std::nullopt, {}, left));
        auto* detail = new QScrollArea(split);
        plaza::ui::styleScrollBars(detail);
        detail->setFocusPolicy(Qt::NoFocus);
        detail->setObjectName(QStringLiteral("postDetail"));
        detail->setWidgetResizable(true);
        detail->setFrameShape(QFrame::NoFrame);
        detail->setMinimumWidth(360);
        split->addWidget(left);
        split->addWidget(detail);
        // Extra width goes to the detail; the list column holds its size when the window grows.
        split->setStretchFactor(1, 1);
        layout->addWidget(split, 1);
        // list and stack were null when looked up at the top, and the code below uses them on this
        // first pass too.
        stack = left;
        stack->setObjectName(QStringLiteral("postStack"));
    }
    auto* notice = m_postsPane->findChild<PlazaNoticeBanner*>(QStringLiteral("postNotice"));
    notice->setMessage(m_model->postNotice());
    notice->setVisible(!m_model->postNotice().isEmpty());
    // The cast is unchecked and holds because the list gets exactly this model type when it is
    // built above.
    auto* model = static_cast<PlazaRecordListModel<PlazaReviewPost>*>(list->model());
    const QList<PlazaReviewPost> posts = m_model->reviewPosts();
    model->setRows(posts);
    stack->setCurrentIndex(posts.isEmpty() ? 1 : 0);
    const auto selected = m_model->selectedPostID();
    // A chosen post may have left the feed, for instance after it was approved. indexOf then gives
    // -1 and the list shows no row as chosen.
    const int row = selected ? model->indexOf(*selected) : -1;
    static_cast<PlazaSupportListView*>(list)->showChosen(row >= 0 ? model->index(row) : QModelIndex());
    refreshPostDetail();
}

void NativeSupportView::refreshPostDetail() {
    if (!m_postsPane) return;  // not shown yet: filled when it is first shown
    auto* area = m_postsPane->findChild<QScrollArea*>(QStringLiteral("postDetail"));
    // The scroll area exists only after refreshPosts has had a feed; until then the pane holds the
    // loading or error state.
    if (!area) return;
    const auto post = m_model->selectedReviewPost();
    PaneState kept = paneState(area);
    const QString shows = post ? post->listID() : QString();
    if (shows != m_work->postFor) kept.scroll = 0;
    m_work->postFor = shows;
    QVBoxLayout* v = nullptr;
    QWidget* content = scrollContent(area, &v, true);
    if (!post) {
        v->addWidget(new PlazaEmptyState(QStringLiteral("Choose a post"), QStringLiteral("text.badge.checkmark"),
                                         QStringLiteral("Read it, then approve or send it back."), std::nullopt, {}, content),
                     1);
        restorePane(area, kept);
        return;
    }
    // A missing body and one of blank space both become an empty string, so the tests below need
    // only isEmpty().
    const QString body = post->body.value_or(QString()).trimmed();
    auto* title = label(post->title, PlazaTokens::Typeface::dialogTitle(), PlazaVisualStyle::ink, content);
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(title);
    v->addWidget(row(content, {new PlazaSymbolView(QStringLiteral("building.2"), 14, PlazaVisualStyle::muted, content),
                               caption(post->client, content)}));
    if (post->status == QLatin1String("failed"))
        v->addWidget(label(QStringLiteral("The blog run failed. There is no post to approve yet."), PlazaTokens::Typeface::body(),
                           PlazaVisualStyle::bad, content));
    if (!body.isEmpty()) {
        v->addWidget(label(QStringLiteral("Post to review"), PlazaTokens::Typeface::bodyStrong(), PlazaVisualStyle::ink, content));
        auto* text = new QPlainTextEdit(body, content);
        text->setReadOnly(true);
        text->setAccessibleName(QStringLiteral("Post to review"));
        text->setMinimumHeight(240);
        text->setFont(PlazaTokens::Typeface::body());
        text->setStyleSheet(plaza::ui::fieldStyleSheet());
        text->document()->setDocumentMargin(12);
        plaza::ui::styleScrollBars(text);
        // The text takes the remaining height of the pane, which is why the closing stretch
        // further down is added only when there is no body.
        v->addWidget(text, 1);
    } else if (post->excerpt && !post->excerpt->isEmpty()) {
        auto* excerpt = label(*post->excerpt, PlazaTokens::Typeface::body(), PlazaVisualStyle::ink, content);
        excerpt->setWordWrap(true);
        excerpt->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(excerpt);
        v->addWidget(label(QStringLiteral("The full post is unavailable here; open it in the website editor before approving."),
                           PlazaTokens::Typeface::small(), PlazaVisualStyle::warn, content));
    }
    if (post->review_url) {
        const QUrl url(*post->review_url, QUrl::StrictMode);
        // Only an https address that parses strictly gets a button; with anything else the link is
        // left out and the rest of the pane is unaffected.
        if (url.isValid() && url.scheme() == QLatin1String("https")) {
            auto* open = button(QStringLiteral("Open in website editor"), PlazaButtonStyle::Variant::ghost);
            connect(open, &QPushButton::clicked, this, [this, url] { openLink(url); });
            v->addWidget(row(content, {open}));
        }
    }
    // The limit itself counts as possibly cut: 29,999 characters give no warning and allow the
    // read confirmation, 30,000 give the warning and withhold it. Size is measured after trimming,
    // in QString's 16-bit units.
    if (body.size() >= 30000)
        v->addWidget(label(QStringLiteral("This post may be truncated here. Read the complete post in the website editor before approving."),
                           PlazaTokens::Typeface::small(), PlazaVisualStyle::warn, content));
    const auto& feed = m_model->postsFeed();
    const bool canAct = post->can_act.value_or(false);
    if (canAct && feed && feed->approve_ready) {
        v->addWidget(divider(content));
        const bool read = m_model->isRead(*post);
        const bool readHeld = m_model->isHeld(PlazaSupportBoardModel::heldKey(QStringLiteral("post.read"), post->listID()));
        const bool decideHeld = m_model->isHeld(PlazaSupportBoardModel::heldKey(QStringLiteral("post.decide"), post->listID()));
        // When a post is neither read nor confirmable, because its body is empty or at the limit,
        // no button appears here and "Approve and publish" stays disabled below.
        if (read) {
            v->addWidget(row(content, {new PlazaSymbolView(QStringLiteral("checkmark.seal"), 14, PlazaVisualStyle::good, content),
                                       label(QStringLiteral("Read confirmation recorded"), PlazaTokens::Typeface::body(),
                                             PlazaVisualStyle::good, content)}));
        } else if (!body.isEmpty() && body.size() < 30000) {
            auto* mark = button(QStringLiteral("I have read this post"));
            connect(mark, &QPushButton::clicked, this, [this, p = *post] { PlazaSupportBoardModel::spawn(m_model->markRead(p)); });
            // This and the two buttons below are set once, without enableWhen. A change of
            // postBusy or of a hold shows only when refreshPostDetail runs again.
            mark->setEnabled(!m_model->postBusy() && !readHeld);
            v->addWidget(row(content, {mark}));
        }
        auto* approve = button(QStringLiteral("Approve and publish"), PlazaButtonStyle::Variant::primary);
        // Approving needs the recorded read confirmation. Sending back does not, so a post that
        // arrives cut off or without a body can still be returned.
        approve->setEnabled(!m_model->postBusy() && read && !decideHeld);
        connect(approve, &QPushButton::clicked, this, [this, p = *post] { confirmApproval(p); });
        auto* sendBack = button(QStringLiteral("Send back for changes"));
        sendBack->setEnabled(!m_model->postBusy() && !decideHeld);
        connect(sendBack, &QPushButton::clicked, this, [this, p = *post] { openSendBack(p); });
        v->addWidget(row(content, {approve, sendBack}));
    } else if (canAct && post->status == QLatin1String("review")) {
        v->addWidget(caption(QStringLiteral("Publishing from Plaza is not configured yet."), content));
    }
    // Keeps the short content at the top of the pane.
    if (body.isEmpty()) v->addStretch(1);
    chainAfter(m_postsPane->findChild<QListView*>(QStringLiteral("postList")), content);
    restorePane(area, kept);
}

// Asks before publishing. The post is captured by value, so the answer applies to the one named in
// the question and not to whatever is selected when the button is pressed.
void NativeSupportView::confirmApproval(const PlazaReviewPost& post) {
    auto* dialog = PlazaDialog::confirm(
        this,
        PlazaConfirmation{QStringLiteral("Publish this post on the client's website?"),
                          post.title + QStringLiteral(" for ") + post.client + QStringLiteral(" will go live."),
                          QStringLiteral("Approve and publish"), PlazaConfirmation::Kind::destructive},
        [this, post] {
            // The post the question named, as it was named.
            PlazaSupportBoardModel::spawn([](QPointer<PlazaSupportBoardModel> m, PlazaReviewPost p) -> QCoro::Task<void> {
                if (m) co_await m->decide(p, true, QString());
            }(m_model, post));
        });
    // The condition under which the question still stands: the Posts tab is showing, the same post
    // is selected, and its title, client, status and can_act are as they were. If one of them
    // differs, the wording the user agreed to may no longer be true.
    closeWhenGone(dialog, [this, post] {
        const auto shown = m_model->selectedReviewPost();
        return m_model->tab() == QLatin1String("Posts") && shown && shown->listID() == post.listID() &&
               shown->title == post.title && shown->client == post.client && shown->status == post.status &&
               shown->can_act == post.can_act;
    }, QStringLiteral("The post changed while the question was open. Check it, then approve it again."));
}

void NativeSupportView::openSendBack(const PlazaReviewPost& post) {
    // Emptied before rule() first runs, so a note written for another post can neither appear here
    // nor enable the button.
    m_model->postNote.clear();
    QVBoxLayout* v = nullptr;
    QDialog* d = sheet(this, QStringLiteral("Send post back"), 460, &v);
    v->addWidget(caption(QStringLiteral("Tell Quill what to change. This keeps the post unpublished."), d));
    auto* note = new QPlainTextEdit(d);
    note->setAccessibleName(QStringLiteral("Note"));
    note->setFixedHeight(120);
    // Tab moves on to the buttons instead of being typed into the note.
    note->setTabChangesFocus(true);
    v->addWidget(note);
    auto* cancel = button(QStringLiteral("Cancel"));
    auto* send = button(QStringLiteral("Send back"), PlazaButtonStyle::Variant::primary);
    send->setDefault(true);
    const QString decideKey = PlazaSupportBoardModel::heldKey(QStringLiteral("post.decide"), post.listID());
    // One rule for typing, for feed changes and for the first state. Emptiness is judged on the
    // trimmed text but length on the text as typed: 2000 characters pass and 2001 do not, even if
    // the last one is a space.
    const auto rule = [this, decideKey] {
        return !m_model->postBusy() && !m_model->isHeld(decideKey) && !m_model->postNote.trimmed().isEmpty() &&
               m_model->postNote.size() <= 2000;
    };
    send->setEnabled(rule());
    connect(note, &QPlainTextEdit::textChanged, d, [this, note, send, rule] {
        m_model->postNote = note->toPlainText();
        send->setEnabled(rule());
    });
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<QDialog> dialog(d);
    const QString listID = post.listID();
    const QString held = PlazaSupportBoardModel::heldKey(QStringLiteral("post.decide"), listID);
    connect(m_model, &PlazaSupportBoardModel::postsChanged, d, [send, rule] { send->setEnabled(rule()); });
    // Closes the sheet when this post's decision is confirmed through the signal, which also
    // covers a write settled after the coroutine below has returned. Settling with happened false
    // leaves the sheet open with the note in it.
    connect(m_model, &PlazaSupportBoardModel::writeSettled, d, [dialog, held](const QString& key, bool happened) {
        if (dialog && key == held && happened) dialog->accept();
    });
    // The post is looked up again by its id, so the decision goes out with the feed's present
    // record rather than the one from when the sheet was opened. If it has left the feed, the
    // click does nothing.
    connect(send, &QPushButton::clicked, d, [this, dialog, listID] {
        std::optional<PlazaReviewPost> pending;
        for (const auto& p : m_model->reviewPosts())
            if (p.listID() == listID) pending = p;
        if (!pending) return;
        // The note is copied when the click happens, so typing on during the request does not
        // change what is sent. The QPointer is needed because the sheet can be cancelled in that
        // time.
        PlazaSupportBoardModel::spawn([](QPointer<PlazaSupportBoardModel> m, PlazaReviewPost p, QString note,
                                         QPointer<QDialog> dialog) -> QCoro::Task<void> {
            if (!m) co_return;
            const bool done = co_await m->decide(p, false, note);
            if (done && dialog) dialog->accept();
        }(m_model, *pending, m_model->postNote, dialog));
    });
    v->addWidget(row(d, {nullptr, cancel, send}, false));
    // open() returns at once and the sheet lives on, so the lambdas above capture pointers and
    // values and nothing from this stack frame.
    d->open();
}

// ---- clients

void NativeSupportView::buildClients() {
    m_clientsPane = new QSplitter(Qt::Horizontal, m_panes);
    auto* split = static_cast<QSplitter*>(m_clientsPane);
    split->setChildrenCollapsible(false);
    auto* left = new QStackedWidget(split);
    // As in the posts pane, page 0 is the list and page 1 the empty state; refreshClients switches
    // between them.
    left->setMinimumWidth(280);
    auto* model = new PlazaRecordListModel<PlazaSupportClient>([](const PlazaSupportClient& c) { return c.key; }, left);
    model->setObjectName(QStringLiteral("clientModel"));
    model->setDisplay([this](const PlazaSupportClient& c) {
        return PlazaListRow{c.name, {}, QStringLiteral("building.2"),
                            QString::number(m_model->openTaskCount(c.key)) + QStringLiteral(" open")};
    });
    auto* list = new PlazaSupportListView(left);
    list->setObjectName(QStringLiteral("clientList"));
    list->setAccessibleName(QStringLiteral("Clients"));
    list->setModel(model);
    list->setItemDelegate(new PlazaListDelegate(list));
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    plaza::ui::styleScrollBars(list);
    // An invalid index is passed over, so losing the current row does not clear the model's chosen
    // client.
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (i.isValid()) m_model->setSelectedClientKey(i.data(PlazaKeyedListModel::KeyRole).toString());
    });
    left->addWidget(list);
    left->addWidget(new PlazaEmptyState(QStringLiteral("No clients yet"), QStringLiteral("building.2"),
                                        QStringLiteral("Clients you can access appear here."), std::nullopt, {}, left));
    auto* detail = new QScrollArea(split);
    plaza::ui::styleScrollBars(detail);
    detail->setFocusPolicy(Qt::NoFocus);
    detail->setObjectName(QStringLiteral("clientDetail"));
    detail->setWidgetResizable(true);
    detail->setFrameShape(QFrame::NoFrame);
    detail->setMinimumWidth(400);
    split->addWidget(left);
    split->addWidget(detail);
    split->setStretchFactor(1, 1);
    m_panes->addWidget(m_clientsPane);
}

void NativeSupportView::refreshClients() {
    if (!m_clientsPane) return;  // not shown yet: filled when it is first shown
    auto* list = m_clientsPane->findChild<QListView*>(QStringLiteral("clientList"));
    auto* model = static_cast<PlazaRecordListModel<PlazaSupportClient>*>(list->model());
    // Without a board the list is treated as empty, which brings up the "No clients yet" page.
    const QList<PlazaSupportClient> clients = m_model->board() ? m_model->board()->clients : QList<PlazaSupportClient>{};
    model->setRows(clients);
    // The open count is looked up through the model and is not read from the client row. The
    // display is therefore set again after the rows, to cover counts that changed while the
    // clients did not.
    model->setDisplay([this](const PlazaSupportClient& c) {
        return PlazaListRow{c.name, {}, QStringLiteral("building.2"),
                            QString::number(m_model->openTaskCount(c.key)) + QStringLiteral(" open")};
    });
    // The list's parent is the QStackedWidget it was added to. Wrapping the list in another widget
    // would break this cast.
    static_cast<QStackedWidget*>(list->parentWidget())->setCurrentIndex(clients.isEmpty() ? 1 : 0);
    refreshClientDetail();
}

void NativeSupportView::refreshClientDetail() {
    if (!m_clientsPane) return;  // not shown yet: filled when it is first shown
    if (auto* list = m_clientsPane->findChild<QListView*>(QStringLiteral("clientList"))) {
        auto* model = static_cast<PlazaRecordListModel<PlazaSupportClient>*>(list->model());
        const auto& key = m_model->selectedClientKey();
        const int row = key ? model->indexOf(*key) : -1;
        // Putting the mark back on the chosen row is not a choice by the user. With the signals
        // blocked, the currentChanged handler doesn't run and setSelectedClientKey is not called
        // from inside a refresh.
        const QSignalBlocker block(list->selectionModel());
        static_cast<PlazaSupportListView*>(list)->showChosen(row >= 0 ? model->index(row) : QModelIndex());
    }
    auto* area = m_clientsPane->findChild<QScrollArea*>(QStringLiteral("clientDetail"));
    const auto& key = m_model->selectedClientKey();
    const auto& detail = m_model->clientDetail();
    // The record counts as shown only if it belongs to the selected client. After a new choice the
    // old record may still be there, and the pane then shows the loading state.
    const bool shown = detail && key && detail->client.key == *key;
    // The record is drawn again in place: the same client keeps its scroll position, its open
    // tasks, the focused field and its caret; another client starts at its top, all closed.
    PaneState kept = paneState(area);
    const QString shows = shown ? *key : QString();
    // While a client is loading, shows is empty, and that counts as a change. Going from A to
    // loading and back to A therefore also starts at the top with the tasks closed.
    if (shows != m_work->clientFor) {
        kept.scroll = 0;
        m_work->openClientTasks.clear();
    }
    m_work->clientFor = shows;
    QVBoxLayout* v = nullptr;
    QWidget* content = scrollContent(area, &v, true);
    v->setSpacing(20);
    if (!shown) {
        // A key without a matching record means it is on its way; no key means nothing was chosen.
        if (key) v->addWidget(new PlazaLoadingState(QStringLiteral("Loading client…"), content), 1);
        else
            v->addWidget(new PlazaEmptyState(QStringLiteral("Choose a client"), QStringLiteral("building.2"),
                                             QStringLiteral("See the client's tasks, requests, access links and activity."),
                                             std::nullopt, {}, content),
                         1);
        restorePane(area, kept);
        return;
    }
    const PlazaSupportClientInfo& c = detail->client;
    v->addWidget(label(c.name, PlazaTokens::Typeface::dialogTitle(), PlazaVisualStyle::ink, content));
    v->addWidget(caption(QString::number(c.open) + QStringLiteral(" open · ") + QString::number(c.overdue) +
                             QStringLiteral(" overdue · ") + QString::number(c.open_requests) + QStringLiteral(" requests"),
                         content));
    // Rows with no value are left out, so the block is only as long as what is known about the
    // client.
    for (const auto& [name, value] : {std::pair{"Services", c.services}, {"Status", c.status}, {"Email", c.email}, {"Phone", c.phone}})
        if (!value.isEmpty()) v->addWidget(new PlazaDetailRow(QString::fromLatin1(name), value, content));
    const QUrl website(c.website, QUrl::StrictMode);
    if (website.isValid() && website.scheme() == QLatin1String("https")) {
        auto* open = button(QStringLiteral("Open client website"), PlazaButtonStyle::Variant::ghost);
        connect(open, &QPushButton::clicked, this, [this, website] { openLink(website); });
        v->addWidget(row(content, {open}));
    }
    v->addWidget(divider(content));
    v->addWidget(new PlazaSectionHeader(QStringLiteral("Tasks"), QString(), content));
    if (detail->tasks.isEmpty()) v->addWidget(caption(QStringLiteral("No tasks for this client."), content));
    for (const PlazaSupportClientTask& t : detail->tasks) {
        auto* toggle = new QToolButton(content);
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextOnly);
        toggle->setText(menuText(t.title + QStringLiteral("  ·  ") + t.status +
                                 (t.due_date.isEmpty() ? QString() : QStringLiteral(" · ") + t.due_date)));
        toggle->setAutoRaise(true);
        toggle->setFocusPolicy(Qt::StrongFocus);
        toggle->setObjectName(QStringLiteral("client-task:") + t.id);
        toggle->setAccessibleName(t.title);
        toggle->setAccessibleDescription(t.status + (t.due_date.isEmpty() ? QString() : QStringLiteral(", due ") + t.due_date));
        auto* body = new QWidget(content);
        auto* bv = new QVBoxLayout(body);
        bv->setContentsMargins(12, 0, 0, 0);
        bv->setSpacing(9);
        auto* description = label(t.description.isEmpty() ? QStringLiteral("No description") : t.description,
                                  PlazaTokens::Typeface::body(), PlazaVisualStyle::ink, body);
        description->setWordWrap(true);
        description->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bv->addWidget(description);
        for (const PlazaSupportComment& cm : t.comments) bv->addWidget(commentCard(cm, 6, 8, body));
        if (c.writable) {
            // There is one draft, taskComment, for all the client's tasks, and commentTaskID says
            // which task it belongs to. Every open field shows that same text, but only the
            // owner's button can post it.
            auto* edit = field(QStringLiteral("Comment on this task"), m_model->taskComment, body);
            // The placeholder is the same under each task, so the id in the name is what lets
            // restorePane find the right field.
            edit->setObjectName(QStringLiteral("comment:") + t.id);
            auto* post = button(QStringLiteral("Post comment"));
            post->setObjectName(QStringLiteral("post-comment:") + t.id);
            const QString id = t.id;
            const QString held = PlazaSupportBoardModel::heldKey(QStringLiteral("comment"), id);
            edit->installEventFilter(this);
            // Typing takes the draft over for this task before refreshBusy runs, so the rules see
            // the new owner.
            connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& s) {
                m_model->taskComment = s;
                m_model->commentTaskID = id;
                refreshBusy();
            });
            connect(edit, &QLineEdit::cursorPositionChanged, this, [this, id, edit] {
                // Clicking into a field claims the draft too, without typing. The focus test
                // matters: setText from formsChanged moves the caret in the other fields as well,
                // and without it the last one updated would become the owner.
                if (edit->hasFocus() && m_model->commentTaskID != id) {
                    m_model->commentTaskID = id;
                    refreshBusy();
                }
            });
            connect(post, &QPushButton::clicked, this, [this, id] { PlazaSupportBoardModel::spawn(m_model->saveTaskComment(id)); });
            // With a draft started under task A, the button under task B stays disabled until the
            // user types or places the caret in B's field.
            enableWhen(post, [this, id, held] {
                return !m_model->busy() && !m_model->isHeld(held) && m_model->commentTaskID == id &&
                       !m_model->taskComment.trimmed().isEmpty();
            });
            connect(m_model, &PlazaSupportBoardModel::formsChanged, edit, [this, edit] {
                if (edit->text() != m_model->taskComment) edit->setText(m_model->taskComment);
            });
            connect(edit, &QLineEdit::returnPressed, post, &QPushButton::click);
            bv->addWidget(row(body, {edit, post}, false));
        }
        const bool open = m_work->openClientTasks.contains(t.id);
        // Set before toggled is connected, so restoring the open state does not run the handler.
        toggle->setChecked(open);
        // The explicit call matters even when it hides the body. It sets
        // WA_WState_ExplicitShowHide, which restorePane tests before showing hidden children;
        // without it a closed task would spring open on each refresh.
        body->setVisible(open);
        // Records the open tasks by id in m_work, which outlives these widgets and is read again
        // on the next redraw.
        connect(toggle, &QToolButton::toggled, body, [this, body, id = t.id](bool on) {
            body->setVisible(on);
            if (on) m_work->openClientTasks.insert(id);
            else m_work->openClientTasks.remove(id);
        });
        v->addWidget(toggle);
        v->addWidget(body);
    }
    v->addWidget(divider(content));
    v->addWidget(new PlazaSectionHeader(QStringLiteral("Requests"), QString(), content));
    if (detail->requests.isEmpty()) v->addWidget(caption(QStringLiteral("No client requests."), content));
    for (const PlazaSupportRequest& r : detail->requests) {
        v->addWidget(label(r.name, PlazaTokens::Typeface::bodyStrong(), PlazaVisualStyle::ink, content));
        v->addWidget(caption(r.status + (r.description.isEmpty() ? QString() : QStringLiteral(" · ") + r.description), content));
    }
    v->addWidget(divider(content));
    v->addWidget(new PlazaSectionHeader(QStringLiteral("Access links"), QString(), content));
    if (detail->logins.isEmpty()) v->addWidget(caption(QStringLiteral("No saved access links."), content));
    for (const PlazaSupportLogin& l : detail->logins) {
        QWidget* link = nullptr;
        if (const auto url = l.openableLink()) {
            auto* b = button(QStringLiteral("Open in 1Password"), PlazaButtonStyle::Variant::ghost);
            b->setAccessibleName(QStringLiteral("Open ") + l.label + QStringLiteral(" in 1Password"));
            connect(b, &QPushButton::clicked, this, [this, u = *url] { openLink(u); });
            link = b;
        }
        // The null in third place pushes the button to the right edge. A login with no vault or no
        // link passes null there as well and just adds stretch.
        v->addWidget(row(content, {label(l.label, PlazaTokens::Typeface::body(), PlazaVisualStyle::ink),
                                   l.vault.isEmpty() ? nullptr : caption(l.vault), nullptr, link},
                         false));
    }
    v->addWidget(divider(content));
    v->addWidget(new PlazaSectionHeader(QStringLiteral("Activity"), QString(), content));
    // Shows the first 40 entries in the order the model gives them; with 55 entries, the last 15
    // are not drawn.
    for (qsizetype i = 0; i < detail->activity.size() && i < 40; ++i) {
        const PlazaSupportActivity& a = detail->activity.at(i);
        v->addWidget(label(a.title, PlazaTokens::Typeface::bodyStrong(), PlazaVisualStyle::ink, content));
        QStringList parts;
        // Empty parts are dropped before joining, so a missing actor leaves no doubled separator.
        for (const QString& p : {a.text, a.actor, a.at})
            if (!p.isEmpty()) parts << p;
        v->addWidget(caption(parts.join(QStringLiteral(" · ")), content));
    }
    if (c.writable) {
        v->addWidget(divider(content));
        v->addWidget(new PlazaSectionHeader(QStringLiteral("Add client note"), QString(), content));
        auto* note = new QPlainTextEdit(m_model->clientNote, content);
        note->setAccessibleName(QStringLiteral("Client note"));
        note->setFixedHeight(90);
        note->setTabChangesFocus(true);
        note->setStyleSheet(plaza::ui::fieldStyleSheet());
        plaza::ui::styleScrollBars(note);
        auto* save = button(QStringLiteral("Save note"), PlazaButtonStyle::Variant::primary);
        connect(note, &QPlainTextEdit::textChanged, this, [this, note] {
            // QPlainTextEdit emits textChanged for setPlainText as well as for typing. This test
            // stops the update from formsChanged below from coming back as an edit.
            if (m_model->clientNote == note->toPlainText()) return;
            m_model->clientNote = note->toPlainText();
            refreshBusy();
        });
        connect(m_model, &PlazaSupportBoardModel::formsChanged, note, [this, note] {
            // setPlainText puts the caret at the start and clears the undo history, so it is
            // called only when the texts really differ.
            if (note->toPlainText() != m_model->clientNote) note->setPlainText(m_model->clientNote);
        });
        connect(save, &QPushButton::clicked, this, [this] { PlazaSupportBoardModel::spawn(m_model->saveClientNote()); });
        const QString held = PlazaSupportBoardModel::heldKey(QStringLiteral("note"), c.key);
        enableWhen(save, [this, held] {
            return !m_model->busy() && !m_model->isHeld(held) && !m_model->clientNote.trimmed().isEmpty();
        });
        v->addWidget(note);
        v->addWidget(row(content, {save}));
    }
    v->addStretch(1);
    chainAfter(m_clientsPane->findChild<QListView*>(QStringLiteral("clientList")), content);
    restorePane(area, kept);
}

// ---- recurring

void NativeSupportView::buildRecurring() {
    m_recurringPane = new QWidget(m_panes);
    auto* v = new QVBoxLayout(m_recurringPane);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(24, 14, 24, 14);
    auto* intro = caption(QStringLiteral("One open task per recurring deliverable. Social posts always require review."),
                          m_recurringPane);
    intro->setWordWrap(true);
    head->addWidget(intro, 1);
    auto* add = new PlazaButton(QStringLiteral("Add deliverable"), QStringLiteral("plus"),
                                PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, m_recurringPane);
    add->setObjectName(QStringLiteral("addDeliverable"));
    connect(add, &QPushButton::clicked, this, &NativeSupportView::openRecurringForm);
    // A deliverable needs a client the user may write to, so the button is disabled while there is
    // none.
    enableWhen(add, [this] { return !m_model->firstWritableClient().isEmpty(); });
    head->addWidget(add);
    v->addLayout(head);
    v->addWidget(divider(m_recurringPane));
    auto* area = new QScrollArea(m_recurringPane);
    plaza::ui::styleScrollBars(area);
    area->setFocusPolicy(Qt::NoFocus);
    area->setObjectName(QStringLiteral("recurringList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    v->addWidget(area, 1);
    m_panes->addWidget(m_recurringPane);
}

void NativeSupportView::refreshRecurring() {
    if (!m_recurringPane) return;  // not shown yet: filled when it is first shown
    auto* area = m_recurringPane->findChild<QScrollArea*>(QStringLiteral("recurringList"));
    QVBoxLayout* v = nullptr;
    QWidget* content = scrollContent(area, &v);
    // Replaces scrollContent's margins of 22 on each side, so the rows line up with the heading
    // above, which is also set in by 24.
    v->setContentsMargins(24, 6, 24, 6);
    v->setSpacing(12);
    // Both the board and its recurring list may be absent; either way the result is an empty list
    // and the empty state below.
    const auto list = m_model->board() ? m_model->board()->recurring.value_or(QList<PlazaSupportRecurring>{})
                                       : QList<PlazaSupportRecurring>{};
    if (list.isEmpty()) {
        v->addWidget(new PlazaEmptyState(QStringLiteral("No recurring deliverables"), QStringLiteral("repeat"),
                                         QStringLiteral("Add a weekly social post or a monthly report and Plaza schedules the next task when one is done."),
                                         std::nullopt, {}, content),
                     1);
        // Run on this early return too, since the Add button in the heading depends on the clients
        // and not on whether there are rows.
        refreshBusy();
        return;
    }
    for (const PlazaSupportRecurring& r : list) {
        auto* texts = new QWidget(content);
        auto* tv = new QVBoxLayout(texts);
        tv->setContentsMargins(0, 0, 0, 0);
        tv->setSpacing(4);
        tv->addWidget(label(r.title, PlazaTokens::Typeface::bodyStrong(), PlazaVisualStyle::ink, texts));
        tv->addWidget(caption(r.client + QStringLiteral(" · every ") + QString::number(r.every_days) +
                                  QStringLiteral(" days · next ") + r.next_due,
                              texts));
        QWidget* reviewPill = r.needs_review ? pill(QStringLiteral("Review"), PlazaPillTone::warn) : nullptr;
        QWidget* end = nullptr;
        // The source is tested before writable: an item from "fulfillment" gets a label in place
        // of Stop even if the user could write to it. An item that is neither gets nothing at the
        // end of its line.
        if (r.source == QLatin1String("fulfillment")) {
            end = pill(QStringLiteral("Fulfillment"), PlazaPillTone::neutral);
        } else if (r.writable) {
            auto* stop = button(QStringLiteral("Stop"));
            stop->setAccessibleName(QStringLiteral("Stop ") + r.title);
            connect(stop, &QPushButton::clicked, this, [this, r] { confirmStop(r); });
            const QString held = PlazaSupportBoardModel::heldKey(QStringLiteral("recurring.stop"), r.id);
            enableWhen(stop, [this, held] { return !m_model->busy() && !m_model->isHeld(held); });
            end = stop;
        }
        auto* symbol = new PlazaSymbolView(QStringLiteral("repeat"), 18, PlazaVisualStyle::blue, content);
        plaza::ui::setAccessibleHidden(symbol);
        auto* line = new QWidget(content);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(10);
        h->addWidget(symbol);
        h->addWidget(texts, 1);
        // These rows are built without row(), so the optional widgets have to be tested here
        // before they are added.
        if (reviewPill) h->addWidget(reviewPill);
        if (end) h->addWidget(end);
        v->addWidget(line);
    }
    v->addStretch(1);
    refreshBusy();
}

void NativeSupportView::openRecurringForm() {
    // Run first, because the pickers and fields below take their starting values from the model.
    m_model->prepareRecurringForm();
    QVBoxLayout* v = nullptr;
    QDialog* d = sheet(this, QStringLiteral("Recurring deliverable"), 450, &v);
    auto* form = new QFormLayout;
    auto* client = new PlazaSupportPicker(QStringLiteral("Client"), d);
    client->setOptions(writableClientOptions());
    client->setCurrent(m_model->recurringClient);
    auto* kind = new PlazaSupportPicker(QStringLiteral("Type"), d);
    kind->setOptions({{QStringLiteral("social"), QStringLiteral("Social post (needs review)")},
                      {QStringLiteral("report"), QStringLiteral("Monthly report")},
                      {QStringLiteral("custom"), QStringLiteral("Custom deliverable")}});
    kind->setCurrent(m_model->recurringKind);
    auto* name = field(QStringLiteral("Name"), m_model->recurringTitle, d);
    auto* days = field(QStringLiteral("Days"), m_model->recurringDays, d);
    days->setFixedWidth(70);
    auto* first = field(QStringLiteral("First due (YYYY-MM-DD)"), m_model->recurringFirstDue, d);
    form->addRow(QStringLiteral("Client"), row(d, {client}));
    form->addRow(QStringLiteral("Type"), row(d, {kind}));
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Every"), row(d, {days, caption(QStringLiteral("days"))}));
    form->addRow(QStringLiteral("First due"), first);
    v->addLayout(form);
    auto* cancel = button(QStringLiteral("Cancel"));
    auto* add = button(QStringLiteral("Add"), PlazaButtonStyle::Variant::primary);
    add->setDefault(true);
    // Shared by the form's handlers. It reads the model and not the fields, so each handler stores
    // its value before calling it.
    const auto check = [this, add] { add->setEnabled(m_model->canAddRecurring() && !m_model->isHeld(m_model->newRecurringKey())); };
    check();
    client->onChosen = [this, client, check](const QString& key) {
        m_model->recurringClient = key;
        client->setCurrent(key);
        check();
    };
    // Choosing a type can change the suggested name and interval in the model, so both are read
    // back into their fields. setText does not emit textEdited, so this isn't taken for typing.
    kind->onChosen = [this, kind, name, days, check](const QString& id) {
        m_model->chooseRecurringKind(id);
        kind->setCurrent(id);
        name->setText(m_model->recurringTitle);
        days->setText(m_model->recurringDays);
        check();
    };
    connect(name, &QLineEdit::textEdited, d, [this, check](const QString& s) { m_model->recurringTitle = s; check(); });
    connect(days, &QLineEdit::textEdited, d, [this, check](const QString& s) { m_model->recurringDays = s; check(); });
    connect(first, &QLineEdit::textEdited, d, [this, check](const QString& s) { m_model->recurringFirstDue = s; check(); });
    // With the next connection, this keeps the Add button right when a write starts, ends or is
    // held while the sheet is open.
    connect(m_model, &PlazaSupportBoardModel::busyChanged, d, check);
    connect(m_model, &PlazaSupportBoardModel::heldChanged, d, check);
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<QDialog> dialog(d);
    // The key is asked for when the signal arrives, so the sheet closes only for a write that
    // matches the form as it stands then.
    connect(m_model, &PlazaSupportBoardModel::writeSettled, d, [this, dialog](const QString& key, bool happened) {
        if (dialog && happened && key == m_model->newRecurringKey()) dialog->accept();
    });
    connect(add, &QPushButton::clicked, d, [this, dialog] {
        PlazaSupportBoardModel::spawn([](QPointer<PlazaSupportBoardModel> m, QPointer<QDialog> dialog) -> QCoro::Task<void> {
            if (!m) co_return;
            const bool added = co_await m->addRecurring();
            // When adding does not succeed, the sheet stays open with its entries, so the user can
            // correct them and try again. The QPointer covers a sheet cancelled during the wait.
            if (added && dialog) dialog->accept();
        }(m_model, dialog));
    });
    v->addWidget(row(d, {nullptr, cancel, add}, false));
    d->open();
}

void NativeSupportView::confirmStop(const PlazaSupportRecurring& recurring) {
    auto* dialog = PlazaDialog::confirm(
        this,
        PlazaConfirmation{QStringLiteral("Stop this recurring deliverable?"),
                          QStringLiteral("The open task stays. No new tasks will be scheduled."),
                          QStringLiteral("Stop future tasks"), PlazaConfirmation::Kind::destructive},
        [this, recurring] { PlazaSupportBoardModel::spawn(m_model->stopRecurring(recurring)); });
    // The question stands only while the Recurring tab is showing and the item is still on the
    // board with the same title, client, writable flag and source. An item that has disappeared
    // ends the loop and gives false.
    closeWhenGone(dialog, [this, recurring] {
        if (!m_model->board() || m_model->tab() != QLatin1String("Recurring")) return false;
        for (const PlazaSupportRecurring& r : m_model->board()->recurring.value_or(QList<PlazaSupportRecurring>{}))
            if (r.id == recurring.id)
                return r.title == recurring.title && r.client == recurring.client && r.writable == recurring.writable &&
                       r.source == recurring.source;
        return false;
    }, QStringLiteral("The deliverable changed while the question was open. Check it, then stop it again."));
}

// ---- websites

void NativeSupportView::buildWebsites() {
    auto* area = new QScrollArea(m_panes);
    plaza::ui::styleScrollBars(area);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(area);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(24, 8, 24, 8);
    v->setSpacing(0);
    // The sites come from the services handed to the view and not from the board, so the page is
    // filled once, here.
    for (const PlazaHostedWebsite& site : m_services.hostedWebsites) {
        auto* symbol = new PlazaSymbolView(QStringLiteral("globe"), 20, PlazaVisualStyle::blue, content);
        symbol->setFixedWidth(32);
        plaza::ui::setAccessibleHidden(symbol);
        auto* texts = new QWidget(content);
        auto* tv = new QVBoxLayout(texts);
        tv->setContentsMargins(0, 0, 0, 0);
        tv->setSpacing(4);
        tv->addWidget(label(site.name, PlazaTokens::Typeface::bodyStrong(), PlazaVisualStyle::ink, texts));
        tv->addWidget(caption(site.host, texts));
        texts->setProperty("grows", true);
        QWidget* visit = nullptr;
        QWidget* edit = nullptr;
        const QUrl live(QStringLiteral("https://") + site.host, QUrl::StrictMode);
        if (live.isValid() && !live.host().isEmpty()) {
            auto* b = button(QStringLiteral("Visit"), PlazaButtonStyle::Variant::ghost);
            b->setAccessibleName(QStringLiteral("Visit ") + site.name);
            connect(b, &QPushButton::clicked, this, [this, live] { openLink(live); });
            visit = b;
        }
        const QUrl editor(QStringLiteral("https://") + site.editorHost + QStringLiteral("/_quill/cms"), QUrl::StrictMode);
        if (editor.isValid() && !editor.host().isEmpty()) {
            auto* b = button(QStringLiteral("Edit site"), PlazaButtonStyle::Variant::ghost);
            b->setAccessibleName(QStringLiteral("Edit ") + site.name);
            connect(b, &QPushButton::clicked, this, [this, editor] { openLink(editor); });
            edit = b;
        }
        auto* r = row(content, {symbol, texts, visit, edit}, false);
        // row() sets its margins to zero and its spacing to 8; this list wants more air between
        // the lines and overrides both afterwards.
        r->layout()->setContentsMargins(0, 7, 0, 7);
        r->layout()->setSpacing(14);
        v->addWidget(r);
    }
    v->addStretch(1);
    // The page is complete before it is handed over, and the two background flags are cleared
    // after this call because setWidget switches the content's flag on.
    area->setWidget(content);
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    m_websitesPane = area;
    m_panes->addWidget(area);
}
