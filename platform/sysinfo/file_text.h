#pragma once

#include <filesystem>
#include <string>

namespace kq::sysinfo {

// The whole text of a file, or empty when it is missing or unreadable, not a regular file or
// larger than a few MiB (kq::files::readRegularFile). /proc and /sys files report size 0 and are
// read all the same; some fail on read (a link's speed while it is down) and read as empty.
std::string readFileText(const std::filesystem::path& path);

}  // namespace kq::sysinfo
