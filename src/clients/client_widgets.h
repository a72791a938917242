// Small widgets of the client screens: text fields and editors drawn from the tokens (border,
// focus ring in the primary colour, following the appearance), a card on the card surface, and
// plain-text labels.
#pragma once

#include "design/tokens.h"
#include "design/tones.h"

#include <QString>

class PlazaCardSurface;
class PlazaLabel;
class QBoxLayout;
class QVBoxLayout;
class QWidget;

namespace plaza::clients {

// Text fields, editors, combo boxes and check boxes in the client's look; the style follows a
// later change of appearance.
void styleField(QWidget* field);
// A card of radius 14 with a vertical stack (padding 16, the given spacing).
PlazaCardSurface* card(QWidget* parent, int spacing, QVBoxLayout** column);
// A plain-text label; wraps unless `singleLine`.
PlazaLabel* text(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent = nullptr,
                 bool selectable = false);
QFont caption();
QFont callout();
QFont headline();
// A validation message: the label is an alert to assistive technology; showing a new message
// announces it (an alert event), an empty one hides the label.
void makeAlert(PlazaLabel* label);
void showAlert(PlazaLabel* label, const QString& message);
// Removes and deletes every item of a layout.
void clear(QBoxLayout* layout);

}  // namespace plaza::clients
