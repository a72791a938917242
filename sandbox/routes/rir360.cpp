// Sandbox: the CRM (RIR360) list, profiles, meta, timelines, stage changes and updates, tasks,
// the sales board records behind clients with their follow-up days, archiving, record files and
// waiting message drafts. Data: clients.json (the list rows) and crm.json (boards with their
// status options, health levels, views, and per-client tasks, events, files and drafts).
// With --generate N the list also serves N generated rows (for benchmarks).
#include "core/generate.h"
#include "routes/crm_drafts.h"
#include "routes/route_helpers.h"

#include <QJsonDocument>
#include <cmath>
#include <optional>

namespace {

using namespace sandbox;

// These are the keys of the two data files in the state. Nearly all handlers below read a copy
// under one of them, change it and store it whole.
const QString kClients = QStringLiteral("clients");
const QString kCRM = QStringLiteral("crm");

QJsonArray clientRows(const PlazaSandboxState& state) { return state.file(kClients).toArray(); }
// Replaces the whole list. A caller must pass every row it read, with its change made, because a
// row left out is gone.
void storeClients(PlazaSandboxState& state, const QJsonArray& rows) { state.data.insert(kClients, rows); }
QJsonObject crm(const PlazaSandboxState& state) { return object(state, kCRM); }

// The generated rows of --generate, made once.
const QJsonArray& generated(const PlazaSandboxState& state) {
    // The cache is shared by all calls and is rebuilt only when the requested count differs from
    // the one it was made for. Starting at -1 makes a first call with a count of 0 go through the
    // same path. The list route is what reads these rows; the routes for a single client search
    // the stored rows.
    static QJsonArray rows;
    static int made = -1;
    if (made != state.generateRows) {
        rows = state.generateRows > 0 ? PlazaSandboxGenerate::crmRows(state.generateRows) : QJsonArray();
        made = state.generateRows;
    }
    return rows;
}

// The name must match exactly. With no such board the result is an empty object, which
// statusOptions turns into an empty list.
QJsonObject boardNamed(const PlazaSandboxState& state, const QString& name) {
    for (const QJsonValue& b : crm(state).value("boards").toArray())
        if (b.toObject().value("name").toString() == name) return b.toObject();
    return {};
}

// A row without a board is treated as one on the Pipeline board, the same default the sales record
// route uses for its board name.
QJsonArray statusOptions(const PlazaSandboxState& state, const QString& board) {
    const QJsonObject b = boardNamed(state, board.isEmpty() ? QStringLiteral("Pipeline") : board);
    return b.value("status_options").toArray();
}

// An unknown key is returned as it came, so the user sees the raw key rather than a blank label.
QString stageLabel(const PlazaSandboxState& state, const QString& key) {
    for (const QJsonValue& s : crm(state).value("stages").toArray())
        if (s.toObject().value("key").toString() == key) return s.toObject().value("label").toString();
    return key;
}

// Per-client extras (version, tasks, events, files) under crm.json's "records", made on first use.
QJsonObject extras(const PlazaSandboxState& state, const QString& id) {
    // A client without a record gets an object that holds just version 1. Nothing is stored by
    // reading it, so the version checks work before the first change, and the record appears in
    // crm with the first storeExtras.
    QJsonObject r = crm(state).value("records").toObject().value(id).toObject();
    if (!r.contains("version")) r.insert("version", 1);
    return r;
}
// Overwrites the client's whole record with r, but reads the rest of crm afresh. A caller that
// holds r across another write to the same record would undo that write.
void storeExtras(PlazaSandboxState& state, const QString& id, const QJsonObject& r) {
    QJsonObject c = crm(state);
    QJsonObject records = c.value("records").toObject();
    records.insert(id, r);
    c.insert("records", records);
    store(state, kCRM, c);
}

// An unknown id gives an empty name, which then also becomes the actor of an event.
QString userName(const PlazaSandboxState& state, const QString& id) {
    for (const QJsonValue& u : state.file("users").toArray())
        if (u.toObject().value("id").toString() == id) return u.toObject().value("name").toString();
    return {};
}

// Reads, changes and stores the record by itself. A caller with its own copy from extras() must
// store that copy first; storing it afterwards would drop the event just added. The record's
// version is not raised here.
void addEvent(PlazaSandboxState& state, const QString& id, const QString& kind, const QString& title,
              const QString& body, const QString& actor) {
    QJsonObject r = extras(state, id);
    QJsonArray events = r.value("events").toArray();
    events.prepend(QJsonObject{{"id", newId("ev-")}, {"kind", kind}, {"at", nowIso()}, {"title", title},
                               {"body", body}, {"actor", actor}});
    r.insert("events", events);
    storeExtras(state, id, r);
}

// Runs `change` on the event list of the client holding the draft with this message id.
template <class F> void forDraft(PlazaSandboxState& state, const QString& messageID, F change) {
    // Searches the records until one has an event with this message_id, then hands its event list
    // and the position to `change`, which may edit or remove the entry. With no match `change` is
    // not run and nothing is stored, and the caller is not told.
    QJsonObject c = crm(state);
    QJsonObject records = c.value("records").toObject();
    for (auto it = records.begin(); it != records.end(); ++it) {
        QJsonObject r = it.value().toObject();
        QJsonArray events = r.value("events").toArray();
        const qsizetype i = indexOf(events, messageID, QStringLiteral("message_id"));
        if (i < 0) continue;
        change(events, i);
        r.insert("events", events);
        // The edited record goes back through the iterator into records, then records into crm.
        // Leaving out one of these steps would lose the change, since each level is a copy.
        it.value() = r;
        c.insert("records", records);
        store(state, kCRM, c);
        return;
    }
}

// The contacts of a client: the stored list, or the row's own contact as the primary one.
QJsonArray contactsOf(const QJsonObject& r, const QJsonObject& row) {
    // A stored list wins even when it is empty. Until there is one, the contact is built from the
    // row with an id derived from the client's, such as c7-p1 for client c7, so the id stays the
    // same from call to call and the contact can be edited by it.
    if (r.contains("contacts")) return r.value("contacts").toArray();
    QJsonArray contacts;
    if (row.contains("contact"))
        contacts.append(QJsonObject{{"id", row.value("id").toString() + "-p1"}, {"name", row.value("contact")},
                                    {"email", row.value("email")}, {"phone", row.value("phone")}, {"title", "Owner"},
                                    {"is_primary", 1}});
    return contacts;
}

// A small PDF and a small PNG the sandbox makes for every client until its files change.
QByteArray samplePdf(const QString& name) {
    // The name becomes Latin-1, where a character outside that set cannot be kept as it is.
    const QByteArray text = "(" + name.toLatin1() + " - signed agreement) Tj";
    QByteArray pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                     "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                     "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
                     "/Resources<</Font<</F1 5 0 R>>>>>>endobj\n";
    // The content stream is put together before object 4 is written, because that object must
    // state the stream's length in bytes and the length changes with the client's name.
    const QByteArray stream = "BT /F1 18 Tf 72 700 Td " + text + " ET";
    pdf += "4 0 obj<</Length " + QByteArray::number(stream.size()) + ">>stream\n" + stream + "\nendstream endobj\n";
    pdf += "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    return pdf;
}
// The CRC-32 that PNG chunks need, worked out bit by bit without a table. Its usual check holds:
// the nine bytes "123456789" give CBF43926. Empty input gives 0.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        // The cast to quint8 keeps a byte above 7F from being sign-extended and spoiling the upper
        // bits.
        crc ^= quint8(ch);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in just for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
// PNG stores its numbers with the highest byte first, whatever the machine uses: 32 becomes 00 00
// 00 20.
QByteArray bigEndian(quint32 v) {
    const char bytes[4] = {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    return QByteArray(bytes, 4);
}
// The length counts the data alone, while the checksum covers the type and the data. A reader
// rejects the chunk if either range is changed.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}
QByteArray samplePng() {
    // A 32 x 32 square in the brand blue.
    constexpr int side = 32;
    // The raw image has one filter byte, 0 for none, before the three bytes per pixel of each row.
    // That is 1 + 32 * 3 = 97 bytes a row and 3104 in all.
    QByteArray raw;
    for (int y = 0; y < side; ++y) {
        raw.append(char(0));
        for (int x = 0; x < side; ++x) raw.append("\x25\x63\xEB", 3);
    }
    // The explicit length of 5 is needed because the text holds zero bytes, at which a plain C
    // string would end. Two sizes of four bytes and these five make the 13 bytes an IHDR chunk
    // must have.
    const QByteArray header = bigEndian(side) + bigEndian(side) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // qCompress puts a four-byte length before the zlib data. PNG wants the bare zlib stream, so
    // mid(4) drops it.
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", qCompress(raw).mid(4)) +
           pngChunk("IEND", {});
}
// Once files_meta exists it is the whole truth, even when empty, so deleted samples do not come
// back. Before that, two samples are listed with ids that carry the client's id, such as
// sample-pdf-c7. Their sizes come from building the files, so they agree with what the download
// route serves.
QJsonArray filesOf(const QJsonObject& r, const QJsonObject& row) {
    if (r.contains("files_meta")) return r.value("files_meta").toArray();
    const QString id = row.value("id").toString();
    return QJsonArray{
        QJsonObject{{"id", "sample-pdf-" + id}, {"name", "Signed agreement.pdf"},
                    {"size", samplePdf(row.value("name").toString()).size()}, {"author", row.value("owner")},
                    {"created_at", "2026-11-02T15:20:00Z"}},
        QJsonObject{{"id", "sample-png-" + id}, {"name", "Logo.png"}, {"size", samplePng().size()},
                    {"created_at", "2026-10-14T09:05:00Z"}},
    };
}

// What the service suggests next for a client.
QJsonArray suggestionsOf(const QJsonObject& r, const QJsonObject& row) {
    // The list has up to three entries: the follow-up draft, which is always there, one open task,
    // and the quarterly review.
    QJsonArray out;
    const QString contact = row.value("contact").toString();
    // section(' ', 0, 0) takes the contact's first word for the greeting.
    out.append(QJsonObject{
        {"id", "sg-draft"}, {"tone", "urgent"}, {"title", "Follow up on the proposal"},
        {"reason", "No reply for 12 days after the quote."}, {"action", "draft"},
        {"draft", QJsonObject{{"channel", "email"}, {"subject", "Checking in on the proposal"},
                              {"body", "Hi " + contact.section(' ', 0, 0) +
                                           ",\n\nI wanted to check whether you had a chance to look at the proposal. "
                                           "Happy to walk through it on a short call.\n\nThanks"}}}});
    for (const QJsonValue& t : r.value("tasks").toArray()) {
        const QJsonObject task = t.toObject();
        // The status must be exactly "Done" to be passed over. The loop ends at the first task
        // that is not, so at most one task is suggested.
        if (task.value("status").toString() == "Done") continue;
        out.append(QJsonObject{{"id", "sg-task-" + task.value("id").toString()},
                               {"title", "Mark “" + task.value("name").toString() + "” done"},
                               {"reason", "The work looks finished on the board."}, {"action", "task"},
                               {"task_id", task.value("id")}});
        break;
    }
    bool booked = false;
    // The review is recognised by its task name. Adding the suggested task under that name makes
    // the suggestion disappear, so the two texts must stay the same.
    for (const QJsonValue& t : r.value("tasks").toArray())
        booked = booked || t.toObject().value("name").toString() == "Book the quarterly review";
    if (!booked)
        out.append(QJsonObject{{"id", "sg-review"}, {"title", "Book the quarterly review"},
                               {"reason", "The last review was more than 90 days ago."}, {"action", "task"},
                               {"task", QJsonObject{{"name", "Book the quarterly review"}, {"due_date", "2027-01-08"}}}});
    return out;
}

// A deal value as the service keeps it: a number of dollars from 0 to 10,000,000, from a number
// or from the text the user typed (commas, a dollar sign and spaces around it allowed); null for
// an empty text or null (no value); none when it is not such a value.
std::optional<QJsonValue> dealValue(const QJsonValue& sent) {
    // The result has three cases that callers must keep apart: nullopt refuses the input, a JSON
    // null clears the value, and a number is kept.
    if (sent.isNull()) return QJsonValue(QJsonValue::Null);
    double number = 0;
    if (sent.isDouble()) {
        number = sent.toDouble();
    } else if (sent.isString()) {
        QString text = sent.toString();
        // "$1,250.50" is read as 1250.5. Trimming comes after the removal, so a text such as "$ "
        // also ends up empty and counts as no value.
        text.remove(u',').remove(u'$');
        text = text.trimmed();
        if (text.isEmpty()) return QJsonValue(QJsonValue::Null);
        bool ok = false;
        number = text.toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The finite check is needed because text can also parse to infinity or NaN, and NaN would
    // slip through both comparisons, which are false for it. Both ends are allowed: 0 and 10000000
    // pass.
    if (!std::isfinite(number) || number < 0 || number > 10000000) return std::nullopt;
    return QJsonValue(number);
}

// The row comes from the caller, but the extras are read from the state. A route that changed both
// must store the extras before it calls this, or the reply shows the old version and fields.
QJsonObject profile(const PlazaSandboxState& state, const QJsonObject& row) {
    const QString id = row.value("id").toString();
    const QJsonObject r = extras(state, id);
    QJsonObject client = row;
    QJsonArray stageOptions;
    // The stages offered are the status options of the row's own board. An option without a stage
    // keeps its label and goes out without the stage key.
    for (const QJsonValue& o : statusOptions(state, row.value("board").toString())) {
        QJsonObject opt{{"label", o.toObject().value("label")}, {"stage_label", stageLabel(state, o.toObject().value("stage").toString())}};
        if (o.toObject().contains("stage")) opt.insert("stage", o.toObject().value("stage"));
        stageOptions.append(opt);
    }
    QJsonObject deal{{"stage", row.value("stage")}, {"stage_label", row.value("stage_label")},
                     {"stage_options", stageOptions}};
    // Values the row lacks are left out rather than sent as null or as 0.
    if (row.contains("status")) deal.insert("status", row.value("status"));
    if (row.contains("value")) deal.insert("value", row.value("value"));
    if (row.contains("close_date")) deal.insert("close_date", row.value("close_date"));
    deal.insert("history", r.value("history").toArray());
    const QJsonArray contacts = contactsOf(r, row);
    // Two default fields stand in until the record has a list of its own. They are not stored
    // here; the details route stores them along with the first edit.
    QJsonArray fields = r.value("fields").toArray();
    if (!r.contains("fields")) {
        fields = QJsonArray{QJsonObject{{"id", "f-locations"}, {"title", "Locations"}, {"type", "numbers"}, {"value", "1"}},
                            QJsonObject{{"id", "f-billing"}, {"title", "Billing e-mail"}, {"type", "email"},
                                        {"value", row.value("email").toString()}}};
    }
    // The version appears in both record and details. It is the number a caller has to send back
    // to the routes that check it. The money, threads and can entries are fixed.
    return QJsonObject{
        {"client", client},
        {"record", QJsonObject{{"id", id}, {"board_id", row.value("board").toString().toLower()},
                               {"version", r.value("version")}, {"can_edit", true}}},
        {"deal", deal},
        {"tasks", r.value("tasks").toArray()},
        {"contacts", contacts},
        {"fields", fields},
        {"files", filesOf(r, row)},
        {"money", QJsonObject{{"payments", QJsonArray()}, {"paid_total", 0}, {"schedules", QJsonArray()}}},
        {"threads", QJsonArray()},
        {"suggestions", suggestionsOf(r, row)},
        {"can", QJsonObject{{"money", true}, {"docs", true}, {"portal", true}, {"send", true}}},
        {"details", QJsonObject{{"name", row.value("name")}, {"version", r.value("version")}, {"fields", fields}}},
    };
}

// A row must pass every filter that was sent, and an empty or missing parameter filters nothing. A
// view other than "all" is compared with the row's stage key.
bool matchesList(const QJsonObject& row, const PlazaHttpRequest& req) {
    const QString view = req.queryValue("view");
    const QString stage = row.value("stage").toString();
    if (!view.isEmpty() && view != QLatin1String("all") && stage != view) return false;
    auto inList = [&](const char* key, const QString& value) {
        const QString wanted = req.queryValue(QString::fromLatin1(key));
        // The parameter is a comma list, and one equal entry is enough: stage=new,won lets a row
        // at won through. Entries are not trimmed, so a space after a comma becomes part of the
        // entry.
        return wanted.isEmpty() || wanted.split(',').contains(value);
    };
    if (!inList("stage", stage) || !inList("temperature", row.value("temperature").toString()) ||
        !inList("health", row.value("health").toString()))
        return false;
    const QString owner = req.queryValue("owner");
    // The owner is compared by id, not by the name shown, and the tag must equal one of the row's
    // tags in full.
    if (!owner.isEmpty() && row.value("owner_id").toString() != owner) return false;
    const QString tag = req.queryValue("tag");
    if (!tag.isEmpty() && !row.value("tags").toArray().contains(tag)) return false;
    const QString q = req.queryValue("q").trimmed();
    if (!q.isEmpty()) {
        bool hit = false;
        // The search text may stand anywhere in any of these five fields, in upper or lower case.
        for (const char* key : {"name", "contact", "email", "phone", "city"})
            hit = hit || row.value(QString::fromLatin1(key)).toString().contains(q, Qt::CaseInsensitive);
        if (!hit) return false;
    }
    return true;
}

qsizetype rowIndex(const QJsonArray& rows, const QString& id) { return indexOf(rows, id); }

}  // namespace

// An empty result means that no client holds the message, so the caller can go on or answer not
// found. Once it is held, the caller gets a reply, be it an error or the success.
std::optional<PlazaHttpResponse> sandbox::crm_drafts::sendDraft(PlazaSandboxState& state, const PlazaHttpRequest& req,
                                                         const QString& messageID) {
    bool held = false;
    for (const QJsonValue& r : crm(state).value("records").toObject())
        held = held || indexOf(r.toObject().value("events").toArray(), messageID, QStringLiteral("message_id")) >= 0;
    if (!held) return std::nullopt;
    // confirm has to be the JSON value true. A missing key, 1 or the text "true" is refused, and
    // the draft stays a draft.
    if (req.json().value("confirm") != QJsonValue(true)) return PlazaHttpResponse::error(400, "Confirm the send.");
    // The check above has shown that a record holds the message, so this callback will run. The
    // event keeps its place in the list, with its time moved to the moment of sending.
    forDraft(state, messageID, [](QJsonArray& events, qsizetype i) {
        QJsonObject e = events[i].toObject();
        e.insert("draft", false);
        e.insert("at", nowIso());
        events[i] = e;
    });
    // Every send delivers a message: the outbox keeps what went out.
    QJsonObject c = crm(state);
    // The crm copy was read after forDraft stored its change. One read earlier would write the
    // draft flag back when it is stored below.
    QJsonArray outbox = c.value("outbox").toArray();
    outbox.append(QJsonObject{{"message_id", messageID}, {"at", nowIso()}});
    c.insert("outbox", outbox);
    store(state, kCRM, c);
    return PlazaHttpResponse::json(QJsonObject{{"status", "sent"}});
}

PLAZA_SANDBOX_ROUTES(rir360) {
    // Largest list the sandbox answers; beyond it the reply says `truncated`.
    constexpr qsizetype kListLimit = 20000;

    // Stored and generated rows go through the same filter and share one limit. The stage counts
    // and the "all" count describe the whole data, while total describes the matches.
    server.route("GET", "/api/rir360/clients", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray out;
        bool truncated = false;
        qsizetype total = 0;
        QJsonObject viewCounts;
        QJsonObject stageCounts;
        auto take = [&](const QJsonArray& rows) {
            for (const QJsonValue& v : rows) {
                const QJsonObject row = v.toObject();
                const QString stage = row.value("stage").toString();
                // Counted before the filter, so the numbers per stage do not change while the user
                // narrows the list.
                stageCounts.insert(stage, stageCounts.value(stage).toInt() + 1);
                if (!matchesList(row, req)) continue;
                ++total;
                // The loop goes on past the limit so that the counts stay complete. With 25000
                // matches the reply holds 20000 rows, a total of 25000 and truncated set.
                if (out.size() >= kListLimit) {
                    truncated = true;
                    continue;
                }
                out.append(row);
            }
        };
        // Stored rows go first, so they are the first to get a place under the limit.
        take(clientRows(state));
        take(generated(state));
        viewCounts.insert("all", clientRows(state).size() + generated(state).size());
        if (req.queryValue("sort") == QLatin1String("recent")) {
            // Most recently changed first; ties keep the data's order.
            QList<QJsonObject> rows;
            for (const QJsonValue& v : out) rows.append(v.toObject());
            std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
                // The times are compared as text, which is their time order as long as they share
                // one ISO form. A row without updated_at has an empty text and goes to the end.
                return a.value("updated_at").toString() > b.value("updated_at").toString();
            });
            out = QJsonArray();
            for (const QJsonObject& r : rows) out.append(r);
        }
        return PlazaHttpResponse::json(QJsonObject{{"clients", out}, {"total", total}, {"truncated", truncated},
                                                   {"view_counts", viewCounts}, {"stage_counts", stageCounts}});
    });

    server.route("GET", "/api/rir360/meta", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject c = crm(state);
        const QString me = state.userFor(req);
        QJsonArray users;
        // A user without an active key counts as active; an explicit false leaves the user out.
        for (const QJsonValue& u : state.file("users").toArray())
            if (u.toObject().value("active").toBool(true))
                users.append(QJsonObject{{"id", u.toObject().value("id")}, {"name", u.toObject().value("name")}});
        QJsonArray statusLabels;
        QJsonArray boards;
        QStringList seenTags;
        // The status options of all boards go into one flat list, so a label used by two boards
        // appears twice.
        for (const QJsonValue& bv : c.value("boards").toArray()) {
            const QJsonObject b = bv.toObject();
            boards.append(QJsonObject{{"id", b.value("id")}, {"name", b.value("name")}});
            for (const QJsonValue& o : b.value("status_options").toArray()) {
                QJsonObject l{{"label", o.toObject().value("label")},
                              {"stage_label", stageLabel(state, o.toObject().value("stage").toString())}};
                if (o.toObject().contains("stage")) l.insert("stage", o.toObject().value("stage"));
                statusLabels.append(l);
            }
        }
        // Tags are collected from the stored rows, each kept once. The sort below is
        // case-sensitive, so "VIP" comes before "ads".
        for (const QJsonValue& r : clientRows(state))
            for (const QJsonValue& t : r.toObject().value("tags").toArray())
                if (!seenTags.contains(t.toString())) seenTags.append(t.toString());
        seenTags.sort();
        const bool admin = userName(state, me).isEmpty() ? false : true;
        return PlazaHttpResponse::json(QJsonObject{
            {"me", QJsonObject{{"id", me}, {"name", userName(state, me)}, {"admin", admin}}},
            {"stages", c.value("stages")},
            {"health", c.value("health")},
            {"users", users},
            {"views", c.value("views")},
            {"tags", QJsonArray::fromStringList(seenTags)},
            {"boards", boards},
            {"status_labels", statusLabels},
            {"can", QJsonObject{{"money", true}, {"docs", true}, {"portal", true}, {"send", true}, {"owner", admin}}},
        });
    });

    server.route("GET", "/api/rir360/clients/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonArray rows = clientRows(state);
        // params.value(0) is the first part of the path that has a colon, and gives an empty text
        // rather than failing if there is none.
        const qsizetype i = rowIndex(rows, req.params.value(0));
        if (i < 0) return notFound();
        return PlazaHttpResponse::json(profile(state, rows[i].toObject()));
    });

    // Changes are made to a copy of the row and stored after the whole request has been read. An
    // unknown field or a bad deal value, even in the last key, returns before anything is kept.
    server.route("PATCH", "/api/rir360/clients/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray rows = clientRows(state);
        const QString id = req.params.value(0);
        const qsizetype i = rowIndex(rows, id);
        if (i < 0) return notFound();
        QJsonObject row = rows[i].toObject();
        const QJsonObject fields = req.json();
        static const QStringList allowed{"name", "contact", "email", "phone", "website", "city", "state", "owner_id",
                                         "temperature", "next_action", "next_action_at", "value", "close_date",
                                         "tags", "custom", "source", "health"};
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            if (!allowed.contains(it.key())) return PlazaHttpResponse::error(400, "Unknown field " + it.key() + ".");
            if (it.key() == "value") {
                // The deal value arrives as the user typed it ("$1,000"), or as a number; it is
                // kept as a number, and an empty text clears it.
                const std::optional<QJsonValue> value = dealValue(it.value());
                if (!value) return PlazaHttpResponse::error(400, "Enter the deal value as a number of dollars.");
                // A null from dealValue removes the key, so the profile leaves the value out
                // instead of showing 0.
                if (value->isNull()) row.remove("value");
                else row.insert("value", *value);
                continue;
            }
            // For the other fields a JSON null deletes the key, while an empty text is stored as
            // an empty text.
            if (it.value().isNull())
                row.remove(it.key());
            else
                row.insert(it.key(), it.value());
        }
        // The flag is set to false as soon as the request names a temperature, whether or not the
        // value differs from the one before.
        if (fields.contains("temperature")) row.insert("temperature_derived", false);
        // The row keeps both the owner's id and the name shown, so the name has to follow a change
        // of the id. An id that is not in the users list gives an empty name.
        if (fields.contains("owner_id")) row.insert("owner", userName(state, fields.value("owner_id").toString()));
        row.insert("updated_at", nowIso());
        rows[i] = row;
        storeClients(state, rows);
        // The event's body lists the field names that were sent, in alphabetical order, for
        // example "city, value".
        addEvent(state, id, "note", "Record updated", QStringList(fields.keys()).join(", "), userName(state, state.userFor(req)));
        return PlazaHttpResponse::json(profile(state, row));
    });

    // Saves the name and the custom fields together under one version check. The name lives in the
    // client row and the fields in the extras, so both are stored.
    server.route("PATCH", "/api/rir360/clients/:id/details", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray rows = clientRows(state);
        const QString id = req.params.value(0);
        const qsizetype i = rowIndex(rows, id);
        if (i < 0) return notFound();
        const QJsonObject body = req.json();
        QJsonObject r = extras(state, id);
        // Of two users who both opened version 3, the first to save makes it 4, and the second,
        // still sending 3, gets the 409. The version must be a number; a missing one would
        // otherwise be read as 0.
        if (!body.value("version").isDouble() || body.value("version").toInteger() != r.value("version").toInteger())
            return PlazaHttpResponse::error(409, "This record changed since you opened it. Reload it and try again.");
        QJsonObject row = rows[i].toObject();
        // A request without a name keeps the old one. A blank name is refused here, before either
        // store.
        if (body.contains("name")) {
            if (body.value("name").toString().trimmed().isEmpty()) return PlazaHttpResponse::error(400, "Name the record.");
            row.insert("name", body.value("name").toString().trimmed());
        }
        // The fields are taken from the profile because it fills in the defaults for a client that
        // has none stored. The first edit then keeps the whole list, not just the changed field.
        const QJsonObject p = profile(state, row);
        QJsonArray fields = p.value("fields").toArray();
        const QJsonObject edits = body.value("fields").toObject();
        // The loop goes over the known fields, so an edit under an unknown id is ignored, and a
        // field that was not sent keeps its value.
        for (qsizetype k = 0; k < fields.size(); ++k) {
            QJsonObject f = fields[k].toObject();
            if (edits.contains(f.value("id").toString())) f.insert("value", edits.value(f.value("id").toString()));
            fields[k] = f;
        }
        r.insert("fields", fields);
        r.insert("version", r.value("version").toInteger() + 1);
        // Stored before the last profile() call, which reads the extras again, so that the reply
        // carries the new version and fields.
        storeExtras(state, id, r);
        row.insert("updated_at", nowIso());
        rows[i] = row;
        storeClients(state, rows);
        return PlazaHttpResponse::json(profile(state, row));
    });

    server.route("POST", "/api/rir360/clients/:id/stage", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonArray rows = clientRows(state);
        const QString id = req.params.value(0);
        const qsizetype i = rowIndex(rows, id);
        if (i < 0) return notFound();
        QJsonObject row = rows[i].toObject();
        const QString label = req.json().value("label").toString();
        // The version is optional here: without it the change goes through unchecked, with it the
        // number must match.
        if (req.json().contains("version") &&
            req.json().value("version").toInteger() != extras(state, id).value("version").toInteger())
            return PlazaHttpResponse::error(409, "This record changed since you opened it. Reload it and try again.");
        QJsonObject option;
        // Looks the label up among the options of the row's own board, so a label from another
        // board is refused with the 400 below.
        for (const QJsonValue& o : statusOptions(state, row.value("board").toString()))
            if (o.toObject().value("label").toString() == label) option = o.toObject();
        if (option.isEmpty()) return PlazaHttpResponse::error(400, "\u201C" + label + "\u201D is not a status of this board.");
        // Taken before the status is overwritten, since the history line needs the old one.
        const QString before = row.value("status").toString();
        row.insert("status", label);
        // An option without a stage changes the status alone, and the row stays in the stage it
        // had.
        if (option.contains("stage")) {
            row.insert("stage", option.value("stage"));
            row.insert("stage_label", stageLabel(state, option.value("stage").toString()));
        }
        row.insert("updated_at", nowIso());
        rows[i] = row;
        storeClients(state, rows);
        QJsonObject r = extras(state, id);
        r.insert("version", r.value("version").toInteger() + 1);
        QJsonArray history = r.value("history").toArray();
        const QString actor = userName(state, state.userFor(req));
        // History grows at the end, oldest first, unlike events, which put the newest first. An
        // entry reads like "Quoted → Won".
        history.append(QJsonObject{{"text", before + " \u2192 " + label}, {"actor", actor}, {"at", nowIso()}});
        r.insert("history", history);
        // This must come before addEvent, which reads and stores the record again. In the other
        // order, storing r would erase the event.
        storeExtras(state, id, r);
        addEvent(state, id, "note", "Status changed to " + label, QString(), actor);
        return PlazaHttpResponse::json(QJsonObject{{"client", profile(state, row)}});
    });

    server.route("POST", "/api/rir360/clients/:id/notes", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        if (rowIndex(clientRows(state), id) < 0) return notFound();
        const QString body = req.json().value("body").toString();
        // Trimming is for the check alone; the note is kept as typed, with its spaces and line
        // breaks.
        if (body.trimmed().isEmpty()) return PlazaHttpResponse::error(400, "Write the note first.");
        addEvent(state, id, "note", "Note", body, userName(state, state.userFor(req)));
        return ok();
    });

    server.route("POST", "/api/rir360/clients/:id/drafts", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        if (rowIndex(clientRows(state), id) < 0) return notFound();
        const QJsonObject body = req.json();
        QJsonObject r = extras(state, id);
        QJsonArray events = r.value("events").toArray();
        const QString messageID = newId("msg-");
        // The event has two ids. The send and delete routes look for message_id, while id is the
        // timeline's own. A channel other than "text" becomes an e-mail, and the default title
        // applies when the subject is missing, not when it is an empty text.
        events.prepend(QJsonObject{{"id", newId("ev-")}, {"kind", body.value("channel").toString() == "text" ? "text" : "email"},
                                   {"at", nowIso()}, {"title", body.value("subject").toString("Message draft")},
                                   {"body", body.value("body").toString()}, {"actor", userName(state, state.userFor(req))},
                                   {"message_id", messageID}, {"draft", true},
                                   {"recipient", body.value("recipient").toString()}});
        r.insert("events", events);
        storeExtras(state, id, r);
        // The reply gives the message id, which is the one the send and delete routes expect.
        return PlazaHttpResponse::json(QJsonObject{{"id", messageID}, {"sent", false}});
    });

    server.route("GET", "/api/rir360/clients/:id/timeline", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        const QJsonArray rows = clientRows(state);
        const qsizetype i = rowIndex(rows, id);
        if (i < 0) return notFound();
        // Works on a copy. The events appended below are rebuilt for each request and never
        // stored.
        QJsonArray events = extras(state, id).value("events").toArray();
        // A made-up history behind what was logged here, so paging has something to page.
        const QJsonObject row = rows[i].toObject();
        // The 70 events lie three days apart, from 2026-12-01 back to 2026-05-08, with 14 of each
        // kind. Their ids are fixed, such as c7-h0, so a cursor from one request still fits the
        // next. A call is missed when k is divisible by both 5 and 4, which is at 0, 20, 40 and
        // 60.
        for (int k = 0; k < 70; ++k) {
            static const char* kinds[] = {"call", "email", "note", "meeting", "text"};
            const char* kind = kinds[k % 5];
            events.append(QJsonObject{{"id", QStringLiteral("%1-h%2").arg(id).arg(k)}, {"kind", kind},
                                      {"at", QDate(2026, 12, 1).addDays(-k * 3).toString(Qt::ISODate) + "T16:00:00Z"},
                                      {"title", QStringLiteral("%1 with %2").arg(QString::fromLatin1(kind).replace(0, 1, QChar::fromLatin1(kind[0]).toUpper()), row.value("contact").toString())},
                                      {"body", ""}, {"actor", row.value("owner").toString()},
                                      {"missed", kind == QLatin1String("call") && k % 4 == 0}});
        }
        // A few events of the kinds the record's rows act on: a reply-able e-mail, an attached
        // file and an upcoming meeting.
        const QJsonObject highlights[] = {
            {{"id", id + "-m1"}, {"kind", "meeting"}, {"at", "2026-12-29T15:00:00Z"}, {"title", "Quarterly review"},
             {"body", "Walk through the year's numbers and the plan for spring."}, {"actor", row.value("owner")},
             {"upcoming", true}},
            {{"id", id + "-e1"}, {"kind", "email"}, {"at", "2026-12-02T17:45:10.250Z"},
             {"title", "Re: Website refresh quote"}, {"body", "Thanks, we'll look at it with the team this week."},
             {"actor", row.value("contact")}, {"subject", "Website refresh quote"}, {"thread_id", "th-" + id},
             {"replyable", true}},
            {{"id", id + "-f1"}, {"kind", "file"}, {"at", "2026-11-02T15:20:00Z"}, {"title", "Signed agreement.pdf"},
             {"body", ""}, {"actor", row.value("owner")}, {"file_id", "sample-pdf-" + id}},
        };
        QJsonArray merged;
        for (const QJsonValue& e : events) merged.append(e);
        {
            // Merges the highlights into the events by time. It relies on the highlights being
            // listed newest first, because h moves forward only.
            QJsonArray ordered;
            qsizetype h = 0;
            const qsizetype hn = std::size(highlights);
            for (const QJsonValue& e : merged) {
                // A highlight goes in before the first event that is older, and after one with the
                // same time. The file of 2026-11-02, for example, lands between the made-up events
                // of 2026-11-04 and 2026-11-01. Highlights older than all events are added after
                // the loop.
                while (h < hn && highlights[h].value("at").toString() > e.toObject().value("at").toString())
                    ordered.append(highlights[h++]);
                ordered.append(e);
            }
            while (h < hn) ordered.append(highlights[h++]);
            events = ordered;
        }
        const QString kind = req.queryValue("kind");
        // A missing or unreadable limit is read as 0 and becomes 1; 500 becomes 200.
        const int limit = std::clamp(req.queryValue("limit").toInt(), 1, 200);
        const QString before = req.queryValue("before");
        const QString beforeID = req.queryValue("before_id");
        QJsonObject counts;
        QJsonArray page;
        // `before` just says that a later page is wanted. The place itself is found by before_id,
        // which stays exact when two events share a time.
        bool started = before.isEmpty();
        bool more = false;
        QJsonObject last;
        for (const QJsonValue& v : events) {
            const QJsonObject e = v.toObject();
            // Counted ahead of the filter and the cursor, so each page reports the totals per kind
            // for the whole timeline.
            counts.insert(e.value("kind").toString(), counts.value(e.value("kind").toString()).toInt() + 1);
            if (!kind.isEmpty() && e.value("kind").toString() != kind) continue;
            if (!started) {
                // The named event was the last of the previous page, so it is skipped as well. The
                // kind filter runs before this test, so a cursor must be used with the kind it
                // came from; if its event is not met, the page is empty.
                if (e.value("id").toString() == beforeID) started = true;
                continue;
            }
            // `more` is set by a matching event that no longer fits, so a page that is exactly
            // full at the end reports false. With 14 calls and a limit of 10, the first page holds
            // 10 and sets `more`, and the second holds 4 and does not.
            if (page.size() >= limit) {
                more = true;
                continue;
            }
            page.append(e);
            last = e;
        }
        QJsonObject out{{"events", page}, {"more", more}, {"counts", counts}};
        // The cursor is sent only when there is something to fetch. Both parts come from the last
        // event on the page.
        if (more) {
            out.insert("next_before", last.value("at"));
            out.insert("next_before_id", last.value("id"));
        }
        return PlazaHttpResponse::json(out);
    });

    // The path names no client, so the records are searched until one holds the task.
    server.route("PATCH", "/api/rir360/tasks/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString taskID = req.params.value(0);
        QJsonObject c = crm(state);
        QJsonObject records = c.value("records").toObject();
        for (auto it = records.begin(); it != records.end(); ++it) {
            QJsonObject r = it.value().toObject();
            QJsonArray tasks = r.value("tasks").toArray();
            const qsizetype t = indexOf(tasks, taskID);
            if (t < 0) continue;
            QJsonObject task = tasks[t].toObject();
            const QJsonObject body = req.json();
            // The check uses the task's own version, not the record's, and is skipped when the
            // request sends none.
            if (body.contains("version") && body.value("version").toInteger() != task.value("version").toInteger())
                return PlazaHttpResponse::error(409, "This task changed since you opened it. Reload it and try again.");
            // Only the keys that were sent are changed. A key outside this list, other than done,
            // is ignored.
            for (const char* key : {"name", "status", "assignee", "due_date"})
                if (body.contains(QString::fromLatin1(key))) task.insert(QString::fromLatin1(key), body.value(QString::fromLatin1(key)));
            if (body.contains("done")) task.insert("done", body.value("done"));
            // Raised on every accepted change, even one that sets the same values, so older copies
            // of the task are refused when they send their version.
            task.insert("version", task.value("version").toInteger() + 1);
            tasks[t] = task;
            r.insert("tasks", tasks);
            it.value() = r;
            c.insert("records", records);
            store(state, kCRM, c);
            return ok();
        }
        return notFound();
    });

    server.route("DELETE", "/api/crm/items/:parent/subitems/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString parent = req.params.value(0);
        const QString taskID = req.params.value(1);
        // An unknown parent gives a record without tasks, so it ends in the same not-found reply
        // as an unknown task.
        QJsonObject r = extras(state, parent);
        QJsonArray tasks = r.value("tasks").toArray();
        const qsizetype t = indexOf(tasks, taskID);
        if (t < 0) return notFound();
        // Unlike in the task update, the version is needed here. A missing one reads as 0 and does
        // not match a task made by the tasks route, which starts at 1.
        if (req.json().value("version").toInteger() != tasks[t].toObject().value("version").toInteger())
            return PlazaHttpResponse::error(409, "This task changed since you opened it. Reload it and try again.");
        tasks.removeAt(t);
        r.insert("tasks", tasks);
        storeExtras(state, parent, r);
        return ok();
    });

    server.route("GET", "/api/sales-hub/records/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        const QJsonArray rows = clientRows(state);
        const qsizetype i = rowIndex(rows, id);
        if (i < 0) return notFound();
        const QJsonObject row = rows[i].toObject();
        QJsonObject status{{"column_id", "status"}, {"options", statusOptions(state, row.value("board").toString())}};
        if (row.contains("status")) status.insert("current", row.value("status"));
        QJsonObject followUp{{"column_id", "follow_up"}, {"title", "Follow-up"}};
        // Cuts a full time down to its date: "2026-12-29T15:00:00Z" becomes "2026-12-29". A plain
        // date passes unchanged.
        if (row.contains("next_action_at")) followUp.insert("current", row.value("next_action_at").toString().left(10));
        // The board item behind the client has an id of its own.
        QJsonObject out{{"id", "bi-" + id}, {"name", row.value("name")}, {"board", row.value("board").toString("Pipeline")},
                        {"version", extras(state, id).value("version")}, {"can_edit", true},
                        {"status", status}, {"follow_up", followUp}};
        if (row.contains("group")) out.insert("group", row.value("group"));
        if (row.contains("owner")) out.insert("owners", QJsonArray{row.value("owner")});
        return PlazaHttpResponse::json(out);
    });

    server.route("PATCH", "/api/items/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QString id = req.params.value(0);
        // The sales record route gives out ids with this prefix, so "bi-c7" is turned back into
        // client "c7". An id without the prefix is taken as the client's own.
        if (id.startsWith("bi-")) id = id.mid(3);
        QJsonArray rows = clientRows(state);
        const qsizetype i = rowIndex(rows, id);
        if (i < 0) return notFound();
        const QJsonObject body = req.json();
        QJsonObject r = extras(state, id);
        if (!body.value("version").isDouble() || body.value("version").toInteger() != r.value("version").toInteger())
            return PlazaHttpResponse::error(409, "This record changed since you opened it. Reload it and try again.");
        const QJsonObject cell = body.value("cells").toObject().value("follow_up").toObject();
        QJsonParseError err{};
        // The cell's value is JSON written as text inside the JSON body, such as
        // "{\"date\":\"2026-12-29\"}", so it needs a second parse. Text that does not parse, or
        // that is not an object, is refused before anything is stored.
        const QJsonDocument value = QJsonDocument::fromJson(cell.value("value").toString().toUtf8(), &err);
        if (cell.isEmpty() || err.error != QJsonParseError::NoError || !value.isObject())
            return PlazaHttpResponse::error(400, "The follow-up cell is not readable.");
        QJsonObject row = rows[i].toObject();
        // The date goes to the client row, where the profile and the sales record route read it.
        // An object without a date stores an empty text.
        row.insert("next_action_at", value.object().value("date").toString());
        row.insert("updated_at", nowIso());
        rows[i] = row;
        storeClients(state, rows);
        r.insert("version", r.value("version").toInteger() + 1);
        storeExtras(state, id, r);
        // The id returned is the client's, without the prefix, and the version is the raised one
        // for the next save.
        return PlazaHttpResponse::json(QJsonObject{{"id", id}, {"version", r.value("version")}});
    });

    server.route("POST", "/api/items/archive", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // The removals happen in this copy, which is stored after the loop. One stale version
        // therefore archives none of the records in the request.
        QJsonArray rows = clientRows(state);
        int updated = 0;
        for (const QJsonValue& v : req.json().value("records").toArray()) {
            const QString id = v.toObject().value("id").toString();
            const qsizetype i = rowIndex(rows, id);
            // Unknown ids are passed over without an error. A record sent twice is also counted
            // once, since its row is gone from the copy by the second time. The client's entry in
            // crm stays.
            if (i < 0) continue;
            if (v.toObject().value("version").toInteger() != extras(state, id).value("version").toInteger())
                return PlazaHttpResponse::error(409, "This record changed since you opened it. Reload it and try again.");
            rows.removeAt(i);
            ++updated;
        }
        storeClients(state, rows);
        return PlazaHttpResponse::json(QJsonObject{{"updated", updated}});
    });

    server.route("POST", "/api/items/:id/files", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        if (rowIndex(clientRows(state), id) < 0) return notFound();
        const QJsonObject body = req.json();
        // The strict option makes a bad character an error; the default would skip it and store
        // damaged data.
        const auto decoded = QByteArray::fromBase64Encoding(body.value("data").toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // The limit applies to the decoded bytes and includes its end: 5 * 1024 * 1024 = 5242880
        // passes, one byte more does not.
        if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() > 5242880)
            return PlazaHttpResponse::error(400, "Choose a file up to 5 MB.");
        const QString fileID = newId("file-");
        QJsonObject c = crm(state);
        QJsonObject blobs = c.value("blobs").toObject();
        // JSON has no type for raw bytes, so the content is kept as base64 text under the file's
        // id, apart from the client's file list.
        blobs.insert(fileID, QString::fromLatin1(decoded.decoded.toBase64()));
        c.insert("blobs", blobs);
        store(state, kCRM, c);
        QJsonObject r = extras(state, id);
        // filesOf also returns the samples of a client with no list of its own. Storing the result
        // keeps them beside the new file; starting from an empty list would make them vanish with
        // the first upload.
        QJsonArray files = filesOf(r, clientRows(state)[rowIndex(clientRows(state), id)].toObject());
        files.append(QJsonObject{{"id", fileID}, {"name", body.value("name").toString()}, {"size", decoded.decoded.size()},
                                 {"author", userName(state, state.userFor(req))}, {"created_at", nowIso()}});
        r.insert("files_meta", files);
        // storeExtras reads crm again, so the content stored a few steps above is kept.
        storeExtras(state, id, r);
        return PlazaHttpResponse::json(QJsonObject{{"id", fileID}});
    });

    server.route("GET", "/api/files/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString fileID = req.params.value(0);
        // An id without stored content gives an undefined value, which sends the request on to the
        // samples.
        const QJsonValue blob = crm(state).value("blobs").toObject().value(fileID);
        if (!blob.isString()) {
            // The sample files, while the client still lists them.
            for (const QJsonValue& v : clientRows(state)) {
                const QJsonObject row = v.toObject();
                // Once a sample has been deleted, its client has a stored list without it, and the
                // download ends as not found too.
                if (indexOf(filesOf(extras(state, row.value("id").toString()), row), fileID) < 0) continue;
                if (fileID.startsWith("sample-pdf-"))
                    return PlazaHttpResponse::raw(200, "application/pdf", samplePdf(row.value("name").toString()));
                return PlazaHttpResponse::raw(200, "image/png", samplePng());
            }
            return notFound();
        }
        // The upload keeps no content type, so its bytes go out as plain binary.
        return PlazaHttpResponse::raw(200, "application/octet-stream", QByteArray::fromBase64(blob.toString().toLatin1()));
    });

    // Works in two passes. The first turns a sample list into a stored one, and the second removes
    // the entry from the stored lists and the content from blobs.
    server.route("DELETE", "/api/files/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString fileID = req.params.value(0);
        // Materialise the sample list of the client that holds the file, then drop the file.
        for (const QJsonValue& v : clientRows(state)) {
            const QJsonObject row = v.toObject();
            const QString cid = row.value("id").toString();
            QJsonObject r = extras(state, cid);
            // Touches just the client whose sample list holds this id. The others keep their built
            // samples.
            if (!r.contains("files_meta") && indexOf(filesOf(r, row), fileID) >= 0) {
                r.insert("files_meta", filesOf(r, row));
                storeExtras(state, cid, r);
            }
        }
        // Read after the first pass, because that pass may have stored a new list. A copy taken
        // earlier would not contain it, and the sample would not be found.
        QJsonObject c = crm(state);
        QJsonObject blobs = c.value("blobs").toObject();
        // A sample has no stored content and an upload has, so a hit in either place counts as
        // found.
        bool found = blobs.contains(fileID);
        blobs.remove(fileID);
        c.insert("blobs", blobs);
        QJsonObject records = c.value("records").toObject();
        for (auto it = records.begin(); it != records.end(); ++it) {
            QJsonObject r = it.value().toObject();
            QJsonArray files = r.value("files_meta").toArray();
            const qsizetype f = indexOf(files, fileID);
            if (f < 0) continue;
            found = true;
            files.removeAt(f);
            r.insert("files_meta", files);
            it.value() = r;
        }
        // Returns before the store, so an unknown id changes nothing.
        if (!found) return notFound();
        c.insert("records", records);
        store(state, kCRM, c);
        return ok();
    });

    server.route("POST", "/api/messages/:id/send", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // sendDraft's own errors, such as a missing confirmation, are passed on as they are. Only
        // the empty result becomes not found.
        if (auto sent = sandbox::crm_drafts::sendDraft(state, req, req.params.value(0))) return *sent;
        return notFound();
    });

    server.route("DELETE", "/api/messages/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // forDraft does nothing when no record has the message, so deleting it a second time still
        // answers ok.
        forDraft(state, req.params.value(0), [](QJsonArray& events, qsizetype i) { events.removeAt(i); });
        return ok();
    });

    server.route("POST", "/api/rir360/clients/:id/tasks", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        if (rowIndex(clientRows(state), id) < 0) return notFound();
        const QJsonObject body = req.json();
        const QString name = body.value("name").toString().trimmed();
        if (name.isEmpty()) return PlazaHttpResponse::error(400, "Name the task.");
        const QString due = body.value("due_date").toString();
        // The due date is optional, but one that is sent must be a real date: "2026-02-30" is
        // refused.
        if (!due.isEmpty() && !QDate::fromString(due, Qt::ISODate).isValid())
            return PlazaHttpResponse::error(400, "Use YYYY-MM-DD for the due date.");
        QJsonObject r = extras(state, id);
        QJsonArray tasks = r.value("tasks").toArray();
        const QString taskID = newId("task-");
        // Dates in YYYY-MM-DD form sort as text, so a plain comparison finds the overdue ones. A
        // task due today is not overdue. Its version starts at 1, the number a caller must send to
        // delete it.
        tasks.append(QJsonObject{{"id", taskID}, {"parent_id", id}, {"name", name}, {"status", "Todo"},
                                 {"assignee", body.value("assignee").toString()}, {"due_date", due},
                                 {"overdue", !due.isEmpty() && due < QDate::currentDate().toString(Qt::ISODate)},
                                 {"version", 1}});
        r.insert("tasks", tasks);
        // The task is stored before addEvent reads the record. The other way round, this store
        // would overwrite the event.
        storeExtras(state, id, r);
        addEvent(state, id, "task", "Task added", name, userName(state, state.userFor(req)));
        return PlazaHttpResponse::json(QJsonObject{{"id", taskID}});
    });

    server.route("POST", "/api/rir360/clients/:id/events", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        if (rowIndex(clientRows(state), id) < 0) return notFound();
        const QJsonObject body = req.json();
        const QString kind = body.value("kind").toString();
        if (kind != "call" && kind != "meeting") return PlazaHttpResponse::error(400, "Log a call or a meeting.");
        // A time without seconds has 16 characters, so "2026-12-29T15:00" becomes
        // "2026-12-29T15:00:00Z". A text of another length is kept as it is, and an empty one
        // means now.
        QString at = body.value("at").toString();
        // "YYYY-MM-DDTHH:MM" is the user's time; the sandbox keeps it as UTC.
        if (at.isEmpty()) at = nowIso();
        else if (at.size() == 16) at += ":00Z";
        QString title = body.value("title").toString().trimmed();
        if (title.isEmpty()) title = kind == "call" ? "Call logged" : "Meeting";
        QJsonObject r = extras(state, id);
        QJsonArray events = r.value("events").toArray();
        const QString eventID = newId("ev-");
        // Built here rather than with addEvent, which stamps the present time and returns no id.
        // The event goes to the front of the list whatever its time, and counts as upcoming when
        // its text sorts after the present time.
        events.prepend(QJsonObject{{"id", eventID}, {"kind", kind}, {"at", at}, {"title", title},
                                   {"body", body.value("body").toString()}, {"actor", userName(state, state.userFor(req))},
                                   {"upcoming", at > nowIso()}});
        r.insert("events", events);
        storeExtras(state, id, r);
        return PlazaHttpResponse::json(QJsonObject{{"id", eventID}});
    });

    server.route("POST", "/api/rir360/clients/:id/contacts", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString id = req.params.value(0);
        const QJsonArray rows = clientRows(state);
        const qsizetype i = rowIndex(rows, id);
        if (i < 0) return notFound();
        const QJsonObject body = req.json();
        if (body.value("name").toString().trimmed().isEmpty()) return PlazaHttpResponse::error(400, "Name the contact.");
        QJsonObject r = extras(state, id);
        // contactsOf includes the contact built from the row, so storing the list keeps that one
        // too. The stored list hides the row's contact from then on, so it must not be left out
        // here. The new contact never takes over as the primary one.
        QJsonArray contacts = contactsOf(r, rows[i].toObject());
        const QString contactID = newId("ct-");
        contacts.append(QJsonObject{{"id", contactID}, {"name", body.value("name").toString().trimmed()},
                                    {"title", body.value("title").toString()}, {"email", body.value("email").toString()},
                                    {"phone", body.value("phone").toString()}, {"is_primary", 0}});
        r.insert("contacts", contacts);
        storeExtras(state, id, r);
        return PlazaHttpResponse::json(QJsonObject{{"id", contactID}});
    });

    server.route("PATCH", "/api/rir360/contacts/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString contactID = req.params.value(0);
        const QJsonObject body = req.json();
        if (body.value("name").toString().trimmed().isEmpty()) return PlazaHttpResponse::error(400, "Name the contact.");
        for (const QJsonValue& v : clientRows(state)) {
            const QJsonObject row = v.toObject();
            const QString cid = row.value("id").toString();
            QJsonObject r = extras(state, cid);
            // Contacts built from the row are searched as well, so an id like c7-p1 can be edited
            // before the client has a stored list. The edit then stores that list.
            QJsonArray contacts = contactsOf(r, row);
            const qsizetype c = indexOf(contacts, contactID);
            if (c < 0) continue;
            // The request sends true or false, while the stored contacts hold 1 or 0. A missing
            // key, or a number, reads as false.
            const bool primary = body.value("is_primary").toBool();
            for (qsizetype k = 0; k < contacts.size(); ++k) {
                QJsonObject contact = contacts[k].toObject();
                if (k == c) {
                    // All four texts are replaced, so a caller must send the complete contact; one
                    // left out becomes empty.
                    for (const char* key : {"name", "title", "email", "phone"})
                        contact.insert(QString::fromLatin1(key), body.value(QString::fromLatin1(key)).toString());
                    contact.insert("is_primary", primary ? 1 : 0);
                } else if (primary) {
                    // Making one contact primary takes the mark from the others. With A at 1 and B
                    // at 0, marking B leaves A at 0 and B at 1. An edit that does not mark its
                    // contact leaves the others alone.
                    contact.insert("is_primary", 0);
                }
                contacts[k] = contact;
            }
            r.insert("contacts", contacts);
            storeExtras(state, cid, r);
            return ok();
        }
        return notFound();
    });
}
