#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/reflection/tdatetime.h"

// Times of file records and local files, exact to the millisecond. A TDateTime is a local
// wall-clock time in days; its millisecond count ("day milliseconds") counts from 1899-12-30
// 00:00 on the same wall clock. Conversions to and from moments (Unix milliseconds, file times)
// go through the process's local time zone (TZ), as the file system's times do.
namespace kq::services {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
// Days from 1899-12-30 to 1970-01-01.
inline constexpr std::int64_t kUnixEpochDay = 25569;

// The date-time's milliseconds from day 0, rounded to the nearest (a day number holds them
// exactly for any date people use).
std::int64_t dayMs(TDateTime value);
TDateTime fromDayMs(std::int64_t ms);

// "2024-05-01T10:20:30.123" (`separator` between date and time); always with milliseconds.
std::string isoText(TDateTime value, char separator = 'T');
// The text file records carry for their times: "2024-05-01 10:20:30.123".
std::string regionalText(TDateTime value);
// ISO-8601: a date "YYYY-MM-DD", optionally 'T' or ' ' and "hh:mm", ":ss", a fraction of any
// length (cut to milliseconds) and a zone ("Z", "+hh", "+hhmm", "+hh:mm"). A text with a zone
// names a moment and becomes local wall-clock time; one without is wall-clock time already.
// Nothing for any other text.
std::optional<TDateTime> parseIsoText(std::string_view text);

// Local wall-clock day milliseconds <-> Unix milliseconds. A wall-clock time that occurs twice
// (the hour a clock is set back) takes the zone's first reading; one that does not occur (the
// hour skipped) is moved on by the gap, as mktime does.
std::int64_t unixMsOfLocal(std::int64_t localDayMs);
std::int64_t localOfUnixMs(std::int64_t unixMs);

TDateTime fromUnixMs(std::int64_t unixMs);
std::int64_t toUnixMs(TDateTime value);
std::chrono::system_clock::time_point toSystemTime(TDateTime value);

// The file's last-write time as local wall-clock time, cut to milliseconds; nothing when the
// file cannot be read.
std::optional<TDateTime> fileWriteTime(const std::filesystem::path& file);
// Sets the file's last-write time; false (and `error` set) on failure.
bool setFileWriteTime(const std::filesystem::path& file, TDateTime value, std::string& error);

}  // namespace kq::services
