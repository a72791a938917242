// Inline chat videos: the playback a media back end gives the timeline. The back end lives in
// a library of its own on Qt Multimedia (chat_media) that is loaded when the first video
// plays, so the media framework stays out of start-up. Frames reach the timeline as pictures
// it paints in the video's place: no widget per row.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

class ChatVideoPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Back to the start, paused.
    virtual void stop() = 0;
    virtual bool playing() const = 0;
    // The latest frame, upright and at most the size asked for; null before the first.
    virtual QImage frame() const = 0;

signals:
    void frameChanged();
    void stateChanged();
    // The media framework could not play the bytes.
    void failed();
};

// Makes the playback of checked MP4 bytes: `rotation` (clockwise degrees, from the track
// header) turns frames upright; frames are scaled to fit `maxFrame`. Null when it cannot.
using ChatVideoFactory = ChatVideoPlayback* (*)(const QByteArray* bytes, int rotation, QSize maxFrame, QObject* parent);

// The installed back end's factory, loading its library on the first call; null when there is
// no back end.
ChatVideoFactory chatVideoBackend();
