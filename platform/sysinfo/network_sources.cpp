/*
 * Reads Linux network facts from /sys/class/net and getifaddrs, then builds NetworkInfo from them
 * and the parsed route and resolver tables in NetworkSources. buildNetworkInfo does no I/O: it
 * matches addresses and routes to links by interface name and picks the best interface. Only then
 * does it call selectDeviceMac on the finished adapters, so the choice sees the same MAC text and
 * operating status the adapters carry.
 */
#include "platform/sysinfo/network_sources.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "platform/sysinfo/file_text.h"
#include "platform/sysinfo/text_lines.h"

namespace kq::sysinfo {

namespace {

// Trimming drops the kernel's trailing newline, so comparisons such as carrier == "1" can match.
std::string fileLine(const std::filesystem::path& path) {
    return std::string(kq::text::trim(readFileText(path), detail::kBlanks));
}

std::int64_t fileNumber(const std::filesystem::path& path, std::int64_t fallback) {
    return detail::parseDecimal(fileLine(path)).value_or(fallback);
}

std::string ipv4Text(const sockaddr* address) {
    // Empty when the address is missing, is not IPv4 or cannot be formatted, as for a null
    // netmask.
    if (!address || address->sa_family != AF_INET) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? text : "";
}

// "eth0:1" (an IPv4 alias label) belongs to "eth0".
std::string baseName(const std::string& iface) {
    return iface.substr(0, iface.find(':'));
}

bool isLoopback(const LinkFacts& link) {
    return (link.flags & IFF_LOOPBACK) != 0 || link.type == ARPHRD_LOOPBACK;
}

}  // namespace

std::vector<LinkFacts> readSysNetLinks(const std::filesystem::path& dir) {
    std::vector<LinkFacts> links;
    std::error_code ec;
    // The error_code forms end the walk on a failed open or step instead of throwing, so a missing
    // directory yields an empty list.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // Interfaces are directories (symlinks to them); bonding_masters is a plain file.
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        const auto& path = it->path();
        LinkFacts link;
        link.name = path.filename().string();
        link.alias = fileLine(path / "ifalias");
        link.index = static_cast<int>(fileNumber(path / "ifindex", 0));
        link.address = fileLine(path / "address");
        link.mtu = static_cast<int>(fileNumber(path / "mtu", 0));
        link.speedMbps = fileNumber(path / "speed", -1);
        // Any negative speed is stored as -1, not only the kernel's own -1.
        if (link.speedMbps < 0) link.speedMbps = -1;
        link.operState = fileLine(path / "operstate");
        link.carrier = fileLine(path / "carrier") == "1";
        const std::string flags = fileLine(path / "flags");
        // Parses the digits after the last 'x' of text like "0x1003". With no 'x', npos plus one
        // wraps to 0 and the whole text is tried.
        const std::string_view hex = std::string_view(flags).substr(flags.rfind('x') + 1);
        link.flags = static_cast<unsigned>(detail::parseHex(hex).value_or(0));
        link.type = static_cast<int>(fileNumber(path / "type", 0));
        links.push_back(std::move(link));
    }
    // Adapters, and selectDeviceMac's first-address and first-up fallbacks, follow this index
    // order. Links with an unreadable ifindex sort first with 0.
    std::sort(links.begin(), links.end(),
              [](const LinkFacts& a, const LinkFacts& b) { return a.index < b.index; });
    return links;
}

std::vector<InterfaceAddress4> readIpv4Addresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    // Frees the list on every return path, including a throw from push_back.
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(list, ::freeifaddrs);
    std::vector<InterfaceAddress4> addresses;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
        addresses.push_back({a->ifa_name, {ipv4Text(a->ifa_addr), ipv4Text(a->ifa_netmask)}});
    }
    return addresses;
}

std::string selectDeviceMac(const std::vector<NetAdapter>& adapters,
                            const std::vector<Route4>& routes4) {
    auto usable = [](const NetAdapter& a) { return !a.mac.empty(); };
    auto up = [&](const NetAdapter& a) { return usable(a) && a.operStatus == kOperOperational; };
    auto byName = [&](const std::string& name) -> const NetAdapter* {
        for (const auto& a : adapters)
            if (a.name == name) return &a;
        return nullptr;
    };

    const NetAdapter* routed = nullptr;
    std::int64_t metric = 0;
    for (const auto& r : routes4) {
        if (!isDefaultGatewayRoute(r)) continue;
        const NetAdapter* a = byName(r.iface);
        // Strict less-than keeps the first of equal metrics. Routes through an adapter that is not
        // operational or has no MAC are passed over.
        if (a && up(*a) && (!routed || r.metric < metric)) {
            routed = a;
            metric = r.metric;
        }
    }
    if (routed) return routed->mac;

    // Only the first adapter with any IPv4 address counts, since it holds the first entry of
    // ipv4Addresses.
    for (const auto& a : adapters) {
        if (a.ipv4.empty()) continue;
        if (usable(a)) return a.mac;
        break;  // the first address is on an adapter without a MAC
    }
    for (const auto& a : adapters)
        if (up(a)) return a.mac;
    return {};
}

NetworkInfo buildNetworkInfo(const NetworkSources& sources) {
    NetworkInfo network;
    network.dnsServers4 = sources.resolv.nameservers4;
    network.dnsServers6 = sources.resolv.nameservers6;
    network.searchDomains = sources.resolv.searchDomains;

    for (const LinkFacts& link : sources.links) {
        // Loopback links, by flag or link type, are dropped before matching, so their addresses
        // appear nowhere.
        if (!kLoopbackIsAdapter && isLoopback(link)) continue;
        NetAdapter adapter;
        adapter.name = link.name;
        adapter.alias = link.alias;
        adapter.index = link.index;
        adapter.mac = macTextFromLinux(link.address);
        adapter.mtu = link.mtu;
        // Megabits to bits per second: 1000 gives 1000000000.
        adapter.maxSpeed = link.speedMbps < 0 ? -1 : link.speedMbps * 1000000;
        adapter.operState = link.operState;
        adapter.operStatus = operStatusFromLinux(link.operState, link.carrier);
        adapter.adminStatus = (link.flags & IFF_UP) ? kAdminUp : kAdminDown;
        adapter.type = link.type;
        for (const auto& a : sources.ipv4) {
            // IPv4 matches by base name, so "eth0:1" lands on eth0. IPv6 matches the name exactly.
            if (baseName(a.iface) == link.name) adapter.ipv4.push_back(a.address);
        }
        for (const auto& e : sources.ipv6) {
            if (e.iface == link.name) adapter.ipv6.push_back(e.address);
        }
        for (const auto& r : sources.routes4) {
            if (r.iface == link.name && isDefaultGatewayRoute(r)) {
                adapter.gateways4.push_back({r.gateway, r.mask});
            }
        }
        for (const auto& r : sources.routes6) {
            if (r.iface == link.name && isDefaultGatewayRoute(r)) {
                adapter.gateways6.push_back(r.nextHop);
            }
        }
        network.adapters.push_back(std::move(adapter));
    }

    // Picks the cheapest default route whatever the adapter's state. If its interface was dropped,
    // bestInterfaceIndex stays 0.
    const Route4* best = nullptr;
    for (const auto& r : sources.routes4) {
        if (isDefaultGatewayRoute(r) && (!best || r.metric < best->metric)) best = &r;
    }
    if (best) {
        for (const auto& adapter : network.adapters) {
            if (adapter.name == best->iface) network.bestInterfaceIndex = adapter.index;
        }
    }
    network.deviceMac = selectDeviceMac(network.adapters, sources.routes4);
    return network;
}

}  // namespace kq::sysinfo
