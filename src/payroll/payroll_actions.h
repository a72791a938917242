// The Payroll tab's operations over the owner's desk model: the pay settings and adjustment
// forms, the approve, reopen, export and removal confirmations, and the writes they start.
//
// Every write runs under the desk's one write lock (the desk's `busy`, which the header shows
// as "Working…" and which disables Refresh and every action of both tabs): it returns at once
// while the desk loads or writes. A write acts on the record it was started for (the period
// shown when its form or confirmation opened, or the person whose sheet is open); its reply and
// any reload it starts are applied only while that period is still the one shown.
//
// Each write is stated once (payroll_writes.h) and sent in a flight of the API client's holds:
// one at a time, and after an unclear result (plazaMayHaveHappened) held under a key naming
// what was written ("payroll.adjustment/2026-12-14") whatever became of the desk, so closing
// and reopening a sheet or the whole desk never lifts it. The period is read again at once;
// that read, or any later one of the same period, tells whether the write happened by finding
// it (a new adjustment whose id was not there, a status, the notes, a person's settings). While
// a hold stands the same action is refused and the tab shows the hold's notice. The export is
// not held: sending it again records the export again and brings the file.
#pragma once

#include "api/write_holds.h"
#include "books/owner_desk_model.h"
#include "money/money_rules.h"

#include <QCoroTask>
#include <QHash>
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
    // The notice of one held write (empty when it is not held).
    QString heldNotice(const QString& key) const;
    static QString adjustmentKey(const QString& start);
    static QString personKey(const QString& id);
    // What the last read that found a held write said it did ("The bonus of $200.00 was
    // added."); empty once another write starts.
    const QString& readingNotice() const { return m_readingNotice; }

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
    // A write that was not done: signed out, or the failure's text (with `advice`); an unclear
    // one (held by its flight) and one with `readAgain` read the period again at once.
    QCoro::Task<void> failed(std::exception_ptr error, PlazaWriteFlight::Landing landing, QString key, QString start,
                             QString advice = {}, bool readAgain = false);
    // Reads period `start` and hands it to the holds; the overview, or none (with `error`).
    QCoro::Task<std::optional<PlazaPayrollOverview>> readPeriod(QString start, std::exception_ptr* error);
    // What reads told about held writes: the failure's text gives way to it, and a sheet still
    // holding exactly what went through closes.
    void applyReadings(const QList<PlazaWriteReading>& readings);
    void applyReload(const QString& start, PlazaPayrollOverview overview);
    PlazaPayrollPersonUpdate personUpdate() const;

    NativeOwnerModel& m_desk;
    std::optional<Shown> m_actionFor, m_exportFor;
    QString m_adjustmentStart, m_removalStart;
    struct TypedNotes {
        QString start;
        QString text;
    };
    std::optional<TypedNotes> m_typedNotes;
    // The error an unclear write left, by its key: a read that tells replaces it.
    QHash<QString, QString> m_unclearErrors;
    QString m_readingNotice;
};
