/*
 * Gives the inspector its two clocks: the system one wraps TDateTime::now and one single-shot
 * QTimer per txTimer, and the manual one counts milliseconds from a fixed day and keeps its live
 * timers in a list. Manual timers enter that list when made and leave it when destroyed; a clock
 * that dies first detaches them.
 */
#include "xlib/ui/inspector/ix_clock.h"

#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/text/no_destructor.h"

namespace kq::ui {

namespace {

class QtTimer : public txTimer {
public:
    explicit QtTimer(std::function<void()> fire) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [f = std::move(fire)] { f(); });
    }
    void start(int ms) override {
        // Kept so interval() answers the last start, 0 before any.
        interval_ = ms;
        timer_.start(ms);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    int interval() const override { return interval_; }

private:
    QTimer timer_;
    int interval_ = 0;
};

class SystemClock : public txClock {
public:
    TDateTime now() const override { return TDateTime::now(); }
    std::unique_ptr<txTimer> newTimer(std::function<void()> fire) override {
        return std::make_unique<QtTimer>(std::move(fire));
    }
};

// Turns nowMs_ into TDateTime's days: 43,200,000 ms adds 0.5.
constexpr double kMsPerDay = 86'400'000.0;

}  // namespace

txClock& systemClock() {
    // Never destroyed, so it stays usable during static teardown.
    static kq::NoDestructor<SystemClock> clock;
    return *clock;
}

class txManualClock::Timer : public txTimer {
public:
    Timer(txManualClock* clock, std::function<void()> fire)
        : clock_(clock), fire_(std::move(fire)) {
        clock_->timers_.push_back(this);
    }
    ~Timer() override {
        if (clock_) std::erase(clock_->timers_, this);
    }
    void start(int ms) override {
        interval_ = ms;
        // A negative interval is due at once: start(-5) at nowMs_ 100 gives due_ 100; a detached
        // timer stays inactive.
        due_ = clock_ ? clock_->nowMs_ + std::max(ms, 0) : 0;
        active_ = clock_ != nullptr;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    int interval() const override { return interval_; }

    txManualClock* clock_;
    std::function<void()> fire_;
    std::int64_t due_ = 0;
    int interval_ = 0;
    bool active_ = false;
};

txManualClock::txManualClock() : startDays_(45292.0) {}

txManualClock::~txManualClock() {
    // Timers may outlive the clock (an inspector destroyed after it); they then never fire.
    for (Timer* t : timers_) {
        t->clock_ = nullptr;
        t->active_ = false;
    }
}

TDateTime txManualClock::now() const {
    return TDateTime(startDays_ + static_cast<double>(nowMs_) / kMsPerDay);
}

std::unique_ptr<txTimer> txManualClock::newTimer(std::function<void()> fire) {
    return std::make_unique<Timer>(this, std::move(fire));
}

void txManualClock::advance(std::int64_t ms) {
    // Time never moves back: a negative ms is taken as 0.
    const std::int64_t target = nowMs_ + std::max<std::int64_t>(ms, 0);
    for (;;) {
        // The earliest timer due by the target; of two due together, the one made first.
        Timer* next = nullptr;
        for (Timer* t : timers_) {
            if (t->active_ && t->due_ <= target && (!next || t->due_ < next->due_)) next = t;
        }
        if (!next) break;
        nowMs_ = std::max(nowMs_, next->due_);
        // Cleared before the call so the handler may re-arm it; each pass rescans timers_ since
        // handlers can add or remove timers.
        next->active_ = false;
        // The handler may destroy timers (and this one): call a copy.
        std::function<void()> fire = next->fire_;
        fire();
    }
    // Ends at the target whether or not a timer fired: advance(250) from 0 with one due at 100
    // fires it at 100, then leaves nowMs_ at 250.
    nowMs_ = target;
}

int txManualClock::pending() const {
    return static_cast<int>(
        std::count_if(timers_.begin(), timers_.end(), [](const Timer* t) { return t->active_; }));
}

}  // namespace kq::ui
