#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/reflection/tdatetime.h"
#include "xlib/core/txnotify_event.h"
#include "xlib/core/txthread.h"

// A worker thread that runs Work again and again. After each pass it waits in whole-second steps
// until at least WaitMS has passed (500 -> 1 s, 1001 -> 2 s); WaitMS 0 means one pass. A negative
// WaitMS, which would loop without rest, is taken as the default 0 with a warning. Setting kill
// ends a wait at once and stops the loop.
//
// Built in two phases, because a base constructor can neither call a derived init nor see the
// derived class name: create<T>(...) constructs T, registers it with the thread manager (named
// "T - n"), runs init and starts it unless it was created suspended. Subclasses take a Construct
// as their first constructor argument and pass it on:
//     class tKQZ : public TXLoopThread { Q_OBJECT
//     public: explicit tKQZ(Construct c) : TXLoopThread(c, true) {} ... };
//     tKQZ* poller = TXLoopThread::create<tKQZ>();
// An exception escaping Work is logged and ends only this thread.
class TXLoopThread : public txthread {
    Q_OBJECT
    Q_PROPERTY(bool suspended READ suspended)
    Q_PROPERTY(bool started READ started)
    Q_PROPERTY(qint64 threadid READ threadid)
    Q_PROPERTY(int priority READ priority WRITE setpriority)
    Q_PROPERTY(int WaitMS READ WaitMS WRITE setWaitMS)
    Q_PROPERTY(bool Waiting READ Waiting)
    Q_PROPERTY(qint64 LoopCount READ LoopCount)
    Q_PROPERTY(TDateTime WaitStarted READ WaitStarted)
    Q_PROPERTY(TDateTime LoopStarted READ LoopStarted)
    Q_PROPERTY(TDateTime LoopEnded READ LoopEnded)
    Q_PROPERTY(QString LoopRunTime READ LoopRunTime)
    Q_PROPERTY(bool paused READ paused)
    Q_PROPERTY(bool StopWaiting READ StopWaiting WRITE setStopWaiting)
    Q_PROPERTY(bool enabled READ enabled WRITE setenabled)
    Q_PROPERTY(QString LR READ LR WRITE setLR)
    Q_PROPERTY(QString LR2 READ LR2 WRITE setLR2)
    // Watched by the watch thread.
    Q_CLASSINFO("Waiting@TW", "")
    Q_CLASSINFO("LoopCount@TW", "")
    Q_CLASSINFO("LoopEnded@TW", "")
    Q_CLASSINFO("LoopRunTime@TW", "")

public:
    // Proof that a thread is built through create; only TXLoopThread makes one.
    class Construct {
        friend class TXLoopThread;
        Construct() = default;
    };

    template <class T, class... Args>
    static T* create(Args&&... args) {
        static_assert(std::is_base_of_v<TXLoopThread, T>, "create builds loop threads");
        T* thread = new T(Construct{}, std::forward<Args>(args)...);
        thread->afterConstruction();
        return thread;
    }

    // The length of one whole-second wait step; tests shorten it. The step still counts as
    // 1000 ms against WaitMS.
    void setSleepStep(std::chrono::milliseconds step) { sleepStep_ = step; }
    // Sleep steps taken by the last wait between passes.
    int SleepsInLastWait() const { return sleepsInLastWait_; }
    // Text of the exception that ended the thread; empty when none did.
    std::string FatalException() const;

    void Pause();
    void UnPause();
    // Fires onFinish with this thread as Sender.
    void Finish();
    bool RequestPause() const { return requestPause_; }
    bool RequestUnPause() const { return requestUnPause_; }

    bool suspended() const { return Suspended(); }
    bool started() const { return Started(); }
    qint64 threadid() const { return Thread().ThreadId(); }
    int priority() const { return priority_; }
    void setpriority(int value) { priority_ = value; }
    int WaitMS() const { return waitMS_; }
    void setWaitMS(int value);
    bool Waiting() const { return waiting_; }
    qint64 LoopCount() const { return loopCount_; }
    TDateTime WaitStarted() const { return TDateTime(waitStarted_); }
    TDateTime LoopStarted() const { return TDateTime(loopStarted_); }
    TDateTime LoopEnded() const { return TDateTime(loopEnded_); }
    QString LoopRunTime() const;
    bool paused() const { return paused_; }
    bool StopWaiting() const { return stopWaiting_; }
    void setStopWaiting(bool value) { stopWaiting_ = value; }
    bool enabled() const { return enabled_; }
    void setenabled(bool value) { enabled_ = value; }
    QString LR() const;
    void setLR(const QString& value);
    QString LR2() const;
    void setLR2(const QString& value);

    txNotifyEvent onFinish;

protected:
    TXLoopThread(Construct, bool createsuspended);

    // The loop body; empty here.
    virtual void Work() {}
    // Runs once after construction, before the thread can start; empty here.
    virtual void init() {}

    void Execute() override;
    void Wake() override;

private:
    void afterConstruction();
    bool waitForUnPause();  // false when kill or terminate ended the pause
    void waitBetweenPasses();

    std::mutex waitMutex_;
    std::condition_variable wake_;
    std::atomic<bool> requestPause_{false};
    std::atomic<bool> requestUnPause_{false};
    std::atomic<bool> paused_{false};
    std::atomic<int> priority_{0};
    std::atomic<int> waitMS_{0};
    std::atomic<bool> waiting_{false};
    std::atomic<qint64> loopCount_{0};
    std::atomic<double> waitStarted_{0}, loopStarted_{0}, loopEnded_{0};
    std::atomic<bool> stopWaiting_{false};
    std::atomic<bool> enabled_{false};
    std::atomic<std::chrono::milliseconds> sleepStep_{std::chrono::milliseconds(1000)};
    std::atomic<int> sleepsInLastWait_{0};
    mutable std::mutex textMutex_;  // guards the texts below
    QString loopRunTime_, lr_, lr2_;
    std::string fatalException_;
};
