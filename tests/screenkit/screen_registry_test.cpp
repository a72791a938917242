// The screen registry and the screen test bench: every view has a row, a registered builder
// replaces the placeholder, and a screen built through the bench gets the services it needs.
#include "screenkit/screen_registry.h"

#include "screenkit/placeholder_screen.h"
#include "support/screen_harness.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(ScreenRegistry, EveryViewHasOneRowWithAUniqueNameAndAPlaceholderUntilItsScreenLands) {
    const PlazaScreenRegistry registry = PlazaScreenRegistry::standard();
    QStringList names;
    for (int v = 0; v <= static_cast<int>(PlazaScreenView::schedule); ++v) {
        const auto* row = registry.find(static_cast<PlazaScreenView>(v));
        ASSERT_NE(row, nullptr) << v;
        EXPECT_FALSE(row->title.isEmpty());
        EXPECT_EQ(registry.find(row->name), row);
        names << row->name;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), static_cast<int>(PlazaScreenView::schedule) + 1);

    PlazaScreenHarness h;
    h.client.signIn();
    QWidget* page = h.build(PlazaScreenView::workPlan, PlazaDestination(PlazaScreen::workPlan));
    auto* placeholder = qobject_cast<PlazaPlaceholderScreen*>(page);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->title(), QStringLiteral("Work plan"));
}

TEST(ScreenRegistry, ARegisteredBuilderGetsTheRequestOfTheBench) {
    PlazaScreenHarness h;
    h.client.signIn();
    std::optional<QString> section;
    h.registry.setBuilder(PlazaScreenView::agent, [&](const PlazaScreenRequest& request) -> QWidget* {
        section = request.environment.section();
        request.signedOut();
        request.actions.openWorkPlan();
        return new QLabel(request.route.title);
    });
    auto* page = qobject_cast<QLabel*>(h.build(PlazaScreenView::agent, PlazaDestination(PlazaScreen::agent)));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(), QStringLiteral("Quill"));
    EXPECT_EQ(section, QStringLiteral("New chat"));
    EXPECT_EQ(h.signedOut, 1);
    EXPECT_EQ(h.navigation.destination(), PlazaDestination(PlazaScreen::workPlan));
}
