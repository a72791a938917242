// The work log card: its entries, "Log work", a delete after its confirmation, and the banner of
// an entry whose result is unclear.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/dialogs.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

namespace {

// A small filled dot (work rows).
class WorkDot : public QWidget {
public:
    WorkDot() {
        // The widget is 13 high and the dot takes the lower 7 pixels. With the row aligned to the
        // top, the 6 empty pixels above bring the dot down beside the title's first line.
        setFixedSize(7, 13);
        plaza::ui::setAccessibleHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(PlazaVisualStyle::blue.current());
        p.drawEllipse(QRectF(0, 6, 7, 7));
    }
};

}  // namespace

// Needs a loaded detail, since s.detail is dereferenced without a check. The entries, their count
// and the presence of the buttons are fixed as the card is built; only the conditions given to
// gate and gateBusy are left to be asked later.
QWidget* PlazaPortalsView::buildWork() {
    const auto& s = m_model.state();
    const auto& d = *s.detail;
    const bool writable = m_model.isWritable();
    // A missing list is treated like an empty one: both show "0 entries" and the text for an empty
    // log.
    const QList<PlazaPortalAccountDetail::Work> work = d.work.value_or(QList<PlazaPortalAccountDetail::Work>());
    QVBoxLayout* l;
    auto* c = card(l, 10);
    auto* head = hbox(8);
    // One form for every count, as the client's reports write it ("1 entries").
    head->addWidget(sectionHeader(QStringLiteral("Work log"), QString::number(work.size()) + QStringLiteral(" entries")), 1);
    if (writable) {
        auto* log = button(QStringLiteral("Log work"), Style::Variant::outline, Style::Size::small, QStringLiteral("plus"));
        log->setObjectName(QStringLiteral("log-work"));
        connect(log, &QPushButton::clicked, this, [this] { m_model.prepareWork(); });
        // While the result of an earlier entry is unclear, no further one can be started from
        // here. The banner below offers the way out by reloading.
        gate(log, [this] { return !m_model.state().busy && !m_model.workUncertain(); });
        head->addWidget(log);
    }
    l->addLayout(head);
    if (m_model.workUncertain()) {
        l->addWidget(unclearBanner(QStringLiteral("work-unclear"), m_model.heldNotice(PlazaPortalsModel::Held::work),
                                   [this] { m_model.retryAfterUnclearWork(); }));
    }
    if (work.isEmpty())
        l->addWidget(text(QStringLiteral("No work logged yet. Everything you log shows in the client's portal and monthly report."), callout(),
                          PlazaVisualStyle::muted));
    for (const auto& w : work) {
        auto* row = hbox(10);
        row->addWidget(new WorkDot, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(text(w.title, calloutMedium()));
        if (!w.detail.isEmpty()) col->addWidget(text(w.detail, caption()));
        col->addWidget(text(joined({w.category, w.day, w.created_by.value_or(QString())}), caption2(), PlazaVisualStyle::muted));
        row->addLayout(col, 1);
        if (writable) {
            auto* del = iconButton(QStringLiteral("Delete ") + w.title, QStringLiteral("trash"), QStringLiteral("Delete this entry"));
            del->setObjectName(QStringLiteral("delete-work:") + w.id);
            gateBusy(del);
            // The click comes after this function has returned. `work` is a local list and `d`
            // refers to model state that may have changed by then, so the lambda takes copies of
            // the entry and of the account id.
            const QString account = d.id;
            connect(del, &QPushButton::clicked, this, [this, w, account] {
                // The model learns which entry is up for deletion before the confirmation opens,
                // and the last callback given to confirm clears it again.
                m_model.setDeletingWork(w);
                confirm({QStringLiteral("Delete this work entry?"),
                         QStringLiteral("“") + w.title + QStringLiteral("” disappears from the client's portal and future reports."),
                         QStringLiteral("Delete entry"), PlazaConfirmation::Kind::destructive},
                        [this, w, account] {
                            // True only while the same portal is selected and shown and the entry
                            // is still exactly the one that was clicked. The whole entry is
                            // compared, not just its id: if its title was changed in the meantime,
                            // the id still matches but the result is false, so the user does not
                            // confirm a text that no longer holds. The tests for a shown detail
                            // and a present list come first because the loop dereferences both.
                            const auto& now = m_model.state();
                            if (now.selectedID != account || !m_model.detailIsShown() || !now.detail->work) return false;
                            for (const auto& e : *now.detail->work)
                                if (e.id == w.id) return e == w;
                            return false;
                        },
                        [this, w] { PlazaPortalsModel::start(m_model.deleteWork(w)); }, [this] { m_model.setDeletingWork(std::nullopt); });
            });
            row->addWidget(del, 0, Qt::AlignTop);
        }
        l->addLayout(row);
    }
    return c;
}
