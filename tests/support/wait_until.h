#pragma once

#include <chrono>
#include <concepts>
#include <thread>

// Polls `done` until it holds or `bound` passes, `step` apart; for states that offer nothing to
// wait on. True when `done` held.
template <class Pred>
bool waitUntil(Pred&& done, std::chrono::milliseconds bound = std::chrono::seconds(5),
               std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// The same, running `between` (an event loop's pass, say) between the polls instead of sleeping.
template <class Pred, class Between>
requires std::invocable<Between&>
bool waitUntil(Pred&& done, std::chrono::milliseconds bound, Between&& between) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        between();
    }
    return true;
}
