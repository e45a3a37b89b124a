#pragma once

#include <string>
#include <vector>

namespace kq::log {

// A string list as one line of comma text, the form the log viewer reads for list data: items
// joined with ","; an item holding a blank, a control character, a comma or a double quote is set
// between double quotes with its inner quotes doubled. An empty item stays empty, except as the
// list's only item (see CommaText).
std::string CommaText(const std::vector<std::string>& list);

}  // namespace kq::log
