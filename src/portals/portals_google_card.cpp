// The Google connections card: each source's state, the service account to grant access to,
// the Business Profile location and the blog.
#include "portals/portals_view.h"

#include "design/components.h"
#include "design/plain_text.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// The card shows one portal's Google state and lets an editor sync it, store the Business Profile
// location and copy the service account. It needs a selected portal, whose id is read without a
// test and kept by the handlers, so a button acts on the portal it was built for. Until the
// details of that very portal are loaded, the card ends early with progress, a load button or the
// error. Typed text goes to the model first, and the gates on the buttons then read it back from
// there.
QWidget* PlazaPortalsView::buildPerformance() {
    const auto& s = m_model.state();
    const QString id = *s.selectedID;
    QVBoxLayout* l;
    auto* c = card(l, 12);
    auto* head = hbox(8);
    head->addWidget(sectionHeader(QStringLiteral("Google connections"),
                                           s.performance && s.performance->synced_at ? QStringLiteral("Synced ") + whenText(s.performance->synced_at) : QString()),
                    1);
    // A missing can_edit counts as allowed here, while the location form further down asks for an
    // explicit true.
    if (s.performance && s.performance->can_edit.value_or(true)) {
        auto* sync = button(QStringLiteral("Sync now"));
        sync->setObjectName(QStringLiteral("sync-google"));
        sync->setToolTip(QStringLiteral("Pulls fresh numbers from Google (read-only)."));
        connect(sync, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.syncGoogle(id)); });
        // The gate holds a test, not a fixed value, because busy and loading change while the card
        // stays on screen.
        gate(sync, [this] { return !m_model.state().busy && !m_model.state().performanceLoading; });
        head->addWidget(sync);
    }
    l->addLayout(head);
    if (!s.performanceError.isEmpty()) {
        auto* banner = wrapping(new PlazaErrorBanner(s.performanceError, [this, id] { PlazaPortalsModel::start(m_model.loadPerformance(id)); }));
        banner->setContentsMargins(-24, 0, -24, 0);
        l->addWidget(banner);
    }
    // The state may still hold another portal's details. Everything below the early return relies
    // on this test, both for the right portal and for p being there to read.
    const bool loaded = s.performance && s.performance->account.id == id;
    if (!loaded) {
        // Only one of these shows: progress during a load, or the load button when nothing has
        // been tried. After an error neither is added, as the banner above already offers the
        // retry.
        if (s.performanceLoading) {
            l->addWidget(new PlazaInlineProgress(QStringLiteral("Checking Google sources…")));
        } else if (s.performanceError.isEmpty()) {
            auto* load = button(QStringLiteral("Load Google connection details"));
            connect(load, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.loadPerformance(id)); });
            auto* r = hbox(0);
            r->addWidget(load);
            r->addStretch(1);
            l->addLayout(r);
        }
        return c;
    }
    const auto& p = *s.performance;
    // The list fixes the order of the sources, whatever the map's own order; a source the service
    // did not send is skipped.
    for (const char* key : {"ga4", "gsc", "gbp"}) {
        const auto it = p.sources.constFind(QLatin1String(key));
        if (it == p.sources.constEnd()) continue;
        auto* col = new QVBoxLayout;
        col->setSpacing(3);
        auto* line = hbox(8);
        line->addWidget(text(it->label, calloutMedium()));
        // A status that is neither "connected" nor "error" takes the warning tone, so one not
        // known here still stands out.
        const PlazaPillTone tone = it->status == QLatin1String("connected") ? PlazaPillTone::good
                                   : it->status == QLatin1String("error")   ? PlazaPillTone::bad
                                                                            : PlazaPillTone::warn;
        line->addWidget(new PlazaStatusPill(PlazaClientPerformance::statusLabel(it->status), tone));
        // Stale comes on top of the status: a source can be connected and stale at once. A missing
        // flag counts as not stale.
        if (it->stale.value_or(false)) line->addWidget(new PlazaStatusPill(QStringLiteral("Stale"), PlazaPillTone::neutral));
        line->addStretch(1);
        col->addLayout(line);
        // What to do about a problem goes before its description: the message is used only when no
        // fix was sent.
        const QString help = it->fix ? *it->fix : it->message.value_or(QString());
        if (!help.isEmpty()) col->addWidget(text(help, caption(), PlazaVisualStyle::muted, true));
        QStringList parts;
        if (it->checked_at) parts << QStringLiteral("Checked ") + whenText(it->checked_at);
        if (it->range) parts << it->range->start + QStringLiteral(" – ") + it->range->end;
        if (!parts.isEmpty()) col->addWidget(text(joined(parts), caption2(), PlazaVisualStyle::muted));
        l->addLayout(col);
    }
    if (p.service_account && !p.service_account->isEmpty()) {
        // The account and its button side by side while the card is wide, the account on a
        // line of its own when it is narrow; a very long one shortens and "Copy" takes it whole.
        auto* leading = new QWidget;
        auto* lead = new QHBoxLayout(leading);
        lead->setContentsMargins(0, 0, 0, 0);
        lead->setSpacing(8);
        lead->addWidget(text(QStringLiteral("Grant access to"), caption(), PlazaVisualStyle::muted), 0);
        auto* accountText = line(*p.service_account, monoCaption(), PlazaVisualStyle::ink, true);
        accountText->setSingleLine();
        // The line may be cut short, so the tool tip carries the account in full.
        accountText->setToolTip(plaza::ui::plainToolTip(*p.service_account));
        lead->addWidget(accountText, 1);
        auto* trailing = new QWidget;
        auto* trail = new QHBoxLayout(trailing);
        trail->setContentsMargins(0, 0, 0, 0);
        trail->setSpacing(8);
        auto* copyButton = button(QStringLiteral("Copy"), Style::Variant::outline, Style::Size::xsmall);
        copyButton->setAccessibleName(QStringLiteral("Copy the service account"));
        const QString account = *p.service_account;
        connect(copyButton, &QPushButton::clicked, this, [this, account] { copy(account); });
        trail->addWidget(copyButton);
        // Comparing with false is not the same as negating: an empty optional is not equal to
        // false, so the pill shows only when the service says that the key is not installed.
        if (p.service_account_installed == false) trail->addWidget(new PlazaStatusPill(QStringLiteral("Key not installed"), PlazaPillTone::warn));
        auto* row = new QWidget;
        row->setLayout(wrapRow(leading, trailing, 8, true));
        l->addWidget(row);
    }
    if (p.gbp_subject && !p.gbp_subject->isEmpty()) l->addWidget(new PlazaDetailRow(QStringLiteral("Business Profile via"), *p.gbp_subject));
    if (p.can_edit == true) {
        auto* row = hbox(8);
        auto* field = lineEdit(s.gbpLocation, QStringLiteral("Business Profile location (accounts/…/locations/… or number)"),
                               QStringLiteral("Business Profile location"));
        field->setObjectName(QStringLiteral("gbp-location"));
        row->addWidget(field, 1);
        auto* save = button(QStringLiteral("Save"), Style::Variant::primary);
        save->setObjectName(QStringLiteral("save-gbp"));
        row->addWidget(save);
        l->addLayout(row);
        auto* problem = text(QString(), caption(), PlazaVisualStyle::bad);
        l->addWidget(problem);
        // The location as last loaded, with a missing one taken as empty. The gate on "Save"
        // compares the typed text with it.
        const QString saved = p.settings ? p.settings->gbp_location.value_or(QString()) : QString();
        // The order matters: the model must have the new text before the enablers are refreshed,
        // because the gate on "Save" reads the location from the model and not from the field.
        const auto update = [this, problem, saved](const QString& t) {
            m_model.setGbpLocation(t);
            const auto issue = PlazaPortalFieldRules::gbpProblem(t);
            problem->setText(issue.value_or(QString()));
            problem->setVisible(issue.has_value());
            refreshEnablers();
        };
        // One call by hand sets up the first state: textEdited reports only the user's typing, so
        // without it the message line would stay as created until the first key press.
        update(s.gbpLocation);
        connect(field, &QLineEdit::textEdited, this, update);
        connect(save, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.saveGBP(id)); });
        // Return goes through the button's click, which does nothing while the button is disabled,
        // so the keyboard obeys the same gate as the mouse.
        connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
        // Text equal to the saved location cannot be sent: with "123" saved, "123" leaves the
        // button off and "1234" turns it on, provided that the field rule finds no problem and
        // nothing else is running.
        gate(save, [this, saved] {
            const auto& st = m_model.state();
            return !st.busy && !PlazaPortalFieldRules::gbpProblem(st.gbpLocation) && st.gbpLocation != saved;
        });
    }
    if (p.blog) {
        const auto& b = *p.blog;
        if (b.cms == true) {
            l->addWidget(divider());
            auto* line = hbox(8);
            line->addWidget(text(QStringLiteral("Blog"), calloutMedium()));
            // Overdue wins over the next due date, so at most one of these two pills is shown. A
            // missing day count reads as 0.
            if (b.overdue == true)
                line->addWidget(new PlazaStatusPill(QString::number(b.days_late.value_or(0)) + QStringLiteral(" days late"), PlazaPillTone::bad));
            else if (b.next_due)
                line->addWidget(new PlazaStatusPill(QStringLiteral("Next due ") + *b.next_due, PlazaPillTone::neutral));
            // Posts waiting for review are independent of the schedule, so this pill can stand
            // beside either of the two above; a count of 0 adds none.
            if (b.waiting && *b.waiting >= 1)
                line->addWidget(new PlazaStatusPill(QString::number(*b.waiting) + QStringLiteral(" waiting for review"), PlazaPillTone::warn));
            line->addStretch(1);
            l->addLayout(line);
            if (b.last_post) l->addWidget(new PlazaDetailRow(QStringLiteral("Last post"), *b.last_post));
            if (b.cadence_days)
                l->addWidget(new PlazaDetailRow(QStringLiteral("Cadence"), QStringLiteral("Every ") + QString::number(*b.cadence_days) + QStringLiteral(" days")));
        } else if (b.error) {
            // The error is shown only for a blog whose cms flag is not true; with the flag set,
            // the rows above are shown instead.
            l->addWidget(text(*b.error, caption(), PlazaVisualStyle::muted));
        }
    }
    return c;
}
