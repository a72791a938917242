// Decoding of the documents, proposals, market scan, books, payroll, payments, support and
// portal records, with the decoders that follow rules of their own.
#include "records/books.h"
#include "records/decimal.h"
#include "records/documents.h"
#include "records/market.h"
#include "records/payments.h"
#include "records/payroll.h"
#include "records/portals.h"
#include "records/proposals.h"
#include "records/support.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Folds a refusal into an empty optional so that a case can test it directly. An exception of
// another type is not caught and fails the test. The text is measured up to its terminating NUL,
// which is why byte arrays are passed on with constData().
template <class T> std::optional<T> decodeText(const char* json) {
    try {
        return plaza::decode::fromBytes<T>(QByteArray(json));
    } catch (const PlazaDecodeError&) {
        return std::nullopt;
    }
}

}  // namespace

// ---- PlazaDecimal ---------------------------------------------------------------------------

TEST(DecimalRecords, JsonNumbersKeepTheirWrittenDigits) {
    // 0.1 + 0.2 style binary noise never appears: the shortest round-trip text is used.
    const auto built = decodeText<PlazaProposalBuilt>(R"({"id":"p1","monthly":1234.56,"findings":[]})");
    ASSERT_TRUE(built);
    // The amount is held in millionths: 1234.56 times 1,000,000 is 1,234,560,000, and in cents it
    // is 123,456.
    EXPECT_EQ(built->monthly.micros(), 1234560000);
    EXPECT_EQ(built->monthly.cents(), 123456);
    EXPECT_EQ(built->monthly.toString(), "1234.56");
    EXPECT_EQ(built->monthly.toFixed(2), "1234.56");

    const auto whole = decodeText<PlazaProposalBuilt>(R"({"id":"p1","monthly":1500,"findings":[]})");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->monthly.toFixed(2), "1500.00");
    // A decimal read from JSON and one built from cents are equal when the amounts are: 150,000
    // cents is 1500.
    EXPECT_EQ(whole->monthly, PlazaDecimal::fromCents(150000));

    const auto third = PlazaDecimal::fromText("33.333");
    // 33.333 is 3333.3 cents, which is no whole number, so cents() gives nothing and callers must
    // be ready for that.
    ASSERT_TRUE(third);
    EXPECT_FALSE(third->cents().has_value());  // a fraction of a cent is never rounded away
    // The argument of toFixed() is a minimum of decimals, not a limit: 1500 is padded to
    // "1500.00", but the third decimal here is kept.
    EXPECT_EQ(third->toFixed(2), "33.333");
    // The whole part is zero and cannot carry the sign, so the minus has to survive separately.
    EXPECT_EQ(PlazaDecimal::fromText("-0.25")->toString(), "-0.25");
    EXPECT_DOUBLE_EQ(PlazaDecimal::fromText("19.99")->toJson().toDouble(), 19.99);
}

// An amount has to be a JSON number. The same digits in quotes are refused, and null does not
// become zero.
TEST(DecimalRecords, DecoderRefusesTextAndNull) {
    EXPECT_FALSE(decodeText<PlazaProposalBuilt>(R"({"id":"p1","monthly":"1234.56","findings":[]})"));
    EXPECT_FALSE(decodeText<PlazaProposalBuilt>(R"({"id":"p1","monthly":null,"findings":[]})"));
}

// ---- documents and proposals --------------------------------------------------------------

namespace {
// The %1 stands just before the closing brace, so an extra field must bring its own leading comma.
// The text is a pattern for QString::arg and is not valid JSON until it is filled in.
const char* kSummary = R"({"source":"esign","id":"e1","title":"Service agreement","kind":"Contract",
  "template":"msa","client_name":"Bright Dental","signer_name":"Ana","signer_email":"ana@example.com",
  "status":"Sent","updated_at":"2026-12-01T10:00:00Z","needs_reminder":false %1})";
// Leaving out the follow-ups also leaves out their comma, so the JSON stays well formed and a
// refusal can only come from the missing key. Both places are filled in one arg() call, so a
// percent mark inside the summary is not replaced again.
QByteArray hubWith(const QString& summaryExtra, bool followups = true) {
    const QString s = QString::fromLatin1(kSummary).arg(summaryExtra);
    return QStringLiteral(R"({"items":[%1],%2"templates":[{"id":"msa","name":"MSA","description":"Master"}]})")
        .arg(s, followups ? QStringLiteral(R"("followups":[],)") : QString())
        .toUtf8();
}
}  // namespace

TEST(DocumentsRecords, HubDecodesStrictly) {
    const auto hub = decodeText<PlazaDocumentsHub>(hubWith("").constData());
    ASSERT_TRUE(hub);
    // The JSON key is "template"; the member has an underscore because the plain word is a C++
    // keyword.
    EXPECT_EQ(hub->items.at(0).template_, "msa");
    EXPECT_FALSE(hub->items.at(0).value.has_value());
    EXPECT_FALSE(hub->items.at(0).isOlderDocument());
    // The value may be missing or null, but 12.5 is refused and takes the whole hub with it, not
    // just the one item.
    EXPECT_TRUE(decodeText<PlazaDocumentsHub>(hubWith(R"(,"value":null)").constData()));
    EXPECT_FALSE(decodeText<PlazaDocumentsHub>(hubWith(R"(,"value":12.5)").constData()));
    // The follow-ups may be an empty list but not absent, so a reply without them is not taken for
    // one that has none.
    EXPECT_FALSE(decodeText<PlazaDocumentsHub>(hubWith("", false).constData()));
}

TEST(DocumentsRecords, EnvelopeAndLegacyDocuments) {
    const char* env = R"({"id":"e1","source":"esign","title":"T","kind":"K","status":"Draft","body":"",
      "client_name":"","signer_name":"","signer_email":"","expires_days":14})";
    const auto e = decodeText<PlazaEnvelopeDetail>(env);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->body, "");
    // The same envelope without its body. An empty body is a real value and was accepted above,
    // while a missing one is refused.
    EXPECT_FALSE(decodeText<PlazaEnvelopeDetail>(R"({"id":"e1","source":"esign","title":"T","kind":"K",
      "status":"Draft","client_name":"","signer_name":"","signer_email":"","expires_days":14})"));
    EXPECT_TRUE(decodeText<QList<PlazaLegacyDocument>>(
        R"([{"id":"d1","title":"T","kind":"K","status":"Final","body":"text"}])"));
    // The first document is complete and the second lacks its body: one bad element fails the list
    // and is not skipped.
    EXPECT_FALSE(decodeText<QList<PlazaLegacyDocument>>(
        R"([{"id":"d1","title":"T","kind":"K","status":"Final","body":"text"},{"id":"d2","title":"T","kind":"K","status":"Final"}])"));
}

TEST(ProposalsRecords, CatalogAndSiteCheck) {
    const auto cat = decodeText<PlazaProposalCatalog>(R"({"today":"2026-12-16","services":[
      {"id":"seo","name":"SEO","price":899.5,"billing":"monthly","requires":"web","description":"d","scope":["a"]},
      {"id":"ppc","name":"Ads","billing":"monthly","description":"d","scope":[]}]})");
    ASSERT_TRUE(cat);
    // Named with an underscore because "requires" is a keyword from C++20 on.
    EXPECT_EQ(cat->services[0].requires_, QStringLiteral("web"));
    EXPECT_EQ(cat->services[0].price->toFixed(2), "899.50");
    // A service without a price has an empty price and not zero, so callers must check before they
    // format it.
    EXPECT_FALSE(cat->services[1].price);
    // Nothing in the JSON gives a percentage, so the 20 comes from the record itself.
    EXPECT_EQ(cat->services[1].budgetPercent(), 20.0);
    // Only the scope is missing compared with the second service above, whose empty list was
    // accepted.
    EXPECT_FALSE(decodeText<PlazaProposalCatalog>(
        R"({"today":"2026-12-16","services":[{"id":"ppc","name":"Ads","billing":"m","description":"d"}]})"));

    EXPECT_TRUE(decodeText<PlazaProposalSiteCheck>(
        R"({"facts":{"url":"https://a.example","status":200,"https":true},"issues":[]})"));
    // Differs from the accepted text only in the quotes around 200: a number sent as text is not
    // converted.
    EXPECT_FALSE(decodeText<PlazaProposalSiteCheck>(
        R"({"facts":{"url":"https://a.example","status":"200","https":true},"issues":[]})"));
}

// ---- Google Docs hand-off reader --------------------------------------------------------

TEST(GoogleSignatureRecords, ReadsOnlyTheTwoExpectedReplies) {
    // Both hosts are handed to the decoder. A document link must be on the docs host, and a
    // connect link must be on the service's own host.
    const QString service = QStringLiteral("plaza.example.com");
    const QString docs = QStringLiteral("docs.google.com");
    const QUrl docURL(QStringLiteral("https://docs.google.com/document/d/abc/edit"));
    // The query is part of the expected result, so the decoder must hand back the connect link
    // with its "next" intact.
    const QUrl startURL(QStringLiteral("https://plaza.example.com/api/native/google/start?next=x"));
    // An empty expected result means that the reply is not one of the two that are read: a 200
    // with a document link, or a 409 that asks for Google. The signer case shows how far trimming
    // goes: the leading blank and tab are removed, but the text ends in a newline, which is not
    // trimmed, so the tab and blank before it stay as well.
    struct Case {
        const char* name;
        int status;
        const char* body;
        std::optional<PlazaGoogleSignatureResult> expected;
    } cases[] = {
        {"ready without signer", 200, R"({"url":"https://docs.google.com/document/d/abc/edit"})",
         PlazaGoogleSignatureResult::ready(docURL, "")},
        {"signer trimmed of blanks and tabs only", 200,
         "{\"url\":\"https://docs.google.com/document/d/abc/edit\",\"signer_email\":\" \\tana@example.com\\t \\n\"}",
         PlazaGoogleSignatureResult::ready(docURL, "ana@example.com\t \n")},
        {"spreadsheet path", 200, R"({"url":"https://docs.google.com/spreadsheets/d/abc"})", std::nullopt},
        {"other host", 200, R"({"url":"https://evil.example/document/d/abc"})", std::nullopt},
        {"not https", 200, R"({"url":"http://docs.google.com/document/d/abc"})", std::nullopt},
        {"201 is not read", 201, R"({"url":"https://docs.google.com/document/d/abc/edit"})", std::nullopt},
        {"no url", 200, R"({"signer_email":"a@b"})", std::nullopt},
        {"needs google", 409,
         R"({"needs_google":true,"connect_url":"https://plaza.example.com/api/native/google/start?next=x"})",
         PlazaGoogleSignatureResult::needsGoogle(startURL)},
        {"needs_google false", 409,
         R"({"needs_google":false,"connect_url":"https://plaza.example.com/api/native/google/start"})", std::nullopt},
        {"start page with trailing slash", 409,
         R"({"needs_google":true,"connect_url":"https://plaza.example.com/api/native/google/start/"})", std::nullopt},
        {"connect page on another host", 409,
         R"({"needs_google":true,"connect_url":"https://evil.example/api/native/google/start"})", std::nullopt},
        {"409 without connect_url", 409, R"({"needs_google":true})", std::nullopt},
        {"wrong kind makes the body unreadable", 200,
         R"({"url":"https://docs.google.com/document/d/abc","needs_google":"yes"})", std::nullopt},
        {"not JSON", 200, "<html>", std::nullopt},
        {"empty object", 200, "{}", std::nullopt},
        {"a 500 is never read", 500, R"({"url":"https://docs.google.com/document/d/abc"})", std::nullopt},
    };
    for (const Case& c : cases) {
        // Nothing is caught here, so a body that is not JSON has to come back as an empty result
        // and not as an exception.
        const auto got = PlazaGoogleSignatureResult::decode(c.status, QByteArray(c.body), service, docs);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // The body alone: an empty object decodes with every member absent.
    const auto body = decodeText<PlazaGoogleSignatureResult::Body>("{}");
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->url || body->signer_email || body->needs_google || body->connect_url);
}

// ---- market scans ---------------------------------------------------------------------------

namespace {
// The extra goes in before the closing brace and must start with its own comma; an empty one
// leaves a plain scan.
QByteArray scanWith(const char* extra) {
    return QByteArray(R"({"id":"s1","business":"Oak Plumbing","city":"Austin, TX","website":"","service":"Plumbing",
      "status":"done","mode":"market","created_at":"2026-12-16T10:00:00Z")") + extra + "}";
}
// The members of a report without the braces around them, so that a case can put the ok marker in
// front or leave it out.
const char* kReport = R"("market":{"count":12},"opportunities":[],"prospects":[],"competitors":[
      {"position":1,"name":"Oak"}],"sources":[],"pitch":"Hello")";
}  // namespace

// The marker decides whether the rest of the report is looked at. With ok false the scan decodes
// without a report, even though its market is the number 7. With ok true every required part must
// be there. A report whose marker is missing or is text fails the scan, while a null or absent
// report is simply none.
TEST(MarketScanRecords, ReportIsReadOnlyWhenItsMarkerSaysOk) {
    struct Case {
        const char* name;
        QByteArray extra;
        bool decodes;
        bool hasReport;
    } cases[] = {
        {"no report", "", true, false},
        {"null report", R"(,"report":null)", true, false},
        {"ok false with junk", R"(,"report":{"ok":false,"market":7})", true, false},
        {"ok true with report", QByteArray(R"(,"report":{"ok":true,)") + kReport + "}", true, true},
        {"ok true alone", R"(,"report":{"ok":true})", false, false},
        {"full report without ok", QByteArray(R"(,"report":{)") + kReport + "}", false, false},
        {"ok as text", R"(,"report":{"ok":"true"})", false, false},
        {"report not an object", R"(,"report":[])", false, false},
    };
    for (const Case& c : cases) {
        const auto scan = decodeText<PlazaMarketScan>(scanWith(c.extra.constData()).constData());
        // Asserted before the report is looked at, since a refused scan has no report to compare.
        ASSERT_EQ(scan.has_value(), c.decodes) << c.name;
        if (scan) {
            EXPECT_EQ(scan->report.has_value(), c.hasReport) << c.name;
        }
    }
}

TEST(MarketScanRecords, ErrorIsDataAndIdentitiesJoinWithoutSeparator) {
    // The error is an ordinary field of the scan: it neither makes decoding fail nor replaces the
    // title, which is built from service and city.
    const auto scan = decodeText<PlazaMarketScan>(scanWith(R"(,"error":"Search quota exhausted")").constData());
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->error, QStringLiteral("Search quota exhausted"));
    EXPECT_EQ(scan->title(), "Plumbing around Austin, TX");

    const auto index = decodeText<PlazaMarketScanIndex>(
        (QByteArray(R"({"online":true,"daily_limit":5,"used_today":5,"scans":[)") + scanWith(R"(,"report":{"ok":true})") +
         "]}")
            .constData());
    // The only scan in this index has a marker of true and nothing else, the form refused on its
    // own above.
    EXPECT_FALSE(index);  // one broken report fails the whole index

    // The id is the name followed by the position: "Oak" with 12 and "Oak1" with 2 both give
    // "Oak12", while "Oak" with 1 gives "Oak1". Different competitors can therefore share an id,
    // so it cannot stand in for comparing the records.
    PlazaMarketReport::Competitor a{12, "Oak", {}, {}, {}}, b{2, "Oak1", {}, {}, {}}, c{1, "Oak", {}, {}, {}};
    EXPECT_EQ(a.listID(), "Oak12");
    EXPECT_EQ(a.listID(), b.listID());
    EXPECT_NE(a.listID(), c.listID());

    // The count is enough for a market; the average and the median stay empty and do not read as
    // zero.
    const auto market = decodeText<PlazaMarketReport::Market>(R"({"count":3})");
    ASSERT_TRUE(market);
    EXPECT_FALSE(market->avg_rating || market->median_reviews);
}

// ---- support board --------------------------------------------------------------------------

namespace {
// A complete task object, used inside the board and also decoded alone, so it has no place for
// extra fields.
const char* kTask = R"({"id":"t1","title":"Fix form","client":"Bright Dental","client_key":"c1","description":"",
  "status":"To do","priority":"High","due_date":"","version":3,"review_required":false})";
// The pulse is passed as raw JSON, so a case can put null in its place. The extra follows the last
// member and needs a leading comma.
QByteArray boardWith(const QByteArray& extra, const QByteArray& pulse = R"({"late":1,"due_today":2,"review":0})") {
    return QByteArray(R"({"today":"2026-12-16","tasks":[)") + kTask +
           R"(],"posts":[],"clients":[{"key":"c1","name":"Bright Dental","writable":true}],"pulse":)" + pulse +
           R"(,"statuses":["To do","Done"],"priorities":["High"])" + extra + "}";
}
}  // namespace

TEST(SupportBoardRecords, OptionalListsStayOptional) {
    // The first round leaves the keys out and the second sends null; both must give the same empty
    // members.
    for (const QByteArray& extra : {QByteArray(""), QByteArray(R"(,"users":null,"tags":null,"views":null,"recurring":null,"me":null)")}) {
        const auto board = decodeText<PlazaSupportBoard>(boardWith(extra).constData());
        ASSERT_TRUE(board);
        EXPECT_FALSE(board->users || board->tags || board->views || board->recurring || board->me);
    }
    // Also carries a key the board does not know, product_columns, which must not make decoding
    // fail.
    const auto full = decodeText<PlazaSupportBoard>(
        boardWith(R"(,"users":[],"tags":["seo"],"me":{"id":"u1","name":"Mia","admin":true},
          "views":[{"id":"v1","name":"Mine","config":{},"mine":true,"shared":false}],
          "recurring":[{"id":"r1","client":"c1","title":"Report","kind":"report","every_days":30,"next_due":"2027-01-01",
          "source":"fulfillment","active":true,"writable":false,"needs_review":true}],
          "product_columns":["ignored"])")
            .constData());
    ASSERT_TRUE(full);
    // A list that was sent empty is present and empty, which is different from one that was not
    // sent.
    EXPECT_TRUE(full->users && full->users->isEmpty());
    EXPECT_EQ(full->me->admin, true);
    // A right that was not sent stays unknown and is not turned into false, so callers must decide
    // what its absence means.
    EXPECT_FALSE(full->me->can_approve);
    // An empty config is accepted because the layout inside it is optional. The config itself is
    // not: the view without one is refused in the next test.
    EXPECT_FALSE(full->views->at(0).config.layout);
    EXPECT_EQ(full->views->at(0).sharingLabel(), "Private");
    EXPECT_EQ(full->tasks[0].due_date, "");
    EXPECT_FALSE(full->tasks[0].position);
}

TEST(SupportBoardRecords, StrictFailures) {
    EXPECT_FALSE(decodeText<PlazaSupportBoard>(boardWith("", "null").constData()));
    EXPECT_FALSE(decodeText<PlazaSupportBoard>(
        boardWith(R"(,"views":[{"id":"v1","name":"Broken","mine":true,"shared":false}])").constData()));
    // The text removed must match the task byte for byte, comma included. If it did not, nothing
    // would be removed, the board would decode and this check would fail.
    QByteArray noVersion = boardWith("");
    noVersion.replace(R"("version":3,)", "");
    EXPECT_FALSE(decodeText<PlazaSupportBoard>(noVersion.constData()));
    QByteArray noStatuses = boardWith("");
    noStatuses.replace(R"("statuses":["To do","Done"],)", "");
    EXPECT_FALSE(decodeText<PlazaSupportBoard>(noStatuses.constData()));
}

TEST(SupportRecords, IdentitiesLabelsAndHashing) {
    const auto t1 = decodeText<PlazaSupportTask>(kTask);
    auto t2 = t1;
    ASSERT_TRUE(t1);
    EXPECT_EQ(*t1, *t2);
    EXPECT_EQ(qHash(*t1), qHash(*t2));
    // The position counts in equality, so a task moved on the board is not equal to its earlier
    // copy.
    t2->position = 1.5;
    EXPECT_NE(*t1, *t2);
    // The first task goes in twice and is kept once, which needs equality and hashing to agree;
    // the moved one is a second entry.
    QSet<PlazaSupportTask> set{*t1, *t2, *t1};
    EXPECT_EQ(set.size(), 2);

    PlazaReviewPost post;
    post.client_key = "k7";
    post.id = "42";
    EXPECT_EQ(post.listID(), "k7:42");

    PlazaSupportActivity a1{"Call", "one", "Mia", "2026-12-01"}, a2{"Call", "two", "Mia", "2026-12-01"};
    // The two activities differ only in their second value and still share an id, so an equal id
    // does not mean equal records.
    EXPECT_EQ(a1.listID(), a2.listID());

    // Each step sets one more field, which shows the order of the rules: being one's own comes
    // before a named owner, and a named owner before the general wording.
    PlazaSupportSavedView v;
    v.shared = true;
    EXPECT_EQ(v.sharingLabel(), "Shared with the team");
    v.owner = "Ana";
    EXPECT_EQ(v.sharingLabel(), "Shared by Ana");
    v.mine = true;
    EXPECT_EQ(v.sharingLabel(), "Shared by you");

    // A link is given back for opening only if its form is accepted: https and the onepassword
    // scheme pass, while script and file links and text without a scheme give nothing.
    PlazaSupportLogin login;
    for (const auto& [link, ok] : std::initializer_list<std::pair<const char*, bool>>{
             {"https://vault.example/item", true}, {"onepassword://open?i=1", true},
             {"javascript:alert(1)", false}, {"file:///etc/passwd", false}, {"not a url", false}}) {
        login.link = QString::fromLatin1(link);
        EXPECT_EQ(login.openableLink().has_value(), ok) << link;
    }

    const auto detail = decodeText<PlazaSupportTaskDetail>(R"({"id":"t1","writable":true,"comment_list":[],"time":[],
      "file_list":[],"subtask_list":[],"minutes":5,"timer":{"mine":false,"started_at":"x"}})");
    ASSERT_TRUE(detail);
    // A timer is running but is not the reader's own, so the action offered is still to start one.
    EXPECT_EQ(detail->timerAction(), "start");

    const auto feed = decodeText<PlazaPostsFeed>(R"({"can_approve":true,"approve_ready":false,"posts":[
      {"id":"p1","client_key":"c1","client":"Bright","title":"T","status":"ready","source":"agent","excerpt":"x"}]})");
    ASSERT_TRUE(feed);
    // The feed's own can_approve is true, yet the post's can_act stays empty: the right is not
    // copied down to the posts.
    EXPECT_FALSE(feed->posts[0].body || feed->posts[0].can_act || feed->posts[0].opened);
}

// ---- payroll ----------------------------------------------------------------------------

TEST(PayrollRecords, UnknownFrequencyIsShownAsItComes) {
    // Two frequencies have a wording of their own. Another value comes back unchanged, so
    // "monthly" keeps its small letter and an empty one stays empty.
    const struct {
        const char* frequency;
        const char* label;
    } cases[] = {{"weekly", "Weekly"}, {"biweekly", "Every two weeks"}, {"monthly", "monthly"}, {"", ""}};
    for (const auto& c : cases) {
        PlazaPayrollSettings s;
        s.frequency = QString::fromLatin1(c.frequency);
        EXPECT_EQ(s.frequencyLabel(), QString::fromLatin1(c.label)) << c.frequency;
    }
    EXPECT_TRUE(decodeText<PlazaPayrollSettings>(R"({"frequency":"weekly","anchor":"2026-01-05","confirmed":true})"));
    // Without the confirmed flag the settings are refused; it is not assumed to be false.
    EXPECT_FALSE(decodeText<PlazaPayrollSettings>(R"({"frequency":"weekly","anchor":"2026-01-05"})"));
    // The argument is in seconds: 5400 divided by 3600 is 1.5, shown with two decimals.
    EXPECT_EQ(plazaPayrollHours(5400), "1.50");
    EXPECT_EQ(plazaPayrollHours(0), "0.00");
}

TEST(PayrollRecords, LinesAndOverview) {
    // The figures agree with each other: 5400 seconds are 1.5 hours, which at 2500 cents an hour
    // make 3750.
    const char* line = R"({"user_id":"u1","name":"Mia","pay_type":"hourly","rate_cents":2500,"seconds":5400,
      "regular_cents":3750,"bonus_cents":0,"gross_cents":3750,"needs_rate":false %1})";
    // Missing, null and empty adjustments all read as an empty list, so callers of
    // adjustmentList() need not tell them apart.
    for (const char* adj : {"", R"(,"adjustments":null)", R"(,"adjustments":[])"}) {
        const auto l = decodeText<PlazaPayrollLine>(QString::fromLatin1(line).arg(adj).toUtf8().constData());
        ASSERT_TRUE(l) << adj;
        EXPECT_TRUE(l->adjustmentList().isEmpty());
    }
    // An adjustment without any fields is refused and fails the payroll line, although the list
    // itself is optional.
    EXPECT_FALSE(decodeText<PlazaPayrollLine>(QString::fromLatin1(line).arg(",\"adjustments\":[{}]").toUtf8().constData()));
    // These settings were accepted on their own above, so the refusal comes from the overview's
    // own fields.
    EXPECT_FALSE(decodeText<PlazaPayrollOverview>(R"({"banner":"","people":[],"periods":[],
      "settings":{"frequency":"weekly","anchor":"2026-01-05","confirmed":true}})"));
}

// ---- books ------------------------------------------------------------------------------

TEST(BooksRecords, OverviewOptionalsAndRules) {
    const QByteArray base = R"({"company":"","source_linked":false,"accounts":[
        {"id":"a1","code":"1000","name":"Checking","type":"Asset","debits":500,"credits":200,"bank":2},
        {"id":"a2","code":"4000","name":"Sales","type":"Income","debits":100,"credits":900,"bank":0}],
      "entries":[{"id":"e1","entry_date":"2026-12-01","memo":"","source_type":"","amount":1}],"entry_count":1,
      "bills":[],"customer_invoices":[],"bank_rows":[] %1})";
    // As on the support board, a missing key and a null must give the same result.
    for (const char* extra : {"", R"(,"source_review":null,"parties":null,"bill_payments":null,"document_lines":null,
        "customer_receipts":null,"bank_matches":null,"bank_matched":null)"}) {
        const auto o = decodeText<PlazaBooksOverview>(QString::fromLatin1(base).arg(extra).toUtf8().constData());
        ASSERT_TRUE(o);
        EXPECT_FALSE(o->parties || o->bank_matched || o->source_review);
        EXPECT_TRUE(o->accounts[0].isBank());
        // An asset grows on the debit side, 500 less 200, and income on the credit side, 900 less
        // 100, so both balances come out positive.
        EXPECT_EQ(o->accounts[0].balance(), 300);
        EXPECT_EQ(o->accounts[1].balance(), 800);
        // An entry with an empty source type counts as written by hand.
        EXPECT_TRUE(o->entries[0].isManual());
    }
    // The empty arg() still matters: a %1 left in the text would be invalid JSON, and the refusal
    // would then prove nothing about the bills.
    QByteArray noBills = QString::fromLatin1(base).arg("").toUtf8();
    noBills.replace(R"("bills":[],)", "");
    EXPECT_FALSE(decodeText<PlazaBooksOverview>(noBills.constData()));

    const auto lines = decodeText<PlazaBooksOverview>(QString::fromLatin1(base).arg(R"(,"document_lines":[
      {"id":"l2","document_kind":"bill","document_id":"b1","position":2,"description":"","quantity":"1.5","unit_price_cents":1,"amount_cents":1,"account_id":"x"},
      {"id":"l3","document_kind":"invoice","document_id":"b1","position":0,"description":"","quantity":"1","unit_price_cents":1,"amount_cents":1,"account_id":"x"},
      {"id":"l1","document_kind":"bill","document_id":"b1","position":1,"description":"","quantity":"1","unit_price_cents":1,"amount_cents":1,"account_id":"x"}])").toUtf8().constData());
    ASSERT_TRUE(lines);
    // Lines are picked by kind and id together, as the invoice line l3 carries the same document
    // id. They come back ordered by position: l2 with 2 is first in the JSON, but l1 with 1 is
    // first here.
    const auto billLines = lines->linesOf("bill", "b1");
    ASSERT_EQ(billLines.size(), 2);
    EXPECT_EQ(billLines[0].id, "l1");
    EXPECT_EQ(billLines[1].id, "l2");
    // The quantity travels as text, such as "1.5" above; the same quantity as a JSON number is
    // refused.
    EXPECT_FALSE(decodeText<PlazaBooksDocumentLine>(R"({"id":"l","document_kind":"bill","document_id":"b","position":1,
      "description":"","quantity":1.5,"unit_price_cents":1,"amount_cents":1,"account_id":"x"})"));

    // The voided bill still has 50 where the paid one has 0, yet it is not open either: a
    // remaining amount alone does not make a bill open.
    PlazaBooksBill paid{"b", "V", {}, "2026-12-01", 100, 0, "Paid"}, voided{"b", "V", {}, "2026-12-01", 100, 50, "Voided"};
    EXPECT_FALSE(paid.isOpen());
    EXPECT_FALSE(voided.isOpen());
    EXPECT_FALSE(paid.canVoid());
    PlazaBooksBankRow mercury{"r", "a1", "2026-12-01", "", -500, "Mercury", {}}, csv{"r", "a1", "2026-12-01", "", 1, "CSV", "pending"};
    // A Mercury row can be posted only after its status allows it, as "sent" does below. The CSV
    // row needs no such status.
    EXPECT_FALSE(mercury.canPost());
    mercury.mercury_status = "sent";
    EXPECT_TRUE(mercury.canPost());
    EXPECT_TRUE(csv.canPost());
}

// ---- payments ---------------------------------------------------------------------------

TEST(PaymentsRecords, ReceiptsCardsAndRefunds) {
    EXPECT_TRUE(decodeText<PlazaChargeReceipt>(R"({"status":"captured","approved":true,"amount":12500,"description":"d",
      "client_name":"c","test":true,"invoice_id":"i1"})"));
    // The card may be left out of a receipt, but a card that is sent must be complete: one with
    // only a brand fails the receipt.
    EXPECT_FALSE(decodeText<PlazaChargeReceipt>(R"({"status":"captured","approved":true,"amount":12500,"description":"d",
      "client_name":"c","test":true,"invoice_id":"i1","card":{"brand":"Visa"}})"));
    // Amounts are whole numbers, so 12.5 is refused. The next payment has a whole amount but lacks
    // its currency.
    EXPECT_FALSE(decodeText<QList<PlazaPayment>>(R"([{"id":"p","amount":12.5,"currency":"USD","status":"Paid",
      "reference":"","paid_on":"2026-12-01"}])"));
    EXPECT_FALSE(decodeText<QList<PlazaPayment>>(R"([{"id":"p","amount":1250,"status":"Paid","reference":"","paid_on":"x"}])"));
    const auto card = decodeText<PlazaCardSessionFinished>(
        R"({"card":{"payment_profile_id":"pp1","card_type":"Visa","last4":"4242","expiration":"12/28"}})");
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->card.saved);
    EXPECT_EQ(card->card.listID(), "pp1");
    const auto terminal = decodeText<PlazaTerminalStatus>(R"({"provider":"Maverick","mode":"","can_charge":true,
      "can_add_card":true,"autopay":false,"today":"2026-12-16"})");
    ASSERT_TRUE(terminal);
    // An empty mode does not count as the sandbox.
    EXPECT_FALSE(terminal->isSandbox());
    // Only the id is set, and it alone changes the answers: "refund-" marks a refund line,
    // "saved-" a payment verified by the processor, and neither can be edited, while "pay/7" can.
    PlazaPayment p;
    p.id = "refund-9";
    EXPECT_FALSE(p.isEditable());
    EXPECT_TRUE(p.isRefundLine());
    EXPECT_FALSE(p.isVerifiedByProcessor());
    p.id = "saved-3";
    EXPECT_TRUE(p.isVerifiedByProcessor());
    EXPECT_FALSE(p.isEditable());
    p.id = "pay/7";
    EXPECT_TRUE(p.isEditable());
}

// ---- portals ----------------------------------------------------------------------------

namespace {
// The leads source is passed as a complete JSON object. The calls and ads sources are left out,
// which a dashboard must accept.
QByteArray dashboardWith(const QByteArray& leadsSource, const QByteArray& extra = "") {
    const QByteArray src = R"({"status":"connected"})";
    return R"({"range":30,"sample":false,"generated_at":"x","ga4":)" + src + R"(,"gsc":)" + src + R"(,"leads":)" +
           leadsSource + R"(,"website":{"status":"up"})" + extra + "}";
}
}  // namespace

// The one "recent" array is tried as leads and, separately, as calls. A lead needs its
// received_at; the calls here have an id and a started_at. A row with all three fits both
// readings, and an empty array fits both as well. A row that does not fit drops that whole
// reading, but the dashboard still decodes.
TEST(PortalDashboardRecords, RecentIsReadTwiceAndLeniently) {
    struct Case {
        const char* name;
        QByteArray recent;
        bool leads;
        bool calls;
        qsizetype count;
    } cases[] = {
        {"leads", R"(,"recent":[{"received_at":"t","name":"Ana"}])", true, false, 1},
        {"calls", R"(,"recent":[{"id":"k1","started_at":"t","answered":1}])", false, true, 1},
        {"both shapes", R"(,"recent":[{"id":"k1","started_at":"t","received_at":"t"}])", true, true, 1},
        {"empty array", R"(,"recent":[])", true, true, 0},
        {"null", R"(,"recent":null)", false, false, 0},
        {"missing", "", false, false, 0},
        {"string", R"(,"recent":"soon")", false, false, 0},
        {"one bad lead drops the list", R"(,"recent":[{"received_at":"t"},{"name":"no time"}])", false, false, 0},
    };
    for (const Case& c : cases) {
        // The source object is left open in the literal and closed after the case's text, so each
        // case starts with a comma.
        const auto d = decodeText<PlazaPortalDashboard>(
            dashboardWith(R"({"status":"connected")" + c.recent + "}").constData());
        ASSERT_TRUE(d) << c.name;
        EXPECT_EQ(d->leads.recent.has_value(), c.leads) << c.name;
        EXPECT_EQ(d->leads.recent_calls.has_value(), c.calls) << c.name;
        // Which readings exist was compared just above; the count applies only to those that do.
        if (d->leads.recent) {
            EXPECT_EQ(d->leads.recent->size(), c.count) << c.name;
        }
        if (d->leads.recent_calls) {
            EXPECT_EQ(d->leads.recent_calls->size(), c.count) << c.name;
        }
    }
}

TEST(PortalDashboardRecords, StrictPartsStillFail) {
    // Unlike "recent", a series that does not fit fails the whole dashboard; a null series is
    // accepted.
    EXPECT_FALSE(decodeText<PlazaPortalDashboard>(
        dashboardWith(R"({"status":"connected","series":[{"date":"d","value":1}]})").constData()));
    EXPECT_TRUE(decodeText<PlazaPortalDashboard>(dashboardWith(R"({"status":"connected","series":null})").constData()));
    QByteArray noWebsite = dashboardWith(R"({"status":"x"})");
    noWebsite.replace(R"(,"website":{"status":"up"})", "");
    // The website is required, unlike calls and ads, which stay empty when they are not sent.
    EXPECT_FALSE(decodeText<PlazaPortalDashboard>(noWebsite.constData()));
    const auto d = decodeText<PlazaPortalDashboard>(dashboardWith(R"({"status":"x"})").constData());
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->calls || d->ads);

    PlazaPortalDashboard::Source::Call call;
    // Only exactly 1 counts as answered: 2 does not, and neither does a missing value.
    for (const auto& [answered, yes] : std::initializer_list<std::pair<std::optional<qint64>, bool>>{
             {std::nullopt, false}, {0, false}, {1, true}, {2, false}}) {
        call.answered = answered;
        EXPECT_EQ(call.wasAnswered(), yes);
    }
    PlazaPortalDashboard::Source::Lead l1{"t", {}, {}, {}}, l2{"t", {}, QStringLiteral("form"), {}};
    // Leads that differ only in their third value share an id, so the id does not tell such leads
    // apart.
    EXPECT_EQ(l1.listID(), l2.listID());
}

TEST(PortalsRecords, AccountsReportsAndInvites) {
    EXPECT_TRUE(decodeText<PlazaPortalAccounts>(R"({"portal_url":"https://portal.example","accounts":[]})"));
    EXPECT_FALSE(decodeText<PlazaPortalAccounts>(R"({"portal_url":"u","accounts":[{"id":"a","name":"n","domain":"d",
      "active":true,"people":[],"sources":{"ga4":{"status":"connected"}}}]})"));
    const auto r = decodeText<PlazaPortalReport>(R"({"id":"r","published":false,"month":"2026-11","account":"A",
      "domain":"a.example","summary":"","sections":{}})");
    ASSERT_TRUE(r);
    // Empty sections are accepted, and each part stays empty on its own, so a reader must check
    // them one by one.
    EXPECT_FALSE(r->sections.ga4 || r->sections.website || r->sections.work);
    EXPECT_FALSE(decodeText<PlazaPortalInvite>(R"({"link":"l","expires_days":7})"));
}

// A signed overflow is undefined in C++, so the balance has to stop at the limits of the type. An
// asset with the largest debits and credits of -1 would come to one more than the maximum and
// stays at the maximum; with the smallest debits and credits of 1 it stays at the minimum. Income
// does the same with the sides exchanged. The last two cases are ordinary: equal sides give 0, and
// a liability gives 7 less 5.
TEST(BooksRecords, BalanceOfExtremeTotalsStaysDefined) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max(), kMin = std::numeric_limits<qint64>::min();
    struct Case {
        const char* type;
        qint64 debits, credits, balance;
    } cases[] = {
        {"Asset", kMax, -1, kMax},   {"Asset", kMin, 1, kMin},     {"Income", -1, kMax, kMax},
        {"Income", 1, kMin, kMin},   {"Expense", kMax, kMax, 0},   {"Liability", 5, 7, 2},
    };
    for (const Case& c : cases) {
        PlazaBooksAccount a;
        a.type = QString::fromLatin1(c.type);
        a.debits = c.debits;
        a.credits = c.credits;
        EXPECT_EQ(a.balance(), c.balance) << c.type << " " << c.debits << " " << c.credits;
    }
}
