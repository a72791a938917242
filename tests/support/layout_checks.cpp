/*
 * These checks read live Qt widgets and turn what they find into strings or stops that a test can
 * compare. The focus walk sends Tab key events and records where focus lands, while the two list
 * functions work only on those recorded stops. The overlap and clipping checks walk the widget
 * tree with the geometry it has at the moment of the call, so layouts must have run before them.
 * The screen press delivers its mouse events straight to one widget.
 */
#include "support/layout_checks.h"

#include "design/widgets.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

// A null widget gives "(none)", which is how a stop reads when nothing has focus. A QPushButton
// without text whose object name is save gives "QPushButton#save".
QString describe(QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) return l->text();
    QString n = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) n += u'#' + w->objectName();
    return n;
}

// Partly inside is enough: a widget 50 wide at x = 780 of an 800 wide window counts as shown, at x
// = 800 it does not.
bool shownInWindow(QWidget* w) {
    if (!w || !w->isVisible() || w->width() <= 0 || w->height() <= 0) return false;
    QWidget* window = w->window();
    const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
    return window->rect().intersects(inWindow);
}

bool isOverlay(const QWidget* w) { return w->property("plazaOverlay").toBool(); }

}  // namespace

std::vector<PlazaFocusStop> plazaFocusWalk(QWidget* window, int steps) {
    std::vector<PlazaFocusStop> stops;
    // The application's focus widget belongs to the active window, so the window is activated and
    // the events handled before the first step asks for it.
    window->activateWindow();
    QApplication::processEvents();
    for (int i = 0; i < steps; ++i) {
        QWidget* from = QApplication::focusWidget();
        // Focus may be nowhere or in another window; the key then goes to this window itself, so
        // the walk stays on the page under test.
        if (!from || from->window() != window) from = window;
        QTest::keyClick(from, Qt::Key_Tab);
        QApplication::processEvents();
        // A stop a scroll area brings into view once its layouts have run (later on a busy
        // machine) is one the user sees; one that stays out of sight is not.
        (void)QTest::qWaitFor([] { return shownInWindow(QApplication::focusWidget()); }, 1500);
        // Asked again because the wait runs events that can move focus. Each step adds a stop,
        // even when focus stayed put or is gone, so the result has `steps` entries.
        QWidget* now = QApplication::focusWidget();
        PlazaFocusStop stop;
        stop.widget = now;
        stop.name = describe(now);
        stop.visible = shownInWindow(now);
        // The policy is a set of bits: Qt::StrongFocus contains the Tab bit, Qt::ClickFocus does
        // not.
        stop.takesTab = now && now->isEnabled() && (now->focusPolicy() & Qt::TabFocus);
        stops.push_back(stop);
    }
    return stops;
}

QStringList plazaFocusNames(const std::vector<PlazaFocusStop>& stops) {
    QStringList names;
    for (const PlazaFocusStop& s : stops) names << s.name;
    return names;
}

QStringList plazaHiddenStops(const std::vector<PlazaFocusStop>& stops) {
    QStringList hidden;
    for (const PlazaFocusStop& s : stops)
        if (!s.visible) hidden << s.name;
    return hidden;
}

QStringList plazaOverlappingChildren(QWidget* root) {
    QStringList found;
    // findChildren goes through all levels but leaves out root, so root is added to have its own
    // children compared too.
    const QList<QWidget*> parents = QList<QWidget*>{root} + root->findChildren<QWidget*>();
    for (QWidget* parent : parents) {
        if (!parent->isVisible()) continue;
        // A scroll area's viewport and bars are laid out by the area itself.
        if (qobject_cast<QAbstractScrollArea*>(parent)) continue;
        QList<QWidget*> kids;
        for (QObject* o : parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // A dialog or popup can have a parent too, but its geometry is in screen coordinates
            // and can't be compared with that of its siblings.
            if (w && !w->isWindow() && w->isVisible() && !isOverlay(w) && w->width() > 0 && w->height() > 0) kids << w;
        }
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                // Both rectangles are in the parent's coordinates. Widgets that only touch pass:
                // 50 wide at x = 0 and a neighbour at x = 50 share nothing, while a neighbour at x
                // = 49 shares one column and is reported.
                const QRect overlap = kids[i]->geometry().intersected(kids[j]->geometry());
                if (overlap.width() > 0 && overlap.height() > 0)
                    found << describe(parent) + QStringLiteral(": ") + describe(kids[i]) + QStringLiteral(" × ") + describe(kids[j]);
            }
    }
    return found;
}

QStringList plazaClippedTexts(QWidget* root) {
    QStringList found;
    const QString ellipsis = QStringLiteral("…");
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty() || !l->pixmap().isNull()) continue;
        // A design label set to one line elides what does not fit with "…" as it paints.
        if (auto* plaza = qobject_cast<PlazaLabel*>(l); plaza && plaza->singleLine()) continue;
        // Measuring rich text would count its tags as visible letters. For AutoText this asks the
        // same question QLabel does when it picks the format.
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) continue;
        const QRect room = l->contentsRect();
        if (l->wordWrap()) {
            // The label's own height for its present width, with one pixel of slack for rounding:
            // a need of 48 in 47 passes, in 46 it is reported.
            if (l->heightForWidth(l->width()) > l->height() + 1) found << l->text();
            continue;
        }
        const QString text = l->text();
        // A text with line breaks would be measured as one long line.
        if (text.contains(u'\n') || text.endsWith(ellipsis)) continue;
        if (l->fontMetrics().horizontalAdvance(text) > room.width() + 1) found << text;
    }
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty() || b->text().endsWith(ellipsis)) continue;
        if (!qobject_cast<QPushButton*>(b)) continue;
        // The button's own size hint is what its text and icon need.
        if (b->sizeHint().width() > b->width() + 1) found << b->text();
    }
    return found;
}

void plazaPressAtScreenPoint(QWidget* window, QPoint global, ulong timestamp) {
    // childAt finds the innermost visible child at the point and gives null on bare window. The
    // lookup is made afresh on each call, so a second press meets whatever widget has taken the
    // first one's place.
    QWidget* target = window->childAt(window->mapFromGlobal(global));
    if (!target) target = window;
    const QPointF local = target->mapFromGlobal(QPointF(global));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event, so the release says that none is
        // held.
        QMouseEvent e(type, local, local, QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        e.setTimestamp(timestamp);
        QApplication::sendEvent(target, &e);
    }
}
