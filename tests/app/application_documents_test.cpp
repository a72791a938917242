// The documents pages in the client as main.cpp assembles it, over the sandbox: Documents ›
// Cancellations from the sidebar, "New cancellation", the draft sheet filled by keyboard and
// "Create draft", then the desk on the new draft, with the exact bodies sent; the cards at the
// launch size and the smallest size of the window.
#include "shipped_client.h"

#include "app/sidebar.h"
#include "design/buttons.h"
#include "design/widgets.h"
#include "documents/documents_board.h"
#include "documents/documents_desk_view.h"
#include "documents/documents_home_view.h"
#include "documents/documents_rules.h"
#include "money/money_views.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QAbstractButton* visibleButton(QWidget* root, const QString& text) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->text() == text || b->accessibleName() == text)) return b;
    return nullptr;
}

// Documents in the sidebar, then its page with this title: false when a step does not come.
bool openDocumentsPage(PlazaShippedClient& c, const QString& page) {
    NativeSidebarRow* documents = c.sidebarRow(QStringLiteral("Documents"));
    if (!documents) return false;
    documents->click();
    QAbstractButton* button = nullptr;
    if (!PlazaShippedClient::waitFor([&] { return (button = visibleButton(c.window(), page)); })) return false;
    button->click();
    return true;
}

}  // namespace

TEST(ApplicationDocuments, NewCancellationOpensTheDeskOnTheDraft) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());

    // Documents in the sidebar, then its Cancellations page.
    ASSERT_TRUE(openDocumentsPage(c, QStringLiteral("Cancellations")));

    NativeDocumentsHome* home = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        home = c.shown<NativeDocumentsHome>();
        return home && home->model().kind() == PlazaDocumentKind::cancellation && home->model().hub() &&
               home->newButton()->isEnabled();
    }));
    EXPECT_EQ(home->newButton()->text(), "New cancellation");
    // The board: four columns, named with their counts.
    ASSERT_EQ(home->board()->columns().size(), 4);
    EXPECT_EQ(home->board()->columns()[0]->accessibleName(), "Draft, 2 documents");

    c.server.clearRequests();
    home->newButton()->setFocus();
    QTest::keyClick(home->newButton(), Qt::Key_Space);
    auto* sheet = qobject_cast<NativeDocumentDraftSheet*>(home->draftSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->titleField()->text(), "Cancellation form");
    EXPECT_FALSE(sheet->createButton()->isEnabled());
    QTest::keyClicks(sheet->signerField(), "Ann Lee");
    QTest::keyClicks(sheet->emailField(), "ann@keystone.example");
    ASSERT_TRUE(sheet->createButton()->isEnabled());
    // Return searches in the client search and does nothing in the other fields: a draft is
    // made only by "Create draft".
    EXPECT_FALSE(sheet->createButton()->isDefault());
    // A refusal shows in the sheet's error line, which a screen reader announces as an alert.
    QAccessibleInterface* errorLine = QAccessible::queryAccessibleInterface(sheet->errorLine());
    ASSERT_TRUE(errorLine);
    EXPECT_EQ(errorLine->role(), QAccessible::AlertMessage);
    sheet->clientField()->setFocus();
    QTest::keyClick(sheet->clientField(), Qt::Key_Return);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (const PlazaHttpRequest& r : c.server.requests())
            if (r.method == "GET" && r.path.startsWith("/api/clients")) return true;
        return false;
    }));
    for (QLineEdit* field : {sheet->titleField(), sheet->signerField(), sheet->emailField()}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_TRUE(sheet->isVisible());
    for (const PlazaHttpRequest& r : c.server.requests()) EXPECT_NE(r.method, "POST") << r.path.toStdString();
    sheet->createButton()->setFocus();
    QTest::keyClick(sheet->createButton(), Qt::Key_Space);

    // The sheet closes, the notice names the draft, and the desk opens on it.
    MoneyHomeSheet* deskSheet = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        deskSheet = qobject_cast<MoneyHomeSheet*>(home->deskSheet());
        return deskSheet && deskSheet->isVisible();
    }));
    EXPECT_FALSE(home->draftSheet());
    EXPECT_EQ(home->model().notice(), "Draft “Cancellation form” created. Review it, then send it with Google eSignature.");
    auto* desk = qobject_cast<NativeDocumentsView*>(deskSheet->content());
    ASSERT_TRUE(desk);
    EXPECT_FALSE(desk->listPane());
    // The sheet's window is named for the document it shows.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return deskSheet->windowTitle() == "Cancellation form"; }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return desk->model().envelope().has_value(); }));
    const QString id = desk->model().envelope()->id;
    EXPECT_EQ(desk->model().selectedID(), id);
    EXPECT_EQ(desk->model().envelope()->status, "Draft");
    EXPECT_TRUE(PlazaShippedClient::waitFor([&] { return visibleButton(desk, "Create signing link") != nullptr; }));
    EXPECT_TRUE(visibleButton(desk, "Edit draft"));

    QList<PlazaHttpRequest> posts;
    for (const PlazaHttpRequest& r : c.server.requests())
        if (r.method == "POST") posts << r;
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].path, "/api/esign");
    EXPECT_EQ(QJsonDocument::fromJson(posts[0].body).object(),
              QJsonObject({{"template", "cancellation"}, {"title", "Cancellation form"}, {"signer_name", "Ann Lee"},
                           {"signer_email", "ann@keystone.example"}, {"fields", QJsonObject{}}}));
    bool askedForIt = false;
    for (const PlazaHttpRequest& r : c.server.requests())
        askedForIt |= r.method == "GET" && r.path == QByteArray("/api/esign/") + QUrl::toPercentEncoding(id);
    EXPECT_TRUE(askedForIt);

    // Escape is "Done": the desk closes and the board reloads with the new draft on it.
    QTest::keyClick(deskSheet, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !home->deskSheet(); }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        return !home->model().isLoading() && home->board()->columns()[0]->accessibleName() == "Draft, 3 documents";
    }));
}

TEST(ApplicationDocuments, TheOwnersInvoiceEntryOpensTheInvoiceSheet) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(openDocumentsPage(c, QStringLiteral("Agreements")));
    NativeDocumentsHome* home = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        home = c.shown<NativeDocumentsHome>();
        return home && !home->model().kind() && home->model().hub();
    }));
    ASSERT_TRUE(home->newMenu());
    QAction* invoice = nullptr;
    for (QAction* a : home->newMenu()->actions())
        if (a->text() == "Invoice") invoice = a;
    ASSERT_TRUE(invoice);
    invoice->trigger();
    QDialog* sheet = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (sheet = home->invoiceSheet()) && sheet->isVisible(); }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Escape cancels: the sheet goes, nothing was created.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !home->invoiceSheet() || !home->invoiceSheet()->isVisible(); }));
    EXPECT_TRUE(home->model().notice().isEmpty());
}

// "New worksheet" opens the proposal builder with the keyboard in its first field, ready to find
// the CRM record, not on "Close".
TEST(ApplicationDocuments, NewWorksheetStartsInTheRecordSearch) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(openDocumentsPage(c, QStringLiteral("Worksheets")));
    NativeDocumentsHome* home = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        home = c.shown<NativeDocumentsHome>();
        return home && home->model().kind() == PlazaDocumentKind::worksheet;
    }));
    EXPECT_EQ(home->newButton()->text(), "New worksheet");
    home->newButton()->setFocus();
    QTest::keyClick(home->newButton(), Qt::Key_Space);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return (sheet = home->worksheetSheet()) && sheet->isVisible(); }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return sheet->focusWidget() != nullptr; }));
    auto* field = qobject_cast<QLineEdit*>(sheet->focusWidget());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), "Find a CRM record");
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !home->worksheetSheet(); }));
}

// Documents › Agreements in a window at its launch size and at its smallest: every card shows
// its type and its date whole, and its amount, within the card, the cards one under another.
TEST(ApplicationDocuments, CardsShowTheirTypeAndDateWholeAtTheLaunchAndTheSmallestWindow) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(openDocumentsPage(c, QStringLiteral("Agreements")));
    NativeDocumentsHome* home = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        home = c.shown<NativeDocumentsHome>();
        return home && !home->model().kind() && home->model().hub() && !home->model().isLoading();
    }));
    for (const QSize size : {QSize(1280, 820), QSize(1000, 600)}) {
        c.window()->resize(size);
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
            if (c.window()->size() != size) return false;
            const int column = PlazaDocumentRules::columnWidth(home->board()->width());
            for (auto* col : home->board()->columns())
                if (col->width() != column || col->list()->viewport()->width() != column - 16) return false;
            return true;
        })) << size.width();
        int withAmount = 0;
        for (auto* column : home->board()->columns()) {
            auto* delegate = qobject_cast<PlazaDocumentCardDelegate*>(column->list()->itemDelegate());
            ASSERT_TRUE(delegate);
            const int cardWidth = column->list()->viewport()->width();
            const QList<PlazaDocumentSummary> cards = column->cardModel()->cards();
            for (int row = 0; row < cards.size(); ++row) {
                const PlazaDocumentSummary& card = cards.at(row);
                SCOPED_TRACE(QStringLiteral("%1 × %2, card %3 on %4").arg(size.width()).arg(size.height()).arg(card.id).arg(cardWidth).toStdString());
                QString type, date, value;
                for (const auto& piece : delegate->footer(card, cardWidth)) {
                    QString& part = piece.part == PlazaDocumentCardDelegate::FooterPiece::Part::type   ? type
                                    : piece.part == PlazaDocumentCardDelegate::FooterPiece::Part::date ? date
                                                                                                        : value;
                    part += (part.isEmpty() ? QString() : QStringLiteral(" ")) + piece.text;
                    EXPECT_GE(piece.rect.left(), 0);
                    EXPECT_LE(piece.rect.right(), PlazaDocumentCardDelegate::contentWidth(cardWidth) + 0.01);
                }
                EXPECT_EQ(type.toStdString(), PlazaMoneyHome::typeLabel(card).toStdString());
                EXPECT_EQ(date.toStdString(), delegate->dateText(card).toStdString());
                EXPECT_FALSE(date.isEmpty());
                EXPECT_EQ(value.toStdString(), PlazaDocumentRules::cardValue(card).value_or(QString()).toStdString());
                withAmount += !value.isEmpty();
                if (row > 0) {
                    const QModelIndex index = column->cardModel()->index(row);
                    EXPECT_GT(column->list()->visualRect(index).top(), column->list()->visualRect(index.siblingAtRow(row - 1)).bottom());
                }
            }
        }
        EXPECT_GT(withAmount, 20);
    }
}
