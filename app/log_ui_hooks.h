#pragma once

namespace kq::app {

// Gives the logging client its UI: messages ("Zorv init failed ...") in a message box on the UI
// thread, and the log viewer's "quit" as a quit of the event loop. Both go through the
// hand-over service, so they are dropped once it has closed.
void installLogUiHooks();
void removeLogUiHooks();

}  // namespace kq::app
