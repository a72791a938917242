/*
 * Backs the payroll tab of the owner's desk: it words what the tab shows, decides which buttons
 * are enabled and runs the writes for people, adjustments, notes, approval, reopening and export.
 * Forms and confirmations live in fields on the desk, while this object remembers which pay
 * period, and for approve, reopen and export which figures, they were opened for. A write takes
 * the desk's write lock with begin(), sends, reads the service again and gives the lock back with
 * end(). Except for the export, it is first stated to the write holds, so an unclear outcome
 * blocks a repeat until a later read tells what happened. Failures go through failed(), and what
 * reads reveal about held writes goes through applyReadings().
 */
#include "payroll/payroll_actions.h"

#include "api/errors.h"
#include "api/payroll.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "money/money_text.h"
#include "payroll/payroll_writes.h"
#include "platform/desktop_seams.h"
#include "screenkit/screen_load.h"
#include "screenkit/settle.h"

#include <QJsonObject>
#include <QDir>
#include <QPointer>
#include <QSet>

namespace {

// These are compared letter for letter with the status in the service's overview:
// approvalBlockedReason() speaks up for a draft, and canExport() accepts the other two.
const QString kDraft = QStringLiteral("Draft");
const QString kApproved = QStringLiteral("Approved");
const QString kExported = QStringLiteral("Exported");
// Starts with a space because failed() appends it straight after the described error.
const QString kExportAdvice = QStringLiteral(" The approved CSV can be downloaded again from this pay period.");

using PlazaPayrollWrites::actionKey;
using PlazaPayrollWrites::notesKey;
using PlazaPayrollWrites::removalKey;

// What a failure says about a write sent without a flight (the export).
PlazaWriteFlight::Landing landingOf(const std::exception_ptr& e) {
    // Sign-out and cancellation are picked out before the may-have-happened test, because failed()
    // shows no error text for either. What remains is unclear when the write may have reached the
    // service, otherwise refused.
    if (PlazaAPIError::isSignedOut(e)) return PlazaWriteFlight::Landing::signedOut;
    if (isCancellation(e)) return PlazaWriteFlight::Landing::cancelled;
    return plazaMayHaveHappened(e) ? PlazaWriteFlight::Landing::unclear : PlazaWriteFlight::Landing::refused;
}

// Three names give "Ana, Ben and Cy", two give "Ana and Ben", one stands alone. An empty list
// gives an empty string, since value(0) past the end returns a default one.
QString joinedNames(const QStringList& names) {
    if (names.size() <= 1) return names.value(0);
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

}  // namespace

// Keeps one instance per desk: the constructor makes the desk the QObject parent, so the next call
// finds the first instance among the desk's direct children. The desk also owns and deletes it.
PlazaPayrollActions& PlazaPayrollActions::of(NativeOwnerModel& desk) {
    if (auto* existing = desk.findChild<PlazaPayrollActions*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new PlazaPayrollActions(desk);
}

PlazaPayrollActions::PlazaPayrollActions(NativeOwnerModel& desk) : QObject(&desk), m_desk(desk) {
    // Order matters: typed notes are put back and outdated confirmations closed before changed()
    // goes out, so listeners read the corrected fields. Both helpers write the desk's fields
    // without calling notify(), which would come back into this handler.
    connect(&desk, &NativeOwnerModel::changed, this, [this] {
        keepTypedNotes();
        checkConfirmations();
        emit changed();
    });
    // Every read of the desk's own (a refresh, a picked period, the reload after a write) is
    // handed to the held writes, whichever period is shown by then.
    connect(&desk, &NativeOwnerModel::payrollRead, this, [this](const PlazaPayrollOverview& overview, quint64 stamp) {
        // Most reads settle no held write. applyReadings() returns at once on an empty list, so
        // its notify() runs just when there is something to tell.
        applyReadings(PlazaPayrollWrites::read(m_desk.api().holds(), stamp, overview));
    });
    // The holds also carry the keys of other desks; the prefix keeps their changes from redrawing
    // the payroll tab.
    connect(&desk.api().holds(), &PlazaWriteHolds::changed, this, [this](const QString& key) {
        if (key.startsWith(QLatin1String("payroll."))) emit changed();
    });
}

// ---- texts ---------------------------------------------------------------------------------

QString PlazaPayrollActions::scheduleLine(const PlazaPayrollSettings& settings) {
    // Any frequency other than "biweekly" is worded as weekly.
    return QStringLiteral("Schedule: ") +
           (settings.frequency == QLatin1String("biweekly") ? QStringLiteral("every two weeks") : QStringLiteral("weekly")) +
           QStringLiteral(" \u00B7 begins ") + settings.anchor;
}

// Any pay type other than "salary" is worded as hourly; lineDetail() follows the same rule.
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

// The pending action is optional, and an empty one compares unequal to "approve", so the reopen
// wording is also what comes back when nothing is pending. actionButton() behaves the same way.
QString PlazaPayrollActions::actionTitle() const {
    return m_desk.pendingPayrollAction == QStringLiteral("approve") ? QStringLiteral("Approve this payroll?")
                                                                    : QStringLiteral("Reopen this payroll?");
}

QString PlazaPayrollActions::actionButton() const {
    return m_desk.pendingPayrollAction == QStringLiteral("approve") ? QStringLiteral("Approve payroll") : QStringLiteral("Reopen payroll");
}

// Worded from the period loaded now, not from the snapshot askAction() took. The two agree while
// the confirmation is open, because checkConfirmations() closes it as soon as they differ.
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

// An empty result means there is no reason to show, which covers a busy desk, no loaded period and
// a period that is not a draft. Otherwise missing pay lines are reported first, then the people
// without a rate, joined into one sentence.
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

// The empty date is accepted because a start date is optional; editPerson() also turns an absent
// one into an empty string.
QString PlazaPayrollActions::startDateProblem() const {
    return personStartDateValid() ? QString() : QStringLiteral("Enter the start date as YYYY-MM-DD, or leave it empty.");
}

// ---- held writes ---------------------------------------------------------------------------

QString PlazaPayrollActions::heldNotice(const QString& key) const {
    const auto hold = m_desk.api().holds().held(key);
    return hold ? hold->notice : QString();
}

// While the sheet is open, the hold that counts is the one of the period the sheet was opened for,
// even if another period is shown meanwhile. With the sheet closed it is the shown period's.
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
QString PlazaPayrollActions::adjustmentKey(const QString& start) { return PlazaPayrollWrites::adjustmentKey(start); }
QString PlazaPayrollActions::personKey(const QString& id) { return PlazaPayrollWrites::personKey(id); }

// Collects the notices of held payroll writes that matter to the period on screen; without a
// loaded period there are none.
QStringList PlazaPayrollActions::heldNotices() const {
    QStringList out;
    if (!m_desk.payroll) return out;
    const PlazaWriteHolds& holds = m_desk.api().holds();
    const QString start = shownStart();
    QSet<QString> shownAdjustments;
    for (const PlazaPayrollLine& l : m_desk.payroll->period.lines)
        for (const PlazaPayrollLine::Adjustment& a : l.adjustmentList()) shownAdjustments.insert(a.id);
    for (const QString& key : holds.heldUnder(QStringLiteral("payroll."))) {
        // Takes what follows the first slash, further slashes included. A person's hold concerns
        // whichever period is shown; "payroll.removeAdjustment/a3" counts only if a3 is among the
        // adjustments listed; for the remaining keys the record must equal the period's start.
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
    // One line without a pay rate blocks approval of the whole period, and approvalBlockedReason()
    // names the people concerned.
    if (busy() || !m_desk.payroll || m_desk.payroll->period.lines.isEmpty()) return false;
    for (const PlazaPayrollLine& l : m_desk.payroll->period.lines)
        if (l.needs_rate) return false;
    return !actionHeld(QStringLiteral("approve"));
}

bool PlazaPayrollActions::canReopen() const { return !busy() && m_desk.payroll && !actionHeld(QStringLiteral("reopen")); }

// An already exported period stays exportable, so the CSV can be fetched again; a draft does not
// qualify.
bool PlazaPayrollActions::canExport() const {
    if (busy() || !m_desk.payroll) return false;
    const QString& status = m_desk.payroll->period.status;
    return status == kApproved || status == kExported;
}

// prepareAdjustment() preselects the first person, so the list must not be empty.
bool PlazaPayrollActions::canPrepareAdjustment() const { return !busy() && m_desk.payroll && !m_desk.payroll->people.isEmpty(); }

bool PlazaPayrollActions::personStartDateValid() const {
    return m_desk.personStartDate.isEmpty() || PlazaBooksValues::validBookDate(m_desk.personStartDate);
}

// The order of the tests matters: editingPerson is checked before its id is read for the hold.
bool PlazaPayrollActions::canSavePerson() const {
    return !busy() && rateRead().cents.has_value() && personStartDateValid() && m_desk.editingPerson &&
           !personHeld(m_desk.editingPerson->id);
}

bool PlazaPayrollActions::canAddAdjustment() const {
    return !busy() && !m_desk.adjustmentPersonID.isEmpty() && amountRead().cents.has_value() && !adjustmentHeld();
}

// Saving is offered only when the text differs from the stored notes and no earlier save for this
// period is still held.
bool PlazaPayrollActions::canSaveNotes() const {
    return !busy() && m_desk.payroll && m_desk.payrollNotes != m_desk.payroll->period.notes && !notesHeld();
}

// ---- forms ---------------------------------------------------------------------------------

std::optional<PlazaPayrollActions::Shown> PlazaPayrollActions::shown() const {
    // A snapshot of the dates, status, gross and head count a confirmation states. It is compared
    // as a whole, so a change in any one of them counts as a different period to confirm.
    if (!m_desk.payroll) return std::nullopt;
    const PlazaPayrollPeriod& p = m_desk.payroll->period;
    return Shown{p.start, p.end, p.status, p.totals.gross_cents, p.totals.people};
}

// True only if that period is loaded and the owner has not picked another. A picked period whose
// read has not landed yet already makes this false, although the old one is still loaded.
bool PlazaPayrollActions::stillShown(const QString& start) const {
    return m_desk.payroll && m_desk.payroll->period.start == start && (!m_desk.selectedPeriod || *m_desk.selectedPeriod == start);
}

// The form fields are filled before the single notify(), so listeners do not see one person's
// sheet with another's values.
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
    // Pins the sheet to this period. addAdjustment() sends to it and refuses when another one is
    // shown, so picking a different period cannot redirect the amount.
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
    // Must be taken before the action becomes pending: checkConfirmations() treats a confirmation
    // without a snapshot as outdated and closes it. chooseExport() follows the same order.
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
    // checkConfirmations() looks for the adjustment in this period only, and removeAdjustment()
    // states the write for it.
    m_removalStart = shownStart();
    m_desk.removingAdjustment = adjustment;
    m_desk.notify();
}

void PlazaPayrollActions::cancelRemoval() {
    m_desk.removingAdjustment.reset();
    m_desk.notify();
}

void PlazaPayrollActions::chooseExport(const QString& path) {
    // An empty path leaves no export pending.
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
    // Remembers the text with its period only while it differs from the stored notes. Typing a
    // letter and deleting it again drops the memory, so a later reload may show the service's
    // text.
    if (m_desk.payroll && notes != m_desk.payroll->period.notes) m_typedNotes = TypedNotes{m_desk.payroll->period.start, notes};
    else m_typedNotes.reset();
    emit changed();
}

// Puts the owner's unsaved notes back when a reload has replaced the text field. While no period
// is loaded the typed text is kept waiting; once a different period is loaded it is dropped.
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
    // Matching dates are not enough: if the gross goes from 500000 to 510000 cents while the
    // question is open, the snapshots differ and the confirmation counts as replaced. No snapshot
    // or no loaded period counts the same.
    auto replaced = [&](const std::optional<Shown>& named) { return !named || !now || named->start != now->start || !(*named == *now); };
    if (m_desk.pendingPayrollAction && replaced(m_actionFor)) {
        m_desk.pendingPayrollAction.reset();
        m_desk.error = QStringLiteral("The pay period changed while its confirmation was open. Nothing was sent; review the figures and try again.");
    }
    if (m_desk.pendingPayrollExportPath && replaced(m_exportFor)) {
        m_desk.pendingPayrollExportPath.reset();
        m_desk.error = QStringLiteral("The pay period changed while the export confirmation was open. Nothing was exported; review the figures and try again.");
    }
    // A removal is judged by the adjustment's id alone, so changed totals or status leave the
    // question open as long as the adjustment is still listed in the period it was asked for.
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

// A rate that does not read becomes -1. When savePerson() and applyReadings() compare the sheet
// with what was sent, say 2500, a half-typed rate therefore counts as a change and the sheet stays
// open.
PlazaPayrollPersonUpdate PlazaPayrollActions::personUpdate() const {
    return PlazaPayrollPersonUpdate{m_desk.personIncluded, m_desk.personPayType, rateRead().cents.value_or(-1),
                                    m_desk.personHubstaffName, m_desk.personStartDate};
}

// ---- the write's frame -----------------------------------------------------------------------

bool PlazaPayrollActions::begin() {
    // Takes the write lock and announces the write. After a true return, each way out has to call
    // end(), or the desk stays locked; the exception is when the object itself is gone, since
    // m_desk can no longer be reached through it.
    if (m_desk.busy() || !m_desk.lockWrite()) return false;
    emit writeStarted();
    return true;
}

void PlazaPayrollActions::end() {
    m_desk.unlockWrite();
    emit writeFinished();
}

// An empty start leaves the text without a period in front, which savePerson() uses for a refusal
// because a person belongs to no single period.
void PlazaPayrollActions::setError(const QString& start, const QString& text) {
    // A write's failure that lands after the owner picked another period names its own.
    m_desk.error = start.isEmpty() || start == shownStart() ? text : QStringLiteral("Pay period ") + start + QStringLiteral(": ") + text;
    m_desk.notify();
}

// Drops the overview when the owner has moved to another period, so a late answer does not replace
// what they picked. The holds have already been given its content by readPeriod().
void PlazaPayrollActions::applyReload(const QString& start, PlazaPayrollOverview overview) {
    if (!stillShown(start)) return;
    m_desk.payroll = std::move(overview);
    m_desk.notify();
}

// Reads one period, hands the result to the holds and returns it, or nothing with the failure in
// error. It does not put the overview on the desk; callers do that through applyReload().
QCoro::Task<std::optional<PlazaPayrollOverview>> PlazaPayrollActions::readPeriod(QString start, std::exception_ptr* error) {
    QPointer<PlazaPayrollActions> self(this);
    // Fetched before the await, because afterwards this object may be gone while the holds are
    // still to be given the reading.
    PlazaAPI& api = m_desk.api();
    // Taken before the request leaves, so the holds can place this read against the writes around
    // it. Taken after the answer, it would make an older view look newer than it is.
    const quint64 stamp = api.holds().readStarted();
    auto [overview, failure] = co_await plazaSettle(payrollOverview(api, start));
    // The period's lists tell about its held writes, whatever became of the desk meanwhile.
    const QList<PlazaWriteReading> readings =
        overview ? PlazaPayrollWrites::read(api.holds(), stamp, *overview) : QList<PlazaWriteReading>{};
    // Returns without setting error, so callers test their own pointer before looking at either
    // result.
    if (!self) co_return std::nullopt;
    applyReadings(readings);
    if (error) *error = failure;
    co_return std::move(overview);
}

// Turns what a read revealed about held writes into what the tab says, and closes a sheet whose
// write turns out to have gone through.
void PlazaPayrollActions::applyReadings(const QList<PlazaWriteReading>& readings) {
    if (readings.isEmpty()) return;
    for (const PlazaWriteReading& r : readings) {
        // Taking the entry out means a failure's text is reconciled once. A key without one gives
        // an empty string, and then the desk's error is left alone, as it is when a newer error
        // has replaced the text.
        const QString left = m_unclearErrors.take(r.key);
        // The failure's text, where it still stands, gives way to what the read showed.
        const bool stands = !left.isEmpty() && m_desk.error == left;
        // The write did not happen, so the sheets stay open for another try. If the error already
        // contains the service's reason, only the short finding is added; otherwise the full text
        // is, so the reason is not said twice.
        if (!r.happened) {
            // The failure's text already gives the service's reason: the read adds only its finding.
            if (stands) m_desk.error = left + u' ' + (!r.reason.isEmpty() && left.contains(r.reason) ? r.write.missed : r.text);
            continue;
        }
        if (stands) m_desk.error.clear();
        // When several writes in one read went through, the last one's notice is the one kept.
        m_readingNotice = r.text;
        // A sheet still holding exactly what went through is done; one typed on since stays.
        const QJsonObject& sent = r.write.match;
        // The key ties the hold to the sheet's period, then the four values are compared with
        // those sent. The amount comes back from JSON as a double, so it is converted to whole
        // cents first; an amount that no longer reads is an empty optional and does not match.
        if (m_desk.showingAdjustment && r.key == adjustmentKey(m_adjustmentStart) &&
            m_desk.adjustmentPersonID == sent.value(QStringLiteral("user_id")).toString() &&
            m_desk.adjustmentKind == sent.value(QStringLiteral("kind")).toString() &&
            amountRead().cents == qint64(sent.value(QStringLiteral("amount_cents")).toDouble()) &&
            m_desk.adjustmentNote == sent.value(QStringLiteral("note")).toString())
            m_desk.showingAdjustment = false;
        if (m_desk.editingPerson && r.key == personKey(m_desk.editingPerson->id) &&
            PlazaPayrollWrites::personFields(personUpdate()) == sent)
            m_desk.editingPerson.reset();
    }
    m_desk.notify();
}

// The common path of failed writes. Signed out hands over to the desk, cancelled says nothing, a
// refusal shows its error and stops, and an unclear outcome also reads the period again. The
// export passes no key, since it is not held, and asks for the read in any case with readAgain.
// Callers keep the write lock until this returns.
QCoro::Task<void> PlazaPayrollActions::failed(std::exception_ptr error, PlazaWriteFlight::Landing landing, QString key,
                                              QString start, QString advice, bool readAgain) {
    QPointer<PlazaPayrollActions> self(this);
    if (landing == PlazaWriteFlight::Landing::signedOut) {
        m_desk.callSignedOut();
        co_return;
    }
    if (landing == PlazaWriteFlight::Landing::cancelled) co_return;
    if (start.isEmpty()) start = shownStart();
    setError(start, PlazaLoad::describe(error) + advice);
    const bool unclear = landing == PlazaWriteFlight::Landing::unclear;
    // The text is read back from the desk because setError() may have put the period in front of
    // it, and applyReadings() compares the whole text. It has to be stored before the read below,
    // which may settle this very key.
    if (unclear && !key.isEmpty()) m_unclearErrors.insert(key, m_desk.error);
    if (!unclear && !readAgain) co_return;

    // Read the period again: it tells whether a held write happened, and what the tab shows
    // follows the service.
    std::exception_ptr readError;
    std::optional<PlazaPayrollOverview> overview = co_await readPeriod(start, &readError);
    if (!self) co_return;
    if (!overview) {
        if (PlazaAPIError::isSignedOut(readError)) {
            m_desk.callSignedOut();
            co_return;
        }
        // The export's reload failing too leaves the pending state with the export's error.
        if (readAgain && stillShown(start)) {
            // Clearing the period is limited to the one the export was for; another period picked
            // meanwhile stays on screen.
            m_desk.payroll.reset();
            m_desk.notify();
        }
        co_return;
    }
    applyReload(start, std::move(*overview));
    // applyReload() returns without notifying when another period is shown, so listeners are told
    // here in either case.
    m_desk.notify();
}

// ---- writes --------------------------------------------------------------------------------

QCoro::Task<void> PlazaPayrollActions::savePerson(QString id) {
    // The conditions are checked again here rather than relying on the button's state, and before
    // the lock is taken, so these early returns need no end().
    const std::optional<qint64> rate = rateRead().cents;
    if (!rate || !personStartDateValid() || personHeld(id)) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    // A copy of the form as sent. The owner can go on typing during the await, and the comparison
    // afterwards needs the values that actually left.
    const PlazaPayrollPersonUpdate update{m_desk.personIncluded, m_desk.personPayType, *rate, m_desk.personHubstaffName,
                                          m_desk.personStartDate};
    // The id serves as the name when the sheet no longer shows this person.
    QString name = id;
    if (m_desk.editingPerson && m_desk.editingPerson->id == id) name = m_desk.editingPerson->name;
    // States the write to the holds before sending. A flight that tests false was refused, and
    // since the lock is already held, the refusal has to release it.
    PlazaWriteFlight flight(m_desk.api().holds(), PlazaPayrollWrites::person(id, name, update));
    if (!flight) {
        setError({}, flight.refusal());
        end();
        co_return;
    }
    m_readingNotice.clear();
    const std::exception_ptr failure = co_await plazaSettle(::savePayrollPerson(m_desk.api(), id, update));
    // Landing comes before the check on self, so the hold learns the outcome even if the desk was
    // closed while the request was under way.
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // Saved: the sheet closes, unless the owner typed on while it was saving (that stays).
        if (m_desk.editingPerson && m_desk.editingPerson->id == id && personUpdate() == update) m_desk.editingPerson.reset();
        m_desk.notify();
        // The lock is still held during the reload, so the next write cannot begin before the desk
        // has read the result of this one.
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        co_await failed(failure, landing, flight.write().key, {});
        if (!self) co_return;
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::addAdjustment() {
    const std::optional<qint64> amount = amountRead().cents;
    // Only from the open sheet: once it closes (it went through) nothing is added again.
    if (!m_desk.showingAdjustment || !amount || *amount < 1 || !m_desk.payroll || m_desk.adjustmentPersonID.isEmpty()) co_return;
    // The sheet adds to the period it was opened for, and only while that one is shown.
    const QString start = m_adjustmentStart.isEmpty() ? shownStart() : m_adjustmentStart;
    if (adjustmentHeld()) co_return;
    // Checked before begin(), so nothing is locked or sent. The empty start passed to setError()
    // keeps the message free of a period prefix.
    if (!stillShown(start)) {
        setError(QString(), QStringLiteral("The pay period shown changed after this form opened. Nothing was added; close the form and "
                                           "add the adjustment from its period."));
        co_return;
    }
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    const QString kind = m_desk.adjustmentKind;
    const QString person = m_desk.adjustmentPersonID;
    const QString note = m_desk.adjustmentNote;
    if (kind != QLatin1String("Bonus") && kind != QLatin1String("Commission")) {
        // Refused before anything is sent: nothing to hold.
        setError(start, PlazaLoad::describe(std::make_exception_ptr(PlazaAPIError::invalidResponse())));
        end();
        co_return;
    }
    // A new adjustment of these values, among those the period shows now.
    PlazaWriteFlight flight(m_desk.api().holds(),
                            PlazaPayrollWrites::adjustment(start, person, kind, *amount, note,
                                                           PlazaPayrollWrites::adjustmentIDs(m_desk.payroll->period)));
    if (!flight) {
        setError(start, flight.refusal());
        end();
        co_return;
    }
    m_readingNotice.clear();
    const std::exception_ptr failure =
        co_await plazaSettle(::addPayrollAdjustment(m_desk.api(), start, person, kind, *amount, note));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // The sheet closes only if its person, kind, amount and note are still those sent; an
        // adjustment begun during the save stays open.
        if (m_desk.adjustmentPersonID == person && m_desk.adjustmentKind == kind && amountRead().cents == amount &&
            m_desk.adjustmentNote == note)
            m_desk.showingAdjustment = false;
        m_desk.notify();
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        co_await failed(failure, landing, flight.write().key, start);
        if (!self) co_return;
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::removeAdjustment() {
    if (!m_desk.removingAdjustment) co_return;
    // Copied because the reset below destroys the original. Clearing the question before any check
    // also means that one confirmation gives at most one attempt.
    const PlazaPayrollLine::Adjustment adjustment = *m_desk.removingAdjustment;
    const QString start = m_removalStart;
    m_desk.removingAdjustment.reset();
    m_desk.notify();
    if (removalHeld(adjustment.id)) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    PlazaWriteFlight flight(m_desk.api().holds(), PlazaPayrollWrites::removal(start, adjustment));
    if (!flight) {
        setError(start, flight.refusal());
        end();
        co_return;
    }
    m_readingNotice.clear();
    const std::exception_ptr failure = co_await plazaSettle(removePayrollAdjustment(m_desk.api(), adjustment.id));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        co_await failed(failure, landing, flight.write().key, start);
        if (!self) co_return;
    }
    end();
}

// Sends the approval or reopening the owner confirmed, for the period and figures named in the
// confirmation rather than whatever is loaded by now.
QCoro::Task<void> PlazaPayrollActions::performPayrollAction(QString action) {
    const std::optional<Shown> named = m_actionFor;
    m_desk.pendingPayrollAction.reset();
    m_desk.notify();
    if (!m_desk.payroll || !named) co_return;
    const QString start = named->start;
    // The last comparison before sending. If the owner confirmed 4 people and the loaded period
    // now counts 5, the snapshots differ and nothing goes out.
    if (shown() != named) {
        setError(QString(), QStringLiteral("The pay period changed while its confirmation was open. Nothing was sent; review the "
                                           "figures and try again."));
        co_return;
    }
    if (actionHeld(action)) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    PlazaWriteFlight flight(m_desk.api().holds(), PlazaPayrollWrites::action(start, action));
    if (!flight) {
        setError(start, flight.refusal());
        end();
        co_return;
    }
    m_readingNotice.clear();
    const std::exception_ptr failure = co_await plazaSettle(::payrollAction(m_desk.api(), start, action));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing != PlazaWriteFlight::Landing::done) {
        co_await failed(failure, landing, flight.write().key, start);
        if (!self) co_return;
        end();
        co_return;
    }
    std::exception_ptr readError;
    // Reads the period acted on by its own start, so its held writes are settled even when the
    // owner has picked another one meanwhile.
    std::optional<PlazaPayrollOverview> overview = co_await readPeriod(start, &readError);
    if (!self) co_return;
    if (overview) {
        if (stillShown(start)) {
            // Cleared before applyReload(), whose notify() then shows the new period and the empty
            // error together.
            m_desk.error.clear();
            applyReload(start, std::move(*overview));
        }
    } else if (PlazaAPIError::isSignedOut(readError)) {
        m_desk.callSignedOut();
    } else if (!isCancellation(readError)) {
        // The action itself went through at this point; the message concerns only the read that
        // followed, and the earlier figures stay on screen.
        setError(start, PlazaLoad::describe(readError));
    }
    end();
}

// Asks the service for the CSV, writes it to the chosen path and reads the period again for its
// new status. The path and snapshot are copied before the confirmation is cleared.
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
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    m_readingNotice.clear();
    // Not held: exporting again records the export again and brings the file again. Any
    // failure reads the period again, so the status shown is the service's.
    auto [reply, failure] = co_await plazaSettle(::exportPayroll(m_desk.api(), start));
    if (!self) co_return;
    if (failure) {
        co_await failed(failure, landingOf(failure), {}, start, kExportAdvice, true);
        if (!self) co_return;
        end();
        co_return;
    }
    // The service's text as UTF-8 bytes, unchanged; written whole or not at all, readable by
    // this user only (the file holds everyone's pay).
    const QString written = PlazaFileDialogs::writeFile(*path, reply->csv.toUtf8());
    // A non-empty result is the reason the file could not be written. It is wrapped as an error so
    // failed() can show it with the download advice, and the period is read again because the
    // service has already answered the export.
    if (!written.isEmpty()) {
        const std::exception_ptr unwritten = std::make_exception_ptr(PlazaAPIError::server(written));
        co_await failed(unwritten, PlazaWriteFlight::Landing::refused, {}, start, kExportAdvice, true);
        if (!self) co_return;
        end();
        co_return;
    }
    // Where the file went, said on the page (the save dialog is gone by now).
    m_readingNotice = QStringLiteral("Payroll CSV saved to ") + QDir::toNativeSeparators(*path) + u'.';
    std::exception_ptr readError;
    std::optional<PlazaPayrollOverview> overview = co_await readPeriod(start, &readError);
    if (!self) co_return;
    if (overview) {
        // The file is saved whatever period is shown now; only the error and the overview depend
        // on the exported one still being on screen.
        if (stillShown(start)) {
            m_desk.error.clear();
            applyReload(start, std::move(*overview));
        }
    } else {
        // The export went through; only its reload failed.
        co_await failed(readError, landingOf(readError), {}, start, kExportAdvice, true);
        if (!self) co_return;
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::savePayrollNotes() {
    if (!m_desk.payroll) co_return;
    // Fixed before the await, as is the text below, so the save and its later comparison refer to
    // one period and one text.
    const QString start = shownStart();
    if (notesHeld()) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    const QString sent = m_desk.payrollNotes;
    PlazaWriteFlight flight(m_desk.api().holds(), PlazaPayrollWrites::notes(start, sent));
    if (!flight) {
        setError(start, flight.refusal());
        end();
        co_return;
    }
    m_readingNotice.clear();
    // The leading :: selects the free function; without it the name would resolve to this member
    // function.
    const std::exception_ptr failure = co_await plazaSettle(::savePayrollNotes(m_desk.api(), start, sent));
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (!self) co_return;
    if (landing == PlazaWriteFlight::Landing::done) {
        // Saved: what was sent is the stored text; anything typed since stays typed.
        if (m_typedNotes && m_typedNotes->start == start && m_typedNotes->text == sent) m_typedNotes.reset();
        // The reload brings the stored notes. Text typed during the save is still in m_typedNotes,
        // and keepTypedNotes() puts it back over them.
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        co_await failed(failure, landing, flight.write().key, start);
        if (!self) co_return;
    }
    end();
}

// Starts a write that nobody awaits. The task is a parameter of the inner coroutine, so it lives
// in that coroutine's frame until it finishes; a lambda capture would be gone with the temporary
// lambda at the first suspension.
void PlazaPayrollActions::run(QCoro::Task<void>&& task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            // Every write catches its own failures.
        }
    }(std::move(task));
}
