// Small drawing helpers shared by the shell's own widgets (sidebar, header, section column,
// record sheet, placeholder pages). Every colour comes from a design token resolved for the
// current appearance when painted.
#pragma once

#include "design/theme.h"
#include "design/tokens.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace PlazaShellPaint {
// The token resolved for the current appearance.
inline QColor color(const PlazaColor& token) { return token.current(); }
// The system font at a size in pixels.
QFont typeface(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// Draws a named symbol (the design system's icons) centred in `rect`, tinted.
void symbol(QPainter& p, const QRectF& rect, const QString& name, const QColor& tint, qreal size);
// The symbol's ".fill" variant when there is one, else the symbol itself.
QString filled(const QString& name);
// Repaints `widget` whenever the appearance changes.
void followTheme(QWidget* widget);
// A plain-text label in a token colour that follows the appearance.
QLabel* label(const QString& text, const PlazaColor& token, const QFont& font, QWidget* parent = nullptr);
// Fills the widget's background with a token and keeps it in step with the appearance.
void fillBackground(QWidget* widget, const PlazaColor& token);
}  // namespace PlazaShellPaint
