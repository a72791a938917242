// Pictures of the support board's Work tab and Posts tab over the sandbox, in light and dark.
#include "support_board/support_board_view.h"

#include "support/loopback.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTest>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The board signed in as u-1 against the sandbox, in UTC and US English, with its own settings.
struct BoardScreen {
    BoardScreen() : settings(dir.filePath("prefs.ini"), QSettings::IniFormat) {
        client.signInSandbox("u-1");
        services.hostedWebsites = PlazaHostedWebsites::configured();
        view = std::make_unique<NativeSupportView>(client.api, [] {}, services, PlazaSupportViewMemory(&settings));
        view->model().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    struct Utc {
        Utc() { qputenv("TZ", "UTC"); }
    } utc;  // before the client and its sandbox
    PlazaTestClient client;
    QTemporaryDir dir;
    QSettings settings;
    NativeSupportView::Services services;
    std::unique_ptr<NativeSupportView> view;
};
}  // namespace

TEST(SupportBoardScreens, WorkAndPostsInLightAndDark) {
    BoardScreen screen;
    NativeSupportView& view = *screen.view;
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

// The Work tab where a 1280 × 820 window gives it 790 × 749 (the sidebar and its section
// column beside it): the detail keeps the room its rows need, and the comment field, reached
// with Tab, stands in sight.
TEST(SupportBoardScreens, TheDetailBesideTheListInA1280By820Window) {
    BoardScreen screen;
    NativeSupportView& view = *screen.view;
    view.resize(790, 749);
    view.show();
    view.start(QStringLiteral("Work"));
    ASSERT_TRUE(waitUntil([&] { return view.model().board().has_value() && !view.model().loading(); }));
    plaza::test::settleLayouts(&view);
    view.model().setSelectedTask(QStringLiteral("t1"));
    QLineEdit* note = nullptr;
    QLineEdit* comment = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* e : view.detailPane()->findChildren<QLineEdit*>()) {
            if (e->isVisible() && e->accessibleName() == QLatin1String("Note (optional)")) note = e;
            if (e->isVisible() && e->accessibleName() == QLatin1String("Add a comment")) comment = e;
        }
        return note && comment;
    }));
    view.activateWindow();
    note->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 12 && QApplication::focusWidget() != comment; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), comment);
    plaza::test::settleLayouts(&view);
    const QString failures = plaza::test::compareInLightAndDark("support_board", "work-detail-1280x820", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&view);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}
