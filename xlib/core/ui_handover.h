#pragma once

#include <chrono>
#include <functional>

#include "xlib/core/platform_thread.h"
#include "xlib/core/txthread.h"

namespace kq::core {

// What became of a hand-over.
enum class HandoverResult {
    Ran,      // the call ran on the UI thread and returned
    Failed,   // the call ran and threw; the exception was logged on the UI thread
    Dropped,  // the call did not run: the service was closed, or the UI did not take it in time
};

// The one road from worker threads to the UI thread. A worker's synchronous call runs on the UI
// thread while the worker waits; the UI thread, while it waits for a worker to end, keeps running
// that worker's calls, so a worker stopped in the middle of a hand-over can finish. At shutdown
// the service closes: pending calls are dropped and every waiting worker is released. Every wait
// is bounded. Calls never carry an exception across threads.
class UiHandover {
public:
    static constexpr std::chrono::milliseconds kCallTimeout{10000};

    virtual ~UiHandover() = default;

    // Runs `fn` on the UI thread and waits until it has run; on the UI thread it runs at once.
    // A call the UI thread has not started within `timeout` is withdrawn and Dropped.
    virtual HandoverResult call(std::function<void()> fn,
                                std::chrono::milliseconds timeout = kCallTimeout) = 0;
    // Queues `fn` for the UI thread and returns at once; false when the service is closed.
    virtual bool post(std::function<void()> fn) = 0;
    // On the UI thread: waits until `thread` has ended, at most `timeout`, running the calls that
    // thread hands over meanwhile (nothing else runs: no event-loop re-entry). True once it has
    // ended or when it never started. Off the UI thread it only waits.
    virtual bool waitServing(PlatformThread& thread, std::chrono::milliseconds timeout) = 0;
    bool waitServing(txthread& thread, std::chrono::milliseconds timeout) {
        return waitServing(thread.Thread(), timeout);
    }
    // Drops every pending call (its caller gets Dropped) and refuses new ones.
    virtual void close() = 0;
    virtual bool closed() const = 0;
    virtual bool isUiThread() const = 0;
};

// The program's service, installed by the start-up (not owned); null before and after.
UiHandover* uiHandover();
void setUiHandover(UiHandover* service);

// Through the installed service; Dropped / false when none is installed.
HandoverResult callOnUi(std::function<void()> fn,
                        std::chrono::milliseconds timeout = UiHandover::kCallTimeout);
bool postToUi(std::function<void()> fn);

// Stops and frees a worker from the UI thread: sets kill, serves the worker's hand-overs through
// the installed service while it ends, then frees it (txthread::Free); `timeout` bounds the
// whole stop.
bool freeServing(txthread* thread, std::chrono::milliseconds timeout = txthread::kFreeTimeout);

}  // namespace kq::core
