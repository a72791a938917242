// What a screen reader gets of a message body: the text view as a read-only document with
// Qt's text interface (characters, words, lines, the caret and the selection), and each link
// of it as a child of role Link whose press action follows the link as a click does.
#pragma once

class PlazaMailTextView;

namespace plaza::mailview {
// Installs (once) the accessibility factory that serves the mail text views.
void installAccessibleFactory();
}  // namespace plaza::mailview
