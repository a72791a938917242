// The documents' and the work plan's writes in the table of every write: the home's draft sheet
// and the desk (drafts, saves, signing links), and the work plan page (reminders, company tasks,
// coach notes, call outcomes).
#include "every_write.h"

#include "documents/documents_desk_model.h"
#include "documents/documents_home_model.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "work_plan/work_plan_model.h"

#include <QJsonArray>
#include <QTimeZone>

// A namespace of its own: the table's files are compiled in one batch (each keeps a `drive` and
// `rows` of its own).
namespace every_write_docplan {

// ---- sandbox data ------------------------------------------------------------------------------

QJsonObject fileOf(PlazaTestClient& c, const char* name) { return c.sandbox->data.value(QLatin1String(name)).toObject(); }
// Qt's JSON objects are values, so what fileOf returns is a copy. An edit reaches the sandbox only
// when each changed array or object is put back into its parent and the whole file is stored
// through here, which replaces the file of that name.
void putFile(PlazaTestClient& c, const char* name, const QJsonObject& o) { c.sandbox->data.insert(QLatin1String(name), o); }

// ---- documents ---------------------------------------------------------------------------------

int envelopeCount(PlazaTestClient& c) { return int(fileOf(c, "documents").value("envelopes").toObject().size()); }

// An unknown id gives an empty object, not a failure, because Qt's value() and toObject() fall
// back to empty. The drives' status and text comparisons then simply read as not matching.
QJsonObject envelopeOf(PlazaTestClient& c, const QString& id) {
    return fileOf(c, "documents").value("envelopes").toObject().value(id).toObject();
}

// The envelope is keyed by its own "id" field. A new id raises envelopeCount by one, while an id
// already there replaces that envelope and leaves the count alone, which is what lets the save and
// send drives alter "wo/1" in place.
void putEnvelope(PlazaTestClient& c, const QJsonObject& e) {
    QJsonObject docs = fileOf(c, "documents");
    QJsonObject envelopes = docs.value("envelopes").toObject();
    envelopes.insert(e.value("id").toString(), e);
    docs.insert("envelopes", envelopes);
    putFile(c, "documents", docs);
}

// An older draft of a template for a signer, in the hub and among the envelopes.
void addOlderDraft(PlazaTestClient& c, const QString& templateID, const QString& title, const QString& signer,
                   const QString& email) {
    // The id "e-older" is fixed, so this is meant to be called once per sandbox: a second call
    // would replace the envelope but append a second hub row with the same id.
    QJsonObject docs = fileOf(c, "documents");
    QJsonObject hub = docs.value("hub").toObject();
    QJsonArray items = hub.value("items").toArray();
    items.append(QJsonObject{{"source", "esign"},        {"id", "e-older"},       {"title", title},
                             {"kind", "Work order"},     {"template", templateID}, {"client_name", ""},
                             {"signer_name", signer},    {"signer_email", email}, {"status", "Draft"},
                             {"value", QJsonValue()},    {"updated_at", "2026-11-01T10:00:00Z"},
                             {"needs_reminder", false}});
    hub.insert("items", items);
    docs.insert("hub", hub);
    // The hub has to be stored before putEnvelope runs, since putEnvelope reads the documents file
    // afresh. Storing this copy afterwards would overwrite the file with one that lacks the new
    // envelope.
    putFile(c, "documents", docs);
    putEnvelope(c, QJsonObject{{"id", "e-older"}, {"source", "esign"}, {"title", title}, {"kind", "Work order"},
                               {"status", "Draft"}, {"body", title}, {"client_name", ""}, {"signer_name", signer},
                               {"signer_email", email}, {"expires_days", 14}});
}

// The documents home with the draft sheet of a cancellation form open, filled in.
class HomeCreateDrive : public PlazaWriteDriveBase {
public:
    explicit HomeCreateDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaDocumentsHomeModel>(client.api, PlazaDocumentKind::cancellation, [] {});
        // The notice is looked at on each change, so a success notice counts even if a later
        // change replaces it before the end. Only its beginning is compared, as the rest of the
        // text follows the draft.
        QObject::connect(model.get(), &PlazaDocumentsHomeModel::changed,
                         [this] { sawDone(model->notice().startsWith(QStringLiteral("Draft “"))); });
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/esign"; }
    void prepare() override {
        model->load();
        // The hub has to be there and loading finished before the sheet is opened, so that the
        // first read is not still under way when the write is pressed.
        ASSERT_TRUE(plazaWriteWait([&] { return model->hub() && !model->isLoading(); }));
        model->startNew(PlazaDocumentKind::cancellation);
        ASSERT_TRUE(model->draft());
        model->setSigner(QStringLiteral("Ann Berg"));
        model->setEmail(QStringLiteral("ann@berg.example"));
    }
    void press() override { run(model->create()); }
    // The write's own end is not enough: the model may still be reading the hub again after it,
    // and a check made then would see a half-updated page.
    bool quiet() override { return ran() && !model->isLoading() && !model->isBusy(); }
    void reload() override { model->load(); }
    // Counted in the sandbox's data and not through the model, so a draft that was stored counts
    // even when its answer never came back.
    int records() override { return envelopeCount(client); }
    // The twin has the same title, signer and email as the sheet but another id. A model that
    // recognised its draft by these texts alone would take this older one for the result of its
    // own write.
    void addOlderTwin() override {
        addOlderDraft(client, QStringLiteral("cancellation"), QStringLiteral("Cancellation form"), QStringLiteral("Ann Berg"),
                      QStringLiteral("ann@berg.example"));
    }
    bool saysDone() override { return saidDone(); }
    // The title is compared although prepare never types one: "Cancellation form" has to come from
    // opening the sheet with startNew. The sheet itself must still be open as well.
    bool keptTyping() override {
        return model->draft() && model->title() == QLatin1String("Cancellation form") &&
               model->signer() == QLatin1String("Ann Berg") && model->email() == QLatin1String("ann@berg.example");
    }

    PlazaTestClient& client;
    std::unique_ptr<PlazaDocumentsHomeModel> model;
};

// The documents desk on a document (or on none), its writes' reads followed to their end.
class DeskDrive : public PlazaWriteDriveBase {
public:
    DeskDrive(PlazaTestClient& c, std::optional<QString> document, QString doneText)
        : client(c), document(std::move(document)), doneText(std::move(doneText)) {
        client.signInSandbox(QStringLiteral("u-1"));
        // The parameters have the same names as the members and were moved from in the initialiser
        // list, so the members are named through this->. A moved-from optional still says it has a
        // value, but its string can no longer be relied on. The flag after the document is true
        // only when there is none, as in the new-document drive.
        model = std::make_unique<PlazaDocumentsDeskModel>(client.api, [] {}, this->document, !this->document.has_value(),
                                                          &opener, &clipboard);
        // An empty doneText means the drive has no success text. Without the check for it, an
        // empty notice would equal an empty doneText and pass for success.
        QObject::connect(model.get(), &PlazaDocumentsDeskModel::detailChanged,
                         [this] { sawDone(!this->doneText.isEmpty() && model->notice() == this->doneText); });
    }
    // Waits in two steps: first for the hub and all reads to settle, then, if a document was asked
    // for, for its detail. The id is compared because a detail being present does not prove that
    // it is the right one.
    void open() {
        model->load();
        ASSERT_TRUE(plazaWriteWait([&] { return model->hub() && quiet(); }));
        if (document) {
            ASSERT_TRUE(plazaWriteWait([&] { return model->envelope() && model->envelope()->id == *document; }));
        }
    }
    // Besides the write itself, this covers the hub read, the detail read and the read that
    // settles a held write. open() also waits on it before any write was pressed, so ran() has to
    // hold while nothing has been started. The call there is virtual: a subclass that adds a
    // condition tightens the wait in open() too.
    bool quiet() override {
        return ran() && !model->isLoading() && !model->isBusy() && !model->isDetailLoading() && !model->isReadingHeld();
    }
    void reload() override { model->load(); }
    // The notice is also read directly, so a success text that is standing now counts even if it
    // was not seen during a detailChanged signal.
    bool saysDone() override { return saidDone() || (!doneText.isEmpty() && model->notice() == doneText); }

    PlazaTestClient& client;
    std::optional<QString> document;
    QString doneText;
    // The model gets pointers to the opener and the clipboard. Members are destroyed in reverse
    // order, so both must stay declared above the model to outlive it.
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    std::unique_ptr<PlazaDocumentsDeskModel> model;
};

// The desk's new-document sheet, filled in for a work order.
class DeskCreateDrive : public DeskDrive {
public:
    explicit DeskCreateDrive(PlazaTestClient& c)
        : DeskDrive(c, std::nullopt, QStringLiteral("The draft was created; only Plaza's answer was lost.")) {
        // Success can show in two ways here: the created signal when the answer arrives, or the
        // notice in doneText when the answer was lost and a read found the draft. The base class
        // watches only for the second.
        QObject::connect(model.get(), &PlazaDocumentsDeskModel::created, [this] { sawDone(true); });
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/esign"; }
    void prepare() override {
        open();
        model->setTemplateID(QStringLiteral("work-order"));
        model->setNewTitle(QStringLiteral("Extra pages"));
        model->setNewSigner(QStringLiteral("Ann Berg"));
        model->setNewEmail(QStringLiteral("ann@berg.example"));
    }
    void press() override { run(model->create()); }
    int records() override { return envelopeCount(client); }
    // Same template, title, signer and email as the sheet typed in prepare, so the older draft
    // differs from the new one only by its id and what the service sets. It adds one to records()
    // before or after the write.
    void addOlderTwin() override {
        addOlderDraft(client, QStringLiteral("work-order"), QStringLiteral("Extra pages"), QStringLiteral("Ann Berg"),
                      QStringLiteral("ann@berg.example"));
    }
    bool keptTyping() override {
        return model->templateID() == QLatin1String("work-order") && model->newTitle() == QLatin1String("Extra pages") &&
               model->newSigner() == QLatin1String("Ann Berg") && model->newEmail() == QLatin1String("ann@berg.example");
    }
};

// A draft's edited title and text, saved from the desk's edit form.
class DeskSaveDrive : public DeskDrive {
public:
    explicit DeskSaveDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("wo3"), QStringLiteral("The draft was saved; only Plaza's answer was lost.")) {}
    QByteArray method() const override { return "PATCH"; }
    QByteArray path() const override { return "/api/esign/wo3"; }
    void prepare() override {
        open();
        model->setEditing(true);
        model->setDraftTitle(QStringLiteral("Extra pages, revised"));
        model->setDraftBody(QStringLiteral("Two more pages."));
    }
    void press() override { run(model->save()); }
    // Whether the draft holds what the save sends (a repeat adds nothing to it).
    int records() override {
        // Gives 1 only when both the title and the body match, otherwise 0. A draft with the new
        // title but the old text therefore does not count as saved.
        const QJsonObject e = envelopeOf(client, QStringLiteral("wo3"));
        return e.value("title").toString() == QLatin1String("Extra pages, revised") &&
               e.value("body").toString() == QLatin1String("Two more pages.");
    }
    void addOlderTwin() override {
        // Another draft already holds these texts.
        QJsonObject e = envelopeOf(client, QStringLiteral("wo/1"));
        // The texts go onto "wo/1" while records() looks only at "wo3", so unlike the twins of the
        // create drives this one does not change the count. The sandbox has to hold "wo/1": for an
        // unknown id the object would have no "id" and be stored under an empty key.
        e.insert("title", "Extra pages, revised");
        e.insert("body", "Two more pages.");
        putEnvelope(client, e);
    }
    // The form must still be in editing mode, not just hold the texts, so that the user can press
    // save again without retyping.
    bool keptTyping() override {
        return model->isEditing() && model->draftTitle() == QLatin1String("Extra pages, revised") &&
               model->draftBody() == QLatin1String("Two more pages.");
    }
};

// A draft locked into a signing link.
class DeskSendDrive : public DeskDrive {
public:
    explicit DeskSendDrive(PlazaTestClient& c)
        : DeskDrive(c, QStringLiteral("wo3"), QStringLiteral("The signing link was created; only Plaza's answer was lost.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/esign/wo3/send"; }
    void prepare() override { open(); }
    void press() override { run(model->send(QStringLiteral("wo3"))); }
    // The state of this one draft, 1 once it is "Sent" and 0 before. Sending twice still gives 1,
    // so this tells whether the link exists and not how often it was asked for.
    int records() override { return envelopeOf(client, QStringLiteral("wo3")).value("status").toString() == QLatin1String("Sent"); }
    void addOlderTwin() override {
        // Another work order already has its signing link.
        QJsonObject e = envelopeOf(client, QStringLiteral("wo/1"));
        e.insert("status", "Sent");
        // The slash in the id is percent-encoded, "wo/1" becoming "wo%2F1", so that it stays one
        // segment of the link's path.
        e.insert("link", "/sign/wo%2F1");
        putEnvelope(client, e);
    }
    // Sending takes no input from the user, so there is nothing that could be lost.
    bool keptTyping() override { return true; }
};

// ---- the work plan -----------------------------------------------------------------------------

// The work plan page's model signed in as the owner (an admin and coach), on one tab.
class WorkPlanDrive : public PlazaWriteDriveBase {
public:
    explicit WorkPlanDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        // The model is given a fixed moment in UTC, so the page starts from the same date and time
        // whatever the machine's clock or time zone.
        model = std::make_unique<PlazaWorkPlanModel>(client.api, PlazaWorkPlanModel::Handoffs{}, [] {},
                                                     QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc()),
                                                     QStringLiteral("u-1"));
        // The text is read when the signal comes, not when the connection is made. That lets
        // subclasses set doneText later, in their constructor or, for the outcome drive, in
        // prepare. Until then it is empty and no notice matches.
        QObject::connect(model.get(), &PlazaWorkPlanModel::changed,
                         [this] { sawDone(!doneText.isEmpty() && model->notice() == doneText); });
    }
    bool quiet() override { return ran() && !model->busy(); }
    // The read goes through run(), so quiet() waits for it by way of ran(). The documents drives
    // call load() directly and depend on the model's loading flags instead.
    void reload() override { run(model->loadTab()); }
    bool saysDone() override { return saidDone() || (!doneText.isEmpty() && model->notice() == doneText); }

    PlazaTestClient& client;
    std::unique_ptr<PlazaWorkPlanModel> model;
    QString doneText;
};

// The entries of "u-1", the user the drives sign in as. A missing plan gives an empty array, which
// counts as 0.
QJsonArray planEntries(PlazaTestClient& c) {
    return fileOf(c, "workplan").value("plans").toObject().value("u-1").toObject().value("entries").toArray();
}

class ReminderDrive : public WorkPlanDrive {
public:
    explicit ReminderDrive(PlazaTestClient& c) : WorkPlanDrive(c) {
        doneText = QStringLiteral("The reminder “Call the printer” was created; only Plaza's answer was lost.");
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/work-plan/reminders"; }
    void prepare() override {
        model->setTab(QStringLiteral("Follow up"));
        // The plan has to be loaded before the reminder is typed and sent, so the tab's first read
        // cannot be mistaken for a read that follows the write.
        ASSERT_TRUE(plazaWriteWait([&] { return model->plan().has_value(); }));
        model->setShowReminder(true);
        model->setTitle(QStringLiteral("Call the printer"));
    }
    void press() override { run(model->createReminder()); }
    // Counts every entry of the plan, not just reminders: the older twin and a created reminder
    // each add one.
    int records() override { return int(planEntries(client).size()); }
    void addOlderTwin() override {
        QJsonObject d = fileOf(client, "workplan");
        QJsonObject plans = d.value("plans").toObject();
        QJsonObject plan = plans.value("u-1").toObject();
        QJsonArray entries = plan.value("entries").toArray();
        entries.append(QJsonObject{{"id", "rem-older"}, {"kind", "reminder"}, {"title", "Call the printer"},
                                   {"all_day", false}, {"reminder_id", "r-older"}, {"due_days", 1}});
        // The entries were taken out level by level as copies, so they go back the same way:
        // entries into the plan, the plan into the plans, the plans into the file. Leaving out one
        // step would lose the twin without an error.
        plan.insert("entries", entries);
        plans.insert("u-1", plan);
        d.insert("plans", plans);
        putFile(client, "workplan", d);
    }
    bool keptTyping() override { return model->title() == QLatin1String("Call the printer"); }
};

class CompanyTaskDrive : public WorkPlanDrive {
public:
    explicit CompanyTaskDrive(PlazaTestClient& c) : WorkPlanDrive(c) {
        doneText = QStringLiteral("The task “Book the venue” was created; only Plaza's answer was lost.");
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/team-plan/tasks"; }
    void prepare() override {
        model->setTab(QStringLiteral("Our tasks"));
        ASSERT_TRUE(plazaWriteWait([&] { return model->tasks().has_value(); }));
        model->setShowTask(true);
        // Typed with spaces around it on purpose. The success text and the older twin have the
        // trimmed "Book the venue", so finding the task by its title works only if the model
        // compares the trimmed form.
        model->setTitle(QStringLiteral("  Book the venue "));
    }
    void press() override { run(model->createTask()); }
    int records() override { return int(fileOf(client, "workplan").value("tasks").toArray().size()); }
    void addOlderTwin() override {
        QJsonObject d = fileOf(client, "workplan");
        QJsonArray tasks = d.value("tasks").toArray();
        tasks.append(QJsonObject{{"id", "at-older"}, {"title", "Book the venue"}, {"notes", ""}, {"assignee", ""},
                                 {"status", "Open"}, {"due_date", ""}});
        d.insert("tasks", tasks);
        putFile(client, "workplan", d);
    }
    // Expects the spaces exactly as typed: trimming belongs to what is sent, and the user's field
    // must not change under them.
    bool keptTyping() override { return model->title() == QLatin1String("  Book the venue "); }
};

class CoachNoteDrive : public WorkPlanDrive {
public:
    explicit CoachNoteDrive(PlazaTestClient& c) : WorkPlanDrive(c) {
        doneText = QStringLiteral("The coach note on the call with Nordvik Bakery was added; only Plaza's answer was lost.");
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/team-plan/calls/call-1/notes"; }
    void prepare() override {
        model->setTab(QStringLiteral("Call listening"));
        ASSERT_TRUE(plazaWriteWait([&] { return model->calls().has_value(); }));
        // The calls must have been read before one is selected, as press() works on the call that
        // is shown and needs this one to be found.
        model->setSelectedCall(QStringLiteral("call-1"));
        ASSERT_TRUE(model->shownCall());
        // The note ends in a line break, while the older twin's body has none. keptTyping() still
        // expects the break, so the field has to keep the raw text.
        model->setNote(QStringLiteral("Slow down on pricing\n"));
    }
    void press() override {
        // shownCall() can be null, and then nothing is started. The call is looked up at each
        // press, so a reload in between cannot leave a stale pointer.
        if (const PlazaCall* call = model->shownCall()) run(model->addNote(*call));
    }
    // Reads the call from the sandbox by its id. If it is not there the empty object gives no
    // notes, and records() counts 0.
    QJsonObject call() {
        for (const QJsonValue& v : fileOf(client, "workplan").value("calls").toArray())
            if (v.toObject().value("id").toString() == QLatin1String("call-1")) return v.toObject();
        return {};
    }
    int records() override { return int(call().value("coach_notes").toArray().size()); }
    void addOlderTwin() override {
        QJsonObject d = fileOf(client, "workplan");
        QJsonArray calls = d.value("calls").toArray();
        for (qsizetype i = 0; i < calls.size(); ++i) {
            QJsonObject c = calls[i].toObject();
            if (c.value("id").toString() != QLatin1String("call-1")) continue;
            QJsonArray notes = c.value("coach_notes").toArray();
            notes.append(QJsonObject{{"id", "cn-older"}, {"author", "Maren Halvorn"}, {"body", "Slow down on pricing"},
                                     {"at", "2026-12-15T12:30:00Z"}});
            c.insert("coach_notes", notes);
            // c is a copy of the element, so the changed call has to be assigned back into its
            // place in the array. That is why the loop goes by index and not over values.
            calls[i] = c;
        }
        d.insert("calls", calls);
        putFile(client, "workplan", d);
    }
    bool keptTyping() override { return model->note() == QLatin1String("Slow down on pricing\n"); }
};

// "Not interested" on the first lead of the call queue: recorded, it takes the lead off the
// queue (the dialer moves on), so a read finds it only where the lead went.
class OutcomeDrive : public WorkPlanDrive {
public:
    explicit OutcomeDrive(PlazaTestClient& c) : WorkPlanDrive(c) {}
    QByteArray method() const override { return "POST"; }
    // Valid only after prepare() has chosen the lead. Before that the id is empty and the path
    // would be "/api/sales/leads//outcome".
    QByteArray path() const override { return "/api/sales/leads/" + lead.toUtf8() + "/outcome"; }
    void prepare() override {
        model->setTab(QStringLiteral("Dialer"));
        ASSERT_TRUE(plazaWriteWait([&] { return quiet(); }));
        // The lead's id and name are taken before the save, because afterwards the card shows the
        // next lead. Read later, the path, the count and the expected notice would all be about
        // the wrong one. The wait above guarantees that leadDetail() is there to be read.
        lead = model->leadDetail()->id;
        doneText = QStringLiteral("The outcome for %1 was saved; only Plaza's answer was lost.").arg(model->leadDetail()->name);
        model->setOutcome(QStringLiteral("not_interested"));
        model->setOutcomeNotes(QStringLiteral("Has an agency already"));
    }
    // The selection and the card are read separately, so the card can still show the previous lead
    // after the dialer has moved on. Only when both ids agree has the page settled. Without a
    // selected lead this is never quiet, so the queue needs another lead left after the outcome.
    bool quiet() override {
        return WorkPlanDrive::quiet() && model->leads() && model->selectedLeadID() && model->leadDetail() &&
               model->leadDetail()->id == *model->selectedLeadID();
    }
    void press() override { run(model->saveOutcome()); }
    int records() override {
        // Each recorded outcome is expected to raise the lead's attempts, so a repeated write
        // shows as one too many. The -1 for a lead that is not found keeps that case apart from a
        // lead with 0 attempts.
        for (const QJsonValue& v : fileOf(client, "sales").value("leads").toArray())
            if (v.toObject().value("id").toString() == lead) return v.toObject().value("attempts").toInt();
        return -1;
    }
    void addOlderTwin() override {
        // Every lead's card already carries these notes, as an earlier outcome left them.
        QJsonObject d = fileOf(client, "sales");
        QJsonArray leads = d.value("leads").toArray();
        for (qsizetype i = 0; i < leads.size(); ++i) {
            QJsonObject l = leads[i].toObject();
            // Only the notes are changed, on all leads, so it does not matter which one prepare()
            // picks. The attempts stay as they were, and so does records().
            l.insert("details", "Has an agency already");
            leads[i] = l;
        }
        d.insert("leads", leads);
        putFile(client, "sales", d);
    }
    bool keptTyping() override {
        return model->outcome() == QLatin1String("not_interested") && model->outcomeNotes() == QLatin1String("Has an agency already");
    }

    QString lead;
};

// The same outcome for a lead whose number sixty closed leads share ahead of it: the read where
// the lead went finds it only on a later page of the search by that number.
class OutcomeFarDrive : public OutcomeDrive {
public:
    using OutcomeDrive::OutcomeDrive;
    void prepare() override {
        // The base step comes first because it chooses the lead to copy. It also lets the queue
        // load before the copies exist, so none of them can become the selected lead.
        OutcomeDrive::prepare();
        QJsonObject d = fileOf(client, "sales");
        QJsonArray leads = d.value("leads").toArray();
        QJsonObject own;
        for (const QJsonValue& v : leads)
            if (v.toObject().value("id").toString() == lead) own = v.toObject();
        ASSERT_FALSE(own.isEmpty());
        for (int i = 0; i < 60; ++i) {
            // The copy takes over every field, the phone number included, and then gets its own id
            // and name. Ids run from "far-0" to "far-59", so records(), which looks for the lead's
            // own id, still finds the original.
            QJsonObject twin = own;
            twin.insert("id", QStringLiteral("far-%1").arg(i));
            twin.insert("name", QStringLiteral("Far %1").arg(i));
            // The copies carry the very outcome the drive is about to record, so the outcome and
            // the number together do not single out the lead; its id has to be compared.
            twin.insert("last_outcome", "not_interested");
            twin.insert("attempts", 1);
            // Each copy goes to the front, so the lead moves back by sixty places: from index 0 it
            // would end up at index 60, behind all of them.
            leads.prepend(twin);
        }
        d.insert("leads", leads);
        putFile(client, "sales", d);
    }
};

// "Call" on the dialer's lead card, confirmed: the service rings the user's callback number,
// then the lead. No read can tell a call started; the hold stands until an outcome or the user's
// "I checked".
class CallDrive : public WorkPlanDrive {
public:
    // doneText is left empty, so no notice is ever taken for proof that the call was placed.
    explicit CallDrive(PlazaTestClient& c) : WorkPlanDrive(c) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/sales/leads/" + target.id.toUtf8() + "/call"; }
    void prepare() override {
        model->setTab(QStringLiteral("Dialer"));
        ASSERT_TRUE(plazaWriteWait([&] { return quiet() && model->callTarget(); }));
        // Kept as a copy, so that a second press asks for the same lead and number even if the
        // dialer's card has changed since. path() needs it too and is valid only from here on.
        target = *model->callTarget();
    }
    void press() override { run(model->startCall(target)); }
    int records() override { return int(fileOf(client, "sales").value("placed_calls").toArray().size()); }
    void addOlderTwin() override {
        QJsonObject d = fileOf(client, "sales");
        QJsonArray calls = d.value("placed_calls").toArray();
        // The twin may be added before prepare() has chosen a target; the lead is then "any".
        // records() counts calls to all leads, so it adds one either way.
        calls.append(QJsonObject{{"id", "call-older"}, {"lead", target.id.isEmpty() ? QStringLiteral("any") : target.id}});
        d.insert("placed_calls", calls);
        putFile(client, "sales", d);
    }
    bool keptTyping() override { return true; }
    bool readTells() const override { return false; }
    // The drive does not know the hold's key, so it takes it from the model's own list, passing
    // over the holds the user is not allowed to lift.
    void lift() override {
        for (const PlazaWorkPlanModel::Held& h : model->held())
            if (h.liftable) model->liftHeld(h.key);
    }

    PlazaWorkPlanModel::CallTarget target;
};

// "Send with Google eSignature" on a draft of the desk: the service prepares a Google Doc the
// user sends from Docs. No read can tell it was made; the hold stands until "I checked".
class GoogleDocDrive : public DeskDrive {
public:
    // The empty done text switches off the notice comparison in the base class, since no read
    // could confirm that the document was made.
    explicit GoogleDocDrive(PlazaTestClient& c) : DeskDrive(c, QStringLiteral("wo3"), QString()) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/esign/wo3/google-doc"; }
    void prepare() override { open(); }
    void press() override { run(model->sendWithGoogle(QStringLiteral("wo3"))); }
    // This write has a busy flag of its own, which the base class does not look at. Without it the
    // drive could count as quiet while the document is still being prepared.
    bool quiet() override { return DeskDrive::quiet() && !model->isGoogleBusy(); }
    int records() override { return int(fileOf(client, "documents").value("google_docs").toArray().size()); }
    void addOlderTwin() override {
        QJsonObject docs = fileOf(client, "documents");
        QJsonArray prepared = docs.value("google_docs").toArray();
        // An earlier Google Doc for the same draft. Entries are appended and not keyed by
        // document, so a repeated write for "wo3" shows up as a higher count.
        prepared.append(QJsonObject{{"document", "wo3"}});
        docs.insert("google_docs", prepared);
        putFile(client, "documents", docs);
    }
    bool keptTyping() override { return true; }
    bool readTells() const override { return false; }
    // The hold is keyed by the document's id, which is known here, so no search through a list is
    // needed as for the live call.
    void lift() override { model->liftHeld(QStringLiteral("wo3")); }
};

// A held row names the write, the model and the place in the page, and brings a drive that
// performs it; a harmless row has no drive and must give the reason why a repeat does no damage.
// One write can have several rows, as createEnvelope has for the home and the desk, because each
// model has to keep the rule by itself.
const PlazaWriteRows rows{
    PlazaWriteRow::held("createEnvelope", "PlazaDocumentsHomeModel", "draft sheet", plazaDrive<HomeCreateDrive>()),
    PlazaWriteRow::held("createEnvelope", "PlazaDocumentsDeskModel", "new document sheet", plazaDrive<DeskCreateDrive>()),
    PlazaWriteRow::held("updateEnvelope", "PlazaDocumentsDeskModel", "draft save", plazaDrive<DeskSaveDrive>()),
    PlazaWriteRow::held("sendEnvelope", "PlazaDocumentsDeskModel", "signing link", plazaDrive<DeskSendDrive>()),
    PlazaWriteRow::held("googleSignatureDoc", "PlazaDocumentsDeskModel", "Google Doc", plazaDrive<GoogleDocDrive>()),
    PlazaWriteRow::held("createReminder", "PlazaWorkPlanModel", "reminder", plazaDrive<ReminderDrive>()),
    PlazaWriteRow::held("createAdminTask", "PlazaWorkPlanModel", "company task", plazaDrive<CompanyTaskDrive>()),
    PlazaWriteRow::held("addCoachNote", "PlazaWorkPlanModel", "coach note", plazaDrive<CoachNoteDrive>()),
    PlazaWriteRow::held("recordSalesOutcome", "PlazaWorkPlanModel", "not interested", plazaDrive<OutcomeDrive>()),
    PlazaWriteRow::held("recordSalesOutcome", "PlazaWorkPlanModel", "not interested, the lead on a later page",
                        plazaDrive<OutcomeFarDrive>()),
    PlazaWriteRow::harmless("completeWorkEntry",
                            "it sets the entry's state: a reminder's status to Done, a task done with its version (a "
                            "repeat finds it done or changed and does nothing)"),
    PlazaWriteRow::harmless("updateAdminTask", "it sets the task's status"),
    PlazaWriteRow::held("startSalesCall", "PlazaWorkPlanModel", "live call", plazaDrive<CallDrive>()),
    PlazaWriteRow::harmless("calendarEvents", "a read (the RPC is a POST)"),
    PlazaWriteRow::harmless("calendars", "a read (the RPC is a POST)"),
};

}  // namespace every_write_docplan
