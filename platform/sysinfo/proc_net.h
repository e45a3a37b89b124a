#pragma once

// Parsers of the kernel's routing and address tables under /proc/net. Each takes the file's
// text; malformed lines are skipped, an empty text gives an empty table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysinfo/network_info.h"

namespace kq::sysinfo {

// Route flags as the kernel prints them.
inline constexpr unsigned kRouteUp = 0x0001;
inline constexpr unsigned kRouteGateway = 0x0002;
inline constexpr unsigned kRouteReject = 0x0200;

// One line of /proc/net/route, addresses decoded to dotted text.
struct Route4 {
    std::string iface;
    std::string destination;
    std::string gateway;
    std::string mask;
    unsigned flags = 0;
    std::int64_t metric = 0;
    bool operator==(const Route4&) const = default;
};

// One line of /proc/net/ipv6_route.
struct Route6 {
    std::string iface;
    std::string destination;
    int prefixLength = 0;
    std::string nextHop;
    unsigned flags = 0;
    std::uint32_t metric = 0;
    bool operator==(const Route6&) const = default;
};

// One line of /proc/net/if_inet6.
struct Inet6Entry {
    std::string iface;
    int index = 0;
    Ipv6Address address;
    unsigned flags = 0;  // IFA_F_*
    bool operator==(const Inet6Entry&) const = default;
};

std::vector<Route4> parseRouteTable(std::string_view text);
std::vector<Route6> parseIpv6RouteTable(std::string_view text);
std::vector<Inet6Entry> parseIfInet6(std::string_view text);

// A usable default route: destination 0/0 through a gateway, not a reject route.
bool isDefaultGatewayRoute(const Route4& route);
bool isDefaultGatewayRoute(const Route6& route);

}  // namespace kq::sysinfo
