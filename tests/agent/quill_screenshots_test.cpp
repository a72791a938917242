// Pictures of the side panel and the agent page in light and dark, against committed
// references (PLAZA_UPDATE_REFERENCES=1 writes them).
#include "agent/agent_page_model.h"
#include "agent/agent_view.h"
#include "agent/quill_panel.h"
#include "agent/quill_panel_model.h"
#include "records/appearance_values.h"
#include "design/theme.h"
#include "platform/fake_seams.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QApplication>
#include <QJsonArray>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A reply or page of nullopt leaves its key out of the object altogether, so a request without an
// answer has no "reply" at all, neither null nor an empty string.
QJsonObject shotRequest(const char* id, const char* content, const char* status, std::optional<QString> reply,
                std::optional<QString> page = std::nullopt) {
    // The fixed creation time keeps any time drawn from it the same on every run.
    QJsonObject o{{"id", id}, {"content", content}, {"status", status}, {"created_at", "2026-12-15T08:00:00Z"},
                  {"origin", "desktop"}};
    if (reply) o.insert("reply", *reply);
    if (page) o.insert("page", *page);
    return o;
}

// Shows the widget without putting a window on screen, lets the event loop run so that layout,
// timers and replies get their turn, then renders it. The fixed ARGB32 format keeps the pixel
// layout independent of the platform. Callers use it twice: once to bring the widget up, dropping
// the picture, and again once the data is there.
QImage grab(QWidget* widget, QSize size) {
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(size);
    widget->show();
    QTest::qWait(50);
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST(QuillScreenshots, PanelAndPageInLightAndDark) {
    // The environment, style and theme are settled before the first widget is built, since each of
    // them can change what is drawn. With TZ at UTC, a time such as 08:00Z does not shift with the
    // machine's zone.
    qputenv("PLAZA_STILL_SPINNERS", "1");
    qputenv("TZ", "UTC");
    // Fusion is Qt's own cross-platform style, so controls do not take on the native look of the
    // machine running the test.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    PlazaTheme::instance().refresh();

    PlazaTestClient c;
    PlazaSession session = testSession();
    session.name = QStringLiteral("Maren Halvorn");
    c.signIn(QStringLiteral("test-cookie"), session);
    // One request answered, one failed and one still running, so a single picture covers three
    // states of an exchange.
    const QJsonArray requests{
        shotRequest("1", "Draft a follow-up to Nordvik Bakery about their new menu", "completed",
            QString("Hi Sigrid, congratulations on the winter menu! Here are three post ideas for the weekend.")),
        shotRequest("2", "Book a room for the Bergen workshop", "failed", std::nullopt),
        shotRequest("3", "Summarise this week's sales calls", "running", std::nullopt),
    };
    c.server.route("GET", "/api/agent-requests", [&](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"configured", true}, {"online", true}, {"requests", requests}});
    });
    c.server.route("GET", "/api/agent-requests/blocked",
                   [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonObject{{"requests", QJsonArray()}}); });

    // The scheme is the suffix of the reference names: sky gives agent-panel-light, night gives
    // agent-panel-dark.
    for (const auto& [scheme, background] : {std::pair{"light", PlazaBackground::sky}, std::pair{"dark", PlazaBackground::night}}) {
        PlazaAppearance::apply(background);
        // Made anew for each scheme, so the "New chat" destination opened for the page in the
        // light pass is not still set when the dark panel is pictured.
        PlazaNavigation navigation;
        {
            NativeQuillPanel panel(c.api, navigation, [] {}, [](QString) {});
            grab(&panel, QSize(360, 640));
            // The first grab showed the panel. The picture that counts has to wait until the
            // conversation holds a value, or it would catch the loading state.
            ASSERT_TRUE(QTest::qWaitFor([&] { return panel.model().conversation().conversation().has_value(); }, 30000));
            const QImage image = grab(&panel, QSize(360, 640));
            const QString problem = plaza::test::compareWithReference(image, QStringLiteral("design"), QStringLiteral("agent-panel-%1").arg(scheme));
            // An empty string means the picture matches. EXPECT lets the remaining pictures be
            // compared after a mismatch.
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
        {
            navigation.open(PlazaDestination(PlazaScreen::agent, QStringLiteral("New chat")));
            NativeAgentView page(c.api, navigation, [] {}, [](QString) {});
            const FakeClock morning;  // 09:00 UTC, whatever the time the test runs
            page.setClock(&morning);
            page.setSection(QStringLiteral("New chat"));
            grab(&page, QSize(900, 640));
            ASSERT_TRUE(QTest::qWaitFor([&] { return page.model().conversation().conversation().has_value(); }, 30000));
            // The welcome of a fresh chat.
            QImage image = grab(&page, QSize(900, 640));
            QString problem = plaza::test::compareWithReference(image, QStringLiteral("design"), QStringLiteral("agent-page-welcome-%1").arg(scheme));
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            // The whole chat history.
            page.model().startThread(std::nullopt);
            // Starting a thread with nullopt leaves the welcome for the full history, so the same
            // page is grabbed again to let it lay out and repaint.
            image = grab(&page, QSize(900, 640));
            problem = plaza::test::compareWithReference(image, QStringLiteral("design"), QStringLiteral("agent-page-%1").arg(scheme));
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
    }
    // The appearance is shared by the whole process, so it goes back to automatic for tests that
    // run later.
    PlazaAppearance::apply(PlazaBackground::automatic);
}
