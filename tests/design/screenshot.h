// Screenshot comparison against committed reference pictures (tests/design/reference).
// PLAZA_UPDATE_REFERENCES=1 writes the pictures instead of comparing them.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace plaza::test {

// Lays the widget out at `width` (its own height), renders it on the page background.
QImage render(QWidget* widget, int width);

// Compares with reference/<name>.png; returns an empty text on success, else what differs.
QString compareWithReference(const QImage& image, const QString& name);

}  // namespace plaza::test
