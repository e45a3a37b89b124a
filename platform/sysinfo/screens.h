#pragma once

// The screens come through a hook: this library links QtCore only, and the GUI layer that owns
// the screens installs the reader at start-up (platform/screens).

#include <functional>
#include <vector>

#include "platform/sysinfo/system_facts.h"

namespace kq::sysinfo {

// Answers the screens in their order, the primary one marked. The reader decides which threads
// may see them; it may throw (the caller then gets none).
using ScreensSource = std::function<std::vector<ScreenInfo>()>;

// Installs the reader (null takes it out). Safe from any thread.
void setScreensSource(ScreensSource source);
// The installed reader's screens; none when no reader is installed. Exceptions pass through.
std::vector<ScreenInfo> currentScreens();

}  // namespace kq::sysinfo
