// A press lands where it was aimed. When a press makes a banner or notice appear above a list,
// the rows move under a pointer that stays still, and a second press a moment later lands on
// whatever moved there (two presses on "Done" marked two items). The guard ignores a press that
// comes within the double-click time of the last one, at the same place, when what is under the
// pointer is no longer what the last press met there (another widget, or the same one moved).
// What a press met is told by what it was aimed at, not only by the widget: a screen that
// rebuilds its rows on the first press deletes the pressed widget, and the row that then lies
// under the pointer is another item's.
#pragma once

class QCoreApplication;

namespace plaza::ui {

// Installs the guard on the application, once; later calls do nothing.
void installPressGuard(QCoreApplication* application);

}  // namespace plaza::ui
