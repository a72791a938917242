// The shell's pieces over the real API client and a loopback service: the section column's
// agent-request writes, the router's pages and the record sheet's meta request.
#include "app/record_sheet.h"
#include "app/router.h"
#include "app/section_column.h"
#include "records/rir360.h"
#include "support/loopback.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(ShellService, SectionColumnAgentRequestWrites) {
    PlazaTestClient c;
    c.signIn();
    // Answers with the id taken from the route, which the client needs to accept the rename.
    c.server.route("PATCH", "/api/agent-requests/:id",
                   [](const PlazaHttpRequest& r) { return PlazaHttpResponse::json(QJsonObject{{"id", r.params[0]}}); });
    c.server.route("DELETE", "/api/agent-requests/:id",
                   [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"ok", true}}); });

    PlazaNavigation nav;
    PlazaSectionColumnModel model(c.api, nav);
    // This request was never loaded into the model, which has no item set. The write must go out
    // from the given value alone.
    const PlazaAgentRequest plan{"a/b", "Plan the week", "done", std::nullopt, "2026-12-01T10:00:00Z", {}, {}, {}};
    runTask(model.rename(plan, " Week plan "));
    const PlazaHttpRequest patch = c.server.requests().last();
    EXPECT_EQ(patch.method, "PATCH");
    // The slash inside the id is sent as %2F. As a plain slash it would make two path segments and
    // no longer fit the single :id of the route.
    EXPECT_EQ(patch.path, "/api/agent-requests/a%2Fb");
    EXPECT_EQ(patch.json(), (QJsonObject{{"title", " Week plan "}}));
    EXPECT_TRUE(model.recentError().isEmpty());

    // A reply without a text id is unreadable: the change is reported as failed.
    runTask(model.remove(PlazaAgentRequest{"c", "Call back", "done", std::nullopt, "2026-12-01T10:00:00Z", {}, {}, {}}));
    EXPECT_EQ(c.server.requests().last().method, "DELETE");
    EXPECT_EQ(c.server.requests().last().path, "/api/agent-requests/c");
    EXPECT_EQ(model.recentError(), "Quill Plaza returned an unreadable response. Try again.");
}

TEST(ShellService, RouterPagesAndTheOverviewPlaceholder) {
    PlazaTestClient c;
    // The app list decides which pages the user may open, so Mail and Overview have to be named
    // here for the steps below.
    c.signIn(QStringLiteral("test-cookie"),
             testSession(QStringLiteral("u-1"), QStringLiteral("test-csrf"),
                         {QStringLiteral("Home"), QStringLiteral("Chat"), QStringLiteral("Mail"), QStringLiteral("Overview")}));
    PlazaNavigation nav;
    int signedOut = 0;
    // Records the addresses instead of starting a browser, so the test can check what would have
    // been opened.
    FakeUrlOpener urls;
    NativePlazaScreen screen(c.api, nav, [&] { ++signedOut; });
    screen.setUrlOpener(&urls);
    ASSERT_NE(screen.currentPage(), nullptr);
    // Nothing has been opened yet: the screen shows its first page by itself once it is built.
    EXPECT_EQ(screen.currentPage()->accessibleName(), "Messages");

    // A screen's own builder replaces its placeholder entry.
    screen.registry().setBuilder(PlazaScreenView::mail, [](const PlazaScreenRequest& request) {
        auto* w = new QWidget;
        w->setObjectName("mail page");
        // Calls the sign-out callback from inside the builder. A count of one afterwards shows
        // that the callback given to the screen reaches its pages, and that opening the page built
        // it once.
        request.signedOut();
        return w;
    });
    nav.open(PlazaDestination(PlazaScreen::mail));
    EXPECT_EQ(screen.currentPage()->objectName(), "mail page");
    EXPECT_EQ(signedOut, 1);

    nav.open(PlazaDestination(PlazaScreen::overview));
    auto* button = screen.currentPage()->findChild<QPushButton*>("openInBrowser");
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], c.api.endpoint().homeURL);
    // Opening the browser leaves the app where it was, on the overview.
    EXPECT_EQ(nav.destination(), PlazaDestination(PlazaScreen::overview));
}

TEST(ShellService, RecordSheetMetaSignedOutOnce) {
    PlazaTestClient c;
    c.signIn();
    c.server.route("GET", "/api/rir360/meta",
                   [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(401, "Signed out"); });
    PlazaNavigation nav;
    const PlazaOpenRecord record{"r1", "Acme", {}};
    // The record is made the open one before its sheet is built, as the sheet works with this
    // navigation.
    nav.setOpenRecord(record);
    int signedOut = 0;
    NativeRecordSheet sheet(c.api, record, nav, [&] { ++signedOut; });
    sheet.model().openFullRecord(sheet.model().client());
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedOut >= 1; }, 5000)) << "never signed out";
    // The wait above ends at the first call. These 50 ms leave room for a second one, which the
    // exact count below would then catch.
    QTest::qWait(50);
    EXPECT_EQ(signedOut, 1);
    // A refused read leaves no meta behind, so callers have to expect a null result.
    EXPECT_FALSE(sheet.model().meta());
    EXPECT_EQ(c.server.requests().last().path, "/api/rir360/meta");
}

TEST(ShellService, RecordSheetReadsTheCRMMetaOfTheService) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    PlazaNavigation nav;
    const PlazaOpenRecord record{"r1", "Acme", {}};
    nav.setOpenRecord(record);
    NativeRecordSheet sheet(c.api, record, nav, {});
    // The spy is connected before the read starts, so a quick reply cannot slip by unseen.
    QSignalSpy arrived(&sheet.model(), &PlazaRecordSheetModel::metaChanged);
    sheet.model().openFullRecord(sheet.model().client());
    ASSERT_TRUE(arrived.wait(5000));
    const PlazaRIR360Meta* meta = sheet.model().meta();
    // Stops the test on null, since the lines below read through the pointer.
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->stages.isEmpty());
    EXPECT_FALSE(meta->users.isEmpty());
    EXPECT_FALSE(meta->status_labels.isEmpty());
}
