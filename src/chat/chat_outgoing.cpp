/*
 * Turns a file's bytes into what is sent, within a byte limit. prepared() makes the decision and
 * hands oversized data to shrinkImage(), which decodes it again at a smaller size per round and
 * encodes through jpegOnWhite() until the result fits. The functions share no state, and a failure
 * at any stage comes back as an empty optional.
 */
#include "chat/chat_outgoing.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace ChatOutgoing {

namespace {

// JPEG holds no transparency, so the picture is painted over white first; see-through pixels come
// out white.
std::optional<QByteArray> jpegOnWhite(const QImage& image) {
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is encoded.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(canvas.rect(), image);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    if (!writer.write(canvas)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<QByteArray> shrinkImage(const QByteArray& data, qint64 limit) {
    QSize full;
    {
        // QBuffer takes a non-const pointer; opened ReadOnly, it leaves the caller's bytes alone.
        QBuffer probe(const_cast<QByteArray*>(&data));
        probe.open(QIODevice::ReadOnly);
        QImageReader reader(&probe);
        reader.setAutoTransform(true);
        if (!reader.canRead()) return std::nullopt;
        full = reader.size();
        if (!full.isValid() || full.isEmpty()) return std::nullopt;
    }
    int side = std::max(full.width(), full.height());
    // The first round keeps the full size. A longest side of 4000 then goes 3000, 2250, 1687 and
    // so on, down to 533 in the eighth.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QBuffer buffer(const_cast<QByteArray*>(&data));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        // Decoding straight to the reduced size keeps the full bitmap out of memory.
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        const QImage thumb = reader.read();
        if (thumb.isNull()) return std::nullopt;
        const std::optional<QByteArray> jpeg = jpegOnWhite(thumb);
        if (!jpeg) return std::nullopt;
        if (jpeg->size() <= limit) return jpeg;
        side = std::max(1, 3 * side / 4);
    }
    return std::nullopt;
}

std::optional<PlazaOutgoingFile> prepared(const QString& name, const QByteArray& data, qint64 limit) {
    if (data.isEmpty()) return std::nullopt;
    if (data.size() <= limit) return PlazaOutgoingFile{name, data};
    const std::optional<QByteArray> jpeg = shrinkImage(data, limit);
    if (!jpeg) return std::nullopt;
    QString base = name;
    const QString suffix = QFileInfo(name).suffix();
    // Drops the suffix and its dot: "photo.png" becomes "photo.jpg". A bare ".png" leaves nothing,
    // hence the fallback name.
    if (!suffix.isEmpty() && name.size() > suffix.size()) base.chop(suffix.size() + 1);
    if (base.isEmpty()) base = QStringLiteral("image");
    return PlazaOutgoingFile{base + QStringLiteral(".jpg"), *jpeg};
}

}  // namespace ChatOutgoing
