// Every test program runs inside a QApplication on the offscreen platform, with the
// test support's own fonts.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The test support's own font set, never the machine's: pictures and text metrics come
    // out the same wherever the tests run. Fontconfig reads this once, when the
    // application object first asks for fonts.
    qputenv("FONTCONFIG_FILE", PLAZA_TEST_SOURCE_DIR "/support/fonts.conf");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuillPlazaTests"));
    QApplication::setApplicationName(QStringLiteral("quill-plaza-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
