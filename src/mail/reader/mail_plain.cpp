// The plain-text reader: paragraphs, "> " quotes, the "-- " signature, bare web addresses as
// links, and the quoted history of a reply or forward set aside.
#include "records/text_rules.h"
#include "mail/reader/mail_html.h"

#include <QRegularExpression>

namespace {

// The patterns are compiled and optimized once, in the single static copy that plainPatterns()
// returns on first use. After that they are only read through a const reference.
struct PlainPatterns {
    // Runs up to white space, an angle bracket or a double quote. It also takes in closing
    // punctuation, which linkified() cuts off again.
    QRegularExpression url{QStringLiteral("https?://[^\\s<>\"]+"), QRegularExpression::CaseInsensitiveOption};
    // Tested against one line at a time, so the whole attribution has to stand on that line, as in
    // "On Monday she wrote:".
    QRegularExpression attribution{QStringLiteral("^\\s*On\\b.*wrote:\\s*$"),
                                   QRegularExpression::CaseInsensitiveOption};
    QRegularExpression separator{QStringLiteral("^\\s*-{2,}\\s*Original Message\\s*-{2,}\\s*$"),
                                 QRegularExpression::CaseInsensitiveOption};
    PlainPatterns() {
        url.optimize();
        attribution.optimize();
        separator.optimize();
    }
};
const PlainPatterns& plainPatterns() {
    static const PlainPatterns p;
    return p;
}

// Returns a view into the caller's string, which must outlive it. Blanks other than space and tab
// count as text here.
QStringView trimSpacesTabs(QStringView s) {
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t')) s = s.mid(1);
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t')) s.chop(1);
    return s;
}
bool isBlank(const QString& line) { return trimSpacesTabs(line).isEmpty(); }
bool isQuoteLine(const QString& line) { return trimSpacesTabs(line).startsWith(u'>'); }

// Quote marks nest one block per level; past this depth the rest of a line stays text of the
// innermost quote, so a line of a million ">" neither overflows the stack nor costs a pass per
// level.
constexpr int maxQuoteDepth = 64;

PlazaMailBlocks plainBlocksAt(const QStringList& lines, int depth);

// Turns the collected lines, each already without its outer mark, into one quote block by parsing
// them one level deeper. Lines that hold nothing but blanks give no block.
void flushQuote(QStringList& quoteLines, PlazaMailBlocks& out, int depth) {
    if (quoteLines.isEmpty()) return;
    PlazaMailBlocks inner = plainBlocksAt(quoteLines, depth + 1);
    quoteLines.clear();
    if (!inner.empty()) out.push_back(PlazaMailBlock::makeQuote(std::move(inner)));
}

// At most one of paragraph and quoteLines is filled at any time, because each kind of line flushes
// the other first; this keeps the blocks in source order. For ">> a", "> b", "c" the quote
// collects "> a" and "b", the level below makes a nested quote and a paragraph of them, and "c"
// follows as a paragraph outside.
PlazaMailBlocks plainBlocksAt(const QStringList& lines, int depth) {
    PlazaMailBlocks out;
    QStringList paragraph, quoteLines;
    auto flushParagraph = [&] {
        const QString text = paragraph.join(u'\n').trimmed();
        paragraph.clear();
        if (!text.isEmpty()) out.push_back(PlazaMailBlock::makeParagraph(PlazaMailHTML::linkified(text)));
    };
    for (const QString& line : lines) {
        const QStringView t = trimSpacesTabs(line);
        if (t.startsWith(u'>') && depth < maxQuoteDepth) {
            flushParagraph();
            // One mark and one space go per level. Further marks stay in the line for the next
            // level to take off.
            QStringView rest = t.mid(1);
            if (rest.startsWith(u' ')) rest = rest.mid(1);
            quoteLines.append(rest.toString());
        } else if (!t.isEmpty()) {
            flushQuote(quoteLines, out, depth);
            // The untrimmed line is kept, so indentation inside a paragraph survives; only the
            // ends of the joined text are trimmed.
            paragraph.append(line);
        } else {
            flushParagraph();
            flushQuote(quoteLines, out, depth);
        }
    }
    flushParagraph();
    flushQuote(quoteLines, out, depth);
    return out;
}

}  // namespace

PlazaMailBlocks PlazaMailHTML::plainBlocks(const QStringList& lines) { return plainBlocksAt(lines, 0); }

// The runs joined together give back the text exactly. Punctuation cut from the end of an address,
// such as ")." after it, opens the next plain run.
PlazaMailRuns PlazaMailHTML::linkified(const QString& text) {
    static const QString trailing = QStringLiteral(".,;:!?)]'\"");
    PlazaMailRuns out;
    qsizetype plainStart = 0;
    auto it = plainPatterns().url.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString address = m.captured(0);
        while (!address.isEmpty() && trailing.contains(address.back())) address.chop(1);
        const std::optional<QUrl> link = safeLink(address);
        // plainStart does not move for a refused address, so it comes out as part of the next
        // plain run.
        if (!link) continue;
        const qsizetype start = m.capturedStart(0);
        if (start > plainStart) out.append({text.mid(plainStart, start - plainStart), {}, std::nullopt});
        out.append({address, {}, link});
        plainStart = start + address.size();
    }
    if (plainStart < text.size()) out.append({text.mid(plainStart), {}, std::nullopt});
    return out;
}

// Looks first for a quote that ends the text, then for a separator line. An empty second part
// means that nothing was set aside and the first part is the whole input.
PlazaMailHTML::Split PlazaMailHTML::splitQuoted(const QString& text) {
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && isBlank(lines.back())) lines.removeLast();
    if (lines.isEmpty()) return {text, {}};
    const PlainPatterns& p = plainPatterns();
    if (isQuoteLine(lines.back())) {
        // Climbs over quote and blank lines to the last line of the writer's own text, or to -1 if
        // there is none. With "Hi", "", "On Monday she wrote:", "> a" it stops at index 2, and the
        // attribution moves into the history with the quote.
        qsizetype a = lines.size() - 1;
        while (a >= 0 && (isQuoteLine(lines[a]) || isBlank(lines[a]))) --a;
        if (a >= 0) {
            const qsizetype start = p.attribution.match(lines[a]).hasMatch() ? a : a + 1;
            const QString main = lines.mid(0, start).join(u'\n');
            if (!main.trimmed().isEmpty()) {
                QString quoted = lines.mid(start).join(u'\n');
                qsizetype b = 0, e = quoted.size();
                while (b < e && quoted[b] == u'\n') ++b;
                while (e > b && quoted[e - 1] == u'\n') --e;
                return {main, quoted.mid(b, e - b)};
            }
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!p.separator.match(lines[i]).hasMatch()) continue;
        // A separator with no text above it leaves the message whole, since setting it aside would
        // show an empty body.
        if (i == 0) break;
        const QString main = lines.mid(0, i).join(u'\n');
        if (main.trimmed().isEmpty()) break;
        return {main, lines.mid(i).join(u'\n')};
    }
    return {text, {}};
}

PlazaMailDocument PlazaMailHTML::parsePlainText(const QString& input, qsizetype characterLimit) {
    QString text = input;
    // Pairs must go before lone carriage returns; the other order would turn each pair into two
    // line feeds and so add blank lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    PlazaMailDocument doc;
    // A grapheme takes at least one UTF-16 unit, so the costlier count is needed only when the
    // unit count is over the limit.
    if (text.size() > characterLimit && plazaGraphemeCount(text) > characterLimit) {
        text = plazaFirstGraphemes(text, characterLimit);
        doc.truncated = true;
    }
    // The history goes first, so a signature marker inside it is not taken for the writer's own.
    const Split split = splitQuoted(text);
    const QStringList lines = split.main.split(u'\n');
    qsizetype sig = -1;
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines[i] == u"-- " || lines[i] == u"--") {
            sig = i;
            break;
        }
    // A marker on the first line has no body above it, so it stays ordinary text.
    if (sig > 0) {
        doc.blocks = plainBlocks(lines.mid(0, sig));
        PlazaMailBlocks signature = plainBlocks(lines.mid(sig + 1));
        if (!signature.empty()) doc.blocks.push_back(PlazaMailBlock::makeSignature(std::move(signature)));
    } else {
        doc.blocks = plainBlocks(lines);
    }
    if (!split.quoted.isEmpty()) {
        QStringList q = split.quoted.split(u'\n');
        // An attribution or separator line becomes a paragraph of its own; parsed with the rest,
        // it would run together with text on the line below.
        if (!q.isEmpty() && !trimSpacesTabs(q.front()).startsWith(u'>')) {
            const PlazaMailRuns first = linkified(q.front());
            if (!q.front().trimmed().isEmpty()) doc.quoted.push_back(PlazaMailBlock::makeParagraph(first));
            q.removeFirst();
        }
        for (PlazaMailBlock& b : plainBlocks(q)) doc.quoted.push_back(std::move(b));
    }
    return doc;
}
