// The one main window: 1280 x 820 at launch, at least 1000 x 600, centred. Closing it only
// hides it; the application runs on until Quit.
#pragma once

#include <functional>

#include <QMainWindow>
#include <QPointer>

class PlazaMainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kLaunchSize{1280, 820};
    static constexpr QSize kMinimumSize{1000, 600};

    explicit PlazaMainWindow(QWidget* parent = nullptr);

    // The window's content (the root view). The window takes ownership; the previous content
    // is deleted. Until set, a plain placeholder fills the window.
    void setRootView(QWidget* view);
    QWidget* rootView() const { return centralWidget(); }

    // Brings the window back: out of the taskbar if minimised, shown, raised, activated.
    void showMainWindow();
    // Centres the window on the screen it is on (or the primary one), made smaller first when
    // the screen's free area cannot hold it.
    void centre();
    // Where a window of `frame` (its frame included) goes on a screen whose free area is
    // `available`: centred, shrunk to fit (never below the minimum size plus the frame), and
    // never with its title bar above or left of the free area.
    static QRect placed(QRect frame, const QSize& margins, const QRect& available);

    // Lets the next close really close the window (when the application quits).
    void allowClose() { m_allowClose = true; }

    // Prints the monotonic clock (ns) at the first painted frame to stdout and quits: the
    // start-up benchmark's probe (QUILL_PLAZA_BENCH_FIRST_FRAME=1).
    void armFirstFrameProbe();

    // Runs `work` once the window's first frame has been painted and flushed (at once, on the
    // next turn of the event loop, when the window is not shown).
    void afterFirstFrame(std::function<void()> work);

signals:
    void hiddenByClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_allowClose = false;
    bool m_probeArmed = false;
    bool m_painted = false;
    QList<std::function<void()>> m_afterFirstFrame;
};
