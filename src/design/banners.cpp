/*
 * Shows messages and waiting, empty or failed states. PlazaBanner is the core: it keeps a tone, a
 * symbol and an action, and its title and tone setters both end in applyColors(), since the
 * message's colour depends on the two together. The page banners wrap one PlazaBanner each, fix
 * its button title and forward their setters to it. PlazaPendingState combines the full-area
 * widgets, showing a loading state while its error text is empty and an empty state with the
 * failure otherwise. An action is handed down to the widget that runs it, and an empty action
 * means no visible button.
 */
#include "design/banners.h"

#include "api/errors.h"
#include "design/buttons.h"
#include "design/icons.h"

#include <QBoxLayout>
#include <QPainter>

using Style = PlazaButtonStyle;

// ---- PlazaBanner ---------------------------------------------------------------------

PlazaBanner::PlazaBanner(PlazaTone tone, const QString& title, const QString& message, const QString& symbol,
                         PlazaAction retry, const QString& retryTitle, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_symbol(symbol) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    // shownSymbol() reads m_tone and m_symbol, which the initializer list has already set.
    m_symbolView = new PlazaSymbolView(shownSymbol(), 15, plaza::tone::foreground(tone), this);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::bodyStrong(), plaza::tone::foreground(tone), this);
    m_message = new PlazaLabel(message, PlazaTokens::Typeface::body(), plaza::tone::foreground(tone), this);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Wrapped text takes the height its width needs (a policy set without the flag would drop
    // it, and the banner would take the height of a narrow guess at its width).
    QSizePolicy wraps(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wraps.setHeightForWidth(true);
    m_message->setSizePolicy(wraps);
    text->addWidget(m_title);
    text->addWidget(m_message);
    // Keeps the title and message at the top when the button makes the row taller than the text.
    text->addStretch(1);
    m_retryButton = new PlazaButton(retryTitle, QStringLiteral("arrow.clockwise"), Style{Style::Variant::outline, Style::Size::small}, this);
    // Listeners of the signal run before the stored action. The button's visibility hangs on the
    // action alone, so connecting to the signal without setting an action leaves the button
    // hidden.
    connect(m_retryButton, &QAbstractButton::clicked, this, [this] {
        emit retryRequested();
        if (m_retry) m_retry();
    });
    row->addWidget(m_symbolView, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    row->addWidget(m_retryButton, 0, Qt::AlignVCenter);
    // Comes after all the children exist: it ends in applyColors(), which touches the symbol, the
    // title and the message, and setRetry() needs the button.
    setTitle(title);
    setRetry(std::move(retry));
    // A vertical Maximum keeps the banner at the height of its contents when the page has room to
    // spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    plaza::ui::setAccessibleCombined(this, QAccessible::AlertMessage);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// Tones without a case of their own, neutral among them, get the info circle.
QString PlazaBanner::defaultSymbol(PlazaTone tone) {
    switch (tone) {
    case PlazaTone::success: return QStringLiteral("checkmark.circle");
    case PlazaTone::warning: return QStringLiteral("exclamationmark.triangle");
    case PlazaTone::destructive: return QStringLiteral("exclamationmark.circle");
    default: return QStringLiteral("info.circle");
    }
}

// A symbol given by the caller survives setTone(); only the default one follows the tone.
QString PlazaBanner::shownSymbol() const { return m_symbol.isEmpty() ? defaultSymbol(m_tone) : m_symbol; }

void PlazaBanner::setMessage(const QString& message) { m_message->setText(message); }

QString PlazaBanner::message() const { return m_message->text(); }

// The colours are applied again because gaining or losing a title changes the message's colour,
// not just the title's visibility.
void PlazaBanner::setTitle(const QString& title) {
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    applyColors();
}

void PlazaBanner::setTone(PlazaTone tone) {
    m_tone = tone;
    m_symbolView->setSymbol(shownSymbol());
    applyColors();
}

void PlazaBanner::applyColors() {
    const PlazaColor fg = plaza::tone::foreground(m_tone);
    m_symbolView->setColor(fg);
    m_title->setColor(fg);
    // Without a title the message takes the tone's colour; under a title it is the
    // ordinary text at 80 %.
    m_message->setColor(m_title->text().isEmpty() ? fg : PlazaTokens::foreground.opacity(0.8));
    // The child labels repaint themselves, but the fill and border are drawn by paintEvent() from
    // m_tone and need their own request.
    update();
}

// Passing an empty action takes the button away, and a later non-empty one brings it back.
void PlazaBanner::setRetry(PlazaAction retry) {
    m_retry = std::move(retry);
    m_retryButton->setVisible(static_cast<bool>(m_retry));
}

void PlazaBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Neutral uses the muted fill and the ordinary border; the other tones take their own
    // background, with a border of their foreground at 22 %.
    const bool neutral = m_tone == PlazaTone::neutral;
    const QColor fill = (neutral ? PlazaTokens::muted : plaza::tone::background(m_tone)).current();
    const QColor border = (neutral ? PlazaTokens::border : plaza::tone::foreground(m_tone).opacity(0.22)).current();
    plaza::ui::paintRoundedBox(&p, QRectF(rect()), 10, fill, border, 1);
}

// ---- PlazaErrorBanner / PlazaNoticeBanner --------------------------------------------

namespace {

// Installs the layout on the owner as well as returning it, so call it once per widget: Qt refuses
// a second layout on a widget that has one.
QHBoxLayout* pagePadding(QWidget* owner) {
    auto* l = new QHBoxLayout(owner);
    l->setContentsMargins(24, 8, 24, 8);
    return l;
}

}  // namespace

// The title is left empty, so the message takes the destructive tone's colour.
PlazaErrorBanner::PlazaErrorBanner(const QString& message, PlazaAction retry, QWidget* parent) : QWidget(parent) {
    m_banner = new PlazaBanner(PlazaTone::destructive, {}, message, {}, std::move(retry), QStringLiteral("Try again"), this);
    pagePadding(this)->addWidget(m_banner);
}

void PlazaErrorBanner::setMessage(const QString& message) { m_banner->setMessage(message); }

void PlazaErrorBanner::setRetry(PlazaAction retry) { m_banner->setRetry(std::move(retry)); }

// The empty action hides the button, so the button title passed here is not seen.
PlazaNoticeBanner::PlazaNoticeBanner(const QString& message, const QString& symbol, PlazaPillTone tone, QWidget* parent)
    : QWidget(parent) {
    m_banner = new PlazaBanner(plaza::tone::fromPill(tone), {}, message, symbol, {}, QStringLiteral("Try again"), this);
    pagePadding(this)->addWidget(m_banner);
}

void PlazaNoticeBanner::setMessage(const QString& message) { m_banner->setMessage(message); }

PlazaHeldBanner::PlazaHeldBanner(const QString& notice, PlazaAction checked, QWidget* parent) : QWidget(parent) {
    m_banner = new PlazaBanner(PlazaTone::warning, {}, notice, QStringLiteral("exclamationmark.triangle"), std::move(checked),
                               QStringLiteral("I checked"), this);
    pagePadding(this)->addWidget(m_banner);
}

void PlazaHeldBanner::setMessage(const QString& message) { m_banner->setMessage(message); }

// ---- Loading and progress ------------------------------------------------------------

PlazaLoadingState::PlazaLoadingState(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
    m_title->setWordWrap(false);
    // Equal stretches on both sides, and above and below in the outer column, keep the spinner and
    // title centred as one group.
    row->addStretch(1);
    row->addWidget(new PlazaSpinner(16, this));
    row->addWidget(m_title);
    row->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    plaza::ui::setAccessibleCombined(this);
}

void PlazaLoadingState::setTitle(const QString& title) { m_title->setText(title); }

PlazaInlineProgress::PlazaInlineProgress(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this);
    m_title->setWordWrap(false);
    row->addWidget(new PlazaSpinner(14, this));
    row->addWidget(m_title);
    // The only stretch is at the end, so spinner and title stay at the left, unlike the centred
    // PlazaLoadingState.
    row->addStretch(1);
    plaza::ui::setAccessibleCombined(this);
}

void PlazaInlineProgress::setTitle(const QString& title) { m_title->setText(title); }

// ---- PlazaEmptyState -----------------------------------------------------------------

namespace {

// The rounded square with a symbol at the top of an empty state. It is hidden from accessibility,
// as the title beside it carries the meaning.
class SymbolTile : public QWidget {
public:
    SymbolTile(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol) {
        setFixedSize(40, 40);
        plaza::ui::setAccessibleHidden(this);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), 10, PlazaTokens::muted.current(), QColor(), 0);
        // An 18 wide symbol centred in the tile: 11 + 18 + 11 = 40. A change to the fixed size
        // needs new offsets here.
        PlazaIcons::paint(&p, QRectF(11, 11, 18, 18), m_symbol, PlazaTokens::foreground.current());
    }

private:
    QString m_symbol;
};

}  // namespace

PlazaEmptyState::PlazaEmptyState(const QString& title, const QString& symbol, const QString& message,
                                 const std::optional<QString>& actionTitle, PlazaAction action, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->setSpacing(8);
    outer->addStretch(1);
    auto* tile = new SymbolTile(symbol, this);
    outer->addWidget(tile, 0, Qt::AlignHCenter);
    outer->addSpacing(4);
    auto* titleLabel = new PlazaLabel(title, PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, this);
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    outer->addWidget(titleLabel);
    // An empty message adds no label at all, so no gap is left under the title.
    if (!message.isEmpty()) {
        auto* text = new PlazaLabel(message, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // At most 360 wide, centred: the side margins grow with the room.
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        text->setMaximumWidth(360);
        text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The text gets 100 of 102 shares until it reaches its maximum. In a row 204 wide it takes
        // about 200; in one 510 wide it stops at 360 and each side gets about 75.
        line->addWidget(text, 100);
        line->addStretch(1);
        outer->addLayout(line);
    }
    // The button needs both a title and an action; with just one of them the state shows text
    // only.
    if (actionTitle && action) {
        outer->addSpacing(8);
        m_button = new PlazaButton(*actionTitle, Style{Style::Variant::primary, Style::Size::small}, this);
        // The action moves into the connection, which owns it from here on. The test above has to
        // come first, as `action` must not be used after the move.
        connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
        outer->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    plaza::ui::setAccessibleCombined(this);
}

// Puts the cause in front of the standing advice, separated by a space: a cause "The server is
// busy." gives "The server is busy. Check your connection, then retry."
QString plazaLoadFailureText(const QString& error) {
    static const QString advice = QStringLiteral("Check your connection, then retry.");
    const QString cause = plazaFailureCause(error.trimmed());
    // When the cause is the advice itself, it is returned once instead of being repeated.
    if (cause.isEmpty() || cause == advice) return advice;
    return cause + QLatin1Char(' ') + advice;
}

// ---- PlazaPendingState ---------------------------------------------------------------

PlazaPendingState::PlazaPendingState(const QString& loadingTitle, const QString& error,
                                     const std::optional<QString>& failureMessage, PlazaAction retry, QWidget* parent)
    : QWidget(parent), m_loadingTitle(loadingTitle), m_error(error), m_failureMessage(failureMessage),
      m_retry(std::move(retry)) {
    m_layout = new QVBoxLayout(this);
    // No margins here, because both possible contents bring their own 40 on every side.
    m_layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    rebuild();
}

// An empty `error` means loading again, and `failureMessage` is then kept but not shown. The
// loading title and the retry action stay as constructed.
void PlazaPendingState::setError(const QString& error, const std::optional<QString>& failureMessage) {
    m_error = error;
    m_failureMessage = failureMessage;
    rebuild();
}

// Builds the content anew from the stored members each time, even when nothing changed, so a
// pointer to the earlier content must not be kept across setError().
void PlazaPendingState::rebuild() {
    delete m_content;
    if (m_error.isEmpty()) {
        m_content = new PlazaLoadingState(m_loadingTitle, this);
    } else {
        std::optional<QString> actionTitle;
        // The title is set only when there is an action, which keeps the two in step for the empty
        // state's test of both.
        if (m_retry) actionTitle = QStringLiteral("Try again");
        // A failure message replaces the raw error text. One that is set but empty still counts as
        // given, so no message line appears. The action is copied, not moved, because the next
        // rebuild needs it again.
        m_content = new PlazaEmptyState(QStringLiteral("This could not load"), QStringLiteral("wifi.exclamationmark"),
                                        m_failureMessage.value_or(m_error), actionTitle, m_retry, this);
    }
    m_layout->addWidget(m_content);
}
