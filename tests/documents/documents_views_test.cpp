// The documents widgets over the sandbox: the board's columns and cards, the desk's list pane
// (which no page of the client shows), the desk on a draft, and pictures of the board and of
// the desk in light and dark.
#include "documents/documents_board.h"
#include "documents/documents_desk_view.h"
#include "documents/documents_home_view.h"
#include "documents/documents_rules.h"
#include "documents/documents_screen.h"

#include "design/banners.h"
#include "design/buttons.h"
#include "design/headers.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/screen_harness.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DocumentsViews : public ::testing::Test {
protected:
    PlazaTestClient client;
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    FakeClock clock;

    void SetUp() override {
        qputenv("TZ", "UTC");
        client.signInSandbox("u-1");
        clock.current = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC);
    }
};

QAbstractButton* visibleButton(QWidget* root, const QString& text) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->text() == text || b->accessibleName() == text)) return b;
    return nullptr;
}

}  // namespace

TEST_F(DocumentsViews, BoardColumnsCardsAndSearch) {
    NativeDocumentsHome home(client.api, std::nullopt, [] {}, {}, &opener, &clipboard, &clock);
    home.resize(1280, 800);
    home.show();
    ASSERT_TRUE(waitUntil([&] { return home.model().hub() && !home.model().isLoading(); }));
    const auto& columns = home.board()->columns();
    ASSERT_EQ(columns.size(), 4);
    QStringList names;
    for (auto* c : columns) names << c->accessibleName();
    EXPECT_EQ(names, QStringList({"Draft, 12 documents", "Sent, 5 documents", "Opened, 4 documents", "Signed, 7 documents"}));
    // floor((1280 − 84) / 4) = 299.
    EXPECT_EQ(home.board()->columnWidth(), 299);
    EXPECT_EQ(columns[0]->width(), 299);
    // A card speaks its title, client and type; dates of this year leave the year out.
    const QModelIndex first = columns[0]->cardModel()->index(0);
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
              "Cancellation — Keystone Pest Control, Keystone Pest Control, Cancellation form");
    PlazaDocumentCardDelegate delegate;
    delegate.setToday("2026-12-17");
    EXPECT_EQ(delegate.dateText(columns[0]->cardModel()->cards().at(0)), "Dec 16");
    PlazaDocumentSummary old = columns[0]->cardModel()->cards().at(0);
    old.updated_at = "2025-10-02T09:00:00Z";
    EXPECT_EQ(delegate.dateText(old), "Oct 2, 2025");

    // Beside the sidebar and the section column of a launch-size window the board is 790 wide:
    // all four stages stand in sight, and a client's name that one line would cut takes more.
    home.resize(790, 800);
    ASSERT_TRUE(waitUntil([&] {
        const int boardWidth = home.board()->width();
        bool narrowed = true;
        for (auto* c : columns) narrowed &= c->list()->viewport()->width() <= c->width();
        return narrowed && boardWidth <= 790 &&
               QRect(columns[3]->mapTo(home.board(), QPoint(0, 0)), columns[3]->size()).right() <= boardWidth;
    }));
    EXPECT_EQ(home.board()->columnWidth(), 176);
    bool sawLong = false;
    for (auto* c : columns)
        for (const PlazaDocumentSummary& card : c->cardModel()->cards()) {
            const QStringList lines = PlazaDocumentCardDelegate::clientText(card, c->list()->viewport()->width());
            EXPECT_EQ(lines.join(' '), PlazaDocumentRules::cardClient(card)) << card.client_name.toStdString();
            sawLong |= lines.size() > 1;
        }
    EXPECT_TRUE(sawLong);
    home.resize(1280, 800);

    // Typing regroups at once; nothing left gives the text over the board.
    QTest::keyClicks(home.searchField(), "zzz");
    EXPECT_TRUE(home.board()->emptyLabel()->isVisible());
    EXPECT_EQ(home.board()->emptyLabel()->text(), "No documents match “zzz”.");
    EXPECT_EQ(columns[1]->accessibleName(), "Sent, 0 documents");
    home.searchField()->clear();

    // Return on a card opens the desk on it, in a window-modal sheet.
    columns[1]->list()->setFocus();
    columns[1]->list()->setCurrentIndex(columns[1]->cardModel()->index(0));
    const QString id = columns[1]->cardModel()->cards().at(0).id;
    QTest::keyClick(columns[1]->list(), Qt::Key_Return);
    ASSERT_TRUE(home.deskSheet());
    EXPECT_EQ(home.model().deskSelection(), id);
    EXPECT_EQ(home.deskSheet()->windowModality(), Qt::WindowModal);
    home.deskSheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return !home.deskSheet() && !home.model().deskSelection(); }));
}

TEST_F(DocumentsViews, NewMenuAndItsAccess) {
    PlazaDocumentsSheets sheets;
    sheets.invoice = [](QWidget* parent, PlazaAPI&, std::function<void()>, std::function<void(const QString&)>,
                        std::function<void()>) -> QDialog* { return new QDialog(parent); };
    NativeDocumentsHome home(client.api, std::nullopt, [] {}, sheets, &opener, &clipboard, &clock);
    home.show();
    ASSERT_TRUE(waitUntil([&] { return home.model().hub().has_value(); }));
    QStringList entries;
    for (QAction* a : home.newMenu()->actions()) entries << a->text();
    EXPECT_EQ(entries, QStringList({"Worksheet", "Invoice", "Work order change", "Cancellation form"}));
    client.signInSandbox("u-2");
    home.model().load();
    ASSERT_TRUE(waitUntil([&] { return !home.model().isLoading(); }));
    entries.clear();
    for (QAction* a : home.newMenu()->actions()) entries << a->text();
    EXPECT_EQ(entries, QStringList({"Worksheet", "Work order change", "Cancellation form"}));
}

TEST_F(DocumentsViews, DeskListPaneTabsAndStates) {
    NativeDocumentsView desk(client.api, [] {}, std::nullopt, false, &opener, &clipboard);
    desk.resize(1000, 700);
    desk.show();
    ASSERT_TRUE(waitUntil([&] { return desk.model().hub() && desk.model().envelope(); }));
    ASSERT_TRUE(desk.listPane());
    EXPECT_EQ(desk.listPane()->width(), 320);
    EXPECT_EQ(desk.list()->model()->rowCount(), desk.model().visible().size());
    EXPECT_EQ(desk.model().selectedID(), QString("e1"));

    desk.tabSegment("Waiting")->click();
    EXPECT_EQ(desk.model().tab(), "Waiting");
    EXPECT_TRUE(desk.tabSegment("Waiting")->isSelected());
    EXPECT_EQ(desk.list()->model()->rowCount(), 8);
    QTest::keyClicks(desk.searchField(), "qqq");
    ASSERT_TRUE(desk.listState());
    EXPECT_TRUE(visibleButton(&desk, "New") != nullptr);
    desk.searchField()->clear();
    desk.tabSegment("Completed")->click();
    EXPECT_EQ(desk.model().listState(), PlazaDocumentsDeskModel::ListState::rows);

    // A row chosen by keyboard loads its document.
    desk.list()->setFocus();
    desk.list()->setCurrentIndex(desk.list()->model()->index(0, 0));
    QTest::keyClick(desk.list(), Qt::Key_Return);
    const QString chosen = desk.list()->model()->index(0, 0).data(PlazaDocumentCardModel::IdRole).toString();
    EXPECT_EQ(desk.model().selectedID(), chosen);
}

TEST_F(DocumentsViews, DeskOnADraftEditsAndSaves) {
    NativeDocumentsView desk(client.api, [] {}, QString("wo3"), true, &opener, &clipboard);
    desk.resize(1000, 900);
    desk.show();
    ASSERT_TRUE(waitUntil([&] { return visibleButton(&desk, "Edit draft") != nullptr; }));
    EXPECT_TRUE(visibleButton(&desk, "Create signing link"));
    EXPECT_FALSE(visibleButton(&desk, "Copy link"));
    visibleButton(&desk, "Edit draft")->click();
    ASSERT_TRUE(waitUntil([&] { return visibleButton(&desk, "Save draft") != nullptr; }));
    QLineEdit* title = nullptr;
    for (QLineEdit* e : desk.findChildren<QLineEdit*>())
        if (e->isVisible() && e->placeholderText() == "Title") title = e;
    ASSERT_TRUE(title);
    title->selectAll();
    QTest::keyClicks(title, "Booking form");
    visibleButton(&desk, "Save draft")->click();
    ASSERT_TRUE(waitUntil([&] { return !desk.model().isBusy() && !desk.model().isEditing(); }));
    EXPECT_EQ(desk.model().envelope()->title, "Booking form");

    // The signing link: confirmed, then reviewed and copied.
    ASSERT_TRUE(waitUntil([&] { return visibleButton(&desk, "Create signing link") != nullptr; }));
    visibleButton(&desk, "Create signing link")->click();
    ASSERT_TRUE(desk.sendConfirmation());
    QAbstractButton* confirm = visibleButton(desk.sendConfirmation(), "Create signing link");
    ASSERT_TRUE(confirm);
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return visibleButton(&desk, "Copy link") != nullptr; }));
    EXPECT_EQ(desk.model().envelope()->status, "Sent");
    EXPECT_FALSE(visibleButton(&desk, "Edit draft"));
    visibleButton(&desk, "Copy link")->click();
    EXPECT_EQ(clipboard.text(), QUrl(client.server.baseUrl()).resolved(QUrl("/sign/wo3")).toString());
}

// A read that finds a held create while a draft is being edited: the edit form stays as it is
// (the same field, its text and the keyboard on it), the notice says what was found and "Open the
// draft" opens it when pressed.
TEST_F(DocumentsViews, AFoundDraftIsOfferedBesideTheEditFormNotOverIt) {
    NativeDocumentsView desk(client.api, [] {}, QString("wo3"), false, &opener, &clipboard);
    desk.resize(1000, 900);
    desk.show();
    ASSERT_TRUE(waitUntil([&] { return visibleButton(&desk, "Edit draft") != nullptr; }));
    PlazaDocumentsDeskModel& m = desk.model();
    m.setTemplateID("work-order");
    m.setNewTitle("Extra pages");
    m.setNewSigner("Ann");
    m.setNewEmail("a@b.example");
    client.server.loseReplies("POST", "/api/esign", PlazaLostReply::drop, 1);
    client.server.delayReplies("GET", "/api/esign/hub", 400, 1);
    runTask(m.create());
    visibleButton(&desk, "Edit draft")->click();
    QPointer<QLineEdit> title;
    ASSERT_TRUE(waitUntil([&] {
        for (QLineEdit* e : desk.findChildren<QLineEdit*>())
            if (e->isVisible() && e->placeholderText() == "Title") title = e;
        return !title.isNull();
    }));
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, "Typed");
    ASSERT_TRUE(waitUntil([&] { return m.found().has_value() && !m.isLoading(); }));
    ASSERT_TRUE(title) << "the edit form was built again";
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), "Typed");
    EXPECT_TRUE(title->hasFocus());
    ASSERT_TRUE(desk.noticeBanner()->isVisible());
    EXPECT_EQ(desk.noticeBanner()->message(), "The draft was created; only Plaza's answer was lost.");
    QAbstractButton* open = visibleButton(&desk, "Open the draft");
    ASSERT_TRUE(open);
    const QString found = m.found()->id;
    open->click();
    ASSERT_TRUE(waitUntil([&] { return m.envelope() && m.envelope()->id == found; }));
    EXPECT_FALSE(visibleButton(&desk, "Open the draft"));
}

// The home's draft sheet whose create's answer was lost, when the board's read finds the draft:
// the sheet stays open, its fields show that it let go of what was sent, and "Open the draft" in
// it (and on the board's notice) is what opens the desk.
TEST_F(DocumentsViews, TheDraftSheetOffersTheDraftAReadFound) {
    NativeDocumentsHome home(client.api, PlazaDocumentKind::cancellation, [] {}, {}, &opener, &clipboard, &clock);
    home.resize(1100, 800);
    home.show();
    ASSERT_TRUE(waitUntil([&] { return home.newButton()->isEnabled(); }));
    home.newButton()->click();
    ASSERT_TRUE(home.draftSheet());
    auto* sheet = qobject_cast<NativeDocumentDraftSheet*>(home.draftSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    QTest::keyClicks(sheet->signerField(), "Ann");
    QTest::keyClicks(sheet->emailField(), "a@b.example");
    EXPECT_FALSE(sheet->openFoundButton()->isVisible());
    client.server.loseReplies("POST", "/api/esign", PlazaLostReply::drop, 1);
    sheet->createButton()->click();
    ASSERT_TRUE(waitUntil([&] { return home.model().found().has_value() && !home.model().isLoading(); }));
    ASSERT_EQ(home.draftSheet(), sheet) << "the sheet closed by itself";
    EXPECT_FALSE(home.deskSheet()) << "the desk opened by itself";
    EXPECT_EQ(sheet->signerField()->text(), "");
    EXPECT_EQ(sheet->emailField()->text(), "");
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    EXPECT_TRUE(home.noticeBanner()->isVisible());
    ASSERT_TRUE(sheet->openFoundButton()->isVisible());
    sheet->openFoundButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !home.draftSheet() && home.deskSheet(); }));
    home.deskSheet()->reject();
}

// The signing-link confirmation: Return does not lock the document (the action is never the
// default), and the dialog closes when another document is shown under it.
TEST_F(DocumentsViews, SigningLinkConfirmationIsNeverTheDefaultAndFollowsItsDocument) {
    NativeDocumentsView desk(client.api, [] {}, QString("cx&1"), true, &opener, &clipboard);
    desk.resize(1000, 800);
    desk.show();
    ASSERT_TRUE(waitUntil([&] { return visibleButton(&desk, "Create signing link") != nullptr; }));
    client.server.clearRequests();
    visibleButton(&desk, "Create signing link")->click();
    QPointer<QDialog> dialog = desk.sendConfirmation();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    QAbstractButton* confirm = visibleButton(dialog, "Create signing link");
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(static_cast<QPushButton*>(confirm)->isDefault());
    // The keyboard starts on Cancel: Return cancels, and nothing is sent.
    QApplication::setActiveWindow(dialog);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == visibleButton(dialog, "Cancel"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    bool ran = false;
    QMetaObject::invokeMethod(&desk, [&ran] { ran = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_FALSE(desk.model().isBusy());
    for (const PlazaHttpRequest& r : client.server.requests()) EXPECT_NE(r.method, "POST") << r.path.toStdString();
    EXPECT_EQ(desk.model().envelope()->status, "Draft");

    // Opened again, then another document is shown: the dialog goes, nothing is sent.
    visibleButton(&desk, "Create signing link")->click();
    dialog = desk.sendConfirmation();
    ASSERT_TRUE(dialog);
    desk.model().select(QString("wo3"));
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    ASSERT_TRUE(waitUntil([&] { return desk.model().envelope() && desk.model().envelope()->id == "wo3"; }));
    for (const PlazaHttpRequest& r : client.server.requests()) EXPECT_NE(r.method, "POST") << r.path.toStdString();
}

// A long document is read from the keyboard: with its text focused, the page keys, the arrows
// and Ctrl+End move the page it stands on.
TEST(DocumentsDeskKeyboard, ALongTextScrollsFromTheKeyboard) {
    PlazaTestClient c;
    c.signIn();
    const QJsonObject item{{"source", "esign"}, {"id", "L"}, {"title", "Long"}, {"kind", "Retainer"}, {"template", "retainer"},
                           {"client_name", "C"}, {"signer_name", "S"}, {"signer_email", "s@x.example"}, {"status", "Signed"},
                           {"updated_at", "2026-12-01T10:00:00Z"}, {"needs_reminder", false}};
    c.server.route("GET", "/api/esign/hub", [item](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"items", QJsonArray{item}}, {"followups", QJsonArray{}}, {"templates", QJsonArray{}}});
    });
    QStringList lines;
    for (int i = 1; i <= 200; ++i) lines << QStringLiteral("Clause %1: the parties agree to the terms of this section.").arg(i);
    c.server.route("GET", "/api/esign/L", [body = lines.join('\n')](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"id", "L"}, {"source", "esign"}, {"title", "Long"}, {"kind", "Retainer"},
                                                   {"status", "Signed"}, {"body", body}, {"client_name", "C"},
                                                   {"signer_name", "S"}, {"signer_email", "s@x.example"}, {"expires_days", 14}});
    });
    NativeDocumentsView desk(c.api, [] {}, QString("L"), true);
    desk.resize(1000, 600);
    desk.show();
    QLabel* text = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QLabel* l : desk.findChildren<QLabel*>())
            if (l->isVisible() && l->text().startsWith("Clause 1:")) text = l;
        return text != nullptr;
    }));
    QScrollArea* page = nullptr;
    for (QWidget* w = text->parentWidget(); w && !page; w = w->parentWidget()) page = qobject_cast<QScrollArea*>(w);
    ASSERT_TRUE(page);
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_TRUE(text->focusPolicy() & Qt::TabFocus);
    text->setFocus();
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(text, Qt::Key_PageDown);
    const int paged = bar->value();
    EXPECT_GT(paged, 0);
    QTest::keyClick(text, Qt::Key_Down);
    EXPECT_GT(bar->value(), paged);
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(text, Qt::Key_PageUp);
    EXPECT_LT(bar->value(), bar->maximum());
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(DocumentsViews, PicturesOfTheBoardAndTheDesk) {
    NativeDocumentsHome home(client.api, std::nullopt, [] {}, {}, &opener, &clipboard, &clock);
    home.resize(1280, 760);
    home.show();
    ASSERT_TRUE(waitUntil([&] { return home.model().hub() && !home.model().isLoading(); }));
    QString failures = plaza::test::compareInLightAndDark("documents", "board", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&home);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();

    NativeDocumentsView desk(client.api, [] {}, QString("cx&1"), true, &opener, &clipboard);
    desk.resize(1000, 760);
    desk.show();
    ASSERT_TRUE(waitUntil([&] { return visibleButton(&desk, "Create signing link") != nullptr; }));
    failures = plaza::test::compareInLightAndDark("documents", "desk-draft", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&desk);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

namespace {

// The documents page as the router builds it (all kinds: every card of the sandbox), on a
// fixed day.
class DocumentsPage : public ::testing::Test {
protected:
    PlazaScreenHarness h;
    FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC)};
    NativeDocumentsHome* home = nullptr;

    void SetUp() override {
        qputenv("TZ", "UTC");
        h.client.signInSandbox("u-1");
        h.services.clock = &clock;
        registerDocumentsScreen(h.registry, {});
        home = qobject_cast<NativeDocumentsHome*>(
            h.build(PlazaScreenView::documents, PlazaDestination(PlazaScreen::documents, QStringLiteral("Agreements"))));
        ASSERT_TRUE(home);
        ASSERT_TRUE(h.waitFor([&] { return home->model().hub() && !home->model().isLoading(); }));
    }
    // The page at this size, once its columns have taken their width.
    bool sizeTo(QSize size) {
        home->setFixedSize(size);
        const int column = PlazaDocumentRules::columnWidth(size.width());
        return h.waitFor([&] {
            for (auto* c : home->board()->columns())
                if (c->width() != column || (c->list()->isVisible() && c->list()->viewport()->width() != column - 16)) return false;
            return home->board()->width() == size.width();
        });
    }
};

QString describe(const QList<PlazaDocumentCardDelegate::FooterPiece>& pieces) {
    QStringList out;
    for (const auto& p : pieces)
        out << QStringLiteral("%1 [%2,%3 %4]").arg(p.text).arg(p.rect.left()).arg(p.rect.top()).arg(p.rect.width());
    return out.join(QStringLiteral(" | "));
}

}  // namespace

// Each card shows its type and its date whole, then its amount, at any column width from the
// narrowest (a window at its smallest, beside the sidebar and the section column) to the
// widest: on one line where they fit, on more where they do not, and the card is tall enough
// for them.
TEST_F(DocumentsPage, CardsShowTheirTypeAndDateWholeAtEveryColumnWidth) {
    int withAmount = 0;
    for (const int pageWidth : {790, 1600, 964, 510, 936, 1280, 788}) {
        ASSERT_TRUE(sizeTo(QSize(pageWidth, 700))) << pageWidth;
        for (auto* column : home->board()->columns()) {
            auto* delegate = qobject_cast<PlazaDocumentCardDelegate*>(column->list()->itemDelegate());
            ASSERT_TRUE(delegate);
            const int cardWidth = column->list()->viewport()->width();
            const qreal room = PlazaDocumentCardDelegate::contentWidth(cardWidth);
            const QList<PlazaDocumentSummary> cards = column->cardModel()->cards();
            for (int row = 0; row < cards.size(); ++row) {
                const PlazaDocumentSummary& card = cards.at(row);
                const auto pieces = delegate->footer(card, cardWidth);
                SCOPED_TRACE(QStringLiteral("page %1, card %2 %3: %4")
                                 .arg(pageWidth)
                                 .arg(cardWidth)
                                 .arg(card.id, describe(pieces))
                                 .toStdString());
                QStringList type, date, value;
                for (const auto& piece : pieces) {
                    (piece.part == PlazaDocumentCardDelegate::FooterPiece::Part::type   ? type
                     : piece.part == PlazaDocumentCardDelegate::FooterPiece::Part::date ? date
                                                                                         : value)
                        << piece.text;
                    EXPECT_GE(piece.rect.left(), 0);
                    EXPECT_LE(piece.rect.right(), room + 0.01);
                }
                EXPECT_EQ(type.join(u' ').toStdString(), PlazaMoneyHome::typeLabel(card).toStdString());
                EXPECT_EQ(date.join(u' ').toStdString(), delegate->dateText(card).toStdString());
                EXPECT_FALSE(date.join(u' ').isEmpty());
                EXPECT_EQ(value.join(u' ').toStdString(), PlazaDocumentRules::cardValue(card).value_or(QString()).toStdString());
                withAmount += !value.isEmpty();
                // In reading order, none over another.
                for (qsizetype i = 1; i < pieces.size(); ++i) {
                    const QRectF& a = pieces.at(i - 1).rect;
                    const QRectF& b = pieces.at(i).rect;
                    EXPECT_TRUE(b.top() >= a.bottom() || (b.top() == a.top() && b.left() >= a.right())) << i;
                }
                // The card is drawn as tall as its rows need, under the one before it.
                QStyleOptionViewItem option;
                option.rect = QRect(0, 0, cardWidth, 0);
                const QModelIndex index = column->cardModel()->index(row);
                const QRect at = column->list()->visualRect(index);
                EXPECT_EQ(at.height(), delegate->sizeHint(option, index).height());
                if (row > 0) {
                    EXPECT_GT(at.top(), column->list()->visualRect(index.siblingAtRow(row - 1)).bottom());
                }
            }
        }
    }
    EXPECT_GT(withAmount, 6 * 20);
}

// The board as it stands in a window at its launch size (1280 × 820) and at its smallest
// (1000 × 600), beside the sidebar and the section column.
TEST_F(DocumentsPage, PicturesOfTheBoardAtTheLaunchAndTheSmallestWindow) {
    for (const auto& [size, name] : {std::pair{QSize(790, 749), "board-1280x820"}, std::pair{QSize(510, 529), "board-1000x600"}}) {
        ASSERT_TRUE(sizeTo(size)) << name;
        // Drawn as the window the user works in (the active one), whichever window a test before
        // this one showed.
        home->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(home->window()));
        const QString failures = plaza::test::compareInLightAndDark("documents", QString::fromLatin1(name), [&] {
            plaza::test::settleLayouts(home);
            // The search field's hint follows the appearance.
            EXPECT_EQ(home->searchField()->palette().color(QPalette::PlaceholderText), PlazaTokens::faint.current());
            return plaza::test::grab(home);
        });
        EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    }
}

// With Plaza unreachable the first load fails: Agreements says so once, in a load's words (a read
// sends nothing), with one Retry.
TEST(DocumentsUnreachable, AFailedFirstLoadSaysSoOnceWithOneRetry) {
    PlazaTestClient client;
    client.signInSandbox("u-1");
    TestPlazaAPI nowhere(TestPlazaAPI::nowhere(client.server), client.store, client.badge);
    nowhere.setSession(testSession());
    FakeUrlOpener opener;
    FakeClipboard clipboard;
    FakeClock clock;
    NativeDocumentsHome home(nowhere, std::nullopt, [] {}, {}, &opener, &clipboard, &clock);
    home.resize(1280, 800);
    home.show();
    ASSERT_TRUE(waitUntil([&] { return !home.model().error().isEmpty() && !home.model().isLoading(); }));
    QCoreApplication::processEvents();
    QStringList texts, actions;
    for (auto* label : home.findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
    for (auto* b : home.findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) actions << b->text();
    EXPECT_TRUE(texts.contains("Documents could not load")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Plaza could not be reached. Check your connection, then retry.")) << texts.join(" | ").toStdString();
    for (const QString& t : texts) EXPECT_FALSE(t.contains("nothing was sent")) << t.toStdString();
    EXPECT_EQ(actions.count("Retry") + actions.count("Try again"), 1) << actions.join(", ").toStdString();
}
