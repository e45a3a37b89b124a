/*
 * Converts between TDateTime day counts and ISO 8601 text without any library calendar code; day 0
 * is 1899-12-30 and the fraction is the time of day. DaysFromCivil and CivilFromDays map dates to
 * and from day numbers counted from 1970-01-01, and kEpoch shifts those to the TDateTime origin.
 * FromDateTime splits a day count into parts and text() prints them. Parse reads text through a
 * Cursor into parts and applies any zone offset, and toDateTime turns the parts back into a day
 * count. DateTimeToIso and IsoToDateTime chain these steps in each direction.
 */
#include "xlib/json/serializer/iso_date_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace kq::json {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so the leap day ends the year: January and February belong to
    // the year before.
    y -= m <= 2;
    // Floor division by 400 also for negative years, so each era is 400 years of 146097 days.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: z is a day number from 1970-01-01, split into the same March-based
// eras.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Adds back the year that January and February were counted in.
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// TDateTime day 0 as a day number from 1970-01-01; adding a TDateTime day count to it gives the
// input of CivilFromDays.
const std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);

// Gregorian leap rule: February of 2000 gives 29, February of 1900 gives 28. m must be 1 to 12.
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return kDays[m - 1];
}

// A cursor over the text with the small reads the grammar needs.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool atEnd() const { return i >= s.size(); }
    // Gives '\0' at the end, which matches no digit or separator the grammar takes, so reads past
    // the end just fail.
    char peek() const { return atEnd() ? '\0' : s[i]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++i;
        return true;
    }
    // Exactly `count` digits.
    bool digits(int count, int& out) {
        // On failure i stays after the digits read so far and out is unchanged; callers then fail
        // the whole parse.
        int v = 0;
        for (int k = 0; k < count; ++k) {
            const char c = peek();
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
            ++i;
        }
        out = v;
        return true;
    }
};

}  // namespace

std::optional<IsoDateTime> IsoDateTime::FromDateTime(TDateTime value) {
    // Bounds the magnitude before the integer conversions; the exact year range is checked after
    // the date is built.
    if (!std::isfinite(value.days) || std::fabs(value.days) > 3e6) return std::nullopt;
    const double whole = std::trunc(value.days);
    // The fraction's magnitude is the time of day on either side of the epoch: 0.5 gives
    // 43,200,000 ms, 12:00 on 1899-12-30; -1.25 gives day -1 (1899-12-29) at 06:00.
    std::int64_t ms = std::llround(std::fabs(value.days - whole) * kMsPerDay);
    auto dayCount = static_cast<std::int64_t>(whole);
    if (ms >= kMsPerDay) {  // rounding reached the next midnight
        ms -= kMsPerDay;
        dayCount += 1;
    }
    IsoDateTime t;
    CivilFromDays(kEpoch + dayCount, t.year, t.month, t.day);
    if (t.year < 1 || t.year > 9999) return std::nullopt;
    t.hour = static_cast<int>(ms / 3'600'000);
    t.minute = static_cast<int>(ms / 60'000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
}

TDateTime IsoDateTime::toDateTime() const {
    // Expects parts in range, as Parse and FromDateTime give them; the day is counted from kEpoch,
    // so 1899-12-30 gives 0.
    const auto whole = static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
    const double fraction =
        static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / kMsPerDay;
    // Before the epoch the time of day is added to the magnitude: -1.25 is the day before, 06:00.
    return TDateTime(whole < 0 ? whole - fraction : whole + fraction);
}

std::string IsoDateTime::text() const {
    char buf[40];
    // Fixed widths with zero padding; for parts in range the output always fits the buffer.
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", year, month, day, hour,
                  minute, second, millisecond);
    return buf;
}

std::optional<IsoDateTime> IsoDateTime::Parse(std::string_view text, std::string& error) {
    // Every failure gives the same message, quoting at most the first 64 bytes of the text.
    const auto fail = [&]() -> std::optional<IsoDateTime> {
        // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + string.
        error.assign(1, '"');
        error.append(text.substr(0, 64));
        error.append("\" is not a valid ISO 8601 date-time");
        return std::nullopt;
    };
    Cursor c{text};
    IsoDateTime t;
    if (!c.digits(4, t.year)) return fail();
    // The first separator chooses the form: with '-' after the year a second '-' is required,
    // without it the date is eight digits, so a mixed 2024-0131 fails.
    const bool extended = c.take('-');
    if (!c.digits(2, t.month)) return fail();
    if (extended && !c.take('-')) return fail();
    if (!c.digits(2, t.day)) return fail();
    // The calendar is checked before any time is read: 2023-02-29 fails, 2024-02-29 passes.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month))
        return fail();
    int offsetMinutes = 0;
    // Without T the time stays 00:00:00.000 and no zone is read, so 2024-01-01Z fails at the end
    // check.
    if (c.take('T')) {
        if (!c.digits(2, t.hour)) return fail();
        const bool colons = c.take(':');
        if (!c.digits(2, t.minute)) return fail();
        // Seconds are optional: with colons they need another ':', without colons they are read
        // when a digit follows the minutes.
        if (colons ? c.take(':') : (c.peek() >= '0' && c.peek() <= '9')) {
            if (!c.digits(2, t.second)) return fail();
            // Only the first three fraction digits count; the rest are read and dropped: .1239
            // gives 123 ms, .5 gives 500.
            if (c.take('.') || c.take(',')) {
                int scale = 100, count = 0;
                while (c.peek() >= '0' && c.peek() <= '9') {
                    if (count < 3) t.millisecond += (c.peek() - '0') * scale;
                    scale /= 10;
                    ++count;
                    ++c.i;
                }
                if (count == 0) return fail();
            }
        }
        // Ranges are checked after all parts are read, so 24:00 and 12:60 fail.
        if (t.hour > 23 || t.minute > 59 || t.second > 59) return fail();
        // Z names UTC, so nothing changes; a time without Z or an offset is also taken as written.
        if (c.take('Z')) {
        } else if (c.peek() == '+' || c.peek() == '-') {
            const int sign = c.peek() == '-' ? -1 : 1;
            ++c.i;
            int oh = 0, om = 0;
            if (!c.digits(2, oh)) return fail();
            if (c.take(':')) {
                if (!c.digits(2, om)) return fail();
            } else if (!c.atEnd() && !c.digits(2, om)) {
                return fail();
            }
            if (oh > 23 || om > 59) return fail();
            offsetMinutes = sign * (oh * 60 + om);
        }
    }
    if (!c.atEnd()) return fail();
    if (offsetMinutes != 0) {
        // Local time = UTC + offset, so UTC = local time - offset.
        const std::int64_t dayCount =
            DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
        // Whole minutes since 1970-01-01; seconds and milliseconds stay. For
        // 2024-01-01T01:30+02:00 this is that day's minutes less 30, which lands on 2023-12-31
        // 23:30.
        std::int64_t minutes = dayCount * 1440 + t.hour * 60 + t.minute - offsetMinutes;
        // Floor division, so a negative count before 1970 still leaves 0 to 1439 minutes in the
        // day.
        std::int64_t days = minutes >= 0 ? minutes / 1440 : (minutes - 1439) / 1440;
        minutes -= days * 1440;
        CivilFromDays(days, t.year, t.month, t.day);
        t.hour = static_cast<int>(minutes / 60);
        t.minute = static_cast<int>(minutes % 60);
        // The shift can leave the year range: 0001-01-01T00:30+01:00 fails.
        if (t.year < 1 || t.year > 9999) return fail();
    }
    return t;
}

std::string DateTimeToIso(TDateTime value) {
    const auto t = IsoDateTime::FromDateTime(value);
    if (!t) throw std::range_error("date-time value out of range");
    return t->text();
}

// error is set only when parsing fails; the value passes through the parts, so it keeps whole
// milliseconds.
std::optional<TDateTime> IsoToDateTime(std::string_view text, std::string& error) {
    const auto t = IsoDateTime::Parse(text, error);
    if (!t) return std::nullopt;
    return t->toDateTime();
}

}  // namespace kq::json
