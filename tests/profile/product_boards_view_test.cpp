// The product boards over the sandbox: the All clients grid (as many columns of at least 280
// points as the width holds, flowing again when the window is resized), a card moved by its
// keyboard menu (it keeps the focus and is scrolled into view in its new column), and the
// Maintenance board at the launch and minimum window sizes (nothing overlaps, nothing is cut).
#include "profile/product_boards_view.h"

#include "design/avatars.h"
#include "design/badges.h"
#include "design/cards.h"
#include "design/widgets.h"
#include "support/layout_checks.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>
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

// The live card (not one of a board being replaced) of the task.
PlazaCardChrome* cardOf(QWidget* view, const PlazaSupportTask& task) {
    for (auto* card : view->findChildren<PlazaCardChrome*>())
        if (!card->property("plazaStale").toBool() && card->property("plazaTaskId").toString() == task.id)
            return card;
    return nullptr;
}

TEST(ProductBoardsView, ACardMovedByKeyboardIsFocusedInViewInItsNewColumn) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.resize(510, 529);  // the page in the 1000 × 600 window
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    // The "In progress" task that "To do" sorts last: it lands below the column's first screen.
    const auto tasks = view.model().boardTasks();
    std::optional<PlazaSupportTask> moving;
    for (const auto& t : tasks)
        if (t.status == QLatin1String("In progress") && (!moving || (t.due_date.isEmpty() ? QStringLiteral("9999") : t.due_date) >
                                                                        (moving->due_date.isEmpty() ? QStringLiteral("9999") : moving->due_date)))
            moving = t;
    ASSERT_TRUE(moving);
    PlazaCardChrome* card = cardOf(&view, *moving);
    ASSERT_TRUE(card);
    card->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(card->hasFocus());

    // Shift+F10 opens the card's menu; "Move to" ▸ "To do".
    bool picked = false;
    QTest::keyClick(card, Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5000));
    QAction* toDo = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu())
            for (QAction* b : a->menu()->actions())
                if (b->text() == QLatin1String("To do")) toDo = b;
    // As a pick does: the menu closes, then its action runs; the window system gives the
    // keyboard back to the window (the offscreen platform leaves that to the test).
    menu->close();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    if (toDo) {
        toDo->trigger();
        picked = true;
    }
    ASSERT_TRUE(picked);
    ASSERT_TRUE(waitUntil([&] {
        const auto now = view.model().tasks();
        return std::any_of(now.begin(), now.end(), [&](const auto& t) { return t.id == moving->id && t.status == "To do"; }) &&
               view.model().saving().isEmpty();
    })) << view.model().error().toStdString() << " saving " << view.model().saving().size();
    QWidget* focused = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        focused = QApplication::focusWidget();
        return focused && focused == cardOf(&view, *moving) && view.column("To do") && view.column("To do")->isAncestorOf(focused);
    }));
    // Inside the visible part of the column's card list.
    auto* list = qobject_cast<QScrollArea*>(focused->parentWidget()->parentWidget()->parentWidget());
    ASSERT_TRUE(list);
    const QRect shown(focused->mapTo(list->viewport(), QPoint(0, 0)), focused->size());
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << shown.y() << " of " << list->viewport()->height();
}

TEST(ProductBoardsView, TabWalksTheHeaderThenTheCardsInColumnOrder) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.resize(790, 749);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    QApplication::processEvents();
    // The page takes the keyboard on its first control.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Ask Quill"));
    const auto stops = plazaFocusWalk(&view, 5);
    const QStringList names = plazaFocusNames(stops);
    EXPECT_THAT(plazaHiddenStops(stops), ::testing::IsEmpty()) << names.join(" | ").toStdString();
    EXPECT_EQ(names.value(0), QStringLiteral("Refresh")) << names.join(" | ").toStdString();
    // Then the first column's cards, in the order the column shows them (no scroll area between).
    const auto todo = PlazaProductBoards::cards(view.model().boardTasks(), QStringLiteral("To do"));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(stops[size_t(1 + i)].widget) << i;
        EXPECT_EQ(stops[size_t(1 + i)].widget->property("plazaTaskId").toString(), todo.value(i).id) << names.join(" | ").toStdString();
    }

    // Arrows: down the column past its first screen (each card scrolled into view), then across.
    QWidget* card = stops[1].widget;
    card->setFocus();
    for (int i = 1; i < todo.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        ASSERT_EQ(now->property("plazaTaskId").toString(), todo.value(i).id) << i;
        auto* area = qobject_cast<QScrollArea*>(now->parentWidget()->parentWidget()->parentWidget());
        ASSERT_TRUE(area);
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(now->mapTo(area->viewport(), QPoint(0, 0)), now->size()))) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    const auto working = PlazaProductBoards::cards(view.model().boardTasks(), QStringLiteral("In progress"));
    EXPECT_EQ(QApplication::focusWidget()->property("plazaTaskId").toString(), working.last().id);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget()->property("plazaTaskId").toString(), working.value(working.size() - 2).id);
}

TEST(ProductBoardsView, ALongTitleTakesThreeLinesAtMost) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    // Task t1 gets a title of many lines' worth.
    QJsonObject support = client.sandbox->data.value("support").toObject();
    QJsonObject board = support.value("board").toObject();
    QJsonArray tasks = board.value("tasks").toArray();
    QJsonObject first = tasks.at(0).toObject();
    const QString title = QStringLiteral("Rewrite the service pages %1").arg(QString("and the footer ").repeated(20));
    first.insert("title", title);
    tasks.replace(0, first);
    board.insert("tasks", tasks);
    support.insert("board", board);
    client.sandbox->data.insert("support", support);

    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.resize(790, 749);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    QApplication::processEvents();
    PlazaCardChrome* longCard = nullptr;
    PlazaCardChrome* other = nullptr;
    for (auto* card : view.findChildren<PlazaCardChrome*>()) {
        if (card->property("plazaStale").toBool() || card->property("plazaTaskId").toString().isEmpty()) continue;
        (card->property("plazaTaskId").toString() == first.value("id").toString() ? longCard : other) = card;
    }
    ASSERT_TRUE(longCard && other);
    EXPECT_TRUE(longCard->accessibleName().startsWith(title));  // a screen reader hears it whole
    const int line = QFontMetrics(PlazaTokens::Typeface::system(12)).lineSpacing();
    EXPECT_LE(longCard->height(), other->height() + 2 * line + 1);
    EXPECT_GE(longCard->height(), other->height() + 2 * line - 1);
}

TEST(ProductBoardsView, TheBoardFitsTheLaunchAndMinimumWindows) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.resize(790, 749);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    // The page in the 1280 × 820 launch window and in the 1000 × 600 minimum one.
    for (const QSize size : {QSize(790, 749), QSize(510, 529)}) {
        SCOPED_TRACE(size.width());
        view.resize(size);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_THAT(plazaOverlappingChildren(&view).join(" | ").toStdString(), ::testing::IsEmpty());
        EXPECT_THAT(plazaClippedTexts(&view).join(" | ").toStdString(), ::testing::IsEmpty());
        // Pills fit their whole text (a cut "Tomor…" reads as nothing).
        QStringList cut;
        for (auto* pill : view.findChildren<PlazaStatusBadge*>())
            if (pill->isVisible() && !pill->property("plazaStale").toBool() && pill->width() < pill->sizeHint().width()) cut << pill->text();
        EXPECT_THAT(cut.join(" | ").toStdString(), ::testing::IsEmpty());
    }
}

}  // namespace

// A task card: the client row (its avatar and name, "Internal" without a client), and at most
// three assignees of five; no badge of its own for the priority.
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

    NativeProductBoardsView view(client.api, [] {}, [] {});
    view.resize(1400, 900);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
    QCoreApplication::processEvents();
    QWidget* card = nullptr;
    for (auto* c : view.findChildren<PlazaCardChrome*>())
        if (!c->property("plazaStale").toBool() && c->property("plazaTaskId").toString() == first.value("id").toString()) card = c;
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->accessibleName().contains(QStringLiteral(", Internal")));
    bool internal = false;
    for (auto* label : card->findChildren<PlazaLabel*>()) internal = internal || label->text() == QStringLiteral("Internal");
    EXPECT_TRUE(internal);
    EXPECT_TRUE(card->findChild<NativeContactAvatar*>());
    EXPECT_EQ(card->findChildren<PlazaInitials*>().size(), 3);
    EXPECT_TRUE(card->findChildren<PlazaStatusBadge*>().isEmpty());
}

// A screen reader's press on a Maintenance card (and on a client card of All clients) does what a
// click does: it opens the client's profile.
TEST(ProductBoardsView, AScreenReadersPressOpensTheProfile) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    for (const char* section : {"Maintenance", "All clients"}) {
        SCOPED_TRACE(section);
        NativeProductBoardsView view(client.api, [] {}, [] {});
        view.model().setSection(QString::fromLatin1(section));
        view.resize(1200, 800);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.model().payload() && !view.model().loading(); }));
        QCoreApplication::processEvents();
        PlazaCardChrome* card = nullptr;
        for (auto* c : view.findChildren<PlazaCardChrome*>())
            if (!c->property("plazaStale").toBool() && c->isVisible() &&
                c->accessibleDescription() == QLatin1String("Opens the client's profile"))
                card = c;
        ASSERT_TRUE(card);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(card);
        ASSERT_TRUE(iface && iface->actionInterface());
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        ASSERT_FALSE(view.model().profile());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(view.model().profile());
    }
}
