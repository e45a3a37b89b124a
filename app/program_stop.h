#pragma once

namespace kq::app {

// Ends the program: every exchange with a peer in flight, on any thread, ends within 50 ms as
// cancelled (and every later one before it starts), and the event loop ends with `code`. The one
// road of every stop: the main window closed, SIGTERM or SIGINT, the log viewer's "quit".
// UI thread.
void stopProgram(int code = 0);

}  // namespace kq::app
