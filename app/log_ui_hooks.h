#pragma once

#include "zorv/client/log_environment.h"

namespace kq::app {

// The logging client's UI: messages ("Zorv init failed ...") in a message box on the UI
// thread, the log viewer's "quit" as a quit of the event loop, and calls that must run on the
// UI thread (the watch thread's update event). All go through the hand-over service, so they
// are dropped once it has closed.
kq::log::LogUiHooks logUiHooks();

}  // namespace kq::app
