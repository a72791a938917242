// Inline MP4 playback of chat attachments on Qt Multimedia. The chat page loads this library
// when the first video plays, so the media framework stays out of start-up.
#include <QAudioOutput>
#include <QBuffer>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// A video held in memory (nothing is written to disk), with a play/pause button.
class ChatVideoPlayer : public QWidget {
public:
    ChatVideoPlayer(const QByteArray& bytes, QWidget* parent)
        : QWidget(parent), m_buffer(new QBuffer(this)), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        auto* video = new QVideoWidget(this);
        video->setAccessibleName(QStringLiteral("Video"));
        video->setMinimumSize(320, 180);
        // Letterboxed on black, as players are.
        QPalette dark = video->palette();
        dark.setColor(QPalette::Window, Qt::black);
        video->setPalette(dark);
        video->setAutoFillBackground(true);
        col->addWidget(video, 1);
        auto* row = new QHBoxLayout;
        m_toggle = new QToolButton(this);
        m_toggle->setAccessibleName(QStringLiteral("Pause"));
        m_toggle->setText(QStringLiteral("Pause"));
        m_toggle->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(m_toggle);
        row->addStretch(1);
        col->addLayout(row);
        m_buffer->setData(bytes);
        m_buffer->open(QIODevice::ReadOnly);
        m_player->setAudioOutput(m_audio);
        m_player->setVideoOutput(video);
        connect(m_toggle, &QToolButton::clicked, this, [this] {
            if (m_player->playbackState() == QMediaPlayer::PlayingState) m_player->pause();
            else m_player->play();
        });
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            const QString text = state == QMediaPlayer::PlayingState ? QStringLiteral("Pause") : QStringLiteral("Play");
            m_toggle->setText(text);
            m_toggle->setAccessibleName(text);
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
            if (error == QMediaPlayer::NoError) return;
            m_toggle->setEnabled(false);
            m_toggle->setText(QStringLiteral("This video cannot play."));
        });
        m_player->setSourceDevice(m_buffer, QUrl(QStringLiteral("video.mp4")));
        m_player->play();
    }

private:
    QBuffer* m_buffer;
    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QToolButton* m_toggle;
};

}  // namespace

extern "C" Q_DECL_EXPORT QWidget* plaza_create_chat_video(const QByteArray* bytes, QWidget* parent) {
    if (!bytes || bytes->isEmpty()) return nullptr;
    return new ChatVideoPlayer(*bytes, parent);
}
