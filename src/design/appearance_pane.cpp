/*
 * Lets the user choose light or dark, the accent colour and the chat text size, and saves each to
 * the account. A click runs a coroutine of the model, which saves under a PlazaWriteFlight and
 * emits changed(); the pane then redraws wholly from the model. A save whose outcome is unclear
 * stays held until a read of the account settles it through applyReading(). The coroutines can
 * outlive the pane, so they keep what they need in their frames and test a QPointer after waiting.
 * Background and text size share m_busy, while accent picks may overlap and are told apart by
 * m_pickGeneration.
 */
#include "design/appearance_pane.h"

#include "design/banners.h"
#include "design/headers.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/settings_blocks.h"
#include "design/theme.h"
#include "api/write_seen.h"

#include <QBoxLayout>
#include <QPainter>

using plaza::settings::Failure;
namespace appearance = plaza::appearance;

// ---- PlazaAppearancePaneModel --------------------------------------------------------

PlazaAppearancePaneModel::PlazaAppearancePaneModel(PlazaSettingsNavigation& navigation, PlazaAppearanceSaver saver,
                                                   std::function<void()> signedOut, QObject* parent)
    : QObject(parent), m_navigation(&navigation), m_saver(std::move(saver)), m_signedOut(std::move(signedOut)),
      m_accent(PlazaAppearance::storedAccent()) {
    // Without a registry from the caller the model makes one as its own child. This must come
    // before the connection below, which needs a sender, and before holds(), which dereferences
    // the pointer without a test.
    if (!m_saver.holds) m_saver.holds = new PlazaWriteHolds(this);
    // Any read of the account settles this pane's held saves, whoever started it.
    connect(m_saver.holds.data(), &PlazaWriteHolds::settled, this, &PlazaAppearancePaneModel::applyReading);
}

PlazaWriteHolds& PlazaAppearancePaneModel::holds() { return *m_saver.holds; }

QString PlazaAppearancePaneModel::textSizeText() const { return PlazaAppearance::storedTextSizeText(); }

// The size is worked out from the stored text at each call, so the model has no copy that could go
// stale after a save or a rollback.
PlazaTextSize PlazaAppearancePaneModel::textSize() const { return appearance::textSizeOrStandard(textSizeText()); }

PlazaAppearanceMode PlazaAppearancePaneModel::shownMode() const {
    // The mode is not kept here but derived from the navigation's background, so a chosen mode
    // shows only once setBackground() has run. Without a navigation the automatic mode is shown.
    return appearance::modeFor(m_navigation ? m_navigation->background() : PlazaBackground::automatic);
}

void PlazaAppearancePaneModel::setError(const QString& error) { m_error = error; }

// Everything comes in by value and no member is used, so the coroutine's frame owns what it needs
// and the read can finish after the model is gone.
QCoro::Task<std::optional<PlazaWriteReading>> PlazaAppearancePaneModel::readBack(
    QPointer<PlazaWriteHolds> holds, std::function<QCoro::Task<PlazaSession>()> read, std::function<void()> signedOut,
    QString key) {
    if (!holds || !read) co_return std::nullopt;
    // The stamp is taken before the request goes out and is handed over with the answer, so the
    // registry knows when this read began and not just when it ended.
    const quint64 stamp = holds->readStarted();
    PlazaSession session;
    try {
        session = co_await read();
    } catch (...) {
        // The hold stands; the next read tells.
        if (plaza::settings::classify(std::current_exception()).kind == Failure::Kind::signedOut && signedOut) signedOut();
        co_return std::nullopt;
    }
    // The registry may have been destroyed while the read was waiting.
    if (!holds) co_return std::nullopt;
    std::optional<PlazaWriteReading> mine;
    // One session can settle several held writes, such as an accent and a text size; the caller
    // gets only the reading for its own key, or none if that write was not settled.
    for (const PlazaWriteReading& r : plazaReadList(*holds, plaza::settings::appearanceList(), stamp, QList<PlazaSession>{session}))
        if (r.key == key) mine = r;
    co_return mine;
}

void PlazaAppearancePaneModel::applyReading(const PlazaWriteReading& reading) {
    const PlazaWrite& w = reading.write;
    // The registry may be shared, so readings of other lists arrive here too, as do those for an
    // account that was signed in earlier; neither may change what this account shows.
    if (w.list != plaza::settings::appearanceList() || w.record != m_account) return;
    // An appearance write matches on a single field, so the first key names the choice that was
    // saved.
    const QString field = w.match.keys().value(0);
    const QString value = w.match.value(field).toString();
    // Only the background needs applying on success, because the accent and the text size were put
    // in place when they were picked.
    if (reading.happened) {
        // The account holds the choice, as after a clear answer.
        if (field == QLatin1String("background") && m_navigation)
            if (const auto background = appearance::background(value)) m_navigation->setBackground(*background);
    } else if (field == QLatin1String("accent")) {
        // Not saved: rolled back as after a refusal, unless a newer choice stands.
        const auto previous = appearance::accent(w.detail.value(QStringLiteral("previous")).toString());
        // Say green was pick 4 and red is pick 5: a reading that green was not saved finds
        // generation 5 and leaves red alone. The return also skips the message and the signal
        // below.
        if (w.detail.value(QStringLiteral("generation")).toInteger() != m_pickGeneration ||
            appearance::rawValue(m_accent) != value)
            return;
        if (previous) {
            m_accent = *previous;
            PlazaAppearance::useAccent(*previous);
        }
    } else if (field == QLatin1String("text_size")) {
        // The previous size comes back only while the stored one is still the size that failed to
        // save.
        if (PlazaAppearance::storedTextSizeText() == value)
            PlazaAppearance::saveTextSizeText(w.detail.value(QStringLiteral("previous")).toString());
    }
    // What the read showed takes the notice's place (and only the notice's).
    if (m_error == w.notice) m_error = reading.text;
    emit changed();
}

QCoro::Task<> PlazaAppearancePaneModel::choose(PlazaAppearanceMode mode) {
    // m_busy is shared with chooseTextSize(), so a mode click is also ignored while a text size is
    // being saved.
    if (mode == shownMode() || m_busy) co_return;
    const PlazaBackground background = appearance::backgroundFor(mode);
    // The flight tests false when an equal write is still held after an unclear answer. No second
    // save is sent then; the refusal is shown and control drops to the account read at the end.
    PlazaWriteFlight flight(holds(), plaza::settings::appearanceWrite(m_account, QStringLiteral("background"),
                                                                       appearance::rawValue(background)));
    // What the save needs lives in the frame: the pane may be closed while it runs.
    QPointer<PlazaAppearancePaneModel> self(this);
    QPointer<PlazaSettingsNavigation> navigation = m_navigation;
    const auto save = m_saver.saveBackground;
    const auto read = m_saver.readSession;
    const QPointer<PlazaWriteHolds> holds = m_saver.holds;
    const auto signedOut = m_signedOut;
    const QString key = flight.write().key;
    m_busy = true;
    if (!flight) m_error = flight.refusal();
    emit changed();
    std::exception_ptr failure;
    PlazaBackground saved = PlazaBackground::automatic;
    if (flight) {
        try {
            // A missing save function takes the path of a cancelled save, so the flight is still
            // landed and m_busy is still released.
            if (!save) throw PlazaCancelled();
            // The background the account returns is applied further down, not the one that was
            // asked for.
            saved = co_await save(background);
        } catch (...) {
            failure = std::current_exception();
        }
        // A null failure means the save was answered. The flight must be landed before anything
        // else is decided, as the landing tells a finished save from a refused and an unclear one.
        const PlazaWriteFlight::Landing landing = flight.land(failure);
        if (landing == PlazaWriteFlight::Landing::done) {
            // The account changed: apply it even when the pane is gone.
            if (navigation) navigation->setBackground(saved);
            if (self) {
                m_error.clear();
                m_busy = false;
                emit changed();
            }
            co_return;
        }
        const Failure f = plaza::settings::classify(failure);
        if (f.kind == Failure::Kind::signedOut && signedOut) signedOut();  // may close the pane
        // The model is tested again here, after the callback, because the callback may have
        // destroyed it.
        if (self) {
            if (f.kind == Failure::Kind::failed) m_error = f.text;
            if (f.kind == Failure::Kind::unclear) m_error = flight.write().notice;
            emit changed();
        }
        // A clear failure ends here with nothing to roll back, since the background is applied
        // only after success. An unclear one keeps m_busy set until the read below has finished.
        if (landing != PlazaWriteFlight::Landing::unclear) {
            if (self) {
                m_busy = false;
                emit changed();
            }
            co_return;
        }
    }
    // Held: the account read now tells whether it holds the background.
    const std::optional<PlazaWriteReading> reading = co_await readBack(holds, read, signedOut, key);
    if (!self) {
        // With the model gone, applyReading() no longer runs, so its background step is done here
        // through the navigation kept in the frame. With the model alive that step is not
        // repeated.
        if (reading && reading->happened && navigation)
            if (const auto b = appearance::background(reading->write.match.value(QStringLiteral("background")).toString()))
                navigation->setBackground(*b);
        co_return;
    }
    // The choices open up again even when the read told nothing; the notice then stays and the
    // write remains held for a later read.
    m_busy = false;
    emit changed();
}

// Accent picks do not wait for m_busy: each is shown at once and saved on its own, so several
// saves can be under way together.
void PlazaAppearancePaneModel::pick(PlazaAccentColor accent) {
    if (accent == m_accent) return;
    const PlazaAccentColor previous = m_accent;
    m_accent = accent;
    PlazaAppearance::useAccent(accent);  // the whole client shows it at once
    // Each pick gets its own number, and only the latest equals m_pickGeneration. An older save
    // that ends later sees the difference and leaves the newer choice alone.
    const qint64 generation = ++m_pickGeneration;
    // While this count is above zero, sessionPublished() ignores the accent of incoming sessions.
    // Every way out of saveAccent() with the model alive must lower it exactly once, or the pane
    // would stop following the account.
    ++m_pending;
    emit changed();
    saveAccent(accent, previous, generation);  // runs on by itself; it catches everything
}

QCoro::Task<> PlazaAppearancePaneModel::saveAccent(PlazaAccentColor accent, PlazaAccentColor previous, qint64 generation) {
    PlazaWrite write = plaza::settings::appearanceWrite(m_account, QStringLiteral("accent"), appearance::rawValue(accent));
    // The detail goes with the write so that applyReading() can roll back long after this
    // coroutine has ended. It is filled in before the flight is made from the write.
    write.detail = QJsonObject{{QStringLiteral("previous"), appearance::rawValue(previous)},
                               {QStringLiteral("generation"), generation}};
    PlazaWriteFlight flight(holds(), write);
    QPointer<PlazaAppearancePaneModel> self(this);
    const auto save = m_saver.saveAccent;
    const auto read = m_saver.readSession;
    const QPointer<PlazaWriteHolds> holds = m_saver.holds;
    const auto signedOut = m_signedOut;
    if (!flight) {
        // The same accent was saved before and its answer lost: it stands as chosen while the
        // account read now tells whether it holds it.
        m_error = flight.refusal();
        // Nothing has been awaited yet at this point, so the members are used without testing
        // self.
        --m_pending;
        emit changed();
        // The result is dropped on purpose: applyReading() does the rollback and replaces the
        // message if the read settles the write.
        co_await readBack(holds, read, signedOut, write.key);
        co_return;
    }
    std::exception_ptr failure;
    try {
        if (!save) throw PlazaCancelled();
        co_await save(accent);  // the accent the account returns is not used
    } catch (...) {
        failure = std::current_exception();
    }
    const PlazaWriteFlight::Landing landing = flight.land(failure);
    if (landing == PlazaWriteFlight::Landing::done) {
        if (self) {
            // The success of an older pick must not wipe a message that belongs to a newer one.
            if (generation == m_pickGeneration) m_error.clear();
            --m_pending;
            emit changed();
        }
        co_return;
    }
    const Failure f = plaza::settings::classify(failure);
    if (f.kind == Failure::Kind::signedOut) {
        if (signedOut) signedOut();  // the new accent stays
        // Tested after the callback, which may have closed the pane.
        if (self) {
            --m_pending;
            emit changed();
        }
        co_return;
    }
    if (landing == PlazaWriteFlight::Landing::unclear) {
        // It may have been saved: the accent stays as chosen, the pane says so, and the account
        // read now tells (a read that shows another accent rolls it back, applyReading).
        if (self) {
            if (generation == m_pickGeneration) m_error = write.notice;
            // The count drops before the read has answered; from here the held write itself keeps
            // sessionPublished() from taking over an older accent.
            --m_pending;
            emit changed();
        }
        const std::optional<PlazaWriteReading> reading = co_await readBack(holds, read, signedOut, write.key);
        // With the model gone, applyReading() cannot roll back, so it is done here. Both the
        // stored accent and the theme must still show the failed choice, otherwise something newer
        // has replaced it.
        if (!self && reading && !reading->happened && PlazaAppearance::storedAccent() == accent &&
            PlazaTheme::instance().accentChoice() == accent)
            PlazaAppearance::useAccent(previous);
        co_return;
    }
    if (!self) {
        // The pane went away while the save ran. Put the previous accent back only when
        // nothing has changed the accent since (another pane's newer choice stands).
        if (PlazaAppearance::storedAccent() == accent && PlazaTheme::instance().accentChoice() == accent)
            PlazaAppearance::useAccent(previous);
        co_return;
    }
    if (generation != m_pickGeneration) {
        --m_pending;  // a newer choice stands; no message
        emit changed();
        co_return;
    }
    // Only the refusal of the latest pick gets here. The model's accent and the client's theme go
    // back together, so the marked swatch and the colours on screen agree.
    m_accent = previous;
    PlazaAppearance::useAccent(previous);
    // Only a plain failure brings a message; other kinds that reach this line, such as a cancelled
    // save, roll back silently.
    if (f.kind == Failure::Kind::failed) m_error = f.text;
    --m_pending;
    emit changed();
}

QCoro::Task<> PlazaAppearancePaneModel::chooseTextSize(PlazaTextSize size) {
    const QString previous = textSizeText();
    const QString raw = appearance::rawValue(size);
    if (previous == raw || m_busy) co_return;
    PlazaWrite write = plaza::settings::appearanceWrite(m_account, QStringLiteral("text_size"), raw);
    // No generation is needed as for the accent: m_busy keeps this model to one such save at a
    // time, and a rollback compares the stored text.
    write.detail = QJsonObject{{QStringLiteral("previous"), previous}};
    PlazaWriteFlight flight(holds(), write);
    // The size is stored even when the flight refuses, as the equal save sent earlier may already
    // have reached the account.
    PlazaAppearance::saveTextSizeText(raw);  // the chat screens follow at once
    m_busy = true;
    if (!flight) m_error = flight.refusal();
    emit changed();
    QPointer<PlazaAppearancePaneModel> self(this);
    const auto save = m_saver.saveTextSize;
    const auto read = m_saver.readSession;
    const QPointer<PlazaWriteHolds> holds = m_saver.holds;
    const auto signedOut = m_signedOut;
    if (flight) {
        std::exception_ptr failure;
        try {
            if (!save) throw PlazaCancelled();
            co_await save(size);
        } catch (...) {
            failure = std::current_exception();
        }
        const PlazaWriteFlight::Landing landing = flight.land(failure);
        if (landing == PlazaWriteFlight::Landing::done) {
            if (self) {
                m_error.clear();
                m_busy = false;
                emit changed();
            }
            co_return;
        }
        const Failure f = plaza::settings::classify(failure);
        if (f.kind == Failure::Kind::signedOut) {
            if (signedOut) signedOut();  // the new size stays stored
            if (self) {
                m_busy = false;
                emit changed();
            }
            co_return;
        }
        if (landing != PlazaWriteFlight::Landing::unclear) {
            // Restore the previous size, unless something else has stored a size since.
            if (PlazaAppearance::storedTextSizeText() == raw) PlazaAppearance::saveTextSizeText(previous);
            // The stored size lives outside the model, so it is put back above before this test;
            // only the message and the busy state need a living model.
            if (!self) co_return;
            if (f.kind == Failure::Kind::failed) m_error = f.text;
            m_busy = false;
            emit changed();
            co_return;
        }
        // It may have been saved: the size stays stored, the pane says so, and the account read
        // now tells (a read that shows another size puts the previous one back, applyReading).
        if (self) {
            m_error = write.notice;
            emit changed();
        }
    }
    // Both a refused flight and an unclear answer arrive here, with m_busy still set.
    const std::optional<PlazaWriteReading> reading = co_await readBack(holds, read, signedOut, write.key);
    if (!self) {
        // The rollback of applyReading(), done here because the model is gone, and again only
        // while the stored size is still the failed one.
        if (reading && !reading->happened && PlazaAppearance::storedTextSizeText() == raw)
            PlazaAppearance::saveTextSizeText(previous);
        co_return;
    }
    m_busy = false;
    emit changed();
}

void PlazaAppearancePaneModel::sessionPublished(const std::optional<PlazaSession>& session) {
    // The id is taken before the lookup below, which builds its prefix from it, and even when the
    // session's accent is then ignored. After a sign-out the last id stays.
    if (session) m_account = session->id;
    // A session read before an unclear accent save answered may show the accent it replaced.
    const bool held = !holds().heldUnder(QStringLiteral("account.appearance/") + m_account + QStringLiteral("/accent/")).isEmpty();
    // The prefix ends in the accent field, so a held background or text size does not block the
    // accent. A session without an accent leaves the shown one as it is.
    if (m_pending != 0 || held || !session || !session->accent) return;
    // An accent name that is not known is ignored, and an equal one causes no signal. Only the
    // model's own value changes here; nothing is stored or saved.
    if (const auto accent = appearance::accent(*session->accent); accent && *accent != m_accent) {
        m_accent = *accent;
        emit changed();
    }
}

// ---- PlazaAppearanceModeCard ---------------------------------------------------------

namespace {

// The small picture of the workspace, in fixed colours so each version looks the same
// under any appearance.
void paintMiniWindow(QPainter& p, const QRectF& frame, bool dark, PlazaAccentColor accent) {
    auto c = [](PlazaRGB v) { return PlazaTokens::rgb(v); };
    const PlazaAccentShades& shades = PlazaTokens::accentShades(accent);
    p.fillRect(frame, c(dark ? 0x1E1E20 : 0xF6FAFE));
    // Sidebar: four bars 28×6 with spacing 4, padded 6.
    const QRectF sidebar(frame.left(), frame.top(), 6 + 28 + 6, frame.height());
    p.fillRect(sidebar, c(dark ? 0x2A2A2D : 0xF3F6FA));
    for (int i = 0; i < 4; ++i) {
        // The bars start 6, 16, 26 and 36 below the top of the frame, so the last one ends at 42,
        // well inside the 80 high picture.
        const QRectF bar(sidebar.left() + 6, sidebar.top() + 6 + i * (6 + 4), 28, 6);
        // The second bar stands for the selected sidebar entry and is the one place where the
        // picture shows the accent.
        const QColor fill = i == 1 ? c(dark ? shades.baseDark : shades.baseLight) : c(dark ? 0x3A3A3C : 0xDCE6F5);
        plaza::ui::paintRoundedBox(&p, bar, 2, fill, QColor(), 0);
    }
    // Content: title bar 40×6 and a card 30 high, padded 6 top and bottom.
    const qreal x = sidebar.right() + 4;
    plaza::ui::paintRoundedBox(&p, QRectF(x, frame.top() + 6, 40, 6), 2, c(dark ? 0x3A3A3C : 0xDCE6F5), QColor(), 0);
    // In a frame 120 wide that starts at 0, the sidebar ends at 40 and the content starts at 44,
    // which leaves the card 70 wide with 6 free at the right.
    plaza::ui::paintRoundedBox(&p, QRectF(x, frame.top() + 6 + 6 + 4, frame.right() - x - 6, 30), 3, c(dark ? 0x2A2A2D : 0xFFFFFF),
                               QColor(), 0);
}

}  // namespace

PlazaAppearanceModeCard::PlazaAppearanceModeCard(PlazaAppearanceMode mode, QWidget* parent)
    : QAbstractButton(parent), m_mode(mode) {
    setText(appearance::label(mode));
    setAccessibleName(appearance::label(mode));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    plaza::ui::setAccessibleRole(this, QAccessible::RadioButton);
    plaza::ui::setAccessibleSelected(this, false);
    // Colours are looked up while painting, so a repaint is all that a theme change needs.
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaAppearanceModeCard::setState(bool selected, PlazaAccentColor accent, bool busy) {
    m_selected = selected;
    m_accent = accent;
    m_busy = busy;
    // The choices wait while a save runs, but the one the keyboard is on stays enabled (a
    // disabled control hands the focus on to the next one): the model refuses it meanwhile.
    setEnabled(!busy || hasFocus());
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

void PlazaAppearanceModeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // m_busy is tested as well because the card with the focus stays enabled during a save and
    // should still look dimmed like the others.
    if (!isEnabled() || m_busy) p.setOpacity(0.5);
    const QRectF frame(0, 0, 120, 80);
    p.save();
    p.setClipPath(plaza::ui::roundedRect(frame, 8));
    if (m_mode == PlazaAppearanceMode::automatic) {
        paintMiniWindow(p, frame, false, m_accent);
        // The light picture is painted whole and the dark one over its right half, from the same
        // frame so that the shapes line up. Intersecting keeps the rounded clip, which a plain
        // replacement would lose at the right corners.
        p.setClipRect(QRectF(frame.right() - 60, frame.top(), 60, frame.height()), Qt::IntersectClip);
        paintMiniWindow(p, frame, true, m_accent);
    } else {
        paintMiniWindow(p, frame, m_mode == PlazaAppearanceMode::dark, m_accent);
    }
    // The clip has to go before the outline and the focus ring, which reach beyond the picture.
    // The opacity was set before the save and stays in force.
    p.restore();
    if (m_selected)
        plaza::ui::paintRoundedBox(&p, frame.adjusted(-0.5, -0.5, 0.5, 0.5), 8.5, QColor(), PlazaTokens::primary.current(), 3);
    else
        plaza::ui::paintRoundedBox(&p, frame, 8, QColor(), PlazaTokens::border.current(), 1);
    if (hasFocus()) plaza::ui::paintFocusRing(&p, frame.adjusted(-2, -2, 2, 2), 10);
    p.setFont(PlazaTokens::Typeface::small());
    p.setPen((m_selected ? PlazaTokens::foreground : PlazaTokens::mutedForeground).current());
    // The label lies 8 below the picture and ends at 104, so the widget must be at least that
    // high.
    p.drawText(QRectF(0, 88, 120, 16), Qt::AlignHCenter | Qt::AlignVCenter, text());
}

// ---- PlazaAccentSwatch ---------------------------------------------------------------

PlazaAccentSwatch::PlazaAccentSwatch(PlazaAccentColor choice, QWidget* parent) : QAbstractButton(parent), m_choice(choice) {
    const QString name = appearance::name(choice);
    setText(name);
    setToolTip(plaza::ui::plainToolTip(name));
    setAccessibleName(name);
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    plaza::ui::setAccessibleRole(this, QAccessible::RadioButton);
    plaza::ui::setAccessibleSelected(this, false);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaAccentSwatch::setSelected(bool selected) {
    m_selected = selected;
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

void PlazaAccentSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PlazaAccentShades& s = PlazaTokens::accentShades(m_choice);
    const QRectF circle(0, 0, 22, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(PlazaColor::dynamic(s.baseLight, s.baseDark).current());
    p.drawEllipse(circle);
    if (m_selected) {
        // A 10 wide mark at offset 6 is centred in the circle of 22.
        PlazaIcons::paint(&p, QRectF(6, 6, 10, 10), QStringLiteral("checkmark"), Qt::white);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(PlazaTokens::foreground.opacity(0.25).current(), 1));
        p.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(PlazaTokens::primary.opacity(0.6).current(), 2));
        // The inset of half the pen's width keeps the ring of 2 inside the widget, where it is not
        // cut off.
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

bool PlazaAccentSwatch::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QPointF(11, 11);
    // Only the disc takes clicks, not the corners of the square widget. At (2, 2) the squares add
    // up to 162, above 121, so it misses; at (4, 4) they make 98 and it hits.
    return d.x() * d.x() + d.y() * d.y() <= 11 * 11;
}

// ---- PlazaAppearancePane -------------------------------------------------------------

PlazaAppearancePane::PlazaAppearancePane(PlazaSettingsNavigation& navigation, PlazaSessionSource& sessions,
                                         PlazaAppearanceSaver saver, std::function<void()> signedOut, QWidget* parent)
    : QWidget(parent), m_model(new PlazaAppearancePaneModel(navigation, std::move(saver), std::move(signedOut), this)) {
    QVBoxLayout* column = plazaPaneLayout(
        this, QStringLiteral("Appearance"),
        QStringLiteral("Light or dark and the accent colour follow your account to every computer and your phone."));

    auto* modes = new PlazaSettingsSection(QStringLiteral("Appearance"), {}, this);
    auto* modeRow = new QWidget(modes);
    auto* modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(16, 16, 16, 16);
    modeLayout->setSpacing(16);
    for (PlazaAppearanceMode mode : appearance::allModes()) {
        auto* card = new PlazaAppearanceModeCard(mode, modeRow);
        // The returned task is not kept: the coroutine runs on by itself, and the model's signal
        // brings its results to the pane.
        connect(card, &QAbstractButton::clicked, this, [this, mode] { m_model->choose(mode); });
        modeLayout->addWidget(card);
        // The cards are appended in the order of allModes(), and modeCard() uses the enum value as
        // index, so the two orders must agree. The same holds for the swatches and the size
        // segments.
        m_cards << card;
    }
    modeLayout->addStretch(1);
    modes->addContent(modeRow);
    column->addWidget(modes);

    auto* accents = new PlazaSettingsSection(QStringLiteral("Accent colour"),
                                             QStringLiteral("Buttons, links, selection and the sidebar highlight use this colour."), this);
    auto* swatchRow = new QWidget(accents);
    auto* swatchLayout = new QHBoxLayout(swatchRow);
    swatchLayout->setContentsMargins(16, 16, 16, 16);
    swatchLayout->setSpacing(12);
    for (PlazaAccentColor accent : appearance::allAccents()) {
        auto* swatch = new PlazaAccentSwatch(accent, swatchRow);
        connect(swatch, &QAbstractButton::clicked, this, [this, accent] { m_model->pick(accent); });
        swatchLayout->addWidget(swatch);
        m_swatches << swatch;
    }
    swatchLayout->addStretch(1);
    m_accentName = new PlazaLabel({}, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, swatchRow);
    m_accentName->setWordWrap(false);
    m_accentName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    swatchLayout->addWidget(m_accentName);
    accents->addContent(swatchRow);
    column->addWidget(accents);

    auto* sizes = new PlazaSettingsSection(
        QStringLiteral("Text size"),
        QStringLiteral("Chat messages, names and the message box. Follows your account to the website and every computer."), this);
    auto* sizeRow = new QWidget(sizes);
    auto* sizeOuter = new QHBoxLayout(sizeRow);
    sizeOuter->setContentsMargins(16, 16, 16, 16);
    auto* strip = new QWidget(sizeRow);
    strip->setAccessibleName(QStringLiteral("Text size"));
    plaza::ui::setAccessibleRole(strip, QAccessible::PageTabList);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(3, 3, 3, 3);
    stripLayout->setSpacing(2);
    for (PlazaTextSize size : appearance::allTextSizes()) {
        auto* segment = new PlazaSegment(appearance::label(size), {}, false, std::nullopt, strip);
        connect(segment, &QAbstractButton::clicked, this, [this, size] { m_model->chooseTextSize(size); });
        stripLayout->addWidget(segment);
        m_sizes << segment;
    }
    strip->setAutoFillBackground(false);
    sizeOuter->addWidget(strip);
    sizeOuter->addStretch(1);
    sizes->addContent(sizeRow);
    column->addWidget(sizes);

    // The banner starts empty; refresh() gives it its text and decides whether it is seen.
    m_banner = new PlazaBanner(PlazaTone::destructive, {}, {}, {}, {}, QStringLiteral("Try again"), this);
    column->addWidget(m_banner);

    // The strip's muted fill.
    struct StripPainter : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                auto* w = static_cast<QWidget*>(o);
                QPainter p(w);
                plaza::ui::paintRoundedBox(&p, QRectF(w->rect()), 10, PlazaTokens::muted.current(), QColor(), 0);
            }
            // Returning false lets the strip go on with its own painting after the fill, so the
            // fill ends up underneath.
            return false;
        }
    };
    strip->installEventFilter(new StripPainter(strip));

    connect(m_model, &PlazaAppearancePaneModel::changed, this, &PlazaAppearancePane::refresh);
    // The background can change without a click in this pane, and the shown mode derives from it,
    // so the navigation's signal redraws the pane as well.
    connect(&navigation, &PlazaSettingsNavigation::backgroundChanged, this, &PlazaAppearancePane::refresh);
    QPointer<PlazaSessionSource> source(&sessions);
    // The model is the context object, so the connection ends with it; it is a child of the pane,
    // which keeps the captured pointer valid for as long as the slot can run.
    connect(&sessions, &PlazaSessionSource::sessionChanged, m_model, [this, source] {
        if (source) m_model->sessionPublished(source->session());
    });
    // The signal reports later changes only, so the current session is handed over once by hand.
    // It comes before the first refresh(), so that the first drawing has the account's accent, and
    // it sets the account id the saves are filed under.
    m_model->sessionPublished(sessions.session());
    plaza::ui::onThemeChange(strip, [strip] { strip->update(); });
    refresh();
}

PlazaAppearanceModeCard* PlazaAppearancePane::modeCard(PlazaAppearanceMode mode) const {
    // An index outside the list gives a null pointer, not a failure.
    return m_cards.value(static_cast<int>(mode));
}

PlazaAccentSwatch* PlazaAppearancePane::swatch(PlazaAccentColor accent) const { return m_swatches.value(static_cast<int>(accent)); }

PlazaSegment* PlazaAppearancePane::textSizeSegment(PlazaTextSize size) const { return m_sizes.value(static_cast<int>(size)); }

void PlazaAppearancePane::refresh() {
    const PlazaAppearanceMode shown = m_model->shownMode();
    for (PlazaAppearanceModeCard* card : std::as_const(m_cards))
        card->setState(card->mode() == shown, m_model->accent(), m_model->busy());
    // The swatches are not disabled during a save, unlike the cards and the segments, because
    // accent picks may overlap.
    for (PlazaAccentSwatch* s : std::as_const(m_swatches)) s->setSelected(s->choice() == m_model->accent());
    m_accentName->setText(appearance::name(m_model->accent()));
    const PlazaTextSize size = m_model->textSize();
    for (int i = 0; i < m_sizes.size(); ++i) {
        // Position and enum value are taken as the same, as in textSizeSegment().
        m_sizes[i]->setSelected(i == static_cast<int>(size));
        m_sizes[i]->setEnabled(!m_model->busy() || m_sizes[i]->hasFocus());  // (as the mode cards)
    }
    m_banner->setMessage(m_model->error());
    m_banner->setVisible(!m_model->error().isEmpty());
}
