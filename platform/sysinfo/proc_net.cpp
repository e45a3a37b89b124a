/*
 * Decodes the kernel's /proc/net routing and IPv6 address tables into Route4, Route6 and
 * Inet6Entry records, turning hex address fields into inet_ntop text, and recognises default
 * gateway routes among them. Each parser splits lines into whitespace words and drops any line
 * whose fields fail to decode, so header and truncated lines vanish without a separate check.
 */
#include "platform/sysinfo/proc_net.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <optional>

#include "platform/sysinfo/text_lines.h"

namespace kq::sysinfo {

namespace {

using detail::parseHex;
using detail::splitLines;
using detail::splitWords;

// /proc/net/route prints each address as the host-order number of its network-order bytes,
// so 192.0.2.1 reads "010200C0" on a little-endian machine: copying the number back into
// memory restores the address bytes on either byte order.
std::optional<std::string> ipv4FromRouteHex(std::string_view hex) {
    // The length check also rejects the header's "Destination" word.
    if (hex.size() != 8) return std::nullopt;
    const auto value = parseHex(hex);
    if (!value) return std::nullopt;
    // Only the low 32 bits are kept, and eight hex digits never exceed them.
    const auto host = static_cast<std::uint32_t>(*value);
    in_addr addr{};
    std::memcpy(&addr, &host, sizeof host);
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &addr, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

// 32 hex digits in network byte order.
std::optional<std::string> ipv6FromHex(std::string_view hex) {
    // Each byte is two hex digits in order, so "fe800000000000000000000000000001" gives "fe80::1".
    if (hex.size() != 32) return std::nullopt;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = parseHex(hex.substr(i * 2, 2));
        if (!byte) return std::nullopt;
        bytes[i] = static_cast<unsigned char>(*byte);
    }
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET6, bytes.data(), text, sizeof text)) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::vector<Route4> parseRouteTable(std::string_view text) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    std::vector<Route4> routes;
    for (const auto line : splitLines(text)) {
        const auto w = splitWords(line);
        if (w.size() < 8) continue;  // the header fails below; short lines are noise
        const auto destination = ipv4FromRouteHex(w[1]);
        const auto gateway = ipv4FromRouteHex(w[2]);
        const auto flags = parseHex(w[3]);
        // The metric here is decimal, while the other numbers in this table are hex.
        const auto metric = detail::parseDecimal(w[6]);
        const auto mask = ipv4FromRouteHex(w[7]);
        if (!destination || !gateway || !flags || !metric || !mask) continue;
        routes.push_back(Route4{std::string(w[0]), *destination, *gateway, *mask,
                                static_cast<unsigned>(*flags), *metric});
    }
    return routes;
}

std::vector<Route6> parseIpv6RouteTable(std::string_view text) {
    // dest plen src splen nexthop metric refcnt use flags iface
    std::vector<Route6> routes;
    for (const auto line : splitLines(text)) {
        const auto w = splitWords(line);
        // In ipv6_route the prefix, metric and flags are all hex, and the interface name is the
        // tenth field.
        if (w.size() < 10) continue;
        const auto destination = ipv6FromHex(w[0]);
        const auto prefix = parseHex(w[1]);
        const auto nextHop = ipv6FromHex(w[4]);
        const auto metric = parseHex(w[5]);
        const auto flags = parseHex(w[8]);
        // A prefix above 128 cannot be an IPv6 prefix and drops the line. The source prefix fields
        // w[2] and w[3] are not read.
        if (!destination || !prefix || *prefix > 128 || !nextHop || !metric || !flags) continue;
        routes.push_back(Route6{std::string(w[9]), *destination, static_cast<int>(*prefix),
                                *nextHop, static_cast<unsigned>(*flags),
                                static_cast<std::uint32_t>(*metric)});
    }
    return routes;
}

std::vector<Inet6Entry> parseIfInet6(std::string_view text) {
    // address index prefix scope flags iface, numbers in hex
    std::vector<Inet6Entry> entries;
    for (const auto line : splitLines(text)) {
        const auto w = splitWords(line);
        if (w.size() < 6) continue;
        const auto address = ipv6FromHex(w[0]);
        const auto index = parseHex(w[1]);
        const auto prefix = parseHex(w[2]);
        const auto scope = parseHex(w[3]);
        const auto flags = parseHex(w[4]);
        if (!address || !index || !prefix || *prefix > 128 || !scope || !flags) continue;
        entries.push_back(
            Inet6Entry{std::string(w[5]), static_cast<int>(*index),
                       Ipv6Address{*address, static_cast<int>(*prefix), static_cast<int>(*scope)},
                       static_cast<unsigned>(*flags)});
    }
    return entries;
}

bool isDefaultGatewayRoute(const Route4& route) {
    return route.destination == "0.0.0.0" && route.mask == "0.0.0.0" && (route.flags & kRouteUp) &&
           (route.flags & kRouteGateway) && !(route.flags & kRouteReject);
}

bool isDefaultGatewayRoute(const Route6& route) {
    // A "::" next hop names no gateway address, so such a route is not counted even with the
    // gateway flag.
    return route.prefixLength == 0 && route.destination == "::" && route.nextHop != "::" &&
           (route.flags & kRouteUp) && (route.flags & kRouteGateway) &&
           !(route.flags & kRouteReject);
}

}  // namespace kq::sysinfo
