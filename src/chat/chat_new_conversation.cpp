/*
 * Starts a direct message or a channel, and makes sure a request whose answer was lost is not
 * simply sent a second time. User actions reach the model through its setters and create(). The
 * model answers with its changed signal, on which the sheet's sync() redraws from the model's
 * state. A write goes through fixed steps: read the room list, register a flight with the holds,
 * send the request, land the flight, then open the room or show a message. The holds belong to the
 * API object, not to a sheet, so a write left unclear by one sheet is seen by the next. Coroutines
 * here can outlast the sheet, so they check a QPointer after a wait before touching members.
 */
#include "chat/chat_new_conversation.h"

#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/rooms.h"
#include "api/team.h"
#include "api/write_holds.h"
#include "chat/chat_writes.h"
#include "api/write_seen.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/tones.h"
#include "design/widgets.h"
#include "screenkit/navigation.h"
#include "screenkit/settle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

// Takes the callbacks by value and moves them into members. The settled handler has the model as
// its context object, so it is disconnected when the model is destroyed.
PlazaNewConversationModel::PlazaNewConversationModel(Mode mode, PlazaAPI& api, PlazaNavigation& navigation,
                                                     std::function<void()> signedOut, std::function<void()> close,
                                                     QObject* parent)
    : QObject(parent), m_mode(mode), m_api(api), m_navigation(navigation), m_signedOut(std::move(signedOut)),
      m_close(std::move(close)) {
    // A room list read by any screen tells about a channel held from this sheet or an earlier one.
    connect(&m_api.holds(), &PlazaWriteHolds::settled, this, [this](const PlazaWriteReading& reading) {
        // Readings for other kinds of write are ignored. A channel reading is handled in both
        // modes, a direct one in dm mode alone.
        const bool direct = ChatWrites::kindOf(reading.write) == ChatWrites::Kind::direct;
        if (reading.key != ChatWrites::channelKey() && !direct) return;
        // A direct message held from any screen is told by the sheet that starts them.
        if (direct && m_mode != Mode::dm) return;
        // Both parts are needed: a write that happened but came without a room id has nothing to
        // open, so it falls through and shows its text.
        if (reading.happened && !reading.id.isEmpty()) {
            // It was made before the answer was lost: open it, as after a clear answer.
            opened(reading.id);
            return;
        }
        m_error = reading.text;
        emit changed();
    });
}

// Marks the model as finished and hands the room to the chat page. The room id must be stored
// before restartChat(). The navigation pointer and the close callback are copied to locals first,
// because after close() no member may be read.
void PlazaNewConversationModel::opened(const QString& room) {
    m_done = true;
    QSettings().setValue(QStringLiteral("plaza.lastRoom.") + me(), room);
    PlazaNavigation* navigation = &m_navigation;
    const std::function<void()> close = m_close;
    if (close) close();  // may destroy this sheet
    navigation->restartChat();
}

QString PlazaNewConversationModel::unclearMessage() { return ChatWrites::channelUnclearText(); }
QString PlazaNewConversationModel::notMadeMessage() { return ChatWrites::channelMissedText(); }

// Without a session this is empty. Then no teammate with a real id is taken for the user, and the
// settings key ends at its dot.
QString PlazaNewConversationModel::me() const { return m_api.session() ? m_api.session()->id : QString(); }

QList<PlazaTeammate> PlazaNewConversationModel::teammates() const {
    QList<PlazaTeammate> out;
    for (const PlazaTeammate& t : m_team)
        if (t.active && t.id != me()) out.append(t);
    return out;
}

// The own entry comes from the whole team list, so unlike the others it is taken without looking
// at its active flag. The filter then runs over the combined list, so typing can hide the own
// entry too. Matching is a case-blind substring search over name, space, e-mail: " ANN " becomes
// "ann" and finds "Joanna".
QList<PlazaTeammate> PlazaNewConversationModel::directChoices() const {
    QList<PlazaTeammate> all;
    for (const PlazaTeammate& t : m_team)
        if (t.id == me()) {
            all.append(t);
            break;
        }
    all.append(teammates());
    const QString needle = m_filter.trimmed().toLower();
    if (needle.isEmpty()) return all;
    QList<PlazaTeammate> out;
    for (const PlazaTeammate& t : all)
        if ((t.name + QLatin1Char(' ') + t.email.value_or(QString())).toLower().contains(needle)) out.append(t);
    return out;
}

// The pattern is anchored at both ends, so a single wrong character anywhere refuses the name. One
// leading character plus up to 59 more gives the limit of 60: "a" and "a-b" pass, "-a" and an
// empty name don't.
bool PlazaNewConversationModel::nameAccepted() const {
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9_-]{0,59}")));
    return rule.match(m_name.trimmed()).hasMatch();
}

// Other characters stay as typed, leaving nameAccepted() to refuse them. "New  Clients" becomes
// "new-clients", and "new " becomes "new-", since the space at the end is replaced and not
// trimmed.
QString PlazaNewConversationModel::normalizedName(const QString& typed) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return typed.toLower().replace(spaces, QStringLiteral("-"));
}

void PlazaNewConversationModel::setFilter(const QString& text) {
    m_filter = text;
    emit changed();
}
void PlazaNewConversationModel::setName(const QString& typed) {
    m_name = normalizedName(typed);
    emit changed();
}
void PlazaNewConversationModel::setPrivate(bool on) {
    m_private = on;
    emit changed();
}
// The set makes this repeatable: adding an id twice or removing an absent one changes nothing,
// though changed is still emitted.
void PlazaNewConversationModel::setMember(const QString& id, bool on) {
    if (on) m_members.insert(id);
    else m_members.remove(id);
    emit changed();
}

// Turns a caught exception into the text for the banner. A cancellation leaves the earlier text
// alone, and a lost session goes to the signed-out callback in place of a message. It emits
// nothing itself, so the text reaches the sheet with the next changed signal.
void PlazaNewConversationModel::fail(const std::exception_ptr& error) {
    if (isCancellation(error)) return;
    try {
        // Rethrowing is the way to look at the type inside an exception_ptr. Anything that isn't a
        // PlazaAPIError is swallowed by the second handler and still described below.
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        if (e.kind() == PlazaAPIError::Kind::signedOut) {
            if (m_signedOut) m_signedOut();
            return;
        }
    } catch (...) {
    }
    m_error = errorDescription(error);
}

// Fills the team once the sheet is built, then follows up on writes held from before. The
// follow-up comes after changed is emitted, so the list is on screen while the rooms are still
// being read.
QCoro::Task<void> PlazaNewConversationModel::loadTeam() {
    QPointer<PlazaNewConversationModel> self(this);
    try {
        QList<PlazaTeammate> team = co_await ::teammates(m_api);
        if (!self) co_return;
        m_team = std::move(team);
        // Everyone selectable starts out ticked, so a private channel includes all active
        // teammates unless some are unticked. The set is rebuilt from teammates(), which needs
        // m_team assigned first.
        m_members.clear();
        for (const PlazaTeammate& t : teammates()) m_members.insert(t.id);
    } catch (...) {
        if (!self) co_return;
        fail(std::current_exception());
    }
    // Set after a failure as well, so the progress row goes away and the error stands in its
    // place.
    m_loaded = true;
    emit changed();
    // A channel held from an earlier sheet: the room list read now tells whether it was made.
    if (held(QStringLiteral("channel"), QString())) co_await create(QStringLiteral("channel"), QString());
    // So does a direct message held from any screen.
    else if (m_mode == Mode::dm && !m_api.holds().heldUnder(ChatWrites::directKey(QString())).isEmpty()) co_await readRooms();
}

// For a direct message the hold is per person, so one unclear message doesn't block the others.
// Channels share a single key: one unclear channel holds back the next, whatever its name. An
// empty person or an unknown kind is never held.
bool PlazaNewConversationModel::held(const QString& kind, const QString& person) const {
    if (kind == QLatin1String("dm")) return !person.isEmpty() && m_api.holds().isHeld(ChatWrites::directKey(person));
    return kind == QLatin1String("channel") && m_api.holds().isHeld(ChatWrites::channelKey());
}

// Serves two purposes: it settles held writes and gives create() the ids that exist before a
// write. A failed read returns nullopt, which callers must keep apart from an empty list, as that
// means there really are no rooms.
QCoro::Task<std::optional<QStringList>> PlazaNewConversationModel::readRooms() {
    QPointer<PlazaNewConversationModel> self(this);
    // Watched separately from the model, because the list is still reported to the holds when the
    // sheet is gone.
    QPointer<PlazaWriteHolds> holds(&m_api.holds());
    // Taken before the request goes out, so it marks when the read began and not when its answer
    // arrived.
    const quint64 stamp = holds->readStarted();
    try {
        const QList<PlazaRoom> list = co_await ::rooms(m_api);
        // The list tells about the channel held (the settled handler opens it or says so), even
        // when this sheet has gone meanwhile.
        if (holds && holds->holdsOn(ChatWrites::roomsList())) holds->read(ChatWrites::roomsList(), stamp, ChatWrites::seenRooms(list));
        co_return plazaIdsOf(list);
    } catch (...) {
        if (self) fail(std::current_exception());
    }
    co_return std::nullopt;
}

// Runs one creation from press to result. The arguments are taken by value because they must live
// in the coroutine's frame across each wait; references to a caller's temporaries would dangle. At
// most one run is active per model, guarded by m_busy.
QCoro::Task<void> PlazaNewConversationModel::create(QString kind, QString person) {
    // A sheet that has made its room is done: it is closing.
    if (m_busy || m_done) co_return;
    // What the ending needs is copied into the frame now: the navigation pointer, the close
    // callback and the settings key. By the time the answer comes the model may be destroyed, and
    // the room is still stored and opened from these copies.
    QPointer<PlazaNewConversationModel> self(this);
    PlazaNavigation* navigation = &m_navigation;
    std::function<void()> close = m_close;
    const QString key = QStringLiteral("plaza.lastRoom.") + me();
    m_busy = true;
    emit changed();
    // Ends the busy state on each way out that follows. It does nothing once the model is gone,
    // which lets the success paths call it after close().
    const auto done = [&] {
        if (!self) return;
        m_busy = false;
        emit changed();
    };
    if (held(kind, person)) {
        // Refused until a room list read now shows whether the held room was made.
        m_error = m_api.holds().refusal(kind == QLatin1String("dm") ? ChatWrites::directKey(person) : ChatWrites::channelKey());
        emit changed();
        co_await readRooms();
        done();
        co_return;
    }
    m_error.clear();
    // The fields are read before the first wait, so edits made while the room list loads don't
    // change what is sent.
    const QString name = m_name.trimmed();
    const bool isPrivate = m_private;
    // m_members is filled even while the channel is public, so the ids are passed on only for a
    // private one.
    const QList<QString> members = isPrivate ? QList<QString>(m_members.begin(), m_members.end()) : QList<QString>();
    // Checked before anything is sent, because whatever isn't "dm" would otherwise run on into the
    // channel steps below.
    if (kind != QLatin1String("dm") && kind != QLatin1String("channel")) {
        fail(std::make_exception_ptr(PlazaAPIError::invalidResponse()));
        done();
        co_return;
    }
    if (kind == QLatin1String("dm")) {
        // The rooms as they are before it goes out: a direct room with the person already listed
        // is not the one this press starts.
        const std::optional<QStringList> before = co_await readRooms();
        if (!self) co_return;
        // Without the earlier list a lost answer couldn't be told from a room that already
        // existed, so nothing is sent.
        if (!before) {
            done();
            co_return;
        }
        // Stays empty when the person isn't in the loaded team; the id alone addresses the
        // request.
        QString personName;
        for (const PlazaTeammate& t : m_team)
            if (t.id == person) personName = t.name;
        PlazaWriteFlight flight(m_api.holds(), ChatWrites::direct(person, personName, *before));
        // held() was asked before the room read suspended this coroutine, so the flight can still
        // be refused here. Then its text is shown and no request goes out.
        if (!flight) {
            m_error = flight.refusal();
            done();
            co_return;
        }
        // The outcome comes back as a pair, a created room or a failure, so no try block is needed
        // here.
        auto [created, failure] = co_await plazaSettle(createDirectRoom(m_api, person));
        // Landed before the model is checked, so the outcome is recorded with the holds even when
        // the sheet has closed.
        const PlazaWriteFlight::Landing landing = flight.land(failure);
        if (created) {
            // The create finishes even when the sheet was closed meanwhile.
            if (self) m_done = true;
            QSettings().setValue(key, created->id);
            if (close) close();
            navigation->restartChat();
            done();
            co_return;
        }
        if (!self) co_return;
        // An unclear outcome shows the write's own notice, since a plain error would suggest that
        // nothing was made. Other failures go through fail().
        if (landing == PlazaWriteFlight::Landing::unclear) m_error = flight.write().notice;
        else fail(failure);
        done();
        co_return;
    }
    // The rooms as they are before the channel goes out: a channel of this name already listed
    // is not the one this press makes.
    const std::optional<QStringList> before = co_await readRooms();
    if (!self) co_return;
    if (!before) {
        done();
        co_return;
    }
    PlazaWriteFlight flight(m_api.holds(), ChatWrites::channel(name, *before));
    if (!flight) {
        m_error = flight.refusal();
        done();
        co_return;
    }
    // Stays null when the request succeeds, and that is how land() is told of success. The created
    // id is read only after a landing of done.
    std::exception_ptr failure;
    PlazaCreatedID created;
    try {
        created = co_await createChannel(m_api, name, isPrivate, members);
    } catch (...) {
        failure = std::current_exception();
    }
    // Held on the client, so opening the sheet again still refuses the channel until a room
    // list read after this shows whether it was made.
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (landing == PlazaWriteFlight::Landing::done) {
        // The create finishes even when the sheet was closed meanwhile.
        if (self) m_done = true;
        QSettings().setValue(key, created.id);
        if (close) close();
        navigation->restartChat();
        done();
        co_return;
    }
    if (!self) co_return;
    // Unclear: the sheet says so; the next room list read (this sheet's next press or opening,
    // the chat page's refresh) tells whether it was made.
    if (landing == PlazaWriteFlight::Landing::unclear) m_error = flight.write().notice;
    else fail(failure);
    done();
}

// ---- widget

namespace {

// A row of the direct list: a symbol, a title and a detail line; a focusable button.
class MenuRow : public QAbstractButton {
public:
    // The button's own text is never set because paintEvent draws everything, so the accessible
    // name has to carry both title and detail for screen readers.
    MenuRow(const QString& title, const QString& symbol, const QString& detail, QWidget* parent)
        : QAbstractButton(parent), m_title(title), m_symbol(symbol), m_detail(detail) {
        setAccessibleName(title + QStringLiteral(", ") + detail);
        setFixedHeight(44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Paints from back to front: hover fill, focus ring, symbol, then the two text lines. The
    // title takes y 4 to 22 and the detail 22 to 38 of the fixed height of 44. Text starts at x
    // 36, right of the symbol, and ends 8 short of the edge: in a row 400 wide it is 356 wide and
    // stops at 392.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel off the top and bottom keeps the fills of neighbouring rows apart.
        const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
        if (underMouse() && isEnabled()) {
            QColor c = PlazaTokens::muted.current();
            c.setAlphaF(c.alphaF() * 0.6);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawRoundedRect(r, 8, 8);
        }
        if (hasFocus()) plaza::ui::paintFocusRing(&p, r, 8);
        PlazaIcons::paint(&p, QRectF(10, height() / 2.0 - 8, 16, 16), m_symbol, PlazaTokens::mutedForeground.current());
        p.setPen(isEnabled() ? PlazaTokens::foreground.current() : PlazaTokens::faint.current());
        p.setFont(PlazaTokens::Typeface::bodyStrong());
        p.drawText(QRectF(36, 4, width() - 44, 18), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        p.setPen(PlazaTokens::mutedForeground.current());
        p.setFont(PlazaTokens::Typeface::small());
        // Only the detail is shortened with an ellipsis. It is measured with the painter's current
        // font, so the small font must be set first.
        p.drawText(QRectF(36, 22, width() - 44, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(p.font()).elidedText(m_detail, Qt::ElideRight, width() - 44));
    }
    // paintEvent depends on underMouse(), so entering and leaving each ask for a repaint; without
    // it the hover fill would lag behind the pointer.
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    QString m_title, m_symbol, m_detail;
};

// Builds a frameless scroll area and hands back, through the second argument, the layout that rows
// are added to. The area owns the inner widget and that widget owns the layout, so callers keep
// plain pointers and use the layout's parentWidget() as the parent for rows.
QScrollArea* listArea(QWidget* parent, QVBoxLayout** layout) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plaza::ui::styleScrollBars(area);
    // Its rows take the focus; the area itself is no Tab stop.
    area->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget(area);
    *layout = new QVBoxLayout(inner);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(2);
    area->setWidget(inner);
    return area;
}

}  // namespace

// Builds only the controls of the given mode, leaving the other mode's pointers null, which sync()
// relies on. The close callback is copied into m_close in the initializer list, before the body
// moves the parameter into the model; both need one.
NativeNewConversationSheet::NativeNewConversationSheet(PlazaNewConversationModel::Mode mode, PlazaAPI& api,
                                                       PlazaNavigation& navigation, std::function<void()> signedOut,
                                                       std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_close(close) {
    m_model = new PlazaNewConversationModel(mode, api, navigation, std::move(signedOut), std::move(close), this);
    setFixedWidth(460);
    setAutoFillBackground(true);
    // The automatic background fill uses the palette's Window colour, so a theme change has to put
    // the new colour there.
    plaza::ui::onThemeChange(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, PlazaTokens::popover.current());
        setPalette(pal);
    });
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);
    const bool dm = mode == PlazaNewConversationModel::Mode::dm;
    const QString titleText = dm ? QStringLiteral("New direct message") : QStringLiteral("Create channel");
    setAccessibleName(titleText);
    setWindowTitle(titleText);
    auto* title = new PlazaLabel(titleText, PlazaTokens::Typeface::dialogTitle(), PlazaTokens::foreground, this);
    title->setHeading(true);
    col->addWidget(title);
    m_banner = new PlazaBanner(PlazaTone::destructive, QString(), QString(), QString(), {}, QString(), this);
    m_banner->setVisible(false);
    col->addWidget(m_banner);
    auto* form = new QVBoxLayout;
    form->setSpacing(12);
    col->addLayout(form);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"), PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::standard}, this);
    // Escape works through the button, so it does nothing while sync() has the button disabled.
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_close) m_close();
    });
    footer->addWidget(cancel);
    m_cancel = cancel;
    if (dm) {
        auto* filter = new QLineEdit(this);
        filter->setPlaceholderText(QStringLiteral("Find a teammate"));
        filter->setAccessibleName(QStringLiteral("Find a teammate"));
        connect(filter, &QLineEdit::textChanged, m_model, &PlazaNewConversationModel::setFilter);
        form->addWidget(filter);
        QVBoxLayout* list = nullptr;
        auto* area = listArea(this, &list);
        area->setFixedHeight(280);
        m_list = list;
        form->addWidget(area);
        // Deferred to the next turn of the event loop, after construction has finished. With the
        // field as context object, the call is dropped if the field is destroyed first.
        QTimer::singleShot(0, filter, [filter] { filter->setFocus(); });
    } else {
        auto* nameTitle = new PlazaLabel(QStringLiteral("Channel name"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, this);
        form->addWidget(nameTitle);
        m_nameField = new QLineEdit(this);
        m_nameField->setPlaceholderText(QStringLiteral("e.g. new-clients"));
        m_nameField->setAccessibleName(QStringLiteral("Channel name"));
        // textEdited fires for user input and not for setText(), so writing the normalized name
        // back doesn't call this again. setText() moves the cursor to the end, so its place is
        // saved and limited to the new length: pasting "a  b" leaves it at 4, the text becomes
        // "a-b", and the cursor goes to 3.
        connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& t) {
            m_model->setName(t);
            if (m_nameField->text() != m_model->name()) {
                const int at = m_nameField->cursorPosition();
                m_nameField->setText(m_model->name());
                m_nameField->setCursorPosition(std::min<int>(at, int(m_model->name().size())));
            }
        });
        // Return doesn't pass through the Create button, so the conditions that enable the button
        // are repeated here. create() itself doesn't check the name.
        connect(m_nameField, &QLineEdit::returnPressed, this, [this] {
            if (m_model->nameAccepted() && !m_model->busy() && !m_model->held(QStringLiteral("channel"), QString()))
                m_model->create(QStringLiteral("channel"), QString());
        });
        form->addWidget(m_nameField);
        auto* hint = new PlazaLabel(QStringLiteral("Lowercase letters, numbers, hyphens or underscores. Spaces become hyphens."),
                                    PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this);
        hint->setWordWrap(true);
        form->addWidget(hint);
        auto* priv = new QCheckBox(QStringLiteral("Make it private"), this);
        priv->setAccessibleDescription(QStringLiteral("Only the people you pick can find and read it."));
        connect(priv, &QCheckBox::toggled, m_model, &PlazaNewConversationModel::setPrivate);
        form->addWidget(priv);
        auto* privHint = new PlazaLabel(QStringLiteral("Only the people you pick can find and read it."),
                                        PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this);
        form->addWidget(privHint);
        m_members = new QWidget(this);
        auto* mcol = new QVBoxLayout(m_members);
        mcol->setContentsMargins(0, 0, 0, 0);
        mcol->setSpacing(4);
        mcol->addWidget(new PlazaLabel(QStringLiteral("Who can read it"), PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground, m_members));
        QVBoxLayout* list = nullptr;
        auto* area = listArea(m_members, &list);
        area->setMaximumHeight(170);
        m_memberList = list;
        mcol->addWidget(area);
        mcol->addWidget(new PlazaLabel(QStringLiteral("You're always a member of channels you create."), PlazaTokens::Typeface::small(),
                                       PlazaTokens::mutedForeground, m_members));
        form->addWidget(m_members);
        auto* create = new PlazaButton(QStringLiteral("Create channel"),
                                       PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard}, this);
        create->setDefault(true);
        connect(create, &QPushButton::clicked, this, [this] { m_model->create(QStringLiteral("channel"), QString()); });
        footer->addWidget(create);
        m_create = create;
        QTimer::singleShot(0, m_nameField, [this] { m_nameField->setFocus(); });
    }
    col->addLayout(footer);
    // These three steps close the constructor in this order because sync() uses the widgets made
    // above, and loadTeam() reports through the changed signal connected here.
    connect(m_model, &PlazaNewConversationModel::changed, this, [this] { sync(); });
    sync();
    m_model->loadTeam();
}

// Brings the whole sheet in line with the model and may run at any time after construction. Lists
// are rebuilt only when a key made from their contents differs from the last one, so a change
// elsewhere doesn't throw away rows and their focus.
void NativeNewConversationSheet::sync() {
    const PlazaNewConversationModel& m = *m_model;
    auto* banner = static_cast<PlazaBanner*>(m_banner);
    banner->setMessage(m.error());
    banner->setVisible(!m.error().isEmpty());
    if (m.mode() == PlazaNewConversationModel::Mode::dm) {
        QString key = m.loaded() ? QStringLiteral("L") : QStringLiteral("-");
        const QList<PlazaTeammate> choices = m.directChoices();
        // The key covers what decides the rows: loaded state, ids in order, holds and busy. A
        // loaded list of u1 and a held u2 during a write gives "Lu1,u2!b". It is never empty, so
        // the first call always builds the list.
        for (const PlazaTeammate& t : choices)
            key += t.id + QLatin1Char(m.held(QStringLiteral("dm"), t.id) ? '!' : ',');
        key += m.busy() ? QStringLiteral("b") : QString();
        if (key != m_listKey) {
            m_listKey = key;
            // takeAt() gives up the layout item but not the widget in it, so both are deleted. The
            // stretch at the end has no widget, and deleting a null pointer does nothing.
            while (QLayoutItem* item = m_list->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            if (!m.loaded()) m_list->addWidget(new PlazaInlineProgress(QStringLiteral("Loading your team…"), m_list->parentWidget()));
            for (const PlazaTeammate& t : choices) {
                // directChoices() holds the user's entry and teammates(), so an entry missing from
                // the latter is the user's own.
                const bool own = m_model->teammates().indexOf(t) < 0;
                // An unknown online state is shown as "Away".
                const QString detail = own ? QStringLiteral("Private notes only you can see")
                                           : (t.online.value_or(false) ? QStringLiteral("Online") : QStringLiteral("Away")) +
                                                 QStringLiteral(" · ") + t.email.value_or(QString());
                auto* row = new MenuRow(own ? QStringLiteral("Your notes") : t.name,
                                        own ? QStringLiteral("note.text") : QStringLiteral("person"), detail, m_list->parentWidget());
                row->setEnabled(!m.busy() && !m.held(QStringLiteral("dm"), t.id));
                const QString id = t.id;
                connect(row, &QAbstractButton::clicked, this, [this, id] { m_model->create(QStringLiteral("dm"), id); });
                m_list->addWidget(row);
            }
            // Judged on the unfiltered team, so a filter that matches nobody leaves the list empty
            // without claiming there are no teammates.
            if (m.loaded() && m.teammates().isEmpty()) {
                auto* none = new PlazaLabel(QStringLiteral("No teammates yet. An admin can add accounts from Team."),
                                            PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_list->parentWidget());
                none->setWordWrap(true);
                m_list->addWidget(none);
            }
            m_list->addStretch(1);
        }
        // The widgets used from here on exist in channel mode alone.
        return;
    }
    m_members->setVisible(m.privateChannel());
    QString key;
    // Until the team is loaded this key is empty, equal to the initial m_listKey, so no rows are
    // built yet.
    for (const PlazaTeammate& t : m.teammates()) key += t.id + QLatin1Char(m.members().contains(t.id) ? '1' : '0');
    if (key != m_listKey) {
        m_listKey = key;
        while (QLayoutItem* item = m_memberList->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const PlazaTeammate& t : m.teammates()) {
            auto* box = new QCheckBox(plaza::ui::literalText(t.name), m_memberList->parentWidget());
            // The tick is set before the signal is connected, so building the list doesn't call
            // setMember().
            box->setChecked(m.members().contains(t.id));
            const QString id = t.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { m_model->setMember(id, on); });
            m_memberList->addWidget(box);
        }
        m_memberList->addStretch(1);
    }
    // The member is declared as a plain QWidget; the cast holds because the constructor stores a
    // PlazaButton in it.
    auto* create = static_cast<PlazaButton*>(m_create);
    create->setText(m.busy() ? QStringLiteral("Creating…") : QStringLiteral("Create channel"));
    create->setEnabled(!m.busy() && m.nameAccepted() && !m.held(QStringLiteral("channel"), QString()));
    // Closing by Cancel or Escape is off while a channel is being made, and comes back when done()
    // clears the busy state.
    m_cancel->setEnabled(!m.busy());
}
