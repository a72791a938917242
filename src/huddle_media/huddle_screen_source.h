// The display capture as GStreamer descriptions, shared by the X11 grabber, the desktop portal's
// PipeWire stream and the test pattern.
#pragma once

#include <QSize>
#include <QString>

// `source` (a description ending in raw video) converted and scaled to fit within 1280 x 720,
// keeping the aspect ratio of `display`, at 15 frames per second, with at most three frames
// queued before the encoder.
QString huddleScreenDescription(const QString& source, QSize display);

// The source of a stream the desktop portal opened: node `nodeId` of the PipeWire remote `fd`
// (the caller keeps `fd` open while the source lives). The last frame is sent again each second,
// so a still screen keeps showing for people who join later.
QString huddlePipeWireSource(int fd, quint32 nodeId);
