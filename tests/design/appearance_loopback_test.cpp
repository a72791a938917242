// The Appearance pane against a real local HTTPS service whose replies come late: the pane
// is closed while its saves are out, then the service answers.
#include "design/appearance_pane.h"
#include "design/appearance_saver.h"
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
    // A lambda coroutine reads its captures through the closure, and api is used only before the
    // wait ends; after it the body needs just its own locals. The PlazaAPI must still outlive
    // every save started here.
    s.saveBackground = [&api](PlazaBackground b) -> QCoro::Task<PlazaBackground> {
        QJsonObject body;
        // Only the changed field is sent, so choosing night posts {"background":"night"} and
        // leaves accent and text size out of the request.
        body.insert(QLatin1String("background"), plaza::appearance::rawValue(b));
        const QString path = QLatin1String("/api/appearance");
        const QByteArray post("POST");
        const auto saved = co_await api.request<PlazaAppearanceSaved>(path, post, body);
        // The service's answer decides the result, not the value asked for: a background name that
        // is not recognised comes back as automatic, even when b was night.
        co_return plaza::appearance::background(saved.background).value_or(PlazaBackground::automatic);
    };
    s.saveAccent = [&api](PlazaAccentColor a) -> QCoro::Task<std::optional<PlazaAccentColor>> {
        QJsonObject body;
        body.insert(QLatin1String("accent"), plaza::appearance::rawValue(a));
        const QString path = QLatin1String("/api/appearance");
        const QByteArray post("POST");
        const auto saved = co_await api.request<PlazaAppearanceSaved>(path, post, body);
        // The result stays optional, so the caller can tell an accent the service confirmed from
        // an answer without a usable one.
        co_return plaza::appearance::accent(saved.accent.value_or(QString()));
    };
    s.saveTextSize = [&api](PlazaTextSize t) -> QCoro::Task<PlazaTextSize> {
        QJsonObject body;
        body.insert(QLatin1String("text_size"), plaza::appearance::rawValue(t));
        const QString path = QLatin1String("/api/appearance");
        const QByteArray post("POST");
        const auto saved = co_await api.request<PlazaAppearanceSaved>(path, post, body);
        // An answer without text_size counts as confirming t. The parameter lives in the coroutine
        // frame, so it can still be read after the wait.
        co_return plaza::appearance::textSizeOrStandard(saved.text_size.value_or(plaza::appearance::rawValue(t)));
    };
    return s;
}

// The route keeps each reply callback instead of calling it, which lets the test delete the pane
// at a known point between request and answer. What is checked afterwards lives outside the pane:
// the navigation, the stored accent and the theme.
TEST(AppearanceLoopback, ClosedPaneWhileTheServiceIsSlow) {
    QSettings().clear();
    // Blue is the colour the refused green must return to, so it is set before the pane is built.
    PlazaAppearance::useAccent(PlazaAccentColor::blue);
    PlazaTestClient client;
    client.signIn();
    // Each entry pairs the request body with the callback that answers it; the service stays
    // silent until the test calls that callback.
    QList<std::pair<QJsonObject, PlazaHttpServer::Reply>> held;
    client.server.routeAsync("POST", QStringLiteral("/api/appearance"),
                             [&held](const PlazaHttpRequest& req, PlazaHttpServer::Reply reply) { held.append({req.json(), reply}); });

    FakeSettingsNavigation navigation;
    FakeSessionSource sessions;
    int signedOut = 0;
    // Created with new so that the test chooses when it dies. The navigation, the sessions and the
    // client stay alive after it, since the late answers still need them.
    auto* pane = new PlazaAppearancePane(navigation, sessions, transportSaver(client.api), [&] { ++signedOut; });
    pane->modeCard(PlazaAppearanceMode::dark)->click();
    // An accent save does not wait for the mode save, so two requests are out at once.
    pane->swatch(PlazaAccentColor::green)->click();
    // Both requests must have reached the service before the pane goes; otherwise the loop below
    // would have fewer than two replies to give.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.size() == 2; }, 10000));
    // The accent is stored at the click, before any answer, which is why a refusal has something
    // to undo.
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::green);
    delete pane;  // the user closes Settings while both saves are out

    // The body tells which save is being answered, as either may arrive first. The background is
    // accepted and the accent refused with 409.
    for (auto& [body, reply] : held) {
        if (body.contains("background"))
            reply(PlazaHttpResponse::json(QJsonObject{{"background", "night"}}));
        else
            reply(PlazaHttpResponse::error(409, QStringLiteral("Accent could not be saved.")));
    }
    // The answers travel over a real connection, so their effects show only once the event loop
    // has run; hence the waits rather than plain checks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigation.background() == PlazaBackground::night; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlazaAppearance::storedAccent() == PlazaAccentColor::blue; }, 10000));
    EXPECT_EQ(PlazaTheme::instance().accentChoice(), PlazaAccentColor::blue);
    EXPECT_EQ(signedOut, 0);
    // Two clicks make two requests: closing the pane sent nothing more.
    const auto requests = client.server.requests();
    ASSERT_EQ(requests.size(), 2);
    QList<QByteArray> bodies{requests[0].body, requests[1].body};
    std::sort(bodies.begin(), bodies.end());  // two connections: arrival order varies
    // The comparison is byte for byte, so each body must be compact JSON with a single key.
    // Sorted, "accent" comes before "background".
    EXPECT_EQ(bodies, (QList<QByteArray>{R"({"accent":"green"})", R"({"background":"night"})"}));
    for (const auto& r : requests) EXPECT_EQ(r.method, QByteArray("POST"));
    QSettings().clear();
}

// A save whose answer was lost may have been made: the pane does not say it failed and keeps
// the choice; the account read after it tells. Saved (the answer lost after the service took
// it), the choice stands; not saved (a 502 before the service ran), it goes back as after a
// refusal and the pane says so. Once settled, the same choice can be saved again.
TEST(AppearanceLoopback, AnUnclearSaveIsNotCalledAFailureAndTheAccountReadTellsWhetherItWasMade) {
    // The field lost both picks the fault and gives the expected result: with a value the service
    // took the save, without one it never did. Five cases times three choices make fifteen rounds.
    struct Case {
        const char* name;
        std::optional<PlazaLostReply> lost;  // none: a 502 before the service ran
    } cases[] = {{"dropped", PlazaLostReply::drop},
                 {"502 after", PlazaLostReply::badGateway},
                 {"unreadable", PlazaLostReply::unreadable},
                 {"503 with a message", PlazaLostReply::failedWithMessage},
                 {"502 before", std::nullopt}};
    enum class Choice { accent, mode, textSize };
    for (const Case& c : cases) {
        for (const Choice choice : {Choice::accent, Choice::mode, Choice::textSize}) {
            SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(int(choice)));
            // Settings and theme are shared by the whole process, so each round resets them;
            // client, navigation and model are built anew.
            QSettings().clear();
            PlazaAppearance::useAccent(PlazaAccentColor::blue);
            PlazaTestClient client;
            client.signInSandbox(QStringLiteral("u-1"));
            FakeSettingsNavigation navigation;
            // Here the saver comes from plazaAppearanceSaver, not from the transportSaver above.
            PlazaAppearancePaneModel model(navigation, plazaAppearanceSaver(client.api), [] {});
            model.sessionPublished(client.api.session());
            // The uncertain message is gone once the account has been read, so looking at error()
            // at the end would miss it. Each change of text is kept instead.
            QStringList said;
            QObject::connect(&model, &PlazaAppearancePaneModel::changed, [&] {
                if (said.isEmpty() || said.last() != model.error()) said << model.error();
            });
            const QByteArray post("POST");
            if (c.lost) client.server.loseReplies(post, "/api/appearance", *c.lost);
            else client.server.pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), post, "/api/appearance");
            // Drops requests made before the choice, so a GET counted below must have come after
            // it.
            client.server.clearRequests();
            switch (choice) {
            case Choice::accent: model.pick(PlazaAccentColor::green); break;
            case Choice::mode: model.choose(PlazaAppearanceMode::dark); break;
            case Choice::textSize: model.chooseTextSize(PlazaTextSize::large); break;
            }
            // The account is read after the failure, and that read settles it.
            const auto settled = [&] {
                // Being idle is not enough: the account must have been read at least once and the
                // uncertain message must be gone.
                int reads = 0;
                for (const auto& r : client.server.requests()) reads += r.method == "GET" && r.path == "/api/session";
                return reads > 0 && !model.busy() && model.pending() == 0 && !model.error().contains(QLatin1String("may have been"));
            };
            ASSERT_TRUE(QTest::qWaitFor(settled, 10000));
            EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const QString& t) { return t.contains(QLatin1String("may have been saved")); }))
                << "the pane says the save may have been made";
            // Checks every text shown on the way, not just the last one.
            for (const QString& text : said)
                EXPECT_FALSE(text.contains(QLatin1String("502")) || text.contains(QLatin1String("Bad gateway")) ||
                             text.contains(QLatin1String("unreadable")) || text.contains(QLatin1String("HTTP")))
                    << "a lost answer is not shown as a failure: " << text.toStdString();
            const bool saved = bool(c.lost);
            switch (choice) {
            case Choice::accent:
                // For example, "dropped" ends on green, while "502 before" goes back to blue. The
                // model and the stored value must agree.
                EXPECT_EQ(model.accent(), saved ? PlazaAccentColor::green : PlazaAccentColor::blue);
                EXPECT_EQ(PlazaAppearance::storedAccent(), saved ? PlazaAccentColor::green : PlazaAccentColor::blue);
                break;
            // The mode is read from the navigation, which is where a saved background is applied.
            case Choice::mode: EXPECT_EQ(navigation.background(), saved ? PlazaBackground::night : PlazaBackground::automatic); break;
            case Choice::textSize:
                EXPECT_EQ(PlazaAppearance::storedTextSizeText(), saved ? QStringLiteral("large") : QStringLiteral("standard"));
                break;
            }
            if (saved) EXPECT_EQ(model.error(), QString());
            else EXPECT_TRUE(model.error().endsWith(QLatin1String(" was not saved. Choose it again."))) << model.error().toStdString();
            // Only one round of the fifteen goes on: accent with "502 before".
            if (saved || choice != Choice::accent) continue;
            // Read as not saved, the same choice goes out again.
            model.pick(PlazaAccentColor::green);
            // The injected 502 was spent on the first POST, so this one gets through and also
            // clears the message.
            ASSERT_TRUE(QTest::qWaitFor([&] { return model.pending() == 0; }, 10000));
            EXPECT_EQ(model.accent(), PlazaAccentColor::green);
            EXPECT_EQ(model.error(), QString());
        }
    }
    QSettings().clear();
    PlazaAppearance::useAccent(PlazaAccentColor::blue);
}

}  // namespace
