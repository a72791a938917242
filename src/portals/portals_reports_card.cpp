// The monthly reports card: each report with its sharing, a delete after its confirmation, and
// the month to build a private report for.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "design/plain_text.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// Draws the card from the current state and needs a loaded detail, which it dereferences without a
// test. Users without write access get the list with its open buttons and pills; deleting and
// building are added for writers only. Handlers capture copies of the ids and summaries, as the
// state may change before a click.
QWidget* PlazaPortalsView::buildReports() {
    const auto& s = m_model.state();
    const auto& d = *s.detail;
    const bool writable = m_model.isWritable();
    // A missing list is treated like an empty one: the header counts 0 and the hint for the first
    // report is shown.
    const QList<PlazaPortalReportSummary> reports = d.reports.value_or(QList<PlazaPortalReportSummary>());
    QVBoxLayout* l;
    auto* c = card(l, 10);
    l->addWidget(sectionHeader(QStringLiteral("Monthly reports"), QString::number(reports.size())));
    if (reports.isEmpty())
        l->addWidget(text(QStringLiteral("No reports yet. Pick last month and build the first one."), callout(), PlazaVisualStyle::muted));
    for (const auto& r : reports) {
        auto* row = hbox(10);
        auto* open = button(menuText(r.month), Style::Variant::ghost, Style::Size::small, QStringLiteral("doc.text"));
        open->setObjectName(QStringLiteral("open-report:") + r.id);
        open->setAccessibleName(QStringLiteral("Open the ") + r.month + QStringLiteral(" report"));
        open->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Open the ") + r.month + QStringLiteral(" report")));
        // The row has only a summary of the report. Its id goes to the model, and the sheet later
        // draws the full report from state().openReport.
        const QString id = r.id;
        connect(open, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.showReport(id)); });
        row->addWidget(open);
        row->addWidget(r.published ? new PlazaStatusPill(QStringLiteral("Shared"), PlazaPillTone::good)
                                   : new PlazaStatusPill(QStringLiteral("Draft"), PlazaPillTone::neutral));
        // Who built it and when: wraps in a narrow column.
        auto* made = text(r.created_by + QStringLiteral(" · ") + r.created_at.left(10), caption(), PlazaVisualStyle::muted);
        made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(made, 1);
        if (writable) {
            auto* del = iconButton(QStringLiteral("Delete the ") + r.month + QStringLiteral(" report"), QStringLiteral("trash"),
                                   QStringLiteral("Delete this report"));
            del->setObjectName(QStringLiteral("delete-report:") + r.id);
            gateBusy(del);
            const QString account = d.id;
            connect(del, &QPushButton::clicked, this, [this, r, account] {
                // The report is marked in the model before the question opens; the last callback
                // given to confirm takes the mark away again.
                m_model.setDeletingReport(r);
                confirm({QStringLiteral("Delete this report?"),
                         r.published ? QStringLiteral("The client can see this report now. Deleting it removes it from their portal.")
                                     : QStringLiteral("This private draft will be removed. You can build the month again later."),
                         QStringLiteral("Delete report"), PlazaConfirmation::Kind::destructive},
                        [this, r, account] {
                            // The question's wording depends on whether the client can see the
                            // report, so the answer is true only if the report is still listed
                            // with the same sharing state. If a draft was shared while the
                            // question was open, "This private draft will be removed" is no longer
                            // true and the answer is false. Another selected account, a hidden
                            // detail or a missing list also gives false.
                            const auto& now = m_model.state();
                            if (now.selectedID != account || !m_model.detailIsShown() || !now.detail->reports) return false;
                            for (const auto& e : *now.detail->reports)
                                if (e.id == r.id) return e.published == r.published;
                            // The report has left the list, so there is nothing to delete.
                            return false;
                        },
                        [this, r] { PlazaPortalsModel::start(m_model.deleteReport(r)); },
                        [this] { m_model.setDeletingReport(std::nullopt); });
            });
            row->addWidget(del);
        }
        l->addLayout(row);
    }
    if (writable) {
        l->addWidget(divider());
        if (m_model.reportUncertain()) {
            l->addWidget(unclearBanner(QStringLiteral("report-unclear"), m_model.heldNotice(PlazaPortalsModel::Held::report),
                                       [this] { m_model.retryAfterUnclearReport(); }));
        }
        auto* row = hbox(10);
        // The field starts from the month held in the model, and each edit is written back there,
        // so the typed text survives when the card is drawn again.
        auto* month = lineEdit(s.reportMonth, QStringLiteral("Month (YYYY-MM)"), QStringLiteral("Report month"));
        month->setObjectName(QStringLiteral("report-month"));
        month->setFixedWidth(140);
        row->addWidget(month);
        auto* build = button(QStringLiteral("Build private report"), Style::Variant::primary);
        build->setObjectName(QStringLiteral("build-report"));
        row->addWidget(build);
        row->addStretch(1);
        l->addLayout(row);
        auto* caption1 = text(QString(), caption(), PlazaVisualStyle::muted);
        l->addWidget(caption1);
        // Sets the caption and the button states from the model. The caption is created empty, so
        // the call right below gives it its first text.
        const auto refresh = [this, caption1] {
            caption1->setText(m_model.reportMonthTaken()
                                  ? QStringLiteral("A report already exists for this month. Open it to review or change sharing.")
                                  : QStringLiteral("Pulls Search Console, Analytics, Ads, leads, website health and the month's work log. It starts private."));
            refreshEnablers();
        };
        refresh();
        // textEdited reports only the user's typing, not text set by code. The month must reach
        // the model before refresh runs, because both the caption and the condition of the Build
        // button read it from there.
        connect(month, &QLineEdit::textEdited, this, [this, refresh](const QString& t) {
            m_model.setReportMonth(t);
            refresh();
        });
        // Build needs four things at once: no action is running, the month is not held, the text
        // is a valid month, and no report exists for it yet. The values come from the model at
        // each evaluation, not from this moment.
        gate(build, [this] {
            const auto& st = m_model.state();
            return !st.busy && !m_model.reportMonthHeld() && PlazaPortalFieldRules::isMonth(st.reportMonth) &&
                   !m_model.reportMonthTaken();
        });
        const QString id = d.id;
        connect(build, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.buildReport(id)); });
        // Return in the month field works like a click on Build and obeys the same conditions. The
        // button is the context object, so the connection ends when it is deleted.
        connect(month, &QLineEdit::returnPressed, build, [build] {
            if (build->isEnabled()) build->click();
        });
    }
    return c;
}
