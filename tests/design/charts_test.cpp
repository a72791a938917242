/*
 * Checks the chart's arithmetic as plain functions, then the chart widget itself. The tick tests
 * feed ranges to niceTicks and compare both the exact list and the general rules it must meet, and
 * the range test covers the step that finds the lowest and highest value in the series. The widget
 * test needs a running QApplication, since it shows a chart and lets events run before asking
 * whether it was drawn.
 */
#include "design/charts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>

namespace {

struct TickCase {
    double low, high;
    int maxTicks;
    QList<double> expected;
};

TEST(ChartTicks, NiceStepsCoverTheValuesAndZero) {
    const TickCase cases[] = {
        {0, 68000, 6, {0, 20000, 40000, 60000, 80000}},
        {0, 0, 6, {0, 1}},                          // nothing to show still gives an axis
        {-2500, 10000, 6, {-2500, 0, 2500, 5000, 7500, 10000}},  // a loss keeps zero inside
        {1200, 1800, 6, {0, 500, 1000, 1500, 2000}}, // zero is always on the axis
        {0, 3, 6, {0, 1, 2, 3}},                     // never below a whole step
        {0, 100, 2, {0, 100}},
        {0, 25, 6, {0, 5, 10, 15, 20, 25}},
    };
    // The exact list pins the chosen step, while the checks after it state the rule: for
    // 1200..1800 the ticks run 0 to 2000, five of at most six.
    for (const TickCase& c : cases) {
        const QList<double> ticks = plaza::chart::niceTicks(c.low, c.high, c.maxTicks);
        EXPECT_EQ(ticks, c.expected) << c.low << ".." << c.high;
        // ASSERT stops here on an empty list, because first() and last() below need an element.
        ASSERT_FALSE(ticks.isEmpty());
        EXPECT_LE(ticks.first(), std::min(c.low, 0.0));
        EXPECT_GE(ticks.last(), std::max(c.high, 0.0));
        EXPECT_LE(ticks.size(), c.maxTicks);
    }
}

TEST(ChartTicks, StepsStayWholeForSmallRanges) {
    for (double high : {1.0, 7.0, 12.0, 0.5}) {
        for (double t : plaza::chart::niceTicks(0, high, 6)) EXPECT_EQ(t, std::floor(t)) << high;
    }
}

TEST(ChartTicks, ValueRangeSkipsEmptySlots) {
    const double nan = std::nan("");
    // NaN marks a slot without a value. It compares false with everything, so one let into the
    // minimum or maximum could spoil the result; here -3 and 9 come from the second series alone.
    const QList<PlazaChartSeries> series = {{QStringLiteral("In"), PlazaTokens::success, {nan, 5, 2}},
                                            {QStringLiteral("Out"), PlazaTokens::destructive, {-3, nan, 9}}};
    EXPECT_EQ(plaza::chart::valueRange(series), std::make_pair(-3.0, 9.0));
    EXPECT_EQ(plaza::chart::valueRange({}), std::make_pair(0.0, 0.0));
}

TEST(ChartView, DrawsWithTheChartLibraryAndFallsBackToText) {
    PlazaChart chart;
    PlazaChartSpec chartSpec;
    chartSpec.categories = {QStringLiteral("Jan"), QStringLiteral("Feb")};
    chartSpec.series = {{QStringLiteral("Money in"), PlazaTokens::success, {1, 2}}};
    chartSpec.accessibleName = QStringLiteral("Money in and money out for the last six months");
    chartSpec.fallbackText = QStringLiteral("Jan: $1 in");
    chart.setSpec(chartSpec);
    EXPECT_FALSE(chart.isDrawn());  // nothing is loaded before the chart is shown
    chart.resize(400, 220);
    chart.show();
    QApplication::processEvents();
    EXPECT_EQ(chart.accessibleName(), chartSpec.accessibleName);
    // The build tree holds the chart library beside the tests (when Qt Charts was found).
    EXPECT_EQ(chart.isDrawn(), plaza::chart::factory() != nullptr);
}

}  // namespace
