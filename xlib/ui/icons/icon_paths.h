#pragma once

#include <string>
#include <string_view>

// Text rules of the icon store: joining paths, and the checks that keep icon names, set names and
// server hosts from reaching outside the icon cache.
//
// An icon name is the icon's path inside its set with every folder separator and the dot before
// the extension written as "-": the file expandwhite.svg of a set is "expandwhite-svg", and
// a/b/c.png is "a-b-c-png". The last "-" always marks the extension.

// Joins two paths with `delimiter`. With the delimiter "\", every "/" in a and b becomes "\";
// with any other delimiter, every "\" becomes the delimiter. Then: when a ends with the delimiter
// and b begins with it, one of the two is dropped; when exactly one of them has it, they are
// joined as they are; when neither has it, the delimiter goes between.
std::string CombinePaths(std::string_view a, std::string_view b, std::string_view delimiter);
// The path with every "/" made "\" when the delimiter is "\", else every "\" made the delimiter.
std::string NormalizePathDelim(std::string_view path, std::string_view delimiter);

namespace kq::ui {

// The longest icon name, set name or host the store takes.
inline constexpr std::size_t kMaxIconNameLength = 200;

// Empty when the lower-case icon name is one the store can take, else the reason. A name may
// not be empty, hold a path separator, a dot, a colon or a control character, or begin, end or
// hold two "-" in a row (an empty folder or file name); so no name maps to "." or "..".
std::string iconNameProblem(std::string_view name);
// Empty when the set name can be a folder of the cache, else the reason: no separators, no
// colon, no control character, not "." or "..". The empty name (no set folder) is allowed.
std::string setNameProblem(std::string_view set);
// Empty when the host can name a folder of the cache, else the reason: letters, digits and
// ".-_:[]" only, and not "." or "..".
std::string hostProblem(std::string_view host);

// `text` with its first "http://" and its first "https://" removed, letter case ignored.
std::string withoutSchemes(std::string_view text);
// `text` with its last "-" made ".".
std::string lastDashToDot(std::string_view text);
// The lower-case extension of the path's file name with its dot, or empty.
std::string extensionOf(std::string_view path);

}  // namespace kq::ui
