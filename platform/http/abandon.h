#pragma once

namespace kq::http {

// The program's stop for the HTTP layer: once abandonAll has run, every transfer of the process
// ends within a wake step (50 ms) as Cancelled, and every later one ends before it sends. Safe
// to call from a signal handler.
void abandonAll() noexcept;
bool abandoningAll() noexcept;
// Lets transfers run again: for tests that stop and start within one process.
void resumeAll() noexcept;

// Runs on a thread that waits for a transfer, at least every wake step (50 ms), between looks at
// the transfer. The UI's start-up installs one that keeps the window painted while the UI thread
// waits; it decides for itself on which threads it does anything. Must not throw. Null: none.
using WaitHook = void (*)();
void setWaitHook(WaitHook hook) noexcept;
WaitHook waitHook() noexcept;

}  // namespace kq::http
