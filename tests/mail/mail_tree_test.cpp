// Tree shapes from broken markup, and character references.
#include "mail/reader/mail_tree.h"

#include <gtest/gtest.h>

namespace {

// Compact shape: elements as name(children), text as 'text', hidden elements marked with "!".
QString shape(const MailNode* n) {
    // The quotes keep a text node apart from an element of the same name: 'b' is text, b is an
    // element.
    if (n->isText()) return u'\'' + n->text + u'\'';
    QString out = n->name + (n->hidden ? QStringLiteral("!") : QString());
    // A childless element prints as its bare name, so a line break reads br and not br().
    if (n->children.empty()) return out;
    QStringList parts;
    for (const MailNode* c : n->children) parts.append(shape(c));
    return out + u'(' + parts.join(u' ') + u')';
}

QString treeOf(const QString& html) {
    // The nodes are reached through raw pointers, so the tree is held in a local until the whole
    // string is built. The root itself is left out, which is why several top-level nodes read side
    // by side and empty input gives an empty string.
    const auto tree = plaza::mailtree::build(html);
    QStringList parts;
    for (const MailNode* c : tree->root->children) parts.append(shape(c));
    return parts.join(u' ');
}

// Also used by the character reference test, where the second field holds decoded text instead of
// a shape.
struct TreeCase {
    const char* html;
    const char* tree;
};

TEST(MailTree, ShapesOfBrokenMarkup) {
    // Some rules behind the rows: a new p, li, td or tr closes the open one of its kind, but not
    // across an inner table or list, so "after" stays in the outer cell. A stray end tag of p
    // becomes a br. A trailing slash closes only elements that cannot have content, so the div
    // written with one stays open. A closed style or script vanishes with its content, while an
    // unclosed style shows its text so that the rest of a mail is not lost.
    const TreeCase cases[] = {
        {"", ""},
        {"<p>a<p>b", "p('a') p('b')"},
        {"<div><p>a</div>b", "div(p('a')) 'b'"},
        {"a</p>b", "'a' br 'b'"},
        {"a</br>b", "'a' br 'b'"},
        {"<table><tr><td>1<td>2<tr><td>3</table>x", "table(tr(td('1') td('2')) tr(td('3'))) 'x'"},
        {"<ul><li>a<ul><li>b</ul><li>c</ul>", "ul(li('a' ul(li('b'))) li('c'))"},
        {"<table><tr><td><table><tr><td>in</td></tr></table>after<td>x</table>",
         "table(tr(td(table(tr(td('in'))) 'after') td('x')))"},
        {"<table><tr><td><table><tr><td>a<td>b</table></td><td>c</table>",
         "table(tr(td(table(tr(td('a') td('b')))) td('c')))"},
        {"<STYLE>p{}</sTyLe>x", "'x'"},
        {"<style>p{} x", "'p{} x'"},
        {"<div/>a</div>b", "div('a') 'b'"},
        {"<br/>a<img src=x/>b", "br 'a' img 'b'"},
        {"<p>a<o:p>&nbsp;</o:p></p>", "p('a\u00a0')"},
        {"<w:Sdt>x</w:Sdt>y", "sdt('xy')"},
        {"<a href='x>y' title=\"q\">t</a>", "a('t')"},
        {"<!-- c --> a <!-- open", "' a '"},
        {"<!DOCTYPE html><?xml version=\"1.0\"?>t", "'t'"},
        {"x < y <# z <3 </ 4", "'x < y <# z <3 </ 4'"},
        {"<script>alert(1)</script ><p>k", "p('k')"},
        {"<div hidden>a</div><div style=\"DISPLAY: NONE\">b</div><div style=\"display:\tnone\">c</div>",
         "div!('a') div!('b') div('c')"},
        {"<div style=\"line-height:0;overflow:hidden\">d</div><div style=\"opacity:0\">e</div>",
         "div!('d') div!('e')"},
        // A stray apostrophe outside an attribute value does not swallow the body.
        {"<div class=it's>a</div><p>b</p>", "div('a') p('b')"},
        {"<span title=don't>x</span>y<b>z</b>", "span('x') 'y' b('z')"},
    };
    for (const TreeCase& c : cases) EXPECT_EQ(treeOf(QString::fromUtf8(c.html)), QString::fromUtf8(c.tree)) << c.html;
}

TEST(MailTree, AttributesFirstWinsAndAreDecoded) {
    // Covers the ways a value can be written: quoted either way, bare, with spaces around the
    // equals sign, or absent. Names are looked up in lower case whatever the markup used, and a >
    // inside quotes does not end the tag.
    const auto tree = plaza::mailtree::build(
        QStringLiteral("<a HREF=\"x?a=1&amp;b=2\" href=y Title = 'q > r' data-bare=v w checked>t</a>"));
    const MailNode* a = tree->root->children.front();
    // The second href, y, is ignored, and the reference in the first is decoded to a plain
    // ampersand.
    EXPECT_EQ(a->attributeOr(u"href"), QStringLiteral("x?a=1&b=2"));
    EXPECT_EQ(a->attributeOr(u"title"), QStringLiteral("q > r"));
    EXPECT_EQ(a->attributeOr(u"data-bare"), QStringLiteral("v"));
    EXPECT_TRUE(a->hasAttribute(u"checked"));
    // An attribute without a value reads as empty, the same as a missing one would by default, so
    // only hasAttribute can tell the two apart.
    EXPECT_EQ(a->attributeOr(u"checked"), QString());
    EXPECT_EQ(a->children.size(), 1u);
}

TEST(MailTree, DepthLimitKeepsLaterTagsAsSiblings) {
    QString html;
    for (int i = 0; i < 300; ++i) html += QStringLiteral("<span>");
    html += QStringLiteral("end");
    const auto tree = plaza::mailtree::build(html);
    int depth = 0;
    const MailNode* n = tree->root;
    // Descends along first children and stops before a childless one. That is the innermost
    // element that was still opened for nesting, since the spans beyond the limit are added to it
    // without children. The emptiness test must come first because front() needs a child.
    while (!n->children.empty() && n->children.front()->isElement() && !n->children.front()->children.empty()) {
        n = n->children.front();
        ++depth;
    }
    // Of the 300 spans 81 end up childless, which leaves 219 nested ones and implies a limit of
    // 220. The count of 82 below is tied to that value and has to change with it.
    EXPECT_EQ(depth, plaza::mailtree::maxOpenElements - 1);
    // The top open element holds the rest: 81 childless spans and the text.
    EXPECT_EQ(n->children.size(), 82u);
}

TEST(MailTree, CharacterReferences) {
    // Text is decoded once, so a doubly escaped < comes out singly escaped. Names are
    // case-sensitive. Some, such as amp, copy and nbsp, work without a semicolon if no letter
    // follows, while hellip requires one. Number 128 maps to the euro sign as in Windows-1252;
    // zero, a surrogate and a value just past the Unicode range become U+FFFD; malformed numbers
    // and the eleven-digit one stay as written.
    const TreeCase cases[] = {
        {"&amp;lt;", "&lt;"},
        {"&ampx", "&ampx"},
        {"&amp x", "& x"},
        {"&AMP;", "&AMP;"},
        {"&#65;&#65&#x41;&#X41", "AAAA"},
        {"&#128;", "\u20ac"},
        {"&#0;&#xD800;&#x110000;", "\ufffd\ufffd\ufffd"},
        {"&#x;&#xZ1;&#;&#", "&#x;&#xZ1;&#;&#"},
        {"&copy 2026 &hellip;&nbsp", "\u00a9 2026 \u2026\u00a0"},
        {"&hellip x", "&hellip x"},
        {"&#99999999999;", "&#99999999999;"},
        {"&eacute;&Eacute;&EACUTE;", "\u00e9\u00c9&EACUTE;"},
    };
    for (const TreeCase& c : cases)
        EXPECT_EQ(plaza::mailtree::decodeEntities(QString::fromUtf8(c.html)), QString::fromUtf8(c.tree)) << c.html;
}

}  // namespace
