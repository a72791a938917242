// Internal to the client portal pane's widget: the small builders its cards and sheets share
// (faces, texts, rows, cards, buttons, fields, banners, the sheet frame). Each card and sheet
// of PlazaPortalsView is built in a file of its own from these.
#pragma once

#include "design/buttons.h"
#include "design/tones.h"

#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class PlazaCardSurface;
class PlazaErrorBanner;
class PlazaLabel;
class PlazaSectionHeader;
class PlazaStatusPill;
class QDialog;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;
struct PlazaPortalPill;

namespace PlazaPortalsUI {

using Style = PlazaButtonStyle;
using T = PlazaTokens::Typeface;

QFont callout();
QFont calloutMedium();
QFont caption();
QFont caption2();
QFont title2();
QFont title3();
QFont subheadline();
QFont monoCaption();
// Figures that line up (months, times): the system face, whose figures share one width.
QFont figures(const QFont& base);

// A banner's message wraps in a narrow column instead of being cut.
PlazaErrorBanner* wrapping(PlazaErrorBanner* banner);
// The banner of a write whose result is unclear: its notice is what a screen reader reads for
// the banner, and its "Try again" (reached by Tab) reloads the client, which tells whether the
// write landed.
PlazaErrorBanner* unclearBanner(const QString& objectName, const QString& notice, std::function<void()> reload);

PlazaLabel* text(const QString& value, const QFont& font = callout(), const PlazaColor& color = PlazaVisualStyle::ink,
                 bool selectable = false);
// One line that keeps its natural width (secondary texts at a row's end).
PlazaLabel* line(const QString& value, const QFont& font = caption(), const PlazaColor& color = PlazaVisualStyle::muted,
                 bool selectable = false);
QHBoxLayout* hbox(int spacing);
QVBoxLayout* vbox(QWidget* owner, int spacing, int margin = 0);
// A card on the card surface (radius 14) with the given padding and spacing; its column in
// `layout`.
PlazaCardSurface* card(QVBoxLayout*& layout, int spacing, int padding = 16);
// A section header whose detail wraps under a narrow card instead of widening it.
PlazaSectionHeader* sectionHeader(const QString& title, const QString& detail = {});
PlazaStatusPill* pill(const PlazaPortalPill& p);
// A divider line in the border colour.
QWidget* divider();
// A box on the muted fill (or `fill`) with rounded corners: the key, the sign-in link,
// dashboard tiles.
QWidget* subtleBox(qreal radius, const PlazaColor& fill = PlazaVisualStyle::subtle);
// A leading part and a trailing part side by side while the width allows both, the trailing
// part under the leading one when it does not (a narrow detail column). `whole`: side by side
// only while the leading part gets all the width it asks for (a text that cannot wrap);
// otherwise while it gets its minimum.
QLayout* wrapRow(QWidget* leading, QWidget* trailing, int spacing, bool whole = false);

PlazaButton* button(const QString& title, Style::Variant variant = Style::Variant::outline, Style::Size size = Style::Size::small,
                    const QString& symbol = {});
// A borderless icon button (delete rows, reload).
PlazaButton* iconButton(const QString& accessibleName, const QString& symbol, const QString& tooltip);
// "&" doubled for button texts.
QString menuText(const QString& s);
// A field drawn in the design's field style, in the appearance of the moment.
void styleField(QWidget* field);
QLineEdit* lineEdit(const QString& value, const QString& placeholder, const QString& accessibleName);

// A service timestamp as the cards write it; `empty` when there is none.
QString whenText(const std::optional<QString>& t, const QString& empty = {});

// A window-modal sheet `width` wide (any width when 0) titled `title`, on the card surface,
// deleted when closed: `dialog` when the sheet has a dialog class of its own, otherwise a plain
// one made for `parent`.
QDialog* sheetDialog(QWidget* parent, const QString& title, int width, QDialog* dialog = nullptr);

}  // namespace PlazaPortalsUI
