// The money screens' shared views: the stat card, the action card and the desk sheet.
#include "money/money_views.h"

#include "design/buttons.h"
#include "design/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MoneyViews, StatCardWithoutValueShowsDash) {
    PlazaStatCard card("Open invoices", std::nullopt, PlazaTokens::success, "creditcard", "Waiting for payment");
    EXPECT_EQ(card.valueText(), "\u2014");
    card.setValue(QStringLiteral("$12.00"));
    EXPECT_EQ(card.valueText(), "$12.00");
    // The value stays on one line, whatever the card's width.
    card.resize(120, 120);
    EXPECT_FALSE(card.valueLabel()->wordWrap());
}

TEST(MoneyViews, ActionCardIsOneButton) {
    MoneyHomeActionCard card("creditcard", "Payment terminal", "Take a one-time card payment for an open invoice.", true,
                             "Card charging is off for this account.");
    card.resize(300, 180);
    EXPECT_EQ(card.accessibleName(), "Payment terminal");
    EXPECT_EQ(card.accessibleDescription(), "Card charging is off for this account.");
    EXPECT_FALSE(card.isEnabled());
    QSignalSpy clicks(&card, &QAbstractButton::clicked);
    card.setDisabledState(false);
    EXPECT_EQ(card.noteText(), "Take a one-time card payment for an open invoice.");
    EXPECT_EQ(card.accessibleDescription(), card.noteText());
    // A press on the title (a child label) presses the card.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(40, 80));
    card.setFocus();
    QTest::keyClick(&card, Qt::Key_Return);
    QTest::qWait(250);  // the animated click of the Enter key
    EXPECT_EQ(clicks.count(), 2);
    // Disabled with no note of its own keeps the detail.
    MoneyHomeActionCard plain("calendar", "Payment schedule", "Credits and debits by month, with a running total.", true);
    EXPECT_EQ(plain.noteText(), "Credits and debits by month, with a running total.");
}

// The card's title and note draw in their own colours, not in the button text colour of the
// application's palette (which a button's children would take): the note stays muted, the title
// of a disabled card too.
TEST(MoneyViews, ActionCardTextDrawsInItsOwnColoursWhateverTheApplicationPalette) {
    const QPalette before = QApplication::palette();
    QPalette odd = before;
    const QColor red(255, 0, 0);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) odd.setColor(group, QPalette::ButtonText, red);
    QApplication::setPalette(odd);
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "disabled" : "enabled");
        MoneyHomeActionCard card("creditcard", "Payment terminal", "Take a one-time card payment for an open invoice.",
                                 disabled);
        card.resize(300, 180);
        const QImage image = card.grab().toImage();
        int reddish = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                reddish += c.red() > 180 && c.green() < 120 && c.blue() < 120 ? 1 : 0;
            }
        EXPECT_EQ(reddish, 0) << "the card's text took the application's button text colour";
    }
    QApplication::setPalette(before);
}

TEST(MoneyViews, SheetIsWindowModalAndClosesOnceByEscapeOrDone) {
    QWidget window;
    window.show();
    for (bool escape : {true, false}) {
        auto* content = new QLabel("desk");
        auto* sheet = new MoneyHomeSheet("Pick an open invoice, then Charge card.", content, &window);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_GE(sheet->minimumWidth(), 960);
        EXPECT_GE(sheet->minimumHeight(), 660);
        EXPECT_EQ(sheet->content(), content);
        QSignalSpy closed(sheet, &MoneyHomeSheet::closed);
        sheet->show();
        if (escape) QTest::keyClick(sheet, Qt::Key_Escape);
        else sheet->doneButton()->click();
        EXPECT_EQ(closed.count(), 1) << escape;
    }
}

}  // namespace
