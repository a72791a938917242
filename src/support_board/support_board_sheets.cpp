// The Work tab's sheets (new task, filters, save or rename a view) and the confirmations.
#include "support_board/support_board_view.h"
#include "support_board/support_board_view_parts.h"

#include "design/dialogs.h"
#include "design/plain_text.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace PlazaSupportUI;

namespace {

// A saved view as a question names it: its name, sharing and stored query.
bool sameSavedView(const PlazaSupportSavedView& a, const PlazaSupportSavedView& b) {
    // The configs are compared as parsed view states, so two stored forms that parse to equal
    // states count as the same view. The owner is not compared, so a change there alone does not
    // count as a change of the view.
    return a.id == b.id && a.name == b.name && a.shared == b.shared &&
           PlazaSupportViewState::fromConfig(a.config) == PlazaSupportViewState::fromConfig(b.config);
}

QHBoxLayout* buttonRow() {
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    return h;
}

}  // namespace

// Asks before overwriting a shared view for everyone. The view and the working state are copied
// when the question opens and checked twice: the confirm callback compares the working state, and
// closeWhenGone withdraws the question as soon as either no longer matches.
void NativeSupportView::confirmUpdate(const PlazaSupportSavedView& view) {
    // A copy taken now, because the comparisons below need the state the question was worded from,
    // not the one current when they run.
    const PlazaSupportViewState state = m_model->viewState();
    auto* dialog = PlazaDialog::confirm(
        this,
        PlazaConfirmation{QStringLiteral("Save changes to “") + view.name + QStringLiteral("”?"),
                          QStringLiteral("This view is shared. Everyone who opens it will see the new ") +
                              m_model->viewChanges().join(QStringLiteral(", ")) + u'.',
                          QStringLiteral("Save for everyone"), PlazaConfirmation::Kind::ordinary},
        [this, view, state] {
            // The view and the working state the question named, or nothing.
            if (m_model->viewState() != state) return;
            PlazaSupportBoardModel::spawn(m_model->updateView(view));
        });
    // The question stands only while the same view is active and unchanged. If a reload renames
    // it, or another view or none becomes active, this returns false and the dialog closes.
    closeWhenGone(dialog, [this, view, state] {
        const auto now = m_model->activeSaved();
        return now && sameSavedView(*now, view) && m_model->viewState() == state;
    }, QStringLiteral("The view changed while the question was open. Check it, then save again."));
}

// Asks before deleting a view. Unlike confirmUpdate it doesn't need the view to be the active one,
// only to be still in the saved list and unchanged, so edits to the working filters leave the
// question open.
void NativeSupportView::confirmDelete(const PlazaSupportSavedView& view) {
    auto* dialog = PlazaDialog::confirm(
        this,
        PlazaConfirmation{QStringLiteral("Delete the view “") + view.name + QStringLiteral("”?"),
                          view.shared ? QStringLiteral("It disappears for everyone on the team. Tasks stay in Support.")
                                      : QStringLiteral("Tasks in this view stay in Support."),
                          QStringLiteral("Delete view"), PlazaConfirmation::Kind::destructive},
        [this, view] { PlazaSupportBoardModel::spawn(m_model->deleteView(view)); });
    // Looks the view up by id in the current list, then compares the rest, so a view renamed,
    // reshared or given another query in the meantime withdraws the question too.
    closeWhenGone(dialog, [this, view] {
        for (const PlazaSupportSavedView& v : m_model->savedViews())
            if (v.id == view.id) return sameSavedView(v, view);
        // No saved view has this id any more, so there is nothing left to delete.
        return false;
    }, QStringLiteral("The view changed while the question was open. Check it, then delete it again."));
}

// Ties an open confirmation to the record it names. Each of the model's change signals listed
// below runs the check; when stillShown returns false the dialog is rejected, so its confirm
// action does not run, and the notice goes to the model's error banner.
void NativeSupportView::closeWhenGone(PlazaDialog* dialog, std::function<bool()> stillShown, QString notice) {
    if (!dialog) return;
    // After reject the dialog is hidden, so the visibility test stops later signals from posting
    // the notice a second time. It comes first, so stillShown isn't evaluated for a closed
    // question.
    const auto check = [this, dialog, stillShown = std::move(stillShown), notice = std::move(notice)] {
        if (!dialog->isVisible() || stillShown()) return;
        // The question named a record that is no longer the one shown: it closes unanswered,
        // and the banner says why.
        dialog->reject();
        // After the reload that replaced it has finished (it clears the banner as it lands).
        QMetaObject::invokeMethod(m_model, [model = QPointer<PlazaSupportBoardModel>(m_model), notice] {
            if (model) model->setError(notice);
        }, Qt::QueuedConnection);
    };
    // The braced list works because these signals share one member pointer type; a signal with
    // other parameters needs its own connect. The dialog is the context object, so the connections
    // end when it is destroyed.
    for (auto signal : {&PlazaSupportBoardModel::boardChanged, &PlazaSupportBoardModel::viewChanged,
                        &PlazaSupportBoardModel::postsChanged, &PlazaSupportBoardModel::tabChanged})
        connect(m_model, signal, dialog, check);
}

// Opens the sheet for a new task. What is typed lives in the model (newTitle, newClient), not in
// the widgets: edits are written there at once, createTask takes no arguments, and the lambdas
// read the model again each time they run.
void NativeSupportView::openNewTask() {
    // Must run before the fields are built, since they take their first values from the model.
    m_model->prepareNewTask();
    QVBoxLayout* v = nullptr;
    QDialog* d = sheet(this, QStringLiteral("New support task"), 430, &v);
    auto* title = new QLineEdit(m_model->newTitle, d);
    title->setPlaceholderText(QStringLiteral("Task title"));
    title->setAccessibleName(QStringLiteral("Task title"));
    title->setStyleSheet(plaza::ui::fieldStyleSheet());
    v->addWidget(title);
    auto* client = new PlazaSupportPicker(QStringLiteral("Client"), d);
    client->setOptions(writableClientOptions());
    client->setCurrent(m_model->newClient);
    auto* clientRow = new QHBoxLayout;
    clientRow->addWidget(caption(QStringLiteral("Client"), d));
    clientRow->addWidget(client);
    clientRow->addStretch(1);
    v->addLayout(clientRow);
    auto* error = new PlazaErrorBanner(m_model->newTaskError, {}, d);
    error->setVisible(!m_model->newTaskError.isEmpty());
    v->addWidget(error);
    auto* buttons = buttonRow();
    auto* cancel = button(QStringLiteral("Cancel"));
    auto* create = button(QStringLiteral("Create task"), PlazaButtonStyle::Variant::primary);
    create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    v->addLayout(buttons);
    // Held: the create of what is typed now (another title or client may go).
    const auto check = [this, create] {
        // A title of spaces only trims to nothing and keeps the button disabled. The held key is
        // asked for anew on each check because it depends on the title and client.
        create->setEnabled(!m_model->busy() && !m_model->isHeld(m_model->newTaskKey()) && !m_model->newTitle.trimmed().isEmpty());
    };
    check();
    // textEdited fires for the user's typing but not for setText, so the refill from the model
    // further down doesn't come back through here. The title is stored before check, which reads
    // it from the model.
    connect(title, &QLineEdit::textEdited, d, [this, check](const QString& s) {
        m_model->newTitle = s;
        check();
    });
    // The choice goes to the model first, then to the picker's own display, and check runs last
    // because a different client can change whether this create is held.
    client->onChosen = [this, client, check](const QString& key) {
        m_model->newClient = key;
        client->setCurrent(key);
        check();
    };
    connect(m_model, &PlazaSupportBoardModel::busyChanged, d, check);
    connect(m_model, &PlazaSupportBoardModel::heldChanged, d, check);
    connect(m_model, &PlazaSupportBoardModel::formsChanged, d, [this, error, title] {
        error->setMessage(m_model->newTaskError);
        error->setVisible(!m_model->newTaskError.isEmpty());
        // Set only when it differs: setText moves the cursor to the end and drops the undo
        // history, which would disturb someone typing whenever formsChanged arrives.
        if (title->text() != m_model->newTitle) title->setText(m_model->newTitle);
    });
    // A create whose answer was lost and that a later read shows: the sheet is done when it was
    // the create of what the sheet holds (its title, let go of by the read, or still typed).
    QPointer<QDialog> closing(d);
    connect(m_model, &PlazaSupportBoardModel::writeSettled, d, [this, closing](const QString& key, bool happened) {
        // A create that settles without having happened leaves the sheet open with its text. A
        // settled create for some other title doesn't close it either, as long as the title here
        // isn't blank.
        if (closing && happened && key.startsWith(QLatin1String("support.task.create/")) &&
            (key == m_model->newTaskKey() || m_model->newTitle.trimmed().isEmpty()))
            closing->accept();
    });
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<QDialog> dialog(d);
    connect(create, &QPushButton::clicked, d, [this, dialog] {
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // keeps its parameters alive across co_await, while captures would live in the temporary
        // lambda object, which is gone by then.
        PlazaSupportBoardModel::spawn([](PlazaSupportBoardModel* m, QPointer<QDialog> dialog) -> QCoro::Task<void> {
            const bool created = co_await m->createTask();
            // The dialog may have been closed and destroyed during the wait, so the QPointer is
            // tested again. When createTask returns false the sheet stays open for another try.
            if (created && dialog) dialog->accept();
        }(m_model, dialog));
    });
    // open() returns at once instead of waiting for the answer, so the handlers above outlive this
    // function and must hold copies, never references to its locals.
    d->open();
}

// Opens the filter sheet. There is no separate draft: each control writes straight to the model's
// view state, and viewChanged runs the refreshers that bring the controls back in line with it.
// Done therefore only closes the sheet, and closing it in another way undoes nothing.
void NativeSupportView::openFilters() {
    QVBoxLayout* v = nullptr;
    QDialog* d = sheet(this, QStringLiteral("Filter work"), 470, &v);
    auto* count = pill(QString(), PlazaPillTone::info);
    v->itemAt(0)->widget()->setParent(nullptr);
    auto* head = new QHBoxLayout;
    head->addWidget(label(QStringLiteral("Filter work"), PlazaTokens::Typeface::dialogTitle(), PlazaVisualStyle::ink, d));
    head->addStretch(1);
    head->addWidget(count);
    delete v->takeAt(0);
    v->insertLayout(0, head);
    auto* area = new QScrollArea(d);
    plaza::ui::styleScrollBars(area);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Long lists scroll within this height, while the button row sits outside the area and stays
    // in view.
    area->setMaximumHeight(460);
    auto* content = new QWidget(area);
    auto* cv = new QVBoxLayout(content);
    cv->setSpacing(12);
    // One entry for each control that shows part of the view state. The list is copied into
    // refresh below, so a control has to be added before that point to be kept up to date.
    QList<std::function<void()>> refreshers;
    // Adds a checkbox with a way to read its value from a view state and a way to write it. This
    // helper captures by reference because it runs only while the sheet is being built; the
    // lambdas it stores or connects copy what they need.
    const auto toggle = [&](QLayout* into, const QString& title, std::function<bool(const PlazaSupportViewState&)> get,
                            std::function<void(PlazaSupportViewState&, bool)> set) {
        auto* box = new QCheckBox(menuText(title), content);
        into->addWidget(box);
        refreshers.append([this, box, get] {
            // Without the blocker, setChecked would emit toggled and write the state back to the
            // model in the middle of a refresh.
            const QSignalBlocker block(box);
            box->setChecked(get(m_model->viewState()));
        });
        connect(box, &QCheckBox::toggled, d, [this, set](bool on) {
            // Starts from the model's current state and changes one part of it, so earlier choices
            // are kept: ticking "Me" and then "Unassigned" leaves both values in the assignees
            // set.
            PlazaSupportViewState s = m_model->viewState();
            set(s, on);
            m_model->setViewState(s);
        });
    };
    // A checkbox for one value of a named set: ticked means the set contains the value, and
    // toggling inserts or removes it.
    const auto member = [&](QLayout* into, const QString& title, const QString& field, const QString& value) {
        toggle(into, title, [field, value](const PlazaSupportViewState& s) {
            return const_cast<PlazaSupportViewState&>(s).set(field)->contains(value);
        }, [field, value](PlazaSupportViewState& s, bool on) {
            if (on) s.set(field)->insert(value);
            else s.set(field)->remove(value);
        });
    };
    toggle(cv, QStringLiteral("Assigned to me"), [](const auto& s) { return s.onlyMe; }, [](auto& s, bool on) { s.onlyMe = on; });
    toggle(cv, QStringLiteral("Show completed (last 30 days)"), [](const auto& s) { return s.showDone; },
           [](auto& s, bool on) { s.showDone = on; });
    toggle(cv, QStringLiteral("Show subtasks"), [](const auto& s) { return s.showSubtasks; },
           [](auto& s, bool on) { s.showSubtasks = on; });
    auto* due = new PlazaSupportPicker(QStringLiteral("Due"), content);
    // The empty id stands for no due filter and comes first, ahead of the model's own choices.
    QList<PlazaSupportOption> dueOptions{{QString(), QStringLiteral("Any date")}};
    dueOptions.append(PlazaSupportViewState::dueFilters());
    due->setOptions(dueOptions);
    auto* dueRow = new QHBoxLayout;
    dueRow->addWidget(caption(QStringLiteral("Due"), content));
    dueRow->addWidget(due);
    dueRow->addStretch(1);
    cv->addLayout(dueRow);
    refreshers.append([this, due] { due->setCurrent(m_model->viewState().due); });
    due->onChosen = [this](const QString& id) {
        PlazaSupportViewState s = m_model->viewState();
        s.due = id;
        m_model->setViewState(s);
    };
    // A copy from the moment of opening. The groups are built from it once, so a board that loads
    // later adds no checkboxes to an open sheet. With no board yet, the lists taken from it are
    // empty.
    const PlazaSupportBoard board = m_model->board().value_or(PlazaSupportBoard{});
    const auto group = [&](const QString& title) {
        auto* box = new QGroupBox(title, content);
        auto* gv = new QVBoxLayout(box);
        cv->addWidget(box);
        return gv;
    };
    QVBoxLayout* g = group(QStringLiteral("Status"));
    for (const QString& s : board.statuses) member(g, s, QStringLiteral("statuses"), s);
    g = group(QStringLiteral("Priority"));
    for (const QString& p : board.priorities) member(g, p, QStringLiteral("priorities"), p);
    g = group(QStringLiteral("Assignee"));
    const QString me = m_model->meID();
    // My own entry comes first and needs a known id; the loop below skips that id so the same
    // person doesn't get two checkboxes.
    if (!me.isEmpty()) member(g, QStringLiteral("Me"), QStringLiteral("assignees"), me);
    // Tasks without an assignee are filtered through the value "none", kept in the same set as the
    // people's ids.
    member(g, QStringLiteral("Unassigned"), QStringLiteral("assignees"), QStringLiteral("none"));
    for (const PlazaPerson& p : board.users.value_or(QList<PlazaPerson>{}))
        if (p.id != me) member(g, p.name, QStringLiteral("assignees"), p.id);
    if (board.tags && !board.tags->isEmpty()) {
        g = group(QStringLiteral("Type"));
        for (const QString& t : *board.tags) member(g, t, QStringLiteral("tags"), t);
    }
    g = group(QStringLiteral("Client"));
    for (const PlazaSupportClient& c : board.clients) member(g, c.name, QStringLiteral("clients"), c.key);
    // Set only after content has its layout, as QScrollArea requires for the widget to show.
    area->setWidget(content);
    v->addWidget(area);
    auto* buttons = new QHBoxLayout;
    auto* clear = button(QStringLiteral("Clear filters"));
    connect(clear, &QPushButton::clicked, d, [this] { m_model->clearFilters(); });
    auto* done = button(QStringLiteral("Done"), PlazaButtonStyle::Variant::primary);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, d, &QDialog::accept);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(done);
    v->addLayout(buttons);
    // Brings all controls in line with the model, then the count: with 3 filters the pill reads "3
    // active", with 0 it is hidden and Clear filters is disabled.
    const auto refresh = [this, refreshers, count, clear] {
        for (const auto& r : refreshers) r();
        const int n = m_model->viewState().filterCount();
        count->setText(QString::number(n) + QStringLiteral(" active"));
        count->setVisible(n > 0);
        clear->setEnabled(n > 0);
    };
    refresh();
    // Also covers changes made by Clear filters, which touches only the model and leaves the
    // checkboxes to this refresh.
    connect(m_model, &PlazaSupportBoardModel::viewChanged, d, refresh);
    d->open();
}

// One sheet for two jobs: with a view given it renames or shares that view, without one it saves
// the current working state as a new view. Name and sharing are held in the model while the sheet
// is open, and the matching prepare call has to come before the widgets read them.
void NativeSupportView::openViewSheet(std::optional<PlazaSupportSavedView> rename) {
    if (rename) m_model->prepareRenameSheet(*rename);
    else m_model->prepareCreateSheet();
    QVBoxLayout* v = nullptr;
    QDialog* d = sheet(this, rename ? QStringLiteral("Rename or share view") : QStringLiteral("Save as new view"), 420, &v);
    auto* name = new QLineEdit(m_model->saveViewName, d);
    name->setPlaceholderText(QStringLiteral("Name, e.g. Late blog posts"));
    name->setAccessibleName(QStringLiteral("View name"));
    name->setStyleSheet(plaza::ui::fieldStyleSheet());
    v->addWidget(name);
    auto* tooLong = label(QStringLiteral("Use 60 characters or fewer."), PlazaTokens::Typeface::small(), PlazaVisualStyle::bad, d);
    auto* counter = caption(QString(), d);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(tooLong);
    countRow->addStretch(1);
    countRow->addWidget(counter);
    v->addLayout(countRow);
    // The summary rows below are filled from this copy once and are not part of refresh.
    const PlazaSupportViewState s = m_model->viewState();
    if (!rename) {
        v->addWidget(caption(QStringLiteral("Saves the search, filters, layout, grouping, sort and Done/Subtasks toggles."), d));
        v->addWidget(new PlazaDetailRow(QStringLiteral("Layout"), PlazaSupportViewState::labelOf(PlazaSupportViewState::layouts(), s.layout), d));
        v->addWidget(new PlazaDetailRow(QStringLiteral("Group · Sort"),
                                        PlazaSupportViewState::labelOf(PlazaSupportViewState::groups(), s.group) +
                                            QStringLiteral(" · ") + PlazaSupportViewState::labelOf(PlazaSupportViewState::sorts(), s.sort),
                                        d));
        v->addWidget(new PlazaDetailRow(QStringLiteral("Filters"),
                                        s.filterCount() > 0 ? QString::number(s.filterCount()) + QStringLiteral(" active")
                                                            : QStringLiteral("None"),
                                        d));
    } else {
        v->addWidget(caption(QStringLiteral("Changes the name or who can see it. The filters stay as saved; use Save changes for those."), d));
        if (!rename->mine)
            v->addWidget(new PlazaDetailRow(QStringLiteral("Owner"), rename->owner.value_or(QStringLiteral("A teammate")), d));
    }
    // Both stay null for anyone who isn't an admin, hence the null tests before they are used
    // below.
    QCheckBox* share = nullptr;
    PlazaLabel* shareNote = nullptr;
    if (m_model->isAdmin()) {
        share = new QCheckBox(QStringLiteral("Share with the whole team"), d);
        share->setChecked(m_model->saveViewShared);
        shareNote = caption(QString(), d);
        v->addWidget(share);
        v->addWidget(shareNote);
    } else {
        v->addWidget(caption(QStringLiteral("Only you see this view. Admins can share views with the team."), d));
    }
    auto* error = new PlazaErrorBanner(QString(), {}, d);
    error->hide();
    v->addWidget(error);
    auto* buttons = buttonRow();
    auto* cancel = button(QStringLiteral("Cancel"));
    auto* save = button(rename ? QStringLiteral("Save") : QStringLiteral("Save view"), PlazaButtonStyle::Variant::primary);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    v->addLayout(buttons);
    // Empty when a new view is being saved. The writeSettled handler uses that to tell the two
    // jobs apart.
    const QString renameKey = rename ? PlazaSupportBoardModel::heldKey(QStringLiteral("view"), rename->id) : QString();
    const auto refresh = [this, rename, tooLong, counter, save, shareNote, error, renameKey] {
        // Held: the rename of this view, or the new view of the name typed now.
        const QString held = rename ? renameKey : m_model->newViewKey();
        // Length and limit apply to the trimmed name, so surrounding spaces don't count and a name
        // of spaces only shows 0/60.
        const QString trimmed = m_model->saveViewName.trimmed();
        const int length = PlazaSupportBoardModel::nameLength(trimmed);
        tooLong->setVisible(length > 60);
        counter->setText(QString::number(length) + QStringLiteral("/60"));
        // A length of 60 is still accepted; 61 shows the warning and disables Save, and so does 0,
        // without the warning.
        bool enabled = !m_model->busy() && !m_model->isHeld(held) && length > 0 && length <= 60;
        // A rename that changes neither name nor sharing has nothing to save.
        if (rename && trimmed == rename->name && m_model->saveViewShared == rename->shared) enabled = false;
        save->setEnabled(enabled);
        if (shareNote)
            shareNote->setText(m_model->saveViewShared ? QStringLiteral("Everyone in Support sees this view. Admins can change it.")
                                                       : QStringLiteral("Only you see this view."));
        error->setMessage(m_model->viewSheetError);
        error->setVisible(!m_model->viewSheetError.isEmpty());
    };
    refresh();
    // The model is updated before refresh, which measures the name held there and not the text in
    // the field.
    connect(name, &QLineEdit::textEdited, d, [this, refresh](const QString& text) {
        m_model->saveViewName = text;
        refresh();
    });
    if (share)
        connect(share, &QCheckBox::toggled, d, [this, refresh](bool on) {
            m_model->saveViewShared = on;
            refresh();
        });
    connect(m_model, &PlazaSupportBoardModel::busyChanged, d, refresh);
    connect(m_model, &PlazaSupportBoardModel::heldChanged, d, refresh);
    connect(m_model, &PlazaSupportBoardModel::formsChanged, d, refresh);
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    QPointer<QDialog> dialog(d);
    // Closes the sheet when its own write turns out to have gone through, even if the save below
    // didn't report it. A rename is matched by its exact key; a new view by the key for the
    // current name, or by any settled view create once the name is blank.
    connect(m_model, &PlazaSupportBoardModel::writeSettled, d, [this, dialog, renameKey](const QString& key, bool happened) {
        if (!dialog || !happened) return;
        const bool mine = renameKey.isEmpty() ? key.startsWith(QLatin1String("support.view.create/")) &&
                                                    (key == m_model->newViewKey() || m_model->saveViewName.trimmed().isEmpty())
                                              : key == renameKey;
        if (mine) dialog->accept();
    });
    connect(save, &QPushButton::clicked, d, [this, dialog, rename] {
        // Passed as parameters for the same reason as in openNewTask: rename and the dialog
        // pointer must survive the wait inside the coroutine.
        PlazaSupportBoardModel::spawn([](PlazaSupportBoardModel* m, QPointer<QDialog> dialog,
                                         std::optional<PlazaSupportSavedView> rename) -> QCoro::Task<void> {
            const bool closed = co_await m->saveView(rename);
            // Closes only when saveView returns true and the dialog still exists; otherwise the
            // sheet keeps what was entered.
            if (closed && dialog) dialog->accept();
        }(m_model, dialog, rename));
    });
    d->open();
}
