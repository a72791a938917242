// The owner's desk in the client as main.cpp assembles it, against the sandbox: Bookkeeping ›
// Payroll opens the desk on its Payroll tab; the Books tab loads; "New bill" opens the bill
// sheet, typed through its fields; Review hands it to the confirmation, whose "Post bill" sends
// the one request, and the posted bill is listed after the reload.
#include "shipped_client.h"

#include "books/books_list.h"
#include "app/header_bar.h"
#include "app/section_column.h"
#include "books/owner_desk_view.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "support/screenshot/screenshot.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Finds a widget by what the user can see or hear: its accessible name, or its "text" property for
// widgets without a matching name. Hidden widgets are skipped, so a namesake on a page not shown
// is not picked. The first match in findChildren order wins, and no match gives nullptr, which
// callers must check before clicking.
template <class T> T* deskNamed(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>())
        if ((w->accessibleName() == name || w->property("text").toString() == name) && w->isVisible()) return w;
    return nullptr;
}

// The ASSERT returns from this helper only: when a field is missing the failure is recorded, but
// the calling test goes on to its next step.
void type(QWidget* root, const QString& field, const QString& text) {
    QLineEdit* e = deskNamed<QLineEdit>(root, field);
    ASSERT_TRUE(e) << field.toStdString();
    e->setFocus();
    // With the whole text selected, the first key replaces whatever the form filled in; without
    // this the typed text would be added to it.
    e->selectAll();
    QTest::keyClicks(e, text);
}

}  // namespace

TEST(ApplicationBooksDesk, PayrollOpensTheDeskAndANewBillIsPostedOnce) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    c.app->navigation().open(PlazaDestination(PlazaScreen::people, QStringLiteral("Payroll")));
    NativeOwnerView* desk = nullptr;
    // The lambda also keeps the pointer it found. The later comparisons with desk use it to show
    // that switching tabs does not build a second view.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (desk = c.shown<NativeOwnerView>()) != nullptr; }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->model()->tab == "Payroll"; }));

    NativePlazaHeader* header = c.shown<NativePlazaHeader>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(), "Payroll & HR");

    // The Books tab: the header and the section column name what is shown, the same desk stays.
    PlazaIconTab* books = deskNamed<PlazaIconTab>(desk, "Books");
    ASSERT_TRUE(books);
    QTest::mouseClick(books, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->model()->books && !desk->model()->busy(); }));
    // The title is waited for separately, as the books being loaded does not by itself prove that
    // the header has caught up.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return header->title() == QLatin1String("Bookkeeping"); }));
    EXPECT_EQ(c.app->navigation().destination().screen, PlazaScreen::owner);
    EXPECT_EQ(c.shown<NativeOwnerView>(), desk);
    NativeSectionColumn* column = c.shown<NativeSectionColumn>();
    ASSERT_TRUE(column);
    EXPECT_FALSE(column->model().selectedKey().endsWith(QLatin1String(":Payroll"))) << column->model().selectedKey().toStdString();
    // The section column's Payroll brings the Payroll tab back, on the same desk.
    c.app->navigation().open(PlazaDestination(PlazaScreen::people, QStringLiteral("Payroll")));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->model()->tab == "Payroll"; }));
    EXPECT_EQ(c.shown<NativeOwnerView>(), desk);
    EXPECT_EQ(header->title(), "Payroll & HR");
    QTest::mouseClick(books, Qt::LeftButton);
    // The tab is part of this condition because the books were loaded on the first visit: that
    // alone could hold before the click has taken effect.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->model()->books && !desk->model()->busy() && desk->model()->tab == "Books"; }));

    PlazaButton* newBill = deskNamed<PlazaButton>(desk, "New bill");
    ASSERT_TRUE(newBill);
    ASSERT_TRUE(newBill->isEnabled());
    QTest::mouseClick(newBill, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->sheet() && desk->sheet()->isVisible(); }));
    QWidget* sheet = desk->sheet();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 720);
    type(sheet, "Vendor", "Hostwell Cloud");
    type(sheet, "Bill number", "HW-77");
    type(sheet, "Line 1 service or item description", "Hosting");
    type(sheet, "Line 1 quantity", "3");
    type(sheet, "Line 1 unit price (USD)", "19.99");
    PlazaButton* review = deskNamed<PlazaButton>(sheet, "Review");
    ASSERT_TRUE(review);
    // A click on a disabled button does nothing, so the test waits until the sheet accepts the
    // typed values.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return review->isEnabled(); }));
    QTest::mouseClick(review, Qt::LeftButton);

    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->confirmation() && desk->confirmation()->isVisible(); }));
    auto* dialog = qobject_cast<PlazaDialog*>(desk->confirmation());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->titleLabel()->text(), "Post this Books record?");
    // The total is worked out from the typed line: 3 × 19.99 = 59.97.
    EXPECT_EQ(dialog->messageLabel()->text(),
              "Hostwell Cloud \u00B7 HW-77 \u00B7 $59.97 across 1 line(s). Posting creates accounting entries. Review the "
              "dates, line amounts and accounts before continuing.");
    PlazaButton* post = deskNamed<PlazaButton>(dialog, "Post bill");
    ASSERT_TRUE(post);
    QTest::mouseClick(post, Qt::LeftButton);

    // Both conditions must hold in one poll: HW-77 is among the open bills and the model is idle.
    // If the bill is listed while the model is still busy, the poll answers false and is tried
    // again.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (const auto& b : desk->model()->openBills())
            if (b.bill_number == QStringLiteral("HW-77")) return !desk->model()->busy();
        return false;
    }));
    // body keeps the last matching request, so the checks on it below speak for the one post only
    // together with the count of 1.
    int posts = 0;
    QJsonObject body;
    for (const auto& r : c.server.requests())
        if (r.method == "POST" && r.target == "/api/accounting/bills") {
            ++posts;
            body = QJsonDocument::fromJson(r.body).object();
        }
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(body.value("vendor").toString(), "Hostwell Cloud");
    // The request carries the amount in whole cents: $59.97 is sent as 5997.
    EXPECT_EQ(body.value("amount").toInteger(), 5997);
    // The test typed no account, so this one was filled in without the user's help.
    EXPECT_EQ(body.value("lines").toArray().at(0).toObject().value("account_id").toString(), "a6000");
    EXPECT_FALSE(desk->confirmation());
    EXPECT_TRUE(desk->model()->error.isEmpty()) << desk->model()->error.toStdString();
}

// At the smallest window, in light and dark, the customer invoice's sheet (720 wide, 661 tall
// with its lines) stands within the window below its menu bar: its body scrolls instead.
TEST(ApplicationBooksDesk, TheInvoiceSheetFitsTheSmallestWindow) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    // Resized before the desk and its sheet open, so the sheet is first shown over the small
    // window.
    c.window()->resize(1000, 600);
    c.app->navigation().open(PlazaDestination(PlazaScreen::owner, QStringLiteral("Books")));
    NativeOwnerView* desk = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        desk = c.shown<NativeOwnerView>();
        return desk && desk->model()->books && !desk->model()->busy();
    }));
    // The sheet is asked for through the model, without a button: this test is about its size, not
    // the way to it.
    desk->model()->prepareBook(NativeOwnerModel::BookForm::invoice);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->sheet() && desk->sheet()->isVisible(); }));
    QDialog* sheet = desk->sheet();
    const QString shots = qEnvironmentVariable("PLAZA_SHOT_DIR");
    plaza::test::inLightAndDark([&](const QString& scheme) {
        // Positions are read only after the layouts have settled in the new scheme; earlier ones
        // could be left from the scheme before.
        plaza::test::settleLayouts(sheet, 300);
        QRect below = c.window()->geometry();
        // setTop moves the top edge and leaves the bottom where it is, so the room shrinks by the
        // bar: a bar 25 tall in the 600 tall window leaves 575. Without a visible bar the whole
        // window counts.
        if (QMenuBar* bar = c.window()->findChild<QMenuBar*>(); bar && bar->isVisible()) below.setTop(below.top() + bar->height());
        // The sheet is measured with its frame, the window without its own, so a sheet reaching
        // over the window's title bar fails.
        EXPECT_TRUE(below.contains(sheet->frameGeometry()))
            << scheme.toStdString() << ": sheet " << sheet->frameGeometry().y() << "+" << sheet->frameGeometry().height()
            << " over " << below.y() << "+" << below.height();
        // Its buttons are in sight at the foot.
        PlazaButton* cancel = deskNamed<PlazaButton>(sheet, "Cancel");
        ASSERT_TRUE(cancel);
        // The visible region leaves out what parents clip, so a button partly scrolled or pushed
        // out of the sheet gives a smaller rectangle than its size.
        EXPECT_EQ(cancel->visibleRegion().boundingRect().size(), cancel->size()) << scheme.toStdString();
        // The comma makes both saves one statement under the if: pictures are written only when
        // PLAZA_SHOT_DIR names a folder, with the scheme in the file name so that light and dark
        // do not overwrite each other.
        if (!shots.isEmpty()) c.window()->grab().save(shots + "/invoice-sheet-window-" + scheme + ".png"), sheet->grab().save(shots + "/invoice-sheet-" + scheme + ".png");
    });
}
