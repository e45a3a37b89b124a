#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kq::json {

// Appends `text` (UTF-8) as pure ASCII: quote, backslash and control characters below 32 as
// \u00XX, every non-ASCII character as its UTF-16 code units in upper-case \uXXXX. A byte that is
// not valid UTF-8 goes out as \uFFFD.
void AppendEscaped(std::string& out, std::string_view text);

// The same at `out`, which has room for kEscapedGrowth bytes per byte of `text`; returns the end
// of what was written.
constexpr std::size_t kEscapedGrowth = 6;
char* WriteEscaped(char* out, std::string_view text);

// Undoes JSON escapes in `raw` (the text between the quotes) and appends the UTF-8 result. Throws
// XJSONError "Unexpected end of string" or "Invalid code at position N" (N: 1-based position of
// the backslash). A lone surrogate becomes U+FFFD.
void AppendUnescaped(std::string& out, std::string_view raw);

}  // namespace kq::json
