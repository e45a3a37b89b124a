#pragma once

#include <chrono>
#include <thread>

// Polls `done` until it holds or `bound` passes; for states that offer nothing to wait on.
template <class Pred>
bool waitUntil(Pred done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
