// The calls page as the router builds it: the tab and Show rules, the panes it swaps, the call
// book rows' buttons, the dial field, the contact card, and pictures in light and dark.
#include "calls/calls_screen.h"
#include "calls/calls_view.h"

#include "design/buttons.h"
#include "platform/app_opener.h"
#include "platform/fakes.h"
#include "support/layout_checks.h"
#include "support/screen_harness.h"
#include "support/screenshot/screenshot.h"

#include <QJsonArray>
#include <QAccessible>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A fixed service for the pictures and the widget checks: calls of fixed days, two teammates
// with lines, a won client and a prospect.
void serveCalls(PlazaLoopbackServer& server) {
    // A null name leaves the "client_name" key out altogether instead of sending a JSON null, and
    // a call given no recordings still carries an empty array.
    auto call = [](const QString& id, const QString& number, const QString& direction, const QString& status, const QString& at,
                   const QJsonValue& name, int duration, QJsonArray recordings = {}) {
        QJsonObject c{{"id", id},          {"business_number", "+15125550100"}, {"customer_number", number},
                      {"direction", direction}, {"status", status},               {"created_at", at},
                      {"duration", duration},   {"employee", "Priya Raman"},      {"recordings", recordings}};
        if (!name.isNull()) c.insert("client_name", name);
        return c;
    };
    // The tests lean on this order and content. The newest call, c1, is the one the card opens on.
    // c3 is the inbound call with status "no-answer", so it heads Missed, and it carries the
    // voicemail. c5 has the same customer number as the line of teammate u-2 in the settings
    // reply, which makes it the team call.
    const QJsonArray calls{
        call("c1", "+15125550126", "inbound", "completed", "2026-01-14T16:42:00Z", "Northwind Dental", 312,
             QJsonArray{QJsonObject{{"id", "r1"}, {"status", "Available"}, {"kind", "call"}}}),
        call("c2", "+15125550126", "outbound", "completed", "2026-01-14T15:10:00Z", "Northwind Dental", 95),
        call("c3", "+15125550188", "inbound", "no-answer", "2026-01-14T14:55:00Z", "JustCall Contact #4471", 0,
             QJsonArray{QJsonObject{{"id", "v3"}, {"status", "Available"}, {"kind", "voicemail"}}}),
        call("c4", "+15125550184", "inbound", "completed", "2026-01-13T17:20:00Z", "Cedar Roofing Co.", 421),
        call("c5", "+15125550901", "outbound", "completed", "2026-01-13T10:00:00Z", "Tobias Lindqvist", 240),
    };
    // The handler captures the array by value because it answers requests long after serveCalls
    // has returned and its locals are gone.
    server.route("GET", "/api/calls", [calls](const PlazaHttpRequest&) { return PlazaHttpResponse::json(calls); });
    server.route("GET", "/api/calls/settings", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{
            {"active", true},
            {"self_id", "u-1"},
            {"employees", QJsonArray{QJsonObject{{"id", "u-1"}, {"name", "Ada"}, {"number", "+15125550900"}, {"enabled", true}},
                                     QJsonObject{{"id", "u-2"}, {"name", "Tobias"}, {"number", "+15125550901"}, {"enabled", true}}}}});
    });
    // The ids tie this list to the settings reply: u-2 appears in both and so has a line to call,
    // while u-3 is a teammate with no number there.
    server.route("GET", "/api/team", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonArray{
            QJsonObject{{"id", "u-2"}, {"name", "Tobias Lindqvist"}, {"role", "admin"}, {"active", true}, {"online", true}},
            QJsonObject{{"id", "u-3"}, {"name", "Priya Raman"}, {"role", "member"}, {"active", true}}});
    });
    // The three clients differ on purpose. k1 has a phone in local format, k2 is a lead with a
    // contact but no phone, and k3 is won with neither. The book test needs k2 to offer "add"
    // instead of "call".
    server.route("GET", "/api/rir360/clients", [](const PlazaHttpRequest& r) {
        QJsonArray rows{QJsonObject{{"id", "k1"}, {"name", "Northwind Dental"}, {"stage", "won"}, {"stage_label", "Won"},
                                    {"contact", "Priya Raman"}, {"phone", "(512) 555-0126"}},
                        QJsonObject{{"id", "k2"}, {"name", "Bluebonnet Bakery"}, {"stage", "leads"}, {"stage_label", "Lead"},
                                    {"contact", "Elena Ortiz"}},
                        QJsonObject{{"id", "k3"}, {"name", "Cedar Roofing Co."}, {"stage", "won"}, {"stage_label", "Won"}}};
        // With view=won the reply narrows to k1 and k3. The new array is built in full before it
        // replaces rows, and "total" below is taken from rows afterwards, so it reads 2 here and 3
        // otherwise.
        if (r.queryValue("view") == "won") rows = QJsonArray{rows[0], rows[2]};
        return PlazaHttpResponse::json(QJsonObject{{"clients", rows}, {"total", rows.size()}, {"truncated", false}});
    });
    server.route("GET", "/api/rir360/clients/:id", [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(404, "Not found."); });
}

// Each test gets a signed-in client, the served calls above and fake openers that record links in
// place of the desktop. SetUp registers the screen but builds no page; a test calls open() for
// that, or constructs a card directly on h.client.
class CallsView : public ::testing::Test {
protected:
    PlazaScreenHarness h;
    FakeUrlOpener urls;
    FakeAppOpener apps;
    void SetUp() override {
        // QSettings outlives a single test, and the book test leaves "team" stored. Removing the
        // key first makes each test start in the default mode whatever ran before it.
        QSettings().remove(QLatin1String(PlazaCallModes::settingsKey));
        // The openers are set through a static call that takes raw pointers to this fixture's
        // members. TearDown has to clear them, because the members are destroyed right after it
        // and the pointers would dangle into the next test.
        NativeCallsLinks::setTestOpeners(&urls, &apps);
        h.client.signIn();
        serveCalls(h.client.server);
        // The Texts pane comes from a factory handed in at registration. A bare widget with a
        // known object name is enough for a test to tell that this factory's result was shown.
        registerCallsScreen(h.registry, [](const PlazaScreenRequest&, QWidget* parent) {
            auto* w = new QWidget(parent);
            w->setObjectName("texts-pane");
            return w;
        });
    }
    void TearDown() override { NativeCallsLinks::setTestOpeners(nullptr, nullptr); }
    // Leaving section empty opens the page with no section asked for. The cast gives null when the
    // registry builds some other widget, so the resize is guarded and callers can assert on the
    // result.
    NativeCallsView* open(const std::optional<QString>& section = std::nullopt) {
        auto* page = qobject_cast<NativeCallsView*>(h.build(PlazaScreenView::calls, PlazaDestination(PlazaScreen::calls, section)));
        if (page) page->resize(1100, 720);
        return page;
    }
};

}  // namespace

// This is a plain TEST without the fixture, so it stores the mode it needs itself before building
// any model. The inner block ends the first model before a second one reads what the first one
// stored.
TEST(CallsPageModel, TabsShowChoicesAndModes) {
    // "tema" is not a known mode. The model has to fall back to work and leave the stored text
    // alone, since only an explicit setMode writes the setting.
    QSettings().setValue(QLatin1String(PlazaCallModes::settingsKey), "tema");
    {
        // "Missed" is a choice under the Calls tab and not a tab of its own, so arriving with it
        // lands on Calls showing all calls.
        PlazaCallsPageModel page("Missed");
        EXPECT_EQ(page.tab(), "Calls");
        EXPECT_EQ(page.callsView(), "all");
        EXPECT_EQ(page.mode(), PlazaCallMode::work);
        EXPECT_EQ(page.filterItems().size(), 4);
        EXPECT_EQ(QSettings().value(QLatin1String(PlazaCallModes::settingsKey)).toString(), "tema") << "reading never writes";
        QStringList tabs;
        // The recorded list shows which steps count as tab changes. Choosing Missed adds nothing
        // because the tab stays Calls; then come Voicemail, Texts, and the move back to Calls that
        // setMode causes.
        QObject::connect(&page, &PlazaCallsPageModel::tabChanged, [&](const QString& t) { tabs << t; });
        page.choose("Missed");
        EXPECT_EQ(page.filterTitle(), "Missed");
        EXPECT_EQ(page.selectedFilter(), "Missed");
        // Leaving for Voicemail resets the Calls tab's own choice to "all", so Missed is not
        // remembered.
        page.choose("Voicemail");
        EXPECT_EQ(page.callsView(), "all");
        page.choose("Texts");
        EXPECT_TRUE(page.showsTexts());
        // Switching to team while on Texts moves the tab to Calls, emits tabChanged and stores
        // "team", all in one call.
        page.setMode(PlazaCallMode::team);
        EXPECT_EQ(page.tab(), "Calls") << "team mode offers no Texts";
        EXPECT_EQ(tabs, (QStringList{"Voicemail", "Texts", "Calls"}));
        EXPECT_EQ(QSettings().value(QLatin1String(PlazaCallModes::settingsKey)).toString(), "team");
    }
    // This model starts in team mode from the setting just written. Arriving at Texts differs from
    // switching modes while there: the tab and title stay "Texts", but showsTexts() is false, and
    // the menu has three items instead of four.
    PlazaCallsPageModel arrival("Texts");
    EXPECT_EQ(arrival.tab(), "Texts");
    EXPECT_FALSE(arrival.showsTexts()) << "Texts in team mode shows the phone pane";
    EXPECT_EQ(arrival.filterTitle(), "Texts");
    EXPECT_EQ(arrival.filterItems().size(), 3);
}

// Walks one page through all four choices and compares pane pointers to tell a pane that was kept
// from one that was replaced. The order matters, as the search text typed under All calls is what
// proves the state survives the move to Missed.
TEST_F(CallsView, PaneFollowsTheShowChoiceAndKeepsItsStateBetweenAllAndMissed) {
    NativeCallsView* page = open();
    ASSERT_TRUE(page);
    NativePhonePane* pane = page->phonePane();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(h.waitFor([&] { return pane->model().loaded(); }));
    ASSERT_TRUE(pane->card());
    EXPECT_EQ(pane->card()->call().id, "c1");
    pane->searchField()->setText("north");
    page->model().choose("Missed");
    EXPECT_EQ(page->phonePane(), pane) << "All calls and Missed share one pane";
    EXPECT_EQ(pane->model().query(), "north");
    // The query has to go before the card is checked: c3's name does not contain "north", so the
    // search would filter out the very call that Missed should select.
    pane->searchField()->clear();
    EXPECT_EQ(pane->card()->call().id, "c3");
    page->model().choose("Voicemail");
    // The event loop gets a turn so that work posted by the choice can run before the panes are
    // compared. After this the old pane pointer is only compared by address and never
    // dereferenced.
    QTest::qWait(10);
    ASSERT_NE(page->phonePane(), pane);
    EXPECT_TRUE(page->phonePane()->model().voicemailOnly());
    EXPECT_EQ(h.navigation.destination().resolvedSection(), "Voicemail") << "the shell's section follows";
    page->model().choose("Texts");
    QTest::qWait(10);
    EXPECT_FALSE(page->phonePane());
    ASSERT_TRUE(page->textsPane());
    EXPECT_EQ(page->textsPane()->objectName(), "texts-pane");
    EXPECT_EQ(h.signedOut, 0);
}

// One long walk in which later steps rely on earlier ones: the clicks set the current row for the
// keyboard part, and the count of opened links runs from 1 to 3 across the whole test.
TEST_F(CallsView, BookRowsOfferTheirActionsAndTheDialFieldNeedsADigit) {
    NativeCallsView* page = open();
    NativeCallBookView* book = page->callBook();
    ASSERT_TRUE(h.waitFor([&] { return book->model().hasLoaded(PlazaCallMode::work); }));
    QListView* list = book->list();
    ASSERT_TRUE(list);
    // A prospect without a number offers to add one: a click on its drawn button opens the record.
    const QRect add = book->actionRect("k2", "add");
    // An empty rectangle is how the book says that a row does not offer an action. k2 has no
    // phone, so it has "add" and no "call".
    ASSERT_FALSE(add.isEmpty());
    EXPECT_TRUE(book->actionRect("k2", "call").isEmpty());
    // The row buttons are painted by the list and are not widgets, so the click goes to the
    // viewport at the centre of the rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, add.center());
    ASSERT_TRUE(h.navigation.openRecord());
    EXPECT_EQ(h.navigation.openRecord()->id, "k2");

    const QRect call = book->actionRect("k1", "call");
    ASSERT_FALSE(call.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, call.center());
    ASSERT_EQ(urls.opened.size(), 1);
    // The link holds only the digits of the served "(512) 555-0126", with no country code added.
    EXPECT_EQ(urls.opened.first(), QUrl("tel:5125550126"));

    // The keyboard: one Tab stop, the arrows walk the rows past the section headers, Return calls.
    list->setFocus(Qt::TabFocusReason);
    // Reads the current row through its accessible text, which checks what a screen reader is
    // given along with where the keyboard is.
    auto current = [&] { return list->currentIndex().data(Qt::AccessibleTextRole).toString(); };
    EXPECT_EQ(current(), "Northwind Dental") << "the row last clicked";
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(current(), "Bluebonnet Bakery") << "past the Prospects header";
    EXPECT_EQ(list->currentIndex().data(Qt::AccessibleDescriptionRole).toString(), "Lead \u00B7 Elena Ortiz");
    // The rows run Cedar, Northwind, the Prospects header, Bluebonnet. Two steps up from
    // Bluebonnet therefore reach Cedar, the header taking no step. One step down returns to
    // Northwind, so Return dials the same number as the click did.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(current(), "Cedar Roofing Co.");
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened.last(), QUrl("tel:5125550126"));
    // Qt keeps ownership of the returned interface, so it is not deleted here.
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->text(QAccessible::Name), "Contact book");
    EXPECT_EQ(named->role(), QAccessible::List);
    QStringList rows;
    for (int i = 0; i < named->childCount(); ++i)
        if (QAccessibleInterface* row = named->child(i)) rows << row->text(QAccessible::Name);
    // Checks that the names are among the children and does not compare the whole list, so section
    // headers may be children as well.
    EXPECT_TRUE(rows.contains("Northwind Dental") && rows.contains("Bluebonnet Bakery")) << rows.join(" | ").toStdString();

    // Team mode: a video call and a call per teammate, also from the row's menu.
    QTest::mouseClick(book->modeButton(PlazaCallMode::team), Qt::LeftButton);
    // The click stores the mode at once, before the team rows have loaded, hence the separate wait
    // on the next line.
    EXPECT_EQ(PlazaCallModes::stored(), PlazaCallMode::team);
    ASSERT_TRUE(h.waitFor([&] { return book->model().hasLoaded(PlazaCallMode::team); }));
    // The model reports that it has loaded before the list has necessarily laid out the new rows,
    // and actionRect needs laid-out rows.
    QApplication::processEvents();
    EXPECT_FALSE(book->actionRect("u-2", "video").isEmpty());
    QMenu* menu = book->openMenu("u-2");
    ASSERT_TRUE(menu);
    QStringList names;
    // A disabled action gets " (off)" added to its name, so the single comparison below checks the
    // order, the wording and that both actions can be used.
    for (QAction* a : menu->actions()) names << a->text() + (a->isEnabled() ? "" : " (off)");
    EXPECT_EQ(names, (QStringList{"Google Meet with Tobias Lindqvist", "Call Tobias Lindqvist"}));
    menu->close();

    // The start pane with nothing selected: team calls are only Tobias's, so search for none.
    NativePhonePane* pane = page->phonePane();
    ASSERT_TRUE(h.waitFor([&] { return pane->model().loaded(); }));
    // The start pane shows only when no call is selected. No team call matches "zzz", so the list
    // empties and the selection goes with it.
    pane->searchField()->setText("zzz");
    NativeCallsStart* start = pane->start();
    ASSERT_TRUE(start);
    // Three texts without a digit: empty, letters only, and a lone plus sign. Return is pressed
    // each time as well, because the key could dial even while the button is disabled.
    for (const char* text : {"", "call me", "+"}) {
        start->dialField()->setText(text);
        EXPECT_FALSE(start->callButton()->isEnabled()) << text;
        QTest::keyClick(start->dialField(), Qt::Key_Return);
    }
    EXPECT_EQ(urls.opened.size(), 2) << "nothing dialled without a digit";
    start->dialField()->setText("(512) 555-0199 ext. 4");
    EXPECT_TRUE(start->callButton()->isEnabled());
    QTest::keyClick(start->dialField(), Qt::Key_Return);
    ASSERT_EQ(urls.opened.size(), 3);
    EXPECT_EQ(urls.opened.last(), QUrl("tel:51255501994"));
}

// The calling line's field keeps what the user types while a Refresh runs and after it lands:
// the text, and where the cursor is.
TEST_F(CallsView, TheCallingLineFieldKeepsWhatIsTypedThroughARefresh) {
    NativeCallsView* page = open();
    page->show();
    ASSERT_TRUE(h.waitFor([&] { return page->phonePane() && page->phonePane()->model().loaded(); }));
    NativePhonePane* pane = page->phonePane();
    pane->toggleCallingLine();
    NativeCallingLine* line = nullptr;
    // The calling line opens in a window of its own, so it is looked for among the visible
    // top-level widgets and not under the page. The search is repeated until it appears and keeps
    // the first one found.
    ASSERT_TRUE(h.waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!line && w->isVisible()) line = w->findChild<NativeCallingLine*>();
        return line != nullptr;
    }));
    auto* disclosure = line->findChild<QToolButton*>();
    ASSERT_TRUE(disclosure);
    // The number field sits behind this disclosure button, which has to be opened before the field
    // can take focus and typing.
    disclosure->click();
    QLineEdit* cell = line->cellField();
    cell->setFocus();
    QTest::keyClicks(cell, QStringLiteral("+1 512 555"));
    // Holding the settings reply back by 300 ms keeps the refresh in flight while the rest is
    // typed. Without the delay the reply could land first and the test would no longer cover
    // typing during a load.
    h.client.server.delayReplies("GET", "/api/calls/settings", 300);
    pane->model().load();
    QTest::keyClicks(cell, QStringLiteral(" 01"));
    // The cursor is placed mid-text on purpose. QLineEdit::setText moves it to the end, so a reply
    // that wrote the field again would show up here even if the text came out the same.
    cell->setCursorPosition(3);
    ASSERT_TRUE(h.waitFor([&] { return !pane->model().loading(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(cell->text(), QStringLiteral("+1 512 555 01"));
    EXPECT_EQ(cell->cursorPosition(), 3);
    // The model must hold the typed text too; if it took the served value, the next update from
    // the model could overwrite the field.
    EXPECT_EQ(pane->model().cell(), QStringLiteral("+1 512 555 01"));
    // The window is closed only when it is separate from the page's own, so the page is never
    // closed by this.
    if (QWidget* popup = line->window(); popup != page->window()) popup->close();
}

namespace {
// The page `width` × `height` in the harness's window (which holds it in its layout).
void sizePage(QWidget* page, int width, int height) {
    // The page is sized through its window, because the window's layout would undo a direct
    // resize. The difference between the two sizes is the frame to add back: with a window of 1120
    // by 760 around a page of 1100 by 720, asking for 510 by 529 gives a window of 530 by 569.
    // Layouts are settled first so that this difference is a true one.
    QWidget* window = page->window();
    plaza::test::settleLayouts(window, 300);
    window->resize(QSize(width, height) + (window->size() - page->size()));
    plaza::test::settleLayouts(window, 500);
}

}  // namespace

// The page at any width from 500 points up (the smallest window beside the sidebar and the
// section column gives it 510, the shell may give it more): the call book, the recent calls and
// the contact card each get room, nothing reaches past an edge, nothing overlaps and no text is
// cut; where the recents and the card do not fit side by side, a picked call's card takes the
// pane and "Recents" goes back.
TEST_F(CallsView, ThePageFitsAnyWidthFromFiveHundred) {
    // The same page is taken through the widths in rising order, so each width begins from the
    // state the last one left. That is why the narrow branch ends by going back to the recents.
    NativeCallsView* page = open();
    page->show();
    ASSERT_TRUE(h.waitFor([&] {
        return page->phonePane() && page->phonePane()->model().loaded() && page->callBook()->model().hasLoaded(PlazaCallMode::work);
    }));
    NativePhonePane* pane = page->phonePane();
    for (const int width : {500, 510, 560, 640, 780, 936, 1100}) {
        SCOPED_TRACE(width);
        sizePage(page, width, 529);
        // A layout whose minimum is wider than the request would keep the page wider, and the
        // checks below would then pass at the wrong width.
        ASSERT_EQ(page->width(), width) << "the page asks for more room than it is given";
        EXPECT_TRUE(plaza::test::stickingOut(page).isEmpty()) << plaza::test::stickingOut(page).join("; ").toStdString();
        EXPECT_TRUE(plazaOverlappingChildren(page).isEmpty()) << plazaOverlappingChildren(page).join("; ").toStdString();
        EXPECT_TRUE(plazaClippedTexts(page).isEmpty()) << plazaClippedTexts(page).join("; ").toStdString();
        // (The list is built again as the pane changes: looked up each time.)
        auto recentsList = [&]() -> QScrollArea* {
            // isHidden() is false for a list that was not hidden itself but sits inside a hidden
            // parent. The result can therefore still be invisible, and the callers check
            // isVisible() separately.
            for (QScrollArea* a : pane->findChildren<QScrollArea*>())
                if (a->accessibleName() == QLatin1String("Recent calls") && !a->isHidden()) return a;
            return nullptr;
        };
        QScrollArea* recents = recentsList();
        ASSERT_TRUE(recents);
        // The arrangement is read from what is visible and not worked out from the width, so the
        // test does not fix the width at which the pane changes over.
        const bool sideBySide = pane->card() && pane->card()->isVisible() && recents->isVisible();
        if (sideBySide) {
            EXPECT_GE(recents->width(), 260);
            EXPECT_GE(pane->card()->width(), 279);
        } else {
            // One at a time: the recents fill the pane; a picked call shows its card instead.
            EXPECT_TRUE(recents->isVisible());
            EXPECT_GE(recents->width(), pane->width() - 2);
            QWidget* row = nullptr;
            // c4 is not the call the page opens on, so a card showing c4 proves that the key press
            // picked it.
            for (QWidget* w : recents->findChildren<QWidget*>())
                if (w->objectName() == QLatin1String("recent-c4")) row = w;
            ASSERT_TRUE(row);
            row->setFocus();
            QTest::keyClick(row, Qt::Key_Return);
            plaza::test::settleLayouts(page, 300);
            ASSERT_TRUE(pane->card());
            EXPECT_TRUE(pane->card()->isVisible());
            EXPECT_EQ(pane->card()->call().id, QStringLiteral("c4"));
            recents = recentsList();
            // The list may be gone or merely out of sight while the card has the pane; both are
            // accepted.
            EXPECT_TRUE(!recents || !recents->isVisible());
            EXPECT_TRUE(plaza::test::stickingOut(page).isEmpty()) << plaza::test::stickingOut(page).join("; ").toStdString();
            QAbstractButton* back = nullptr;
            for (auto* b : pane->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->accessibleName() == QLatin1String("Recents")) back = b;
            ASSERT_TRUE(back);
            EXPECT_EQ(QApplication::focusWidget(), back) << "the keyboard goes with the card";
            QTest::keyClick(back, Qt::Key_Space);
            plaza::test::settleLayouts(page, 300);
            recents = recentsList();
            ASSERT_TRUE(recents);
            EXPECT_TRUE(recents->isVisible());
            EXPECT_FALSE(pane->card()->isVisible());
            // Focus must return to the row that was picked. It is compared by object name because
            // the list may have been built again, which leaves the earlier row pointer unusable.
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), QStringLiteral("recent-c4"));
        }
    }
}

// The page as the smallest window shows it (beside the sidebar and the section column), in light
// and dark.
TEST_F(CallsView, PicturesAtTheSmallestWindow) {
    NativeCallsView* page = open();
    ASSERT_TRUE(h.waitFor([&] {
        return page->phonePane() && page->phonePane()->model().loaded() && page->callBook()->model().hasLoaded(PlazaCallMode::work);
    }));
    sizePage(page, 510, 529);
    // Stops before any picture is compared if the page did not take the size, since every
    // difference would then only reflect that.
    ASSERT_EQ(page->size(), QSize(510, 529));
    const QString failures = plaza::test::compareInLightAndDark("calls", "calls-page-1000x600", [&] {
        // Settling inside the callback lets each grab wait for its own layout, not just the first
        // one.
        plaza::test::settleLayouts(page, 300);
        return plaza::test::grab(page);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST_F(CallsView, PicturesInLightAndDark) {
    NativeCallsView* page = open();
    ASSERT_TRUE(h.waitFor([&] {
        return page->phonePane() && page->phonePane()->model().loaded() && page->callBook()->model().hasLoaded(PlazaCallMode::work);
    }));
    QTest::qWait(50);
    const QString failures = plaza::test::compareInLightAndDark("calls", "calls-page", [&] {
        QTest::qWait(20);
        return plaza::test::grab(page);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

// Builds the card directly from made-up calls, without a page or the served list. Players that
// share one name would sound alike to a screen reader, so the names are compared as a set.
TEST_F(CallsView, EachRecordingPlayerNamesItsOwnCallAndRecording) {
    // One contact's history: two calls with a recording each, and one call with two recordings.
    auto call = [](const QString& id, const QString& direction, const QString& at, QList<PlazaCallRecording> recordings) {
        PlazaCustomerCall c;
        c.id = id;
        c.customer_number = QStringLiteral("+15125550126");
        c.direction = direction;
        c.status = QStringLiteral("completed");
        c.created_at = at;
        c.duration = 60;
        c.client_name = QStringLiteral("Northwind Dental");
        c.recordings = recordings;
        return c;
    };
    auto available = [](const QString& id) { return PlazaCallRecording{id, QStringLiteral("Available"), QStringLiteral("call"), {}}; };
    // The times lie close to noon UTC, which is the same date in local zones from UTC-12 up to
    // UTC+11, so the "Jan 14" and "Jan 12" expected below do not hang on the machine's time zone.
    const QList<PlazaCustomerCall> history{
        call("c1", "inbound", "2026-01-14T12:00:00Z", {available("r1")}),
        call("c2", "inbound", "2026-01-13T12:05:00Z", {available("r2")}),
        call("c3", "outbound", "2026-01-12T12:30:00Z",
             {available("r3"), PlazaCallRecording{"r4", "Processing", "call", {}}, available("r5")}),
    };
    NativeContactCard card(h.client.api, history.first(), history, [] {}, NativeCallsLinks(&urls, &apps));
    QStringList names;
    for (NativeRecordingPlayer* player : card.findChildren<NativeRecordingPlayer*>()) names << player->button()->accessibleName();
    // Five recordings give four players, because r4 is still "Processing" and gets none.
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), 4) << names.join(" | ").toStdString();
    for (const QString& name : names) EXPECT_TRUE(name.startsWith("Recording for Northwind Dental, ")) << name.toStdString();
    EXPECT_TRUE(names[0].contains("Incoming Call, Jan 14")) << names[0].toStdString();
    // The numbering counts only the recordings that have a player: r3 is "(1 of 2)" and r5 "(2 of
    // 2)", although r5 is third in the call's own list.
    EXPECT_TRUE(names[2].contains("Outgoing Call, Jan 12") && names[2].endsWith("(1 of 2)")) << names[2].toStdString();
    EXPECT_TRUE(names[3].endsWith("(2 of 2)")) << names[3].toStdString();
}

TEST(CallsButtons, NamesInTooltipsAreNotMarkup) {
    const QString help = QStringLiteral("Call <img src=\"/etc/hostname\"> & Co");
    NativeRoundButton button(QStringLiteral("phone.fill"), PlazaTokens::success, help, 28, 11, false, nullptr);
    EXPECT_EQ(button.accessibleName(), help);
    // Qt shows a tooltip as HTML only when the text looks like rich text. If this were false, the
    // escaped characters would appear literally, as in "&lt;img".
    ASSERT_TRUE(Qt::mightBeRichText(button.toolTip()));
    QTextDocument shown;
    shown.setHtml(button.toolTip());
    // The round trip through an HTML document shows that the reader sees the name exactly as
    // given, with its angle brackets, quotes and ampersand.
    EXPECT_EQ(shown.toPlainText(), help);
    EXPECT_FALSE(button.toolTip().contains(u"<img"));
}

// A long book read again (the phones looked up, a search cleared): the place in the list and
// the current row stay, though the rows are measured again in batches.
TEST(CallBookList, ALongBookKeepsItsPlaceWhenItsRowsComeAgain) {
    QSettings().setValue(QStringLiteral("plaza.calls.mode"), QStringLiteral("work"));
    PlazaTestClient client;
    client.signIn();
    // Every request without a route gets a 404, so the rows in this book come from showWork alone.
    client.server.setFallback([](const PlazaHttpRequest&) { return PlazaHttpResponse::error(404, "Not here."); });
    QList<PlazaRIR360Row> rows;
    for (int i = 0; i < 800; ++i) {
        PlazaRIR360Row r;
        r.id = QStringLiteral("k%1").arg(i);
        // Padding to four digits makes the order by name equal the order by index: row 7 is
        // "Client 0007" with "+15125550007".
        r.name = QStringLiteral("Client %1").arg(i, 4, 10, QLatin1Char('0'));
        r.stage = QStringLiteral("won");
        r.phone = QStringLiteral("+1512555%1").arg(i, 4, 10, QLatin1Char('0'));
        rows << r;
    }
    NativeCallBookView book(client.api, [] {}, {}, NativeCallsLinks());
    book.resize(290, 600);
    book.show();
    book.model().showWork(rows);
    QListView* list = book.list();
    // The scroll range grows as batches of rows are measured. Passing 20000 takes an average of
    // over 25 pixels for each of the 800 rows, so by then the range reaches well beyond the 15000
    // used next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->maximum() > 20000; }, 5000));
    list->verticalScrollBar()->setValue(15000);
    // Makes a row inside the visible part current, so the place and the current row are tested
    // together. The assertion on its text below also catches a point that hit no row.
    list->setCurrentIndex(list->indexAt(QPoint(20, 100)));
    const QString current = list->currentIndex().data(Qt::AccessibleTextRole).toString();
    ASSERT_FALSE(current.isEmpty());
    book.model().showWork(rows);
    // However long measuring the rows again takes (a busy machine), the list gets back to its place.
    QScrollBar* bar = list->verticalScrollBar();
    // Both conditions are needed: the value alone could still read 15000 before the new measuring
    // has begun, and the range alone says nothing about the place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 20000 && bar->value() == 15000; }, 10000))
        << "at " << bar->value() << " of " << bar->maximum();
    // Waits a little longer to catch a late batch that would move the list after it had already
    // come back.
    QTest::qWait(100);
    EXPECT_EQ(bar->value(), 15000);
    EXPECT_EQ(list->currentIndex().data(Qt::AccessibleTextRole).toString(), current);

    // Rows that come again while the earlier ones are still measured (the list meanwhile cut
    // short at the first batch) keep the place too, not the short list's end.
    book.model().showWork(rows);
    // One turn of the event loop is enough to start measuring again but not to finish it. The
    // range is then below 15000, and a scroll bar cannot hold a value above its maximum, so its
    // own value no longer tells the place.
    QCoreApplication::processEvents();
    ASSERT_LT(bar->maximum(), 15000) << "the rows are measured again";
    // The second refresh starts in that shortened state. The list must carry 15000 over from
    // before the first one; saving the bar's present value would lose it.
    book.model().showWork(rows);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 20000 && bar->value() == 15000; }, 10000))
        << "at " << bar->value() << " of " << bar->maximum();
}

// "Message" hands the client's number to the desktop's text message application; when none
// takes it the card says so, and the next action that goes through takes the line away.
TEST_F(CallsView, MessageSaysSoWhenNoApplicationSendsTexts) {
    PlazaCustomerCall call;
    call.id = QStringLiteral("c1");
    call.customer_number = QStringLiteral("+15125550126");
    call.direction = QStringLiteral("inbound");
    call.status = QStringLiteral("completed");
    call.created_at = QStringLiteral("2026-01-14T12:00:00Z");
    call.client_name = QStringLiteral("Northwind Dental");
    NativeContactCard card(h.client.api, call, {call}, [] {}, NativeCallsLinks(&urls, &apps));
    card.resize(700, 900);
    card.show();
    // Finds a button by its accessible name and gives null if there is none, which is why both
    // names are asserted before anything is clicked.
    const auto button = [&](const QString& name) -> QAbstractButton* {
        for (auto* b : card.findChildren<NativeRoundButton*>())
            if (b->accessibleName() == name) return b;
        return nullptr;
    };
    auto* problem = card.findChild<QLabel*>("linkProblem");
    ASSERT_TRUE(problem && button("Message") && button("Meet"));
    EXPECT_FALSE(problem->isVisible());
    // The fake still records the link but reports that nothing opened it, so the attempt and the
    // message shown for it can both be checked.
    urls.result = false;
    button("Message")->click();
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.last().scheme(), "sms");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), "No application on this computer sends text messages.");
    // The alert role marks the line as a warning for assistive technology, not as ordinary label
    // text.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(problem)->role(), QAccessible::AlertMessage);
    urls.result = true;
    button("Message")->click();
    EXPECT_FALSE(problem->isVisible());
}
