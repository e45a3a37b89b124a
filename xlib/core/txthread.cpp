/*
 * Runs a subclass's Execute body on a platform thread named for the operating system, and stops
 * and frees it. Setting kill or calling Terminate wakes the body through Wake. Free stops the
 * thread, waits with a bound, and deletes it only once the body has ended. The display name is
 * guarded by its own mutex, apart from the OS name.
 */
#include "xlib/core/txthread.h"

#include "platform/text/thread_name.h"
#include "xlib/core/thread_manager.h"
#include "zorv/client/tlogtest.h"

txthread::txthread(bool createSuspended)
    : thread_([this] {
          // This runs on the new thread, so osName_ must already be set when it starts;
          // metaObject() gives the most-derived class name.
          kq::nameThisThread(osName_.empty() ? metaObject()->className() : osName_);
          Execute();
      }),
      createSuspended_(createSuspended) {}

txthread::~txthread() = default;

void txthread::setkill(bool value) {
    kill_ = value;
    if (value) Wake();
}

QString txthread::name() const {
    std::lock_guard lock(nameMutex_);
    return name_;
}

void txthread::setname(const QString& value) {
    std::lock_guard lock(nameMutex_);
    name_ = value;
}

void txthread::Terminate() {
    thread_.Terminate();
    Wake();
}

void txthread::StartUnlessSuspended() {
    if (!createSuspended_) thread_.Start();
}

bool txthread::Free(txthread* thread, std::chrono::milliseconds timeout) {
    if (!thread) return true;
    // A thread cannot wait for its own end, and deleting here would destroy the object under the
    // running Execute.
    if (thread->thread_.IsCurrent()) {
        kq::log::zorvOf(*thread).error("Free",
                                       "called on the thread itself; left to the thread manager");
        thread->setcanfree(true);
        thread->setkill(true);
        return false;
    }
    // It leaves the manager's list before it is stopped and deleted.
    kq::core::unregisterThread(thread);
    thread->setkill(true);
    thread->Terminate();
    // On timeout it is not deleted, since the body may still use the object.
    if (!thread->thread_.WaitFor(timeout)) {
        kq::log::zorvOf(*thread).error(
            "Free", thread->name().toStdString() + " did not end in time; left running");
        return false;
    }
    delete thread;
    return true;
}
