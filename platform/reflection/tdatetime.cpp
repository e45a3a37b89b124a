/*
 * Converts between TDateTime day counts and QDateTime by splitting a value into whole days from
 * the 1899-12-30 epoch and a time-of-day fraction measured in milliseconds, so that a round trip
 * keeps millisecond resolution.
 */
#include "platform/reflection/tdatetime.h"

#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
const QDate kEpoch(1899, 12, 30);

}  // namespace

TDateTime TDateTime::now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

TDateTime TDateTime::fromQDateTime(const QDateTime& dt) {
    if (!dt.isValid()) return TDateTime{};
    const double day = static_cast<double>(kEpoch.daysTo(dt.date()));
    const double fraction = static_cast<double>(dt.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Before the epoch the fraction is added to the magnitude: -1.25 is the day before, 06:00.
    return TDateTime(day < 0 ? day - fraction : day + fraction);
}

QDateTime TDateTime::toQDateTime() const {
    if (!std::isfinite(days)) return QDateTime();
    const double whole = std::trunc(days);
    // The fraction is taken as a magnitude, which keeps the pre-epoch rule: -1.25 gives whole -1,
    // fraction 0.25 and ms 21,600,000, so the result is 1899-12-29 06:00.
    const double fraction = std::fabs(days - whole);
    qint64 ms = std::llround(fraction * kMsPerDay);
    qint64 dayCount = static_cast<qint64>(whole);
    // A fraction a hair under 1, such as 0.9999999999, rounds to 86,400,000 ms; without this step
    // QTime would get an out-of-range time.
    if (ms >= kMsPerDay) {  // rounding reached the next midnight
        ms -= kMsPerDay;
        dayCount += 1;
    }
    return QDateTime(kEpoch.addDays(dayCount),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}
