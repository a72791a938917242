// Block shapes, quoted history, budgets, lists and data tables of the HTML reader.
#include "mail/reader/mail_html.h"
#include "mail_test_support.h"

#include <atomic>
#include <gtest/gtest.h>

using plaza::mailtest::blocks;

namespace {

// The expected texts use the notation of blocks(). A case that leaves quoted out still checks
// something: that nothing was taken for quoted history.
struct HtmlCase {
    const char* html;
    const char* body;
    const char* quoted = "";
};

// The default budgets are far above what the small cases need, so a cut happens just where a test
// passes smaller ones.
PlazaMailDocument parseHtml(const char* html, qsizetype chars = 150000, qsizetype blockLimit = 4000) {
    return PlazaMailHTML::parse(QString::fromUtf8(html), chars, blockLimit);
}


// The array length is deduced, so a table needs no end marker and a new row is picked up by
// itself.
template <size_t N> void checkAll(const HtmlCase (&cases)[N]) {
    for (const HtmlCase& c : cases) {
        const PlazaMailDocument d = parseHtml(c.html);
        EXPECT_EQ(blocks(d.blocks), QString::fromUtf8(c.body)) << c.html;
        EXPECT_EQ(blocks(d.quoted), QString::fromUtf8(c.quoted)) << c.html;
    }
}

TEST(MailHTML, BlockShapes) {
    // P, H2, UL, PRE, Q and SIG name the block, and inside a text *bold*, /italic/, _underlined_,
    // ~struck~ and `code` mark the style. Some rows pin a boundary: one br is a line break but two
    // start a new paragraph, weight 700 is bold but 500 is not, and a link opened inside another
    // ends the outer one, so "y" is plain.
    const HtmlCase cases[] = {
        {"", ""},
        {"  a \t\n  b  ", "P{a b}"},
        {"a\u200bb &nbsp;c&nbsp;", "P{ab  c}"},
        {"<b>x</b><b>y</b>", "P{*xy*}"},
        {"<b>bold</b> <i>it</i>", "P{*bold* /it/}"},
        {"<b>a<br>b</b>", "P{*a*\n*b*}"},
        {"a<br><br>b", "P{a} P{b}"},
        {"<div>one</div><div>two</div>", "P{one\ntwo}"},
        {"<p>one</p><p>two</p>", "P{one} P{two}"},
        {"<h2>Title</h2>", "H2{Title}"},
        {"<h2><p>a</p><p>b</p></h2>", "P{a} P{b}"},
        {"<li>lone</li>", "UL[P{lone}]"},
        {"<pre>\n  code\n    more\n\n  </pre>", "PRE{  code\n    more}"},
        {"<a href=\"javascript:alert(1)\">x</a>", "P{x}"},
        {"<a href=\"https://a.example/\">x<a>y</a></a>", "P{[x](https://a.example/)y}"},
        {"<span style=\"font-weight: 700\">w</span><span style=\"font-weight:500\">n</span>", "P{*w*n}"},
        {"<span style=\"text-decoration:underline line-through\">u</span>", "P{_~u~_}"},
        {"<q>hi</q> <code>x</code> <s>y</s> <u>z</u>", "P{\u201chi\u201d `x` ~y~ _z_}"},
        {"a<hr>b", "P{a} HR P{b}"},
        {"<blockquote><p>q</p></blockquote>", "Q[P{q}]"},
        {"<div class=\"signature\">Ana<br>CEO</div>", "SIG[P{Ana\nCEO}]"},
        {"<p style=\"display:none\">hidden</p>shown", "P{shown}"},
        {"<address>Storgata 1</address>", "P{/Storgata 1/}"},
        {"<table><tr><td>layout</td></tr></table>after", "P{layout\nafter}"},
    };
    checkAll(cases);
}

TEST(MailHTML, QuotedHistory) {
    // A marker of quoted history splits the mail when something stands before it. With "reply" in
    // front, the part from the marker on moves to quoted; with nothing in front, as in the "first"
    // and the lone "-----Original Message-----" rows, it stays in the body, so a mail does not
    // show up empty. A marker inside an ordinary blockquote does not split either.
    const HtmlCase cases[] = {
        {"<blockquote type=\"cite\"><p>old</p></blockquote>", "Q[P{old}]"},
        {"<p>reply</p><div class=\"gmail_quote\"><p>On Mon wrote:</p><blockquote><p>old</p></blockquote></div>",
         "P{reply}", "P{On Mon wrote:} Q[P{old}]"},
        {"<blockquote><div class=\"gmail_quote\">inner</div></blockquote>", "Q[P{inner}]"},
        {"<p>reply</p><div id=\"appendonsend\"></div><p>From: x</p><p>old</p>", "P{reply}", "P{From: x} P{old}"},
        {"<div id=\"appendonsend\"></div><p>first</p>", "P{first}"},
        {"<p>reply</p>-----Original Message----- From: x", "P{reply}", "P{-----Original Message----- From: x}"},
        {"-----Original Message----- From: x", "P{-----Original Message----- From: x}"},
        {"<p>r</p><div id=\"divRplyFwdMsg\"><b>From:</b> a</div><p>old</p>", "P{r}", "P{*From:* a} P{old}"},
    };
    checkAll(cases);
}

TEST(MailHTML, Budgets) {
    // The paragraph that was being built when the character budget ran out is kept up to it.
    PlazaMailDocument d = parseHtml("<p>abcdefghij klmnopqrs</p>", 10);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(blocks(d.blocks), QStringLiteral("P{abcdefghij}"));
    // "first" uses 5 of the 12 characters and "second " with its space the other 7. The space is
    // then trimmed from the end of the item, and the third item is not reached.
    d = parseHtml("<ul><li>first</li><li>second item</li><li>third</li></ul>", 12);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(blocks(d.blocks), QStringLiteral("UL[P{first}|P{second}]"));
    // Here the characters would suffice and the limit of 2 blocks makes the cut.
    d = parseHtml("<p>a</p><p>b</p><p>c</p>", 100, 2);
    EXPECT_TRUE(d.truncated);
    EXPECT_EQ(blocks(d.blocks), QStringLiteral("P{a} P{b}"));
    // Graphemes, not UTF-16 units, are counted: a flag emoji and an accented letter are one each.
    d = PlazaMailHTML::parse(QStringLiteral("\U0001F1F3\U0001F1F4e\u0301xyz"), 3, 10);
    // The flag is one, the accented letter two and "x" three, which uses up the budget before "y".
    EXPECT_EQ(blocks(d.blocks), QStringLiteral("P{\U0001F1F3\U0001F1F4e\u0301x}"));
    // Preformatted text is cut at the budget like any text, so one huge "pre" shows its start.
    d = parseHtml("<pre>0123456789</pre><p>after</p>", 5);
    EXPECT_EQ(blocks(d.blocks), QStringLiteral("PRE{01234}"));
    EXPECT_TRUE(d.truncated);
}

TEST(MailHTML, Lists) {
    // A start value is kept if it can be read, negative ones too; "x" and a number too large for
    // an integer fall back to 1, and a bulleted list ignores it. A list placed directly inside
    // another joins the item before it, loose text becomes an item, and items without visible
    // content disappear, along with a list that has nothing else.
    const HtmlCase cases[] = {
        {"<ol start=\"5\"><li>a<li>b</ol>", "OL5[P{a}|P{b}]"},
        {"<ol start=\"-1\"><li>a</ol>", "OL-1[P{a}]"},
        {"<ol start=\"x\"><li>a</ol>", "OL1[P{a}]"},
        {"<ol start=\"99999999999999999999\"><li>a</ol>", "OL1[P{a}]"},
        {"<ul start=\"5\"><li>a</ul>", "UL[P{a}]"},
        {"<ul>loose<li>a</li></ul>", "UL[P{loose}|P{a}]"},
        {"<ul><li>a</li><ul><li>n</li></ul><li>b</li></ul>", "UL[P{a} UL[P{n}]|P{b}]"},
        {"<ul><li> </li><li><span hidden>x</span></li></ul>", ""},
        {"<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>", "UL[P{a}|P{b}]"},
    };
    checkAll(cases);
}

TEST(MailHTML, DataTables) {
    // T0[a|b/c|d] is a data table with no header rows, cells split by "|" and rows by "/". A table
    // that looks like layout is read as running text instead, one line per cell: a single row,
    // mostly single cells, an image in a cell, eleven columns or the presentation role. A colspan
    // of 20 does not count as twenty columns.
    const HtmlCase cases[] = {
        {"<table><tr><td>a</td><td>b</td></tr></table>", "P{a\nb}"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>", "T0[a|b/c|d]"},
        {"<table><tr><td><img src=\"https://x.example/i.png\" alt=\"i\"></td><td>b</td></tr><tr><td>c<td>d</table>",
         "IMG{https://x.example/i.png alt=i} P{b\nc\nd}"},
        {"<table><tr><td>a<td>b<tr><td>c<tr><td>d</table>", "P{a\nb\nc\nd}"},
        {"<table><tr><td>a<td>b<tr><td>c<td>d<tr><td>e</table>", "T0[a|b/c|d/e]"},
        {"<table><tr><td colspan=20>a<tr><td>b<td>c</table>", "T0[a/b|c]"},
        {"<table><tr><td>1<td>2<td>3<td>4<td>5<td>6<td>7<td>8<td>9<td>10<td>11<tr><td>a<td>b</table>",
         "P{1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\na\nb}"},
        {"<table role=\"presentation\"><tr><th>a<th>b<tr><td>c<td>d</table>", "P{a\nb\nc\nd}"},
        {"<table><thead><tr><td>h1<td>h2</thead><tr><th>x<th>y<tr><td>1<td>2<tr><th>z<th>w</table>",
         "T2[h1|h2/*x*|*y*/1|2/*z*|*w*]"},
        {"<table><tr><td><p>one</p><p>two</p><td>b<tr><td>c<td>d</table>", "T0[one\ntwo|b/c|d]"},
        {"<table><caption>Plans <i>now</i></caption><tr><td>a<td>b<tr><td>c<td>d</table>",
         "P{*Plans **/now/*} T0[a|b/c|d]"},
    };
    checkAll(cases);

    // A cell's length is what the reader sees: 200 emoji (400 UTF-16 units) is a short cell, 241
    // are too long for a data table.
    const QString face = QStringLiteral("\U0001F600");
    // 240 is the last length accepted, so the pair 240 and 241 pins the limit. Counting UTF-16
    // units would already turn down the first case with its 400.
    for (const int count : {200, 240, 241}) {
        const QString cell = face.repeated(count);
        const QByteArray html = (QStringLiteral("<table><tr><td>") + cell + QStringLiteral("<td>b<tr><td>c<td>d</table>")).toUtf8();
        const PlazaMailDocument d = parseHtml(html.constData());
        const QString expected = count <= 240 ? QStringLiteral("T0[") + cell + QStringLiteral("|b/c|d]")
                                              : QStringLiteral("P{") + cell + QStringLiteral("\nb\nc\nd}");
        EXPECT_EQ(blocks(d.blocks), expected) << count;
    }
}

TEST(MailHTML, PlainTextOfBlocks) {
    // Item numbers are the start value plus the position, so a start of 0 gives "0." and "1." and
    // must not be taken for a missing value.
    PlazaMailBlocks list{PlazaMailBlock::makeList(
        true, 0, {{PlazaMailBlock::makeParagraph({{"a", {}, {}}})}, {PlazaMailBlock::makeParagraph({{"b", {}, {}}})}})};
    EXPECT_EQ(PlazaMailHTML::plainText(list), QStringLiteral("0. a\n1. b"));
    list[0].start = -2;
    EXPECT_TRUE(PlazaMailHTML::plainText(list).startsWith(u"-2. a"));
    const PlazaMailBlock quote = PlazaMailBlock::makeQuote(
        {PlazaMailBlock::makeParagraph({{"one", {}, {}}}), PlazaMailBlock::makeParagraph({{"two", {}, {}}})});
    // The blank line between the two paragraphs gets the mark as well, with its trailing space, so
    // the quote stays in one piece.
    EXPECT_EQ(PlazaMailHTML::plainText(quote), QStringLiteral("> one\n> \n> two"));
    EXPECT_EQ(PlazaMailHTML::plainText(PlazaMailBlock::makeImage({})), QStringLiteral("[Image]"));
    EXPECT_EQ(PlazaMailHTML::plainText(PlazaMailBlock::makeRule()), QStringLiteral("\u2014\u2014\u2014"));
    EXPECT_EQ(PlazaMailHTML::plainText(PlazaMailBlocks{}), QString());
    // Runs with and without a link differ.
    EXPECT_NE((PlazaMailRun{"a", {}, QUrl("https://a.example/")}), (PlazaMailRun{"a", {}, {}}));
    EXPECT_EQ((PlazaMailRun{"a", {}, {}}), (PlazaMailRun{"a", {}, {}}));
}

}  // namespace

// Hostile shapes that once took seconds to minutes: a tag with a huge style, a tag with very
// many attributes. Each must parse in a small fraction of that.
TEST(MailHTML, HugeStylesAndAttributeListsParseInLinearTime) {
    QString style;
    while (style.size() < 640000) style += QStringLiteral("text-decoration:x ");
    QString attributes;
    // All names differ, so a reader that compares each new attribute with those before it would
    // make about 5 billion comparisons for 100000 of them.
    for (int i = 0; i < 100000; ++i) attributes += QStringLiteral(" a%1=\"v\"").arg(i);
    const struct {
        const char* name;
        QString html;
    } cases[] = {
        {"style", QStringLiteral("<p><span style=\"") + style + QStringLiteral("underline\">text</span></p>")},
        {"attributes", QStringLiteral("<p><span") + attributes + QStringLiteral(">text</span></p>")},
    };
    for (const auto& c : cases) {
        plaza::mailtest::CpuClock clock;
        clock.start();
        const PlazaMailDocument doc =
            PlazaMailHTML::parse(c.html, PlazaMailHTML::entireCharacterLimit, PlazaMailHTML::entireBlockLimit);
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
        // Speed alone would also be reached by dropping the element, so the text has to survive.
        ASSERT_FALSE(doc.blocks.empty()) << c.name;
    }
    // The linear reading keeps the meaning: the last declaration's underline still counts, a
    // value ends at its ";", and the "-line" form is read too.
    const struct {
        const char* style;
        bool underline;
        bool strike;
    } styles[] = {
        {"text-decoration:x text-decoration:underline", true, false},
        {"text-decoration: none; color: underline", false, false},
        {"text-decoration-line: underline line-through", true, true},
        {"color:red;text-decoration:line-through", false, true},
    };
    for (const auto& st : styles) {
        const PlazaMailDocument doc = PlazaMailHTML::parse(
            QStringLiteral("<p><span style=\"%1\">t</span></p>").arg(QString::fromUtf8(st.style)), 150000, 4000);
        ASSERT_FALSE(doc.blocks.empty());
        // Both asserts guard the indexing below, which would be out of range for an empty document
        // or paragraph.
        ASSERT_FALSE(doc.blocks[0].runs.isEmpty());
        EXPECT_EQ(doc.blocks[0].runs[0].style.has(PlazaMailStyle::underline), st.underline) << st.style;
        EXPECT_EQ(doc.blocks[0].runs[0].style.has(PlazaMailStyle::strikethrough), st.strike) << st.style;
    }
}

// A huge body is read only as far as the budgets can use, whatever its shape: a 20 MB "pre", a
// body of nothing but line breaks, a very deep or very long run of elements. What is kept is
// its beginning, the document says it was cut, and the work stays near that of the budget.
TEST(MailHTML, HugeBodiesAreReadOnlyAsFarAsTheBudgets) {
    // Each shape strains another bound. The "pre" is one block of plain characters, the breaks
    // hold hardly any text for a character budget to count, and the spans are about 1.4 million
    // elements of 14 characters with a single letter in each.
    QString pre = QStringLiteral("<pre>");
    while (pre.size() < 20'000'000) pre += QStringLiteral("0123456789 the quick brown fox jumps over the lazy dog\n");
    pre += QStringLiteral("</pre><p>after</p>");
    QString breaks = QStringLiteral("<p>start");
    while (breaks.size() < 20'000'000) breaks += QStringLiteral("<br>");
    breaks += QStringLiteral("end</p>");
    QString spans = QStringLiteral("<p>");
    while (spans.size() < 20'000'000) spans += QStringLiteral("<span>a</span>");
    spans += QStringLiteral("</p>");
    const struct {
        const char* name;
        // References, so the table does not own the bodies; the three strings above must outlive
        // it.
        const QString& html;
    } cases[] = {{"pre", pre}, {"breaks", breaks}, {"spans", spans}};
    for (const auto& c : cases) {
        plaza::mailtest::CpuClock clock;
        clock.start();
        const PlazaMailDocument d = PlazaMailHTML::parse(c.html, PlazaMailHTML::firstCharacterLimit, PlazaMailHTML::firstBlockLimit);
        EXPECT_LT(clock.elapsed(), 1500) << c.name;
        EXPECT_TRUE(d.truncated) << c.name;
        ASSERT_FALSE(d.blocks.empty()) << c.name;
        const QString text = PlazaMailHTML::plainText(d.blocks);
        EXPECT_LE(text.size(), PlazaMailHTML::firstCharacterLimit + 20000) << c.name;
        // Line breaks need a bound of their own, since the break body has just eight letters and
        // would otherwise pass the size check with a huge run of empty lines.
        EXPECT_LE(text.count(u'\n'), PlazaMailHTML::firstCharacterLimit / 10 + 2) << c.name;
    }
    // The entire message reads further, still bounded.
    const PlazaMailDocument entire = PlazaMailHTML::parse(pre, PlazaMailHTML::entireCharacterLimit, PlazaMailHTML::entireBlockLimit);
    EXPECT_TRUE(entire.truncated);
    ASSERT_EQ(entire.blocks.size(), 1u);
    // The text is plain ASCII, where a grapheme is one UTF-16 unit, so the size in units equals
    // the budget exactly.
    EXPECT_EQ(entire.blocks[0].text.size(), PlazaMailHTML::entireCharacterLimit);
    EXPECT_TRUE(entire.blocks[0].text.startsWith(u"0123456789 the quick"));
}

// A parse whose result is no longer wanted stops soon after its flag is set.
TEST(MailHTML, ACancelledParseStopsSoon) {
    QString html;
    while (html.size() < 20'000'000) html += QStringLiteral("<div><span>word</span> <b>more</b></div>");
    // The flag is set before the parse begins, so the time measured is what the reader needs to
    // notice it.
    std::atomic<bool> cancel{true};
    plaza::mailtest::CpuClock clock;
    clock.start();
    const PlazaMailDocument d = PlazaMailHTML::parse(html, PlazaMailHTML::entireCharacterLimit, PlazaMailHTML::entireBlockLimit, &cancel);
    const qint64 cancelled = clock.elapsed();
    // A cancelled result is marked as cut, so it cannot pass for the complete mail.
    EXPECT_TRUE(d.truncated);
    clock.restart();
    // The second run gets a flag too, one that stays false, so both runs take the same path and
    // differ in its value alone.
    std::atomic<bool> keep{false};
    const PlazaMailDocument whole = PlazaMailHTML::parse(html, PlazaMailHTML::entireCharacterLimit, PlazaMailHTML::entireBlockLimit, &keep);
    const qint64 full = clock.elapsed();
    // Compared with a full run on the same machine instead of a fixed time. If the whole parse
    // takes 400 ms, the cancelled one may take up to 134; the 5 ms of slack matter when both are
    // very short.
    EXPECT_LT(cancelled * 3, full + 5) << cancelled << " ms cancelled, " << full << " ms whole";
    EXPECT_GT(whole.blocks.size(), d.blocks.size());
}
