// What the Books posts put on the wire: the overview, bills and customer invoices with their
// lines, bill payments, receipts, journal entries, accounts and contacts, with ids holding "/"
// and "&" kept inside their path piece.
#include "api/books.h"

#include "operation_test_support.h"

namespace {

// Input shared by the bill and the invoice rows. The total agrees with the lines: 1.5 x 1000 + 2 x
// 25 = 1500 + 50 = 1550. The spaces around the name and the "/" and "&" in the number must reach
// the body unchanged. With "p/1" the bill body gains a party_id; with an empty partyID the invoice
// body has no such key.
PlazaBooksDocumentBody document(const QString& partyID) {
    return PlazaBooksDocumentBody{" Figma ", "INV/7&8", "", 1550, "2026-12-01", "2026-12-31",
                                  {{"Seats", "1.5", 1000, "a6000"}, {"Add-on", "2", 25, "a6100"}}, partyID};
}

// Malformed text or a top-level array gives an empty object, not an error, so keep the expected
// literals valid JSON objects.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

TEST(BooksOpsWire, PostsAndReads) {
    const QByteArray created = R"({"id":"new1"})";
    const QByteArray okReply = R"({"ok":true})";
    const QByteArray overview = R"({"company":"","source_linked":false,"accounts":[],"entries":[],"entry_count":0,
        "bills":[],"customer_invoices":[],"bank_rows":[]})";
    // The bill and the invoice start from the same document but use different keys: vendor or
    // customer, bill_date or issued_on, due_date or due_on. An id in the path is percent-encoded,
    // so "b/1&2" becomes b%2F1%262, while an id in a body stays as it is ("p/1"). The journal
    // entry turns its one amount, 12550, into two lines, a debit on the first account and an equal
    // credit on the second, so the entry balances.
    runOpTable({
        {"overview", [](PlazaAPI& a) { runTask(booksOverview(a)); }, overview, "GET", "/api/accounting", std::nullopt},
        {"bill with a saved vendor", [](PlazaAPI& a) { runTask(createBooksBill(a, document("p/1"))); }, created, "POST",
         "/api/accounting/bills",
         obj(R"({"vendor":" Figma ","bill_number":"INV/7&8","memo":"","amount":1550,"bill_date":"2026-12-01",
             "due_date":"2026-12-31","party_id":"p/1","lines":[
             {"description":"Seats","quantity":"1.5","unit_price_cents":1000,"account_id":"a6000"},
             {"description":"Add-on","quantity":"2","unit_price_cents":25,"account_id":"a6100"}]})")},
        {"invoice with a typed customer", [](PlazaAPI& a) { runTask(createBooksInvoice(a, document(""))); }, created,
         "POST", "/api/accounting/customer-invoices",
         obj(R"({"customer":" Figma ","invoice_number":"INV/7&8","memo":"","amount":1550,"issued_on":"2026-12-01",
             "due_on":"2026-12-31","lines":[
             {"description":"Seats","quantity":"1.5","unit_price_cents":1000,"account_id":"a6000"},
             {"description":"Add-on","quantity":"2","unit_price_cents":25,"account_id":"a6100"}]})")},
        {"bill payment", [](PlazaAPI& a) { runTask(recordBooksBillPayment(a, "b/1&2", 12345, "2026-12-16", "a1000", " ach ")); },
         created, "POST", "/api/accounting/bills/b%2F1%262/payments",
         obj(R"({"amount":12345,"paid_on":"2026-12-16","bank_account_id":"a1000","reference":" ach "})")},
        {"customer receipt",
         [](PlazaAPI& a) { runTask(recordBooksCustomerReceipt(a, "ci/9&x", 500, "2026-12-16", "a1010", "chk 4")); },
         created, "POST", "/api/accounting/customer-invoices/ci%2F9%26x/receipts",
         obj(R"({"amount":500,"received_on":"2026-12-16","deposit_account_id":"a1010","reference":"chk 4"})")},
        {"journal entry", [](PlazaAPI& a) { runTask(postBooksEntry(a, "2026-12-16", " Owner draw ", "a1", "a2", 12550)); },
         created, "POST", "/api/accounting/entries",
         obj(R"({"date":"2026-12-16","memo":" Owner draw ","lines":[{"account_id":"a1","debit":12550},
             {"account_id":"a2","credit":12550}]})")},
        {"account", [](PlazaAPI& a) { runTask(createBooksAccount(a, "1020", "Savings", "Asset", true)); }, okReply, "POST",
         "/api/accounting/accounts", obj(R"({"code":"1020","name":"Savings","type":"Asset","bank":true})")},
        {"new contact", [](PlazaAPI& a) { runTask(createBooksParty(a, "Vendor", "Adobe", "", "", "")); }, created, "POST",
         "/api/accounting/parties", obj(R"({"kind":"Vendor","name":"Adobe","email":"","phone":"","address":""})")},
        {"edited contact",
         [](PlazaAPI& a) { runTask(updateBooksParty(a, "p/2&3", "Adobe", "ap@adobe.example", "1", "Main St", false)); },
         okReply, "PATCH", "/api/accounting/parties/p%2F2%263",
         obj(R"({"name":"Adobe","email":"ap@adobe.example","phone":"1","address":"Main St","active":false})")},
    });
}

// "Vendor" is accepted in the table above, "Employee" is not. The request count is checked as well
// as the failure, because a refusal by the server would also make the outcome differ from ok.
TEST(BooksOpsWire, AContactOfAnotherKindIsRefusedBeforeSending) {
    CannedReplyClient client;
    EXPECT_NE(outcomeOf([&] { runTask(createBooksParty(client.api(), "Employee", "A", "", "", "")); }), ok());
    EXPECT_EQ(client.c.server.requestCount(), 0);
}

}  // namespace
