// The desk's Refund requests tab: each request with its state and, while it waits, its Review
// menu (decide, withdraw).
#include "payments/payments_view.h"

#include "design/badges.h"
#include "design/banners.h"
#include "money/money_text.h"
#include "payments/payments_view_parts.h"

#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QVBoxLayout>

using namespace PlazaPaymentsUI;
using namespace plaza::payments;

// Gives one of three pages: the loading or retry page while there is no list, an empty state for a
// list without requests, or the rows. rebuildTab clears m_updaters before calling this and runs
// the new ones afterwards, so each button added here gets its enabled state straight away.
QWidget* NativePaymentsView::buildRefunds() {
    if (!m_desk.refunds) return unavailable(QStringLiteral("refund requests"));
    // This reference serves the building only. The menu actions and updaters below outlive it and
    // so capture each request by value.
    const PlazaRefundRequests& list = *m_desk.refunds;
    if (list.requests.isEmpty())
        return new PlazaEmptyState(QStringLiteral("No refund requests"), QStringLiteral("arrow.uturn.backward.circle"),
                                   list.can_decide ? QStringLiteral("Record a refund you made in Maverick from a paid payment in History.")
                                                   : QStringLiteral("Request a refund from a paid payment in History."));
    QVBoxLayout* column = nullptr;
    QScrollArea* area = page(nullptr, &column);
    addHoldBanners(column, {Desk::decisionHold(QString()), Desk::refundRequestHold(QString())});
    auto* rows = new PlazaListCard;
    // A long list shows its first requests in the service's order; "Show more" brings the rest.
    const int limit = m_desk.refundLimit;
    int shown = 0;
    // Rows without a "Review" menu keep its place, so the amounts stay in one column.
    QList<QWidget*> reviewPlaces;
    int reviewWidth = 0;
    for (const PlazaRefundRequest& r : list.requests) {
        // The count is compared before it goes up: with a limit of 2, the first two requests see 0
        // and 1 and are drawn, and the third sees 2 and ends the loop.
        if (shown++ >= limit) break;
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        auto* info = new QVBoxLayout;
        info->setSpacing(4);
        info->addWidget(text(r.client_name.isEmpty() ? QStringLiteral("Payment ") + r.reference : r.client_name,
                             PlazaTokens::Typeface::bodyStrong()));
        info->addWidget(text(QStringLiteral("\u201C") + r.reason + QStringLiteral("\u201D \u00B7 asked by ") + r.requested_by_name +
                                 u' ' + niceDate(r.requested_at),
                             caption(), PlazaTokens::mutedForeground, true));
        info->addWidget(text(QStringLiteral("Paid ") + plazaMoneyText(r.paid_amount) + kDot + r.reference, caption(),
                             PlazaTokens::mutedForeground));
        if (r.note && !r.note->isEmpty())
            info->addWidget(text(QStringLiteral("Note: ") + *r.note, caption(), PlazaTokens::mutedForeground, true));
        h->addLayout(info, 1);
        const bool open = r.status == QLatin1String("Requested");
        // A status other than the three known here keeps the neutral tone and is shown as the
        // service wrote it.
        PlazaPillTone tone = PlazaPillTone::neutral;
        if (open) tone = PlazaPillTone::warn;
        else if (r.status == QLatin1String("Refunded")) tone = PlazaPillTone::good;
        else if (r.status == QLatin1String("Declined")) tone = PlazaPillTone::bad;
        h->addWidget(new PlazaStatusPill(open ? QStringLiteral("Waiting for owner") : r.status, tone), 0, Qt::AlignTop);
        auto* amount = text(plazaMoneyText(r.amount), figures(14));
        amount->setFixedWidth(100);
        amount->setAlignment(Qt::AlignRight | Qt::AlignTop);
        h->addWidget(amount, 0, Qt::AlignTop);
        // Only a waiting request gets a menu, and only for someone who can decide or who made it.
        // Withdraw is there in both cases; the two decisions need can_decide.
        if (open && (list.can_decide || r.mine)) {
            auto* review = button(QStringLiteral("Review"), PlazaButtonStyle::Variant::outline, QStringLiteral("chevron.down"));
            review->setAccessibleName(QStringLiteral("Review refund request of ") +
                                      (r.client_name.isEmpty() ? QStringLiteral("Payment ") + r.reference : r.client_name));
            auto* menu = new QMenu(review);
            if (list.can_decide) {
                menu->addAction(QStringLiteral("Mark refunded in Maverick\u2026"), this,
                                [this, r] { m_desk.openDecision(r, QStringLiteral("done")); });
                menu->addAction(QStringLiteral("Decline\u2026"), this, [this, r] { m_desk.openDecision(r, QStringLiteral("decline")); });
            }
            menu->addAction(QStringLiteral("Withdraw\u2026"), this, [this, r] { m_desk.openDecision(r, QStringLiteral("withdraw")); });
            attachMenu(review, menu);
            // Whether a decision can be opened may change while the list stays the same, so it is
            // asked again at every refresh and not just when the page is built.
            m_updaters.push_back([this, review, r] { review->setEnabled(m_desk.canOpenDecision(r)); });
            h->addWidget(review, 0, Qt::AlignTop);
            reviewWidth = qMax(reviewWidth, review->sizeHint().width());
        } else {
            auto* place = new QWidget;
            // With no height of its own, the place holds the column's width without making the row
            // taller.
            place->setFixedHeight(0);
            reviewPlaces << place;
            h->addWidget(place, 0, Qt::AlignTop);
        }
        if (!open) {
            // The effect fades the whole row, pill and amount included, so settled requests stand
            // back from the waiting ones. The row owns it once it is set.
            auto* effect = new QGraphicsOpacityEffect(w);
            effect->setOpacity(0.7);
            w->setGraphicsEffect(effect);
        }
        rows->addRow(w);
    }
    // The places can be sized only after all rows are built, since a row without a menu may come
    // before the widest button. With buttons 84 and 90 wide, each place becomes 90. With no button
    // at all the width stays 0 and the places are hidden, so the layout drops their spacing too.
    for (QWidget* place : reviewPlaces) {
        place->setFixedWidth(reviewWidth);
        place->setVisible(reviewWidth > 0);
    }
    column->addWidget(rows);
    // With 250 requests and a limit of 100 the button offers 150 more. A click raises the limit to
    // 200, and since the limit is part of tabSignature the page is built again, now offering 50.
    if (list.requests.size() > limit) {
        auto* more = button(QStringLiteral("Show more (") + QString::number(list.requests.size() - limit) + u')',
                            PlazaButtonStyle::Variant::ghost);
        more->setAccessibleName(QStringLiteral("Show more refund requests"));
        connect(more, &QPushButton::clicked, this, [this] { m_desk.set(&Desk::refundLimit, m_desk.refundLimit + 100); });
        column->addWidget(more, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    return area;
}
