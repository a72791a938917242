// Pictures of the company screens over the sandbox, in light and dark: My account, Team &
// access, the procedures browser, the thought board and HR.
#include "company/company_home.h"
#include "company/company_settings_view.h"
#include "company/hr_page.h"

#include "platform/fake_seams.h"
#include "screenkit/screen_request.h"
#include "support/loopback.h"
#include "support/private_preferences.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QDialog>
#include <QSettings>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Takes pictures of the company screens and compares them in light and dark, where an empty string
// from the comparison means a match and any other text is shown as the failure. A test signs in to
// the sandbox, brings a view to a known state, waits for the records it shows and then hands over
// a function that takes the picture. Time zone, clock and stored preferences are fixed beforehand
// where a picture depends on them. The views are reused from one picture to the next, so the order
// of the steps matters.
const auto* const kScreenshotEnvironment = ::testing::AddGlobalTestEnvironment(new PlazaPrivatePreferences);

// The fixed size keeps pictures comparable, and the short wait runs the event loop so that layout
// and painting finish before the grab.
QImage shot(QWidget* w) {
    w->resize(1100, 720);
    w->show();
    QTest::qWait(50);
    return plaza::test::grab(w);
}

TEST(CompanyScreens, SettingsInLightAndDark) {
    // Set before any view is built, so that local times read the same on every computer.
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    NativeCompanySettingsView view(client.api, nullptr, [] {});
    view.resize(1100, 720);
    view.show();
    // Stops the test if the account never arrives; otherwise the picture would show a page still
    // loading.
    ASSERT_TRUE(waitUntil([&] { return view.model().account().has_value(); }));
    EXPECT_EQ(plaza::test::compareInLightAndDark("company", "my-account", [&] { return shot(&view); }), "");
    view.model().setTab(PlazaCompanySettingsModel::teamTab);
    ASSERT_TRUE(waitUntil([&] { return view.model().team().has_value(); }));
    // Choosing a member fixes whose details appear beside the list.
    view.model().selectMember("u-6");
    EXPECT_EQ(plaza::test::compareInLightAndDark("company", "team-access", [&] { return shot(&view); }), "");
    // The new member sheet over the team tab.
    for (auto* b : view.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == "Add person") b->click();
    // The pointer is null until the sheet opens, so it is tested before its visibility.
    ASSERT_TRUE(waitUntil([&] { return view.openDialog() && view.openDialog()->isVisible(); }));
    QDialog* sheet = view.openDialog();
    // The sheet is grabbed directly because shot() would resize it to the size of a main view.
    EXPECT_EQ(plaza::test::compareInLightAndDark("company", "new-member", [&] {
        QTest::qWait(30);
        return plaza::test::grab(sheet);
    }), "");
    // Closes the sheet before the tab changes, so it does not stay over the next pictures.
    sheet->reject();
    view.model().setTab(PlazaCompanySettingsModel::connectionsTab);
    ASSERT_TRUE(waitUntil([&] { return view.model().google().has_value(); }));
    EXPECT_EQ(plaza::test::compareInLightAndDark("company", "connections", [&] { return shot(&view); }), "");
    // No wait is needed: the procedures are compiled in and this tab makes no request.
    view.model().setTab(PlazaCompanySettingsModel::sopsTab);
    EXPECT_EQ(plaza::test::compareInLightAndDark("company", "settings-sops", [&] { return shot(&view); }), "");
}

TEST(CompanyScreens, HomePagesInLightAndDark) {
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 15), Qt::UTC));
    // The keys end in the signed-in user's id, and the ideas are stored before the home is built
    // so that the board finds them. Dates count seconds from 2001: 793636200 is 2026-02-24 14:30
    // UTC.
    QSettings().setValue("plaza.company.thoughts.u-1",
                         R"([{"id":"A1","text":"Offer a yearly maintenance plan with a discount","color":0,"created":793636200},)"
                         R"({"id":"A2","text":"Client portal: show the next invoice date","color":1,"created":793722600},)"
                         R"({"id":"A3","text":"Record the onboarding call checklist as a video","color":2,"created":793895400}])");
    // With no end the shift is open, so it runs until the fake clock's 10:15.
    QSettings().setValue("plaza.company.timeclock.u-1", R"([{"start":794131200}])");  // 08:00 that day
    PlazaNavigation navigation;
    PlazaScreenEnvironment environment(&navigation);
    environment.setSection(QStringLiteral("SOPs"));
    // The home takes the environment and the clock by pointer; both are declared earlier and
    // therefore outlive it.
    NativeCompanyHome home(client.api, nullptr, [] {}, &environment, &clock);
    EXPECT_EQ(plaza::test::compareInLightAndDark("company", "sops", [&] { return shot(&home); }), "");
    environment.setSection(QStringLiteral("Thought board"));
    EXPECT_EQ(home.page(), "Thought board");
    EXPECT_EQ(plaza::test::compareInLightAndDark("company", "thought-board", [&] { return shot(&home); }), "");
    environment.setSection(QStringLiteral("HR"));
    home.show();
    // The cast gives null if the section did not lead to the HR page, which the next line catches
    // before the pointer is used.
    auto* hr = qobject_cast<PlazaHRPage*>(home.pageWidget());
    ASSERT_TRUE(hr);
    ASSERT_TRUE(waitUntil([&] { return hr->loaded(); }));
    // From the stored 08:00 start to 10:15.
    EXPECT_EQ(hr->timeClock()->workedText(), "2h 15m");
    EXPECT_EQ(plaza::test::compareInLightAndDark("company", "hr", [&] { return shot(&home); }), "");
}

// The page as a 1000 × 600 window hosts it: beside the sidebar and the section column (510 ×
// 530), and with the sidebar collapsed and the section column put aside (936 × 530). A page wider
// than its room would be cut at the host's edge.
QImage hosted(QWidget* page, int width) {
    QWidget host;
    // The fixed size keeps a page with a larger minimum width from stretching the host, so the
    // overflow shows as a cut.
    host.setFixedSize(width, 530);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Needed on each call: a page that was hidden, or detached by an earlier call, does not appear
    // just because its host is shown.
    page->show();
    host.show();
    plaza::test::settleLayouts(&host);
    QImage picture = plaza::test::grab(&host);
    layout->removeWidget(page);
    // The page belongs to the caller. Left as a child, it would be deleted along with the host at
    // the end of this function, although the caller's object lives on the stack.
    page->setParent(nullptr);
    return picture;
}

// The procedures and Team & access at the smallest window: their titles, steps and the person's
// detail wrap in the room the page has, the tabs all show.
TEST(CompanyScreens, SmallestWindowInLightAndDark) {
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    PlazaNavigation navigation;
    PlazaScreenEnvironment environment(&navigation);
    environment.setSection(QStringLiteral("SOPs"));
    NativeCompanyHome home(client.api, nullptr, [] {}, &environment, nullptr);
    NativeCompanySettingsView view(client.api, nullptr, [] {});
    view.model().setTab(PlazaCompanySettingsModel::teamTab);
    // Loads the team and picks the member once, before the view is hidden and lent to hosts of
    // both widths.
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().team().has_value(); }));
    view.model().selectMember("u-6");
    view.hide();
    // The widths are the room left for the page; the names tell the two sets of pictures apart.
    for (const auto& [width, name] : {std::pair{936, "1000x600"}, std::pair{510, "1000x600-beside-columns"}}) {
        EXPECT_EQ(plaza::test::compareInLightAndDark("company", QStringLiteral("sops-") + name, [&] { return hosted(&home, width); }), "");
        EXPECT_EQ(plaza::test::compareInLightAndDark("company", QStringLiteral("team-access-") + name, [&] { return hosted(&view, width); }), "");
    }
}

}  // namespace
