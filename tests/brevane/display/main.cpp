// The web view tests need a real X server; without a display they run on the offscreen
// platform and skip.
#include "brevane/brevane_screen.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    prepareBrevaneWebEngine();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("QuillPlazaTests"));
    QApplication::setApplicationName(QStringLiteral("quill-plaza-tests"));
    QStandardPaths::setTestModeEnabled(true);  // the web profile's storage goes to a test folder
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
