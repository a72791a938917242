#include "records/picture_check.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

quint32 be32(const QByteArray& b, qsizetype at) {
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 |
           quint32(quint8(b[at + 3]));
}

}  // namespace

int plazaJpegScanCount(const QByteArray& b) {
    const qsizetype n = b.size();
    if (n < 2 || quint8(b[0]) != 0xFF || quint8(b[1]) != 0xD8) return -1;
    int scans = 0;
    qsizetype i = 2;
    for (;;) {
        // The next marker, searched for as the decoder does between segments. The entropy-coded
        // data after a scan's header is passed over the same way: inside it an FF is followed by
        // a stuffed zero or a restart marker, and the first other marker ends it.
        quint8 marker = 0;
        while (marker == 0x00) {
            while (i < n && quint8(b[i]) != 0xFF) ++i;  // stray bytes
            while (i < n && quint8(b[i]) == 0xFF) ++i;  // fill bytes
            if (i >= n) return scans;                   // the decoder sees an end of image here
            marker = quint8(b[i++]);                    // FF 00 is data: search on
        }
        if (marker == 0xD9) break;                                           // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (i + 2 > n) break;
        const qsizetype length = qsizetype(quint8(b[i])) << 8 | quint8(b[i + 1]);
        // A length under two: a segment the decoder skips takes its two length bytes and no
        // more, one it reads stops the decode. Reading on counts at least what either finds.
        i += std::max<qsizetype>(length, 2);
        if (i > n) break;
        if (marker == 0xDA) ++scans;
    }
    return scans;
}

PlazaPngData plazaPngData(const QByteArray& b) {
    PlazaPngData out;
    if (!b.startsWith("\x89PNG\r\n\x1a\n") || b.size() < 8 + 25) return out;
    if (b.mid(12, 4) != "IHDR" || be32(b, 8) != 13) return out;
    const qint64 width = be32(b, 16);
    const qint64 height = be32(b, 20);
    const int depth = quint8(b[24]);
    const int type = quint8(b[25]);
    const int interlace = quint8(b[28]);
    int channels = 0;
    switch (type) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return out;
    }
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF || depth <= 0 || depth > 16) return out;
    const qint64 bitsPerPixel = qint64(channels) * depth;
    const auto rowsOf = [bitsPerPixel](qint64 w, qint64 h) -> qint64 {
        if (w <= 0 || h <= 0) return 0;
        return h * (1 + (w * bitsPerPixel + 7) / 8);
    };
    qint64 need = 0;
    if (interlace == 0) {
        need = rowsOf(width, height);
    } else {
        // The seven passes of Adam7: start and step per axis.
        const int xs[] = {0, 4, 0, 2, 0, 1, 0}, xd[] = {8, 8, 4, 4, 2, 2, 1};
        const int ys[] = {0, 0, 4, 0, 2, 0, 1}, yd[] = {8, 8, 8, 4, 4, 2, 2};
        for (int p = 0; p < 7; ++p)
            need += rowsOf((width - xs[p] + xd[p] - 1) / xd[p], (height - ys[p] + yd[p] - 1) / yd[p]);
    }
    qint64 compressed = 0;
    for (qsizetype i = 8; i + 12 <= b.size();) {
        const qint64 length = be32(b, i);
        if (length > b.size() - i - 12) break;
        if (b.mid(i + 4, 4) == "IDAT") compressed += length;
        if (b.mid(i + 4, 4) == "IEND") break;
        i += 12 + length;
    }
    out.compressed = compressed;
    out.rowsNeed = need;
    return out;
}

QString plazaPictureRefusal(const QByteArray& bytes) {
    if (bytes.startsWith("\xff\xd8")) {  // what the JPEG reader takes: its start of image, then anything
        const int scans = plazaJpegScanCount(bytes);
        if (scans > kPlazaMaxJpegScans)
            return QStringLiteral("The JPEG has %1 scans; an encoder writes at most %2.").arg(scans).arg(kPlazaMaxJpegScans);
    } else if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        const PlazaPngData png = plazaPngData(bytes);
        // Deflate never makes data larger by more than a few bytes in a thousand; more compressed
        // data than the rows can hold inflates past the picture, where nothing needs it.
        if (png.rowsNeed >= 0 && png.compressed > png.rowsNeed + png.rowsNeed / 1000 + 1024)
            return QStringLiteral("The PNG holds %1 bytes of image data for rows that need %2.").arg(png.compressed).arg(png.rowsNeed);
    }
    return {};
}

std::chrono::nanoseconds plazaThreadCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

PlazaGuardedPictureDevice::PlazaGuardedPictureDevice(const QByteArray& bytes, std::chrono::nanoseconds budget, Cancel cancel)
    : m_bytes(bytes), m_budget(budget), m_started(plazaThreadCpuTime()), m_cancel(std::move(cancel)) {}

bool PlazaGuardedPictureDevice::open(OpenMode mode) {
    if (mode & WriteOnly) return false;
    return QIODevice::open(mode | ReadOnly | Unbuffered);
}

qint64 PlazaGuardedPictureDevice::readData(char* data, qint64 maxSize) {
    if (!m_stopped && ((m_cancel && m_cancel->load()) || plazaThreadCpuTime() - m_started > m_budget)) m_stopped = true;
    if (m_stopped) return -1;
    const qint64 at = pos();
    const qint64 count = std::clamp<qint64>(m_bytes.size() - at, 0, maxSize);
    if (count > 0) std::memcpy(data, m_bytes.constData() + at, size_t(count));
    return count;
}
