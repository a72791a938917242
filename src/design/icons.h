// Named symbols. Screens ask for an icon by the symbol name the design uses
// ("magnifyingglass", "arrow.clockwise", "tray", ...) and a colour; each name maps to one
// bundled SVG icon, and unknown names draw a neutral placeholder.
#pragma once

#include "design/tokens.h"

#include <QIcon>
#include <QPixmap>
#include <QStringList>

class QPainter;

namespace PlazaIcons {

// True when the name has an icon of its own (not the placeholder).
bool has(const QString& symbol);
// Every symbol name of the table.
QStringList symbols();
// The resource path of the icon drawn for a symbol.
QString resourcePath(const QString& symbol);

// The icon tinted in a colour (Qt draws it at any size, sharp at every scale).
QIcon icon(const QString& symbol, const QColor& color);
// Tinted in a token resolved against the current appearance.
QIcon icon(const QString& symbol, const PlazaColor& color = PlazaTokens::foreground);
QPixmap pixmap(const QString& symbol, const QColor& color, int size, qreal devicePixelRatio = 1.0);
// Draws the icon into a rectangle (vector; used by custom-painted components).
void paint(QPainter* painter, const QRectF& rect, const QString& symbol, const QColor& color);

// The application's own icon (the one the desktop entry names, quill-plaza).
QIcon applicationIcon();
inline constexpr const char* kApplicationIconName = "quill-plaza";

}  // namespace PlazaIcons
