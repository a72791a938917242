// The boards page against the sandbox: header, columns and their widths, lazily built cards,
// a card dragged onto another column, the lead-set menu, the keyboard (Tab between the board's
// controls and its columns, arrows within a column, a card moved by its menu), what a screen
// reader hears, the page at the minimum window size, and the page in light and dark.
#include "crm_boards/crm_boards_view.h"

#include "crm_boards/crm_card.h"
#include "design/banners.h"
#include "design/theme.h"
#include "platform/fakes.h"
#include "support/layout_checks.h"
#include "support/loopback.h"
#include "support/test_api.h"
#include "support/screenshot/screenshot.h"
#include "design/widgets.h"
#include "core/build_paths.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimeZone>
#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class CRMBoardsView : public ::testing::Test {
protected:
    PlazaTestClient client;
    FakeUrlOpener urls;
    QList<QString> opened;
    std::unique_ptr<NativeCRMBoardsView> view;

    void SetUp() override {
        QSettings().remove(QLatin1String(PlazaCRMBoardsModel::leadSetKey));
        client.signInSandbox("u-1");
    }
    void open(const std::optional<QString>& section, int generated = 0) {
        client.sandbox->generateRows = generated;
        view = std::make_unique<NativeCRMBoardsView>(
            client.api, [this](const PlazaRIR360Row& r, const QList<PlazaRIR360Row>&) { opened.append(r.id); }, [] {},
            &urls);
        view->setSection(section);
        view->resize(1280, 820);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->model().loaded(); }));
        QCoreApplication::processEvents();
    }
};

// The column a widget sits in, or null.
NativeCRMColumn* columnOf(NativeCRMBoardsView* view, QWidget* w) {
    for (NativeCRMColumn* c : view->columns())
        if (c->isAncestorOf(w)) return c;
    return nullptr;
}

// The card's rectangle lies inside its list's visible part.
bool cardInView(NativeCRMCard* card) {
    auto* list = qobject_cast<NativeCRMCardList*>(card->parentWidget()->parentWidget());
    return list && list->viewport()->rect().contains(card->geometry());
}

int postsTo(const PlazaLoopbackServer& server, const QString& suffix) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.method == "POST" && QString::fromUtf8(r.path).endsWith(suffix);
    return n;
}

TEST(CRMBoardsLayout, ColumnWidths) {
    EXPECT_EQ(NativeCRMBoardsView::columnWidth(1000, 4), 229);
    EXPECT_EQ(NativeCRMBoardsView::columnWidth(1000, 5), 220);
    EXPECT_EQ(NativeCRMBoardsView::columnWidth(2000, 4), 360);
    EXPECT_EQ(NativeCRMBoardsView::columnWidth(500, 0), 220);
}

TEST_F(CRMBoardsView, BoardsDrawTheirColumnsAndCardsLazily) {
    open(QStringLiteral("Deal"));
    QStringList names;
    for (auto* c : view->columns()) names << c->name();
    EXPECT_EQ(names, (QStringList{"Worksheet sent", "Invoice sent", "Hot", "Working"}));
    EXPECT_FALSE(view->leadSetButton()->isVisible());
    EXPECT_TRUE(view->banner()->isHidden() || !view->banner()->isVisible());

    view->setSection(QStringLiteral("Lead Generation"));
    view.reset();
    open(std::nullopt, 3000);
    EXPECT_TRUE(view->leadSetButton()->isVisible());
    NativeCRMColumn* inbound = view->column("Inbound");
    ASSERT_TRUE(inbound);
    const auto& rows = view->model().columns().value(0).rows;
    ASSERT_GT(rows.size(), 200);
    EXPECT_GT(inbound->list()->builtCards(), 0);
    EXPECT_LT(inbound->list()->builtCards(), 30);  // only the cards in and near view
    // 200 cards' room at most.
    EXPECT_LT(inbound->list()->contentHeight(), 201 * 120);
    // Scrolling builds the cards that come into view.
    inbound->list()->verticalScrollBar()->setValue(inbound->list()->contentHeight());
    QCoreApplication::processEvents();
    EXPECT_TRUE(inbound->list()->cardFor(rows.value(199)->id));
    EXPECT_FALSE(inbound->list()->cardFor(rows.value(0)->id));
}

TEST_F(CRMBoardsView, ADraggedCardMovesAndTheBoardReloads) {
    open(QStringLiteral("Lead Generation"));
    const auto& columns = view->model().columns();
    ASSERT_FALSE(columns.value(0).rows.isEmpty());
    const PlazaRIR360Row lead = *columns.value(0).rows.front();
    NativeCRMColumn* messaged = view->column("Messaged");
    ASSERT_TRUE(messaged);

    QMimeData mime;
    mime.setText(lead.id);
    const QPoint at = messaged->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(messaged, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(view->model().target(), QStringLiteral("Messaged"));
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(messaged, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(view->model().target());
    ASSERT_TRUE(waitUntil([&] { return view->model().moving().isEmpty() && view->column("Messaged")->list()->cardFor(lead.id); }));
    EXPECT_TRUE(view->model().error().isEmpty()) << view->model().error().toStdString();

    // A text from elsewhere is refused.
    QMimeData other;
    other.setText(QStringLiteral("not a record"));
    QDropEvent refused(at, Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(messaged, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // Double-click opens; Call hands the link to the url opener.
    NativeCRMCard* card = view->column("Messaged")->list()->cardFor(lead.id);
    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(opened.value(0), lead.id);
    if (card->callButton()->isVisible()) {
        card->callButton()->click();
        EXPECT_EQ(urls.opened.value(0).scheme(), QStringLiteral("tel"));
    }
}

TEST_F(CRMBoardsView, SearchFiltersLocallyAndTheLeadSetMenuCounts) {
    open(std::nullopt);
    const int before = int(client.server.requestCount());
    view->searchField()->setText(QStringLiteral("  zzz-no-such "));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->model().count(), 0);
    EXPECT_EQ(int(client.server.requestCount()), before);  // typing does not load
    view->searchField()->clear();

    QMenu* menu = view->leadSetButton()->menu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("Inbound  ")));
    menu->actions()[1]->trigger();
    EXPECT_EQ(view->model().leadSet(), PlazaCRMBoards::LeadSet::outbound);
    EXPECT_EQ(view->columns().value(0)->accessibleName(), QStringLiteral("New"));
}

TEST_F(CRMBoardsView, ColumnsBeyondTheEdgeShowThatTheRowScrolls) {
    open(QStringLiteral("Follow-up"));  // five columns
    view->resize(900, 700);
    QCoreApplication::processEvents();
    QScrollBar* sideways = view->columnsArea()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    EXPECT_FALSE(view->scrollLeftButton()->isVisible());
    ASSERT_TRUE(view->scrollRightButton()->isVisible());
    QTest::mouseClick(view->scrollRightButton(), Qt::LeftButton);
    EXPECT_GT(sideways->value(), 0);
    EXPECT_TRUE(view->scrollLeftButton()->isVisible());
    // To the end: the right button goes; back to the start: the left one goes.
    while (view->scrollRightButton()->isVisible() && sideways->value() < sideways->maximum())
        QTest::mouseClick(view->scrollRightButton(), Qt::LeftButton);
    EXPECT_EQ(sideways->value(), sideways->maximum());
    EXPECT_FALSE(view->scrollRightButton()->isVisible());
    QTest::mouseClick(view->scrollLeftButton(), Qt::LeftButton);
    EXPECT_LT(sideways->value(), sideways->maximum());
    EXPECT_TRUE(view->scrollRightButton()->isVisible());

    // Wide enough for every column: no buttons.
    view->resize(1600, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(sideways->maximum(), 0);
    EXPECT_FALSE(view->scrollLeftButton()->isVisible());
    EXPECT_FALSE(view->scrollRightButton()->isVisible());
}

TEST_F(CRMBoardsView, TabVisitsTheControlsThenEachColumnAndArrowsWalkACard) {
    open(std::nullopt, 3000);
    ASSERT_EQ(QApplication::focusWidget(), view->searchField());  // the page takes the keyboard when shown
    const auto stops = plazaFocusWalk(view.get(), 8);
    const QStringList names = plazaFocusNames(stops);
    EXPECT_THAT(plazaHiddenStops(stops), ::testing::IsEmpty()) << names.join(" | ").toStdString();
    ASSERT_EQ(names.mid(0, 2), (QStringList{"Refresh", "Lead set: Inbound"}));
    // Then one stop per column, on its first card (or the empty column itself), left to right,
    // and round to the search field: no scroll areas, no card buttons.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QWidget* at = stops[size_t(2 + i)].widget;
        ASSERT_TRUE(at);
        EXPECT_EQ(columnOf(view.get(), at), view->columns().value(i));
        const auto& rows = view->model().columns().value(i).rows;
        if (rows.isEmpty()) {
            EXPECT_TRUE(qobject_cast<NativeCRMCardList*>(at));
        } else {
            auto* card = qobject_cast<NativeCRMCard*>(at);
            ASSERT_TRUE(card) << at->metaObject()->className();
            EXPECT_EQ(card->row().id, rows.front()->id);
            EXPECT_TRUE(cardInView(card));
        }
    }
    EXPECT_EQ(names.value(6), QStringLiteral("Search records"));
    EXPECT_EQ(names.value(7), QStringLiteral("Refresh"));

    // Shift+Tab from the search field comes back to the last column.
    view->searchField()->setFocus();
    QTest::keyClick(view->searchField(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(columnOf(view.get(), QApplication::focusWidget()), view->columns().value(3))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");

    // Down walks the Inbound column in order, well past the first screenful; each card is
    // scrolled into view and has the focus.
    NativeCRMColumn* inbound = view->column("Inbound");
    const auto rows = view->model().columns().value(0).rows;
    ASSERT_GT(rows.size(), 200);
    inbound->list()->focusCard(0);
    for (int i = 1; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        auto* card = qobject_cast<NativeCRMCard*>(QApplication::focusWidget());
        ASSERT_TRUE(card) << i;
        ASSERT_EQ(card->row().id, rows.at(i)->id) << i;
        ASSERT_TRUE(cardInView(card)) << i;
    }
    EXPECT_GT(inbound->list()->verticalScrollBar()->value(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(qobject_cast<NativeCRMCard*>(QApplication::focusWidget())->row().id, rows.at(199)->id);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(qobject_cast<NativeCRMCard*>(QApplication::focusWidget())->row().id, rows.at(198)->id);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_EQ(qobject_cast<NativeCRMCard*>(QApplication::focusWidget())->row().id, rows.at(0)->id);
    EXPECT_TRUE(cardInView(qobject_cast<NativeCRMCard*>(QApplication::focusWidget())));
    // The focused card draws its focus.
    auto* focused = qobject_cast<NativeCRMCard*>(QApplication::focusWidget());
    const QImage withFocus = focused->grab().toImage();
    // Tab from a card goes to the next column, not to the card's buttons.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(focused->grab().toImage(), withFocus);
    EXPECT_EQ(columnOf(view.get(), QApplication::focusWidget()), view->columns().value(1));
    // Right and Left step across columns.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(columnOf(view.get(), QApplication::focusWidget()), inbound);
}

TEST_F(CRMBoardsView, ACardsMenuMovesItToAnotherColumnAsADropDoes) {
    open(QStringLiteral("Lead Generation"));
    const PlazaRIR360Row lead = *view->model().columns().value(0).rows.value(0);
    NativeCRMColumn* inbound = view->column("Inbound");
    inbound->list()->focusCard(0);
    auto* card = qobject_cast<NativeCRMCard*>(QApplication::focusWidget());
    ASSERT_TRUE(card);
    // Shift+F10 (like the context-menu key) opens the card's own menu.
    QTest::keyClick(card, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(card->cardMenu()->isVisible());
    card->cardMenu()->close();
    view->activateWindow();
    QApplication::processEvents();
    card->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), card);
    // The card's own menu holds its quick actions and "Move to"; "Move to" lists the board's
    // other columns after the fixed moves (the card's own column is not a choice).
    QStringList menu;
    for (QAction* a : card->cardMenu()->actions())
        if (!a->isSeparator()) menu << a->text();
    EXPECT_EQ(menu.value(0), QStringLiteral("Open record"));
    EXPECT_EQ(menu.last(), QStringLiteral("Move to"));
    QAction* messaged = nullptr;
    QStringList columns;
    for (QAction* a : card->moveMenu()->actions()) {
        if (a->isSeparator()) continue;
        columns << a->text() + (a->isEnabled() ? "" : " (off)");
        if (a->text() == QLatin1String("Messaged")) messaged = a;
    }
    EXPECT_EQ(columns, (QStringList{"Move to Follow-up", "Appointment set", "Inbound (off)", "In contact", "No contact", "Messaged"}));
    ASSERT_TRUE(messaged);

    // The choice runs the drop's change; the card lands in Messaged and keeps the keyboard.
    client.server.clearRequests();
    messaged->trigger();
    ASSERT_TRUE(waitUntil([&] { return view->model().moving().isEmpty() && view->column("Messaged")->list()->indexOf(lead.id) >= 0; }));
    EXPECT_EQ(postsTo(client.server, "/" + lead.id + "/stage"), 1);
    EXPECT_TRUE(view->model().error().isEmpty()) << view->model().error().toStdString();
    auto* moved = qobject_cast<NativeCRMCard*>(QApplication::focusWidget());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->row().id, lead.id);
    EXPECT_EQ(columnOf(view.get(), moved), view->column("Messaged"));
    EXPECT_TRUE(cardInView(moved));

    // An answer that never comes or does not read: one write at the service, the board is read
    // again to show where the card stands, and the record read by id tells that the change is in.
    struct Lost {
        const char* name;
        PlazaLostReply how;
        const char* banner;
    };
    for (const Lost& lost : {Lost{"dropped", PlazaLostReply::drop, "The stage was changed"},
                             Lost{"502", PlazaLostReply::badGateway, "The stage was changed"},
                             Lost{"unreadable", PlazaLostReply::unreadable, "The stage was changed"},
                             Lost{"503 with a message", PlazaLostReply::failedWithMessage, "The stage was changed"}}) {
        SCOPED_TRACE(lost.name);
        const PlazaRIR360Row next = *view->model().columns().value(0).rows.value(0);
        view->column("Inbound")->list()->focusCard(0);
        auto* card = qobject_cast<NativeCRMCard*>(QApplication::focusWidget());
        ASSERT_TRUE(card);
        QAction* contact = nullptr;
        for (QAction* a : card->moveMenu()->actions())
            if (a->text() == QLatin1String("In contact")) contact = a;
        ASSERT_TRUE(contact);
        client.server.clearRequests();
        client.server.loseReplies("POST", "/api/rir360/clients/", lost.how, 1);
        contact->trigger();
        ASSERT_TRUE(waitUntil([&] { return view->model().moving().isEmpty() && view->model().notice().startsWith(next.name); }));
        EXPECT_EQ(postsTo(client.server, "/" + next.id + "/stage"), 1);
        EXPECT_TRUE(view->model().notice().contains(QString::fromLatin1(lost.banner))) << view->model().notice().toStdString();
        EXPECT_TRUE(view->model().error().isEmpty()) << view->model().error().toStdString();
        int reads = 0;
        for (const auto& r : client.server.requests()) reads += r.method == "GET" && QString::fromUtf8(r.path).section(u'?', 0, 0) == QLatin1String("/api/rir360/clients");
        EXPECT_EQ(reads, 1);
        runTask(view->model().load());
        ASSERT_TRUE(waitUntil([&] { return view->model().error().isEmpty(); }));
    }
}

TEST_F(CRMBoardsView, ScreenReadersHearWhoseCardAndHowManyCards) {
    open(QStringLiteral("Lead Generation"));
    NativeCRMCard* card = nullptr;
    for (NativeCRMColumn* c : view->columns())
        for (const PlazaRIR360Row* r : view->model().columns()[view->columns().indexOf(c)].rows)
            if (!card && c->list()->cardFor(r->id) && c->list()->cardFor(r->id)->callButton()->isVisibleTo(c))
                card = c->list()->cardFor(r->id);
    ASSERT_TRUE(card);
    const QString name = card->row().name;
    const auto spoken = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(spoken(card->callButton()), QStringLiteral("Call ") + name);
    EXPECT_EQ(spoken(card->textButton()), QStringLiteral("Text ") + name);
    EXPECT_EQ(spoken(card->moveButton()), QStringLiteral("Move ") + name + QStringLiteral(" to"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card->callButton())->role(), QAccessible::Button);
    // The card itself is an item of its column's list, named for its client.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(card)->role(), QAccessible::ListItem);
    EXPECT_EQ(spoken(card), name);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(card)->state().focusable);
    EXPECT_EQ(card->callButton()->toolTip(), QStringLiteral("Call"));

    // The column's stop reads its title and a proper count.
    for (qsizetype i = 0; i < view->columns().size(); ++i) {
        const qsizetype n = view->model().columns()[i].rows.size();
        const QString count = n == 1 ? QStringLiteral("1 card") : QString::number(n) + QStringLiteral(" cards");
        EXPECT_EQ(spoken(view->columns()[i]->list()), view->columns()[i]->accessibleName() + QStringLiteral(", ") + count);
    }
    view->searchField()->setText(name);
    QCoreApplication::processEvents();
    bool single = false;
    for (NativeCRMColumn* c : view->columns())
        single = single || spoken(c->list()).endsWith(QStringLiteral(", 1 card"));
    EXPECT_TRUE(single);
}

TEST_F(CRMBoardsView, TheMinimumWindowHasNoOverlapsAndNoCutTexts) {
    for (const char* board : {"Lead Generation", "Follow-up", "Deal"}) {
        SCOPED_TRACE(board);
        open(QString::fromLatin1(board));
        view->resize(510, 529);  // the page in the 1000 × 600 window, beside the sidebar and section column
        QCoreApplication::processEvents();
        EXPECT_THAT(plazaOverlappingChildren(view.get()), ::testing::IsEmpty());
        EXPECT_THAT(plazaClippedTexts(view.get()), ::testing::IsEmpty());
        view.reset();
    }
}


// The page at any width from 500 points up (the smallest window beside the sidebar and the
// section column gives it 510, the shell may give it more): no overlaps, no cut texts, nothing
// past an edge, and the board's title whole with the search field beside or under it.
TEST_F(CRMBoardsView, ThePageFitsAnyWidthFromFiveHundredWithItsTitleWhole) {
    for (const char* board : {"Lead Generation", "Follow-up", "Appointment", "Deal"}) {
        open(QString::fromLatin1(board));
        for (const int width : {500, 510, 560, 640, 780, 936, 1100}) {
            SCOPED_TRACE(std::string(board) + " at " + std::to_string(width));
            view->resize(width, 529);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            ASSERT_EQ(view->width(), width) << "the page asks for more room than it is given";

            EXPECT_THAT(plazaOverlappingChildren(view.get()), ::testing::IsEmpty());
            EXPECT_THAT(plazaClippedTexts(view.get()), ::testing::IsEmpty());
            EXPECT_THAT(plaza::test::stickingOut(view.get()), ::testing::IsEmpty());
            PlazaLabel* title = nullptr;
            for (PlazaLabel* l : view->findChildren<PlazaLabel*>())
                if (l->text() == QLatin1String(board) && l->font().pixelSize() >= 20) title = l;
            ASSERT_TRUE(title);
            EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), title->contentsRect().width())
                << "the title is cut";
            const QRect search(view->searchField()->mapTo(view.get(), QPoint(0, 0)), view->searchField()->size());
            EXPECT_TRUE(view->rect().contains(search));
        }
        view.reset();
    }
}

// The Lead Generation board as the smallest window shows it (the page beside the sidebar and the
// section column), in light and dark.
TEST_F(CRMBoardsView, PicturesAtTheSmallestWindow) {
    qputenv("PLAZA_STILL_SPINNERS", "1");
    QApplication::setStyle(QStringLiteral("Fusion"));
    PlazaTheme::instance().refresh();
    client.signInSandbox("u-1");
    view = std::make_unique<NativeCRMBoardsView>(client.api, [](const PlazaRIR360Row&, const QList<PlazaRIR360Row>&) {}, [] {}, &urls);
    view->model().setClock([] { return QDateTime(QDate(2026, 1, 14), QTime(10, 0), QTimeZone::utc()); });
    view->setSection(QStringLiteral("Lead Generation"));
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(510, 529);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return view->model().loaded(); }));
    plaza::test::settleLayouts(view.get());
    const QString failures = plaza::test::compareInLightAndDark("crm_boards", "crm-boards-1000x600", [&] {
        plaza::test::settleLayouts(view.get(), 500);
        return plaza::test::grab(view.get());
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST_F(CRMBoardsView, LightAndDark) {
    qputenv("PLAZA_STILL_SPINNERS", "1");
    open(std::nullopt);
    const QString dir = plazaTestBinDir() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    for (const bool dark : {false, true}) {
        PlazaTheme::instance().setAppearanceOverride(dark);
        QCoreApplication::processEvents();
        const QImage shot = view->grab().toImage();
        shot.save(dir + (dark ? QStringLiteral("/crm_boards_dark.png") : QStringLiteral("/crm_boards_light.png")));
        // The page ground is the background token of that appearance.
        EXPECT_EQ(shot.pixelColor(4, shot.height() - 4).rgb(), PlazaTokens::background.current().rgb());
    }
    PlazaTheme::instance().setAppearanceOverride(std::nullopt);
}

}  // namespace

// With Plaza unreachable the first load fails: the page says so once, in a load's words (a read
// sends nothing), with one Retry, and no empty board under it. Retry once Plaza answers shows
// the board.
TEST(CRMBoardsUnreachable, AFailedFirstLoadSaysSoOnceWithOneRetry) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    TestPlazaAPI nowhere(TestPlazaAPI::nowhere(client.server), client.store, client.badge);
    nowhere.setSession(testSession());
    NativeCRMBoardsView view(nowhere, [](const PlazaRIR360Row&, const QList<PlazaRIR360Row>&) {}, [] {});
    view.resize(1280, 820);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().loaded(); }));
    QCoreApplication::processEvents();
    QStringList texts, actions;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
    for (auto* b : view.findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) actions << b->text();
    EXPECT_THAT(texts, ::testing::Contains(QString("The CRM could not load")));
    EXPECT_THAT(texts, ::testing::Contains(QString("Plaza could not be reached. Check your connection, then retry.")));
    for (const QString& t : texts) EXPECT_FALSE(t.contains("nothing was sent")) << t.toStdString();
    EXPECT_EQ(actions.count("Retry") + actions.count("Try again"), 1) << actions.join(", ").toStdString();
    EXPECT_FALSE(view.banner()->isVisible());
}
