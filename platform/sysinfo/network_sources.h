#pragma once

// The raw network facts of a Linux machine and how they become adapters. Reading is split
// from building so that tests can build adapters from fixture facts.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sysinfo/network_info.h"
#include "platform/sysinfo/proc_net.h"
#include "platform/sysinfo/resolv_conf.h"

namespace kq::sysinfo {

// One interface directory under /sys/class/net, files as read.
struct LinkFacts {
    std::string name;
    std::string alias;    // ifalias
    int index = 0;        // ifindex
    std::string address;  // hardware address, "02:fc:00:00:00:01"
    int mtu = 0;
    std::int64_t speedMbps = -1;  // "speed": Mb/s; -1 when Linux gives -1 or fails the read
    std::string operState;
    bool carrier = false;
    unsigned flags = 0;  // IFF_* of "flags"
    int type = 0;        // ARPHRD_*
};

// An IPv4 address as getifaddrs lists it; the name may carry an alias label ("eth0:1").
struct InterfaceAddress4 {
    std::string iface;
    Ipv4Address address;
};

struct NetworkSources {
    std::vector<LinkFacts> links;
    std::vector<InterfaceAddress4> ipv4;
    std::vector<Inet6Entry> ipv6;
    std::vector<Route4> routes4;
    std::vector<Route6> routes6;
    ResolvConf resolv;
};

// Every interface directory of `dir`, sorted by index; a missing directory gives none.
std::vector<LinkFacts> readSysNetLinks(const std::filesystem::path& dir);

// IPv4 addresses from getifaddrs; none when it fails.
std::vector<InterfaceAddress4> readIpv4Addresses();

// The MAC that stands for the machine: that of the adapter of the cheapest IPv4 default route
// through an adapter that is up, else that of the adapter holding the machine's first IPv4
// address (the one ipv4Addresses lists first), else that of the first adapter that is up.
// Adapters without a MAC are passed over; empty when none is left. A down virtual interface
// listed first (ifb0) is not the machine.
std::string selectDeviceMac(const std::vector<NetAdapter>& adapters,
                            const std::vector<Route4>& routes4);

// Adapters from raw facts: loopback left out, addresses, gateways matched by interface name,
// best interface = the adapter of the IPv4 default route with the lowest metric, deviceMac =
// selectDeviceMac.
NetworkInfo buildNetworkInfo(const NetworkSources& sources);

}  // namespace kq::sysinfo
