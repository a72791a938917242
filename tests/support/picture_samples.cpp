/*
 * These functions build picture files byte by byte where an image writer would not produce the
 * wanted shape. The JPEG ones walk the file's segments by their lengths to find scans, then copy
 * or insert bytes; the PNG one writes its chunks and checksums itself. The noise picture is the
 * plain case and goes through QImage.
 */
#include "support/picture_samples.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {
// The CRC-32 that PNG uses, one bit at a time from the lowest: it starts with all ones and is
// inverted at the end, so empty data gives 0.
quint32 crc32Of(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

}  // namespace

// A progressive JPEG of `side` × `side` whose smallest AC scan is repeated `extra` times before
// its end: a file inside every size budget that costs its decoder one pass over the picture per
// scan.
QByteArray manyScansJpeg(int side, int extra) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, qRgb((x * y) & 255, x & 255, y & 255));
    QByteArray bytes;
    {
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        QImageWriter w(&b, "jpeg");
        w.setProgressiveScanWrite(true);
        w.setQuality(30);
        w.write(image);
    }
    QByteArray smallest;
    // Starts behind the two-byte start marker; four bytes must remain for a marker and its length.
    for (qsizetype i = 2; i + 4 <= bytes.size() && quint8(bytes[i]) == 0xFF;) {
        const quint8 marker = quint8(bytes[i + 1]);
        if (marker == 0xD9) break;
        const qsizetype start = i;
        // The big-endian length counts its own two bytes but not the marker: 00 11 is 17, so the
        // next segment is 19 bytes on.
        i += 2 + (qsizetype(quint8(bytes[i + 2])) << 8 | quint8(bytes[i + 3]));
        if (marker != 0xDA) continue;
        // Scan data has no length. FF 00 is an escaped data byte and FF D0 to FF D7 are restart
        // markers, so both stay in the scan; another marker ends it.
        while (i + 1 < bytes.size() && !(quint8(bytes[i]) == 0xFF && quint8(bytes[i + 1]) != 0 &&
                                         !(quint8(bytes[i + 1]) >= 0xD0 && quint8(bytes[i + 1]) <= 0xD7)))
            ++i;
        // The component count is at start + 4, with two bytes per component after it, so one
        // component puts the first coefficient index at start + 7. Index 0 means a DC scan, which
        // is passed over.
        const int ss = quint8(bytes[start + 5 + 2 * quint8(bytes[start + 4])]);
        if (ss > 0 && (smallest.isEmpty() || i - start < smallest.size())) smallest = bytes.mid(start, i - start);
    }
    // The two-byte end marker comes off, so the copies land before the one added back.
    QByteArray out = bytes.left(bytes.size() - 2);
    for (int k = 0; k < extra; ++k) out += smallest;
    return out + QByteArray("\xFF\xD9", 2);
}

QByteArray insertedBeforeFirstScan(const QByteArray& jpeg, const QByteArray& inserted) {
    for (qsizetype i = 2; i + 4 <= jpeg.size() && quint8(jpeg[i]) == 0xFF;) {
        if (quint8(jpeg[i + 1]) == 0xDA) return jpeg.left(i) + inserted + jpeg.mid(i);
        i += 2 + (qsizetype(quint8(jpeg[i + 2])) << 8 | quint8(jpeg[i + 3]));
    }
    return {};
}

// A 100 × 100 PNG whose one IDAT holds the rows and then `zeros` bytes more, all compressed.
QByteArray inflatingPastPng(int zeros) {
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray c;
        const auto be32 = [&c](quint32 v) { c.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v)); };
        be32(quint32(data.size()));
        // A PNG chunk's checksum covers its type and data, but not its length.
        const QByteArray body = QByteArray(type) + data;
        c += body;
        be32(crc32Of(body));
        return c;
    };
    QByteArray header;
    for (const quint32 v : {100u, 100u}) header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));  // 8-bit RGBA
    // Each row is one filter byte and 100 pixels of 4 bytes, 401 in all, so the picture needs
    // 40100 bytes and `zeros` come on top.
    QByteArray rows(100 * (1 + 400) + zeros, '\0');
    const QByteArray compressed = qCompress(rows, 9).mid(4);  // qCompress puts the size first
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", {});
}


QByteArray noisePng(int side) {
    QImage noise(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) noise.setPixel(x, y, qRgba((x * 7) ^ y, (y * 13) ^ x, x ^ (y * 3), 255));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    return out;
}
