#pragma once

#include <filesystem>
#include <string>

namespace kq::sysinfo {

// The whole text of a file, or empty when it is missing or unreadable. /proc and /sys files
// report size 0 and some fail on read (a link's speed while it is down): both read as empty.
std::string readFileText(const std::filesystem::path& path);

}  // namespace kq::sysinfo
