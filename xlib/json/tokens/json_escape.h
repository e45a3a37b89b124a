#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xlib/json/tokens/json_scan.h"

namespace kq::json {

// Appends `text` (UTF-8) as pure ASCII: quote, backslash and control characters below 32 as
// \u00XX, every non-ASCII character as its UTF-16 code units in upper-case \uXXXX. A byte that is
// not valid UTF-8 goes out as \uFFFD.
void AppendEscaped(std::string& out, std::string_view text);

// The same at `out`, which has room for kEscapedGrowth bytes per byte of `text`; returns the end
// of what was written.
constexpr std::size_t kEscapedGrowth = 6;
char* WriteEscaped(char* out, std::string_view text);

// The same, where `out` also has room for at least sixteen bytes: names and many texts are short
// and need no escape, and are then copied here in one go.
inline char* WriteEscapedShort(char* out, std::string_view text) {
    if (CopyShortPlain(text.data(), text.size(), out)) return out + text.size();
    return WriteEscaped(out, text);
}

// Whether every UTF-16 unit of `text` is ASCII (below 0x80).
bool IsAscii(std::u16string_view text);
// Writes `text` at `out` escaped as WriteEscaped would write the same text in UTF-8 when every
// unit is ASCII (IsAscii); `out` has room for kEscapedGrowth bytes per unit. Returns the end of
// what was written, or null at the first unit beyond ASCII (the room then holds a part).
char* WriteEscapedAscii(char* out, std::u16string_view text);

// The length of the valid UTF-8 sequence at text[i] and its code point in `cp`; 0 when the bytes
// there are not valid UTF-8 (overlong, a surrogate, beyond U+10FFFF or cut short).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, std::uint32_t& cp);

// Undoes JSON escapes in `raw` (the text between the quotes) and appends the UTF-8 result. Throws
// XJSONError "Unexpected end of string" or "Invalid code at position N" (N: 1-based position of
// the backslash). A lone surrogate becomes U+FFFD.
void AppendUnescaped(std::string& out, std::string_view raw);

}  // namespace kq::json
