// Feeds arbitrary bytes to the decoders of the books, payroll, payments, support, portal,
// documents, market scan, proposal, Brevane and team-change records, and to the typed values
// (decimals, instants, days). Every input must either decode or fail with PlazaDecodeError;
// nothing may crash or hit undefined behaviour, and decoding twice gives the same record
// where it has equality.
#include "records/books.h"
#include "records/brevane.h"
#include "records/decimal.h"
#include "records/documents.h"
#include "records/market.h"
#include "records/payments.h"
#include "records/payroll.h"
#include "records/portals.h"
#include "records/proposals.h"
#include "records/session.h"
#include "records/support.h"
#include "records/team.h"
#include "records/values.h"

#include "decode_twice.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Puts the typed values in a record of their own so they can go through decodeTwice like the
// others. The defaulted equality is what makes decodeTwice compare the two results.
struct Values {
    std::optional<PlazaDecimal> decimal;
    std::optional<PlazaInstant> at;
    std::optional<PlazaDay> day;
    std::optional<qint64> count;
    // Seed 23 in business_seeds.cpp spells these names by hand, so renaming one here means
    // changing it there.
    PLAZA_FIELDS(Values, decimal, at, day, count)
    bool operator==(const Values&) const = default;
};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no selector, and size - 1 would wrap round to a huge length.
    // An input of one byte goes on, with empty bytes to decode.
    if (size == 0) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Any byte value selects a decoder: 41 gives 17, as 17 does. Saved inputs and seeds depend on
    // these numbers, so renumbering a case would send them to another record.
    switch (data[0] % 24) {
    case 0: decodeTwice<PlazaBooksOverview>(bytes); break;
    case 1: decodeTwice<PlazaBooksReport>(bytes); break;
    case 2: decodeTwice<PlazaBooksRegister>(bytes); break;
    case 3: decodeTwice<PlazaPayrollOverview>(bytes); break;
    case 4: decodeTwice<PlazaPayrollPeriod>(bytes); break;
    case 5: decodeTwice<PlazaOpenInvoices>(bytes); break;
    case 6: decodeTwice<PlazaCardsResponse>(bytes); break;
    case 7: decodeTwice<PlazaSchedules>(bytes); break;
    case 8: decodeTwice<PlazaRefundRequests>(bytes); break;
    case 9: decodeTwice<PlazaSupportBoard>(bytes); break;
    case 10: decodeTwice<PlazaSupportTaskDetail>(bytes); break;
    case 11: decodeTwice<PlazaSupportClientDetail>(bytes); break;
    case 12: decodeTwice<PlazaPostsFeed>(bytes); break;
    case 13: decodeTwice<PlazaPortalDashboard>(bytes); break;
    case 14: decodeTwice<PlazaPortalReport>(bytes); break;
    case 15: decodeTwice<PlazaPortalAccess>(bytes); break;
    case 16: decodeTwice<PlazaDocumentsHub>(bytes); break;
    case 17:
        decodeTwice<PlazaGoogleSignatureResult::Body>(bytes);
        // The same bytes are also read as a whole reply under each of two statuses. There is no
        // catch here, unlike in decodeTwice, so an exception from decode would end the run.
        for (int status : {200, 409}) {
            const auto once = PlazaGoogleSignatureResult::decode(status, bytes, QStringLiteral("plaza.example"),
                                                                 QStringLiteral("docs.google.com"));
            const auto again = PlazaGoogleSignatureResult::decode(status, bytes, QStringLiteral("plaza.example"),
                                                                  QStringLiteral("docs.google.com"));
            // The abort is what makes the fuzzer report a differing second result and keep the
            // input.
            if (once != again) std::abort();
        }
        break;
    case 18: decodeTwice<PlazaMarketScan>(bytes); break;
    case 19: decodeTwice<PlazaProposalCatalog>(bytes); break;
    case 20: decodeTwice<PlazaProposalBuilt>(bytes); break;
    case 21: decodeTwice<BrevaneCloudSession>(bytes); break;
    case 22: decodeTwice<PlazaTeamAccessChanged>(bytes); break;
    // Reached only by remainder 23. A new record needs its own case, a larger modulus and a seed
    // with the matching selector.
    default: decodeTwice<Values>(bytes); break;
    }
    return 0;
}
