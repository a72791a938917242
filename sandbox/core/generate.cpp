/*
 * Builds made-up JSON records for the sandbox, from CRM rows and chat messages to tasks,
 * documents, calls and plan entries, out of fixed word lists and a seeded number stream. Each
 * generator creates its own PlazaSandboxRandom, so calls share no state and may come in any order.
 * Within one generator the records draw from a single stream, so one more or one fewer draw shifts
 * every value after it. The count only ends the loop: a larger n keeps the earlier records and
 * adds to them. Dates come from constants or the caller, never from the clock.
 */
#include "generate.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

// This is the SplitMix64 generator. The state moves on by a fixed odd constant, so it passes
// through all 2^64 values before it repeats, and the shifts and multiplications then scramble a
// copy of it. Overflow is intended, since unsigned arithmetic wraps. It suits test data, not
// secrets: the outputs follow entirely from the seed.
quint64 PlazaSandboxRandom::next() {
    quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Takes the upper 32 bits of one draw as a fraction of 2^32 and scales it by the bound, so the
// result stays under the bound. With upper bits 0x80000000 and a bound of 20 it gives 10. The
// product is formed in 64 bits and cannot overflow. A bound of 0 gives 0, which is no valid index
// into an empty list.
quint32 PlazaSandboxRandom::below(quint32 bound) {
    // Multiply-shift: uniform enough for test data, no modulo bias worth noticing.
    return quint32((next() >> 32) * bound >> 32);
}

namespace {
const QStringList kFirst{"Ada", "Jonah", "Mina", "Theo", "Priya", "Marcus", "Elena", "Daniel", "Hannah", "Luis",
                         "Amara", "Kevin", "Rachel", "Jesse", "Laura", "Owen", "Meera", "Carlos", "Sofia", "Victor"};
const QStringList kLast{"Park", "Reyes", "Osei", "Brandt", "Raman", "Bell", "Ortiz", "Whitaker", "Cho", "Moreno",
                        "Nwosu", "Lund", "Kim", "Navarro", "Jensen", "Fitzgerald", "Shah", "Castillo", "Marin", "Salazar"};
// Entries may contain a space, as "Auto Repair" does; crmRows turns spaces into hyphens when it
// builds a domain from the name.
const QStringList kTrade{"Dental", "Roofing", "Plumbing", "Landscaping", "Bakery", "Law", "Chiropractic", "HVAC",
                         "Auto Repair", "Veterinary", "Realty", "Fitness", "Electric", "Catering", "Insurance"};
const QStringList kPlace{"Cedar", "Northwind", "Bluebonnet", "Lakeside", "Riverbend", "Granite", "Willow", "Summit",
                         "Prairie", "Juniper", "Oakline", "Silver Oak", "Copperline", "Stonebridge", "Harbor"};
const QStringList kCity{"Austin", "Round Rock", "Cedar Park", "Georgetown", "Pflugerville", "Kyle", "San Marcos",
                        "Leander", "Buda", "Bastrop"};
const QStringList kTags{"website", "seo", "ppc", "social", "reporting", "support"};
const QStringList kLeadSources{"ppc", "website", "vendor", "cold"};
const QStringList kTemperature{"hot", "warm", "cold"};
// Key, label and status are drawn together as one entry, so a row never pairs the key of one stage
// with the label of another.
struct Stage {
    const char* key;
    const char* label;
    const char* status;
};
// The key "won" is also compared by text in crmRows to choose the board, so renaming it here would
// put those rows on the Pipeline board.
const Stage kStages[] = {{"leads", "Lead", "New lead"},         {"contacted", "Contacted", "Left voicemail"},
                         {"follow_up", "Follow-up", "Call back"}, {"appointment", "Appointment", "Booked"},
                         {"proposal", "Proposal", "Sent"},       {"won", "Won", "Active"},
                         {"lost", "Lost", "Went elsewhere"}};
// An id and its name travel as a pair; the ids have to match the staff records for the two to
// agree.
struct Owner {
    const char* id;
    const char* name;
};
// Staff of users.json.
const Owner kOwners[] = {{"u-2", "Tobias Lindqvist"}, {"u-4", "Daniel Okafor"}, {"u-11", "Nadia Petrova"}, {"u-10", "Elliot Brandt"}};
const QStringList kPhrases{
    "Can someone check the Northwind report before it goes out?",
    "Call with Cedar Roofing moved to 3pm.",
    "The new landing page is live.",
    "Invoice sent, they said they will pay Friday.",
    "Who has the login for the ads account?",
    "Draft proposal is in the shared folder.",
    "Client asked for two more location pages.",
    "Heads up: the site was slow this morning, looks fine now.",
    "Thanks! That fixed it.",
    "Booked the kickoff for next Tuesday.",
    "Reviews widget is showing the old rating again.",
    "Monthly numbers are up 12% on calls.",
};
// A fixed "today" keeps the CRM dates the same on whatever day the generator runs.
const QDate kToday(2026, 12, 16);
}  // namespace

// Makes n rows numbered from 1; an n of zero or less gives an empty array.
QJsonArray PlazaSandboxGenerate::crmRows(int n, quint64 seed) {
    PlazaSandboxRandom rnd(seed);
    QJsonArray rows;
    for (int i = 1; i <= n; ++i) {
        const Stage& stage = kStages[rnd.below(std::size(kStages))];
        const Owner& owner = kOwners[rnd.below(std::size(kOwners))];
        // Kept in a variable because the contact and the email address must use the same first
        // name; a second pick would draw another.
        const QString first = rnd.pick(kFirst);
        const QString contact = first + QLatin1Char(' ') + rnd.pick(kLast);
        // The row number at the end keeps names distinct when place and trade repeat, and so keeps
        // the domains distinct too.
        const QString name = rnd.pick(kPlace) + QLatin1Char(' ') + rnd.pick(kTrade) + QStringLiteral(" %1").arg(i);
        // "Silver Oak Auto Repair 7" becomes "silver-oak-auto-repair-7.example".
        const QString domain = name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".example");
        // One draw of 0 to 59 days feeds last_contact, days_since and updated_at, so the three
        // agree: 10 gives 2026-12-06 for both dates. created_at lies at least 60 days back and
        // therefore never falls after updated_at.
        const int days = int(rnd.below(60));
        QJsonArray tags;
        // Each tag is kept with a chance of one in three. A draw is made for every tag, kept or
        // not, so this step always uses six, and the tags stay in list order without duplicates.
        for (const QString& tag : kTags)
            if (rnd.below(3) == 0) tags.append(tag);
        // The draws inside the braces run from top to bottom, so moving a drawn field changes the
        // data for a given seed. The phone number is padded to four digits, 42 giving 0042, and
        // value runs from 250 to 12000 in steps of 250.
        QJsonObject row{
            {"id", QStringLiteral("g-%1").arg(i)},
            {"name", name},
            {"board", QString::fromLatin1(qstrcmp(stage.key, "won") == 0 ? "Clients" : "Pipeline")},
            {"status", QString::fromLatin1(stage.status)},
            {"stage", QString::fromLatin1(stage.key)},
            {"stage_label", QString::fromLatin1(stage.label)},
            {"contact", contact},
            {"email", first.toLower() + QLatin1Char('@') + domain},
            {"phone", QStringLiteral("(512) 555-%1").arg(int(rnd.below(10000)), 4, 10, QLatin1Char('0'))},
            {"city", rnd.pick(kCity)},
            {"owner_id", QString::fromLatin1(owner.id)},
            {"owner", QString::fromLatin1(owner.name)},
            {"temperature", rnd.pick(kTemperature)},
            {"last_contact", kToday.addDays(-days).toString(Qt::ISODate)},
            {"days_since", days},
            {"open_tasks", int(rnd.below(6))},
            {"overdue", int(rnd.below(3))},
            {"needs_reply", int(rnd.below(2))},
            {"next_action", QStringLiteral("Follow up")},
            {"next_action_at", kToday.addDays(1 + int(rnd.below(21))).toString(Qt::ISODate)},
            {"value", double(250 * (1 + int(rnd.below(48))))},
            {"tags", tags},
            {"source", rnd.pick(kLeadSources)},
            {"created_at", kToday.addDays(-60 - int(rnd.below(700))).toString(Qt::ISODate) + QStringLiteral("T15:00:00Z")},
            {"updated_at", kToday.addDays(-days).toString(Qt::ISODate) + QStringLiteral("T17:30:00Z")},
        };
        rows.append(row);
    }
    return rows;
}

QJsonArray PlazaSandboxGenerate::messages(int n, const QString& roomId, quint64 seed) {
    // Mixing in the room id gives rooms different conversations under one seed. The explicit 0
    // keeps Qt's per-process hash seed out of the result.
    PlazaSandboxRandom rnd(seed ^ qHash(roomId, 0));
    // Messages follow one minute apart in seq order: seq 1 is at 09:01 and seq 60 at 10:00.
    const QDateTime start(QDate(2026, 1, 5), QTime(9, 0), QTimeZone::utc());
    QJsonArray out;
    for (int seq = 1; seq <= n; ++seq) {
        const Owner& author = kOwners[rnd.below(std::size(kOwners))];
        QJsonObject message{
            {"id", QStringLiteral("%1-m%2").arg(roomId).arg(seq)},
            {"user_id", QString::fromLatin1(author.id)},
            {"author", QString::fromLatin1(author.name)},
            {"body", rnd.pick(kPhrases)},
            {"created_at", start.addSecs(qint64(seq) * 60).toString(Qt::ISODate)},
            {"seq", seq},
            {"reply_count", rnd.below(8) == 0 ? int(rnd.below(4)) : 0},
            {"attachments", QJsonArray()},
            {"version", 1},
        };
        // About one message in six gets a reaction; the others have no "reactions" key at all,
        // rather than an empty array.
        if (rnd.below(6) == 0)
            message.insert("reactions", QJsonArray{QJsonObject{{"emoji", QStringLiteral("👍")},
                                                               {"count", 1 + int(rnd.below(4))},
                                                               {"mine", false}}});
        out.append(message);
    }
    return out;
}

// Each client should be an object with "name" and "key", which are copied into the task. The date
// must be in ISO form: from an unreadable one no due date can be computed, and due_date comes out
// empty.
QJsonArray PlazaSandboxGenerate::supportTasks(int n, const QJsonArray& clients, const QString& today, quint64 seed) {
    // The draws below use the lengths of these four arrays as plain numbers, 8 and 4. Change both
    // together, or an index can run past the end or never reach a new entry.
    static const char* const titles[] = {"Fix contact form", "Publish blog post", "Replace hero photo", "Monthly report",
                                         "Check ad spend",   "Update holiday hours", "Audit tracking tags", "Refresh reviews"};
    static const char* const statuses[] = {"To do", "In progress", "Needs review", "Done"};
    static const char* const priorities[] = {"Urgent", "High", "Normal", "Low"};
    static const char* const users[] = {"u-1", "u-2", "u-3", "u-4"};
    const QDate base = QDate::fromString(today, Qt::ISODate);
    PlazaSandboxRandom rnd(seed);
    QJsonArray out;
    // An empty client list stops the loop before its first pass, so the result is empty instead of
    // holding tasks that belong to nobody.
    for (int i = 1; i <= n && !clients.isEmpty(); ++i) {
        const QJsonObject c = clients.at(qsizetype(rnd.below(quint32(clients.size())))).toObject();
        // Gives -30 to 59, so some tasks are overdue. The cast comes before the subtraction
        // because below() returns an unsigned number, which would wrap under zero.
        const int offset = int(rnd.below(90)) - 30;
        // About one task in ten has no due date, written as an empty string and not as null.
        const QString due = rnd.below(10) == 0 ? QString() : base.addDays(offset).toString(Qt::ISODate);
        out.append(QJsonObject{{"id", QStringLiteral("g-%1").arg(i)},
                               {"title", QStringLiteral("%1 %2").arg(QLatin1String(titles[rnd.below(8)])).arg(i)},
                               {"client", c.value("name")},
                               {"client_key", c.value("key")},
                               {"description", "Generated for the benchmark."},
                               {"status", statuses[rnd.below(4)]},
                               {"priority", priorities[rnd.below(4)]},
                               {"due_date", due},
                               {"version", 1},
                               {"review_required", rnd.below(5) == 0},
                               {"assignees", QJsonArray{users[rnd.below(4)]}},
                               {"tags", QJsonArray{"web"}},
                               {"updated_at", base.addDays(-int(rnd.below(60))).toString(Qt::ISODate) + "T09:00:00Z"},
                               {"position", double(i)}});
    }
    return out;
}

// Returns a copy of base with "items" replaced by n generated documents; the other keys of base
// pass through unchanged.
QJsonObject PlazaSandboxGenerate::documentsHub(const QJsonObject& base, int n, quint64 seed) {
    struct Kind {
        const char* kind;
        const char* templ;
        const char* word;
    };
    // The draws below count on six kinds here and ten statuses in the next array.
    static const Kind kinds[] = {{"Worksheet", "worksheet-builder", "Worksheet"},
                                 {"Invoice", "invoice", "Invoice"},
                                 {"Work order change", "work-order", "Work order"},
                                 {"Cancellation", "cancellation", "Cancellation"},
                                 {"Proposal", "proposal", "Website proposal"},
                                 {"Retainer", "retainer", "SEO retainer"}};
    static const char* statuses[] = {"Draft", "Sent", "Viewed", "Opened", "Signed", "Completed",
                                     "Paid",  "Declined", "Expired", "Void"};
    static const QStringList trades{"Dental", "Roofing", "Plumbing", "Bakery", "Law", "HVAC", "Realty", "Fitness"};
    static const QStringList places{"Cedar", "Northwind", "Lakeside", "Riverbend", "Granite", "Willow", "Summit", "Harbor"};
    static const QStringList people{"Ada Park", "Jonah Reyes", "Mina Osei", "Theo Brandt", "Priya Raman", "Luis Ortiz"};
    PlazaSandboxRandom random(seed);
    QJsonArray items;
    const QDate first(2025, 1, 1);
    for (int i = 1; i <= n; ++i) {
        const Kind& k = kinds[random.below(6)];
        const QString client = random.pick(places) + QLatin1Char(' ') + random.pick(trades);
        const QString status = QLatin1String(statuses[random.below(10)]);
        // The offset goes up to 714 days, which ends on 2026-12-16, the same day as kToday, so no
        // document is dated later.
        const QDate day = first.addDays(random.below(715));
        // Hour and minute are padded to two digits, 7 and 5 giving T07:05:00Z, which keeps the
        // stamps valid ISO and lets them sort as text.
        const QString stamp = day.toString(Qt::ISODate) + QStringLiteral("T%1:%2:00Z")
                                                              .arg(random.below(24), 2, 10, QLatin1Char('0'))
                                                              .arg(random.below(60), 2, 10, QLatin1Char('0'));
        QJsonObject item{{"source", "esign"},
                         {"id", QStringLiteral("g-%1").arg(i)},
                         {"title", QStringLiteral("%1 %2 — %3").arg(QLatin1String(k.word)).arg(i).arg(client)},
                         {"kind", k.kind},
                         {"template", k.templ},
                         {"client_name", client},
                         {"signer_name", random.pick(people)},
                         {"signer_email", QStringLiteral("owner%1@example.com").arg(i)},
                         {"status", status},
                         {"value", random.below(4) == 0 ? QJsonValue() : QJsonValue(qint64(random.below(50000)) * 100)},
                         {"updated_at", stamp},
                         {"needs_reminder", false}};
        items.append(item);
    }
    QJsonObject hub = base;
    hub.insert("items", items);
    return hub;
}

QJsonArray PlazaSandboxGenerate::calls(int n, quint64 seed) {
    // Changes the seed so that calls do not replay the stream crmRows gets from the same number: a
    // seed of 1 becomes 7922 here. Large seeds simply wrap.
    PlazaSandboxRandom rnd(seed * 7919 + 3);
    static const QStringList outcomes{"Connected", "Voicemail", "No answer", "Appointment set", "Not interested", "Closed"};
    static const QStringList sources{"Dialer", "JustCall", "Inbound"};
    static const QStringList notes{"Slow down on pricing.", "Great discovery questions.", "Ask for the appointment sooner.",
                                   "Confirm the decision maker.", "Nice recovery after the objection."};
    const QDateTime start(QDate(2026, 12, 1), QTime(17, 0), QTimeZone::utc());
    QJsonArray out;
    for (int i = 1; i <= n; ++i) {
        const Owner& who = kOwners[rnd.below(std::size(kOwners))];
        const QString client = rnd.pick(kPlace) + QLatin1Char(' ') + rnd.pick(kTrade);
        // Calls run newest first, ten minutes apart: call 1 is at 16:50 and call 2 at 16:40.
        const QDateTime at = start.addSecs(-qint64(i) * 600);
        QJsonArray coach;
        // Drawn once before the loop, as a draw in the loop condition would change the limit on
        // each pass. The 0 to 3 notes follow the call at one-hour steps, so the first note on call
        // 1 is at 17:50.
        const int count = int(rnd.below(4));
        for (int k = 0; k < count; ++k)
            coach.append(QJsonObject{{"id", QStringLiteral("gc-%1-n%2").arg(i).arg(k + 1)}, {"author", "Maren Halvorn"},
                                     {"body", rnd.pick(notes)}, {"at", at.addSecs(3600 * (k + 1)).toString(Qt::ISODate)}});
        // About half the calls have empty notes and a third have an empty recording link; both
        // keys are present either way.
        out.append(QJsonObject{{"id", QStringLiteral("gc-%1").arg(i)}, {"source", rnd.pick(sources)},
                               {"who", QString::fromLatin1(who.name)}, {"client", client},
                               {"direction", rnd.below(3) == 0 ? "inbound" : "outbound"},
                               {"at", at.toString(Qt::ISODate)}, {"duration", qint64(rnd.below(1800))},
                               {"outcome", rnd.pick(outcomes)}, {"notes", rnd.below(2) ? QString() : rnd.pick(kPhrases)},
                               {"external_recording", rnd.below(3) ? QStringLiteral("https://recordings.halvorn.example/gc-%1").arg(i) : QString()},
                               {"coach_notes", coach}, {"user_id", QString::fromLatin1(who.id)}});
    }
    return out;
}

// Makes a mix of three entry shapes that share id, kind, title, due_days and all_day; the
// remaining keys depend on the kind. The counter runs across all kinds, so no two entries share a
// number.
QJsonArray PlazaSandboxGenerate::planEntries(int n, quint64 seed) {
    PlazaSandboxRandom rnd(seed * 104729 + 11);
    QJsonArray out;
    for (int i = 1; i <= n; ++i) {
        const int kind = int(rnd.below(3));
        // Gives -14 to 30, relative to a day the reader supplies; negative values are past due.
        const int days = int(rnd.below(45)) - 14;
        const QString client = rnd.pick(kPlace) + QLatin1Char(' ') + rnd.pick(kTrade);
        QJsonObject e{{"due_days", days}};
        if (kind == 0) {
            e.insert("id", QStringLiteral("g-rem-%1").arg(i));
            e.insert("kind", "reminder");
            e.insert("title", QStringLiteral("Follow up with ") + client);
            e.insert("reminder_id", QStringLiteral("gr%1").arg(i));
            e.insert("all_day", false);
            // Times fall on quarter hours from 08:00 to 16:45.
            e.insert("due_time", QStringLiteral("%1:%2").arg(8 + rnd.below(9), 2, 10, QLatin1Char('0')).arg(rnd.below(4) * 15, 2, 10, QLatin1Char('0')));
        } else if (kind == 1) {
            e.insert("id", QStringLiteral("g-cb-%1").arg(i));
            e.insert("kind", "callback");
            e.insert("title", QStringLiteral("Call back ") + client);
            // The ranges 200 to 899 and 1000 to 9999 always have three and four digits, so no
            // padding is needed.
            e.insert("detail", QStringLiteral("+1 555 %1 %2").arg(200 + rnd.below(700)).arg(1000 + rnd.below(9000)));
            e.insert("all_day", false);
            e.insert("due_time", QStringLiteral("%1:00").arg(9 + rnd.below(8), 2, 10, QLatin1Char('0')));
        } else {
            // A task lasts all day and so carries no due_time; only this kind has can_complete and
            // version.
            e.insert("id", QStringLiteral("task:g%1").arg(i));
            e.insert("kind", "task");
            e.insert("title", QStringLiteral("Prepare the report for ") + client);
            e.insert("label", QStringLiteral("Task"));
            e.insert("all_day", true);
            e.insert("can_complete", true);
            e.insert("version", 1);
        }
        out.append(e);
    }
    return out;
}
