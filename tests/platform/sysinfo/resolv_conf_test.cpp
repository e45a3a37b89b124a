/*
 * Checks parseResolvConf against a table of resolv.conf texts. IPv4 nameservers fill the first
 * list and IPv6 ones the second, each in file order, while search or domain fill the third.
 * Comments, blank lines, CR LF endings, values that are not addresses and unknown keys add
 * nothing.
 */
#include "platform/sysinfo/resolv_conf.h"

#include <gtest/gtest.h>

namespace kq::sysinfo {
namespace {

using List = std::vector<std::string>;

TEST(ResolvConf, Table) {
    struct Case {
        const char* name;
        const char* text;
        ResolvConf expected;
    };
    // In the unknown-keys row, a host name, a bare keyword and an options line are each dropped,
    // and the next valid nameserver still counts.
    const Case cases[] = {
        {"empty", "", {}},
        {"several servers in file order",
         "nameserver 192.0.2.53\nnameserver 198.51.100.1\nnameserver 203.0.113.9\n",
         {List{"192.0.2.53", "198.51.100.1", "203.0.113.9"}, {}, {}}},
        {"comments by # and ;, also after a value",
         "# generated\n; nameserver 10.9.9.9\n#nameserver 10.8.8.8\n"
         "nameserver 192.0.2.53 # primary\n",
         {List{"192.0.2.53"}, {}, {}}},
        {"IPv6 servers apart, zone kept",
         "nameserver 2001:db8::53\nnameserver 192.0.2.53\nnameserver fe80::1%eth0\n",
         {List{"192.0.2.53"}, List{"2001:db8::53", "fe80::1%eth0"}, {}}},
        {"not an address, missing value, unknown keys",
         "nameserver dns.example\nnameserver\noptions edns0 trust-ad\n"
         "nameserver 192.0.2.53\n",
         {List{"192.0.2.53"}, {}, {}}},
        {"blanks, tabs and CR LF",
         "  nameserver\t192.0.2.53  \r\n\r\n",
         {List{"192.0.2.53"}, {}, {}}},
        {"last search or domain line wins",
         "search a.example b.example\ndomain c.example\n",
         {{}, {}, List{"c.example"}}},
        {"search after domain",
         "domain c.example\nsearch a.example b.example\n",
         {{}, {}, List{"a.example", "b.example"}}},
    };
    for (const auto& c : cases) {
        // Equality covers all three lists in order, and the case name tells which row failed.
        EXPECT_EQ(parseResolvConf(c.text), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kq::sysinfo
