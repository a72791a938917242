// The call engine as the shell and the screens see it: the joined room, the huddles the user
// may see, this computer's camera, the engine's notice and the reason the last huddle ended,
// and joining, leaving, switching the camera and refreshing. No media framework here: the
// huddle library implements it; until then the shell runs a stand-in that never joins.
#pragma once

#include "records/huddle.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class PlazaHuddleEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlazaHuddleEngine() override = default;

    // The property a page sets on the control the keyboard goes back to when the user leaves a
    // huddle from the bar (the room's message field), when what had it before is gone.
    static constexpr char kReturnFocusProperty[] = "plazaHuddleReturnFocus";

    // The room whose huddle this application has joined; none when none.
    const std::optional<QString>& roomID() const { return m_roomID; }
    // The huddles the user may see (the background loop refreshes them).
    const QList<PlazaHuddleState>& visible() const { return m_visible; }
    // This computer's camera is on in the joined huddle.
    bool cameraOn() const { return m_cameraOn; }
    // The engine's own report of a failure (permission, join, camera); empty when none.
    const QString& notice() const { return m_notice; }
    void setNotice(const QString& notice);
    // The reason text of the last ended huddle; none when there is nothing to report.
    const std::optional<QString>& endedReason() const { return m_endedReason; }
    void setEndedReason(std::optional<QString> reason);

    // Joins a room's huddle and rings `invite` (user ids, may be empty). Nothing when that
    // room's huddle is joined already; leaves another joined huddle first. Never throws:
    // failures go to notice() and leave roomID() unset.
    virtual QCoro::Task<void> join(QString roomID, QStringList invite) = 0;
    // Ends the joined huddle, if any (its long poll too), and resets the published state.
    // Never throws.
    virtual QCoro::Task<void> leave() = 0;
    // Turns the camera on when off and off when on. Never throws: failures go to notice().
    virtual QCoro::Task<void> toggleCamera() = 0;
    // Reads the huddles the user may see. Never throws; failures are ignored.
    virtual QCoro::Task<void> refreshVisible() = 0;

signals:
    void roomIDChanged();
    void visibleChanged();
    void cameraOnChanged();
    void noticeChanged();
    void endedReasonChanged();

protected:
    void setRoomID(std::optional<QString> roomID);
    void setVisible(QList<PlazaHuddleState> visible);
    void setCameraOn(bool on);

private:
    std::optional<QString> m_roomID;
    QList<PlazaHuddleState> m_visible;
    bool m_cameraOn = false;
    QString m_notice;
    std::optional<QString> m_endedReason;
};
