/*
 * Drives the Appearance pane and its model with saves that the test answers by hand, so the order
 * of answers is exact. A choice goes through the model to the gated saver, which records it as
 * text such as "accent:green" until the test calls succeed or fail on it. Accent and text size are
 * stored at once and rolled back on refusal, while the mode changes the navigation's background
 * only after its save succeeds. Stored choices and the theme are shared by the process, so every
 * test starts from cleared settings and a blue accent.
 */
#include "design/appearance_pane.h"
#include "design/banners.h"
#include "design/headers.h"
#include "design/theme.h"
#include "settings_fakes.h"

#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests use the model directly or build panes of their own on the same navigation and gate. The
// gate answers nothing by itself: a save stays out until the test finds it by its text.
class AppearancePaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().clear();
        PlazaAppearance::useAccent(PlazaAccentColor::blue);
        // Built after the reset, so the model starts from blue and no stored text size.
        model = std::make_unique<PlazaAppearancePaneModel>(navigation, gate.saver(), [this] { ++signedOutCalls; });
    }
    void TearDown() override {
        // The model goes first, so none is alive while accent and settings are put back.
        model.reset();
        PlazaAppearance::useAccent(PlazaAccentColor::blue);
        QSettings().clear();
    }
    // Passing nullopt gives a signed-in session that carries no accent, which is different from
    // having no session at all.
    static PlazaSession sessionWithAccent(const std::optional<QString>& accent) {
        PlazaSession s;
        s.id = QStringLiteral("u1");
        s.name = QStringLiteral("Ada Lovelace");
        s.accent = accent;
        return s;
    }

    // Declared before the model, and so destroyed after it; the model works with both the
    // navigation and the gate's saver.
    FakeSettingsNavigation navigation;
    GatedSaver gate;
    int signedOutCalls = 0;
    std::unique_ptr<PlazaAppearancePaneModel> model;
};

TEST_F(AppearancePaneTest, AccentIsLocalFirstAndOnlyTheLatestPickRollsBack) {
    model->pick(PlazaAccentColor::green);
    EXPECT_EQ(model->accent(), PlazaAccentColor::green);
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::green);
    EXPECT_EQ(PlazaTheme::instance().accentChoice(), PlazaAccentColor::green);
    model->pick(PlazaAccentColor::red);
    // Both saves are out together: a second pick neither waits for the first nor cancels it.
    EXPECT_EQ(model->pending(), 2);
    EXPECT_EQ(gate.sent(), (QStringList{"accent:green", "accent:red"}));

    // Green's failure comes first: Red stands, no message.
    gate.find("accent:green")->fail(serverError("Green refused"));
    EXPECT_EQ(model->accent(), PlazaAccentColor::red);
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::red);
    EXPECT_TRUE(model->error().isEmpty());
    // A failure that shows nothing still counts as answered: pending goes from 2 to 1 here and to
    // 0 after Red's.
    EXPECT_EQ(model->pending(), 1);

    // Red's failure rolls back to Green, the colour shown before Red.
    gate.find("accent:red")->fail(serverError("Red refused"));
    EXPECT_EQ(model->accent(), PlazaAccentColor::green);
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::green);
    EXPECT_EQ(PlazaTheme::instance().accentChoice(), PlazaAccentColor::green);
    EXPECT_EQ(model->error(), QStringLiteral("Red refused"));
    EXPECT_EQ(model->pending(), 0);
}

TEST_F(AppearancePaneTest, LatestPickFailingFirstRollsBackAndAnOlderSuccessKeepsTheMessage) {
    model->pick(PlazaAccentColor::green);
    model->pick(PlazaAccentColor::red);
    gate.find("accent:red")->fail(serverError("Red is not offered."));
    // Red is the latest pick, so its failure acts at once, although Green's save is still out.
    EXPECT_EQ(model->accent(), PlazaAccentColor::green);
    EXPECT_EQ(model->error(), QStringLiteral("Red is not offered."));
    // Green's late success is not the latest choice: the message stays.
    gate.find("accent:green")->succeed();
    EXPECT_EQ(model->accent(), PlazaAccentColor::green);
    EXPECT_EQ(model->error(), QStringLiteral("Red is not offered."));
    // A later successful pick clears it.
    model->pick(PlazaAccentColor::orange);
    gate.find("accent:orange")->succeed();
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::orange);
}

TEST_F(AppearancePaneTest, PickingTheShownAccentSendsNothingAndSignedOutKeepsTheNewAccent) {
    // Blue is already shown after SetUp, so the pick ends before anything is sent.
    model->pick(PlazaAccentColor::blue);
    EXPECT_TRUE(gate.sent().isEmpty());
    model->pick(PlazaAccentColor::pink);
    // A signed-out failure is not a refusal: it calls the callback once, keeps pink and shows no
    // message.
    gate.find("accent:pink")->fail(signedOutError());
    EXPECT_EQ(signedOutCalls, 1);
    EXPECT_EQ(model->accent(), PlazaAccentColor::pink);
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::pink);
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_EQ(model->pending(), 0);
}

TEST_F(AppearancePaneTest, SessionAccentOnlyWhileNoAccentSaveIsOut) {
    model->sessionPublished(sessionWithAccent(QStringLiteral("purple")));
    EXPECT_EQ(model->accent(), PlazaAccentColor::purple);
    model->sessionPublished(sessionWithAccent(QStringLiteral("Teal")));  // unknown: unchanged
    // Neither a session without an accent nor a missing session resets the colour; purple stays.
    model->sessionPublished(sessionWithAccent(std::nullopt));
    model->sessionPublished(std::nullopt);
    EXPECT_EQ(model->accent(), PlazaAccentColor::purple);

    model->pick(PlazaAccentColor::green);
    // With green's save out, a published session may still hold the older accent, so red is
    // ignored. The same session is taken once the save has been answered.
    model->sessionPublished(sessionWithAccent(QStringLiteral("red")));
    EXPECT_EQ(model->accent(), PlazaAccentColor::green);
    gate.find("accent:green")->succeed();
    model->sessionPublished(sessionWithAccent(QStringLiteral("red")));
    EXPECT_EQ(model->accent(), PlazaAccentColor::red);
}

TEST_F(AppearancePaneTest, ModeIsRemoteFirst) {
    // Already shown: nothing sent. Slate shows Dark, so Dark keeps slate.
    model->choose(PlazaAppearanceMode::automatic);
    navigation.setBackground(PlazaBackground::slate);
    navigation.backgroundSets = 0;
    // The comparison is by mode, not by background: slate and night both show Dark, and choosing
    // Dark on slate must not replace it with night.
    model->choose(PlazaAppearanceMode::dark);
    EXPECT_TRUE(gate.sent().isEmpty());
    EXPECT_EQ(navigation.background(), PlazaBackground::slate);

    model->choose(PlazaAppearanceMode::light);
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(navigation.background(), PlazaBackground::slate);  // nothing changes before the save
    model->choose(PlazaAppearanceMode::automatic);               // ignored while busy
    // Light is sent as sky. The list has one entry, which proves the choice made while busy was
    // dropped, not queued.
    EXPECT_EQ(gate.sent(), QStringList{"background:sky"});
    gate.find("background:sky")->succeed();
    EXPECT_EQ(navigation.background(), PlazaBackground::sky);
    EXPECT_FALSE(model->busy());

    model->choose(PlazaAppearanceMode::dark);
    gate.find("background:night")->fail(serverError("Appearance is locked."));
    // Nothing needs rolling back, as the background was never changed before the answer.
    EXPECT_EQ(navigation.background(), PlazaBackground::sky);
    EXPECT_EQ(model->error(), QStringLiteral("Appearance is locked."));
    EXPECT_FALSE(model->busy());

    // The refusal left sky showing, so Dark is still a change and is sent again.
    model->choose(PlazaAppearanceMode::dark);
    gate.find("background:night")->fail(signedOutError());
    EXPECT_EQ(signedOutCalls, 1);
    // Signing out adds no message of its own, and the earlier one outlives the new attempt.
    EXPECT_EQ(model->error(), QStringLiteral("Appearance is locked."));  // unchanged
    EXPECT_EQ(navigation.background(), PlazaBackground::sky);
}

TEST_F(AppearancePaneTest, TextSizeStoresAtOnceAndRollsBack) {
    // Written behind the model's back, after it was built. The choice below still sends nothing,
    // so the model compares with the size stored now, not with one remembered from its start.
    QSettings().setValue("plaza.textSize", "larger");
    model->chooseTextSize(PlazaTextSize::larger);
    EXPECT_TRUE(gate.sent().isEmpty());

    model->chooseTextSize(PlazaTextSize::large);
    EXPECT_EQ(PlazaAppearance::storedTextSizeText(), QStringLiteral("large"));
    // Stored at once like an accent, yet it makes the model busy like a mode save, so a second
    // size cannot overlap it.
    EXPECT_TRUE(model->busy());
    model->chooseTextSize(PlazaTextSize::standard);  // ignored while busy
    gate.find("textSize:large")->fail(serverError("Text sizes are locked."));
    // Goes back to the size stored before the choice, which is larger here, not to the standard
    // one.
    EXPECT_EQ(PlazaAppearance::storedTextSizeText(), QStringLiteral("larger"));
    EXPECT_EQ(model->error(), QStringLiteral("Text sizes are locked."));
    EXPECT_FALSE(model->busy());

    model->chooseTextSize(PlazaTextSize::standard);
    gate.find("textSize:standard")->fail(signedOutError());
    // As with the accent, a lost session keeps the new choice and only reports the sign-out.
    EXPECT_EQ(PlazaAppearance::storedTextSizeText(), QStringLiteral("standard"));
    EXPECT_EQ(signedOutCalls, 1);

    model->chooseTextSize(PlazaTextSize::large);
    gate.find("textSize:large")->succeed();
    EXPECT_TRUE(model->error().isEmpty());
    // Three sends: large, standard, large. Choosing the size already stored and choosing while
    // busy added none.
    EXPECT_EQ(gate.sent().size(), 3);
}

// The pane is closed while its saves are still out; they answer afterwards. Nothing of the
// closed pane is touched, and the lasting effects still happen.
TEST_F(AppearancePaneTest, SavesThatAnswerAfterThePaneClosedTouchNothingOfIt) {
    FakeSessionSource sessions;
    // Created with new so that it can be deleted while its saves are out; the gate and the
    // navigation belong to the fixture and live on.
    auto* pane = new PlazaAppearancePane(navigation, sessions, gate.saver(), [this] { ++signedOutCalls; });
    pane->show();
    pane->modeCard(PlazaAppearanceMode::dark)->click();
    pane->swatch(PlazaAccentColor::green)->click();
    pane->textSizeSegment(PlazaTextSize::larger)->click();  // waits: a mode save is running
    // The click on larger is missing from the list: text size shares the busy state with the mode,
    // while the accent does not.
    EXPECT_EQ(gate.sent(), (QStringList{"background:night", "accent:green"}));
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::green);
    EXPECT_FALSE(pane->modeCard(PlazaAppearanceMode::light)->isEnabled());
    EXPECT_TRUE(pane->swatch(PlazaAccentColor::red)->isEnabled());  // swatches never wait
    delete pane;

    // The save goes on with no pane left, and it can still reach the navigation.
    gate.find("background:night")->succeed();
    EXPECT_EQ(navigation.background(), PlazaBackground::night);  // the account changed: applied
    gate.find("accent:green")->fail(serverError("refused"));
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::blue);  // rolled back
    EXPECT_EQ(PlazaTheme::instance().accentChoice(), PlazaAccentColor::blue);

    auto* sizes = new PlazaAppearancePane(navigation, sessions, gate.saver(), [this] { ++signedOutCalls; });
    // The earlier click on larger was dropped, so this is the first such save and the text finds
    // it without doubt.
    sizes->textSizeSegment(PlazaTextSize::larger)->click();
    EXPECT_EQ(PlazaAppearance::storedTextSizeText(), QStringLiteral("larger"));
    delete sizes;
    gate.find("textSize:larger")->fail(serverError("refused"));
    // No size was stored before this choice, so the rollback reads as standard.
    EXPECT_EQ(PlazaAppearance::storedTextSizeText(), QStringLiteral("standard"));

    // A lost session found after the pane closed still reaches the root view.
    auto* lost = new PlazaAppearancePane(navigation, sessions, gate.saver(), [this] { ++signedOutCalls; });
    lost->modeCard(PlazaAppearanceMode::light)->click();
    delete lost;
    gate.find("background:sky")->fail(signedOutError());
    // Still one call: the refusals above did not count as signing out.
    EXPECT_EQ(signedOutCalls, 1);
    EXPECT_EQ(navigation.background(), PlazaBackground::night);

    // A newer choice made elsewhere after the pane closed is never undone by an old failure.
    auto* second = new PlazaAppearancePane(navigation, sessions, gate.saver(), [] {});
    second->swatch(PlazaAccentColor::pink)->click();
    delete second;
    // Changes the accent without the model. A rollback to blue is due only while pink is still the
    // stored accent; orange is there now, so the late failure leaves it alone.
    PlazaAppearance::useAccent(PlazaAccentColor::orange);
    gate.find("accent:pink")->fail(serverError("refused"));
    EXPECT_EQ(PlazaAppearance::storedAccent(), PlazaAccentColor::orange);
    // Runs what is still queued, so anything a deleted pane left behind would run inside this
    // test.
    QCoreApplication::processEvents();
}

TEST_F(AppearancePaneTest, PaneShowsModelState) {
    FakeSessionSource sessions;
    // Set before the pane is built, so graphite must come from the session the pane finds at its
    // start, not from a publish.
    sessions.current = sessionWithAccent(QStringLiteral("graphite"));
    navigation.setBackground(PlazaBackground::slate);
    PlazaAppearancePane pane(navigation, sessions, gate.saver(), [] {});
    // Slate has no card of its own; the Dark card stands for it.
    EXPECT_TRUE(pane.modeCard(PlazaAppearanceMode::dark)->isSelected());
    EXPECT_TRUE(pane.swatch(PlazaAccentColor::graphite)->isSelected());
    EXPECT_TRUE(pane.textSizeSegment(PlazaTextSize::standard)->isSelected());
    EXPECT_TRUE(pane.errorBanner()->isHidden());
    EXPECT_EQ(pane.swatch(PlazaAccentColor::graphite)->accessibleName(), QStringLiteral("Graphite"));
    EXPECT_EQ(pane.modeCard(PlazaAppearanceMode::automatic)->accessibleName(), QStringLiteral("Auto"));

    pane.textSizeSegment(PlazaTextSize::large)->click();
    // While one size is being saved, the other segments are disabled too.
    EXPECT_FALSE(pane.textSizeSegment(PlazaTextSize::larger)->isEnabled());
    gate.find("textSize:large")->fail(serverError("No."));
    EXPECT_FALSE(pane.errorBanner()->isHidden());
    EXPECT_EQ(pane.errorBanner()->message(), QStringLiteral("No."));
    // The rollback must reach the widgets as well: the selection returns to standard, not just the
    // stored value.
    EXPECT_TRUE(pane.textSizeSegment(PlazaTextSize::standard)->isSelected());
    // Published after the pane was built: it follows later sessions too, and no accent save is out
    // to hold this one back.
    sessions.publish(sessionWithAccent(QStringLiteral("red")));
    EXPECT_TRUE(pane.swatch(PlazaAccentColor::red)->isSelected());
}

}  // namespace
