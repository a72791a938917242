/*
 * Renders a widget to an image off screen and compares that image with a stored PNG, allowing for
 * small differences. A mismatch comes back as text, so the calling test decides how to fail; with
 * the update variable set to 1 the picture is written and counts as a match.
 */
#include "screenshot.h"

#include "design/tokens.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plaza::test {

QImage render(QWidget* widget, int width) {
    QWidget host;
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(widget);
    host.setFixedWidth(width);
    host.show();
    layout->activate();
    // The height follows the fixed width where the layout has height-for-width, as wrapped text
    // does, and the size hint otherwise. The second activate() places the widget in that final
    // size before the grab.
    host.resize(width, host.heightForWidth(width) > 0 ? host.heightForWidth(width) : host.sizeHint().height());
    layout->activate();
    QApplication::processEvents();
    QImage image = host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    host.hide();
    // Adding the widget to the layout made the host its parent, and the host would delete it on
    // return. Taking it out leaves it with the caller.
    widget->setParent(nullptr);
    return image;
}

QString compareWithReference(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(PLAZA_TEST_SOURCE_DIR "/design/reference");
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    if (qEnvironmentVariableIntValue("PLAZA_UPDATE_REFERENCES") == 1) {
        QDir().mkpath(dir);
        image.save(path);
        return {};
    }
    QImage reference(path);
    if (reference.isNull()) return QStringLiteral("no reference picture %1 (run with PLAZA_UPDATE_REFERENCES=1)").arg(path);
    reference = reference.convertToFormat(QImage::Format_ARGB32);
    // The scan below indexes both images by this image's size, so unequal sizes must return first.
    if (reference.size() != image.size())
        return QStringLiteral("%1: size %2x%3, reference %4x%5")
            .arg(name)
            .arg(image.width())
            .arg(image.height())
            .arg(reference.width())
            .arg(reference.height());
    // A small per-pixel tolerance absorbs antialiasing noise; a few stray pixels are
    // allowed, never a changed colour or shape.
    constexpr int kChannelTolerance = 24;
    qint64 off = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = qMax(qMax(qAbs(qRed(a[x]) - qRed(b[x])), qAbs(qGreen(a[x]) - qGreen(b[x]))),
                               qMax(qAbs(qBlue(a[x]) - qBlue(b[x])), qAbs(qAlpha(a[x]) - qAlpha(b[x]))));
            if (d > kChannelTolerance) ++off;
        }
    }
    // One pixel in 500 may differ, but at least 4: a 200 by 100 picture allows 40, and a 30 by 30
    // one allows 4 instead of 1.
    const qint64 allowed = qMax<qint64>(4, qint64(image.width()) * image.height() / 500);
    if (off > allowed) {
        image.save(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-actual.png"));
        return QStringLiteral("%1: %2 pixels differ (allowed %3); picture saved to %4")
            .arg(name)
            .arg(off)
            .arg(allowed)
            .arg(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-actual.png"));
    }
    return {};
}

}  // namespace plaza::test
