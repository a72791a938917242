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

#include <cstdint>
#include <cstdlib>

namespace {

struct Values {
    std::optional<PlazaDecimal> decimal;
    std::optional<PlazaInstant> at;
    std::optional<PlazaDay> day;
    std::optional<qint64> count;
    PLAZA_FIELDS(Values, decimal, at, day, count)
    bool operator==(const Values&) const = default;
};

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
    switch (data[0] % 24) {
    case 0: check<PlazaBooksOverview>(bytes); break;
    case 1: check<PlazaBooksReport>(bytes); break;
    case 2: check<PlazaBooksRegister>(bytes); break;
    case 3: check<PlazaPayrollOverview>(bytes); break;
    case 4: check<PlazaPayrollPeriod>(bytes); break;
    case 5: check<PlazaOpenInvoices>(bytes); break;
    case 6: check<PlazaCardsResponse>(bytes); break;
    case 7: check<PlazaSchedules>(bytes); break;
    case 8: check<PlazaRefundRequests>(bytes); break;
    case 9: check<PlazaSupportBoard>(bytes); break;
    case 10: check<PlazaSupportTaskDetail>(bytes); break;
    case 11: check<PlazaSupportClientDetail>(bytes); break;
    case 12: check<PlazaPostsFeed>(bytes); break;
    case 13: check<PlazaPortalDashboard>(bytes); break;
    case 14: check<PlazaPortalReport>(bytes); break;
    case 15: check<PlazaPortalAccess>(bytes); break;
    case 16: check<PlazaDocumentsHub>(bytes); break;
    case 17:
        check<PlazaGoogleSignatureResult::Body>(bytes);
        for (int status : {200, 409}) {
            const auto once = PlazaGoogleSignatureResult::decode(status, bytes, QStringLiteral("plaza.example"),
                                                                 QStringLiteral("docs.google.com"));
            const auto again = PlazaGoogleSignatureResult::decode(status, bytes, QStringLiteral("plaza.example"),
                                                                  QStringLiteral("docs.google.com"));
            if (once != again) std::abort();
        }
        break;
    case 18: check<PlazaMarketScan>(bytes); break;
    case 19: check<PlazaProposalCatalog>(bytes); break;
    case 20: check<PlazaProposalBuilt>(bytes); break;
    case 21: check<BrevaneCloudSession>(bytes); break;
    case 22: check<PlazaTeamAccessChanged>(bytes); break;
    default: check<Values>(bytes); break;
    }
    return 0;
}
