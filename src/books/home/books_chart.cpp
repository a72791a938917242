/*
 * Turns monthly money summaries into chart data and paints such data as a bar chart. moneyChart()
 * builds a spec with one category per window month and two series in dollars; setSpec() stores a
 * spec in the widget and asks for a repaint. paintEvent() takes its geometry from layoutAt(), so
 * the boxes a caller reads for a size are the ones drawn at that size. Both take their value scale
 * from plotRange(), and bars and grid lines line up only as long as they share it.
 */
#include "books/home/books_chart.h"

#include "design/widgets.h"
#include "money/money_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QString PlazaBooksChart::axisLabel(double dollars, const QLocale& locale) {
    // NaN and the infinities have no whole number to round to; they give an empty label, which the
    // painter skips.
    if (!std::isfinite(dollars)) return {};
    // The locale's two-decimal form of the whole amount, with its decimals removed.
    const qint64 whole = qint64(std::llround(dollars));
    const QString withCents = plazaMoneyText(whole * 100, locale);
    const QString decimal = locale.decimalPoint();
    // The last decimal point is the one before the cents, even in a locale that uses the same sign
    // for grouping. For "$20,000.00" it is at index 7: the seven characters before it stay, and
    // the point and two digits go. Text after the cents, such as a trailing currency sign, is
    // kept.
    const qsizetype at = withCents.lastIndexOf(decimal);
    if (at < 0 || at + decimal.size() + 2 > withCents.size()) return withCents;
    return withCents.left(at) + withCents.mid(at + decimal.size() + 2);
}

PlazaChartSpec PlazaBooksChart::moneyChart(const QList<PlazaBooksPages::MonthSummary>& summaries,
                                           const QStringList& windowMonths, const QLocale& locale) {
    PlazaChartSpec chartSpec;
    chartSpec.kind = PlazaChartSpec::Kind::bars;
    chartSpec.accessibleName = QStringLiteral("Money in and money out for the last six months");
    PlazaChartSeries in{QStringLiteral("Money in"), PlazaTokens::success, {}};
    PlazaChartSeries out{QStringLiteral("Money out"), PlazaTokens::destructive, {}};
    QStringList lines;
    for (const QString& month : windowMonths) {
        // Each month adds a category and a value to both series, found or not, so index i means
        // the same month in all three lists. If two summaries carry the same month, the later one
        // is used.
        chartSpec.categories << PlazaBooksPages::shortMonth(month);
        const PlazaBooksPages::MonthSummary* s = nullptr;
        for (const auto& candidate : summaries)
            if (candidate.month == month) s = &candidate;
        // NaN marks a month without a summary, as opposed to a month whose total is 0. Amounts
        // arrive in cents: 123456 becomes 1234.56.
        const double nan = std::nan("");
        in.values << (s ? double(s->income) / 100.0 : nan);
        out.values << (s ? double(s->expenses) / 100.0 : nan);
        if (s)
            lines << QStringLiteral("%1: %2 in, %3 out")
                         .arg(PlazaBooksPages::shortMonth(month), plazaMoneyText(s->income, locale), plazaMoneyText(s->expenses, locale));
    }
    chartSpec.series = {in, out};
    const auto [lo, hi] = plaza::chart::valueRange(chartSpec.series);
    for (double t : plaza::chart::niceTicks(lo, hi, 6, 1)) chartSpec.ticks.push_back({t, axisLabel(t, locale)});
    chartSpec.fallbackText = lines.isEmpty() ? QStringLiteral("No money in or out in the last six months.") : lines.join(u'\n');
    return chartSpec;
}

// ---- The painted chart --------------------------------------------------------------------

namespace {

QFont axisFont() { return PlazaTokens::Typeface::small(); }

// The value range the plot spans: the ticks' when there are ticks, else the values' (0 in it).
std::pair<double, double> plotRange(const PlazaChartSpec& chart) {
    // Ticks must be in ascending order, since the first and last are taken as the ends of the
    // scale. A single tick spans nothing, so the values decide then.
    if (chart.ticks.size() >= 2) return {chart.ticks.first().value, chart.ticks.last().value};
    auto [lo, hi] = plaza::chart::valueRange(chart.series);
    // Widening to at least 0 to 1 keeps the range from collapsing when the values are all zero or
    // missing.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 1.0);
    return {lo, hi};
}

}  // namespace

PlazaBooksMoneyChart::PlazaBooksMoneyChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    plaza::ui::setAccessibleRole(this, QAccessible::Chart);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaBooksMoneyChart::setSpec(const PlazaChartSpec& chartSpec) {
    m_spec = chartSpec;
    setAccessibleName(chartSpec.accessibleName);
    setAccessibleDescription(chartSpec.fallbackText);
    update();
}

PlazaBooksMoneyChart::Layout PlazaBooksMoneyChart::layoutAt(const QSize& size) const {
    Layout out;
    const QFontMetricsF fm(axisFont());
    // Legend: swatch, name, then the next series, on one line at the top leading corner.
    qreal x = 0;
    const qreal lineHeight = fm.height();
    for (const PlazaChartSeries& s : m_spec.series) {
        const QRectF swatch(x, (lineHeight - 10) / 2, 10, 10);
        out.legendSwatches.append(swatch);
        x = swatch.right() + 6 + fm.horizontalAdvance(s.name) + 16;
    }
    // x ends one 16-point gap past the last name, so that gap is taken off; with no series the
    // width stays 0.
    out.legend = QRectF(0, 0, std::max<qreal>(0, x - 16), lineHeight);
    // The value labels' column on the leading side, the month labels' row at the bottom.
    qreal labelWidth = 0;
    for (const PlazaChartTick& t : m_spec.ticks) labelWidth = std::max(labelWidth, fm.horizontalAdvance(t.label));
    // The extra half line leaves room for the top tick's label, which is centred on its grid line
    // and so reaches above the plot. The 6 points at the bottom and the 8 on the left are used
    // again in paintEvent(); change them in both places.
    const qreal top = out.legend.bottom() + legendGap + lineHeight / 2;
    const qreal bottom = size.height() - lineHeight - 6;
    const qreal left = labelWidth + 8;
    out.plot = QRectF(left, top, std::max<qreal>(0, size.width() - left), std::max<qreal>(0, bottom - top));
    const int slotCount = int(m_spec.categories.size());
    const int kinds = int(m_spec.series.size());
    if (slotCount == 0 || kinds == 0 || out.plot.height() <= 0) return out;
    const auto [lo, hi] = plotRange(m_spec);
    const double span = hi - lo > 0 ? hi - lo : 1;
    const auto yOf = [&](double v) { return out.plot.bottom() - (v - lo) / span * out.plot.height(); };
    const qreal slot = out.plot.width() / slotCount;
    const qreal gap = 4;
    // Bars and gaps take 60% of a slot, within 2 to 28 points a bar. With two series and a slot of
    // 50 a bar is (30 - 4) / 2 = 13 wide, the group is 30, and it starts 10 points into the slot.
    const qreal barWidth = std::clamp<qreal>((slot * 0.6 - gap * (kinds - 1)) / kinds, 2, 28);
    const qreal group = barWidth * kinds + gap * (kinds - 1);
    for (int i = 0; i < slotCount; ++i) {
        const qreal start = out.plot.left() + slot * i + (slot - group) / 2;
        for (int k = 0; k < kinds; ++k) {
            const QList<double>& values = m_spec.series.at(k).values;
            const double v = i < values.size() ? values.at(i) : std::nan("");
            // A missing or zero value still adds an empty rect, because a bar's place in the list,
            // i * kinds + k, is what tells its month and series.
            if (!std::isfinite(v) || v == 0) {
                out.bars.append(QRectF());
                continue;
            }
            // Bars grow from the zero line, so a negative value hangs below it. On a scale of 0 to
            // 20000 over 200 points, 5000 gives a bar 50 points high. Clamping keeps a value
            // beyond the outer ticks inside the plot.
            const qreal y0 = yOf(std::clamp(0.0, lo, hi)), y1 = yOf(std::clamp(v, lo, hi));
            out.bars.append(QRectF(start + k * (barWidth + gap), std::min(y0, y1), barWidth, std::abs(y1 - y0)));
        }
    }
    return out;
}

void PlazaBooksMoneyChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Layout l = layoutAt(size());
    const QFont font = axisFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    // Legend.
    for (int k = 0; k < m_spec.series.size() && k < l.legendSwatches.size(); ++k) {
        const QRectF sw = l.legendSwatches.at(k);
        QPainterPath dot;
        dot.addRoundedRect(sw, 2, 2);
        p.fillPath(dot, m_spec.series.at(k).color.current());
        p.setPen(PlazaTokens::foreground.current());
        p.drawText(QRectF(sw.right() + 6, 0, fm.horizontalAdvance(m_spec.series.at(k).name) + 2, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, m_spec.series.at(k).name);
    }
    // A widget too small for a plot still shows its legend.
    if (l.plot.isEmpty()) return;
    // Grid lines and value labels at the ticks.
    const auto [lo, hi] = plotRange(m_spec);
    const double span = hi - lo > 0 ? hi - lo : 1;
    for (const PlazaChartTick& t : m_spec.ticks) {
        const qreal y = l.plot.bottom() - (t.value - lo) / span * l.plot.height();
        p.setPen(QPen(PlazaTokens::borderSubtle.current(), 1));
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        if (t.label.isEmpty()) continue;
        p.setPen(PlazaTokens::mutedForeground.current());
        p.drawText(QRectF(0, y - fm.height() / 2, l.plot.left() - 8, fm.height()), Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
    // Bars, rounded at every corner.
    const int kinds = int(m_spec.series.size());
    for (int i = 0; i < l.bars.size(); ++i) {
        const QRectF bar = l.bars.at(i);
        if (bar.isEmpty()) continue;
        QPainterPath shape;
        // The radius is at most half the shorter side: a bar 3 points high gets 1.5 instead of 4.
        const qreal r = std::min<qreal>(barRadius, std::min(bar.width(), bar.height()) / 2);
        shape.addRoundedRect(bar, r, r);
        p.fillPath(shape, m_spec.series.at(i % kinds).color.current());
    }
    // Month labels under their slotCount.
    p.setPen(PlazaTokens::mutedForeground.current());
    const int slotCount = int(m_spec.categories.size());
    const qreal slot = slotCount ? l.plot.width() / slotCount : 0;
    for (int i = 0; i < slotCount; ++i)
        p.drawText(QRectF(l.plot.left() + slot * i, l.plot.bottom() + 6, slot, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   m_spec.categories.at(i));
}
