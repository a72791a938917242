// The payment desk as a screen reader outside the process reads it.
#include "reader_fixture.h"

#include "app/section_column.h"
#include "app/sidebar.h"
#include "design/buttons.h"
#include "money/money_text.h"
#include "payments/payments_view.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>

namespace {

class PaymentDeskRead : public ScreenReaderTest {
protected:
    // Bookkeeping › All payments, loaded.
    NativePaymentsView* openDesk() {
        NativeSidebarRow* books = client.sidebarRow(QStringLiteral("Bookkeeping"));
        if (!books) return nullptr;
        QTest::mouseClick(books, Qt::LeftButton);
        NativeSectionPageRow* allPayments = nullptr;
        if (!PlazaShippedClient::waitFor([&] {
                for (auto* row : client.window()->findChildren<NativeSectionPageRow*>())
                    if (row->isVisible() && row->accessibleName() == QLatin1String("All payments")) allPayments = row;
                return allPayments != nullptr;
            }))
            return nullptr;
        QTest::mouseClick(allPayments, Qt::LeftButton);
        NativePaymentsView* desk = nullptr;
        PlazaShippedClient::waitFor([&] {
            desk = client.shown<NativePaymentsView>();
            return desk && desk->desk().invoices && !desk->desk().loadInFlight;
        });
        return desk;
    }
};

// What is confirmed with money is read out: the charge button says the amount it charges, as
// drawn, and the review's rows (the amount, the card) are elements of their own, reached after
// the review is opened with the reader's own press.
TEST_F(PaymentDeskRead, TheChargeReviewReadsTheAmountItConfirmsAndItsRows) {
    NativePaymentsView* desk = openDesk();
    ASSERT_TRUE(desk);
    const QString chargeCedar = QStringLiteral("Charge card Cedar Roofing Co.");
    ASSERT_TRUE(readUntil([&](const PlazaReadElement& t) {
        const PlazaReadElement* b = t.named(chargeCedar, "push button");
        return b && b->has("sensitive");
    })) << lastTree();
    ASSERT_TRUE(reader.act(chargeCedar, "push button")) << reader.error().toStdString();
    const QString sheet = QStringLiteral("Charge card");
    ASSERT_TRUE(readUntil(
        [&](const PlazaReadElement& t) {
            const PlazaReadElement* b = t.named("Review charge", "push button");
            return b && b->has("sensitive");
        },
        sheet))
        << lastTree();
    ASSERT_TRUE(reader.act("Review charge", "push button")) << reader.error().toStdString();

    ASSERT_TRUE(desk->desk().chargeInvoice());
    const QString amount = plazaMoneyText(desk->desk().chargeInvoice()->amount);
    const std::optional<PlazaPaymentCard> card = desk->desk().chosenCard();
    ASSERT_TRUE(card);
    const QString cardText = card->card_type + QStringLiteral(" ending ") + card->last4;
    // The button as drawn, once the review takes presses.
    PlazaButton* drawn = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        drawn = nullptr;
        for (PlazaButton* b : desk->openSheet() ? desk->openSheet()->findChildren<PlazaButton*>() : QList<PlazaButton*>{})
            if (b->isVisible() && b->text().startsWith(QLatin1String("Confirm charge"))) drawn = b;
        return drawn && drawn->isEnabled();
    }));
    EXPECT_EQ(drawn->text().toStdString(), ("Confirm charge " + amount).toStdString());

    const PlazaReadElement* review = nullptr;
    ASSERT_TRUE(readUntil(
        [&](const PlazaReadElement& t) {
            review = t.find([](const PlazaReadElement& e) { return e.name.startsWith(QLatin1String("Review: charge")); });
            const PlazaReadElement* confirm =
                t.find([](const PlazaReadElement& e) { return e.role == "push button" && e.name.startsWith("Confirm charge"); });
            return review && confirm && confirm->has("sensitive");
        },
        sheet))
        << lastTree();
    const PlazaReadElement* confirm =
        tree.find([](const PlazaReadElement& e) { return e.role == "push button" && e.name.startsWith("Confirm charge"); });
    EXPECT_EQ(confirm->name.toStdString(), drawn->text().toStdString()) << lastTree();

    // The review's rows, each read with its label, inside the review.
    review = tree.find([](const PlazaReadElement& e) { return e.name.startsWith(QLatin1String("Review: charge")); });
    ASSERT_TRUE(review);
    const auto row = [&](const QString& label, const QString& value) {
        return review->find([&](const PlazaReadElement& e) {
            return &e != review && e.name.startsWith(label) && e.name.contains(value);
        });
    };
    EXPECT_TRUE(row(QStringLiteral("Amount"), amount)) << lastTree();
    EXPECT_TRUE(row(QStringLiteral("Card"), cardText)) << lastTree();
    // The sandbox's terminal is in test mode: the sheet says no real money moves.
    EXPECT_TRUE(tree.named(QStringLiteral("Sandbox charge: no real money moves."))) << lastTree();
}

// History's row menu, opened with the Menu key in the smallest window: a screen reader finds it
// in the tree while it is open, with its choices, and it opens inside the window.
TEST_F(PaymentDeskRead, HistorysRowMenuIsInTheTreeAndInsideTheWindow) {
    // Opened from the section column, then the window at its smallest (the column steps aside).
    NativePaymentsView* desk = openDesk();
    ASSERT_TRUE(desk);
    client.window()->resize(1000, 600);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return client.window()->width() == 1000; }));
    desk->desk().setTab(PlazaPaymentsDesk::historyTab);
    QListView* list = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        list = desk->historyList();
        return list && list->isVisible() && list->model()->rowCount() > 0;
    }));
    client.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(client.window()));
    // The first row that offers an action (a refund, an edit).
    PlazaPaymentsDesk& d = desk->desk();
    const QList<PlazaPayment> rows = d.matchingPayments();
    int row = 0;
    while (row < rows.size() && !d.canOfferRefund(rows[row], d.refundState()) && !d.canEditPayment(rows[row])) ++row;
    ASSERT_LT(row, list->model()->rowCount());
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Menu);
    QMenu* menu = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() && !menu->actions().isEmpty();
    }));
    const QString name = menu->accessibleName();
    ASSERT_TRUE(name.startsWith(QLatin1String("Actions of "))) << name.toStdString();
    const QString firstChoice = menu->actions().first()->text();

    EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
        const PlazaReadElement* popup = t.named(name);
        return popup && popup->named(firstChoice);
    })) << lastTree();
    const PlazaReadElement* popup = tree.named(name);
    ASSERT_TRUE(popup) << lastTree();
    EXPECT_EQ(popup->role.toStdString(), "popup menu");
    const PlazaReadElement* frame = tree.children.isEmpty() ? nullptr : &tree.children.first();
    ASSERT_TRUE(frame && frame->role == "frame") << lastTree();
    EXPECT_TRUE(frame->bounds.contains(popup->bounds))
        << "window " << frame->bounds.x() << "," << frame->bounds.y() << " " << frame->bounds.width() << "x"
        << frame->bounds.height() << ", menu " << popup->bounds.x() << "," << popup->bounds.y() << " "
        << popup->bounds.width() << "x" << popup->bounds.height();
    menu->close();
}

// A refund request's "Review" menu, opened by the reader's own press in the smallest window: it
// is in the tree while it is open, named as its button, with its choices, inside the window.
TEST_F(PaymentDeskRead, ARefundRequestsReviewMenuIsInTheTreeWhileOpen) {
    // Opened from its section, then the window made small (the section column steps aside there).
    NativePaymentsView* desk = openDesk();
    ASSERT_TRUE(desk);
    client.window()->resize(1000, 600);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->desk().refunds.has_value(); }));
    desk->desk().setTab(PlazaPaymentsDesk::refundsTab);
    client.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(client.window()));
    const PlazaReadElement* button = nullptr;
    ASSERT_TRUE(readUntil([&](const PlazaReadElement& t) {
        button = t.find([](const PlazaReadElement& e) {
            return e.role == "push button" && e.name.startsWith(QLatin1String("Review refund request of ")) && e.has("sensitive");
        });
        return button != nullptr;
    })) << lastTree();
    const QString name = button->name;
    ASSERT_TRUE(reader.act(name, "push button")) << reader.error().toStdString();
    QMenu* menu = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() && !menu->actions().isEmpty();
    }));
    QStringList choices;
    for (QAction* a : menu->actions()) choices << a->text();

    EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
        const PlazaReadElement* popup = t.find([&](const PlazaReadElement& e) { return e.role == "popup menu" && e.name == name; });
        return popup && popup->named(choices.last());
    })) << lastTree();
    const PlazaReadElement* popup = tree.find([&](const PlazaReadElement& e) { return e.role == "popup menu" && e.name == name; });
    ASSERT_TRUE(popup) << lastTree();
    for (const QString& choice : choices) EXPECT_TRUE(popup->named(choice)) << choice.toStdString() << "\n" << lastTree();
    const PlazaReadElement* frame = tree.children.isEmpty() ? nullptr : &tree.children.first();
    ASSERT_TRUE(frame && frame->role == "frame") << lastTree();
    EXPECT_TRUE(frame->bounds.contains(popup->bounds))
        << "window " << frame->bounds.x() << "," << frame->bounds.y() << " " << frame->bounds.width() << "x"
        << frame->bounds.height() << ", menu " << popup->bounds.x() << "," << popup->bounds.y() << " "
        << popup->bounds.width() << "x" << popup->bounds.height();
    menu->close();
}

// Escape on the card charge's review closes the sheet; on a real display the window gets the
// keyboard back only afterwards, and it comes back to the row's "Charge card" that opened it.
TEST_F(PaymentDeskRead, EscapeOnTheChargeReviewGivesTheKeyboardBackToItsChargeButton) {
    NativePaymentsView* desk = openDesk();
    ASSERT_TRUE(desk);
    const QString chargeCedar = QStringLiteral("Charge card Cedar Roofing Co.");
    QAbstractButton* charge = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* b : desk->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b->accessibleName() == chargeCedar) charge = b;
        return charge != nullptr;
    }));
    QTest::mouseClick(charge, Qt::LeftButton);
    PlazaButton* review = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        review = nullptr;
        for (PlazaButton* b : desk->openSheet() ? desk->openSheet()->findChildren<PlazaButton*>() : QList<PlazaButton*>{})
            if (b->isVisible() && b->text() == QLatin1String("Review charge")) review = b;
        return review && review->isEnabled();
    }));
    QTest::mouseClick(review, Qt::LeftButton);
    QDialog* sheet = desk->openSheet();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (PlazaButton* b : sheet->findChildren<PlazaButton*>())
            if (b->isVisible() && b->isEnabled() && b->text().startsWith(QLatin1String("Confirm charge"))) return true;
        return false;
    }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return QApplication::activeWindow() == sheet; }));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !desk->openSheet(); }));
    EXPECT_TRUE(PlazaShippedClient::waitFor([&] {
        QWidget* f = QApplication::focusWidget();
        return f && f->window() == client.window() && f->accessibleName() == chargeCedar;
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : std::string("no focus"));
}

// "Mark invoice paid" confirmed: the invoice leaves the list, and the keyboard comes back to the
// next row's "Mark paid" (the sheet's own control is gone), not to the tabs at the top.
TEST_F(PaymentDeskRead, MarkInvoicePaidGivesTheKeyboardToTheNextRowsMarkPaid) {
    NativePaymentsView* desk = openDesk();
    ASSERT_TRUE(desk);
    const QList<PlazaOpenInvoice> before = desk->desk().invoices->invoices;
    ASSERT_GE(before.size(), 2);
    const QString first = QStringLiteral("Mark paid ") + before[0].client_name;
    const QString next = QStringLiteral("Mark paid ") + before[1].client_name;
    const auto button = [&](const QString& name) -> QAbstractButton* {
        for (auto* b : desk->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b->accessibleName() == name) return b;
        return nullptr;
    };
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return button(first) != nullptr; }));
    QTest::mouseClick(button(first), Qt::LeftButton);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (sheet = desk->openSheet()) && QApplication::activeWindow() == sheet; }));
    for (QLineEdit* e : sheet->findChildren<QLineEdit*>())
        if (e->placeholderText().startsWith(QLatin1String("How was it paid?"))) QTest::keyClicks(e, "Check 1043");
    PlazaButton* review = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (PlazaButton* b : sheet->findChildren<PlazaButton*>())
            if (b->isVisible() && b->isEnabled() && b->text() == QLatin1String("Review")) review = b;
        return review != nullptr;
    }));
    QTest::mouseClick(review, Qt::LeftButton);
    PlazaButton* confirm = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeWindow());
        for (PlazaButton* b : d ? d->findChildren<PlazaButton*>() : QList<PlazaButton*>{})
            if (b->isVisible() && b->isEnabled() && b->text() == QLatin1String("Mark invoice paid")) confirm = b;
        return confirm != nullptr;
    }));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        const auto& d = desk->desk();
        if (d.busy || !d.invoices) return false;
        for (const PlazaOpenInvoice& inv : d.invoices->invoices)
            if (inv.id == before[0].id) return false;
        return true;
    }));
    EXPECT_TRUE(PlazaShippedClient::waitFor([&] {
        QWidget* f = QApplication::focusWidget();
        return f && f->window() == client.window() && f->accessibleName() == next;
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : std::string("no focus"));
}

}  // namespace
