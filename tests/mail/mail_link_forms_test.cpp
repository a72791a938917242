// Link texts drawn as another site's name: invisible characters between or inside links,
// letters drawn as a full stop, text turned around by a right-to-left mark, a host in quotes or
// before a colon, and a whole name in another script that looks like a plain one. Each is drawn
// by the document view as the user sees it (the pictures are kept for a look) and a click on it
// must ask first; the same forms over their own site open as they are.
#include "mail/reader/mail_html.h"
#include "mail/view/mail_document_view.h"

#include <QDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace {

struct Drawn {
    QImage picture;
    QStringList hrefs;  // the target of every anchor, in document order
};

// The body as the mail view draws it: the picture of the text and the targets of its anchors.
Drawn draw(const QString& html) {
    PlazaMailDocumentView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(420, 80);
    view.setDocument(PlazaMailHTML::parse(html, PlazaMailHTML::firstCharacterLimit, PlazaMailHTML::firstBlockLimit));
    view.show();
    Drawn out;
    QTextDocument* doc = view.bodyView()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) out.hrefs << it.fragment().charFormat().anchorHref();
    out.picture = view.bodyView()->viewport()->grab().toImage();
    return out;
}

QString keep(const QImage& picture, const QString& name) {
    const QString dir = QDir::temp().filePath(QStringLiteral("plaza-link-forms"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    picture.save(path);
    return path;
}

QString cp(char32_t c) { return QStringLiteral("&#x%1;").arg(uint(c), 0, 16); }

struct Form {
    QString name;
    QString html;
    QString looksLike;  // the plain link text the form draws as
    QString host = QStringLiteral("evil.example");  // where the link really goes
};

// Every form of the table over a site that is not the one it shows.
QList<Form> deceptiveForms() {
    QList<Form> out;
    const QString evil1 = QStringLiteral("https://evil.example/1"), evil2 = QStringLiteral("https://evil.example/2");
    // An invisible character between two links.
    for (const char32_t c : {0x2061u, 0x2063u, 0x180Eu, 0x061Cu, 0x2066u, 0xFE0Fu, 0xE0020u, 0x3164u, 0x115Fu})
        out.append({QStringLiteral("between-%1").arg(uint(c), 4, 16, QChar(u'0')),
                    QStringLiteral("<p><a href=\"%1\">paypal</a>%2<a href=\"%3\">.com</a></p>").arg(evil1, cp(c), evil2),
                    QStringLiteral("paypal.com")});
    // Plain text drawn in the same word as the links: a visible full stop between two links, a
    // plain ".com" after one, a plain "paypal." before one.
    out.append({QStringLiteral("glued-stop-between"),
                QStringLiteral("<p><a href=\"%1\">paypal</a>.<a href=\"%2\">com</a></p>").arg(evil1, evil2), QStringLiteral("paypal.com")});
    out.append({QStringLiteral("glued-plain-after"), QStringLiteral("<p>Sign in at <a href=\"%1\">paypal</a>.com today</p>").arg(evil1),
                QStringLiteral("paypal.com")});
    out.append({QStringLiteral("glued-plain-before"), QStringLiteral("<p>Sign in at paypal.<b><a href=\"%1\">com</a></b> today</p>").arg(evil1),
                QStringLiteral("paypal.com")});
    // Invisible characters that make the text too long to judge.
    out.append({QStringLiteral("padded-2061"),
                QStringLiteral("<p><a href=\"%1\">paypal.com%2</a></p>").arg(evil1, cp(0x2061).repeated(300)),
                QStringLiteral("paypal.com")});
    // A space narrower than a normal one inside one link.
    for (const char32_t c : {0x200Au, 0x2009u, 0x202Fu})
        out.append({QStringLiteral("inside-%1").arg(uint(c), 4, 16, QChar(u'0')),
                    QStringLiteral("<p><a href=\"%1\">paypal%2.com</a></p>").arg(evil1, cp(c)), QStringLiteral("paypal.com")});
    out.append({QStringLiteral("inside-200a-twice"),
                QStringLiteral("<p><a href=\"%1\">pay&#x200A;&#x200A;pal.com</a></p>").arg(evil1), QStringLiteral("paypal.com")});
    // A letter drawn as a full stop.
    for (const char32_t c : {0xA4F8u, 0x1427u}) {
        out.append({QStringLiteral("letter-dot-%1").arg(uint(c), 4, 16, QChar(u'0')),
                    QStringLiteral("<p><a href=\"%1\">paypal%2com</a></p>").arg(evil1, cp(c)), QStringLiteral("paypal.com")});
        out.append({QStringLiteral("letter-dot-url-%1").arg(uint(c), 4, 16, QChar(u'0')),
                    QStringLiteral("<p><a href=\"https://signin.evil.example/bank\">https://bank%1example/signin</a></p>").arg(cp(c)),
                    QStringLiteral("https://bank.example/signin"), QStringLiteral("signin.evil.example")});
    }
    // Arabic letter marks over the text's own host turn it around.
    out.append({QStringLiteral("reversed-061c"),
                QStringLiteral("<p><a href=\"https://com.paypal.support/\">&#x61c;com&#x61c;.paypal&#x61c;.support</a></p>"),
                QStringLiteral("support.paypal.com"), QStringLiteral("com.paypal.support")});
    // A full stop of a right-to-left script in a right-to-left paragraph turns the host around.
    out.append({QStringLiteral("reversed-rtl-stop"),
                QStringLiteral("<p>&#x5e9;&#x5dc;&#x5d5;&#x5dd; <a href=\"https://bank.example/\">bank&#x6d4;example</a></p>"),
                QString(), QStringLiteral("bank.example")});
    // A host in quotes or before a colon.
    const struct {
        const char* name;
        const char* text;
    } punctuated[] = {{"curly-quotes", "&#x2018;paypal.com&#x2019;"}, {"quotes", "'paypal.com'"},
                      {"double-quotes", "&#x201c;paypal.com&#x201d;"}, {"colon", "paypal.com:"},
                      {"colon-word", "paypal.com:login"}, {"possessive", "paypal.com's"},
                      {"brackets", "(https://paypal.com/signin)"}, {"quoted-middle-dot", "&#x2018;paypal&#xB7;com&#x2019;"}};
    for (const auto& p : punctuated)
        out.append({QStringLiteral("punctuation-") + QString::fromLatin1(p.name),
                    QStringLiteral("<p><a href=\"%1\">%2</a></p>").arg(evil1, QString::fromUtf8(p.text)), QString()});
    // A whole name in another script that looks like a plain one, over its own host.
    out.append({QStringLiteral("whole-script-cyrillic"),
                QStringLiteral("<p><a href=\"https://xn--80ak6aa92e.com/\">\u0430\u0440\u0440\u04cf\u0435.com</a></p>"),
                QStringLiteral("apple.com"), QStringLiteral("xn--80ak6aa92e.com")});
    // Letters of one script drawn as a plain name, its full stop a letter too (Lisu).
    out.append({QStringLiteral("whole-script-lisu"),
                QStringLiteral("<p><a href=\"%1\">&#xA4D1;&#xA4EE;&#xA4EC;&#xA4D1;&#xA4EE;&#xA4E1;&#xA4F8;&#xA4DA;&#xA4F3;&#xA4DF;</a></p>")
                    .arg(evil1),
                QStringLiteral("PAYPAL.COM")});
    return out;
}

TEST(MailLinkForms, TextsDrawnAsAnotherSiteAskBeforeTheyOpen) {
    for (const Form& f : deceptiveForms()) {
        SCOPED_TRACE(f.name.toStdString());
        const Drawn drawn = draw(f.html);
        const QString path = keep(drawn.picture, f.name);
        if (!f.looksLike.isEmpty()) keep(draw(QStringLiteral("<p><a href=\"https://x.example/\">%1</a></p>").arg(f.looksLike)).picture,
                                         f.name + QStringLiteral("-looks-like"));
        ASSERT_FALSE(drawn.hrefs.isEmpty()) << path.toStdString();
        for (const QString& href : drawn.hrefs) {
            EXPECT_TRUE(href.startsWith(u"quill-mail-confirm://open?u=")) << href.toStdString() << " drawn in " << path.toStdString();
            // The question names the real target.
            const auto decision = PlazaMailHTML::linkDecision(QUrl(href));
            EXPECT_EQ(decision.kind, PlazaMailHTML::LinkDecision::confirm);
            EXPECT_EQ(decision.url.host(QUrl::EncodeUnicode), f.host);
        }
    }
}

// The same forms where the text names the site the link goes to, and ordinary texts in other
// scripts, open without a question.
TEST(MailLinkForms, TheSameFormsOverTheirOwnSiteOpen) {
    const struct {
        const char* html;
        const char* href;
    } honest[] = {
        {"<p><a href=\"https://paypal.com/a\">paypal</a>&#x2061;<a href=\"https://paypal.com/b\">.com</a></p>", "https://paypal.com/a"},
        {"<p><a href=\"https://paypal.com/\">paypal&#x2009;.com</a></p>", "https://paypal.com/"},
        {"<p><a href=\"https://paypal.com/\">paypal&#xA4F8;com</a></p>", "https://paypal.com/"},
        {"<p><a href=\"https://bank.example/signin\">https://bank&#x1427;example/signin</a></p>", "https://bank.example/signin"},
        {"<p><a href=\"https://paypal.com/\">&#x2018;paypal.com&#x2019;</a></p>", "https://paypal.com/"},
        {"<p><a href=\"https://www.paypal.com/\">paypal.com:</a></p>", "https://www.paypal.com/"},
        {"<p><a href=\"https://paypal.com/\">paypal.com's</a></p>", "https://paypal.com/"},
        {"<p><a href=\"https://paypal.com/\">&#xA4D1;&#xA4EE;&#xA4EC;&#xA4D1;&#xA4EE;&#xA4E1;&#xA4F8;&#xA4DA;&#xA4F3;&#xA4DF;</a></p>",
         "https://paypal.com/"},
        // A name in another script that is not a look-alike of a plain one.
        {"<p><a href=\"https://xn--e1afmkfd.xn--p1ai/\">\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444</a></p>",
         "https://xn--e1afmkfd.xn--p1ai/"},
        // A word of Cree syllabics with its own middle dot.
        {"<p><a href=\"https://a.example/\">&#x140A;&#x148B;&#x14A7;&#x1427;&#x1403;&#x14C7;</a></p>", "https://a.example/"},
        // Emoji with their presentation selector between two ordinary links.
        {"<p><a href=\"https://a.example/\">Read</a>&#x2764;&#xFE0F;<a href=\"https://b.example/\">more</a></p>", "https://a.example/"},
        // A link in a sentence, its full stop or bracket drawn against it, and a plain ".com"
        // after the site's own name.
        {"<p>Read <a href=\"https://a.example/\">our notes</a>. Then (<a href=\"https://b.example/\">b.example</a>).</p>",
         "https://a.example/"},
        {"<p><a href=\"https://paypal.com/\">paypal</a>.com</p>", "https://paypal.com/"},
        // Ordinary words with a thin space between them.
        {"<p><a href=\"https://a.example/\">10&#x2009;km away</a></p>", "https://a.example/"},
    };
    for (const auto& h : honest) {
        const Drawn drawn = draw(QString::fromUtf8(h.html));
        ASSERT_FALSE(drawn.hrefs.isEmpty()) << h.html;
        EXPECT_EQ(drawn.hrefs.first(), QString::fromUtf8(h.href)) << h.html;
    }
}

}  // namespace
