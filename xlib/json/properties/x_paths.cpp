/*
 * Matches property paths against the path lists. inList checks exact membership with ASCII case
 * ignored, and wildPrefixes lowers the "*" entries once so that startsWithAny only has to lower
 * the path. chopIndex removes an index segment from a path.
 */
#include "xlib/json/properties/x_paths.h"

#include <algorithm>

#include "platform/reflection/class_properties.h"
#include "platform/text/ascii_text.h"
#include "xlib/json/tokens/json_error.h"

namespace kq::json::paths {

bool inList(std::string_view path, const std::vector<std::string>& list) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) {
        return kq::text::equalsNoCase(entry, path);
    });
}

std::vector<std::string> wildPrefixes(const std::vector<std::string>& list) {
    std::vector<std::string> prefixes;
    for (const std::string& entry : list) {
        // The check must come before entry.back(), which is undefined on an empty string.
        if (entry.empty()) throw kq::json::XJSONError("Empty entry in the property path list");
        if (entry.back() == '*')
            prefixes.push_back(kq::text::lowerAscii(entry.substr(0, entry.size() - 1)));
    }
    // Sorting and then unique removes repeats: Root.A* and root.a* both become one root.a prefix.
    std::sort(prefixes.begin(), prefixes.end());
    prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
    return prefixes;
}

bool startsWithAny(std::string_view path, const std::vector<std::string>& prefixes) {
    const std::string low = kq::text::lowerAscii(path);
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
        // With a path shorter than the prefix, compare yields non-zero, so such a path never
        // matches.
        return low.compare(0, prefix.size(), prefix) == 0;
    });
}

std::string chopIndex(const std::string& path, std::string_view segment) {
    // Only a whole index segment counts (".Item" and digits up to the next "."), so a property
    // whose own name begins with the segment's text, like a list named Items, keeps its name.
    for (auto at = path.find(segment); at != std::string::npos; at = path.find(segment, at + 1)) {
        const auto digits = at + segment.size();
        const auto next = path.find('.', digits);
        // Any later occurrence also has no "." after it, so the search can stop here.
        if (next == std::string::npos) break;
        // For root.L.Item3.x and ".Item", the digits are "3" and the next "." is the one before x,
        // giving root.L.x. An empty digit run (next == digits) is no index.
        const bool isIndex =
            next > digits && std::all_of(path.begin() + static_cast<std::ptrdiff_t>(digits),
                                         path.begin() + static_cast<std::ptrdiff_t>(next),
                                         [](char c) { return c >= '0' && c <= '9'; });
        if (isIndex) return path.substr(0, at) + path.substr(next);
    }
    return path;
}

}  // namespace kq::json::paths
