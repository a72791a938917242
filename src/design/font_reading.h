// The desktop's font configuration, read while the program starts.
//
// Fontconfig reads its configuration (tens of files under /etc/fonts, a few milliseconds)
// the first time any text is measured, which for this client is while its first window is
// laid out, so the window waits for it. Made first thing in main(), a FontConfigurationReading
// reads it on a thread of its own while the application object and the window are made;
// wait() before the first text is measured. Reading it twice side by side is what waiting
// avoids: fontconfig does not wait for a reading under way, it starts one of its own.
#pragma once

#include <thread>

namespace plaza::ui {
class FontConfigurationReading {
public:
    FontConfigurationReading();
    // Waits, if wait() was not called. Wait before the application object goes: Qt lets
    // fontconfig's configuration go with it.
    ~FontConfigurationReading();
    FontConfigurationReading(const FontConfigurationReading&) = delete;
    FontConfigurationReading& operator=(const FontConfigurationReading&) = delete;

    void wait();

private:
    std::thread m_thread;
};
}  // namespace plaza::ui
