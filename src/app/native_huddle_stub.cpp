#include "app/native_huddle_stub.h"

NativeHuddle::NativeHuddle(QObject* parent) : QObject(parent) {}
NativeHuddle::~NativeHuddle() = default;

void NativeHuddle::setEndedReason(std::optional<QString> reason) {
    if (m_endedReason == reason) return;
    m_endedReason = std::move(reason);
    emit endedReasonChanged();
}

QCoro::Task<void> NativeHuddle::leave() {
    if (m_roomID) {
        m_roomID.reset();
        emit roomIDChanged();
    }
    co_return;
}

QCoro::Task<void> NativeHuddle::refreshVisible(PlazaAPI&) { co_return; }
