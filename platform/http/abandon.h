#pragma once

namespace kq::http {

// The program's stop for the HTTP layer: once abandonAll has run, every transfer of the process
// ends within a wake step (50 ms) as Cancelled, and every later one ends before it sends. Safe
// to call from a signal handler.
void abandonAll() noexcept;
bool abandoningAll() noexcept;
// Lets transfers run again: for tests that stop and start within one process.
void resumeAll() noexcept;

}  // namespace kq::http
