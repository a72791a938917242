// Decoding a picture that came with a mail (embedded bytes, an inline attachment, a proxied
// download) without trusting it: only raster formats known by their first bytes (never SVG or
// anything else a plugin might claim), the real size checked after the first frame, a bound
// on memory per decode, and the result scaled down to what a tile can show.
#pragma once

#include "mail/view/mail_document_view.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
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
// the bytes are not one of the raster formats, cannot be read, or the picture holds more than
// `maxPixels` pixels.
std::optional<PlazaMailLoadedImage> decode(const QByteArray& bytes, qint64 maxPixels = kMaxPixels);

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

// Decodes the jobs in order within the budgets; a picture that cannot be decoded or does not
// fit is left out.
Decoded decodeWithin(const QList<Job>& jobs, qint64 messagePixels = kMessagePixels, qint64 totalPixels = kTotalPixels);
// The same on a worker thread.
QFuture<Decoded> decodeLater(QList<Job> jobs, qint64 messagePixels = kMessagePixels, qint64 totalPixels = kTotalPixels);

}  // namespace plaza::mailpicture
