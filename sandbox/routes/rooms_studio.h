// The sandbox's richest chat room, "studio": a few hundred messages over two weeks with day
// breaks, threads, reactions, saved and deleted messages, messages from Quill, one of each
// attachment kind (PNG, JPEG, animated GIF, a short MP4, a PDF) and timestamps written with
// "Z", with an offset and with fractional seconds. Deterministic: built the same on every run.
#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace PlazaSandboxStudio {
inline const QString kRoom = QStringLiteral("studio");
QJsonObject room();
// Oldest first, top-level messages and thread replies together (replies carry parent_id).
QJsonArray messages();
// The attachments' bytes by attachment id: {id: {name, media_type, data (Base64)}}.
QJsonObject files();
// Builds a short MP4 (H.264 frames in an ISO media file) of `frames` frames of `width` ×
// `height` (rounded down to whole macroblocks), shown turned clockwise by `rotation` degrees.
QByteArray mp4(int frames, int width, int height, int rotation = 0);
}  // namespace PlazaSandboxStudio
