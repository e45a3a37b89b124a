/*
 * Runs a PlatformThread's body once on a std::thread. Start launches run, which records the kernel
 * id, runs the body, then marks it finished, wakes WaitFor and calls the end listeners, all under
 * mutex_. The destructor joins, or detaches when it runs on the thread itself.
 */
#include "xlib/core/platform_thread.h"

#include <unistd.h>

#include <utility>

namespace kq::core {

PlatformThread::PlatformThread(Body body) : body_(std::move(body)) {}

PlatformThread::~PlatformThread() {
    if (!thread_.joinable()) return;
    // A body ending on its own thread (the owner freed it from inside) cannot join itself.
    if (IsCurrent())
        thread_.detach();
    else
        thread_.join();
}

bool PlatformThread::Start() {
    std::lock_guard lock(mutex_);
    // started_ is set under mutex_, so two concurrent Start calls launch only one thread.
    if (started_) return false;
    started_ = true;
    // thread_ is assigned under mutex_, so IsCurrent and Id, which also lock, never read it
    // mid-assignment.
    thread_ = std::thread([this] { run(); });
    return true;
}

void PlatformThread::run() {
    tid_ = static_cast<std::int64_t>(::gettid());
    body_();
    std::lock_guard lock(mutex_);
    // finished_ changes under mutex_, so WaitFor's predicate cannot miss it, and an AddEndListener
    // after this point gets 0 instead of a listener that never runs.
    finished_ = true;
    ended_.notify_all();
    // Under the lock so that RemoveEndListener is a barrier.
    for (auto& [handle, listener] : listeners_) listener();
    listeners_.clear();
}

bool PlatformThread::IsCurrent() const {
    std::lock_guard lock(mutex_);
    return started_ && thread_.get_id() == std::this_thread::get_id();
}

std::thread::id PlatformThread::Id() const {
    std::lock_guard lock(mutex_);
    return thread_.get_id();
}

bool PlatformThread::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // A thread that never started counts as ended, so the owner may destroy it at once.
    if (!started_) return true;
    return ended_.wait_for(lock, timeout, [this] { return finished_.load(); });
}

int PlatformThread::AddEndListener(EndListener listener) {
    std::lock_guard lock(mutex_);
    if (finished_) return 0;
    const int handle = nextListener_++;
    listeners_.emplace(handle, std::move(listener));
    return handle;
}

void PlatformThread::RemoveEndListener(int handle) {
    std::lock_guard lock(mutex_);
    listeners_.erase(handle);
}

}  // namespace kq::core
