// The signed-in window as a screen reader outside the process reads it, and a press made
// through the reader lands.
#include "reader_fixture.h"

#include "app/section_column.h"

#include <QApplication>
#include <QTest>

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

namespace {

// The Plaza menu as a screen reader reads it once opened: the company item is followed by its
// conversations only (Calendar comes right before CRM), as in the sidebar.
TEST_F(ScreenReaderTest, ThePlazaMenuListsTheCompanysConversationsOnly) {
    ASSERT_TRUE(reader.act(QStringLiteral("Plaza"), QStringLiteral("menu item"))) << reader.error().toStdString();
    const auto popup = [](const PlazaReadElement& t) {
        return t.find([](const PlazaReadElement& e) {
            return e.role != QLatin1String("menu bar") && e.named(QStringLiteral("Bookkeeping"), QStringLiteral("menu item"));
        });
    };
    ASSERT_TRUE(readUntil([&](const PlazaReadElement& t) { return popup(t) != nullptr; })) << lastTree();
    const PlazaReadElement* menu = popup(tree);
    ASSERT_TRUE(menu);
    QStringList items;
    for (const PlazaReadElement* e : menu->all())
        if (e->role == QLatin1String("menu item") && !e->name.isEmpty()) items << e->name.trimmed();
    const qsizetype company = items.indexOf(QStringLiteral("Company"));
    const qsizetype crm = items.indexOf(QStringLiteral("CRM"));
    ASSERT_GE(company, 0) << items.join(" | ").toStdString();
    ASSERT_GT(crm, company) << items.join(" | ").toStdString();
    EXPECT_EQ(items.mid(company, crm - company + 1),
              (QStringList{"Company", "Messages", "Calls", "Email", "Calendar", "CRM"}))
        << items.join(" | ").toStdString();
    if (QWidget* open = QApplication::activePopupWidget()) QTest::keyClick(open, Qt::Key_Escape);
}

}  // namespace
