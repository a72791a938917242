// The client's own document of one mail body: blocks of styled runs, built by the HTML and
// plain-text readers, drawn by the document views. Plain values, safe to hand between threads.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

// Inline styles, one bit each.
struct PlazaMailStyle {
    enum Bit : quint8 { bold = 1, italic = 2, underline = 4, strikethrough = 8, code = 16 };
    quint8 raw = 0;
    constexpr PlazaMailStyle() = default;
    constexpr PlazaMailStyle(quint8 r) : raw(r) {}
    constexpr bool has(quint8 bit) const { return (raw & bit) == bit; }
    constexpr bool empty() const { return raw == 0; }
    constexpr PlazaMailStyle operator|(PlazaMailStyle o) const { return PlazaMailStyle(quint8(raw | o.raw)); }
    constexpr PlazaMailStyle operator&(PlazaMailStyle o) const { return PlazaMailStyle(quint8(raw & o.raw)); }
    bool operator==(const PlazaMailStyle&) const = default;
};

// A stretch of text with one style and at most one (always safe) link.
struct PlazaMailRun {
    QString text;
    PlazaMailStyle style;
    std::optional<QUrl> link;
    bool operator==(const PlazaMailRun&) const = default;
};
using PlazaMailRuns = QList<PlazaMailRun>;

struct PlazaMailImageSource {
    enum Kind { remote, cid, embedded, unsupported };
    Kind kind = unsupported;
    QUrl url;          // remote
    QString contentID;  // cid
    QByteArray data;    // embedded
    static PlazaMailImageSource makeRemote(const QUrl& u) { return {remote, u, {}, {}}; }
    static PlazaMailImageSource makeCid(const QString& id) { return {cid, {}, id, {}}; }
    static PlazaMailImageSource makeEmbedded(const QByteArray& d) { return {embedded, {}, {}, d}; }
    bool operator==(const PlazaMailImageSource&) const = default;
};

struct PlazaMailImage {
    QString alt;
    PlazaMailImageSource source;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QUrl> link;
    bool operator==(const PlazaMailImage&) const = default;
    // The text under which a decoded picture of this image is stored for the views: the URL for
    // a remote image, "cid:<id>", "data:<bytes>:<base64 of the first 32 bytes>", or
    // "unsupported:<alt>".
    QString key() const;
};

struct PlazaMailTable {
    QList<QList<PlazaMailRuns>> rows;  // rows of cells of runs
    int headerRows = 0;
    bool operator==(const PlazaMailTable&) const = default;
};

struct PlazaMailBlock;
using PlazaMailBlocks = std::vector<PlazaMailBlock>;

// One block; `kind` says which payload members are meaningful.
struct PlazaMailBlock {
    enum Kind { paragraph, heading, list, quote, preformatted, table, image, signature, rule };
    Kind kind = paragraph;
    PlazaMailRuns runs;                 // paragraph, heading
    int level = 0;                      // heading: 1–6
    bool ordered = false;               // list
    qint64 start = 1;                   // list
    std::vector<PlazaMailBlocks> items;  // list
    PlazaMailBlocks blocks;             // quote, signature
    QString text;                       // preformatted
    PlazaMailTable tableData;           // table
    PlazaMailImage imageData;           // image

    static PlazaMailBlock makeParagraph(PlazaMailRuns runs);
    static PlazaMailBlock makeHeading(int level, PlazaMailRuns runs);
    static PlazaMailBlock makeList(bool ordered, qint64 start, std::vector<PlazaMailBlocks> items);
    static PlazaMailBlock makeQuote(PlazaMailBlocks blocks);
    static PlazaMailBlock makePreformatted(QString text);
    static PlazaMailBlock makeTable(PlazaMailTable table);
    static PlazaMailBlock makeImage(PlazaMailImage image);
    static PlazaMailBlock makeSignature(PlazaMailBlocks blocks);
    static PlazaMailBlock makeRule();

    bool operator==(const PlazaMailBlock& o) const;
};

struct PlazaMailDocument {
    PlazaMailBlocks blocks;
    PlazaMailBlocks quoted;  // folded history
    int blockedTrackers = 0;
    bool truncated = false;
    bool operator==(const PlazaMailDocument&) const = default;

    // Distinct inline-image ids and remote image URLs of body and history, in first-seen order.
    QList<QString> cidReferences() const;
    QList<QUrl> remoteImageURLs() const;
};

namespace plaza::mailtext {
// Plain text of one block and of a block list (blocks with empty text are skipped, the rest
// joined by a blank line).
QString plainText(const PlazaMailBlock& block);
QString plainText(const PlazaMailBlocks& blocks);
}  // namespace plaza::mailtext
