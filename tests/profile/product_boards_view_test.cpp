// The All clients grid over the sandbox: as many columns of at least 280 points as the width
// holds, flowing again when the window is resized.
#include "profile/product_boards_view.h"

#include "design/avatars.h"
#include "design/badges.h"
#include "design/cards.h"
#include "design/widgets.h"
#include "support/layout_checks.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The distinct left edges of the client cards shown, and the narrowest card.
std::pair<int, int> columnsAndWidth(QWidget* view) {
    QSet<int> lefts;
    int narrowest = INT_MAX;
    for (auto* card : view->findChildren<PlazaCardChrome*>()) {
        if (!card->isVisible() || card->property("plazaStale").toBool()) continue;
        lefts.insert(card->mapTo(view, QPoint(0, 0)).x());
        narrowest = std::min(narrowest, card->width());
    }
    return {int(lefts.size()), narrowest};
}

TEST(ProductBoardsView, ClientsGridFitsItsWidth) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.model().setSection(QStringLiteral("All clients"));
    view.resize(700, 800);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    ASSERT_GE(view.model().shownClients().size(), 4);
    struct Case {
        int width;
        int columns;
    };
    // The list has 24 points of padding each side and a scroll bar.
    for (const Case c : {Case{700, 2}, Case{1300, 4}, Case{560, 1}, Case{1000, 3}}) {
        view.resize(c.width, 800);
        ASSERT_TRUE(waitUntil([&] { return columnsAndWidth(&view).first == c.columns; })) << c.width << " gave "
                                                                                           << columnsAndWidth(&view).first;
        EXPECT_GE(columnsAndWidth(&view).second, 280) << c.width;
    }
}

}  // namespace

// A task card: the client row (its avatar and name, "Internal" without a client), the title, the
// due day, and at most three assignees; no badge of its own for the priority.
TEST(ProductBoardsView, TaskCardsShowTheClientAndThreeAssigneesAtMost) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    QJsonObject support = client.sandbox->data.value("support").toObject();
    QJsonObject board = support.value("board").toObject();
    QJsonArray tasks = board.value("tasks").toArray();
    QJsonObject first = tasks.at(0).toObject();
    first.insert("assignees", QJsonArray{"u-1", "u-2", "u-3", "u-4", "u-404"});
    first.insert("priority", "Urgent");
    first.insert("client", "");
    tasks.replace(0, first);
    board.insert("tasks", tasks);
    support.insert("board", board);
    client.sandbox->data.insert("support", support);
    const QString title = first.value("title").toString();

    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.resize(1400, 900);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    QCoreApplication::processEvents();
    QWidget* card = nullptr;
    for (auto* c : view.findChildren<PlazaCardChrome*>())
        if (c->accessibleName().startsWith(title + QStringLiteral(", Internal"))) card = c;
    ASSERT_TRUE(card);
    auto* name = card->findChild<PlazaLabel*>("taskClient");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("Internal"));
    EXPECT_TRUE(card->findChild<NativeContactAvatar*>());
    auto* assignees = card->findChild<QWidget*>("assignees");
    ASSERT_TRUE(assignees);
    EXPECT_EQ(assignees->width(), 22 + 2 + 2 * 16);  // three, each overlapping the one before
    for (auto* badge : card->findChildren<PlazaStatusBadge*>()) EXPECT_NE(badge->text(), QStringLiteral("Urgent"));
    EXPECT_TRUE(card->findChildren<PlazaStatusBadge*>().isEmpty());
}

// The Maintenance board at the smallest window: nothing overlaps, and Tab walks named, shown
// controls (the refresh, then the cards) without stopping on the columns' scroll areas.
TEST(ProductBoardsView, MaintenanceBoardByKeyboardAtTheSmallestWindow) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.resize(1000, 600);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(plazaOverlappingChildren(&view).isEmpty()) << plazaOverlappingChildren(&view).join("\n").toStdString();
    EXPECT_TRUE(plazaClippedTexts(&view).isEmpty()) << plazaClippedTexts(&view).join("\n").toStdString();
    const auto stops = plazaFocusWalk(&view, 8);
    const QStringList names = plazaFocusNames(stops);
    ASSERT_GE(names.size(), 3);
    EXPECT_EQ(names.first(), QStringLiteral("Refresh"));
    EXPECT_TRUE(names.at(1).contains(QStringLiteral(", due "))) << names.join(" | ").toStdString();  // the first card
    for (const QString& n : names) EXPECT_FALSE(n.startsWith(QStringLiteral("QScrollArea"))) << names.join(" | ").toStdString();
    EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(", ").toStdString();
}
