/*
 * Extracts nameservers and search domains from resolv.conf text, sorting each server into IPv4 or
 * IPv6 by which form inet_pton accepts.
 */
#include "platform/sysinfo/resolv_conf.h"

#include <arpa/inet.h>

#include "platform/sysinfo/text_lines.h"

namespace kq::sysinfo {

namespace {

bool isIpv4(const std::string& text) {
    in_addr addr{};
    return ::inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

bool isIpv6(const std::string& text) {
    // The zone after '%' is cut only for the check, so "fe80::1%eth0" is accepted and stored
    // whole.
    const std::string bare = text.substr(0, text.find('%'));
    in6_addr addr{};
    return ::inet_pton(AF_INET6, bare.c_str(), &addr) == 1;
}

}  // namespace

ResolvConf parseResolvConf(std::string_view text) {
    ResolvConf conf;
    for (auto line : detail::splitLines(text)) {
        line = line.substr(0, line.find_first_of("#;"));
        const auto words = detail::splitWords(line);
        // Also skips a keyword with no argument. Words after the first server are ignored.
        if (words.size() < 2) continue;
        if (words[0] == "nameserver") {
            const std::string server(words[1]);
            if (isIpv4(server)) {
                conf.nameservers4.push_back(server);
            } else if (isIpv6(server)) {
                conf.nameservers6.push_back(server);
            }
        } else if (words[0] == "search" || words[0] == "domain") {
            conf.searchDomains.assign(words.begin() + 1, words.end());
        }
    }
    return conf;
}

}  // namespace kq::sysinfo
