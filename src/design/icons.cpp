#include "design/icons.h"

#include "design/icon_table.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QResource>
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
    // The picture of packaging/icons/quill-plaza.svg drawn ahead at the sizes a window manager
    // takes, as plain RGBA pixels (straight alpha, rows top to bottom). Drawing the SVG here, or
    // reading a PNG (which looks through every image format plug-in), would cost a signed-out
    // window most of a megabyte; the desktop entry names the themed icon for everything else.
    plazaInitIconResources();
    QIcon icon;
    for (int size : {32, 64, 128}) {
        const QByteArray pixels = QResource(QStringLiteral(":/plaza/quill-plaza-%1.rgba").arg(size)).uncompressedData();
        if (pixels.size() != qsizetype(size) * size * 4) continue;
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size, size * 4, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image.copy()));
    }
    return icon;
}

}  // namespace PlazaIcons
