/*
 * Small copy-and-edit helpers for path text; each returns a new string and leaves its input
 * untouched.
 */
#include "xlib/services/files/fs_text.h"

#include <algorithm>

namespace kq::services {

std::string replaceAll(std::string_view text, char from, char to) {
    std::string out(text);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

// Empty text gets `end` alone.
std::string withTrailing(std::string_view text, char end) {
    std::string out(text);
    if (out.empty() || out.back() != end) out.push_back(end);
    return out;
}

}  // namespace kq::services
