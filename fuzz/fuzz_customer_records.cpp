// Feeds arbitrary bytes to the decoders of the customer-facing records: the CRM boards and
// client records, call logs and call settings, and the customer conversations (whose lists
// skip an unreadable entry on its own). Every input must either decode or fail with
// PlazaDecodeError; nothing may crash or hit undefined behaviour, and decoding twice gives the
// same record where it has equality.
#include "records/calls.h"
#include "records/inbox.h"
#include "records/rir360.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <class T> void check(const QByteArray& bytes) {
    std::optional<T> first;
    try {
        first = plaza::decode::fromBytes<T>(bytes);
    } catch (const PlazaDecodeError&) {
        return;
    }
    const T second = plaza::decode::fromBytes<T>(bytes);
    if constexpr (requires { *first == second; }) {
        if (!(*first == second)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 12) {
    case 0: check<PlazaRIR360ClientList>(bytes); break;
    case 1: check<PlazaRIR360Profile>(bytes); break;
    case 2: check<PlazaRIR360Meta>(bytes); break;
    case 3: check<PlazaRIR360Timeline>(bytes); break;
    case 4: check<PlazaSalesRecordActions>(bytes); break;
    case 5: check<QList<PlazaCustomerCall>>(bytes); break;
    case 6: check<PlazaCallSettings>(bytes); break;
    case 7: check<PlazaInboxList>(bytes); break;
    case 8: check<PlazaInboxThread>(bytes); break;
    case 9: check<PlazaBoardList>(bytes); break;
    case 10: check<PlazaInboxAssist>(bytes); break;
    default: check<PlazaInboxNotification>(bytes); break;
    }
    return 0;
}
