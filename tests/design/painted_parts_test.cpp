// The painted pieces lists and headers share.
#include "design/buttons.h"
#include "design/headers.h"
#include "design/painted_parts.h"
#include "design/pane_parts.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QHash>

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

// Each width is read straight after setText, with no layout and no event loop in between, so the
// capsule has to resize itself inside that call.
TEST(PaintedParts, TheCapsuleFitsItsTextAndIsNamedByIt) {
    PlazaCapsule capsule({.padding = 7});
    capsule.setText(QStringLiteral("12"));
    const int narrow = capsule.width();
    capsule.setText(QStringLiteral("1,204 records"));
    EXPECT_GT(capsule.width(), narrow);
    EXPECT_EQ(capsule.accessibleName(), QStringLiteral("1,204 records"));
}

// The frame is pictured twice, first while another field has the focus and then with its own field
// focused. The two pictures must differ, and nothing else is changed between them.
TEST(PaintedParts, TheSearchFrameNamesItsFieldAndRepaintsOnFocus) {
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* frame = new PlazaSearchFrame(QStringLiteral("Search records"), &window);
    frame->move(0, 40);
    window.show();
    // Qt gives the keyboard focus only inside an active window, so the focus steps below have to
    // wait until the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(frame->field()->accessibleName(), QStringLiteral("Search records"));
    EXPECT_EQ(frame->field()->placeholderText(), QStringLiteral("Search records"));
    EXPECT_EQ(frame->height(), 28);
    // Parking the focus in the other field first makes the first picture an unfocused one. Without
    // it the search field might already hold the focus, and the two pictures would match.
    other->setFocus();
    window.activateWindow();
    const QImage before = frame->grab().toImage();
    frame->field()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(frame->field()->hasFocus());
    EXPECT_NE(frame->grab().toImage(), before) << "the focus ring shows";
}

// Six tabs are wider than the 260 pixel window, so the last one starts outside the visible part.
// Focusing it must move the strip by itself, as the test never scrolls.
TEST(PaintedParts, ATabStripScrollsSidewaysToTheFocusedTab) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QWidget;
    auto* tabs = new QHBoxLayout(row);
    QList<PlazaIconTab*> all;
    for (const char* title : {"Work", "Posts", "Clients", "Recurring", "Websites", "Portals"}) {
        auto* tab = new PlazaIconTab(QString::fromUtf8(title), QStringLiteral("globe"));
        tab->setFocusPolicy(Qt::StrongFocus);
        tabs->addWidget(tab);
        all << tab;
    }
    auto* strip = new PlazaSidewaysScroll(row);
    layout->addWidget(strip);
    window.resize(260, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A layout short of room would squeeze its tabs. Widths equal to the size hints prove that the
    // strip scrolls the row instead.
    for (PlazaIconTab* tab : all) EXPECT_EQ(tab->width(), tab->sizeHint().width()) << "tabs keep their size";
    EXPECT_EQ(strip->height(), row->sizeHint().height());
    all.last()->setFocus();
    QApplication::processEvents();
    // The tab's rectangle is mapped into viewport coordinates, so contains() holds only when the
    // whole tab is visible, not just an edge of it.
    const QRect shown(all.last()->mapTo(strip->viewport(), QPoint(0, 0)), all.last()->size());
    EXPECT_TRUE(strip->viewport()->rect().contains(shown)) << "the focused tab is scrolled into view";
}

// At its full width the tab has no tooltip, and at half of it the tooltip carries the title.
// text() stays whole throughout, so shortening may affect only what is painted.
TEST(PaintedParts, ASqueezedTabKeepsItsWholeTitleInTheTooltip) {
    PlazaIconTab tab(QStringLiteral("Recurring"), QStringLiteral("repeat"));
    tab.resize(tab.sizeHint());
    tab.show();
    QApplication::processEvents();
    EXPECT_TRUE(tab.toolTip().isEmpty());
    tab.resize(tab.sizeHint().width() / 2, 32);
    QApplication::processEvents();
    EXPECT_EQ(tab.toolTip(), QStringLiteral("Recurring"));
    EXPECT_EQ(tab.text(), QStringLiteral("Recurring"));
}

TEST(PaintedParts, ATabAtItsOwnSizeShowsItsWholeTitle) {
    // A title shorter than its first three letters and "…" once drew only its symbol.
    auto ink = [](PlazaIconTab& tab) {
        // The most frequent colour counts as background and the remaining pixels as ink: 1,000
        // pixels with 900 of one colour give 100. This needs no known background colour, so it
        // works for selected and unselected tabs alike.
        const QImage image = tab.grab().toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
        // Dereferencing a QHash iterator gives its value, so this finds the largest count, not the
        // largest colour.
        const int background = *std::max_element(counts.cbegin(), counts.cend());
        return image.width() * image.height() - background;
    };
    for (const char* title : {"Work", "Me", "All", "Recurring"}) {
        for (const bool selected : {false, true}) {
            PlazaIconTab tab(QString::fromUtf8(title), QStringLiteral("globe"), selected);
            tab.resize(tab.sizeHint());
            PlazaIconTab symbolOnly(QString(), QStringLiteral("globe"), selected);
            // Both tabs need the same size, or the extra area would change the count. What remains
            // between them is the title, which has to add more than 20 pixels.
            symbolOnly.resize(tab.size());
            EXPECT_GT(ink(tab), ink(symbolOnly) + 20) << title << (selected ? " (selected)" : "") << ": the title is drawn";
        }
    }
}

TEST(PaintedParts, ReturnAndEnterPressAFocusedButtonAsSpaceDoes) {
    QWidget window;
    auto* button = new PlazaButton(QStringLiteral("Save"), PlazaButtonStyle{}, &window);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    // The keypad's Enter arrives with KeypadModifier set, so a button that accepted only
    // unmodified keys would ignore it.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pressed, 2) << "Return and Enter, not Ctrl+Return";
    button->setEnabled(false);
    // A disabled button must ignore the key too, so the count stays at 2.
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(pressed, 2);
}

TEST(PaintedParts, AShadowUnderAnOpaqueBoxDrawsTheSamePixelsAsTheWholeShadow) {
    // Boxes on whole and half pixels, small and large radii, a hovered card's wider blur, and a
    // window at twice the pixel density.
    struct Case {
        QRectF box;
        qreal radius, blur, dy, ratio;
    };
    const QList<Case> cases{{{20, 20, 200, 60}, 10, 3, 1, 1},   {{20.5, 19.5, 180.25, 70.75}, 10, 8, 3, 1},
                            {{16, 16, 220, 90}, 16, 3, 1, 2},   {{30, 30, 40, 12}, 0, 3, 1, 1},
                            {{24, 24, 60, 30}, 18, 16, 10, 1}};
    for (const Case& c : cases) {
        auto draw = [&](bool underOnly) {
            // At ratio 2 the image holds 520 by 280 pixels, but the painter still works in 260 by
            // 140 units, so a case's box means the same at either density.
            QImage image(QSize(260, 140) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(QColor(0xF4, 0xF5, 0xF7));
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const QColor shadow(0, 0, 0, 60);
            if (underOnly) plaza::ui::paintShadowUnderOpaqueBox(&p, c.box, c.radius, shadow, c.blur, c.dy);
            else plaza::ui::paintShadow(&p, c.box, c.radius, shadow, c.blur, c.dy);
            // The opaque box is painted over either shadow and hides what lies beneath it. Only
            // then can a shadow that leaves out the covered part match the whole one pixel for
            // pixel.
            plaza::ui::paintRoundedBox(&p, c.box, c.radius, Qt::white, QColor(0xD0, 0xD4, 0xDA), 1);
            return image;
        };
        const QImage whole = draw(false);
        EXPECT_EQ(draw(true), whole) << c.box.x() << "," << c.box.y() << " radius " << c.radius << " at " << c.ratio << "x";
        // The shadow shows at all around the box.
        QImage bare(whole.size(), whole.format());
        bare.setDevicePixelRatio(c.ratio);
        bare.fill(QColor(0xF4, 0xF5, 0xF7));
        {
            // The inner scope ends the painter before the image is compared.
            QPainter p(&bare);
            p.setRenderHint(QPainter::Antialiasing);
            plaza::ui::paintRoundedBox(&p, c.box, c.radius, Qt::white, QColor(0xD0, 0xD4, 0xDA), 1);
        }
        EXPECT_NE(bare, whole);
    }
}
