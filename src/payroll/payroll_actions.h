// The Payroll tab's operations over the owner's desk model: the pay settings and adjustment
// forms and their writes, approval and reopening, and the internal notes. Each write runs alone
// (it waits for no other and returns at once while the desk or another payroll write is busy),
// reloads the period afterwards, sends a lost session to the desk's signed-out handler and puts
// any other failure in the desk's error text. There is no unclear-result lock: a failed write
// may be tried again at once.
#pragma once

#include "books/owner_desk_model.h"

#include <QCoroTask>
#include <QObject>

class PlazaPayrollActions : public QObject {
    Q_OBJECT
public:
    // The one set of actions of a desk (made on first use, owned by the desk model).
    static PlazaPayrollActions& of(NativeOwnerModel& desk);

    NativeOwnerModel& desk() const { return m_desk; }
    bool writing() const { return m_writing; }
    // The desk's load or write, or a payroll write, is under way.
    bool busy() const { return m_writing || m_desk.busy(); }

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
    // "payroll-<start>-to-<end>.csv" as one safe file name.
    QString exportFileName() const;

    // ---- enabling ----
    bool canEditPeople() const { return !busy(); }
    bool canApprove() const;
    bool canPrepareAdjustment() const;
    bool canSavePerson() const;
    bool canAddAdjustment() const;
    bool canSaveNotes() const;
    // The start day typed in the pay settings form is empty or a real day.
    bool personStartDateValid() const;

    // ---- forms ----
    // Fills the pay settings form from the person's stored settings and opens it.
    void editPerson(const PlazaPayrollPerson& person);
    void closePerson();
    // Fills the adjustment form (the first person, a bonus) and opens it.
    void prepareAdjustment();
    void closeAdjustment();
    // The approve or reopen confirmation ("approve" or "reopen").
    void askAction(const QString& action);
    void cancelAction();
    // A notes edit (kept in the desk's state).
    void setNotes(const QString& notes);
    // The export's file, chosen by the user: the desk confirms and writes it.
    void chooseExport(const QString& path);

    // ---- writes ----
    QCoro::Task<void> savePerson(QString id);
    QCoro::Task<void> addAdjustment();
    QCoro::Task<void> performPayrollAction(QString action);
    QCoro::Task<void> savePayrollNotes();
    // Starts a write without awaiting it.
    void run(QCoro::Task<void>&& task);

signals:
    void changed();

private:
    explicit PlazaPayrollActions(NativeOwnerModel& desk);
    bool begin();
    void end();
    // A reload of the same period keeps notes typed and not yet saved.
    void keepTypedNotes();
    void fail(const std::exception_ptr& error, const QString& advice = {});

    NativeOwnerModel& m_desk;
    bool m_writing = false;
    struct TypedNotes {
        QString start;
        QString text;
    };
    std::optional<TypedNotes> m_typedNotes;
};
