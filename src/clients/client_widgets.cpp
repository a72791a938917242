/*
 * Gives the client screens their shared look: a style sheet built from the colour tokens, a padded
 * card, wrapping labels, three fonts, alert labels and the emptying of a layout. A field is styled
 * by registering for theme changes, and its whole sheet is then rebuilt from the current colours.
 * An alert label is prepared once with makeAlert; showAlert then keeps its text, accessible name
 * and visibility in step.
 */
#include "clients/client_widgets.h"
#include <QAccessible>

#include "design/cards.h"
#include "design/plain_text.h"
#include "design/widgets.h"

#include <QBoxLayout>
#include <QLayoutItem>
#include <QWidget>

namespace plaza::clients {

namespace {

// HexArgb keeps the alpha channel, so a translucent token stays translucent in the style sheet.
QString css(const PlazaColor& token) { return token.current().name(QColor::HexArgb); }

void applyStyle(QWidget* field) {
    // Focus trades padding for border: 1 + 4 px at the top becomes 2 + 3 px, and 1 + 18 on the
    // left becomes 2 + 17, so a tool button keeps its size when focused.
    const QString sheet = plaza::ui::fieldStyleSheet() + QStringLiteral(
        "QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; padding: 4px 18px 4px 10px; }"
        "QToolButton:hover { background: %6; } QToolButton:focus { border: 2px solid %4; padding: 3px 17px 3px 9px; }"
        "QToolButton:disabled { color: %5; } QToolButton::menu-indicator { subcontrol-position: right center;"
        " subcontrol-origin: padding; right: 6px; }"
        "QCheckBox, QRadioButton { color: %2; } QCheckBox:focus, QRadioButton:focus { color: %4; }")
                              .arg(css(PlazaTokens::card), css(PlazaTokens::foreground), css(PlazaTokens::input),
                                   css(PlazaTokens::primary), css(PlazaTokens::mutedForeground),
                                   css(PlazaTokens::secondary));
    field->setStyleSheet(sheet);
}

}  // namespace

void styleField(QWidget* field) {
    // css() freezes a colour into text, so the sheet has to be built again for each appearance.
    plaza::ui::onThemeChange(field, [field] { applyStyle(field); });
}

PlazaCardSurface* card(QWidget* parent, int spacing, QVBoxLayout** column) {
    auto* surface = new PlazaCardSurface(14, parent);
    auto* col = new QVBoxLayout(surface);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(spacing);
    if (column) *column = col;
    return surface;
}

PlazaLabel* text(const QString& value, const QFont& font, const PlazaColor& color, QWidget* parent, bool selectable) {
    auto* label = new PlazaLabel(value, font, color, parent);
    label->setWordWrap(true);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QFont caption() { return PlazaTokens::Typeface::small(); }
QFont callout() { return PlazaTokens::Typeface::system(13); }
QFont headline() { return PlazaTokens::Typeface::system(15, QFont::DemiBold); }


void clear(QBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater waits for the event loop, so the widget is hidden at once; the delay
            // also lets a widget whose own signal led here finish its handler.
            w->hide();
            w->deleteLater();
        } else if (QLayout* l = item->layout()) {
            if (auto* box = qobject_cast<QBoxLayout*>(l)) clear(box);
        }
        delete item;  // a nested layout is its own item
    }
}

void makeAlert(PlazaLabel* label) { plaza::ui::setAccessibleRole(label, QAccessible::AlertMessage); }

void showAlert(PlazaLabel* label, const QString& message) {
    // Decided before setText, after which the texts would always match. The same message shown
    // twice running is announced once; after hiding, it is announced again.
    const bool announce = !message.isEmpty() && (label->isHidden() || label->text() != message);
    label->setText(message);
    label->setAccessibleName(message);
    label->setVisible(!message.isEmpty());
    if (announce && QAccessible::isActive()) {
        QAccessibleEvent event(label, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace plaza::clients
