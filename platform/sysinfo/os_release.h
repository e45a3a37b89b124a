#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/sysinfo/system_facts.h"

namespace kq::sysinfo {

// KEY=value pairs of /etc/os-release with shell quoting undone ("..." with backslash escapes,
// '...' taken literally); comments, blank and malformed lines are skipped; a later key wins.
std::map<std::string, std::string> parseOsRelease(std::string_view text);

struct UnameFacts {
    std::string sysname;  // "Linux"
    std::string release;
    std::string machine;
};

// The OS facts from os-release pairs and uname, falling back to uname where os-release is
// silent (see OsInfo).
OsInfo osInfoFrom(const std::map<std::string, std::string>& osRelease, const UnameFacts& uname);

}  // namespace kq::sysinfo
