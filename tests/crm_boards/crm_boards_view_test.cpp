// The boards page against the sandbox: header, columns and their widths, lazily built cards,
// a card dragged onto another column, the lead-set menu, and the page in light and dark.
#include "crm_boards/crm_boards_view.h"

#include "crm_boards/crm_card.h"
#include "design/banners.h"
#include "design/theme.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/test_api.h"
#include "core/build_paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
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
