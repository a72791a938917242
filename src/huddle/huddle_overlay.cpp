/*
 * Turns the huddle engine's state into three widgets: an invitation banner, an in-call bar and the
 * video tiles inside the bar. Control runs one way round: a button starts an engine operation, the
 * engine emits a signal, and a refresh reads the engine again and rewrites the widgets, so a click
 * handler does not change labels itself. The bar keeps picture updates apart from everything else,
 * because they need neither new texts nor a new tile layout. The engine is held by reference and
 * has to outlive the painting and refreshing done here; work started from the bar's buttons goes
 * through a QPointer instead.
 */
#include "huddle/huddle_overlay.h"

#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/widgets.h"
#include "huddle/native_huddle.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

PlazaButtonStyle small(PlazaButtonStyle::Variant v) { return {v, PlazaButtonStyle::Size::small}; }

// Starts an engine operation from a button; the engine never throws.
template <class F> void run(F f) {
    // The functor is a parameter, not a capture, so it is moved into the coroutine frame and lives
    // until the operation ends. A capture would belong to the temporary lambda and be gone after
    // the first suspension. The returned task is dropped, so the caller gets no result and does
    // not wait.
    [](F f) -> QCoro::Task<void> { co_await f(); }(std::move(f));
}

}  // namespace

std::optional<PlazaHuddleState> huddleRinging(const QList<PlazaHuddleState>& visible, const std::optional<QString>& roomID,
                                              const QSet<QString>& dismissed) {
    for (const PlazaHuddleState& h : visible) {
        // A missing flag counts as false: without `ringing` the huddle is passed over, without
        // `joined` it may still ring.
        if (!h.ringing.value_or(false) || h.joined.value_or(false)) continue;
        // Both sides are optional, and two empty ones compare equal, so a huddle without a room is
        // also passed over while no room is joined.
        if (h.room_id == roomID) continue;
        // Dismissal goes by huddle id rather than by room, so a huddle with another id in the same
        // room still rings.
        if (h.id && dismissed.contains(*h.id)) continue;
        return h;
    }
    return std::nullopt;
}

// --- tile -------------------------------------------------------------------------------------

NativeHuddleTile::NativeHuddleTile(const QString& name, QWidget* parent)
    : QWidget(parent), m_name(name), m_spinner(new PlazaSpinner(16, this)) {
    setFixedSize(280, 176);
    setAccessibleName(name);
    plaza::ui::setAccessibleRole(this, QAccessible::Graphic);
    // One placement is enough because the size is fixed. The spinner sits at x = 132 and covers y
    // = 66 to 82, just above the caption that paintEvent() starts at y = 88.
    m_spinner->move((280 - 16) / 2, 176 / 2 - 22);
}

void NativeHuddleTile::setName(const QString& name) {
    m_name = name;
    setAccessibleName(name);
    update();
}

// A null image is valid and puts the tile back into its waiting state, with the spinner and the
// caption shown again.
void NativeHuddleTile::setFrame(const QImage& frame) {
    m_frame = frame;
    m_spinner->setVisible(m_frame.isNull());
    update();
}

void NativeHuddleTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = plaza::ui::roundedRect(rect(), 8);
    p.fillPath(shape, Qt::black);
    // Set before the picture and the label are drawn, so that neither paints over the rounded
    // corners.
    p.setClipPath(shape);
    if (!m_frame.isNull()) {
        // Fit the picture into the tile, keeping its proportions.
        QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
        // Centres the picture and leaves the rest black. A 1280 x 720 frame becomes 280 x 157 at
        // (0, 9); an upright 720 x 1280 one becomes 99 x 176 at (90, 0).
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, m_frame);
    } else {
        p.setPen(QColor(255, 255, 255, 204));
        p.setFont(PlazaTokens::Typeface::small());
        p.drawText(QRect(0, height() / 2, width(), 20), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Connecting video…"));
    }
    QFont font = PlazaTokens::Typeface::small();
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const QFontMetrics fm(font);
    // The 26 pixels are 8 of margin on either side plus 10 of padding inside the label. The
    // longest text is thus 254 wide, its label 264, and the label ends at x = 272 in a tile of
    // 280.
    const QString text = fm.elidedText(m_name, Qt::ElideRight, width() - 26);
    const QRect label(8, height() - 8 - fm.height() - 10, fm.horizontalAdvance(text) + 10, fm.height() + 10);
    p.fillPath(plaza::ui::roundedRect(label, 5), QColor(0, 0, 0, 166));
    p.setPen(Qt::white);
    p.drawText(label, Qt::AlignCenter, text);
}

// --- invitation -------------------------------------------------------------------------------

NativeHuddleInvitation::NativeHuddleInvitation(NativeHuddle& engine, std::function<void(QString)> join, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_joinRoom(std::move(join)) {
    setAccessibleName(QStringLiteral("Zerizi Dezu invitation"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* symbol = new PlazaSymbolView(QStringLiteral("waveform.circle.fill"), 22, PlazaTokens::success, this);
    plaza::ui::setAccessibleHidden(symbol);
    row->addWidget(symbol);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new PlazaLabel(QStringLiteral("Zerizi Dezu invitation"), PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, this);
    m_room = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this);
    column->addWidget(title);
    column->addWidget(m_room);
    row->addLayout(column);
    m_notNow = new PlazaButton(QStringLiteral("Not now"), small(PlazaButtonStyle::Variant::outline), this);
    m_join = new PlazaButton(QStringLiteral("Join"), small(PlazaButtonStyle::Variant::primary), this);
    row->addWidget(m_notNow);
    row->addWidget(m_join);
    // Declining is remembered in this widget only; the engine is not told. The refresh then offers
    // the next ringing huddle, if there is one, or hides the banner.
    connect(m_notNow, &QPushButton::clicked, this, [this] {
        if (m_ringing && m_ringing->id) m_dismissed.insert(*m_ringing->id);
        refresh();
    });
    // The banner is not hidden here: it goes when the engine reports a changed room or list. The
    // callback takes its room id by value, so a refresh that replaces m_ringing during the call
    // leaves the argument intact.
    connect(m_join, &QPushButton::clicked, this, [this] {
        if (m_ringing && m_ringing->room_id && m_joinRoom) m_joinRoom(*m_ringing->room_id);
    });
    connect(&engine, &NativeHuddle::visibleChanged, this, &NativeHuddleInvitation::refresh);
    connect(&engine, &NativeHuddle::roomIDChanged, this, &NativeHuddleInvitation::refresh);
    refresh();
}

void NativeHuddleInvitation::refresh() {
    m_ringing = huddleRinging(m_engine.visible(), m_engine.roomID(), m_dismissed);
    // Joining needs a room id, so a ringing huddle without one is kept in m_ringing but not shown.
    const bool show = m_ringing && m_ringing->room_id;
    if (show) m_room->setText(m_ringing->room_name.value_or(QStringLiteral("Conversation")));
    setVisible(show);
}

// --- bar --------------------------------------------------------------------------------------

NativeHuddleBar::NativeHuddleBar(NativeHuddle& engine, std::function<QString()> ownID, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_ownID(std::move(ownID)) {
    setAccessibleName(QStringLiteral("Zerizi Dezu"));
    auto* column = new QVBoxLayout(this);
    // The one pixel at the top keeps the children off the border line that paintEvent() draws
    // there.
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);

    m_tileArea = new QScrollArea(this);
    m_tileArea->setFixedHeight(200);
    m_tileArea->setFrameShape(QFrame::NoFrame);
    m_tileArea->setWidgetResizable(true);
    m_tileArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tileArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip is the bar's own card surface (painted by the bar), with the client's thin
    // scroll bar when the tiles are wider than the window.
    m_tileArea->setAutoFillBackground(false);
    m_tileArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    plaza::ui::styleScrollBars(m_tileArea);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_tileRow = new QWidget;
    m_tileRow->setObjectName(QStringLiteral("huddleTileRow"));

    m_tileLayout = new QHBoxLayout(m_tileRow);
    m_tileLayout->setContentsMargins(12, 12, 12, 12);
    m_tileLayout->setSpacing(10);
    m_sharing = new PlazaLabel(QStringLiteral("Your display is being shared"), PlazaTokens::Typeface::small(),
                               PlazaTokens::mutedForeground, m_tileRow);
    m_sharing->setFixedWidth(200);
    m_sharing->setWordWrap(true);
    // Only a starting state: refreshTiles() empties this layout and adds its own stretch on each
    // run.
    m_tileLayout->addStretch(1);
    m_tileArea->setWidget(m_tileRow);
    // Set after setWidget, which turns the fill on (in the style's grey).
    m_tileRow->setAutoFillBackground(false);
    m_tileArea->viewport()->setAutoFillBackground(false);
    column->addWidget(m_tileArea);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(16, 10, 16, 10);
    controls->setSpacing(12);
    auto* symbol = new PlazaSymbolView(QStringLiteral("waveform.circle.fill"), 20, PlazaTokens::success, this);
    plaza::ui::setAccessibleHidden(symbol);
    controls->addWidget(symbol);
    m_room = new PlazaLabel(QString(), PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, this);
    m_room->setSingleLine();
    controls->addWidget(m_room);
    m_count = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this);
    m_count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // on the room name's line
    controls->addWidget(m_count);
    controls->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_mute = new PlazaButton(QStringLiteral("Mute"), small(PlazaButtonStyle::Variant::outline), this);
    m_camera = new PlazaButton(QStringLiteral("Camera on"), small(PlazaButtonStyle::Variant::outline), this);
    m_screen = new PlazaButton(QStringLiteral("Share screen"), small(PlazaButtonStyle::Variant::outline), this);
    m_leave = new PlazaButton(QStringLiteral("Leave"), small(PlazaButtonStyle::Variant::destructive), this);
    for (PlazaButton* b : {m_mute, m_camera, m_screen, m_leave}) buttons->addWidget(b);
    controls->addLayout(buttons);
    column->addLayout(controls);
    // The notice on a line of its own under the controls, as many lines as it needs: beside
    // the buttons a narrow window cut it ("… enable it in" at 1000 x 600).
    m_notice = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::warning, this);
    m_notice->setWordWrap(true);
    // The left margin adds up the controls row's margin (16), symbol (20) and spacing (12), so the
    // notice starts at x = 48, under the room name.
    m_notice->setContentsMargins(16 + 20 + 12, 0, 16, 10);
    column->addWidget(m_notice);

    // The handlers hold a guarded pointer, so a click after the engine is gone does nothing.
    QPointer<NativeHuddle> engineGuard(&engine);
    connect(m_mute, &QPushButton::clicked, this, [engineGuard] {
        if (engineGuard) run([engineGuard] { return engineGuard->toggleMute(); });
    });
    connect(m_camera, &QPushButton::clicked, this, [engineGuard] {
        if (engineGuard) run([engineGuard] { return engineGuard->toggleCamera(); });
    });
    connect(m_screen, &QPushButton::clicked, this, [this, engineGuard] {
        if (!engineGuard) return;
        // Stopping takes effect at once; only starting to share goes through the confirmation.
        if (engineGuard->screenOn()) run([engineGuard] { return engineGuard->toggleScreen(); });
        else shareScreen();
    });
    connect(m_leave, &QPushButton::clicked, this, [engineGuard] {
        if (engineGuard) run([engineGuard] { return engineGuard->leave(); });
    });
    // A braced list in a loop needs one pointer type for all its entries, so signals named through
    // the two classes stay in separate lists.
    for (auto signal : {&PlazaHuddleEngine::roomIDChanged, &PlazaHuddleEngine::visibleChanged,
                        &PlazaHuddleEngine::noticeChanged, &PlazaHuddleEngine::cameraOnChanged})
        connect(&engine, signal, this, &NativeHuddleBar::refresh);
    for (auto signal : {&NativeHuddle::stateChanged, &NativeHuddle::statusChanged, &NativeHuddle::mutedChanged,
                        &NativeHuddle::screenOnChanged})
        connect(&engine, signal, this, &NativeHuddleBar::refresh);
    // New pictures go straight to the existing tiles. Sending them through refresh() would lay the
    // whole strip out again for each frame.
    connect(&engine, &NativeHuddle::videoChanged, this, &NativeHuddleBar::refreshFrames);
    // Repainting is enough for the bar's own surface, since paintEvent() asks for the current
    // colours each time.
    plaza::ui::onThemeChange(this, [this] { update(); });
    refresh();
}

QString NativeHuddleBar::summary() const { return m_count->text(); }

QString NativeHuddleBar::shareConfirmationText() const {
    if (m_engine.sharesWholeDisplay())
        return QStringLiteral("Everything on your whole display, this window included, will be visible to people in the call.");
    return QStringLiteral("Your desktop will ask what to share. What you pick will be visible to people in the call.");
}

void NativeHuddleBar::shareScreen() {
    // With an answer function set, the decision is taken synchronously and no dialog appears; a
    // false answer leaves sharing off.
    if (m_confirm) {
        if (m_confirm()) startSharing();
        return;
    }
    // Window-modal without a nested loop; the bar (and the dialog with it) may go away meanwhile.
    PlazaDialog::confirm(this,
                         {QStringLiteral("Share your entire display?"), shareConfirmationText(), QStringLiteral("Share display"),
                          PlazaConfirmation::Kind::ordinary},
                         [this] { startSharing(); });
}

// The engine call is a toggle, so this may be called only when sharing is off; shareScreen() is
// reached from the button only in that state. The pointer is checked inside the coroutine, and the
// closure holding it stays alive in the frame of run().
void NativeHuddleBar::startSharing() {
    QPointer<NativeHuddle> engine(&m_engine);
    run([engine]() -> QCoro::Task<void> {
        if (engine) co_await engine->toggleScreen();
    });
}

QList<NativeHuddleTile*> NativeHuddleBar::tiles() const {
    QList<NativeHuddleTile*> out;
    for (const auto& [key, tile] : m_tiles) out.append(tile);
    return out;
}

// Asks whether the strip was hidden explicitly, not whether it is on screen, so the answer also
// holds while the bar itself is not shown.
bool NativeHuddleBar::tilesShown() const { return !m_tileArea->isHidden(); }

// Rewrites everything from the engine without comparing old and new values, so it can run on any
// signal, in any order and repeatedly.
void NativeHuddleBar::refresh() {
    m_room->setText(m_engine.roomName());
    const QList<PlazaHuddleParticipant> people = m_engine.participants();
    m_count->setText(QString::number(people.size()) + QStringLiteral(" in call · ") + m_engine.status());
    m_notice->setText(m_engine.notice());
    m_notice->setVisible(!m_engine.notice().isEmpty());
    m_mute->setText(m_engine.muted() ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    m_mute->setAccessibleName(m_engine.muted() ? QStringLiteral("Unmute microphone") : QStringLiteral("Mute microphone"));
    m_camera->setText(m_engine.cameraOn() ? QStringLiteral("Camera off") : QStringLiteral("Camera on"));
    m_camera->setAccessibleName(m_engine.cameraOn() ? QStringLiteral("Turn camera off") : QStringLiteral("Turn camera on"));
    m_screen->setText(m_engine.screenOn() ? QStringLiteral("Stop sharing") : QStringLiteral("Share screen"));
    m_screen->setAccessibleName(m_screen->text());
    refreshTiles();
}

void NativeHuddleBar::refreshTiles() {
    const QString own = m_ownID ? m_ownID() : QString();
    const QList<PlazaHuddleParticipant> people = m_engine.participants();
    // Sharing the own display counts too, although it has no tile: the strip must be open for the
    // sharing note.
    bool anyVideo = m_engine.cameraOn() || m_engine.screenOn();
    for (const PlazaHuddleParticipant& p : people) anyVideo = anyVideo || p.video || p.screen;
    m_tileArea->setVisible(anyVideo);

    // The wanted tiles, in order; existing tiles are kept (and reused) by key.
    QList<QPair<QString, QString>> wanted;  // key, name
    if (m_engine.cameraOn()) wanted.append({QStringLiteral("you"), QStringLiteral("You")});
    for (const PlazaHuddleParticipant& p : people) {
        // The own camera already has the "you" tile, so the own entry would show it twice. With an
        // empty own id nobody is left out.
        if (!own.isEmpty() && p.user_id == own) continue;
        // The screen comes before the camera: user "u1" with both on gives "u1|screen", then
        // "u1|camera".
        if (p.screen) wanted.append({p.user_id + QStringLiteral("|screen"), p.name + QStringLiteral(" · Screen")});
        if (p.video) wanted.append({p.user_id + QStringLiteral("|camera"), p.name});
    }
    QList<QPair<QString, NativeHuddleTile*>> next;
    for (const auto& [key, name] : wanted) {
        NativeHuddleTile* tile = nullptr;
        for (qsizetype i = 0; i < m_tiles.size(); ++i)
            if (m_tiles[i].first == key) {
                // Taking a reused tile out of m_tiles leaves only the unwanted ones there after
                // the loop. With "you" and "a|camera" present and "a|camera" and "b|camera"
                // wanted, the tile of a is kept, one for b is made, and "you" remains to be
                // deleted.
                tile = m_tiles.takeAt(i).second;
                break;
            }
        if (!tile) tile = new NativeHuddleTile(name, m_tileRow);
        // Needed for reused tiles, whose participant may have been renamed under the same key.
        tile->setName(name);
        next.append({key, tile});
    }
    // Must run before m_tiles is overwritten, which would lose the last pointers to these tiles.
    // They are destroyed once control is back in the event loop.
    for (const auto& [key, tile] : m_tiles) tile->deleteLater();
    m_tiles = next;
    // Lay out: the own camera, the sharing note, then the others.
    while (m_tileLayout->count() > 0) m_tileLayout->takeAt(0);
    int index = 0;
    // "you" can only be the first key, as it is appended before the participants. The index moves
    // on to 1 here so the loop below does not add that tile again.
    if (!m_tiles.isEmpty() && m_tiles.first().first == QLatin1String("you")) m_tileLayout->addWidget(m_tiles[index++].second);
    m_sharing->setVisible(m_engine.screenOn());
    if (m_engine.screenOn()) m_tileLayout->addWidget(m_sharing);
    for (; index < m_tiles.size(); ++index) m_tileLayout->addWidget(m_tiles[index].second);
    m_tileLayout->addStretch(1);
    // A child created after its parent was shown stays hidden until it is shown explicitly.
    for (const auto& [key, tile] : m_tiles) tile->show();
    // Gives new tiles a picture right away if the engine already has one, without waiting for the
    // next video signal.
    refreshFrames();
}

void NativeHuddleBar::refreshFrames() {
    for (const auto& [key, tile] : m_tiles) {
        if (key == QLatin1String("you")) {
            tile->setFrame(m_engine.localCameraFrame());
            continue;
        }
        // Splits at the last bar, so a user id that contains one stays whole: "a|b|camera" gives
        // user "a|b" and the camera.
        const qsizetype bar = key.lastIndexOf(QLatin1Char('|'));
        tile->setFrame(m_engine.videoFrame(key.left(bar), key.mid(bar + 1) == QLatin1String("screen")));
    }
}

void NativeHuddleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::card.current());
    p.fillRect(QRect(0, 0, width(), 1), PlazaTokens::border.current());
}
