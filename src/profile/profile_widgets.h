// Small building blocks of the customer profile and the product boards, drawn from the tokens.
#pragma once

#include "design/buttons.h"
#include "design/tokens.h"

#include <QString>
#include <QStringList>
#include <functional>

class PlazaCardSurface;
class PlazaLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace plaza::profile {

// Text fields, pickers and menu buttons with a visible focus ring; follows the appearance.
void styleControl(QWidget* field);
PlazaLabel* text(const QString& value, const QFont& font, const PlazaColor& color, QWidget* parent, bool selectable = false);
QFont sectionTitle();
QWidget* divider(QWidget* parent, bool vertical = false);
PlazaButton* button(const QString& title, const QString& symbol, PlazaButtonStyle::Variant variant, QWidget* parent,
                    const QString& accessible = {});
// A square icon button whose tooltip and accessible name are the same text.
PlazaButton* iconButton(const QString& symbol, const QString& help, QWidget* parent);
// A button that opens its menu (keyboard: Space or Enter).
QToolButton* menuButton(const QString& title, const QString& accessible, QWidget* parent);
// A segmented picker titled `accessible` (title hidden): one segment per label, the selected
// one (none when it matches no label) on a card chip; `chose` gets the index of a pressed
// segment. Each segment is reached by Tab and pressed with Space.
QWidget* segmentedPicker(const QStringList& labels, const QString& selected, const QString& accessible, QWidget* parent,
                         std::function<void(int)> chose);
// The one-line empty state of a tab or list.
QWidget* emptyNote(const QString& message, QWidget* parent);
// The timeline's symbol of an activity filter and its colour: 28 across, the symbol in the
// colour on a disc of the colour at 12 % (decorative).
QWidget* activitySymbol(const QString& symbol, const PlazaColor& color, QWidget* parent);
PlazaCardSurface* card(QWidget* parent, QVBoxLayout** column, int margin = 16);
QWidget* scroller(QWidget* content, QWidget* parent, const PlazaColor& background);
// US dollars in the user's locale: no decimals for a whole amount, two otherwise.
QString money(double value);
// Each word's first letter upper case, the rest lower case.
QString capitalized(const QString& text);

}  // namespace plaza::profile
