#pragma once

#include <chrono>
#include <cstdint>

namespace kq::device {

// What the log hears of a device that stops answering: the first failed request of a run, a
// reminder every kReminder while the run lasts, and the first success after it; not one record
// per poll. The caller keeps one per device and serialises its calls.
class FailureRun {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kReminder{5};

    enum class Say {
        First,    // the first failure of a run: log it
        Still,    // kReminder has passed since the last record of this run: log it again
        Nothing,  // the run goes on: nothing to say
    };

    // A request failed at `now`.
    Say failed(Clock::time_point now);
    // A request succeeded at `now`: true when it ends a run of failures, which failures() and
    // duration() then describe until the next failure.
    bool succeeded(Clock::time_point now);

    bool failing() const { return failing_; }
    // Failed requests of the current (or the last ended) run.
    std::uint64_t failures() const { return failures_; }
    // From the run's first failure to `now` (to its end, once it ended).
    Clock::duration duration(Clock::time_point now) const;

private:
    bool failing_ = false;
    std::uint64_t failures_ = 0;
    Clock::time_point since_{};
    Clock::time_point lastSaid_{};
    Clock::time_point ended_{};
};

}  // namespace kq::device
