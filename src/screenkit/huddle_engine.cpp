/*
 * Holds the published call state and announces changes to it. Apart from the list of visible
 * huddles, a value equal to the current one is dropped without a signal, so repeated reports do
 * not wake listeners.
 */
#include "screenkit/huddle_engine.h"

void PlazaHuddleEngine::setNotice(const QString& notice) {
    if (m_notice == notice) return;
    // Stored before the signal, so a directly connected slot reads the new text.
    m_notice = notice;
    emit noticeChanged();
}

void PlazaHuddleEngine::setEndedReason(std::optional<QString> reason) {
    if (m_endedReason == reason) return;
    m_endedReason = std::move(reason);
    emit endedReasonChanged();
}

void PlazaHuddleEngine::setRoomID(std::optional<QString> roomID) {
    if (m_roomID == roomID) return;
    m_roomID = std::move(roomID);
    emit roomIDChanged();
}

void PlazaHuddleEngine::setVisible(QList<PlazaHuddleState> visible) {
    // The records carry no equality: every refresh is published.
    m_visible = std::move(visible);
    emit visibleChanged();
}

void PlazaHuddleEngine::setCameraOn(bool on) {
    if (m_cameraOn == on) return;
    m_cameraOn = on;
    emit cameraOnChanged();
}
