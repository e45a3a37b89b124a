#pragma once

#include <optional>
#include <string>
#include <string_view>

// Local names for server paths. Server paths use "\" (or the server's delimiter) and compare
// without letter case; local names on this platform use "/".
namespace kq::services {

// The local name of `serverPath` under `localRoot`: the local root, then the rest of the server
// path after `serverRoot`, lower-cased, with "/" between the parts. Nothing when the server path
// does not begin with the server root (letter case ignored), or when its rest could lead
// elsewhere: a "." or ".." part, a part naming a drive (holding ":"), or a NUL. Doubled
// separators are taken as one. Both roots must be non-empty; either may use "\" or "/".
std::optional<std::string> localPathUnder(std::string_view serverPath, std::string_view serverRoot,
                                          std::string_view localRoot);

// `path` with every "\" made "/", the separator of local names here.
std::string nativePath(std::string_view path);

}  // namespace kq::services
