#include "design/font_reading.h"

#include <fontconfig/fontconfig.h>

namespace plaza::ui {
FontConfigurationReading::FontConfigurationReading() {
    // The configuration and the list of fonts, as Qt's font database asks for them later.
    m_thread = std::thread([] { (void)FcInit(); });
}

FontConfigurationReading::~FontConfigurationReading() { wait(); }

void FontConfigurationReading::wait() {
    if (m_thread.joinable()) m_thread.join();
}
}  // namespace plaza::ui
