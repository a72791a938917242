// The dashboard's money chart as plain chart data: a slot per window month (each keeps its
// place without bars), money in and out as dollars, and value-axis ticks labelled as whole
// dollars in the user's locale.
#pragma once

#include "books/home/books_pages.h"
#include "design/charts.h"

#include <QLocale>

struct PlazaBooksChart {
    PlazaBooksChart() = delete;
    static PlazaChartSpec moneyChart(const QList<PlazaBooksPages::MonthSummary>& summaries, const QStringList& windowMonths,
                                     const QLocale& locale = QLocale());
    // Whole US dollars in the locale's currency form without decimals ("$20,000" in US English).
    static QString axisLabel(double dollars, const QLocale& locale = QLocale());
};
