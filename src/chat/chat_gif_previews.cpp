/*
 * Turns picture bytes into small, capped frame lists and plays them in a picker. add() queues the
 * bytes and decodeNext() sends one queue entry at a time to the background pool; the finished
 * handler files the frames under their id and starts the timer when they animate. tick() then
 * moves the frame indexes on, and the tile delegate draws whatever frame() gives at that moment.
 * The worker gets copies and a shared cancel flag, so the hashes, the queue and the byte total
 * stay with the owner's thread.
 */
#include "chat/chat_gif_previews.h"

#include "design/tokens.h"
#include "design/widgets.h"
#include "platform/background_pool.h"
#include "records/picture_check.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

namespace {
constexpr qint64 kMaxScreenPixels = 4'000'000;  // a GIF's logical screen
constexpr int kMaxFrames = 100;
constexpr qint64 kMaxFrameBytes = 4 * 1024 * 1024;   // per preview
constexpr qint64 kMaxTotalBytes = 48 * 1024 * 1024;  // all previews of a picker
constexpr int kMinDelayMs = 50;  // 20 frames a second at most
constexpr int kTickMs = 25;
}  // namespace

ChatGifFrames chatDecodeGifPreview(const QByteArray& bytes, QSize fit, const ChatGifCancel& cancel) {
    ChatGifFrames out;
    // With no room to draw in there is nothing to scale to, so nothing is decoded.
    if (fit.isEmpty()) return out;
    // What the header does not say: the scans of a JPEG, the compressed data of a PNG.
    if (!plazaPictureRefusal(bytes).isEmpty()) return out;
    // The reader pulls its bytes through this device, which is how the time budget and the cancel
    // flag can end a decode between two reads.
    PlazaGuardedPictureDevice device(bytes, kPlazaPictureDecodeBudget, cancel);
    if (!device.open(QIODevice::ReadOnly)) return out;
    QImageReader reader(&device);
    const QByteArray format = reader.format();
    // Only raster pictures; never a format that can name other files.
    if (format != "gif" && format != "png" && format != "jpeg" && format != "webp") return out;
    if (format == "gif") {
        // Little-endian: the bytes 0x40 0x01 give 64 + 256 = 320. The result is 64 bits wide so
        // that the product of two sides cannot overflow.
        const auto u16 = [&](int at) { return qint64(quint8(bytes[at])) | qint64(quint8(bytes[at + 1])) << 8; };
        // A GIF header has its logical screen's width at byte 6 and its height at byte 8. The
        // length is tested first because u16() indexes without a check.
        if (bytes.size() < 10 || u16(6) * u16(8) > kMaxScreenPixels) return out;
    }
    reader.setAllocationLimit(int(kMaxScreenPixels * 4 / (1024 * 1024)));
    const QSize declared = reader.size();
    // A reader that cannot tell the size beforehand gives an invalid one; the check is then passed
    // over.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxScreenPixels) return out;
    qint64 kept = 0;
    while (out.frames.size() < kMaxFrames) {
        QImage frame = reader.read();
        // A frame whose reading was stopped is not the frame.
        if (device.stopped()) break;
        // A null frame ends the list, and the frames read before it still count.
        if (frame.isNull()) break;
        // Frames are only made smaller: one of 268x100 for a 134x110 tile becomes 134x50.
        if (frame.width() > fit.width() || frame.height() > fit.height())
            frame = frame.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        kept += frame.sizeInBytes();
        // The first frame is kept whatever its size. At four bytes a pixel a 134x110 frame takes
        // 58,960 bytes, so the 72nd would pass the cap and 71 are kept.
        if (kept > kMaxFrameBytes && !out.frames.isEmpty()) break;
        out.frames.append(std::move(frame));
        // Both lists grow together, since tick() looks up a frame's delay by the frame's index. A
        // stated delay of 0 or 10 ms becomes 50.
        out.delays.append(std::max(kMinDelayMs, reader.nextImageDelay()));
        if (!reader.supportsAnimation() || !reader.canRead()) break;
    }
    // A cancelled decode gives nothing, even when whole frames were read before the flag was set.
    if (cancel && cancel->load()) return {};
    return out;
}

// The clock runs from the start because the due times are measured on it; the timer waits for a
// preview that animates.
ChatGifPreviews::ChatGifPreviews(QSize fit, QObject* parent) : QObject(parent), m_fit(fit) {
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_clock.start();
}

// The worker holds its own reference to the flag, so it can still read it after this object is
// gone.
ChatGifPreviews::~ChatGifPreviews() { m_cancel->store(true); }

// An id that is ready or pending is ignored, even with other bytes. One whose decode gave nothing
// is in neither set and can be added again.
void ChatGifPreviews::add(const QString& id, const QByteArray& bytes) {
    if (m_previews.contains(id) || m_loading.contains(id)) return;
    m_loading.insert(id);
    m_queue.append({id, bytes});
    decodeNext();
}

// One preview at a time: a picker's previews never hold more than one thread of the pool that
// the client's other long work (mail, bank files, look-ups) shares.
void ChatGifPreviews::decodeNext() {
    // Called after each add and each finish, so the queue moves on whichever comes first.
    if (m_decoding || m_queue.isEmpty()) return;
    const auto [id, bytes] = m_queue.takeFirst();
    m_decoding = true;
    auto* watcher = new QFutureWatcher<ChatGifFrames>(this);
    // The next decode is started before this result is looked at, so the early returns below
    // cannot stall the queue.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        m_decoding = false;
        decodeNext();
        if (!m_loading.remove(id)) return;  // dropped meanwhile
        ChatGifFrames frames = watcher->result();
        if (frames.frames.isEmpty()) return;  // undecodable: the tile stays plain
        qint64 bytes = 0;
        for (const QImage& f : frames.frames) bytes += f.sizeInBytes();
        // With 47 MB held, an animation of 3 MB would pass the budget and is cut to one frame.
        if (m_totalBytes + bytes > kMaxTotalBytes && frames.frames.size() > 1) {
            // Over the picker's budget: this one stands still on its first frame.
            frames.frames.resize(1);
            frames.delays.resize(1);
            bytes = frames.frames.first().sizeInBytes();
        }
        m_totalBytes += bytes;
        Preview p;
        p.frames = std::move(frames);
        p.due = m_clock.elapsed() + p.frames.delays.value(0, kMinDelayMs);
        const bool animates = p.frames.frames.size() > 1;
        m_previews.insert(id, std::move(p));
        // tick() stops the timer when nothing animates, so a new animation has to start it again.
        if (animates && m_running && !m_timer.isActive()) m_timer.start();
        emit changed();
    });
    // The lambda takes copies and not this, because the object may be destroyed while it runs.
    watcher->setFuture(QtConcurrent::run(plazaBackgroundPool(), [bytes, fit = m_fit, cancel = ChatGifCancel(m_cancel)] {
        return chatDecodeGifPreview(bytes, fit, cancel);
    }));
}

// The pointer leads into the hash and holds until the previews next change, so use it at once. The
// index is valid because empty frame lists are not stored.
const QImage* ChatGifPreviews::frame(const QString& id) const {
    const auto it = m_previews.constFind(id);
    if (it == m_previews.constEnd()) return nullptr;
    return &it->frames.frames.at(it->index);
}

int ChatGifPreviews::frameCount(const QString& id) const {
    const auto it = m_previews.constFind(id);
    return it == m_previews.constEnd() ? 0 : int(it->frames.frames.size());
}

int ChatGifPreviews::frameIndex(const QString& id) const {
    const auto it = m_previews.constFind(id);
    return it == m_previews.constEnd() ? -1 : it->index;
}

void ChatGifPreviews::retain(const QSet<QString>& ids) {
    for (auto it = m_previews.begin(); it != m_previews.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        // Takes off the same sizes that were added when the preview arrived, which keeps the total
        // exact.
        for (const QImage& f : it->frames.frames) m_totalBytes -= f.sizeInBytes();
        it = m_previews.erase(it);
    }
    // Decodes still to come for GIFs no longer shown never start; the one under way is dropped
    // when it finishes.
    const QSet<QString> loading = m_loading;
    // Walks a copy, since removing from the set being walked would invalidate its iterators.
    for (const QString& id : loading)
        if (!ids.contains(id)) m_loading.remove(id);
    m_queue.removeIf([&ids](const std::pair<QString, QByteArray>& job) { return !ids.contains(job.first); });
}

// Indexes and due times stay as they are while stopped. The timer may start with nothing to play;
// its first tick then stops it.
void ChatGifPreviews::setRunning(bool running) {
    m_running = running;
    if (!running) m_timer.stop();
    else if (!m_timer.isActive()) m_timer.start();
}

void ChatGifPreviews::tick() {
    const qint64 now = m_clock.elapsed();
    bool moved = false, animating = false;
    for (Preview& p : m_previews) {
        const qsizetype n = p.frames.frames.size();
        if (n < 2) continue;
        animating = true;
        if (now < p.due) continue;
        // With due at 1000 and a delay of 100, a tick at 1010 sets 1100; a tick as late as 2000
        // sets 2025, and the missed frames are not made up.
        p.index = int((p.index + 1) % n);
        // A late tick does not make the animation race to catch up.
        p.due = std::max(p.due + p.frames.delays.at(p.index), now + kMinDelayMs / 2);
        moved = true;
    }
    if (!animating) m_timer.stop();
    if (moved) emit changed();
}

void ChatGifTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = QRectF(option.rect).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(tile, 8, 8);
    if (!(option.state & QStyle::State_Enabled)) p->setOpacity(0.5);
    p->fillPath(clip, PlazaTokens::muted.current());
    // Without previews, or before this one is decoded, the plain muted tile is all there is.
    if (const QImage* img = m_previews ? m_previews->frame(index.data(Qt::UserRole).toString()) : nullptr) {
        const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        QSizeF size = QSizeF(img->size()) / std::max<qreal>(1.0, dpr);
        // A 134x50 frame in the 132x108 tile is drawn 132 wide and about 49 high, centred.
        size.scale(tile.size(), Qt::KeepAspectRatio);
        const QRectF target(tile.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p->setClipPath(clip);
        p->drawImage(target, *img);
        p->setClipping(false);
    }
    // The dimming ends here, and the clip before it, so neither touches the focus ring.
    p->setOpacity(1);
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active))
        plaza::ui::paintFocusRing(p, tile.adjusted(1, 1, -1, -1), 8);
    p->restore();
}
