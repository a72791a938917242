// Draws a parsed mail document: one QTextDocument per message built from the runs (paragraphs,
// headings, nested lists, quotes, preformatted text, data tables, image tiles, signatures,
// rules), with the folded history behind a toggle. Loads nothing: pictures arrive decoded in
// a map by image key; a missing one is drawn as a placeholder that says why.
#pragma once

#include "mail/reader/mail_document.h"

#include <QHash>
#include <QImage>
#include <QLayout>
#include <QTextBrowser>
#include <QWidget>
#include <functional>

class QTextDocument;
class QToolButton;

struct PlazaMailLoadedImage {
    QImage image;
    QSize size;
};
using PlazaMailLoadedImages = QHash<QString, PlazaMailLoadedImage>;

namespace plaza::mailview {

// What the blocks view draws in one slot: a block, or a row of consecutive images.
struct Segment {
    bool isImages = false;
    const PlazaMailBlock* block = nullptr;
    QList<const PlazaMailImage*> images;
};
std::vector<Segment> segments(const PlazaMailBlocks& blocks);

// Image tile texts and the drawn width (declared width, else the picture's, within 1–560).
QString imageTitle(const PlazaMailImage& image);
QString imageDetail(const PlazaMailImage& image);
int imageWidth(const PlazaMailImage& image, const PlazaMailLoadedImage* loaded);
// "5." for ordered lists (a number that does not fit is shown as "…"), "•", "◦", "▪" by depth.
QString listMarker(bool ordered, qint64 start, qsizetype position, int depth);
// The link target each run is drawn with (the reader's PlazaMailHTML::linkTargets): neighbouring
// runs that share one link are judged as one visible text, links side by side also on the
// word they are drawn in, and a deceptive one goes through the in-app confirmation (no link when that
// cannot be formed).
QList<std::optional<QUrl>> runTargets(const PlazaMailRuns& runs);

// Fills `doc` with the blocks.
void fill(QTextDocument* doc, const PlazaMailBlocks& blocks, const PlazaMailLoadedImages& images);

// Rows of a flow of items: the first item of a row at x 0, each next one `spacing` after the
// previous; an item that would pass `width` starts a new row. No width means one row.
struct FlowPlacement {
    int index = 0;
    QPoint position;
    QSize size;
};
std::vector<FlowPlacement> flow(const QList<QSize>& sizes, std::optional<int> width, int spacing);

}  // namespace plaza::mailview

// A read-only rich-text view of blocks that grows to its content's height.
class PlazaMailTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit PlazaMailTextView(QWidget* parent = nullptr);
    void setBlocks(const PlazaMailBlocks& blocks, const PlazaMailLoadedImages& images);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    bool m_fitting = false;
    bool m_layoutPending = false;
};

// One message body. Link clicks go to the link handler (the mail screen decides with
// PlazaMailHTML::linkDecision); the quoted history's open state belongs to the caller.
class PlazaMailDocumentView : public QWidget {
    Q_OBJECT
public:
    explicit PlazaMailDocumentView(QWidget* parent = nullptr);

    void setDocument(const PlazaMailDocument& document);
    void setImages(const PlazaMailLoadedImages& images);
    void setShowQuoted(bool show);
    void setLinkHandler(std::function<void(const QUrl&)> handler) { m_linkHandler = std::move(handler); }

    const PlazaMailDocument& document() const { return m_document; }
    bool showQuoted() const { return m_showQuoted; }
    PlazaMailTextView* bodyView() const { return m_body; }
    PlazaMailTextView* quotedView() const { return m_quoted; }
    QToolButton* quotedToggle() const { return m_toggle; }
    // Remote images that have no loaded picture yet (what "Show images" would fetch).
    QList<QUrl> blockedRemoteImages() const;

signals:
    void toggleQuotedRequested();
    void linkActivated(const QUrl& url);
    // The "Show images" hook: the user asked for the remote pictures of this message.
    void showImagesRequested();

private:
    void rebuild();

    PlazaMailDocument m_document;
    PlazaMailLoadedImages m_images;
    bool m_showQuoted = false;
    std::function<void(const QUrl&)> m_linkHandler;
    PlazaMailTextView* m_body;
    QToolButton* m_toggle;
    PlazaMailTextView* m_quoted;
};

// Flows widgets in rows (image tiles, attachment chips).
class PlazaMailFlowLayout : public QLayout {
public:
    explicit PlazaMailFlowLayout(QWidget* parent = nullptr, int spacing = 8);
    ~PlazaMailFlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> m_items;
    int m_spacing;
};
