// The painted pieces lists and headers share.
#include "design/headers.h"
#include "design/painted_parts.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(PaintedParts, TheCapsuleFitsItsTextAndIsNamedByIt) {
    PlazaCapsule capsule({.padding = 7});
    capsule.setText(QStringLiteral("12"));
    const int narrow = capsule.width();
    capsule.setText(QStringLiteral("1,204 records"));
    EXPECT_GT(capsule.width(), narrow);
    EXPECT_EQ(capsule.accessibleName(), QStringLiteral("1,204 records"));
}

TEST(PaintedParts, TheSearchFrameNamesItsFieldAndRepaintsOnFocus) {
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* frame = new PlazaSearchFrame(QStringLiteral("Search records"), &window);
    frame->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(frame->field()->accessibleName(), QStringLiteral("Search records"));
    EXPECT_EQ(frame->field()->placeholderText(), QStringLiteral("Search records"));
    EXPECT_EQ(frame->height(), 28);
    other->setFocus();
    window.activateWindow();
    const QImage before = frame->grab().toImage();
    frame->field()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(frame->field()->hasFocus());
    EXPECT_NE(frame->grab().toImage(), before) << "the focus ring shows";
}

TEST(PaintedParts, ASqueezedTabKeepsItsWholeTitleInTheTooltip) {
    PlazaIconTab tab(QStringLiteral("Recurring"), QStringLiteral("repeat"));
    tab.resize(tab.sizeHint());
    tab.show();
    QApplication::processEvents();
    EXPECT_TRUE(tab.toolTip().isEmpty());
    EXPECT_LE(tab.minimumSizeHint().width(), 40) << "a tab can shrink to its symbol";
    tab.resize(tab.sizeHint().width() / 2, 32);
    QApplication::processEvents();
    EXPECT_EQ(tab.toolTip(), QStringLiteral("Recurring"));
    EXPECT_EQ(tab.text(), QStringLiteral("Recurring"));
}
