// What downloaded media may reach the media framework. The framework decodes in-process with
// whichever installed plug-in claims the bytes, so a chat video or a call recording is
// checked from its bytes first: only the containers and codecs the service sends pass.
//   chat video:      MP4 (ISO base media) with H.264 video ("avc1", "avc3") and AAC audio
//                    ("mp4a" with an AAC object type); a clip of sound alone plays too.
//   call recording:  WAV with PCM samples, MP3 (MPEG audio layer III, optionally behind an
//                    ID3v2 tag), or MP4 with AAC audio only.
// The reader is bounded: sizes are checked against their parents, nesting and box counts are
// capped, and truncated or overlapping boxes refuse the file. Pure code, no media framework.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

enum class PlazaMediaUse { chatVideo, callRecording };

struct PlazaMediaCheck {
    bool accepted = false;
    // Why the bytes were refused (for diagnostics and tests); empty when accepted.
    QString refusal;
    bool video = false;  // an H.264 track
    bool audio = false;  // an AAC, PCM or MP3 stream
    // The first video track's coded size and its clockwise rotation from the track header's
    // matrix (0, 90, 180 or 270).
    QSize codedSize;
    int rotation = 0;
    // The size the picture is shown at: the coded size, turned by the rotation.
    QSize displaySize() const { return rotation % 180 == 0 ? codedSize : codedSize.transposed(); }
};

// Checks `bytes` for `use`. Never reads outside the bytes, whatever they hold.
PlazaMediaCheck plazaCheckMedia(const QByteArray& bytes, PlazaMediaUse use);

// The largest video frame accepted, per side and in pixels.
inline constexpr int kPlazaMaxVideoSide = 4096;
inline constexpr qint64 kPlazaMaxVideoPixels = 4096LL * 2304;
