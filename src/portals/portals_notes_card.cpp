// The monthly notes card: the notes as rows that open them, and the editor, made once per
// portal and then brought to the model in place.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"
#include "records/text_rules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// Builds the notes card from a list of rows and, on a writable portal, an editor below it. The
// model holds the draft: typing goes into it, refreshNoteEditor derives the labels from it, and
// syncNoteEditor carries it back into the fields. These functions find the editor's widgets by
// object name, so a name set in buildNoteEditor must match the one looked up. The editor pointer
// is cleared before the writable test, which turns both functions into no-ops on a read-only
// portal.
QWidget* PlazaPortalsView::buildNotesList() {
    QVBoxLayout* l;
    auto* c = card(l, 10);
    l->addWidget(sectionHeader(QStringLiteral("Monthly notes"), QStringLiteral("Shown in the client's portal when published")));
    m_notesRows = buildNoteRows();
    l->addWidget(m_notesRows);
    m_noteEditor = nullptr;
    if (m_model.isWritable()) {
        l->addWidget(divider());
        m_noteEditor = buildNoteEditor();
        l->addWidget(m_noteEditor);
    }
    return c;
}

// Needs a loaded detail, as the optional is dereferenced unchecked. A detail without a notes list
// is treated like one with an empty list, and both give the "No notes yet." line.
QWidget* PlazaPortalsView::buildNoteRows() {
    const auto& d = *m_model.state().detail;
    const QList<PlazaPortalAccountDetail::Note> notes = d.notes.value_or(QList<PlazaPortalAccountDetail::Note>());
    auto* w = new QWidget;
    auto* l = vbox(w, 10);
    if (notes.isEmpty()) l->addWidget(text(QStringLiteral("No notes yet."), callout(), PlazaVisualStyle::muted));
    for (const auto& n : notes) {
        // The note is captured by value because the list is local to this function and the row's
        // handler runs long after it has returned.
        auto* row = new PlazaActionRow([this, n] { m_model.editNote(n); }, 8, true);
        row->setObjectName(QStringLiteral("note:") + n.month);
        row->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Edit ") + n.month + QStringLiteral("'s note")));
        row->setAccessibleName(QStringLiteral("Edit ") + n.month + QStringLiteral("'s note"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(6, 4, 6, 4);
        rl->setSpacing(10);
        rl->addWidget(text(n.month, figures(callout())), 0, Qt::AlignTop);
        auto* body = new PlazaClampedLabel(n.body, callout(), PlazaVisualStyle::muted, 2);
        rl->addWidget(body, 1);
        // Published is an optional number, not a bool: missing and 0 both mean team only, while 1
        // or another non-zero value shows "Client sees it".
        const bool published = n.published && *n.published != 0;
        rl->addWidget(published ? new PlazaStatusPill(QStringLiteral("Client sees it"), PlazaPillTone::good)
                                : new PlazaStatusPill(QStringLiteral("Team only"), PlazaPillTone::neutral),
                      0, Qt::AlignTop);
        l->addWidget(row);
    }
    return w;
}

// Fills the fields from the model's draft and wires them back to it. The saved-by line and the
// counter start out empty; their texts come from refreshNoteEditor, which has to run once
// m_noteEditor points at this widget.
QWidget* PlazaPortalsView::buildNoteEditor() {
    const auto& s = m_model.state();
    auto* w = new QWidget;
    auto* l = vbox(w, 10);
    auto* controls = new QWidget;
    auto* top = new QHBoxLayout(controls);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    auto* month = lineEdit(s.noteMonth, QStringLiteral("Month (YYYY-MM)"), QStringLiteral("Note month"));
    month->setObjectName(QStringLiteral("note-month"));
    month->setFixedWidth(140);
    top->addWidget(month);
    auto* show = new QCheckBox(QStringLiteral("Show to client"));
    show->setObjectName(QStringLiteral("note-published"));
    show->setChecked(s.notePublished);
    styleField(show);
    top->addWidget(show);
    top->addStretch(1);
    auto* saved = line(QString());
    saved->setObjectName(QStringLiteral("note-saved-by"));
    // Who saved last sits at the end of the row, or under it in a narrow column.
    auto* topRow = new QWidget;
    topRow->setLayout(wrapRow(controls, saved, 10));
    l->addWidget(topRow);
    auto* editor = new QPlainTextEdit(s.noteBody);
    editor->setObjectName(QStringLiteral("note-body"));
    editor->setAccessibleName(QStringLiteral("Monthly note"));
    editor->setMinimumHeight(90);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the note.
    editor->setTabChangesFocus(true);
    styleField(editor);
    l->addWidget(editor);
    auto* bottom = hbox(8);
    auto* counter = text(QString(), caption2(), PlazaVisualStyle::muted);
    counter->setObjectName(QStringLiteral("note-counter"));
    bottom->addWidget(counter);
    bottom->addStretch(1);
    auto* save = button(QStringLiteral("Save note…"), Style::Variant::primary);
    save->setObjectName(QStringLiteral("save-note"));
    bottom->addWidget(save);
    l->addLayout(bottom);

    // textEdited fires for the user's typing but not for setText, so syncNoteEditor can fill this
    // field without the change coming back here. The model is set first because the refresh reads
    // the month's note and the button's label from it.
    connect(month, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model.setNoteMonth(t);
        refreshNoteEditor();
    });
    connect(show, &QCheckBox::toggled, this, [this](bool on) { m_model.setNotePublished(on); });
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        // textChanged also fires when the editor's text is set by code. A text the model already
        // holds ends here, so nothing is written back or refreshed needlessly.
        if (editor->toPlainText() == m_model.state().noteBody) return;
        m_model.setNoteBody(editor->toPlainText());
        refreshNoteEditor();
    });
    // Saving needs an idle model, a valid month and at most 8000 graphemes: 8000 passes, 8001 does
    // not. A blank note, spaces and line breaks included, passes only when the month already has a
    // note, since saving it then means removing that note.
    gate(save, [this] {
        const auto& st = m_model.state();
        const bool empty = st.noteBody.trimmed().isEmpty();
        return !st.busy && PlazaPortalFieldRules::isMonth(st.noteMonth) && plazaGraphemeCount(st.noteBody) <= 8000 &&
               !(empty && !m_model.currentNote());
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const auto& st = m_model.state();
        if (!st.selectedID) return;
        // The values are copied out of the state here because the question describes this moment,
        // and the draft may change before it is answered.
        const QString id = *st.selectedID;
        const QString noteMonth = st.noteMonth;
        const bool published = st.notePublished;
        const bool empty = st.noteBody.trimmed().isEmpty();
        PlazaConfirmation c;
        c.title = published ? QStringLiteral("Show this note to the client?") : QStringLiteral("Save this note for the team only?");
        c.message = !empty ? (published ? QStringLiteral("The client sees this note in their portal right away.")
                                        : QStringLiteral("Only the team can see it."))
                           : QStringLiteral("An empty note removes ") + noteMonth + QStringLiteral("'s note.");
        c.action = empty ? QStringLiteral("Remove note") : QStringLiteral("Save note");
        // Removing a month's note deletes it: never the default button.
        c.kind = empty ? PlazaConfirmation::Kind::irreversible : PlazaConfirmation::Kind::ordinary;
        confirm(
            c,
            [this, id, noteMonth, published, empty] {
                // Tells whether the question still fits the state: same portal, its detail still
                // shown, same month, same visibility, and a body that is still empty or still
                // filled. A cleared selection never equals the id, so it fails as well.
                const auto& now = m_model.state();
                return now.selectedID == id && m_model.detailIsShown() && now.noteMonth == noteMonth &&
                       now.notePublished == published && now.noteBody.trimmed().isEmpty() == empty;
            },
            [this, id] { PlazaPortalsModel::start(m_model.saveNote(id)); });
    });
    return w;
}

// Recomputes what depends on the draft: the saved-by line, the counter and the button's label. It
// leaves the input fields alone, so it can run on each keystroke without moving the cursor.
void PlazaPortalsView::refreshNoteEditor() {
    if (!m_noteEditor) return;
    const auto& st = m_model.state();
    const auto note = m_model.currentNote();
    if (auto* saved = m_noteEditor->findChild<PlazaLabel*>(QStringLiteral("note-saved-by"))) {
        saved->setText(note && note->updated_by ? QStringLiteral("Last saved by ") + *note->updated_by + u' ' + whenText(note->updated_at)
                                                : QString());
        // Hidden when there is no saved note or no known author, so that an empty label takes no
        // room in the wrapping row.
        saved->setVisible(!saved->text().isEmpty());
    }
    if (auto* counter = m_noteEditor->findChild<PlazaLabel*>(QStringLiteral("note-counter"))) {
        const qsizetype count = plazaGraphemeCount(st.noteBody);
        counter->setText(QString::number(count) + QStringLiteral("/8000"));
        // The limit is the one in the save button's gate, and the two must change together. At
        // 8000 the counter is still muted; at 8001 it turns to the bad colour.
        counter->setColor(count > 8000 ? PlazaVisualStyle::bad : PlazaVisualStyle::muted);
    }
    if (auto* save = m_noteEditor->findChild<PlazaButton*>(QStringLiteral("save-note"))) {
        const bool empty = st.noteBody.trimmed().isEmpty();
        // "Remove note…" needs both a blank draft and a stored note. A blank draft for a month
        // without a note keeps "Save note…", and the gate refuses it.
        save->setText(!empty || !note ? QStringLiteral("Save note…") : QStringLiteral("Remove note…"));
        save->setAccessibleName(save->text());
    }
    refreshEnablers();
}

// Brings the fields to the model's draft, touching those that differ. The counter and the button's
// label are not updated here; that is refreshNoteEditor's part.
void PlazaPortalsView::syncNoteEditor() {
    if (!m_noteEditor) return;
    const auto& s = m_model.state();
    if (auto* month = m_noteEditor->findChild<QLineEdit*>(QStringLiteral("note-month")); month && month->text() != s.noteMonth)
        month->setText(s.noteMonth);
    if (auto* show = m_noteEditor->findChild<QCheckBox*>(QStringLiteral("note-published")); show && show->isChecked() != s.notePublished) {
        // setChecked emits toggled, whose handler writes to the model. Blocking it keeps this
        // one-way, from model to field.
        QSignalBlocker block(show);
        show->setChecked(s.notePublished);
    }
    // Only a text that differs is put in (a note loaded from a row or another month); the
    // text the user is typing is the model's already and stays as it is.
    if (auto* editor = m_noteEditor->findChild<QPlainTextEdit*>(QStringLiteral("note-body")); editor && editor->toPlainText() != s.noteBody) {
        QSignalBlocker block(editor);
        editor->setPlainText(s.noteBody);
        // setPlainText leaves the cursor at the start, so it is moved to the end for the user to
        // go on writing there.
        editor->moveCursor(QTextCursor::End);
    }
}
