// The one screenshot comparison of the test programs. Reference pictures live in
// tests/<suite>/reference/<name>-<light|dark>.png; PLAZA_UPDATE_REFERENCES=1 writes them
// instead of comparing. The pictures are drawn with the test support's own font set (see
// support/fonts.conf), never the machine's.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace plaza::test {

// How far a picture may stray from its reference: a pixel counts as different when one
// of its channels is off by more than `channel`; at most `share` of the pixels (and never
// fewer than `atLeast`) may differ. The default absorbs antialiasing noise, never a
// changed colour or shape.
struct ScreenshotTolerance {
    int channel = 24;
    double share = 1.0 / 500;
    int atLeast = 4;
};

// Lays the widget out at `width` (its own height) on the page background and grabs it; the
// widget is handed back without a parent.
QImage render(QWidget* widget, int width);
// Grabs a widget as it is laid out now.
QImage grab(QWidget* widget);

// Runs the event loop until no widget under `root` has moved or changed size for a few turns
// (at most `ms` milliseconds): a busy machine lays a page out over several turns after its
// data has come, and what is scrolled into view depends on the settled sizes.
void settleLayouts(QWidget* root, int ms = 2000);

// Visible widgets under `root` that reach past their parent's left or right edge (what a
// scroll area holds scrolls, and is left out).
QStringList stickingOut(QWidget* root);

// Compares with tests/<suite>/reference/<name>.png; an empty text on success, else what
// differs (the picture is then saved beside the temporary folder for a look).
QString compareWithReference(const QImage& image, const QString& suite, const QString& name,
                             ScreenshotTolerance tolerance = {});

// Runs `shoot` once under the light and once under the dark appearance and compares what
// it returns with <name>-light and <name>-dark; the appearance follows the desktop again
// afterwards. Returns the failures, one a line.
QString compareInLightAndDark(const QString& suite, const QString& name, const std::function<QImage()>& shoot,
                              ScreenshotTolerance tolerance = {});

// Runs `body` with the light and then the dark appearance applied, passing "light" or
// "dark"; the appearance follows the desktop again afterwards.
void inLightAndDark(const std::function<void(const QString& scheme)>& body);

}  // namespace plaza::test
