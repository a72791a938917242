#include "payroll/payroll_actions.h"

#include "api/errors.h"
#include "api/payroll.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "money/money_text.h"
#include "platform/desktop_seams.h"
#include "screenkit/screen_load.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>

namespace {

const QString kDraft = QStringLiteral("Draft");
const QString kApproved = QStringLiteral("Approved");
const QString kExported = QStringLiteral("Exported");
const QString kExportAdvice = QStringLiteral(" The approved CSV can be downloaded again from this pay period.");

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QJsonObject parsed(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// The adjustments of a period that match one add: the same person, kind, amount and reason.
int matchingAdjustments(const PlazaPayrollPeriod& period, const QJsonObject& add) {
    int n = 0;
    for (const PlazaPayrollLine& line : period.lines)
        for (const PlazaPayrollLine::Adjustment& a : line.adjustmentList())
            n += line.user_id == add.value("user_id").toString() && a.kind == add.value("kind").toString() &&
                 a.amount_cents == add.value("amount_cents").toInteger() && a.note == add.value("note").toString();
    return n;
}

QJsonObject personJson(const PlazaPayrollPersonUpdate& u) {
    return QJsonObject{{"included", u.included}, {"pay_type", u.pay_type}, {"rate_cents", u.rate_cents},
                       {"hubstaff_name", u.hubstaff_name}, {"start_date", u.start_date}};
}

QString joinedNames(const QStringList& names) {
    if (names.size() <= 1) return names.value(0);
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

}  // namespace

PlazaPayrollActions& PlazaPayrollActions::of(NativeOwnerModel& desk) {
    if (auto* existing = desk.findChild<PlazaPayrollActions*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new PlazaPayrollActions(desk);
}

PlazaPayrollActions::PlazaPayrollActions(NativeOwnerModel& desk) : QObject(&desk), m_desk(desk) {
    connect(&desk, &NativeOwnerModel::changed, this, [this] {
        keepTypedNotes();
        checkConfirmations();
        emit changed();
    });
    // Every read of the desk's own (a refresh, a picked period, the reload after a write) can
    // settle a held write.
    connect(&desk, &NativeOwnerModel::payrollRead, this, [this](const PlazaPayrollOverview& overview, quint64 stamp) {
        if (!settleFrom(overview, stamp).isEmpty()) emit changed();
    });
    connect(&desk.api().holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("payroll."))) emit changed();
    });
}

// ---- texts ---------------------------------------------------------------------------------

QString PlazaPayrollActions::scheduleLine(const PlazaPayrollSettings& settings) {
    return QStringLiteral("Schedule: ") +
           (settings.frequency == QLatin1String("biweekly") ? QStringLiteral("every two weeks") : QStringLiteral("weekly")) +
           QStringLiteral(" \u00B7 begins ") + settings.anchor;
}

QString PlazaPayrollActions::personLine(const PlazaPayrollPerson& p) {
    return (p.pay_type == QLatin1String("salary") ? QStringLiteral("Annual salary ") : QStringLiteral("Hourly rate ")) +
           plazaMoneyText(p.rate_cents) + QStringLiteral(" \u00B7 ") + (p.included ? QStringLiteral("Included") : QStringLiteral("Excluded"));
}

QString PlazaPayrollActions::lineDetail(const PlazaPayrollLine& l) {
    if (l.pay_type == QLatin1String("salary")) return QStringLiteral("Annual salary ") + plazaMoneyText(l.rate_cents);
    return plazaMoneyText(l.rate_cents) + QStringLiteral("/hour \u00B7 ") + plazaPayrollHours(l.seconds) + QStringLiteral(" hours");
}

QString PlazaPayrollActions::periodLabel(const PlazaPayrollPeriodSummary& p) {
    return p.start + QStringLiteral(" \u2013 ") + p.end + QStringLiteral(" \u00B7 ") + p.status;
}

QString PlazaPayrollActions::actionTitle() const {
    return m_desk.pendingPayrollAction == QStringLiteral("approve") ? QStringLiteral("Approve this payroll?")
                                                                    : QStringLiteral("Reopen this payroll?");
}

QString PlazaPayrollActions::actionButton() const {
    return m_desk.pendingPayrollAction == QStringLiteral("approve") ? QStringLiteral("Approve payroll") : QStringLiteral("Reopen payroll");
}

QString PlazaPayrollActions::actionMessage() const {
    if (!m_desk.payroll) return {};
    const PlazaPayrollPeriod& p = m_desk.payroll->period;
    return p.start + QStringLiteral(" through ") + p.end + QStringLiteral(" \u00B7 ") + plazaMoneyText(p.totals.gross_cents) +
           QStringLiteral(" gross for ") + QString::number(p.totals.people) +
           QStringLiteral(" people. Approval freezes these figures until reopened. Paying people happens in your payroll provider.");
}

QString PlazaPayrollActions::exportMessage() const {
    if (!m_desk.payroll) return {};
    const PlazaPayrollPeriod& p = m_desk.payroll->period;
    return QStringLiteral("Export ") + p.start + QStringLiteral(" through ") + p.end + QStringLiteral(", ") +
           plazaMoneyText(p.totals.gross_cents) + QStringLiteral(" gross for ") + QString::number(p.totals.people) +
           QStringLiteral(" people. Plaza records the export; paying staff remains in your payroll provider.");
}

QString PlazaPayrollActions::exportFileName() const {
    if (!m_desk.payroll) return {};
    const PlazaPayrollPeriod& p = m_desk.payroll->period;
    return PlazaFileDialogs::safeFileName(QStringLiteral("payroll-") + p.start + QStringLiteral("-to-") + p.end + QStringLiteral(".csv"),
                                          QStringLiteral("payroll.csv"));
}

QString PlazaPayrollActions::approvalBlockedReason() const {
    if (busy() || !m_desk.payroll || m_desk.payroll->period.status != kDraft) return {};
    const PlazaPayrollPeriod& p = m_desk.payroll->period;
    if (p.lines.isEmpty()) return QStringLiteral("There are no pay lines to approve in this period.");
    QStringList missing;
    for (const PlazaPayrollLine& l : p.lines)
        if (l.needs_rate) missing << l.name;
    if (!missing.isEmpty())
        return QStringLiteral("Set a pay rate for ") + joinedNames(missing) + QStringLiteral(" in Team pay settings before approving.");
    return {};
}

QString PlazaPayrollActions::startDateProblem() const {
    return personStartDateValid() ? QString() : QStringLiteral("Enter the start date as YYYY-MM-DD, or leave it empty.");
}

// ---- held writes ---------------------------------------------------------------------------

QString PlazaPayrollActions::heldNotice(const QString& key) const {
    const auto hold = m_desk.api().holds().held(key);
    return hold ? hold->notice : QString();
}

bool PlazaPayrollActions::adjustmentHeld() const {
    const QString start = m_desk.showingAdjustment && !m_adjustmentStart.isEmpty() ? m_adjustmentStart : shownStart();
    return m_desk.api().holds().isHeld(adjustmentKey(start));
}
bool PlazaPayrollActions::removalHeld(const QString& id) const { return m_desk.api().holds().isHeld(removalKey(id)); }
bool PlazaPayrollActions::personHeld(const QString& id) const { return m_desk.api().holds().isHeld(personKey(id)); }
bool PlazaPayrollActions::notesHeld() const { return m_desk.api().holds().isHeld(notesKey(shownStart())); }
bool PlazaPayrollActions::actionHeld(const QString& action) const {
    return m_desk.api().holds().isHeld(actionKey(action, shownStart()));
}
bool PlazaPayrollActions::exportHeld() const { return m_desk.api().holds().isHeld(exportKey(shownStart())); }

QStringList PlazaPayrollActions::heldNotices() const {
    QStringList out;
    if (!m_desk.payroll) return out;
    const PlazaWriteHolds& holds = m_desk.api().holds();
    const QString start = shownStart();
    QSet<QString> shownAdjustments;
    for (const PlazaPayrollLine& l : m_desk.payroll->period.lines)
        for (const PlazaPayrollLine::Adjustment& a : l.adjustmentList()) shownAdjustments.insert(a.id);
    for (const QString& key : holds.heldUnder(QStringLiteral("payroll."))) {
        const QString record = key.section(u'/', 1);
        const bool concerns = key.startsWith(QLatin1String("payroll.person/")) ||
                              (key.startsWith(QLatin1String("payroll.removeAdjustment/")) && shownAdjustments.contains(record)) ||
                              record == start;
        if (concerns) out << holds.held(key)->notice;
    }
    return out;
}

// ---- enabling ------------------------------------------------------------------------------

bool PlazaPayrollActions::canApprove() const {
    if (busy() || !m_desk.payroll || m_desk.payroll->period.lines.isEmpty()) return false;
    for (const PlazaPayrollLine& l : m_desk.payroll->period.lines)
        if (l.needs_rate) return false;
    return !actionHeld(QStringLiteral("approve"));
}

bool PlazaPayrollActions::canReopen() const { return !busy() && m_desk.payroll && !actionHeld(QStringLiteral("reopen")); }

bool PlazaPayrollActions::canExport() const {
    if (busy() || !m_desk.payroll) return false;
    const QString& status = m_desk.payroll->period.status;
    return (status == kApproved || status == kExported) && !exportHeld();
}

bool PlazaPayrollActions::canPrepareAdjustment() const { return !busy() && m_desk.payroll && !m_desk.payroll->people.isEmpty(); }

bool PlazaPayrollActions::personStartDateValid() const {
    return m_desk.personStartDate.isEmpty() || PlazaBooksValues::validBookDate(m_desk.personStartDate);
}

bool PlazaPayrollActions::canSavePerson() const {
    return !busy() && rateRead().cents.has_value() && personStartDateValid() && m_desk.editingPerson &&
           !personHeld(m_desk.editingPerson->id);
}

bool PlazaPayrollActions::canAddAdjustment() const {
    return !busy() && !m_desk.adjustmentPersonID.isEmpty() && amountRead().cents.has_value() && !adjustmentHeld();
}

bool PlazaPayrollActions::canSaveNotes() const {
    return !busy() && m_desk.payroll && m_desk.payrollNotes != m_desk.payroll->period.notes && !notesHeld();
}

// ---- forms ---------------------------------------------------------------------------------

std::optional<PlazaPayrollActions::Shown> PlazaPayrollActions::shown() const {
    if (!m_desk.payroll) return std::nullopt;
    const PlazaPayrollPeriod& p = m_desk.payroll->period;
    return Shown{p.start, p.end, p.status, p.totals.gross_cents, p.totals.people};
}

bool PlazaPayrollActions::stillShown(const QString& start) const {
    return m_desk.payroll && m_desk.payroll->period.start == start && (!m_desk.selectedPeriod || *m_desk.selectedPeriod == start);
}

void PlazaPayrollActions::editPerson(const PlazaPayrollPerson& person) {
    m_desk.personIncluded = person.included;
    m_desk.personPayType = person.pay_type;
    // Whole cents written as dollars without the locale: "25.00", never "25,00".
    m_desk.personRate = PlazaMoneyInput::text(person.rate_cents);
    m_desk.personHubstaffName = person.hubstaff_name;
    m_desk.personStartDate = person.start_date.value_or(QString());
    m_desk.editingPerson = person;
    m_desk.notify();
}

void PlazaPayrollActions::closePerson() {
    m_desk.editingPerson.reset();
    m_desk.notify();
}

void PlazaPayrollActions::prepareAdjustment() {
    if (!canPrepareAdjustment()) return;
    m_adjustmentStart = shownStart();
    m_desk.adjustmentPersonID = m_desk.payroll->people.first().id;
    m_desk.adjustmentKind = QStringLiteral("Bonus");
    m_desk.adjustmentAmount.clear();
    m_desk.adjustmentNote.clear();
    m_desk.showingAdjustment = true;
    m_desk.notify();
}

void PlazaPayrollActions::closeAdjustment() {
    m_desk.showingAdjustment = false;
    m_desk.notify();
}

void PlazaPayrollActions::askAction(const QString& action) {
    if (!m_desk.payroll) return;
    m_actionFor = shown();
    m_desk.pendingPayrollAction = action;
    m_desk.notify();
}

void PlazaPayrollActions::cancelAction() {
    m_desk.pendingPayrollAction.reset();
    m_desk.notify();
}

void PlazaPayrollActions::askRemoval(const PlazaPayrollLine::Adjustment& adjustment) {
    if (!m_desk.payroll) return;
    m_removalStart = shownStart();
    m_desk.removingAdjustment = adjustment;
    m_desk.notify();
}

void PlazaPayrollActions::cancelRemoval() {
    m_desk.removingAdjustment.reset();
    m_desk.notify();
}

void PlazaPayrollActions::chooseExport(const QString& path) {
    if (!m_desk.payroll || path.isEmpty()) return;
    m_exportFor = shown();
    m_desk.pendingPayrollExportPath = path;
    m_desk.notify();
}

void PlazaPayrollActions::cancelExport() {
    m_desk.pendingPayrollExportPath.reset();
    m_desk.notify();
}

void PlazaPayrollActions::setNotes(const QString& notes) {
    if (notes == m_desk.payrollNotes) return;
    m_desk.payrollNotes = notes;
    if (m_desk.payroll && notes != m_desk.payroll->period.notes) m_typedNotes = TypedNotes{m_desk.payroll->period.start, notes};
    else m_typedNotes.reset();
    emit changed();
}

void PlazaPayrollActions::keepTypedNotes() {
    if (!m_typedNotes) return;
    if (!m_desk.payroll || m_desk.payroll->period.start != m_typedNotes->start) {
        if (m_desk.payroll) m_typedNotes.reset();  // another period: its own notes
        return;
    }
    if (m_desk.payrollNotes != m_typedNotes->text) m_desk.payrollNotes = m_typedNotes->text;
}

void PlazaPayrollActions::checkConfirmations() {
    // A confirmation states a period and its figures; when a reload changed what it named while
    // it was open, it closes without acting, and the tab says so.
    const std::optional<Shown> now = shown();
    auto replaced = [&](const std::optional<Shown>& named) { return !named || !now || named->start != now->start || !(*named == *now); };
    if (m_desk.pendingPayrollAction && replaced(m_actionFor)) {
        m_desk.pendingPayrollAction.reset();
        m_desk.error = QStringLiteral("The pay period changed while its confirmation was open. Nothing was sent; review the figures and try again.");
    }
    if (m_desk.pendingPayrollExportPath && replaced(m_exportFor)) {
        m_desk.pendingPayrollExportPath.reset();
        m_desk.error = QStringLiteral("The pay period changed while the export confirmation was open. Nothing was exported; review the figures and try again.");
    }
    if (m_desk.removingAdjustment) {
        bool listed = false;
        if (m_desk.payroll && m_desk.payroll->period.start == m_removalStart)
            for (const PlazaPayrollLine& l : m_desk.payroll->period.lines)
                for (const PlazaPayrollLine::Adjustment& a : l.adjustmentList()) listed = listed || a.id == m_desk.removingAdjustment->id;
        if (!listed) {
            m_desk.removingAdjustment.reset();
            m_desk.error = QStringLiteral("That adjustment is no longer listed in the pay period shown. Nothing was removed.");
        }
    }
}

QByteArray PlazaPayrollActions::personForm() const {
    return compact(personJson(PlazaPayrollPersonUpdate{m_desk.personIncluded, m_desk.personPayType, rateRead().cents.value_or(-1),
                                                       m_desk.personHubstaffName, m_desk.personStartDate}));
}

QByteArray PlazaPayrollActions::adjustmentForm() const {
    return compact(QJsonObject{{"user_id", m_desk.adjustmentPersonID}, {"kind", m_desk.adjustmentKind},
                               {"amount_cents", amountRead().cents.value_or(-1)}, {"note", m_desk.adjustmentNote}});
}

// ---- the write's frame -----------------------------------------------------------------------

bool PlazaPayrollActions::begin() {
    if (m_desk.busy() || !m_desk.lockWrite()) return false;
    emit writeStarted();
    return true;
}

void PlazaPayrollActions::end() {
    m_desk.unlockWrite();
    emit writeFinished();
}

void PlazaPayrollActions::setError(const QString& start, const QString& text) {
    // A write's failure that lands after the owner picked another period names its own.
    m_desk.error = start.isEmpty() || start == shownStart() ? text : QStringLiteral("Pay period ") + start + QStringLiteral(": ") + text;
    m_desk.notify();
}

void PlazaPayrollActions::applyReload(const QString& start, PlazaPayrollOverview overview) {
    if (!stillShown(start)) return;
    m_desk.payroll = std::move(overview);
    m_desk.notify();
}

QCoro::Task<void> PlazaPayrollActions::failed(std::exception_ptr error, Failure how) {
    QPointer<PlazaPayrollActions> self(this);
    if (PlazaAPIError::isSignedOut(error)) {
        m_desk.callSignedOut();
        co_return;
    }
    if (isCancellation(error)) co_return;
    const QString start = how.start.isEmpty() ? shownStart() : how.start;
    const QString text = PlazaLoad::describe(error) + how.advice;
    setError(start, text);
    const bool unclear = !how.key.isEmpty() && plazaMayHaveHappened(error);
    if (unclear) m_desk.api().holds().hold(how.key, PlazaWriteHolds::Hold{how.notice, {}, how.sent, 0});
    if (!unclear && !how.readAlways) co_return;

    // Read the period again: it shows whether the write happened, and what the tab shows
    // follows the service.
    const quint64 stamp = m_desk.api().holds().readStarted();
    std::optional<PlazaPayrollOverview> overview;
    std::exception_ptr readError;
    try {
        overview = co_await payrollOverview(m_desk.api(), start);
    } catch (...) {
        readError = std::current_exception();
    }
    if (!self) co_return;
    if (!overview) {
        if (PlazaAPIError::isSignedOut(readError)) {
            m_desk.callSignedOut();
            co_return;
        }
        // The export's reload failing too leaves the pending state with the export's error.
        if (how.readAlways && stillShown(start)) {
            m_desk.payroll.reset();
            m_desk.notify();
        }
        co_return;
    }
    const QHash<QString, bool> settled = settleFrom(*overview, stamp);
    applyReload(start, std::move(*overview));
    if (unclear && settled.contains(how.key) && how.advice.isEmpty()) {
        if (settled.value(how.key)) {
            // It went through: the reloaded period is the confirmation.
            if (m_desk.error == text || m_desk.error.endsWith(QStringLiteral(": ") + text)) m_desk.error.clear();
        } else {
            setError(start, text + how.notDone);
        }
    }
    m_desk.notify();
}

QHash<QString, bool> PlazaPayrollActions::settleFrom(const PlazaPayrollOverview& o, quint64 stamp) {
    QHash<QString, bool> out;
    PlazaWriteHolds& holds = m_desk.api().holds();
    const QString start = o.period.start;
    for (const QString& key : holds.heldUnder(QStringLiteral("payroll."))) {
        if (!holds.canSettle(key, stamp)) continue;
        const std::optional<PlazaWriteHolds::Hold> hold = holds.held(key);
        const QString kind = key.section(u'/', 0, 0).mid(8);
        const QString record = key.section(u'/', 1);
        std::optional<bool> happened;
        if (kind == QLatin1String("person")) {
            happened = false;
            for (const PlazaPayrollPerson& p : o.people)
                if (p.id == record) {
                    PlazaPayrollPersonUpdate now{p.included, p.pay_type, p.rate_cents, p.hubstaff_name, p.start_date.value_or(QString())};
                    happened = compact(personJson(now)) == hold->sent;
                }
        } else if (kind == QLatin1String("removeAdjustment")) {
            if (parsed(hold->sent).value("start").toString() == start) {
                happened = true;
                for (const PlazaPayrollLine& l : o.period.lines)
                    for (const PlazaPayrollLine::Adjustment& a : l.adjustmentList())
                        if (a.id == record) happened = false;
            }
        } else if (record == start) {
            if (kind == QLatin1String("adjustment")) {
                const QJsonObject add = parsed(hold->sent);
                happened = matchingAdjustments(o.period, add) > add.value("before").toInt();
            } else if (kind == QLatin1String("notes")) {
                happened = o.period.notes == QString::fromUtf8(hold->sent);
            } else if (kind == QLatin1String("approve")) {
                happened = o.period.status != kDraft;
            } else if (kind == QLatin1String("reopen")) {
                happened = o.period.status == kDraft;
            } else if (kind == QLatin1String("export")) {
                happened = o.period.status == kExported;
            }
        }
        if (!happened || !holds.settle(key, stamp)) continue;
        out.insert(key, *happened);
        if (!*happened) continue;
        // A sheet still holding exactly what went through is done; one typed on since stays.
        if (kind == QLatin1String("adjustment") && m_desk.showingAdjustment && m_adjustmentStart == record) {
            QJsonObject add = parsed(hold->sent);
            add.remove("before");
            if (compact(add) == adjustmentForm()) m_desk.showingAdjustment = false;
        }
        if (kind == QLatin1String("person") && m_desk.editingPerson && m_desk.editingPerson->id == record && personForm() == hold->sent)
            m_desk.editingPerson.reset();
    }
    return out;
}

// ---- writes --------------------------------------------------------------------------------

QCoro::Task<void> PlazaPayrollActions::savePerson(QString id) {
    const std::optional<qint64> rate = rateRead().cents;
    if (!rate || !personStartDateValid() || personHeld(id)) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    const PlazaPayrollPersonUpdate update{m_desk.personIncluded, m_desk.personPayType, *rate, m_desk.personHubstaffName,
                                          m_desk.personStartDate};
    const QByteArray sent = compact(personJson(update));
    QString name = id;
    if (m_desk.editingPerson && m_desk.editingPerson->id == id) name = m_desk.editingPerson->name;
    std::exception_ptr failure;
    try {
        co_await ::savePayrollPerson(m_desk.api(), id, update);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        // Saved: the sheet closes, unless the owner typed on while it was saving (that stays).
        if (m_desk.editingPerson && m_desk.editingPerson->id == id && personForm() == sent) m_desk.editingPerson.reset();
        m_desk.notify();
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        const Failure failing{personKey(id), {},
            QStringLiteral("The last save of ") + name +
                QStringLiteral("\u2019s pay settings may have gone through. Refresh to see whether it did "
                               "before saving again."),
            sent, QStringLiteral(" The pay settings were not saved."), {}, false};
        co_await failed(failure, failing);
        if (!self) co_return;
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::addAdjustment() {
    const std::optional<qint64> amount = amountRead().cents;
    if (!amount || *amount < 1 || !m_desk.payroll || m_desk.adjustmentPersonID.isEmpty()) co_return;
    // The sheet adds to the period it was opened for, and only while that one is shown.
    const QString start = m_adjustmentStart.isEmpty() ? shownStart() : m_adjustmentStart;
    if (adjustmentHeld()) co_return;
    if (!stillShown(start)) {
        setError(QString(), QStringLiteral("The pay period shown changed after this form opened. Nothing was added; close the form and "
                                           "add the adjustment from its period."));
        co_return;
    }
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    const QString kind = m_desk.adjustmentKind;
    QJsonObject add{{"user_id", m_desk.adjustmentPersonID}, {"kind", kind}, {"amount_cents", *amount}, {"note", m_desk.adjustmentNote}};
    const QByteArray form = compact(add);
    add.insert("before", matchingAdjustments(m_desk.payroll->period, add));
    std::exception_ptr failure;
    if (kind != QLatin1String("Bonus") && kind != QLatin1String("Commission")) {
        // Refused before anything is sent: nothing to hold.
        failure = std::make_exception_ptr(PlazaAPIError::invalidResponse());
        setError(start, PlazaLoad::describe(failure));
        end();
        co_return;
    }
    try {
        co_await ::addPayrollAdjustment(m_desk.api(), start, m_desk.adjustmentPersonID, kind, *amount, m_desk.adjustmentNote);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        if (adjustmentForm() == form) m_desk.showingAdjustment = false;
        m_desk.notify();
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        const Failure failing{adjustmentKey(start), start,
            QStringLiteral("The last bonus or commission may have been added. Refresh this pay period "
                           "to see whether it was before adding another."),
            compact(add), QStringLiteral(" The adjustment was not added."), {}, false};
        co_await failed(failure, failing);
        if (!self) co_return;
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::removeAdjustment() {
    if (!m_desk.removingAdjustment) co_return;
    const PlazaPayrollLine::Adjustment adjustment = *m_desk.removingAdjustment;
    const QString start = m_removalStart;
    m_desk.removingAdjustment.reset();
    m_desk.notify();
    if (removalHeld(adjustment.id)) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    std::exception_ptr failure;
    try {
        co_await removePayrollAdjustment(m_desk.api(), adjustment.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        const Failure failing{removalKey(adjustment.id), start,
            QStringLiteral("The last removal of a ") + adjustment.kind.toLower() +
                QStringLiteral(" may have gone through. Refresh this pay period to see whether it did "
                               "before removing it again."),
            compact(QJsonObject{{"start", start}}), QStringLiteral(" The adjustment was not removed."), {},
            false};
        co_await failed(failure, failing);
        if (!self) co_return;
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::performPayrollAction(QString action) {
    const std::optional<Shown> named = m_actionFor;
    m_desk.pendingPayrollAction.reset();
    m_desk.notify();
    if (!m_desk.payroll || !named) co_return;
    const QString start = named->start;
    if (shown() != named) {
        setError(QString(), QStringLiteral("The pay period changed while its confirmation was open. Nothing was sent; review the "
                                           "figures and try again."));
        co_return;
    }
    if (actionHeld(action)) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    std::exception_ptr failure;
    try {
        co_await ::payrollAction(m_desk.api(), start, action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        const bool approve = action == QLatin1String("approve");
        const Failure failing{actionKey(action, start), start,
            approve ? QStringLiteral("The last approval of this pay period may have gone through. Refresh "
                                     "to see whether it did before approving again.")
                    : QStringLiteral("The last reopening of this pay period may have gone through. Refresh "
                                     "to see whether it did before reopening again."),
            {},
            approve ? QStringLiteral(" The pay period was not approved.")
                    : QStringLiteral(" The pay period was not reopened."),
            {}, false};
        co_await failed(failure, failing);
        if (!self) co_return;
        end();
        co_return;
    }
    try {
        PlazaPayrollOverview overview = co_await payrollOverview(m_desk.api(), start);
        if (!self) co_return;
        if (stillShown(start)) {
            m_desk.error.clear();
            applyReload(start, std::move(overview));
        }
    } catch (...) {
        if (!self) co_return;
        const std::exception_ptr e = std::current_exception();
        if (PlazaAPIError::isSignedOut(e)) m_desk.callSignedOut();
        else if (!isCancellation(e)) setError(start, PlazaLoad::describe(e));
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::exportPayroll() {
    const std::optional<Shown> named = m_exportFor;
    const std::optional<QString> path = m_desk.pendingPayrollExportPath;
    m_desk.pendingPayrollExportPath.reset();
    m_desk.notify();
    if (!m_desk.payroll || !named || !path) co_return;
    const QString start = named->start;
    if (shown() != named) {
        setError(QString(), QStringLiteral("The pay period changed while the export confirmation was open. Nothing was exported; "
                                           "review the figures and try again."));
        co_return;
    }
    if (exportHeld()) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    const Failure how{exportKey(start), start,
                      QStringLiteral("The last export of this pay period may have been recorded without its file. Refresh to see "
                                     "before exporting again."),
                      {}, {}, kExportAdvice, true};
    std::exception_ptr failure;
    bool exported = false;
    try {
        const PlazaPayrollExport reply = co_await ::exportPayroll(m_desk.api(), start);
        exported = true;
        if (!self) co_return;
        // The service's text as UTF-8 bytes, unchanged; written whole or not at all, readable by
        // this user only (the file holds everyone's pay).
        const QString written = PlazaFileDialogs::writeFile(*path, reply.csv.toUtf8());
        if (!written.isEmpty()) {
            // Nothing unclear about the service here: the period is read again as after any
            // failed export.
            const Failure failing{{}, start, {}, {}, {}, kExportAdvice, true};
            const std::exception_ptr unwritten = std::make_exception_ptr(PlazaAPIError::server(written));
            co_await failed(unwritten, failing);
            if (!self) co_return;
            end();
            co_return;
        }
        PlazaPayrollOverview overview = co_await payrollOverview(m_desk.api(), start);
        if (!self) co_return;
        if (stillShown(start)) {
            m_desk.error.clear();
            applyReload(start, std::move(overview));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // After the export itself went through, only the reload failed: nothing to hold.
        Failure f = how;
        if (exported) f.key.clear();
        co_await failed(failure, f);
        if (!self) co_return;
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::savePayrollNotes() {
    if (!m_desk.payroll) co_return;
    const QString start = shownStart();
    if (notesHeld()) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    const QString sent = m_desk.payrollNotes;
    std::exception_ptr failure;
    try {
        co_await ::savePayrollNotes(m_desk.api(), start, sent);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        // Saved: what was sent is the stored text; anything typed since stays typed.
        if (m_typedNotes && m_typedNotes->start == start && m_typedNotes->text == sent) m_typedNotes.reset();
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        const Failure failing{notesKey(start), start,
            QStringLiteral("The last save of these notes may have gone through. Refresh this pay period "
                           "to see whether it did before saving again."),
            sent.toUtf8(), QStringLiteral(" The notes were not saved."), {}, false};
        co_await failed(failure, failing);
        if (!self) co_return;
    }
    end();
}

void PlazaPayrollActions::run(QCoro::Task<void>&& task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Every write catches its own failures.
        }
    }(std::move(task));
}
