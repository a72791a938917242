// Every test program runs inside a QApplication on the offscreen platform, with the
// test support's own fonts.
#include "core/build_paths.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The test support's own font set, never the machine's: pictures and text metrics come
    // out the same wherever the tests run. Fontconfig reads this once, when the
    // application object first asks for fonts.
    qputenv("FONTCONFIG_FILE", QFile::encodeName(plazaTestSourceDir() + QStringLiteral("/support/fonts.conf")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's debug messages stay out of the test output.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuillPlazaTests"));
    QApplication::setApplicationName(QStringLiteral("quill-plaza-tests"));
    // Every test process reads and writes a throwaway preferences file of its own: the test
    // command runs the cases of one program as parallel processes, which must not share one.
    const QTemporaryDir preferences;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, preferences.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
