#pragma once

// The screens reader for a Qt GUI application: the one place below the UI layers that links
// Qt GUI.

#include <vector>

#include "platform/sysinfo/system_facts.h"

namespace kq::screens {

// Screens of the running QGuiApplication in its order, the primary one marked; none when the
// application is not a QGuiApplication or the caller is not on its thread.
std::vector<sysinfo::ScreenInfo> guiApplicationScreens();

// Makes guiApplicationScreens the system facts' screens reader. main calls it once the
// QApplication exists.
void installGuiScreensSource();

}  // namespace kq::screens
