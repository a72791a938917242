#include "mail/view/mail_picture.h"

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

std::optional<PlazaMailLoadedImage> plaza::mailpicture::decode(const QByteArray& bytes, qint64 maxPixels) {
    const QByteArray format = rasterFormat(bytes);
    if (format.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);  // only the handler for the signature's format
    reader.setDecideFormatFromContent(false);
    // The most one frame may take, whatever the header claims (a GIF's logical screen can be
    // far larger than the few bytes of its frames suggest).
    const qint64 limitBytes = std::max<qint64>(1, maxPixels * 4 / (1024 * 1024));
    reader.setAllocationLimit(int(std::min<qint64>(limitBytes, 1024)));
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > maxPixels) return std::nullopt;
    // A GIF's logical screen (bytes 6 to 9) costs its full size for every frame, whatever its
    // few bytes and its reader's size say.
    if (format == "gif") {
        const auto u16 = [&](int at) { return qint64(quint8(bytes[at])) | qint64(quint8(bytes[at + 1])) << 8; };
        if (bytes.size() < 10 || u16(6) * u16(8) > kMaxGifPixels) return std::nullopt;
        reader.setAllocationLimit(int(kMaxGifPixels * 4 / (1024 * 1024)));
    }
    if (declared.isValid() && declared.width() > kTileWidth && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(declared.scaled(kTileWidth, declared.height(), Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // The real size, after the first frame: a header may understate it.
    const QSize real = declared.isValid() && reader.scaledSize().isValid() ? declared : image.size();
    if (qint64(real.width()) * real.height() > maxPixels || qint64(image.width()) * image.height() > maxPixels)
        return std::nullopt;
    if (image.width() > kTileWidth) image = image.scaledToWidth(kTileWidth, Qt::SmoothTransformation);
    return PlazaMailLoadedImage{image, real};
}

qint64 plaza::mailpicture::pixels(const PlazaMailLoadedImages& images) {
    qint64 n = 0;
    for (const PlazaMailLoadedImage& image : images) n += qint64(image.image.width()) * image.image.height();
    return n;
}

plaza::mailpicture::Decoded plaza::mailpicture::decodeWithin(const QList<Job>& jobs, qint64 messagePixels,
                                                            qint64 totalPixels) {
    Decoded out;
    QHash<QString, qint64> perMessage;
    qint64 total = 0;
    for (const Job& job : jobs) {
        const qint64 room = std::min(messagePixels - perMessage.value(job.message), totalPixels - total);
        if (room <= 0) continue;
        const auto image = decode(job.bytes);
        if (!image) continue;
        const qint64 held = qint64(image->image.width()) * image->image.height();
        if (held > room) continue;
        perMessage[job.message] += held;
        total += held;
        out[job.message].insert(job.key, *image);
    }
    return out;
}

QFuture<plaza::mailpicture::Decoded> plaza::mailpicture::decodeLater(QList<Job> jobs, qint64 messagePixels,
                                                                    qint64 totalPixels) {
    return QtConcurrent::run([jobs = std::move(jobs), messagePixels, totalPixels] {
        return decodeWithin(jobs, messagePixels, totalPixels);
    });
}
