#pragma once

namespace kq::core {

// Keeps the windows alive while the UI thread waits for a peer (an HTTP transfer, the device's
// request lock): on the UI thread, and not already inside such a call, it runs what is pending
// there (the workers' hand-overs, timers, paints, window-system events) but no user input. Clicks
// and keys wait until the wait is over, so a second click cannot start a second request while
// the first runs. On any other thread, and before the application object exists, it does nothing.
// The start-up installs it as the HTTP layer's wait hook.
void serveUiWhileWaiting() noexcept;

// True while serveUiWhileWaiting runs events on this thread: code that would free what an outer
// event handler still uses (a button whose click is being handled) defers it instead.
bool servingUiWhileWaiting() noexcept;

}  // namespace kq::core
