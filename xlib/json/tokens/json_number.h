#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kq::json {

// Appends `value` in the general format with 15 significant digits and "." as decimal point
// (1, 0.5, 0.0001, 1E-5, 1E15, 0.333333333333333), rounded to nearest; only where that would
// leave the double range (next to the largest double) toward zero, so that every text written
// reads back as a number (1.79769313486231E308). Not-a-number and the infinities have no JSON
// spelling and come out as null. Independent of the C locale.
void AppendDouble(std::string& out, double value);

// Appends the decimal digits of `value`.
void AppendInteger(std::string& out, std::int64_t value);

// The same at `out`, which has room for kMaxDoubleText or kMaxIntegerText bytes; they return the
// end of what was written.
constexpr std::size_t kMaxDoubleText = 40;
constexpr std::size_t kMaxIntegerText = 24;
char* WriteDouble(char* out, double value);
char* WriteInteger(char* out, std::int64_t value);

// Whole-text conversions used by the reader's numeric reads; blanks around the text and a leading
// "+" are accepted, nothing else beyond a plain decimal number. False when the text is not one.
bool ParseInt64(std::string_view text, std::int64_t& value);
bool ParseDouble(std::string_view text, double& value);
// True for an optional sign and digits only (blanks around allowed): a whole number in any range.
bool IsIntegerText(std::string_view text);

}  // namespace kq::json
