/*
 * Strips the folder part and one extension from a path, erasing the extension's first
 * case-insensitive match in the file name.
 */
#include "xlib/services/identity/path_utils.h"

#include <algorithm>

#include "platform/text/ascii_text.h"

std::string rEXT(const std::string& p) {
    const auto slash = p.find_last_of("/\\");
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return name;
    const std::string ext = name.substr(dot);
    name.erase(kq::text::findNoCase(name, ext), ext.size());
    return name;
}
