/*
 * Sends the support board's requests: tasks, time, comments, files, saved views, recurring
 * deliverables and client notes. Functions build a path, with ids passed through supportPiece, and
 * a JSON payload, then await PlazaAPI, which reads the reply as a record. Some arguments are
 * checked first, and such a check throws inside the coroutine, so the error appears when the task
 * is awaited, just like a failed request. No state is shared apart from the constant task path.
 */
#include "api/support.h"

#include "records/common.h"

namespace {
// Base for creating tasks and for the paths of one task, its time and its files. Comments do not
// use it; they live under "/api/support/tasks/".
const QString kTasks = QStringLiteral("/api/support/board/tasks");
QString supportPiece(const QString& s) { return PlazaAPI::urlPiece(s); }
}  // namespace

QCoro::Task<PlazaSupportBoard> supportBoard(PlazaAPI& api) {
    co_return co_await api.request<PlazaSupportBoard>(QStringLiteral("/api/support/board"));
}

QCoro::Task<PlazaSupportTaskDetail> supportTask(PlazaAPI& api, QString id) {
    co_return co_await api.request<PlazaSupportTaskDetail>(kTasks + u'/' + supportPiece(id));
}

QCoro::Task<PlazaSupportTask> createSupportTask(PlazaAPI& api, QString title, QString clientKey) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("client_key"), clientKey}};
    co_return co_await api.request<PlazaSupportTask>(
        kTasks, QByteArrayLiteral("POST"), payload);
}

QCoro::Task<PlazaSupportTask> createSupportSubtask(PlazaAPI& api, QString title, PlazaSupportTask parent) {
    // The client key is copied from the parent, so a subtask cannot be created here under a
    // different client than its parent task.
    const QJsonObject payload = QJsonObject{{QStringLiteral("title"), title},
                                                                 {QStringLiteral("client_key"), parent.client_key},
                                                                 {QStringLiteral("parent_id"), parent.id}};
    co_return co_await api.request<PlazaSupportTask>(kTasks, QByteArrayLiteral("POST"),
                                                     payload);
}

QCoro::Task<PlazaSupportTask> updateSupportTask(PlazaAPI& api, PlazaSupportTask task, QString field, QString value) {
    // The field name becomes a JSON key, so just these two exact spellings are let through;
    // "Status" or "version" fails before anything is sent. Field "status" with value "done" on a
    // task at version 7 gives {"status": "done", "version": 7}.
    if (field != QLatin1String("status") && field != QLatin1String("priority")) throw PlazaAPIError::invalidResponse();
    const QJsonObject payload = QJsonObject{{field, value}, {QStringLiteral("version"), task.version}};
    co_return co_await api.request<PlazaSupportTask>(
        kTasks + u'/' + supportPiece(task.id), QByteArrayLiteral("PATCH"), payload);
}

QCoro::Task<void> trackSupportTime(PlazaAPI& api, QString id, QString timer) {
    // Timer changes and logged minutes go to the same "/time" endpoint; the keys of the body tell
    // them apart, "timer" here and "minutes" with "note" in logSupportTime().
    const QJsonObject payload = QJsonObject{{QStringLiteral("timer"), timer}};
    co_await api.request<PlazaSupportTask>(kTasks + u'/' + supportPiece(id) + QStringLiteral("/time"), QByteArrayLiteral("POST"),
                                           payload);
}

QCoro::Task<void> logSupportTime(PlazaAPI& api, QString id, qint64 minutes, QString note) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("minutes"), minutes}, {QStringLiteral("note"), note}};
    co_await api.request<PlazaSupportTask>(kTasks + u'/' + supportPiece(id) + QStringLiteral("/time"), QByteArrayLiteral("POST"),
                                           payload);
}

QCoro::Task<void> addSupportTaskComment(PlazaAPI& api, QString id, QString body) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("body"), body}};
    // The created comment is decoded but not returned, so a caller that wants to show it has to
    // load the task again.
    co_await api.request<PlazaSupportComment>(QStringLiteral("/api/support/tasks/") + supportPiece(id) +
                                                  QStringLiteral("/comments"),
                                              QByteArrayLiteral("POST"), payload);
}

QCoro::Task<PlazaSupportFile> attachSupportFile(PlazaAPI& api, QString id, QString name, QByteArray data) {
    // The limit is measured on the raw bytes, before Base64 makes them a third longer. A file of
    // exactly the maximum size passes, and an empty one is refused with the same message.
    if (data.isEmpty() || data.size() > kPlazaSupportFileMaxBytes)
        throw PlazaAPIError::server(QStringLiteral("Choose a file up to 5 MB."));
    const QJsonObject payload = QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}};
    co_return co_await api.request<PlazaSupportFile>(
        kTasks + u'/' + supportPiece(id) + QStringLiteral("/files"), QByteArrayLiteral("POST"),
        payload);
}

QCoro::Task<QByteArray> downloadSupportFile(PlazaAPI& api, QString id) {
    // Files are addressed by their own id, without the task they belong to, and the upload limit
    // is also the download limit.
    co_return co_await api.downloadFile(QStringLiteral("/api/support/board/files/") + supportPiece(id),
                                        kPlazaSupportFileMaxBytes);
}

QCoro::Task<PlazaSupportSavedView> renameSupportView(PlazaAPI& api, QString id, QString name, bool shared) {
    // Leaves out the view's config, so this call has no filter or layout to pass on;
    // saveSupportView() with an id patches the same path with the config included.
    const QJsonObject payload = QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("shared"), shared}};
    co_return co_await api.request<PlazaSupportSavedView>(
        QStringLiteral("/api/support/board/views/") + supportPiece(id), QByteArrayLiteral("PATCH"),
        payload);
}

QCoro::Task<void> deleteSupportView(PlazaAPI& api, QString id) {
    // An empty id would leave a path that ends in "/views/" and names no view, so the call stops
    // before sending a DELETE there.
    if (id.isEmpty()) throw PlazaAPIError::server(QStringLiteral("This view has no id. Reload and try again."));
    co_await api.request<PlazaOK>(QStringLiteral("/api/support/board/views/") + supportPiece(id), QByteArrayLiteral("DELETE"));
}

QCoro::Task<void> stopSupportRecurring(PlazaAPI& api, QString id) {
    // The same guard as for views: without an id the path would name the whole recurring
    // collection instead of one deliverable.
    if (id.isEmpty()) throw PlazaAPIError::server(QStringLiteral("This deliverable has no id. Reload and try again."));
    co_await api.request<PlazaOK>(QStringLiteral("/api/support/board/recurring/") + supportPiece(id), QByteArrayLiteral("DELETE"), QJsonObject{});
}

QCoro::Task<PlazaSupportClientDetail> supportClient(PlazaAPI& api, QString clientKey) {
    // Clients are addressed by their key, the same value that tasks carry as client_key.
    co_return co_await api.request<PlazaSupportClientDetail>(QStringLiteral("/api/support/clients/") + supportPiece(clientKey));
}

QCoro::Task<void> addSupportClientNote(PlazaAPI& api, QString clientKey, QString body) {
    const QJsonObject payload = QJsonObject{{QStringLiteral("body"), body}};
    co_await api.request<PlazaOK>(QStringLiteral("/api/support/clients/") + supportPiece(clientKey) + QStringLiteral("/notes"),
                                  QByteArrayLiteral("POST"), payload);
}

QCoro::Task<PlazaSupportSavedView> saveSupportView(PlazaAPI& api, std::optional<QString> id, QString name,
                                                   QJsonObject config, bool shared) {
    // Three cases: no id creates a view, a filled id updates that view, and an id that is present
    // but empty is an error. Treating the last as "no id" would quietly create a second view
    // instead of changing the existing one.
    if (id && id->isEmpty()) throw PlazaAPIError::server(QStringLiteral("This view has no id. Reload and try again."));
    const QJsonObject payload{{QStringLiteral("name"), name}, {QStringLiteral("config"), config},
                              {QStringLiteral("shared"), shared}};
    // Path and verb must agree: POST goes to the collection, PATCH to the single view. The payload
    // is the same for both.
    const QString path = id ? QStringLiteral("/api/support/board/views/") + supportPiece(*id)
                            : QStringLiteral("/api/support/board/views");
    const QByteArray verb = id ? QByteArrayLiteral("PATCH") : QByteArrayLiteral("POST");
    co_return co_await api.request<PlazaSupportSavedView>(path, verb, payload);
}

QCoro::Task<QString> addSupportRecurring(PlazaAPI& api, QString clientKey, QString kind, QString title,
                                         qint64 everyDays, QString nextDue) {
    // The interval goes out as a number of days and the due day as the text given; neither is
    // checked or converted here.
    const QJsonObject payload{{QStringLiteral("client_key"), clientKey}, {QStringLiteral("kind"), kind},
                              {QStringLiteral("title"), title},         {QStringLiteral("every_days"), everyDays},
                              {QStringLiteral("next_due"), nextDue}};
    const PlazaCreatedID created = co_await api.request<PlazaCreatedID>(QStringLiteral("/api/support/board/recurring"),
                                                                        QByteArrayLiteral("POST"), payload);
    // The reply is reduced to the new id, which is what stopSupportRecurring() takes to end the
    // deliverable.
    co_return created.id;
}
