// Decoding a picture that came with a mail (embedded bytes, an inline attachment, a proxied
// download) without trusting it: only raster formats known by their first bytes (never SVG or
// anything else a plugin might claim), the size the header declares checked against the room
// left before anything is decoded, the real size checked again after the first frame, a bound
// on memory per decode, and the result scaled down to what a tile can show.
#pragma once

#include "mail/view/mail_document_view.h"

#include <QByteArray>
#include <QSize>
#include <QFuture>
#include <QHash>
#include <QList>
#include <atomic>
#include <memory>
#include <limits>
#include <optional>

namespace plaza::mailpicture {

// The widest a tile is drawn (logical pixels) times the densest screen a tile is drawn on.
inline constexpr int kTileWidth = 1120;
// The most pixels one picture may hold before scaling.
inline constexpr qint64 kMaxPixels = 40'000'000;
// The most pixels a GIF's logical screen may hold.
inline constexpr qint64 kMaxGifPixels = 4'000'000;

// The image format named by the bytes' signature ("png", "jpeg", "gif", "webp", "bmp",
// "tiff"), or empty when they are none of those.
QByteArray rasterFormat(const QByteArray& bytes);

// The decoded picture, no wider than kTileWidth, with the picture's real size; nullopt when
// the bytes are not one of the raster formats, cannot be read, the picture holds more than
// `maxPixels` pixels, or what is kept of it (scaled to the tile) would hold more than `room`
// pixels. The sizes are read from the header first: a picture refused by them is never decoded.
// The bytes' structure is checked first (records/picture_check.h), and the decode stops once it
// has used its share of the processor or once `cancel` is set.
using Cancel = std::shared_ptr<const std::atomic<bool>>;
std::optional<PlazaMailLoadedImage> decode(const QByteArray& bytes, qint64 maxPixels = kMaxPixels,
                                           qint64 room = std::numeric_limits<qint64>::max(), const Cancel& cancel = {});
// The size a picture of `size` is kept at: no wider than kTileWidth, its proportions kept.
QSize keptSize(const QSize& size);

// The most pixels the decoded pictures of one message, and of everything decoded at once, may
// hold (four bytes each): a picture past either budget stays a placeholder.
inline constexpr qint64 kMessagePixels = 12'000'000;
inline constexpr qint64 kTotalPixels = 32'000'000;

// One picture to decode: its message, its image key, its bytes.
struct Job {
    QString message;
    QString key;
    QByteArray bytes;
};
// Pictures by message, then by image key.
using Decoded = QHash<QString, PlazaMailLoadedImages>;
// The pixels the pictures hold.
qint64 pixels(const PlazaMailLoadedImages& images);

// Set by the owner when the pictures are no longer wanted (the user left the thread): the
// decode under way stops at its next read and the decodes still to come are skipped.

// Decodes the jobs in order within the budgets; a picture that cannot be decoded or does not
// fit is left out, and one whose header already shows it cannot fit is not decoded at all.
// Once `cancel` is set, the decode under way stops and nothing more is decoded.
Decoded decodeWithin(const QList<Job>& jobs, qint64 messagePixels = kMessagePixels, qint64 totalPixels = kTotalPixels,
                     const Cancel& cancel = {});
// The same on a worker thread.
QFuture<Decoded> decodeLater(QList<Job> jobs, qint64 messagePixels = kMessagePixels, qint64 totalPixels = kTotalPixels,
                             Cancel cancel = {});

// Pictures whose decoding has begun, and runs of decodes stopped by their cancel flag with
// pictures still to come, since the program started (for tests and diagnostics).
int decodesBegun();
int decodesStopped();

}  // namespace plaza::mailpicture
