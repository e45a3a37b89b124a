/*
 * Tests the pure steps that turn Linux network data into NetworkInfo: MAC text, operstate mapping,
 * buildNetworkInfo over hand-built NetworkSources, device MAC selection from adapters and a parsed
 * route table, and reading link folders laid out like /sys/class/net. Every test except the
 * SysNetDir ones works on in-memory data, so the machine's real interfaces play no part. SysNetDir
 * writes a temporary directory for each process and test, and removes it before and after.
 */
#include <gtest/gtest.h>
#include <net/if.h>

#include <filesystem>
#include <fstream>

#include "platform/sysinfo/network_sources.h"

namespace kq::sysinfo {
namespace {

// Only six colon-separated hex pairs are accepted; they come back upper-case with dashes. All
// zeros, too few pairs, dashes as separators, a non-hex digit and the twenty-pair long form all
// give an empty string.
TEST(MacText, Table) {
    const std::pair<const char*, const char*> cases[] = {
        {"02:fc:00:00:00:01", "02-FC-00-00-00-01"},
        {"AA:bb:Cc:dd:ee:ff", "AA-BB-CC-DD-EE-FF"},
        {"00:00:00:00:00:00", ""},  // loopback, tunnels
        {"", ""},
        {"02:fc:00:00:00", ""},
        {"02-fc-00-00-00-01", ""},
        {"0g:fc:00:00:00:01", ""},
        {"80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:02:00:01", ""},  // InfiniBand
    };
    for (const auto& [raw, expected] : cases) {
        EXPECT_EQ(macTextFromLinux(raw), expected) << raw;
    }
}

// "up" is operational whatever the carrier, "unknown" depends on the carrier, "dormant" is
// connecting, the three down states are non-operational, and any other text, the empty one
// included, is unreachable.
TEST(OperStatus, LinuxStatesMapOntoTheInterfaceTable) {
    struct Case {
        const char* state;
        bool carrier;
        int expected;
    };
    const Case cases[] = {
        {"up", true, kOperOperational},
        {"up", false, kOperOperational},
        {"unknown", true, kOperOperational},
        {"unknown", false, kOperUnreachable},
        {"dormant", false, kOperConnecting},
        {"down", false, kOperNonOperational},
        {"lowerlayerdown", false, kOperNonOperational},
        {"notpresent", false, kOperNonOperational},
        {"testing", false, kOperUnreachable},
        {"", false, kOperUnreachable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(operStatusFromLinux(c.state, c.carrier), c.expected) << c.state << c.carrier;
    }
}

// Each link lists name, alias, index, MAC, MTU, speed, operstate, carrier, flags and type. eth0
// has index 7 and IFF_UP; wlan0 has index 12, is down and holds the cheaper default route at
// metric 100 against eth0's 600.
NetworkSources twoAdaptersAndLoopback() {
    NetworkSources s;
    s.links = {
        {"lo", "", 1, "00:00:00:00:00:00", 65536, -1, "unknown", true, IFF_UP | IFF_LOOPBACK, 772},
        {"eth0", "uplink", 7, "02:fc:00:00:00:01", 1500, 10000, "up", true, IFF_UP, 1},
        {"wlan0", "", 12, "7e:1c:a1:8e:51:73", 1500, -1, "down", false, 0, 1},
    };
    // "eth0:1" is a label on eth0: its address is added to eth0's list after eth0's own address.
    s.ipv4 = {{"lo", {"127.0.0.1", "255.0.0.0"}},
              {"eth0", {"192.0.2.10", "255.255.255.0"}},
              {"eth0:1", {"192.0.2.11", "255.255.255.0"}},
              {"wlan0", {"198.51.100.7", "255.255.255.0"}}};
    s.ipv6 = {{"lo", 1, {"::1", 128, 0x10}, 0x80}, {"eth0", 7, {"fe80::1", 64, 0x20}, 0x80}};
    s.routes4 = {{"eth0", "0.0.0.0", "192.0.2.1", "0.0.0.0", 0x3, 600},
                 {"eth0", "192.0.2.0", "0.0.0.0", "255.255.255.0", 0x1, 600},
                 {"wlan0", "0.0.0.0", "198.51.100.1", "0.0.0.0", 0x3, 100}};
    // lo's IPv6 default carries 0x200, the reject flag, so only eth0's route through fe80::fe
    // yields a gateway.
    s.routes6 = {{"eth0", "::", 0, "fe80::fe", 0x3, 1024}, {"lo", "::", 0, "::", 0x201, 0}};
    s.resolv = {{"192.0.2.53"}, {"2001:db8::53"}, {"example.net"}};
    return s;
}

// lo is dropped, so the adapters keep link order as eth0 then wlan0. The link speed is in Mb/s and
// is scaled to bits per second: 10000 × 1,000,000 = 10,000,000,000.
TEST(BuildNetwork, AdaptersCarryTheirFactsAndLoopbackIsLeftOut) {
    const NetworkInfo n = buildNetworkInfo(twoAdaptersAndLoopback());
    ASSERT_EQ(n.adapters.size(), 2u);

    const NetAdapter& eth = n.adapters[0];
    EXPECT_EQ(eth.name, "eth0");
    EXPECT_EQ(eth.alias, "uplink");
    EXPECT_EQ(eth.index, 7);
    EXPECT_EQ(eth.mac, "02-FC-00-00-00-01");
    EXPECT_EQ(eth.mtu, 1500);
    EXPECT_EQ(eth.maxSpeed, 10'000'000'000LL);  // 10 Gb/s needs 64 bits
    EXPECT_EQ(eth.operStatus, kOperOperational);
    EXPECT_EQ(eth.adminStatus, kAdminUp);
    EXPECT_EQ(eth.ipv4, (std::vector<Ipv4Address>{{"192.0.2.10", "255.255.255.0"},
                                                  {"192.0.2.11", "255.255.255.0"}}));
    EXPECT_EQ(eth.ipv6, (std::vector<Ipv6Address>{{"fe80::1", 64, 0x20}}));
    EXPECT_EQ(eth.gateways4, (std::vector<Ipv4Address>{{"192.0.2.1", "0.0.0.0"}}));
    EXPECT_EQ(eth.gateways6, std::vector<std::string>{"fe80::fe"});

    const NetAdapter& wlan = n.adapters[1];
    // A speed of -1 is kept as -1, not scaled.
    EXPECT_EQ(wlan.maxSpeed, -1);
    // "down" without carrier maps to non-operational, and flags 0 without IFF_UP make the admin
    // status down.
    EXPECT_EQ(wlan.operStatus, kOperNonOperational);
    EXPECT_EQ(wlan.adminStatus, kAdminDown);

    // The three resolv lists become the IPv4 servers, the IPv6 servers and the search domains in
    // that order.
    EXPECT_EQ(n.dnsServers4, std::vector<std::string>{"192.0.2.53"});
    EXPECT_EQ(n.dnsServers6, std::vector<std::string>{"2001:db8::53"});
    EXPECT_EQ(n.searchDomains, std::vector<std::string>{"example.net"});
}

// The index is that of the lowest-metric default route, even through a down adapter. wlan0 wins at
// 100 against 600; at 900 eth0 wins with 7; with no routes the answer is 0.
TEST(BuildNetwork, BestInterfaceIsTheCheapestDefaultRoute) {
    NetworkSources s = twoAdaptersAndLoopback();
    EXPECT_EQ(buildNetworkInfo(s).bestInterfaceIndex, 12);  // wlan0, metric 100

    s.routes4[2].metric = 900;
    EXPECT_EQ(buildNetworkInfo(s).bestInterfaceIndex, 7);

    s.routes4.clear();
    EXPECT_EQ(buildNetworkInfo(s).bestInterfaceIndex, 0);
}

TEST(BuildNetwork, MachineListsAreIpv4AndMacsInAdapterOrder) {
    const NetworkInfo n = buildNetworkInfo(twoAdaptersAndLoopback());
    EXPECT_EQ(ipv4Addresses(n),
              (std::vector<std::string>{"192.0.2.10", "192.0.2.11", "198.51.100.7"}));
    EXPECT_EQ(macAddresses(n),
              (std::vector<std::string>{"02-FC-00-00-00-01", "7E-1C-A1-8E-51-73"}));
    EXPECT_TRUE(ipv4Addresses(buildNetworkInfo({})).empty());
}

// The helper sets only name, MAC, IPv4 addresses and an operational or non-operational status,
// which are all the MAC selection below needs.
NetAdapter adapter(const std::string& name, const std::string& mac, bool up,
                   std::vector<Ipv4Address> ipv4 = {}) {
    NetAdapter a;
    a.name = name;
    a.mac = mac;
    a.operStatus = up ? kOperOperational : kOperNonOperational;
    a.ipv4 = std::move(ipv4);
    return a;
}

// A default route (0/0 through 192.168.1.1, flags UG) as /proc/net/route prints it.
std::string defaultRoute(const std::string& iface, int metric) {
    // The columns follow the header in the test below: destination and mask are zero, flags 0003,
    // and only the interface and metric vary.
    return iface + "\t00000000\t0101A8C0\t0003\t0\t0\t" + std::to_string(metric) +
           "\t00000000\t0\t0\t0\n";
}

TEST(DeviceMac, TheDefaultRouteOrTheFirstAddressOrTheFirstUpAdapter) {
    const std::string header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const NetAdapter ifb0 = adapter("ifb0", "AA-00-00-00-00-01", false);
    const NetAdapter tun0 = adapter("tun0", "", true, {{"10.8.0.2", "255.255.255.0"}});
    const NetAdapter eth0 = adapter("eth0", "02-00-00-00-00-02", true, {{"192.0.2.10", ""}});
    const NetAdapter eth1 = adapter("eth1", "02-00-00-00-00-03", false, {{"192.0.2.20", ""}});
    const NetAdapter wlan0 = adapter("wlan0", "02-00-00-00-00-04", true);
    struct Case {
        const char* name;
        std::vector<NetAdapter> adapters;
        std::string routes;  // /proc/net/route lines after the header
        std::string mac;
    };
    // The cases show this order. First comes the cheapest default route whose adapter is up and
    // has a MAC. Next comes the adapter holding the first IPv4 address, even when it is down, if
    // it has a MAC. Then the first up adapter with a MAC, and otherwise the empty string. tun0 has
    // no MAC, so its route and address are passed over.
    const Case cases[] = {
        {"a down virtual interface listed first",
         {ifb0, eth0},
         defaultRoute("eth0", 100),
         eth0.mac},
        {"the default route beats the first address",
         {eth0, wlan0},
         defaultRoute("wlan0", 600),
         wlan0.mac},
        {"the cheaper of two default routes",
         {eth0, wlan0},
         defaultRoute("eth0", 600) + defaultRoute("wlan0", 100),
         wlan0.mac},
        {"a cheaper route through a down adapter",
         {eth1, wlan0},
         defaultRoute("eth1", 100) + defaultRoute("wlan0", 600),
         wlan0.mac},
        {"no route: the adapter of the first address", {ifb0, wlan0, eth0}, "", eth0.mac},
        {"no route: the first address even when its adapter is down", {wlan0, eth1}, "", eth1.mac},
        {"route and first address on a tunnel: the first up adapter",
         {ifb0, tun0, wlan0, eth0},
         defaultRoute("tun0", 0),
         wlan0.mac},
        {"a route to an unknown interface", {ifb0, wlan0}, defaultRoute("ppp0", 0), wlan0.mac},
        {"a route that is not a default route",
         {ifb0, eth1, wlan0},
         "eth1\t0002000A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
         eth1.mac},
        {"nothing up and no address", {ifb0}, "", ""},
        {"no adapters", {}, defaultRoute("eth0", 0), ""},
    };
    for (const auto& c : cases) {
        // The header is put in front because the route parser skips the first line.
        EXPECT_EQ(selectDeviceMac(c.adapters, parseRouteTable(header + c.routes)), c.mac) << c.name;
    }
}

TEST(DeviceMac, BuildingTheNetworkSelectsIt) {
    // wlan0 holds the cheaper default route but is down; eth0 carries the other one.
    EXPECT_EQ(buildNetworkInfo(twoAdaptersAndLoopback()).deviceMac, "02-FC-00-00-00-01");
    EXPECT_EQ(buildNetworkInfo({}).deviceMac, "");
}

class SysNetDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and test name keep parallel runs and separate tests out of each other's folders.
        // Removing it first clears anything a crashed run left behind.
        dir_ = std::filesystem::temp_directory_path() /
               ("sysnet-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void write(const std::string& link, const std::string& file, const std::string& text) {
        std::filesystem::create_directories(dir_ / link);
        // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
        // before anything reads the file.
        std::ofstream(dir_ / link / file) << text;
    }

    std::filesystem::path dir_;
};

// Links come out sorted by ifindex: eth1 (2), eth0 (4), bare (9). bonding_masters is a plain file
// and is not read as a link. Files missing from a link leave speed at -1, flags at 0 and carrier
// false. Flags are read from hex text such as 0x1003.
TEST_F(SysNetDir, ReadsLinksSortedByIndexAndToleratesMissingFiles) {
    write("eth0", "ifindex", "4\n");
    write("eth0", "address", "02:fc:00:00:00:01\n");
    write("eth0", "mtu", "1400\n");
    write("eth0", "speed", "-1\n");
    write("eth0", "operstate", "up\n");
    write("eth0", "carrier", "1\n");
    write("eth0", "flags", "0x1003\n");
    write("eth0", "type", "1\n");
    write("eth1", "ifindex", "2\n");
    write("eth1", "speed", "1000\n");
    write("bare", "ifindex", "9\n");                       // only an index: everything else empty
    std::ofstream(dir_ / "bonding_masters") << "bond0\n";  // a file, not an interface

    const auto links = readSysNetLinks(dir_);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].name, "eth1");
    EXPECT_EQ(links[0].speedMbps, 1000);
    EXPECT_EQ(links[1].name, "eth0");
    EXPECT_EQ(links[1].address, "02:fc:00:00:00:01");
    EXPECT_EQ(links[1].mtu, 1400);
    EXPECT_EQ(links[1].speedMbps, -1);
    EXPECT_EQ(links[1].operState, "up");
    EXPECT_TRUE(links[1].carrier);
    EXPECT_EQ(links[1].flags, 0x1003u);
    EXPECT_EQ(links[1].type, 1);
    EXPECT_EQ(links[2].name, "bare");
    EXPECT_EQ(links[2].speedMbps, -1);
    EXPECT_EQ(links[2].flags, 0u);
    EXPECT_FALSE(links[2].carrier);
}

TEST_F(SysNetDir, MissingDirectoryGivesNoLinks) {
    // SetUp removed the directory, so a missing folder gives an empty list rather than an error.
    EXPECT_TRUE(readSysNetLinks(dir_).empty());
}

}  // namespace
}  // namespace kq::sysinfo
