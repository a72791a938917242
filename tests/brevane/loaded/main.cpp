// The Brevane screen as the client opens it: the web engine's library is loaded after the
// application has started, without Qt::AA_ShareOpenGLContexts set at start-up. Needs a real X
// server (with OpenGL, as Xvfb has); it skips without a display.
#include "app/brevane_loader.h"
#include "platform/fakes.h"
#include "support/test_api.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QWidget* webView(QWidget* screen) {
    for (QWidget* w : screen->findChildren<QWidget*>())
        if (qstrcmp(w->metaObject()->className(), "QWebEngineView") == 0) return w;
    return nullptr;
}

TEST(BrevaneLoadedOnFirstUse, SharesOpenGLContextsAndShowsTheWebView) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    ASSERT_FALSE(QOpenGLContext::globalShareContext()) << "nothing made an OpenGL context at start-up";

    PlazaTestClient client;
    FakeUrlOpener urls;
    QWidget window;
    window.resize(900, 600);
    QWidget* screen = loadBrevaneScreen(client.api, urls, &window);
    ASSERT_TRUE(screen);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return webView(screen) != nullptr; }, 30000))
        << "the screen shows no web view (the library did not load)";
    EXPECT_TRUE(QOpenGLContext::globalShareContext());
    // Without a shared context the web engine fails here, as the page starts to draw.
    QTest::qWait(3000);
    EXPECT_TRUE(webView(screen)->isVisible());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuillPlazaTests"));
    QApplication::setApplicationName(QStringLiteral("quill-plaza-tests"));
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
