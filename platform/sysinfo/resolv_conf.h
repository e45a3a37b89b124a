#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kq::sysinfo {

// What /etc/resolv.conf says about name resolution.
struct ResolvConf {
    std::vector<std::string> nameservers4;
    std::vector<std::string> nameservers6;   // as written, zone ("%eth0") included
    std::vector<std::string> searchDomains;  // the last "search" or "domain" line wins
    bool operator==(const ResolvConf&) const = default;
};

// Lines starting with "#" or ";" are comments, as are the rest of a line after either;
// a nameserver that is not an IP address is skipped.
ResolvConf parseResolvConf(std::string_view text);

}  // namespace kq::sysinfo
