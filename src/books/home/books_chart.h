// The dashboard's money chart as plain chart data: a slot per window month (each keeps its
// place without bars), money in and out as dollars, and value-axis ticks labelled as whole
// dollars in the user's locale.
#pragma once

#include "books/home/books_pages.h"
#include "design/charts.h"

#include <QLocale>
#include <QRectF>
#include <QWidget>

struct PlazaBooksChart {
    PlazaBooksChart() = delete;
    static PlazaChartSpec moneyChart(const QList<PlazaBooksPages::MonthSummary>& summaries, const QStringList& windowMonths,
                                     const QLocale& locale = QLocale());
    // Whole US dollars in the locale's currency form without decimals ("$20,000" in US English).
    static QString axisLabel(double dollars, const QLocale& locale = QLocale());
};

// The dashboard's bar chart, painted from its chart data: the legend at the top on the leading
// side and 12 points above the plot, value labels and grid lines at the ticks, the month labels
// under their slots, and two bars per month side by side with corners of radius 4.
class PlazaBooksMoneyChart : public QWidget {
    Q_OBJECT
public:
    explicit PlazaBooksMoneyChart(QWidget* parent = nullptr);
    void setSpec(const PlazaChartSpec& chartSpec);
    const PlazaChartSpec& chartSpec() const { return m_spec; }

    // Where things are drawn at a size (the tests read the layout, not pixels).
    struct Layout {
        QRectF legend;                 // the legend's box
        QList<QRectF> legendSwatches;  // one per series
        QRectF plot;                   // the area the bars stand in
        QList<QRectF> bars;            // per slot, per series (slot-major); empty rect: no bar
    };
    Layout layoutAt(const QSize& size) const;
    static constexpr qreal barRadius = 4;
    static constexpr qreal legendGap = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlazaChartSpec m_spec;
};
