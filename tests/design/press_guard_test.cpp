// A press lands where it was aimed: when the first press moves the rows under a still pointer, a
// second press a moment later does not land on the row that moved there.
#include "design/press_guard.h"
#include "support/layout_checks.h"

#include <QApplication>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Presses and releases the left button at a point of the window, at the given event time.
void pressAt(QWidget* window, QPoint at, ulong timestamp) { plazaPressAtScreenPoint(window, window->mapToGlobal(at), timestamp); }

}  // namespace

TEST(PressGuard, ASecondPressOnARowThatMovedUnderThePointerIsIgnored) {
    plaza::ui::installPressGuard(QApplication::instance());
    plaza::ui::installPressGuard(QApplication::instance());  // a second call changes nothing
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSpacing(0);
    auto* first = new QPushButton(QStringLiteral("Done"), &window);
    auto* second = new QPushButton(QStringLiteral("Done"), &window);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch(1);
    window.resize(200, 200);
    window.show();
    int firstDone = 0, secondDone = 0;
    // The first press takes its row off the list: the next row moves up under the pointer.
    QObject::connect(first, &QPushButton::clicked, [&] {
        ++firstDone;
        first->hide();
        layout->activate();
    });
    QObject::connect(second, &QPushButton::clicked, [&] { ++secondDone; });
    layout->activate();
    const QPoint at = first->geometry().center();
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    ulong t = 100000;
    pressAt(&window, at, t);
    ASSERT_EQ(firstDone, 1);
    ASSERT_TRUE(second->geometry().contains(at)) << "the next row is under the pointer now";
    pressAt(&window, at, t + 200);
    EXPECT_EQ(secondDone, 0) << "pressed 0.2 s later on a row that moved there";
    // Aimed again after the double-click time, it is the user's own press.
    pressAt(&window, at, t + 200 + interval + 1);
    EXPECT_EQ(secondDone, 1);
    // Two quick presses on a row that stays where it is both land.
    pressAt(&window, at, t + 5000);
    pressAt(&window, at, t + 5100);
    EXPECT_EQ(secondDone, 3);
}

// The first press makes the screen rebuild its rows: the pressed widget is deleted, and the new
// row under the pointer is another item's. The guard holds by what the press was aimed at.
TEST(PressGuard, ASecondPressOnARebuiltRowOfAnotherItemIsIgnored) {
    plaza::ui::installPressGuard(QApplication::instance());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSpacing(0);
    QStringList items{QStringLiteral("Call Ada"), QStringLiteral("Email Ben"), QStringLiteral("Book Cy")};
    QStringList done;
    std::function<void()> rebuild = [&] {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& title : items) {
            auto* use = new QPushButton(QStringLiteral("Use"), &window);
            use->setAccessibleName(QStringLiteral("Use: ") + title);
            QObject::connect(use, &QPushButton::clicked, &window, [&, title] {
                done << title;
                items.removeAll(title);
                QMetaObject::invokeMethod(&window, rebuild, Qt::QueuedConnection);
            });
            layout->addWidget(use);
            use->show();
        }
        layout->addStretch(1);
        layout->activate();
    };
    rebuild();
    window.resize(200, 200);
    window.show();
    const QPoint at = layout->itemAt(0)->widget()->geometry().center();
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    ulong t = 200000;
    pressAt(&window, at, t);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->count() == 3; }));  // two rows and the stretch
    ASSERT_EQ(done, QStringList{QStringLiteral("Call Ada")});
    pressAt(&window, at, t + 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(done, QStringList{QStringLiteral("Call Ada")}) << "the rebuilt row under the pointer is another item's";
    pressAt(&window, at, t + 200 + interval + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }));
    EXPECT_EQ(done.last(), QStringLiteral("Email Ben"));
}
