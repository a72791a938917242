// Charts drawn on Qt Charts. The client loads this library the first time a chart is shown
// (design/charts.h), so the charts module stays out of start-up.
#include "design/charts.h"
#include "design/widgets.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QPointer>
#include <QValueAxis>
#include <cmath>

namespace {

// Qt Charts' category labels must differ from each other: empty labels are told apart by
// invisible marks.
QString uniqueLabel(const QString& label, int index) {
    if (!label.isEmpty()) return label;
    // The label's length carries the difference: index 0 gives one zero-width space, index 2 gives
    // three.
    return QString(index + 1, QChar(0x200B));
}

// Builds axes and series once from its own copy of the spec, then only recolours them. No method
// takes new data, so a changed spec needs a new widget.
class PlazaQtChart : public QChartView {
public:
    PlazaQtChart(const PlazaChartSpec& chartSpec, QWidget* parent) : QChartView(parent), m_spec(chartSpec) {
        setRenderHint(QPainter::Antialiasing);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        auto* chart = new QChart;
        chart->setBackgroundRoundness(0);
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->layout()->setContentsMargins(0, 0, 0, 0);
        chart->legend()->setAlignment(Qt::AlignTop);
        chart->setAnimationOptions(QChart::NoAnimation);
        setChart(chart);
        build(chart);
        // Registered after build(), because applyColors() works on the axes, sets and lines that
        // build() records.
        plaza::ui::onThemeChange(this, [this] { applyColors(); });
    }

private:
    // Sets up both axes before the series, since attachAxis() needs the axis and the series to be
    // in the chart already.
    void build(QChart* chart) {
        auto* xAxis = new QBarCategoryAxis;
        xAxis->append(m_spec.categories);
        chart->addAxis(xAxis, Qt::AlignBottom);
        xAxis->setVisible(m_spec.showCategoryAxis);
        chart->legend()->setVisible(m_spec.showLegend);
        m_xAxis = xAxis;

        QAbstractAxis* yAxis = nullptr;
        // Given ticks fix the scale exactly, from the first value to the last; without them it is
        // worked out from the data.
        if (!m_spec.ticks.isEmpty()) {
            auto* axis = new QCategoryAxis;
            axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
            axis->setStartValue(m_spec.ticks.first().value);
            // QCategoryAxis takes a category only when its value lies above the previous one, so
            // the ticks must come in rising order.
            for (int i = 0; i < m_spec.ticks.size(); ++i)
                axis->append(uniqueLabel(m_spec.ticks[i].label, i), m_spec.ticks[i].value);
            axis->setRange(m_spec.ticks.first().value, m_spec.ticks.last().value);
            yAxis = axis;
        } else {
            auto* axis = new QValueAxis;
            const auto [lo, hi] = plaza::chart::valueRange(m_spec.series);
            // Zero is kept in view and the top is at least 1: data from 3 to 8 gives 0 to 8, and
            // all zeros give 0 to 1 rather than an empty range. The rounding that follows may
            // widen this.
            axis->setRange(std::min(lo, 0.0), std::max(hi, 1.0));
            axis->applyNiceNumbers();
            yAxis = axis;
        }
        chart->addAxis(yAxis, Qt::AlignLeft);
        // A sparkline is low: its few value labels are short and shown whole rather than cut,
        // with room above and below for the half of the outer labels that stands past the plot.
        if (!m_spec.showCategoryAxis) {
            yAxis->setTruncateLabels(false);
            chart->setMargins(QMargins(0, 8, 0, 8));
        }
        m_yAxis = yAxis;

        if (m_spec.kind == PlazaChartSpec::Kind::bars) {
            auto* bars = new QBarSeries;
            for (const PlazaChartSeries& s : m_spec.series) {
                auto* set = new QBarSet(s.name);
                // A bar's place in the set is its category, so a missing value is added as 0;
                // skipping it would shift the later bars to the left.
                for (double v : s.values) set->append(std::isnan(v) ? 0.0 : v);
                set->setBorderColor(Qt::transparent);
                bars->append(set);
                m_sets.push_back({set, s.color});
            }
            chart->addSeries(bars);
            bars->attachAxis(xAxis);
            bars->attachAxis(yAxis);
        } else {
            for (const PlazaChartSeries& s : m_spec.series) {
                auto* line = new QLineSeries;
                line->setName(s.name);
                // x is the value's index, which is where the bar category axis centres that
                // category. Missing values are left out and the line runs straight across: 4, NaN,
                // 6 gives the points (0, 4) and (2, 6).
                for (int i = 0; i < s.values.size(); ++i)
                    if (!std::isnan(s.values[i])) line->append(i, s.values[i]);
                // Point marks show up to 39 values; the count includes missing ones.
                line->setPointsVisible(s.values.size() < 40);
                chart->addSeries(line);
                line->attachAxis(xAxis);
                line->attachAxis(yAxis);
                m_lines.push_back({line, s.color});
            }
        }
    }

    // Reads every token afresh, so it can be run again at each theme change without touching the
    // data or the scale.
    void applyColors() {
        QChart* c = chart();
        // Chart, plot area and view all drop their own ground, so what lies behind the widget
        // shows through.
        c->setBackgroundBrush(Qt::NoBrush);
        c->setPlotAreaBackgroundVisible(false);
        setBackgroundBrush(Qt::NoBrush);
        setStyleSheet(QStringLiteral("background: transparent"));
        const QColor text = PlazaTokens::mutedForeground.current();
        const QColor grid = PlazaTokens::borderSubtle.current();
        const QFont font = PlazaTokens::Typeface::small();
        for (QAbstractAxis* axis : {m_xAxis.data(), m_yAxis.data()}) {
            if (!axis) continue;
            axis->setLabelsColor(text);
            axis->setLabelsFont(font);
            axis->setGridLineColor(grid);
            axis->setLinePenColor(grid);
        }
        // Undoes the vertical lines for the category axis; the value axis keeps its grid.
        if (m_xAxis) m_xAxis->setGridLineVisible(false);
        c->legend()->setLabelColor(PlazaTokens::foreground.current());
        c->legend()->setFont(font);
        for (const auto& [set, color] : m_sets) {
            set->setColor(color.current());
            set->setBorderColor(color.current());
        }
        for (const auto& [line, color] : m_lines) {
            QPen pen(color.current());
            pen.setWidthF(2);
            line->setPen(pen);
            line->setColor(color.current());
        }
    }

    PlazaChartSpec m_spec;
    QPointer<QAbstractAxis> m_xAxis;
    QPointer<QAbstractAxis> m_yAxis;
    // Plain pointers beside their colour tokens: each set belongs to its series and each series to
    // the chart, which the view owns.
    QList<std::pair<QBarSet*, PlazaColor>> m_sets;
    QList<std::pair<QLineSeries*, PlazaColor>> m_lines;
};

}  // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by name once the library is
// loaded. A null spec gives null; otherwise the parent owns the new widget, or the caller does
// when there is no parent.
extern "C" Q_DECL_EXPORT QWidget* plaza_create_chart(const PlazaChartSpec* chartSpec, QWidget* parent) {
    if (!chartSpec) return nullptr;
    return new PlazaQtChart(*chartSpec, parent);
}
