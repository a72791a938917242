#include "books/home/books_chart.h"

#include "money/money_text.h"

#include <cmath>

QString PlazaBooksChart::axisLabel(double dollars, const QLocale& locale) {
    if (!std::isfinite(dollars)) return {};
    // The locale's two-decimal form of the whole amount, with its decimals removed.
    const qint64 whole = qint64(std::llround(dollars));
    const QString withCents = plazaMoneyText(whole * 100, locale);
    const QString decimal = locale.decimalPoint();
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
        chartSpec.categories << PlazaBooksPages::shortMonth(month);
        const PlazaBooksPages::MonthSummary* s = nullptr;
        for (const auto& candidate : summaries)
            if (candidate.month == month) s = &candidate;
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
