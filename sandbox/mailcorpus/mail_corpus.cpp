/*
 * Builds a repeatable set of sample mails, both HTML and plain text, from a seed. generate() walks
 * the names from kinds() and hands one shared Gen to the builder for each kind. The builders paste
 * random words, names and numbers into fixed markup, and use the mail's index to choose among
 * variants. Since each draw moves the one generator state, adding, removing or reordering a draw
 * changes what is generated after it.
 */
#include "mailcorpus/mail_corpus.h"

#include <QByteArray>
#include <QStringList>

namespace {

// Random source and text maker in one: number helpers build on next(), and the text helpers build
// on those. Pass it by reference, as the builders do; a copy would repeat the draws of the
// original instead of moving it on.
class Gen {
public:
    // Seed 0 becomes 1 because shifts and XORs of zero give zero, so the generator would return 0
    // forever. Seeds 0 and 1 therefore give the same mails.
    explicit Gen(quint32 seed) : m_state(seed ? seed : 1) {}
    // A 32-bit xorshift step; the unsigned type lets high bits drop off on the left shifts. From
    // state 1 the steps give 8193, 8193 and 270369, which is both the result and the next state.
    quint32 next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // The upper bound is exclusive: upTo(100) gives 0 to 99. For zero or a negative n it returns 0
    // without a draw, which also avoids a division by zero. The remainder is taken unsigned, so
    // the result can't be negative.
    int upTo(int n) { return n <= 0 ? 0 : int(next() % quint32(n)); }
    // Both ends are included: between(3, 8) is 3 + upTo(6), so 3 to 8. If hi is below lo the
    // result is lo.
    int between(int lo, int hi) { return lo + upTo(hi - lo + 1); }
    // chance(30) holds for the draws 0 to 29 out of 0 to 99; 0 is never true and 100 is always
    // true.
    bool chance(int percent) { return upTo(100) < percent; }
    // The list must not be empty, since upTo(0) still yields index 0. The result refers into the
    // list, so the list has to outlive its use; the callers here pass static lists.
    template <class T> const T& pick(const QList<T>& list) { return list[upTo(int(list.size()))]; }

    // The accented entries bring non-ASCII text into the bodies and subjects. Changing the length
    // or order of the list changes the text for every seed.
    QString word() {
        static const QStringList words{
            "quarterly", "invoice",  "meeting", "project", "update",  "team",     "schedule", "review",
            "customer",  "proposal", "budget",  "launch",  "design",  "feedback", "report",   "contract",
            "delivery",  "agenda",   "office",  "support", "account", "pricing",  "roadmap",  "hiring",
            "the",       "and",      "for",     "with",    "our",     "your",     "next",     "week",
            "café",      "naïve",    "Zürich",  "déjà",    "São",     "Paulo",    "résumé",   "über"};
        return pick(words);
    }
    // Joins lo to hi words with spaces and ends with "!" in about 15 of 100 cases, else with a
    // full stop. lo must be at least 1, because the first character is written to.
    QString sentence(int lo = 6, int hi = 18) {
        QStringList w;
        const int n = between(lo, hi);
        for (int i = 0; i < n; ++i) w.append(word());
        QString s = w.join(u' ');
        s[0] = s[0].toUpper();
        return s + (chance(15) ? QStringLiteral("!") : QStringLiteral("."));
    }
    QString paragraph(int sentences) {
        QStringList s;
        for (int i = 0; i < sentences; ++i) s.append(sentence());
        return s.join(u' ');
    }
    // First and last name are parted by exactly one space, and email() and the greetings split at
    // it. The hyphen in "Eun-ji" keeps that a single first name.
    QString person() {
        static const QStringList first{"Ana", "Ben", "Chloé", "Dmitri", "Eun-ji", "Farah", "Gustav", "Hiro"};
        static const QStringList last{"Okafor", "Lindqvist", "Moreau", "Ivanova", "Park", "Haddad", "Berg"};
        return pick(first) + u' ' + pick(last);
    }
    // Lower-cases the name and puts a dot between its two parts, so "Eun-ji Park" gives
    // "eun-ji.park@" and a random domain. Accents stay, so "Chloé Moreau" gives a local part with
    // a non-ASCII letter.
    QString email(const QString& person) {
        static const QStringList domains{"halvorn.example", "northwind.example", "cedar-roofing.example",
                                         "mail.example.org"};
        return person.section(u' ', 0, 0).toLower() + u'.' + person.section(u' ', 1).toLower() + u'@' +
               pick(domains);
    }
    // Several builders also insert words or sentences without this call. That leaves their markup
    // as written only while the word list has no "<", ">", "&" or quotes.
    QString escape(const QString& t) { return t.toHtmlEscaped(); }

private:
    quint32 m_state;
};

// A real 1×1 PNG and a small 4×4 GIF, embedded as data images.
const char* kPng1x1 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
// Both strings are the base64 text alone; images() puts the "data:" prefix and media type in
// front.
const char* kGif4x4 = "R0lGODlhBAAEAIAAAP///wAAACH5BAAAAAAALAAAAAAEAAQAAAIEhI+pGwA7";

// A marketing mail laid out with nested tables: a hidden preview line, a logo, the articles, a
// price table, and a footer with two tracking images. n goes into the image and link addresses, so
// mails of one run differ there too.
QString newsletter(Gen& g, int n) {
    QString h;
    h += QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n<html "
                        "xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charset=\"utf-8\"><title>Newsletter</title>"
                        "<style type=\"text/css\">@media only screen and (max-width:600px){.col{width:100% "
                        "!important}} body{margin:0;padding:0} a{color:#0a66c2} .btn:hover{opacity:.8}</style>"
                        "<!--[if mso]><style>table{border-collapse:collapse}</style><![endif]--></head>\n");
    h += QStringLiteral("<body style=\"margin:0\"><div style=\"display:none;max-height:0;overflow:hidden\">%1 "
                        "&zwnj;&nbsp;&zwnj;&nbsp;&zwnj;&nbsp;</div>\n")
             .arg(g.escape(g.sentence()));
    h += QStringLiteral("<table role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
                        "border=\"0\"><tr><td align=\"center\"><table width=\"600\" class=\"container\"><tr><td>"
                        "<a href=\"https://news.halvorn.example/?utm_source=mail&amp;utm_medium=email\"><img "
                        "src=\"https://cdn.halvorn.example/logo-%1.png\" width=\"180\" height=\"48\" "
                        "alt=\"Halvorn Weekly\" style=\"display:block;border:0\"></a></td></tr>\n")
             .arg(n);
    const int articles = g.between(3, 8);
    for (int a = 0; a < articles; ++a) {
        // A marker that occurs twice is filled by one arg() call, so %1 and %2 give the picture
        // and the "Read more" link the same mail and article numbers.
        h += QStringLiteral("<tr><td class=\"col\" style=\"padding:16px\"><table width=\"100%\"><tr><td "
                            "valign=\"top\"><img src=\"https://cdn.halvorn.example/a%1-%2.jpg\" width=\"260\" "
                            "alt=\"\"></td><td valign=\"top\"><h2 style=\"font-family:Arial\">%3</h2>"
                            "<p style=\"font-size:14px;line-height:20px\">%4 <strong>%5</strong> <em>%6</em></p>"
                            "<p><a class=\"btn\" href=\"https://click.halvorn.example/l/%1/%2?u=%7\" "
                            "style=\"font-weight:700;text-decoration:none\">Read more &rarr;</a></p></td></tr>"
                            "</table></td></tr>\n")
                 .arg(n)
                 .arg(a)
                 .arg(g.escape(g.sentence(3, 7)))
                 .arg(g.escape(g.paragraph(g.between(2, 5))))
                 .arg(g.escape(g.sentence(2, 4)))
                 .arg(g.escape(g.sentence(3, 6)))
                 .arg(g.next());
        if (g.chance(30))
            h += QStringLiteral("<tr><td><img src=\"https://cdn.halvorn.example/spacer.gif\" width=\"1\" "
                                "height=\"20\"></td></tr>\n");
    }
    // A real data table: prices with a header row.
    h += QStringLiteral("<tr><td><table class=\"prices\" cellpadding=\"4\"><caption>Plans for %1</caption>"
                        "<thead><tr><th>Plan</th><th>Seats</th><th>Price</th></tr></thead><tbody>")
             .arg(g.word());
    // The bound is drawn again before every pass. Passes 0 and 1 always run, since the draw is at
    // least 2, and a seventh can't, so the table has two to six rows. Drawing the bound once would
    // change everything generated later.
    for (int r = 0; r < g.between(2, 6); ++r)
        h += QStringLiteral("<tr><td>%1</td><td>%2</td><td>&euro;%3.00</td></tr>")
                 .arg(g.word())
                 .arg(g.between(1, 200))
                 .arg(g.between(5, 900));
    h += QStringLiteral("</tbody></table></td></tr>\n");
    // The single draw fills %1 in three places: the unsubscribe link and both tracking images
    // carry the same number.
    h += QStringLiteral("<tr><td style=\"font-size:11px;color:#888\"><p>You are receiving this because you "
                        "subscribed. <a href=\"https://halvorn.example/unsubscribe?id=%1\">Unsubscribe</a> "
                        "&middot; <a href=\"mailto:news@halvorn.example?subject=Stop\">Contact us</a></p>"
                        "<p>&copy; 2026 Halvorn Digital, Storgata&nbsp;1, Oslo</p></td></tr></table></td></tr>"
                        "</table>\n<img src=\"https://u123.ct.sendgrid.net/wf/open?upn=%1\" width=\"1\" "
                        "height=\"1\" border=\"0\" alt=\"\">\n<img src=\"https://t.halvorn.example/pixel.gif?r=%1\" "
                        "style=\"width:1px;height:1px\">\n</body></html>\n")
             .arg(g.next());
    return h;
}

// Nests `depth` quotes, each inside the one before, in the markup of one mail client. Depth 3
// gives three attribution lines with a plain message at the centre. Depth must not start below
// zero, because the recursion stops only at exactly 0.
QString quoteChain(Gen& g, int depth, const QString& style) {
    if (depth == 0) return QStringLiteral("<div dir=\"ltr\">%1</div>").arg(g.escape(g.paragraph(3)));
    // Kept in a variable so that the name and the address in the attribution belong to the same
    // person.
    const QString who = g.person();
    // Minutes start at 10, so they have two digits without padding, and days stop at 28, which
    // every month has.
    const QString attribution =
        QStringLiteral("On Mon, Dec %1, 2026 at %2:%3 PM %4 &lt;%5&gt; wrote:")
            .arg(g.between(1, 28))
            .arg(g.between(1, 12))
            .arg(g.between(10, 59))
            .arg(g.escape(who), g.email(who));
    QString inner = QStringLiteral("<div>%1</div><div><br></div><div>%2</div>")
                        .arg(g.escape(g.paragraph(2)), g.escape(g.paragraph(g.between(1, 4))));
    if (style == u"gmail")
        return QStringLiteral("%1<div class=\"gmail_quote\"><div dir=\"ltr\" class=\"gmail_attr\">%2<br></div>"
                              "<blockquote class=\"gmail_quote\" style=\"margin:0 0 0 .8ex;border-left:1px #ccc "
                              "solid;padding-left:1ex\">%3</blockquote></div>")
            .arg(inner, attribution, quoteChain(g, depth - 1, style));
    if (style == u"apple")
        return QStringLiteral("%1<div><br><blockquote type=\"cite\"><div>%2</div><br>%3</blockquote></div>")
            .arg(inner, attribution, quoteChain(g, depth - 1, style));
    if (style == u"yahoo")
        return QStringLiteral("%1<div class=\"yahoo_quoted\"><div>%2</div><div>%3</div></div>")
            .arg(inner, attribution, quoteChain(g, depth - 1, style));
    // Any style not matched above ends here; thread() relies on this for "proton", which no
    // comparison names.
    return QStringLiteral("%1<div class=\"protonmail_quote\">%2<br><blockquote class=\"protonmail_quote\" "
                          "type=\"cite\">%3</blockquote></div>")
        .arg(inner, attribution, quoteChain(g, depth - 1, style));
}

// A reply on top of a long quoted history. The index chooses the quoting style: 0 gmail, 1 apple,
// 2 yahoo, 3 proton, 4 gmail again, so four mails are needed to see each one. The signature block
// has the same class in all of them.
QString thread(Gen& g, int n) {
    static const QStringList styles{"gmail", "apple", "yahoo", "proton"};
    const QString style = styles[n % styles.size()];
    QString h = QStringLiteral("<html><body><div dir=\"ltr\">Hi %1,<div><br></div><div>%2</div><div><br></div>"
                               "<div>Thanks,<br>%3</div></div>")
                    .arg(g.escape(g.person().section(u' ', 0, 0)), g.escape(g.paragraph(2)),
                         g.escape(g.person()));
    h += QStringLiteral("<div class=\"gmail_signature\"><div>%1 | Halvorn Digital | <a "
                        "href=\"https://halvorn.example\">halvorn.example</a></div></div>")
             .arg(g.escape(g.person()));
    h += quoteChain(g, g.between(3, 9), style);
    h += QStringLiteral("</body></html>");
    return h;
}

// Mail in the style of Word and Outlook: unquoted and single-quoted attributes, conditional
// comments, namespaced o: and v: elements, and a reply header below a rule. These forms are the
// point of the sample, so don't tidy the markup.
QString office(Gen& g, int n) {
    QString h = QStringLiteral(
        "<html xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:w=\"urn:schemas-microsoft-com:office:word\" xmlns:m=\"http://schemas.microsoft.com/office/2004/12/omml\">"
        "<head><meta name=Generator content=\"Microsoft Word 15 (filtered medium)\"><!--[if gte mso 9]><xml>"
        "<o:shapedefaults v:ext=\"edit\" spidmax=\"1026\" /></xml><![endif]--><style><!-- /* Font Definitions */ "
        "@font-face {font-family:\"Cambria Math\";} p.MsoNormal, li.MsoNormal {margin:0cm;font-size:11.0pt;} --></style>"
        "</head><body lang=EN-GB link=\"#0563C1\" vlink=\"#954F72\" style='word-wrap:break-word'>"
        "<div class=WordSection1>");
    // As in the price table, the bound is redrawn on every pass, giving two to six paragraphs.
    for (int i = 0; i < g.between(2, 6); ++i)
        h += QStringLiteral("<p class=MsoNormal><span style='font-size:11.0pt;font-family:\"Calibri\",sans-serif'>%1"
                            "<o:p></o:p></span></p><p class=MsoNormal><o:p>&nbsp;</o:p></p>")
                 .arg(g.escape(g.paragraph(2)));
    h += QStringLiteral("<p class=MsoListParagraph style='text-indent:-18.0pt;mso-list:l0 level1 lfo1'><![if "
                        "!supportLists]><span style='font-family:Symbol'>&middot;<span style='font:7.0pt \"Times "
                        "New Roman\"'>&nbsp;&nbsp; </span></span><![endif]>%1<o:p></o:p></p>")
             .arg(g.escape(g.sentence()));
    h += QStringLiteral("<p class=MsoNormal><b><span lang=EN-US>%1</span></b><o:p></o:p></p>")
             .arg(g.escape(g.person()));
    // The same picture appears twice, as a VML shape and as an img for readers without VML. Both
    // use one cid, so they refer to the same attachment.
    h += QStringLiteral("<v:shape id=\"Picture_%1\" style='width:120pt;height:40pt'><v:imagedata "
                        "src=\"cid:image001.png@01DA%1\" o:title=\"\"/></v:shape><![if !vml]><img width=160 "
                        "height=53 src=\"cid:image001.png@01DA%1\" alt=\"Company logo\"><![endif]>")
             .arg(n);
    const QString who = g.person();
    h += QStringLiteral("<div id=\"divRplyFwdMsg\" dir=\"ltr\"><hr style=\"display:inline-block;width:98%\" "
                        "tabindex=\"-1\"><font face=\"Calibri, sans-serif\" style=\"font-size:11pt\" "
                        "color=\"#000000\"><b>From:</b> %1 &lt;%2&gt;<br><b>Sent:</b> Tuesday, December 15, "
                        "2026 09:14<br><b>Subject:</b> RE: %3</font><div>&nbsp;</div></div><div><p "
                        "class=MsoNormal>%4<o:p></o:p></p></div>")
             .arg(g.escape(who), g.email(who), g.escape(g.sentence(2, 5)), g.escape(g.paragraph(3)));
    h += QStringLiteral("</div></body></html>");
    return h;
}

// Malformed HTML, one fault per value of n % 6; a run needs at least six mails of this kind to
// cover them all. Text goes in unescaped, and the missing end tags are deliberate.
QString broken(Gen& g, int n) {
    QString h;
    switch (n % 6) {
    case 0:  // unclosed table cells and rows, stray end tags
        h = QStringLiteral("<table><tr><td>%1<td>%2<tr><td>%3<td><b>%4</table></p></span></div>%5")
                .arg(g.sentence(), g.sentence(), g.sentence(), g.sentence(), g.paragraph(2));
        break;
    case 1:  // cut in the middle of an attribute value
        h = newsletter(g, n);
        // Multiplying before dividing keeps the two thirds in whole numbers: 9000 characters
        // become 6000. The link added next opens a quote that nothing closes.
        h.truncate(h.size() * 2 / 3);
        h += QStringLiteral("<a href=\"https://halvorn.example/x?a=1&b=");
        break;
    case 2:  // unclosed comment
        h = QStringLiteral("<p>%1</p><!-- tracking block <img src=x> %2").arg(g.paragraph(2), g.paragraph(3));
        break;
    case 3:  // unclosed style element, then content
        h = QStringLiteral("<style>p{color:red} %1<p>%2</p><div>%3").arg(g.sentence(), g.paragraph(2),
                                                                          g.paragraph(2));
        break;
    case 4:  // deep nesting without end tags, with apostrophes in bare attribute values
        // Each pass opens a div and a span and closes neither, so the parser meets 600 open
        // elements.
        for (int i = 0; i < 300; ++i) h += QStringLiteral("<div class=it's><span title=don't>%1 ").arg(g.word());
        break;
    default:  // mixed garbage: bad UTF-8 stand-ins, lone "<", entities
        // The references include a code point beyond 16 bits, zero, a lone surrogate and an
        // unknown name, and one "&amp" lacks its semicolon.
        h = QStringLiteral("<p>5 < 6 &amp;&amp lt; &#x1F600; &#128; &#0; &bogus; %1 <<>> </ p> <3 &#xD800;</p>")
                .arg(g.paragraph(2));
        break;
    }
    return h;
}

// Covers the ways a mail can refer to a picture: attached by cid, embedded as data, and remote,
// with tracking pixels and emoji among the remote ones.
QString images(Gen& g, int n) {
    QString h = QStringLiteral("<html><body><p>%1</p>").arg(g.escape(g.paragraph(2)));
    h += QStringLiteral("<p><img src=\"cid:logo@mail\" alt=\"Logo\" width=\"120\"> <img src=\"cid:ii_%1\"></p>")
             .arg(n);
    // The width and height given here differ from the pictures' own sizes, so a tiny embedded
    // image is shown larger than it is.
    h += QStringLiteral("<p>Chart: <img src=\"data:image/png;base64,%1\" width=\"64\" height=\"64\" alt=\"chart\">"
                        " and <img src=\"data:image/gif;base64,%2\" width=\"16\" height=\"16\"></p>")
             .arg(QString::fromLatin1(kPng1x1), QString::fromLatin1(kGif4x4));
    // The SVG data is not encoded, so "<" and ">" stand inside the attribute value; a scan that
    // ends the tag at the first ">" would cut it short. The emoji pictures carry their character
    // in alt.
    h += QStringLiteral("<img src=\"data:image/svg+xml;utf8,<svg></svg>\"><p><img class=\"emoji\" "
                        "alt=\"\U0001F44B\" src=\"https://fonts.example/wave.png\"> %1 <img alt=\"\U0001F389\" "
                        "width=\"20\" src=\"https://fonts.example/party.png\"></p>")
             .arg(g.escape(g.sentence()));
    // Only the first image states a 1×1 size; the others give no size at all. In "%2ABCDEFGH" the
    // marker ends at the digit, so a draw of 12345 gives "12345ABCDEFGH".
    h += QStringLiteral("<img src=\"https://ea.pstmrk.it/open?m=%1\" width=\"1\" height=\"1\"><img "
                        "src=\"https://email.mg.halvorn.example/o/%2ABCDEFGH\" alt=\"\"><img "
                        "src=\"https://cdn.halvorn.example/blank.gif\">")
             .arg(g.next())
             .arg(g.next());
    // One number names both photos, the second with a "b" added. The first is linked and has both
    // dimensions; the second has only a width and no link.
    h += QStringLiteral("<p><a href=\"https://halvorn.example/photos\"><img src=\"https://photos.halvorn.example/"
                        "%1.jpg\" width=\"1200\" height=\"800\" alt=\"Team photo\"></a><img "
                        "src=\"https://photos.halvorn.example/%1b.jpg\" width=\"300\"></p></body></html>")
             .arg(g.next());
    return h;
}

// Links whose visible text, address or scheme may mislead, next to harmless ones that resemble
// them, so a check can be tried for both misses and false alarms.
QString deceptive(Gen& g, int n) {
    QString h = QStringLiteral("<p>Dear customer, %1</p>").arg(g.escape(g.paragraph(1)));
    h += QStringLiteral("<p>Verify at <a href=\"https://login.evil.example/%1\">www.paypal.com</a> or "
                        "<a href=\"https://secure.halvorn.example/x\"><b>halvorn</b>.example</a>, or "
                        "<a href=\"https://www.halvorn.example/account\">HALVORN.EXAMPLE/account</a>.</p>")
             .arg(n);
    // The first three hide a javascript: scheme behind a line feed reference, a character
    // reference for "j", and a leading space with a tab; URL parsers in browsers drop such spaces
    // and breaks. In the fourth, the host is what follows "@". The last is an ordinary link with a
    // properly escaped "&".
    h += QStringLiteral("<p><a href=\"java&#x0A;script:alert(1)\">Click</a> <a href=\"&#106;avascript:x\">x</a> "
                        "<a href=\" jav\tascript:y\">y</a> <a href=\"https://user:pw@bank.example/\">bank</a> "
                        "<a href=\"data:text/html,hi\">d</a> <a href=\"mailto:?subject=x\">m</a> <a "
                        "href=\"https:///nohost\">n</a> <a href=\"https://a.example/?q=1&amp;r=2\">ok</a></p>");
    // The link has no text, so the name a reader sees comes from the picture's alt, which differs
    // from the link's host.
    h += QStringLiteral("<p><a href=\"https://cdn.other.example/\"><img alt=\"bank.example\" "
                        "src=\"https://cdn.other.example/b.png\" width=\"200\"></a></p>");
    return h;
}

// Body for the text part, so nothing is escaped. The ending follows n % 3: quoted lines under an
// attribution, an "Original Message" block without quote marks, or quoted lines with no
// attribution.
QString plain(Gen& g, int n) {
    // The two-string arg() fills %1 and %2, then the single calls fill %3 and %4 in turn. The full
    // stop after the link ends the sentence and is not part of the address.
    QString t = QStringLiteral("Hi %1,\n\n%2\nSee https://halvorn.example/docs/%3.\n\n%4\n\n")
                    .arg(g.person().section(u' ', 0, 0), g.paragraph(2))
                    .arg(n)
                    .arg(g.paragraph(3));
    // The space after the two dashes belongs to the usual signature separator; trimming it would
    // make this an ordinary line.
    t += QStringLiteral("-- \n%1\nHalvorn Digital (https://halvorn.example)\n\n").arg(g.person());
    switch (n % 3) {
    case 0: {
        const QString who = g.person();
        t += QStringLiteral("On Mon, Dec 14, 2026 at 9:12 AM %1 <%2> wrote:\n").arg(who, g.email(who));
        // The redrawn bound gives at least five quoted lines and at most forty, with long runs
        // rare.
        for (int i = 0; i < g.between(5, 40); ++i) {
            // Depth is drawn per line, so it can jump from ">" to ">>>" and back without a step
            // between.
            const int level = g.between(1, 3);
            t += QString(level, u'>') + u' ' + g.sentence() + u'\n';
            if (g.chance(20)) t += QStringLiteral(">\n");
        }
        break;
    }
    case 1:
        t += QStringLiteral("-----Original Message-----\nFrom: %1\nSent: Monday\nSubject: %2\n\n%3\n")
                 .arg(g.person(), g.sentence(2, 4), g.paragraph(4));
        break;
    default:
        // These lines end in CRLF while the text above uses LF, so one body mixes both line
        // endings.
        for (int i = 0; i < 12; ++i) t += QStringLiteral("> %1\r\n").arg(g.sentence());
        break;
    }
    return t;
}

}  // namespace

// The order decides which draws each kind receives. A new name also needs a branch in generate();
// without one its mails get no HTML and a generic text.
QStringList plaza::mailcorpus::kinds() {
    return {QStringLiteral("newsletter"), QStringLiteral("thread"),    QStringLiteral("office"),
            QStringLiteral("broken"),     QStringLiteral("images"),    QStringLiteral("deceptive"),
            QStringLiteral("plain")};
}

// Makes perKind mails of each kind, grouped by kind; zero or less gives an empty list. One
// generator serves them all, so raising perKind keeps the earlier newsletters but changes every
// kind after them.
QList<plaza::mailcorpus::Mail> plaza::mailcorpus::generate(int perKind, quint32 seed) {
    Gen g(seed);
    QList<Mail> out;
    for (const QString& kind : kinds()) {
        for (int i = 0; i < perKind; ++i) {
            Mail m;
            m.kind = kind;
            // The index is padded to two digits, as in "broken-07"; from 100 on it simply grows
            // longer.
            m.name = QStringLiteral("%1-%2").arg(kind).arg(i, 2, 10, QLatin1Char('0'));
            m.subject = g.sentence(2, 6);
            if (kind == u"newsletter") m.html = newsletter(g, i);
            else if (kind == u"thread") m.html = thread(g, i);
            else if (kind == u"office") m.html = office(g, i);
            else if (kind == u"broken") m.html = broken(g, i);
            else if (kind == u"images") m.html = images(g, i);
            else if (kind == u"deceptive") m.html = deceptive(g, i);
            // Every mail gets a text body. For the HTML kinds it is unrelated random text, not a
            // rendering of the HTML; "plain" matches no branch above and has only this.
            m.text = kind == u"plain" ? plain(g, i) : g.paragraph(3);
            out.append(std::move(m));
        }
    }
    return out;
}
