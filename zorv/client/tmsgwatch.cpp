/*
 * Records message times as atomic millisecond stamps and turns them into local date-times only
 * when FirstMsg or LastMsg is read.
 */
#include "zorv/client/tmsgwatch.h"

#include <QDateTime>
#include <chrono>

namespace {

TDateTime localTime(std::int64_t unixMs) {
    if (unixMs == 0) return TDateTime();
    return TDateTime::fromQDateTime(QDateTime::fromMSecsSinceEpoch(unixMs));
}

}  // namespace

void TMsgWatch::msg() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::int64_t stamp = now == 0 ? 1 : now;  // 0 means "never"
    std::int64_t never = 0;
    // Only the call that still finds 0 stores its stamp, so FirstMsg stays at the earliest message
    // while LastMsg follows every call.
    firstMs_.compare_exchange_strong(never, stamp);
    lastMs_.store(stamp);
    count_.fetch_add(1, std::memory_order_relaxed);
}

TDateTime TMsgWatch::FirstMsg() const {
    return localTime(firstMs_.load());
}

TDateTime TMsgWatch::LastMsg() const {
    return localTime(lastMs_.load());
}
