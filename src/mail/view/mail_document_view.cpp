/*
 * Turns the parsed blocks of a mail into a QTextDocument and shows it in widgets that take on the
 * height of their text. fill() empties the document and runs a Writer over the blocks, which
 * appends at one shared cursor and bakes fonts, theme colours and link targets into the formats.
 * PlazaMailTextView has the document filled with layout switched off, then lays it out at its own
 * width and fixes its height to the result. PlazaMailDocumentView keeps the mail, the pictures and
 * the open state of the quoted history, and refills both of its text views whenever one of these
 * or the theme changes. The flow layout at the end is separate: its size queries and its placement
 * share the one function flow().
 */
#include "mail/view/mail_document_view.h"

#include "design/plain_text.h"
#include "design/theme.h"
#include "design/tones.h"
#include "mail/reader/mail_html.h"
#include "mail/view/mail_accessible.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Block properties the view paints from: how many quotes a block is inside.
constexpr int kQuoteLevel = QTextFormat::UserProperty + 1;
// paintEvent subtracts this same step from a block's margin to find where its bars start, so the
// indent written and the bars drawn must keep using one value.
constexpr int kQuoteIndent = 15;  // 12 points of indent and the 3-point bar
constexpr int kBlockSpacing = 10;

QFont font(qreal px, QFont::Weight weight = QFont::Normal) { return PlazaTokens::Typeface::system(px, weight); }
QFont bodyFont() { return font(14); }
QFont calloutFont() { return font(13); }
QFont captionFont() { return font(12); }
QFont monoFont() {
    QFont f = PlazaTokens::Typeface::mono();
    return f;
}

// Levels outside 1 to 3 get the body size of 14, so only the weight sets them apart from a
// paragraph.
QFont headingFont(int level) {
    switch (level) {
    case 1: return font(20, QFont::Bold);
    case 2: return font(18, QFont::DemiBold);
    case 3: return font(16, QFont::DemiBold);
    default: return font(14, QFont::DemiBold);
    }
}

// Lives for one fill(). The colours are read when it is built and then copied into the text
// formats, so text already written keeps its old colours until the document is filled again.
// fill() initialises it as an aggregate, which makes the order of the first three members matter.
struct Writer {
    QTextDocument* doc;
    QTextCursor cursor;
    const PlazaMailLoadedImages& images;
    // An empty QTextDocument already holds one block. While this is true, newBlock formats that
    // block instead of adding another, and the top spacing is dropped; otherwise each mail would
    // begin with a blank line.
    bool first = true;
    QColor ink = PlazaVisualStyle::ink.current();
    QColor muted = PlazaVisualStyle::muted.current();
    QColor blue = PlazaVisualStyle::blue.current();
    QColor subtle = PlazaVisualStyle::subtle.current();
    QColor line = PlazaVisualStyle::line.current();

    // Where following blocks go: margins and colour of the enclosing lists, quotes, signatures.
    struct Frame {
        // Each container copies the frame it was given and changes the copy, so the outer margin,
        // font and colour are back in force as soon as its blocks are written.
        qreal left = 0;
        int quoteLevel = 0;
        bool mutedText = false;
        QFont font = bodyFont();
        int depth = 0;
    };

    QTextBlockFormat blockFormat(const Frame& f, qreal top) const {
        QTextBlockFormat b;
        b.setLeftMargin(f.left);
        b.setTopMargin(top);
        b.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        // Blocks outside quotes carry no such property; intProperty then yields 0 in paintEvent,
        // which skips them.
        if (f.quoteLevel) b.setProperty(kQuoteLevel, f.quoteLevel);
        return b;
    }

    void newBlock(const QTextBlockFormat& b, const QTextCharFormat& c) {
        if (first) {
            cursor.setBlockFormat(b);
            cursor.setBlockCharFormat(c);
            first = false;
        } else {
            cursor.insertBlock(b, c);
        }
    }

    QTextCharFormat baseChar(const Frame& f, const QFont& font) const {
        QTextCharFormat c;
        c.setFont(font);
        c.setForeground(f.mutedText ? muted : ink);
        return c;
    }

    void runs(const PlazaMailRuns& rs, const QTextCharFormat& base) {
        // Targets are worked out for the whole list at once because neighbouring runs are judged
        // together. The loop reads the result by run index, so it needs exactly one entry per run.
        const QList<std::optional<QUrl>> targets = plaza::mailview::runTargets(rs);
        const std::optional<QString> summary = PlazaMailHTML::linkSummary(rs);
        for (qsizetype i = 0; i < rs.size(); ++i) {
            const PlazaMailRun& r = rs[i];
            QTextCharFormat c = base;
            if (r.style.has(PlazaMailStyle::bold)) c.setFontWeight(QFont::Bold);
            if (r.style.has(PlazaMailStyle::italic)) c.setFontItalic(true);
            if (r.style.has(PlazaMailStyle::strikethrough)) c.setFontStrikeOut(true);
            if (r.style.has(PlazaMailStyle::underline)) c.setFontUnderline(true);
            if (r.style.has(PlazaMailStyle::code)) {
                // Only the family is taken from the monospaced font, so code inside a heading or a
                // quote keeps the size of the text around it.
                c.setFontFamilies({monoFont().family()});
                c.setFontFixedPitch(true);
            }
            if (targets[i]) {
                c.setAnchor(true);
                c.setAnchorHref(targets[i]->toString(QUrl::FullyEncoded));
                // Set after the base colour, so a link stays blue inside muted text such as a
                // quote or a table header.
                c.setForeground(blue);
            }
            if (summary) c.setToolTip(plaza::ui::plainToolTip(*summary));
            QString text = r.text;
            // insertText would turn a line feed into a new block, with its own margins. A line
            // separator breaks the line but keeps the run in the block that was formatted for it.
            text.replace(u'\n', QChar::LineSeparator);
            cursor.insertText(text, c);
        }
    }

    qreal top() const { return first ? 0 : kBlockSpacing; }

    // The first block of a container gets half the spacing and the later ones all of it, while the
    // very first block of the document gets none. In a quote with spacing 8 that follows other
    // text, the top margins are 4, 8, 8.
    void blocks(const PlazaMailBlocks& bs, const Frame& f, qreal spacing) {
        bool firstHere = true;
        for (const plaza::mailview::Segment& s : plaza::mailview::segments(bs)) {
            const qreal t = firstHere ? (first ? 0 : spacing / 2) : spacing;
            firstHere = false;
            if (s.isImages) imageRow(s.images, f, t);
            else block(*s.block, f, t);
        }
    }

    void block(const PlazaMailBlock& b, const Frame& f, qreal t) {
        switch (b.kind) {
        case PlazaMailBlock::paragraph:
            newBlock(blockFormat(f, t), baseChar(f, f.font));
            runs(b.runs, baseChar(f, f.font));
            break;
        case PlazaMailBlock::heading: {
            // With the top-level spacing of 10, a later heading of level 1 or 2 gets 16 above it
            // and a deeper one 12.
            QTextBlockFormat bf = blockFormat(f, t + (b.level <= 2 ? 6 : 2));
            bf.setHeadingLevel(b.level);
            newBlock(bf, baseChar(f, headingFont(b.level)));
            runs(b.runs, baseChar(f, headingFont(b.level)));
            break;
        }
        case PlazaMailBlock::list: {
            Frame inner = f;
            inner.left = f.left + 26;
            inner.depth = f.depth + 1;
            for (size_t k = 0; k < b.items.size(); ++k) {
                const PlazaMailBlocks& item = b.items[k];
                // Uses the depth of the enclosing frame, not the inner one, so an outermost bullet
                // list is at depth 0 and a list inside it at depth 1.
                const QString marker = plaza::mailview::listMarker(b.ordered, b.start, qsizetype(k), f.depth);
                // The marker hangs in the margin before the item's first line.
                const qsizetype before = doc->blockCount();
                // Blocks are numbered from 0, so the count before writing is the number the item's
                // first block will get: with 3 blocks present (0 to 2) it is block 3. At the start
                // of the document the item reuses block 0 although the count is already 1, hence
                // the saved flag, which blocks() may clear.
                const bool wasFirst = first;
                blocks(item, inner, 5);
                QTextBlock firstBlock = doc->findBlockByNumber(wasFirst ? 0 : int(before));
                // Once the document has content, an item without blocks adds none, so no block has
                // that number and no marker is written.
                if (!firstBlock.isValid()) continue;
                QTextCursor c(firstBlock);
                QTextBlockFormat bf = firstBlock.blockFormat();
                // The item text sits 26 in from the outer margin and its first line is pulled back
                // by 22, so the marker starts 4 in from that margin and wrapped lines stay aligned
                // with the text.
                bf.setTextIndent(-22);
                // Replaces the half spacing of 2.5 that blocks() gave this block, so items are 5
                // apart; the first item keeps what it was given.
                if (k > 0) bf.setTopMargin(5);
                c.setBlockFormat(bf);
                QTextCharFormat mf = baseChar(f, f.font);
                mf.setForeground(muted);
                mf.setFontFamilies({bodyFont().family()});
                // Inserted last, through a cursor at the start of the block, because the block
                // exists only after the item is written. Qt shifts the Writer's own cursor along
                // with the text, so writing goes on behind the item.
                c.insertText(marker + QStringLiteral("\u2002"), mf);
            }
            break;
        }
        case PlazaMailBlock::quote: {
            Frame inner = f;
            inner.left = f.left + kQuoteIndent;
            inner.quoteLevel = f.quoteLevel + 1;
            inner.mutedText = true;
            // The spacing t is not passed on: the quote has no block of its own, and its first
            // inner block takes its top margin from the 8 given here.
            blocks(b.blocks, inner, 8);
            break;
        }
        case PlazaMailBlock::preformatted: {
            QTextBlockFormat bf = blockFormat(f, t);
            bf.setBackground(subtle);
            // Long lines are not wrapped; the view shows a horizontal scroll bar when needed, and
            // fitHeight adds the height of that bar.
            bf.setNonBreakableLines(true);
            bf.setLeftMargin(f.left);
            QTextCharFormat c = baseChar(f, monoFont());
            newBlock(bf, c);
            // Kept as a single block, so the background runs unbroken behind all lines and the top
            // margin applies once.
            cursor.insertText(QString(b.text).replace(u'\n', QChar::LineSeparator), c);
            break;
        }
        case PlazaMailBlock::table: table(b.tableData, f, t); break;
        case PlazaMailBlock::image: imageRow({&b.imageData}, f, t); break;
        case PlazaMailBlock::signature: {
            // An empty block that carries only the short ruler; the signature's own blocks follow
            // it, muted and in the smaller font.
            QTextBlockFormat rule = blockFormat(f, t + 4);
            rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::FixedLength, 28));
            newBlock(rule, baseChar(f, calloutFont()));
            Frame inner = f;
            inner.mutedText = true;
            inner.font = calloutFont();
            blocks(b.blocks, inner, 4);
            break;
        }
        case PlazaMailBlock::rule: {
            QTextBlockFormat rule = blockFormat(f, t + 4);
            rule.setBottomMargin(4);
            rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                             QTextLength(QTextLength::PercentageLength, 100));
            newBlock(rule, baseChar(f, bodyFont()));
            break;
        }
        }
    }

    void table(const PlazaMailTable& t, const Frame& f, qreal top) {
        int columns = 1;
        // The widest row sets the column count, with a minimum of 1. Shorter rows simply leave
        // their last cells empty.
        for (const auto& row : t.rows) columns = std::max(columns, int(row.size()));
        newBlock(blockFormat(f, top), baseChar(f, bodyFont()));
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setCellSpacing(0);
        tf.setCellPadding(4);
        tf.setLeftMargin(f.left);
        tf.setHeaderRowCount(t.headerRows);
        QTextTable* table = cursor.insertTable(int(t.rows.size()), columns, tf);
        for (int r = 0; r < t.rows.size(); ++r) {
            const bool header = r < t.headerRows;
            QTextCharFormat base = baseChar(f, header ? font(12, QFont::DemiBold) : calloutFont());
            if (header) base.setForeground(muted);
            for (int c = 0; c < t.rows[r].size(); ++c) {
                // runs() writes at the shared cursor, so the cursor itself has to be moved into
                // each cell.
                cursor = table->cellAt(r, c).firstCursorPosition();
                runs(t.rows[r][c], base);
            }
        }
        cursor = table->lastCursorPosition();
        // Leaves the last cell for the block behind the table. Without this step the next newBlock
        // would write inside that cell.
        cursor.movePosition(QTextCursor::NextBlock);
    }

    void imageRow(const QList<const PlazaMailImage*>& row, const Frame& f, qreal t) {
        newBlock(blockFormat(f, t), baseChar(f, captionFont()));
        bool firstTile = true;
        for (const PlazaMailImage* image : row) {
            if (!firstTile) cursor.insertText(QStringLiteral("  "), baseChar(f, captionFont()));
            firstTile = false;
            tile(*image, f);
        }
    }

    // Draws the picture if it has arrived, otherwise a pill of text. An entry whose image is null
    // counts as not arrived. In both forms a link that the alt text misrepresents is replaced by
    // the confirmation address, so the picture and its placeholder lead to the same place.
    void tile(const PlazaMailImage& image, const Frame& f) {
        const QString key = image.key();
        const auto it = images.constFind(key);
        const PlazaMailLoadedImage* loaded = it == images.constEnd() ? nullptr : &*it;
        std::optional<QUrl> target;
        if (image.link) {
            target = image.link;
            if (PlazaMailHTML::isDeceptive(image.alt, *image.link)) target = PlazaMailHTML::confirmationURL(*image.link);
        }
        if (loaded && !loaded->image.isNull()) {
            // The key is percent-encoded so that characters such as # or ? in it do not split the
            // URL. The image format below must use this same name, as that is how the document
            // finds the resource.
            const QUrl name(QStringLiteral("mail-image:") + QString::fromLatin1(QUrl::toPercentEncoding(key)));
            doc->addResource(QTextDocument::ImageResource, name, loaded->image);
            QTextImageFormat fmt;
            fmt.setName(name.toString());
            const int w = plaza::mailview::imageWidth(image, loaded);
            // The proportions come from the stored original size where there is one, since the
            // image held may be a scaled copy. An original of 1200 by 900 drawn 560 wide becomes
            // 420 high.
            const QSize s = loaded->size.isValid() && loaded->size.width() > 0 ? loaded->size : loaded->image.size();
            fmt.setWidth(w);
            if (s.width() > 0) fmt.setHeight(qreal(w) * s.height() / s.width());
            fmt.setToolTip(plaza::ui::plainToolTip(image.link ? QStringLiteral("Opens ") + image.link->toString(QUrl::FullyEncoded)
                                                             : (image.alt.isEmpty() ? QStringLiteral("Image") : image.alt)));
            if (target) {
                fmt.setAnchor(true);
                fmt.setAnchorHref(target->toString(QUrl::FullyEncoded));
            }
            cursor.insertImage(fmt);
            return;
        }
        // Placeholder pill: the title with a picture sign; its tooltip says why it is not shown.
        QTextCharFormat c = baseChar(f, captionFont());
        c.setForeground(muted);
        c.setBackground(subtle);
        c.setToolTip(plaza::ui::plainToolTip(plaza::mailview::imageDetail(image)));
        if (target) {
            c.setAnchor(true);
            c.setAnchorHref(target->toString(QUrl::FullyEncoded));
        }
        const QString sign = image.link ? QStringLiteral("\u2197") : QStringLiteral("\u25A3");
        QString title = plaza::mailview::imageTitle(image);
        // 19 characters, the ellipsis and the last 20 make 40 again, so the end of a long title,
        // often a file extension, stays visible.
        if (title.size() > 40) title = title.left(19) + QStringLiteral("\u2026") + title.right(20);
        cursor.insertText(QStringLiteral("\u2002") + sign + QStringLiteral(" ") + title + QStringLiteral("\u2002"), c);
    }
};

}  // namespace

// Groups neighbouring images: paragraph, image, image, paragraph gives three segments. The
// segments point into the blocks passed in, so they are valid only while that list exists
// unchanged.
std::vector<plaza::mailview::Segment> plaza::mailview::segments(const PlazaMailBlocks& blocks) {
    std::vector<Segment> out;
    for (const PlazaMailBlock& b : blocks) {
        if (b.kind == PlazaMailBlock::image) {
            if (out.empty() || !out.back().isImages) out.push_back({true, nullptr, {}});
            out.back().images.append(&b.imageData);
        } else {
            out.push_back({false, &b, {}});
        }
    }
    return out;
}

QString plaza::mailview::imageTitle(const PlazaMailImage& image) {
    if (!image.alt.isEmpty()) return image.alt;
    if (image.source.kind == PlazaMailImageSource::cid) return QStringLiteral("Inline image");
    if (image.source.kind == PlazaMailImageSource::remote && !image.source.url.host().isEmpty())
        return image.source.url.host();
    return QStringLiteral("Image");
}

// Judges by the kind of source alone and does not know whether a picture has arrived; tile() asks
// for it only when it draws a placeholder.
QString plaza::mailview::imageDetail(const PlazaMailImage& image) {
    switch (image.source.kind) {
    case PlazaMailImageSource::remote: {
        const QString host = image.source.url.host();
        return QStringLiteral("Remote image from ") + (host.isEmpty() ? QStringLiteral("another site") : host) +
               QStringLiteral(" (blocked)");
    }
    case PlazaMailImageSource::cid: return QStringLiteral("Inline attachment (hidden)");
    case PlazaMailImageSource::embedded: return QStringLiteral("Embedded image");
    case PlazaMailImageSource::unsupported: break;
    }
    return QStringLiteral("Image not supported");
}

// Clamped as a 64-bit value before the cast, so a huge declared width cannot wrap. A width of 1200
// gives 560; with neither a declared width nor a picture the result is 1.
int plaza::mailview::imageWidth(const PlazaMailImage& image, const PlazaMailLoadedImage* loaded) {
    qint64 w = 0;
    if (image.width) w = *image.width;
    else if (loaded) w = loaded->size.isValid() ? loaded->size.width() : loaded->image.width();
    return int(std::clamp<qint64>(w, 1, 560));
}

QString plaza::mailview::listMarker(bool ordered, qint64 start, qsizetype position, int depth) {
    if (ordered) {
        qint64 n = 0;
        // Start 3 and position 2 give "5.". A start at the top of the 64-bit range with position 1
        // would overflow and gives the ellipsis instead.
        if (__builtin_add_overflow(start, qint64(position), &n)) return QStringLiteral("\u2026");
        return QString::number(n) + u'.';
    }
    static const QString bullets[3] = {QStringLiteral("\u2022"), QStringLiteral("\u25E6"), QStringLiteral("\u25AA")};
    // In C++ the remainder of a negative number is negative, so 3 is added before the second
    // remainder: depth -1 gives index 2 and depth 4 gives index 1.
    return bullets[((depth % 3) + 3) % 3];
}

QList<std::optional<QUrl>> plaza::mailview::runTargets(const PlazaMailRuns& runs) { return PlazaMailHTML::linkTargets(runs); }

void plaza::mailview::fill(QTextDocument* doc, const PlazaMailBlocks& blocks, const PlazaMailLoadedImages& images) {
    doc->clear();
    doc->setDefaultFont(bodyFont());
    doc->setDocumentMargin(0);
    // Built after clear(), so that its cursor starts in the one empty block which its first flag
    // expects.
    Writer w{doc, QTextCursor(doc), images};
    w.blocks(blocks, Writer::Frame{}, kBlockSpacing);
}

// With widths 50, 50, 50, spacing 8 and width 120, the first two items land at x 0 and 58 and end
// at 108. The third would end at 166, so it opens a row below, at the height of the tallest item
// so far plus 8. An item that ends exactly at the width still fits.
std::vector<plaza::mailview::FlowPlacement> plaza::mailview::flow(const QList<QSize>& sizes, std::optional<int> width,
                                                                  int spacing) {
    std::vector<FlowPlacement> out;
    const qint64 limit = width ? *width : std::numeric_limits<int>::max();
    int x = 0, y = 0, rowHeight = 0, rowWidth = 0;
    bool rowOpen = false;
    for (int i = 0; i < sizes.size(); ++i) {
        QSize s = sizes[i];
        // An item wider than the whole row is cut to the row's width and keeps its height; it then
        // fills a row by itself.
        if (width) s.setWidth(int(std::min<qint64>(s.width(), limit)));
        if (rowOpen) {
            // Summed in 64 bits, because without a width the limit is the largest int and an int
            // sum could overflow before it is compared.
            const qint64 next = qint64(rowWidth) + spacing;
            if (next + s.width() > limit) {
                y += rowHeight + spacing;
                rowHeight = 0;
                x = 0;
            } else {
                x = int(next);
            }
        } else {
            x = 0;
        }
        rowOpen = true;
        out.push_back({i, QPoint(x, y), s});
        rowWidth = x + s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
    return out;
}

// ---- Text view ----

PlazaMailTextView::PlazaMailTextView(QWidget* parent) : QTextBrowser(parent) {
    plaza::mailview::installAccessibleFactory();
    // With this on, QTextBrowser would try to load a clicked link into itself in place of the
    // mail. anchorClicked is still emitted, and the document view forwards it.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    // The view is always made as tall as its text, so scrolling vertically is left to whatever
    // contains it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse |
                            Qt::LinksAccessibleByKeyboard);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    // Tied to the layout object the document has now; giving the view another document or layout
    // would need a new connection.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
}

void PlazaMailTextView::setBlocks(const PlazaMailBlocks& blocks, const PlazaMailLoadedImages& images) {
    {
        // The document fills without being laid out, and is laid out once, at the width it is
        // shown at: a view its layout has not sized yet waits for that width (a long body
        // costs a noticeable moment for each layout).
        const QScopedValueRollback<bool> guard(m_fitting, true);
        document()->setLayoutEnabled(false);
        plaza::mailview::fill(document(), blocks, images);
    }
    // Qt sets WA_Resized once the widget has been given a size. Until then the layout is put off,
    // and the first resizeEvent carries it out.
    m_layoutPending = !testAttribute(Qt::WA_Resized);
    // The guard has to be out of scope by here, since fitHeight returns at once while m_fitting is
    // set.
    if (!m_layoutPending) fitHeight();
}

void PlazaMailTextView::fitHeight() {
    // Setting the text width, enabling the layout and fixing the height can each lead back here
    // through documentSizeChanged or resizeEvent; the flag ends that recursion.
    if (m_fitting) return;
    const QScopedValueRollback<bool> guard(m_fitting, true);
    m_layoutPending = false;
    // The width goes in before the layout is enabled, so that the layout runs at the right width.
    // 600 is used while the viewport has no width.
    document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : 600);
    if (!document()->isLayoutEnabled()) document()->setLayoutEnabled(true);
    // Rounded up, so that a fraction of a pixel does not cut the last line. A visible horizontal
    // scroll bar takes its space from the viewport and is added for the same reason.
    const int h = int(std::ceil(document()->size().height())) + frameWidth() * 2 +
                  (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
    if (h != height()) {
        setFixedHeight(std::max(h, 1));
        updateGeometry();
    }
}

QSize PlazaMailTextView::sizeHint() const {
    // The new content has no layout yet, so the document's size would say nothing about it;
    // fitHeight later calls updateGeometry so that the parent asks again.
    if (m_layoutPending) return {QTextBrowser::sizeHint().width(), 1};
    return {QTextBrowser::sizeHint().width(), int(std::ceil(document()->size().height()))};
}
QSize PlazaMailTextView::minimumSizeHint() const { return {80, 1}; }

void PlazaMailTextView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    fitHeight();
}

void PlazaMailTextView::paintEvent(QPaintEvent* event) {
    QTextBrowser::paintEvent(event);
    // Bars along quoted blocks, one per quote level.
    QPainter p(viewport());
    const QColor bar = [] {
        QColor c = PlazaVisualStyle::blue.current();
        c.setAlphaF(0.35);
        return c;
    }();
    // Block rectangles are in document coordinates. Only the horizontal scroll offset has to be
    // applied, because the view does not scroll vertically.
    const int dx = -horizontalScrollBar()->value();
    auto* layout = document()->documentLayout();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().intProperty(kQuoteLevel);
        if (level <= 0) continue;
        const QRectF r = layout->blockBoundingRect(b);
        // Steps back from the text to the outermost bar: a block at level 2 with margin 30 gives
        // left 0, and its bars are drawn at 0 and 15.
        const qreal left = b.blockFormat().leftMargin() - level * kQuoteIndent;
        for (int l = 0; l < level; ++l)
            p.fillRect(QRectF(dx + left + l * kQuoteIndent, r.top(), 3, r.height()), bar);
    }
}

// ---- Document view ----

PlazaMailDocumentView::PlazaMailDocumentView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_body = new PlazaMailTextView(this);
    m_body->setAccessibleName(QStringLiteral("Message"));
    m_toggle = new QToolButton(this);
    m_toggle->setText(QStringLiteral("\u2026"));
    m_toggle->setFixedSize(34, 16);
    m_toggle->setFocusPolicy(Qt::StrongFocus);
    m_quoted = new PlazaMailTextView(this);
    m_quoted->setAccessibleName(QStringLiteral("Quoted text"));
    m_quoted->setContentsMargins(15, 0, 0, 0);
    layout->addWidget(m_body);
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    layout->addWidget(m_quoted);
    layout->addStretch(1);
    for (PlazaMailTextView* v : {m_body, m_quoted})
        connect(v, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            // The signal goes out before the handler runs, and the handler is optional. Both text
            // views come through here, so links in the quoted history behave like those in the
            // body.
            emit linkActivated(url);
            if (m_linkHandler) m_linkHandler(url);
        });
    // The button only reports the click. Nothing opens until the owner answers with setShowQuoted.
    connect(m_toggle, &QToolButton::clicked, this, &PlazaMailDocumentView::toggleQuotedRequested);
    // Colours are stored in the text formats, so a repaint alone would not pick up a new theme.
    connect(&PlazaTheme::instance(), &PlazaTheme::changed, this, &PlazaMailDocumentView::rebuild);
    rebuild();
}

void PlazaMailDocumentView::setDocument(const PlazaMailDocument& document) {
    // A copy is kept because later changes of theme, pictures or quoted state build from it again.
    // The pictures and the quoted state stay as they were.
    m_document = document;
    rebuild();
}

void PlazaMailDocumentView::setImages(const PlazaMailLoadedImages& images) {
    m_images = images;
    rebuild();
}

void PlazaMailDocumentView::setShowQuoted(bool show) {
    if (m_showQuoted == show) return;
    m_showQuoted = show;
    rebuild();
}

QList<QUrl> PlazaMailDocumentView::blockedRemoteImages() const {
    QList<QUrl> out;
    for (const QUrl& u : m_document.remoteImageURLs())
        if (!m_images.contains(u.toString(QUrl::FullyEncoded))) out.append(u);
    return out;
}

void PlazaMailDocumentView::rebuild() {
    m_body->setBlocks(m_document.blocks, m_images);
    const bool hasQuoted = !m_document.quoted.empty();
    m_toggle->setVisible(hasQuoted);
    const QString label = m_showQuoted ? QStringLiteral("Hide quoted text") : QStringLiteral("Show quoted text");
    m_toggle->setToolTip(label);
    m_toggle->setAccessibleName(label);
    m_quoted->setVisible(hasQuoted && m_showQuoted);
    if (hasQuoted && m_showQuoted) {
        // Wrapped in a quote block so that the history gets the indent, bar and muted colour of a
        // first-level quote. The local copy may go afterwards, since fill() keeps no pointers to
        // the blocks.
        PlazaMailBlocks wrapped{PlazaMailBlock::makeQuote(m_document.quoted)};
        m_quoted->setBlocks(wrapped, m_images);
    } else {
        // A folded history is emptied, not just hidden: it costs no layout, and no text of an
        // earlier mail stays behind in the view.
        m_quoted->setBlocks({}, m_images);
    }
}

// ---- Flow layout ----

PlazaMailFlowLayout::PlazaMailFlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing) {
    // The size and placement methods below take no account of margins, so the layout relies on
    // these being zero.
    setContentsMargins(0, 0, 0, 0);
}

PlazaMailFlowLayout::~PlazaMailFlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void PlazaMailFlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

// Returns null past the end, which is what stops the loop in the destructor. An item taken out
// belongs to the caller.
QLayoutItem* PlazaMailFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

namespace {
// Keeps the order of the items, so the index in each placement leads back to the right item in
// setGeometry.
QList<QSize> hints(const QList<QLayoutItem*>& items) {
    QList<QSize> out;
    for (QLayoutItem* i : items) out.append(i->sizeHint());
    return out;
}
int flowHeight(const std::vector<plaza::mailview::FlowPlacement>& placed) {
    int h = 0;
    // Looks at all placements, as the last item need not be the tallest in its row. With no items
    // the height is 0.
    for (const auto& p : placed) h = std::max(h, p.position.y() + p.size.height());
    return h;
}
}  // namespace

int PlazaMailFlowLayout::heightForWidth(int width) const {
    return flowHeight(plaza::mailview::flow(hints(m_items), width, m_spacing));
}

QSize PlazaMailFlowLayout::sizeHint() const {
    // Without a width everything goes in one row, so the preferred width is that of all items side
    // by side.
    const auto placed = plaza::mailview::flow(hints(m_items), std::nullopt, m_spacing);
    int w = 0;
    for (const auto& p : placed) w = std::max(w, p.position.x() + p.size.width());
    return {w, flowHeight(placed)};
}

QSize PlazaMailFlowLayout::minimumSize() const {
    QSize s;
    // The largest single item is enough, because in a narrow space each item can have a row of its
    // own.
    for (QLayoutItem* i : m_items) s = s.expandedTo(i->minimumSize());
    return s;
}

void PlazaMailFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Runs the same flow as heightForWidth, so the rows placed match the height that was reported
    // for this width. Positions start at 0 and are shifted by the rectangle's corner.
    const auto placed = plaza::mailview::flow(hints(m_items), rect.width(), m_spacing);
    for (const auto& p : placed)
        m_items[p.index]->setGeometry(QRect(rect.topLeft() + p.position, p.size));
}
