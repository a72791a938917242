// The recordings' audio back end on Qt Multimedia. The calls page loads this library when the
// first recording plays, so the media framework stays out of start-up.
#include "calls/calls_models.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>

namespace {

// Plays bytes held in memory; nothing is written to disk.
class MultimediaAudioOutput : public NativeAudioOutput {
public:
    MultimediaAudioOutput(const QByteArray& bytes, QObject* parent)
        : NativeAudioOutput(parent), m_buffer(new QBuffer(this)), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)) {
        m_buffer->setData(bytes);
        m_buffer->open(QIODevice::ReadOnly);
        m_player->setAudioOutput(m_audio);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia) emit finished();
            else if (status == QMediaPlayer::InvalidMedia) emit failed();
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
            if (error != QMediaPlayer::NoError) emit failed();
        });
        m_player->setSourceDevice(m_buffer);
    }
    bool isPlaying() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    bool play() override {
        if (m_player->error() != QMediaPlayer::NoError) return false;
        m_player->play();
        return true;
    }
    void pause() override { m_player->pause(); }

private:
    QBuffer* m_buffer;
    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
};

}  // namespace

extern "C" Q_DECL_EXPORT NativeAudioOutput* plaza_create_audio_output(const QByteArray* bytes, QObject* parent) {
    if (!bytes || bytes->isEmpty()) return nullptr;
    // Without a sound device nothing could be heard: say so rather than seem to play.
    if (QMediaDevices::audioOutputs().isEmpty()) return nullptr;
    return new MultimediaAudioOutput(*bytes, parent);
}
