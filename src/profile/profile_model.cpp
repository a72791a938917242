/*
 * Holds the state behind a customer profile sheet that shows one client at a time: it reads the
 * client's record, activity and portal account, keeps what the user types, and sends changes.
 * Reads and writes are coroutines that can finish after the sheet has closed or moved to another
 * client, so they copy m_alive and m_generation before awaiting and check them before touching
 * state. Changes go out through write(), which lets one run at a time and registers it with the
 * API's shared holds; finishWrite() ends a success and writeFailed() a plain failure. A write with
 * an unknown outcome stays held, and a later read passed to applyReadings() can settle it.
 */
#include "profile/profile_model.h"

#include "profile/failures.h"
#include "api/client_records.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "crm/crm_writes.h"
#include "api/portals.h"
#include "api/rir360.h"
#include "crm/crm_edit.h"

#include <QTimeZone>

// Tasks are always built as named locals before they are awaited: GCC 12 mishandles a
// temporary holding a std::function across a co_await.

using plaza::profile::describe;
using plaza::profile::isSignedOut;
using plaza::profile::isUnclear;

namespace {

// Titles go through this same helper when they are sent and when the form is later compared with
// what was sent, so blanks around a title do not make the two differ.
QString trimBlanks(const QString& text) { return PlazaCRMEdit::trimSpaces(text); }

}  // namespace

QString PlazaCustomerProfileModel::title(Tab tab) {
    switch (tab) {
    case Tab::overview: return QStringLiteral("Overview");
    case Tab::updates: return QStringLiteral("Updates");
    case Tab::files: return QStringLiteral("Files");
    case Tab::quotes: return QStringLiteral("Quotes & Invoices");
    }
    return {};
}

QString PlazaCustomerProfileModel::title(Activity activity) {
    switch (activity) {
    case Activity::note: return QStringLiteral("Note");
    case Activity::call: return QStringLiteral("Call");
    case Activity::meeting: return QStringLiteral("Meeting");
    }
    return {};
}

// Lets a form ask refused() about the write it would send. The final return covers a value outside
// the three enumerators.
PlazaCustomerProfileModel::Write PlazaCustomerProfileModel::writeOf(Activity activity) {
    switch (activity) {
    case Activity::note: return Write::note;
    case Activity::call: return Write::call;
    case Activity::meeting: return Write::meeting;
    }
    return Write::note;
}

// m_client is copied from m_in, not from the parameter, which has been moved from by then. This
// relies on m_in being declared before m_client, since members are initialized in declaration
// order.
PlazaCustomerProfileModel::PlazaCustomerProfileModel(PlazaAPI& api, Inputs inputs, QObject* parent)
    : QObject(parent), m_api(api), m_in(std::move(inputs)), m_client(m_in.client) {
    for (auto f : PlazaCustomerRecord::allFilters()) m_filters.insert(f);
    // The first snapshot is the baseline for boardChanged(), which stays silent until something in
    // it differs.
    m_boardSeen = seenBoard();
    // For screenshots of the composer: it opens after the first load and after each step.
    m_screenshotComposer = qEnvironmentVariableIsSet("QUILL_PLAZA_SCREENSHOT_COMPOSER");
    m_composeAfterLoad = m_screenshotComposer;
    // A hold of the client shown, set or lifted by another sheet for the same client.
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        // Every string starts with the empty string, so without the first test a client that has
        // no CRM record would redraw for any client's hold.
        if (!unclearPrefix().isEmpty() && key.startsWith(unclearPrefix())) emit changed();
    });
}

// Running coroutines own a share of this flag, so they can read it after the model is gone. They
// test it after an await, before using a member.
PlazaCustomerProfileModel::~PlazaCustomerProfileModel() { *m_alive = false; }

void PlazaCustomerProfileModel::start(QCoro::Task<void> task) {
    // The lambda has no captures on purpose: the task comes in as a parameter, which the coroutine
    // frame owns, while captures would die with the lambda at the end of this statement. The
    // returned task is dropped, so the operation runs on by itself.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Every operation reports its own failures; nothing may reach std::terminate.
        }
    }(std::move(task));
}

// An empty prefix means the client has no CRM record. Callers test for that before matching keys,
// because an empty prefix would match the holds of all clients.
QString PlazaCustomerProfileModel::unclearPrefix() const {
    // The CRM record's writes are held under the record's key, shared with the client record.
    return m_client.item_id ? PlazaCRMWrites::clientPrefix(*m_client.item_id) : QString();
}

QString PlazaCustomerProfileModel::unclearNotice() const {
    if (unclearPrefix().isEmpty()) return {};
    return m_api.holds().noticesUnder(unclearPrefix()).join(QLatin1Char(' '));  // in the order of the keys
}

bool PlazaCustomerProfileModel::refused(Write write) const {
    const QString prefix = unclearPrefix();
    if (prefix.isEmpty()) return false;
    // Looks for holds by the start of their key, so "upload/" finds a held upload of whichever
    // file, and one held upload refuses the next.
    const auto held = [&](const char* stem) { return !m_api.holds().heldUnder(prefix + QLatin1String(stem)).isEmpty(); };
    switch (write) {
    case Write::note: return held("note");
    case Write::call: return held("call");
    case Write::meeting: return held("meeting");
    case Write::upload: return held("upload/");
    // Stage, field updates and details count as one kind of write here: a held stage change also
    // refuses a details save until the hold is settled or lifted.
    case Write::record: return held("stage") || held("update/") || held("details");
    }
    return false;
}

// The third value of an entry is true when no read can show whether the write happened. Those are
// the holds liftHeld() lets the user lift by hand.
QList<PlazaCustomerProfileModel::Held> PlazaCustomerProfileModel::held() const {
    QList<Held> out;
    if (unclearPrefix().isEmpty()) return out;
    for (const QString& key : m_api.holds().heldUnder(unclearPrefix()))
        if (const auto hold = m_api.holds().held(key))
            out.append(Held{key, hold->notice, hold->write.shows == PlazaWrite::Shows::nothing});
    return out;
}

void PlazaCustomerProfileModel::liftHeld(const QString& key) {
    // Only a hold of the shown client that no read can tell about: the others wait for the read.
    if (unclearPrefix().isEmpty() || !key.startsWith(unclearPrefix())) return;
    // The hold is looked up afresh by key, as it may have been settled since the list with this
    // key was drawn.
    const auto hold = m_api.holds().held(key);
    if (!hold || hold->write.shows != PlazaWrite::Shows::nothing) return;
    m_api.holds().lift(key);  // the holds' change redraws the sheet
}

// Takes what a read told about held writes and updates the notice and the forms. It is called
// before the caller's own check for a stale load, so it tests the generation itself. The caller
// must already know that the model is alive.
void PlazaCustomerProfileModel::applyReadings(const QList<PlazaWriteReading>& readings, quint64 generation) {
    if (readings.isEmpty()) return;
    for (const PlazaWriteReading& r : readings) {
        // A reading of another client than the one shown is that client's; the sheet moved on.
        if (!current(generation)) continue;
        // With several readings for the shown client, the last one's text is what stays in the
        // notice.
        m_notice = r.text;
        // A write that did not happen changes the notice alone; the typed text stays so that it
        // can be sent again.
        if (!r.happened) continue;
        const QJsonObject& sent = r.write.match;
        if (r.key == unclearPrefix() + QStringLiteral("note") || r.key == unclearPrefix() + QStringLiteral("call") ||
            r.key == unclearPrefix() + QStringLiteral("meeting")) {
            // The entry is in: the form lets go of what it sent, and only of that.
            const bool note = r.key.endsWith(QLatin1String("/note"));
            // Compares the open form with what was sent. If "Left a message" was sent and the form
            // still holds that, with or without blanks around it, the form is cleared; if it now
            // reads "Left a message, call Monday", it stays. The title counts only for a call or
            // meeting whose write carried one.
            const bool same = m_activityBody.trimmed() == sent.value(QStringLiteral("body")).toString().trimmed() &&
                              (note || !sent.contains(QStringLiteral("title")) ||
                               trimBlanks(m_activityTitle) == sent.value(QStringLiteral("title")).toString().trimmed());
            if (m_activity && same) {
                // On the Updates tab the form goes back to an empty note, as setTab() would open
                // it; on other tabs it closes.
                m_activity = m_tab == Tab::updates ? std::optional<Activity>(Activity::note) : std::nullopt;
                m_activityBody.clear();
                emit fieldsChanged();
            }
        } else if (r.key == unclearPrefix() + QStringLiteral("details")) {
            bool dropped = false;
            for (auto it = sent.begin(); it != sent.end(); ++it) {
                if (!it.key().startsWith(QLatin1String("details.field/"))) continue;
                // The rest of the key is the field's id: "details.field/phone" gives "phone", the
                // key used in m_fieldDrafts.
                const QString field = it.key().mid(int(qstrlen("details.field/")));
                const auto draft = m_fieldDrafts.constFind(field);
                // A draft edited after the save went out no longer equals the sent value and is
                // kept.
                if (draft != m_fieldDrafts.cend() && draft->trimmed() == it.value().toString().trimmed()) {
                    m_fieldDrafts.remove(field);
                    dropped = true;
                }
            }
            if (dropped) emit fieldsChanged();
        }
    }
    emit changed();
}

// Derived values ------------------------------------------------------------------------------

PlazaCustomerProfile::Reach PlazaCustomerProfileModel::reach() const {
    // Before the record is loaded, the reach is worked out from no contacts and no client.
    if (!m_profile) return PlazaCustomerProfile::reach({}, std::nullopt);
    return PlazaCustomerProfile::reach(m_profile->contacts, m_profile->client);
}

// Asked from the callback on each call and not stored, so the answer follows the board. An unset
// callback counts as no row.
std::optional<PlazaProductBoards::ClientRow> PlazaCustomerProfileModel::row() const {
    return m_in.rowFor ? m_in.rowFor(m_client.key) : std::nullopt;
}

std::optional<PlazaPortalAccount> PlazaCustomerProfileModel::portal() const {
    return m_in.portalFor ? m_in.portalFor(m_client) : std::nullopt;
}

// The loaded record's name wins over the one the sheet was opened with, so a rename shows as soon
// as the saved record comes back.
QString PlazaCustomerProfileModel::displayName() const { return m_profile ? m_profile->client.name : m_client.name; }

// Joins the parts that are known and not empty. Board "Retail", services "Hosting", city "Austin"
// and state "TX" give "Retail · Hosting · Austin, TX". With no parts it falls back to the portal's
// domain, and then to the word "Client".
QString PlazaCustomerProfileModel::subtitle() const {
    QStringList parts;
    if (m_profile && m_profile->client.board && !m_profile->client.board->isEmpty()) parts << *m_profile->client.board;
    if (const auto r = row(); r && r->services && !r->services->isEmpty()) parts << *r->services;
    if (m_profile) {
        QStringList place;
        if (m_profile->client.city && !m_profile->client.city->isEmpty()) place << *m_profile->client.city;
        if (m_profile->client.state && !m_profile->client.state->isEmpty()) place << *m_profile->client.state;
        if (!place.isEmpty()) parts << place.join(QStringLiteral(", "));
    }
    if (!parts.isEmpty()) return parts.join(QStringLiteral(" · "));
    if (const auto p = portal()) return p->domain;
    return QStringLiteral("Client");
}

// The record's own status comes first, then the deal's stage label. The board row's disposition
// stands in only while no record is loaded; a loaded record with neither value gives no label.
std::optional<QString> PlazaCustomerProfileModel::statusLabel() const {
    const QString first = m_profile ? m_profile->client.status.value_or(QString()) : QString();
    if (!first.isEmpty()) return first;
    QString second;
    if (m_profile) second = m_profile->deal.stage_label;
    else if (const auto r = row()) second = r->disposition.value_or(QString());
    if (!second.isEmpty()) return second;
    return std::nullopt;
}

bool PlazaCustomerProfileModel::editable() const { return m_profile && m_profile->record.can_edit; }
// Renaming goes through saveDetails(), which needs the version held in the record's details, so
// the right to edit is not enough.
bool PlazaCustomerProfileModel::canRename() const { return editable() && m_profile->details.has_value(); }

// The neighbours follow the order of m_in.siblings, the same list in which go() looks the key up.
std::optional<QString> PlazaCustomerProfileModel::previousKey() const {
    QList<QString> keys;
    for (const auto& s : m_in.siblings) keys << s.key;
    return PlazaCustomerRecord::neighbors(m_client.key, keys).previous;
}

std::optional<QString> PlazaCustomerProfileModel::nextKey() const {
    QList<QString> keys;
    for (const auto& s : m_in.siblings) keys << s.key;
    return PlazaCustomerRecord::neighbors(m_client.key, keys).next;
}

// No value means there is nothing to count or the number is not known yet, which differs from a
// count of 0. The files have no count until the record brings a file list.
std::optional<int> PlazaCustomerProfileModel::count(Tab tab) const {
    switch (tab) {
    case Tab::overview: return std::nullopt;
    // Counts the loaded notes: the first page, not the full number the client may have.
    case Tab::updates: return int(m_notes.size());
    case Tab::files:
        if (!m_profile || !m_profile->files) return std::nullopt;
        return int(m_profile->files->size());
    case Tab::quotes: {
        if (!m_profile) return 0;
        const int proposals = m_profile->deal.proposals ? int(m_profile->deal.proposals->size()) : 0;
        const int payments = m_profile->money ? int(m_profile->money->payments.size()) : 0;
        // Two proposals and three payments show as 5; a missing list counts as 0.
        return proposals + payments;
    }
    }
    return std::nullopt;
}

std::optional<PlazaRIR360Profile::Field> PlazaCustomerProfileModel::phoneField() const {
    if (!m_profile) return std::nullopt;
    return PlazaCustomerRecord::editableField(m_profile->details, QStringLiteral("phone"));
}

std::optional<PlazaRIR360Profile::Field> PlazaCustomerProfileModel::emailField() const {
    if (!m_profile) return std::nullopt;
    return PlazaCustomerRecord::editableField(m_profile->details, QStringLiteral("email"));
}

// Lists up to six record fields beyond those the sheet shows elsewhere. Phone and email are left
// out by id, and only when an editable field was found for them; name, status and owner are left
// out by title, in any letter case.
QList<PlazaRIR360Profile::Field> PlazaCustomerProfileModel::otherFields() const {
    QList<PlazaRIR360Profile::Field> out;
    if (!m_profile) return out;
    const auto phone = phoneField();
    const auto email = emailField();
    for (const auto& f : PlazaCustomerProfile::recordFields(m_profile->fields)) {
        if ((phone && f.id == phone->id) || (email && f.id == email->id)) continue;
        const QString t = f.title.toLower();
        if (t == QLatin1String("name") || t == QLatin1String("status") || t == QLatin1String("owner")) continue;
        out << f;
        // Checked after an append, so skipped fields do not use up the six places.
        if (out.size() == 6) break;
    }
    return out;
}

QList<PlazaCustomerRecord::Month> PlazaCustomerProfileModel::months() const {
    if (!m_timeline) return {};
    return PlazaCustomerRecord::months(m_timeline->events, m_filters, m_search, QTimeZone::systemTimeZone());
}

// No value means there is activity to draw. The order matters: a missing record is reported before
// loading, since load() requests no timeline for such a client and waiting would bring nothing.
std::optional<QString> PlazaCustomerProfileModel::timelineEmptyNote() const {
    if (!m_client.item_id) return QStringLiteral("This client isn't linked to a CRM record, so there's no activity to show.");
    if (!m_timeline && m_loading) return QStringLiteral("Loading activity…");
    if (!months().isEmpty()) return std::nullopt;
    if (m_search.isEmpty()) return QStringLiteral("No activity yet.");
    return QStringLiteral("No activity matches “") + m_search + QStringLiteral("”.");
}

PlazaCustomerProfileModel::Board PlazaCustomerProfileModel::board() const { return m_in.board ? m_in.board() : Board(); }

// The task the sheet was opened from, as the board has it now, or as it was at opening when the
// board no longer lists it. After go() to another client there is no focus card, because the
// task's client key no longer matches.
std::optional<PlazaSupportTask> PlazaCustomerProfileModel::focusCard() const {
    if (!m_in.focusTask || m_in.focusTask->client_key != m_client.key) return std::nullopt;
    for (const auto& t : board().tasks)
        if (t.id == m_in.focusTask->id) return t;
    return m_in.focusTask;
}

// The user's id and the client's key are both part of the key, so an email draft does not turn up
// for another user on the same machine or for another client.
QString PlazaCustomerProfileModel::draftKey() const {
    const QString user = m_api.session() ? m_api.session()->id : QString();
    return QStringLiteral("profile.emailDraft.") + user + QLatin1Char('.') + m_client.key;
}

// View state --------------------------------------------------------------------------------

void PlazaCustomerProfileModel::setTab(Tab tab) {
    if (m_tab == tab) return;
    m_tab = tab;
    // The Updates tab opens the note form when no activity form is open; an open form (a call
    // being logged, say) keeps its text.
    if (tab == Tab::updates && !m_activity && editable()) {
        // startActivity() emits changed itself, after m_tab has been set, so returning here avoids
        // a second redraw.
        startActivity(Activity::note);
        return;
    }
    emit changed();
}

void PlazaCustomerProfileModel::setSearch(const QString& text) {
    if (m_search == text) return;
    m_search = text;
    emit changed();
}

void PlazaCustomerProfileModel::setFilter(PlazaCustomerRecord::Filter filter, bool on) {
    if (on) m_filters.insert(filter);
    else m_filters.remove(filter);
    emit changed();
}

void PlazaCustomerProfileModel::showEverything() {
    for (auto f : PlazaCustomerRecord::allFilters()) m_filters.insert(f);
    emit changed();
}

void PlazaCustomerProfileModel::setComposing(bool on) {
    if (m_composing == on) return;
    m_composing = on;
    emit changed();
}

void PlazaCustomerProfileModel::setSchedule(bool on) {
    if (m_schedule == on) return;
    m_schedule = on;
    emit changed();
}

// Does nothing if the card already has this status or if a save of it is under way, so a second
// click does not send a second move.
void PlazaCustomerProfileModel::moveFocusTask(const QString& status) {
    const auto task = focusCard();
    if (!task || task->status == status || board().saving.contains(task->id) || !m_in.move) return;
    m_in.move(task->id, status);
}

PlazaCustomerProfileModel::BoardSeen PlazaCustomerProfileModel::seenBoard() const {
    const auto b = board();
    BoardSeen seen;
    seen.card = focusCard();
    seen.saving = seen.card && b.saving.contains(seen.card->id);
    // Columns, date and users matter only to the focus card. Without a card they stay at their
    // defaults, so changes to them on the board do not redraw the sheet.
    if (seen.card) {
        seen.columns = b.columns;
        seen.today = b.today;
        seen.users = b.users;
    }
    seen.row = row();
    // The line break keeps the two parts apart: without it, id "1" with domain "2shop.com" would
    // compare equal to id "12" with domain "shop.com".
    if (const auto p = portal()) seen.portal = p->id + QLatin1Char('\n') + p->domain;
    return seen;
}

// Redraws only when the part of the board this sheet uses has changed; a move of some other
// client's card ends at the comparison.
void PlazaCustomerProfileModel::boardChanged() {
    BoardSeen seen = seenBoard();
    if (seen == m_boardSeen) return;
    m_boardSeen = std::move(seen);
    emit changed();
}

// Opens an empty form and drops any text from an earlier one. A call or meeting gets a ready title
// such as "Call with Acme", while a note has none.
void PlazaCustomerProfileModel::startActivity(Activity activity) {
    m_activity = activity;
    m_activityTitle = activity == Activity::note ? QString() : title(activity) + QStringLiteral(" with ") + m_client.name;
    m_activityBody.clear();
    emit fieldsChanged();
    emit changed();
}

void PlazaCustomerProfileModel::cancelActivity() {
    m_activity.reset();
    emit changed();
}

// Typing emits fieldsChanged and not changed, as do the setters for the body and for field drafts.
void PlazaCustomerProfileModel::setActivityTitle(const QString& text) {
    m_activityTitle = text;
    emit fieldsChanged();
}

void PlazaCustomerProfileModel::setActivityBody(const QString& text) {
    m_activityBody = text;
    emit fieldsChanged();
}

// A draft stays until its value is found saved or the sheet moves to another client. A reload does
// not remove it.
void PlazaCustomerProfileModel::setFieldDraft(const QString& fieldID, const QString& text) {
    m_fieldDrafts.insert(fieldID, text);
    emit fieldsChanged();
}

void PlazaCustomerProfileModel::dismissNotice() {
    if (m_notice.isEmpty()) return;
    m_notice.clear();
    emit changed();
}

// Switches the sheet to another client of the sibling list; a key that is not in the list is
// ignored. m_busy is left alone: a write still running for the former client clears it when it
// ends.
void PlazaCustomerProfileModel::go(const std::optional<QString>& key) {
    if (!key) return;
    for (const auto& s : m_in.siblings) {
        if (s.key != *key) continue;
        m_composing = false;
        m_activity.reset();
        m_notice.clear();
        // What was typed for one client is not another's.
        m_fieldDrafts.clear();
        m_client = s;
        m_composeAfterLoad = m_screenshotComposer;
        // Raised before the new load starts, so that reads and writes still running for the former
        // client find themselves out of date when they resume.
        ++m_generation;
        emit clientChanged();
        start(load());
        return;
    }
}

void PlazaCustomerProfileModel::setLoading(bool on) {
    if (m_loading == on) return;
    m_loading = on;
    emit changed();
}

void PlazaCustomerProfileModel::setBusy(bool on) {
    if (m_busy == on) return;
    m_busy = on;
    emit changed();
}

// Load --------------------------------------------------------------------------------------

QCoro::Task<void> PlazaCustomerProfileModel::load() {
    const auto alive = m_alive;
    const quint64 gen = m_generation;
    // The generation tells clients apart and the run tells loads apart. Two refreshes of one
    // client share generation 3, say, but are runs 7 and 8; when run 7 resumes it no longer
    // matches m_loadGeneration and stops.
    const quint64 run = ++m_loadGeneration;
    // A copy, because go() can replace m_client while this load waits.
    const PlazaSupportClient c = m_client;
    // Only the newest load applies answers and ends the spinner: a run dropped for another
    // client (or overtaken by a newer load) leaves both to the run that replaced it.
    const auto stale = [&] { return !*alive || !current(gen) || run != m_loadGeneration; };
    // The signedOut callback comes last, and each caller returns right after it, so no member is
    // used once the callback has run.
    const auto lostSession = [&] {
        if (!*alive) return;
        setLoading(false);
        if (m_in.signedOut) m_in.signedOut();
    };

    // Set directly and not through setLoading(), so that the flag and the emptied lists reach the
    // view in one change, also when an older load already had the flag on.
    m_loading = true;
    m_profile.reset();
    m_timeline.reset();
    m_notes.clear();
    m_portalDetail.reset();
    emit changed();
    emit fieldsChanged();

    if (c.item_id) {
        const QString id = *c.item_id;
        std::exception_ptr failed;
        std::optional<PlazaRIR360Profile> profile;
        // The holds are needed after the await, when the model may be gone and m_api with it. This
        // reference to the API itself stays usable.
        PlazaAPI& api = m_api;
        // The stamp is taken before the request goes out. It marks when the read began, not when
        // the answer came, and goes with the answer to readProfile(), which judges the held
        // writes.
        const quint64 profileStamp = api.holds().readStarted();
        try {
            auto request = rir360Profile(m_api, id);
            profile = co_await std::move(request);
        } catch (...) {
            // Kept and not handled here, because the readings and the stale check come before the
            // error is shown.
            failed = std::current_exception();
        }
        // What the record shows of its held writes is told whatever became of the sheet.
        QList<PlazaWriteReading> readings;
        if (profile) readings = PlazaCRMWrites::readProfile(api.holds(), *profile, profileStamp);
        if (*alive) applyReadings(readings, gen);
        if (stale()) co_return;
        if (failed) {
            if (isSignedOut(failed)) { lostSession(); co_return; }
            // The record could not be read: say so with Retry, rather than show an empty sheet
            // that looks like a client without a record.
            m_error = describe(failed);
        } else {
            // A failed read of the record does not end the load: the timeline below is still
            // requested, and the error stays in m_error beside it.
            m_profile = std::move(profile);
            m_error.clear();
        }
        emit changed();

        // Both first pages at once; the full page is awaited first.
        const quint64 timelineStamp = api.holds().readStarted();
        auto fullRequest = rir360Timeline(m_api, id, QString(), std::nullopt, std::nullopt);
        auto noteRequest = rir360Timeline(m_api, id, QStringLiteral("note"), std::nullopt, std::nullopt);
        std::optional<PlazaRIR360Timeline> full, notes;
        std::exception_ptr fullError, noteError;
        try {
            full = co_await std::move(fullRequest);
        } catch (...) {
            fullError = std::current_exception();
        }
        // Awaited even if the full page failed, so both requests have ended before a return can
        // leave this function.
        try {
            notes = co_await std::move(noteRequest);
        } catch (...) {
            noteError = std::current_exception();
        }
        QList<PlazaWriteReading> activityReadings;
        // Held notes, calls and meetings are looked for in the full page, since the other page is
        // limited to notes.
        if (full) activityReadings = PlazaCRMWrites::readTimeline(api.holds(), id, full->events, timelineStamp, true);
        if (*alive) applyReadings(activityReadings, gen);
        if (stale()) co_return;
        if ((fullError && isSignedOut(fullError)) || (noteError && isSignedOut(noteError))) { lostSession(); co_return; }
        m_timeline = std::move(full);
        m_notes = notes ? notes->events : QList<PlazaRIR360Timeline::Event>();
        emit changed();

        // The meta data is not tied to a client, so it is read until one read succeeds and is then
        // kept while the sheet steps between clients.
        if (!m_meta) {
            std::optional<PlazaRIR360Meta> meta;
            std::exception_ptr metaError;
            try {
                auto request = rir360Meta(m_api);
                meta = co_await std::move(request);
            } catch (...) {
                metaError = std::current_exception();
            }
            // Only the model's life is checked here, not staleness: an overtaken load may still
            // store the meta data, as it suits whichever client is shown.
            if (!*alive) co_return;
            if (metaError && isSignedOut(metaError)) { lostSession(); co_return; }
            // Tested again because another load may have stored it during the await.
            if (meta && !m_meta) {
                m_meta = std::move(meta);
                emit changed();
            }
            if (stale()) co_return;
        }
    }

    // Outside the block above, so a client without a CRM record still gets its portal account.
    const auto account = portal();
    if (account) {
        std::optional<PlazaPortalAccountDetail> detail;
        std::exception_ptr detailError;
        try {
            auto request = portalAccountDetail(m_api, account->id);
            detail = co_await std::move(request);
        } catch (...) {
            detailError = std::current_exception();
        }
        if (stale()) co_return;
        if (detailError && isSignedOut(detailError)) { lostSession(); co_return; }
        // A failure other than a lost session leaves the detail empty and sets no error.
        m_portalDetail = std::move(detail);
        emit changed();
    }
    if (m_composeAfterLoad) {
        // Only the load of a newly shown client; a Refresh or a reload after a failed write does
        // not open the composer.
        m_composeAfterLoad = false;
        m_composing = true;
        emit changed();
    }
    setLoading(false);
}

// Reads both first pages again without touching the record or the spinner. Unlike load(), it
// empties nothing first, so a failed page leaves the old list on screen. A fresh first page
// replaces the whole timeline, including earlier pages added by loadEarlier().
QCoro::Task<void> PlazaCustomerProfileModel::refreshActivity() {
    if (!m_client.item_id) co_return;
    const auto alive = m_alive;
    const quint64 gen = m_generation;
    const QString id = *m_client.item_id;
    std::exception_ptr error;
    PlazaAPI& api = m_api;
    try {
        const quint64 stamp = api.holds().readStarted();
        auto request = rir360Timeline(m_api, id, QString(), std::nullopt, std::nullopt);
        auto page = co_await std::move(request);
        // Runs before the check of m_alive, through the local reference, so a held write can be
        // settled even if the sheet closed during the read.
        const auto readings = PlazaCRMWrites::readTimeline(api.holds(), id, page.events, stamp, true);
        if (!*alive) co_return;
        applyReadings(readings, gen);
        if (current(gen)) {
            m_timeline = std::move(page);
            emit changed();
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive) co_return;
    if (error && isSignedOut(error)) {
        if (m_in.signedOut) m_in.signedOut();
        co_return;
    }
    try {
        auto request = rir360Timeline(m_api, id, QStringLiteral("note"), std::nullopt, std::nullopt);
        auto page = co_await std::move(request);
        if (!*alive) co_return;
        if (current(gen)) {
            m_notes = page.events;
            emit changed();
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Failures other than a lost session are dropped here. An error left from the first page
    // cannot be a lost session, as that case has returned above, so signedOut is called at most
    // once.
    if (*alive && error && isSignedOut(error) && m_in.signedOut) m_in.signedOut();
}

QCoro::Task<void> PlazaCustomerProfileModel::loadEarlier() {
    // Both the time and the id of the next page's start are needed; if either is missing, there is
    // nothing earlier to ask for.
    if (!m_client.item_id || !m_timeline || !m_timeline->next_before || !m_timeline->next_before_id) co_return;
    const auto alive = m_alive;
    const quint64 gen = m_generation;
    const PlazaRIR360Timeline kept = *m_timeline;
    std::exception_ptr error;
    try {
        auto request = rir360Timeline(m_api, *m_client.item_id, QString(), kept.next_before, kept.next_before_id);
        auto page = co_await std::move(request);
        if (!*alive || !current(gen)) co_return;
        // The earlier page is joined to the timeline as it stood when the request was made, the
        // one its start was taken from.
        m_timeline = kept.appending(page);
        emit changed();
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive || !current(gen)) co_return;
    if (isSignedOut(error)) {
        if (m_in.signedOut) m_in.signedOut();
        co_return;
    }
    m_error = describe(error);
    emit changed();
}

// Writes ------------------------------------------------------------------------------------

QCoro::Task<void> PlazaCustomerProfileModel::writeFailed(std::exception_ptr error, quint64 generation,
                                                         QMap<QString, QString> keepDrafts) {
    const auto alive = m_alive;
    // A lost session concerns the whole sheet, so it is reported even when the failed write
    // belonged to a client no longer shown.
    if (isSignedOut(error)) {
        setBusy(false);
        if (m_in.signedOut) m_in.signedOut();
        co_return;
    }
    if (!current(generation)) {
        // The sheet moved on to another client: its own state is not this write's to touch.
        setBusy(false);
        co_return;
    }
    // The reload comes before the message, because a load that reads the record clears m_error and
    // would wipe it.
    auto reload = load();
    co_await std::move(reload);
    if (!*alive) co_return;
    if (current(generation)) {
        // What the user typed for the failed save survives the reload, so it can be sent again.
        for (auto it = keepDrafts.cbegin(); it != keepDrafts.cend(); ++it) m_fieldDrafts.insert(it.key(), it.value());
        if (!keepDrafts.isEmpty()) emit fieldsChanged();
        m_error = describe(error);
    }
    m_busy = false;
    emit changed();
}

QCoro::Task<bool> PlazaCustomerProfileModel::write(PlazaWrite stated, std::function<QCoro::Task<void>()> send, WriteRule rule) {
    // One write at a time. A true result means the write succeeded, the model is alive and m_busy
    // is still set: the caller must release it, as finishWrite() does. After a false result the
    // caller has nothing left to release.
    if (m_busy) co_return false;
    std::optional<PlazaWriteFlight> flight;
    // A write without a key, such as a download, takes no part in the holds.
    if (!stated.key.isEmpty()) {
        // The flight claims the key before anything is sent. If it is refused, the function
        // returns before setBusy(), so the busy state is not touched.
        flight.emplace(m_api.holds(), stated);
        if (!*flight) {
            // Held: the notice says what to check; on its way or done: say so.
            if (!m_api.holds().isHeld(stated.key)) {
                m_error = flight->refusal();
                emit changed();
            }
            co_return false;
        }
    }
    setBusy(true);
    const auto alive = m_alive;
    const quint64 gen = m_generation;
    // Taken before the send, so that recordSaved names the client that was written to even if the
    // sheet has moved on meanwhile.
    const QString key = m_client.key;
    std::exception_ptr error;
    try {
        auto request = send();
        co_await std::move(request);
    } catch (...) {
        // Kept for later, because C++ does not allow co_await inside a catch block and the
        // handling below awaits a reload.
        error = std::current_exception();
    }
    // Held on the API client before anything else, also when the sheet has closed meanwhile: a
    // sheet opened again for this client, and the client record, refuse the same write.
    const bool unclear = flight ? flight->land(error) == PlazaWriteFlight::Landing::unclear
                                : (error && isUnclear(error) && !isSignedOut(error));
    if (!*alive) co_return false;
    if (!error) {
        if (rule.changesRecord) emit recordSaved(key);
        co_return true;
    }
    if (unclear) {
        emit recordSaved(key);
        // The service may have stored it: the notice says so (it is not the error banner, so a
        // reload keeps it), what was typed stays, and the read tells whether it happened.
        if (current(gen)) m_notice.clear();
        emit changed();
        // What a read (this one or any other) tells of this write; another write's reading may
        // come after it and take the notice.
        auto found = std::make_shared<bool>(false);
        const QString heldKey = stated.key;
        // Notes whether this very write was found to have happened. The notice cannot tell that,
        // as a later reading may replace its text. The flag is shared, so the listener holds its
        // own reference to it.
        const QMetaObject::Connection listening =
            connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [found, heldKey](const PlazaWriteReading& r) {
                if (r.key == heldKey && r.happened) *found = true;
            });
        // The read must cover the place where the write would show: record fields and files need
        // the full load, while a note, call or meeting shows in the activity.
        auto reread = rule.unclearReloads ? load() : refreshActivity();
        co_await std::move(reread);
        // Done before the check of m_alive. Disconnecting is harmless when the model is gone and
        // has taken the connection with it.
        QObject::disconnect(listening);
        if (!*alive) co_return false;
        // What was typed stays for the user to compare with the record as read again, unless the
        // read found it saved.
        if (current(gen) && !rule.keepDrafts.isEmpty() && !*found) {
            for (auto it = rule.keepDrafts.cbegin(); it != rule.keepDrafts.cend(); ++it) m_fieldDrafts.insert(it.key(), it.value());
            emit fieldsChanged();
        }
        m_busy = false;
        emit changed();
        co_return false;
    }
    // A definite failure: reload the record, put the drafts back and show the error. writeFailed()
    // also releases m_busy.
    auto failed = writeFailed(error, gen, rule.keepDrafts);
    co_await std::move(failed);
    co_return false;
}

// The last step of a successful write: shows the returned record, if there is one, rereads the
// activity if asked, and releases m_busy. If the sheet has moved to another client, only m_busy is
// changed.
QCoro::Task<void> PlazaCustomerProfileModel::finishWrite(std::optional<PlazaRIR360Profile> profile, quint64 generation,
                                                         bool refresh) {
    const auto alive = m_alive;
    if (!current(generation)) {
        setBusy(false);
        co_return;
    }
    if (profile) {
        m_profile = std::move(profile);
        emit changed();
    }
    if (refresh) {
        auto reread = refreshActivity();
        co_await std::move(reread);
        if (!*alive) co_return;
    }
    // Checked again, because go() may have run while the activity was being read, and the error
    // would then be the new client's.
    if (current(generation)) m_error.clear();
    m_busy = false;
    emit changed();
}

QCoro::Task<void> PlazaCustomerProfileModel::saveRecord(PlazaWrite stated,
                                                        std::function<QCoro::Task<PlazaRIR360Profile>()> request,
                                                        QMap<QString, QString> fields) {
    const quint64 gen = m_generation;
    std::optional<PlazaRIR360Profile> saved;
    // Captures by reference are valid here because this coroutine waits for write() to end before
    // its frame goes. The closure itself moves into write()'s parameter and lives there as long as
    // the request runs.
    std::function<QCoro::Task<void>()> send = [&]() -> QCoro::Task<void> {
        auto task = request();
        saved = co_await std::move(task);
    };
    WriteRule rule{fields};
    // A change to the record shows in the profile, so an unclear result needs the full load, not
    // just the activity.
    rule.unclearReloads = true;
    auto written = write(std::move(stated), std::move(send), rule);
    const bool sent = co_await std::move(written);
    // After a true result the model is alive, so members can be used below without another check.
    if (!sent) co_return;
    if (current(gen) && !fields.isEmpty()) {
        // Only what was sent goes: a field typed again meanwhile keeps its text.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (m_fieldDrafts.value(it.key()) == it.value()) m_fieldDrafts.remove(it.key());
        emit fieldsChanged();
    }
    auto finish = finishWrite(std::move(saved), gen);
    co_await std::move(finish);
}

QCoro::Task<void> PlazaCustomerProfileModel::changeStatus(QString label) {
    if (!m_client.item_id) co_return;
    // Choosing the status the record already has sends nothing. Without a loaded record there is
    // nothing to compare, and the change is sent.
    if (m_profile && m_profile->client.status.value_or(QString()) == label) co_return;
    const QString id = *m_client.item_id;
    // The request captures the API's address and copies of the values, not the model, so it can
    // finish after the sheet has closed.
    PlazaAPI* api = &m_api;
    auto save = saveRecord(PlazaCRMWrites::stage(id, label), [api, id, label] { return rir360ChangeStage(*api, id, label); });
    co_await std::move(save);
}

QCoro::Task<void> PlazaCustomerProfileModel::update(QJsonObject fields) {
    if (!m_client.item_id || fields.isEmpty()) co_return;
    const QString id = *m_client.item_id;
    const PlazaWrite stated = PlazaCRMWrites::update(id, fields);
    // The record holds these values already: nothing to change.
    if (m_profile && PlazaWriteHolds::holdsFields(PlazaCRMWrites::seenClient(*m_profile).fields, stated.match)) co_return;
    PlazaAPI* api = &m_api;
    auto save = saveRecord(stated, [api, id, fields] { return rir360Update(*api, id, fields); });
    co_await std::move(save);
}

QCoro::Task<void> PlazaCustomerProfileModel::saveDetails(std::optional<QString> name, QMap<QString, QString> fields) {
    if (!m_client.item_id || !m_profile || !m_profile->details) co_return;
    std::optional<QString> trimmed;
    if (name) {
        const QString t = name->trimmed();
        // A blank or unchanged name counts as no rename: with the name "Acme", typing " Acme "
        // sends no name.
        if (!t.isEmpty() && t != m_profile->client.name) trimmed = t;
    }
    // A field that already holds the value typed is not sent again.
    for (const auto& f : m_profile->details->fields)
        if (fields.contains(f.id) && fields.value(f.id).trimmed() == f.value.trimmed()) fields.remove(f.id);
    // With no new name and no changed field, nothing is sent.
    if (!trimmed && fields.isEmpty()) co_return;
    // The id and the version are read together from the shown client's record.
    const QString id = *m_client.item_id;
    const qint64 version = m_profile->details->version;
    PlazaAPI* api = &m_api;
    auto save = saveRecord(PlazaCRMWrites::details(id, trimmed, fields),
                           [api, id, version, trimmed, fields] { return rir360SaveDetails(*api, id, version, trimmed, fields); },
                           fields);
    co_await std::move(save);
}

// Saves one field from its draft. A field without a draft, or with a draft equal to the stored
// value, starts no write.
void PlazaCustomerProfileModel::commit(const PlazaRIR360Profile::Field& field) {
    const auto draft = m_fieldDrafts.constFind(field.id);
    if (draft == m_fieldDrafts.cend() || *draft == field.value) return;
    QMap<QString, QString> fields{{field.id, *draft}};
    start(saveDetails(std::nullopt, std::move(fields)));
}

QCoro::Task<void> PlazaCustomerProfileModel::saveActivity() {
    if (!m_client.item_id || !m_activity) co_return;
    const Activity kind = *m_activity;
    const QString body = m_activityBody.trimmed();
    const QString title = trimBlanks(m_activityTitle);
    // A note needs text, while a call or meeting needs a title and may have an empty body.
    if (kind == Activity::note ? body.isEmpty() : title.isEmpty()) co_return;
    const quint64 gen = m_generation;
    const QString id = *m_client.item_id;
    PlazaAPI* api = &m_api;
    // Read only for a call or meeting; the note path does not use it.
    const QString k = kind == Activity::call ? QStringLiteral("call") : QStringLiteral("meeting");
    // A new entry among the activity as the sheet shows it.
    const PlazaCRMWrites::Before before = m_timeline ? PlazaCRMWrites::Before(plazaIdsOf(m_timeline->events)) : std::nullopt;
    // The ids already in the timeline go with the write, so that an older entry with the same text
    // can be told from the new one. If no timeline is loaded, there are no ids to give.
    const PlazaWrite stated = kind == Activity::note ? PlazaCRMWrites::note(id, body, before)
                                                     : PlazaCRMWrites::event(id, k, title, body, before);
    std::function<QCoro::Task<void>()> send = [api, id, kind, k, title, body]() -> QCoro::Task<void> {
        if (kind == Activity::note) {
            auto request = rir360AddNote(*api, id, body);
            co_await std::move(request);
        } else {
            auto request = addClientEvent(*api, id, k, title, body, QString());
            co_await std::move(request);
        }
    };
    WriteRule rule;
    auto written = write(stated, std::move(send), rule);
    const bool sent = co_await std::move(written);
    if (!sent) co_return;
    // Both parts are trimmed as they were for sending, so blanks typed at the ends meanwhile do
    // not keep the form open.
    if (current(gen) && m_activityBody.trimmed() == body && trimBlanks(m_activityTitle) == title) {
        // Only what was sent leaves the form: text typed while it went out stays open.
        if (m_tab == Tab::updates) m_activity = Activity::note;
        else m_activity.reset();
        m_activityBody.clear();
        emit fieldsChanged();
        emit changed();
    }
    // The service's answer brings no record here, so the activity is read again to show the new
    // entry.
    auto finish = finishWrite(std::nullopt, gen);
    co_await std::move(finish);
}

// Works like writeFailed() for a message that is already worded: the reload runs first, since it
// would clear the message, and m_busy is released at the end.
QCoro::Task<void> PlazaCustomerProfileModel::failWrite(QString message) {
    const auto alive = m_alive;
    const quint64 gen = m_generation;
    auto reload = load();
    co_await std::move(reload);
    if (!*alive) co_return;
    if (current(gen)) m_error = message;
    m_busy = false;
    emit changed();
}

QCoro::Task<void> PlazaCustomerProfileModel::addFile(QString name, QByteArray data) {
    if (!m_client.item_id) co_return;
    const auto alive = m_alive;
    const quint64 gen = m_generation;
    const QString id = *m_client.item_id;
    PlazaAPI* api = &m_api;
    // The upload may have gone through; a second one would store the file twice.
    const PlazaCRMWrites::Before before =
        m_profile ? PlazaCRMWrites::Before(plazaIdsOf(m_profile->files.value_or(QList<PlazaRIR360Profile::File>())))
                  : std::nullopt;
    const PlazaWrite stated = PlazaCRMWrites::upload(id, name, data.size(), before);
    // The same file on the record already: say so in plain words, and send nothing.
    if (!m_busy && m_api.holds().isDone(stated.key)) {
        // Reached only when no other write is running, so this message does not appear in the
        // middle of one.
        m_error = PlazaCRMWrites::alreadyAttached(name);
        emit changed();
        co_return;
    }
    // The closure keeps its own copies of the name and the bytes for as long as the upload runs.
    // QByteArray shares its data, so the copy does not duplicate the file in memory.
    std::function<QCoro::Task<void>()> send = [api, id, name, data, stated]() -> QCoro::Task<void> {
        auto request = uploadRecordFile(*api, id, name, data);
        const PlazaCreatedID made = co_await std::move(request);
        // The file made is what keeps the upload final (whatever became of the sheet).
        PlazaCRMWrites::uploaded(api->holds(), stated, made.id);
    };
    WriteRule rule;
    // Files are listed in the record and not in the activity, so an unclear upload can be found
    // only by the full load.
    rule.unclearReloads = true;
    auto written = write(stated, std::move(send), rule);
    const bool sent = co_await std::move(written);
    if (!sent) co_return;
    // Uploaded: read the record again for the new list.
    std::optional<PlazaRIR360Profile> fresh;
    std::exception_ptr error;
    try {
        auto request = rir360Profile(m_api, id);
        fresh = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    // Needed again: write() vouched for the model only up to its return, and another await has
    // passed since.
    if (!*alive) co_return;
    if (error) {
        if (isSignedOut(error)) {
            setBusy(false);
            if (m_in.signedOut) m_in.signedOut();
            co_return;
        }
        // The file is stored; only the list is out of date. No failure that invites a repeat.
        if (current(gen)) {
            m_notice = QStringLiteral("Uploaded; the list could not refresh.");
            m_error.clear();
        }
        m_busy = false;
        emit changed();
        co_return;
    }
    // Drops an earlier notice, such as the one about a list that could not refresh, now that the
    // list is up to date.
    if (current(gen)) m_notice.clear();
    auto finish = finishWrite(std::move(fresh), gen);
    co_await std::move(finish);
}

// No value means the download did not run or failed. An empty array is a valid answer for an empty
// file.
QCoro::Task<std::optional<QByteArray>> PlazaCustomerProfileModel::downloadFile(QString fileID) {
    const quint64 gen = m_generation;
    QByteArray bytes;
    PlazaAPI* api = &m_api;
    std::function<QCoro::Task<void>()> send = [&bytes, api, fileID]() -> QCoro::Task<void> {
        auto request = downloadRecordFile(*api, fileID);
        bytes = co_await std::move(request);
    };
    WriteRule rule;
    // A download changes nothing, so a success must not announce recordSaved.
    rule.changesRecord = false;
    // The empty PlazaWrite has no key, so no hold is made and the same file can be fetched again.
    // The rule of one write at a time still applies.
    auto written = write(PlazaWrite{}, std::move(send), rule);
    const bool sent = co_await std::move(written);
    if (!sent) co_return std::nullopt;
    // Releases m_busy without rereading the activity, which a download does not alter.
    auto finish = finishWrite(std::nullopt, gen, false);
    co_await std::move(finish);
    co_return bytes;
}
