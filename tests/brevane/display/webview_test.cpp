/*
 * Shows the Brevane view in a real web engine against a loopback server and checks what loads,
 * what is handed to the desktop and what is refused. The server serves titled pages and records
 * requests, the sign-in callback answers by itself, and the fake opener collects the addresses
 * meant for the desktop. Loading is asynchronous, so the tests wait on titles, urls or signals
 * with a time limit. Their order matters, because the engine remembers an accepted certificate.
 */
#include "api/errors.h"
#include "brevane/brevane_model.h"
#include "brevane/brevane_view.h"
#include "platform/fakes.h"
#include "support/loopback.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// None of these characters is escaped in a query, so the recorded request target can be compared
// with the code as plain text.
const QString goodCode = QStringLiteral("Ab0_-Ab0_-Ab0_-Ab0_-Ab0_-Ab0_-Ab0_-Ab0_-");

// The title is what the tests recognise a page by. Both texts go to a single arg() call, so a %1
// or %2 inside them is not replaced again.
PlazaHttpResponse html(const QString& title, const QString& body = {}) {
    return PlazaHttpResponse::raw(
        200, "text/html",
        QStringLiteral("<!doctype html><html><head><title>%1</title></head><body>%2</body></html>").arg(title, body).toUtf8());
}

class BrevaneWebViewDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no test uses the addresses
        // unset.
        if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
        // The scripts find the links by these ids. The inside link is relative, so it resolves to
        // /brevane/workspace on whatever port the server has.
        const QString links = QStringLiteral(
            "<a id=outside href='https://outside.test/page'>out</a>"
            "<a id=file href='file:///etc/hostname'>file</a>"
            "<a id=inside href='workspace?from=link'>in</a>");
        // The handler copies the link text, because the local variable is gone by the time a
        // request arrives.
        server.route("GET", "/brevane/", [=](const PlazaHttpRequest&) { return html(QStringLiteral("Brevane home"), links); });
        server.route("GET", "/brevane/workspace",
                     [=](const PlazaHttpRequest&) { return html(QStringLiteral("Brevane workspace"), links); });
        server.route("GET", "/favicon.ico", [](const PlazaHttpRequest&) { return PlazaHttpResponse::raw(404, "text/plain", {}); });
        addresses = BrevaneAddresses::from(QStringLiteral("127.0.0.1"), QUrl(server.baseUrl() + QStringLiteral("brevane/")));
    }

    // Waits until the current web view has loaded a page and returns it.
    QWebEngineView* waitForLoad(NativeBrevaneWebView& view) {
        // The web view is fetched anew on each poll, as it is null at first and replaced on a
        // retry. The prefix fits both pages, so the caller must check which one loaded.
        const bool loaded = QTest::qWaitFor(
            [&] { return view.webView() && view.webView()->title().startsWith(u"Brevane"); }, 60000);
        return loaded ? view.webView() : nullptr;
    }

    QStringList targets() const {
        QStringList out;
        for (const auto& r : server.requests()) out << QString::fromUtf8(r.target);
        return out;
    }

    PlazaLoopbackServer server;
    BrevaneAddresses addresses;
    FakeUrlOpener opener;
};

TEST_F(BrevaneWebViewDisplay, AnUntrustedCertificateIsRefused) {
    // Without the test authority the loopback certificate is not accepted: nothing loads.
    // (Runs first: the web engine remembers an accepted certificate for the rest of the process.)
    NativeBrevaneWebView view(new BrevaneWorkspaceModel([]() -> QCoro::Task<QString> { co_return goodCode; }, addresses),
                              opener, {});
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.webView() != nullptr; }, 5000));
    // The spy has to be attached as soon as the web view exists, or the end of the load could be
    // missed.
    QSignalSpy finished(view.webView(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.first().first().toBool());
    for (const auto& r : server.requests()) EXPECT_NE(r.path, QByteArray("/brevane/workspace"));
}

TEST_F(BrevaneWebViewDisplay, FallsBackToHomeThenTryAgainOpensTheWorkspace) {
    int calls = 0;
    // The inner lambda takes the call number as a parameter because parameters are copied into the
    // coroutine, while captures would stay in a temporary closure that is soon destroyed. The
    // counter rises on each call, so the first run gets 0 and throws.
    auto handoff = [&calls]() -> QCoro::Task<QString> {
        // The first run fails like an unreadable reply, the next one succeeds.
        return [](int call) -> QCoro::Task<QString> {
            if (call == 0) throw PlazaAPIError::invalidResponse();
            co_return goodCode;
        }(calls++);
    };
    NativeBrevaneWebView view(new BrevaneWorkspaceModel(handoff, addresses), opener, {server.ca()});
    view.resize(900, 600);
    view.show();

    QWebEngineView* web = waitForLoad(view);
    ASSERT_TRUE(web) << "home page did not load; requests: " << targets().join(u' ').toStdString();
    EXPECT_EQ(web->title(), QStringLiteral("Brevane home"));
    EXPECT_EQ(view.model().note(),
              QStringLiteral("Sign in to Brevane below. (Quill Plaza returned an unreadable response. Try again.)"));
    // The button is found by type alone, so a second QPushButton in the view could be picked
    // instead.
    auto* again = view.findChild<QPushButton*>();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());

    // Forgetting the earlier requests means the check on the targets below can only be met by the
    // second run.
    server.clearRequests();
    QTest::mouseClick(again, Qt::LeftButton);
    // Wait for the new web view first: the old home page also has a title starting with Brevane,
    // so waitForLoad could return it at once. The old pointer is only compared here, not used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.webView() && view.webView() != web; }, 5000));
    web = waitForLoad(view);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), QStringLiteral("Brevane workspace"));
    EXPECT_TRUE(view.model().note().isEmpty());
    EXPECT_FALSE(again->isVisible());
    EXPECT_TRUE(targets().contains(QStringLiteral("/brevane/workspace?plaza_code=") + goodCode)) << targets().join(u' ').toStdString();
}

TEST_F(BrevaneWebViewDisplay, LinksLeavingTheHostGoToTheDesktopOnlyWhenSafe) {
    NativeBrevaneWebView view(new BrevaneWorkspaceModel([]() -> QCoro::Task<QString> { co_return goodCode; }, addresses),
                              opener, {server.ca()});
    view.resize(900, 600);
    view.show();
    QWebEngineView* web = waitForLoad(view);
    ASSERT_TRUE(web);
    const QUrl start = web->url();

    // A link to another host goes to the desktop; the web view stays where it was.
    web->page()->runJavaScript(QStringLiteral("document.getElementById('outside').click()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener.opened.isEmpty(); }, 10000));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://outside.test/page"))});
    // A file link is neither opened nor loaded.
    web->page()->runJavaScript(QStringLiteral("document.getElementById('file').click()"));
    // A refusal gives no signal to wait for, so a fixed pause lets a wrongly accepted link show
    // up.
    QTest::qWait(500);
    EXPECT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(web->url(), start);

    // A link on the Brevane host loads inside.
    server.clearRequests();
    web->page()->runJavaScript(QStringLiteral("document.getElementById('inside').click()"));
    // The start address has a plaza_code query, so from=link proves that the click loaded a new
    // page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->url().query() == u"from=link"; }, 10000));
    EXPECT_EQ(opener.opened.size(), 1);
}

}  // namespace
