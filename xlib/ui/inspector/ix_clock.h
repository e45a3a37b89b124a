#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/reflection/tdatetime.h"

// Time as the property inspector sees it: the current date-time (change highlighting) and
// one-shot timers (sizing and re-reading). The system clock uses the wall clock and Qt timers
// of the UI thread; a manual clock lets tests move time by hand, so timed behaviour is tested
// without waiting.

namespace kq::ui {

// A one-shot timer: start() arms it (re-arming a running one moves it), it fires once and is
// then inactive.
class txTimer {
public:
    virtual ~txTimer() = default;
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The interval of the last start, 0 before any.
    virtual int interval() const = 0;
};

class txClock {
public:
    virtual ~txClock() = default;
    virtual TDateTime now() const = 0;
    // A stopped timer that calls `fire` when it runs out.
    virtual std::unique_ptr<txTimer> newTimer(std::function<void()> fire) = 0;
};

// A tree that keeps the time of what it shows (the inspector does): its nodes' side data asks it
// for the time of a change.
class txClockSource {
public:
    virtual txClock& clock() const = 0;

protected:
    ~txClockSource() = default;
};

// Wall-clock time and Qt timers; one for the process.
txClock& systemClock();

// Time that moves only when told. Timers fire in the order they run out, inside advance(),
// each with now() at its own time. UI thread only.
class txManualClock : public txClock {
public:
    // Starts at 2024-01-01 00:00.
    txManualClock();
    ~txManualClock() override;

    TDateTime now() const override;
    std::unique_ptr<txTimer> newTimer(std::function<void()> fire) override;

    // Moves time forward by `ms` (0 or more), firing the timers that run out on the way.
    void advance(std::int64_t ms);
    // Milliseconds moved since construction.
    std::int64_t elapsed() const { return nowMs_; }
    // Timers armed and not yet run out.
    int pending() const;

private:
    class Timer;
    friend class Timer;
    double startDays_;
    std::int64_t nowMs_ = 0;
    std::vector<Timer*> timers_;
};

}  // namespace kq::ui
