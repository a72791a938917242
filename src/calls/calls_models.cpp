/*
 * Keeps the state behind the calls page and does its network work: the chosen filter, the call
 * list and calling line, the book of teammates and clients with its video calls, and the playing
 * of recordings. Lists come through PlazaLoad, whose callbacks fill the fields and whose state
 * changes are passed on as `changed`. Saves, video calls and downloads are coroutines that hold a
 * QPointer to their model and test it after waiting, as the model may be gone by then. Writes take
 * a flight from the API's shared holds and land it with their outcome, which lets screens avoid
 * sending the same thing twice.
 */
#include "calls/calls_models.h"

#include "records/media_check.h"
#include "api/calendar.h"
#include "api/calls.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/rir360.h"
#include "api/rooms.h"
#include "api/team.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "chat/chat_writes.h"
#include "screenkit/settle.h"
#include "crm/crm_edit.h"
#include "platform/plugin_library.h"

#include <QTimeZone>
#include <QUuid>
#include <vector>

namespace {

bool isSignedOut(const std::exception_ptr& error) { return PlazaAPIError::isSignedOut(error); }

// Without the braces Qt adds by default, which gives 36 characters, hyphens included.
QString newUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The user's calling line saved as `cell`: the save sets the line whole, so a repeat sets the
// same and an unclear answer holds nothing (the next settings read shows what the line is).
PlazaWrite cellWrite(const QString& user) { return PlazaWrite::harmless(QStringLiteral("calls.cell/") + user); }

struct CallsAndSettings {
    QList<PlazaCustomerCall> calls;
    PlazaCallSettings settings;
};

// Both requests go out at once; the calls are awaited first.
QCoro::Task<CallsAndSettings> callsAndSettings(PlazaAPI& api, PlazaCancellation* cancel) {
    // A QCoro task starts running when its function is called, so both tasks must be created
    // before the first co_await. Awaiting each call where it is made would send the second request
    // only after the first reply. A failure of either leaves by exception, so the caller gets no
    // half-filled result.
    QCoro::Task<QList<PlazaCustomerCall>> calls = callLog(api, cancel);
    QCoro::Task<PlazaCallSettings> settings = callSettings(api, cancel);
    CallsAndSettings out;
    out.calls = co_await std::move(calls);
    out.settings = co_await std::move(settings);
    co_return out;
}

struct TeamReply {
    QList<PlazaTeammate> teammates;
    PlazaCallSettings settings;
};

QCoro::Task<QList<PlazaTeammate>> teamList(PlazaAPI& api, PlazaCancellation* cancel) {
    const QString path = QStringLiteral("/api/team");
    co_return co_await api.request<QList<PlazaTeammate>>(path, QByteArray("GET"), std::nullopt, false, cancel);
}

// Starts both requests before awaiting, as callsAndSettings does. The settings are needed beside
// the teammates because PlazaCallBook::team joins the two through the employees and the user's own
// id.
QCoro::Task<TeamReply> teamBook(PlazaAPI& api, PlazaCancellation* cancel) {
    QCoro::Task<QList<PlazaTeammate>> teammates = teamList(api, cancel);
    QCoro::Task<PlazaCallSettings> settings = callSettings(api, cancel);
    TeamReply out;
    out.teammates = co_await std::move(teammates);
    out.settings = co_await std::move(settings);
    co_return out;
}

QCoro::Task<QList<PlazaRIR360Row>> workRows(PlazaAPI& api) {
    // Named locals live in the coroutine's frame until both requests have finished, whichever way
    // the callee takes its argument.
    const QString won = QStringLiteral("won");
    const QString all = QStringLiteral("all");
    QCoro::Task<PlazaRIR360ClientList> wonRows = rir360Clients(api, won, PlazaRIR360Filter{});
    QCoro::Task<PlazaRIR360ClientList> allRows = rir360Clients(api, all, PlazaRIR360Filter{});
    const PlazaRIR360ClientList first = co_await std::move(wonRows);
    const PlazaRIR360ClientList second = co_await std::move(allRows);
    co_return PlazaCallBook::merged({first.clients, second.clients});
}

// One client's primary phone; any failure, a lost session included, counts as none.
QCoro::Task<QString> primaryPhoneOf(PlazaAPI& api, QString id) {
    try {
        const PlazaRIR360Profile profile = co_await rir360Profile(api, id);
        co_return PlazaCallBook::primaryPhone(profile.contacts);
    } catch (...) {
        co_return QString();
    }
}

// The phones found for the first 60 ids, all asked for at once.
QCoro::Task<QHash<QString, QString>> contactPhones(PlazaAPI& api, QStringList ids) {
    // With 75 ids, 60 lookups are made and the last 15 clients stay without a phone. The list is
    // cut before the loop so that position i means the same client in ids and in lookups.
    if (ids.size() > 60) ids.resize(60);
    std::vector<QCoro::Task<QString>> lookups;
    lookups.reserve(ids.size());
    for (const QString& id : ids) lookups.push_back(primaryPhoneOf(api, id));
    QHash<QString, QString> found;
    for (size_t i = 0; i < lookups.size(); ++i) {
        const QString phone = co_await std::move(lookups[i]);
        // Clients without a phone are left out, so an empty hash tells lookUpPhones that there is
        // nothing to redraw.
        if (!phone.isEmpty()) found.insert(ids[qsizetype(i)], phone);
    }
    co_return found;
}

// One factory for the whole process, made on first use. It stays empty until setFactory is called,
// and start takes the default factory while it is empty.
NativeAudioOutputFactory& installedFactory() {
    static NativeAudioOutputFactory factory;
    return factory;
}

}  // namespace

// ---- page --------------------------------------------------------------------------------

const QStringList& PlazaCallsPageModel::tabs() {
    static const QStringList t{QStringLiteral("Calls"), QStringLiteral("Texts"), QStringLiteral("Voicemail")};
    return t;
}

// A section that is not one of the tabs opens Calls. The mode is the one last stored, not an
// argument.
PlazaCallsPageModel::PlazaCallsPageModel(const QString& section, QObject* parent)
    : QObject(parent), m_tab(tabs().contains(section) ? section : QStringLiteral("Calls")), m_mode(PlazaCallModes::stored()) {}

QString PlazaCallsPageModel::filterTitle() const {
    if (m_tab != QLatin1String("Calls")) return m_tab;
    return m_callsView == QLatin1String("missed") ? QStringLiteral("Missed") : QStringLiteral("All calls");
}

// The first text of each item is the tag that choose takes and selectedFilter returns. "Missed" is
// a tag but not a tab: it stands for the Calls tab with its missed view. Texts is offered only in
// a mode whose filters contain it.
QList<PlazaCallsPageModel::FilterItem> PlazaCallsPageModel::filterItems() const {
    QList<FilterItem> items{{QStringLiteral("Calls"), QStringLiteral("All calls"), QStringLiteral("phone")},
                            {QStringLiteral("Missed"), QStringLiteral("Missed"), QStringLiteral("phone.arrow.down.left")},
                            {QStringLiteral("Voicemail"), QStringLiteral("Voicemail"), QStringLiteral("recordingtape")}};
    if (PlazaCallModes::filters(m_mode).contains(QStringLiteral("Texts")))
        items.append({QStringLiteral("Texts"), QStringLiteral("Texts"), QStringLiteral("message")});
    return items;
}

// The reverse of choose: the Calls tab with the view "missed" gives "Missed", with any other view
// "Calls", and another tab gives its own name.
QString PlazaCallsPageModel::selectedFilter() const {
    if (m_tab != QLatin1String("Calls")) return m_tab;
    return m_callsView == QLatin1String("missed") ? QStringLiteral("Missed") : QStringLiteral("Calls");
}

// Every choice but Missed resets the view, so going from Missed to Voicemail and back to Calls
// shows all calls. An unknown tag changes nothing.
void PlazaCallsPageModel::choose(const QString& tag) {
    if (tag == QLatin1String("Missed")) {
        setTab(QStringLiteral("Calls"));
        setCallsView(QStringLiteral("missed"));
    } else if (tabs().contains(tag)) {
        setTab(tag);
        setCallsView(QStringLiteral("all"));
    }
}

void PlazaCallsPageModel::setCallsView(const QString& view) {
    if (m_callsView == view) return;
    m_callsView = view;
    emit callsViewChanged();
}

void PlazaCallsPageModel::setMode(PlazaCallMode mode) {
    // Stored before the early return, so the choice is written even when this page already shows
    // that mode.
    PlazaCallModes::store(mode);
    if (m_mode == mode) return;
    m_mode = mode;
    // With Texts open, a change to a mode that lacks it falls back to all calls. This comes before
    // modeChanged, so its listeners do not find a tab the new mode does not offer.
    if (!PlazaCallModes::filters(mode).contains(m_tab)) {
        setTab(QStringLiteral("Calls"));
        setCallsView(QStringLiteral("all"));
    }
    emit modeChanged();
}

void PlazaCallsPageModel::setTab(const QString& tab) {
    if (m_tab == tab) return;
    m_tab = tab;
    emit tabChanged(tab);
}

// ---- phone pane --------------------------------------------------------------------------

PlazaPhonePaneModel::PlazaPhonePaneModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_signedOut(signedOut), m_load(std::move(signedOut)) {
    connect(&m_load, &PlazaLoad::stateChanged, this, &PlazaPhonePaneModel::loadStateChanged);
}

void PlazaPhonePaneModel::setMode(PlazaCallMode mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    emit changed();
}

void PlazaPhonePaneModel::setVoicemailOnly(bool on) {
    if (m_voicemailOnly == on) return;
    m_voicemailOnly = on;
    emit changed();
}

void PlazaPhonePaneModel::setView(const QString& view) {
    if (m_view == view) return;
    m_view = view;
    emit changed();
}

void PlazaPhonePaneModel::setQuery(const QString& query) {
    if (m_query == query) return;
    m_query = query;
    emit changed();
}

// The early return on equal text keeps a field and the model from answering each other without
// end; the setters above follow the same pattern.
void PlazaPhonePaneModel::setCell(const QString& cell) {
    if (m_cell == cell) return;
    m_cell = cell;
    emit changed();
}

// The id is not checked here. If the filters hide that call, current falls back to another one.
void PlazaPhonePaneModel::select(const QString& callID) {
    m_selected = callID;
    emit changed();
}

// Before the settings arrive the set of team numbers is built from an empty list, so the split
// between team and work calls can change once they are in.
QList<PlazaCustomerCall> PlazaPhonePaneModel::modeCalls() const {
    const QSet<QString> numbers = PlazaCallBook::teamNumbers(m_settings ? m_settings->employees : QList<PlazaCallEmployee>());
    return PlazaCallBook::calls(m_calls, m_mode, numbers);
}

// Narrows in two steps, first by mode, then by view and query. While only voicemail is shown the
// chosen view is ignored but kept, so it applies again afterwards.
QList<PlazaCustomerCall> PlazaPhonePaneModel::shown() const {
    return PlazaCustomerCall::filter(modeCalls(), m_voicemailOnly ? QStringLiteral("voicemail") : m_view, m_query);
}

// The selection survives being filtered out. With A, B and C shown and C selected, a query that
// leaves A and B makes A current; clearing the query brings C back. An empty list has no current
// call.
std::optional<PlazaCustomerCall> PlazaPhonePaneModel::current() const {
    const QList<PlazaCustomerCall> list = shown();
    if (list.isEmpty()) return std::nullopt;
    if (m_selected)
        for (const PlazaCustomerCall& c : list)
            if (c.id == *m_selected) return c;
    return list.first();
}

// Counted over the mode's calls and not over the shown ones, so the missed view does not change
// who appears; at most four are asked for.
QList<PlazaPhoneContact> PlazaPhonePaneModel::favourites() const { return PlazaPhoneContact::frequent(modeCalls(), 4); }

bool PlazaPhonePaneModel::showsFavourites() const {
    return !m_voicemailOnly && m_query.isEmpty() && !favourites().isEmpty();
}

std::optional<PlazaCallEmployee> PlazaPhonePaneModel::mine() const {
    return m_settings ? m_settings->mine() : std::nullopt;
}

// Searches all loaded calls, past the mode, view and query, so the contact card shows calls the
// list hides. The call itself is among them. Numbers are compared as exact text.
QList<PlazaCustomerCall> PlazaPhonePaneModel::history(const PlazaCustomerCall& call) const {
    QList<PlazaCustomerCall> out;
    for (const PlazaCustomerCall& c : m_calls)
        if (c.customer_number == call.customer_number) out.append(c);
    return out;
}

QString PlazaPhonePaneModel::sectionTitle() const {
    if (m_voicemailOnly) return QStringLiteral("Voicemail");
    if (m_view == QLatin1String("missed")) return QStringLiteral("Missed");
    return QStringLiteral("Recents");
}

// Voicemail outranks the missed view, and both outrank the mode, in line with sectionTitle.
PlazaCallsEmptyText PlazaPhonePaneModel::emptyText() const {
    PlazaCallsEmptyText t;
    if (m_voicemailOnly) {
        t = {QStringLiteral("No voicemails"), QStringLiteral("Voicemails left on the team line show here with a player."),
             QStringLiteral("recordingtape")};
    } else if (m_view == QLatin1String("missed")) {
        t = {QStringLiteral("No missed calls"), QStringLiteral("You're all caught up."), QStringLiteral("checkmark.circle")};
    } else if (m_mode == PlazaCallMode::work) {
        t = {QStringLiteral("No calls yet"),
             QStringLiteral("Calls with clients and prospects show here with recordings, newest first."),
             QStringLiteral("clock.arrow.circlepath")};
    } else {
        t = {QStringLiteral("No team calls yet"),
             QStringLiteral("Calls to and from teammates' numbers show here. Use the camera button for a Google Meet."),
             QStringLiteral("clock.arrow.circlepath")};
    }
    // A query replaces only the message; the title and the symbol stay those of the list being
    // searched.
    if (!m_query.isEmpty()) t.message = QStringLiteral("Nothing matches \u201C") + m_query + QStringLiteral("\u201D.");
    return t;
}

// Fills the fields but emits nothing itself: loadStateChanged tells the views. One cancellation
// serves both requests.
void PlazaPhonePaneModel::load() {
    PlazaCancellation* cancel = m_load.cancellation();
    m_load.run(callsAndSettings(m_api, cancel), [this](CallsAndSettings reply) {
        m_calls = std::move(reply.calls);
        m_settings = std::move(reply.settings);
        const std::optional<PlazaCallEmployee> me = m_settings->mine();
        // A cell the user has changed since it was filled is theirs: the load leaves it.
        const bool edited = PlazaCRMEdit::trimSpaces(m_cell) != PlazaCRMEdit::trimSpaces(m_cellFilled);
        // Updated only after the comparison above, which needs the earlier value. It moves on even
        // when the user's text is kept, so the next load compares with the newest saved line. If A
        // was filled in and the field now holds B, B stays; if it still holds A, it takes the new
        // value.
        m_cellFilled = me ? me->cell.value_or(QString()) : QString();
        if (!edited) m_cell = m_cellFilled;
        m_error.clear();
    });
}

void PlazaPhonePaneModel::loadStateChanged() {
    if (m_load.isLoading()) return;
    // Set after a failed load as well: it says that an attempt has ended, not that there is data.
    m_loaded = true;
    if (m_load.state() == PlazaLoad::State::failed) m_error = m_load.errorText();
    // A successful save stays busy until its reload ends, whether the reload succeeds or fails;
    // this is where that wait is released.
    if (m_busyUntilLoaded) {
        m_busyUntilLoaded = false;
        m_busy = false;
    }
    emit changed();
}

void PlazaPhonePaneModel::saveCell() {
    if (m_busy) return;
    const std::optional<PlazaCallEmployee> me = mine();
    if (!me) return;
    // Set before the coroutine starts, so a second press while the request is out returns at the
    // top. The line and the trimmed text go in as copies, and typing during the save does not
    // alter what is sent.
    m_busy = true;
    emit changed();
    runSave(this, *me, PlazaCRMEdit::trimSpaces(m_cell));
}

QCoro::Task<void> PlazaPhonePaneModel::runSave(QPointer<PlazaPhonePaneModel> self, PlazaCallEmployee mine, QString cell) {
    PlazaAPI& api = self->m_api;
    // It sets the line whole, so saving it again does no harm: one save at a time, and an
    // unclear answer holds nothing (it shows as a failure; the user may save again).
    PlazaWriteFlight flight(api.holds(), cellWrite(mine.id));
    // m_busy stops repeats from this model only. The flight's key names the user, so it can also
    // refuse while another model is saving the same line.
    if (!flight) {
        self->m_busy = false;
        self->m_error = flight.refusal();
        emit self->changed();
        co_return;
    }
    std::optional<PlazaCallSettings> saved;
    // The exception is carried out of the handler because C++ allows no co_await inside one, and
    // because success and failure share the steps below.
    std::exception_ptr error;
    try {
        saved = co_await saveCallCell(api, mine.id, cell);
    } catch (...) {
        error = std::current_exception();
    }
    // Landed before the test of self: the holds belong to the API and need the outcome even when
    // the pane has been closed.
    flight.land(error);
    if (!self) co_return;
    if (saved) {
        self->m_settings = std::move(saved);
        // The field held what was sent: it takes the saved line from the reload. A correction
        // typed meanwhile differs from it and stays.
        self->m_cellFilled = cell;
        // Set before load is called, so that loadStateChanged finds it when the reload ends.
        // m_busy is left true until then.
        self->m_busyUntilLoaded = true;
        emit self->changed();
        self->load();
        co_return;
    }
    self->m_busy = false;
    if (isSignedOut(error)) {
        if (self->m_signedOut) self->m_signedOut();
    } else if (!isCancellation(error)) {
        self->m_error = errorDescription(error);
    }
    emit self->changed();
}

// ---- call book ---------------------------------------------------------------------------

PlazaCallBookModel::PlazaCallBookModel(PlazaAPI& api, std::function<void()> signedOut, OpenRecord openRecord,
                                       NativeCallsLinks links, QObject* parent)
    : QObject(parent),
      m_api(api),
      m_signedOut(signedOut),
      m_openRecord(std::move(openRecord)),
      m_links(links),
      m_teamLoad(signedOut),
      m_workLoad(signedOut),
      m_mode(PlazaCallModes::stored()) {
    connect(&m_teamLoad, &PlazaLoad::stateChanged, this, [this] { loadStateChanged(PlazaCallMode::team); });
    connect(&m_workLoad, &PlazaLoad::stateChanged, this, [this] { loadStateChanged(PlazaCallMode::work); });
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(8000);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { setNotice({}); });
    // Any screen's read may tell about a team call's room or link.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, &PlazaCallBookModel::applyReading);
}

void PlazaCallBookModel::setMode(PlazaCallMode mode) {
    if (m_mode == mode) return;
    // The load of the mode left behind ends; returning to it starts again.
    loadOf(m_mode).cancel();
    // The phone lookups go with the work list. Stopping them keeps a late answer from rebuilding a
    // list the user has left.
    m_lookups.cancel();
    m_mode = mode;
    // Cleared directly and not through setQuery, so that the switch is announced once, with the
    // new mode and the empty query together.
    m_query.clear();
    emit changed();
    load(false);
}

void PlazaCallBookModel::setQuery(const QString& query) {
    if (m_query == query) return;
    m_query = query;
    emit changed();
}

QString PlazaCallBookModel::emptyText() const {
    if (!m_query.isEmpty()) return QStringLiteral("No matches");
    return m_mode == PlazaCallMode::work ? QStringLiteral("No clients or prospects yet") : QStringLiteral("No teammates yet");
}

QString PlazaCallBookModel::loadingTitle() const {
    return m_mode == PlazaCallMode::work ? QStringLiteral("Loading clients\u2026") : QStringLiteral("Loading team\u2026");
}

QString PlazaCallBookModel::searchPlaceholder() const {
    return m_mode == PlazaCallMode::work ? QStringLiteral("Search clients and prospects") : QStringLiteral("Search team");
}

// Without force, a mode that has loaded once or is loading now starts no request; force passes
// both tests.
void PlazaCallBookModel::load(bool force) {
    const PlazaCallMode mode = m_mode;
    // Each arrival and each "Try again" also reads what tells the team calls' held rooms and
    // links, once the book is in (its success empties the banner; what the read found stays).
    if (mode == PlazaCallMode::team && (force || !m_loadedModes.contains(mode))) m_readHeldAfterLoad = true;
    if (!force && m_loadedModes.contains(mode)) return;
    PlazaLoad& load = loadOf(mode);
    // An arrival during a running load starts no second one, but the flag set above still makes
    // the end of the running load read the held writes.
    if (!force && load.isLoading()) return;
    if (mode == PlazaCallMode::team) {
        PlazaCancellation* cancel = load.cancellation();
        load.run(teamBook(m_api, cancel), [this](TeamReply reply) {
            m_team = PlazaCallBook::team(reply.teammates, reply.settings.employees, reply.settings.self_id);
            // Marked only when a reply has come in, so after a failure the next arrival tries
            // again without force.
            m_loadedModes.insert(PlazaCallMode::team);
            m_error.clear();
        });
    } else {
        load.run(workRows(m_api), [this](QList<PlazaRIR360Row> rows) { showWork(std::move(rows)); });
    }
}

// Shows the list at once with the phones the rows already have, then asks for the missing ones.
// m_work must be set before lookUpPhones, which reads from it which clients lack a phone.
void PlazaCallBookModel::showWork(QList<PlazaRIR360Row> rows) {
    m_work = PlazaCallBook::work(rows, {});
    m_loadedModes.insert(PlazaCallMode::work);
    m_error.clear();
    emit changed();
    lookUpPhones(std::move(rows));
}

void PlazaCallBookModel::lookUpPhones(QList<PlazaRIR360Row> rows) {
    const QStringList ids = PlazaCallBook::clientsWithoutPhone(m_work);
    if (ids.isEmpty()) return;
    // The rows travel with the request because the book is built afresh from them and the phones
    // found, not patched entry by entry. If nothing was found the list on screen stays as it is.
    m_lookups.run(contactPhones(m_api, ids), [this, rows](QHash<QString, QString> found) {
        if (found.isEmpty()) return;
        m_work = PlazaCallBook::work(rows, found);
        emit changed();
    });
}

void PlazaCallBookModel::loadStateChanged(PlazaCallMode mode) {
    PlazaLoad& load = loadOf(mode);
    if (load.state() == PlazaLoad::State::failed) m_error = load.errorText();
    emit changed();
    // Runs once the team load has ended, in success or failure. The flag is cleared first, so
    // further state changes do not start the read again.
    if (mode == PlazaCallMode::team && !load.isLoading() && m_readHeldAfterLoad) {
        m_readHeldAfterLoad = false;
        readHeld();
    }
}

void PlazaCallBookModel::call(const PlazaCallBookEntry& entry) const { m_links.call(entry.phone); }

// Writes nothing itself: it hands the entry's id and name to the callback that opens the record,
// and does nothing if none was given.
void PlazaCallBookModel::addNumber(const PlazaCallBookEntry& entry) const {
    if (m_openRecord) m_openRecord(entry.id, entry.name);
}

// The timer is handled before the comparison, so repeating the same notice starts its 8 seconds
// again. An empty notice stops the timer and takes the text away.
void PlazaCallBookModel::setNotice(const QString& notice) {
    if (notice.isEmpty()) m_noticeTimer.stop();
    else m_noticeTimer.start();
    if (m_notice == notice) return;
    m_notice = notice;
    emit changed();
}

// One video call is started at a time across the whole book, not one per person. m_joining is set
// before the coroutine begins, and runVideo clears it on each way out while the model exists.
void PlazaCallBookModel::video(const PlazaCallBookEntry& entry) {
    if (m_joining) return;
    m_joining = entry.id;
    m_error.clear();
    // Cleared directly instead of through setNotice, so that the lost error, the lost notice and
    // the new joining state reach the views in one signal.
    m_notice.clear();
    m_noticeTimer.stop();
    emit changed();
    runVideo(this, entry);
}

namespace {

// The team call's writes for one teammate: the meeting (no hold: see runVideo) and the link's
// message in the direct room. The direct room is the chat's own write (ChatWrites::direct), so
// the chat page and the call book ask the same hold for the same person.
QString meetKey(const QString& person) { return QStringLiteral("calls.meet/") + person; }
QString linkKey(const QString& person) { return QStringLiteral("calls.meet.link/") + person; }
// heldUnder and applyReading recognise writes by these beginnings, so this one must stay equal to
// what linkKey puts in front, and the next one to the keys ChatWrites makes for direct rooms.
const QString kLinkPrefix = QStringLiteral("calls.meet.link/");
const QString kDirectPrefix = QStringLiteral("chat.direct/");

// "Ann Example" gives "Ann". An empty name, or one made of spaces, is returned unchanged.
QString firstNameOf(const QString& name) {
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? name : words.first();
}

// Held writes the call book sent carry these in their detail.
const QString kLink = QStringLiteral("link");
// applyReading reads these back, possibly long after the press that wrote them. A link in the
// detail also marks a direct-room write as one the call book sent.
const QString kMeeting = QStringLiteral("meeting");
const QString kFirst = QStringLiteral("first");
const QString kPerson = QStringLiteral("person");
const QString kRoom = QStringLiteral("room");

// The link's message in `room`, posted by `me` with `nonce`; `before`: the room's messages when
// it was sent.
PlazaWrite linkWrite(const QString& person, const QString& first, const QString& room, const QString& me,
                     const QString& text, const QString& linkText, const QString& meeting, const QStringList& before,
                     const QString& nonce) {
    PlazaWrite w;
    w.key = linkKey(person);
    w.shows = PlazaWrite::Shows::made;
    // What a later read must find to settle this write: a message in this room's list by the same
    // user, with exactly this body and no files. The body must therefore be the very text that is
    // sent.
    w.list = ChatWrites::messagesList(room);
    w.match = QJsonObject{{QStringLiteral("user_id"), me}, {QStringLiteral("body"), text}, {QStringLiteral("file_names"), QJsonArray()}};
    w.before = before;
    w.requestKey = nonce;
    // runVideo shows this text when the same person is called while the write is held. The two
    // below are for the read that settles it, one for each outcome. Both warnings carry the link,
    // so the user can pass it on by hand.
    w.notice = QStringLiteral("The link may have reached ") + first +
               QStringLiteral(": Plaza's answer was lost. It is not posted again until your DM with ") + first +
               QStringLiteral(" shows whether it arrived. Copy it from the browser: ") + linkText;
    w.happened = QStringLiteral("Google Meet open. The link reached ") + first +
                 QStringLiteral(" before Plaza's answer was lost: it is in your DM with ") + first + QStringLiteral(".");
    w.missed = QStringLiteral("The link didn't reach ") + first +
               QStringLiteral(". Start the video call again to post it, or copy it from the browser: ") + linkText;
    // Holds what a read needs when runVideo's variables are gone: the room to look in, and the
    // meeting's key so that the same meeting can be asked for again.
    w.detail = QJsonObject{{kPerson, person}, {kFirst, first}, {kRoom, room}, {kLink, linkText}, {kMeeting, meeting}};
    return w;
}

}  // namespace

QString PlazaCallBookModel::roomFoundText(const QString& firstName, const QString& link) {
    return QStringLiteral("The DM with ") + firstName +
           QStringLiteral(" was started before Plaza's answer was lost, but the link was not posted. Start the video call "
                          "again to post it, or copy it from the browser: ") +
           link;
}

// Takes what a read learned about a write whose answer was lost. Two kinds matter here, told apart
// by key: the request for a direct room and the link's message in it. Readings of other writes are
// ignored.
void PlazaCallBookModel::applyReading(const PlazaWriteReading& reading) {
    const PlazaWrite& w = reading.write;
    if (w.key.startsWith(kDirectPrefix)) {
        const QString person = ChatWrites::personOf(w);
        // The room a lost answer made is where the next link goes, whichever page asked for it.
        if (reading.happened && !reading.id.isEmpty()) m_directRooms.insert(person, reading.id);
        if (!w.detail.contains(kLink)) return;  // another page's direct message: not this book's to tell
        // The next press asks for the same meeting, so it posts the same link.
        if (!m_meetKeys.contains(person)) m_meetKeys.insert(person, w.detail.value(kMeeting).toString());
        // Reported as an error in both cases: even if the room was made, the attempt stopped
        // before the link was posted.
        m_error = reading.happened ? roomFoundText(w.detail.value(kFirst).toString(), w.detail.value(kLink).toString())
                                   : reading.text;
        emit changed();
        return;
    }
    if (!w.key.startsWith(kLinkPrefix)) return;
    const QString person = w.detail.value(kPerson).toString();
    const QString meeting = w.detail.value(kMeeting).toString();
    if (reading.happened) {
        // The link arrived, so that meeting is finished and the next press makes a new one. The
        // comparison spares the key of a different meeting begun since.
        if (m_meetKeys.value(person) == meeting) m_meetKeys.remove(person);
        m_error.clear();
        setNotice(reading.text);
    } else {
        // The link did not arrive, so the meeting's key is kept or put back and the next press
        // posts the same link.
        if (!m_meetKeys.contains(person)) m_meetKeys.insert(person, meeting);
        m_error = reading.text;
    }
    emit changed();
}

// With nothing held no request goes out. m_checking is a counter, not a flag, because a finished
// load and a pressed video button can each start a read while another is running.
void PlazaCallBookModel::readHeld() {
    PlazaWriteHolds& holds = m_api.holds();
    if (holds.heldUnder(kDirectPrefix).isEmpty() && holds.heldUnder(kLinkPrefix).isEmpty()) return;
    ++m_checking;
    emit changed();
    runReadHeld(this);
}

QCoro::Task<void> PlazaCallBookModel::runReadHeld(QPointer<PlazaCallBookModel> self) {
    PlazaAPI& api = self->m_api;
    // Guarded by its own pointer because the loop goes on after each wait, and the holds may be
    // gone by then. The tests that follow each co_await depend on it.
    QPointer<PlazaWriteHolds> holds(&api.holds());
    std::exception_ptr error;
    try {
        // The room list tells the direct rooms held, each room's messages the links held there.
        if (!holds->heldUnder(kDirectPrefix).isEmpty()) {
            // Taken before the request leaves and handed in with the answer, so the holds can
            // place the reading by when it began and not by when it came back.
            const quint64 stamp = holds->readStarted();
            const QList<PlazaRoom> listed = co_await rooms(api);
            if (holds) holds->read(ChatWrites::roomsList(), stamp, ChatWrites::seenRooms(listed));
        }
        QStringList roomsRead;
        for (const QString& key : holds ? holds->heldUnder(kLinkPrefix) : QStringList()) {
            // The list of keys was made at the start of the loop, and a read in an earlier round
            // may have settled some of them. Such a key has no held write any more, gives an empty
            // room and is skipped.
            const auto held = holds ? holds->held(key) : std::nullopt;
            const QString room = held ? held->write.detail.value(kRoom).toString() : QString();
            if (room.isEmpty() || roomsRead.contains(room)) continue;
            // One read of a room serves all the links held there, so each room is fetched at most
            // once in a pass.
            roomsRead.append(room);
            const quint64 stamp = holds->readStarted();
            const PlazaMessagePage page = co_await messages(api, room);
            if (holds) holds->read(ChatWrites::messagesList(room), stamp, ChatWrites::seenMessages(page.messages));
        }
    } catch (...) {
        // The first failure ends the pass. What was read before it has been handed in already; the
        // other writes wait for a later read.
        error = std::current_exception();
    }
    if (!self) co_return;
    --self->m_checking;
    if (isSignedOut(error)) {
        if (self->m_signedOut) self->m_signedOut();
    } else if (error && !isCancellation(error)) {
        self->m_error = errorDescription(error);
    }
    emit self->changed();
}

// Goes in order: refuse if a room or link for this person is unsettled, create the event, open its
// link, find or make the direct room, note its messages, post the link. Each wait is followed by a
// test of self before the model is used. The entry is a copy, as the list may be rebuilt
// meanwhile.
QCoro::Task<void> PlazaCallBookModel::runVideo(QPointer<PlazaCallBookModel> self, PlazaCallBookEntry entry) {
    PlazaAPI& api = self->m_api;
    PlazaWriteHolds& holds = api.holds();
    const QString person = entry.id;
    const QString firstName = firstNameOf(entry.name);
    // Ends an attempt that did not post its link. An empty text leaves m_error as it is, which the
    // calendar failure below relies on because it sets the error itself. It uses self unchecked,
    // so callers test self first.
    const auto end = [&self](QString error) {
        if (!error.isEmpty()) self->m_error = std::move(error);
        self->m_joining.reset();
        emit self->changed();
    };

    // A room or a link with this teammate on its way or held (from this book or another screen):
    // no new meeting; a read tells whether the held one was made.
    for (const QString& key : {ChatWrites::directKey(person), linkKey(person)}) {
        if (holds.canSend(key)) continue;
        const bool held = holds.isHeld(key);
        // A held write has a notice about the lost answer; one still on its way has only a
        // refusal. The check stands before the first wait, so no event has been created at this
        // point.
        end(held ? holds.held(key)->notice : holds.refusal(key));
        if (held) self->readHeld();
        co_return;
    }

    const QDateTime start = self->m_now ? self->m_now() : QDateTime::currentDateTimeUtc();
    // The meeting is kept under its idempotency key until its link is posted, so a press after a
    // failed attempt asks the service for the same event (which it recognises by the key). It
    // holds nothing: a second event in the user's own calendar, with no one invited and no
    // updates sent, reaches no one (a press after a failure makes one where the key is not known).
    QString key = self->m_meetKeys.value(person);
    if (key.isEmpty()) {
        key = self->m_newMeetingKey ? self->m_newMeetingKey() : newUUID();
        // Stored before the request is sent, so that a failure or a lost answer still leaves the
        // key for the next press.
        self->m_meetKeys.insert(person, key);
    }
    PlazaWriteFlight meetFlight(holds, PlazaWrite::harmless(meetKey(person)));
    if (!meetFlight) {
        end(meetFlight.refusal());
        co_return;
    }
    const qint64 startMs = start.toMSecsSinceEpoch();
    const QJsonObject params{{QStringLiteral("title"), PlazaTeamMeet::eventTitle(entry.name)},
                             {QStringLiteral("startMs"), startMs},
                             {QStringLiteral("endMs"), startMs + 1800 * 1000},
                             {QStringLiteral("calendarId"), QStringLiteral("primary")},
                             {QStringLiteral("timeZone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())},
                             {QStringLiteral("location"), QString()},
                             {QStringLiteral("description"), QStringLiteral("Team call from Quill Plaza.")},
                             {QStringLiteral("attendees"), QJsonArray()},
                             {QStringLiteral("addMeet"), true},
                             {QStringLiteral("sendUpdates"), QStringLiteral("none")},
                             {QStringLiteral("idempotencyKey"), key}};
    const QString host = PlazaTeamMeet::host();
    std::optional<QUrl> link;
    std::exception_ptr error;
    try {
        const PlazaCalendarCreated created = co_await createCalendarEvent(api, params);
        link = PlazaTeamMeet::meetURL(created.event.conferenceUrl, host);
    } catch (...) {
        error = std::current_exception();
    }
    // Landed with the request's own result. A reply without a usable link is turned into an error
    // only afterwards, because the service did answer and the write is not unclear. That case then
    // passes both landing tests below and is shown to the user.
    const PlazaWriteFlight::Landing landing = meetFlight.land(error);
    if (!error && !link) error = std::make_exception_ptr(PlazaAPIError::server(QStringLiteral("Google Calendar didn't return a Meet link.")));
    if (!self) co_return;
    if (error) {
        if (landing == PlazaWriteFlight::Landing::signedOut) {
            if (self->m_signedOut) self->m_signedOut();
        } else if (landing != PlazaWriteFlight::Landing::cancelled) {
            self->m_error = QStringLiteral("Couldn't start a Google Meet: ") + errorDescription(error) +
                            QStringLiteral(" Connect Google Calendar in Calendar, then try again.");
        }
        end({});
        co_return;
    }
    // Opened before the room and the message are dealt with, so the user is in the meeting even if
    // posting fails. The messages from here on can say that the Meet is open.
    self->m_links.open(*link);
    const QString linkText = link->toString(QUrl::FullyEncoded);
    // This one string is both sent and stored as the body to match, so a later read can recognise
    // the message. The link is fully encoded for the same reason: the text must not vary in form.
    const QString text = QStringLiteral("\U0001F4F9 Join me on Google Meet: ") + linkText;
    const QString me = api.session() ? api.session()->id : QString();
    const auto notReached = [&](const std::exception_ptr& failure, PlazaWriteFlight::Landing how) {
        // The failure is tested beside the landing because the reads below have no flight and pass
        // refused, even when the session has ended.
        if (how == PlazaWriteFlight::Landing::signedOut || isSignedOut(failure)) {
            if (self->m_signedOut) self->m_signedOut();
            end({});
        } else if (how == PlazaWriteFlight::Landing::unclear) {
            // The room or the message may be there already: say so rather than that it is not.
            end(QStringLiteral("The Meet is open, but the link may not have reached ") + firstName + QStringLiteral(": ") +
                plazaFailureCause(errorDescription(failure)) + QStringLiteral(" Check your DM with ") + firstName +
                QStringLiteral(", or copy it from the browser: ") + linkText);
        } else if (how == PlazaWriteFlight::Landing::cancelled || isCancellation(failure)) {
            end({});
        } else {
            end(QStringLiteral("The Meet is open, but the link didn't reach ") + firstName + QStringLiteral(": ") +
                errorDescription(failure) + QStringLiteral(" Copy it from the browser: ") + linkText);
        }
    };

    // The direct room: one a read showed a lost answer had made, else asked for, with the room
    // list as it is now noted so that a read can tell a room this request made from an older one.
    QString room = self->m_directRooms.value(person);
    if (room.isEmpty()) {
        // Optional, so that a failed read is not taken for an empty room list.
        std::optional<QList<PlazaRoom>> listed;
        const quint64 stamp = holds.readStarted();
        try {
            listed = co_await rooms(api);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self) co_return;
        if (!listed) {
            // Only a read has failed and no message was sent, so refused is the fitting outcome:
            // the user is told that the link did not arrive, not that it may have.
            notReached(error, PlazaWriteFlight::Landing::refused);
            co_return;
        }
        if (holds.holdsOn(ChatWrites::roomsList())) holds.read(ChatWrites::roomsList(), stamp, ChatWrites::seenRooms(*listed));
        // Looked up again because the list just handed in can settle an earlier request for this
        // room, and applyReading then stores the room's id. Asking for a room is needed only if it
        // is still unknown.
        room = self->m_directRooms.value(person);
        if (room.isEmpty()) {
            PlazaWrite direct = ChatWrites::direct(person, entry.name, plazaIdsOf(*listed));
            // Added before the flight is made, which takes the write with its detail. If the
            // answer is lost, these let applyReading tell the user which link was not posted and
            // keep the same meeting.
            direct.detail.insert(kLink, linkText);
            direct.detail.insert(kMeeting, key);
            direct.detail.insert(kFirst, firstName);
            PlazaWriteFlight roomFlight(holds, direct);
            if (!roomFlight) {
                end(roomFlight.refusal());
                co_return;
            }
            auto [created, failure] = co_await plazaSettle(createDirectRoom(api, person));
            // plazaSettle hands back a result and a failure instead of throwing, so the flight can
            // be landed in one place for both. created is read only after the failure has been
            // ruled out.
            const PlazaWriteFlight::Landing madeRoom = roomFlight.land(failure);
            if (!self) co_return;
            if (failure) {
                notReached(failure, madeRoom);
                co_return;
            }
            room = created->id;
        }
    }

    // The link's message, with the room's messages as they are now noted (an older message with
    // the same link is not this one).
    std::optional<PlazaMessagePage> page;
    try {
        page = co_await messages(api, room);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    // Without the room's present messages the link is not sent: if its answer were lost, a later
    // read could not tell it from an older message with the same text.
    if (!page) {
        notReached(error, PlazaWriteFlight::Landing::refused);
        co_return;
    }
    PlazaWriteFlight postFlight(holds, linkWrite(person, firstName, room, me, text, linkText, key,
                                                 plazaIdsOf(page->messages), newUUID()));
    if (!postFlight) {
        end(postFlight.refusal());
        co_return;
    }
    // Sends the request key stored in the write, so the message on its way and the record of it
    // carry the same one. A new key is made for each attempt to post.
    auto [posted, failure] = co_await plazaSettle(send(api, text, room, postFlight.write().requestKey));
    const PlazaWriteFlight::Landing sent = postFlight.land(failure);
    if (!self) co_return;
    if (failure) {
        notReached(failure, sent);
        co_return;
    }
    // Posted: the next press with this teammate is a new meeting.
    if (self->m_meetKeys.value(person) == key) self->m_meetKeys.remove(person);
    self->m_joining.reset();
    self->setNotice(QStringLiteral("Google Meet open. The link is in your DM with ") + firstName + QStringLiteral("."));
    // Needed beside setNotice, which emits only when the text differs; the views must in any case
    // learn that the joining state has ended.
    emit self->changed();
}

// ---- recordings --------------------------------------------------------------------------

NativeAudioPlayback::NativeAudioPlayback(QObject* parent) : QObject(parent) {}

// Replaces the factory for the whole process. Players that already exist keep their output; the
// next start uses the new one. An empty function brings back the default.
void NativeAudioPlayback::setFactory(NativeAudioOutputFactory factory) { installedFactory() = std::move(factory); }

NativeAudioOutputFactory NativeAudioPlayback::defaultFactory() {
    return [](const QByteArray& bytes, QObject* parent) -> NativeAudioOutput* {
#ifdef PLAZA_CALLS_MEDIA_LIBRARY
        using Create = NativeAudioOutput* (*)(const QByteArray*, QObject*);
        // Looked up on the first call and remembered, a failure included, so a library that is not
        // found is not searched for again. The name and the signature must match what the library
        // exports, as the cast checks neither. Null makes start show its error.
        static const Create create = reinterpret_cast<Create>(
            plazaResolvePluginSymbol(PLAZA_CALLS_MEDIA_LIBRARY, "plaza_create_audio_output"));
        if (create) return create(&bytes, parent);
#else
        Q_UNUSED(bytes);
        Q_UNUSED(parent);
#endif
        return nullptr;
    };
}

void NativeAudioPlayback::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    emit changed();
}

void NativeAudioPlayback::setError(const QString& error) {
    if (m_error == error) return;
    m_error = error;
    emit changed();
}

void NativeAudioPlayback::setPlaying(bool playing) {
    if (m_playing == playing) return;
    m_playing = playing;
    emit changed();
}

// Deleted later and not at once, because this runs inside the player's own failed signal. The
// pointer is cleared immediately, so hasPlayer is false and the next press downloads again.
void NativeAudioPlayback::dropPlayer() {
    if (m_player) m_player->deleteLater();
    m_player = nullptr;
}

void NativeAudioPlayback::toggle() {
    if (!m_player) return;
    // Asks the player itself instead of m_playing. The result of play decides the new state, so a
    // player that refuses to start leaves the button on play.
    if (m_player->isPlaying()) {
        m_player->pause();
        setPlaying(false);
    } else {
        setPlaying(m_player->play());
    }
}

void NativeAudioPlayback::start(const QByteArray& bytes) {
    // The media framework decodes with whichever plug-in claims the bytes: only the formats
    // recordings come in (WAV, MP3, AAC) reach it.
    if (!plazaCheckMedia(bytes, PlazaMediaUse::callRecording).accepted) {
        setError(QStringLiteral("This recording could not play."));
        return;
    }
    const NativeAudioOutputFactory& installed = installedFactory();
    NativeAudioOutput* player = installed ? installed(bytes, this) : defaultFactory()(bytes, this);
    if (!player) {
        setError(QStringLiteral("This recording could not play."));
        return;
    }
    // Stored and connected before play is called, so a failure reported during that call finds the
    // player to drop. The deferred deletion keeps it alive until play has returned.
    m_player = player;
    connect(player, &NativeAudioOutput::finished, this, [this] { setPlaying(false); });
    connect(player, &NativeAudioOutput::failed, this, [this] {
        // Unreadable audio: the next press downloads again.
        dropPlayer();
        setPlaying(false);
        setError(QStringLiteral("This recording could not play."));
    });
    // An earlier error is cleared before playing begins; cleared afterwards, it would wipe out a
    // failure reported during play.
    setError(QString());
    setPlaying(player->play());
}

NativeRecordingController::NativeRecordingController(PlazaAPI& api, PlazaCallRecording recording,
                                                     std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_api(api), m_recording(std::move(recording)), m_signedOut(std::move(signedOut)) {}

// Loading is tested first. While a download is finishing both flags can be true, and the title
// stays on "Loading" until the flag is cleared.
QString NativeRecordingController::buttonTitle() const {
    if (m_playback.loading()) return QStringLiteral("Loading\u2026");
    if (m_playback.playing()) return QStringLiteral("Pause");
    return m_recording.isVoicemail() ? QStringLiteral("Play voicemail") : QStringLiteral("Play recording");
}

QString NativeRecordingController::buttonSymbol() const {
    return m_playback.playing() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

// A recording is downloaded on the first press and kept by its player, so later presses pause and
// resume without a request. A press during the download is ignored.
void NativeRecordingController::toggle() {
    if (m_playback.hasPlayer()) {
        m_playback.toggle();
        return;
    }
    if (m_playback.loading()) return;
    m_playback.setLoading(true);
    download(this);
}

QCoro::Task<void> NativeRecordingController::download(QPointer<NativeRecordingController> self) {
    PlazaAPI& api = self->m_api;
    // Copied into the coroutine, so the request does not depend on the controller, which may be
    // destroyed with its card before the bytes arrive.
    const QString id = self->m_recording.id;
    std::optional<QByteArray> bytes;
    std::exception_ptr error;
    try {
        bytes = co_await callRecording(api, id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (bytes) {
        // Started before loading is switched off, so the title goes from "Loading" to "Pause"
        // without showing the play title in between.
        self->m_playback.start(*bytes);
    } else if (isSignedOut(error)) {
        if (self->m_signedOut) self->m_signedOut();
    } else if (!isCancellation(error)) {
        self->m_playback.setError(errorDescription(error));
    }
    // Reached by success, failure, lost session and cancellation alike; left out of one of them,
    // the button would stay on "Loading" and toggle would ignore every press.
    self->m_playback.setLoading(false);
}
