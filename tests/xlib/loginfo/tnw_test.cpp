/*
 * Tests the tnw address helpers against fixed network facts. The text helpers cut and test dotted
 * addresses, and GetRange builds the 254 hosts that share an address's first three parts. The list
 * helpers read local addresses from a NetworkInfo that is passed in. The forms without that
 * argument must agree with the same call on facts read from the running machine. sampleNetwork
 * adds one adapter whose entries show which addresses getips drops and which GetIPNew keeps.
 */
#include "xlib/loginfo/tnw.h"

#include <gtest/gtest.h>

#include "platform/sysinfo/live_system_source.h"
#include "tests/xlib/loginfo/fixed_facts.h"

namespace {

// One row per input: the result IsRange, ChopLast and dot0 are each expected to give for that
// address.
struct AddressCase {
    const char* address;
    bool isRange;
    const char* chopped;
    const char* dot0;
};

TEST(NetworkHelpers, AddressTextTable) {
    const AddressCase cases[] = {
        {"10.1.2.3", false, "10.1.2", "10.1.2.0"},
        {"10.1.2.0", true, "10.1.2", "10.1.2.0"},
        {"10.1.2.10", false, "10.1.2", "10.1.2.0"},
        {"192.168.100.254", false, "192.168.100", "192.168.100.0"},
        {"10.1.2.", false, "10.1.2", "10.1.2.0"},
        {"host", false, "host", "host.0"},
        {"", false, "", ".0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tnw::IsRange(c.address), c.isRange) << c.address;
        EXPECT_EQ(tnw::ChopLast(c.address), c.chopped) << c.address;
        EXPECT_EQ(tnw::dot0(c.address), c.dot0) << c.address;
    }
}

TEST(NetworkHelpers, ARangeIsTheTwoHundredFiftyFourHostsOfItsFirstThreeNumbers) {
    const QStringList range = tnw::GetRange("10.1.2.77");
    ASSERT_EQ(range.size(), 254);
    EXPECT_EQ(range.first(), "10.1.2.1");
    // The hosts start at 1, so index i holds "10.1.2." followed by i+1, and index 76 holds host
    // 77.
    EXPECT_EQ(range.at(76), "10.1.2.77");
    EXPECT_EQ(range.last(), "10.1.2.254");
}

// The sample machine, with an adapter whose addresses the helpers leave out.
kq::sysinfo::NetworkInfo sampleNetwork() {
    kq::sysinfo::NetworkInfo network = sampleFacts().network;
    kq::sysinfo::NetAdapter odd;
    odd.name = "odd0";
    odd.index = 20;
    // getips leaves out the empty, all-zero and loopback entries but keeps 203.0.113.0. GetIPNew
    // lists every entry, including the IPv6 address from the sample facts.
    odd.ipv4 = {{"", ""}, {"0.0.0.0", ""}, {"127.0.0.1", "255.0.0.0"}, {"203.0.113.0", ""}};
    network.adapters.push_back(odd);
    return network;
}

TEST(NetworkHelpers, LocalAddressesFromTheNetworkFacts) {
    const auto network = sampleNetwork();
    EXPECT_EQ(tnw::getips(false, network),
              (QStringList{"192.0.2.10", "192.0.2.11", "198.51.100.7", "203.0.113.0"}));
    EXPECT_EQ(tnw::getips(true, network),
              (QStringList{"192.0.2.0", "192.0.2.0", "198.51.100.0", "203.0.113.0"}));
    EXPECT_EQ(tnw::GetIPNew(network),
              (QStringList{"192.0.2.10", "192.0.2.11", "fe80::1", "198.51.100.7", "", "0.0.0.0",
                           "127.0.0.1", "203.0.113.0"}));
    // Facts with no adapters give an empty list, not an error.
    EXPECT_TRUE(tnw::getips(false, kq::sysinfo::NetworkInfo{}).isEmpty());
}

TEST(NetworkHelpers, GetAllAppendsRangesForRangeAddressesAndTheOthersAsTheyAre) {
    const auto network = sampleNetwork();
    QStringList all{"kept"};
    tnw::GetAll(false, all, network);
    // GetAll appends and never clears, so "kept" stays first, followed by the three plain
    // addresses and then the 254 hosts.
    ASSERT_EQ(all.size(), 1 + 3 + 254);  // 203.0.113.0 names a range
    EXPECT_EQ(all.mid(0, 4), (QStringList{"kept", "192.0.2.10", "192.0.2.11", "198.51.100.7"}));
    EXPECT_EQ(all.at(4), "203.0.113.1");
    EXPECT_EQ(all.last(), "203.0.113.254");

    QStringList ranges;
    tnw::GetAll(true, ranges, network);
    // Every one of the four ".0" forms expands, duplicates included. The 192.0.2 range therefore
    // appears twice, starting at 0 and at 254, and 198.51.100 starts at 508.
    EXPECT_EQ(ranges.size(), 4 * 254);
    EXPECT_EQ(ranges.first(), "192.0.2.1");
    EXPECT_EQ(ranges.at(254), "192.0.2.1");
    EXPECT_EQ(ranges.at(2 * 254), "198.51.100.1");
}

TEST(NetworkHelpers, TheShortFormsReadTheRunningMachine) {
    // The live facts are read separately, so this assumes the machine's addresses do not change
    // between the two reads.
    const auto network = kq::sysinfo::LiveSystemSource().network();
    EXPECT_EQ(tnw::getips(false), tnw::getips(false, network));
    EXPECT_EQ(tnw::GetIPNew(), tnw::GetIPNew(network));
    // On the real machine the same filter applies: no loopback and no empty address.
    for (const QString& address : tnw::getips(false)) {
        EXPECT_NE(address, "127.0.0.1");
        EXPECT_FALSE(address.isEmpty());
    }
}

}  // namespace
