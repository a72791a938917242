// The money home's model: the terminal state, the payments and the recurring plans, the
// selected month and the month's lines with their totals. Loads ask for the three lists at
// once; of overlapping loads the newest one's replies win.
#pragma once

#include "money/money_home.h"

#include <QObject>
#include <functional>
#include <optional>

class PlazaAPI;
class PlazaClock;

class PlazaMoneyHomeModel : public QObject {
    Q_OBJECT
public:
    PlazaMoneyHomeModel(PlazaAPI& api, std::function<void()> signedOut, const PlazaClock* clock = nullptr,
                        QObject* parent = nullptr);

    QCoro::Task<void> load();
    void selectMonth(const QString& month);

    // The service's day (terminal, else schedules), else this machine's.
    QString today() const;
    QStringList months() const;
    QList<PlazaMoneyHome::ScheduleLine> lines() const;
    PlazaMoneyHome::Totals totals() const;
    QString terminalLine() const;
    bool terminalCardDisabled() const { return terminal && !terminal->can_charge; }
    bool recurringCardDisabled() const { return terminal && terminal->mode == QLatin1String("off"); }

    std::optional<QList<PlazaPayment>> ledger;
    std::optional<PlazaSchedules> schedules;
    std::optional<PlazaTerminalStatus> terminal;
    QString month;
    bool loading = false;
    QString error;

signals:
    // Anything changed (a load's state or replies).
    void changed();
    // Only the selected month changed: the months offered stay as they were.
    void monthChanged();

private:
    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    const PlazaClock* m_clock;
    quint64 m_generation = 0;
};
