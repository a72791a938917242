/*
 * Reads the call log and the calling settings, saves a cell number and downloads recordings, all
 * through PlazaAPI. The two reads can be ended early through the cancellation handle; the save and
 * the download take none.
 */
#include "api/calls.h"

#include "api/verbs.h"

QCoro::Task<QList<PlazaCustomerCall>> callLog(PlazaAPI& api, PlazaCancellation* cancel) {
    const QString path = QStringLiteral("/api/calls");
    co_return co_await api.request<QList<PlazaCustomerCall>>(path, plaza::verb::get, std::nullopt, false, cancel);
}

QCoro::Task<PlazaCallSettings> callSettings(PlazaAPI& api, PlazaCancellation* cancel) {
    const QString path = QStringLiteral("/api/calls/settings");
    co_return co_await api.request<PlazaCallSettings>(path, plaza::verb::get, std::nullopt, false, cancel);
}

// The reply is decoded as the same record callSettings reads.
QCoro::Task<PlazaCallSettings> saveCallCell(PlazaAPI& api, QString userID, QString cell) {
    const QString path = QStringLiteral("/api/calls/settings");
    const QJsonObject body{{QStringLiteral("user_id"), userID}, {QStringLiteral("cell"), cell}};
    co_return co_await api.request<PlazaCallSettings>(path, plaza::verb::post, body);
}

QCoro::Task<QByteArray> callRecording(PlazaAPI& api, QString id) {
    const QString path = QStringLiteral("/api/calls/recordings/") + PlazaAPI::urlPiece(id);
    // The limit passed is 20 * 1024 * 1024 = 20971520 bytes.
    co_return co_await api.downloadFile(path, plazaMaxRecordingBytes);
}
