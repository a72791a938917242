// The client record's, the customer profile's, the CRM boards', the proposal builder's and the
// market scans' writes in the table of every write. Each drive signs in as the sandbox's owner
// and works on Northwind Dental (c-1001); a sheet's save is pressed on the sheet itself, so what
// the user typed is the sheet's.
#include "every_write.h"

#include "clients/client_record_model.h"
#include "clients/client_sheets.h"
#include "clients/form_sheet.h"
#include "clients/proposals/proposal_builder.h"
#include "clients/scans/market_scan_model.h"
#include "crm_boards/crm_boards_model.h"
#include "profile/profile_model.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

// A namespace of its own: the test program is built in batches with the other areas' tables.
namespace every_write_clients {

using namespace PlazaClientRecord;

// The client that the drives work on. It is the default id of extras() and setExtras(), the parent
// of the task twins and the client the profile, board and proposal drives pick. The path below and
// the two file upload routes spell the same id out as literals, so a change of client has to be
// made in those places too.
const QString kClient = QStringLiteral("c-1001");
// The route of the record itself. The drives that PATCH the record return it bare, and others
// append to it: kClientPath + "/tasks" gives /api/rir360/clients/c-1001/tasks.
const QByteArray kClientPath = "/api/rir360/clients/c-1001";

// ---- the sandbox's data ------------------------------------------------------------------------

QJsonObject dataFile(PlazaTestClient& c, const char* name) { return c.sandbox->data.value(QLatin1String(name)).toObject(); }

// The client's own extras in crm.json (tasks, events, files, contacts, history, version).
QJsonObject extras(PlazaTestClient& c, const QString& id = kClient) {
    // A missing key at any of these levels yields an empty object, so a client with nothing stored
    // reads as {} and its lists as empty. The result is a copy: a change to it reaches the sandbox
    // only through setExtras().
    return dataFile(c, "crm").value("records").toObject().value(id).toObject();
}
// Writes one client's extras back. QJson objects are values, so every level that was read out has
// to be inserted again from the inside outwards: the record into records, records into crm, crm
// into the sandbox's data. Leave one step out and the change stays in a local copy. Starting from
// the stored objects keeps the other clients and the other keys of crm.json, such as the outbox.
void setExtras(PlazaTestClient& c, const QJsonObject& r, const QString& id = kClient) {
    QJsonObject crm = dataFile(c, "crm");
    QJsonObject records = crm.value("records").toObject();
    records.insert(id, r);
    crm.insert("records", records);
    c.sandbox->data.insert("crm", crm);
}
// Adds one item to a list of the client's extras, starting the list when it is not there yet. That
// makes it unfit for contacts and files_meta: for those the drives read a missing list as the
// sample data, so a list of just the added item would replace the samples. Their twins write the
// whole list themselves.
void addTo(PlazaTestClient& c, const char* list, const QJsonObject& item, bool first = false) {
    QJsonObject r = extras(c);
    QJsonArray a = r.value(QLatin1String(list)).toArray();
    // The front is used for most activity twins, the end for tasks, history, the sent message and
    // the "Record updated" entries.
    if (first) a.prepend(item);
    else a.append(item);
    r.insert(QLatin1String(list), a);
    setExtras(c, r);
}
// Counts the client's activity entries that the given test accepts; a client without events counts
// 0. The drives for notes, calls, drafts and record updates differ only in that test, since they
// all write into the same events list.
int countEvents(PlazaTestClient& c, const std::function<bool(const QJsonObject&)>& which) {
    int n = 0;
    for (const QJsonValue& e : extras(c).value("events").toArray()) n += which(e.toObject()) ? 1 : 0;
    return n;
}
// An older activity entry, on the first page of the activity.
QJsonObject olderEvent(const QString& kind, const QString& title, const QString& body) {
    // The id and the time are fixed, so two of these in one list would share an id. A caller that
    // needs another identity replaces the values afterwards, as addDraftEvent() does with "id" and
    // "at"; QJsonObject::insert overwrites a key that is already there.
    return QJsonObject{{"id", "ev-older"}, {"kind", kind}, {"at", "2026-12-10T10:00:00Z"}, {"title", title},
                       {"body", body}, {"actor", "Maren Halvorn"}};
}

// ---- the client record -------------------------------------------------------------------------

// The client record page of Northwind Dental, loaded.
class RecordDrive : public PlazaWriteDriveBase {
public:
    // Signs in before the model is made on the same client. The text passed in is the exact notice
    // that means success, and it is compared on each changed signal, so a notice is examined while
    // it stands and not only when saysDone() happens to ask. The handler captures this, which
    // holds because the drive owns the model and the connection ends with it.
    explicit RecordDrive(PlazaTestClient& c, QString done) : client(c), doneText(std::move(done)) {
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaClientRecordModel::Inputs in;
        in.clientID = kClient;
        in.onChanged = []() -> QCoro::Task<void> { co_return; };
        in.signedOut = [] {};
        model = std::make_unique<PlazaClientRecordModel>(client.api, in);
        QObject::connect(model.get(), &PlazaClientRecordModel::changed, [this] { sawDone(model->writeNotice() == doneText); });
    }
    // At rest means that the started work has run, the model is not saving and a sheet, if there
    // is one, is not busy. The drives that press on the page itself never make a sheet, hence the
    // null test.
    bool quiet() override { return ran() && !model->saving() && !(sheet && sheet->busy()); }
    // The header's Refresh.
    void reload() override { run(model->load()); }
    // Either source is enough: the notice seen during a change signal, or the one showing now.
    bool saysDone() override { return saidDone() || model->writeNotice() == doneText; }
    // The answer for drives with nothing typed, such as a stage change or an upload. A drive that
    // fills in fields overrides it.
    bool keptTyping() override { return true; }

protected:
    // Used from prepare(). The lines after it read model->profile() or build a sheet on the model,
    // so the load has to be through when it returns, unlike a press or a reload, which go through
    // run() and are watched with quiet().
    void load() { runTask(model->load()); }

    PlazaTestClient& client;
    QString doneText;
    // The sheet is built on a reference to the model, so the model is declared first: members are
    // destroyed in reverse order and the sheet goes before the model it uses.
    std::unique_ptr<PlazaClientRecordModel> model;
    std::unique_ptr<PlazaFormSheet> sheet;
};

// A write made from one of the page's sheets: Save is pressed on the sheet while it is open.
class SheetDrive : public RecordDrive {
public:
    using RecordDrive::RecordDrive;
    // Does nothing before prepare() has opened a sheet or after the sheet has closed. A user
    // cannot press Save on a closed sheet either, so a second press after a successful save starts
    // no second request.
    void press() override {
        if (sheet && open) run(sheet->run());
    }

protected:
    // Builds the sheet on the loaded model and follows its life through open. QDialog emits
    // finished when it is accepted or rejected, and from then on press() and holds() treat it as
    // closed, although the object stays alive in sheet.
    void openSheet(const ClientSheet& s) {
        sheet.reset(plazaBuildClientSheet(s, *model, nullptr));
        open = true;
        QObject::connect(sheet.get(), &QDialog::finished, [this] { open = false; });
    }
    // Finds a one-line field by its accessible name, compared exactly, so renaming a field's
    // accessible name in a sheet breaks the drives that type into it. A name that is not found
    // records a test failure and returns a spare field owned by the sheet. Callers use the result
    // without a null test, so the drive goes on to its end instead of crashing.
    QLineEdit* line(const char* name) const {
        for (auto* e : sheet->findChildren<QLineEdit*>())
            if (e->accessibleName() == QLatin1String(name)) return e;
        ADD_FAILURE() << "no field " << name;
        return new QLineEdit(sheet.get());
    }
    // The same lookup for multi-line fields. QPlainTextEdit is not a QLineEdit, so line() would
    // never find a note's or a message's body.
    QPlainTextEdit* text(const char* name) const {
        for (auto* e : sheet->findChildren<QPlainTextEdit*>())
            if (e->accessibleName() == QLatin1String(name)) return e;
        ADD_FAILURE() << "no field " << name;
        return new QPlainTextEdit(sheet.get());
    }
    // Whether the sheet is still open with the fields as typed.
    bool holds(std::initializer_list<std::pair<const char*, const char*>> lines) const {
        // A closed sheet holds nothing, whatever its fields still contain. This is tested first so
        // that no field is looked up on it. Only one-line fields are compared here; drives with a
        // body add their own test with text() after it, and && keeps that from running on a closed
        // sheet.
        if (!open) return false;
        for (const auto& [name, value] : lines)
            if (line(name)->text() != QLatin1String(value)) return false;
        return true;
    }
    // True from openSheet() until the dialog finishes. Kept apart from the sheet pointer, which
    // stays set after closing.
    bool open = false;
};

// Creates a task from the task sheet. The measure is the length of the client's tasks list, where
// a client without the list counts 0. The older twin repeats the three typed values under an id of
// its own, so a task that merely looks the same is in the list without this drive having sent
// anything.
class TaskSheetDrive : public SheetDrive {
public:
    explicit TaskSheetDrive(PlazaTestClient& c) : SheetDrive(c, QStringLiteral("The task was created.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/tasks"; }
    // The load comes first because the sheet is built on the loaded model. The strings typed here
    // are repeated in addOlderTwin() and keptTyping(), and the three have to stay equal: otherwise
    // the twin is no twin, or the typing counts as lost.
    void prepare() override {
        load();
        ClientSheet s;
        s.kind = ClientSheet::Kind::task;
        openSheet(s);
        line("Task")->setText("Order new signage");
        line("Due date")->setText("2027-02-01");
        line("Assignee")->setText("Tobias Lindqvist");
    }
    int records() override { return int(extras(client).value("tasks").toArray().size()); }
    void addOlderTwin() override {
        addTo(client, "tasks", QJsonObject{{"id", "task-older"}, {"parent_id", kClient}, {"name", "Order new signage"},
                                           {"status", "Todo"}, {"assignee", "Tobias Lindqvist"}, {"due_date", "2027-02-01"},
                                           {"overdue", false}, {"version", 1}});
    }
    bool keptTyping() override {
        return holds({{"Task", "Order new signage"}, {"Due date", "2027-02-01"}, {"Assignee", "Tobias Lindqvist"}});
    }
};

// The suggestion "Book the quarterly review", used from the suggestions card: the same task
// create as the task sheet's, sent as a page action. (With an older task of that name there,
// the service no longer suggests it: there is nothing to press.)
class SuggestionTaskDrive : public RecordDrive {
public:
    // Succeeds with the same notice and on the same route as the task sheet. What differs is the
    // way in: no sheet is opened and nothing is typed, so the base class's keptTyping() stands.
    explicit SuggestionTaskDrive(PlazaTestClient& c) : RecordDrive(c, QStringLiteral("The task was created.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/tasks"; }
    // Keeps a copy of the suggestion "sg-review" from the loaded profile. The list is optional,
    // and value_or() turns a profile without one into an empty loop, which leaves suggestion
    // unset.
    void prepare() override {
        load();
        for (const auto& s : model->profile()->suggestions.value_or(QList<PlazaRIR360Profile::Suggestion>()))
            if (s.id == QLatin1String("sg-review")) suggestion = s;
    }
    // Without the suggestion nothing is sent.
    void press() override {
        if (suggestion) run(model->useSuggestion(*suggestion));
    }
    int records() override { return int(extras(client).value("tasks").toArray().size()); }
    // The twin has the suggested name but no assignee. Its name is what matters here, as the
    // service stops suggesting a task that already exists under it.
    void addOlderTwin() override {
        addTo(client, "tasks", QJsonObject{{"id", "task-older"}, {"parent_id", kClient}, {"name", "Book the quarterly review"},
                                           {"status", "Todo"}, {"assignee", ""}, {"due_date", "2027-01-08"},
                                           {"overdue", false}, {"version", 1}});
    }
    // A copy and not a pointer into the profile, so it stays usable when the model loads its
    // profile again.
    std::optional<PlazaRIR360Profile::Suggestion> suggestion;
};

// Saves a note through the composer sheet. A note ends up as an activity entry, so it is counted
// among the client's events.
class NoteSheetDrive : public SheetDrive {
public:
    explicit NoteSheetDrive(PlazaTestClient& c) : SheetDrive(c, QStringLiteral("The note was saved.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/notes"; }
    void prepare() override {
        load();
        openSheet(ClientSheet::compose(ComposeKind::note));
        text("Note")->setPlainText(kBody);
    }
    // The kind alone would count too much: the twins of the record updates are also of kind
    // "note", with the title "Record updated". The title "Note" separates written notes from
    // those.
    int records() override {
        return countEvents(client, [](const QJsonObject& e) { return e.value("kind") == "note" && e.value("title") == "Note"; });
    }
    void addOlderTwin() override { addTo(client, "events", olderEvent("note", "Note", kBody), true); }
    // The sheet has only a multi-line field to compare, so open is tested here directly where the
    // other sheets leave it to holds().
    bool keptTyping() override { return open && text("Note")->toPlainText() == kBody; }
    // Shared with ProfileNoteDrive, so that the note written from the profile page and its twin
    // carry the same words as the ones here.
    static constexpr const char* kBody = "Priya wants the spring campaign to start in March.";
};

// Logs a call with a title and notes through the composer sheet. Calls are counted by their kind
// alone, whatever their title, so the twin raises the count by one before anything is pressed.
class CallSheetDrive : public SheetDrive {
public:
    explicit CallSheetDrive(PlazaTestClient& c) : SheetDrive(c, QStringLiteral("The call was logged.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/events"; }
    void prepare() override {
        load();
        openSheet(ClientSheet::compose(ComposeKind::call));
        line("Title")->setText("Budget call with Priya");
        text("Notes")->setPlainText("Approved the ad budget.");
    }
    int records() override {
        return countEvents(client, [](const QJsonObject& e) { return e.value("kind") == "call"; });
    }
    void addOlderTwin() override {
        addTo(client, "events", olderEvent("call", "Budget call with Priya", "Approved the ad budget."), true);
    }
    // The title is a one-line field and the notes a multi-line one, hence the two lookups. On a
    // closed sheet holds() is false and the notes are not looked up.
    bool keptTyping() override { return holds({{"Title", "Budget call with Priya"}}) && text("Notes")->toPlainText() == "Approved the ad budget."; }
};

// Saves an e-mail draft for review. A draft is told from other activity by its message_id, so an
// e-mail entry without one is not counted.
class DraftSheetDrive : public SheetDrive {
public:
    explicit DraftSheetDrive(PlazaTestClient& c) : SheetDrive(c, QStringLiteral("The draft was saved for review.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/drafts"; }
    void prepare() override {
        load();
        openSheet(ClientSheet::compose(ComposeKind::email));
        line("To")->setText("priya@northwind-dental.example");
        line("Subject")->setText("Spring campaign");
        text("Message")->setPlainText(kBody);
    }
    int records() override {
        return countEvents(client, [](const QJsonObject& e) { return e.contains("message_id"); });
    }
    // The message_id is what makes the twin count in records(); the draft flag and the recipient
    // make it match what the sheet would save.
    void addOlderTwin() override {
        QJsonObject e = olderEvent("email", "Spring campaign", kBody);
        e.insert("message_id", "msg-older");
        e.insert("draft", true);
        e.insert("recipient", "priya@northwind-dental.example");
        addTo(client, "events", e, true);
    }
    // Compares the subject and the message; the recipient typed in prepare() is not part of the
    // test.
    bool keptTyping() override { return holds({{"Subject", "Spring campaign"}}) && text("Message")->toPlainText() == kBody; }
    static constexpr const char* kBody = "Hi Priya, here is the plan for the spring campaign.";
};

// Adds a second contact. The client's first contact comes from its own row until a contacts list
// is stored, and both the count and the twin have to allow for that.
class ContactSheetDrive : public SheetDrive {
public:
    explicit ContactSheetDrive(PlazaTestClient& c) : SheetDrive(c, QStringLiteral("The contact was added.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/contacts"; }
    void prepare() override {
        load();
        ClientSheet s;
        s.kind = ClientSheet::Kind::contact;
        openSheet(s);
        line("Name")->setText("Omar Haddad");
        line("Title")->setText("Office manager");
        line("Email")->setText("omar@northwind-dental.example");
        line("Phone")->setText("(512) 555-0199");
    }
    // Without a stored list the answer is 1, for the contact in the client's row. With the twin's
    // list of Priya Raman and Omar Haddad it is 2. Counting a missing list as 0 would make the
    // first stored list look like two new contacts.
    int records() override {
        const QJsonObject r = extras(client);
        return r.contains("contacts") ? int(r.value("contacts").toArray().size()) : 1;  // else the row's own contact
    }
    // Writes the whole list, the row's own contact included. Once the key exists the fallback of 1
    // no longer applies, so a list with only the twin would count 1 and hide that a contact was
    // added.
    void addOlderTwin() override {
        QJsonObject r = extras(client);
        r.insert("contacts", QJsonArray{QJsonObject{{"id", "c-1001-p1"}, {"name", "Priya Raman"}, {"title", "Owner"},
                                                    {"email", "priya@northwind-dental.example"}, {"phone", "(512) 555-0126"},
                                                    {"is_primary", 1}},
                                        QJsonObject{{"id", "ct-older"}, {"name", "Omar Haddad"}, {"title", "Office manager"},
                                                    {"email", "omar@northwind-dental.example"}, {"phone", "(512) 555-0199"},
                                                    {"is_primary", 0}}});
        setExtras(client, r);
    }
    // The phone number is typed as well but not compared.
    bool keptTyping() override {
        return holds({{"Name", "Omar Haddad"}, {"Title", "Office manager"}, {"Email", "omar@northwind-dental.example"}});
    }
};

// Adds a reminder from the client page. It does not belong to the client's record: it is posted to
// the Work Plan and stored in the plan of the signed-in user, u-1, so the count and the twin use
// workplan and not the extras.
class ReminderSheetDrive : public SheetDrive {
public:
    explicit ReminderSheetDrive(PlazaTestClient& c) : SheetDrive(c, QStringLiteral("The reminder was added to your Work Plan.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/work-plan/reminders"; }
    void prepare() override {
        load();
        ClientSheet s;
        s.kind = ClientSheet::Kind::reminder;
        openSheet(s);
        line("Reminder")->setText("Call Priya about the campaign");
        line("Day")->setText("2027-01-15");
    }
    // Reads a user's plan by the id that the constructor of RecordDrive signs in with. A plan that
    // does not exist yet gives an empty list.
    QJsonArray entries() { return dataFile(client, "workplan").value("plans").toObject().value("u-1").toObject().value("entries").toArray(); }
    // Entries of other kinds in the plan are passed over, so only reminders change the count.
    int records() override {
        int n = 0;
        for (const QJsonValue& e : entries()) n += e.toObject().value("kind") == "reminder" ? 1 : 0;
        return n;
    }
    // The list sits three levels down, in plans, then u-1, then entries. Each level is a copy and
    // is put back in turn, which leaves other users' plans and the other keys of this plan as they
    // were.
    void addOlderTwin() override {
        QJsonObject d = dataFile(client, "workplan");
        QJsonObject plans = d.value("plans").toObject();
        QJsonObject plan = plans.value("u-1").toObject();
        QJsonArray list = plan.value("entries").toArray();
        list.append(QJsonObject{{"id", "rem-older"}, {"kind", "reminder"}, {"title", "Call Priya about the campaign"},
                                {"due", "2027-01-15"}, {"all_day", true}, {"reminder_id", "older"}});
        plan.insert("entries", list);
        plans.insert("u-1", plan);
        d.insert("plans", plans);
        client.sandbox->data.insert("workplan", d);
    }
    bool keptTyping() override { return holds({{"Reminder", "Call Priya about the campaign"}, {"Day", "2027-01-15"}}); }
};

// Saves the record details with a new number of locations. This changes a value and adds no item,
// so there is no list to count; the record's version stands in for it.
class DetailsSheetDrive : public SheetDrive {
public:
    explicit DetailsSheetDrive(PlazaTestClient& c) : SheetDrive(c, QStringLiteral("The record details were saved.")) {}
    QByteArray method() const override { return "PATCH"; }
    QByteArray path() const override { return kClientPath + "/details"; }
    void prepare() override {
        load();
        ClientSheet s;
        s.kind = ClientSheet::Kind::details;
        // The sheet starts from the details just loaded, and prepare() then changes only
        // Locations. Without this line the sheet would open on an empty ClientSheet's details.
        s.details = model->profile()->details;
        openSheet(s);
        line("Locations")->setText("3");
    }
    // A record whose extras carry no version yet counts as version 1.
    int records() override { return int(extras(client).value("version").toInteger(1)); }
    void addOlderTwin() override {}  // a value of a field has no older twin
    bool keptTyping() override { return holds({{"Locations", "3"}}); }
};

// The files card's attach: a file the user picked.
class UploadDrive : public RecordDrive {
public:
    // The file has to exist on disk because attachFile() is given a path. dir is declared further
    // down but is already constructed here, as members are set up before the constructor's body
    // runs. The QFile closes at the end of this body, so the bytes are written out before a press
    // reads them.
    explicit UploadDrive(PlazaTestClient& c) : RecordDrive(c, QStringLiteral("The file was uploaded.")) {
        QFile f(dir.filePath("brief.txt"));
        if (f.open(QIODevice::WriteOnly)) f.write(kBytes);
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/items/c-1001/files"; }
    void prepare() override { load(); }
    // The same path as in the constructor. Each press names the file again, so a repeat offers the
    // same name and the same bytes.
    void press() override { run(model->attachFile(dir.filePath("brief.txt"))); }
    // Without a files_meta list the client shows two sample files, so 2 is the count before a list
    // is stored.
    int records() override {
        const QJsonObject r = extras(client);
        return r.contains("files_meta") ? int(r.value("files_meta").toArray().size()) : 2;  // else the two samples
    }
    // Replaces the list instead of adding to it, so with the twin in place the count starts at 1
    // and not at 2. The twin has the upload's name and its size, 34 bytes for kBytes, but another
    // id.
    void addOlderTwin() override {
        QJsonObject r = extras(client);
        r.insert("files_meta", QJsonArray{QJsonObject{{"id", "file-older"}, {"name", "brief.txt"}, {"size", qint64(qstrlen(kBytes))},
                                                      {"author", "Maren Halvorn"}, {"created_at", "2026-11-02T15:20:00Z"}}});
        setExtras(client, r);
    }
    // Removed from disk with the drive, so the file lasts as long as presses can ask for it.
    QTemporaryDir dir;
    // Plain text ending in a null byte, which the write in the constructor and qstrlen() in the
    // twins both rely on. ProfileUploadDrive sends the same bytes.
    static constexpr const char* kBytes = "The brief for the spring campaign.";
};

// A draft waiting for review, sent from its activity row through the confirmation.
class SendDraftDrive : public RecordDrive {
public:
    // The id msg-drive ties the drive together: it is in the route, in the draft's message_id and
    // in the confirmation that press() builds, and the three have to agree for the send to reach
    // the seeded draft.
    explicit SendDraftDrive(PlazaTestClient& c) : RecordDrive(c, QStringLiteral("The draft was sent.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/messages/msg-drive/send"; }
    void prepare() override {
        // The draft is the sandbox's once: a screen opened again finds it as the first left it.
        if (!hasDraftEvent()) addDraftEvent();
        load();
    }
    // Looks for the entry by its id and ignores its draft flag, so a draft that has been sent in
    // the meantime still counts as present and is not seeded a second time.
    bool hasDraftEvent() {
        for (const QJsonValue& e : extras(client).value("events").toArray())
            if (e.toObject().value("id").toString() == QLatin1String("ev-drive")) return true;
        return false;
    }
    // Starts from the older entry and replaces its id and time, which makes this draft two days
    // newer than the entries of olderEvent(). It goes to the front of the list.
    void addDraftEvent() {
        QJsonObject e = olderEvent("email", "Checking in", "Hi Priya, checking in on the proposal.");
        e.insert("id", "ev-drive");
        e.insert("at", "2026-12-12T10:00:00Z");
        e.insert("message_id", "msg-drive");
        e.insert("draft", true);
        e.insert("recipient", "priya@northwind-dental.example");
        addTo(client, "events", e, true);
    }
    // Builds the confirmation as the dialog would hand it over and runs it straight away; no
    // dialog is shown in this drive.
    void press() override {
        ClientConfirm c;
        c.kind = ClientConfirm::Kind::sendDraft;
        c.messageID = QStringLiteral("msg-drive");
        c.recipient = QStringLiteral("priya@northwind-dental.example");
        run(model->runConfirmed(c));
    }
    // Sent messages are counted in the outbox, which lies at the top of crm and not inside the
    // client's record. The twin goes into the activity only, so it leaves this count alone.
    int records() override { return int(dataFile(client, "crm").value("outbox").toArray().size()); }
    void addOlderTwin() override {
        // The same words sent before, as another message.
        QJsonObject e = olderEvent("email", "Checking in", "Hi Priya, checking in on the proposal.");
        e.insert("message_id", "msg-older");
        e.insert("draft", false);
        addTo(client, "events", e);
    }
};

// Moves the client to Active. Each move is measured by the stage history, and the notice has to
// match to the letter, curly quotes included.
class StageDrive : public RecordDrive {
public:
    explicit StageDrive(PlazaTestClient& c) : RecordDrive(c, QStringLiteral("The stage was changed to \u201CActive\u201D.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/stage"; }
    void prepare() override { load(); }
    void press() override { run(model->changeStage(QStringLiteral("Active"))); }
    int records() override { return int(extras(client).value("history").toArray().size()); }
    // Adds only a line of history with the same move, made earlier. The client's current stage is
    // not touched.
    void addOlderTwin() override {
        addTo(client, "history", QJsonObject{{"text", "Onboarding \u2192 Active"}, {"actor", "Maren Halvorn"}, {"at", "2026-10-01T10:00:00Z"}});
    }
};

// The deal card's Save with the next action typed.
class DealDrive : public RecordDrive {
public:
    // The text is the general notice for a changed record. DealValueDrive inherits this
    // constructor and with it the same notice.
    explicit DealDrive(PlazaTestClient& c) : RecordDrive(c, QStringLiteral("The change was saved.")) {}
    QByteArray method() const override { return "PATCH"; }
    QByteArray path() const override { return kClientPath; }
    // dealForm() gives a copy of the form, so the changed copy has to be handed back with
    // setDealForm(); the other fields keep the values that were loaded.
    void prepare() override {
        load();
        DealForm form = model->dealForm();
        form.nextAction = QStringLiteral("Call the owner on Monday");
        model->setDealForm(form);
    }
    void press() override { run(model->saveDeal()); }
    // An update of the record leaves an activity entry titled "Record updated", and those are
    // counted. The form's value itself would not show whether the same update was made twice.
    int records() override {
        return countEvents(client, [](const QJsonObject& e) { return e.value("title") == "Record updated"; });
    }
    // The body names the field that was changed, here next_action. The twin in DealValueDrive says
    // value for the same reason.
    void addOlderTwin() override { addTo(client, "events", olderEvent("note", "Record updated", "next_action")); }
    bool keptTyping() override { return model->dealForm().nextAction == QLatin1String("Call the owner on Monday"); }
};

// The deal card's Save with the value typed as users type it, a thousands comma and all: sent as
// that text, kept by the service as a number, and read back as one.
class DealValueDrive : public DealDrive {
public:
    using DealDrive::DealDrive;
    // Only the typed field, the twin's body and the test of the typing differ from DealDrive;
    // route, press and count are inherited.
    void prepare() override {
        load();
        DealForm form = model->dealForm();
        form.dealValue = QStringLiteral("1,000");
        model->setDealForm(form);
    }
    void addOlderTwin() override { addTo(client, "events", olderEvent("note", "Record updated", "value")); }
    // Both spellings count as kept: "1,000" while the form still has the user's text, "1000" once
    // the form shows the number that the service stored. Testing for the typed text alone would
    // fail after the value was read back.
    bool keptTyping() override {
        const QString typed = model->dealForm().dealValue;
        return typed == QLatin1String("1,000") || typed == QLatin1String("1000");
    }
};

// ---- the customer profile ----------------------------------------------------------------------

class ProfileDrive : public PlazaWriteDriveBase {
public:
    // The customer profile's counterpart of RecordDrive: the same sign-in and the same watch on
    // the notice, but no sheets. in.client is set before siblings copies it, and in is moved into
    // the model last. The client is the only sibling, so the page has no other record to switch
    // to.
    ProfileDrive(PlazaTestClient& c, QString done) : client(c), doneText(std::move(done)) {
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaCustomerProfileModel::Inputs in;
        in.client = PlazaSupportClient{kClient, QStringLiteral("Northwind Dental"), true, kClient};
        in.siblings = {in.client};
        in.signedOut = [] {};
        model = std::make_unique<PlazaCustomerProfileModel>(client.api, std::move(in));
        QObject::connect(model.get(), &PlazaCustomerProfileModel::changed, [this] { sawDone(model->notice() == doneText); });
    }
    // Loading is tested as well as busy, so a reload has to finish before the page counts as at
    // rest.
    bool quiet() override { return ran() && !model->busy() && !model->loading(); }
    void reload() override { run(model->load()); }
    bool saysDone() override { return saidDone() || model->notice() == doneText; }
    bool keptTyping() override { return true; }

protected:
    void load() { runTask(model->load()); }
    PlazaTestClient& client;
    QString doneText;
    std::unique_ptr<PlazaCustomerProfileModel> model;
};

// Writes a note from the profile page. It uses the same route, the same words and the same count
// as NoteSheetDrive, so the two pages can be compared for one write.
class ProfileNoteDrive : public ProfileDrive {
public:
    explicit ProfileNoteDrive(PlazaTestClient& c) : ProfileDrive(c, QStringLiteral("The note was saved.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/notes"; }
    // The activity is started before its body is set, as the body belongs to the activity that is
    // open.
    void prepare() override {
        load();
        model->startActivity(PlazaCustomerProfileModel::Activity::note);
        model->setActivityBody(QString::fromLatin1(NoteSheetDrive::kBody));
    }
    void press() override { run(model->saveActivity()); }
    int records() override {
        return countEvents(client, [](const QJsonObject& e) { return e.value("kind") == "note" && e.value("title") == "Note"; });
    }
    void addOlderTwin() override { addTo(client, "events", olderEvent("note", "Note", NoteSheetDrive::kBody), true); }
    // The words count as kept only while the activity is still open, in the way a closed sheet
    // holds nothing in SheetDrive.
    bool keptTyping() override { return model->activity() && model->activityBody() == QLatin1String(NoteSheetDrive::kBody); }
};

// Logs a call from the profile page. No title is typed: the page supplies "Call with Northwind
// Dental" itself, and both the twin and the test of the typing expect that title.
class ProfileCallDrive : public ProfileDrive {
public:
    explicit ProfileCallDrive(PlazaTestClient& c) : ProfileDrive(c, QStringLiteral("The call was logged.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/events"; }
    void prepare() override {
        load();
        model->startActivity(PlazaCustomerProfileModel::Activity::call);
        model->setActivityBody(QStringLiteral("Approved the ad budget."));
    }
    void press() override { run(model->saveActivity()); }
    int records() override {
        return countEvents(client, [](const QJsonObject& e) { return e.value("kind") == "call"; });
    }
    void addOlderTwin() override {
        addTo(client, "events", olderEvent("call", "Call with Northwind Dental", "Approved the ad budget."), true);
    }
    bool keptTyping() override {
        return model->activity() && model->activityBody() == QLatin1String("Approved the ad budget.") &&
               model->activityTitle() == QLatin1String("Call with Northwind Dental");
    }
};

// Adds the same file as UploadDrive, but as a name and bytes in memory, so nothing is written to
// disk. The count falls back to 2 and the twin's list starts it at 1, as there.
class ProfileUploadDrive : public ProfileDrive {
public:
    explicit ProfileUploadDrive(PlazaTestClient& c) : ProfileDrive(c, QStringLiteral("The file was uploaded.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/items/c-1001/files"; }
    void prepare() override { load(); }
    void press() override { run(model->addFile(QStringLiteral("brief.txt"), QByteArray(UploadDrive::kBytes))); }
    int records() override {
        const QJsonObject r = extras(client);
        return r.contains("files_meta") ? int(r.value("files_meta").toArray().size()) : 2;
    }
    void addOlderTwin() override {
        QJsonObject r = extras(client);
        r.insert("files_meta", QJsonArray{QJsonObject{{"id", "file-older"}, {"name", "brief.txt"},
                                                      {"size", qint64(qstrlen(UploadDrive::kBytes))},
                                                      {"author", "Maren Halvorn"}, {"created_at", "2026-11-02T15:20:00Z"}}});
        setExtras(client, r);
    }
};

// The same stage change as StageDrive, on the same route, made through the profile page's
// changeStatus().
class ProfileStageDrive : public ProfileDrive {
public:
    explicit ProfileStageDrive(PlazaTestClient& c) : ProfileDrive(c, QStringLiteral("The stage was changed to \u201CActive\u201D.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/stage"; }
    void prepare() override { load(); }
    void press() override { run(model->changeStatus(QStringLiteral("Active"))); }
    int records() override { return int(extras(client).value("history").toArray().size()); }
    void addOlderTwin() override {
        addTo(client, "history", QJsonObject{{"text", "Onboarding \u2192 Active"}, {"actor", "Maren Halvorn"}, {"at", "2026-10-01T10:00:00Z"}});
    }
};

// The owner picked in the record panel.
class ProfileOwnerDrive : public ProfileDrive {
public:
    // Sends owner_id alone, so the PATCH carries no other field of the record. Nothing is typed,
    // and the base class's keptTyping() stands. The count is that of the "Record updated" entries.
    explicit ProfileOwnerDrive(PlazaTestClient& c) : ProfileDrive(c, QStringLiteral("The change was saved.")) {}
    QByteArray method() const override { return "PATCH"; }
    QByteArray path() const override { return kClientPath; }
    void prepare() override { load(); }
    void press() override { run(model->update(QJsonObject{{"owner_id", "u-3"}})); }
    int records() override {
        return countEvents(client, [](const QJsonObject& e) { return e.value("title") == "Record updated"; });
    }
    void addOlderTwin() override { addTo(client, "events", olderEvent("note", "Record updated", "owner_id")); }
};

// A record field edited in the panel and committed with Return.
class ProfileFieldDrive : public ProfileDrive {
public:
    // Edits one field in place. The value waits as a draft under the field's id, f-locations,
    // until it is committed, and the draft is what keptTyping() looks for. As with the details
    // sheet, the record's version is the measure.
    explicit ProfileFieldDrive(PlazaTestClient& c) : ProfileDrive(c, QStringLiteral("The record details were saved.")) {}
    QByteArray method() const override { return "PATCH"; }
    QByteArray path() const override { return kClientPath + "/details"; }
    void prepare() override {
        load();
        model->setFieldDraft(QStringLiteral("f-locations"), QStringLiteral("3"));
    }
    // commit() takes the field and not its id, so the field is looked up in the profile at each
    // press. A profile without fields, or without this one, sends nothing. The call is not passed
    // to run() as the other presses are.
    void press() override {
        for (const auto& f : model->profile()->fields.value_or(QList<PlazaRIR360Profile::Field>()))
            if (f.id == QLatin1String("f-locations")) model->commit(f);
    }
    int records() override { return int(extras(client).value("version").toInteger(1)); }
    // The write sets a value, so there is no earlier item that could resemble it.
    void addOlderTwin() override {}
    bool keptTyping() override { return model->fieldDrafts().value(QStringLiteral("f-locations")) == QLatin1String("3"); }
};

// ---- the CRM boards ------------------------------------------------------------------------------

class BoardsDrive : public PlazaWriteDriveBase {
public:
    // The boards show many clients, so their notice starts with the client's name: for the
    // temperature drop the full text is "Northwind Dental: The change was saved." The prefix is
    // added here and the derived drives pass only the sentence.
    BoardsDrive(PlazaTestClient& c, QString done) : client(c), doneText(QStringLiteral("Northwind Dental: ") + std::move(done)) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaCRMBoardsModel>(client.api, nullptr, [] {});
        QObject::connect(model.get(), &PlazaCRMBoardsModel::changed, [this] { sawDone(model->notice() == doneText); });
    }
    // At rest means that no card is still on its way.
    bool quiet() override { return ran() && model->moving().isEmpty(); }
    // Loading the board is enough preparation for both drives below, as neither of them types
    // anything.
    void prepare() override { runTask(model->load()); }
    void reload() override { run(model->load()); }
    bool saysDone() override { return saidDone() || model->notice() == doneText; }
    bool keptTyping() override { return true; }

protected:
    // The card as the board shows it now.
    PlazaRIR360Row row() const {
        // Returns a copy of the card, looked up at each press, so that a press after a reload
        // works on the reloaded row and not on one kept from prepare(). A board without the card
        // records a failure and gives an empty row, which lets the caller run on.
        for (const PlazaRIR360Row& r : model->rows())
            if (r.id == kClient) return r;
        ADD_FAILURE() << "no card";
        return {};
    }
    PlazaTestClient& client;
    QString doneText;
    std::unique_ptr<PlazaCRMBoardsModel> model;
};

// Moves the card to the Active stage. It sends the same request as StageDrive and is measured by
// the same stage history.
class BoardsMoveDrive : public BoardsDrive {
public:
    explicit BoardsMoveDrive(PlazaTestClient& c) : BoardsDrive(c, QStringLiteral("The stage was changed to \u201CActive\u201D.")) {}
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return kClientPath + "/stage"; }
    void press() override { run(model->move(row(), QStringLiteral("Active"), true)); }
    int records() override { return int(extras(client).value("history").toArray().size()); }
    void addOlderTwin() override {
        addTo(client, "history", QJsonObject{{"text", "Onboarding \u2192 Active"}, {"actor", "Maren Halvorn"}, {"at", "2026-10-01T10:00:00Z"}});
    }
};

// A card dropped on the Hot temperature column.
class BoardsTemperatureDrive : public BoardsDrive {
public:
    // The temperature has no route of its own: the drop is a PATCH of the record with that single
    // field, and is counted by its "Record updated" entry like the deal and the owner.
    explicit BoardsTemperatureDrive(PlazaTestClient& c) : BoardsDrive(c, QStringLiteral("The change was saved.")) {}
    QByteArray method() const override { return "PATCH"; }
    QByteArray path() const override { return kClientPath; }
    void press() override { run(model->update(row(), QJsonObject{{"temperature", "hot"}})); }
    int records() override {
        return countEvents(client, [](const QJsonObject& e) { return e.value("title") == "Record updated"; });
    }
    void addOlderTwin() override { addTo(client, "events", olderEvent("note", "Record updated", "temperature")); }
};

// ---- proposals and market scans ------------------------------------------------------------------

class ProposalDrive : public PlazaWriteDriveBase {
public:
    // This model reports success by calling onCreated, not by a notice, so there is no text to
    // compare and no changed signal to follow. Both callbacks are set before the model receives
    // them.
    explicit ProposalDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaProposalBuilderModel::Callbacks callbacks;
        callbacks.onCreated = [this](const QString&) { created = true; };
        callbacks.signedOut = [] {};
        model = std::make_unique<PlazaProposalBuilderModel>(client.api, std::nullopt, callbacks);
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/proposals/build"; }
    // The order matters. appear() has to finish first because the services are taken from the
    // catalog; the client is chosen before the recipient's name and address are set; and the wait
    // comes last, since canBuild() is only worth asking once the documents are read. A failed
    // ASSERT leaves this method at once but not its caller.
    void prepare() override {
        runTask(model->appear());
        model->chooseClient(kClient);
        model->recipientName = QStringLiteral("Priya Raman");
        model->recipientEmail = QStringLiteral("priya@northwind-dental.example");
        for (const auto& s : model->catalog()->services)
            if (s.id == QLatin1String("seo")) model->toggle(s, true);
        // A client whose create is held (a closed builder's answer was lost): the documents are
        // read as it is chosen. Still held, the builder refuses it; made, there is nothing to
        // build; otherwise it can build.
        ASSERT_TRUE(plazaWriteWait([&] { return !model->reading(); }));
        if (model->uncertain()) {
            ASSERT_FALSE(model->canBuild());
        } else if (!created) {
            ASSERT_TRUE(model->canBuild());
        }
    }
    void press() override { run(model->create()); }
    // Reading the documents counts as activity too, as choosing a client starts it.
    bool quiet() override { return ran() && !model->busy() && !model->reading(); }
    // Here a reload means check(), not a second appear(), so the choices made in prepare() are not
    // set up again.
    void reload() override { run(model->check()); }
    QJsonArray items() { return dataFile(client, "documents").value("hub").toObject().value("items").toArray(); }
    // Counts the worksheets of this client. The hub lists documents of other clients and kinds as
    // well, and both tests have to hold for an item to count.
    int records() override {
        int n = 0;
        for (const QJsonValue& v : items())
            n += v.toObject().value("client_id") == kClient && v.toObject().value("kind") == "Worksheet" ? 1 : 0;
        return n;
    }
    // The twin has this client, this kind and the same recipient, so it is counted by records()
    // and looks like the proposal about to be built. It is written back through list, hub and
    // documents, as each is a copy.
    void addOlderTwin() override {
        QJsonObject docs = dataFile(client, "documents");
        QJsonObject hub = docs.value("hub").toObject();
        QJsonArray list = hub.value("items").toArray();
        list.append(QJsonObject{{"source", "esign"}, {"id", "prop-older"}, {"title", "Worksheet — Northwind Dental"},
                                {"kind", "Worksheet"}, {"template", "worksheet-builder"}, {"client_id", kClient},
                                {"client_name", "Northwind Dental"}, {"signer_name", "Priya Raman"},
                                {"signer_email", "priya@northwind-dental.example"}, {"status", "Draft"}, {"value", 89950},
                                {"updated_at", "2026-11-01T10:00:00Z"}, {"needs_reminder", false}});
        hub.insert("items", list);
        docs.insert("hub", hub);
        client.sandbox->data.insert("documents", docs);
    }
    // Nothing here sets created back to false, so once the proposal is made the answer stays yes,
    // also after a reload.
    bool saysDone() override { return created; }
    // One typed field and one ticked service stand for the form; the recipient's name is not
    // compared.
    bool keptTyping() override {
        return model->recipientEmail == QLatin1String("priya@northwind-dental.example") && model->selected().contains("seo");
    }
    PlazaTestClient& client;
    std::unique_ptr<PlazaProposalBuilderModel> model;
    // Also read by prepare(): when the proposal has been made, a builder prepared again is not
    // required to be able to build.
    bool created = false;
};

class MarketScanDrive : public PlazaWriteDriveBase {
public:
    // The scans have no success notice to compare. The drive recognises its scan by an id that was
    // not in the list when it was prepared.
    explicit MarketScanDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaMarketScanModel>(client.api, [] {});
        model->setRetryDelay(10);
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/market-scan"; }
    // The ids are noted after the load and before any press. A twin that is already in the list at
    // that point is therefore known, and showing it does not count as success.
    void prepare() override {
        runTask(model->load());
        for (const auto& s : model->index()->scans) seen << s.id;
        model->mode = QStringLiteral("business");
        model->business = QStringLiteral("Harbor Dental");
        model->city = QStringLiteral("Austin");
        model->service = QStringLiteral("dentist");
    }
    void press() override { run(model->startScan()); }
    bool quiet() override { return ran() && !model->starting(); }
    void reload() override { run(model->load()); }
    // Scans are not stored under a client, so the whole list is counted.
    int records() override { return int(dataFile(client, "market_scan").value("scans").toArray().size()); }
    // A finished scan with the same business, city, service and mode, placed at the front of the
    // list. Only its id and its date tell it from the scan that press() asks for.
    void addOlderTwin() override {
        QJsonObject index = dataFile(client, "market_scan");
        QJsonArray scans = index.value("scans").toArray();
        scans.prepend(QJsonObject{{"id", "s-older"}, {"business", "Harbor Dental"}, {"city", "Austin"}, {"website", ""},
                                  {"service", "dentist"}, {"status", "done"}, {"mode", "business"},
                                  {"created_at", "2026-11-01T10:00:00Z"}});
        index.insert("scans", scans);
        client.sandbox->data.insert("market_scan", index);
    }
    // A scan it did not have before is the one shown.
    bool saysDone() override { return model->selectedID() && !seen.contains(*model->selectedID()); }
    // The service is set in prepare() too but is not compared.
    bool keptTyping() override { return model->business == QLatin1String("Harbor Dental") && model->city == QLatin1String("Austin"); }
    PlazaTestClient& client;
    std::unique_ptr<PlazaMarketScanModel> model;
    // The ids known at prepare(). saysDone() needs a selected scan outside this list; with nothing
    // selected it is false.
    QStringList seen;
};

// A held row names the operation, the model that sends it, the way it is pressed and the drive
// that does so. One operation has a row for each such way: rir360Update appears with the deal, the
// deal value, the owner and the temperature drop. A harmless row has no drive and gives the reason
// why a repeat does no damage. The table stands last because its rows need the complete drive
// classes, and nothing else here refers to it by name: it takes effect as it is constructed.
const PlazaWriteRows rows{
    // The client record page.
    PlazaWriteRow::held("createClientTask", "PlazaClientRecordModel", "task sheet", plazaDrive<TaskSheetDrive>()),
    PlazaWriteRow::held("createClientTask", "PlazaClientRecordModel", "suggestion", plazaDrive<SuggestionTaskDrive>()),
    PlazaWriteRow::held("rir360AddNote", "PlazaClientRecordModel", "note sheet", plazaDrive<NoteSheetDrive>()),
    PlazaWriteRow::held("addClientEvent", "PlazaClientRecordModel", "call sheet", plazaDrive<CallSheetDrive>()),
    PlazaWriteRow::held("saveClientDraft", "PlazaClientRecordModel", "e-mail draft sheet", plazaDrive<DraftSheetDrive>()),
    PlazaWriteRow::held("addCRMContact", "PlazaClientRecordModel", "contact sheet", plazaDrive<ContactSheetDrive>()),
    PlazaWriteRow::held("addRecordReminder", "PlazaClientRecordModel", "reminder sheet", plazaDrive<ReminderSheetDrive>()),
    PlazaWriteRow::held("rir360SaveDetails", "PlazaClientRecordModel", "details sheet", plazaDrive<DetailsSheetDrive>()),
    PlazaWriteRow::held("uploadRecordFile", "PlazaClientRecordModel", "attach", plazaDrive<UploadDrive>()),
    PlazaWriteRow::held("sendCRMDraft", "PlazaClientRecordModel", "send a draft", plazaDrive<SendDraftDrive>()),
    PlazaWriteRow::held("rir360ChangeStage", "PlazaClientRecordModel", "move stage", plazaDrive<StageDrive>()),
    PlazaWriteRow::held("rir360Update", "PlazaClientRecordModel", "deal", plazaDrive<DealDrive>()),
    PlazaWriteRow::held("rir360Update", "PlazaClientRecordModel", "deal value", plazaDrive<DealValueDrive>()),
    PlazaWriteRow::harmless("updateCRMContact", "it sets the contact's fields to the values typed; a repeat stores the same values"),
    PlazaWriteRow::harmless("rir360UpdateTask", "it sets the task's fields and carries the task's version: a repeat after it landed is refused"),
    PlazaWriteRow::harmless("rir360DeleteTask", "it carries the task's version; a repeat finds the task gone"),
    PlazaWriteRow::harmless("deleteRecordFile", "a repeat finds the file gone"),
    PlazaWriteRow::harmless("deleteCRMContact", "a repeat finds the contact gone"),
    PlazaWriteRow::harmless("discardCRMDraft", "a repeat finds the draft gone; nothing is sent"),
    PlazaWriteRow::harmless("archiveRecord", "it carries the record's version; a repeat finds the record archived"),
    PlazaWriteRow::harmless("setSalesFollowUp", "it sets the day and carries the board record's version: a repeat after it landed is refused"),
    // The customer profile.
    PlazaWriteRow::held("rir360AddNote", "PlazaCustomerProfileModel", "note", plazaDrive<ProfileNoteDrive>()),
    PlazaWriteRow::held("addClientEvent", "PlazaCustomerProfileModel", "call", plazaDrive<ProfileCallDrive>()),
    PlazaWriteRow::held("uploadRecordFile", "PlazaCustomerProfileModel", "add file", plazaDrive<ProfileUploadDrive>()),
    PlazaWriteRow::held("rir360ChangeStage", "PlazaCustomerProfileModel", "status", plazaDrive<ProfileStageDrive>()),
    PlazaWriteRow::held("rir360Update", "PlazaCustomerProfileModel", "owner", plazaDrive<ProfileOwnerDrive>()),
    PlazaWriteRow::held("rir360SaveDetails", "PlazaCustomerProfileModel", "record field", plazaDrive<ProfileFieldDrive>()),
    PlazaWriteRow::harmless("createCalendarEvent",
                            "the meeting sheet sends its idempotency key, kept with the hold; the same key answers with the "
                            "event it made first"),
    // The CRM boards.
    PlazaWriteRow::held("rir360ChangeStage", "PlazaCRMBoardsModel", "move to", plazaDrive<BoardsMoveDrive>()),
    PlazaWriteRow::held("rir360Update", "PlazaCRMBoardsModel", "temperature drop", plazaDrive<BoardsTemperatureDrive>()),
    // Proposals and market scans.
    PlazaWriteRow::held("buildProposal", "PlazaProposalBuilderModel", "create", plazaDrive<ProposalDrive>()),
    PlazaWriteRow::harmless("proposalSiteCheck", "a read (the website check is a POST)"),
    PlazaWriteRow::held("startMarketScan", "PlazaMarketScanModel", "run a scan", plazaDrive<MarketScanDrive>()),
};

}  // namespace every_write_clients
