// The accounts the agency runs for the client (links only) and the portal's activity.
#include "portals/portals_view.h"

#include "design/components.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// Two cards of a portal's detail are built here from the model's state: the links to the client's
// accounts, and the portal's events. Each is a snapshot, so a later change of state shows only
// once the card is built again. The links card gives null when it has nothing to show, so its
// caller must allow for that. The activity card reads the detail without a test, so it may be
// built only after the detail has arrived.
QWidget* PlazaPortalsView::buildAccountLinks() {
    const auto& s = m_model.state();
    // The profile may still be that of another portal, so its id must match the selection before
    // its links are shown. The tests run left to right: both optionals are checked before they are
    // read.
    if (!s.profile || !s.selectedID || s.profile->id != *s.selectedID || s.profile->accounts.isEmpty()) return nullptr;
    QVBoxLayout* l;
    auto* c = card(l, 10);
    l->addWidget(sectionHeader(QStringLiteral("Accounts we run"), QStringLiteral("Links only · passwords stay in 1Password")));
    // Links of one kind without an id share an identity: rows go by position.
    for (const auto& link : s.profile->accounts) {
        auto* row = hbox(10);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(text(link.label.isEmpty() ? plazaCapitalizedWords(link.kind) : link.label, calloutMedium()));
        if (!link.handle.isEmpty()) col->addWidget(text(link.handle, caption(), PlazaVisualStyle::muted, true));
        row->addLayout(col, 1);
        row->addWidget(pill(linkPill(link.status)));
        if (const auto url = linkURL(link.url, {QStringLiteral("https")})) {
            auto* open = button(QStringLiteral("Open"), Style::Variant::ghost, Style::Size::xsmall);
            open->setAccessibleName(QStringLiteral("Open ") + (link.label.isEmpty() ? link.kind : link.label));
            // The handler runs long after this block has ended, so it takes its own copy of the
            // address.
            const QUrl u = *url;
            connect(open, &QPushButton::clicked, this, [this, u] { openLink(u); });
            row->addWidget(open);
        }
        if (const auto url = linkURL(link.onepassword_url, {QStringLiteral("https"), QStringLiteral("onepassword")})) {
            auto* vault = button(QStringLiteral("1Password"), Style::Variant::ghost, Style::Size::xsmall);
            // Each row's button reads the same, so the accessible name adds which account it
            // belongs to.
            vault->setAccessibleName(QStringLiteral("1Password entry of ") + (link.label.isEmpty() ? link.kind : link.label));
            const QUrl u = *url;
            connect(vault, &QPushButton::clicked, this, [this, u] { openLink(u); });
            row->addWidget(vault);
        }
        l->addLayout(row);
    }
    return c;
}

QWidget* PlazaPortalsView::buildActivity() {
    const auto& d = *m_model.state().detail;
    QVBoxLayout* l;
    auto* c = card(l, 8);
    l->addWidget(sectionHeader(QStringLiteral("Portal activity"), QStringLiteral("Last 30 events")));
    // A missing list and an empty one give the same sentence.
    if (!d.events || d.events->isEmpty()) l->addWidget(text(QStringLiteral("No portal activity yet."), callout(), PlazaVisualStyle::muted));
    if (d.events) {
        for (const auto& e : *d.events) {
            auto* row = hbox(10);
            QFont digits = caption();
            digits.setStyleHint(QFont::Monospace);
            auto* time = text(whenText(e.created_at), digits, PlazaVisualStyle::muted);
            // Each row is a layout of its own; the fixed width is what lines the texts up in one
            // column.
            time->setFixedWidth(120);
            row->addWidget(time, 0, Qt::AlignTop);
            QString kind = e.kind;
            // Kinds arrive as keys: "link_opened" would read "link opened".
            kind.replace(u'_', u' ');
            row->addWidget(text(joined({e.actor, kind, e.detail.value_or(QString())}), callout(), PlazaVisualStyle::ink, true), 1);
            l->addLayout(row);
        }
    }
    return c;
}
