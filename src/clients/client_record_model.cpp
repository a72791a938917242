/*
 * Reads one client's record and activity from the service, sends the user's edits to it, and tells
 * the page by signals when there is something to redraw. Edits made on the page go through
 * runFlight and edits made in a sheet through sheetFlight; both enter the write in the shared
 * holds, send it and sort the answer. A write whose answer was lost stays held until a later read
 * of the record, the timeline or the Work Plan settles it, so those reads take a stamp first and
 * hand their reply to the holds. The holds are reached through the API object and matter beyond
 * this page, so coroutines keep a QPointer to the model beside a pointer or reference to the API,
 * and test the QPointer after a suspension. The deal form is kept with a copy of the last shown
 * record, which is how a typed value is told from a stored one.
 */
#include "clients/client_record_model.h"

#include "api/client_records.h"
#include "api/errors.h"
#include "api/rir360.h"
#include "api/plaza_api.h"
#include "api/sales.h"
#include "api/workplan.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "crm/crm_writes.h"

#include <QFile>
#include <QFileInfo>

using namespace PlazaClientRecord;

// The work handed to run() is always built as a named local before the co_await: GCC 12
// mishandles a std::function temporary that lives across a co_await (see api/verbs.h).

namespace PlazaClientRecord {

// Callers use this after their own catch, with nothing around it. Should errorDescription throw,
// the fixed sentence stands in, so reporting a failure cannot raise a second one.
QString describe(const std::exception_ptr& error) {
    try {
        return errorDescription(error);
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

}  // namespace PlazaClientRecord

namespace {

using namespace PlazaCRMWrites;

// A read that the service answered "not found": the record is no longer on any board.
bool isGone(const std::exception_ptr& e) {
    try {
        // Rethrowing is how a stored exception gets its type back. The pointer must not be null,
        // which is why load and readRecord test the error before they ask.
        std::rethrow_exception(e);
    } catch (const PlazaAPIError& api) {
        // The status alone decides, for errors of the server kind. A 404 or 410 counts as gone; a
        // 500 or a dropped connection says nothing about the record and must not settle an archive
        // as done.
        return api.kind() == PlazaAPIError::Kind::server && (api.status() == 404 || api.status() == 410);
    } catch (...) {
    }
    return false;
}

}  // namespace

// The API is kept by reference, so it has to outlive the model; the inputs, callbacks included,
// are moved in and belong to the model.
PlazaClientRecordModel::PlazaClientRecordModel(PlazaAPI& api, Inputs inputs, QObject* parent)
    : QObject(parent), m_api(api), m_in(std::move(inputs)) {
    // A hold of this client set or lifted by the record open elsewhere (or open before).
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        // The holds serve other clients too, so the prefix filters out their changes. The client
        // id is read when the signal arrives, not when the connection is made.
        if (key.startsWith(clientPrefix(m_in.clientID))) emit changed();
    });
}

PlazaClientRecordModel::~PlazaClientRecordModel() = default;

// Runs a task that nobody awaits. The wrapper takes the task as a parameter, which keeps it in the
// coroutine's own frame until it ends. The lambda captures nothing on purpose: the closure is gone
// at the end of this statement, and a capture used after the first suspension would dangle.
void PlazaClientRecordModel::start(QCoro::Task<void> task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Every operation reports its own failures; nothing may reach std::terminate.
        }
    }(std::move(task));
}

void PlazaClientRecordModel::dismissActionError() { setActionError({}); }

// Asks for one exact key, the one that ends in "task". A held write on an existing task has a key
// that goes on after a slash and does not count here, while refused() looks at everything under a
// stem.
bool PlazaClientRecordModel::uncertainTask() const {
    return m_api.holds().isHeld(clientPrefix(m_in.clientID) + QStringLiteral("task"));
}

void PlazaClientRecordModel::setMeta(std::shared_ptr<const PlazaRIR360Meta> meta) {
    // dealChanges is told whether the meta is there, so its arrival can alter what counts as a
    // change to save; the page has to look again.
    m_in.meta = std::move(meta);
    emit changed();
}

// The result is the start of a key, not a whole key, and the final slash matters. "contact/"
// covers writes on existing contacts, while "contact" covers those and the adding of a new one.
QString PlazaClientRecordModel::keyOf(Write write) const {
    // The start of the keys (crm/crm_writes.h) of the writes of this kind for this client.
    const char* stem = "";
    // There is no default, so a compiler can warn about a new kind left out. Such a kind would
    // keep the empty stem, and its prefix would then take in all held writes of the client.
    switch (write) {
    case Write::stage: stem = "stage"; break;
    case Write::archive: stem = "archive"; break;
    case Write::followUp: stem = "follow-up"; break;
    // Custom fields are saved as updates as well, so a held save of them also counts as a held
    // deal save, but a held deal value does not count against the custom fields.
    case Write::deal: stem = "update/"; break;
    case Write::custom:
    case Write::removeCustom: stem = "update/custom"; break;
    case Write::details: stem = "details"; break;
    case Write::taskStatus:
    case Write::deleteTask: stem = "task/"; break;
    // Acting on a suggestion may finish an existing task or create a new one, so the stem without
    // a slash is used to cover both.
    case Write::suggestion: stem = "task"; break;
    case Write::attach: stem = "upload/"; break;
    case Write::deleteFile: stem = "file/"; break;
    case Write::contact: stem = "contact"; break;
    case Write::removeContact: stem = "contact/"; break;
    case Write::sendDraft: stem = "send/"; break;
    case Write::discardDraft: stem = "discard/"; break;
    case Write::note: stem = "note"; break;
    case Write::call: stem = "call"; break;
    case Write::meeting: stem = "meeting"; break;
    case Write::emailDraft: stem = "draft/email"; break;
    case Write::textDraft: stem = "draft/text"; break;
    case Write::reminder: stem = "reminder"; break;
    }
    return clientPrefix(m_in.clientID) + QLatin1String(stem);
}

// One held write is enough to refuse the whole kind: with a status change held on one task, the
// status of the client's other tasks waits too.
bool PlazaClientRecordModel::refused(Write write) const { return !m_api.holds().heldUnder(keyOf(write)).isEmpty(); }

// Several held writes of a kind give their notices one after the other; with none held the text is
// empty.
QString PlazaClientRecordModel::heldNotice(Write write) const {
    return m_api.holds().noticesUnder(keyOf(write)).join(QLatin1Char(' '));
}

QString PlazaClientRecordModel::unclearNotice() const {
    return m_api.holds().noticesUnder(clientPrefix(m_in.clientID)).join(QLatin1Char(' '));  // in the order of the keys
}

QList<PlazaClientRecordModel::Held> PlazaClientRecordModel::held() const {
    QList<Held> out;
    for (const QString& key : m_api.holds().heldUnder(clientPrefix(m_in.clientID)))
        if (const auto hold = m_api.holds().held(key))
            out.append(Held{key, hold->notice, hold->write.shows == PlazaWrite::Shows::nothing});
    return out;
}

// Gives one hold even when the kind has several: the first key the holds list. The last member has
// the same meaning as in held().
std::optional<PlazaClientRecordModel::Held> PlazaClientRecordModel::heldOf(Write write) const {
    const QStringList keys = m_api.holds().heldUnder(keyOf(write));
    if (keys.isEmpty()) return std::nullopt;
    const auto hold = m_api.holds().held(keys.first());
    if (!hold) return std::nullopt;
    return Held{keys.first(), hold->notice, hold->write.shows == PlazaWrite::Shows::nothing};
}

void PlazaClientRecordModel::liftHeld(const QString& key) {
    // Only a hold of this client that no read can tell about: the others wait for the read.
    if (!key.startsWith(clientPrefix(m_in.clientID))) return;
    const auto hold = m_api.holds().held(key);
    // A key that is no longer held also ends here, so lifting the same hold twice does no harm.
    if (!hold || hold->write.shows != PlazaWrite::Shows::nothing) return;
    m_api.holds().lift(key);  // the holds' change redraws the page
}

void PlazaClientRecordModel::dismissWriteNotice() {
    if (m_writeNotice.isEmpty()) return;
    m_writeNotice.clear();
    emit changed();
}

// Takes over what a read settled. The holds have already been updated by then; this moves the
// page's own state: the notice, the archived flag and the deal form. With several readings for
// this client the text of the last one stays as the notice, while writeRead goes out for each.
void PlazaClientRecordModel::applyReadings(const QList<PlazaWriteReading>& readings) {
    for (const PlazaWriteReading& r : readings) {
        // Written for another client (a read of a list this page does not own): not this page's to tell.
        if (!r.key.startsWith(clientPrefix(m_in.clientID))) continue;
        m_writeNotice = r.text;
        // A write that shows by something vanishing from the list this client is on, and that did
        // happen, is the archiving of the client itself. Just the flag is set here; load and
        // readRecord act on it once they are back from this call.
        if (r.happened && r.write.shows == PlazaWrite::Shows::gone && r.write.list == clientList(m_in.clientID)) m_archived = true;
        if (r.happened && r.key.startsWith(clientPrefix(m_in.clientID) + QStringLiteral("update/"))) letGoOfSent(r.write);
        emit writeRead(r);
    }
    // One signal after the loop covers all the readings, so the page redraws once, not once for
    // each.
    if (!readings.isEmpty()) emit changed();
}

void PlazaClientRecordModel::letGoOfSent(const PlazaWrite& write) {
    // A deal save whose answer was lost, told done by a read: the fields it sent are saved, so
    // they follow the record as stored ("1,000" typed is 1000 kept); a field typed since stays.
    if (!m_profile || !m_formBase || m_formClient != m_in.clientID) return;
    // The form as it stands now goes through the same builder as the write did, so both sides have
    // the same shape and can be compared value by value. It is worked out against the profile
    // still in m_profile, so the readings must be applied before a new reply replaces it.
    const QJsonObject now = PlazaCRMWrites::update(m_in.clientID, dealChanges()).match;
    // Pairs the name of a field in the write with the member of the form that holds it, so the
    // loop can reach that member in both m_form and m_formBase.
    const std::pair<const char*, QString DealForm::*> fields[] = {
        {"value", &DealForm::dealValue},           {"temperature", &DealForm::temperature},
        {"owner_id", &DealForm::ownerID},          {"next_action", &DealForm::nextAction},
        {"next_action_at", &DealForm::nextActionDate}, {"close_date", &DealForm::closeDate},
        {"tags", &DealForm::tagsInput},
    };
    for (const auto& [key, field] : fields) {
        const QString name = QString::fromLatin1(key);
        // Raising the base to the typed text marks the field as untouched, and the next applyForm
        // replaces it. With base "500" and "1,000" sent and still typed, the base becomes "1,000"
        // and the stored text follows. Had the user typed "2,000" since, the values differ, the
        // base stays "500" and the typing survives.
        if (write.match.contains(name) && now.contains(name) && now.value(name) == write.match.value(name))
            (*m_formBase).*field = m_form.*field;
    }
}

std::optional<QStringList> PlazaClientRecordModel::timelineIDs() const {
    // The entries a read of the whole activity may show already: a page filtered to one kind
    // leaves out the others, so the whole first page as last read counts too; none read, a new
    // entry cannot be told from an older twin.
    std::optional<QStringList> ids = m_activityIDs;
    // The entries shown are added when a whole first page was read before, or when no filter is
    // set and the shown list is itself the whole activity. With a filter set and no whole page
    // read, the result stays empty, which means unknown and not "no entries".
    if (m_timeline && (ids || m_timelineKind.isEmpty())) {
        if (!ids) ids = QStringList();
        for (const QString& id : plazaIdsOf(m_timeline->events))
            if (!ids->contains(id)) ids->append(id);
    }
    return ids;
}

std::optional<QString> PlazaClientRecordModel::draftEventID(const QString& messageID) const {
    if (!m_timeline) return std::nullopt;
    for (const auto& e : m_timeline->events)
        if (e.message_id == messageID && m_firstPage.contains(e.id)) return e.id;
    return std::nullopt;
}

void PlazaClientRecordModel::setSheet(std::optional<ClientSheet> sheet) {
    m_sheet = std::move(sheet);
    emit sheetChanged();
}

void PlazaClientRecordModel::setConfirm(std::optional<ClientConfirm> confirm) {
    m_confirm = std::move(confirm);
    emit confirmChanged();
}

// Moves the typed values alone and leaves m_formBase as it was; the gap between the two marks a
// field as edited. An equal form returns early, so a page that writes its fields back while
// handling changed() does not start another round.
void PlazaClientRecordModel::setDealForm(const DealForm& form) {
    if (m_form == form) return;
    m_form = form;
    emit changed();
}

void PlazaClientRecordModel::applyForm(const PlazaRIR360Profile& profile) {
    // Any write reads the record again; a value typed and not yet saved (one that differs from
    // what the record said when it was last shown) stays, the others follow the record.
    const DealForm fresh = DealForm::from(profile);
    // For a first record or another client nothing typed can belong to it, so the whole form is
    // taken from the record.
    if (!m_formBase || m_formClient != profile.client.id) {
        m_form = fresh;
    } else {
        const DealForm& base = *m_formBase;
        const auto keep = [](QString& typed, const QString& was, const QString& now) {
            // With base "500" and the record now at "700", an untouched "500" becomes "700", while
            // a typed "600" stays "600". Each field is judged alone, so one unsaved edit does not
            // hold back the others.
            if (typed == was) typed = now;
        };
        keep(m_form.dealValue, base.dealValue, fresh.dealValue);
        keep(m_form.temperature, base.temperature, fresh.temperature);
        keep(m_form.ownerID, base.ownerID, fresh.ownerID);
        keep(m_form.nextAction, base.nextAction, fresh.nextAction);
        keep(m_form.nextActionDate, base.nextActionDate, fresh.nextActionDate);
        keep(m_form.closeDate, base.closeDate, fresh.closeDate);
        keep(m_form.tagsInput, base.tagsInput, fresh.tagsInput);
    }
    // The base moves on for kept fields too. After the step above it is "700" with "600" still
    // typed, so the next record is compared with what was last shown and not with an older state.
    m_formBase = fresh;
    m_formClient = profile.client.id;
    // Sent even when no field moved: callers replace m_profile just before and rely on this signal
    // to have it shown.
    emit changed();
}

QJsonObject PlazaClientRecordModel::dealChanges() const {
    if (!m_profile) return {};
    // The name is qualified because this method would otherwise hide the free function it calls.
    // The result compares the form with the stored record, not with m_formBase.
    return PlazaClientRecord::dealChanges(m_form, *m_profile, m_in.meta != nullptr);
}

void PlazaClientRecordModel::setActionError(const QString& text) {
    if (m_actionError == text) return;
    m_actionError = text;
    emit changed();
}

// This flag lets one page action run at a time: run, runFlight, runConfirmed and attachFile turn
// away a second one while it is set. Sheet writes neither test nor set it.
void PlazaClientRecordModel::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    emit changed();
}

// Puts a freshly read or saved record in place, and is false when it belongs to another client, in
// which case nothing is touched. The profile goes in before applyForm, whose signal makes the page
// read it.
bool PlazaClientRecordModel::adopt(const PlazaRIR360Profile& reply) {
    if (reply.client.id != m_in.clientID) return false;
    m_profile = reply;
    ++m_revision;
    applyForm(reply);
    return true;
}

QCoro::Task<void> PlazaClientRecordModel::adoptSaved(std::shared_ptr<std::optional<PlazaRIR360Profile>> saved) {
    // The pointer is how a write's send step hands its reply to the step that follows. A missing
    // pointer, an empty reply or a record of another client all end here, and the boards are then
    // not told.
    if (!saved || !*saved || !adopt(**saved)) co_return;
    co_await callOnChanged();
}

QCoro::Task<void> PlazaClientRecordModel::callOnChanged() {
    if (!m_in.onChanged) co_return;
    // The callback is copied into this coroutine's frame. It may close the page while it is
    // awaited, and the member would go with the model while its task was still running.
    auto onChanged = m_in.onChanged;
    co_await onChanged();
}

// The full read: the record, then the timeline, then the reminders if one is held. A failure
// before any record is there is kept as the load error; with a record already shown it becomes an
// action error and the record stays.
QCoro::Task<void> PlazaClientRecordModel::load() {
    QPointer<PlazaClientRecordModel> self(this);
    // Numbers the loads so that the latest wins. If load 1 is still waiting when load 2 starts,
    // the reply of load 1 finds the count at 2 and its record is dropped, though what it told of
    // held writes has been used.
    const quint64 generation = ++m_loadGeneration;
    m_loadError.clear();
    // What belongs to another client is cleared before the signal below, so the page cannot show
    // the old record or activity under the new client while the read runs.
    if (m_profile && m_profile->client.id != m_in.clientID) {
        m_profile.reset();
        ++m_revision;
        m_timeline.reset();
        m_firstPage.clear();
        m_activityIDs.reset();
    }
    emit changed();
    const QString id = m_in.clientID;
    // A reference of its own, because m_api is reached through this, and the model may be gone
    // when the await returns.
    PlazaAPI& api = m_api;
    // Taken before the request leaves, so the holds know when the read began and not merely when
    // its answer came. A record fetched before a write was sent cannot tell whether that write
    // happened.
    const quint64 stamp = api.holds().readStarted();
    std::exception_ptr error;
    std::optional<PlazaRIR360Profile> reply;
    try {
        reply = co_await rir360Profile(m_api, id);
    } catch (...) {
        error = std::current_exception();
    }
    // The holds of the record are the record's, not this page's: told even when the page has
    // closed or moved on meanwhile.
    QList<PlazaWriteReading> readings;
    // A record settles writes by what it contains, a "not found" by the record being gone. Any
    // other failure leaves the list empty, and the held writes go on waiting.
    if (reply) readings = readProfile(api.holds(), *reply, stamp);
    else if (error && isGone(error)) readings = readGone(api.holds(), id, stamp);
    if (!self) co_return;
    // Comes before the generation test, since the holds have settled these writes and will not
    // tell of them again, and before m_profile is replaced, since letGoOfSent compares with the
    // old record.
    self->applyReadings(readings);
    if (self->m_archived) {
        co_await self->callOnChanged();
        // onChanged was awaited in between and may have closed the page, so the pointer is tested
        // again before the callback is read from it.
        if (self && self->m_in.onArchived) self->m_in.onArchived();
        co_return;
    }
    if (generation != self->m_loadGeneration) co_return;
    if (reply) {
        self->m_profile = *reply;
        ++self->m_revision;
        self->applyForm(*reply);
        co_await self->loadTimeline();
        if (self) co_await self->readReminders();
        co_return;
    }
    // A cancelled read is no failure to tell the user about. A lost sign-in goes to its own
    // callback, again without a message.
    if (isCancellation(error)) co_return;
    if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_in.signedOut) self->m_in.signedOut();
        co_return;
    }
    if (!self->m_profile) {
        self->m_loadError = describe(error);
        emit self->changed();
    } else {
        self->setActionError(describe(error));
    }
}

QCoro::Task<void> PlazaClientRecordModel::reload() { co_await readRecord(true); }

// The lighter read used after writes. Unlike load it leaves the timeline, the load error and the
// generation count alone, and it tells the boards when the record was taken over. With showFailure
// false a failed read stays silent, apart from a lost sign-in.
QCoro::Task<void> PlazaClientRecordModel::readRecord(bool showFailure) {
    QPointer<PlazaClientRecordModel> self(this);
    const QString id = m_in.clientID;
    PlazaAPI& api = m_api;
    const quint64 stamp = api.holds().readStarted();
    std::exception_ptr error;
    std::optional<PlazaRIR360Profile> reply;
    try {
        reply = co_await rir360Profile(m_api, id);
    } catch (...) {
        error = std::current_exception();
    }
    QList<PlazaWriteReading> readings;
    if (reply) readings = readProfile(api.holds(), *reply, stamp);
    else if (error && isGone(error)) readings = readGone(api.holds(), id, stamp);
    if (!self) co_return;
    self->applyReadings(readings);
    if (self->m_archived) {
        // An archive whose answer was lost did happen: the record is gone.
        co_await self->callOnChanged();
        if (self && self->m_in.onArchived) self->m_in.onArchived();
        co_return;
    }
    if (reply) {
        if (self->adopt(*reply)) co_await self->callOnChanged();
        co_return;
    }
    if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_in.signedOut) self->m_in.signedOut();
        co_return;
    }
    if (showFailure) self->setActionError(describe(error));
}

QCoro::Task<void> PlazaClientRecordModel::readReminders() {
    // The Work Plan is read only while a reminder of this page's client is held.
    if (!m_api.holds().holdsOn(remindersList()) || !refused(Write::reminder)) co_return;
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI& api = m_api;
    const quint64 stamp = api.holds().readStarted();
    std::optional<PlazaWorkPlan> plan;
    try {
        plan = co_await workPlan(api, QString());
    } catch (...) {
        // A plan that could not be read tells nothing; the notice stays.
    }
    QList<PlazaWriteReading> readings;
    // The plan can settle reminders of other clients too. The holds are told of them here, page or
    // no page, and applyReadings passes over those that are not this client's.
    if (plan) readings = PlazaCRMWrites::readReminders(api.holds(), *plan, stamp);
    if (self) self->applyReadings(readings);
}

QCoro::Task<void> PlazaClientRecordModel::loadTimeline() {
    QPointer<PlazaClientRecordModel> self(this);
    // The filter and the client are copied, because the filter may change while the page is on its
    // way and the reply must be judged by what was asked for.
    const QString kind = m_timelineKind;
    const QString id = m_in.clientID;
    if (!m_timelineError.isEmpty()) {
        m_timelineError.clear();
        emit timelineChanged();
    }
    PlazaAPI& api = m_api;
    const quint64 stamp = api.holds().readStarted();
    std::exception_ptr error;
    std::optional<PlazaRIR360Timeline> page;
    try {
        const std::optional<QString> none;
        page = co_await rir360Timeline(m_api, id, kind, none, none);
    } catch (...) {
        error = std::current_exception();
    }
    // A page of one kind only does not show an entry of another kind that is missing.
    QList<PlazaWriteReading> readings;
    if (page) readings = readTimeline(api.holds(), id, page->events, stamp, kind.isEmpty());
    if (!self) co_return;
    if (page) {
        // Both lists are stored before the filter test below: they record what the service last
        // showed, whichever filter is now set. m_activityIDs moves with an unfiltered read alone,
        // so it keeps standing for the whole activity while a filter is on.
        self->m_firstPage = plazaIdsOf(page->events);
        if (kind.isEmpty()) self->m_activityIDs = self->m_firstPage;
        self->applyReadings(readings);
        // The reply is dropped for display; the load that setTimelineKind started brings the page
        // that fits.
        if (self->m_timelineKind != kind) co_return;  // the filter changed meanwhile
        self->m_timeline = std::move(*page);
        emit self->timelineChanged();
        co_return;
    }
    if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_in.signedOut) self->m_in.signedOut();
        co_return;
    }
    if (isCancellation(error)) co_return;
    // The entries shown so far stay in m_timeline, so the error stands beside them and does not
    // replace them.
    self->m_timelineError = describe(error);
    emit self->timelineChanged();
}

QCoro::Task<void> PlazaClientRecordModel::loadEarlierTimeline() {
    QPointer<PlazaClientRecordModel> self(this);
    // The next page is asked for by a time and an id together; with either missing there is
    // nothing earlier to fetch.
    if (!m_timeline || !m_timeline->next_before || !m_timeline->next_before_id) co_return;
    // The copy supplies the place to read from and is also the list the new page is joined to, so
    // the two fit without a gap. This page is not passed to the holds and leaves m_firstPage as it
    // was.
    const PlazaRIR360Timeline snapshot = *m_timeline;
    const QString kind = m_timelineKind;
    const QString id = m_in.clientID;
    std::exception_ptr error;
    std::optional<PlazaRIR360Timeline> page;
    try {
        const std::optional<QString> before = snapshot.next_before;
        const std::optional<QString> beforeID = snapshot.next_before_id;
        page = co_await rir360Timeline(m_api, id, kind, before, beforeID);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (page) {
        if (self->m_timelineKind != kind) co_return;
        self->m_timeline = snapshot.appending(*page);
        emit self->timelineChanged();
        co_return;
    }
    if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_in.signedOut) self->m_in.signedOut();
        co_return;
    }
    if (isCancellation(error)) co_return;
    self->m_timelineError = describe(error);
    emit self->timelineChanged();
}

// The signal goes out before the read starts, so the new filter shows at once; the old entries
// stay in the list until the new page arrives. The same kind again does nothing and starts no
// read.
void PlazaClientRecordModel::setTimelineKind(const QString& kind) {
    if (m_timelineKind == kind) return;
    m_timelineKind = kind;
    emit timelineChanged();
    start(loadTimeline());
}

// Runs page work that is not entered in the holds; openFollowUp uses it for its read. An error
// thrown by the work becomes the action error, so the work can report a problem by throwing.
QCoro::Task<void> PlazaClientRecordModel::run(std::function<QCoro::Task<void>()> work) {
    if (m_saving) co_return;
    QPointer<PlazaClientRecordModel> self(this);
    setSaving(true);
    std::exception_ptr error;
    try {
        co_await work();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (!error) {
        self->setActionError({});
    } else if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_in.signedOut) self->m_in.signedOut();
    } else {
        self->setActionError(describe(error));
        // The message is set first and the record read after it, so the user sees the current
        // state beside the reason. The saving flag stays up until that read has ended.
        co_await self->reload();
        if (!self) co_return;
    }
    self->setSaving(false);
}

QCoro::Task<void> PlazaClientRecordModel::followUp(std::function<QCoro::Task<void>()> after) {
    // What follows a write done (the record adopted, read again, the boards told) is not the
    // write: a failure of it never makes the write look failed or unclear.
    QPointer<PlazaClientRecordModel> self(this);
    try {
        co_await after();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A lost sign-in is passed on; other errors of the follow-up are dropped here, because the
        // write itself is done.
        if (self && PlazaAPIError::isSignedOut(error) && self->m_in.signedOut) self->m_in.signedOut();
    }
}

QCoro::Task<void> PlazaClientRecordModel::readAfterUnclear() {
    QPointer<PlazaClientRecordModel> self(this);
    // The write's notice already says to check the record: a read that fails as well (often for
    // the same reason) adds no second message beside it.
    co_await readRecord(false);
    // With the flag set, readRecord has already told the boards and the archived callback, and
    // there is no record left whose activity could be read.
    if (!self || self->m_archived) co_return;
    co_await self->loadTimeline();
    if (self) co_await self->readReminders();
}

// The path for edits made on the page. The write is entered in the holds, sent, and its answer
// sorted into one of five landings. The two functions are taken by value, so their captures live
// in this frame for as long as they run.
QCoro::Task<void> PlazaClientRecordModel::runFlight(PlazaWrite write, std::function<QCoro::Task<void>()> send,
                                                    std::function<QCoro::Task<void>()> after) {
    if (m_saving) co_return;
    // Saving from the start, so the page sees one change from idle to saving.
    setSaving(true);
    // Creating the flight asks the holds for this write. It tests false when the write may not go
    // out, and then nothing has been sent.
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setSaving(false);
        // Held: the notice above the cards says what to check; on its way or done: say so.
        if (m_api.holds().isHeld(write.key)) emit unclearRefused(write.key);
        else setActionError(flight.refusal());
        co_return;
    }
    QPointer<PlazaClientRecordModel> self(this);
    std::exception_ptr error;
    try {
        co_await send();
    } catch (...) {
        error = std::current_exception();
    }
    // Landing comes before the test of self. The holds must learn how the write ended even when
    // the page was closed during the request, or an unclear write would be lost from sight.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    switch (landing) {
    case PlazaWriteFlight::Landing::done:
        self->setActionError({});
        if (after) co_await followUp(after);
        break;
    case PlazaWriteFlight::Landing::signedOut:
        if (self->m_in.signedOut) self->m_in.signedOut();
        break;
    case PlazaWriteFlight::Landing::cancelled: break;
    case PlazaWriteFlight::Landing::refused:
        // The service said no, so the write is not held. The record is read again because a
        // refusal often means it had changed meanwhile.
        self->setActionError(describe(error));
        co_await self->reload();
        break;
    case PlazaWriteFlight::Landing::unclear:
        // Held (the notice shows); the record read again tells whether it happened.
        self->setActionError({});
        // Clears what an earlier read had told, so it is not mistaken for news of this write. The
        // read that follows may fill it again through applyReadings.
        self->m_writeNotice.clear();
        emit self->changed();
        co_await self->readAfterUnclear();
        break;
    }
    // Lowered after the follow-up reads, so the page counts as saving until it shows the outcome.
    // The callbacks above may have closed the page, hence the test.
    if (self) self->setSaving(false);
}

// The path for edits made in a sheet, which awaits it. Returning normally means the write is done
// and the sheet may close; a thrown error carries the text the sheet shows. The page's saving flag
// and action error are not used for this.
QCoro::Task<void> PlazaClientRecordModel::sheetFlight(PlazaWrite write, std::function<QCoro::Task<void>()> send,
                                                      std::function<QCoro::Task<void>()> after) {
    PlazaWriteFlight flight(m_api.holds(), write);
    // Thrown before sheetWriteSent, so that signal tells only of writes that were accepted and are
    // about to go out.
    if (!flight) throw PlazaAPIError::server(flight.refusal());
    emit sheetWriteSent(write);
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI& api = m_api;
    std::exception_ptr error;
    try {
        co_await send();
    } catch (...) {
        error = std::current_exception();
    }
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (landing == PlazaWriteFlight::Landing::done) {
        if (self && after) co_await self->followUp(after);
        co_return;
    }
    // Refused, cancelled and signed-out answers go to the sheet as they came. An unclear one does
    // too when the page has closed, as nobody is left to read the record again.
    if (landing != PlazaWriteFlight::Landing::unclear || !self) std::rethrow_exception(error);
    self->m_writeNotice.clear();
    emit self->changed();
    // What a read (these or any other) tells of this write, in the reading's own words.
    auto told = std::make_shared<std::optional<PlazaWriteReading>>();
    const QString key = write.key;
    // Connected before the read below, since the holds report the settled write during it.
    // Listening to the holds and not to this page's own reads also catches an answer found by a
    // read made elsewhere.
    const QMetaObject::Connection listening =
        connect(&api.holds(), &PlazaWriteHolds::settled, self, [told, key](const PlazaWriteReading& r) {
            if (r.key == key) *told = r;
        });
    co_await self->readAfterUnclear();
    QObject::disconnect(listening);
    // Done after all: the sheet closes as after a clear success; not done: the sheet says so.
    if (*told) {
        // The reading says the write happened, so this counts as success. The after step is not
        // run here: the reads just made have already refreshed the record and the timeline.
        if ((*told)->happened) co_return;
        throw PlazaAPIError::server((*told)->text);
    }
    // Settled as done without a reading for this key having been heard: still a success for the
    // sheet.
    if (!api.holds().isHeld(key) && api.holds().isDone(key)) co_return;
    // Still held: what to check.
    const auto held = api.holds().held(key);
    // If the hold is gone by now without the write being done, there is no notice left to quote,
    // and the write's own text for that case is used.
    throw PlazaAPIError::server(held ? held->notice : write.missed);
}

// Each kind of confirmation fills in the same three parts, the write, how to send it and what to
// do afterwards, and the single runFlight at the end carries them out. A case that lacks what it
// needs returns before anything is sent.
QCoro::Task<void> PlazaClientRecordModel::runConfirmed(ClientConfirm confirm) {
    // The question is closed first, so it also goes away when another action is saving and this
    // one is dropped. The confirmation came in by value and stays usable.
    setConfirm(std::nullopt);
    if (m_saving) co_return;
    QPointer<PlazaClientRecordModel> self(this);
    // The send functions capture this pointer and copies of the ids, never this, so a request
    // under way does not depend on the page staying open.
    PlazaAPI* api = &m_api;
    const QString clientID = m_in.clientID;
    PlazaWrite write;
    std::function<QCoro::Task<void>()> send;
    std::function<QCoro::Task<void>()> after;
    switch (confirm.kind) {
    case ClientConfirm::Kind::archive: {
        write = PlazaCRMWrites::archive(clientID);
        // The version comes with the confirmation, not from m_profile, so the archive goes out for
        // the state the user was asked about even if the record was read again since.
        const qint64 version = confirm.version;
        send = [api, clientID, version]() -> QCoro::Task<void> { co_await archiveRecord(*api, clientID, version); };
        after = [self]() -> QCoro::Task<void> {
            if (!self) co_return;
            co_await self->callOnChanged();
            if (self && self->m_in.onArchived) self->m_in.onArchived();
        };
        break;
    }
    case ClientConfirm::Kind::deleteTask: {
        // The parent and the version are both dereferenced when the delete is sent, so a task
        // without either of them cannot be deleted from here.
        if (!confirm.task || !confirm.task->parent_id || !confirm.task->version) {
            setActionError({});
            co_return;
        }
        const PlazaRIR360Profile::Task task = *confirm.task;
        write = PlazaCRMWrites::deleteTask(clientID, task.id);
        send = [api, task]() -> QCoro::Task<void> { co_await rir360DeleteTask(*api, task.id, *task.parent_id, *task.version); };
        after = [self]() -> QCoro::Task<void> {
            if (self) co_await self->reload();
        };
        break;
    }
    case ClientConfirm::Kind::deleteFile: {
        if (!confirm.file) co_return;
        const QString fileID = confirm.file->id;
        write = PlazaCRMWrites::deleteFile(clientID, fileID);
        // The note to the holds is made inside send and not in after, because runFlight skips
        // after once the page has closed.
        send = [api, clientID, fileID]() -> QCoro::Task<void> {
            co_await deleteRecordFile(*api, fileID);
            // Removed: an upload that made this file may attach it again.
            PlazaCRMWrites::fileRemoved(api->holds(), clientID, fileID);
        };
        after = [self]() -> QCoro::Task<void> {
            if (self) co_await self->reload();
            if (self) co_await self->loadTimeline();
        };
        break;
    }
    case ClientConfirm::Kind::removeContact: {
        if (!confirm.contact || !confirm.contact->id) {
            setActionError({});
            co_return;
        }
        const QString contactID = *confirm.contact->id;
        write = PlazaCRMWrites::removeContact(clientID, contactID);
        send = [api, contactID]() -> QCoro::Task<void> { co_await deleteCRMContact(*api, contactID); };
        after = [self]() -> QCoro::Task<void> {
            if (self) co_await self->reload();
        };
        break;
    }
    case ClientConfirm::Kind::removeCustom: {
        if (!m_profile) co_return;  // raised only from a loaded record's card
        QMap<QString, QString> custom = m_profile->client.custom.value_or(QMap<QString, QString>());
        if (!custom.contains(confirm.name)) co_return;  // already gone
        // A removal is sent as the whole map without the entry. With a = 1 and b = 2 stored and b
        // confirmed, the update carries custom with a = 1 alone.
        custom.remove(confirm.name);
        QJsonObject map;
        for (auto it = custom.cbegin(); it != custom.cend(); ++it) map.insert(it.key(), it.value());
        const QJsonObject fields{{QStringLiteral("custom"), map}};
        write = PlazaCRMWrites::update(clientID, fields);
        auto saved = std::make_shared<std::optional<PlazaRIR360Profile>>();
        send = [api, clientID, fields, saved]() -> QCoro::Task<void> { *saved = co_await rir360Update(*api, clientID, fields); };
        after = [self, saved]() -> QCoro::Task<void> {
            if (self) co_await self->adoptSaved(saved);
        };
        break;
    }
    case ClientConfirm::Kind::sendDraft: {
        const QString messageID = confirm.messageID;
        // Looked up now, while the timeline still lists the draft; the entry's id gives a later
        // read something to look for. It is empty when the draft is not on the first page.
        write = PlazaCRMWrites::sendDraft(clientID, messageID, draftEventID(messageID));
        send = [api, messageID]() -> QCoro::Task<void> { co_await sendCRMDraft(*api, messageID); };
        after = [self]() -> QCoro::Task<void> {
            if (self) co_await self->loadTimeline();
        };
        break;
    }
    case ClientConfirm::Kind::discardDraft: {
        const QString messageID = confirm.messageID;
        write = PlazaCRMWrites::discardDraft(clientID, messageID, draftEventID(messageID));
        send = [api, messageID]() -> QCoro::Task<void> { co_await discardCRMDraft(*api, messageID); };
        after = [self]() -> QCoro::Task<void> {
            if (self) co_await self->loadTimeline();
        };
        break;
    }
    }
    auto task = runFlight(write, send, after);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::changeStage(QString label) {
    // The stage shown already: nothing to change.
    if (!m_profile || m_profile->client.status == label) co_return;
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    // The record's version goes along, so a stage picked over a newer edit is refused.
    const std::optional<qint64> version = m_profile->record.version;
    auto saved = std::make_shared<std::optional<PlazaRIR360Profile>>();
    const std::function<QCoro::Task<void>()> send = [api, id, label, version, saved]() -> QCoro::Task<void> {
        *saved = co_await rir360ChangeStage(*api, id, label, version);
    };
    const std::function<QCoro::Task<void>()> after = [self, saved]() -> QCoro::Task<void> {
        // The answer to the write already holds the new record, so it is adopted without reading
        // it again, and the activity alone is fetched.
        if (self) co_await self->adoptSaved(saved);
        if (self) co_await self->loadTimeline();
    };
    auto task = runFlight(PlazaCRMWrites::stage(id, label), send, after);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveDeal() {
    if (!m_profile) co_return;
    // Worked out once and captured by value, so what is sent and what the holds compare with stay
    // the same while the user goes on typing.
    const QJsonObject changes = dealChanges();
    if (changes.isEmpty()) co_return;
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    const DealForm sent = m_form;
    auto saved = std::make_shared<std::optional<PlazaRIR360Profile>>();
    const std::function<QCoro::Task<void>()> send = [api, id, changes, saved]() -> QCoro::Task<void> {
        *saved = co_await rir360Update(*api, id, changes);
    };
    const std::function<QCoro::Task<void>()> after = [self, id, sent, saved]() -> QCoro::Task<void> {
        if (!self) co_return;
        // What was sent is saved: those fields follow the record as stored; typed since, kept.
        if (self->m_formBase && self->m_formClient == id) self->m_formBase = sent;
        co_await self->adoptSaved(saved);
        if (self) co_await self->loadTimeline();
    };
    auto task = runFlight(PlazaCRMWrites::update(id, changes), send, after);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::setTaskStatus(PlazaRIR360Profile::Task task, QString status) {
    if (task.status == status) co_return;
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QJsonObject fields{{QStringLiteral("status"), status}};
    const std::function<QCoro::Task<void>()> send = [api, task, fields]() -> QCoro::Task<void> {
        // The task's version goes along with the change. The reply is not used, so the record is
        // read again afterwards to show the new status.
        co_await rir360UpdateTask(*api, task.id, fields, task.version);
    };
    const std::function<QCoro::Task<void>()> after = [self]() -> QCoro::Task<void> {
        if (self) co_await self->reload();
    };
    auto running = runFlight(PlazaCRMWrites::updateTask(m_in.clientID, task.id, fields), send, after);
    co_await std::move(running);
}

QCoro::Task<void> PlazaClientRecordModel::useSuggestion(PlazaRIR360Profile::Suggestion suggestion) {
    QPointer<PlazaClientRecordModel> self(this);
    // A suggestion the service no longer makes (done meanwhile) is not acted on again.
    const auto offered = [this, &suggestion] {
        if (!m_profile || !m_profile->suggestions) return false;
        for (const auto& s : *m_profile->suggestions)
            if (s.id == suggestion.id) return true;
        return false;
    };
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> after = [self]() -> QCoro::Task<void> {
        if (self) co_await self->reload();
    };
    switch (suggestionUse(suggestion)) {
    case SuggestionUse::none: co_return;
    case SuggestionUse::draft: {
        // A draft suggestion sends nothing yet: it opens the compose sheet filled in. Its id
        // travels in the preset, so saving the sheet can name the suggestion it came from.
        ComposePreset preset{suggestion.draft->subject.value_or(QString()), suggestion.draft->body.value_or(QString()),
                             suggestion.id, std::nullopt};
        // Anything but "text" opens as an email, so an unknown channel ends up there too.
        setSheet(ClientSheet::compose(suggestion.draft->channel == u"text" ? ComposeKind::text : ComposeKind::email,
                                      preset));
        co_return;
    }
    case SuggestionUse::completeTask: {
        if (!offered()) co_return;
        // The task's current version goes along, so a task changed meanwhile is not
        // overwritten.
        std::optional<qint64> version;
        if (m_profile && m_profile->tasks)
            for (const auto& t : *m_profile->tasks)
                if (t.id == *suggestion.task_id) version = t.version;
        const QString taskID = *suggestion.task_id;
        const QJsonObject fields{{QStringLiteral("status"), QStringLiteral("Done")}};
        const std::function<QCoro::Task<void>()> send = [api, taskID, fields, version]() -> QCoro::Task<void> {
            co_await rir360UpdateTask(*api, taskID, fields, version);
        };
        auto task = runFlight(PlazaCRMWrites::updateTask(id, taskID, fields), send, after);
        co_await std::move(task);
        co_return;
    }
    case SuggestionUse::createTask: {
        if (!offered()) co_return;
        const QString name = suggestion.task->name;
        const QString due = suggestion.task->due_date.value_or(QString());
        const QString assignee;
        const std::function<QCoro::Task<void>()> send = [api, id, name, due, assignee]() -> QCoro::Task<void> {
            co_await createClientTask(*api, id, name, due, assignee);
        };
        // The ids of the tasks known before the write let a later read spot the new one. A loaded
        // record without tasks gives an empty list, so any task found later is new; no loaded
        // record gives no list at all, meaning it cannot be told.
        const PlazaCRMWrites::Before before =
            m_profile ? PlazaCRMWrites::Before(plazaIdsOf(m_profile->tasks.value_or(QList<PlazaRIR360Profile::Task>())))
                      : std::nullopt;
        auto task = runFlight(PlazaCRMWrites::createTask(id, name, due, assignee, before), send, after);
        co_await std::move(task);
        co_return;
    }
    }
}

QCoro::Task<void> PlazaClientRecordModel::openFollowUp() {
    QPointer<PlazaClientRecordModel> self(this);
    const std::function<QCoro::Task<void>()> work = [self]() -> QCoro::Task<void> {
        if (!self) co_return;
        const QString id = self->m_in.clientID;
        const PlazaSalesRecordActions actions = co_await salesRecordActions(self->m_api, id);
        if (!self) co_return;
        // Thrown inside run, so the text becomes the action error. The sheet opens only when the
        // board has the column.
        if (!actions.follow_up)
            throw PlazaAPIError::server(
                QStringLiteral("This record's board has no follow-up date column. Add a reminder instead."));
        ClientSheet sheet;
        sheet.kind = ClientSheet::Kind::followUp;
        sheet.actions = actions;
        self->setSheet(sheet);
    };
    co_await run(work);
}

QCoro::Task<void> PlazaClientRecordModel::attachFile(QString path) {
    if (m_saving) co_return;
    // The size is checked before anything is read, so a huge file is never loaded.
    const QFileInfo info(path);
    QString problem;
    QByteArray data;
    // A folder, a missing path and an empty file fail here as well as one over the limit, and all
    // get the same sentence.
    if (!info.isFile() || info.size() <= 0 || info.size() > kPlazaRecordFileMaxBytes) {
        problem = QStringLiteral("Choose a file up to 5 MB.");
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) problem = QStringLiteral("The file could not be read: %1").arg(file.errorString());
        else data = file.read(kPlazaRecordFileMaxBytes + 1);
    }
    if (!problem.isEmpty()) {
        setActionError(problem);
        co_await reload();
        co_return;
    }
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QString name = info.fileName();
    const QString id = m_in.clientID;
    const PlazaCRMWrites::Before before =
        m_profile ? PlazaCRMWrites::Before(plazaIdsOf(m_profile->files.value_or(QList<PlazaRIR360Profile::File>())))
                  : std::nullopt;
    // Built from the number of bytes actually read, not from the size the file system gave, so it
    // describes the data that is sent.
    const PlazaWrite write = PlazaCRMWrites::upload(id, name, data.size(), before);
    // The same file on the record already: say so in plain words, and send nothing.
    if (m_api.holds().isDone(write.key)) {
        setActionError(PlazaCRMWrites::alreadyAttached(name));
        co_return;
    }
    const std::function<QCoro::Task<void>()> send = [api, id, name, data, write]() -> QCoro::Task<void> {
        const PlazaCreatedID made = co_await uploadRecordFile(*api, id, name, data);
        // The file made is what keeps the upload final (whatever became of the page).
        PlazaCRMWrites::uploaded(api->holds(), write, made.id);
    };
    const std::function<QCoro::Task<void>()> after = [self]() -> QCoro::Task<void> {
        // The file list comes with the record and the entry about it with the activity, so both
        // are read again, each behind its own test of the page.
        if (self) co_await self->reload();
        if (self) co_await self->loadTimeline();
    };
    auto task = runFlight(write, send, after);
    co_await std::move(task);
}

// A download changes nothing on the service, so it goes past the holds and the saving flag. The
// caller's function receives the bytes and returns an error text, or an empty one when there is
// nothing to report.
QCoro::Task<void> PlazaClientRecordModel::saveFile(QString fileID,
                                                   std::function<QCoro::Task<QString>(QByteArray)> chooseAndWrite) {
    QPointer<PlazaClientRecordModel> self(this);
    std::exception_ptr error;
    QByteArray bytes;
    try {
        bytes = co_await downloadRecordFile(m_api, fileID);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        if (PlazaAPIError::isSignedOut(error)) {
            if (self->m_in.signedOut) self->m_in.signedOut();
        } else if (!isCancellation(error)) {
            self->setActionError(describe(error));
        }
        co_return;
    }
    // Awaited in a statement of its own: GCC mishandles a co_await inside a conditional
    // expression whose result is a class (the result is destroyed twice).
    QString failure;
    if (chooseAndWrite) failure = co_await chooseAndWrite(bytes);
    if (self && !failure.isEmpty()) self->setActionError(failure);
}

// The version is the one the sheet was opened with, passed in by the caller and not taken from
// m_profile, so a record read again meanwhile does not slip a newer version under an older edit.
QCoro::Task<void> PlazaClientRecordModel::saveDetails(qint64 version, std::optional<QString> name,
                                                      QMap<QString, QString> fields) {
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    auto saved = std::make_shared<std::optional<PlazaRIR360Profile>>();
    const std::function<QCoro::Task<void>()> send = [api, id, version, name, fields, saved]() -> QCoro::Task<void> {
        *saved = co_await rir360SaveDetails(*api, id, version, name, fields);
    };
    const std::function<QCoro::Task<void>()> after = [self, saved]() -> QCoro::Task<void> {
        if (self) co_await self->adoptSaved(saved);
    };
    auto task = sheetFlight(PlazaCRMWrites::details(id, name, fields), send, after);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveCustomField(std::optional<QString> originalKey, QString name,
                                                          QString value) {
    QPointer<PlazaClientRecordModel> self(this);
    const QMap<QString, QString> current =
        m_profile ? m_profile->client.custom.value_or(QMap<QString, QString>()) : QMap<QString, QString>();
    // customFields gets the old key beside the new name, so the edit is worked out on the whole
    // map. The full result is then sent as one update, the same shape that removing a field uses.
    const QMap<QString, QString> next = customFields(current, originalKey, name, value);
    QJsonObject map;
    for (auto it = next.cbegin(); it != next.cend(); ++it) map.insert(it.key(), it.value());
    const QJsonObject fields{{QStringLiteral("custom"), map}};
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    auto saved = std::make_shared<std::optional<PlazaRIR360Profile>>();
    const std::function<QCoro::Task<void>()> send = [api, id, fields, saved]() -> QCoro::Task<void> {
        *saved = co_await rir360Update(*api, id, fields);
    };
    const std::function<QCoro::Task<void>()> after = [self, saved]() -> QCoro::Task<void> {
        if (self) co_await self->adoptSaved(saved);
    };
    auto task = sheetFlight(PlazaCRMWrites::update(id, fields), send, after);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveContact(std::optional<PlazaCRMContact> contact, QString name,
                                                      QString title, QString email, QString phone, bool primary) {
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> after = [self]() -> QCoro::Task<void> {
        if (self) co_await self->reload();
    };
    // A contact with an id is updated in place; without one it is added. Only the adding passes on
    // the ids known before, because an update already names its contact.
    if (contact && contact->id) {
        const QString contactID = *contact->id;
        const std::function<QCoro::Task<void>()> send = [api, contactID, name, title, email, phone, primary]() -> QCoro::Task<void> {
            co_await updateCRMContact(*api, contactID, name, title, email, phone, primary);
        };
        auto task = sheetFlight(PlazaCRMWrites::updateContact(id, contactID, name, title, email, phone, primary), send, after);
        co_await std::move(task);
        co_return;
    }
    const std::function<QCoro::Task<void>()> send = [api, id, name, title, email, phone]() -> QCoro::Task<void> {
        co_await addCRMContact(*api, id, name, title, email, phone);
    };
    const PlazaCRMWrites::Before before = m_profile ? PlazaCRMWrites::Before(plazaIdsOf(m_profile->contacts)) : std::nullopt;
    auto task = sheetFlight(PlazaCRMWrites::addContact(id, name, title, email, phone, before), send, after);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveTask(std::optional<PlazaRIR360Profile::Task> task, QString name,
                                                   QString due, QString assignee) {
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> after = [self]() -> QCoro::Task<void> {
        if (self) co_await self->reload();
    };
    if (task) {
        const QJsonObject changes = PlazaCRMEdit::taskChanges(*task, name, due, assignee);
        // Saving an unchanged task sends nothing. The return is a normal one, so the sheet takes
        // it as success after the record was read again.
        if (changes.isEmpty()) {
            co_await reload();
            co_return;
        }
        const QString taskID = task->id;
        const std::optional<qint64> version = task->version;
        const std::function<QCoro::Task<void>()> send = [api, taskID, changes, version]() -> QCoro::Task<void> {
            co_await rir360UpdateTask(*api, taskID, changes, version);
        };
        auto running = sheetFlight(PlazaCRMWrites::updateTask(id, taskID, changes), send, after);
        co_await std::move(running);
        co_return;
    }
    // A new task: held for the client when its answer is lost, until a read of the tasks shows
    // whether it was made; "Add task" and this sheet's Save wait for it.
    const std::function<QCoro::Task<void>()> send = [api, id, name, due, assignee]() -> QCoro::Task<void> {
        co_await createClientTask(*api, id, name, due, assignee);
    };
    const PlazaCRMWrites::Before before =
        m_profile ? PlazaCRMWrites::Before(plazaIdsOf(m_profile->tasks.value_or(QList<PlazaRIR360Profile::Task>())))
                  : std::nullopt;
    auto running = sheetFlight(PlazaCRMWrites::createTask(id, name, due, assignee, before), send, after);
    co_await std::move(running);
}

// Turns a compose form into the write the holds know it by. It is asked for before the flight
// starts, so the known entries are those from before the new one was made.
PlazaWrite PlazaClientRecordModel::composeWrite(ComposeKind kind, const ComposeForm& form) const {
    const QString id = m_in.clientID;
    const PlazaCRMWrites::Before before = timelineIDs();
    switch (kind) {
    case ComposeKind::note: return PlazaCRMWrites::note(id, form.body, before);
    case ComposeKind::call:
    case ComposeKind::meeting: return PlazaCRMWrites::event(id, name(kind), form.title, form.body, before);
    case ComposeKind::email:
    case ComposeKind::text: return PlazaCRMWrites::draft(id, name(kind), form.body, form.recipient, before);
    }
    return {};
}

QCoro::Task<void> PlazaClientRecordModel::saveCompose(ComposeKind kind, ComposePreset preset, ComposeForm form) {
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> send = [api, id, kind, preset, form]() -> QCoro::Task<void> {
        switch (kind) {
        case ComposeKind::note: co_await rir360AddNote(*api, id, form.body); break;
        case ComposeKind::call:
        case ComposeKind::meeting: {
            const QString kindName = name(kind);
            co_await addClientEvent(*api, id, kindName, form.title, form.body, form.at);
            break;
        }
        case ComposeKind::email:
        case ComposeKind::text: {
            // The suggestion and the thread come from the preset and not from the form: the user
            // does not edit them, but the saved draft must keep its tie to them.
            PlazaClientDraft draft{name(kind), form.subject, form.body, form.recipient, preset.suggestion, preset.threadID};
            co_await saveClientDraft(*api, id, draft);
            break;
        }
        }
    };
    const std::function<QCoro::Task<void>()> after = [self]() -> QCoro::Task<void> {
        // The new entry shows in the timeline, so that is read first; the record follows because
        // its own data may have moved with it.
        if (self) co_await self->loadTimeline();
        if (self) co_await self->reload();
    };
    auto task = sheetFlight(composeWrite(kind, form), send, after);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveFollowUp(PlazaSalesRecordActions actions, QString day) {
    QPointer<PlazaClientRecordModel> self(this);
    if (!actions.follow_up) co_return;
    // The board item behind the client is the record the follow-up column belongs to.
    const QString itemID = actions.id;
    // The version of the board item from the actions, which goes with the item id above; the
    // version of the client record in m_profile is a different one.
    const qint64 version = actions.version;
    const QString column = actions.follow_up->column_id;
    PlazaAPI* api = &m_api;
    const std::function<QCoro::Task<void>()> send = [api, itemID, version, column, day]() -> QCoro::Task<void> {
        co_await setSalesFollowUp(*api, itemID, version, column, day);
    };
    const std::function<QCoro::Task<void>()> after = [self]() -> QCoro::Task<void> {
        if (!self) co_return;
        co_await self->reload();
        // reload tells the boards only when it got the record. This call makes sure they hear of
        // the new date even if that read failed; after a good read they are told twice.
        if (self) co_await self->callOnChanged();
    };
    auto task = sheetFlight(PlazaCRMWrites::followUp(m_in.clientID, day), send, after);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveReminder(QString title, QString day) {
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI* api = &m_api;
    const QString id = m_in.clientID;
    // The Work Plan as it stands before the reminder goes on it: what a read after a lost
    // answer tells the new reminder from.
    PlazaCRMWrites::Before before;
    try {
        const PlazaWorkPlan plan = co_await workPlan(m_api, QString());
        before = plazaIdsOf(PlazaCRMWrites::entriesOf(plan));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Signed out or cancelled ends the save here, before the reminder is sent, and the sheet
        // gets the error.
        if (PlazaAPIError::isSignedOut(error) || isCancellation(error)) std::rethrow_exception(error);
        // Not read: the reminder still goes out; a lost answer then waits for the user's check.
    }
    // The page closed while the plan was being read: nothing has been sent yet, so the reminder is
    // dropped and no hold is left behind.
    if (!self) co_return;
    const std::function<QCoro::Task<void>()> send = [api, id, title, day]() -> QCoro::Task<void> {
        co_await addRecordReminder(*api, id, title, day);
    };
    const std::function<QCoro::Task<void>()> after = [self]() -> QCoro::Task<void> {
        if (self) co_await self->loadTimeline();
    };
    // The plan was read before this call, so the flight begins just ahead of the reminder itself,
    // and the ids in before cannot include it.
    auto task = sheetFlight(PlazaCRMWrites::reminder(id, title, day, before), send, after);
    co_await std::move(task);
}
