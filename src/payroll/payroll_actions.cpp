#include "payroll/payroll_actions.h"

#include "api/payroll.h"
#include "api/plaza_api.h"
#include "money/money_text.h"
#include "platform/desktop_seams.h"
#include "screenkit/screen_load.h"

#include <QPointer>

PlazaPayrollActions& PlazaPayrollActions::of(NativeOwnerModel& desk) {
    if (auto* existing = desk.findChild<PlazaPayrollActions*>(QString(), Qt::FindDirectChildrenOnly)) return *existing;
    return *new PlazaPayrollActions(desk);
}

PlazaPayrollActions::PlazaPayrollActions(NativeOwnerModel& desk) : QObject(&desk), m_desk(desk) {
    connect(&desk, &NativeOwnerModel::changed, this, [this] {
        keepTypedNotes();
        emit changed();
    });
}

void PlazaPayrollActions::keepTypedNotes() {
    if (!m_typedNotes) return;
    if (!m_desk.payroll || m_desk.payroll->period.start != m_typedNotes->start) {
        if (m_desk.payroll) m_typedNotes.reset();  // another period: its own notes
        return;
    }
    if (m_desk.payrollNotes != m_typedNotes->text) m_desk.payrollNotes = m_typedNotes->text;
}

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

QString PlazaPayrollActions::exportFileName() const {
    if (!m_desk.payroll) return {};
    const PlazaPayrollPeriod& p = m_desk.payroll->period;
    return PlazaFileDialogs::safeFileName(QStringLiteral("payroll-") + p.start + QStringLiteral("-to-") + p.end + QStringLiteral(".csv"),
                                          QStringLiteral("payroll.csv"));
}

bool PlazaPayrollActions::canApprove() const {
    if (busy() || !m_desk.payroll || m_desk.payroll->period.lines.isEmpty()) return false;
    for (const PlazaPayrollLine& l : m_desk.payroll->period.lines)
        if (l.needs_rate) return false;
    return true;
}

bool PlazaPayrollActions::canPrepareAdjustment() const { return !busy() && m_desk.payroll && !m_desk.payroll->people.isEmpty(); }

bool PlazaPayrollActions::personStartDateValid() const {
    return m_desk.personStartDate.isEmpty() || PlazaBooksValues::validBookDate(m_desk.personStartDate);
}

bool PlazaPayrollActions::canSavePerson() const {
    return !busy() && PlazaBooksValues::cents(m_desk.personRate).has_value() && personStartDateValid();
}

bool PlazaPayrollActions::canAddAdjustment() const {
    const std::optional<qint64> amount = PlazaBooksValues::cents(m_desk.adjustmentAmount);
    return !busy() && !m_desk.adjustmentPersonID.isEmpty() && amount && *amount >= 1;
}

bool PlazaPayrollActions::canSaveNotes() const {
    return !busy() && m_desk.payroll && m_desk.payrollNotes != m_desk.payroll->period.notes;
}

void PlazaPayrollActions::editPerson(const PlazaPayrollPerson& person) {
    m_desk.personIncluded = person.included;
    m_desk.personPayType = person.pay_type;
    // Whole cents written as dollars without the locale: "25.00", never "25,00".
    m_desk.personRate = PlazaBooksValues::dollarsText(person.rate_cents);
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
    m_desk.adjustmentPersonID = m_desk.payroll->people.isEmpty() ? QString() : m_desk.payroll->people.first().id;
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
    m_desk.pendingPayrollAction = action;
    m_desk.notify();
}

void PlazaPayrollActions::cancelAction() {
    m_desk.pendingPayrollAction.reset();
    m_desk.notify();
}

void PlazaPayrollActions::setNotes(const QString& notes) {
    if (notes == m_desk.payrollNotes) return;
    m_desk.payrollNotes = notes;
    if (m_desk.payroll && notes != m_desk.payroll->period.notes) m_typedNotes = TypedNotes{m_desk.payroll->period.start, notes};
    else m_typedNotes.reset();
    emit changed();
}

void PlazaPayrollActions::chooseExport(const QString& path) {
    m_desk.pendingPayrollExportPath = path;
    m_desk.notify();
}

bool PlazaPayrollActions::begin() {
    if (busy()) return false;
    m_writing = true;
    emit changed();
    return true;
}

void PlazaPayrollActions::end() {
    m_writing = false;
    emit changed();
    m_desk.notify();
}

void PlazaPayrollActions::fail(const std::exception_ptr& error, const QString& advice) {
    if (PlazaAPIError::isSignedOut(error)) {
        m_desk.callSignedOut();
        return;
    }
    m_desk.error = PlazaLoad::describe(error) + advice;
}

QCoro::Task<void> PlazaPayrollActions::savePerson(QString id) {
    const std::optional<qint64> rate = PlazaBooksValues::cents(m_desk.personRate);
    if (!rate || !personStartDateValid()) co_return;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    const PlazaPayrollPersonUpdate update{m_desk.personIncluded, m_desk.personPayType, *rate, m_desk.personHubstaffName,
                                          m_desk.personStartDate};
    std::exception_ptr failure;
    try {
        co_await ::savePayrollPerson(m_desk.api(), id, update);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        m_desk.editingPerson.reset();
        m_desk.notify();
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        fail(failure);
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::addAdjustment() {
    const std::optional<qint64> amount = PlazaBooksValues::cents(m_desk.adjustmentAmount);
    if (!amount || *amount < 1 || !m_desk.payroll) co_return;
    const QString start = m_desk.payroll->period.start;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    std::exception_ptr failure;
    try {
        // A kind outside the two choices fails there, before anything is sent.
        co_await ::addPayrollAdjustment(m_desk.api(), start, m_desk.adjustmentPersonID, m_desk.adjustmentKind, *amount,
                                        m_desk.adjustmentNote);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        m_desk.showingAdjustment = false;
        m_desk.notify();
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        fail(failure);
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::performPayrollAction(QString action) {
    m_desk.pendingPayrollAction.reset();
    m_desk.notify();
    if (!m_desk.payroll) co_return;
    const QString start = m_desk.payroll->period.start;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    std::exception_ptr failure;
    std::optional<PlazaPayrollOverview> reloaded;
    try {
        co_await ::payrollAction(m_desk.api(), start, action);
        reloaded = co_await ::payrollOverview(m_desk.api(), start);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (reloaded) {
        m_desk.payroll = std::move(reloaded);
        m_desk.error.clear();
    } else {
        fail(failure);
    }
    end();
}

QCoro::Task<void> PlazaPayrollActions::savePayrollNotes() {
    if (!m_desk.payroll) co_return;
    const QString start = m_desk.payroll->period.start;
    if (!begin()) co_return;
    QPointer<PlazaPayrollActions> self(this);
    std::exception_ptr failure;
    try {
        co_await ::savePayrollNotes(m_desk.api(), start, m_desk.payrollNotes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        m_typedNotes.reset();  // saved: the stored notes are the typed ones
        co_await m_desk.load();
        if (!self) co_return;
    } else {
        fail(failure);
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
