#pragma once

#include <string>
#include <string_view>

// Path text helpers of the data-service and file-service classes; letter case is
// platform/text's (ASCII only, the way server paths "D:\Files" and URL prefixes compare).
namespace kq::services {

// `text` with every `from` replaced by `to`.
std::string replaceAll(std::string_view text, char from, char to);
// `text` with `end` appended unless it already ends with it.
std::string withTrailing(std::string_view text, char end);

}  // namespace kq::services
