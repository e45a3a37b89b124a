#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "xlib/core/platform_thread.h"

namespace kq::core {

// One worker thread that runs the jobs given to it one after another, in the order given: the
// road by which the UI thread has a peer asked something without waiting for the answer (the
// job hands its result back through the hand-over service). The thread starts with the first
// job and carries `name` for the OS (at most 15 characters show). stop() drops the jobs not yet
// begun and ends the thread after the running one, which its owner makes short (a cancel flag
// on its request); nothing here ever waits for a job except waitFor.
//
//     kq::core::SerialWorker requests("KQZ requests");
//     requests.post([] { ... exchange, then postToUi(...) ... });
//     requests.stop();  // the owner frees it once ended() (onEnded tells when)
class SerialWorker {
public:
    using Job = std::function<void()>;

    explicit SerialWorker(std::string name);
    // Stops; joins a thread that is still running its last job.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Queues `job`; false (and the job dropped) once stopped.
    bool post(Job job);
    // Drops the queued jobs and ends the thread after the running one; new jobs are refused.
    void stop();
    bool stopped() const;
    // A job is queued or running.
    bool busy() const;
    // Stopped, and the thread has ended or never began.
    bool ended() const;
    // Waits (bounded) until ended; not on the worker itself.
    bool waitFor(std::chrono::milliseconds timeout);
    // The thread, for a wait that serves its hand-overs (UiHandover::waitServing).
    PlatformThread& thread() { return thread_; }
    // Runs on the worker right after its thread ends, or at once in stop() when it never began.
    // Set before the first post.
    std::function<void()> onEnded;

private:
    void run();

    const std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool stopped_ = false;
    bool running_ = false;  // a job is running
    PlatformThread thread_;
};

}  // namespace kq::core
