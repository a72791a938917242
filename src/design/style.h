// The client's widget style: the desktop's default style, except for the few pictures that
// style would read from image files (the overflow arrow of a menu bar or tool bar), which are
// drawn from the client's own icons. Reading those files loads every image format plug-in of
// the system before the first window shows.
#pragma once

namespace plaza::ui {
// Gives the running application the client's style (the program does, at start), once; later
// calls keep it in place.
void installStyle();
}  // namespace plaza::ui
