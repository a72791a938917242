// The support board as a screen reader outside the process reads it.
#include "reader_fixture.h"

#include "app/workspace.h"
#include "design/theme.h"
#include "design/tokens.h"
#include "support_board/support_board_view.h"
#include "support_board/support_board_view_parts.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cstdlib>

namespace {

class SupportBoardRead : public ScreenReaderTest {
protected:
    void TearDown() override { PlazaTheme::instance().setAppearanceOverride(std::nullopt); }

    // The Work tab with the task t8 chosen; its detail's Status picker.
    PlazaSupportPicker* openTaskStatus() {
        if (!client.openPlaceFromPalette(QStringLiteral("Websites"))) return nullptr;
        if (!PlazaShippedClient::waitFor([&] {
                board = client.shown<NativeSupportView>();
                return board && board->model().board() && !board->model().loading();
            }))
            return nullptr;
        for (auto* t : board->findChildren<PlazaIconTab*>())
            if (t->text() == QLatin1String("Work")) t->click();
        QListView* list = board->taskList();
        if (!PlazaShippedClient::waitFor([&] { return list->isVisible() && list->model()->rowCount() > 0; })) return nullptr;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data(Qt::UserRole + 2).toString() == QLatin1String("t8")) {
                list->scrollTo(list->model()->index(r, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(r, 0)).center());
            }
        return taskStatus();
    }
    // The detail's Status picker (a change of appearance builds the detail again).
    PlazaSupportPicker* taskStatus() {
        PlazaSupportPicker* status = nullptr;
        PlazaShippedClient::waitFor([&] {
            if (!board->model().selectedDetail()) return false;
            for (auto* b : board->detailPane()->findChildren<PlazaSupportPicker*>())
                if (b->isVisible() && b->accessibleName() == QLatin1String("Status") && b->isEnabled()) status = b;
            return status != nullptr;
        });
        return status;
    }

    NativeSupportView* board = nullptr;
};

// A colour as far from another as its farthest channel.
int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The task's Status menu, open: a screen reader finds it in the tree with the board's statuses,
// the current one checked; in light and in dark it is drawn in the popover colours of the
// design (whatever palette the desktop's theme gives menus: a light desktop theme gives Qt's
// menus a light one), and a status not chosen has no empty check box beside it.
TEST_F(SupportBoardRead, TheTaskStatusMenuIsInTheTreeAndDrawnFromTheTokens) {
    ASSERT_TRUE(openTaskStatus());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        PlazaTheme::instance().setAppearanceOverride(dark);
        if (dark) QApplication::setPalette(PlazaTheme::paletteFor(PlazaResolution{}), "QMenu");
        PlazaSupportPicker* status = taskStatus();
        ASSERT_TRUE(status);
        const QString current = status->current();
        QMenu* menu = status->optionsMenu();
        QTest::mouseClick(status, Qt::LeftButton);
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return menu->isVisible() && !menu->actions().isEmpty(); }));

        EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
            const PlazaReadElement* popup = t.named(QStringLiteral("Status"), QStringLiteral("popup menu"));
            return popup && popup->named(current);
        })) << lastTree();
        if (const PlazaReadElement* popup = tree.named(QStringLiteral("Status"), QStringLiteral("popup menu"))) {
            QStringList items;
            for (const PlazaReadElement& item : popup->children) items << item.name;
            EXPECT_EQ(items.size(), menu->actions().size()) << items.join(" | ").toStdString();
            EXPECT_TRUE(popup->named(current) && popup->named(current)->has("checked")) << lastTree();
        }

        const QImage picture = menu->grab().toImage();
        const QColor surface = PlazaTheme::instance().color(PlazaToken::popover);
        const QColor ink = PlazaTheme::instance().color(PlazaToken::foreground);
        for (QAction* a : menu->actions()) {
            const QRect r = menu->actionGeometry(a);
            SCOPED_TRACE(a->text().toStdString());
            if (a->text() == current) {
                // The highlighted row: the chosen status's mark, in the ink.
                int inked = 0;
                for (int x = r.left() + 2; x < r.left() + 26; ++x)
                    for (int y = r.top() + 2; y < r.bottom() - 1; ++y) inked += distance(picture.pixelColor(x, y), ink) <= 60;
                EXPECT_GT(inked, 0) << "no mark beside the chosen status";
                continue;
            }
            // The row's background, beside its text, and the room where a check box would be.
            EXPECT_LE(distance(picture.pixelColor(r.right() - 6, r.center().y()), surface), 6)
                << picture.pixelColor(r.right() - 6, r.center().y()).name().toStdString() << " on "
                << surface.name().toStdString();
            int marked = 0;
            for (int x = r.left() + 2; x < r.left() + 26; ++x)
                for (int y = r.top() + 2; y < r.bottom() - 1; ++y) marked += distance(picture.pixelColor(x, y), surface) > 6;
            EXPECT_EQ(marked, 0) << "pixels of a mark before the text";
            // Its text in the ink colour.
            bool inked = false;
            for (int x = r.left(); x < r.right() && !inked; ++x) inked = distance(picture.pixelColor(x, r.center().y()), ink) <= 40;
            EXPECT_TRUE(inked);
        }
        menu->close();
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !menu->isVisible(); }));
    }
}

}  // namespace
