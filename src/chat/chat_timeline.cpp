/*
 * Shows a conversation as a scrolling list with pictures, videos and selectable text. The model
 * holds the messages beside parallel lists of times, grouping layouts and stamps; a new stamp
 * tells the delegate that a measured height is out of date. The delegate derives one geometry per
 * row, which measuring, painting and hit testing share. Painting asks the media cache for files
 * and so starts their fetches, while measuring only reads what the cache holds. The view may lay
 * rows out with estimated heights first, and settles those in sight before it paints them.
 */
#include "chat/chat_timeline.h"

#include "chat/chat_text.h"

#include "records/picture_check.h"

#include "chat/chat_video.h"
#include "records/media_check.h"
#include "records/service_time.h"

#include "chat/chat_time.h"
#include "design/avatars.h"
#include "design/badges.h"
#include "design/icons.h"
#include "design/time_text.h"
#include "design/tokens.h"
#include "design/widgets.h"
#include "platform/background_pool.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMovie>
#include <QTimer>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolTip>
#include <QtConcurrent/QtConcurrentRun>

// ---- model

int ChatTimelineModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_messages.size()); }

// The accessible text joins author, time, body, attachments and replies, for example "Ann, 10:20
// AM: Look (1 attachment: picture a.png), 2 replies". A deleted message gives the fixed notice in
// place of its body and names no attachments. Roles not listed here give an empty QVariant, as the
// delegate reads the message from the model directly.
QVariant ChatTimelineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_messages.size()) return {};
    const PlazaMessage& m = m_messages.at(index.row());
    switch (role) {
    case MessageIDRole: return m.id;
    case Qt::DisplayRole: return m.body;
    case Qt::AccessibleTextRole: {
        QString text = m.author;
        if (const auto& t = m_times.at(index.row())) text += QStringLiteral(", ") + MessagesTime::timeLabel(*t);
        text += QStringLiteral(": ") + (m.deleted_at ? QStringLiteral("This message was deleted.") : m.body);
        if (!m.deleted_at && !m.attachments.isEmpty()) {
            // Each named, with what it shows as: Return and Space open a picture or play a video.
            QStringList names;
            for (const PlazaAttachment& a : m.attachments)
                names << (ChatMessageDelegate::showsInlineImage(a) ? QStringLiteral("picture ")
                          : ChatMessageDelegate::playsInline(a)    ? QStringLiteral("video ")
                                                                   : QString()) +
                             a.name;
            text += QStringLiteral(" (") + QString::number(m.attachments.size()) +
                    (m.attachments.size() == 1 ? QStringLiteral(" attachment: ") : QStringLiteral(" attachments: ")) +
                    names.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (m.reply_count > 0 && !m.parent_id)
            text += QStringLiteral(", ") + QString::number(m.reply_count) +
                    (m.reply_count == 1 ? QStringLiteral(" reply") : QStringLiteral(" replies"));
        return text;
    }
    default: return {};
    }
}

// Searches from the newest row back, so a recent message is found soonest, and gives -1 when the
// id is not in the list. The cost grows with the distance from the end, as there is no index by
// id.
int ChatTimelineModel::rowOf(const QString& id) const {
    for (qsizetype i = m_messages.size() - 1; i >= 0; --i)
        if (m_messages.at(i).id == id) return int(i);
    return -1;
}

// Works on the half-open range from `from` up to, but not including, `to`, and clamps both ends,
// so callers may pass -1 or one past the last row. Rows whose layout comes out the same keep their
// stamp and with it their measured height.
void ChatTimelineModel::recomputeLayouts(qsizetype from, qsizetype to) {
    from = std::max<qsizetype>(0, from);
    to = std::min(to, m_messages.size());
    for (qsizetype i = from; i < to; ++i) {
        const ChatRowLayout l = ChatRowLayout::compute(m_messages, m_times, i, m_newFrom);
        if (l != m_layouts[i]) {
            m_layouts[i] = l;
            // The delegate compares this stamp with the one it measured under; without a new one
            // it would go on using the old height.
            m_stamps[i] = nextStamp();
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
}

// Takes the whole new list and applies only the differences, so the view keeps its place and its
// measured rows. Example: A B C D becoming A B X D gives a prefix of 2, a suffix of 1, one row
// removed and one inserted at 2. Older messages put in front, C D becoming A B C D, give prefix 0,
// suffix 2 and two rows inserted at 0. The order is fixed: remove, insert, replace changed rows,
// then regroup the neighbours.
void ChatTimelineModel::setMessages(const QList<PlazaMessage>& messages, std::optional<qint64> newFrom) {
    const bool newFromChanged = newFrom != m_newFrom;
    m_newFrom = newFrom;
    const qsizetype oldCount = m_messages.size(), newCount = messages.size();
    // Filling an empty list or emptying a full one is a reset, which also makes the delegate drop
    // its measured heights.
    if (oldCount == 0 || newCount == 0) {
        beginResetModel();
        m_messages = messages;
        m_times.clear();
        m_times.reserve(newCount);
        for (const PlazaMessage& m : std::as_const(m_messages)) m_times.append(plazaReadServiceTime(m.created_at, MessagesTime::forms));
        m_layouts = QList<ChatRowLayout>(newCount);
        m_stamps = QList<quint32>(newCount);
        for (qsizetype i = 0; i < newCount; ++i) {
            // Computed once all times are read, because the layout is worked out from the whole
            // lists and a row number.
            m_layouts[i] = ChatRowLayout::compute(m_messages, m_times, i, m_newFrom);
            m_stamps[i] = nextStamp();
        }
        endResetModel();
        return;
    }
    // Leading and trailing rows with the same ids.
    qsizetype prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_messages.at(prefix).id == messages.at(prefix).id) ++prefix;
    qsizetype suffix = 0;
    // The suffix may only take what the prefix left over, so no row is counted twice. With one row
    // A becoming A A, the prefix is 1 and the suffix stays 0, which leaves one row to insert.
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           m_messages.at(oldCount - 1 - suffix).id == messages.at(newCount - 1 - suffix).id)
        ++suffix;
    // Rows in between: removed, then inserted.
    const qsizetype removed = oldCount - prefix - suffix;
    const qsizetype inserted = newCount - prefix - suffix;
    if (removed > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + removed - 1));
        // The four lists are indexed by the same row number, so they shrink together between the
        // begin and end calls; a list left out would give later rows another row's data.
        m_messages.remove(prefix, removed);
        m_times.remove(prefix, removed);
        m_layouts.remove(prefix, removed);
        m_stamps.remove(prefix, removed);
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows({}, int(prefix), int(prefix + inserted - 1));
        for (qsizetype i = 0; i < inserted; ++i) {
            const PlazaMessage& m = messages.at(prefix + i);
            m_messages.insert(prefix + i, m);
            m_times.insert(prefix + i, plazaReadServiceTime(m.created_at, MessagesTime::forms));
            // An empty layout holds the place until the whole block is in. The loop below then
            // computes each one with its new neighbours present.
            m_layouts.insert(prefix + i, ChatRowLayout{});
            m_stamps.insert(prefix + i, nextStamp());
        }
        for (qsizetype i = prefix; i < prefix + inserted; ++i)
            m_layouts[i] = ChatRowLayout::compute(m_messages, m_times, i, m_newFrom);
        endInsertRows();
    }
    // Rows kept whose content changed (a reaction, an edit): replaced, their time read again
    // only when it changed.
    for (qsizetype i = 0; i < newCount; ++i) {
        // Inserted rows already come from the new list. After the removal and insertion both lists
        // have the same length and order, so from here on one index serves both.
        if (i >= prefix && i < prefix + inserted) continue;
        const PlazaMessage& m = messages.at(i);
        if (m_messages.at(i) == m) continue;
        if (m_messages.at(i).created_at != m.created_at) m_times[i] = plazaReadServiceTime(m.created_at, MessagesTime::forms);
        m_messages[i] = m;
        // Stamped whenever the content differs, even if the height turns out the same, since only
        // measuring can tell.
        m_stamps[i] = nextStamp();
        emit dataChanged(index(int(i)), index(int(i)));
    }
    // The neighbours of the changed span may group differently now.
    if (newFromChanged) recomputeLayouts(0, newCount);
    else recomputeLayouts(prefix - 1, prefix + inserted + 1);
}

// Each row gets a new stamp because the reply link is hidden on the thread's own root: changing
// the root can add or remove that link and change a row's height.
void ChatTimelineModel::setThreadRoot(const std::optional<QString>& id) {
    m_threadRoot = id;
    for (quint32& stamp : m_stamps) stamp = nextStamp();
    if (!m_messages.isEmpty()) emit dataChanged(index(0), index(int(m_messages.size()) - 1));
}

// ---- media

ChatMediaCache::ChatMediaCache(Fetch fetch, QObject* parent) : QObject(parent), m_fetch(std::move(fetch)) {}

// Workers hold their own share of the flag, so raising it still reaches a decode that outlives
// this object.
ChatMediaCache::~ChatMediaCache() { m_stopDecodes->store(true); }

// Raises the flag that running decodes share, then puts a fresh one in its place. Without the
// second step, decodes started later would see the raised flag and stop as well.
void ChatMediaCache::stopDecodes() {
    m_stopDecodes->store(true);
    m_stopDecodes = std::make_shared<std::atomic<bool>>(false);
}

namespace {
// Starting one more GIF than this drops the one that was started first.
constexpr int kMaxMovies = 8;
// A GIF or video that has not been painted for this long is paused.
constexpr qint64 kUnseenPauseMs = 1500;
// The most a picture may claim before it is decoded, the largest side it is decoded to, the
// most a GIF's logical screen may hold, and the largest frame that animates: every frame of an
// animation is composed at full size on the UI thread, so a larger one stands still on its
// first frame. (Frame delays under 20 ms are already read as 100 ms by the GIF reader.)
constexpr qint64 kMaxPicturePixels = 40'000'000;
constexpr int kMaxSide = 1600;
constexpr qint64 kMaxGifPixels = 4'000'000;
constexpr qint64 kMaxMoviePixels = 1'000'000;

// A picture's cost in the cache: its decoded size in KiB.
qsizetype costOf(const QImage& image) { return std::max<qsizetype>(1, image.sizeInBytes() / 1024); }

// Carries three outcomes to the UI thread: a picture, a failure (null image, not stopped), which
// is remembered, and a stopped decode, which is not remembered, so a later paint may ask for the
// picture again.
struct DecodedPicture {
    QImage image;
    bool animates = false;
    bool stopped = false;  // no longer wanted: neither decoded nor failed
};

// Decodes the first frame within the bounds (run on a worker thread): the bytes' structure
// first, then a decode that stops once it has used its share of the processor or is no longer
// wanted.
DecodedPicture decodePicture(const QByteArray& bytes, std::shared_ptr<const std::atomic<bool>> stop) {
    // A non-empty refusal ends the decode before any reader sees the bytes. The default result has
    // a null image and is not stopped, so the caller records the picture as failed.
    if (!plazaPictureRefusal(bytes).isEmpty()) return {};
    PlazaGuardedPictureDevice device(bytes, kPlazaPictureDecodeBudget, stop);
    if (!device.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&device);
    if (reader.format() == "svg" || reader.format() == "svgz") return {};  // never a picture that names files
    // The limit is given in whole megabytes: 40,000,000 pixels at 4 bytes each come to 152. It
    // still bounds the decode when the reader cannot tell the size in advance and the check below
    // is passed over.
    reader.setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)));
    const QSize declared = reader.size();
    // Multiplied in 64 bits, since two large sides could overflow an int.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > kMaxPicturePixels) return {};
    // A GIF's logical screen (bytes 6 to 9) costs its full size for every frame, whatever its
    // few bytes and its reader's size say.
    if (reader.format() == "gif") {
        // Reads two bytes, low byte first: 0x20 0x03 is 0x0320, or 800. It may only be called once
        // the length is known to reach byte 9, which is why the size test stands first in the
        // condition below.
        const auto u16 = [&](int at) { return qint64(quint8(bytes[at])) | qint64(quint8(bytes[at + 1])) << 8; };
        if (bytes.size() < 10 || u16(6) * u16(8) > kMaxGifPixels) return {};
        reader.setAllocationLimit(int(kMaxGifPixels * 4 / (1024 * 1024)));
    }
    // Where the reader can scale while it decodes, a picture of 4000 by 3000 is read straight to
    // 1600 by 1200 and the full size need not be held here. Other readers deliver the full
    // picture, which is scaled down after the read.
    const bool scales = declared.isValid() && (declared.width() > kMaxSide || declared.height() > kMaxSide) &&
                        reader.supportsOption(QImageIOHandler::ScaledSize);
    if (scales) reader.setScaledSize(declared.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    DecodedPicture out;
    out.image = reader.read();
    // Tested before the image itself, since a read that was cut short may still hand back part of
    // a picture. The flag tells the two causes apart: raised, the picture is no longer wanted; not
    // raised, the decode ran out of its budget and counts as failed.
    if (device.stopped()) return DecodedPicture{{}, false, stop && stop->load()};
    if (out.image.isNull()) return {};
    if (out.image.width() > kMaxSide || out.image.height() > kMaxSide)
        out.image = out.image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The animation plays at the file's own size, so that size decides, not the scaled one: 1000
    // by 1000 still animates, 1200 by 1000 stands still. An imageCount of 0 means the count is
    // unknown, so only a known single frame rules animation out.
    const QSize frame = scales ? declared : out.image.size();
    out.animates = reader.format() == "gif" && reader.supportsAnimation() && reader.imageCount() != 1 &&
                   qint64(frame.width()) * frame.height() <= kMaxMoviePixels;
    return out;
}

}  // namespace

// Called while painting. Returns the picture if it is held; otherwise starts at most one fetch for
// the key and returns null, and loaded() later brings the repaint that finds it. A key that is
// loading or has failed is not fetched again from here, or each repaint would send another
// request. The pointer belongs to the cache and a later insert may delete it, so use it at once
// and do not keep it.
const QImage* ChatMediaCache::image(const QString& room, const PlazaAttachment& file) {
    const QString key = room + QLatin1Char('/') + file.id;
    if (auto it = m_movies.find(key); it != m_movies.end()) {
        // Painted now: it plays again when it was paused off screen.
        it->seen = QDateTime::currentMSecsSinceEpoch();
        if (it->movie->state() == QMovie::Paused) it->movie->setPaused(false);
    }
    if (const QImage* img = m_images.object(key)) return img;
    if (m_loading.contains(key) || m_failed.contains(key) || !m_fetch) return nullptr;
    m_loading.insert(key);
    // The answer may come after the cache is gone; the guarded pointer then reads null and the
    // answer is dropped.
    QPointer<ChatMediaCache> self(this);
    m_fetch(room, file, [self, key](std::optional<QByteArray> bytes) {
        if (!self) return;
        if (!bytes) {
            self->m_loading.remove(key);
            self->m_failed.insert(key);
            emit self->loaded();
            return;
        }
        // Decoded on a worker thread; the result lands here on the UI thread.
        auto* watcher = new QFutureWatcher<DecodedPicture>(self);
        // The encoded bytes travel along with the key because an animation is played from them,
        // not from the decoded first frame.
        QObject::connect(watcher, &QFutureWatcherBase::finished, self, [self, watcher, key, data = *bytes] {
            watcher->deleteLater();
            if (!self) return;
            // Leaves the loading set before loaded() is emitted, so a repaint that follows can ask
            // again for a decode that was stopped.
            self->m_loading.remove(key);
            DecodedPicture decoded = watcher->result();
            if (decoded.stopped) {
                // Left behind with its room: painted again, it is fetched again.
            } else if (decoded.image.isNull()) {
                self->m_failed.insert(key);
            } else {
                // Taken before the image is moved away; a moved-from image has no bytes and would
                // be counted as the minimum of 1.
                const qsizetype cost = costOf(decoded.image);
                self->m_images.insert(key, new QImage(std::move(decoded.image)), cost);
                if (decoded.animates) self->startMovie(key, data);
            }
            emit self->loaded();
        });
        // The worker gets its own share of the present flag. When stopDecodes later swaps in a new
        // one, this decode still watches the flag it started with.
        watcher->setFuture(QtConcurrent::run(plazaBackgroundPool(), decodePicture, *bytes,
                                             std::shared_ptr<const std::atomic<bool>>(self->m_stopDecodes)));
    });
    return nullptr;
}

// Plays a GIF from its bytes and writes each frame over the still picture under the same key, so
// image() and cached() give the current frame without knowing about animation. At the limit the
// GIF started first makes room, however recently it was painted; its last frame remains in the
// picture cache.
void ChatMediaCache::startMovie(const QString& key, const QByteArray& bytes) {
    if (m_movies.contains(key)) return;
    while (m_movieOrder.size() >= kMaxMovies) {
        const QString oldest = m_movieOrder.takeFirst();
        Movie gone = m_movies.take(oldest);
        delete gone.movie;
    }
    auto* buffer = new QBuffer(this);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    auto* movie = new QMovie(buffer, QByteArray("gif"), this);
    // The movie reads from the buffer for as long as it lives. As its child the buffer goes with
    // it, also on the early exit below.
    buffer->setParent(movie);
    movie->setCacheMode(QMovie::CacheNone);
    if (!movie->isValid()) {
        delete movie;
        return;
    }
    // Counts as seen from now, so the first frame does not pause it before its row had a chance to
    // be painted.
    m_movies.insert(key, Movie{movie, QDateTime::currentMSecsSinceEpoch()});
    m_movieOrder.append(key);
    connect(movie, &QMovie::frameChanged, this, [this, key, movie] {
        const QImage frame = movie->currentImage();
        if (!frame.isNull()) m_images.insert(key, new QImage(frame), costOf(frame));
        // The frames themselves drive the check: while one GIF runs, each of its frames also looks
        // at the others.
        pauseUnseen();
        emit frameChanged();
    });
    movie->start();
}

// Pauses movies that image() has not marked as seen within the limit. They stay in the map, so the
// next paint of their row resumes them.
void ChatMediaCache::pauseUnseen() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = m_movies.begin(); it != m_movies.end(); ++it)
        if (it->movie->state() == QMovie::Running && now - it->seen > kUnseenPauseMs) it->movie->setPaused(true);
}

// True only while the GIF is running; one paused out of sight gives false.
bool ChatMediaCache::animated(const QString& room, const PlazaAttachment& file) const {
    const auto it = m_movies.constFind(room + QLatin1Char('/') + file.id);
    return it != m_movies.constEnd() && it->movie->state() == QMovie::Running;
}

// Looks without fetching and without marking a GIF as seen. Layout uses this one, so measuring
// rows out of sight starts no downloads and keeps no animation running.
const QImage* ChatMediaCache::cached(const QString& room, const PlazaAttachment& file) const {
    return m_images.object(room + QLatin1Char('/') + file.id);
}

bool ChatMediaCache::failed(const QString& room, const PlazaAttachment& file) const {
    return m_failed.contains(room + QLatin1Char('/') + file.id);
}

// ---- inline videos

namespace {
// The size held while a video loads, close to 16:9; the lower tile is for one that cannot play and
// has just two lines of text.
constexpr QSize kVideoLoading(280, 158);
constexpr QSize kVideoRefused(280, 64);
}  // namespace

// The painting entry point: the first call for a key starts the fetch without asking it to play. A
// failed key keeps its entry, so painting does not retry it; a click does, through toggleVideo.
ChatMediaCache::VideoState ChatMediaCache::video(const QString& room, const PlazaAttachment& file) {
    const QString key = room + QLatin1Char('/') + file.id;
    if (!m_videos.contains(key)) fetchVideo(room, file, false);
    return m_videos.value(key).state;
}

// Reads the state without starting a fetch, for layout and tooltips.
ChatMediaCache::VideoState ChatMediaCache::videoState(const QString& room, const PlazaAttachment& file) const {
    return m_videos.value(room + QLatin1Char('/') + file.id).state;
}

// An unknown or loading video takes the placeholder size, so the row keeps its height until the
// bytes have been checked. Both refused and failed give the low tile, though layoutRow leaves a
// failed video without one.
QSize ChatMediaCache::videoSize(const QString& room, const PlazaAttachment& file) const {
    const auto it = m_videos.constFind(room + QLatin1Char('/') + file.id);
    if (it == m_videos.constEnd() || it->state == VideoState::loading) return kVideoLoading;
    // (A clip of sound alone keeps the first size.)
    if (it->state == VideoState::ready) return it->size.isEmpty() ? kVideoLoading : ChatRules::displaySize(QSizeF(it->size));
    return kVideoRefused;
}

// Fetches and checks one video. Only one key can be waiting to play, so a second click on another
// video replaces the first wish. When the fetch is already on its way, only that wish is noted and
// no second request goes out.
void ChatMediaCache::fetchVideo(const QString& room, const PlazaAttachment& file, bool playWhenReady) {
    const QString key = room + QLatin1Char('/') + file.id;
    if (playWhenReady) m_playWhenReady = key;
    Video& entry = m_videos[key];
    if (entry.state == VideoState::loading && m_loading.contains(key)) return;
    entry.state = VideoState::loading;
    if (!m_fetch) {
        entry.state = VideoState::failed;
        return;
    }
    m_loading.insert(key);
    QPointer<ChatMediaCache> self(this);
    m_fetch(room, file, [self, key](std::optional<QByteArray> bytes) {
        if (!self) return;
        self->m_loading.remove(key);
        // Looked up again by key, since a reference taken when the request went out may no longer
        // hold when the answer arrives.
        Video& v = self->m_videos[key];
        if (!bytes) {
            v.state = VideoState::failed;
        } else {
            // Only what the service sends reaches the media framework.
            const PlazaMediaCheck check = plazaCheckMedia(*bytes, PlazaMediaUse::chatVideo);
            if (!check.accepted) {
                v.state = VideoState::refused;
            } else {
                v.state = VideoState::ready;
                v.size = check.displaySize();
                v.rotation = check.rotation;
                // Held in a cache whose cost is counted in KiB, with a minimum of 1. The bytes can
                // be dropped while the entry stays ready, which is why toggleVideo checks for them
                // before it starts a player.
                self->m_videoBytes.insert(key, new QByteArray(*bytes), std::max<qsizetype>(1, bytes->size() / 1024));
            }
        }
        // Decided before loaded() is emitted, because its listeners may change the entries. The
        // wish is cleared for a failed or refused video too, so it cannot start one at some later
        // time.
        const bool play = self->m_playWhenReady == key && v.state == VideoState::ready;
        if (self->m_playWhenReady == key) self->m_playWhenReady.clear();
        emit self->loaded();
        // Checked again because a listener of loaded() may have deleted the cache.
        if (self && play) self->startVideo(key);
    });
}

// Replaces whatever plays with this video, so at most one player exists. It needs both the bytes
// and a factory and gives `unavailable` without them; by then the earlier player has already been
// stopped. The bytes are looked up after stopVideo, since that call emits a signal whose listeners
// may touch the cache.
ChatMediaCache::Toggle ChatMediaCache::startVideo(const QString& key) {
    stopVideo();
    const Video v = m_videos.value(key);
    const QByteArray* bytes = m_videoBytes.object(key);
    if (!bytes || !m_videoFactory) return Toggle::unavailable;
    // Frames at most twice the shown size (sharp on high-density screens).
    const QSize maxFrame = ChatRules::displaySize(QSizeF(v.size)) * 2;
    ChatVideoPlayback* player = m_videoFactory(*bytes, v.rotation, maxFrame, this);
    if (!player) return Toggle::unavailable;
    m_player = player;
    m_playerKey = key;
    m_playerFrame = QImage();
    // Starts the unseen clock now, which gives the row time for its first paint.
    m_playerSeen = QDateTime::currentMSecsSinceEpoch();
    if (!m_unseenCheck) {
        // A video whose row left the view pauses, as one whose page went away does.
        m_unseenCheck = new QTimer(this);
        // Made once and reused for later players. Checking twice a second, it pauses a video
        // roughly 1.5 to 2 seconds after its last paint, and it stops itself when no player is
        // left.
        m_unseenCheck->setInterval(500);
        connect(m_unseenCheck, &QTimer::timeout, this, [this] {
            if (!m_player) m_unseenCheck->stop();
            else if (m_player->playing() && QDateTime::currentMSecsSinceEpoch() - m_playerSeen > kUnseenPauseMs) pauseVideo();
        });
    }
    m_unseenCheck->start();
    connect(player, &ChatVideoPlayback::frameChanged, this, [this, player] {
        // A stopped player is deleted only later and may still send a signal; its frame must not
        // replace that of the player that followed it.
        if (m_player != player) return;
        m_playerFrame = player->frame();
        emit frameChanged();
    });
    connect(player, &ChatVideoPlayback::stateChanged, this, [this] { emit frameChanged(); });
    connect(player, &ChatVideoPlayback::failed, this, [this, player, key] {
        // The framework could not play it after all: it is offered for saving instead.
        if (m_player != player) return;
        // Marked before loaded() is emitted, so the rows measured in answer to it already take the
        // low tile.
        m_videos[key].state = VideoState::refused;
        stopVideo();
        emit loaded();
    });
    // Started only after the signals are connected, so a failure reported at once is not missed.
    player->play();
    emit frameChanged();
    return Toggle::playing;
}

// Decides what a click on a video does. The active one switches between playing and paused. One
// that is unknown or failed is fetched and then played, so a click is also the retry. One still
// loading is marked to play on arrival, and a refused one is only reported, which leaves the next
// step to the caller.
ChatMediaCache::Toggle ChatMediaCache::toggleVideo(const QString& room, const PlazaAttachment& file) {
    const QString key = room + QLatin1Char('/') + file.id;
    if (m_player && m_playerKey == key) {
        if (m_player->playing()) {
            m_player->pause();
            emit frameChanged();
            return Toggle::paused;
        }
        m_player->play();
        emit frameChanged();
        return Toggle::playing;
    }
    const auto it = m_videos.constFind(key);
    if (it == m_videos.constEnd() || it->state == VideoState::failed) {
        fetchVideo(room, file, true);
        return Toggle::loading;
    }
    switch (it->state) {
    case VideoState::loading: m_playWhenReady = key; return Toggle::loading;
    case VideoState::refused: return Toggle::refused;
    default: break;
    }
    if (!m_videoBytes.contains(key)) {
        // Dropped from memory since: fetched again, then played.
        fetchVideo(room, file, true);
        return Toggle::loading;
    }
    return startVideo(key);
}

// Also drops the wish to play a video that is still loading. The result says whether there was a
// player to stop; the key handler relies on it to decide whether Escape was used up.
bool ChatMediaCache::stopVideo() {
    m_playWhenReady.clear();
    if (!m_player) return false;
    ChatVideoPlayback* player = m_player;
    // The members are cleared before the player is told to stop, so a frame or failure it sends
    // while stopping no longer matches m_player and is ignored.
    m_player = nullptr;
    m_playerKey.clear();
    m_playerFrame = QImage();
    player->stop();
    // Deleted later rather than here, because this can run inside one of the player's own signals,
    // as it does after a failure.
    player->deleteLater();
    emit frameChanged();
    return true;
}

// Painting a row calls this. It counts only for the active video, so other video rows in sight do
// not keep one playing that has scrolled away.
void ChatMediaCache::markVideoSeen(const QString& room, const PlazaAttachment& file) {
    if (m_player && m_playerKey == room + QLatin1Char('/') + file.id) m_playerSeen = QDateTime::currentMSecsSinceEpoch();
}

// Keeps the player and its last frame, so the next toggle goes on from the same place.
void ChatMediaCache::pauseVideo() {
    if (!m_player || !m_player->playing()) return;
    m_player->pause();
    emit frameChanged();
}

bool ChatMediaCache::videoPlaying(const QString& room, const PlazaAttachment& file) const {
    return m_player && m_playerKey == room + QLatin1Char('/') + file.id && m_player->playing();
}

// True for a paused video as well, unlike videoPlaying.
bool ChatMediaCache::videoActive(const QString& room, const PlazaAttachment& file) const {
    return m_player && m_playerKey == room + QLatin1Char('/') + file.id;
}

// Points at the cache's own copy of the current frame, which the next frame or a stop replaces;
// use it within the same paint.
const QImage* ChatMediaCache::videoFrame(const QString& room, const PlazaAttachment& file) const {
    if (!videoActive(room, file) || m_playerFrame.isNull()) return nullptr;
    return &m_playerFrame;
}

// ---- delegate geometry

namespace {

constexpr int kSide = 18;
constexpr int kAvatar = 40;
constexpr int kGap = 10;
constexpr int kBarButtonW = 30;
constexpr int kBarButtonH = 28;
constexpr int kCardMaxW = 360;
constexpr int kChipH = 22;
constexpr qint64 kInlineLimit = 5 * 1024 * 1024;

QFont font(qreal px, QFont::Weight weight = QFont::Normal, bool italic = false) {
    QFont f = PlazaTokens::Typeface::system(px, weight);
    f.setItalic(italic);
    return f;
}

// Multiplies the alpha the colour already has: 0.5 taken at 0.7 becomes 0.35.
QColor timelineAlpha(QColor c, double a) {
    c.setAlphaF(c.alphaF() * a);
    return c;
}

QString byteCount(qint64 bytes) { return plaza::ui::fileSizeText(bytes); }

bool isImageType(const PlazaAttachment& a) {
    return a.media_type && a.media_type->toLower().startsWith(QLatin1String("image/"));
}

}  // namespace

// An attachment with no stated size is let through. With one, 5,242,880 bytes is the last that
// shows inline; a byte more leaves only the file card. The type is merely what the message says,
// and the bytes are examined when they are decoded.
bool ChatMessageDelegate::showsInlineImage(const PlazaAttachment& a) {
    return isImageType(a) && (!a.size || *a.size <= kInlineLimit);
}

// Takes this one type alone, in upper or lower case, with the same size limit as pictures.
bool ChatMessageDelegate::playsInline(const PlazaAttachment& a) {
    return a.media_type && a.media_type->toLower() == QLatin1String("video/mp4") && (!a.size || *a.size <= 5242880);
}

// Where the parts of a row lie, in the coordinates of the rectangle given to layoutRow. An empty
// rectangle, or a top of -1, means the part is absent, and painting and hit testing both read it
// that way.
struct ChatMessageDelegate::Geometry {
    int height = 0;
    int dayTop = -1;   // y of the day pill, -1: none
    int newTop = -1;   // y of the new-messages pill
    QRect avatar;
    int headerTop = -1;
    QRect body;
    struct Attachment {
        QRect media;  // inline picture (or its placeholder); empty: none
        QRect card;
    };
    // One entry for each attachment in the message's order, and one chip for each reaction below,
    // so an index found here is also the index into the message. A deleted message has none of
    // either.
    QList<Attachment> attachments;
    QList<QRect> chips;
    QRect threadLink;
    int bandTop = 0;  // top of the message below its dividers
};

ChatMessageDelegate::ChatMessageDelegate(ChatTimelineModel* model, Context context, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_context(std::move(context)) {
    if (!m_model) return;
    // The measured heights move with their rows (a row's stamp tells whether it is still the same).
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // The list of heights may be shorter than the model, as measure() grows it on demand. Rows
        // inserted beyond its end need no entry yet; inside it, empty entries keep the later
        // heights beside their rows.
        if (first <= m_sizes.size()) m_sizes.insert(first, last - first + 1, RowSize{});
    });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Clipped to what the list holds: with 10 entries, removing rows 8 to 14 takes out 2.
        if (first < m_sizes.size()) m_sizes.remove(first, std::min<qsizetype>(last + 1, m_sizes.size()) - first);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_sizes.clear(); });
}

// The larger sizes scale body and time alike, by 1.2 and 1.4; any other word gives the standard
// size. Row heights and letter widths were measured in the old font, so both are dropped. Chip
// widths stay, as chips are drawn at a fixed 12.
void ChatMessageDelegate::setTextSize(const QString& size) {
    m_textSize = size;
    if (size == QLatin1String("large")) {
        m_bodySize = 19.2;
        m_timeSize = 14.4;
    } else if (size == QLatin1String("larger")) {
        m_bodySize = 22.4;
        m_timeSize = 16.8;
    } else {
        m_bodySize = 16;
        m_timeSize = 12;
    }
    m_sizes.clear();
    m_face = {};
}

// The one place that decides where a row's parts go, from the top down. Only the left, top and
// right of `rect` are read and its height is ignored, so measure() can pass any height and take
// the result. With `exact` false the body height may be an estimate. It reads the media cache but
// starts no fetch.
ChatMessageDelegate::Geometry ChatMessageDelegate::layoutRow(const QRect& rect, int row, bool exact) const {
    Geometry g;
    const PlazaMessage& m = m_model->message(row);
    const ChatRowLayout& l = m_model->layout(row);
    const bool deleted = m.deleted_at.has_value();
    int y = rect.top();
    if (l.showsDay && m_model->time(row)) {
        // The first row has no gap above its day pill. A row's height thus depends on being first,
        // which is why the measured sizes remember it.
        if (row > 0) y += 12;
        g.dayTop = y;
        y += 22 + 6;
    }
    if (l.showsNew) {
        y += 4;
        g.newTop = y;
        y += 20 + 4;
    }
    y += l.showsHeader ? 6 : 1;
    const int left = rect.left() + kSide;
    const int textLeft = left + kAvatar + kGap;
    // QRect::right() is the last pixel inside, so a row 600 wide starting at 0 has its text at 68
    // and 513 for its width. The lower bound of 80 keeps a very narrow view from giving a zero or
    // negative width.
    const int textWidth = std::max(80, rect.right() - kSide - textLeft);
    g.avatar = QRect(left, y, kAvatar, kAvatar);
    int cy = y;
    if (l.showsHeader) {
        g.headerTop = cy;
        cy += QFontMetrics(font(m_bodySize, QFont::Bold)).height() + 4;
    }
    if (deleted) {
        const QFontMetrics fm(font(m_bodySize, QFont::Normal, true));
        g.body = QRect(textLeft, cy, textWidth, fm.height());
        cy += fm.height();
    } else {
        if (!m.body.isEmpty()) {
            const int height = bodyHeight(m.body, textWidth, exact);
            g.body = QRect(textLeft, cy, textWidth, height);
            cy += height + 4;
        }
        // Media are kept per room, so without a room an attachment gets just its file card.
        const std::optional<QString> room = m_context.room ? m_context.room() : std::nullopt;
        for (const PlazaAttachment& a : m.attachments) {
            Geometry::Attachment ga;
            cy += 2;
            if (room && showsInlineImage(a) && !(m_context.media && m_context.media->failed(*room, a))) {
                // The placeholder's size until the picture is held; then the picture's own display
                // size takes over. mediaState changes with it, which makes the delegate measure
                // the row again.
                QSize size(280, 168);
                if (m_context.media)
                    if (const QImage* img = m_context.media->cached(*room, a)) size = ChatRules::displaySize(img->size());
                ga.media = QRect(textLeft, cy, size.width(), size.height());
                cy += size.height() + 6;
            } else if (room && playsInline(a) && !(m_context.media && m_context.media->videoState(*room, a) == ChatMediaCache::VideoState::failed)) {
                // A refused video keeps a tile, the low one that says so; only a failed fetch
                // takes the tile away.
                const QSize size = m_context.media ? m_context.media->videoSize(*room, a) : QSize(280, 158);
                ga.media = QRect(textLeft, cy, size.width(), size.height());
                cy += size.height() + 6;
            }
            // The card follows below the media rather than replacing it. It is taller when a size
            // is known, for the second line of text.
            const int cardH = a.size ? 46 : 34;
            ga.card = QRect(textLeft, cy, std::min(kCardMaxW, textWidth), cardH);
            cy += cardH + 4;
            g.attachments.append(ga);
        }
        // Footer: reaction chips and the thread link.
        const QList<PlazaReaction> reactions = m.reactions.value_or(QList<PlazaReaction>{});
        // Absent on replies and on the root of the open thread. setThreadRoot stamps the rows
        // again for this reason.
        const bool link = m.reply_count > 0 && !m.parent_id && m_model->threadRoot() != m.id;
        if (!reactions.isEmpty() || link) {
            int x = textLeft;
            for (const PlazaReaction& r : reactions) {
                const int w = chipWidth(r.emoji + QLatin1Char(' ') + QString::number(r.count)) + 16;
                // Wraps to a new line only when a chip already stands on this one; a chip wider
                // than the row would otherwise leave an empty line above it.
                if (x + w > textLeft + textWidth && x > textLeft) {
                    x = textLeft;
                    cy += kChipH + 4;
                }
                g.chips.append(QRect(x, cy, w, kChipH));
                x += w + 6;
            }
            if (link) {
                const QString text = QString::number(m.reply_count) +
                                     (m.reply_count == 1 ? QStringLiteral(" reply") : QStringLiteral(" replies"));
                const int w = QFontMetrics(font(12, QFont::DemiBold)).horizontalAdvance(text) + 8;
                g.threadLink = QRect(x, cy, w, kChipH);
            }
            cy += kChipH;
        }
    }
    // A row that shows the avatar is at least as tall as the avatar, even with one short line
    // beside it. The 1 is added because QRect::bottom() lies inside the rectangle.
    const int contentBottom = std::max(cy, l.showsHeader ? g.avatar.bottom() + 1 : cy);
    g.height = contentBottom + 2 - rect.top();
    // Takes back the space added above the avatar, which gives the top of the message below its
    // pills. paint() works out the same value for the hover band, so the two must change together.
    g.bandTop = g.avatar.top() - (l.showsHeader ? 6 : 1);
    return g;
}

// Lists the hovered row's buttons with their rectangles, in the viewport's coordinates. Painting
// and hit testing both take the bar from here, so the buttons shown are the ones that answer a
// click.
ChatMessageDelegate::ActionBar ChatMessageDelegate::actionBar(const QRect& rect, int row, const QRect& viewport) const {
    const PlazaMessage& m = m_model->message(row);
    if (m.deleted_at) return {};
    QList<ChatRowHit::Kind> kinds{ChatRowHit::Kind::save, ChatRowHit::Kind::react};
    const bool threadable = !m.parent_id && m_model->threadRoot() != m.id;
    if (threadable) kinds.append(ChatRowHit::Kind::reply);
    // An empty id means the user is not known. Without that test a message with an empty user id
    // would count as the user's own.
    const bool mine = m_context.me && !m_context.me().isEmpty() && m_context.me() == m.user_id;
    // Edit and delete also need the message to carry a version; without one neither is offered.
    if (mine && m.version) kinds << ChatRowHit::Kind::edit << ChatRowHit::Kind::remove;
    // Over the message's top right corner, 18 in from the right and 12 up over the row above;
    // kept whole inside the visible area, so a row cut by the top or bottom edge still shows it.
    const int barW = int(kinds.size()) * kBarButtonW + 6;
    const int bandTop = layoutRow(rect, row).bandTop;
    // With all five buttons the bar is 156 wide, so in a row whose right edge is 599 it starts at
    // 426. In a narrow view the left limit wins.
    int left = std::max(viewport.left() + 4, rect.right() - kSide - barW + 1);
    int top = bandTop - 12;
    top = std::min(top, viewport.bottom() - kBarButtonH - 4);
    // Applied after the lower limit, so in a view too short for both the bar stays below the top
    // edge.
    top = std::max(top, viewport.top() + 4);
    ActionBar bar;
    int x = left + 3;
    for (ChatRowHit::Kind k : kinds) {
        bar.append({k, QRect(x, top, kBarButtonW, kBarButtonH)});
        x += kBarButtonW;
    }
    return bar;
}

// Gives an empty rectangle when there is nothing to select; the view takes that as a reason not to
// open, or to close, its text selection.
QRect ChatMessageDelegate::selectableText(const QRect& rect, int row) const {
    const PlazaMessage& m = m_model->message(row);
    if (m.deleted_at || m.body.isEmpty()) return {};
    return layoutRow(rect, row).body;
}

QFont ChatMessageDelegate::bodyFont() const { return font(m_bodySize); }

// Remembers the width of each chip text, since rows are laid out again for every paint and hit
// test. At 512 entries the whole table is dropped, which bounds it without tracking use.
int ChatMessageDelegate::chipWidth(const QString& text) const {
    if (const auto it = m_chipWidths.constFind(text); it != m_chipWidths.constEnd()) return *it;
    if (m_chipWidths.size() >= 512) m_chipWidths.clear();
    return *m_chipWidths.insert(text, QFontMetrics(font(12)).horizontalAdvance(text));
}

// Finds the height in the cheapest way that will do: one line when the letters surely fit, a full
// layout when `exact` is asked for, and otherwise an estimate that settle() replaces later.
int ChatMessageDelegate::bodyHeight(const QString& body, int width, bool exact) const {
    const QFont face = font(m_bodySize);
    // A line height of 0 marks a face that has not been measured. A change of font starts the
    // letter widths over, as they hold for one font only.
    if (m_face.line == 0 || m_face.font != face) {
        m_face = {};
        m_face.font = face;
        m_face.line = ChatText::wrappedHeight(QStringLiteral("x"), face, 1000);
        m_face.average = std::max<qreal>(1, QFontMetricsF(face).averageCharWidth());
    }
    // Plain Latin (printable ASCII, Latin-1 and Latin Extended-A letters the face has; no line
    // break, no combining mark, nothing shaped across letters): the sum of the letters' advances
    // is the widest the text can be shaped, so a text whose sum fits is one line without being
    // laid out.
    qreal sum = 0;
    bool plain = true;
    for (const QChar c : body) {
        const char16_t u = c.unicode();
        // The table's size is tested first, because the character is the index into it. A newline
        // is a control character here, so text with line breaks is not plain and does not take the
        // one-line path.
        if (u >= m_face.advances.size() || u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0xad) {
            plain = false;
            break;
        }
        qreal& advance = m_face.advances[u];
        // In the table 0 means not looked up yet and -1 means the font lacks the letter. The
        // minimum of 0.01 keeps a letter without width from looking like one not yet measured.
        if (advance == 0) {
            const QFontMetricsF fm(face);
            advance = fm.inFont(c) ? std::max<qreal>(fm.horizontalAdvance(c), 0.01) : -1;
        }
        if (advance < 0) {
            plain = false;
            break;
        }
        sum += advance;
    }
    // Shaping only brings letters closer (kerning, ligatures), but by rounding: room for it.
    if (plain && sum * 1.03 + 2 <= width) return m_face.line;
    // Reached when one line is not certain. At a width of 513, letters adding up to 490 come to
    // 506.7 with the margin and were settled above; 500 come to 517 and need the layout.
    if (exact) return ChatText::wrappedHeight(body, face, width);
    // Out of sight: as many lines as its letters fill, and one for each line break.
    if (!plain) sum = body.size() * m_face.average;
    const int breaks = int(body.count(QLatin1Char('\n')));
    // With letters adding up to 1200, a width of 500 and two line breaks, 1200 * 1.1 / 500 is
    // 2.64, rounded up to 3, and the breaks also ask for 3 lines. The result is the larger of the
    // two.
    const int lines = std::max(breaks + 1, int(std::ceil(sum * 1.1 / std::max(1, width))));
    return lines * m_face.line;
}

// Gives the measured sizes of a row only while they still hold: something was measured, and the
// stamp, being first and the state of the media are as they were. Null means measure again. The
// pointer goes stale once measure() grows the list.
const ChatMessageDelegate::RowSize* ChatMessageDelegate::sizeOf(int row) const {
    if (row < 0 || row >= m_sizes.size() || row >= m_model->rowCount()) return nullptr;
    const RowSize& s = m_sizes.at(row);
    if (s.at[s.newer].width < 0 || s.stamp != m_model->stamp(row) || s.first != (row == 0) ||
        s.media != mediaState(m_model->message(row)))
        return nullptr;
    return &s;
}

// Lays the row out at one width and remembers the height. Two widths are kept per row, because the
// view asks with and without room for the scroll bar; with a single slot the two would keep
// pushing each other out.
int ChatMessageDelegate::measure(int row, int width, bool exact) const {
    if (m_sizes.size() < m_model->rowCount()) m_sizes.resize(m_model->rowCount());
    const bool holds = sizeOf(row) != nullptr;
    RowSize& s = m_sizes[row];
    // An entry that no longer holds is wiped at both widths, or the slot not measured now would
    // pass for current under the new stamp.
    if (!holds) {
        s = RowSize{};
        s.stamp = m_model->stamp(row);
        s.first = row == 0;
        s.media = mediaState(m_model->message(row));
    }
    // The slot of this width, else the one measured longer ago.
    const int slot = s.at[0].width == width ? 0 : s.at[1].width == width ? 1 : 1 - s.newer;
    // With widths 600 and 585 held and the second one newer, a measurement at 700 goes into slot
    // 0, the older.
    s.at[slot] = {width, layoutRow(QRect(0, 0, width, 100000), row, exact).height, exact};
    s.newer = quint8(slot);
    return s.at[slot].height;
}

// Answers from the remembered heights where it can. In lazy mode a new row gets an estimate, so a
// long list can be laid out without shaping each text. A width not yet known counts as 600.
QSize ChatMessageDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = option.rect.width() > 0 ? option.rect.width() : 600;
    const int row = index.row();
    if (const RowSize* s = sizeOf(row))
        for (const RowSize::At& at : s->at)
            if (at.width == width) return {width, at.height};
    return {width, measure(row, width, !measuresLazily())};
}

QList<int> ChatMessageDelegate::measuredWidths(int row) const {
    QList<int> out;
    if (const RowSize* s = sizeOf(row))
        for (const RowSize::At& at : s->at)
            if (at.width >= 0) out.append(at.width);
    return out;
}

// The height at the width measured last, or nothing when the row's sizes no longer hold.
std::optional<int> ChatMessageDelegate::measuredHeight(int row) const {
    const RowSize* s = sizeOf(row);
    return s ? std::optional<int>(s->at[s->newer].height) : std::nullopt;
}

bool ChatMessageDelegate::settled(int row) const {
    const RowSize* s = sizeOf(row);
    if (!s) return false;
    for (const RowSize::At& at : s->at)
        if (at.width >= 0 && !at.exact) return false;
    return true;
}

// Replaces a row's estimates with exact heights and says whether any height changed, so the caller
// knows if a new layout is due. A row that was not measured, or is out of date, is left alone and
// gives false.
bool ChatMessageDelegate::settle(int row) {
    // At each width the view measured it at (its layout leaves room for a scroll bar; where a
    // row is asked for its rectangle, the full width).
    if (!m_model || !sizeOf(row)) return false;
    bool changed = false;
    for (int slot = 0; slot < 2; ++slot) {
        // Copied, because measure() writes to this same slot and the old height is needed for the
        // comparison.
        const RowSize::At at = m_sizes.at(row).at[slot];
        if (at.width < 0 || at.exact) continue;
        changed |= measure(row, at.width, true) != at.height;
    }
    return changed;
}

// Sums up in one number what layoutRow reads from the media cache for this row, so a picture that
// arrives makes the old height invalid without a new stamp. In room r1, a loaded picture of 640 by
// 480 and a failed one give "r1|640x480|!". Anything new that layoutRow reads from the cache has
// to be added here as well.
uint ChatMessageDelegate::mediaState(const PlazaMessage& m) const {
    if (m.attachments.isEmpty() || !m_context.room) return 0;
    const std::optional<QString> room = m_context.room();
    if (!room) return 0;
    QString out = *room;
    for (const PlazaAttachment& a : m.attachments) {
        out += QLatin1Char('|');
        if (!m_context.media) continue;
        if (m_context.media->failed(*room, a)) out += QLatin1Char('!');
        else if (const QImage* img = m_context.media->cached(*room, a))
            out += QString::number(img->width()) + QLatin1Char('x') + QString::number(img->height());
        if (playsInline(a)) {
            // A video's tile takes its track's size once known, and goes when it cannot play.
            const QSize size = m_context.media->videoSize(*room, a);
            out += QLatin1Char('v') + QString::number(int(m_context.media->videoState(*room, a))) + QLatin1Char(':') +
                   QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
        }
    }
    // Kept above 0, which stands for a row with no attachments or no room.
    return std::max(1u, uint(qHash(out)));
}

// Finds the part of a row under a point, from the same geometry that paints it. A video tile is
// reported as `image`, like a picture, so whoever handles the click has to look at the attachment
// to tell them apart.
ChatRowHit ChatMessageDelegate::hit(const QRect& rect, int row, const QPoint& pos) const {
    const Geometry g = layoutRow(rect, row);
    for (int i = 0; i < g.chips.size(); ++i)
        if (g.chips[i].contains(pos)) return {ChatRowHit::Kind::chip, i, g.chips[i]};
    if (g.threadLink.contains(pos)) return {ChatRowHit::Kind::threadLink, -1, g.threadLink};
    for (int i = 0; i < g.attachments.size(); ++i) {
        if (g.attachments[i].media.contains(pos)) return {ChatRowHit::Kind::image, i, g.attachments[i].media};
        if (g.attachments[i].card.contains(pos)) return {ChatRowHit::Kind::fileCard, i, g.attachments[i].card};
    }
    return {};
}

// Lets the keyboard reach what a click on the first picture or video would; `none` when the row
// has neither.
ChatRowHit ChatMessageDelegate::firstMedia(const QRect& rect, int row) const {
    const Geometry g = layoutRow(rect, row);
    for (int i = 0; i < g.attachments.size(); ++i)
        if (!g.attachments[i].media.isEmpty()) return {ChatRowHit::Kind::image, i, g.attachments[i].media};
    return {};
}

// Draws from layoutRow at the rectangle the view gives, in layers: pills, hover band, avatar,
// header, body, attachments and footer. The action bar is not drawn here, since it reaches over
// the row above, which would be painted separately.
void ChatMessageDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const PlazaMessage& m = m_model->message(row);
    const ChatRowLayout& l = m_model->layout(row);
    const std::optional<QDateTime>& time = m_model->time(row);
    const bool deleted = m.deleted_at.has_value();
    const bool hovered = m_hovered == m.id;
    const bool current = option.state & QStyle::State_HasFocus;
    const Geometry g = layoutRow(option.rect, row);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);

    // Dividers.
    auto pill = [&](int top, const QString& text, const QColor& fg, const QColor& bg, int padX, int h) {
        const QFont f = font(12, QFont::DemiBold);
        const int w = QFontMetrics(f).horizontalAdvance(text) + 2 * padX;
        const QRect r(option.rect.center().x() - w / 2, top, w, h);
        p->setPen(Qt::NoPen);
        p->setBrush(bg);
        p->drawRoundedRect(r, h / 2.0, h / 2.0);
        p->setPen(fg);
        p->setFont(f);
        p->drawText(r, Qt::AlignCenter, text);
    };
    if (g.dayTop >= 0 && time)
        pill(g.dayTop, MessagesTime::dayLabel(*time, QDateTime::currentDateTime()), PlazaTokens::mutedForeground.current(),
             timelineAlpha(PlazaTokens::muted.current(), 0.7), 12, 22);
    if (g.newTop >= 0)
        pill(g.newTop, QStringLiteral("New messages"), PlazaTokens::destructive.current(),
             PlazaTokens::destructiveSoft.current(), 10, 20);

    // Hover or keyboard-current background.
    const int rowTop = g.avatar.top() - (l.showsHeader ? 6 : 1);
    // Starts below the pills, so hovering does not tint them. The 1 makes up for bottom() being
    // the last pixel inside.
    const QRect band(option.rect.left(), rowTop, option.rect.width(), option.rect.bottom() + 1 - rowTop);
    if (hovered || current) {
        p->setPen(Qt::NoPen);
        p->setBrush(timelineAlpha(PlazaTokens::muted.current(), 0.45));
        p->drawRect(band);
    }
    if (current && option.state & QStyle::State_Active) plaza::ui::paintFocusRing(p, QRectF(band).adjusted(2, 1, -2, -1), 6);

    // Avatar or hover time.
    if (l.showsHeader) {
        if (m.author == QLatin1String("Quill")) {
            QuillAvatar::paint(*p, QRectF(g.avatar));
        } else {
            // Looked up by user id, with the name used only when there is no id.
            const PlazaInitialsLook look = MessagesAvatar::look(m.user_id.isEmpty() ? m.author : m.user_id);
            QLinearGradient grad(g.avatar.topLeft(), g.avatar.bottomLeft());
            grad.setColorAt(0, look.top);
            grad.setColorAt(1, look.bottom);
            p->setPen(Qt::NoPen);
            p->setBrush(grad);
            p->drawEllipse(g.avatar);
            p->setPen(look.text);
            p->setFont(font(16, QFont::DemiBold));
            p->drawText(g.avatar, Qt::AlignCenter, PlazaInitials::letters(m.author));
        }
    } else if (time && (hovered || current)) {
        // Grouped rows have neither avatar nor header, so their time appears in the avatar's
        // column while the row is hovered or current.
        p->setPen(PlazaTokens::faint.current());
        QFont f = font(10);
        f.setStyleHint(QFont::Monospace);
        p->setFont(f);
        p->drawText(QRect(g.avatar.left(), g.avatar.top() + 3, kAvatar, 14), Qt::AlignLeft | Qt::AlignTop,
                    MessagesTime::timeLabel(*time));
    }

    // Author line.
    const int textLeft = g.avatar.right() + 1 + kGap;
    if (g.headerTop >= 0) {
        const QFont nameFont = font(m_bodySize, QFont::Bold);
        const QFontMetrics nfm(nameFont);
        p->setFont(nameFont);
        p->setPen(PlazaTokens::foreground.current());
        const int base = g.headerTop + nfm.ascent();
        // Leaves 120 for the time and the bookmark: with a right edge of 599 and text at 68, the
        // name may take 411 before it is cut. It gets at least 40 in a narrow view.
        const QString name = nfm.elidedText(m.author, Qt::ElideRight, std::max(40, option.rect.right() - textLeft - 120));
        p->drawText(textLeft, base, name);
        int x = textLeft + nfm.horizontalAdvance(name) + 7;
        if (time) {
            const QFont tf = font(m_timeSize);
            p->setFont(tf);
            p->setPen(PlazaTokens::mutedForeground.current());
            const QString t = MessagesTime::timeLabel(*time);
            p->drawText(x, base, t);
            x += QFontMetrics(tf).horizontalAdvance(t) + 7;
        }
        if (m.saved.value_or(false) && !deleted)
            PlazaIcons::paint(p, QRectF(x, base - 10, 11, 11), QStringLiteral("bookmark.fill"), PlazaTokens::warning.current());
    }

    // Body.
    if (deleted) {
        // The same italic face that layoutRow measured the notice with; another would not fit its
        // rectangle.
        p->setFont(font(m_bodySize, QFont::Normal, true));
        p->setPen(PlazaTokens::mutedForeground.current());
        p->drawText(g.body, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("This message was deleted."));
    } else if (!m.body.isEmpty() && m_selecting != m.id) {
        // (Skipped while the selectable copy of the text lies over it.)
        p->setPen(PlazaTokens::foreground.current());
        // Drawn at the width it was measured at and wrapped by the same code, so the lines fill
        // the height the row was given.
        ChatText::drawWrapped(p, g.body, m.body, font(m_bodySize));
    }

    // Attachments.
    const std::optional<QString> room = m_context.room ? m_context.room() : std::nullopt;
    // Bounded by the geometry as well, which is empty for a deleted message, so its attachments
    // are not drawn.
    for (int i = 0; i < g.attachments.size() && i < m.attachments.size(); ++i) {
        const PlazaAttachment& a = m.attachments.at(i);
        const auto& ga = g.attachments.at(i);
        if (!ga.media.isEmpty() && playsInline(a)) {
            // The room can be dereferenced because layoutRow gives a media rectangle only when
            // there is one.
            paintVideo(p, ga.media, *room, a, hovered);
        } else if (!ga.media.isEmpty()) {
            // Asks with image() rather than cached(): being painted is what starts the fetch and
            // keeps a GIF running.
            const QImage* img = (room && m_context.media) ? m_context.media->image(*room, a) : nullptr;
            QPainterPath clip;
            clip.addRoundedRect(QRectF(ga.media), 10, 10);
            if (img) {
                p->save();
                p->setClipPath(clip);
                p->drawImage(ga.media, *img);
                p->restore();
            } else {
                p->setPen(Qt::NoPen);
                p->setBrush(timelineAlpha(PlazaTokens::border.current(), 0.4));
                p->drawPath(clip);
            }
        }
        // File card.
        const QRect card = ga.card;
        p->setPen(QPen(PlazaTokens::border.current(), 1));
        p->setBrush(PlazaTokens::card.current());
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        PlazaIcons::paint(p, QRectF(card.left() + 12, card.center().y() - 7, 14, 14), QStringLiteral("arrow.down.to.line"),
                          PlazaTokens::mutedForeground.current());
        const int tx = card.left() + 12 + 14 + 10;
        // In a card 360 wide the text begins at 36 and may take 311, which leaves 12 free on the
        // right.
        const int tw = card.right() - 12 - tx;
        const QFont nf = font(13, QFont::Medium);
        p->setFont(nf);
        p->setPen(PlazaTokens::foreground.current());
        const QFontMetrics nfm(nf);
        if (a.size) {
            // Cut in the middle, so the end of the name with its extension stays readable.
            p->drawText(QRect(tx, card.top() + 7, tw, nfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        nfm.elidedText(a.name, Qt::ElideMiddle, tw));
            p->setFont(font(12));
            p->setPen(PlazaTokens::mutedForeground.current());
            p->drawText(QRect(tx, card.top() + 8 + nfm.height(), tw, 16), Qt::AlignLeft | Qt::AlignVCenter, byteCount(*a.size));
        } else {
            p->drawText(QRect(tx, card.top(), tw, card.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        nfm.elidedText(a.name, Qt::ElideMiddle, tw));
        }
    }

    // Footer.
    const QList<PlazaReaction> reactions = m.reactions.value_or(QList<PlazaReaction>{});
    for (int i = 0; i < g.chips.size() && i < reactions.size(); ++i) {
        const PlazaReaction& r = reactions.at(i);
        const QRect c = g.chips.at(i);
        if (r.mine) {
            p->setPen(QPen(timelineAlpha(PlazaTokens::primary.current(), 0.5), 1));
            p->setBrush(PlazaTokens::accent.current());
        } else {
            p->setPen(QPen(PlazaTokens::border.current(), 1));
            p->setBrush(PlazaTokens::muted.current());
        }
        p->drawRoundedRect(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5), kChipH / 2.0, kChipH / 2.0);
        p->setFont(font(12));
        p->setPen(r.mine ? PlazaTokens::accentForeground.current() : PlazaTokens::foreground.current());
        p->drawText(c, Qt::AlignCenter, r.emoji + QLatin1Char(' ') + QString::number(r.count));
    }
    if (!g.threadLink.isEmpty()) {
        p->setFont(font(12, QFont::DemiBold));
        p->setPen(PlazaTokens::primary.current());
        p->drawText(g.threadLink, Qt::AlignLeft | Qt::AlignVCenter,
                    QString::number(m.reply_count) +
                        (m.reply_count == 1 ? QStringLiteral(" reply") : QStringLiteral(" replies")));
    }

    p->restore();
}

// Paints one of three looks: a plain tile while loading, a short notice when it cannot play, or
// the dark tile with a frame and a button.
void ChatMessageDelegate::paintVideo(QPainter* p, const QRect& r, const QString& room, const PlazaAttachment& a, bool hovered) const {
    ChatMediaCache* media = m_context.media;
    // Marked on each paint; once the row leaves the view this stops, and the timer in the cache
    // pauses the video.
    if (media) media->markVideoSeen(room, a);
    // The call that starts the fetch on the first paint. Without a cache the tile stays in its
    // loading look.
    const ChatMediaCache::VideoState state = media ? media->video(room, a) : ChatMediaCache::VideoState::loading;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(r), 10, 10);
    p->setPen(Qt::NoPen);
    if (state == ChatMediaCache::VideoState::loading) {
        p->setBrush(timelineAlpha(PlazaTokens::border.current(), 0.4));
        p->drawPath(clip);
        return;
    }
    if (state != ChatMediaCache::VideoState::ready) {
        // Refused: not a video the service sends. Said plainly; the tile saves it.
        p->setPen(QPen(PlazaTokens::border.current(), 1));
        p->setBrush(PlazaTokens::muted.current());
        p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        PlazaIcons::paint(p, QRectF(r.left() + 14, r.center().y() - 8, 16, 16), QStringLiteral("exclamationmark.triangle"),
                          PlazaTokens::mutedForeground.current());
        const QRect text = r.adjusted(40, 8, -12, -8);
        p->setPen(PlazaTokens::foreground.current());
        const QFont strong = font(13, QFont::DemiBold);
        p->setFont(strong);
        const QFontMetrics sfm(strong);
        p->drawText(QRect(text.left(), text.top() + 4, text.width(), sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sfm.elidedText(QStringLiteral("This video can’t play here."), Qt::ElideRight, text.width()));
        const QFont small = font(12);
        p->setFont(small);
        p->setPen(PlazaTokens::mutedForeground.current());
        const QFontMetrics fm(small);
        p->drawText(QRect(text.left(), text.top() + 6 + sfm.height(), text.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(QStringLiteral("Save it to open it with another app."), Qt::ElideRight, text.width()));
        return;
    }
    p->setBrush(QColor(20, 22, 28));
    p->drawPath(clip);
    const QImage* frame = media ? media->videoFrame(room, a) : nullptr;
    if (frame) {
        p->save();
        p->setClipPath(clip);
        // Keeps the frame's proportions: 640 by 360 in a tile of 300 by 200 becomes 300 by 168,
        // and the dark tile shows above and below it.
        const QSize fitted = frame->size().scaled(r.size(), Qt::KeepAspectRatio);
        p->drawImage(QRect(QPoint(r.center().x() - fitted.width() / 2 + 1, r.center().y() - fitted.height() / 2 + 1), fitted), *frame);
        p->restore();
    }
    const QPointF c = QRectF(r).center();
    if (media && media->videoPlaying(room, a)) {
        // Playing: a pause button while the pointer rests on its row.
        if (!hovered) return;
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(255, 255, 255, 200));
        p->drawEllipse(c, 22, 22);
        p->setBrush(QColor(20, 22, 28));
        p->drawRect(QRectF(c.x() - 8, c.y() - 10, 6, 20));
        p->drawRect(QRectF(c.x() + 2, c.y() - 10, 6, 20));
        return;
    }
    // Not playing: the play button over the poster or the paused frame.
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(255, 255, 255, 230));
    p->drawEllipse(c, 22, 22);
    QPainterPath triangle;
    // Set a little to the right, from -7 to 12, so the triangle's weight falls near the middle of
    // the circle.
    triangle.moveTo(c + QPointF(-7, -11));
    triangle.lineTo(c + QPointF(12, 0));
    triangle.lineTo(c + QPointF(-7, 11));
    triangle.closeSubpath();
    p->setBrush(QColor(20, 22, 28));
    p->drawPath(triangle);
}

void ChatMessageDelegate::paintActionBar(QPainter* p, int row, const ActionBar& bar) const {
    if (bar.isEmpty()) return;
    const PlazaMessage& m = m_model->message(row);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The 3 added on either side matches the 6 that actionBar() counts into the bar's width, so
    // the frame ends where the bar was placed.
    const QRect frame = bar.first().second.united(bar.last().second).adjusted(-3, 0, 3, 0);
    plaza::ui::paintShadow(p, QRectF(frame), 8, PlazaTokens::shadowCard.current(), 4, 1);
    p->setPen(QPen(PlazaTokens::border.current(), 1));
    p->setBrush(PlazaTokens::card.current());
    p->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const bool saved = m.saved.value_or(false);
    for (const auto& [kind, r] : bar) {
        QString symbol;
        switch (kind) {
        case ChatRowHit::Kind::save: symbol = saved ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"); break;
        case ChatRowHit::Kind::react: symbol = QStringLiteral("face.smiling"); break;
        case ChatRowHit::Kind::reply: symbol = QStringLiteral("bubble.left"); break;
        case ChatRowHit::Kind::edit: symbol = QStringLiteral("pencil"); break;
        case ChatRowHit::Kind::remove: symbol = QStringLiteral("trash"); break;
        default: break;
        }
        PlazaIcons::paint(p, QRectF(r.center().x() - 7, r.center().y() - 7, 14, 14), symbol, PlazaTokens::mutedForeground.current());
    }
    p->restore();
}

// ---- view

ChatTimelineView::ChatTimelineView(QWidget* parent) : QListView(parent) {
    // Without tracking, moves arrive only while a button is held and rows would not react to
    // hover.
    setMouseTracking(true);
    plaza::ui::styleScrollBars(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are not selectable; the view has a current row for the keyboard, and text is selected
    // in the separate editor.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // Rows are laid out in batches of 200, so a long room does not block the window. settleRows
    // switches this off for its own layout.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    // Each row has its own height, so the view must not take the first row's for all.
    setUniformItemSizes(false);
    setSpacing(0);
    verticalScrollBar()->setSingleStep(24);
    viewport()->setAutoFillBackground(false);
}

// Allows 4 pixels of slack. It is also true when there is nothing to scroll, which settleRows
// rules out with a test of its own.
bool ChatTimelineView::atBottom() const {
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 4;
}

// Null when another kind of delegate is set, or none; callers check for it.
ChatMessageDelegate* ChatTimelineView::rowDelegate() const { return qobject_cast<ChatMessageDelegate*>(itemDelegate()); }

ChatTimelineModel* ChatTimelineView::timelineModel() const { return qobject_cast<ChatTimelineModel*>(model()); }

void ChatTimelineView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    if (!model) return;
    // Rows change under the open text selection: it follows its message or closes.
    auto follow = [this] { QTimer::singleShot(0, this, [this] { placeSelection(); }); };
    // Runs from the event loop, after the view has dealt with the change itself, so placeSelection
    // sees the new rows.
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(model, &QAbstractItemModel::dataChanged, this, follow);
    // A changed row (an edit, a reaction, a neighbour that now groups with it) may change its
    // height: the rows are laid out again.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { scheduleDelayedItemsLayout(); });
}

// The hover is kept as a message id, not a row, so it stays on its message when rows are inserted
// or removed above. A message that has gone gives -1.
int ChatTimelineView::hoveredRow() const {
    ChatMessageDelegate* delegate = rowDelegate();
    ChatTimelineModel* m = timelineModel();
    if (!delegate || !m || !delegate->hovered()) return -1;
    return m->rowOf(*delegate->hovered());
}

// Worked out anew on each call from the hovered row's present place, so it cannot lag behind a
// scroll. A row scrolled out of sight has no bar.
ChatMessageDelegate::ActionBar ChatTimelineView::actionBar() const {
    const int row = hoveredRow();
    if (row < 0) return {};
    const QRect rect = visualRect(model()->index(row, 0));
    if (!rect.intersects(viewport()->rect())) return {};
    return rowDelegate()->actionBar(rect, row, viewport()->rect());
}

ChatRowHit ChatTimelineView::barHit(const QPoint& pos) const {
    for (const auto& [kind, r] : actionBar())
        if (r.contains(pos)) return {kind, -1, r};
    return {};
}

// Tries the action bar first, as it lies over the rows. A hit there reports the hovered row, even
// where the pointer is over the row above; a lookup by position would act on the wrong message.
ChatRowHit ChatTimelineView::hitAt(const QPoint& pos, int* row) const {
    ChatMessageDelegate* delegate = rowDelegate();
    if (const ChatRowHit bar = barHit(pos); bar.kind != ChatRowHit::Kind::none) {
        if (row) *row = hoveredRow();
        return bar;
    }
    const QModelIndex index = indexAt(pos);
    if (row) *row = index.isValid() ? index.row() : -1;
    if (!delegate || !index.isValid()) return {};
    return delegate->hit(visualRect(index), index.row(), pos);
}

void ChatTimelineView::updateHover(const QPoint& pos) {
    ChatMessageDelegate* delegate = rowDelegate();
    if (!delegate) return;
    std::optional<QString> id;
    // The bar reaches over the row above: while the pointer is on it, its row keeps the hover.
    if (barHit(pos).kind != ChatRowHit::Kind::none) id = delegate->hovered();
    else if (const QModelIndex index = indexAt(pos); index.isValid() && viewport()->rect().contains(pos))
        id = index.data(ChatTimelineModel::MessageIDRole).toString();
    // Repaints only when the hover moves to another message, not on each move of the pointer.
    if (delegate->hovered() != id) {
        delegate->setHovered(id);
        viewport()->update();
    }
    int row = -1;
    const ChatRowHit h = hitAt(pos, &row);
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (h.kind != ChatRowHit::Kind::none) shape = Qt::PointingHandCursor;
    else if (row >= 0 && delegate->selectableText(visualRect(model()->index(row, 0)), row).contains(pos)) shape = Qt::IBeamCursor;
    viewport()->setCursor(shape);
}

void ChatTimelineView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && m_selection && m_selection->isVisible()) {
        // While text is being dragged over, moves belong to the editor; the hover stays where it
        // was.
        forward(event);
        return;
    }
    updateHover(event->position().toPoint());
    QListView::mouseMoveEvent(event);
}

void ChatTimelineView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    int row = -1;
    if (event->button() == Qt::LeftButton && hitAt(pos, &row).kind == ChatRowHit::Kind::none && row >= 0) {
        ChatMessageDelegate* delegate = rowDelegate();
        if (delegate && delegate->selectableText(visualRect(model()->index(row, 0)), row).contains(pos)) {
            // Pressing on the text starts a selection in its selectable copy; the drag that
            // follows goes on in it.
            setCurrentIndex(model()->index(row, 0));
            openSelection(row);
            m_dragging = true;
            // The same press is passed on, so the editor sets its cursor at the pointer and the
            // drag selects from there.
            forward(event);
            return;
        }
    }
    // A press anywhere else ends an open text selection before the list handles it.
    closeSelection();
    QListView::mousePressEvent(event);
}

void ChatTimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging) {
        // Cleared first, so the drag is over even if the editor was closed in the meantime and has
        // no use for the release.
        m_dragging = false;
        if (m_selection && m_selection->isVisible()) forward(event);
        return;
    }
    int row = -1;
    const ChatRowHit h = hitAt(event->position().toPoint(), &row);
    if (row >= 0 && event->button() == Qt::LeftButton && h.kind != ChatRowHit::Kind::none) {
        // Buttons, chips and cards act on release. The point handed over is the lower left of the
        // part, in screen coordinates, where a menu or sheet can open.
        emit hitClicked(row, h, viewport()->mapToGlobal(h.rect.bottomLeft()));
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

// Sends a copy of a mouse event to the editor, with the position mapped from this viewport to the
// editor's. The copy may live on the stack because sendEvent returns only once it has been
// handled. Callers make sure the editor exists.
void ChatTimelineView::forward(QMouseEvent* event) {
    QWidget* target = m_selection->viewport();
    const QPointF local = target->mapFrom(viewport(), event->position().toPoint());
    QMouseEvent copy(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(), event->buttons(),
                     event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(target, &copy);
}

// Lays a transparent, read-only editor over a message's text, since painted text cannot be
// selected. One editor is made on first use and moved from row to row. Its font, wrapping and zero
// margins must match what the delegate paints, or the text would shift when it opens.
void ChatTimelineView::openSelection(int row) {
    ChatMessageDelegate* delegate = rowDelegate();
    ChatTimelineModel* m = timelineModel();
    if (!delegate || !m || row < 0 || row >= m->rowCount()) return;
    if (!m_selection) {
        m_selection = new QTextEdit(viewport());
        m_selection->setObjectName(QStringLiteral("messageText"));
        m_selection->setAccessibleName(QStringLiteral("Message text"));
        m_selection->setReadOnly(true);
        m_selection->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_selection->setFrameShape(QFrame::NoFrame);
        m_selection->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_selection->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_selection->setLineWrapMode(QTextEdit::WidgetWidth);
        m_selection->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_selection->setAcceptRichText(false);
        m_selection->setContextMenuPolicy(Qt::DefaultContextMenu);
        m_selection->document()->setDocumentMargin(0);
        m_selection->setContentsMargins(0, 0, 0, 0);
        m_selection->viewport()->setAutoFillBackground(false);
        m_selection->setAutoFillBackground(false);
        m_selection->setAttribute(Qt::WA_TranslucentBackground);
        m_selection->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
        // Both are watched: keys and focus changes reach the editor itself, while context menu
        // requests reach its viewport.
        m_selection->installEventFilter(this);
        m_selection->viewport()->installEventFilter(this);
        m_selection->hide();
    }
    const PlazaMessage& message = m->message(row);
    // Both id and body are kept: the id finds the row again after changes, and the body shows
    // whether the text was edited while open.
    m_selectionID = message.id;
    m_selectionBody = message.body;
    QPalette pal = m_selection->palette();
    pal.setColor(QPalette::Text, PlazaTokens::foreground.current());
    pal.setColor(QPalette::Base, Qt::transparent);
    QColor highlight = PlazaTokens::primary.current();
    highlight.setAlphaF(0.3);
    pal.setColor(QPalette::Highlight, highlight);
    pal.setColor(QPalette::HighlightedText, PlazaTokens::foreground.current());
    m_selection->setPalette(pal);
    m_selection->setFont(delegate->bodyFont());
    m_selection->setPlainText(message.body);
    // Tells the delegate to leave out this message's body, or the text would be drawn twice.
    delegate->setSelecting(message.id);
    placeSelection();
    if (!m_selection) return;
    m_selection->show();
    m_selection->raise();
    m_selection->setFocus(Qt::MouseFocusReason);
    viewport()->update();
}

// Opens the editor on a row with all its text selected. Gives false when it could not be opened,
// for example for a row out of range when no editor is showing.
bool ChatTimelineView::selectText(int row) {
    openSelection(row);
    if (!m_selection || !m_selection->isVisible()) return false;
    m_selection->selectAll();
    m_selection->setFocus(Qt::OtherFocusReason);
    return true;
}

void ChatTimelineView::placeSelection() {
    if (!m_selection || m_selectionID.isEmpty()) return;
    ChatMessageDelegate* delegate = rowDelegate();
    ChatTimelineModel* m = timelineModel();
    const int row = m ? m->rowOf(m_selectionID) : -1;
    // Closes rather than updates when the message is gone, deleted or edited, as a selection in
    // the old text would no longer fit the new.
    if (!delegate || row < 0 || m->message(row).body != m_selectionBody || m->message(row).deleted_at) {
        closeSelection();
        return;
    }
    const QRect body = delegate->selectableText(visualRect(model()->index(row, 0)), row);
    if (body.isEmpty()) {
        closeSelection();
        return;
    }
    m_selection->setGeometry(body.adjusted(0, 0, 0, 2));
}

// An empty id means closed, so calling this again does nothing. The id is cleared first, which
// makes any call that arrives while the editor is being hidden return at once.
void ChatTimelineView::closeSelection() {
    if (m_selectionID.isEmpty()) return;
    m_selectionID.clear();
    m_selectionBody.clear();
    if (ChatMessageDelegate* delegate = rowDelegate()) delegate->setSelecting(std::nullopt);
    m_dragging = false;
    if (m_selection) {
        // Read before hiding, since hiding takes the focus away. Only an editor that had it gives
        // it back to the list, so focus is not pulled from another field.
        const bool hadFocus = m_selection->hasFocus();
        m_selection->hide();
        if (hadFocus) setFocus(Qt::OtherFocusReason);
    }
    viewport()->update();
}

bool ChatTimelineView::eventFilter(QObject* watched, QEvent* event) {
    if (m_selection && watched == m_selection->viewport() && event->type() == QEvent::ContextMenu) {
        // A secondary click on the text: with a selection, the text's own menu (Copy, Select
        // All); without one, the message's menu, as anywhere else on the row.
        if (m_selection->textCursor().hasSelection()) return false;
        ChatTimelineModel* m = timelineModel();
        const int row = m ? m->rowOf(m_selectionID) : -1;
        if (row >= 0) emit menuRequested(row, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (watched == m_selection) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            closeSelection();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            // The check runs once the focus has settled: if it came back to the editor by then,
            // the selection stays open.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Its own context menu and a switch to another window keep it open.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                QTimer::singleShot(0, this, [this] {
                    if (m_selection && !m_selection->hasFocus()) closeSelection();
                });
        }
    }
    return QListView::eventFilter(watched, event);
}

void ChatTimelineView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    placeSelection();
    // The rows moved under a resting pointer: the hover (and its bar, kept inside the visible
    // area) follow.
    if (underMouse()) updateHover(viewport()->mapFromGlobal(QCursor::pos()));
    // The bar is painted over the rows, so moving the contents alone would leave traces of it
    // behind; the whole viewport is drawn again.
    if (hoveredRow() >= 0) viewport()->update();
}

void ChatTimelineView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // A list flowing top to bottom lays its rows out again only when its height changes; the
    // rows' heights follow the width (wrapped text), so a new width lays them out again too.
    if (event->oldSize().width() != event->size().width()) scheduleDelayedItemsLayout();
}

void ChatTimelineView::updateGeometries() {
    QListView::updateGeometries();
    // The view calls this after a layout too, so the editor follows its row when heights above it
    // change.
    placeSelection();
}

void ChatTimelineView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // The hovered row's action bar, drawn over every row.
    const ChatMessageDelegate::ActionBar bar = actionBar();
    if (bar.isEmpty()) return;
    // Opened only after the list has finished painting, which also puts the bar above the rows it
    // overlaps.
    QPainter p(viewport());
    rowDelegate()->paintActionBar(&p, hoveredRow(), bar);
}

void ChatTimelineView::leaveEvent(QEvent* event) {
    if (ChatMessageDelegate* delegate = rowDelegate(); delegate && delegate->hovered()) {
        delegate->setHovered(std::nullopt);
        viewport()->update();
    }
    QListView::leaveEvent(event);
}

void ChatTimelineView::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard there is no pointer to go by, so the menu belongs to the current row and
    // opens a little inside its top left corner.
    QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid()) return;
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).topLeft() + QPoint(60, 20));
    emit menuRequested(index.row(), at);
}

void ChatTimelineView::keyPressEvent(QKeyEvent* event) {
    ChatMessageDelegate* delegate = rowDelegate();
    // stopVideo() does its work inside the condition and is true only if a video was there.
    // Otherwise Escape falls through to the list's own handling.
    if (event->key() == Qt::Key_Escape && delegate && delegate->context().media && delegate->context().media->stopVideo()) {
        // Escape stops the playing video first.
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        // A row with an inline picture or video opens or plays it, as a click does; any other
        // row opens its menu (which also lists every attachment).
        const QRect rect = visualRect(currentIndex());
        if (const ChatRowHit media = delegate ? delegate->firstMedia(rect, currentIndex().row()) : ChatRowHit{};
            media.kind != ChatRowHit::Kind::none && !timelineModel()->message(currentIndex().row()).deleted_at) {
            emit hitClicked(currentIndex().row(), media, viewport()->mapToGlobal(media.rect.bottomLeft()));
            event->accept();
            return;
        }
        emit menuRequested(currentIndex().row(), viewport()->mapToGlobal(visualRect(currentIndex()).topLeft() + QPoint(60, 20)));
        return;
    }
    if (event->matches(QKeySequence::Copy) && currentIndex().isValid()) {
        // The current message's text, as its menu's "Copy" does.
        ChatTimelineModel* m = timelineModel();
        if (m && delegate && delegate->context().copy && !m->message(currentIndex().row()).deleted_at)
            delegate->context().copy(m->message(currentIndex().row()).body);
        // The key counts as handled even when there was nothing to copy, so the list's own copy
        // does not run.
        return;
    }
    QListView::keyPressEvent(event);
}

void ChatTimelineView::doItemsLayout() {
    // A long room opens at its newest message: a screen's worth of the last rows is measured
    // exactly first, so the bottom of the scroll range is where the newest row really ends.
    // (Rows the view never measured are left to the layout, and then to the first paint.)
    ChatMessageDelegate* delegate = rowDelegate();
    if (!m_settling && model() && delegate && delegate->measuresLazily()) {
        // With a view 800 high and rows of 300, three rows are settled: 500, then 200, then
        // nothing is left to cover.
        int reach = viewport()->height();
        for (int row = model()->rowCount() - 1; row >= 0 && reach > 0; --row) {
            delegate->settle(row);
            const std::optional<int> height = delegate->measuredHeight(row);
            // A row never measured has no height to count, so the walk ends there.
            if (!height) break;
            reach -= *height;
        }
    }
    QListView::doItemsLayout();
}

// Settles the target and its surroundings before scrolling; a position worked out from estimates
// would shift once those rows were measured for painting.
void ChatTimelineView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    ChatMessageDelegate* delegate = rowDelegate();
    if (index.isValid() && index.model() == model() && !m_settling && delegate && delegate->measuresLazily()) {
        // Brings any pending layout up to date first, because the heights below are read from the
        // rows' present rectangles.
        executeDelayedItemsLayout();
        // The row and a screen's worth of rows on either side, so it lands where it is asked to.
        const int reach = std::max(1, viewport()->height());
        int first = index.row();
        for (int above = 0; first > 0 && above < reach; --first) above += visualRect(model()->index(first - 1, 0)).height();
        int last = index.row();
        const int rows = model()->rowCount();
        for (int below = 0; last + 1 < rows && below < reach; ++last) below += visualRect(model()->index(last + 1, 0)).height();
        settleRows(first, last);
    }
    QListView::scrollTo(index, hint);
}

// Gives a range of rows their exact heights without a visible jump. The anchor's place is noted
// first, then the rows are measured and laid out, and the scroll position is corrected last. False
// means that no height changed and nothing was laid out.
bool ChatTimelineView::settleRows(int first, int last) {
    ChatMessageDelegate* delegate = rowDelegate();
    if (!delegate || !model() || first > last) return false;
    // The first row wholly in sight stays where it is (a row cut by the top edge that grows or
    // shrinks does so above it), or the newest row at the bottom when it was there.
    const bool bottom = atBottom() && verticalScrollBar()->maximum() > 0;
    QModelIndex anchor = indexAt(QPoint(viewport()->width() / 2, 0));
    if (anchor.isValid() && visualRect(anchor).top() < 0 && anchor.row() + 1 < model()->rowCount())
        anchor = model()->index(anchor.row() + 1, 0);
    // If the anchor stood at 12 and stands at 52 after the layout, the scroll bar moves on by 40
    // and the row is back at 12.
    const int anchorTop = anchor.isValid() ? visualRect(anchor).top() : 0;
    bool changed = false;
    // Uses |= so that every row is settled; a short-circuiting test would stop at the first
    // change.
    for (int row = first; row <= last; ++row) changed |= delegate->settle(row);
    if (!changed) return false;
    // Laid out again whole (never from a first batch, which would cut the scroll range).
    const LayoutMode mode = layoutMode();
    // Keeps the layout below, and a paint that falls within it, from settling rows again in turn.
    m_settling = true;
    setLayoutMode(QListView::SinglePass);
    doItemsLayout();
    setLayoutMode(mode);
    m_settling = false;
    QScrollBar* bar = verticalScrollBar();
    if (bottom) bar->setValue(bar->maximum());
    else if (anchor.isValid()) bar->setValue(bar->value() + visualRect(anchor).top() - anchorTop);
    return true;
}

void ChatTimelineView::settleInSight() {
    ChatMessageDelegate* delegate = rowDelegate();
    // Does nothing while settleRows is at work, which would otherwise be entered a second time
    // through a paint.
    if (m_settling || !model() || !delegate || !delegate->measuresLazily()) return;
    executeDelayedItemsLayout();
    const int rows = model()->rowCount();
    // A settled row that grows pushes others out of sight and none in; one that was counted
    // taller lets more in: a few rounds reach what is seen.
    for (int round = 0; round < 4 && rows > 0; ++round) {
        const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
        // Scrolled, yet no row at the top edge: there is no place to start from, so this paint
        // goes ahead with what is laid out.
        if (!top.isValid() && verticalOffset() > 0) return;
        const int first = top.isValid() ? top.row() : 0;
        int last = first;
        while (last + 1 < rows && visualRect(model()->index(last + 1, 0)).top() < viewport()->height()) ++last;
        // A round that changes no height ends the loop, so a view already settled costs one pass.
        if (!settleRows(first, last)) return;
    }
}

bool ChatTimelineView::viewportEvent(QEvent* event) {
    // Done before the list paints, so the rows are drawn at their exact heights and the estimates
    // do not show.
    if (event->type() == QEvent::Paint) settleInSight();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        ChatTimelineModel* model = timelineModel();
        int row = -1;
        const ChatRowHit h = hitAt(help->pos(), &row);
        if (model && row >= 0) {
            const PlazaMessage& m = model->message(row);
            QString tip;
            switch (h.kind) {
            case ChatRowHit::Kind::save:
                tip = m.saved.value_or(false) ? QStringLiteral("Remove from saved") : QStringLiteral("Save message");
                break;
            case ChatRowHit::Kind::react: tip = QStringLiteral("Add a reaction"); break;
            case ChatRowHit::Kind::reply: tip = QStringLiteral("Reply in thread"); break;
            case ChatRowHit::Kind::edit: tip = QStringLiteral("Edit"); break;
            case ChatRowHit::Kind::remove: tip = QStringLiteral("Delete"); break;
            case ChatRowHit::Kind::threadLink: tip = QStringLiteral("Open thread"); break;
            case ChatRowHit::Kind::chip: {
                const auto reactions = m.reactions.value_or(QList<PlazaReaction>{});
                // The reactions may have changed since the row was laid out, so the index is
                // checked before use.
                if (h.index < reactions.size())
                    tip = reactions[h.index].mine ? QStringLiteral("Remove your reaction")
                                                  : QStringLiteral("React ") + reactions[h.index].emoji;
                break;
            }
            case ChatRowHit::Kind::fileCard:
                if (h.index < m.attachments.size()) tip = QStringLiteral("Save ") + m.attachments[h.index].name;
                break;
            case ChatRowHit::Kind::image:
                if (h.index < m.attachments.size()) {
                    const PlazaAttachment& a = m.attachments[h.index];
                    ChatMediaCache* media = rowDelegate() ? rowDelegate()->context().media : nullptr;
                    const std::optional<QString> room = rowDelegate() && rowDelegate()->context().room ? rowDelegate()->context().room() : std::nullopt;
                    QString verb = QStringLiteral("Open ");
                    if (ChatMessageDelegate::playsInline(a) && !ChatMessageDelegate::showsInlineImage(a)) {
                        verb = QStringLiteral("Play ");
                        if (media && room && media->videoPlaying(*room, a)) verb = QStringLiteral("Pause ");
                        else if (media && room && media->videoState(*room, a) == ChatMediaCache::VideoState::refused) verb = QStringLiteral("Save ");
                    }
                    tip = verb + a.name;
                }
                break;
            case ChatRowHit::Kind::none: break;
            }
            if (!tip.isEmpty()) {
                // Names come from messages and a tooltip would read markup in them, so the text is
                // escaped and shown as written. The rectangle makes the tip go away once the
                // pointer leaves the part it describes.
                QToolTip::showText(help->globalPos(), tip.toHtmlEscaped(), viewport(), h.rect);
                return true;
            }
            // Over a part without a tip, the one shown for the last part is taken away.
            QToolTip::hideText();
            return true;
        }
    }
    return QListView::viewportEvent(event);
}
