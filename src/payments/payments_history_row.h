// Where a History row of the payment desk draws each of its parts, at the row's width: the day,
// the client's name (wrapped onto a second line rather than cut), the Maverick seal, the
// reference, the state pill, the amount and the two action icons. A row too narrow for them side
// by side stacks them: the name and the amount over the day, the reference and the pill.
#pragma once

#include <QRectF>
#include <QStringList>
#include <utility>

namespace plaza::payments {

struct HistoryRowLayout {
    bool stacked = false;
    QRectF date, seal, reference, pill, amount, refund, edit;
    // The name's lines as drawn, each in its own rectangle.
    QStringList nameLines;
    QList<QRectF> nameRects;
    // The row's height at its width (its margins included).
    qreal height = 0;
};

// The parts of a row whose rectangle is `row` (its height is not read: the layout says what it
// needs). `name` is the client's name as shown, `pill` the state pill's text, `day` the day as
// shown; `sealed` when the payment carries the Maverick seal.
HistoryRowLayout historyRowLayout(const QRectF& row, const QString& name, const QString& day, const QString& pill,
                                  bool sealed);
// Where the refund and edit icons sit in a row's rectangle (at its end, in its middle).
std::pair<QRectF, QRectF> historyActionRects(const QRectF& row);

}  // namespace plaza::payments
