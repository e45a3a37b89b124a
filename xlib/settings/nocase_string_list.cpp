#include "xlib/settings/nocase_string_list.h"

#include <algorithm>

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

int compareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(lower(a[i]));
        const auto y = static_cast<unsigned char>(lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::vector<std::string>::const_iterator NoCaseStringList::lowerBound(std::string_view text) const {
    return std::lower_bound(
        items_.begin(), items_.end(), text,
        [](const std::string& a, std::string_view b) { return compareNoCase(a, b) < 0; });
}

bool NoCaseStringList::add(std::string_view text) {
    const auto at = lowerBound(text);
    if (at != items_.end() && compareNoCase(*at, text) == 0) return false;
    items_.insert(at, std::string(text));
    return true;
}

bool NoCaseStringList::contains(std::string_view text) const {
    const auto at = lowerBound(text);
    return at != items_.end() && compareNoCase(*at, text) == 0;
}

bool NoCaseStringList::remove(std::string_view text) {
    const auto at = lowerBound(text);
    if (at == items_.end() || compareNoCase(*at, text) != 0) return false;
    items_.erase(at);
    return true;
}
