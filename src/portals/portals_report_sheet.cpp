// The sheet of a monthly report: the frozen snapshot, and sharing or hiding it.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "design/pane_parts.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// Opens the sheet for state().openReport. One function, rebuild, draws the whole body; it runs
// once here and then again whenever the model signals a relevant change. m_sheet is the guard
// against a second sheet: while it is set the call returns at once, and the finished handler
// resets it.
void PlazaPortalsView::openReportSheet() {
    if (m_sheet) return;
    auto* d = sheetDialog(this, QStringLiteral("Monthly report"), 690);
    d->setFixedHeight(690);
    auto* outer = vbox(d, 0);
    // All content goes into this inner widget, so a redraw can empty and refill its layout while
    // the dialog and its outer layout stay as they are.
    auto* body = new QWidget;
    auto* bl = vbox(body, 0);
    outer->addWidget(body);
    m_sheet = d;
    // The sheet is drawn anew only when the report changes (shared, hidden); a failure or the
    // busy state changes its footer in place, so its scroll position stays.
    const auto shownReport = std::make_shared<QString>();
    // Points to the error label of the current drawing. The shared_ptr lets the drawing function
    // keep it between runs, after this method has returned; the QPointer inside becomes null when
    // the label is deleted, so the in-place update can test it first.
    const auto footerError = std::make_shared<QPointer<PlazaLabel>>();
    // The signal connection below holds a copy of this pointer, which keeps the function alive
    // after the method returns. The function does not capture rebuild itself, as that would be an
    // ownership cycle that is never freed.
    const auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [this, bl, d, shownReport, footerError] {
        const auto& st = m_model.state();
        // Without an open report the last drawing stays as it is.
        if (!st.openReport) return;
        // A report is a frozen snapshot: its id and whether it is shared say what is drawn.
        const QString drawn = st.openReport->id + (st.openReport->published ? QStringLiteral("/shared") : QStringLiteral("/draft"));
        // Example for a report with id r1: the first run compares an empty string with "r1/draft"
        // and draws. A failed share leaves the report unpublished, the key is again "r1/draft",
        // and only the error text changes. After a successful share the key is "r1/shared" and the
        // sheet is drawn anew with the other pill and button.
        if (*shownReport == drawn) {
            if (*footerError) {
                (*footerError)->setText(st.actionError);
                (*footerError)->setVisible(!st.actionError.isEmpty());
            }
            return;
        }
        *shownReport = drawn;
        *footerError = nullptr;
        // The old header, scroll area and footer have to leave the layout first, or the new ones
        // would be added below them.
        plaza::ui::clearLayout(bl);
        // A copy, which the share handlers capture in turn. They go on describing the report as it
        // was drawn, even when openReport has since been replaced or cleared.
        const PlazaPortalReport r = *st.openReport;
        auto* header = new QWidget;
        auto* hl = new QHBoxLayout(header);
        hl->setContentsMargins(20, 20, 20, 20);
        auto* titleCol = new QVBoxLayout;
        titleCol->setSpacing(4);
        titleCol->addWidget(text(r.account + QStringLiteral(" · ") + r.month, title2()));
        auto* pr = hbox(0);
        pr->addWidget(r.published ? new PlazaStatusPill(QStringLiteral("Shared with client"), PlazaPillTone::good)
                                  : new PlazaStatusPill(QStringLiteral("Private draft"), PlazaPillTone::neutral));
        pr->addStretch(1);
        titleCol->addLayout(pr);
        hl->addLayout(titleCol, 1);
        auto* close = button(QStringLiteral("Close"), Style::Variant::outline, Style::Size::standard);
        // Rejecting the dialog makes it emit finished, and the handler at the end of this method
        // then closes the report in the model.
        connect(close, &QPushButton::clicked, d, &QDialog::reject);
        hl->addWidget(close);
        bl->addWidget(header);
        bl->addWidget(divider());
        auto* scroll = plaza::ui::clearScrollArea(nullptr);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        // Auto-fill paints the palette's Window colour, so the canvas colour of the current theme
        // has to be written into the palette again after a theme change.
        plaza::ui::onThemeChange(content, [content] {
            QPalette p = content->palette();
            p.setColor(QPalette::Window, PlazaVisualStyle::canvas.current());
            content->setPalette(p);
        });
        auto* cl = vbox(content, 14, 20);
        cl->addWidget(text(r.domain, T::system(15, QFont::DemiBold)));
        if (!r.summary.isEmpty()) cl->addWidget(text(r.summary, callout(), PlazaVisualStyle::ink, true));
        // Draws one card for a data source. It captures by reference, which is sound because it is
        // called only within this run of the drawing function. Any status other than "connected"
        // gets the warning tone.
        const auto sourceSection = [&](const QString& title, const PlazaPortalReport::Source& src) {
            QVBoxLayout* sl;
            auto* sc = card(sl, 6, 12);
            auto* head = hbox(8);
            head->addWidget(sectionHeader(title), 1);
            head->addWidget(new PlazaStatusPill(plazaCapitalizedWords(src.status),
                                                src.status == QLatin1String("connected") ? PlazaPillTone::good : PlazaPillTone::warn));
            sl->addLayout(head);
            if (src.needs && !src.needs->isEmpty()) sl->addWidget(text(*src.needs, caption(), PlazaVisualStyle::muted));
            if (src.kpis) {
                // QMap keeps its keys in ascending order of their UTF-16 code units.
                for (auto it = src.kpis->constBegin(); it != src.kpis->constEnd(); ++it) {
                    auto* row = hbox(8);
                    // The keys double as labels: "total_clicks" becomes "total clicks" before the
                    // words are capitalized.
                    QString label = it.key();
                    label.replace(u'_', u' ');
                    row->addWidget(text(plazaCapitalizedWords(label)));
                    row->addStretch(1);
                    // A figure without a value reads "No data", so it cannot be mistaken for a
                    // measured zero.
                    row->addWidget(text(it->value ? decimal(*it->value) : QStringLiteral("No data"), calloutMedium()));
                    sl->addLayout(row);
                }
            }
            cl->addWidget(sc);
        };
        // A source missing from the report gets no card at all. One that is present but has no
        // figures still gets its title, its status and what it needs.
        if (r.sections.ga4) sourceSection(QStringLiteral("Website traffic"), *r.sections.ga4);
        if (r.sections.gsc) sourceSection(QStringLiteral("Search Console"), *r.sections.gsc);
        if (r.sections.ads) sourceSection(QStringLiteral("Google Ads"), *r.sections.ads);
        if (r.sections.leads) sourceSection(QStringLiteral("Leads"), *r.sections.leads);
        if (r.sections.website) {
            QVBoxLayout* sl;
            auto* sc = card(sl, 4, 12);
            sl->addWidget(sectionHeader(QStringLiteral("Website health")));
            const auto& w = *r.sections.website;
            // Without an uptime figure the number of checks is left out as well, whatever its
            // value.
            sl->addWidget(text(w.uptime_pct ? decimal(*w.uptime_pct) + QStringLiteral("% uptime across ") +
                                                  QString::number(w.checks) + QStringLiteral(" checks")
                                            : QStringLiteral("No uptime readings")));
            cl->addWidget(sc);
        }
        if (r.sections.work && !r.sections.work->isEmpty()) {
            QVBoxLayout* sl;
            auto* sc = card(sl, 6, 12);
            sl->addWidget(sectionHeader(QStringLiteral("Work completed")));
            // Items go by position: a day and title may repeat.
            for (const auto& item : *r.sections.work) {
                sl->addWidget(text(item.day + QStringLiteral(" · ") + item.title, calloutMedium()));
                if (!item.detail.isEmpty()) sl->addWidget(text(item.detail, caption()));
            }
            cl->addWidget(sc);
        }
        // Takes up the spare height, so the cards of a short report stay together at the top.
        cl->addStretch(1);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        bl->addWidget(scroll, 1);
        bl->addWidget(divider());
        auto* footer = new QWidget;
        auto* fl = new QHBoxLayout(footer);
        fl->setContentsMargins(20, 20, 20, 20);
        fl->addWidget(text(QStringLiteral("Review every source before sharing this report."), caption(), PlazaVisualStyle::muted), 1);
        // A failed share or hide shows here too, not only behind the sheet.
        auto* err = text(st.actionError, caption(), PlazaVisualStyle::bad);
        // The label is created even when there is no error and is merely hidden, so that a later
        // failure has a label to fill without a redraw.
        err->setObjectName(QStringLiteral("report-error"));
        err->setVisible(!st.actionError.isEmpty());
        fl->addWidget(err, 1);
        *footerError = err;
        if (m_model.isWritable()) {
            auto* share = button(r.published ? QStringLiteral("Hide from client") : QStringLiteral("Share with client"), Style::Variant::primary,
                                 Style::Size::standard);
            share->setObjectName(QStringLiteral("share-report"));
            gateBusy(share);
            connect(share, &QPushButton::clicked, this, [this, r] {
                confirm({r.published ? QStringLiteral("Hide this report from the client?") : QStringLiteral("Share this report with the client?"),
                         QStringLiteral("This changes the client portal immediately. The report is a frozen snapshot."),
                         r.published ? QStringLiteral("Hide report") : QStringLiteral("Share report")},
                        [this, r] {
                            // True only while the same report is open in the same sharing state.
                            // If the question offers to share a draft and the report has become
                            // shared in the meantime, the question no longer fits and the answer
                            // is false. The action sends the opposite of the captured state: a
                            // draft sends true, a shared report false.
                            const auto& now = m_model.state();
                            return now.openReport && now.openReport->id == r.id && now.openReport->published == r.published;
                        },
                        [this, r] { PlazaPortalsModel::start(m_model.setReportPublished(r, !r.published)); });
            });
            fl->addWidget(share);
        }
        bl->addWidget(footer);
    };
    (*rebuild)();
    // The dialog is the context object, so the connection ends with it and rebuild cannot run on a
    // deleted layout. parts is a bit mask; changes that carry neither the Action nor the Sheets
    // bit are ignored here.
    connect(&m_model, &PlazaPortalsModel::changed, d, [rebuild, this](unsigned parts) {
        if ((parts & (PlazaPortalsModel::Action | PlazaPortalsModel::Sheets)) && m_model.state().openReport) (*rebuild)();
    });
    // Runs however the dialog was closed. m_sheet is null before closeReport is called, so a
    // handler reacting to the model finds no open sheet, and the next openReportSheet passes its
    // guard.
    connect(d, &QDialog::finished, this, [this] {
        m_sheetKind.clear();
        m_sheet = nullptr;
        m_model.closeReport();
    });
    // open() returns at once instead of waiting for the dialog to close, which is why all that the
    // drawing function needs is held in its captures.
    d->open();
}
