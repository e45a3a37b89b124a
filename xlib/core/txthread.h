#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "xlib/core/platform_thread.h"

// A worker thread with a kill flag, a free-me flag and a name. Subclasses give the run body.
// Destroy it with Free, never with delete: the body must have ended before any destructor runs.
class txthread : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canfree READ canfree WRITE setcanfree)
    Q_PROPERTY(bool kill READ kill WRITE setkill)
    Q_PROPERTY(QString name READ name WRITE setname)

public:
    // How long Free waits for a body to end before it gives up and leaves the thread alive.
    static constexpr std::chrono::milliseconds kFreeTimeout{30000};

    bool canfree() const { return canfree_; }
    void setcanfree(bool value) { canfree_ = value; }
    bool kill() const { return kill_; }
    // Setting kill also wakes the thread from its waits.
    void setkill(bool value);
    // The flag itself, for a wait that watches it (an HTTP transfer's cancel flag).
    const std::atomic<bool>& killFlag() const { return kill_; }
    QString name() const;
    void setname(const QString& value);

    // Starts a thread created suspended; false when it was started before.
    bool Start() { return thread_.Start(); }
    // Asks the body to end; the body reads Terminated().
    void Terminate();
    bool Terminated() const { return thread_.Terminated(); }
    bool Started() const { return thread_.Started(); }
    bool Finished() const { return thread_.Finished(); }
    bool Suspended() const { return !thread_.Started(); }
    // Waits (bounded) until the body has ended; true at once for a thread never started.
    bool WaitFor(std::chrono::milliseconds timeout) { return thread_.WaitFor(timeout); }
    kq::core::PlatformThread& Thread() { return thread_; }
    const kq::core::PlatformThread& Thread() const { return thread_; }

    // Leaves the thread manager's list, sets kill, requests terminate, waits up to `timeout` for
    // the body to end and deletes the thread. Returns false (and leaves the thread alive, logged)
    // when the body does not end in time. Called on the thread itself it only marks the thread for
    // the manager (kill and canfree) and returns false.
    static bool Free(txthread* thread, std::chrono::milliseconds timeout = kFreeTimeout);

protected:
    explicit txthread(bool createSuspended);
    ~txthread() override;

    // The run body.
    virtual void Execute() = 0;
    // Ends the body's own waits early; called after kill or terminate is set.
    virtual void Wake() {}
    // Starts the thread unless it was created suspended.
    void StartUnlessSuspended();
    // The thread's name for the operating system (docs/map.md, threads); without one it is the
    // class name. Set in the constructor, before the thread starts.
    void setOsName(std::string name) { osName_ = std::move(name); }

private:
    kq::core::PlatformThread thread_;
    const bool createSuspended_;
    std::string osName_;
    std::atomic<bool> canfree_{false};
    std::atomic<bool> kill_{false};
    mutable std::mutex nameMutex_;
    QString name_;
};
