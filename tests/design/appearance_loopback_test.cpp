// The Appearance pane against a real local HTTPS service whose replies come late: the pane
// is closed while its saves are out, then the service answers.
#include "design/appearance_pane.h"
#include "design/theme.h"
#include "settings_fakes.h"
#include "support/test_api.h"

#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The appearance saves over the transport (POST /api/appearance).
PlazaAppearanceSaver transportSaver(PlazaAPI& api) {
    PlazaAppearanceSaver s;
    s.saveBackground = [&api](PlazaBackground b) -> QCoro::Task<PlazaBackground> {
        QJsonObject body;
        body.insert(QLatin1String("background"), plaza::appearance::rawValue(b));
        const QString path = QLatin1String("/api/appearance");
        const QByteArray post("POST");
        const auto saved = co_await api.request<PlazaAppearanceSaved>(path, post, body);
        co_return plaza::appearance::background(saved.background).value_or(PlazaBackground::automatic);
    };
    s.saveAccent = [&api](PlazaAccentColor a) -> QCoro::Task<std::optional<PlazaAccentColor>> {
        QJsonObject body;
        body.insert(QLatin1String("accent"), plaza::appearance::rawValue(a));
        const QString path = QLatin1String("/api/appearance");
        const QByteArray post("POST");
        const auto saved = co_await api.request<PlazaAppearanceSaved>(path, post, body);
        co_return plaza::appearance::accent(saved.accent.value_or(QString()));
    };
    s.saveTextSize = [&api](PlazaTextSize t) -> QCoro::Task<PlazaTextSize> {
        QJsonObject body;
        body.insert(QLatin1String("text_size"), plaza::appearance::rawValue(t));
        const QString path = QLatin1String("/api/appearance");
        const QByteArray post("POST");
        const auto saved = co_await api.request<PlazaAppearanceSaved>(path, post, body);
        co_return plaza::appearance::textSizeOrStandard(saved.text_size.value_or(plaza::appearance::rawValue(t)));
    };
    return s;
}

TEST(AppearanceLoopback, ClosedPaneWhileTheServiceIsSlow) {
    QSettings().clear();
    PlazaAppearance::useAccent(PlazaAccentColor::blue);
    PlazaTestClient client;
    client.signIn();
    QList<std::pair<QJsonObject, PlazaHttpServer::Reply>> held;
    client.server.routeAsync("POST", QStringLiteral("/api/appearance"),
                             [&held](const PlazaHttpRequest& req, PlazaHttpServer::Reply reply) { held.append({req.json(), reply}); });

    FakeSettingsNavigation navigation;
    FakeSessionSource sessions;
    int signedOut = 0;
    auto* pane = new PlazaAppearancePane(navigation, sessions, transportSaver(client.api), [&] { ++signedOut; });
    pane->modeCard(PlazaAppearanceMode::dark)->click();
    pane->swatch(PlazaAccentColor::green)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.size() == 2; }, 10000));
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::green);
    delete pane;  // the user closes Settings while both saves are out

    for (auto& [body, reply] : held) {
        if (body.contains("background"))
            reply(PlazaHttpResponse::json(QJsonObject{{"background", "night"}}));
        else
            reply(PlazaHttpResponse::error(500, QStringLiteral("Accent could not be saved.")));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation.background() == PlazaBackground::night; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlazaAppearance::storedAccent() == PlazaAccentColor::blue; }, 10000));
    EXPECT_EQ(PlazaTheme::instance().accentChoice(), PlazaAccentColor::blue);
    EXPECT_EQ(signedOut, 0);
    const auto requests = client.server.requests();
    ASSERT_EQ(requests.size(), 2);
    QList<QByteArray> bodies{requests[0].body, requests[1].body};
    std::sort(bodies.begin(), bodies.end());  // two connections: arrival order varies
    EXPECT_EQ(bodies, (QList<QByteArray>{R"({"accent":"green"})", R"({"background":"night"})"}));
    for (const auto& r : requests) EXPECT_EQ(r.method, QByteArray("POST"));
    QSettings().clear();
}

}  // namespace
