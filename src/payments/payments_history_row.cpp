/*
 * Works out where a payment row's parts go from the row's position, width and texts, and paints
 * nothing itself. historyRowLayout takes the fixed columns off the right end, gives the name what
 * remains, and gets the height from the number of name lines. The action icons come last, because
 * historyActionRects centres them in a height that is only known by then.
 */
#include "payments/payments_history_row.h"

#include "design/pane_parts.h"
#include "design/tokens.h"

#include <QFontMetricsF>
#include <tuple>

namespace plaza::payments {

namespace {
// A row narrower than this inside its margins stacks its parts.
constexpr qreal kHistoryStackBelow = 600;
constexpr qreal kHistoryRowHeight = 58;
constexpr qreal kHistoryAmountWidth = 110;
// Holds both 22-wide icons with 6 between them and 2 left over at the end, so it must change
// together with the offsets in historyActionRects.
constexpr qreal kHistoryActionsWidth = 52;

// A name that fits, an empty one included, comes back as a single line. Otherwise the width is cut
// to a whole number, so wrapping never counts on more room than there is.
QStringList nameLinesAt(const QString& name, const QFont& font, qreal width) {
    if (QFontMetricsF(font).horizontalAdvance(name) <= width) return {name};
    return plaza::ui::clampedLines(name, font, int(width), 2);
}
}  // namespace

HistoryRowLayout historyRowLayout(const QRectF& row, const QString& name, const QString& day, const QString& pill,
                                  bool sealed) {
    HistoryRowLayout l;
    const QFont strong = PlazaTokens::Typeface::bodyStrong();
    const QFont caption = PlazaTokens::Typeface::small();
    const qreal lineHeight = QFontMetricsF(strong).height();
    const qreal pillWidth = QFontMetricsF(PlazaTokens::Typeface::badge()).horizontalAdvance(pill) + 18;
    const qreal left = row.left() + 16;
    const qreal right = row.right() - 16;
    const qreal top = row.top() + 8;
    const qreal actionsLeft = right - kHistoryActionsWidth;
    // The margins are already off: a row 631 wide stacks, one 632 wide does not.
    l.stacked = right - left < kHistoryStackBelow;
    // Fills in the name's lines and rectangles and returns the y where the next line of parts
    // starts. At least one line is counted, so that y never rises into the name's place.
    const auto placeName = [&](qreal x, qreal width) {
        l.nameLines = nameLinesAt(name, strong, std::max<qreal>(0, width));
        for (qsizetype i = 0; i < l.nameLines.size(); ++i) l.nameRects << QRectF(x, top + i * lineHeight, width, lineHeight);
        return top + qreal(std::max<qsizetype>(1, l.nameLines.size())) * lineHeight + 3;
    };
    if (!l.stacked) {
        // One line: day | name over reference | pill | amount | actions.
        const qreal amountLeft = actionsLeft - 12 - kHistoryAmountWidth;
        const qreal x = left + 104;
        // With a row from 0 to 800 and a pill 60 wide, the amount starts at 610, this is 526 and
        // the name gets 406 from x = 120.
        const qreal infoRight = amountLeft - 12 - pillWidth - 12;
        const qreal below = placeName(x, std::max<qreal>(0, infoRight - x));
        l.height = std::max(kHistoryRowHeight, below + 16 + 13 - row.top());
        const QRectF inner(left, top, right - left, row.top() + l.height - 8 - top);
        l.date = QRectF(left, inner.top(), 92, inner.height());
        l.pill = QRectF(amountLeft - 12 - pillWidth, inner.center().y() - 10, pillWidth, 20);
        l.amount = QRectF(amountLeft, inner.top(), kHistoryAmountWidth, inner.height());
        qreal rx = x;
        if (sealed) {
            l.seal = QRectF(rx, below + 1, 13, 13);
            // The seal's 13 and a gap of 4; without a seal the reference starts at the name's
            // edge.
            rx += 17;
        }
        l.reference = QRectF(rx, below, std::max<qreal>(0, infoRight - rx), 16);
    } else {
        // Stacked: name and amount, then day, seal, reference and pill; the actions at the end.
        const qreal contentRight = actionsLeft - 12;
        const qreal amountLeft = contentRight - kHistoryAmountWidth;
        const qreal below = placeName(left, std::max<qreal>(0, amountLeft - 12 - left));
        l.height = std::max(kHistoryRowHeight, below + 20 + 8 - row.top());
        l.amount = QRectF(amountLeft, top, kHistoryAmountWidth, lineHeight);
        l.pill = QRectF(contentRight - pillWidth, below, pillWidth, 20);
        const qreal dayWidth = QFontMetricsF(caption).horizontalAdvance(day);
        l.date = QRectF(left, below, dayWidth, 20);
        qreal rx = left + dayWidth + 10;
        if (sealed) {
            // 3.5 centres the 13-high seal in the 20-high line.
            l.seal = QRectF(rx, below + 3.5, 13, 13);
            rx += 17;
        }
        // The reference gives way first: it ends 12 before the pill and shrinks to nothing when
        // there is no room.
        l.reference = QRectF(rx, below, std::max<qreal>(0, l.pill.left() - 12 - rx), 20);
    }
    // The rectangle is rebuilt with the computed height, since the caller's is not read. The
    // pair's order is refund, then edit.
    std::tie(l.refund, l.edit) = historyActionRects(QRectF(row.left(), row.top(), row.width(), l.height));
    return l;
}

std::pair<QRectF, QRectF> historyActionRects(const QRectF& row) {
    const qreal right = row.right() - 16;
    const qreal middle = row.center().y();
    return {QRectF(right - 52, middle - 11, 22, 22), QRectF(right - 24, middle - 11, 22, 22)};
}

}  // namespace plaza::payments
