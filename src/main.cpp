#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quill Plaza"));
    window.resize(1280, 820);
    window.show();
    return app.exec();
}
