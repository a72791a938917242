/*
 * Supplies account rows as text through the model and draws them through the delegate. The
 * delegate reads the account straight from the model it was given, so the two must belong to the
 * same view. Both take the badge from accountPill() and use the same words for an empty domain, so
 * the row's text and its picture agree.
 */
#include "portals/portal_account_rows.h"

#include "design/components.h"
#include "portals/portal_rules.h"
#include "portals/portals_view_parts.h"

#include <QPainter>

using namespace PlazaPortalText;
using namespace PlazaPortalsUI;

PlazaPortalAccountListModel::PlazaPortalAccountListModel(QObject* parent) : PlazaRecordListModel<PlazaPortalAccount>(parent) {
    setDisplay([](const PlazaPortalAccount& a) {
        const auto badge = accountPill(a);
        return PlazaListRow{a.name, a.domain.isEmpty() ? QStringLiteral("Domain not set") : a.domain, {}, badge ? badge->text : QString()};
    });
}

PlazaPortalAccountDelegate::PlazaPortalAccountDelegate(PlazaPortalAccountListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

QSize PlazaPortalAccountDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), 56};
}

void PlazaPortalAccountDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.row() >= m_model->rows().size()) return;
    const PlazaPortalAccount& a = m_model->at(index.row());
    // The view shares one painter between rows; restore() at the end keeps this row's font, pen
    // and antialiasing out of the next.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(6, 2, -6, -2);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Painted first, because the badge and the text go on top of it.
    PlazaRowHighlight::paint(p, row, selected, hovered);
    if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, row, 8);
    QRectF inner = row.adjusted(10, 4, -10, -4);
    const auto badge = accountPill(a);
    qreal pillWidth = 0;
    if (badge) {
        const QFont font = T::badge();
        pillWidth = plaza::ui::textWidth(font, badge->text) + 16;
        // Placed from the right edge and centred in height; the radius of 10 is half the height of
        // 20, which gives round ends.
        const QRectF r(inner.right() - pillWidth, inner.center().y() - 10, pillWidth, 20);
        const PlazaTone tone = plaza::tone::fromPill(badge->tone);
        plaza::ui::paintRoundedBox(p, r, 10, plaza::tone::background(tone).current(), PlazaColor::clear().current(), 0);
        p->setFont(font);
        p->setPen(plaza::tone::foreground(tone).current());
        p->drawText(r, Qt::AlignCenter, badge->text);
        // Must come before the texts, which are elided to the width left. In a row 300 wide, inner
        // runs from 16 to 284; a badge text of 40 makes a pill of 56 starting at 228, so the name
        // and domain end at 218.
        inner.setRight(r.left() - 10);
    }
    p->setFont(calloutMedium());
    p->setPen(PlazaVisualStyle::ink.current());
    const QFontMetrics nameMetrics(calloutMedium());
    p->drawText(QRectF(inner.left(), inner.top() + 2, inner.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                nameMetrics.elidedText(a.name, Qt::ElideRight, int(inner.width())));
    p->setFont(caption());
    p->setPen(PlazaVisualStyle::muted.current());
    const QString domain = a.domain.isEmpty() ? QStringLiteral("Domain not set") : a.domain;
    // Starts 2 below the name's box (2 to 22) and ends at 42, inside the 44 that a row of 56
    // leaves after its margins.
    p->drawText(QRectF(inner.left(), inner.top() + 24, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(caption()).elidedText(domain, Qt::ElideRight, int(inner.width())));
    p->restore();
}
