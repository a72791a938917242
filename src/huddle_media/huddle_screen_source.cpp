/*
 * Puts together the GStreamer text of a PipeWire source and of the chain that turns raw video into
 * I420 frames.
 */
#include "huddle_media/huddle_screen_source.h"

#include "huddle/huddle_media.h"

QString huddleScreenDescription(const QString& source, QSize display) {
    const QSize size = huddleFitWithin(display, QSize(1280, 720));
    // The arguments fill only the literal, so a %1 in `source` stays untouched.
    return source + QStringLiteral(" ! videoconvert ! videoscale ! videorate ! video/x-raw,format=I420,width=%1,height=%2,"
                                   "framerate=15/1,pixel-aspect-ratio=1/1 ! queue leaky=downstream max-size-buffers=3")
                        .arg(size.width())
                        .arg(size.height());
}

QString huddlePipeWireSource(int fd, quint32 nodeId) {
    return QStringLiteral("pipewiresrc fd=%1 path=%2 keepalive-time=1000 do-timestamp=true").arg(fd).arg(nodeId);
}
