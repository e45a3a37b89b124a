/*
 * Tests the parsers for the kernel's IPv4 route table, IPv6 route table and if_inet6 address list,
 * and isDefaultGatewayRoute on both route kinds. The IPv4 table writes each address as eight hex
 * digits in reverse byte order, so 010200C0 reads 192.0.2.1. The IPv6 files write 32 hex digits,
 * which come back as compressed text such as 2001:db8::.
 */
#include "platform/sysinfo/proc_net.h"

#include <gtest/gtest.h>

namespace kq::sysinfo {
namespace {

// Trailing blanks and the header are as the kernel writes them.
constexpr const char* kRouteTable =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT   \n"
    "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0   \n"
    "eth0\t000200C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0   \n"
    "wlan0\t00000000\t FE01A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
    "bad\tzzzzzzzz\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
    "short\t00000000\n";

// The header, the line with non-hex digits and the line with too few fields are skipped. The space
// before wlan0's gateway and the trailing blanks do not stop a line from parsing: FE01A8C0
// reversed gives 192.168.1.254.
TEST(RouteTable, DecodesAddressesAndSkipsHeaderAndBadLines) {
    const auto routes = parseRouteTable(kRouteTable);
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0], (Route4{"eth0", "0.0.0.0", "192.0.2.1", "0.0.0.0", 3, 100}));
    EXPECT_EQ(routes[1], (Route4{"eth0", "192.0.2.0", "0.0.0.0", "255.255.255.0", 1, 100}));
    EXPECT_EQ(routes[2].gateway, "192.168.1.254");
    EXPECT_EQ(routes[2].metric, 600);
}

TEST(RouteTable, DefaultGatewayNeedsZeroDestinationGatewayFlagAndNoReject) {
    struct Case {
        Route4 route;
        bool isDefault;
    };
    const Case cases[] = {
        {{"eth0", "0.0.0.0", "192.0.2.1", "0.0.0.0", 0x0003, 0}, true},
        {{"eth0", "192.0.2.0", "0.0.0.0", "255.255.255.0", 0x0001, 0}, false},  // on-link
        {{"eth0", "0.0.0.0", "192.0.2.1", "0.0.0.0", 0x0001, 0}, false},        // no G flag
        {{"eth0", "0.0.0.0", "192.0.2.1", "0.0.0.0", 0x0002, 0}, false},        // not up
        {{"eth0", "0.0.0.0", "192.0.2.1", "0.0.0.0", 0x0203, 0}, false},        // reject
        {{"eth0", "10.0.0.0", "192.0.2.1", "255.0.0.0", 0x0003, 0}, false},     // not 0/0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDefaultGatewayRoute(c.route), c.isDefault)
            << c.route.destination << " " << c.route.flags;
    }
}

TEST(RouteTable, EmptyTextGivesNoRoutes) {
    EXPECT_TRUE(parseRouteTable("").empty());
    EXPECT_TRUE(parseIpv6RouteTable("").empty());
    EXPECT_TRUE(parseIfInet6("").empty());
}

// Each line gives destination, prefix length in hex, source, source prefix, next hop, metric,
// reference count, use, flags and interface. Prefix 40 is 64 and 80 is 128. The last line is too
// short and is dropped, leaving four routes.
constexpr const char* kIpv6Routes =
    "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n"
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n"
    "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000000 00000002 00000000 80200001       lo\n"
    "2001 40 broken line\n";

TEST(Ipv6RouteTable, ParsesRoutesAndFindsOnlyTheGatewayDefault) {
    const auto routes = parseIpv6RouteTable(kIpv6Routes);
    ASSERT_EQ(routes.size(), 4u);
    EXPECT_EQ(routes[0], (Route6{"eth0", "2001:db8::", 64, "::", 0x1, 0x100}));
    EXPECT_EQ(routes[1], (Route6{"eth0", "::", 0, "fe80::1", 0x3, 0x400}));
    EXPECT_EQ(routes[2].metric, 0xffffffffu);
    EXPECT_EQ(routes[3].destination, "::1");
    EXPECT_EQ(routes[3].prefixLength, 128);

    std::vector<std::string> gateways;
    for (const auto& r : routes) {
        // lo's default has flags 00200200, which include the reject bit, and its next hop is ::,
        // so only eth0's route counts.
        if (isDefaultGatewayRoute(r)) gateways.push_back(r.iface + " " + r.nextHop);
    }
    // The unreachable default through lo (reject flag, no next hop) is not a gateway.
    EXPECT_EQ(gateways, std::vector<std::string>{"eth0 fe80::1"});
}

TEST(IfInet6, ParsesAddressesIndexesPrefixesAndScopes) {
    // Each line gives address, interface index, prefix length and scope, all in hex, then flags
    // and the interface name. 04 is index 4 and 40 is prefix 64. The line with a four-digit
    // address is skipped, leaving three entries.
    const auto entries = parseIfInet6(
        "00000000000000000000000000000001 01 80 10 80       lo\n"
        "20010db8000000000000000000000002 04 40 00 82     eth0\n"
        "fe8000000000000000fc00fffe000001 04 40 20 80     eth0\n"
        "fe80 04 40 20 80 eth0\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (Inet6Entry{"lo", 1, {"::1", 128, 0x10}, 0x80}));
    EXPECT_EQ(entries[1], (Inet6Entry{"eth0", 4, {"2001:db8::2", 64, 0}, 0x82}));
    // Compressed text drops leading zeros in each group and replaces the longest run of zero
    // groups with ::.
    EXPECT_EQ(entries[2].address.address, "fe80::fc:ff:fe00:1");
    EXPECT_EQ(entries[2].address.scope, 0x20);
}

}  // namespace
}  // namespace kq::sysinfo
