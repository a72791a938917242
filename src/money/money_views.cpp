/*
 * Builds the shared widgets of the money screens out of labels, symbols and painted cards. The
 * card look lives in two static functions, cardRect() and paint(), which PlazaMoneyCard uses for
 * itself and MoneyHomeActionCard borrows, since that one is a button and not a money card. Painted
 * colours are read from the tokens during painting, so a theme change needs just a repaint. The
 * sheet wraps a content widget in a dialog and sends its ways of closing through done(), where a
 * running write can hold it open.
 */
#include "money/money_views.h"

#include "design/buttons.h"
#include "design/cards.h"
#include "design/widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Shared by the shadow and the box. The hover fill and focus ring of MoneyHomeActionCard are drawn
// with a radius of 12 as well and must change together with it.
constexpr qreal kMoneyCardRadius = 12;

QFont callout() { return PlazaTokens::Typeface::system(13); }
QFont headline() { return PlazaTokens::Typeface::system(14, QFont::DemiBold); }
}  // namespace

// ---- PlazaMoneyCard ----------------------------------------------------------------------

PlazaMoneyCard::PlazaMoneyCard(int padding, QWidget* parent) : QWidget(parent), m_padding(padding) {
    // Storing the padding in the initialiser moves nothing; this call sets the margins that a
    // layout is placed in.
    setPadding(padding);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaMoneyCard::setPadding(int padding) {
    m_padding = padding;
    // The margins hold two things: room for the shadow outside the card, then the padding inside
    // it. cardRect() takes off the first part alone, so the two must use the same shadow margins.
    setContentsMargins(kPlazaCardShadowMargins + QMargins(padding, padding, padding, padding));
}

QRectF PlazaMoneyCard::cardRect(const QRectF& outer) { return outer.marginsRemoved(QMarginsF(kPlazaCardShadowMargins)); }

void PlazaMoneyCard::paint(QPainter* p, const QRectF& card) {
    // The painter may belong to a delegate that goes on drawing with it, so the changed render
    // hint is undone at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The shadow comes first because the opaque box is then drawn over its middle.
    plaza::ui::paintShadowUnderOpaqueBox(p, card, kMoneyCardRadius, PlazaTokens::shadowPopover.current(), 3, 1);
    plaza::ui::paintRoundedBox(p, card, kMoneyCardRadius, PlazaTokens::card.current(), PlazaTokens::input.current(), 1);
    p->restore();
}

void PlazaMoneyCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(&p, cardRect(QRectF(rect())));
}

// ---- PlazaStatCard -----------------------------------------------------------------------

PlazaStatCard::PlazaStatCard(const QString& title, const std::optional<QString>& value, const PlazaColor& tint,
                             const QString& symbol, const QString& note, QWidget* parent)
    : PlazaMoneyCard(16, parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* icon = new PlazaSymbolView(symbol, 14, PlazaTokens::mutedForeground, this);
    plaza::ui::setAccessibleHidden(icon);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::system(13, QFont::Medium), PlazaTokens::mutedForeground, this);
    titleRow->addWidget(icon);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);
    QFont valueFont = PlazaTokens::Typeface::system(26, QFont::DemiBold);
    // The label starts empty and setValue() fills it below, so the rule for a missing value stands
    // in one place.
    m_value = new PlazaLabel({}, valueFont, tint, this);
    m_value->setSingleLine(0.6);
    column->addWidget(m_value);
    m_note = new PlazaLabel(note, PlazaTokens::Typeface::small(), PlazaTokens::faint, this);
    m_note->setSingleLine();
    column->addWidget(m_note);
    column->addStretch(1);
    setValue(value);
    plaza::ui::setAccessibleCombined(this);
}

// Only a missing value gives the dash; an empty string that is present is shown as empty.
void PlazaStatCard::setValue(const std::optional<QString>& value) { m_value->setText(value.value_or(QStringLiteral("\u2014"))); }
void PlazaStatCard::setTint(const PlazaColor& tint) { m_value->setColor(tint); }
void PlazaStatCard::setNote(const QString& note) { m_note->setText(note); }

// Swaps the single-line note for a new wrapping label with the same text and font. A PlazaLabel
// pointer to the old note is invalid afterwards.
void PlazaStatCard::setNoteWraps() {
    auto* wrapping = new PlazaLabel(m_note->text(), m_note->font(), PlazaTokens::faint, this);
    wrapping->setWordWrap(true);
    // replaceWidget() hands back the old layout item, which the caller must delete. The item does
    // not own its widget, so the old label is deleted separately.
    delete layout()->replaceWidget(m_note, wrapping);
    delete m_note;
    // Later setNote() calls have to reach the label now in the layout.
    m_note = wrapping;
}
QString PlazaStatCard::valueText() const { return m_value->text(); }

// ---- MoneyHomeTitle ----------------------------------------------------------------------

MoneyHomeTitle::MoneyHomeTitle(const QString& title, const QString& subtitle, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::pageTitle(), PlazaTokens::foreground, this);
    m_title->setHeading(true);
    m_subtitle = new PlazaLabel(subtitle, callout(), PlazaTokens::mutedForeground, this);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void MoneyHomeTitle::setTitle(const QString& title) { m_title->setText(title); }
void MoneyHomeTitle::setSubtitle(const QString& subtitle) { m_subtitle->setText(subtitle); }
QString MoneyHomeTitle::subtitle() const { return m_subtitle->text(); }

// ---- MoneyHomeActionCard -----------------------------------------------------------------

MoneyHomeActionCard::MoneyHomeActionCard(const QString& symbol, const QString& title, const QString& detail,
                                         bool disabled, const QString& disabledNote, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_detail(detail), m_disabledNote(disabledNote), m_disabled(disabled) {
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the button when the pointer enters or leaves, which paintEvent() relies on
    // for its hover fill.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The same margins as a PlazaMoneyCard with its default padding, so cardRect() fits this
    // widget too.
    setContentsMargins(kPlazaCardShadowMargins + QMargins(16, 16, 16, 16));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    m_tile = new QWidget(this);
    // The 10-point insets leave 20 by 20 for the symbol. The tile widget only reserves the place;
    // its rounded background is drawn by the card's paintEvent().
    m_tile->setFixedSize(40, 40);
    auto* tileLayout = new QHBoxLayout(m_tile);
    tileLayout->setContentsMargins(10, 10, 10, 10);
    m_icon = new PlazaSymbolView(symbol, 20, PlazaTokens::brand, m_tile);
    tileLayout->addWidget(m_icon);
    m_title = new PlazaLabel(title, headline(), PlazaTokens::foreground, this);
    m_note = new PlazaLabel({}, callout(), PlazaTokens::mutedForeground, this);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Inside a button a label draws with the button's text role (the application palette's),
    // not with its own colour: the title and the note draw with theirs.
    for (PlazaLabel* label : {m_title, m_note}) label->setForegroundRole(QPalette::WindowText);
    // At most three lines of the note.
    m_note->setMaximumHeight(QFontMetrics(callout()).lineSpacing() * 3 + 2);
    // Presses on the tile or the labels must go to the button itself, otherwise a child could take
    // them and the card would not click there.
    for (QWidget* w : {static_cast<QWidget*>(m_tile), static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_title),
                       static_cast<QWidget*>(m_note)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_tile);
    column->addWidget(m_title);
    column->addWidget(m_note);
    column->addStretch(1);
    setText(title);
    setAccessibleName(title);
    // Runs after the icon and labels exist, as it uses them. It is called directly because
    // setDisabledState() returns early when the state is the one already stored.
    apply();
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void MoneyHomeActionCard::setDisabledState(bool disabled) {
    if (m_disabled == disabled) return;
    m_disabled = disabled;
    apply();
}

// A disabled card without a disabled note keeps showing its detail, so the space under the title
// does not go blank.
QString MoneyHomeActionCard::noteText() const {
    return m_disabled && !m_disabledNote.isEmpty() ? m_disabledNote : m_detail;
}

// Brings the enabled state, colours, note and accessible description in line with m_disabled. They
// are changed together here so that what is shown and what is read out agree.
void MoneyHomeActionCard::apply() {
    setEnabled(!m_disabled);
    m_icon->setColor(m_disabled ? PlazaTokens::faint : PlazaTokens::brand);
    m_title->setColor(m_disabled ? PlazaTokens::mutedForeground : PlazaTokens::foreground);
    m_note->setText(noteText());
    setAccessibleDescription(noteText());
    setToolTip(QString());
    update();
}

QSize MoneyHomeActionCard::sizeHint() const {
    const QMargins m = contentsMargins();
    return QSize(240, qMax(130, layout()->sizeHint().height() - m.top() - m.bottom()) + m.top() + m.bottom());
}

// The height is the lowest that sizeHint() can give, whatever the length of the note.
QSize MoneyHomeActionCard::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return QSize(160, 130 + m.top() + m.bottom());
}

// The widget is larger than the visible card, so a press on the shadow's margin does not count.
// The test uses the plain rectangle, rounded corners included.
bool MoneyHomeActionCard::hitButton(const QPoint& pos) const {
    return PlazaMoneyCard::cardRect(QRectF(rect())).contains(QPointF(pos));
}

void MoneyHomeActionCard::keyPressEvent(QKeyEvent* event) {
    // Return and Enter click here with the visible press of animateClick(); other keys, Space
    // among them, are left to the base class.
    if (isEnabled() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void MoneyHomeActionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF card = PlazaMoneyCard::cardRect(QRectF(rect()));
    PlazaMoneyCard::paint(&p, card);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled card gets no fill. Pressed wins over hovered: 0.8 of the accent while down, 0.4
    // otherwise.
    if (isEnabled() && (underMouse() || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(PlazaTokens::accent.opacity(isDown() ? 0.8 : 0.4).current());
        p.drawPath(plaza::ui::roundedRect(card, 12));
    }
    // The symbol's tile.
    const QRectF tile = QRectF(m_tile->geometry());
    p.setPen(Qt::NoPen);
    p.setBrush((m_disabled ? PlazaTokens::muted : PlazaTokens::brandSoft).current());
    p.drawPath(plaza::ui::roundedRect(tile, 10));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, card, 12);
}

// ---- MoneyHomeSheet ----------------------------------------------------------------------

MoneyHomeSheet::MoneyHomeSheet(const QString& hint, QWidget* content, QWidget* parent)
    : QDialog(parent), m_hint(hint), m_content(content) {
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself after closing and takes its child widgets along, so callers must
    // not keep using a pointer to it or to its content.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Payments"));
    setMinimumSize(960, 660);
    resize(1100, 760);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    // Without a hint the header holds only "Done", which the stretch below keeps at the right
    // edge.
    if (!hint.isEmpty()) {
        auto* info = new PlazaSymbolView(QStringLiteral("info.circle"), 16, PlazaTokens::brand, header);
        plaza::ui::setAccessibleHidden(info);
        auto* text = new PlazaLabel(hint, callout(), PlazaTokens::mutedForeground, header);
        row->addWidget(info);
        row->addWidget(text);
    }
    row->addStretch(1);
    m_done = new PlazaButton(QStringLiteral("Done"), {PlazaButtonStyle::Variant::secondary, PlazaButtonStyle::Size::small},
                             header);
    // reject() ends in the overridden done(), so the button obeys keepWhile() as well.
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(m_done);
    column->addWidget(header);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("moneySheetDivider"));
    // A style sheet holds the colour as fixed text, so a repaint is not enough: the sheet has to
    // be written again with the new colour.
    plaza::ui::onThemeChange(divider, [divider] {
        divider->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(PlazaTokens::border.current().name()));
    });
    column->addWidget(divider);
    if (content) {
        // The sheet becomes the content's parent and so its owner. A null content is allowed and
        // leaves the area under the divider empty.
        content->setParent(this);
        column->addWidget(content, 1);
    }
    // Escape rejects the dialog (QDialog's own cancel shortcut), as Done does.
    connect(this, &QDialog::finished, this, [this] { emit closed(); });
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void MoneyHomeSheet::done(int result) {
    // QDialog's accept(), reject() and window close all come through done(), so returning here
    // keeps the sheet open and finished() is not emitted. With no function set, the sheet closes
    // freely.
    if (m_keep && m_keep()) return;
    QDialog::done(result);
}

void MoneyHomeSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::background.current());
}
