#include "mail/view/mail_picture.h"
#include "platform/background_pool.h"
#include "records/picture_check.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

QByteArray plaza::mailpicture::rasterFormat(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff")) return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return QByteArrayLiteral("gif");
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return QByteArrayLiteral("webp");
    if (bytes.startsWith("BM")) return QByteArrayLiteral("bmp");
    if (bytes.startsWith("II*\0") || bytes.startsWith(QByteArrayView("MM\0*", 4))) return QByteArrayLiteral("tiff");
    return {};
}

QSize plaza::mailpicture::keptSize(const QSize& size) {
    if (!size.isValid() || size.width() <= kTileWidth) return size;
    return QSize(kTileWidth, std::max(1, int(qint64(size.height()) * kTileWidth / size.width())));
}

namespace {
qint64 pixelCount(const QSize& s) { return qint64(s.width()) * s.height(); }
std::atomic<int> pictureDecodesBegun{0};
std::atomic<int> pictureDecodesStopped{0};
}  // namespace

int plaza::mailpicture::decodesBegun() { return pictureDecodesBegun.load(); }
int plaza::mailpicture::decodesStopped() { return pictureDecodesStopped.load(); }

std::optional<PlazaMailLoadedImage> plaza::mailpicture::decode(const QByteArray& bytes, qint64 maxPixels, qint64 room,
                                                               const Cancel& cancel) {
    const QByteArray format = rasterFormat(bytes);
    if (format.isEmpty() || room <= 0) return std::nullopt;
    // What the header does not say: the scans of a JPEG, the compressed data of a PNG.
    if (!plazaPictureRefusal(bytes).isEmpty()) return std::nullopt;
    // The decode stops at its next read once it has used its share of the processor, or once the
    // pictures are no longer wanted.
    PlazaGuardedPictureDevice device(bytes, kPlazaPictureDecodeBudget, cancel);
    if (!device.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);  // only the handler for the signature's format
    reader.setDecideFormatFromContent(false);
    // The most one frame may take, whatever the header claims (a GIF's logical screen can be
    // far larger than the few bytes of its frames suggest).
    const qint64 limitBytes = std::max<qint64>(1, maxPixels * 4 / (1024 * 1024));
    reader.setAllocationLimit(int(std::min<qint64>(limitBytes, 1024)));
    // The header first: a picture that is too large, or that would not fit in the room left
    // once scaled to the tile, is refused before a single pixel is decoded.
    const QSize declared = reader.size();
    if (declared.isValid() && (pixelCount(declared) > maxPixels || pixelCount(keptSize(declared)) > room)) return std::nullopt;
    // A GIF's logical screen (bytes 6 to 9) costs its full size for every frame, whatever its
    // few bytes and its reader's size say.
    if (format == "gif") {
        const auto u16 = [&](int at) { return qint64(quint8(bytes[at])) | qint64(quint8(bytes[at + 1])) << 8; };
        if (bytes.size() < 10 || u16(6) * u16(8) > kMaxGifPixels) return std::nullopt;
        reader.setAllocationLimit(int(kMaxGifPixels * 4 / (1024 * 1024)));
    }
    if (declared.isValid() && declared.width() > kTileWidth && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(keptSize(declared));
    pictureDecodesBegun.fetch_add(1);
    QImage image = reader.read();
    if (device.stopped()) return std::nullopt;
    if (image.isNull()) return std::nullopt;
    // The real size, after the first frame: a header may understate it.
    const QSize real = declared.isValid() && reader.scaledSize().isValid() ? declared : image.size();
    if (pixelCount(real) > maxPixels || pixelCount(image.size()) > maxPixels) return std::nullopt;
    if (image.width() > kTileWidth) image = image.scaledToWidth(kTileWidth, Qt::SmoothTransformation);
    if (pixelCount(image.size()) > room) return std::nullopt;
    return PlazaMailLoadedImage{image, real};
}

qint64 plaza::mailpicture::pixels(const PlazaMailLoadedImages& images) {
    qint64 n = 0;
    for (const PlazaMailLoadedImage& image : images) n += qint64(image.image.width()) * image.image.height();
    return n;
}

plaza::mailpicture::Decoded plaza::mailpicture::decodeWithin(const QList<Job>& jobs, qint64 messagePixels,
                                                            qint64 totalPixels, const Cancel& cancel) {
    Decoded out;
    QHash<QString, qint64> perMessage;
    qint64 total = 0;
    for (const Job& job : jobs) {
        if (cancel && cancel->load()) {
            pictureDecodesStopped.fetch_add(1);
            break;
        }
        const qint64 room = std::min(messagePixels - perMessage.value(job.message), totalPixels - total);
        if (room <= 0) continue;
        const auto image = decode(job.bytes, kMaxPixels, room, cancel);
        if (cancel && cancel->load()) {
            pictureDecodesStopped.fetch_add(1);
            break;
        }
        if (!image) continue;
        const qint64 held = pixelCount(image->image.size());
        perMessage[job.message] += held;
        total += held;
        out[job.message].insert(job.key, *image);
    }
    return out;
}

QFuture<plaza::mailpicture::Decoded> plaza::mailpicture::decodeLater(QList<Job> jobs, qint64 messagePixels,
                                                                    qint64 totalPixels, Cancel cancel) {
    return QtConcurrent::run(plazaBackgroundPool(), [jobs = std::move(jobs), messagePixels, totalPixels, cancel = std::move(cancel)] {
        return decodeWithin(jobs, messagePixels, totalPixels, cancel);
    });
}
