/*
 * Builds and paints the small display widgets: capsules, count circles, initials, and the rows and
 * cards that hold figures. The painted ones keep plain values; their setters store a value and ask
 * for a repaint, and the paint event reads whatever is stored then. Colours are resolved with
 * current() while painting, so a theme change needs no more than update(). The composed ones
 * create their labels once in the constructor and pass a detail or a row's value through the same
 * setter that callers use later, which keeps the rule for empty text in one place.
 */
#include "design/badges.h"

#include "design/icons.h"

#include <QBoxLayout>
#include <QPainter>
#include "records/text_rules.h"

// ---- PlazaStatusBadge ----------------------------------------------------------------

PlazaStatusBadge::PlazaStatusBadge(const QString& text, PlazaTone tone, bool dot, QWidget* parent)
    : QWidget(parent), m_text(text), m_tone(tone), m_dot(dot) {
    // The font has to be in place before the first size hint, since sizeHint() measures the text
    // in font().
    setFont(PlazaTokens::Typeface::badge());
    setFixedHeight(20);
    // Maximum lets a layout squeeze the badge below its hint but not stretch it, so the capsule
    // hugs its text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    plaza::ui::setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(text);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaStatusBadge::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    // The width depends on the text, so the layout must ask for the hint again; setTone() skips
    // this because a tone changes colours only.
    updateGeometry();
    update();
}

void PlazaStatusBadge::setTone(PlazaTone tone) {
    m_tone = tone;
    update();
}

QSize PlazaStatusBadge::sizeHint() const {
    // Padding of 8 on each side plus the text, and with a dot its 6 and a gap of 5: text 40 wide
    // gives 56, or 67 with the dot. paintEvent() lays out by the same figures, so change both
    // together or the text no longer fits its own hint.
    int w = 16 + plaza::ui::textWidth(font(), m_text);
    if (m_dot) w += 6 + 5;
    return {w, 20};
}

// A long badge may shrink to 40 and elide its text; one whose full width is 30 keeps 30 and is not
// forced wider.
QSize PlazaStatusBadge::minimumSizeHint() const { return {qMin(sizeHint().width(), 40), 20}; }

void PlazaStatusBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const QColor fg = plaza::tone::foreground(m_tone).current();
    // Half the height as radius rounds the ends fully; only the outline tone passes a valid border
    // colour.
    plaza::ui::paintRoundedBox(&p, box, box.height() / 2, plaza::tone::background(m_tone).current(),
                               m_tone == PlazaTone::outline ? PlazaTokens::border.current() : QColor(), 1);
    qreal x = 8;
    if (m_dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(fg);
        p.drawEllipse(QRectF(x, (height() - 6) / 2.0, 6, 6));
        // The text now starts at 19 instead of 8; a badge 67 wide leaves it 67 - 19 - 8 = 40.
        x += 6 + 5;
    }
    p.setFont(font());
    p.setPen(fg);
    const QFontMetrics fm(font());
    // qMax stops the room from going negative in a badge narrower than its padding: 20 wide with a
    // dot gives 20 - 19 - 8 = -7, taken as 0.
    const QString shown = fm.elidedText(m_text, Qt::ElideRight, qMax(0, int(width() - x - 8)));
    p.drawText(QRectF(x, 0, width() - x - 8, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

// The pill tone is mapped to a badge tone at once and not kept, so tone() answers with the mapped
// one.
PlazaStatusPill::PlazaStatusPill(const QString& text, Tone tone, QWidget* parent)
    : PlazaStatusBadge(text, plaza::tone::fromPill(tone), false, parent) {}

void PlazaStatusPill::setPillTone(Tone tone) { setTone(plaza::tone::fromPill(tone)); }

// ---- PlazaCountBadge -----------------------------------------------------------------

PlazaCountBadge::PlazaCountBadge(int count, const PlazaColor& color, const PlazaColor& textColor, QWidget* parent)
    : QWidget(parent), m_count(count), m_color(color), m_textColor(textColor) {
    setFont(PlazaTokens::Typeface::system(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    plaza::ui::setAccessibleRole(this, QAccessible::StaticText);
    // Besides the count this sets the accessible name and the fixed size, so it has to come after
    // setFont(), whose font the size is measured in.
    setCount(count);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

// 99 stays "99" and 100 becomes "99+". There is no lower bound: 0 gives "0" and a negative count
// keeps its minus sign.
QString PlazaCountBadge::displayText(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

void PlazaCountBadge::setCount(int count) {
    m_count = count;
    setAccessibleName(QString::number(count) + QStringLiteral(" unread"));
    // The size is fixed anew for each count, because the shown text may have gained or lost a
    // digit.
    setFixedSize(sizeHint());
    update();
}

QSize PlazaCountBadge::sizeHint() const {
    // 6 on each side of the digits, but never narrower than the height: a digit 7 wide would give
    // 19 and is raised to 20, which makes the badge a circle.
    return {qMax(20, 12 + plaza::ui::textWidth(font(), displayText(m_count))), 20};
}

void PlazaCountBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    plaza::ui::paintRoundedBox(&p, QRectF(rect()), height() / 2.0, m_color.current(), QColor(), 0);
    p.setFont(font());
    p.setPen(m_textColor.current());
    p.drawText(rect(), Qt::AlignCenter, displayText(m_count));
}

// ---- PlazaInitials -------------------------------------------------------------------

PlazaInitials::PlazaInitials(const QString& name, PlazaTone tone, int size, QWidget* parent)
    : QWidget(parent), m_name(name), m_tone(tone), m_size(size) {
    setFixedSize(size, size);
    plaza::ui::setAccessibleHidden(this);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaInitials::setName(const QString& name) {
    m_name = name;
    update();
}

// Gathers characters until a space closes the word. It walks code points, not QChar units, so a
// character stored as a surrogate pair is not cut in two.
QStringList PlazaInitials::words(const QString& name) {
    QStringList pieces;
    QString current;
    const QList<uint> scalars = name.toUcs4();
    for (uint u : scalars) {
        if (QChar::isSpace(char32_t(u))) {
            // Leading and repeated spaces find nothing gathered and add no piece.
            if (!current.isEmpty()) pieces << current;
            current.clear();
        } else {
            current += QString::fromUcs4(reinterpret_cast<const char32_t*>(&u), 1);
        }
    }
    // The last word has no space behind it to close it.
    if (!current.isEmpty()) pieces << current;
    return pieces;
}

// "ann marie lee" gives "AM": the third word is ignored. Upper-casing comes after the joining and
// can lengthen the result, as "ß" becomes "SS".
QString PlazaInitials::letters(const QString& name) {
    const QStringList pieces = words(name);
    QString result;
    for (int i = 0; i < pieces.size() && i < 2; ++i) {
        const QString& word = pieces[i];
        result += plazaFirstGraphemes(word, 1);
    }
    result = result.toUpper();
    return result.isEmpty() ? QStringLiteral("?") : result;
}

void PlazaInitials::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the brand tone has its own colours here; every other tone shares the secondary pair.
    const bool brand = m_tone == PlazaTone::brand;
    p.setPen(Qt::NoPen);
    p.setBrush((brand ? PlazaTokens::brandSoft : PlazaTokens::secondary).current());
    p.drawEllipse(QRectF(0, 0, m_size, m_size));
    // The letters scale with the circle: a size of 32 gives 12.
    p.setFont(PlazaTokens::Typeface::system(0.375 * m_size, QFont::DemiBold));
    p.setPen((brand ? PlazaTokens::brandSoftForeground : PlazaTokens::secondaryForeground).current());
    p.drawText(rect(), Qt::AlignCenter, letters(m_name));
}

// ---- PlazaSectionHeader --------------------------------------------------------------

PlazaSectionHeader::PlazaSectionHeader(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, this);
    m_title->setHeading(true);
    m_title->setWordWrap(false);
    // Created empty, because setDetail() at the end fills it and decides whether it shows.
    m_detail = new PlazaLabel({}, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, this);
    m_detail->setWordWrap(false);
    row->addWidget(m_title, 0, Qt::AlignBaseline);
    row->addStretch(1);
    row->addWidget(m_detail, 0, Qt::AlignBaseline);
    setDetail(detail);
}

void PlazaSectionHeader::setDetail(const QString& detail) {
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
}

// ---- PlazaDetailRow ------------------------------------------------------------------

PlazaDetailRow::PlazaDetailRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    m_label = new PlazaLabel(label, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
    // A fixed label width makes the values of stacked rows start at the same x.
    m_label->setFixedWidth(128);
    m_value = new PlazaLabel({}, PlazaTokens::Typeface::body(), PlazaTokens::foreground, this);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addWidget(m_value, 1, Qt::AlignTop);
    setValue(value);
}

// The dash becomes the label's real text, so shownValue() returns "—" and not an empty string for
// an empty value.
void PlazaDetailRow::setValue(const QString& value) { m_value->setText(value.isEmpty() ? QStringLiteral("—") : value); }

QString PlazaDetailRow::shownValue() const { return m_value->text(); }

// ---- PlazaMetricCard -----------------------------------------------------------------

PlazaMetricCard::PlazaMetricCard(const QString& label, const QString& value, const QString& detail, Trend trend,
                                 const QString& symbol, const PlazaColor& valueColor, QWidget* parent)
    : PlazaCardSurface(14, parent) {
    setPadding(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    m_label = new PlazaLabel(label, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
    m_label->setSingleLine();
    // The label takes all the spare width, which pushes the symbol to the right edge.
    head->addWidget(m_label, 1);
    head->addSpacing(4);
    if (!symbol.isEmpty()) head->addWidget(new PlazaSymbolView(symbol, 14, PlazaTokens::mutedForeground, this));
    column->addLayout(head);
    m_value = new PlazaLabel(value, PlazaTokens::Typeface::metric(), valueColor, this);
    m_value->setSingleLine(0.7);
    column->addWidget(m_value);
    m_detail = new PlazaLabel({}, PlazaTokens::Typeface::small(), trendColor(trend), this);
    // Room for two lines and 2 to spare: a line spacing of 15 gives 32.
    m_detail->setMaximumHeight(QFontMetrics(PlazaTokens::Typeface::small()).lineSpacing() * 2 + 2);
    column->addWidget(m_detail);
    // Takes up spare height, so the contents stay at the top when the card is stretched.
    column->addStretch(1);
    setDetail(detail, trend);
    plaza::ui::setAccessibleCombined(this);
}

void PlazaMetricCard::setValue(const QString& value) { m_value->setText(value); }

void PlazaMetricCard::setDetail(const QString& detail, Trend trend) {
    m_detail->setText(detail);
    m_detail->setColor(trendColor(trend));
    // A hidden label takes no room in the column, so a card without a detail is shorter.
    m_detail->setVisible(!detail.isEmpty());
}

void PlazaMetricCard::setValueColor(const PlazaColor& color) { m_value->setColor(color); }

PlazaColor PlazaMetricCard::trendColor(Trend trend) {
    switch (trend) {
    case Trend::none: return PlazaTokens::mutedForeground;
    case Trend::up: return PlazaTokens::success;
    case Trend::down: return PlazaTokens::destructive;
    }
    // Reached only by a value outside the enumerators; with no default case the compiler can still
    // warn about a new one left unhandled.
    return PlazaTokens::mutedForeground;
}

// The caption becomes the card's label, so the first two arguments change places. valueColor() has
// to be static, as it runs before the base class is built.
PlazaMetricTile::PlazaMetricTile(const QString& value, const QString& caption, PlazaPillTone tone, QWidget* parent)
    : PlazaMetricCard(caption, value, {}, Trend::none, {}, valueColor(tone), parent) {}

// Only good, warn and bad colour the figure; neutral and info both leave it in the ordinary text
// colour.
PlazaColor PlazaMetricTile::valueColor(PlazaPillTone tone) {
    switch (tone) {
    case PlazaPillTone::good: return PlazaTokens::success;
    case PlazaPillTone::warn: return PlazaTokens::warning;
    case PlazaPillTone::bad: return PlazaTokens::destructive;
    case PlazaPillTone::neutral:
    case PlazaPillTone::info: return PlazaTokens::foreground;
    }
    return PlazaTokens::foreground;
}
