/*
 * Answers the call-engine interface without ever starting a call: joining only leaves a notice,
 * leaving resets camera and room, and the other coroutines finish at once.
 */
#include "app/native_huddle_stub.h"

NativeHuddleStandIn::NativeHuddleStandIn(QObject* parent) : PlazaHuddleEngine(parent) {}

QCoro::Task<void> NativeHuddleStandIn::join(QString, QStringList) {
    setNotice(QStringLiteral("Zerizi Dezu calls are not available in this build."));
    co_return;
}

QCoro::Task<void> NativeHuddleStandIn::leave() {
    setCameraOn(false);
    setRoomID(std::nullopt);
    co_return;
}

QCoro::Task<void> NativeHuddleStandIn::toggleCamera() { co_return; }

QCoro::Task<void> NativeHuddleStandIn::refreshVisible() { co_return; }
