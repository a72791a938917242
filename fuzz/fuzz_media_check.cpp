// Feeds arbitrary bytes to the checks that stand in front of the media framework (for both uses)
// and the picture decoders (a JPEG's scans, a PNG's image data, read as they are and behind each
// signature). They must never read outside the bytes, and give the same answer twice.
#include "records/media_check.h"
#include "records/picture_check.h"

#include <cstdint>
#include <cstdlib>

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
        const PlazaPngData png = plazaPngData(picture);
        if ((png.compressed < 0) != (png.rowsNeed < 0) || png.compressed > picture.size()) std::abort();
        if (plazaPictureRefusal(picture) != plazaPictureRefusal(picture)) std::abort();
    }
    return 0;
}
