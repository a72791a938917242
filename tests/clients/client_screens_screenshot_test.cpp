// Pictures of a client's full record (over the sandbox) and of a finished market scan's report,
// in light and dark.
#include "clients/client_record_view.h"
#include "clients/proposals/proposal_builder_view.h"
#include "clients/scans/market_scan_view.h"

#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QScrollArea>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

TEST(ClientScreens, FullRecordInLightAndDark) {
    // Set before the view is built, so times in the picture come out the same whatever zone the
    // machine is in. The variable belongs to the process and stays set after this test.
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    PlazaClientRecordModel::Inputs inputs;
    inputs.clientID = "c-1001";
    NativeClientDetailView view(client.api, inputs, nullptr, nullptr);
    view.resize(900, 2400);
    view.show();
    // The profile and the timeline arrive from reads that end at different times, so both are
    // awaited. The assertion ends the test here on a timeout, instead of comparing a half-filled
    // view.
    ASSERT_TRUE(waitUntil([&] { return view.model().profile() && view.model().timeline(); }));
    QCoreApplication::processEvents();
    const QString failures = plaza::test::compareInLightAndDark("clients", "client-record", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&view);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST(ClientScreens, MarketScanReportInLightAndDark) {
    // The data mixes full and sparse entries. The second competitor has no rating and a single
    // review, the prospect has an empty list of gaps, one source is only partial and carries a
    // message, and a scan that is done still has an error text.
    const QByteArray json = R"({"id":"s1","business":"","city":"Austin, TX","website":"","service":"plumber",
      "status":"done","mode":"market","created_at":"2025-03-14T09:30:00Z","error":"Maps returned 18 of 20 places.",
      "report":{"ok":true,"market":{"count":20,"avg_rating":4.26,"median_reviews":87},
        "opportunities":[{"title":"Slow mobile sites","detail":"Half of the top results take over 4 seconds on a phone.",
          "service_name":"Website care"}],
        "prospects":[{"name":"Hill Country Plumbing","summary":"Strong reviews, no booking form.","gaps":[],
          "services":["Website","Local ads"]}],
        "competitors":[{"position":1,"name":"Austin Pipe Pros","rating":4.8,"reviews":412},
          {"position":2,"name":"Lone Star Drains","reviews":1}],
        "sources":[{"key":"maps","label":"Maps listings","source":"Google","status":"ok"},
          {"key":"sites","label":"Website checks","source":"Plaza","status":"partial","message":"2 sites did not answer."}],
        "pitch":"Most plumbers here lose mobile visitors to slow pages. We fix speed and add booking."}})";
    const PlazaMarketScan scan = PlazaMarketScan::fromJson(QJsonDocument::fromJson(json).object());
    // The report is built anew for each picture instead of being reused. It has no parent, so the
    // callback deletes it itself once the image is rendered.
    const QString failures = plaza::test::compareInLightAndDark("clients", "scan-report", [&] {
        QWidget* report = NativeMarketScanView::report(scan, nullptr, {}, nullptr);
        const QImage image = plaza::test::render(report, 900);
        delete report;
        return image;
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

}  // namespace

namespace {

TEST(ClientScreens, MarketScansAndProposalBuilderOverTheSandbox) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    NativeMarketScanView scans(client.api, {}, nullptr);
    scans.resize(1200, 900);
    scans.show();
    ASSERT_TRUE(waitUntil([&] { return scans.model().detail().has_value(); }));
    // Polling is stopped once the detail is there, so that no later read changes the screen
    // between its light and dark pictures.
    scans.model().stopPolling();

    PlazaProposalPrefill prefill;
    prefill.clientID = "c-1001";
    prefill.company = "Northwind Dental";
    prefill.signer = "Priya Raman";
    prefill.email = "priya@northwind-dental.example";
    prefill.website = "https://northwind-dental.example/";
    NativeProposalBuilderView builder(client.api, prefill, {}, {}, {});
    builder.resize(700, 1300);
    builder.show();
    ASSERT_TRUE(waitUntil([&] { return builder.model().catalog().has_value(); }));
    // The two results are joined before the check, so a difference in the first screen does not
    // keep the second from being compared, and one failure message covers both.
    const QString failures =
        plaza::test::compareInLightAndDark("clients", "market-scans", [&] { return plaza::test::grab(&scans); }) +
        plaza::test::compareInLightAndDark("clients", "proposal-builder", [&] { return plaza::test::grab(&builder); });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

}  // namespace
