// Charts from plain data: bar and line series over named slots. The drawing lives in a library
// on Qt Charts (charts/) that is loaded the first time a chart is shown, so the charts module
// stays out of start-up; without it the chart shows its plain-text summary instead.
#pragma once

#include "design/tokens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QStackedLayout;

struct PlazaChartSeries {
    QString name;  // shown in the legend
    PlazaColor color;
    // One value per slot of the chart, in slot order; NaN leaves the slot empty.
    QList<double> values;
    bool operator==(const PlazaChartSeries&) const = default;
};

struct PlazaChartTick {
    double value = 0;
    QString label;  // empty: no label at this value
    bool operator==(const PlazaChartTick&) const = default;
};

struct PlazaChartSpec {
    enum class Kind { bars, lines };
    Kind kind = Kind::bars;
    QStringList categories;  // the x axis, in order; every slot keeps its place even without values
    QList<PlazaChartSeries> series;
    // The value axis: its grid lines and labels, lowest first. Empty: the library's own.
    QList<PlazaChartTick> ticks;
    QString accessibleName;
    // What the chart reads as text where it cannot be drawn.
    QString fallbackText;
    // A sparkline draws neither its slot labels nor a legend.
    bool showCategoryAxis = true;
    bool showLegend = true;
    bool operator==(const PlazaChartSpec&) const = default;
};

namespace plaza::chart {

// Values for a value axis over [low, high] (0 is always inside): steps of 1, 2, 2.5 or 5 times a
// power of ten, at most `maxTicks` of them (at least 2), the first at or below the lowest value
// and the last at or above the highest. Steps are whole numbers of at least `minimumStep`.
QList<double> niceTicks(double low, double high, int maxTicks = 6, double minimumStep = 1);

// The lowest and highest of every value of the series (NaN skipped); (0, 0) without values.
std::pair<double, double> valueRange(const QList<PlazaChartSeries>& series);

// The chart library's entry point, null when it is not installed (loaded on the first call).
using Factory = QWidget* (*)(const PlazaChartSpec* chartSpec, QWidget* parent);
Factory factory();

}  // namespace plaza::chart

// A chart that follows its chartSpec: the library's chart when it can be loaded, the chartSpec's
// fallback text otherwise. The library is loaded when the first chart is shown.
class PlazaChart : public QWidget {
    Q_OBJECT
public:
    explicit PlazaChart(QWidget* parent = nullptr);

    void setSpec(const PlazaChartSpec& chartSpec);
    const PlazaChartSpec& chartSpec() const { return m_spec; }
    // True when the chart is drawn by the chart library (false: the text fallback).
    bool isDrawn() const { return m_drawn; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    PlazaChartSpec m_spec;
    bool m_built = false;
    bool m_drawn = false;
    QStackedLayout* m_stack;
    QWidget* m_current = nullptr;
};
