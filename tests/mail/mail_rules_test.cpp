// Link decisions, image and tracker decisions, plain text with quoted history, preview texts.
#include "mail/reader/mail_html.h"
#include "mail/reader/mail_preview.h"
#include "mail_test_support.h"

#include <gtest/gtest.h>

using plaza::mailtest::blocks;

namespace {

// Returns the accepted link as text, or "-" when safeLink gives nothing, so one table column can
// hold both outcomes. FullyEncoded keeps percent escapes visible: without it the space in "a b"
// might come back decoded and "a%20b" would not compare.
QString link(const char* href) {
    const auto l = PlazaMailHTML::safeLink(QString::fromUtf8(href));
    return l ? l->toString(QUrl::FullyEncoded) : QStringLiteral("-");
}

// A full stop or colon of a right-to-left script among the Latin letters of a host turns the host
// around in a right-to-left paragraph ("bank\u06D4example" is drawn "example\u06D4bank"): such a
// text asks even over the real host.
bool rightToLeft(char32_t c) {
    // QChar::direction takes a whole code point, so characters beyond 16 bits, such as 0x10A50,
    // work too. Only the two strong right-to-left classes count: 0x06D4 (Arabic letter class)
    // gives true, while the digits 0x0660 and 0x06F0 have number classes and give false.
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL;
}

// References are decoded and line breaks and tabs dropped before the scheme is judged: a newline
// inside "a.exa\nmple" vanishes and the link is kept, while the same trick inside "javascript"
// still ends in a refusal. A web link needs a scheme and a host and may carry no user part; a
// mailto link needs an address with an "@".
TEST(MailLinks, SafeLink) {
    const struct {
        const char* href;
        const char* link;
    } cases[] = {
        {"javascript:alert(1)", "-"},
        {"data:text/html,x", "-"},
        {"file:///etc/passwd", "-"},
        {"ftp://a.example/", "-"},
        {"cid:x@y", "-"},
        {"HTTPS://A.Example/p", "https://a.example/p"},
        {"MailTo:ana@a.example?subject=hi", "mailto:ana@a.example?subject=hi"},
        {"https://a.example/?q=1&amp;r=2", "https://a.example/?q=1&r=2"},
        {"https://a.exa\nmple/x\ty", "https://a.example/xy"},
        {"https://a.example/a b", "https://a.example/a%20b"},
        {"https://user@a.example/", "-"},
        {"https://user:pw@a.example/", "-"},
        {"https:///path", "-"},
        {"mailto:?subject=x", "-"},
        {"mailto:nobody", "-"},
        // Schemes hidden behind references, white space and control characters.
        {"java&#x0A;script:alert(1)", "-"},
        {"&#106;avascript:alert(1)", "-"},
        {" jav\tascript:alert(1)", "-"},
        {"java\x01script:alert(1)", "-"},
        {"javascript&colon;alert(1)", "-"},
        {"", "-"},
        {"   ", "-"},
        {"www.a.example", "-"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed href tells which row
    // failed.
    for (const auto& c : cases) EXPECT_EQ(link(c.href), QString::fromUtf8(c.link)) << c.href;
}

// Follows one link through the whole chain: confirmationURL wraps it, the text form is parsed
// again as a click would do, and linkDecision has to hand back the same target. The later checks
// feed linkDecision hand-written URLs.
TEST(MailLinks, ClickDecisionAndConfirmation) {
    using D = PlazaMailHTML::LinkDecision;
    // The target holds "&", "=", an escaped space and a fragment on purpose. Put into the query
    // unescaped, "&r=" would start a second parameter and "#frag" would cut the value short, so
    // the comparison after the round trip would fail.
    const QUrl target(QStringLiteral("https://a.example/x?q=1&r=a%20b#frag"));
    const auto confirm = PlazaMailHTML::confirmationURL(target);
    // Has to be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->scheme(), QStringLiteral("quill-mail-confirm"));
    EXPECT_EQ(confirm->host(), QStringLiteral("open"));
    // The link survives the trip through rich text (href string back to a URL).
    const QUrl clicked(confirm->toString(QUrl::FullyEncoded));
    // Both the kind and the target are compared. The extra parentheses keep the preprocessor from
    // splitting the braced value at its comma.
    EXPECT_EQ(PlazaMailHTML::linkDecision(clicked), (D{D::confirm, target}));
    // The target comes from the "u" parameter; a host other than "open" does not stop the
    // confirmation.
    EXPECT_EQ(PlazaMailHTML::linkDecision(QUrl("quill-mail-confirm://elsewhere?u=https%3A%2F%2Fb.example%2F")),
              (D{D::confirm, QUrl("https://b.example/")}));
    // The wrapped target is vetted like a direct one, so the confirmation scheme cannot carry a
    // script link past the block.
    EXPECT_EQ(PlazaMailHTML::linkDecision(QUrl("quill-mail-confirm://open?u=javascript%3Aalert(1)")).kind, D::block);
    // A parameter of another name does not count as the target: "v" is blocked although its value
    // is a good https link.
    EXPECT_EQ(PlazaMailHTML::linkDecision(QUrl("quill-mail-confirm://open?v=https%3A%2F%2Fb.example")).kind,
              D::block);
    EXPECT_EQ(PlazaMailHTML::linkDecision(QUrl("quill-mail-confirm://open")).kind, D::block);
    // A plain web link is opened without asking; linkDecision sees only the URL, not the text over
    // it, so asking depends on the caller having wrapped the link first.
    EXPECT_EQ(PlazaMailHTML::linkDecision(QUrl("https://a.example/")), (D{D::open, QUrl("https://a.example/")}));
    EXPECT_EQ(PlazaMailHTML::linkDecision(QUrl("javascript:alert(1)")).kind, D::block);
    EXPECT_EQ(PlazaMailHTML::linkDecision(QUrl("file:///etc/passwd")).kind, D::block);
    // A confirmation link that cannot be formed gives no link at all.
    EXPECT_FALSE(PlazaMailHTML::confirmationURL(QUrl()));
}

TEST(MailLinks, Deceptive) {
    // Used only by the two length checks after the table; inside the loop the row's own url field
    // is meant.
    const QUrl url(QStringLiteral("https://www.a.example/x"));
    const struct {
        const char* text;
        const char* url;
        bool deceptive;
    } cases[] = {
        {"click here", "https://b.example/", false},
        {"www.a.example", "https://a.example/", false},
        {"A.EXAMPLE:8080/path", "https://www.a.example/", false},
        {"a.example", "https://login.a.example/", false},
        {"login.a.example", "https://a.example/", true},
        {"paypal.com", "https://evil.example/", true},
        {"https://paypal.com/x", "https://evil.example/", true},
        {"paypal.com", "mailto:x@evil.example", false},
        {"10.0.0.1", "https://evil.example/", false},
        {"a.example.", "https://evil.example/", false},
        // Look-alikes are judged on what the reader sees.
        {"pay\u200bpal.com", "https://evil.example/", true},          // an invisible character
        {"paypal\uff0ecom", "https://evil.example/", true},           // a fullwidth dot
        {"\uff50\uff41\uff59\uff50\uff41\uff4c.com", "https://evil.example/", true},  // fullwidth letters
        {"paypal\u3002com", "https://evil.example/", true},           // an ideographic full stop
        {"\u202emoc.lapyap", "https://evil.example/", true},          // drawn backwards
        {"\u202emoc.lapyap", "https://moc.lapyap/", true},
        {"p\u0430ypal.com", "https://xn--pypal-4ve.com/", true},      // Cyrillic а among Latin letters
        {"p\u0430ypal.com", "https://evil.example/", true},
        {"\u0440\u0430\u0440\u0430.com", "https://papa.com/", true},   // all Cyrillic, not the Latin name
        {"\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444", "https://xn--e1afmkfd.xn--p1ai/", false},
        {"b\u00fccher.example", "https://xn--bcher-kva.example/", false},
        {"pay\u00adpal.com", "https://paypal.com/", false},           // a soft hyphen over the real name
        {"\u6771\u4eac\u3072\u3089\u304c\u306a.jp", "https://evil.example/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlazaMailHTML::isDeceptive(QString::fromUtf8(c.text), QUrl(QString::fromUtf8(c.url))), c.deceptive)
            << c.text;
    // The text is judged up to 300 characters. "paypal.com/" has 11, so 290 more make 301 and the
    // answer is false, while 289 more make exactly 300 and the mismatch is still reported.
    // Changing the limit means changing both numbers.
    EXPECT_FALSE(PlazaMailHTML::isDeceptive(QStringLiteral("paypal.com/") + QString(290, u'x'), url));
    EXPECT_TRUE(PlazaMailHTML::isDeceptive(QStringLiteral("paypal.com/") + QString(289, u'x'), url));
}

// Characters that draw as a slash, a full stop or a colon are read as one: the text names the
// host a reader sees, and a link elsewhere asks first.
TEST(MailLinks, LookAlikeSlashesDotsAndColonsNameTheHostAReaderSees) {
    // One unnamed struct type serves all three arrays. Every character here fits a single UTF-16
    // unit, which QChar needs; longer code points belong in the next test, which builds its
    // strings with fromUcs4.
    const struct {
        char16_t c;
        const char* name;
    } slashes[] = {{0x2215, "division slash"}, {0x2044, "fraction slash"}, {0x29F8, "big solidus"},
                   {0x2571, "box drawing diagonal"}, {0xFF0F, "fullwidth solidus"}, {0x27CB, "rising diagonal"},
                   {0x1735, "Philippine punctuation"}, {0x29F5, "reverse solidus operator"}, {0x2216, "set minus"},
                   {0xFE68, "small reverse solidus"}, {u'\\', "backslash"}},
      dots[] = {{0x3002, "ideographic full stop"}, {0xFF0E, "fullwidth full stop"}, {0xFF61, "halfwidth full stop"},
                {0x2024, "one dot leader"}, {0xFE52, "small full stop"}, {0x0701, "Syriac supralinear full stop"},
                {0x0702, "Syriac sublinear full stop"}, {0x06D4, "Arabic full stop"}, {0x2219, "bullet operator"},
                {0x22C5, "dot operator"}, {0x2E31, "word separator middle dot"}},
      colons[] = {{0x2236, "ratio"}, {0xA789, "modifier letter colon"}, {0xFF1A, "fullwidth colon"},
                  {0xFE55, "small colon"}, {0x0589, "Armenian full stop"}, {0x05C3, "sof pasuq"}};
    // Each text is tried against two links. A true for this one alone could mean that the odd
    // character itself raised the alarm; a false for the real host shows that the text was read as
    // "bank.example". The word "bank" in this path must not count as a match, since only the host
    // decides.
    const QUrl elsewhere(QStringLiteral("https://signin.evil.example/bank"));
    const QUrl bank(QStringLiteral("https://bank.example/signin"));
    for (const auto& s : slashes) {
        const QString text = QStringLiteral("https://bank.example") + QChar(s.c) + QStringLiteral("signin");
        EXPECT_TRUE(PlazaMailHTML::isDeceptive(text, elsewhere)) << s.name;
        EXPECT_FALSE(PlazaMailHTML::isDeceptive(text, bank)) << s.name;
        // In place of both slashes after the scheme too.
        const QString scheme = QStringLiteral("https:") + QChar(s.c) + QChar(s.c) + QStringLiteral("bank.example");
        // With both slashes replaced the text no longer has the literal "://", yet the host after
        // them still has to be found.
        EXPECT_TRUE(PlazaMailHTML::isDeceptive(scheme, elsewhere)) << s.name;
    }
    for (const auto& d : dots) {
        const QString text = QStringLiteral("bank") + QChar(d.c) + QStringLiteral("example");
        EXPECT_TRUE(PlazaMailHTML::isDeceptive(text, elsewhere)) << d.name;
        // Over the real host the answer depends on the script: the ideographic full stop 0x3002
        // expects false, the Arabic full stop 0x06D4 expects true because it can turn the drawn
        // order around. The Syriac marks behave like the Arabic one.
        EXPECT_EQ(PlazaMailHTML::isDeceptive(text, bank), rightToLeft(d.c)) << d.name;
    }
    for (const auto& c : colons) {
        const QString text = QStringLiteral("https") + QChar(c.c) + QStringLiteral("//bank.example/signin");
        EXPECT_TRUE(PlazaMailHTML::isDeceptive(text, elsewhere)) << c.name;
        // Same split as for the dots: the Hebrew sof pasuq 0x05C3 runs right to left and asks even
        // over the real host, while the Armenian full stop 0x0589 runs left to right and does not.
        EXPECT_EQ(PlazaMailHTML::isDeceptive(text, bank), rightToLeft(c.c)) << c.name;
    }
    // A click on such a link asks first: the view routes it through the confirmation link.
    const QString text = QStringLiteral("https://bank.example\u2215signin");
    // Ties the two halves together: the text is judged deceptive first, and only then is the link
    // wrapped and decided. The view itself is not run here, just the functions it relies on.
    ASSERT_TRUE(PlazaMailHTML::isDeceptive(text, elsewhere));
    const auto confirm = PlazaMailHTML::confirmationURL(elsewhere);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(PlazaMailHTML::linkDecision(*confirm).kind, PlazaMailHTML::LinkDecision::confirm);
    // Host names in other scripts keep their letters.
    EXPECT_FALSE(PlazaMailHTML::isDeceptive(QStringLiteral("\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444/\u0432\u0445\u043e\u0434"),
                                            QUrl(QStringLiteral("https://xn--e1afmkfd.xn--p1ai/"))));
}

// Look-alikes no table of ours names are still read as what they show: ICU's confusable data
// reads the slashes and some dots; any other character a host never holds, inside a word shaped
// like a host (a middle dot, a digit of another script than the name's letters), makes the text
// name that host all the same. A host named before an "@" is the one a reader sees.
TEST(MailLinks, CharactersNoHostHoldsAndTheUserPartNameTheHostAReaderSees) {
    // The same pair of links as in the test before: one that leads away and one that leads to the
    // named host.
    const QUrl elsewhere(QStringLiteral("https://signin.evil.example/bank"));
    const QUrl bank(QStringLiteral("https://bank.example/signin"));
    // These are char32_t because 0x1D23A and 0x1F67C need a surrogate pair in UTF-16; fromUcs4
    // with length 1 builds it, where a single QChar could not.
    for (const char32_t slash : {0x2041u, 0x1D23Au, 0x31D3u, 0x2AFDu, 0x2AFBu, 0x29F6u, 0x2E4Au, 0x1F67Cu}) {
        const QString text = QStringLiteral("https://bank.example") + QString::fromUcs4(&slash, 1) + QStringLiteral("signin");
        // The hexadecimal value goes into the failure message because many of these glyphs look
        // alike or have no font.
        SCOPED_TRACE(QString::number(slash, 16).toStdString());
        EXPECT_TRUE(PlazaMailHTML::isDeceptive(text, elsewhere));
        EXPECT_FALSE(PlazaMailHTML::isDeceptive(text, bank));
    }
    // The last two entries are digits, not dots: Arabic-Indic and extended Arabic-Indic zero
    // between Latin letters. They still split the word into a host-like name.
    for (const char32_t dot : {0x00B7u, 0x0387u, 0x30FBu, 0xFF65u, 0x2022u, 0x10A50u, 0x0F0Bu, 0x02D9u, 0x0660u, 0x06F0u}) {
        const QString text = QStringLiteral("bank") + QString::fromUcs4(&dot, 1) + QStringLiteral("example");
        SCOPED_TRACE(QString::number(dot, 16).toStdString());
        EXPECT_TRUE(PlazaMailHTML::isDeceptive(text, elsewhere));
        // The same word with a scheme and a path around it, so that the look-alike is also caught
        // when the text is parsed as a full address.
        EXPECT_TRUE(PlazaMailHTML::isDeceptive(QStringLiteral("https://") + text + QStringLiteral("/signin"), elsewhere));
        // Of this list only 0x10A50 is strongly right-to-left, so it alone asks over the real
        // host.
        EXPECT_EQ(PlazaMailHTML::isDeceptive(text, bank), rightToLeft(dot));
    }
    // The user part of an address.
    EXPECT_TRUE(PlazaMailHTML::isDeceptive(QStringLiteral("https://bank.example@secure-login/"),
                                           QUrl(QStringLiteral("https://secure-login.evil.example/"))));
    EXPECT_TRUE(PlazaMailHTML::isDeceptive(QStringLiteral("bank.example:pass@secure-login"), elsewhere));
    // Naming the host in the user part is no offence by itself; when the link really goes there,
    // nothing is reported.
    EXPECT_FALSE(PlazaMailHTML::isDeceptive(QStringLiteral("https://bank.example@secure-login/"), bank));
    // Ordinary words with such characters, and other scripts' own names, open as they are.
    for (const char* text : {"don\'t", "we\u2019re", "Sign\u00B7up now", "a\u00B7b", "\u00B7", "Thanks!", "support@acme.example"})
        EXPECT_FALSE(PlazaMailHTML::isDeceptive(QString::fromUtf8(text), elsewhere)) << text;
    // Digits of the name's own script belong to it.
    EXPECT_FALSE(PlazaMailHTML::isDeceptive(QStringLiteral("\u0645\u0648\u0642\u0639\u0663.\u0645\u0635\u0631"),
                                            QUrl(QString::fromLatin1(QStringLiteral("https://") .toLatin1() +
                                                                     QUrl::toAce(QStringLiteral("\u0645\u0648\u0642\u0639\u0663.\u0645\u0635\u0631"))))));
}

// Covers the three rules of the summary: its length is capped, an address is listed once, and runs
// without a link add nothing.
TEST(MailLinks, Summary) {
    PlazaMailRuns runs;
    // Seven different addresses, so that removing duplicates cannot be what shortens the list to
    // six lines. What the sixth line says is not checked.
    for (int i = 0; i < 7; ++i) runs.append({QStringLiteral("l%1").arg(i), {}, QUrl(QStringLiteral("https://a.example/%1").arg(i))});
    EXPECT_EQ(PlazaMailHTML::linkSummary(runs)->split(u'\n').size(), 6);
    // The first two runs differ in style but share an address, as happens when part of a link is
    // bold, and give one line between them. The last run has no link and is skipped.
    const PlazaMailRuns repeated{{"a", {}, QUrl("https://a.example/")},
                                 {"b", PlazaMailStyle(PlazaMailStyle::bold), QUrl("https://a.example/")},
                                 {"c", {}, QUrl("mailto:ana@a.example")},
                                 {"d", {}, std::nullopt}};
    // "Opens " stands before the first address only; the others follow on lines of their own.
    EXPECT_EQ(*PlazaMailHTML::linkSummary(repeated), QStringLiteral("Opens https://a.example/\nmailto:ana@a.example"));
    // Without a link the result is an empty optional rather than an empty string, so callers have
    // to test it before dereferencing.
    EXPECT_FALSE(PlazaMailHTML::linkSummary({{"x", {}, std::nullopt}}));
}

// An image can end four ways: kept as IMG, replaced by its emoji text, dropped silently, or
// dropped and counted as a tracker. Size alone condemns a remote image when one side is 1 or both
// are at most 2: 600 × 1 goes, 3 × 2 stays, and a width of 2 with no height stays. In a style the
// later width wins and max-width is no width.
TEST(MailImages, Decisions) {
    const struct {
        const char* html;
        // The text form that blocks() gives of the parsed body; empty when the image was dropped.
        const char* body;
        // Tells the two kinds of dropping apart: an empty body with 0 is a silent drop, as for
        // blank.gif without alt text or an SVG data image, and an empty body with 1 is a counted
        // tracker. A 1 × 1 cid image is dropped but not counted, since showing it contacts no
        // server.
        int trackers;
    } cases[] = {
        {"<img src=\"http://t.example/a.png\" width=1 height=1>", "", 1},
        {"<img src=\"cid:a\" width=1 height=1>", "", 0},
        {"<img src=\"https://x.example/a.png\" width=2 height=2>", "", 1},
        {"<img src=\"https://x.example/a.png\" width=2>", "IMG{https://x.example/a.png w=2}", 0},
        {"<img src=\"https://x.example/a.png\" width=600 height=1>", "", 1},
        {"<img src=\"https://x.example/a.png\" width=3 height=2>", "IMG{https://x.example/a.png w=3 h=2}", 0},
        {"<img src=\"https://x.example/a.png\" style=\"WIDTH : 1PX\">", "", 1},
        {"<img src=\"https://x.example/a.png\" style=\"width:50%;width:1px\">", "", 1},
        {"<img src=\"https://x.example/a.png\" style=\"max-width:1px\">", "IMG{https://x.example/a.png}", 0},
        {"<img src=\"https://x.example/a.png\" width=\"100%\" style=\"width:300px\">",
         "IMG{https://x.example/a.png w=300}", 0},
        {"<a href=\"https://a.example/\"><b><img class=\"wp-emoji\" alt=\"\U0001F600\" src=x></b></a>",
         "P{[*\U0001F600*](https://a.example/)}", 0},
        {"<img alt=\"\U0001F389\" width=20 src=\"https://x.example/p.png\">", "P{\U0001F389}", 0},
        {"<img alt=\"\U0001F389\" width=64 src=\"https://x.example/p.png\">",
         "IMG{https://x.example/p.png alt=\U0001F389 w=64}", 0},
        {"<img src=\"https://u1.ct.sendgrid.net/logo.png\">", "IMG{https://u1.ct.sendgrid.net/logo.png}", 0},
        {"<img src=\"https://u1.ct.sendgrid.net/x/open/logo.png\">", "", 1},
        {"<img src=\"https://notsendgrid.net/logo.png\">", "IMG{https://notsendgrid.net/logo.png}", 0},
        {"<img src=\"https://any.example/a/pixel.gif\">", "", 1},
        {"<img src=\"https://any.example/a.png?open_id=5\">", "", 1},
        {"<img src=\"https://click.any.example/o/abc\">", "", 1},
        {"<img src=\"data:image/svg+xml;base64,PHN2Zz4=\">", "", 0},
        {"<img src=\"data:image/png,abc\" alt=\"x\">", "IMG{unsupported alt=x}", 0},
        {"<img src=\"data:image/gif;base64,R0lG ODlh\">", "IMG{data:6}", 0},
        {"<img src=\"https://any.example/blank.gif\">", "", 0},
        {"<img src=\"https://any.example/blank.gif\" alt=\"b\">", "IMG{https://any.example/blank.gif alt=b}", 0},
        {"<img src=\"https://any.example/spacer.gif\" alt=\"b\">", "", 1},
        {"<img src=\"//cdn.example/a.png\">", "", 0},
        {"<img src=\"cid:logo%40mail\" alt=\"L\">", "IMG{cid:logo@mail alt=L}", 0},
        {"<a href=\"https://a.example/\"><img src=\"cid:x\" alt=\"i\"></a>", "IMG{cid:x alt=i link=https://a.example/}",
         0},
    };
    for (const auto& c : cases) {
        const PlazaMailDocument d = PlazaMailHTML::parse(QString::fromUtf8(c.html), 1000, 100);
        EXPECT_EQ(blocks(d.blocks), QString::fromUtf8(c.body)) << c.html;
        // Checked beside the body because a wrongly counted image could leave the body text
        // unchanged.
        EXPECT_EQ(d.blockedTrackers, c.trackers) << c.html;
    }
}

TEST(MailImages, DataImageLimitAndQueries) {
    QString big = QStringLiteral("data:image/png;base64,");
    // The payload is four characters, one base64 group, past the limit. Taking off eight below
    // leaves it four under the limit, so both sides are tried and the grouping stays the same. A
    // run of "A" decodes to zero bytes, so a success shows only that the data was accepted, not
    // that it is a picture.
    big += QString(plaza::mailimage::maxDataImageBase64 + 4, u'A');
    EXPECT_FALSE(plaza::mailimage::decodeDataImage(big));
    big.chop(8);
    EXPECT_TRUE(plaza::mailimage::decodeDataImage(big));

    // "cid:a" and the remote picture stand both in the reply and in the quote; "cid:b" stands in
    // the quote alone.
    const PlazaMailDocument d = PlazaMailHTML::parse(
        QStringLiteral("<p>r</p><img src=\"cid:a\" alt=\"A\"><img src=\"https://x.example/1.png\">"
                       "<div class=\"gmail_quote\"><img src=\"cid:a\" alt=\"A\"><img src=\"https://x.example/1.png\">"
                       "<img src=\"cid:b\" alt=\"B\"></div>"),
        1000, 100);
    // References are gathered from the reply and the quoted history, each one once, in the order
    // they first appear.
    EXPECT_EQ(d.cidReferences(), (QList<QString>{"a", "b"}));
    EXPECT_EQ(d.remoteImageURLs(), (QList<QUrl>{QUrl("https://x.example/1.png")}));

    // Each pair is an attachment's id and its file name.
    const QList<QPair<QString, QString>> attachments{{"id1", "other.png"}, {"id2", "logo"}, {"logo@mail", "x"}};
    // The angle brackets and letter case of the content id do not matter. The name "logo" matches
    // the part before the "@", and id2 is returned although the last pair's id is the whole
    // content id.
    EXPECT_EQ(PlazaMailHTML::attachmentID(QStringLiteral("<Logo@Mail>"), attachments), QStringLiteral("id2"));
    // With no fitting file name the attachment's own id is compared, again without regard to case.
    EXPECT_EQ(PlazaMailHTML::attachmentID(QStringLiteral("<Logo@Mail>"), {{"logo@mail", "x"}}),
              QStringLiteral("logo@mail"));
    // Nothing is left between the brackets, and an empty id must not match any attachment.
    EXPECT_FALSE(PlazaMailHTML::attachmentID(QStringLiteral("<>"), attachments));

    PlazaMailImage img;
    img.source = PlazaMailImageSource::makeEmbedded(QByteArray(40, 'x'));
    // The key is the byte count and the base64 of 32 bytes, not of all 40, so it stays short
    // however large the embedded picture is.
    EXPECT_EQ(img.key(), QStringLiteral("data:40:") + QString::fromLatin1(QByteArray(32, 'x').toBase64()));
    // Replacing the source changes the key, so it follows the current source rather than the first
    // one set.
    img.source = PlazaMailImageSource::makeCid(QStringLiteral("a@b"));
    EXPECT_EQ(img.key(), QStringLiteral("cid:a@b"));
}

// History moves to the quoted part only when there is a reply above it and nothing after it: a
// message of quotes alone stays in the body, and so does a quote between "a" and "b". The line
// that introduces a quote moves with it. A signature needs the "-- " line with its trailing space
// and some text above. A link leaves a closing full stop or bracket outside.
TEST(MailPlainText, Shapes) {
    const struct {
        const char* text;
        const char* body;
        // Empty when nothing was split off, including when the message holds quotes that stay in
        // the body.
        const char* quoted;
    } cases[] = {
        {"a\r\nb\r\n\r\nc\rd", "P{a\nb} P{c\nd}", ""},
        {"Thanks!\n\nOn Mon, Ana wrote:\n> old\n> older\n", "P{Thanks!}", "P{On Mon, Ana wrote:} Q[P{old\nolder}]"},
        {"Thanks!\nmore\n\n\n> old\n>\n> older\n\n", "P{Thanks!\nmore}", "Q[P{old} P{older}]"},
        {"> only\n> quotes", "Q[P{only\nquotes}]", ""},
        {"Reply\n----- ORIGINAL message -----\nFrom: x", "P{Reply}", "P{----- ORIGINAL message -----} P{From: x}"},
        {"-----Original Message-----\nFrom: x", "P{-----Original Message-----\nFrom: x}", ""},
        {"Body\n-- \nAna\nCEO", "P{Body} SIG[P{Ana\nCEO}]", ""},
        {"-- \nBody", "P{-- \nBody}", ""},
        {"Body\n---\nnot sig", "P{Body\n---\nnot sig}", ""},
        {"a\n> > deep\nb", "P{a} Q[Q[P{deep}]] P{b}", ""},
        {"See https://a.example/x. Or (https://b.example/y) <https://c.example/z>",
         "P{See [https://a.example/x](https://a.example/x). Or ([https://b.example/y](https://b.example/y)) "
         "<[https://c.example/z](https://c.example/z)>}",
         ""},
        {"HTTPS://A.EXAMPLE/ and https://user@b.example/",
         "P{[HTTPS://A.EXAMPLE/](https://a.example/) and https://user@b.example/}", ""},
    };
    for (const auto& c : cases) {
        const PlazaMailDocument d = PlazaMailHTML::parsePlainText(QString::fromUtf8(c.text), 1000);
        EXPECT_EQ(blocks(d.blocks), QString::fromUtf8(c.body)) << c.text;
        EXPECT_EQ(blocks(d.quoted), QString::fromUtf8(c.quoted)) << c.text;
        // Plain text has no images to block, so the count has to stay zero.
        EXPECT_EQ(d.blockedTrackers, 0);
    }
    // The second argument limits the characters read: 5 of the 8 remain, and the flag tells that
    // something was cut.
    const PlazaMailDocument cut = PlazaMailHTML::parsePlainText(QStringLiteral("abcdefgh"), 5);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(blocks(cut.blocks), QStringLiteral("P{abcde}"));
}

TEST(MailPlainText, DeepQuoteMarksStayLinear) {
    // A line of a hundred thousand quote marks neither overflows the stack nor takes a pass per level.
    const QString text = QStringLiteral("top\n") + QString(100000, u'>') + QStringLiteral(" x");
    // The text is 4 + 100,000 + 2 = 100,006 characters, well under the limit of 200,000, so the
    // parser meets every mark instead of a shortened line. No time is measured here: a stack
    // overflow would crash the test and a pass per level would make it crawl.
    const PlazaMailDocument d = PlazaMailHTML::parsePlainText(text, 200000);
    EXPECT_FALSE(d.blocks.empty());
}

// Tags go before references are decoded, so "&lt;b&gt;" survives as a visible "<b>". Style rules
// are removed even without a style tag, but a single "color:red;" is kept as ordinary text where
// two declarations in a row are dropped. Unknown references and code points that are not
// characters (0xD800, 0x110000) stay as written. An unclosed "<" takes the rest with it.
TEST(MailPreview, Clean) {
    const struct {
        const char* snippet;
        const char* preview;
    } cases[] = {
        {"  Hello \n\t world  ", "Hello world"},
        {"<style>p{color:red}</style>Hi there", "Hi there"},
        {"<style>p{color:red} Hi there", ""},
        {"body{margin:0;padding:0} Dear Ana", "Dear Ana"},
        {"@media screen{.a{b:c}.d{e:f}}Hi", "Hi"},
        {"color:red; margin:0; Hello", "Hello"},
        {"color:red; Hello", "color:red; Hello"},
        {"a&nbsp;b&zwnj;c&zwj;d&shy;e &#39; &#x27; &#39;", "a bcde ' ' '"},
        {"Tom & Jerry", "Tom & Jerry"},
        {"&verylongname;x", "&verylongname;x"},
        {"&bogus; x", "&bogus; x"},
        {"a &lt;b&gt; c", "a <b> c"},
        {"a < b", "a"},
        {"x <b>y</b> z", "x y z"},
        {"&#xD800; &#x110000;", "&#xD800; &#x110000;"},
        {"ab\u200bcd\u2060ef", "abcdef"},
        {"<!-- c -->text<!-- open", "text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlazaMailPreview::clean(QString::fromUtf8(c.snippet)), QString::fromUtf8(c.preview)) << c.snippet;
}

// A snippet of a few hundred kilobytes costs about what plain words of that length cost,
// whatever it is made of (ampersands without a semicolon, unclosed tags, stray braces).
TEST(MailPreview, PathologicalSnippetsCostTheirLength) {
    // In UTF-16 units, the unit QString::size counts.
    const int size = 400000;
    // The result may pass the size by less than one piece, which the extra room in reserve covers.
    auto repeat = [size](const QString& piece) {
        QString s;
        s.reserve(size + piece.size());
        while (s.size() < size) s += piece;
        return s;
    };
    // Counts processor time of this thread, not wall time, so a busy machine does not distort the
    // comparison.
    auto cost = [](const QString& snippet) {
        const qint64 start = plaza::mailtest::threadCpuMicros();
        (void)PlazaMailPreview::clean(snippet);
        return plaza::mailtest::threadCpuMicros() - start;
    };
    // The floor of 5000 µs keeps a very small measurement from setting a limit that noise could
    // break: the limit below is never under 25 × 5000 = 125,000 µs.
    const qint64 base = std::max<qint64>(cost(repeat(QStringLiteral("Plain words of an ordinary preview line. "))), 5000);
    // Each input tempts a scanner to search ahead to the end again from every start. With 400,000
    // ampersands that would be about 80 billion steps. Some rows put the awaited character at the
    // very end, so that the search succeeds but only after the full distance.
    const QList<QPair<const char*, QString>> cases{
        {"ampersands", repeat(QStringLiteral("&"))},
        {"references without an end", repeat(QStringLiteral("&amp &lt x "))},
        {"ampersands before one semicolon", repeat(QStringLiteral("& ")) + u';'},
        {"unclosed tags", repeat(QStringLiteral("<b x "))},
        {"open braces", repeat(QStringLiteral("a{b:c "))},
        {"selectors without a block", repeat(QStringLiteral(".a,#b ")) + u'{'},
        {"declarations", repeat(QStringLiteral("a:b;"))},
        {"at rules", repeat(QStringLiteral("@media x "))},
    };
    for (const auto& [name, snippet] : cases) {
        const qint64 us = cost(snippet);
        // The factor 25 leaves room for input that is dearer per character than plain words, yet
        // lies far below what quadratic work would cost at this length.
        EXPECT_LT(us, base * 25) << name << ": " << us << " µs against " << base << " µs for plain words";
    }
}

}  // namespace
