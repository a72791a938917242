// What the documents, proposals, market scan, books, payroll, payments, support, posts and
// portal operations put on the wire (method, raw path, headers, body), what they make of the
// reply, and the argument checks that refuse before anything is sent.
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

#include <functional>

namespace {

using Call = std::function<QCoro::Task<void>(PlazaAPI&)>;

// One call and the single request it should cause. Rows are filled by position, and four fields in
// a row have the same type, so two swapped values would still compile. The reply must be one the
// call can decode, because the table's loop does not catch failures.
struct BusinessWireCase {
    const char* name;
    Call call;
    QByteArray method;
    QByteArray target;       // raw path and query as sent
    QByteArray body;         // expected JSON body (compared as JSON); empty: no body at all
    QByteArray reply;        // what the server answers (status 200)
};

// Parsing both sides makes key order and spacing irrelevant, while the order inside arrays still
// counts. Malformed text gives a null document, and two null documents are equal, which is why the
// loop first asserts that the expected body parsed.
QJsonDocument businessBody(const QByteArray& b) { return QJsonDocument::fromJson(b); }

// Enough for the operations that just confirm. The decoding test further down reuses it as a reply
// that lacks the fields other operations need.
const QByteArray kBusinessOK = R"({"ok":true})";
const QByteArray kCreated = R"({"id":"new1"})";
// Serves both as a server reply and as the source of sampleTask(), so its values return in
// expected requests: the id "t/1" as t%2F1 in a path and as parent_id in a body, client_key "c1"
// for a subtask, and version 4 in an update. Change them here and those rows must change too.
const QByteArray kSupportTask = R"({"id":"t/1","title":"Fix form","client":"Bright","client_key":"c1","description":"",
  "status":"To do","priority":"High","due_date":"","version":4,"review_required":false})";
const QByteArray kEnvelope = R"({"id":"e1","source":"esign","title":"T","kind":"K","status":"Sent","body":"",
  "client_name":"","signer_name":"","signer_email":"","expires_days":14,"link":"https://sign.example/s/e1"})";
// Also spliced as text into larger payroll replies as the value of "period", with the closing
// brace added after it, so it has to stay one complete JSON object.
const QByteArray kPeriod = R"({"start":"2026-12-14","end":"2026-12-27","frequency":"biweekly","status":"Approved",
  "notes":"","lines":[],"totals":{"seconds":0,"regular_cents":0,"bonus_cents":0,"gross_cents":0,"people":0}})";
const QByteArray kDashboard = R"({"range":30,"sample":true,"generated_at":"x","ga4":{"status":"ok"},"gsc":{"status":"ok"},
  "leads":{"status":"ok"},"website":{"status":"up"}})";

// Goes through the client's own decoder, so the sample has the same form as a task that came from
// the server.
PlazaSupportTask sampleTask() {
    return PlazaAPI::decodeReply<PlazaSupportTask>(kSupportTask);
}
// Just the two fields that the read, approve and send-back requests carry; both are text, so the
// id is expected as "42" in quotes.
PlazaReviewPost samplePost() {
    PlazaReviewPost p;
    p.id = "42";
    p.client_key = "k7";
    return p;
}
// The space in the id shows the two ways it is sent: "oi%201" in the path of an offline payment
// and "oi 1" in the body of a charge. The title is sent as the charge's description, and the
// amount goes out as the same whole number, 125050.
PlazaOpenInvoice sampleInvoice() {
    PlazaOpenInvoice i;
    i.id = "oi 1";
    i.title = "December retainer";
    i.client_id = "c4";
    i.amount = 125050;
    return i;
}
PlazaPaymentCard sampleCard() {
    PlazaPaymentCard c;
    c.payment_profile_id = "pp-9";
    return c;
}

template <class F> Call businessCall(F f) {
    // Gives operations with different result types one signature by awaiting the result and
    // dropping it. A reply that does not decode still throws through the co_await, which the
    // decoding test relies on. The lambda is itself a coroutine and f lives in the closure, not in
    // the coroutine frame, so the Call must outlive the task it returns; the tests run the task to
    // its end while the Call still exists.
    return [f](PlazaAPI& api) -> QCoro::Task<void> { co_await f(api); };
}

// Shared set-up: a client that is signed in before each test, with its own loopback server.
// GoogleTest builds a new fixture for every test, so queued replies and session changes do not
// leak from one test to the next.
class BusinessOpsWire : public ::testing::Test {
protected:
    // Must stay above the two references, which are bound to its members and are initialized in
    // declaration order.
    PlazaTestClient client;
    PlazaLoopbackServer& server = client.server;
    TestPlazaAPI& api = client.api;

    // The operations need a stored cookie, and writes a CSRF token as well; without this they
    // would stop with signedOut before sending.
    void SetUp() override { client.signIn(); }

    // Runs `c` against a canned reply and returns the one request it made.
    PlazaHttpRequest runOnce(const Call& c, const QByteArray& reply, int status = 200) {
        // Forget the requests of earlier rows, so that the count and the first entry below belong
        // to this call.
        server.clearRequests();
        // The canned reply is queued without a path. A call that goes to the wrong address still
        // gets its answer, and the mistake shows up as a clear mismatch of the target instead of
        // an unknown route.
        server.pushFault(PlazaHttpResponse::raw(status, "application/json", reply));
        runTask(c(api));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(server.requestCount(), 1);
        // value(0) gives an empty request when nothing was sent, so the caller's comparisons fail
        // normally instead of reading past the end of the list.
        return server.requests().value(0);
    }
};

}  // namespace

// One row per request, all checked by the loop at the end. Pairs of rows pin the difference
// between a value left out and an empty one: postBooksSource with {} sends no income_account_id,
// but with QString() sends it as ""; payrollOverview() has no query, but with QString() ends in
// "?start=". createEnvelope is the exception to note: an empty client leaves client_id out
// altogether.
TEST_F(BusinessOpsWire, EveryOperationSendsItsRequest) {
    // The samples are captured by copy in the lambdas below, so a Call does not depend on these
    // locals.
    const PlazaSupportTask task = sampleTask();
    const PlazaReviewPost post = samplePost();
    const PlazaOpenInvoice invoice = sampleInvoice();
    const PlazaPaymentCard card = sampleCard();
    // Exactly the largest size accepted. One byte more is refused in ArgumentChecksSendNothing, so
    // the two tests together fix the limit from both sides. The expected body carries the whole
    // file as base64 inside the JSON.
    const QByteArray fiveMB(kPlazaSupportFileMaxBytes, 'x');

    // Ids and query values are encoded as single pieces: "a/b c&d" becomes a%2Fb%20c%26d, and
    // "a+b#c?d/e" becomes a%2Bb%23c%3Fd%2Fe, so no character in them can start a new path part,
    // parameter or fragment. An expected body of "{}" is an empty object that must really be sent;
    // "" on a write means no body at all, as for deleteSupportView, while stopSupportRecurring,
    // also a DELETE, does send "{}". Text typed by the user keeps its spaces, as in " Ends " and "
    // bright.example ".
    const BusinessWireCase cases[] = {
        // documents and e-signature
        {"documentsHub", businessCall([](PlazaAPI& a) { return documentsHub(a); }), "GET", "/api/esign/hub", "",
         R"({"items":[],"followups":[],"templates":[]})"},
        {"legacyDocuments", businessCall([](PlazaAPI& a) { return legacyDocuments(a, "c&1=2"); }), "GET",
         "/api/documents?client=c%261%3D2", "", "[]"},
        {"envelope", businessCall([](PlazaAPI& a) { return envelope(a, "e/1"); }), "GET", "/api/esign/e%2F1", "", kEnvelope},
        {"sendEnvelope", businessCall([](PlazaAPI& a) { return sendEnvelope(a, "e1"); }), "POST", "/api/esign/e1/send", "{}",
         kEnvelope},
        {"sendEnvelope encodes the id", businessCall([](PlazaAPI& a) { return sendEnvelope(a, "a/b c&d"); }), "POST",
         "/api/esign/a%2Fb%20c%26d/send", "{}", kEnvelope},
        {"createEnvelope with a client, nothing trimmed",
         businessCall([](PlazaAPI& a) { return createEnvelope(a, "cancel/1", " Ends ", " Ann ", " a@b.example ", "c 1&2"); }),
         "POST", "/api/esign",
         R"({"template":"cancel/1","title":" Ends ","signer_name":" Ann ","signer_email":" a@b.example ",
             "fields":{},"client_id":"c 1&2"})",
         kEnvelope},
        {"createEnvelope without a client leaves the key out",
         businessCall([](PlazaAPI& a) { return createEnvelope(a, "wo", "", "Ann", "a@b.example", ""); }), "POST", "/api/esign",
         R"({"template":"wo","title":"","signer_name":"Ann","signer_email":"a@b.example","fields":{}})", kEnvelope},
        {"updateEnvelope sends exactly four keys",
         businessCall([](PlazaAPI& a) { return updateEnvelope(a, "e/1 &2", " T ", "Body\n", "", ""); }), "PATCH",
         "/api/esign/e%2F1%20%262", R"({"title":" T ","body":"Body\n","signer_name":"","signer_email":""})",
         kEnvelope},
        // proposals and market scans
        {"proposalCatalog", businessCall([](PlazaAPI& a) { return proposalCatalog(a); }), "GET", "/api/proposals/catalog", "",
         R"({"services":[],"today":"2026-12-16"})"},
        {"proposalSiteCheck keeps spaces", businessCall([](PlazaAPI& a) { return proposalSiteCheck(a, " bright.example "); }),
         "POST", "/api/proposals/site-check", R"({"url":" bright.example "})",
         R"({"facts":{"url":"x","status":200,"https":true},"issues":[]})"},
        {"marketScans", businessCall([](PlazaAPI& a) { return marketScans(a); }), "GET", "/api/market-scan", "",
         R"({"online":true,"daily_limit":5,"used_today":0,"scans":[]})"},
        // books
        {"booksReport", businessCall([](PlazaAPI& a) { return booksReport(a, "2026-01-01", "2026-12-16"); }), "GET",
         "/api/accounting/report?start=2026-01-01&end=2026-12-16", "",
         R"({"start":"a","end":"b","revenue":1,"expenses":2,"net_income":-1})"},
        {"booksRegister", businessCall([](PlazaAPI& a) { return booksRegister(a, "2026-01-01", "2026-12-31", "", 0); }), "GET",
         "/api/accounting/register?start=2026-01-01&end=2026-12-31&account_id=&limit=100&offset=0", "",
         R"({"start":"a","end":"b","account_id":"","total":0,"limit":100,"offset":0,"entries":[]})"},
        {"booksRegister encodes the account",
         businessCall([](PlazaAPI& a) { return booksRegister(a, "s", "e", "a+b#c?d/e", 200); }), "GET",
         "/api/accounting/register?start=s&end=e&account_id=a%2Bb%23c%3Fd%2Fe&limit=100&offset=200", "",
         R"({"start":"a","end":"b","account_id":"","total":0,"limit":100,"offset":200,"entries":[]})"},
        {"reverseBooksEntry", businessCall([](PlazaAPI& a) { return reverseBooksEntry(a, "j1", "2026-12-16"); }), "POST",
         "/api/accounting/entries/j1/reverse", R"({"date":"2026-12-16"})", kCreated},
        {"voidBooksBill", businessCall([](PlazaAPI& a) { return voidBooksBill(a, "b1", "2026-12-16"); }), "POST",
         "/api/accounting/bills/b1/void", R"({"date":"2026-12-16"})", R"({"entry_id":"j9"})"},
        {"voidBooksInvoice", businessCall([](PlazaAPI& a) { return voidBooksInvoice(a, "ci1", "2026-12-16"); }), "POST",
         "/api/accounting/customer-invoices/ci1/void", R"({"date":"2026-12-16"})", R"({"entry_id":"j9"})"},
        {"voidBooksBillPayment", businessCall([](PlazaAPI& a) { return voidBooksBillPayment(a, "bp1", "2026-12-16"); }), "POST",
         "/api/accounting/bill-payments/bp1/void", R"({"date":"2026-12-16"})", R"({"entry_id":"j9"})"},
        {"voidBooksCustomerReceipt", businessCall([](PlazaAPI& a) { return voidBooksCustomerReceipt(a, "cr1", "2026-12-16"); }),
         "POST", "/api/accounting/customer-receipts/cr1/void", R"({"date":"2026-12-16"})", R"({"entry_id":"j9"})"},
        {"setBooksSourceLinked", businessCall([](PlazaAPI& a) { return setBooksSourceLinked(a, false); }), "PATCH",
         "/api/accounting/source-link", R"({"enabled":false})", R"({"source_linked":false})"},
        {"postBooksSource without account", businessCall([](PlazaAPI& a) { return postBooksSource(a, "wi1", "invoice", {}); }),
         "POST", "/api/accounting/source-post", R"({"id":"wi1","kind":"invoice"})", kCreated},
        {"postBooksSource with empty account",
         businessCall([](PlazaAPI& a) { return postBooksSource(a, "wp1", "payment", QString()); }), "POST",
         "/api/accounting/source-post", R"({"id":"wp1","kind":"payment","income_account_id":""})", kCreated},
        {"importBooksBankRows", businessCall([](PlazaAPI& a) {
             // Amounts keep their sign (-45000 out, 1 in), the rows keep their order, and an empty
             // reference is sent as "" and not dropped. With no rows, the next case still sends an
             // empty array.
             return importBooksBankRows(a, "a1000", {{"2026-12-01", "FIGMA", -45000, "r1"}, {"2026-12-02", "ACH", 1, ""}});
         }),
         "POST", "/api/accounting/bank-import",
         R"({"bank_account_id":"a1000","rows":[{"date":"2026-12-01","description":"FIGMA","amount":-45000,"reference":"r1"},
           {"date":"2026-12-02","description":"ACH","amount":1,"reference":""}]})",
         R"({"imported":2,"duplicates":0})"},
        {"importBooksBankRows without rows", businessCall([](PlazaAPI& a) { return importBooksBankRows(a, "a1000", {}); }),
         "POST", "/api/accounting/bank-import", R"({"bank_account_id":"a1000","rows":[]})",
         R"({"imported":0,"duplicates":0})"},
        {"matchBooksBankRow", businessCall([](PlazaAPI& a) { return matchBooksBankRow(a, "br1", "j3"); }), "POST",
         "/api/accounting/bank-rows/br1/match", R"({"entry_id":"j3"})", R"({"entry_id":"j3"})"},
        {"unmatchBooksBankRow takes ok false", businessCall([](PlazaAPI& a) { return unmatchBooksBankRow(a, "br1"); }), "POST",
         "/api/accounting/bank-rows/br1/unmatch", "{}", R"({"ok":false})"},
        {"categorizeBooksBankRow", businessCall([](PlazaAPI& a) { return categorizeBooksBankRow(a, "br1", "a6000"); }), "POST",
         "/api/accounting/bank-rows/br1/post", R"({"account_id":"a6000"})", R"({"entry_id":"j10"})"},
        {"booksReconciliation", businessCall([](PlazaAPI& a) { return booksReconciliation(a, "a&1", "2026-12-31"); }), "GET",
         "/api/accounting/reconciliation?bank_account_id=a%261&statement_date=2026-12-31", "",
         R"({"bank_account_id":"a","statement_date":"d","ledger_balance":0,"outstanding_total":0,"adjusted_balance":0,
           "imported_count":0,"unmatched_count":0,"future_match_count":0})"},
        {"closeBooksReconciliation", businessCall([](PlazaAPI& a) { return closeBooksReconciliation(a, "a1000", "2026-12-31", -2550); }),
         "POST", "/api/accounting/reconciliations",
         R"({"bank_account_id":"a1000","statement_date":"2026-12-31","statement_balance":-2550})",
         R"({"id":"rec1","preview":{"bank_account_id":"a","statement_date":"d","ledger_balance":0,"outstanding_total":0,
           "adjusted_balance":0,"imported_count":0,"unmatched_count":0,"future_match_count":0}})"},
        {"setBooksCompany", businessCall([](PlazaAPI& a) { return setBooksCompany(a, "Halvorn Digital LLC"); }), "PATCH",
         "/api/accounting/company", R"({"name":"Halvorn Digital LLC"})", R"({"company":"Halvorn Digital LLC"})"},
        // payroll
        {"payrollOverview without start", businessCall([](PlazaAPI& a) { return payrollOverview(a); }), "GET", "/api/payroll", "",
         QByteArray(R"({"banner":"","settings":{"frequency":"weekly","anchor":"a","confirmed":true},"people":[],"periods":[],"period":)") + kPeriod + "}"},
        {"payrollOverview with empty start", businessCall([](PlazaAPI& a) { return payrollOverview(a, QString()); }), "GET",
         "/api/payroll?start=", "",
         QByteArray(R"({"banner":"","settings":{"frequency":"weekly","anchor":"a","confirmed":true},"people":[],"periods":[],"period":)") + kPeriod + "}"},
        {"savePayrollNotes", businessCall([](PlazaAPI& a) { return savePayrollNotes(a, "2026-12-14", ""); }), "PATCH",
         "/api/payroll/periods/2026-12-14", R"({"notes":""})", kBusinessOK},
        {"payrollAction approve", businessCall([](PlazaAPI& a) { return payrollAction(a, "2026-12-14", "approve"); }), "POST",
         "/api/payroll/periods/2026-12-14/approve", "{}", kPeriod},
        {"payrollAction reopen", businessCall([](PlazaAPI& a) { return payrollAction(a, "2026-12-14", "reopen"); }), "POST",
         "/api/payroll/periods/2026-12-14/reopen", "{}", kPeriod},
        {"exportPayroll", businessCall([](PlazaAPI& a) { return exportPayroll(a, "2026-12-14"); }), "POST",
         "/api/payroll/periods/2026-12-14/export", "{}",
         QByteArray(R"({"filename":"p.csv","csv":"a,b\n","period":)") + kPeriod + "}"},
        {"removePayrollAdjustment", businessCall([](PlazaAPI& a) { return removePayrollAdjustment(a, "adj1"); }), "DELETE",
         "/api/payroll/adjustments/adj1", "{}", kBusinessOK},
        // payments
        {"paymentCards", businessCall([](PlazaAPI& a) { return paymentCards(a, "c 4"); }), "GET",
         "/api/payments-terminal/cards?client_id=c%204", "", R"({"cards":[]})"},
        {"startCardSession", businessCall([](PlazaAPI& a) { return startCardSession(a, "c4", false); }), "POST",
         "/api/payments-terminal/card-sessions", R"({"client_id":"c4","save_card":false})",
         R"({"id":"cs1","url":"https://pay.example/h/cs1"})"},
        {"finishCardSession", businessCall([](PlazaAPI& a) { return finishCardSession(a, "cs1"); }), "POST",
         "/api/payments-terminal/card-sessions/cs1/finish", "{}",
         R"({"card":{"payment_profile_id":"pp","card_type":"Visa","last4":"4242","expiration":"12/28"}})"},
        {"chargeInvoice", businessCall([invoice, card](PlazaAPI& a) { return chargeInvoice(a, invoice, card, "key-1"); }), "POST",
         "/api/payments-terminal/charge",
         R"({"client_id":"c4","invoice_id":"oi 1","amount":125050,"description":"December retainer",
           "payment_profile_id":"pp-9","confirmation":"CHARGE CARD","request_key":"key-1"})",
         R"({"status":"captured","approved":true,"amount":125050,"description":"d","client_name":"c","test":true,"invoice_id":"oi 1"})"},
        {"recordOfflineInvoicePayment",
         businessCall([invoice](PlazaAPI& a) { return recordOfflineInvoicePayment(a, invoice, "Check 12", "2026-12-15"); }), "POST",
         "/api/payments-terminal/invoices/oi%201/record", R"({"reference":"Check 12","paid_on":"2026-12-15"})", kCreated},
        {"managePaymentSchedule", businessCall([](PlazaAPI& a) { return managePaymentSchedule(a, "plan/1", "pause"); }), "POST",
         "/api/payments-terminal/plans/plan%2F1/pause", "{}", kBusinessOK},
        {"requestPaymentRefund", businessCall([](PlazaAPI& a) { return requestPaymentRefund(a, "pay-3", 5000, "Duplicate"); }),
         "POST", "/api/payments-terminal/refund-requests", R"({"payment_id":"pay-3","amount":5000,"reason":"Duplicate"})",
         kCreated},
        {"decidePaymentRefund with empty note", businessCall([](PlazaAPI& a) { return decidePaymentRefund(a, "rr1", "withdraw", ""); }),
         "POST", "/api/payments-terminal/refund-requests/rr1/withdraw", R"({"note":""})", R"({"status":"Withdrawn"})"},
        // support
        {"supportBoard", businessCall([](PlazaAPI& a) { return supportBoard(a); }), "GET", "/api/support/board", "",
         R"({"today":"d","tasks":[],"posts":[],"clients":[],"pulse":{"late":0,"due_today":0,"review":0},"statuses":[],"priorities":[]})"},
        {"supportTask", businessCall([](PlazaAPI& a) { return supportTask(a, "t/1"); }), "GET", "/api/support/board/tasks/t%2F1", "",
         R"({"id":"t","writable":true,"comment_list":[],"time":[],"file_list":[],"subtask_list":[],"minutes":0})"},
        {"createSupportTask", businessCall([](PlazaAPI& a) { return createSupportTask(a, "", "c1"); }), "POST",
         "/api/support/board/tasks", R"({"title":"","client_key":"c1"})", kSupportTask},
        {"createSupportSubtask", businessCall([task](PlazaAPI& a) { return createSupportSubtask(a, "Sub", task); }), "POST",
         "/api/support/board/tasks", R"({"title":"Sub","client_key":"c1","parent_id":"t/1"})", kSupportTask},
        {"updateSupportTask", businessCall([task](PlazaAPI& a) { return updateSupportTask(a, task, "priority", "Urgent"); }),
         "PATCH", "/api/support/board/tasks/t%2F1", R"({"priority":"Urgent","version":4})", kSupportTask},
        {"trackSupportTime", businessCall([](PlazaAPI& a) { return trackSupportTime(a, "t1", "start"); }), "POST",
         "/api/support/board/tasks/t1/time", R"({"timer":"start"})", kSupportTask},
        {"logSupportTime", businessCall([](PlazaAPI& a) { return logSupportTime(a, "t1", 45, ""); }), "POST",
         "/api/support/board/tasks/t1/time", R"({"minutes":45,"note":""})", kSupportTask},
        {"addSupportTaskComment", businessCall([](PlazaAPI& a) { return addSupportTaskComment(a, "t1", "Done"); }), "POST",
         "/api/support/tasks/t1/comments", R"({"body":"Done"})",
         R"({"id":"cm1","author":"Mia","body":"Done","created_at":"x"})"},
        {"renameSupportView", businessCall([](PlazaAPI& a) { return renameSupportView(a, "v1", "Mine", false); }), "PATCH",
         "/api/support/board/views/v1", R"({"name":"Mine","shared":false})",
         R"({"id":"v1","name":"Mine","config":{},"mine":true,"shared":false})"},
        {"deleteSupportView", businessCall([](PlazaAPI& a) { return deleteSupportView(a, "v1"); }), "DELETE",
         "/api/support/board/views/v1", "", kBusinessOK},
        {"stopSupportRecurring", businessCall([](PlazaAPI& a) { return stopSupportRecurring(a, "rc2"); }), "DELETE",
         "/api/support/board/recurring/rc2", "{}", kBusinessOK},
        {"supportClient", businessCall([](PlazaAPI& a) { return supportClient(a, "c1"); }), "GET", "/api/support/clients/c1", "",
         R"({"client":{"key":"c1","name":"n","status":"s","services":"","email":"","phone":"","website":"","domain":"",
           "open":0,"overdue":0,"open_requests":0,"writable":true},"tasks":[],"requests":[],"activity":[],"logins":[]})"},
        {"addSupportClientNote", businessCall([](PlazaAPI& a) { return addSupportClientNote(a, "c1", "Called"); }), "POST",
         "/api/support/clients/c1/notes", R"({"body":"Called"})", kBusinessOK},
        // posts
        {"postsFeed", businessCall([](PlazaAPI& a) { return postsFeed(a); }), "GET", "/api/posts", "",
         R"({"posts":[],"can_approve":false,"approve_ready":false})"},
        {"markPostRead", businessCall([post](PlazaAPI& a) { return markPostRead(a, post); }), "POST", "/api/posts/opened",
         R"({"client_key":"k7","post_id":"42"})", R"({"opened":true})"},
        {"decidePost approve", businessCall([post](PlazaAPI& a) { return decidePost(a, post, true, "Nice"); }), "POST",
         "/api/posts/approve", R"({"client_key":"k7","post_id":"42","note":"Nice"})",
         R"({"status":"approved","title":"T"})"},
        {"decidePost send back", businessCall([post](PlazaAPI& a) { return decidePost(a, post, false, ""); }), "POST",
         "/api/posts/send-back", R"({"client_key":"k7","post_id":"42","note":""})", R"({"status":"sent back","title":"T"})"},
        // portals
        {"portalAccounts", businessCall([](PlazaAPI& a) { return portalAccounts(a); }), "GET", "/api/portal-admin/accounts", "",
         R"({"accounts":[],"portal_url":"https://portal.example"})"},
        {"portalAccess", businessCall([](PlazaAPI& a) { return portalAccess(a); }), "GET", "/api/portal-admin/access", "",
         R"({"clients":[]})"},
        {"portalDashboard", businessCall([](PlazaAPI& a) { return portalDashboard(a, "pa 1", 30); }), "GET",
         "/api/portal-admin/accounts/pa%201/dashboard?range=30", "", kDashboard},
        {"acknowledgePortalAlert", businessCall([](PlazaAPI& a) { return acknowledgePortalAlert(a, "al1"); }), "POST",
         "/api/portal-admin/alerts/al1/ack", "{}", kBusinessOK},
        {"createPortalReport", businessCall([](PlazaAPI& a) { return createPortalReport(a, "pa1", "2026-11"); }), "POST",
         "/api/portal-admin/accounts/pa1/reports", R"({"month":"2026-11"})", kCreated},
        {"portalReport", businessCall([](PlazaAPI& a) { return portalReport(a, "pr1"); }), "GET", "/api/portal-admin/reports/pr1",
         "", R"({"id":"r","published":false,"month":"m","account":"a","domain":"d","summary":"","sections":{}})"},
        {"setPortalReportPublished", businessCall([](PlazaAPI& a) { return setPortalReportPublished(a, "pr1", false); }), "PATCH",
         "/api/portal-admin/reports/pr1", R"({"published":false})", kBusinessOK},
        {"invitePortalPerson with empty name", businessCall([](PlazaAPI& a) { return invitePortalPerson(a, "pa1", "", "a@b.example"); }),
         "POST", "/api/portal-admin/accounts/pa1/invite", R"({"name":"","email":"a@b.example"})",
         R"({"link":"https://portal.example/i/1","expires_days":7,"emailed":false})"},
        {"removePortalPerson puts the account first", businessCall([](PlazaAPI& a) { return removePortalPerson(a, "p1", "a1"); }),
         "DELETE", "/api/portal-admin/accounts/a1/people/p1", "{}", kBusinessOK},
        // the largest file a task takes is sent whole
        {"attachSupportFile at the limit", businessCall([fiveMB](PlazaAPI& a) { return attachSupportFile(a, "t1", "a.bin", fiveMB); }),
         "POST", "/api/support/board/tasks/t1/files",
         QByteArray(R"({"name":"a.bin","data":")") + fiveMB.toBase64() + "\"}",
         R"({"id":"f1","name":"a.bin","size":5242880,"author":"Mia","created_at":"x"})"},
    };

    // The rows share one signed-in client and do not depend on each other, so they can be added or
    // reordered freely as long as no reply ends the session.
    for (const BusinessWireCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PlazaHttpRequest req = runOnce(c.call, c.reply);
        EXPECT_EQ(req.method, c.method);
        // Compared before any decoding, so the percent escapes have to match letter for letter, as
        // does the order of the query parameters.
        EXPECT_EQ(req.target, c.target);
        EXPECT_EQ(req.header("accept"), "application/json");
        EXPECT_TRUE(req.header("cookie").contains("plaza_session="));
        // Reads carry the cookie alone. The CSRF token belongs to writes, and its appearance on a
        // GET counts as a failure.
        if (c.method == "GET") {
            EXPECT_TRUE(req.body.isEmpty());
            EXPECT_FALSE(req.hasHeader("x-csrf-token"));
        } else {
            EXPECT_FALSE(req.header("x-csrf-token").isEmpty());
            if (c.body.isEmpty()) {  // a write without a body: none sent, and no content type
                // The message is cut to 300 bytes because one row sends a whole file of the
                // largest size, which would flood the log on a mismatch.
                EXPECT_TRUE(req.body.isEmpty()) << req.body.left(300).constData();
                EXPECT_FALSE(req.hasHeader("content-type"));
                // Needed because an empty expected body does not parse as JSON and would trip the
                // assertion below.
                continue;
            }
            EXPECT_EQ(req.header("content-type"), "application/json");
            // Catches a typing mistake in the table itself. Being fatal, it ends the test here,
            // and the rows after it do not run.
            ASSERT_FALSE(businessBody(c.body).isNull()) << "bad expected body";
            EXPECT_EQ(businessBody(req.body), businessBody(c.body)) << req.body.left(300).constData();
        }
    }
}

// The table above drops results; here the values are read back. Replies are queued one at a time
// just before the call that uses them.
TEST_F(BusinessOpsWire, RepliesReachTheCaller) {
    server.pushFault(PlazaHttpResponse::json(QJsonObject{{"entry_id", "j77"}}));
    // The server's entry_id arrives as id. The reply says "j77" while the argument was "j3", so
    // the value can only have come from the reply.
    EXPECT_EQ(runTask(matchBooksBankRow(api, "br1", "j3")).id, "j77");
    server.pushFault(PlazaHttpResponse::json(QJsonObject{{"entry_id", "j78"}}));
    EXPECT_EQ(runTask(categorizeBooksBankRow(api, "br1", "a6000")).id, "j78");

    server.pushFault(PlazaHttpResponse::raw(200, "application/json",
        R"({"card":{"payment_profile_id":"pp-2","card_type":"Visa","last4":"4242","expiration":"12/28","saved":true}})"));
    // The reply wraps the card in a "card" object, and the call returns the inner card. The saved
    // flag is present here but missing from the table's reply, so decoding works with and without
    // it.
    const PlazaPaymentCard card = runTask(finishCardSession(api, "cs1"));
    EXPECT_EQ(card.payment_profile_id, "pp-2");
    EXPECT_EQ(card.saved, true);

    // A scan's own error is data of the scan, not a failed request.
    server.pushFault(PlazaHttpResponse::raw(200, "application/json",
        R"({"id":"s3","business":"Blue Fern","city":"Tampa","website":"","service":"Spa","status":"failed",
           "mode":"business","created_at":"x","error":"The website did not answer.","report":{"ok":false}})"));
    // The reply has both an "error" text and a report that is just {"ok":false}. The call must
    // succeed, keep the text in scan.error and leave the report empty. Compare the hand-off code
    // of Brevane, where an error in a 200 reply fails the call.
    const PlazaMarketScan scan = runTask(marketScan(api, "s3"));
    EXPECT_EQ(scan.error, QStringLiteral("The website did not answer."));
    EXPECT_FALSE(scan.report);
    EXPECT_EQ(server.requests().last().target, "/api/market-scan/s3");

    server.pushFault(PlazaHttpResponse::raw(200, "application/octet-stream", "file bytes"));
    // The content is not JSON and comes back byte for byte. The id "f/1" is still encoded as one
    // path piece.
    EXPECT_EQ(runTask(downloadSupportFile(api, "f/1")), "file bytes");
    EXPECT_EQ(server.requests().last().target, "/api/support/board/files/f%2F1");
    EXPECT_EQ(server.requests().last().method, "GET");
}

// A 200 status is not enough: the reply must have the form the operation promises, even when the
// caller ignores the result. Otherwise a change that did not take effect could pass for a success.
TEST_F(BusinessOpsWire, RepliesThatDoNotDecodeFailEvenWhenDropped) {
    // Most rows answer {"ok":true} to a call that needs something else, such as entry_id, a card
    // or a whole task. The row with {"ok":1} shows that the number 1 is not accepted in place of
    // true.
    const struct {
        const char* name;
        Call call;
        QByteArray reply;
    } cases[] = {
        {"void without entry_id", businessCall([](PlazaAPI& a) { return voidBooksBill(a, "b1", "2026-12-16"); }), kBusinessOK},
        {"source link without flag", businessCall([](PlazaAPI& a) { return setBooksSourceLinked(a, true); }), kBusinessOK},
        {"company without name", businessCall([](PlazaAPI& a) { return setBooksCompany(a, "X"); }), kBusinessOK},
        {"time reply not a task", businessCall([](PlazaAPI& a) { return trackSupportTime(a, "t1", "stop"); }), kBusinessOK},
        {"log reply not a task", businessCall([](PlazaAPI& a) { return logSupportTime(a, "t1", 5, "n"); }), kBusinessOK},
        {"finish without card", businessCall([](PlazaAPI& a) { return finishCardSession(a, "cs1"); }), kBusinessOK},
        {"comment reply", businessCall([](PlazaAPI& a) { return addSupportTaskComment(a, "t1", "x"); }), kBusinessOK},
        {"ok given as 1", businessCall([](PlazaAPI& a) { return removePayrollAdjustment(a, "adj1"); }), R"({"ok":1})"},
        {"read reply", businessCall([](PlazaAPI& a) { return markPostRead(a, samplePost()); }), kBusinessOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Status and content type are those of a normal JSON answer, so the failure can come from
        // the decoding alone.
        server.pushFault(PlazaHttpResponse::raw(200, "application/json", c.reply));
        try {
            runTask(c.call(api));
            // Reached when the call wrongly succeeds. ADD_FAILURE records the failure and lets the
            // loop go on to the next row.
            ADD_FAILURE() << "no failure";
        } catch (const PlazaAPIError& e) {
            // Must be invalidResponse, not signedOut or server: the session is fine and the server
            // reported no error.
            EXPECT_EQ(e.kind(), PlazaAPIError::Kind::invalidResponse);
        }
    }
}

// Here the client itself refuses the argument. The fixture is signed in, so a refusal cannot be
// blamed on a missing session.
TEST_F(BusinessOpsWire, ArgumentChecksSendNothing) {
    const PlazaSupportTask task = sampleTask();
    // Words are matched exactly: "approve" passes in the table above but "Approve" does not, and
    // neither does "priority " with its trailing space. Words of related calls do not mix either:
    // "withdraw" is good for a refund decision but "cancel" is not, and "export" is refused by
    // payrollAction because exportPayroll sends that request. A dashboard range of 30 is accepted,
    // while 14 and 0 are refused.
    const struct {
        const char* name;
        Call call;
        // A set sentence means a server-kind error with exactly this text, used where the user
        // picked a bad file. Without one, the argument is a mistake in the calling code and gives
        // invalidResponse.
        std::optional<QString> sentence;  // empty: invalidResponse
    } cases[] = {
        {"support field Status", businessCall([task](PlazaAPI& a) { return updateSupportTask(a, task, "Status", "Done"); }), {}},
        {"support field with a space", businessCall([task](PlazaAPI& a) { return updateSupportTask(a, task, "priority ", "Low"); }), {}},
        {"support field title", businessCall([task](PlazaAPI& a) { return updateSupportTask(a, task, "title", "x"); }), {}},
        {"empty file", businessCall([](PlazaAPI& a) { return attachSupportFile(a, "t1", "a", QByteArray()); }),
         QStringLiteral("Choose a file up to 5 MB.")},
        {"file one byte too large",
         businessCall([](PlazaAPI& a) { return attachSupportFile(a, "t1", "a", QByteArray(kPlazaSupportFileMaxBytes + 1, 'x')); }),
         QStringLiteral("Choose a file up to 5 MB.")},
        {"dashboard 14 days", businessCall([](PlazaAPI& a) { return portalDashboard(a, "pa1", 14); }), {}},
        {"dashboard 0 days", businessCall([](PlazaAPI& a) { return portalDashboard(a, "pa1", 0); }), {}},
        {"payroll Approve", businessCall([](PlazaAPI& a) { return payrollAction(a, "2026-12-14", "Approve"); }), {}},
        {"payroll export", businessCall([](PlazaAPI& a) { return payrollAction(a, "2026-12-14", "export"); }), {}},
        {"plan Pause", businessCall([](PlazaAPI& a) { return managePaymentSchedule(a, "p1", "Pause"); }), {}},
        {"plan with refund word", businessCall([](PlazaAPI& a) { return managePaymentSchedule(a, "p1", "done"); }), {}},
        {"refund with plan word", businessCall([](PlazaAPI& a) { return decidePaymentRefund(a, "r1", "cancel", ""); }), {}},
        {"source kind Invoice", businessCall([](PlazaAPI& a) { return postBooksSource(a, "w1", "Invoice", {}); }), {}},
        {"source kind with spaces", businessCall([](PlazaAPI& a) { return postBooksSource(a, "w1", " payment", {}); }), {}},
    };
    // Cleared once, not per row, because the count after the loop covers all the rows together.
    server.clearRequests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            runTask(c.call(api));
            ADD_FAILURE() << "no failure";
        } catch (const PlazaAPIError& e) {
            if (c.sentence) {
                // The kind is server although the server was never asked: that is the kind that
                // carries a message for the user.
                EXPECT_EQ(e.kind(), PlazaAPIError::Kind::server);
                EXPECT_EQ(e.message(), *c.sentence);
            } else {
                EXPECT_EQ(e.kind(), PlazaAPIError::Kind::invalidResponse);
            }
        }
    }
    // Zero for the whole table. One request from any row would fail this check, even if that row
    // also ended in the expected error.
    EXPECT_EQ(server.requestCount(), 0);
}

// ---- the Google Docs hand-off -------------------------------------------------------------

TEST_F(BusinessOpsWire, GoogleHandOffReadsItsOwnReplies) {
    // This operation reads status and body by its own rules: a 409 can be a proper result, and a
    // bad 200 is a server error, where the operations tested above give invalidResponse. The host
    // is used just to build startURL below.
    const QString host = QStringLiteral("127.0.0.1");
    // The same address goes into the reply's connect_url and into the expected result, so the row
    // checks that it reaches the caller unchanged.
    const QString startURL = QStringLiteral("https://%1/api/native/google/start").arg(host);
    const struct {
        const char* name;
        int status;
        QByteArray body;
        // Set means the call must return this value; unset means it must fail with the message
        // below. The try and catch branches each check which of the two was expected.
        std::optional<PlazaGoogleSignatureResult> result;
        QString message;  // when no result: the server message expected
    } cases[] = {
        {"ready", 200, R"({"url":"https://docs.google.com/document/d/x/edit","signer_email":" a@b.example "})",
         PlazaGoogleSignatureResult::ready(QUrl("https://docs.google.com/document/d/x/edit"), "a@b.example"), {}},
        {"needs google is a result", 409,
         QStringLiteral(R"({"needs_google":true,"connect_url":"%1","error":"Connect Google first."})").arg(startURL).toUtf8(),
         PlazaGoogleSignatureResult::needsGoogle(QUrl(startURL)), {}},
        {"409 without needs_google", 409, R"({"needs_google":false,"error":"Not allowed."})", {}, "Not allowed."},
        {"200 outside /document/d/ without error", 200, R"({"url":"https://docs.google.com/spreadsheets/d/x"})", {},
         "Quill Plaza returned HTTP 200."},
        {"200 outside /document/d/ with error", 200,
         R"({"url":"https://docs.google.com/spreadsheets/d/x","error":"Wrong kind."})", {}, "Wrong kind."},
        {"201 with a valid document", 201, R"({"url":"https://docs.google.com/document/d/x"})", {},
         "Quill Plaza returned HTTP 201."},
        {"500 with empty error", 500, R"({"error":""})", {}, "Quill Plaza returned HTTP 500."},
        {"502 without a body", 502, "", {}, "Quill Plaza returned HTTP 502."},
        {"200 that is not JSON", 200, "not json", {}, "Quill Plaza returned HTTP 200."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the log so that the count of one further down is per row.
        server.clearRequests();
        server.pushFault(PlazaHttpResponse::raw(c.status, "application/json", c.body));
        try {
            const auto got = runTask(googleSignatureDoc(api, "e 1"));
            // Has to come before the comparison, which dereferences the optional. It is fatal, so
            // a missing result ends the test instead of being read.
            ASSERT_TRUE(c.result) << "unexpected result";
            EXPECT_EQ(got, *c.result);
        } catch (const PlazaAPIError& e) {
            ASSERT_FALSE(c.result) << "unexpected failure " << e.description().toStdString();
            EXPECT_EQ(e.kind(), PlazaAPIError::Kind::server);
            EXPECT_EQ(e.message(), c.message);
        }
        // Checked after successes and failures alike. The count of one also shows that the call
        // does not retry a 500 or 502 and does not ask for the connect URL itself.
        ASSERT_EQ(server.requestCount(), 1);
        const PlazaHttpRequest req = server.requests().at(0);
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.target, "/api/esign/e%201/google-doc");
        EXPECT_EQ(req.body, "{}");
        EXPECT_EQ(req.header("content-type"), "application/json");
        EXPECT_FALSE(req.header("x-csrf-token").isEmpty());
        EXPECT_EQ(req.header("accept"), "application/json");
        // None of these replies may end the session, not even the 409 or the failed ones; the
        // replies that do are in the next test.
        EXPECT_TRUE(api.session().has_value());
    }
}

TEST_F(BusinessOpsWire, GoogleHandOffSignsOutOnALostSession) {
    // The 401 carries a perfectly good document URL, to show that the status decides before the
    // body is looked at. The HTML page comes with status 200, so here the content type alone tells
    // the client that it was given a sign-in page and not an answer.
    const struct {
        const char* name;
        PlazaHttpResponse reply;
    } cases[] = {
        {"401 before the body is read", PlazaHttpResponse::raw(401, "application/json",
             R"({"url":"https://docs.google.com/document/d/x"})")},
        {"HTML page", PlazaHttpResponse::raw(200, "text/html", "<html>Sign in</html>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row ended the session, so sign in again; without this the second row would
        // fail with signedOut before sending and prove nothing.
        client.signIn();
        server.pushFault(c.reply);
        try {
            runTask(googleSignatureDoc(api, "e1"));
            ADD_FAILURE() << "no failure";
        } catch (const PlazaAPIError& e) {
            EXPECT_EQ(e.kind(), PlazaAPIError::Kind::signedOut);
        }
        // Signing out must clear all three places: the session in memory, the stored token and the
        // badge label. If the token stayed, the client would still hold a cookie that the server
        // no longer accepts.
        EXPECT_FALSE(api.session().has_value());
        EXPECT_FALSE(client.store.token().has_value());
        EXPECT_TRUE(client.badge.label().isEmpty());
    }
    // Without a stored cookie nothing is sent.
    server.clearRequests();
    // The last row left the client signed out, and this relies on it, so there is no signIn()
    // here. The log was cleared just above because the rows had each sent a request, and the count
    // below must cover this call alone.
    EXPECT_THROW(runTask(googleSignatureDoc(api, "e1")), PlazaAPIError);
    EXPECT_EQ(server.requestCount(), 0);
}
