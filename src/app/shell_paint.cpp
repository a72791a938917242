/*
 * Draws the shell's symbols and keeps widget colours in step with the theme. A symbol is painted
 * from the desktop's icon theme, tinted to one colour, or as a framed letter when no such icon is
 * found. The label and background helpers colour a widget at once and again at each theme change,
 * while followTheme only asks for a repaint, for widgets that read their colours as they paint.
 */
#include "app/shell_paint.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

QFont PlazaShellPaint::typeface(qreal pixelSize, QFont::Weight weight) { return PlazaTokens::Typeface::system(pixelSize, weight); }

namespace {
// System symbol names and the freedesktop icon names closest to them.
QString themeName(const QString& symbol) {
    static const QHash<QString, QString> names{
        {"message", "mail-message"},          {"phone", "call-start"},
        {"envelope", "mail-unread"},          {"calendar", "x-office-calendar"},
        {"magnifyingglass", "edit-find"},     {"sidebar.left", "sidebar-show"},
        {"xmark.circle.fill", "edit-clear"},  {"square.and.pencil", "document-new"},
        {"doc.text", "text-x-generic"},       {"person.2", "system-users"},
        {"building.columns", "accessories-calculator"},
        {"chevron.left", "go-previous"},      {"ellipsis", "view-more"},
    };
    // Filled variants share the plain entry: "phone.fill" is looked up as "phone". A name without
    // an entry gives an empty string, which symbol() takes as no theme icon.
    QString base = symbol;
    if (base.endsWith(QLatin1String(".fill"))) base.chop(5);
    return names.value(base);
}

bool gUseThemeIcons = true;

// A short glyph for a symbol name: its first letter, upper-cased.
QString glyph(const QString& symbol) {
    for (const QChar c : symbol)
        if (c.isLetter()) return QString(c.toUpper());
    return QStringLiteral("•");
}
}  // namespace

void PlazaShellPaint::symbol(QPainter& p, const QRectF& rect, const QString& name, const QColor& tint, qreal size) {
    p.save();
    const QRectF box(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
    const QString themed = themeName(name);
    const QIcon icon = themed.isEmpty() || !gUseThemeIcons ? QIcon() : QIcon::fromTheme(themed);
    if (!icon.isNull()) {
        QPixmap pm = icon.pixmap(QSize(qRound(size), qRound(size)), p.device() ? p.device()->devicePixelRatioF() : 1.0);
        QPainter tintPainter(&pm);
        // SourceIn keeps the icon's alpha and replaces its colours, so the shape comes out in the
        // tint alone. The painter must end before the pixmap is drawn.
        tintPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tintPainter.fillRect(pm.rect(), tint);
        tintPainter.end();
        p.drawPixmap(box.toRect(), pm);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        // The stroke grows with the symbol but never goes below 1.2: size 24 gives 2, while size
        // 12 would give 1 and gets 1.2.
        QPen pen(tint, qMax<qreal>(1.2, size / 12));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF frame = box.adjusted(1, 1, -1, -1);
        p.drawRoundedRect(frame, size / 4, size / 4);
        p.setFont(typeface(size * 0.55, QFont::DemiBold));
        p.drawText(frame, Qt::AlignCenter, glyph(name));
    }
    p.restore();
}

void PlazaShellPaint::setUseThemeIcons(bool on) { gUseThemeIcons = on; }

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
    // Holds the token rather than a colour, so each run looks up the current theme's value. The
    // label is the connection's context, which ends the calls when it is destroyed.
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
    // Without this a plain child widget would not paint its palette's Window colour.
    widget->setAutoFillBackground(true);
    auto apply = [widget, token] {
        QPalette pal = widget->palette();
        pal.setColor(QPalette::Window, token.current());
        widget->setPalette(pal);
    };
    apply();
    QObject::connect(&PlazaTheme::instance(), &PlazaTheme::changed, widget, apply);
}
