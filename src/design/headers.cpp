/*
 * Draws and arranges page headings and tab strips. The header is built from Qt layouts, while the
 * section strip places its own child segments: place() computes their rectangles, and measuring,
 * resizing and painting all go through it. A click on a segment passes through setSelection(),
 * which updates the segments, and is then announced by a signal. Segments and icon tabs hold their
 * own selected flag and leave it to their owner to change it on a click. Colours are looked up
 * while painting, so a theme change needs just a repaint.
 */
#include "design/headers.h"

#include "design/icons.h"
#include "design/plain_text.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QPainter>

// ---- PlazaPageHeader -----------------------------------------------------------------

PlazaPageHeader::PlazaPageHeader(const QString& eyebrow, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 16);
    row->setSpacing(16);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->setContentsMargins(0, 0, 0, 0);
    m_eyebrow = new PlazaLabel({}, PlazaTokens::Typeface::system(12, QFont::DemiBold), PlazaTokens::primary, this);
    m_eyebrow->setTracking(0.6);
    m_title = new PlazaLabel(title, PlazaTokens::Typeface::pageTitle(), PlazaTokens::foreground, this);
    m_title->setSingleLine(0.7);
    m_title->setHeading(true);
    m_description = new PlazaLabel({}, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
    m_description->setMaximumWidth(640);
    m_description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // The block takes the row's width, so the actions sit at its trailing edge and its texts
    // start at its leading edge (a column held to the description's 640 would be centred).
    m_title->setSizePolicy(QSizePolicy::Expanding, m_title->sizePolicy().verticalPolicy());
    text->addWidget(m_eyebrow);
    text->addWidget(m_title);
    // The description's frame: up to 640 wide, leading-aligned.
    auto* descriptionFrame = new QHBoxLayout;
    descriptionFrame->setContentsMargins(0, 0, 0, 0);
    descriptionFrame->setSpacing(0);
    descriptionFrame->addWidget(m_description, 1);
    // The label has all the stretch up to its maximum of 640, and this spacer takes what is left:
    // in a column of 900 the text gets 640 and the spacer 260.
    descriptionFrame->addStretch(0);
    text->addLayout(descriptionFrame);
    row->addLayout(text, 1);  // the text block wins space over the actions
    row->addSpacing(12);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    row->addLayout(m_actions, 0);
    // This has to follow addLayout(), because setAlignment() looks the layout up among the row's
    // items.
    row->setAlignment(m_actions, Qt::AlignBottom);
    // The two labels were made empty and are filled through the setters, so that upper-casing and
    // the hiding of empty texts apply from the start.
    setEyebrow(eyebrow);
    setDescription(description);
}

void PlazaPageHeader::setEyebrow(const QString& eyebrow) {
    m_eyebrow->setText(eyebrow.toUpper());
    // A hidden label takes no room in the column, so a header without an eyebrow starts at its
    // title.
    m_eyebrow->setVisible(!eyebrow.isEmpty());
}

void PlazaPageHeader::setTitle(const QString& title) {
    m_title->setText(title);
    m_title->updateGeometry();
}

void PlazaPageHeader::setDescription(const QString& description) {
    m_description->setText(description);
    m_description->setVisible(!description.isEmpty());
}

void PlazaPageHeader::addAction(QWidget* action) {
    // The header becomes the action's parent and so deletes it with itself.
    action->setParent(this);
    m_actions->addWidget(action, 0, Qt::AlignVCenter);
}

// ---- PlazaSegment --------------------------------------------------------------------

PlazaSegment::PlazaSegment(const QString& title, const QString& symbol, bool selected, std::optional<int> count,
                           QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_selected(selected), m_count(count) {
    // The title is kept solely as the button's text. PlazaSectionTabs compares that text with its
    // names, so changing it changes which name the segment answers to.
    setText(title);
    setFont(PlazaTokens::Typeface::bodyStrong());
    setFixedHeight(30);
    setCursor(Qt::PointingHandCursor);
    // The Tab key reaches the segment, but a mouse click does not give it the focus.
    setFocusPolicy(Qt::TabFocus);
    plaza::ui::setAccessibleRole(this, QAccessible::PageTab);
    plaza::ui::setAccessibleSelected(this, selected);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaSegment::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

void PlazaSegment::setCount(std::optional<int> count) {
    m_count = count;
    // The count is part of the size hint, so the surrounding layout has to ask for it again.
    updateGeometry();
    update();
}

QSize PlazaSegment::sizeHint() const {
    const QFontMetrics fm(font());
    // These widths mirror the steps of x in paintEvent() and have to change with them: 12 at each
    // side, 13 + 6 for a symbol, 6 before a count. A title 50 wide with a count 20 wide gives 24 +
    // 50 + 6 + 20 = 100.
    int w = 24 + plaza::ui::textWidth(font(), text());
    if (!m_symbol.isEmpty()) w += 13 + 6;
    if (m_count) w += 6 + plaza::ui::textWidth(PlazaTokens::Typeface::small(), QString::number(*m_count));
    return {w, 30};
}

void PlazaSegment::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_selected) {
        // The shadow goes first so that the chip covers its inner part.
        plaza::ui::paintShadowUnderOpaqueBox(&p, box, 8, PlazaTokens::shadowCard.current(), 1, 1);
        plaza::ui::paintRoundedBox(&p, box, 8, PlazaTokens::card.current(), QColor(), 0);
    }
    if (hasFocus()) plaza::ui::paintFocusRing(&p, box, 8);
    const QColor fg = (m_selected ? PlazaTokens::foreground : PlazaTokens::mutedForeground).current();
    qreal x = 12;
    if (!m_symbol.isEmpty()) {
        PlazaIcons::paint(&p, QRectF(x, (height() - 13) / 2.0, 13, 13), m_symbol, fg);
        x += 13 + 6;
    }
    p.setFont(font());
    p.setPen(fg);
    const QFontMetrics fm(font());
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    x += fm.horizontalAdvance(text()) + 6;
    if (m_count) {
        QFont small = PlazaTokens::Typeface::small();
        p.setFont(small);
        p.setPen(PlazaTokens::mutedForeground.current());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, QString::number(*m_count));
    }
}

// Clicks in the corners outside the chip's rounding of 8 do not count.
bool PlazaSegment::hitButton(const QPoint& pos) const { return plaza::ui::roundedRect(QRectF(rect()), 8).contains(pos); }

// ---- PlazaSectionTabs ----------------------------------------------------------------

namespace {
// As the section tabs draw: 24 across and 8 down around the strip, 3 inside it, 2 between tabs
// (and between lines), tabs 30 high.
constexpr int kTabRowSide = 24;
constexpr int kTabRowTop = 8;
constexpr int kTabRowPad = 3;
constexpr int kTabRowGap = 2;
// Must equal the height PlazaSegment fixes for itself.
constexpr int kTabRowTab = 30;
}  // namespace

PlazaSectionTabs::PlazaSectionTabs(const QStringList& names, const QString& selection, QWidget* parent)
    : QWidget(parent), m_names(names), m_selection(selection) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    plaza::ui::setAccessibleRole(this, QAccessible::PageTabList);
    plaza::ui::onThemeChange(this, [this] { update(); });
    rebuild();
}

// The selection is kept even if the new names lack it, in which case no tab is highlighted. No
// signal is sent.
void PlazaSectionTabs::setNames(const QStringList& names) {
    m_names = names;
    rebuild();
}

// Callers can set the selection without an echo: selectionChanged is emitted by the click handler
// in rebuild(), not here.
void PlazaSectionTabs::setSelection(const QString& name) {
    const bool moved = name != m_selection;
    m_selection = name;
    // A tab that loses the choice keeps no focus frame: the focus moves on with the choice (only
    // when the choice moves, so a tab the keyboard is on stays focused through a redraw).
    bool focusHere = false;
    // Read for all segments before the next loop starts moving the focus.
    for (PlazaSegment* s : std::as_const(m_segments)) focusHere |= s->hasFocus();
    for (PlazaSegment* s : std::as_const(m_segments)) {
        s->setSelected(s->text() == name);
        if (moved && focusHere && s->text() == name && !s->hasFocus()) s->setFocus(Qt::TabFocusReason);
    }
}

// With duplicate names the first segment is returned; an unknown name gives null.
PlazaSegment* PlazaSectionTabs::segment(const QString& name) const {
    for (PlazaSegment* s : m_segments)
        if (s->text() == name) return s;
    return nullptr;
}

// Replaces every segment, so pointers obtained from segment() are no longer valid after it.
void PlazaSectionTabs::rebuild() {
    qDeleteAll(m_segments);
    m_segments.clear();
    for (const QString& name : std::as_const(m_names)) {
        auto* s = new PlazaSegment(name, {}, name == m_selection, std::nullopt, this);
        // The name is captured by value because the handler outlives the loop. A click on the tab
        // already selected emits the signal too.
        connect(s, &QAbstractButton::clicked, this, [this, name] {
            setSelection(name);
            emit selectionChanged(name);
        });
        // A child added to a parent that is already visible stays hidden until it is shown.
        s->show();
        m_segments << s;
    }
    updateGeometry();
    // Placed at once for the present width, as a resize event follows only if the strip's size
    // really changes.
    const QList<QRect> places = place(width());
    for (qsizetype i = 0; i < m_segments.size(); ++i) m_segments[i]->setGeometry(places[i]);
    update();
}

QList<QRect> PlazaSectionTabs::place(int width, QRect* strip) const {
    // A tab wider than a whole line still gets one of its own (the row then asks for more room).
    const int room = std::max(0, width - 2 * kTabRowSide - 2 * kTabRowPad);
    QList<QRect> out;
    int x = 0;
    int line = 0;
    int widest = 0;
    for (PlazaSegment* s : m_segments) {
        const int w = s->sizeHint().width();
        // For a width of 300 the room is 246. Tabs of 100, 80 and 120 put x at 102 and 184; 184 +
        // 120 is too wide, so the third opens a second line at x = 27, y = 43.
        if (x > 0 && x + w > room) {
            ++line;
            x = 0;
        }
        out << QRect(kTabRowSide + kTabRowPad + x, kTabRowTop + kTabRowPad + line * (kTabRowTab + kTabRowGap), w, kTabRowTab);
        x += w + kTabRowGap;
        // x already includes the gap after this tab, which is not part of the line's width.
        widest = std::max(widest, x - kTabRowGap);
    }
    // Without segments the strip keeps the height of one line.
    const int lines = m_segments.isEmpty() ? 1 : line + 1;
    // The strip is as wide as its longest line, not as the widget. In the example above that is
    // 182 + 6 = 188 wide and 60 + 2 + 6 = 68 high.
    if (strip) *strip = QRect(kTabRowSide, kTabRowTop, widest + 2 * kTabRowPad, lines * kTabRowTab + (lines - 1) * kTabRowGap + 2 * kTabRowPad);
    return out;
}

int PlazaSectionTabs::lineCount() const {
    QRect strip;
    place(width(), &strip);
    // Undoes the height formula in place(): a strip 68 high gives (68 - 6 + 2) / 32 = 2 lines.
    return (strip.height() - 2 * kTabRowPad + kTabRowGap) / (kTabRowTab + kTabRowGap);
}

int PlazaSectionTabs::heightForWidth(int width) const {
    QRect strip;
    place(width, &strip);
    return strip.height() + 2 * kTabRowTop;
}

QSize PlazaSectionTabs::sizeHint() const {
    int w = 0;
    for (PlazaSegment* s : m_segments) w += s->sizeHint().width() + kTabRowGap;
    // Exactly the width at which place() keeps all tabs on one line, since a tab that just fits
    // does not wrap.
    w = std::max(0, w - kTabRowGap) + 2 * kTabRowPad + 2 * kTabRowSide;
    return {w, heightForWidth(w)};
}

QSize PlazaSectionTabs::minimumSizeHint() const {
    int w = 0;
    for (PlazaSegment* s : m_segments) w = std::max(w, s->sizeHint().width());
    // Wide enough for the widest tab, with the height of a single line; the height for further
    // lines comes from heightForWidth().
    return {w + 2 * kTabRowPad + 2 * kTabRowSide, kTabRowTab + 2 * kTabRowPad + 2 * kTabRowTop};
}

void PlazaSectionTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QList<QRect> places = place(width());
    for (qsizetype i = 0; i < m_segments.size(); ++i) m_segments[i]->setGeometry(places[i]);
}

void PlazaSectionTabs::paintEvent(QPaintEvent*) {
    QRect strip;
    // Just the background is painted here; the segments are child widgets and draw themselves on
    // top of it.
    place(width(), &strip);
    QPainter p(this);
    plaza::ui::paintRoundedBox(&p, QRectF(strip), 10, PlazaTokens::muted.current(), QColor(), 0);
}

// ---- PlazaIconTab --------------------------------------------------------------------

PlazaIconTab::PlazaIconTab(const QString& title, const QString& symbol, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_symbol(symbol), m_selected(selected) {
    // The button's text keeps an "&" a character, not a shortcut mark; the title is drawn as is.
    setText(plaza::ui::literalText(title));
    // The accessible name gets the title itself, without the doubled "&" of the text.
    setAccessibleName(title);
    setFont(PlazaTokens::Typeface::bodyStrong());
    setFixedHeight(32);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    plaza::ui::setAccessibleRole(this, QAccessible::PageTab);
    plaza::ui::setAccessibleSelected(this, selected);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaIconTab::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

QSize PlazaIconTab::sizeHint() const {
    // 12 before the symbol, 15 for it, 6 up to the title and 12 after it. paintEvent() uses the
    // same offsets.
    return {24 + 15 + 6 + plaza::ui::textWidth(font(), m_title), 32};
}

QSize PlazaIconTab::minimumSizeHint() const {
    // Tab strips scroll sideways rather than squeeze their tabs.
    return sizeHint();
}

void PlazaIconTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QColor fill;
    if (m_selected)
        fill = PlazaTokens::card.current();
    else if (m_hovering)
        fill = PlazaTokens::accent.current();
    plaza::ui::paintRoundedBox(&p, box, 8, fill, m_selected ? PlazaTokens::border.current() : QColor(), 1);
    if (hasFocus()) plaza::ui::paintFocusRing(&p, box, 8);
    const QColor fg = (m_selected ? PlazaTokens::foreground : PlazaTokens::mutedForeground).current();
    // A tab squeezed below its size elides its title with "…"; squeezed below three letters it
    // shows its symbol alone (the tooltip and the accessible name keep the whole title).
    const int room = width() - 33 - 8;
    // (A short title can be narrower than its first three letters and "…", so the whole title
    // is weighed first.)
    if (room < plaza::ui::textWidth(font(), m_title) &&
        room < plaza::ui::textWidth(font(), m_title.left(3) + QStringLiteral("…"))) {
        PlazaIcons::paint(&p, QRectF((width() - 15) / 2.0, (height() - 15) / 2.0, 15, 15), m_symbol, fg);
        return;
    }
    PlazaIcons::paint(&p, QRectF(12, (height() - 15) / 2.0, 15, 15), m_symbol, fg);
    p.setFont(font());
    p.setPen(fg);
    // The metrics are those of the painter's font, so setFont() has to come first. A title that
    // fits comes back unchanged.
    const QString shown = p.fontMetrics().elidedText(m_title, Qt::ElideRight, room);
    p.drawText(QRectF(12 + 15 + 6, 0, width() - 33, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

void PlazaIconTab::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const bool elided = width() < sizeHint().width();
    // Checked at each resize, so a tab that regains its full width loses the tooltip again.
    setToolTip(elided ? plaza::ui::plainToolTip(m_title) : QString());
}

void PlazaIconTab::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    update();
}

void PlazaIconTab::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    update();
}

bool PlazaIconTab::hitButton(const QPoint& pos) const { return plaza::ui::roundedRect(QRectF(rect()), 8).contains(pos); }
