// The documents screens' pure rules: the desk's tabs and search, status tones, widths, the
// board's empty texts and card values, which signing links may be opened, the hand-off notice.
#include "documents/documents_rules.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Checks the documents rules as plain functions, with no window, server or client. The tests build
// summaries in memory, pass them or bare values to PlazaDocumentRules, and compare the answer with
// an exact list, number or text. Most tests run a table of cases in a loop, so a new rule usually
// needs just one more row. The one piece of shared state is Qt's default locale, which the card
// test changes and then sets to C.
PlazaDocumentSummary doc(const QString& id, const QString& title, const QString& status, const QString& kind = "Retainer",
                         const QString& client = {}, const QString& signer = {}) {
    // Fields not set here keep their defaults. BoardTextsAndCards relies on that: its first
    // cardValue check needs a summary without an amount.
    PlazaDocumentSummary s;
    s.id = id;
    s.title = title;
    s.status = status;
    s.kind = kind;
    s.client_name = client;
    s.signer_name = signer;
    return s;
}

// Keeps order and duplicates, so a comparison of ids also fails on a reordered or doubled row.
QStringList ruleIds(const QList<PlazaDocumentSummary>& list) {
    QStringList out;
    for (const auto& s : list) out << s.id;
    return out;
}

}  // namespace

TEST(DocumentsRules, DeskTabsAndSearch) {
    // Near misses sit beside real matches: "  test plan" is hidden despite its leading spaces,
    // while "Contest entry" stays although it contains "test".
    const QList<PlazaDocumentSummary> items{
        doc("a", "Retainer", "Draft", "Retainer", "Cedar ROOFING"),
        doc("b", "Invoice 12", "Draft", "Invoice"),
        doc("c", "Ads", "Declined", "Addendum"),
        doc("d", "Lowercase", "signed"),
        doc("e", "Sent one", "Sent", "Proposal", {}, "Ann Lee"),
        doc("f", "Viewed one", "Viewed"),
        doc("g", "Paid one", "Paid"),
        doc("h", "Signed one", "Signed"),
        doc("i", "  test plan", "Draft"),
        doc("j", "Contest entry", "Expired"),
    };
    // An unknown tab name gives the same rows as All, not an empty list.
    struct Case {
        const char* tab;
        const char* search;
        QStringList expected;
    } cases[] = {
        {"All", "", {"a", "b", "c", "d", "e", "f", "g", "h", "j"}},
        {"Needs action", "", {"a", "c", "j"}},  // an invoice draft needs no action here
        {"Waiting", "", {"e", "f"}},
        {"Completed", "", {"g", "h"}},           // "signed" in lower case is only under All
        {"Something else", "", {"a", "b", "c", "d", "e", "f", "g", "h", "j"}},
        {"All", "roofing", {"a"}},               // client name, any letter case
        {"All", "ann", {"e"}},                   // signer name
        {"All", " one", {"e", "f", "g", "h"}},   // as typed, leading space included
        {"All", "test", {"j"}},                  // the test document never shows
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruleIds(PlazaDocumentRules::deskVisible(items, c.tab, c.search)), c.expected) << c.tab << " / " << c.search;
}

// Matching is case-sensitive, and whatever is not a known status, the empty string included, falls
// back to neutral. "Completed" is a desk tab, not a status, so it is neutral too.
TEST(DocumentsRules, StatusTonesAreExact) {
    const QList<QPair<QString, PlazaPillTone>> cases{
        {"Draft", PlazaPillTone::info},    {"Sent", PlazaPillTone::warn},     {"Viewed", PlazaPillTone::warn},
        {"Signed", PlazaPillTone::good},   {"Paid", PlazaPillTone::good},     {"Declined", PlazaPillTone::bad},
        {"Expired", PlazaPillTone::bad},   {"Void", PlazaPillTone::bad},      {"signed", PlazaPillTone::neutral},
        {"Completed", PlazaPillTone::neutral}, {"", PlazaPillTone::neutral},
    };
    for (const auto& [status, tone] : cases) EXPECT_EQ(PlazaDocumentRules::statusTone(status), tone) << status.toStdString();
}

TEST(DocumentsRules, Widths) {
    // Columns: floor((W − 84) / 4) within 160 … 360; the board of a launch-size window (790
    // points beside the sidebar and the section column) shows all four stages.
    const QList<QPair<int, int>> columns{{964, 220}, {965, 220}, {1000, 229}, {1003, 229}, {790, 176},
                                         {724, 160}, {500, 160}, {2000, 360}, {0, 160}};
    // For example 1003 gives 919 / 4 = 229.75, so 229; 500 gives 104, raised to 160; 2000 gives
    // 479, cut to 360.
    for (const auto& [w, expected] : columns) EXPECT_EQ(PlazaDocumentRules::columnWidth(w), expected) << w;
    // The same width gives 229 when the second argument is left out, so that argument takes part
    // in the result.
    EXPECT_EQ(PlazaDocumentRules::columnWidth(1000, 0), 220);
    const QList<QPair<int, int>> panes{{1000, 320}, {600, 260}, {500, 240}, {2000, 320}};
    // The pane stops growing: 1000 and 2000 both give 320.
    for (const auto& [w, expected] : panes) EXPECT_EQ(PlazaDocumentRules::listPaneWidth(w), expected) << w;
}

TEST(DocumentsRules, BoardTextsAndCards) {
    EXPECT_EQ(PlazaDocumentRules::emptyBoardText(std::nullopt, {}), "Nothing has been sent for signature yet.");
    EXPECT_EQ(PlazaDocumentRules::emptyBoardText(PlazaDocumentKind::worksheet, {}),
              "No worksheets yet. Use “New worksheet” to start one.");
    EXPECT_EQ(PlazaDocumentRules::emptyBoardText(PlazaDocumentKind::workOrderChange, {}),
              "No work orders yet. Use “New work order” to start one.");
    // A search takes precedence over the kind's own text, and is quoted as typed, spaces included.
    EXPECT_EQ(PlazaDocumentRules::emptyBoardText(PlazaDocumentKind::cancellation, "  x "), "No documents match “  x ”.");

    // The expected "$1,500.00" depends on the default locale for its symbol and separators.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PlazaDocumentSummary s = doc("a", "T", "Declined");
    EXPECT_EQ(PlazaDocumentRules::cardClient(s), "No client");
    EXPECT_FALSE(PlazaDocumentRules::cardValue(s));
    // Zero counts as no amount, just like an unset value.
    s.value = 0;
    EXPECT_FALSE(PlazaDocumentRules::cardValue(s));
    // Amounts are in cents: 150000 is 1,500 dollars.
    s.value = 150000;
    EXPECT_EQ(PlazaDocumentRules::cardValue(s), QString("$1,500.00"));
    EXPECT_TRUE(PlazaDocumentRules::showsStatusBadge(s));
    s.status = "Draft";
    EXPECT_FALSE(PlazaDocumentRules::showsStatusBadge(s));
    // The default locale is process-wide, so it must not leak into later tests. A failed EXPECT
    // does not return, so this line is still reached.
    QLocale::setDefault(QLocale::c());

    // The separator appears only when both sides have text.
    EXPECT_EQ(PlazaDocumentRules::kindAndClient("Worksheet", ""), "Worksheet");
    EXPECT_EQ(PlazaDocumentRules::kindAndClient("", "Acme"), "Acme");
    EXPECT_EQ(PlazaDocumentRules::kindAndClient("Worksheet", "Acme"), "Worksheet · Acme");
    EXPECT_EQ(PlazaDocumentRules::kindAndClient("", ""), "");
}

TEST(DocumentsRules, OnlyHttpsSigningLinksOpen) {
    // Relative links resolve against this address. Its path is just "/", so links with and without
    // a leading slash land in the same place.
    const QUrl home("https://plaza.example/");
    struct Case {
        std::optional<QString> link;
        std::optional<QString> expected;
    } cases[] = {
        {QString("/sign/e1"), QString("https://plaza.example/sign/e1")},
        {QString("sign/a%2Fb"), QString("https://plaza.example/sign/a%2Fb")},
        {QString("https://sign.example/s/1?x=2"), QString("https://sign.example/s/1?x=2")},
        {QString("http://sign.example/s/1"), std::nullopt},
        {QString("javascript:alert(1)"), std::nullopt},
        {QString("file:///etc/passwd"), std::nullopt},
        {QString("mailto:a@b.example"), std::nullopt},
        {QString("https://"), std::nullopt},
        {QString(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = PlazaDocumentRules::signingURL(c.link, home);
        // ASSERT stops the test on a mismatch, so the expected value below is read only when it
        // exists.
        ASSERT_EQ(url.has_value(), c.expected.has_value()) << c.link.value_or("<none>").toStdString();
        if (url) {
            // Compared fully encoded so that %2F must survive: decoded, "a/b" would read as two
            // path segments.
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), *c.expected);
        }
    }
}

TEST(DocumentsRules, GoogleNotice) {
    EXPECT_EQ(PlazaDocumentRules::googleSignatureBanner(PlazaGoogleSignatureResult::needsGoogle(QUrl("https://p.example/x"))),
              "Connect Google Docs once, then press Send again.");
    // This local hides the doc() helper for the rest of the test.
    const QUrl doc("https://docs.google.com/document/d/1/edit");
    // Spaces and tabs around the address are trimmed before it is shown.
    EXPECT_EQ(PlazaDocumentRules::googleSignatureBanner(PlazaGoogleSignatureResult::ready(doc, " \ta@b.example\t")),
              "Google Doc ready. In Docs choose Tools › eSignature › Request eSignature — a@b.example is copied.");
    // An address that is blank once trimmed drops the whole "is copied" ending, dash included.
    EXPECT_EQ(PlazaDocumentRules::googleSignatureBanner(PlazaGoogleSignatureResult::ready(doc, " ")),
              "Google Doc ready. In Docs choose Tools › eSignature › Request eSignature.");
}
