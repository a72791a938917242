#include "clients/client_record_model.h"

#include "api/client_records.h"
#include "api/errors.h"
#include "api/rir360.h"
#include "api/plaza_api.h"
#include "api/sales.h"
#include "api/write_holds.h"
#include "clients/proposals/proposal_builder.h"
#include "customer_record/write_outcome.h"

#include <QFile>
#include <QFileInfo>

using namespace PlazaClientRecord;

// The work handed to run() is always built as a named local before the co_await: GCC 12
// mishandles a std::function temporary that lives across a co_await (see api/verbs.h).

namespace PlazaClientRecord {

QString describe(const std::exception_ptr& error) {
    try {
        return errorDescription(error);
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

}  // namespace PlazaClientRecord

namespace {

// An unclear write: the service may have done it (a lost answer, a gateway failure, an
// unreadable reply), as opposed to a lost session or a refusal in the service's own words.
bool isUnclear(const std::exception_ptr& error) { return PlazaCustomerRecord::mayHaveHappened(error); }

QString unclearText(PlazaClientRecordModel::Write write) {
    using W = PlazaClientRecordModel::Write;
    QString what;
    QString check = QStringLiteral("check it");
    switch (write) {
    case W::stage: what = QStringLiteral("The stage change may have been saved"); check = QStringLiteral("check the stage"); break;
    case W::archive: what = QStringLiteral("The archive may have gone through"); break;
    case W::followUp: what = QStringLiteral("The follow-up date may have been saved"); break;
    case W::deal: what = QStringLiteral("The deal change may have been saved"); check = QStringLiteral("check the deal"); break;
    case W::taskStatus: what = QStringLiteral("The task change may have been saved"); check = QStringLiteral("check the tasks"); break;
    case W::suggestion: what = QStringLiteral("The suggestion may have been used"); check = QStringLiteral("check the tasks"); break;
    case W::attach: what = QStringLiteral("The file may have been attached"); check = QStringLiteral("check the files"); break;
    case W::deleteTask: what = QStringLiteral("The task may have been deleted"); check = QStringLiteral("check the tasks"); break;
    case W::deleteFile: what = QStringLiteral("The file may have been removed"); check = QStringLiteral("check the files"); break;
    case W::removeContact: what = QStringLiteral("The contact may have been removed"); check = QStringLiteral("check the contacts"); break;
    case W::removeCustom:
    case W::custom: what = QStringLiteral("The custom field change may have been saved"); check = QStringLiteral("check the fields"); break;
    case W::sendDraft: what = QStringLiteral("The draft may have been sent"); check = QStringLiteral("check the activity"); break;
    case W::discardDraft: what = QStringLiteral("The draft may have been discarded"); check = QStringLiteral("check the activity"); break;
    case W::note: what = QStringLiteral("The note may have been saved"); check = QStringLiteral("check the activity"); break;
    case W::call: what = QStringLiteral("The call may have been logged"); check = QStringLiteral("check the activity"); break;
    case W::meeting: what = QStringLiteral("The meeting may have been logged"); check = QStringLiteral("check the activity"); break;
    case W::emailDraft:
    case W::textDraft: what = QStringLiteral("The draft may have been saved"); check = QStringLiteral("check the activity"); break;
    case W::contact: what = QStringLiteral("The contact may have been saved"); check = QStringLiteral("check the contacts"); break;
    case W::details: what = QStringLiteral("The record details may have been saved"); break;
    case W::reminder: what = QStringLiteral("The reminder may have been added"); check = QStringLiteral("check the activity"); break;
    }
    return what + QStringLiteral(", but its reply could not be read. The record was reloaded; ") + check +
           QStringLiteral(" before trying again.");
}

}  // namespace

PlazaClientRecordModel::PlazaClientRecordModel(PlazaAPI& api, Inputs inputs, QObject* parent)
    : QObject(parent), m_api(api), m_in(std::move(inputs)) {
    // A hold of this client set or lifted by the record open elsewhere (or open before).
    connect(&m_api.holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(unclearPrefix()) || key == taskHoldKey(m_in.clientID)) emit changed();
    });
}

PlazaClientRecordModel::~PlazaClientRecordModel() = default;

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

QString PlazaClientRecordModel::taskHoldKey(const QString& clientID) { return QStringLiteral("clients.task/") + clientID; }

bool PlazaClientRecordModel::uncertainTask() const { return m_api.holds().isHeld(taskHoldKey(m_in.clientID)); }

void PlazaClientRecordModel::clearUncertainTask() {
    if (!uncertainTask()) return;
    m_api.holds().release(taskHoldKey(m_in.clientID));
    emit changed();
}

void PlazaClientRecordModel::setMeta(std::shared_ptr<const PlazaRIR360Meta> meta) {
    m_in.meta = std::move(meta);
    emit changed();
}

QString PlazaClientRecordModel::unclearKey(const QString& clientID, Write write) {
    return QStringLiteral("clients.unclear/") + clientID + u'/' + QString::number(int(write)).rightJustified(2, u'0');
}

QString PlazaClientRecordModel::unclearPrefix() const { return QStringLiteral("clients.unclear/") + m_in.clientID + u'/'; }

bool PlazaClientRecordModel::refused(Write write) const { return m_api.holds().isHeld(unclearKey(m_in.clientID, write)); }

QString PlazaClientRecordModel::unclearNotice() const {
    return m_api.holds().noticesUnder(unclearPrefix()).join(QLatin1Char(' '));  // in the order of the writes
}

void PlazaClientRecordModel::acknowledgeUnclear() {
    const QStringList keys = m_api.holds().heldUnder(unclearPrefix());
    if (keys.isEmpty()) return;
    for (const QString& key : keys) m_api.holds().release(key);
    emit changed();
}

void PlazaClientRecordModel::holdUnclear(PlazaAPI& api, const QString& clientID, Write write) {
    PlazaWriteHolds::Hold hold;
    hold.notice = unclearText(write);
    api.holds().hold(unclearKey(clientID, write), std::move(hold));
}

void PlazaClientRecordModel::markUnclear(Write write) {
    holdUnclear(m_api, m_in.clientID, write);
    emit changed();
}

void PlazaClientRecordModel::setSheet(std::optional<ClientSheet> sheet) {
    m_sheet = std::move(sheet);
    emit sheetChanged();
}

void PlazaClientRecordModel::setConfirm(std::optional<ClientConfirm> confirm) {
    m_confirm = std::move(confirm);
    emit confirmChanged();
}

void PlazaClientRecordModel::setDealForm(const DealForm& form) {
    if (m_form == form) return;
    m_form = form;
    emit changed();
}

void PlazaClientRecordModel::applyForm(const PlazaRIR360Profile& profile) {
    // Any write reads the record again; a value typed and not yet saved (one that differs from
    // what the record said when it was last shown) stays, the others follow the record.
    const DealForm fresh = DealForm::from(profile);
    if (!m_formBase || m_formClient != profile.client.id) {
        m_form = fresh;
    } else {
        const DealForm& base = *m_formBase;
        const auto keep = [](QString& typed, const QString& was, const QString& now) {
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
    m_formBase = fresh;
    m_formClient = profile.client.id;
    emit changed();
}

QJsonObject PlazaClientRecordModel::dealChanges() const {
    if (!m_profile) return {};
    return PlazaClientRecord::dealChanges(m_form, *m_profile, m_in.meta != nullptr);
}

void PlazaClientRecordModel::setActionError(const QString& text) {
    if (m_actionError == text) return;
    m_actionError = text;
    emit changed();
}

void PlazaClientRecordModel::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    emit changed();
}

bool PlazaClientRecordModel::adopt(const PlazaRIR360Profile& reply) {
    if (reply.client.id != m_in.clientID) return false;
    m_profile = reply;
    ++m_revision;
    applyForm(reply);
    return true;
}

QCoro::Task<void> PlazaClientRecordModel::callOnChanged() {
    if (!m_in.onChanged) co_return;
    auto onChanged = m_in.onChanged;
    co_await onChanged();
}

QCoro::Task<void> PlazaClientRecordModel::load() {
    QPointer<PlazaClientRecordModel> self(this);
    const quint64 generation = ++m_loadGeneration;
    m_loadError.clear();
    if (m_profile && m_profile->client.id != m_in.clientID) {
        m_profile.reset();
        ++m_revision;
        m_timeline.reset();
    }
    emit changed();
    const QString id = m_in.clientID;
    PlazaAPI& api = m_api;
    // The record lists the client's proposals: read after a create whose answer was lost, it
    // shows whether that create happened.
    const quint64 stamp = api.holds().readStarted();
    std::exception_ptr error;
    std::optional<PlazaRIR360Profile> reply;
    try {
        reply = co_await rir360Profile(m_api, id);
    } catch (...) {
        error = std::current_exception();
    }
    if (reply) api.holds().settle(PlazaProposalBuilderModel::holdKey(id), stamp);
    if (!self || generation != self->m_loadGeneration) co_return;
    if (reply) {
        self->m_profile = *reply;
        ++self->m_revision;
        self->applyForm(*reply);
        co_await self->loadTimeline();
        co_return;
    }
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

QCoro::Task<void> PlazaClientRecordModel::reload() {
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
    if (reply) api.holds().settle(PlazaProposalBuilderModel::holdKey(id), stamp);
    if (!self) co_return;
    if (reply) {
        if (self->adopt(*reply)) co_await self->callOnChanged();
        co_return;
    }
    if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_in.signedOut) self->m_in.signedOut();
        co_return;
    }
    self->setActionError(describe(error));
}

QCoro::Task<void> PlazaClientRecordModel::loadTimeline() {
    QPointer<PlazaClientRecordModel> self(this);
    const QString kind = m_timelineKind;
    const QString id = m_in.clientID;
    if (!m_timelineError.isEmpty()) {
        m_timelineError.clear();
        emit timelineChanged();
    }
    std::exception_ptr error;
    std::optional<PlazaRIR360Timeline> page;
    try {
        const std::optional<QString> none;
        page = co_await rir360Timeline(m_api, id, kind, none, none);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (page) {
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
    self->m_timelineError = describe(error);
    emit self->timelineChanged();
}

QCoro::Task<void> PlazaClientRecordModel::loadEarlierTimeline() {
    QPointer<PlazaClientRecordModel> self(this);
    if (!m_timeline || !m_timeline->next_before || !m_timeline->next_before_id) co_return;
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

void PlazaClientRecordModel::setTimelineKind(const QString& kind) {
    if (m_timelineKind == kind) return;
    m_timelineKind = kind;
    emit timelineChanged();
    start(loadTimeline());
}

QCoro::Task<void> PlazaClientRecordModel::run(std::function<QCoro::Task<void>()> work) {
    auto task = runWrite(std::move(work), std::nullopt);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::runWrite(std::function<QCoro::Task<void>()> work, std::optional<Write> write) {
    if (m_saving) co_return;
    if (write && refused(*write)) {
        emit unclearRefused();
        co_return;
    }
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI& api = m_api;
    const QString clientID = m_in.clientID;
    setSaving(true);
    std::exception_ptr error;
    try {
        co_await work();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) {
        // The page closed meanwhile: a write that may have happened is still held for the client.
        if (write && error && isUnclear(error) && !PlazaAPIError::isSignedOut(error)) holdUnclear(api, clientID, *write);
        co_return;
    }
    if (!error) {
        self->setActionError({});
    } else if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_in.signedOut) self->m_in.signedOut();
    } else if (write && isUnclear(error)) {
        // It may have happened: say so, read the record again, and hold the same write back.
        self->setActionError({});
        self->markUnclear(*write);
        if (*write == Write::archive) {
            co_await self->settleArchive();
        } else {
            co_await self->reload();
        }
        if (!self) co_return;
    } else {
        self->setActionError(describe(error));
        co_await self->reload();
        if (!self) co_return;
    }
    self->setSaving(false);
}

QCoro::Task<void> PlazaClientRecordModel::settleArchive() {
    QPointer<PlazaClientRecordModel> self(this);
    const QString id = m_in.clientID;
    std::exception_ptr error;
    std::optional<PlazaRIR360Profile> reply;
    try {
        reply = co_await rir360Profile(m_api, id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (reply) {
        // Still there: the archive did not take, or not yet; the notice asks the user to look.
        self->adopt(*reply);
        emit self->changed();
        co_return;
    }
    if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_in.signedOut) self->m_in.signedOut();
        co_return;
    }
    // Only an answer that says the record is gone means archived; any other refusal (a 403, a
    // 429 with a message) leaves the archive unsettled.
    const auto gone = [](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const PlazaAPIError& api) {
            return api.kind() == PlazaAPIError::Kind::server && (api.status() == 404 || api.status() == 410);
        } catch (...) {
        }
        return false;
    };
    if (error && gone(error)) {
        // The service says the record is no longer there: it was archived.
        self->m_api.holds().release(unclearKey(self->m_in.clientID, Write::archive));
        co_await self->callOnChanged();
        if (self && self->m_in.onArchived) self->m_in.onArchived();
        co_return;
    }
    self->setActionError(describe(error));
}

QCoro::Task<void> PlazaClientRecordModel::runConfirmed(ClientConfirm confirm) {
    setConfirm(std::nullopt);
    QPointer<PlazaClientRecordModel> self(this);
    const std::function<QCoro::Task<void>()> work = [self, confirm]() -> QCoro::Task<void> {
        if (!self) co_return;
        PlazaAPI& api = self->m_api;
        const QString clientID = self->m_in.clientID;
        switch (confirm.kind) {
        case ClientConfirm::Kind::archive: {
            co_await archiveRecord(api, clientID, confirm.version);
            if (!self) co_return;
            co_await self->callOnChanged();
            if (self && self->m_in.onArchived) self->m_in.onArchived();
            break;
        }
        case ClientConfirm::Kind::deleteTask: {
            if (!confirm.task || !confirm.task->parent_id || !confirm.task->version) co_return;
            co_await rir360DeleteTask(api, confirm.task->id, *confirm.task->parent_id, *confirm.task->version);
            if (self) co_await self->reload();
            break;
        }
        case ClientConfirm::Kind::deleteFile: {
            if (!confirm.file) co_return;
            co_await deleteRecordFile(api, confirm.file->id);
            if (self) co_await self->reload();
            if (self) co_await self->loadTimeline();
            break;
        }
        case ClientConfirm::Kind::removeContact: {
            if (!confirm.contact || !confirm.contact->id) co_return;
            co_await deleteCRMContact(api, *confirm.contact->id);
            if (self) co_await self->reload();
            break;
        }
        case ClientConfirm::Kind::removeCustom: {
            if (!self->m_profile) co_return;  // raised only from a loaded record's card
            QMap<QString, QString> custom = self->m_profile->client.custom.value_or(QMap<QString, QString>());
            custom.remove(confirm.name);
            QJsonObject map;
            for (auto it = custom.cbegin(); it != custom.cend(); ++it) map.insert(it.key(), it.value());
            const QJsonObject fields{{QStringLiteral("custom"), map}};
            const PlazaRIR360Profile reply = co_await rir360Update(api, clientID, fields);
            if (self && self->adopt(reply)) co_await self->callOnChanged();
            break;
        }
        case ClientConfirm::Kind::sendDraft: {
            co_await sendCRMDraft(api, confirm.messageID);
            if (self) co_await self->loadTimeline();
            break;
        }
        case ClientConfirm::Kind::discardDraft: {
            co_await discardCRMDraft(api, confirm.messageID);
            if (self) co_await self->loadTimeline();
            break;
        }
        }
    };
    std::optional<Write> write;
    switch (confirm.kind) {
    case ClientConfirm::Kind::archive: write = Write::archive; break;
    case ClientConfirm::Kind::deleteTask: write = Write::deleteTask; break;
    case ClientConfirm::Kind::deleteFile: write = Write::deleteFile; break;
    case ClientConfirm::Kind::removeContact: write = Write::removeContact; break;
    case ClientConfirm::Kind::removeCustom: write = Write::removeCustom; break;
    case ClientConfirm::Kind::sendDraft: write = Write::sendDraft; break;
    case ClientConfirm::Kind::discardDraft: write = Write::discardDraft; break;
    }
    auto task = runWrite(work, write);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::changeStage(QString label) {
    QPointer<PlazaClientRecordModel> self(this);
    const std::function<QCoro::Task<void>()> work = [self, label]() -> QCoro::Task<void> {
        if (!self) co_return;
        // The record's version goes along, so a stage picked over a newer edit is refused.
        const std::optional<qint64> version = self->m_profile ? self->m_profile->record.version : std::nullopt;
        const QString id = self->m_in.clientID;
        const PlazaRIR360Profile reply = co_await rir360ChangeStage(self->m_api, id, label, version);
        if (!self) co_return;
        if (self->adopt(reply)) co_await self->callOnChanged();
        if (self) co_await self->loadTimeline();
    };
    auto task = runWrite(work, Write::stage);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveDeal() {
    QPointer<PlazaClientRecordModel> self(this);
    const std::function<QCoro::Task<void>()> work = [self]() -> QCoro::Task<void> {
        if (!self || !self->m_profile) co_return;
        const QJsonObject changes = self->dealChanges();
        if (changes.isEmpty()) co_return;
        const QString id = self->m_in.clientID;
        const DealForm sent = self->m_form;
        const PlazaRIR360Profile reply = co_await rir360Update(self->m_api, id, changes);
        if (!self) co_return;
        // What was sent is saved: those fields follow the record as stored; typed since, kept.
        if (self->m_formBase && self->m_formClient == id) self->m_formBase = sent;
        if (self->adopt(reply)) co_await self->callOnChanged();
        if (self) co_await self->loadTimeline();
    };
    auto task = runWrite(work, Write::deal);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::setTaskStatus(PlazaRIR360Profile::Task task, QString status) {
    QPointer<PlazaClientRecordModel> self(this);
    const std::function<QCoro::Task<void>()> work = [self, task, status]() -> QCoro::Task<void> {
        if (!self) co_return;
        const QJsonObject fields{{QStringLiteral("status"), status}};
        co_await rir360UpdateTask(self->m_api, task.id, fields, task.version);
        if (self) co_await self->reload();
    };
    auto running = runWrite(work, Write::taskStatus);
    co_await std::move(running);
}

QCoro::Task<void> PlazaClientRecordModel::useSuggestion(PlazaRIR360Profile::Suggestion suggestion) {
    QPointer<PlazaClientRecordModel> self(this);
    switch (suggestionUse(suggestion)) {
    case SuggestionUse::none: co_return;
    case SuggestionUse::draft: {
        ComposePreset preset{suggestion.draft->subject.value_or(QString()), suggestion.draft->body.value_or(QString()),
                             suggestion.id, std::nullopt};
        setSheet(ClientSheet::compose(suggestion.draft->channel == u"text" ? ComposeKind::text : ComposeKind::email,
                                      preset));
        co_return;
    }
    case SuggestionUse::completeTask: {
        const std::function<QCoro::Task<void>()> work = [self, suggestion]() -> QCoro::Task<void> {
            if (!self) co_return;
            // The task's current version goes along, so a task changed meanwhile is not
            // overwritten.
            std::optional<qint64> version;
            if (self->m_profile && self->m_profile->tasks)
                for (const auto& t : *self->m_profile->tasks)
                    if (t.id == *suggestion.task_id) version = t.version;
            const QJsonObject fields{{QStringLiteral("status"), QStringLiteral("Done")}};
            co_await rir360UpdateTask(self->m_api, *suggestion.task_id, fields, version);
            if (self) co_await self->reload();
        };
        auto task = runWrite(work, Write::suggestion);
        co_await std::move(task);
        co_return;
    }
    case SuggestionUse::createTask: {
        const std::function<QCoro::Task<void>()> work = [self, suggestion]() -> QCoro::Task<void> {
            if (!self) co_return;
            const QString id = self->m_in.clientID;
            const QString name = suggestion.task->name;
            const QString due = suggestion.task->due_date.value_or(QString());
            const QString assignee;
            co_await createClientTask(self->m_api, id, name, due, assignee);
            if (self) co_await self->reload();
        };
        auto task = runWrite(work, Write::suggestion);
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
    QPointer<PlazaClientRecordModel> self(this);
    const std::function<QCoro::Task<void>()> work = [self, path]() -> QCoro::Task<void> {
        if (!self) co_return;
        // The size is checked before anything is read, so a huge file is never loaded.
        const QFileInfo info(path);
        if (!info.isFile() || info.size() <= 0 || info.size() > kPlazaRecordFileMaxBytes)
            throw PlazaAPIError::server(QStringLiteral("Choose a file up to 5 MB."));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw PlazaAPIError::server(QStringLiteral("The file could not be read: %1").arg(file.errorString()));
        const QByteArray data = file.read(kPlazaRecordFileMaxBytes + 1);
        const QString name = info.fileName();
        const QString id = self->m_in.clientID;
        co_await uploadRecordFile(self->m_api, id, name, data);
        if (self) co_await self->reload();
        if (self) co_await self->loadTimeline();
    };
    auto task = runWrite(work, Write::attach);
    co_await std::move(task);
}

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

QCoro::Task<void> PlazaClientRecordModel::saveDetails(qint64 version, std::optional<QString> name,
                                                      QMap<QString, QString> fields) {
    QPointer<PlazaClientRecordModel> self(this);
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> work = [self, id, version, name, fields]() -> QCoro::Task<void> {
        if (!self) co_return;
        const PlazaRIR360Profile reply = co_await rir360SaveDetails(self->m_api, id, version, name, fields);
        if (self && self->adopt(reply)) co_await self->callOnChanged();
    };
    auto task = sheetWrite(Write::details, work);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveCustomField(std::optional<QString> originalKey, QString name,
                                                          QString value) {
    QPointer<PlazaClientRecordModel> self(this);
    const QMap<QString, QString> current =
        m_profile ? m_profile->client.custom.value_or(QMap<QString, QString>()) : QMap<QString, QString>();
    const QMap<QString, QString> next = customFields(current, originalKey, name, value);
    QJsonObject map;
    for (auto it = next.cbegin(); it != next.cend(); ++it) map.insert(it.key(), it.value());
    const QJsonObject fields{{QStringLiteral("custom"), map}};
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> work = [self, id, fields]() -> QCoro::Task<void> {
        if (!self) co_return;
        const PlazaRIR360Profile reply = co_await rir360Update(self->m_api, id, fields);
        if (self && self->adopt(reply)) co_await self->callOnChanged();
    };
    auto task = sheetWrite(Write::custom, work);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveContact(std::optional<PlazaCRMContact> contact, QString name,
                                                      QString title, QString email, QString phone, bool primary) {
    QPointer<PlazaClientRecordModel> self(this);
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> work = [self, id, contact, name, title, email, phone,
                                                     primary]() -> QCoro::Task<void> {
        if (!self) co_return;
        if (contact && contact->id) {
            const QString contactID = *contact->id;
            co_await updateCRMContact(self->m_api, contactID, name, title, email, phone, primary);
        } else {
            co_await addCRMContact(self->m_api, id, name, title, email, phone);
        }
        if (self) co_await self->reload();
    };
    auto task = sheetWrite(Write::contact, work);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveTask(std::optional<PlazaRIR360Profile::Task> task, QString name,
                                                   QString due, QString assignee) {
    QPointer<PlazaClientRecordModel> self(this);
    if (task) {
        const QJsonObject changes = PlazaCRMEdit::taskChanges(*task, name, due, assignee);
        if (!changes.isEmpty()) {
            const QString taskID = task->id;
            co_await rir360UpdateTask(m_api, taskID, changes, task->version);
        }
        if (self) co_await self->reload();
        co_return;
    }
    const QString id = m_in.clientID;
    PlazaAPI& api = m_api;
    std::exception_ptr error;
    try {
        co_await createClientTask(m_api, id, name, due, assignee);
    } catch (...) {
        error = std::current_exception();
    }
    // Held on the API client, also when the page closed meanwhile.
    if (error && isUnclear(error)) {
        PlazaWriteHolds::Hold hold;
        hold.notice = QStringLiteral("The task may have been created.");
        api.holds().hold(taskHoldKey(id), std::move(hold));
    }
    if (!self) {
        if (error) std::rethrow_exception(error);
        co_return;
    }
    if (!error) {
        co_await self->reload();
        co_return;
    }
    if (isUnclear(error)) {
        emit self->changed();
        co_await self->reload();
    }
    std::rethrow_exception(error);
}

QCoro::Task<void> PlazaClientRecordModel::saveCompose(ComposeKind kind, ComposePreset preset, ComposeForm form) {
    QPointer<PlazaClientRecordModel> self(this);
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> work = [self, id, kind, preset, form]() -> QCoro::Task<void> {
        if (!self) co_return;
        switch (kind) {
        case ComposeKind::note: co_await rir360AddNote(self->m_api, id, form.body); break;
        case ComposeKind::call:
        case ComposeKind::meeting: {
            const QString kindName = name(kind);
            co_await addClientEvent(self->m_api, id, kindName, form.title, form.body, form.at);
            break;
        }
        case ComposeKind::email:
        case ComposeKind::text: {
            PlazaClientDraft draft{name(kind), form.subject, form.body, form.recipient, preset.suggestion, preset.threadID};
            co_await saveClientDraft(self->m_api, id, draft);
            break;
        }
        }
        if (self) co_await self->loadTimeline();
        if (self) co_await self->reload();
    };
    Write write = Write::note;
    switch (kind) {
    case ComposeKind::note: write = Write::note; break;
    case ComposeKind::call: write = Write::call; break;
    case ComposeKind::meeting: write = Write::meeting; break;
    case ComposeKind::email: write = Write::emailDraft; break;
    case ComposeKind::text: write = Write::textDraft; break;
    }
    auto task = sheetWrite(write, work);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveFollowUp(PlazaSalesRecordActions actions, QString day) {
    QPointer<PlazaClientRecordModel> self(this);
    if (!actions.follow_up) co_return;
    // The board item behind the client is the record the follow-up column belongs to.
    const QString itemID = actions.id;
    const qint64 version = actions.version;
    const QString column = actions.follow_up->column_id;
    const std::function<QCoro::Task<void>()> work = [self, itemID, version, column, day]() -> QCoro::Task<void> {
        if (!self) co_return;
        co_await setSalesFollowUp(self->m_api, itemID, version, column, day);
        if (!self) co_return;
        co_await self->reload();
        if (self) co_await self->callOnChanged();
    };
    auto task = sheetWrite(Write::followUp, work);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::saveReminder(QString title, QString day) {
    QPointer<PlazaClientRecordModel> self(this);
    const QString id = m_in.clientID;
    const std::function<QCoro::Task<void>()> work = [self, id, title, day]() -> QCoro::Task<void> {
        if (!self) co_return;
        co_await addRecordReminder(self->m_api, id, title, day);
        if (self) co_await self->loadTimeline();
    };
    auto task = sheetWrite(Write::reminder, work);
    co_await std::move(task);
}

QCoro::Task<void> PlazaClientRecordModel::sheetWrite(Write write, std::function<QCoro::Task<void>()> work) {
    // A write that may already have happened is not sent again until the user has checked.
    if (refused(write)) throw PlazaAPIError::server(unclearText(write));
    QPointer<PlazaClientRecordModel> self(this);
    PlazaAPI& api = m_api;
    const QString clientID = m_in.clientID;
    std::exception_ptr error;
    try {
        co_await work();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    if (!self && isUnclear(error) && !PlazaAPIError::isSignedOut(error)) holdUnclear(api, clientID, write);
    if (!self || !isUnclear(error)) std::rethrow_exception(error);
    self->markUnclear(write);
    co_await self->reload();
    if (self) co_await self->loadTimeline();
    throw PlazaAPIError::server(unclearText(write));
}
