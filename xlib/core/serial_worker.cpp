/*
 * Runs posted jobs one at a time, in post order, on one named thread that starts on the first
 * accepted post. post, stop and run share mutex_ and changed_: post appends and signals, stop sets
 * stopped_ and takes the queue, and run pops the front job and runs it with the lock released,
 * running_ set meanwhile.
 */
#include "xlib/core/serial_worker.h"

#include <utility>

#include "platform/text/thread_name.h"
#include "zorv/client/tlogtest.h"

namespace kq::core {

// thread_ is declared last, so the name, lock and queue exist before run can start; the thread
// itself only starts in post.
SerialWorker::SerialWorker(std::string name) : name_(std::move(name)), thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
    stop();
    thread_.WaitFor(std::chrono::hours(1));  // the running job ends by its own bound
}

bool SerialWorker::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
    // An end listener added too late (a stop from another thread) runs here instead.
    if (!thread_.Started() && thread_.Start() && onEnded && thread_.AddEndListener(onEnded) == 0)
        onEnded();
    return true;
}

void SerialWorker::stop() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        // The swap leaves jobs_ empty, so run's wait sees only stopped_; the dropped jobs are
        // destroyed after the lock is released.
        dropped.swap(jobs_);
    }
    changed_.notify_all();
    // A thread that never started has no end listener, so onEnded runs here on the caller instead.
    if (!thread_.Started() && onEnded) onEnded();
}

bool SerialWorker::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool SerialWorker::busy() const {
    std::lock_guard lock(mutex_);
    return running_ || !jobs_.empty();
}

bool SerialWorker::ended() const {
    return stopped() && (!thread_.Started() || thread_.Finished());
}

bool SerialWorker::waitFor(std::chrono::milliseconds timeout) {
    return stopped() && thread_.WaitFor(timeout);
}

void SerialWorker::run() {
    kq::nameThisThread(name_);
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
        if (stopped_) break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            zorvCFG("SerialWorker").error(name_, e.what());
        } catch (...) {
            zorvCFG("SerialWorker").error(name_, "unknown failure");
        }
        job = nullptr;  // what it holds goes on this thread, before the next
        lock.lock();
        running_ = false;
    }
}

}  // namespace kq::core
