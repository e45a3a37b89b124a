#pragma once

#include <string>
#include <vector>

namespace kq::loginfo {

// A string list's comma text: entries joined with ",", an entry holding a blank, a comma or a
// double quote set between double quotes with its quotes doubled.
std::string commaText(const std::vector<std::string>& entries);

}  // namespace kq::loginfo
