// The client dashboard card: the range, the charts and figures of the connected sources, the
// website's checks and the top lists.
#include "portals/portals_view.h"

#include "design/charts.h"
#include "design/components.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

namespace {

// The track under the range segments: the muted fill in light; in dark a shade below the
// card, so the chosen segment (drawn in the card's colour) stands out from it.
constexpr PlazaColor kRangeTrack = PlazaColor::dynamic(0xE8EFF7, 0x161618, 0x0D1822);

// Two abbreviations get fixed labels, and other keys go through the general word rule. A new
// metric whose key is an abbreviation needs a line of its own here.
QString metricLabel(const QString& key) {
    if (key == QLatin1String("cpl")) return QStringLiteral("Cost per lead");
    if (key == QLatin1String("ctr")) return QStringLiteral("CTR");
    return plazaCapitalizedWords(key);
}

// The layout comes back through the reference, so a caller may pass an unset pointer but must not
// use it before this call.
QWidget* tileBox(QVBoxLayout*& l) {
    auto* box = subtleBox(10);
    l = vbox(box, 6, 12);
    return box;
}

// The figure comes from the source's kpis and the chart from its series, each tested on its own. A
// source with only one of them still shows that part, and the sentence about missing data stands
// in for the chart alone.
QWidget* chartTile(const QString& title, const PlazaPortalDashboard::Source& source, const QString& metric) {
    QVBoxLayout* l;
    QWidget* box = tileBox(l);
    l->addWidget(text(title, caption(), PlazaVisualStyle::muted));
    const auto kpi = source.kpis ? source.kpis->value(metric) : PlazaPortalReport::KPI{};
    // The value is optional: a figure of 0 is shown, and only a missing one leaves the row out.
    if (source.kpis && source.kpis->contains(metric) && kpi.value) {
        auto* row = hbox(6);
        row->addWidget(line(decimal(*kpi.value), title3(), PlazaVisualStyle::ink));
        // No change counts as good: 0 passes the >= 0 test and takes the good colour, while -3
        // takes the warning colour. A change without a value is not shown, as this row would not
        // exist.
        if (kpi.change)
            row->addWidget(line(chartChange(*kpi.change), T::system(12, QFont::DemiBold), *kpi.change >= 0 ? PlazaVisualStyle::good : PlazaVisualStyle::warn),
                           0, Qt::AlignBottom);
        row->addStretch(1);
        l->addLayout(row);
    }
    if (source.series && !source.series->isEmpty()) {
        PlazaChartSpec chartSpec;
        chartSpec.kind = PlazaChartSpec::Kind::lines;
        PlazaChartSeries series{title, PlazaVisualStyle::blue, {}};
        // Date and value are appended in the same step, so the value at index i belongs to the
        // category at index i.
        for (const auto& point : *source.series) {
            chartSpec.categories << point.date;
            series.values << point.value;
        }
        chartSpec.series = {series};
        // The range is read from the spec, so the series must be set before this line. The tick
        // labels use the same number format as the figure above the chart.
        const auto [low, high] = plaza::chart::valueRange(chartSpec.series);
        for (double v : plaza::chart::niceTicks(low, high, 3)) chartSpec.ticks << PlazaChartTick{v, decimal(v)};
        // The count is the number of points in the series: 30 points under "Leads" are announced
        // as "Leads over 30 days".
        chartSpec.accessibleName = title + QStringLiteral(" over ") + QString::number(source.series->size()) + QStringLiteral(" days");
        chartSpec.fallbackText = chartSpec.accessibleName;
        // A small line chart: no day labels under it and no legend (the tile's title names it).
        chartSpec.showCategoryAxis = false;
        chartSpec.showLegend = false;
        auto* chart = new PlazaChart;
        // The name carries the metric, for example "chart:sessions", so each chart of the card can
        // be found by its own name.
        chart->setObjectName(QStringLiteral("chart:") + metric);
        chart->setSpec(chartSpec);
        chart->setFixedHeight(80);
        // Two tiles side by side share a narrow column: the chart takes the width it is given.
        chart->setMinimumWidth(10);
        l->addWidget(chart);
        // A chart is a picture here: it takes no keyboard focus (the tile's figure says it).
        QTimer::singleShot(0, chart, [chart] {
            for (QWidget* w : chart->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
        });
        if (source.through) l->addWidget(text(QStringLiteral("Through ") + *source.through, caption2(), PlazaVisualStyle::muted));
    } else {
        // The source's own hint on what it needs comes before the general sentence; an empty hint
        // counts as none.
        l->addWidget(text(source.needs && !source.needs->isEmpty() ? *source.needs : QStringLiteral("No connected data yet"), caption(),
                          PlazaVisualStyle::muted));
    }
    // Tiles in one grid row share a height; the stretch takes the spare room, so a short tile
    // keeps its content at the top.
    l->addStretch(1);
    return box;
}

// Rows follow the order of the given metrics, not that of the map. The sentence about missing data
// depends on the whole map being absent or empty, not on these metrics.
QWidget* metricsTile(const QString& title, const PlazaPortalDashboard::Source& source, const QStringList& metrics) {
    QVBoxLayout* l;
    QWidget* box = tileBox(l);
    l->addWidget(text(title, caption(), PlazaVisualStyle::muted));
    if (source.kpis && !source.kpis->isEmpty()) {
        for (const QString& key : metrics) {
            const auto it = source.kpis->constFind(key);
            // A metric that is absent or has no value is left out, so {"impressions", "ctr",
            // "position"} with no value for "ctr" gives two rows. A value of 0 keeps its row.
            if (it == source.kpis->constEnd() || !it->value) continue;
            auto* row = hbox(8);
            row->addWidget(text(metricLabel(key)));
            row->addStretch(1);
            row->addWidget(line(decimal(*it->value), calloutMedium(), PlazaVisualStyle::ink));
            l->addLayout(row);
        }
    } else {
        l->addWidget(text(source.needs && !source.needs->isEmpty() ? *source.needs : QStringLiteral("No connected data yet"), caption(),
                          PlazaVisualStyle::muted));
    }
    l->addStretch(1);
    return box;
}

QWidget* listBlock(const QString& title, const QList<std::pair<QString, QString>>& rows) {
    auto* w = new QWidget;
    auto* l = vbox(w, 6);
    l->addWidget(text(title, subheadline()));
    // At most eight rows: of 20 entries those at 0 to 7 are shown, in the order given. A shorter
    // list ends at its own size.
    for (qsizetype i = 0; i < rows.size() && i < 8; ++i) {
        auto* row = hbox(8);
        auto* primary = new PlazaLabel(rows.at(i).first, callout(), PlazaVisualStyle::ink);
        // The first text gives way: it stays on one line and takes the remaining width, so a long
        // path or query leaves room for the figures beside it.
        primary->setSingleLine();
        row->addWidget(primary, 1);
        row->addWidget(line(rows.at(i).second));
        l->addLayout(row);
    }
    return w;
}

}  // namespace

// The heading and range are added before any early return, so the range can be changed while
// results load or after a load failed. The result is never null.
QWidget* PlazaPortalsView::buildDashboard() {
    const auto& s = m_model.state();
    QVBoxLayout* l;
    auto* c = card(l, 12);
    auto* title = sectionHeader(QStringLiteral("Client dashboard"));
    // The segments sit on a track of the muted fill, so the chosen one (the card's colour with
    // its shadow) stands out in light and dark alike.
    auto* range = subtleBox(9, kRangeTrack);
    range->setFixedWidth(220);
    range->setAccessibleName(QStringLiteral("Range"));
    auto* rangeRow = hbox(2);
    rangeRow->setContentsMargins(2, 2, 2, 2);
    range->setLayout(rangeRow);
    // Inside the loop, title means the segment's text and hides the heading of the same name,
    // which is used again after the loop.
    for (const auto& [days, title] : {std::pair{7, "7 days"}, std::pair{30, "30 days"}, std::pair{90, "90 days"}}) {
        auto* seg = new PlazaSegment(QString::fromUtf8(title), QString(), s.dashboardDays == days);
        seg->setObjectName(QStringLiteral("range-%1").arg(days));
        seg->setAccessibleName(QString::fromUtf8(title));
        // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
        const int d = days;
        connect(seg, &QAbstractButton::clicked, this, [this, d] { m_model.setDashboardDays(d); });
        rangeRow->addWidget(seg, 1);
    }
    auto* head = new QWidget;
    head->setLayout(wrapRow(title, range, 8));
    l->addWidget(head);
    // An error does not end the card: results already in the state are still drawn below the
    // banner.
    if (!s.dashboardError.isEmpty()) {
        auto* banner = wrapping(new PlazaErrorBanner(s.dashboardError, [this] {
            // The selection is read when the retry is pressed, not when the card is built, and
            // without a selection nothing is loaded.
            if (const auto id = m_model.state().selectedID) PlazaPortalsModel::start(m_model.loadDashboard(*id));
        }));
        banner->setContentsMargins(-24, 0, -24, 0);
        l->addWidget(banner);
    }
    if (!s.dashboard) {
        // With an error and no results, the banner stands alone; progress shown beside it would
        // suggest a load still under way.
        if (s.dashboardError.isEmpty()) l->addWidget(new PlazaInlineProgress(QStringLiteral("Loading connected source results…")));
        return c;
    }
    const auto& d = *s.dashboard;
    if (d.sample) {
        auto* r = hbox(0);
        r->addWidget(new PlazaStatusPill(QStringLiteral("Sample data: these are not client results"), PlazaPillTone::warn));
        r->addStretch(1);
        l->addLayout(r);
    }
    // The order here is the order in the grid. The optional tiles are appended last, so the first
    // five keep their places whether or not calls and ads are connected.
    QList<QWidget*> tiles = {chartTile(QStringLiteral("Website sessions"), d.ga4, QStringLiteral("sessions")),
                             chartTile(QStringLiteral("Search clicks"), d.gsc, QStringLiteral("clicks")),
                             chartTile(QStringLiteral("Leads"), d.leads, QStringLiteral("leads")),
                             metricsTile(QStringLiteral("Search visibility"), d.gsc, {"impressions", "ctr", "position"}),
                             metricsTile(QStringLiteral("Website activity"), d.ga4, {"users", "views", "conversions"})};
    if (d.calls) tiles << metricsTile(QStringLiteral("Calls"), *d.calls, {"calls", "answered"});
    if (d.ads) tiles << metricsTile(QStringLiteral("Ads"), *d.ads, {"spend", "clicks", "conversions", "cpl"});
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Two tiles to a row: index 4 goes to row 2, column 0. With calls at index 5, ads at 6 start
    // row 3; without calls, ads take index 5 at row 2, column 1.
    for (qsizetype i = 0; i < tiles.size(); ++i) grid->addWidget(tiles.at(i), int(i / 2), int(i % 2));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    auto* site = new QVBoxLayout;
    site->setSpacing(6);
    // The check has three states. A missing result must be tested first, since the second test
    // reads the value and "not checked" is not the same as "down".
    site->addWidget(new PlazaDetailRow(QStringLiteral("Website"), !d.website.up ? QStringLiteral("No checks yet")
                                                                 : *d.website.up ? QStringLiteral("Up") : QStringLiteral("Needs attention")));
    if (d.website.latency_ms) site->addWidget(new PlazaDetailRow(QStringLiteral("Response time"), plainWhole(*d.website.latency_ms) + QStringLiteral(" ms")));
    if (d.website.form)
        site->addWidget(new PlazaDetailRow(QStringLiteral("Contact form"), d.website.form->ok ? QStringLiteral("Working") : QStringLiteral("Needs attention")));
    l->addLayout(site);
    // A missing list and an empty one are treated alike: the block is left out with its title. The
    // three lists below follow the same rule.
    if (d.ga4.top_pages && !d.ga4.top_pages->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const auto& p : *d.ga4.top_pages) rows.append({p.path, plainWhole(p.views) + QStringLiteral(" views")});
        l->addWidget(listBlock(QStringLiteral("Top website pages"), rows));
    }
    if (d.gsc.top_queries && !d.gsc.top_queries->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const auto& q : *d.gsc.top_queries)
            rows.append({q.query, plainWhole(q.clicks) + QStringLiteral(" clicks · ") + plainWhole(q.impressions) + QStringLiteral(" impressions")});
        l->addWidget(listBlock(QStringLiteral("Search queries"), rows));
    }
    // Calls as a whole are optional, unlike leads, so they are tested before their list is looked
    // at.
    if (d.calls && d.calls->recent_calls && !d.calls->recent_calls->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const auto& call : *d.calls->recent_calls)
            rows.append({call.customer_phone && !call.customer_phone->isEmpty() ? *call.customer_phone : QStringLiteral("Unknown caller"),
                         joined({whenText(call.started_at), call.source.value_or(QString()),
                                 call.wasAnswered() ? QStringLiteral("Answered") : QStringLiteral("Missed")})});
        l->addWidget(listBlock(QStringLiteral("Recent calls"), rows));
    }
    if (d.leads.recent && !d.leads.recent->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const auto& lead : *d.leads.recent)
            rows.append({lead.name && !lead.name->isEmpty() ? *lead.name : QStringLiteral("Unnamed lead"),
                         joined({whenText(lead.received_at), lead.source.value_or(QString()), lead.page.value_or(QString())})});
        l->addWidget(listBlock(QStringLiteral("Recent leads"), rows));
    }
    return c;
}
