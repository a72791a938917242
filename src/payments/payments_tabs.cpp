/*
 * Lays out tab segments that wrap onto further lines when the width runs out, and keeps track of
 * the selected one. All geometry comes from place(): rebuild() and resizeEvent() apply its
 * rectangles, while the height, the line count and the painted strip come from the strip it
 * reports, so they agree. A click updates the selection and then emits selectionChanged;
 * setSelection() itself emits nothing, so a caller can echo the choice back without a loop.
 */
#include "payments/payments_tabs.h"

#include "design/headers.h"
#include "design/widgets.h"

#include <QPainter>

namespace {
// As the section tabs draw: 24 across and 8 down around the strip, 3 inside it, 2 between tabs
// (and between lines), tabs 30 high.
constexpr int kTabRowSide = 24;
constexpr int kTabRowTop = 8;
constexpr int kTabRowPad = 3;
constexpr int kTabRowGap = 2;
constexpr int kTabRowTab = 30;
}  // namespace

PlazaPaymentsTabs::PlazaPaymentsTabs(const QStringList& names, const QString& selection, QWidget* parent)
    : QWidget(parent), m_names(names), m_selection(selection) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    plaza::ui::setAccessibleRole(this, QAccessible::PageTabList);
    plaza::ui::onThemeChange(this, [this] { update(); });
    rebuild();
}

// Every segment is replaced, so pointers from segment() become invalid. The selection is kept by
// name; if the new names lack it, no tab is selected.
void PlazaPaymentsTabs::setNames(const QStringList& names) {
    m_names = names;
    rebuild();
}

void PlazaPaymentsTabs::setSelection(const QString& name) {
    const bool moved = name != m_selection;
    m_selection = name;
    // A tab that loses the choice keeps no focus frame: the focus moves on with the choice (only
    // when the choice moves, so a tab the keyboard is on stays focused through a redraw).
    bool focusHere = false;
    // Focus is looked up across all segments first, because setFocus in the next loop moves it.
    for (PlazaSegment* s : std::as_const(m_segments)) focusHere |= s->hasFocus();
    for (PlazaSegment* s : std::as_const(m_segments)) {
        s->setSelected(s->text() == name);
        if (moved && focusHere && s->text() == name && !s->hasFocus()) s->setFocus(Qt::TabFocusReason);
    }
}

// Gives null for an unknown name, and the first match if a name occurs twice.
PlazaSegment* PlazaPaymentsTabs::segment(const QString& name) const {
    for (PlazaSegment* s : m_segments)
        if (s->text() == name) return s;
    return nullptr;
}

void PlazaPaymentsTabs::rebuild() {
    // The segments are deleted at once, so the names must not be changed from a slot of
    // selectionChanged: the clicked segment is still delivering its signal then.
    qDeleteAll(m_segments);
    m_segments.clear();
    for (const QString& name : std::as_const(m_names)) {
        auto* s = new PlazaSegment(name, {}, name == m_selection, std::nullopt, this);
        connect(s, &QAbstractButton::clicked, this, [this, name] {
            setSelection(name);
            emit selectionChanged(name);
        });
        // A child created after its parent is already visible stays hidden until it is shown.
        s->show();
        m_segments << s;
    }
    updateGeometry();
    // Placed here as well as in resizeEvent, since new names need not change the row's size.
    const QList<QRect> places = place(width());
    for (qsizetype i = 0; i < m_segments.size(); ++i) m_segments[i]->setGeometry(places[i]);
    update();
}

QList<QRect> PlazaPaymentsTabs::place(int width, QRect* strip) const {
    // A tab wider than a whole line still gets one of its own (the row then asks for more room).
    const int room = std::max(0, width - 2 * kTabRowSide - 2 * kTabRowPad);
    QList<QRect> out;
    int x = 0;
    int line = 0;
    int widest = 0;
    for (PlazaSegment* s : m_segments) {
        const int w = s->sizeHint().width();
        // The test for x > 0 keeps a tab that is too wide from leaving an empty line before it.
        if (x > 0 && x + w > room) {
            ++line;
            x = 0;
        }
        out << QRect(kTabRowSide + kTabRowPad + x, kTabRowTop + kTabRowPad + line * (kTabRowTab + kTabRowGap), w, kTabRowTab);
        x += w + kTabRowGap;
        widest = std::max(widest, x - kTabRowGap);
    }
    const int lines = m_segments.isEmpty() ? 1 : line + 1;
    if (strip) *strip = QRect(kTabRowSide, kTabRowTop, widest + 2 * kTabRowPad, lines * kTabRowTab + (lines - 1) * kTabRowGap + 2 * kTabRowPad);
    return out;
}

int PlazaPaymentsTabs::lineCount() const {
    QRect strip;
    place(width(), &strip);
    // Turns the strip's height back into lines: (68 - 6 + 2) / 32 = 2.
    return (strip.height() - 2 * kTabRowPad + kTabRowGap) / (kTabRowTab + kTabRowGap);
}

int PlazaPaymentsTabs::heightForWidth(int width) const {
    QRect strip;
    place(width, &strip);
    return strip.height() + 2 * kTabRowTop;
}

QSize PlazaPaymentsTabs::sizeHint() const {
    int w = 0;
    for (PlazaSegment* s : m_segments) w += s->sizeHint().width() + kTabRowGap;
    // The sum has one gap too many, or is 0 without tabs, hence the max. The result is just enough
    // for one line: the three tabs above give 408, which leaves 354 of room.
    w = std::max(0, w - kTabRowGap) + 2 * kTabRowPad + 2 * kTabRowSide;
    return {w, heightForWidth(w)};
}

QSize PlazaPaymentsTabs::minimumSizeHint() const {
    int w = 0;
    // The widest tab sets the least width, so each tab fits on a line; the height is for one line,
    // and heightForWidth asks for more.
    for (PlazaSegment* s : m_segments) w = std::max(w, s->sizeHint().width());
    return {w + 2 * kTabRowPad + 2 * kTabRowSide, kTabRowTab + 2 * kTabRowPad + 2 * kTabRowTop};
}

void PlazaPaymentsTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QList<QRect> places = place(width());
    for (qsizetype i = 0; i < m_segments.size(); ++i) m_segments[i]->setGeometry(places[i]);
}

void PlazaPaymentsTabs::paintEvent(QPaintEvent*) {
    QRect strip;
    place(width(), &strip);
    QPainter p(this);
    plaza::ui::paintRoundedBox(&p, QRectF(strip), 10, PlazaTokens::muted.current(), QColor(), 0);
}
