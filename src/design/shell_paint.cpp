/*
 * Paints icons and keeps widget colours in step with the theme. The label and background helpers
 * set their palette once at creation and again on each theme change, while followTheme only asks
 * for a repaint, so its widget must look up its colours while painting.
 */
#include "design/shell_paint.h"

#include "design/icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

QFont PlazaShellPaint::typeface(qreal pixelSize, QFont::Weight weight) { return PlazaTokens::Typeface::system(pixelSize, weight); }

void PlazaShellPaint::symbol(QPainter& p, const QRectF& rect, const QString& name, const QColor& tint, qreal size) {
    // The rect only supplies the centre: for a 40 × 20 rect at the origin and size 16, the box
    // starts at (12, 2). A size above the rect's draws past its edges.
    const QRectF box(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    PlazaIcons::paint(&p, box, name, tint);
}

QString PlazaShellPaint::filled(const QString& name) {
    const QString fill = name + QStringLiteral(".fill");
    return PlazaIcons::has(fill) ? fill : name;
}

void PlazaShellPaint::followTheme(QWidget* widget) {
    QPointer<QWidget> guard(widget);
    QObject::connect(&PlazaTheme::instance(), &PlazaTheme::changed, widget, [guard] {
        if (guard) guard->update();
    });
}

QLabel* PlazaShellPaint::label(const QString& text, const PlazaColor& token, const QFont& f, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(f);
    // Captures the token by value because this runs again long after the caller's reference may be
    // gone.
    auto apply = [l, token] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, token.current());
        pal.setColor(QPalette::Text, token.current());
        l->setPalette(pal);
    };
    apply();
    QObject::connect(&PlazaTheme::instance(), &PlazaTheme::changed, l, apply);
    return l;
}

void PlazaShellPaint::fillBackground(QWidget* widget, const PlazaColor& token) {
    widget->setAutoFillBackground(true);
    auto apply = [widget, token] {
        QPalette pal = widget->palette();
        pal.setColor(QPalette::Window, token.current());
        widget->setPalette(pal);
    };
    apply();
    QObject::connect(&PlazaTheme::instance(), &PlazaTheme::changed, widget, apply);
}
