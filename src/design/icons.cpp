#include "design/icons.h"

#include "design/icon_table.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QResource>
#include <QSvgRenderer>
#include <cmath>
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

// The pictures of icons as drawn: by icon, colour, size in device pixels and the part of a
// pixel where the icon starts, both in sixteenths of a pixel.
constexpr int kParts = 16;
constexpr qreal kMaxPicture = 256;
constexpr qsizetype kMaxPictures = 2048;
struct PictureKey {
    QString name;
    QRgb color;
    int w, h;    // size
    int fx, fy;  // start within its pixel
    bool operator==(const PictureKey&) const = default;
};
size_t qHash(const PictureKey& k, size_t seed = 0) { return qHashMulti(seed, k.name, k.color, k.w, k.h, k.fx, k.fy); }

// A device coordinate as a whole pixel and the sixteenths of a pixel past it.
void splitPixel(qreal v, int& whole, int& part) {
    const qreal parts = std::round(v * kParts);
    whole = int(std::floor(parts / kParts));
    part = int(parts - qreal(whole) * kParts);
}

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
    if (!color.isValid() || color.alpha() == 0 || rect.isEmpty()) return;
    // Drawn from a picture made once per symbol, colour, size and device pixel ratio (and the
    // part of a pixel the icon starts at, so it lands where the vector would): whenever the
    // painter only moves and scales, alike on both axes, and blends as it usually does.
    const QTransform device = painter->deviceTransform();
    const qreal scale = device.m11();
    const QSizeF size = rect.size() * scale;
    if (device.type() > QTransform::TxScale || scale <= 0 || !qFuzzyCompare(scale, device.m22()) ||
        painter->opacity() < 1 || painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        size.width() > kMaxPicture || size.height() > kMaxPicture) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        renderer(symbol, color)->render(painter, rect);
        painter->restore();
        return;
    }
    const QPointF at = device.map(rect.topLeft());
    int x = 0, y = 0;
    PictureKey key{iconName(symbol), color.rgba(), int(std::round(size.width() * kParts)),
                   int(std::round(size.height() * kParts)), 0, 0};
    splitPixel(at.x(), x, key.fx);
    splitPixel(at.y(), y, key.fy);
    static QHash<PictureKey, QImage> pictures;
    auto it = pictures.constFind(key);
    if (it == pictures.constEnd()) {
        if (pictures.size() >= kMaxPictures) pictures.clear();
        const QRectF inside(qreal(key.fx) / kParts, qreal(key.fy) / kParts, qreal(key.w) / kParts, qreal(key.h) / kParts);
        QImage picture(int(std::ceil(inside.right())), int(std::ceil(inside.bottom())), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            renderer(symbol, color)->render(&p, inside);
        }
        it = pictures.insert(key, std::move(picture));
    }
    // One picture pixel to one device pixel.
    painter->save();
    painter->resetTransform();
    painter->setWorldTransform(painter->deviceTransform().inverted());
    painter->drawImage(QPoint(x, y), *it);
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
