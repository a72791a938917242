// The mail reader's tag tree: a small, forgiving tree of elements and text built in one pass
// over the bytes of a mail body. Head, scripts, styles, embedded objects and comments are
// dropped; character references are decoded; elements hidden by their own attributes are
// marked; missing end tags are implied by a few fixed rules. Never fails.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

// Known element names; names outside the list get ids from `unknown` upwards, per tree.
namespace plaza::mailtag {
enum Tag : int {
    root, text,
    // void
    br, img, hr, meta, link, input, col, area, base, wbr, source, track, param, embed, keygen,
    // dropped
    head, script, style, title, template_, iframe, object, noscript, svg, math, select, textarea, audio, video,
    canvas, applet, frameset, noframes, xml, datalist, map,
    // block-level and the rest the builders dispatch on
    p, div, ul, ol, dl, table, h1, h2, h3, h4, h5, h6, blockquote, pre, section, article, header, footer, aside,
    nav, center, address, figure, form, fieldset, menu, li, dt, dd, tr, td, th, thead, tbody, tfoot, caption, a,
    b, strong, i, em, cite, var, dfn, u, ins, s, strike, del, code, kbd, tt, samp, q, figcaption, summary,
    details, legend, dir, xmp, listing, plaintext, main, body, html, label, button, colgroup, span, font, small,
    unknown
};
// The lower-case name of a known tag.
const QString& name(int tag);
}  // namespace plaza::mailtag

struct MailNode {
    QString name;  // lower-case local name; "#root", "#text"
    int tag = plaza::mailtag::unknown;
    QList<QPair<QString, QString>> attributes;  // lower-case names, decoded values, first wins
    std::vector<MailNode*> children;
    QString text;  // text nodes only
    bool hidden = false;

    bool isText() const { return tag == plaza::mailtag::text; }
    bool isElement() const { return tag != plaza::mailtag::text && tag != plaza::mailtag::root; }
    const QString* attribute(QStringView key) const;
    bool hasAttribute(QStringView key) const { return attribute(key) != nullptr; }
    QString attributeOr(QStringView key) const;  // empty when absent
    // The "class" attribute, lower-cased, split at spaces, tabs and line feeds.
    QStringList classes() const;
};

// Owns every node of one body.
class MailTree {
public:
    MailNode* root = nullptr;
    // The build stopped before the end of the body (a limit ran out, or it was cancelled).
    bool cut = false;
    MailNode* make();
    qsizetype nodeCount() const { return qsizetype(m_nodes.size()); }

private:
    std::deque<MailNode> m_nodes;
};

namespace plaza::mailtree {
inline constexpr int maxOpenElements = 220;
// What one build may make: nodes, and bytes of text kept. A huge body is read only as far as
// these go (the tree is then `cut`), so no body costs more than its budgets allow. The cancel
// flag, when given, is read as the bytes are read; a cancelled build stops at once.
struct Limits {
    qsizetype nodes = std::numeric_limits<qsizetype>::max();
    qsizetype textBytes = std::numeric_limits<qsizetype>::max();
    const std::atomic<bool>* cancel = nullptr;
};
std::unique_ptr<MailTree> build(const QString& html, const Limits& limits = {});
bool isHidden(const QList<QPair<QString, QString>>& attributes);
// Character references (named, numeric, the legacy names without ";") decoded in one pass.
QString decodeEntities(const QString& text);
}  // namespace plaza::mailtree
