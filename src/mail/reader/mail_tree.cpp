/*
 * Builds a tree of mail HTML in one forward pass over its UTF-8 bytes. build() gives the input to
 * a one-use Builder, whose run() goes from "<" to "<": appendText() adds the text in between to
 * the innermost open element, startTag() and open() add elements, and close() shortens the stack
 * of open ones. Tags are integers, and their ranges decide how an element is treated. The tree
 * holds the nodes, while the stack and the child lists only point at them. When a limit is reached
 * the tree is marked as cut and returned as far as it was built.
 */
#include "mail/reader/mail_tree.h"

#include <QHash>
#include <QSet>
#include <array>
#include <cstring>

using namespace plaza::mailtag;

namespace {

// These names are also C library functions; the tag names win inside this file.
using plaza::mailtag::div;
using plaza::mailtag::link;
using plaza::mailtag::select;

// Indexed by tag number, so the order must be that of the tag constants. isVoid(), isDropped() and
// isBlockLevel() compare ranges of the same numbers, so a tag added in the wrong group is also
// parsed in the wrong way.
constexpr std::array<const char*, unknown> kNames = {
    "#root", "#text",
    "br", "img", "hr", "meta", "link", "input", "col", "area", "base", "wbr", "source", "track", "param", "embed",
    "keygen",
    "head", "script", "style", "title", "template", "iframe", "object", "noscript", "svg", "math", "select",
    "textarea", "audio", "video", "canvas", "applet", "frameset", "noframes", "xml", "datalist", "map",
    "p", "div", "ul", "ol", "dl", "table", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "section",
    "article", "header", "footer", "aside", "nav", "center", "address", "figure", "form", "fieldset", "menu", "li",
    "dt", "dd", "tr", "td", "th", "thead", "tbody", "tfoot", "caption", "a", "b", "strong", "i", "em", "cite",
    "var", "dfn", "u", "ins", "s", "strike", "del", "code", "kbd", "tt", "samp", "q", "figcaption", "summary",
    "details", "legend", "dir", "xmp", "listing", "plaintext", "main", "body", "html", "label", "button",
    "colgroup", "span", "font", "small"};

// Constant tables, made once on first use and only read afterwards.
struct Tables {
    std::array<QString, unknown> names;
    // Lower-case names, as lowerName() produces them.
    QHash<QByteArray, int> byName;
    // Case counts here, since "dagger" and "Dagger" are different characters.
    QHash<QString, QString> named;
    Tables() {
        for (int i = 0; i < unknown; ++i) {
            names[i] = QString::fromLatin1(kNames[i]);
            // The entries up to "#text" are left out. Otherwise a tag written as "x:#text" would,
            // once its prefix is gone, get the number of a text node.
            if (i > text) byName.insert(QByteArray(kNames[i]), i);
        }
        struct E { const char* n; char32_t c; };
        static constexpr E entities[] = {
            {"amp", 0x26}, {"lt", 0x3C}, {"gt", 0x3E}, {"quot", 0x22}, {"apos", 0x27}, {"nbsp", 0xA0},
            {"copy", 0xA9}, {"reg", 0xAE}, {"trade", 0x2122}, {"hellip", 0x2026}, {"mdash", 0x2014},
            {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C},
            {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"bull", 0x2022}, {"middot", 0xB7}, {"laquo", 0xAB},
            {"raquo", 0xBB}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC}, {"pound", 0xA3},
            {"yen", 0xA5}, {"cent", 0xA2}, {"curren", 0xA4}, {"deg", 0xB0}, {"plusmn", 0xB1}, {"times", 0xD7},
            {"divide", 0xF7}, {"para", 0xB6}, {"sect", 0xA7}, {"frac12", 0xBD}, {"frac14", 0xBC},
            {"frac34", 0xBE}, {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3}, {"micro", 0xB5}, {"ordf", 0xAA},
            {"ordm", 0xBA}, {"not", 0xAC}, {"iexcl", 0xA1}, {"iquest", 0xBF}, {"dagger", 0x2020},
            {"Dagger", 0x2021}, {"permil", 0x2030}, {"prime", 0x2032}, {"Prime", 0x2033}, {"larr", 0x2190},
            {"rarr", 0x2192}, {"uarr", 0x2191}, {"darr", 0x2193}, {"harr", 0x2194}, {"lArr", 0x21D0},
            {"rArr", 0x21D2}, {"hearts", 0x2665}, {"star", 0x2606}, {"check", 0x2713}, {"minus", 0x2212},
            {"le", 0x2264}, {"ge", 0x2265}, {"ne", 0x2260}, {"infin", 0x221E}, {"ensp", 0x2002},
            {"emsp", 0x2003}, {"thinsp", 0x2009}, {"zwnj", 0x200C}, {"zwj", 0x200D}, {"shy", 0xAD},
            {"lrm", 0x200E}, {"rlm", 0x200F}, {"aacute", 0xE1}, {"agrave", 0xE0}, {"acirc", 0xE2},
            {"auml", 0xE4}, {"atilde", 0xE3}, {"aring", 0xE5}, {"aelig", 0xE6}, {"ccedil", 0xE7},
            {"eacute", 0xE9}, {"egrave", 0xE8}, {"ecirc", 0xEA}, {"euml", 0xEB}, {"iacute", 0xED},
            {"igrave", 0xEC}, {"icirc", 0xEE}, {"iuml", 0xEF}, {"ntilde", 0xF1}, {"oacute", 0xF3},
            {"ograve", 0xF2}, {"ocirc", 0xF4}, {"ouml", 0xF6}, {"otilde", 0xF5}, {"oslash", 0xF8},
            {"uacute", 0xFA}, {"ugrave", 0xF9}, {"ucirc", 0xFB}, {"uuml", 0xFC}, {"yacute", 0xFD},
            {"yuml", 0xFF}, {"szlig", 0xDF}, {"Aacute", 0xC1}, {"Agrave", 0xC0}, {"Acirc", 0xC2},
            {"Auml", 0xC4}, {"Atilde", 0xC3}, {"Aring", 0xC5}, {"AElig", 0xC6}, {"Ccedil", 0xC7},
            {"Eacute", 0xC9}, {"Egrave", 0xC8}, {"Ecirc", 0xCA}, {"Euml", 0xCB}, {"Iacute", 0xCD},
            {"Ntilde", 0xD1}, {"Oacute", 0xD3}, {"Ouml", 0xD6}, {"Oslash", 0xD8}, {"Uacute", 0xDA},
            {"Uuml", 0xDC}, {"oelig", 0x153}, {"OElig", 0x152}, {"scaron", 0x161}, {"Scaron", 0x160},
            {"fnof", 0x192}, {"circ", 0x2C6}, {"tilde", 0x2DC}};
        static_assert(std::size(entities) == 131);
        for (const E& e : entities) {
            const char32_t c = e.c;
            named.insert(QString::fromLatin1(e.n), QString::fromUcs4(&c, 1));
        }
    }
};

const Tables& treeTables() {
    static const Tables t;
    return t;
}

// The names that decodeEntities() accepts without a closing ";". "&copy 2" is decoded, while
// "&hellip 2" stays as written.
bool isLegacy(QStringView n) {
    return n == u"amp" || n == u"lt" || n == u"gt" || n == u"quot" || n == u"nbsp" || n == u"copy" || n == u"reg";
}

// Maps numbers that were meant as Windows-1252 bytes: 146 is 0x92, index 18, which gives the quote
// U+2019. Zero means that there is no mapping, both for the five gaps in the table and for values
// outside it.
char32_t windows1252(quint32 v) {
    static constexpr char32_t table[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    return v >= 0x80 && v <= 0x9F ? table[v - 0x80] : 0;
}

// The Windows-1252 mapping comes first, because those numbers are valid code points too and would
// otherwise pass as control characters. Zero, surrogates and values past U+10FFFF become the
// replacement character.
char32_t numericScalar(quint32 v) {
    if (const char32_t w = windows1252(v)) return w;
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0xFFFD;
    return v;
}

bool isBlankByte(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool inSet(int tag, std::initializer_list<int> set) {
    for (int t : set)
        if (t == tag) return true;
    return false;
}

// Elements of this range are added to the tree but not put on the stack, so they get no children.
bool isVoid(int t) { return t >= br && t <= keygen; }
// Elements of this range are left out together with their content, which startTag() skips without
// parsing.
bool isDropped(int t) { return t >= head && t <= map; }
// Opening one of these ends an open paragraph. hr lies in the void range and so needs a test of
// its own.
bool isBlockLevel(int t) {
    return (t >= p && t <= fieldset) || t == menu || t == hr;
}

// Good for one run, since run() moves the tree out. s and n describe the buffer in m_bytes, which
// must therefore stay unchanged for the life of the object.
class Builder {
public:
    Builder(const QString& html, const plaza::mailtree::Limits& limits)
        : m_limits(limits), m_textLeft(limits.textBytes), m_bytes(html.toUtf8()), s(m_bytes.constData()), n(m_bytes.size()) {
        m_tree = std::make_unique<MailTree>();
        // The root goes to the bottom of the stack and popFrom() does not remove it, so
        // m_stack.back() is valid throughout the run.
        MailNode* r = m_tree->make();
        r->name = name(root);
        r->tag = root;
        m_tree->root = r;
        m_stack.push_back(r);
        // -1 as a start position means that no search has been made for that element yet.
        m_dropSearch.fill({-1, -1});
    }

    // p is the scan position and ts the start of the text not yet added. A "<" that opens no
    // markup only moves p, so it stays in the text: "a < b" is added in one piece at the end.
    std::unique_ptr<MailTree> run() {
        qsizetype p = 0, ts = 0;
        // The clamp is needed because endOfTag() returns n when there is no ">", and one past that
        // would lie outside the input.
        auto cont = [&](qsizetype to) { p = ts = std::min(to, n); };
        while (p < n) {
            if (stopped()) return std::move(m_tree);
            const char* lt = static_cast<const char*>(std::memchr(s + p, '<', size_t(n - p)));
            if (!lt) break;
            p = lt - s;
            if (p + 1 >= n) break;
            const char c1 = s[p + 1];
            if (c1 == '?') {
                appendText(ts, p);
                const qsizetype e = endOfTag(p + 2);
                cont(e + 1);
            } else if (c1 == '!') {
                appendText(ts, p);
                if (p + 3 < n && s[p + 2] == '-' && s[p + 3] == '-') {
                    const qsizetype f = find("-->", 3, p + 4);
                    // A comment that is not closed takes the rest of the input with it.
                    cont(f < 0 ? n : f + 3);
                } else {
                    cont(endOfTag(p + 2) + 1);
                }
            } else if (c1 == '/') {
                if (p + 2 < n && isAsciiLetter(s[p + 2])) {
                    appendText(ts, p);
                    const qsizetype nameEnd = readName(p + 2);
                    const QByteArray key = lowerName(p + 2, nameEnd);
                    // Whatever follows the name in an end tag is skipped in the same way as
                    // attributes, then thrown away.
                    const qsizetype e = endOfTag(nameEnd);
                    close(key);
                    cont(e + 1);
                } else {
                    ++p;
                }
            } else if (isAsciiLetter(c1)) {
                appendText(ts, p);
                cont(startTag(p));
            } else {
                ++p;
            }
        }
        appendText(ts, n);
        return std::move(m_tree);
    }

private:
    // A limit ran out or the build was cancelled: the tree is cut here.
    bool stopped() {
        if (m_tree->cut) return true;
        // The cancel flag is read on every 256th call at most, which keeps the atomic load out of
        // most steps. Relaxed order is enough, as no other data is read on the strength of the
        // flag.
        if (m_tree->nodeCount() > m_limits.nodes || m_textLeft <= 0 ||
            ((++m_steps & 255) == 0 && m_limits.cancel && m_limits.cancel->load(std::memory_order_relaxed)))
            m_tree->cut = true;
        return m_tree->cut;
    }

    plaza::mailtree::Limits m_limits;
    // Counts bytes of source text before decoding; tags and attributes do not use it up.
    qsizetype m_textLeft;
    quint32 m_steps = 0;
    // Must stay declared before s and n: members are initialized in order of declaration, and both
    // are taken from it.
    QByteArray m_bytes;
    const char* s;
    qsizetype n;
    std::unique_ptr<MailTree> m_tree;
    // Open elements from the root at index 0 to the innermost at the back.
    std::vector<MailNode*> m_stack;
    // Names outside the table get numbers from unknown upwards, in order of first appearance.
    // m_unknownNames is the way back from number to name.
    QHash<QByteArray, int> m_unknown;
    QHash<int, QString> m_unknownNames;
    // Per dropped element: where its last end-tag search started and what it found, so a run of
    // start tags without end tags costs one scan in all, not one per tag.
    std::array<std::pair<qsizetype, qsizetype>, map - head + 1> m_dropSearch;

    // The result is an offset from the start of the input, not from the given position, or -1.
    qsizetype find(const char* needle, qsizetype len, qsizetype from) const {
        if (from >= n) return -1;
        const void* hit = memmem(s + from, size_t(n - from), needle, size_t(len));
        return hit ? static_cast<const char*>(hit) - s : -1;
    }

    // A colon does not end a name, so a prefix stays part of it until startTag() removes it.
    qsizetype readName(qsizetype from) const {
        qsizetype i = from;
        while (i < n && !isBlankByte(s[i]) && s[i] != '/' && s[i] != '>') ++i;
        return i;
    }

    // Lower-cased name bytes (ASCII fast path; other text through Unicode lower-casing).
    QByteArray lowerName(qsizetype from, qsizetype to) const {
        QByteArray out(s + from, to - from);
        bool ascii = true;
        for (char& c : out) {
            if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
            else if (c >= 'A' && c <= 'Z') c = char(c + 32);
        }
        if (!ascii) out = QString::fromUtf8(out).toLower().toUtf8();
        return out;
    }


    // The first ">" that ends the tag. A quote opens a quoted stretch only where it opens an
    // attribute value (after "=" and optional blanks), so a stray apostrophe in a bare value or
    // in a name cannot swallow the rest of the body. Returns n when there is none.
    qsizetype endOfTag(qsizetype from) const {
        qsizetype i = from;
        while (i < n) {
            while (i < n && (isBlankByte(s[i]) || s[i] == '/')) ++i;
            if (i >= n) return n;
            if (s[i] == '>') return i;
            while (i < n && !isBlankByte(s[i]) && s[i] != '=' && s[i] != '/' && s[i] != '>') ++i;
            if (i >= n) return n;
            if (s[i] == '>') return i;
            qsizetype j = i;
            while (j < n && isBlankByte(s[j])) ++j;
            if (j < n && s[j] == '=') {
                // The step past "=" also keeps the loop moving when a stray "=" stands where a
                // name should. For title="x>y" the value starts with a quote, so the search jumps
                // behind the closing one and the ">" inside does not end the tag.
                i = j + 1;
                while (i < n && isBlankByte(s[i])) ++i;
                if (i < n && (s[i] == '"' || s[i] == '\'')) {
                    const char* q = static_cast<const char*>(std::memchr(s + i + 1, s[i], size_t(n - i - 1)));
                    // Without a closing quote the tag reaches to the end of the input.
                    if (!q) return n;
                    i = (q - s) + 1;
                } else {
                    while (i < n && !isBlankByte(s[i]) && s[i] != '>') ++i;
                }
            } else {
                i = j;
            }
        }
        return n;
    }

    // Reads the stretch that endOfTag() has measured, so both must agree on where a quoted value
    // starts and ends. An attribute without "=" is kept with an empty value.
    QList<QPair<QString, QString>> parseAttributes(qsizetype from, qsizetype to) const {
        QList<QPair<QString, QString>> out;
        QSet<QString> seen;
        qsizetype i = from;
        while (i < to) {
            while (i < to && (isBlankByte(s[i]) || s[i] == '/')) ++i;
            if (i >= to) break;
            const qsizetype ns = i;
            while (i < to && !isBlankByte(s[i]) && s[i] != '=' && s[i] != '/') ++i;
            const QByteArray nameBytes = lowerName(ns, i);
            while (i < to && isBlankByte(s[i])) ++i;
            QString value;
            if (i < to && s[i] == '=') {
                ++i;
                while (i < to && isBlankByte(s[i])) ++i;
                if (i < to && (s[i] == '"' || s[i] == '\'')) {
                    const char quote = s[i];
                    const qsizetype vs = ++i;
                    while (i < to && s[i] != quote) ++i;
                    value = QString::fromUtf8(s + vs, i - vs);
                    if (i < to) ++i;
                } else if (i < to) {
                    const qsizetype vs = i;
                    while (i < to && !isBlankByte(s[i])) ++i;
                    value = QString::fromUtf8(s + vs, i - vs);
                }
            }
            // The name is empty only at a stray "=". Its value has been read by now, so skipping
            // the entry still moves on.
            if (nameBytes.isEmpty()) continue;
            const QString key = QString::fromUtf8(nameBytes);
            // The first of repeated names holds; a set keeps a tag with very many attributes linear.
            if (seen.contains(key)) continue;
            seen.insert(key);
            // References are decoded after the value has been cut out, so an encoded quote cannot
            // end it early.
            out.append({key, plaza::mailtree::decodeEntities(value)});
        }
        return out;
    }

    // Position just after the start tag at `lt` (and after a dropped element's end tag).
    qsizetype startTag(qsizetype lt) {
        const qsizetype nameEnd = readName(lt + 1);
        const QByteArray full = lowerName(lt + 1, nameEnd);
        QByteArray local = full;
        // Takes the last piece that is not empty, so "v:img" counts as "img" and "x:" as "x".
        if (full.contains(':')) {
            const QList<QByteArray> pieces = full.split(':');
            for (auto it = pieces.crbegin(); it != pieces.crend(); ++it)
                if (!it->isEmpty()) { local = *it; break; }
        }
        const qsizetype e = endOfTag(nameEnd);
        // A tag that runs to the end of the input has no ">" and does not count as self-closing,
        // whatever its last byte is.
        const bool selfClosing = e < n && e - 1 >= nameEnd && s[e - 1] == '/';
        const qsizetype after = std::min(e + 1, n);
        const int tag = tagOf(local, true);
        if (isDropped(tag)) {
            if (selfClosing) return after;
            const qsizetype end = droppedEnd(tag, local, after);
            // Without an end tag only the start tag is dropped, and what follows is parsed as
            // ordinary content rather than lost.
            if (end < 0) return after;
            return std::min(endOfTag(end + 2) + 1, n);
        }
        // Without this test the prefix rule above would make a paragraph of it. Its content is
        // kept, and close() ignores its end tag because the full name has no number.
        if (full == "o:p") return after;
        // The slash is cut from the attributes but does not close the element: a div written with
        // it still takes children. Only void elements stay without.
        open(tag, parseAttributes(nameEnd, selfClosing ? e - 1 : e), false);
        return after;
    }

    // Start of the first "</name" (any case) at or after `from` whose name ends there.
    qsizetype droppedEnd(int tag, const QByteArray& local, qsizetype from) {
        // tag must be in the dropped range, as it indexes the array.
        auto& cache = m_dropSearch[size_t(tag - head)];
        // An earlier answer holds for every start between the old start and the hit. After a
        // search from 100 that found 500, a start at 300 also gives 500, while one at 501 searches
        // again. If nothing was found, any later start finds nothing either.
        if (cache.first >= 0 && from >= cache.first && (cache.second < 0 || from <= cache.second))
            return cache.second;
        qsizetype i = from, found = -1;
        const qsizetype len = local.size();
        while (true) {
            const qsizetype at = find("</", 2, i);
            if (at < 0) break;
            const qsizetype ns = at + 2;
            // The byte after the name is checked too, so an end tag for "titlebar" does not end a
            // "title".
            if (ns + len <= n && qstrnicmp(s + ns, local.constData(), size_t(len)) == 0 &&
                (ns + len == n || isBlankByte(s[ns + len]) || s[ns + len] == '/' || s[ns + len] == '>')) {
                found = at;
                break;
            }
            i = at + 1;
        }
        cache = {from, found};
        return found;
    }

    // Start tags pass true and may add a number; end tags pass false, so a name that was never
    // opened gives -1 and takes up no entry.
    int tagOf(const QByteArray& lowered, bool insert) {
        const auto& known = treeTables().byName;
        if (auto it = known.constFind(lowered); it != known.constEnd()) return *it;
        if (auto it = m_unknown.constFind(lowered); it != m_unknown.constEnd()) return *it;
        if (!insert) return -1;
        const int id = unknown + int(m_unknown.size());
        m_unknown.insert(lowered, id);
        m_unknownNames.insert(id, QString::fromUtf8(lowered));
        return id;
    }

    QString nameOf(int tag) const { return tag < unknown ? name(tag) : m_unknownNames.value(tag); }

    // Adds the bytes from one position up to another as text of the innermost open element. An
    // empty stretch adds nothing, and neither does a tree that is already cut.
    void appendText(qsizetype from, qsizetype to) {
        if (to <= from || m_tree->cut) return;
        if (to - from > m_textLeft) {
            // Text past the budget is not read; the cut never splits a UTF-8 sequence.
            to = from + std::max<qsizetype>(m_textLeft, 0);
            while (to > from && (static_cast<unsigned char>(s[to]) & 0xC0) == 0x80) --to;
            m_tree->cut = true;
        }
        m_textLeft -= to - from;
        if (to <= from) return;
        // Each stretch is decoded by itself before it is joined to others, so a reference split by
        // a comment is not put together.
        const QString t = plaza::mailtree::decodeEntities(QString::fromUtf8(s + from, to - from));
        MailNode* top = m_stack.back();
        // Text broken only by a comment or by an ignored end tag continues the same node, so one
        // text node does not directly follow another.
        if (!top->children.empty() && top->children.back()->isText()) {
            top->children.back()->text += t;
            return;
        }
        MailNode* node = m_tree->make();
        node->name = name(text);
        node->tag = text;
        node->text = t;
        top->children.push_back(node);
    }

    // Searches from the innermost element outwards and leaves out the root at index 0. The target
    // is tested before the stop, so a tag that is in both sets, such as table in close(), is
    // found. -1 means that a stop came first or nothing matched.
    template <class Targets, class Stops> int lastIndex(Targets targets, Stops stops) const {
        for (int i = int(m_stack.size()) - 1; i >= 1; --i) {
            const int t = m_stack[size_t(i)]->tag;
            if (targets(t)) return i;
            if (stops(t)) return -1;
        }
        return -1;
    }

    void popFrom(int k) {
        // The test lets callers pass the -1 of lastIndex() straight on, and protects the root.
        // Popped elements stay in the tree; they just take no more children.
        if (k >= 1) m_stack.resize(size_t(k));
    }

    // Ends the nearest open element among the targets with all that is open inside it, unless a
    // stop lies nearer.
    void impliedEnd(std::initializer_list<int> targets, std::initializer_list<int> stops) {
        popFrom(lastIndex([&](int t) { return inSet(t, targets); }, [&](int t) { return inSet(t, stops); }));
    }

    void open(int tag, QList<QPair<QString, QString>> attributes, bool selfClosing) {
        // A div after an open paragraph becomes its sibling, and inline elements still open in
        // that paragraph end with it. The stops keep a paragraph outside a table cell open while
        // the cell is filled.
        if (isBlockLevel(tag)) impliedEnd({p}, {td, th, table, li, blockquote, div});
        switch (tag) {
        // The stops make a nested list work: its first item meets the inner list before the outer
        // item, which therefore stays open.
        case li: impliedEnd({li}, {ul, ol, menu, table}); break;
        case dt:
        case dd: impliedEnd({dt, dd}, {dl, table}); break;
        case tr:
            // Two steps are needed, since each ends only the nearest match. With table, tr and td
            // open, the first pops the cell and the second the row; after the first alone the new
            // row would land inside the old one.
            impliedEnd({tr, td, th}, {table});
            impliedEnd({tr}, {table});
            break;
        case td:
        case th: impliedEnd({td, th}, {tr, table}); break;
        case thead:
        case tbody:
        case tfoot: impliedEnd({thead, tbody, tfoot, tr, td, th}, {table}); break;
        default: break;
        }
        MailNode* node = m_tree->make();
        node->name = nameOf(tag);
        node->tag = tag;
        // Must come before the attributes are moved into the node, which leaves the parameter
        // without its content.
        node->hidden = plaza::mailtree::isHidden(attributes);
        node->attributes = std::move(attributes);
        m_stack.back()->children.push_back(node);
        if (isVoid(tag) || selfClosing) return;
        // At the depth cap the element is still in the tree but is not opened, so what follows
        // becomes its sibling and the tree gets no deeper.
        if (int(m_stack.size()) >= plaza::mailtree::maxOpenElements) return;
        m_stack.push_back(node);
    }

    void close(const QByteArray& full) {
        const int tag = tagOf(full, false);
        // An end tag for br counts as a line break.
        if (tag == br) {
            open(br, {}, true);
            return;
        }
        if (tag < 0) return;
        if (tag == p) {
            // An end tag without an open paragraph in reach gives a line break instead. The stops
            // match those in open(), so both agree on which paragraph is in reach.
            const int k = lastIndex([](int t) { return t == p; },
                                    [](int t) { return inSet(t, {td, th, table, li, blockquote, div}); });
            if (k < 0) {
                open(br, {}, true);
                return;
            }
            popFrom(k);
            return;
        }
        // End tags of table parts search past cells up to the nearest table: with table, tr, td
        // and b open, the end of tr pops all three inner ones. Other end tags stop at a cell, so
        // one inside it cannot close an element that was opened outside.
        const bool tableish = inSet(tag, {table, tr, td, th, thead, tbody, tfoot, caption});
        popFrom(lastIndex([tag](int t) { return t == tag; },
                          [tableish](int t) { return tableish ? t == table : inSet(t, {td, th, table}); }));
    }
};

bool isUnicodeBlank(char32_t c) {
    return QChar::isSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

// Returns a reference to static storage, valid for the whole run of the program. Numbers outside
// the table, such as those Builder gives to unknown names, yield an empty string; their nodes
// carry the name themselves.
const QString& plaza::mailtag::name(int tag) {
    static const QString none;
    return tag >= 0 && tag < unknown ? treeTables().names[size_t(tag)] : none;
}

// Null means that the attribute is missing, while a present but empty one gives a pointer to an
// empty string. The comparison is exact, so pass the key in lower case. The pointer goes into the
// node's own list and must not be used after that list changes.
const QString* MailNode::attribute(QStringView key) const {
    for (const auto& a : attributes)
        if (a.first == key) return &a.second;
    return nullptr;
}

// Missing and empty look the same here; use attribute() where the difference matters.
QString MailNode::attributeOr(QStringView key) const {
    const QString* v = attribute(key);
    return v ? *v : QString();
}

QStringList MailNode::classes() const {
    const QString* v = attribute(u"class");
    if (!v || v->isEmpty()) return {};
    QStringList out;
    const QString lower = v->toLower();
    qsizetype start = -1;
    // Runs one step past the end so that the last name is added too; the size test comes first and
    // keeps that step from reading a character. Repeated separators give no empty names, so " Big
    // red" gives "big" and "red".
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool sep = i == lower.size() || lower[i] == u' ' || lower[i] == u'\t' || lower[i] == u'\n';
        if (sep) {
            if (start >= 0) out.append(lower.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return out;
}

// The builder keeps these pointers in the root, the child lists and its stack while more nodes are
// added, so m_nodes must not move its elements as it grows.
MailNode* MailTree::make() { return &m_nodes.emplace_back(); }

// Every call has a Builder of its own, and the tables that calls share are filled before parsing
// begins.
std::unique_ptr<MailTree> plaza::mailtree::build(const QString& html, const Limits& limits) {
    (void)treeTables();
    return Builder(html, limits).run();
}

// Expects lower-case attribute names. A hidden attribute counts whatever its value is, and of
// several style attributes the first is used.
bool plaza::mailtree::isHidden(const QList<QPair<QString, QString>>& attributes) {
    const QString* style = nullptr;
    for (const auto& a : attributes) {
        if (a.first == u"hidden") return true;
        if (a.first == u"style" && !style) style = &a.second;
    }
    if (!style) return false;
    QString v = style->toLower();
    // With the spaces gone, "display : none" matches as well.
    v.remove(u' ');
    if (v.isEmpty()) return false;
    if (v.contains(u"display:none") || v.contains(u"visibility:hidden") || v.contains(u"mso-hide:all")) return true;
    // A height of zero hides content only together with hidden overflow; otherwise the content
    // would still show beyond the box.
    if ((v.contains(u"max-height:0") || v.contains(u"height:0")) && v.contains(u"overflow:hidden")) return true;
    // The ";" or the end of the style must follow the zero, so that "opacity:0.5" is not taken for
    // hidden.
    return v.contains(u"opacity:0;") || v.endsWith(u"opacity:0");
}

// Used for text and for attribute values. It works on whole code points, so a surrogate pair
// counts as one character, and it does not decode its own output again.
QString plaza::mailtree::decodeEntities(const QString& text) {
    if (!text.contains(u'&')) return text;
    const QList<uint> sc = text.toUcs4();
    const qsizetype n = sc.size();
    QString out;
    out.reserve(text.size());
    auto put = [&](char32_t c) {
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const char32_t c = sc[i];
        if (c != u'&') {
            put(c);
            ++i;
            continue;
        }
        // The candidate ends at a "&", a ";", a blank or after 32 characters. The limit keeps text
        // full of ampersands from being scanned over and over.
        qsizetype j = i + 1;
        while (j < n && j - (i + 1) < 32 && sc[j] != u'&' && sc[j] != u';' && !isUnicodeBlank(sc[j])) ++j;
        const qsizetype len = j - (i + 1);
        const bool terminated = j < n && sc[j] == u';';
        bool replaced = false;
        if (len > 0 && sc[i + 1] == u'#') {
            qsizetype k = i + 2;
            int base = 10;
            if (k < j && (sc[k] == u'x' || sc[k] == u'X')) {
                base = 16;
                ++k;
            }
            if (k < j && sc[k] == u'+') ++k;
            // A reference without digits is not a number and stays as written.
            bool ok = k < j;
            quint64 v = 0;
            for (qsizetype m = k; ok && m < j; ++m) {
                const char32_t d = sc[m];
                int dv = -1;
                if (d >= u'0' && d <= u'9') dv = int(d - u'0');
                else if (base == 16 && d >= u'a' && d <= u'f') dv = int(d - u'a' + 10);
                else if (base == 16 && d >= u'A' && d <= u'F') dv = int(d - u'A' + 10);
                if (dv < 0) ok = false;
                else {
                    v = v * quint64(base) + quint64(dv);
                    // Stopping here keeps the sum within 64 bits and the later cast to 32 bits
                    // exact. Such a number stays as text, while smaller ones past U+10FFFF become
                    // the replacement character.
                    if (v > 0xFFFFFFFFull) ok = false;
                }
            }
            if (ok) {
                put(numericScalar(quint32(v)));
                // A ";" is consumed, but any other character that ended the number is kept: "&#65
                // x" gives "A x".
                i = terminated ? j + 1 : j;
                replaced = true;
            }
        } else if (len > 0) {
            QString nameText;
            for (qsizetype m = i + 1; m < j; ++m) {
                const char32_t d = sc[m];
                if (QChar::requiresSurrogates(d)) {
                    nameText.append(QChar(QChar::highSurrogate(d)));
                    nameText.append(QChar(QChar::lowSurrogate(d)));
                } else {
                    nameText.append(QChar(char16_t(d)));
                }
            }
            const auto& named = treeTables().named;
            if (auto it = named.constFind(nameText); it != named.constEnd() && (terminated || isLegacy(nameText))) {
                out.append(*it);
                i = terminated ? j + 1 : j;
                replaced = true;
            }
        }
        // Only the "&" is written, and the characters after it go through the loop as ordinary
        // text.
        if (!replaced) {
            put(u'&');
            ++i;
        }
    }
    return out;
}
