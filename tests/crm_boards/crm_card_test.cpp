// The CRM card: its detail line, which quick buttons it offers, the flame, the move menu, the
// moving state and what its buttons hand on.
#include "crm_boards/crm_card.h"

#include "design/widgets.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Board = PlazaCRMBoards::Board;

// Sets no phone, e-mail, source, temperature or value, so whatever a card shows beyond the name
// and stage comes from the edit of the case at hand.
PlazaRIR360Row base() {
    PlazaRIR360Row r;
    r.id = "c1";
    r.name = "Acme Roofing";
    r.stage = "leads";
    r.stage_label = "Lead";
    return r;
}

TEST(CRMCard, QuickButtonsFlameAndDetail) {
    struct Case {
        const char* name;
        std::function<void(PlazaRIR360Row&)> edit;
        Board board;
        bool call;
        bool email;
        bool flame;
        QString detail;
    };
    const Case cases[] = {
        {"ppc lead", [](PlazaRIR360Row& r) { r.source = "ppc"; }, Board::leads, false, false, false, "PPC"},
        {"phone n/a", [](PlazaRIR360Row& r) { r.phone = "n/a"; }, Board::leads, false, false, false, "Other"},
        {"lone plus", [](PlazaRIR360Row& r) { r.phone = "+"; }, Board::leads, false, false, false, "Other"},
        {"phone and mail", [](PlazaRIR360Row& r) { r.phone = "(512) 555-0126"; r.email = " a@b.co "; }, Board::leads, true,
         true, false, "Other"},
        {"mail without at", [](PlazaRIR360Row& r) { r.email = "ab.co"; }, Board::leads, false, false, false, "Other"},
        {"HOT", [](PlazaRIR360Row& r) { r.temperature = "HOT"; }, Board::deal, false, false, true, ""},
        {"warm", [](PlazaRIR360Row& r) { r.temperature = "warm"; r.value = 12500.4; }, Board::deal, false, false, false, "$12500"},
        {"appointment, empty day", [](PlazaRIR360Row& r) { r.next_action_at = ""; }, Board::appointment, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlazaRIR360Row r = base();
        c.edit(r);
        NativeCRMCard card(r, c.board, false);
        card.resize(260, card.height());
        // isVisible() is true only when the parents are shown too, so without this call the checks
        // below would read false for every button.
        card.show();
        EXPECT_EQ(card.callButton()->isVisible(), c.call);
        EXPECT_EQ(card.textButton()->isVisible(), c.call);
        EXPECT_EQ(card.emailButton()->isVisible(), c.email);
        EXPECT_EQ(card.findChild<PlazaSymbolView*>()->isVisible(), c.flame);
        EXPECT_EQ(card.detailText(), c.detail);
        // The height worked out from row and board alone must match the built card, whichever
        // buttons and detail it has.
        EXPECT_EQ(card.height(), NativeCRMCard::heightFor(r, c.board));
    }
}

TEST(CRMCard, LinksMenuAndMovingState) {
    PlazaRIR360Row r = base();
    r.stage = "proposal";
    r.phone = "+1 512 555 0126";
    r.email = "ada@acme.example";
    NativeCRMCard card(r, Board::deal, false);
    card.show();
    // A spy records only what is emitted after it is built, so it has to precede the clicks.
    QSignalSpy links(&card, &NativeCRMCard::linkRequested);
    card.callButton()->click();
    card.textButton()->click();
    card.emailButton()->click();
    ASSERT_EQ(links.size(), 3);
    // Spaces go and the leading plus stays: "+1 512 555 0126" becomes +15125550126.
    EXPECT_EQ(links[0][0].toUrl(), QUrl("tel:+15125550126"));
    EXPECT_EQ(links[1][0].toUrl(), QUrl("sms:+15125550126"));
    EXPECT_EQ(links[2][0].toUrl().query(), QStringLiteral("view=cm&to=ada@acme.example"));

    QStringList titles;
    for (QAction* a : card.moveMenu()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Won", "Back to Follow-up", "Lost"}));
    QSignalSpy moves(&card, &NativeCRMCard::moveRequested);
    // Index 2 is "Lost" in the list checked above. The signal carries the stage "Not interested",
    // not the menu title.
    card.moveMenu()->actions().at(2)->trigger();
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0][0].toString(), QStringLiteral("Not interested"));
    EXPECT_EQ(card.moveButton()->accessibleName(), QStringLiteral("Move Acme Roofing to"));  // whose card, for a screen reader
    EXPECT_EQ(card.moveButton()->toolTip(), QStringLiteral("Move to\u2026"));

    // The card is already shown, so the hidden button and the visible spinner come from the moving
    // state alone.
    card.setMoving(true);
    EXPECT_FALSE(card.moveButton()->isVisible());
    EXPECT_TRUE(card.findChild<PlazaSpinner*>()->isVisible());
    EXPECT_EQ(card.toolTip(), QStringLiteral("Double-click to open Acme Roofing"));

    QSignalSpy opens(&card, &NativeCRMCard::openRequested);
    // The card is still in its moving state here, and a double click opens it all the same.
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opens.size(), 1);
}

}  // namespace
