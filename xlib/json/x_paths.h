#pragma once

#include <string>
#include <string_view>
#include <vector>

// Path-list rules shared by the property writer and reader.
namespace xjson::paths {

std::string lower(std::string_view text);
// The path equals an entry, ASCII letters compared without case.
bool inList(std::string_view path, const std::vector<std::string>& list);
// Lower-cased prefixes of the entries that end in "*", sorted, without duplicates. Throws
// XJSONError on an empty entry.
std::vector<std::string> wildPrefixes(const std::vector<std::string>& list);
// The lower-cased path starts with one of the (lower-cased) prefixes.
bool startsWithAny(std::string_view path, const std::vector<std::string>& prefixes);
// Removes the first `segment` and the rest of its path segment: root.L.Item3.x -> root.L.x.
// Left unchanged when the segment does not occur or no "." follows it.
std::string chopIndex(const std::string& path, std::string_view segment);

}  // namespace xjson::paths
