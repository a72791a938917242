/*
 * Holds the helpers and widgets that panes build their lists from. The free functions order Tab
 * stops, wrap and cut text, and empty layouts, while the widgets give clickable rows, clamped
 * labels and a sideways strip. The clamped label measures and paints through the same
 * line-breaking function, so its height and its drawn text agree when given the same width. The
 * strip keeps one chosen control visible by scrolling again after layout changes and resizes.
 */
#include "design/pane_parts.h"

#include "design/widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>

namespace plaza::ui {

namespace {

// The mask accepts each policy that includes Tab, such as StrongFocus, but not ClickFocus. Windows
// are left out because a search for children also finds dialogs and menus parented to a pane.
bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->isWindow();
}

}  // namespace

bool moveFocusInReadingOrder(QWidget* page, const QList<QWidget*>& roots, bool next) {
    QList<QWidget*> order;
    for (QWidget* root : roots) {
        if (!root || !root->isVisible()) continue;
        if (takesTab(root)) order << root;
        // The search visits children depth first in creation order. The contains test keeps a
        // widget from being listed twice when one root lies inside another.
        for (QWidget* w : root->findChildren<QWidget*>())
            if (takesTab(w) && !order.contains(w)) order << w;
    }
    QWidget* current = QApplication::focusWidget();
    const qsizetype at = order.indexOf(current);
    // This must come before the step: from -1, moving forward would give 0 and wrongly pull the
    // focus to the first stop.
    if (at < 0) return false;
    // With three stops, going forward from index 2 gives 3 and going back from index 0 gives -1;
    // both fall through to the code for leaving the page.
    const qsizetype to = next ? at + 1 : at - 1;
    if (to >= 0 && to < order.size()) {
        order.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // Past either end: a part of a page lets the page decide; a page hands the focus to the
    // window's next (or previous) control outside it.
    if (!page) return false;
    // The focus chain is a ring, so coming back to the starting widget ends the search. The page
    // itself is tested separately because isAncestorOf does not count a widget as its own
    // ancestor.
    for (QWidget* w = next ? current->nextInFocusChain() : current->previousInFocusChain(); w && w != current;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (takesTab(w) && !page->isAncestorOf(w) && w != page) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// Returns no lines for an empty text or a limit below one. Otherwise it lays the text out line by
// line and stops at the limit, so a long text is not wrapped to its end.
QStringList clampedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList out;
    if (text.isEmpty() || maxLines < 1) return out;
    QString flow = text;
    // The pair is replaced first so that it makes one break, not two. QTextLayout breaks at the
    // line separator character, not at a newline.
    flow.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    flow.replace(u'\r', u'\n');
    flow.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flow, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Callers subtract margins, so the width can reach zero or less; the layout gets at least 1.
    const qreal w = qMax(1, width);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(w);
        if (out.size() == maxLines - 1) {
            // The last line shown: the rest of the text on one line, cut where it overflows.
            const QString rest = flow.mid(line.textStart());
            // Text remains hidden when a break follows or when the wrapped line ends before the
            // text does.
            const bool more = rest.contains(QChar::LineSeparator) || line.textStart() + line.textLength() < flow.size();
            QString oneLine = rest;
            oneLine.replace(QChar::LineSeparator, u' ');
            const QFontMetrics fm(font);
            QString shown = fm.elidedText(oneLine, Qt::ElideRight, width);
            // Covers a remainder that fits once joined but still has a break: "ab", a break and
            // "cd" would show as "ab cd", so it is cut back to "ab" with an ellipsis. Breaks were
            // swapped one for one with spaces, so the line's length is still valid in the joined
            // string.
            if (more && !shown.endsWith(QChar(0x2026))) shown = fm.elidedText(oneLine.left(line.textLength()).trimmed() + QChar(0x2026), Qt::ElideRight, width);
            out.append(shown);
            break;
        }
        QString piece = flow.mid(line.textStart(), line.textLength());
        piece.remove(QChar::LineSeparator);
        while (piece.endsWith(u' ')) piece.chop(1);
        out.append(piece);
    }
    layout.endLayout();
    return out;
}

// Widgets are hidden at once because deleteLater waits for the event loop, and the old rows would
// otherwise show beside the new ones. The delay also lets a row whose own handler triggers the
// rebuild return before it is destroyed.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt hands over ownership of the item. For a nested layout the item is the layout
        // itself, so it must be emptied before this; for a widget only the wrapper goes.
        delete item;
    }
}

// Links each stop to the one before it: stops a and b give anchor, a, b, and b is returned. Hidden
// and disabled widgets are chained too, so they have their place once shown or enabled.
QWidget* chainAfter(QWidget* anchor, QWidget* root) {
    if (!anchor || !root) return anchor;
    QWidget* previous = anchor;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // setTabOrder needs both widgets in the same window.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow() || w->window() != anchor->window()) continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
    return previous;
}

QScrollArea* clearScrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    styleScrollBars(area);
    QPalette clear = area->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    area->setPalette(clear);
    area->setAutoFillBackground(false);
    // The viewport paints its own background, so clearing the area alone would not let the pane
    // show through.
    area->viewport()->setPalette(clear);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

}  // namespace plaza::ui

PlazaActionRow::PlazaActionRow(std::function<void()> action, qreal radius, bool hoverGround, QWidget* parent)
    : QWidget(parent), m_action(std::move(action)), m_radius(radius), m_hoverGround(hoverGround) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // A row that acts reads as a button, with its press.
    plaza::ui::setAccessibleRole(this, QAccessible::Button);
}

void PlazaActionRow::setSelected(bool selected) {
    m_selected = selected;
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

void PlazaActionRow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the row cancels the click. The action may be empty, so it is tested before
    // each call.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action) m_action();
}

void PlazaActionRow::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_action) {
        m_action();
        return;
    }
    // Other keys go to the base, which leaves them unaccepted so that they reach the parent.
    QWidget::keyPressEvent(event);
}

// Painting reads the pointer and focus state directly, so these handlers only need to ask for a
// repaint.
void PlazaActionRow::enterEvent(QEnterEvent*) { update(); }
void PlazaActionRow::leaveEvent(QEvent*) { update(); }
void PlazaActionRow::focusInEvent(QFocusEvent*) { update(); }
void PlazaActionRow::focusOutEvent(QFocusEvent*) { update(); }

void PlazaActionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ground(Qt::transparent);
    // Selection wins over hover, so a selected row does not change under the pointer.
    if (m_selected) {
        ground = PlazaTokens::selectedRow.current();
    } else if (m_hoverGround && underMouse()) {
        ground = PlazaTokens::muted.current();
        ground.setAlphaF(ground.alphaF() * 0.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawPath(plaza::ui::roundedRect(QRectF(rect()), m_radius));
    // The ring is inset by 2 to stay within the row; a square row still gets a ring with radius 6.
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()).adjusted(2, 2, -2, -2), m_radius > 0 ? m_radius : 6);
}

PlazaClampedLabel::PlazaClampedLabel(const QString& text, const QFont& font, const PlazaColor& color, int maxLines, QWidget* parent)
    : PlazaLabel(text, font, color, parent), m_maxLines(qMax(1, maxLines)) {
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth only when the size policy announces it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Two lines at a spacing of 16 without margins give 32. An empty text still takes one line, so the
// row does not collapse.
int PlazaClampedLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const qsizetype lines = plaza::ui::clampedLines(text(), font(), width - m.left() - m.right(), m_maxLines).size();
    return QFontMetrics(font()).lineSpacing() * int(qMax<qsizetype>(1, lines)) + m.top() + m.bottom();
}

QSize PlazaClampedLabel::sizeHint() const {
    const int width = PlazaLabel::sizeHint().width();
    return {width, heightForWidth(width)};
}

// Room for two ellipses and one line, so that a long text does not stop its pane from being
// narrowed.
QSize PlazaClampedLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(QStringLiteral("\u2026")) * 2 + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
}

void PlazaClampedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect area = contentsRect();
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // The last line needs only its own height, not a full spacing: with height 15 and spacing 16,
    // an area of 50 holds (50 - 15) / 16 + 1 = 3 lines. Passing that count on as the limit puts
    // the ellipsis on the last line that is visible.
    const QFontMetrics fm(font());
    // As many lines as the height holds (at least one), the last cut with an ellipsis.
    const int fits = qMax(1, (area.height() - fm.height()) / fm.lineSpacing() + 1);
    int y = area.top();
    for (const QString& line : plaza::ui::clampedLines(text(), font(), area.width(), qMin(m_maxLines, fits))) {
        p.drawText(QRect(area.left(), y, area.width(), fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += fm.lineSpacing();
    }
}

PlazaSidewaysScroll::PlazaSidewaysScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QPalette clear = palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setAutoFillBackground(false);
    viewport()->setPalette(clear);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    content->installEventFilter(this);
    // The signal covers the whole application and gives null when no widget has focus, hence both
    // tests. The 24 leaves a margin beside the control.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now)) ensureWidgetVisible(now, 24, 0);
    });
}

bool PlazaSidewaysScroll::eventFilter(QObject* watched, QEvent* event) {
    // The row's tabs come and go: the strip takes the row's new height.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        // Tells the enclosing layout to ask for the size hints again, since they follow the
        // content.
        updateGeometry();
        scrollToKept();
    }
    return QScrollArea::eventFilter(watched, event);
}

// Passing null stops the tracking.
void PlazaSidewaysScroll::keepInView(QWidget* control) {
    m_kept = control;
    scrollToKept();
}

void PlazaSidewaysScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    scrollToKept();
}

void PlazaSidewaysScroll::scrollToKept() {
    if (!m_kept) return;
    // After the row has placed its controls (a layout request or a resize is handled first).
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Tested again here because the control may be deleted or moved out of the row before
            // the queued call runs.
            if (m_kept && widget() && widget()->isAncestorOf(m_kept)) ensureWidgetVisible(m_kept, 24, 0);
        },
        Qt::QueuedConnection);
}

QSize PlazaSidewaysScroll::sizeHint() const {
    const QSize content = widget() ? widget()->sizeHint() : QSize(0, 0);
    return {content.width(), content.height()};
}

// Zero width lets the strip become narrower than its content, which is what makes it scroll; the
// height stays the content's.
QSize PlazaSidewaysScroll::minimumSizeHint() const {
    return {0, widget() ? widget()->sizeHint().height() : 0};
}

void PlazaSidewaysScroll::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // A sideways movement takes precedence over a vertical one. A usual wheel notch of -120 raises
    // the scroll value by 60, and the scroll bar itself stops at the ends.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    // Accepted even at either end, so an enclosing scroll area does not move instead.
    event->accept();
}
