/*
 * Tracks one device's run of failed requests: failed counts each one and decides whether it is
 * worth logging, succeeded ends the run, and duration measures it.
 */
#include "app/device/failure_run.h"

namespace kq::device {

FailureRun::Say FailureRun::failed(Clock::time_point now) {
    if (!failing_) {
        failing_ = true;
        failures_ = 1;
        since_ = now;
        lastSaid_ = now;
        return Say::First;
    }
    ++failures_;
    // Exactly kReminder after the last record, a reminder is due.
    if (now - lastSaid_ < kReminder) return Say::Nothing;
    lastSaid_ = now;
    return Say::Still;
}

bool FailureRun::succeeded(Clock::time_point now) {
    if (!failing_) return false;
    failing_ = false;
    ended_ = now;
    return true;
}

FailureRun::Clock::duration FailureRun::duration(Clock::time_point now) const {
    if (failures_ == 0) return {};
    return (failing_ ? now : ended_) - since_;
}

}  // namespace kq::device
