#pragma once

// Property values as the inspector shows and edits them: one text per value by kind, and the
// strict way back from an edited text to a value that the reflection adapter then writes.
//
//   Integer, Int64    decimal ("-12")            Float      shortest exact form ("0.1", "1e+20")
//   Boolean           "True" / "False"           Enumeration its entry's name ("ixEdit")
//   Set               "[a,b]" (entry names)      String     the text      Char  the character
//   DateTime          "2024-05-01 13:45:00" (".250" added when there are milliseconds), empty
//                     for day zero (a time never set)
//   Color             "#AARRGGBB"                StringList the lines joined by CR LF
//   Variant           Qt's text of the variant (shown, never converted back)
//
// Back from a text, blanks around it are ignored and nothing else is loose: a number must be a
// whole number in decimal (a float may have a fraction and an exponent; no "nan" or "inf"), a
// Boolean is "true" or "false" in any letter case, an enumeration one of its names (letter case
// ignored), a set a list of its names with or without brackets, a date-time one of
// "yyyy-MM-dd", "yyyy-MM-dd hh:mm", "yyyy-MM-dd hh:mm:ss" and "yyyy-MM-dd hh:mm:ss.zzz" (or
// with "T" between date and time), a colour "#RRGGBB" (opaque) or "#AARRGGBB", a char exactly
// one UTF-16 unit; an empty date-time is day zero. A number outside the bounds its property
// declares (Q_CLASSINFO("port@min", "1"), "port@max") is refused with the range. A string is
// taken as it is, blanks included.

#include <optional>
#include <string>
#include <string_view>

#include "platform/reflection/property.h"
#include "platform/reflection/value.h"

namespace kq::ui {

// The text of `value` for a property like `p`; empty for monostate, Class and List.
std::string ixValueText(const kq::refl::Property& p, const kq::refl::Value& value);

struct ixParsed {
    std::optional<kq::refl::Value> value;
    std::string error;  // why the text was refused, when value is empty
};

// The value an edited text stands for, or why there is none.
ixParsed ixParseValue(const kq::refl::Property& p, std::string_view text);

}  // namespace kq::ui
