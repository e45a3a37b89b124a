#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kq::core {

// One OS thread that runs one body once, with a terminate flag the body polls, a wait for its
// end and listeners for that end; txthread builds on it. The owner must see the body end
// (WaitFor) before destroying it; the destructor only joins.
class PlatformThread {
public:
    using Body = std::function<void()>;
    using EndListener = std::function<void()>;

    explicit PlatformThread(Body body);
    ~PlatformThread();
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    // Starts the body; false when it was started before.
    bool Start();
    // Asks the body to stop; the body reads Terminated().
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Started() const { return started_; }
    // The body has ended.
    bool Finished() const { return finished_; }
    // Called on the thread itself.
    bool IsCurrent() const;
    std::thread::id Id() const;
    // Kernel thread id, 0 before the thread ran.
    std::int64_t ThreadId() const { return tid_; }

    // Waits until the body has ended; true at once when it never started. Not on the thread itself.
    bool WaitFor(std::chrono::milliseconds timeout);

    // Registers a listener that runs on this thread right after the body ends. Returns 0 (and adds
    // nothing) when the body has already ended. Removal is a barrier: once RemoveEndListener
    // returns, the listener is not running and will not run.
    int AddEndListener(EndListener listener);
    void RemoveEndListener(int handle);

private:
    void run();

    Body body_;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<std::int64_t> tid_{0};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::map<int, EndListener> listeners_;
    int nextListener_ = 1;
};

}  // namespace kq::core
