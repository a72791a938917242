// The stand-in call engine of a build without the huddle library: it never joins a room and
// reports no huddles. The shell and the screens are written against PlazaHuddleEngine only.
#pragma once

#include "screenkit/huddle_engine.h"

class NativeHuddleStandIn : public PlazaHuddleEngine {
    Q_OBJECT
public:
    explicit NativeHuddleStandIn(QObject* parent = nullptr);

    QCoro::Task<void> join(QString roomID, QStringList invite) override;
    QCoro::Task<void> leave() override;
    QCoro::Task<void> toggleCamera() override;
    QCoro::Task<void> refreshVisible() override;
};
