// The document views: rich text from runs, markers, image tiles, the quoted toggle, links,
// selection and copy, and the flow of tiles.
#include "mail/reader/mail_html.h"
#include "mail/view/mail_document_view.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Keeps the two numeric arguments the same for the tests that parse markup, so they differ only in
// their HTML.
PlazaMailDocument parseForView(const char* html) { return PlazaMailHTML::parse(QString::fromUtf8(html), 150000, 4000); }

// Every anchor of a document with the text it covers.
QList<QPair<QString, QString>> anchors(QTextDocument* doc) {
    QList<QPair<QString, QString>> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // Qt starts a new fragment wherever the character format changes, so a link with part
            // of its text in bold would yield two entries. Entries follow document order.
            const QTextFragment f = it.fragment();
            if (f.charFormat().isAnchor()) out.append({f.text(), f.charFormat().anchorHref()});
        }
    return out;
}

TEST(MailView, DeceptiveLinksAreJudgedOnTheirJoinedText) {
    // The first two runs differ in style but share a link, and together they read paypal.com.
    // "pay" alone names no host, so the warning on the first run can only come from judging the
    // joined text.
    const PlazaMailRuns runs{{"pay", PlazaMailStyle(PlazaMailStyle::bold), QUrl("https://evil.example/")},
                             {"pal.com", {}, QUrl("https://evil.example/")},
                             {" and ", {}, std::nullopt},
                             {"a.example", {}, QUrl("https://www.a.example/")}};
    const auto targets = plaza::mailview::runTargets(runs);
    // Fatal, since both optionals are dereferenced below.
    ASSERT_TRUE(targets[0] && targets[1]);
    EXPECT_EQ(targets[0]->scheme(), QStringLiteral("quill-mail-confirm"));
    EXPECT_EQ(targets[0], targets[1]);
    // A run without a link has no target. It also ends the joined text, so "a.example" is judged
    // by itself.
    EXPECT_FALSE(targets[2]);
    EXPECT_EQ(targets[3], QUrl("https://www.a.example/"));
    // The confirm link carries the real destination, and linkDecision gets it back out.
    EXPECT_EQ(PlazaMailHTML::linkDecision(*targets[0]).url, QUrl("https://evil.example/"));
}

// Two links side by side read as one text: "paypal" under one and ".com" under the other names
// paypal.com, so a click on either asks first; links whose joined text names no host, or the
// host they go to, open as they are.
TEST(MailView, AdjacentLinksAreJudgedOnTheTextTheyShowTogether) {
    // Unlike the pair in the test above, these runs have different links, so text is joined by
    // adjacency and not by equal targets.
    const PlazaMailRuns split{{"paypal", {}, QUrl("https://evil.example/1")}, {".com", {}, QUrl("https://evil.example/2")}};
    const auto targets = plaza::mailview::runTargets(split);
    ASSERT_TRUE(targets[0] && targets[1]);
    EXPECT_EQ(targets[0]->scheme(), QStringLiteral("quill-mail-confirm"));
    EXPECT_EQ(targets[1]->scheme(), QStringLiteral("quill-mail-confirm"));
    // Joining affects only the judgement: each run keeps its own destination, here the one ending
    // in /2.
    EXPECT_EQ(PlazaMailHTML::linkDecision(*targets[1]).url, QUrl("https://evil.example/2"));
    const PlazaMailRuns honest{{"paypal", {}, QUrl("https://paypal.com/a")}, {".com", {}, QUrl("https://www.paypal.com/b")}};
    EXPECT_EQ(plaza::mailview::runTargets(honest).value(1), QUrl("https://www.paypal.com/b"));
    // Joined, these read "Readmore", which names no host, so two unrelated links side by side are
    // left alone.
    const PlazaMailRuns words{{"Read", {}, QUrl("https://a.example/")}, {"more", {}, QUrl("https://b.example/")}};
    EXPECT_EQ(plaza::mailview::runTargets(words).value(0), QUrl("https://a.example/"));
    EXPECT_EQ(plaza::mailview::runTargets(words).value(1), QUrl("https://b.example/"));
}

TEST(MailView, MarkersTitlesAndWidths) {
    EXPECT_EQ(plaza::mailview::listMarker(false, 1, 0, 0), QStringLiteral("\u2022"));
    EXPECT_EQ(plaza::mailview::listMarker(false, 1, 0, 1), QStringLiteral("\u25E6"));
    EXPECT_EQ(plaza::mailview::listMarker(false, 1, 0, 2), QStringLiteral("\u25AA"));
    // Bullets repeat every three nesting levels, so level 3 has the same one as level 0.
    EXPECT_EQ(plaza::mailview::listMarker(false, 1, 0, 3), QStringLiteral("\u2022"));
    // The number is the list's start plus the zero-based index: 5 + 1 = 6.
    EXPECT_EQ(plaza::mailview::listMarker(true, 5, 1, 0), QStringLiteral("6."));
    // The start comes from the mail and may be as large as the type allows. Adding 1 here would
    // overflow a signed 64-bit integer, so the marker falls back to an ellipsis.
    EXPECT_EQ(plaza::mailview::listMarker(true, std::numeric_limits<qint64>::max(), 1, 0), QStringLiteral("\u2026"));

    PlazaMailImage remote{{}, PlazaMailImageSource::makeRemote(QUrl("https://cdn.a.example/x.png")), 1200, {}, {}};
    EXPECT_EQ(plaza::mailview::imageTitle(remote), QStringLiteral("cdn.a.example"));
    EXPECT_EQ(plaza::mailview::imageDetail(remote), QStringLiteral("Remote image from cdn.a.example (blocked)"));
    // The declared 1200 is cut to the maximum of 560. A declared zero, tried next, is raised to 1
    // so that the width stays positive.
    EXPECT_EQ(plaza::mailview::imageWidth(remote, nullptr), 560);
    remote.width = 0;
    EXPECT_EQ(plaza::mailview::imageWidth(remote, nullptr), 1);
    const PlazaMailImage cid{{}, PlazaMailImageSource::makeCid("a"), {}, {}, {}};
    EXPECT_EQ(plaza::mailview::imageTitle(cid), QStringLiteral("Inline image"));
    EXPECT_EQ(plaza::mailview::imageDetail(cid), QStringLiteral("Inline attachment (hidden)"));
    const PlazaMailImage alt{QStringLiteral("Logo"), PlazaMailImageSource::makeCid("a"), {}, {}, {}};
    // Alt text comes before the generic label that the same kind of image gets without it.
    EXPECT_EQ(plaza::mailview::imageTitle(alt), QStringLiteral("Logo"));

    // Two images and a third after a paragraph: two image rows.
    const PlazaMailDocument d = parseForView("<img src=\"cid:a\" alt=\"a\"><img src=\"cid:b\" alt=\"b\"><p>t</p>"
                                      "<img src=\"cid:c\" alt=\"c\">");
    // Neighbouring images share one segment and any other block ends it, so the order of the mail
    // is kept: two images, the paragraph, one image.
    const auto segs = plaza::mailview::segments(d.blocks);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].images.size(), 2);
    EXPECT_FALSE(segs[1].isImages);
    EXPECT_EQ(segs[2].images.size(), 1);
}

TEST(MailView, FlowRows) {
    // Prints each tile as "x,y width". Heights are left out and show only through the y of the
    // next row.
    auto rows = [](const std::vector<plaza::mailview::FlowPlacement>& placed) {
        QStringList out;
        for (const auto& p : placed) out.append(QStringLiteral("%1,%2 %3").arg(p.position.x()).arg(p.position.y()).arg(p.size.width()));
        return out.join(u';');
    };
    // Two tiles take 100 + 8 + 100 = 208 of 250, and a third would need 316, so it wraps. The new
    // row starts below the tallest tile of the first: 30 + 8 = 38.
    EXPECT_EQ(rows(plaza::mailview::flow({{100, 20}, {100, 30}, {100, 20}}, 250, 8)),
              QStringLiteral("0,0 100;108,0 100;0,38 100"));
    // A tile wider than the limit is narrowed to it and has a row to itself, so the second starts
    // at 20 + 8 = 28.
    EXPECT_EQ(rows(plaza::mailview::flow({{400, 20}, {400, 20}}, 300, 8)), QStringLiteral("0,0 300;0,28 300"));
    // Without a limit nothing wraps or shrinks, and the second tile starts at 400 + 8.
    EXPECT_EQ(rows(plaza::mailview::flow({{400, 20}, {400, 20}}, std::nullopt, 8)), QStringLiteral("0,0 400;408,0 400"));
    EXPECT_TRUE(plaza::mailview::flow({}, 100, 8).empty());
}

TEST(MailView, DocumentViewDrawsLinksTogglesHistoryAndCopies) {
    PlazaMailDocumentView view;
    view.resize(600, 400);
    QList<QUrl> clicked;
    view.setLinkHandler([&](const QUrl& u) { clicked.append(u); });
    // Counts requests to toggle, which are separate from the actual showing and hiding.
    QSignalSpy toggles(&view, &PlazaMailDocumentView::toggleQuotedRequested);

    // Each piece serves a check below: a link whose text names another host, an honest link, a
    // list starting at 5, a remote image, and a quoted part that goes to the second view.
    view.setDocument(parseForView("<p>Hello <b>there</b>, see <a href=\"https://evil.example/\">www.bank.example</a> "
                           "or <a href=\"https://docs.example/a\">the docs</a>.</p>"
                           "<ol start=\"5\"><li>five<li>six</ol><img src=\"https://cdn.example/x.png\" width=\"40\">"
                           "<div class=\"gmail_quote\"><p>On Monday Ana wrote:</p><blockquote><p>old</p></blockquote></div>"));
    QTextDocument* body = view.bodyView()->document();
    const QString text = body->toPlainText();
    EXPECT_TRUE(text.contains(u"Hello there, see www.bank.example or the docs."));
    // An en space separates marker and text, so searching for an ordinary space here would fail.
    EXPECT_TRUE(text.contains(QStringLiteral("5.\u2002five")));
    EXPECT_TRUE(text.contains(QStringLiteral("6.\u2002six")));
    EXPECT_TRUE(text.contains(u"cdn.example"));  // the blocked image's placeholder
    const auto links = anchors(body);
    // Only the two links count as anchors; the image's placeholder is not one.
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0].second.startsWith(u"quill-mail-confirm://open?u="));
    EXPECT_EQ(links[1].second, QStringLiteral("https://docs.example/a"));
    EXPECT_EQ(view.blockedRemoteImages(), (QList<QUrl>{QUrl("https://cdn.example/x.png")}));

    // The quoted history hides behind the toggle until the caller opens it.
    EXPECT_FALSE(view.quotedToggle()->isHidden());
    EXPECT_EQ(view.quotedToggle()->toolTip(), QStringLiteral("Show quoted text"));
    EXPECT_TRUE(view.quotedView()->isHidden());
    // The click only emits the request. The history stays closed until setShowQuoted is called, so
    // a caller that ignores the signal has a button that does nothing.
    view.quotedToggle()->click();
    EXPECT_EQ(toggles.count(), 1);
    view.setShowQuoted(true);
    EXPECT_EQ(view.quotedToggle()->accessibleName(), QStringLiteral("Hide quoted text"));
    EXPECT_FALSE(view.quotedView()->isHidden());
    EXPECT_TRUE(view.quotedView()->document()->toPlainText().contains(u"old"));

    // A click reaches the handler with the drawn target, which the link rules then judge.
    emit view.bodyView()->anchorClicked(QUrl(links[0].second));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(PlazaMailHTML::linkDecision(clicked[0]).kind, PlazaMailHTML::LinkDecision::confirm);

    // Selection and copy give the text.
    view.bodyView()->selectAll();
    view.bodyView()->copy();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"Hello there"));

    // A loaded picture replaces its placeholder.
    QImage img(80, 40, QImage::Format_ARGB32);
    img.fill(Qt::red);
    // Pictures are matched to their place in the mail by the full address as a string, so the key
    // must equal the image's source. Once supplied, the image no longer counts as blocked.
    view.setImages({{QStringLiteral("https://cdn.example/x.png"), {img, img.size()}}});
    // The document is asked for again here instead of reusing the pointer taken before the
    // pictures arrived.
    EXPECT_FALSE(view.bodyView()->document()->toPlainText().contains(u"cdn.example"));
    EXPECT_TRUE(view.blockedRemoteImages().isEmpty());

    // Without history there is no toggle.
    view.setDocument(parseForView("<p>only</p>"));
    // Quoted text was switched on above and not switched off, so the toggle has to follow the new
    // document's content and not that setting.
    EXPECT_TRUE(view.quotedToggle()->isHidden());
}

}  // namespace

TEST(MailView, PictureTooltipsShowTheAltTextAsWritten) {
    PlazaMailDocumentView view;
    // Once its references are decoded the alt text reads like a real image tag. Qt tooltips detect
    // rich text by themselves, so passing it on unescaped would have it interpreted as markup.
    view.setDocument(parseForView("<p>x</p><img alt=\"&lt;img src=/dev/zero&gt; &amp; co\" src=\"https://cdn.example/x.png\">"));
    QImage img(20, 10, QImage::Format_ARGB32);
    img.fill(Qt::red);
    // Without the picture the image is drawn as placeholder text, and the loop below looks only at
    // fragments with an image format.
    view.setImages({{QStringLiteral("https://cdn.example/x.png"), {img, img.size()}}});
    QStringList tips;
    QTextDocument* body = view.bodyView()->document();
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) tips << it.fragment().charFormat().toolTip();
    ASSERT_EQ(tips.size(), 1);
    EXPECT_FALSE(tips[0].contains(u"<img"));
    QTextDocument shown;
    shown.setHtml(tips[0]);
    // Repeats the choice a Qt tooltip makes: text that looks rich is rendered as HTML, other text
    // is shown literally. The reader must see the alt text in both cases, so the test does not
    // depend on how it is escaped.
    EXPECT_EQ(Qt::mightBeRichText(tips[0]) ? shown.toPlainText() : tips[0], QStringLiteral("<img src=/dev/zero> & co"));
}
