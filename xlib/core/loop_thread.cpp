/*
 * Runs the loop of TXLoopThread. afterConstruction registers and initialises a newly built thread
 * and starts it. Execute then repeats Work, timing each pass, until kill or termination. Between
 * passes it pauses on request or waits in whole-second steps, both sleeping on wake_ under
 * waitMutex_. Flags are atomics, while the text properties are copied under textMutex_ so readers
 * on other threads never see a half-written string.
 */
#include "xlib/core/loop_thread.h"

#include <exception>
#include <string>

#include "xlib/core/thread_manager.h"
#include "zorv/client/log_format.h"
#include "zorv/client/tlogtest.h"

using kq::log::FormatUS;
using kq::log::zorvOf;

namespace {

// Whole milliseconds with "," between thousands, whatever the locale.
QString runTimeText(std::chrono::milliseconds ms) {
    // Falls back to plain digits when formatting fails, so 1234 ms reads "1234" instead of
    // "1,234".
    std::string text;
    if (!FormatUS("%.0n", {static_cast<double>(ms.count())}, text))
        text = std::to_string(ms.count());
    return QString::fromStdString(text);
}

}  // namespace

// Does nothing beyond the base, because anything needing the finished derived object has to wait
// for afterConstruction.
TXLoopThread::TXLoopThread(Construct, bool createsuspended) : txthread(createsuspended) {}

// Registration comes before init, which is why a throwing init must be undone with Free before the
// exception goes on. The thread can start only once init has returned.
void TXLoopThread::afterConstruction() {
    kq::core::registerThread(this);
    setkill(false);
    setcanfree(false);
    try {
        init();
    } catch (...) {
        // A half-built thread must not stay registered or run.
        txthread::Free(this);
        throw;
    }
    StartUnlessSuspended();
}

std::string TXLoopThread::FatalException() const {
    std::lock_guard lock(textMutex_);
    return fatalException_;
}

// Clears a pending UnPause first, so an older UnPause cannot cancel this pause. No notify is
// needed, because Execute tests requestPause_ at the top of each pass; a thread in its wait
// between passes pauses only after that wait.
void TXLoopThread::Pause() {
    requestUnPause_ = false;
    requestPause_ = true;
}

// Sets requestUnPause_ under waitMutex_ so the change cannot fall between the paused thread's
// predicate test and its sleep, which would lose the wake-up.
void TXLoopThread::UnPause() {
    requestPause_ = false;
    {
        std::lock_guard lock(waitMutex_);
        requestUnPause_ = true;
    }
    wake_.notify_all();
}

void TXLoopThread::Finish() {
    if (onFinish) onFinish(this);
}

QString TXLoopThread::LoopRunTime() const {
    std::lock_guard lock(textMutex_);
    return loopRunTime_;
}

void TXLoopThread::setWaitMS(int value) {
    if (value < 0) {
        zorvOf(*this).warn("WaitMS", std::to_string(value) + " is negative; the default 0 is used");
        value = 0;
    }
    waitMS_ = value;
}

QString TXLoopThread::LR() const {
    std::lock_guard lock(textMutex_);
    return lr_;
}

void TXLoopThread::setLR(const QString& value) {
    std::lock_guard lock(textMutex_);
    lr_ = value;
}

QString TXLoopThread::LR2() const {
    std::lock_guard lock(textMutex_);
    return lr2_;
}

void TXLoopThread::setLR2(const QString& value) {
    std::lock_guard lock(textMutex_);
    lr2_ = value;
}

void TXLoopThread::Wake() {
    // Taking the lock orders the flag change before the waiter's next test.
    { std::lock_guard lock(waitMutex_); }
    wake_.notify_all();
}

// Each pass bumps LoopCount and stamps LoopStarted and LoopEnded as TDateTime day values. Its run
// time is measured on the steady clock, so a wall-clock change cannot distort LoopRunTime. An
// exception from Work leaves the loop; its text is kept for FatalException.
void TXLoopThread::Execute() {
    try {
        while (!Terminated() && !kill()) {
            if (requestPause_ && !waitForUnPause()) break;
            ++loopCount_;
            loopStarted_ = TDateTime::now().days;
            const auto started = std::chrono::steady_clock::now();
            Work();
            loopEnded_ = TDateTime::now().days;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            {
                std::lock_guard lock(textMutex_);
                loopRunTime_ = runTimeText(ms);
            }
            // waitMS_ is read after Work, so setting WaitMS to 0 during a pass makes that pass the
            // last.
            if (waitMS_ == 0) break;
            waitBetweenPasses();
        }
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(textMutex_);
            fatalException_ = e.what();
        }
        zorvOf(*this).error("Work", e.what());
    } catch (...) {
        {
            std::lock_guard lock(textMutex_);
            fatalException_ = "unknown exception";
        }
        zorvOf(*this).error("Work", "unknown exception");
    }
    // Whether the loop ended by break or by exception, the properties must not go on reporting a
    // wait or a pause.
    waiting_ = false;
    paused_ = false;
}

bool TXLoopThread::waitForUnPause() {
    paused_ = true;
    // Kill and terminate end a pause too, so that freeing a paused thread cannot hang.
    std::unique_lock lock(waitMutex_);
    wake_.wait(lock, [this] { return requestUnPause_ || kill() || Terminated(); });
    lock.unlock();
    paused_ = false;
    // When kill or terminate ended the pause, the request flags are left as they were; only a real
    // UnPause clears them.
    if (kill() || Terminated()) return false;
    requestPause_ = false;
    requestUnPause_ = false;
    return true;
}

void TXLoopThread::waitBetweenPasses() {
    waitStarted_ = TDateTime::now().days;
    waiting_ = true;
    int sleeps = 0;
    // Each step counts as 1000 ms whatever sleepStep_ is, so the step count is WaitMS rounded up
    // to whole seconds. For WaitMS 2500, counter takes 0, 1000 and 2000, giving three steps.
    const std::int64_t waitMS = waitMS_;
    const auto step = sleepStep_.load();
    for (std::int64_t counter = 0; counter < waitMS; counter += 1000) {
        std::unique_lock lock(waitMutex_);
        // Only kill cuts a step short; a terminate request alone waits for the wait to end.
        wake_.wait_for(lock, step, [this] { return kill(); });
        // A step cut short by kill still counts, so SleepsInLastWait is the number of steps begun.
        ++sleeps;
        if (kill()) break;
    }
    sleepsInLastWait_ = sleeps;
    waiting_ = false;
}
