#pragma once

#include <string>
#include <vector>

// A string list's comma text, as the platform's string list writes it: items joined with ",";
// an item holding a blank, a control character, a comma or a double quote, or an empty item, is
// set between double quotes with its inner quotes doubled.
std::string CommaText(const std::vector<std::string>& list);
