#include "design/icons.h"

#include "design/icon_table.h"

#include <QStandardPaths>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

static void plazaInitIconResources() { Q_INIT_RESOURCE(icons); }

namespace PlazaIcons {
namespace {

const QString kFallback = QStringLiteral("square-dashed");

const QHash<QString, QString>& table() {
    static const QHash<QString, QString> map = [] {
        plazaInitIconResources();
        QHash<QString, QString> m;
        for (const PlazaSymbolEntry& e : kPlazaSymbolTable) m.insert(QLatin1String(e.symbol), QLatin1String(e.icon));
        return m;
    }();
    return map;
}

QString iconName(const QString& symbol) { return table().value(symbol, kFallback); }

QByteArray svgSource(const QString& name) {
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(name);
    if (it == sources.end()) {
        QFile f(QStringLiteral(":/plaza/icons/%1.svg").arg(name));
        QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        it = sources.insert(name, bytes);
    }
    return *it;
}

// One renderer per icon and colour; the SVGs draw in currentColor.
QSvgRenderer* renderer(const QString& symbol, const QColor& color) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    const QString name = iconName(symbol);
    const QString key = name + QLatin1Char('|') + color.name(QColor::HexArgb);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QByteArray svg = svgSource(name);
        svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
        if (color.alpha() < 255) svg.replace("<svg", QByteArray("<svg opacity=\"") + QByteArray::number(color.alphaF()) + "\"");
        it = cache.insert(key, std::make_shared<QSvgRenderer>(svg));
    }
    return it->get();
}

class TintedEngine : public QIconEngine {
public:
    TintedEngine(QString symbol, QColor color) : m_symbol(std::move(symbol)), m_color(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = m_color;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.5f);
        PlazaIcons::paint(painter, rect, m_symbol, c);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm = pixmap(size * scale, mode, state);
        pm.setDevicePixelRatio(scale);
        return pm;
    }
    QIconEngine* clone() const override { return new TintedEngine(m_symbol, m_color); }
    QString key() const override { return QStringLiteral("plaza-symbol"); }

private:
    QString m_symbol;
    QColor m_color;
};

// The application's picture, drawn from its SVG file by the same renderer as the symbols. A
// plain QIcon of an SVG file would load Qt's SVG icon plug-in (and look up every icon
// plug-in) for the one picture of a signed-out window.
class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(QString path) : m_path(std::move(path)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        if (!m_renderer) m_renderer = std::make_shared<QSvgRenderer>(m_path);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        m_renderer->render(painter, rect);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm = pixmap(size * scale, mode, state);
        pm.setDevicePixelRatio(scale);
        return pm;
    }
    // The sizes a window manager is offered (a scalable picture has none of its own).
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(32, 32), QSize(64, 64), QSize(128, 128)}; }
    QIconEngine* clone() const override { return new PictureEngine(m_path); }
    QString key() const override { return QStringLiteral("plaza-picture"); }

private:
    QString m_path;
    std::shared_ptr<QSvgRenderer> m_renderer;
};

}  // namespace

bool has(const QString& symbol) { return table().contains(symbol); }

QStringList symbols() {
    QStringList names = table().keys();
    names.sort();
    return names;
}

QString resourcePath(const QString& symbol) { return QStringLiteral(":/plaza/icons/%1.svg").arg(iconName(symbol)); }

QIcon icon(const QString& symbol, const QColor& color) { return QIcon(new TintedEngine(symbol, color)); }

QIcon icon(const QString& symbol, const PlazaColor& color) { return icon(symbol, color.current()); }

QPixmap pixmap(const QString& symbol, const QColor& color, int size, qreal dpr) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRectF(0, 0, size, size), symbol, color);
    return pm;
}

void paint(QPainter* painter, const QRectF& rect, const QString& symbol, const QColor& color) {
    if (!color.isValid() || color.alpha() == 0) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    renderer(symbol, color)->render(painter, rect);
    painter->restore();
}

QIcon applicationIcon() {
    // The installed picture in the hicolor theme where there is one (a packager may replace it),
    // else the built-in copy of the same picture. Looked up by its path: asking the icon theme
    // reads and keeps every installed theme's index, half a megabyte the window does not need.
    const QString installed = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation,
        QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(QLatin1String(kApplicationIconName)));
    if (installed.isEmpty()) plazaInitIconResources();
    return QIcon(new PictureEngine(installed.isEmpty() ? QStringLiteral(":/plaza/quill-plaza.svg") : installed));
}

}  // namespace PlazaIcons
