#pragma once

// Network adapters of the machine, in the shape the system facts need.
//
// Choices this layer makes, once, for every caller:
// - MAC text form: upper-case hex pairs joined by "-" ("02-FC-00-00-00-01"), the form the
//   log viewer already shows for Windows machines; an all-zero or missing hardware address
//   (loopback, tunnels) is empty.
// - The loopback interface is not an adapter (kLoopbackIsAdapter): it has no MAC and its
//   address would only crowd the address list.
// - The machine's address list (ipv4Addresses) holds IPv4 addresses only, adapter by adapter;
//   IPv6 addresses stay on each adapter.
// - Operating state: Linux's operstate maps onto the numbers of the Windows interface table
//   (kOperNonOperational .. kOperOperational), which the facts turn into words: "up", and
//   "unknown" on a link with carrier (tun, some virtual links), are operational; "dormant"
//   is connecting; "down", "lowerlayerdown" and "notpresent" are non-operational; anything
//   else is unreachable.
// - Speed is bits per second; -1 when Linux gives none (virtual links, a link that is down).
// - Gateways are the default routes (destination 0/0) through the adapter; DNS servers and
//   search domains are machine-wide on Linux, so they are kept once on NetworkInfo.
// - No Linux source (left empty/false): DHCP state and server, WINS, NetBIOS, per-adapter DNS
//   suffix (searchDomains is the machine-wide stand-in).
//
// Where each tLogNetCard fact comes from: Name and AdapterName = name; Alias = alias;
// Address = mac; MaxSpeed = maxSpeed; MTU, AdminStatus, OperStatus = mtu, adminStatus,
// operStatus; IntfIdx = index; IPAddress/IPAddressMask = ipv4; Gateway_IPAddress/Mask =
// gateways4; IPv6Address = ipv6; Gateway_IPv6 = gateways6; DNSServers and DNSServers_IPv6 =
// NetworkInfo's dnsServers4/6; IPv4Enabled/IPv6Enabled = the lists are not empty;
// DNSEnabled = there are DNS servers; best = index == NetworkInfo::bestInterfaceIndex.

#include <cstdint>
#include <string>
#include <vector>

namespace kq::sysinfo {

inline constexpr bool kLoopbackIsAdapter = false;

// Operating status numbers of the Windows interface table.
inline constexpr int kOperNonOperational = 0;
inline constexpr int kOperUnreachable = 1;
inline constexpr int kOperDisconnected = 2;
inline constexpr int kOperConnecting = 3;
inline constexpr int kOperConnected = 4;
inline constexpr int kOperOperational = 5;

// Administrative status numbers of the Windows interface table.
inline constexpr int kAdminUp = 1;
inline constexpr int kAdminDown = 2;

struct Ipv4Address {
    std::string address;  // dotted, "192.0.2.10"
    std::string mask;     // dotted, "255.255.255.0"
    bool operator==(const Ipv4Address&) const = default;
};

struct Ipv6Address {
    std::string address;  // RFC 5952 text, "fe80::1"
    int prefixLength = 0;
    int scope = 0;  // kernel scope: 0 global, 0x20 link, 0x10 host
    bool operator==(const Ipv6Address&) const = default;
};

struct NetAdapter {
    std::string name;   // kernel interface name, "eth0"
    std::string alias;  // ifalias, usually empty
    int index = 0;      // interface index
    std::string mac;    // see the MAC text form above
    int mtu = 0;
    std::int64_t maxSpeed = -1;  // bits per second, -1 unknown
    std::string operState;       // Linux operstate as read, "up", "down", "unknown", ...
    int operStatus = kOperUnreachable;
    int adminStatus = kAdminDown;
    int type = 0;  // ARPHRD_* link type, 1 Ethernet, 772 loopback
    std::vector<Ipv4Address> ipv4;
    std::vector<Ipv6Address> ipv6;
    std::vector<Ipv4Address> gateways4;  // default-route gateways, mask of the route
    std::vector<std::string> gateways6;
};

struct NetworkInfo {
    std::vector<NetAdapter> adapters;  // by interface index
    int bestInterfaceIndex = 0;        // adapter of the cheapest IPv4 default route, 0 none
    std::string deviceMac;             // the MAC that stands for the machine, see selectDeviceMac
    std::vector<std::string> dnsServers4;
    std::vector<std::string> dnsServers6;
    std::vector<std::string> searchDomains;
};

// The machine's IP address list: every adapter's IPv4 addresses in adapter order.
std::vector<std::string> ipv4Addresses(const NetworkInfo& network);

// The machine's MAC address list: every adapter's non-empty MAC in adapter order.
std::vector<std::string> macAddresses(const NetworkInfo& network);

// Linux operstate (and whether the link has carrier) as a Windows operating status number.
int operStatusFromLinux(const std::string& operState, bool carrier);

// "02:fc:00:00:00:01" as "02-FC-00-00-00-01"; all-zero or malformed gives empty.
std::string macTextFromLinux(const std::string& address);

}  // namespace kq::sysinfo
