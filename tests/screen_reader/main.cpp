// The screen-reader tests run on a real X display (xcb): the offscreen platform has no
// accessibility bridge, so nothing of the program would reach the accessibility bus. The bridge
// is switched on whatever the desktop says. Without a display or a session bus (a developer's
// terminal outside a desktop) every test says so and is skipped; scripts/test gives it both.
#include "core/build_paths.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("FONTCONFIG_FILE", QFile::encodeName(plazaTestSourceDir() + QStringLiteral("/support/fonts.conf")));
    const bool desktop = !qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    qputenv("QT_QPA_PLATFORM", desktop ? "xcb" : "offscreen");
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuillPlazaTests"));
    QApplication::setApplicationName(QStringLiteral("quill-plaza-screen-reader-tests"));
    const QTemporaryDir preferences;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, preferences.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
