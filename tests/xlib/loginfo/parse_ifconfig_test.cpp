/*
 * Checks how tLogInfo::ParseIFConfig turns ifconfig output into net cards, one per interface block
 * that carries an IPv4 address. The first test uses TAB-indented output and checks the fields read
 * from the inet, mtu, media, status, type, link and power lines, and that only the active card is
 * logged. The second shows that space indentation, blank lines and CRLF line ends parse the same,
 * and that empty input gives no cards.
 */
#include <gtest/gtest.h>

#include <string>

#include "xlib/loginfo/tloginfo.h"
#include "zorv/client/tlogtest.h"

namespace {

// macOS ifconfig: indented lines start with a TAB; gif0 has no IPv4 address.
constexpr const char* kMacIfconfig =
    "lo0: flags=8049<UP,LOOPBACK,RUNNING,MULTICAST> mtu 16384\n"
    "\toptions=1203<RXCSUM,TXCSUM,TXSTATUS,SW_TIMESTAMP>\n"
    "\tinet 127.0.0.1 netmask 0xff000000\n"
    "\tinet6 ::1 prefixlen 128\n"
    "gif0: flags=8010<POINTOPOINT,MULTICAST> mtu 1280\n"
    "\tinet6 fe80::2%gif0 prefixlen 64\n"
    "en0: flags=8863<UP,BROADCAST,SMART,RUNNING,SIMPLEX,MULTICAST> mtu 1500\n"
    "\tether a4:83:e7:00:00:01\n"
    "\tinet6 fe80::1%en0 prefixlen 64 secured scopeid 0x4\n"
    "\tinet 192.0.2.20 netmask 0xffffff00 broadcast 192.0.2.255\n"
    "\tmedia: autoselect (1000baseT <full-duplex>)\n"
    "\tstatus: active\n"
    "\ttype: Wi-Fi\n"
    "\tlink quality: 100-good\n"
    "\tlink rate: 866.00 Mbps\n"
    "\tlow power mode: off\n"
    "en1: flags=8863<UP> mtu 1500\n"
    "\tinet 198.51.100.9 netmask 0xffffff00\n"
    "\tstatus: inactive\n";

TEST(ParseIFConfig, OneRecordPerBlockWithAnIPv4Address) {
    tLogInfo info;
    // The logger's message count is shared across tests, so a baseline is taken before parsing.
    const auto before = zorvCFG("tLogInfo").msgcount();
    const auto cards = info.ParseIFConfig(kMacIfconfig);
    // Four blocks, but gif0 has only an inet6 line, so three cards remain.
    ASSERT_EQ(cards->count(), 3);

    const tLogNetCard& lo = *cards->at(0);
    EXPECT_EQ(lo.Name, "lo0");
    EXPECT_EQ(lo.IPAddress, "127.0.0.1");
    EXPECT_EQ(lo.MTU, "16384");
    // lo0 has no status line, so Status stays empty and OperStatus is "0".
    EXPECT_EQ(lo.Status, "");
    EXPECT_EQ(lo.OperStatus, "0");

    const tLogNetCard& en0 = *cards->at(1);
    EXPECT_EQ(en0.Name, "en0");
    EXPECT_EQ(en0.AdapterName, "en0");
    EXPECT_EQ(en0.IPAddress, "192.0.2.20");  // not the inet6 line before it
    EXPECT_EQ(en0.MTU, "1500");
    // Speed takes the media text as written, not the link rate.
    EXPECT_EQ(en0.Speed, "autoselect (1000baseT <full-duplex>)");
    EXPECT_EQ(en0.Status, "active");
    // "active" gives OperStatus "1"; en1's "inactive" gives "0".
    EXPECT_EQ(en0.OperStatus, "1");
    EXPECT_EQ(en0.CardType, "Wi-Fi");
    EXPECT_EQ(en0.LinkQuality, "100-good");
    EXPECT_EQ(en0.LinkRate, "866.00 Mbps");
    EXPECT_EQ(en0.LowPowerMode, "off");
    // OSXDetail keeps the whole block with the leading TABs removed, joined by newlines, ending at
    // en0's last line.
    EXPECT_TRUE(en0.OSXDetail.startsWith("en0: flags=8863"));
    EXPECT_TRUE(en0.OSXDetail.endsWith("\nlow power mode: off"));

    const tLogNetCard& en1 = *cards->at(2);
    EXPECT_EQ(en1.Status, "inactive");
    EXPECT_EQ(en1.OperStatus, "0");
    EXPECT_EQ(en1.CardType, "");

    // Only the active record is logged.
    EXPECT_EQ(zorvCFG("tLogInfo").msgcount(), before + 1);
}

TEST(ParseIFConfig, BlankIndentedLinesAndCrLfReadTheSame) {
    tLogInfo info;
    // The empty CRLF line between the blocks is skipped, and the CR is stripped, so MTU reads
    // "1400" rather than "1400\r".
    const auto cards = info.ParseIFConfig(
        "eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1400\r\n"
        "        inet 192.0.2.2  netmask 255.255.255.0  broadcast 192.0.2.255\r\n"
        "\r\n"
        "lo: flags=73<UP,LOOPBACK,RUNNING>  mtu 65536\r\n"
        "        inet 127.0.0.1  netmask 255.0.0.0\r\n");
    ASSERT_EQ(cards->count(), 2);
    EXPECT_EQ(cards->at(0)->Name, "eth0");
    EXPECT_EQ(cards->at(0)->IPAddress, "192.0.2.2");
    EXPECT_EQ(cards->at(0)->MTU, "1400");
    EXPECT_EQ(cards->at(1)->Name, "lo");
    // Empty input yields an empty card list rather than a failure.
    EXPECT_EQ(info.ParseIFConfig("")->count(), 0);
}

}  // namespace
