/*
 * Carries calls from worker threads to the UI thread. call and post put an Entry in queue_, wakeUi
 * (supplied by the subclass) asks the UI thread to serve, and serve or waitServing take entries
 * off and run them. Each Entry's state, guarded by mutex_ and announced on changed_, tells a
 * waiting caller whether its call ran, failed or was dropped. close drops whatever is queued and
 * refuses new calls. The UI thread is the one that constructed the object.
 */
#include "xlib/core/queued_ui_handover.h"

#include <algorithm>
#include <exception>
#include <string>

#include "zorv/client/tlogtest.h"

namespace kq::core {

namespace {

tlogtest& logger() {
    return zorvCFG("UiHandover");
}

}  // namespace

struct QueuedUiHandover::Entry {
    enum class State { Pending, Running, Ran, Failed, Dropped };
    std::function<void()> fn;
    std::thread::id from;
    State state = State::Pending;
};

QueuedUiHandover::QueuedUiHandover() : uiThread_(std::this_thread::get_id()) {}

QueuedUiHandover::~QueuedUiHandover() {
    close();
}

bool QueuedUiHandover::isUiThread() const {
    return std::this_thread::get_id() == uiThread_;
}

bool QueuedUiHandover::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::size_t QueuedUiHandover::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// The caller holds mutex_, and wakeUi runs with it held, so wakeUi must not lock mutex_ or run
// entries itself.
QueuedUiHandover::EntryPtr QueuedUiHandover::enqueue(std::function<void()> fn) {
    auto entry = std::make_shared<Entry>();
    entry->fn = std::move(fn);
    entry->from = std::this_thread::get_id();
    queue_.push_back(entry);
    changed_.notify_all();
    wakeUi();
    return entry;
}

// Runs fn with mutex_ released, so fn may post or call again and workers may queue meanwhile. The
// caller must hold the lock and gets it back locked.
void QueuedUiHandover::run(const EntryPtr& entry, std::unique_lock<std::mutex>& lock) {
    entry->state = Entry::State::Running;
    lock.unlock();
    bool ok = true;
    try {
        if (entry->fn) entry->fn();
    } catch (const std::exception& e) {
        ok = false;
        logger().error("handover", e.what());
    } catch (...) {
        ok = false;
        logger().error("handover", "unknown exception");
    }
    // Whatever the call captured goes on the UI thread, not on a worker that may have left.
    entry->fn = nullptr;
    lock.lock();
    entry->state = ok ? Entry::State::Ran : Entry::State::Failed;
    changed_.notify_all();
}

HandoverResult QueuedUiHandover::call(std::function<void()> fn, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (closed_) return HandoverResult::Dropped;
    // On the UI thread the call runs at once instead of queuing, because waiting for itself to
    // serve would never end; the timeout does not apply.
    if (isUiThread()) {
        auto entry = std::make_shared<Entry>();
        entry->fn = std::move(fn);
        run(entry, lock);
        return entry->state == Entry::State::Ran ? HandoverResult::Ran : HandoverResult::Failed;
    }
    const EntryPtr entry = enqueue(std::move(fn));
    // An entry leaves Pending when serve or waitServing takes it (Running) or when close drops it.
    const auto started = [&] { return entry->state != Entry::State::Pending; };
    if (!changed_.wait_for(lock, timeout, started)) {
        // Not taken in time: withdraw it, so that it can never run after we return.
        std::erase(queue_, entry);
        entry->state = Entry::State::Dropped;
        lock.unlock();
        logger().warn("handover", "not taken by the UI thread in time; dropped");
        return HandoverResult::Dropped;
    }
    // Once running it must finish: it may use what this worker handed over.
    changed_.wait(lock, [&] { return entry->state != Entry::State::Running; });
    switch (entry->state) {
        case Entry::State::Ran:
            return HandoverResult::Ran;
        case Entry::State::Failed:
            return HandoverResult::Failed;
        // Reached when close dropped the entry before the UI thread took it.
        default:
            return HandoverResult::Dropped;
    }
}

bool QueuedUiHandover::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    enqueue(std::move(fn));
    return true;
}

// Returns 0 off the UI thread, so a stray call cannot run entries on a worker.
int QueuedUiHandover::serve() {
    if (!isUiThread()) return 0;
    std::unique_lock lock(mutex_);
    // Only what is queued now: workers that keep posting cannot hold the UI thread here.
    std::size_t budget = queue_.size();
    int ran = 0;
    // Tests for an empty queue as well, since close or waitServing may empty it while a call runs
    // unlocked.
    while (budget-- > 0 && !queue_.empty()) {
        const EntryPtr entry = queue_.front();
        queue_.pop_front();
        run(entry, lock);
        ++ran;
    }
    return ran;
}

// Lets the UI thread wait for a worker to end while still running that worker's queued calls, so a
// worker blocked in call cannot deadlock the wait. Off the UI thread it only waits.
bool QueuedUiHandover::waitServing(PlatformThread& thread, std::chrono::milliseconds timeout) {
    if (!thread.Started()) return true;
    if (!isUiThread()) return thread.WaitFor(timeout);
    const std::thread::id worker = thread.Id();
    // The listener wakes the wait below when the body ends, instead of letting it sleep until the
    // deadline; handle 0 means the body had already ended.
    const int listener = thread.AddEndListener([this] {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    {
        std::unique_lock lock(mutex_);
        const auto fromWorker = [&] {
            return std::find_if(queue_.begin(), queue_.end(),
                                [&](const EntryPtr& e) { return e->from == worker; });
        };
        for (;;) {
            // Runs only this worker's entries, out of queue order; other workers' entries stay for
            // serve.
            if (const auto it = fromWorker(); it != queue_.end()) {
                const EntryPtr entry = *it;
                queue_.erase(it);
                run(entry, lock);
                continue;
            }
            if (thread.Finished()) break;
            const bool woken = changed_.wait_until(
                lock, deadline, [&] { return thread.Finished() || fromWorker() != queue_.end(); });
            if (!woken) break;
        }
    }
    // Removal is a barrier, so the listener cannot touch this object after the method returns.
    if (listener) thread.RemoveEndListener(listener);
    return thread.Finished();
}

void QueuedUiHandover::close() {
    std::size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        // Marking entries Dropped and notifying wakes workers blocked in call so they return
        // Dropped. An entry already Running has left queue_ and finishes normally.
        for (const EntryPtr& entry : queue_) entry->state = Entry::State::Dropped;
        dropped = queue_.size();
        queue_.clear();
        changed_.notify_all();
    }
    if (dropped > 0)
        logger().warn("close", "dropped " + std::to_string(dropped) + " pending hand-overs");
}

}  // namespace kq::core
