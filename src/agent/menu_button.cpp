/*
 * Paints an instant-popup tool button with the menu feature bit cleared from the drawing option
 * alone, so the button's own menu keeps working.
 */
#include "agent/menu_button.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

NativeMenuButton::NativeMenuButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
}

void NativeMenuButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.features &= ~QStyleOptionToolButton::HasMenu;
    p.drawComplexControl(QStyle::CC_ToolButton, option);
}
