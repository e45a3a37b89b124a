/*
 * Keeps the entries sorted by compareNoCase. That way add, contains and remove each find their
 * slot by one binary search and then test only that slot for a match that ignores case.
 */
#include "xlib/settings/nocase_string_list.h"

#include <algorithm>

#include "platform/text/ascii_text.h"

using kq::settings::NoCaseStringList;
using kq::text::compareNoCase;

// Returns the first entry not less than text. With "Beta" stored, "beta" lands on it and "alpha"
// lands before it.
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
