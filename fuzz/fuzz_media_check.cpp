// Feeds arbitrary bytes to the checks that stand in front of the media framework (for both uses)
// and the picture decoders (a JPEG's scans, a PNG's image data, read as they are and behind each
// signature). They must never read outside the bytes, and give the same answer twice. The same
// bytes also spell a JPEG's markers, with the scans it holds known as it is written, and drive the
// device the decoders read pictures through.
#include "records/media_check.h"
#include "records/picture_check.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace {

// The bytes read one at a time, and zeros once they run out.
struct Cursor {
    const QByteArray& bytes;
    qsizetype at = 0;
    bool more() const { return at < bytes.size(); }
    quint8 next() { return more() ? quint8(bytes[at++]) : 0; }
};

// A JPEG spelled from the bytes, token by token: what its decoder passes over between segments
// (stray bytes other than FF, stuffed zeros, fill bytes before a marker, restart and parameterless
// markers, segments whose length is under two, segments whose contents are any bytes at all) and
// scans with their entropy-coded data, up to an end of image followed by anything. The scans it
// holds are the scans written before the end of image.
struct SpelledJpeg {
    QByteArray bytes = QByteArray("\xFF\xD8", 2);
    int scans = 0;
};

SpelledJpeg spelledJpeg(const QByteArray& input) {
    SpelledJpeg out;
    Cursor c{input};
    const auto marker = [&](quint8 code) {
        const int fill = c.next() % 3;
        out.bytes += QByteArray(1 + fill, char(0xFF));
        out.bytes += char(code);
    };
    while (c.more()) {
        switch (c.next() % 8) {
        case 0:  // stray bytes
            for (int k = c.next() % 4; k >= 0; --k) out.bytes += char(c.next() % 0xFF);
            break;
        case 1: out.bytes += QByteArray("\xFF\x00", 2); break;
        case 2: {
            const quint8 code = c.next() % 9;
            marker(code == 8 ? 0x01 : quint8(0xD0 + code));
            break;
        }
        case 3: {  // an application segment or a comment holding any bytes
            const quint8 code = c.next() % 17;
            marker(code == 16 ? 0xFE : quint8(0xE0 + code));
            const int length = c.next() % 48;
            out.bytes += char(0);
            out.bytes += char(length + 2);
            for (int k = 0; k < length; ++k) out.bytes += char(c.next());
            break;
        }
        case 4:
            marker(c.next() % 2 ? 0xFE : 0xE1);
            out.bytes += char(0);
            out.bytes += char(c.next() % 2);
            break;
        case 5:
        case 6: {  // a scan of one component, then its entropy-coded data
            marker(0xDA);
            out.bytes += QByteArray("\x00\x08\x01\x01\x00\x00\x3F\x00", 8);
            ++out.scans;
            for (int k = c.next() % 16; k > 0; --k) {
                const quint8 data = c.next();
                out.bytes += char(data);
                if (data == 0xFF) out.bytes += char(c.next() % 2 ? 0x00 : 0xD0 + c.next() % 8);
            }
            break;
        }
        case 7:  // the end of image; what follows is never read
            marker(0xD9);
            while (c.more()) out.bytes += char(c.next());
            return out;
        }
    }
    return out;
}

// Reads, peeks and seeks on the guarded device as the bytes say, with the cancel set at one of
// the steps: before it every read gives exactly the bytes at its position, after it none gives
// anything.
void driveGuardedDevice(const QByteArray& picture, const QByteArray& steps) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    PlazaGuardedPictureDevice device(picture, std::chrono::hours(1), cancel);
    if (!device.open(QIODevice::ReadOnly) || device.size() != picture.size()) std::abort();
    Cursor c{steps};
    const int cancelAt = c.next() % 16;
    char buffer[512];
    for (int step = 0; c.more() && step < 64; ++step) {
        if (step == cancelAt) cancel->store(true);
        const bool cancelled = step >= cancelAt;
        const quint8 op = c.next();
        const qint64 length = 1 + c.next() % sizeof(buffer);
        const qint64 at = device.pos();
        switch (op % 3) {
        case 0:
        case 1: {
            const qint64 got = op % 3 ? device.read(buffer, length) : device.peek(buffer, length);
            if (cancelled) {
                if (got > 0) std::abort();
                break;
            }
            const QByteArray expected = picture.mid(at, length);
            if (got != expected.size() || QByteArray(buffer, qsizetype(got)) != expected) std::abort();
            if (device.pos() != at + (op % 3 ? got : 0)) std::abort();
            break;
        }
        case 2:
            if (!device.seek(qint64(c.next()) * picture.size() / 255)) std::abort();
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (PlazaMediaUse use : {PlazaMediaUse::chatVideo, PlazaMediaUse::callRecording}) {
        const PlazaMediaCheck first = plazaCheckMedia(bytes, use);
        const PlazaMediaCheck second = plazaCheckMedia(bytes, use);
        if (first.accepted != second.accepted || first.displaySize() != second.displaySize()) std::abort();
        if (first.accepted && first.video && first.displaySize().isEmpty()) std::abort();
        if (!first.accepted && first.refusal.isEmpty()) std::abort();
    }
    for (const QByteArray& picture : {bytes, QByteArray("\xff\xd8") + bytes, QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes}) {
        const int scans = plazaJpegScanCount(picture);
        if (scans < -1 || scans != plazaJpegScanCount(picture)) std::abort();
        // Whatever follows its start of image, a JPEG is refused exactly when it has too many scans.
        if (picture.startsWith("\xff\xd8") && (scans < 0 || (scans > kPlazaMaxJpegScans) == plazaPictureRefusal(picture).isEmpty()))
            std::abort();
        const PlazaPngData png = plazaPngData(picture);
        if ((png.compressed < 0) != (png.rowsNeed < 0) || png.compressed > picture.size()) std::abort();
        if (plazaPictureRefusal(picture) != plazaPictureRefusal(picture)) std::abort();
    }
    const SpelledJpeg jpeg = spelledJpeg(bytes);
    if (plazaJpegScanCount(jpeg.bytes) != jpeg.scans) std::abort();
    driveGuardedDevice(bytes.left(bytes.size() / 2), bytes.mid(bytes.size() / 2));
    return 0;
}
