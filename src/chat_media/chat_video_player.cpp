// Inline playback of chat videos on Qt Multimedia. The chat page loads this library when the
// first video plays, so the media framework stays out of start-up. Bytes stay in memory
// (nothing is written to disk) and reach this library only after the media check passed them.
// Frames are converted and scaled where the framework delivers them (its streaming thread)
// at no more than 30 a second, and handed to the UI thread as pictures.
#include "chat/chat_video.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QDateTime>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoSink>
#include <atomic>

namespace {

constexpr qint64 kMinFrameGapMs = 33;

class MultimediaChatVideo : public ChatVideoPlayback {
public:
    MultimediaChatVideo(const QByteArray& bytes, int rotation, QSize maxFrame, QObject* parent)
        : ChatVideoPlayback(parent), m_buffer(new QBuffer(this)), m_player(new QMediaPlayer(this)), m_sink(new QVideoSink(this)),
          m_rotation(rotation), m_maxFrame(maxFrame) {
        m_buffer->setData(bytes);
        m_buffer->open(QIODevice::ReadOnly);
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            m_audio = new QAudioOutput(this);
            m_player->setAudioOutput(m_audio);
        }
        m_player->setVideoSink(m_sink);
        QPointer<MultimediaChatVideo> self(this);
        connect(
            m_sink, &QVideoSink::videoFrameChanged, m_sink,
            [this, self](const QVideoFrame& frame) {
                // Runs where the frame is delivered; only the finished picture crosses over.
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                if (now - m_lastFrame.load() < kMinFrameGapMs || !frame.isValid()) return;
                m_lastFrame.store(now);
                QImage image = upright(frame);
                if (image.isNull()) return;
                QMetaObject::invokeMethod(
                    m_sink,
                    [self, image = std::move(image)] {
                        if (!self) return;
                        self->m_frame = image;
                        emit self->frameChanged();
                    },
                    Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { emit stateChanged(); });
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia) emit failed();
            if (status == QMediaPlayer::EndOfMedia) emit stateChanged();
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
            if (error != QMediaPlayer::NoError) emit failed();
        });
        m_player->setSourceDevice(m_buffer, QUrl(QStringLiteral("video.mp4")));
    }

    ~MultimediaChatVideo() override {
        // The pipeline ends (its streaming thread with it) before anything it reads goes.
        delete m_player;
    }

    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override {
        m_player->pause();
        m_player->setPosition(0);
        emit stateChanged();
    }
    bool playing() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    QImage frame() const override { return m_frame; }

private:
    QImage upright(const QVideoFrame& frame) const {
        QImage image = frame.toImage();
        if (image.isNull()) return {};
        // The frame's own rotation when the framework read one; else the track header's,
        // unless the picture already stands the way the track says it is shown.
        int turn = 0;
        switch (frame.rotationAngle()) {
        case QVideoFrame::Rotation90: turn = 90; break;
        case QVideoFrame::Rotation180: turn = 180; break;
        case QVideoFrame::Rotation270: turn = 270; break;
        default: turn = m_rotation; break;
        }
        if (turn == 90 || turn == 270) {
            const bool coded = (image.width() >= image.height()) == (m_maxFrame.width() < m_maxFrame.height());
            if (!coded) turn = 0;
        }
        if (turn != 0) image = image.transformed(QTransform().rotate(turn));
        if (image.width() > m_maxFrame.width() || image.height() > m_maxFrame.height())
            image = image.scaled(m_maxFrame, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }

    QBuffer* m_buffer;
    QMediaPlayer* m_player;
    QVideoSink* m_sink;
    QAudioOutput* m_audio = nullptr;
    const int m_rotation;
    const QSize m_maxFrame;
    std::atomic<qint64> m_lastFrame{0};
    QImage m_frame;
};

}  // namespace

extern "C" Q_DECL_EXPORT ChatVideoPlayback* plaza_create_chat_video(const QByteArray* bytes, int rotation, QSize maxFrame,
                                                                    QObject* parent) {
    if (!bytes || bytes->isEmpty() || maxFrame.isEmpty()) return nullptr;
    return new MultimediaChatVideo(*bytes, rotation, maxFrame, parent);
}
