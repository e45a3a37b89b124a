#include "xlib/services/identity/path_utils.h"

#include <algorithm>

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string rEXT(const std::string& p) {
    const auto slash = p.find_last_of("/\\");
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    const std::string ext = name.substr(dot);
    const auto it = std::search(name.begin(), name.end(), ext.begin(), ext.end(),
                                [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
    name.erase(it, it + static_cast<std::ptrdiff_t>(ext.size()));
    return name;
}
