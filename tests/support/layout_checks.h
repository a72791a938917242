// Checks a screen test runs on a shown page: the Tab walk a keyboard user takes, children that
// overlap one another, and texts cut without an ellipsis.
//
//     const auto stops = plazaFocusWalk(page->window(), 12);
//     EXPECT_THAT(plazaFocusNames(stops), IsSupersetOf({...}));
//     EXPECT_THAT(plazaOverlappingChildren(page), IsEmpty());
//     EXPECT_THAT(plazaClippedTexts(page), IsEmpty());
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

struct PlazaFocusStop {
    QPointer<QWidget> widget;
    // Accessible name, else the text, else the class and object name.
    QString name;
    // The widget is visible on its window and inside the window's bounds.
    bool visible = false;
    // The widget says it draws focus (focus policy takes Tab, and it is enabled).
    bool takesTab = false;
};

// Presses Tab `steps` times on the window's focus widget (starting from the focus it has, or the
// window itself), recording each widget focus lands on.
std::vector<PlazaFocusStop> plazaFocusWalk(QWidget* window, int steps);
// The names of the stops, in order.
QStringList plazaFocusNames(const std::vector<PlazaFocusStop>& stops);
// Stops that are not shown to the user (invisible, outside the window, zero-sized).
QStringList plazaHiddenStops(const std::vector<PlazaFocusStop>& stops);

// Pairs of visible sibling widgets under `root` whose rectangles overlap, as
// "parent: first × second". A widget meant to float over its siblings (a badge, a toast)
// says so with the dynamic property `plazaOverlay` set to true.
QStringList plazaOverlappingChildren(QWidget* root);

// Visible labels and buttons under `root` whose single-line text is wider than their room and
// does not end in "…", and wrapped labels taller than their room.
QStringList plazaClippedTexts(QWidget* root);

// Presses and releases the left button at a point of the screen on whatever widget of `window`
// is there now, with the given event time (two presses on one spot, a moment apart, the way a
// double press meets a row drawn again in between).
void plazaPressAtScreenPoint(QWidget* window, QPoint global, ulong timestamp);
