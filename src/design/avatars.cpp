/*
 * Draws round avatars: a shared picture, a fetched photo with initials shown until it arrives, and
 * initials or a person icon on a tinted disc. For initials, a key or name is hashed to a pair of
 * colours, PlazaInitialsLook::readable shifts both until the text contrasts enough, and the paint
 * code fills a vertical gradient with the result. Colours are worked out at paint time from the
 * current theme, so a repaint is enough to pick up a change. A photo is fetched by a coroutine
 * started in the constructor, which may outlive the widget and so holds it through a QPointer.
 */
#include "design/avatars.h"

#include "api/cancellation.h"
#include "api/errors.h"
#include "api/plaza_api_transport.h"
#include "design/badges.h"
#include "design/icons.h"
#include "design/theme.h"
#include "design/tokens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include "records/text_rules.h"

namespace {

// A photo (at most 8 MB, redirects only on its own host); null when it does not come.
QCoro::Task<QImage> photoAt(QUrl url, QPointer<PlazaCancellation> cancel) {
    // Made on the first call and shared by every later photo. The parameters are taken by value
    // because a coroutine outlives its caller's arguments once it suspends.
    static QObject* const session = plaza::transport::makeSession(QCoreApplication::instance());
    plaza::transport::Request request;
    request.url = url;
    request.method = "GET";
    plaza::transport::Options options;
    options.timeout = std::chrono::seconds(30);
    options.maxBytes = 8 * 1024 * 1024;
    options.origin = url;
    options.cancel = cancel;
    const plaza::transport::Tls systemTrust;
    plaza::transport::Reply reply;
    try {
        reply = co_await plaza::transport::perform(*session, systemTrust, request, options);
    } catch (const PlazaNetworkError&) {
        co_return QImage();
    } catch (const PlazaCancelled&) {
        co_return QImage();
    }
    QImage image;
    // A body over the limit is not decoded, and bytes that are no image leave the result null, so
    // callers have just one failure to test for.
    if (reply.http && reply.status == 200 && !reply.tooLarge) image.loadFromData(reply.body);
    co_return image;
}

void decorative(QWidget* w, int size) {
    // Mouse events pass through to the widget beneath, so a row or button holding the avatar still
    // gets the click, and the Tab key skips it.
    w->setFixedSize(size, size);
    w->setAccessibleName(QString());
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFocusPolicy(Qt::NoFocus);
}

QPainterPath circle(int size) {
    QPainterPath path;
    path.addEllipse(QRectF(0, 0, size, size));
    return path;
}

void drawCropped(QPainter& p, const QImage& image, int size) {
    // The shorter side fills the square and the longer one overflows evenly. A 200x100 image at
    // size 40 scales to 80x40 and is drawn from x = -20. The caller must have set the clip that
    // hides the overflow.
    const QSize scaled = image.size().scaled(size, size, Qt::KeepAspectRatioByExpanding);
    const QRect target((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled.width(), scaled.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
}

QFont roundedSemibold(qreal pixelSize) {
    QFont f = PlazaTokens::Typeface::system(pixelSize, QFont::DemiBold);
    return f;
}

}  // namespace

// ---- QuillAvatar ---------------------------------------------------------------------------

QuillAvatar::QuillAvatar(int size, QWidget* parent) : QWidget(parent), m_size(size) {
    decorative(this, size);
    connect(&PlazaTheme::instance(), &PlazaTheme::changed, this, qOverload<>(&QWidget::update));
}

const QImage& QuillAvatar::image() {
    // Loaded once, on the first call, and kept even when null. The window icon must therefore be
    // set before the first paint for the fallback to find it.
    static const QImage picture = [] {
        QImage img(QStringLiteral(":/QuillAvatar.png"));
        if (img.isNull()) {
            const QIcon icon = QGuiApplication::windowIcon();
            if (!icon.isNull()) img = icon.pixmap(128, 128).toImage();
        }
        return img;
    }();
    return picture;
}

void QuillAvatar::paint(QPainter& p, const QRectF& circle) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addEllipse(circle);
    if (image().isNull()) {
        QLinearGradient g(circle.topLeft(), circle.bottomRight());
        g.setColorAt(0, PlazaTokens::primary.current());
        g.setColorAt(1, PlazaTokens::purple.current());
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(path);
        p.setPen(PlazaTokens::primaryForeground.current());
        p.setFont(PlazaTokens::Typeface::system(circle.height() * 0.55, QFont::Bold));
        p.drawText(circle, Qt::AlignCenter, QStringLiteral("Q"));
        p.restore();
        return;
    }
    p.setClipPath(path);
    // Shows through where the picture is transparent.
    p.fillRect(circle, PlazaTokens::card.current());
    const QSizeF scaled = QSizeF(image().size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2,
                       scaled.width(), scaled.height()),
                image());
    p.setClipping(false);
    // The half-point outline is inset by half its width, so it stays inside the circle and is not
    // cut at the widget's edge.
    p.setPen(QPen(PlazaTokens::border.current(), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
    p.restore();
}

void QuillAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, m_size, m_size));
}

// ---- initials that read ------------------------------------------------------------------

namespace {

// Turns an sRGB component from 0 to 1 into linear light, which the weighted sum in luminance
// needs.
double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Amount 0 gives the first colour and 1 the second. Alpha is not carried over: the result is
// opaque.
QColor mixed(const QColor& from, const QColor& to, double amount) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

}  // namespace

double PlazaInitialsLook::contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

PlazaInitialsLook PlazaInitialsLook::readable(const QColor& top, const QColor& bottom, bool dark) {
    // A little over 4.5, so rounding of the painted colours never lands under it.
    constexpr double kAim = 4.6;
    const QColor text = dark ? QColor(Qt::white) : QColor(0x1C, 0x1C, 0x1E);
    const QColor toward = dark ? QColor(Qt::black) : QColor(Qt::white);
    PlazaInitialsLook look{top, bottom, text};
    // Each step mixes afresh from the given colours, so step 3 is 15% of the way and not a
    // compounded amount. The test comes first, so colours that already pass stay untouched. Both
    // ends move together, and the worse one decides. With white text, the tint (0, 122, 255)
    // starts near 4.0, reaches 4.4 at 5% black and 4.8 at 10%, where the loop stops. Step 20 would
    // be pure black or white.
    for (int step = 1; step <= 20; ++step) {
        if (std::min(contrast(text, look.top), contrast(text, look.bottom)) >= kAim) break;
        look.top = mixed(top, toward, step * 0.05);
        look.bottom = mixed(bottom, toward, step * 0.05);
    }
    return look;
}

// ---- MessagesAvatar ------------------------------------------------------------------------

MessagesAvatar::MessagesAvatar(const QString& name, const QString& key, const QUrl& photoURL, int size, QWidget* parent)
    : QWidget(parent), m_name(name), m_key(key), m_size(size) {
    decorative(this, size);
    // Any other scheme is ignored, and the avatar stays with its initials.
    if (photoURL.isValid() && photoURL.scheme() == QLatin1String("https")) loadPhoto(photoURL);
}

int MessagesAvatar::paletteIndex(const QString& key) {
    // A fixed hash keeps a key's colour the same between runs, which Qt's seeded qHash would not.
    // Overflow just wraps. "a" gives 5381 * 33 + 97 = 177670, row 1; an empty key gives row 8.
    quint64 value = 5381;
    for (const char32_t scalar : key.toUcs4()) value = value * 33 + scalar;
    return int(value % 9);
}

QPair<QColor, QColor> MessagesAvatar::gradient(const QString& key) {
    static constexpr float kPalette[9][6] = {
        {0.36f, 0.62f, 0.98f, 0.16f, 0.42f, 0.90f}, {0.40f, 0.80f, 0.55f, 0.18f, 0.62f, 0.38f},
        {0.99f, 0.66f, 0.33f, 0.93f, 0.46f, 0.16f}, {0.96f, 0.48f, 0.62f, 0.86f, 0.26f, 0.43f},
        {0.70f, 0.53f, 0.96f, 0.49f, 0.31f, 0.84f}, {0.33f, 0.80f, 0.85f, 0.13f, 0.58f, 0.68f},
        {0.52f, 0.55f, 0.95f, 0.32f, 0.33f, 0.80f}, {0.98f, 0.45f, 0.40f, 0.84f, 0.25f, 0.22f},
        {0.62f, 0.66f, 0.72f, 0.43f, 0.47f, 0.54f},
    };
    // The first three numbers of a row are the top colour, the last three the bottom one.
    const float* c = kPalette[paletteIndex(key)];
    return {QColor::fromRgbF(c[0], c[1], c[2]), QColor::fromRgbF(c[3], c[4], c[5])};
}

PlazaInitialsLook MessagesAvatar::look(const QString& key, bool dark) {
    const auto [top, bottom] = gradient(key);
    return PlazaInitialsLook::readable(top, bottom, dark);
}

PlazaInitialsLook MessagesAvatar::look(const QString& key) { return look(key, PlazaTheme::instance().isDark()); }

// The cancellation is a child of this widget, so it still exists here; the base class destructor
// deletes it afterwards.
MessagesAvatar::~MessagesAvatar() {
    // A photo whose avatar went away is not waited for.
    if (m_photoFetch) m_photoFetch->cancel();
}

void MessagesAvatar::loadPhoto(const QUrl& url) {
    if (!m_photoFetch) m_photoFetch = new PlazaCancellation(this);
    // Never awaited: the exchange ends on its own, and its photo is dropped when the avatar is gone.
    [](QPointer<MessagesAvatar> self, QUrl url, QPointer<PlazaCancellation> cancel) -> QCoro::Task<> {
        // The lambda captures nothing and gets everything as parameters: the closure is gone after
        // this statement, while parameters live on in the coroutine's frame.
        const QImage image = co_await photoAt(std::move(url), std::move(cancel));
        // The avatar may have been destroyed during the wait, so it is checked before any use. A
        // null image leaves the initials in place.
        if (!self || image.isNull()) co_return;
        self->m_photo = image;
        self->update();
    }(this, url, m_photoFetch);
}

void MessagesAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(circle(m_size));
    if (!m_photo.isNull()) {
        drawCropped(p, m_photo, m_size);
        return;
    }
    // Without a key the name picks the colours, so people of the same name then look alike.
    const PlazaInitialsLook colours = look(m_key.isEmpty() ? m_name : m_key);
    QLinearGradient fill(0, 0, 0, m_size);
    fill.setColorAt(0, colours.top);
    fill.setColorAt(1, colours.bottom);
    p.fillRect(rect(), fill);
    p.setPen(colours.text);
    p.setFont(roundedSemibold(0.4 * m_size));
    p.drawText(rect(), Qt::AlignCenter, PlazaInitials::letters(m_name));
}

// ---- NativeContactAvatar -------------------------------------------------------------------

NativeContactAvatar::NativeContactAvatar(const QString& name, int size, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size) {
    decorative(this, size);
}

void NativeContactAvatar::setName(const QString& name) {
    // Initials and tint are derived from the name on each paint, so storing it and repainting is
    // all a change needs.
    if (name == m_name) return;
    m_name = name;
    update();
}

QString NativeContactAvatar::initials(const QString& name) {
    QString out;
    int taken = 0;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Words are counted even when they give no letter: "3M Ann Lee" gives "A", since "3M" uses
        // up one of the two places.
        if (taken == 2) break;
        const QString first = plazaFirstGraphemes(word, 1);
        ++taken;
        // Only letters make initials: "& Co" gives "C", a phone number gives none.
        if (!first.isEmpty() && first.front().isLetter()) out += first;
    }
    return out.toUpper();
}

QColor NativeContactAvatar::tint(const QString& name) {
    static const QColor kTints[8] = {
        QColor(255, 59, 48),   // red
        QColor(255, 149, 0),   // orange
        QColor(255, 45, 85),   // pink
        QColor(175, 82, 222),  // purple
        QColor(88, 86, 214),   // indigo
        QColor(0, 122, 255),   // blue
        QColor(48, 176, 199),  // teal
        QColor(52, 199, 89),   // green
    };
    // A plain sum, so the order of letters does not matter. "Al" is 65 + 108 = 173, and 173 % 8
    // picks index 5; an empty name picks index 0.
    quint32 sum = 0;
    for (const char32_t scalar : name.toUcs4()) sum += scalar;
    return kTints[sum % 8];
}

PlazaInitialsLook NativeContactAvatar::look(const QString& name, bool dark) {
    const QColor full = tint(name);
    // The top is the tint moved a quarter towards black or white, the same direction readable
    // moves in, so the gradient's shading suits the theme.
    return PlazaInitialsLook::readable(mixed(full, dark ? QColor(Qt::black) : QColor(Qt::white), 0.25), full, dark);
}

void NativeContactAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, m_size, m_size), m_name);
}

void NativeContactAvatar::paint(QPainter& p, const QRectF& square, const QString& name) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Sizes follow the width alone, so the rectangle is expected to be square.
    const qreal size = square.width();
    const PlazaInitialsLook colours = look(name, PlazaTheme::instance().isDark());
    QLinearGradient fill(0, square.top(), 0, square.bottom());
    fill.setColorAt(0, colours.top);
    fill.setColorAt(1, colours.bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(square);
    const QString letters = initials(name);
    if (letters.isEmpty()) {
        // No letters, as for a phone number: the icon takes half the width, centred. At size 40 it
        // is 20 wide with 10 on each side.
        const qreal s = 0.5 * size;
        PlazaIcons::paint(&p, QRectF(square.left() + (size - s) / 2, square.top() + (size - s) / 2, s, s),
                          QStringLiteral("person.fill"), colours.text);
    } else {
        p.setPen(colours.text);
        p.setFont(roundedSemibold(0.38 * size));
        p.drawText(square, Qt::AlignCenter, letters);
    }
    p.restore();
}
