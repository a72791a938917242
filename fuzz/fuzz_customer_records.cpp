// Feeds arbitrary bytes to the decoders of the customer-facing records: the CRM boards and
// client records, call logs and call settings, and the customer conversations (whose lists
// skip an unreadable entry on its own). Every input must either decode or fail with
// PlazaDecodeError; nothing may crash or hit undefined behaviour, and decoding twice gives the
// same record where it has equality.
#include "records/calls.h"
#include "records/inbox.h"
#include "records/rir360.h"

#include "decode_twice.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (data[0] % 12) {
    case 0: decodeTwice<PlazaRIR360ClientList>(bytes); break;
    case 1: decodeTwice<PlazaRIR360Profile>(bytes); break;
    case 2: decodeTwice<PlazaRIR360Meta>(bytes); break;
    case 3: decodeTwice<PlazaRIR360Timeline>(bytes); break;
    case 4: decodeTwice<PlazaSalesRecordActions>(bytes); break;
    case 5: decodeTwice<QList<PlazaCustomerCall>>(bytes); break;
    case 6: decodeTwice<PlazaCallSettings>(bytes); break;
    case 7: decodeTwice<PlazaInboxList>(bytes); break;
    case 8: decodeTwice<PlazaInboxThread>(bytes); break;
    case 9: decodeTwice<PlazaBoardList>(bytes); break;
    case 10: decodeTwice<PlazaInboxAssist>(bytes); break;
    default: decodeTwice<PlazaInboxNotification>(bytes); break;
    }
    return 0;
}
