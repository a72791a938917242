/*
 * Points QSettings' per-user INI files at a temporary folder before the tests and deletes the
 * folder afterwards.
 */
#include "support/private_preferences.h"

#include <QSettings>

void PlazaPrivatePreferences::SetUp() {
    m_dir = std::make_unique<QTemporaryDir>();
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path());
}

void PlazaPrivatePreferences::TearDown() { m_dir.reset(); }
