#pragma once

// The only part of this library that touches Qt GUI: callers without a QGuiApplication get no
// screens and never need a display.

#include <vector>

#include "platform/sysinfo/system_facts.h"

namespace kq::sysinfo {

// Screens of the running QGuiApplication in its order, the primary one marked; none when the
// application is not a QGuiApplication or the caller is not on its thread.
std::vector<ScreenInfo> guiApplicationScreens();

}  // namespace kq::sysinfo
