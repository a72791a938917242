/*
 * Builds the work plan and team plan requests and hands each to PlazaAPI::request, which yields
 * the typed reply. Reads that can be narrowed to one person share a helper for the query, while
 * writes put their values in a JSON body. Completing an entry is the one operation that picks its
 * route from the data, and it can fail without sending anything. No state is kept between calls.
 */
#include "api/workplan.h"

#include "api/verbs.h"
#include "records/common.h"

namespace {

// Expects a path without a query, since it appends its own "?": "/api/work-plan" with person "7"
// becomes "/api/work-plan?person=7". An empty person returns the path unchanged.
QString withPerson(QString path, const QString& person) {
    if (!person.isEmpty()) path += QStringLiteral("?person=") + PlazaAPI::urlPiece(person);
    return path;
}

QString taskPrefix() { return QStringLiteral("task:"); }

}  // namespace

QCoro::Task<PlazaWorkPlan> workPlan(PlazaAPI& api, QString person) {
    const QString path = withPerson(QStringLiteral("/api/work-plan"), person);
    co_return co_await api.request<PlazaWorkPlan>(path, plaza::verb::get);
}

QCoro::Task<void> completeWorkEntry(PlazaAPI& api, PlazaWorkEntry entry) {
    // A reminder without a reminder_id falls past this branch, fails the task test on its kind and
    // ends at the throw below.
    if (entry.kind == QLatin1String("reminder") && entry.reminder_id) {
        const QString path = QStringLiteral("/api/work-plan/reminders/") + PlazaAPI::urlPiece(*entry.reminder_id);
        const QJsonObject body{{QStringLiteral("status"), QStringLiteral("Done")}};
        co_await api.request<PlazaOK>(path, plaza::verb::patch, body);
        co_return;
    }
    // A task entry's id is "task:" followed by the task's own id. An id without that prefix
    // names no task here: cutting five characters off it would address some other task.
    const QString prefix = taskPrefix();
    // A missing can_complete counts as false. The size test refuses a bare "task:", which would
    // leave an empty id in the path; "task:42" passes and posts to /api/work-plan/tasks/42/done.
    if (entry.kind == QLatin1String("task") && entry.can_complete.value_or(false) && entry.id.startsWith(prefix) &&
        entry.id.size() > prefix.size()) {
        const QString path = QStringLiteral("/api/work-plan/tasks/") + PlazaAPI::urlPiece(entry.id.mid(prefix.size())) +
                             QStringLiteral("/done");
        // An entry that carries no version sends 0, so the field is present in every request.
        const QJsonObject body{{QStringLiteral("version"), QJsonValue(entry.version.value_or(0))}};
        co_await api.request<PlazaOK>(path, plaza::verb::post, body);
        co_return;
    }
    throw PlazaAPIError::server(QString::fromLatin1("This item cannot be completed here."));
}

QCoro::Task<void> createReminder(PlazaAPI& api, QString title, QString notes, QString dueAt,
                                 std::optional<QString> person) {
    QJsonObject body{{QStringLiteral("title"), title}, {QStringLiteral("notes"), notes}, {QStringLiteral("due_at"), dueAt}};
    // A missing person and an empty one are treated alike: user_id is left out of the body.
    if (person && !person->isEmpty()) body.insert(QStringLiteral("user_id"), *person);
    const QString path = QStringLiteral("/api/work-plan/reminders");
    co_await api.request<PlazaReminderCreated>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaCallsPage> calls(PlazaAPI& api, QString person) {
    const QString path = withPerson(QStringLiteral("/api/team-plan/calls"), person);
    co_return co_await api.request<PlazaCallsPage>(path, plaza::verb::get);
}

QCoro::Task<PlazaTeamSnapshot> teamSnapshot(PlazaAPI& api, QString person) {
    const QString path = withPerson(QStringLiteral("/api/team-plan/team"), person);
    co_return co_await api.request<PlazaTeamSnapshot>(path, plaza::verb::get);
}

// The note comes before the call id and both are QString, so swapped arguments would still
// compile.
QCoro::Task<PlazaCoachNote> addCoachNote(PlazaAPI& api, QString note, QString callID) {
    const QString path = QStringLiteral("/api/team-plan/calls/") + PlazaAPI::urlPiece(callID) + QStringLiteral("/notes");
    const QJsonObject body{{QStringLiteral("body"), note}};
    co_return co_await api.request<PlazaCoachNote>(path, plaza::verb::post, body);
}

QCoro::Task<PlazaAdminTask> createAdminTask(PlazaAPI& api, QString title, std::optional<QString> assignee) {
    QJsonObject body{{QStringLiteral("title"), title}};
    // Only a missing assignee omits the field; unlike the person of a reminder, an empty string
    // given here is sent as it is.
    if (assignee) body.insert(QStringLiteral("assignee_id"), *assignee);
    const QString path = QStringLiteral("/api/team-plan/tasks");
    co_return co_await api.request<PlazaAdminTask>(path, plaza::verb::post, body);
}

// Of the task only its id is used, so other fields edited in the passed record are not sent. The
// updated task is the one returned.
QCoro::Task<PlazaAdminTask> updateAdminTask(PlazaAPI& api, PlazaAdminTask task, QString status) {
    const QString path = QStringLiteral("/api/team-plan/tasks/") + PlazaAPI::urlPiece(task.id);
    const QJsonObject body{{QStringLiteral("status"), status}};
    co_return co_await api.request<PlazaAdminTask>(path, plaza::verb::patch, body);
}

QCoro::Task<PlazaTeamPlanViewer> teamPlanViewer(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/team-plan/viewer");
    co_return co_await api.request<PlazaTeamPlanViewer>(path, plaza::verb::get);
}

QCoro::Task<PlazaAdminTasks> adminTasks(PlazaAPI& api) {
    // Shares its path with createAdminTask; the verb alone separates listing from creating.
    const QString path = QStringLiteral("/api/team-plan/tasks");
    co_return co_await api.request<PlazaAdminTasks>(path, plaza::verb::get);
}

QCoro::Task<PlazaStatusSnapshot> statusSnapshot(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/team-plan/status");
    co_return co_await api.request<PlazaStatusSnapshot>(path, plaza::verb::get);
}
