/*
 * Converts between TDateTime day numbers, day milliseconds, calendar dates, ISO text and Unix
 * milliseconds. Calendar arithmetic runs on integer day counts (daysFromCivil, civilFromDays), so
 * dates and text need no C library call; only the step between wall clock and moment goes through
 * mktime and localtime_r in the process zone. dayMs and fromDayMs invert each other, negative day
 * numbers included, and every function that takes or gives a TDateTime passes through them.
 */
#include "xlib/services/files/fs_time.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/text/ascii_text.h"

namespace kq::services {

namespace {

// Rounds toward minus infinity: floorDiv(-1, 1000) is -1 where -1 / 1000 is 0, so a remainder
// taken with it is never negative.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls last in the year and doy needs no leap
    // test; January and February belong to the previous year.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Months 1 and 2 were counted in the March-based year, so they move into the next calendar
    // year here.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// 1900 is not a leap year and 2000 is; the tests compare remainders with 0, so years below zero
// are judged the same way.
bool isLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// A fixed count of digits at `pos`; false when they are not all there.
bool digits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    // On failure, value may hold a partial number while pos stays where it was; every caller then
    // gives up.
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

// Non-finite days give 0. Example: -1.25 splits into whole -1 and fraction 0.25, giving
// -86,400,000 + 21,600,000 = -64,800,000.
std::int64_t dayMs(TDateTime value) {
    if (!std::isfinite(value.days)) return 0;
    const double whole = std::trunc(value.days);
    // Before day 0 the whole part counts days back and the fraction still counts forward.
    const double fraction = std::fabs(value.days - whole);
    return static_cast<std::int64_t>(whole) * kMsPerDay +
           std::llround(fraction * static_cast<double>(kMsPerDay));
}

// Undoes dayMs: -64,800,000 gives day -1 and fraction 0.25, and because the day is negative the
// fraction is subtracted, which gives back -1.25.
TDateTime fromDayMs(std::int64_t ms) {
    const std::int64_t day = floorDiv(ms, kMsPerDay);
    const double fraction = static_cast<double>(ms - day * kMsPerDay) / kMsPerDay;
    const double whole = static_cast<double>(day);
    return TDateTime(day < 0 ? whole - fraction : whole + fraction);
}

std::string isoText(TDateTime value, char separator) {
    // Going through dayMs and floorDiv keeps inDay within one day, so hours stay from 0 to 23 even
    // for negative day numbers.
    const std::int64_t ms = dayMs(value);
    const std::int64_t day = floorDiv(ms, kMsPerDay);
    std::int64_t inDay = ms - day * kMsPerDay;
    const Civil c = civilFromDays(day - kUnixEpochDay);
    const int milli = static_cast<int>(inDay % 1000);
    inDay /= 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u%c%02d:%02d:%02d.%03d",
                  static_cast<long long>(c.year), c.month, c.day, separator,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                  static_cast<int>(inDay % 60), milli);
    return text;
}

std::string regionalText(TDateTime value) {
    return isoText(value, ' ');
}

std::optional<TDateTime> parseIsoText(std::string_view text) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
    if (!digits(text, pos, 4, year) || !expect(text, pos, '-') || !digits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !digits(text, pos, 2, day)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month))) {
        return std::nullopt;
    }
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
        ++pos;
        if (!digits(text, pos, 2, hour) || !expect(text, pos, ':') ||
            !digits(text, pos, 2, minute)) {
            return std::nullopt;
        }
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!digits(text, pos, 2, second)) return std::nullopt;
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                ++pos;
                int scale = 100;
                const std::size_t start = pos;
                // Each further digit weighs a tenth of the one before, and from the fourth digit
                // on the weight is 0, so ".1239" gives 123: the fraction is cut, not rounded.
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    milli += (text[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
                if (pos == start) return std::nullopt;
            }
        }
        // These ranges are checked only when a time was given; a second of 60 is refused.
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }
    bool zoned = false;
    int offsetMinutes = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
        zoned = true;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int hh = 0, mm = 0;
        if (!digits(text, pos, 2, hh)) return std::nullopt;
        const bool colon = pos < text.size() && text[pos] == ':';
        if (colon) ++pos;
        // After "+hh", minutes are read when a colon came or text remains: "+05" ends the offset,
        // "+0530" and "+05:30" read 30, and "+05:" fails.
        if ((colon || pos < text.size()) && !digits(text, pos, 2, mm)) return std::nullopt;
        if (hh > 23 || mm > 59) return std::nullopt;
        zoned = true;
        offsetMinutes = sign * (hh * 60 + mm);
    }
    // Any character left over, such as a second zone or a trailing space, rejects the whole text.
    if (pos != text.size()) return std::nullopt;

    const std::int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t inDay = ((hour * 60LL + minute) * 60 + second) * 1000 + milli;
    // Without a zone the fields already are wall-clock time, so the days since 1970 are shifted to
    // count from day 0 and used as they are.
    if (!zoned) return fromDayMs((days + kUnixEpochDay) * kMsPerDay + inDay);
    // With a zone, subtracting the offset gives the Unix moment: "10:00+02:00" is 08:00 UTC, which
    // fromUnixMs then turns into local wall-clock time.
    const std::int64_t unixMs = days * kMsPerDay + inDay - offsetMinutes * 60'000LL;
    return fromUnixMs(unixMs);
}

std::int64_t unixMsOfLocal(std::int64_t localDayMs) {
    const std::int64_t day = floorDiv(localDayMs, kMsPerDay);
    const std::int64_t inDay = localDayMs - day * kMsPerDay;
    const Civil c = civilFromDays(day - kUnixEpochDay);
    struct tm t {};
    t.tm_year = static_cast<int>(c.year - 1900);
    t.tm_mon = static_cast<int>(c.month) - 1;
    t.tm_mday = static_cast<int>(c.day);
    t.tm_hour = static_cast<int>(inDay / 3'600'000);
    t.tm_min = static_cast<int>(inDay / 60'000 % 60);
    t.tm_sec = static_cast<int>(inDay / 1000 % 60);
    // The value -1 lets mktime decide whether summer time applies to this wall-clock time.
    t.tm_isdst = -1;
    ::tzset();
    const time_t seconds = ::mktime(&t);
    // mktime works in whole seconds, so the milliseconds are added back from inDay.
    return static_cast<std::int64_t>(seconds) * 1000 + inDay % 1000;
}

std::int64_t localOfUnixMs(std::int64_t unixMs) {
    // floorDiv keeps milli between 0 and 999 before 1970: -1 ms becomes second -1 with milli 999.
    const std::int64_t seconds = floorDiv(unixMs, 1000);
    const std::int64_t milli = unixMs - seconds * 1000;
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    ::tzset();  // localtime_r need not look at TZ again by itself
    ::localtime_r(&t, &local);
    const std::int64_t day =
        daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) +
        kUnixEpochDay;
    return day * kMsPerDay + ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 +
           milli;
}

TDateTime fromUnixMs(std::int64_t unixMs) {
    return fromDayMs(localOfUnixMs(unixMs));
}

// Rounds to the millisecond through dayMs, then reads that wall-clock time in the current zone.
std::int64_t toUnixMs(TDateTime value) {
    return unixMsOfLocal(dayMs(value));
}

std::chrono::system_clock::time_point toSystemTime(TDateTime value) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(toUnixMs(value)));
}

std::optional<TDateTime> fileWriteTime(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    // Nanoseconds are cut, not rounded, to milliseconds; stat follows symbolic links.
    const std::int64_t ms =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return fromUnixMs(ms);
}

bool setFileWriteTime(const std::filesystem::path& file, TDateTime value, std::string& error) {
    const std::int64_t ms = toUnixMs(value);
    struct timespec times[2];
    // UTIME_OMIT keeps the access time as it is. times[1] is the modification time, and flags 0
    // make the call follow symbolic links.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(floorDiv(ms, 1000));
    // floorDiv keeps tv_nsec within 0 to 999,999,999 for times before 1970, as utimensat requires.
    times[1].tv_nsec = static_cast<long>((ms - floorDiv(ms, 1000) * 1000) * 1'000'000);
    if (::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0) return true;
    error = "cannot set the time of " + file.string() + ": " + kq::text::ErrorText(errno);
    return false;
}

}  // namespace kq::services
