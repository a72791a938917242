// The HTML reader: walks the tag tree into blocks and styled runs under a character and a
// block budget, sets quoted history aside, wraps signatures, and hands images, lists and
// data tables to their own rules.
#include "records/text_rules.h"
#include "mail/reader/mail_html.h"
#include "mail/reader/mail_tree.h"

#include <QRegularExpression>
#include <QSet>

using namespace plaza::mailtag;

namespace {

// These names are also C library functions; the tag names win inside this file.
using plaza::mailtag::div;
using plaza::mailtag::link;
using plaza::mailtag::select;

// The bold pattern has no room for spaces or capitals, as inlineStyle lower-cases the style and
// strips its spaces before matching. The other two run on text as it stands and so ignore case.
struct Patterns {
    QRegularExpression originalMessage{QStringLiteral("^\\s*-{2,}\\s*Original Message\\s*-{2,}"),
                                       QRegularExpression::CaseInsensitiveOption};
    QRegularExpression bold{QStringLiteral("font-weight:(bold|bolder|[6-9]00)")};
    QRegularExpression spacer{QStringLiteral("(spacer|blank|transparent|clear)\\.(gif|png)"),
                              QRegularExpression::CaseInsensitiveOption};
    Patterns() {
        for (auto* re : {&originalMessage, &bold, &spacer}) re->optimize();
    }
};
const Patterns& blockPatterns() {
    static const Patterns p;
    return p;
}

bool isZeroWidth(char16_t c) {
    switch (c) {
    case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF: case 0x00AD: case 0x034F: case 0x200E:
    case 0x200F: return true;
    default: return false;
    }
}

bool isBlankOrNewline(QChar c) {
    return c.isSpace() || c.unicode() == 0x85 || c.unicode() == 0x2028 || c.unicode() == 0x2029;
}

// What an element passes down to its content. It is copied before it is changed, so a style or
// link ends with its element and does not reach the siblings.
struct Context {
    PlazaMailStyle style;
    std::optional<QUrl> link;
};

// The state of one parse, shared by reference between the root builder and the nested ones, so the
// budgets hold for the whole body and not for each level. `truncated` is not reset once set; the
// walks stop on it.
struct Shared {
    qsizetype characterLimit = 0;
    qsizetype blockLimit = 0;
    qsizetype characters = 0;
    qsizetype blockCount = 0;
    bool truncated = false;
    // The block budget ran out: no block is accepted any more. When only the character budget
    // runs out, the walk stops but what is pending (the paragraph up to the budget and the
    // blocks around it) is still kept.
    bool blocksExhausted = false;
    int trackers = 0;
    // Line breaks kept, against their own budget: a body of nothing but breaks holds no
    // characters, yet every line costs layout.
    qsizetype lines = 0;
    qsizetype lineLimit = 0;
    const std::atomic<bool>* cancel = nullptr;
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    PlazaMailBlocks quoted;
    bool foldRest = false;
    // Above zero inside a quote. History is looked for at zero alone, so a reply quoted within a
    // quote stays nested there.
    int quoteDepth = 0;
};

// Collects finished blocks in `blocks` and the open paragraph in `runs`. Inline content adds to
// `runs`; an element that makes a block of its own calls flushParagraph first, so that earlier
// text keeps its place ahead of it. Nested content such as a quote or a table cell gets a builder
// of its own, which draws on the same budgets.
class BlockBuilder {
public:
    BlockBuilder(Shared& shared, bool isRoot) : m_shared(shared), m_isRoot(isRoot) {}

    PlazaMailBlocks blocks;
    PlazaMailRuns runs;

    void walk(const std::vector<MailNode*>& nodes, const Context& ctx) {
        for (const MailNode* n : nodes) {
            if (m_shared.truncated) return;
            if (m_shared.cancelled()) {
                m_shared.truncated = true;
                return;
            }
            visit(n, ctx);
        }
    }

    void visit(const MailNode* node, const Context& ctx);

    // Closes the open paragraph and cuts it wherever two line breaks meet: "a", two breaks and "b"
    // give two paragraphs, and pieces of nothing but blanks give none. The cut works within a run,
    // which is enough because lineBreak puts successive breaks into the same unstyled run.
    void flushParagraph() {
        if (runs.isEmpty()) return;
        PlazaMailRuns pending;
        pending.swap(runs);
        std::vector<PlazaMailRuns> pieces(1);
        for (const PlazaMailRun& r : pending) {
            const QList<QStringView> parts = QStringView(r.text).split(u"\n\n");
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0) pieces.emplace_back();
                if (!parts[i].isEmpty()) pieces.back().append({parts[i].toString(), r.style, r.link});
            }
        }
        for (PlazaMailRuns& piece : pieces) {
            PlazaMailRuns t = trimmed(std::move(piece));
            if (!t.isEmpty()) emit_(PlazaMailBlock::makeParagraph(std::move(t)));
        }
    }

    void emit_(PlazaMailBlock block) {
        if (m_shared.blocksExhausted) return;
        // Nested blocks count too: a quote with two paragraphs costs three, the paragraphs first
        // and then the quote. With a limit of 3, the fourth call sets both flags and its block is
        // dropped.
        if (++m_shared.blockCount > m_shared.blockLimit) {
            m_shared.truncated = true;
            m_shared.blocksExhausted = true;
            return;
        }
        // A nested builder keeps its blocks even while folding, since its parent still has to wrap
        // them; the root then files the wrapper under `quoted`.
        if (m_isRoot && m_shared.foldRest) m_shared.quoted.push_back(std::move(block));
        else blocks.push_back(std::move(block));
    }

    void addText(const QString& text, const Context& ctx) {
        if (m_shared.truncated) return;
        // White space is collapsed across runs as well: after a run ending in a blank or a line
        // break, or at the start of a paragraph, leading blanks are dropped. A no-break space is
        // not among the blanks tested below and is kept until trimmed turns it into a space.
        bool lineStart = runs.isEmpty() || runs.back().text.endsWith(u' ') || runs.back().text.endsWith(u'\n');
        QString result;
        result.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (isZeroWidth(u)) continue;
            if (u == u'\t' || u == u'\n' || u == u'\f' || u == u'\r' || u == u' ') {
                if (!lineStart) result.append(u' ');
                lineStart = true;
            } else {
                result.append(c);
                lineStart = false;
            }
        }
        if (result.isEmpty()) return;
        // The budget counts characters as a reader sees them, after collapsing: with 3 left,
        // "hello" becomes "hel" and the walk stops. The part that fits is still appended.
        qsizetype count = plazaGraphemeCount(result);
        const qsizetype remaining = m_shared.characterLimit - m_shared.characters;
        if (count > remaining) {
            result = plazaFirstGraphemes(result, remaining);
            count = std::max<qsizetype>(remaining, 0);
            m_shared.truncated = true;
        }
        m_shared.characters += count;
        append({result, ctx.style, ctx.link});
    }

    void append(PlazaMailRun run) {
        if (run.text.isEmpty()) return;
        if (!runs.isEmpty() && runs.back().style == run.style && runs.back().link == run.link) {
            runs.back().text += run.text;
            return;
        }
        runs.append(std::move(run));
    }

    void lineBreak() {
        if (++m_shared.lines > m_shared.lineLimit) {
            m_shared.truncated = true;
            return;
        }
        while (!runs.isEmpty() && runs.back().text.endsWith(u' ')) {
            runs.back().text.chop(1);
            if (runs.back().text.isEmpty()) runs.removeLast();
        }
        // The break goes into a plain run, so an underline or a link does not run on over the end
        // of the line.
        if (!runs.isEmpty() && !runs.back().link && runs.back().style.empty()) runs.back().text += u'\n';
        else runs.append({QStringLiteral("\n"), {}, std::nullopt});
    }

    void softBreak() {
        // Block containers ask for a new line, not for a new paragraph: nested ones that open
        // together add one break at most, and two neighbouring div elements with "a" and "b" make
        // one paragraph of two lines.
        if (runs.isEmpty() || runs.back().text.endsWith(u'\n')) return;
        lineBreak();
    }

    static PlazaMailRuns trimmed(PlazaMailRuns r) {
        for (PlazaMailRun& run : r) run.text.replace(QChar(0xA0), u' ');
        while (!r.isEmpty()) {
            QString& t = r.front().text;
            qsizetype k = 0;
            while (k < t.size() && isBlankOrNewline(t[k])) ++k;
            t.remove(0, k);
            if (!t.isEmpty()) break;
            r.removeFirst();
        }
        while (!r.isEmpty()) {
            QString& t = r.back().text;
            qsizetype k = t.size();
            while (k > 0 && isBlankOrNewline(t[k - 1])) --k;
            t.truncate(k);
            if (!t.isEmpty()) break;
            r.removeLast();
        }
        for (PlazaMailRun& run : r)
            while (run.text.contains(QStringLiteral("\n\n"))) run.text.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
        return r;
    }

    static PlazaMailStyle inlineStyle(const MailNode* node) {
        const QString* style = node->attribute(u"style");
        if (!style || style->isEmpty()) return {};
        // The spaces go so that one spelling is enough for the tests below: "Font-Weight: 700"
        // becomes "font-weight:700" and matches the bold pattern.
        QString v = style->toLower();
        v.remove(u' ');
        quint8 s = 0;
        const Patterns& p = blockPatterns();
        if (v.contains(u"font-weight") && p.bold.match(v).hasMatch()) s |= PlazaMailStyle::bold;
        if (v.contains(u"font-style:italic")) s |= PlazaMailStyle::italic;
        if (v.contains(u"text-decoration")) s |= decoration(v);
        return PlazaMailStyle(s);
    }

    // Underline and strike-through from every "text-decoration" or "text-decoration-line"
    // declaration (its value runs to the next ";"), in one pass over the style: each value is
    // read once, however many declarations the style holds.
    static quint8 decoration(const QString& v) {
        static const QString property = QStringLiteral("text-decoration");
        quint8 s = 0;
        qsizetype from = 0;
        while (from < v.size()) {
            const qsizetype at = v.indexOf(property, from);
            if (at < 0) break;
            qsizetype colon = at + property.size();
            if (QStringView(v).mid(colon).startsWith(u"-line")) colon += 5;
            // A longer property such as text-decoration-color has no colon at this place; its
            // value is not read and the search moves on.
            if (colon >= v.size() || v[colon] != u':') {
                from = at + 1;
                continue;
            }
            qsizetype end = v.indexOf(u';', colon + 1);
            if (end < 0) end = v.size();
            const QStringView value = QStringView(v).mid(colon + 1, end - colon - 1);
            if (value.contains(u"underline")) s |= PlazaMailStyle::underline;
            if (value.contains(u"line-through")) s |= PlazaMailStyle::strikethrough;
            from = end;
        }
        return s;
    }

    // Reads text with its white space kept, unlike addText. A block-like child starts on a new
    // line when text precedes it: "one" followed by a div with "two" gives two lines.
    static void rawText(const MailNode* node, QString& out) {
        for (const MailNode* c : node->children) {
            if (c->isText()) {
                QString t = c->text;
                t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                t.replace(QChar(0xA0), u' ');
                out += t;
                continue;
            }
            if (c->hidden) continue;
            if (c->tag == br) {
                out += u'\n';
            } else if (c->tag == p || c->tag == div || c->tag == li || c->tag == tr) {
                if (!out.isEmpty() && !out.endsWith(u'\n')) out += u'\n';
                rawText(c, out);
            } else {
                rawText(c, out);
            }
        }
    }

    // Lists and data tables.
    void list(const MailNode* node, const Context& ctx);
    static bool isDataTable(const MailNode* table);
    void dataTable(const MailNode* table, const Context& ctx);
    // Images.
    void image(const MailNode* node, const Context& ctx);

private:
    Shared& m_shared;
    bool m_isRoot;

    // The last flush is needed: text that no later block closes would otherwise be lost with the
    // child builder.
    PlazaMailBlocks childBlocks(const std::vector<MailNode*>& nodes, const Context& ctx) {
        BlockBuilder child(m_shared, false);
        child.walk(nodes, ctx);
        child.flushParagraph();
        return std::move(child.blocks);
    }

    void heading(const MailNode* node, const Context& ctx) {
        flushParagraph();
        // Needs the tag values h1 to h6 to be consecutive: h3 gives 3.
        const int level = node->tag - h1 + 1;
        PlazaMailBlocks made = childBlocks(node->children, ctx);
        // A heading can hold the runs of a single paragraph. Anything else inside it, such as an
        // image or two paragraphs, is emitted as it stands and loses the heading level. The child
        // builder has already counted the paragraph, so a heading costs two of the block budget.
        if (made.size() == 1 && made.front().kind == PlazaMailBlock::paragraph) {
            emit_(PlazaMailBlock::makeHeading(level, std::move(made.front().runs)));
            return;
        }
        for (PlazaMailBlock& b : made) emit_(std::move(b));
    }

    void preformatted(const MailNode* node) {
        flushParagraph();
        QString t;
        rawText(node, t);
        if (t.startsWith(u'\n')) t.remove(0, 1);
        qsizetype k = t.size();
        while (k > 0 && isBlankOrNewline(t[k - 1])) --k;
        t.truncate(k);
        if (t.isEmpty()) return;
        // Preformatted text is cut at the character budget like any text: one huge "pre"
        // shows its beginning, and the rest comes with the entire message.
        qsizetype count = plazaGraphemeCount(t);
        const qsizetype remaining = m_shared.characterLimit - m_shared.characters;
        if (count > remaining) {
            t = plazaFirstGraphemes(t, std::max<qsizetype>(remaining, 0));
            count = std::max<qsizetype>(remaining, 0);
            m_shared.truncated = true;
        }
        m_shared.characters += count;
        if (t.isEmpty()) return;
        emit_(PlazaMailBlock::makePreformatted(std::move(t)));
    }
};

bool isHistoryClass(const QStringList& classes) {
    static const QSet<QString> names{QStringLiteral("gmail_quote"),   QStringLiteral("gmail_quote_container"),
                                     QStringLiteral("moz-cite-prefix"), QStringLiteral("yahoo_quoted"),
                                     QStringLiteral("protonmail_quote"), QStringLiteral("apple-mail-quote")};
    for (const QString& c : classes)
        if (names.contains(c)) return true;
    return false;
}

// Handles one node in a fixed order: text, hidden elements, quoted history, signatures, then the
// tag itself. The order decides when several apply: a hidden history wrapper is skipped
// altogether, and at depth zero an element marked both as history and as signature goes to the
// quoted part.
void BlockBuilder::visit(const MailNode* node, const Context& ctx) {
    if (node->isText()) {
        if (m_isRoot && !m_shared.foldRest) {
            // Cheap test first: the separator line starts with dashes after white space.
            const QString& t = node->text;
            qsizetype k = 0;
            while (k < t.size() && t[k].isSpace()) ++k;
            if (k < t.size() && t[k] == u'-' && blockPatterns().originalMessage.match(t).hasMatch() &&
                (!blocks.empty() || !runs.isEmpty())) {
                // The flush must come before foldRest is set, or the pending paragraph written
                // above the separator would be filed as quoted. A separator with nothing before it
                // does not fold, so a message that starts with one still shows its text.
                flushParagraph();
                m_shared.foldRest = true;
            }
        }
        addText(node->text, ctx);
        return;
    }
    if (node->hidden) return;

    const QStringList classes = node->attribute(u"class") ? node->classes() : QStringList();
    if (m_shared.quoteDepth == 0) {
        const bool citeQuote =
            node->tag == blockquote && node->attributeOr(u"type").toLower() == u"cite";
        if (citeQuote || isHistoryClass(classes)) {
            flushParagraph();
            // Raised while the children are read, so that quotes further in are kept as part of
            // this one and not pulled out into `quoted` separately.
            ++m_shared.quoteDepth;
            PlazaMailBlocks made = childBlocks(node->children, ctx);
            --m_shared.quoteDepth;
            // A cite quote keeps a quote block around its content; a wrapper known by its class is
            // dissolved and its blocks are added one after the other. Both go to `quoted`
            // directly, without passing emit_, so the wrapping quote costs no block budget.
            if (citeQuote) {
                if (!made.empty()) m_shared.quoted.push_back(PlazaMailBlock::makeQuote(std::move(made)));
            } else {
                for (PlazaMailBlock& b : made) m_shared.quoted.push_back(std::move(b));
            }
            return;
        }
        if (const QString* id = node->attribute(u"id")) {
            const QString lid = id->toLower();
            if (lid == u"divrplyfwdmsg" || lid == u"appendonsend" || lid == u"mail-editor-reference-message-container") {
                flushParagraph();
                // From this element on, the root's blocks are history, the element's own content
                // included, because the visit goes on below. The flush above settles what came
                // before; when the root has no block by then, this element starts no fold and its
                // content stays in the main text.
                if (!(m_isRoot && blocks.empty())) m_shared.foldRest = true;
            }
        }
    }
    if (classes.contains(QStringLiteral("gmail_signature")) || classes.contains(QStringLiteral("signature")) ||
        node->attributeOr(u"id").toLower() == u"signature") {
        flushParagraph();
        PlazaMailBlocks made = childBlocks(node->children, ctx);
        if (!made.empty()) emit_(PlazaMailBlock::makeSignature(std::move(made)));
        return;
    }

    Context el = ctx;
    // Styles add up: an inline style can set bits but not clear them, so font-weight:normal inside
    // a b element stays bold.
    el.style = el.style | inlineStyle(node);
    auto with = [&](quint8 bit) {
        Context c = el;
        c.style = c.style | PlazaMailStyle(bit);
        return c;
    };

    switch (node->tag) {
    case br: lineBreak(); return;
    case wbr: case input: case meta: case link: case base: case col: case colgroup: case area: case source:
    case track: case param: return;
    case img: image(node, el); return;
    case a: {
        Context c = el;
        // Cleared first, so an anchor without an href does not take over the link of an enclosing
        // one; its text is shown either way.
        c.link = std::nullopt;
        if (const QString* href = node->attribute(u"href")) c.link = PlazaMailHTML::safeLink(*href);
        walk(node->children, c);
        return;
    }
    case b: case strong: walk(node->children, with(PlazaMailStyle::bold)); return;
    case i: case em: case cite: case var: case dfn: walk(node->children, with(PlazaMailStyle::italic)); return;
    case address:
        flushParagraph();
        walk(node->children, with(PlazaMailStyle::italic));
        flushParagraph();
        return;
    case u: case ins: walk(node->children, with(PlazaMailStyle::underline)); return;
    case s: case strike: case del: walk(node->children, with(PlazaMailStyle::strikethrough)); return;
    case code: case kbd: case tt: case samp: walk(node->children, with(PlazaMailStyle::code)); return;
    case q:
        addText(QStringLiteral("\u201C"), el);
        walk(node->children, el);
        addText(QStringLiteral("\u201D"), el);
        return;
    case h1: case h2: case h3: case h4: case h5: case h6: heading(node, el); return;
    case p: case dt: case dd: case figcaption: case caption: case summary: case details: case legend:
        flushParagraph();
        walk(node->children, el);
        flushParagraph();
        return;
    case ul: case ol: case menu: case dir:
        flushParagraph();
        list(node, el);
        return;
    case li: {
        flushParagraph();
        PlazaMailBlocks made = childBlocks(node->children, el);
        if (!made.empty()) {
            std::vector<PlazaMailBlocks> items;
            items.push_back(std::move(made));
            emit_(PlazaMailBlock::makeList(false, 1, std::move(items)));
        }
        return;
    }
    case blockquote: {
        flushParagraph();
        // A quote not taken as history stays in the body. The raised depth keeps history marks
        // inside it from moving part of it to `quoted`.
        ++m_shared.quoteDepth;
        PlazaMailBlocks made = childBlocks(node->children, el);
        --m_shared.quoteDepth;
        if (!made.empty()) emit_(PlazaMailBlock::makeQuote(std::move(made)));
        return;
    }
    case pre: case xmp: case listing: case plaintext: preformatted(node); return;
    case hr:
        flushParagraph();
        emit_(PlazaMailBlock::makeRule());
        return;
    case table:
        flushParagraph();
        if (isDataTable(node)) {
            dataTable(node, el);
        } else {
            // A layout table dissolves into the text around it: its rows and cells pass through
            // the container case below, which puts them on lines of their own.
            walk(node->children, el);
            softBreak();
        }
        return;
    case tr: case td: case th: case div: case center: case section: case article: case header: case footer:
    case main: case aside: case nav: case figure: case form: case fieldset: case thead: case tbody: case tfoot:
    case dl: case body: case html: case label:
        softBreak();
        walk(node->children, el);
        softBreak();
        return;
    default: walk(node->children, el); return;
    }
}

// ---- Lists and data tables ----

std::optional<qint64> readInteger(const QString& text) {
    // Reads an optional sign and decimal digits up to the end: "-12" gives -12, while "12px", "+"
    // and an empty text give nothing.
    QStringView v(text);
    bool negative = false;
    if (v.startsWith(u'+') || v.startsWith(u'-')) {
        negative = v.front() == u'-';
        v = v.mid(1);
    }
    if (v.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (const QChar c : v) {
        if (c < u'0' || c > u'9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        // Digits are subtracted for a negative number, so the lowest qint64 is read without
        // passing through a positive value that does not fit.
        if (__builtin_add_overflow(value, negative ? -(c.unicode() - u'0') : (c.unicode() - u'0'), &value))
            return std::nullopt;
    }
    return value;
}

void BlockBuilder::list(const MailNode* node, const Context& ctx) {
    const bool ordered = node->tag == ol;
    qint64 start = 1;
    if (ordered)
        if (const QString* s = node->attribute(u"start")) start = readInteger(*s).value_or(1);
    std::vector<PlazaMailBlocks> items;
    // Children that are not li, gathered until the next li or the end, so that a text and its
    // inline elements become one item and not several.
    std::vector<const MailNode*> loose;
    auto flushLoose = [&] {
        if (loose.empty()) return;
        BlockBuilder child(m_shared, false);
        for (const MailNode* n : loose) {
            if (m_shared.truncated) break;
            child.visit(n, ctx);
        }
        child.flushParagraph();
        loose.clear();
        if (child.blocks.empty()) return;
        const bool allLists = std::all_of(child.blocks.begin(), child.blocks.end(),
                                          [](const PlazaMailBlock& b) { return b.kind == PlazaMailBlock::list; });
        // A list placed directly between two li elements belongs to the item before it: li A, ul
        // B, li C give two items, the first holding B as a sublist. Other loose content becomes an
        // item of its own.
        if (!items.empty() && allLists) {
            for (PlazaMailBlock& b : child.blocks) items.back().push_back(std::move(b));
        } else {
            items.push_back(std::move(child.blocks));
        }
    };
    for (const MailNode* c : node->children) {
        if (m_shared.truncated) break;
        if (c->isElement() && c->hidden) continue;
        if (c->tag == li) {
            flushLoose();
            items.push_back(childBlocks(c->children, ctx));
        } else {
            loose.push_back(c);
        }
    }
    flushLoose();
    // Empty items are removed at the end, not on the way, because a sublist that follows an empty
    // li still needs that item as its place.
    std::erase_if(items, [](const PlazaMailBlocks& item) { return item.empty(); });
    if (!items.empty()) emit_(PlazaMailBlock::makeList(ordered, start, std::move(items)));
}

struct Row {
    const MailNode* tr;
    bool header;
};

std::vector<Row> rowsOf(const MailNode* table) {
    std::vector<Row> out;
    for (const MailNode* c : table->children) {
        if (!c->isElement() || c->hidden) continue;
        if (c->tag == tr) {
            out.push_back({c, false});
        } else if (c->tag == thead || c->tag == tbody || c->tag == tfoot) {
            for (const MailNode* r : c->children)
                if (r->tag == tr && !r->hidden) out.push_back({r, c->tag == thead});
        }
    }
    return out;
}

std::vector<const MailNode*> cellsOf(const MailNode* row) {
    std::vector<const MailNode*> out;
    for (const MailNode* c : row->children)
        if ((c->tag == td || c->tag == th) && !c->hidden) out.push_back(c);
    return out;
}

bool isHeaderRow(const Row& row, const std::vector<const MailNode*>& cells) {
    if (row.header) return true;
    return !cells.empty() && std::all_of(cells.begin(), cells.end(), [](const MailNode* c) { return c->tag == th; });
}

bool isLayoutOnly(int tag) {
    return tag == table || tag == img || tag == ul || tag == ol || tag == blockquote || tag == pre || tag == h1 ||
           tag == h2 || tag == h3 || tag == hr;
}

bool containsLayout(const MailNode* node, int depth) {
    // At this depth the search gives up and reports layout, which bounds the recursion and makes
    // isDataTable reject the table.
    if (depth >= 60) return true;
    for (const MailNode* c : node->children) {
        if (!c->isElement() || c->hidden) continue;
        if (isLayoutOnly(c->tag) || containsLayout(c, depth + 1)) return true;
    }
    return false;
}

// Text length of a cell, stopping early once `limit` is passed (only "more than 240" matters).
qsizetype textLength(const MailNode* node, qsizetype limit) {
    qsizetype sum = 0;
    for (const MailNode* c : node->children) {
        if (c->isText()) {
            const QString& t = c->text;
            qsizetype a = 0, e = t.size();
            while (a < e && isBlankOrNewline(t[a])) ++a;
            while (e > a && isBlankOrNewline(t[e - 1])) --e;
            // Counted as the reader sees it (an emoji is one), and no further than past the limit.
            sum += plazaGraphemeCount(QStringView(t).mid(a, e - a), limit - sum + 1);
        } else {
            // The child gets the room that is left, so stopping early works at any depth: with 200
            // of 240 used, it may stop after 41 characters, and a sum of 241 is enough for the
            // answer.
            sum += textLength(c, limit - sum);
        }
        if (sum > limit) return sum;
    }
    return sum;
}

int spanOf(const MailNode* cell) {
    const QString* v = cell->attribute(u"colspan");
    if (!v) return 1;
    const std::optional<qint64> n = readInteger(*v);
    if (!n || *n < 2) return 1;
    // Capped before the narrowing to int, so a huge value cannot wrap. Ten is also the widest
    // table isDataTable accepts, so one such cell beside another already makes the row too wide.
    return *n > 10 ? 10 : int(*n);
}

bool BlockBuilder::isDataTable(const MailNode* node) {
    const QString role = node->attributeOr(u"role").toLower();
    if (role == u"presentation" || role == u"none") return false;
    const std::vector<Row> rows = rowsOf(node);
    if (rows.size() < 2) return false;
    qsizetype wide = 0, widest = 0;
    bool anyHeader = false;
    for (const Row& row : rows) {
        const auto cells = cellsOf(row.tr);
        qsizetype width = 0;
        for (const MailNode* cell : cells) {
            // One cell with layout elements or more than 240 characters settles it for the whole
            // table, which is then walked as ordinary content.
            if (containsLayout(cell, 0) || textLength(cell, 240) > 240) return false;
            width += spanOf(cell);
        }
        if (width >= 2) ++wide;
        anyHeader = anyHeader || isHeaderRow(row, cells);
        widest = std::max(widest, width);
    }
    if (widest < 2 || widest > 10) return false;
    if (anyHeader) return true;
    // Without a header row, at least two thirds of the rows need two columns or more, reckoned in
    // whole numbers: 2 of 3 rows pass (6 >= 6), 2 of 4 do not (6 against 8).
    return wide * 3 >= qsizetype(rows.size()) * 2;
}

void BlockBuilder::dataTable(const MailNode* node, const Context& ctx) {
    PlazaMailTable t;
    // Header rows count only while they lead the table: a row of th cells after a normal row is
    // kept as a normal row.
    bool countingHeaders = true;
    for (const Row& row : rowsOf(node)) {
        if (m_shared.truncated) break;
        const auto cells = cellsOf(row.tr);
        QList<PlazaMailRuns> made;
        bool any = false;
        for (const MailNode* cell : cells) {
            Context c = ctx;
            if (cell->tag == th) c.style = c.style | PlazaMailStyle(PlazaMailStyle::bold);
            const PlazaMailBlocks blocks = childBlocks(cell->children, c);
            PlazaMailRuns runs;
            for (size_t k = 0; k < blocks.size(); ++k) {
                if (k > 0) runs.append({QStringLiteral("\n"), {}, std::nullopt});
                const PlazaMailBlock& b = blocks[k];
                if (b.kind == PlazaMailBlock::paragraph || b.kind == PlazaMailBlock::heading) {
                    runs.append(b.runs);
                } else {
                    const QString text = plaza::mailtext::plainText(b);
                    if (!text.isEmpty()) runs.append({text, {}, std::nullopt});
                }
            }
            any = any || !runs.isEmpty();
            // Empty cells are kept so that later cells stay in their column; a row in which every
            // cell is empty is skipped, and does not end the run of header rows.
            made.append(std::move(runs));
        }
        if (!any) continue;
        const bool header = isHeaderRow(row, cells);
        if (countingHeaders && header) ++t.headerRows;
        else countingHeaders = false;
        t.rows.append(std::move(made));
    }
    // The table is emitted after this loop, so the caption stands above it. The first caption
    // element ends the loop, even when it gives no text.
    for (const MailNode* c : node->children) {
        if (c->tag != caption) continue;
        PlazaMailBlocks made = childBlocks(c->children, ctx);
        if (!made.empty() && made.front().kind == PlazaMailBlock::paragraph) {
            PlazaMailRuns runs = made.front().runs;
            for (PlazaMailRun& r : runs) r.style = r.style | PlazaMailStyle(PlazaMailStyle::bold);
            emit_(PlazaMailBlock::makeParagraph(std::move(runs)));
        }
        break;
    }
    if (!t.rows.isEmpty()) emit_(PlazaMailBlock::makeTable(std::move(t)));
}

// ---- Images ----

void BlockBuilder::image(const MailNode* node, const Context& ctx) {
    using namespace plaza::mailimage;
    QString alt;
    if (const QString* v = node->attribute(u"alt")) alt = *v;
    else if (const QString* t = node->attribute(u"title")) alt = *t;
    alt = alt.trimmed();
    const QString* style = node->attribute(u"style");
    std::optional<int> width = dimension(node->attribute(u"width"));
    if (!width) width = styleDimension(style, u"width");
    std::optional<int> height = dimension(node->attribute(u"height"));
    if (!height) height = styleDimension(style, u"height");
    const QString src = node->attributeOr(u"src").trimmed();

    for (const QString& c : node->classes())
        if (c.contains(u"emoji")) {
            addText(alt, ctx);
            return;
        }
    // A small image, or one of unknown width, whose alt text has at most four code points and an
    // emoji among them is replaced by that text and stays in the line. This comes before the size
    // tests below, so a tiny emoji image is not dropped.
    if (!alt.isEmpty() && (!width || *width <= 40)) {
        const QList<uint> scalars = alt.toUcs4();
        if (scalars.size() <= 4 && std::any_of(scalars.begin(), scalars.end(),
                                               [](uint c) { return isEmojiPresentation(char32_t(c)); })) {
            addText(alt, ctx);
            return;
        }
    }
    const QString lower = src.toLower();
    // Two pixels or less both ways, or one pixel or less one way, is taken as invisible: 2 x 2 and
    // 1 x 300 are dropped, 2 x 50 is not. Those with a web address count as trackers; others
    // vanish uncounted.
    if ((width && height && *width <= 2 && *height <= 2) || (width && *width <= 1) || (height && *height <= 1)) {
        if (lower.startsWith(u"http")) ++m_shared.trackers;
        return;
    }
    const QUrl url(src);
    if (!src.isEmpty() && url.isValid() && PlazaMailHTML::isTrackerURL(url)) {
        ++m_shared.trackers;
        return;
    }
    if (alt.isEmpty() && blockPatterns().spacer.match(src).hasMatch()) return;

    PlazaMailImageSource source;
    std::optional<QByteArray> data;
    if (lower.startsWith(u"cid:")) {
        const QString raw = src.mid(4);
        const QByteArray bytes = QByteArray::fromPercentEncoding(raw.toUtf8());
        QString decoded = QString::fromUtf8(bytes);
        // Bytes that are not UTF-8 decode to replacement characters, so the id is then used as
        // written: "a%20b" becomes "a b", but "a%FFb" stays.
        if (decoded.contains(QChar::ReplacementCharacter) && !raw.contains(QChar::ReplacementCharacter)) decoded = raw;
        source = PlazaMailImageSource::makeCid(decoded);
    } else if (lower.startsWith(u"data:image/") && (data = decodeDataImage(src))) {
        source = PlazaMailImageSource::makeEmbedded(*data);
    } else if (const QString scheme = url.scheme().toLower();
               url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty() &&
               url.userName().isEmpty()) {
        source = PlazaMailImageSource::makeRemote(url);
    } else {
        // Reached by a data image that does not decode, a web address with a user name or no host,
        // and other schemes. With an alt text the image stays as a block with a default source;
        // otherwise it is left out.
        if (alt.isEmpty()) return;
    }
    // Text read before the image must be emitted first to stay above it; the early returns leave
    // the paragraph open.
    flushParagraph();
    emit_(PlazaMailBlock::makeImage({alt, source, width, height, ctx.link}));
}

}  // namespace

// ---- Entry ----

PlazaMailDocument PlazaMailHTML::parse(const QString& html, qsizetype characterLimit, qsizetype blockLimit,
                                       const std::atomic<bool>* cancel) {
    // The tree is read only as far as the budgets can use: nodes for the blocks and the text,
    // and the text's bytes (a character is at most four, with room for the markup's blanks).
    // A parse no longer wanted before it starts costs nothing (not even the body's bytes).
    if (cancel && cancel->load(std::memory_order_relaxed)) {
        PlazaMailDocument cut;
        cut.truncated = true;
        return cut;
    }
    plaza::mailtree::Limits limits;
    limits.nodes = blockLimit * 4 + characterLimit / 8;
    limits.textBytes = characterLimit * 8 + 262144;
    limits.cancel = cancel;
    const std::unique_ptr<MailTree> tree = plaza::mailtree::build(html, limits);
    Shared shared;
    shared.characterLimit = characterLimit;
    shared.blockLimit = blockLimit;
    // A tenth of the character budget, but at least 1000: 8000 characters still allow 1000 breaks,
    // 50000 allow 5000.
    shared.lineLimit = std::max<qsizetype>(characterLimit / 10, 1000);
    shared.cancel = cancel;
    BlockBuilder root(shared, true);
    for (const MailNode* child : tree->root->children) {
        if (shared.truncated) break;
        root.visit(child, Context{});
    }
    // Runs even after the character budget is used up, so the text read so far is kept. It must
    // come before the blocks and `quoted` are moved out, because it may add to either.
    root.flushParagraph();
    PlazaMailDocument doc;
    doc.blocks = std::move(root.blocks);
    doc.quoted = std::move(shared.quoted);
    doc.blockedTrackers = shared.trackers;
    doc.truncated = shared.truncated || tree->cut;
    // A body that is nothing but quoted history is shown as the main text and leaves the quoted
    // part empty.
    if (doc.blocks.empty() && !doc.quoted.empty()) doc.blocks.swap(doc.quoted);
    return doc;
}
