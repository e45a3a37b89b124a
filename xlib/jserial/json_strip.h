#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kq::jserial {

// Removes the white space outside complete string literals, in one pass over the text. The rules
// are those of the replacement of ("(?:[^"\\]|\\.)*")|\s+ by $1 (UTF-8, every Unicode line break
// counting as a line break, no empty matches): a complete literal is copied as it is; a run of
// space, tab, line feed, vertical tab, form feed or carriage return outside one is removed; a
// literal that is never closed, or holds a backslash right before a line break, does not count:
// its quote is copied and its white space removed. Bytes that are not UTF-8 are taken as U+FFFD
// first. The cost is linear in the text, and the only bound on the text is its file's.
std::string StripJsonWhitespace(std::string_view text);

// How much work a strip did: every byte the scan looked at, once per look. At most a small
// multiple of the text's length, whatever the text holds.
struct StripWork {
    std::size_t bytesLooked = 0;
};
std::string StripJsonWhitespace(std::string_view text, StripWork& work);

}  // namespace kq::jserial
