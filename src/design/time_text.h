// Times of day as the screens show them.
#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

namespace plaza::ui {
// A time of day in the locale's short form, always without seconds ("10:20 AM", "10:20").
QString shortTime(const QTime& time, const QLocale& locale = QLocale());
}  // namespace plaza::ui
