// The huddle engine as far as the shell needs it: the joined room, the reason the last huddle
// ended, leaving, and the visible huddles. This build has no call engine yet, so it never joins a
// room and reports no huddles; the shell is written against these members only.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class PlazaAPI;

class NativeHuddle : public QObject {
    Q_OBJECT
public:
    explicit NativeHuddle(QObject* parent = nullptr);
    ~NativeHuddle() override;

    // The room whose huddle this application has joined; none when none.
    const std::optional<QString>& roomID() const { return m_roomID; }
    // The reason text of the last ended huddle; none when there is nothing to report.
    const std::optional<QString>& endedReason() const { return m_endedReason; }
    void setEndedReason(std::optional<QString> reason);

    // Ends the joined huddle, if any, and resets the published state. Never fails.
    QCoro::Task<void> leave();
    // Reads the huddles the user may see. Never fails; failures are ignored.
    QCoro::Task<void> refreshVisible(PlazaAPI& api);

signals:
    void roomIDChanged();
    void endedReasonChanged();
    void visibleChanged();

private:
    std::optional<QString> m_roomID;
    std::optional<QString> m_endedReason;
};
