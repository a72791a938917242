/*
 * Builds the form sheets of the client record page, one builder function per sheet kind, and hands
 * back the finished sheet or null. A builder adds the fields, then gives the sheet callbacks that
 * read the fields live: one says whether Save may run, another starts the matching save on the
 * model. The checks and the change comparison come from the shared rules, so the builders mostly
 * wire widgets to them. After building, the sheet is tied to the model's held writes, which lets
 * it wait for, or close on, the outcome of its own save. The save callbacks hold the model through
 * a guarded pointer, because a sheet may outlive it.
 */
#include "clients/client_sheets.h"

#include "clients/client_record_model.h"
#include "clients/client_widgets.h"
#include "clients/form_sheet.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "crm/crm_edit.h"
#include "design/plain_text.h"
#include "design/widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace PlazaClientRecord;
using PlazaCRMEdit::trimSpaces;
using PlazaCRMEdit::trimSpacesAndLineBreaks;

namespace {

// An already finished task for save callbacks whose model is gone. The returns of a lambda must
// agree on one type, so the early exit has to hand back a task just as the model's save methods
// do.
QCoro::Task<void> nothing() { co_return; }

// The sheet follows the write its last save sent: while that write is held Save waits and the
// notice shows; a read that finds it done closes the sheet, unless a field was changed since
// (then what was typed stays, and the page says what the read found).
void followWrite(PlazaFormSheet* sheet, PlazaClientRecordModel& model) {
    // State shared by the callbacks below. It sits behind a shared pointer because they run long
    // after this function has returned; the last callback to go frees it.
    struct Sent {
        QString key;
        bool editedSince = false;
    };
    auto sent = std::make_shared<Sent>();
    QPointer<PlazaClientRecordModel> m(&model);
    // A new send starts the tracking afresh: the edits made before it are part of what was sent,
    // so the flag drops back to false. With the sheet as context object, this connection ends when
    // the sheet is destroyed.
    QObject::connect(&model, &PlazaClientRecordModel::sheetWriteSent, sheet, [sent](const PlazaWrite& w) {
        sent->key = w.key;
        sent->editedSince = false;
    });
    QObject::connect(sheet, &PlazaFormSheet::edited, sheet, [sent] { sent->editedSince = true; });
    // An empty text means nothing is held: the model is gone, this sheet has not sent a write yet,
    // or the hold on its key has been released. The hold is looked up on each call and not
    // remembered, so the answer follows the model's current state.
    sheet->setHeld([m, sent]() -> QString {
        if (!m || sent->key.isEmpty()) return {};
        const auto held = m->api().holds().held(sent->key);
        return held ? held->notice : QString();
    });
    // The held callback is pulled by the sheet and signals nothing itself, so a change in the
    // model has to prompt the sheet to look again.
    QObject::connect(&model, &PlazaClientRecordModel::changed, sheet, &PlazaFormSheet::refresh);
    // Four conditions keep the sheet open: the reading is about another write, the write did not
    // happen, a save is still running, or a field was edited after the send. For example, a note
    // sent as "Call Monday" and then extended to "Call Monday at 9" stays on screen even when the
    // first text is found to be stored, since closing would lose the added words.
    QObject::connect(&model, &PlazaClientRecordModel::writeRead, sheet, [sheet, sent](const PlazaWriteReading& r) {
        if (r.key != sent->key || !r.happened || sheet->busy() || sent->editedSince) return;
        sheet->accept();
    });
}

// A problem shows once the sheet's first field holds something (a fresh form shows none).
void showProblem(PlazaFormSheet* sheet, const std::optional<QString>& problem, bool firstFieldFilled) {
    // Hiding the text does not enable Save: the callers' save condition asks for the problem
    // itself, whether or not it is shown. An empty string clears a message shown earlier.
    sheet->setProblem(problem && firstFieldFilled ? *problem : QString());
}

// A small menu button beside a field that puts one of `choices` into it.
QToolButton* choicesButton(const QString& title, const QStringList& choices, QLineEdit* field,
                           const std::optional<QString>& clearTitle = std::nullopt) {
    // Created without a parent; the caller's layout has to take it in, which gives it an owner.
    auto* button = new QToolButton;
    button->setText(title);
    button->setAccessibleName(title);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFocusPolicy(Qt::StrongFocus);
    // The button does not take ownership in setMenu, so the menu gets the button as its parent
    // here and is deleted with it.
    auto* menu = new QMenu(button);
    // Clearing goes through the field, so its textChanged signal fires as it does for typing, and
    // the sheet learns of the edit. The field is the context object, so an action cannot reach a
    // field that has been destroyed.
    if (clearTitle) QObject::connect(menu->addAction(*clearTitle), &QAction::triggered, field, [field] { field->clear(); });
    // The field receives the choice itself, not the form prepared for the menu label.
    for (const QString& choice : choices)
        QObject::connect(menu->addAction(plaza::ui::literalText(choice)), &QAction::triggered, field, [field, choice] { field->setText(choice); });
    button->setMenu(menu);
    plaza::clients::styleField(button);
    return button;
}

// Edits the name and the plain board fields of an existing record. The sheet keeps its own copy of
// the details it was opened with; checks and changes are worked out against that copy, even if the
// model loads a newer profile meanwhile.
PlazaFormSheet* detailsSheet(const PlazaRIR360Profile::Details& details, PlazaClientRecordModel& model, QWidget* parent) {
    auto* sheet = new PlazaFormSheet(QStringLiteral("Edit record details"),
                                     QStringLiteral("Changes the board record itself. Board automations run as if "
                                                    "edited on the board."),
                                     QStringLiteral("Save details"), parent);
    auto* name = sheet->addLineEdit(QStringLiteral("Name"), details.name, QStringLiteral("Company or client name"));
    // Holds the current text by field id. The editors write into it and the callbacks read it, so
    // it is shared and not copied: a copy in a lambda would stay at the opening values.
    auto values = std::make_shared<QMap<QString, QString>>();
    // When an id occurs twice, the first field's value is the starting one.
    for (const auto& f : details.fields)
        if (!values->contains(f.id)) values->insert(f.id, f.value);
    // Long text gets a multi-line editor and the other types a single line. The two widgets have
    // different change signals, the multi-line one carrying no text, so that handler reads the
    // editor back itself.
    for (const auto& f : details.fields) {
        const QString id = f.id;
        if (f.type == QStringLiteral("long_text")) {
            auto* editor = sheet->addTextEdit(f.title, values->value(id), 80);
            QObject::connect(editor, &QPlainTextEdit::textChanged, sheet,
                             [values, id, editor] { values->insert(id, editor->toPlainText()); });
        } else {
            auto* field = sheet->addLineEdit(f.title, values->value(id), f.title);
            QObject::connect(field, &QLineEdit::textChanged, sheet,
                             [values, id](const QString& t) { values->insert(id, t); });
        }
    }
    if (details.fields.isEmpty())
        sheet->addWidget(plaza::clients::text(
            QStringLiteral("This board has no plain fields that can be edited here. Card, bank and password columns "
                           "never are."),
            plaza::clients::caption(), PlazaTokens::mutedForeground));
    auto problem = [name, values, details] { return detailsProblem(name->text(), *values, details); };
    // Save needs valid input and a real difference: either a new name or at least one changed
    // field. Opening the sheet and changing nothing leaves Save off, as does typing a value and
    // then restoring it.
    sheet->setCanSave([problem, name, values, details] {
        return !problem() && (renamedDetails(name->text(), details) ||
                              !PlazaCRMEdit::detailChanges(details.fields, *values).isEmpty());
    });
    // Shown without waiting for the name to be filled, unlike the sheets that use showProblem:
    // this form starts from an existing record, so an emptied name is an edit and not an untouched
    // form.
    QObject::connect(sheet, &PlazaFormSheet::edited, sheet, [sheet, problem] { sheet->setProblem(problem().value_or(QString())); });
    QPointer<PlazaClientRecordModel> m(&model);
    // Sends the version the sheet was opened with together with the differences from that same
    // copy. The two belong together; pairing these changes with a version read at save time would
    // misstate what they were based on.
    sheet->setSave([m, name, values, details] {
        if (!m) return nothing();
        return m->saveDetails(details.version, renamedDetails(name->text(), details),
                              PlazaCRMEdit::detailChanges(details.fields, *values));
    });
    return sheet;
}

// Adds a custom field, or edits one when the sheet carries a key. The key as it was on opening
// travels with the save, so a rename can be told from a new field.
PlazaFormSheet* customFieldSheet(const ClientSheet& s, PlazaClientRecordModel& model, QWidget* parent) {
    auto* sheet = new PlazaFormSheet(s.customKey ? QStringLiteral("Edit custom field") : QStringLiteral("Add a custom field"),
                                     QStringLiteral("Visible to everyone who can see this client."),
                                     QStringLiteral("Save field"), parent);
    auto* key = sheet->addLineEdit(QStringLiteral("Field"), s.customKey.value_or(QString()),
                                   QStringLiteral("For example: Fleet size"));
    auto* value = sheet->addLineEdit(QStringLiteral("Value"), s.customValue, QStringLiteral("Value"));
    // The names taken at the moment of opening, copied into the callbacks; a field added to the
    // profile later is not seen by this sheet's check. A profile that is not loaded, or has no
    // custom values, gives an empty set.
    QSet<QString> existing;
    if (model.profile() && model.profile()->client.custom)
        for (auto it = model.profile()->client.custom->cbegin(); it != model.profile()->client.custom->cend(); ++it)
            existing.insert(it.key());
    // Goes into the check along with the taken names, since the edited field's own name is among
    // them and must not count against itself.
    const std::optional<QString> original = s.customKey;
    auto problem = [key, value, original, existing] { return customFieldProblem(key->text(), value->text(), original, existing); };
    sheet->setCanSave([problem] { return !problem(); });
    QObject::connect(sheet, &PlazaFormSheet::edited, sheet,
                     [sheet, problem, key] { showProblem(sheet, problem(), !key->text().isEmpty()); });
    QPointer<PlazaClientRecordModel> m(&model);
    sheet->setSave([m, key, value, original] {
        if (!m) return nothing();
        return m->saveCustomField(original, trimSpacesAndLineBreaks(key->text()), value->text());
    });
    return sheet;
}

// Serves both cases: without a contact the fields start empty and the save receives none, which
// marks it as a new contact.
PlazaFormSheet* contactSheet(const std::optional<PlazaCRMContact>& contact, PlazaClientRecordModel& model,
                             QWidget* parent) {
    auto* sheet = new PlazaFormSheet(contact ? QStringLiteral("Edit contact") : QStringLiteral("New contact"), QString(),
                                     contact ? QStringLiteral("Save contact") : QStringLiteral("Add contact"), parent);
    auto* name = sheet->addLineEdit(QStringLiteral("Name"), contact ? contact->name : QString(), QStringLiteral("Full name"));
    auto* title = sheet->addLineEdit(QStringLiteral("Title"), contact ? contact->title.value_or(QString()) : QString(),
                                     QStringLiteral("Role at the company"));
    auto* email = sheet->addLineEdit(QStringLiteral("Email"), contact ? contact->email.value_or(QString()) : QString(),
                                     QStringLiteral("name@company.com"));
    auto* phone = sheet->addLineEdit(QStringLiteral("Phone"), contact ? contact->phone.value_or(QString()) : QString(),
                                     QStringLiteral("Phone"));
    // Stays null for a new contact, which has no such box. The save callback tests the pointer
    // first, so a new contact is sent as not primary.
    QCheckBox* primary = nullptr;
    if (contact) {
        primary = new QCheckBox(QStringLiteral("Primary contact"));
        primary->setChecked(contact->isPrimary());
        plaza::clients::styleField(primary);
        sheet->addWidget(primary);
    }
    auto problem = [name, email] { return contactProblem(name->text(), email->text()); };
    sheet->setCanSave([problem] { return !problem(); });
    QObject::connect(sheet, &PlazaFormSheet::edited, sheet,
                     [sheet, problem, name] { showProblem(sheet, problem(), !name->text().isEmpty()); });
    QPointer<PlazaClientRecordModel> m(&model);
    sheet->setSave([m, contact, name, title, email, phone, primary] {
        if (!m) return nothing();
        // Name and email are trimmed here, while title and phone are handed over as typed.
        return m->saveContact(contact, trimSpacesAndLineBreaks(name->text()), title->text(), trimSpaces(email->text()),
                              phone->text(), primary && primary->isChecked());
    });
    return sheet;
}

// Creates a task, or edits one when it is given. The task is captured by value, so the comparison
// with the original holds even after the model has reloaded its list.
PlazaFormSheet* taskSheet(const std::optional<PlazaRIR360Profile::Task>& task, PlazaClientRecordModel& model,
                          QWidget* parent) {
    auto* sheet = new PlazaFormSheet(task ? QStringLiteral("Edit task") : QStringLiteral("New client task"),
                                     QStringLiteral("Tasks stay on this client record. Nothing is sent to the client."),
                                     task ? QStringLiteral("Save task") : QStringLiteral("Create task"), parent);
    auto* name = sheet->addLineEdit(QStringLiteral("Task"), task ? task->name : QString(),
                                    QStringLiteral("What needs to happen"));
    auto* due = sheet->addLineEdit(QStringLiteral("Due date"), task ? task->due_date : QString(),
                                   QStringLiteral("YYYY-MM-DD (optional)"));
    sheet->addLabel(QStringLiteral("Assignee"));
    // This row is put together by hand because the field shares its line with the team button.
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* assignee = new QLineEdit(task ? task->assignee : QString());
    assignee->setPlaceholderText(QStringLiteral("Name (optional)"));
    assignee->setAccessibleName(QStringLiteral("Assignee"));
    plaza::clients::styleField(assignee);
    // Without this connection a changed assignee would not count as an edit: the problem text
    // would not be updated, and a finished write could close the sheet over the newer name.
    QObject::connect(assignee, &QLineEdit::textChanged, sheet, &PlazaFormSheet::edited);
    rowLayout->addWidget(assignee, 1);
    QStringList people;
    if (model.meta())
        for (const auto& u : model.meta()->users) people << u.name;
    // With no team names to offer, for instance before the meta data is there, the button is left
    // out and the name can still be typed.
    if (!people.isEmpty())
        rowLayout->addWidget(choicesButton(QStringLiteral("Team"), people, assignee, QStringLiteral("Unassigned")));
    sheet->addWidget(row);
    auto problem = [name, due] { return taskProblem(name->text(), due->text()); };
    // A new task needs valid input alone; an existing one must also differ from what is stored.
    // The due date is trimmed as it is for the save, so "2025-03-07 " against a stored
    // "2025-03-07" is no change and leaves Save off.
    sheet->setCanSave([problem, task, name, due, assignee] {
        if (problem()) return false;
        return !task || !PlazaCRMEdit::taskChanges(*task, name->text(), trimSpaces(due->text()), assignee->text()).isEmpty();
    });
    QObject::connect(sheet, &PlazaFormSheet::edited, sheet,
                     [sheet, problem, name] { showProblem(sheet, problem(), !name->text().isEmpty()); });
    QPointer<PlazaClientRecordModel> m(&model);
    sheet->setSave([m, task, name, due, assignee] {
        if (!m) return nothing();
        return m->saveTask(task, trimSpacesAndLineBreaks(name->text()), trimSpaces(due->text()), assignee->text());
    });
    return sheet;
}

// Points at string literals, which live as long as the program, so the struct can be copied and
// returned freely.
struct ComposeTexts {
    const char* title;
    const char* subtitle;
    const char* save;
};
ComposeTexts composeTexts(ComposeKind kind) {
    switch (kind) {
    case ComposeKind::note: return {"Add a note", "Internal. The client never sees notes.", "Save"};
    case ComposeKind::call: return {"Log a call", "Records a call that already happened or one you plan to make.", "Save"};
    case ComposeKind::meeting: return {"Plan or log a meeting", "Adds the meeting to this client's timeline.", "Save"};
    case ComposeKind::email:
        return {"Email draft", "Saved as a draft for review. Nothing is sent from this sheet.", "Save draft"};
    case ComposeKind::text:
        return {"Text draft", "Saved as a draft for review. Nothing is sent from this sheet.", "Save draft"};
    }
    // Reached for a value outside the cases above. A new kind needs its own case, or its sheet
    // would open with an empty title and an empty Save button.
    return {"", "", ""};
}

// One sheet for five kinds: email and text get a recipient, email a subject as well, call and
// meeting a title, day and time, and each kind a body. Fields a kind lacks stay null, and the read
// step below turns them into plain values, so the later code need not ask which kind it has.
PlazaFormSheet* composeSheet(ComposeKind kind, const ComposePreset& preset, PlazaClientRecordModel& model,
                             QWidget* parent) {
    const ComposeTexts texts = composeTexts(kind);
    auto* sheet = new PlazaFormSheet(QString::fromUtf8(texts.title), QString::fromUtf8(texts.subtitle),
                                     QString::fromUtf8(texts.save), parent);
    const QStringList candidates = recipients(model.profile(), kind);
    QLineEdit* recipient = nullptr;
    QLineEdit* subject = nullptr;
    QLineEdit* title = nullptr;
    QLineEdit* day = nullptr;
    QLineEdit* time = nullptr;
    if (kind == ComposeKind::email || kind == ComposeKind::text) {
        const QString label = kind == ComposeKind::email ? QStringLiteral("To") : QStringLiteral("Phone number");
        sheet->addLabel(label);
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        // The first candidate is filled in; value(0) gives an empty string when there is none,
        // where indexing an empty list would be invalid.
        recipient = new QLineEdit(candidates.value(0));
        recipient->setPlaceholderText(kind == ComposeKind::text ? QStringLiteral("+15551234567")
                                                                : QStringLiteral("name@company.com"));
        recipient->setAccessibleName(label);
        plaza::clients::styleField(recipient);
        QObject::connect(recipient, &QLineEdit::textChanged, sheet, &PlazaFormSheet::edited);
        rowLayout->addWidget(recipient, 1);
        // With a single candidate the field already holds it, so the menu appears from two on.
        if (candidates.size() >= 2) rowLayout->addWidget(choicesButton(QStringLiteral("Contacts"), candidates, recipient));
        sheet->addWidget(row);
        if (kind == ComposeKind::email)
            subject = sheet->addLineEdit(QStringLiteral("Subject"), preset.subject, QStringLiteral("Subject"));
    }
    if (kind == ComposeKind::call || kind == ComposeKind::meeting) {
        title = sheet->addLineEdit(QStringLiteral("Title"), QString(),
                                   kind == ComposeKind::call ? QStringLiteral("Call logged") : QStringLiteral("Meeting"));
        sheet->addLabel(kind == ComposeKind::call ? QStringLiteral("When (optional, defaults to now)")
                                                  : QStringLiteral("When"));
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        day = new QLineEdit;
        day->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
        day->setAccessibleName(QStringLiteral("Day"));
        time = new QLineEdit;
        time->setPlaceholderText(QStringLiteral("HH:MM"));
        time->setAccessibleName(QStringLiteral("Time"));
        time->setFixedWidth(90);
        // These fields are also made by hand for the shared row, so they pass their changes on to
        // the sheet themselves.
        for (QLineEdit* f : {day, time}) {
            plaza::clients::styleField(f);
            QObject::connect(f, &QLineEdit::textChanged, sheet, &PlazaFormSheet::edited);
        }
        rowLayout->addWidget(day, 1);
        rowLayout->addWidget(time);
        sheet->addWidget(row);
    }
    const QString bodyLabel = kind == ComposeKind::note                                   ? QStringLiteral("Note")
                              : (kind == ComposeKind::call || kind == ComposeKind::meeting) ? QStringLiteral("Notes")
                                                                                            : QStringLiteral("Message");
    auto* body = sheet->addTextEdit(bodyLabel, preset.body, 140);
    const QString presetSubject = preset.subject;
    // Takes a snapshot of the input in a fixed order: 0 title, 1 body, 2 day, 3 time, 4 subject, 5
    // recipient. The check and the save below pick by these positions, so a reordering must be
    // made in all three places. It copies the widget pointers, so it has to come after the fields
    // are created; defined earlier, it would keep nulls. A kind without a subject field passes on
    // the preset's subject.
    auto read = [recipient, subject, title, day, time, body, presetSubject] {
        return std::array<QString, 6>{title ? title->text() : QString(), body->toPlainText(),
                                      day ? day->text() : QString(), time ? time->text() : QString(),
                                      subject ? subject->text() : presetSubject, recipient ? recipient->text() : QString()};
    };
    auto problem = [kind, read] {
        const auto v = read();
        return composeProblem(kind, v[1], v[5], v[2], v[3]);
    };
    sheet->setCanSave([problem] { return !problem(); });
    auto updateProblem = [sheet, problem, kind, body] {
        // A meeting shows its problem from the start, even with empty notes. The other kinds wait
        // for text in the body, so a fresh note opens without a complaint although Save may be
        // off.
        const bool show = kind == ComposeKind::meeting || !body->toPlainText().isEmpty();
        sheet->setProblem(show ? problem().value_or(QString()) : QString());
    };
    QObject::connect(sheet, &PlazaFormSheet::edited, sheet, updateProblem);
    // Run once by hand because no edit has happened yet. A draft opened with a preset body but no
    // known recipient is thus checked at once, not after the first keystroke.
    updateProblem();
    QPointer<PlazaClientRecordModel> m(&model);
    sheet->setSave([m, kind, preset, read] {
        if (!m) return nothing();
        const auto v = read();
        // The preset goes along beside the form, because the suggestion and the conversation it
        // names have no field on the sheet and would otherwise be lost.
        return m->saveCompose(kind, preset, composeForm(v[0], v[1], v[2], v[3], v[4], v[5]));
    });
    return sheet;
}

// Sets the date in the board's follow-up column, named by its own title where the actions carry
// one and by a general word otherwise.
PlazaFormSheet* followUpSheet(const PlazaSalesRecordActions& actions, PlazaClientRecordModel& model, QWidget* parent) {
    const QString columnTitle = actions.follow_up ? actions.follow_up->title : QString();
    auto* sheet = new PlazaFormSheet(
        QStringLiteral("Set follow-up date"),
        QStringLiteral("Updates the board's %1 column, like the web pipeline.")
            .arg(actions.follow_up ? columnTitle : QStringLiteral("follow-up")),
        QStringLiteral("Set date"), parent);
    auto* day = sheet->addLineEdit(actions.follow_up ? columnTitle : QStringLiteral("Follow-up"),
                                   followUpStartDay(actions), QStringLiteral("YYYY-MM-DD"));
    // No problem text is set here: a day that does not pass simply keeps Save off. An unchanged
    // starting day may be saved again, since nothing compares it with the stored one.
    sheet->setCanSave([day] { return validDay(day->text()); });
    QPointer<PlazaClientRecordModel> m(&model);
    sheet->setSave([m, actions, day] {
        if (!m) return nothing();
        // Trimmed so that the bare day is sent: " 2025-03-07 " goes out as "2025-03-07".
        return m->saveFollowUp(actions, trimSpaces(day->text()));
    });
    return sheet;
}

// Needs a title that is more than blanks and a real day. The client's name is read once on
// opening, with a neutral wording when no profile is loaded.
PlazaFormSheet* reminderSheet(PlazaClientRecordModel& model, QWidget* parent) {
    const QString clientName = model.profile() ? model.profile()->client.name : QStringLiteral("this client");
    auto* sheet = new PlazaFormSheet(QStringLiteral("Add a reminder"),
                                     QStringLiteral("Goes on your Work Plan, linked to %1.").arg(clientName),
                                     QStringLiteral("Add reminder"), parent);
    auto* title = sheet->addLineEdit(QStringLiteral("Reminder"), QString(), QStringLiteral("Call back about the proposal"));
    auto* day = sheet->addLineEdit(QStringLiteral("Day"), QString(), QStringLiteral("YYYY-MM-DD"));
    sheet->setCanSave([title, day] {
        return !trimSpacesAndLineBreaks(title->text()).isEmpty() && validDay(day->text());
    });
    QPointer<PlazaClientRecordModel> m(&model);
    sheet->setSave([m, title, day] {
        if (!m) return nothing();
        return m->saveReminder(trimSpacesAndLineBreaks(title->text()), trimSpaces(day->text()));
    });
    return sheet;
}

}  // namespace

// Returns null when there is nothing to show: details without their data, a follow-up without its
// actions, and the proposal kind, for which no sheet is built here. Callers must check for that.
// The reference to the model is used while building; what runs later goes through guarded pointers
// or connections.
PlazaFormSheet* plazaBuildClientSheet(const ClientSheet& sheet, PlazaClientRecordModel& model, QWidget* parent) {
    PlazaFormSheet* built = nullptr;
    switch (sheet.kind) {
    case ClientSheet::Kind::details:
        if (sheet.details) built = detailsSheet(*sheet.details, model, parent);
        break;
    case ClientSheet::Kind::customField: built = customFieldSheet(sheet, model, parent); break;
    case ClientSheet::Kind::contact: built = contactSheet(sheet.contact, model, parent); break;
    case ClientSheet::Kind::task: built = taskSheet(sheet.task, model, parent); break;
    case ClientSheet::Kind::compose: built = composeSheet(sheet.composeKind, sheet.preset, model, parent); break;
    case ClientSheet::Kind::followUp:
        if (sheet.actions) built = followUpSheet(*sheet.actions, model, parent);
        break;
    case ClientSheet::Kind::reminder: built = reminderSheet(model, parent); break;
    case ClientSheet::Kind::proposal: break;
    }
    if (built) {
        // The signed-out state and the held callback are set before the refresh, so that the first
        // refresh sees both. This is done here once for the sheets of every kind, so a new builder
        // needs no code of its own for it.
        built->setSignedOut(model.inputs().signedOut);
        followWrite(built, model);
        built->refresh();
    }
    return built;
}
