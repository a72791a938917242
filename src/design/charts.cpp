/*
 * Picks axis values for charts and shows a chart widget that builds its content late. niceTicks
 * and valueRange are plain arithmetic on the data. PlazaChart keeps the latest spec and turns it
 * into a child widget in rebuild(), which the first show triggers, or a changed spec once built;
 * factory() decides between the library's chart and a text label.
 */
#include "design/charts.h"

#include "design/widgets.h"
#include "platform/plugin_library.h"

#include <QStackedLayout>
#include <cmath>
#include <limits>

namespace plaza::chart {

QList<double> niceTicks(double low, double high, int maxTicks, double minimumStep) {
    if (!std::isfinite(low) || !std::isfinite(high)) return {0, 1};
    maxTicks = std::max(maxTicks, 2);
    minimumStep = minimumStep > 0 ? minimumStep : 1;
    double lo = std::min({low, high, 0.0});
    double hi = std::max({low, high, 0.0});
    if (hi - lo < minimumStep) hi = lo + minimumStep;
    const double raw = (hi - lo) / (maxTicks - 1);
    int exponent = static_cast<int>(std::floor(std::log10(std::max(raw, minimumStep)))) - 1;
    static constexpr double kSteps[] = {1, 2, 2.5, 5};
    for (int round = 0; round < 40; ++round, ++exponent) {
        const double power = std::pow(10.0, exponent);
        for (double m : kSteps) {
            const double step = m * power;
            if (step < minimumStep || step != std::floor(step)) continue;
            const double first = std::floor(lo / step);
            const double last = std::ceil(hi / step);
            if (last - first + 1 > maxTicks) continue;
            QList<double> out;
            for (double i = first; i <= last; i += 1) out.push_back(i * step);
            return out;
        }
    }
    return {lo, hi};
}

std::pair<double, double> valueRange(const QList<PlazaChartSeries>& series) {
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    for (const PlazaChartSeries& s : series)
        for (double v : s.values) {
            if (std::isnan(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // The infinities still stand the wrong way round when no value was counted.
    if (lo > hi) return {0, 0};
    return {lo, hi};
}

Factory factory() {
#ifdef PLAZA_CHARTS_LIBRARY
    // Looked up once per process; a null result is kept too, so a failed load is not tried again.
    static const auto create = reinterpret_cast<Factory>(plazaResolvePluginSymbol(PLAZA_CHARTS_LIBRARY, "plaza_create_chart"));
    return create;
#else
    return nullptr;
#endif
}

}  // namespace plaza::chart

PlazaChart::PlazaChart(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
}

void PlazaChart::setSpec(const PlazaChartSpec& chartSpec) {
    // Before the first build even an equal spec goes on, as nothing has been drawn from it yet.
    if (m_built && chartSpec == m_spec) return;
    m_spec = chartSpec;
    setAccessibleName(chartSpec.accessibleName);
    // Nothing is loaded for a chart that was never shown.
    if (m_built || isVisible()) rebuild();
}

void PlazaChart::showEvent(QShowEvent* event) {
    if (!m_built) rebuild();
    QWidget::showEvent(event);
}

void PlazaChart::rebuild() {
    m_built = true;
    QWidget* next = nullptr;
    if (const plaza::chart::Factory create = plaza::chart::factory()) next = create(&m_spec, this);
    m_drawn = next != nullptr;
    if (!next) {
        auto* text = new PlazaLabel(m_spec.fallbackText, PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground, this);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        next = text;
    }
    next->setAccessibleName(m_spec.accessibleName);
    m_stack->addWidget(next);
    m_stack->setCurrentWidget(next);
    // The old widget goes after the new one is current, so the stack is never empty in between.
    if (m_current) {
        m_stack->removeWidget(m_current);
        m_current->deleteLater();
    }
    m_current = next;
}
