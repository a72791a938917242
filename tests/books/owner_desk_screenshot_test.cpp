// Pictures of the owner's desk on its Books tab over the sandbox, in light and dark, with and
// without the unclear-result banner.
#include "books/owner_desk_view.h"

#include "platform/fake_seams.h"
#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Compares pictures of the desk and its bill sheet with fixed data, time zone, clock and window
// size, so that a difference comes from the drawing. Each test waits for the model to load, then
// hands the compare helper a callback that grabs the widget. The first test takes one view through
// four states in order, and each picture keeps whatever model fields and scroll position the steps
// before it left.
TEST(OwnerDeskScreens, BooksPageInLightAndDark) {
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    FakeClock clock(QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC));
    auto* model = new NativeOwnerModel(client.api, [] {}, std::nullopt, &clock);
    NativeOwnerView view(model, {}, nullptr);
    view.resize(1180, 900);
    view.show();
    // The register is waited for as well as the books, since later pictures show it.
    ASSERT_TRUE(waitUntil([&] { return model->books && model->register_ && !model->busy(); }));
    EXPECT_TRUE(model->error.isEmpty()) << model->error.toStdString();
    // Pending events run before each grab, so a model change or scroll made just before is drawn.
    const auto shoot = [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(&view);
    };
    QString failures = plaza::test::compareInLightAndDark("books", "owner-desk-books", shoot);
    // Fields set directly reach the view only through notify(), so both are set first and
    // announced once.
    model->booksUncertain = true;
    model->error = QStringLiteral("Quill Plaza returned an unreadable response. Try again. Check Books before posting another copy.");
    model->notify();
    // Differences are gathered and checked at the end, so one mismatch does not keep the later
    // pictures from being compared.
    failures += plaza::test::compareInLightAndDark("books", "owner-desk-unclear", shoot);
    // Further down the page: the bank cards and the register.
    auto* page = view.findChild<QScrollArea*>();
    ASSERT_TRUE(page);
    // The scroll bar clamps this to its range, so a shorter page stops at its foot.
    page->verticalScrollBar()->setValue(1500);
    failures += plaza::test::compareInLightAndDark("books", "owner-desk-bank", shoot);
    // The foot of the page: the register and the recorded documents.
    model->booksUncertain = false;
    model->error.clear();
    model->notify();
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    failures += plaza::test::compareInLightAndDark("books", "owner-desk-records", shoot);
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST(OwnerDeskScreens, BillSheetInLightAndDark) {
    qputenv("TZ", "UTC");
    PlazaTestClient client;
    client.signInSandbox("u-1");
    FakeClock clock(QDateTime(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC));
    auto* model = new NativeOwnerModel(client.api, [] {}, std::nullopt, &clock);
    NativeOwnerView view(model, {}, nullptr);
    view.resize(1180, 900);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return model->books && !model->busy(); }));
    model->prepareBook(NativeOwnerModel::BookForm::bill);
    model->bookParty = "Hostwell Cloud";
    model->bookNumber = "HW-77";
    model->bookLines[0].description = "Hosting";
    model->bookLines[0].quantity = "3";
    model->bookLines[0].unitPriceUSD = "19.99";
    // The second line must exist before bookLines[1] is written.
    model->addBookLine();
    model->bookLines[1].description = "Backups";
    // This line gets no unit price here, while the first is complete: 3 at 19.99 makes 59.97.
    model->bookLines[1].quantity = "1.2345";
    model->notify();
    // The sheet appears some time after notify(), and sheet() may be null until then.
    ASSERT_TRUE(waitUntil([&] { return view.sheet() && view.sheet()->isVisible(); }));
    const QString failures = plaza::test::compareInLightAndDark("books", "owner-desk-bill-sheet", [&] {
        QCoreApplication::processEvents();
        return plaza::test::grab(view.sheet());
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

}  // namespace
