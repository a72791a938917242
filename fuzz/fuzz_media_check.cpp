// Feeds arbitrary bytes to the media check that stands in front of the media framework, for
// both uses. It must never read outside the bytes, and give the same answer twice.
#include "records/media_check.h"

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
    return 0;
}
