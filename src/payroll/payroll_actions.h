// The Payroll tab's operations over the owner's desk model: the pay settings and adjustment
// forms, the approve, reopen, export and removal confirmations, and the writes they start.
//
// Every write runs under the desk's one write lock (the desk's `busy`, which the header shows
// as "Working…" and which disables Refresh and every action of both tabs): it returns at once
// while the desk loads or writes. A write acts on the record it was started for (the period
// shown when its form or confirmation opened, or the person whose sheet is open); its reply and
// any reload it starts are applied only while that period is still the one shown.
//
// A failed write whose result is unclear (plazaMayHaveHappened) is held under a key naming
// what was written ("payroll.adjustment/2026-12-14"), in the API client's holds, so closing
// and reopening a sheet or the whole desk never lifts it. The period is read again at once;
// that read, or any later one of the same period, settles the hold by what it shows. While a
// hold stands the same action is refused and the tab shows the hold's notice.
#pragma once

#include "books/owner_desk_model.h"
#include "money/money_rules.h"

#include <QCoroTask>
#include <QObject>

class PlazaPayrollActions : public QObject {
    Q_OBJECT
public:
    // The one set of actions of a desk (made on first use, owned by the desk model).
    static PlazaPayrollActions& of(NativeOwnerModel& desk);

    NativeOwnerModel& desk() const { return m_desk; }
    // The desk loads or writes (either tab).
    bool busy() const { return m_desk.busy(); }

    // ---- texts ----
    // "Schedule: every two weeks · begins 2026-01-05" ("weekly" for any other frequency).
    static QString scheduleLine(const PlazaPayrollSettings& settings);
    // "Annual salary $78,000.00 · Included", "Hourly rate $35.00 · Excluded".
    static QString personLine(const PlazaPayrollPerson& person);
    // "$35.00/hour · 80.00 hours" or "Annual salary $78,000.00".
    static QString lineDetail(const PlazaPayrollLine& line);
    static QString periodLabel(const PlazaPayrollPeriodSummary& period);
    QString actionTitle() const;    // "Approve this payroll?" / "Reopen this payroll?"
    QString actionMessage() const;  // the figures the confirmation states
    QString actionButton() const;   // "Approve payroll" / "Reopen payroll"
    QString exportMessage() const;  // the figures the export confirmation states
    // "payroll-<start>-to-<end>.csv" as one safe file name.
    QString exportFileName() const;
    // Why "Approve this pay period" is not offered for a draft (no lines, or whose rate is
    // missing); empty when it is, or while the desk is busy.
    QString approvalBlockedReason() const;
    // The typed rate and amount read by the one money rule (with the reason of a refusal).
    PlazaMoneyInput::Read rateRead() const { return PlazaMoneyInput::read(m_desk.personRate, true); }
    PlazaMoneyInput::Read amountRead() const { return PlazaMoneyInput::read(m_desk.adjustmentAmount); }
    // The line shown under the start date field while what is typed is not a day.
    QString startDateProblem() const;

    // ---- held writes ----
    // The notices of the unclear writes that concern what is shown (the shown period, its
    // adjustments, the people), in a fixed order.
    QStringList heldNotices() const;
    bool adjustmentHeld() const;
    bool removalHeld(const QString& adjustmentID) const;
    bool personHeld(const QString& personID) const;
    bool notesHeld() const;
    bool actionHeld(const QString& action) const;
    bool exportHeld() const;
    // The notice of one held write (empty when it is not held).
    QString heldNotice(const QString& key) const;
    static QString adjustmentKey(const QString& start) { return QStringLiteral("payroll.adjustment/") + start; }
    static QString removalKey(const QString& id) { return QStringLiteral("payroll.removeAdjustment/") + id; }
    static QString personKey(const QString& id) { return QStringLiteral("payroll.person/") + id; }
    static QString notesKey(const QString& start) { return QStringLiteral("payroll.notes/") + start; }
    static QString actionKey(const QString& action, const QString& start) {
        return QStringLiteral("payroll.") + action + u'/' + start;
    }
    static QString exportKey(const QString& start) { return QStringLiteral("payroll.export/") + start; }

    // ---- enabling ----
    bool canEditPeople() const { return !busy(); }
    bool canApprove() const;
    bool canReopen() const;
    bool canExport() const;
    bool canRemove(const QString& adjustmentID) const { return !busy() && !removalHeld(adjustmentID); }
    bool canPrepareAdjustment() const;
    bool canSavePerson() const;
    bool canAddAdjustment() const;
    bool canSaveNotes() const;
    // The start day typed in the pay settings form is empty or a real day.
    bool personStartDateValid() const;

    // ---- forms and confirmations ----
    // Fills the pay settings form from the person's stored settings and opens it.
    void editPerson(const PlazaPayrollPerson& person);
    void closePerson();
    // Fills the adjustment form (the first person, a bonus) for the period shown and opens it.
    void prepareAdjustment();
    void closeAdjustment();
    // The approve or reopen confirmation ("approve" or "reopen") of the period shown.
    void askAction(const QString& action);
    void cancelAction();
    // The removal confirmation of one adjustment of the period shown.
    void askRemoval(const PlazaPayrollLine::Adjustment& adjustment);
    void cancelRemoval();
    // A notes edit (kept in the desk's state).
    void setNotes(const QString& notes);
    // The export's file, chosen by the user: opens the export confirmation of the period shown.
    void chooseExport(const QString& path);
    void cancelExport();

    // ---- writes ----
    QCoro::Task<void> savePerson(QString id);
    QCoro::Task<void> addAdjustment();
    QCoro::Task<void> removeAdjustment();
    QCoro::Task<void> performPayrollAction(QString action);
    QCoro::Task<void> exportPayroll();
    QCoro::Task<void> savePayrollNotes();
    // Starts a write without awaiting it.
    void run(QCoro::Task<void>&& task);

signals:
    void changed();
    // A write took the desk's lock, and gave it back (the pane keeps the keyboard in place).
    void writeStarted();
    void writeFinished();

private:
    // What a confirmation named when it opened: the period and the figures it stated.
    struct Shown {
        QString start, end, status;
        qint64 gross = 0, people = 0;
        bool operator==(const Shown&) const = default;
    };
    // How a write reads and reports a failure.
    struct Failure {
        QString key;            // the hold of an unclear result
        QString start;          // the period to read again (empty: the one shown)
        QString notice;         // the hold's notice
        QByteArray sent;        // what was sent, to judge the read by
        QString notDone;        // added when the read shows it did not happen
        QString advice;         // added to every failure's text
        bool readAlways = false;  // read the period again after any failure (the export)
    };

    explicit PlazaPayrollActions(NativeOwnerModel& desk);
    std::optional<Shown> shown() const;
    QString shownStart() const { return m_desk.payroll ? m_desk.payroll->period.start : QString(); }
    // The period is still the one shown and no other one has been picked since.
    bool stillShown(const QString& start) const;
    bool begin();
    void end();
    // Closes a confirmation whose record a reload replaced, and says so.
    void checkConfirmations();
    // A reload of the same period keeps notes typed and not yet saved.
    void keepTypedNotes();
    void setError(const QString& start, const QString& text);
    // A failed write: signed out, or its text; an unclear one is held and the period read
    // again at once, which settles it.
    QCoro::Task<void> failed(std::exception_ptr error, Failure how);
    // Settles the holds a read of `overview` (started at `stamp`) can tell about; the keys
    // settled, each with whether its write happened.
    QHash<QString, bool> settleFrom(const PlazaPayrollOverview& overview, quint64 stamp);
    void applyReload(const QString& start, PlazaPayrollOverview overview);
    QByteArray personForm() const;
    QByteArray adjustmentForm() const;

    NativeOwnerModel& m_desk;
    std::optional<Shown> m_actionFor, m_exportFor;
    QString m_adjustmentStart, m_removalStart;
    struct TypedNotes {
        QString start;
        QString text;
    };
    std::optional<TypedNotes> m_typedNotes;
};
