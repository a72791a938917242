// Choice fields (combo boxes, spin boxes) change their value under the mouse wheel even when
// the pointer only passes over them while the user scrolls a form. The guard leaves the
// wheel to such a field only while it has the keyboard focus; otherwise the form under it
// scrolls, and the wheel no longer gives the field the focus.
#pragma once

class QCoreApplication;

namespace plaza::ui {

// Installs the guard on the application, once; later calls do nothing.
void installWheelGuard(QCoreApplication* application);

}  // namespace plaza::ui
