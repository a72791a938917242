// The operations against the sandbox service: every read decodes its sample data, and the
// writes the screens rely on change the sandbox's state the way the service would.
#include "api/books.h"
#include "api/documents.h"
#include "api/market_scan.h"
#include "api/payments.h"
#include "api/payroll.h"
#include "api/portals.h"
#include "api/posts.h"
#include "api/proposals.h"
#include "api/support.h"

#include "support/loopback.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

namespace {

// Gives each test its own loopback server with the sandbox installed and a client signed in as
// u-1. Writes change that server's state, so tests can alter or delete sample data without
// affecting one another.
class SandboxBusinessOps : public ::testing::Test {
protected:
    PlazaTestClient client;
    TestPlazaAPI& api = client.api;

    void SetUp() override {
        // The sandbox is installed first because the session and its token are entered into the
        // state it returns. The cookie is the key in both maps and must equal the one the client
        // signs in with; the token must match the one in the client's session.
        PlazaSandboxState& state = client.server.installSandbox();
        state.sessions.insert("business-cookie", QStringLiteral("u-1"));
        state.csrf.insert("business-cookie", "business-csrf");
        client.signIn(QStringLiteral("business-cookie"), testSession(QStringLiteral("u-1"), QStringLiteral("business-csrf")));
    }
};

}  // namespace

// Calls the read operations one after another. A reply that doesn't decode throws and ends the
// test, so even the loosest check proves that the sample data fits the types. The ids and counts
// are those of the sandbox's sample data and have to change with it.
TEST_F(SandboxBusinessOps, ReadsDecode) {
    EXPECT_FALSE(runTask(documentsHub(api)).items.isEmpty());
    EXPECT_EQ(runTask(legacyDocuments(api, "c-1004")).size(), 1);
    EXPECT_EQ(runTask(envelope(api, "e1")).id, "e1");
    EXPECT_FALSE(runTask(proposalCatalog(api)).services.isEmpty());
    const PlazaMarketScanIndex scans = runTask(marketScans(api));
    ASSERT_FALSE(scans.scans.isEmpty());
    EXPECT_TRUE(runTask(marketScan(api, "s1")).report.has_value());
    // A failed scan is still a readable record: the call succeeds and the reason is in its error
    // field.
    EXPECT_EQ(runTask(marketScan(api, "s3")).error, QStringLiteral("The website did not answer."));
    const PlazaBooksReport report = runTask(booksReport(api, "2026-01-01", "2026-12-16"));
    EXPECT_GT(report.revenue, 0);
    // Ties the three figures together instead of fixing amounts, so the sample entries can change
    // without breaking the check.
    EXPECT_EQ(report.net_income, report.revenue - report.expenses);
    const PlazaBooksRegister page = runTask(booksRegister(api, "2026-01-01", "2026-12-31", "", 10));
    // The total counts all matching entries, not those on the page: at least 250 against the 100
    // returned.
    EXPECT_GE(page.total, 250);
    EXPECT_EQ(page.entries.size(), 100);
    EXPECT_EQ(runTask(booksReconciliation(api, "a1000", "2026-12-31")).bank_account_id, "a1000");
    EXPECT_EQ(runTask(payrollOverview(api)).settings.frequencyLabel(), "Every two weeks");
    // Passing a day selects the pay period, here an earlier one that has already been exported.
    EXPECT_EQ(runTask(payrollOverview(api, QStringLiteral("2026-11-16"))).period.status, "Exported");
    EXPECT_EQ(runTask(paymentCards(api, "c-1001")).cards.size(), 1);
    EXPECT_FALSE(runTask(supportBoard(api)).tasks.isEmpty());
    EXPECT_EQ(runTask(supportClient(api, "c-1001")).client.key, "c-1001");
    EXPECT_FALSE(runTask(postsFeed(api)).posts.isEmpty());
    EXPECT_FALSE(runTask(portalAccounts(api)).accounts.isEmpty());
    EXPECT_FALSE(runTask(portalAccess(api)).clients.isEmpty());
    EXPECT_EQ(runTask(portalDashboard(api, "pa1", 90)).range, 90);
    EXPECT_EQ(runTask(portalReport(api, "pr1")).id, "pr1");
}

// Having no Google connection is a normal result, not an exception. The caller gets either a
// document address or an address at which to connect.
TEST_F(SandboxBusinessOps, GoogleHandOffBothOutcomes) {
    const auto ready = runTask(googleSignatureDoc(api, "e1"));
    ASSERT_TRUE(ready.isReady());
    EXPECT_TRUE(ready.asReady()->url.path().startsWith("/document/d/"));
    const auto connect = runTask(googleSignatureDoc(api, "e2"));
    ASSERT_TRUE(connect.isNeedsGoogle());
    EXPECT_EQ(connect.asNeedsGoogle()->connectURL.path(), "/api/native/google/start");
    // Being asked to connect Google must not sign the user out of the app.
    EXPECT_TRUE(api.session().has_value());
}

// Follows one task through its life. The steps build on each other: the detail read near the end
// counts the subtask, comment and minutes added before it.
TEST_F(SandboxBusinessOps, SupportTaskLifecycle) {
    const PlazaSupportTask task = runTask(createSupportTask(api, "Swap footer logo", "c-1001"));
    EXPECT_EQ(task.status, "To do");
    const PlazaSupportTask sub = runTask(createSupportSubtask(api, "Export SVG", task));
    EXPECT_EQ(sub.parent_id, task.id);
    // The update returns a new copy and leaves the local task at its old version, which is what
    // makes the next update stale.
    const PlazaSupportTask changed = runTask(updateSupportTask(api, task, "status", "In progress"));
    EXPECT_EQ(changed.version, task.version + 1);
    // A stale version is refused by the service with its own sentence.
    try {
        runTask(updateSupportTask(api, task, "priority", "Urgent"));
        ADD_FAILURE() << "stale version accepted";
    } catch (const PlazaAPIError& e) {
        EXPECT_EQ(e.kind(), PlazaAPIError::Kind::server);
    }
    // Logged by task id alone, with no version passed, so the stale local copy doesn't matter from
    // here on.
    runTask(logSupportTime(api, task.id, 30, "Call"));
    runTask(addSupportTaskComment(api, task.id, "Sent to client"));
    // The length is explicit because the data starts with a zero byte: 2 control bytes, 4 letters
    // and FF make 7. Read as a C string it would be empty.
    const QByteArray bytes("\x00\x01logo\xff", 7);
    const PlazaSupportFile file = runTask(attachSupportFile(api, task.id, "logo.svg", bytes));
    EXPECT_EQ(file.size, 7);
    EXPECT_EQ(runTask(downloadSupportFile(api, file.id)), bytes);
    const PlazaSupportTaskDetail detail = runTask(supportTask(api, task.id));
    EXPECT_EQ(detail.minutes, 30);
    EXPECT_EQ(detail.comment_list.size(), 1);
    EXPECT_EQ(detail.subtask_list.size(), 1);
    // The action names what the timer button would do next, so it is "start" while no timer runs
    // and turns to "stop" once one does.
    EXPECT_EQ(detail.timerAction(), "start");
    runTask(trackSupportTime(api, task.id, "start"));
    EXPECT_EQ(runTask(supportTask(api, task.id)).timerAction(), "stop");
    // Read before the two removals so that the checks compare with the earlier sizes and don't
    // depend on how many samples there are.
    const PlazaSupportBoard before = runTask(supportBoard(api));
    runTask(deleteSupportView(api, "v1"));
    runTask(stopSupportRecurring(api, "rc2"));
    const PlazaSupportBoard board = runTask(supportBoard(api));
    EXPECT_EQ(board.views->size(), before.views->size() - 1);
    EXPECT_EQ(board.recurring->size(), before.recurring->size() - 1);
}

// Sends the same charge twice with one request key, as a retry after a lost reply would. The
// second call must return the first receipt and take no more money.
TEST_F(SandboxBusinessOps, ChargeWithOneRequestKeyChargesOnce) {
    const PlazaOpenInvoices before = PlazaAPI::decodeReply<PlazaOpenInvoices>(
        runTask(api.send(QStringLiteral("/api/payments-terminal/invoices"), "GET", std::nullopt)));
    // at(0) needs at least one open invoice in the sandbox, whereas value(0) on the next line
    // gives a default card if the client has none.
    const PlazaOpenInvoice invoice = before.invoices.at(0);
    const PlazaPaymentCard card = runTask(paymentCards(api, invoice.client_id)).cards.value(0);
    const PlazaChargeReceipt first = runTask(chargeInvoice(api, invoice, card, "key-1"));
    const PlazaChargeReceipt again = runTask(chargeInvoice(api, invoice, card, "key-1"));
    EXPECT_EQ(first.amount, invoice.amount);
    // The same time on both receipts shows that the second call returned the stored charge instead
    // of making a new one.
    EXPECT_EQ(again.at, first.at);
    const PlazaOpenInvoices after = PlazaAPI::decodeReply<PlazaOpenInvoices>(
        runTask(api.send(QStringLiteral("/api/payments-terminal/invoices"), "GET", std::nullopt)));
    // The open total falls by the amount once. With an invoice of 500 and a total of 2000 it must
    // be 1500, even after two calls.
    EXPECT_EQ(after.total, before.total - invoice.amount);

    runTask(managePaymentSchedule(api, "plan1", "pause"));
    const PlazaCreatedID refund = runTask(requestPaymentRefund(api, "pay-12", 1000, "Duplicate"));
    EXPECT_EQ(runTask(decidePaymentRefund(api, refund.id, "decline", "")).status, "Declined");
}

// Walks one period from approved to exported and back to draft. The order matters, as each call
// starts from the status the previous one left.
TEST_F(SandboxBusinessOps, PayrollApproveExportReopen) {
    const PlazaPayrollPeriod approved = runTask(payrollAction(api, "2026-12-14", "approve"));
    EXPECT_EQ(approved.status, "Approved");
    const PlazaPayrollExport exported = runTask(exportPayroll(api, "2026-12-14"));
    EXPECT_TRUE(exported.csv.startsWith("name,"));
    EXPECT_EQ(exported.period.status, "Exported");
    EXPECT_EQ(runTask(payrollAction(api, "2026-12-14", "reopen")).status, "Draft");
    // Saved after the period is back in draft, then read through a new overview, so the check sees
    // stored data and not a local copy.
    runTask(savePayrollNotes(api, "2026-12-14", "Check Leo's rate"));
    runTask(removePayrollAdjustment(api, "adj-2026-12-14"));
    EXPECT_EQ(runTask(payrollOverview(api, QStringLiteral("2026-12-14"))).period.notes, "Check Leo's rate");
}

// Several ids hold "/" or "&" and reach the right record only if they are encoded as one part of
// the path. Calls without a check of their own still count, because a refusal throws and fails the
// test.
TEST_F(SandboxBusinessOps, BooksAndPortalWrites) {
    runTask(voidBooksBill(api, "b/1", "2026-12-16"));
    runTask(setBooksSourceLinked(api, true));
    runTask(setBooksCompany(api, "Halvorn Digital LLC"));
    EXPECT_FALSE(runTask(postBooksSource(api, "wi/1", "invoice", std::nullopt)).id.isEmpty());
    // Of the two rows one is new and one is already known, so the import has to skip a duplicate
    // without refusing the rest.
    const PlazaBooksImportResult imported = runTask(importBooksBankRows(
        api, "a1000", {{"2026-12-16", "STRIPE PAYOUT", 12000, "po1"}, {"2026-12-14", "FIGMA INC", -45000, ""}}));
    EXPECT_EQ(imported.imported, 1);
    EXPECT_EQ(imported.duplicates, 1);
    EXPECT_EQ(runTask(matchBooksBankRow(api, "br4", "jbp1")).id, "jbp1");
    // Undoes the match made just above, so row br4 is free again afterwards.
    runTask(unmatchBooksBankRow(api, "br4"));
    EXPECT_FALSE(runTask(categorizeBooksBankRow(api, "br&3", "a6000")).id.isEmpty());

    runTask(acknowledgePortalAlert(api, "al1"));
    const PlazaCreatedID report = runTask(createPortalReport(api, "pa1", "2026-12"));
    // Publishing is confirmed by reading the report again under the id that its creation returned.
    runTask(setPortalReportPublished(api, report.id, true));
    EXPECT_TRUE(runTask(portalReport(api, report.id)).published);
    const PlazaPortalInvite invite = runTask(invitePortalPerson(api, "pa1", "Sam", "sam@brightdental.example"));
    EXPECT_EQ(invite.expires_days, 7);
    runTask(removePortalPerson(api, "pp1", "pa1"));

    // The same post object is used for both calls, so marking it read must not make it too old for
    // the decision that follows.
    const PlazaReviewPost post = runTask(postsFeed(api)).posts.at(0);
    runTask(markPostRead(api, post));
    EXPECT_EQ(runTask(decidePost(api, post, true, "")).title, post.title);
}
