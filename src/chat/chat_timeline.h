// The message timeline: a list model over the loaded messages (each time read once, the row
// layout flags kept per row) and the painted delegate that draws every row — dividers, avatar
// or hover time, author line, body, attachments with inline pictures and file cards, reaction
// chips, thread link and the hover action bar — with hit testing for its clickable parts.
// One QListView row per message; no widget per message.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "chat/chat_rules.h"
#include "records/chat.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

class ChatTimelineModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { MessageIDRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Applies a new list: unchanged leading and trailing rows stay (an older page put in
    // front is an insertion at the top, a newer page an insertion or replacement at the
    // end), so the view keeps its scroll position.
    void setMessages(const QList<PlazaMessage>& messages, std::optional<qint64> newFrom);
    // Drawing choices of the rows (the thread sheet shows no thread links for its root).
    void setThreadRoot(const std::optional<QString>& id);

    const QList<PlazaMessage>& messages() const { return m_messages; }
    const PlazaMessage& message(int row) const { return m_messages.at(row); }
    const std::optional<QDateTime>& time(int row) const { return m_times.at(row); }
    const ChatRowLayout& layout(int row) const { return m_layouts.at(row); }
    // A number that names what the row shows: its message, its row flags and the thread root's
    // choices. It changes whenever one of them does, and no other row ever had it.
    quint32 stamp(int row) const { return m_stamps.at(row); }
    const std::optional<QString>& threadRoot() const { return m_threadRoot; }
    int rowOf(const QString& id) const;

private:
    void recomputeLayouts(qsizetype from, qsizetype to);
    quint32 nextStamp() { return ++m_lastStamp; }

    QList<PlazaMessage> m_messages;
    QList<std::optional<QDateTime>> m_times;
    QList<ChatRowLayout> m_layouts;
    QList<quint32> m_stamps;
    quint32 m_lastStamp = 0;
    std::optional<qint64> m_newFrom;
    std::optional<QString> m_threadRoot;
};

class QMovie;
class ChatVideoPlayback;

// Downloaded inline pictures of the open page: at most 120 decoded images, keyed by room and
// attachment id; failures remembered so they are not fetched again while the page lives.
// Animated GIFs play: a few movies at a time, each paused while its row is not painted.
class ChatMediaCache : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<void(const QString& room, const PlazaAttachment& file,
                                     std::function<void(std::optional<QByteArray>)> done)>;
    explicit ChatMediaCache(Fetch fetch, QObject* parent = nullptr);
    ~ChatMediaCache() override;
    // The picture, when loaded; starts a download when it is neither loaded, loading nor failed.
    const QImage* image(const QString& room, const PlazaAttachment& file);
    bool failed(const QString& room, const PlazaAttachment& file) const;
    // The picture when it is loaded already; never starts a download.
    const QImage* cached(const QString& room, const PlazaAttachment& file) const;

    // The pictures being decoded are no longer wanted (the room was left): each decode stops at
    // its next read, and a picture stopped so is fetched again when it is next painted.
    void stopDecodes();

    // Animations playing or paused (tests).
    int movieCount() const { return int(m_movies.size()); }
    bool animated(const QString& room, const PlazaAttachment& file) const;

    // Inline videos. A video is downloaded when its row is first painted and checked from its
    // bytes (MP4 with H.264 and AAC only); it plays in its row, one at a time.
    enum class VideoState { loading, ready, refused, failed };
    // Its state; starts the download when it is not known yet.
    VideoState video(const QString& room, const PlazaAttachment& file);
    VideoState videoState(const QString& room, const PlazaAttachment& file) const;
    // The size it is shown at: 280 × 158 while loading, the track's size turned by its
    // rotation once known (never enlarged, longest side 280), a short strip when refused.
    QSize videoSize(const QString& room, const PlazaAttachment& file) const;
    using VideoFactory = std::function<ChatVideoPlayback*(const QByteArray& bytes, int rotation, QSize maxFrame, QObject* parent)>;
    // How players are made (the media back end, loaded on first use); none: videos cannot play.
    void setVideoFactory(VideoFactory factory) { m_videoFactory = std::move(factory); }
    enum class Toggle { playing, paused, loading, refused, unavailable };
    // Plays the video (stopping any other), or pauses it while it plays.
    Toggle toggleVideo(const QString& room, const PlazaAttachment& file);
    // Stops the playing or paused video; false when there is none.
    bool stopVideo();
    // Pauses the playing video (its page went away, or its row left the view).
    void pauseVideo();
    // Its row was painted just now (a playing video whose row is not painted for a while pauses).
    void markVideoSeen(const QString& room, const PlazaAttachment& file);
    bool videoPlaying(const QString& room, const PlazaAttachment& file) const;
    // Whether this video has a player (playing or paused).
    bool videoActive(const QString& room, const PlazaAttachment& file) const;
    // Its latest frame while it has a player; null otherwise.
    const QImage* videoFrame(const QString& room, const PlazaAttachment& file) const;

signals:
    void loaded();
    // An animated picture or a video moved on to its next frame, or a video started or
    // stopped (repaint, no relayout).
    void frameChanged();

private:
    void startMovie(const QString& key, const QByteArray& bytes);
    void pauseUnseen();
    void fetchVideo(const QString& room, const PlazaAttachment& file, bool playWhenReady);
    Toggle startVideo(const QString& key);

    struct Video {
        VideoState state = VideoState::loading;
        QSize size;  // display size of the track (before the 280-point rule)
        int rotation = 0;
    };
    QHash<QString, Video> m_videos;
    QCache<QString, QByteArray> m_videoBytes{48 * 1024};  // checked bytes, by cost in KiB
    VideoFactory m_videoFactory;
    QPointer<ChatVideoPlayback> m_player;
    QString m_playerKey;
    QString m_playWhenReady;
    QImage m_playerFrame;
    qint64 m_playerSeen = 0;  // when its row was last painted (ms since the epoch)
    QTimer* m_unseenCheck = nullptr;

    struct Movie {
        QMovie* movie = nullptr;
        qint64 seen = 0;  // when its row was last painted (ms since the epoch)
    };
    QHash<QString, Movie> m_movies;
    QList<QString> m_movieOrder;  // oldest first
    Fetch m_fetch;
    // Decoded pictures and current frames, by cost in KiB (96 MB at most).
    mutable QCache<QString, QImage> m_images{96 * 1024};
    QSet<QString> m_loading;
    QSet<QString> m_failed;
    // Set to stop the decodes under way; replaced by a fresh one each time it is set.
    std::shared_ptr<std::atomic<bool>> m_stopDecodes = std::make_shared<std::atomic<bool>>(false);
};

// What a point of a row hits.
struct ChatRowHit {
    enum class Kind { none, chip, threadLink, fileCard, image, save, react, reply, edit, remove };
    Kind kind = Kind::none;
    int index = -1;  // the chip or attachment
    QRect rect;
};

class ChatMessageDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Context {
        std::function<QString()> me;
        std::function<std::optional<QString>()> room;  // the open room (inline media)
        ChatMediaCache* media = nullptr;
        std::function<void(const QString&)> copy;  // plain text to the clipboard
    };
    ChatMessageDelegate(ChatTimelineModel* model, Context context, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    using ActionBar = QList<QPair<ChatRowHit::Kind, QRect>>;

    void setHovered(const std::optional<QString>& id) { m_hovered = id; }
    const std::optional<QString>& hovered() const { return m_hovered; }
    // What the point `pos` (in the row's coordinates, row rect `rect`) hits.
    ChatRowHit hit(const QRect& rect, int row, const QPoint& pos) const;
    // The row's first inline picture or video (row rect `rect`): what Return and Space act on
    // (kind none when the row shows none).
    ChatRowHit firstMedia(const QRect& rect, int row) const;
    // The hover action bar of a row (row rect `rect`): its buttons over the message's top right
    // corner, kept whole inside `viewport`. Empty for a deleted message.
    ActionBar actionBar(const QRect& rect, int row, const QRect& viewport) const;
    void paintActionBar(QPainter* painter, int row, const ActionBar& bar) const;
    // Where the row's text is drawn (empty: nothing to select) and in which font.
    QRect selectableText(const QRect& rect, int row) const;
    QFont bodyFont() const;
    // The row whose text lies under its selectable copy (its painted text is left out).
    void setSelecting(const std::optional<QString>& id) { m_selecting = id; }
    // Text size scale: "standard", "large", "larger".
    void setTextSize(const QString& size);
    void clearSizes() { m_sizes.clear(); }
    const Context& context() const { return m_context; }
    QString textSize() const { return m_textSize; }

    // A timeline of more than this many rows is measured lazily: a row counts an estimate of its
    // text until it is settled (comes into sight, or is scrolled to); a shorter one is measured
    // exactly from the start, so its scroll range is exact.
    static constexpr int kMeasuredWhole = 400;
    bool measuresLazily() const { return m_model && m_model->rowCount() > kMeasuredWhole; }
    // Measures the row exactly, at the widths the view measured it at, unless it was; true when
    // its height is not what the view was given for it. A row the view has not measured since
    // it changed is left for the view's next layout.
    bool settle(int row);
    // Whether the row was measured exactly at every width it was measured at.
    bool settled(int row) const;
    // The widths the row was measured at since it last changed (at most two), and its height at
    // the latest of them.
    QList<int> measuredWidths(int row) const;
    std::optional<int> measuredHeight(int row) const;

    static bool showsInlineImage(const PlazaAttachment& a);
    // An MP4 of at most 5 MiB: played in its row, at its track's size and rotation.
    static bool playsInline(const PlazaAttachment& a);

private:
    struct Geometry;
    Geometry layoutRow(const QRect& rect, int row, bool exact = true) const;
    void paintVideo(QPainter* painter, const QRect& rect, const QString& room, const PlazaAttachment& file, bool hovered) const;

    ChatTimelineModel* m_model;
    Context m_context;
    std::optional<QString> m_hovered;
    std::optional<QString> m_selecting;
    QString m_textSize = QStringLiteral("standard");
    qreal m_bodySize = 16;
    qreal m_timeSize = 12;
    // Row heights, by row (moved with the rows as they come and go), each with what the measure
    // read: the row's stamp (its message, flags and thread choices), whether it is the first
    // row, the state of its inline media, and the width. A row whose stamp, place or pictures
    // changed is measured again.
    struct RowSize {
        quint32 stamp = 0;
        uint media = 0;
        bool first = false;
        quint8 newer = 0;  // the slot measured last
        // Two widths: the view lays rows out at one and asks for a row's rectangle at another.
        struct At {
            int width = -1;
            int height = 0;
            bool exact = false;
        } at[2];
    };
    // The row's entry when it still holds (at the widths it holds), else null.
    const RowSize* sizeOf(int row) const;
    int measure(int row, int width, bool exact) const;
    // The height of the body text at `width` (exact: laid out; else estimated from its letters).
    int bodyHeight(const QString& body, int width, bool exact) const;
    int chipWidth(const QString& text) const;
    uint mediaState(const PlazaMessage& m) const;
    mutable QList<RowSize> m_sizes;
    // The body face's measures (read again when the face changes: the text size, the system's
    // font): one line's laid-out height and the advances of plain Latin letters (0: not read
    // yet, negative: not in the face).
    struct BodyFace {
        QFont font;
        int line = 0;
        qreal average = 0;
        std::array<qreal, 0x180> advances{};
    };
    mutable BodyFace m_face;
    // Reaction chips' widths by their text (an emoji's advance is read from its picture).
    mutable QHash<QString, int> m_chipWidths;
};

class QTextEdit;

// The list view of the timeline: hover tracking, the hovered row's action bar (drawn over the
// rows, inside the visible area), clicks on the painted parts, and text selection: pressing on
// a message's text opens a read-only selectable copy of it right over the painted text (one
// editor for the whole view, never one per row), so it can be selected and copied.
class ChatTimelineView : public QListView {
    Q_OBJECT
public:
    explicit ChatTimelineView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    void relayout() { scheduleDelayedItemsLayout(); }
    // With a long room (its rows measured lazily), the rows that will be in sight are measured
    // exactly before the list paints and before it scrolls to a row; laying out measures the
    // newest screen of rows first.
    void doItemsLayout() override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    bool atBottom() const;

    // The hovered row's action bar in viewport coordinates (empty: none shown).
    ChatMessageDelegate::ActionBar actionBar() const;
    // Opens the selectable copy of the row's text with all of it selected and the keyboard
    // focus in it (false: the row has no text).
    bool selectText(int row);
    // The selectable copy while it is open, else null.
    QTextEdit* textSelection() const { return m_selectionID.isEmpty() ? nullptr : m_selection; }
    void closeSelection();

signals:
    void hitClicked(int row, ChatRowHit hit, QPoint globalPos);
    void menuRequested(int row, QPoint globalPos);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChatMessageDelegate* rowDelegate() const;
    ChatTimelineModel* timelineModel() const;
    int hoveredRow() const;
    ChatRowHit barHit(const QPoint& pos) const;
    // What the point hits: the action bar first, then the row under it (`row` set, -1: none).
    ChatRowHit hitAt(const QPoint& pos, int* row) const;
    void updateHover(const QPoint& pos);
    void openSelection(int row);
    void placeSelection();
    void forward(QMouseEvent* event);
    // Measures rows `first` to `last` exactly; lays the rows out again when a height changed
    // (true then).
    bool settleRows(int first, int last);
    void settleInSight();

    bool m_settling = false;
    QTextEdit* m_selection = nullptr;
    QString m_selectionID;
    QString m_selectionBody;
    bool m_dragging = false;
};
