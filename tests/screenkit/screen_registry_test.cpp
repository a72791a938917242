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

// Registrations left for later run on the registry's first use, in their order among the
// registry's other changes, once per copy that is used, and never for a registry nobody reads.
TEST(ScreenRegistry, ALaterRegistrationRunsOnFirstUseInItsOrder) {
    int runs = 0;
    PlazaScreenRegistry registry = PlazaScreenRegistry::standard();
    registry.addLater([&runs](PlazaScreenRegistry& r) {
        ++runs;
        PlazaScreenDescriptor row = *r.find(PlazaScreenView::calls);
        row.title = QStringLiteral("From the registration");
        r.add(row);
    });
    EXPECT_EQ(runs, 0);
    {
        const PlazaScreenRegistry unread = registry;  // a copy nobody reads
    }
    EXPECT_EQ(runs, 0);

    // A change made after the registration wins over it.
    PlazaScreenRegistry changed = registry;
    PlazaScreenDescriptor row = *PlazaScreenRegistry::standard().find(PlazaScreenView::calls);
    row.title = QStringLiteral("Changed afterwards");
    changed.add(row);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(changed.find(PlazaScreenView::calls)->title, QStringLiteral("Changed afterwards"));

    // Read through a const reference, the registry still fills itself, once.
    const PlazaScreenRegistry& readOnly = registry;
    EXPECT_EQ(readOnly.find(QStringLiteral("calls"))->title, QStringLiteral("From the registration"));
    EXPECT_EQ(readOnly.rows().size(), changed.rows().size());
    EXPECT_EQ(runs, 2);
    registry.settle();
    EXPECT_EQ(runs, 2);
}
