// Pictures of the support board's Work tab and Posts tab over the sandbox, in light and dark.
#include "support_board/support_board_view.h"

#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SupportBoardScreens, WorkAndPostsInLightAndDark) {
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QTemporaryDir dir;
    QSettings settings(dir.filePath("prefs.ini"), QSettings::IniFormat);
    NativeSupportView::Services services;
    services.hostedWebsites = PlazaHostedWebsites::configured();
    NativeSupportView view(client.api, [] {}, services, PlazaSupportViewMemory(&settings));
    view.model().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    view.resize(1280, 820);
    view.show();
    view.start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return view.model().board().has_value() && !view.model().loading(); }));
    // The task list scrolls the selected task into view at the height the page has then.
    plaza::test::settleLayouts(&view);
    view.model().setSelectedTask(QStringLiteral("t1"));
    ASSERT_TRUE(waitUntil([&] { return view.model().selectedDetail().has_value(); }));
    QString failures = plaza::test::compareInLightAndDark("support_board", "work-list", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&view);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();

    view.model().setTab(QStringLiteral("Posts"));
    ASSERT_TRUE(waitUntil([&] { return view.model().postsFeed().has_value() && !view.model().postsLoading(); }));
    view.model().setSelectedPostID(QStringLiteral("c-1002:post3"));
    failures = plaza::test::compareInLightAndDark("support_board", "posts", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&view);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}
