// The signed-in window as a screen reader outside the process reads it, and a press made
// through the reader lands.
#include "reader_fixture.h"

#include "app/section_column.h"

namespace {

TEST_F(ScreenReaderTest, TheSignedInWindowIsReadAndPressedFromOutside) {
    const QString window = client.window()->windowTitle();
    ASSERT_TRUE(readUntil([](const PlazaReadElement& t) {
        const PlazaReadElement* books = t.named(QStringLiteral("Bookkeeping"));
        return books && books->actions.contains(QStringLiteral("Press"));
    })) << lastTree();
    ASSERT_FALSE(tree.children.isEmpty());
    EXPECT_EQ(tree.children.first().role.toStdString(), "frame") << lastTree();
    EXPECT_EQ(tree.children.first().name.toStdString(), window.toStdString()) << lastTree();
    // Pressed as a screen reader's user presses it: Bookkeeping's pages come.
    ASSERT_TRUE(reader.act(QStringLiteral("Bookkeeping"))) << reader.error().toStdString();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* row : client.window()->findChildren<NativeSectionPageRow*>())
            if (row->isVisible() && row->accessibleName() == QLatin1String("All payments")) return true;
        return false;
    }));
    EXPECT_TRUE(readUntil([](const PlazaReadElement& t) { return t.named(QStringLiteral("All payments")) != nullptr; }))
        << lastTree();
}

}  // namespace
