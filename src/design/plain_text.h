// Service, mail and user text placed where Qt would read markup or mnemonics.
#pragma once

#include <QString>

namespace plaza::ui {

// A tooltip that shows `text` exactly as written. A tooltip is read as rich text whenever it
// looks like markup, so markup in the text (an <img> naming a local file, say) would be drawn;
// bare escaping is not enough either, since escaped text without a tag is shown with its
// entities. Text that would be read as markup goes out as one explicit paragraph of escaped
// text instead; any other text is returned unchanged.
QString plainToolTip(const QString& text);

// A menu, button or check-box text that shows `text` exactly: "&" would otherwise mark the
// next letter as a shortcut and vanish.
QString literalText(QString text);

}  // namespace plaza::ui
