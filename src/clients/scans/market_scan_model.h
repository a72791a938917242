// The market scans screen's state and operations: the scan list with the daily quota, the
// selected scan's full record, starting a scan, and re-reading every 8 seconds while a listed
// scan is queued or running. No widgets.
//
// A failed read keeps the list it had (also the re-read after a failed start), so a passing
// network fault neither empties the list nor stops the polling. Status texts are compared
// lower-cased. A market scan sends no business name or website.
#pragma once

#include "api/write_holds.h"
#include "design/tones.h"
#include "records/market.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class PlazaAPI;

class PlazaMarketScanModel : public QObject {
    Q_OBJECT
public:
    PlazaMarketScanModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent = nullptr);

    static PlazaPillTone tone(const QString& status);
    // "plumber · Austin" for a market scan, the business otherwise.
    static QString listTitle(const PlazaMarketScan& scan);
    // "Running" from "running": first letter of each word upper case, the rest lower case.
    static QString statusText(const QString& status);
    static bool isWorking(const QString& status);

    const std::optional<PlazaMarketScanIndex>& index() const { return m_index; }
    const std::optional<QString>& selectedID() const { return m_selectedID; }
    const std::optional<PlazaMarketScan>& detail() const { return m_detail; }
    // The record the report shows: the full record, else the list's entry.
    std::optional<PlazaMarketScan> shown() const;
    const QString& error() const { return m_error; }
    bool starting() const { return m_starting; }
    bool canOpenNewScan() const { return m_index && m_index->used_today < m_index->daily_limit; }

    // The new scan form.
    QString mode = QStringLiteral("business");
    QString business, city, website, service;
    bool canRun() const;
    QJsonObject startBody() const;
    // A start whose answer was lost may have queued the scan: Run of the same scan is refused,
    // in this screen or one opened again, until a read of the list started after the failure
    // shows whether a new scan with these fields is there.
    bool startHeld() const;
    static QString scansList();
    static PlazaWrite startWrite(const QJsonObject& body, std::optional<QStringList> before);

    void select(const std::optional<QString>& id);
    QCoro::Task<void> load();
    QCoro::Task<void> loadDetail();
    // True when the scan started (the sheet closes).
    QCoro::Task<bool> startScan();

    // The polling loop while the screen is shown.
    void startPolling();
    void stopPolling();
    void setPollInterval(int ms) { m_interval = ms; }
    void setRetryDelay(int ms) { m_retryDelay = ms; }

signals:
    void changed();

private:
    void handle(const std::exception_ptr& error);
    void applyReadings(const QList<PlazaWriteReading>& readings);
    QCoro::Task<void> poll(quint64 run);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    std::optional<PlazaMarketScanIndex> m_index;
    std::optional<QString> m_selectedID;
    std::optional<PlazaMarketScan> m_detail;
    QString m_error;
    bool m_starting = false;
    int m_interval = 8000;
    int m_retryDelay = 1000;
    quint64 m_pollRun = 0;
    bool m_polling = false;
};
