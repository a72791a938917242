#include "app/main_window.h"

#include "design/icons.h"
#include "design/widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>

PlazaMainWindow::PlazaMainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("plazaMainWindow"));
    // Any menu a control of the window has open (the account's, a toolbar's, a row's) is read
    // under the window, unless a screen inside lists it under itself.
    plaza::ui::listOpenMenusUnder(staticMetaObject);
    setWindowTitle(QStringLiteral("Quill Plaza"));
    setMinimumSize(kMinimumSize);
    resize(kLaunchSize);
    auto* placeholder = new QWidget(this);
    placeholder->setObjectName(QStringLiteral("plazaRootPlaceholder"));
    setCentralWidget(placeholder);
    // The icon is drawn from its SVG (the icon theme read, the picture plugins loaded) after the
    // first frame, which does not show it.
    m_afterFirstFrame.append([this] { setWindowIcon(PlazaIcons::applicationIcon()); });
    installEventFilter(this);
}

void PlazaMainWindow::setRootView(QWidget* view) {
    if (!view) return;
    QWidget* old = takeCentralWidget();
    setCentralWidget(view);
    if (old && old != view) old->deleteLater();
}

void PlazaMainWindow::centre() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = frameGeometry();
    const QSize margins = frame.size() - size();
    const QRect at = placed(frame, margins, screen->availableGeometry());
    if (at.size() != frame.size()) resize(at.size() - margins);
    move(at.topLeft());
}

QRect PlazaMainWindow::placed(QRect frame, const QSize& margins, const QRect& available) {
    frame.setSize(frame.size().boundedTo(available.size()).expandedTo(kMinimumSize + margins));
    frame.moveCenter(available.center());
    frame.moveTopLeft(QPoint(std::max(frame.left(), available.left()), std::max(frame.top(), available.top())));
    return frame;
}

void PlazaMainWindow::showMainWindow() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void PlazaMainWindow::closeEvent(QCloseEvent* event) {
    if (m_allowClose) {
        event->accept();
        return;
    }
    // The window stays with all its content; the taskbar entry or a new launch shows it again.
    event->ignore();
    hide();
    emit hiddenByClose();
}

void PlazaMainWindow::armFirstFrameProbe() {
    if (m_probeArmed) return;
    m_probeArmed = true;
    installEventFilter(this);
}

void PlazaMainWindow::afterFirstFrame(std::function<void()> work) {
    if (m_painted || !isVisible()) {
        QTimer::singleShot(0, this, std::move(work));
        return;
    }
    if (m_afterFirstFrame.isEmpty()) installEventFilter(this);
    m_afterFirstFrame.append(std::move(work));
}

bool PlazaMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Two turns of the loop: the paint under way is flushed to the screen (and the start-up
        // probe has read its clock) before the deferred work runs.
        const QList<std::function<void()>> work = std::exchange(m_afterFirstFrame, {});
        QTimer::singleShot(0, this, [this, work] {
            QTimer::singleShot(0, this, [work] {
                for (const auto& w : work) w();
            });
        });
    }
    if (m_probeArmed && watched == this && event->type() == QEvent::Paint) {
        removeEventFilter(this);
        // Report once the paint that is under way has been flushed to the window.
        QTimer::singleShot(0, this, [this] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-frame-ns %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            // The start-up benchmark's settled figure: the client goes on as it would and says
            // when the time is up; the benchmark reads its memory then and ends it.
            if (const int settle = qEnvironmentVariableIntValue("QUILL_PLAZA_BENCH_SETTLE_MS"); settle > 0) {
                QTimer::singleShot(settle, this, [this] {
                    std::printf("settled\n");
                    std::fflush(stdout);
                    // The start-up order script's run ends here by itself (under valgrind).
                    if (qEnvironmentVariableIsSet("QUILL_PLAZA_BENCH_SETTLE_EXIT")) {
                        m_allowClose = true;
                        QCoreApplication::exit(0);
                    }
                });
                return;
            }
            m_allowClose = true;
            QCoreApplication::exit(0);
        });
    }
    return QMainWindow::eventFilter(watched, event);
}
