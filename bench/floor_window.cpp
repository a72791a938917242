// The floor of the start-up benchmark: the least a Qt Widgets program does to show a
// 1280 x 820 window. It reports its first painted frame exactly as quill-plaza does with
// QUILL_PLAZA_BENCH_FIRST_FRAME=1 (monotonic clock in ns on stdout) and exits.
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {
class FloorWindow : public QMainWindow {
public:
    FloorWindow() {
        setWindowTitle(QStringLiteral("Floor"));
        setMinimumSize(1000, 600);
        resize(1280, 820);
        setCentralWidget(new QWidget(this));
        installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == this && event->type() == QEvent::Paint) {
            removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first-frame-ns %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                // The settled figure: stay as the client does, say when the time is up.
                if (const int settle = qEnvironmentVariableIntValue("QUILL_PLAZA_BENCH_SETTLE_MS"); settle > 0) {
                    QTimer::singleShot(settle, [] {
                        std::printf("settled\n");
                        std::fflush(stdout);
                    });
                    return;
                }
                QCoreApplication::exit(0);
            });
        }
        return QMainWindow::eventFilter(watched, event);
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FloorWindow window;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return QApplication::exec();
}
