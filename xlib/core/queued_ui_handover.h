#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "xlib/core/ui_handover.h"

namespace kq::core {

// The hand-over service without an event loop: the thread that constructs it is the UI thread,
// and that thread runs the queued calls itself (serve, or waitServing). Core tests use it as it
// is; the Qt service adds a wake-up of the Qt event loop.
class QueuedUiHandover : public UiHandover {
public:
    QueuedUiHandover();
    ~QueuedUiHandover() override;

    using UiHandover::waitServing;
    HandoverResult call(std::function<void()> fn,
                        std::chrono::milliseconds timeout = kCallTimeout) override;
    bool post(std::function<void()> fn) override;
    bool waitServing(PlatformThread& thread, std::chrono::milliseconds timeout) override;
    void close() override;
    bool closed() const override;
    bool isUiThread() const override;

    // On the UI thread: runs every call queued so far, in order; answers how many ran.
    int serve();
    // Calls queued and not yet started.
    std::size_t pending() const;

protected:
    // Tells the UI thread that a call is queued; runs under the service's lock, so it must only
    // post and return.
    virtual void wakeUi() {}

private:
    struct Entry;
    using EntryPtr = std::shared_ptr<Entry>;

    // Runs one entry taken off the queue; `lock` is held on entry and on return.
    void run(const EntryPtr& entry, std::unique_lock<std::mutex>& lock);
    EntryPtr enqueue(std::function<void()> fn);

    const std::thread::id uiThread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<EntryPtr> queue_;
    bool closed_ = false;
};

}  // namespace kq::core
