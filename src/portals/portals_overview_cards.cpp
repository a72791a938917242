// The top of a portal's detail: its header (name, state, domain, last sync, the check button),
// the health card, the data sources with the access checklist, and the alerts.
#include "portals/portals_view.h"

#include "design/components.h"
#include "portals/portals_model.h"
#include "portals/portals_view_parts.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

// Builds the header from the selected account, which must exist, and adds what the loaded detail
// knows when that detail is the one shown. The other cards here read the detail directly and need
// it to be loaded. All of them draw a snapshot of the model's state, and their buttons start model
// calls with ids copied at build time, so a later change of state appears once a card is built
// again.
QWidget* PlazaPortalsView::buildHeader() {
    const auto& s = m_model.state();
    const auto account = *m_model.selectedAccount();
    // Guards each use of s.detail below. While the detail is not the one shown, the header falls
    // back on the account alone: no health pill, no board, and the account's own sync time.
    const bool mine = m_model.detailIsShown();
    auto* w = new QWidget;
    auto* blockWidget = new QWidget;
    auto* block = new QVBoxLayout(blockWidget);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(5);
    auto* line1 = hbox(8);
    auto* name = text(account.name, title2());
    name->setHeading(true);
    line1->addWidget(name);
    line1->addWidget(account.active ? new PlazaStatusPill(QStringLiteral("Active"), PlazaPillTone::good)
                                    : new PlazaStatusPill(QStringLiteral("Paused"), PlazaPillTone::neutral));
    if (mine && s.detail->health && s.detail->health->level)
        line1->addWidget(new PlazaStatusPill(levelLabel(*s.detail->health->level), levelTone(s.detail->health->level)));
    line1->addStretch(1);
    block->addLayout(line1);
    auto* line2 = hbox(10);
    // A link only to the domain as stored: a stored text whose address would reach another
    // host (a user part, a port, a path) is no web address of this client.
    const auto site = siteURL(account.domain);
    if (site) {
        auto* link = button(menuText(account.domain), Style::Variant::ghost, Style::Size::xsmall);
        // The label has gone through menuText to suit a button; assistive technology gets the
        // domain exactly as stored.
        link->setAccessibleName(account.domain);
        link->setObjectName(QStringLiteral("header-domain"));
        // Copied out of the local optional, since the click comes after this function has
        // returned.
        const QUrl url = *site;
        connect(link, &QPushButton::clicked, this, [this, url] { openLink(url); });
        line2->addWidget(link);
    } else if (!account.domain.trimmed().isEmpty()) {
        // Shown as stored, as text only.
        auto* stored = text(account.domain, callout(), PlazaVisualStyle::muted, true);
        stored->setObjectName(QStringLiteral("header-domain-text"));
        line2->addWidget(stored);
    } else {
        line2->addWidget(text(QStringLiteral("Domain not set"), callout(), PlazaVisualStyle::muted));
    }
    if (mine && s.detail->record) {
        // On the domain's line, centred against the link's button.
        auto* board = text(QStringLiteral("· ") + s.detail->record->board, callout(), PlazaVisualStyle::muted);
        board->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line2->addWidget(board);
    }
    line2->addStretch(1);
    block->addLayout(line2);
    // The detail's sync time wins when it is shown and has one; otherwise the account's is used.
    // If that is missing too, the line reads "Last synced not yet".
    const std::optional<QString> synced = mine && s.detail->synced_at ? s.detail->synced_at : account.synced_at;
    block->addWidget(text(QStringLiteral("Last synced ") + whenText(synced, QStringLiteral("not yet")), caption(), PlazaVisualStyle::muted));
    if (!m_linkProblem.isEmpty()) {
        auto* banner = new PlazaNoticeBanner(m_linkProblem, QStringLiteral("exclamationmark.triangle.fill"), PlazaPillTone::warn);
        banner->setContentsMargins(-24, 0, -24, 0);
        block->addWidget(banner);
    }
    // Both branches give w its layout, and it must get just one. Without write access there is no
    // check button, so a plain row holds the block.
    if (!m_model.isWritable()) {
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(blockWidget);
    } else {
        // The label is chosen from the busy state at build time, so "Checking…" appears when the
        // header is built while the model is busy.
        auto* check = button(s.busy ? QStringLiteral("Checking…") : QStringLiteral("Check sources now"), Style::Variant::outline,
                             Style::Size::small, QStringLiteral("arrow.triangle.2.circlepath"));
        check->setObjectName(QStringLiteral("check-sources"));
        check->setToolTip(QStringLiteral("Re-reads Google and the website checks for this client. Read-only on the client's accounts."));
        const QString id = account.id;
        connect(check, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.refresh(id)); });
        gateBusy(check);
        // The button goes under the title when the column is narrow.
        w->setLayout(wrapRow(blockWidget, check, 14, true));
    }
    return w;
}

namespace {
// One figure with its change. "Not connected" covers two cases: no trend at all, and a trend whose
// value trendValue gives no text for.
QWidget* trendTile(const QString& title, const std::optional<PlazaPortalHealth::Trend>& trend) {
    auto* tile = new QWidget;
    auto* l = vbox(tile, 4);
    l->addWidget(text(title, caption(), PlazaVisualStyle::muted));
    const std::optional<QString> value = trend ? trendValue(trend->value) : std::nullopt;
    if (!value) {
        l->addWidget(text(QStringLiteral("Not connected"), callout(), PlazaVisualStyle::muted));
    } else {
        // A figure never breaks inside itself ("1,234" at its comma): it keeps its line.
        auto* row = hbox(6);
        row->addWidget(line(*value, title3(), PlazaVisualStyle::ink));
        // The trend can be dereferenced here because a value exists only when the trend does. A
        // missing, infinite or NaN change leaves the figure standing alone. No change counts as
        // good: 0 and 5 get the good colour, -3 the warn colour.
        if (trend->change && std::isfinite(*trend->change))
            row->addWidget(line(trendChange(*trend->change), T::system(12, QFont::DemiBold),
                                *trend->change >= 0 ? PlazaVisualStyle::good : PlazaVisualStyle::warn),
                           0, Qt::AlignBottom);
        row->addStretch(1);
        l->addLayout(row);
    }
    // Takes up the spare height, so that the titles of tiles with different content stay level at
    // the top.
    l->addStretch(1);
    return tile;
}
}  // namespace

// Without health data the card ends after one explanatory line. With it, four tiles of equal
// stretch stand side by side, followed by the reasons behind the level. A missing source count is
// shown as "0 live sources".
QWidget* PlazaPortalsView::buildHealth() {
    const auto& d = *m_model.state().detail;
    QVBoxLayout* l;
    auto* c = card(l, 12);
    l->addWidget(sectionHeader(QStringLiteral("Health"),
                                        d.health ? QString::number(d.health->live_sources.value_or(0)) + QStringLiteral(" live sources") : QString()));
    if (!d.health) {
        l->addWidget(text(QStringLiteral("Health appears once a source is connected."), callout(), PlazaVisualStyle::muted));
        return c;
    }
    const auto& h = *d.health;
    auto* tiles = hbox(12);
    tiles->addWidget(trendTile(QStringLiteral("Traffic · 7 days"), h.traffic), 1);
    tiles->addWidget(trendTile(QStringLiteral("Leads · 7 days"), h.leads), 1);
    tiles->addWidget(trendTile(QStringLiteral("Search clicks · 7 days"), h.clicks), 1);
    auto* site = new QWidget;
    auto* sl = vbox(site, 4);
    sl->addWidget(text(QStringLiteral("Website"), caption(), PlazaVisualStyle::muted));
    // No uptime record is different from a site that is down: it says that nothing has been
    // checked yet and shows no pill.
    if (!h.uptime) {
        sl->addWidget(text(QStringLiteral("No checks yet"), callout(), PlazaVisualStyle::muted));
    } else {
        auto* pr = hbox(0);
        pr->addWidget(h.uptime->ok ? new PlazaStatusPill(QStringLiteral("Up"), PlazaPillTone::good)
                                   : new PlazaStatusPill(QStringLiteral("Down"), PlazaPillTone::bad));
        pr->addStretch(1);
        sl->addLayout(pr);
        sl->addWidget(text(uptimeLine(*h.uptime), caption2(), PlazaVisualStyle::muted));
    }
    sl->addStretch(1);
    tiles->addWidget(site, 1);
    l->addLayout(tiles);
    if (h.reasons && !h.reasons->isEmpty()) {
        // One colour serves the whole list. Only the level "red" gives the bad colour; another
        // level, or none, gives the warn colour.
        const PlazaColor color = h.level == QLatin1String("red") ? PlazaVisualStyle::bad : PlazaVisualStyle::warn;
        for (const QString& reason : *h.reasons) {
            auto* row = hbox(6);
            auto* mark = new PlazaSymbolView(QStringLiteral("exclamationmark.circle"), 14, color);
            // The symbol repeats what the text beside it says, so it is kept from assistive
            // technology.
            plaza::ui::setAccessibleHidden(mark);
            row->addWidget(mark, 0, Qt::AlignTop);
            row->addWidget(text(reason, callout(), color), 1);
            l->addLayout(row);
        }
    }
    return c;
}

// Data sources and alerts ------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildSources() {
    // Lists the sources, then the access checklist for the same client. The two come from separate
    // parts of the state, so the checklist can be missing while the sources are there.
    const auto& s = m_model.state();
    const auto& d = *s.detail;
    const auto rows = PlazaPortalSourceRow::rows(d.sources);
    // Counted over the same rows that are drawn below, so heading and list agree: five rows with
    // three of them "connected" read "3 of 5 live", and an empty list reads "0 of 0 live".
    qsizetype live = 0;
    for (const auto& r : rows)
        if (r.status == QLatin1String("connected")) ++live;
    QVBoxLayout* l;
    auto* c = card(l, 12);
    l->addWidget(sectionHeader(QStringLiteral("Data sources"),
                                        QString::number(live) + QStringLiteral(" of ") + QString::number(rows.size()) + QStringLiteral(" live")));
    if (rows.isEmpty()) l->addWidget(text(QStringLiteral("No data sources reported yet."), callout(), PlazaVisualStyle::muted));
    for (const auto& r : rows) {
        auto* rowWidget = new QWidget;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // Just two statuses are singled out. Any other text, "connected" and "error" apart, falls
        // through to the dashed circle in the warn colour, so an unfamiliar status still gets a
        // row.
        const bool connected = r.status == QLatin1String("connected");
        const bool error = r.status == QLatin1String("error");
        auto* mark = new PlazaSymbolView(connected ? QStringLiteral("checkmark.circle.fill")
                                                   : error ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("circle.dashed"),
                                         18, connected ? PlazaVisualStyle::good : error ? PlazaVisualStyle::bad : PlazaVisualStyle::warn);
        plaza::ui::setAccessibleHidden(mark);
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(3);
        auto* title = hbox(8);
        title->addWidget(text(r.label, calloutMedium()));
        title->addWidget(pill(sourcePill(r.status, r.message)));
        title->addStretch(1);
        col->addLayout(title);
        // The identifier is looked up in the detail by the source's key. A source without one, or
        // with an empty one, gets no blank line in its place.
        if (const auto id = sourceIdentifier(r.key, d); id && !id->isEmpty()) col->addWidget(text(*id, monoCaption(), PlazaVisualStyle::ink, true));
        // The message is written out for sources that are not connected. For a connected one it
        // goes to sourcePill alone.
        if (!connected && !r.message.isEmpty()) col->addWidget(text(r.message, caption(), PlazaVisualStyle::muted, true));
        if (r.checkedAt) col->addWidget(text(QStringLiteral("Checked ") + whenText(r.checkedAt), caption2(), PlazaVisualStyle::muted));
        row->addLayout(col, 1);
        // Joins the row's labels into one accessible element, so a source is announced as a whole
        // rather than piece by piece. It comes after the labels have been added.
        plaza::ui::setAccessibleCombined(rowWidget);
        l->addWidget(rowWidget);
    }
    if (s.access) {
        for (const auto& client : s.access->clients) {
            // The access data covers several clients, so the entry is matched by the detail's id.
            // The first match ends the search, whether it has items or not; no match leaves the
            // card without a checklist, heading included.
            if (client.id != d.id) continue;
            if (!client.items.isEmpty()) {
                l->addWidget(divider());
                l->addWidget(text(QStringLiteral("Access checklist"), subheadline()));
                for (const auto& item : client.items) {
                    auto* itemWidget = new QWidget;
                    auto* row = new QHBoxLayout(itemWidget);
                    row->setContentsMargins(0, 0, 0, 0);
                    row->setSpacing(10);
                    // Live is tested before soon: an item with both flags gets the check mark, not
                    // the clock. The "Coming soon" pill below depends on the soon flag alone.
                    auto* mark = new PlazaSymbolView(item.live ? QStringLiteral("checkmark.circle.fill")
                                                               : item.soon ? QStringLiteral("clock") : QStringLiteral("circle.dashed"),
                                                     16, item.live ? PlazaVisualStyle::good : PlazaVisualStyle::warn);
                    plaza::ui::setAccessibleHidden(mark);
                    row->addWidget(mark, 0, Qt::AlignTop);
                    auto* col = new QVBoxLayout;
                    col->setSpacing(2);
                    auto* title = hbox(6);
                    title->addWidget(text(item.label));
                    if (item.soon) title->addWidget(new PlazaStatusPill(QStringLiteral("Coming soon"), PlazaPillTone::neutral));
                    title->addStretch(1);
                    col->addLayout(title);
                    // A copy, because remove changes the string in place and the item is const.
                    // The pill already says "Coming soon", so "Coming soon: Connect ads" becomes
                    // "Connect ads". A live item shows "Live" instead of its action.
                    QString action = item.action;
                    action.remove(QStringLiteral("Coming soon: "));
                    col->addWidget(text(item.live ? QStringLiteral("Live") : action, caption(), PlazaVisualStyle::muted, true));
                    row->addLayout(col, 1);
                    plaza::ui::setAccessibleCombined(itemWidget);
                    l->addWidget(itemWidget);
                }
            }
            break;
        }
    }
    return c;
}

// Shows the alerts in the order the detail gives them. A detail without an alerts list is treated
// like one with an empty list: "All clear" in the heading and one line below it.
QWidget* PlazaPortalsView::buildAlerts() {
    const auto& d = *m_model.state().detail;
    const QList<PlazaPortalAlert> alerts = d.alerts.value_or(QList<PlazaPortalAlert>());
    // Counts the alerts without an acknowledgement time over the whole list, not just the rows
    // drawn. With 15 open alerts the heading reads "15 open" above 12 rows.
    qsizetype open = 0;
    for (const auto& a : alerts)
        if (!a.acknowledged_at) ++open;
    QVBoxLayout* l;
    auto* c = card(l, 10);
    l->addWidget(sectionHeader(QStringLiteral("Alerts"), open ? QString::number(open) + QStringLiteral(" open") : QStringLiteral("All clear")));
    if (alerts.isEmpty()) l->addWidget(text(QStringLiteral("No alerts in the last month."), callout(), PlazaVisualStyle::muted));
    // Twelve rows at most; acknowledged alerts take up places among them too.
    for (qsizetype i = 0; i < alerts.size() && i < 12; ++i) {
        const auto& a = alerts.at(i);
        auto* row = hbox(10);
        row->addWidget(pill(alertPill(a)), 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(text(a.title, calloutMedium()));
        col->addWidget(text(a.body, caption(), PlazaVisualStyle::muted, true));
        // One time per alert: when it was acknowledged if it has been, otherwise when it was
        // created.
        col->addWidget(text(a.acknowledged_at ? QStringLiteral("Acknowledged ") + whenText(a.acknowledged_at) : whenText(a.created_at),
                            caption2(), PlazaVisualStyle::muted));
        row->addLayout(col, 1);
        // An acknowledged alert gets no button, so its row ends with the text.
        if (!a.acknowledged_at) {
            auto* ack = button(QStringLiteral("Acknowledge"));
            ack->setObjectName(QStringLiteral("ack:") + a.id);
            ack->setAccessibleName(QStringLiteral("Acknowledge ") + a.title);
            // The handler keeps its own copy of the id because the list it comes from is local to
            // this function. gateBusy then ties the button to the model's busy state, as it does
            // for the check button in the header.
            const QString id = a.id;
            connect(ack, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.acknowledge(id)); });
            gateBusy(ack);
            row->addWidget(ack, 0, Qt::AlignTop);
        }
        l->addLayout(row);
    }
    return c;
}
