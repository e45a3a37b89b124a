#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kq::http {

using HeaderField = std::pair<std::string, std::string>;  // name, value
using HeaderFields = std::vector<HeaderField>;

// ASCII case-insensitive comparison, as header names compare.
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

// The value of the first field called name (any case), or empty.
std::string findHeader(const HeaderFields& fields, std::string_view name);

}  // namespace kq::http
