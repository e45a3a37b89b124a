#include "xlib/ui/icons/icon_thread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/text/no_destructor.h"
#include "platform/text/thread_name.h"
#include "zorv/client/tlogtest.h"

namespace kq::ui {

namespace {

// One running thread; a stopped one that did not end in time is left to end alone.
struct Server {
    std::thread thread;
    bool ended = false;
};

struct IconThread {
    std::mutex mutex;
    std::condition_variable wake;   // a job, or a stop
    std::condition_variable ended;  // a server ended
    std::deque<std::function<void()>> jobs;
    std::shared_ptr<Server> current;
    std::uint64_t generation = 0;  // a server serves while this is the one it began with
    bool stopped = false;
    bool running = false;  // the current server is inside a job
};

IconThread& state() {
    static kq::NoDestructor<IconThread> t;
    return *t;
}

void runJob(std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        zorvCFG("txIcons").error("icon thread", e.what());
    } catch (...) {
        zorvCFG("txIcons").error("icon thread", "a job failed");
    }
    job = nullptr;  // its captures end here, on this thread
}

void serve(std::uint64_t generation, std::shared_ptr<Server> self) {
    kq::nameThisThread(kIconThreadName);
    IconThread& t = state();
    std::unique_lock lock(t.mutex);
    while (true) {
        t.wake.wait(lock, [&] { return t.generation != generation || !t.jobs.empty(); });
        if (t.generation != generation) break;
        std::function<void()> job = std::move(t.jobs.front());
        t.jobs.pop_front();
        t.running = true;
        lock.unlock();
        runJob(job);
        lock.lock();
        if (t.generation == generation) t.running = false;
    }
    self->ended = true;
    t.ended.notify_all();
}

}  // namespace

bool runOnIconThread(std::function<void()> job) {
    IconThread& t = state();
    std::lock_guard lock(t.mutex);
    if (t.stopped) return false;
    if (!t.current) {
        t.current = std::make_shared<Server>();
        t.current->thread = std::thread(serve, t.generation, t.current);
    }
    t.jobs.push_back(std::move(job));
    t.wake.notify_all();
    return true;
}

bool stopIconThread(std::chrono::milliseconds bound) {
    IconThread& t = state();
    std::deque<std::function<void()>> dropped;  // freed after the lock
    std::shared_ptr<Server> server;
    {
        std::unique_lock lock(t.mutex);
        t.stopped = true;
        ++t.generation;
        t.running = false;
        dropped.swap(t.jobs);
        server = std::exchange(t.current, nullptr);
        t.wake.notify_all();
        if (!server) return true;
        if (!t.ended.wait_for(lock, bound, [&] { return server->ended; })) {
            server->thread.detach();
            return false;
        }
    }
    server->thread.join();
    return true;
}

void resumeIconThread() {
    IconThread& t = state();
    std::lock_guard lock(t.mutex);
    t.stopped = false;
}

bool iconThreadBusy() {
    IconThread& t = state();
    std::lock_guard lock(t.mutex);
    return t.running || !t.jobs.empty();
}

}  // namespace kq::ui
