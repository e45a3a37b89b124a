#include "xlib/services/files/fs_text.h"

#include <algorithm>

namespace kq::services {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string replaceFirstNoCase(std::string_view text, std::string_view what,
                               std::string_view with) {
    std::string out(text);
    if (what.empty()) return out;
    const auto at = lowerAscii(text).find(lowerAscii(what));
    if (at != std::string::npos) out.replace(at, what.size(), with);
    return out;
}

std::string replaceAll(std::string_view text, char from, char to) {
    std::string out(text);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

std::string withTrailing(std::string_view text, char end) {
    std::string out(text);
    if (out.empty() || out.back() != end) out.push_back(end);
    return out;
}

}  // namespace kq::services
