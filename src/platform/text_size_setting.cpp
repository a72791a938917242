/*
 * Keeps no copy of the size: reads go to QSettings, so store() must fetch the old value before
 * overwriting it.
 */
#include "platform/text_size_setting.h"

#include <QCoreApplication>
#include <QSettings>

PlazaTextSizeSetting& PlazaTextSizeSetting::instance() {
    static PlazaTextSizeSetting* setting = new PlazaTextSizeSetting(QCoreApplication::instance());
    return *setting;
}

QString PlazaTextSizeSetting::text() const {
    return QSettings().value(QLatin1String(key), QStringLiteral("standard")).toString();
}

void PlazaTextSizeSetting::store(const QString& raw) {
    const QString before = text();
    QSettings().setValue(QLatin1String(key), raw);
    // With nothing stored, storing "standard" emits nothing, since text() already returned that.
    if (before != raw) emit changed(raw);
}
