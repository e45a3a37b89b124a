#include "xlib/ui/icons/icon_thread.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/text/no_destructor.h"
#include "xlib/core/serial_worker.h"

namespace kq::ui {

namespace {

using kq::core::SerialWorker;

struct IconThread {
    std::mutex mutex;
    std::unique_ptr<SerialWorker> worker;  // made by the first job after a start
    // Stopped ones still in a job when their bound ran out: their thread still uses them, so they
    // stay here until a later stop finds them ended.
    std::vector<std::unique_ptr<SerialWorker>> left;
    bool stopped = false;
};

IconThread& state() {
    static kq::NoDestructor<IconThread> t;
    return *t;
}

// Takes the left workers that have ended out of `t`, to be freed after its lock.
std::vector<std::unique_ptr<SerialWorker>> takeEnded(IconThread& t) {
    std::vector<std::unique_ptr<SerialWorker>> ended;
    std::erase_if(t.left, [&](std::unique_ptr<SerialWorker>& w) {
        if (!w->ended()) return false;
        ended.push_back(std::move(w));
        return true;
    });
    return ended;
}

}  // namespace

bool runOnIconThread(std::function<void()> job) {
    IconThread& t = state();
    std::lock_guard lock(t.mutex);
    if (t.stopped) return false;
    if (!t.worker) t.worker = std::make_unique<SerialWorker>(kIconThreadName);
    return t.worker->post(std::move(job));
}

bool stopIconThread(std::chrono::milliseconds bound) {
    IconThread& t = state();
    std::unique_ptr<SerialWorker> worker;
    std::vector<std::unique_ptr<SerialWorker>> ended;  // joined after the lock
    {
        std::lock_guard lock(t.mutex);
        t.stopped = true;
        worker = std::move(t.worker);
        ended = takeEnded(t);
    }
    if (!worker) return true;
    worker->stop();
    if (worker->waitFor(bound)) return true;
    std::lock_guard lock(t.mutex);
    t.left.push_back(std::move(worker));
    return false;
}

void resumeIconThread() {
    IconThread& t = state();
    std::lock_guard lock(t.mutex);
    t.stopped = false;
}

bool iconThreadBusy() {
    IconThread& t = state();
    std::lock_guard lock(t.mutex);
    return t.worker && t.worker->busy();
}

}  // namespace kq::ui
