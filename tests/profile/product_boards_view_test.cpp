// The All clients grid over the sandbox: as many columns of at least 280 points as the width
// holds, flowing again when the window is resized.
#include "profile/product_boards_view.h"

#include "design/cards.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QElapsedTimer>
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
