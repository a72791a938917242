/*
 * Wraps plain text with QTextLayout, both to measure it and to paint it. Measuring and drawing go
 * through the same two helpers, with the same wrap mode and the same line separators, so a height
 * taken at a width matches the lines drawn at that width. A change to the wrapping belongs in
 * those helpers, or rows get the wrong height.
 */
#include "chat/chat_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace {

// Lays the text out at `width`; returns the height of the lines.
qreal layOut(QTextLayout& layout, int width) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // A width of zero or less is laid out as 1, so each line still gets a positive width.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// QTextLayout breaks at a line separator, not at a newline. One character replaces one, so text
// positions stay the same.
QString withLineSeparators(QString text) {
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

}  // namespace

int ChatText::wrappedHeight(const QString& text, const QFont& font, int width) {
    QTextLayout layout(withLineSeparators(text), font);
    return int(std::ceil(layOut(layout, width)));
}

void ChatText::drawWrapped(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, int maxLines) {
    const QString shown = withLineSeparators(text);
    QTextLayout layout(shown, font);
    layOut(layout, rect.width());
    painter->save();
    painter->setFont(font);
    const int lines = layout.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout.lineAt(i);
        const QPointF at = QPointF(rect.topLeft()) + line.position();
        if (maxLines > 0 && i == maxLines - 1 && lines > maxLines) {
            // The last line shown takes the rest, cut with "…".
            QString rest = shown.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            const QFontMetrics fm(font);
            painter->drawText(QPointF(at.x(), at.y() + line.ascent()), fm.elidedText(rest, Qt::ElideRight, rect.width()));
            break;
        }
        line.draw(painter, QPointF(rect.topLeft()));
    }
    painter->restore();
}
