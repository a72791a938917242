/*
 * Draws widgets off screen, compares the pictures with reference files, and checks page geometry.
 * A comparison in both appearances applies each scheme, takes a new picture and passes it to
 * compareWithReference, which reports problems as text instead of failing the test itself. Fixed
 * sizes matter here, since a picture of another size is refused before its pixels are looked at.
 */
#include "screenshot.h"

#include "design/theme.h"
#include "core/build_paths.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace plaza::test {

QImage render(QWidget* widget, int width) {
    QWidget host;
    // Lets the host be shown and laid out like a real window without one appearing on the desktop.
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(widget);
    host.setFixedWidth(width);
    host.show();
    layout->activate();
    // A layout without height-for-width gives no positive height here, and the size hint is used
    // instead. The layout runs once before, so that these numbers are current, and again after the
    // resize.
    host.resize(width, host.heightForWidth(width) > 0 ? host.heightForWidth(width) : host.sizeHint().height());
    layout->activate();
    QApplication::processEvents();
    QImage image = grab(&host);
    host.hide();
    // The layout made the widget a child of the host, which would delete it at the end of this
    // function.
    widget->setParent(nullptr);
    return image;
}

QImage grab(QWidget* widget) {
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QStringList stickingOut(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Asks about visibility relative to root, so the check also works on a root that is not
        // shown itself.
        if (!w->isVisibleTo(root) || w->isWindow() || !w->parentWidget()) continue;
        // What a scroll area holds is a child of its viewport, so the area is two levels up.
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()->parentWidget());
        if (area && area->viewport() == w->parentWidget()) continue;
        const QRect r = w->geometry();
        // right() is the last column inside, one less than left plus width. In a parent 100 wide,
        // a right() of 101 still passes and 102 is reported.
        if (r.left() < -1 || r.right() > w->parentWidget()->width() + 1)
            out << QStringLiteral("%1 (%2) in %3").arg(w->metaObject()->className(), w->accessibleName(),
                                                      w->parentWidget()->metaObject()->className());
    }
    return out;
}

void settleLayouts(QWidget* root, int ms) {
    // Positions are taken relative to root, so a moved container shows up in its children too. A
    // widget that appears or goes changes the list's length, which also counts as movement.
    auto geometries = [root] {
        QList<QRect> out{root->geometry()};
        for (const QWidget* w : root->findChildren<QWidget*>())
            if (w->isVisible()) out << QRect(w->mapTo(root, QPoint(0, 0)), w->size());
        return out;
    };
    QElapsedTimer waited;
    waited.start();
    QList<QRect> last = geometries();
    int still = 0;
    while (still < 3 && waited.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        // Delivers layout requests still in the queue, so their effect is in the geometries taken
        // next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QRect> now = geometries();
        // Three equal turns in a row are needed, about 60 ms at least; one change starts the count
        // again. When `ms` runs out the function simply returns.
        still = now == last ? still + 1 : 0;
        last = std::move(now);
    }
}

QString compareWithReference(const QImage& picture, const QString& suite, const QString& name,
                             ScreenshotTolerance tolerance) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QString dir = plazaTestSourceDir() + QLatin1Char('/') + suite + QStringLiteral("/reference");
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // In this mode the picture replaces its reference and nothing is compared, so only a failed
    // write is reported.
    if (qEnvironmentVariableIntValue("PLAZA_UPDATE_REFERENCES") == 1) {
        QDir().mkpath(dir);
        return image.save(path) ? QString() : QStringLiteral("could not write %1").arg(path);
    }
    QImage reference(path);
    if (reference.isNull()) return QStringLiteral("no reference picture %1 (run with PLAZA_UPDATE_REFERENCES=1)").arg(path);
    // Both pictures must have this format, because the loop below reads their lines as QRgb
    // values.
    reference = reference.convertToFormat(QImage::Format_ARGB32);
    const QString actual = QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral("-actual.png");
    // The pixel loop uses the new picture's width and height for both, so the sizes must agree
    // first.
    if (reference.size() != image.size()) {
        image.save(actual);
        return QStringLiteral("%1: size %2x%3, reference %4x%5; picture saved to %6")
            .arg(name)
            .arg(image.width())
            .arg(image.height())
            .arg(reference.width())
            .arg(reference.height())
            .arg(actual);
    }
    qint64 off = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The pixel's largest difference in one channel, alpha included. With the default
            // tolerance 24 still passes and 25 counts as different.
            const int d = qMax(qMax(qAbs(qRed(a[x]) - qRed(b[x])), qAbs(qGreen(a[x]) - qGreen(b[x]))),
                               qMax(qAbs(qBlue(a[x]) - qBlue(b[x])), qAbs(qAlpha(a[x]) - qAlpha(b[x]))));
            if (d > tolerance.channel) ++off;
        }
    }
    // With the defaults, 640 × 480 is 307200 pixels, so 614 may differ. For 30 × 30 the share
    // gives only 1, and the floor of 4 applies.
    const qint64 allowed = qMax<qint64>(tolerance.atLeast, qint64(double(image.width()) * image.height() * tolerance.share));
    if (off <= allowed) return {};
    image.save(actual);
    return QStringLiteral("%1: %2 pixels differ (allowed %3); picture saved to %4").arg(name).arg(off).arg(allowed).arg(actual);
}

void inLightAndDark(const std::function<void(const QString& scheme)>& body) {
    for (const auto& [scheme, background] :
         {std::pair{"light", PlazaBackground::sky}, std::pair{"dark", PlazaBackground::night}}) {
        PlazaAppearance::apply(background);
        body(QLatin1String(scheme));
    }
    // Goes back to automatic, not to whatever background was applied before the call.
    PlazaAppearance::apply(PlazaBackground::automatic);
}

QString compareInLightAndDark(const QString& suite, const QString& name, const std::function<QImage()>& shoot,
                              ScreenshotTolerance tolerance) {
    QStringList failures;
    inLightAndDark([&](const QString& scheme) {
        // `shoot` is called here, after the scheme is applied, so each picture is drawn in its own
        // colours. A failure in light does not keep dark from running.
        const QString problem = compareWithReference(shoot(), suite, name + QLatin1Char('-') + scheme, tolerance);
        if (!problem.isEmpty()) failures << problem;
    });
    return failures.join(QLatin1Char('\n'));
}

}  // namespace plaza::test
