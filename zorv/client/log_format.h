#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zorv/client/log_value.h"

namespace kq::log {

// Formats `format` with `args`, with US number formatting whatever the locale. A directive is
// "%" ["-"] [width] ["." precision] type, where type is
//   d  integer (precision = minimum digits)      u  unsigned integer
//   x  upper-case hex (precision = min digits)   s  any value's plain text
//   f  fixed (2 decimals by default)             n  as f, with "," between thousands
//   e  scientific "d.dddE+ddd" (15 digits)       g  general (15 significant digits)
// and "%%" is a percent sign. Answers false, leaving `out` unspecified, when a directive is
// malformed, names an argument that is missing or does not fit the type (a float for d, u, x;
// a text for d, u, x, f, n, e, g).
bool FormatUS(std::string_view format, const std::vector<LogValue>& args, std::string& out);

}  // namespace kq::log
