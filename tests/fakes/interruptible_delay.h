#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kq::fakes {

// A reply delay that a stopping server can cut short, so stop() never waits out a delay.
class InterruptibleDelay {
public:
    // Sleeps for delay unless interrupt() comes first.
    void sleep(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, delay, [&] { return interrupted_; });
    }
    void interrupt() {
        {
            std::lock_guard lock(mutex_);
            interrupted_ = true;
        }
        wake_.notify_all();
    }
    void rearm() {
        std::lock_guard lock(mutex_);
        interrupted_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
};

}  // namespace kq::fakes
