// The sandbox's sample data for these families decodes into the client's records, so the
// stand-in service never serves a reply the client would refuse.
#include "records/books.h"
#include "records/documents.h"
#include "records/market.h"
#include "records/payments.h"
#include "records/payroll.h"
#include "records/portals.h"
#include "records/proposals.h"
#include "records/support.h"
#include "core/build_paths.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// A file that can't be opened or parsed gives an empty object and no failure at this point. A
// lookup in it then yields an undefined value, and it is left to the record's decoder to judge
// that.
QJsonObject dataFile(const char* name) {
    QFile f(plazaSandboxDataDir() + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Starts from a JSON value instead of bytes, so one member of a file can be decoded on its own,
// and T may be a list or a map as well as a record. Only PlazaDecodeError is read as a refusal.
template <class T> bool decodesValue(const QJsonValue& v) {
    try {
        plaza::decode::Decoder<T>::read(v);
        return true;
    } catch (const PlazaDecodeError&) {
        return false;
    }
}

}  // namespace

TEST(SandboxBusinessData, SampleDataDecodes) {
    const QJsonObject documents = dataFile("documents");
    EXPECT_TRUE(decodesValue<PlazaDocumentsHub>(documents.value("hub")));
    EXPECT_TRUE(decodesValue<QList<PlazaLegacyDocument>>(documents.value("legacy")));
    // The extra parentheses keep the comma between the map's two types away from the macro, which
    // would otherwise take the line as two arguments.
    EXPECT_TRUE((decodesValue<QMap<QString, PlazaEnvelopeDetail>>)(documents.value("envelopes")));
    EXPECT_TRUE(decodesValue<PlazaProposalCatalog>(dataFile("proposals").value("catalog")));
    // This file is one record as a whole, so the object itself is decoded and no member is picked
    // from it; posts is read the same way below.
    EXPECT_TRUE(decodesValue<PlazaMarketScanIndex>(dataFile("market_scan")));

    // The books are kept as a journal and the overview and register are worked out from it by
    // the sandbox's routes: the business operations test decodes what they serve.

    const QJsonObject payroll = dataFile("payroll");
    // Periods come in two shapes, a list under periods and a map under period_list, and each shape
    // has its own record type.
    EXPECT_TRUE(decodesValue<PlazaPayrollSettings>(payroll.value("settings")));
    EXPECT_TRUE(decodesValue<QList<PlazaPayrollPerson>>(payroll.value("people")));
    EXPECT_TRUE(decodesValue<QList<PlazaPayrollPeriodSummary>>(payroll.value("periods")));
    EXPECT_TRUE((decodesValue<QMap<QString, PlazaPayrollPeriod>>)(payroll.value("period_list")));

    const QJsonObject payments = dataFile("payments");
    EXPECT_TRUE(decodesValue<QList<PlazaPayment>>(payments.value("payments")));
    EXPECT_TRUE(decodesValue<PlazaOpenInvoices>(payments.value("invoices")));
    EXPECT_TRUE(decodesValue<PlazaTerminalStatus>(payments.value("status")));
    EXPECT_TRUE(decodesValue<PlazaSchedules>(payments.value("schedules")));
    EXPECT_TRUE(decodesValue<PlazaRefundRequests>(payments.value("refunds")));
    EXPECT_TRUE((decodesValue<QMap<QString, QList<PlazaPaymentCard>>>)(payments.value("cards")));

    EXPECT_TRUE(decodesValue<PlazaSupportBoard>(dataFile("support").value("board")));
    EXPECT_TRUE(decodesValue<PlazaPostsFeed>(dataFile("posts")));

    const QJsonObject portals = dataFile("portals");
    EXPECT_TRUE(decodesValue<PlazaPortalAccounts>(portals.value("accounts")));
    EXPECT_TRUE(decodesValue<PlazaPortalAccess>(portals.value("access")));
    EXPECT_TRUE(decodesValue<PlazaPortalDashboard>(portals.value("dashboard")));
    EXPECT_TRUE((decodesValue<QMap<QString, PlazaPortalReport>>)(portals.value("reports")));
}
