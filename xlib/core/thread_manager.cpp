/*
 * Keeps the process-wide TTM, which records txthread pointers and runs a pass on its own thread
 * every kPassInterval or when woken. Each pass counts threads by state under mutex_, takes the
 * ones to free (canfree, or all after CanKillAll) and null entries off the list, then frees them
 * outside the lock. managerMutex guards gManager, mutex_ the lists, and wakeMutex_ with wake_ only
 * paces the loop.
 */
#include "xlib/core/thread_manager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/text/thread_name.h"
#include "xlib/core/txthread.h"
#include "zorv/client/tlogtest.h"

using kq::log::zorvOf;

namespace {

// Guards the TM pointer. Lock order: this mutex, then the manager's own lock; nobody waits for a
// thread while holding either.
// Re-entrant: an OnNew handler may create a loop thread.
std::recursive_mutex& managerMutex() {
    static std::recursive_mutex m;
    return m;
}
TTM* gManager = nullptr;

}  // namespace

TTM::TTM() : thread_([this] { run(); }) {}

TTM::~TTM() {
    Stop();
}

void TTM::Add(txthread* athread) {
    if (!athread) return;
    std::string name;
    try {
        std::size_t count = 0;
        {
            std::lock_guard lock(mutex_);
            threads_.push_back(athread);
            count = threads_.size();
        }
        // With three threads registered, a subclass Foo is named "Foo - 3"; after removals a
        // number can repeat.
        name = std::string(athread->metaObject()->className()) + " - " + std::to_string(count);
        athread->setname(QString::fromStdString(name));
        // OnNew runs outside mutex_, so a handler may register another thread; anything it throws
        // is logged, not passed on.
        if (OnNew) OnNew(athread);
    } catch (const std::exception& e) {
        zorvOf(*this).error("TTM.Add", name + ": " + e.what());
    } catch (...) {
        zorvOf(*this).error("TTM.Add", name + ": unknown exception");
    }
}

void TTM::Remove(txthread* athread) {
    std::lock_guard lock(mutex_);
    threads_.erase(std::remove(threads_.begin(), threads_.end(), athread), threads_.end());
}

void TTM::CanKillAll() {
    // The waiter checks killAll_ under wakeMutex_, and this notify comes after setting it under
    // that mutex, so the wake-up cannot be lost.
    killAll_ = true;
    std::lock_guard lock(wakeMutex_);
    wake_.notify_all();
}

bool TTM::Stop() {
    {
        std::lock_guard lock(wakeMutex_);
        stop_ = true;
        wake_.notify_all();
    }
    // A free in progress is bounded by txthread::kFreeTimeout.
    return thread_.WaitFor(txthread::kFreeTimeout + std::chrono::seconds(1));
}

void TTM::KillRegistered() {
    std::lock_guard lock(mutex_);
    for (txthread* t : threads_)
        if (t) t->setkill(true);
}

std::vector<txthread*> TTM::Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

std::vector<txthread*> TTM::ToFree() const {
    std::lock_guard lock(mutex_);
    return toFree_;
}

void TTM::run() {
    kq::nameThisThread("thread manager");
    // pass runs before any wait, so the first pass comes at once; false, after a kill-all pass,
    // ends the loop.
    while (!stop_ && pass()) {
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock, kPassInterval, [this] { return stop_ || killAll_; });
    }
}

bool TTM::pass() {
    lastKill_ = 0;
    int count = 0, terminated = 0, finished = 0, canFree = 0, doa = 0;
    // Read once, so picking and the final answer agree even if CanKillAll arrives mid-pass.
    const bool killAll = killAll_;
    std::vector<txthread*> picked;
    {
        std::lock_guard lock(mutex_);
        for (txthread* t : threads_) {
            if (!t) {
                ++doa;
                zorvOf(*this).Send("Nil thread in threadlist");
                continue;
            }
            // The states are counted exclusively in this order: a finished thread that is also
            // canfree counts as canFree only.
            if (t->canfree())
                ++canFree;
            else if (t->Finished())
                ++finished;
            else if (t->Terminated())
                ++terminated;
            else
                ++count;
            if (t->canfree() || killAll) picked.push_back(t);
        }
        // The picks leave the list now, so that nobody else frees them while we do.
        std::erase_if(threads_, [&](txthread* t) {
            return !t || std::find(picked.begin(), picked.end(), t) != picked.end();
        });
        toFree_ = picked;
    }
    threadCount_ = count;
    threadsTerminated_ = terminated;
    threadsFinished_ = finished;
    threadsCanFree_ = canFree;
    if (!picked.empty()) threadsDOA_ = doa;

    for (txthread* t : picked) {
        const std::string name = t->name().toStdString();
        zorvOf(*this).Send("Killing " + name);
        bool freed = false;
        try {
            // Free runs without mutex_, so Add and Remove are not held up while a thread ends;
            // false means it did not end within its bound.
            freed = txthread::Free(t);
        } catch (const std::exception& e) {
            zorvOf(*this).Send("ToFree EXCEPTION " + name, e.what(), xNormal);
        } catch (...) {
            zorvOf(*this).Send("ToFree EXCEPTION " + name, "unknown exception", xNormal);
        }
        if (freed)
            ++lastKill_;
        else
            zorvOf(*this).Send("ToFree EXCEPTION " + name, "thread did not end in time", xNormal);
        std::lock_guard lock(mutex_);
        // Each pick leaves toFree_ once handled, so ToFree shows the ones still waiting.
        std::erase(toFree_, t);
    }
    ++passes_;
    if (killAll) {
        zorvOf(*this).Send("Bye");
        return false;
    }
    return true;
}

TTM* TM() {
    std::lock_guard lock(managerMutex());
    return gManager;
}

namespace kq::core {

void startThreadManager() {
    std::lock_guard lock(managerMutex());
    if (gManager) return;
    gManager = new TTM();
    gManager->Start();
}

void shutdownThreadManager() {
    TTM* manager = nullptr;
    {
        std::lock_guard lock(managerMutex());
        manager = gManager;
        gManager = nullptr;
        if (!manager) return;
        // The owners free what is left; the manager forgets them so it never touches them again.
        manager->KillRegistered();
        // Threads returns a copy, so Remove does not disturb this loop; afterwards the manager
        // holds no thread.
        for (txthread* t : manager->Threads()) manager->Remove(t);
    }
    // The wait happens outside managerMutex, as the lock order requires; on timeout the manager is
    // left allocated rather than deleted while its thread runs.
    if (manager->Stop())
        delete manager;
    else
        zorv().error("TTM", "manager did not stop in time; left running");
}

void registerThread(txthread* thread) {
    std::lock_guard lock(managerMutex());
    if (gManager) gManager->Add(thread);
}

void unregisterThread(txthread* thread) {
    std::lock_guard lock(managerMutex());
    if (gManager) gManager->Remove(thread);
}

}  // namespace kq::core
