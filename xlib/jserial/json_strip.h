#pragma once

#include <string>
#include <string_view>

namespace kq::jserial {

// Removes the white space outside complete string literals, the front end's one regular
// expression replacement: the pattern ("(?:[^"\\]|\\.)*")|\s+ replaced by $1, UTF-8, every
// Unicode line break counting as a line break, no empty matches. A complete literal is copied
// as it is; a run of space, tab, line feed, vertical tab, form feed or carriage return outside
// one is removed; a literal that is never closed, or holds a backslash right before a line
// break, does not count: its quote is copied and its white space removed. Bytes that are not
// UTF-8 are taken as U+FFFD first. Throws kq::regex::RegexError when PCRE2 refuses the text,
// among others for a string literal of more than about half a million characters (the
// matcher's memory is bounded).
std::string StripJsonWhitespace(std::string_view text);

}  // namespace kq::jserial
