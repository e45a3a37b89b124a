#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/reflection/tdatetime.h"

namespace kq::json {

// A calendar date and time of day as the serializer road reads and writes it in ISO 8601, with
// its own reader and writer (no process-wide formats, no time-zone database). Years 1 to 9999.
struct IsoDateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;

    // The wall-clock parts of a day count (TDateTime), rounded to the millisecond; nothing for a
    // value outside years 1 to 9999 or not finite.
    static std::optional<IsoDateTime> FromDateTime(TDateTime value);
    TDateTime toDateTime() const;

    // "yyyy-mm-ddThh:nn:ss.zzzZ": the parts as they are; the Z is written, no conversion made.
    std::string text() const;

    // Reads a date ("yyyy-mm-dd" or "yyyymmdd"), optionally followed by "T" and a time
    // ("hh:nn", "hh:nn:ss", "hhnnss", ...) with an optional fraction of a second ("." or ","
    // and digits) and then an optional zone: "Z" or an offset "+hh", "+hh:nn", "+hhnn" (or "-").
    // An offset is applied, so the answer is the UTC time; a text with Z or without a zone is
    // taken as it is. On failure the answer is nothing and `error` says why.
    static std::optional<IsoDateTime> Parse(std::string_view text, std::string& error);
};

// The serializer's date-time text of a day count: "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ".
// Throws std::range_error for a value outside years 1 to 9999.
std::string DateTimeToIso(TDateTime value);
// The day count of an ISO 8601 text (see IsoDateTime::Parse); nothing on failure.
std::optional<TDateTime> IsoToDateTime(std::string_view text, std::string& error);

}  // namespace kq::json
