#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "xlib/core/platform_thread.h"
#include "xlib/core/txnotify_event.h"

class txthread;

// The thread manager: keeps the loop threads in registration order and, every 500 ms on its own
// thread, counts them by state and frees those marked canfree. Frees happen outside its lock.
class TTM : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ThreadCount READ ThreadCount)
    Q_PROPERTY(int ThreadsTerminated READ ThreadsTerminated)
    Q_PROPERTY(int ThreadsFinished READ ThreadsFinished)
    Q_PROPERTY(int ThreadsCanFree READ ThreadsCanFree)
    Q_PROPERTY(int ThreadsDOA READ ThreadsDOA)
    Q_PROPERTY(int LastKill READ LastKill)

public:
    static constexpr std::chrono::milliseconds kPassInterval{500};

    TTM();
    ~TTM() override;  // stops the manager's thread (bounded by one free in progress)

    // Registers a thread and names it class name + " - " + the number of registered threads.
    void Add(txthread* athread);
    // Takes a thread off the list; a thread destroyed by anyone but the manager calls this.
    void Remove(txthread* athread);
    // The next pass frees every registered thread and ends the manager.
    void CanKillAll();

    void Start() { thread_.Start(); }
    // Asks the manager's thread to end and waits for it (bounded by one free in progress); true
    // once it has ended.
    bool Stop();
    // Sets kill on every registered thread without freeing any.
    void KillRegistered();

    std::vector<txthread*> Threads() const;  // snapshot, registration order
    std::vector<txthread*> ToFree() const;   // snapshot of the current pass's picks

    int ThreadCount() const { return threadCount_; }
    int ThreadsTerminated() const { return threadsTerminated_; }
    int ThreadsFinished() const { return threadsFinished_; }
    int ThreadsCanFree() const { return threadsCanFree_; }
    int ThreadsDOA() const { return threadsDOA_; }
    int LastKill() const { return lastKill_; }
    // Passes completed so far; lets callers wait for "the next pass" without sleeping.
    long Passes() const { return passes_; }

    txNotifyEvent OnNew;   // fired with the thread after each registration; set before Start
    txNotifyEvent OnFree;  // declared for completeness, never fired

private:
    void run();
    bool pass();  // false when the manager must end

    kq::core::PlatformThread thread_;
    mutable std::mutex mutex_;  // guards threads_ and toFree_
    std::vector<txthread*> threads_;
    std::vector<txthread*> toFree_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> killAll_{false};
    std::atomic<int> threadCount_{0}, threadsTerminated_{0}, threadsFinished_{0};
    std::atomic<int> threadsCanFree_{0}, threadsDOA_{0}, lastKill_{0};
    std::atomic<long> passes_{0};
};

// The process-wide manager; null before startThreadManager and after shutdownThreadManager.
TTM* TM();

namespace kq::core {

// Creates TM and starts its thread; part of the program's explicit start-up. No-op when running.
void startThreadManager();
// Stops TM's thread, sets kill on every thread still registered (their owners free them) and
// deletes TM. Part of the program's ordered shutdown.
void shutdownThreadManager();

// Used by loop threads: register with TM when it runs, and leave it when freed.
void registerThread(txthread* thread);
void unregisterThread(txthread* thread);

}  // namespace kq::core
