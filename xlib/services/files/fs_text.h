#pragma once

#include <string>
#include <string_view>

// Text helpers of the data-service and file-service classes. Letter case is compared in ASCII
// only, the way server paths ("D:\Files") and URL prefixes compare.
namespace kq::services {

std::string lowerAscii(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
// `text` with the first occurrence of `what` (letter case ignored) replaced by `with`; unchanged
// when `what` is empty or absent.
std::string replaceFirstNoCase(std::string_view text, std::string_view what, std::string_view with);
// `text` with every `from` replaced by `to`.
std::string replaceAll(std::string_view text, char from, char to);
// `text` with `end` appended unless it already ends with it.
std::string withTrailing(std::string_view text, char end);

}  // namespace kq::services
