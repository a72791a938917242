/*
 * Builds and compares the blocks of a mail body, collects the images a document refers to, and
 * flattens blocks to plain text. A block is a tagged value: its kind decides which other fields
 * carry meaning, and the factories, equality and text conversion all branch on or set that same
 * tag. Lists, quotes and signatures hold further blocks, so comparison and text conversion recurse
 * through them. A new kind needs a matching case in both switches.
 */
#include "mail/reader/mail_document.h"

#include "mail/reader/mail_html.h"

#include <QSet>

PlazaMailBlock PlazaMailBlock::makeParagraph(PlazaMailRuns runs) {
    PlazaMailBlock b;
    b.kind = paragraph;
    b.runs = std::move(runs);
    return b;
}
PlazaMailBlock PlazaMailBlock::makeHeading(int level, PlazaMailRuns runs) {
    PlazaMailBlock b;
    b.kind = heading;
    b.level = level;
    b.runs = std::move(runs);
    return b;
}
PlazaMailBlock PlazaMailBlock::makeList(bool ordered, qint64 start, std::vector<PlazaMailBlocks> items) {
    PlazaMailBlock b;
    b.kind = list;
    b.ordered = ordered;
    b.start = start;
    b.items = std::move(items);
    return b;
}
PlazaMailBlock PlazaMailBlock::makeQuote(PlazaMailBlocks blocks) {
    PlazaMailBlock b;
    b.kind = quote;
    b.blocks = std::move(blocks);
    return b;
}
PlazaMailBlock PlazaMailBlock::makePreformatted(QString text) {
    PlazaMailBlock b;
    b.kind = preformatted;
    b.text = std::move(text);
    return b;
}
PlazaMailBlock PlazaMailBlock::makeTable(PlazaMailTable table) {
    PlazaMailBlock b;
    // The enumerator must be qualified here because the parameter of the same name hides it;
    // makeImage has the same clash.
    b.kind = PlazaMailBlock::table;
    b.tableData = std::move(table);
    return b;
}
PlazaMailBlock PlazaMailBlock::makeImage(PlazaMailImage image) {
    PlazaMailBlock b;
    b.kind = PlazaMailBlock::image;
    b.imageData = std::move(image);
    return b;
}
PlazaMailBlock PlazaMailBlock::makeSignature(PlazaMailBlocks blocks) {
    PlazaMailBlock b;
    b.kind = signature;
    b.blocks = std::move(blocks);
    return b;
}
PlazaMailBlock PlazaMailBlock::makeRule() {
    PlazaMailBlock b;
    b.kind = rule;
    return b;
}

// Only the fields that belong to the shared kind are compared, so a leftover level on two
// paragraphs does not make them differ. Lists and quotes compare their nested blocks through this
// same operator.
bool PlazaMailBlock::operator==(const PlazaMailBlock& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
    case paragraph: return runs == o.runs;
    case heading: return level == o.level && runs == o.runs;
    case list: return ordered == o.ordered && start == o.start && items == o.items;
    case quote:
    case signature: return blocks == o.blocks;
    case preformatted: return text == o.text;
    case table: return tableData == o.tableData;
    case image: return imageData == o.imageData;
    case rule: return true;
    }
    return false;
}

// The prefix keeps the source kinds apart, so a content ID and a URL with equal text give
// different keys.
QString PlazaMailImage::key() const {
    switch (source.kind) {
    case PlazaMailImageSource::remote: return source.url.toString(QUrl::FullyEncoded);
    case PlazaMailImageSource::cid: return QStringLiteral("cid:") + source.contentID;
    case PlazaMailImageSource::embedded:
        // Uses the byte count plus the first 32 bytes, which keeps the key short however large the
        // image is: 32 bytes become 44 Base64 characters.
        return QStringLiteral("data:%1:%2")
            .arg(source.data.size())
            .arg(QString::fromLatin1(source.data.left(32).toBase64()));
    case PlazaMailImageSource::unsupported: break;
    }
    return QStringLiteral("unsupported:") + alt;
}

// Returns each content ID once, in order of first appearance, with the main blocks searched before
// the quoted ones. The set answers the duplicate check while the list preserves the order.
QList<QString> PlazaMailDocument::cidReferences() const {
    QList<QString> out;
    QSet<QString> seen;
    for (const PlazaMailBlocks* part : {&blocks, &quoted})
        for (const PlazaMailImage& i : PlazaMailHTML::images(*part))
            if (i.source.kind == PlazaMailImageSource::cid && !seen.contains(i.source.contentID)) {
                seen.insert(i.source.contentID);
                out.append(i.source.contentID);
            }
    return out;
}

QList<QUrl> PlazaMailDocument::remoteImageURLs() const {
    QList<QUrl> out;
    // Duplicates are found by scanning the result itself, so the cost grows with the number of
    // distinct URLs.
    for (const PlazaMailBlocks* part : {&blocks, &quoted})
        for (const PlazaMailImage& i : PlazaMailHTML::images(*part))
            if (i.source.kind == PlazaMailImageSource::remote && !out.contains(i.source.url)) out.append(i.source.url);
    return out;
}

namespace {
QString runsText(const PlazaMailRuns& runs) {
    QString out;
    for (const PlazaMailRun& r : runs) out += r.text;
    return out;
}
}  // namespace

QString plaza::mailtext::plainText(const PlazaMailBlock& block) {
    switch (block.kind) {
    case PlazaMailBlock::paragraph:
    case PlazaMailBlock::heading: return runsText(block.runs);
    case PlazaMailBlock::list: {
        QStringList lines;
        qint64 number = block.start;
        for (const PlazaMailBlocks& item : block.items) {
            QString marker = QStringLiteral("\u2022 ");
            if (block.ordered) marker = QString::number(number) + QStringLiteral(". ");
            // Stops at the largest value, since signed overflow is undefined; later items would
            // then repeat that number. With a start of 3, the markers run "3. ", "4. ", "5. ".
            if (number < std::numeric_limits<qint64>::max()) ++number;
            // Blank lines inside an item are collapsed so that it stays compact. One replace pass
            // is not enough: four newlines become two, and only a second pass leaves one.
            QString body = plainText(item);
            while (body.contains(QStringLiteral("\n\n"))) body.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
            lines.append(marker + body);
        }
        return lines.join(u'\n');
    }
    case PlazaMailBlock::quote: {
        // The split keeps empty lines, so the blank line between two quoted paragraphs also gets a
        // marker. A nested quote is already prefixed by the inner call and ends up with "> > ".
        QStringList lines = plainText(block.blocks).split(u'\n');
        for (QString& l : lines) l.prepend(QStringLiteral("> "));
        return lines.join(u'\n');
    }
    case PlazaMailBlock::preformatted: return block.text;
    case PlazaMailBlock::table: {
        QStringList rows;
        for (const auto& row : block.tableData.rows) {
            QStringList cells;
            // Empty cells are kept so that columns hold their position: "a", "" and "c" give "a |
            // | c".
            for (const PlazaMailRuns& cell : row) cells.append(runsText(cell));
            rows.append(cells.join(QStringLiteral(" | ")));
        }
        return rows.join(u'\n');
    }
    case PlazaMailBlock::image:
        return block.imageData.alt.isEmpty() ? QStringLiteral("[Image]")
                                             : QStringLiteral("[Image: ") + block.imageData.alt + u']';
    // The space after the dashes is part of the conventional signature delimiter and must not be
    // trimmed.
    case PlazaMailBlock::signature: return QStringLiteral("-- \n") + plainText(block.blocks);
    case PlazaMailBlock::rule: return QStringLiteral("\u2014\u2014\u2014");
    }
    return {};
}

// Blocks that yield no text are dropped before joining, so they leave no extra blank lines between
// their neighbours.
QString plaza::mailtext::plainText(const PlazaMailBlocks& blocks) {
    QStringList parts;
    for (const PlazaMailBlock& b : blocks) {
        QString t = plainText(b);
        if (!t.isEmpty()) parts.append(std::move(t));
    }
    return parts.join(QStringLiteral("\n\n"));
}



