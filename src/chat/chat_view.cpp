/*
 * Builds the chat page: a conversation list on the left, the selected room's header, timeline and
 * composer on the right, and one dialog sheet at a time on top. State lives in PlazaChatModel;
 * clicks, typing and drops turn into calls on it, and its signals come back as rebuild() for the
 * page, syncMessages() for the timeline and syncSheets() for the dialog. These three compare what
 * is wanted with what is shown, so they can run often without disturbing unchanged widgets. The
 * timeline's delegate and the sheets share one media cache for pictures and the playing video.
 * Downloads for saving and opening run as coroutines that check the page still exists after each
 * wait.
 */
#include "chat/chat_view.h"
#include "screenkit/shell_tables.h"

#include "api/rooms.h"
#include "chat/chat_media.h"
#include "chat/chat_model.h"
#include "chat/chat_parts.h"
#include "chat/chat_sheets.h"
#include "chat/chat_timeline.h"
#include "chat/chat_video.h"
#include "design/banners.h"
#include "design/icons.h"
#include "design/buttons.h"
#include "design/plain_text.h"
#include "design/shell_paint.h"
#include "design/tokens.h"
#include "design/widgets.h"
#include "platform/desktop_seams.h"
#include "platform/plugin_library.h"
#include "platform/url_opener.h"
#include "screenkit/huddle_engine.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QFont viewFont(qreal px, QFont::Weight w = QFont::Normal) { return PlazaTokens::Typeface::system(px, w); }

// A column painted in one token colour that follows the appearance.
class Ground : public QWidget {
public:
    Ground(const PlazaColor& token, QWidget* parent, bool rightBorder = false)
        : QWidget(parent), m_token(token), m_border(rightBorder) {
        // Repainting is enough here: the token itself is stored, not a resolved colour, and
        // paintEvent() asks for its current value each time.
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_token.current());
        if (m_border) {
            p.setPen(PlazaTokens::border.current());
            // QRect's right edge lies inside the widget, so on a column 270 wide the line is drawn
            // at x = 269 and not clipped.
            p.drawLine(rect().topRight(), rect().bottomRight());
        }
    }

private:
    PlazaColor m_token;
    bool m_border;
};

QCoro::Task<void> openCopy(QPointer<NativeChatView> view, PlazaChatModel* model, PlazaUrlOpener* urls, PlazaFileDialogs* dialogs,
                           PlazaAttachment file);

}  // namespace

// Returns null in a build without PLAZA_CHAT_MEDIA_LIBRARY, so callers test the result before
// calling it.
ChatVideoFactory chatVideoBackend() {
    // Loaded the first time a video plays, so the media framework stays out of start-up.
#ifdef PLAZA_CHAT_MEDIA_LIBRARY
    static const auto create = reinterpret_cast<ChatVideoFactory>(plazaResolvePluginSymbol(PLAZA_CHAT_MEDIA_LIBRARY, "plaza_create_chat_video"));
    // The static is filled once per process, so the result of the first lookup is kept, a null one
    // included: a library that did not resolve then is not tried again.
    return create;
#else
    return nullptr;
#endif
}

// The order of construction matters. The model comes first because the media cache, list, header
// and composer are built on it; the widgets follow; the signals are connected once everything they
// touch exists; the first rebuild() and syncMessages() come last and read all of it.
NativeChatView::NativeChatView(PlazaAPI& api, Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    // The conversation list (270) and a timeline of 600 beside it.
    PlazaPaneLayout::statePageRoom(this, 270 + 600);
    setAcceptDrops(true);
    // The services were moved into m_services by the initialiser list, so they are read from the
    // member here; the parameter has been emptied.
    PlazaChatModel::Hooks hooks{m_services.signedOut, m_services.canMarkRead, m_services.takeDraft, m_services.takeSearch,
                                m_services.openAgent, m_services.allowAlerts};
    m_model = new PlazaChatModel(api, std::move(hooks), m_services.huddle, this);
    // The model is created before the cache and the delegate, and Qt deletes children in order of
    // creation, so lambdas held by those two can outlive it. The guarded pointer lets them notice.
    QPointer<PlazaChatModel> model(m_model);
    m_media = new ChatMediaCache(
        [model](const QString& room, const PlazaAttachment& file, std::function<void(std::optional<QByteArray>)> done) {
            if (!model) return;
            // Everything the coroutine needs is passed as a parameter and not captured. Parameters
            // are copied into the coroutine's frame, while captures would live in this temporary
            // lambda, which is gone before the download returns.
            [](QPointer<PlazaChatModel> m, QString room, PlazaAttachment file,
               std::function<void(std::optional<QByteArray>)> done) -> QCoro::Task<void> {
                // Stays empty when the download throws or the model has gone. done() is called
                // with it either way, so the requester hears about a failure as an empty optional
                // instead of waiting on.
                std::optional<QByteArray> bytes;
                try {
                    if (m) bytes = co_await downloadMessageFile(m->api(), file.id, room);
                } catch (...) {
                }
                done(std::move(bytes));
            }(model, room, file, std::move(done));
        },
        this);
    // The back end is asked for inside the lambda, not when the page is built, which is what
    // delays loading the library. With no back end the playback is null.
    m_media->setVideoFactory([](const QByteArray& bytes, int rotation, QSize maxFrame, QObject* parent) -> ChatVideoPlayback* {
        const ChatVideoFactory create = chatVideoBackend();
        return create ? create(&bytes, rotation, maxFrame, parent) : nullptr;
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Conversation column.
    auto* column = new Ground(PlazaTokens::background, this, true);
    // The same 270 that statePageRoom() is given above; the two have to change together or the
    // page asks for the wrong width.
    column->setFixedWidth(270);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 12, 0, 10);
    col->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 0, 12, 0);
    auto* title = new PlazaLabel(QStringLiteral("Quill Plaza"), viewFont(15, QFont::Bold), PlazaTokens::foreground, column);
    title->setHeading(true);
    auto* compose = chatIconButton(QStringLiteral("square.and.pencil"), QStringLiteral("New conversation"), 28, 28, column);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(compose);
    col->addLayout(titleRow);
    auto* searchBox = new QWidget(column);
    searchBox->setFixedHeight(28);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(8, 0, 4, 0);
    searchRow->setSpacing(4);
    auto* glass = new QLabel(searchBox);
    glass->setFixedSize(14, 14);
    m_search = new QLineEdit(searchBox);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Find a conversation…"));
    m_search->setAccessibleName(QStringLiteral("Find a conversation"));
    m_clearSearch = chatIconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear search"), 22, 22, searchBox);
    searchRow->addWidget(glass);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clearSearch);
    auto* searchWrap = new QHBoxLayout;
    searchWrap->setContentsMargins(12, 0, 12, 0);
    searchWrap->addWidget(searchBox);
    col->addLayout(searchWrap);
    // Both the icon's pixels and the style sheet have colours baked in, so an appearance change
    // has to produce them anew; a plain repaint would keep the old ones.
    plaza::ui::onThemeChange(searchBox, [searchBox, glass, this] {
        glass->setPixmap(PlazaIcons::pixmap(QStringLiteral("magnifyingglass"), PlazaTokens::mutedForeground.current(), 14,
                                            devicePixelRatioF()));
        searchBox->setStyleSheet(QStringLiteral("QWidget#chatSearch { background: %1; border: 1px solid %2; border-radius: 7px; }"
                                                " QLineEdit { background: transparent; color: %3; }")
                                     .arg(PlazaTokens::card.current().name(), PlazaTokens::border.current().name(),
                                          PlazaTokens::foreground.current().name()));
    });
    // The style sheet's QWidget#chatSearch rule matches by this name. Without it the box would
    // lose its background and border, while the QLineEdit rule would go on working.
    searchBox->setObjectName(QStringLiteral("chatSearch"));
    searchBox->setAttribute(Qt::WA_StyledBackground, true);
    m_rooms = new ChatRoomList(*m_model, column);
    col->addWidget(m_rooms, 1);
    // A child of the list and not part of any layout, so it can lie over the rows. rebuild() fills
    // it, shows or hides it and sets its geometry by hand.
    m_overlay = new QWidget(m_rooms);
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Empty until rebuild() puts a loading or empty state in it. rebuild() casts the layout to
    // QVBoxLayout without a check, so its type must stay the same.
    new QVBoxLayout(m_overlay);
    m_teamButton = new QToolButton(column);
    m_teamButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_teamButton->setToolTip(QStringLiteral("See your team and message anyone"));
    m_teamButton->setCursor(Qt::PointingHandCursor);
    m_teamButton->setMinimumHeight(32);
    m_teamButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_teamButton->setFont(viewFont(14, QFont::DemiBold));
    plaza::ui::onThemeChange(m_teamButton, [this] {
        m_teamButton->setIcon(PlazaIcons::icon(QStringLiteral("person.2"), PlazaTokens::foreground.current()));
        m_teamButton->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px; }"
                           " QToolButton:hover { background: %4; } QToolButton:focus { border: 2px solid %5; }")
                .arg(PlazaTokens::card.current().name(), PlazaTokens::foreground.current().name(),
                     PlazaTokens::border.current().name(), PlazaTokens::muted.current().name(),
                     PlazaTokens::primary.current().name()));
    });
    auto* teamWrap = new QHBoxLayout;
    teamWrap->setContentsMargins(12, 0, 12, 0);
    teamWrap->addWidget(m_teamButton);
    col->addLayout(teamWrap);
    row->addWidget(column);

    // Room pane.
    auto* pane = new Ground(PlazaTokens::card, this);
    auto* paneCol = new QVBoxLayout(pane);
    paneCol->setContentsMargins(0, 0, 0, 0);
    paneCol->setSpacing(0);
    m_header = new ChatHeader(*m_model, pane);
    paneCol->addWidget(m_header);
    auto* rule = new Ground(PlazaTokens::border, pane);
    rule->setFixedHeight(1);
    paneCol->addWidget(rule);
    // The banner's action reloads through the model. Its text is empty here because rebuild() sets
    // the message and visibility from the model's error.
    m_banner = new PlazaErrorBanner(QString(), [this] { m_model->refresh(); }, pane);
    m_banner->setVisible(false);
    paneCol->addWidget(m_banner);
    m_pane = new QStackedWidget(pane);
    paneCol->addWidget(m_pane, 1);
    row->addWidget(pane, 1);

    // The room: timeline above the composer.
    m_roomPage = new QWidget(m_pane);
    auto* roomCol = new QVBoxLayout(m_roomPage);
    roomCol->setContentsMargins(0, 0, 0, 0);
    roomCol->setSpacing(0);
    // Holds the control for older messages. rebuild() swaps its content between nothing, a button
    // and a progress line, and relies on the layout being a QHBoxLayout.
    m_olderRow = new QWidget(m_roomPage);
    auto* olderLayout = new QHBoxLayout(m_olderRow);
    olderLayout->setContentsMargins(0, 8, 0, 4);
    roomCol->addWidget(m_olderRow);
    // Shares the space above the composer with the timeline: both have stretch 1, and rebuild()
    // shows one and hides the other, so the composer stays at the bottom.
    m_emptyTimeline = new QWidget(m_roomPage);
    new QVBoxLayout(m_emptyTimeline);
    roomCol->addWidget(m_emptyTimeline, 1);
    m_timelineModel = new ChatTimelineModel(this);
    m_timeline = new ChatTimelineView(m_roomPage);
    m_timeline->setAccessibleName(QStringLiteral("Messages"));
    m_timeline->setModel(m_timelineModel);
    m_delegate = new ChatMessageDelegate(
        m_timelineModel,
        ChatMessageDelegate::Context{[model] { return model ? model->me() : QString(); },
                                     [model] { return model ? model->selectedRoom() : std::nullopt; }, m_media,
                                     [this](const QString& text) {
                                         if (m_services.clipboard) m_services.clipboard->setText(text);
                                     }},
        m_timeline);
    m_timeline->setItemDelegate(m_delegate);
    roomCol->addWidget(m_timeline, 1);
    m_composer = new ChatComposer(*m_model, [this] { pickFiles(); }, m_roomPage);
    // Leaving the room's huddle from the bar gives the keyboard back to the room.
    m_composer->field()->setProperty(PlazaHuddleEngine::kReturnFocusProperty, true);
    roomCol->addWidget(m_composer);
    m_pane->addWidget(m_roomPage);

    connect(m_media, &ChatMediaCache::loaded, this, [this] {
        // A picture that arrives makes its row taller: a timeline showing the newest message
        // keeps showing it whole.
        const bool stick = m_timeline->atBottom();
        // Row heights remembered from before the picture came would be reused by the layout, so
        // they are dropped first. Whether the view was at the bottom was read before this, because
        // new heights change the scroll range.
        m_delegate->clearSizes();
        m_timeline->relayout();
        m_timeline->viewport()->update();
        if (stick)
            QTimer::singleShot(0, m_timeline, [this] {
                // Lays the rows out now, since the scroll maximum that scrollToBottom() aims at
                // depends on their new heights.
                m_timeline->doItemsLayout();
                m_timeline->scrollToBottom();
            });
    });
    // A new video frame repaints and nothing more. Sizes are not cleared as for a loaded picture,
    // which would mean a full layout for every frame.
    connect(m_media, &ChatMediaCache::frameChanged, m_timeline->viewport(), qOverload<>(&QWidget::update));
    // The model is passed along with the row because onHit() also serves the timelines inside
    // sheets, where the same row number means another message.
    connect(m_timeline, &ChatTimelineView::hitClicked, this,
            [this](int row, ChatRowHit hit, QPoint at) { onHit(row, hit, at, m_timelineModel); });
    connect(m_timeline, &ChatTimelineView::menuRequested, this, [this](int row, QPoint at) {
        if (row >= 0 && row < m_timelineModel->rowCount()) showMessageMenu(m_timelineModel->message(row), at, m_timeline);
    });
    // The maximum must be above 0 because a list that fits the view also sits at value 0. With a
    // range of 0 to 1200, scrolling up to 0 loads a page; with 0 to 0 nothing loads here and the
    // button in m_olderRow remains. The loadingOlder() test keeps repeated arrivals at the top
    // from asking twice.
    connect(m_timeline->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Reaching the top loads the next older page.
        if (value == 0 && m_model->hasOlder() && !m_model->loadingOlder() && m_timelineModel->rowCount() > 0 &&
            m_timeline->verticalScrollBar()->maximum() > 0)
            m_model->loadOlderMessages();
    });
    connect(compose, &QToolButton::clicked, this, [this] { m_model->openNewRoom(QStringLiteral("Direct message")); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) { m_model->setSearch(t); });
    connect(m_clearSearch, &QToolButton::clicked, this, [this] {
        // Clears the model and not the field: rebuild() copies the model's search text back into
        // the field when the model reports the change.
        m_model->setSearch(QString());
        m_search->setFocus();
    });
    connect(m_teamButton, &QToolButton::clicked, this, [this] { m_model->setShowingTeam(true); });
    connect(m_model, &PlazaChatModel::changed, this, [this] { rebuild(); });
    connect(m_model, &PlazaChatModel::messagesChanged, this, [this] { syncMessages(); });
    connect(m_model, &PlazaChatModel::sheetsChanged, this, [this] { syncSheets(); });
    connect(m_model, &PlazaChatModel::selectedRoomChanged, this, [this] {
        // Makes the next syncMessages() see a changed count, so the new room opens at its newest
        // message. Without it, going from a room with 50 messages to another with 50 would look
        // like no change.
        m_lastCount = 0;
        m_media->stopVideo();    // a video does not play on in a room left behind,
        m_media->stopDecodes();  // nor are its pictures decoded
    });
    // The huddle engine is optional. When present, its visibility affects the list rows, which are
    // synced alone instead of through a full rebuild().
    if (m_services.huddle)
        connect(m_services.huddle, &PlazaHuddleEngine::visibleChanged, this, [this] { m_rooms->rows()->sync(); });
    // Read once, when the page is built; a missing setting counts as "standard".
    m_delegate->setTextSize(QSettings().value(QStringLiteral("plaza.textSize"), QStringLiteral("standard")).toString());
    // Shows the state the model already has, since no signal has reached this page yet.
    rebuild();
    syncMessages();
}

// The sheet was built on the model, delegate and media cache, which are children of this page. It
// is deleted here, while they still exist; the children themselves go after this body has run.
NativeChatView::~NativeChatView() {
    m_model->stop();
    if (m_sheet) delete m_sheet;
}

void NativeChatView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->start();
    // A page that is shown takes the keyboard on its first control (unless the user is already
    // in it), so typing after navigation reaches the page, not the sidebar.
    QTimer::singleShot(0, this, [this] {
        // The timer fires on a later turn of the event loop, and the page may have been hidden
        // again by then.
        if (!isVisible()) return;
        if (QWidget* focus = QApplication::focusWidget(); focus && (focus == this || isAncestorOf(focus))) return;
        // The focus chain is a ring through the whole window, so the walk ends on coming back to
        // this page, and widgets outside it are passed over. The first visible, enabled descendant
        // that accepts Tab gets the focus; if there is none, focus stays where it was.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (!isAncestorOf(w) || !w->isVisibleTo(this) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    });
}

// Qt also sends a hide event when the window is minimised, and isVisible() stays true then. In
// that case the video pauses but the model keeps running; it is stopped only when the page itself
// is hidden, for example by navigating away. showEvent() starts it again.
void NativeChatView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_media->pauseVideo();
    if (!isVisible()) m_model->stop();
}

void NativeChatView::rebuild() {
    const PlazaChatModel& m = *m_model;
    // The rows are synced first because the search for the selected room's row just below reads
    // them.
    m_rooms->rows()->sync();
    // The keyboard row follows the selected room only while the list is without focus; otherwise a
    // change in the model would pull the row away from someone moving through the list with the
    // keys.
    if (const int i = m.selectedRoom() ? m_rooms->rows()->rowOfRoom(*m.selectedRoom()) : -1; i >= 0 && !m_rooms->hasFocus())
        m_rooms->setKeyboardRow(i);
    // Comparing first matters while the user types: setText() moves the cursor to the end, which
    // would disturb an edit in the middle of the text.
    if (m_search->text() != m.search()) {
        // Without the block, setText() would emit textChanged and send the same text back to the
        // model as a new search.
        const QSignalBlocker block(m_search);
        m_search->setText(m.search());
    }
    m_clearSearch->setVisible(!m.search().isEmpty());
    int active = 0;
    for (const PlazaChatPerson& p : m.people()) active += p.active ? 1 : 0;
    m_teamButton->setText(QStringLiteral("Team · ") + QString::number(active));
    m_teamButton->setAccessibleName(QStringLiteral("Team, ") + QString::number(active) + QStringLiteral(" active"));

    // The list's overlay.
    QString overlayKind;
    // Loading is shown only over an empty list, so a refresh with rooms present leaves them in
    // view. The no-match kind waits until the search has finished, and it carries the search text:
    // going from "nomatch:ab" to "nomatch:abc" counts as a new kind and renews the message that
    // quotes it.
    if (m.loading() && m.rooms().isEmpty()) overlayKind = QStringLiteral("loading");
    else if (m.rooms().isEmpty()) overlayKind = QStringLiteral("empty");
    else if (!m.search().isEmpty() && m.filteredRooms().isEmpty() && m.searchHits().isEmpty() && !m.searching())
        overlayKind = QStringLiteral("nomatch:") + m.search();
    // The kind last built is stored on the widget itself. While it is unchanged the content is
    // left alone, so focus on its button survives the many calls to rebuild().
    if (m_overlay->property("kind").toString() != overlayKind) {
        m_overlay->setProperty("kind", overlayKind);
        auto* layout = static_cast<QVBoxLayout*>(m_overlay->layout());
        // takeAt() hands the layout item to the caller, and a layout item does not own its widget,
        // so both have to be deleted.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (overlayKind == QLatin1String("loading")) {
            layout->addWidget(new PlazaLoadingState(QStringLiteral("Loading conversations…"), m_overlay));
        } else if (overlayKind == QLatin1String("empty")) {
            layout->addWidget(new PlazaEmptyState(QStringLiteral("No conversations yet"), QStringLiteral("bubble.left.and.bubble.right"),
                                                  QStringLiteral("Start a direct message or a channel with your team."),
                                                  QStringLiteral("New conversation"),
                                                  [this] { m_model->openNewRoom(QStringLiteral("Direct message")); }, m_overlay));
        } else if (!overlayKind.isEmpty()) {
            layout->addWidget(new PlazaEmptyState(QStringLiteral("No match"), QStringLiteral("magnifyingglass"),
                                                  QStringLiteral("No conversation or message matches “") + m.search() +
                                                      QStringLiteral("”."),
                                                  std::nullopt, {}, m_overlay));
        }
        m_overlay->setVisible(!overlayKind.isEmpty());
    }
    if (m_overlay->isVisible()) {
        const QRect vp = m_rooms->viewport()->geometry();
        const int top = overlayKind == QLatin1String("loading") || overlayKind == QLatin1String("empty") ? 110 : 150;
        // At a top of 110, a viewport 600 high gives the overlay 490. One 250 high would leave
        // 140, which is raised to 160, so the overlay then reaches past the lower edge.
        m_overlay->setGeometry(0, top, vp.width(), std::max(160, vp.height() - top));
        m_overlay->raise();
    }

    m_header->sync();
    m_banner->setVisible(!m.error().isEmpty());
    m_banner->setMessage(m.error());

    // The room pane.
    QWidget* want = nullptr;
    // The order decides. Loading wins over a selected room, but only while there are no messages,
    // so a refresh does not replace a conversation being read. "choose" means rooms exist and none
    // is selected; "none" means there are no rooms either.
    const QString paneKind = m.loading() && m.messages().isEmpty() ? QStringLiteral("loading")
                             : m.selectedRoom()                      ? QStringLiteral("room")
                             : !m.rooms().isEmpty()                  ? QStringLiteral("choose")
                                                                     : QStringLiteral("none");
    if (paneKind == QLatin1String("room")) {
        want = m_roomPage;
    } else {
        QWidget* current = m_pane->currentWidget();
        // A placeholder page of the right kind is reused, so repeated calls do not pile up pages
        // in the stack or take focus from a button on it.
        if (current != m_roomPage && current && current->property("kind").toString() == paneKind) {
            want = current;
        } else {
            if (paneKind == QLatin1String("loading"))
                want = new PlazaLoadingState(QStringLiteral("Loading conversations…"), m_pane);
            else if (paneKind == QLatin1String("choose"))
                want = new PlazaEmptyState(QStringLiteral("Choose a conversation"), QStringLiteral("bubble.left.and.bubble.right"),
                                           QStringLiteral("Pick a channel or direct message from the list."), std::nullopt, {},
                                           m_pane);
            else
                want = new PlazaEmptyState(QStringLiteral("No conversations yet"), QStringLiteral("bubble.left.and.bubble.right"),
                                           QStringLiteral("Start a direct message or a channel and it will appear here."),
                                           QStringLiteral("New conversation"),
                                           [this] { m_model->openNewRoom(QStringLiteral("Direct message")); }, m_pane);
            want->setProperty("kind", paneKind);
            m_pane->addWidget(want);
        }
    }
    if (m_pane->currentWidget() != want) {
        QWidget* old = m_pane->currentWidget();
        m_pane->setCurrentWidget(want);
        // Placeholder pages are made when needed and thrown away, but m_roomPage is kept for the
        // life of the view: it holds the timeline, its scroll position and the composer.
        // deleteLater() leaves the old page alive until control is back in the event loop.
        if (old && old != m_roomPage) old->deleteLater();
    }

    // Older-page control and the empty-room state.
    const bool empty = m.messages().isEmpty();
    // An empty kind means there is nothing older to load. An unset property also reads as an empty
    // string, so nothing is built on the first pass in that case.
    QString olderKind = !m.hasOlder() ? QString() : m.loadingOlder() ? QStringLiteral("loading") : QStringLiteral("button");
    if (m_olderRow->property("kind").toString() != olderKind) {
        m_olderRow->setProperty("kind", olderKind);
        auto* layout = static_cast<QHBoxLayout*>(m_olderRow->layout());
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout->addStretch(1);
        if (olderKind == QLatin1String("loading")) {
            layout->addWidget(new PlazaInlineProgress(QStringLiteral("Loading earlier messages…"), m_olderRow));
        } else if (!olderKind.isEmpty()) {
            auto* b = new PlazaButton(QStringLiteral("Load earlier messages"),
                                      PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small}, m_olderRow);
            connect(b, &QPushButton::clicked, this, [this] { m_model->loadOlderMessages(); });
            layout->addWidget(b);
        }
        layout->addStretch(1);
    }
    // With no messages shown, the row stays hidden even if older ones exist; the empty state below
    // takes the space.
    m_olderRow->setVisible(!olderKind.isEmpty() && !empty);
    QString emptyKind;
    if (empty) {
        // An empty list means "no messages yet" only once the loaded room is the selected one.
        // Before that it is still loading, or failed if the model has an error. The room's name is
        // part of the kind, so a renamed room gets its text rebuilt.
        if (m.loadedRoom() == m.selectedRoom()) emptyKind = QStringLiteral("hello:") + (m.room() ? m.room()->name : QString());
        else if (m.error().isEmpty()) emptyKind = QStringLiteral("loading");
        else emptyKind = QStringLiteral("failed");
    }
    if (m_emptyTimeline->property("kind").toString() != emptyKind) {
        m_emptyTimeline->setProperty("kind", emptyKind);
        auto* layout = static_cast<QVBoxLayout*>(m_emptyTimeline->layout());
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (emptyKind.startsWith(QLatin1String("hello:"))) {
            const QString name = m.room() ? m.room()->name : QStringLiteral("this conversation");
            layout->addWidget(new PlazaEmptyState(QStringLiteral("No messages yet"), QStringLiteral("text.bubble"),
                                                  QStringLiteral("Say hello to start the conversation in ") + name + QStringLiteral("."),
                                                  std::nullopt, {}, m_emptyTimeline));
        } else if (emptyKind == QLatin1String("loading")) {
            layout->addWidget(new PlazaLoadingState(QStringLiteral("Loading messages…"), m_emptyTimeline));
        } else if (emptyKind == QLatin1String("failed")) {
            layout->addWidget(new PlazaEmptyState(QStringLiteral("Messages could not load"), QStringLiteral("wifi.exclamationmark"),
                                                  QStringLiteral("Check your connection, then retry."), QStringLiteral("Retry"),
                                                  [this] { m_model->loadMessages(); }, m_emptyTimeline));
        }
    }
    m_emptyTimeline->setVisible(empty);
    m_timeline->setVisible(!empty);
    m_composer->sync();
    // An open sheet shows the same model, so it is brought up to date as well. Opening and closing
    // sheets is left to syncSheets().
    if (m_sheet) {
        if (auto* s = qobject_cast<ChatSheet*>(m_sheet.data())) s->sync();
    }
}

void NativeChatView::syncMessages() {
    // Read before setMessages(), because the new rows change the scroll range and the old position
    // could no longer be told.
    const bool stick = m_timeline->atBottom();
    // The row at the top of the view, to keep it in place when older rows arrive above it.
    QString anchor;
    int anchorOffset = 0;
    if (const QModelIndex top = m_timeline->indexAt(QPoint(4, 4)); top.isValid()) {
        anchor = m_timelineModel->message(top.row()).id;
        // Usually zero or negative, as the top row is often partly scrolled out: a row that begins
        // 30 pixels above the view gives -30.
        anchorOffset = m_timeline->visualRect(top).top();
    }
    m_timelineModel->setMessages(m_model->messages(), m_model->newFromSeq());
    const int count = m_timelineModel->rowCount();
    // Older rows are inserted above, so the same scroll value would now show other messages. The
    // anchor is found again by id, because its row number has changed, and it needs a finished
    // layout for scrollTo() to land correctly.
    if (m_model->loadingOlder() && !anchor.isEmpty()) {
        m_timeline->doItemsLayout();
        const int row = m_timelineModel->rowOf(anchor);
        if (row >= 0) {
            m_timeline->scrollTo(m_timelineModel->index(row), QAbstractItemView::PositionAtTop);
            QScrollBar* bar = m_timeline->verticalScrollBar();
            // scrollTo() has put the anchor's top edge at the top of the view. With an offset of
            // -30 the value grows by 30, which hides the same 30 pixels as before.
            bar->setValue(bar->value() - anchorOffset);
        }
        // Recorded before leaving, so the added older rows are not taken for new messages on the
        // next call and the view does not jump to the bottom.
        m_lastCount = count;
        return;
    }
    // Going from 50 to 51 messages scrolls down wherever the view was. With the count unchanged,
    // as after an edit, it scrolls only if the newest message was already in view, so someone
    // reading further up is not moved.
    if ((count != m_lastCount && !m_model->loadingOlder() && count > 0) || (stick && count > 0)) {
        // A new message (or a newly opened room) brings the newest row into view, once the
        // rows have their heights.
        QTimer::singleShot(0, m_timeline, [this] {
            if (m_timelineModel->rowCount() == 0) return;
            m_timeline->doItemsLayout();
            m_timeline->scrollToBottom();
        });
    }
    m_lastCount = count;
}

void NativeChatView::onHit(int row, const ChatRowHit& hit, QPoint at, ChatTimelineModel* timeline) {
    // The row comes from a click on a timeline whose content can change, so it is checked against
    // the model that was passed in.
    if (row < 0 || row >= timeline->rowCount()) return;
    // A copy, because the calls below may change the model's messages while this one is still in
    // use.
    const PlazaMessage m = timeline->message(row);
    switch (hit.kind) {
    case ChatRowHit::Kind::chip: {
        const auto reactions = m.reactions.value_or(QList<PlazaReaction>{});
        // A chip works as a toggle: if the reaction is already mine it is removed, otherwise mine
        // is added.
        if (hit.index < reactions.size()) m_model->react(m, reactions[hit.index].emoji, !reactions[hit.index].mine);
        break;
    }
    case ChatRowHit::Kind::threadLink:
    case ChatRowHit::Kind::reply: m_model->openThread(m); break;
    case ChatRowHit::Kind::save: m_model->saveMessage(m, !m.saved.value_or(false)); break;
    case ChatRowHit::Kind::react: showReactMenu(m, at); break;
    case ChatRowHit::Kind::edit: m_model->beginEdit(m); break;
    case ChatRowHit::Kind::remove: m_model->askDelete(m); break;
    case ChatRowHit::Kind::fileCard:
        if (hit.index >= 0 && hit.index < m.attachments.size()) saveAttachment(m.attachments[hit.index]);
        break;
    case ChatRowHit::Kind::image: openAttachment(row, hit.index, timeline); break;
    case ChatRowHit::Kind::none: break;
    }
}

void NativeChatView::showReactMenu(const PlazaMessage& m, QPoint at) {
    auto* picker = new ChatEmojiPicker(QStringLiteral("Add a reaction"), PlazaChatModel::quickReactions(), this);
    // The message is captured by value, since the picker stays open after this method returns and
    // the row may change meanwhile. A pick here only adds a reaction; removing one goes through
    // its chip or the message menu.
    connect(picker, &ChatEmojiPicker::picked, this, [this, m](const QString& e) { m_model->react(m, e, true); });
    picker->popup(at);
}

void NativeChatView::showMessageMenu(const PlazaMessage& m, QPoint at, ChatTimelineView* view) {
    if (m.deleted_at) return;
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu cannot be deleted here; it deletes itself when closed.
    // Its actions capture the message by value for the same reason.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Message actions"));
    if (m_model->threadable(m)) menu->addAction(QStringLiteral("Reply in thread"), this, [this, m] { m_model->openThread(m); });
    QMenu* react = menu->addMenu(QStringLiteral("React"));
    react->setAccessibleName(QStringLiteral("React"));
    // Each reaction with its name beside it: read out as "Thumbs up", not as a bare symbol.
    for (const QString& e : PlazaChatModel::quickReactions())
        react->addAction(e + QStringLiteral("  ") + ChatRules::emojiName(e), this, [this, m, e] { m_model->react(m, e, true); });
    // Keyboard users reach the chips and files from here too.
    const auto reactions = m.reactions.value_or(QList<PlazaReaction>{});
    for (const PlazaReaction& r : reactions) {
        if (!r.mine) continue;
        menu->addAction(plaza::ui::literalText(QStringLiteral("Remove your reaction ") + r.emoji), this, [this, m, r] { m_model->react(m, r.emoji, false); });
    }
    // Fixed when the menu is built, so the action does what its label says even if the message's
    // saved state changes while the menu is open.
    const bool saved = m.saved.value_or(false);
    menu->addAction(saved ? QStringLiteral("Remove from saved") : QStringLiteral("Save message"), this,
                    [this, m, saved] { m_model->saveMessage(m, !saved); });
    menu->addAction(QStringLiteral("Copy"), this, [this, m] {
        if (m_services.clipboard) m_services.clipboard->setText(m.body);
    });
    if (view && !m.body.isEmpty()) {
        // Part of the text: the keyboard selects in the selectable copy.
        QPointer<ChatTimelineView> target(view);
        // The row is looked up by id when the action runs, because rows may have been added or
        // removed while the menu was open. The view is guarded too: one belonging to a sheet can
        // be closed in that time.
        menu->addAction(QStringLiteral("Select text"), this, [target, m] {
            if (!target) return;
            if (auto* rows = qobject_cast<ChatTimelineModel*>(target->model())) target->selectText(rows->rowOf(m.id));
        });
    }
    if (m.reply_count > 0 && m_model->threadable(m))
        menu->addAction(QStringLiteral("Open thread"), this, [this, m] { m_model->openThread(m); });
    const std::optional<QString> room = m_model->selectedRoom();
    for (const PlazaAttachment& a : m.attachments) {
        // Pictures get "Open" and videos that play in place get "Play" or "Pause"; both go through
        // openMedia(), which chooses the path again from the file. Both need a selected room,
        // while "Save" is offered for every attachment.
        if (room && ChatMessageDelegate::showsInlineImage(a)) {
            menu->addAction(plaza::ui::literalText(QStringLiteral("Open ") + a.name), this, [this, a] { openMedia(a); });
        } else if (room && ChatMessageDelegate::playsInline(a) &&
                   m_media->videoState(*room, a) != ChatMediaCache::VideoState::refused) {
            // (A video of another kind is only saved: its "Save" item follows.)
            const bool playing = m_media->videoPlaying(*room, a);
            menu->addAction(plaza::ui::literalText((playing ? QStringLiteral("Pause ") : QStringLiteral("Play ")) + a.name), this,
                            [this, a] { openMedia(a); });
            // "Stop" belongs to a video that is active, playing or paused. stopVideo() takes no
            // file, as the cache is asked to stop its video as a whole.
            if (m_media->videoActive(*room, a))
                menu->addAction(plaza::ui::literalText(QStringLiteral("Stop ") + a.name), this, [this] { m_media->stopVideo(); });
        }
        menu->addAction(plaza::ui::literalText(QStringLiteral("Save ") + a.name), this, [this, a] { saveAttachment(a); });
    }
    // Editing and deleting are offered only for one's own messages that carry a version.
    if (m_model->isMine(m) && m.version) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Edit"), this, [this, m] { m_model->beginEdit(m); });
        menu->addAction(QStringLiteral("Delete"), this, [this, m] { m_model->askDelete(m); });
    }
    menu->popup(at);
}

namespace {

// The arguments are taken by value because the caller drops the task at once and returns; the
// coroutine's frame must hold its own copies across the waits.
QCoro::Task<void> saveTo(QPointer<NativeChatView> view, PlazaChatModel* model, PlazaFileDialogs* dialogs, PlazaAttachment file) {
    const std::optional<QByteArray> bytes = co_await model->downloadAttachment(file);
    // Tested after each wait, as the page can be closed while a download or a dialog is pending.
    // The model is a child of the view, so the view still being there also vouches for the raw
    // model pointer. No bytes means there is nothing to save.
    if (!view || !bytes) co_return;
    const std::optional<QString> path = co_await dialogs->chooseSaveLocation(
        view, QStringLiteral("Save attachment"), PlazaFileDialogs::safeFileName(file.name, QStringLiteral("file")));
    // No path means the user chose no location, which is not an error and shows nothing.
    if (!view || !path) co_return;
    const QString failure = PlazaFileDialogs::writeFile(*path, *bytes);
    // writeFile() reports failure as text, and an empty string means the file was written. The
    // message appears in the page's banner through the model.
    if (!failure.isEmpty()) model->setError(failure);
}

QCoro::Task<void> openCopy(QPointer<NativeChatView> view, PlazaChatModel* model, PlazaUrlOpener* urls, PlazaFileDialogs* dialogs,
                           PlazaAttachment file) {
    const std::optional<QByteArray> bytes = co_await model->downloadAttachment(file);
    if (!view || !bytes) co_return;
    // The downloaded bytes are tested together with the file's description, so the decision does
    // not rest on the name alone.
    if (!chatMediaOpens(*bytes, file)) {
        // Not a kind that is safe to open: offered for saving instead, never run.
        if (!dialogs) co_return;
        const std::optional<QString> path = co_await dialogs->chooseSaveLocation(
            view, QStringLiteral("Save attachment"), PlazaFileDialogs::safeFileName(file.name, QStringLiteral("file")));
        if (!view || !path) co_return;
        const QString failure = PlazaFileDialogs::writeFile(*path, *bytes);
        if (!failure.isEmpty()) model->setError(failure);
        co_return;
    }
    // The desktop opens files by path, so the bytes have to be on disk first. If no copy can be
    // made, the user is told through the banner.
    const std::optional<QString> path = chatMediaCopy(*bytes, file);
    if (!path) {
        model->setError(QStringLiteral("Could not save a copy of ") + file.name + QStringLiteral(" to open it."));
        co_return;
    }
    const QUrl url = QUrl::fromLocalFile(*path);
    // The opener service is optional; without it Qt's own desktop service opens the file.
    if (urls) urls->open(url);
    else QDesktopServices::openUrl(url);
}

}  // namespace

void NativeChatView::saveAttachment(const PlazaAttachment& file) {
    // Saving needs a file dialog, so without that service nothing is downloaded either.
    if (!m_services.files) return;
    saveTo(QPointer<NativeChatView>(this), m_model, m_services.files, file);
}

void NativeChatView::openAttachment(int row, int index, ChatTimelineModel* timeline) {
    const PlazaMessage& m = timeline->message(row);
    if (index < 0 || index >= m.attachments.size()) return;
    openMedia(m.attachments[index]);
}

// Chooses between two ways of showing a file. Pictures, files that do not play in place and
// anything without a selected room are downloaded and opened outside the page. Other files go to
// the media cache, which knows a video by its room and file, hence the need for a room.
void NativeChatView::openMedia(const PlazaAttachment& file) {
    const std::optional<QString> room = m_model->selectedRoom();
    if (!room || !ChatMessageDelegate::playsInline(file) || ChatMessageDelegate::showsInlineImage(file)) {
        openCopy(QPointer<NativeChatView>(this), m_model, m_services.urls, m_services.files, file);
        return;
    }
    // One call both starts and pauses, which is why the menu's "Play" and "Pause" lead to the same
    // method. The results handled below are those where the video cannot play in place.
    switch (m_media->toggleVideo(*room, file)) {
    case ChatMediaCache::Toggle::refused:
        // Not a video the service sends: never handed to the media framework, only saved.
        saveAttachment(file);
        break;
    case ChatMediaCache::Toggle::unavailable:
        // No media back end here: the desktop's own player opens a private copy instead.
        openCopy(QPointer<NativeChatView>(this), m_model, m_services.urls, m_services.files, file);
        break;
    default: break;
    }
}

void NativeChatView::pickFiles() {
    if (!m_services.files) return;
    PlazaFileDialogs::chooseFilesThen(*m_services.files, this, QStringLiteral("Attach files"), QString(), true,
                                      [this](const QStringList& paths) { m_model->attachPaths(paths); });
}

// Qt delivers the drop only if the drag was accepted here, so this is where a drop without a
// selected room is turned away. One local file among the URLs is enough to accept.
void NativeChatView::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_model->selectedRoom() || !event->mimeData()->hasUrls()) return;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void NativeChatView::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Filtered again, because a drag accepted for one local file may carry other URLs: two files
    // and a web link attach the two files.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    m_model->attachPaths(paths);
}

// ---- sheets

void NativeChatView::syncSheets() {
    // The model can have several of these states set at once, but one sheet is shown, and the
    // first match wins. Starting an edit while a thread is open therefore replaces the thread's
    // sheet; if the thread is still selected when the edit ends, its sheet is built again.
    const PlazaChatModel& m = *m_model;
    QString want;
    if (m.editing()) want = QStringLiteral("edit");
    else if (m.showingDelete()) want = QStringLiteral("delete");
    else if (m.selectedThread()) want = QStringLiteral("thread");
    else if (m.showingNewRoom()) want = QStringLiteral("newRoom");
    else if (m.showingTeam()) want = QStringLiteral("team");
    else if (m.showingMeeting()) want = QStringLiteral("meeting");
    else if (m.roomSettings()) want = m.confirmingArchive() ? QStringLiteral("archive") : QStringLiteral("settings");
    else if (m.showingDirectSettings()) want = QStringLiteral("direct");
    else if (m.gifQuery()) want = QStringLiteral("gif");
    // The right sheet is already open, or none is wanted and none is recorded: just refresh it. If
    // the kind matches but the sheet has gone, the code goes on and builds a new one.
    if (want == m_sheetKind && (m_sheet || want.isEmpty())) {
        if (auto* s = qobject_cast<ChatSheet*>(m_sheet.data())) s->sync();
        return;
    }
    closeSheet();
    // Set after closeSheet(), which clears it, and before the sheet is built. The finished handler
    // compares against this to tell its own sheet from a later one.
    m_sheetKind = want;
    if (want.isEmpty()) return;
    // Sheets get the page's own delegate and media cache, so sizes and pictures are shared, and
    // their clicks and menu requests return to the same handlers with the sheet's own timeline.
    m_sheet = chatBuildSheet(want, *m_model, this, m_delegate, m_media,
                             [this](int row, ChatRowHit hit, QPoint at, ChatTimelineModel* t) { onHit(row, hit, at, t); },
                             [this](const PlazaMessage& msg, QPoint at, ChatTimelineView* view) { showMessageMenu(msg, at, view); });
    if (!m_sheet) return;
    QPointer<QDialog> sheet = m_sheet;
    const QString kind = want;
    connect(m_sheet, &QDialog::finished, this, [this, sheet, kind] {
        // Dismissed by the user: reset what shows it.
        if (m_sheetKind != kind) return;
        // Cleared before the model is told, because the calls below can lead straight back into
        // syncSheets(), which must find no sheet recorded. Dismissing "archive", for instance,
        // only ends the confirmation; with the room settings still set, the wanted sheet becomes
        // "settings" again.
        m_sheetKind.clear();
        m_sheet = nullptr;
        PlazaChatModel& model = *m_model;
        if (kind == QLatin1String("edit")) model.closeEdit();
        else if (kind == QLatin1String("delete")) model.cancelDelete();
        else if (kind == QLatin1String("thread")) model.closeThread();
        else if (kind == QLatin1String("newRoom")) model.closeNewRoom();
        else if (kind == QLatin1String("team")) model.setShowingTeam(false);
        else if (kind == QLatin1String("meeting")) model.closeMeeting();
        else if (kind == QLatin1String("settings")) model.closeRoomSettings();
        else if (kind == QLatin1String("archive")) model.setConfirmingArchive(false);
        else if (kind == QLatin1String("direct")) model.closeDirectSettings();
        else if (kind == QLatin1String("gif")) model.closeGifPicker();
        if (sheet) sheet->deleteLater();
    });
    // open() returns at once, unlike exec(), so the result arrives through the finished signal
    // connected above.
    m_sheet->open();
}

void NativeChatView::closeSheet() {
    if (!m_sheet) return;
    QPointer<QDialog> sheet = m_sheet;
    // Both members are cleared before close(), which emits finished while it runs. The handler
    // then sees a different kind and does not treat this as a dismissal by the user, which would
    // reset the model.
    m_sheet = nullptr;
    m_sheetKind.clear();
    sheet->close();
    // Checked again because the guarded pointer turns null if closing has already destroyed the
    // dialog.
    if (sheet) sheet->deleteLater();
}
