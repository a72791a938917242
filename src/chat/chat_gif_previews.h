// The GIF picker's previews: each decoded off the UI thread into a bounded set of frames
// scaled to its tile (frame size, frame count and bytes capped), then played by one timer at
// no more than 20 frames a second while the picker shows. A painted tile delegate draws them.
// A picker decodes one preview at a time, each on the checks of every picture from someone else
// (records/picture_check.h), and closing it stops the decode under way.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <atomic>
#include <memory>

struct ChatGifFrames {
    QList<QImage> frames;
    QList<int> delays;  // ms each frame shows, at least 50
};

// Decodes a preview's frames scaled to fit `fit`. Empty for bytes that are no picture, an SVG,
// a GIF whose logical screen is larger than a preview can be, or a picture refused for what its
// header does not say (a JPEG's scans, a PNG's compressed data). At most 100 frames and about
// 4 MB of frames are kept (a longer animation loops over what was kept); all previews of a
// picker hold at most 48 MB (beyond it a preview stands still on its first frame). The decode
// stops at its next read once it has used its share of the processor (the frames read whole
// before then are kept) or once `cancel` is set (nothing is kept).
using ChatGifCancel = std::shared_ptr<const std::atomic<bool>>;
ChatGifFrames chatDecodeGifPreview(const QByteArray& bytes, QSize fit, const ChatGifCancel& cancel = {});

class ChatGifPreviews : public QObject {
    Q_OBJECT
public:
    // `fit`: the largest frame a tile shows (in device pixels).
    explicit ChatGifPreviews(QSize fit, QObject* parent = nullptr);
    // The decode under way stops at its next read; those still to come never start.
    ~ChatGifPreviews() override;
    // Decodes the preview of `id` off the UI thread, after those added before it;
    // `changed()` when it is ready.
    void add(const QString& id, const QByteArray& bytes);
    bool has(const QString& id) const { return m_previews.contains(id); }
    bool loading(const QString& id) const { return m_loading.contains(id); }
    const QImage* frame(const QString& id) const;
    int frameCount(const QString& id) const;
    int frameIndex(const QString& id) const;
    // Keeps only the previews of these GIFs.
    void retain(const QSet<QString>& ids);
    // Animations play only while running (the picker shown).
    void setRunning(bool running);

signals:
    // A preview arrived, or animations moved on to their next frames.
    void changed();

private:
    void tick();
    void decodeNext();
    struct Preview {
        ChatGifFrames frames;
        int index = 0;
        qint64 due = 0;  // when the next frame shows (ms on m_clock)
    };
    QSize m_fit;
    QHash<QString, Preview> m_previews;
    QSet<QString> m_loading;
    QList<std::pair<QString, QByteArray>> m_queue;  // added, not yet decoding
    bool m_decoding = false;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    qint64 m_totalBytes = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_running = true;
};

// A GIF tile: the muted rounded rectangle with the preview fitted inside, never cropped;
// dimmed while disabled, with the focus ring on the current tile.
class ChatGifTileDelegate : public QStyledItemDelegate {
public:
    // Items carry the GIF's id in Qt::UserRole.
    ChatGifTileDelegate(ChatGifPreviews* previews, QObject* parent) : QStyledItemDelegate(parent), m_previews(previews) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {134, 110}; }

private:
    ChatGifPreviews* m_previews;
};
