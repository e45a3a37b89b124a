#pragma once

#include <string>
#include <string_view>
#include <vector>

// Path-list rules shared by the property writer and reader.
namespace kq::json::paths {

// The path equals an entry, ASCII letters compared without case.
bool inList(std::string_view path, const std::vector<std::string>& list);
// Lower-cased prefixes of the entries that end in "*", sorted, without duplicates. Throws
// XJSONError on an empty entry.
std::vector<std::string> wildPrefixes(const std::vector<std::string>& list);
// The lower-cased path starts with one of the (lower-cased) prefixes.
bool startsWithAny(std::string_view path, const std::vector<std::string>& prefixes);
// Removes the first index segment, `segment` followed by digits: root.L.Item3.x -> root.L.x,
// root.Items.Item0.x -> root.Items.x. Left unchanged when there is none before a ".".
std::string chopIndex(const std::string& path, std::string_view segment);

}  // namespace kq::json::paths
